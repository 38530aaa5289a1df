// The working state of the unsteady run's time steps: what the phases of a step hand each
// other and keep from one step to the next, with the table of the calls into the network
// solver, the steady profile and the output. run_program owns one for the run and passes
// it down the time loop by reference; a phase that only reads a part takes that part by
// const&. (The model state, the state/ modules, is not here: it is the model's data.)
//
//   ops         the calls into the network solver, steady profile and output (run/run_ops.h)
//   net         the network solver's working state of a step (network/network_work.h)
//   areas       the run's 2D areas (coupling/q2d_run.h), made by the job initialisation;
//               empty in a plan without them
//   loop        the outer loop's restart-file switches and profile date (run/time_loop.h)
//   clock       the date kept across a restarted step, the adaptive rule's first step
//               (run/run_clock.h)
//   run_start   step length and adaptive counters at the saved start of a run, for its
//               repetitions (run/saved_states.h)
//   step_rec, slice_rec   the iteration records of whole steps and of sub-steps (run/time_step.h)
//   redo        the 1D/2D redo: report heading, saved first step, passes, reach ends (run/redo.h)
//   listings    the high-flow switches of the step listings (run/step_listings.h)
//   sed         the sediment step's first call, step number and accumulated time, and the
//               run state a run continued from a bed-layer file takes up (run/unsteady_sed.h)
//   now         the clock of the step being computed: made by the time loop for every step,
//               sub-step and redo pass, handed to the step's solvers (state/step_clock.h)
//   cap         the accepted steps that ended at the iteration limit, and where
//               (run/iteration_cap.h; started anew with each repetition of the run)
//   fv          the finite-volume 1D network's step: region still to be loaded, repeated
//               step, the region last solved and its state kept with the saved step
//               (coupling/q1d_solve.h; its hooks are bound to it at job start by fv_hooks,
//               which unbinds them when the step state ends)
#pragma once

#include <memory>

#include "coupling/q1d_solve.h"
#include "network/network_work.h"
#include "run/iteration_cap.h"
#include "run/redo.h"
#include "run/run_clock.h"
#include "run/run_ops.h"
#include "run/saved_states.h"
#include "run/step_listings.h"
#include "run/time_loop.h"
#include "run/time_step.h"
#include "run/unsteady_sed.h"
#include "state/step_clock.h"

namespace wep {

struct q2d_run;

struct step_state {
    run_ops ops;                // calls into the network solver, the steady profile and the output
    network_work net;           // what the network solver's phases hand each other
    std::shared_ptr<q2d_run> areas;  // the run's 2D areas (none in a plan without them)
    time_loop_state loop;       // restart files written, the profile date
    run_clock_state clock;      // what the clock routines keep from one step to the next
    run_start_state run_start;  // the run's saved start, for repetitions
    iter_record step_rec;       // a whole step's iterations (tlast and iter_total mirrored in mod_misc)
    iter_record slice_rec;      // the sub-steps' iterations of a sliced step
    redo_state redo;            // what the 1D/2D redo keeps from one step to the next
    listing_switches listings;  // flows as whole numbers in the step listings
    sed_step_state sed;         // the sediment step's clock and the restart's run state
    step_clock now;             // the clock of the step being computed
    iteration_cap_tally cap;    // the steps that ended at the iteration limit
    q1d_step_state fv;          // the finite-volume 1D network's step (loaded, repeat, kept state)
    q1d_hooks_binding fv_hooks; // its hooks, bound to fv at job start and unbound with it
};

}  // namespace wep
