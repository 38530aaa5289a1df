// The further transport formulas and utilities of the bank capacity module. Truth: the
// C library's erf and lgamma, and each formula evaluated here from its statement at points
// on both sides of its branch limits.
#include <gtest/gtest.h>

#include <cmath>

#include "bank_fixture.h"
#include "core/run_stop.h"
#include "sediment/bank_capacity.h"
#include "test_util.h"

namespace wep {
namespace bank_capacity_more_tests {

using namespace bank;

// Unit weight and gravity are written as 9807 and 9.807, a factor of exactly 1000. The tests copy
// s into mod_nsed::spec_grav before calling a formula, so the expected values and the module use
// the same specific gravity.
constexpr double s = 2.65, gw = 9807.0, gg = 9.807;

TEST(BankCapacityMore, ErrorFunctionAndLnGamma) {
    for (double x : {-3.0, -1.3, -0.2, 0.05, 0.5, 1.2, 1.23, 1.3, 2.0, 4.0}) {
        EXPECT_ABS(errorf(x), std::erf(x), 1e-12) << x;  // ln Gamma(1/2) by Lanczos to ~1e-14
    }
    // Zero is kept out of the tolerance loop above because the result must be exact here.
    EXPECT_EQ(errorf(0.0), 0.0);
    for (double x : {0.1, 0.5, 1.0, 2.5, 10.0, 100.0}) EXPECT_ABS(r_lnofgamma(x), std::lgamma(x), 1e-9) << x;
    EXPECT_TRUE(equals(0.0, 0.0));
    // Doubles near 1 are about 2.2e-16 apart, so 1.0 + 1e-17 rounds back to 1.0 and both arguments
    // are identical. The 1e-12 below is a real difference that must not be absorbed.
    EXPECT_TRUE(equals(1.0, 1.0 + 1e-17));
    EXPECT_FALSE(equals(1.0, 1.0 + 1e-12));
    wep::test::CaptureOutput out;
    EXPECT_THROW(r_lnofgamma(0.0), RunStop);
    EXPECT_NE(out.text().find("Error in funqtion LnofGamma."), std::string::npos);
}

TEST(BankCapacityMore, StubsStopWithTheirMessages) {
    // One capture spans all three stubs. Each message must be written before its RunStop is
    // thrown, or the search after the throw finds nothing.
    wep::test::CaptureOutput out;
    EXPECT_THROW(nsed_toffal(3), RunStop);
    EXPECT_NE(out.text().find("Toffaletti equation not operable for metric units"), std::string::npos);
    EXPECT_NE(out.text().find("exiting...."), std::string::npos);
    EXPECT_THROW(nsed_duboys(3), RunStop);
    EXPECT_NE(out.text().find("Duboys not working for metric units, exiting..."), std::string::npos);
    EXPECT_THROW(nsed_brownlie(3), RunStop);
    EXPECT_NE(out.text().find("brownlie not working for metric"), std::string::npos);
}

TEST(BankCapacityMore, LaursenAndItsClassFilter) {
    mod_nsed::spec_grav = s;
    const double h = 2.0, v = 1.5, sl = 0.002, qf = 1.7;
    const double us = std::sqrt(gg * h * sl);
    // Fall velocities put r exactly on the branch limits 0.3, 3, 20 and 200.
    Array1<double> d{0.0000625, 0.0003, 0.001, 0.002, 0.0005}, w{1.0, us / 0.3, us / 3.0, us / 20.0, us / 200.0};
    Array1<double> tadd(5), q(5);
    // A nonzero addend in one class only shows that tadd acts class by class.
    tadd(3) = 0.5;
    nsed_laursen(5, d, w, h, qf, v, sl, tadd, q);
    EXPECT_EQ(q(1), 0.0);  // 0.0625 mm exactly: skipped
    // Each limit has its own formula. Entry 0 is a placeholder for the skipped class 1, hence fr[i
    // - 1] below.
    const double fr[5] = {0, 10.781 * std::pow(0.3, 0.243), std::pow(10.0, 1.2 + 0.855 * std::log10(3.0) + 0.62 * std::pow(std::log10(3.0), 2)),
                          4.773 * std::pow(20.0, 2.304),
                          std::pow(10.0, 0.147 + 3.764 * std::log10(200.0) - 0.803 * std::pow(std::log10(200.0), 2))};
    for (int i = 2; i <= 5; ++i) {
        const double tc = 0.039 * (s - 1) * gw * d(i);
        // Without tadd this is the same for each class, about 24.4. The largest tc, at 0.002 m, is
        // about 1.26, so the excess stays positive for each class compared.
        const double tp = 1000 * v * v / 58 * std::cbrt(0.5 / h) + tadd(i);
        EXPECT_REL(q(i), qf * 0.01 * std::pow(d(i) / h, 7.0 / 6.0) * std::max(tp / tc - 1, 0.0) * fr[i - 1] / s, 1e-9)
            << i;
    }
}

TEST(BankCapacityMore, AckersWhiteVanRijnAndYangLaden) {
    mod_nsed::spec_grav = s;
    const double nu = 1.0e-6, h = 1.5, v = 1.2, sl = 0.001;
    // D* = 60 exactly takes the coarse constants.
    const double d60 = 60.0 / std::cbrt((s - 1) * gg / (nu * nu));
    Array1<double> d{d60}, q(1);
    nsed_ackers(d, 1.0, v, h, sl, nu, q, 1);
    const double us = std::sqrt(gg * h * sl);
    // The shear velocity has exponent 0 with the coarse constants, so us drops out. Here fgr is
    // about 0.285 and y about 0.67, which takes the moving branch.
    const double fgr = 1.0 / std::sqrt((s - 1) * gg * d60) * (v / (5.66 * std::log10(10 * h / d60)));
    const double y = fgr / 0.17 - 1;
    EXPECT_REL(q(1), y > 0 ? (d60 / h) * 0.025 * std::pow(y, 1.5) : 0.0, 1e-9);
    // This variant differs from the one above in the exponent, 1.78 for 1.5, and in the division
    // by s.
    nsed_ackersr(d, 1.0, v, h, sl, nu, q, 1);
    EXPECT_REL(q(1), y > 0 ? (d60 / h) * 0.025 * std::pow(y, 1.78) / s : 0.0, 1e-9);
    (void)us;
    // van Rijn: D* = 150 uses 0.013 D*^0.29.
    const double d150 = 150.0 / std::pow((s - 1) * gg / (nu * nu), 0.3333);
    // The diameter was derived with the rounded exponent 0.3333. An exact cube root would make D*
    // about 150.15 and push it past the limit being tested.
    Array1<double> dv{d150}, qv(1);
    nsed_vanrijn(1, dv, h, 3.0, nu, qv);
    const double thc = 0.013 * std::pow(150.0, 0.29);
    const double cp = 18 * std::log10(4 * h / 0.9);
    const double t = (3.0 / cp) * (3.0 / cp) / ((s - 1) * thc * d150) - 1;
    EXPECT_REL(qv(1), t > 0 ? 0.053 * std::sqrt((s - 1) * gg) * std::pow(d150, 1.5) * std::pow(t, 2.1) / std::pow(150.0, 0.3) : 0.0,
               1e-9);
    // Yang for laden flow with Cv = 0 is clear water, after its message.
    wep::test::CaptureOutput out;
    Array1<double> dy{0.0005}, wy{0.07}, qy(1);
    nsed_yellow(dy, wy, h, 1.0, v, sl, nu, 0.0, qy, 1);
    EXPECT_NE(out.text().find("ERROR1 in yellow"), std::string::npos);
    const double usy = std::sqrt(gg * sl * h);
    const double a = std::log10(0.07 * 0.0005 / nu), b = std::log10(usy / 0.07);
    const double yy = v * sl / 0.07 * (1.0 / (s - 1.0));
    const double lc = 5.165 - 0.153 * a - 0.297 * b + (1.780 - 0.360 * a - 0.480 * b) * std::log10(yy);
    // The 1e-6 turns parts per million into a fraction, and dividing by s turns weight into
    // volume.
    EXPECT_REL(qy(1), std::pow(10.0, lc) * 1e-6 / s, 1e-9);
}

TEST(BankCapacityMore, UserPowerLawAndUstarTable) {
    Array1<double> d{0.001}, w{0.1}, q(1);
    nsed_user_transport(q, w, d, 2.0, 3.0, 1.0, 1.0, 1.0e-6, 0.5, 1.5, 1);
    // y = 20 - (0.014 + 2) = 17.986, well above zero, so the power law applies.
    const double f = 1.0 / gg, y = 2.0 / 0.1 - (14.0 / (0.001 * 1.0 / 1.0e-6) + 2.0);
    EXPECT_REL(q(1), 3.0 * 0.5 * std::pow(f * y, 1.5), 1e-12);
    double r = 0;
    ustar(r, 10.0, 1.0);  // T3 = -9.09 <= T2: T3
    EXPECT_REL(r, -9.09, 1e-12);
    ustar(r, 1.0, std::exp(10.0));  // P far above 1.7: T2 + 0.4
    EXPECT_REL(r, -3.76 + 0.4, 1e-12);
}

}  // namespace bank_capacity_more_tests
}  // namespace wep
