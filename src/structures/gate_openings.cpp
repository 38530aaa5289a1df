// Gate openings of a gated structure for the current time and iteration.
#include "structures/gate_openings.h"

#include "state/step_clock.h"
#include "structures/rule_gate_block.h"

#include <algorithm>
#include <cmath>

#include "core/markers.h"
#include "hydraulics/culvert_connection_flow.h"
#include "services/table_search.h"
#include "state/fv_settings.h"
#include "state/mod_data.h"
#include "state/network_unknowns.h"
#include "state/pump_storage.h"
#include "state/gate_start_openings.h"
#include "state/step_clock.h"
#include "structures/gate_flow.h"
#include "structures/lateral_unsteady.h"

namespace wep {

namespace {

// The step's move at a rate per minute (a rate above 1e38 has no limit).
float rate_move(float rate, const step_clock& clock) {
    return rate > defined_limit ? undefined : rate * clock.dt_hours * 60.0f;
}

bool in_range(const Array1<float>& a, int32_t i) { return i >= a.lbound() && i <= a.ubound(); }

// Flow of an open group at the stages (a rating-curve group: table flow times gates open).
float group_flow(gate_i& g, const gate_stages& st) {
    if (!g.is_open) return 0.0f;
    if (g.is_gate_rc) {
        auto& rcs = mod_data::gate_rating_curve_a;
        if (g.gate_rc_pt < rcs.lbound() || g.gate_rc_pt > rcs.ubound()) return 0.0f;
        return gate_rc_get_flow(st.ws_us, g, rcs(g.gate_rc_pt)).q * static_cast<float>(g.num_open);
    }
    return wi_gate2(true, st.ws_us, 0.0f, st.eg_us, st.eg_ds, st.ws_ds, g).q;
}

// Openings of every group from the gate table at master opening m; in a search trial each
// within the group's own bounds when it has an operation record.
void table_openings(float m, table_key& key, Fixed1<gate_i, gate_groups_max>& gates, int32_t n, bool is_bounded,
                    Fixed1<float, gate_groups_max>& open) {
    gate_table_openings(m, key, n, open);
    if (!is_bounded) return;
    for (int k = 1; k <= n; ++k) {
        if (const gate_con* c = gate_con_of(gates(k).gate_con_pt))
            open(k) = std::max(std::min(open(k), c->opening_max), c->opening_min);
    }
}

// Flow at a trial opening of group ng, or of all groups through the gate table.
float trial_flow(float o, const gate_stages& st, bool is_gate_table, table_key& key, Fixed1<gate_i, gate_groups_max>& gates,
                 int32_t n, int32_t ng) {
    if (!is_gate_table) {
        gate_group_set(gates(ng), o);
        return group_flow(gates(ng), st);
    }
    Fixed1<float, gate_groups_max> open;
    table_openings(o, key, gates, n, true, open);
    float q = 0.0f;
    for (int k = 1; k <= n; ++k) {
        gate_group_set(gates(k), open(k));
        q += group_flow(gates(k), st);
    }
    return q;
}

// Stage of a reference: a cross section, a storage area, or the gates of a lateral group.
std::optional<float> reference_stage(bool is_area, bool is_lateral, int32_t area, int32_t ics, const gate_con& con,
                                     int32_t ng, bool is_headwater) {
    if (is_area && is_lateral) return lateral_gate_stage(con.lat_struct, ng, is_headwater);
    if (is_area) {
        if (!in_range(mod_storage::zsa, area)) return std::nullopt;
        return mod_storage::zsa(area);
    }
    if (!in_range(mod_ccomp::z, ics)) return std::nullopt;
    return mod_ccomp::z(ics);
}

}  // namespace

float gate_con_desired_open_adj(gate_con& g, const step_clock& clock) {
    g.opening_target = std::min(std::max(g.opening_target, g.opening_min), g.opening_max);
    const float desired = g.opening_target;
    const float minutes = clock.dt_hours * 60.0f;  // step length (h) in minutes
    if (desired > g.opening_prev) {
        g.opening = g.rate_open > defined_limit ? desired : std::min(g.opening + g.rate_open * minutes, desired);
    } else if (desired < g.opening_prev) {
        g.opening = g.rate_close > defined_limit ? desired : std::max(g.opening - g.rate_close * minutes, desired);
    }
    g.is_target_off = desired != g.opening;
    return desired;
}

bool opening_bracket_update(float target, float q, float o, opening_bracket& b) {
    return sc_mx_mn(target, q, o, b.go_max, b.go_min, b.q_max, b.q_min);
}

float opening_trial(int n, float target, float ff, const opening_bracket& b) {
    if (n % 2 == 1) return ff * b.go_max + (1.0f - ff) * b.go_min;
    float o = 0.0f;
    intrpt(b.q_max, b.q_min, target, b.go_max, b.go_min, o);
    return o;
}

std::optional<float> lateral_gate_stage(int32_t nlw, int32_t ng, bool is_headwater) {
    // The structure's working records from its set-up for the unsteady network, and group ng.
    if (nlw < 1 || static_cast<std::size_t>(nlw) > mod_lw_un::rec_a.size()) return std::nullopt;
    const lw_un_rec& s = mod_lw_un::rec_a[static_cast<std::size_t>(nlw - 1)];
    if (!s.is_set_up || ng < 1 || static_cast<std::size_t>(ng) > s.gates.size()) return std::nullopt;
    if (nlw > mod_data::l_weir_i_a.ubound() || ng > std::clamp(mod_data::l_weir_i_a(nlw).num_gate, 0, gate_groups_max))
        return std::nullopt;
    const lw_gate_group& grp = s.gates[static_cast<std::size_t>(ng - 1)];
    const gate_i& g = mod_data::l_weir_i_a(nlw).gate(ng);
    // A group without gates has no stage to average: the control holds.
    const int n = std::min(g.num_open, 25);
    if (n < 1) return std::nullopt;
    const bool is_2d = s.l.is_hw_2d || s.l.is_tw_2d;
    const lw_opening_env env;  // no remote cell groups in the unsteady network
    float sum = 0.0f;
    for (int j = 0; j < n; ++j) {
        const auto ju = static_cast<std::size_t>(j);
        const lw_gate_ws at = lw_q_gate_wsel(s.l, s.st.c, grp.sta_hw[ju], grp.sta_tw[ju]);
        float ws_hw = at.ws_hw, ws_tw = at.ws_tw;
        if (is_2d)
            lw_opening_2d_wsel(s.l, s.st.c, env, nullptr, grp.is_cell_group, grp.is_remote_us, grp.is_remote_ds, j,
                               grp.sta_hw[ju], grp.sta_tw[ju], g.width, g.invert, ws_hw, ws_tw);
        const float ws = is_headwater ? ws_hw : ws_tw;
        // Before the structure's first evaluation its stages are not known yet.
        if (!(std::fabs(ws) < defined_limit)) return std::nullopt;
        sum += ws;
    }
    return sum / static_cast<float>(n);
}

float un_gate_open_con(bool is_init, float time, int32_t iter, const step_clock& clock, gate_con& con, bool is_rule,
                       int32_t rule_pt, int32_t ng) {
    if (is_init) return con.opening;
    if (is_rule) {
        // The group's block of the structure's rule set moves the gate.
        if (rule_pt >= 1 && rule_pt <= mod_data::rule_con_a.ubound()) {
            auto& blocks = mod_data::rule_con_a(rule_pt).gate_group_rule;
            if (ng >= 1 && ng <= blocks.size()) un_gate_open_con_rule(iter, clock, con, blocks(ng));
        }
        return con.opening;
    }
    if (time < 0.0f) return con.opening;
    if (con.is_time_series && iter == 0) {
        auto& ts = mod_un_data::gate_time_a;
        if (con.gate_time >= ts.lbound() && con.gate_time <= ts.ubound()) con.opening = ts(con.gate_time).opening;
    }
    if (!con.is_elevation) return con.opening;

    con.is_elev_set = true;
    float o = con.opening;
    if (!(iter == 0 && mod_ccomp::t >= 0.0f && !mod_q2d::is_q2d_compute1d)) return o;
    const std::optional<float> ws1 =
        reference_stage(con.is_ref_area, con.is_ref_lat_hw, con.ref_node, con.ref_ics, con, ng, true);
    if (!ws1) return o;
    float ws2 = *ws1;
    if (con.is_ref2) {
        if (con.is_ref2_area || con.ref_ics2 > 0) {
            const std::optional<float> r =
                reference_stage(con.is_ref2_area, con.is_ref2_lat_tw, con.ref_node2, con.ref_ics2, con, ng, false);
            if (!r) return o;
            ws2 = *r;
        }
    }
    const float dir = con.is_reverse ? -1.0f : 1.0f;
    float v = 0.0f, v_open = 0.0f, v_close = 0.0f;
    if (con.is_ref2) {
        v = *ws1 - ws2;
        v_open = con.diff_open;
        v_close = con.diff_close;
    } else {
        v = con.weight_ref * *ws1 + (1.0f - con.weight_ref) * ws2;
        v_open = con.elev_open;
        v_close = con.elev_close;
    }
    if (dir * v >= dir * v_open) o += rate_move(con.rate_open, clock);
    else if (dir * v <= dir * v_close) o -= rate_move(con.rate_close, clock);
    o = std::min(o, con.opening_max);
    o = std::max(o, con.opening_min);
    con.opening = o;
    return o;
}

float un_gate_open_q_desired(gate_con& con, const gate_stages& st, bool is_gate_table, table_key& key,
                             Fixed1<gate_i, gate_groups_max>& gates, int32_t num_gate, int32_t ng, const step_clock& clock) {
    const float qd = con.flow_target;
    const float idir = qd >= 0.0f ? 1.0f : -1.0f;
    auto q_at = [&](float o) { return idir * trial_flow(o, st, is_gate_table, key, gates, num_gate, ng); };
    const float target_q = idir * qd;
    opening_bracket b{con.opening_max, con.opening_min, 0.0f, 0.0f};
    float target = b.go_min;
    b.q_max = q_at(b.go_max);
    if (b.q_max <= target_q) {
        const gate_i& g = gates(ng);
        target = std::min(g.height, st.eg_us - g.invert + 1.0f);
    } else {
        b.q_min = q_at(b.go_min);
        if (target_q > b.q_min) {
            // The bracket works on flow magnitudes in the flow direction.
            opening_bracket_update(target_q, q_at(con.opening_prev), con.opening_prev, b);
            target = opening_search(target_q, con.flow_tol, b, q_at);
        }
    }
    con.opening_target = target;
    gate_con_desired_open_adj(con, clock);
    if (!is_gate_table) gates(ng).opening = con.opening;
    return con.opening;
}

float un_gate_open(bool is_init, float time, int32_t iter, const step_clock& clock, const gate_stages& st,
                   bool is_gate_table, int32_t gate_table_con_pt, table_key& key, bool is_rule, int32_t rule_pt,
                   Fixed1<gate_i, gate_groups_max>& gates, int32_t num_gate) {
    // at initialisation every group takes its stored opening (as the structure records do when
    // they are loaded)
    if (is_init) return un_gate_open_start(is_gate_table, gate_table_con_pt, key, gates, num_gate);
    float elmin = undefined;
    const int32_t n = std::clamp(num_gate, 0, gate_groups_max);
    auto update = [&](gate_i& g, float o) {
        if (gate_group_set(g, o)) elmin = std::min(elmin, g.invert);
    };
    const bool is_search_step = iter == 0 && !is_init;
    if (!is_gate_table) {
        for (int i = 1; i <= n; ++i) {
            gate_i& g = gates(i);
            gate_con* con = g.gate_con_pt > 0 ? gate_con_of(g.gate_con_pt) : nullptr;
            if (con == nullptr) continue;
            float o = un_gate_open_con(is_init, time, iter, clock, *con, is_rule, rule_pt, i);
            if (con->is_flow_target && con->is_inline && is_search_step) {
                o = un_gate_open_q_desired(*con, st, false, key, gates, n, i, clock);
                con->opening = o;
            }
            update(g, o);
        }
        return elmin;
    }
    gate_con* con = gate_con_of(gate_table_con_pt);
    if (con == nullptr) return elmin;
    float m = un_gate_open_con(is_init, time, iter, clock, *con, is_rule, rule_pt, 1);
    // A desired flow moves the master opening; the groups then follow the table at the
    // master opening reached, as without a search.
    const bool is_search = con->is_flow_target && con->is_inline && is_search_step;
    if (is_search) m = un_gate_open_q_desired(*con, st, true, key, gates, n, 1, clock);
    Fixed1<float, gate_groups_max> open;
    table_openings(m, key, gates, n, is_search, open);
    for (int i = 1; i <= n; ++i) {
        update(gates(i), open(i));
        if (!is_search) continue;
        if (gate_con* gc = gate_con_of(gates(i).gate_con_pt); gc != nullptr && gc != con) gc->opening = open(i);
    }
    return elmin;
}

}  // namespace wep
