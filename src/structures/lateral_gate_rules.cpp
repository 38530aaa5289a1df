// Gate openings of a lateral structure for the flows its operation rules ask for.
#include "structures/lateral_gate_rules.h"

#include <algorithm>

#include "core/markers.h"
#include "state/profile_results.h"
#include "structures/gate_openings.h"
#include "structures/lateral_totals.h"

namespace wep {

namespace {

// The per-segment and per-station arrays of the computation state that make up its cell
// state, in a fixed order.
constexpr std::array<std::vector<float> lw_calc::*, lw_cell_state::num_arrays> cell_arrays = {
    &lw_calc::ws_sta_hw,     &lw_calc::ws_sta_tw,     &lw_calc::q_sta,        &lw_calc::q_sta_hw,
    &lw_calc::q_sta_tw,      &lw_calc::area_sta_hw,   &lw_calc::seg_area_hw,  &lw_calc::area_sta_tw,
    &lw_calc::q_weir_sta,    &lw_calc::q_gate_sta_hw, &lw_calc::q_gate_sta_tw, &lw_calc::q_clv_sta_hw,
    &lw_calc::q_clv_sta_tw,  &lw_calc::q_pipe_sta,    &lw_calc::dqdz_hw_sta,  &lw_calc::dqdz_tw_sta};

// Number of gates open of a group by the per-profile table (profile 1), when it has the entry.
const int32_t* gates_open_of(int32_t gate_no) {
    const auto& a = mod_profile::gate_num_prof_a;
    if (a.size() == 0 || gate_no < a.lbound(2) || gate_no > a.ubound(2) || a.lbound(1) > 1 || a.ubound(1) < 1)
        return nullptr;
    return &a(1, gate_no);
}

// Group ig set to opening `open`: an opening above 0 (or any opening of a group that counts as
// open at zero) opens it, moves the sill of a group opened from the top, takes the number of
// gates open from the profile table and lowers the lowest elevations. Otherwise only the
// opening changes.
void set_opening(lw_rule_eval& ev, int ig, float open) {
    gate_i& g = ev.groups[static_cast<std::size_t>(ig)].g;
    g.opening = open;
    if (!(open > 0.0f) && !g.is_open_top) return;
    g.is_open = true;
    if (g.is_overflow) g.invert = g.top_elev - open;
    if (const int32_t* n = gates_open_of(g.gate_no)) g.num_open = *n;
    ev.elmin_gate = std::min(ev.elmin_gate, g.invert);
    ev.elmin = std::min(ev.elmin_weir, ev.elmin_gate);
    ev.c.el_gate_min = ev.elmin_gate;
}

// Present flow of group ig as its result holds it; an undefined flow counts as none.
float present_flow(const lw_rule_eval& ev, int ig) {
    const auto k = static_cast<std::size_t>(ig);
    if (k >= ev.lo.gate_o.size()) return 0.0f;
    const float q = ev.lo.gate_o[k].q;
    return q < defined_limit ? q : 0.0f;
}

// The control record at pt, or null outside the array.
gate_con* con_at(int32_t pt) {
    auto& a = mod_un_data::gate_con_a;
    return pt >= 1 && pt >= a.lbound() && pt <= a.ubound() ? &a(pt) : nullptr;
}

// The found opening handed to the gate control, and the group set to the opening it allows.
void hand_over(lw_rule_eval& ev, int ig, gate_con& con) {
    con.opening_target = ev.groups[static_cast<std::size_t>(ig)].g.opening;
    gate_con_desired_open_adj(con, ev.clock);
    set_opening(ev, ig, con.opening);
}

// The search loop on group ig for target flow t, from bracket b (flows in the direction idir).
void search(lw_rule_eval& ev, int ig, float t, float idir, float tol, opening_bracket& b) {
    opening_search(idir * t, tol, b, [&](float o) { return idir * wl_un2_rule_q_gate(ev, ig, o); });
}

}  // namespace

lw_rule_eval lw_rule_eval_of(const lw_layout& l, lw_calc& c, lw_out& lo, const lw_opening_env& env,
                             std::span<lw_gate_group> groups, float eg_max, const rule_con* rule, float& elmin_gate,
                             float& elmin, float elmin_weir, const step_clock& clock) {
    return lw_rule_eval{
        groups,
        c,
        lo,
        elmin_gate,
        elmin,
        elmin_weir,
        clock,
        [&l, &c, &lo, &env, groups, eg_max](int ig) { return lw_q_gate(l, c, lo, env, groups, ig, eg_max); },
        [&l, &c, &lo, &env, groups, eg_max] { lw_q_g(l, c, lo, env, groups, eg_max); },
        [&l, &c, &lo, groups, rule] { lw_q_sum(l, c, lo, !groups.empty(), rule); },
    };
}

void lw_cell_state::save(const lw_calc& c) {
    for (std::size_t k = 0; k < num_arrays; ++k) a[k] = c.*cell_arrays[k];
    q_remote_us = c.q_remote_us;
    q_remote_ds = c.q_remote_ds;
    is_q_limited = c.is_q_limited;
}

void lw_cell_state::restore(lw_calc& c) const {
    for (std::size_t k = 0; k < num_arrays; ++k) c.*cell_arrays[k] = a[k];
    c.q_remote_us = q_remote_us;
    c.q_remote_ds = q_remote_ds;
    c.is_q_limited = is_q_limited;
}

float wl_un2_rule_q_gate(lw_rule_eval& ev, int ig, float open) {
    ev.c.is_gate_flow = true;
    set_opening(ev, ig, open);
    return ev.q_gate(ig);
}

void wl_un2_rule_q_desired_g(lw_rule_eval& ev, int ig, gate_con& con, float q_desired) {
    const float idir = q_desired < 0.0f ? -1.0f : 1.0f;
    opening_bracket b{con.opening_max, con.opening_min, 0.0f, 0.0f};
    b.q_max = idir * wl_un2_rule_q_gate(ev, ig, b.go_max);
    if (!(idir * q_desired >= b.q_max)) {
        b.q_min = idir * wl_un2_rule_q_gate(ev, ig, b.go_min);
        const bool is_below_min = b.q_min >= idir * q_desired;
        const float go_prev = con.opening_prev;
        const float q_try = idir * wl_un2_rule_q_gate(ev, ig, go_prev);
        opening_bracket_update(idir * q_desired, q_try, go_prev, b);
        if (!is_below_min) search(ev, ig, q_desired, idir, con.flow_tol, b);
    }
    hand_over(ev, ig, con);
}

void wl_un2_rule_q_desired(int32_t con_pt, int num_gate, lw_rule_eval& ev, float q_desired) {
    const int n = std::min(num_gate, static_cast<int>(ev.groups.size()));
    if (n < 1) return;
    for (int k = 0; k < n; ++k) {
        if (con_at(con_pt + k) == nullptr) return;
    }
    auto con = [&](int k) -> gate_con& { return *con_at(con_pt + k); };
    const float idir = q_desired < 0.0f ? -1.0f : 1.0f;

    ev.q_g();
    float q_g_total = 0.0f;
    for (int k = 0; k < static_cast<int>(ev.groups.size()); ++k) q_g_total += present_flow(ev, k);

    const bool is_opening = idir * q_desired >= idir * q_g_total;
    for (int g = is_opening ? 0 : n - 1; g >= 0 && g < n; g += is_opening ? 1 : -1) {
        const float go_old = ev.groups[static_cast<std::size_t>(g)].g.opening;
        const float q_g_old = present_flow(ev, g);
        const float q_g_sub = q_g_total - q_g_old;
        const float q_gate = q_desired - q_g_sub;
        const float go_try = is_opening ? con(g).opening_max : con(g).opening_min;
        const float q_g = wl_un2_rule_q_gate(ev, g, go_try);
        const bool is_found = is_opening ? idir * q_g >= idir * q_gate : idir * q_gate >= idir * q_g;
        if (!is_found) {
            q_g_total = q_g_sub + present_flow(ev, g);
            continue;
        }
        opening_bracket b{std::max(go_try, go_old), std::min(go_try, go_old), std::max(idir * q_g_old, idir * q_g),
                          std::min(idir * q_g_old, idir * q_g)};
        opening_bracket_update(idir * q_gate, idir * q_g, go_try, b);
        search(ev, g, q_gate, idir, con(g).flow_tol, b);
        break;
    }
    for (int g = 0; g < n; ++g) hand_over(ev, g, con(g));
}

void wl_un2_rule(lw_rule_eval& ev, const rule_con& rc, lw_cell_state& saved) {
    // The trial evaluations add their flows into the per-segment arrays; the state is kept so
    // that the evaluation goes on from what it held before the searches.
    saved.save(ev.c);
    const int n_gate = std::min(static_cast<int>(ev.groups.size()), gate_groups_max);
    for (int ig = 0; ig < n_gate; ++ig) {
        const gate_group_rule_t& r = rc.gate_group_rule(ig + 1);
        if (!r.is_q_gate_desired) continue;
        if (gate_con* con = con_at(ev.groups[static_cast<std::size_t>(ig)].g.gate_con_pt))
            wl_un2_rule_q_desired_g(ev, ig, *con, r.q_gate_desired);
    }
    if (rc.is_lw_q_total_desired && n_gate > 0) {
        // The flow the gates must add is the desired total less the flows of the other
        // components, summed without what the group searches' trials left behind.
        saved.restore(ev.c);
        std::fill(ev.c.q_gate_sta_hw.begin(), ev.c.q_gate_sta_hw.end(), 0.0f);
        std::fill(ev.c.q_gate_sta_tw.begin(), ev.c.q_gate_sta_tw.end(), 0.0f);
        ev.q_sum();
        wl_un2_rule_q_desired(ev.groups[0].g.gate_con_pt, n_gate, ev, rc.lw_q_total_desired - ev.c.q_total);
    }
    saved.restore(ev.c);
}

}  // namespace wep
