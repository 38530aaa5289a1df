// The rows' residuals of an iteration and the convergence test that takes them: hand-made
// rows of a three-section reach (theta 1, equivalent lengths 500 ft) with hand-computed
// flow and stage equivalents; a row that a structure wrote is not a segment's; a storage
// area's row; a residual that is not a number; and a step whose stage change is within
// its tolerance but whose rows do not hold is not converged.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/state_reset.h"
#include "network/iteration_control.h"
#include "network/reach_fixture.h"
#include "network/row_residuals.h"
#include "state/pump_storage.h"
#include "state/ungaged_puls.h"
#include "state/unsteady_series.h"
#include "test_util.h"

using namespace wep;
using namespace wep::mod_ccomp;

namespace {

constexpr float dxe = 500.0f;
constexpr float tdxe = 1.0f / dxe;  // theta / DXE with theta 1

// Rows of segment n: continuity (flow coefficients -1/DXE and 1/DXE, storage s1 and s2 on
// the stages) with right-hand side bc, momentum (flow q1, q2; stage z1, z2) with bm.
void segment(int32_t n, float s1, float s2, float bc, float q1, float z1, float q2, float z2, float bm) {
    const int32_t r = irowz(n);
    dxequiv(n) = dxe;
    skycpt(r, -tdxe, s1, tdxe, s2);
    b(r) = bc;
    skympt(r + 1, q1, z1, q2, z2);
    b(r + 1) = bm;
}

class RowResiduals : public ::testing::Test {
protected:
    test::reach_setup s;
    void SetUp() override {
        s.n = 3;
        test::setup_reach(s);
        c_iter.tol_ws = 0.1f;
        c_iter.tol_q = 3e38f;  // no flow tolerance: the run file's 0
        c_iter.tol_sa = 0.2f;
        mod_un_data::did_old_river_converge = true;
        mod_un_data::is_modpuls = false;
        mod_misc::is_wsel_below_invert = false;
        // segment 1: continuity 5 cfs of imbalance = 0.002 ft over both stages; momentum
        // 0.31 / (0.004 + 0.006) = 31 cfs, 0.31 / (3.0 + 3.2) = 0.05 ft
        segment(1, 2.5f, 2.5f, 0.01f, 0.004f, -3.0f, 0.006f, 3.2f, 0.31f);
        // segment 2: continuity 0.6 / 5 = 0.12 ft (300 cfs); momentum quiet
        segment(2, 2.5f, 2.5f, 0.6f, 0.004f, -3.0f, 0.006f, 3.2f, 0.0f);
    }
    void TearDown() override { mod_storage::nsa = 0; }
};

}  // namespace

// The four measures of a segment, by hand: continuity |b| DXE and |b| / (s1 + s2),
// momentum |b| / (|q1| + |q2|) and |b| / (|z1| + |z2|).
TEST_F(RowResiduals, SegmentMeasures) {
    const segment_residual_values v = segment_residuals(skycgt(2), b(2), skymgt(3), b(3), dxe);
    EXPECT_FLOAT_EQ(v.cont_flow, 5.0f);
    EXPECT_FLOAT_EQ(v.cont_stage, 0.002f);
    EXPECT_FLOAT_EQ(v.mom_flow, 31.0f);
    EXPECT_FLOAT_EQ(v.mom_stage, 0.05f);
    // a row without stage coefficients has no stage measure
    const segment_residual_values w = segment_residuals(sky_row4{-tdxe, 0.0f, tdxe, 0.0f}, -0.01f, sky_row4{}, 0.0f, dxe);
    EXPECT_FLOAT_EQ(w.cont_flow, 5.0f);
    EXPECT_EQ(w.cont_stage, 0.0f);
}

// The largest residual against its tolerance and where it stands, for the tolerances of a
// run without and with a flow tolerance.
TEST_F(RowResiduals, LargestResidualAndItsSection) {
    residual_max res;
    row_residuals(res);
    EXPECT_FLOAT_EQ(res.ratio, 1.2f);  // segment 2's continuity: 0.12 ft against 0.1 ft
    EXPECT_EQ(res.node, 2);
    EXPECT_EQ(res.store, 0);
    EXPECT_FALSE(residuals_within_tolerances(res));

    b(4) = 0.2f;  // segment 2's continuity: 0.04 ft; segment 1's momentum head 0.05 ft is the largest
    row_residuals(res);
    EXPECT_FLOAT_EQ(res.ratio, 0.5f);
    EXPECT_EQ(res.node, 1);
    EXPECT_TRUE(residuals_within_tolerances(res));

    c_iter.tol_q = 10.0f;  // now segment 2's 100 cfs of imbalance is ten times the flow tolerance
    row_residuals(res);
    EXPECT_FLOAT_EQ(res.ratio, 10.0f);
    EXPECT_EQ(res.node, 2);
}

// A segment whose rows a structure wrote (exact continuity: flow coefficients -theta and
// theta) is left to the change tests, however large its right-hand side.
TEST_F(RowResiduals, RowsOfAStructureAreNotMeasured) {
    skycpt(4, -1.0f, 0.0f, 1.0f, 0.0f);
    b(4) = 500.0f;
    b(5) = 500.0f;
    residual_max res;
    row_residuals(res);
    EXPECT_FLOAT_EQ(res.ratio, 0.5f);  // segment 1's momentum alone
    EXPECT_EQ(res.node, 1);
}

// A storage area's row: its imbalance over the diagonal, against the storage-area tolerance.
TEST_F(RowResiduals, StorageAreaRow) {
    b(4) = 0.0f;
    mod_storage::nsa = 1;
    md_ccomp_init_nsa(1);
    irowzsa(1) = 1;
    mod_data::store_a.allocate(1);
    skyput(100.0f, 1, 1);
    b(1) = 30.0f;  // 0.3 ft against 0.2 ft
    residual_max res;
    row_residuals(res);
    EXPECT_FLOAT_EQ(res.ratio, 1.5f);
    EXPECT_EQ(res.store, 1);
    EXPECT_EQ(res.node, 0);
    mod_data::store_a(1).is_unconnected = true;  // balanced outside the matrix: no row of its own
    row_residuals(res);
    EXPECT_EQ(res.store, 0);
}

// A right-hand side that is not a number makes the residual not a number: never within.
TEST_F(RowResiduals, NotANumberIsNeverWithin) {
    b(5) = std::numeric_limits<float>::quiet_NaN();
    residual_max res;
    row_residuals(res);
    EXPECT_TRUE(std::isnan(res.ratio));
    EXPECT_EQ(res.node, 2);
    EXPECT_FALSE(residuals_within_tolerances(res));
}

// A step whose largest stage change is within its tolerance has converged only when its
// rows hold too: segment 2's standing continuity residual keeps it unconverged.
TEST_F(RowResiduals, SmallStageChangeWithAStandingResidualIsNotConverged) {
    dz_max = 0.05f;
    dq_max = 40.0f;
    dzsa_max = 0.0f;
    EXPECT_TRUE(changes_within_tolerances());
    residual_max res;
    row_residuals(res);
    EXPECT_FALSE(converged_with_residuals(res));
    b(4) = 0.2f;
    row_residuals(res);
    EXPECT_TRUE(converged_with_residuals(res));
    dz_max = 0.1f;  // the change test stays strict
    EXPECT_FALSE(converged_with_residuals(res));
}

// A step whose changes come within their tolerances while a segment's residual stands over its
// own counts those iterations; the tenth holds the segment whose residual then stood largest
// (by its upstream node) for the rest of the step, whatever the later iterations find. An
// iteration whose changes are over their tolerances, or whose rows hold, counts no stall.
TEST_F(RowResiduals, TenIterationsStalledOnAResidualHoldItsSegmentForTheStep) {
    dzsa_max = 0.0f;
    residual_max res;
    row_residuals(res);
    ASSERT_EQ(res.node, 2);  // segment 2's continuity residual, 1.2 times its tolerance
    const struct {
        float dz;          // the iteration's largest stage change (tolerance 0.1 ft)
        int32_t held_now;  // the segment held after it
    } iterations[] = {{0.05f, 0}, {0.2f, 0}, {0.05f, 0}, {0.05f, 0}, {0.05f, 0}, {0.05f, 0}, {0.2f, 0},
                      {0.05f, 0}, {0.05f, 0}, {0.05f, 0}, {0.05f, 0}, {0.05f, 2}, {0.05f, 2}, {0.2f, 2}};
    for (const auto& it : iterations) {
        dz_max = it.dz;
        EXPECT_FALSE(converged_with_residuals(res));
        EXPECT_EQ(residual_stalled_segment(), it.held_now) << "after a change of " << it.dz;
    }
    residual_max other = res;
    other.node = 1;
    dz_max = 0.05f;
    EXPECT_FALSE(converged_with_residuals(other));
    EXPECT_EQ(residual_stalled_segment(), 2);  // held: the later stalls do not move it
    reset_run_state();  // a further run in the process starts with none held
    EXPECT_EQ(residual_stalled_segment(), 0);
}
