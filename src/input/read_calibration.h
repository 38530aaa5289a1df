// Roughness-calibration section of the unsteady-flow run file (present only when the
// geometry declared calibration sets).
//
//   read_mann_cal_us(f, job)   run settings C1, then per set its records C2-C3
//
// Module data written: mod_cal (settings and the mann_cal records).
#pragma once

#include "core/field_reader.h"
#include "state/node.h"

namespace wep {

void read_mann_cal_us(TextFile& f, job_c& job);

}  // namespace wep
