// Station velocities from a flow-distribution table: Q times the factors at a level,
// linear to 0 at the invert, interpolation between and extrapolation above the levels,
// the running extremes, short tables and metric plans. Truth worked by hand.
#include <gtest/gtest.h>

#include <vector>

#include "network/station_velocities.h"
#include "state/mod_data.h"
#include "test_util.h"

namespace wep {
namespace {

// Three stations, levels 102, 104, 108 over an invert at 100.
q_dist_tab table3() {
    q_dist_tab t;
    t.shape(3, 3);
    t.np = 2;
    const float sta[3] = {0.0f, 50.0f, 100.0f}, ws[3] = {102.0f, 104.0f, 108.0f};
    for (int k = 1; k <= 3; ++k) {
        t.station(k) = sta[k - 1];
        t.ws(k) = ws[k - 1];
    }
    const float f[3][3] = {{0.001f, 0.002f, 0.003f}, {0.004f, 0.006f, 0.008f}, {0.002f, 0.003f, 0.005f}};
    for (int i = 1; i <= 3; ++i)
        for (int k = 1; k <= 3; ++k) t.vel_factor(i, k) = f[k - 1][i - 1];
    return t;
}

struct Extremes {
    std::vector<float> mx = std::vector<float>(3, 0.0f);
    std::vector<float> mn = std::vector<float>(3, 3.4e38f);
};

std::vector<float> run(q_dist_tab& t, float z, float q, Extremes& e) {
    Array1<float> v(3);
    update_unknowns_q_vel(z, q, 100.0f, t, e.mx.data(), e.mn.data(), v);
    return {v(1), v(2), v(3)};
}

TEST(StationVelocities, LevelsInvertBetweenAndAbove) {
    mod_data::is_metric = false;
    struct Case {
        float z;
        std::vector<float> v;  // expected at Q = 1000
        int np;
    };
    const std::vector<Case> cases = {
        {100.0f, {0.0f, 0.0f, 0.0f}, 2},        // at the invert: 0 everywhere
        {101.0f, {0.5f, 1.0f, 1.5f}, 2},        // halfway to the lowest level: half its velocities
        {102.0f, {1.0f, 2.0f, 3.0f}, 2},        // at level 1: Q times its factors
        {104.0f, {4.0f, 6.0f, 8.0f}, 2},        // at level 2 (pair 1-2, ratio 1)
        {106.0f, {3.0f, 4.5f, 6.5f}, 3},        // halfway between levels 2 and 3
        {108.0f, {2.0f, 3.0f, 5.0f}, 3},        // at the top level
        {112.0f, {0.0f, 0.0f, 2.0f}, 3},        // extrapolated along the two highest levels
        {103.0f, {2.5f, 4.0f, 5.5f}, 2},        // search moves back down from np = 3
    };
    q_dist_tab t = table3();
    Extremes e;
    for (const Case& c : cases) {
        const std::vector<float> v = run(t, c.z, 1000.0f, e);
        for (int i = 0; i < 3; ++i) EXPECT_ABS(v[static_cast<std::size_t>(i)], c.v[static_cast<std::size_t>(i)], 1e-4) << "z " << c.z;
        EXPECT_EQ(t.np, c.np) << "z " << c.z;
    }
    // Running extremes over all the cases.
    EXPECT_ABS(e.mx[0], 4.0f, 1e-4);
    EXPECT_ABS(e.mx[2], 8.0f, 1e-4);
    EXPECT_ABS(e.mn[0], 0.0f, 1e-6);
    EXPECT_ABS(e.mn[2], 0.0f, 1e-6);
}

TEST(StationVelocities, NegativeFlowLowersTheMinimaOnly) {
    mod_data::is_metric = false;
    q_dist_tab t = table3();
    Extremes e;
    e.mn.assign(3, 0.0f);
    run(t, 102.0f, -1000.0f, e);
    EXPECT_ABS(e.mn[1], -2.0f, 1e-4);
    EXPECT_ABS(e.mx[1], 0.0f, 1e-6);
}

TEST(StationVelocities, ShortTables) {
    mod_data::is_metric = false;
    // One level: below it linear to 0 at the invert, at or above it Q times its factors.
    const q_dist_tab t3 = table3();
    q_dist_tab t;  // the first level of table3 alone
    t.shape(3, 1);
    t.np = 2;
    for (int k = 1; k <= 3; ++k) {
        t.station(k) = t3.station(k);
        t.vel_factor(k, 1) = t3.vel_factor(k, 1);
    }
    t.ws(1) = t3.ws(1);
    Extremes e;
    EXPECT_ABS(run(t, 101.0f, 1000.0f, e)[1], 1.0f, 1e-5);
    EXPECT_ABS(run(t, 105.0f, 1000.0f, e)[1], 2.0f, 1e-5);
    // No level: nothing computed, extremes unchanged.
    t.num_ws = 0;
    Extremes e0;
    run(t, 105.0f, 1000.0f, e0);
    EXPECT_EQ(e0.mx[1], 0.0f);
    EXPECT_EQ(e0.mn[1], 3.4e38f);
}

TEST(StationVelocities, MetricPlanLooksUpInMetres) {
    mod_data::is_metric = true;
    mod_data::set_unit_factors(true);
    q_dist_tab t = table3();  // levels read as metres here
    Extremes e;
    Array1<float> v(3);
    // 104 m = 341.2073 ft; 1000 m3/s = 35314.67 cfs.
    update_unknowns_q_vel(104.0f / 0.3048f, 1000.0f / 0.02831684f, 100.0f / 0.3048f, t, e.mx.data(), e.mn.data(), v);
    EXPECT_REL(v(2), 6.0f, 1e-4);
    mod_data::is_metric = false;
    mod_data::set_unit_factors(false);
}

}  // namespace
}  // namespace wep
