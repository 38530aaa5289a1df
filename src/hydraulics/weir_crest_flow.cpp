// Weir flow over a crest line and the broad-crested submergence factor.
#include "hydraulics/weir_crest_flow.h"

#include <algorithm>
#include <cmath>

#include "services/table_search.h"

namespace wep {

namespace {

// Broad-crested submergence table: submergence ratio and flow factor.
constexpr float dhtab[10] = {0.76f, 0.84f, 0.88f, 0.90f, 0.92f, 0.94f, 0.96f, 0.98f, 0.995f, 1.0f};
constexpr float cscftb[10] = {1.0f, 0.985f, 0.96f, 0.93f, 0.88f, 0.82f, 0.72f, 0.575f, 0.35f, 0.0f};

}  // namespace

float weir_submergence_factor(float r) {
    float slope = 0.0f;
    return weir_submergence_factor(r, slope);
}

float weir_submergence_factor(float r, float& slope) {
    slope = 0.0f;
    if (r < 0.76f) return 1.0f;
    if (r >= 1.0f || std::fabs(r - 1.0f) <= 0.0001f) return 0.0f;
    return xint(r, dhtab, cscftb, 10, slope);
}

weir_flow_values weir_crest_flow(const float* sta, const float* elev, int32_t n, float coef, float hw, float tw,
                                 float stab_exp) {
    weir_flow_values out;
    const bool is_exp = stab_exp > 1.0f && stab_exp < 1.0e38f;
    for (int32_t k = 0; k + 1 < n; ++k) {
        float x1 = sta[k], x2 = sta[k + 1];
        float y1 = elev[k], y2 = elev[k + 1];
        if (!(x2 > x1) || hw <= std::min(y1, y2)) continue;
        // The wetted part of the segment: a crest end above the headwater moves to the
        // point where the crest meets the water surface.
        if (y1 > hw) {
            x1 += (hw - y1) / (y2 - y1) * (x2 - x1);
            y1 = hw;
        } else if (y2 > hw) {
            x2 = x1 + (hw - y1) / (y2 - y1) * (x2 - x1);
            y2 = hw;
        }
        const float len = x2 - x1;
        const float z = 0.5f * (y1 + y2);
        const float h = hw - z;
        if (!(h > 0.0f) || !(len > 0.0f)) continue;
        const float r_raw = (tw - z) / h;
        const float r = std::min(std::max(r_raw, 0.0f), 1.0f);
        float ds = 0.0f;
        float s = weir_submergence_factor(r, ds);
        if (r_raw <= 0.0f || r_raw >= 1.0f) ds = 0.0f;
        if (is_exp && s > 0.0f) {
            ds *= stab_exp * std::pow(s, stab_exp - 1.0f);
            s = std::pow(s, stab_exp);
        } else if (is_exp) {
            ds = 0.0f;
        }
        // Q = C L H^1.5 s(r), r = (tw - z)/H; the element's length and crest held fixed.
        const float q0 = coef * len * h * std::sqrt(h);
        out.q += q0 * s;
        out.dq_dhw += q0 * (1.5f * s / h - ds * r_raw / h);
        out.dq_dtw += q0 * ds / h;
    }
    return out;
}

}  // namespace wep
