#include "coupling/q1d_compute.h"

namespace wep {

// Placeholder until the structure flows are built: nothing is refreshed.
void q1d_compute(solvercontrol::SolverControl& /*control*/) {}

}  // namespace wep
