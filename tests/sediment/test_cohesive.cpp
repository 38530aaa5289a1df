// Cohesive deposition (Krone) and erosion (Partheniades) against their formulas.
// Published reference values: none known reliably.
#include <gtest/gtest.h>

#include <cmath>

#include "sediment/cohesive.h"
#include "sediment/fall_velocity.h"
#include "sed_formula_fixture.h"
#include "test_util.h"

namespace wep {
namespace {

using Cohesive = test::SedFormula;

TEST_F(Cohesive, KroneKernel) {
    // Truth: P = exp(-(1 - tau/tau_cd) w t / depth), limited to 0..1.
    struct Case {
        float tau, tau_cd, depth, w, t;
        double P;
    } cases[] = {
        {0.0f, 0.02f, 4.0f, 1e-4f, 3600.0f, std::exp(-1e-4 * 3600 / 4.0)},
        {0.01f, 0.02f, 4.0f, 1e-4f, 3600.0f, std::exp(-0.5 * 1e-4 * 3600 / 4.0)},
        {0.02f, 0.02f, 4.0f, 1e-4f, 3600.0f, 1.0},       // at the threshold: nothing deposits
        {0.05f, 0.02f, 4.0f, 1e-4f, 3600.0f, 1.0},       // above it
        {0.0f, 0.02f, 0.01f, 1e-2f, 1.0e6f, 0.0},        // very large decay
        {0.0f, 0.02f, 0.0f, 1e-4f, 3600.0f, 0.0},        // no depth: all settles, no NaN
        {0.02f, 0.02f, 0.0f, 1e-4f, 3600.0f, 1.0},       // no depth at the threshold: no NaN
    };
    for (const Case& c : cases) EXPECT_TRUE(test::near(sedlibkrone(c.tau, c.tau_cd, c.depth, c.w, c.t), c.P, 1e-5, 1e-7));
}

TEST_F(Cohesive, KroneOfASectionTakesTheLastSubsectionWithFlow) {
    // Truth: 1 - P with the Rubey fall velocity of each cohesive class and the depth of
    // the last subsection whose flow is defined and positive.
    sed_con_rec con;
    con.class_coh_last = 5;
    sed_i set;
    set.viscosity = 1.2e-5f;
    sed_sta sta;
    sta.num_sub = 3;
    sed_c hyd;
    hyd.q_sub_a(1) = 10.0f;
    hyd.q_sub_a(2) = 0.0f;
    hyd.q_sub_a(3) = undefined;
    hyd.eff_depth_a(1) = 2.0f;
    hyd.eff_depth_a(2) = 8.0f;
    hyd.shear_stress = 0.005f;
    sed_o cap;
    Fixed1<float, 21> res;
    res.fill(-1.0f);
    sed_krone(con, 1800.0f, set, sta, hyd, cap, mod_sed::class_size_a, 0.02f, res);
    for (int k = 1; k <= 5; ++k) {
        const float w = sed_fall_vel(set, 3, mod_sed::class_size_a(k).mean, 2.65f);
        EXPECT_EQ(cap.w_fall_a(k), w);
        EXPECT_TRUE(test::near(res(k), 1.0 - std::exp(-(1 - 0.25) * w * 1800.0 / 2.0), 1e-5, 1e-7)) << k;
    }
    EXPECT_EQ(res(6), -1.0f);
    // A depth method takes the method's depth; subsection 3 with flow overrides 1.
    set.depth_method = 2;
    hyd.q_sub_a(3) = 5.0f;
    hyd.depth_a(3) = 6.0f;
    sed_krone(con, 1800.0f, set, sta, hyd, cap, mod_sed::class_size_a, 0.02f, res);
    EXPECT_TRUE(test::near(res(1), 1.0 - std::exp(-(1 - 0.25) * cap.w_fall_a(1) * 1800.0 / 6.0), 1e-5, 1e-7));
    // No subsection with flow: the result stays.
    hyd.q_sub_a.fill(0.0f);
    res.fill(-1.0f);
    sed_krone(con, 1800.0f, set, sta, hyd, cap, mod_sed::class_size_a, 0.02f, res);
    EXPECT_EQ(res(1), -1.0f);
}

TEST_F(Cohesive, PartheniadesErosion) {
    // Truth: M1 = m1 (min(tau, tau_cm) - tau_ce), M = M1 + m2 (tau - tau_cm) above tau_cm,
    // mass = M area time / 2000, frac = 1 - M1/M.
    struct Case {
        float tau, tce, tcm, m1, m2;
        double mass, frac;
    } cases[] = {
        {0.03f, 0.02f, 0.05f, 0.1f, 0.5f, 0.1 * 0.01 * 1000 * 2 / 2000, 0.0},
        {0.05f, 0.02f, 0.05f, 0.1f, 0.5f, 0.1 * 0.03 * 1000 * 2 / 2000, 0.0},  // at tau_cm
        {0.07f, 0.02f, 0.05f, 0.1f, 0.5f, (0.003 + 0.5 * 0.02) * 1000 * 2 / 2000, 1 - 0.003 / (0.003 + 0.01)},
        {0.07f, 0.02f, 0.05f, 0.1f, 0.0f, 0.003 * 1000 * 2 / 2000, 0.0},       // m2 = 0
        {0.05f, 0.02f, 0.03f, 0.0f, 0.0f, 0.0, 0.0},                           // both rates 0: no NaN
    };
    for (const Case& c : cases) {
        const sed_parth_result r = sedlibparthenaides(c.tau, c.tce, c.tcm, c.m1, c.m2, 1000.0f, 2.0f);
        EXPECT_TRUE(test::near(r.mass, c.mass, 1e-5, 1e-9)) << c.tau;
        EXPECT_TRUE(test::near(r.frac_mass, c.frac, 1e-5, 1e-7)) << c.tau;
    }
}

}  // namespace
}  // namespace wep
