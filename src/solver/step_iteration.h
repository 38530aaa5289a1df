// The outer and inner iterations of one time step of a finite-volume region, shared by the
// 1D and the 2D engine (module `solveriteration`).
//
//   solveriteration::iteratetimestep(engine, control, conv)
//
// The outer loop linearises the equation set around the current iterate (the coefficient
// step of the equation set), the inner loop solves the remaining storage relation by
// Newton iterations; the loop keeps the best inner iterate of each outer iteration and the
// best outer iterate of the step, puts them back when the iterations miss their
// tolerances, fills the convergence record and ends with the engine's work after the
// iterations (volume imbalance, floor at the cell bottoms). It is a template over the
// engine's steps, so that each engine's work is called directly (no indirect call).
//
// The engine supplies, for its current iterate (the cell water surfaces):
//   coefficients(later)       the partial grid of the iteration if any, then the
//                             pre-coefficient and coefficient steps of the equation set;
//                             later: a Newton iteration has been made in this step
//   newton(conv, save_start)  the Newton matrix and residual, the inner residual and its
//                             cell into conv; with save_start, the iterate is first kept
//                             as the start of the outer iteration
//   save_outer_start()        the same keeping, when an outer iteration made no Newton
//                             iteration
//   solve(keep_best)          solve and update the iterate; with keep_best the updated
//                             iterate is kept as the best inner one
//   restore_best_inner(), restore_best_outer(), restore_outer_start()
//                             put a kept iterate back (the cell state then is not current)
//   keep_best_outer()         keep the iterate as the best outer one
//   outer_correction(conv)    the outer correction measures from the start of the outer
//                             iteration into conv
//   post_coefficients()       the post-coefficient step of the equation set
//   missed_outer(c, tol)      whether the correction c misses the outer tolerance after
//                             the loop (the engine's comparison, which differs for NaN)
//   finish()                  the work after the iterations
//
// A solve that fails (status failed: no finite iterate) ends both loops; the step goes back
// to its best outer iterate, else to the start of the outer iteration in which the solve
// failed, and is marked not converged whatever the outer-convergence switch says. A solve
// that makes the run unstable (status unstable) ends the step at once, with nothing more
// done.
#pragma once

#include <limits>

#include "solver/q2d_convergence.h"
#include "solver/q2d_settings.h"

namespace wep::solveriteration {

enum class SolveStatus { done, failed, unstable };

// Whether the outer loop stops before another outer iteration: the outer tolerance met (when
// it is checked), the iterations used up, or no correction left. After the last outer
// iteration no solve can fail and the step does not go back past the iterate that iteration
// kept as the best (its correction is the best one), so what it keeps is never put back.
inline bool outer_iterations_end(const solvercontrol::SolverControl& control,
                                 const solverconvergence::SolverConvergence& conv) {
    return (control.check_outer_conv && conv.outer_correction < control.tol_outer) ||
           conv.num_iter >= control.max_iter || conv.outer_correction == 0.0;
}

template <class Engine>
void iteratetimestep(Engine& eng, const solvercontrol::SolverControl& control,
                     solverconvergence::SolverConvergence& conv) {
    using solverconvergence::SolverConvergence;
    constexpr double huge = solverconvergence::not_measured;
    constexpr double inf = std::numeric_limits<double>::infinity();
    SolverConvergence best;
    solverconvergence::initsolverconvergence(conv);
    solverconvergence::initsolverconvergence(best);
    bool failed = false;
    while (true) {
        if (outer_iterations_end(control, conv)) break;
        // no equation set to iterate
        if (control.solver_type != equations::diffusion_wave && control.solver_type != equations::shallow_water) return;

        eng.coefficients(conv.num_iter > 0);
        bool save_start = true;  // the start of the outer iteration is kept by its first Newton iteration
        conv.num_inner_iter = 0;
        conv.inner_residual = huge;
        double best_residual = huge;
        int32_t best_cell = 0;
        while (conv.inner_residual >= control.tol_inner) {
            if (conv.num_inner_iter >= control.max_iter) break;
            eng.newton(conv, save_start);
            save_start = false;
            // after the first Newton iteration of the step, a residual already within the
            // tolerance needs no solve
            if (conv.num_iter != 0 && conv.inner_residual < control.tol_inner) break;
            ++conv.num_iter;
            ++conv.num_inner_iter;
            // the best inner iterate: the one the solve makes from the smallest residual so far
            const bool is_best = conv.inner_residual < best_residual;
            const SolveStatus status = eng.solve(is_best);
            if (status == SolveStatus::unstable) return;
            if (status == SolveStatus::failed) {
                failed = true;
                break;
            }
            if (is_best) {
                best_residual = conv.inner_residual;
                best_cell = conv.inner_cell;
            }
        }
        if (failed) {
            // the failed iterate is never kept: residual and correction count as infinite
            conv.inner_residual = inf;
            conv.outer_correction = inf;
            conv.outer_correction_trimmed = inf;
            break;
        }
        if (save_start) eng.save_outer_start();
        if (conv.inner_residual >= control.tol_inner && conv.inner_residual > best_residual) {
            conv.inner_cell = best_cell;
            conv.inner_residual = best_residual;
            conv.restored = true;
            conv.restored_iter = conv.num_iter;
            eng.restore_best_inner();
        }
        if (conv.num_inner_iter == 0) {
            conv.outer_cell = 0;
            conv.outer_correction = 0.0;
            conv.outer_correction_trimmed = 0.0;
        } else {
            eng.outer_correction(conv);
        }
        if (best.outer_correction > conv.outer_correction) {
            eng.keep_best_outer();
            solverconvergence::copysolverconvergence(conv, best);
        }
        eng.post_coefficients();
    }

    // the best outer iterate put back: its record, with the step's counts and as the restored
    // iteration the count at which it was kept
    auto back_to_best_outer = [&] {
        best.restored = true;
        best.restored_iter = best.num_iter;
        best.num_iter = conv.num_iter;
        best.num_inner_iter = conv.num_inner_iter;
        solverconvergence::copysolverconvergence(best, conv);
        eng.restore_best_outer();
    };
    if (failed) {
        // back to the best finite iterate: the best outer one, else the start of the outer
        // iteration in which the solve failed
        if (best.outer_correction < huge) back_to_best_outer();
        else eng.restore_outer_start();
        eng.post_coefficients();
        conv.not_converged = true;
    } else if (control.check_outer_conv && Engine::missed_outer(conv.outer_correction, control.tol_outer)) {
        if (conv.outer_correction > best.outer_correction) {
            back_to_best_outer();
            eng.post_coefficients();
        }
        conv.not_converged = true;
    }
    eng.finish();
}

}  // namespace wep::solveriteration
