// Structure flows of the finite-volume 1D network inside the region's outer iterations: the
// call-back the shallow-water coefficient pass makes once per outer iteration. It refreshes
// the flows and derivatives of the lateral-structure and pump sides and of the
// rating-curve-family faces from the current water surfaces, keeps the structure result
// records up to date and sets the check-outer-convergence switch.
//
//   q1d_compute(control)       the call-back (works on mod_q1d::solverregion and the run's
//                              record mod_tepo::job_c; the step's clock is control.clock,
//                              set by q1d_solve, or the run's clock when none is set)
//   q1d_compute_lat(clock, dt_sec, job, r, nlw, ls_flow_values, ls_dz_hw, ls_dz_tw, is_first, is_held)
//                              one lateral structure: evaluated, its pieces' flows added into
//                              the side values, its result records updated; a structure drawing
//                              out of a reach into a storage area or out of the model is held to
//                              what its headwater cells hold at the step's start and receive
//                              through their cross-section faces when its draw exceeds that at
//                              the step's first outer iteration (is_first; is_held: the step's
//                              decision, kept by the caller): its flows scaled to the bound, with
//                              no derivatives, through the step
//   q1d_store_inflow(job, nst, nslot, qtotal)
//                              a lateral structure's total flow booked into its tailwater
//                              storage area (an undefined total as 0)
//
// The pass over the lateral structures runs when the run has any; it clears the side values,
// adds every structure's pieces and every pump station's flow (as its last computation left
// it). The pass over the internal boundaries runs when there are any: the switch is set, then
// every family of rating curves (kind 5) gets its face flow from the water surfaces of the
// two cells on either side of its face, and a flow that moved by more than 0.1 % of itself
// from the face flow the solver used clears the switch. The family gives the flow from the
// higher to the lower surface: when the downstream cell stands higher the flow runs against
// the face's direction, so flow and derivatives are negated and the derivative by the higher
// surface belongs to the downstream cell.
//
// Module data read: mod_q1d::solverregion (cell water surfaces, face flows, face cells),
// the step length of the region's control (s, set from the step's clock), mod_data::l_weir_i_a,
// pump_i_a, mod_lw_un::rec_a, mod_pump::pump_c_a, mod_ibc::nibc, varo_ibc::ibc_con,
// ibc_q1d_fmrc_pt_a. Written: the region's kind -12 and -9 values, mod_ccomp::z, q, dz at the
// sections of the families, mod_qvx_best::l_weir_qvx_a and l_weir_qvx_best_a, for a
// storage-area tailwater mod_data::store_a and mod_qvx_best::store_qvx_a / store_qvx_best_a.
// Units: ft, cfs, derivatives cfs/ft, dt_sec s.
#pragma once

#include <cstdint>

#include "solver/fv1d_region.h"
#include "solver/q2d_boundary_store.h"
#include "solver/q2d_settings.h"

namespace wep {

struct step_clock;

struct job_c;

void q1d_compute(solvercontrol::SolverControl& control);

void q1d_compute_lat(const step_clock& clock, double dt_sec, job_c& job, solverregion1d::SolverRegion1D& r, int32_t nlw,
                     const hydraulicsetup::ValueView& ls_flow_values, const hydraulicsetup::ValueView& ls_dz_hw,
                     const hydraulicsetup::ValueView& ls_dz_tw, bool is_first, char& is_held);

void q1d_store_inflow(const job_c& job, int32_t nst, int32_t nslot, float qtotal);

}  // namespace wep
