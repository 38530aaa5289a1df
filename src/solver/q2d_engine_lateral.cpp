// The lateral-coupling call of the coefficient hooks; see q2d_engine_lateral.h.
#include "solver/q2d_engine_lateral.h"

#include "core/state_reset.h"

namespace wep {

namespace q2d_engine_hooks {
compute1d_fn compute1d;
}  // namespace q2d_engine_hooks

WEP_KEEP_INITIAL(q2d_engine_hooks::compute1d);

void q2d_compute1d(int32_t area, solvercontrol::SolverControl& control, gridbathstate::GridBathState& face_state,
                   hydraulicsetup::HydraulicSetup& setup, const Array1<double>& ws, const Array1<double>& zb,
                   const Array1<double>&, int32_t ncells, const Array1<double>& vn, int32_t nfaces) {
    if (q2d_engine_hooks::compute1d) q2d_engine_hooks::compute1d(area, control, face_state, setup, ws, zb, ncells, vn, nfaces);
}

}  // namespace wep
