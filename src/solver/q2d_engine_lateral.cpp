// The lateral-coupling call of the coefficient hooks; see q2d_engine_lateral.h.
#include "solver/q2d_engine_lateral.h"

namespace wep {

void q2d_compute1d(int32_t, solvercontrol::SolverControl&, gridbathstate::GridBathState&,
                   hydraulicsetup::HydraulicSetup&, const Array1<double>&, const Array1<double>&,
                   const Array1<double>&, int32_t, const Array1<double>&, int32_t) {}

}  // namespace wep
