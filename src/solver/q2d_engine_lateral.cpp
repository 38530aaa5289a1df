// The lateral-coupling call of the coefficient hooks; see q2d_engine_lateral.h.
#include "solver/q2d_engine_lateral.h"

namespace wep {

// Passes one area's iterate by reference to the coupling callback, so its edits to control,
// face_state or setup reach the caller directly; the unnamed array is not forwarded.
void q2d_compute1d(const compute1d_fn& compute1d, int32_t area, solvercontrol::SolverControl& control,
                   gridbathstate::GridBathState& face_state, hydraulicsetup::HydraulicSetup& setup,
                   const Array1<double>& ws, const Array1<double>& zb, const Array1<double>&, int32_t ncells,
                   const Array1<double>& vn, int32_t nfaces) {
    // Calling an empty std::function throws std::bad_function_call, so runs without a coupling
    // depend on this test.
    if (compute1d) compute1d(area, control, face_state, setup, ws, zb, ncells, vn, nfaces);
}

}  // namespace wep
