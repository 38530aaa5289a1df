// Grain shear velocity (Toffaleti's three-stage iteration, Manning-Strickler) and bed
// shear stress, against the relations they solve and hand values.
// Published reference values: Einstein's x table entries; no worked example known reliably.
#include <gtest/gtest.h>

#include <cmath>

#include "sediment/grain_shear.h"
#include "sed_formula_fixture.h"
#include "test_util.h"

namespace wep {
namespace {

using GrainShear = test::SedFormula;

// Rough-wall relation u = V / (5.75 log10(12.27 R'/ks)), R' = u^2/(g S), solved in double.
double rough_root(double ks, double V, double S) {
    double u = 0.1;
    for (int i = 0; i < 200; ++i) u = V / (5.75 * std::log10(12.27 * u * u / (32.174 * S) / ks));
    return u;
}

TEST_F(GrainShear, EinsteinFactorOnAndBetweenTablePoints) {
    // Truth: the 24-point table of x against ks/delta.
    EXPECT_EQ(sed_einstein_x(1.0f), 1.615f);
    EXPECT_EQ(sed_einstein_x(3.0f), 1.19f);
    EXPECT_REL(sed_einstein_x(0.25f), 0.5 * (0.69 + 1.0), 1e-6);
    EXPECT_REL(sed_einstein_x(1.3f), 0.5 * (1.6 + 1.56), 1e-5);
    EXPECT_REL(sed_einstein_x(50.0f), 1.0, 1e-6);
}

TEST_F(GrainShear, ToffaletiRoughWallSolvesTheLogLaw) {
    // Coarse roughness (ks/delta >= 10 after the rough step): the result is the rough-wall
    // root; the iteration stops at a relative change below 1 %, so 2 % of the root.
    struct Case {
        float ks, V, S;
    } cases[] = {{0.01f, 3.0f, 0.001f}, {0.05f, 5.0f, 0.002f}, {0.02f, 2.0f, 0.0005f}};
    for (const Case& c : cases) {
        const double root = rough_root(c.ks, c.V, c.S);
        const double delta = 11.6 * 1.2e-5 / root;
        ASSERT_GE(c.ks / delta, 10.0) << "case is not rough";
        EXPECT_TRUE(test::near(sedlibtoffaletishear(c.ks, c.V, c.S, 1.2e-5f), root, 0.02)) << c.ks;
        EXPECT_EQ(sed_toff_shear(c.ks, c.V, c.S, 1.2e-5f), sedlibtoffaletishear(c.ks, c.V, c.S, 1.2e-5f));
    }
}

TEST_F(GrainShear, ToffaletiTransitionSolvesTheCorrectedLogLaw) {
    // Fine sand roughness: ks/delta between 0.1 and 10, so the result u satisfies
    // u = V / (5.75 log10(12.27 R' x(ks/delta)/ks)) to the iteration's 1 % (2 % allowed).
    const float ks = 0.0008f, V = 2.0f, S = 0.0005f, nu = 1.2e-5f;
    const float u = sedlibtoffaletishear(ks, V, S, nu);
    const double delta = 11.6 * nu / u;
    ASSERT_GT(ks / delta, 0.1);
    ASSERT_LT(ks / delta, 10.0);
    const double x = sed_einstein_x(static_cast<float>(ks / delta));
    const double rp = double(u) * u / (g * S);
    EXPECT_TRUE(test::near(u, V / (5.75 * std::log10(12.27 * rp * x / ks)), 0.02));
}

TEST_F(GrainShear, ZeroVelocityGivesZero) {
    // Truth: the Part's edge case.
    EXPECT_EQ(sedlibtoffaletishear(0.001f, 0.0f, 0.001f, 1.2e-5f), 0.0f);
}

TEST_F(GrainShear, ManningStricklerHandValues) {
    // Truth: u = sqrt(((2 d90)^(1/3) (Q/W)^2 / 65.61)^0.3 (g S)^0.7).
    const double d90 = 0.003, Q = 500, W = 50, S = 0.001;
    const double expect = std::sqrt(std::pow(std::cbrt(2 * d90) * (Q / W) * (Q / W) / 65.61, 0.3) * std::pow(g * S, 0.7));
    EXPECT_REL(sedlibmanningstricklershear(0.003f, 500.0f, 50.0f, 0.001f), expect, 1e-5);
    EXPECT_EQ(sedlibmanningstricklershear(0.003f, 500.0f, 50.0f, 0.0f), 0.0f);
    EXPECT_EQ(sedlibmanningstricklershear(0.003f, 0.0f, 50.0f, 0.001f), 0.0f);
    EXPECT_EQ(sedlibmanningstricklershear(0.003f, 0.0f, 0.0f, 0.001f), 0.0f);  // no width: 0, not a NaN
}

TEST_F(GrainShear, SectionRoutinesWriteTheirSlots) {
    // Truth: the kernels above with subsection 2's values; tau = gamma d S.
    sed_i set;
    set.viscosity = 1.2e-5f;
    sed_grade grade;
    grade.d65_a(2) = 0.01f;
    grade.d90_a(2) = 0.003f;
    sed_c hyd;
    hyd.vel_a(2) = 3.0f;
    hyd.q_sub_a(2) = 500.0f;
    hyd.eff_width_a(2) = 50.0f;
    hyd.eff_depth_a(2) = 4.0f;
    hyd.slope = 0.001f;
    sed_toff_shear_get(set, grade, hyd);
    sed_mann_strick_shear_get(set, grade, hyd);
    EXPECT_EQ(hyd.shear_vel_grain_a(1), sedlibtoffaletishear(0.01f, 3.0f, 0.001f, 1.2e-5f));
    EXPECT_EQ(hyd.shear_vel_grain_a(2), sedlibmanningstricklershear(0.003f, 500.0f, 50.0f, 0.001f));
    sed_bed_shear_stress(sed_con_rec{}, set, hyd);
    EXPECT_REL(hyd.shear_stress, 62.4 * 4.0 * 0.001, 1e-6);
}

}  // namespace
}  // namespace wep
