// Time step of the 1D finite-volume engine: outer iterations (coefficients of the equation set
// from the current iterate) around inner Newton iterations, fall-backs to the best iterates,
// the convergence record, the volume imbalance of dry cells and the floor at the cell bottoms.
#include <algorithm>

#include "solver/fv1d_engine.h"
#include "solver/step_iteration.h"

namespace wep::solverengine1d {

using hydraulicsetup::HydraulicSetup;
using solverconvergence::SolverConvergence;
using solvercontrol::SolverControl;

namespace {

using solveriteration::SolveStatus;

void postcoeff(SolverEngine1D& e, const SolverControl& control, HydraulicSetup& setup) {
    if (control.solver_type == equations::diffusion_wave) solvercoeffdw1d::postcoeffdw(e.coeffdw, setup);
    else if (control.solver_type == equations::shallow_water)
        solvercoeffsv1d::postcoeffsv(e.coeffsv, control, setup, e.facevel, e.faceflow, e.cellwsel);
}

// The steps of the 1D engine in the shared outer and inner iterations; the shallow-water
// coefficient step calls up into the network run through structureflows.
struct Steps1D {
    SolverEngine1D& e;
    SolverControl& control;
    HydraulicSetup& setup;
    solvercoeffsv1d::StructureFlowsHook structureflows;
    const SolverConvergence& conv;  // the step's record (the iterations fill it)

    void coefficients(bool later) {
        if (control.solver_type == equations::diffusion_wave) {
            solvercoeffdw1d::precoeffdw(e.coeffdw, control, setup, setup.wsel_start, e.cellwsel, *e.cellminelev,
                                        e.cellstate.cellvolume, e.facevel, later);
            solvercoeffdw1d::computecoeffdw(e.coeffdw, e.coefmat, e.rhs, e.cellwsel, control, setup);
        } else {
            solvercoeffsv1d::precoeffsv(e.coeffsv, control, setup, setup.wsel_start, e.cellwsel, setup.face_vel_start,
                                        e.faceflow, e.facevel, e.faceflow, structureflows, later);
            solvercoeffsv1d::computecoeffsv(e.coeffsv, e.coefmat, e.rhs, e.cellwsel, control, setup);
        }
    }
    void save_outer_start() { e.cellwselprev = e.cellwsel; }
    // The Newton residual; its matrix waits for the solve, which a residual within the
    // tolerance does not need (the matrix is the coefficient matrix and the cell state of this
    // iterate either way: nothing changes them in between).
    void newton(SolverConvergence& conv, bool save_start) {
        if (save_start) save_outer_start();
        computenewtonresidual(e);
        computeinnerresidualeng(e, conv);
    }
    SolveStatus solve(bool keep_best) {
        computenewtonmatrix(e);
        if (!computeinnersolution(e)) return SolveStatus::failed;
        if (keep_best) e.cellwselbestinner = e.cellwsel;
        return SolveStatus::done;
    }
    void restore_best_inner() {
        e.cellwsel = e.cellwselbestinner;
        e.iscellstatecurrent = false;
    }
    void restore_best_outer() {
        e.cellwsel = e.cellwselbestouter;
        e.iscellstatecurrent = false;
        best_outer_put_back = kept_best_outer_flows;
        ends_on_kept = true;
    }
    void restore_outer_start() {
        e.cellwsel = e.cellwselprev;
        e.iscellstatecurrent = false;
        ends_on_kept = true;
    }
    // The best outer iterate and, after its post-coefficient step, its flows are copied only
    // where a later restore may read them: the outer iteration that ends the loop keeps nothing
    // (the step ends on that iterate, as it stands).
    void keep_best_outer() {
        if (solveriteration::outer_iterations_end(control, conv)) return;
        e.cellwselbestouter = e.cellwsel;
        best_outer_pending = control.solver_type == equations::shallow_water;
    }
    void outer_correction(SolverConvergence& conv) { computeoutercorrectioneng(e, conv); }
    // The face flows, velocities and levels of an iterate are those the coefficients it was
    // solved with give (the cell equations passed these flows): the best outer iterate's are
    // kept after the post-coefficient step of its own outer iteration, and put back with it in
    // place of the last iteration's coefficients evaluated at it, so that a step ending on it
    // reports the flows its volumes came from.
    void post_coefficients() {
        Array1<double>& facewsel = e.coeffsv.facestate.facewsel;
        if (best_outer_put_back) {
            best_outer_put_back = false;
            copy_into(e.faceflow, e.faceflowbestouter);
            copy_into(e.facevel, e.facevelbestouter);
            copy_into(facewsel, e.facewselbestouter);
            return;
        }
        postcoeff(e, control, setup);
        if (!best_outer_pending) return;
        best_outer_pending = false;
        kept_best_outer_flows = true;
        keep_values(e.faceflowbestouter, e.faceflow);
        keep_values(e.facevelbestouter, e.facevel);
        keep_values(e.facewselbestouter, facewsel);
    }
    static void keep_values(Array1<double>& kept, const Array1<double>& now) {
        if (kept.lbound() != now.lbound() || kept.ubound() != now.ubound()) kept.allocate(now.lbound(), now.ubound());
        copy_into(kept, now);
    }
    bool best_outer_pending = false;      // the iterate just kept waits for its post-coefficient step
    bool kept_best_outer_flows = false;   // the flows of the step's best outer iterate are kept
    bool best_outer_put_back = false;     // the best outer iterate was put back: its flows follow
    bool ends_on_kept = false;            // the step ends on an iterate of an earlier outer iteration
    // a NaN correction misses the tolerance
    static bool missed_outer(double correction, double tol) { return !(correction < tol); }
    void finish() {
        if (control.solver_type == equations::shallow_water) solvercoeffsv1d::reporttrackcuts(e.coeffsv);
        computecellvolimbalance(e, setup);
        const int32_t n = static_cast<int32_t>(e.cellwsel.size());
#pragma omp parallel for schedule(static)
        for (int32_t i = 1; i <= n; ++i) e.cellwsel(i) = std::max(e.cellwsel(i), (*e.cellminelev)(i));
        // A converged step leaves in each cell the residual of its equation, within the
        // tolerance cell by cell but water made or lost in their sum: the next step owes it.
        // It is the residual of the coefficients the step's flows came from, at the surfaces
        // it ends on (a dry cell's at its bottom); a step that missed its tolerance, or ends on an iterate of an earlier
        // outer iteration, owes nothing. Only the shallow-water set's (the network's): the
        // diffusion-wave set's residual so owed, even at every step, did not keep a still
        // pool's water (a level pool drifted by 2e-6 ft at a 1e-9 ft tolerance), so it is
        // not the water its flows passed.
        if (control.solver_type == equations::shallow_water && !conv.not_converged && !ends_on_kept)
            computecellvolowed(e);
    }
};
}  // namespace

void solvetimestep(SolverEngine1D& e, SolverControl& control, HydraulicSetup& setup, SolverConvergence& conv,
                   solvercoeffsv1d::StructureFlowsHook structureflows) {
    if (control.solver_type == equations::none) return;
    presolvetimestep(e, control, setup);
    Steps1D steps{e, control, setup, structureflows, conv};
    solveriteration::iteratetimestep(steps, control, conv);
}

}  // namespace wep::solverengine1d
