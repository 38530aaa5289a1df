// A lateral structure in the steady profile.
#include "structures/lateral_steady.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/markers.h"
#include "services/table_search.h"
#include "structures/lateral_totals.h"

namespace wep {
namespace {

// Evaluates a lateral structure once per trial. lw_q_beg stores the assumed flow and distribution,
// turns the levels of both sides into one line per segment and clears the accumulators; lw_q_all
// then runs the weir and further components, sums them and tests the total against the assumed
// flow. Where the outflow itself is iterated, lw_q_con narrows a bracket around the solution and
// lw_q_con_norm proposes the next flow, which stays in lw_calc. Because lw_calc carries flows,
// bracket and history from trial to trial, the calls must come in trial order on the same object.
constexpr float steady_float_max = std::numeric_limits<float>::max();

float steady_sum(const std::vector<float>& v) {
    float t = 0.0f;
    for (float x : v) t += x;
    return t;
}

void steady_scale(lw_calc& c, float r) {
    for (auto* v : {&c.q_sta, &c.q_sta_hw, &c.q_sta_tw})
        for (float& x : *v) x *= r;
}

void steady_set(lw_calc& c, std::size_t i, float q) {
    // Flow leaving the headwater is a gain for the tailwater, so that array holds the opposite
    // sign; lw_q_con relies on this when it cuts flows by direction.
    c.q_sta[i] = c.q_sta_hw[i] = q;
    c.q_sta_tw[i] = -q;
}

// The value of the section values v (at stations xs) at x: the section's own value on an exact
// hit, else interpolated in the interval that holds x (the end intervals outside).
float steady_at(std::span<const float> xs, std::span<const float> v, float x) {
    const std::size_t n = std::min(xs.size(), v.size());
    if (n == 0) return undefined;
    if (n == 1) return v[0];
    // k stops at n - 2 so that k + 1 is still an entry. With stations 0, 100, 200 a station of 250
    // ends at k = 1, the last interval.
    std::size_t k = 0;
    while (k + 2 < n && x > xs[k + 1]) ++k;
    if (x == xs[k]) return v[k];
    if (x == xs[k + 1]) return v[k + 1];
    float y = 0.0f;
    intrpt(xs[k], xs[k + 1], x, v[k], v[k + 1], y);
    return y;
}

// Lines of the section intervals laid on the segments: a segment takes the line of the
// interval that holds its first station (a station equal to the interval's end belongs to the
// next interval). A zero-length interval is flat at the mean of its two values.
template <class Put>
void steady_lines(std::span<const float> xs, std::span<const float> v, const lw_layout& l, Put put) {
    // s runs on across the intervals, so a segment gets its line once and in order; this needs
    // both station lists to ascend.
    int s = 0;
    const int n_seg = l.n_seg();
    for (std::size_t j = 0; j + 1 < xs.size() && j + 1 < v.size(); ++j) {
        const float x1 = xs[j], x2 = xs[j + 1];
        lw_line ln;
        if (x1 == x2) {
            ln = {0.0f, 0.5f * (v[j] + v[j + 1])};
        } else {
            ln.a = (v[j] - v[j + 1]) / (x1 - x2);
            // Values 10 and 8 at stations 100 and 200 give a = -0.02 and c = 12, so the line reads
            // 9 at station 150.
            ln.c = v[j] - ln.a * x1;
        }
        while (s < n_seg && x2 > l.sta[static_cast<std::size_t>(s)]) put(s++, ln);
    }
    // Segments beyond the last section keep the last interval's line.
    if (xs.size() >= 2 && v.size() >= 2)
        for (; s < n_seg; ++s) {
            lw_line ln;
            const std::size_t j = std::min(xs.size(), v.size()) - 2;
            const float x1 = xs[j], x2 = xs[j + 1];
            ln = x1 == x2 ? lw_line{0.0f, 0.5f * (v[j] + v[j + 1])}
                          : lw_line{(v[j] - v[j + 1]) / (x1 - x2), v[j] - ((v[j] - v[j + 1]) / (x1 - x2)) * x1};
            put(s, ln);
        }
}

// A 2D side: the line of each segment is flat at its cell's water surface; the highest cell
// not excluded counts for the head.
float steady_cells(const lw_layout& l, std::span<const int> cell, const std::vector<float>& ws, const lw_flags& bad,
                   std::vector<lw_seg_lines>& lines, bool is_hw) {
    float eg = -steady_float_max;
    for (std::size_t j = 0; j < ws.size(); ++j)
        if (!(j < bad.size() && bad[j])) eg = std::max(eg, ws[j]);
    for (int s = 0; s < l.n_seg(); ++s) {
        // A negative cell number becomes a huge index in this cast and gets the undefined level,
        // as does one past the end. Excluded cells still give their segments a line; the exclusion
        // acts on the returned head alone.
        const auto k = static_cast<std::size_t>(cell[static_cast<std::size_t>(s)]);
        const float w = k < ws.size() ? ws[k] : undefined;
        lw_seg_lines& ln = lines[static_cast<std::size_t>(s)];
        if (is_hw) ln.ws_hw = ln.eg_hw = {0.0f, w};
        else ln.ws_tw = {0.0f, w};
    }
    return eg;
}

}  // namespace

// t is the sum of the segment flows just computed, p the sum of those assumed, q_calc the computed
// total. The proposal is scaled into the segments first, then the bracket is relaxed, and last the
// flow is checked against the relaxed bracket. The new total is left in c.q_total.
float lw_q_con_norm(const lw_trial_in& in, lw_calc& c, float t, float p, float q_calc) {
    const int n = in.n_trial < 1 ? 5 : in.n_trial;
    const bool usable = in.q_init != 0.0f && in.q_init < defined_limit;
    const float f = in.flow, mid = (c.q_hi + c.q_lo) * 0.5f;
    float q = 0.0f;
    // Trials 1 to 3 lean on a usable q_init with a weight falling from 0.95 to 0.7; otherwise they
    // mix assumed and computed flow under a cap. Trial 1 without q_init, with p = 0, t = 200 and f
    // = 1000, gives min(60, 100) = 60. Later even trials, and those within two of the last, take
    // the bracket midpoint.
    if (n == 1) q = usable ? 0.95f * in.q_init + 0.05f * t : std::min(0.7f * p + 0.3f * t, 0.1f * f);
    else if (n == 2) q = usable ? 0.9f * in.q_init + 0.1f * t : std::min(0.5f * p + 0.5f * t, 0.2f * f);
    else if (n == 3) q = usable ? 0.7f * in.q_init + 0.3f * t : std::min(0.5f * p + 0.5f * t, 0.5f * f);
    else if (n % 2 == 0 || in.is_avg_ws || in.n_trial_max - n <= 2) q = mid;
    else if (n == 5) q = std::min(0.3f * p + 0.7f * t, 0.9f * f);
    else q = 0.25f * p + 0.25f * t + 0.25f * c.q_hi + 0.25f * c.q_lo;

    // Unit start, then the flows scaled to the proposed flow.
    if (std::fabs(t) <= 0.01f && q > 0.0f) {
        // With no flow to scale, each segment gets 1 and so an equal share: four segments and q =
        // 20 give a factor of 5. t must become the new sum because the scaling divides by it.
        for (std::size_t i = 0; i < c.q_sta.size(); ++i) steady_set(c, i, 1.0f);
        t = static_cast<float>(c.q_sta.size());
    }
    steady_scale(c, std::fabs(t) > 0.01f ? q / t : 0.0f);
    c.q_total = steady_sum(c.q_sta);

    // The bracket relaxed where the computed flow keeps leaving it.
    const float h3 = (c.q_hist[0] + c.q_hist[1] + c.q_hist[2]) / 3.0f;
    if (c.n_above >= 8) {
        c.q_hi = h3;
    } else if (c.n_above >= 4 && q_calc > c.q_hi) {
        // The factor moves the bound upward for either sign: -100 times 0.95 is -95. With q_hi =
        // 100, q_calc = 200 and n_above = 4 the bound becomes min(150, 105) = 105.
        const float g = c.n_above >= 6 ? (c.q_hi < 0.0f ? 0.8f : 1.2f) : (c.q_hi < 0.0f ? 0.95f : 1.05f);
        c.q_hi = std::min((q_calc + c.q_hi) * 0.5f, c.q_hi * g);
    }
    if (c.n_below >= 8) {
        c.q_lo = h3;
    } else if (c.n_below >= 4 && c.q_lo > q_calc) {
        const float g = c.n_below >= 6 ? (c.q_lo < 0.0f ? 1.2f : 0.8f) : (c.q_lo < 0.0f ? 1.05f : 0.95f);
        c.q_lo = std::max((q_calc + c.q_lo) * 0.5f, c.q_lo * g);
    }

    // Overrides.
    bool over = false;
    if (q > c.q_hi || c.q_lo > q) q = (c.q_hi + c.q_lo) * 0.5f, over = true;
    // Three misses on one side put the flow on that bound itself, replacing the midpoint. lw_q_con
    // zeroes one of the two counts in each trial, so at most one bound can apply.
    if (c.n_above >= 3) q = c.q_hi, over = true;
    if (c.n_below >= 3) q = c.q_lo, over = true;
    if (c.q_total > c.q_hi || c.q_lo > c.q_total || over) {
        // The segments still carry the first proposal and need a second scaling to reach q. A
        // total smaller than 0.01 cannot be scaled, and the flows then become zero.
        steady_scale(c, std::fabs(c.q_total) >= 0.01f ? q / c.q_total : 0.0f);
        c.q_total = steady_sum(c.q_sta);
    }
    return t;
}

void lw_q_con(const lw_trial_in& in, const lw_layout& l, lw_calc& c, lw_out& lo) {
    if (in.n_trial == 2) {
        // A bound on the wrong side of the first results is moved to the total, but not across
        // zero: q_hi = -50 becomes -20 for a total of -20, and 0 for a total of 30.
        if (c.q_total > c.q_hi && c.q_hi < 0.0f) c.q_hi = std::min(c.q_total, 0.0f);
        if (c.q_lo > c.q_total && c.q_lo > 0.0f) c.q_lo = std::max(c.q_total, 0.0f);
    }
    // Newest first; lw_q_con_norm averages the first three entries when it gives up a bound.
    c.q_hist = {c.q_total, c.q_hist[0], c.q_hist[1], c.q_hist[2]};
    if (in.is_old_river) {
        if (c.q_sta.size() >= 2) steady_set(c, 1, c.q_total);
        c.q_assumed = c.q_total;
        return;
    }

    // Bracket.
    const float q_calc = c.q_total;
    // The solution is taken to lie between the assumed and the computed flow. Assumed 100 and
    // computed 160 narrow a bracket of 0 to 1000 to 100 to 160. Equal flows go to the other branch
    // and close the bracket on that value.
    if (c.q_total > c.q_assumed) {
        c.n_below = 0;
        if (c.q_total > c.q_hi) ++c.n_above;
        c.q_lo = std::max(c.q_lo, c.q_assumed);
        c.q_hi = std::min(c.q_hi, c.q_total);
    } else {
        c.n_above = 0;
        if (c.q_lo > c.q_total) ++c.n_below;
        c.q_hi = std::min(c.q_hi, c.q_assumed);
        c.q_lo = std::max(c.q_lo, c.q_total);
    }

    // The next trial's flow.
    c.q_total = 0.0f;
    lw_q_con_norm(in, c, steady_sum(c.q_sta), steady_sum(c.q_sta_assumed), q_calc);
    const float q_sav = c.q_total;

    // What the reaches can supply, segment by segment.
    const lw_reach_flows& rf = in.reach;
    float q_hw = rf.at(rf.q_nsec, in.hw_node1);
    // Flow the section must keep: 0.1 percent of its node's flow, at most 10. A node flow of 5000
    // keeps 5, one of 20000 keeps 10.
    float q_min_hw = std::min(0.001f * rf.at(rf.node_flow, in.hw_node1), 10.0f);
    // Without a tailwater reach this huge supply leaves reverse flow practically unlimited.
    float q_tw = 3.1e38f, q_min_tw = 0.0f;
    if (in.is_tw_reach) {
        q_tw = rf.at(rf.q_nsec, in.tw_node1);
        q_min_tw = std::min(0.001f * rf.at(rf.node_flow, in.tw_node1), 10.0f);
    }
    int32_t node_hw = in.hw_node1, node_tw = in.tw_node1;
    for (int i = 0; i < l.n_seg(); ++i) {
        const auto si = static_cast<std::size_t>(i);
        // The entry at si + 1 is the node at the segment's far station. When it changes, the
        // supply also takes in the flow change recorded at the new section.
        if (si + 1 < in.sta_hw_node.size() && in.sta_hw_node[si + 1] != node_hw) {
            node_hw = in.sta_hw_node[si + 1];
            q_min_hw = std::min(0.001f * rf.at(rf.node_flow, node_hw), 10.0f);
            q_hw += rf.at(rf.q_nsec_delta, node_hw);
        }
        if (in.is_tw_reach && si + 1 < in.sta_tw_node.size() && in.sta_tw_node[si + 1] != node_tw) {
            node_tw = in.sta_tw_node[si + 1];
            q_min_tw = std::min(0.001f * rf.at(rf.node_flow, node_tw), 10.0f);
            q_tw += rf.at(rf.q_nsec_delta, node_tw);
        }
        float q = c.q_sta[si];
        if (q >= 0.0f) {
            // With a supply of 100, a reserve of 5 and a segment flow of 120, the segment is cut
            // to 95 and only the reserve is left for the next one.
            if (q > q_hw - q_min_hw) {
                q = std::max(q_hw - q_min_hw, 0.0f);
                steady_set(c, si, q);
                q_hw = q_min_hw;
            } else {
                q_hw -= q;
            }
            // What one segment sends over can be returned by a later one, so each side's supply
            // grows by the flow it receives.
            q_tw += q;
        } else {
            if (q < -(q_tw - q_min_tw)) {
                q = std::min(-(q_tw - q_min_tw), 0.0f);
                steady_set(c, si, q);
                q_tw = q_min_tw;
            } else {
                q_tw += q;
            }
            q_hw -= q;
        }
    }
    lw_q_sum(l, c, lo, in.is_gate, in.rule);
    // Equality means the limits changed nothing and the proposed total stands.
    if (c.q_total == q_sav) return;

    // The flows in the other direction give up what the limits removed.
    const float q_diff = std::fabs(q_sav - c.q_total);
    // Flows of 100 and -30 have a net of 70. If the limits cut 100 to 80, the net is 50 and q_diff
    // is 20; the return shrinks by a factor of 10/30 to -10, and the net is 70 again.
    const bool cut_returns = !(c.q_total > q_sav);  // the limits cut outflow: returns give way
    float q_out = 0.0f;
    for (float q : c.q_sta)
        if (cut_returns ? q < 0.0f : q > 0.0f) q_out += std::fabs(q);
    // Capped at the opposing flow, so the factor below cannot turn negative and reverse a segment.
    const float q_sub = std::min(q_diff, q_out);
    if (q_out > 0.01f) {
        const float r = (q_out - q_sub) / q_out;
        for (std::size_t i = 0; i < c.q_sta.size(); ++i) {
            if (cut_returns ? c.q_sta[i] < 0.0f : c.q_sta[i] > 0.0f) c.q_sta[i] *= r;
            if (cut_returns ? c.q_sta_hw[i] < 0.0f : c.q_sta_hw[i] > 0.0f) c.q_sta_hw[i] *= r;
            if (cut_returns ? c.q_sta_tw[i] > 0.0f : c.q_sta_tw[i] < 0.0f) c.q_sta_tw[i] *= r;
        }
    }
    lw_q_sum(l, c, lo, in.is_gate, in.rule);
}

void lw_q_old_river(bool is_post_process, int32_t n_prof, const lw_old_river& o, const lw_reach_flows& rf,
                    lw_calc& c) {
    if (c.q_sta.size() < 2 || c.hw_cell_q.size() < 2) return;  // refused at set-up
    float q = 0.0f;
    if (is_post_process) {
        q = n_prof >= 1 && static_cast<std::size_t>(n_prof) <= o.q_prof.size()
                ? o.q_prof[static_cast<std::size_t>(n_prof) - 1]
                : 0.0f;
    } else if (o.is_share) {
        const float q_main = rf.at(rf.node_flow, o.ns_main_us), q_recv = rf.at(rf.node_flow, o.ns_recv_us);
        // The share is of both rivers together, less what the receiving river already has. A share
        // of 0.3 with 8000 and 2000 gives 3000 - 2000 = 1000, under the cap of 5600; a receiving
        // flow above its share gives 0.
        const float q_div = o.frac * (q_main + q_recv);
        q = std::max(std::min(q_div - q_recv, 0.7f * q_main), 0.0f);
    } else {
        q = std::max(o.q_given, 0.0f);
    }
    c.hw_cell_q[1] = q;
    steady_set(c, 1, q);
}

float lw_q_beg(const lw_sides& s, const lw_layout& l, lw_calc& c, lw_out& lo, std::vector<lw_seg_lines>& lines) {
    float eg_max = -undefined;
    // Both copies must be taken before the accumulators are cleared at the end, since they are
    // what the trial's result is tested against and what lw_q_con mixes from.
    c.q_assumed = c.q_total;
    c.q_sta_assumed = c.q_sta;
    const float elmin = s.elmin;
    lines.assign(static_cast<std::size_t>(std::max(l.n_seg(), 0)), lw_seg_lines{});
    if (s.is_tw_none) {
        std::fill(c.tw_xs_head.begin(), c.tw_xs_head.end(), elmin);
        std::fill(c.ws_sta_tw.begin(), c.ws_sta_tw.end(), elmin);
    }
    lo.q_brch = lo.a_brch = 0.0f;
    lo.weir = lw_weir_out{};
    lo.weir.q_brch = lo.weir.a_brch = 0.0f;
    lo.is_weir_wet = lo.is_gate_open = lo.is_pipe_on = lo.is_clv = false;
    c.is_dry = true;

    // Headwater.
    std::vector<float> hw_eg;
    using kind = lw_sides::kind;
    if (s.hw == kind::reach) {
        const std::size_t n = std::min({c.hw_xs_head.size(), s.hw_ws.size(), s.hw_eg.size()});
        hw_eg.assign(s.hw_eg.begin(), s.hw_eg.begin() + static_cast<long>(n));
        for (std::size_t k = 0; k < n; ++k) {
            c.hw_xs_ws[k] = s.hw_ws[k];
            // The ws_hw lines below are built from this head value, so they hold energies when
            // is_ws_head is false.
            c.hw_xs_head[k] = s.is_ws_head ? s.hw_ws[k] : s.hw_eg[k];
            eg_max = std::max(eg_max, c.hw_xs_head[k]);
        }
        steady_lines(l.hw_sta, c.hw_xs_head, l, [&](int k, lw_line ln) { lines[static_cast<std::size_t>(k)].ws_hw = ln; });
        steady_lines(l.hw_sta, hw_eg, l, [&](int k, lw_line ln) { lines[static_cast<std::size_t>(k)].eg_hw = ln; });
    } else if (s.hw == kind::area_2d) {
        if (s.is_2d_internal && s.is_post_process)
            for (float w : c.ws_sta_hw) eg_max = std::max(eg_max, w);
        else
            eg_max = std::max(eg_max, steady_cells(l, l.hw_cell, c.ws_cell_hw, c.is_hw_bad, lines, true));
    } else {
        std::fill(c.hw_xs_head.begin(), c.hw_xs_head.end(), s.hw_stage);
        std::fill(c.hw_xs_ws.begin(), c.hw_xs_ws.end(), s.hw_stage);
        eg_max = std::max(eg_max, s.hw_stage);
        for (auto& ln : lines) ln.ws_hw = ln.eg_hw = {0.0f, s.hw_stage};
    }

    // The level of an outlet.
    float ws_out = s.tw_out;
    if (s.is_breach) ws_out = std::max(ws_out, std::min(s.brch_el_bot, c.elmin_all));
    // An undefined level lies above defined_limit and would otherwise enter the highest head as a
    // huge number.
    if (ws_out > defined_limit) ws_out = c.elmin_all;

    // Tailwater.
    if (s.tw == kind::reach) {
        const std::size_t n = std::min({c.tw_xs_head.size(), s.tw_ws.size(), s.tw_eg.size()});
        for (std::size_t k = 0; k < n; ++k) {
            c.tw_xs_ws[k] = s.tw_ws[k];
            c.tw_xs_head[k] = s.is_ws_head ? s.tw_ws[k] : s.tw_eg[k];
            eg_max = std::max(eg_max, c.tw_xs_head[k]);
        }
        if (s.is_tw_avg && n >= 2) {
            // A tw_frac of 0.25 with heads 100 and 104 gives 25 + 78 = 103, used for both sections
            // and along the whole structure.
            const float w = s.tw_frac * c.tw_xs_head[0] + (1.0f - s.tw_frac) * c.tw_xs_head[1];
            c.tw_xs_head[0] = c.tw_xs_head[1] = w;
            eg_max = std::max(eg_max, w);
            for (auto& ln : lines) ln.ws_tw = {0.0f, w};
        } else {
            steady_lines(l.tw_sta, c.tw_xs_head, l,
                         [&](int k, lw_line ln) { lines[static_cast<std::size_t>(k)].ws_tw = ln; });
        }
    } else if (s.tw == kind::area_2d) {
        if (s.is_2d_internal && s.is_post_process) {
            for (float w : c.ws_sta_tw) eg_max = std::max(eg_max, w);
            // The cells still supply the lines, but the returned head is dropped: here the highest
            // head comes from the station values.
            steady_cells(l, l.tw_cell, c.ws_cell_tw, c.is_tw_bad, lines, false);
        } else {
            eg_max = std::max(eg_max, steady_cells(l, l.tw_cell, c.ws_cell_tw, c.is_tw_bad, lines, false));
        }
    } else {
        const float w = s.tw == kind::storage ? s.tw_stage : (s.is_tw_none ? elmin : ws_out);
        std::fill(c.tw_xs_head.begin(), c.tw_xs_head.end(), w);
        std::fill(c.ws_sta_tw.begin(), c.ws_sta_tw.end(), w);
        if (s.tw == kind::storage) eg_max = std::max(eg_max, w);
        for (auto& ln : lines) ln.ws_tw = {0.0f, w};
    }

    // Values at the stations.
    if (!s.is_2d_internal) {
        for (std::size_t k = 0; k < l.sta.size(); ++k) {
            if (s.hw != kind::area_2d) c.ws_sta_hw[k] = steady_at(l.hw_sta, c.hw_xs_head, l.sta[k]);
            if (s.tw == kind::reach && s.is_tw_avg && !c.tw_xs_head.empty()) c.ws_sta_tw[k] = c.tw_xs_head[0];
            else if (s.tw == kind::reach && s.is_tw_dist) c.ws_sta_tw[k] = steady_at(l.tw_sta, c.tw_xs_head, l.sta[k]);
        }
        // A segment's line is flat on a 2D side, so its constant is the level at the segment's
        // first station. The station closing the last segment is not written.
        if (s.hw == kind::area_2d)
            for (int j = 0; j < l.n_seg(); ++j)
                c.ws_sta_hw[static_cast<std::size_t>(j)] = lines[static_cast<std::size_t>(j)].ws_hw.c;
    }
    eg_max = std::max(eg_max, ws_out);

    // Accumulators.
    c.q_total = 0.0f;
    lo.q_lrc = undefined;
    c.clear_segments();
    c.q_remote_us = c.q_remote_ds = c.q_lrc_total = 0.0f;
    return eg_max;
}

bool lw_q_converged(float q_total, float q_assumed, float tol) {
    if (!std::isfinite(q_total) || !std::isfinite(q_assumed) || !std::isfinite(tol)) return false;
    // The tolerance is a fraction of the total and so negative for reverse flow, hence its
    // absolute value. A tolerance of 0 asks for equal flows.
    return std::fabs(q_total - q_assumed) <= std::fabs(tol);
}

lw_steady_out lw_q_all(const job_c& jc, const lw_steady_in& in, const lw_layout& l, lw_calc& c, lw_out& lo,
                       l_weir_qvx& r, l_weir_qvx& best) {
    lw_steady_out out;
    lo.q_brch = lo.a_brch = undefined;
    lo.is_gate_open = lo.is_pipe_on = lo.is_clv = lo.is_weir_wet = false;

    std::vector<lw_seg_lines> lines;
    const float eg_max = lw_q_beg(in.sides, l, c, lo, lines);

    if (in.old_river != nullptr) {
        lw_q_old_river(in.sides.is_post_process, in.n_prof, *in.old_river, in.trial.reach, c);
    } else {
        if (in.weir_rec != nullptr) {
            // A copy, so that the trial's lines and stations can be filled in while the caller's
            // input stays unchanged.
            lw_weir_data d = in.weir;
            d.sta = l.sta;
            d.lines = lines;
            lw_weir_arrays a = c.weir_arrays();
            lw_q_w(d, a, lo.weir, *in.weir_rec, eg_max);
            lo.q_weir = lo.weir.q_weir;
            lo.is_weir_wet = lo.weir.is_weir_wet;
            // lw_q_beg sets is_dry to true, and from there a component can only turn it off.
            c.is_dry = c.is_dry && a.is_dry;
            c.is_no_weir = c.is_no_weir || a.is_no_weir;
        }
        if (in.components) in.components(eg_max, lines);
    }
    lw_q_sum(l, c, lo, in.trial.is_gate, in.trial.rule);

    // Convergence against the assumed flow.
    float q = in.is_q_con ? c.q_assumed : lo.q_total;
    float tol = c.q_total * in.q_tol_rel;
    // A small flow in the initial conditions gets a wider tolerance: with 10000 upstream and a
    // total of 60, below the 100 limit, the tolerance is 30.
    if (in.is_unsteady_ic && 0.01f * std::fabs(in.q_hw_us) > c.q_total) tol = 0.5f * c.q_total;
    if (!lw_q_converged(c.q_total, c.q_assumed, tol)) {
        out.is_finished = false;
        out.warn_99 = in.is_final;
    }

    // The flow given to a tailwater storage area.
    if (in.sides.tw == lw_sides::kind::storage) {
        if (q > defined_limit) q = 0.0f;
        out.q = q;
        const int32_t nst = in.pack.nst_tw, slot = in.pack.nslot_tw;
        if (jc.is_unsteady && nst >= 1 && nst <= mod_qvx_best::store_qvx_best_a.ubound()) {
            store_qvx& st = mod_qvx_best::store_qvx_best_a(nst);
            if (slot >= 1 && slot <= st.num_slot && slot <= st.slot_flow.size()) st.slot_flow(slot) = q;
        }
    }

    // The record is packed before lw_q_con runs, because lw_q_con replaces the computed segment
    // flows with those proposed for the next trial.
    l_weir_qvx_pack(jc, r, in.pack, l, c, lo, nullptr, in.q_hw_us, in.q_hw_ds, in.q_tw_us, in.q_tw_ds, best);
    if (in.is_q_con) lw_q_con(in.trial, l, c, lo);
    // Keeps the distribution this evaluation assumed, not the new proposal.
    c.q_sta_steady = c.q_sta_assumed;
    return out;
}

}  // namespace wep
