// Manning's n calibration in steady profiles: each profile moves the roughness value of
// the calibration regions, one region at a time from the last to the first, until the
// computed water surfaces at the region's gages match the observed ones. Every traversal
// pass of the network ends with one adjustment of the active region, after which every
// reach is computed again with the region's new value (the cross-section loader hands it
// to the sections of the region as their calibration factor).
//
//   mann_cal_prof_reset(p)       trial state of every region with observations in profile p
//   net_mann_cal(jc, finished)   one adjustment at the end of a traversal pass; clears the
//                                pass's finished switch and the reaches' done switches when
//                                another pass is needed
//   mann_cal_error(jc, m)        error of region m in the current profile and its next value
//   mann_cal_pass_max()          passes the calibration may use in one profile
//
// Region record fields used (mod_cal::mann_cal_a): is_prof_a, val_max_prof_a,
// val_min_prof_a, val_start_prof_a (per profile); wsel_obs_pt_a, weight_a, weight_work_a
// (per observation); cal_factor (the value the profile is computed with), fac_prev,
// err_prev, err_total, num_trial, num_trial_max, cal_tol, num_pos, num_neg,
// err_best_pos / fac_best_pos (smallest positive error and its value; the upper limit
// until one is found), err_best_neg / fac_best_neg (the same for negative errors and the
// lower limit), is_converged, is_active. Observed and computed water surfaces in ft:
// mod_data::wsel_obs_a (per profile, undefined at or above 1e38), mod_data::wsprof(..).wsel.
#pragma once

#include <cstdint>

namespace wep {

struct job_c;
struct mann_cal;

void mann_cal_prof_reset(int32_t npr);
void net_mann_cal(const job_c& jc, bool& is_finished);
void mann_cal_error(const job_c& jc, mann_cal& m);
int32_t mann_cal_pass_max();

}  // namespace wep
