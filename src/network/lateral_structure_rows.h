// Rows of lateral structures in the network matrix.
//
//   latspw(ibc, iter, time)   rows of the lateral structure of interior boundary ibc: the
//                             structure's flow at the iteration (with its derivatives by the
//                             headwater and tailwater stages, scaled by the structure's
//                             stability factor) leaves the continuity rows of the headwater
//                             reach segments and enters the rows of the tailwater side (a
//                             storage area, the reach segments of a tailwater reach), or leaves
//                             a headwater storage area's row; no rows for a flow of 0 or above
//                             1e38; at iteration 0 the connection state is recorded
//
// Module data read: varo_ibc::ibc_con, mod_data::node_a, l_weir_i_a, mod_ccomp (irowz, irowzsa,
// dxequiv), mod_tepo::node2ics, c_job_cont; written: mod_ccomp::b and the matrix,
// mod_un_data::q_lat_ics_a, the structure's working records and results.
// Units: ft, cfs; rows of reach segments divided by the segment length.
#pragma once

#include <cstdint>

namespace wep {

void latspw(int32_t ibc, int32_t iter, double time);

}  // namespace wep
