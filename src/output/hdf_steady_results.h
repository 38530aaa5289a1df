// Steady profile results for the HDF5 result file.
//
//   op_w_xs_hdf_pack(c, nd, jc, o, co, m, is_q_d)   packs one cross section of a steady
//                  profile into the steady buffers of mod_hdf_output, in output units
//   op_hdf_pack_real(jc, c, i, o, co, m, col)       the values of one section
//   hdf_open_sn(hdf_c, block, b)     groups and datasets of a steady block ("Steady
//                  Profiles"/"Cross Sections": "Water Surface", "Flow", "Additional
//                  Variables", "Cross Section Variables")
//   hdf_sn_pack(hdf_c, block)        the block's rows from the steady buffers
//   hdf_sn_write(hdf_c, block, b)    one row per profile (row = rows written)
//   hdf_sn_read_wsel()               the whole "Water Surface" dataset of block 1,
//                  as wsel(cross section, profile)
//   hdf_profile_output(jc)           offers the current steady profile to the output blocks
//
// Module data written: mod_hdf_output::hdf_sn_real_a (35 variables per section, column =
// cross-section number), hdf_sn_real_top_width/flow_area/total_area/conveyance and the
// encroachment stations (index = position in the unsteady network), hdf_flow_distr_a.
// Factors: si_feet for lengths, elevations and velocities, si_cfs for flows and
// conveyances, si_area for areas; slopes, alpha and n as they are.
#pragma once

#include <cstdint>

#include "core/array.h"
#include "hydraulics/steady_output.h"
#include "state/mod_hdf_output.h"
#include "output/steady_results_file.h"

namespace wep {

void op_w_xs_hdf_pack(const op_ctl& c, const node& nd, const job_c& jc, const xs_o& o, const crit_o& co,
                      const misc_o& m);
void hdf_open_sn(hdf_c_rec& hdf_c, ob& block, int32_t b);
void hdf_sn_pack(hdf_c_rec& hdf_c, ob& block);
void hdf_sn_write(hdf_c_rec& hdf_c, ob& block, int32_t b);
Array2<float> hdf_sn_read_wsel();
// The current steady profile to the HDF5 result file (after the profile loop, when the
// run writes steady HDF5 results).
void hdf_profile_output(const job_c& jc);

void op_hdf_pack_real(const job_c& jc, const op_ctl& c, int32_t i, const xs_o& o, const crit_o& co, const misc_o& m,
                      int32_t col);

}  // namespace wep
