// Whole-run timing of a large network: a plan of 100 reaches and 10,000 natural sections
// (bench/flood_network.h) run through the program's run sequence over a 24-hour flood at
// a 1-minute step, with the skyline elimination and with the sparse direct solver, the
// reaches described tributaries first or breadth-first from the outlet (argument bfs).
//
// Each case builds the plan in a temporary directory and runs it in a fresh process
// (this program started again with --run-plan), so that the peak resident memory is the
// run's own and the model state starts clean. The child times the phases through the
// run driver's hooks (no engine code changes):
//   assembly   build_matrix (property look-ups included, see below)
//   solve      gaussian_elimination, or sparse_update + sparse_solve
//   output     hdf_call_output and hdf_call_is_ob_write
//   other      the rest of the time loop (boundary series, changes, unknowns, bookkeeping)
// The share of the property look-ups is measured inside the run: once an hour of
// simulated time a sweep of cvar over every section at the pass's estimates is timed
// before the pass; its mean times the number of passes is taken out of the assembly.
// Allocations (operator new and malloc of this process, libraries included) are counted
// at the start of every time step; the counts per step are those after the first 30 steps.
//
// BM_crossing_network_run: the same plan with a culvert crossing in every reach (its
// families computed by the plan builder through the steady crossing routine).
// BM_lateral_network_run: the same plan with a lateral weir into a storage area of its own
// in every reach.
//
// Counters: sim_h_per_s (simulated hours per wall second of the whole run), total_s
// (the whole run: reading, set-up, starting profile, time loop, closing), loop_s (the
// time loop), cpu_s (user + system time of the run process), startup_s, steady_s and
// export_s (outside the loop: reading and set-up before it, the steady starting profile,
// the export to the time-series store), the shares of the time loop
// (prop, asm, solve, out, other; sp_update: of solve, the copy into compressed rows),
// passes_per_step, new_per_step, malloc_per_step, steps_alloc (steps that called
// operator new), rss_MB and rss_start_MB (peak resident memory of the run process, and
// before the run), kB_per_xs (peak resident memory per cross section), rows and
// sky_values (matrix rows and stored skyline values), q_out_peak, t_out_peak_h (largest
// outlet flow and when), vol_err_pct (the run's volume balance error), ok (1 when the
// run ended normally and stable), build_s (wall seconds of building the plan, the
// families of the crossings included; not part of the run).
//
// Run: build/<dir>/bench_network_run [--benchmark_filter=...]. The child runs on one
// thread (OMP_NUM_THREADS=1). bench_network_run --write-plan REACHES XS DIR writes the
// plan of one case and prints the arguments of WepUnsteady for it. Diagnostics by environment variable:
//   WEP_BENCH_TRACE_STEP=n   call stacks of operator new during step n, as offsets in
//                            this executable, written to WEP_BENCH_TRACE_OUT (default
//                            /tmp/wep_bench_alloc_trace.txt): "count addr...", for
//                            addr2line -f -C -i -e bench_network_run addr...
//   WEP_BENCH_TRACE_MALLOC=1 with WEP_BENCH_TRACE_STEP: the stacks of malloc, calloc and
//                            realloc instead (frames in shared libraries as [library:symbol])
//   WEP_BENCH_UMF_PROBE=1    (sparse cases) one matrix of the run factorised again with
//                            other orderings and strategies, times on standard error;
//                            a path instead of 1 also writes the matrix there
//   WEP_BENCH_HYDROGRAPH=1   outlet flow at every whole hour on standard error
//   WEP_BENCH_SHOW_TAIL=1    the last host lines of the run on standard error
//   WEP_BENCH_ALLOC_STEPS=1  the steps that called operator new, with their counts of
//                            operator new and malloc, on standard error (which step to trace)
#include <benchmark/benchmark.h>

#include <execinfo.h>
#include <link.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <new>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "alloc_counter.h"
#include "whole_run.h"
#include "core/output_sink.h"
#include "core/run_stop.h"
#include "flood_network.h"
#include "input/read_siz.h"
#include "model_services/file_set.h"
#include "network/network_properties.h"
#include "planbuilder/plan_writer.h"
#include "run/run_sequence.h"
#include "run/run_ops.h"
#include "run/volume_accounting.h"
#include "services/unit_table.h"
#include "state/mod_data.h"
#include "state/network_unknowns.h"
#include "state/shared_blocks.h"
#include "state/step_clock.h"
#include "state/topology.h"
#include "state/xs_tables.h"
#include "network/skytoyale.h"
#include "qvx/store_drivers.h"
#include "qvx/store_listing.h"
#include "qvx/store_open.h"

#include <umfpack.h>

namespace {

struct PhaseTimes {
    double assembly = 0, solve = 0, output = 0, sweep = 0;
    double sparse_update = 0;  // of solve: the skyline store copied into the compressed rows
    double steady = 0;         // outside the loop: the initial conditions (steady starting profile)
    double store_export = 0;   // outside the loop: the export to the time-series store
    clock_type::time_point run_begin{};
    long passes = 0, sweeps = 0, steps = 0;
    clock_type::time_point loop_begin{}, loop_end{};
    bool in_loop = false;
    int32_t outlet = 0;                          // reach number of the outlet reach (0: not found yet)
    float q_out_peak = 0.0f, t_out_peak = 0.0f;  // largest outlet flow (cfs) and its time (hours)
    std::array<float, 49> q_out_hourly{};        // outlet flow at the step ending at each whole hour
};

constexpr long max_steps = 400000;
// Counts at the start of each step. Room for max_steps is reserved, not filled, so that its
// pages are touched only as far as the run goes (filled, they were 6 MB of the resident
// memory before the run); a count is appended within that room and never reallocates.
std::vector<long> new_at_step, malloc_at_step;
void record_step_counts(long step) {
    const auto i = static_cast<std::size_t>(step);
    if (i != new_at_step.size() || i >= new_at_step.capacity()) return;
    new_at_step.push_back(n_new.load());
    malloc_at_step.push_back(n_malloc.load());
}

PhaseTimes ph;

// A copy of one compressed-row matrix of the run (a pass of step probe_step), factorised
// again after the run with other settings of the factorisation library
// (WEP_BENCH_UMF_PROBE=1): where the time of the sparse path goes.
constexpr long probe_step = 720;
struct UmfProbe {
    bool wanted = false;
    std::vector<int32_t> ia, ja;  // 0-based compressed rows
    std::vector<double> a, b;
    void take() {
        const auto& m = wep::skytoyale::yalecoeff;
        const long n = m.ia.size() - 1, nnz = m.ja.size();
        for (long i = 1; i <= n + 1; ++i) ia.push_back(m.ia(i) - 1);
        for (long p = 1; p <= nnz; ++p) {
            ja.push_back(m.ja(p) - 1);
            a.push_back(m.a(p));
        }
        for (long i = 1; i <= n; ++i) b.push_back(wep::skytoyale::yaleb(i));
    }
    // Milliseconds of one numeric factorisation and solve (mean of reps), and the
    // nonzeros of the factors, for one ordering and strategy.
    void run(std::FILE* f, const char* label, double ordering, double strategy) const {
        const int n = static_cast<int>(ia.size()) - 1;
        if (n < 1) return;
        double control[UMFPACK_CONTROL], info[UMFPACK_INFO];
        umfpack_di_defaults(control);
        control[UMFPACK_ORDERING] = ordering;
        control[UMFPACK_STRATEGY] = strategy;
        control[UMFPACK_IRSTEP] = 0;
        void* sym = nullptr;
        auto t0 = clock_type::now();
        if (umfpack_di_symbolic(n, n, ia.data(), ja.data(), a.data(), &sym, control, info) != UMFPACK_OK) {
            std::fprintf(f, "%s: symbolic failed\n", label);
            return;
        }
        const double t_sym = seconds_since(t0);
        std::vector<double> x(n);
        const int reps = 20;
        double lnz = 0, unz = 0;
        t0 = clock_type::now();
        for (int k = 0; k < reps; ++k) {
            void* num = nullptr;
            umfpack_di_numeric(ia.data(), ja.data(), a.data(), sym, &num, control, info);
            lnz = info[UMFPACK_LNZ];
            unz = info[UMFPACK_UNZ];
            umfpack_di_solve(UMFPACK_At, ia.data(), ja.data(), a.data(), x.data(), b.data(), num, control, info);
            umfpack_di_free_numeric(&num);
        }
        const double ms = seconds_since(t0) / reps * 1e3;
        umfpack_di_free_symbolic(&sym);
        std::fprintf(f, "%-34s n %d nnz %d  symbolic %.1f ms  numeric+solve %.2f ms  L+U nonzeros %.0f\n", label, n,
                     ia.back(), t_sym * 1e3, ms, lnz + unz);
    }
};
UmfProbe probe;
long trace_step = -1;  // step whose allocations are traced (-1: none)

// Property look-ups of one pass: cvar at every section of every reach at the estimates
// the assembly uses (start-of-step values plus theta times the changes).
void cvar_sweep() {
    using namespace wep;
    const float theta = c_job_cont.theta;
    float sink = 0.0f;
    for (int32_t r = 1; r <= mod_cbnd::nrch; ++r) {
        int32_t n = mod_cbnd::nodeu(r);
        for (int32_t i = mod_cbnd::icsu(r); i <= mod_cbnd::icsd(r); ++i, ++n) {
            const cvar_values p = cvar(mod_cxs::xmile(i), mod_ccomp::q(n) + theta * mod_ccomp::dq(n),
                                       mod_ccomp::z(n) + theta * mod_ccomp::dz(n), i);
            sink += p.cch;
        }
    }
    benchmark::DoNotOptimize(sink);
}

template <class F>
auto timed(F inner, double& acc) {
    return [inner, &acc](auto&&... a) {
        const auto t0 = clock_type::now();
        inner(std::forward<decltype(a)>(a)...);
        acc += seconds_since(t0);
    };
}

void install_timers(wep::run_ops& rs, int steps_per_sample) {
    auto build = rs.build_matrix;
    rs.build_matrix = [build, steps_per_sample](wep::network_work& net, const wep::step_clock& step, int32_t iter,
                                                  float tlast) {
        if (ph.in_loop && iter == 0 && ph.steps % steps_per_sample == 0) {
            const auto t0 = clock_type::now();
            cvar_sweep();
            ph.sweep += seconds_since(t0);
            ++ph.sweeps;
        }
        const auto t0 = clock_type::now();
        build(net, step, iter, tlast);
        ph.assembly += seconds_since(t0);
        ++ph.passes;
    };
    rs.gaussian_elimination = timed(rs.gaussian_elimination, ph.solve);
    auto update = rs.sparse_update;
    rs.sparse_update = [update] {
        const auto t0 = clock_type::now();
        update();
        const double dt = seconds_since(t0);
        ph.solve += dt;
        ph.sparse_update += dt;
    };
    auto sparse = rs.sparse_solve;
    rs.sparse_solve = [sparse] {
        if (probe.wanted && probe.ia.empty() && ph.steps >= probe_step) probe.take();
        const auto t0 = clock_type::now();
        sparse();
        ph.solve += seconds_since(t0);
    };
    rs.hdf_call_output = timed(rs.hdf_call_output, ph.output);
    rs.icond = timed(rs.icond, ph.steady);
    auto store = rs.qvx_export;
    rs.qvx_export = [store] {
        const auto t0 = clock_type::now();
        const double s = store();
        ph.store_export += seconds_since(t0);
        return s;
    };
    rs.hdf_call_is_ob_write = timed(rs.hdf_call_is_ob_write, ph.output);
    // hydro_update: once at the start of every step.
    auto hydro = rs.hydro_update;
    rs.hydro_update = [hydro](const wep::step_clock& now) {
        const float time = now.t_end;  // the step end (h)
        if (!ph.in_loop) {
            ph.in_loop = true;
            ph.loop_begin = clock_type::now();
        }
        if (ph.steps < max_steps) record_step_counts(ph.steps);
        ++ph.steps;
        tracing = ph.steps == trace_step;
        if (ph.outlet == 0) {  // the outlet reach is river "Stream 001", wherever the rows put it
            for (int32_t r = 1; r <= wep::mod_cbnd::nrch; ++r)
                if (wep::mod_cbnd::river_name(r).rfind(wep::bench::detail::river_name(0), 0) == 0) ph.outlet = r;
        }
        if (ph.outlet >= 1) {
            const float q_out = wep::mod_ccomp::q(wep::mod_cbnd::noded(ph.outlet));
            const int hour = static_cast<int>(time + 0.001f);
            if (hour >= 0 && hour < 49 && std::fabs(time - hour) < 0.001f) ph.q_out_hourly[hour] = q_out;
            if (q_out > ph.q_out_peak) {
                ph.q_out_peak = q_out;
                ph.t_out_peak = time;
            }
        }
        hydro(now);
    };
    auto end = rs.unsteady_flow_end;
    rs.unsteady_flow_end = [end](const wep::q2d_run* areas, const wep::q1d_step_state& fv) {
        tracing = false;
        ph.loop_end = clock_type::now();
        if (ph.steps < max_steps) record_step_counts(ph.steps);
        end(areas, fv);
    };
}

// The child: runs the plan and writes "key value" lines to out_path.
int run_child(const std::string& table, const std::string& run_arg, const std::string& out_path) {
    new_at_step.reserve(max_steps + 1);
    malloc_at_step.reserve(max_steps + 1);
    const long rss_start = peak_rss_kb();
    if (const char* t = std::getenv("WEP_BENCH_TRACE_STEP")) {
        trace_step = std::atol(t);
        tracing_malloc = std::getenv("WEP_BENCH_TRACE_MALLOC") != nullptr;
        void* warm[4];
        backtrace(warm, 4);  // loads the unwinder before any step
    }
    probe.wanted = std::getenv("WEP_BENCH_UMF_PROBE") != nullptr;
    wep::run_ops ops;
    install_timers(ops, 60);
    QuietSink sink;
    ph.run_begin = clock_type::now();
    const PlanRun run = run_plan(table, run_arg, sink, ops);
    const int status = run.status;
    const std::string& error = run.error;
    const double total = run.wall_s;
    const double cpu = run.cpu_s;

    const long steps = ph.steps;
    const long first = std::min<long>(30, steps);
    // (a run that stopped before its end has no count after its last step)
    const long last = std::min({steps, max_steps, static_cast<long>(new_at_step.size()) - 1});
    const step_allocs al = step_allocs_between(new_at_step, malloc_at_step, first, last);
    const double loop = std::chrono::duration<double>(ph.loop_end - ph.loop_begin).count();
    const double prop = ph.sweeps ? ph.sweep / ph.sweeps * ph.passes : 0.0;

    std::ofstream o(out_path);
    o << "status " << status << "\n";
    o << "ok " << (status == 0 && sink.finished && !sink.unstable && error.empty() ? 1 : 0) << "\n";
    o << "unstable " << (sink.unstable ? 1 : 0) << "\n";
    o << "total_s " << total << "\n";
    o << "cpu_s " << cpu << "\n";
    o << "loop_s " << loop << "\n";
    // outside the loop: start-up (reading and set-up before the loop, the steady profile
    // taken out), the steady starting profile, the store export
    o << "startup_s " << std::chrono::duration<double>(ph.loop_begin - ph.run_begin).count() - ph.steady << "\n";
    o << "steady_s " << ph.steady << "\n";
    o << "export_s " << ph.store_export << "\n";
    o << "assembly_s " << ph.assembly << "\n";
    o << "prop_s " << prop << "\n";
    o << "solve_s " << ph.solve << "\n";
    o << "output_s " << ph.output << "\n";
    o << "sweep_s " << ph.sweep << "\n";
    o << "sparse_update_s " << ph.sparse_update << "\n";
    o << "rows " << wep::mod_cbnd::nrow << "\n";
    o << "q_out_peak " << ph.q_out_peak << "\n";
    o << "t_out_peak " << ph.t_out_peak << "\n";
    for (int h = 0; h < 49; ++h) o << "q_out_h" << h << " " << ph.q_out_hourly[h] << "\n";
    o << "vol_err_pct " << wep::vol_act::last.errpct << "\n";
    o << "skyline_values " << wep::mod_ccomp::asky.size() << "\n";
    o << "steps " << steps << "\n";
    o << "passes " << ph.passes << "\n";
    o << "new_per_step " << al.new_per_step << "\n";
    o << "malloc_per_step " << al.malloc_per_step << "\n";
    o << "steps_alloc " << al.steps_alloc << "\n";
    o << "max_new_step " << al.max_new << "\n";
    o << "rss_start_kb " << rss_start << "\n";
    o << "rss_kb " << peak_rss_kb() << "\n";
    if (!probe.ia.empty()) {
        const char* dump = std::getenv("WEP_BENCH_UMF_PROBE");
        if (std::strcmp(dump, "1") != 0) {
            // The matrix itself (int32 n, nnz; ia, ja 0-based; a, b as doubles) for other solvers.
            std::FILE* mf = std::fopen(dump, "wb");
            const int32_t nn[2] = {static_cast<int32_t>(probe.ia.size()) - 1, probe.ia.back()};
            std::fwrite(nn, sizeof(int32_t), 2, mf);
            std::fwrite(probe.ia.data(), sizeof(int32_t), probe.ia.size(), mf);
            std::fwrite(probe.ja.data(), sizeof(int32_t), probe.ja.size(), mf);
            std::fwrite(probe.a.data(), sizeof(double), probe.a.size(), mf);
            std::fwrite(probe.b.data(), sizeof(double), probe.b.size(), mf);
            std::fclose(mf);
        }
        probe.run(stderr, "as the run (natural order, symmetric)", UMFPACK_ORDERING_NONE, UMFPACK_STRATEGY_SYMMETRIC);
        probe.run(stderr, "natural order, unsymmetric", UMFPACK_ORDERING_NONE, UMFPACK_STRATEGY_UNSYMMETRIC);
        probe.run(stderr, "AMD order, symmetric", UMFPACK_ORDERING_AMD, UMFPACK_STRATEGY_SYMMETRIC);
        probe.run(stderr, "default (auto)", UMFPACK_ORDERING_AMD, UMFPACK_STRATEGY_AUTO);
    }
    write_new_traces();
    if (std::getenv("WEP_BENCH_ALLOC_STEPS")) {
        for (long k = 0; k < last; ++k) {
            const auto i = static_cast<std::size_t>(k);
            const long dn = new_at_step[i + 1] - new_at_step[i];
            if (dn > 0) std::fprintf(stderr, "step %ld: new %ld malloc %ld\n", k + 1, dn, malloc_at_step[i + 1] - malloc_at_step[i]);
        }
        // the counted steps by their count of malloc calls: how many steps call malloc how often
        std::map<long, long> by_malloc;
        for (long k = first; k < last; ++k)
            ++by_malloc[malloc_at_step[static_cast<std::size_t>(k + 1)] - malloc_at_step[static_cast<std::size_t>(k)]];
        std::fprintf(stderr, "counted steps %ld..%ld by malloc calls (calls: steps):", first + 1, last);
        for (const auto& [calls, n] : by_malloc) std::fprintf(stderr, " %ld: %ld", calls, n);
        std::fprintf(stderr, "\n");
    }
    if (!error.empty() || status != 0 || !sink.finished || sink.unstable || std::getenv("WEP_BENCH_SHOW_TAIL")) {
        std::fprintf(stderr, "run: status %d %s\n--- last host lines ---\n%s", status, error.c_str(), sink.tail().c_str());
    }
    return 0;
}

// ---- the benchmark cases (parent process)

void shape_case(benchmark::State& state, const wep::bench::NetworkShape& shape);

void network_case(benchmark::State& state, bool crossings, bool laterals = false) {
    wep::bench::NetworkShape shape;
    shape.reaches = static_cast<int>(state.range(0));
    shape.sections = static_cast<int>(state.range(1));
    shape.sparse = state.range(2) != 0;
    shape.breadth_first = state.range(3) != 0;
    shape.crossings = crossings;
    shape.laterals = laterals;
    shape_case(state, shape);
}

void shape_case(benchmark::State& state, const wep::bench::NetworkShape& shape) {
    std::random_device rd;
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("wepbench_" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(dir);
    namespace pb = wep::planbuilder;
    const auto build_start = std::chrono::steady_clock::now();
    const pb::PlanFileNames f = pb::build_plan(pb::parse_description(wep::bench::flood_network(shape)), dir.string());
    const double build_s = std::chrono::duration<double>(std::chrono::steady_clock::now() - build_start).count();
    const std::string table = (dir / f.table).string();
    const std::string out = (dir / "bench_result.txt").string();
    for (auto _ : state) {
        const auto r = run_in_child(self_path, {"--run-plan", table, f.run_arg, out}, out, 1);
        auto get = [&](const char* k) {
            auto it = r.find(k);
            return it == r.end() ? 0.0 : it->second;
        };
        state.SetIterationTime(std::max(get("total_s"), 1e-9));
        const double loop = std::max(get("loop_s"), 1e-9);
        const double other = loop - get("assembly_s") - get("solve_s") - get("output_s") - get("sweep_s");
        state.counters["sections"] = wep::bench::section_count(shape);
        state.counters["ok"] = get("ok") * (r.count("child_failed") ? 0 : 1);
        state.counters["sim_h_per_s"] = shape.hours / std::max(get("total_s"), 1e-9);
        state.counters["total_s"] = get("total_s");
        state.counters["loop_s"] = get("loop_s");
        state.counters["cpu_s"] = get("cpu_s");
        state.counters["startup_s"] = get("startup_s");
        state.counters["steady_s"] = get("steady_s");
        state.counters["export_s"] = get("export_s");
        state.counters["prop"] = get("prop_s") / loop;
        state.counters["asm"] = (get("assembly_s") - get("prop_s")) / loop;
        state.counters["solve"] = get("solve_s") / loop;
        state.counters["out"] = get("output_s") / loop;
        state.counters["other"] = other / loop;
        state.counters["passes_per_step"] = get("passes") / std::max(get("steps"), 1.0);
        state.counters["new_per_step"] = get("new_per_step");
        state.counters["malloc_per_step"] = get("malloc_per_step");
        state.counters["steps_alloc"] = get("steps_alloc");
        state.counters["rss_MB"] = get("rss_kb") / 1024.0;
        state.counters["rss_start_MB"] = get("rss_start_kb") / 1024.0;
        state.counters["kB_per_xs"] = get("rss_kb") / std::max(1, wep::bench::section_count(shape));
        state.counters["rows"] = get("rows");
        state.counters["q_out_peak"] = get("q_out_peak");
        state.counters["t_out_peak_h"] = get("t_out_peak");
        state.counters["vol_err_pct"] = get("vol_err_pct");
        state.counters["sky_values"] = get("skyline_values");
        state.counters["build_s"] = build_s;
        if (std::getenv("WEP_BENCH_HYDROGRAPH")) {
            std::fprintf(stderr, "outlet flow by hour:");
            for (int h = 0; h <= shape.hours; ++h) std::fprintf(stderr, " %.0f", get(("q_out_h" + std::to_string(h)).c_str()));
            std::fprintf(stderr, "\n");
        }
        if (shape.sparse) state.counters["sp_update"] = get("sparse_update_s") / loop;
    }
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

void BM_network_run(benchmark::State& state) { network_case(state, false); }
// The same network with a culvert crossing in every reach (families of rating curves).
void BM_crossing_network_run(benchmark::State& state) { network_case(state, true); }
// The same network with a lateral weir to a storage area in every reach.
void BM_lateral_network_run(benchmark::State& state) { network_case(state, false, true); }

// The same network solved by the finite-volume method on cores_1d threads ("1D Cores").
void BM_fv_network_run(benchmark::State& state) {
    wep::bench::NetworkShape shape;
    shape.reaches = static_cast<int>(state.range(0));
    shape.sections = static_cast<int>(state.range(1));
    shape.cores_1d = static_cast<int>(state.range(2));
    shape_case(state, shape);
}

// Arguments: reaches, sections per reach, sparse solver (0 skyline, 1 sparse), order of
// the reaches in the description (0 tributaries first, 1 breadth-first from the outlet).
BENCHMARK(BM_network_run)
    ->ArgNames({"reaches", "xs", "sparse", "bfs"})
    ->ArgsProduct({{100}, {100}, {0, 1}, {0, 1}})
    ->Args({100, 50, 0, 0})
    ->Args({100, 10, 0, 0})
    ->Args({100, 10, 1, 0})
    ->ArgsProduct({{10}, {100}, {0, 1}, {0, 1}})
    ->Args({300, 100, 0, 0})    // 30,000 sections
    ->Args({1000, 100, 0, 0})   // 100,000 sections
    ->Args({1000, 100, 0, 1})
    ->Args({1000, 100, 1, 0})
    ->Args({1000, 100, 1, 1})
    ->Args({3000, 100, 0, 0})   // 300,000 sections
    ->Args({10000, 100, 0, 0})  // 1,000,000 sections (several GB: run it alone, by filter)
    ->Args({10000, 100, 1, 0})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

BENCHMARK(BM_crossing_network_run)
    ->ArgNames({"reaches", "xs", "sparse", "bfs"})
    ->Args({100, 100, 0, 0})  // 10,000 sections, 100 culvert crossings
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

BENCHMARK(BM_lateral_network_run)
    ->ArgNames({"reaches", "xs", "sparse", "bfs"})
    ->Args({100, 100, 0, 0})  // 10,000 sections, 100 lateral weirs into 100 storage areas
    ->Args({100, 100, 1, 0})  // the same with the sparse solver
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

BENCHMARK(BM_fv_network_run)
    ->ArgNames({"reaches", "xs", "cores_1d"})
    ->ArgsProduct({{100}, {100}, {1, 8}})  // 10,000 sections
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

}  // namespace

// --write-plan REACHES XS DIR [BFS HOURS [SPARSE [LATERALS [CROSSINGS]]]]: writes the plan of one
// case into DIR (for runs of the program itself, under a memory or heap profiler or an
// instruction counter, or to compare its result file) and prints the engine's arguments.
// BFS 1 describes the reaches breadth-first; HOURS shortens or lengthens the simulated
// flood; SPARSE 1 selects the sparse solver; LATERALS 1 adds the lateral weirs and their
// storage areas; CROSSINGS 1 the culvert crossings. With WEP_BENCH_CORES_1D set the plan
// selects the finite-volume method on that many "1D Cores".
int write_plan(int reaches, int xs, const std::string& dir, bool bfs, int hours, bool sparse, bool laterals,
               bool crossings) {
    wep::bench::NetworkShape shape;
    shape.reaches = reaches;
    shape.sections = xs;
    shape.breadth_first = bfs;
    shape.hours = hours;
    shape.sparse = sparse;
    shape.laterals = laterals;
    shape.crossings = crossings;
    // WEP_BENCH_CORES_1D: the finite-volume method on that many "1D Cores"
    if (const char* c = std::getenv("WEP_BENCH_CORES_1D")) shape.cores_1d = std::atoi(c);
    std::filesystem::create_directories(dir);
    namespace pb = wep::planbuilder;
    const pb::PlanFileNames f = pb::build_plan(pb::parse_description(wep::bench::flood_network(shape)), dir);
    std::printf("%s %s\n", (std::filesystem::path(dir) / f.table).string().c_str(), f.run_arg.c_str());
    return 0;
}

// --compare-store A B: the catalogues of two store files (every live pathname) and each
// record's header, compression header, user header and data areas, word by word; prints the
// count of records and differences, exit status 0 when identical. For checking that a change
// leaves the export's output as it was (the files' own write times are not compared).
int compare_stores(const std::string& a, const std::string& b) {
    namespace q = wep::qvx;
    using Record = std::array<std::vector<int32_t>, 4>;
    struct Store {
        std::array<int32_t, 1200> t{};
        std::vector<std::string> names;
        Record r{std::vector<int32_t>(1000), std::vector<int32_t>(1000), std::vector<int32_t>(1000),
                 std::vector<int32_t>(2'000'000)};
    };
    auto open = [](const std::string& file, Store& st) {
        int32_t status = 0;
        q::zopen(st.t, file, status);
        if (status != 0) {
            std::fprintf(stderr, "cannot open store %s (status %d)\n", file.c_str(), status);
            return false;
        }
        int32_t position = 0;
        for (;;) {
            std::string path(400, ' ');
            int32_t n = 0;
            q::zplist(st.t, "", position, path, n, status);
            if (status != 0) break;
            st.names.push_back(path.substr(0, static_cast<std::size_t>(std::max(n, 0))));
        }
        std::sort(st.names.begin(), st.names.end());
        if (status != 1) std::fprintf(stderr, "listing of %s ended with status %d\n", file.c_str(), status);
        return status == 1;
    };
    // the four areas of one record, cut to their lengths (false: not found)
    auto read = [](Store& st, const std::string& p) {
        Record& r = st.r;
        for (auto& v : r) v.resize(v.capacity());
        int32_t nh = 0, nc = 0, nu = 0, nd = 0;
        bool found = false;
        q::zreadx(st.t, p, r[0], static_cast<int32_t>(r[0].size()), nh, r[1], static_cast<int32_t>(r[1].size()), nc,
                  r[2], static_cast<int32_t>(r[2].size()), nu, r[3], static_cast<int32_t>(r[3].size()), nd, 0, found);
        const int32_t n[4] = {nh, nc, nu, nd};
        for (int k = 0; k < 4; ++k) r[static_cast<std::size_t>(k)].resize(static_cast<std::size_t>(std::max(n[k], 0)));
        return found;
    };
    auto sa = std::make_unique<Store>(), sb = std::make_unique<Store>();
    if (!open(a, *sa) || !open(b, *sb)) return 2;
    long differ = 0;
    if (sa->names != sb->names) {
        ++differ;
        std::printf("catalogues differ\n");
    } else {
        for (const std::string& p : sa->names) {
            if (!read(*sa, p) || !read(*sb, p) || sa->r != sb->r) {
                if (++differ <= 10) std::printf("record differs: %s\n", p.c_str());
            }
        }
    }
    q::zclose(sa->t);
    q::zclose(sb->t);
    std::printf("records %zu and %zu, differences %ld\n", sa->names.size(), sb->names.size(), differ);
    return differ == 0 ? 0 : 1;
}

int main(int argc, char** argv) {
    if (argc == 5 && std::strcmp(argv[1], "--run-plan") == 0) return run_child(argv[2], argv[3], argv[4]);
    if (argc == 4 && std::strcmp(argv[1], "--compare-store") == 0) return compare_stores(argv[2], argv[3]);
    if ((argc == 5 || (argc >= 7 && argc <= 10)) && std::strcmp(argv[1], "--write-plan") == 0)
        return write_plan(std::atoi(argv[2]), std::atoi(argv[3]), argv[4], argc >= 7 && std::atoi(argv[5]) != 0,
                          argc >= 7 ? std::atoi(argv[6]) : 24, argc >= 8 && std::atoi(argv[7]) != 0,
                          argc >= 9 && std::atoi(argv[8]) != 0, argc == 10 && std::atoi(argv[9]) != 0);
    return run_benchmarks(argc, argv);
}
