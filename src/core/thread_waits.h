// How the threads of the program's OpenMP team wait, and which loops are worth a team.
//
//   wait_default(getenv)    the setting that makes the team's idle threads sleep when the
//                           user has chosen no wait behaviour: OMP_WAIT_POLICY=passive when
//                           neither OMP_WAIT_POLICY nor GOMP_SPINCOUNT is set, else nothing
//   apply_wait_default(argv) at the very start of the program: sets that variable and starts
//                           the program image again (same process, same arguments), because
//                           the OpenMP runtime reads its settings once, when it is loaded,
//                           before main; returns only when nothing is to be done or the new
//                           start failed (the run then goes on with the runtime's default)
//   min_team_sections       the fewest cross sections of a network whose reach rows are
//                           written by a team of threads
//
// Why: a waiting thread of the runtime's default spins for a few milliseconds. On a machine
// where another process takes one of the run's cores, every barrier then waits for the
// thread that shares that core while the others spin on theirs, so that the scheduler
// cannot move it to a free one: a 2D run of 20,000 cells on three threads took 98 s with one
// of its cores busy against 1.4 s without (2.6 s with sleeping waiters). Sleeping waiters
// cost a wake-up (some microseconds) per parallel region instead: about 1.2 times the time
// of spinning ones for that run on three quiet threads.
#pragma once

#include <cstdint>
#include <string>

namespace wep::threads {

struct EnvSetting {
    std::string name;   // variable to set; empty: nothing to set
    std::string value;  // its value
};

// getenv-like lookup: the value of a variable, or nullptr when it is not set.
using EnvLookup = const char* (*)(const char*);

EnvSetting wait_default(EnvLookup lookup);

void apply_wait_default(char** argv);

inline constexpr int32_t min_team_sections = 2000;

}  // namespace wep::threads
