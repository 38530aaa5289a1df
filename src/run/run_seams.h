// Test seams of the run driver: the calls into the network solver, the steady profile
// and the output that a test or a benchmark replaces or wraps (mocking the network,
// forcing an instability, counting allocations per step, timing the solver phases).
// Each defaults to the routine named beside it; every other call of the driver goes to
// its routine directly.
//
//   build_matrix(iter, tlast)         network_matrix: assemble the network equations of one pass
//   gaussian_elimination()            skyline: reduction and back substitution
//   sparse_update(), sparse_solve()   skytoyale: the same system through the sparse direct solver
//   max_change_iter0(iter), max_change_itern(iter)   iteration_control: largest changes
//   check_stability(iter)             iteration_control: breakdown test of the corrections
//   constrain_change(iter)            iteration_control: limit of the stage change per pass
//   init_save_changes_at_min_error(), save_change_at_min_err(iter),
//   use_change_at_min_err(t, iter)    min_error: the pass with the smallest error ratio
//   copy_best(), copy_prev()          best-iteration and previous-step copies
//   update_unknowns()                 apply the accepted changes
//   hydro_update(time), hydro_restart(time)   boundary_series: boundary series at a time
//   gw_sum_a()                        groundwater interflow sums
//   icond(), icond_end()              steady_icond: initial conditions of the run's job
//   hdf_call_output(last), hdf_call_is_ob_write(), hdf_copy_file(fraction),
//   hdf_blocks_rewind()               HDF5 results: output offers, snapshot, blocks rewound
//   jobinit_hdf(job)                  registration of the HDF5 output blocks
//   write_prof()                      profile output at the profile date
//   report_connections(t, is_detail)  connection report on the text output
//   restart_write(name, is_scratch, areas)   restart file at the profile date, with the
//                                     run's 2D areas (nullptr: none)
//   rdintc(areas)                     a run started from a restart file (into the run's 2D areas)
//   unsteady_flow_end(areas)          end-of-run warnings and volume balance (with the 2D areas)
//   ungaged_control(areas)            ungaged-inflow estimation (re-runs the time loop)
//   mann_cal_unsteady(areas)          Manning's n calibration trials (re-run the time loop)
//   op_head()                         steady results file header; set by run_program
//                                     (empty when a test drives the sequence itself)
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace wep {
struct job_c;
struct q2d_run;
}  // namespace wep

namespace wep::run_seams {

// Network solver.
extern std::function<void(int32_t iter, float tlast)> build_matrix;
extern std::function<void()> gaussian_elimination;
extern std::function<void()> sparse_update;  // the skyline store copied to the compressed-row matrix
extern std::function<void()> sparse_solve;   // the sparse direct solution into the corrections
extern std::function<void(int32_t iter)> max_change_iter0;
extern std::function<void(int32_t iter)> max_change_itern;
extern std::function<void(int32_t iter)> check_stability;
extern std::function<void(int32_t iter)> constrain_change;
extern std::function<void()> init_save_changes_at_min_error;
extern std::function<void(int32_t iter)> save_change_at_min_err;
extern std::function<void(float t, int32_t& iter)> use_change_at_min_err;  // iter: -(kept pass) when used
extern std::function<void()> copy_best;
extern std::function<void()> copy_prev;
extern std::function<void()> update_unknowns;
extern std::function<void(float time)> hydro_update;
extern std::function<void(float time)> hydro_restart;
extern std::function<void()> gw_sum_a;

// Steady profile.
extern std::function<void()> icond;
extern std::function<void()> icond_end;

// Output.
extern std::function<void(bool is_last)> hdf_call_output;
extern std::function<void()> hdf_call_is_ob_write;
extern std::function<void(float fraction)> hdf_copy_file;
extern std::function<void()> hdf_blocks_rewind;  // output blocks back to their start copies
extern std::function<void(const job_c& job)> jobinit_hdf;
extern std::function<void()> write_prof;
extern std::function<void(float t, bool is_detail)> report_connections;
extern std::function<void(const std::string& name, bool is_scratch, const q2d_run* areas)> restart_write;
extern std::function<void(q2d_run* areas)> rdintc;
extern std::function<void(const q2d_run* areas)> unsteady_flow_end;
extern std::function<void()> op_head;

// Ungaged inflow and calibration.
extern std::function<void(q2d_run* areas)> ungaged_control;
extern std::function<void(q2d_run* areas)> mann_cal_unsteady;

// Every seam back to its default, and the run driver's stand-ins with them (tests).
void reset_run_seams();

}  // namespace wep::run_seams
