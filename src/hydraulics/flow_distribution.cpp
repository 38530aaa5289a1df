// Flow distribution by subdivision and the water surface of a rating curve.
#include "hydraulics/flow_distribution.h"

#include <algorithm>
#include <cmath>

#include "hydraulics/hydpar.h"
#include "services/table_search.h"
#include "state/mod_data.h"

namespace wep {

void q_distrb(const region4& q, const xs_i& xs, xs_o& o, float /*edge_l*/, float /*edge_r*/) {
    q_dist_out& t = o.q_dist;
    const q_dist& st = xs.q_dist;
    const int nq = std::min(st.num, q_dist_sub_max);
    if (nq < 1) return;
    for (int i = 1; i <= nq + 1; ++i) t.sta(i) = st.sta(i);
    for (int c = 1; c <= 9; ++c)
        for (int i = 1; i <= nq; ++i) t.val(i, c) = 0.0f;
    // Top width of each subdivision 1..nq (tw[i - 1]): only the subdivisions in use are
    // cleared, not the whole capacity.
    float tw[q_dist_sub_max];
    std::fill_n(tw, nq, 0.0f);

    float ks[4] = {0.0f, 0.0f, 0.0f, 0.0f};  // conveyance sums: -, left, channel, right
    t.num = nq;
    t.is_computed = true;
    const prop_slices& sl = o.sl;
    const float c = mod_data::mann_coef;
    const auto region_n = [&](float x) {
        int r = 1;
        while (r < xs.num_n && xs.n_sta(r + 1) <= x) ++r;
        return xs.n_val(r);
    };
    const auto subdivision = [&](int s, float x) {
        int i = 1;
        while (i <= nq + 1 && t.sta(i) < x) ++i;
        int j = std::max(i - 1, 1);
        if (sl.is_lid && i <= nq + 1 && t.sta(i) == x && !sl.is_wall_b(s)) j = std::min(i, nq);
        return std::min(j, nq);
    };
    const auto subsec = [&](float x) { return x < xs.chst_l ? 1 : (x <= xs.chst_r ? 2 : 3); };
    float n = xs.n_val(1);
    int g_sub = 0;
    float g_n = 0.0f, g_x = 0.0f, g_a = 0.0f, g_p = 0.0f, g_at = 0.0f, g_pt = 0.0f;
    // Conveyance of effective area a and wetted perimeter p with roughness nv, at station x,
    // into subdivision sub and into its subsection's total.
    const auto add_conveyance = [&](int sub, float x, float nv, float a, float p) {
        const float rr = p > 0.0f ? std::pow(a / p, 2.0f / 3.0f) : 0.0f;
        if (a > 0.0f) {
            const float k = c / nv * rr * a;
            t.val(sub, 7) += k;
            ks[subsec(x)] += k;
        }
    };
    const auto close_group = [&]() {
        if (g_sub == 0) return;
        add_conveyance(g_sub, g_x, g_n, g_a, g_p);
        t.val(g_sub, 3) += g_at;
        t.val(g_sub, 4) += g_p;
        t.val(g_sub, 5) += g_at;
        t.val(g_sub, 6) += g_pt;
        g_a = g_p = g_at = g_pt = 0.0f;
    };
    for (int s = 1; s <= sl.num; ++s) {
        const float x = sl.is_lid ? sl.sta_beg(s) : 0.5f * (sl.sta_beg(s) + sl.sta_end(s));
        const int sub = subdivision(s, x);
        if (xs.num_n > 1 && x >= xs.n_sta(2)) n = region_n(x);
        tw[sub - 1] += sl.sta_end(s) - sl.sta_beg(s);
        if (s == sl.num) {
            close_group();
            t.val(sub, 5) += sl.area_all(s);
            t.val(sub, 6) += sl.wp_all(s);
            if (sl.is_ineff(s)) {
                t.val(sub, 3) += sl.area_all(s);
            } else {
                const float a = sl.area(s), p = sl.wp(s);
                add_conveyance(sub, x, n, a, p);
                t.val(sub, 3) += a;
                t.val(sub, 4) += p;
            }
            break;
        }
        if (sub != g_sub || n != g_n) {
            close_group();
            g_sub = sub;
            g_n = n;
            g_x = x;
        }
        g_at += sl.area_all(s);
        g_pt += sl.wp_all(s);
        // Only effective water conveys, as in the section's own conveyance: a slice
        // in an ineffective area in force (a permanent one included) adds its whole
        // area to the subdivision's area through g_at, nothing to the conveyance.
        if (!sl.is_ineff(s)) {
            g_a += sl.area(s);
            g_p += sl.wp(s);
        }
    }
    const float qt = q(1);
    const float ksum = ks[1] + ks[2] + ks[3];
    for (int i = 1; i <= nq; ++i) {
        if (t.val(i, 4) == 0.0f && t.val(i, 6) > 0.0f) t.val(i, 4) = t.val(i, 6);
        if (t.val(i, 3) > 0.001f) {
            float flow = 0.0f;
            if (st.is_on) {
                if (ksum > 0.001f) flow = t.val(i, 7) / ksum * qt;
            } else {
                const int sb = subsec(0.5f * (t.sta(i) + t.sta(i + 1)));
                const float qs = q(sb + 1);
                if (ks[sb] > 0.001f && is_defined(qs)) flow = t.val(i, 7) / ks[sb] * qs;
            }
            t.val(i, 2) = flow;
            t.val(i, 1) = qt != 0.0f ? flow / qt : 0.0f;
            if (tw[i - 1] > 0.001f) t.val(i, 8) = t.val(i, 3) / tw[i - 1];
            t.val(i, 9) = t.val(i, 1) * qt / t.val(i, 3);
        } else {
            t.val(i, 7) = t.val(i, 8) = undefined;
            if (t.val(i, 5) > 0.001f) {
                for (int cc : {1, 2, 3, 4, 9}) t.val(i, cc) = 0.0f;
            } else {
                for (int cc : {1, 2, 3, 4, 5, 6, 9}) t.val(i, cc) = undefined;
            }
        }
    }
}

float ratcur(float q, const float* el, const float* qc, int n, xs_i& xs, xs_ctl& xc, xs_o& o, bool& is_above) {
    int k = 1;
    if (n >= 1 && qc[n - 1] >= q) {
        bool exact = false;
        findct(qc, n, q, k, exact);
    } else {
        is_above = true;
        k = n;
    }
    float ws;
    if (k <= 1) intrpt(0.0f, qc[0], q, el_q_se(xs, 1), el[0], ws);
    else intrpt(qc[k - 2], qc[k - 1], q, el[k - 2], el[k - 1], ws);
    hydpar(ws, q, xs, xc, o);
    return ws;
}

}  // namespace wep
