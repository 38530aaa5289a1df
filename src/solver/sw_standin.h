// Stand-ins for the two engine pieces the shallow-water coefficients read that are not
// built yet: the partial-grid state of an engine and the lateral-coupling call-back. Only
// the fields and operations the coefficients use are here, under the names the engine's
// own records will carry, so that replacing this file by the real headers changes no code
// of the coefficients.
//
//   swstandin::SolverPartialGrid   level (0: the full mesh), current partial grid, held
//                                  flow per face (+HUGE: not fixed yet)
//   hasprtgrid, getcurrentprtgrid  the partial-grid queries
//   q2d_compute1d                  the lateral-coupling call-back: nothing to couple
#pragma once

#include <cstdint>

#include "core/array.h"
#include "solver/grid_bath_state.h"
#include "solver/grid_ops_partial.h"
#include "solver/q2d_boundary_store.h"
#include "solver/q2d_settings.h"

namespace wep::swstandin {

struct SolverPartialGrid {
    int32_t level = 0;                                            // 0: the full mesh
    gridpartialgeometry::GridPartialGeometry* current = nullptr;  // the grid in use while level > 0
    Array1<double> face_flows;                                    // held flow per face (ft^3/s)
};

inline bool hasprtgrid(const SolverPartialGrid& p) { return p.level > 0; }
inline const gridpartialgeometry::GridPartialGeometry* getcurrentprtgrid(const SolverPartialGrid& p) {
    return p.level > 0 ? p.current : nullptr;
}

// The lateral-coupling call-back of every outer iteration; this build has no connections,
// so it changes nothing.
inline void q2d_compute1d(int32_t, solvercontrol::SolverControl&, gridbathstate::GridBathState&,
                          hydraulicsetup::HydraulicSetup&, const Array1<double>&, const Array1<double>&,
                          const Array1<double>&, int32_t, const Array1<double>&, int32_t) {}

}  // namespace wep::swstandin
