// Step-end update of the 1D network unknowns and the best-pass copy.
//
//   update_unknowns()       applies the accepted changes dz, dq, dzsa: previous-step copies,
//                           invert floor, reach ends, extremes with their times, storage-area
//                           stages, volumes and flows with their warnings, cumulative volumes,
//                           abort on a too large stage change
//   copy_best()             the current pass becomes the best one (result records)
//   update_dq_error(dt_h)   volume error of every reach segment over the step (volume check)
//
// Module data read and written: mod_ccomp (z, z_d_a, q, dz, dq, best/prev copies, extremes),
// mod_storage (zsa, zsa_d_a, dzsa, vsa, dvsa, qsa), mod_data::store_a, mod_un_data lateral
// and cumulative arrays, hy_tepo volumes, mod_misc (unstable, abort), reach_end_un.
// Units: stages ft, flows cfs, times h, volumes ft3 (vsa, dq_error_fix_a) or acre-ft.
#pragma once

#include <cstdint>

#include "core/array.h"

namespace wep {

// Stage and flow at each end of every reach with their previous values and hold switches.
struct reach_end_un {
    float stage = 0.0f, flow = 0.0f;            // at the last step end
    float stage_prev = 0.0f, flow_prev = 0.0f;  // the step before
    bool is_hold = false;  // upstream end: its flow is held; downstream end: its stage is held
};
namespace reach_end {
extern Array1<reach_end_un> us_a;  // per reach, upstream end
extern Array1<reach_end_un> ds_a;  // per reach, downstream end
void reach_end_alloc(int32_t nr);
}  // namespace reach_end

void update_unknowns();
void copy_best();
void update_dq_error(float dt_h);

}  // namespace wep
