// Movable-bed roughness predictors (see roughness_predictors.h).
#include "sediment/roughness_predictors.h"

#include <cmath>

#include "state/mod_data.h"

namespace wep {

// NaN compares false with both bounds and would pass through unchanged, so it is tested by name
// first.
float sed_n_limit(float n) {
    if (std::isnan(n) || n < 0.005f) return 0.005f;
    if (n > 0.1f) return 0.1f;
    return n;
}

// Slopes above 0.006 are upper regime outright and slopes up to 1e-6 stay lower, which also keeps
// a zero slope out of the division by its cube root. In between, a slope of 0.001 gives a limit of
// 1.74 / 0.1 = 17.4 for the grain Froude number.
float sed_brown(float S, float V, float R, float sigma, float D50) {
    bool upper = false;
    if (S > 0.006f) {
        upper = true;
    } else if (S > 1.0e-6f) {
        const float fg = V / std::sqrt(53.13f * D50);
        upper = fg > 1.74f / std::pow(S, 1.0f / 3.0f);
    }
    const float a = upper ? 1.0213f : 1.694f;
    const float er = upper ? 0.0662f : 0.1374f;
    const float es = upper ? 0.0395f : 0.1112f;
    const float esig = upper ? 0.1282f : 0.1605f;
    const float n = a * std::pow(R / D50, er) * std::pow(S, es) * std::pow(sigma, esig) * 0.034f * std::pow(D50, 0.167f);
    return sed_n_limit(n);
}

// With R = 10 and D84 = 0.1 the result is 0.0926 * 1.468 / (1.16 + 2 * 2), about 0.026.
float sed_limerinos(float D84, float /*V*/, float R, float /*nu*/) {
    const float n = 0.0926f * std::pow(R, 1.0f / 6.0f) / (1.16f + 2.0f * std::log10(R / D84));
    return sed_n_limit(n);
}

sed_van_rijn_result sed_van_rijn(float h, float V, float R, float nu, float D90, float D50) {
    sed_van_rijn_result r;
    const float re = std::sqrt(53.13f) * std::pow(D50, 1.5f) / nu;
    const float rm = std::pow(re, -0.6f);
    const float theta_c = 0.5f * (0.22f * rm + 0.06f * std::pow(10.0f, -7.7f * rm));
    const float tau_c = theta_c * 53.13f * D50 * 1.94f;
    const float uc = std::sqrt(tau_c / 1.94f);
    const float cg = 18.0f * std::log10(12.0f * R / (3.0f * D90));
    const float ug = std::sqrt(mod_data::gravity) * V / cg;
    r.T = (ug * ug - uc * uc) / (uc * uc);
    float c = cg;
    // The bed-form height delta is 0 at T = 0 and at T = 25, where ks falls back to 3 * D90, so c
    // meets the grain value cg at both ends without a jump.
    if (r.T > 0.0f && r.T < 25.0f) {
        const float delta = 0.11f * h * std::pow(D50 / h, 0.3f) * (1.0f - std::exp(-0.5f * r.T)) * (25.0f - r.T);
        const float lambda = 7.3f * h;
        const float ks = 3.0f * D90 + 1.1f * delta * (1.0f - std::exp(-25.0f * delta / lambda));
        c = 18.0f * std::log10(12.0f * R / ks);
    }
    r.n = sed_n_limit(1.49f * std::pow(R, 1.0f / 6.0f) / c);
    return r;
}

}  // namespace wep
