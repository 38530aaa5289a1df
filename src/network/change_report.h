// Report of the largest changes of each Newton iteration in the text output file, and
// two small helpers of the output clocks.
//
//   write_max_changes(iter, clock)   the block of one iteration: time window, header, the
//                                nodes of the largest stage, storage-area and flow changes
//   lriclose(value, step, tol)   value lies within tol of a whole multiple of step
//   even_minute(count, step, largest)   a count that divides step into whole parts
//
// Reads: mod_ccomp::dz_max, nz_max, dq_max, nq_max, dzsa_max, nzsa_max, z, dz, q, dq, t;
// mod_storage::zsa, dzsa, nsa; c_job_cont (detailed-output flag); the step's length in hours from the step clock handed in;
// node and storage-area records (names); mod_data::si_feet, si_cfs; the text output unit.
#pragma once

#include <cstdint>

#include "state/step_clock.h"

namespace wep {

void write_max_changes(int32_t iteration, const step_clock& clock);
bool lriclose(float value, float step, float tolerance);
int32_t even_minute(int32_t& count, int32_t step, int32_t largest);

}  // namespace wep
