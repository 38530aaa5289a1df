// Time step of the 1D finite-volume engine: outer iterations (coefficients of the equation set
// from the current iterate) around inner Newton iterations, fall-backs to the best iterates,
// the convergence record, the volume imbalance of dry cells and the floor at the cell bottoms.
#include <cmath>
#include <limits>

#include "solver/fv1d_engine.h"

namespace wep::solverengine1d {

using hydraulicsetup::HydraulicSetup;
using solverconvergence::SolverConvergence;
using solvercontrol::SolverControl;

namespace {
constexpr double huge = std::numeric_limits<double>::max();
constexpr double inf = std::numeric_limits<double>::infinity();

void postcoeff(SolverEngine1D& e, const SolverControl& control, HydraulicSetup& setup) {
    if (control.solver_type == 1) solvercoeffdw1d::postcoeffdw(e.coeffdw, setup);
    else if (control.solver_type == 2)
        solvercoeffsv1d::postcoeffsv(e.coeffsv, control, setup, e.facevel, e.faceflow, e.cellwsel);
}
}  // namespace

void solvetimestep(SolverEngine1D& e, SolverControl& control, HydraulicSetup& setup, SolverConvergence& conv) {
    if (control.solver_type == 0) return;
    presolvetimestep(e, control, setup);
    SolverConvergence best;
    solverconvergence::initsolverconvergence(conv);
    solverconvergence::initsolverconvergence(best);
    bool failed = false;  // a direct solve failed: the loops end, the step is not converged
    while (true) {
        if (control.check_outer_conv && conv.outer_correction < control.tol_outer) break;
        if (conv.num_iter >= control.max_iter) break;
        if (conv.outer_correction == 0.0) break;
        if (control.solver_type == 1) {
            solvercoeffdw1d::precoeffdw(e.coeffdw, control, setup, setup.wsel_start, e.cellwsel, *e.cellminelev,
                                        e.cellstate.cellvolume, e.facevel, conv.num_iter > 0);
            solvercoeffdw1d::computecoeffdw(e.coeffdw, e.coefmat, e.rhs, e.cellwsel, control, setup);
        } else if (control.solver_type == 2) {
            solvercoeffsv1d::precoeffsv(e.coeffsv, control, setup, setup.wsel_start, e.cellwsel, setup.face_vel_start,
                                        e.faceflow, e.facevel, e.faceflow, conv.num_iter > 0);
            solvercoeffsv1d::computecoeffsv(e.coeffsv, e.coefmat, e.rhs, e.cellwsel, control, setup);
        } else {
            return;  // no coefficient data for this equation set
        }
        e.cellwselprev = e.cellwsel;
        conv.num_inner_iter = 0;
        conv.inner_residual = huge;
        double bestinner = huge;
        int32_t bestinnercell = 0;
        while (conv.inner_residual >= control.tol_inner) {
            if (conv.num_inner_iter >= control.max_iter) break;
            computecoeffnewton(e);
            computeinnerresidualeng(e, conv);
            if (conv.num_iter > 0 && conv.inner_residual < control.tol_inner) break;
            ++conv.num_iter;
            ++conv.num_inner_iter;
            if (!computeinnersolution(e)) {
                failed = true;
                break;
            }
            if (conv.inner_residual < bestinner) {
                bestinner = conv.inner_residual;
                bestinnercell = conv.inner_cell;
                e.cellwselbestinner = e.cellwsel;
            }
        }
        if (failed) {
            // the failed iterate is never kept: residual and correction count as infinite
            conv.inner_residual = inf;
            conv.outer_correction = inf;
            conv.outer_correction_trimmed = inf;
            break;
        }
        if (conv.inner_residual >= control.tol_inner && conv.inner_residual > bestinner) {
            conv.restored = true;
            conv.restored_iter = conv.num_iter;
            conv.inner_residual = bestinner;
            conv.inner_cell = bestinnercell;
            e.cellwsel = e.cellwselbestinner;
            e.iscellstatecurrent = false;
        }
        if (conv.num_inner_iter == 0) {
            conv.outer_cell = 0;
            conv.outer_correction = 0.0;
            conv.outer_correction_trimmed = 0.0;
        } else {
            computeoutercorrectioneng(e, conv);
        }
        if (best.outer_correction > conv.outer_correction) {
            e.cellwselbestouter = e.cellwsel;
            solverconvergence::copysolverconvergence(conv, best);
        }
        postcoeff(e, control, setup);
    }
    if (failed) {
        // back to the best finite iterate: the best outer one, else the start of the outer
        // iteration in which the solve failed
        if (best.outer_correction < huge) {
            const int32_t total = conv.num_iter, inner = conv.num_inner_iter;
            best.restored = true;
            best.restored_iter = best.num_iter;
            best.num_iter = total;
            best.num_inner_iter = inner;
            solverconvergence::copysolverconvergence(best, conv);
            e.cellwsel = e.cellwselbestouter;
        } else {
            e.cellwsel = e.cellwselprev;
        }
        e.iscellstatecurrent = false;
        postcoeff(e, control, setup);
        conv.not_converged = true;
    } else if (control.check_outer_conv && !(conv.outer_correction < control.tol_outer)) {
        if (conv.outer_correction > best.outer_correction) {
            best.restored = true;
            best.restored_iter = best.num_iter;
            best.num_iter = conv.num_iter;
            best.num_inner_iter = conv.num_inner_iter;
            solverconvergence::copysolverconvergence(best, conv);
            e.cellwsel = e.cellwselbestouter;
            e.iscellstatecurrent = false;
            postcoeff(e, control, setup);
        }
        conv.not_converged = true;
    }
    if (control.solver_type == 2) solvercoeffsv1d::reporttrackcuts(e.coeffsv);
    computecellvolimbalance(e, setup);
    const int32_t n = static_cast<int32_t>(e.cellwsel.size());
#pragma omp parallel for schedule(static)
    for (int32_t i = 1; i <= n; ++i) e.cellwsel(i) = std::max(e.cellwsel(i), (*e.cellminelev)(i));
}

}  // namespace wep::solverengine1d
