// Cross-section time series of the 1D unsteady results: the "Unsteady Time Series"
// group of an output block with its "Cross Sections" datasets, the packing of stages
// and flows at each output, one row per due output, the running extremes of the
// written stages and flows, and the 1D entry to the maxima, structure and rule writers.
//
//   hdf_open_un(hdf_c, block, b)        layout of the 1D results of block b
//   hdf_open_un_real(hdf_c, block, b)   "Cross Sections" group and its datasets
//   hdf_un_pack(hdf_c, block)           stages and flows of the block into hdf_un_real_a
//   hdf_un_pack2(hdf_c, buffer, block)  the packing into a given buffer
//   hdf_un_write(hdf_c, block, b)       the 1D writer of one block at one output call
//   hdf_un_write_real(hdf_c, buffer, block, b)   one row of every cross-section dataset
//
// Reads: mod_ccomp z, q, vel_total_best_a, vel_ch_best_a; mod_un_data q_cum_ics_a,
// q_lat_ics_best_a; mod_q1d region cells; mod_ibc::node2ics; node records; unit
// factors and texts of mod_data.
// Writes: mod_hdf_output::hdf_un_real_a and the run's extremes hdf_un_wsel_max ...
// hdf_un_flow_min (with their _prev twins); the block's identifiers in mod_hdf::ob_hdf_a.
// Each block's "Water Surface" and "Flow" keep their own running extremes in their
// attributes "Maximum/Minimum Value of Data Set" (NaN until a row holds a number).
// Every series of a block has one column per cross section of the block's list.
// Values are written in the plan's units: stages and velocities x si_feet (ft or m),
// flows and volumes x si_cfs (cfs or m3/s, ft3 or m3).
#pragma once

#include <cstdint>

#include "core/array.h"
#include "state/mod_hdf_output.h"

namespace wep {

// Slots of ob_hdf::xs_dset_a used by the cross-section datasets.
namespace xs_slot {
inline constexpr int wsel = 0, flow = 1, vel_total = 2, vel_channel = 3, flow_lateral = 4, flow_cum = 5, cells = 7;
}

void hdf_open_un(hdf_c_rec& hdf_c, ob& block, int32_t b);
void hdf_open_un_real(hdf_c_rec& hdf_c, ob& block, int32_t b);
void hdf_un_pack(const hdf_c_rec& hdf_c, const ob& block);
void hdf_un_pack2(const hdf_c_rec& hdf_c, Array2<float>& buffer, const ob& block);
void hdf_un_write(hdf_c_rec& hdf_c, ob& block, int32_t b);
void hdf_un_write_real(hdf_c_rec& hdf_c, const Array2<float>& buffer, ob& block, int32_t b);

// Points the result-file hooks of the 1D family (layout, packing, writing, maxima,
// run diagnostics, geometry tables) at the routines of this family.

}  // namespace wep
