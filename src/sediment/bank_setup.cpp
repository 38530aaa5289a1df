// Set-up of one bank of a sediment cross section before its erosion step.

#include "sediment/bank_setup.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/markers.h"
#include "core/state_reset.h"
#include "state/se_points.h"
#include "sediment/fall_velocity.h"
#include "sediment/se_line_points.h"
#include "services/array_tables.h"
#include "services/mod_writ.h"
#include "services/table_search.h"

namespace wep::bank {
namespace {

const float ft_per_m = 1.0f / 0.3048f;
int32_t node_cleaned_max = 0;  // largest node number whose ground line was cleaned up
WEP_KEEP_INITIAL(node_cleaned_max);

[[noreturn]] void too_many_points(const sed_bank_xs& rec, const std::string& what) {
    mod_writ::error_stop({"Bank failure: the bank profile of the cross section at node " + std::to_string(rec.node) +
                              " needs more than " + what + " points",
                          "(sed_bank_beg)"});
}

// The station of the list nearer to x among the two around it; `right_tie` sends a tie
// to the right-hand point.
float snap_station(const se_line& l, float x, bool right_tie) {
    if (l.num < 1) return x;
    int pos = 1;
    bool exact = false;
    findct_r(l.sta.data(), l.num, x, pos, exact);
    if (exact) return x;
    if (pos < 1) return l.sta(1);
    if (pos >= l.num) return l.sta(l.num);
    const float dl = x - l.sta(pos), dr = l.sta(pos + 1) - x;
    if (dl < dr) return l.sta(pos);
    if (dr < dl) return l.sta(pos + 1);
    return right_tie ? l.sta(pos + 1) : l.sta(pos);
}

// Toe point of the list (steps 11 and 14): an existing point within 0.01 beyond the toe
// station (the last at its station), else a point inserted exactly there.
int toe_point(se_line& l, float sta_toe) {
    const int p = se_first_at_or_beyond(l, sta_toe);
    if (p <= l.num && l.sta(p) - sta_toe <= 0.01f) return se_last_at_or_before(l, l.sta(p));
    return se_add_if_check(l, sta_toe, 0.0f);
}

// Thinning tolerance of a list in metres that must make room: 0.02 ft.
const float thin_tol_m = 0.02f * 0.3048f;

// Room for `extra` more points in the list: when they do not fit, the list is thinned
// (0.02 ft) off the bank face, landward of the top point and beyond the toe point, both
// of which stay; top and toe are moved with the points dropped before them. The run
// stops naming the section when the points still do not fit.
void make_room_off_face(se_line& l, int& top, int& toe, int extra, const sed_bank_xs& rec) {
    if (l.num + extra <= se_line_max) return;
    const int before = l.num;
    se_filter_top_toe(l, thin_tol_m, true, l.sta(1), l.sta(top));
    const int dropped = before - l.num;
    top -= dropped;
    toe -= dropped;
    se_filter_top_toe(l, thin_tol_m, true, l.sta(toe), l.sta(l.num));
    if (l.num + extra > se_line_max) too_many_points(rec, "750");
}

// Line 1 of the section entry := the list in feet, section frame, at most 700 points.
void write_back(const se_line& w, sed_bank_xs& rec, bool is_left, se_data& se) {
    se_line out;
    out.num = w.num;
    for (int i = 1; i <= w.num; ++i) {
        const int k = is_left ? i : w.num + 1 - i;
        out.sta(i) = (is_left ? w.sta(k) : -w.sta(k)) * ft_per_m;
        out.el(i) = w.el(k) * ft_per_m;
    }
    if (out.num > 700) se_filter_top_toe(out, 0.02f, is_left, out.sta(1), out.sta(out.num));
    if (out.num > 700) {
        mod_writ::error_stop({"Bank failure: the ground line of the cross section at node " + std::to_string(rec.node) +
                                  " would hold more than 700 points after bank set-up",
                              "(sed_bank_beg)"});
    }
    if (se.line_a.ubound() < 1) se.line_a.allocate(1);
    se_data_line& line = se.line_a(1);
    if (line.num_max < out.num || line.sta_a.ubound() < out.num) {
        if (rec.nxs >= 1 && rec.nxs <= mod_data::se_data_a.ubound() && &mod_data::se_data_a(rec.nxs) == &se) {
            mod_data::md_init_se_data_points_realloc(rec.nxs, 1, out.num);
        } else {
            line.sta_a.grow(out.num);
            line.el_a.grow(out.num);
            line.num_max = out.num;
        }
    }
    se_data_line_copy(line, out.sta, out.el, out.num);
}

}  // namespace

void reset_bank_setup() { node_cleaned_max = 0; }

void sed_bank_pack(sed_bank_xs& rec, bool is_left) {
    const sed_bank_side& s = is_left ? rec.left : rec.right;
    sed_bank_side& w = rec.input;
    w.sta_top = s.sta_top;
    w.sta_top_org = s.sta_top_org;
    w.sta_toe = s.sta_toe;
    w.sta_toe_org = s.sta_toe_org;
    const int32_t nl = is_left ? rec.num_layer_l : rec.num_layer_r;
    w.num_layer = nl;
    copy_bank_layers(s, w, nl);
}

void bank_fall_velocities(const sed_i& set, sed_bank_xs& rec) {
    sed_bank_side& w = rec.input;
    const int32_t nl = std::max(1, rec.num_layer_max);
    if (!w.w_fall_a.allocated() || w.w_fall_a.ubound(1) < nl) w.w_fall_a.allocate(nl, num_class_max);
    for (int32_t k = 1; k <= num_class_max; ++k) {
        const float v = sed_fall_vel(set, set.fall_vel_method, mod_sed::class_size_a(k).mean, mod_sed::g_spec_g_a(k));
        for (int32_t j = 1; j <= w.w_fall_a.ubound(1); ++j) w.w_fall_a(j, k) = static_cast<double>(v) * 0.3048;
    }
}

void bank_water_table(const sed_con_rec& con, sed_bank_xs& rec) {
    if (!(rec.is_gw_dynamic && rec.is_gw_step)) return;
    rec.is_gw_step = false;
    const float dt = con.dt / 24.0f;
    const float c = static_cast<float>(rec.input.gw_coef_a(1));
    const float gw = static_cast<float>(rec.el_gw), sw = static_cast<float>(rec.wsel);
    rec.el_gw = static_cast<double>(sw + (gw - sw) * std::exp(-dt / c));
}

void bank_profile_from_ground(const se_line& ground, sed_bank_xs& rec, bool is_left, se_data& se) {
    sed_bank_side& w = rec.input;
    sed_bank_side& side = is_left ? rec.left : rec.right;
    const int32_t nl = w.num_layer;
    // Thinning: interior points of near-vertical stretches, flat points between the tops.
    const float lim_l = rec.num_layer_l > 0 ? static_cast<float>(rec.left.sta_top) * ft_per_m : -undefined;
    const float lim_r = rec.num_layer_r > 0 ? -static_cast<float>(rec.right.sta_top) * ft_per_m : undefined;
    se_line l;
    const int n0 = ground.num;
    for (int i = 1; i <= n0; ++i) {
        bool keep = true;
        if (i > 1 && i < n0) {
            const bool steep = ground.sta(i + 1) < ground.sta(i - 1) + 0.005f;
            const bool flat = std::fabs(ground.el(i - 1) - ground.el(i)) <= 0.01f &&
                              std::fabs(ground.el(i) - ground.el(i + 1)) <= 0.01f && lim_l < ground.sta(i) &&
                              ground.sta(i) < lim_r;
            keep = !(steep || flat);
        }
        if (keep) {
            ++l.num;
            l.sta(l.num) = ground.sta(i) * 0.3048f;
            l.el(l.num) = ground.el(i) * 0.3048f;
        }
    }
    const int nthin = l.num;
    float sta_toe = static_cast<float>(w.sta_toe);
    float sta_top = std::min(static_cast<float>(w.sta_top), sta_toe);
    if (!is_left) {
        se_line m;
        m.num = l.num;
        for (int i = 1; i <= l.num; ++i) {
            m.sta(i) = -l.sta(l.num + 1 - i);
            m.el(i) = l.el(l.num + 1 - i);
        }
        l = m;
    }
    // Room for the top and toe points that steps below may insert: a full list is thinned
    // first (0.02 ft over its whole length; top and toe are placed by station after it).
    if (l.num > se_line_max - 2) se_filter_top_toe(l, thin_tol_m, true, l.sta(1), l.sta(l.num));
    // Bank top, raised above the top of the second layer when the ground there is lower.
    se_at at = seintr(l, sta_top);
    float el_top = at.y;
    if (nl > 1 && static_cast<float>(w.el_layer_a(2)) + 0.05f > el_top) {
        el_top = static_cast<float>(w.el_layer_a(2)) + 0.05f;
        const int start = std::clamp(at.next, 1, l.num);
        int k = start;
        while (k >= 1 && !(l.el(k) > el_top)) --k;
        if (k >= 1 && k != start && k < l.num) {
            float s = 0.0f;
            intrpt(l.el(k), l.el(k + 1), el_top, l.sta(k), l.sta(k + 1), s);
            sta_top = s;
        }
    }
    const int itop_ins = se_add_if_check(l, sta_top, 0.01f);
    int top = se_first_at_or_beyond(l, l.sta(itop_ins) - 0.01f);
    sta_top = l.sta(top);
    el_top = l.el(top);
    w.el_layer_a(1) = static_cast<double>(el_top);
    int toe = toe_point(l, sta_toe);

    // Layer boundaries on the face.
    if (toe > top && nl > 1) {
        se_line face;
        face.num = toe - top + 1;
        for (int i = 1; i <= face.num; ++i) {
            face.sta(i) = l.sta(top + i - 1);
            face.el(i) = l.el(top + i - 1);
        }
        for (int32_t k = 2; k <= nl; ++k) {
            const float zk = static_cast<float>(w.el_layer_a(k));
            float neg[se_line_max];
            for (int i = 1; i <= face.num; ++i) neg[i - 1] = -face.el(i);
            int pos = 1;
            float s = 0.0f;
            aray_int(neg, face.sta.data(), face.num, -zk, pos, s);
            if (s >= sta_top && s <= sta_toe) {
                const int before = face.num;
                const int idx = se_add_if_check(face, s, 0.01f);
                if (face.num > before && face.sta(idx) == s) face.el(idx) = zk;
            }
        }
        const int added = face.num - (toe - top + 1);
        make_room_off_face(l, top, toe, added, rec);
        se_line m;
        m.num = 0;
        for (int i = 1; i < top; ++i) {
            ++m.num;
            m.sta(m.num) = l.sta(i);
            m.el(m.num) = l.el(i);
        }
        for (int i = 1; i <= face.num; ++i) {
            ++m.num;
            m.sta(m.num) = face.sta(i);
            m.el(m.num) = face.el(i);
        }
        for (int i = toe + 1; i <= l.num; ++i) {
            ++m.num;
            m.sta(m.num) = l.sta(i);
            m.el(m.num) = l.el(i);
        }
        l = m;
        toe += added;
    }
    if (l.num != nthin) write_back(l, rec, is_left, se);
    toe = toe_point(l, sta_toe);
    const float el_toe = l.el(toe);

    // Vertical spacing of the face.
    if (side.vert_max > 1.0e34) side.vert_max = static_cast<double>((el_top - el_toe) / 10.0f);
    const float vmax = static_cast<float>(side.vert_max);
    bool dense = false;
    for (int i = top; i < toe; ++i) dense = dense || (l.el(i) - l.el(i + 1) > vmax);
    if (dense && vmax > 0.0f) {
        int extra = 0;
        for (int i = top; i < toe; ++i) {
            const float d = l.el(i) - l.el(i + 1);
            if (d > vmax) extra += static_cast<int>(d / vmax);
        }
        make_room_off_face(l, top, toe, extra, rec);
        se_line m;
        m.num = 0;
        auto add = [&](float s, float e) {
            if (m.num >= se_line_max) too_many_points(rec, "750");
            ++m.num;
            m.sta(m.num) = s;
            m.el(m.num) = e;
        };
        for (int i = 1; i <= top; ++i) add(l.sta(i), l.el(i));
        for (int i = top; i < toe; ++i) {
            const float d = l.el(i) - l.el(i + 1);
            if (d > vmax) {
                const int c = static_cast<int>(d / vmax);
                for (int mm = 1; mm <= c; ++mm) {
                    const float e = l.el(i) - static_cast<float>(mm) * d / static_cast<float>(c + 1);
                    float s = 0.0f;
                    intrpt(l.el(i), l.el(i + 1), e, l.sta(i), l.sta(i + 1), s);
                    add(s, e);
                }
            }
            add(l.sta(i + 1), l.el(i + 1));
        }
        for (int i = toe + 1; i <= l.num; ++i) add(l.sta(i), l.el(i));
        l = m;
    }
    // Final toe point: the nearer of the points around the toe station.
    {
        int pos = 1;
        bool exact = false;
        findct_r(l.sta.data(), l.num, sta_toe, pos, exact);
        if (!exact && pos < l.num && pos >= 1 && std::fabs(l.sta(pos + 1) - sta_toe) < std::fabs(sta_toe - l.sta(pos))) {
            toe = se_last_at_or_before(l, l.sta(pos + 1));
        } else {
            toe = std::max(1, pos);
        }
    }
    // The profile in metres, double precision.
    rec.sta_a.allocate_fill(1, mod_sed_bank::num_xy, undefined_d);
    rec.el_a.allocate_fill(1, mod_sed_bank::num_xy, undefined_d);
    for (int i = 1; i <= l.num; ++i) {
        rec.sta_a(i) = static_cast<double>(l.sta(i));
        rec.el_a(i) = static_cast<double>(l.el(i));
    }
    rec.num_top = top;
    rec.num_toe = toe;
    side.el_toe = static_cast<double>(l.el(toe));
    int last = toe;
    while (last < l.num && l.el(last + 1) < l.el(last)) ++last;
    rec.num_pts = last;
    if (nl == 1) w.el_layer_a(2) = static_cast<double>(l.el(last));
}

void sed_bank_beg(const sed_con_rec& con, const sed_i& set, xs_i& xs, sed_bank_xs& rec, bool is_left, se_data& se) {
    bank_fall_velocities(set, rec);
    bank_water_table(con, rec);
    md_xs_i(rec.node, xs);
    // First use of the section: its ground line is thinned between the given top and toe.
    if (rec.node > node_cleaned_max) {
        node_cleaned_max = rec.node;
        se_line l = xs.se;
        const int n0 = l.num;
        if (rec.num_layer_l > 0) {
            const float t = snap_station(l, static_cast<float>(rec.left.sta_top_org) * ft_per_m, true);
            const float e = snap_station(l, static_cast<float>(rec.left.sta_toe_org) * ft_per_m, true);
            se_filter_top_toe(l, 0.02f, true, e, t);
        }
        if (rec.num_layer_r > 0) {
            const float t = snap_station(l, -static_cast<float>(rec.right.sta_top_org) * ft_per_m, false);
            const float e = snap_station(l, -static_cast<float>(rec.right.sta_toe_org) * ft_per_m, false);
            se_filter_top_toe(l, 0.02f, false, e, t);
        }
        if (l.num != n0 && se.line_a.ubound() >= 1) {
            se_data_line& line = se.line_a(1);
            se_data_line_copy(line, l.sta, l.el, l.num);
            md_xs_i(rec.node, xs);
        }
    }
    bank_profile_from_ground(xs.se, rec, is_left, se);
}

}  // namespace wep::bank
