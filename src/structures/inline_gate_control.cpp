// Inline gates for a desired total flow, and the rule limits on the component flows.
#include "structures/inline_gate_control.h"

#include "state/rules.h"

#include <algorithm>
#include <cmath>

#include "core/markers.h"
#include "hydraulics/culvert_connection_flow.h"
#include "services/table_search.h"
#include "state/gates_breaches.h"
#include "structures/gate_flow.h"
#include "structures/gate_openings.h"

namespace wep {

namespace {

// The operation record of group k: the k-th from the first group's record (null when the
// structure's records do not reach that far).
gate_con* group_con(const i_weir_i& iw, int k) {
    // The groups of one structure hold consecutive operation records: with the first group at
    // record 5, group 3 uses record 7. Only the first group's index is read, so the indices stored
    // in the other groups have no effect here.
    auto& a = mod_un_data::gate_con_a;
    const int32_t pt = iw.gate(1).gate_con_pt + k - 1;
    return iw.gate(1).gate_con_pt > 0 && pt >= a.lbound() && pt <= a.ubound() ? &a(pt) : nullptr;
}

// A limit: above max -> max, below min -> min, a set value replaces it. Returns true when one acted.
bool apply_limits(float& q, bool is_max, float q_max, bool is_min, float q_min, bool is_set, float q_set) {
    // The order decides conflicts: the minimum is tested after the maximum and wins when the two
    // cross, and a set value overrides both. With a maximum of 100 and a minimum of 20, a flow of
    // 120 becomes 100 and returns true, while a flow of exactly 100 passes untouched and returns
    // false.
    bool acted = false;
    if (is_max && q > q_max) {
        q = q_max;
        acted = true;
    }
    if (is_min && q < q_min) {
        q = q_min;
        acted = true;
    }
    if (is_set) {
        q = q_set;
        acted = true;
    }
    return acted;
}

}  // namespace

// Total gate flow at the openings now in the gate records. The open states and inverts are rebuilt
// from those openings first, so a caller only has to change an opening and call again.
float wi_un_get_q_desired_q_g(i_weir_i& iw, iw_flow_c& c, iw_flow_o& o, gate_eval_sums& s) {
    const int n = std::clamp(iw.num_gate, 0, gate_groups_max);
    c.is_gate = false;
    if (iw.is_gate_flow) {
        iw.elmin_gate = undefined;
        for (int k = 1; k <= n; ++k) {
            gate_i& g = iw.gate(k);
            if (g.num_open < 1) {
                g.is_open = false;
            } else if (!g.is_overflow) {
                g.is_open = g.opening > 0.0f;
                if (g.is_open) iw.elmin_gate = std::min(iw.elmin_gate, g.invert);
            } else if (g.opening > 0.0f || g.is_open_top) {
                g.is_open = true;
                // The crest of an overflow gate drops as it opens: with the top at 100 ft and an
                // opening of 4 ft, water spills over 96 ft. The invert must therefore be renewed
                // before the flow is computed.
                g.invert = g.top_elev - g.opening;
                iw.elmin_gate = std::min(iw.elmin_gate, g.invert);
            }
            if (g.is_open && g.num_open > 0 && (g.opening > 0.0f || g.is_open_top)) c.is_gate = true;
        }
    }
    if (!c.is_gate) {
        for (int k = 1; k <= n; ++k) o.gate(k).q = 0.0f;
        return 0.0f;
    }
    // The headwater energy also stands as the known upstream water surface.
    float hw = c.eg_hw, q = 0.0f;
    wi_gate(n, iw.gate, o.gate, c.eg_hw, c.eg_tw, c.ws_tw, true, hw, q);
    for (int k = 1; k <= n; ++k) {
        const gate_entry& e = o.gate(k);
        // Groups with zero, negative or undefined flow leave the sums alone.
        if (!(e.q > 0.0f && e.q < defined_limit)) continue;
        s.dq_up += e.dq_up;
        s.dq_dn += e.dq_dn;
        if (!e.is_dq_dn_valid) s.is_dq_dn_valid = false;
        if (e.head_diff < defined_limit) s.h_diff_max = std::max(s.h_diff_max, e.head_diff);
        // A submergence of 3.4e38 stands for zero, so without this test a free-flowing group would
        // win the maximum.
        if (e.subm < defined_limit) s.subm = std::max(s.subm, e.subm);
    }
    return q;
}

// Finds the gate openings that, with the weir and additional flow, pass q_desired, then moves the
// gates toward them at their own rates. The returned gate flow comes from the last evaluation,
// made before that rate-limited move.
float wi_un_get_q_desired(i_weir_i& iw, float q_desired, iw_flow_c& c, iw_flow_o& o, float q_weir, float q_add,
                          gate_eval_sums& s, const step_clock& clock) {
    const int n = std::clamp(iw.num_gate, 0, gate_groups_max);
    // Checked before anything is changed, since the loops below dereference each group's record
    // without testing it.
    for (int k = 1; k <= n; ++k) {
        if (group_con(iw, k) == nullptr) return 0.0f;  // the structure's records are not all there
    }
    // Multiplying both sides by the sign lets one set of comparisons serve both flow directions:
    // for a desired -500 and a present -300, 300 is compared with 500.
    const float idir = q_desired >= 0.0f ? 1.0f : -1.0f;
    auto eval = [&] { return wi_un_get_q_desired_q_g(iw, c, o, s); };
    // Each call starts again from the previous opening; otherwise repeated calls within a step
    // would add up several rate moves.
    for (int k = 1; k <= n; ++k) group_con(iw, k)->opening = group_con(iw, k)->opening_prev;
    float q_gate = 0.0f;

    // The other flows already suffice, so the gates go to their minimum without a search.
    if (idir * (q_weir + q_add) >= idir * q_desired) {
        for (int k = 1; k <= n; ++k) iw.gate(k).opening = group_con(iw, k)->opening_min;
    } else {
        const float qg_need = q_desired - q_weir - q_add;
        q_gate = eval();
        int kb = 0;  // the bracketing group
        float go_old = 0.0f, q_old = 0.0f;
        // Too little flow: groups are taken to their maximum one by one from the first, until one
        // carries the total past the need. Groups before it stay at maximum and later ones keep
        // their opening. If none gets there, kb stays 0 and no search follows.
        if (idir * qg_need >= idir * q_gate) {
            for (int k = 1; k <= n && kb == 0; ++k) {
                gate_i& g = iw.gate(k);
                gate_con& gc = *group_con(iw, k);
                go_old = g.opening;
                q_old = q_gate;
                g.opening = gc.opening_max;
                q_gate = eval();
                const bool is_bracket = idir * q_gate >= idir * qg_need;
                if (g.is_overflow) {
                    // The move starts where the crest meets the water.
                    const float open_at = is_bracket ? gc.opening : gc.opening_max;
                    // With the top at 100 ft, water at 97 ft and an opening of 1 ft, the crest
                    // stands at 99 ft and passes nothing; the move then starts at 3 ft, or at the
                    // maximum if that is smaller.
                    if (g.top_elev - open_at > c.ws_hw) {
                        gc.opening = std::min(g.top_elev - c.ws_hw, gc.opening_max);
                        if (is_bracket) go_old = gc.opening;
                    }
                }
                if (is_bracket) kb = k;
            }
        } else {
            // Too much flow: groups close in reverse order, so the first to open is the last to
            // close.
            for (int k = n; k >= 1 && kb == 0; --k) {
                gate_i& g = iw.gate(k);
                gate_con& gc = *group_con(iw, k);
                go_old = g.opening;
                q_old = q_gate;
                g.opening = gc.opening_min;
                q_gate = eval();
                const bool is_bracket = idir * qg_need >= idir * q_gate;
                if (!g.is_overflow && c.ws_hw > g.invert) {
                    // A gate lifted clear of the water starts its closing move where it touches it.
                    const float touch = 1.2f * (c.ws_hw - g.invert);
                    if (gc.opening > touch) {
                        gc.opening = touch;
                        if (is_bracket) go_old = touch;
                    }
                }
                if (is_bracket) kb = k;
            }
        }
        if (kb > 0) {
            gate_i& g = iw.gate(kb);
            const float target = idir * qg_need;
            const float o_ext = g.opening, q_ext = idir * q_gate;
            opening_bracket b{o_ext, go_old, q_ext, idir * q_old};
            // After a closing pass the extreme opening is the smaller one, so the ends swap to
            // keep go_max the larger opening.
            if (go_old > o_ext) b = opening_bracket{go_old, o_ext, idir * q_old, q_ext};
            opening_bracket_update(target, q_ext, o_ext, b);
            // The trial writes both the gate opening and q_gate, so the last trial stays in effect
            // when the search ends.
            opening_search(target, group_con(iw, kb)->flow_tol, b, [&](float op) {
                g.opening = op;
                q_gate = eval();
                return idir * q_gate;
            });
        }
    }
    for (int k = 1; k <= n; ++k) {
        gate_con& gc = *group_con(iw, k);
        // The searched opening is only a target. From 2 ft toward 5 ft at 0.5 ft per minute, a
        // step of 0.05 h (3 minutes) reaches 3.5 ft, and that value goes back to the gate.
        gc.opening_target = iw.gate(k).opening;
        gate_con_desired_open_adj(gc, clock);
        iw.gate(k).opening = gc.opening;
    }
    return q_gate;
}

inline_rule_limits inline_rule_limits_of(int32_t rule_pt) {
    if (rule_pt < 1 || rule_pt > mod_data::rule_con_a.ubound()) return {};
    const rule_con& rc = mod_data::rule_con_a(rule_pt);
    inline_rule_limits r{.q_set = rc.q_total_fixed, .q_add = rc.q_additional, .q_max = rc.q_max, .q_min = rc.q_min,
                         .q_gate_set = rc.q_gate_total, .q_gate_max = rc.q_gate_total_max,
                         .q_gate_min = rc.q_gate_total_min, .q_weir_set = rc.q_weir, .q_weir_max = rc.q_weir_max,
                         .q_weir_min = rc.q_weir_min, .is_q_set = rc.is_q_total_fixed, .is_q_add = rc.is_q_additional,
                         .is_q_max = rc.is_q_max, .is_q_min = rc.is_q_min, .is_q_gate_set = rc.is_q_gate_total,
                         .is_q_gate_max = rc.is_q_gate_total_max, .is_q_gate_min = rc.is_q_gate_total_min,
                         .is_q_weir_set = rc.is_q_weir, .is_q_weir_max = rc.is_q_weir_max,
                         .is_q_weir_min = rc.is_q_weir_min, .is_gate = rc.has_gates};
    for (int32_t k = 1; k <= gate_groups_max; ++k) {
        const gate_group_rule_t& g = rc.gate_group_rule(k);
        // These values bind by position, so their order must follow the member order of the group
        // type.
        r.gate(k) = {g.q_gate, g.q_gate_max, g.q_gate_min, g.is_q_gate, g.is_q_gate_max, g.is_q_gate_min};
    }
    return r;
}

// Applies the limits from the inside out: each gate group, the gate total, the weir, then the
// whole structure. Wherever a limit fixes a flow, its derivatives drop to zero because the flow no
// longer follows the water levels.
rule_check_result wi_un_get_q_rule_check(const inline_rule_limits& r, const i_weir_i& iw, iw_flow_c& c,
                                         const iw_flow_o& o, const weir_flow_o& wo, float dq_up_pipe,
                                         float dq_dn_pipe, bool is_dq_dn_valid_pipe) {
    rule_check_result res;
    float g_up = 0.0f, g_dn = 0.0f, w_up = 0.0f;
    float qw = c.q_w_sgn, qg = c.q_g_sgn;
    const float qg_in = qg, qc = c.q_clv_sgn, qp = c.q_p_sgn;
    const int n = std::clamp(iw.num_gate, 0, gate_groups_max);
    if (n > 0 && r.is_gate) {
        qg = 0.0f;
        for (int k = 1; k <= n; ++k) {
            const gate_entry& e = o.gate(k);
            const inline_rule_limits::group& lg = r.gate(k);
            float q = e.q;
            const bool acted = apply_limits(q, lg.is_q_max, lg.q_max, lg.is_q_min, lg.q_min, lg.is_q_set, lg.q_set);
            qg += q;
            if (!acted) {
                g_up += e.dq_up;
                g_dn += e.dq_dn;
            }
        }
    }
    bool gate_valid = true;
    // A limit on the gate total is not shared out: the group entries are read-only here and keep
    // their own flows.
    if (apply_limits(qg, r.is_q_gate_max, r.q_gate_max, r.is_q_gate_min, r.q_gate_min, r.is_q_gate_set, r.q_gate_set)) {
        g_up = g_dn = 0.0f;
    } else if (qg_in != 0.0f) {
        for (int k = 1; k <= n; ++k) gate_valid = gate_valid && o.gate(k).is_dq_dn_valid;
    }
    bool weir_valid = true;
    if (qw != 0.0f) {
        weir_valid = wo.subm <= 0.75f;
        // Weir flow varies with depth to the power 1.5, so dQ/dH = 1.5 Q/H: 600 cfs at 3 ft gives
        // 300 cfs per ft. A zero or undefined depth gives no derivative.
        w_up = wo.depth_avg > 0.0f && wo.depth_avg < defined_limit ? 1.5f * qw / wo.depth_avg : 0.0f;
    }
    if (apply_limits(qw, r.is_q_weir_max, r.q_weir_max, r.is_q_weir_min, r.q_weir_min, r.is_q_weir_set, r.q_weir_set)) {
        w_up = 0.0f;
        weir_valid = true;
    }
    // Added before the structure limits, so a maximum caps the sum including this flow.
    const float q_add = r.is_q_add ? r.q_add : 0.0f;
    float total = qg + qc + qw + qp + q_add;
    res.dq_up = g_up + w_up + dq_up_pipe;
    res.dq_dn = g_dn + dq_dn_pipe;
    res.is_dq_dn_valid = gate_valid && weir_valid && is_dq_dn_valid_pipe;
    auto fix = [&] {
        res.dq_up = res.dq_dn = 0.0f;
        res.is_dq_dn_valid = true;
    };
    if (r.is_q_max) {
        total = std::min(total, r.q_max);
        // Equality also catches a total that lands exactly on the limit, which is then treated as
        // fixed.
        if (total == r.q_max) fix();
    }
    if (r.is_q_min) {
        total = std::max(total, r.q_min);
        if (total == r.q_min) fix();
    }
    if (r.is_q_set) {
        total = r.q_set;
        fix();
    }
    // The components keep their own values when a structure limit acts, so they need not add up to
    // the total.
    c.q_total_sgn = total;
    c.q_w_sgn = qw;
    c.q_g_sgn = qg;
    c.q_clv_sgn = qc;
    c.q_p_sgn = qp;
    return res;
}

}  // namespace wep
