// Flow-distribution tables of the HDF5 file ("Geometry"/"Cross Sections"/"Flow
// Distribution"), written once after a steady run: for every computational cross
// section and each of its steady water surfaces, how a unit flow divides over the
// section's vertical slices.
//
//   tepo_hdf_q_distr(jc, n_qd, wsel)   the group and its five tables
//   tepo_hdf_q_distr_file(...)         the rows of one cross section
//   q_distr_factors(f, a, p, k, vel, shear)   velocity and shear factor of one slice
//
// wsel(n, j): steady water surface of cross section n in profile j (output units).
// n_qd: columns of mod_data::q_dist_pt_a less one.
// Tables: "Info" (first level row, levels, slices), "Stations" (slice boundaries),
// "Water Surface" (level, left and right water edge), "Flow Normalized Velocity Factor"
// (1/ft^2 or 1/m^2), "Flow Normalized Shear Factor" (lbf*s^2/ft^8 or N*s^2/m^8).
// Module data: mod_hdf::num_q_distr_max (table width M) and the five dataset handles.
#pragma once

#include <cstdint>
#include <vector>

#include "core/array.h"
#include "state/node.h"

namespace wep {

void tepo_hdf_q_distr(const job_c& jc, int32_t n_qd, const Array2<float>& wsel);

// Factors of a slice carrying the share f of a unit flow with area a (ft2), wetted
// perimeter p (ft) and conveyance k (cfs), in the plan's units.
void q_distr_factors(float f, float a, float p, float k, float& vel, float& shear);

}  // namespace wep
