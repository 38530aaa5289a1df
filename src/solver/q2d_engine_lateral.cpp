// The lateral-coupling call of the coefficient hooks; see q2d_engine_lateral.h.
#include "solver/q2d_engine_lateral.h"

#include "core/state_reset.h"

namespace wep {

namespace q2d_engine_hooks {
compute1d_fn compute1d;
}  // namespace q2d_engine_hooks

WEP_KEEP_INITIAL(q2d_engine_hooks::compute1d);

void q2d_compute1d(int32_t area, solvercontrol::SolverControl&, gridbathstate::GridBathState&,
                   hydraulicsetup::HydraulicSetup& setup, const Array1<double>& ws, const Array1<double>&,
                   const Array1<double>&, int32_t, const Array1<double>&, int32_t) {
    if (q2d_engine_hooks::compute1d) q2d_engine_hooks::compute1d(area, setup, ws);
}

}  // namespace wep
