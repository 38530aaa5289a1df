// Where the engine reaches the shallow-water equation set: the coefficient record of an
// area and the hooks of its time step. The shallow-water coefficients are not part of
// this build: an empty record, and every hook stops the run with the message that the
// shallow-water equations are not available (the diffusion-wave set runs without them).
//
//   swstandin::SolverCoeffSV      the record (empty)
//   initcoeffsvdata, computeinivelsv, preprocesssv, precoeffsv, computecoeffsv,
//   postcoeffsv, postprocessvelsv, postprocessbcflowsv     stop the run
//   deallocatecoeffsvdata         nothing to release
#pragma once

#include <cstdint>

#include "core/array.h"
#include "solver/grid_geometry2d.h"
#include "solver/matrices.h"
#include "solver/q2d_boundary_store.h"
#include "solver/q2d_partial_grid.h"
#include "solver/q2d_settings.h"

namespace wep::swstandin {

struct SolverCoeffSV {};

[[noreturn]] void not_available();

[[noreturn]] inline void initcoeffsvdata(SolverCoeffSV&, geometry2d::Geometry2D&) { not_available(); }
inline void deallocatecoeffsvdata(SolverCoeffSV&, bool = true) {}
[[noreturn]] inline void computeinivelsv(SolverCoeffSV&, const solvercontrol::SolverControl&,
                                         const hydraulicsetup::HydraulicSetup&) {
    not_available();
}
[[noreturn]] inline void preprocesssv(SolverCoeffSV&, const solvercontrol::SolverControl&) { not_available(); }
[[noreturn]] inline void precoeffsv(SolverCoeffSV&, solvercontrol::SolverControl&, hydraulicsetup::HydraulicSetup&,
                                    solverpartialgrid::SolverPartialGrid&, int32_t /*area*/, bool /*notfirst*/) {
    not_available();
}
[[noreturn]] inline void computecoeffsv(SolverCoeffSV&, matrices::SparseMatrix_d&, Array1<double>&,
                                        const solvercontrol::SolverControl&, const hydraulicsetup::HydraulicSetup&,
                                        const solverpartialgrid::SolverPartialGrid&) {
    not_available();
}
[[noreturn]] inline void postcoeffsv(SolverCoeffSV&, const solvercontrol::SolverControl&,
                                     const hydraulicsetup::HydraulicSetup&) {
    not_available();
}
[[noreturn]] inline void postprocessvelsv(SolverCoeffSV&) { not_available(); }
[[noreturn]] inline void postprocessbcflowsv(SolverCoeffSV&, const solvercontrol::SolverControl&,
                                             const hydraulicsetup::HydraulicSetup&, Array1<double>&) {
    not_available();
}

}  // namespace wep::swstandin
