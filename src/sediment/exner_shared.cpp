// The pieces the bed updates share at the end of an increment (routines listed in
// exner_shared.h).
#include "sediment/exner_shared.h"

#include <algorithm>
#include <cmath>

#include "sediment/exner_layers.h"
#include "sediment/sed_class_arrays.h"
#include "sediment/sed_fractions.h"
#include "sediment/sed_binary_file.h"
#include "sediment/sed_results.h"
#include "state/mod_hdf_output.h"
#include "state/topology.h"

namespace wep {

namespace exner_detail {

void exner_hold_back(const sed_con_rec& con, sed_xs& xs, sed_t_mass_rec& mass) {
    sed_fill(xs.mass_held_a, 0.0f);
    const float res = xs.residence_hours;
    if (!(xs.is_hold_back && con.dt < res && res < defined_limit)) return;
    const float ratio = std::min(std::max(1.0f - con.dt / res, 0.0f), 1.0f);
    for (int k = std::max(con.class_first, 1); k <= std::min(con.class_last, num_class_max); ++k) {
        const float held = std::max(ratio * mass.mass_out_a(k), 0.0f);
        xs.mass_held_a(k) = held;
        mass.mass_out_a(k) -= held;
    }
}

float exner_outflow_total(const sed_con_rec& con, sed_t_mass_rec& mass) {
    float out_total = 0.0f;
    for (int k = std::max(con.class_first, 1); k <= std::min(con.class_last, num_class_max); ++k)
        out_total += mass.mass_out_a(k);
    mass.mass_out_a(num_class_all) = out_total;
    return out_total;
}

void exner_layer_copies(sed_xs& xs) {
    for (int k = 1; k <= num_class_max; ++k) {
        xs.subsurface_a(k) = xs.surface.mass_a(k);
        xs.inactive_a(k) = xs.inactive.mass_a(k);
    }
    xs.subsurface_a(num_class_all) = xs.surface.unit_wt;
    xs.inactive_a(num_class_all) = xs.inactive.unit_wt;
    xs.subsurface_total = xs.surface.mass_total;
    xs.inactive_total = xs.inactive.mass_total;
}

namespace {

// The layer results that someone reads before the next bed update of the section writes
// them again: the result file's buffers take theirs after every update, the binary result
// file on its result steps only. The layer measures are taken on every update.
sed_layer_results_use layer_results_read(const sed_con_rec& con) {
    sed_layer_results_use use = sed_pack_layer_results_use();
    if (sed_qw_is_due(con)) {
        const sed_out_switch& s = con.out_a;
        use.diameters = use.diameters || s.is_out_d50_csi || s.is_out_d50_ai || s.is_out_d90_d10_csi ||
                        s.is_out_d90_d10_ai;
        use.fall_vel = use.fall_vel || s.is_hdf_fall_vel || s.is_hdf_fall_vel_gr;
    }
    return use;
}

}  // namespace

void exner_layer_results(const sed_con_rec& con, const sed_i& set, const sed_grade& grade, const sed_c& hyd,
                         const sed_o& cap, sed_xs& xs, const Fixed1<sed_class_size, num_class_max>& class_size) {
    (void)grade;
    const sed_layer_results_use use = layer_results_read(con);
    if (use.diameters) {
        const float* layers[3] = {xs.cover.mass_a.data(), xs.subsurface_a.data(), xs.inactive_a.data()};
        Fixed1<float, num_class_max> f, f_prev;
        sed_diameters d;
        const sed_curve_sizes sizes = sed_diam_curve_sizes(class_size);
        for (int l = 1; l <= 3; ++l) {
            sed_fraction(layers[l - 1], 0.0f, f, con.class_first, con.class_last, false);
            // A layer of the composition of the one above (both empty, mostly) has its diameters.
            if (l == 1 || !(f == f_prev)) d = sed_diam_of_fractions_kept(f, sizes, xs.diam_layer_kept(l));
            f_prev = f;
            xs.diam_a(l, 1) = d.d50;
            xs.diam_a(l, 2) = d.d90;
            xs.diam_a(l, 3) = d.d10;
            xs.diam_a(l, 4) = d.d84;
            xs.diam_a(l, 5) = d.d16;
        }
    }
    // The measures also set the layers' total masses and unit weights, which the next
    // update reads.
    xs.cover_thickness = sed_depth_uw_cover(con, set, xs).thickness;
    xs.inactive_thickness = sed_depth_uw_inactive(con, set, xs).thickness;
    xs.active_thickness = hyd.active_depth;
    xs.fall_vel_a = cap.w_fall_a;
    if (use.fall_vel) {
        // Fall velocity weighted by the material that passed the section.
        float passed[num_class_max];
        for (int k = 1; k <= num_class_max; ++k) passed[k - 1] = xs.mass_in_a(k) + xs.mass_out_a(k);
        Fixed1<float, num_class_max> f_passed;
        sed_fraction(passed, 0.0f, f_passed, con.class_first, con.class_last, false);
        xs.fall_vel = 0.0f;
        for (int k = std::max(con.class_first, 1); k <= std::min(con.class_last, num_class_max); ++k)
            xs.fall_vel += f_passed(k) * xs.fall_vel_a(k);
    }
}

void exner_pack(const sed_con_rec& con, const sed_i& set, const sed_c& hyd, const sed_o& cap, const sed_xs& xs,
                const sed_sta& sta, const sed_t_mass_rec& mass) {
    if (!mod_hdf_output::is_use_hdf5_sed) return;
    int32_t ics = 0;
    if (xs.node >= 1 && mod_ibc::node2ics.allocated() && xs.node <= mod_ibc::node2ics.ubound())
        ics = mod_ibc::node2ics(xs.node);
    if (sed_results_step_packs()) sed_exner_hdf_pack(con, set, ics, hyd, cap, xs, sta, mass);
    else sed_exner_hdf_running_sums(con, ics, xs);
}

float exner_overbank_share(sed_xs& xs, int k, float e, float bed_conv_frac) {
    float d = e * (1.0f - bed_conv_frac);
    if (std::fabs(d) > xs.mass_overbank_a(k)) {
        d = -xs.mass_overbank_a(k);
        xs.mass_overbank_a(k) = 0.0f;
    } else {
        xs.mass_overbank_a(k) -= std::fabs(d);
    }
    return d;
}

float exner_concentration(float out, float dt, float q) {
    return (dt > 0.0f && q > 0.0f) ? out / dt / (q * 3600.0f) * 907184000.0f / 28.31685f : 0.0f;
}

}  // namespace exner_detail

}  // namespace wep
