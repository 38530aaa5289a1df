// How the threads of the program's OpenMP team wait, and which loops are worth a team.
//
//   wait_default(getenv)    the setting that makes the team's idle threads spin a short while
//                           and then sleep when the user has chosen no wait behaviour:
//                           GOMP_SPINCOUNT=wait_spin_count when neither OMP_WAIT_POLICY nor
//                           GOMP_SPINCOUNT is set, else nothing; nothing either when the
//                           user binds the threads (OMP_PROC_BIND or OMP_PLACES set): the
//                           runtime binds the starting thread to the first place as it loads,
//                           and a new start would give the whole team that one processor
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
// of its cores busy against 1.4 s without. Threads that sleep at once (OMP_WAIT_POLICY=
// passive) avoid that but pay a wake-up at every start of a team, and a 2D step starts
// twenty to thirty-five teams: on a virtual machine a wake-up costs tens of microseconds.
// A short spin keeps most of those wake-ups away and still gives a core up soon. Measured on
// eight processors of a 15-core virtual machine (medians of three alternating runs):
// a 5 m floodplain of 80,000 cells, diffusion wave, eight threads: asleep 5.5 s, 1000 spins
// 3.75 s, 2000 3.55 s, 4000 3.4 s; with one of the eight processors taken by another
// process: asleep 10.1 s, 1000 spins 9.5 s, 2000 9.9 s, 10,000 16 s, 100,000 78 s. The
// 20,000-cell area (bench_threads_busy) on eight threads: asleep 0.78 s quiet and 1.11 s
// with a busy processor, 1000 spins 0.22 s and 1.04 s, 3000 spins 0.22 s and 1.26 s. So the
// idle threads spin 1000 times (some tens of microseconds) before they sleep.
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

// the spins of an idle thread before it sleeps, when the user chose no wait behaviour
inline constexpr const char* wait_spin_count = "1000";

}  // namespace wep::threads
