// Closed-form parts and the fixed point of the contracted-opening method through a bridge.
#include "structures/bridge_contracted_flow.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "services/table_search.h"

namespace wep {

float b_co_he2(float q, float cd, float alpha_e, float beta_e, float area_e, float area_b, float grav_2) {
    // With r = 2, C = 0.8 and both alpha_e and beta_e 1, the bracket below is 2 - 1 - 5 + 6.25 =
    // 2.25. cd and both areas are divisors, so the caller must pass them nonzero.
    const float beta_b = 1.0f / cd, alpha_b = 1.0f / (cd * cd);
    const float r = area_e / area_b;
    const float he = q * q * (2.0f * beta_e - alpha_e - 2.0f * beta_b * r + alpha_b * r * r) / (area_e * area_e * grav_2);
    return std::max(he, 0.0f);
}

float b_co_l_o(float b_us, float b_ds) {
    constexpr float pi = 3.141593f;
    if (!(b_us > 0.0f)) return 0.0f;
    float ratio = b_ds / b_us;
    // The formula tends to 0 at equal widths but loses all precision close to them; beyond
    // twice the width it repeats, and at twice the width it is singular.
    if (std::fabs(ratio - 1.0f) <= 0.001f) return 0.0f;
    ratio = std::min(ratio, 1.999f);
    const float bds = ratio * b_us;
    const float a = pi * (1.0f - ratio / 2.0f);
    const float ta = std::tan(a);
    const float d = 2.0f / (ta * ta);
    const float e = d + 1.0f + std::sqrt(d * d + 2.0f * d);
    // e is above 1 here, so p1 and p2 are both negative; their product is positive and the
    // logarithm below is defined.
    const float p1 = std::sqrt(8.0f / (e * e) + 8.0f) - 3.0f / e - e;
    const float p2 = -std::sqrt(8.0f * e * e + 8.0f) - 3.0f * e - 1.0f / e;
    const float phi = 0.5f * std::log(p1 * p2) - std::log(e - 1.0f / e);
    const float mp = 1.0f - ratio;
    // 1 - mp is the width ratio again, so it cancels against bds and leaves 2 phi b_us / pi.
    return 2.0f * phi * bds / ((1.0f - mp) * pi);
}

float b_co_l_a(const std::array<float, 21>& a, const std::array<float, 21>& b, float l_act) {
    const float lo_l = b_co_l_o(a[10] - a[0], b[10] - b[0]);
    const float lo_r = b_co_l_o(a[20] - a[10], b[20] - b[10]);
    auto path = [&](std::size_t k, float l_opt, float from_edge) {
        const float x = std::fabs(b[k] - a[k]);
        // The whole sideways shift x is spread over l_opt, and the rest of the reach is run
        // straight.
        if (l_opt <= l_act) return std::sqrt(x * x + l_opt * l_opt) + (l_act - l_opt);
        // In a reach shorter than l_opt only the part x l_act / y of the shift counts. With l_act
        // = 100 and a station 150 from the edge, y = sqrt(200 * 200) = 200 if l_opt allows it, so
        // half of x is used.
        const float y = std::min(std::sqrt(2.0f * l_act * (from_edge + l_act / 2.0f)), l_opt);
        if (!(y > 0.0f)) return x;  // no reach length: straight across
        const float s = x * l_act / y;
        return std::sqrt(s * s + l_act * l_act);
    };
    float sum_l = 0.0f, sum_r = 0.0f;
    for (std::size_t k = 0; k <= 10; ++k) {
        // Trapezoidal weights: each half sums to 10, and station 10 gets half a weight from either
        // side, hence the division by 20.
        const float w = (k == 0 || k == 10) ? 0.5f : 1.0f;
        sum_l += w * path(k, lo_l, a[k] - a[0]);
    }
    for (std::size_t k = 20; k >= 10; --k) {
        const float w = (k == 20 || k == 10) ? 0.5f : 1.0f;
        sum_r += w * path(k, lo_r, a[20] - a[k]);
    }
    return (sum_l + sum_r) / 20.0f;
}

void co_relax(int n, float& f, const std::array<float, 6>& calc, std::array<float, 6>& trial,
              const std::array<float, 6>& el_min) {
    if (n <= 7) {
        trial = calc;
        return;
    }
    // Trial 8 starts at 0.8 * 0.95 = 0.76: computed 103 and trial 101 over ground 100 give 100 +
    // 2.28 + 0.24 = 102.52.
    f *= 0.95f;
    for (std::size_t i = 0; i < 6; ++i) {
        const float dc = calc[i] - el_min[i], dt = trial[i] - el_min[i];
        trial[i] = el_min[i] + f * dc + (1.0f - f) * dt;
    }
}

bool b_co_itc(co_iter& it, float tol, const std::array<float, 6>& el_min, const co_limits& lim, const co_log& log) {
    bool conv = true;
    for (std::size_t i = 0; i < 6; ++i) conv = conv && near(it.ws_calc[i], it.ws_trial[i], tol);
    it.is_converged = conv;
    if (log) log(it);
    bool done = conv || it.n >= 20;
    co_relax(it.n, it.f, it.ws_calc, it.ws_trial, el_min);
    bool above = false;
    for (std::size_t s = 0; s < 2; ++s) {
        // Tested before the cap below, after which the value could no longer exceed the lowest
        // high chord.
        const float w = it.ws_trial[3 + s];
        if (w > lim.el_min_hc[s] || w >= lim.el_max_lc[s]) above = true;
    }
    if (above) {
        if (++it.n_above >= 4) {
            done = true;
            // This overrides a convergence test passed in the same trial.
            it.is_converged = false;
        }
    } else {
        it.n_above = 0;
    }
    for (std::size_t s = 0; s < 2; ++s) it.ws_trial[3 + s] = std::min(it.ws_trial[3 + s], lim.el_min_hc[s]);
    return done;
}

bool b_co_it(co_iter& it, float tol, const std::array<float, 6>& el_min, const co_limits& lim,
             const std::function<void(co_iter&)>& trial, const co_log& log) {
    // ws_trial must already hold the starting surfaces; only the factor, counters and flag are
    // reset here.
    it.f = 0.8f;
    it.n = 0;
    it.n_above = 0;
    it.is_converged = false;
    for (;;) {
        ++it.n;
        trial(it);
        if (b_co_itc(it, tol, el_min, lim, log)) break;
    }
    return it.is_converged;
}

}  // namespace wep
