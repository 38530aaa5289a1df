// Steady profile results for the HDF5 result file.
//
//   op_w_xs_hdf_pack(c, nd, jc, o, co, m, is_q_d)   packs one cross section of a steady
//                  profile into the steady buffers of mod_hdf_output, in output units
//   op_hdf_pack_real(jc, c, i, o, co, m, col)       the values of one section
//
// Module data written: mod_hdf_output::hdf_sn_real_a (35 variables per section, column =
// cross-section number), hdf_sn_real_top_width/flow_area/total_area/conveyance and the
// encroachment stations (index = position in the unsteady network), hdf_flow_distr_a.
// Factors: si_feet for lengths, elevations and velocities, si_cfs for flows and
// conveyances, si_area for areas; slopes, alpha and n as they are.
#pragma once

#include <cstdint>

#include "hydraulics/steady_output.h"
#include "output/steady_results_file.h"

namespace wep {

void op_w_xs_hdf_pack(const op_ctl& c, const node& nd, const job_c& jc, const xs_o& o, const crit_o& co,
                      const misc_o& m);
void op_hdf_pack_real(const job_c& jc, const op_ctl& c, int32_t i, const xs_o& o, const crit_o& co, const misc_o& m,
                      int32_t col);

}  // namespace wep
