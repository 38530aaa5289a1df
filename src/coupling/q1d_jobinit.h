// Job-start set-up of the finite-volume 1D network: the grid of the whole network, its
// property tables from the plan HDF5 file, the solver settings, the structure sides and the
// boundary conditions of the one region `mod_q1d::solverregion`.
//
//   jobinit_q1d(job, r)        the whole set-up (called once, at the end of job initialisation)
//   jobinit_q1d_f_num(job)     side count: pump stations plus the pieces of lateral structures
//                              whose headwater is a reach
#pragma once

#include <cstdint>

#include "solver/fv1d_region.h"

namespace wep {

struct job_c;

void jobinit_q1d(const job_c& job, solverregion1d::SolverRegion1D& r);
int32_t jobinit_q1d_f_num(const job_c& job);

}  // namespace wep
