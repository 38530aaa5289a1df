// The call from the coefficient hooks of every outer iteration into the run's 1D/2D
// coupling: the flows of the lateral connections of one 2D area at the current iterate.
//
//   compute1d_fn   the call-up itself, which the coupling puts in each area's region
//                  (solverregion2d::SolverRegion2D::compute1d) at job start and the engine's
//                  step carries down to the coefficient hooks; empty: no call-up
//   q2d_compute1d(compute1d, area, control, face_state, setup, ws, zb, vol, ncells, vn, nfaces)
//       hands its arguments (the area, its control, whose outer-convergence check the coupling
//       may hold off, the face state of its coefficient data, its hydraulic set-up, whose
//       internal-flow values the coupling may rewrite, the current cell water surfaces and
//       bottoms, the face normal velocities) to compute1d when it is set; otherwise it
//       changes nothing.
#pragma once

#include <cstdint>
#include <functional>

#include "core/array.h"
#include "solver/grid_bath_state.h"
#include "solver/q2d_boundary_store.h"
#include "solver/q2d_settings.h"

namespace wep {

using compute1d_fn = std::function<void(int32_t area, solvercontrol::SolverControl& control,
                                        gridbathstate::GridBathState& face_state, hydraulicsetup::HydraulicSetup& setup,
                                        const Array1<double>& ws, const Array1<double>& zb, int32_t ncells,
                                        const Array1<double>& vn, int32_t nfaces)>;

void q2d_compute1d(const compute1d_fn& compute1d, int32_t area, solvercontrol::SolverControl& control,
                   gridbathstate::GridBathState& face_state, hydraulicsetup::HydraulicSetup& setup,
                   const Array1<double>& ws, const Array1<double>& zb, const Array1<double>& vol, int32_t ncells,
                   const Array1<double>& vn, int32_t nfaces);

}  // namespace wep
