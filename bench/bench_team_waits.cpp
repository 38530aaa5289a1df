// What a pass of a 2D step costs in synchronisation when it is a parallel region of its own
// and when it is a pass of one team started once, whose other threads wait in the solver's
// adaptive barrier (gridops::TeamShares::barrier) while the calling thread runs serial code.
//
// A pass clears 80,000 doubles (the cells of the 5 m floodplain) dealt by shares, as the
// step's loops deal theirs. Before each pass the calling thread spins for gap_us
// microseconds (the serial work between two loops of a step: the convergence decisions,
// the ordered sums, the calls into the coupling). Cases:
//   BM_pass/one_team:0/gap_us:G   each pass a region of the runtime's (its start and end,
//                                 the idle threads waiting as the runtime makes them)
//   BM_pass/one_team:1/gap_us:G   one region for all the passes: the calling thread posts
//                                 each pass through the record's barrier and waits for its
//                                 end at another
// Counter us_per_pass: the wall time of a pass, the gap taken off. Not part of the tests.
// Run: taskset -c CORES build/<dir>/bench_team_waits; the program's wait setting is not
// applied here, so give the runtime's as the engine takes it: GOMP_SPINCOUNT=1000. For the
// busy-core case, start a spinning process pinned to one of CORES beside it.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <chrono>
#include <vector>

#include "solver/loop_chunk.h"

namespace {

using clock_type = std::chrono::steady_clock;
constexpr long cells = 80000;
constexpr int passes = 2000;

void serial_gap(double us) {
    const auto start = clock_type::now();
    while (std::chrono::duration<double, std::micro>(clock_type::now() - start).count() < us) {
    }
}

void BM_pass(benchmark::State& state) {
    const bool one_team = state.range(0) != 0;
    const auto gap = static_cast<double>(state.range(1));
    std::vector<double> v(static_cast<std::size_t>(cells), 1.0);
    double* p = v.data();
    double per_pass = 0.0;
    for (auto _ : state) {
        const auto start = clock_type::now();
        if (!one_team) {
            for (int k = 0; k < passes; ++k) {
                serial_gap(gap);
                wep::gridops::TeamShares shares;
#pragma omp parallel
                shares.deal_each(0, cells - 1, [&](long i) { p[i] = k; });
            }
        } else {
            wep::gridops::TeamShares shares, sync;
            int done = 0;
            bool quit = false;
#pragma omp parallel
            {
                const bool caller = omp_get_thread_num() == 0;
                for (;;) {
                    if (caller) {
                        if (done == passes) quit = true;
                        else serial_gap(gap);
                    }
                    sync.barrier();  // the pass posted (or the end)
                    if (quit) break;
                    shares.deal_each(0, cells - 1, [&](long i) { p[i] = done; });
                    sync.barrier();  // the pass done
                    if (caller) ++done;
                }
            }
        }
        const double s = std::chrono::duration<double>(clock_type::now() - start).count();
        state.SetIterationTime(s);
        per_pass = s / passes * 1e6 - gap;
        benchmark::DoNotOptimize(p);
    }
    state.counters["us_per_pass"] = per_pass;
}

BENCHMARK(BM_pass)
    ->ArgNames({"one_team", "gap_us"})
    ->ArgsProduct({{0, 1}, {0, 20, 50, 150}})
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
