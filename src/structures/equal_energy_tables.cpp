// Equal-energy tables of several openings.
#include "structures/equal_energy_tables.h"

#include <algorithm>
#include <cmath>

#include "services/table_search.h"

namespace wep {

namespace {
bool defined(float v) { return v < 3.0e38f; }
}  // namespace

void eq_start(eq_table& t, float el) {
    t.eg_start = el;
    t.q(1) = 0.0f;
    t.eg(1) = el;
    t.n = 1;
}

void i_eq_add(eq_table& t, float q, float eg) {
    if (t.n >= eq_points) return;
    if (t.n > 1) {
        // Stored points that are not strictly below or strictly above the new one in both
        // flow and energy conflict with it; the whole range between the first and the last
        // conflicting point goes. The start point stays.
        int first = 0, last = 0;
        for (int k = 2; k <= t.n; ++k) {
            const bool below = t.q(k) < q && t.eg(k) < eg;
            const bool above = t.q(k) > q && t.eg(k) > eg;
            if (below || above) continue;
            if (first == 0) first = k;
            last = k;
        }
        if (first > 0) {
            if (last == t.n) {
                t.n = first - 1;
            } else {
                const int drop = last - first + 1;
                for (int k = last + 1; k <= t.n; ++k) {
                    t.q(k - drop) = t.q(k);
                    t.eg(k - drop) = t.eg(k);
                }
                t.n -= drop;
            }
        }
    }
    int j = t.n + 1;
    while (j > 1 && t.q(j - 1) > q) {
        t.q(j) = t.q(j - 1);
        t.eg(j) = t.eg(j - 1);
        --j;
    }
    t.q(j) = q;
    t.eg(j) = eg;
    t.last = j;
    ++t.n;
}

void i_eq_put(eq_tables& t, int n, const eq_values& q, const eq_values& eg) {
    for (int i = 0; i < n; ++i)
        if (defined(eg[i])) i_eq_add(t[i], q[i], eg[i]);
}

eq_read i_eq_get(eq_table& t, float e) {
    eq_read r;
    if (t.n < 2) {
        // Only the start point: no flow, the start energy below, nothing above.
        r.q = 0.0f;
        r.eg_below = t.n == 1 ? t.eg(1) : t.eg_start;
        return r;
    }
    int s = std::clamp(t.last, 2, t.n);
    if (std::fabs(e - t.eg(s)) <= 0.01f) {
        // At a stored point.
        r.q = t.q(s);
        r.eg_below = t.eg(s - 1);
        if (t.eg(s - 1) + 0.01f > e) {
            do {
                --s;
                r.eg_below = t.eg(s);
            } while (!(e > t.eg(s) + 0.01f) && s != 1);
        }
        ++s;
        r.eg_above = (s <= t.n && t.eg(s) >= e + 0.01f) ? t.eg(s) : undefined;
    } else {
        // Walk to the segment that brackets e; beyond the ends the end segment extends.
        int k = std::min(t.n - 1, s);
        int dir = e > t.eg(k) ? 1 : -1;
        if (k == 1) dir = 1;
        int m = k + dir;
        while (m > 1 && m < t.n) {
            if (dir > 0 ? t.eg(m) > e : t.eg(m) < e) break;
            k = m;
            m = k + dir;
        }
        intrpt(t.eg(k), t.eg(m), e, t.q(k), t.q(m), r.q);
        // On the segment from the start point the flow grows with the cube of the
        // relative energy.
        if (k == 1 || m == 1) r.q = r.q * r.q * r.q / (t.q(2) * t.q(2));
        t.last = k;
        const int hi = std::max(k, m), lo = std::min(k, m);
        r.eg_above = t.q(hi) > r.q + 0.01f ? t.eg(hi) : undefined;
        r.eg_below = (t.q(lo) + 0.01f > r.q && lo > 1) ? t.eg(lo - 1) : t.eg(lo);
    }
    // Never less than half the smallest positive flow of the table.
    if (t.q(2) > r.q) r.q = 0.5f * t.q(2);
    return r;
}

eq_common i_get_q(eq_tables& t, int n, float e, eq_values& q, int& ic, const eq_switches& blocked) {
    eq_common c;
    float q_big = 0.0f;
    for (int i = 0; i < n; ++i) {
        eq_table& ti = t[i];
        if (e > ti.eg_start && defined(q[i]) && !blocked[i]) {
            ++c.n_flow;
            const eq_read r = i_eq_get(ti, e);
            q[i] = r.q;
            c.q_total += r.q;
            c.eg_above = std::min(c.eg_above, r.eg_above);
            c.eg_below = std::max(c.eg_below, r.eg_below);
            if (r.q > q_big) {
                q_big = r.q;
                ic = i;
            }
        } else {
            if (defined(q[i])) q[i] = 0.0f;
            // The energy at which the next opening starts to flow.
            if (ti.eg_start > e && ti.eg_start < c.eg_above) c.eg_above = ti.eg_start;
        }
    }
    return c;
}

void i_new_q(eq_tables& t, int n, int ntrl, float& eg, float q_total, eq_values& q, const eq_switches& blocked) {
    int ic = -1;
    float e1 = eg;
    eq_common c = i_get_q(t, n, e1, q, ic, blocked);
    float q1 = c.q_total;
    const bool up = q_total > q1;
    float e2 = e1, q2 = q1;
    for (int step = 1;; ++step) {
        bool last_step = false;
        if (up) {
            e2 = c.eg_above;
            if (!defined(e2)) {
                e2 = e1 + 10.0f;
                last_step = true;
            }
        } else {
            e2 = c.eg_below;
        }
        c = i_get_q(t, n, e2, q, ic, blocked);
        q2 = c.q_total;
        if (up ? q_total <= q2 : q_total >= q2) break;
        if (last_step || step > 25) break;
        q1 = q2;
        e1 = e2;
    }
    float e = 0.0f;
    intrpt(q1, q2, q_total, e1, e2, e);
    eg = e;
    c = i_get_q(t, n, e, q, ic, blocked);

    // Correct the flows to add up to the total. With no flowing opening (or no flow) the
    // correction has nothing to scale by: the flows stay as read.
    float sum = 0.0f;
    for (int i = 0; i < n; ++i)
        if (defined(q[i])) sum += q[i];
    if (ntrl > 15) {
        if (sum == 0.0f) return;
        for (int i = 0; i < n; ++i)
            if (defined(q[i])) q[i] *= q_total / sum;
        return;
    }
    if (c.n_flow == 0 || ic < 0 || q[ic] == 0.0f) return;
    const float q_diff = (q_total - c.q_total) * (q_total / static_cast<float>(c.n_flow)) / q[ic];
    const float q_div = q_total - q_diff;
    if (std::fabs(q_div) <= 1.0e-4f) {
        q[ic] = q_total;
        return;
    }
    float others = 0.0f;
    for (int i = 0; i < n; ++i) {
        if (!defined(q[i])) continue;
        q[i] *= q_total / q_div;
        if (i != ic) others += q[i];
    }
    q[ic] = q_total - others;
}

eq_stats i_diff(const eq_values& eg, const eq_values& q, const eq_values& el_low, int n, eq_values& best_q,
                eq_values& best_eg, float& best_spread, const eq_switches& blocked) {
    eq_stats s;
    s.highest = -undefined;
    s.lowest = undefined;
    float sum = 0.0f, sum_q = 0.0f, sum_eq = 0.0f;
    int count = 0;
    for (int i = 0; i < n; ++i) {
        if (!defined(eg[i])) continue;
        s.highest = std::max(s.highest, eg[i]);
        s.lowest = std::min(s.lowest, eg[i]);
        sum += eg[i];
        ++count;
        const float qi = defined(q[i]) ? q[i] : 0.0f;
        sum_q += qi;
        sum_eq += qi * eg[i];
    }
    if (count == 0) return s;
    s.spread = s.highest - s.lowest;
    s.mean = sum / static_cast<float>(count);
    // No flow at all: the plain mean stands for the weighted one.
    s.weighted = sum_q > 0.0f ? sum_eq / sum_q : s.mean;
    s.is_valid = true;
    for (int i = 0; i < n; ++i)
        if (!defined(eg[i]) && !blocked[i] && el_low[i] < s.highest) s.is_valid = false;
    if (s.is_valid && best_spread > std::fabs(s.spread)) {
        best_spread = std::fabs(s.spread);
        best_q = q;
        best_eg = eg;
    }
    return s;
}

}  // namespace wep
