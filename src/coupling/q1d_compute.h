// Structure flows of the finite-volume 1D network inside the region's outer iterations: the
// call-back the shallow-water coefficient pass makes once per outer iteration. It refreshes
// the flows and derivatives of the lateral-structure and pump sides and of the
// rating-curve-family faces from the current water surfaces, keeps the structure result
// records up to date and sets the check-outer-convergence switch.
//
//   q1d_compute(control)       the call-back (works on mod_q1d::solverregion)
#pragma once

#include "solver/q2d_settings.h"

namespace wep {

void q1d_compute(solvercontrol::SolverControl& control);

}  // namespace wep
