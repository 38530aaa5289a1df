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
//   after every step the structure's results hold the water surfaces of the two cells at the
//   end of the step (also at the breach), and the structure the ones it began with;
//   c. each area's volume change equals -/+ the time integral of the flow within 0.1 %; the
//      two areas together hold the same water within 0.01 % of what moved, and the run's own
//      volume accounting closes within 0.01 % of its total volume.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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

}  // namespace

TEST(ValidationQ2dInternalBreach, LeveeBetweenTwoBasinsBreachesAndPassesTheBreachWeirFlow) {
    double v_q = 0.0, v0_w = -1.0, v0_e = 0.0, ws_w = 0.0, ws_e = 0.0, worst_open = 0.0, worst_q = 0.0;
    double worst_outside = 0.0;
    int grown = 0, compared = 0, steps = 0;
    TempDir dir;
    const RunResult r = run_with_steps(dir, levee_plan("01JAN2000,0100"), [&] {
        q2d_run* run = q2d_run_current();
        if (!run || run->links.internals.size() != 1) return;
        const q2d_internal_link& l = run->links.internals[0];
        const double dt = mod_time::d_time_delta * 3600.0;
        if (v0_w < 0.0) {
            v0_w = volume(*run, 1) + l.q_weir * dt;
            v0_e = volume(*run, 2) - l.q_weir * dt;
        }
        v_q += l.q_weir * dt;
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
        // The flows were computed at the stages the step began with; the results show the
        // stages the step ended with.
        if (steps > 0) {
            EXPECT_EQ(l.ws_hw, static_cast<float>(ws_w)) << "step " << steps;
            EXPECT_EQ(l.ws_tw, static_cast<float>(ws_e)) << "step " << steps;
        }
        ws_w = run->multi.regions(1).wsel(cell_w + 1);
        ws_e = run->multi.regions(2).wsel(cell_e + 1);
        const l_weir_qvx& out = mod_qvx_best::l_weir_qvx_a(1);
        for (const float hw : {out.wsel_hw_first, out.wsel_hw_last, out.wsel_hw_mean, out.wsel_us})
            EXPECT_EQ(hw, static_cast<float>(ws_w)) << "step " << steps;
        for (const float tw : {out.wsel_tw_first, out.wsel_tw_last, out.wsel_tw_mean, out.wsel_ds})
            EXPECT_EQ(tw, static_cast<float>(ws_e)) << "step " << steps;
        ++steps;
    });
    ASSERT_EQ(r.status, 0) << tail_of(r.text);
    EXPECT_NE(r.text.find("Breach at"), std::string::npos) << tail_of(r.text);
    q2d_run* run = q2d_run_current();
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
    ASSERT_GT(v_q, 1.0e6);
    EXPECT_REL(v0_w - volume(*run, 1), v_q, 1e-3) << "West's loss";
    EXPECT_REL(volume(*run, 2) - v0_e, v_q, 1e-3) << "East's gain";
    EXPECT_LT(std::fabs((volume(*run, 1) - v0_w) + (volume(*run, 2) - v0_e)), 1e-4 * v_q) << "the two areas together";
    EXPECT_LT(mod_un_data::vol_acc_err_per_d, 0.01) << "the run's own volume accounting (percent)";
    EXPECT_REL(run->states(1).vol_reach_out, v_q, 1e-6);
    EXPECT_REL(run->states(2).vol_reach_in, v_q, 1e-6);
    // the breach's values in the structure's results
    const l_weir_qvx& out = mod_qvx_best::l_weir_qvx_a(1);
    EXPECT_EQ(out.breach_bottom_width, static_cast<float>(width_final));
    EXPECT_EQ(out.breach_bottom_elev, static_cast<float>(bottom_final));
    EXPECT_EQ(out.flow_breach, run->links.internals[0].q_breach);
}

// The same breach in a levee inside one area: "Basin" (q2d_basins.h, 5 ft of water) split
// along x = 1000 ft by a crest of 500 ft at 8 ft, 200 cfs flowing in along its west side; the
// breach (centre station 250, else as above) is triggered at 0.05 h. The area's iterations
// recompute the structure (q2d_internal_iterate). Norms: the opening against the linear
// growth within 0.001 ft; the east half gains the time integral of the flow within 0.1 %;
// nothing passes the crest outside the opening; after every step the results hold the mean
// water surface of the cells either side of the line at the end of the step within 1e-5 ft.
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
    int grown = 0;
    TempDir dir;
    const RunResult r = run_with_steps(dir, d, [&] {
        q2d_run* run = q2d_run_current();
        if (!run || run->links.internals.size() != 1) return;
        const q2d_internal_link& l = run->links.internals[0];
        const double dt = mod_time::d_time_delta * 3600.0;
        if (v0_east < 0.0) v0_east = east_half_volume(run->multi.regions(1)) - l.q_weir * dt;
        v_weir += l.q_weir * dt;
        worst_outside = std::max(worst_outside, static_cast<double>(std::fabs(l.q_weir - l.q_breach)));
        // the results at the end of the step: the mean of the five cells either side of the line
        double west = 0.0, east = 0.0;
        for (int32_t j = 0; j < 5; ++j) {
            west += run->multi.regions(1).wsel(j * 20 + 9 + 1) / 5.0;
            east += run->multi.regions(1).wsel(j * 20 + 10 + 1) / 5.0;
        }
        const l_weir_qvx& out = mod_qvx_best::l_weir_qvx_a(1);
        worst_end = std::max({worst_end, std::fabs(out.wsel_hw_first - west), std::fabs(out.wsel_tw_first - east),
                              std::fabs(out.wsel_us - west), std::fabs(out.wsel_ds - east)});
        const levee_breach_con& b = mod_un_data::levee_breach_con_a(1);
        if (!(b.is_breaching || b.is_full)) return;
        const double since = b.time_update - b.time_start + mod_time::d_time_delta;
        const double cut = std::max(crest - bottom_final, width_final) / form_time * std::min(since, form_time);
        worst_open = std::max({worst_open, std::fabs(b.bottom - std::max(bottom_final, crest - cut)),
                               std::fabs(b.width - std::min(width_final, cut))});
        ++grown;
    });
    ASSERT_EQ(r.status, 0) << tail_of(r.text);
    q2d_run* run = q2d_run_current();
    ASSERT_NE(run, nullptr);
    ASSERT_GT(grown, 50);
    EXPECT_LT(worst_open, 1e-3) << "opening against the linear growth (ft, max)";
    EXPECT_EQ(worst_outside, 0.0) << "flow outside the opening";
    EXPECT_LT(worst_end, 1e-5) << "results against the cells' final water surfaces (ft, max)";
    ASSERT_GT(v_weir, 1.0e5);
    EXPECT_REL(east_half_volume(run->multi.regions(1)) - v0_east, v_weir, 1e-3) << "east half against the breach's flow";
}

// Breaches the structures between 2D cells do not build stop the run before it starts (one
// that starts as a pipe); the crest of the fully formed breach below the cells (bottom -0.5 ft
// on flat ground at 0 ft) is a warning, in blue under its own sub-heading, and the run goes on.
TEST(ValidationQ2dInternalBreach, PipingIsRefusedAndALowFinalBreachIsAWarning) {
    struct Case {
        const char* what;
        json edit;
        int status;
        std::vector<std::string> lines;
    } cases[] = {
        {"piping", {{"piping", true}}, 1,
         {"The unsteady flow of breaches is not available in this version", "Unsteady flow encountered an error."}},
        {"final bottom below the cells", {{"final_bottom", -0.5}}, 0,
         {"The SA 2D Connection at  Link", "FONT= BLUE", "has a weir breach lower than the cells they are connected to",
          "for 2D Area West", "FONT= BOLD", "Riv Sta\tWeir Sta\tWeir Elv\tCell\tCell Elv\t    Face Points", "FONT= BLACK",
          "\t    40.00\t   -0.500\t      29\t    0.000\t      32        43", "FONT= BLUE", "FONT= BLACK",
          "\t    60.00\t   -0.500\t      29\t    0.000\t      32        43", "FONT= BLUE", "FONT= BLUE",
          "has a weir breach lower than the cells they are connected to", "for 2D Area East"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        json d = levee_plan("01JAN2000,0005");
        d["structures"][0]["breach"].update(c.edit);
        TempDir dir;
        const ChildRun r = run_child(dir, d);
        EXPECT_EQ(r.status, c.status) << r.text;
        expect_lines(r.text, c.lines);
        if (c.status == 0) {
            EXPECT_EQ(r.text.find("ERROR with Connection(s)"), std::string::npos);
        }
    }
}
