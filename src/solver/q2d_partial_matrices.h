// The Newton system of a 2D engine on its current partial grid (module `solverengine`):
// the structure of the partial matrix, built once per adopted grid from the full Newton
// matrix, its vectors and a fresh analysis of its direct-solver handle.
//
//   allocateprtsolverenginedynamic(e)    partial factorisation released; with a grid in
//                                        use, the vectors and the matrix sized to the
//                                        full Newton system at the first call and kept
//                                        by every later one (no allocation per adoption)
//   getprtmatrixsolvernzbound(m, pg)     entries of the partial matrix: per partial cell
//                                        the columns of its full row inside the grid
//   computeprtmatrixsolverconnectivity(pm, m, pg)
//                                        row k: the columns of full row cells(k) inside
//                                        the grid, in stored order, as positions
//   initprtsolverenginedynamic(e)        the rebuild after an adoption: structure of rows
//                                        1..n in the kept storage, and phase 13 so the
//                                        next solve analyses the new structure
//   deallocateprtsolverenginedynamic(e)  everything of the partial system released
//
// The system of a grid of n cells is rows 1..n of the matrix (row pointers 1..n+1) and
// positions 1..n of the vectors; what lies beyond belongs to no grid. A grid without
// cells gives a system of order 0: no entry, and a solve that changes nothing.
#pragma once

#include <cstdint>

#include "solver/q2d_engine.h"

namespace wep::solverengine {

void allocateprtsolverenginedynamic(SolverEngine& e);
int32_t getprtmatrixsolvernzbound(const SparseMatrix_d& m, const gridpartialgeometry::GridPartialGeometry& pg);
void computeprtmatrixsolverconnectivity(SparseMatrix_d& pm, const SparseMatrix_d& m,
                                        const gridpartialgeometry::GridPartialGeometry& pg);
void initprtsolverenginedynamic(SolverEngine& e);
void deallocateprtsolverenginedynamic(SolverEngine& e);

}  // namespace wep::solverengine
