// The program's run sequence: from the entry to the end of the run.
//
//   run_program(args, ops)   entry: HDF5 output on, wall-clock origin, file set from the
//                         command line, varo_start with the run's step state (its calls
//                         into the network, steady profile and output: ops, by default
//                         the routines themselves); returns the exit status
//                         (exit_status_finished after a completed run, exit_status_unstable
//                         after one that went unstable, exit_status_finished_with_errors
//                         after one that finished with errors, core/run_stop.h). The run owns its
//                         2D areas.
//   run_program(args, areas, ops)   the same with the run's 2D areas kept in the caller's
//                         holder: emptied at the start, made at job start (nothing in a
//                         plan without 2D areas), left as the run ended them
//   varo_start(step, areas)   file set, reading, job initialisation (the 2D areas made into
//                         areas, which the step then shares), save slots, unsteady set-up,
//                         HDF5 layout, cmain and ccdate, then varo_start2
//   varoreal(job, ops, areas)   reading stage: progress 0.1, arrays, teporeal2, restart file
//   teporeal2(job, ops, areas)   model arrays, the input files in order, jobinit (which makes
//                         the 2D areas), steady results file size
//   varo_start2(step)     "Running Unsteady", initial conditions, unsteady_flow, export,
//                         run summary, largest errors, banners, closing lines
//   end_of_run_lines(at_limit)   largest errors, the steps that ended at the iteration limit
//                         (run/iteration_cap.h), banners, file closing and the final lines
//   unsteady_flow(step)   clock at the warm-up start, the time loop, the later passes,
//                         the last output
//   starting_volume(areas, owed)  volume accounting totals at the start of the window
//   stop_on_error(text)   fatal stop with one message text (throws RunStop)
//
// areas: the run's 2D areas (coupling/q2d_run.h; step_state::areas during the steps),
// empty or nullptr in a plan without them.
//
// Module data: mod_tepo::job_c, mod_data (sizes, arrays), c_job_cont, cmain, ccdate,
// cvol_act, mod_time, mod_misc, mod_qvx_best (largest errors).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/array.h"
#include "output/hdf_summary.h"
#include "run/run_ops.h"
#include "state/node.h"

namespace wep {

struct q1d_step_state;
struct q2d_run;
struct sed_step_state;
struct step_state;

// Volumes at the start of the simulation window, kept for the volume accounting.
namespace mod_run_volume {
extern Array1<float> store_vol_start_a;  // (nsa) storage-area volume at the window start (acre-ft)
}  // namespace mod_run_volume

int run_program(const std::vector<std::string>& args, const run_ops& ops = run_ops());
int run_program(const std::vector<std::string>& args, std::shared_ptr<q2d_run>& areas, const run_ops& ops = run_ops());
void varo_start(step_state& step, std::shared_ptr<q2d_run>& areas);
void varo_start_double();
void varo_start_sed();
void varoreal(job_c& job, const run_ops& ops, std::shared_ptr<q2d_run>& areas, sed_step_state& sed);
void teporeal2(job_c& job, const run_ops& ops, std::shared_ptr<q2d_run>& areas, sed_step_state& sed);
void varo_start2(step_state& step);
// Flow-distribution tables of the HDF5 file after the steady profiles (steady HDF5
// results only, no sediment).
void steady_flow_distribution(const job_c& job);
// The closing part of varo_start2: the largest water-surface errors of the run, the error
// and warning banners, the closing of the run's files and the final lines.
void end_of_run_lines(const iteration_limit_summary& at_limit = {});
void unsteady_flow(step_state& step);
void quasi_steady_sediment(step_state& step);
// owed_af: what storage areas have given reaches and the reaches not yet taken (acre-ft).
void starting_volume(q2d_run* areas, const q1d_step_state& fv, double owed_af = 0.0);
[[noreturn]] void stop_on_error(std::string_view text);

}  // namespace wep
