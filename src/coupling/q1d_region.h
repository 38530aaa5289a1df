// The one finite-volume region that holds the whole 1D network when the network is solved
// by the finite-volume method (`mod_q1d::is_q1d`). Built at job start (jobinit_q1d), advanced
// once per solved step (q1d_solve); it lives until the program ends.
#pragma once

#include "solver/fv1d_region.h"

namespace wep::mod_q1d {
extern solverregion1d::SolverRegion1D solverregion;
}  // namespace wep::mod_q1d
