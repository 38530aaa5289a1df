// Bed-layer thickness, equilibrium depth and the cover limit (routines listed in
// exner_layers.h).
#include "sediment/exner_layers.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

namespace wep {

sed_layer_measure sed_depth_uw(const sed_con_rec& con, const sed_xs& xs, sed_ly& ly) {
    // The twenty masses in class order, in one unrolled run of additions.
    float total = 0.0f;
#pragma GCC unroll 20
    for (int k = 1; k <= num_class_max; ++k) total += ly.mass_a(k);
    ly.mass_total = total;
    const int first = std::max(con.class_first, 1);
    const int last = std::min(con.class_last, num_class_max);
    const float area = xs.bed_area;
    float thick = 0.0f;
    if (area > 0.0f) {
        // The thickness counts the classes in use only; a class without a unit weight adds nothing.
        for (int k = first; k <= last; ++k) {
            const float uw = mod_sed::unit_weight_tons_a(k);
            if (uw > 0.0f) thick += ly.mass_a(k) / (area * uw);
        }
    }
    float unit_wt = last >= 1 ? mod_sed::unit_weight_tons_a(last) : 0.0f;
    if (thick > 0.0f) unit_wt = total / (area * thick);
    ly.unit_wt = unit_wt;
    return {thick, unit_wt};
}

sed_layer_measure sed_depth_uw_cover(const sed_con_rec& con, const sed_i&, sed_xs& xs) {
    return sed_depth_uw(con, xs, xs.cover);
}

sed_layer_measure sed_depth_uw_surface(const sed_con_rec& con, const sed_i&, sed_xs& xs) {
    return sed_depth_uw(con, xs, xs.surface);
}

sed_layer_measure sed_depth_uw_inactive(const sed_con_rec& con, const sed_i&, sed_xs& xs) {
    return sed_depth_uw(con, xs, xs.inactive);
}

void sed_depth_uw_layer(const sed_con_rec& con, const sed_xs& xs, sed_ly& ly) {
    const sed_layer_measure m = sed_depth_uw(con, xs, ly);
    ly.thickness = m.thickness;
    ly.unit_wt_calc = m.unit_wt;
    ly.unit_wt = m.unit_wt;
}

float sed_depth_bed_layers(const sed_xs& xs) {
    if (!xs.is_bed_ly || xs.num_bed_ly <= 0 || !xs.bed_ly_a.allocated()) return 0.0f;
    const int n = std::min<int>(xs.num_bed_ly, static_cast<int>(xs.bed_ly_a.ubound()));
    float total = 0.0f;
    for (int i = 1; i <= n; ++i) total += xs.bed_ly_a(i).thickness;
    return total;
}

namespace {

// The equilibrium depth from its inputs (sed_depth_equil's computation): the unit discharge
// q and its scale suk, the effective depth y, the coarse band's bounds d1 and d2, the last
// class ls in use and the first sand class.
void depth_equil_of(sed_c& hyd, sed_xs& xs, const Fixed1<sed_class_size, num_class_max>& class_size,
                    const Fixed1<float, num_class_all>& frac, float y, float q, float suk, float d1, float d2,
                    int ls, int sand_first) {
    const float udf = std::pow(q / suk, 3.0f);
    auto ded = [udf](float d) { return d > 0.0f ? std::pow(udf / d, 2.0f / 7.0f) : 0.0f; };
    auto rep = [&](int k) { return class_size(k).mean; };

    const float rd12 = std::sqrt(d1 * d2);
    const float rd2l = std::sqrt(d2 * rep(ls) * 1.414f);
    float fr = 0.0f;
    for (int k = sand_first; k <= ls; ++k) fr += frac(k);
    const float dp2 = 1.0f - fr;
    float saa = 0.0f, saap = 0.0f, tff = 0.5f, sa1 = 0.0f, du = 0.0f;

    auto reach = [&](float ded2_r) {
        const float de = du + (ded2_r - du) * (1.0f - sa1) / (saa - sa1);
        hyd.depth_equil = de;
        xs.d_stable = de > 0.0f ? udf / std::pow(de, 3.5f) : rep(sand_first);
    };
    // Coarsest band.
    float ded1 = ded(d1);
    float ded2 = ded(d2);
    if (ded2 >= y) {
        sa1 = saa;
        du = std::max(ded1, y);
        const float dldeq = ded2 - du;
        if (ded2 != ded1) tff = 1.0f - 0.5f * dldeq / (ded2 - ded1);
        saa = saa + 1.5f * tff * dldeq * dp2 / rd12;
        if (saa >= 1.0f) return reach(ded2);
    }
    // Band of the largest class in use.
    saap = 1.5f * dp2 / rd12;
    d2 = 1.4142f * rep(ls);
    ded1 = ded2;
    ded2 = ded(d2);
    if (ded2 >= y) {
        du = std::max(ded1, y);
        const float dldeq = ded2 - du;
        sa1 = saa;
        if (ded1 != ded2) tff = 1.0f - 0.5f * dldeq / (ded2 - ded1);
        saa = saa + (1.5f * tff * (1.0f - dp2 - fr) / rd2l + saap) * dldeq;
        if (saa >= 1.0f) return reach(ded2);
    }
    // Finer classes, one halving of the diameter per class.
    saap = saap + 1.5f * (1.0f - dp2 - fr) / rd2l;
    for (int m = ls; m >= sand_first; --m) {
        d2 = 0.5f * d2;
        ded1 = ded2;
        ded2 = ded(d2);
        if (ded2 >= y) {
            du = std::max(ded1, y);
            sa1 = saa;
            tff = 1.0f - 0.5f * (ded2 - du) / (ded2 - ded1);
            const float dldeq = ded2 - du;
            saa = saa + dldeq * (1.5f * tff * frac(m) / rep(m) + saap);
            if (saa > 1.0f) return reach(ded2);
            saap = saap + 1.5f * frac(m) / rep(m);
        }
    }
    hyd.depth_equil = ded2;
    xs.d_stable = rep(sand_first);
}

}  // namespace

void sed_depth_equil(const sed_con_rec& con, const sed_i&, sed_c& hyd, sed_xs& xs,
                     const Fixed1<sed_class_size, num_class_max>& class_size,
                     const Fixed1<float, num_class_all>& frac) {
    const int ls = std::clamp(con.class_last, 1, num_class_max);
    const int sand_first = std::clamp(con.class_sand_first, 1, ls);
    const float y = hyd.eff_depth_a(2);
    // No effective width: no unit discharge (and no 0/0 from a dry section).
    const float q = hyd.eff_width_a(2) > 0.0f ? hyd.q_sub_a(2) / hyd.eff_width_a(2) : 0.0f;
    const float psi = 30.0f;
    const float suk = 29.3f * 1.49f * std::sqrt((mod_sed::g_spec_g_a(num_class_all) - 1.0f) / psi);
    // A section whose walk left no largest class (an empty base) takes the last class in use.
    const int nmax = xs.class_max >= 1 ? std::min(xs.class_max, num_class_max) : ls;
    const int nend = std::clamp(std::min(con.last_armor_class, nmax), 1, num_class_max);
    const float d1 = class_size(nmax).upper;
    const float d2 = class_size(nend).upper;

    // The depth is kept with all its inputs and given again only when every one is the same,
    // bit for bit: most sections' flow and bed stand still over many steps.
    sed_equil_kept& e = xs.equil_kept;
    auto same = [](float a, float b) { return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b); };
    bool is_same = e.is_set && same(e.y, y) && same(e.q, q) && same(e.suk, suk) && same(e.d1, d1) &&
                   same(e.d2, d2) && same(e.rep_last, class_size(ls).mean) && e.class_max == nmax &&
                   e.class_end == nend && e.class_last == ls && e.class_sand_first == sand_first;
    for (int k = sand_first; is_same && k <= ls; ++k)
        is_same = same(e.frac(k), frac(k)) && same(e.rep(k), class_size(k).mean);
    if (is_same) {
        hyd.depth_equil = e.depth_equil;
        xs.d_stable = e.d_stable;
        return;
    }
    depth_equil_of(hyd, xs, class_size, frac, y, q, suk, d1, d2, ls, sand_first);
    e.y = y;
    e.q = q;
    e.suk = suk;
    e.d1 = d1;
    e.d2 = d2;
    e.rep_last = class_size(ls).mean;
    e.class_max = nmax;
    e.class_end = nend;
    e.class_last = ls;
    e.class_sand_first = sand_first;
    for (int k = sand_first; k <= ls; ++k) {
        e.frac(k) = frac(k);
        e.rep(k) = class_size(k).mean;
    }
    e.depth_equil = hyd.depth_equil;
    e.d_stable = xs.d_stable;
    e.is_set = true;
}

void sed_cover_check(const sed_con_rec& con, const sed_i&, sed_c& hyd, sed_xs& xs, float cover_thickness,
                     float cover_unit_wt) {
    if (!(cover_thickness > con.cover_limit)) return;
    const float tol = con.mass_tol;
    const float w_new = 0.1f * con.cover_limit * xs.bed_area * cover_unit_wt;
    hyd.wt_trans_max = w_new;
    const float w_old = xs.cover.mass_total;
    float ratio = w_old > tol ? (w_old - w_new) / w_old : 0.0f;
    if (ratio < tol) ratio = 0.0f;
    xs.cover.mass_total = 0.0f;
    xs.cover.mass_total_noncoh = 0.0f;
    xs.inactive.mass_total = 0.0f;
    for (int k = std::max(con.class_first, 1); k <= std::min(con.class_last, num_class_max); ++k) {
        float& c = xs.cover.mass_a(k);
        if (c < tol) c = 0.0f;
        const float m = std::min(ratio * c, c);
        c -= m;
        xs.inactive.mass_a(k) += m;
        xs.cover.mass_total += c;
        if (k >= con.class_sand_first) xs.cover.mass_total_noncoh += c;
        xs.inactive.mass_total += xs.inactive.mass_a(k);
    }
}

void sed_xsec_layer(const sed_con_rec& con, const sed_i& set, sed_c& hyd, sed_xs& xs) {
    const float scour = hyd.depth_equil - hyd.eff_depth_a(2);
    if (!(scour > 0.0f)) {
        hyd.wt_trans_max = 0.0f;
        return;
    }
    sed_xsec_layer(con, set, hyd, xs, sed_depth_uw_cover(con, set, xs));
}

void sed_xsec_layer(const sed_con_rec& con, const sed_i& set, sed_c& hyd, sed_xs& xs, const sed_layer_measure& cover) {
    const float scour = hyd.depth_equil - hyd.eff_depth_a(2);
    if (!(scour > 0.0f)) {
        hyd.wt_trans_max = 0.0f;
        return;
    }
    const float t_cover = cover.thickness;
    const float t_inactive = sed_depth_uw_inactive(con, set, xs).thickness;
    if (scour >= t_cover + t_inactive) {
        hyd.wt_trans_max = xs.cover.mass_total + xs.inactive.mass_total;
        return;
    }
    // The inactive material above the scour depth, in proportion to its thickness.
    const float share = t_inactive > 0.0f ? std::clamp((scour - t_cover) / t_inactive, 0.0f, 1.0f) : 0.0f;
    hyd.wt_trans_max = xs.cover.mass_total + share * xs.inactive.mass_total;
}

}  // namespace wep
