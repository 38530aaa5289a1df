// Interior-boundary rows: the rows of a known flow or stage series at the segment that starts
// at its cross section, the flow terms between two storage areas, and the dispatch that
// writes nothing in an unstable run. Truth: the row entries and right sides worked by hand
// from the row forms (theta 1), and one solve of a two-storage-area system whose exchange
// flow is linear in the stages (the solution moves the volume the flow carries).
#include <gtest/gtest.h>

#include "netbound_fixture.h"
#include "network/interior_rows.h"
#include "network/network_work.h"
#include "network/skyline.h"
#include "network/storage_connections.h"
#include "state/step_clock.h"
#include "state/step_clock_fixture.h"
#include "test_util.h"

using namespace netbound_test;

namespace {

// The step clock of a step of the job's length (the gates and breaches read the run's clock
// of the test).
step_clock clock_of_job() {
    step_clock c = step_clock_of_step();
    c.dt_sec = c_job_cont.dt_sec;
    return c;
}

// Four points in one reach, no storage areas; point stages and flows set by hand.
void four_points() {
    toy_network(4, 1, 0, 0);
    set_reach(1, 1, 4, "River");
    for (int n = 1; n <= 4; ++n) {
        cc::z(n) = 100.0f - 0.1f * static_cast<float>(n);
        cc::q(n) = 50.0f;
        cc::dz(n) = 0.02f;
        cc::dq(n) = 1.0f;
    }
}

}  // namespace

// A flow series imposes its flow at both ends of its segment; a stage series keeps flow
// continuity and holds the stage at its point; a series imposing nothing writes nothing.
TEST(InteriorRows, KnownSeriesRows) {
    four_points();
    hydro_kib h;
    h.is_flow_now = true;
    h.flow = 80.0f;
    h.stage = 3.4e38f;
    const interior_values vq = insert_kib_ib(rows_now(), h, 2);
    const int r = cc::irowz(2);
    EXPECT_EQ(skyget(r, r - 1), 1.0f);
    EXPECT_EQ(skyget(r, r), 0.0f);
    EXPECT_FLOAT_EQ(cc::b(r), 80.0f - 51.0f);
    EXPECT_EQ(skyget(r + 1, r + 1), 1.0f);
    EXPECT_EQ(skyget(r + 1, r - 1), 0.0f);
    EXPECT_FLOAT_EQ(cc::b(r + 1), 80.0f - 51.0f);
    EXPECT_FLOAT_EQ(vq.stage, 99.8f + 0.02f);

    four_points();
    h.is_flow_now = false;
    h.is_stage_now = true;
    h.stage = 101.0f;
    const interior_values vz = insert_kib_ib(rows_now(), h, 2);
    EXPECT_EQ(skyget(r, r - 1), -1.0f);  // exact continuity
    EXPECT_EQ(skyget(r, r + 1), 1.0f);
    EXPECT_FLOAT_EQ(cc::b(r), 0.0f);
    EXPECT_EQ(skyget(r + 1, r), 1.0f);
    EXPECT_EQ(skyget(r + 1, r + 1), 0.0f);
    EXPECT_FLOAT_EQ(cc::b(r + 1), 101.0f - 99.82f);
    EXPECT_FLOAT_EQ(vz.flow, 51.0f);

    four_points();
    h.is_stage_now = false;
    insert_kib_ib(rows_now(), h, 2);
    EXPECT_EQ(skyget(r + 1, r), 0.0f);
    EXPECT_EQ(cc::b(r + 1), 0.0f);
}

// sacon puts a flow Q(Z1, Z2) from storage area 1 to 2 into both rows; completed by the
// storage rows and solved, a linear exchange Q = k (Z1 - Z2) moves the volume it carries
// and conserves the total.
TEST(InteriorRows, StorageToStorageFlowTerms) {
    network_work net;  // the network's step record
    toy_network(1, 0, 0, 2);
    storage_curve(1, 104.0f, {{95.0f, 0.0f}, {110.0f, 750.0f}});  // 50 acres
    storage_curve(2, 100.0f, {{95.0f, 0.0f}, {110.0f, 450.0f}});  // 30 acres
    const float k = 100.0f;                                        // cfs per ft of difference
    cc::sky_clear();
    for (int i = 1; i <= mod_cbnd::nrow; ++i) cc::b(i) = 0.0f;
    sacon(rows_now(), 1, 2, k * (104.0f - 100.0f), k, -k);
    const int r1 = cc::irowzsa(1), r2 = cc::irowzsa(2);
    EXPECT_FLOAT_EQ(cc::b(r1), -400.0f);
    EXPECT_FLOAT_EQ(cc::b(r2), 400.0f);
    EXPECT_FLOAT_EQ(skyget(r1, r1), k);
    EXPECT_FLOAT_EQ(skyget(r1, r2), -k);
    EXPECT_FLOAT_EQ(skyget(r2, r1), -k);
    EXPECT_FLOAT_EQ(skyget(r2, r2), k);
    storar(rows_context_of(test::clock_as_stored()), net.storage);
    // The points' rows are empty in this network: give them unit diagonals.
    for (int i = 1; i <= 2; ++i) skyput(1.0f, i, i);
    std::vector<double> x;
    ASSERT_TRUE(dense_solve(dense_matrix(), x));
    const double a1 = 50.0 * 43560.0, a2 = 30.0 * 43560.0, dt = 3600.0;
    // Implicit step of the linear exchange: Q = k (Z1 - Z2) at the step end.
    const double d0 = 4.0, d1 = d0 / (1.0 + k * dt * (1.0 / a1 + 1.0 / a2));
    const double q_end = k * d1;
    EXPECT_REL(-x[static_cast<std::size_t>(r1 - 1)] * a1 / dt, q_end, 1e-4);
    EXPECT_REL(x[static_cast<std::size_t>(r2 - 1)] * a2 / dt, q_end, 1e-4);
}

// An unstable run writes no interior rows.
TEST(InteriorRows, UnstableRunWritesNothing) {
    four_points();
    mod_misc::is_unstable = true;
    mod_ibc::nibc = 1;
    varo_ibc::ibc_con.allocate(1);
    varo_ibc::ibc_con(1).ibc_kind = 13;
    lateral_rows_work lat;
    intbc(rows_context_of(clock_of_job()), lat, 0, 1.0f);
    for (int i = 1; i <= mod_cbnd::nrow; ++i) EXPECT_EQ(cc::b(i), 0.0f);
    mod_misc::is_unstable = false;
    mod_ibc::nibc = 0;
}
