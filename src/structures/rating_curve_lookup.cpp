// Look-ups in a structure's family of rating curves: its free-flow curve and the submerged
// curves, one per tailwater. Shared by the network rows of family structures and by the
// starting profile across a crossing; they read and write only the family itself (its
// search hints).

#include "structures/rating_curve_lookup.h"

#include <algorithm>
#include <cmath>

#include "services/array_tables.h"
#include "services/table_search.h"
#include "state/reach_records.h"
#include "state/unsteady_arrays.h"

namespace wep {

namespace {

float tw_of(const fam_rc& f, int32_t k) { return f.curve(k).tw_elev; }

// Upper curve N2 (2..nc) of the pair that brackets the tailwater zt, searched from the
// family's curve hint; is_past is set when an upward search ran past the last curve.
int32_t upper_curve(fam_rc& f, float zt, bool& is_past) {
    const int32_t nc = f.num_curves;
    int32_t h = std::min(std::max(f.curve_start, 1), nc);
    int32_t n2 = 2;
    is_past = false;
    if (zt > tw_of(f, h)) {
        n2 = nc;
        is_past = true;
        for (int32_t k = h + 1; k <= nc; ++k)
            if (zt < tw_of(f, k)) {
                n2 = k;
                is_past = false;
                break;
            }
    } else if (h >= 2) {
        for (int32_t k = h; k >= 2; --k)
            if (zt > tw_of(f, k - 1)) {
                n2 = k;
                break;
            }
    }
    n2 = std::max(n2, 2);
    f.curve_start = n2;
    return n2;
}

// Flow of curve k at headwater z, with its slope dQ/dz.
float curve_flow(sub_rc& c, float z, float& slope) {
    float q = 0.0f;
    aray_int_dz(c.hw_elev.v, c.flow.v, c.num_pt, z, c.pt_start, q, slope);
    return q;
}
// Headwater of curve k for flow q, with its slope dz/dQ.
float curve_head(sub_rc& c, float q, float& slope) {
    float z = 0.0f;
    aray_int_dz(c.flow.v, c.hw_elev.v, c.num_pt, q, c.pt_start, z, slope);
    return z;
}
float curve_head(sub_rc& c, float q) {
    float z = 0.0f;
    aray_int(c.flow.v, c.hw_elev.v, c.num_pt, q, c.pt_start, z);
    return z;
}

}  // namespace

// ---------------------------------------------------------------------------

float rating_curve_free_flow_at(fam_rc& f, float z, float& slope) {
    int iend = 0;
    return yiint(z, f.free_elev.v, f.free_flow.v, f.num_free, f.free_start, slope, iend);
}
float rating_curve_free_head_at(fam_rc& f, float q, float& slope) {
    int iend = 0;
    return yiint(q, f.free_flow.v, f.free_elev.v, f.num_free, f.free_start, slope, iend);
}

rc_flow rating_curve_get_flow(float zh, float zt, fam_rc& f) {
    rc_flow r;
    const int32_t nc = f.num_curves;
    if (nc < 2 || zt < tw_of(f, 1)) {
        r.is_extrapolated_tw = true;
        return r;
    }
    if (zt > tw_of(f, nc)) r.is_extrapolated_tw = r.is_extrapolated_q = true;
    bool is_past = false;
    const int32_t n2 = upper_curve(f, zt, is_past);
    const int32_t n1 = n2 - 1;
    sub_rc& c1 = f.curve(n1);
    sub_rc& c2 = f.curve(n2);
    if (zh > c2.hw_elev(c2.num_pt)) {
        r.is_extrapolated_tw = true;
        r.q = r.dq_dzh = r.dq_dzt = 0.0f;
        return r;
    }
    const float tw1 = c1.tw_elev, tw2 = c2.tw_elev;
    const float wf1 = (tw2 - zt) / (tw2 - tw1), wf2 = (zt - tw1) / (tw2 - tw1);

    // Special case: each curve read at its own tailwater plus the head zh - zt.
    if (!mod_un_custom::custom(custom_slot::no_special) && (zh <= tw2 || zh >= c1.hw_elev(c1.num_pt))) {
        const float h = zh - zt;
        float qk[2], dk[2];
        sub_rc* cs[2] = {&c1, &c2};
        for (int m = 0; m < 2; ++m) {
            sub_rc& c = *cs[m];
            const float hw = c.tw_elev + h;
            if (hw > c.hw_elev(c.num_pt)) {
                qk[m] = rating_curve_free_flow_at(f, hw, dk[m]);
            } else {
                qk[m] = curve_flow(c, hw, dk[m]);
            }
        }
        r.q = wf1 * qk[0] + wf2 * qk[1];
        r.dq_dzh = wf1 * dk[0] + wf2 * dk[1];
        r.dq_dzt = -r.dq_dzh;
        return r;
    }

    // Normal case: walk down the flows until the tailwater-weighted headwater brackets zh.
    auto weighted_head = [&](float q) { return wf1 * curve_head(c1, q) + wf2 * curve_head(c2, q); };
    int pos = 1;
    bool exact = false;
    findct(c1.hw_elev.v, c1.num_pt, zh, pos, exact);
    float qh = c1.flow(std::min(pos, c1.num_pt));
    float wh = weighted_head(qh);
    float ql = 0.0f, wl = 0.0f;
    bool is_converged = false;
    for (int32_t pass = 1;; ++pass) {
        auto last_below = [&](const sub_rc& c) {
            int32_t j = 1;
            for (int32_t k = 1; k <= c.num_pt; ++k)
                if (c.flow(k) < qh) j = k;
            return j;
        };
        const int32_t j1 = last_below(c1), j2 = last_below(c2);
        ql = std::max(c1.flow(j1), c2.flow(j2));
        wl = weighted_head(ql);
        if (pass > 500) break;
        if (zh >= wl || ql == 0.0f || (j1 == 1 && j2 == 1)) {
            is_converged = true;
            break;
        }
        qh = ql;
        wh = wl;
    }
    if (is_converged) {
        intrpt(wl, wh, zh, ql, qh, r.q);
        r.dq_dzh = wh != wl ? (qh - ql) / (wh - wl) : 0.0f;
    } else {
        // Bisection on the flow between the curves' flows around zh.
        pos = 1;
        findct(c1.hw_elev.v, c1.num_pt, zh, pos, exact);
        qh = c1.flow(std::min(pos, c1.num_pt));
        pos = c2.num_pt;
        findct_r(c2.hw_elev.v, c2.num_pt, zh, pos, exact);
        ql = c2.flow(std::max(pos, 1));
        wh = rating_curve_get_wsel(qh, zt, f, zh).zh;
        wl = rating_curve_get_wsel(ql, zt, f, zh).zh;
        float qt = 0.5f * (qh + ql);
        for (int32_t trial = 1; trial <= 100; ++trial) {
            qt = 0.5f * (qh + ql);
            const float w = rating_curve_get_wsel(qt, zt, f, zh).zh;
            if (w > zh) {
                qh = qt;
                wh = w;
            } else {
                ql = qt;
                wl = w;
            }
            if (wh - wl > 0.001f) r.dq_dzh = (qh - ql) / (wh - wl);
            if (wh - wl <= 0.002f || ((qh != 0.0f && (qh - ql) / qh < 0.01f) && wh - wl < 0.005f)) break;
        }
        r.q = qt;
    }
    float s_unused = 0.0f;
    const float q1 = curve_flow(c1, zh, s_unused), q2 = curve_flow(c2, zh, s_unused);
    r.dq_dzt = (q2 - q1) / (tw2 - tw1);
    return r;
}

rc_wsel rating_curve_get_wsel(float q, float zt, fam_rc& f, float zh_in) {
    rc_wsel r;
    r.zh = zh_in;
    const int32_t nc = f.num_curves;
    if (nc < 2) {
        r.is_extrapolated_q = true;
        return r;
    }
    const sub_rc& first = f.curve(1);
    if (q >= first.flow(first.num_pt) && tw_of(f, 1) >= zt) {
        r.is_extrapolated_q = true;
        return r;
    }
    if (zt > tw_of(f, nc)) r.is_tw_high = true;
    bool is_past = false;
    const int32_t n2 = upper_curve(f, zt, is_past);
    // A tailwater below the lowest curve lies outside the curves as well: there the family
    // gives no submerged flow and its free-flow curve governs.
    if (is_past || zt < tw_of(f, 1)) r.is_extrapolated_tw = true;
    sub_rc& c1 = f.curve(n2 - 1);
    sub_rc& c2 = f.curve(n2);
    if (q > c2.flow(c2.num_pt)) r.is_extrapolated_q = r.is_past_curve_end = true;
    float d1 = 0.0f, d2 = 0.0f;
    float hw1 = 0.0f;
    if (q > c1.flow(c1.num_pt)) {
        hw1 = rating_curve_free_head_at(f, q, d1);
    } else {
        hw1 = curve_head(c1, q, d1);
    }
    const float hw2 = curve_head(c2, q, d2);
    const float tw1 = c1.tw_elev, tw2 = c2.tw_elev;
    intrpt(tw1, tw2, zt, hw1, hw2, r.zh);
    r.dzh_dzt = (hw2 - hw1) / (tw2 - tw1);
    r.dzh_dq = d1 + (zt - tw1) * (d2 - d1) / (tw2 - tw1);
    float s1 = 0.0f, s2 = 0.0f;
    const float q1 = curve_flow(c1, r.zh, s1), q2 = curve_flow(c2, r.zh, s2);
    intrpt(q1, q2, q, s1, s2, r.dq_dzh);
    r.dq_dzt = (q2 - q1) / (tw2 - tw1);
    return r;
}

rc_free rating_curve_get_flow_free(float zh, fam_rc& f) {
    rc_free r;
    aray_int_dz(f.free_elev.v, f.free_flow.v, f.num_free, zh, f.free_start, r.q, r.dq_dzh);
    r.is_extrapolated_q = zh > f.free_elev(f.num_free);
    return r;
}

}  // namespace wep
