// Active-layer bed update (routines listed in exner_active.h). The thickness rule and the
// resizing of the active layer are in exner_active_layer.cpp; the hold-back, the packing
// call and the concentration are the ones every bed update shares.
#include "sediment/exner_active.h"

#include <algorithm>
#include <cmath>

#include "sediment/capacity.h"
#include "sediment/cohesive.h"
#include "sediment/exner_active_layer.h"
#include "sediment/exner_layers.h"
#include "sediment/exner_shared.h"
#include "sediment/sed_fractions.h"
#include "sediment/sed_log.h"

namespace wep {

namespace {

using ActiveMass20 = Fixed1<float, num_class_max>;

ActiveMass20 active_fractions(const float* mass, int first, int last) {
    ActiveMass20 f;
    sed_fraction(mass, 0.0f, f, first, last, false);
    return f;
}

float active_sum20(const float* v) {
    float s = 0.0f;
    for (int k = 0; k < num_class_max; ++k) s += v[k];
    return s;
}

// The gradation f into the second row of grade, its diameters, and the active diameters.
void active_gradation(const ActiveMass20& f, sed_grade& grade, sed_c& hyd,
                      const Fixed1<sed_class_size, num_class_max>& class_size) {
    for (int k = 1; k <= num_class_max; ++k) grade.grad_a(2, k) = f(k);
    sed_get_diam(grade, class_size);
    hyd.d90_active = grade.d90_a(2);
    hyd.d65_active = grade.d65_a(2);
    hyd.d50_active = grade.d50_a(2);
}

// Fractions of the active (surface) layer, or the section's first active gradation when
// the layer is empty.
Fixed1<float, num_class_all> surface_fractions(const sed_con_rec& con, const sed_xs& xs) {
    const ActiveMass20 f = active_fractions(xs.surface.mass_a.data(), con.class_first, con.class_last);
    Fixed1<float, num_class_all> fa;
    for (int k = 1; k <= num_class_max; ++k) fa(k) = f(k);
    return fa;
}

// The section's first active gradation, for an empty active layer; none (all 0) while the
// section has held no material.
Fixed1<float, num_class_all> active_fallback(const sed_xs& xs) {
    if (is_defined(xs.grad_active_last_a(1))) return xs.grad_active_last_a;
    return Fixed1<float, num_class_all>{};
}

// Local loads of the section (load series and rating curves) into the inflow. They are
// inflow, not lateral-structure diversion: the section's diversion results keep only the
// lateral-structure mass of the transport record.
void active_local_loads(const sed_con_rec& con, const sed_c& hyd, const sed_xs& xs, sed_t_mass_rec& mass) {
    exner_detail::exner_each_local_load(xs, [&](const sed_load& load) {
        if (!exner_detail::exner_is_series_load(load) && !load.is_rc) return;
        exner_detail::exner_add_load(con, hyd, xs, load, mass);
    });
}

// Per-class sums of one increment.
struct active_increment {
    Fixed1<float, num_class_all> bed;       // bed change over the whole bed (tons, + deposit)
    Fixed1<float, num_class_all> bed_move;  // its part inside the movable limits
    Fixed1<float, num_class_all> layers;    // the part booked in the layers
    Fixed1<float, num_class_all> overbank;  // the part booked in mass_overbank_a
};

// Capacity, load fractions and cohesive rates of the increment.
struct active_rates {
    Fixed1<float, num_class_all> g_rate_pot_a;       // capacity rate of the dispatcher (tons/day)
    Fixed1<float, num_class_all> g_rate_capacity_a;  // after partitioning and the cohesive step
    Fixed1<float, num_class_all> krone_bed_coef_a;   // Krone 1 - P (1 without a Krone step)
    Fixed1<float, num_class_all> frac_coh_a;         // surface fractions among the cohesive classes
    float parth_delta = 0.0f;             // Partheniades erosion of one exchange step (tons)
    float frac_mass = 0.0f;               // its mass-erosion share (0 without a Partheniades step)
};

// Steps 5-17: capacity of the active layer's gradation and the cohesive rates.
void active_rates_of_increment(sed_con_rec& con, const sed_i& set, sed_grade& grade, sed_c& hyd, sed_o& cap,
                               sed_xs& xs, const sed_sta& sta, const Fixed1<sed_class_size, num_class_max>& class_size,
                               sed_t_mass_rec& mass, active_rates& r, int n, std::string_view text) {
    const float tol = con.mass_tol;
    const int first = std::max(con.class_first, 1);
    const int last = std::min(con.class_last, num_class_max);
    const float nf = static_cast<float>(n);

    // 6-7. Gradation for the thickness rule, then the active layer brought to its thickness.
    const sed_ly& src = active_sum20(xs.surface.mass_a.data()) > tol ? xs.surface : xs.inactive;
    const ActiveMass20 f_rule = active_fractions(src.mass_a.data(), con.class_first, con.class_last);
    active_gradation(f_rule, grade, hyd, class_size);
    sed_active_surface_check(con, set, grade, hyd, xs, text);

    // 8. Fractions of the active layer. The section's first active gradation is the first
    // one that holds material: the active layer's, else the bed's that set the thickness.
    // An empty layer recorded as that gradation would give every class of the section a
    // capacity of 0 for the rest of the run (an active layer of no thickness never fills).
    Fixed1<float, num_class_all> fa = surface_fractions(con, xs);
    float wsum = 0.0f;
    for (int k = 1; k <= num_class_max; ++k) wsum += fa(k);
    if (!is_defined(xs.grad_active_last_a(1))) {
        float rsum = 0.0f;
        for (int k = 1; k <= num_class_max; ++k) rsum += f_rule(k);
        if (wsum >= tol) {
            xs.grad_active_last_a = fa;
        } else if (rsum >= tol) {
            xs.grad_active_last_a.fill(0.0f);
            for (int k = 1; k <= num_class_max; ++k) xs.grad_active_last_a(k) = f_rule(k);
        }
    }
    if (wsum < tol) fa = active_fallback(xs);
    for (int k = 1; k <= num_class_max; ++k) grade.grad_a(2, k) = fa(k);

    // 9. Capacity: the gradation as it is, and a divisor record of fractions 1.
    const sed_grade grade_now = grade;
    sed_grade grade_pot = grade;
    grade_pot.grad_a.fill(1.0f);
    sed_trans_pot(con, set, sta, grade_now, grade_pot, hyd, cap, class_size);

    // 10-11. Load fractions and the partitioned capacity.
    Fixed1<float, num_class_all> frac_load;
    float s_in = 0.0f;
    for (int k = 1; k <= num_class_max; ++k) s_in += mass.mass_in_a(k);
    if (s_in > 1.0e-4f)
        for (int k = 1; k <= num_class_max; ++k) frac_load(k) = mass.mass_in_a(k) / s_in;
    for (int k = first; k <= last; ++k) {
        r.g_rate_pot_a(k) = cap.cap(2, k, 0);
        r.g_rate_capacity_a(k) = r.g_rate_pot_a(k) * (mod_sed::capacity_with_bed_frac * fa(k) +
                                                      mod_sed::capacity_with_load_frac * frac_load(k));
    }

    // 12-17. Cohesive classes.
    r.krone_bed_coef_a.fill(1.0f);
    r.parth_delta = 0.0f;
    r.frac_mass = 0.0f;
    if (!(con.is_cohesive && set.is_cohesive_set)) return;
    const int coh_last = std::min(con.class_coh_last, num_class_max);
    for (int k = first; k <= coh_last; ++k)
        if (!set.is_cohesive_jov6) hyd.ero_eff_a(k) = 1.0f;
    float tau_ce = xs.krone_shear, tau_cm = xs.krone_mass, m1 = xs.erosion_rate, m2 = xs.mass_rate;
    if (xs.is_bed_ly && xs.num_bed_ly >= 1 && xs.bed_ly_a.allocated() && xs.num_bed_ly <= xs.bed_ly_a.ubound()) {
        const sed_bed& top = xs.bed_ly_a(xs.num_bed_ly);
        tau_ce = top.krone_shear;
        tau_cm = top.krone_mass;
        m1 = top.erosion_rate;
        m2 = top.mass_rate;
    }
    const float area = xs.bed_area + xs.bed_area_out;
    const bool deposition = tau_ce > hyd.shear_stress;
    if (deposition) {
        // A section without velocity holds its water indefinitely.
        const float vel = hyd.vel_a(2);
        const float travel_time = vel > 0.0f ? (xs.length_us + xs.length_ds) * 0.5f / vel : undefined;
        sed_krone(con, travel_time, set, sta, hyd, cap, class_size, tau_ce, r.krone_bed_coef_a);
    } else {
        const sed_parth_result pr = sedlibparthenaides(hyd.shear_stress, tau_ce, tau_cm, m1, m2, area, con.dt / nf);
        r.parth_delta = pr.mass;
        r.frac_mass = pr.frac_mass;
        const ActiveMass20 fc = active_fractions(xs.surface.mass_a.data(), con.class_first, coh_last);
        for (int k = 1; k <= num_class_max; ++k) r.frac_coh_a(k) = fc(k);
    }
    for (int k = first; k <= coh_last; ++k) {
        const float m = mass.mass_in_a(k) + xs.mass_held_a(k);
        r.g_rate_capacity_a(k) = deposition ? m - m * r.krone_bed_coef_a(k) * nf
                                            : m + r.parth_delta * r.frac_coh_a(k) * nf;
    }
}

// Steps 26-35: hold-back, results, diameters, thicknesses, packing.
void active_end_of_increment(sed_con_rec& con, const sed_i& set, const sed_grade& grade, sed_c& hyd, sed_o& cap,
                             sed_xs& xs, const sed_sta& sta, const Fixed1<sed_class_size, num_class_max>& class_size,
                             sed_t_mass_rec& mass, const active_increment& inc, bool is_pack) {
    const int first = std::max(con.class_first, 1);
    const int last = std::min(con.class_last, num_class_max);
    exner_detail::exner_hold_back(con, xs, mass);
    const float out_total = exner_detail::exner_outflow_total(con, mass);
    exner_detail::exner_layer_copies(xs);
    xs.mass_bed_change_a.fill(0.0f);
    xs.mass_out_a(num_class_all) = out_total;
    if (xs.is_bc_load) {
        xs.mass_in_a = mass.mass_out_a;
        mass.mass_in_a = mass.mass_out_a;
    }
    // (the moving-bed change goes into the segment's running sum only)
    for (int k = first; k <= last; ++k)
        exner_detail::exner_book_class(con, hyd, xs, k, mass.mass_out_a(k), inc.bed(k), inc.bed_move(k), inc.layers(k),
                                       inc.overbank(k));

    // Diameters of the surface and inactive copies (no cover in this method).
    xs.diam_a(1, 1) = 0.0f;
    xs.cover_thickness = 0.0f;
    const float* copies[2] = {xs.subsurface_a.data(), xs.inactive_a.data()};
    for (int l = 0; l < 2; ++l) {
        sed_grade g = grade;
        const ActiveMass20 f = active_fractions(copies[l], con.class_first, con.class_last);
        for (int k = 1; k <= num_class_max; ++k) g.grad_a(2, k) = f(k);
        sed_get_diam(g, class_size);
        xs.diam_a(l + 2, 1) = g.d50_a(2);
        xs.diam_a(l + 2, 2) = g.d90_a(2);
        xs.diam_a(l + 2, 3) = g.d10_a(2);
        xs.diam_a(l + 2, 4) = g.d84_a(2);
        xs.diam_a(l + 2, 5) = g.d16_a(2);
    }
    xs.subsurface_thickness = sed_depth_uw_surface(con, set, xs).thickness;
    xs.active_thickness = hyd.active_depth;
    xs.inactive_thickness = sed_depth_uw_inactive(con, set, xs).thickness;
    if (xs.is_bed_ly) sed_exner_active_bed_qw(con, grade, xs, class_size);

    // Fall velocity weighted by the material that passed the section.
    xs.fall_vel_a = cap.w_fall_a;
    float passed[num_class_max];
    for (int k = 1; k <= num_class_max; ++k) passed[k - 1] = xs.mass_in_a(k) + xs.mass_out_a(k);
    const ActiveMass20 f = active_fractions(passed, con.class_first, con.class_last);
    xs.fall_vel = 0.0f;
    for (int k = first; k <= last; ++k) xs.fall_vel += f(k) * xs.fall_vel_a(k);

    if (is_pack) exner_detail::exner_pack(con, set, hyd, cap, xs, sta, mass);
}

}  // namespace

void sed_exner_active_bed_qw(const sed_con_rec& con, const sed_grade& grade, sed_xs& xs,
                             const Fixed1<sed_class_size, num_class_max>& class_size) {
    if (!xs.bed_ly_a.allocated()) return;
    const int32_t n = std::min<int32_t>(xs.num_bed_ly, xs.bed_ly_a.ubound());
    for (int32_t j = 1; j <= n; ++j) {
        sed_bed& b = xs.bed_ly_a(j);
        if (b.is_emptied) {
            b.d50 = 0.0f;
        } else {
            sed_grade g = grade;
            const ActiveMass20 f = active_fractions(b.mass_a.data(), con.class_first, con.class_last);
            for (int k = 1; k <= num_class_max; ++k) g.grad_a(2, k) = f(k);
            sed_get_diam(g, class_size);
            b.d50 = g.d50_a(2);
        }
        b.w26 = 0.0f;
    }
}

namespace {

// The active-layer update; is_ad: the second form (one exchange over the whole increment
// with the active layer of step 8, no surface re-check or adjustment, no packing).
void active_update(sed_con_rec& con, const sed_i& set, sed_grade& grade, sed_c& hyd, sed_o& cap, sed_xs& xs,
                   const sed_sta& sta, const Fixed1<sed_class_size, num_class_max>& class_size, sed_t_mass_rec& mass,
                   std::string_view text, bool is_ad) {
    const float tol = con.mass_tol;
    const int first = std::max(con.class_first, 1);
    const int last = std::min(con.class_last, num_class_max);
    const int sand_first = std::max(con.class_sand_first, 1);
    const int coh_last = std::min(con.class_coh_last, num_class_max);
    // The increment always has at least one exchange step: with none, the inflow would
    // neither leave nor deposit.
    const int n = is_ad ? 1 : std::max(con.num_exch, 1);
    const float nf = static_cast<float>(n);
    auto in = [&](int k) -> float& { return mass.mass_in_a(k); };
    auto out = [&](int k) -> float& { return mass.mass_out_a(k); };
    active_increment inc;
    if (!is_ad) sed_log_bed_header(con, "Active layer", xs.node);

    // 3. Lateral mass and local loads.
    xs.lat_struc_mass_div_a = mass.mass_extra_a;
    active_local_loads(con, hyd, xs, mass);
    for (int k = 1; k <= num_class_all; ++k) xs.lat_mass_cum_a(k) += xs.lat_struc_mass_div_a(k);
    xs.el_min_inc_a = xs.el_min_a;

    // 4. Pass-through: the inflow and the bank-failure mass leave unchanged.
    if (xs.is_pass_through) {
        xs.mass_in_a = mass.mass_in_a;
        for (int k = 1; k <= num_class_all; ++k) {
            in(k) += mass.mass_bank_a(k);
            out(k) += in(k);
        }
        active_end_of_increment(con, set, grade, hyd, cap, xs, sta, class_size, mass, inc, !is_ad);
        return;
    }

    // 5. Inflow before the bank-failure mass; then the bank-failure mass joins it.
    xs.mass_in_a = mass.mass_in_a;
    for (int k = 1; k <= num_class_all; ++k) in(k) += mass.mass_bank_a(k);

    // 6-17. Capacity and cohesive rates.
    active_rates r;
    active_rates_of_increment(con, set, grade, hyd, cap, xs, sta, class_size, mass, r, n, text);

    // 18-21. Exchange set-up.
    const float tdd = con.dt / (nf * 24.0f);
    if (xs.is_bc_load) {
        // The section's inflow is its own capacity, passed on unchanged.
        in(num_class_all) = 0.0f;
        for (int k = 1; k <= num_class_max; ++k) in(k) = 0.0f;
        for (int k = first; k <= last; ++k) {
            in(k) = con.dt * r.g_rate_capacity_a(k) / 24.0f;
            in(num_class_all) += in(k);
        }
        xs.mass_in_a = mass.mass_in_a;
        mass.mass_out_a = mass.mass_in_a;
    }
    Fixed1<float, num_class_all> incoming;
    for (int k = first; k <= last; ++k) incoming(k) = (in(k) + xs.mass_held_a(k)) / nf;
    xs.mass_capacity_a.fill(0.0f);
    for (int k = 1; k <= num_class_all; ++k)
        for (int z = 1; z <= 4; ++z) xs.g_toff_zone_class_a(k, z) = 0.0f;
    const float area_total = xs.bed_area + xs.bed_area_out;
    const float bed_conv_frac = area_total > 0.0f ? xs.bed_area / area_total : 0.0f;
    const float bed_inside_move_frac =
        area_total > 0.0f ? std::min(std::max(xs.bed_area_inside / area_total, 0.0f), 1.0f) : 0.0f;
    const bool cohesive_set = set.is_cohesive_set;

    // 22-25. Exchange steps.
    // The second form exchanges once with the active layer's fractions of step 8.
    Fixed1<float, num_class_all> fa_ad;
    for (int k = 1; k <= num_class_max; ++k) fa_ad(k) = grade.grad_a(2, k);
    for (int s = 1; s <= n; ++s) {
        // 22. The active layer at its thickness for the step.
        Fixed1<float, num_class_all> fa = fa_ad;
        if (!is_ad) {
            const float* src = xs.inactive.mass_a.data();
            if (active_sum20(xs.surface.mass_a.data()) > tol) src = xs.surface.mass_a.data();
            else if (xs.is_bed_ly && xs.bed_ly_a.allocated() && xs.bed_ly_a.ubound() >= 1)
                src = xs.bed_ly_a(1).mass_a.data();
            active_gradation(active_fractions(src, con.class_first, con.class_last), grade, hyd, class_size);
            sed_active_surface_check(con, set, grade, hyd, xs, text);
            fa = surface_fractions(con, xs);
            if (cohesive_set) {
                const ActiveMass20 fc = active_fractions(xs.surface.mass_a.data(), con.class_first, coh_last);
                for (int k = 1; k <= num_class_max; ++k) r.frac_coh_a(k) = fc(k);
            }
            float fsum = 0.0f;
            for (int k = 1; k <= num_class_max; ++k) fsum += fa(k);
            if (fsum < tol) fa = active_fallback(xs);
        }
        Fixed1<float, num_class_all> temp_wt, temp_mov;

        // 23. Exchange of each class.
        for (int k = first; k <= last; ++k) {
            const float rate = r.g_rate_pot_a(k);
            const float f = fa(k);
            xs.mass_capacity_a(k) += rate * f / nf;
            for (int z = 1; z <= 4; ++z) xs.g_toff_zone_class_a(k, z) += cap.g_toff_zone_a(k, z) * f / nf;
            const float mc = rate * f * tdd;
            xs.mass_capacity_cum_a(k) += mc;
            float h = incoming(k) - mc;
            if (cohesive_set && k <= coh_last) {
                if (r.parth_delta > 0.0f) h = set.is_cohesive_jov6 ? -r.parth_delta : -r.parth_delta * r.frac_coh_a(k);
                else h = incoming(k) * r.krone_bed_coef_a(k);
            }
            if (xs.is_bc_load) continue;
            if (h > 0.0f) {
                // Deposition: the conveying bed's share into the cover, the rest overbank.
                const float dep = h * hyd.dep_eff_a(k);
                temp_wt(k) += dep;
                temp_mov(k) += dep * bed_inside_move_frac;
                const float d1 = dep * bed_conv_frac;
                xs.cover.mass_a(k) += d1;
                xs.cover.mass_total += d1;
                xs.mass_inside_cum_a(k) += d1;
                const float d2 = std::max(dep - d1, 0.0f);
                xs.mass_overbank_a(k) += d2;
                inc.layers(k) += d1;
                inc.overbank(k) += d2;
                out(k) += incoming(k) - d1 - d2;
                continue;
            }
            out(k) += incoming(k);
            if (xs.is_no_erosion) continue;
            // Mass-erosion split of a cohesive class into the coarser class m.
            int m = 0;
            float frac_norm = 1.0f;
            if (k < sand_first && xs.is_bed_ly && xs.num_bed_ly >= 1 && xs.bed_ly_a.allocated() &&
                xs.num_bed_ly <= xs.bed_ly_a.ubound()) {
                const sed_bed& top = xs.bed_ly_a(xs.num_bed_ly);
                if (top.is_mass_ero_class && top.mass_ero_class > k && top.mass_ero_class <= num_class_max) {
                    m = top.mass_ero_class;
                    frac_norm = 1.0f - r.frac_mass;
                }
            }
            float e = h * hyd.ero_eff_a(k);
            exner_detail::exner_overbank_reerosion(xs, k, e, bed_conv_frac, bed_inside_move_frac, out(k), temp_wt(k),
                                                   temp_mov(k), inc.overbank(k));
            if (!(e < 0.0f)) continue;
            float& sm = xs.surface.mass_a(k);
            // The eroded mass (positive) and its booking.
            const float taken = sm + e > 0.0f ? -e : sm;
            if (m > 0) {
                out(k) += taken * frac_norm;
                out(m) += taken * r.frac_mass;
            } else {
                out(k) += taken;
            }
            if (sm + e > 0.0f) sm += e;
            else sm = 0.0f;
            xs.surface.mass_total -= taken;
            temp_wt(k) -= taken;
            temp_mov(k) -= taken;
            xs.mass_inside_cum_a(k) -= taken;
            inc.layers(k) -= taken;
        }

        // 24. The active layer re-formed from the step's deposits.
        if (!is_ad) sed_active_surface_adj(con, set, grade, hyd, xs, text);

        // 25. Layer totals and the increment's bed change.
        float t_i = 0.0f, t_s = 0.0f;
        for (int k = 1; k <= num_class_max; ++k) {
            t_i += xs.inactive.mass_a(k);
            t_s += xs.surface.mass_a(k);
        }
        xs.inactive.mass_total = t_i;
        xs.surface.mass_total = t_s;
        for (int k = first; k <= last; ++k) {
            inc.bed(k) += temp_wt(k);
            inc.bed_move(k) += temp_mov(k);
        }
    }

    active_end_of_increment(con, set, grade, hyd, cap, xs, sta, class_size, mass, inc, !is_ad);
}

}  // namespace

void sed_exner_active(sed_con_rec& con, const sed_i& set, sed_grade& grade, sed_c& hyd, sed_o& cap, sed_xs& xs,
                      const sed_sta& sta, const Fixed1<sed_class_size, num_class_max>& class_size, sed_t_mass_rec& mass,
                      sed_qw_xs&, std::string_view text) {
    active_update(con, set, grade, hyd, cap, xs, sta, class_size, mass, text, false);
}

void sed_exner_active_ad(sed_con_rec& con, const sed_i& set, sed_grade& grade, sed_c& hyd, sed_o& cap, sed_xs& xs,
                         const sed_sta& sta, const Fixed1<sed_class_size, num_class_max>& class_size,
                         sed_t_mass_rec& mass, sed_qw_xs&, std::string_view text) {
    active_update(con, set, grade, hyd, cap, xs, sta, class_size, mass, text, true);
}

}  // namespace wep
