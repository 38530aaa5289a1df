// Geometry of a sediment control volume and the start of a computation increment.
//
//   sed_xsec_bed_area  the three bed areas of a section's control volume from its own
//                      widths and lengths and those of its neighbours (a full-width strip
//                      across an adjacent bridge)
//   sed_xsec_volume    the control volume's water volume below the measuring elevation
//   sed_xsec_volumes   that of every section along the segments, from the areas as they
//                      stand (vol_cv)
//                      from the section's old or new region areas and its neighbours' old
//   sed_xsec_width     the conveying, non-conveying active and inside widths of the bed
//                      from the wetted slices of the section hydraulics
//   sed_xs_beg         increment start: clears the increment's outgoing mass (the lateral
//                      group stays for the bed update, which books it),
//                      recomputes the bed areas and rescales the layer masses by the change
//                      of conveying bed area, inactive fractions and layer totals,
//                      entrainment and deposition factors, fall velocities (a class's
//                      kept from its last inputs: the same at every section of a step)
//   sed_c_slices       copies the wetted slices and water edges of a flow distribution
//                      into the section hydraulics record (called by sed_q_dist)
//   sed_c_copy_used    copies a section hydraulics record with its slice tables only as far
//                      as they are in use (num_slice): every reader stops there, and the
//                      full tables are most of the record; without its slices (a record
//                      whose widths are never taken) it holds none (num_slice 0)
//   sed_entrain_factor the entrainment factor of a control volume of a mean length over a depth
//
// Module data read: mod_sed::sed_xs_a (widths, lengths and areas of the neighbours by
// index), mod_data::node_a (the sections across a bridge), mod_sed::is_comp_br,
// depth_grain_multiplier_a, g_spec_g_a. Written: only the records passed in.
//
// Field names of the control-volume rules in this model (rule name -> field):
//   sed_xs: width_active -> width_act_conv, width_dep -> width_act_out, bed_area_active ->
//     bed_area, bed_area_dep -> bed_area_out, bed_area_inside_move -> bed_area_inside,
//     area_old_a / area_new_a -> area_max_a / area_max_new_a (1 total, 2 left overbank,
//     3 channel, 4 right overbank), vol_old / vol_new -> vol_cv / vol_cv_new, is_br_us /
//     is_br_ds -> is_br_pass_us / is_br_pass_ds, length_trav_us / length_trav_ds ->
//     length_us_cv / length_ds_cv, frac_inactive_a -> frac_a (1..20), frac_inactive_total
//     -> frac_a(21), class_coarse -> class_coarse, the cover's mass_noncoh ->
//     mass_total_noncoh; the class slots rescaled end at sed_xs.class_max (class_last when
//     it is below 1).
//   sed_c: depth_eff -> eff_depth_a(2), vel -> vel_a(2), depth_eq -> depth_equil,
//     mass_avail -> wt_trans_max, entrain_a -> ero_eff_a, decay_a -> dep_eff_a.
//   sed_sta: sta_l / sta_r -> ls_sed / rs_sed, seg_a / num_seg / is_multi_seg ->
//     mov_range_a / num_mov_range / is_multi_range.
//   sed_con: class_first_noncoh -> class_sand_first.
//
// Across a bridge the far neighbour is the section of the node beyond the bridge node, or,
// when that node carries none (a lateral-structure node beside the bridge), of the nearest
// node further on in the same reach. A missing neighbour (index below 1) contributes no
// width and no area; an area at or
// above 1e38 counts as 0. A previous conveying bed area that is not positive (or a new
// one that is undefined) leaves the layer masses unchanged; an entrainment or deposition
// factor whose depth or velocity is not positive takes its limit 1.
// Units: ft, ft2, ft3, tons, ft/s.
#pragma once

#include <cstdint>

#include "hydraulics/hyd_records.h"
#include "state/mod_sed.h"
#include "sediment/sed_formula_records.h"

namespace wep {

void sed_xsec_bed_area(int32_t nxs, int32_t nxs_us, int32_t nxs_ds, sed_xs& sx);
void sed_xsec_volume(int32_t nxs, int32_t nxs_us, int32_t nxs_ds, sed_xs& sx, bool is_new);
void sed_xsec_volumes(sed_con_rec& con);
void sed_xsec_width(const sed_i& set, const sed_c& c, const sed_sta& sta, sed_xs& sx);
void sed_xs_beg(const sed_con_rec& con, const sed_i& set, sed_grade& grade, sed_c& c, sed_o& out, sed_xs& sx,
                const Fixed1<sed_class_size, num_class_max>& class_size_a, const sed_sta& sta, sed_t_mass_rec& mass);

void sed_c_slices(const xs_o& o, sed_c& c);
void sed_c_copy_used(const sed_c& from, sed_c& to, bool with_slices = true);

// 1 for x > 100, else min(1.367879 - exp(-x), 1), with x = mean length / (30 depth); the
// limit 1 when depth <= 0.
float sed_entrain_factor(float mean_length, float depth);

}  // namespace wep
