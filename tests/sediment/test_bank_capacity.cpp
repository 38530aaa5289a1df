// Toe-scour transport capacity formulas. Truth: each published form evaluated here
// directly from its statement (s = 2.65, gamma_w = 9807, g = 9.807, D50 = 0.5 m for the
// grain-shear correction), at points on both sides of every threshold.
#include <gtest/gtest.h>

#include <cmath>

#include "bank_fixture.h"
#include "sediment/bank_capacity.h"
#include "test_util.h"

namespace wep {
namespace bank_capacity_tests {

using namespace bank;

// Checks the capacity functions class by class against the same formulas written out in the tests,
// with metres, seconds and newtons as units. The fixture supplies four grain sizes and a result
// array, and each test picks a shear velocity and roughness that put classes on chosen sides of a
// threshold. Where a formula works on grain shear, the reference takes it from grain_shear, which
// has its own check against the written-out form. The constants agree with a water density of
// 1000, since 9807 = 1000 x 9.807, so forms using gw and forms using gg can be compared directly.
constexpr double s = 2.65, gw = 9807.0, gg = 9.807;

// The set-up runs before each test, so a test may overwrite q freely. Inner parentheses give an
// array size and inner braces give values: d holds four diameters from 0.2 mm to 30 mm, while none
// and q are arrays of four entries.
class BankCapacity : public ::testing::Test {
protected:
    void SetUp() override { wep::test::bank_classes(); }
    Array1<double> d{Array1<double>{0.0002, 0.001, 0.004, 0.03}};
    Array1<double> none{Array1<double>(4)};
    Array1<double> q{Array1<double>(4)};
};

// u* that gives a total Shields number theta on diameter dd.
double ustar_for(double theta, double dd) { return std::sqrt(theta * (s - 1.0) * gw * dd / 1000.0); }

TEST_F(BankCapacity, EngelundHansenAndItsThresholds) {
    const double v = 1.2, us = 0.08;
    nsed_enghans(4, d, v, us, q);
    for (int i = 1; i <= 4; ++i) {
        const double th = 1000.0 * us * us / ((s - 1.0) * gw * d(i));
        const double ref = th >= 0.027 ? 0.05 * v * v * std::sqrt(1000.0 * d(i) / ((s - 1.0) * gw)) * std::pow(th, 1.5) : 0.0;
        EXPECT_REL(q(i), ref, 1e-12) << i;
    }
    EXPECT_EQ(q(4), 0.0);  // theta below 0.027
    // theta just at 0.027 moves, just below does not; the one-class form needs 0.04.
    Array1<double> d1{0.001}, q1(1);
    // The offset of 1e-12 is far above double rounding, so taking the root and squaring it again
    // cannot push theta back under the threshold.
    nsed_enghans(1, d1, v, ustar_for(0.027 * (1 + 1e-12), 0.001), q1);
    EXPECT_GT(q1(1), 0.0);
    nsed_enghans(1, d1, v, ustar_for(0.027 * (1 - 1e-9), 0.001), q1);
    EXPECT_EQ(q1(1), 0.0);
    double q2 = -1;
    // A value of 0.03 lies between the two thresholds: the array form would move this grain and
    // the one-class form must not. The output starts at -1, so a function that leaves it untouched
    // fails.
    nsed_enghans2(0.001, v, ustar_for(0.03, 0.001), q2);
    EXPECT_EQ(q2, 0.0);
    nsed_enghans2(0.001, v, ustar_for(0.04 * (1 + 1e-12), 0.001), q2);
    // The tolerance is looser than elsewhere because theta was raised by 1e-12, which the power
    // 1.5 turns into a relative difference of about 1.5e-12.
    EXPECT_REL(q2, 0.05 * v * v * std::sqrt(0.001 / ((s - 1) * gg)) * std::pow(0.04, 1.5), 1e-9);
}

// With n = 0.05 the ratio n'/n is 0.891 and its power 1.5 is 0.841, so the total shear of 40 drops
// to about 33.6. The correction only ever reduces: a ratio of 1 or more leaves the shear whole,
// and n = 0 must not cause a division.
TEST_F(BankCapacity, GrainShearAndMeyerPeterMueller) {
    const double us = 0.2, n = 0.05;
    const double nprime = std::pow(0.5, 1.0 / 6.0) / 20.0;  // 0.04454
    const double taup = std::pow(nprime / n, 1.5) * 1000.0 * us * us;
    EXPECT_REL(grain_shear(us, n, 0.5), taup, 1e-12);
    EXPECT_REL(grain_shear(us, 0.02, 0.5), 1000.0 * us * us, 1e-12);  // n'/n >= 1
    EXPECT_REL(grain_shear(us, 0.0, 0.5), 1000.0 * us * us, 1e-12);   // n = 0: RF = 1
    nsed_meyer(4, none, none, none, d, 1, 1, 0.001, us, n, q);
    for (int i = 1; i <= 4; ++i) {
        const double x = taup / ((s - 1) * gw * d(i)) - 0.047;
        const double ref = x > 0 ? 4.93 * std::sqrt((s - 1) * gg * std::pow(d(i), 3)) * std::pow(x, 1.6) : 0.0;
        EXPECT_REL(q(i), ref, 1e-12) << i;
        double q1 = -1;
        // The one-class form takes the median size as an argument; 0.5 has to be passed to match
        // the array form.
        nsed_meyer2(d(i), 0.5, us, n, q1);
        EXPECT_REL(q1, ref, 1e-9) << i;
    }
    // The coarsest class has a grain Shields number of about 0.069, above 0.047, so the zero
    // branch of the reference is not used in this loop.
    EXPECT_GT(q(4), 0.0);
    double q0 = -1;  // theta' exactly 0.047: nothing
    // The root factor equals 1, and n = 0.02 is below n' = 0.0445, so grain shear equals total
    // shear and theta' lands on 0.047. Rounding may leave a tiny positive excess, hence an
    // absolute tolerance.
    nsed_meyer2(0.01, 0.5, ustar_for(0.047, 0.01) * std::sqrt(9807.0 / (1000.0 * gg)), 0.02, q0);
    EXPECT_ABS(q0, 0.0, 1e-12);
}

TEST_F(BankCapacity, ParkerAndWilcockCroweFunctions) {
    // Branch ends: phi = 1.59 and 1 take the exponential branch; 0.01 gives 0.
    EXPECT_REL(gg_parker(1, 1.59), 0.00218 * std::exp(14.2 * 0.59 - 9.28 * 0.59 * 0.59), 1e-12);
    // The exponent vanishes at phi = 1, leaving the bare coefficient.
    EXPECT_REL(gg_parker(1, 1.0), 0.00218, 1e-12);
    EXPECT_REL(gg_parker(1, 2.0), 11.933 * std::pow(1 - 0.853 / 2.0, 4.5), 1e-12);
    EXPECT_REL(gg_parker(1, 0.5), 0.00218 * std::pow(0.5, 14.2), 1e-12);
    // Exact equality shows a real cutoff: the power law would still give about 1e-31 here.
    EXPECT_EQ(gg_parker(1, 0.01), 0.0);
    EXPECT_REL(gg_parker(2, 1.35), 0.002 * std::pow(1.35, 7.5), 1e-12);
    EXPECT_REL(gg_parker(2, 2.0), 14.0 * std::pow(1 - 0.894 / std::sqrt(2.0), 4.5), 1e-12);
    EXPECT_EQ(gg_parker(2, 0.01), 0.0);

    // Since n = 0.03 is below n', the full shear of 90 acts. In the first formula phi then runs
    // from about 0.26 for the finest class to 0.165 for the coarsest, so all four take the low
    // power-law branch.
    const double us = 0.3, n = 0.03;
    double tr = 0, ee = 0;
    nsed_parker(1, none, none, none, d, 0, 0, 0, us, n, tr, ee, q, 4);
    EXPECT_EQ(tr, 0.0876);
    EXPECT_EQ(ee, 0.907);
    const double taup = grain_shear(us, n, 0.5);
    for (int i = 1; i <= 4; ++i) {
        const double phi = taup / ((s - 1) * gw * d(i)) / (0.0876 * std::pow(d(i) / 0.5, -0.907));
        EXPECT_REL(q(i), gg_parker(1, phi) * std::pow(std::sqrt(taup / 1000.0), 3) / ((s - 1) * gg), 1e-9) << i;
    }
    nsed_parker(2, none, none, none, d, 0, 0, 0, us, n, tr, ee, q, 4);
    EXPECT_REL(tr, 0.0357030, 1e-6);
    // The exponent depends on grain size in this formula, and the value handed back is that of the
    // last class, 0.03 m, about 0.128. The loop below therefore works out its own exponent for
    // each class.
    EXPECT_REL(ee, 0.67 / (1 + std::exp(1.5 - 0.03 / 0.5)), 1e-12);
    for (int i = 1; i <= 4; ++i) {
        const double b = 0.67 / (1 + std::exp(1.5 - d(i) / 0.5));
        const double phi = taup / ((s - 1) * gw * d(i)) / (tr * std::pow(d(i) / 0.5, -b));
        // Equal to the u* cubed form used for the first formula, because gw is 1000 times gg.
        EXPECT_REL(q(i), gg_parker(2, phi) * taup * std::sqrt(taup / 1000.0) / ((s - 1) * gw), 1e-9) << i;
    }
}

// The shear of 62.5 is not reduced at n = 0.035. The excess x is about 4.9 for the finest class
// and falls to -0.21 for the coarsest, so both sides of the threshold are covered.
TEST_F(BankCapacity, WuWangJia) {
    const double us = 0.25, n = 0.035;
    nsed_wu(4, none, none, none, d, us, n, q);
    const double taup = grain_shear(us, n, 0.5);
    for (int i = 1; i <= 4; ++i) {
        const double x = std::pow(d(i) / 0.5, 0.6) * taup / (0.03 * (s - 1) * gw * d(i)) - 1.0;
        const double ref = x > 0 ? 0.0053 * std::pow(x, 2.2) * std::sqrt((s - 1) * gg * std::pow(d(i), 3)) : 0.0;
        EXPECT_REL(q(i), ref, 1e-12) << i;
    }
    // A class of 6 m has its size ratio capped at 10.
    Array1<double> big{6.0}, qb(1);
    // The ratio 6 / 0.5 = 12 is cut to 10; without the cap the hiding factor would be about 4.44
    // instead of 3.98. The large shear velocity of 5 is needed to move so coarse a grain: x comes
    // to about 33.
    nsed_wu(1, none, none, none, big, 5.0, 0.02, qb);
    const double x = std::pow(10.0, 0.6) * 1000.0 * 25.0 / (0.03 * (s - 1) * gw * 6.0) - 1.0;
    EXPECT_REL(qb(1), 0.0053 * std::pow(x, 2.2) * std::sqrt((s - 1) * gg * 216.0), 1e-12);
}

TEST_F(BankCapacity, YangSandAndGravel) {
    const double us = 0.1, n = 0.02, h = 1.5, v = 1.1, sl = 0.001, nu = 1.0e-6;
    Array1<double> dd{0.0002, 0.001, 0.002}, wf{0.025, 0.1, 0.16}, qy(3);
    // Codes 5 and 6 differ only below 2 mm, where 5 subtracts a critical velocity term and 6 does
    // not.
    for (int code : {5, 6}) {
        nsed_yang(3, code, none, none, none, dd, wf, h, v, sl, us, nu, n, qy);
        const double usp = std::sqrt(grain_shear(us, n, 0.5) / 1000.0);
        for (int i = 1; i <= 3; ++i) {
            const double a = std::log10(wf(i) * dd(i) / nu), b = std::log10(usp / wf(i));
            const double re = usp * dd(i) / nu;
            // The Reynolds numbers are 20, 100 and 200, so the first class takes the logarithmic
            // form, about 2.67, and the other two take 2.05.
            const double vcr = re <= 1.2 ? 131.0 : re <= 72.2 ? 2.5 / (std::log10(re) - 0.06) + 0.66 : 2.05;
            double lc;
            double y;
            // The third grain is exactly 2 mm and must count as gravel, which fixes the boundary
            // as inclusive.
            if (1000 * dd(i) >= 2) {
                y = v * sl / wf(i) - vcr * sl;
                lc = 6.681 - 0.633 * a - 4.816 * b + (2.784 - 0.305 * a - 0.282 * b) * std::log10(y);
            } else if (code == 5) {
                y = v * sl / wf(i) - vcr * sl;
                lc = 5.435 - 0.286 * a - 0.457 * b + (1.799 - 0.409 * a - 0.314 * b) * std::log10(y);
            } else {
                y = v * sl / wf(i);
                lc = 5.165 - 0.153 * a - 0.297 * b + (1.780 - 0.360 * a - 0.480 * b) * std::log10(y);
            }
            const double cw = y > 0 ? 1e-6 * std::pow(10.0, lc) : 0.0;
            // Turns a weight fraction into a volume rate per unit width: cw / (cw + (1 - cw) s) is
            // the sediment's share of the mixture volume, and h v is the flow. A cw of 0.001 gives
            // a share of about 0.000378.
            EXPECT_REL(qy(i), cw * h * v / (cw + (1 - cw) * s), 1e-12) << code << " " << i;
        }
    }
    // No fall velocity: capacity 0 (the logarithms would be undefined).
    Array1<double> w0{0.0}, d0{0.001}, q0{-1.0};
    nsed_yang(1, 5, none, none, none, d0, w0, h, v, sl, us, nu, n, q0);
    EXPECT_EQ(q0(1), 0.0);
}

}  // namespace bank_capacity_tests
}  // namespace wep
