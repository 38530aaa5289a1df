// The Newton system of a 2D engine on its partial grid; see q2d_partial_matrices.h.
#include "solver/q2d_partial_matrices.h"

#include <omp.h>

#include <algorithm>
#include <cmath>

#include "solver/q2d_partial_geometry.h"

namespace wep::solverengine {

using gridpartialgeometry::GridPartialGeometry;

namespace {

// Every cell of g lies in the span.
bool covers(const GridPartialGeometry& span, const GridPartialGeometry& g) {
    if (span.ncells < g.ncells || span.cellmap.size() <= 0) return false;
    for (int32_t k = 1; k <= g.ncells; ++k)
        if (span.cellmap(g.cells(k)) <= 0) return false;
    return true;
}

// The span of a new analysis: the grid g widened by span_layers layers of neighbours over
// the mesh, then (on a mesh of at least that many cells) by the layers that bring it to
// the rows the handle solves iteratively, doubled while it holds fewer; g itself when there is no mesh
// (or the widened set misses a cell of g).
void build_span(SolverEngine& e, const GridPartialGeometry& g) {
    GridPartialGeometry& s = e.partial_span;
    const gridgeometry::GridGeometry* mesh = e.coeff_dw.grid != nullptr ? e.coeff_dw.grid : e.coeff_sv.grid;
    const long nc = e.newton_rhs.size();
    if (s.cellmap.size() < nc) {
        const gridgeometry::GridGeometry* m = mesh;
        gridpartialgeometry::allocategridprtgeometry(s, static_cast<int32_t>(nc), m != nullptr ? m->nfacepoints : 0,
                                                     m != nullptr ? m->nfaces : 0);
    }
    bool widened = false;
    if (mesh != nullptr && e.is_bdry_cell != nullptr && mesh->ncells == nc &&
        e.partial_grid.point_marks.size() >= mesh->nfacepoints) {
        // On a mesh of at least the size the handle solves iteratively, a span it would
        // solve directly is widened on to that size: no symbolic analysis then, and the
        // wider span holds the next grids for longer.
        const int32_t rows = matrixsolver::iterativeminrows(e.solver_partial);
        namespace gpg = gridpartialgeometry;
        gpg::BuildTeam bt;
        // the clearing, the seeds and every widening in one team of threads
#pragma omp parallel num_threads(std::min(omp_get_max_threads(), gpg::max_parts))
        {
            gpg::beginprtdynamic_team(bt, s, mesh);
            gpg::addprtseeds_team(bt, s, 0, g.ncells, [&](int32_t k) { return g.cells(k); },
                                  [](int32_t) { return true; });
            bool w = gpg::initprtdynamic_team(bt, s, e.partial_grid.point_marks, *mesh, *e.is_bdry_cell, span_layers,
                                              mesh->ncells);
            // The first widening takes the layers that bring a compact grid of the span's
            // cells to that size (a square of side sqrt(n) grows by two cells a side per
            // layer). Every thread holds the same count and result, so all take the same turns.
            int32_t layers = static_cast<int32_t>(std::ceil(0.5 * (std::sqrt(static_cast<double>(rows)) -
                                                                   std::sqrt(static_cast<double>(s.ncells)))));
            for (layers = std::max(layers, 1); w && s.ncells < rows && mesh->ncells >= rows; layers *= 2) {
                gpg::reseedprtdynamic_team(bt, s, *mesh);
                w = gpg::initprtdynamic_team(bt, s, e.partial_grid.point_marks, *mesh, *e.is_bdry_cell, layers,
                                             mesh->ncells);
            }
            if (omp_get_thread_num() == 0) widened = w;
        }
        widened = widened && covers(s, g);
    }
    if (widened) return;
    gridpartialgeometry::beginprtdynamic(s, mesh);
    for (int32_t k = 1; k <= g.ncells; ++k) {
        s.cells(k) = g.cells(k);
        s.cellmap(g.cells(k)) = k;
    }
    s.ncells = g.ncells;
}

// The span's rows of the cells outside the grid g: the identity (the grid's own rows are the
// Newton assembly's).
void identity_rows(SolverEngine& e, const GridPartialGeometry& g) {
    const GridPartialGeometry& s = e.partial_span;
    SparseMatrix_d& m = e.span_matrix;
    const int32_t n = s.ncells;
#pragma omp parallel for schedule(dynamic, gridops::taken_chunk_for(n))
    for (int32_t k = 1; k <= n; ++k) {
        if (g.cellmap(s.cells(k)) > 0) continue;
        for (int32_t v = m.ia(k); v < m.ia(k + 1); ++v) m.a(v) = m.ja(v) == k ? 1.0 : 0.0;
    }
}

}  // namespace

void deallocateprtsolverenginedynamic(SolverEngine& e) {
    matrixsolver::deallocatematrixsolver(e.solver_partial);
    e.partial_rhs.deallocate();
    e.partial_update.deallocate();
    gridpartialgeometry::deallocategridprtgeometry(e.partial_span);
    matrices::harddeallocatematrix_d(e.span_matrix);
    e.span_rhs.deallocate();
    e.span_update.deallocate();
}

void sizeprtsolverenginedynamic(SolverEngine& e) {
    if (!solverpartialgrid::hasprtgrid(e.partial_grid)) return;
    // A partial grid (and a span) holds at most the mesh's cells, and its rows at most the
    // full rows' entries: storage of the full Newton system's size, taken at the first
    // adoption, serves every later one.
    const int32_t n = std::max(static_cast<int32_t>(e.newton_rhs.size()),
                               solverpartialgrid::getcurrentprtgrid(e.partial_grid)->ncells);
    const int32_t nz = e.newton_matrix.ia.size() > n ? e.newton_matrix.ia(n + 1) - 1 : 0;
    for (Array1<double>* v : {&e.partial_rhs, &e.partial_update, &e.span_rhs, &e.span_update})
        if (v->size() < n) v->allocate(n);
    if (e.span_matrix.ia.size() < static_cast<long>(n) + 1 || e.span_matrix.ja.size() < nz)
        matrices::hardallocatematrix_d(e.span_matrix, n, nz);
    matrixsolver::reservematrixsolver(e.solver_partial, n, nz);  // the solver's storage, likewise
}

void allocateprtsolverenginedynamic(SolverEngine& e) {
    matrixsolver::deallocatematrixsolver(e.solver_partial);
    sizeprtsolverenginedynamic(e);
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
    const GridPartialGeometry* pg = solverpartialgrid::getcurrentprtgrid(e.partial_grid);
    const bool keep = pg != nullptr && pg->ncells > 0 && e.solver_partial.phase == 23 &&
                      e.solver_partial.pt.analysed() && e.solver_partial.pt.order() == e.partial_span.ncells &&
                      covers(e.partial_span, *pg);
    if (keep) sizeprtsolverenginedynamic(e);
    else allocateprtsolverenginedynamic(e);
    if (pg == nullptr || pg->ncells == 0) return;
    if (!keep) {
        build_span(e, *pg);
        const int32_t snz = getprtmatrixsolvernzbound(e.newton_matrix, e.partial_span);
        if (e.span_matrix.ja.size() < snz)  // only a Newton matrix shorter than its rows
            matrices::hardallocatematrix_d(e.span_matrix, static_cast<int32_t>(e.span_rhs.size()), snz);
        computeprtmatrixsolverconnectivity(e.span_matrix, e.newton_matrix, e.partial_span);
        e.solver_partial.phase = 13;
    }
    identity_rows(e, *pg);
}

void solveprtsystem(SolverEngine& e, const GridPartialGeometry& pg) {
    const GridPartialGeometry& s = e.partial_span;
    const int32_t n = s.ncells;
    if (pg.ncells == 0 || n < pg.ncells) return;
    // The rows are in place (the grid's from the Newton assembly, the identity at the
    // span's other cells): the right-hand side at the span positions.
    for (int32_t k = 1; k <= n; ++k) {
        const int32_t r = pg.cellmap(s.cells(k));
        e.span_rhs(k) = r > 0 ? e.partial_rhs(r) : 0.0;
    }
    matrixsolver::solvematrix(e.solver_partial, e.span_matrix, matrices::VecView<const double>(e.span_rhs.data(), n),
                              matrices::VecView<double>(e.span_update.data(), n));
    for (int32_t k = 1; k <= pg.ncells; ++k) e.partial_update(k) = e.span_update(s.cellmap(pg.cells(k)));
}

}  // namespace wep::solverengine
