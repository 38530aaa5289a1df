// Transport-capacity formulas of the bank toe scour: one volumetric rate per unit width
// (m2/s) per grain class, each as if the bed were of that class alone.

#include "sediment/bank_capacity.h"

#include <algorithm>
#include <cmath>

#include "state/mod_sed_bank.h"

namespace wep::bank {
namespace {

// Kept at exactly 1000 times gg, with the same water density (1000 kg/m3) written into the shear
// formulas. nsed_meyer2 uses gg where the others use gw, so changing one alone makes them
// disagree.
const double gw = 9807.0;  // unit weight of water (N/m3)
const double gg = 9.807;   // gravity (m/s2)

}  // namespace

// Part of the bed shear (N/m2) that acts on the grains. The roughness ratio is capped at 1, so the
// result never exceeds the total shear, and a Manning n of zero or less gives the total. With d50
// 0.001 m, n 0.03 and ustar 0.1, the ratio is 0.527 and 3.83 of 10 N/m2 remains.
double grain_shear(double ustar, double manning_n, double d50) {
    const double tau = 1000.0 * ustar * ustar;
    const double nprime = std::pow(d50, 1.0 / 6.0) / 20.0;
    const double rf = (manning_n > 0.0) ? std::min(nprime / manning_n, 1.0) : 1.0;
    return std::pow(rf, 1.5) * tau;
}

// Works on the total shear, not on grain_shear. Grain sizes are in metres and must be positive,
// and the specific gravity must exceed 1.
void nsed_enghans(int32_t n, const Array1<double>& d, double v, double ustar, Array1<double>& q) {
    const double s = mod_nsed::spec_grav;
    const double tau = 1000.0 * ustar * ustar;
    for (int32_t i = 1; i <= n; ++i) {
        q(i) = 0.0;
        const double theta = tau / ((s - 1.0) * gw * d(i));
        if (theta >= 0.027) q(i) = 0.05 * v * v * std::sqrt(d(i) / ((s - 1.0) * gg)) * std::pow(theta, 1.5);
    }
}

// Single-grain form with a higher cutoff: at theta 0.03 it gives zero where nsed_enghans gives a
// rate.
void nsed_enghans2(double d, double v, double ustar, double& q) {
    const double s = mod_nsed::spec_grav;
    const double theta = 1000.0 * ustar * ustar / ((s - 1.0) * gw * d);
    q = (theta >= 0.04) ? 0.05 * v * v * std::sqrt(d / ((s - 1.0) * gg)) * std::pow(theta, 1.5) : 0.0;
}

// The pieces of each curve meet at their limits (option 1 gives 0.00218 at phi 1 from both sides),
// so a limit and its coefficients must change together. The upper limits also keep the base of the
// 4.5 power positive.
double gg_parker(int32_t option, double phi) {
    if (option == 1) {
        if (phi > 1.59) return 11.933 * std::pow(1.0 - 0.853 / phi, 4.5);
        if (phi >= 1.0) return 0.00218 * std::exp(14.2 * (phi - 1.0) - 9.28 * (phi - 1.0) * (phi - 1.0));
        if (phi > 0.01) return 0.00218 * std::pow(phi, 14.2);
        return 0.0;
    }
    if (phi > 1.35) return 14.0 * std::pow(1.0 - 0.894 / std::sqrt(phi), 4.5);
    if (phi > 0.01) return 0.002 * std::pow(phi, 7.5);
    return 0.0;
}

void nsed_parker(int32_t option, const Array1<double>& /*frac*/, const Array1<double>& /*upp*/,
                 const Array1<double>& /*low*/, const Array1<double>& d, double /*slope*/, double /*h*/, double /*v*/,
                 double ustar, double manning_n, double& tr50, double& ee, Array1<double>& q, int32_t n) {
    // Option 1 values; with option 2 the loop overwrites them, and the caller gets back the ee of
    // the last class.
    tr50 = 0.0876;
    ee = 0.907;
    for (int32_t i = 1; i <= n; ++i) q(i) = 0.0;
    const double s = mod_nsed::spec_grav;
    const double taup = grain_shear(ustar, manning_n, capacity_d50_ref);
    for (int32_t i = 1; i <= n; ++i) {
        const double thetap = taup / ((s - 1.0) * gw * d(i));
        if (option == 2) {
            ee = 0.67 / (1.0 + std::exp(1.5 - d(i) / capacity_d50_ref));
            tr50 = 0.021 + 0.015 * std::exp(-20.0 * 0.001);
        }
        // Hiding correction: classes finer than the reference need more shear, coarser ones less,
        // with no further gain beyond ten times the reference size.
        const double r = std::min(d(i) / capacity_d50_ref, 10.0);
        const double phi = thetap / (tr50 * std::pow(r, -ee));
        const double wstar = gg_parker(option, phi);
        q(i) = wstar * taup * std::sqrt(taup / 1000.0) / ((s - 1.0) * gw);
    }
}

void nsed_meyer(int32_t n, const Array1<double>& /*frac*/, const Array1<double>& /*upp*/,
                const Array1<double>& /*low*/, const Array1<double>& d, double /*h*/, double /*v*/,
                double /*slope*/, double ustar, double manning_n, Array1<double>& q) {
    const double s = mod_nsed::spec_grav;
    const double taup = grain_shear(ustar, manning_n, capacity_d50_ref);
    for (int32_t i = 1; i <= n; ++i) {
        q(i) = 0.0;
        // Excess over the threshold 0.047; a negative x raised to 1.6 would be NaN, hence the test
        // below.
        const double x = taup / ((s - 1.0) * gw * d(i)) - 0.047;
        if (x > 0.0) q(i) = 4.93 * std::sqrt((s - 1.0) * gg * d(i) * d(i) * d(i)) * std::pow(x, 1.6);
    }
}

// Takes the grain roughness from the caller's d50 instead of capacity_d50_ref.
void nsed_meyer2(double d, double d50, double ustar, double manning_n, double& q) {
    const double s = mod_nsed::spec_grav;
    const double nprime = std::pow(d50, 1.0 / 6.0) / 20.0;
    const double rf = (manning_n > 0.0) ? std::min(nprime / manning_n, 1.0) : 1.0;
    const double x = std::pow(rf, 1.5) * ustar * ustar / ((s - 1.0) * gg * d) - 0.047;
    q = (x > 0.0) ? 4.93 * std::sqrt((s - 1.0) * gg * d * d * d) * std::pow(x, 1.6) : 0.0;
}

void nsed_yang(int32_t n, int32_t code, const Array1<double>& /*frac*/, const Array1<double>& /*upp*/,
               const Array1<double>& /*low*/, const Array1<double>& d, const Array1<double>& wfall, double h, double v,
               double slope, double ustar, double nu, double manning_n, Array1<double>& q) {
    const double s = mod_nsed::spec_grav;
    const double vs = v * slope;
    const double taup = grain_shear(ustar, manning_n, capacity_d50_ref);
    const double usp = std::sqrt(taup / 1000.0);
    for (int32_t i = 1; i <= n; ++i) {
        q(i) = 0.0;
        const double om = wfall(i);
        // No shear or no settling: the logarithms are undefined and nothing moves.
        if (!(usp > 0.0) || !(om > 0.0)) continue;
        const double a = std::log10(om * d(i) / nu);
        const double b = std::log10(usp / om);
        const double re = usp * d(i) / nu;
        double vcr;
        // The middle formula has a pole at re = 1.15; the constant takes over at 1.2, where both
        // give about 131.
        if (re <= 1.2) {
            vcr = 131.0;
        } else if (re <= 72.2) {
            vcr = 2.5 / (std::log10(re) - 0.06) + 0.66;
        } else {
            vcr = 2.05;
        }
        double c0, cb, s0, sb, y;
        // Grains of 2 mm and more use the gravel coefficients whatever the code. Below that, code
        // 5 subtracts the critical velocity term and other codes do not.
        if (1000.0 * d(i) >= 2.0) {
            c0 = 6.681 - 0.633 * a;
            cb = -4.816;
            s0 = 2.784 - 0.305 * a;
            sb = -0.282;
            y = vs / om - vcr * slope;
        } else if (code == 5) {
            c0 = 5.435 - 0.286 * a;
            cb = -0.457;
            s0 = 1.799 - 0.409 * a;
            sb = -0.314;
            y = vs / om - vcr * slope;
        } else {
            c0 = 5.165 - 0.153 * a;
            cb = -0.297;
            s0 = 1.780 - 0.360 * a;
            sb = -0.480;
            y = vs / om;
        }
        double conc = 0.0;
        if (y > 0.0) conc = std::pow(10.0, c0 + cb * b + (s0 + sb * b) * std::log10(y));
        const double cw = 1.0e-6 * conc;
        // Turns concentration by weight into sediment volume per unit width: 1000 ppm at s = 2.65
        // is 0.000378 of the flow h * v.
        q(i) = cw * h * v / (cw + (1.0 - cw) * s);
    }
}

void nsed_wu(int32_t n, const Array1<double>& /*frac*/, const Array1<double>& /*upp*/, const Array1<double>& /*low*/,
             const Array1<double>& d, double ustar, double manning_n, Array1<double>& q) {
    const double s = mod_nsed::spec_grav;
    const double taup = grain_shear(ustar, manning_n, capacity_d50_ref);
    for (int32_t i = 1; i <= n; ++i) {
        q(i) = 0.0;
        const double r = std::min(d(i) / capacity_d50_ref, 10.0);
        // At the reference size motion starts at a dimensionless grain shear of 0.03; at ten times
        // that size r^0.6 is 3.98 and it starts near 0.0075.
        const double x = std::pow(r, 0.6) * taup / (0.03 * (s - 1.0) * gw * d(i)) - 1.0;
        if (x > 0.0) q(i) = 0.0053 * std::pow(x, 2.2) * std::sqrt((s - 1.0) * gg * d(i) * d(i) * d(i));
    }
}

}  // namespace wep::bank
