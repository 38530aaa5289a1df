// The Newton system of a 2D engine on its current partial grid (module `solverengine`):
// the span system its solver handle solves (the grid widened, its rows taken from the full
// Newton matrix), the grid's vectors, and the solve.
//
//   allocateprtsolverenginedynamic(e)    partial factorisation released; with a grid in
//                                        use, the vectors and the span matrix sized to the
//                                        full Newton system at the first call and kept
//                                        by every later one (no allocation per adoption)
//   sizeprtsolverenginedynamic(e)        the same sizing, the factorisation kept
//   getprtmatrixsolvernzbound(m, pg)     entries of the rows of pg's cells: per cell the
//                                        columns of its full row inside pg
//   computeprtmatrixsolverconnectivity(pm, m, pg)
//                                        row k: the columns of full row cells(k) inside
//                                        pg, in stored order, as positions
//   initprtsolverenginedynamic(e)        the rebuild after an adoption: when the grid does
//                                        not lie inside the span of the handle's analysis,
//                                        a new span (the grid widened by span_layers
//                                        layers; on a mesh of at least iterative_min_rows
//                                        cells by more, to at least that many rows, so
//                                        that the handle solves it iteratively and no
//                                        symbolic analysis is made) with its structure in
//                                        the kept storage, and phase 13 so that the next
//                                        solve takes it; then identity rows for the span's
//                                        cells outside the grid (the Newton assembly
//                                        writes the grid's rows at their span positions,
//                                        0 at the span's columns outside the grid)
//   solveprtsystem(e, pg)                one solve of the grid's Newton system through the
//                                        span: the grid's right-hand side at its span
//                                        positions, 0 at the others; partial_update gets
//                                        the grid's part of the solution
//   deallocateprtsolverenginedynamic(e)  everything of the partial system released
//
// The vectors of a grid of n cells are positions 1..n; what lies beyond belongs to no
// grid. A grid without cells gives a system of order 0: a solve that changes nothing.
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
