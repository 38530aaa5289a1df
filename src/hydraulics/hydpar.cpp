// Hydraulic properties of a cross section at a water surface and a flow.
#include "hydraulics/hydpar.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "core/state_reset.h"
#include "hydraulics/flow_distribution.h"
#include "hydraulics/hydcal.h"
#include "hydraulics/lids_piers.h"
#include "hydraulics/pilot_channel.h"
#include "hydraulics/steady_friction.h"
#include "state/se_points.h"
#include "model_services/slices.h"
#include "state/mod_data.h"

namespace wep {

// Positions in the elevation summary record.
float el_min_se(const xs_i& xs, int set) { return xs.elmin.w(set); }
float el_max_se(const xs_i& xs, int set) { return xs.elmin.w(5 + set); }
float el_q_se(const xs_i& xs, int set) { return xs.elmin.w(12 + set); }
float el_q_ice_se(const xs_i& xs, int set) { return xs.elmin.w(15 + set); }

namespace {

float el_min_ch(const xs_i& xs) { return xs.elmin.w(4); }
float el_min_nat(const xs_i& xs) { return xs.elmin.w(24); }
float el_min_ch_nat(const xs_i& xs) { return xs.elmin.w(25); }

// Scratch of one property computation (single instances: not re-entrant).
struct hyd_scratch {
    se_line se0;          // set 0 as it was on entry
    se_line se3;          // set 3 as it was on entry
    bool is_saved = false;
    xs_i debris_copy;     // the section before the debris was applied
    xs_o ice_top;         // result at the top of the ice
};
hyd_scratch scratch_rec;  // reused between calls (the record is large); a reset gives a fresh one
WEP_KEEP_INITIAL(scratch_rec);
hyd_scratch& scratch() { return scratch_rec; }

void save_sets(xs_i& xs) {
    hyd_scratch& s = scratch();
    if (s.is_saved) return;
    s.se0 = xs.se;
    if (xs.num_se >= 3) s.se3 = xs.se_set(3);
    s.is_saved = true;
}

// Inserts a point at station x where the line has none.
void add_bank_point(se_line& se, float x) {
    if (se.num < 1 || x < se.sta(1) || x > se.sta(se.num)) return;
    se_add_if_check(se, x, 0.0f);
}

}  // namespace

void alphab(const region4& area, const region4& k, const xs_ctl& xc, float& alpha, float& beta) {
    if (xc.is_alpha_in) {
        alpha = xc.alpha_in();
        beta = xc.beta_in();
        return;
    }
    float sa = 0.0f, sb = 0.0f;
    for (int r = 2; r <= 4; ++r) {
        if (area(r) > 0.0f && is_defined(area(r)) && is_defined(k(r))) {
            sa += k(r) * k(r) * k(r) / (area(r) * area(r));
            sb += k(r) * k(r) / area(r);
        }
    }
    if (k(1) > 0.0f) {
        alpha = area(1) * area(1) * sa / (k(1) * k(1) * k(1));
        beta = area(1) * sb / (k(1) * k(1));
    }
}

float hyd_ice(float ws, xs_i& xs, xs_ctl& xc) {
    xc.chst_l = xs.chst_l;
    xc.chst_r = xs.chst_r;
    xc.is_ice_lmr_ws = false;
    xc.is_ice = false;
    const ice_i& ic = xs.ice;
    if (!ic.is_ice) return ws;
    const float tl = ic.val(2), tc = ic.val(3), tr = ic.val(4);
    float ws_calc = ws;
    if (tl == tc && tc == tr) {
        ws_calc = ws - ic.sg * tc;
        xc.ws_ice.fill(ws_calc);
    } else {
        for (int k = 1; k <= 3; ++k) {
            if (ic.is_thick(k)) {
                xc.ws_ice(k + 1) = ws - ic.sg * ic.val(k + 1);
                ws_calc = xc.ws_ice(k + 1);
            } else {
                xc.ws_ice(k + 1) = ws;
            }
        }
        xc.ws_ice(1) = xc.ws_ice(3);
        xc.is_ice_lmr_ws = true;
        xc.is_ice = true;
        if (xs.num_se == 1) {
            save_sets(xs);
            add_bank_point(xs.se, xs.chst_l);
            add_bank_point(xs.se, xs.chst_r);
            xs.se_set(1) = xs.se;
        } else if (xs.num_se == 3) {
            save_sets(xs);
            add_bank_point(xs.se_set(3), xs.chst_l);
            add_bank_point(xs.se_set(3), xs.chst_r);
        }
    }
    xc.wsel_ice_l = xc.ws_ice(2);
    xc.wsel_ice_ch = xc.ws_ice(3);
    xc.wsel_ice_r = xc.ws_ice(4);
    return ws_calc;
}

void hyd_pack(float ws, const xs_i& xs, xs_ctl& xc, xs_o& o) {
    o.is_encr = xs.encrbl.is_sta;
    o.el_min = el_min_se(xs, 1);
    o.el_min_ch = el_min_ch(xs);
    o.el_min_nat = el_min_nat(xs);
    o.el_min_ch_nat = el_min_ch_nat(xs);
    if (xs.encrbl.is_sta) {
        o.sta_encr_l = xs.encrbl.sta_l;
        o.sta_encr_r = xs.encrbl.sta_r;
    }
    o.chst_l = xs.chst_l;
    o.chst_r = xs.chst_r;
    o.is_ice = xs.ice.is_ice;
    if (xs.ice.is_ice) {
        for (int k = 1; k <= 4; ++k) o.ice_thick(k) = xs.ice.val(k);
        o.ws_ice = xc.ws_ice;
    }
    xc.regime = 1;
    if (xs.num_se >= 2 && xc.method != 1 && ws >= el_q_se(xs, 2)) xc.regime = 2;
    if (xs.num_se == 3 && (xc.method == 0 || xc.method == 3) && ws > el_q_se(xs, 3)) xc.regime = 3;
}

// The velocity head, energy and depth of a computed section's results hp at water surface
// ws, then hp as the result o, packed.
inline void hyd_energy_pack(float ws, xs_i& xs, xs_ctl& xc, hyd_pr& hp, xs_o& o) {
    if (is_defined(hp.vel(1))) {
        hp.vhead = hp.vel(1) * hp.vel(1) * hp.alpha / mod_data::grav_2;
        hp.eg = ws + hp.vhead;
    }
    hp.depth = std::max(ws - el_min_nat(xs), 0.0f);
    o.hp = hp;
    hyd_pack(ws, xs, xc, o);
}

void hyd(float ws, float ws_calc, float q, xs_i& xs, xs_ctl& xc, xs_o& o) {
    u_xs_o(o);
    hyd_scratch& sc = scratch();
    const bool is_debris = xs.p_debris.is_on;
    if (is_debris) {
        // Make the ends of sets 1 and 2 agree, then lay the debris on a copy.
        se_line& s1 = xs.se_set(1);
        se_line& s2 = xs.se_set(2);
        if (s1.num >= 1 && s2.num >= 1 && s1.sta(s1.num) > s2.sta(s2.num) && s2.num < se_line_max) {
            ++s2.num;
            s2.sta(s2.num) = s1.sta(s1.num);
            s2.el(s2.num) = s1.el(s1.num);
        }
        if (s1.num >= 1 && s2.num >= 1 && s2.sta(s2.num) > s1.sta(s1.num) && s1.num < se_line_max) {
            ++s1.num;
            s1.sta(s1.num) = s2.sta(s2.num);
            s1.el(s1.num) = s2.el(s2.num);
            xs.se = s1;
        }
        sc.debris_copy = xs;
        p_debris(ws_calc, sc.debris_copy, xs);
    }
    // Every way out: the top widths and roughness of the result, the section back from
    // its debris copy.
    const auto finish = [&]() {
        o.hp.tw = o.tw;
        o.hp.n = o.n_comp;
        if (is_debris) xs = sc.debris_copy;
    };
    if (xs.num_se <= 1 && xc.method > 1) xc.method = 0;
    int first = 1, last = std::max(xs.num_se, 1);
    if (xc.method >= 1 && xc.method <= 3) first = last = xc.method;
    else if (xc.method == 4) last = 2;
    hyd_pr hp;
    if (first == last) {
        const bool alone = xs.num_se > 1;
        const bool clip_on = xs.clip.is_on, clip_b_on = xs.clip_b.is_on;
        if (alone) {
            if (xc.method == 3) xs.clip.is_on = false;
            else xs.clip_b.is_on = false;
        }
        hp.fill(undefined);
        const se_line& se = first == 1 ? xs.se : xs.se_set(first);
        const bool dry = hydcal(ws_calc, q, xc, se, xs, o, hp);
        xs.clip.is_on = clip_on;
        xs.clip_b.is_on = clip_b_on;
        if (xs.pilot.is_pilot) {
            o.is_dry = dry;
            hyd_pilot(ws_calc, q, xs, o, hp, dry);
            if (dry) {
                finish();
                return;
            }
        }
        if (dry) {
            o.is_dry = true;
            finish();
            return;
        }
        o.hp = hp;
    } else {
        hyd_x(ws, ws_calc, q, xs, xc, last, o);
        if (xs.pilot.is_pilot && xc.method != 2 && xc.method != 3) {
            hp = o.hp;
            const bool was_dry = o.is_dry;
            hyd_pilot(ws_calc, q, xs, o, hp, was_dry);
            if (was_dry) {
                finish();
                return;
            }
            o.hp = hp;
        }
        if (o.is_dry || !(o.hp.area(1) > 0.0f)) {
            o.is_dry = o.is_dry || !(o.hp.area(1) > 0.0f);
            finish();
            return;
        }
    }
    hp = o.hp;
    hp.wsel = ws;
    hp.q(1) = q;
    float el = 1.0e38f, er = -1.0e38f;
    for (int s = 1; s <= o.sl.num; ++s) {
        if (o.sl.is_ineff(s)) continue;
        el = std::min(el, o.sl.sta_beg(s));
        er = std::max(er, o.sl.sta_end(s));
    }
    o.sta_edge_l = o.sta_edge_l2 = el;
    o.sta_edge_r = o.sta_edge_r2 = er;
    if (hp.area(1) > 0.0f) {
        float n_eq = o.n_comp(1);
        xstlmr(hp.alpha, hp.q, hp.area, hp.wp, hp.k, hp.vel, n_eq, ws, ws);
        o.n_comp(1) = n_eq;
        const float f = q * q * hp.beta / (mod_data::gravity * hp.area(1));
        o.sf_mom(1) = o.sf_mom(2) = f + o.m_static;
        o.sf_mom(3) = f + o.m_static_all;
        if (xc.is_q_dist) q_distrb(hp.q, xs, o, el, er);
    }
    hyd_energy_pack(ws, xs, xc, hp, o);
    finish();
}

void hyd_froude(float ws, float q, const xs_i& xs, const xs_ctl& xc, xs_o& o) {
    hyd_pr& hp = o.hp;
    if (o.is_dry) {
        hp.fr_t = hp.fr_m = 0.0f;
        return;
    }
    if (xc.regime > 1 && ws >= el_min_se(xs, 2)) {
        float d = ws - o.mrb;
        if (!(d > 1.0e-4f) || !is_defined(o.mrb)) d = ws - el_min_se(xs, 1);
        if (d >= 0.0f && d <= 1.0e38f && is_defined(hp.vel(1)) && d > 0.0f) {
            const float fr = std::sqrt(std::max(hp.alpha, 1.0f)) * hp.vel(1) / std::sqrt(mod_data::gravity * d);
            hp.fr_t = hp.fr_m = fr;
        } else {
            hp.fr_t = hp.fr_m = undefined;
        }
        return;
    }
    hp.fr_t = froude_e(q, hp.alpha, hp.tw(1), hp.area(1));
    hp.fr_m = is_defined(hp.q(3)) ? froude_e(hp.q(3), 1.0f, hp.tw(3), hp.area(3)) : 0.0f;
}

void h_i_area(float ws, float& ws_calc, float q, xs_i& xs, xs_ctl& xc, xs_o& o) {
    hyd_scratch& sc = scratch();
    xs_o& top = sc.ice_top;
    const ice_i& ic = xs.ice;
    const float tl = ic.val(2), tc = ic.val(3), tr = ic.val(4);
    if (!(tl == tc && tc == tr)) {
        for (int k = 1; k <= 3; ++k)
            if (ic.val(k + 1) < 3.0e38f) xc.ws_ice(k + 1) += ic.val(k + 1);
        xc.ws_ice(1) = xc.ws_ice(3);
        xc.wsel_ice_l = xc.ws_ice(2);
        xc.wsel_ice_ch = xc.ws_ice(3);
        xc.wsel_ice_r = xc.ws_ice(4);
    } else {
        ws_calc = xc.ws_ice(3) + tc;
    }
    hyd(ws, ws_calc, q, xs, xc, top);
    o.ice_area(1) = 0.0f;
    for (int r = 2; r <= 4; ++r) {
        if (ic.val(r) < 3.0e38f && o.area_all(r) < 3.0e38f && top.area_all(r) < 3.0e38f) {
            o.ice_area(r) = top.area_all(r) - o.area_all(r);
            o.ice_area(1) += o.ice_area(r);
        } else {
            o.ice_area(r) = undefined;
        }
    }
    o.sta_edge_l2 = top.sta_edge_l;
    o.sta_edge_r2 = top.sta_edge_r;
    xc.is_ice_lmr_ws = false;
    xc.is_ice = false;
    if (o.q_dist.is_computed) {
        for (int i = 1; i <= o.q_dist.num; ++i) {
            if (o.q_dist.val(i, 9) > 1.0e38f && o.q_dist.sta(i + 1) > top.sta_edge_l &&
                o.q_dist.sta(i) < top.sta_edge_r)
                for (int c = 1; c <= 9; ++c) o.q_dist.val(i, c) = 0.0f;
        }
    }
}

namespace {
bool line_not_finite(const se_line& se) {
    const int n = std::min<int>(se.num, se_line_max);
    for (int i = 1; i <= n; ++i)
        if (!std::isfinite(se.el(i)) || !std::isfinite(se.sta(i))) return true;
    return false;
}
}  // namespace

bool xs_ground_not_finite(const xs_i& xs) {
    if (line_not_finite(xs.se)) return true;
    for (int k = 1; k <= std::min<int>(xs.num_se, 3); ++k)
        if (line_not_finite(xs.se_set(k))) return true;
    return false;
}

void hyd_not_finite(xs_o& o) {
    u_xs_o(o);
    o.hp.fill(std::numeric_limits<float>::quiet_NaN());
    o.is_nan = true;
}

void hyd_node_names(int32_t ns) {
    // Only the node is noted: a node's names do not change in a run, and the few messages
    // that print them take them from it (hyd_message_names).
    if (ns >= 1 && ns <= mod_data::node_a.ubound()) mod_data::hydpar_named_node = ns;
}

void hyd_message_names() {
    const int32_t ns = mod_data::hydpar_named_node;
    if (ns >= 1 && ns <= mod_data::node_a.ubound()) {
        const node& nd = mod_data::node_a(ns);
        mod_data::hydpar_river_name = nd.river_name;
        mod_data::hydpar_reach_name = nd.reach_name;
        mod_data::hydpar_river_station = nd.rs_text;
    }
}

void hyd_names(const xs_i& xs) { hyd_node_names(xs.ns); }

namespace {

// hyd_plain_section but for the comparison of the working n values with the reference ones.
bool plain_but_n(const xs_i& xs) {
    return xs.num_se <= 1 && !xs.ice.is_ice && !xs.p_debris.is_on && !xs.pilot.is_pilot && !xs.is_n_brownlie &&
           !xs.is_n_limerinos && !xs.is_n_van_rijn;
}

bool no_roughness_factor(const xs_i& xs) {
    return !xs.is_k && !xs.is_mann_v && !xs.is_n_tab_q && !xs.is_n_seas && !xs.is_n_cal;
}

}  // namespace

bool hyd_plain_section(const xs_i& xs) {
    return plain_but_n(xs) && std::memcmp(xs.n_val.data(), xs.n_val_in.data(), sizeof(float) * n_max) == 0;
}

bool hyd_keeps_section(const xs_i& xs) { return hyd_plain_section(xs) && no_roughness_factor(xs); }

bool hyd_keeps_built_section(const xs_i& xs) {
#ifdef WEP_BOUNDS_CHECK
    if (std::memcmp(xs.n_val.data(), xs.n_val_in.data(), sizeof(float) * n_max) != 0) {
        std::fprintf(stderr, "hyd_keeps_built_section: the working n values are not the reference values\n");
        std::abort();
    }
#endif
    return plain_but_n(xs) && no_roughness_factor(xs);
}

namespace {

// The computation after the checks of the input; restore_n: the working n values go
// back to the reference values at the end (unless a sediment roughness owns them).
void hydpar_checked(float ws, float q, xs_i& xs, xs_ctl& xc, xs_o& o, bool restore_n) {
    hyd_scratch& sc = scratch();
    sc.is_saved = false;
    float ws_calc = hyd_ice(ws, xs, xc);
    bool is_mrb = false;
    float mrb = undefined;
    if (xc.regime > 1 && xs.num_se > 1 && ws >= el_min_se(xs, 2) && xc.method != 1) {
        const int method = xc.method;
        xc.method = 1;
        const float elmax = std::max(el_max_se(xs, 1), el_q_se(xs, 1) + 0.01f);
        hyd(elmax, elmax, q, xs, xc, o);
        if (o.hp.area(1) > 0.0f && is_defined(o.hp.area(1)) && o.tw(1) > 0.0f) mrb = elmax - o.hp.area(1) / o.tw(1);
        xc.method = method;
        is_mrb = true;
    }
    hyd(ws, ws_calc, q, xs, xc, o);
    if (is_mrb) o.mrb = mrb;
    hyd_froude(ws, q, xs, xc, o);
    if (xs.ice.is_ice) h_i_area(ws, ws_calc, q, xs, xc, o);
    else o.ice_area.fill(undefined);
    if (sc.is_saved) {
        xs.se = sc.se0;
        xs.se_set(1) = sc.se0;
        if (xs.num_se >= 3) xs.se_set(3) = sc.se3;
        sc.is_saved = false;
    }
    if (restore_n && !xs.is_n_brownlie && !xs.is_n_limerinos && !xs.is_n_van_rijn) xs.n_val = xs.n_val_in;
}

}  // namespace

namespace {

void hydpar_named(float ws, float q, xs_i& xs, xs_ctl& xc, xs_o& o, bool restore_n) {
    // A NaN would make every comparison of the slicing false and the section look
    // dry; the caller is told instead.
    if (!std::isfinite(ws) || !std::isfinite(q) || xs_ground_not_finite(xs)) {
        hyd_not_finite(o);
        return;
    }
    hyd_names(xs);
    hydpar_checked(ws, q, xs, xc, o, restore_n);
}

}  // namespace

void hydpar(float ws, float q, xs_i& xs, xs_ctl& xc, xs_o& o) { hydpar_named(ws, q, xs, xc, o, true); }

void hydpar_built(float ws, float q, xs_i& xs, xs_ctl& xc, xs_o& o) {
    // No roughness factor acts and the working n values are the reference ones: nothing of
    // the computation moves them, and the restore would copy them onto themselves.
    hydpar_named(ws, q, xs, xc, o, false);
}

void hydpar_built_area(float ws, xs_i& xs, xs_ctl& xc, xs_o& o, float& area, float& vel) {
    if (!std::isfinite(ws) || xs_ground_not_finite(xs)) {
        hyd_not_finite(o);
        area = o.hp.area(1);
        vel = o.hp.vel(1);
        return;
    }
    hyd_names(xs);
    // hydpar_checked and hyd of one set without ice, debris or a pilot channel, to the
    // total area (the mean-bed pass of a lidded section does not arise with one set).
    scratch().is_saved = false;
    const float ws_calc = hyd_ice(ws, xs, xc);
    u_xs_o(o);
    if (xc.method > 1) xc.method = 0;
    area = hydcal_area(ws_calc, xc, xs.se, xs, o);
    vel = undefined;
    if (!(area < undefined)) {
        o.is_dry = true;  // a dry set: no flow split, area and velocity undefined
        return;
    }
    // The whole section's velocity of the unit flow as the flow split gives it; none where
    // the split does not run.
    if (area > 0.0f) vel = area < 1.0e38f ? 1.0f / area : 0.0f;
}

void hydpar_kept(float ws, float q, xs_i& xs, xs_ctl& xc, xs_o& o) {
    if (!std::isfinite(ws) || !std::isfinite(q)) {
        hyd_not_finite(o);
        return;
    }
    // Nothing of the computation moves the n values of such a section: the restore
    // would copy them onto themselves.
    hydpar_checked(ws, q, xs, xc, o, false);
}

void hydpar_kept_energy(float ws, float q, xs_i& xs, xs_ctl& xc, xs_o& o) {
    if (!std::isfinite(ws) || !std::isfinite(q)) {
        hyd_not_finite(o);
        return;
    }
    // hydpar_checked and hyd of one set without ice, debris or a pilot channel (the mean-bed
    // pass of a lidded section does not arise with one set), in the same operations up to
    // the energy.
    scratch().is_saved = false;
    const float ws_calc = hyd_ice(ws, xs, xc);
    u_xs_o(o);
    if (xc.method > 1) xc.method = 0;
    hyd_pr hp;
    hp.fill(undefined);
    if (hydcal(ws_calc, q, xc, xs.se, xs, o, hp)) {
        o.is_dry = true;
        o.hp.tw = o.tw;
        o.hp.n = o.n_comp;
        return;
    }
    hp.wsel = ws;
    hp.q(1) = q;
    // the whole section's velocity as the flow split gives it
    if (hp.area(1) > 0.0f) hp.vel(1) = hp.area(1) < 1.0e38f ? hp.q(1) / hp.area(1) : 0.0f;
    hyd_energy_pack(ws, xs, xc, hp, o);
    o.hp.tw = o.tw;
}

}  // namespace wep
