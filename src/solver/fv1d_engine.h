// Time-step engine of a 1D finite-volume region (module `solverengine1d`): the cell water
// surfaces (the unknowns), face velocities and flows, the cell state, the coefficient data of
// the equation set, the coefficient and Newton matrices sharing one structure, the direct
// solver and the work arrays of the outer and inner (Newton) iterations.
//
// Set-up and release (fv1d_engine.cpp):
//   initsolverengine(e, geom, solver_type, nthreads), allocatesolverengine, deallocatesolverengine,
//   releaseworkarrays(e)
//   getmatrixsolvernzbound(grid), computematrixsolverconnectivity(m, grid)
//   computeinivelocities(e, control, setup), presolvetimestep(e, control, setup)
// Newton system (fv1d_engine.cpp):
//   computecoeffnewton(e), computecoeffnewtoncell(e, i), computeinnersolution(e) (false: failed solve)
//   computenewtonresidual(e), computenewtonmatrix(e)   the two parts of computecoeffnewton: the
//                                 residual, and the Newton matrix (needed only for a solve)
//   computeinnerresidualeng(e, conv), computeoutercorrectioneng(e, conv)
//   computecellvolimbalance(e, setup), getvolume(e)
//   computecellvolowed(e)        the residual of every non-boundary cell at the current surfaces
//                                and coefficients into cellvolowed (the cell state is left as
//                                current as it was)
//   postprocessbcflow, postprocessbcvol (times dt), postprocessvelocities   by equation set
// Time step (fv1d_engine_step.cpp):
//   solvetimestep(e, control, setup, conv, structureflows)   (structureflows: the call-up of
//                                 each outer iteration into the network run, or none)
//
// Each non-boundary cell i solves V_i(h_i) + (A h)_i = V_i,old + b_i, a boundary cell (A h)_i =
// b_i; A and b come from the equation set per outer iteration, the Newton matrix is A plus the
// cells' wet surface areas on the diagonal. The matrix structure gives every cell its own
// diagonal and its distinct neighbours across faces and sides, columns ascending, so assembly
// only changes values. A direct solve that fails (singular matrix, non-finite correction) makes
// the Newton step failed: the correction is not applied, the step falls back to its best
// iterate and is marked not converged.
// Units: ft, ft^2, ft^3, ft^3/s, s.
#pragma once

#include <cstdint>

#include "core/array.h"
#include "solver/fv1d_bath_state.h"
#include "solver/fv1d_coeff_dw.h"
#include "solver/fv1d_coeff_sv.h"
#include "solver/fv1d_geometry.h"
#include "solver/matrices.h"
#include "solver/matrix_solver.h"
#include "solver/q2d_boundary_store.h"
#include "solver/q2d_convergence.h"
#include "solver/q2d_settings.h"

namespace wep::solverengine1d {

struct SolverEngine1D {
    int32_t solver_type = 0;              // equation set the engine was set up for
    Array1<double> cellwsel;              // (ncells) water surface of every cell (ft)
    Array1<double> facevel;               // (nxsfaces) face velocity (ft/s)
    Array1<double> faceflow;              // (nxsfaces + nsides) face flow (ft^3/s)
    bool iscellstatecurrent = false;      // cellstate holds the volumes and areas at cellwsel
    gridbathstate1d::GridBathState1D cellstate;  // cell part: surface areas and volumes
    solvercoeffdw1d::SolverCoeffDW1D coeffdw;    // diffusion-wave coefficient data
    solvercoeffsv1d::SolverCoeffSV1D coeffsv;    // shallow-water coefficient data
    matrixsolver::MatrixSolver matsolver;        // direct-solver handle
    matrices::SparseMatrix_d coefmat;            // coefficient matrix (owns the structure)
    Array1<double> rhs;                   // (ncells) right-hand side (ft^3)
    matrices::SparseMatrix_d newtonmat;          // Newton matrix (coefmat's structure)
    Array1<double> residual;              // (ncells) Newton residual (ft^3)
    Array1<double> correction;            // (ncells) Newton correction (ft)
    Array1<double> cellvolold;            // (ncells) volumes at the start of the step (ft^3), with
                                          // what the step before owes each cell (cellvolowed)
    // What each non-boundary cell's equation left unstored at the end of the last converged
    // step of the shallow-water set (its residual, ft^3: the water its flows brought beyond
    // its change of volume, or took beyond it when negative): the next step starts from the
    // volume at its surface plus this, so that the cells hold the water their flows passed.
    // 0 after a step that missed its tolerance, failed or was loaded from the network's
    // unknowns. It stays with the surfaces (not a work array).
    Array1<double> cellvolowed;
    Array1<double> cellwselprev;          // (ncells) surfaces at the start of the outer iteration
    Array1<double> cellwselbestinner;     // (ncells) iterate of the smallest inner residual
    Array1<double> cellwselbestouter;     // (ncells) iterate of the smallest outer correction
    // What a shallow-water step reports of its best outer iterate, as the post-coefficient step
    // of the outer iteration that made it left it (allocated at the first keep): a step that
    // ends on that iterate put back reports these, not the last iteration's coefficients at it.
    Array1<double> faceflowbestouter;     // (nxsfaces + nsides) face flows
    Array1<double> facevelbestouter;      // (nxsfaces) face velocities
    Array1<double> facewselbestouter;     // (nxsfaces) face water surfaces of the coefficient step
    double volimbalance = 0.0;            // volume imbalance of the last step (ft^3, <= 0)
    Array1<double> cellwork;              // (ncells) work values
    Array1<bool> cellcounted;             // (ncells) work flags: the cells a convergence measure counts
    Array1<int32_t> diagslot;             // (ncells) slot of each cell's diagonal in the matrices' structure
    bool solvefailed = false;             // the last direct solve failed
    // views into the region's geometry
    const Array1<double>* cellminelev = nullptr;
    const Array1<int32_t>* bdrycellflag = nullptr;   // -1 for a boundary cell
    const Array1<int32_t>* bdrycellinner = nullptr;
    const Array1<int32_t>* facecell_ds = nullptr;
    const Array1<int32_t>* facecell_us = nullptr;
};

void initsolverengine(SolverEngine1D& e, geometry1d::Geometry1D& geom, int32_t solver_type, int32_t nthreads);
void allocatesolverengine(SolverEngine1D& e, int32_t ncells, int32_t nxsfaces, int32_t nsides);
void deallocatesolverengine(SolverEngine1D& e, bool freematrices = true);
// Gives back what only a step reads (cell state, coefficient data, matrices, direct solver,
// work arrays); the water surfaces and face velocities and flows stay.
void releaseworkarrays(SolverEngine1D& e);
int32_t getmatrixsolvernzbound(const gridgeometry1d::GridGeometry1D& grid);
void computematrixsolverconnectivity(matrices::SparseMatrix_d& m, const gridgeometry1d::GridGeometry1D& grid);
void computeinivelocities(SolverEngine1D& e, const solvercontrol::SolverControl& control,
                          hydraulicsetup::HydraulicSetup& setup);
void presolvetimestep(SolverEngine1D& e, solvercontrol::SolverControl& control, hydraulicsetup::HydraulicSetup& setup);

inline bool isbdrycell(const SolverEngine1D& e, int32_t i) { return (*e.bdrycellflag)(i) != 0; }
void computecoeffnewton(SolverEngine1D& e);
void computenewtonresidual(SolverEngine1D& e);
void computenewtonmatrix(SolverEngine1D& e);
void computecoeffnewtoncell(SolverEngine1D& e, int32_t i);
bool computeinnersolution(SolverEngine1D& e);
void computeinnerresidualeng(SolverEngine1D& e, solverconvergence::SolverConvergence& conv);
void computeoutercorrectioneng(SolverEngine1D& e, solverconvergence::SolverConvergence& conv);
void computecellvolimbalance(SolverEngine1D& e, const hydraulicsetup::HydraulicSetup& setup);
double getvolume(SolverEngine1D& e);
void computecellvolowed(SolverEngine1D& e);
void postprocessbcflow(SolverEngine1D& e, const solvercontrol::SolverControl& control,
                       const hydraulicsetup::HydraulicSetup& setup, Array1<double>& out);
void postprocessbcvol(SolverEngine1D& e, const solvercontrol::SolverControl& control,
                      const hydraulicsetup::HydraulicSetup& setup, Array1<double>& out);
void postprocessvelocities(SolverEngine1D& e, const solvercontrol::SolverControl& control,
                           const hydraulicsetup::HydraulicSetup& setup);

void solvetimestep(SolverEngine1D& e, solvercontrol::SolverControl& control, hydraulicsetup::HydraulicSetup& setup,
                   solverconvergence::SolverConvergence& conv, solvercoeffsv1d::StructureFlowsHook structureflows);

}  // namespace wep::solverengine1d
