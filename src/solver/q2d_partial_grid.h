// Partial-grid state of a 2D engine (module `solverpartialgrid`): whether the outer
// iterations of a step work on a partial (active) grid, which one, the flows held across
// the faces at its edge, and the selection that chooses and adopts partial grids.
//
//   solverpartialgrid::SolverPartialGrid   level, current and candidate grids (two owned
//                                          records exchanged by reference on adoption),
//                                          held flow per face, face-point marks of a build
//   allocateprtgrid(p, nc, np, nf)         two empty grids, held flows per face; level 0
//   deallocateprtgrid(p)                   releases the grids' arrays and the held flows
//   resetprtgrid(p)                        level 0; every held flow not computed yet
//   setcurrentprtlevel, getcurrentprtlevel, hasprtgrid, getcurrentprtgrid,
//   getcandidateprtgrid                    the queries of the rest of the engine
// Selection (once per outer iteration):
//   evaluateprtgrid(p, mesh, bdry, setup, e, bottom, corr, tol, ratio, first)
//                                          seeds, candidate grown by five layers, adopted
//                                          when it holds at most int(n * ratio) cells (n:
//                                          the cells of the grid in use); true on adoption,
//                                          after the held flows were prepared
//   evaluateprt{first,next}loop{full,part}grid   the four cases without the held flows
//   initnextprtlevel(p, mesh, bdry, limit) build the marked candidate, adopt it if it fits
//   selection_ratio(solver_type)          the ratio of the equation set
//   updatefaceprtflows(p, first)           held flows of a new grid: all 0 on the first
//                                          iteration, then not computed on its faces
//
// Seeds: on the first iteration (no Newton iteration yet in the step) the cells that are
// wet (real cells strictly above their bottom), carry a boundary condition or internal
// flow, or a source flow other than 0; later, the cells whose last outer correction
// exceeds the outer tolerance. On a partial grid only its cells are examined.
// A held flow runs along the face normal (ft^3/s); unset_flow (the largest finite
// double) marks one not computed yet.
#pragma once

#include <cstdint>
#include <limits>
#include <memory>

#include "core/array.h"
#include "solver/grid_geometry.h"
#include "solver/grid_ops_partial.h"
#include "state/fv_settings.h"

namespace wep {
namespace hydraulicsetup {
struct HydraulicSetup;
}
namespace solverengine {
struct SolverEngine;
}
}  // namespace wep

namespace wep::solverpartialgrid {

using gridpartialgeometry::GridPartialGeometry;

inline constexpr double unset_flow = std::numeric_limits<double>::max();
inline constexpr int32_t widening_layers = 5;  // layers of neighbours around the seeds
// Largest share of the grid in use that a new partial grid may hold: diffusion wave, and
// shallow water (a single-precision value, 0.4000000059604645).
inline constexpr double ratio_dw = 0.25;
inline constexpr float ratio_sw = 0.4f;
inline double selection_ratio(int32_t solver_type) {
    return solver_type == equations::shallow_water ? static_cast<double>(ratio_sw) : ratio_dw;
}

struct SolverPartialGrid {
    int32_t level = 0;                         // partial grids adopted in this step; 0 the whole mesh
    GridPartialGeometry* current = nullptr;    // the grid in use while level > 0
    GridPartialGeometry* candidate = nullptr;  // scratch grid of the next evaluation
    Array1<double> face_flows;                 // held flow per face, unset_flow when not computed
    std::unique_ptr<GridPartialGeometry> grid_a, grid_b;  // the two grids current and candidate refer to
    Array1<int32_t> point_marks;               // per face point: marks and positions of the last build
};

void allocateprtgrid(SolverPartialGrid& p, int32_t ncells, int32_t nfacepoints, int32_t nfaces);
void deallocateprtgrid(SolverPartialGrid& p);
void resetprtgrid(SolverPartialGrid& p);
inline void setcurrentprtlevel(SolverPartialGrid& p, int32_t level) { p.level = level; }
inline int32_t getcurrentprtlevel(const SolverPartialGrid& p) { return p.level; }
inline bool hasprtgrid(const SolverPartialGrid& p) { return p.level > 0; }
inline const GridPartialGeometry* getcurrentprtgrid(const SolverPartialGrid& p) {
    return p.level > 0 ? p.current : nullptr;
}
inline GridPartialGeometry* getcandidateprtgrid(SolverPartialGrid& p) { return p.candidate; }

bool evaluateprtgrid(SolverPartialGrid& p, const gridgeometry::GridGeometry& mesh, const Array1<bool>& is_bdry_cell,
                     const hydraulicsetup::HydraulicSetup& setup, const solverengine::SolverEngine& e,
                     const Array1<double>& cell_bottom, const Array1<double>& correction, double tol_outer,
                     double ratio, bool first);
bool evaluateprtfirstloopfullgrid(SolverPartialGrid& p, const gridgeometry::GridGeometry& mesh,
                                  const Array1<bool>& is_bdry_cell, const hydraulicsetup::HydraulicSetup& setup,
                                  const solverengine::SolverEngine& e, const Array1<double>& cell_bottom,
                                  double tol_outer, double ratio);
bool evaluateprtnextloopfullgrid(SolverPartialGrid& p, const gridgeometry::GridGeometry& mesh,
                                 const Array1<bool>& is_bdry_cell, const Array1<double>& correction, double tol_outer,
                                 double ratio);
bool evaluateprtfirstlooppartgrid(SolverPartialGrid& p, const gridgeometry::GridGeometry& mesh,
                                  const Array1<bool>& is_bdry_cell, const hydraulicsetup::HydraulicSetup& setup,
                                  const solverengine::SolverEngine& e, const Array1<double>& cell_bottom,
                                  double tol_outer, double ratio);
bool evaluateprtnextlooppartgrid(SolverPartialGrid& p, const gridgeometry::GridGeometry& mesh,
                                 const Array1<bool>& is_bdry_cell, const Array1<double>& correction, double tol_outer,
                                 double ratio);
bool initnextprtlevel(SolverPartialGrid& p, const gridgeometry::GridGeometry& mesh, const Array1<bool>& is_bdry_cell,
                      int32_t limit);
void updatefaceprtflows(SolverPartialGrid& p, bool first);

// int(n * ratio), truncated toward zero (and held within 0 .. the largest 32-bit count).
int32_t adoption_limit(int32_t n, double ratio);

}  // namespace wep::solverpartialgrid
