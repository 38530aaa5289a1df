// The call from the coefficient hooks of every outer iteration into the run's 1D/2D
// coupling: the flows of the lateral connections of one 2D area at the current iterate.
//
//   q2d_compute1d(area, control, face_state, setup, ws, zb, vol, ncells, vn, nfaces)
//
// This build has no lateral connections yet, so the call changes nothing.
#pragma once

#include <cstdint>

#include "core/array.h"
#include "solver/grid_bath_state.h"
#include "solver/q2d_boundary_store.h"
#include "solver/q2d_settings.h"

namespace wep {

void q2d_compute1d(int32_t area, solvercontrol::SolverControl& control, gridbathstate::GridBathState& face_state,
                   hydraulicsetup::HydraulicSetup& setup, const Array1<double>& ws, const Array1<double>& zb,
                   const Array1<double>& vol, int32_t ncells, const Array1<double>& vn, int32_t nfaces);

}  // namespace wep
