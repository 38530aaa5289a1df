// End-to-end validation of a breach in a levee between two 2D flow areas: the basins "West"
// (10 ft of water) and "East" (1 ft) of q2d_basins.h, joined by "Link", a levee whose crest
// (100 ft at 12 ft, weir coefficient 2.6) lies between one face of each area (the cells 29 of
// West and 20 of East). West stands above the trigger stage (9 ft) from the start, so the
// levee breaches at the first step: a rectangular opening (vertical sides) at station 50, cut
// down to 2 ft and 20 ft wide within half an hour, its weir coefficient 3.0. Built by the plan
// builder and run through the program's run sequence (2D only).
//   a. after every step the opening in the breach record and in the structure's breach block
//      equals the linear growth from the start time, at the rate that cuts the larger
//      dimension (20 ft) within the formation time, within 0.001 ft;
//   b. while the opening runs free (East below its bottom plus 0.76 of the head), the flow at
//      every step equals the breach weir equation Q = 3.0 w (ws_w - z_b)^1.5 at the opening's
//      width w and bottom z_b and West's cell water surface at the end of the step before,
//      within 1 %; nothing passes the crest outside the opening;
//   after every step the structure's results hold the water surfaces of the two cells the
//   step began with, those its evaluation took (also at the breach);
//   c. each area's volume change equals -/+ the time integral of the flow within 0.1 %; the
//      two areas together hold the same water within 0.01 % of what moved, and the run's own
//      volume accounting closes within 0.01 % of its total volume.
// Further cases below: the same levee inside one area, a simple start that waits for flow over
// its window, a breach that starts as a pipe, one grown by the erosion model, one in a crest
// inside one area carried by the area's own equations, and a breach still refused at job start.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "coupling/q2d_internal.h"
#include "coupling/q2d_run.h"
#include "solver/q2d_region.h"
#include "state/gates_breaches.h"
#include "state/lateral_structure.h"
#include "state/mod_data.h"
#include "state/mod_time.h"
#include "state/result_generations.h"
#include "state/unsteady_arrays.h"
#include "state/breach_dlb_state.h"
#include "structures/test_breach_soil.h"
#include "structures/lateral_unsteady.h"
#include "test_util.h"
#include "q2d_basins.h"
#include "validation_fixture.h"
#include "validation/child_run.h"

using namespace wep;
using namespace wep::test::validation;
using namespace wep::test::q2d_basins;
using nlohmann::json;

namespace {

constexpr double top = 12.0, bottom_final = 2.0, width_final = 20.0, form_time = 0.5, coef_breach = 3.0;

// Opening (bottom, width) t hours after the start: both cut at 40 ft/h, the rate that cuts the
// larger dimension within the formation time.
std::pair<double, double> opening(double t) {
    const double cut = std::max(top - bottom_final, width_final) / form_time * std::min(t, form_time);
    return {std::max(bottom_final, top - cut), std::min(width_final, cut)};
}

json levee_plan(const std::string& end) {
    json d = plan(10.0, 1.0, top, false, end);
    json& s = d["structures"][0];
    // The side lines run counter-clockwise along each area's perimeter: one face each.
    s["headwater_2d"] = {{"from", {1000, 200}}, {"to", {1000, 300}}};
    s["tailwater_2d"] = {{"from", {1100, 300}}, {"to", {1100, 200}}};
    s["weir"]["crest"] = {{0, top}, {100, top}};
    s["breach"] = {{"center_station", 50.0},
                   {"final_width", width_final},
                   {"final_bottom", bottom_final},
                   {"side_slopes", {0.0, 0.0}},
                   {"form_time", form_time},
                   {"weir_coefficient", coef_breach},
                   {"trigger", {{"elevation", 9.0}}}};
    return d;
}

// The two basins' water against the time integral V_q of the structure's flow from West to
// East (q, cfs, over steps of dt s), West also filled at in_w cfs: each area's change equals
// -/+ V_q (West's less the inflow) within 0.1 %, both together within 0.01 % of V_q.
struct basin_balance {
    double in_w = 0.0;  // inflow into West (cfs)
    double v_q = 0.0, v_in = 0.0, v0_w = -1.0, v0_e = 0.0;
    void step(q2d_run& run, double q, double dt) {
        if (v0_w < 0.0) {
            v0_w = volume(run, 1) + (q - in_w) * dt;
            v0_e = volume(run, 2) - q * dt;
        }
        v_q += q * dt;
        v_in += in_w * dt;
    }
    void expect(q2d_run& run, double min_moved) const {
        ASSERT_GT(v_q, min_moved);
        const double west = v0_w + v_in - volume(run, 1), east = volume(run, 2) - v0_e;
        EXPECT_REL(west, v_q, 1e-3) << "West's loss";
        EXPECT_REL(east, v_q, 1e-3) << "East's gain";
        EXPECT_LT(std::fabs(west - east), 1e-4 * v_q) << "the two areas together";
    }
};

// Runs the plan, calling step(run, structure, dt) after every step (dt: the step, s) once the
// structure between the cells is set up.
RunResult run_levee(const TempDir& dir, const json& d,
                    const std::function<void(q2d_run&, const q2d_internal_link&, double)>& step) {
    Areas2D areas;
    return run_with_steps(dir, d, [&] {
        q2d_run* run = areas.get();
        if (!run || run->links.internals.size() != 1) return;
        step(*run, run->links.internals[0], mod_time::d_time_delta * 3600.0);
    }, &areas);
}

// What the evaluation of a connection between the two basins (a lateral structure of both)
// passed in the step: over its crest (the opening included), over the opening, through the
// breach's pipe while it is one, and the water surfaces at the breach's centre line it was
// computed at (the structure's results).
struct link_view {
    float q_weir = 0.0f, q_breach = 0.0f, q_pipe = 0.0f;
    float ws_hw = 0.0f, ws_tw = 0.0f;
};

// Runs the plan, calling step(run, view, dt) after every step (dt: the step, s) once the
// connection between the basins is set up.
RunResult run_link(const TempDir& dir, const json& d, const std::function<void(q2d_run&, const link_view&, double)>& step) {
    Areas2D areas;
    return run_with_steps(dir, d, [&] {
        q2d_run* run = areas.get();
        const lw_un_rec* u = lw_un_rec_if_set_up(1);
        if (!run || !u) return;
        const l_weir_qvx& x = mod_qvx_best::l_weir_qvx_a(1);
        const lw_out& o = u->o;
        auto defined = [](float v) { return std::fabs(v) < 1.0e30f ? v : 0.0f; };
        link_view v;
        v.q_weir = defined(o.q_weir);
        v.q_pipe = o.is_pipe_on ? defined(o.q_pipe) : 0.0f;
        v.q_breach = v.q_pipe != 0.0f ? v.q_pipe : defined(o.weir.q_brch);
        v.ws_hw = x.wsel_us;
        v.ws_tw = x.wsel_ds;
        step(*run, v, mod_time::d_time_delta * 3600.0);
    }, &areas);
}

}  // namespace

TEST(ValidationQ2dInternalBreach, LeveeBetweenTwoBasinsBreachesAndPassesTheBreachWeirFlow) {
    basin_balance bal;
    double ws_w = 0.0, ws_e = 0.0, worst_open = 0.0, worst_q = 0.0;
    double worst_outside = 0.0;
    float q_breach_last = 0.0f;  // the opening's flow of the last evaluation
    int grown = 0, compared = 0, steps = 0;
    TempDir dir;
    const RunResult r = run_link(dir, levee_plan("01JAN2000,0100"), [&](q2d_run& run, const link_view& l, double dt) {
        bal.step(run, l.q_weir, dt);
        const levee_breach_con& b = mod_un_data::levee_breach_con_a(1);
        if (b.is_breaching || b.is_full) {
            const double since = b.time_update - b.time_start + mod_time::d_time_delta;
            const auto [bottom, width] = opening(since);
            const breach_i& block = mod_data::l_weir_i_a(1).breach;
            for (const double e : {b.bottom - bottom, b.width - width, block.elev - bottom, block.width - width})
                worst_open = std::max(worst_open, std::fabs(e));
            ++grown;
            worst_outside = std::max(worst_outside, static_cast<double>(std::fabs(l.q_weir - l.q_breach)));
            if (steps > 0) {
                const double h = ws_w - b.bottom;
                if (h > 0.5 && ws_e < b.bottom + 0.7 * h) {
                    const double q = coef_breach * b.width * h * std::sqrt(h);
                    worst_q = std::max(worst_q, std::fabs(l.q_breach - q) / q);
                    ++compared;
                }
            }
        }
        // The flows were computed at the stages the step began with, and the structure's
        // results show those stages (also at the breach).
        if (steps > 0) {
            const l_weir_qvx& out = mod_qvx_best::l_weir_qvx_a(1);
            for (const float hw : {l.ws_hw, out.wsel_hw_first, out.wsel_hw_last, out.wsel_hw_mean})
                EXPECT_EQ(hw, static_cast<float>(ws_w)) << "step " << steps;
            for (const float tw : {l.ws_tw, out.wsel_tw_first, out.wsel_tw_last, out.wsel_tw_mean})
                EXPECT_EQ(tw, static_cast<float>(ws_e)) << "step " << steps;
        }
        ws_w = run.multi.regions(1).wsel(cell_w + 1);
        ws_e = run.multi.regions(2).wsel(cell_e + 1);
        q_breach_last = l.q_breach;
        ++steps;
    });
    ASSERT_EQ(r.status, 0) << tail_of(r.text);
    EXPECT_NE(r.text.find("Breach at"), std::string::npos) << tail_of(r.text);
    q2d_run* run = r.areas.get();
    ASSERT_NE(run, nullptr);
    // a. the growth
    ASSERT_GT(grown, 50);
    EXPECT_LT(worst_open, 1e-3) << "opening against the linear growth (ft, max)";
    EXPECT_TRUE(mod_un_data::levee_breach_con_a(1).is_full);
    // b. the breach weir flow
    EXPECT_GT(compared, 10);
    EXPECT_LT(worst_q, 0.01) << "flow against the breach weir equation (relative, max)";
    EXPECT_EQ(worst_outside, 0.0) << "flow outside the opening";
    // c. the volumes
    bal.expect(*run, 1.0e6);
    EXPECT_LT(mod_un_data::vol_acc_err_per_d, 0.01) << "the run's own volume accounting (percent)";
    EXPECT_REL(run->states(1).vol_reach_out, bal.v_q, 1e-6);
    EXPECT_REL(run->states(2).vol_reach_in, bal.v_q, 1e-6);
    // the breach's values in the structure's results
    const l_weir_qvx& out = mod_qvx_best::l_weir_qvx_a(1);
    EXPECT_EQ(out.breach_bottom_width, static_cast<float>(width_final));
    EXPECT_EQ(out.breach_bottom_elev, static_cast<float>(bottom_final));
    EXPECT_EQ(out.flow_breach, q_breach_last);
}

// The same breach in a levee inside one area: "Basin" (q2d_basins.h, 5 ft of water) split
// along x = 1000 ft by a crest of 500 ft at 8 ft, 200 cfs flowing in along its west side; the
// breach (centre station 250, else as above) is triggered at 0.05 h. The area's iterations
// recompute the structure (q2d_internal_iterate). Norms: the opening against the linear
// growth within 0.001 ft; the east half gains the time integral of the flow within 0.1 %;
// nothing passes the crest outside the opening; after every step solved in one iteration (the
// structure not recomputed) the results' water surfaces at the breach equal those of the
// crest point at its centre line at the step's start (the mean of the two wet cells either
// side of that point), within 1e-5 ft.
TEST(ValidationQ2dInternalBreach, LeveeInsideOneAreaBreachesAndPassesItsFlowToTheOtherHalf) {
    json d = inside_plan(5.0, 8.0, "01JAN2000,0100");
    d["storage_areas"][0]["area_2d"]["boundary_lines"] = json::array(
        {json{{"name", "Inflow"}, {"type", "flow"}, {"from", {0, 500}}, {"to", {0, 0}}, {"series", {{0, 200}, {48, 200}}}}});
    json breach = levee_plan("01JAN2000,0100")["structures"][0]["breach"];
    breach["center_station"] = 250.0;
    breach["trigger"] = {{"time", 0.05}};
    d["structures"][0]["breach"] = breach;
    const double crest = 8.0;
    double v_weir = 0.0, v0_east = -1.0, worst_open = 0.0, worst_outside = 0.0, worst_end = 0.0;
    double west0 = -1.0, east0 = -1.0;  // the crest point's water surfaces at the step's start
    int grown = 0, start_checks = 0;
    TempDir dir;
    const RunResult r = run_levee(dir, d, [&](q2d_run& run, const q2d_internal_link&, double dt) {
        // the structure's flow of the step and, of its last evaluation, the weir's and the
        // opening's
        const l_weir_qvx& res = mod_qvx_best::l_weir_qvx_a(1);
        if (v0_east < 0.0) v0_east = east_half_volume(run.multi.regions(1)) - res.flow_total * dt;
        v_weir += res.flow_total * dt;
        if (res.flow_breach < 1.0e38f && res.flow_breach > -900.0f)
            worst_outside = std::max(worst_outside, static_cast<double>(std::fabs(res.flow_weir - res.flow_breach)));
        // The results hold the water surfaces the structure was last evaluated at; where the
        // solve needed no recomputation (one iteration), those of the step's start: at the
        // breach's centre line (station 250, on the segment between the face points at 200 and
        // 300 ft) the crest point at 200 ft, the mean of the cells of rows 1 and 2 beside it
        // (both wet).
        const solverregion2d::SolverRegion2D& reg = run.multi.regions(1);
        const double west = 0.5 * (reg.wsel(1 * 20 + 9 + 1) + reg.wsel(2 * 20 + 9 + 1));
        const double east = 0.5 * (reg.wsel(1 * 20 + 10 + 1) + reg.wsel(2 * 20 + 10 + 1));
        const l_weir_qvx& out = mod_qvx_best::l_weir_qvx_a(1);
        if (west0 > 0.0 && reg.convergence.num_iter == 1 && out.wsel_us < 1.0e38f) {
            worst_end = std::max({worst_end, std::fabs(out.wsel_us - west0), std::fabs(out.wsel_ds - east0)});
            ++start_checks;
        }
        west0 = west;
        east0 = east;
        const levee_breach_con& b = mod_un_data::levee_breach_con_a(1);
        if (!(b.is_breaching || b.is_full)) return;
        const double since = b.time_update - b.time_start + mod_time::d_time_delta;
        const double cut = std::max(crest - bottom_final, width_final) / form_time * std::min(since, form_time);
        worst_open = std::max({worst_open, std::fabs(b.bottom - std::max(bottom_final, crest - cut)),
                               std::fabs(b.width - std::min(width_final, cut))});
        ++grown;
    });
    ASSERT_EQ(r.status, 0) << tail_of(r.text);
    q2d_run* run = r.areas.get();
    ASSERT_NE(run, nullptr);
    ASSERT_GT(grown, 50);
    EXPECT_LT(worst_open, 1e-3) << "opening against the linear growth (ft, max)";
    EXPECT_EQ(worst_outside, 0.0) << "flow outside the opening";
    EXPECT_GT(start_checks, 20);
    EXPECT_LT(worst_end, 1e-5) << "results against the cells' water surfaces at the step's start (ft, max)";
    ASSERT_GT(v_weir, 1.0e5);
    EXPECT_REL(east_half_volume(run->multi.regions(1)) - v0_east, v_weir, 1e-3) << "east half against the breach's flow";
}

// A simple start in the same levee: West (11 ft) below the crest (12 ft) and filled by 500 cfs
// along its west edge, the breach armed from the start (trigger 9 ft) and grown by velocity
// rates (10 ft/h down, 40 ft/h wide at any velocity) from its 1 ft window once water passed
// over that window. Norms:
//   a. no flow over the window while West stays below the crest; the breach starts in the
//      step after the first step whose evaluation passed water over the window;
//   b. after every step of growth the opening in the breach record and in the structure's
//      breach block equals bottom = max(2, 12 - 10 t), width = min(20, 1 + 40 t) (t: hours
//      since the start, to the end of the step) within 0.001 ft;
//   c. East gains the time integral V_q of the structure's flow within 0.1 %; West's change
//      equals the inflow's volume (500 cfs over the run) less V_q within 0.1 % of V_q; the
//      two together (the inflow aside) within 0.01 % of V_q.
TEST(ValidationQ2dInternalBreach, SimpleStartWaitsForFlowOverItsWindowAndGrowsByItsVelocityRates) {
    json d = levee_plan("01JAN2000,0130");
    d["storage_areas"][0]["initial_elevation"] = 11.0;
    d["storage_areas"][0]["area_2d"]["boundary_lines"] = json::array(
        {json{{"name", "Inflow"}, {"type", "flow"}, {"from", {0, 500}}, {"to", {0, 0}}, {"series", {{0, 500}, {48, 500}}}}});
    json& breach = d["structures"][0]["breach"];
    breach["method"] = 1;
    breach["velocity_rates"] = {{"downcutting", {{0, 10}, {100, 10}}}, {"widening", {{0, 40}, {100, 40}}}};
    basin_balance bal;
    bal.in_w = 500.0;
    double worst_open = 0.0, ws_w = 11.0;
    int steps = 0, waited = 0, first_flow = -1, first_grown = -1, grown = 0;
    double window_below = 0.0;  // largest window flow of a step that began with West below the crest
    TempDir dir;
    const RunResult r = run_link(dir, d, [&](q2d_run& run, const link_view& l, double dt) {
        bal.step(run, l.q_weir, dt);
        const levee_breach_con& b = mod_un_data::levee_breach_con_a(1);
        if (!b.is_breaching && !b.is_full) {
            if (ws_w < top) {
                window_below = std::max(window_below, static_cast<double>(std::fabs(l.q_breach)));
                ++waited;
            }
            if (l.q_breach > 0.0f && first_flow < 0) first_flow = steps;
        } else {
            if (first_grown < 0) first_grown = steps;
            const double t = b.time_update - b.time_start + mod_time::d_time_delta;
            const double bottom = std::max(bottom_final, top - 10.0 * t), width = std::min(width_final, 1.0 + 40.0 * t);
            const breach_i& block = mod_data::l_weir_i_a(1).breach;
            for (const double e : {b.bottom - bottom, b.width - width, block.elev - bottom, block.width - width})
                worst_open = std::max(worst_open, std::fabs(e));
            ++grown;
        }
        ws_w = run.multi.regions(1).wsel(cell_w + 1);
        ++steps;
    });
    ASSERT_EQ(r.status, 0) << tail_of(r.text);
    EXPECT_NE(r.text.find("Breach at"), std::string::npos) << tail_of(r.text);
    q2d_run* run = r.areas.get();
    ASSERT_NE(run, nullptr);
    // a. the wait and the start
    EXPECT_GT(waited, 5) << "steps armed with West below the crest";
    EXPECT_EQ(window_below, 0.0) << "flow over the window with West below the crest";
    ASSERT_GT(first_flow, 5);
    EXPECT_EQ(first_grown, first_flow + 1) << "the breach starts in the step after the first window flow";
    // b. the growth
    ASSERT_GT(grown, 50);
    EXPECT_LT(worst_open, 1e-3) << "opening against the velocity rates (ft, max)";
    EXPECT_TRUE(mod_un_data::levee_breach_con_a(1).is_full);
    // c. the volumes
    bal.expect(*run, 1.0e6);
}

// A breach that starts as a pipe in the same levee (West 10 ft, East 1 ft, crest 12 ft, so
// that nothing passes the crest): the pipe starts at 5 ft at the first step and grows by
// 10 ft/h (form time 2 h), pipe coefficient 0.5, weir coefficient 3.0, until it opens into
// the crest. Independent solution, per step from the cells' water surfaces the step began with
// (hw West, tw East) and the pipe in the structure's breach block (bottom z_b, top z_t,
// width w, A = (z_t - z_b) w, du = hw - z_b, ht = z_t - z_b):
//   orifice Q_o = 0.5 A sqrt(2 g (hw - max(tw, (z_t + z_b) / 2))) for du > ht, weir
//   Q_w = 3.0 w du^1.5 (free: East below the pipe) for du < 1.25 ht, linear in du / ht
//   between them from 1 to 1.25. Norms:
//   a. the pipe's flow within 1 % of that at every step it is a pipe;
//   b. each area's volume change equals -/+ the time integral of the flow within 0.1 %;
//   c. the two areas together within 0.01 % of what moved, the run's own accounting within
//      0.01 %.
TEST(ValidationQ2dInternalBreach, PipingBreachPassesThePipeFlowThenOpensTheCrest) {
    json d = levee_plan("01JAN2000,0130");
    json& breach = d["structures"][0]["breach"];
    breach["piping"] = true;
    breach["pipe_elevation"] = 5.0;
    breach["pipe_coefficient"] = 0.5;
    breach["form_time"] = 2.0;
    basin_balance bal;
    double ws_w = 10.0, ws_e = 1.0, worst = 0.0, worst_outside = 0.0;
    int piped = 0, orifice = 0, blend = 0, opened = 0;
    TempDir dir;
    const RunResult r = run_link(dir, d, [&](q2d_run& run, const link_view& l, double dt) {
        const double q_all = l.q_weir + l.q_pipe;
        EXPECT_EQ(mod_qvx_best::l_weir_qvx_a(1).flow_total, static_cast<float>(q_all));
        bal.step(run, q_all, dt);
        const breach_i& block = mod_data::l_weir_i_a(1).breach;
        if (block.is_active && block.is_piping) {
            worst_outside = std::max(worst_outside, std::fabs(static_cast<double>(l.q_weir)));
            const double zb = block.elev, zt = block.elev_pipe_top, w = block.width;
            const double du = ws_w - zb, ht = zt - zb;
            const double q_o = 0.5 * ht * w * std::sqrt(64.348 * (ws_w - std::max(ws_e, 0.5 * (zt + zb))));
            const double q_w = coef_breach * w * du * std::sqrt(du);
            const double ratio = du / ht;
            const double q = ratio >= 1.25 ? q_o : ratio <= 1.0 ? q_w : q_w + (ratio - 1.0) / 0.25 * (q_o - q_w);
            ratio >= 1.25 ? ++orifice : ++blend;
            if (q > 1.0) worst = std::max(worst, std::fabs(l.q_pipe - q) / q);
            EXPECT_EQ(l.q_breach, l.q_pipe);
            EXPECT_EQ(mod_qvx_best::l_weir_qvx_a(1).flow_piping, l.q_pipe);
            ++piped;
        } else if (block.is_active) {
            EXPECT_EQ(l.q_pipe, 0.0f);
            ++opened;
        }
        ws_w = run.multi.regions(1).wsel(cell_w + 1);
        ws_e = run.multi.regions(2).wsel(cell_e + 1);
    });
    ASSERT_EQ(r.status, 0) << tail_of(r.text);
    EXPECT_NE(r.text.find("Breach at"), std::string::npos) << tail_of(r.text);
    q2d_run* run = r.areas.get();
    ASSERT_NE(run, nullptr);
    // a. the pipe
    ASSERT_GT(piped, 30);
    EXPECT_GT(orifice, 10);
    EXPECT_GT(blend, 0);
    EXPECT_GT(opened, 10) << "steps after the pipe opened into the crest";
    EXPECT_LT(worst, 0.01) << "pipe flow against the pipe equations (relative, max)";
    EXPECT_EQ(worst_outside, 0.0) << "flow over the crest while the breach is a pipe";
    // b, c. the volumes
    bal.expect(*run, 1.0e5);
    EXPECT_LT(mod_un_data::vol_acc_err_per_d, 0.01) << "the run's own volume accounting (percent)";
}

// The same levee grown by the embankment-erosion model (method 2, custom keyword DL_BREACH, a
// cohesive embankment of the card file) once West (10 ft) overtops its crest (9.5 ft); the
// model's opening has vertical sides; the run ends before the basins level out. Norms:
//   a. at every step the model is handed the water surfaces the step began with at the cells
//      behind the centre line and the flow over the opening of the evaluation before (in SI
//      units, within 1e-5 relative); the opening in the structure's breach block equals the
//      model's (in the breach record) within 0.001 ft, never closes once the model has taken
//      over, stays within its final bottom (2 ft) and width (60 ft) and reaches the bottom;
//   b. every erosion step at the base before the opening spans the embankment keeps the soil
//      balance of the model (tests/structures/test_breach_soil.h);
//   c. while the opening runs free (East below its bottom plus 0.7 of the head, head above
//      0.5 ft) the flow equals Q = 3.0 w (ws_w - z_b)^1.5 within 1 %;
//   d. each area's volume change equals -/+ the time integral of the flow within 0.1 %, the
//      two together within 0.01 % of what moved, the run's own accounting within 0.01 %.
TEST(ValidationQ2dInternalBreach, ErosionModelCutsTheOpeningFromTheCellsWater) {
    json d = levee_plan("01JAN2000,0120");
    d["structures"][0]["weir"]["crest"] = {{0, 9.5}, {100, 9.5}};
    d["structures"][0]["breach"]["method"] = 2;
    constexpr double width_model = 60.0;
    d["structures"][0]["breach"]["final_width"] = width_model;
    d["custom_flags"] = {"DL_BREACH"};
    const json cards = json::array({json{"Embankment_Crest_Width", 4.0}, json{"Embankment_Upstream_Slope", 0.4},
                                    json{"Embankment_Downstream_Slope", 0.4}, json{"Overtopping_Mode", 1},
                                    json{"Initial_Overtopping_Breach", 0.3, 1.0},
                                    json{"Noncohesive_or_Cohesive_Sediment", 2}, json{"Cohesive_Soil_Erosion_kd", 5.0},
                                    json{"Cohesive_Soil_Erosion_Tauc", 1.5}, json{"Sediment_Porosity", 0.35},
                                    json{"Sediment_Specific_Gravity", 2.65}});
    d["breach_models"] = {{{"file", "DL_BREACH.TXT"}, {"cards", cards}}};
    constexpr double m3 = 0.3048 * 0.3048 * 0.3048;
    basin_balance bal;
    double ws_w = 0.0, ws_e = 0.0, q_prev = 0.0, worst_hand = 0.0;
    double worst_open = 0.0, worst_q = 0.0, bottom_prev = 1e9, width_prev = 0.0;
    int steps = 0, model_steps = 0, closed = 0, outside = 0, compared = 0;
    test::soil_tally soil;
    TempDir dir;
    const RunResult r = run_link(dir, d, [&](q2d_run& run, const link_view& l, double dt) {
        bal.step(run, l.q_weir, dt);
        const levee_breach_con& b = mod_un_data::levee_breach_con_a(1);
        const breach_i& block = mod_data::l_weir_i_a(1).breach;
        if (!mod_dlbreach::dlb_a.empty() && b.is_breaching) {
            dlb_state now = mod_dlbreach::dlb;
            dlb_unpack(mod_dlbreach::dlb_a[0], now);
            // a. what the model was handed this step
            if (++model_steps > 1) {
                worst_hand = std::max({worst_hand, std::fabs(now.flowbreach - q_prev * m3) / std::max(q_prev * m3, 1.0),
                                       std::fabs(now.zsupstrm - (ws_w - bottom_final) * 0.3048) / 3.0,
                                       std::fabs(now.zsdownstrm - (ws_e - bottom_final) * 0.3048) / 3.0});
                // The step that starts the breach grows it by the record's own rates; the model
                // takes over with its initial cut from the next step on.
                if (model_steps > 2 && (b.bottom > bottom_prev + 1e-4 || b.width < width_prev - 1e-4)) ++closed;
            }
            if (b.bottom < bottom_final - 1e-4 || b.width > width_model + 1e-4) ++outside;
            bottom_prev = b.bottom;
            width_prev = b.width;
            for (const double e : {block.elev - b.bottom, block.width - b.width, block.ss_left - b.slope_l,
                                   block.ss_right - b.slope_r})
                worst_open = std::max(worst_open, std::fabs(e));
            soil.step(now);  // b. the soil balance
            // c. the breach weir flow
            const double h = ws_w - b.bottom;
            if (b.slope_l == 0.0f && b.slope_r == 0.0f && h > 0.5 && ws_e < b.bottom + 0.7 * h) {
                const double q = coef_breach * b.width * h * std::sqrt(h);
                worst_q = std::max(worst_q, std::fabs(l.q_breach - q) / q);
                ++compared;
            }
        }
        q_prev = l.q_breach;
        ws_w = run.multi.regions(1).wsel(cell_w + 1);
        ws_e = run.multi.regions(2).wsel(cell_e + 1);
        ++steps;
    });
    ASSERT_EQ(r.status, 0) << tail_of(r.text);
    EXPECT_NE(r.text.find("Breach at"), std::string::npos) << tail_of(r.text);
    q2d_run* run = r.areas.get();
    ASSERT_NE(run, nullptr);
    const levee_breach_con& b = mod_un_data::levee_breach_con_a(1);
    // a. the coupling and the opening
    ASSERT_GT(model_steps, 30);
    EXPECT_LT(worst_hand, 1e-5) << "stages and flow handed to the model (relative, max)";
    EXPECT_LT(worst_open, 1e-3) << "structure's opening against the model's (ft, max)";
    EXPECT_EQ(closed, 0) << "steps in which the opening closed up";
    EXPECT_EQ(outside, 0) << "steps with the opening beyond its final bottom or width";
    EXPECT_EQ(b.bottom, static_cast<float>(bottom_final));
    // b. the soil
    EXPECT_GT(soil.checked, 5);
    EXPECT_EQ(soil.failed, 0) << "worst relative imbalance " << soil.worst;
    // c. the flow
    EXPECT_GT(compared, 10);
    EXPECT_LT(worst_q, 0.01) << "flow against the breach weir equation (relative, max)";
    // d. the volumes
    bal.expect(*run, 1.0e6);
    EXPECT_LT(mod_un_data::vol_acc_err_per_d, 0.01) << "the run's own volume accounting (percent)";
}

// A breach of a lateral-structure record between two storage areas that are not 2D flow areas
// (nothing computes it) stops the run before it starts; the crest of the fully formed breach
// below the cells (bottom -0.5 ft on flat ground at 0 ft) of the levee between the two 2D
// basins is a warning, in blue under its own sub-heading, and the run goes on.
TEST(ValidationQ2dInternalBreach, BreachBetweenPlainStorageAreasIsRefusedAndALowFinalBreachIsAWarning) {
    struct Case {
        const char* what;
        bool plain;  // the basins as storage areas of constant plan area, not 2D flow areas
        json edit;   // of the breach
        int status;
        std::vector<std::string> lines;
    } cases[] = {
        {"between storage areas that are not 2D flow areas", true, json::object(), 1,
         {"The unsteady flow of breaches is not available in this version", "Unsteady flow encountered an error."}},
        {"final bottom below the cells", false, {{"final_bottom", -0.5}}, 0,
         {"The SA 2D Connection at  Link", "FONT= BLUE", "has a weir breach lower than the cells they are connected to",
          "for 2D Area West", "FONT= BOLD", "Riv Sta\tWeir Sta\tWeir Elv\tCell\tCell Elv\t    Face Points", "FONT= BLACK",
          "\t    40.00\t   -0.500\t      29\t    0.000\t      32        43", "FONT= BLUE", "FONT= BLACK",
          "\t    60.00\t   -0.500\t      29\t    0.000\t      32        43", "FONT= BLUE", "FONT= BLUE",
          "has a weir breach lower than the cells they are connected to", "for 2D Area East"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        json d = levee_plan("01JAN2000,0005");
        if (c.plain) as_plain_storage_areas(d);
        d["structures"][0]["breach"].update(c.edit);
        TempDir dir;
        const ChildRun r = run_child(dir, d, [](std::ostream&) {});
        EXPECT_EQ(r.status, c.status) << r.text;
        expect_lines(r.text, c.lines);
        if (c.status == 0) {
            EXPECT_EQ(r.text.find("ERROR with Connection(s)"), std::string::npos);
        } else {
            EXPECT_EQ(r.text.find("Unsteady Flow Computations"), std::string::npos) << "the run went past job start";
        }
    }
}

// A breach in a levee inside one area whose crest the area's own equations carry (the builder's
// key internal_2d.by_2d_equations): "Basin" (q2d_basins.h, flat ground at 0 ft, 1 ft of water)
// split along x = 1000 ft by a crest of 500 ft at 8 ft over five 100 ft faces; 2000 cfs flow in
// along its west side until 0.25 h (then none up to 0.26 h), filling the west half behind the
// crest; the breach (centre station 250, vertical sides, down to 0.5 ft and 200 ft wide within
// half an hour) is triggered at 0.3 h. Its bottom lies above the cells' bottoms, so no cell is
// lowered and the area's tables hold the same water. Norms:
//   a. the opening in the breach record against the linear growth (both cut at
//      max(7.5, 200) / 0.5 = 400 ft/h) within 0.001 ft after every step of growth;
//   b. after every step the bottom of each crest face that the opening overlaps (by more than
//      0.01 ft) equals the opening's bottom exactly, that of every face it misses (by more than
//      0.01 ft) the crest's 8 ft;
//   c. once the inflow has stopped the area's volume stays within 1e-6 of itself (relative);
//   d. no crest face moves water before the breach starts (velocity exactly 0); afterwards
//      the flow of the faces within the opening passes at least 1e5 ft3, the breach record
//      takes it at the next step's start, and the east half gains that flow's time integral within 5 % (the
//      faces' flows are those at the end of each step).
TEST(ValidationQ2dInternalBreach, CrestCarriedByThe2dEquationsOpensItsFacesAsTheBreachGrows) {
    constexpr double crest = 8.0, bottom = 0.5, width = 200.0, t_start = 0.3;
    json d = inside_plan(1.0, crest, "01JAN2000,0100");
    d["structures"][0]["internal_2d"]["by_2d_equations"] = true;
    d["storage_areas"][0]["area_2d"]["boundary_lines"] = json::array({json{
        {"name", "Inflow"}, {"type", "flow"}, {"from", {0, 500}}, {"to", {0, 0}},
        {"series", {{0, 2000}, {0.25, 2000}, {0.26, 0}, {48, 0}}}}});
    d["structures"][0]["breach"] = {{"center_station", 250.0},   {"final_width", width},
                                    {"final_bottom", bottom},    {"side_slopes", {0.0, 0.0}},
                                    {"form_time", form_time},    {"weir_coefficient", coef_breach},
                                    {"trigger", {{"time", t_start}}}};
    double worst_open = 0.0, worst_face = 0.0, v0 = -1.0, worst_volume = 0.0, before = 0.0, v_breach = 0.0;
    double v0_east = -1.0, worst_record = 0.0, q_prev = -1.0;
    int grown = 0, faces_checked = 0;
    TempDir dir;
    const RunResult r = run_levee(dir, d, [&](q2d_run& run, const q2d_internal_link& l, double dt) {
        const solverregion2d::SolverRegion2D& reg = run.multi.regions(1);
        const levee_breach_con& b = mod_un_data::levee_breach_con_a(1);
        const double t = mod_time::d_time_step_end;  // hours since the start
        if (t >= 0.27) {
            if (v0 < 0.0) v0 = volume(run, 1);
            worst_volume = std::max(worst_volume, std::fabs(volume(run, 1) - v0) / v0);
        }
        const bool started = b.is_breaching || b.is_full;
        double face_q = 0.0;
        for (std::size_t i = 0; i < l.crest_faces.size(); ++i)
            face_q += std::fabs(reg.face_vel(l.crest_faces[i].face));
        if (!started) {
            before = std::max(before, face_q);
            return;
        }
        if (v0_east < 0.0) v0_east = east_half_volume(reg);
        // the flow of the crest faces within the opening at the end of the step, in the
        // structure's results
        const double q_open = mod_qvx_best::l_weir_qvx_best_a(1).flow_breach;
        v_breach += q_open * dt;
        // the breach record took, at the step's start, the faces' flow of the step before
        if (q_prev >= 0.0) worst_record = std::max(worst_record, std::fabs(b.q_breach - q_prev));
        q_prev = q_open;
        const double since = b.time_update - b.time_start + mod_time::d_time_delta;
        const double cut = std::max(crest - bottom, width) / form_time * std::min(since, form_time);
        const double z_b = std::max(bottom, crest - cut), w = std::min(width, cut);
        worst_open = std::max({worst_open, std::fabs(b.bottom - z_b), std::fabs(b.width - w)});
        ++grown;
        // the faces: stations 100 k .. 100 (k + 1) along the crest, the opening 250 -/+ w / 2
        const double l_edge = 250.0 - 0.5 * b.width, r_edge = 250.0 + 0.5 * b.width;
        ASSERT_EQ(l.crest_faces.size(), 5u);
        for (int k = 0; k < 5; ++k) {
            const double overlap = std::min(r_edge, 100.0 * (k + 1)) - std::max(l_edge, 100.0 * k);
            if (std::fabs(overlap) <= 0.01) continue;
            const double expect = overlap > 0.0 ? static_cast<double>(b.bottom) : crest;
            const double got = reg.geometry.bath.faceminelev(l.crest_faces[static_cast<std::size_t>(k)].face);
            worst_face = std::max(worst_face, std::fabs(got - expect));
            ++faces_checked;
        }
    });
    ASSERT_EQ(r.status, 0) << tail_of(r.text);
    q2d_run* run = r.areas.get();
    ASSERT_NE(run, nullptr);
    ASSERT_GT(grown, 20);
    EXPECT_LT(worst_open, 1e-3) << "opening against the linear growth (ft, max)";
    EXPECT_GT(faces_checked, 5 * 20 - 10);
    EXPECT_EQ(worst_face, 0.0) << "face bottoms against the opening (ft, max)";
    ASSERT_GT(v0, 0.0);
    EXPECT_LT(worst_volume, 1e-6) << "the area's volume after the inflow (relative, max)";
    EXPECT_EQ(before, 0.0) << "crest face velocities before the breach (ft/s, sum)";
    EXPECT_EQ(worst_record, 0.0) << "the breach record's flow against the opening faces' flow of the step before";
    ASSERT_GT(v_breach, 1.0e5);
    EXPECT_REL(east_half_volume(run->multi.regions(1)) - v0_east, v_breach, 0.05)
        << "east half against the opening faces' flow";
}

// A simple start in the crest carried by the 2D equations (the levee inside "Basin" above, the
// breach armed from the start, its trigger at the starting 7 ft, and grown by velocity rates
// from its 1 ft window): "Basin" at 7 ft, 2000 cfs flowing in along its west side until the
// west half overtops the 8 ft crest (the west half fills as one pool, 0.24 ft a step).
// Norms: while the cells along the line stay below the crest the window passes exactly nothing
// (the breach waits); it begins in the step after the first step whose window faces passed
// water; the area then gains exactly the inflow (the run's volume against the inflow's volume
// within 1e-6 relative).
TEST(ValidationQ2dInternalBreach, SimpleStartInACrestCarriedByThe2dEquationsWaitsForItsWindowFaces) {
    json d = inside_plan(7.0, 8.0, "01JAN2000,0100");
    d["structures"][0]["internal_2d"]["by_2d_equations"] = true;
    d["storage_areas"][0]["area_2d"]["boundary_lines"] = json::array({json{
        {"name", "Inflow"}, {"type", "flow"}, {"from", {0, 500}}, {"to", {0, 0}}, {"series", {{0, 2000}, {48, 2000}}}}});
    json breach = levee_plan("01JAN2000,0100")["structures"][0]["breach"];
    breach["center_station"] = 250.0;
    breach["final_bottom"] = 7.0;
    breach["method"] = 1;
    breach["velocity_rates"] = {{"downcutting", {{0, 10}, {100, 10}}}, {"widening", {{0, 40}, {100, 40}}}};
    breach["trigger"] = {{"elevation", 7.0}};
    d["structures"][0]["breach"] = breach;
    int steps = 0, first_flow = -1, first_grown = -1;
    double waiting_flow = 0.0, v0 = -1.0, v_in = 0.0, worst_volume = 0.0;
    TempDir dir;
    const RunResult r = run_levee(dir, d, [&](q2d_run& run, const q2d_internal_link&, double dt) {
        if (v0 < 0.0) v0 = volume(run, 1) - 2000.0 * dt;
        v_in += 2000.0 * dt;
        worst_volume = std::max(worst_volume, std::fabs(volume(run, 1) - v0 - v_in) / (v0 + v_in));
        const levee_breach_con& b = mod_un_data::levee_breach_con_a(1);
        // the highest water surface of the cells either side of the line at the end of the step
        double ws_line = 0.0;
        for (int32_t j = 0; j < 5; ++j)
            for (int32_t i : {9, 10}) ws_line = std::max(ws_line, run.multi.regions(1).wsel(j * 20 + i + 1));
        // what the window's faces passed at the end of the step, for the breach's next update
        const float q_window = mod_lw_un::rec_a[0].o.weir.q_brch;
        if (!b.is_breaching && !b.is_full) {
            if (ws_line < 8.0) waiting_flow = std::max(waiting_flow, static_cast<double>(std::fabs(q_window)));
            if (q_window > 0.0f && first_flow < 0) first_flow = steps;
        } else if (first_grown < 0) {
            first_grown = steps;
        }
        ++steps;
    });
    ASSERT_EQ(r.status, 0) << tail_of(r.text);
    ASSERT_GT(first_flow, 0) << "the window's faces passed water";
    EXPECT_EQ(waiting_flow, 0.0);
    EXPECT_EQ(first_grown, first_flow + 1);
    EXPECT_LT(worst_volume, 1e-6) << "the area's volume against the inflow (relative, max)";
}
