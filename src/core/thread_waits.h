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
//
// A short spin before sleeping (GOMP_SPINCOUNT, without OMP_WAIT_POLICY) was measured against
// this default on eight processors of a 15-core machine given to the run (medians of three
// to four alternating runs): 1000 to 4000 spins take 10-15 % off a 5 m floodplain of 80,000
// cells on eight threads (diffusion wave 10.8 s against 9.3-9.6 s, shallow water 14.9 s
// against 12.7-14.1 s), 7-15 % at 2 m (500,000 cells), and a third off the 20,000-cell area
// on seven or three quiet threads (0.78 s against 0.51 s). But with one of the run's
// processors taken by another process, N threads gain nothing from the spin (0.85-1.0 s on
// eight threads at 30 to 300 spins, 0.96 s asleep) and lose with more (1.3 s at 1000 spins,
// 2.5 s at 4000 on four threads): the thread that shares its processor loses its turns to
// the other process, and the team waits for it at every barrier whatever the others do
// meanwhile. N busy threads then take 1.6-1.7 (300 spins) to 4.6 (4000) times the time of
// N-1 quiet ones, against 1.1-1.2 with sleeping waiters; 30 or 100 spins keep about that
// figure (1.2-1.3) but gain nothing on quiet processors. So the idle threads sleep.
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
