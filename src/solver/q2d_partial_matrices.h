// The Newton system of a 2D engine on its current partial grid (module `solverengine`):
// the structure of the partial matrix, built once per adopted grid from the full Newton
// matrix, its vectors, and the span system its direct-solver handle solves.
//
//   allocateprtsolverenginedynamic(e)    partial factorisation released; with a grid in
//                                        use, the vectors and the matrices sized to the
//                                        full Newton system at the first call and kept
//                                        by every later one (no allocation per adoption)
//   sizeprtsolverenginedynamic(e)        the same sizing, the factorisation kept
//   getprtmatrixsolvernzbound(m, pg)     entries of the partial matrix: per partial cell
//                                        the columns of its full row inside the grid
//   computeprtmatrixsolverconnectivity(pm, m, pg)
//                                        row k: the columns of full row cells(k) inside
//                                        the grid, in stored order, as positions
//   initprtsolverenginedynamic(e)        the rebuild after an adoption: structure of rows
//                                        1..n in the kept storage; when the grid does not
//                                        lie inside the span of the handle's analysis, a
//                                        new span (the grid widened by span_layers layers;
//                                        on a mesh of at least iterative_min_rows cells by
//                                        more, to at least that many rows, so that the
//                                        handle solves it iteratively and no symbolic
//                                        analysis is made) with its structure, and phase 13
//                                        so that the next solve takes it
//   solveprtsystem(e, pg)                one solve of the grid's Newton system through the
//                                        span: the grid's rows and right-hand side at their
//                                        span positions, identity rows (right-hand side 0)
//                                        for the span's other cells; partial_update gets
//                                        the grid's part of the solution
//   deallocateprtsolverenginedynamic(e)  everything of the partial system released
//
// The system of a grid of n cells is rows 1..n of the matrix (row pointers 1..n+1) and
// positions 1..n of the vectors; what lies beyond belongs to no grid. A grid without
// cells gives a system of order 0: no entry, and a solve that changes nothing.
// The span system decouples into the grid's system and the identity, so its solution on
// the grid is the grid system's (up to the round-off of another elimination order); a
// grid that stays inside the span of the last analysis (a front advancing by less than
// span_layers cells) refactorises with that analysis instead of analysing anew.
#pragma once

#include <cstdint>

#include "solver/q2d_engine.h"

namespace wep::solverengine {

inline constexpr int32_t span_layers = 5;  // layers of neighbours added to a grid for its span

void allocateprtsolverenginedynamic(SolverEngine& e);
void sizeprtsolverenginedynamic(SolverEngine& e);
int32_t getprtmatrixsolvernzbound(const SparseMatrix_d& m, const gridpartialgeometry::GridPartialGeometry& pg);
void computeprtmatrixsolverconnectivity(SparseMatrix_d& pm, const SparseMatrix_d& m,
                                        const gridpartialgeometry::GridPartialGeometry& pg);
void initprtsolverenginedynamic(SolverEngine& e);
void solveprtsystem(SolverEngine& e, const gridpartialgeometry::GridPartialGeometry& pg);
void deallocateprtsolverenginedynamic(SolverEngine& e);

}  // namespace wep::solverengine
