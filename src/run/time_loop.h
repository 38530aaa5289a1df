// The outer time loop of an unsteady run.
//
//   us_flow(areas)                steps until the window is complete or the run is
//                                 unstable: volume accounting start, sediment step,
//                                 snapshot request, restart files, scratch state, profile
//                                 output; areas: the run's 2D areas (nullptr: none)
//   us_restart_restore(y, m, d)   clocks, output times, boundary series and output blocks
//                                 back to the start of the window (repeated passes)
//   restart_file_name(base)       base + ".DDMMMYYYY hhmm.rst" at the current date and hour
//   is_snapshot_request(line)     the line is "Take Snapshot" (trailing blanks ignored)
//   stdin_line_waiting(line)      reads a waiting line of standard input without blocking
//
// Module data: c_job_cont (restart times, current date), cmain, cio, mod_time,
// mod_misc (has_written_restart, is_unstable), mod_un_data::is_vol_act_first.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace wep {

struct q2d_run;

// The date of the last profile output, started at the window start and moved on by the
// profile writer (recorded in restart files).
struct profile_date_t {
    int32_t year = 0, month = 0, day = 0;
};
extern profile_date_t profile_date;

void us_flow(q2d_run* areas);
void us_restart_restore(int32_t& year, int32_t& month, int32_t& day);

std::string restart_file_name(const std::string& base);
bool is_snapshot_request(const std::string& line);
// Standard-input poller: true with the line when one was waiting (never blocks).
// Tests replace it.
extern std::function<bool(std::string& line)> stdin_line_waiting;

// The switches us_flow keeps for the whole program back to their start values (tests).
void reset_time_loop_state();

}  // namespace wep
