// Maxima and minima of the 1D network in the "Summary Output" group of the base output
// block: per cross section the highest and lowest water surface and flow with their
// companion value and time, the channel velocity extremes, the station velocity extremes
// of the flow-distribution tables, and per storage area the highest and lowest water
// surface with their times. Laid out with the result file, written once at the final output.
//
//   hdf_open_un_non_time(hdf_c, block, b)     "Summary Output" and its "Cross Sections"
//   hdf_open_un_nt_max_min(hdf_c, block, b)   the extreme datasets with their attributes
//   hdf_un_write_non_time(hdf_c, block, b)    the final write (is_max_min and is_last)
//   hdf_un_write_nt_max_min(hdf_c, block, b)  every extreme dataset
//
// Reads: mod_ccomp extremes (zmax ... time_at_zsamin), mod_hdf_output station velocity
// extremes, mod_tepo::node2ics, unit factors and texts of mod_data.
// Writes: the datasets; mod_qvx::d1_a as scratch.
// Units at output: stages x si_feet, velocities x si_feet, flows x si_cfs, times in days.
#pragma once

#include <cstdint>

#include "state/mod_hdf_output.h"

namespace wep {

// Slots of ob_hdf::max_min_dset_a.
namespace max_min_slot {
inline constexpr int max_ws = 0, min_ws = 1, max_flow = 2, min_flow = 3, max_vel = 4, min_vel = 5, sa_max_ws = 6,
                     sa_min_ws = 7;
}

void hdf_open_un_non_time(hdf_c_rec& hdf_c, ob& block, int32_t b);
void hdf_open_un_nt_max_min(hdf_c_rec& hdf_c, ob& block, int32_t b);
void hdf_un_write_non_time(hdf_c_rec& hdf_c, ob& block, int32_t b);
void hdf_un_write_nt_max_min(hdf_c_rec& hdf_c, ob& block, int32_t b);

}  // namespace wep
