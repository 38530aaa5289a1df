// Working records of a bridge computation.
#include "structures/bridge_records.h"

#include <algorithm>

#include "hydraulics/critical_ws.h"
#include "hydraulics/hydpar.h"

namespace wep {

// Designated initializers must follow br_in's declaration order, so moving a field there means
// moving it here.
br_in br_in_from(const br_i& rec) {
    return {.co = rec.co, .length_bridge = rec.len_r(1), .length_us = rec.len_r(2), .length_ds = rec.len_r(3),
            .coef_yarnell = rec.pier_r(1), .coef_drag = rec.pier_r(2), .coef_orifice = rec.hdr_r2,
            .coef_sluice = rec.hdr_r3, .frac_vh_press = rec.method_r, .elev_min_press = rec.hdr_r1, .tol = rec.hdr_r4,
            .tol_q = rec.hdr_r5, .node_nr = rec.node_no, .method_sel = rec.hdr_i1, .is_piers = rec.is_pier,
            .is_add_friction = rec.len_l(1), .is_add_weight = rec.len_l(2), .is_sluice_table = rec.hdr_l2,
            .is_low_energy = rec.method_l1, .is_yarnell = rec.method_l2, .is_contracted = rec.is_co,
            .is_high_energy = rec.method_l4, .is_momentum = rec.method_l5};
}

// The per-method flows and energies default to zero, which would read as computed values, so they
// are set to undefined.
void u_br_o(br_o& o) {
    o = br_o{};
    o.q_br_by_method.fill(undefined);
    o.eg_m.fill(undefined);
    o.method_f = 5;
}

void ws_sec::clear() {
    for (auto& col : v) col.fill(undefined);
}

br_secs::br_secs() {
    for (std::size_t k = 0; k < own.size(); ++k) {
        own[k] = std::make_unique<xs_o>();
        o[k] = own[k].get();
    }
    // Must come after the loop, since it writes through the pointers in o.
    reset_results();
}

// The caller keeps ownership and own stays empty; the caller's results are left as they are, and
// only the critical records are reset.
br_secs::br_secs(const std::array<xs_o*, 5>& results) : o(results) {
    for (auto& c : co) u_crit_o(c);
}

void br_secs::reset_results() {
    for (auto& p : o) u_xs_o(*p);
    for (auto& c : co) u_crit_o(c);
    // Forces br_crit_ws to compute again; without it, a changed section with the same flow would
    // get the old answer.
    q_crit.fill(undefined);
}

float br_el_min_q(const xs_i& xs) { return el_q_se(xs, 1); }
bool br_has_deck(const xs_i& xs) { return xs.num_se >= 2; }
float br_el_max_lc(const xs_i& xs) { return br_has_deck(xs) ? el_max_se(xs, 2) : undefined; }
float br_el_min_hc(const xs_i& xs) { return xs.num_se >= 3 ? el_min_se(xs, 3) : undefined; }

// Looks at no more than three lines, and at the ground alone when there is no deck.
float br_el_top(const xs_i& xs) {
    float top = el_max_se(xs, 1);
    for (int k = 2; k <= std::min<int>(xs.num_se, 3); ++k) top = std::max(top, el_max_se(xs, k));
    return top;
}

// A fresh control record per call keeps settings from carrying over between calls.
void br_hydpar(float ws, float q, xs_i& xs, xs_o& o, int method) {
    xs_ctl xc;
    u_xs_c(xc);
    xc.method = method;
    hydpar(ws, q, xs, xc, o);
}

float br_crit_ws(br_run& r, int i) {
    crit_o& co = r.s.crit(i);
    float& q_done = r.s.q_crit[static_cast<std::size_t>(i - 1)];
    // Only the flow is compared. The undefined start value differs from a real flow, so the first
    // call computes.
    if (q_done != r.bc.q_total) {
        u_crit_o(co);
        critws(r.jc, r.bc.q_total, r.s.ci, r.s.sec(i), co, r.s.work(), r.bc.flags);
        q_done = r.bc.q_total;
    }
    return co.wsel;
}

}  // namespace wep
