// Wall clocks of the run and the console throttle.
//
//   global_iclock_org()    takes the clock count into iclock_org (program start)
//   global_iclock()        takes the clock count into iclock; iclock_delta = whole seconds since iclock_org
//   iclock_count()         the clock count now: ticks of 1e-4 s, the seconds part modulo 214748
//   console_check()        true when the caller is to skip its group of time-step status lines
//   log_set(code, job)     trace level of a run-control record from a node's trace code
//   reset_mod_global()     the start state of the clocks and the throttle (tests)
//
// Module data (mod_global):
//   iclock_org, iclock     clock counts (ticks of 1e-4 s)
//   iclock_delta           whole seconds from iclock_org to iclock (negative after a wrap)
//   tol_console            least wall time (s) between two groups of time-step lines; <= 0 is off
//   start_console_clock    wall clock (s) when the last group was let through; 0 before the first check
//   console_clock          last wall-clock reading of the throttle (s)
//   program_version_name   name and version of the program, 64 characters blank-padded
#pragma once

#include <cstdint>
#include <string>

namespace wep::mod_global {

extern int32_t iclock_org;
extern int32_t iclock;
extern int32_t iclock_delta;
extern float tol_console;
extern double start_console_clock;
extern double console_clock;
extern std::string program_version_name;

int32_t iclock_count();
void global_iclock_org();
void global_iclock();
bool console_check();
inline void console_check(bool& is_skip) { is_skip = console_check(); }
void reset_mod_global();

}  // namespace wep::mod_global

namespace wep {

// Sets the two trace-level fields (log_level, log_level_2) of a run-control record
// (job_c); npr is the profile being computed. A code below 100 holds
// for every profile; a code of 100 or more carries a profile number in its hundreds
// and holds only while that profile is computed.
template <class JobRecord>
void log_set(int32_t code, JobRecord& job) {
    if (code < 100) {
        job.log_level = code;
        job.log_level_2 = code;
    } else if (code / 100 == job.npr) {
        job.log_level = code % 100;
        job.log_level_2 = code % 100;
    }
}

}  // namespace wep
