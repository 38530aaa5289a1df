// Independent culvert hydraulics for the validation cases: open-circle geometry, critical
// specific energy of a circular barrel, the inlet-control chart equations, and the head of a
// full barrel in outlet control. Units ft, cfs, s.
#pragma once

#include <cmath>

namespace wep::test::culvert_equations {

constexpr double g_acc = 32.174;

struct section_values {
    double a, t, p;  // area, top width, wetted perimeter
};
// Open circle of diameter d at depth y.
inline section_values circle(double d, double y) {
    const double r = d / 2, th = 2 * std::acos(1 - y / r);
    return {r * r * (th - std::sin(th)) / 2, 2 * std::sqrt(y * (d - y)), r * th};
}
// Critical specific energy Hc = yc + Q^2 / (2 g A^2) by bisection on Q^2 T = g A^3.
inline double critical_energy_circle(double q, double d) {
    double lo = 1e-4, hi = d * 0.9999;
    for (int i = 0; i < 200; ++i) {
        const double y = 0.5 * (lo + hi);
        const section_values s = circle(d, y);
        (q * q * s.t > g_acc * s.a * s.a * s.a ? lo : hi) = y;
    }
    const double y = 0.5 * (lo + hi), a = circle(d, y).a;
    return y + q * q / (2 * g_acc * a * a);
}

// Chart equations: form 1 unsubmerged HW = Hc + (K X^M + Ks S) D; submerged
// HW = (c X^2 + Y + Ks S) D; a straight line between X = 3.5 and 4.0.
inline double chart_headwater(double x, double d, double s, double hc, double k, double m, double c, double yy) {
    const double ks = -0.5;
    const double hu = hc + (k * std::pow(x, m) + ks * s) * d, hs = (c * x * x + yy + ks * s) * d;
    if (x <= 3.5) return hu;
    if (x >= 4.0) return hs;
    return hu + (hs - hu) * (x - 3.5) / 0.5;
}

// Energy lost through a full barrel of area a and hydraulic radius r, length len, Manning n:
// entrance loss ke hv, exit loss kx (hv - hv_ds) and Manning friction.
inline double full_barrel_head(double q, double a, double r, double len, double n, double ke, double kx,
                               double hv_ds) {
    const double v = q / a, hv = v * v / (2 * g_acc);
    const double hf = std::pow(n * v, 2) * len / (std::pow(1.486, 2) * std::pow(r, 4.0 / 3.0));
    return ke * hv + kx * (hv - hv_ds) + hf;
}

}  // namespace wep::test::culvert_equations
