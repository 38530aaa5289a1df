// End-to-end validation of a levee breach from a river reach into a 2D floodplain whose
// boundary cells take the levee's stage: the flood of the stage-form case
// (test_lateral_2d_stage_run.cpp) rises against a levee (top 103 ft, 200 ft long, its line the
// west side of a floodplain on ground at 95 ft, two 100 ft tailwater segments). The breach is a
// simple start 1 ft wide at the centre line that grows by velocity rates (the same at any
// velocity: 1 ft/h down to 102 ft, 200 ft/h wide up to the whole levee, 1:1 side slopes) while
// water passes its opening; the velocity comes from the floodplain's boundary flows through the
// opening after each 2D step. Built by the plan builder and run through the program's run
// sequence.
//   a. the breach waits for flow through its window: it starts at the step after the first one
//      in which the levee passed water (the trigger stage lies below the top);
//   b. after every step the opening in the breach record and in the structure's breach block
//      equals the linear growth from the start (the rates times the time), within 0.001 ft;
//   c. after every step the breach's flow is the flow of the floodplain's boundary cells under
//      the opening: once the opening spans the levee, the sum of both cells' boundary flows
//      (into the floodplain positive) within 1e-6 of it; while it covers both in part, between
//      none and all of it; its velocity is the flow over its area; the structure's results
//      report that flow and area;
//   d. the tailwater faces carry the open crest: their bottom is the breach's bottom at the end;
//   e. the floodplain's stored volume equals what the river gave up through the levee in the
//      accepted passes with the volume still in flight within 0.1 %, and the whole run, that
//      volume counted in the river, balances within 0.01 % of the inflow; the run's own volume
//      accounting counts that volume so and ends below 0.01 %.
// The opening soon takes most of the river's flow, so the run repeats steps by the 1D/2D redo.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "coupling/q2d_run.h"
#include "solver/q2d_region.h"
#include "state/gates_breaches.h"
#include "state/lateral_structure.h"
#include "state/mod_data.h"
#include "state/mod_time.h"
#include "state/result_generations.h"
#include "state/shared_blocks.h"
#include "state/xs_tables.h"
#include "structures/breach_lateral.h"
#include "structures/lateral_unsteady.h"
#include "run/volume_accounting.h"
#include "test_util.h"
#include "validation_fixture.h"

using namespace wep;
using namespace wep::test::validation;
using nlohmann::json;

namespace {

// The levee of the stage-form cases: top 103 ft, breach triggered at 102.5 ft, growing 1 ft/h down
// to bottom_final and 200 ft/h wide to 200 ft.
LeveeBreach stage_levee(double bottom_final) {
    LeveeBreach lv;
    lv.top = 103.0;
    lv.trigger = 102.5;
    lv.width_final = 200.0;
    lv.bottom_final = bottom_final;
    lv.rate_down = 1.0;
    lv.rate_wide = 200.0;
    return lv;
}

// The spill plan with the levee lv into the floodplain in stage form. The opening soon takes most
// of the river's flow: the 1D/2D redo repeats a step until the river and the floodplain agree on
// it (without it the river and the floodplain take turns).
json stage_breach_plan(const LeveeBreach& lv) {
    json plan = spill_2d_plan(2.6, 200.0, lv.top, 95.0, true);
    plan["settings_2d"].update(json{{"max_iterations_1d2d", 20},
                                    {"flow_tolerance_1d2d", 0.5},
                                    {"ws_tolerance_1d2d", 0.01},
                                    {"min_flow_tolerance_1d2d", 0.5}});
    plan["structures"][0] =
        levee_structure(lv, "Floodplain", {{"tailwater_2d", {{"from", {0, 600}}, {"to", {0, 400}}, {"stage", true}}}});
    return plan;
}

// The whole run's balance after a stage-form breach run: what entered less what left, against
// the change of the water in the reaches (their own volume tables) and in the floodplain, the
// volume still in flight counted in the river, over what entered.
double balance_with_in_flight(const Areas2D& areas) {
    const q2d_area_state& st = *q2d_run_state(areas.get(), 1);
    const double dv_2d = st.vol_end - st.vol_start;
    double v_last = 0.0;
    for (double v : mod_lw_un::rec_a[0].stage.vol) v_last += v;
    const double af = sqft_per_acre;
    const double v_in = cvol_act.tqus * af, v_out = cvol_act.tqds * af;
    const double stored = (river_volume_af() - cvol_act.vol_reach_beg) * af + dv_2d - v_last;
    return v_in > 0.0 ? std::fabs((v_in - v_out) - stored) / v_in : 1.0;
}

// The mutation seed breach_2d_stage at another step and tolerance (0: the builder's 0.02 ft),
// with the builder's iteration limit. False where the seed cannot be read.
bool seed_plan_at(const char* interval, double tolerance, json& plan) {
    std::ifstream in(std::string(WEP_FIXTURE_DIR) + "/mutants/plans/breach_2d_stage.json");
    if (!in.good()) return false;
    plan = json::parse(in);
    json& sim = plan["simulation"];
    sim["interval"] = interval;
    for (const char* k : {"tolerance_wsel", "tolerance_storage", "max_iterations"}) sim.erase(k);
    if (tolerance > 0.0) sim["tolerance_wsel"] = sim["tolerance_storage"] = tolerance;
    return true;
}

}  // namespace


// Norms (V_r: the volume the river gave up through the levee, step by step; V_N: the volume
// in flight after the last step; Q_c: the sum of the two boundary cells' flows into the
// floodplain after a step):
//   b. max over steps of |bottom - bottom(t)|, |width - width(t)| < 0.001 ft;
//   c. spanning opening: |Q_breach - Q_c| <= 1e-6 |Q_c|; partial: -1e-6 |Q_c| <= Q_breach <= (1 + 1e-6) Q_c;
//      |v - |Q_breach| / A_breach| <= 1e-6 v;
//   e. |ΔV_2d - (V_r + V_N)| / V_r < 1e-3, |(V_in - V_out) - (ΔV_river + ΔV_2d - V_N)| / V_in < 1e-4
//      (ΔV_river from the reaches' volume tables); the run summary's volume error < 0.01 %.
TEST(ValidationBreach2dStage, LeveeBreachGrowsByTheFlowThroughItsOpeningIntoAStageFloodplain) {
    Areas2D areas;  // the 2D areas of the run the test starts
    const LeveeBreach lv = stage_levee(102.0);
    json plan = stage_breach_plan(lv);

    double v_river = 0.0, worst_report = 0.0, worst_growth = 0.0, worst_span = 0.0, worst_part = 0.0, worst_vel = 0.0;
    double t_first_flow = -1.0, t_started = -1.0, t_prev = -1.0e30, v_pass = 0.0;
    int grown = 0, spanning = 0, partial = 0;
    test::TempDir dir;
    const RunResult r = run_with_steps(dir, plan, [&] {
        // a pass of the same step replaces the solve before
        if (mod_time::d_time_step_beg == t_prev) v_river -= v_pass;
        t_prev = mod_time::d_time_step_beg;
        v_pass = 0.0;
        for (double v : mod_lw_un::rec_a[0].stage.vol_use) v_pass += v;
        v_river += v_pass;
        const levee_breach_con& b = mod_un_data::levee_breach_con_a(1);
        const double q_struct = mod_qvx_best::l_weir_qvx_a(1).flow_total;
        if (t_first_flow < 0.0 && q_struct > 0.0) t_first_flow = mod_time::d_time_step_beg;
        if (!b.is_breaching) return;
        if (t_started < 0.0) t_started = mod_time::d_time_step_beg;
        worst_growth =
            std::max(worst_growth, lv.opening_error(b, mod_data::l_weir_i_a(1).breach, mod_time::d_time_delta));
        ++grown;
        // the floodplain's boundary cells under the levee
        q2d_run* run = areas.get();
        if (!run || run->links.lats.empty()) return;
        const q2d_lat_link& lat = run->links.lats[0];
        const q2d_area_state& st = *q2d_run_state(areas.get(), 1);
        double q_cells = 0.0;
        for (int32_t c : lat.seg_cell_tw) q_cells -= st.cell_bc_flow_a(c);
        // (a step through which the levee passed nothing leaves the breach's values)
        if (!(std::fabs(q_struct) > 0.0) || !(std::fabs(q_cells) > 0.0)) return;
        const lw_breach_window* w = lw_breach_window_of(mod_data::l_weir_i_a(1));
        ASSERT_NE(w, nullptr);
        if (w->is_on && w->sta_l <= 0.0f && w->sta_r >= 200.0f) {
            worst_span = std::max(worst_span, std::fabs(b.q_breach - q_cells) / std::fabs(q_cells));
            ++spanning;
        } else {
            const double q_b = b.q_breach;
            const double over = std::max(q_b - q_cells, -q_b);
            worst_part = std::max(worst_part, over / std::fabs(q_cells));
            ++partial;
        }
        // the structure's results report what passed the opening
        const l_weir_qvx& res = mod_qvx_best::l_weir_qvx_a(1);
        worst_report = std::max<double>({worst_report, std::fabs(res.flow_breach - b.q_breach),
                                         std::fabs(res.breach_flow_area - b.area_breach)});
        if (b.area_breach > 0.0f)
            worst_vel = std::max<double>(worst_vel, std::fabs(b.vel_now - std::fabs(b.q_breach) / b.area_breach) / b.vel_now);
    }, &areas);
    ASSERT_EQ(r.status, 0) << tail_of(r.text);
    EXPECT_NE(r.text.find("Breach at   Creek Main 1800"), std::string::npos);

    // a. the start waits for flow through the window
    ASSERT_GE(t_first_flow, 0.0) << "the flood never overtops the levee";
    ASSERT_GE(t_started, 0.0) << "the breach never started";
    EXPECT_NEAR(t_started, t_first_flow + mod_time::d_time_delta, 1e-6);
    // b. the growth
    ASSERT_GT(grown, 100) << tail_of(r.text);
    EXPECT_LT(worst_growth, 1e-3) << "opening against the linear growth (ft, max)";
    // c. the breach's flow through the cells under it
    EXPECT_GT(spanning, 50);
    EXPECT_GT(partial, 5);
    EXPECT_LE(worst_span, 1e-6);
    EXPECT_LE(worst_part, 1e-6);
    EXPECT_LE(worst_vel, 1e-6);
    EXPECT_EQ(worst_report, 0.0) << "the structure's results against the breach record";

    // d. the tailwater faces under the open crest
    const q2d_run* run = areas.get();
    ASSERT_NE(run, nullptr);
    const q2d_lat_link& lat = run->links.lats[0];
    const solverregion2d::SolverRegion2D& reg = run->multi.regions(1);
    for (int32_t f : lat.seg_face_tw) EXPECT_NEAR(reg.geometry.bath.faces(f).elev(1), lv.bottom_final, 1e-4);
    // the stage at the breach reads the floodplain at the cell behind the first segment, which
    // ends at the centre line
    ASSERT_EQ(lat.seg_cell_in_tw.size(), 2u);
    EXPECT_EQ(mod_un_data::levee_breach_con_a(1).ref_ics_tw, lat.seg_cell_in_tw[0]);

    // e. the volumes
    const q2d_area_state& st = *q2d_run_state(areas.get(), 1);
    const double dv_2d = st.vol_end - st.vol_start;
    double v_last = 0.0;
    for (double v : mod_lw_un::rec_a[0].stage.vol) v_last += v;
    ASSERT_GT(v_river, 1.0e6);
    const double err_2d = std::fabs(dv_2d - (v_river + v_last)) / v_river;
    EXPECT_LT(err_2d, 1e-3) << "floodplain " << dv_2d << " river " << v_river << " in flight " << v_last;
    const double af = sqft_per_acre;
    const double v_in = cvol_act.tqus * af, v_out = cvol_act.tqds * af;
    // the volume in flight is still in the river
    const double stored = (river_volume_af() - cvol_act.vol_reach_beg) * af + dv_2d - v_last;
    ASSERT_GT(v_in, 0.0);
    const double err = std::fabs((v_in - v_out) - stored) / v_in;
    EXPECT_LT(err, 1e-4) << "in " << v_in << " out " << v_out << " stored " << stored;
    // the run's own accounting counts the river without what it still owes: its error is the
    // balance above, below 0.01 % of what the run held and took in
    EXPECT_REL(vol_act::last.in_flight * af, v_last, 1e-6) << "the accounting's volume in flight";
    EXPECT_LT(vol_act::last.errpct, 0.01) << "the run's volume error (%)";
    std::printf("stage-form breach: started %.4f h (first flow %.4f h); growth error %.2e ft over %d steps; breach flow "
                "against the cells: spanning %.2e (%d steps), partial excess %.2e (%d steps), velocity %.2e; floodplain "
                "%.6e ft3 against river %.6e + in flight %.3e (rel %.3e); whole-run error %.3e\n",
                t_started, t_first_flow, worst_growth, grown, worst_span, spanning, worst_part, partial, worst_vel, dv_2d,
                v_river, v_last, err_2d, err);
}

// The same breach cut 1 ft deeper (its final bottom at 101 ft instead of 102 ft): once the
// opening lies below the river, the floodplain's uptake through the stage reacts strongly to
// what the river gives up, and the passes of a step may reach the 1D/2D limit. The river's
// rows hold their stages (the shallow river sections beside the breach no longer turn the
// momentum rows' response to their stage around), so the run finishes and keeps its water.
// Norms: finished, not unstable; the whole-run balance (inflow - outflow against the change
// of the water in the river and the floodplain, the volume in flight counted in the river)
// below 1e-4 of the inflow; the run's own volume error below 0.01 %.
TEST(ValidationBreach2dStage, BreachBelowTheRiverKeepsItsWater) {
    const LeveeBreach lv = stage_levee(101.0);
    json plan = stage_breach_plan(lv);
    test::TempDir dir;
    Areas2D areas;
    const RunResult r = run_plan_in(dir, plan, &areas);
    ASSERT_EQ(r.status, 0) << tail_of(r.text);
    EXPECT_FALSE(mod_misc::is_unstable) << tail_of(r.text);
    EXPECT_NE(r.text.find("Finished Unsteady Flow Simulation"), std::string::npos) << tail_of(r.text);
    const q2d_area_state& st = *q2d_run_state(areas.get(), 1);
    const double dv_2d = st.vol_end - st.vol_start;
    ASSERT_GT(cvol_act.tqus, 0.0);
    ASSERT_GT(dv_2d, 1.0e6) << "the breach passed next to nothing";
    const double err = balance_with_in_flight(areas);
    EXPECT_LT(err, 1e-4) << "whole-run balance";
    EXPECT_LT(vol_act::last.errpct, 0.01) << "the run's volume error (%)";
    std::printf("breach below the river: floodplain took %.6e ft3, balance %.3e, run error %.5f %%\n", dv_2d, err,
                static_cast<double>(vol_act::last.errpct));
}

namespace {

// A case of the seed plan: its step and tolerance.
struct SeedStepCase {
    const char* interval;
    double tolerance;  // ft; 0: the builder's 0.02 ft
};
// "Steps5MINTol01": the case's step and tolerance
std::string seed_step_case_name(const ::testing::TestParamInfo<SeedStepCase>& i) {
    const double t = i.param.tolerance;
    return std::string("Steps") + i.param.interval + (t == 0.0 ? "Defaults" : t > 0.005 ? "Tol01" : "Tol001");
}

}  // namespace

// The mutation seed breach_2d_stage at 2-, 5- and 15-minute steps: the breach soon takes most
// of the river's flow, and the first solve of many steps ends far from converged before the
// 1D/2D redo solves them again, a step keeping its last pass. The run's largest water-surface
// error, in its closing message and in its summary, is that of the passes the steps keep: for
// each step the largest section error of its last pass.
// Norms: exit 0; the closing figure and the summary's "Maximum WSEL Error" equal the largest
// error of the kept passes within 0.001 ft (the message's digits); no message where that lies
// below the tolerance.
class ClosingLargestError : public ::testing::TestWithParam<SeedStepCase> {};

TEST_P(ClosingLargestError, IsOfThePassesTheStepsKept) {
    const SeedStepCase& c = GetParam();
    json plan;
    ASSERT_TRUE(seed_plan_at(c.interval, c.tolerance, plan));
    const double tol = c.tolerance > 0.0 ? c.tolerance : 0.02;
    // per step (by its start) the largest section error of its latest pass
    std::map<double, float> kept;
    int passes = 0;
    test::TempDir dir;
    const RunResult r = run_with_steps(dir, plan, [&] {
        float e = 0.0f;
        const auto& xs = mod_qvx_best::xs_qvx_best_a;
        for (long i = xs.lbound(); i <= std::min<long>(mod_qvx_best::num_ics_qvx, xs.ubound()); ++i)
            e = std::max(e, xs(i).dz_error);
        kept[mod_time::d_time_step_beg] = e;
        ++passes;
    });
    ASSERT_EQ(r.status, 0) << tail_of(r.text);
    ASSERT_GT(passes, static_cast<int>(kept.size())) << "no step was solved again";
    double largest = 0.0;
    for (const auto& [t, e] : kept) largest = std::max<double>(largest, e);
    const std::string head = "The maximum xsec wsel error was";
    const std::size_t at = r.text.find(head);
    if (largest < tol) {
        EXPECT_EQ(at, std::string::npos) << r.text.substr(at, 120);
    } else {
        ASSERT_NE(at, std::string::npos) << tail_of(r.text);
        EXPECT_NEAR(std::strtod(r.text.c_str() + at + head.size(), nullptr), largest, 1e-3) << r.text.substr(at, 120);
    }
    EXPECT_NEAR(h5_attr_float(r.hdf_path, "/Results/Unsteady/Summary", "Maximum WSEL Error"), largest, 1e-3);
    std::printf("%s at %.3f ft: largest error of the kept passes %.4f ft (%zu steps, %d passes)\n", c.interval, tol,
                largest, kept.size(), passes);
}

INSTANTIATE_TEST_SUITE_P(ValidationBreach2dStage, ClosingLargestError,
                         ::testing::Values(SeedStepCase{"2MIN", 0.0}, SeedStepCase{"5MIN", 0.01},
                                           SeedStepCase{"5MIN", 0.001}, SeedStepCase{"15MIN", 0.001}),
                         seed_step_case_name);

// The mutation seed breach_2d_stage at modellers' steps and tolerances (5-15 minutes, the
// builder's 0.02 ft, 0.01 and 0.001 ft): once the opening takes most of the river's flow, the
// area's take falls several times as fast as the river gives up more, and where the river falls
// below the opening it takes nothing. Every step is solved again until the river gives up what
// the area takes with what it still owed, or, where the take jumps, ends on the side of the
// jump where the area takes water, what it leaves owed to the next step.
// Norms: exit 0, not unstable; the whole-run balance (as in the cases above, the volume in
// flight counted in the river) and the run's own volume error below 0.1 % of the inflow; under
// 1 % of the steps at the iteration limit; the floodplain took water.
class ModellerSteps : public ::testing::TestWithParam<SeedStepCase> {};

TEST_P(ModellerSteps, KeepTheWaterTheBreachPasses) {
    const SeedStepCase& c = GetParam();
    json plan;
    ASSERT_TRUE(seed_plan_at(c.interval, c.tolerance, plan));
    test::TempDir dir;
    Areas2D areas;
    const RunResult r = run_plan_in(dir, plan, &areas);
    ASSERT_EQ(r.status, 0) << tail_of(r.text);
    EXPECT_FALSE(mod_misc::is_unstable) << tail_of(r.text);
    const q2d_area_state& st = *q2d_run_state(areas.get(), 1);
    EXPECT_GT(st.vol_end - st.vol_start, 1.0e6) << "the breach passed next to nothing";
    const double err = balance_with_in_flight(areas);
    EXPECT_LT(err, 1e-3) << "whole-run balance";
    EXPECT_LT(std::fabs(vol_act::last.errpct), 0.1) << "the run's volume error (%)";
    int at_limit = 0, steps = 0;
    const std::string lim = steps_at_limit_text(r.text);
    ASSERT_TRUE(steps_at_limit_counts(r.text, at_limit, steps)) << lim;
    if (steps > 0) {
        EXPECT_LT(100.0 * at_limit / steps, 1.0) << lim << " time steps ended at the iteration limit";
    }
    std::printf("%s at %.3f ft: balance %.3e, run error %.5f %%, steps at the limit %s\n", c.interval,
                c.tolerance > 0.0 ? c.tolerance : 0.02, err, static_cast<double>(vol_act::last.errpct), lim.c_str());
}

INSTANTIATE_TEST_SUITE_P(ValidationBreach2dStage, ModellerSteps,
                         ::testing::Values(SeedStepCase{"5MIN", 0.0}, SeedStepCase{"10MIN", 0.0},
                                           SeedStepCase{"15MIN", 0.0}, SeedStepCase{"5MIN", 0.01},
                                           SeedStepCase{"15MIN", 0.01}, SeedStepCase{"10MIN", 0.001}),
                         seed_step_case_name);
