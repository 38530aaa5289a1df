// Repetition of the whole unsteady simulation from the state saved at the start of the
// window (save slot 1), as the ungaged-inflow passes and the roughness calibration need.
//
//   us_rerun_restore()   slot 1 back into the live state, clocks, output times,
//                        boundary series and output blocks back to the window start,
//                        volume accounting started again from the restored state
//   us_rerun(areas)      us_rerun_restore(), then the whole time loop (us_flow) again over
//                        the run's 2D areas (nullptr: none)
//
// Module data: mod_tss slot 1, mod_time clock, c_job_cont date, mod_ccomp::t,
// mod_un_data::is_vol_act_first, cvol_act.
#pragma once

namespace wep {

struct q2d_run;

void us_rerun_restore();
void us_rerun(q2d_run* areas);

}  // namespace wep
