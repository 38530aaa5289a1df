// Whole-run timing of the engine program on a few threads, on quiet processors and with one
// of them taken by another process: does a run on N threads stay near the time of N-1
// quiet ones when a core is busy, and does a tiny plan pay nothing for threads it cannot use?
//
// Plans (written by the plan builder, each run in a fresh copy of its files):
//   junction1d  three reaches of three sections meeting at a junction (the four-point
//               network, skyline elimination), 6 hours at 1-minute steps
//   area2d      a metric "2D Only" plan: a flat area of 1,000 m x 2,000 m in 10 m cells
//               (20,000 cells, diffusion wave, n 0.05, closed all round) filled through a
//               20 m flow line at the middle of its south side, the inflow rising from 0 to
//               20 m3/s over the first half hour and held to 1 hour, 30-second steps
// Each run is the engine program itself (WepUnsteady, so that its start-up is the real one)
// started as a child process bound to the benchmark's processors (WEP_BENCH_CPUS, a list
// such as 2,3,4,5; by default the first WEP_BENCH_THREADS of this process's processors),
// with OMP_NUM_THREADS and the plan's "2D Cores" set to the case's threads (threads 0: both
// left to the program's own rule, OMP_NUM_THREADS unset). With busy, another child process
// spins on the last of those processors for the whole run (pinned there; killed after the
// run). The engine program is WEP_BENCH_ENGINE when set (to time another build), else the
// one built beside this benchmark.
//
// Cases:
//   BM_run/plan/threads/busy   the median wall time of WEP_BENCH_REPS runs (default 3);
//                              counters wall_s, cpu_s (user + system of the run), ok
//   BM_busy_vs_fewer/plan      runs on N threads with a busy core and on N-1 quiet threads
//                              in turn, WEP_BENCH_REPS pairs; counter ratio (median of the
//                              pairs' ratios busy / fewer), busy_s, fewer_s
// Both also give foreign_s, the most processor time that processes other than the run and
// its spinner took on the run's processors in one run (from /proc/stat): well above 0, the
// processors were not quiet and the times say little.
// N is WEP_BENCH_THREADS (default 4), at least 2. Not part of the tests; the machine should be
// otherwise quiet on the chosen processors. Run: build/<dir>/bench_threads_busy
// [--benchmark_filter=...]. bench_threads_busy --write-plan PLAN THREADS DIR writes one plan
// and prints the arguments of the engine program for it.
#include <benchmark/benchmark.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <fcntl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "flood_network.h"
#include "placeholder_reach.h"
#include "planbuilder/plan_writer.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using clock_type = std::chrono::steady_clock;

// ---- the plans

json junction_plan() {
    wep::bench::NetworkShape s;
    s.reaches = 3;
    s.sections = 3;
    s.hours = 6;
    return wep::bench::flood_network(s);
}

json area_plan(int threads) {
    constexpr double hours = 1.0;
    const json inflow{{"name", "Inflow"},
                      {"type", "flow"},
                      {"from", {490, 0}},
                      {"to", {510, 0}},
                      {"series", {{0, 0.0}, {0.5, 20.0}, {hours, 20.0}}}};
    const json area{{"rectangle", {0, 0, 1000, 2000}},
                    {"cell_size", 10.0},
                    {"terrain", {{"plane", {{"elevation", 100.0}, {"slope_x", 0.0}, {"slope_y", 0.0}}}}},
                    {"mannings_n", 0.05},
                    {"samples", 2},
                    {"parameters", {{"equation_set", "Diffusion Wave"}}},
                    {"boundary_lines", json::array({inflow})}};
    const json reach = placeholder_reach();
    return json{{"title", "2D area on threads"},
                {"units", "metric"},
                {"stem", "area"},
                {"rivers", json::array({json{{"name", "Brook"}, {"reaches", {reach}}}})},
                {"simulation",
                 {{"start", "01JAN2000,0000"}, {"end", "01JAN2000,0100"}, {"interval", "30SEC"},
                  {"mapping_output", "30MIN"}}},
                {"settings_2d", {{"only_2d", true}, {"cores", threads}}},
                {"storage_areas", json::array({json{{"name", "Plain"}, {"area_2d", area}}})}};
}

enum class Plan { junction1d = 0, area2d = 1 };
const char* plan_name(Plan p) { return p == Plan::junction1d ? "junction1d" : "area2d"; }

struct Written {
    fs::path dir;
    std::string table, run_arg;  // the engine program's two arguments (table file name in dir)
};

Written write_plan(Plan p, int threads, const fs::path& dir) {
    fs::create_directories(dir);
    namespace pb = wep::planbuilder;
    const json d = p == Plan::junction1d ? junction_plan() : area_plan(threads);
    const pb::PlanFileNames f = pb::build_plan(pb::parse_description(d), dir.string());
    return {dir, fs::path(f.table).filename().string(), f.run_arg};
}

// ---- processors and child processes

std::vector<int> bench_cpus() {
    std::vector<int> cpus;
    if (const char* e = std::getenv("WEP_BENCH_CPUS")) {
        for (const char* p = e; *p != '\0';) {
            char* end = nullptr;
            const long c = std::strtol(p, &end, 10);
            if (end == p) break;
            cpus.push_back(static_cast<int>(c));
            p = *end == ',' ? end + 1 : end;
        }
        return cpus;
    }
    int want = 4;
    if (const char* t = std::getenv("WEP_BENCH_THREADS")) want = std::max(2, std::atoi(t));
    cpu_set_t set;
    CPU_ZERO(&set);
    sched_getaffinity(0, sizeof set, &set);
    for (int c = 0; c < CPU_SETSIZE && static_cast<int>(cpus.size()) < want; ++c)
        if (CPU_ISSET(c, &set)) cpus.push_back(c);
    return cpus;
}

void bind_to(const std::vector<int>& cpus) {
    cpu_set_t set;
    CPU_ZERO(&set);
    for (int c : cpus) CPU_SET(c, &set);
    sched_setaffinity(0, sizeof set, &set);
}

std::string engine_path() {
    if (const char* e = std::getenv("WEP_BENCH_ENGINE")) return e;
    return WEP_BENCH_ENGINE_PATH;
}

int reps() {
    if (const char* r = std::getenv("WEP_BENCH_REPS")) return std::max(1, std::atoi(r));
    return 3;
}

// A process spinning on one processor until killed.
pid_t start_busy(int cpu) {
    const pid_t pid = fork();
    if (pid == 0) {
        bind_to({cpu});
        volatile unsigned long n = 0;
        for (;;) n = n + 1;
    }
    return pid;
}

// Kills the spinner; its processor time (user + system).
double stop_busy(pid_t pid) {
    if (pid <= 0) return 0.0;
    kill(pid, SIGKILL);
    rusage u{};
    wait4(pid, nullptr, 0, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           1e-6 * static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec);
}

// The busy time of the given processors so far (all but idle and waiting, in seconds), from
// /proc/stat; negative when it cannot be read.
double busy_seconds(const std::vector<int>& cpus) {
    std::FILE* f = std::fopen("/proc/stat", "r");
    if (f == nullptr) return -1.0;
    const double tick = static_cast<double>(sysconf(_SC_CLK_TCK));
    double busy = 0.0;
    char line[512];
    while (std::fgets(line, sizeof line, f)) {
        int cpu = -1;
        unsigned long long v[8] = {};
        if (std::sscanf(line, "cpu%d %llu %llu %llu %llu %llu %llu %llu %llu", &cpu, &v[0], &v[1], &v[2], &v[3], &v[4],
                        &v[5], &v[6], &v[7]) != 9)
            continue;
        if (std::find(cpus.begin(), cpus.end(), cpu) == cpus.end()) continue;
        busy += static_cast<double>(v[0] + v[1] + v[2] + v[5] + v[6] + v[7]) / tick;  // all but idle and iowait
    }
    std::fclose(f);
    return busy;
}

struct RunTimes {
    double wall_s = 0.0, cpu_s = 0.0;
    double foreign_s = 0.0;  // processor time that other processes took on the run's processors
    bool ok = false;
};

// One run of the engine program on a fresh copy of the plan's files.
RunTimes run_engine(const Written& w, int threads, const std::vector<int>& cpus) {
    std::random_device rd;
    const fs::path run = fs::temp_directory_path() / ("wepbenchtb_" + std::to_string(rd()) + std::to_string(rd()));
    fs::create_directories(run);
    for (const auto& e : fs::directory_iterator(w.dir)) fs::copy_file(e.path(), run / e.path().filename());
    const std::string engine = engine_path();
    const auto t0 = clock_type::now();
    const pid_t pid = fork();
    if (pid == 0) {
        bind_to(cpus);
        if (threads > 0)
            setenv("OMP_NUM_THREADS", std::to_string(threads).c_str(), 1);
        else
            unsetenv("OMP_NUM_THREADS");
        if (chdir(run.c_str()) != 0) _exit(126);
        const int out = open("host_lines.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out >= 0) {
            dup2(out, 1);
            dup2(out, 2);
        }
        execl(engine.c_str(), engine.c_str(), w.table.c_str(), w.run_arg.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int st = 0;
    rusage u{};
    wait4(pid, &st, 0, &u);
    RunTimes r;
    r.wall_s = std::chrono::duration<double>(clock_type::now() - t0).count();
    r.cpu_s = static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
              1e-6 * static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec);
    bool finished = false;
    if (std::FILE* f = std::fopen((run / "host_lines.txt").c_str(), "r")) {
        char line[512];
        while (std::fgets(line, sizeof line, f))
            if (std::strstr(line, "Finished Unsteady Flow Simulation") != nullptr) finished = true;
        std::fclose(f);
    }
    r.ok = WIFEXITED(st) && WEXITSTATUS(st) == 0 && finished;
    if (!r.ok) std::fprintf(stderr, "run failed: %s (threads %d)\n", w.table.c_str(), threads);
    std::error_code ec;
    fs::remove_all(run, ec);
    return r;
}

RunTimes timed_run(const Written& w, int threads, const std::vector<int>& cpus, bool busy) {
    const double before = busy_seconds(cpus);
    const pid_t spinner = busy ? start_busy(cpus.back()) : 0;
    RunTimes r = run_engine(w, threads, cpus);
    const double spun = stop_busy(spinner);
    const double after = busy_seconds(cpus);
    if (before >= 0.0 && after >= 0.0) r.foreign_s = std::max(0.0, (after - before) - r.cpu_s - spun);
    return r;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n == 0 ? 0.0 : (n % 2 == 1 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]));
}

fs::path scratch_dir(const char* what) {
    std::random_device rd;
    return fs::temp_directory_path() / ("wepbenchtp_" + std::string(what) + std::to_string(rd()) + std::to_string(rd()));
}

// ---- the cases

// The first threads processors of the set (all of them for the program's own rule).
std::vector<int> first_cpus(const std::vector<int>& all, int threads) {
    if (threads <= 0 || threads >= static_cast<int>(all.size())) return all;
    return {all.begin(), all.begin() + threads};
}

void BM_run(benchmark::State& state, Plan plan, int threads, bool busy) {
    const std::vector<int> all = bench_cpus();
    const std::vector<int> cpus = first_cpus(all, threads);
    const fs::path dir = scratch_dir(plan_name(plan));
    const Written w = write_plan(plan, threads, dir);
    for (auto _ : state) {
        std::vector<double> wall, cpu, foreign;
        bool ok = true;
        for (int k = 0; k < reps(); ++k) {
            const RunTimes r = timed_run(w, threads, cpus, busy);
            wall.push_back(r.wall_s);
            cpu.push_back(r.cpu_s);
            foreign.push_back(r.foreign_s);
            ok = ok && r.ok;
        }
        state.SetIterationTime(median(wall));
        state.counters["wall_s"] = median(wall);
        state.counters["cpu_s"] = median(cpu);
        state.counters["foreign_s"] = *std::max_element(foreign.begin(), foreign.end());
        state.counters["cpus"] = static_cast<double>(cpus.size());
        state.counters["ok"] = ok ? 1 : 0;
    }
    std::error_code ec;
    fs::remove_all(dir, ec);
}

void BM_busy_vs_fewer(benchmark::State& state, Plan plan) {
    const std::vector<int> all = bench_cpus();
    const int n = static_cast<int>(all.size());
    const std::vector<int> fewer_cpus = first_cpus(all, n - 1);
    const fs::path dir_n = scratch_dir(plan_name(plan)), dir_f = scratch_dir(plan_name(plan));
    const Written wn = write_plan(plan, n, dir_n), wf = write_plan(plan, n - 1, dir_f);
    for (auto _ : state) {
        std::vector<double> ratio, busy_s, fewer_s;
        double foreign = 0.0;
        bool ok = true;
        for (int k = 0; k < reps(); ++k) {
            const RunTimes b = timed_run(wn, n, all, true);
            const RunTimes f = timed_run(wf, n - 1, fewer_cpus, false);
            busy_s.push_back(b.wall_s);
            fewer_s.push_back(f.wall_s);
            foreign = std::max({foreign, b.foreign_s, f.foreign_s});
            ratio.push_back(b.wall_s / std::max(f.wall_s, 1e-9));
            ok = ok && b.ok && f.ok;
        }
        state.SetIterationTime(median(busy_s));
        state.counters["ratio"] = median(ratio);
        state.counters["busy_s"] = median(busy_s);
        state.counters["fewer_s"] = median(fewer_s);
        state.counters["foreign_s"] = foreign;
        state.counters["threads"] = n;
        state.counters["ok"] = ok ? 1 : 0;
    }
    std::error_code ec;
    fs::remove_all(dir_n, ec);
    fs::remove_all(dir_f, ec);
}

void register_cases() {
    const int n = static_cast<int>(bench_cpus().size());
    for (Plan p : {Plan::junction1d, Plan::area2d}) {
        std::vector<int> counts{1, n - 1, n};
        if (p == Plan::junction1d) counts.insert(counts.begin(), 0);
        counts.erase(std::unique(counts.begin(), counts.end()), counts.end());
        for (int t : counts)
            for (bool busy : {false, true}) {
                if (busy && t == 1) continue;
                const std::string name = std::string("BM_run/") + plan_name(p) + "/threads:" + std::to_string(t) +
                                         "/busy:" + (busy ? "1" : "0");
                benchmark::RegisterBenchmark(name.c_str(), BM_run, p, t, busy)
                    ->Iterations(1)
                    ->UseManualTime()
                    ->Unit(benchmark::kMillisecond);
            }
        benchmark::RegisterBenchmark((std::string("BM_busy_vs_fewer/") + plan_name(p)).c_str(), BM_busy_vs_fewer, p)
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 5 && std::strcmp(argv[1], "--write-plan") == 0) {
        const Plan p = std::strcmp(argv[2], "area2d") == 0 ? Plan::area2d : Plan::junction1d;
        const Written w = write_plan(p, std::atoi(argv[3]), argv[4]);
        std::printf("%s %s\n", (w.dir / w.table).string().c_str(), w.run_arg.c_str());
        return 0;
    }
    if (bench_cpus().size() < 2) {
        std::fprintf(stderr, "bench_threads_busy: needs at least two processors (WEP_BENCH_CPUS)\n");
        return 2;
    }
    register_cases();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
