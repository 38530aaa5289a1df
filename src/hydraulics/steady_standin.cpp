// Stand-ins for the steady-profile helpers (see steady_standin.h).
#include "hydraulics/steady_standin.h"

#include <cmath>

#include "core/markers.h"
#include "hydraulics/areawp.h"
#include "hydraulics/hydpar.h"
#include <algorithm>
#include <memory>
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

void wsegbr(float q, const xs_i& xs, float upper, float lower, bool is_limited, eg_breaks& out) {
    float el[12];
    int n = 0;
    const float base = el_q_se(xs, 1);
    const auto take = [&](float e) {
        if (!is_defined(e)) return;
        const bool in = is_limited ? (e > lower && e < upper) : e > base;
        if (in && n < 12) el[n++] = e;
    };
    if (xs.levee.is_l) take(xs.levee.el_l);
    if (xs.levee.is_r) take(xs.levee.el_r);
    if (xs.ineff.is_on)
        for (int k = 1; k <= xs.ineff.num; ++k)
            if (!xs.ineff.is_perm(k)) take(xs.ineff.el(k));
    std::sort(el, el + n);
    n = static_cast<int>(std::unique(el, el + n) - el);
    out.num = n;
    static std::unique_ptr<xs_i> work;
    static std::unique_ptr<xs_o> o;
    if (!work) {
        work = std::make_unique<xs_i>();
        o = std::make_unique<xs_o>();
    }
    for (int i = 1; i <= n; ++i) {
        out.el(i) = el[i - 1];
        for (int strict = 0; strict <= 1; ++strict) {
            *work = xs;
            bronoff(el[i - 1], strict == 1, xs, *work);
            xs_ctl xc;
            hydpar(el[i - 1], q, *work, xc, *o);
            (strict == 1 ? out.eg_above(i) : out.eg_below(i)) = o->hp.eg;
        }
    }
}

}  // namespace wep
