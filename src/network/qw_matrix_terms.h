// Terms of the continuity and momentum equations of a reach segment for the
// computation-level exchange file, evaluated at the best iteration's trial values
// Q = theta*dq_best + q_prev, Z = theta*dz_best + z_prev.
//
//   qw_matrix_terms(reach, k, dt_sec, values)   the 20 values of the segment from section
//                                       k-1 to k (called for k = first + 1 .. last of a
//                                       reach, in order): dQ/dxe, the three storage
//                                       terms, the inertia, convection, pressure and
//                                       friction terms, the average area, the inertial
//                                       reduction, the lateral inflow, CQ1 CZ1 CQ2 CZ2
//                                       QM1 ZM1 QM2 ZM2 and the Froude number
//
// The section quantities of k carry over to the next segment of the same reach (Froude
// number, and the values kept where a section has no conveyance or no channel area).
// Writes mod_ccomp::xstw (total top width) of every section it evaluates. Internal units.
#pragma once

#include <cstdint>

namespace wep {

void qw_matrix_terms(int32_t reach, int32_t k, float dt_sec, float* values);

}  // namespace wep
