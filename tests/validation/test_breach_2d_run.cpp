// End-to-end validation of a levee breach from a river reach into a 2D flow area: a flood in
// a river rises against a levee (a lateral structure, top 108 ft, 200 ft long) whose
// tailwater is a closed floodplain area behind it (ground at 95 ft, no boundary lines). When
// the river reaches the trigger stage the levee breaches: a trapezoid with 1:1 side slopes
// cut down to 100 ft and 40 ft wide, at the rate that cuts the larger dimension within the
// hour of formation. Built by the plan builder and run through the program's run sequence.
//   a. nothing crosses the levee before the breach; the breach starts with the first step
//      that begins with the river at or above the trigger stage between the sections around
//      the centre line;
//   b. after every step the opening in the breach record and in the structure's breach block
//      equals the linear growth from the start time (evaluated here), within 0.001 ft;
//   c. the floodplain's stored volume (its own cell volume tables at the computed water
//      surfaces) equals the time integral of the structure's flow within 0.1 %, and so does
//      its count of lateral inflow;
//   d. the whole run: what entered the river less what left it equals the change of the water
//      stored in the river and in the floodplain within 0.01 % of the inflow;
//   e. a floodplain standing above the trigger stage opens the levee from its side at the
//      first step (the stage at the breach is the higher of river and floodplain, the
//      floodplain's taken at the cell behind the centre line) and drains into the river.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "coupling/q2d_redo.h"
#include "coupling/q2d_run.h"
#include "network/network_properties.h"
#include "run/volume_accounting.h"
#include "solver/q2d_region.h"
#include "state/gates_breaches.h"
#include "state/lateral_structure.h"
#include "state/mod_data.h"
#include "state/mod_time.h"
#include "state/network_unknowns.h"
#include "state/result_generations.h"
#include "state/q2d_area.h"
#include "state/shared_blocks.h"
#include "state/step_clock.h"
#include "structures/lateral_unsteady.h"
#include "test_util.h"
#include "validation_fixture.h"

using namespace wep;
using namespace wep::test::validation;
using nlohmann::json;

namespace {

struct Levee : LeveeBreach {
    double ground = 95.0;  // the floodplain's flat ground
};

// A rectangular reach of 9 sections 400 ft apart (stations 3200 .. 0, invert 100 ft at the
// top) with a flood hydrograph at its head and a normal-depth end; the levee at station 1800
// (between the sections at 2000 and 1600) with its breach centred on the crest; the floodplain
// a 2000 x 1000 ft area of 100 ft cells whose west side, between y = 600 and y = 400, is the
// levee's tailwater line.
json levee_2d_plan(const Levee& lv) {
    json reach = spill_reach(json{{0, 200}, {1, 200}, {4, 1500}, {7, 200}, {10, 200}});
    const json levee = levee_structure(lv, "Floodplain", {{"tailwater_2d", {{"from", {0, 600}}, {"to", {0, 400}}}}});
    const json area{{"rectangle", {0, 0, 2000, 1000}},
                    {"cell_size", 100},
                    {"terrain", {{"plane", {{"elevation", lv.ground}, {"slope_x", 0.0}, {"slope_y", 0.0}}}}},
                    {"mannings_n", 0.05},
                    {"samples", 2},
                    {"parameters", {{"ws_tolerance", 0.001}, {"volume_tolerance", 0.001}, {"max_iterations", 40}}}};
    return json{{"units", "us"},
                {"stem", "levee2d"},
                {"rivers", json::array({json{{"name", "Creek"}, {"reaches", {reach}}}})},
                {"structures", json::array({levee})},
                {"storage_areas", json::array({json{{"name", "Floodplain"}, {"initial_elevation", lv.ground},
                                                    {"area_2d", area}}})},
                {"settings_2d", {{"cores", 1}}},
                {"simulation",
                 {{"start", "01JAN2001,0000"}, {"end", "01JAN2001,1000"}, {"interval", "2MIN"},
                  {"tolerance_storage", 0.0001}, {"tolerance_wsel", 0.0001}, {"max_iterations", 30}}}};
}

// The whole 200 ft crest breached at once (in 0.01 h) under six times the flows (a 9,000 cfs
// peak), at steps of `interval` and the builder's tolerances.
constexpr double whole_crest_peak = 9000.0;
json whole_crest_plan(const char* interval) {
    Levee lv;
    lv.width_final = 200.0;
    lv.form_time = 0.01;
    json d = levee_2d_plan(lv);
    d["rivers"][0]["reaches"][0] =
        spill_reach(json{{0, 1200}, {1, 1200}, {4, whole_crest_peak}, {7, 1200}, {10, 1200}});
    json& sim = d["simulation"];
    sim["interval"] = interval;
    for (const char* k : {"tolerance_storage", "tolerance_wsel", "max_iterations"}) sim.erase(k);
    return d;
}

}  // namespace

// Norms (V_q: the time integral of the structure's flow, its step-end flow times the step):
//   b. max over steps of |bottom - bottom(t)|, |width - width(t)| < 0.001 ft;
//   c. |ΔV_2d - V_q| / V_q < 1e-3 and |V_lat,in - V_q| / V_q < 1e-3;
//   d. |(V_in - V_out) - (ΔV_river + ΔV_2d)| / V_in < 1e-4.
TEST(ValidationBreach2d, LeveeBreachGrowsAndDrainsTheRiverIntoTheFloodplain) {
    Areas2D areas;  // the 2D areas of the run the test starts
    const Levee lv;
    constexpr int xs_above = 4, xs_below = 5;  // the sections at stations 2000 and 1600
    double v_q = 0.0, q_before = 0.0, worst = 0.0, q_max = 0.0;
    double hi_last = 0.0, lo_before_last = 0.0, lo_last = 0.0, hi_fired = 0.0, lo_not_fired = 0.0;
    bool seen_start = false;
    int grown = 0;
    test::TempDir dir;
    const RunResult r = run_with_steps(dir, levee_2d_plan(lv), [&] {
        const double q = mod_qvx_best::l_weir_qvx_a(1).flow_total;
        v_q += q * mod_time::d_time_delta * 3600.0;
        q_max = std::max(q_max, q);
        const levee_breach_con& b = mod_un_data::levee_breach_con_a(1);
        const double za = mod_ccomp::z(xs_above), zb = mod_ccomp::z(xs_below);
        if (!b.is_breaching) {
            q_before = std::max(q_before, std::fabs(q));
            lo_before_last = lo_last;
            hi_last = std::max(za, zb);
            lo_last = std::min(za, zb);
            return;
        }
        if (!seen_start) {
            seen_start = true;
            hi_fired = hi_last;
            lo_not_fired = lo_before_last;
        }
        worst = std::max(worst, lv.opening_error(b, mod_data::l_weir_i_a(1).breach, mod_time::d_time_delta));
        ++grown;
    }, &areas);
    ASSERT_EQ(r.status, 0) << tail_of(r.text);
    ASSERT_TRUE(seen_start);
    ASSERT_GT(grown, 100);
    EXPECT_NE(r.text.find("Breach at   Creek Main 1800"), std::string::npos);

    // a. the trigger
    EXPECT_EQ(q_before, 0.0) << "flow over the levee before the breach";
    EXPECT_GE(hi_fired, lv.trigger);
    EXPECT_LT(lo_not_fired, lv.trigger);
    // b. the growth
    EXPECT_LT(worst, 1e-3) << "opening against the linear growth (ft, max)";

    // c. the floodplain holds what passed the breach
    const q2d_run* run = areas.get();
    ASSERT_NE(run, nullptr);
    // the breach reads the floodplain at the interior cell of the tailwater segment that ends
    // at the centre line (station 100: the first of the line's two 100 ft segments)
    ASSERT_EQ(run->links.lats.size(), 1u);
    ASSERT_EQ(run->links.lats[0].seg_cell_in_tw.size(), 2u);
    EXPECT_EQ(mod_un_data::levee_breach_con_a(1).ref_ics_tw, run->links.lats[0].seg_cell_in_tw[0]);
    const q2d_area_state& st = *q2d_run_state(areas.get(), 1);
    const double dv_2d = st.vol_end - st.vol_start;
    ASSERT_GT(q_max, 100.0);
    ASSERT_GT(v_q, 1.0e5);
    EXPECT_REL(dv_2d, v_q, 1e-3) << "floodplain volume against the integral of the structure's flow";
    EXPECT_REL(st.vol_reach_in, v_q, 1e-3) << "lateral inflow counted by the floodplain";

    // d. the whole run
    const double af = sqft_per_acre;
    const double v_in = cvol_act.tqus * af, v_out = cvol_act.tqds * af;
    const double stored = (cvol_act.vol_reach_end - cvol_act.vol_reach_beg) * af + dv_2d;
    ASSERT_GT(v_in, 0.0);
    EXPECT_LT(std::fabs((v_in - v_out) - stored) / v_in, 1e-4)
        << "in " << v_in << " out " << v_out << " stored " << stored;
}

// The stage at the breach is the higher of the river and the floodplain: a floodplain that
// stands above the trigger stage opens the levee at the first step while the river is low,
// and the opening drains the floodplain into the river. Norms: the breach starts at the first
// step; the floodplain's volume loss equals the time integral of the structure's (negative)
// flow within 0.1 %.
TEST(ValidationBreach2d, FloodplainAboveTheTriggerOpensTheLeveeFromItsSide) {
    Areas2D areas;  // the 2D areas of the run the test starts
    const Levee lv;
    json d = levee_2d_plan(lv);
    d["rivers"][0]["reaches"][0] = spill_reach(json{{0, 200}, {10, 200}});
    d["storage_areas"][0]["initial_elevation"] = 105.0;
    d["simulation"]["end"] = "01JAN2001,0300";
    double v_q = 0.0, first_time = -1.0, q_min = 0.0;
    float t_start = -1.0f;
    test::TempDir dir;
    const RunResult r = run_with_steps(dir, d, [&] {
        if (first_time < 0.0) first_time = mod_ccomp::t;
        const double q = mod_qvx_best::l_weir_qvx_a(1).flow_total;
        v_q += q * mod_time::d_time_delta * 3600.0;
        q_min = std::min(q_min, q);
        const levee_breach_con& b = mod_un_data::levee_breach_con_a(1);
        if (b.is_breaching && t_start < 0.0f) t_start = b.time_start;
    }, &areas);
    ASSERT_EQ(r.status, 0) << tail_of(r.text);
    EXPECT_NE(r.text.find("Breach at   Creek Main 1800"), std::string::npos);
    ASSERT_GE(t_start, 0.0f) << "the breach never started";
    EXPECT_LE(t_start, first_time + 1e-4) << "the breach started after the first step";
    EXPECT_LT(q_min, -100.0) << "the floodplain drains into the river";
    const q2d_area_state& st = *q2d_run_state(areas.get(), 1);
    const double dv_2d = st.vol_end - st.vol_start;
    ASSERT_LT(dv_2d, -1.0e5);
    EXPECT_REL(dv_2d, v_q, 1e-3) << "floodplain volume change against the integral of the structure's flow";
}

namespace {

// The structure's own flow at the stages the accepted step ended with: its surfaces along a
// copy of its working records from the solution, evaluated once.
double flow_at_end_stages() {
    lw_un_rec copy = mod_lw_un::rec_a[0];
    iw_un_env env = test::with_run_clock<iw_un_env>();
    env.csarea = [](float z, int32_t ics) {
        const csarea_values v = csarea(z, ics);
        return iw_section_area{v.area, v.topwidth, v.alpha};
    };
    wl_un_get_wsel(c_job_cont.theta, 0.0f, 0.0f, mod_data::l_weir_i_a(1), copy, env);
    return wl_un2(1, 0.0f, c_job_cont.dt_sec, mod_data::l_weir_i_a(1), copy, step_clock_of_step()).qcalc;
}

}  // namespace

// The 1D/2D redo with the levee breached into a floodplain low enough to fill up to the river
// within the run: the river's first solve of a step takes the floodplain's stage of the step
// start, so once the opening is drowned the flow it hands the floodplain differs from the flow
// the stages at the step's end give. Norms, over the steps after the breach with a flow above
// 50 cfs: with up to 20 passes, a 1 % flow tolerance and a 5 cfs minimum, steps repeat, none
// reaches the limit, and every accepted step has |Q - Q_end| <= 5 cfs or 1 % of the larger
// (Q: the flow the river handed the floodplain; Q_end: the structure's flow at the accepted
// stages); with "NOT REDO_LW" no step repeats and some step is farther apart than that; both
// keep the floodplain's volume equal to the integral of the structure's flow within 0.1 %.
TEST(ValidationBreach2d, RedoPassesSettleTheDrownedBreach) {
    Areas2D areas;  // the 2D areas of the run the test starts
    constexpr double q_min_tol = 5.0;  // cfs: a drowned opening moves more with a thousandth of a foot
    for (const bool lw_off : {false, true}) {
        SCOPED_TRACE(lw_off ? "NOT REDO_LW" : "redo");
        const Levee lv;
        json d = levee_2d_plan(lv);
        d["storage_areas"][0]["initial_elevation"] = 100.0;
        d["storage_areas"][0]["area_2d"]["rectangle"] = {0, 0, 1000, 1000};
        d["storage_areas"][0]["area_2d"]["terrain"]["plane"]["elevation"] = 100.0;
        d["settings_2d"]["max_iterations_1d2d"] = 20;
        d["settings_2d"]["flow_tolerance_1d2d"] = 1.0;
        d["settings_2d"]["ws_tolerance_1d2d"] = 0.01;
        d["settings_2d"]["min_flow_tolerance_1d2d"] = q_min_tol;
        if (lw_off) d["custom_flags"] = {"NOT REDO_LW"};
        // every solve: its pass (0: the first solve of a step), the structure's flow and the
        // flow at the stages it ended with, whether the breach has started
        struct Pass {
            int iter;
            double q, q_end, q_best;
            bool breached;
        };
        std::vector<Pass> passes;
        test::TempDir dir;
        const RunResult r = run_with_steps(dir, d, [&] {
            passes.push_back({mod_redo::is_redo_in_progress ? mod_redo::redo_1d_2d_iter : 0,
                              mod_lw_un::rec_a[0].st.c.q_total, flow_at_end_stages(),
                              mod_qvx_best::l_weir_qvx_a(1).flow_total,
                              mod_un_data::levee_breach_con_a(1).is_breaching});
        }, &areas);
        ASSERT_EQ(r.status, 0) << tail_of(r.text);
        EXPECT_EQ(r.text.find("Maximum 1D/2D iterations"), std::string::npos) << tail_of(r.text);
        int repeated = 0, checked = 0;
        double worst = 0.0, v_q = 0.0;
        for (std::size_t k = 0; k < passes.size(); ++k) {
            const Pass& p = passes[k];
            if (p.iter == 1) ++repeated;
            if (k + 1 < passes.size() && passes[k + 1].iter != 0) continue;  // not the accepted pass
            v_q += p.q_best * 120.0;  // 2-minute steps
            if (!p.breached || std::fabs(p.q) < 50.0) continue;
            ++checked;
            const double diff = std::fabs(p.q - p.q_end);
            if (diff > q_min_tol) worst = std::max(worst, diff / std::max(std::fabs(p.q), std::fabs(p.q_end)));
        }
        ASSERT_GT(checked, 50);
        if (lw_off) {
            EXPECT_EQ(repeated, 0);
            EXPECT_GT(worst, 0.01) << "the fixture must hand the floodplain a flow its stages disagree with";
        } else {
            EXPECT_GT(repeated, 10);
            EXPECT_LE(worst, 0.01 * 1.0001);
        }
        const q2d_area_state& st = *q2d_run_state(areas.get(), 1);
        EXPECT_REL(st.vol_end - st.vol_start, v_q, 1e-3) << "floodplain volume against the integral of the flow";
    }
}

namespace {

// The water the floodplain's cells hold (ft^3): on its flat ground each cell holds its depth
// over its plan area.
double floodplain_water(const q2d_run& run) {
    const solverregion2d::SolverRegion2D& r = run.multi.regions(1);
    double v = 0.0;
    for (int32_t i = 1; i <= r.geometry.grid.ncells; ++i)
        v += std::max(r.wsel(i) - solverregion2d::cellbottom(r, i), 0.0) / r.geometry.grid.cellinvarea(i);
    return v;
}

}  // namespace

// The whole crest breached at once into the dry floodplain, under a flood of six times the
// flows, at 5-minute steps and the builder's tolerances: the opening's bottom (100 ft) lies 5 ft
// above the ground, so the floodplain takes the water freely while the river stands above it.
// The first step's inflow enters the few cells behind the levee, which stand far above the
// river until the area spreads it; only what stands above the river may run back. Norms: the
// run finishes; from 0.5 h to 4 h (the rising flood, the floodplain below the river and
// without an outlet) the floodplain's water never falls from one step to the next; its water
// at the end equals the time integral of the structure's flow within 0.1 %; no section carries
// more than the inflow's peak (9,000 cfs) by more than 1 %; the run's volume error stays below
// 0.05 %.
TEST(ValidationBreach2d, WholeCrestBreachedAtOnceFillsTheDryFloodplainWithoutTurningBack) {
    Areas2D areas;  // the 2D areas of the run the test starts
    constexpr double peak = whole_crest_peak;
    json d = whole_crest_plan("5MIN");
    double v_q = 0.0, v_before = -1.0, worst_fall = 0.0, q_max = 0.0;
    int rising = 0;
    test::TempDir dir;
    const RunResult r = run_with_steps(dir, d, [&] {
        v_q += mod_qvx_best::l_weir_qvx_a(1).flow_total * mod_time::d_time_delta * 3600.0;
        for (int32_t i = 1; i <= mod_ccomp::q.size(); ++i) q_max = std::max<double>(q_max, mod_ccomp::q(i));
        const q2d_run* run = areas.get();
        if (!run) return;
        const double v = floodplain_water(*run);
        const double t = mod_time::d_time_step_end;
        if (t > 0.5 + 1e-6 && t <= 4.0 + 1e-6 && v_before >= 0.0) {
            worst_fall = std::max(worst_fall, v_before - v);
            ++rising;
        }
        v_before = v;
    }, &areas);
    ASSERT_EQ(r.status, 0) << tail_of(r.text);
    EXPECT_NE(r.text.find("Breach at   Creek Main 1800"), std::string::npos);
    ASSERT_GT(rising, 30);
    EXPECT_LE(worst_fall, 0.0) << "the floodplain's water fell below the rising river (ft^3, largest fall in a step)";
    const q2d_run* run = areas.get();
    ASSERT_NE(run, nullptr);
    const double v_end = floodplain_water(*run);
    ASSERT_GT(v_end, 1.0e7);
    EXPECT_REL(v_end, v_q, 1e-3) << "floodplain water against the integral of the structure's flow";
    EXPECT_LE(q_max, 1.01 * peak) << "largest section flow (cfs)";
    EXPECT_LT(std::fabs(vol_act::last.errpct), 0.05) << "the run's volume error (%)";
}

namespace {

struct WholeCrestCase {
    const char* interval;
};

std::string whole_crest_case_name(const ::testing::TestParamInfo<WholeCrestCase>& i) {
    return std::string("At") + i.param.interval;
}

// Critical depth (ft) of a flow q (cfs) in a rectangle b ft wide: (q^2 / (g b^2))^(1/3).
double rectangle_critical_depth(double q, double b) {
    return std::cbrt(q * q / (g_us * b * b));
}

}  // namespace

class WholeCrestSteps : public ::testing::TestWithParam<WholeCrestCase> {};

// The whole crest breached at once under six times the flows (as above), at 1-, 2- and 5-minute
// steps and the builder's tolerances. The opening draws most of the river out of the segment
// below the section at 2000, a 50 ft rectangle on a 0.001 bed, the flow near critical there. The
// section above a lateral draw, fed subcritical over a mild bed, cannot stand below the critical
// stage of the flow it passes: a step that leaves it there has let the draw pull the section
// through critical depth, and the steps then swing between a subcritical and a supercritical
// stage (2,300 <-> 5,880 cfs through the opening), every other one ending at the iteration
// limit. Norms: from 2 h to 4 h (the flood rising to its 9,000 cfs peak) the section at 2000
// stands no more than 0.05 ft below its critical stage for its flow at the end of every step
// (bed 98.8 ft plus the rectangle's critical depth (Q^2 / g b^2)^(1/3)); under 1 % of the steps
// end at the iteration limit; the floodplain's water at the end equals the time integral of the
// structure's flow within 0.1 %; the run's volume error stays below 0.05 %.
TEST_P(WholeCrestSteps, KeepTheSectionAboveTheOpeningAtOrAboveItsCriticalStage) {
    Areas2D areas;  // the 2D areas of the run the test starts
    json d = whole_crest_plan(GetParam().interval);
    constexpr int xs_above = 4;                 // the section at 2000
    constexpr double bed = 98.8, width = 50.0;  // its invert and width
    double v_q = 0.0, worst_below = -1.0e30, t_worst = 0.0, q_worst = 0.0, z_worst = 0.0;
    test::TempDir dir;
    const RunResult r = run_with_steps(dir, d, [&] {
        v_q += mod_qvx_best::l_weir_qvx_a(1).flow_total * mod_time::d_time_delta * 3600.0;
        const double q = mod_ccomp::q(xs_above), t = mod_time::d_time_step_end;
        if (!(q > 0.0) || t < 2.0 - 1e-6 || t > 4.0 + 1e-6) return;
        const double below = bed + rectangle_critical_depth(q, width) - mod_ccomp::z(xs_above);
        if (below > worst_below) {
            worst_below = below;
            t_worst = t;
            q_worst = q;
            z_worst = mod_ccomp::z(xs_above);
        }
    }, &areas);
    ASSERT_EQ(r.status, 0) << tail_of(r.text);
    EXPECT_LT(worst_below, 0.05) << "the section at 2000 under its critical stage (ft) at " << t_worst << " h ("
                                 << q_worst << " cfs at " << z_worst << " ft)";
    const q2d_run* run = areas.get();
    ASSERT_NE(run, nullptr);
    const double v_end = floodplain_water(*run);
    ASSERT_GT(v_end, 1.0e7);
    EXPECT_REL(v_end, v_q, 1e-3) << "floodplain water against the integral of the structure's flow";
    EXPECT_LT(std::fabs(vol_act::last.errpct), 0.05) << "the run's volume error (%)";
    int at_limit = 0, steps = 0;
    const std::string lim = steps_at_limit_text(r.text);
    ASSERT_TRUE(steps_at_limit_counts(r.text, at_limit, steps)) << lim;
    if (steps > 0) {
        EXPECT_LT(100.0 * at_limit / steps, 1.0) << lim << " time steps ended at the iteration limit";
    }
}

INSTANTIATE_TEST_SUITE_P(ValidationBreach2d, WholeCrestSteps,
                         ::testing::Values(WholeCrestCase{"1MIN"}, WholeCrestCase{"2MIN"}, WholeCrestCase{"5MIN"}),
                         whole_crest_case_name);
