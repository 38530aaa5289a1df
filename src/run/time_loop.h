// The outer time loop of an unsteady run.
//
//   us_flow(step)                 steps until the window is complete or the run is
//                                 unstable: volume accounting start, sediment step,
//                                 snapshot request, restart files, scratch state, profile output;
//                                 first (once per run) a warning when the restart time lies
//                                 outside the window by more than half a step, where no file
//                                 is ever written
//   us_restart_restore(ops, profile_date, y, m, d)   clocks, output times, profile date,
//                                 boundary series and output blocks back to the start of
//                                 the window (repeated passes)
//   restart_file_name(base)       base + ".DDMMMYYYY hhmm.rst" at the current date and hour
//   is_snapshot_request(line)     the line is "Take Snapshot" (trailing blanks ignored)
//   stdin_line_waiting(line)      reads a waiting line of standard input without blocking
//                                 (the default of the run's ops.stdin_line_waiting)
//
// Module data: c_job_cont (restart times, current date), cmain, cio, mod_time,
// mod_misc (has_written_restart, is_unstable), mod_un_data::is_vol_act_first.
#pragma once

#include <cstdint>
#include <string>

namespace wep {

struct run_ops;
struct step_state;

// The date of the last profile output, started at the window start and moved on by the
// profile writer (recorded in restart files).
struct profile_date_t {
    int32_t year = 0, month = 0, day = 0;
};

// What the outer loop keeps for the whole run, across repeated passes (step_state::loop).
struct time_loop_state {
    bool is_first_restart = true;    // the host hears of the first restart file only
    bool is_restart_time_checked = false;  // the restart time was checked against the window
    double restart_time_last = 0.0;  // restart time of the last restart file written (h)
    profile_date_t profile_date;     // the date of the last profile output
};

void us_flow(step_state& step);
// The window start's date into year, month and day (and the profile date).
void us_restart_restore(const run_ops& ops, profile_date_t& profile_date, int32_t& year, int32_t& month, int32_t& day);

std::string restart_file_name(const std::string& base);
bool is_snapshot_request(const std::string& line);
// Standard-input poller: true with the line when one was waiting (never blocks).
bool stdin_line_waiting(std::string& line);

}  // namespace wep
