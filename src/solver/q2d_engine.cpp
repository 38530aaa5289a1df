// The engine record of a 2D area: set-up with the coefficient structure, release,
// initial velocities and the post-processing of a step; see q2d_engine.h.
#include "solver/q2d_engine.h"

#include <algorithm>
#include <limits>

#include "core/state_reset.h"
#include "solver/q2d_partial_matrices.h"
#include "services/mod_writ.h"

namespace wep::solverengine {

// Builds, re-sizes and releases the record of one 2D area, and turns a finished step into
// velocities, boundary flows and a water volume. Set-up sizes the arrays first, then fills the
// coefficient data, whose gradient rows give the matrix structure that the coefficient and Newton
// matrices share. The per-step functions branch on solver_type and do nothing for a type that is
// neither equation set. The volume sum reads through a view into the geometry, so it needs a
// completed set-up, and that geometry must outlive the engine.
std::string ch_date_time_2d(32, ' ');
WEP_KEEP_INITIAL(ch_date_time_2d);

namespace {

// Arrays and records released by both the re-allocation and the release.
void release_state(SolverEngine& e, bool release_matrices) {
    deallocate_all(e.wsel, e.face_vel, e.face_vel_x, e.face_vel_y, e.point_vel_x, e.point_vel_y);
    solverpartialgrid::deallocateprtgrid(e.partial_grid);
    // With the surfaces gone the cell state no longer matches them; clearing the flag makes the
    // next getvolume recompute it.
    e.cell_state_current = false;
    gridbathstate::deallocatebathstate(e.bath_state);
    solvercoeffdw::deallocatecoeffdwdata(e.coeff_dw, release_matrices);
    solvercoeffsv::deallocatecoeffsvdata(e.coeff_sv, release_matrices);
    matrixsolver::deallocatematrixsolver(e.solver_full);
    deallocate_all(e.coeff_rhs, e.newton_rhs, e.newton_update, e.volume_start, e.wsel_outer_start, e.wsel_best_inner,
                   e.wsel_best_outer, e.wsel_outer_copy, e.bc_flow_best_outer);
    e.is_outer_copy_current = false;
    e.is_best_outer_restored = false;
    deallocate_all(e.cell_work, e.counted_work, e.measure_work, e.cells_work);
    // Borrowed views into the geometry are dropped, not freed. getvolume dereferences one of them,
    // so it may run again only after initsolverengine has set them.
    e.cell_bottom = nullptr;
    e.is_bdry_cell = nullptr;
    e.bdry_inner_cell = nullptr;
}

}  // namespace

// Besides re-sizing, this clears the coefficient data and the geometry views, so whatever fills
// those must run after it. Negative counts are taken as 0.
void allocatesolverengine(SolverEngine& e, int32_t ncells, int32_t nfacepoints, int32_t nfaces, int32_t pointslots) {
    release_state(e, false);
    const int32_t nc = std::max(ncells, 0), np = std::max(nfacepoints, 0), nf = std::max(nfaces, 0);
    e.wsel.allocate(nc);
    e.face_vel.allocate(nf);
    e.face_vel_x.allocate(2, nf);
    e.face_vel_y.allocate(2, nf);
    // Keeps the row count within 1..8: a mesh reporting 0 gets one row, a request for 12 gets 8.
    const int32_t ns = std::clamp(pointslots, 1, max_point_slots);
    e.point_vel_x.allocate(ns, np);
    e.point_vel_y.allocate(ns, np);
    solverpartialgrid::allocateprtgrid(e.partial_grid, nc, np, nf);
    for (Array1<double>* a : {&e.coeff_rhs, &e.newton_rhs, &e.newton_update, &e.volume_start, &e.wsel_outer_start,
                              &e.wsel_best_inner, &e.wsel_best_outer, &e.wsel_outer_copy, &e.cell_work,
                              &e.measure_work})
        a->allocate(nc);
    // the measures' work of any grid, full or partial, within this storage
    allocate_all(nc, e.counted_work, e.cells_work);
}

// A point where c cells meet has c(c-1) ordered pairs of distinct cells; pairs sharing a face turn
// up at both of its ends, so c is taken off, leaving c(c-2). On a square mesh c = 4 gives 8 per
// point, and with one point and one diagonal entry per cell that makes 9 entries a row. A point
// with a single cell contributes -1, which the boundary-point term offsets.
int32_t getmatrixsolvernzbound(const gridgeometry::GridGeometry& grid, int32_t nbdryfacepoints) {
    int64_t nz = static_cast<int64_t>(nbdryfacepoints) + grid.ncells;
    for (int32_t p = 1; p <= grid.nfacepoints; ++p) {
        const int64_t c = gridgeometry::getnumcellsaroundnode(grid, p);
        nz += c * (c - 2);
    }
    // The sum is kept in 64 bits so that this test sees the true count before it is narrowed.
    if (nz > std::numeric_limits<int32_t>::max())
        mod_writ::error_stop({"Subroutine GETMATRIXSOLVERNZBOUND",
                              " Internal error: the coefficient matrix of " + std::to_string(grid.ncells) +
                                  " cells needs more entries than a 32-bit count holds"});
    return static_cast<int32_t>(nz);
}

// Only the structure is built here. gradn must already be filled, because its rows name the
// columns each face of a cell brings in.
void computematrixsolverconnectivity(SparseMatrix_d& m, const SparseMatrix_d& gradn,
                                     const gridgeometry::GridGeometry& grid) {
    // The window fill stops the run when a row would need more than cell_con_bound columns.
    matrices::WindowFill<double> fill(m, cell_con_bound);
    for (int32_t i = 1; i <= grid.ncells; ++i) {
        fill.next_row();
        for (int32_t f : gridgeometry::getccwfacesaroundcell(grid, i))
            for (int32_t c : matrices::getrowidx_d(gradn, f)) fill.add(c);
    }
    fill.finish();
    matrices::sortja_d(m);
    matrices::zero_d(m);
}

// The order matters: allocation clears the coefficient data and the views, the connectivity needs
// the gradient rows that the coefficient set-up makes, and the Newton matrix can share the
// structure only once it is final.
void initsolverengine(SolverEngine& e, geometry2d::Geometry2D& geo, int32_t solver_type, int32_t num_threads) {
    const gridgeometry::GridGeometry& g = geo.grid;
    // the face-point velocities: one slot per cell around a point, as many as the mesh needs
    allocatesolverengine(e, g.ncells, g.nfacepoints, g.nfaces, gridgeometry::getmaxcellsaroundnode(g));
    gridbathstate::initbathstatecells(e.bath_state, geo.bath, g.ncells);
    const int32_t nz = getmatrixsolvernzbound(g, geo.bdry.nbdryfacepoints);
    matrices::hardallocatematrix_d(e.coeff_matrix, g.ncells, nz);
    if (solver_type == equations::diffusion_wave) {
        solvercoeffdw::initcoeffdwdata(e.coeff_dw, geo);
        computematrixsolverconnectivity(e.coeff_matrix, e.coeff_dw.facegrad.gradn, g);
    } else if (solver_type == equations::shallow_water) {
        solvercoeffsv::initcoeffsvdata(e.coeff_sv, geo);
        computematrixsolverconnectivity(e.coeff_matrix, e.coeff_sv.face_grad.gradn, g);
    } else {
        // No equation set: every row empty, so the records stay consistent; the time step
        // never assembles such an area.
        for (int32_t i = 1; i <= g.ncells + 1; ++i) e.coeff_matrix.ia(i) = 1;
    }
    matrices::pack_d(e.coeff_matrix);
    matrices::softcopystr_d(e.newton_matrix, e.coeff_matrix);
    matrices::zero_d(e.newton_matrix);
    matrixsolver::initmatrixsolver(e.solver_full, num_threads, false);
    matrixsolver::initmatrixsolver(e.solver_partial, num_threads, true);
    // The two handles solve one after the other: one set of iterative work arrays and one
    // hierarchy storage serve both.
    matrixsolver::sharematrixsolverwork(e.solver_partial, e.solver_full);
    // The full system's storage now, so that no step allocates it (the partial handle takes
    // the same at its first adoption).
    matrixsolver::reservematrixsolver(e.solver_full, g.ncells, e.coeff_matrix.ia(g.ncells + 1) - 1);
    // Set last, since the allocation above nulls these views.
    e.cell_bottom = &geo.bath.cellminelev;
    e.is_bdry_cell = &geo.bdry.isbdrycell;
    e.bdry_inner_cell = &geo.bdry.bdryinteriorcell;
}

// With release false the coefficient and Newton matrices stay allocated, while the per-cell arrays
// and views go either way.
void deallocatesolverengine(SolverEngine& e, bool release) {
    release_state(e, release);
    if (release) {
        matrices::harddeallocatematrix_d(e.coeff_matrix);
        // The Newton matrix does not own its structure, hence the soft release here against the
        // hard one for the owner.
        matrices::softdeallocatematrix_d(e.newton_matrix);
    }
    deallocateprtsolverenginedynamic(e);
}

void computeinivelocities(SolverEngine& e, const solvercontrol::SolverControl& control,
                          const hydraulicsetup::HydraulicSetup& setup) {
    if (control.solver_type == equations::diffusion_wave)
        solvercoeffdw::computeiniveldw(e.coeff_dw, control, setup.face_vel_start, e.face_vel, e.face_vel_x,
                                       e.face_vel_y, e.point_vel_x, e.point_vel_y);
    else if (control.solver_type == equations::shallow_water)
        solvercoeffsv::computeinivelsv(e.coeff_sv, control, setup.face_vel_start, e.face_vel, e.face_vel_x,
                                       e.face_vel_y, e.point_vel_x, e.point_vel_y);
}

void postprocessvelocities(SolverEngine& e, const solvercontrol::SolverControl& control,
                           const hydraulicsetup::HydraulicSetup& setup) {
    if (control.solver_type == equations::diffusion_wave)
        solvercoeffdw::postprocessveldw(e.coeff_dw, control, setup, e.face_vel, e.face_vel_x, e.face_vel_y,
                                        e.point_vel_x, e.point_vel_y, e.wsel);
    else if (control.solver_type == equations::shallow_water)
        solvercoeffsv::postprocessvelsv(e.coeff_sv);
}

void postprocessbcflow(SolverEngine& e, const solvercontrol::SolverControl& control,
                       const hydraulicsetup::HydraulicSetup& setup, Array1<double>& flows) {
    // After a restore the coefficients in place may belong to a later iterate than the surfaces,
    // so the flows saved with the best iterate are returned instead of being recomputed. They are
    // used only when the caller's array has the same size.
    if (e.is_best_outer_restored && flows.size() == e.bc_flow_best_outer.size()) {
        flows = e.bc_flow_best_outer;
        return;
    }
    // A solver_type of neither set leaves flows as the caller passed it.
    if (control.solver_type == equations::diffusion_wave)
        solvercoeffdw::postprocessbcflowdw(e.coeff_dw, control, setup, e.wsel, matrices::VecView<double>(flows));
    else if (control.solver_type == equations::shallow_water)
        solvercoeffsv::postprocessbcflowsv(e.coeff_sv, control, setup, e.wsel, matrices::VecView<double>(flows));
}

// The array first receives flows and is then scaled in place by the step length: 12 ft^3/s over a
// 30 s step becomes 360 ft^3.
void postprocessbcvol(SolverEngine& e, const solvercontrol::SolverControl& control,
                      const hydraulicsetup::HydraulicSetup& setup, Array1<double>& volumes) {
    postprocessbcflow(e, control, setup, volumes);
    for (double& v : volumes) v *= control.dt;
}

// The cell state is refreshed only when stale, so repeated calls cost one sum each. Code that
// changes wsel must clear cell_state_current, or the old volumes are summed.
double getvolume(SolverEngine& e) {
    if (!e.cell_state_current) {
        gridbathstate::updatecellstate(e.bath_state, e.wsel);
        e.cell_state_current = true;
    }
    const Array1<double>& vol = e.bath_state.cellvol;
    double sum = 0.0;
    // Per-cell arrays include the boundary cells, which hold no water of the area and are left out
    // of the sum.
    for (long i = 1; i <= vol.size(); ++i)
        if (!(*e.is_bdry_cell)(i)) sum += vol(i);
    return sum;
}

}  // namespace wep::solverengine
