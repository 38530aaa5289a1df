// Trial loop of the automatic Manning's n calibration: after the first simulation, the
// sets' factors are adjusted and the whole simulation is run again from the state of the
// window start, until every set's error is within its tolerance or the trial limit is
// reached. Sets are calibrated one after the other (sequential) or all together.
//
//   mann_cal_unsteady(areas)   the trial loop (called once, after the first simulation);
//                         every trial steps the run's 2D areas (nullptr: none)
//   install_mann_cal()    the calibration routines into the run driver's hooks
//
// Module data: mod_cal (trial counter mann_cal_ntrl, limit mann_cal_ntrl_max, the sets);
// host message lines through the message buffer.
#pragma once

namespace wep {

struct q2d_run;

void mann_cal_unsteady(q2d_run* areas);

}  // namespace wep
