// Resets of the working records of a property computation.
#include "hydraulics/hyd_records.h"

#include <algorithm>

#include "core/array.h"

namespace wep {

// Covers the whole block: 4 single values, 7 region4 arrays of 4 and 4 coefficients make 36. A
// field added to hyd_pr has to be added here too, or it keeps its old value through u_xs_o.
void hyd_pr::fill(float v) {
    wsel = eg = depth = vhead = v;
    fill_all(v, q, area, wp, k, vel, n, tw);
    alpha = beta = fr_t = fr_m = v;
}

void copy_used(prop_slices& to, const prop_slices& from) {
    if (&to == &from) return;
    // The casts select the overload for the base part; without them this call would resolve to
    // this same function and recurse without end.
    copy_used(static_cast<pslice&>(to), static_cast<const pslice&>(from));
    const std::size_t n = slices_in_use(from.num);
    std::copy_n(from.area_all.data(), n, to.area_all.data());
    std::copy_n(from.wp.data(), n, to.wp.data());
    std::copy_n(from.wp_all.data(), n, to.wp_all.data());
    std::copy_n(from.mom.data(), n, to.mom.data());
    std::copy_n(from.mom_all.data(), n, to.mom_all.data());
    std::copy_n(from.el_ineff.data(), n, to.el_ineff.data());
    std::copy_n(from.is_ineff.data(), n, to.is_ineff.data());
    std::copy_n(from.is_ineff_full.data(), n, to.is_ineff_full.data());
    std::copy_n(from.is_ineff_perm.data(), n, to.is_ineff_perm.data());
    // Declared in prop_slices, not in pslice, so the base copy above does not carry it.
    to.is_lid_set = from.is_lid_set;
}

void u_xs_o(xs_o& o) {
    fill_all(undefined, o.hp, o.area_all, o.tw, o.tw_all, o.n_comp, o.wp_pilot, o.ice_area);
    o.sta_edge_l = o.sta_edge_r = o.sta_edge_l2 = o.sta_edge_r2 = undefined;
    o.sf_mom.fill(undefined);
    o.m_static = o.m_static_all = undefined;
    o.el_min = o.el_min_ch = o.el_min_nat = o.el_min_ch_nat = undefined;
    o.pilot_share = undefined;
    o.is_pilot_applied = false;
    o.mrb = undefined;
    o.is_composite = false;
    o.is_encr = false;
    o.sta_encr_l = o.sta_encr_r = undefined;
    o.chst_l = o.chst_r = undefined;
    // Positional: ten undefined floats, then method 0 and is_res false, in the declaration order
    // of encr_part.
    o.encr = encr_part{undefined, undefined, undefined, undefined, undefined,
                       undefined, undefined, undefined, undefined, undefined, 0, false};
    fill_all(undefined, o.ice_thick, o.ws_ice);
    o.is_ice = false;
    o.is_dry = false;
    o.is_nan = false;
    o.is_ext_l = o.is_ext_r = o.is_multi_wet = o.is_only_wall = false;
    o.is_sw79 = o.is_sw83 = false;
    // A zero count hides old slices from loops that run to num. The per-slice switches keep their
    // old values here, unlike in u_xs_o_fresh.
    o.ksl.num = 0;
    o.sl.num = 0;
    o.sl.is_lid = false;
    o.sl.is_lid_set = false;
    o.q_dist.num = 0;
    o.q_dist.is_computed = false;
}

void u_xs_o_fresh(xs_o& o) {
    // Assigns the base part only, so the large slice arrays are not touched. Values become 0 here,
    // not undefined as in u_xs_o, so is_defined does not mark them as missing.
    static_cast<xs_o_values&>(o) = xs_o_values{};
    o.ksl.num = 0;
    o.sl.num = 0;
    o.sl.is_lid = false;
    fill_all(false, o.sl.is_wall_slice, o.sl.is_wall_left, o.sl.is_ineff, o.sl.is_ineff_full, o.sl.is_ineff_perm);
    o.sl.is_lid_set = false;
    o.q_dist.num = 0;
    o.q_dist.is_computed = false;
}

void u_xs_c(xs_ctl& c) {
    // These two are also alpha_in and beta_in. sta_brk(1), sta_brk(2), is_sta_brk,
    // is_ch_whole_off, ws_ice and the bank stations survive the reset.
    c.sta_brk(3) = 0.0f;
    c.sta_brk(4) = 0.0f;
    c.method = 0;
    c.regime = 0;
    c.is_q_dist = false;
    c.is_alpha_in = false;
    c.is_ice_lmr_ws = false;
    c.is_ice = false;
}

void u_ss_o(ss_o& s) {
    s.reach_len.fill(undefined);
    s.sf = s.hf = s.loss_contr = s.loss_exp = s.ce_loss = s.hl = undefined;
    // Code 0 is none of the results 1 to 3, so it reads as no outcome yet.
    s.iter = s.code = 0;
    s.sf_used = 0;
    s.is_contr = false;
    s.is_conv_end = s.is_conv = false;
}

void f_reset(flag_set& f) { f = flag_set{}; }

// Merges by OR: a flag already set in dst stays set, so dst needs f_reset before a new collection.
void f_add(const flag_set& src, flag_set& dst) {
    for (std::size_t i = 0; i < src.err.size(); ++i) dst.err[i] = dst.err[i] || src.err[i];
    for (std::size_t i = 0; i < src.warn.size(); ++i) dst.warn[i] = dst.warn[i] || src.warn[i];
    for (std::size_t i = 0; i < src.note.size(); ++i) dst.note[i] = dst.note[i] || src.note[i];
}

}  // namespace wep
