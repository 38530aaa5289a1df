// Save slots of the whole unsteady model state.
#include "state/saved_step.h"

namespace wep::mod_tss {

int32_t num_tss = 2;
bool is_tss_any = false;
Array2<double> z_d_tss_a;
Array2<float> q_tss_a;
Array2<double> zsa_d_tss_a;
Array2<float> zmax_tss_a, qmax_tss_a, time_at_zmax_tss_a, flow_at_zmax_tss_a, time_at_qmax_tss_a,
    stage_at_qmax_tss_a, zmin_tss_a, qmin_tss_a, time_at_zmin_tss_a, flow_at_zmin_tss_a, time_at_qmin_tss_a,
    stage_at_qmin_tss_a;
Array2<double> cumulative_vol_tss_a;
Array2<double> q_cum_ics_tss_a, q_lat_cum_ics_tss_a;
Array1<double> t_tss_a, hr_tss_a;
Array1<int32_t> iday_tss_a, mo_tss_a, iyr_tss_a, nyday_tss_a;
Array1<double> d_time_step_beg_tss_a, d_time_step_end_tss_a, d_hour_of_day_end_tss_a;
Array1<float> time_step_end_tss_a;
Array1<int32_t> hour_of_day_end_tss_a, minute_end_tss_a, second_end_tss_a, julian_end_tss_a, year_end_tss_a,
    month_end_tss_a, day_of_year_end_tss_a, day_of_month_end_tss_a, day_of_week_end_tss_a;
Array1<double> qvx_output_time_tss_a, qvx_output_time_old_tss_a;
Array1<double> qgw_total_tss_d_a;
Array1<double> tqus_tss_d_a, tqds_tss_d_a, tqlat_tss_d_a, tqlost_tss_d_a;
Array1<double> d_vol_reach_hydro_lat_tss_a, d_vol_sa_hydro_tss_a;
Array1<int32_t> if1b_rec_tss_a, if23b_rec_tss_a, if4b_rec_tss_a;
Array2<gate_con> gate_con_tss_a;
Array2<gate_time> gate_time_tss_a;
Array2<levee_breach_con> levee_bc_tss_a;
Array2<nav_dam_op> nav_dam_con_tss_a;
Array2<ibc_qvx> ibc_qvx_tss_a;
Array2<i_weir_qvx> i_weir_qvx_tss_a;
Array2<l_weir_qvx> l_weir_qvx_tss_a;
Array2<store_qvx> store_qvx_tss_a;
Array2<pump_qvx> pump_qvx_tss_a;

}  // namespace wep::mod_tss
