// One time step of the unsteady run and its time slicing.
//
//   iter_record                   the iteration record of a step (filled by solve)
//   us_flow_time(step, bc_data)   one step: plain, sliced or recomputed; clears bc_data
//                                 at the end of the simulation window
//   us_flow_time_slice(step, ...) the current step as nsteps equal sub-steps
//   us_flow_time_loop(step, first, n)   recomputation with doubling sub-step counts
//   us_flow_check(...)            iteration criterion of slicing
//   us_time_window_hydro_crit(time, delta)   hydrograph and window criteria (sub-steps)
//   time_restart(ops, d_time, time)   boundary series and HDF5 clocks back to an instant
//   q2d_step_solve(ops, net, tlast, areas, clock)   the 2D areas over the step of clock, taking over lateral
//                                 structures what the network's rows in net took (run/redo.h:
//                                 the 1D/2D redo step)
//
// The step's 2D areas are the run's (step_state::areas; coupling/q2d_run.h), none in a plan
// without them.
//
// Module data read and written: mod_un_con (time-slicing switches and counts),
// mod_misc (first_us_flow_time, tlast_us_flow_time, iter_total, is_iter_unstable),
// mod_time (the clock), mod_ccomp::t, c_job_cont (date, hour, step in seconds).
// Times in hours.
#pragma once

#include <cstdint>

#include "run/iteration_cap.h"

namespace wep {

struct q1d_step_state;
struct step_clock;

struct network_work;
struct q2d_run;
struct run_ops;
struct step_state;

// The iteration record of a step: filled by solve, read by the results and output.
struct iter_record {
    float tlast = 0.0f;          // time of the last results (h)
    int32_t iter = 0;            // pass counter (0 for the first pass); the limit when it was exceeded
    int32_t no_iter = 0;         // iteration limit of the step
    int32_t iter_old = 0;        // pass last started
    int32_t iter_unstable = 0;   // pass whose solution broke down
    int32_t iter_total = 0;      // last pass that completed its convergence test
    bool has_converged = false;  // the step converged
    cap_verdict cap;             // whether the step ended at the iteration limit, and where (set by us_flow_results)
};

void us_flow_time(step_state& step, bool& bc_data);

struct slice_outcome {
    bool is_time_slicing_needed = false;  // a sub-step asked for finer slicing
    int32_t nsteps_time_crit = 0;         // largest sub-step count asked for
};
slice_outcome us_flow_time_slice(step_state& step, bool first, int32_t nsteps, bool is_reslice);
void us_flow_time_loop(step_state& step, bool first, int32_t& nsteps);

// Iteration criterion: only first and rec.iter are read.
slice_outcome us_flow_check(bool first, const iter_record& rec);

// Sub-steps asked for by the hydrograph and window criteria (0 for none).
int32_t us_time_window_hydro_crit(float time, float delta);

void time_restart(const run_ops& ops, double d_time, float time);

// The 2D areas over the current step (nothing without areas); tlast as solve's.
void q2d_step_solve(const run_ops& ops, network_work& net, float& tlast, q2d_run* areas, const step_clock& clock);

}  // namespace wep
