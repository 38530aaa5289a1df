// Initial bed of the sediment sections: the gradations and thicknesses of the input
// turned into masses by grain class, per layer, over each section's control volume.
//
//   sed_data_init5      the run-wide clock values, cleared section results, then along
//                       every transport segment: D90 of the base gradation, bed areas and
//                       volume of the control volume (with their start copies), inactive
//                       and cover masses (or a restart's masses), user bed layers, the
//                       surface layer under active-layer sorting; then the lateral-structure
//                       maps (sed_data_init5_lw)
//   sed_data_init5_bed  the user bed layers of one section from fractions to masses
//
// Module data read: mod_sed::unit_weight_tons_a, class_size_a, sed_con (class range,
// mass_tol, sorting switches, profile durations and increments); written: sed_con clock
// (time_beg, time_total, dt, i_sed_tran), mod_writ::is_sed_writ_adj, the sed_xs records and
// mod_sed::sed_t_mass (the neighbour words).
//
// Field names of these rules in this model (rule name -> field): sed_layer.frac_a ->
// sed_ly.mass_a, mass -> mass_total, unit_wt_b -> unit_wt_calc; sed_xs.bed_area_b ->
// bed_area_out, volume -> vol_cv, is_bed_restart -> is_ly_restart, num_bed_ly_max ->
// num_bed_ly_alloc; sed_con.duration_a / dt_prof_a -> prof_dur_a / prof_inc_a,
// is_sort_active -> is_active_layer. The two accumulators of a user bed layer after its
// thickness are sed_bed.thick_max and d50.
// Masses tons, lengths ft, areas ft2, unit weights tons/ft3, times h.
#pragma once

#include "core/array.h"
#include "state/mod_sed.h"
#include "state/node.h"

namespace wep {

void sed_data_init5(const job_c& job, sed_con_rec& con, Array1<sed_i>& sed_i_a, Array1<sed_xs>& sed_xs_a,
                    const Fixed1<sed_class_size, num_class_max>& class_size_a, sed_t_mass_rec& mass);
void sed_data_init5_bed(const job_c& job, const sed_con_rec& con, const sed_i& set, sed_xs& sx);

}  // namespace wep
