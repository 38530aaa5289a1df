// Totals of one evaluation of a lateral structure, its rule limits and its 2D cell limits.
#include "structures/lateral_totals.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/markers.h"
#include "services/table_search.h"

namespace wep {

namespace {

// Values above 1e38 stand for an undefined flow and count as nothing in a sum. A value that is not
// a number fails the comparison and passes through.
float defined_or_zero(float v) { return v > 1.0e38f ? 0.0f : v; }

// The comparison is exact: a flow no limit touched comes back bit for bit the same. A value that
// is not a number counts as changed, so it forces the rebuild of the segment flows.
bool changed(float a, float b) { return a != b || std::isnan(a) || std::isnan(b); }

float sum(const std::vector<float>& v) {
    float s = 0.0f;
    for (float x : v) s += x;
    return s;
}

void scale(std::vector<float>& v, float r) {
    for (float& x : v) x *= r;
}

// One component's flow changed from q_old to q_new: its segment distribution follows. The
// tailwater gate array receives the same change as the headwater one, so that the rebuilt
// tailwater side gets what the headwater side gives.
void rescale(int n_sta, float q_new, float q_old, std::vector<float>& a, std::vector<float>* a_tw) {
    const float diff = q_new - q_old;
    // Two stations make a single segment, so the difference goes straight into it; unlike the
    // scaling below, this also works from a zero flow.
    if (n_sta <= 2) {
        if (!a.empty()) a[0] += diff;
        if (a_tw && !a_tw->empty()) (*a_tw)[0] += diff;
        return;
    }
    // With an old flow of 0.1 or less a ratio would be meaningless, so the distribution stays as
    // it is and the caller's rebuild brings the segments to the new total.
    if (!(q_old > 0.1f)) return;
    const float s = sum(a);
    // A distribution that sums to 0 has no shape to scale: the closing steps of the rule check
    // spread the change instead.
    if (s == 0.0f) return;
    // The ratio is taken on the whole array, not as q_new / q_old, because all gate groups share
    // one array. With 40 in the array and one group cut from 10 to 4, every segment is scaled by
    // (40 - 6) / 40 = 0.85.
    const float r = (s + diff) / s;
    scale(a, r);
    if (a_tw) scale(*a_tw, r);
}

// Applies the limits in their order: maximum, minimum, set value.
float limit(float v, bool is_max, float mx, bool is_min, float mn, bool is_set, float set) {
    // A later limit wins over an earlier one: a flow of 80 with maximum 50 and minimum 60 ends at
    // 60, and a set value replaces either result.
    if (is_max) v = std::min(v, mx);
    if (is_min) v = std::max(v, mn);
    if (is_set) v = set;
    return v;
}

// Flow from headwater to tailwater is positive in q_sta and q_sta_hw and negative in q_sta_tw;
// every rebuild of the arrays has to keep these signs.
void set_all(lw_calc& c, std::size_t i, float q) {
    c.q_sta[i] = c.q_sta_hw[i] = q;
    c.q_sta_tw[i] = -q;
}

void clear_blocked(const lw_layout& l, lw_calc& c) {
    if (!l.is_blocked || l.blocked.empty()) return;
    for (std::size_t i = 0; i < c.q_sta.size() && i < l.blocked.size(); ++i) {
        if (!l.blocked[i]) continue;
        for (auto* v : {&c.q_sta, &c.q_sta_hw, &c.q_sta_tw, &c.area_sta_hw, &c.seg_area_hw, &c.area_sta_tw,
                        &c.q_weir_sta, &c.dqdz_hw_sta, &c.dqdz_tw_sta})
            (*v)[i] = 0.0f;
    }
}

void zero_cells(lw_calc& c) {
    for (auto* v : {&c.hw_cell_q, &c.hw_cell_dq_own, &c.hw_cell_dq_hw, &c.hw_cell_dq_tw, &c.hw_cell_area,
                    &c.tw_cell_q, &c.tw_cell_dq_own, &c.tw_cell_dq_hw, &c.tw_cell_dq_tw, &c.tw_cell_area})
        std::fill(v->begin(), v->end(), 0.0f);
}

// Adds the segment arrays to the cells; the headwater area from `hw_area`.
void sum_cells(const lw_layout& l, lw_calc& c, const std::vector<float>& hw_area, float& q_total, float& q_weir) {
    // The loop only accumulates, so the cells must start at zero; this lets the function be
    // repeated whenever the segment arrays have changed.
    zero_cells(c);
    q_total = 0.0f;
    q_weir = 0.0f;
    for (std::size_t i = 0; i < c.q_sta.size(); ++i) {
        q_weir += c.q_weir_sta[i];
        q_total += c.q_sta[i];
        const auto k = static_cast<std::size_t>(l.hw_cell[i]);
        c.hw_cell_q[k] += c.q_sta[i];
        // On the headwater side a cell's own water surface is the headwater, so this slope equals
        // the next one; on the tailwater side the own slope is the tailwater one.
        c.hw_cell_dq_own[k] += c.dqdz_hw_sta[i];
        c.hw_cell_dq_hw[k] += c.dqdz_hw_sta[i];
        c.hw_cell_dq_tw[k] += c.dqdz_tw_sta[i];
        c.hw_cell_area[k] += hw_area[i];
        const auto m = static_cast<std::size_t>(l.tw_cell[i]);
        c.tw_cell_q[m] += c.q_sta_tw[i];
        // The tailwater side counts the same flow with the opposite sign, so its slopes are
        // subtracted.
        c.tw_cell_dq_own[m] -= c.dqdz_tw_sta[i];
        c.tw_cell_dq_hw[m] -= c.dqdz_hw_sta[i];
        c.tw_cell_dq_tw[m] -= c.dqdz_tw_sta[i];
        c.tw_cell_area[m] += c.area_sta_tw[i];
    }
}

}  // namespace

// Limits are applied from the parts to the whole: gate groups, gate total, weir, additional flow,
// structure total. If any of them changes something, the segment flows are rebuilt from the
// components and brought to the final total t; otherwise the arrays stay untouched.
void lw_q_sum_rule_check(const lw_layout& l, bool is_gate, lw_calc& c, lw_out& lo, const rule_con& rc) {
    const int n_sta = l.n_sta();
    bool is_changed = false;
    float g_tot = 0.0f;
    if (is_gate && rc.has_gates) {
        const int n = std::min<int>(static_cast<int>(lo.gate_o.size()), gate_groups_max);
        for (int g = 1; g <= n; ++g) {
            const gate_group_rule_t& r = rc.gate_group_rule(g);
            // A reference, so the limited group flow is also the one reported in lo. Rules number
            // the groups from 1, the vector from 0.
            float& q = lo.gate_o[static_cast<std::size_t>(g - 1)].q;
            const float q_old = q;
            q = limit(q, r.is_q_gate_max, r.q_gate_max, r.is_q_gate_min, r.q_gate_min, r.is_q_gate, r.q_gate);
            if (changed(q, q_old)) {
                is_changed = true;
                rescale(n_sta, q, q_old, c.q_gate_sta_hw, &c.q_gate_sta_tw);
            }
            g_tot += q;
        }
    }
    const float g_old = g_tot;
    // Applied even when no group was summed: a minimum or set total then acts on 0.
    g_tot = limit(g_tot, rc.is_lw_q_gate_total_max, rc.lw_q_gate_total_max, rc.is_lw_q_gate_total_min,
                  rc.lw_q_gate_total_min, rc.is_lw_q_gate_total, rc.lw_q_gate_total);
    if (changed(g_tot, g_old)) {
        is_changed = true;
        rescale(n_sta, g_tot, g_old, c.q_gate_sta_hw, &c.q_gate_sta_tw);
    }
    float w = defined_or_zero(lo.q_weir);
    const float w_old = w;
    w = limit(w, rc.is_lw_q_weir_max, rc.lw_q_weir_max, rc.is_lw_q_weir_min, rc.lw_q_weir_min, rc.is_lw_q_weir,
              rc.lw_q_weir);
    if (changed(w, w_old)) {
        is_changed = true;
        rescale(n_sta, w, w_old, c.q_weir_sta, nullptr);
    }
    float add = 0.0f;
    if (rc.is_lw_q_additional) {
        add = rc.lw_q_additional;
        // No segment holds the additional flow yet, so any nonzero amount, negative ones included,
        // requires the rebuild.
        if (std::fabs(add) > 0.0f) is_changed = true;
    }
    float t = defined_or_zero(lo.q_pipe) + defined_or_zero(lo.q_clv);
    t = ((t + defined_or_zero(lo.q_lrc)) + g_tot) + w;
    t = t + add;
    const float t_old = t;
    // The total limits come after the additional flow and so bound it too. As in limit(), the
    // minimum overrides the maximum and a fixed total overrides both.
    if (rc.is_lw_q_max && t > rc.lw_q_max) t = rc.lw_q_max;
    if (rc.is_lw_q_min && rc.lw_q_min > t) t = rc.lw_q_min;
    if (rc.is_lw_q_total_fixed) t = rc.lw_q_total_fixed;
    if (changed(t, t_old)) is_changed = true;
    if (!is_changed) return;

    for (auto* v : {&c.q_sta, &c.q_sta_hw, &c.q_sta_tw}) std::fill(v->begin(), v->end(), 0.0f);
    // t already includes the rating curve's flow, and lw_q_sum adds q_remote_us after summing the
    // segments; left in place, it would come on top of t.
    c.q_remote_us = c.q_remote_ds = c.q_lrc_total = 0.0f;
    if (n_sta <= 2) {
        if (!c.q_sta.empty()) set_all(c, 0, t);
        return;
    }
    const std::size_t ns = c.q_sta.size();
    for (std::size_t i = 0; i < ns; ++i) {
        const float a = ((c.q_weir_sta[i] + c.q_gate_sta_hw[i]) + c.q_clv_sta_hw[i]) + c.q_pipe_sta[i];
        c.q_sta[i] = c.q_sta_hw[i] = a;
        // Weir, gate and pipe arrays hold the flow as positive towards the tailwater and are
        // subtracted here, while the culverts' tailwater array already carries its sign and is
        // added. Rating curve and additional flow have no segment array; the scaling below spreads
        // them.
        c.q_sta_tw[i] = ((-c.q_weir_sta[i] - c.q_gate_sta_tw[i]) + c.q_clv_sta_tw[i]) - c.q_pipe_sta[i];
    }
    float s = sum(c.q_sta);
    if (t != s) {
        // Scaling is used only while the segments hold more than a tenth of the target, which also
        // keeps s = 0 out of the division. With t = 50, s = 40 gives a ratio of 1.25, whereas s =
        // 3 goes to the other branch.
        if (10.0f * std::fabs(s) > std::fabs(t)) {
            const float r = t / s;
            for (auto* v : {&c.q_sta, &c.q_sta_hw, &c.q_sta_tw}) scale(*v, r);
        } else {
            float cs = 0.0f;
            // Too little flow to give a shape, so q_sta_steady is added to it. With s = 3, a
            // q_sta_steady sum of 27 and t = 50, cs is 30 and the ratio 50 / 30. If cs is also too
            // small, the arrays go on unscaled.
            for (std::size_t i = 0; i < ns; ++i) cs += c.q_sta_steady[i] + c.q_sta[i];
            if (10.0f * std::fabs(cs) > std::fabs(t)) {
                const float r = t / cs;
                for (std::size_t i = 0; i < ns; ++i) {
                    c.q_sta[i] = (c.q_sta_steady[i] + c.q_sta[i]) * r;
                    c.q_sta_hw[i] = (c.q_sta_steady[i] + c.q_sta_hw[i]) * r;
                    c.q_sta_tw[i] = (c.q_sta_tw[i] - c.q_sta_steady[i]) * r;
                }
            }
        }
    }
    // Closing loop; a value that is not a number ends it. Rounding could keep the proportional
    // step from ever landing within 1 %, so it is bounded.
    for (int pass = 0; pass < 50; ++pass) {
        s = sum(c.q_sta);
        if (std::isnan(s) || std::isnan(t) || near(t, s, 0.01f * std::fabs(t))) return;
        // A sum off by more than half of t is not scaled but left to the even spread below. For t
        // = 100, a sum of 60 is scaled by 100 / 60, a sum of 30 leaves the loop.
        if (!near(t, s, 0.5f * std::fabs(t))) break;
        const float r = t / s;
        for (auto* v : {&c.q_sta, &c.q_sta_hw, &c.q_sta_tw}) scale(*v, r);
    }
    if (near(t, sum(c.q_sta), 0.5f * std::fabs(t))) return;
    const float len = l.sta.back() - l.sta.front();
    // The last resort drops the components' shape and spreads t by segment length: segments 10 and
    // 30 long share a flow of 20 as 5 and 15. It needs one more station than segments.
    for (std::size_t i = 0; i < ns; ++i) set_all(c, i, ((l.sta[i + 1] - l.sta[i]) / len) * t);
}

// Expects the cell sums to be current, since it compares them with each cell's maximum. Positive
// means leaving the cell on either side, so a cell that receives water is not cut by a maximum of
// zero or more.
void lw_q_sum_cell_max(const lw_layout& l, lw_calc& c, float& q_total, float& q_weir, bool is_hw) {
    const std::vector<float>& cell_q = is_hw ? c.hw_cell_q : c.tw_cell_q;
    const std::vector<float>& cell_max = c.draw(is_hw).q_max;
    const std::vector<int>& map = is_hw ? l.hw_cell : l.tw_cell;
    const int ns = static_cast<int>(c.q_sta.size());
    for (std::size_t j = 0; j < cell_q.size(); ++j) {
        if (!(cell_q[j] > cell_max[j])) continue;
        // Finds the first and last segment of the cell; everything between them is cut, so a
        // cell's segments are taken to lie next to each other.
        int istart = ns, iend = -1;
        for (int i = 0; i < ns; ++i) {
            if (map[static_cast<std::size_t>(i)] != static_cast<int>(j)) continue;
            istart = std::min(istart, i);
            iend = std::max(iend, i);
        }
        if (iend < istart) continue;
        const std::vector<float>& side_q = is_hw ? c.q_sta : c.q_sta_tw;
        float qt = 0.0f;
        for (int i = istart; i <= iend; ++i) qt += side_q[static_cast<std::size_t>(i)];
        if (qt == 0.0f) continue;
        c.is_q_limited = true;
        // A maximum of 30 against a flow of 40 gives 0.75. All component arrays take the same
        // ratio, so they still add up to the segment's total.
        const float r = cell_max[j] / qt;
        if (!is_hw) clear_blocked(l, c);
        for (int ii = istart; ii <= iend; ++ii) {
            const auto i = static_cast<std::size_t>(ii);
            for (auto* v : {&c.q_sta, &c.q_sta_hw, &c.q_sta_tw, &c.q_weir_sta, &c.q_gate_sta_hw, &c.q_gate_sta_tw,
                            &c.q_clv_sta_hw, &c.q_clv_sta_tw, &c.q_pipe_sta})
                (*v)[i] *= r;
            if (!is_hw)
                for (auto* v : {&c.area_sta_hw, &c.seg_area_hw, &c.area_sta_tw}) (*v)[i] *= r;
            // A flow held at its limit no longer follows the water surfaces, so its slopes are
            // zero.
            c.dqdz_hw_sta[i] = c.dqdz_tw_sta[i] = 0.0f;
        }
    }
    sum_cells(l, c, c.area_sta_hw, q_total, q_weir);
}

// Limits what leaves each cell during dt_vol to the volume in share. Only segment arrays are
// changed; on true the caller has to sum the cells again.
bool lw_q_sum_cell_vol(const lw_layout& l, lw_calc& c, bool is_hw) {
    const std::vector<float>& cell_q = is_hw ? c.hw_cell_q : c.tw_cell_q;
    const std::vector<float>& vol = c.draw(is_hw).share;
    const std::vector<int32_t>& id = c.draw(is_hw).cell;
    const std::vector<int>& map = is_hw ? l.hw_cell : l.tw_cell;
    const double dt = c.dt_vol;
    const std::size_t nj = std::min({cell_q.size(), vol.size(), id.size()});
    if (!(dt > 0.0) || nj == 0) return false;
    // (what the side would draw, by which the cells' water is shared with other structures)
    c.draw(is_hw).q_want.assign(cell_q.begin(), cell_q.begin() + static_cast<long>(nj));
    std::vector<float> ratio(nj, 1.0f);
    bool is_limited = false;
    for (std::size_t j = 0; j < nj; ++j) {
        const auto here = id.begin() + static_cast<long>(j);
        if (!(vol[j] < defined_limit) || std::find(id.begin(), here, id[j]) != here) continue;
        // (no limit, or a cell already seen at an earlier segment); what leaves the cell through
        // all the side's segments in it
        double q = 0.0;
        // The sum is signed, so water given to the cell by some entries offsets what others take
        // from it.
        for (std::size_t k = j; k < nj; ++k)
            if (id[k] == id[j]) q += cell_q[k];
        // A negative volume counts as zero, which stops the outflow altogether.
        const double v = std::max(static_cast<double>(vol[j]), 0.0);
        if (!(q * dt > v)) continue;
        is_limited = true;
        // With a volume of 600, a flow of 20 and a step of 60, 1200 would leave, so the ratio is
        // 0.5. Every entry with the same cell number gets it.
        const auto r = static_cast<float>(v / (q * dt));
        for (std::size_t k = j; k < nj; ++k)
            if (id[k] == id[j]) ratio[k] = r;
    }
    if (!is_limited) return false;
    for (std::size_t i = 0; i < c.q_sta.size() && i < map.size(); ++i) {
        const auto j = static_cast<std::size_t>(map[i]);
        // (a segment that gives the side water is left alone)
        const float leaving = is_hw ? c.q_sta[i] : c.q_sta_tw[i];
        if (j >= nj || ratio[j] == 1.0f || !(leaving > 0.0f)) continue;
        for (auto* v : {&c.q_sta, &c.q_sta_hw, &c.q_sta_tw, &c.q_weir_sta, &c.q_gate_sta_hw, &c.q_gate_sta_tw,
                        &c.q_clv_sta_hw, &c.q_clv_sta_tw, &c.q_pipe_sta})
            (*v)[i] *= ratio[j];
        c.dqdz_hw_sta[i] = c.dqdz_tw_sta[i] = 0.0f;
    }
    return true;
}

// The order matters: blocked segments are cleared and rules applied before the cells are summed,
// the cell maxima read those sums, and the volume limit works on what the maxima left.
void lw_q_sum(const lw_layout& l, lw_calc& c, lw_out& lo, bool is_gate, const rule_con* rule) {
    zero_cells(c);
    float q_total = 0.0f, q_weir = 0.0f;
    clear_blocked(l, c);
    if (rule) lw_q_sum_rule_check(l, is_gate, c, lo, *rule);
    sum_cells(l, c, c.seg_area_hw, q_total, q_weir);
    if (c.hw_draw.is_q_max) lw_q_sum_cell_max(l, c, q_total, q_weir, true);
    // The headwater pass has rebuilt the cells, so this one already sees the reduced flows.
    if (c.tw_draw.is_q_max) lw_q_sum_cell_max(l, c, q_total, q_weir, false);
    // What is left must be in reach of the 2D cells it leaves (the cell maxima rebuilt the
    // cells from the flow areas of the segments).
    const bool is_hw_vol = lw_q_sum_cell_vol(l, c, true);
    // The headwater result is kept in a variable and the tailwater call stands first, so that the
    // short circuit of the or cannot skip either side.
    if (lw_q_sum_cell_vol(l, c, false) || is_hw_vol)
        sum_cells(l, c, c.hw_draw.is_q_max || c.tw_draw.is_q_max ? c.area_sta_hw : c.seg_area_hw, q_total, q_weir);
    // This flow belongs to no segment and therefore enters the total only here.
    q_total += c.q_remote_us;
    c.q_total = lo.q_total = q_total;
    // Taken from the segments, so it reflects the rules, the blocked segments and the cell limits.
    lo.q_weir = q_weir;
    if (l.is_tw_reach) {
        const float s = lo.q_hw_ds + lo.q_tw_ds;
        // Share of the combined downstream flow that is in the tailwater reach: 300 and 100 give
        // 0.25. If the sum is zero, the earlier split stays.
        if (s != 0.0f) c.q_split = lo.q_tw_ds / s;
    } else if (lo.q_hw_us != 0.0f) {
        // Without a tailwater reach the split is the share of the upstream flow lost along the
        // structure: 500 falling to 400 gives 0.2.
        c.q_split = (lo.q_hw_us - lo.q_hw_ds) / lo.q_hw_us;
    }
}

// Scales a finished evaluation by r without computing the structure again. Flow areas and q_split
// keep their values.
void lw_q_sum_scale(const lw_layout& l, lw_calc& c, lw_out& lo, float r, lw_slopes_kept kept) {
    for (auto* v : {&c.q_sta, &c.q_sta_hw, &c.q_sta_tw, &c.q_weir_sta, &c.q_gate_sta_hw, &c.q_gate_sta_tw,
                    &c.q_clv_sta_hw, &c.q_clv_sta_tw, &c.q_pipe_sta})
        scale(*v, r);
    const bool keep_hw = kept == lw_slopes_kept::headwater || kept == lw_slopes_kept::both;
    const bool keep_tw = kept == lw_slopes_kept::tailwater || kept == lw_slopes_kept::both;
    for (auto [v, keep] : {std::pair{&c.dqdz_hw_sta, keep_hw}, std::pair{&c.dqdz_tw_sta, keep_tw}}) {
        // A kept slope shrinks with its flow; one not kept becomes zero, which makes the flow
        // independent of that side's water surface.
        if (keep) scale(*v, r);
        else std::fill(v->begin(), v->end(), 0.0f);
    }
    for (std::vector<std::vector<float>>* g : {&c.gate_grp_q, &c.clv_grp_q})
        for (std::vector<float>& v : *g) scale(v, r);
    auto defined = [r](float& x) {
        // Undefined markers must stay as they are: multiplied by a small r, one could drop below
        // the limit and pass for a real flow.
        if (std::fabs(x) < defined_limit) x *= r;
    };
    for (lw_gate_out& g : lo.gate_o) defined(g.q);
    for (lw_clv_out& k : lo.clv_o) defined(k.q);
    // The weir flow is absent from this list because it is summed anew from the scaled segments
    // below.
    for (float* x : {&lo.q_gate, &lo.q_clv, &lo.q_pipe, &lo.q_lrc, &lo.q_ts, &lo.q_brch}) defined(*x);
    c.q_remote_us *= r;
    c.q_remote_ds *= r;
    c.q_lrc_total *= r;
    c.q_ts_total *= r;
    float q_total = 0.0f, q_weir = 0.0f;
    sum_cells(l, c, c.seg_area_hw, q_total, q_weir);
    // The remote flow was scaled above, so the total keeps the same make-up as in lw_q_sum.
    c.q_total = lo.q_total = q_total + c.q_remote_us;
    lo.q_weir = q_weir;
}

}  // namespace wep
