// Equal-energy tables of several openings.
#include "structures/equal_energy_tables.h"

#include <algorithm>
#include <cmath>

namespace wep {

namespace {
bool defined(float v) { return v < 3.0e38f; }
}  // namespace

void i_eq_put(std::array<eq_table, eq_openings>& t, int n, const eq_values& q, const eq_values& eg) {
    for (int i = 0; i < n; ++i) {
        if (!defined(eg[i]) || !defined(q[i])) continue;
        eq_table& e = t[i];
        if (e.n >= eq_points) continue;
        // Drop the points that contradict a rising energy-flow relation with the new one.
        int m = 0;
        for (int k = 0; k < e.n; ++k) {
            const bool bad = (e.q[k] >= q[i] && e.eg[k] <= eg[i]) || (e.q[k] <= q[i] && e.eg[k] >= eg[i]);
            if (bad) continue;
            e.q[m] = e.q[k];
            e.eg[m] = e.eg[k];
            ++m;
        }
        int pos = m;
        while (pos > 0 && e.q[pos - 1] > q[i]) {
            e.q[pos] = e.q[pos - 1];
            e.eg[pos] = e.eg[pos - 1];
            --pos;
        }
        e.q[pos] = q[i];
        e.eg[pos] = eg[i];
        e.n = m + 1;
    }
}

float eq_flow_at(const eq_table& t, float eg) {
    if (eg <= t.el_low || t.n < 1) return 0.0f;
    // Points: (0, el_low) followed by the table's points above it.
    float q0 = 0.0f, e0 = t.el_low;
    for (int k = 0; k < t.n; ++k) {
        if (t.eg[k] <= e0) continue;
        if (eg <= t.eg[k]) return q0 + (t.q[k] - q0) * (eg - e0) / (t.eg[k] - e0);
        q0 = t.q[k];
        e0 = t.eg[k];
    }
    // Above the last point: the last segment extended.
    float q1 = 0.0f, e1 = t.el_low;
    for (int k = 0; k < t.n; ++k)
        if (t.eg[k] < e0) {
            q1 = t.q[k];
            e1 = t.eg[k];
        }
    return e0 > e1 ? q0 + (q0 - q1) * (eg - e0) / (e0 - e1) : q0;
}

void i_new_q(const std::array<eq_table, eq_openings>& t, int n, int ntrl, float& eg, float q_total, eq_values& q,
             const eq_switches& ignore) {
    auto sum_at = [&](float e) {
        float s = 0.0f;
        for (int i = 0; i < n; ++i)
            if (defined(q[i]) && !ignore[i]) s += eq_flow_at(t[i], e);
        return s;
    };
    // Step the energy from table energy to table energy until the sum brackets the total.
    float e_prev = eg, s_prev = sum_at(eg);
    float e = eg, s = s_prev;
    for (int step = 0; step < 25; ++step) {
        const bool up = s < q_total;
        float next = up ? undefined : -undefined;
        for (int i = 0; i < n; ++i) {
            if (!defined(q[i]) || ignore[i]) continue;
            for (int k = 0; k < t[i].n; ++k) {
                const float te = t[i].eg[k];
                if (up && te > e) next = std::min(next, te);
                if (!up && te < e) next = std::max(next, te);
            }
        }
        if (up && !defined(next)) next = e + 10.0f;
        if (!up && !(next > -3.0e38f)) break;
        e_prev = e;
        s_prev = s;
        e = next;
        s = sum_at(e);
        if ((s_prev < q_total) != (s < q_total)) break;
    }
    if (s != s_prev) e = e_prev + (e - e_prev) * (q_total - s_prev) / (s - s_prev);
    eg = e;
    float sum = 0.0f, q_main = 0.0f;
    int main = -1, count = 0;
    for (int i = 0; i < n; ++i) {
        if (!defined(q[i])) continue;
        q[i] = ignore[i] ? 0.0f : eq_flow_at(t[i], e);
        sum += q[i];
        ++count;
        if (q[i] > q_main) {
            q_main = q[i];
            main = i;
        }
    }
    if (main < 0 || sum <= 0.0f) return;
    if (ntrl > 15) {
        for (int i = 0; i < n; ++i)
            if (defined(q[i])) q[i] *= q_total / sum;
        return;
    }
    // The other openings move toward the total by a correction weighted by the mean flow
    // over the main opening's flow; the main opening takes the remainder.
    const float w = (sum / static_cast<float>(count)) / q_main;
    float others = 0.0f;
    for (int i = 0; i < n; ++i) {
        if (!defined(q[i]) || i == main) continue;
        q[i] *= 1.0f + w * (q_total / sum - 1.0f);
        others += q[i];
    }
    const float rest = q_total - others;
    if (rest < 1.0e-4f) {
        for (int i = 0; i < n; ++i)
            if (defined(q[i])) q[i] = 0.0f;
        q[main] = q_total;
    } else {
        q[main] = rest;
    }
}

eq_stats i_diff(const eq_values& eg, const eq_values& q, const eq_values& el_low, int n, eq_values& best_q,
                eq_values& best_eg, float& best_spread, const eq_switches& ignore) {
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
    s.weighted = sum_q > 0.0f ? sum_eq / sum_q : s.mean;
    s.is_valid = true;
    for (int i = 0; i < n; ++i)
        if (!defined(eg[i]) && !ignore[i] && el_low[i] < s.highest) s.is_valid = false;
    if (s.is_valid && best_spread > std::fabs(s.spread)) {
        best_spread = std::fabs(s.spread);
        best_q = q;
        best_eg = eg;
    }
    return s;
}

}  // namespace wep
