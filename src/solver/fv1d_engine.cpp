// Set-up and Newton system of the 1D finite-volume engine.
#include "solver/fv1d_engine.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <vector>

namespace wep::solverengine1d {

using gridgeometry1d::GridGeometry1D;
using hydraulicsetup::HydraulicSetup;
using solverconvergence::SolverConvergence;
using solvercontrol::SolverControl;

// Drops the cell state, both coefficient sets and the matrix solver, then sizes the arrays anew.
// The borrowed geometry pointers become null, so initsolverengine must set them again after this
// call. Negative counts are taken as zero, which is also how deallocatesolverengine empties the
// engine. The matrices and diagslot are left alone; the callers handle those.
void allocatesolverengine(SolverEngine1D& e, int32_t ncells, int32_t nxsfaces, int32_t nsides) {
    e.iscellstatecurrent = false;
    gridbathstate1d::deallocatebathstate(e.cellstate);
    solvercoeffdw1d::deallocatecoeffdwdata(e.coeffdw);
    solvercoeffsv1d::deallocatecoeffsvdata(e.coeffsv);
    matrixsolver::deallocatematrixsolver(e.matsolver);
    e.cellminelev = nullptr;
    e.bdrycellflag = e.bdrycellinner = e.facecell_ds = e.facecell_us = nullptr;
    const int32_t nc = std::max(ncells, 0), nf = std::max(nxsfaces, 0), ns = std::max(nsides, 0);
    e.cellwsel.allocate(nc);
    e.facevel.allocate(nf);
    // Flows are numbered with the cross-section faces first and the sides after them, while
    // velocities exist for cross-section faces alone. With 10 faces and 3 sides there are 13
    // flows, sides at 11 to 13, and 10 velocities.
    e.faceflow.allocate(nf + ns);
    for (Array1<double>* a : {&e.rhs, &e.residual, &e.correction, &e.cellvolold, &e.cellwselprev,
                              &e.cellwselbestinner, &e.cellwselbestouter, &e.cellwork})
        a->allocate(nc);
    e.cellcounted.allocate(nc);
    e.cellvolowed.allocate(nc);
    e.cellvolowed.fill(0.0);
    // the best outer iterate's flows are sized at their first keep
    for (Array1<double>* a : {&e.faceflowbestouter, &e.facevelbestouter, &e.facewselbestouter}) a->deallocate();
}

void deallocatesolverengine(SolverEngine1D& e, bool freematrices) {
    allocatesolverengine(e, 0, 0, 0);
    if (freematrices) {
        // The Newton matrix works on coefmat's structure with coefficients of its own, so it lets
        // go of that structure before coefmat, the owner, frees it. The diagonal slots index the
        // same structure and go with it.
        matrices::softdeallocatematrix_d(e.newtonmat);
        matrices::harddeallocatematrix_d(e.coefmat);
        e.diagslot.deallocate();
    }
    e.solver_type = equations::none;
}

// Frees what solving needs but keeps the surfaces, velocities, flows, owed volumes and geometry
// pointers, so results can still be read. The state flag is cleared because the cell state it
// vouches for is gone. The engine must be initialised again before another step.
void releaseworkarrays(SolverEngine1D& e) {
    e.iscellstatecurrent = false;
    gridbathstate1d::deallocatebathstate(e.cellstate);
    solvercoeffdw1d::deallocatecoeffdwdata(e.coeffdw);
    solvercoeffsv1d::deallocatecoeffsvdata(e.coeffsv);
    matrixsolver::deallocatematrixsolver(e.matsolver);
    for (Array1<double>* a : {&e.rhs, &e.residual, &e.correction, &e.cellvolold, &e.cellwselprev,
                              &e.cellwselbestinner, &e.cellwselbestouter, &e.cellwork})
        a->deallocate();
    e.cellcounted.deallocate();
    matrices::softdeallocatematrix_d(e.newtonmat);
    matrices::harddeallocatematrix_d(e.coefmat);
    e.diagslot.deallocate();
}

// An upper bound without walking the grid: one diagonal per cell, and for each face or side one
// entry in the row of each of its two cells. Four cells in a line with three faces give 4 + 2 * 3
// = 10, the size of that tridiagonal matrix. Two faces joining the same pair of cells make the
// bound larger than the true count.
int32_t getmatrixsolvernzbound(const GridGeometry1D& grid) {
    return grid.ncells + 2 * grid.nsides + 2 * grid.nxsfaces;
}

namespace {
// The columns of row i: the cell itself, then both cells of every cross-section face and side
// around it, sorted and each once (a side leaving the system names cell 0, left out).
void row_columns(const GridGeometry1D& g, int32_t i, std::vector<int32_t>& cols) {
    cols.clear();
    cols.push_back(i);
    auto face = [&](int32_t f) {
        if (f <= 0) return;
        if (g.facecell_ds(f) > 0) cols.push_back(g.facecell_ds(f));
        if (g.facecell_us(f) > 0) cols.push_back(g.facecell_us(f));
    };
    // The type tells which face fields of the cell to read: -4 has a face at both ends, -2 the
    // upstream one, -3 the downstream one, and 1 is a junction with one face per branch. Other
    // types get no cross-section faces here, but the sides below are still added.
    const int32_t t = gridgeometry1d::getcelltype(g, i);
    if (t == -4) {
        face(g.cellface_ds(i));
        face(g.cellface_us(i));
    } else if (t == -2) {
        face(g.cellface_us(i));
    } else if (t == -3) {
        face(g.cellface_ds(i));
    } else if (t == 1) {
        const auto& j = *gridgeometry1d::getjunctiondata(g, i);
        for (int32_t b = 1; b <= j.nbranches; ++b) face(j.branchface(b));
    }
    const auto& s = g.cellsides(i);
    for (int32_t k = 1; k <= s.count; ++k) face(s.idx(k));
    // Each face names cell i again, so duplicates are normal: a cell 5 between 4 and 6 collects 5
    // several times and ends as 4, 5, 6. The ascending order matters beyond tidiness, since
    // momentum_face walks a row and the face's operator columns together and relies on both
    // rising.
    std::sort(cols.begin(), cols.end());
    cols.erase(std::unique(cols.begin(), cols.end()), cols.end());
}
}  // namespace

void computematrixsolverconnectivity(matrices::SparseMatrix_d& m, const GridGeometry1D& grid) {
    // Rows sized by their distinct neighbours (no search window) and every cell its own diagonal,
    // so that no assembly ever inserts an entry into the shared structure.
    std::vector<int32_t> cols;
    // Two passes over the same row_columns: the first counts the entries so that the matrix is
    // allocated at its exact size, the second writes them. Both must see an unchanged grid, or the
    // rows would not fit the allocation.
    int32_t nnz = 0;
    for (int32_t i = 1; i <= grid.ncells; ++i) {
        row_columns(grid, i, cols);
        nnz += static_cast<int32_t>(cols.size());
    }
    matrices::hardallocatematrix_d(m, grid.ncells, nnz);
    int32_t s = 1;
    for (int32_t i = 1; i <= grid.ncells; ++i) {
        m.ia(i) = s;
        row_columns(grid, i, cols);
        for (int32_t c : cols) m.ja(s++) = c;
    }
    // The closing entry lets row i be read as ia(i) to ia(i + 1) - 1 for the last row too. Three
    // cells in a line have rows of 2, 3 and 2 entries, so ia becomes 1, 3, 6, 8.
    m.ia(grid.ncells + 1) = s;
    matrices::zero_d(m);
}

// Allocation comes first because it clears the coefficient sets and pointers filled below. A
// solver type other than the two wave sets gets no matrix structure and no diagonal slots.
void initsolverengine(SolverEngine1D& e, geometry1d::Geometry1D& geom, int32_t solver_type, int32_t nthreads) {
    const GridGeometry1D& g = geom.gridgeom;
    allocatesolverengine(e, g.ncells, g.nxsfaces, g.nsides);
    gridbathstate1d::initbathstatecells(e.cellstate, geom.bath, g.ncells);
    matrices::softdeallocatematrix_d(e.newtonmat);
    matrices::harddeallocatematrix_d(e.coefmat);
    e.solver_type = solver_type;
    if (solver_type == equations::diffusion_wave) {
        solvercoeffdw1d::initcoeffdwdata(e.coeffdw, geom);
        computematrixsolverconnectivity(e.coefmat, g);
    } else if (solver_type == equations::shallow_water) {
        solvercoeffsv1d::initcoeffsvdata(e.coeffsv, geom);
        computematrixsolverconnectivity(e.coefmat, g);
    }
    e.diagslot.deallocate();
    if (solver_type == equations::diffusion_wave || solver_type == equations::shallow_water) {
        // Both matrices share one structure and have coefficient arrays of equal length, so slot k
        // means the same row and column in each. The plain copy in computenewtonmatrix and the
        // stored diagonal slots depend on this.
        matrices::softcopystr_d(e.newtonmat, e.coefmat);
        matrices::allocatecoeff_d(e.newtonmat, static_cast<int32_t>(e.coefmat.a.size()));
        matrices::zero_d(e.newtonmat);
        // the structure is made with every diagonal and never changes: its slots found once
        e.diagslot.allocate(g.ncells);
        for (int32_t i = 1; i <= g.ncells; ++i) {
            int32_t w = 0;
            e.diagslot(i) = matrices::findentry(e.newtonmat, i, i, w);
        }
    }
    matrixsolver::initmatrixsolver(e.matsolver, nthreads, false);
    // The network's pivots hold from step to step (refactorisations, which allocate
    // nothing): the blocks its rare fresh factorisations grow through go back to the system.
    e.matsolver.pt.give_back_after_fresh(true);
    // These point into the caller's geometry and are not copies: geom must outlive the engine's
    // use of them and stay where it is in memory.
    e.cellminelev = &geom.bath.cellminelev;
    e.bdrycellflag = &geom.bdrygeom.bdrycellflag;
    e.bdrycellinner = &geom.bdrygeom.bdrycellinner;
    e.facecell_ds = &g.facecell_ds;
    e.facecell_us = &g.facecell_us;
}

void computeinivelocities(SolverEngine1D& e, const SolverControl& control, HydraulicSetup& setup) {
    if (control.solver_type == equations::diffusion_wave)
        solvercoeffdw1d::computeiniveldw(e.coeffdw, control, setup.face_vel_start, e.facevel);
    else if (control.solver_type == equations::shallow_water)
        solvercoeffsv1d::computeinivelsv(e.coeffsv, control, setup.face_vel_start, e.facevel);
}

namespace {
// Looks up volumes and surface areas at most once per set of surfaces. The flag is what ties the
// state to cellwsel: computeinnersolution clears it after moving the surfaces, and new code that
// moves them must do likewise or residuals will use old volumes.
void update_cell_state(SolverEngine1D& e) {
    if (e.iscellstatecurrent) return;
    gridbathstate1d::updatecellstate(e.cellstate, e.cellwsel);
    e.iscellstatecurrent = true;
}
}  // namespace

// Prepares a step in a fixed order: start surfaces, cell state at them, old volumes, then the
// coefficient set's own preparation. Going on from the engine copies its surfaces into the setup;
// the other kinds copy the setup's start values into the engine.
void presolvetimestep(SolverEngine1D& e, SolverControl& control, HydraulicSetup& setup) {
    solvercontrol::updatesolvercontrol(control);
    if (control.init_type == init_kind::from_engine) {
        hydraulicsetup::overridehydraulicscellextbdryh(setup, e.cellwsel);
        setup.wsel_start = e.cellwsel;
        if (control.solver_type == equations::shallow_water) setup.face_vel_start = e.facevel;
    } else {
        hydraulicsetup::overridehydraulicscellextbdryh(setup, setup.wsel_start);
        e.cellwsel = setup.wsel_start;
        e.iscellstatecurrent = false;
        if (control.solver_type == equations::shallow_water) {
            e.facevel = setup.face_vel_start;
            gridbathstate1d::updatefacestate(e.coeffsv.facestate, e.cellwsel);
            const int32_t nf = static_cast<int32_t>(e.facevel.size());
            // Given start velocities need matching flows, so each is Q = A v with the area at the
            // start surfaces, which is why the face state is updated first. An area of 12 and a
            // velocity of 0.5 give a flow of 6. Sides have no velocity to start from and begin at
            // zero.
            for (int32_t f = 1; f <= nf; ++f)
                e.faceflow(f) = gridbathstate1d::getfaceareastate(e.coeffsv.facestate, f) * e.facevel(f);
            for (long f = nf + 1; f <= e.faceflow.size(); ++f) e.faceflow(f) = 0.0;
        }
    }
    update_cell_state(e);
    // A repeated step keeps the old volumes already held and does not advance the setup a second
    // time.
    if (control.init_type != init_kind::repeat_step) {
        e.cellvolold = e.cellstate.cellvolume;
        // a step that goes on from the engine's own state takes in what the step before left
        // unstored (a repeated step has it in the volumes it was given)
        if (control.init_type == init_kind::from_engine && e.cellvolowed.size() == e.cellvolold.size()) {
            const int32_t n = static_cast<int32_t>(e.cellvolold.size());
            // If the last step's flows brought 10 and the cell stored 9.7, the 0.3 owed is added
            // to its old volume, and this step's equation then has to place it. This must precede
            // the fill below, which clears the debt.
            for (int32_t i = 1; i <= n; ++i) e.cellvolold(i) += e.cellvolowed(i);
        }
        hydraulicsetup::updatehydraulicsetup(setup);
    }
    // owed from this step on only what its own end leaves (computecellvolowed)
    e.cellvolowed.fill(0.0);
    if (control.solver_type == equations::diffusion_wave) solvercoeffdw1d::preprocessdw(e.coeffdw, control);
    else if (control.solver_type == equations::shallow_water) solvercoeffsv1d::preprocesssv(e.coeffsv, control, setup);
}

namespace {
// Cell i's equation residual at the current surfaces and coefficients: the water its flows
// bring beyond its change of volume (a boundary cell's, its condition's).
double cell_residual(SolverEngine1D& e, int32_t i) {
    // The row product holds the level-dependent part of the outflow volume, rhs the rest. With rhs
    // 5, product 3, old volume 100 and new volume 101 the residual is 5 + 100 - 101 - 3 = 1, water
    // still to be stored. The cell state must match cellwsel before this is called.
    const double ah = matrices::prodentry_mv_d(e.coefmat, matrices::VecView<const double>(e.cellwsel), i);
    if (isbdrycell(e, i)) return e.rhs(i) - ah;
    return e.rhs(i) + e.cellvolold(i) - e.cellstate.cellvolume(i) - ah;
}
// Row i of the Newton residual at the current surfaces.
void newton_residual_cell(SolverEngine1D& e, int32_t i) { e.residual(i) = cell_residual(e, i); }
// Row i's wet surface area on the Newton matrix's diagonal (a non-boundary cell).
void newton_diagonal_cell(SolverEngine1D& e, int32_t i) {
    // A boundary row states a condition and has no storage term. Elsewhere the volume's derivative
    // with respect to level is the wet surface area, which is what the diagonal gains.
    if (isbdrycell(e, i)) return;
    const int32_t k = e.diagslot(i);
    assert(k > 0 && e.newtonmat.ja(k) == i);  // every cell has its diagonal in the structure
    if (k > 0) e.newtonmat.a(k) += e.cellstate.cellsurfarea(i);
}
}  // namespace

// Does one row without refreshing the cell state or copying coefficients. The Newton matrix must
// already hold coefmat's values for the row, and a second call would add the surface area twice.
void computecoeffnewtoncell(SolverEngine1D& e, int32_t i) {
    newton_residual_cell(e, i);
    newton_diagonal_cell(e, i);
}

void computenewtonresidual(SolverEngine1D& e) {
    update_cell_state(e);
    const int32_t n = static_cast<int32_t>(e.cellwsel.size());
#pragma omp parallel for schedule(static)
    for (int32_t i = 1; i <= n; ++i) newton_residual_cell(e, i);
}

void computenewtonmatrix(SolverEngine1D& e) {
    update_cell_state(e);
    // Starts again from the flow coefficients, so surface areas added in an earlier iteration do
    // not pile up on the diagonal.
    std::copy(e.coefmat.a.data(), e.coefmat.a.data() + e.coefmat.a.size(), e.newtonmat.a.data());
    const int32_t n = static_cast<int32_t>(e.cellwsel.size());
#pragma omp parallel for schedule(static)
    for (int32_t i = 1; i <= n; ++i) newton_diagonal_cell(e, i);
}

void computecoeffnewton(SolverEngine1D& e) {
    computenewtonresidual(e);
    computenewtonmatrix(e);
}

// Solves for the level changes and applies them together or not at all: one NaN or infinite entry
// leaves every surface as it was. The residual is right side minus left side, so the correction is
// added, not subtracted.
bool computeinnersolution(SolverEngine1D& e) {
    matrixsolver::solvematrix(e.matsolver, e.newtonmat, matrices::VecView<const double>(e.residual),
                              matrices::VecView<double>(e.correction));
    const int32_t n = static_cast<int32_t>(e.cellwsel.size());
    bool finite = e.matsolver.error == 0;
    for (int32_t i = 1; i <= n && finite; ++i) finite = std::isfinite(e.correction(i));
    e.solvefailed = !finite;
    if (!finite) return false;  // the correction is not applied
#pragma omp parallel for schedule(static)
    for (int32_t i = 1; i <= n; ++i) e.cellwsel(i) += e.correction(i);
    e.iscellstatecurrent = false;
    return true;
}

void computeinnerresidualeng(SolverEngine1D& e, SolverConvergence& conv) {
    const int32_t n = static_cast<int32_t>(e.cellwsel.size());
    Array1<bool>& mask = e.cellcounted;
#pragma omp parallel for schedule(static)
    for (int32_t i = 1; i <= n; ++i) {
        // Dividing by surface area turns a volume into a depth: a residual of 2 over an area of
        // 400 is 0.005. Dry cells may have no area, and the mask marks them as not counted.
        e.cellwork(i) = e.residual(i) / e.cellstate.cellsurfarea(i);
        mask(i) = !isbdrycell(e, i) && !((*e.cellminelev)(i) > e.cellwsel(i));
    }
    solverconvergence::computeinnerresidual(conv, e.cellwork, mask);
}

void computeoutercorrectioneng(SolverEngine1D& e, SolverConvergence& conv) {
    const int32_t n = static_cast<int32_t>(e.cellwsel.size());
    Array1<bool>& mask = e.cellcounted;
#pragma omp parallel for schedule(static)
    for (int32_t i = 1; i <= n; ++i) {
        e.cellwork(i) = e.cellwsel(i) - e.cellwselprev(i);
        // Here a surface exactly at the cell's lowest elevation is not counted, whereas the inner
        // residual counts it. cellwork and the mask are scratch shared with that routine, so their
        // earlier contents are lost.
        mask(i) = !isbdrycell(e, i) && !((*e.cellminelev)(i) >= e.cellwsel(i));
    }
    solverconvergence::computeoutercorrection(conv, e.cellwork, mask);
    solverconvergence::computeoutercorrectiontrimmed(conv, e.cellwsel, e.cellwselprev, *e.cellminelev);
}

namespace {
inline bool dry(const SolverEngine1D& e, int32_t k) { return (*e.cellminelev)(k) > e.cellwsel(k); }
// A face flow q draws from its from-cell when positive, its to-cell when negative.
void face_imbalance(SolverEngine1D& e, int32_t f, double q) {
    const int32_t k = q > 0.0 ? (*e.facecell_us)(f) : q < 0.0 ? (*e.facecell_ds)(f) : 0;
    if (k > 0 && dry(e, k) && e.residual(k) < 0.0) e.cellwork(k) += e.residual(k);
}
void face_list(SolverEngine1D& e, const Array1<int32_t>& faces, const Array1<double>& vals) {
    for (long j = 1; j <= faces.size(); ++j) face_imbalance(e, faces(j), vals(j));
}
}  // namespace

void computecellvolimbalance(SolverEngine1D& e, const HydraulicSetup& setup) {
    // Serial: list entries naming one cell add in list order, so the total does not depend on
    // the thread count.
    const int32_t n = static_cast<int32_t>(e.cellwork.size());
    e.cellwork.fill(0.0);
    // With source flows, every dry cell with a negative residual counts, and the lists are
    // skipped. Otherwise a cell counts when a prescribed flow draws from it. A negative residual
    // means more left than the cell could give: drawing 5 from a cell holding 2 leaves -3.
    if (setup.has_source_flow) {
        for (int32_t i = 1; i <= n; ++i)
            if (dry(e, i) && e.residual(i) < 0.0) e.cellwork(i) += e.residual(i);
    } else {
        for (long j = 1; j <= setup.flow_cells.size(); ++j) {
            if (!(setup.flow_val(j) > 0.0)) continue;
            const int32_t k = setup.flow_cells(j);
            const int32_t t = (*e.bdrycellinner)(k);
            // The shortfall is measured in the inner cell t but booked to the boundary cell k,
            // whose prescribed flow caused it.
            if (t > 0 && dry(e, t) && e.residual(t) < 0.0) e.cellwork(k) += e.residual(t);
        }
        face_list(e, setup.flow_faces, setup.flow_face_val);
        face_list(e, setup.ratc_faces, setup.ratc_face.val);
        face_list(e, setup.fmrc_faces, setup.fmrc_face.val);
        face_list(e, setup.inln_faces, setup.inln_face.val);
        face_list(e, setup.pump_faces, setup.pump_face.val);
        face_list(e, setup.latr_faces, setup.latr_face.val);
    }
    double s = 0.0;
    for (int32_t i = 1; i <= n; ++i) s += e.cellwork(i);
    e.volimbalance = s;
}

double getvolume(SolverEngine1D& e) {
    update_cell_state(e);
    double s = 0.0;
    const int32_t n = static_cast<int32_t>(e.cellwsel.size());
    for (int32_t i = 1; i <= n; ++i)
        if (!isbdrycell(e, i)) s += e.cellstate.cellvolume(i);
    return s;
}

// Records what the equations leave unbalanced at the final surfaces. It reads rhs, coefmat and the
// old volumes, so it must run before the next step replaces them. Those old volumes already
// include the earlier debt, so an unplaced remainder carries on.
void computecellvolowed(SolverEngine1D& e) {
    const bool was_current = e.iscellstatecurrent;
    update_cell_state(e);
    const int32_t n = static_cast<int32_t>(e.cellwsel.size());
    if (e.cellvolowed.size() != n) return;
#pragma omp parallel for schedule(static)
    for (int32_t i = 1; i <= n; ++i) e.cellvolowed(i) = isbdrycell(e, i) ? 0.0 : cell_residual(e, i);
    // the state at these surfaces serves no later work of the step: a step that had not
    // looked it up finds it looked up again, as before
    if (!was_current) e.iscellstatecurrent = false;
}

void postprocessbcflow(SolverEngine1D& e, const SolverControl& control, const HydraulicSetup& setup,
                       Array1<double>& out) {
    if (control.solver_type == equations::diffusion_wave)
        solvercoeffdw1d::postprocessbcflowdw(e.coeffdw, control, setup, e.cellwsel, out);
    else if (control.solver_type == equations::shallow_water)
        solvercoeffsv1d::postprocessbcflowsv(e.coeffsv, control, setup, e.cellwsel, out);
}

void postprocessbcvol(SolverEngine1D& e, const SolverControl& control, const HydraulicSetup& setup,
                      Array1<double>& out) {
    postprocessbcflow(e, control, setup, out);
    const int32_t n = static_cast<int32_t>(out.size());
    // The flows just written to out become volumes over the step in place: a flow of 12 over a dt
    // of 60 gives 720.
    for (int32_t i = 1; i <= n; ++i) out(i) *= control.dt;
}

// The diffusion-wave set works out velocities and flows here from the start and end surfaces. The
// shallow-water call is handed neither, since postcoeffsv has already set them after the outer
// iteration.
void postprocessvelocities(SolverEngine1D& e, const SolverControl& control, const HydraulicSetup& setup) {
    if (control.solver_type == equations::diffusion_wave)
        solvercoeffdw1d::postprocessveldw(e.coeffdw, control, setup, e.facevel, e.faceflow, setup.wsel_start,
                                          e.cellwsel);
    else if (control.solver_type == equations::shallow_water)
        solvercoeffsv1d::postprocessvelsv(e.coeffsv);
}

}  // namespace wep::solverengine1d
