// Flow section, side slope and sediment formulas of the embankment-erosion model.
#include "structures/breach_hydraulics.h"

#include <algorithm>
#include <cmath>

#include "core/output_sink.h"
#include "services/mod_writ.h"

namespace wep {

namespace {

// Turns the wall tangent into the sine of the wall angle, which perimeter needs for the sloping
// wall length: t = 0.75 gives 0.75 / 1.25 = 0.6.
float sine_of(float t) { return t / std::sqrt(t * t + 1.0f); }

// Bracket-and-bisect on f, positive for small depths and negative for large ones.
template <class F>
float depth_root(F f) {
    // The search starts just above zero because critical_depth divides by the cube of the area,
    // which vanishes at zero depth.
    float hl = 1.0e-6f;
    float fl = f(hl);
    float hu = hl + 0.1f;
    float fu = f(hu);
    long steps = 0;
    // The 0.1 m window slides upward, its old top becoming the new bottom, until f changes sign
    // inside it. That leaves a narrow bracket for the bisection.
    while (fl * fu > 0.0f) {
        if (++steps > dlb_march_cap)
            mod_writ::error_stop({"The breach flow depth search found no root",
                                  "after " + std::to_string(dlb_march_cap) + " steps of 0.1 m"});
        hl = hu;
        fl = fu;
        hu = hu + 0.1f;
        fu = f(hu);
    }
    // The tolerance is relative to the depth, so thin flows are resolved as finely as deep ones:
    // near 2 m the loop ends at a bracket of about 0.02 mm.
    while (std::fabs(hl - hu) / hl > 1.0e-5f) {
        const float hm = (hl + hu) / 2.0f;
        const float fm = f(hm);
        // A midpoint with the sign of the upper end puts the root in the lower half, so the
        // midpoint becomes the new top.
        if (fu * fm > 0.0f) {
            hu = hm;
            fu = fm;
        } else {
            hl = hm;
            fl = fm;
        }
    }
    return (hl + hu) / 2.0f;
}

// Each wall leans out by h / t, so the two side triangles together add h * h / t. With h = 2, b =
// 3 and t = 1 the area is 6 + 4 = 10.
float area(float h, float b, float t) { return b * h + h * h / t; }
float perimeter(float h, float b, float t) { return b + 2.0f * h / sine_of(t); }

float critical_depth(float q, float b, float t) {
    return depth_root([&](float h) {
        const float a = area(h, b, t);
        const float top = b + 2.0f * h / t;
        // Squared Froude number minus one: large and positive in shallow water, negative in deep
        // water, as depth_root expects, and zero at critical depth.
        return q * q * top / (dlb_g * (a * a * a)) - 1.0f;
    });
}

}  // namespace

trapz_section trapz_at(float h, float b, float t) {
    trapz_section s;
    s.h = h;
    s.a = area(h, b, t);
    const float p = perimeter(h, b, t);
    s.r = p > 0.0f ? s.a / p : 0.0f;
    return s;
}

trapz_section critflowtrapz(float q, float b, float t) {
    // Without discharge the critical depth function is -1 at every depth, so the march would run
    // to its cap and stop the run.
    if (q == 0.0f) return {};
    return trapz_at(critical_depth(q, b, t), b, t);
}

trapz_section flowtrapz(float q, float b, float s, float n, float t) {
    if (q == 0.0f) return {};
    const float aq = std::fabs(q);
    // Stands for "no normal depth". On a flat or adverse slope, or without roughness, it stays in
    // place and the minimum below picks the critical depth.
    float hn = 1.0e11f;
    if (s >= 1.0e-10f && n > 0.0f) {
        const float rs = std::sqrt(s);
        hn = depth_root([&](float h) {
            const float k = std::pow(area(h, b, t), 1.66667f) / std::pow(perimeter(h, b, t), 0.6667f) / n;
            return aq - k * rs;
        });
    }
    const float hc = critical_depth(q, b, t);
    return trapz_at(std::min(hn, hc), b, t);
}

trapz_section flowtrapz1(float zu, float zd, float zb, float b, float t) {
    const float du = zu - zb;
    const float dd = zd - zb;
    const float m = 0.5f * (std::max(0.0f, du) + std::max(0.0f, dd));
    const float w = 0.6667f * std::max(du, dd);
    // The mean depth takes over from two thirds of the higher one once the lower depth exceeds a
    // third of the higher. Depths 3 and 0 give max(1.5, 2.0) = 2.0; depths 3 and 2.4 give 2.7.
    const float h = std::max(m, w);
    if (h <= 0.0f) return {};
    return trapz_at(h, b, t);
}

void sideslope(float& t, float zb, float ztop, float s, float rhow, float p, float c, float tanphi) {
    // Unit weight of soil with half its pores full of water: p = 0.4, s = 2.65 and rhow = 1000
    // give (1.59 + 0.2) * 9810, about 17560 N/m3.
    const float gamma = ((1.0f - p) * s + 0.5f * p) * rhow * dlb_g;
    // The 1 mm floor keeps the division by wall height below finite when the breach bottom reaches
    // the top.
    const float hgt = std::max(ztop - zb, 0.001f);
    const float a = 4.0f * c / gamma / hgt;
    float x;
    if (tanphi < 1.0e-6f) {
        // Frictionless soil: the limit of the steepest stable face as tan(phi) -> 0.
        if (a <= 0.0f) return;  // nothing holds the wall up: the slope stays as it was
        x = (1.0f - a * a) / (2.0f * a);
    } else if (tanphi < 0.01f) {
        // The single-precision form cancels for a small friction angle.
        const double tp = tanphi, ad = a;
        x = static_cast<float>((tp + ad - std::sqrt((ad * ad + 2.0 * ad * tp) * (1.0 + tp * tp))) / (tp * tp));
    } else {
        x = (tanphi + a - std::sqrt((a * a + 2.0f * a * tanphi) * (1.0f + tanphi * tanphi))) / (tanphi * tanphi);
    }
    const float f = (tanphi * x + 1.0f) * 0.5f / (0.5f * a + x);
    // Slightly under pi/2, so the capped angle has a large positive tangent instead of one that
    // flips sign.
    constexpr float half_pi = 1.570795f;
    if (x > 1.0e-8f) {
        t = std::tan(std::min(half_pi, 0.5f * (std::atan(1.0f / x) + std::atan(f))));
    } else if (x >= -1.0e-8f) {
        // Near x = 0 the term atan(1 / x) is replaced by its limit pi/2, which avoids dividing by
        // zero.
        t = std::tan(std::min(half_pi, 0.5f * (half_pi + std::atan(f))));
    } else if (x > 1.0e-8f - 0.5f * a) {
        // For negative x the arctangent is negative; adding pi keeps the angle continuous across x
        // = 0. The branch condition also keeps the denominator of f positive.
        if (f > 1.0e-8f) t = std::tan(std::min(half_pi, 0.5f * (3.14159f + std::atan(1.0f / x) + std::atan(f))));
        else t = 1.0e8f;
    } else {
        t = 1.0e8f;
    }
}

float dlb_sedzhangwu(float q, float a, float r, float h, float b, float t, float slope, float n, float d, float s,
                     float w, float p, float beta, float bl, float scaling) {
    const float aq = std::fabs(q);
    if (aq == 0.0f || a <= 0.0f || r <= 0.0f || n <= 0.0f || w <= 0.0f || s <= 1.0f || d <= 0.0f || t <= 0.0f)
        return 0.0f;
    const float u = aq / a;
    const float pw = a / r;
    // The bottom counts in full, the walls by beta and bl. With b = 3, walls totalling 4, beta =
    // 0.5 and bl = 2, pe is 2 + 3 = 5.
    const float pe = (pw - b) * beta * bl * 0.5f + b;
    const float ucr2 = (s - 1.0f) * 0.03f * dlb_g * d;
    const float qb0 = std::sqrt((s - 1.0f) * dlb_g * (d * d * d));
    const float x = u * u * u / (dlb_g * r * w);
    const float qs = aq * 0.05f * std::pow(x, 1.5f) / (1.0f + std::pow(x / 45.0f, 1.15f)) / s / 1000.0f * pe / pw;
    float us2 = n * n * dlb_g * u * u / std::pow(r, 0.333333f);
    float lambda = 1.0f;
    // lambda is taken from the shear before the slope term is added to us2, so these two lines
    // cannot be swapped. On an adverse slope it stays 1 and the next line lowers the shear.
    if (slope > 0.0f) lambda = 1.0f + 0.22f * std::pow(us2 / ucr2, 0.15f) * std::exp(2.0f * std::fabs(slope / t));
    us2 = us2 + lambda * ucr2 * slope / t;
    const float fd = std::min(1.0f, std::pow(std::pow(d, 0.166667f) / 20.0f / n, 1.5f));
    // Below the threshold of motion the excess is negative; clamping it to zero gives no bed load
    // and keeps the fractional power from returning NaN.
    const float qb = 0.0053f * qb0 * std::pow(std::max(0.0f, fd * us2 / ucr2 - 1.0f), 2.2f);
    return std::min(aq * 0.99f * (1.0f - p), (qb * (h / t * beta * bl + b) + qs) * scaling);
}

float dlb_sedcoh(float q, float a, float r, float n, float rhow, float kd, float tauc) {
    if (a <= 0.0f || r <= 0.0f) return 0.0f;
    const float u = q / a;
    // Bed shear stress from Manning's formula. With n = 0.03, u = 2, r = 1 and rhow = 1000 it is
    // about 35.3 Pa, so a tauc of 10 leaves 25.3 to be multiplied by kd.
    const float tau = n * n * rhow * dlb_g * u * u / std::pow(r, 0.333333f);
    return kd * std::max(0.0f, tau - tauc);
}

float settlingvelocity(float nu, float d, float s) {
    if (nu <= 0.0f || d <= 0.0f || s <= 1.0f) return 0.0f;
    const float sp = 0.7f;
    const float mm = 53.5f * std::exp(-0.65f * sp);
    const float nn = 5.65f * std::exp(-2.5f * sp);
    const float m = 0.9f * sp + 0.7f;
    const float ds = d * std::pow((s - 1.0f) * dlb_g, 0.3333f) / std::pow(nu, 0.6667f);
    return (mm * nu / (nn * d)) *
           std::pow(std::sqrt(0.25f + std::pow(1.3333f * nn * (ds * ds * ds) / (mm * mm), 1.0f / m)) - 0.5f, m);
}

void dlb_sediment_longshore(dlb_state& m) {
    const float hw = m.waveheight;
    const float sin2 = std::sin(2.0f * m.waveangle);
    const float s = m.specdlb;
    float q = 0.0f;
    if (m.longshoresedformula == 1) {
        // The sign of sin2 carries through, so this formula can give transport in either direction
        // along the shore.
        if (s > 1.0f) q = 0.32f * std::sqrt(dlb_g / 0.9f) * std::pow(hw, 2.5f) * sin2 * 0.0625f / (s - 1.0f) / 0.6f;
    } else if (m.longshoresedformula == 2) {
        const float beach = m.waveupstr == 1 ? m.slopeup : m.slopedown;
        // A fractional power of a negative sin2 would be NaN, so such wave angles leave q at zero
        // here.
        if (sin2 > 0.0f && s > 1.0f && m.diaseddlb > 0.0f)
            q = 2.27f * hw * hw * std::pow(m.waveperiod, 1.5f) * std::pow(beach, 0.75f) * std::pow(sin2, 0.6f) /
                std::pow(m.diaseddlb, 0.25f) / (s - 1.0f) / 1000.0f / 0.6f;
    } else {
        host_line(" Longshore sediment transport formula is not specdlbified correctly");
        mod_writ::error_stop({"Longshore sediment transport formula is not specdlbified correctly"});
    }
    m.qsedlongshore = q * m.scalelongshore;
}

}  // namespace wep
