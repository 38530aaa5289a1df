// Movable-bed roughness predictors against their formulas, regime switches and limits.
// Published reference values: none known reliably.
#include <gtest/gtest.h>

#include <cmath>

#include "sediment/roughness_predictors.h"
#include "sed_formula_fixture.h"
#include "test_util.h"

namespace wep {
namespace {

using Roughness = test::SedFormula;

double brown(bool upper, double S, double R, double sigma, double D50) {
    const double a = upper ? 1.0213 : 1.694, er = upper ? 0.0662 : 0.1374, es = upper ? 0.0395 : 0.1112,
                 esg = upper ? 0.1282 : 0.1605;
    return a * std::pow(R / D50, er) * std::pow(S, es) * std::pow(sigma, esg) * 0.034 * std::pow(D50, 0.167);
}

TEST_F(Roughness, BrownlieRegimes) {
    // Truth: the regime rule (S > 0.006 upper; S <= 1e-6 lower; else Fg > 1.74 / S^(1/3))
    // and the power law of the regime.
    const double D50 = 0.001, R = 5, sigma = 1.5;
    const double fg_break = 1.74 / std::cbrt(0.006);  // at S = 0.006: through the Froude test
    struct Case {
        const char* what;
        double S, V;
        bool upper;
    } cases[] = {
        {"steep: upper whatever Fg", 0.007, 0.1, true},
        {"S = 0.006, slow: lower", 0.006, 0.9 * fg_break * std::sqrt(53.13 * D50), false},
        {"S = 0.006, fast: upper", 0.006, 1.1 * fg_break * std::sqrt(53.13 * D50), true},
        {"mild slope, slow: lower", 0.0005, 1.0, false},
        {"mild slope, fast: upper", 0.0005, 1.1 * 1.74 / std::cbrt(0.0005) * std::sqrt(53.13 * D50), true},
    };
    for (const Case& c : cases) {
        const double n = std::clamp(brown(c.upper, c.S, R, sigma, D50), 0.005, 0.1);
        EXPECT_TRUE(test::near(sed_brown(float(c.S), float(c.V), float(R), float(sigma), float(D50)), n, 1e-5)) << c.what;
    }
    // S = 0 is the lower regime: S^0.1112 = 0 gives n 0, limited to 0.005.
    EXPECT_EQ(sed_brown(0.0f, 10.0f, 5.0f, 1.5f, 0.001f), 0.005f);
}

TEST_F(Roughness, LimerinosAndTheLimits) {
    // Truth: n = 0.0926 R^(1/6) / (1.16 + 2 log10(R/D84)); R = D84 gives 0.0926 R^(1/6)/1.16.
    EXPECT_REL(sed_limerinos(0.05f, 0, 3.0f, 0), 0.0926 * std::pow(3.0, 1 / 6.0) / (1.16 + 2 * std::log10(60.0)), 1e-5);
    EXPECT_REL(sed_limerinos(0.5f, 0, 0.5f, 0), 0.0926 * std::pow(0.5, 1 / 6.0) / 1.16, 1e-5);
    EXPECT_EQ(sed_limerinos(1.0f, 0, 0.27f, 0), 0.1f);   // a tiny positive denominator
    EXPECT_EQ(sed_limerinos(1.0f, 0, 0.2f, 0), 0.005f);  // a negative one
    EXPECT_EQ(sed_n_limit(0.2f), 0.1f);
    EXPECT_EQ(sed_n_limit(0.001f), 0.005f);
    EXPECT_EQ(sed_n_limit(std::nanf("")), 0.005f);
}

TEST_F(Roughness, VanRijnWithAndWithoutBedForms) {
    // Truth: the predictor's steps evaluated here; bed forms only for 0 < T < 25.
    const double nu = 1.2e-5, D50 = 0.001, D90 = 0.002, h = 6, R = 5;
    const double re = std::sqrt(53.13) * std::pow(D50, 1.5) / nu, rm = std::pow(re, -0.6);
    const double thc = 0.5 * (0.22 * rm + 0.06 * std::pow(10.0, -7.7 * rm));
    const double uc2 = thc * 53.13 * D50;
    const double cg = 18 * std::log10(12 * R / (3 * D90));
    for (double V : {0.3, 2.0, 4.0, 30.0}) {
        const double ug = std::sqrt(g) * V / cg, T = (ug * ug - uc2) / uc2;
        double c = cg;
        if (T > 0 && T < 25) {
            const double dl = 0.11 * h * std::pow(D50 / h, 0.3) * (1 - std::exp(-0.5 * T)) * (25 - T);
            const double ks = 3 * D90 + 1.1 * dl * (1 - std::exp(-25 * dl / (7.3 * h)));
            c = 18 * std::log10(12 * R / ks);
        }
        const sed_van_rijn_result r = sed_van_rijn(float(h), float(V), float(R), float(nu), float(D90), float(D50));
        EXPECT_TRUE(test::near(r.T, T, 1e-4, 1e-5)) << V;
        EXPECT_TRUE(test::near(r.n, std::clamp(1.49 * std::pow(R, 1 / 6.0) / c, 0.005, 0.1), 1e-4)) << V;
    }
}

}  // namespace
}  // namespace wep
