// Partial-grid state of a 2D engine and the selection of its partial grids; see
// q2d_partial_grid.h.
#include "solver/q2d_partial_grid.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "solver/q2d_boundary_store.h"
#include "solver/q2d_engine.h"
#include "solver/q2d_partial_geometry.h"

namespace wep::solverpartialgrid {

namespace {

using hydraulicsetup::HydraulicSetup;
namespace gpg = gridpartialgeometry;

// A cell that makes a seed on the first iteration: wet, under a condition, or fed.
bool active_cell(int32_t i, const Array1<bool>& is_bdry_cell, const HydraulicSetup& setup, const Array1<double>& wsel,
                 const Array1<double>& cell_bottom) {
    // A boundary cell skips the water-level test and can only pass by its type or source flow. The
    // comparison is strict, so a level equal to the bottom, or a NaN level, does not count as wet.
    if (!is_bdry_cell(i) && wsel(i) > cell_bottom(i)) return true;
    const int8_t code = setup.cell_type(i);
    if (code != hydraulicsetup::cell_interior && code != hydraulicsetup::cell_closed) return true;
    // The flag is tested first, so source_flow is not read for a setup without source flows.
    return setup.has_source_flow && !(setup.source_flow(i) == 0.0);  // NaN counts as a flow
}

// The candidate, when built, made the current grid of the next level.
bool adopted(SolverPartialGrid& p, bool built) {
    // A refused build changes neither level nor current: the grid in use stays in use, and the
    // marks left in the candidate are cleared when its next build begins.
    if (!built) return false;
    ++p.level;
    // Only the pointers change places; grid_a and grid_b keep owning the records. The grid just
    // replaced becomes the scratch record, so a pointer to it taken earlier will see the next
    // build overwrite it.
    std::swap(p.current, p.candidate);
    return true;
}

// The candidate's marks of its last build cleared, its seeds the examined cells for which
// seed(i) holds (every mesh cell, or the cells of the current grid), then built and adopted
// when it holds no more than adoption_limit(n, ratio) cells, n the count examined: all in
// one team of threads (as initnextprtlevel adopts it).
template <class Seed>
bool seeded_level(SolverPartialGrid& p, const gridgeometry::GridGeometry& mesh, const Array1<bool>& is_bdry_cell,
                  bool on_current, double ratio, const Seed& seed) {
    GridPartialGeometry& c = *p.candidate;
    // At level 0 current still points at a record, perhaps with an old grid in it, so the caller's
    // flag decides here and not the pointer.
    const GridPartialGeometry* cur = on_current ? p.current : nullptr;
    // n is both the range of the seed tests and the base of the limit. With ratio 0.25 a mesh of
    // 10000 cells admits a grid of 2500, and on that grid the next may hold 625.
    const int32_t n = cur != nullptr ? cur->ncells : mesh.ncells;
    const int32_t limit = adoption_limit(n, ratio);
    // The build clears and fills c while its seeds are read from cur, which works because the two
    // are different records. seed is called by several threads at once and must only read.
    const bool built =
        cur != nullptr
            ? gpg::seededprtdynamic(c, p.point_marks, mesh, is_bdry_cell, n, [&](int32_t k) { return cur->cells(k); },
                                    seed, widening_layers, limit)
            : gpg::seededprtdynamic(c, p.point_marks, mesh, is_bdry_cell, n, [](int32_t k) { return k; }, seed,
                                    widening_layers, limit);
    return adopted(p, built);
}

bool first_loop(SolverPartialGrid& p, const gridgeometry::GridGeometry& mesh, const Array1<bool>& is_bdry_cell,
                const HydraulicSetup& setup, const solverengine::SolverEngine& e, const Array1<double>& cell_bottom,
                double ratio, bool on_current) {
    return seeded_level(p, mesh, is_bdry_cell, on_current, ratio, [&](int32_t i) {
        return active_cell(i, is_bdry_cell, setup, e.wsel, cell_bottom);
    });
}

bool next_loop(SolverPartialGrid& p, const gridgeometry::GridGeometry& mesh, const Array1<bool>& is_bdry_cell,
               const Array1<double>& correction, double tol_outer, double ratio, bool on_current) {
    // The size of the correction counts, not its sign: with a tolerance of 0.01, -0.02 makes a
    // seed and 0.01 does not. A NaN correction makes none.
    return seeded_level(p, mesh, is_bdry_cell, on_current, ratio,
                        [&](int32_t i) { return std::fabs(correction(i)) > tol_outer; });
}

}  // namespace

void allocateprtgrid(SolverPartialGrid& p, int32_t ncells, int32_t nfacepoints, int32_t nfaces) {
    // Records that exist already are kept and only their arrays are set up again, so a repeated
    // call is allowed.
    if (!p.grid_a) p.grid_a = std::make_unique<GridPartialGeometry>();
    if (!p.grid_b) p.grid_b = std::make_unique<GridPartialGeometry>();
    gpg::allocategridprtgeometry(*p.grid_a, ncells, nfacepoints, nfaces);
    gpg::allocategridprtgeometry(*p.grid_b, ncells, nfacepoints, nfaces);
    p.point_marks.allocate(std::max(nfacepoints, 0));
    p.current = p.grid_a.get();
    p.candidate = p.grid_b.get();
    p.level = 0;
    p.face_flows.deallocate();
    p.face_flows.allocate(std::max(nfaces, 0));
}

void deallocateprtgrid(SolverPartialGrid& p) {
    if (p.grid_a) gpg::deallocategridprtgeometry(*p.grid_a);
    if (p.grid_b) gpg::deallocategridprtgeometry(*p.grid_b);
    p.point_marks.deallocate();
    p.face_flows.deallocate();
    // With level 0 getcurrentprtgrid returns null, although current and candidate still point at
    // the emptied records.
    p.level = 0;
}

namespace {
// every held face flow = v (a parallel loop: once or twice per step over the faces)
void fill_flows(SolverPartialGrid& p, double v) {
    double* q = p.face_flows.data();
    const long n = p.face_flows.size();
#pragma omp parallel for schedule(dynamic, gridops::taken_chunk_for(n))
    for (long i = 0; i < n; ++i) q[i] = v;
}
}  // namespace

void resetprtgrid(SolverPartialGrid& p) {
    p.level = 0;
    // The flows are filled only once they exist, so a reset before the allocation just sets the
    // level.
    if (p.face_flows.allocated()) fill_flows(p, unset_flow);
}

// ---- selection

int32_t adoption_limit(int32_t n, double ratio) {
    const double v = static_cast<double>(n) * ratio;
    // Written as a negated test so that a NaN product gives 0 too, like a zero or negative one.
    if (!(v > 0.0)) return 0;
    // Capped before the cast, since converting a double beyond the int32_t range is undefined.
    if (v >= static_cast<double>(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
    // The fraction is dropped: 7 cells at 0.25 give 1.75 and a limit of 1, and 3 cells give 0.
    return static_cast<int32_t>(v);
}

// The seeds must already be marked in the candidate, after its old marks were cleared. Here limit
// is a cell count, not a ratio.
bool initnextprtlevel(SolverPartialGrid& p, const gridgeometry::GridGeometry& mesh, const Array1<bool>& is_bdry_cell,
                      int32_t limit) {
    return adopted(p, gpg::initprtdynamic(*p.candidate, p.point_marks, mesh, is_bdry_cell, widening_layers, limit));
}

// Runs after the adoption, since it reads the new grid through current.
void updatefaceprtflows(SolverPartialGrid& p, bool first) {
    const GridPartialGeometry& g = *p.current;
    const int32_t nf = g.nfaces;
    double* q = p.face_flows.data();
    // On later iterations n is 0 and the zeroing is skipped, so faces outside the new grid's face
    // list keep the flow they held.
    const long n = first ? p.face_flows.size() : 0;
    // on the first iteration every flow set to 0 first, in the same team (its own barrier
    // between: a short spin)
    gridops::TeamShares sync;
#pragma omp parallel
    {
        if (n != 0) {
#pragma omp for schedule(dynamic, gridops::taken_chunk_for(n)) nowait
            for (long i = 0; i < n; ++i) q[i] = 0.0;
            // The loop above has nowait, so this barrier alone keeps a late 0 from overwriting an
            // unset_flow written below. All threads see the same n, so either all of them reach it
            // or none.
            sync.barrier();
        }
#pragma omp for schedule(dynamic, gridops::taken_chunk_for(nf)) nowait
        for (int32_t k = 1; k <= nf; ++k) p.face_flows(g.faces(k)) = unset_flow;
    }
}

bool evaluateprtfirstloopfullgrid(SolverPartialGrid& p, const gridgeometry::GridGeometry& mesh,
                                  const Array1<bool>& is_bdry_cell, const HydraulicSetup& setup,
                                  const solverengine::SolverEngine& e, const Array1<double>& cell_bottom, double,
                                  double ratio) {
    return first_loop(p, mesh, is_bdry_cell, setup, e, cell_bottom, ratio, false);
}

bool evaluateprtnextloopfullgrid(SolverPartialGrid& p, const gridgeometry::GridGeometry& mesh,
                                 const Array1<bool>& is_bdry_cell, const Array1<double>& correction, double tol_outer,
                                 double ratio) {
    return next_loop(p, mesh, is_bdry_cell, correction, tol_outer, ratio, false);
}

bool evaluateprtfirstlooppartgrid(SolverPartialGrid& p, const gridgeometry::GridGeometry& mesh,
                                  const Array1<bool>& is_bdry_cell, const HydraulicSetup& setup,
                                  const solverengine::SolverEngine& e, const Array1<double>& cell_bottom, double,
                                  double ratio) {
    return first_loop(p, mesh, is_bdry_cell, setup, e, cell_bottom, ratio, true);
}

// Only the current grid's cells can be seeds, but the layers grow over the mesh, so the new grid
// may reach cells outside the current one.
bool evaluateprtnextlooppartgrid(SolverPartialGrid& p, const gridgeometry::GridGeometry& mesh,
                                 const Array1<bool>& is_bdry_cell, const Array1<double>& correction, double tol_outer,
                                 double ratio) {
    return next_loop(p, mesh, is_bdry_cell, correction, tol_outer, ratio, true);
}

bool evaluateprtgrid(SolverPartialGrid& p, const gridgeometry::GridGeometry& mesh, const Array1<bool>& is_bdry_cell,
                     const HydraulicSetup& setup, const solverengine::SolverEngine& e,
                     const Array1<double>& cell_bottom, const Array1<double>& correction, double tol_outer,
                     double ratio, bool first) {
    bool adopted = false;
    // The level is read before the evaluation, because an adoption raises it.
    if (hasprtgrid(p))
        adopted = first ? evaluateprtfirstlooppartgrid(p, mesh, is_bdry_cell, setup, e, cell_bottom, tol_outer, ratio)
                        : evaluateprtnextlooppartgrid(p, mesh, is_bdry_cell, correction, tol_outer, ratio);
    else
        adopted = first ? evaluateprtfirstloopfullgrid(p, mesh, is_bdry_cell, setup, e, cell_bottom, tol_outer, ratio)
                        : evaluateprtnextloopfullgrid(p, mesh, is_bdry_cell, correction, tol_outer, ratio);
    // Without an adoption the held flows stay untouched, as they still belong to the grid in use.
    if (adopted) updatefaceprtflows(p, first);
    return adopted;
}

}  // namespace wep::solverpartialgrid
