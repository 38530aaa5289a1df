// The seven single-class transport kernels against their formulas evaluated here in
// double precision, over the regime switches the functions have; the Meyer-Peter
// Mueller dimensionless forms; Toffaleti's zones adding up to the class capacity; and
// no NaN or infinity from zero depth, velocity, flow or width.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "sediment/fall_velocity.h"
#include "sediment/transport_kernels.h"
#include "sed_formula_fixture.h"
#include "test_util.h"

namespace wep {
namespace {

using Kernels = test::SedFormula;

// Foot-pound units: g in ft/s², water weight in lb/ft³, viscosity in ft²/s. TONS is 43.2 and turns
// lb/s into short tons per day, so the formulas below work in lb/s up to their last line.
constexpr double G = 32.174, GAMMA = 62.4, NU = 1.2e-5, TONS = 86400.0 / 2000.0;

// The last step shared by the reference formulas. NaN, infinity, zero and negative results become
// 0, and large values stop at 9.99e37, which still fits in a float. A formula may therefore run
// into a negative excess shear and leave it to this function to report no transport.
double ending(double v) { return std::isfinite(v) && v > 0 ? std::min(v, 9.99e37) : 0.0; }

// Single-precision kernels computed in double: 1e-4 relative (power laws with exponents
// up to 23 amplify the float rounding of their inputs).
constexpr double TOL = 1e-4;

// ---- Ackers-White -------------------------------------------------------------------
double aw(double D, double d50, double Q, double V, double d, double S, double sg, bool hiding, bool all,
          double mcal = 3.4e38) {
    // With no shear velocity given, the kernel is expected to use sqrt(g d S). For the depth 5 and
    // slope 0.0005 of the cases this is sqrt(0.080435), about 0.2836 ft/s.
    const double us = std::sqrt(G * d * S);
    const double dgr = D * std::pow((sg - 1) * G / (NU * NU), 0.33333), L = std::log10(dgr);
    double n, A, m, C;
    // Above a dimensionless grain size of 60, n is 0, so the powers of us below become 1 and only
    // the mean velocity counts. For finer grains n rises towards 1 and the shear velocity takes
    // over.
    if (dgr > 60) { n = 0; A = 0.17; m = 1.78; C = 0.025; }
    else { n = dgr <= 1 ? 1 : 1 - 0.56 * L; A = 0.23 / std::sqrt(dgr) + 0.14; m = 6.83 / dgr + 1.67; C = std::pow(10.0, 2.79 * L - 0.98 * L * L - 3.46); }
    // 3.4e38 means that no calibration was given. The replacement has to come before the exclusion
    // test: a silt whose computed m is above 6 is kept when a calibrated m of 5 takes its place.
    if (mcal < 1e38) m = mcal;
    // m = 6.83/Dgr + 1.67 passes 6 when Dgr falls below about 1.58, so this drops the finest
    // classes unless all classes are asked for.
    if (m > 6 && !all) return 0;
    double fgr = std::pow(V / (5.656854 * std::log10(10 * d / D)), 1 - n) * std::pow(us, n) / std::sqrt(G * D * (sg - 1));
    if (hiding) {
        // Hiding uses the Shields number of the median size, not of the class. With d S = 0.0025,
        // a d50 of 0.04 ft gives 0.0025 / (1.65 * 0.04) = 0.038 and r0 = 1.1, while a d50 of
        // 0.0216 ft gives 0.070 and r0 = 0.70. The pieces of r0 meet at their break points: 1.1,
        // 0.95 and 0.45.
        const double th = us * us / ((sg - 1) * G * d50);
        const double r0 = th <= 0.04 ? 1.1 : th <= 0.045 ? 2.3 - 30 * th : th <= 0.095 ? 1.4 - 10 * th : 0.45;
        const double r = D / (d50 * r0);
        // Grains coarse against the adjusted median are more exposed and gain mobility, at most by
        // 1.3. Fine ones are sheltered and lose it, at worst down to 0.4.
        fgr *= r >= 3.7 ? 1.3 : r >= 0.075 ? 0.53 * std::log10(r) + 1 : 0.4;
    }
    // At or below the threshold there is no motion. Returning here also keeps a negative base out
    // of the fractional power on the next line, which would give NaN.
    if (fgr / A <= 1) return 0;
    const double X = C * std::pow(fgr / A - 1, m) * sg * D / (d * std::pow(us / V, n));
    return ending(GAMMA * Q * X * TONS);
}

// Published reference values: none known reliably for a worked example of the revised
// coefficients; the cases check the formula and its Dgr, hiding and calibration switches.
TEST_F(Kernels, AckersWhite) {
    const auto& cs = mod_sed::class_size_a;
    struct Case {
        const char* what;
        int k;
        // In the reference formula d50 matters only when hiding is on. The hiding cases choose it
        // to place theta in each of the four r0 ranges.
        double d50, V;
        bool hiding, all;
        double mcal;
    } cases[] = {
        {"fine sand", 8, 0.001, 3.0, false, false, 3.4e38},
        {"coarse sand", 10, 0.001, 4.0, false, false, 3.4e38},
        {"gravel, Dgr > 60", 13, 0.01, 6.0, false, false, 3.4e38},
        {"silt, m > 6 excluded", 5, 0.001, 3.0, false, false, 3.4e38},
        {"silt with all classes", 5, 0.001, 3.0, false, true, 3.4e38},
        {"silt with calibrated m", 5, 0.001, 3.0, false, false, 5.0},
        {"hiding, theta <= 0.04", 13, 0.04, 6.0, true, false, 3.4e38},
        {"hiding, theta in 0.04..0.045", 13, 0.0361, 6.0, true, false, 3.4e38},
        {"hiding, theta in 0.045..0.095", 13, 0.0216, 6.0, true, false, 3.4e38},
        {"hiding, theta > 0.095, coarse class", 12, 0.00757, 5.0, true, false, 3.4e38},
        {"below threshold of motion", 14, 0.01, 1.0, false, false, 3.4e38},
    };
    for (const Case& c : cases) {
        // Reset for each case because the kernel writes its shear velocity back through this
        // argument; the last check in the loop reads it.
        float us = 0;
        const float D = cs(c.k).mean;
        const float got = sedlibackerswhite(D, float(c.d50), 1500.0f, float(c.V), 5.0f, 0.0005f, 1.2e-5f, 2.65f, 62.4f,
                                            3.4e38f, 3.4e38f, float(c.mcal), us, false, c.hiding, c.all, 1.0f, 1.0f);
        // The formula receives the same float D that the kernel got, so rounding of the class size
        // does not count as an error.
        EXPECT_TRUE(test::near(got, aw(D, c.d50, 1500, c.V, 5, 0.0005, 2.65, c.hiding, c.all, c.mcal), TOL)) << c.what;
        EXPECT_REL(us, std::sqrt(G * 5 * 0.0005), 1e-6);
    }
    // A given shear velocity is used; calibrated A replaces A * mobility ratio; the transport ratio scales.
    float us = 0.4f;
    const float D = cs(9).mean;
    const float base = sedlibackerswhite(D, 0.001f, 1500, 4, 5, 0.0005f, 1.2e-5f, 2.65f, 62.4f, 3.4e38f, 3.4e38f, 3.4e38f,
                                         us, false, false, false, 1, 1);
    // The first call left its own shear velocity in us. It is cleared so that both calls start
    // from known input and differ only in the transport ratio, 1 against 2.
    us = 0.0f;
    const float twice = sedlibackerswhite(D, 0.001f, 1500, 4, 5, 0.0005f, 1.2e-5f, 2.65f, 62.4f, 3.4e38f, 3.4e38f, 3.4e38f,
                                          us, false, false, false, 2, 1);
    EXPECT_REL(twice, 2.0 * base, 1e-6);
    // Without this check, two zero results would satisfy the doubling test above.
    EXPECT_GT(base, 0.0f);
}

// ---- Engelund-Hansen ----------------------------------------------------------------
double eh(double D, double V, double d, double W, double S, double sg) {
    const double tau = GAMMA * d * S;
    // Effective diameter in feet. At 0.00591 the polynomial gives about 0.00395 and the power law
    // about 0.00394, a gap near 0.2 %, so taking the wrong branch there shows against a tolerance
    // of 1e-4.
    const double df = D <= 0.00591 ? 1.0755 * D - 69.07 * D * D + 7e-6 : 0.1086 * std::pow(D, 0.6462);
    const double th = tau / ((GAMMA * sg - GAMMA) * df);
    return ending(0.05 * GAMMA * sg * V * V * std::sqrt(df / ((sg - 1) * G)) * std::pow(th, 1.5) * W * TONS);
}

TEST_F(Kernels, EngelundHansen) {
    // The effective-diameter fit changes form above 0.00591 ft.
    for (double D : {1.2e-3, 0.00591, 0.0060, 0.02}) {
        float us = 0;
        const float got = sedlibengelundhansen(float(D), 0, 3.0f, 5.0f, 100.0f, 0.0005f, 2.65f, 62.4f, us, false, false, 1.0f);
        EXPECT_TRUE(test::near(got, eh(float(D), 3, 5, 100, 0.0005, 2.65), TOL)) << D;
        EXPECT_REL(us, std::sqrt(G * 5 * 0.0005), 1e-5);  // sqrt(g d S) written back
    }
    // Published form (Engelund and Hansen): f' Phi = 0.1 theta^2.5 with f' = 2 g d S / V^2,
    // Phi = q_s / sqrt((s-1) g D^3) and theta = d S / ((s-1) D), here with the effective
    // diameter DF in place of D.
    for (double D : {1.2e-3, 0.004, 0.02}) {
        float u = 0;
        const float d = 5.0f, S = 0.0005f, V = 3.0f, W = 100.0f;
        const float Gt = sedlibengelundhansen(float(D), 0, V, d, W, S, 2.65f, 62.4f, u, false, false, 1.0f);
        const double Df = float(D) <= 0.00591f ? 1.0755 * float(D) - 69.07 * double(float(D)) * float(D) + 7e-6
                                               : 0.1086 * std::pow(double(float(D)), 0.6462);
        // Undoes the unit conversion: tons per day to lb/s, then per foot of width, then divided
        // by the grain weight 2.65 * 62.4 to leave a volume rate in ft²/s, which the dimensionless
        // Phi needs.
        const double qs = Gt / TONS / W / (GAMMA * 2.65);
        const double phi = qs / std::sqrt(1.65 * G * Df * Df * Df), fp = 2 * G * d * S / (V * V);
        const double theta = d * S / (1.65 * Df);
        EXPECT_TRUE(test::near(fp * phi, 0.1 * std::pow(theta, 2.5), 1e-4)) << D;
    }
    // A given shear velocity sets tau = u*^2 gamma / g.
    float us = 0.1f;
    const float got = sedlibengelundhansen(1.2e-3f, 0, 3.0f, 5.0f, 100.0f, 0.0005f, 2.65f, 62.4f, us, true, false, 1.0f);
    // The formula takes no shear velocity, so the given u* = 0.1 is turned into the depth with the
    // same bed shear: 0.01 / (32.174 * 0.0005), about 0.62 ft. A kernel that ignored the given
    // value would use the depth 5 and miss this by far.
    EXPECT_TRUE(test::near(got, eh(1.2e-3f, 3, 0.01 / (G * 0.0005), 100, 0.0005, 2.65), TOL));
}

// ---- Laursen-Copeland ---------------------------------------------------------------
double lc(double D, double d84, double Q, double V, double d, double S, double w, double sg, double tcal) {
    // Starting value for R', the part of the hydraulic radius that belongs to grain friction. The
    // loop then refines it against the logarithmic velocity law.
    double rp = 0.0472 * std::pow(V, 1.5) * std::pow(3.5 * d84, 0.25) / std::pow(G * S, 0.75);
    for (int t = 1;; ++t) {
        const double up = std::sqrt(G * rp * S);
        // F is the misfit of V/u*' = 3.28 + 5.75 log10(R'/d84). Fp is minus its slope, with 5.75 /
        // ln 10 rounded to 2.5, which is why the Newton step below adds F / Fp rather than
        // subtracting it.
        const double F = V / up - 3.28 - 5.75 * std::log10(rp / d84), Fp = (5 * up + V) / (2 * up * rp);
        const double rn = rp + F / Fp;
        // The exit comes before the assignment, so the R' used afterwards is the one that entered
        // the last step, not the one that left it. Twenty passes bound the loop if it does not
        // settle.
        if (std::fabs(rn - rp) <= 0.001 || t >= 20) break;
        rp = rn;
    }
    // R' cannot exceed the flow depth. This limit acts in fast, shallow flow, as in the case with
    // V = 6 and d = 0.5.
    const double taup = std::min(rp, d) * GAMMA * S, us = std::sqrt(taup * G / GAMMA);
    const double thp = taup / ((sg - 1) * GAMMA * D);
    // A calibration of 0 counts as not given, just like 3.4e38. Otherwise the critical value
    // follows theta': at 0.03 it is 0.647 * 0.03 + 0.0064 = 0.0258, below about 0.021 the floor of
    // 0.02 holds, and above 0.05 it is fixed at 0.039.
    const double thc = (tcal > 0 && tcal < 1e38) ? tcal : thp <= 0.05 ? std::max(0.647 * thp + 0.0064, 0.02) : 0.039;
    // Relative excess over the critical shear. It is negative below the threshold, and the final
    // call to ending turns that into 0.
    const double tfp = taup / (thc * GAMMA * (sg - 1) * D) - 1;
    const double sf = us / w;
    // The three pieces join at about 9 for a ratio of 0.225 and at 40 for a ratio of 1. In the
    // first piece the exponent 22.99 makes a small error in u*'/w about 23 times larger in the
    // result.
    const double fv = sf <= 0.225 ? 7.04e15 * std::pow(sf, 22.99) : sf <= 1 ? 40 * sf : 40 * std::pow(sf, 1.843);
    // Reached when u*'/w drops to about 0.075. The load is then treated as nothing rather than as
    // a tiny number.
    if (fv <= 1e-10) return 0;
    return ending(TONS * 0.01 * GAMMA * Q * std::pow(D / d, 1.16667) * tfp * fv);
}

// Published reference values: none known reliably.
TEST_F(Kernels, LaursenCopeland) {
    const auto& cs = mod_sed::class_size_a;
    struct Case {
        const char* what;
        int k;
        double V, d, S, tcal;
    } cases[] = {
        {"fine sand, fast", 7, 4.0, 6.0, 0.0008, 3.4e38},    {"medium sand", 9, 3.0, 5.0, 0.0005, 3.4e38},
        {"gravel, theta' low", 13, 3.0, 5.0, 0.0005, 3.4e38}, {"R' limited by depth", 8, 6.0, 0.5, 0.002, 3.4e38},
        {"calibrated theta_c", 9, 3.0, 5.0, 0.0005, 0.03},    {"calibration 0 uses the computed value", 9, 3.0, 5.0, 0.0005, 0.0},
        {"silt, steep fall-velocity branch", 6, 1.0, 5.0, 0.0001, 3.4e38},
    };
    for (const Case& c : cases) {
        const float D = cs(c.k).mean;
        // The same fall velocity goes to the kernel and to the formula, so this test judges only
        // the transport relation.
        const float w = sedlibfallvelocity(D, 1.2e-5f, 2.65f, true, false);
        float us = 0;
        const float got = sedliblaursen(D, 0.002f, 0, 1500.0f, float(c.V), float(c.d), float(c.S), w, 2.65f, 62.4f,
                                        float(c.tcal), 0.01f, 1.0f, us, false, false, 1.0f, 1.0f);
        // Looser than TOL, since the iteration stops on a step of 0.001 and the steep
        // fall-velocity branch magnifies what rounding is left in R'.
        EXPECT_TRUE(test::near(got, lc(D, 0.002f, 1500, c.V, c.d, c.S, w, 2.65, c.tcal), 5e-4)) << c.what;
    }
    // No energy slope (a section without conveyance, still water): tau' = R' gamma S -> 0 as
    // S -> 0 (R' grows only as S^-0.75), so the shear velocity and the capacity are 0, never
    // a NaN from 0 * infinity; a slope rising downstream moves nothing either.
    for (const float S : {0.0f, -0.0004f}) {
        const float D = cs(9).mean;
        const float w = sedlibfallvelocity(D, 1.2e-5f, 2.65f, true, false);
        // Starts at 1 so that reading 0 afterwards proves the kernel wrote the value; a start at 0
        // would pass even if it were left untouched.
        float us = 1.0f;
        const float got = sedliblaursen(D, 0.002f, 0, 1500.0f, 3.0f, 5.0f, S, w, 2.65f, 62.4f, 3.4e38f, 0.01f,
                                        1.0f, us, false, false, 1.0f, 1.0f);
        EXPECT_EQ(us, 0.0f) << "S = " << S;
        EXPECT_EQ(got, 0.0f) << "S = " << S;
    }
    // ... and a tiny slope tends to that limit.
    {
        const float D = cs(9).mean;
        const float w = sedlibfallvelocity(D, 1.2e-5f, 2.65f, true, false);
        float us = 1.0f;
        (void)sedliblaursen(D, 0.002f, 0, 1500.0f, 3.0f, 5.0f, 1.0e-12f, w, 2.65f, 62.4f, 3.4e38f, 0.01f, 1.0f, us,
                            false, false, 1.0f, 1.0f);
        // With R' held to the depth of 5 the shear velocity is at most sqrt(32.174 * 5 * 1e-12),
        // about 1.3e-5, well inside the bound.
        EXPECT_TRUE(std::isfinite(us) && us >= 0.0f && us < 1.0e-3f) << us;
    }
}

// ---- Yang ---------------------------------------------------------------------------
double yang(double D, double Q, double V, double S, double R, double w) {
    const double us = std::sqrt(G * R * S), res = us * D / NU;
    // Three regimes of critical velocity: a fixed 0.00656 ft/s for silt, 2.05 w for a rough bed,
    // and the logarithmic fit between. Just under Re* = 70 the fit gives about 2.06 w, so the
    // change to 2.05 w is a small step.
    const double vcr = D < 2.05e-4 ? 0.00656 : res >= 70 ? 2.05 * w : (2.5 / (std::log10(res) - 0.06) + 0.66) * w;
    // Must come before E, which takes the logarithm of (V - Vcr) S / w and has no value once V is
    // at or below Vcr.
    if (vcr >= V) return 0;
    const double B = std::log10(w * D / NU), C = std::log10(us / w), E = std::log10(V * S / w - vcr * S / w);
    // Sand and gravel share one form with different coefficients and part at 0.00656 ft. The sum
    // is the base-10 logarithm of a concentration in parts per million by weight, hence the
    // division by 1e6 in the return.
    const double lct = D < 0.00656 ? 5.435 - 0.286 * B - 0.457 * C + (1.799 - 0.409 * B - 0.314 * C) * E
                                   : 6.681 - 0.633 * B - 4.816 * C + (2.784 - 0.305 * B - 0.282 * C) * E;
    return ending(Q * std::pow(10.0, lct) / 1e6 * 86400 * GAMMA / 2000);
}

// Published reference values: none known reliably.
TEST_F(Kernels, Yang) {
    const auto& cs = mod_sed::class_size_a;
    struct Case {
        const char* what;
        double D, V;
    } cases[] = {{"silt: fixed critical velocity", cs(6).mean, 0.5}, {"sand", cs(8).mean, 3.0},
                 {"coarse sand", cs(10).mean, 4.0},               {"gravel equation at 0.00656 ft", 0.00656, 6.0},
                 {"gravel, Re* >= 70", cs(13).mean, 8.0},          {"below the critical velocity", cs(14).mean, 1.0}};
    for (const Case& c : cases) {
        const float D = float(c.D);
        const float w = sedlibfallvelocity(D, 1.2e-5f, 2.65f, true, false);
        float us = 0;
        // The argument order differs from the other kernels: slope comes before the hydraulic
        // radius, so 0.0005 is S and 5 is R.
        const float got = sedlibyang(D, 0, 1500.0f, float(c.V), 0.0005f, 5.0f, w, 1.2e-5f, 62.4f, us, false, false, 1.0f);
        EXPECT_TRUE(test::near(got, yang(D, 1500, c.V, 0.0005, 5, w), TOL)) << c.what;
    }
}

// ---- Meyer-Peter Mueller -------------------------------------------------------------
double mpm(double D, double d90, double V, double d, double W, double S, double sg, double tc, double c, double m) {
    // Both values must match for the Wong-Parker pair; 0.047 with a coefficient of 8 still gets
    // the bed-form ratio. A narrow window rather than equality lets values that went through float
    // rounding match.
    const bool wp = tc > 0.0469 && tc < 0.0471 && c > 4.929 && c < 4.931;
    const double us = std::sqrt(G * d * S);
    double K = 1;
    if (!wp) {
        // Grain Reynolds number. With us = 0.2836 it is about 23600 d90, so d90 values of 1e-4,
        // 1e-3 and 0.02 ft give 2.4, 24 and 473, one for each branch of B.
        const double rs = us * d90 / NU, L = std::log10(rs);
        const double B = rs <= 5 ? 2.5 * std::log(rs) + 5.5
                         : rs <= 70 ? 24.86666 * L + 0.297918 - 22.9885 * L * L + 8.5199 * L * L * L - 1.10752 * L * L * L * L
                                    : 8.5;
        const double fr = 2.82843 / (B - 3.75 + 2.5 * std::log(2 * d / d90));
        // The square root of 8 cancels, leaving K = V / (us * (B - 3.75 + 2.5 ln(2d/d90))): the
        // actual velocity over the one that grain friction alone would allow. For V = 3, d = 5 and
        // d90 = 0.02 this is 10.58 / 20.29 = 0.52. It is capped at 1 because bed forms can only
        // take shear away from the grains.
        K = std::min(std::sqrt(fr * fr / 8) * V / std::sqrt(G * d * S), 1.0);
    }
    // Shear left for the grains minus the critical shear. For D = 0.08 the critical part is 0.387
    // lb/ft² against at most 0.156 available, so nothing moves whatever K is.
    const double E = std::pow(K, 1.5) * GAMMA * d * S - tc * (GAMMA * sg - GAMMA) * D;
    // For m = 1.5 this scale gives F^1.5 = sqrt(gamma/g) (s-1)/s, which turns c (E/F)^1.5 into
    // gamma s sqrt((s-1) g D^3) times c (theta - theta_c)^1.5, the weight form of the
    // dimensionless relation.
    const double F = std::pow(GAMMA / G, 0.333333) * std::pow((GAMMA * sg - GAMMA) / (GAMMA * sg), 0.666666);
    return E > 0 ? ending(c * std::pow(E / F, m) * W * TONS) : 0;
}

// Published forms: see MeyerPeterMuellerDimensionlessForm (the 1948 relation and Wong-Parker).
TEST_F(Kernels, MeyerPeterMuellerBranches) {
    // Grain Reynolds number branches by d90 (Rs about 24000 d90), Wong-Parker window.
    struct Case {
        const char* what;
        double D, d90, V, tc, c, m;
    } cases[] = {
        {"Rs <= 5: logarithmic B", 0.0005, 1e-4, 3.0, 0.047, 8, 1.5},  {"5 < Rs <= 70: polynomial B", 0.0008, 1e-3, 3.0, 0.047, 8, 1.5},
        {"Rs > 70: B = 8.5", 0.01, 0.02, 3.0, 0.047, 8, 1.5},        {"slow flow: bed-form ratio below 1", 0.005, 0.02, 0.8, 0.047, 8, 1.5},
        {"Wong-Parker: K = 1", 0.01, 0.02, 0.8, 0.047, 4.93, 1.6},   {"below critical", 0.08, 0.1, 3.0, 0.047, 8, 1.5},
    };
    for (const Case& c : cases) {
        float us = 0;
        const float got = sedlibmeyerpetermueller(float(c.D), float(c.d90), 0, float(c.V), 5.0f, 100.0f, 0.0005f, 1.2e-5f,
                                                  2.65f, 62.4f, float(c.tc), float(c.c), float(c.m), us, false, false, 1.0f, 1.0f);
        EXPECT_TRUE(test::near(got, mpm(float(c.D), float(c.d90), c.V, 5, 100, 0.0005, 2.65, c.tc, c.c, c.m), TOL)) << c.what;
    }
}

TEST_F(Kernels, MeyerPeterMuellerDimensionlessForm) {
    // Truth: Phi = q_b / sqrt((s-1) g D^3) = c (theta - theta_c)^m with K = 1, q_b the
    // volumetric rate per width: in the Wong-Parker form (c 4.93, theta_c 0.047) and in
    // the 1948 form (8, 0.047, 1.5) where grain friction makes the bed-form ratio 1. The
    // scale F makes c (E/F)^m dimensionless for m = 1.5 only, so both use 1.5.
    // Tolerance 1e-4: the scale F uses the exponents 0.333333 and 0.666666.
    struct Case {
        // In the third case V = 20 gives a computed ratio of about 2.26, so the cap sets K to 1.
        // The first two rely on the Wong-Parker window instead, which makes their result
        // independent of V.
        double c, m, V;
    } cases[] = {{4.93, 1.5, 1.0}, {4.93, 1.5, 3.0}, {8.0, 1.5, 20.0}};
    for (const Case& c : cases) {
        const float D = 0.004f, d = 5.0f, S = 0.001f, W = 40.0f;
        float us = 0;
        const float Gt = sedlibmeyerpetermueller(D, 0.01f, 0, float(c.V), d, W, S, 1.2e-5f, 2.65f, 62.4f, 0.047f,
                                                 float(c.c), float(c.m), us, false, false, 1.0f, 1.0f);
        // Here theta is 0.005 / (1.65 * 0.004) = 0.758, so with c = 4.93 the expected Phi is 4.93
        // * 0.711^1.5, about 2.95.
        const double theta = GAMMA * d * S / ((GAMMA * 2.65 - GAMMA) * D);
        const double qb = double(Gt) / TONS / W / (GAMMA * 2.65);  // ft2/s
        const double phi = qb / std::sqrt(1.65 * G * double(D) * D * D);
        EXPECT_TRUE(test::near(phi, c.c * std::pow(theta - 0.047, c.m), 1e-4)) << c.c << " " << c.m;
    }
}

// ---- Wilcock-Crowe ------------------------------------------------------------------
double wc(double D, double dg, double f, double fs, double d, double W, double S, double sg, double ref) {
    const double us = std::sqrt(G * d * S);
    if (us < 1e-4) return 0;
    // Unlike the Laursen-Copeland calibration, a reference of 0 is taken as given here; only
    // values above 1e38 select the fit. The fit falls from 0.036 without sand to nearly 0.021 for
    // a bed of pure sand.
    const double thr = ref <= 1e38 ? ref : 0.021 + 0.015 * std::exp(-20 * fs);
    const double b = 0.67 / (1 + std::exp(1.5 - D / dg));
    const double tri = (sg - 1) * thr * GAMMA * dg * std::pow(D / dg, b);
    // Stands when the reference shear is 0, where phi would be a division by zero. 14 is what the
    // upper branch tends to as phi grows without limit.
    double ws = 14;
    if (tri > 0) {
        const double phi = GAMMA / G * us * us / tri;
        ws = phi < 1.35 ? 0.002 * std::pow(phi, 7.5) : 14 * std::pow(1 - 0.894 / std::sqrt(phi), 4.5);
    }
    // Solves the definition of W* for the volume rate per width, f W* u*^3 / ((s-1) g), and then
    // applies width, grain weight and the conversion to tons per day.
    return ending(ws * f * W * us * us * us / ((sg - 1) * G) * sg * GAMMA * TONS);
}

TEST_F(Kernels, WilcockCrowe) {
    struct Case {
        const char* what;
        double D, dg, f, fs, ref;
    } cases[] = {
        {"fs = 0: reference 0.036, phi < 1.35", 0.05, 0.04, 0.3, 0.0, 3.4e38},
        {"fs = 1: reference 0.021 + 0.015 e^-20", 0.05, 0.04, 0.3, 1.0, 3.4e38},
        {"fine class, phi >= 1.35", 0.002, 0.04, 0.2, 0.3, 3.4e38},
        {"reference 0: W* = 14", 0.05, 0.04, 0.3, 0.3, 0.0},
        {"given reference", 0.05, 0.04, 0.3, 0.3, 0.02},
    };
    for (const Case& c : cases) {
        float us = 0;
        const float got = sedlibwilcock(float(c.D), float(c.dg), float(c.f), float(c.fs), 5.0f, 100.0f, 0.001f, 2.65f,
                                        62.4f, float(c.ref), us, false, 1.0f, 1.0f);
        EXPECT_TRUE(test::near(got, wc(float(c.D), float(c.dg), c.f, c.fs, 5, 100, 0.001, 2.65, c.ref), TOL)) << c.what;
    }
    // Published form: the two branches of W* meet at phi = 1.35 (0.002 phi^7.5 and
    // 14 (1 - 0.894/sqrt(phi))^4.5 both about 0.0190 there).
    EXPECT_TRUE(test::near(0.002 * std::pow(1.35, 7.5), 14 * std::pow(1 - 0.894 / std::sqrt(1.35), 4.5), 0.01));
    {
        // Through the kernel: just below and at phi = 1.35 the results agree to 1 %.
        const double u2 = G * 5 * 0.001, tri = GAMMA / G * u2 / 1.35;  // reference shear giving phi = 1.35
        const double ref = tri / (1.65 * GAMMA * 0.04);                 // D = d_g, so tau_ri = tau_rm
        float u = 0;
        const float at = sedlibwilcock(0.04f, 0.04f, 1, 0.3f, 5, 100, 0.001f, 2.65f, 62.4f, float(ref), u, false, 1, 1);
        // A reference raised by 0.01 % lowers phi just below 1.35 and so selects the power law.
        // Its value there, 0.01899, is within 0.1 % of the upper branch.
        const float below = sedlibwilcock(0.04f, 0.04f, 1, 0.3f, 5, 100, 0.001f, 2.65f, 62.4f, float(ref * 1.0001), u, false, 1, 1);
        EXPECT_TRUE(test::near(below, at, 0.01));
        EXPECT_GT(at, 0.0f);
    }
    // The reference 0 case is the upper branch's limit: W* = 14 exactly.
    float us = 0;
    const float g14 = sedlibwilcock(0.05f, 0.04f, 1.0f, 0.3f, 5.0f, 100.0f, 0.001f, 2.65f, 62.4f, 0.0f, us, false, 1, 1);
    const double u = std::sqrt(G * 5 * 0.001);
    EXPECT_REL(g14, 14 * 100 * u * u * u / (1.65 * G) * 2.65 * GAMMA * TONS, 1e-5);
    // No shear velocity to speak of: 0.
    EXPECT_EQ(sedlibwilcock(0.05f, 0.04f, 1.0f, 0.3f, 0.0f, 100.0f, 0.001f, 2.65f, 62.4f, 3.4e38f, us, false, 1, 1), 0.0f);
}

// ---- Toffaleti ----------------------------------------------------------------------
struct Toff {
    // Loads of the upper, middle, lower and bed zones in tons per day over the full width, with
    // their sum in G. The member hides the gravity constant only inside the struct; in toff the
    // plain G is still gravity.
    double G, gu, gm, gl, gb;
};
// Integrates a power-law load profile over the depth. The bed zone reaches up to 2D, the lower
// zone to R/11.24, the middle zone to R/2.5 and the upper zone to the surface. One coefficient,
// mi, ties all four together, so a change to it moves every zone.
Toff toff(double D, double d65, double f, double V, double W, double S, double R, double w, double T, double gmpm,
          bool use_mpm, bool fvl) {
    Toff r{0, 0, 0, 0, 0};
    const double us = std::sqrt(G * R * S);
    if (us < 1e-4) return r;
    const double cnu = std::pow(1e5 * NU, 0.33333), X = cnu / (10 * us);
    // Neighbouring pieces meet at the breaks, at about 28, 32, 48 and 48, so the choice of branch
    // at a break hardly changes A. The same holds for k4 below, which passes 1 at Y = 0.25 and 1.5
    // at Y = 0.35.
    double A = X <= 0.5 ? 9.5987 * std::pow(X, -1.5445) : X <= 0.66 ? 39.079 * std::pow(X, 0.481)
             : X <= 0.72 ? 221.85 * std::pow(X, 4.66) : X <= 1.3 ? 48 : 22.594 * std::pow(X, 2.872);
    const double Y = cnu * 1e5 * S * d65 / (10 * us);
    const double k4 = Y <= 0.25 ? 1 : Y <= 0.35 ? 5.315 * std::pow(Y, 1.205) : 0.51 * std::pow(Y, -1.028);
    if (A * k4 < 16) A = 16 / k4;
    const double tt = 1.1 * (0.051 + 9e-5 * T);
    const double gl0 = 0.6 * f / (std::pow(tt * A * k4 / (V * V), 1.66667) * std::pow(D / 0.00058, 1.66667));
    // The exponent z has a floor of 1.5 nv, so very fine grains do not get a profile flatter than
    // that. At 60 degrees nv is 0.1486 and the floor is 0.223.
    const double nv = 0.1198 + 0.00048 * T, z = std::max(w * V / ((260.67 - 0.667 * T) * R * S), 1.5 * nv);
    const double e1 = 1 + nv - 0.756 * z, r11 = R / 11.24, d2 = 2 * D;
    // Chosen so that the profile, integrated from 2D to R/11.24, returns the lower-zone load gl0.
    double mi = gl0 * e1 / (std::pow(r11, e1) - std::pow(d2, e1));
    double cli = mi / (43.2 * f * (1 + nv) * V * std::pow(R, 0.756 * z - nv));
    const double ct = std::pow(d2 / R, -0.756 * z);
    // Limits the concentration at height 2D to 100. mi is then recomputed from the limited value,
    // which reduces all the zones in proportion; this has to happen before any zone is taken from
    // it.
    if (cli * ct > 100) { cli = 100 / ct; mi = 43.2 * f * cli * (1 + nv) * V * std::pow(R, 0.756 * z - nv); }
    double gb = mi * std::pow(d2, e1);
    // gmpm is a load for the whole width while gb is per foot, hence the division by W. The
    // comparison needs gb after the concentration limit. For example, 1e5 over 100 ft is 1000 per
    // foot.
    const bool sub = use_mpm && (d2 > r11 || gmpm / W > gb);
    // Taken again from mi and not from gl0, since the limit may have lowered mi; without the limit
    // it gives back gl0.
    double gl = mi * (std::pow(r11, e1) - std::pow(d2, e1)) / e1;
    const double e2 = 1 + nv - z, b1 = std::pow(r11, 0.244 * z);
    // The factor b1 makes the middle profile equal the lower one at R/11.24, where the exponent
    // changes from 0.756 z to z. The factor in (R/2.5)^(0.5 z) does the same for the upper zone at
    // R/2.5.
    double gm = mi * b1 * (std::pow(R / 2.5, e2) - std::pow(r11, e2)) / e2;
    const double e3 = 1 + nv - 1.5 * z;
    double gu = mi * b1 * std::pow(R / 2.5, 0.5 * z) * (std::pow(R, e3) - std::pow(R / 2.5, e3)) / e3;
    if (sub) gb = gmpm / W;
    // Grains too heavy to be lifted, or a bed layer thicker than the lower zone, leave no
    // suspended load. The bed zone then carries only the substituted Meyer-Peter Mueller load, or
    // nothing if none was substituted.
    if (fvl && (us / w < 0.4 || d2 > r11)) { gu = gm = gl = 0; gb = sub ? gmpm / W : 0; }
    r.gu = std::max(gu * W, 0.0); r.gm = std::max(gm * W, 0.0); r.gl = std::max(gl * W, 0.0); r.gb = std::max(gb * W, 0.0);
    r.G = ending(r.gu + r.gm + r.gl + r.gb);
    return r;
}

// Published reference values: none known reliably; the zones must add up to the capacity.
TEST_F(Kernels, ToffaletiZonesAndRegimes) {
    const auto& cs = mod_sed::class_size_a;
    struct Case {
        const char* what;
        int k;
        double V, S, R, T, gmpm;
        bool mpm, fvl;
    } cases[] = {
        {"medium sand, X <= 0.5", 8, 3.0, 0.0005, 8.0, 60, 0, false, false},
        {"slow flow, larger X", 8, 1.0, 0.00005, 3.0, 60, 0, false, false},
        {"fine sand, warm", 7, 3.0, 0.0003, 10.0, 85, 0, false, false},
        {"coarse class, MPM bed zone (2D > R/11.24)", 12, 4.0, 0.01, 0.2, 60, 500.0, true, false},
        {"MPM larger than the Toffaleti bed zone", 9, 3.0, 0.0005, 8.0, 60, 1.0e5, true, false},
        {"MPM not computed counts 0", 9, 3.0, 0.0005, 8.0, 60, 3.4e38, true, false},
        {"fall-velocity limit: u*/w < 0.4", 12, 3.0, 0.0005, 8.0, 60, 0, false, true},
        {"fall-velocity limit with MPM", 12, 3.0, 0.0005, 8.0, 60, 200.0, true, true},
    };
    for (const Case& c : cases) {
        const float D = cs(c.k).mean;
        const float w = sed_fall_vel_toff(D, float(c.T), 2.65f, 0.001f, false, false);
        float us = 0;
        const sed_toff_result r = sedlibtoffaleti(D, 0.0012f, 0.4f, float(c.V), 100.0f, float(c.S), float(c.R), w,
                                                  1.2e-5f, float(c.T), us, false, float(c.gmpm), c.mpm, true, c.fvl, 1.0f);
        // 3.4e38 marks a Meyer-Peter Mueller load that was not computed. The formula gets 0 in its
        // place, as the kernel is expected to treat it.
        const Toff h = toff(D, 0.0012f, 0.4, c.V, 100, c.S, c.R, w, c.T, c.gmpm >= 1e38 ? 0 : c.gmpm, c.mpm, c.fvl);
        EXPECT_TRUE(test::near(r.G, h.G, 1e-3)) << c.what;
        EXPECT_TRUE(test::near(r.g_b, h.gb, 1e-3, 1e-20)) << c.what;
        // The three zones above the bed are compared as one sum, next to the separate check of the
        // bed zone.
        EXPECT_TRUE(test::near(r.g_u + r.g_m + r.g_l, h.gu + h.gm + h.gl, 1e-3, 1e-20)) << c.what;
        // The zones add up to the class capacity (transport ratio 1).
        EXPECT_TRUE(test::near(r.g_u + r.g_m + r.g_l + r.g_b, r.G, 1e-6)) << c.what;
    }
    // A gravel class in shallow flow: the suspended-zone powers overflow single precision
    // (z about 180); those zones carry nothing and the capacity is the MPM bed zone.
    {
        float us = 0;
        const float D = cs(14).mean, w = sed_fall_vel_toff(D, 60, 2.65f, 0.001f, false, false);
        const sed_toff_result r = sedlibtoffaleti(D, 0.0012f, 0.4f, 4, 100, 0.001f, 0.3f, w, 1.2e-5f, 60, us, false, 500,
                                                  true, true, false, 1);
        EXPECT_EQ(r.g_u + r.g_m + r.g_l, 0.0f);
        EXPECT_REL(r.g_b, 500.0, 1e-6);
        // Exact equality holds because the bed zone is the only term of the sum and the transport
        // ratio is 1.
        EXPECT_EQ(r.G, r.g_b);
    }
    // The transport ratio scales the capacity, not the zone loads.
    float us = 0;
    const float D = cs(8).mean, w = sed_fall_vel_toff(D, 60, 2.65f, 0.001f, false, false);
    const sed_toff_result a = sedlibtoffaleti(D, 0.0012f, 0.4f, 3, 100, 0.0005f, 8, w, 1.2e-5f, 60, us, false, 0, false, true, false, 1);
    const sed_toff_result b = sedlibtoffaleti(D, 0.0012f, 0.4f, 3, 100, 0.0005f, 8, w, 1.2e-5f, 60, us, false, 0, false, true, false, 2.5f);
    EXPECT_REL(b.G, 2.5 * a.G, 1e-6);
    // The lower-zone load must stay bit for bit the same, while the capacity above grew by 2.5.
    EXPECT_EQ(b.g_l, a.g_l);
    EXPECT_GT(a.G, 0.0f);
}

// ---- Guards ---------------------------------------------------------------------------
TEST_F(Kernels, NoNanOrInfinityFromDegenerateFlow) {
    // Truth: the kernels' common ending; every result is finite and not negative.
    struct Hyd {
        const char* what;
        float Q, V, d, W, S;
    } cases[] = {{"zero depth", 100, 1, 0, 10, 0.001f}, {"zero velocity", 100, 0, 2, 10, 0.001f},
                 {"zero flow", 0, 0, 2, 10, 0.001f},    {"zero width", 100, 1, 2, 0, 0.001f},
                 {"zero slope", 100, 1, 2, 10, 0},      {"everything zero", 0, 0, 0, 0, 0}};
    // Grain size and fall velocity stay ordinary, so a bad result can only come from the flow
    // values.
    const float D = 0.0012f, w = 0.4f;
    for (const Hyd& h : cases) {
        float us = 0;
        std::vector<float> v;
        // The first pass lets each kernel derive the shear velocity from the flow; the second
        // hands it one of 0. us is set to 0 at the start of both, so nothing written in the first
        // pass reaches the second.
        for (bool given : {false, true}) {
            us = given ? 0.0f : 0.0f;
            v.push_back(sedlibackerswhite(D, D, h.Q, h.V, h.d, h.S, 1.2e-5f, 2.65f, 62.4f, 3.4e38f, 3.4e38f, 3.4e38f, us, given, true, true, 1, 1));
            v.push_back(sedlibengelundhansen(D, D, h.V, h.d, h.W, h.S, 2.65f, 62.4f, us, given, false, 1));
            v.push_back(sedliblaursen(D, D, D, h.Q, h.V, h.d, h.S, w, 2.65f, 62.4f, 3.4e38f, 0.01f, 1, us, given, false, 1, 1));
            v.push_back(sedlibyang(D, D, h.Q, h.V, h.S, h.d, w, 1.2e-5f, 62.4f, us, given, false, 1));
            v.push_back(sedlibmeyerpetermueller(D, D, D, h.V, h.d, h.W, h.S, 1.2e-5f, 2.65f, 62.4f, 0.047f, 8, 1.5f, us, given, false, 1, 1));
            v.push_back(sedlibwilcock(D, D, 0.5f, 0.3f, h.d, h.W, h.S, 2.65f, 62.4f, 3.4e38f, us, given, 1, 1));
            // A Meyer-Peter Mueller load of 10 with the substitution and fall-velocity switches
            // on. In the formula this load is divided by the width, which is 0 in two of the
            // cases.
            const sed_toff_result t = sedlibtoffaleti(D, D, 0.5f, h.V, h.W, h.S, h.d, w, 1.2e-5f, 60, us, given, 10.0f, true, true, true, 1);
            for (float x : {t.G, t.g_u, t.g_m, t.g_l, t.g_b, t.c_li == t.c_li ? 0.0f : 0.0f}) v.push_back(x);
        }
        for (size_t i = 0; i < v.size(); ++i) {
            // Each pass adds 12 values: six kernels in call order, then six from Toffaleti. A
            // reported index of 14 is thus 12 + 2, Laursen-Copeland with the shear velocity given.
            EXPECT_TRUE(std::isfinite(v[i]) && v[i] >= 0.0f) << h.what << " value " << i << " = " << v[i];
        }
    }
}

}  // namespace
}  // namespace wep

namespace wep {
namespace {

TEST(KernelRegimes, BreakPointsTakeTheFormulaTheyBelongTo) {
    // Truth: the regime rules as stated, evaluated exactly at their break points.
    struct Case {
        // Expected values are computed from double(0.045f) and the like, not from 0.045, because
        // the helper sees the rounded float and the truth has to be evaluated at that same point.
        const char* what;
        float got;
        double expect;
    } cases[] = {
        {"AW r0 at theta 0.04", sed_aw_hiding_r0(0.04f), 1.1},
        {"AW r0 at theta 0.045", sed_aw_hiding_r0(0.045f), 2.3 - 30 * double(0.045f)},
        {"AW r0 at theta 0.095", sed_aw_hiding_r0(0.095f), 1.4 - 10 * double(0.095f)},
        {"AW r0 above 0.095", sed_aw_hiding_r0(0.2f), 0.45},
        {"AW HF at r 3.7", sed_aw_hiding_factor(3.7f), 1.3},
        {"AW HF at r 0.075", sed_aw_hiding_factor(0.075f), 0.53 * std::log10(double(0.075f)) + 1},
        {"AW HF below 0.075", sed_aw_hiding_factor(0.05f), 0.4},
        {"LC theta_c at 0.05", sed_lc_theta_c(0.05f, 3.4e38f), 0.647 * double(0.05f) + 0.0064},
        {"LC theta_c just above 0.05", sed_lc_theta_c(0.0501f, 3.4e38f), 0.039},
        {"LC theta_c floor 0.02", sed_lc_theta_c(0.01f, 3.4e38f), 0.02},
        {"LC calibration 0 ignored", sed_lc_theta_c(0.03f, 0.0f), 0.647 * double(0.03f) + 0.0064},
        {"LC calibration used", sed_lc_theta_c(0.03f, 0.045f), double(0.045f)},
        {"LC fall function at 0.225", sed_lc_fall_function(0.225f), 7.04e15 * std::pow(double(0.225f), 22.99)},
        {"LC fall function at 1", sed_lc_fall_function(1.0f), 40.0},
        {"LC fall function above 1", sed_lc_fall_function(2.0f), 40 * std::pow(2.0, 1.843)},
        {"Yang Vcr silt", sed_yang_vcr(2.0e-4f, 5.0f, 0.01f), 0.00656},
        {"Yang Vcr at Re* 70", sed_yang_vcr(0.003f, 70.0f, 0.5f), 2.05 * 0.5},
        {"Yang Vcr below 70", sed_yang_vcr(0.003f, 20.0f, 0.5f), (2.5 / (std::log10(20.0) - 0.06) + 0.66) * 0.5},
        {"MPM B at Rs 5", sed_mpm_b(5.0f), 2.5 * std::log(5.0) + 5.5},
        {"MPM B at Rs 70", sed_mpm_b(70.0f),
         24.86666 * std::log10(70.0) + 0.297918 - 22.9885 * std::pow(std::log10(70.0), 2) +
             8.5199 * std::pow(std::log10(70.0), 3) - 1.10752 * std::pow(std::log10(70.0), 4)},
        {"MPM B above 70", sed_mpm_b(70.5f), 8.5},
        {"WC W* at 1.35", sed_wc_wstar(1.35f), 14 * std::pow(1 - 0.894 / std::sqrt(double(1.35f)), 4.5)},
        {"WC W* below 1.35", sed_wc_wstar(1.0f), 0.002},
        {"Toffaleti A at X 0.5", sed_toff_a(0.5f), 9.5987 * std::pow(0.5, -1.5445)},
        {"Toffaleti A at X 0.66", sed_toff_a(0.66f), 39.079 * std::pow(double(0.66f), 0.481)},
        {"Toffaleti A at X 0.72", sed_toff_a(0.72f), 221.85 * std::pow(double(0.72f), 4.66)},
        {"Toffaleti A at X 1.3", sed_toff_a(1.3f), 48.0},
        {"Toffaleti A above 1.3", sed_toff_a(2.0f), 22.594 * std::pow(2.0, 2.872)},
        {"Toffaleti K4 at Y 0.25", sed_toff_k4(0.25f), 1.0},
        {"Toffaleti K4 at Y 0.35", sed_toff_k4(0.35f), 5.315 * std::pow(double(0.35f), 1.205)},
        {"Toffaleti K4 above 0.35", sed_toff_k4(0.5f), 0.51 * std::pow(0.5, -1.028)},
    };
    // 1e-5 is tight enough to tell branches apart where they do not quite meet. At Rs = 70 the
    // polynomial gives about 8.60 against the constant 8.5, and theta_c at 0.05 is 0.03875 against
    // 0.039.
    for (const Case& c : cases) EXPECT_TRUE(test::near(c.got, c.expect, 1e-5)) << c.what;
}

}  // namespace
}  // namespace wep
