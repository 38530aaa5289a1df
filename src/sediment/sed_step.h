// One sediment step (one computation increment) over the whole network.
//
//   sed_trans              the step: water temperature and viscosity, the host's snapshot
//                          request (quasi-unsteady runs), then each transport segment in
//                          order: its entering load, its window size, its sweep; then the
//                          end of the step. In an unsteady run with the suspended-sediment
//                          solver the first of the step's two passes (pass_flag set) is a
//                          trial: it sets the solver's sources, and everything else it changed
//                          (beds, books, lines, property tables, accumulators) is put back, so
//                          the bed changes once a step, in the second pass, in which each
//                          section's row of the solver takes its concentration from what the
//                          section lets pass and the rows no section reached follow at the end.
//                          The second pass reads nothing of the trial, which is therefore left
//                          out, unless sed_trial_pass_is_kept
//   sed_trial_pass_is_kept whether the trial pass still runs: with bank failure, subsidence or a
//                          movable-bed roughness method, whose state (the cumulative bank
//                          results and the first clean-up of a bank profile, the subsidence
//                          taken, the roughness predicted at each node) the trial changes and
//                          does not put back, so that the second pass depends on it
//   sed_trans_temperature  the water temperature at the step start (series or profile)
//   sed_trans_window_size  the window capacity a segment needs
//   sed_trans_order        the order of the segments: that of sed_con.tran_a, except that a
//                          segment leaving a junction waits for every segment that enters it
//   sed_trans_end          end of the step: start-of-step areas rolled over, control volumes
//                          recomputed, storage-area concentrations
//   sed_trans_end_store    concentration update of one storage area
//
// Module data: mod_sed::sed_con (clock, temperatures, segments), sed_i_a (temperature,
// viscosity), sed_xs_a, sed_t_mass, sed_junction_a, sed_store_a, mod_data::store_a
// (volumes), mod_sed_bank's eroded totals. The window of section hydraulics and the sweep's
// records are the working records (sed_work.h), which sed_trans takes from the run's sediment
// state; the window grows only.
// Units: deg F, ft2/s, tons, ft3, hours.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/array.h"
#include "state/mod_sed.h"
#include "state/mod_sed_loads.h"
#include "sediment/sed_formula_records.h"

namespace wep {

struct job_c;

// The host's requests that a quasi-steady step reads, handed down by the run driver: a
// waiting line of standard input (never blocks) and the snapshot copy of the result file.
// Without them (nullptr, or an empty entry) no line is waiting.
struct sed_host_requests {
    std::function<bool(std::string& line)> stdin_line_waiting;
    std::function<void(float fraction)> hdf_copy_file;
};

void sed_trans(job_c& job, bool pass_flag, const sed_host_requests* host = nullptr);
bool sed_trial_pass_is_kept(const sed_con_rec& con);
float sed_trans_temperature(const sed_con_rec& con, int32_t i_prof);
int32_t sed_trans_window_size(const sed_con_rec& con, const Array1<sed_i>& sed_i_a, const sed_tran& tran);
std::vector<int32_t> sed_trans_order(const sed_con_rec& con);
void sed_trans_end(const job_c& job);
void sed_trans_end_store(sed_store& s, float volume);

}  // namespace wep
