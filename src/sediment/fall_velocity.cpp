// Fall velocity and viscosity of water (see fall_velocity.h).
#include "sediment/fall_velocity.h"

#include <cmath>

#include "state/mod_data.h"

namespace wep {

namespace {

// Toffaleti's silt rule w = b ln T + a by size group (groups 1 to 4).
constexpr float silt_b[4] = {0.00014f, 0.000452f, 0.001752f, 0.00531f};
// Intercepts paired by index with silt_b, group k using entry k - 1. At 60 deg F group 2 gives
// 0.000452 * 4.094 - 0.001284, about 0.00057 ft/s.
constexpr float silt_a[4] = {-0.000322f, -0.001284f, -0.005159f, -0.016578f};

// Size group of the silt rule, 0 when the size is above the upper bound of class 4.
int silt_group(float d) {
    const auto& cs = mod_sed::class_size_a;
    if (d <= cs(2).lower) return 1;
    if (d < cs(2).upper) return 2;
    if (d >= cs(3).lower && d < cs(3).upper) return 3;
    if (d <= cs(4).upper) return 4;
    return 0;
}

enum class r12_range { high, mid, low };

// Lower bounds are inclusive: 150 counts as high and 10 as mid. sedlibfallvelocitycohesive tests
// its solutions against the same two numbers, so they must change together.
r12_range range_of(float re) {
    if (re >= 150.0f) return r12_range::high;
    if (re >= 10.0f) return r12_range::mid;
    return r12_range::low;
}

// Coefficients of the base drag p1/x + p2/sqrt(x) + p3 at Reynolds number x. The pieces nearly
// meet at the bounds: at 10, mid gives 2 + 2.672 - 0.040 = 4.632 and low gives 2.4 + 2.235 =
// 4.635.
void range_coef(r12_range r, float& p1, float& p2, float& p3) {
    switch (r) {
        case r12_range::high: p1 = 50.0f; p2 = 0.0f; p3 = 0.445f; break;
        case r12_range::mid: p1 = 20.0f; p2 = 8.45f; p3 = -0.0399f; break;
        case r12_range::low: p1 = 24.0f; p2 = 0.0f; p3 = 2.2354f; break;
    }
}

}  // namespace

float sedlibviscosityfromtemperature(float T) {
    static constexpr float tt[7] = {40.0f, 50.0f, 60.0f, 70.0f, 80.0f, 100.0f, 120.0f};
    static constexpr float nt[7] = {1.66e-5f, 1.41e-5f, 1.22e-5f, 1.06e-5f, 9.3e-6f, 7.39e-6f, 6.09e-6f};
    // Temperatures outside 40 to 120 take the end values, without extrapolation; 65 lies midway
    // between 60 and 70 and gives 1.14e-5.
    if (T <= tt[0]) return nt[0];
    for (int i = 1; i < 7; ++i) {
        if (T <= tt[i]) return nt[i - 1] + (nt[i] - nt[i - 1]) * (T - tt[i - 1]) / (tt[i] - tt[i - 1]);
    }
    return nt[6];
}

float sed_fall_vel_toff(float d, float T, float sg, float tol, bool is_clay, bool is_silt) {
    const float nu_t = (6.80569f - 0.128442f * T + 0.00113829f * T * T - 3.93e-6f * T * T * T) * 1.0e-5f;
    if (is_clay) return 3.6e-5f * std::log(T) + 8.1e-5f;
    if (is_silt) {
        const int k = silt_group(d);
        // Group 0 has no table entry, so a size above class 4 goes on to the drag-law iteration.
        if (k > 0) return silt_b[k - 1] * std::log(T) + silt_a[k - 1];
    }
    const float L = std::log10(d);
    float w = std::pow(10.0f, 2.69369f + 3.95632f * L + 2.4969f * L * L + 0.729194f * L * L * L +
                                  0.0673506f * L * L * L * L);
    const float g = mod_data::gravity;
    float wp = w;
    for (int i = 1; i <= 50; ++i) {
        const float re = w * d / nu_t;
        const float M = std::log10(re);
        const float cd = std::pow(10.0f, 1.17924f - 0.859305f * M + 0.080034f * M * M + 0.0335506f * M * M * M -
                                             0.00524442f * M * M * M * M);
        wp = std::sqrt((4.0f / 3.0f) * g * d * (sg - 1.0f) / cd);
        // tol is an absolute difference in ft/s, and the value returned is the one that entered
        // the step. After 50 unsettled steps the last wp is the result.
        if (std::fabs(w - wp) <= tol) return w;
        w = wp;
    }
    return wp;
}

float sedlibfallvelocity(float d, float nu, float sg, bool rubey, bool dietrich) {
    const float g = mod_data::gravity;
    const float s = sg - 1.0f;
    if (rubey) {
        const float b1 = 36.0f * nu * nu;
        const float b2 = g * d * d * d * s;
        const float f1 = std::sqrt(0.66667f + b1 / b2) - std::sqrt(b1 / b2);
        return f1 * std::sqrt(s * g * d);
    }
    if (dietrich) {
        // This branch works in metres to match 9.81; the factor 3.28084 at its end turns m/s back
        // into ft/s.
        const float D = 0.3048f * d;
        const float nu_m = 0.09290304f * nu;
        const float vs = std::sqrt(s * 9.81f * D);
        const float rep = vs * D / nu_m;
        const float L = std::log(rep);
        const float rf = std::exp(-2.891394f + 0.95296f * L - 0.056835f * L * L - 0.002892f * L * L * L +
                                  0.000245f * L * L * L * L);
        return 3.28084f * rf * vs;
    }
    // The two size limits are 0.1 mm and 1 mm in feet: Stokes settling up to the first, a
    // transition formula up to the second, and above it a velocity free of viscosity.
    if (d <= 3.281e-4f) return s * g * d * d / (18.0f * nu);
    if (d <= 0.003281f) return (10.0f * nu / d) * (std::sqrt(1.0f + 0.01f * s * g * d * d * d / (nu * nu)) - 1.0f);
    return 1.1f * std::sqrt(s * g * d);
}

// Secant search for the root of x - gx(x), to 0.1 percent. The shape term raises the drag for a
// shape factor below 1, where lnsf is negative, and vanishes at 1.
float sedlibreynolds(float lnsf, float cdre2, float re0, float* work, float p1, float p2, float p3) {
    auto gx = [&](float x) {
        const float cd = p1 / x + p2 / std::sqrt(x) + p3 -
                         (std::fabs(6.56f - std::pow(x, 0.51f)) / std::pow(x, 0.62f) + 1.45f) * lnsf;
        return std::sqrt(cdre2 / cd);
    };
    float xs[51];
    xs[1] = re0;
    xs[2] = gx(xs[1]);
    if (work) { work[0] = xs[1]; work[1] = xs[2]; }
    if (std::fabs(xs[1] - xs[2]) / xs[1] < 0.001f) return xs[1];
    // xs[2] is gx(xs[1]), so this is already the residual at the first iterate, which the first
    // secant step needs.
    float f_prev = xs[1] - xs[2];
    for (int j = 2; j < 50; ++j) {
        const float fj = xs[j] - gx(xs[j]);
        if (std::fabs(fj / xs[j]) < 0.001f) return xs[j];
        xs[j + 1] = xs[j] - fj * (xs[j] - xs[j - 1]) / (fj - f_prev);
        if (work) work[j] = xs[j + 1];
        f_prev = fj;
    }
    return xs[50];
}

float sed_reynol(float lnsf, float cdre2, float re0, float* work, float p1, float p2, float p3) {
    return sedlibreynolds(lnsf, cdre2, re0, work, p1, p2, p3);
}

float sedlibfallvelocitycohesive(float d, float T, float sg, float sf) {
    const float g = mod_data::gravity;
    const float nu = 1.918e-5f / (0.4712f + 0.01435f * T + 6.82e-5f * T * T);
    const float s = sg - 1.0f;
    const float lnsf = std::log(sf);
    // First guess: Rubey's formula as in sedlibfallvelocity, multiplied out, but with the
    // viscosity taken from T.
    const float w1 = (std::sqrt((2.0f / 3.0f) * g * s * d * d * d + 36.0f * nu * nu) - 6.0f * nu) / d;
    float re = w1 * d / nu;
    const float K = (4.0f / 3.0f) * g * s * d;
    const float cdn = 0.47f - 1.83f * lnsf;
    bool corrected = false;
    float w = w1;
    if (re >= 2000.0f) {
        w = std::sqrt(K / cdn);
        re = d * w / nu;
        if (re >= 2000.0f) return w;
        // The constant drag was not confirmed, so the single correction is spent here and the
        // solve below returns its first result.
        corrected = true;
    }
    // Drag coefficient times Reynolds number squared; the velocity cancels out, so this stays
    // fixed while the Reynolds number is sought.
    const float cdre2 = d * d * K / (nu * nu);
    float work[50];
    r12_range r = range_of(re);
    for (;;) {
        float p1 = 0, p2 = 0, p3 = 0;
        range_coef(r, p1, p2, p3);
        const float re_new = sedlibreynolds(lnsf, cdre2, re, work, p1, p2, p3);
        w = nu * re_new / d;
        // A second solve is accepted whatever range it lands in, which ends the loop after two
        // passes at most. A start at 12 (mid) that solves to 8 is solved once more as low,
        // beginning from 8.
        if (corrected) return w;
        corrected = true;
        if (r == r12_range::high) {
            if (re_new < 150.0f) {
                r = range_of(re_new);
            } else if (re_new > 2000.0f) {
                return std::sqrt(K / cdn);
            } else {
                return w;
            }
        } else if (r == r12_range::mid) {
            if (re_new < 10.0f) r = r12_range::low;
            else if (re_new > 150.0f) r = r12_range::high;
            else return w;
        } else {
            if (re_new > 10.0f) r = r12_range::mid;
            else return w;
        }
        re = re_new;
    }
}

float sed_fall_vel(const sed_i& set, int method, float d, float sg) {
    // Methods 1 and 4 derive viscosity from set.temperature, the others read set.viscosity; a
    // caller changing one must keep the other consistent.
    switch (method) {
        case 1: {
            const bool is_clay = d <= mod_sed::class_size_a(1).upper;
            return sed_fall_vel_toff(d, set.temperature, sg, 0.001f, is_clay, false);
        }
        case 4: return sedlibfallvelocitycohesive(d, set.temperature, sg, set.shape_factor);
        case 3: return sedlibfallvelocity(d, set.viscosity, sg, true, false);
        case 5: return sedlibfallvelocity(d, set.viscosity, sg, false, true);
        default: return sedlibfallvelocity(d, set.viscosity, sg, false, false);
    }
}

void sed_fall_vel_cohesive(const sed_i& set, Fixed1<float, 5>& w) {
    for (int k = 1; k <= 5; ++k) {
        w(k) = sedlibfallvelocitycohesive(mod_sed::class_size_a(k).mean, set.temperature, mod_sed::g_spec_g_a(k),
                                          set.shape_factor);
    }
}

}  // namespace wep
