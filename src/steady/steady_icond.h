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
// labels), mod_storage::zsa, zsa_d_a. Channel areas come through
// steady_hooks::channel_area and node inverts through steady_hooks::invert_at_nodes.
// Elevations ft, flows cfs.
#pragma once

#include "state/mod_data.h"

namespace wep {

void icond(job_c& jc);
// The same on the saved run-control record mod_data::job_c_sav (the run driver's entry).
void icond();
void icond_end();
void icond_tepo(const job_c& jc);
void intial(int32_t nr);
void intial_inline_zsa();

}  // namespace wep
