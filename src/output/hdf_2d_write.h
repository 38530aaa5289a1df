// Writers of the 2D flow-area results: one row of every 2D time series per output time
// of a due block, the area summaries of the base block at the final output, and the
// boundary-line series.
//
//   hdf_q2d_write(hdf_c, block, b)                  the 2D writer of block b at one output call:
//                                                   summaries first at the final output of
//                                                   block 1, then when due the rows of every area
//   hdf_q2d_write_real(hdf_c, block, b, k, state)   one row of each time series of area k
//   hdf_q2d_write_bc(hdf_c, block, b, k)            one row of each boundary-line series of area k
//   hdf_q2d_write_nt_max(hdf_c, b, k, num_cell, num_face, state)
//                                                   the summary of area k: maxima and minima with
//                                                   their times, "Cumulative Cell Iter" and the
//                                                   volume-accounting attributes
//   hdf_q2d_write_nt_area(hdf_c, block, b, k)       the summary of the block's k-th area entry
//                                                   (its area's registered state; none for k
//                                                   outside the entries)
//
// Reads the area states (hdf_2d_source), the boundary lines of mod_q2d::q2d_area_a, the
// unit factors of mod_data, mod_q2d::is_q2d_shear and custom_slot::max_shear (no output-time shear).
// Solver units are ft, ft/s, cfs and lbf/ft^2; metric plans get m, m/s, m3/s and N/m^2.
// Writes the area states' face shear (output-time shear) and written-row extremes.
#pragma once

#include <cstdint>

#include "state/q2d_area_state.h"
#include "state/mod_hdf_output.h"

namespace wep {

void hdf_q2d_write(hdf_c_rec& hdf_c, ob& block, int32_t b);
void hdf_q2d_write_real(hdf_c_rec& hdf_c, ob& block, int32_t b, int32_t k, q2d_area_state& state);
void hdf_q2d_write_bc(hdf_c_rec& hdf_c, ob& block, int32_t b, int32_t k);
void hdf_q2d_write_nt_max(hdf_c_rec& hdf_c, int32_t b, int32_t k, int32_t num_cell, int32_t num_face,
                          const q2d_area_state& state);
void hdf_q2d_write_nt_area(hdf_c_rec& hdf_c, const ob& block, int32_t b, int32_t k);

}  // namespace wep
