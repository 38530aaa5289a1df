// Set-up of a bed update (routines listed in exner_setup.h). The Thomas update runs the
// same preparation with its own differences (exner_setup_detail.h): one routine, the
// variant a parameter.
#include "sediment/exner_setup.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "core/state_reset.h"
#include "sediment/capacity.h"
#include "sediment/cohesive.h"
#include "sediment/exner_setup_detail.h"
#include "sediment/exner_shared.h"
#include "sediment/sed_class_arrays.h"
#include "sediment/sed_fractions.h"

namespace wep {

namespace exner_hooks {
std::function<bool(int32_t)> is_reach_pass_through_node;
}  // namespace exner_hooks
// The hook goes back to empty on a state reset.
WEP_KEEP_INITIAL(exner_hooks::is_reach_pass_through_node);

bool sed_exner_is_pass_through(const sed_con_rec& con, const sed_xs& xs) {
    if (xs.is_pass_through) return true;
    return con.is_pass_through_run && exner_hooks::is_reach_pass_through_node &&
           exner_hooks::is_reach_pass_through_node(xs.node);
}

namespace {

// Local loads of the section: the incoming group gains each load's mass of the
// increment. Only what a lateral-structure diversion takes is lateral-structure mass of the
// section (its diversion results); a boundary or lateral load is inflow, not diversion.
void exner_local_loads(const sed_con_rec& con, const sed_c& hyd, sed_xs& xs, sed_t_mass_rec& mass,
                       bool thomas_inline) {
    exner_detail::exner_each_local_load(xs, [&](const sed_load& load) {
        const bool taken = exner_detail::exner_is_series_load(load) || load.is_rc || (!thomas_inline && load.is_lw_div);
        if (!taken) return;
        const Fixed1<float, num_class_all> saved = mass.mass_in_a;
        exner_detail::exner_add_load(con, hyd, xs, load, mass);
        if (load.is_lw_div) {
            for (int k = 1; k <= num_class_all; ++k) xs.lat_struc_mass_div_a(k) += mass.mass_in_a(k) - saved(k);
        }
    });
}

#ifdef WEP_BOUNDS_CHECK
// The checked build's proof of what the bed updates' class loops rely on: the layers and
// the incoming mass hold nothing outside the classes in use.
void check_unused_classes_empty(int first, int last, const sed_xs& xs, const sed_t_mass_rec& mass) {
    for (int k = 1; k <= num_class_max; ++k) {
        if (k >= first && k <= last) continue;
        if (xs.cover.mass_a(k) != 0.0f || xs.surface.mass_a(k) != 0.0f || xs.inactive.mass_a(k) != 0.0f ||
            mass.mass_in_a(k) != 0.0f || xs.mass_bed_change_cum_a(k) != 0.0f) {
            std::fprintf(stderr, "bed update: class %d outside the classes in use (%d to %d) holds mass\n", k, first, last);
            std::abort();
        }
    }
}
#endif

}  // namespace

namespace exner_detail {

void exner_setup(const sed_con_rec& con, const sed_i& set, sed_grade& grade, sed_c& hyd, sed_o& cap, sed_xs& xs,
                 const sed_sta& sta, const Fixed1<sed_class_size, num_class_max>& class_size, sed_t_mass_rec& mass,
                 sed_exner_beg_out& out, bool thomas_inline, bool reads_active_diameters) {
    const float tol = con.mass_tol;
    const int first = std::max(con.class_first, 1);
    const int last = std::min(con.class_last, num_class_max);
    const int n = std::max(con.num_exch, 1);

    // 1-2. Switches, exposure factors, lateral mass of the increment.
    out.is_wt_non = false;
    out.is_pass_through = false;
    sed_fill(xs.armor_reduction_a, undefined);
    xs.armor_reduction = undefined;
    xs.lat_struc_mass_div_a = mass.mass_extra_a;

    // 3. Local loads.
    exner_local_loads(con, hyd, xs, mass, thomas_inline);
    if (thomas_inline) {
        sed_add_each(xs.lat_mass_cum_a, xs.lat_struc_mass_div_a);
    }

    // 4-5. Pass-through, else the bank-failure mass joins the inflow.
    xs.mass_in_a = mass.mass_in_a;
    if (sed_exner_is_pass_through(con, xs)) {
        for (int k = 1; k <= num_class_all; ++k) {
            mass.mass_in_a(k) += mass.mass_bank_a(k);
            mass.mass_out_a(k) = mass.mass_in_a(k);
        }
        out.is_pass_through = true;
        return;
    }
    sed_add_each(mass.mass_in_a, mass.mass_bank_a);

#ifdef WEP_BOUNDS_CHECK
    check_unused_classes_empty(first, last, xs, mass);
#endif
    // 6-8. Active-layer fractions.
    Fixed1<float, num_class_all>& fa = out.frac_active_a;
    sed_fill(fa, 0.0f);
    // The layers and loads hold nothing outside the classes in use (first..last): the sums
    // over those classes are the sums over all, and their fractions stay 0.
    float w = 0.0f;
    for (int k = first; k <= last; ++k) w += xs.cover.mass_a(k) + xs.surface.mass_a(k);
    if (w > tol) {
        for (int k = first; k <= last; ++k) fa(k) = (xs.cover.mass_a(k) + xs.surface.mass_a(k)) / w;
    } else if (xs.inactive.mass_total > tol) {
        fa = xs.frac_a;
    }
    if (!is_defined(xs.grad_active_last_a(1))) xs.grad_active_last_a = fa;
    out.wt_active = 0.0f;
    for (int k = first; k <= last; ++k) out.wt_active += fa(k);
    if (out.wt_active < tol) fa = xs.grad_active_last_a;

    // 9. Capacity of the active gradation: the actual copy and the potential copy (fractions 1).
    // (one unrolled run of copies into the record's second gradation)
#pragma GCC unroll 20
    for (int k = 1; k <= num_class_max; ++k) grade.grad_a(2, k) = fa(k);
    // The potential copy: the record's diameters and fines with every fraction 1 (its
    // fractions are set once; a section's call gives it the rest).
    thread_local sed_grade grade_pot = [] {
        sed_grade g;
        g.grad_a.fill(1.0f);
        return g;
    }();
    // The diameters of the three gradations are computed when someone reads them: the
    // caller, or the capacity (most sections' calls find them kept; the rest take a curve
    // walk and powers each).
    const bool has_diameters = reads_active_diameters || sed_trans_pot_reads_diameters(set);
    if (has_diameters) {
        sed_get_diam_kept(grade, class_size, xs.diam_active_kept);
        grade_pot.d90_a = grade.d90_a;
        grade_pot.d84_a = grade.d84_a;
        grade_pot.d65_a = grade.d65_a;
        grade_pot.d50_a = grade.d50_a;
        grade_pot.d16_a = grade.d16_a;
        grade_pot.d10_a = grade.d10_a;
        grade_pot.fines_ppm = grade.fines_ppm;
    }
    sed_trans_pot(con, set, sta, grade, grade_pot, hyd, cap, class_size);

    // 10-11. Load fractions and the capacity by class. The potential is copied whole (the
    // Copeland update reads it by class); the capacity rate, which the updates read over
    // the classes in use only, is computed there and is 0 outside them.
    float total_in = 0.0f;
    for (int k = first; k <= last; ++k) total_in += mass.mass_in_a(k);
#pragma GCC unroll 20
    for (int k = 1; k <= num_class_max; ++k) out.g_rate_pot_a(k) = cap.cap(2, k, 0);
    sed_fill(out.g_rate_capacity_a, 0.0f);
    for (int k = first; k <= last; ++k) {
        const float f_load = total_in > 0.0f ? mass.mass_in_a(k) / total_in : 0.0f;
        out.g_rate_capacity_a(k) =
            (fa(k) * mod_sed::capacity_with_bed_frac + f_load * mod_sed::capacity_with_load_frac) * out.g_rate_pot_a(k);
    }

    // 12-14.
    if (has_diameters) {
        hyd.d90_active = grade.d90_a(2);
        hyd.d65_active = grade.d65_a(2);
        hyd.d50_active = grade.d50_a(2);
    }
    const float dt = con.dt;
    out.time_delta_day = dt / (static_cast<float>(n) * 24.0f);
    out.wt_trans = 0.0f;
    out.wt_mass_in = 0.0f;
    sed_fill(out.ly_wt_fines_a, 0.0f);
    const bool cohesive = con.is_cohesive && set.is_cohesive_set;
    out.ngs_start_norm = cohesive ? con.class_sand_first : con.class_first;
    for (int k = std::max(out.ngs_start_norm, 1); k <= last; ++k) out.ly_wt_supply_a(k) = out.g_rate_capacity_a(k);

    // 15. An equilibrium-load section starts from no inflow.
    if (xs.is_bc_load) {
        mass.mass_in_a.fill(0.0f);
        xs.mass_in_a.fill(0.0f);
    }

    // 16. Cohesive classes.
    if (cohesive) {
        const int coh_last = std::min(con.class_coh_last, num_class_max);
        const float tdd = out.time_delta_day;
        out.parth_delta = 0.0f;
        const float area = xs.bed_area + xs.bed_area_out;
        const float vol = area * hyd.depth_a(2);
        if (thomas_inline) hyd.dep_eff_a.fill(1.0f);
        for (int k = first; k <= coh_last; ++k) {
            if (!set.is_cohesive_jov6) {
                hyd.dep_eff_a(k) = 1.0f;
                hyd.ero_eff_a(k) = 1.0f;
            }
            const float in_held = mass.mass_in_a(k) + xs.mass_held_a(k);
            out.mass_in_vol_a(k) = hyd.q > 0.0f ? in_held / (hyd.q * 86400.0f) * vol : 0.0f;
        }
        const bool erosion = xs.krone_shear <= hyd.shear_stress;
        if (erosion) {
            out.parth_delta = sedlibparthenaides(hyd.shear_stress, xs.krone_shear, xs.krone_mass, xs.erosion_rate,
                                                 xs.mass_rate, area, dt / static_cast<float>(n))
                                  .mass;
            float cover_total = 0.0f;
            for (int k = 1; k <= num_class_max; ++k) cover_total += xs.cover.mass_a(k);
            xs.cover.mass_total = cover_total;
            Fixed1<float, num_class_max> f20;
            const sed_ly& src = cover_total > tol ? xs.cover : xs.inactive;
            sed_fraction(src.mass_a.data(), out.wt_non, f20, first, coh_last, out.is_wt_non);
            for (int k = 1; k <= num_class_max; ++k) out.frac_coh_a(k) = f20(k);
        } else {
            // A section without velocity holds its water indefinitely.
            const float vel = hyd.vel_a(2);
            const float travel_time = vel > 0.0f ? 0.5f * (xs.length_us + xs.length_ds) / vel : undefined;
            sed_krone(con, travel_time, set, sta, hyd, cap, class_size, xs.krone_shear, out.krone_bed_coef_a);
        }
        for (int k = first; k <= coh_last; ++k) {
            const float in_held = mass.mass_in_a(k) + xs.mass_held_a(k);
            if (erosion) {
                if (set.is_cohesive_jov6) {
                    out.ly_wt_supply_a(k) = tdd > 0.0f ? std::max(out.parth_delta / tdd - in_held, 0.0f) : 0.0f;
                } else {
                    out.ly_wt_supply_a(k) = tdd > 0.0f ? out.parth_delta * out.frac_coh_a(k) / tdd : 0.0f;
                }
                out.g_rate_capacity_a(k) = thomas_inline ? out.ly_wt_supply_a(k) : in_held + out.ly_wt_supply_a(k);
            } else {
                const float v = tdd > 0.0f ? std::max(in_held - in_held * out.krone_bed_coef_a(k) / tdd, 0.0f) : 0.0f;
                out.g_rate_capacity_a(k) = v;
                out.ly_wt_supply_a(k) = v;
            }
        }
    }

    // 17. Exchange-step masses and the transfer weight.
    for (int k = first; k <= last; ++k) {
        const float in_held = mass.mass_in_a(k) + xs.mass_held_a(k);
        out.wt_mass_in += in_held;
        out.mass_incoming_a(k) = in_held / static_cast<float>(n);
        out.mass_capacity_a(k) = out.g_rate_capacity_a(k) * out.time_delta_day;
        out.ly_wt_trans_a(k) = out.ly_wt_supply_a(k) * out.time_delta_day;
        const float deficit = out.ly_wt_trans_a(k) - out.mass_incoming_a(k);
        if (deficit > 0.0f && xs.frac_a(k) > 0.0f) out.wt_trans = std::max(out.wt_trans, deficit / xs.frac_a(k));
    }
}

}  // namespace exner_detail

void sed_exner_beg(const sed_con_rec& con, const sed_i& set, sed_grade& grade, sed_c& hyd, sed_o& cap, sed_xs& xs,
                   const sed_sta& sta, const Fixed1<sed_class_size, num_class_max>& class_size, sed_t_mass_rec& mass,
                   sed_exner_beg_out& out, std::string_view) {
    exner_detail::exner_setup(con, set, grade, hyd, cap, xs, sta, class_size, mass, out, false, true);
}

}  // namespace wep
