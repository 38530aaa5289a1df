// Partial-grid state of a 2D engine (module `solverpartialgrid`): whether the outer
// iterations of a step work on a partial (active) grid, which one, and the flows held
// across the faces at its edge.
//
//   solverpartialgrid::SolverPartialGrid   level, current and candidate grids (two owned
//                                          records exchanged by reference on adoption),
//                                          held flow per face
//   allocateprtgrid(p, nc, np, nf)         two empty grids, held flows per face; level 0
//   deallocateprtgrid(p)                   releases the grids' arrays and the held flows
//   resetprtgrid(p)                        level 0; every held flow not computed yet
//   setcurrentprtlevel, getcurrentprtlevel, hasprtgrid, getcurrentprtgrid,
//   getcandidateprtgrid                    the queries of the rest of the engine
//   evaluateprtgrid(p, ...)                the choice of a partial grid for the next outer
//                                          iteration: this build always keeps the whole
//                                          mesh (nothing adopted, false)
//
// A held flow runs along the face normal (ft^3/s); unset_flow (the largest finite
// double) marks one not computed yet.
#pragma once

#include <cstdint>
#include <limits>
#include <memory>

#include "core/array.h"
#include "solver/grid_ops_partial.h"

namespace wep::solverpartialgrid {

using gridpartialgeometry::GridPartialGeometry;

inline constexpr double unset_flow = std::numeric_limits<double>::max();

struct SolverPartialGrid {
    int32_t level = 0;                         // partial grids adopted in this step; 0 the whole mesh
    GridPartialGeometry* current = nullptr;    // the grid in use while level > 0
    GridPartialGeometry* candidate = nullptr;  // scratch grid of the next evaluation
    Array1<double> face_flows;                 // held flow per face, unset_flow when not computed
    std::unique_ptr<GridPartialGeometry> grid_a, grid_b;  // the two grids current and candidate refer to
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

// Whether a new partial grid was adopted for the next outer iteration. The selection is
// not part of this build: the whole mesh stays in use and nothing changes.
inline bool evaluateprtgrid(SolverPartialGrid&) { return false; }

}  // namespace wep::solverpartialgrid
