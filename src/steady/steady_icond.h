// Initial conditions of an unsteady run from a steady backwater profile.
//
//   icond              runs the profile (and the 2D initial conditions) until the 1D
//                      and 2D sides agree
//   icond_end          moves the result into the unsteady state
//   icond_tepo         stages, flows, maxima and minima; the initial-conditions table
//   intial             node labels of a reach
//   intial_inline_zsa  storage-area stages of direct connections
//
// Module data written: mod_ccomp (z, z_d_a, q, previous copies, maxima, minima,
// labels), mod_storage::zsa, zsa_d_a. The layers above are reached through the caller's
// steady_calls: the 2D trials and the best results in icond, channel areas and node
// inverts in icond_end.
// Elevations ft, flows cfs.
#pragma once

#include "state/mod_data.h"
#include "steady/steady_calls.h"

namespace wep {

void icond(job_c& jc, const steady_calls& up);
void icond_end(const steady_calls& up);
void icond_tepo(const job_c& jc, const steady_calls& up);
void intial(int32_t nr);
void intial_inline_zsa();

}  // namespace wep
