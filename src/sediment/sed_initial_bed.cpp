// Initial bed of the sediment sections: gradations and thicknesses to masses by class.
#include "sediment/sed_initial_bed.h"

#include <algorithm>

#include "sediment/exner_layers.h"
#include "sediment/sed_cursor.h"
#include "sediment/sed_cv_geometry.h"
#include "sediment/sed_fractions.h"
#include "sediment/sed_startup.h"
#include "services/mod_writ.h"
#include "state/mod_data.h"

namespace wep {

namespace {

// The section results that the transport, bed change, dredging and output fill.
void clear_results(sed_xs& sx) {
    for (Fixed1<float, num_class_all>* a :
         {&sx.mass_out_a, &sx.mass_in_a, &sx.mass_bed_change_a, &sx.mass_bed_change_cum_a, &sx.mass_bed_change_move_a,
          &sx.mass_bed_change_cum_move_a, &sx.mass_out_cum_a, &sx.mass_in_cum_a, &sx.mass_capacity_a,
          &sx.mass_capacity_cum_a, &sx.armor_reduction_a, &sx.long_cum_mass_change_a, &sx.long_cum_mass_mov_lim_a,
          &sx.lat_struc_mass_div_a})
        a->fill(0.0f);
    for (float* v : {&sx.mass_bed_cum_max, &sx.mass_bed_cum_min, &sx.frac_move, &sx.area_inside_move,
                     &sx.area_conv_move, &sx.area_total, &sx.armor_reduction, &sx.fall_vel, &sx.cover_thickness,
                     &sx.subsurface_thickness, &sx.inactive_thickness, &sx.active_thickness, &sx.dredge,
                     &sx.dredge_cum, &sx.subsurface_total, &sx.inactive_total})
        *v = 0.0f;
    if (sx.is_bed_ly)
        for (int32_t j = 1; j <= std::min<int32_t>(sx.num_bed_ly_alloc, sx.bed_ly_a.ubound()); ++j) {
            sx.bed_ly_a(j).thick_max = 0.0f;
            sx.bed_ly_a(j).d50 = 0.0f;
        }
}

// The masses of one section of a segment walk.
void section_bed(const job_c& job, sed_con_rec& con, const sed_i& set, sed_xs& sx,
                 const Fixed1<sed_class_size, num_class_max>& class_size_a, const sed_t_mass_rec& mass) {
    const int first = std::max(con.class_first, 1), last = std::min(con.class_last, num_class_max);
    // 1. Base layer: the share of the fractions assigned to classes, and its depth.
    float d = 0.0f, f = 0.0f, f0 = 0.0f;
    if (!sx.is_ly_restart) {
        for (int k = 1; k <= last; ++k) f += sx.inactive.mass_a(k);
        f0 = 1.0f - f;
        d = sx.depth_bed_max;
    } else {
        d = sx.inactive.thickness;
        float w = 0.0f;
        for (int k = 1; k <= num_class_max; ++k) w += sx.inactive.mass_a(k);
        w = std::max(w, con.mass_tol);
        for (int k = 1; k <= num_class_max; ++k) sx.inactive.mass_a(k) /= w;
        f = 1.0f;
        f0 = 0.0f;
    }
    // 2. D90 of the base gradation.
    {
        Fixed1<float, num_class_max> frac;
        sed_fraction(sx.inactive.mass_a.data(), 0.0f, frac, first, last, false);
        sed_grade g;
        for (int s = 1; s <= 3; ++s)
            for (int k = 1; k <= num_class_max; ++k) g.grad_a(s, k) = frac(k);
        sed_get_diam(g, class_size_a);
        sx.d90_bed = g.d90_a(1);
    }
    // 3.-5. Bed areas and volume of the control volume, with their start copies.
    sed_xsec_bed_area(mass.nxs, mass.nxs_us, mass.nxs_ds, sx);
    sx.bed_area_0 = sx.bed_area;
    sx.bed_area_b_0 = sx.bed_area_out;
    const float a = sx.bed_area;
    sed_xsec_volume(mass.nxs, mass.nxs_us, mass.nxs_ds, sx, false);
    sx.volume_0 = sx.vol_cv;
    // 6.-7. Inactive layer below the user layers.
    const float b = sed_depth_bed_layers(sx);
    const float di = std::max(d - b, 0.0f);
    const sed_layer_measure mi = sed_depth_uw_inactive(con, set, sx);
    const float m_i = a * di * mi.unit_wt;
    float total = 0.0f;
    for (int k = 1; k <= last; ++k) {
        sx.inactive.mass_a(k) *= m_i * f;
        total += sx.inactive.mass_a(k);
    }
    sx.inactive.mass_total = total;
    // 8. User bed layers.
    if (sx.is_bed_ly) sed_data_init5_bed(job, con, set, sx);
    // 9. Cover layer (a restart's surface layer first becomes the cover under active-layer sorting).
    bool is_cover = false;
    if (sx.is_ly_restart) {
        if (con.is_active_layer) sx.cover = sx.surface;
        is_cover = true;
    } else {
        is_cover = sx.cover.thickness > con.mass_tol;
    }
    if (is_cover) {
        d = sx.cover.thickness;
        float w = sx.cover.unit_wt;
        for (int k = 1; k <= num_class_max; ++k) w += sx.cover.mass_a(k);
        if (w > 0.0f) {
            for (int k = 1; k <= num_class_max; ++k) sx.cover.mass_a(k) /= w;
            sx.cover.unit_wt /= w;
        }
        f = 1.0f;
        f0 = 0.0f;
    }
    // 10. Cover masses; the share of the base not assigned to classes does not move.
    const sed_layer_measure mc = sed_depth_uw_cover(con, set, sx);
    const float m_c = a * d * mc.unit_wt;
    sx.mass_non_mov = f0 * m_c;
    total = 0.0f;
    for (int k = 1; k <= last; ++k) {
        sx.cover.mass_a(k) *= m_c * f;
        total += sx.cover.mass_a(k);
    }
    sx.cover.mass_total = total;
    // 11. Active-layer sorting starts with the cover as the surface layer.
    if (con.is_active_layer) {
        sx.surface.mass_a = sx.cover.mass_a;
        sx.surface.unit_wt = sx.cover.unit_wt;
        sx.surface.mass_total = sx.cover.mass_total;
        sx.cover.mass_a.fill(0.0f);
        sx.cover.unit_wt = 0.0f;
        sx.cover.mass_total = 0.0f;
    }
}

}  // namespace

void sed_data_init5_bed(const job_c& /*job*/, const sed_con_rec& con, const sed_i& /*set*/, sed_xs& sx) {
    const int last = std::min(con.class_last, num_class_max);
    const float a = sx.bed_area;
    for (int32_t j = 1; j <= std::min<int32_t>(sx.num_bed_ly, sx.bed_ly_a.ubound()); ++j) {
        sed_bed& bl = sx.bed_ly_a(j);
        const float t = std::max(bl.thickness, 0.0f);
        sed_ly work;
        work.mass_a = bl.mass_a;
        work.unit_wt = bl.unit_wt;
        sed_depth_uw_layer(con, sx, work);
        const float m = a * t * work.unit_wt_calc;
        bl.mass_total = m;
        sx.inactive.mass_total = 0.0f;
        for (int k = 1; k <= last; ++k) bl.mass_a(k) *= m;
    }
}

void sed_data_init5(const job_c& job, sed_con_rec& con, Array1<sed_i>& sed_i_a, Array1<sed_xs>& sed_xs_a,
                    const Fixed1<sed_class_size, num_class_max>& class_size_a, sed_t_mass_rec& mass) {
    // Run-wide start.
    con.time_beg = 0.0f;
    con.time_total = 0.0f;
    for (int32_t p = 1; p <= std::min<int32_t>(job.num_prof, con.prof_dur_a.ubound()); ++p)
        con.time_total += con.prof_dur_a(p);
    mod_writ::mwr_set_sed_time_total();
    mod_writ::is_sed_writ_adj = true;
    if (con.prof_inc_a.allocated() && con.prof_inc_a.ubound() >= 1) con.dt = con.prof_inc_a(1);
    for (int32_t s = 1; s <= std::min<int32_t>(job.num_xs, sed_xs_a.ubound()); ++s) clear_results(sed_xs_a(s));

    // Every section along its segment; a bridge's internal sections are passed over.
    for (int32_t t = 1; t <= std::min<int32_t>(con.num_sed_tran, con.tran_a.ubound()); ++t) {
        con.i_sed_tran = t;
        const sed_tran& tran = con.tran_a(t);
        if (tran.num_sec < 1) continue;
        sed_t_ct ct;
        sed_tran_init(tran, ct);
        while (!ct.is_end) {
            sed_us_ds_pt(con, ct, sed_i_a, mass);
            section_bed(job, con, sed_i_a(ct.nsi), sed_xs_a(ct.nxs), class_size_a, mass);
            sed_tran_inc(tran, ct, sed_i_a, ct.is_br_pass_ds ? 3 : 1);
        }
    }
    sed_data_init5_lw(job, con, mod_data::l_weir_i_a);
}

}  // namespace wep
