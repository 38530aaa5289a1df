// Stand-ins for the steady-profile helpers (see steady_standin.h).
#include "hydraulics/steady_standin.h"

#include <cmath>

#include "core/markers.h"
#include "state/mod_data.h"

namespace wep {

float froude_e(float q, float alpha, float tw, float area) {
    if (!(area > 0.0f) || area >= defined_limit) return 0.0f;
    return std::sqrt(q * q * alpha * tw / (mod_data::gravity * area * area * area));
}

float fslope(bool is_subcritical, int method, float q1, float q2, float k1, float k2, int& method_used) {
    const float s1 = (q1 / k1) * (q1 / k1);
    const float s2 = (q2 / k2) * (q2 / k2);
    int m = method;
    if (m == 0) m = s1 < s2 ? 2 : (is_subcritical ? 4 : 3);
    method_used = m;
    switch (m) {
        case 1: {
            const float r = (q1 + q2) / (k1 + k2);
            return r * r;
        }
        case 3: return std::sqrt(s1 * s2);
        case 4: return (s1 + s2) > 0.0f ? 2.0f * s1 * s2 / (s1 + s2) : 0.0f;
        default: return (s1 + s2) / 2.0f;
    }
}

void fslope_jov6(const hyd_pr& a, const hyd_pr& b, ss_o& so) {
    float kt = 0.0f;
    for (int r = 2; r <= 4; ++r) {
        const auto val = [](float v) { return is_defined(v) ? v : 0.0f; };
        const float qa = val(a.q(r)), qb = val(b.q(r));
        if (qa == 0.0f && qb == 0.0f) continue;
        const float aa = val(a.area(r)), ab = val(b.area(r));
        const float ra = (is_defined(a.wp(r)) && a.wp(r) > 0.0f) ? aa / a.wp(r) : 0.0f;
        const float rb = (is_defined(b.wp(r)) && b.wp(r) > 0.0f) ? ab / b.wp(r) : 0.0f;
        const float na = is_defined(a.n(r)) ? a.n(r) : 0.0f, nb = is_defined(b.n(r)) ? b.n(r) : 0.0f;
        const float n = (qa + qb) > 0.0f ? (na * qa + nb * qb) / (qa + qb) : 0.5f * (na + nb);
        const float len = so.reach_len(r);
        if (!(n > 0.0f) || !(len > 0.0f)) continue;
        const float am = 0.5f * (aa + ab), rm = 0.5f * (ra + rb);
        kt += mod_data::mann_coef / n * am * std::pow(rm, 2.0f / 3.0f) / std::sqrt(len);
    }
    const float qm = 0.5f * (a.q(1) + b.q(1));
    so.hf = kt > 0.0f ? (qm / kt) * (qm / kt) : 0.0f;
    so.sf = so.reach_len(1) > 0.0f ? so.hf / so.reach_len(1) : 0.0f;
}

}  // namespace wep
