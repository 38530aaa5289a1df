// Sediment result buffers and variable tables of the HDF5 results.
#include "state/mod_hdf_sed.h"

#include <algorithm>

#include "core/state_reset.h"
#include "state/mod_hdf_output.h"

namespace wep::mod_hdf_output {

Array1<float> hdf_sed_bottom_a, hdf_sed_bottom_delta_a, hdf_sed_eff_bottom_a, hdf_sed_eff_bottom_delta_a,
    hdf_sed_frac_move_a, hdf_sed_area_inside_move_a, hdf_sed_area_conv_move_a, hdf_sed_area_total_a;
Array1<float> hdf_sed_cover_thickness_a, hdf_sed_subsurface_thickness_a, hdf_sed_inactive_thickness_a;
Array1<float> hdf_sed_dredge_a, hdf_sed_dredge_cum_a, hdf_sed_obs_a;
Array1<float> hdf_sed_mann_n_ch_a, hdf_sed_froude_ch_a, hdf_sed_wsel_a, hdf_sed_slope_a, hdf_sed_eff_depth_a,
    hdf_sed_eff_width_a, hdf_sed_shear_vel_a, hdf_sed_shear_stress_a, hdf_sed_hyd_rad_a, hdf_sed_q_a, hdf_sed_vel_a,
    hdf_sed_temperature_a, hdf_sed_discharge_a;
Array1<float> hdf_sed_move_toe_sta_l_a, hdf_sed_move_toe_sta_r_a, hdf_sed_move_toe_elv_l_a, hdf_sed_move_toe_elv_r_a;
Array2<float> hdf_sed_mass_in_a, hdf_sed_mass_out_a, hdf_sed_mass_in_cum_a, hdf_sed_mass_out_cum_a,
    hdf_sed_mass_bed_change_a, hdf_sed_mass_bed_change_cum_a, hdf_sed_mass_bed_change_move_a,
    hdf_sed_mass_bed_change_cum_move_a, hdf_sed_mass_capacity_a, hdf_sed_mass_capacity_cum_a,
    hdf_sed_long_cum_mass_change_a, hdf_sed_long_cum_mass_mov_lim_a, hdf_sed_lat_struc_mass_div_a,
    hdf_sed_lat_struc_mass_div_cum_a;
Array2<float> hdf_sed_cover_a, hdf_sed_subsurface_a, hdf_sed_inactive_a, hdf_sed_armor_reduction_a,
    hdf_sed_concentration_a, hdf_sed_fall_vel_a;
Array2<float> hdf_sed_cover_diam_a, hdf_sed_subsurface_diam_a, hdf_sed_inactive_diam_a;
Array3<float> hdf_sed_g_toff_zone_class_a;
Array2<float> hdf_sed_bank_a, hdf_sed_bank_cum_a, hdf_sed_bank_long_cum_a;
Array1<float> hdf_sed_bank_failure_l_a, hdf_sed_bank_failure_r_a, hdf_sed_bank_failure_l_cum_a,
    hdf_sed_bank_failure_r_cum_a, hdf_sed_bank_toe_l_a, hdf_sed_bank_toe_r_a, hdf_sed_bank_toe_l_cum_a,
    hdf_sed_bank_toe_r_cum_a, hdf_sed_bank_toe_sta_l_a, hdf_sed_bank_toe_sta_r_a, hdf_sed_bank_toe_elv_l_a,
    hdf_sed_bank_toe_elv_r_a, hdf_sed_bank_top_sta_l_a, hdf_sed_bank_top_sta_r_a, hdf_sed_bank_top_elv_l_a,
    hdf_sed_bank_top_elv_r_a, hdf_sed_bank_fos_l_a, hdf_sed_bank_fos_r_a, hdf_sed_bank_gw_a;
Array2<float> hdf_sed_real_a;
Array2<std::string> hdf_sed_real_name_a;
Array3<float> hdf_sed_gr_a;
Array2<std::string> hdf_sed_gr_name_a;

namespace {

long at_least_0(int32_t n) { return std::max<int32_t>(n, 0); }

void zero1(Array1<float>& a, long n) {
    a.allocate(n);
    a.fill(0.0f);
}

void zero2(Array2<float>& a, long n1, long n2) {
    a.allocate(n1, n2);
    a.fill(0.0f);
}

}  // namespace

void mod_hdf_sed_real_init(bool is_bank) {
    const long n_xs = at_least_0(hdf_c.num_xs);
    // an unset class count (0 or less) still gives the total column
    const long n_col = at_least_0(hdf_c.num_sed_class) + 1;
    for (Array1<float>* a : {&hdf_sed_bottom_a,
                             &hdf_sed_bottom_delta_a,
                             &hdf_sed_eff_bottom_a,
                             &hdf_sed_eff_bottom_delta_a,
                             &hdf_sed_frac_move_a,
                             &hdf_sed_area_inside_move_a,
                             &hdf_sed_area_conv_move_a,
                             &hdf_sed_area_total_a,
                             &hdf_sed_cover_thickness_a,
                             &hdf_sed_subsurface_thickness_a,
                             &hdf_sed_inactive_thickness_a,
                             &hdf_sed_dredge_a,
                             &hdf_sed_dredge_cum_a,
                             &hdf_sed_obs_a,
                             &hdf_sed_mann_n_ch_a,
                             &hdf_sed_froude_ch_a,
                             &hdf_sed_wsel_a,
                             &hdf_sed_slope_a,
                             &hdf_sed_eff_depth_a,
                             &hdf_sed_eff_width_a,
                             &hdf_sed_shear_vel_a,
                             &hdf_sed_shear_stress_a,
                             &hdf_sed_hyd_rad_a,
                             &hdf_sed_q_a,
                             &hdf_sed_vel_a,
                             &hdf_sed_temperature_a,
                             &hdf_sed_discharge_a,
                             &hdf_sed_move_toe_sta_l_a,
                             &hdf_sed_move_toe_sta_r_a,
                             &hdf_sed_move_toe_elv_l_a,
                             &hdf_sed_move_toe_elv_r_a})
        zero1(*a, n_xs);
    for (Array2<float>* a : {&hdf_sed_mass_in_a,
                             &hdf_sed_mass_out_a,
                             &hdf_sed_mass_in_cum_a,
                             &hdf_sed_mass_out_cum_a,
                             &hdf_sed_mass_bed_change_a,
                             &hdf_sed_mass_bed_change_cum_a,
                             &hdf_sed_mass_bed_change_move_a,
                             &hdf_sed_mass_bed_change_cum_move_a,
                             &hdf_sed_mass_capacity_a,
                             &hdf_sed_mass_capacity_cum_a,
                             &hdf_sed_long_cum_mass_change_a,
                             &hdf_sed_long_cum_mass_mov_lim_a,
                             &hdf_sed_lat_struc_mass_div_a,
                             &hdf_sed_lat_struc_mass_div_cum_a,
                             &hdf_sed_cover_a,
                             &hdf_sed_subsurface_a,
                             &hdf_sed_inactive_a,
                             &hdf_sed_armor_reduction_a,
                             &hdf_sed_concentration_a,
                             &hdf_sed_fall_vel_a})
        zero2(*a, n_xs, n_col);
    for (Array2<float>* a : {&hdf_sed_cover_diam_a, &hdf_sed_subsurface_diam_a, &hdf_sed_inactive_diam_a})
        zero2(*a, n_xs, 5);
    hdf_sed_g_toff_zone_class_a.allocate(n_xs, n_col, 4);
    hdf_sed_g_toff_zone_class_a.fill(0.0f);
    if (!is_bank) return;
    for (Array2<float>* a : {&hdf_sed_bank_a, &hdf_sed_bank_cum_a, &hdf_sed_bank_long_cum_a}) zero2(*a, n_xs, n_col);
    for (Array1<float>* a :
         {&hdf_sed_bank_failure_l_a, &hdf_sed_bank_failure_r_a, &hdf_sed_bank_failure_l_cum_a,
          &hdf_sed_bank_failure_r_cum_a, &hdf_sed_bank_toe_l_a, &hdf_sed_bank_toe_r_a, &hdf_sed_bank_toe_l_cum_a,
          &hdf_sed_bank_toe_r_cum_a, &hdf_sed_bank_toe_sta_l_a, &hdf_sed_bank_toe_sta_r_a, &hdf_sed_bank_toe_elv_l_a,
          &hdf_sed_bank_toe_elv_r_a, &hdf_sed_bank_top_sta_l_a, &hdf_sed_bank_top_sta_r_a, &hdf_sed_bank_top_elv_l_a,
          &hdf_sed_bank_top_elv_r_a, &hdf_sed_bank_fos_l_a, &hdf_sed_bank_fos_r_a, &hdf_sed_bank_gw_a})
        zero1(*a, n_xs);
}

void mod_hdf_sed_real_old_init() {
    hdf_sed_real_a.deallocate();
    hdf_sed_real_name_a.deallocate();
    hdf_sed_real_a.allocate(at_least_0(hdf_c.num_sed_real_var), at_least_0(hdf_c.num_xs));
    hdf_sed_real_name_a.allocate(2, at_least_0(hdf_c.num_sed_real_var));
}

void mod_hdf_sed_gr_init() {
    hdf_sed_gr_a.deallocate();
    hdf_sed_gr_name_a.deallocate();
    hdf_sed_gr_a.allocate(at_least_0(hdf_c.num_sed_class), at_least_0(hdf_c.num_sed_gr_var),
                          at_least_0(hdf_c.num_sed_node));
    hdf_sed_gr_name_a.allocate(1, 2, 0, std::max<int32_t>(hdf_c.num_sed_gr_var, -1));
}

void mod_hdf_ob_sed_gr_init(int32_t /*block*/, int32_t /*n*/) {}

}  // namespace wep::mod_hdf_output

namespace wep::mod_hdf_output {
// The module variables of this file go back to their initial values on a state reset.
WEP_KEEP_INITIAL(hdf_sed_bottom_a, hdf_sed_bottom_delta_a, hdf_sed_eff_bottom_a, hdf_sed_eff_bottom_delta_a,
                 hdf_sed_frac_move_a, hdf_sed_area_inside_move_a, hdf_sed_area_conv_move_a, hdf_sed_area_total_a,
                 hdf_sed_cover_thickness_a, hdf_sed_subsurface_thickness_a, hdf_sed_inactive_thickness_a,
                 hdf_sed_dredge_a, hdf_sed_dredge_cum_a, hdf_sed_obs_a, hdf_sed_mann_n_ch_a, hdf_sed_froude_ch_a,
                 hdf_sed_wsel_a, hdf_sed_slope_a, hdf_sed_eff_depth_a, hdf_sed_eff_width_a, hdf_sed_shear_vel_a,
                 hdf_sed_shear_stress_a, hdf_sed_hyd_rad_a, hdf_sed_q_a, hdf_sed_vel_a, hdf_sed_temperature_a,
                 hdf_sed_discharge_a);
WEP_KEEP_INITIAL(hdf_sed_move_toe_sta_l_a, hdf_sed_move_toe_sta_r_a, hdf_sed_move_toe_elv_l_a, hdf_sed_move_toe_elv_r_a,
                 hdf_sed_mass_in_a, hdf_sed_mass_out_a, hdf_sed_mass_in_cum_a, hdf_sed_mass_out_cum_a,
                 hdf_sed_mass_bed_change_a, hdf_sed_mass_bed_change_cum_a, hdf_sed_mass_bed_change_move_a,
                 hdf_sed_mass_bed_change_cum_move_a, hdf_sed_mass_capacity_a, hdf_sed_mass_capacity_cum_a,
                 hdf_sed_long_cum_mass_change_a, hdf_sed_long_cum_mass_mov_lim_a, hdf_sed_lat_struc_mass_div_a,
                 hdf_sed_lat_struc_mass_div_cum_a, hdf_sed_cover_a, hdf_sed_subsurface_a, hdf_sed_inactive_a,
                 hdf_sed_armor_reduction_a, hdf_sed_concentration_a, hdf_sed_fall_vel_a, hdf_sed_cover_diam_a,
                 hdf_sed_subsurface_diam_a, hdf_sed_inactive_diam_a, hdf_sed_g_toff_zone_class_a);
WEP_KEEP_INITIAL(hdf_sed_bank_a, hdf_sed_bank_cum_a, hdf_sed_bank_long_cum_a, hdf_sed_bank_failure_l_a,
                 hdf_sed_bank_failure_r_a, hdf_sed_bank_failure_l_cum_a, hdf_sed_bank_failure_r_cum_a,
                 hdf_sed_bank_toe_l_a, hdf_sed_bank_toe_r_a, hdf_sed_bank_toe_l_cum_a, hdf_sed_bank_toe_r_cum_a,
                 hdf_sed_bank_toe_sta_l_a, hdf_sed_bank_toe_sta_r_a, hdf_sed_bank_toe_elv_l_a, hdf_sed_bank_toe_elv_r_a,
                 hdf_sed_bank_top_sta_l_a, hdf_sed_bank_top_sta_r_a, hdf_sed_bank_top_elv_l_a, hdf_sed_bank_top_elv_r_a,
                 hdf_sed_bank_fos_l_a, hdf_sed_bank_fos_r_a, hdf_sed_bank_gw_a, hdf_sed_real_a, hdf_sed_real_name_a,
                 hdf_sed_gr_a, hdf_sed_gr_name_a);
}  // namespace wep::mod_hdf_output
