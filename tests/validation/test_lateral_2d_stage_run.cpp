// End-to-end validation of a lateral structure that gives its 2D tailwater a stage: the flood
// of the flow-form case (test_lateral_2d_run.cpp) overtops the same lateral weir, but the
// structure now sets the water surface of the floodplain's boundary cells behind its line, the
// floodplain's solution decides what flows in, and the river gives that water up in its next
// step. Two floodplains: one on ground far below the crest, one that fills above the crest and
// drains back into the river on the recession, the latter also solved in three 2D sub-steps
// per step. Built by the plan builder and run through the
// program's run sequence.
//   a. the whole run: what entered the river less what left it equals the change of the water
//      stored in the river and in the floodplain within 0.01 % of the inflow; counting the
//      volume the floodplain took in the run's last step as still in the river (the river
//      gives it up in the step after), within 0.001 %;
//   b. the floodplain's stored volume (its cell volume tables at the computed water surfaces)
//      equals the volume the river gave up through the structure within 0.1 % (0.001 % with
//      the last step's volume), the floodplain's count of its exchange with the river equals
//      it too, and so does the time integral of the structure's recorded flow (the area's
//      inflow of each step, without 2D sub-steps);
//   c. at every step, the stage of each boundary cell whose stretch of crest is under water
//      is the crest plus the flow area over its 100 ft stretch of the crest divided by the
//      stretch's length (the level crest's face table inverted), the flow area integrated
//      from the river's water surfaces at the two sections beside the weir (linear along the
//      crest), within 0.01 ft; the boundary faces' tables are the level crest's (the engine's
//      own look-up gives the area 100 (z - crest)).
// Further below, with their own norms: the same structure with the 1D/2D redo, with a flow
// series beside its weir, and the structures it refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "coupling/q2d_redo.h"
#include "coupling/q2d_run.h"
#include "coupling/q2d_step_beg.h"
#include "planbuilder/description.h"
#include "run/volume_accounting.h"
#include "solver/q2d_boundary_store.h"
#include "solver/q2d_region.h"
#include "state/mod_data.h"
#include "state/mod_time.h"
#include "state/network_unknowns.h"
#include "state/result_generations.h"
#include "state/shared_blocks.h"
#include "state/struc_links.h"
#include "state/topology.h"
#include "state/xs_tables.h"
#include "structures/lateral_unsteady.h"
#include "test_util.h"
#include "validation_fixture.h"
#include "gate_equations.h"

using namespace wep;
using namespace wep::test::validation;
using nlohmann::json;

namespace {

constexpr double c_weir = 2.6, weir_len = 200.0, crest = 103.0;
constexpr double seg_len = 100.0;  // each of the two tailwater faces covers 100 ft of crest

// Cross-section numbers of the sections at stations 2000 and 1600 (the plan's 4th and 5th).
constexpr int xs_above = 4, xs_below = 5;

// Flow area over a level crest between stations x1 and x2 for a head varying linearly from
// h1 at station 0 to h2 at weir_len (the dry part counts nothing).
double crest_area(double h1, double h2, double x1, double x2) {
    const int n = 2000;  // midpoint rule, exact for the linear part, fine at the water's edge
    double a = 0.0;
    for (int i = 0; i < n; ++i) {
        const double x = x1 + (x2 - x1) * (i + 0.5) / n;
        a += std::max(h1 + (h2 - h1) * x / weir_len, 0.0) * (x2 - x1) / n;
    }
    return a;
}

}  // namespace

// Norms (V_in, V_out: the river's inflow and outflow volumes; V_r: the volume the river gave up
// through the structure, step by step; V_N: the volume the floodplain took in the last step):
//   a. |(V_in - V_out) - (ΔV_river + ΔV_2d)| / V_in < 1e-4,
//      |(V_in - V_out) - (ΔV_river + ΔV_2d - V_N)| / V_in < 1e-5;
//   b. |ΔV_2d - V_r| / V_r < 1e-3, |ΔV_2d - (V_r + V_N)| / V_r < 1e-5,
//      |(V_2d,in - V_2d,out) - V_r| / V_r < 1e-3,
//      |V_q - ΔV_2d| / ΔV_2d < 1e-3 (V_q: step-end structure flow times the step);
//   c. max over steps and boundary cells with a wet stretch of |z_cell - z_inversion| < 0.01 ft.
TEST(ValidationLateral2dStage, RiverOvertopsWeirIntoFloodplainThroughAStage) {
    Areas2D areas;  // the 2D areas of the run the test starts
    struct Case {
        const char* what;
        double ground;   // the floodplain's flat ground (ft)
        bool back_flow;  // the floodplain rises above the crest and drains back on the recession
        json parameters; // further solver parameters of the floodplain
    } cases[] = {
        {"floodplain below the crest", 95.0, false, json::object()},
        {"floodplain drains back over the crest", 102.5, true, json::object()},
        // the area in three sub-steps of each step: the river gives up what all of them took
        {"three 2D sub-steps per step", 102.5, true, json{{"time_slices", 3}}},
    };
    for (const Case& cs : cases) {
        SCOPED_TRACE(cs.what);
        double v_river = 0.0, v_back = 0.0, v_record = 0.0, worst_stage = 0.0;
        int stage_checks = 0;
        test::TempDir dir;
        json plan = spill_2d_plan(c_weir, weir_len, crest, cs.ground, true);
        for (const auto& [k, v] : cs.parameters.items()) plan["storage_areas"][0]["area_2d"]["parameters"][k] = v;
        const RunResult r = run_with_steps(dir, plan, [&] {
            const lw_un_rec& u = mod_lw_un::rec_a[0];
            for (double v : u.stage.vol_use) {
                v_river += v;
                v_back += std::max(-v, 0.0);
            }
            v_record += mod_qvx_best::l_weir_qvx_a(1).flow_total * mod_time::d_time_delta * 3600.0;
            q2d_run* run = areas.get();
            if (!run || run->links.lats.empty()) return;
            const q2d_lat_link& lat = run->links.lats[0];
            solverregion2d::SolverRegion2D& reg = run->multi.regions(1);
            const double h1 = mod_ccomp::z(xs_above) - crest, h2 = mod_ccomp::z(xs_below) - crest;
            const q2d_step_lists v = q2d_step_lists_of(reg);
            for (std::size_t k = 0; k < lat.seg_cell_tw.size(); ++k) {
                // a stretch wet from end to end (where the water line crosses a stretch the weir
                // walk takes its mean level)
                const double x1 = seg_len * k, x2 = seg_len * (k + 1);
                if (h1 + (h2 - h1) * x1 / weir_len <= 0.0 || h1 + (h2 - h1) * x2 / weir_len <= 0.0) continue;
                const double z_expect = crest + crest_area(h1, h2, x1, x2) / seg_len;
                const int32_t p = q2d_cell_pos(reg, lat.seg_cell_tw[k]);
                ASSERT_TRUE(q2d_in_list(v.stage, p)) << "segment " << k;
                worst_stage = std::max(worst_stage, std::fabs(v.stage(p) - z_expect));
                ++stage_checks;
            }
        }, &areas);
        ASSERT_EQ(r.status, 0) << tail_of(r.text);
        const q2d_run* run = areas.get();
        ASSERT_NE(run, nullptr);
        ASSERT_EQ(run->links.lats.size(), 1u);
        const q2d_lat_link& lat = run->links.lats[0];
        ASSERT_TRUE(lat.is_q2d_stage);
        ASSERT_EQ(lat.seg_face_tw.size(), 2u);
        // the boundary cells behind the line are stage cells; the cells inside them take what
        // the structure's openings would pass
        EXPECT_EQ(lat.cell_tw, lat.seg_cell_in_tw);
        for (int32_t c : lat.seg_cell_tw) EXPECT_EQ(run->multi.regions(1).setup.cell_type(c), hydraulicsetup::cell_stage);
        for (int32_t c : lat.cell_tw) EXPECT_EQ(run->multi.regions(1).setup.cell_type(c), hydraulicsetup::cell_int_flow);

        // the boundary faces carry the level crest: no area at the crest, 100 ft wide above it
        const solverregion2d::SolverRegion2D& reg = run->multi.regions(1);
        for (int32_t f : lat.seg_face_tw) {
            const gridbathface::GridBathFace& t = reg.geometry.bath.faces(f);
            ASSERT_GE(t.npts, 1);
            EXPECT_NEAR(t.elev(1), crest, 1e-4);
            EXPECT_NEAR(t.area(1), 0.0, 1e-6);
            EXPECT_NEAR(reg.geometry.grid.facelength(f), seg_len, 1e-6);
            for (const double d : {0.5, 2.0}) {
                gridbathface::GridBathFace tc = t;
                double a = 0.0, rh = 0.0, mann = 0.0, ws_last = -1.0e30;
                gridbathface::updatebathface(tc, crest + d, reg.geometry.grid.facelength(f), ws_last, a, rh, mann);
                EXPECT_NEAR(a, seg_len * d, 1e-3) << "face " << f << " depth " << d;
            }
        }

        // c. the boundary cells' stages
        EXPECT_GT(stage_checks, 50);
        EXPECT_LT(worst_stage, 0.01);

        // b. the floodplain holds what the river gave up
        const q2d_area_state& st = *q2d_run_state(areas.get(), 1);
        const double dv_2d = st.vol_end - st.vol_start;
        ASSERT_GT(v_river, 1.0e5);
        EXPECT_EQ(v_back > 1.0e4, cs.back_flow) << "volume back to the river " << v_back;
        // the volume the area took in the run's last step, which the river would give up in
        // the step after the run's end
        double v_last = 0.0;
        for (double v : mod_lw_un::rec_a[0].stage.vol) v_last += v;
        EXPECT_REL(dv_2d, v_river, 1e-3) << "floodplain volume against the river's loss through the structure";
        EXPECT_LT(std::fabs(dv_2d - (v_river + v_last)) / v_river, 1e-5) << "with the last step's volume";
        EXPECT_REL(st.vol_reach_in - st.vol_reach_out, v_river, 1e-3) << "exchange counted by the floodplain";
        // (the record holds the flow of the whole step, over all its 2D sub-steps)
        EXPECT_REL(v_record, dv_2d, 1e-3) << "the structure's recorded flow over the steps";

        // a. the whole run
        const double af = sqft_per_acre;
        const double v_in = cvol_act.tqus * af, v_out = cvol_act.tqds * af;
        const double stored = (river_volume_af() - cvol_act.vol_reach_beg) * af + dv_2d;
        ASSERT_GT(v_in, 0.0);
        const double err = std::fabs((v_in - v_out) - stored) / v_in;
        EXPECT_LT(err, 1e-4) << "in " << v_in << " out " << v_out << " stored " << stored;
        const double err_last = std::fabs((v_in - v_out) - (stored - v_last)) / v_in;
        EXPECT_LT(err_last, 1e-5) << "with the last step's volume still in the river";
        // the run's own accounting counts the river without that volume
        EXPECT_LT(vol_act::last.errpct, 1e-3) << "the run's volume error (%)";
        std::printf("stage form, %s: whole-run error %.3e of the inflow (%.3e with the last step's volume); floodplain %.6e ft3, river loss %.6e ft3 "
                    "(rel %.3e, %.3e with the last step's %.3e ft3), back %.3e ft3; recorded %.6e ft3; worst stage %.2e ft over %d segment steps\n",
                    cs.what, err, err_last, dv_2d, v_river, (dv_2d - v_river) / v_river, (dv_2d - v_river - v_last) / v_river, v_last, v_back, v_record, worst_stage,
                    stage_checks);
    }
}

namespace {

// The plan's river flows, its reach's starting flow and its upstream series, times k.
void scale_inflow(json& plan, double k) {
    json& reach = plan["rivers"][0]["reaches"][0];
    reach["initial_flow"] = reach["initial_flow"].get<double>() * k;
    for (json& p : reach["upstream"]["series"]) p[1] = p[1].get<double>() * k;
}

// A stage-form run of `plan` with its norms: it finishes (exit 0, not unstable); the run's
// volume error below 0.1 %; the whole run's balance with the volume still in flight counted in
// the river within `balance` of the inflow; the volume in flight at the end (water the area
// holds that the river still holds too, or the other way) within 1e-4 of the inflow; at every
// step end every section's flow above -10 % of `peak` and at most `peak` times 1 + `over`.
void expect_stage_form_run(const json& plan, double peak, double over, double balance, const std::string& what) {
    Areas2D areas;
    double q_least = 1e30, q_most = -1e30;
    test::TempDir dir;
    const RunResult r = run_with_steps(dir, plan, [&] {
        for (int32_t n = 1; n <= mod_cbnd::noded(mod_cbnd::nrch); ++n) {
            q_least = std::min(q_least, static_cast<double>(mod_ccomp::q(n)));
            q_most = std::max(q_most, static_cast<double>(mod_ccomp::q(n)));
        }
    }, &areas);
    ASSERT_EQ(r.status, 0) << tail_of(r.text);
    EXPECT_FALSE(mod_misc::is_unstable);
    EXPECT_LT(std::fabs(vol_act::last.errpct), 0.1);
    const q2d_area_state& st = *q2d_run_state(areas.get(), 1);
    double v_flight = 0.0;
    for (double v : mod_lw_un::rec_a[0].stage.vol) v_flight += v;
    const double af = sqft_per_acre;
    const double v_in = cvol_act.tqus * af, v_out = cvol_act.tqds * af;
    const double stored = (river_volume_af() - cvol_act.vol_reach_beg) * af + (st.vol_end - st.vol_start) - v_flight;
    ASSERT_GT(v_in, 0.0);
    EXPECT_LT(std::fabs((v_in - v_out) - stored) / v_in, balance);
    EXPECT_LT(std::fabs(v_flight) / v_in, 1e-4) << "in flight at the end: " << v_flight << " ft3";
    EXPECT_GT(q_least, -0.1 * peak);
    EXPECT_LT(q_most, (1.0 + over) * peak);
    std::printf("stage form, %s: balance %.3e of the inflow, in flight %.3e ft3, flows %.1f to %.1f cfs\n", what.c_str(),
                ((v_in - v_out) - stored) / v_in, v_flight, q_least, q_most);
}

}  // namespace

// The stage form at long steps: the floodplain on ground far below the crest takes, over a 10
// or 15 minute step, the volume the river's stage before the step drives over the crest; the
// river gives that volume up in the next step. Near the 1,500 cfs peak that volume was more
// than the river brought into the weir's section interval over the step and held in it (1,827
// cfs out of 1,431 entering): the sections drained to their beds, the area took nothing, the
// swing grew and the solve failed at 04:15 (15 minutes: exit 3, 81.7 %; 10 minutes: exit 3).
// The river now gives at most what it brings and holds; the rest stays in flight.
// Norms: the run finishes (exit 0, not unstable); the run's volume error below 0.1 %; the whole
// run's balance with the volume still in flight counted in the river within 1e-4 of the
// inflow; at every step end every section's flow between -10 % of the 1,500 cfs peak (the
// sections below the weir send some water back up into its drained interval: -71 cfs at 10
// minutes) and the peak plus 1 % (before: 12,622 cfs through the weir from a 156 ft stage).
TEST(ValidationLateral2dStage, AtLongStepsTheRiverGivesNoMoreThanItBringsAndHolds) {
    for (const char* interval : {"10MIN", "15MIN"}) {
        SCOPED_TRACE(interval);
        json plan = spill_2d_plan(c_weir, weir_len, crest, 95.0, true);
        plan["simulation"]["interval"] = interval;
        expect_stage_form_run(plan, 1500.0, 0.01, 1e-4, std::string(interval) + " steps");
    }
}

// The stage form on the same floodplain at a 4,000 cfs peak (every flow of the plan x 8/3): the
// area takes through its stage cells several times what the weir's own equation would pass
// over a crest a few tenths of a foot under water, so its take changes steeply with the river's
// stage. Given up a step late, that volume drew the river's stage below the crest, the area
// then took nothing, and the two swung from step to step until the solve failed (15 minutes:
// 37.5 % of the steps at the limit, 5.9 % of the water lost, 16,134 cfs; 2 minutes: exit 3 at
// 18.8 %). The river now gives up in each step the area's take as it moves with its stage,
// besides what is still in flight. Norms: the run finishes (exit 0, not unstable); the run's
// volume error below 0.1 %; the whole run's balance with the volume in flight counted in the
// river within 1e-4 of the inflow at 15 minutes, 5e-4 at 2 minutes (where a tenth of the steps
// end at the iteration limit: the volume given is the river's last evaluation's, which the rows'
// last correction moves; 2.8e-4 now); at every step end every section's flow above -10 % of the
// peak and at most the peak plus 1 % at 15 minutes (plus 10 % at 2 minutes, where the river
// standing a few tenths over the crest still overshoots by up to 8.7 %).
TEST(ValidationLateral2dStage, AtAFourThousandCfsPeakTheRiverGivesWhatTheFloodplainTakes) {
    constexpr double scale = 8.0 / 3.0, peak = 1500.0 * scale;
    struct Case {
        const char* interval;
        double over, balance;
    };
    for (const Case& cs : {Case{"15MIN", 0.01, 1e-4}, Case{"2MIN", 0.10, 5e-4}}) {
        SCOPED_TRACE(cs.interval);
        json plan = spill_2d_plan(c_weir, weir_len, crest, 95.0, true);
        plan["simulation"]["interval"] = cs.interval;
        scale_inflow(plan, scale);
        expect_stage_form_run(plan, peak, cs.over, cs.balance, std::string("a 4,000 cfs peak at ") + cs.interval + " steps");
    }
}

// The stage form at a modeller's tolerances (the builder's defaults: 0.02 ft for stages and
// storage, 20 iterations) and long steps, at the plan's own 1,500 cfs peak and at 4,000 cfs. The
// river's rows carry the area's take with its change with the headwater stage, and each solve
// ends with a stage correction after the last evaluation of the weir: what leaves the river is
// the evaluation's flow plus that change times the correction. Over a crest a few feet under
// water the take moves by several hundred cfs a foot, so a correction of the order of the
// tolerance over a 10 or 15 minute step is some 10,000 ft3. Counted from the evaluation alone,
// the river's books lost it step by step (1,500 cfs at 10 minutes: 0.135 % of the run's water;
// 4,000 cfs at 15 minutes: 0.463 %). Norms as above: exit 0, not unstable, the run's volume
// error below 0.1 %, the whole run's balance with the volume in flight counted in the river
// within 5e-4 of the inflow, every section's flow above -10 % of the peak and at most the peak
// plus 1 %.
// At a 6,000 cfs peak and 5-minute steps the area fills and drains nearly level with the river
// (a few hundredths of a foot apart at the crest). There the drowned weir's flow moves by some
// 100,000 cfs a foot, and the rows' take, following it, fell by 2,200 cfs for a 0.05 ft fall of the
// river in a step while the area, filling at the river's pace, went on taking 4,000 cfs: the miss
// stayed in flight, the bound on what the river gives held it there, and the run ended with
// 18.6 million ft3 in the area that the river still held (and 0.148 % of the water lost; at a
// 4,000 cfs peak and 15-minute steps 9.8 million ft3). Where the weir's change, times the share,
// is steeper than the area can fill over the step (its wet plan area over the step), the take
// now moves by that filling slope. Norms as above but the flows at most the peak plus 10 % (the
// river a few tenths over the crest still overshoots by 6 %).
TEST(ValidationLateral2dStage, AtDefaultTolerancesTheRiverGivesWhatItsRowsTook) {
    struct Case {
        const char* interval;
        double scale, over;
    };
    for (const Case& cs : {Case{"10MIN", 1.0, 0.01}, Case{"15MIN", 8.0 / 3.0, 0.01}, Case{"5MIN", 4.0, 0.10}}) {
        const std::string what = std::string(cs.interval) + " steps, a " + std::to_string(int(1500.0 * cs.scale)) + " cfs peak";
        SCOPED_TRACE(what);
        json plan = spill_2d_plan(c_weir, weir_len, crest, 95.0, true);
        json& sim = plan["simulation"];
        sim["interval"] = cs.interval;
        for (const char* k : {"tolerance_storage", "tolerance_wsel", "max_iterations"}) sim.erase(k);
        scale_inflow(plan, cs.scale);
        expect_stage_form_run(plan, 1500.0 * cs.scale, cs.over, 5e-4, what);
    }
}

// The stage form at 2-minute steps and a 6,000 cfs peak (every flow of the plan x 4) with 0.01 ft
// tolerances: within a step the river rises over the crest from under it, and on the recession
// falls from over it to under it. The area's take the river gives up in the step followed the
// free weir's slope at the step's start: nothing for a segment that began the step under the
// crest (the area then took the step's whole flow, given up the step after, and the river fell
// under the crest again), and, continued in a straight line below the crest, a negative take that
// credited the river with water the area never gave back; near level with the river the area's
// take, which the weir's submergence makes steep, moved by a fraction of what it does. The two
// swung from step to step (39 % of the steps at the iteration limit, flows of 183,513 and
// -179,366 cfs, 0.41 % of the water lost). The take now follows the structure's weir at each
// iterate with the area's stage of the step's start behind it, scaled by the share the area
// took, and a segment that starts under the crest keeps the share of its last step over it.
// Norms: exit 0, not unstable, the run's volume error below 0.1 %, the whole run's balance with
// the volume in flight counted in the river within 5e-4 of the inflow, every section's flow at
// every step end above -10 % of the peak and at most the peak plus 15 % (the river standing a few
// tenths over the crest still overshoots by up to 13 %).
TEST(ValidationLateral2dStage, AtTwoMinuteStepsTheTakeFollowsTheWeirOverAndUnderTheCrest) {
    constexpr double scale = 4.0, peak = 1500.0 * scale;
    json plan = spill_2d_plan(c_weir, weir_len, crest, 95.0, true);
    json& sim = plan["simulation"];
    sim["interval"] = "2MIN";
    sim.erase("max_iterations");
    sim["tolerance_wsel"] = 0.01;
    sim["tolerance_storage"] = 0.01;
    scale_inflow(plan, scale);
    expect_stage_form_run(plan, peak, 0.15, 5e-4, "a 6,000 cfs peak at 2-minute steps, 0.01 ft");
}

// The stage form with the 1D/2D redo: the river's first solve of a step gives up the
// floodplain's take moved with its stage and half of what the floodplain took beyond the river's
// give in the step before, so on the rising and falling flood the floodplain takes a different
// volume in the step itself; the redo repeats the step, the river giving up the mean of the two,
// until they agree. The floodplain fills above the crest and drains back. Norms:
//   a. with up to 20 passes, a 0.5 % flow tolerance and a 0.5 cfs minimum: steps repeat, none
//      reaches the limit, and at every accepted step after the first the flow the river gave up
//      (Q_r) and the flow the floodplain took (Q_2d), each the step's volume over its length,
//      have |Q_r - Q_2d| <= 0.5 cfs or 0.5 % of the larger;
//   b. volume counted once: the whole run's balance with the volume still in flight counted in
//      the river within 1e-5 of the inflow (1e-4 without it), the floodplain's volume equal to
//      what the river gave up in the accepted passes plus that in flight within 1e-5, and to
//      the floodplain's own count of its exchange within 1e-5;
//   c. with a minimum flow tolerance no step misses (1e6 cfs), no step repeats and every
//      accepted step's section stages equal those of the run without the redo within 1e-4 ft
//      (a redo step takes its length in seconds from the double-precision hours, the ordinary
//      step from the single-precision ones: they differ by a few parts in 1e8), the
//      floodplain's volume within 1e-6.
TEST(ValidationLateral2dStage, RedoRepeatsTheStepUntilRiverAndFloodplainAgree) {
    Areas2D areas;  // the 2D areas of the run the test starts
    constexpr double q_tol = 0.005, q_min_tol = 0.5;
    // per accepted step: pass number, the river's and the floodplain's flows, section stages
    struct Step {
        int passes = 0;
        double q_river = 0.0, q_2d = 0.0, v_gave = 0.0;
        std::vector<double> z;
    };
    const auto run = [&](const json& settings, std::vector<Step>& steps, double& v_last, RunResult& r) {
        json plan = spill_2d_plan(c_weir, weir_len, crest, 102.5, true);
        for (const auto& [k, v] : settings.items()) plan["settings_2d"][k] = v;
        test::TempDir dir;
        double t_prev = -1.0e30;
        r = run_with_steps(dir, plan, [&] {
            const lw_stage_2d& g = mod_lw_un::rec_a[0].stage;
            const double dt = mod_time::d_time_delta * 3600.0;
            Step s;
            s.passes = mod_redo::is_redo_in_progress ? mod_redo::redo_1d_2d_iter : 0;
            for (double v : g.vol_use) s.v_gave += v;
            for (double v : g.vol_took) s.q_2d += v / dt;
            s.q_river = s.v_gave / dt;
            for (int32_t i = 1; i <= mod_ccomp::z.ubound(); ++i) s.z.push_back(mod_ccomp::z(i));
            // a pass of the same step replaces the solve before
            if (mod_time::d_time_step_beg == t_prev && !steps.empty())
                steps.back() = s;
            else
                steps.push_back(s);
            t_prev = mod_time::d_time_step_beg;
        }, &areas);
        v_last = 0.0;
        for (double v : mod_lw_un::rec_a[0].stage.vol) v_last += v;
    };
    const json redo{{"max_iterations_1d2d", 20}, {"flow_tolerance_1d2d", 100.0 * q_tol},
                    {"ws_tolerance_1d2d", 0.01}, {"min_flow_tolerance_1d2d", q_min_tol}};
    std::vector<Step> steps;
    double v_last = 0.0;
    RunResult r;
    run(redo, steps, v_last, r);
    ASSERT_EQ(r.status, 0) << tail_of(r.text);
    EXPECT_EQ(r.text.find("Maximum 1D/2D iterations"), std::string::npos) << tail_of(r.text);
    // a. repeated steps, each accepted step within the tolerances
    int repeated = 0;
    double worst = 0.0, v_river = 0.0;
    for (std::size_t k = 0; k < steps.size(); ++k) {
        const Step& s = steps[k];
        v_river += s.v_gave;
        if (s.passes > 0) ++repeated;
        if (k == 0) continue;
        const double d = std::fabs(s.q_river - s.q_2d);
        if (d > q_min_tol) worst = std::max(worst, d / std::max(std::fabs(s.q_river), std::fabs(s.q_2d)));
    }
    EXPECT_GT(repeated, 20);
    EXPECT_LE(worst, q_tol * 1.0001);
    // b. the volumes
    const q2d_area_state& st = *q2d_run_state(areas.get(), 1);
    const double dv_2d = st.vol_end - st.vol_start;
    ASSERT_GT(v_river, 1.0e5);
    EXPECT_LT(std::fabs(dv_2d - (v_river + v_last)) / v_river, 1e-5) << "floodplain against the river's loss";
    const double own = (dv_2d - (st.vol_reach_in - st.vol_reach_out)) / v_river;
    EXPECT_LT(std::fabs(own), 1e-5) << "floodplain's own count";
    const double af = sqft_per_acre;
    const double v_in = cvol_act.tqus * af, v_out = cvol_act.tqds * af;
    const double stored = (river_volume_af() - cvol_act.vol_reach_beg) * af + dv_2d;
    ASSERT_GT(v_in, 0.0);
    const double err = std::fabs((v_in - v_out) - stored) / v_in;
    const double err_last = std::fabs((v_in - v_out) - (stored - v_last)) / v_in;
    EXPECT_LT(err, 1e-4);
    EXPECT_LT(err_last, 1e-5);

    // c. a first pass that always holds: the run without the redo
    const auto area_volume = [&] {
        return q2d_run_state(areas.get(), 1)->vol_end - q2d_run_state(areas.get(), 1)->vol_start;
    };
    std::vector<Step> held, plain;
    double v_held = 0.0, v_plain = 0.0;
    RunResult r_held, r_plain;
    run(json::object(), plain, v_plain, r_plain);
    ASSERT_EQ(r_plain.status, 0) << tail_of(r_plain.text);
    const double dv_plain = area_volume();
    json loose = redo;
    loose["min_flow_tolerance_1d2d"] = 1.0e6;
    run(loose, held, v_held, r_held);
    ASSERT_EQ(r_held.status, 0) << tail_of(r_held.text);
    const double dv_held = area_volume();
    ASSERT_EQ(held.size(), plain.size());
    double worst_z = 0.0;
    int held_repeats = 0;
    for (std::size_t k = 0; k < held.size(); ++k) {
        held_repeats += held[k].passes > 0;
        ASSERT_EQ(held[k].z.size(), plain[k].z.size());
        for (std::size_t i = 0; i < held[k].z.size(); ++i) worst_z = std::max(worst_z, std::fabs(held[k].z[i] - plain[k].z[i]));
    }
    EXPECT_EQ(held_repeats, 0);
    EXPECT_LE(worst_z, 1e-4);
    EXPECT_REL(dv_held, dv_plain, 1e-6);
    std::printf("stage form with redo: %d of %zu steps repeated, worst accepted flow gap %.3e; floodplain %.6e ft3 against "
                "river %.6e + in flight %.3e ft3 (rel %.3e); own count rel %.3e; whole-run error %.3e (%.3e with the volume in "
                "flight); first pass holding: largest stage difference from the run without redo %.3e ft, floodplain volume rel %.3e\n",
                repeated, steps.size(), worst, dv_2d, v_river, v_last, (dv_2d - v_river - v_last) / v_river,
                own, err, err_last, worst_z, (dv_held - dv_plain) / dv_plain);
}

// The stage form with a flow series beside its weir: the series is taken out of the river and
// enters the floodplain's cells behind the boundary cells, the weir's water through the stage;
// also with the floodplain solved in three 2D sub-steps of each step, each of which passes the
// series on. The series: 0 until 1 h, up to 100 cfs by 1.5 h, 100 cfs until 8 h, back to 0 by
// 8.5 h, whose integral is 100 cfs x 7 h = 2.52e6 ft3 (the closed form). Norms:
//   a. the floodplain's volume less what the river gave up through the stage (with that still
//      in flight) equals the closed form within 1e-3;
//   b. at every step the structure's recorded series flow is the series at the step's end
//      within 1e-3 cfs, and its total flow is that plus its recorded weir flow within 1e-3 cfs
//      + 1e-5 of the total;
//   c. the whole run's balance with the volume in flight counted in the river within 1e-5 of
//      the inflow.
// (With sub-steps the floodplain used to get the series in the first sub-step of each step
// only: a third of it, and the whole run lost 7.9 % of its inflow.)
TEST(ValidationLateral2dStage, FlowSeriesBesideTheWeirEntersTheCellsBehind) {
    const auto series = [](double t) {
        if (t <= 1.0 || t >= 8.5) return 0.0;
        if (t < 1.5) return 200.0 * (t - 1.0);
        if (t <= 8.0) return 100.0;
        return 200.0 * (8.5 - t);
    };
    constexpr double v_series = 100.0 * 7.0 * 3600.0;
    for (const int slices : {1, 3}) {
        SCOPED_TRACE(std::to_string(slices) + " 2D sub-steps per step");
        Areas2D areas;  // the 2D areas of the run the test starts
        json plan = spill_2d_plan(c_weir, weir_len, crest, 95.0, true);
        plan["structures"][0]["flow_series"] = {{0, 0}, {1, 0}, {1.5, 100}, {8, 100}, {8.5, 0}, {10, 0}};
        if (slices > 1) plan["storage_areas"][0]["area_2d"]["parameters"]["time_slices"] = slices;
        double v_river = 0.0, worst_series = 0.0, worst_total = 0.0;
        int steps = 0;
        test::TempDir dir;
        const RunResult r = run_with_steps(dir, plan, [&] {
            for (double v : mod_lw_un::rec_a[0].stage.vol_use) v_river += v;
            const l_weir_qvx& q = mod_qvx_best::l_weir_qvx_a(1);
            worst_series = std::max(worst_series, std::fabs(q.flow_series - series(mod_time::d_time_step_end)));
            worst_total = std::max(worst_total, std::fabs(q.flow_total - (q.flow_weir + q.flow_series)) /
                                                    (1e-3 + 1e-5 * std::fabs(q.flow_total)));
            ++steps;
        }, &areas);
        ASSERT_EQ(r.status, 0) << tail_of(r.text);
        double v_last = 0.0;
        for (double v : mod_lw_un::rec_a[0].stage.vol) v_last += v;
        const q2d_area_state& st = *q2d_run_state(areas.get(), 1);
        const double dv_2d = st.vol_end - st.vol_start;
        ASSERT_GT(v_river, 1.0e5) << "the weir spills as well";
        EXPECT_REL(dv_2d - v_river - v_last, v_series, 1e-3);
        EXPECT_GT(steps, 250);
        EXPECT_LT(worst_series, 1e-3);
        EXPECT_LT(worst_total, 1.0);
        const double af = sqft_per_acre;
        const double v_in = cvol_act.tqus * af, v_out = cvol_act.tqds * af;
        const double stored = (river_volume_af() - cvol_act.vol_reach_beg) * af + dv_2d - v_last;
        const double err = std::fabs((v_in - v_out) - stored) / v_in;
        EXPECT_LT(err, 1e-5);
        std::printf("stage form with a flow series, %d sub-steps: floodplain %.6e ft3, through the stage %.6e (+ %.3e in "
                    "flight), series part %.6e against %.6e (rel %.3e); worst series %.2e cfs, worst total/tolerance "
                    "%.2e; whole-run error %.3e\n",
                    slices, dv_2d, v_river, v_last, dv_2d - v_river - v_last, v_series,
                    (dv_2d - v_river - v_last - v_series) / v_series, worst_series, worst_total, err);
    }
}

// Openings beside the weir: a sluice gate (4 ft wide, opened 2 ft, sill at 96 ft), a box
// culvert (3 x 3 ft, 50 ft, inverts 96 and 95.5 ft) or an outlet rating curve (0 cfs at 100 ft to
// 500 cfs at 110 ft) at station 100 of the structure, beside the weir of the stage form: the
// river gives up what the network's rows took for them in the step (their flows at the solved
// stages), and they pass it to the floodplain's cells behind the boundary cells, in every 2D
// sub-step of the step; the weir's water goes through the stage. Cases: each opening with one
// 2D step per step, the gate and the culvert with three sub-steps, the gate with the 1D/2D
// re-iteration, and the culvert with its outlet linked to a 2D cell of its own (cell 65, the
// remote-opening route): it passes its flow into that cell, not behind the boundary cells
// (e. below). Norms (V_in the river's inflow; V_stage what the river gave up through the
// stage, V_N what the floodplain took through it in the last step, still in flight; V_o the time
// integral of the opening's recorded flow):
//   a. the whole run's balance with V_N counted in the river within 1e-5 of V_in;
//   b. the floodplain's volume change less V_stage and V_N equals V_o within 1e-3 of it, and
//      is more than 1e5 ft3 (the opening passes water);
//   c. the floodplain's count of its exchange with the river equals its volume change within
//      1e-5 of it;
//   d. the gate passes the free gate equation sqrt(2g) Cd W B (z_hw - sill)^0.5 at the
//      headwater stage its record holds within 1e-4 of it in every step it flows free (the
//      river more than 1.25 openings above the sill, the floodplain less than 0.67 of the
//      river's depth over it);
//   e. a remote outlet: in every step its cell's share is the barrel's whole flow within 1e-5 of
//      it, and the barrel passes water (more than 10 cfs in some step).
TEST(ValidationLateral2dStage, OpeningsBesideTheWeirPassWhatTheRiverGivesUpToTheCellsBehind) {
    namespace ge = ::wep::test::gate_equations;
    const ge::gate_data gate{4.0, 2.0, 96.0, 0.6, 0.8, 0.0, 0.0, 1.0, 0.5};
    const json gates = json::array({json{{"name", "G1"}, {"openings", 1}, {"width", gate.w}, {"height", 4},
                                         {"sill", gate.sill}, {"coefficient", gate.cd},
                                         {"orifice_coefficient", gate.co}, {"initial_opening", gate.b},
                                         {"stations", {100}}}});
    const json culverts = json::array({json{{"name", "Box"}, {"rise", 3.0}, {"span", 3.0}, {"length", 50.0},
                                            {"n", 0.013}, {"entrance_loss", 0.5}, {"exit_loss", 1.0},
                                            {"inverts", {96.0, 95.5}}, {"stations", {{100, 100}}}}});
    const json curve = {{100.0, 0.0}, {110.0, 500.0}};
    enum class kind { gate, culvert, curve };
    struct Case {
        const char* what;
        kind k;
        int slices;
        bool redo;
        bool remote = false;
    } cases[] = {
        {"gate", kind::gate, 1, false},          {"gate, three 2D sub-steps", kind::gate, 3, false},
        {"culvert", kind::culvert, 1, false},    {"culvert, three 2D sub-steps", kind::culvert, 3, false},
        {"rating curve", kind::curve, 1, false}, {"gate, 1D/2D re-iteration", kind::gate, 1, true},
        {"culvert ending at a cell of its own", kind::culvert, 1, false, true},
    };
    for (const Case& cs : cases) {
        SCOPED_TRACE(cs.what);
        Areas2D areas;  // the 2D areas of the run the test starts
        json plan = spill_2d_plan(c_weir, weir_len, crest, 95.0, true);
        json& lat = plan["structures"][0];
        if (cs.k == kind::gate) lat["gates"] = gates;
        if (cs.k == kind::culvert) lat["culverts"] = culverts;
        if (cs.remote) lat["links_2d"] = {{"culverts", {{json{{"downstream", {{65, 0, 100}}}}}}}};
        if (cs.k == kind::curve) lat["rating_curve"] = curve;
        if (cs.slices > 1) plan["storage_areas"][0]["area_2d"]["parameters"]["time_slices"] = cs.slices;
        if (cs.redo) plan["settings_2d"]["max_iterations_1d2d"] = 5;
        // per step, by its end time (a step the re-iteration repeats comes back at the same
        // time: its last attempt counts): the volume through the stage, the opening's volume by
        // its record, the gate's error against its equation (negative: not in free flow)
        struct step {
            double v_stage = 0.0, v_open = 0.0, gate_err = -1.0;
        };
        std::map<double, step> steps;
        double worst_remote = 0.0, q_remote_max = 0.0;
        test::TempDir dir;
        const RunResult r = run_with_steps(dir, plan, [&] {
            if (cs.remote) {
                const lw_un_rec& u = mod_lw_un::rec_a[0];
                const lw_conn& end = mod_lw::l_w_i_a(1).c_group_a(1).barrel_a(1);
                if (!u.st.c.clv_grp_q.empty() && !u.st.c.clv_grp_q[0].empty() && end.num_pt_ds >= 2) {
                    const double q = u.st.c.clv_grp_q[0][0];
                    q_remote_max = std::max(q_remote_max, std::fabs(q));
                    if (std::fabs(q) > 1.0)
                        worst_remote = std::max(worst_remote, std::fabs(end.q_ds(1) - q) / std::fabs(q));
                }
            }
            step& x = steps[mod_time::d_time_step_end];
            x = step{};
            for (double v : mod_lw_un::rec_a[0].stage.vol_use) x.v_stage += v;
            const l_weir_qvx& q = mod_qvx_best::l_weir_qvx_a(1);
            const double dt = mod_time::d_time_delta * 3600.0;
            x.v_open = dt * (cs.k == kind::gate ? q.flow_gate2 : cs.k == kind::culvert ? q.flow_culvert : q.flow_rating);
            const double du = q.gate(5, 1) - gate.sill;
            if (cs.k == kind::gate && q.gate(1, 1) > 0.0f && du > 1.25 * gate.b &&
                ge::submergence(gate, q.gate(5, 1), q.gate(6, 1)) < 0.67) {
                const double truth = ge::free_gate(gate, du);
                x.gate_err = std::fabs(q.gate(1, 1) - truth) / truth;
            }
        }, &areas);
        double v_stage = 0.0, v_open = 0.0, worst_gate = 0.0;
        int gate_steps = 0;
        for (const auto& [t, x] : steps) {
            v_stage += x.v_stage;
            v_open += x.v_open;
            if (x.gate_err < 0.0) continue;
            worst_gate = std::max(worst_gate, x.gate_err);
            ++gate_steps;
        }
        ASSERT_EQ(r.status, 0) << tail_of(r.text);
        double v_last = 0.0;
        for (double v : mod_lw_un::rec_a[0].stage.vol) v_last += v;
        const q2d_area_state& st = *q2d_run_state(areas.get(), 1);
        const double dv_2d = st.vol_end - st.vol_start;
        const double af = sqft_per_acre;
        const double v_in = cvol_act.tqus * af, v_out = cvol_act.tqds * af;
        const double stored = (river_volume_af() - cvol_act.vol_reach_beg) * af + dv_2d - v_last;
        const double err = ((v_in - v_out) - stored) / v_in;
        const double part = dv_2d - v_stage - v_last;
        EXPECT_LT(std::fabs(err), 1e-5) << "the whole run's balance";
        EXPECT_GT(part, 1.0e5) << "the opening's water";
        EXPECT_REL(part, v_open, 1e-3) << "the opening's water against its recorded flow";
        EXPECT_REL(st.vol_reach_in - st.vol_reach_out, dv_2d, 1e-5) << "the floodplain's own count";
        if (cs.remote) {
            EXPECT_GT(q_remote_max, 10.0) << "the barrel's flow";
            EXPECT_LT(worst_remote, 1e-5) << "the remote cell's share against the barrel's flow";
        }
        if (cs.k == kind::gate) {
            EXPECT_GT(gate_steps, 100);
            EXPECT_LT(worst_gate, 1e-4) << "the gate against the free gate equation";
        }
        std::printf("stage form, %s: floodplain %.6e ft3, through the stage %.6e (+ %.3e in flight), opening %.6e "
                    "against its record %.6e (rel %.3e); whole-run error %.3e; gate: %d steps, worst %.2e\n",
                    cs.what, dv_2d, v_stage, v_last, part, v_open, (part - v_open) / v_open, err, gate_steps, worst_gate);
    }
}

// Operation rules and a flow split would change the river's share of the structure's flow
// alone: such a structure stops the run before computing, naming what is not available and the
// structure.
TEST(ValidationLateral2dStage, StageFormWithRulesStopsTheRun) {
    struct Case {
        const char* what;
        json edit;
        const char* expect;
    } cases[] = {
        {"operation rules", json{{"rule_set", true}},
         "The unsteady flow of lateral structures that give a 2D area a stage with operation rules or a flow split "
         "is not available"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        json d = spill_2d_plan(c_weir, weir_len, crest, 95.0, true);
        d["structures"][0].update(c.edit);
        test::TempDir dir;
        namespace pb = ::wep::planbuilder;
        const RunResult r = run_built_plan(dir, pb::build_plan(pb::parse_description(d), dir.path().string()), true);
        EXPECT_NE(r.status, 0);
        EXPECT_NE(r.text.find(c.expect), std::string::npos) << tail_of(r.text);
        EXPECT_NE(r.text.find("Creek Main 1800"), std::string::npos) << tail_of(r.text);
    }
}

// The stage form's reported flows, one result row per step, the floodplain solved in three 2D
// sub-steps of each step and draining back over the crest on the recession: the structure's
// "Total Flow" of a step is what the floodplain took over the whole step (its own count of the
// step's exchange, over the step's length), and the river's "Flow Lateral" (summed over its
// sections, negative out of the reach) is what it gave up in the step: what was in flight when
// the step began, less what is in flight at its end, plus the floodplain's intake of the step.
// Both series integrate to the volume exchanged: the floodplain's count V, and for the river V
// less what is still in flight at the end. The structure's "HW TW Segments" flows add up to its
// "Total Flow" in every row.
// Norms (Q_peak the largest |intake|, F(n) in flight after step n): per step
// |Q_total - Q_area| and |-ΣQ_lat(n) - (F(n-1) - F(n)) / dt - Q_area(n)| below 1e-5 Q_peak; per row |ΣQ_segments - Q_total| below 1e-5 Q_peak; |Σ Q_total dt - V| and
// |Σ (-ΣQ_lat) dt - (V - V_last)| below 1e-5 V.
TEST(ValidationLateral2dStage, ReportedFlowsIntegrateToTheExchangedVolume) {
    Areas2D areas;  // the 2D areas of the run the test starts
    json plan = spill_2d_plan(c_weir, weir_len, crest, 102.5, true);
    plan["storage_areas"][0]["area_2d"]["parameters"]["time_slices"] = 3;
    plan["simulation"]["mapping_output"] = plan["simulation"]["interval"];
    struct step {
        double t, q_area, flight;
    };
    std::vector<step> steps;
    double in_prev = 0.0, out_prev = 0.0;
    test::TempDir dir;
    const RunResult r = run_with_steps(dir, plan, [&] {
        const q2d_area_state& st = *q2d_run_state(areas.get(), 1);
        const double v = (st.vol_reach_in - in_prev) - (st.vol_reach_out - out_prev);
        in_prev = st.vol_reach_in;
        out_prev = st.vol_reach_out;
        double f = 0.0;
        for (double x : mod_lw_un::rec_a[0].stage.vol) f += x;
        steps.push_back({mod_time::d_time_step_end, v / (mod_time::d_time_delta * 3600.0), f});
    }, &areas);
    ASSERT_EQ(r.status, 0) << tail_of(r.text);
    const std::string series = "/Results/Unsteady/Output/Output Blocks/Base Output/Unsteady Time Series/";
    std::vector<hsize_t> dt, ds, dl;
    const std::vector<double> time = h5_dataset(r.hdf_path, series + "Time", dt);
    const std::vector<double> sv =
        h5_dataset(r.hdf_path, series + "Lateral Structures/Creek Main 1800/Structure Variables", ds);
    const std::vector<double> fl = h5_dataset(r.hdf_path, series + "Cross Sections/Flow Lateral", dl);
    std::vector<hsize_t> dg;
    const std::vector<double> sg =
        h5_dataset(r.hdf_path, series + "Lateral Structures/Creek Main 1800/HW TW Segments/Flow", dg);
    ASSERT_EQ(ds.size(), 2u);
    ASSERT_EQ(dl.size(), 2u);
    ASSERT_EQ(dg.size(), 2u);
    ASSERT_EQ(ds[0], time.size());
    ASSERT_EQ(dl[0], time.size());
    ASSERT_EQ(dg[0], time.size());
    double q_peak = 0.0;
    for (const step& s : steps) q_peak = std::max(q_peak, std::fabs(s.q_area));
    ASSERT_GT(q_peak, 100.0);
    double worst_seg = 0.0;
    for (std::size_t j = 0; j < time.size(); ++j) {
        double g = 0.0;
        for (hsize_t c = 0; c < dg[1]; ++c) g += sg[j * dg[1] + c];
        worst_seg = std::max(worst_seg, std::fabs(g - sv[j * ds[1]]));
    }
    EXPECT_LE(worst_seg, 1e-5 * q_peak) << "the segments' flows against the Total Flow of the row";
    double worst_total = 0.0, worst_river = 0.0, v_total = 0.0, v_river = 0.0, t_prev = 0.0;
    int matched = 0;
    std::size_t k = 0;
    for (std::size_t n = 0; n < steps.size(); ++n) {
        const double t = steps[n].t;
        while (k < time.size() && time[k] * 24.0 < t - 1e-4) ++k;
        if (k >= time.size() || std::fabs(time[k] * 24.0 - t) > 1e-4) continue;
        const double total = sv[k * ds[1]];  // "Total Flow"
        double lat = 0.0;
        for (hsize_t j = 0; j < dl[1]; ++j) lat += fl[k * dl[1] + j];
        const double h = (t - (matched > 0 ? t_prev : t - mod_time::d_time_delta)) * 3600.0;
        v_total += total * h;
        v_river -= lat * h;
        worst_total = std::max(worst_total, std::fabs(total - steps[n].q_area));
        const double dt_step = mod_time::d_time_delta * 3600.0;
        const double gave = ((n > 0 ? steps[n - 1].flight : 0.0) - steps[n].flight) / dt_step + steps[n].q_area;
        worst_river = std::max(worst_river, std::fabs(-lat - gave));
        t_prev = t;
        ++matched;
    }
    EXPECT_GE(matched, static_cast<int>(steps.size()) - 1);
    EXPECT_LE(worst_total, 1e-5 * q_peak) << "the step's Total Flow against the floodplain's intake";
    EXPECT_LE(worst_river, 1e-5 * q_peak) << "the river's Flow Lateral against what it gave up in the step";
    const q2d_area_state& st = *q2d_run_state(areas.get(), 1);
    const double v = st.vol_reach_in - st.vol_reach_out;
    double v_last = 0.0;
    for (double x : mod_lw_un::rec_a[0].stage.vol) v_last += x;
    ASSERT_GT(v, 1.0e5);
    EXPECT_REL(v_total, v, 1e-5) << "integral of the reported Total Flow";
    EXPECT_REL(v_river, v - v_last, 1e-5) << "integral of the river's reported Flow Lateral";
}
