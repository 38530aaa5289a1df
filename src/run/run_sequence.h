// The program's run sequence: from the entry to the end of the run.
//
//   run_program(args, ops)   entry: HDF5 output on, wall-clock origin, file set from the
//                         command line, varo_start with the run's step state (its calls
//                         into the network, steady profile and output: ops, by default
//                         the routines themselves); returns the exit status (0 after a
//                         completed run, also an unstable one)
//   varo_start(step)      file set, reading, job initialisation, save slots, unsteady
//                         set-up, HDF5 layout, cmain and ccdate, then varo_start2
//   varoreal(job, ops)    reading stage: progress 0.1, arrays, teporeal2, restart file
//   teporeal2(job, ops)   model arrays, the input files in order, jobinit, steady results file size
//   varo_start2(step)     "Running Unsteady", initial conditions, unsteady_flow, export,
//                         run summary, largest errors, banners, closing lines
//   end_of_run_lines()    largest errors, banners, file closing and the final lines
//   unsteady_flow(step)   clock at the warm-up start, the time loop, the later passes,
//                         the last output
//   starting_volume()     volume accounting totals at the start of the window
//   stop_on_error(text)   fatal stop with one message text (throws RunStop)
//
// Module data: mod_tepo::job_c, mod_data (sizes, arrays), c_job_cont, cmain, ccdate,
// cvol_act, mod_time, mod_misc, mod_qvx_best (largest errors).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/array.h"
#include "run/run_ops.h"
#include "state/node.h"

namespace wep {

struct step_state;

// Volumes at the start of the simulation window, kept for the volume accounting.
namespace mod_run_volume {
extern Array1<float> store_vol_start_a;  // (nsa) storage-area volume at the window start (acre-ft)
}  // namespace mod_run_volume

int run_program(const std::vector<std::string>& args, const run_ops& ops = run_ops());
void varo_start(step_state& step);
void varo_start_double();
void varo_start_sed();
void varoreal(job_c& job, const run_ops& ops);
void teporeal2(job_c& job, const run_ops& ops);
void varo_start2(step_state& step);
// Flow-distribution tables of the HDF5 file after the steady profiles (steady HDF5
// results only, no sediment).
void steady_flow_distribution(const job_c& job);
// The closing part of varo_start2: the largest water-surface errors of the run, the error
// and warning banners, the closing of the run's files and the final lines.
void end_of_run_lines();
void unsteady_flow(step_state& step);
void starting_volume();
[[noreturn]] void stop_on_error(std::string_view text);

}  // namespace wep
