// Hooks from the run driver to the routines of other subsystems it calls. A hook whose
// routine is in the tree defaults to it; the others (marked *) default to what a plan
// without that subsystem needs (usually nothing) until their owners land them. Tests
// set hooks to mock a neighbour.
//
// Network solver (1D matrix, solution, changes, unknowns):
//   build_matrix(iter, tlast)         assemble the network equations of one pass
//   gaussian_elimination()            skyline reduction and back substitution
//   sparse_update(), sparse_solve()   the same system through the sparse direct solver
//   max_change_iter0(iter), max_change_itern(iter)   corrections -> changes, largest changes
//   check_stability(iter)             breakdown test of the corrections
//   constrain_change(iter)            limit of the stage change per pass
//   init_save_changes_at_min_error()  reset the minimum-error bookkeeping of a step
//   save_change_at_min_err(iter)      keep the pass with the smallest error ratio
//   use_change_at_min_err(t, iter)    fall back on the kept pass
//   write_max_changes(iter)           report of the largest changes
//   copy_best(), copy_prev()          best-iteration and previous-step copies
//   update_unknowns()                 apply the accepted changes
//   courant_calc()                    Courant numbers of the step
//   hydro_update(time), hydro_restart(time)   boundary series at a time
//   gw_sum_a()                        groundwater interflow sums
//   rchvol(reach)                     water volume of a reach (acre-ft)
//   savol(sa, z)                      volume of a storage area at a stage (ft3)
//   final_intbc(t)                    final flows of the interior boundaries
// Steady profile:  icond(), icond_end(), isavol(), check_bckwtr()
// Output:          hdf_call_output(last), hdf_call_is_ob_write(), hdf_call_restart(t),
//                  hdf_open_ob(), hdf_solution_running(), hdf_call_header_final(...),
//                  hdf_copy_file(fraction), hdf_blocks_rewind(), jobinit_hdf(job),
//                  write_prof(), inflow_accounting(), unsteady_flow_end(),
//                  report_connections(t, is_detail), qw_write_to_bin(...),
//                  w_diagnostics(t, iter_total), write_extension_warnings(),
//                  restart_write(name, is_scratch), rdintc(),
//                  op_head() (set by the program entry),
//                * hplotd() (sizes the connection-state table only), * qvx_export()
// * Structures, rules, 2D, sediment, calibration, ungaged inflow (later issues):
//   r_control(k), wi_qvx_overwrite(), q2d_solve(tlast), q1d_solve(tlast),
//   us_flow_redo(bc_data), ungaged_control(), ungaged_update(t, dt) (both built), lookback_update(t),
//   mann_cal_un(), mann_cal_unsteady(), mann_jul_init(year) (built), us_sed() (built; the
//   sediment core behind it is a stand-in), sed_write_ly() (sediment core stand-in),
//   jobinit_later(step)  the job-initialisation steps of 2D areas, sediment,
//                        lateral structures and the finite-volume network
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace wep {
struct job_c;
}  // namespace wep

namespace wep::run_standin {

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
extern std::function<void(int32_t iter)> write_max_changes;
extern std::function<void()> copy_best;
extern std::function<void()> copy_prev;
extern std::function<void()> update_unknowns;
extern std::function<void()> courant_calc;
extern std::function<void(float time)> hydro_update;
extern std::function<void(float time)> hydro_restart;
extern std::function<void()> gw_sum_a;
extern std::function<float(int32_t reach)> rchvol;
extern std::function<float(int32_t sa, float z)> savol;
extern std::function<void(float t)> final_intbc;

// Steady profile.
extern std::function<void()> icond;
extern std::function<void()> icond_end;
extern std::function<void()> isavol;
extern std::function<void()> check_bckwtr;

// Output.
extern std::function<void(bool is_last)> hdf_call_output;
extern std::function<void()> hdf_call_is_ob_write;
extern std::function<void(double d_time)> hdf_call_restart;
extern std::function<void()> hdf_open_ob;
extern std::function<bool()> hdf_solution_running;  // false: the "Solution" attribute could not be replaced
extern std::function<void(bool is_unstable, float time_unstable, int32_t elapsed, double export_seconds)>
    hdf_call_header_final;
extern std::function<void(float fraction)> hdf_copy_file;
extern std::function<void()> write_prof;
extern std::function<void()> inflow_accounting;
extern std::function<void(float t, bool is_detail)> report_connections;
extern std::function<void(float t, int32_t iter_total, int32_t iter)> qw_write_to_bin;
extern std::function<void(float t, int32_t iter_total)> w_diagnostics;
extern std::function<void()> write_extension_warnings;
extern std::function<void()> unsteady_flow_end;
extern std::function<void()> op_head;
extern std::function<void()> hplotd;
extern std::function<double()> qvx_export;  // seconds the export took
extern std::function<void(const std::string& name, bool is_scratch)> restart_write;
extern std::function<void()> rdintc;
extern std::function<void()> hdf_blocks_rewind;  // output blocks back to their start copies

// Structures, rules, 2D areas, sediment, calibration, ungaged inflow.
extern std::function<void(int32_t rule_set)> r_control;
extern std::function<void()> wi_qvx_overwrite;
extern std::function<void(float tlast)> q2d_solve;
extern std::function<void(float tlast)> q1d_solve;
extern std::function<void(bool& bc_data)> us_flow_redo;
extern std::function<void()> ungaged_control;
extern std::function<void(float t, double dt)> ungaged_update;
extern std::function<void(double t)> lookback_update;
extern std::function<void()> mann_cal_un;
extern std::function<void()> mann_cal_unsteady;
extern std::function<void(int32_t year)> mann_jul_init;
extern std::function<void()> us_sed;
extern std::function<void()> sed_write_ly;
// Job-initialisation steps of later subsystems, called with the step number of the
// job initialisation (12/17/20 sediment, 21/23/26 2D areas,
// 22 lateral structures, 34 finite-volume network).
extern std::function<void(int32_t step)> jobinit_later;
// Registration of the HDF5 output blocks (job initialisation).
extern std::function<void(const job_c& job)> jobinit_hdf;

// Every hook back to its default (tests).
void reset_run_standins();

}  // namespace wep::run_standin
