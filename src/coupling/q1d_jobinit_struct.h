// Structure sides of the finite-volume 1D network, set up once at job start: the pieces of
// lateral structures whose headwater is a reach and the pump stations become sides (faces
// numbered after the cross-section faces, joined to their cells' side lists), and the faces
// of internal boundaries modelled by families of rating curves are declared to the region.
//
//   jobinit_q1d_f_con(job, r, face_pt_a, bdry_a)        number the sides, fill their cells
//   jobinit_q1d_f_con_bdry(job, r, face_pt_a, bdry_a, s)  declare the sides (lateral-structure faces)
//   jobinit_q1d_f_con_ib(job, r)                        declare the rating-curve-family faces
#pragma once

#include <cstdint>

#include "core/array.h"
#include "solver/fv1d_region.h"

namespace wep {

struct job_c;

void jobinit_q1d_f_con(const job_c& job, solverregion1d::SolverRegion1D& r, Array1<int32_t>& face_pt_a,
                       Array1<int32_t>& bdry_a);
void jobinit_q1d_f_con_bdry(const job_c& job, solverregion1d::SolverRegion1D& r, const Array1<int32_t>& face_pt_a,
                            const Array1<int32_t>& bdry_a, int32_t s);
void jobinit_q1d_f_con_ib(const job_c& job, solverregion1d::SolverRegion1D& r);

}  // namespace wep
