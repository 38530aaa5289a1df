// Pieces shared by the whole-run benchmarks, whose cases run a plan in a child process
// (the benchmark program started again with its own arguments):
//   seconds_since(t0)     wall seconds since t0
//   QuietSink             the run's host lines: counted, the last few kept for a failed run;
//                         whether the run finished and whether it went unstable
//   peak_rss_kb()         peak resident memory of this process image (kB)
//   cpu_seconds()         user + system time of this process
//   run_plan(table, run_arg, sink, ops, areas)   the program entry on a plan, with the run's
//                         calls into the network, steady profile and output from ops (the
//                         benchmark's timers), host lines to sink: exit status, error
//                         text, wall and processor seconds; the run's 2D areas kept in
//                         areas when given (readable during and after it)
//   self_path             this program (set by run_benchmarks)
//   run_benchmarks(argc, argv)   sets self_path and runs the selected benchmark cases
//   run_in_child(self, args, out, threads)   this program again with args and
//                         OMP_NUM_THREADS=threads; the "key value" lines it wrote to out
#pragma once

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "core/output_sink.h"
#include "core/run_stop.h"
#include "input/read_siz.h"
#include "model_services/file_set.h"
#include "run/run_sequence.h"
#include "services/unit_table.h"

namespace {

using clock_type = std::chrono::steady_clock;
double seconds_since(clock_type::time_point t0) { return std::chrono::duration<double>(clock_type::now() - t0).count(); }

// Host lines: counted, the last few kept (within reserved storage) for a failed run.
class QuietSink final : public wep::OutputSink {
public:
    QuietSink() {
        for (auto& s : last_) s.reserve(cap);
    }
    void line(std::string_view text) override {
        ++count_;
        if (text.find("Finished Unsteady Flow Simulation") != std::string_view::npos) finished = true;
        if (text.find("nstable") != std::string_view::npos) unstable = true;
        last_[next_].assign(text.substr(0, cap - 1));
        next_ = (next_ + 1) % last_.size();
    }
    std::string tail() const {
        std::string t;
        for (std::size_t k = 0; k < last_.size(); ++k) t += last_[(next_ + k) % last_.size()] + "\n";
        return t;
    }
    bool finished = false;
    bool unstable = false;

private:
    static constexpr std::size_t cap = 256;
    std::array<std::string, 60> last_;
    std::size_t next_ = 0;
    long count_ = 0;
};

// Peak resident memory of this process image in kB (VmHWM: starts afresh at exec, unlike
// ru_maxrss, which keeps the parent's peak from before the fork).
long peak_rss_kb() {
    std::FILE* f = std::fopen("/proc/self/status", "r");
    if (f == nullptr) return 0;
    char line[256];
    long kb = 0;
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, "VmHWM:", 6) == 0) kb = std::atol(line + 6);
    std::fclose(f);
    return kb;
}

double cpu_seconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           1e-6 * static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec);
}

struct PlanRun {
    int status = -1;
    std::string error;
    double wall_s = 0.0, cpu_s = 0.0;
};

PlanRun run_plan(const std::string& table, const std::string& run_arg, wep::OutputSink& sink,
                 const wep::run_ops& ops = wep::run_ops(), std::shared_ptr<wep::q2d_run>* areas = nullptr) {
    wep::set_output_sink(&sink);
    wep::units::close_all();
    PlanRun r;
    const auto t0 = clock_type::now();
    const double cpu0 = cpu_seconds();
    std::shared_ptr<wep::q2d_run> own;
    try {
        r.status = wep::run_program({table, run_arg}, areas ? *areas : own, ops);
    } catch (const wep::RunStop& s) {
        r.status = s.exit_status();
        r.error = "run stopped";
    } catch (const std::exception& e) {
        r.error = e.what();
    }
    r.wall_s = seconds_since(t0);
    r.cpu_s = cpu_seconds() - cpu0;
    wep::set_output_sink(nullptr);
    return r;
}

std::string self_path;

int run_benchmarks(int argc, char** argv) {
    self_path = std::filesystem::read_symlink("/proc/self/exe").string();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

std::map<std::string, double> run_in_child(const std::string& self, const std::vector<std::string>& args,
                                           const std::string& out_path, int threads) {
    const pid_t pid = fork();
    if (pid == 0) {
        const std::string t = std::to_string(threads);
        setenv("OMP_NUM_THREADS", t.c_str(), 1);
        setenv("OPENBLAS_NUM_THREADS", "1", 1);
        std::vector<char*> argv{const_cast<char*>(self.c_str())};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(self.c_str(), argv.data());
        _exit(127);
    }
    int st = 0;
    waitpid(pid, &st, 0);
    std::map<std::string, double> r;
    std::ifstream in(out_path);
    std::string k;
    double v;
    while (in >> k >> v) r[k] = v;
    if (!WIFEXITED(st) || WEXITSTATUS(st) != 0) r["child_failed"] = 1;
    return r;
}

// A new empty directory under the system's temporary directory, named prefix + a random
// number, for one benchmark run's plan files.
inline std::filesystem::path fresh_bench_dir(const std::string& prefix) {
    std::random_device rd;
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / (prefix + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(dir);
    return dir;
}

}  // namespace
