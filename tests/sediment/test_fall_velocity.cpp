// Fall velocity by every method and the viscosity table, against the methods' formulas
// evaluated here, Stokes' law for fine silt, and the drag laws the iterations solve.
// Published reference: Stokes' law; no other worked example known reliably.
#include <gtest/gtest.h>

#include <cmath>

#include "sediment/fall_velocity.h"
#include "sed_formula_fixture.h"
#include "test_util.h"

namespace wep {
namespace {

using FallVelocity = test::SedFormula;

double stokes(double d, double nu, double sg = 2.65) { return (sg - 1) * 32.174 * d * d / (18 * nu); }

TEST_F(FallVelocity, ViscosityTable) {
    // Truth: the table, linear between points, constant outside.
    struct Case {
        float T;
        double nu;
    } cases[] = {{20, 1.66e-5}, {40, 1.66e-5}, {45, 0.5 * (1.66e-5 + 1.41e-5)}, {50, 1.41e-5}, {65, 0.5 * (1.22e-5 + 1.06e-5)},
                 {90, 0.5 * (9.3e-6 + 7.39e-6)}, {110, 0.5 * (7.39e-6 + 6.09e-6)}, {120, 6.09e-6}, {150, 6.09e-6}};
    for (const Case& c : cases) EXPECT_TRUE(test::near(sedlibviscosityfromtemperature(c.T), c.nu, 1e-5)) << c.T;
}

TEST_F(FallVelocity, VanRijnBranches) {
    // Truth: the three forms of the method with the set's viscosity; the boundaries
    // belong to the finer form.
    const double nu = 1.2e-5, s = 1.65;
    auto middle = [&](double d) { return (10 * nu / d) * (std::sqrt(1 + 0.01 * s * g * d * d * d / (nu * nu)) - 1); };
    struct Case {
        float d;
        double w;
    } cases[] = {{1.0e-4f, stokes(1.0e-4f, nu)},  {3.281e-4f, stokes(3.281e-4f, nu)}, {1.0e-3f, middle(1.0e-3f)},
                 {0.003281f, middle(0.003281f)},   {0.01f, 1.1 * std::sqrt(s * g * 0.01f)}};
    for (const Case& c : cases)
        EXPECT_TRUE(test::near(sedlibfallvelocity(c.d, 1.2e-5f, 2.65f, false, false), c.w, 1e-5)) << c.d;
}

TEST_F(FallVelocity, RubeyAndDietrichForms) {
    // Truth: Rubey F1 sqrt((sg-1) g d) with 0.66667; Dietrich's polynomial in SI units.
    // Rubey to 1e-4: for fine grains the form subtracts two close roots in single precision.
    const double nu = 1.2e-5, s = 1.65;
    for (double d : {1.0e-4, 6.0e-4, 2.0e-3, 0.02}) {
        const double b = 36 * nu * nu / (g * d * d * d * s);
        const double rub = (std::sqrt(0.66667 + b) - std::sqrt(b)) * std::sqrt(s * g * d);
        EXPECT_TRUE(test::near(sedlibfallvelocity(float(d), 1.2e-5f, 2.65f, true, false), rub, 1e-4)) << d;
        const double D = 0.3048 * d, num = 0.09290304 * nu, vs = std::sqrt(s * 9.81 * D), L = std::log(vs * D / num);
        const double rf = std::exp(-2.891394 + 0.95296 * L - 0.056835 * L * L - 0.002892 * L * L * L + 0.000245 * L * L * L * L);
        EXPECT_TRUE(test::near(sedlibfallvelocity(float(d), 1.2e-5f, 2.65f, false, true), 3.28084 * rf * vs, 1e-4)) << d;
    }
}

TEST_F(FallVelocity, FineSiltSettlesByStokesLaw) {
    // Independent truth: Stokes' law (w = (s-1) g d^2 / 18 nu) for a 0.004 mm grain, where
    // the particle Reynolds number is about 1e-5: van Rijn is Stokes, Rubey tends to it
    // (0.5 %), "Report 12" within 10 %. (Dietrich's fit is not used that far below its
    // fitted range: it gives about 0.7 of Stokes there.)
    const float d = 0.004f * 0.00328084f, nu = 1.2e-5f;
    const double w = stokes(d, nu);
    EXPECT_TRUE(test::near(sedlibfallvelocity(d, nu, 2.65f, false, false), w, 1e-5));
    EXPECT_TRUE(test::near(sedlibfallvelocity(d, nu, 2.65f, true, false), w, 5e-3));
    // "Report 12" uses its own viscosity of the temperature.
    const double nu_r12 = 1.918e-5 / (0.4712 + 0.01435 * 60 + 6.82e-5 * 3600);
    EXPECT_TRUE(test::near(sedlibfallvelocitycohesive(d, 60.0f, 2.65f, 1.0f), stokes(d, nu_r12), 0.1));
}

TEST_F(FallVelocity, ToffaletiMethod) {
    // Truth: the clay rule; for other grains the result satisfies the drag law of the
    // method to its tolerance (|w - w'(w)| <= 0.001 ft/s).
    EXPECT_REL(sed_fall_vel_toff(1.0e-5f, 60.0f, 2.65f, 0.001f, true, false), 3.6e-5 * std::log(60.0) + 8.1e-5, 1e-5);
    const double T = 60, nut = (6.80569 - 0.128442 * T + 0.00113829 * T * T - 3.93e-6 * T * T * T) * 1e-5;
    for (double d : {3.0e-4, 1.0e-3, 5.0e-3}) {
        const double w = sed_fall_vel_toff(float(d), 60.0f, 2.65f, 0.001f, false, false);
        const double M = std::log10(w * d / nut);
        const double cd = std::pow(10.0, 1.17924 - 0.859305 * M + 0.080034 * M * M + 0.0335506 * M * M * M - 0.00524442 * M * M * M * M);
        EXPECT_LE(std::fabs(w - std::sqrt(4.0 / 3.0 * g * d * 1.65 / cd)), 0.0011) << d;
    }
    // With a loose tolerance the first comparison meets it: the first estimate is returned.
    const double d = 1.0e-3, L = std::log10(d);
    const double w0 = std::pow(10.0, 2.69369 + 3.95632 * L + 2.4969 * L * L + 0.729194 * L * L * L + 0.0673506 * L * L * L * L);
    EXPECT_REL(sed_fall_vel_toff(float(d), 60.0f, 2.65f, 10.0f, false, false), w0, 1e-5);
}

TEST_F(FallVelocity, Report12SolvesItsDragLaw) {
    // Truth: for a grain in each drag range the result w gives Re = w d / nu with
    // Re = sqrt(cdre2 / CD(Re)) (secant tolerance 0.1 %); above Re 2000 with sf 1 the result
    // is sqrt(K / 0.47).
    const double T = 60, nu = 1.918e-5 / (0.4712 + 0.01435 * T + 6.82e-5 * T * T), s = 1.65;
    struct Range {
        double d, p1, p2, p3;
    } cases[] = {{1.5e-4, 24, 0, 2.2354}, {2.0e-3, 20, 8.45, -0.0399}, {5.0e-3, 50, 0, 0.445}};
    for (const Range& c : cases) {
        const double w = sedlibfallvelocitycohesive(float(c.d), 60.0f, 2.65f, 0.8f);
        const double re = w * c.d / nu, lnsf = std::log(0.8), K = 4.0 / 3.0 * g * s * c.d;
        const double cd = c.p1 / re + c.p2 / std::sqrt(re) + c.p3 -
                          (std::fabs(6.56 - std::pow(re, 0.51)) / std::pow(re, 0.62) + 1.45) * lnsf;
        EXPECT_TRUE(test::near(re, std::sqrt(c.d * c.d * K / (nu * nu) / cd), 3e-3)) << c.d;
    }
    const double d = 0.1, K = 4.0 / 3.0 * g * s * d;
    EXPECT_REL(sedlibfallvelocitycohesive(float(d), 60.0f, 2.65f, 1.0f), std::sqrt(K / 0.47), 1e-5);
}

TEST_F(FallVelocity, MethodSelectionByCode) {
    // Truth: the code of the call alone picks the method; code 0 is van Rijn; a grain at
    // the upper bound of class 1 is clay for the Toffaleti method.
    sed_i set;
    set.temperature = 60.0f;
    set.viscosity = 1.22e-5f;
    set.shape_factor = 0.7f;
    const float d = 6.0e-4f;
    EXPECT_EQ(sed_fall_vel(set, 0, d, 2.65f), sedlibfallvelocity(d, 1.22e-5f, 2.65f, false, false));
    EXPECT_EQ(sed_fall_vel(set, 2, d, 2.65f), sed_fall_vel(set, 0, d, 2.65f));
    EXPECT_EQ(sed_fall_vel(set, 3, d, 2.65f), sedlibfallvelocity(d, 1.22e-5f, 2.65f, true, false));
    EXPECT_EQ(sed_fall_vel(set, 5, d, 2.65f), sedlibfallvelocity(d, 1.22e-5f, 2.65f, false, true));
    EXPECT_EQ(sed_fall_vel(set, 4, d, 2.65f), sedlibfallvelocitycohesive(d, 60.0f, 2.65f, 0.7f));
    EXPECT_EQ(sed_fall_vel(set, 2, d, 2.65f), sed_fall_vel(set, 0, d, 2.65f));  // after a code-4 call
    EXPECT_EQ(sed_fall_vel(set, 1, d, 2.65f), sed_fall_vel_toff(d, 60.0f, 2.65f, 0.001f, false, false));
    const float clay = mod_sed::class_size_a(1).upper;
    EXPECT_EQ(sed_fall_vel(set, 1, clay, 2.65f), sed_fall_vel_toff(clay, 60.0f, 2.65f, 0.001f, true, false));
}

TEST_F(FallVelocity, ToffaletiSiltRuleBySizeGroup) {
    // Truth: w = b ln T + a of the size group (a choice left open; the input never asks for it).
    const auto& cs = mod_sed::class_size_a;
    EXPECT_REL(sed_fall_vel_toff(cs(2).lower, 60.0f, 2.65f, 0.001f, false, true), 0.00014 * std::log(60.0) - 0.000322, 1e-5);
    EXPECT_REL(sed_fall_vel_toff(cs(3).mean, 60.0f, 2.65f, 0.001f, false, true), 0.001752 * std::log(60.0) - 0.005159, 1e-5);
}

TEST_F(FallVelocity, CohesiveClassesOneToFive) {
    // Truth: "Report 12" at each class's representative diameter.
    sed_i set;
    set.temperature = 50.0f;
    set.shape_factor = 1.0f;
    Fixed1<float, 5> w;
    sed_fall_vel_cohesive(set, w);
    for (int k = 1; k <= 5; ++k)
        EXPECT_EQ(w(k), sedlibfallvelocitycohesive(mod_sed::class_size_a(k).mean, 50.0f, 2.65f, 1.0f));
}

}  // namespace
}  // namespace wep
