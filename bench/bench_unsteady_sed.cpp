// Whole-run timing of the unsteady mobile-bed run against the same hydraulics without
// sediment: one reach of N rectangular sections (30 ft wide, 8 ft high, 1000 ft apart,
// bed slope 0.0005, n 0.03 in the channel), a flood hydrograph at the upstream end (200 cfs,
// rising from hour 4 to 600 cfs at hour 10, back to 200 cfs at hour 18, 200 cfs to hour
// 24), normal depth at the outlet, a computation step of S minutes over 24 hours (the
// sediment steps with the hydraulics: one sediment step after every accepted step).
// The sediment: C grain classes of sand from class 7 (0.125-0.25 mm) up, an even split in
// the bed (3 ft of movable bed) and in the load, Engelund-Hansen capacity, the default
// sorting method, a rating-curve load at the upstream section (20 T/day at 100 cfs to
// 2000 T/day at 1000 cfs), sediment results every 30 steps. With advection on, the
// suspended load is moved by the advection-diffusion solver (movement code 2).
// The run without sediment is the same plan with its sediment section left out: the same
// unsteady-flow records, the same steps, the same hydraulic output.
//
// Each case builds both plans in a temporary directory and runs each in a fresh process
// (this program started again with --run-plan) on a fresh copy of the plan's files, so that
// the model state starts clean and the peak resident memory is the run's own.
//
// Counters: sed_s and flow_s (wall seconds of the run with and without sediment, the
// reading and output included), sed_cpu_s and flow_cpu_s (processor seconds),
// ratio (sed_s / flow_s: the whole run with sediment against the same plan without it),
// added (the sediment's added cost, (sed_s - flow_s) / flow_s; at most 1 when the sediment
// costs no more than the hydraulics), us_per_xs_step ((sed_s - flow_s) per section and
// step, microseconds), rss_MB and flow_rss_MB (peak resident memory of the two runs) and
// rss_ratio (rss_MB / flow_rss_MB), ok (1 when both runs ended normally).
//
// Cases: 1,000 and 10,000 sections, 1-minute and 10-minute steps, with the suspended load
// moved by the sediment pass (adv 0) or by the advection-diffusion solver (adv 1), and the
// 2- and 5-minute steps at 1,000 sections. The 10,000-section cases at 1-minute steps run for
// minutes each: select cases with --benchmark_filter (e.g. 'xs:1000/classes:4/step_min:10').
//
// Run: taskset -c 3 build/<dir>/bench_unsteady_sed [--benchmark_filter=...] (the children
// run with OMP_NUM_THREADS=1). bench_unsteady_sed --write-plan SECTIONS CLASSES STEP_MIN
// ADVECTION SEDIMENT DIR writes the plan of one run (SEDIMENT 0: the same plan without
// sediment) and prints the arguments of WepUnsteady for it, for timing the engine program
// itself (e.g. with /usr/bin/time -v).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>

#include <nlohmann/json.hpp>

#include "planbuilder/description.h"
#include "planbuilder/plan_writer.h"
#include "sed_reach.h"
#include "whole_run.h"

namespace {

using nlohmann::json;

struct UsdShape {
    int sections = 1000;
    int classes = 4;       // 1 to 10, from class 7 up
    int step_min = 2;      // computation step (minutes)
    bool advection = false;  // the suspended load by the advection-diffusion solver
    bool sediment = true;
};

constexpr int first_class = 7;

// Cumulative percent finer at the upper bounds of classes 1..20: an even split over the
// classes first_class .. first_class + n - 1.
json gradation(int classes) {
    json r = json::array();
    for (int k = 1; k <= 20; ++k) r.push_back(100.0 * std::clamp(k - first_class + 1, 0, classes) / classes);
    return r;
}

// Flow, load (T/day) and the 20 class fractions of a load rating-curve row.
json load_row(double flow, double load, int classes) {
    json row = json::array({flow, load});
    for (int k = 1; k <= 20; ++k) row.push_back(k >= first_class && k < first_class + classes ? 1.0 / classes : 0.0);
    return row;
}

json usd_plan(const UsdShape& s) {
    const int n = s.sections;
    auto [xs, sed_xs] = wep::bench::sed_reach_sections(n, gradation(s.classes));
    json up{{"type", "flow_hydrograph"}, {"series", {{0, 200}, {4, 200}, {10, 600}, {18, 200}, {24, 200}}}};
    json down{{"type", "normal_depth"}, {"slope", 0.0005}};
    json reach{{"name", "Main"}, {"initial_flow", 200}, {"cross_sections", xs}, {"upstream", up}, {"downstream", down}};
    json d{{"title", "Unsteady mobile-bed timing"},
           {"stem", "usd"},
           {"rivers", {json{{"name", "River"}, {"reaches", {reach}}}}},
           {"simulation",
            {{"start", "01MAR2001,0000"},
             {"end", "02MAR2001,0000"},
             {"interval", std::to_string(s.step_min) + "MIN"}}}};
    if (!s.sediment) return d;
    json loads = json::array({json{{"kind", "RC"},
                                   {"river", "River"},
                                   {"reach", "Main"},
                                   {"station", std::to_string(1000 * n)},
                                   {"table", {load_row(100, 20, s.classes), load_row(1000, 2000, s.classes)}}}});
    d["sediment"] = json{{"run", "unsteady"},
                         {"transport_function", "Engelund-Hansen"},
                         {"movement_code", s.advection ? 2 : 0},
                         {"cross_sections", sed_xs},
                         {"loads", loads},
                         {"output", {{"timing_code", 1}, {"interval", 30}}}};
    return d;
}

namespace pb = wep::planbuilder;

int run_child(const std::string& table, const std::string& run_arg, const std::string& out) {
    QuietSink sink;
    const PlanRun run = run_plan(table, run_arg, sink);
    std::ofstream o(out);
    o << "ok " << (run.status == 0 && sink.finished && !sink.unstable && run.error.empty() ? 1 : 0) << "\n";
    o << "total_s " << run.wall_s << "\ncpu_s " << run.cpu_s << "\nrss_kb " << peak_rss_kb() << "\n";
    if (run.status != 0 || !sink.finished || !run.error.empty() || std::getenv("WEP_BENCH_SHOW_TAIL"))
        std::fprintf(stderr, "run: status %d %s\n--- last host lines ---\n%s", run.status, run.error.c_str(),
                     sink.tail().c_str());
    return 0;
}

// Both plans written once; each iteration runs them in fresh processes.
struct PlanPair {
    std::filesystem::path dir;
    pb::PlanFileNames sed, flow;
};

PlanPair write_pair(const UsdShape& s) {
    PlanPair p;
    p.dir = fresh_bench_dir("wepusdbench_");
    UsdShape base = s;
    base.sediment = false;
    std::filesystem::create_directories(p.dir / "sed");
    std::filesystem::create_directories(p.dir / "flow");
    p.sed = pb::build_plan(pb::parse_description(usd_plan(s)), (p.dir / "sed").string());
    p.flow = pb::build_plan(pb::parse_description(usd_plan(base)), (p.dir / "flow").string());
    return p;
}

double get(const std::map<std::string, double>& r, const char* k) {
    const auto it = r.find(k);
    return it == r.end() ? 0.0 : it->second;
}

// A run of the plan in dir, on a fresh copy of its files (the engine refuses a result file
// that holds a finished run).
std::map<std::string, double> run_one(const std::filesystem::path& dir, const pb::PlanFileNames& f) {
    const std::filesystem::path run = dir.string() + ".run";
    std::error_code ec;
    std::filesystem::remove_all(run, ec);
    std::filesystem::copy(dir, run, std::filesystem::copy_options::recursive);
    const std::string out = (run / "bench_result.txt").string();
    auto r = run_in_child(self_path, {"--run-plan", (run / f.table).string(), f.run_arg, out}, out, 1);
    std::filesystem::remove_all(run, ec);
    return r;
}

void BM_unsteady_sed(benchmark::State& state) {
    UsdShape s;
    s.sections = static_cast<int>(state.range(0));
    s.classes = static_cast<int>(state.range(1));
    s.step_min = static_cast<int>(state.range(2));
    s.advection = state.range(3) != 0;
    const PlanPair p = write_pair(s);
    for (auto _ : state) {
        const auto r = run_one(p.dir / "sed", p.sed);
        const auto b = run_one(p.dir / "flow", p.flow);
        const double sed_s = get(r, "total_s"), flow_s = std::max(get(b, "total_s"), 1e-9);
        state.SetIterationTime(std::max(sed_s, 1e-9));
        const double steps = 24.0 * 60.0 / s.step_min;
        state.counters["sed_s"] = sed_s;
        state.counters["flow_s"] = flow_s;
        state.counters["sed_cpu_s"] = get(r, "cpu_s");
        state.counters["flow_cpu_s"] = get(b, "cpu_s");
        state.counters["ratio"] = sed_s / flow_s;
        state.counters["added"] = (sed_s - flow_s) / flow_s;
        state.counters["us_per_xs_step"] = 1e6 * (sed_s - flow_s) / (s.sections * steps);
        state.counters["rss_MB"] = get(r, "rss_kb") / 1024.0;
        state.counters["flow_rss_MB"] = get(b, "rss_kb") / 1024.0;
        state.counters["rss_ratio"] = get(r, "rss_kb") / std::max(get(b, "rss_kb"), 1.0);
        state.counters["ok"] =
            get(r, "ok") * get(b, "ok") * (r.count("child_failed") || b.count("child_failed") ? 0 : 1);
    }
    std::error_code ec;
    std::filesystem::remove_all(p.dir, ec);
}

}  // namespace

// sections, classes, step (minutes), advection-diffusion of the suspended load (0/1)
BENCHMARK(BM_unsteady_sed)
    ->ArgNames({"xs", "classes", "step_min", "adv"})
    ->Args({1000, 4, 1, 0})
    ->Args({1000, 4, 1, 1})
    ->Args({1000, 4, 2, 0})
    ->Args({1000, 4, 2, 1})
    ->Args({1000, 4, 5, 0})
    ->Args({1000, 4, 10, 0})
    ->Args({1000, 4, 10, 1})
    ->Args({10000, 4, 1, 0})
    ->Args({10000, 4, 1, 1})
    ->Args({10000, 4, 10, 0})
    ->Args({10000, 4, 10, 1})
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

int main(int argc, char** argv) {
    if (argc == 5 && std::strcmp(argv[1], "--run-plan") == 0) return run_child(argv[2], argv[3], argv[4]);
    if (argc == 8 && std::strcmp(argv[1], "--write-plan") == 0) {
        UsdShape s;
        s.sections = std::atoi(argv[2]);
        s.classes = std::atoi(argv[3]);
        s.step_min = std::atoi(argv[4]);
        s.advection = std::atoi(argv[5]) != 0;
        s.sediment = std::atoi(argv[6]) != 0;
        if (s.sections < 2 || s.sections > 100000 || s.classes < 1 || s.classes > 10 || s.step_min < 1 ||
            s.step_min > 60) {
            std::fprintf(stderr, "sections 2 to 100000, classes 1 to 10, step 1 to 60 minutes\n");
            return 2;
        }
        std::filesystem::create_directories(argv[7]);
        const pb::PlanFileNames f = pb::build_plan(pb::parse_description(usd_plan(s)), argv[7]);
        std::printf("%s %s\n", (std::filesystem::path(argv[7]) / f.table).string().c_str(), f.run_arg.c_str());
        return 0;
    }
    return run_benchmarks(argc, argv);
}
