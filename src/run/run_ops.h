// The calls of the run driver into the network solver, the steady profile, the output and
// the repeated passes, as one table of operations: each entry defaults to the routine named
// beside it, so a default-built table is the run itself. A test or a benchmark replaces or
// wraps an entry of the table it hands to run_program (mocking the network, forcing an
// instability, counting allocations per step, timing the solver phases); every other call
// of the driver goes to its routine directly. The network entries that keep work from one
// call to the next take the network's step record, or the part of it they use
// (network/network_work.h).
//
//   build_matrix(net, clock, iter, tlast)   network_matrix: assemble the network equations of one
//                                     pass of the step of clock
//   gaussian_elimination(w)           skyline: reduction and back substitution
//   sparse_update(), sparse_solve()   skytoyale: the same system through the sparse direct solver
//   max_change_iter0(iter), max_change_itern(iter)   iteration_control: largest changes
//   check_stability(iter)             iteration_control: breakdown test of the corrections
//   constrain_change(iter)            iteration_control: limit of the stage change per pass
//   init_save_changes_at_min_error(net), save_change_at_min_err(net, iter),
//   use_change_at_min_err(net, t, iter)   min_error: the pass with the smallest error ratio
//   copy_best(net), copy_prev()       best-iteration and previous-step copies
//   update_unknowns(net, fv, clock)   apply the accepted changes of the step of clock (the
//                                     finite-volume network's from its step record fv)
//   hydro_update(clock), hydro_restart(time)  boundary_series: boundary series at the end of
//                                     the step of clock, at a restart time
//   gw_sum_a()                        groundwater interflow sums
//   read_sizes(job, is_log)           read_siz: the model sizes, when the file set is opened
//   icond(areas), icond_end()         steady_icond: initial conditions of the run's job (with
//                                     the run's 2D areas, nullptr: none), with the calls of
//                                     run_steady_calls into the network and the areas
//   hdf_call_output(last), hdf_call_is_ob_write(), hdf_copy_file(fraction),
//   hdf_blocks_rewind()               HDF5 results: output offers, snapshot, blocks rewound
//   jobinit_hdf(job)                  registration of the HDF5 output blocks
//   write_prof(date)                  profile output at the profile date (moved on by it)
//   report_connections(t, is_detail)  connection report on the text output
//   restart_write(name, is_scratch, date, areas, fv)   restart file recording the profile
//                                     date, with the run's 2D areas (nullptr: none) and the
//                                     finite-volume network's step record
//   rdintc(areas)                     a run started from a restart file (into the run's 2D areas)
//   op_head()                         steady results file header of the run's job
//   unsteady_flow_end(areas, fv)      end-of-run warnings and volume balance (with the 2D areas
//                                     and the finite-volume network's step record)
//   ungaged_control(step)             ungaged-inflow estimation (re-runs the time loop)
//   mann_cal_unsteady(step)           Manning's n calibration trials (re-runs the time loop)
//   stdin_line_waiting(line)          a waiting line of standard input (never blocks)
//   q1d_solve(fv, tlast, clock, build)   the finite-volume network: the step of clock of
//                                     mod_q1d::solverregion, with the run's step record fv of
//                                     it (build: the matrix assembly of this pass)
//   sed                               the unsteady sediment step's calls into the sediment core
//                                     and the suspended-sediment solver (run/unsteady_sed.h)
//   jobinit_later(step)               late job-initialisation steps: 34 builds the region of the
//                                     finite-volume 1D network (jobinit_q1d); 17 (sediment)
//                                     does nothing
//   qvx_export(), hplotd()
//                                     subsystems not built yet (run/run_wiring.h)
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "run/unsteady_sed.h"

namespace wep {

struct job_c;
struct profile_date_t;
struct network_work;
struct q1d_step_state;
struct q2d_run;
struct skyline_work;
struct step_clock;
struct step_state;

struct run_ops {
    run_ops();  // every entry its routine

    // Network solver.
    std::function<void(network_work& net, const step_clock& clock, int32_t iter, float tlast)> build_matrix;
    std::function<void(skyline_work& w)> gaussian_elimination;  // a failed solution leaves NaN corrections
    std::function<void()> sparse_update;  // the skyline store copied to the compressed-row matrix
    std::function<void()> sparse_solve;   // the sparse direct solution into the corrections
    std::function<void(int32_t iter)> max_change_iter0;
    std::function<void(int32_t iter)> max_change_itern;
    std::function<void(int32_t iter)> check_stability;
    std::function<void(int32_t iter)> constrain_change;
    std::function<void(network_work& net)> init_save_changes_at_min_error;
    std::function<void(network_work& net, int32_t iter)> save_change_at_min_err;
    std::function<void(network_work& net, float t, int32_t& iter)> use_change_at_min_err;  // iter: -(kept pass) when used
    std::function<void(network_work& net)> copy_best;
    std::function<void()> copy_prev;
    std::function<void(network_work& net, const q1d_step_state& fv, const step_clock& clock)> update_unknowns;
    std::function<void(const step_clock& clock)> hydro_update;  // the series at the end of the step of clock
    std::function<void(float time)> hydro_restart;
    std::function<void()> gw_sum_a;

    // Reading of the plan: the model sizes (is_log: the log file is wanted).
    std::function<void(job_c& job, bool& is_log)> read_sizes;

    // Steady profile.
    std::function<void(q2d_run* areas)> icond;
    std::function<void()> icond_end;

    // Output and input of the run's files.
    std::function<void(bool is_last)> hdf_call_output;
    std::function<void()> hdf_call_is_ob_write;
    std::function<void(float fraction)> hdf_copy_file;
    std::function<void()> hdf_blocks_rewind;  // output blocks back to their start copies
    std::function<void(const job_c& job)> jobinit_hdf;
    std::function<void(profile_date_t& date)> write_prof;
    std::function<void(float t, bool is_detail)> report_connections;
    std::function<void(const std::string& name, bool is_scratch, const profile_date_t& date, const q2d_run* areas,
                       const q1d_step_state& fv)>
        restart_write;
    std::function<void(q2d_run* areas)> rdintc;
    std::function<void()> op_head;
    std::function<void(const q2d_run* areas, const q1d_step_state& fv)> unsteady_flow_end;

    // Repeated passes of the whole time loop.
    std::function<void(step_state& step)> ungaged_control;
    std::function<void(step_state& step)> mann_cal_unsteady;

    // The host's requests on standard input: true with the line when one was waiting.
    std::function<bool(std::string& line)> stdin_line_waiting;

    // The finite-volume 1D network: one step of its region (build: the matrix assembly).
    std::function<void(q1d_step_state& fv, float tlast, const step_clock& clock,
                       const std::function<void(int32_t iter, float time)>& build)>
        q1d_solve;

    // Subsystems not built yet: each does what a plan without it needs.
    std::function<double()> qvx_export;          // time-series store export (nothing; seconds it took)
    std::function<void()> hplotd;                // plot definitions: the connection-state table sized
    // Job-initialisation steps of sediment (17: nothing yet) and of the finite-volume network
    // (34: jobinit_q1d on mod_q1d::solverregion).
    std::function<void(int32_t step)> jobinit_later;

    // The unsteady sediment step's calls.
    sed_step_calls sed;
};

}  // namespace wep
