// Run summary of an unsteady run: the final "Solution" text and the attributes of the
// "Summary" group (largest water-surface error, unstable time, volume accounting, run
// time window and computation times).
//
//   hdf_call_header_final(hdf_c, is_unstable, time_unstable, clock_seconds, qvx_seconds, limit)
//         qvx_seconds (wall-clock seconds of the store export) is turned into hours in place;
//         limit: the steps that ended at the 1D iteration limit, as four attributes
//         "Time Steps Computed", "Time Steps At Iteration Limit", "Iteration Limit Location"
//         ("Not Applicable" when no step did) and "Iteration Limit Steps At Location"
//   hours_text(hours)      hh:mm:ss of a duration in hours (8 characters)
//
// "Solution": "Unsteady Went Unstable", "Unsteady Finished With Errors" (the run reported
// an error, mod_misc::is_write_error_msg) or "Unsteady Finished Successfully".
//
// Reads: mod_qvx_best::xs_qvx_best_a, cvol_act (acre-ft), mod_un_data::qgw_total_d,
// vol_act_err_d, vol_acc_err_per_d, mod_data::is_metric, mod_time step-begin date and
// ch_run_time_start, the wall clock.
// Volumes in acre-ft (US) or 1000 m3 (metric).
#pragma once

#include <cstdint>
#include <string>

#include "state/mod_hdf_output.h"

namespace wep {

inline constexpr double acre_ft_to_1000_m3 = 1.2334818375475203;

// The steps of the run's simulation window that ended at the 1D network's iteration limit.
struct iteration_limit_summary {
    int32_t steps = 0;     // accepted time steps of the simulation window (1D network)
    int32_t at_limit = 0;  // of them, those that ended unconverged at the iteration limit
    std::string place;     // where most of those had their largest error ("" when none did)
    int32_t at_place = 0;  // how many of them had it there
    // The accepted steps whose solution failed ("Solution solver went unstable": the step
    // was taken from its least-error iteration); a run with any finished with errors.
    int32_t failed = 0;           // their count
    std::string failed_first;     // the time of the first of them ("" when none)
    std::string failed_place;     // where most of them had their largest error
    int32_t failed_at_place = 0;  // how many of them had it there
};

void hdf_call_header_final(const hdf_c_rec& hdf_c, bool is_unstable, float time_unstable, int32_t clock_seconds,
                           double& qvx_seconds, const iteration_limit_summary& limit = {});
std::string hours_text(double hours);

}  // namespace wep
