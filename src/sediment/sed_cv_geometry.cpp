// Geometry of a sediment control volume and the start of a computation increment.
#include "sediment/sed_cv_geometry.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "core/markers.h"
#include "sediment/fall_velocity.h"
#include "sediment/sed_class_arrays.h"
#include "sediment/sed_cursor.h"
#include "sediment/sed_fractions.h"
#include "state/mod_data.h"

namespace wep {

namespace {

bool has_section(int32_t s) { return s >= 1 && s <= mod_sed::sed_xs_a.ubound(); }

// What a class's fall velocity depends on: the method, the water's temperature and
// viscosity, the grain's shape, size and specific gravity, gravity and the upper bound of
// class 1 (the clay rule of the Toffaleti method).
// The inputs a fall velocity reads besides its class's size and specific gravity.
struct fall_vel_common {
    int32_t method;
    float temperature, viscosity, shape_factor, gravity, clay_upper;
};

// A class's fall velocity is the same at every section of a step (the temperature changes
// between steps only): the classes keep the common inputs they were computed with and each
// its size, specific gravity and result, and a section whose inputs are bit for bit those
// gets the result without computing it again. The common inputs are checked once a section.
struct fall_vel_kept_set {
    fall_vel_common in{};
    struct entry {
        float d = 0.0f, sg = 0.0f, w = 0.0f;
        bool is_set = false;
    } cls[num_class_max];
    bool is_set = false;

    // Makes the kept results those of the common inputs of set; those of other inputs go.
    void hold(const sed_i& set) {
        const fall_vel_common now{set.fall_vel_method, set.temperature,   set.viscosity,
                                  set.shape_factor,    mod_data::gravity, mod_sed::class_size_a(1).upper};
        if (is_set && now.method == in.method &&
            ((std::bit_cast<std::uint32_t>(now.temperature) ^ std::bit_cast<std::uint32_t>(in.temperature)) |
             (std::bit_cast<std::uint32_t>(now.viscosity) ^ std::bit_cast<std::uint32_t>(in.viscosity)) |
             (std::bit_cast<std::uint32_t>(now.shape_factor) ^ std::bit_cast<std::uint32_t>(in.shape_factor)) |
             (std::bit_cast<std::uint32_t>(now.gravity) ^ std::bit_cast<std::uint32_t>(in.gravity)) |
             (std::bit_cast<std::uint32_t>(now.clay_upper) ^ std::bit_cast<std::uint32_t>(in.clay_upper))) == 0)
            return;
        in = now;
        for (entry& e : cls) e.is_set = false;
        is_set = true;
    }

    // Fall velocity of class k of size d and specific gravity sg (after hold(set)).
    float of(const sed_i& set, int k, float d, float sg) {
        entry& e = cls[k - 1];
        if (e.is_set && ((std::bit_cast<std::uint32_t>(e.d) ^ std::bit_cast<std::uint32_t>(d)) |
                         (std::bit_cast<std::uint32_t>(e.sg) ^ std::bit_cast<std::uint32_t>(sg))) == 0)
            return e.w;
        e.d = d;
        e.sg = sg;
        e.w = sed_fall_vel(set, set.fall_vel_method, d, sg);
        e.is_set = true;
        return e.w;
    }
};

bool is_node(int32_t k) { return k >= mod_data::node_a.lbound() && k <= mod_data::node_a.ubound(); }

// The section across a bridge: the cross section of node k, or when k carries none (a
// lateral-structure node next to the bridge) of the nearest node beyond it in the same
// reach (step -1 upstream, +1 downstream); 0 when there is none.
int32_t section_beyond(int32_t k, int32_t step) {
    if (!is_node(k)) return 0;
    const int32_t r = mod_data::node_a(k).reach_pt;
    for (; is_node(k) && mod_data::node_a(k).reach_pt == r; k += step) {
        const int32_t s = mod_data::node_a(k).nxs;
        if (has_section(s)) return s;
    }
    return 0;
}

float area_or_0(float a) { return a < 1.0e38f ? a : 0.0f; }

// Lengths and neighbours of the control volume, extended across an adjacent bridge. get
// gives the length of a section on the upstream (false) or downstream (true) side.
template <class Get>
void bridge_extension(const sed_xs& sx, Get get, float& l_us, float& l_ds, float& l_x, int32_t& u, int32_t& d) {
    l_us = get(sx, false);
    l_ds = get(sx, true);
    l_x = 0.0f;
    if (!mod_sed::is_comp_br) return;
    if (sx.is_br_pass_ds) {
        l_x = get(sx, true);
        l_ds = has_section(d) ? get(mod_sed::sed_xs_a(d), true) : 0.0f;
        d = section_beyond(sx.ns_ds + 1, 1);
    }
    if (sx.is_br_pass_us) {
        l_x = get(sx, false);
        l_us = has_section(u) ? get(mod_sed::sed_xs_a(u), false) : 0.0f;
        u = section_beyond(sx.ns_us - 1, -1);
    }
}

}  // namespace

void sed_xsec_bed_area(int32_t /*nxs*/, int32_t nxs_us, int32_t nxs_ds, sed_xs& sx) {
    const float len = sx.length_us + sx.length_ds;
    float l_us = 0.0f, l_ds = 0.0f, l_x = 0.0f;
    int32_t u = nxs_us, d = nxs_ds;
    bridge_extension(
        sx, [](const sed_xs& x, bool ds) { return ds ? x.length_ds : x.length_us; }, l_us, l_ds, l_x, u, d);
    const sed_xs* su = has_section(u) ? &mod_sed::sed_xs_a(u) : nullptr;
    const sed_xs* sd = has_section(d) ? &mod_sed::sed_xs_a(d) : nullptr;
    // The bed width weighted by a hat function that is 1 at the section and 0 at each
    // neighbour, plus a full-width strip across a bridge.
    const auto area = [&](float w, float wu, float wd) {
        return w * len / 3.0f + (wu * l_us + wd * l_ds) / 6.0f + w * l_x;
    };
    const float a = area(sx.width_act_conv, su ? su->width_act_conv : 0.0f, sd ? sd->width_act_conv : 0.0f);
    const float b = area(sx.width_act_out, su ? su->width_act_out : 0.0f, sd ? sd->width_act_out : 0.0f);
    const float c =
        area(sx.width_inside_move, su ? su->width_inside_move : 0.0f, sd ? sd->width_inside_move : 0.0f);
    sx.bed_area = a;
    sx.bed_area_out = b;
    sx.bed_area_inside = c;
}

void sed_xsec_volume(int32_t /*nxs*/, int32_t nxs_us, int32_t nxs_ds, sed_xs& sx, bool is_new) {
    // With no bridge beside the section, bridge_extension leaves the neighbours as they are:
    // they are looked up once for the three parts.
    const bool is_plain = !mod_sed::is_comp_br || (!sx.is_br_pass_ds && !sx.is_br_pass_us);
    const sed_xs* su_plain = is_plain && has_section(nxs_us) ? &mod_sed::sed_xs_a(nxs_us) : nullptr;
    const sed_xs* sd_plain = is_plain && has_section(nxs_ds) ? &mod_sed::sed_xs_a(nxs_ds) : nullptr;
    float v = 0.0f;
    for (int r = 2; r <= 4; ++r) {  // left overbank, channel, right overbank
        const float a = area_or_0(is_new ? sx.area_max_new_a(r) : sx.area_max_a(r));
        float l_us = 0.0f, l_ds = 0.0f, l_x = 0.0f;
        int32_t u = nxs_us, d = nxs_ds;
        bridge_extension(
            sx, [r](const sed_xs& x, bool ds) { return ds ? x.length_ds_a(r) : x.length_us_a(r); }, l_us, l_ds, l_x,
            u, d);
        const sed_xs* su = is_plain ? su_plain : has_section(u) ? &mod_sed::sed_xs_a(u) : nullptr;
        const sed_xs* sd = is_plain ? sd_plain : has_section(d) ? &mod_sed::sed_xs_a(d) : nullptr;
        const float a_u = su != nullptr ? area_or_0(su->area_max_a(r)) : 0.0f;
        const float a_d = sd != nullptr ? area_or_0(sd->area_max_a(r)) : 0.0f;
        v += a * l_x + (a_u + a) * l_us * 0.5f + (a_d + a) * l_ds * 0.5f;
    }
    if (is_new) sx.vol_cv_new = v;
    else sx.vol_cv = v;
}

void sed_xsec_volumes(sed_con_rec& con) {
    // One record for the pass: the neighbour search writes its node and section numbers only.
    sed_t_mass_rec nb;
    sed_each_section_plain(con, [&con, &nb](const sed_t_ct& ct) {
        sed_us_ds_pt(con, ct, mod_sed::sed_i_a, nb);
        sed_xsec_volume(ct.nxs, nb.nxs_us, nb.nxs_ds, mod_sed::sed_xs_a(ct.nxs), false);
    });
}

void sed_xsec_width(const sed_i& set, const sed_c& c, const sed_sta& sta, sed_xs& sx) {
    const float left = std::max(sta.ls_sed, c.sta_wet_l);
    const float right = std::min(sta.rs_sed, c.sta_wet_r);
    const float dep_l = set.is_deposit_full_xsec ? c.sta_wet_l : left;
    const float dep_r = set.is_deposit_full_xsec ? c.sta_wet_r : right;
    sx.width_act_conv = sx.width_act_out = sx.width_inside_move = 0.0f;
    if (right - left <= 0.0f) return;
    float w_act = 0.0f, w_conv = 0.0f, w_inside = 0.0f;
    const int n = std::min(c.num_slice, sed_slice_max);
    const int n_seg = std::min<int32_t>(sta.num_mov_range, 6);
    for (int i = 1; i <= n; ++i) {
        float x1 = c.slice_sta_l_a(i), x2 = c.slice_sta_r_a(i);
        if (x1 > dep_r || x2 < dep_l) continue;
        x1 = std::max(x1, dep_l);
        x2 = std::min(x2, dep_r);
        bool is_active = true, is_conv = true;
        if (sta.is_multi_range) {
            is_active = set.is_deposit_full_xsec;
            const float mid = (x1 + x2) * 0.5f;
            is_conv = false;
            for (int k = 1; k <= n_seg && !is_conv; ++k)
                is_conv = sta.mov_range_a(1, k) <= mid && mid <= sta.mov_range_a(2, k);
            if (is_conv) is_active = true;
        }
        const float q = c.slice_q_a(i), a = c.slice_area_a(i);
        const bool q_pos = q > 0.0f && q < 1.0e38f;
        const bool a_pos = a > 0.0f && a < 1.0e38f;
        if (!is_active || !(q_pos || a_pos)) continue;
        w_act += std::max(x2 - x1, 0.0f);
        const float y1 = std::max(x1, left), y2 = std::min(x2, right);
        const float len = std::max(y2 - y1, 0.0f);
        if (y1 <= right && y2 >= left && is_conv) {
            w_inside += len;
            if (q_pos) w_conv += len;
        }
    }
    sx.width_act_conv = w_conv;
    sx.width_inside_move = w_inside;
    sx.width_act_out = std::max(w_act - w_conv, 0.0f);
}

float sed_entrain_factor(float mean_length, float depth) {
    if (!(depth > 0.0f)) return 1.0f;
    const float x = mean_length / (30.0f * depth);
    if (x > 100.0f) return 1.0f;
    return std::min(1.367879f - std::exp(-x), 1.0f);
}

void sed_xs_beg(const sed_con_rec& con, const sed_i& set, sed_grade& grade, sed_c& c, sed_o& out, sed_xs& sx,
                const Fixed1<sed_class_size, num_class_max>& class_size_a, const sed_sta& /*sta*/,
                sed_t_mass_rec& mass) {
    // 1. The increment's outgoing mass. The lateral group (what joined or left the flow
    // entering the section at lateral structures since the section above) stays for the bed
    // update, which books it as the section's lateral-structure mass.
    sed_fill(mass.mass_out_a, 0.0f);
    // 2.-3. Bed areas and the masses that follow the conveying bed area.
    const float a0 = sx.bed_area;
    sed_xsec_bed_area(mass.nxs, mass.nxs_us, mass.nxs_ds, sx);
    const float a1 = sx.bed_area;
    const bool is_rescale = a0 > 0.0f && a0 < 1.0e38f && a1 < 1.0e38f;
    const int first = std::max(con.class_first, 1);
    const int last = std::min(con.class_last, num_class_max);
    if (is_rescale) {
        const float ratio = a1 / a0;
        const int top = std::min(sx.class_max >= 1 ? sx.class_max : con.class_last, num_class_max);
        for (int k = first; k <= top; ++k) {
            sx.cover.mass_a(k) *= ratio;
            sx.surface.mass_a(k) *= ratio;
            sx.inactive.mass_a(k) *= ratio;
        }
    }
    // 4.-5. Inactive fractions and layer totals.
    Fixed1<float, num_class_max> frac;
    sed_fraction(sx.inactive.mass_a.data(), 0.0f, frac, first, last, false);
    for (int k = 1; k <= num_class_max; ++k) sx.frac_a(k) = frac(k);
    sx.cover.mass_total = sx.surface.mass_total = sx.inactive.mass_total = 0.0f;
    sx.cover.mass_total_noncoh = 0.0f;
    float frac_total = 0.0f;
    for (int k = first; k <= last; ++k) {
        grade.grad_a(2, k) = frac(k);
        if (frac(k) > 0.0f) sx.class_coarse = k;
        sx.cover.mass_total += sx.cover.mass_a(k);
        sx.surface.mass_total += sx.surface.mass_a(k);
        sx.inactive.mass_total += sx.inactive.mass_a(k);
        if (k >= con.class_sand_first) sx.cover.mass_total_noncoh += sx.cover.mass_a(k);
        frac_total += frac(k);
    }
    sx.frac_a(num_class_all) = frac_total;
    // 6. Entrainment factors over the control volume's mean length.
    const float depth = c.eff_depth_a(2);
    const float mean_length = (sx.length_us_cv + sx.length_ds_cv) * 0.5f;
    sed_fill(c.ero_eff_a, 0.0f);
    if (!con.is_depth_grain_mult) {
        sed_fill(c.ero_eff_a, sed_entrain_factor(mean_length, depth));
    } else {
        for (int k = first; k <= last; ++k)
            c.ero_eff_a(k) = sed_entrain_factor(mean_length, depth * mod_sed::depth_grain_multiplier_a(k));
    }
    // 7. Fall velocities and deposition factors over the travel time through the volume.
    sed_fill(c.dep_eff_a, 0.0f);
    const float vel = c.vel_a(2);
    thread_local fall_vel_kept_set fall_kept;
    fall_kept.hold(set);
    for (int k = first; k <= last; ++k) {
        const float w = fall_kept.of(set, k, class_size_a(k).mean, mod_sed::g_spec_g_a(k));
        out.w_fall_a(k) = w;
        const float dd = depth * mod_sed::depth_grain_multiplier_a(k);
        if (!(vel > 0.0f) || !(dd > 0.0f)) {
            c.dep_eff_a(k) = 1.0f;
            continue;
        }
        const float t = mean_length / vel;
        c.dep_eff_a(k) = std::min(t * w / dd, 1.0f);
    }
}

void sed_c_slices(const xs_o& o, sed_c& c) {
    const q_dist_out& t = o.q_dist;
    c.sta_wet_l = o.sta_edge_l;
    c.sta_wet_r = o.sta_edge_r;
    c.num_slice = t.is_computed ? std::min<int32_t>(t.num, sed_slice_max) : 0;
    for (int i = 1; i <= c.num_slice; ++i) {
        c.slice_sta_l_a(i) = t.sta(i);
        c.slice_sta_r_a(i) = t.sta(i + 1);
        c.slice_q_a(i) = t.val(i, 2);
        c.slice_area_a(i) = t.val(i, 3);
        c.is_slice_ineff_a(i) = false;
    }
}

void sed_c_copy_used(const sed_c& from, sed_c& to, bool with_slices) {
    static_assert(std::is_trivially_copyable_v<sed_c> && std::is_standard_layout_v<sed_c>);
    // The slice tables close the record: everything before them is copied whole.
    constexpr std::size_t head = offsetof(sed_c, slice_sta_l_a);
    static_assert(
        head < offsetof(sed_c, slice_sta_r_a) && offsetof(sed_c, slice_sta_r_a) < offsetof(sed_c, slice_q_a) &&
        offsetof(sed_c, slice_q_a) < offsetof(sed_c, slice_area_a) &&
        offsetof(sed_c, slice_area_a) < offsetof(sed_c, is_slice_ineff_a) &&
        sizeof(sed_c) - (offsetof(sed_c, is_slice_ineff_a) + sizeof(sed_c::is_slice_ineff_a)) < alignof(sed_c));
    if (&from == &to) return;
    std::memcpy(static_cast<void*>(&to), static_cast<const void*>(&from), head);
    if (!with_slices) {
        to.num_slice = 0;
        return;
    }
    const std::size_t n = static_cast<std::size_t>(std::clamp<int32_t>(from.num_slice, 0, sed_slice_max));
    std::copy_n(from.slice_sta_l_a.data(), n, to.slice_sta_l_a.data());
    std::copy_n(from.slice_sta_r_a.data(), n, to.slice_sta_r_a.data());
    std::copy_n(from.slice_q_a.data(), n, to.slice_q_a.data());
    std::copy_n(from.slice_area_a.data(), n, to.slice_area_a.data());
    std::copy_n(from.is_slice_ineff_a.data(), n, to.is_slice_ineff_a.data());
}

}  // namespace wep
