// The further transport formulas of the bank capacity module (declared in bank_capacity.h).
#include <algorithm>
#include <cmath>

#include "core/output_sink.h"
#include "sediment/bank_capacity.h"
#include "state/mod_sed_bank.h"
#include "services/mod_writ.h"

namespace wep::bank {
namespace {

// Turns flow and grain data into transport rates by grain class, with the special functions some
// of those formulas need. Each working formula zeroes q(1..n) first and then writes only the
// classes that pass its size and threshold tests, so a skipped class keeps zero. Except in
// nsed_vanrijn, a last loop multiplies the results by qf. The two Ackers-White entries share
// ackers_white and differ by a flag, while Madden's form of Laursen takes its transport function
// from errorf, which rests on equals and r_lnofgamma.
const double gw = 9807.0;  // unit weight of water (N/m3)
const double gg = 9.807;   // gravity (m/s2)
const double eps52 = 2.220446049250313e-16;

// The formula loops skip classes and never write zeros themselves, so without this call a skipped
// class would keep the caller's old value and have it scaled by qf.
void clear(Array1<double>& q, int32_t n) {
    for (int32_t i = 1; i <= n; ++i) q(i) = 0.0;
}

// Piecewise fit in r, the shear velocity over the fall velocity. The logarithm enters only the
// second and fourth ranges, so r = 0 takes the first branch and gives 0. For r = 1 the logarithm
// is 0 and the result is 10^1.2, about 15.8.
double laursen_function(double r) {
    const double l = std::log10(r);
    if (r <= 0.3) return 10.781 * std::pow(r, 0.243);
    if (r <= 3.0) return std::pow(10.0, 1.2 + 0.855 * l + 0.62 * l * l);
    if (r <= 20.0) return 4.773 * std::pow(r, 2.304);
    if (r <= 200.0) return std::pow(10.0, 0.147 + 3.764 * l - 0.803 * l * l);
    return 9680.5 * std::pow(r, 0.2531);
}

// Ackers-White with the 1973 (revised = false) or revised coefficients.
void ackers_white(bool revised, const Array1<double>& d, double qf, double v, double h, double slope, double nu,
                  Array1<double>& q, int32_t n) {
    const double s = mod_nsed::spec_grav;
    clear(q, n);
    // Only the revised form floors the depth, which keeps d/hh and the logarithm finite at zero
    // depth, and takes the magnitude of the velocity.
    const double hh = revised ? std::max(h, 1.0e-10) : h;
    const double vv = revised ? std::fabs(v) : v;
    const double us = std::sqrt(gg * hh * slope);
    for (int32_t i = 1; i <= n; ++i) {
        const double dmm = 1000.0 * d(i);
        // A class of exactly 0.0625 mm is computed by the revised form and skipped by the 1973
        // form. The negated comparisons also skip a NaN diameter.
        if (revised ? !(dmm >= 0.0625) : !(dmm > 0.0625)) continue;
        // Dimensionless grain size. A 1 mm grain with s = 2.65 and nu = 1e-6 gives 25.3, which
        // falls in the range with size-dependent coefficients.
        const double dstar = d(i) * std::cbrt((s - 1.0) * gg / (nu * nu));
        double c, m, nn, a;
        // The two sets of coefficients nearly meet at 60: there the 1973 fine branch gives nn =
        // 0.004, m = 1.501 and a = 0.1697, against 0, 1.5 and 0.17 in the coarse branch. A change
        // to one branch should keep that join.
        if (dstar < 60.0) {
            const double l = std::log10(dstar);
            c = revised ? std::pow(10.0, 2.79 * l - 0.98 * l * l - 3.46) : std::pow(10.0, 2.86 * l - 0.98 * l * l - 3.53);
            m = revised ? 6.83 / dstar + 1.67 : 9.66 / dstar + 1.34;
            nn = 1.0 - 0.56 * l;
            a = 0.23 / std::sqrt(dstar) + 0.14;
        } else {
            c = 0.025;
            nn = 0.0;
            m = revised ? 1.78 : 1.5;
            a = 0.17;
        }
        double term = vv / (5.66 * std::log10(10.0 * hh / d(i)));
        // The logarithm is negative once the depth is under a tenth of the grain diameter. The
        // floor keeps the base of the fractional power below positive.
        if (revised) term = std::max(term, 1.0e-10);
        // nn shifts the weight between the two velocities: at nn = 1 (dstar = 1) only the shear
        // velocity counts, at nn = 0 only the mean-velocity term.
        const double fgr = std::pow(us, nn) / std::sqrt((s - 1.0) * gg * d(i)) * std::pow(term, 1.0 - nn);
        const double y = fgr / a - 1.0;
        // Motion starts when fgr exceeds a. The test also keeps a negative y out of the fractional
        // power m.
        if (y > 0.0) {
            q(i) = (d(i) / hh) * c * std::pow(vv / us, nn) * std::pow(y, m);
            if (revised) q(i) /= s;
        }
    }
    for (int32_t i = 1; i <= n; ++i) q(i) *= qf;
}

}  // namespace

void nsed_laursen(int32_t n, const Array1<double>& d, const Array1<double>& wfall, double h, double qf, double v,
                  double slope, const Array1<double>& tau_add, Array1<double>& q) {
    const double s = mod_nsed::spec_grav;
    clear(q, n);
    const double us = std::sqrt(gg * h * slope);
    for (int32_t i = 1; i <= n; ++i) {
        if (!(1000.0 * d(i) > 0.0625)) continue;
        const double f = laursen_function(us / wfall(i));
        // Critical shear stress in Pa, proportional to diameter: 1 mm with s = 2.65 gives 0.039 *
        // 1.65 * 9807 * 0.001 = 0.63.
        const double tc = 0.039 * (s - 1.0) * gw * d(i);
        // Grain stress from the mean velocity, using the fixed reference diameter and not that of
        // the class. With v = 1 and h = 0.5 the cube root is 1 and the stress is 17.2 Pa plus
        // tau_add, about 27 times the critical value of a 1 mm grain.
        const double tp = 1000.0 * v * v / 58.0 * std::cbrt(capacity_d50_ref / h) + tau_add(i);
        q(i) = 0.01 * std::pow(d(i) / h, 7.0 / 6.0) * std::max(tp / tc - 1.0, 0.0) * f / s;
    }
    for (int32_t i = 1; i <= n; ++i) q(i) *= qf;
}

void nsed_laursen_madden(int32_t n, const Array1<double>& d, const Array1<double>& wfall, double h, double qf,
                         double v, double slope, const Array1<double>& tau_add, Array1<double>& q) {
    const double s = mod_nsed::spec_grav;
    clear(q, n);
    // Depth is a divisor and stands under a root in the Froude number, so the routine leaves here,
    // after q has been zeroed.
    if (h <= 0.0) return;
    const double us = std::sqrt(gg * h * slope);
    const double fr = v / std::sqrt(gg * h);
    // The adjustment falls as the Froude number rises. The cap of 2 takes over below a Froude
    // number of about 0.062 and also covers v = 0, where the quotient is infinite.
    const double adj = std::min(0.1616 / std::pow(fr, 0.904), 2.0);
    const double tmax = gw * slope * h;
    for (int32_t i = 1; i <= n; ++i) {
        if (!(1000.0 * d(i) > 0.0625)) continue;
        const double r = us / wfall(i);
        // ff is the natural logarithm of the transport function. The pieces join closely at r = 2,
        // with 4.41 from the polynomial and 4.40 from the error function.
        const double ff = (r > 2.0) ? 2.12 + 9.64 * errorf(0.307 * std::log(r)) : 1.69 + 1.17 * r + 0.094 * r * r;
        const double f = std::exp(ff);
        const double tc = 0.039 * (s - 1.0) * gw * d(i);
        // The cap by the total bed shear stress applies to the velocity term alone. tau_add comes
        // on top, so tp may exceed tmax.
        const double tp = std::min(1000.0 * v * v / 58.0 * std::cbrt(capacity_d50_ref / h), tmax) + tau_add(i);
        q(i) = std::pow(d(i) / h, 7.0 / 6.0) * 0.01 * std::max(tp / tc - 1.0, 0.0) * f * adj / s;
    }
    for (int32_t i = 1; i <= n; ++i) q(i) *= qf;
}

void nsed_ackers(const Array1<double>& d, double qf, double v, double h, double slope, double nu, Array1<double>& q,
                 int32_t n) {
    ackers_white(false, d, qf, v, h, slope, nu, q, n);
}

void nsed_ackersr(const Array1<double>& d, double qf, double v, double h, double slope, double nu, Array1<double>& q,
                  int32_t n) {
    ackers_white(true, d, qf, v, h, slope, nu, q, n);
}

void nsed_yellow(const Array1<double>& d, const Array1<double>& wfall, double h, double qf, double v, double slope,
                 double nu, double cv, Array1<double>& q, int32_t n) {
    const double s = mod_nsed::spec_grav;
    clear(q, n);
    if (cv < 1.0e-10) host_line("ERROR1 in yellow");
    const double us = std::sqrt(gg * slope * h), vs = v * slope;
    for (int32_t i = 1; i <= n; ++i) {
        const double dmm = 1000.0 * d(i);
        if (!(dmm >= 0.0625 && dmm <= 1000.0)) continue;
        // cv enters as a volume fraction and thickens the fluid: sm is the specific gravity of the
        // mixture, num its viscosity and wm the hindered fall velocity. At cv = 0 these fall back
        // to 1, nu and wfall(i), and g becomes 1 / (s - 1), or 0.606 for s = 2.65.
        const double sm = (s - 1.0) * cv + 1.0;
        const double g = sm / (s - sm);
        const double num = nu * std::exp(5.06 * cv) / sm;
        const double wm = wfall(i) * std::pow(1.0 - cv, 7.0);
        const double re = us * d(i) / num;
        // Critical velocity over fall velocity. The middle formula runs from 131 at re = 1.2 down
        // to 2.05 at 72.2, so it meets both constants.
        const double vcr = (re > 1.2 && re <= 72.2) ? 2.5 / (std::log10(re) - 0.06) + 0.66 : (re > 72.2 ? 2.05 : 131.0);
        const double a = std::log10(wm * d(i) / num), b = std::log10(us / wm);
        double y, lc;
        // From 2 mm upward the critical term is subtracted from the stream power. Finer classes
        // use no threshold, and vcr plays no part for them.
        if (dmm >= 2.0) {
            y = vs / wm * g - vcr * slope;
            lc = 4.988 - 0.114 * a - 3.608 * b;
            if (y > 0.0) lc += (1.374 - 0.019 * a - 0.605 * b) * std::log10(y);
        } else {
            y = vs / wm * g;
            lc = 5.165 - 0.153 * a - 0.297 * b;
            if (y > 0.0) lc += (1.780 - 0.360 * a - 0.480 * b) * std::log10(y);
        }
        // lc is the decimal logarithm of a concentration in parts per million by weight, hence
        // 1e-6 and the division by s. For lc = 3 and s = 2.65 this gives 3.77e-4.
        if (y > 0.0) q(i) = std::pow(10.0, lc) * 1.0e-6 / s;
    }
    for (int32_t i = 1; i <= n; ++i) q(i) *= qf;
}

void nsed_vanrijn(int32_t n, const Array1<double>& d, double h, double v, double nu, Array1<double>& q) {
    const double s = mod_nsed::spec_grav;
    clear(q, n);
    for (int32_t i = 1; i <= n; ++i) {
        if (!(1000.0 * d(i) > 0.0625)) continue;
        const double dstar = d(i) * std::pow((s - 1.0) * gg / (nu * nu), 0.3333);
        double thc;
        if (dstar <= 4.0) {
            // The floor of 1 on dstar limits the critical Shields number to 0.24 for the finest
            // grains.
            thc = 0.24 / std::max(dstar, 1.0);
        } else if (dstar <= 10.0) {
            thc = 0.14 * std::pow(dstar, -0.64);
        } else if (dstar <= 20.0) {
            thc = 0.04 * std::pow(dstar, -0.1);
        } else if (dstar <= 150.0) {
            thc = 0.013 * std::pow(dstar, 0.29);
        } else {
            // Value of the previous branch at dstar = 150, so the curve has no jump there.
            thc = 0.0555917;
        }
        const double cp = 18.0 * std::log10(4.0 * h / 0.9);
        // Relative excess of the grain mobility over its critical value. At h = 2.25 cp is 18, and
        // v = 1 with a 1 mm grain gives t of about 55.
        const double t = (v / cp) * (v / cp) / ((s - 1.0) * thc * d(i)) - 1.0;
        if (t > 0.0)
            q(i) = 0.053 * std::sqrt((s - 1.0) * gg) * std::pow(d(i), 1.5) * std::pow(t, 2.1) / std::pow(dstar, 0.3);
    }
}

void nsed_user_transport(Array1<double>& q, const Array1<double>& wfall, const Array1<double>& d, double x, double qf,
                         double h, double v, double nu, double coefficient, double exponent, int32_t n) {
    clear(q, n);
    const double f = v * v / (gg * h);
    for (int32_t i = 1; i <= n; ++i) {
        const double re = d(i) * v / nu;
        const double wc = 14.0 / re + 2.0;
        // x over the fall velocity must exceed wc, which falls toward 2 as the grain Reynolds
        // number grows; re = 14 gives 3. There is no size limit here, so fine classes are computed
        // too.
        const double y = x / wfall(i) - wc;
        if (y > 0.0) q(i) = coefficient * std::pow(f * y, exponent);
    }
    for (int32_t i = 1; i <= n; ++i) q(i) *= qf;
}

void nsed_toffal(int32_t /*n*/) {
    mod_writ::error_stop({"Toffaletti equation not operable for metric units", "exiting...."});
}
void nsed_duboys(int32_t /*n*/) { mod_writ::error_stop({"Duboys not working for metric units, exiting..."}); }
void nsed_brownlie(int32_t /*n*/) { mod_writ::error_stop({"brownlie not working for metric"}); }

void ustar(double& result, double x, double y) {
    static const double tab[18] = {0.0, 0.37, 0.71, 0.99, 1.21, 1.34, 1.41, 1.38, 1.27,
                                   1.11, 0.94, 0.78, 0.65, 0.55, 0.49, 0.45, 0.42, 0.40};
    // Works in natural logarithms, so x and y must be positive, and so is the result. t2 and t3
    // are two limiting lines, and the table bridges the range just past their crossing.
    const double t1 = std::log(y);
    const double t2 = 4.083 * std::log(x) - 3.76;
    const double t3 = 1.864 * t1 - 9.09;
    if (t3 <= t2) {
        result = t3;
        return;
    }
    // Distance of ln y beyond the crossing of the two lines, turned into decades by 0.43429 (log10
    // of e).
    const double p = (t1 - (t2 + 9.09) / 1.864) * 0.43429;
    // 1.7 is the end of the table, whose last entry is the same 0.40 added here.
    if (p >= 1.7) {
        result = t2 + 0.4;
        return;
    }
    int j = 17;
    for (int k = 1; k <= 17; ++k) {
        // Table entries are 0.1 decade apart. p = 0.25 stops at k = 3 and picks the entries 0.71
        // and 0.99.
        if (k >= 10.0 * p) {
            j = k;
            break;
        }
    }
    // The routine weights the difference of the two entries by one minus ln y.
    result = t2 + tab[j - 1] + (tab[j] - tab[j - 1]) * (1.0 - t1);
}

double r_lnofgamma(double x) {
    if (x <= 0.0) mod_writ::error_stop({"Error in funqtion LnofGamma."});
    static const double cof[6] = {76.18009172947146,     -86.50532032941678,    24.01409824083091,
                                  -1.231739572450155,    0.001208650973866179, -5.395239384953E-6};
    double y = x;
    const double tmp = x + 5.5;
    double ser = 1.000000000190015;
    for (double c : cof) {
        // y is raised before its use, so the divisors run from x + 1 to x + 6. For x = 0.5 the
        // function returns ln(sqrt(pi)), about 0.572.
        y += 1.0;
        ser += c / y;
    }
    return (x + 0.5) * std::log(tmp) - tmp + std::log(2.5066282746310007 * ser / x);
}

bool equals(double a, double b) {
    // The tolerance scales with a alone, so swapping the arguments can change the answer at the
    // margin. When the product is zero, as for a = 0, a tiny absolute tolerance replaces it.
    double e = std::fabs(a) * eps52;
    if (e == 0.0) e = 2.3e-308;
    return std::fabs(a - b) <= e;
}

// Uses erf(|x|) = P(1/2, x^2), the regularized incomplete gamma function, and restores the sign at
// the end because erf is odd. Zero returns early since ln(x2) is taken below.
double errorf(double x) {
    if (equals(x, 0.0)) return 0.0;
    const double x2 = x * x;
    const double lng = r_lnofgamma(0.5);
    double p;
    if (x2 < 1.5) {
        // The series starts at 1/a = 2, and each term is the last one times x2 over the next a.
        // For x = 1 the terms run 2, 1.333, 0.533 and so on, until one no longer changes the sum.
        double a = 0.5, sum = 2.0, term = 2.0;
        for (int k = 0; k < 500; ++k) {
            a += 1.0;
            term = term * x2 / a;
            sum += term;
            if (std::fabs(term) < std::fabs(sum) * eps52) break;
        }
        p = sum * std::exp(0.5 * std::log(x2) - x2 - lng);
    } else {
        // Continued fraction evaluated by the modified Lentz method. tiny stands in for a
        // vanishing denominator so that neither d nor c is divided by zero.
        const double tiny = 2.3e-308 / eps52;
        double b = x2 + 0.5, c = 1.0 / tiny, d = 1.0 / b, h = d;
        for (int k = 1; k <= 500; ++k) {
            const double an = -k * (k - 0.5);
            b += 2.0;
            d = an * d + b;
            if (std::fabs(d) < tiny) d = tiny;
            c = b + an / c;
            if (std::fabs(c) < tiny) c = tiny;
            d = 1.0 / d;
            const double del = d * c;
            h *= del;
            if (std::fabs(del - 1.0) <= eps52) break;
        }
        // The fraction yields the upper tail, hence the complement.
        p = 1.0 - h * std::exp(0.5 * std::log(x2) - x2 - lng);
    }
    return x < 0.0 ? -p : p;
}

}  // namespace wep::bank
