// The step-end update keeps the station velocity extremes of the flow-distribution tables
// when the custom switch "MAX_1D_Q_V" is set, from time 0 on; otherwise it leaves them
// alone. Truth: at a tabulated level the station velocities are Q times the factors.
#include <gtest/gtest.h>

#include "netbound_fixture.h"
#include "network/network_work.h"
#include "state/mod_hdf_output.h"
#include "state/step_clock_fixture.h"
#include "state/unsteady_arrays.h"
#include "test_util.h"

using namespace netbound_test;

namespace {

// Two cross sections over an invert at 10; section 1 has three stations with levels 12,
// 14, 18; section 2 has no table.
void two_points_with_table() {
    toy_network(2, 1, 0, 0);
    set_reach(1, 1, 2, "RIVER");
    c_iter.tol_ws = 0.1f;
    mod_un_con::is_time_slicing = false;
    mod_data::is_metric = false;
    for (int n = 1; n <= 2; ++n) {
        mod_data::cvar_xs_a(n).z_min = 10.0f;
        cc::z(n) = 12.0f;
        cc::z_d_a(n) = 12.0;
        cc::q(n) = 50.0f;
    }
    namespace ho = mod_hdf_output;
    ho::hdf_q_dist_a.allocate(2);
    q_dist_tab& t = ho::hdf_q_dist_a(1);
    t.shape(3, 3);
    t.np = 2;
    const float sta[3] = {0.0f, 50.0f, 100.0f}, ws[3] = {12.0f, 14.0f, 18.0f};
    for (int k = 1; k <= 3; ++k) {
        t.station(k) = sta[k - 1];
        t.ws(k) = ws[k - 1];
    }
    const float f[3][3] = {{0.001f, 0.002f, 0.003f}, {0.004f, 0.006f, 0.008f}, {0.002f, 0.003f, 0.005f}};
    for (int i = 1; i <= 3; ++i)
        for (int k = 1; k <= 3; ++k) t.vel_factor(i, k) = f[k - 1][i - 1];
    ho::hdf_q_dist_num_sta_max = 3;
    ho::hdf_q_dist_vel_max_a.allocate(3, 2);
    ho::hdf_q_dist_vel_max_a.fill(0.0f);
    ho::hdf_q_dist_vel_min_a.allocate(3, 2);
    ho::hdf_q_dist_vel_min_a.fill(3.4e38f);
}

}  // namespace

TEST(UpdateUnknownsStationVelocities, KeptEachStepOnlyWithTheSwitchFromTimeZero) {
    network_work net;  // the network's step record
    namespace ho = mod_hdf_output;
    two_points_with_table();
    // Switch off: nothing.
    mod_un_custom::custom(53) = false;
    cc::t = 1.0f;
    update_unknowns(net.reach_ends, net.storage, test::clock_as_stored());
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(ho::hdf_q_dist_vel_max_a(i, 1), 0.0f);
    // Switch on, before time 0: nothing.
    mod_un_custom::custom(53) = true;
    cc::t = -1.0f;
    update_unknowns(net.reach_ends, net.storage, test::clock_as_stored());
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(ho::hdf_q_dist_vel_max_a(i, 1), 0.0f);
    // Switch on from time 0: Q times the factors of level 12.
    cc::t = 0.0f;
    update_unknowns(net.reach_ends, net.storage, test::clock_as_stored());
    const float v[3] = {0.05f, 0.1f, 0.15f};
    for (int i = 1; i <= 3; ++i) {
        EXPECT_ABS(ho::hdf_q_dist_vel_max_a(i, 1), v[i - 1], 1e-6);
        EXPECT_ABS(ho::hdf_q_dist_vel_min_a(i, 1), v[i - 1], 1e-6);
    }
    // Next step at level 14 raises the maxima and keeps the minima.
    cc::t = 1.0f;
    cc::dz(1) = 2.0f;
    update_unknowns(net.reach_ends, net.storage, test::clock_as_stored());
    const float w[3] = {0.2f, 0.3f, 0.4f};
    for (int i = 1; i <= 3; ++i) {
        EXPECT_ABS(ho::hdf_q_dist_vel_max_a(i, 1), w[i - 1], 1e-6);
        EXPECT_ABS(ho::hdf_q_dist_vel_min_a(i, 1), v[i - 1], 1e-6);
    }
    // The section without a table is left alone.
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(ho::hdf_q_dist_vel_max_a(i, 2), 0.0f);
    mod_un_custom::custom(53) = false;
}
