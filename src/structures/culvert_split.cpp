// Flow split among culvert groups.
#include "structures/culvert_split.h"

#include <algorithm>
#include <cmath>

#include "core/array.h"
#include "hydraulics/culvert_connection_flow.h"
#include "services/table_search.h"
#include "structures/culvert_energy.h"
#include "structures/culvert_shapes.h"
#include "structures/equal_energy_tables.h"

namespace wep {

namespace {

// Splits one flow among parallel culvert groups until their upstream energies agree within a
// tolerance. c_mult opens the groups and gives a lone open group the whole flow. Otherwise strt
// supplies first splits, then m_2 and m_3 redistribute the flow up to four times, and i_new_q
// takes over if the energies still disagree. After a flow change, m_eg must run before diff, put
// or m_1, which read its energies. The trials share one split object, where an undefined flow
// marks a group left out and zero marks a dry group that may still start to flow.
bool defined(float v) { return v < 3.0e38f; }

// Working state of one split.
struct split {
    const job_c& jc;  // run record (its trace)
    float q_total;
    const c_split_control& ctl;
    cuv_c& x;
    c_groups& gr;
    c_flag& flags;
    int n;
    // q_min_a and q_max_a bracket each group's flow. They tighten from trial to trial in m_2, and
    // only frst resets them, to 0 and q_total.
    eq_values q_a{}, eg_a{}, elmin_a{}, q_max_a{}, q_min_a{}, q_best_a{}, eg_best_a{};
    std::array<eq_table, eq_openings> eq{};
    eq_switches ignore{};
    float err_min = undefined;
    float eg_max = 0.0f, eg_min = 0.0f, eg_weight = 0.0f, eg_assumed = 3.1e38f, q_el_min = undefined;
    int i_eg_max = 0, i_eg_min = 0, ic = 0, num_p = 0, num_c = 0, ntrl = 0, main_pt = 0;
    // Suffix _p holds the state found in the last evaluated trial, suffix _c the state expected at
    // eg_assumed. m_3 compares the two to choose how to scale a flow.
    std::array<bool, 10> flow_p{}, submerged_p{}, flow_c{}, submerged_c{};
    eq_values height_p{}, height_c{};
    bool converged = false;
    eq_stats last{};

    split(const job_c& j, float q, const c_split_control& k, cuv_c& xx, c_groups& g, c_flag& f)
        : jc(j), q_total(q), ctl(k), x(xx), gr(g), flags(f), n(g.n) {
        // Flows start undefined, so a group takes part only after c_mult sets its flow to zero or
        // more.
        fill_all(undefined, q_a, eg_a, elmin_a, q_best_a, eg_best_a);
    }

    const clvrt_i& gi(int i) const { return gr.g[static_cast<std::size_t>(i)]; }
    float el_low(int i) const { return gi(i).inv_eff_max; }

    // Energy of every group at its flow.
    void m_eg() {
        for (int i = 0; i < n; ++i) {
            // Flows under 0.001 cfs get no energy computation. Both copies of the energy are
            // cleared, because m_1 reads eg_a as well as the group's output record.
            if (q_a[i] >= 0.001f && q_a[i] < 3.0e38f) {
                eg_a[i] = c_eg(jc, q_a[i], x, gi(i), gr.c[i], gr.cs[i], gr.o[i], gr.ds, flags);
            } else {
                eg_a[i] = undefined;
                gr.o[i].eg = undefined;
            }
        }
    }
    void diff() { last = i_diff(eg_a, q_a, elmin_a, n, q_best_a, eg_best_a, err_min, ignore); }
    void put() { i_eq_put(eq, n, q_a, eg_a); }

    // First split at energy e (raised to the highest group top when no group flows there).
    void frst(float& e) {
        std::array<float, 10> area{};
        // The second pass is used only when no group flows at e; the first pass then leaves e at
        // the highest group top.
        for (int pass = 0; pass < 2; ++pass) {
            float q_sum = 0.0f, a_sum = 0.0f, el_max = -3.0e38f, slope1 = 0.0f;
            int flowing = 0;
            bool sub = false, use_area = false;
            for (int i = 0; i < n; ++i) {
                q_max_a[i] = q_total;
                q_min_a[i] = 0.0f;
                area[i] = 0.0f;
                if (!defined(q_a[i])) continue;
                const clvrt_i& g = gi(i);
                const float top = g.inv_us_eff + g.rise_eff;
                el_max = std::max(el_max, el_low(i) + g.rise_eff);
                if (e > el_low(i)) {
                    ++flowing;
                    if (e >= top) {
                        // Submerged and open groups flowing together have no common flow formula,
                        // so the split falls back to shares by area. sub holds the state of the
                        // last flowing group, which is enough to notice a change.
                        if (flowing > 1 && !sub) use_area = true;
                        sub = true;
                    } else {
                        if (sub) use_area = true;
                        sub = false;
                        if (flowing == 1) slope1 = gr.c[i].slope;
                    }
                    // Group flow and area: the barrel's times the barrels of the group.
                    const c_m_q_values v = c_m_q(e, sub, g, gr.c[i]);
                    const float n_b = static_cast<float>(std::max(g.num_barrel_c, 1));
                    q_a[i] = v.q * n_b;
                    area[i] = v.area * n_b;
                    q_sum += q_a[i];  // sums of group values, so that the shares add up to the flow
                    a_sum += area[i];
                    const float s = gr.c[i].slope;
                    // Shares by computed flow are kept only for similar slopes. With slope1 0.010,
                    // a slope of 0.008 gives a ratio of 1.25 and passes, while 0.007 gives 1.43
                    // and switches to area. The flat-slope test comes first and keeps the division
                    // from a zero slope.
                    if (!sub && (s <= 1.0e-5f || std::fabs(slope1 / s - 1.0f) > 0.3f)) use_area = true;
                } else {
                    q_a[i] = 0.0f;
                }
            }
            if (flowing == 0) {
                e = el_max;
                continue;
            }
            for (int i = 0; i < n; ++i) {
                if (!defined(q_a[i])) continue;
                if (flowing == 1) q_a[i] = e > el_low(i) ? q_total : 0.0f;
                else if (use_area) q_a[i] = a_sum > 0.0f ? area[i] / a_sum * q_total : 0.0f;
                else q_a[i] = q_sum > 0.0f ? q_a[i] * q_total / q_sum : 0.0f;
                // The floor keeps a wetted group above the 0.001 cfs cut in m_eg, so it gets an
                // energy. The flows may then add up to slightly more than q_total.
                if (e > el_low(i)) q_a[i] = std::max(q_a[i], 0.1f);
            }
            return;
        }
    }

    void strt() {
        float e = x.eg_ds, lo = el_low(0), hi = el_low(0);
        bool above = false;
        for (int k = 1; k < n; ++k) {
            lo = std::min(lo, el_low(k));
            hi = std::max(hi, el_low(k));
            if (x.eg_ds > el_low(k) + 0.5f) above = true;
        }
        if (!above) e = std::max(lo + 1.0f, x.eg_ds + 0.1f);
        float starts[2];
        int ns = 0;
        // With e at 100, a highest group bottom of 103 gives two starts, 104 and then 100; 101
        // gives only 102, and 98 gives only 100. Each start goes into the tables, and the last one
        // remains the current trial for m_1.
        if (hi > e + 2.0f) {
            starts[ns++] = hi + 1.0f;
            starts[ns++] = e;
        } else if (hi + 1.0f > e) {
            starts[ns++] = hi + 1.0f;
        } else {
            starts[ns++] = e;
        }
        for (int k = 0; k < ns; ++k) {
            frst(starts[k]);
            m_eg();
            diff();
            put();
        }
    }

    // Statistics of the current trial.
    void m_1() {
        eg_max = -3.0e38f;
        eg_min = 3.0e38f;
        q_el_min = undefined;
        float s_e = 0.0f, s_eq = 0.0f, s_q = 0.0f, q_big = -1.0f;
        num_p = 0;
        for (int i = 0; i < n; ++i) {
            if (defined(eg_a[i])) {
                ++num_p;
                flow_p[i] = true;
                height_p[i] = gr.o[i].eg - gi(i).inv_us_eff;
                submerged_p[i] = gr.o[i].eg > gi(i).inv_us_eff + gi(i).rise_eff;
                s_e += eg_a[i];
                s_eq += eg_a[i] * q_a[i];
                s_q += q_a[i];
                if (eg_a[i] > eg_max) {
                    eg_max = eg_a[i];
                    i_eg_max = i;
                }
                if (eg_a[i] < eg_min) {
                    eg_min = eg_a[i];
                    i_eg_min = i;
                }
                if (q_a[i] > q_big) {
                    q_big = q_a[i];
                    ic = i;
                }
            } else {
                flow_p[i] = false;
                // Lowest bottom among the dry groups that are still available. Above this energy,
                // one of them could begin to take flow.
                if (q_a[i] < 0.01f) q_el_min = std::min(q_el_min, el_low(i));
            }
        }
        if (num_p == 0) return;
        // Energies are weighted by flow: 100 cfs at 12.0 ft and 50 cfs at 12.3 ft give 12.1 ft.
        // The plain mean serves only when the flows sum to zero.
        eg_weight = s_q > 0.0f ? s_eq / s_q : s_e / static_cast<float>(num_p);
        eg_assumed = eg_weight;
        converged = ctl.eg_tol >= eg_max - eg_min;
        // A small spread is not enough while an open group without an energy has its bottom below
        // eg_max, since water at that level would enter it.
        for (int i = 0; i < n; ++i)
            if (!defined(gr.o[i].eg) && el_low(i) < eg_max && x.is_flow[i]) converged = false;
    }

    // Flow bounds and the groups that flow at the assumed energy.
    void m_2() {
        num_c = 0;
        for (int i = 0; i < n; ++i) {
            if (defined(q_a[i])) {
                if (defined(eg_a[i])) {
                    // The group needing the highest energy already carries too much, so its flow
                    // is an upper bound. The group with the lowest energy gives a lower bound, but
                    // only if no dry group could open below that energy.
                    if (i == i_eg_max) q_max_a[i] = std::min(q_max_a[i], q_a[i]);
                    if (i == i_eg_min && eg_a[i] < q_el_min) q_min_a[i] = std::max(q_min_a[i], q_a[i]);
                }
                // A group whose bottom reaches eg_max leaves the remaining redistributions. One
                // lying between eg_assumed and eg_max only drops to zero and can return: with 12.1
                // and 12.3, a bottom at 12.2 gives zero and one at 12.4 gives undefined.
                if (el_low(i) >= eg_max) q_a[i] = undefined;
            }
            flow_c[i] = false;
            if (defined(q_a[i])) {
                if (el_low(i) >= eg_assumed) {
                    q_a[i] = 0.0f;
                } else {
                    flow_c[i] = true;
                    ++num_c;
                    height_c[i] = eg_assumed - gi(i).inv_us_eff;
                    submerged_c[i] = eg_assumed >= gi(i).inv_us_eff + gi(i).rise_eff;
                }
            }
        }
    }

    // Redistribution of the flow; the main group takes the rest within its change limits.
    void m_3() {
        float q_not = 0.0f;
        for (int i = 0; i < n; ++i) {
            if (!flow_c[i] || i == ic) continue;
            if (submerged_p[i] && submerged_c[i] && height_p[i] > 0.0f) {
                // A group submerged before and after scales with its head above the inlet invert:
                // 100 cfs at 10 ft becomes 110 cfs at 11 ft.
                q_a[i] *= height_c[i] / height_p[i];
            } else {
                const c_m_q_values v = c_m_q(eg_assumed, submerged_c[i], gi(i), gr.c[i]);
                const float n_b = static_cast<float>(std::max(gi(i).num_barrel_c, 1));
                const float q1 = v.q * n_b;
                if (flow_p[i] && !submerged_p[i] && !submerged_c[i]) {
                    c_prop p{};
                    c_hydpar(height_p[i], 1.0f, gi(i), p);
                    // r is the ratio of the new flow area to the previous one. Small changes scale
                    // the old flow, large ones take the computed q1, and those between average
                    // both: r = 1.5 with 40 cfs and q1 = 70 gives (60 + 70) / 2 = 65 cfs.
                    const float r = p.area > 0.0f ? v.area / p.area : 1.0f, cc = std::fabs(r - 1.0f);
                    if (cc <= 0.25f) q_a[i] = r * q_a[i];
                    else if (cc <= 0.75f) q_a[i] = (r * q_a[i] + q1) * 0.5f;
                    else q_a[i] = q1;
                } else {
                    q_a[i] = q1;
                }
            }
            // The lower bound is applied last, so it wins if the two bounds cross.
            q_a[i] = std::max(std::min(q_a[i], q_max_a[i]), q_min_a[i]);
            q_not += q_a[i];
        }
        const float up = ntrl <= 4 ? 1.8f : ntrl <= 8 ? 1.5f : 1.3f;
        const float down = ntrl <= 4 ? 0.5f : ntrl <= 8 ? 0.7f : 0.8f;
        float qu = q_a[ic] * up, ql = q_a[ic] * down;
        // When the number of flowing groups changes, the main group may have to move further, so
        // its limits are widened before the flow bounds cut them back.
        if (num_p != num_c) {
            qu *= 1.5f;
            ql *= 0.7f;
        }
        qu = std::min(qu, q_max_a[ic]);
        ql = std::max(ql, q_min_a[ic]);
        const float q_ic = q_total - q_not;
        if (ql <= q_ic && q_ic <= qu) {
            q_a[ic] = q_ic;
            return;
        }
        const float lim = q_ic > qu ? qu : ql;
        float others = 0.0f;
        for (int i = 0; i < n; ++i) {
            if (i == ic || !defined(q_a[i])) continue;
            // The main group stops at its limit and the others share the remainder in proportion.
            // With 200 cfs in total, a limit of 100 and others at 60 and 20, they become 75 and
            // 25. If the others carry nothing, the main group takes the whole flow.
            if (q_not > 0.0f) q_a[i] += q_a[i] / q_not * (q_total - lim - q_not);
            others += q_a[i];
        }
        q_a[ic] = q_total - others;
    }
};

}  // namespace

c_m_q_values c_m_q(float eg, bool is_submerged, const clvrt_i& g, const clvrt_c& c) {
    c_m_q_values v;
    c_prop p{};
    if (is_submerged) {
        c_hydpar(g.rise_eff, 1.0f, g, p);
        v.area = p.area;
        // Orifice form, with coef_c as a nonzero divisor. An invert at 100, rise 5, coef_y 0.7 and
        // coef_c 0.04 at energy 107.5 give h = (7.5 - 3.5) / 0.04 = 100, hence 10 cfs per ft2 of
        // area. A negative h gives zero flow.
        const float h = (eg - g.inv_us_eff - g.coef_y * g.rise_eff) / g.coef_c;
        v.q = p.area * std::sqrt(std::max(h, 0.0f));
    } else {
        c_hydpar(eg - g.inv_us_eff, 1.0f, g, p);
        v.area = p.area;
        v.q = c.slope > 0.0f ? p.conveyance * std::sqrt(c.slope) : p.area;
        // Uniform flow is held to at least 1 ft/s, so a flat or very mild barrel still gets a
        // usable share. The result is for one barrel, and callers multiply by the barrel count.
        v.q = std::max(v.q, p.area);
    }
    return v;
}

float c_mult(const job_c& jc, float q, const c_split_control& ctl, cuv_c& x, c_groups& gr, c_flag& flags) {
    split s(jc, q, ctl, x, gr, flags);
    const int n = gr.n;
    int open = 0, only = 0;
    for (int i = 0; i < n; ++i) {
        eq_start(s.eq[i], s.el_low(i));
        s.elmin_a[i] = s.el_low(i);
        if (x.is_flow[i]) {
            s.q_a[i] = 0.0f;
            ++open;
            only = i;
        } else {
            // A closed group takes no part in the tables' validity test.
            gr.o[i].eg = undefined;
            s.ignore[i] = true;
        }
    }
    float eg = 0.0f;
    if (open == 1) {
        s.q_a[only] = q;
        s.m_eg();
        eg = s.eg_a[only];
    } else {
        s.strt();
        s.m_1();
        while (!s.converged && s.ntrl < 4) {
            s.m_2();
            if (s.num_c == 1) {
                for (int i = 0; i < n; ++i)
                    if (s.flow_c[i]) s.q_a[i] = q;
            } else {
                s.m_3();
                for (int i = 0; i < n; ++i)
                    if (s.q_a[i] < 0.0f) s.q_a[i] = 0.0f;
            }
            s.m_eg();
            s.diff();
            s.put();
            ++s.ntrl;
            s.m_1();
        }
        eg = s.eg_weight;
        if (!s.converged) {
            float e = s.eg_assumed;
            while (true) {
                // ntrl carries on from the redistributions, so those count against n_split_max.
                i_new_q(s.eq, n, s.ntrl, e, q, s.q_a, s.ignore);
                s.m_eg();
                s.diff();
                bool done = ctl.eg_tol > s.last.spread && s.last.is_valid;
                if (!done && s.ntrl >= ctl.n_split_max) {
                    done = true;
                    // The best trial; without one (no valid trial) the flows of the last.
                    if (s.err_min < 3.0e38f) {
                        s.q_a = s.q_best_a;
                        // Restoring the best flows is not enough: the group records still describe
                        // the last trial, so the energies and statistics are computed again.
                        s.m_eg();
                        s.diff();
                    }
                }
                if (done) {
                    eg = s.last.weighted;
                    break;
                }
                s.put();
                ++s.ntrl;
            }
        }
    }
    // Outside a subcritical profile eg_us keeps its incoming value, and eg_diff below is taken
    // from that value, not from the computed energy.
    if (x.is_subcrt) x.eg_us = eg;
    x.eg_us_calc = eg;
    x.q_culv = q;
    x.eg_diff = x.eg_us - x.eg_ds;
    for (int i = 0; i < n; ++i) gr.o[i].q_group = defined(s.q_a[i]) ? s.q_a[i] : undefined;
    return eg;
}

}  // namespace wep
