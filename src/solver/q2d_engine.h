// Time-step engine of one 2D flow area (module `solverengine`): the water surfaces and
// velocities of the area, the cell state at those surfaces, the coefficient data of its
// equation set, the coefficient and Newton matrices with their direct-solver handles and
// the work vectors of the Newton iteration.
//
// Record and set-up (q2d_engine.cpp):
//   SolverEngine                        the record
//   allocatesolverengine(e, nc, np, nf[, slots])  releases and re-sizes the arrays and the partial-grid
//                                       state (slots: rows of the face-point velocity arrays, 8 by default)
//   initsolverengine(e, geo, set, nthreads)  engine for the mesh: cell state, coefficient data
//                                       of equation set 1 (diffusion wave) or 2 (shallow water),
//                                       coefficient matrix of exact structure, Newton matrix
//                                       sharing it, two solver handles, views into the geometry
//   getmatrixsolvernzbound(grid, nbp)   capacity of the coefficient matrix
//   computematrixsolverconnectivity(m, gradn, grid)   row i: every cell of the gradient rows
//                                       of the faces of cell i, ascending
//   deallocatesolverengine(e, release)  releases everything (the matrices only when release)
//   computeinivelocities(e, ctl, setup) initial velocities of the equation set
// Time step (q2d_step_solve.cpp):
//   presolvetimestep(e, ctl, setup)     start-of-step surfaces, velocities, cell state, volumes
//   solvetimestep(e, ctl, setup, conv, compute1d)  outer iterations of the equation set (the
//                                       coefficient step of each calls up into the run's 1D/2D
//                                       coupling through compute1d), inner Newton iterations,
//                                       best-iterate restores, volume balance, surfaces raised
//                                       to the cell bottoms
//   computecoeffnewton, computecoeffnewtoncell, computeinnerresidualdynamic,
//   computeinnersolutiondynamic         one Newton iteration (full grid)
//   computeprtmatrixsolvercoefficients, computeprtcoeffnewton, computeprtcoeffnewtoncell,
//   computecoeffnewtondynamic           the same on the current partial grid
//   computeoutercorrectiondynamic       change of an outer iteration over the computed cells
//   computecellvolimbalance(e, setup)   negative residual volumes of dry cells, collected at
//                                       the boundary cells (vol_imbalance <= 0)
//   computecellvolimbalanceextbdryflow, computecellvolimbalancecell, copycellsdynamic
// After a step (q2d_engine.cpp):
//   postprocessvelocities, postprocessbcflow, postprocessbcvol   dispatch to the equation set
//   getvolume(e)                        water volume of the real cells
//
// Equation of a real cell i: V_i(W_i) - V0_i + sum_j C_ij W_j - b_i = 0; of a boundary
// cell: sum_j C_ij W_j - b_i = 0. Newton: (C + diag(A)) dW = -F, A the wet plan area.
// A water surface that becomes NaN ends the step at once with the surfaces as they are
// (is_unstable) and marks the run unstable (mod_misc::is_unstable, time_unstable): seven
// records on standard output (with ch_date_time_2d), once per run; the run's time loop
// then ends the run as unstable.
// Symbols: ft, ft^2, ft^3, s. Arrays are 1-based; per-cell arrays include boundary cells.
#pragma once

#include <cstdint>
#include <string>

#include "core/array.h"
#include "solver/dw_coeff.h"
#include "solver/grid_bath_state.h"
#include "solver/grid_geometry2d.h"
#include "solver/matrices.h"
#include "solver/matrix_solver.h"
#include "solver/q2d_boundary_store.h"
#include "solver/q2d_convergence.h"
#include "solver/q2d_engine_lateral.h"
#include "solver/q2d_partial_grid.h"
#include "solver/q2d_settings.h"
#include "solver/sw_coeff.h"

namespace wep::solverengine {

using matrices::SparseMatrix_d;

inline constexpr int32_t cell_con_bound = 20;  // columns a coefficient row may hold
inline constexpr int32_t max_point_slots = 8;  // cells that may meet at a face point (the mesh reader's limit)

// Date and time of the step being solved (9-character date, blank, hh:mm:ss), set by
// the run's time loop; named by the report of an unstable solution.
extern std::string ch_date_time_2d;

// Wall seconds of the phases of the time steps, summed while a record is attached to an
// engine (benchmarks attach one; a run never does): assembly (coefficients of the equation
// set, Newton rows and residuals), solve (direct solutions and the surface updates) and the
// whole steps.
struct StepTimes {
    double assembly = 0.0;
    double solve = 0.0;
    double steps = 0.0;
    int64_t solves = 0;
};

struct SolverEngine {
    Array1<double> wsel;          // per cell: water surface (the iterate during a step) (ft)
    Array1<double> face_vel;      // per face: normal velocity (ft/s)
    Array2<double> face_vel_x;    // (2, faces): x velocity rebuilt in the face's first and second cell
    Array2<double> face_vel_y;    // (2, faces): y velocity, same slots
    Array2<double> point_vel_x;   // (slots, face points): x velocity per cell around the point, slots the most cells around one point
    Array2<double> point_vel_y;   // (8, face points): y velocity, same slots
    bool cell_state_current = false;          // bath_state is at wsel
    bool is_unstable = false;                 // the last step met a NaN water surface and ended there
    gridbathstate::GridBathState bath_state;  // cell part: plan areas and volumes at wsel
    solverpartialgrid::SolverPartialGrid partial_grid;
    solvercoeffdw::SolverCoeffDW coeff_dw;    // equation set 1
    solvercoeffsv::SolverCoeffSV coeff_sv;       // equation set 2
    matrixsolver::MatrixSolver solver_full;
    SparseMatrix_d coeff_matrix;  // continuity rows, cells x cells; owns the structure
    Array1<double> coeff_rhs;
    SparseMatrix_d newton_matrix;  // shares coeff_matrix's structure
    Array1<double> newton_rhs;     // -F
    Array1<double> newton_update;  // dW
    matrixsolver::MatrixSolver solver_partial;  // shares solver_full's iterative work arrays
    Array1<double> partial_rhs;     // per position of the current grid: -F
    Array1<double> partial_update;  // per position of the current grid: dW
    // The system solver_partial solves: the Newton rows of the span, a superset of the
    // current grid (the grid of its analysis widened by span_layers), identity rows for
    // its cells outside the grid; grids inside the span keep the analysis. The Newton
    // assembly on the grid writes its rows here (0 at the span's columns outside the grid).
    // Storage of the mesh's size, taken at the first adoption.
    gridpartialgeometry::GridPartialGeometry partial_span;
    SparseMatrix_d span_matrix;
    Array1<double> span_rhs;
    Array1<double> span_update;
    Array1<double> volume_start;      // per cell: volume at the start of the step (ft^3)
    Array1<double> wsel_outer_start;  // per cell: surfaces at the start of the outer iteration
    Array1<double> wsel_best_inner;   // per cell: best inner iterate of the outer iteration
    Array1<double> wsel_best_outer;   // per cell: best outer iterate of the step
    Array1<double> wsel_outer_copy;   // per cell: the iterate of the last outer correction,
                                      // copied in its pass; taken as the best by exchange
    bool is_outer_copy_current = false;  // wsel_outer_copy holds the surfaces as they are
    // The boundary flows of the best outer iterate, taken when it is kept (the coefficients
    // it was solved with still in place); the step's boundary flows when that iterate is put
    // back at the step's end, so that what the area gives and takes matches its volumes.
    Array1<double> bc_flow_best_outer;
    bool is_best_outer_restored = false;  // the step ended on its best outer iterate put back
    double vol_imbalance = 0.0;       // volume imbalance of the last step (ft^3, <= 0)
    Array1<double> cell_work;         // per cell: scaled residuals, changes, imbalances
    // Work of the residual and correction measures, re-filled each iteration within the
    // storage sized to the cells at allocation (positions 1..the cells measured: all, or
    // a partial grid's)
    Array1<bool> counted_work;        // per position: the cell is counted
    Array1<double> measure_work;      // per active cell of a partial grid: residual or change
    Array1<int32_t> cells_work;       // per active cell of a partial grid: its cell
    const Array1<double>* cell_bottom = nullptr;   // lowest elevation per cell (the area's tables)
    const Array1<bool>* is_bdry_cell = nullptr;    // boundary-cell flag per cell
    const Array1<int32_t>* bdry_inner_cell = nullptr;  // interior cell of each boundary cell
    int32_t area_index = 0;           // 2D area of the run, handed to the coupling call
    StepTimes* step_times = nullptr;  // phase timing, when attached (not owned)
};

void allocatesolverengine(SolverEngine& e, int32_t ncells, int32_t nfacepoints, int32_t nfaces,
                          int32_t pointslots = max_point_slots);
void initsolverengine(SolverEngine& e, geometry2d::Geometry2D& geo, int32_t solver_type, int32_t num_threads);
int32_t getmatrixsolvernzbound(const gridgeometry::GridGeometry& grid, int32_t nbdryfacepoints);
void computematrixsolverconnectivity(SparseMatrix_d& m, const SparseMatrix_d& gradn,
                                     const gridgeometry::GridGeometry& grid);
void deallocatesolverengine(SolverEngine& e, bool release = true);
void computeinivelocities(SolverEngine& e, const solvercontrol::SolverControl& control,
                          const hydraulicsetup::HydraulicSetup& setup);

void presolvetimestep(SolverEngine& e, solvercontrol::SolverControl& control, hydraulicsetup::HydraulicSetup& setup);
void solvetimestep(SolverEngine& e, solvercontrol::SolverControl& control, hydraulicsetup::HydraulicSetup& setup,
                   solverconvergence::SolverConvergence& conv, const compute1d_fn& compute1d);

void computecoeffnewton(SolverEngine& e);
void computecoeffnewtoncell(SolverEngine& e, int32_t i);
void computeprtmatrixsolvercoefficients(SparseMatrix_d& sm, const SparseMatrix_d& cm,
                                        const gridpartialgeometry::GridPartialGeometry& pg,
                                        const gridpartialgeometry::GridPartialGeometry& span);
void computeprtcoeffnewton(SolverEngine& e, const gridpartialgeometry::GridPartialGeometry& pg);
void computeprtcoeffnewtoncell(SolverEngine& e, int32_t k, int32_t m);
void computecoeffnewtondynamic(SolverEngine& e);
void computeinnerresidualdynamic(SolverEngine& e, solverconvergence::SolverConvergence& conv);
void computeinnersolutiondynamic(SolverEngine& e);

void computeoutercorrectiondynamic(SolverEngine& e, solverconvergence::SolverConvergence& conv);
void computecellvolimbalance(SolverEngine& e, const hydraulicsetup::HydraulicSetup& setup);
void computecellvolimbalanceextbdryflow(SolverEngine& e, const hydraulicsetup::HydraulicSetup& setup, int32_t k);
void computecellvolimbalancecell(SolverEngine& e, int32_t i, int32_t j);
void copycellsdynamic(const SolverEngine& e, const Array1<double>& source, Array1<double>& target);

void postprocessvelocities(SolverEngine& e, const solvercontrol::SolverControl& control,
                           const hydraulicsetup::HydraulicSetup& setup);
void postprocessbcflow(SolverEngine& e, const solvercontrol::SolverControl& control,
                       const hydraulicsetup::HydraulicSetup& setup, Array1<double>& flows);
void postprocessbcvol(SolverEngine& e, const solvercontrol::SolverControl& control,
                      const hydraulicsetup::HydraulicSetup& setup, Array1<double>& volumes);
double getvolume(SolverEngine& e);

}  // namespace wep::solverengine
