// Sediment part of the HDF5 results (modules mod_hdf_output and mod_hdf, continued from
// mod_hdf_output.h and mod_hdf.h): the per-cross-section sediment result buffers, the
// sediment variable tables of the sediment run routines, and the sediment identifiers of
// one output block (`ob_sed_hdf`, member `sed` of `ob_hdf`).
//
//   mod_hdf_sed_real_init(is_bank)   every result buffer (the bank buffers only with the
//                                    bank model), sized from hdf_c.num_xs and
//                                    hdf_c.num_sed_class, all zero; no earlier storage freed
//   mod_hdf_sed_real_old_init()      hdf_sed_real_a (num_sed_real_var x num_xs) and its
//                                    name table (2 x num_sed_real_var), not zeroed
//   mod_hdf_sed_gr_init()            hdf_sed_gr_a (num_sed_class x num_sed_gr_var x
//                                    num_sed_node) and its name table (2 x 0..num_sed_gr_var)
//   mod_hdf_ob_sed_gr_init(b, n)     nothing (kept for the calling sequence)
//
// Buffers are filled in the plan's output units (the packing converts; see
// sediment/sed_results.h): lengths ft or m, areas sq ft or m2, flows cfs or m3/s, masses
// tons or tonnes (volumes ft3 or m3 in volume mode), diameters mm. Index 1..num_xs is the
// output cross-section index (mod_ibc::node2ics). In the class buffers columns 1..N are
// the grain classes in use in order and column N + 1 their total (N = hdf_c.num_sed_class;
// N = 0 gives the one total column); the diameter buffers have columns D10, D16, D50,
// D84, D90; hdf_sed_g_toff_zone_class_a is (xs, class column, zone U/M/L/B).
// A negative count gives a zero extent.
#pragma once

#include <hdf5.h>

#include <array>
#include <cstdint>
#include <string>

#include "core/array.h"

namespace wep {

// Sediment identifiers of one output block. An entry is 0 while its dataset does not
// exist. Class arrays: entries 1..N the classes in use, entry N + 1 the "All" dataset.
struct ob_sed_hdf {
    hid_t sed_space_id = 0;                 // 2-D file dataspace shared by the datasets
    std::array<hsize_t, 2> sed_dims{0, 0};  // cross sections, output times
    hid_t sed_mem_space_id = 0;             // 1-D memory dataspace of one row
    hid_t sed_se_grp_id = 0;                // "Cross Section SE"
    hid_t sed_xs_grp_id = 0;                // "Cross Sections" (used while laying out)
    hid_t bottom_id = 0, bottom_delta_id = 0, eff_bottom_id = 0, eff_bottom_delta_id = 0, frac_move_id = 0,
          area_inside_move_id = 0, area_conv_move_id = 0, area_total_id = 0;
    std::array<hid_t, 22> mass_out_id{}, mass_in_id{}, mass_out_cum_id{}, mass_in_cum_id{}, mass_bed_change_cum_id{},
        mass_bed_change_id{}, mass_bed_change_cum_move_id{}, mass_bed_change_move_id{}, mass_capacity_id{},
        mass_capacity_cum_id{}, long_cum_mass_change_id{}, long_cum_mass_mov_lim_id{}, lat_struc_mass_div_id{},
        lat_struc_mass_div_cum_id{}, cover_id{}, subsurface_id{}, inactive_id{};
    hid_t cover_thickness_id = 0, subsurface_thickness_id = 0, inactive_thickness_id = 0;
    std::array<hid_t, 6> cover_diam_id{}, subsurface_diam_id{}, inactive_diam_id{};  // 1..5: d10 d16 d50 d84 d90
    std::array<hid_t, 22> armor_reduction_id{};
    hid_t dredge_id = 0, dredge_cum_id = 0;
    std::array<std::array<hid_t, 5>, 22> g_toff_zone_class_id{};  // [class][zone 1..4]
    std::array<hid_t, 22> bank_id{}, bank_cum_id{}, bank_long_cum_id{};
    hid_t bank_failure_l_id = 0, bank_failure_r_id = 0, bank_failure_l_cum_id = 0, bank_failure_r_cum_id = 0,
          bank_toe_l_id = 0, bank_toe_r_id = 0, bank_toe_l_cum_id = 0, bank_toe_r_cum_id = 0, bank_toe_sta_l_id = 0,
          bank_toe_sta_r_id = 0, bank_toe_elv_l_id = 0, bank_toe_elv_r_id = 0, bank_top_sta_l_id = 0,
          bank_top_sta_r_id = 0, bank_top_elv_l_id = 0, bank_top_elv_r_id = 0, bank_fos_l_id = 0, bank_fos_r_id = 0,
          bank_gw_id = 0;
    hid_t move_toe_sta_l_id = 0, move_toe_sta_r_id = 0, move_toe_elv_l_id = 0, move_toe_elv_r_id = 0, residue_id = 0,
          obs_id = 0;
    std::array<hid_t, 22> concentration_id{}, fall_vel_id{};
    hid_t discharge_id = 0, mann_n_ch_id = 0, froude_ch_id = 0, wsel_id = 0, slope_id = 0, eff_depth_id = 0,
          eff_width_id = 0, shear_vel_id = 0, shear_stress_id = 0, hyd_rad_id = 0, q_id = 0, vel_id = 0,
          temperature_id = 0;
};

namespace mod_hdf_output {

// Section values (num_xs).
extern Array1<float> hdf_sed_bottom_a, hdf_sed_bottom_delta_a, hdf_sed_eff_bottom_a, hdf_sed_eff_bottom_delta_a,
    hdf_sed_frac_move_a, hdf_sed_area_inside_move_a, hdf_sed_area_conv_move_a, hdf_sed_area_total_a;
extern Array1<float> hdf_sed_cover_thickness_a, hdf_sed_subsurface_thickness_a, hdf_sed_inactive_thickness_a;
extern Array1<float> hdf_sed_dredge_a, hdf_sed_dredge_cum_a, hdf_sed_obs_a;
extern Array1<float> hdf_sed_mann_n_ch_a, hdf_sed_froude_ch_a, hdf_sed_wsel_a, hdf_sed_slope_a, hdf_sed_eff_depth_a,
    hdf_sed_eff_width_a, hdf_sed_shear_vel_a, hdf_sed_shear_stress_a, hdf_sed_hyd_rad_a, hdf_sed_q_a, hdf_sed_vel_a,
    hdf_sed_temperature_a, hdf_sed_discharge_a;
extern Array1<float> hdf_sed_move_toe_sta_l_a, hdf_sed_move_toe_sta_r_a, hdf_sed_move_toe_elv_l_a,
    hdf_sed_move_toe_elv_r_a;
// By class (num_xs, N + 1).
extern Array2<float> hdf_sed_mass_in_a, hdf_sed_mass_out_a, hdf_sed_mass_in_cum_a, hdf_sed_mass_out_cum_a,
    hdf_sed_mass_bed_change_a, hdf_sed_mass_bed_change_cum_a, hdf_sed_mass_bed_change_move_a,
    hdf_sed_mass_bed_change_cum_move_a, hdf_sed_mass_capacity_a, hdf_sed_mass_capacity_cum_a,
    hdf_sed_long_cum_mass_change_a, hdf_sed_long_cum_mass_mov_lim_a, hdf_sed_lat_struc_mass_div_a,
    hdf_sed_lat_struc_mass_div_cum_a;
extern Array2<float> hdf_sed_cover_a, hdf_sed_subsurface_a, hdf_sed_inactive_a, hdf_sed_armor_reduction_a,
    hdf_sed_concentration_a, hdf_sed_fall_vel_a;
// Diameters (num_xs, 5): D10, D16, D50, D84, D90 (mm).
extern Array2<float> hdf_sed_cover_diam_a, hdf_sed_subsurface_diam_a, hdf_sed_inactive_diam_a;
// Toffaleti zone capacities (num_xs, N + 1, 4).
extern Array3<float> hdf_sed_g_toff_zone_class_a;
// Bank model (allocated only with it): by class (num_xs, N + 1) and per section (num_xs).
extern Array2<float> hdf_sed_bank_a, hdf_sed_bank_cum_a, hdf_sed_bank_long_cum_a;
extern Array1<float> hdf_sed_bank_failure_l_a, hdf_sed_bank_failure_r_a, hdf_sed_bank_failure_l_cum_a,
    hdf_sed_bank_failure_r_cum_a, hdf_sed_bank_toe_l_a, hdf_sed_bank_toe_r_a, hdf_sed_bank_toe_l_cum_a,
    hdf_sed_bank_toe_r_cum_a, hdf_sed_bank_toe_sta_l_a, hdf_sed_bank_toe_sta_r_a, hdf_sed_bank_toe_elv_l_a,
    hdf_sed_bank_toe_elv_r_a, hdf_sed_bank_top_sta_l_a, hdf_sed_bank_top_sta_r_a, hdf_sed_bank_top_elv_l_a,
    hdf_sed_bank_top_elv_r_a, hdf_sed_bank_fos_l_a, hdf_sed_bank_fos_r_a, hdf_sed_bank_gw_a;
// Variables of the sediment run routines.
extern Array2<float> hdf_sed_real_a;             // (num_sed_real_var, num_xs)
extern Array2<std::string> hdf_sed_real_name_a;  // (2, num_sed_real_var), 32 characters
extern Array3<float> hdf_sed_gr_a;               // (num_sed_class, num_sed_gr_var, num_sed_node)
extern Array2<std::string> hdf_sed_gr_name_a;    // (2, 0..num_sed_gr_var), 32 characters

void mod_hdf_sed_real_init(bool is_bank);
void mod_hdf_sed_real_old_init();
void mod_hdf_sed_gr_init();
void mod_hdf_ob_sed_gr_init(int32_t block, int32_t n);

}  // namespace mod_hdf_output
}  // namespace wep
