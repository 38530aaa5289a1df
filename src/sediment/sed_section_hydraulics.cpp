// Hydraulics of the movable bed of a sediment cross section.
#include "sediment/sed_section_hydraulics.h"

#include <algorithm>
#include <iterator>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "core/text.h"
#include "hydraulics/hydpar.h"
#include "hydraulics/steady_movable_bed.h"
#include "model_services/xs_elev_summary.h"
#include "state/mod_sed_loads.h"
#include "sediment/movable_bed.h"
#include "sediment/sed_cv_geometry.h"
#include "sediment/sed_fractions.h"
#include "sediment/sed_log.h"
#include "sediment/sed_steady_hooks.h"
#include "services/mod_writ.h"
#include "state/bridge_culvert_weir.h"
#include "state/mod_data.h"
#include "state/network_unknowns.h"
#include "state/node.h"
#include "state/topology.h"
#include "state/xs_record.h"
#include "structures/structure_node_sections.h"

namespace wep {

namespace {

bool is_flow_set(float v) { return v < 1.0e38f; }

float lowest_ground(const xs_i& xs) { return el_min_se(xs, 1); }

bool has_pilot(const xs_i& xs) { return xs.pilot.is_pilot; }

// True when every slice of the distribution has an undefined flow.
bool all_flows_undefined(const q_dist_out& t) {
    for (int i = 1; i <= t.num; ++i)
        if (is_flow_set(t.val(i, 2))) return false;
    return true;
}

// Whole-section depth and width: water surface less the lowest ground, area over it.
void whole_depth_width(float ws, const xs_i& xs, const xs_o& o, float& depth, float& width) {
    depth = ws - lowest_ground(xs);
    const float a = o.hp.area(1);
    width = depth > 0.0f && is_defined(a) ? a / depth : 0.0f;
}

float defined_or_0(float v) { return is_defined(v) && !std::isnan(v) ? v : 0.0f; }

// Slice boundaries of the movable-bed hydraulics: first station, left limit when it
// lies right of it, right limit, last station when it lies right of the right limit;
// with several ranges each range's limits in station order unless a boundary lies
// within 0.001 of it.
void movable_slices(xs_i& xs, const sed_sta& st) {
    const se_line& se = xs.se;
    // At most the four ends and the two limits of each of six ranges.
    std::array<float, 16> b;
    float* end = b.data();
    *end++ = se.sta(1);
    if (st.ls_sed > se.sta(1)) *end++ = st.ls_sed;
    *end++ = st.rs_sed;
    if (se.sta(se.num) > st.rs_sed) *end++ = se.sta(se.num);
    if (st.is_multi_range) {
        for (int r = 1; r <= std::min(st.num_mov_range, 6); ++r)
            for (int side = 1; side <= 2; ++side) {
                const float s = st.mov_range_a(side, r);
                const bool near_one = std::any_of(b.data(), end, [&](float x) { return std::fabs(x - s) <= 0.001f; });
                if (near_one) continue;
                float* at = std::upper_bound(b.data(), end, s);
                std::copy_backward(at, end, end + 1);
                *at = s;
                ++end;
            }
    }
    const int nb = std::min<int>(static_cast<int>(end - b.data()), q_dist_sta_max);
    for (int i = 1; i <= nb; ++i) xs.q_dist.sta(i) = b[static_cast<std::size_t>(i - 1)];
    xs.q_dist.num = nb - 1;
}

// The flow-distribution stations of the record: count and stations, bit for bit.
struct q_dist_stations {
    std::array<float, q_dist_sta_max> sta;  // stations 1..num+1 (the first n)
    int n = 0;                              // stations taken
    int32_t num = -1;                       // subdivisions (-1: none taken)
};

void take_stations(const q_dist& qd, q_dist_stations& out) {
    out.num = qd.num;
    out.n = std::clamp(qd.num + 1, 0, q_dist_sta_max);
    std::copy(qd.sta.data(), qd.sta.data() + out.n, out.sta.data());
}

bool same_stations(const q_dist& qd, const q_dist_stations& s) {
    const int n = std::clamp(qd.num + 1, 0, q_dist_sta_max);
    return qd.num == s.num && s.n == n &&
           (n == 0 || std::memcmp(qd.sta.data(), s.sta.data(), static_cast<std::size_t>(n) * sizeof(float)) == 0);
}

bool same_bits(float a, float b) { return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b); }

// Two computation controls that a section computation takes alike: the members it reads
// before it sets them agree, reals bit for bit, and the regime is on the same side of the
// lid check (the computation sets the bank stations and ice switches first, and the regime
// only after its first test).
bool same_control(const xs_ctl& a, const xs_ctl& b) {
    static_assert(sizeof(xs_ctl) == 72, "each member of xs_ctl is weighed here: add the new one");
    bool same = same_bits(a.wsel_ice_l, b.wsel_ice_l) && same_bits(a.wsel_ice_ch, b.wsel_ice_ch) &&
                same_bits(a.wsel_ice_r, b.wsel_ice_r) && a.is_sta_brk == b.is_sta_brk &&
                a.is_ch_whole_off == b.is_ch_whole_off && a.method == b.method && (a.regime > 1) == (b.regime > 1) &&
                a.is_q_dist == b.is_q_dist && a.is_alpha_in == b.is_alpha_in;
    for (int k = 1; k <= 4; ++k)
        same = same && same_bits(a.sta_brk(k), b.sta_brk(k)) && same_bits(a.ws_ice(k), b.ws_ice(k));
    return same;
}

// The section computation of sed_q_dist; is_built: the record is one just built for which
// hyd_keeps_built_section holds, whose n values the computation leaves as they are.
void section_hydpar(float ws, float q, xs_i& xs, xs_ctl& xc, xs_o& o, bool is_built) {
    if (is_built)
        hydpar_built(ws, q, xs, xc, o);
    else
        hydpar(ws, q, xs, xc, o);
}

void q_dist_eff(float ws, float q, xs_i& xs, xs_ctl& xc, xs_o& o, const sed_sta& st, float& efd, float& efw,
                float& q_eff, bool is_built);

// The effective-depth computation, with the record's stations and the control as its
// section computation took them.
void q_dist_eff_taken(float ws, float q, xs_i& xs, xs_ctl& xc, xs_o& o, const sed_sta& st, float& efd, float& efw,
                      float& q_eff, xs_ctl& xc_in, q_dist_stations& sta_in, bool is_built) {
    xc_in = xc;
    xc_in.is_q_dist = true;
    q_dist_eff(ws, q, xs, xc, o, st, efd, efw, q_eff, is_built);
    take_stations(xs.q_dist, sta_in);
}

}  // namespace

void sed_q_dist_eff(float ws, float q, xs_i& xs, xs_ctl& xc, xs_o& o, const sed_sta& st, float& efd, float& efw,
                    float& q_eff) {
    q_dist_eff(ws, q, xs, xc, o, st, efd, efw, q_eff, false);
}

namespace {

void q_dist_eff(float ws, float q, xs_i& xs, xs_ctl& xc, xs_o& o, const sed_sta& st, float& efd, float& efw,
                float& q_eff, bool is_built) {
    xc.is_q_dist = true;
    xs.q_dist.is_on = true;
    if (!sed_move_breaks(xs, st.ls_sed, st.rs_sed)) xs.q_dist.num = 0;
    section_hydpar(ws, q, xs, xc, o, is_built);
    const q_dist_out& t = o.q_dist;
    const bool no_slices = !t.is_computed || t.num < 1;
    if (no_slices || (has_pilot(xs) && !o.is_dry && all_flows_undefined(t))) {
        q_eff = q;
        whole_depth_width(ws, xs, o, efd, efw);
        return;
    }
    q_eff = 0.0f;
    double s1 = 0.0, s2 = 0.0;
    for (int i = 1; i <= t.num; ++i) {
        const float b0 = t.sta(i), b1 = t.sta(i + 1);
        const float mid = 0.5f * (b0 + b1);
        if (mid < st.ls_sed || mid > st.rs_sed || !is_flow_set(t.val(i, 2))) continue;
        if (st.is_multi_range) {
            int last = 0;
            for (int r = 1; r <= std::min(st.num_mov_range, 6); ++r)
                if (st.mov_range_a(1, r) <= mid) last = r;
            if (last > 0 && !(mid < st.mov_range_a(2, last))) continue;
        }
        q_eff += t.val(i, 2);
        sed_eff_depth_add(t.val(i, 3), b1 - b0, s1, s2);
    }
    if (s1 > 0.0) {
        efd = static_cast<float>(s2 / s1);
        efw = static_cast<float>(s1 / std::pow(static_cast<double>(efd), 5.0 / 3.0));
    } else {
        q_eff = 0.0f;
    }
}

}  // namespace

void sed_q_mann(int32_t node, xs_i& xs, xs_o& o, const sed_i& set, sed_c& /*c*/, const sed_xs& sx) {
    const sed_con_rec& con = mod_sed::sed_con;
    Fixed1<float, num_class_max> f;
    sed_fraction(sx.cover.mass_a.data(), 0.0f, f, con.class_first, con.class_last, false);
    sed_grade g;
    for (int s = 1; s <= 3; ++s)
        for (int k = 1; k <= num_class_max; ++k) g.grad_a(s, k) = f(k);
    sed_get_diam(g, mod_sed::class_size_a);
    const float d50 = g.d50_a(1), d84 = g.d84_a(1), d90 = g.d90_a(1), d16 = g.d16_a(1);
    if (!(d50 > 0.0f) || !(d84 > 0.0f) || !(d90 > 0.0f) || !(d16 > 0.0f)) return;
    const float sigma = 0.5f * (d84 / d50 + d50 / d16);
    const auto keep = [&](Array1<float>& arr, float n) {
        if (n > 0.0f && node >= 1 && node <= arr.ubound()) arr(node) = n;
    };
    if (xs.is_n_brownlie) {
        keep(mod_sed::brownlie_a, std_sed_brown(sed_steady_calls(), node, xs, o, sigma, d50));
    } else if (xs.is_n_limerinos) {
        keep(mod_sed::limerinos_a, std_sed_limerinos(sed_steady_calls(), set.viscosity, node, xs, o, d84));
    } else if (xs.is_n_van_rijn) {
        keep(mod_sed::van_rijn_a, std_sed_van_rijn(sed_steady_calls(), set.viscosity, node, xs, o, d90, d50, (set.temperature - 32.0f) / 1.8f));
    }
}

namespace {

// Steps 2 and 6 to 10 of sed_q_dist: the record's values from the taken ones (the wetted
// slices apart). Whole-section kinds write only the second entry of the flow, depth and
// width arrays.
void q_dist_write(const q_dist_taken& v, int32_t depth_method, sed_c& c) {
    c.eff_depth_a.fill(v.efd);
    c.eff_width_a.fill(v.efw);
    c.q = v.q;
    c.wsel = v.ws;
    c.eg = v.eg;
    c.nxs = v.nxs;
    c.mann_n_ch = v.n_ch;
    c.k_total = v.k_total;
    c.slope = c.k_total > 0.0f && is_defined(c.k_total) ? (v.q / c.k_total) * (v.q / c.k_total) : 0.0f;
    switch (v.kind) {
    case q_dist_kind::whole:
        c.q_sub_a(2) = v.q_sub;
        c.hyd_depth_a(2) = v.depth;
        c.top_width_a(2) = v.width;
        c.vel_a.fill(v.vel);
        c.conv_a.fill(v.conv);
        c.area_a.fill(v.area);
        c.wet_perim_a.fill(v.wp);
        c.hyd_rad_a.fill(v.depth);
        break;
    case q_dist_kind::whole_pilot:
    case q_dist_kind::slice:
    case q_dist_kind::ranges:
        if (v.kind == q_dist_kind::whole_pilot) {
            c.q_sub_a(2) = v.q_sub;
            c.top_width_a(2) = v.width;
            c.hyd_depth_a(2) = v.depth;
            c.vel_a.fill(v.vel);
            c.conv_a.fill(v.conv);
        } else if (v.kind == q_dist_kind::slice) {
            c.q_sub_a.fill(v.q_sub);
            c.top_width_a.fill(v.width);
            c.hyd_depth_a.fill(v.depth);
            c.vel_a.fill(v.vel);
            c.conv_a.fill(v.conv);
        } else {
            c.q_sub_a.fill(v.q_sub);
            c.top_width_a.fill(v.width);
            c.conv_a.fill(v.conv);
            if (v.width > 0.0f) c.hyd_depth_a.fill(v.area / v.width);
            if (v.area > 0.0f) c.vel_a.fill(v.q_sub / v.area);
        }
        // 9.
        c.area_a.fill(v.area);
        c.wet_perim_a.fill(v.wp);
        if (v.wp > 0.0f && v.wp < 1.0e38f) c.hyd_rad_a.fill(v.area / v.wp);
        else c.hyd_rad_a = c.hyd_depth_a;
        break;
    }
    // 10. Depth and width for the transport functions.
    if (depth_method == 1) {
        c.depth_a = c.eff_depth_a;
        c.width_a = c.eff_width_a;
    } else if (depth_method == 2) {
        c.depth_a = c.hyd_depth_a;
        c.width_a = c.top_width_a;
    } else if (depth_method == 3) {
        c.depth_a = c.hyd_rad_a;
        c.width_a = c.top_width_a;
    }
}

// Steps 1 to 8 of sed_q_dist: the section's hydraulics and the values the record takes
// from them (o then holds the computation the wetted slices come from). c is read only for
// the effective depth and width a dry movable bed leaves as they were. Returns true when the
// first effective-depth computation found flow on the movable bed (the limits stood).
// is_built: xs is a record just built for which hyd_keeps_built_section holds. ahead: a
// computation ahead of the fill, which a dry movable bed ends at once (false; the fill
// itself widens the limits or stops).
bool q_dist_compute(float ws, float q, int32_t node, xs_i& xs, xs_ctl& xc, xs_o& o, const sed_i& set, sed_c& c,
                    sed_sta& st, q_dist_taken& v, bool is_built, bool ahead = false) {
    // 1. Effective depth and width; a dry movable bed widens the limits or stops.
    float efd = c.eff_depth_a(2), efw = c.eff_width_a(2), q_eff = 0.0f;
    xs_ctl xc_eff;               // the control the effective-depth computation's section computation took
    q_dist_stations sta_eff;     // and the record's stations
    q_dist_eff_taken(ws, q, xs, xc, o, st, efd, efw, q_eff, xc_eff, sta_eff, is_built);
    const bool is_flow = q_eff != 0.0f && is_flow_set(q_eff);
    if (!is_flow && ahead) return false;
    if (!is_flow) {
        if (mod_sed::is_can_sed_sta_movable_expand) {
            st.ls_sed = xs.se.sta(1);
            st.rs_sed = xs.se.sta(xs.se.num);
            q_dist_eff_taken(ws, q, xs, xc, o, st, efd, efw, q_eff, xc_eff, sta_eff, is_built);
        } else if (!(has_pilot(xs) && ws > xs.pilot.el)) {
            sed_no_flow_stop_q_dist(node);
        }
    }
    // 2.
    v.efd = efd;
    v.efw = efw;
    // 3.-4. The movable bed as one slice (or one per range).
    // When the movable-bed stations are those of the effective-depth computation (a movable
    // bed with no ground point inside it), with the same control, water surface, flow and
    // record, that computation is this one: its results stand. A record laid over with pier
    // debris or whose roughness a movable-bed method holds is changed by the computation,
    // and is computed again.
    xc.is_q_dist = true;
    xs.q_dist.is_on = true;
    movable_slices(xs, st);
    const bool is_same = same_stations(xs.q_dist, sta_eff) && same_control(xc, xc_eff) && !xs.p_debris.is_on &&
                         !xs.is_n_brownlie && !xs.is_n_limerinos && !xs.is_n_van_rijn;
    if (!is_same) section_hydpar(ws, q, xs, xc, o, is_built);
    // 5. Movable-bed roughness of the marked method.
    const auto node_n = [&](const Array1<float>& arr) { return node >= 1 && node <= arr.ubound() ? arr(node) : 0.0f; };
    const auto node_mark = [&](const Array1<int32_t>& arr) {
        return node >= 1 && node <= arr.ubound() ? arr(node) : 0;
    };
    const bool have_sx = xs.nxs >= 1 && xs.nxs <= mod_sed::sed_xs_a.ubound();
    const auto mann = [&] {
        if (have_sx) sed_q_mann(node, xs, o, set, c, mod_sed::sed_xs_a(xs.nxs));
    };
    if (xs.is_n_brownlie) {
        if (node_mark(mod_sed::i_brownlie_a) < 0) mann();
        if (node_n(mod_sed::brownlie_a) > 0.0f) o.hp.n(3) = node_n(mod_sed::brownlie_a);
    } else if (xs.is_n_limerinos) {
        mann();
        if (node_n(mod_sed::limerinos_a) > 0.0f) o.hp.n(3) = node_n(mod_sed::limerinos_a);
    } else if (xs.is_n_van_rijn) {
        if (node_n(mod_sed::van_rijn_a) > 0.0f) {
            mann();
            o.hp.n(3) = node_n(mod_sed::van_rijn_a);
        }
    }
    // 6. Section values.
    v.q = q;
    v.ws = ws;
    v.eg = o.hp.eg;
    v.nxs = xs.nxs;
    v.n_ch = o.hp.n(3);
    v.k_total = o.hp.k(1);
    const q_dist_out& t = o.q_dist;
    const int i_mov = st.ls_sed > xs.se.sta(1) ? 2 : 1;  // the movable-bed slice (single range)
    const bool mov_dry = i_mov > t.num || t.val(i_mov, 2) == 0.0f || !is_flow_set(t.val(i_mov, 2));
    // 7. Whole-section fallback.
    if (t.num <= 1 || !t.is_computed ||
        (!st.is_multi_range && has_pilot(xs) && mov_dry && ws > xs.pilot.el)) {
        v.kind = q_dist_kind::whole;
        whole_depth_width(ws, xs, o, v.depth, v.width);
        v.q_sub = q;
        v.vel = o.hp.vel(1);
        v.conv = o.hp.k(1);
        v.area = o.hp.area(1);
        v.wp = o.hp.wp(1);
    } else if (!st.is_multi_range) {
        // 8. The movable-bed slice.
        if (has_pilot(xs) && !o.is_dry && !is_flow_set(t.val(i_mov, 2))) {
            v.kind = q_dist_kind::whole_pilot;
            float width = 0.0f;
            whole_depth_width(ws, xs, o, v.depth, width);
            v.q_sub = q;
            v.width = efd > 0.0f ? o.hp.area(1) / efd : 0.0f;
            v.vel = o.hp.vel(1);
            v.conv = o.hp.k(1);
            v.area = o.hp.area(1);
            v.wp = o.hp.wp(1);
        } else {
            v.kind = q_dist_kind::slice;
            v.q_sub = t.val(i_mov, 2);
            v.width = t.sta(i_mov + 1) - t.sta(i_mov);
            v.depth = t.val(i_mov, 8);
            v.vel = t.val(i_mov, 9);
            v.conv = t.val(i_mov, 7);
            v.area = t.val(i_mov, 3);
            v.wp = t.val(i_mov, 4);
        }
    } else {
        v.kind = q_dist_kind::ranges;
        float fq = 0.0f, fw = 0.0f, fk = 0.0f, area = 0.0f, wp = 0.0f;
        for (int r = 1; r <= std::min(st.num_mov_range, 6); ++r) {
            const float mid = 0.5f * (st.mov_range_a(1, r) + st.mov_range_a(2, r));
            for (int i = 1; i <= t.num; ++i) {
                if (!(t.sta(i) < mid && mid < t.sta(i + 1)) || !is_flow_set(t.val(i, 2))) continue;
                fq += t.val(i, 2);
                fw += t.sta(i + 1) - t.sta(i);
                fk += defined_or_0(t.val(i, 7));
                area += t.val(i, 3);
                wp += t.val(i, 4);
            }
        }
        v.q_sub = fq;
        v.width = fw;
        v.conv = fk;
        v.area = area;
        v.wp = wp;
    }
    return is_flow;
}

}  // namespace

void sed_q_dist(float ws, float q, int32_t node, xs_i& xs, xs_ctl& xc, xs_o& o, const sed_i& set, sed_c& c,
                sed_sta& st) {
    q_dist_taken v;
    q_dist_compute(ws, q, node, xs, xc, o, set, c, st, v, false);
    sed_c_slices(o, c);
    q_dist_write(v, set.depth_method, c);
}

void sed_hyd_ave(const sed_c* win, int n, int p, sed_c& res, float c_us, float cs_us, float c_main, float cs_main,
                 float c_ds, float cs_ds, bool with_slices) {
    if (win == nullptr || n < 1 || p < 1 || p > n) return;
    const bool is_in_window = &res >= win && &res < win + n;
    sed_c_copy_used(win[p - 1], res, with_slices || is_in_window);
    // The averaged fields as members, so that each sum reads and writes its field at a
    // fixed place of the records.
    static constexpr Fixed1<float, 3> sed_c::*averaged[] = {
        &sed_c::q_sub_a, &sed_c::hyd_depth_a, &sed_c::top_width_a, &sed_c::depth_a,   &sed_c::width_a,
        &sed_c::vel_a,   &sed_c::area_a,      &sed_c::wet_perim_a, &sed_c::conv_a};
    constexpr int n_avg = static_cast<int>(std::size(averaged));
    if (is_in_window) {
        // The result is one of the window's records: each sum reads what the last wrote.
        for (auto m : averaged) (res.*m).fill(0.0f);
        res.slope = 0.0f;
        for (int i = 1; i <= n; ++i) {
            const sed_c& w = win[i - 1];
            const float c = i < p ? c_us : (i == p ? c_main : c_ds);
            const float cs = i < p ? cs_us : (i == p ? cs_main : cs_ds);
            for (auto m : averaged) (res.*m)(2) += c * (w.*m)(2);
            res.slope += cs * w.slope;
        }
        return;
    }
    // The sums in registers, each the same additions from 0 in window order as in the record.
    float sum[n_avg] = {};
    float slope = 0.0f;
    for (int i = 1; i <= n; ++i) {
        const sed_c& w = win[i - 1];
        const float c = i < p ? c_us : (i == p ? c_main : c_ds);
        const float cs = i < p ? cs_us : (i == p ? cs_main : cs_ds);
#pragma GCC unroll 9
        for (int j = 0; j < n_avg; ++j) sum[j] += c * (w.*averaged[j])(2);
        slope += cs * w.slope;
    }
#pragma GCC unroll 9
    for (int j = 0; j < n_avg; ++j) {
        (res.*averaged[j]).fill(0.0f);
        (res.*averaged[j])(2) = sum[j];
    }
    res.slope = slope;
}

void sed_hyd(const sed_con_rec& con, const sed_xs& sx, const sed_i& set, const sed_c* win, int n, int p, sed_c& res) {
    float c_us = set.wt_us, c_main = set.wt_main, c_ds = set.wt_ds;
    if (p == 1) {
        c_us = 0.0f;
        c_main = set.wt_main_first;
        c_ds = set.wt_ds_first;
    } else if (p == n && n > 1) {
        c_us = set.wt_us_last;
        c_main = set.wt_main_last;
        c_ds = 0.0f;
    }
    const int n_us = p - 1, n_ds = n - p;
    if (n_us > 1) c_us /= static_cast<float>(n_us);
    if (n_ds > 1) c_ds /= static_cast<float>(n_ds);
    // The averaged record's widths are never taken (the bed widths come from the section's
    // own record): it carries no slices, which would be most of its copy.
    sed_hyd_ave(win, n, p, res, c_us, c_us, c_main, c_main, c_ds, c_ds, false);
    if (con.is_eg_slope && p > 1 && p <= n) {
        // A side of no length (two sections at one place) has no energy slope: the other
        // side alone gives it, and without either the weighted friction slope stays.
        const bool has_up = sx.length_us_cv > 0.0f, has_down = p < n && sx.length_ds_cv > 0.0f;
        const float up = has_up ? (win[p - 2].eg - win[p - 1].eg) / sx.length_us_cv : 0.0f;
        const float down = has_down ? (win[p - 1].eg - win[p].eg) / sx.length_ds_cv : 0.0f;
        if (has_up && has_down) {
            res.slope = 0.5f * (up + down);
        } else if (has_up) {
            res.slope = up;
        } else if (has_down) {
            res.slope = down;
        }
    }
}

namespace {

const se_data& store_of(int32_t nxs) { return mod_data::se_data_a(nxs); }
int32_t stored_line_count(const se_data& store) {
    return store.line_a.allocated() ? std::min<int32_t>(static_cast<int32_t>(store.line_a.ubound()), 2) : 0;
}

}  // namespace

void sed_stored_lines(int32_t nxs, std::vector<float>& out) {
    const se_data& store = store_of(nxs);
    const int32_t n_lines = stored_line_count(store);
    std::size_t size = 0;
    for (int32_t k = 1; k <= n_lines; ++k) size += 1 + 2 * static_cast<std::size_t>(std::max(store.line_a(k).num, 0));
    out.resize(size);
    float* p = out.data();
    for (int32_t k = 1; k <= n_lines; ++k) {
        const se_data_line& l = store.line_a(k);
        *p++ = std::bit_cast<float>(l.num);
        if (l.num < 1) continue;
        std::memcpy(p, &l.sta_a(1), static_cast<std::size_t>(l.num) * sizeof(float));
        p += l.num;
        std::memcpy(p, &l.el_a(1), static_cast<std::size_t>(l.num) * sizeof(float));
        p += l.num;
    }
}

bool sed_stored_lines_unchanged(int32_t nxs, const std::vector<float>& snapshot) {
    const se_data& store = store_of(nxs);
    const int32_t n_lines = stored_line_count(store);
    const float* p = snapshot.data();
    const float* end = p + snapshot.size();
    for (int32_t k = 1; k <= n_lines; ++k) {
        const se_data_line& l = store.line_a(k);
        if (p == end || std::bit_cast<int32_t>(*p++) != l.num) return false;
        if (l.num < 1) continue;
        const std::size_t n = static_cast<std::size_t>(l.num);
        if (static_cast<std::size_t>(end - p) < 2 * n || std::memcmp(p, &l.sta_a(1), n * sizeof(float)) != 0 ||
            std::memcmp(p + n, &l.el_a(1), n * sizeof(float)) != 0)
            return false;
        p += 2 * n;
    }
    return p == end;
}

bool sed_stored_count_written(int32_t nxs, const std::vector<float>& snapshot) {
    const se_data& store = store_of(nxs);
    return stored_line_count(store) >= 1 && !snapshot.empty() &&
           std::bit_cast<int32_t>(snapshot.front()) != store.line_a(1).num;
}

bool sed_is_built_from_store(int32_t node) {
    using namespace mod_data;
    if (node < 1 || node > node_a.ubound() || node_a(node).node_type != node_kind::cross_section) return false;
    const int32_t nxs = node_a(node).nxs;
    if (!is_use_se_data || nxs < se_data_a.lbound() || nxs > se_data_a.ubound()) return false;
    const sed_con_rec& con = mod_sed::sed_con;
    return !con.is_brownlie && !con.is_limerinos && !con.is_van_rijn;
}

const node& sed_node_record(sed_work& w, int32_t n) {
    md_node(n, w.node_rec);
    return w.node_rec;
}

// In an unsteady sediment run outside the initial conditions md_node gives the stored record
// as it stands (no flow is looked up or written back; only the lengths may differ), so the
// type and flow are read from the store without copying the record.
const node& sed_node_type_and_flow(sed_work& w, int32_t n) {
    if (mod_sed::is_unsteady_sed && !mod_data::job_c_sav.is_icond && n >= mod_data::node_a.lbound() &&
        n <= mod_data::node_a.ubound())
        return mod_data::node_a(n);
    return sed_node_record(w, n);
}

namespace {

constexpr std::size_t row_lines_kept_max = 130;  // the longest line snapshot kept (floats: 64 points on one line)

bool fill_ahead_allowed(int32_t node);
void fill_ahead(sed_work& w, int32_t node, xs_i& xs, xs_o& o, float el_min);

// sedtran_hydpar with the working records.
void row_hydpar(sed_work& w, int32_t ics, float& area, float& vel, float& area2) {
    area = vel = area2 = 0.0f;
    if (ics < 1 || ics > mod_tepo::ics2node.ubound() || ics > mod_ccomp::z.ubound()) return;
    const int32_t ns = mod_tepo::ics2node(ics);
    const float z = mod_ccomp::z(ics);
    // A row whose stage and stored lines are, bit for bit, those of its last computation has
    // its last area and velocity: the record and its computation depend on nothing else
    // that changes during a run (a section built from its stored lines alone, without ice
    // or a calibration factor; the movable-bed roughness methods change its roughness).
    row_hydraulics* kept = nullptr;
    if (sed_is_built_from_store(ns)) {
        std::vector<row_hydraulics>& rows = w.rows;
        if (rows.size() <= static_cast<std::size_t>(ics)) rows.resize(static_cast<std::size_t>(mod_ccomp::z.ubound()) + 1);
        kept = &rows[static_cast<std::size_t>(ics)];
        const int32_t nxs = mod_data::node_a(ns).nxs;
        if (kept->is_kept && std::bit_cast<uint32_t>(kept->z) == std::bit_cast<uint32_t>(z) &&
            sed_stored_lines_unchanged(nxs, kept->lines)) {
            area = kept->area;
            vel = kept->vel;
            area2 = area;
            mod_writ::section_context = kept->context;  // as a build names the section
            return;
        }
        kept->is_kept = false;
        sed_stored_lines(nxs, kept->lines);
    }
    xs_i& xs = w.hydpar.xs;
    xs_o& o = w.hydpar.o;
    md_xs_i(ns, xs, line_tails::left);
    // A section the sweep's window fill would build again from the same lines: the fill's
    // values are computed on this record too, after the row's (which leaves it as it was
    // built), and the fill takes them without a build of its own.
    const bool is_ahead = kept != nullptr && hyd_keeps_built_section(xs) && fill_ahead_allowed(ns);
    const float el_min = is_ahead ? xs.elmin.w(elpos::el_min) : 0.0f;
    xs.is_n_tab_q = false;
    xs.is_n_seas = false;
    xs_ctl xc;
    u_xs_c(xc);
    // The row reads the section's area and unit-flow velocity alone: a record no roughness
    // factor moves gives them without its conveyance and the rest of its hydraulics.
    if (hyd_keeps_built_section(xs)) {
        hydpar_built_area(z, xs, xc, o, area, vel);
        if (is_ahead) fill_ahead(w, ns, xs, o, el_min);  // the build's names stand (only a build sets them)
    } else {
        hydpar(z, 1.0f, xs, xc, o);
        area = o.hp.area(1);
        vel = o.hp.vel(1);
    }
    if (area > 1.0e38f) area = 0.0f;
    area2 = area;
    if (kept != nullptr && !xs.ice.is_ice && !xs.is_n_cal && kept->lines.size() <= row_lines_kept_max) {
        kept->z = z;
        kept->area = area;
        kept->vel = vel;
        kept->context = mod_writ::section_context;
        kept->is_kept = true;
    } else if (kept != nullptr) {
        kept->lines.clear();
        kept->lines.shrink_to_fit();
    }
}

}  // namespace

void sedtran_hydpar(int32_t ics, float& area, float& vel, float& area2) { row_hydpar(sed_run_work(), ics, area, vel, area2); }

namespace {

// Loads an internal section of a bridge, with its pier set when the bridge has piers.
void load_bridge_internal(int32_t node, int32_t nxs, const br_i& br, int32_t pier, xs_i& xs, line_tails tails) {
    if (br.is_pier) {
        int32_t npp = pier;
        md_xs_pi(node, nxs, npp, xs, tails);
    } else {
        md_nxs_i(node, nxs, xs, tails);
    }
}

float cursor_profile_ws(const Array1<wsprof>& wsprof, int32_t nxs) {
    return nxs >= wsprof.lbound() && nxs <= wsprof.ubound() ? wsprof(nxs).wsel : undefined;
}

bool cursor_no_movable_flow(const sed_c& c) { return !(c.q_sub_a(2) > 0.0f) || c.q_sub_a(2) > 1.0e38f; }

}  // namespace

void sed_get_xs_i(const sed_t_ct& ct, xs_i& xs, line_tails tails) {
    if (ct.node < 1 || ct.node > mod_data::node_a.ubound()) return;
    const ::wep::node& nd = mod_data::node_a(ct.node);
    if (nd.node_type == node_kind::cross_section) {
        md_xs_i(ct.node, xs, tails);
        return;
    }
    if (nd.node_type != node_kind::bridge) return;
    // The other internal section, whose ground becomes the weir profile of this one.
    auto other = std::make_unique<xs_i>();
    md_nxs_i(ct.node, ct.i_row == 2 ? nd.nxs + 1 : nd.nxs, *other);
    br_i br;
    md_br(nd.type_pt, br);
    if (ct.i_row == 3)
        load_bridge_internal(ct.node, br.nxs2, br, br.nxs_pier2, xs, tails);
    else
        load_bridge_internal(ct.node, br.nxs, br, br.nxs_pier, xs, tails);
    i_w_se(other->se, -3.0e38f, 3.0e38f, xs.se_set(3));
    xs.num_se = 3;
    se_elmin(xs, -3.0e38f, 3.0e38f, xs.elmin);
}

namespace {

constexpr std::size_t q_dist_lines_kept_max = 258;  // the longest line snapshot kept (floats: 128 points on one line)
constexpr int32_t q_dist_slices_kept_max = 64;      // the most wetted slices kept

// The members of the movable limits that sed_q_dist reads, bit for bit: the two limits, the
// range switch and count, and the ranges it visits (the first six).
std::array<uint32_t, 16> limits_key(const sed_sta& st) {
    std::array<uint32_t, 16> k{};
    k[0] = std::bit_cast<uint32_t>(st.ls_sed);
    k[1] = std::bit_cast<uint32_t>(st.rs_sed);
    k[2] = st.is_multi_range ? 1u : 0u;
    if (!st.is_multi_range) return k;
    k[3] = std::bit_cast<uint32_t>(st.num_mov_range);
    for (int r = 1; r <= std::min(st.num_mov_range, 6); ++r) {
        k[2 + 2 * r] = std::bit_cast<uint32_t>(st.mov_range_a(1, r));
        k[3 + 2 * r] = std::bit_cast<uint32_t>(st.mov_range_a(2, r));
    }
    return k;
}

// sed_q_dist of the window fill's cross section, whose control is fresh. A section built from
// its stored lines alone (no flow-distribution request of the plan) that the section
// computation leaves as it found it (hyd_keeps_section) computes the same values again at
// the same water surface, flow, movable limits and stored lines: they are taken from its last
// computation, and its record gets the flow-distribution stations the computation sets. The
// record is the one hyd_q_at has just built, without sediment roughness when it is built from
// its stored lines: its working n values are its reference ones.
// The values of a section's last fill into its record c, as its computation writes them.
void take_kept_fill(const q_dist_kept& e, const sed_i& set, sed_c& c) {
    c.sta_wet_l = e.sta_wet_l;
    c.sta_wet_r = e.sta_wet_r;
    c.num_slice = static_cast<int32_t>(e.slices.size() / 4);
    const float* p = e.slices.data();
    for (int i = 1; i <= c.num_slice; ++i, p += 4) {
        c.slice_sta_l_a(i) = p[0];
        c.slice_sta_r_a(i) = p[1];
        c.slice_q_a(i) = p[2];
        c.slice_area_a(i) = p[3];
        c.is_slice_ineff_a(i) = false;
    }
    q_dist_write(e.v, set.depth_method, c);
}

// The last fill of a cross section applies again: the same node, water surface, flow and
// movable limits, and the stored lines it was computed from.
bool kept_fill_applies(const q_dist_kept& e, int32_t node, int32_t nxs, float ws, float q, const sed_sta& st) {
    return e.is_kept && e.node == node && same_bits(e.ws, ws) && same_bits(e.q, q) && e.limits == limits_key(st) &&
           sed_stored_lines_unchanged(nxs, e.lines);
}

// The fill's computation of cross section nxs (node) into c from the record xs just built, its
// values kept in e when they may be taken again (not for a movable bed that had to be widened,
// a value that is not a finite number, a long line or many slices). ahead: a computation
// before the sweep's fill, which a dry movable bed ends at once, keeping nothing.
void fill_compute(q_dist_kept& e, float ws, float q, int32_t node, int32_t nxs, xs_i& xs, xs_ctl& xc, xs_o& o,
                  const sed_i& set, sed_c& c, sed_sta& st, float el_min, const std::string& context, bool ahead) {
    const std::array<uint32_t, 16> limits = limits_key(st);
    e.is_kept = false;
    e.has_widths = false;
    sed_stored_lines(nxs, e.lines);
    // What the bed adjustment reads of a record built from these lines when it moves no point.
    e.el_min = el_min;
    e.context = context;
    q_dist_taken v;
    const bool is_flow = q_dist_compute(ws, q, node, xs, xc, o, set, c, st, v, true, ahead);
    if (is_flow || !ahead) {
        sed_c_slices(o, c);
        q_dist_write(v, set.depth_method, c);
    }
    if (!is_flow || o.is_nan || e.lines.size() > q_dist_lines_kept_max || c.num_slice > q_dist_slices_kept_max) {
        e.lines.clear();
        e.lines.shrink_to_fit();
        e.slices.clear();
        e.slices.shrink_to_fit();
        return;
    }
    e.limits = limits;
    e.ws = ws;
    e.q = q;
    e.node = node;
    e.v = v;
    e.sta_wet_l = c.sta_wet_l;
    e.sta_wet_r = c.sta_wet_r;
    e.slices.resize(4 * static_cast<std::size_t>(c.num_slice));
    float* p = e.slices.data();
    for (int i = 1; i <= c.num_slice; ++i, p += 4) {
        p[0] = c.slice_sta_l_a(i);
        p[1] = c.slice_sta_r_a(i);
        p[2] = c.slice_q_a(i);
        p[3] = c.slice_area_a(i);
    }
    e.is_kept = true;
}

// is_q_floor: the flow is raised to 1 (an unsteady run's fill).
void q_dist_fill(sed_work& w, float ws, float q, const sed_t_ct& ct, xs_i& xs, xs_ctl& xc, xs_o& o, const sed_i& set, sed_c& c,
                 sed_sta& st, bool is_q_floor) {
    const int32_t nxs = mod_data::node_a(ct.node).nxs;
    std::vector<q_dist_kept>& all = w.fill_kept;
    if (nxs >= 0 && all.size() > static_cast<std::size_t>(nxs)) all[static_cast<std::size_t>(nxs)].is_unbuilt = false;
    if (!sed_is_built_from_store(ct.node) || mod_data::size.num_q_dist > 1 || !hyd_keeps_built_section(xs)) {
        sed_q_dist(ws, q, ct.node, xs, xc, o, set, c, st);
        return;
    }
    if (all.size() <= static_cast<std::size_t>(nxs)) all.resize(static_cast<std::size_t>(nxs) + 1);
    q_dist_kept& e = all[static_cast<std::size_t>(nxs)];
    // Where the sweep takes the section's water surface, limits, set and flow rule: a
    // computation ahead of the next sweep's fill takes them there too (fill_ahead).
    e.cursor_nxs = ct.nxs;
    e.cursor_nsi = ct.nsi;
    e.is_q_floor = is_q_floor;
    if (kept_fill_applies(e, ct.node, nxs, ws, q, st)) {
        xc.is_q_dist = true;
        xs.q_dist.is_on = true;
        if (!sed_move_breaks(xs, st.ls_sed, st.rs_sed)) xs.q_dist.num = 0;
        movable_slices(xs, st);
        hyd_names(xs);  // the messages name the section, as after its computation
        take_kept_fill(e, set, c);
        return;
    }
    fill_compute(e, ws, q, ct.node, nxs, xs, xc, o, set, c, st, xs.elmin.w(elpos::el_min), mod_writ::section_context,
                 false);
}

// sed_hyd_q; fill: the window fill's call, with a fresh control.
void hyd_q_at(sed_work& w, const sed_con_rec& con, const job_c& job, sed_t_ct& ct, xs_i& xs, xs_ctl& xc, xs_o& o,
              const Array1<sed_i>& sed_i_a, const sed_tran& tran, sed_c& c, Array1<sed_sta>& sed_sta_a,
              const Array1<wsprof>& wsprof, bool fill) {
    sed_get_xs_i(ct, xs, line_tails::left);
    const node& nd = sed_node_type_and_flow(w, ct.node);
    if (nd.node_type != node_kind::cross_section && con.is_comp_br) {
        sed_hyd_q_br(w, con, ct, 3, 4, xs, xc, o, sed_i_a, tran, c, sed_sta_a, wsprof);
        return;
    }
    const float ws = cursor_profile_ws(wsprof, ct.nxs);
    float q = nd.q;
    if (job.is_unsteady && q < 1.0f) q = 1.0f;
    if (fill && nd.node_type == node_kind::cross_section)
        q_dist_fill(w, ws, q, ct, xs, xc, o, sed_i_a(ct.nsi), c, sed_sta_a(ct.nxs), job.is_unsteady);
    else
        sed_q_dist(ws, q, ct.node, xs, xc, o, sed_i_a(ct.nsi), c, sed_sta_a(ct.nxs));
    if (cursor_no_movable_flow(c)) sed_no_flow_stop_hyd_q(con, ct.node);
}

}  // namespace

void sed_hyd_q(sed_work& w, const sed_con_rec& con, const job_c& job, sed_t_ct& ct, xs_i& xs, xs_ctl& xc, xs_o& o,
               const Array1<sed_i>& sed_i_a, const sed_tran& tran, sed_c& c, Array1<sed_sta>& sed_sta_a,
               const Array1<wsprof>& wsprof) {
    hyd_q_at(w, con, job, ct, xs, xc, o, sed_i_a, tran, c, sed_sta_a, wsprof, false);
}

void sed_hyd_q_fill(sed_work& w, const sed_con_rec& con, const job_c& job, sed_t_ct& ct, xs_i& xs, xs_o& o,
                    const Array1<sed_i>& sed_i_a, const sed_tran& tran, sed_c& c, Array1<sed_sta>& sed_sta_a,
                    const Array1<wsprof>& wsprof) {
    xs_ctl xc{};
    hyd_q_at(w, con, job, ct, xs, xc, o, sed_i_a, tran, c, sed_sta_a, wsprof, true);
}

namespace {

// A record built again from the same stored lines is the same record: the section's other
// data do not change in a run, but for seasonal roughness, which follows the date, and a
// roughness-calibration factor; a bank model moves the bank stations.
bool record_follows_lines(int32_t node) {
    const job_c& jc = mod_data::job_c_sav;
    return !jc.is_mann_tab_seasonal_geo && !jc.is_mann_tab_seasonal_plan && !mod_data::node_a(node).is_mann_cal &&
           !mod_sed::sed_con.is_bank;
}

}  // namespace

bool sed_hyd_q_fill_unbuilt(sed_work& w, const sed_con_rec& con, const job_c& job, const sed_t_ct& ct,
                            const Array1<sed_i>& sed_i_a, sed_c& c, const Array1<sed_sta>& sed_sta_a,
                            const Array1<wsprof>& wsprof) {
    if (!sed_is_built_from_store(ct.node) || mod_data::size.num_q_dist > 1 || !record_follows_lines(ct.node)) return false;
    const int32_t nxs = mod_data::node_a(ct.node).nxs;
    if (nxs < 0 || w.fill_kept.size() <= static_cast<std::size_t>(nxs)) return false;
    q_dist_kept& e = w.fill_kept[static_cast<std::size_t>(nxs)];
    if (!e.is_kept) return false;
    const node& nd = sed_node_type_and_flow(w, ct.node);
    const float ws = cursor_profile_ws(wsprof, ct.nxs);
    float q = nd.q;
    if (job.is_unsteady && q < 1.0f) q = 1.0f;
    if (!kept_fill_applies(e, ct.node, nxs, ws, q, sed_sta_a(ct.nxs))) return false;
    // What the build and the computation leave besides the record: the names of the section.
    mod_writ::section_context = e.context;
    hyd_node_names(ct.node);
    take_kept_fill(e, sed_i_a(ct.nsi), c);
    e.is_unbuilt = true;
    if (cursor_no_movable_flow(c)) sed_no_flow_stop_hyd_q(con, ct.node);
    return true;
}

namespace {

// A section whose window fill may be computed ahead of the sweep: one the fill takes without a
// build when its values apply (sed_hyd_q_fill_unbuilt), a cross section.
bool fill_ahead_allowed(int32_t node) {
    return node >= 1 && node <= mod_data::node_a.ubound() &&
           mod_data::node_a(node).node_type == node_kind::cross_section && sed_is_built_from_store(node) &&
           mod_data::size.num_q_dist <= 1 && record_follows_lines(node);
}

// The window fill of the cross section at node computed ahead of the sweep, on the record xs
// just built from its stored lines (whose section computation leaves it as it was built),
// with the sweep's water surface, flow, movable limits and parameter set of its last fill:
// the sweep's fill then finds its values kept and takes them without building the record. A
// section no sweep has filled yet, or whose kept values apply already, is left alone.
void fill_ahead(sed_work& w, int32_t node, xs_i& xs, xs_o& o, float el_min) {
    const int32_t nxs = mod_data::node_a(node).nxs;
    if (nxs < 0 || w.fill_kept.size() <= static_cast<std::size_t>(nxs)) return;
    q_dist_kept& e = w.fill_kept[static_cast<std::size_t>(nxs)];
    if (e.node != node || e.cursor_nsi < mod_sed::sed_i_a.lbound() || e.cursor_nsi > mod_sed::sed_i_a.ubound() ||
        e.cursor_nxs < mod_sed::sed_sta_a.lbound() || e.cursor_nxs > mod_sed::sed_sta_a.ubound())
        return;
    const float ws = cursor_profile_ws(mod_data::wsprof, e.cursor_nxs);
    float q = sed_node_type_and_flow(w, node).q;
    if (e.is_q_floor && q < 1.0f) q = 1.0f;
    const sed_sta& st = mod_sed::sed_sta_a(e.cursor_nxs);
    if (kept_fill_applies(e, node, nxs, ws, q, st)) return;
    e.is_unbuilt = false;
    sed_sta st_ahead = st;  // a dry bed would widen the limits: the fill does that itself
    xs_ctl xc{};
    fill_compute(e, ws, q, node, nxs, xs, xc, o, mod_sed::sed_i_a(e.cursor_nsi), w.fill_ahead, st_ahead, el_min,
                 mod_writ::section_context, true);
}

}  // namespace

void sed_xsec_width_unbuilt(sed_work& w, const sed_t_ct& ct, const sed_i& set, const sed_c& c, const sed_sta& sta,
                            sed_xs& sx) {
    q_dist_kept& e = w.fill_kept[static_cast<std::size_t>(mod_data::node_a(ct.node).nxs)];
    // The widths read the record's water edges and slices (the kept values), the movable
    // limits (those the values were taken at: limits_key holds every member they read) and
    // the deposit switch.
    if (e.has_widths && e.widths_nxs == ct.nxs && e.widths_full_xsec == set.is_deposit_full_xsec) {
        sx.width_act_conv = e.width_act_conv;
        sx.width_act_out = e.width_act_out;
        sx.width_inside_move = e.width_inside_move;
        return;
    }
    sed_xsec_width(set, c, sta, sx);
    e.width_act_conv = sx.width_act_conv;
    e.width_act_out = sx.width_act_out;
    e.width_inside_move = sx.width_inside_move;
    e.widths_nxs = ct.nxs;
    e.widths_full_xsec = set.is_deposit_full_xsec;
    e.has_widths = true;
}

const q_dist_kept* sed_fill_unbuilt(const sed_work& w, const sed_t_ct& ct) {
    if (ct.node < 1 || ct.node > mod_data::node_a.ubound()) return nullptr;
    const int32_t nxs = mod_data::node_a(ct.node).nxs;
    if (nxs < 0 || w.fill_kept.size() <= static_cast<std::size_t>(nxs)) return nullptr;
    const q_dist_kept& e = w.fill_kept[static_cast<std::size_t>(nxs)];
    if (!e.is_unbuilt || e.node != ct.node || !sed_stored_lines_unchanged(nxs, e.lines)) return nullptr;
    return &e;
}

void sed_hyd_q_br(sed_work& w, const sed_con_rec& con, sed_t_ct& ct, int32_t /*first*/, int32_t /*last*/, xs_i& xs, xs_ctl& xc,
                  xs_o& o, const Array1<sed_i>& sed_i_a, const sed_tran& tran, sed_c& c,
                  Array1<sed_sta>& sed_sta_a, const Array1<wsprof>& wsprof) {
    // The positions are always the bridge's downstream internal section (3) and the cross
    // section below the bridge (4).
    const int32_t node_br = ct.node;
    const node& nd_br = sed_node_record(w, node_br);
    const float q_br = nd_br.q;
    br_i br;
    md_br(nd_br.type_pt, br);
    sed_c pair[2];
    int32_t node_of[2] = {node_br, 0};
    // Position 3.
    load_bridge_internal(node_br, br.nxs2, br, br.nxs_pier2, xs, line_tails::left);
    sed_q_dist(cursor_profile_ws(wsprof, ct.nxs), q_br, node_br, xs, xc, o, sed_i_a(ct.nsi), pair[0], sed_sta_a(br.nxs2));
    // Position 4: the node of the table position after the bridge's (the cursor's new
    // section when it stood on the bridge's second internal section).
    const int32_t pos_br = ct.i_pos;
    sed_tran_inc(tran, ct, sed_i_a, 1);
    int32_t n_slot = 1;
    if (pos_br + 1 <= tran.num_sec) {
        const int32_t node_after = tran.sec_a(1, pos_br + 1);
        const int32_t nxs_after = tran.sec_a(2, pos_br + 1);
        const float q_after = sed_node_record(w, node_after).q;
        md_xs_i(node_after, xs, line_tails::left);
        sed_q_dist(cursor_profile_ws(wsprof, nxs_after), q_after, node_after, xs, xc, o, sed_i_a(ct.nsi), pair[1],
                   sed_sta_a(nxs_after));
        node_of[1] = node_after;
        n_slot = 2;
    }
    for (int k = 0; k < n_slot; ++k)
        if (cursor_no_movable_flow(pair[k])) {
            c = pair[k];
            sed_no_flow_stop_hyd_q_br(con, node_of[k]);
        }
    if (n_slot == 2)
        sed_hyd_ave(pair, 2, 2, c, 0.5f, 0.5f, 0.5f, 0.5f, 0.0f, 0.0f);
    else
        c = pair[0];
}

void sed_node_names(int32_t node, std::string& river, std::string& reach, std::string& rs) {
    river.clear();
    reach.clear();
    rs.clear();
    if (node < 1 || node > mod_data::node_a.ubound()) return;
    const ::wep::node& nd = mod_data::node_a(node);
    rs = trim(nd.rs_text);
    const int32_t r = nd.reach_pt;
    if (r >= 1 && r <= mod_cbnd::river_name.ubound()) river = trim(mod_cbnd::river_name(r));
    if (r >= 1 && r <= mod_cbnd::reach_name.ubound()) reach = trim(mod_cbnd::reach_name(r));
}

void sed_no_flow_stop_q_dist(int32_t node) {
    std::string river, reach, rs;
    sed_node_names(node, river, reach, rs);
    mod_writ::line_a.clear();
    mod_writ::error_stop(std::vector<std::string>{
        "FONT= RED", "", "No flow in channel at river/station", river + " " + reach + " " + rs,
        "(channel may have overfilled with sediment).", "FONT= BLACK", "",
        "To automatically extend bed limits use the option:",
        "Move Mobile Bed Limits to XS Extent if the Channel Fills",
        "available under Sediment Options > Bed Change Options.", ""});
}

void sed_no_flow_stop_hyd_q(const sed_con_rec& con, int32_t node) {
    sed_log_no_flow(con, node);
    std::string river, reach, rs;
    sed_node_names(node, river, reach, rs);
    mod_writ::error_stop(std::vector<std::string>{"FONT= RED LARGE", "", "ERROR during Sediment Simulation",
                                                  "FONT= RED", "", " No flow in channel",
                                                  " (channel may have overfilled with sediment)",
                                                  " at river/station ", river + "    " + rs});
}

void sed_no_flow_stop_hyd_q_br(const sed_con_rec& con, int32_t node) {
    sed_log_no_flow(con, node);
    std::string river, reach, rs;
    sed_node_names(node, river, reach, rs);
    mod_writ::error_stop(std::vector<std::string>{" No flow in channel (channel overfilled with sediment)",
                                                  " at river/station ", river + "    " + rs});
}

}  // namespace wep
