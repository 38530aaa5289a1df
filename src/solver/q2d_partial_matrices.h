// The Newton system of a 2D engine on its current partial grid (module `solverengine`):
// the structure of the partial matrix, built once per adopted grid from the full Newton
// matrix, its vectors and a fresh analysis of its direct-solver handle.
//
//   allocateprtsolverenginedynamic(e)    partial factorisation, vectors and matrix
//                                        released; the vectors sized to the current grid
//                                        when one is in use (nothing else allocated)
//   getprtmatrixsolvernzbound(m, pg)     entries of the partial matrix: per partial cell
//                                        the columns of its full row inside the grid
//   computeprtmatrixsolverconnectivity(pm, m, pg)
//                                        row k: the columns of full row cells(k) inside
//                                        the grid, in stored order, as positions
//   initprtsolverenginedynamic(e)        the rebuild after an adoption: vectors, matrix of
//                                        exact capacity, structure, and phase 13 so the
//                                        next solve analyses the new structure
//   deallocateprtsolverenginedynamic(e)  everything of the partial system released
//
// A grid without cells gives a system of order 0: one row pointer, no entry, and a
// solve that changes nothing.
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
