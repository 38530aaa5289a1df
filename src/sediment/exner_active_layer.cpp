// Active-layer thickness and resizing (routines listed in exner_active_layer.h).
#include "sediment/exner_active_layer.h"

#include <algorithm>
#include <cmath>

#include "core/text.h"
#include "sediment/exner_layers.h"
#include "sediment/sed_fractions.h"
#include "services/table_search.h"
#include "state/mod_data.h"

namespace wep {

namespace {

using LayerMass20 = Fixed1<float, num_class_max>;

int layer_class_lo(const sed_con_rec& con) { return std::max(con.class_first, 1); }
int layer_class_hi(const sed_con_rec& con) { return std::min(con.class_last, num_class_max); }

LayerMass20 layer_fractions(const sed_con_rec& con, const float* mass) {
    LayerMass20 f;
    sed_fraction(mass, 0.0f, f, con.class_first, con.class_last, false);
    return f;
}

void layer_total(sed_ly& ly) {
    float t = 0.0f;
    for (int k = 1; k <= num_class_max; ++k) t += ly.mass_a(k);
    ly.mass_total = t;
}

void bed_total(sed_bed& b) {
    float t = 0.0f;
    for (int k = 1; k <= num_class_max; ++k) t += b.mass_a(k);
    b.mass_total = t;
}

void empty_bed_layer(sed_bed& b) {
    b.mass_a.fill(0.0f);
    b.unit_wt = b.mass_total = b.thickness = 0.0f;
    b.is_emptied = true;
    b.is_open = b.is_full = false;
}

// Room (ft) of a bed layer for more material. A layer without a thickness limit (thick_max
// not positive: the plan gives none) takes everything; a layer above its limit takes nothing.
float bed_room(const sed_bed& b) {
    if (!(b.thick_max > 0.0f)) return undefined;
    return std::max(b.thick_max - b.thickness, 0.0f);
}

// Flags of a layer that received mass from the adjustment after an exchange step.
void mark_received(sed_bed& b) {
    b.is_emptied = false;
    const bool full = b.thick_max > 0.0f && !(b.thickness < b.thick_max);
    b.is_full = full;
    b.is_open = !full;
}

// Moves share x of mass (bed-layer basis) into layer b, with thickness t (ft).
void bed_take(sed_bed& b, const LayerMass20& mass, float x, float t, int lo, int hi) {
    for (int k = lo; k <= hi; ++k) b.mass_a(k) += x * mass(k);
    b.thickness += t;
    bed_total(b);
}

// Index of the section's record in mod_sed::sed_xs_a, where its layer array can grow; 0
// when the record is not one of them. A section whose own index was not recorded is found
// by its address and gets it.
int32_t layer_section_index(sed_xs& xs) {
    Array1<sed_xs>& all = mod_sed::sed_xs_a;
    if (!all.allocated()) return 0;
    if (xs.sed_pt >= all.lbound() && xs.sed_pt <= all.ubound() && &all(xs.sed_pt) == &xs) return xs.sed_pt;
    for (long i = all.lbound(); i <= all.ubound(); ++i) {
        if (&all(i) == &xs) {
            xs.sed_pt = static_cast<int32_t>(i);
            return xs.sed_pt;
        }
    }
    return 0;
}

// The stacking has a layer to put material in, or can make one.
bool layer_can_stack(sed_xs& xs) {
    return (xs.bed_ly_a.allocated() && xs.num_bed_ly_alloc >= 1) || layer_section_index(xs) >= 1;
}

// Stacking of an excess of thickness thick (ft) and masses mass (per bed_area_ly) onto the
// section's bed layers: the top layer up to its room, then new layers num_bed_ly + 1, ...
// each up to its thick_max. from_adj: the caller is the adjustment after an exchange step
// (slots used as they are, flags of the receiving layers set, new layers take the set's
// cohesive values); otherwise a slot that becomes a new layer is initialised first.
void stack_excess(const sed_con_rec& con, const sed_i& set, sed_xs& xs, const LayerMass20& mass, float thick,
                  bool from_adj) {
    const int lo = layer_class_lo(con), hi = layer_class_hi(con);
    int32_t top = xs.num_bed_ly;
    float left = std::max(thick, 0.0f);
    if (top >= 1) {
        sed_bed& b = xs.bed_ly_a(top);
        const float room = bed_room(b);
        if (room >= left) {
            bed_take(b, mass, 1.0f, left, lo, hi);
            if (from_adj) mark_received(b);
            return;
        }
        // left > room >= 0 here, so left is positive.
        bed_take(b, mass, room / left, 0.0f, lo, hi);
        b.thickness = b.thick_max;
        if (from_adj) mark_received(b);
        left -= room;
    }
    const float total = std::max(thick, 0.0f);
    int32_t j = top;
    // A section without a layer in use starts a first layer for the whole excess.
    do {
        ++j;
        const int32_t index = layer_section_index(xs);
        if (j > xs.num_bed_ly_alloc && index < 1) {
            // A record outside the model's sections cannot grow its array: the last layer
            // takes the rest.
            --j;
            bed_take(xs.bed_ly_a(j), mass, total > 0.0f ? left / total : 1.0f, left, lo, hi);
            break;
        }
        if (j > xs.num_bed_ly_alloc) {
            const int32_t grow =
                std::max<int32_t>(4, static_cast<int32_t>(0.5f * static_cast<float>(xs.num_bed_ly_alloc)));
            mod_sed::ms_realloc_sed_xs_bed_ly(index, xs.num_bed_ly_alloc + grow);
        } else if (!from_adj) {
            mod_sed::ms_sed_xs_bed_ly_init(index, j, j - 1);
        }
        sed_bed& b = xs.bed_ly_a(j);
        if (from_adj) {
            b.krone_shear = set.krone_shear;
            b.krone_mass = set.krone_mass;
            b.erosion_rate = set.erosion_rate;
            b.mass_rate = set.mass_rate;
        }
        // A slot with no room left (a reused layer at its limit) takes the rest rather
        // than leaving the stacking without an end.
        const float room = bed_room(b);
        const float t = room > 0.0f ? std::min(left, room) : left;
        const float x = total > 0.0f ? t / total : (left <= 0.0f ? 1.0f : 0.0f);
        bed_take(b, mass, x, t, lo, hi);
        if (from_adj) mark_received(b);
        left -= t;
    } while (left > 0.0f);
    xs.num_bed_ly = j;
}

float layer_thickness_rule(const sed_con_rec& con, const sed_i& set, const sed_grade& grade, const sed_c& hyd) {
    const float x = (con.is_active_x_d90 || con.is_active_x_depth) ? con.active_mult : 1.0f;
    if (con.is_active_d90 || con.is_active_x_d90) return x * hyd.d90_active;
    if (con.is_active_x_depth) return x * hyd.depth_a(2);
    if (con.is_active_equil) return hyd.depth_equil;
    if (con.is_active_bedform) {
        const float d50 = grade.d50_a(2);
        const float depth = set.depth_method == 0 ? hyd.eff_depth_a(2) : hyd.depth_a(2);
        if (con.is_bedform_dune)
            return sed_active_surface_bedform(d50, depth, hyd.slope, mod_sed::g_spec_g_a(num_class_all));
        // No depth or grain size: no bed forms.
        if (!(depth > 0.0f) || !(d50 > 0.0f)) return 0.0f;
        return 2.5f * depth * std::pow(d50 / depth, 0.3f);
    }
    return 0.0f;
}

}  // namespace

bool sed_is_active_layer_override() {
    if (!mod_data::node_a.allocated() || mod_data::node_a.ubound() < 2) return false;
    return rtrim(mod_data::node_a(2).node_name) == "ACTIVELAYER";
}

float sed_active_bed_area_ly(sed_xs& xs) {
    if (!(xs.bed_area_ly > 0.0f)) xs.bed_area_ly = xs.bed_area_0 > 0.0f ? xs.bed_area_0 : xs.bed_area;
    return xs.bed_area_ly;
}

float sed_active_surface_bedform(float d50, float depth, float slope, float sg) {
    const float theta = depth * slope / ((sg - 1.0f) * d50);
    // Also 0 for a theta that is not a number (no grain size or no submerged weight).
    if (!(theta >= 0.25f && theta <= 1.5f)) return 0.0f;
    const float t = theta / 3.0f;
    const float hd = 0.079865f + 2.23897f * t - 18.1264f * t * t + 70.9001f * t * t * t - 88.3293f * t * t * t * t;
    return hd * depth;
}

void sed_active_surface_depth(const sed_con_rec& con, const sed_i& set, const sed_grade& grade, sed_c& hyd,
                              const sed_xs&, std::string_view) {
    hyd.active_depth = 0.0f;
    hyd.active_depth = layer_thickness_rule(con, set, grade, hyd);
    if (sed_is_active_layer_override()) hyd.active_depth = 0.01f;
}

void sed_active_surface_check(const sed_con_rec& con, const sed_i& set, sed_grade& grade, sed_c& hyd, sed_xs& xs,
                              std::string_view text) {
    sed_active_surface_depth(con, set, grade, hyd, xs, text);
    const float target = hyd.active_depth;
    const sed_layer_measure now = sed_depth_uw_surface(con, set, xs);
    if (near(now.thickness, target, 0.05f * target)) return;
    // A section without bed area has no layer thickness to restore (and no area ratio).
    if (!(xs.bed_area > 0.0f)) return;
    if (xs.is_bed_ly) {
        sed_active_surface_check_bed(con, set, hyd, xs, now.thickness, now.unit_wt, text);
        return;
    }
    const float delta = target - now.thickness;
    const float tol = con.mass_tol;
    if (std::fabs(delta) < tol) return;
    const int lo = layer_class_lo(con), hi = layer_class_hi(con);
    sed_ly& sur = xs.surface;
    sed_ly& ina = xs.inactive;
    if (delta > 0.0f) {
        const float u_i = sed_depth_uw_inactive(con, set, xs).unit_wt;
        const float m_total = delta * xs.bed_area * u_i;
        const LayerMass20 f = layer_fractions(con, ina.mass_a.data());
        for (int k = lo; k <= hi; ++k) {
            const float m = std::min(ina.mass_a(k), f(k) * m_total);
            ina.mass_a(k) = std::max(ina.mass_a(k) - m, tol);
            sur.mass_a(k) += m;
        }
    } else {
        const float m_total = -delta * xs.bed_area * now.unit_wt;
        const LayerMass20 f = layer_fractions(con, sur.mass_a.data());
        for (int k = lo; k <= hi; ++k) {
            const float m = std::min(sur.mass_a(k), f(k) * m_total);
            sur.mass_a(k) = std::max(sur.mass_a(k) - m, tol);
            ina.mass_a(k) += m;
        }
    }
    layer_total(sur);
    layer_total(ina);
}

void sed_active_surface_check_bed(const sed_con_rec& con, const sed_i& set, sed_c& hyd, sed_xs& xs, float thickness,
                                  float unit_wt, std::string_view) {
    const int lo = layer_class_lo(con), hi = layer_class_hi(con);
    const float tol = con.mass_tol;
    const float delta = hyd.active_depth - thickness;
    const int32_t top = std::min<int32_t>(xs.num_bed_ly, xs.bed_ly_a.allocated() ? xs.bed_ly_a.ubound() : 0);
    if (!(xs.bed_area > 0.0f)) return;
    const float area_ly = sed_active_bed_area_ly(xs);
    sed_ly& sur = xs.surface;
    if (delta > 0.0f) {
        if (top < 1) return;  // no bed layer to take from
        const float a = xs.bed_area / area_ly;
        // The partial layer and what it keeps.
        int32_t kp = 1;
        float p = 1.0f, r = 0.0f;
        const float t_top = xs.bed_ly_a(top).thickness;
        if (t_top >= delta) {
            kp = top;
            p = delta / t_top;
            r = t_top - delta;
        } else {
            float c = t_top;
            for (int32_t k = top - 1; k >= 1; --k) {
                const float t = xs.bed_ly_a(k).thickness;
                if (c + t >= delta) {
                    kp = k;
                    r = c + t - delta;
                    if (r < tol) r = 0.0f;
                    p = (t - r) / t;
                    break;
                }
                c += t;
            }
        }
        for (int32_t k = top; k > kp; --k) {
            sed_bed& b = xs.bed_ly_a(k);
            for (int j = lo; j <= hi; ++j) sur.mass_a(j) += a * b.mass_a(j);
            empty_bed_layer(b);
        }
        sed_bed& b = xs.bed_ly_a(kp);
        const float keep = std::min(std::max(1.0f - p, 0.0f), 1.0f);
        if (r == 0.0f) {
            for (int j = lo; j <= hi; ++j) sur.mass_a(j) += a * b.mass_a(j);
            empty_bed_layer(b);
        } else {
            for (int j = lo; j <= hi; ++j) {
                sur.mass_a(j) += a * p * b.mass_a(j);
                b.mass_a(j) *= keep;
            }
            b.thickness = r;
            bed_total(b);
            b.is_emptied = b.is_full = false;
            b.is_open = true;
        }
        xs.num_bed_ly = kp;
        layer_total(sur);
        return;
    }
    // The active layer gives its excess to the bed layers.
    if (!layer_can_stack(xs)) return;
    const float thick = -delta;
    const float m_total = thick * xs.bed_area * unit_wt;
    const LayerMass20 f = layer_fractions(con, sur.mass_a.data());
    const float back = area_ly / xs.bed_area;
    LayerMass20 moved;
    for (int k = lo; k <= hi; ++k) {
        const float m = std::min(sur.mass_a(k), f(k) * m_total);
        sur.mass_a(k) = std::max(sur.mass_a(k) - m, tol);
        moved(k) = m * back;
    }
    layer_total(sur);
    stack_excess(con, set, xs, moved, thick, false);
}

void sed_active_surface_adj(const sed_con_rec& con, const sed_i& set, sed_grade& grade, sed_c& hyd, sed_xs& xs,
                            std::string_view text) {
    const int lo = layer_class_lo(con), hi = layer_class_hi(con);
    const float tol = con.mass_tol;
    sed_ly& cov = xs.cover;
    sed_ly& sur = xs.surface;
    sed_ly& ina = xs.inactive;
    const float area = xs.bed_area;

    // 1. The step's active material: surface and the deposits in the cover.
    LayerMass20 L;
    float d = 0.0f, w = 0.0f;
    for (int k = 1; k <= num_class_max; ++k) {
        L(k) = sur.mass_a(k) + cov.mass_a(k);
        w += L(k);
    }
    if (area > 0.0f) {
        for (int k = lo; k <= hi; ++k) {
            const float uw = mod_sed::unit_weight_tons_a(k);
            if (uw > 0.0f) d += L(k) / (uw * area);
        }
    }
    const float u = d > 0.0f ? w / (area * d) : (hi >= 1 ? mod_sed::unit_weight_tons_a(hi) : 0.0f);

    // 2. Its gradation and diameters.
    LayerMass20 f;
    if (w > tol) {
        f = layer_fractions(con, L.data());
    } else {
        f = layer_fractions(con, ina.mass_a.data());
        d = 0.0f;
    }
    for (int k = 1; k <= num_class_max; ++k) grade.grad_a(2, k) = f(k);
    sed_get_diam(grade, mod_sed::class_size_a);
    hyd.d90_active = grade.d90_a(2);
    hyd.d65_active = grade.d65_a(2);
    hyd.d50_active = grade.d50_a(2);

    // 3. Target thickness.
    sed_active_surface_depth(con, set, grade, hyd, xs, text);
    const float delta = hyd.active_depth - d;
    if (std::fabs(delta) < tol) return;

    if (delta > 0.0f) {
        // 4. Growth from the inactive layer; the deposits join the surface.
        const float u_i = sed_depth_uw_inactive(con, set, xs).unit_wt;
        const float m_total = delta * area * u_i;
        const LayerMass20 fi = layer_fractions(con, ina.mass_a.data());
        for (int k = lo; k <= hi; ++k) {
            const float m = std::min(ina.mass_a(k), fi(k) * m_total);
            ina.mass_a(k) = std::max(ina.mass_a(k) - m, tol);
            sur.mass_a(k) = sur.mass_a(k) + m + cov.mass_a(k);
        }
    } else {
        // 5. Shrink: the excess goes to the inactive layer, by the exchange weights from the
        // old active material (B) and the step's deposits (S).
        float wb = 0.0f, ws = 1.0f;
        if (con.is_exch_weighted) {
            wb = con.exch_bed_frac;
            ws = 1.0f - con.exch_bed_frac;
        } else if (con.is_exch_surface) {
            wb = 1.0f;
            ws = 0.0f;
        }
        const float m_total = -delta * area * u;
        for (int k = lo; k <= hi; ++k) {
            const float share = m_total * f(k);
            if (!(share > tol)) continue;
            float mc = ws * share;
            float ms = wb * share;
            float& c = cov.mass_a(k);
            float& s = sur.mass_a(k);
            if (c < mc) {
                ms += mc - c;
                mc = c;
            }
            if (s < ms) {
                float short_s = ms - s;
                ms = s;
                const float c_left = c - mc;
                if (c_left > tol) mc += std::min(short_s, c_left);
            }
            mc = std::max(std::min(mc, c), 0.0f);
            ms = std::max(std::min(ms, s), 0.0f);
            c -= mc;
            s -= ms;
            ina.mass_a(k) += mc + ms;
        }
        for (int k = 1; k <= num_class_max; ++k) sur.mass_a(k) += cov.mass_a(k);
        // With bed layers the inactive layer carries the excess down; whatever it held
        // before goes down with it, so no mass is lost.
        if (xs.is_bed_ly) {
            layer_total(ina);
            sed_active_surface_adj_bed(con, set, hyd, xs, text);
        }
    }
    // 6. The cover is empty after the step.
    cov.mass_a.fill(0.0f);
    cov.unit_wt = 0.0f;
    cov.mass_total = 0.0f;
    layer_total(sur);
    layer_total(ina);
}

void sed_active_surface_adj_bed(const sed_con_rec& con, const sed_i& set, sed_c&, sed_xs& xs, std::string_view) {
    if (!(xs.bed_area > 0.0f) || !layer_can_stack(xs)) return;
    const float thick = sed_depth_uw_inactive(con, set, xs).thickness;
    const float back = sed_active_bed_area_ly(xs) / xs.bed_area;
    LayerMass20 moved;
    for (int k = layer_class_lo(con); k <= layer_class_hi(con); ++k) moved(k) = xs.inactive.mass_a(k) * back;
    stack_excess(con, set, xs, moved, thick, true);
    // Classes outside the range in use hold nothing in a layer the updates fill.
    xs.inactive.mass_a.fill(0.0f);
    xs.inactive.mass_total = 0.0f;
}

}  // namespace wep
