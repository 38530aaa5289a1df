// Automatic calibration of Manning's n in an unsteady run: the comparison of the computed
// stage at each set's gage with its observed series, the adjustment of the set's
// flow-roughness factors after a run, the paired-data records of the factor tables in
// the time-series store, and the day numbers of the seasonal n tables.
//
//   mann_cal_un(clock)         comparison at the end of an accepted, undivided time step
//   mann_cal_un_error(set)     one comparison of one set
//   mann_cal_us(set)           one adjustment of one set's factors after a whole run
//   mann_cal_qvx(is_original)  the factor tables of all sets as paired data ("Original" or
//                              "Calibrated")
//   mann_jul_init(year)        day numbers of the seasonal n tables for a year
//
// A set (record mann_cal of mod_cal::mann_cal_a) pairs one flow-roughness table row
// (mann_tab_pt of mann_tab_flow_plan_a or mann_tab_flow_geo_a) with one observed
// stage series (hydro_pt of mod_un_data::hydro_other_a). Fields used here:
//   t_obs_next        time of the next observation point to compare (h; 3.4e38: none left)
//   q_comp_a, err_a   computed flow (cfs) and error of each observation point (ft, or ft
//                     squared with sign when the error is not the plain difference)
//   band_val_a        factor the last adjustment gave each table entry (3.4e38: none)
//   band_val_prev_a   factor of each entry before the last adjustment
//   band_err_a        mean error of each entry's flow band in the last adjustment
//   band_err_prev_a   the same of the adjustment before
//   err_total         error of the set from its last adjustment; is_converged: <= cal_tol
// Reads mod_ccomp::z, q (ft, cfs), mod_ibc::ics2node, mod_data::node_a, the step's clock (h),
// mod_cal settings. Writes the factors of the table rows in place: the network's
// conveyance adjustment reads them at every evaluation.
#pragma once

#include <cstdint>
#include <string>

namespace wep {

struct mann_cal;
struct step_clock;

void mann_cal_un(const step_clock& clock);
void mann_cal_un_error(mann_cal& m);
void mann_cal_us(mann_cal& m);
void mann_cal_qvx(bool is_original);
void mann_jul_init(int32_t year);

// The "Start Mannings Calibration region gage at ..." line of a set (gage node's river,
// reach and station, each without trailing blanks).
std::string mann_cal_start_line(const mann_cal& m);

}  // namespace wep
