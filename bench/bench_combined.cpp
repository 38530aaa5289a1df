// Whole-run timing of a combined 1D/2D plan: the dendritic network of bench/flood_network.h
// (100 reaches x 100 natural sections, a 24-hour flood at a 1-minute step) with a 2D
// floodplain of about 100,000 cells along the left bank of its outlet reach, joined to it
// by lateral weirs that spill into the floodplain at the flood and take water back as it
// falls. The plan is written by the plan builder and run through the program entry.
//
// Each case builds its plan in a temporary directory and runs it in a fresh process (this
// program started again with --run-plan, OMP_NUM_THREADS and the plan's "2D Cores" set to
// the case's threads), so that the peak resident memory is the run's own and the model
// state starts clean. The child follows the run through the run driver's hooks and the 2D
// engine's timing record (no engine code changes):
//   1d      network assembly (build_matrix) and solution (skyline or sparse)
//   2d      the 2D area's time steps (the engine's own step timer: assembly, solves,
//           corrections, volume balance)
//   out     hdf_call_output and hdf_call_is_ob_write
//   other   the rest of the time loop (boundary series, lateral structures, the 1D/2D
//           comparisons, bookkeeping)
// The boundary series are read once per solve of a step (hydro_update): the first solve of
// a step and each 1D/2D redo pass; a step is counted when the step-end time moves on.
// Allocations (operator new and malloc of the process, libraries included) are counted at
// the start of every step; the counts per step are those after the first 30 steps.
//
// Counters: sim_h_per_s (simulated hours per wall second of the whole run: reading, set-up,
// starting profile, time loop, closing), total_s, loop_s, cpu_s, the shares of the time loop
// (1d, 2d, out, other; solve_1d: of 1d, the network's elimination or sparse solve), redo_per_step (redo passes per step), passes_per_step (1D passes per
// step, redo passes included), steps, new_per_step, malloc_per_step, steps_alloc (steps
// after the first 30 that called operator new), rss_MB, sections, cells (real cells of the
// floodplain), fp_vol_Mft3 (water stored in the floodplain at the end, million ft3),
// fp_in_Mft3 and fp_out_Mft3 (lateral inflow and outflow counted by the floodplain),
// balance_err_pct (the whole plan: upstream inflow less outlet outflow against the change of
// the water in the rivers and the floodplain, in % of the inflow), vol_err_pct (the run's
// own volume balance error of the network), ok (1 when the run ended normally and stable), build_s (wall seconds of
// writing the plan; not part of the run).
//
// Arguments: reaches, sections per reach, thousands of floodplain cells, threads, the plan's
// 1D/2D iteration limit (0: no redo passes). The full case (100, 100, 100) is long; the small
// ones run in a minute or two. The run process waits as the program does: it inherits the
// environment and, when neither OMP_WAIT_POLICY nor GOMP_SPINCOUNT is set, takes the
// program's own default at its start (core/thread_waits.h). Run:
// build/<dir>/bench_combined [--benchmark_filter=...]. Not part of the tests.
// bench_combined --write-plan REACHES XS KCELLS THREADS REDO DIR writes the plan of one case
// and prints the arguments of WepUnsteady for it;
// WEP_BENCH_SHOW_TAIL=1 shows the last host lines of every run on standard error;
// WEP_BENCH_TRACE_STEP=n records the call stacks of operator new during step n (written as
// for the network benchmark, see alloc_counter.h).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "alloc_counter.h"
#include "whole_run.h"
#include "core/thread_waits.h"
#include "coupling/q2d_run.h"
#include "flood_network.h"
#include "planbuilder/plan_writer.h"
#include "run/run_ops.h"
#include "run/volume_accounting.h"
#include "solver/q2d_region.h"
#include "state/mod_time.h"
#include "state/shared_blocks.h"
#include "state/step_clock.h"

namespace {

constexpr long max_steps = 400000;
constexpr long skipped_steps = 30;

struct Follow {
    wep::solverengine::StepTimes times;  // the 2D area's engine
    double asm_1d = 0, solve_1d = 0, output = 0;
    long passes = 0;  // 1D passes (build_matrix calls)
    long solves = 0;  // solves of a step: first solves and redo passes
    long steps = 0;
    double step_end = -1.0;  // step-end time of the step in progress (h)
    bool attached = false;
    long trace_step = -1;  // step whose operator-new call stacks are recorded (-1: none)
    clock_type::time_point loop_begin{}, loop_end{};
    std::vector<long> new_at, malloc_at;  // counts at the start of each step
    std::shared_ptr<wep::q2d_run> areas;  // the run's 2D areas (made at its job start)
} fw;

template <class F>
auto timed(F inner, double& acc) {
    return [inner, &acc](auto&&... a) {
        const auto t0 = clock_type::now();
        inner(std::forward<decltype(a)>(a)...);
        acc += seconds_since(t0);
    };
}

void mark_step() {
    if (fw.steps <= max_steps) {
        fw.new_at[static_cast<std::size_t>(fw.steps)] = n_new.load();
        fw.malloc_at[static_cast<std::size_t>(fw.steps)] = n_malloc.load();
    }
}

void install_hooks(wep::run_ops& rs) {
    auto build = rs.build_matrix;
    rs.build_matrix = [build](wep::network_work& net, const wep::step_clock& step, int32_t iter, float tlast) {
        const auto t0 = clock_type::now();
        build(net, step, iter, tlast);
        fw.asm_1d += seconds_since(t0);
        ++fw.passes;
    };
    rs.gaussian_elimination = timed(rs.gaussian_elimination, fw.solve_1d);
    rs.sparse_update = timed(rs.sparse_update, fw.solve_1d);
    rs.sparse_solve = timed(rs.sparse_solve, fw.solve_1d);
    rs.hdf_call_output = timed(rs.hdf_call_output, fw.output);
    rs.hdf_call_is_ob_write = timed(rs.hdf_call_is_ob_write, fw.output);
    auto hydro = rs.hydro_update;
    rs.hydro_update = [hydro](const wep::step_clock& now) {
        if (!fw.attached) {
            fw.attached = true;
            fw.loop_begin = clock_type::now();
            if (wep::q2d_run* run = fw.areas.get(); run != nullptr && run->multi.num_regions >= 1)
                run->multi.regions(1).engine.step_times = &fw.times;
        }
        ++fw.solves;
        const double end = wep::mod_time::d_time_step_end;
        if (end != fw.step_end) {  // a new step (a redo pass repeats the step's end)
            fw.step_end = end;
            mark_step();
            ++fw.steps;
            tracing = fw.steps == fw.trace_step;
        }
        hydro(now);
    };
    auto finish = rs.unsteady_flow_end;
    rs.unsteady_flow_end = [finish](const wep::q2d_run* areas, const wep::q1d_step_state& fv) {
        tracing = false;
        fw.loop_end = clock_type::now();
        mark_step();
        finish(areas, fv);
    };
}

// The child: runs the plan and writes "key value" lines to out_path.
int run_child(const std::string& table, const std::string& run_arg, const std::string& out_path) {
    fw.new_at.assign(max_steps + 1, 0);
    fw.malloc_at.assign(max_steps + 1, 0);
    if (const char* t = std::getenv("WEP_BENCH_TRACE_STEP")) {
        fw.trace_step = std::atol(t);
        void* warm[4];
        backtrace(warm, 4);  // loads the unwinder before any step
    }
    wep::run_ops ops;
    install_hooks(ops);
    QuietSink sink;
    const PlanRun run = run_plan(table, run_arg, sink, ops, &fw.areas);

    const long last = std::min(fw.steps, max_steps);
    const long first = std::min(skipped_steps, last);
    const step_allocs al = step_allocs_between(fw.new_at, fw.malloc_at, first, last);

    std::ofstream o(out_path);
    o << "status " << run.status << "\n";
    o << "ok " << (run.status == 0 && sink.finished && !sink.unstable && run.error.empty() ? 1 : 0) << "\n";
    o << "total_s " << run.wall_s << "\n";
    o << "cpu_s " << run.cpu_s << "\n";
    o << "loop_s " << std::chrono::duration<double>(fw.loop_end - fw.loop_begin).count() << "\n";
    o << "asm_1d_s " << fw.asm_1d << "\n";
    o << "solve_1d_s " << fw.solve_1d << "\n";
    o << "engine_2d_s " << fw.times.steps << "\n";
    o << "output_s " << fw.output << "\n";
    o << "passes " << fw.passes << "\n";
    o << "solves " << fw.solves << "\n";
    o << "steps " << fw.steps << "\n";
    o << "new_per_step " << al.new_per_step << "\n";
    o << "malloc_per_step " << al.malloc_per_step << "\n";
    o << "steps_alloc " << al.steps_alloc << "\n";
    o << "rss_kb " << peak_rss_kb() << "\n";
    o << "vol_err_pct " << wep::vol_act::last.errpct << "\n";
    if (const wep::q2d_area_state* st = wep::q2d_run_state(fw.areas.get(), 1)) {
        o << "cells " << st->num_cell_interior << "\n";
        o << "fp_vol " << st->vol_end - st->vol_start << "\n";
        o << "fp_in " << st->vol_reach_in << "\n";
        o << "fp_out " << st->vol_reach_out << "\n";
        // the whole plan: what entered the rivers less what left them against the change of
        // the water in the rivers, the storage areas and the floodplain (the run's storage
        // totals hold the 2D areas' volumes once the run has ended: the storage areas alone
        // are the balance's 1D-only sums)
        constexpr double ft3_per_acre_ft = 43560.0;
        const wep::cvol_act_t& v = wep::cvol_act;
        const wep::vol_act::balance_t& b = wep::vol_act::last;
        const double v_in = v.tqus * ft3_per_acre_ft, v_out = v.tqds * ft3_per_acre_ft;
        const double stored = (v.vol_reach_end - v.vol_reach_beg + b.fvcells_1d_only_d - b.svcells_1d_only_d) *
                                  ft3_per_acre_ft +
                              (st->vol_end - st->vol_start);
        if (v_in > 0.0) o << "balance_err_pct " << 100.0 * ((v_in - v_out) - stored) / v_in << "\n";
    }
    write_new_traces();
    if (!run.error.empty() || run.status != 0 || !sink.finished || sink.unstable || std::getenv("WEP_BENCH_SHOW_TAIL"))
        std::fprintf(stderr, "run: status %d %s\n--- last host lines ---\n%s", run.status, run.error.c_str(),
                     sink.tail().c_str());
    return 0;
}

// ---- the benchmark cases (parent process)

wep::bench::NetworkShape combined_shape(int reaches, int xs, int kcells, int threads, int redo) {
    wep::bench::NetworkShape s;
    s.reaches = reaches;
    s.sections = xs;
    s.floodplain_cells = 1000 * kcells;
    s.cores_2d = threads;
    s.max_iterations_1d2d = redo;
    return s;
}

double get(const std::map<std::string, double>& r, const char* k) {
    auto it = r.find(k);
    return it == r.end() ? 0.0 : it->second;
}

void BM_combined_run(benchmark::State& state) {
    const int threads = static_cast<int>(state.range(3));
    const wep::bench::NetworkShape shape =
        combined_shape(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)),
                       static_cast<int>(state.range(2)), threads, static_cast<int>(state.range(4)));
    std::random_device rd;
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("wepbenchc_" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(dir);
    namespace pb = wep::planbuilder;
    const auto t0 = clock_type::now();
    const pb::PlanFileNames f = pb::build_plan(pb::parse_description(wep::bench::flood_network(shape)), dir.string());
    const double build_s = seconds_since(t0);
    const std::string out = (dir / "bench_result.txt").string();
    for (auto _ : state) {
        const auto r = run_in_child(self_path, {"--run-plan", (dir / f.table).string(), f.run_arg, out}, out, threads);
        const double total = std::max(get(r, "total_s"), 1e-9);
        const double loop = std::max(get(r, "loop_s"), 1e-9);
        const double steps = std::max(get(r, "steps"), 1.0);
        const double t1d = get(r, "asm_1d_s") + get(r, "solve_1d_s"), t2d = get(r, "engine_2d_s");
        state.SetIterationTime(total);
        auto& c = state.counters;
        c["ok"] = get(r, "ok") * (r.count("child_failed") ? 0 : 1);
        c["sim_h_per_s"] = shape.hours / total;
        c["total_s"] = total;
        c["loop_s"] = get(r, "loop_s");
        c["cpu_s"] = get(r, "cpu_s");
        c["1d"] = t1d / loop;
        c["solve_1d"] = get(r, "solve_1d_s") / loop;
        c["2d"] = t2d / loop;
        c["out"] = get(r, "output_s") / loop;
        c["other"] = (loop - t1d - t2d - get(r, "output_s")) / loop;
        c["steps"] = get(r, "steps");
        c["redo_per_step"] = (get(r, "solves") - get(r, "steps")) / steps;
        c["passes_per_step"] = get(r, "passes") / steps;
        c["new_per_step"] = get(r, "new_per_step");
        c["malloc_per_step"] = get(r, "malloc_per_step");
        c["steps_alloc"] = get(r, "steps_alloc");
        c["rss_MB"] = get(r, "rss_kb") / 1024.0;
        c["sections"] = wep::bench::section_count(shape);
        c["cells"] = get(r, "cells");
        c["fp_vol_Mft3"] = get(r, "fp_vol") / 1e6;
        c["fp_in_Mft3"] = get(r, "fp_in") / 1e6;
        c["fp_out_Mft3"] = get(r, "fp_out") / 1e6;
        c["balance_err_pct"] = get(r, "balance_err_pct");
        c["vol_err_pct"] = get(r, "vol_err_pct");
        c["build_s"] = build_s;
    }
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

// Arguments: reaches, sections per reach, thousands of floodplain cells, threads, 1D/2D
// iteration limit.
BENCHMARK(BM_combined_run)
    ->ArgNames({"reaches", "xs", "kcells", "threads", "redo"})
    ->ArgsProduct({{100}, {100}, {100}, {1, 8}, {3}})  // 10,000 sections, 100,000 cells
    ->Args({100, 100, 10, 1, 3})                        // 10,000 sections, 10,000 cells
    ->ArgsProduct({{20}, {50}, {10}, {1, 8}, {3}})     // 1,000 sections, 10,000 cells
    ->Args({20, 50, 10, 1, 0})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

int write_plan(int reaches, int xs, int kcells, int threads, int redo, const std::string& dir) {
    std::filesystem::create_directories(dir);
    namespace pb = wep::planbuilder;
    const pb::PlanFileNames f =
        pb::build_plan(pb::parse_description(wep::bench::flood_network(combined_shape(reaches, xs, kcells, threads, redo))), dir);
    std::printf("%s %s\n", (std::filesystem::path(dir) / f.table).string().c_str(), f.run_arg.c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 5 && std::strcmp(argv[1], "--run-plan") == 0) {
        wep::threads::apply_wait_default(argv);  // as the program's own start (may start the image again)
        return run_child(argv[2], argv[3], argv[4]);
    }
    if (argc == 8 && std::strcmp(argv[1], "--write-plan") == 0)
        return write_plan(std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]),
                          std::atoi(argv[6]), argv[7]);
    return run_benchmarks(argc, argv);
}
