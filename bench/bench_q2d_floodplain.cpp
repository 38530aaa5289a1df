// Whole-run timing of a 2D floodplain: a flat area of 1,000 m x 2,000 m (Manning's n 0.05,
// closed all round) filled through a 20 m flow line at the middle of its south side, the
// inflow rising from 0 to 20 m3/s over the first hour and held to the end at 5 hours, in a
// metric "2D Only" plan written by the plan builder and run through the program entry with
// 30-second steps and maps every 30 minutes. Cases: cell size (10 m: 20,000 cells; 5 m:
// 80,000; 2 m: 500,000), equation set (1 diffusion wave, 2 shallow water) and threads (the
// plan's "2D Cores" and OMP_NUM_THREADS of the run process).
//
// Each case builds its plan in a temporary directory and runs it in a fresh process (this
// program started again with --run-plan), so that the peak resident memory is the run's
// own and the model state starts clean. The child attaches a timing record to the area's
// engine (solverengine::StepTimes) and follows the run through the run driver's hooks:
//   asm     coefficients of the equation set, Newton rows and residuals
//   solve   direct solutions and the surface updates
//   step    the rest of the engine's time steps (pre-step, corrections, volume balance)
//   other   the rest of the time loop (boundary values, end-of-step processing, results)
// At the start of every step (and at the end of the run) the depths of the cells at the
// probe points are read: 50, 100, 200, 300, 400 and 500 m from the inflow along the centre
// line (the cell holding the point 1 cm east and north of it); the arrival time is the
// end of the first step with a depth above 0.01 m, the peak the largest depth seen.
// Allocations (operator new and malloc of the process, libraries included) are counted at
// the start of every step; the counts per step are those after the first 10 steps.
//
// Counters (besides): iter_solves (solves tried iteratively), lin_it_per_solve (BiCGSTAB
// iterations per such solve), amg_builds (multigrid hierarchies built), fallbacks (iterative
// solves finished by the direct solver).
// Counters: sim_h_per_s (simulated hours per wall second of the whole run: reading, set-up,
// time loop, closing), loop_s and total_s, cpu_s, the shares of the time loop (asm, solve,
// step, other), solves_per_step, new_per_step, malloc_per_step, steps_alloc (steps after
// the first 10 that called operator new), rss_MB (peak resident memory of the run
// process), base_MB (the same process before the run: the empty-process baseline),
// B_per_cell ((rss - base) / cells), cells, vol_err_pct (stored volume against the
// counted inflow), arr_<d>m_min (arrival time at d metres, minutes; -1 never), peak_<d>m_cm
// (peak depth, cm), ok (1 when the run ended normally and stable), build_s (wall seconds of
// writing the plan; not part of the run).
//
// BM_floodplain_solvers: the Newton matrix of the last step of the run (the full area)
// solved again after the run, 5 times each: through the engine's solver handle (KLU, the
// analysis kept, as in the run; nested-dissection ordering, klu_ms, and AMD, klu_amd_ms),
// and with UMFPACK (numeric factorisation and solve, the
// symbolic analysis kept) with AMD and METIS orderings. Counters in milliseconds per solve.
//
// The run process waits as the program does: it inherits the environment and, when neither
// OMP_WAIT_POLICY nor GOMP_SPINCOUNT is set, takes the program's own default at its start
// (core/thread_waits.h); set either of them for the waits to compare.
// Run: taskset -c CORES build/<dir>/bench_q2d_floodplain [--benchmark_filter=...]. The 2 m
// cases (500,000 cells) are long: run them alone, by filter. Not part of the tests.
// bench_q2d_floodplain --write-plan CELL_M SET THREADS DIR writes the plan of one case and
// prints the arguments of WepUnsteady for it; WEP_BENCH_SHOW_TAIL=1 shows the last host
// lines of every run on standard error; WEP_BENCH_TRACE_STEP=n (or n:m) records the call
// stacks of operator new during step n (steps n to m) (written as for the network benchmark, see alloc_counter.h;
// with WEP_BENCH_TRACE_MALLOC=1 those of malloc, calloc and realloc as well);
// WEP_BENCH_ORDERING=k sets the ordering of the engine's solver handles (iparm(2): 0 AMD,
// 2 nested dissection, the default) before the first analysis; WEP_BENCH_DIRECT=1 solves
// every system directly (no iterative solves), for comparison. WEP_BENCH_DUMP=DIR writes
// every Newton system solved during the steps listed in WEP_BENCH_DUMP_STEPS (commas; by
// default 30,120,300 and the last step, 600) into DIR, one file per solve, for
// bench_linear_solvers (layout in linear_systems.h); --dump-systems CELL_M SET DIR [THREADS]
// runs one case (on one thread by default) and does that. WEP_BENCH_TRACE_ANALYSES=1
// prints a line on standard error for every solve of the time loop that takes a new
// structure (the step, the order of the system, the cells of the partial grid, -1 for the
// full mesh). Both attach an observer to the area's solver handles when the loop starts.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <umfpack.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <vector>

#include "alloc_counter.h"
#include "linear_systems.h"
#include "placeholder_reach.h"
#include "whole_run.h"
#include "core/output_sink.h"
#include "core/run_stop.h"
#include "core/thread_waits.h"
#include "coupling/q2d_run.h"
#include "input/read_siz.h"
#include "model_services/file_set.h"
#include "planbuilder/plan_writer.h"
#include "run/run_ops.h"
#include "run/run_sequence.h"
#include "services/unit_table.h"
#include "solver/matrix_solver.h"
#include "solver/q2d_region.h"
#include "state/step_clock.h"

namespace {

using nlohmann::json;

constexpr double ft_per_m = 1.0 / 0.3048;
constexpr double hours = 5.0;
constexpr std::array<double, 6> probe_m = {50, 100, 200, 300, 400, 500};
constexpr double wet_depth_m = 0.01;

// The plan of one case.
json floodplain_plan(double cell_m, int set, int threads) {
    // WEP_BENCH_STEP_S=s runs the case with s-second steps instead of 30 (arrival-time studies)
    std::string interval = "30SEC";
    if (const char* s = std::getenv("WEP_BENCH_STEP_S")) interval = std::to_string(std::max(1, std::atoi(s))) + "SEC";
    const json inflow{{"name", "Inflow"},
                      {"type", "flow"},
                      {"from", {490, 0}},
                      {"to", {510, 0}},
                      {"series", {{0, 0.0}, {1, 20.0}, {hours, 20.0}}}};
    const json area{{"rectangle", {0, 0, 1000, 2000}},
                    {"cell_size", cell_m},
                    {"terrain", {{"plane", {{"elevation", 100.0}, {"slope_x", 0.0}, {"slope_y", 0.0}}}}},
                    {"mannings_n", 0.05},
                    {"samples", 2},
                    {"parameters", {{"equation_set", set == 1 ? "Diffusion Wave" : "Momentum"}}},
                    {"boundary_lines", json::array({inflow})}};
    const json reach = placeholder_reach();
    return json{{"title", "2D floodplain"},
                {"units", "metric"},
                {"stem", "floodplain"},
                {"rivers", json::array({json{{"name", "Brook"}, {"reaches", {reach}}}})},
                {"simulation",
                 {{"start", "01JAN2000,0000"}, {"end", "01JAN2000,0500"}, {"interval", interval},
                  {"mapping_output", "30MIN"}}},
                {"settings_2d", {{"only_2d", true}, {"cores", threads}}},
                {"storage_areas", json::array({json{{"name", "Plain"}, {"area_2d", area}}})}};
}

// ---- the run process

constexpr long max_steps = 100000;
constexpr long skipped_steps = 10;

struct Follow {
    wep::solverengine::StepTimes times;
    clock_type::time_point loop_begin{}, loop_end{};
    bool in_loop = false;
    long steps = 0;
    long trace_step = -1;  // first step whose operator-new call stacks are recorded (-1: none)
    long trace_last = -1;  // last such step
    float t_prev = 0.0f;  // end of the last completed step (h)
    std::array<int32_t, probe_m.size()> cell{};
    std::array<double, probe_m.size()> arrival_h{}, peak_m{};
    std::vector<long> new_at, malloc_at;  // counts at the start of each step
    // the Newton matrix of the last step (0-based compressed rows) for the solver timings
    std::vector<int32_t> ap, ai;
    std::vector<double> ax, b;
    wep::matrices::SparseMatrix_d matrix;  // the same, as the engine holds it
    wep::matrixsolver::SolveCounts counts;  // of both solver handles of the engine
    int64_t factor_entries = 0;             // of the full-grid factors at the end
    std::shared_ptr<wep::q2d_run> areas;    // the run's 2D areas (made at its job start)
} fw;

wep::solverregion2d::SolverRegion2D* region() {
    wep::q2d_run* run = fw.areas.get();
    return run != nullptr && run->multi.num_regions >= 1 ? &run->multi.regions(1) : nullptr;
}

// The real cell holding (x, y) (m), by the nearest cell centre.
int32_t cell_at(const wep::solverregion2d::SolverRegion2D& r, double x, double y) {
    const auto& g = r.geometry.grid;
    int32_t best = 0;
    double d_best = 0.0;
    for (int32_t c = 1; c <= g.ncells; ++c) {
        if (r.geometry.bdry.isbdrycell(c)) continue;
        const double d = std::hypot(g.cellx(c) - x * ft_per_m, g.celly(c) - y * ft_per_m);
        if (best == 0 || d < d_best) best = c, d_best = d;
    }
    return best;
}

void read_probes(float t_end) {
    wep::solverregion2d::SolverRegion2D* r = region();
    if (r == nullptr) return;
    for (std::size_t k = 0; k < probe_m.size(); ++k) {
        if (fw.cell[k] == 0) {
            fw.cell[k] = cell_at(*r, 500.01, probe_m[k] + 0.01);
            fw.arrival_h[k] = -1.0;
        }
        const double depth = (r->wsel(fw.cell[k]) - wep::solverregion2d::cellbottom(*r, fw.cell[k])) / ft_per_m;
        fw.peak_m[k] = std::max(fw.peak_m[k], depth);
        if (fw.arrival_h[k] < 0.0 && depth > wet_depth_m) fw.arrival_h[k] = t_end;
    }
}

void take_matrix() {
    wep::solverregion2d::SolverRegion2D* r = region();
    if (r == nullptr) return;
    const auto& e = r->engine;
    for (const auto* c : {&e.solver_full.pt.counts(), &e.solver_partial.pt.counts()}) {
        fw.counts.analyses += c->analyses;
        fw.counts.factorisations += c->factorisations;
        fw.counts.refactorisations += c->refactorisations;
        fw.counts.iterative += c->iterative;
        fw.counts.iterations += c->iterations;
        fw.counts.hierarchies += c->hierarchies;
        fw.counts.fallbacks += c->fallbacks;
    }
    fw.factor_entries = e.solver_full.pt.factor_entries();
    const auto& m = e.newton_matrix;
    const int32_t n = static_cast<int32_t>(e.newton_rhs.size());
    if (n < 1) return;
    for (int32_t i = 1; i <= n + 1; ++i) fw.ap.push_back(m.ia(i) - 1);
    for (int32_t p = 1; p < m.ia(n + 1); ++p) {
        fw.ai.push_back(m.ja(p) - 1);
        fw.ax.push_back(m.a(p));
    }
    for (int32_t i = 1; i <= n; ++i) fw.b.push_back(e.newton_rhs(i));
    wep::matrices::hardcopy(fw.matrix, m);
}

void mark_step() {
    if (fw.steps <= max_steps) {
        fw.new_at[static_cast<std::size_t>(fw.steps)] = n_new.load();
        fw.malloc_at[static_cast<std::size_t>(fw.steps)] = n_malloc.load();
    }
}

// ---- Newton systems written for the solver benchmark

struct Dump {
    std::string dir;
    std::vector<long> steps;
    long step = -1;   // the step of the last system written
    int32_t count = 0;  // systems written in that step
} dump;

void dump_system(const wep::matrixsolver::MatrixSolver& s, const wep::matrices::SparseMatrix<double>& m,
                 wep::matrices::VecView<const double> b, int32_t n) {
    if (std::find(dump.steps.begin(), dump.steps.end(), fw.steps) == dump.steps.end()) return;
    wep::solverregion2d::SolverRegion2D* r = region();
    if (r == nullptr) return;
    const auto& e = r->engine;
    const bool span = &s == &e.solver_partial;
    if (dump.step != fw.steps) dump.step = fw.steps, dump.count = 0;
    ++dump.count;
    bench_systems::LinearSystem sys;
    sys.n = n;
    sys.partial = span ? 1 : 0;
    sys.step = static_cast<int32_t>(fw.steps);
    sys.solve = dump.count;
    sys.set = r->control.solver_type;
    sys.tol_inner = r->control.tol_inner;
    const int32_t nnz = m.ia(n + 1) - 1;
    sys.ia.assign(m.ia.data(), m.ia.data() + n + 1);
    sys.ja.assign(m.ja.data(), m.ja.data() + nnz);
    sys.a.assign(m.a.data(), m.a.data() + nnz);
    sys.b.assign(b.data(), b.data() + n);
    sys.area.assign(static_cast<std::size_t>(n), 0.0);
    sys.geo_area.assign(static_cast<std::size_t>(n), 0.0);
    sys.bdry.assign(static_cast<std::size_t>(n), 0);
    const auto& g = r->geometry.grid;
    for (int32_t k = 1; k <= n; ++k) {
        const int32_t c = span ? e.partial_span.cells(k) : k;
        const std::size_t i = static_cast<std::size_t>(k - 1);
        sys.bdry[i] = (*e.is_bdry_cell)(c) ? 1 : 0;
        sys.geo_area[i] = g.cellinvarea(c) > 0.0 ? 1.0 / g.cellinvarea(c) : 0.0;
        // the plan area the Newton residual of the row is divided by (0 for identity rows)
        const auto* pg = wep::solverpartialgrid::getcurrentprtgrid(e.partial_grid);
        const bool in_grid = !span || (pg != nullptr && pg->cellmap(c) > 0);
        sys.area[i] = in_grid ? e.bath_state.cellarea(c) : 0.0;
    }
    char name[160];
    std::snprintf(name, sizeof name, "/sys_step%04ld_%02d_%s.bin", fw.steps, dump.count, span ? "span" : "full");
    bench_systems::write_system(dump.dir + name, sys);
}

void trace_analysis(const wep::matrixsolver::MatrixSolver& s, const wep::matrices::SparseMatrix<double>&,
                    wep::matrices::VecView<const double>, int32_t n) {
    if (s.phase != 13) return;
    wep::solverregion2d::SolverRegion2D* r = region();
    const auto* pg = r ? wep::solverpartialgrid::getcurrentprtgrid(r->engine.partial_grid) : nullptr;
    std::fprintf(stderr, "TRACE step %ld n %d grid %d\n", fw.steps, n, pg ? pg->ncells : -1);
}

// The observer the area's solver handles get when the time loop starts (none: no observer).
wep::matrixsolver::SolveObserver solve_observer = nullptr;

void install_hooks(wep::run_ops& rs) {
    if (std::getenv("WEP_BENCH_TRACE_ANALYSES")) solve_observer = trace_analysis;
    if (const char* d = std::getenv("WEP_BENCH_DUMP")) {
        dump.dir = d;
        std::string list = std::getenv("WEP_BENCH_DUMP_STEPS") ? std::getenv("WEP_BENCH_DUMP_STEPS") : "30,120,300,600";
        for (std::size_t p = 0; p < list.size();) {
            dump.steps.push_back(std::atol(list.c_str() + p));
            const std::size_t q = list.find(',', p);
            p = q == std::string::npos ? list.size() : q + 1;
        }
        solve_observer = dump_system;
    }
    auto hydro = rs.hydro_update;
    rs.hydro_update = [hydro](const wep::step_clock& now) {
        const float time = now.t_end;  // the step end (h)
        if (!fw.in_loop) {
            fw.in_loop = true;
            fw.loop_begin = clock_type::now();
            if (wep::solverregion2d::SolverRegion2D* r = region()) {
                r->engine.step_times = &fw.times;
                r->engine.solver_full.observer = solve_observer;
                r->engine.solver_partial.observer = solve_observer;
                // WEP_BENCH_DIRECT=1: every system solved directly (the handles without a scale).
                if (std::getenv("WEP_BENCH_DIRECT") != nullptr) {
                    wep::matrixsolver::setresidualscale(r->engine.solver_full, {});
                    wep::matrixsolver::setresidualscale(r->engine.solver_partial, {});
                }
                // The ordering of the analyses (iparm(2)): WEP_BENCH_ORDERING=0 for AMD.
                if (const char* o = std::getenv("WEP_BENCH_ORDERING")) {
                    r->engine.solver_full.iparm(2) = std::atoi(o);
                    r->engine.solver_partial.iparm(2) = std::atoi(o);
                    if (r->engine.solver_full.phase == 23) r->engine.solver_full.phase = 13;  // analysed again
                }
            }
        } else {
            read_probes(fw.t_prev);
        }
        mark_step();
        ++fw.steps;
        tracing = fw.steps >= fw.trace_step && fw.steps <= fw.trace_last;
        fw.t_prev = time;
        hydro(now);
    };
    auto end = rs.unsteady_flow_end;
    rs.unsteady_flow_end = [end](const wep::q2d_run* areas, const wep::q1d_step_state& fv) {
        tracing = false;
        fw.loop_end = clock_type::now();
        mark_step();
        read_probes(fw.t_prev);
        take_matrix();
        end(areas, fv);
    };
}

// Milliseconds per solve of the captured matrix: the engine's handle (KLU, analysis kept)
// and UMFPACK with the given ordering (symbolic analysis kept).
double time_klu(int reps, int32_t ordering) {
    const int32_t n = static_cast<int32_t>(fw.b.size());
    const wep::matrices::SparseMatrix_d& m = fw.matrix;
    wep::Array1<double> b(n), x(n);
    for (int32_t i = 1; i <= n; ++i) b(i) = fw.b[static_cast<std::size_t>(i - 1)];
    wep::matrixsolver::MatrixSolver s;
    wep::matrixsolver::initmatrixsolver(s, 1, false);
    s.iparm(2) = ordering;
    wep::matrixsolver::solvematrix(s, m, b, x);  // the analysis, as at the first step of a run
    const auto t0 = clock_type::now();
    for (int k = 0; k < reps; ++k) wep::matrixsolver::solvematrix(s, m, b, x);
    const double ms = seconds_since(t0) / reps * 1e3;
    const bool failed = s.error != 0;
    wep::matrixsolver::deallocatematrixsolver(s);
    return failed ? -1.0 : ms;
}

double time_umfpack(int reps, double ordering) {
    const int32_t n = static_cast<int32_t>(fw.b.size());
    double control[UMFPACK_CONTROL], info[UMFPACK_INFO];
    umfpack_di_defaults(control);
    control[UMFPACK_ORDERING] = ordering;
    void* sym = nullptr;
    if (umfpack_di_symbolic(n, n, fw.ap.data(), fw.ai.data(), fw.ax.data(), &sym, control, info) != UMFPACK_OK)
        return -1.0;
    std::vector<double> x(fw.b.size());
    const auto t0 = clock_type::now();
    for (int k = 0; k < reps; ++k) {
        void* num = nullptr;
        umfpack_di_numeric(fw.ap.data(), fw.ai.data(), fw.ax.data(), sym, &num, control, info);
        umfpack_di_solve(UMFPACK_At, fw.ap.data(), fw.ai.data(), fw.ax.data(), x.data(), fw.b.data(), num, control,
                         info);
        umfpack_di_free_numeric(&num);
    }
    const double ms = seconds_since(t0) / reps * 1e3;
    umfpack_di_free_symbolic(&sym);
    return ms;
}

// The child: runs the plan and writes "key value" lines to out_path.
int run_child(const std::string& table, const std::string& run_arg, const std::string& out_path, bool solvers) {
    fw.new_at.assign(max_steps + 1, 0);
    fw.malloc_at.assign(max_steps + 1, 0);
    const long rss_start = peak_rss_kb();
    if (const char* t = std::getenv("WEP_BENCH_TRACE_STEP")) {
        fw.trace_step = std::atol(t);
        const char* colon = std::strchr(t, ':');
        fw.trace_last = colon != nullptr ? std::atol(colon + 1) : fw.trace_step;
        tracing_malloc = std::getenv("WEP_BENCH_TRACE_MALLOC") != nullptr;
        void* warm[4];
        backtrace(warm, 4);  // loads the unwinder before any step
    }
    wep::run_ops ops;
    install_hooks(ops);
    QuietSink sink;
    const PlanRun run = run_plan(table, run_arg, sink, ops, &fw.areas);
    const int status = run.status;
    const std::string& error = run.error;
    const double total = run.wall_s;
    const double cpu = run.cpu_s;
    const long rss = peak_rss_kb();

    const long last = std::min(fw.steps, max_steps);
    const long first = std::min(skipped_steps, last);
    const step_allocs al = step_allocs_between(fw.new_at, fw.malloc_at, first, last);

    std::ofstream o(out_path);
    o << "status " << status << "\n";
    o << "ok " << (status == 0 && sink.finished && !sink.unstable && error.empty() ? 1 : 0) << "\n";
    o << "total_s " << total << "\n";
    o << "cpu_s " << cpu << "\n";
    o << "loop_s " << std::chrono::duration<double>(fw.loop_end - fw.loop_begin).count() << "\n";
    o << "assembly_s " << fw.times.assembly << "\n";
    o << "solve_s " << fw.times.solve << "\n";
    o << "engine_s " << fw.times.steps << "\n";
    o << "solves " << fw.times.solves << "\n";
    o << "analyses " << fw.counts.analyses << "\n";
    o << "factorisations " << fw.counts.factorisations << "\n";
    o << "refactorisations " << fw.counts.refactorisations << "\n";
    o << "iterative " << fw.counts.iterative << "\n";
    o << "iterations " << fw.counts.iterations << "\n";
    o << "hierarchies " << fw.counts.hierarchies << "\n";
    o << "fallbacks " << fw.counts.fallbacks << "\n";
    o << "factor_entries " << fw.factor_entries << "\n";
    o << "steps " << fw.steps << "\n";
    o << "new_per_step " << al.new_per_step << "\n";
    o << "malloc_per_step " << al.malloc_per_step << "\n";
    o << "steps_alloc " << al.steps_alloc << "\n";
    o << "rss_start_kb " << rss_start << "\n";
    o << "rss_kb " << rss << "\n";
    if (const wep::q2d_area_state* st = wep::q2d_run_state(fw.areas.get(), 1)) {
        o << "cells " << st->num_cell_interior << "\n";
        const double stored = st->vol_end - st->vol_start;
        if (st->vol_in > 0.0) o << "vol_err_pct " << 100.0 * (stored - (st->vol_in - st->vol_out)) / st->vol_in << "\n";
    }
    for (std::size_t k = 0; k < probe_m.size(); ++k) {
        const int d = static_cast<int>(probe_m[k]);
        o << "arr_" << d << " " << fw.arrival_h[k] << "\n";
        o << "peak_" << d << " " << fw.peak_m[k] << "\n";
    }
    if (solvers && !fw.b.empty()) {
        constexpr int reps = 5;
        o << "matrix_rows " << fw.b.size() << "\n";
        o << "matrix_nnz " << fw.ax.size() << "\n";
        o << "klu_ms " << time_klu(reps, wep::matrixsolver::ordering_nested_dissection) << "\n";
        o << "klu_amd_ms " << time_klu(reps, wep::matrixsolver::ordering_amd) << "\n";
        o << "umf_amd_ms " << time_umfpack(reps, UMFPACK_ORDERING_AMD) << "\n";
        o << "umf_metis_ms " << time_umfpack(reps, UMFPACK_ORDERING_METIS) << "\n";
    }
    write_new_traces();
    if (!error.empty() || status != 0 || !sink.finished || sink.unstable || std::getenv("WEP_BENCH_SHOW_TAIL"))
        std::fprintf(stderr, "run: status %d %s\n--- last host lines ---\n%s", status, error.c_str(),
                     sink.tail().c_str());
    return 0;
}

// ---- the benchmark cases (parent process)

struct PlanDir {
    std::filesystem::path dir;
    wep::planbuilder::PlanFileNames files;
    double build_s = 0.0;
    PlanDir(double cell_m, int set, int threads) {
        std::random_device rd;
        dir = std::filesystem::temp_directory_path() / ("wepbench2d_" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(dir);
        namespace pb = wep::planbuilder;
        const auto t0 = clock_type::now();
        files = pb::build_plan(pb::parse_description(floodplain_plan(cell_m, set, threads)), dir.string());
        build_s = seconds_since(t0);
    }
    ~PlanDir() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    PlanDir(const PlanDir&) = delete;
    PlanDir& operator=(const PlanDir&) = delete;
};

double get(const std::map<std::string, double>& r, const std::string& k) {
    auto it = r.find(k);
    return it == r.end() ? 0.0 : it->second;
}

void BM_floodplain_run(benchmark::State& state) {
    const double cell_m = static_cast<double>(state.range(0));
    const int set = static_cast<int>(state.range(1));
    const int threads = static_cast<int>(state.range(2));
    const PlanDir plan(cell_m, set, threads);
    const std::string out = (plan.dir / "bench_result.txt").string();
    for (auto _ : state) {
        const auto r = run_in_child(self_path, {"--run-plan", (plan.dir / plan.files.table).string(), plan.files.run_arg, out}, out, threads);
        const double total = std::max(get(r, "total_s"), 1e-9);
        const double loop = std::max(get(r, "loop_s"), 1e-9);
        const double cells = std::max(get(r, "cells"), 1.0);
        state.SetIterationTime(total);
        auto& c = state.counters;
        c["ok"] = get(r, "ok") * (r.count("child_failed") ? 0 : 1);
        c["cells"] = get(r, "cells");
        c["sim_h_per_s"] = hours / total;
        c["total_s"] = total;
        c["loop_s"] = get(r, "loop_s");
        c["cpu_s"] = get(r, "cpu_s");
        c["asm"] = get(r, "assembly_s") / loop;
        c["solve"] = get(r, "solve_s") / loop;
        c["step"] = (get(r, "engine_s") - get(r, "assembly_s") - get(r, "solve_s")) / loop;
        c["other"] = (loop - get(r, "engine_s")) / loop;
        c["solves_per_step"] = get(r, "solves") / std::max(get(r, "steps"), 1.0);
        c["analyses"] = get(r, "analyses");
        c["factors"] = get(r, "factorisations") + get(r, "refactorisations");
        c["iter_solves"] = get(r, "iterative");
        c["lin_it_per_solve"] = get(r, "iterations") / std::max(get(r, "iterative"), 1.0);
        c["amg_builds"] = get(r, "hierarchies");
        c["fallbacks"] = get(r, "fallbacks");
        c["LU_entries"] = get(r, "factor_entries");
        c["new_per_step"] = get(r, "new_per_step");
        c["malloc_per_step"] = get(r, "malloc_per_step");
        c["steps_alloc"] = get(r, "steps_alloc");
        c["rss_MB"] = get(r, "rss_kb") / 1024.0;
        c["base_MB"] = get(r, "rss_start_kb") / 1024.0;
        c["B_per_cell"] = (get(r, "rss_kb") - get(r, "rss_start_kb")) * 1024.0 / cells;
        c["vol_err_pct"] = get(r, "vol_err_pct");
        for (const double d : probe_m) {
            const std::string s = std::to_string(static_cast<int>(d));
            const double arr = get(r, "arr_" + s);
            c["arr_" + s + "m_min"] = arr < 0.0 ? -1.0 : 60.0 * arr;
            c["peak_" + s + "m_cm"] = 100.0 * get(r, "peak_" + s);
        }
        c["build_s"] = plan.build_s;
    }
}

void BM_floodplain_solvers(benchmark::State& state) {
    const double cell_m = static_cast<double>(state.range(0));
    const int set = static_cast<int>(state.range(1));
    const PlanDir plan(cell_m, set, 1);
    const std::string out = (plan.dir / "bench_result.txt").string();
    for (auto _ : state) {
        const auto r = run_in_child(self_path, {"--run-plan-solvers", (plan.dir / plan.files.table).string(), plan.files.run_arg, out}, out, 1);
        state.SetIterationTime(std::max(get(r, "klu_ms"), 1e-6) * 1e-3);
        auto& c = state.counters;
        c["ok"] = get(r, "ok") * (r.count("child_failed") ? 0 : 1);
        c["rows"] = get(r, "matrix_rows");
        c["nnz"] = get(r, "matrix_nnz");
        c["klu_ms"] = get(r, "klu_ms");
        c["klu_amd_ms"] = get(r, "klu_amd_ms");
        c["umf_amd_ms"] = get(r, "umf_amd_ms");
        c["umf_metis_ms"] = get(r, "umf_metis_ms");
    }
}

// Arguments: cell size (m), equation set (1 diffusion wave, 2 shallow water), threads.
BENCHMARK(BM_floodplain_run)
    ->ArgNames({"cell_m", "set", "threads"})
    ->ArgsProduct({{10, 5}, {1, 2}, {1, 8}})
    ->ArgsProduct({{5}, {1, 2}, {2, 4}})  // the scaling between one and eight threads
    ->Args({2, 1, 8})  // 500,000 cells: run alone, by filter
    ->Args({2, 2, 8})
    ->Args({2, 1, 1})
    ->Args({2, 2, 1})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

// Arguments: cell size (m), equation set; one thread.
BENCHMARK(BM_floodplain_solvers)
    ->ArgNames({"cell_m", "set"})
    ->ArgsProduct({{10, 5}, {1, 2}})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

// --write-plan CELL_M SET THREADS DIR: writes the plan of one case into DIR (for runs of the
// program itself, under a profiler) and prints the engine's arguments.
int write_plan(double cell_m, int set, int threads, const std::string& dir) {
    std::filesystem::create_directories(dir);
    namespace pb = wep::planbuilder;
    const pb::PlanFileNames f = pb::build_plan(pb::parse_description(floodplain_plan(cell_m, set, threads)), dir);
    std::printf("%s %s\n", (std::filesystem::path(dir) / f.table).string().c_str(), f.run_arg.c_str());
    return 0;
}

int main(int argc, char** argv) {
    if ((argc == 5 || argc == 6) && std::strcmp(argv[1], "--dump-systems") == 0) {
        std::filesystem::create_directories(argv[4]);
        const PlanDir plan(std::atof(argv[2]), std::atoi(argv[3]), argc == 6 ? std::atoi(argv[5]) : 1);
        setenv("WEP_BENCH_DUMP", argv[4], 1);
        const std::string out = (plan.dir / "bench_result.txt").string();
        return run_child((plan.dir / plan.files.table).string(), plan.files.run_arg, out, false);
    }
    if (argc == 6 && std::strcmp(argv[1], "--write-plan") == 0)
        return write_plan(std::atof(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]), argv[5]);
    const bool run_plan = argc == 5 && std::strcmp(argv[1], "--run-plan") == 0;
    const bool run_solvers = argc == 5 && std::strcmp(argv[1], "--run-plan-solvers") == 0;
    // a run waits as the program's own start makes it wait (this may start the image again)
    if (run_plan || run_solvers) wep::threads::apply_wait_default(argv);
    if (run_plan || run_solvers) return run_child(argv[2], argv[3], argv[4], run_solvers);
    return run_benchmarks(argc, argv);
}
