// The Newton system of a 2D engine on its partial grid; see q2d_partial_matrices.h.
#include "solver/q2d_partial_matrices.h"

#include <algorithm>

namespace wep::solverengine {

using gridpartialgeometry::GridPartialGeometry;

void deallocateprtsolverenginedynamic(SolverEngine& e) {
    matrixsolver::deallocatematrixsolver(e.solver_partial);
    e.partial_rhs.deallocate();
    e.partial_update.deallocate();
    matrices::harddeallocatematrix_d(e.partial_matrix);
}

void allocateprtsolverenginedynamic(SolverEngine& e) {
    matrixsolver::deallocatematrixsolver(e.solver_partial);
    if (!solverpartialgrid::hasprtgrid(e.partial_grid)) return;
    // A partial grid holds at most the mesh's cells, and its rows at most the full rows'
    // entries: storage of the full Newton system's size, taken at the first adoption,
    // serves every later one.
    const int32_t n = std::max(static_cast<int32_t>(e.newton_rhs.size()),
                               solverpartialgrid::getcurrentprtgrid(e.partial_grid)->ncells);
    const int32_t nz = e.newton_matrix.ia.size() > n ? e.newton_matrix.ia(n + 1) - 1 : 0;
    if (e.partial_rhs.size() < n) e.partial_rhs.allocate(n);
    if (e.partial_update.size() < n) e.partial_update.allocate(n);
    if (e.partial_matrix.ia.size() < static_cast<long>(n) + 1 || e.partial_matrix.ja.size() < nz)
        matrices::hardallocatematrix_d(e.partial_matrix, n, nz);
    e.solver_partial.pt.reserve(n, nz);  // the solver's copy of the pattern, likewise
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
    const int32_t nz = getprtmatrixsolvernzbound(e.newton_matrix, *pg);
    if (e.partial_matrix.ja.size() < nz)  // only a Newton matrix shorter than its rows
        matrices::hardallocatematrix_d(e.partial_matrix, static_cast<int32_t>(e.partial_rhs.size()), nz);
    computeprtmatrixsolverconnectivity(e.partial_matrix, e.newton_matrix, *pg);
    e.solver_partial.phase = 13;
}

}  // namespace wep::solverengine
