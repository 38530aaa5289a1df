// Friction slope and Froude number of the energy equation.
#include "hydraulics/steady_friction.h"

#include <cmath>

#include "core/markers.h"
#include "hydraulics/hydpar.h"
#include "state/mod_data.h"

namespace wep {

float froude_e(float q, float alpha, float tw, float area) {
    if (!(area > 0.0f) || area >= defined_limit) return 0.0f;
    return std::sqrt(q * q * alpha * tw / (area * area * area * mod_data::gravity));
}

void fslope(bool is_subcritical, int method, float q1, float q2, float k1, float k2, float& sf, int& method_used) {
    const float s1 = (q1 / k1) * (q1 / k1);
    const float s2 = (q2 / k2) * (q2 / k2);
    int m = method;
    if (m == 0) m = s2 > s1 ? 2 : (is_subcritical ? 4 : 3);
    method_used = m;
    switch (m) {
        case 1: {
            const float r = (q1 + q2) / (k1 + k2);
            sf = r * r;
            break;
        }
        case 2: sf = (s1 + s2) / 2.0f; break;
        case 3: sf = std::sqrt(s1 * s2); break;
        case 4: sf = (s1 + s2) > 0.0f ? 2.0f * s1 * s2 / (s1 + s2) : 0.0f; break;  // still water: 0
        default: break;  // another code computes nothing
    }
}

float fslope(bool is_subcritical, int method, float q1, float q2, float k1, float k2, int& method_used) {
    float sf = 0.0f;
    fslope(is_subcritical, method, q1, q2, k1, k2, sf, method_used);
    return sf;
}

void fslope_jov6(const hyd_pr& a, const hyd_pr& b, ss_o& so) {
    float kt = 0.0f;
    for (int r = 2; r <= 4; ++r) {
        const bool def_a = is_defined(a.q(r)), def_b = is_defined(b.q(r));
        const float qa = def_a ? a.q(r) : 0.0f, qb = def_b ? b.q(r) : 0.0f;
        const float aa = def_a ? a.area(r) : 0.0f, ab = def_b ? b.area(r) : 0.0f;
        const float pa = def_a ? a.wp(r) : 0.0f, pb = def_b ? b.wp(r) : 0.0f;
        const float ra = pa > 0.0f ? aa / pa : 0.0f;
        const float rb = pb > 0.0f ? ab / pb : 0.0f;
        if (!(qa > 0.0f) && !(qb > 0.0f)) continue;
        const float am = (aa + ab) / 2.0f;
        const float rm = (ra + rb) / 2.0f;
        const float nm = (qa * a.n(r) + qb * b.n(r)) / (qa + qb);
        const float two_thirds = 2.0f / 3.0f;
        kt += mod_data::mann_coef / nm * am * std::pow(rm, two_thirds) / std::sqrt(so.reach_len(r));
    }
    // Without a subsection carrying flow there is no friction loss.
    const float qm = (a.q(1) + b.q(1)) / 2.0f;
    so.hf = kt > 0.0f ? (qm / kt) * (qm / kt) : 0.0f;
    so.sf = so.reach_len(1) > 0.0f ? so.hf / so.reach_len(1) : 0.0f;
}

froude_pair froude(float ws, float q, xs_i& xs, xs_ctl& xc, xs_o& o) {
    if (o.hp.wsel != ws) hydpar(ws, q, xs, xc, o);
    // The section hydraulics' own rule (under a lid the depth above the mean bed, else
    // froude_e of the section and of the channel); o keeps the numbers it held.
    const float keep_t = o.hp.fr_t, keep_m = o.hp.fr_m;
    hyd_froude(ws, q, xs, xc, o);
    const froude_pair f{o.hp.fr_t, o.hp.fr_m};
    o.hp.fr_t = keep_t;
    o.hp.fr_m = keep_m;
    return f;
}

}  // namespace wep
