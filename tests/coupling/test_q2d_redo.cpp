// The 1D/2D redo on the 2D side: the comparisons of reach ends with their brackets and
// relaxation, the step-start copies of the volume accumulators, and the start-of-step
// surfaces a restarted 2D solve works from. Truth: the sequences worked by hand.
#include <gtest/gtest.h>

#include <vector>

#include "coupling/q2d_redo.h"
#include "coupling/q2d_run.h"
#include "state/fv_settings.h"
#include "state/mod_time.h"
#include "state/q2d_area.h"
#include "test_util.h"

using namespace wep;

namespace {

class RedoChecks : public ::testing::Test {
protected:
    void SetUp() override {
        mod_redo::redo_1d_2d_q_tol = 0.01f;
        mod_redo::redo_1d_2d_q_min_tol = 0.0f;
        mod_redo::redo_1d_2d_wsel_tol = 0.02f;
        pass = 0;
        mod_redo::redo_q_err_ratio = mod_redo::redo_wsel_err_ratio = 0.0f;
        mod_redo::is_redo_1d = mod_redo::is_redo_2d = mod_redo::is_redo_q2d_restart = false;
        mod_time::is_ratio_warmup_flow = false;
        reaches.assign(1, redo_reach{});
        reaches[0].node_us = 11;
        reaches[0].node_ds = 19;
        areas.assign(1, redo_area{});
        areas[0].reach_num = {1};
    }
    void TearDown() override {
        mod_redo::redo_1d_2d_q_tol = mod_redo::redo_1d_2d_q_min_tol = mod_redo::redo_1d_2d_wsel_tol = 0.0f;
        mod_redo::is_redo_1d = mod_redo::is_redo_2d = mod_redo::is_redo_q2d_restart = mod_redo::is_redo_1d_2d = false;
        mod_redo::redo_1d_2d_iter = 0;
        mod_redo::redo_q_err_ratio = mod_redo::redo_wsel_err_ratio = 0.0f;
    }
    redo_us_end& us() { return reaches[0].us; }
    redo_ds_end& ds() { return reaches[0].ds; }
    std::vector<redo_reach> reaches;
    std::vector<redo_area> areas;
    int32_t pass = 0;  // the redo pass handed to the comparisons
};

}  // namespace

// Downstream stage: the first comparison assumes 0.9 of the 2D stage and 0.1 of the 1D
// stage; then pass 1 0.7/0.3, pass 2 the bracket midpoint, pass 3 0.7/0.3. The bracket
// narrows over the passes of a step and is reset by the next first comparison.
TEST_F(RedoChecks, StageRelaxationAlternatesByPass) {
    ds().is_2d = true;
    ds().nqd = 1;
    ds().wsel_bc = 10.0f;
    ds().wsel_2d = 11.0f;
    us_flow_redo_check(reaches, areas);
    EXPECT_FALSE(mod_redo::is_redo_1d_2d_converged);
    EXPECT_TRUE(mod_redo::is_redo_1d && mod_redo::is_redo_2d && mod_redo::is_redo_q2d_restart);
    EXPECT_TRUE(ds().is_redo_wsel);
    EXPECT_FLOAT_EQ(ds().wsel_assumed, 0.9f * 11.0f + 0.1f * 10.0f);
    EXPECT_FLOAT_EQ(ds().wsel_upper, 11.0f);
    EXPECT_FLOAT_EQ(ds().wsel_lower, 10.0f);
    EXPECT_FLOAT_EQ(ds().wsel_last, 10.0f);

    const struct {
        float s1, s2;
        float assumed, upper, lower;
    } passes[] = {
        {10.9f, 10.5f, 0.7f * 10.5f + 0.3f * 10.9f, 10.9f, 10.5f},  // pass 1: 0.7/0.3
        {10.6f, 10.8f, 0.5f * 10.8f + 0.5f * 10.6f, 10.8f, 10.6f},  // pass 2: bracket midpoint
        {10.75f, 10.7f, 0.7f * 10.7f + 0.3f * 10.75f, 10.75f, 10.7f},  // pass 3: 0.7/0.3
    };
    for (const auto& p : passes) {
        ++pass;
        SCOPED_TRACE(pass);
        mod_redo::redo_wsel_err_ratio = 0.0f;
        ds().wsel_bc = p.s1;
        ds().wsel_2d = p.s2;
        us_flow_redo_iter_check(reaches, areas, pass);
        EXPECT_FALSE(mod_redo::is_redo_1d_2d_converged);
        EXPECT_FLOAT_EQ(ds().wsel_upper, p.upper);
        EXPECT_FLOAT_EQ(ds().wsel_lower, p.lower);
        EXPECT_FLOAT_EQ(ds().wsel_assumed, p.assumed);
        EXPECT_FLOAT_EQ(mod_redo::redo_wsel_err, std::fabs(p.s1 - p.s2));
        EXPECT_FLOAT_EQ(mod_redo::redo_wsel_err_ratio, std::fabs(p.s1 - p.s2) / 0.02f);
        EXPECT_EQ(mod_redo::node_wsel_err, 19);
    }
    // Stages that agree: converged, no assumed stage for the next solve.
    ++pass;
    ds().wsel_bc = 10.71f;
    ds().wsel_2d = 10.72f;
    us_flow_redo_iter_check(reaches, areas, pass);
    EXPECT_TRUE(mod_redo::is_redo_1d_2d_converged);
    EXPECT_FALSE(ds().is_redo_wsel);
    // The next step's first comparison starts a new bracket.
    pass = 0;
    ds().wsel_bc = 20.0f;
    ds().wsel_2d = 20.5f;
    us_flow_redo_check(reaches, areas);
    EXPECT_FLOAT_EQ(ds().wsel_upper, 20.5f);
    EXPECT_FLOAT_EQ(ds().wsel_lower, 20.0f);
}

// A 2D stage that rises with the stage assumed for the reach: the passes' intervals no
// longer overlap, the bounds cross, and an even pass takes the relaxed value instead of a
// midpoint outside both intervals (which stayed put and never converged in a run).
TEST_F(RedoChecks, CrossedStageBracketTakesTheRelaxedValue) {
    ds().is_2d = true;
    ds().nqd = 1;
    ds().wsel_bc = 10.0f;
    ds().wsel_2d = 10.3f;
    us_flow_redo_check(reaches, areas);
    ++pass;  // pass 1: [10.27, 10.45], bounds 10.30 / 10.27
    ds().wsel_bc = 10.27f;
    ds().wsel_2d = 10.45f;
    us_flow_redo_iter_check(reaches, areas, pass);
    ++pass;  // pass 2: [10.40, 10.52]: lower 10.40 above upper 10.30
    ds().wsel_bc = 10.40f;
    ds().wsel_2d = 10.52f;
    us_flow_redo_iter_check(reaches, areas, pass);
    EXPECT_FLOAT_EQ(ds().wsel_upper, 10.3f);
    EXPECT_FLOAT_EQ(ds().wsel_lower, 10.4f);
    EXPECT_FLOAT_EQ(ds().wsel_assumed, 0.7f * 10.52f + 0.3f * 10.40f);
}

// Upstream flow: the assumed flow is the bracket midpoint, also when the flows agree; the
// error ratio with and without a minimum flow tolerance; both flows 0 agree; the warm-up
// blend of the 2D flow.
TEST_F(RedoChecks, FlowBracketAndErrorRatio) {
    us().is_2d = true;
    us().nqd = 1;
    us().q_bc = 100.0f;
    us().q_2d = 100.5f;  // 0.5 % apart: agree
    us_flow_redo_check(reaches, areas);
    EXPECT_TRUE(mod_redo::is_redo_1d_2d_converged);
    EXPECT_FALSE(mod_redo::is_redo_1d);
    EXPECT_TRUE(us().is_redo_q);
    EXPECT_FLOAT_EQ(us().q_assumed, 100.25f);
    EXPECT_FLOAT_EQ(us().q_last, 100.0f);

    const struct {
        float q_bc, q_2d, min_tol;
        bool is_apart;
        float ratio;
    } cases[] = {
        {100.0f, 110.0f, 0.0f, true, (10.0f / 110.0f) / 0.01f},
        {100.0f, 110.0f, 5.0f, true, std::min(10.0f / 5.0f, (10.0f / 110.0f) / 0.01f)},
        {100.0f, 110.0f, 10.0f, false, 0.0f},  // a difference of exactly the minimum agrees
        {0.0f, 0.0f, 0.0f, false, 0.0f},       // both 0
        {0.0f, 0.001f, 0.0f, true, 100.0f},    // any ratio above the tolerance counts
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.q_2d + c.min_tol);
        mod_redo::redo_1d_2d_q_min_tol = c.min_tol;
        mod_redo::redo_q_err_ratio = 0.0f;
        pass = 1;
        us().q_upper = redo_unset;
        us().q_lower = -redo_unset;
        us().q_bc = c.q_bc;
        us().q_2d = c.q_2d;
        us_flow_redo_iter_check(reaches, areas, pass);
        EXPECT_EQ(mod_redo::is_redo_1d_2d_converged, !c.is_apart);
        EXPECT_FLOAT_EQ(mod_redo::redo_q_err_ratio, c.ratio);
        if (c.is_apart) {
            EXPECT_FLOAT_EQ(mod_redo::redo_q_err, c.q_bc - c.q_2d);
            EXPECT_EQ(mod_redo::node_q_err, 11);
        }
        EXPECT_FLOAT_EQ(us().q_assumed, 0.5f * (c.q_bc + c.q_2d));
    }
    // Warm-up with ramped flows: the 2D flow is blended with the base flow.
    mod_redo::redo_1d_2d_q_min_tol = 0.0f;
    mod_time::is_ratio_warmup_flow = true;
    mod_time::ratio_warmup_flow = 0.25f;
    us().q_upper = redo_unset;
    us().q_lower = -redo_unset;
    us().q_bc = 50.0f;
    us().q_warmup = 40.0f;
    us().q_2d = 80.0f;  // blend 0.25 * 40 + 0.75 * 80 = 70
    us_flow_redo_iter_check(reaches, areas, pass);
    EXPECT_FLOAT_EQ(us().q_upper, 70.0f);
    EXPECT_FLOAT_EQ(us().q_lower, 50.0f);
    mod_time::is_ratio_warmup_flow = false;
}

// Both ends of one reach joined to the same area are compared independently; an end that
// fell back to its rating curve is not; an end joined to another area is compared with it.
// A volume shortfall of an area with the volume check asks for a redo and holds the step back
// until a pass leaves no cell short.
TEST_F(RedoChecks, EndsAreasAndVolumeShortfall) {
    us().is_2d = ds().is_2d = true;
    us().nqd = ds().nqd = 1;
    us().q_bc = 10.0f;
    us().q_2d = 10.0f;
    ds().wsel_bc = 5.0f;
    ds().wsel_2d = 6.0f;
    ds().is_rating_bc = true;
    us_flow_redo_check(reaches, areas);
    EXPECT_TRUE(mod_redo::is_redo_1d_2d_converged);
    EXPECT_FALSE(ds().is_redo_wsel);
    EXPECT_FLOAT_EQ(ds().wsel_upper, redo_unset);  // reset, never compared

    ds().is_rating_bc = false;
    ds().nqd = 2;  // joined to area 2, which lists the reach too
    areas.push_back(redo_area{{1}, false, false});
    us_flow_redo_check(reaches, areas);
    EXPECT_FALSE(mod_redo::is_redo_1d_2d_converged);
    EXPECT_TRUE(ds().is_redo_wsel);

    TearDown();
    SetUp();
    // A volume shortfall of an area with the boundary volume check holds the step back, at the
    // first comparison and after a pass, while every reach end agrees; without the check it
    // does nothing.
    areas[0].is_vol_short = true;
    us_flow_redo_check(reaches, areas);
    EXPECT_TRUE(mod_redo::is_redo_1d_2d_converged);
    EXPECT_FALSE(mod_redo::is_redo_1d || mod_redo::is_redo_2d || mod_redo::is_redo_q2d_restart);
    us_flow_redo_iter_check(reaches, areas, pass);
    EXPECT_TRUE(mod_redo::is_redo_1d_2d_converged);
    areas[0].is_bc_vol_check = true;
    us_flow_redo_check(reaches, areas);
    EXPECT_FALSE(mod_redo::is_redo_1d_2d_converged);
    EXPECT_TRUE(mod_redo::is_redo_1d && mod_redo::is_redo_2d && mod_redo::is_redo_q2d_restart);
    us_flow_redo_iter_check(reaches, areas, pass);
    EXPECT_FALSE(mod_redo::is_redo_1d_2d_converged);
    areas[0].is_vol_short = false;
    us_flow_redo_iter_check(reaches, areas, pass);
    EXPECT_TRUE(mod_redo::is_redo_1d_2d_converged);
    us_flow_redo_reach_end_clear(reaches);
    EXPECT_FALSE(us().is_redo_q);
}

// The lateral structures' check runs after the reach ends, with their result already set:
// a structure that disagrees while every reach end agrees turns the redo switches on at the
// first comparison and keeps a pass unconverged; one that agrees leaves the ends' verdict.
TEST_F(RedoChecks, LateralCheckAfterTheReachEnds) {
    bool seen = false;
    auto disagree = [&] {
        seen = mod_redo::is_redo_1d_2d_converged;  // the ends agreed before it
        mod_redo::is_redo_1d_2d_converged = false;
    };
    us_flow_redo_check(reaches, areas, disagree);
    EXPECT_TRUE(seen);
    EXPECT_FALSE(mod_redo::is_redo_1d_2d_converged);
    EXPECT_TRUE(mod_redo::is_redo_1d && mod_redo::is_redo_2d && mod_redo::is_redo_q2d_restart);
    seen = false;
    us_flow_redo_iter_check(reaches, areas, pass, disagree);
    EXPECT_TRUE(seen);
    EXPECT_FALSE(mod_redo::is_redo_1d_2d_converged);

    TearDown();
    SetUp();
    ds().is_2d = true;
    ds().nqd = 1;
    ds().wsel_bc = 10.0f;
    ds().wsel_2d = 11.0f;
    int calls = 0;
    us_flow_redo_iter_check(reaches, areas, pass, [&] { ++calls; });
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(mod_redo::is_redo_1d_2d_converged);  // the stage end still disagrees
}

// ---------------------------------------------------------------------------
namespace {

// Two areas with their lines and regions; nothing solved.
class RedoAreas : public ::testing::Test {
protected:
    void SetUp() override {
        mod_q2d::num_q2d = 2;
        mod_q2d::q2d_area_a.allocate(2);
        for (int k = 1; k <= 2; ++k) {
            q2d_area& a = mod_q2d::q2d_area_a(k);
            a = q2d_area{};
            a.num_hydro = 1;
            a.bc_hydro_a.allocate(1);
            a.num_stage = k;
            a.bc_stage_a.allocate(k);
        }
        mod_q2d::q2d_area_a(2).is_momentum = true;
        run.multi.regions.allocate(2);
        run.multi.num_regions = 2;
        run.states.allocate(2);
    }
    void TearDown() override {
        mod_q2d::num_q2d = 0;
        mod_q2d::q2d_area_a = Array1<q2d_area>();
    }
    // Every accumulator and line volume of the areas set from base.
    void set_volumes(double base) {
        for (int k = 1; k <= 2; ++k) {
            q2d_area_state& st = run.states(k);
            st.vol_in = base + k;
            st.vol_out = base + 10 * k;
            st.vol_reach_in = base + 100 * k;
            st.vol_reach_out = base + 1000 * k;
            q2d_area& a = mod_q2d::q2d_area_a(k);
            a.bc_hydro_a(1).work1 = base - k;
            for (int i = 1; i <= k; ++i) a.bc_stage_a(i).work1 = base - 10 * k - i;
        }
    }
    q2d_run run;
};

}  // namespace

// The totals of a pass start again from the step start: after two passes that each added
// their volumes, the accumulators hold the step start plus one pass only.
TEST_F(RedoAreas, PassesStartTheVolumeTotalsFromTheStepStart) {
    set_volumes(500.0);
    us_flow_redo_vol_beg(run);
    for (int pass = 1; pass <= 2; ++pass) {
        us_flow_redo_iter_beg(run);
        for (int k = 1; k <= 2; ++k) {
            run.states(k).vol_in += 7.0;
            run.states(k).vol_reach_out += 3.0;
            mod_q2d::q2d_area_a(k).bc_stage_a(k).work1 += 2.0;
        }
    }
    for (int k = 1; k <= 2; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(run.states(k).vol_in, 500.0 + k + 7.0);
        EXPECT_EQ(run.states(k).vol_out, 500.0 + 10 * k);
        EXPECT_EQ(run.states(k).vol_reach_in, 500.0 + 100 * k);
        EXPECT_EQ(run.states(k).vol_reach_out, 500.0 + 1000 * k + 3.0);
        EXPECT_EQ(mod_q2d::q2d_area_a(k).bc_hydro_a(1).work1, 500.0 - k);
        EXPECT_EQ(mod_q2d::q2d_area_a(k).bc_stage_a(k).work1, 500.0 - 10 * k - k + 2.0);
    }
}

// The saved step gives each area its surfaces as start-of-step copy; face velocities only
// for the shallow-water area; a copy whose current values do not exist is released.
TEST_F(RedoAreas, SaveCopiesTheStartOfStepArrays) {
    for (int k = 1; k <= 2; ++k) {
        solverregion2d::SolverRegion2D& r = run.multi.regions(k);
        r.wsel.allocate(3);
        r.setup.wsel_start.allocate(3);
        r.face_vel.allocate(2);
        r.setup.face_vel_start.allocate(2);
        for (int i = 1; i <= 3; ++i) r.wsel(i) = 10.0 * k + i;
        for (int i = 1; i <= 2; ++i) r.face_vel(i) = 0.5 * k + i;
        r.setup.wsel_start.fill(-1.0);
        r.setup.face_vel_start.fill(-1.0);
    }
    us_flow_redo_save_q2d(run);
    for (int k = 1; k <= 2; ++k) {
        const solverregion2d::SolverRegion2D& r = run.multi.regions(k);
        for (int i = 1; i <= 3; ++i) EXPECT_EQ(r.setup.wsel_start(i), 10.0 * k + i);
        for (int i = 1; i <= 2; ++i) EXPECT_EQ(r.setup.face_vel_start(i), k == 2 ? 0.5 * k + i : -1.0);
    }
    run.multi.regions(1).wsel = Array1<double>();
    us_flow_redo_save_q2d(run);
    EXPECT_EQ(run.multi.regions(1).setup.wsel_start.size(), 0);
}

// The stage bracket alternates by the pass it is handed (the pass of the solves' clock), not
// by the run's pass counter: an even pass handed takes the midpoint, an odd one the relaxed
// value, whatever the counter holds.
TEST_F(RedoChecks, StageBracketGoesByTheHandedPass) {
    ds().is_2d = true;
    ds().nqd = 1;
    ds().wsel_bc = 10.0f;
    ds().wsel_2d = 11.0f;
    us_flow_redo_check(reaches, areas);  // bracket [10, 11]
    const struct {
        int32_t handed, counter;
        float assumed;
    } cases[] = {
        {2, 1, 0.5f * 10.9f + 0.5f * 10.6f},
        {1, 2, 0.7f * 10.6f + 0.3f * 10.9f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.handed);
        ds().wsel_upper = 11.0f;
        ds().wsel_lower = 10.0f;
        ds().wsel_bc = 10.9f;
        ds().wsel_2d = 10.6f;
        mod_redo::redo_1d_2d_iter = c.counter;
        us_flow_redo_iter_check(reaches, areas, c.handed);
        EXPECT_FLOAT_EQ(ds().wsel_assumed, c.assumed);
    }
}
