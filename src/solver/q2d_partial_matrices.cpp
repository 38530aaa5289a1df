// The Newton system of a 2D engine on its partial grid; see q2d_partial_matrices.h.
#include "solver/q2d_partial_matrices.h"

namespace wep::solverengine {

using gridpartialgeometry::GridPartialGeometry;

void deallocateprtsolverenginedynamic(SolverEngine& e) {
    matrixsolver::deallocatematrixsolver(e.solver_partial);
    e.partial_rhs.deallocate();
    e.partial_update.deallocate();
    matrices::harddeallocatematrix_d(e.partial_matrix);
}

void allocateprtsolverenginedynamic(SolverEngine& e) {
    deallocateprtsolverenginedynamic(e);
    if (!solverpartialgrid::hasprtgrid(e.partial_grid)) return;
    const int32_t n = solverpartialgrid::getcurrentprtgrid(e.partial_grid)->ncells;
    e.partial_rhs.allocate(n);
    e.partial_update.allocate(n);
}

int32_t getprtmatrixsolvernzbound(const SparseMatrix_d& m, const GridPartialGeometry& pg) {
    // A subset of the full matrix's entries, whose count is a 32-bit number.
    int32_t nz = 0;
    for (int32_t k = 1; k <= pg.ncells; ++k)
        for (int32_t j : matrices::getrowidx_d(m, pg.cells(k)))
            if (pg.cellmap(j) > 0) ++nz;
    return nz;
}

void computeprtmatrixsolverconnectivity(SparseMatrix_d& pm, const SparseMatrix_d& m, const GridPartialGeometry& pg) {
    int32_t v = 1;
    for (int32_t k = 1; k <= pg.ncells; ++k) {
        pm.ia(k) = v;
        for (int32_t j : matrices::getrowidx_d(m, pg.cells(k))) {
            const int32_t p = pg.cellmap(j);
            if (p > 0) pm.ja(v++) = p;
        }
    }
    pm.ia(pg.ncells + 1) = v;
}

void initprtsolverenginedynamic(SolverEngine& e) {
    allocateprtsolverenginedynamic(e);
    const GridPartialGeometry* pg = solverpartialgrid::getcurrentprtgrid(e.partial_grid);
    if (pg == nullptr) return;
    matrices::hardallocatematrix_d(e.partial_matrix, pg->ncells, getprtmatrixsolvernzbound(e.newton_matrix, *pg));
    computeprtmatrixsolverconnectivity(e.partial_matrix, e.newton_matrix, *pg);
    e.solver_partial.phase = 13;
}

}  // namespace wep::solverengine
