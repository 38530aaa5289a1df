// Starting, watching and classifying engine runs.
#include "mutate/engine_run.h"

#include "mutate/mutation.h"

#include <fcntl.h>
#include <hdf5.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

#include "core/run_stop.h"
#include "core/thread_waits.h"

namespace wep::mutate {

namespace {

// The wall-clock limit of a run, in multiples of its processor-time limit (plus 10 s).
constexpr double wall_factor = 4.0;

double now() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + 1e-9 * static_cast<double>(ts.tv_nsec);
}

std::vector<std::string> lines_of(const std::string& t) {
    std::vector<std::string> out;
    std::istringstream in(t);
    for (std::string l; std::getline(in, l);) {
        while (!l.empty() && (l.back() == '\r' || l.back() == ' ')) l.pop_back();
        if (l.find_first_not_of(' ') != std::string::npos) out.push_back(l);
    }
    return out;
}

bool has(const std::string& t, const char* s) { return t.find(s) != std::string::npos; }

bool sanitizer_text(const std::string& err) {
    return has(err, "runtime error:") || has(err, "Sanitizer") || has(err, "==ERROR:");
}

// A sanitizer's report of a signal it caught (the run crashed; the report gives the place).
bool signal_report(const std::string& err) {
    return has(err, "Sanitizer: SEGV") || has(err, "Sanitizer: FPE") || has(err, "Sanitizer: BUS") ||
           has(err, "Sanitizer: ABRT") || has(err, "Sanitizer: ILL") || has(err, "deadly signal");
}

// The report's first line; for a caught signal with the first stack frame in our sources.
std::string first_report_line(const std::string& err) {
    const auto lines = lines_of(err);
    for (const auto& l : lines) {
        if (has(l, "runtime error:")) return l;
        if (has(l, "ERROR:")) {
            for (const auto& f : lines)
                if (f.find(" in ") != std::string::npos && (has(f, "/src/") || has(f, "/tools/")))
                    return l + " |" + f.substr(f.find(" in ") + 3);
            return l;
        }
    }
    return lines.empty() ? "" : lines.front();
}

// A line of the host protocol ("FONT= ...", "LABEL= ...", " PROGRESS= ...") rather than
// message text.
bool protocol_line(const std::string& l) {
    std::size_t i = l.find_first_not_of(' ');
    if (i == std::string::npos || l[i] < 'A' || l[i] > 'Z') return false;
    while (i < l.size() && ((l[i] >= 'A' && l[i] <= 'Z') || (l[i] >= '0' && l[i] <= '9') || l[i] == '_')) ++i;
    return i < l.size() && l[i] == '=';
}

// The message of a stop: the first line of the last block of message lines before the
// failure ending ("" when there is none).
std::string stop_message(const std::string& out) {
    const auto lines = lines_of(out);
    std::size_t end = lines.size();
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (lines[i] == "Unsteady flow encountered an error.") end = i;
    if (end == lines.size()) return "";
    std::size_t i = end;
    while (i > 0 && protocol_line(lines[i - 1])) --i;
    std::string first;
    while (i > 0 && !protocol_line(lines[i - 1])) first = lines[--i];
    return first;
}

// What an exit-0 run left in the plan HDF5 file: the summary's solution and volume
// error, and the non-finite values under /Results.
struct Results {
    bool found = false;
    std::string solution;
    double vol_err_pct = 0.0;
    NonFinite non_finite;
};

herr_t scan_dataset(hid_t root, const char* name, const H5L_info_t*, void* data) {
    auto& r = *static_cast<NonFinite*>(data);
    // The station velocities of a flow-distribution station that never carried flow are
    // NaN by design (no value), so those two datasets are not scanned.
    const std::string path = name;
    if (path.size() >= 26 && path.compare(path.size() - 26, 26, "Velocity Flow Distribution") == 0) return 0;
    const hid_t obj = H5Oopen(root, name, H5P_DEFAULT);
    if (obj < 0) return 0;
    if (H5Iget_type(obj) == H5I_DATASET) {
        const hid_t type = H5Dget_type(obj);
        const hid_t space = H5Dget_space(obj);
        const hssize_t n = H5Sget_simple_extent_npoints(space);
        if (H5Tget_class(type) == H5T_FLOAT && n > 0 && n < 100000000) {
            std::vector<double> v(static_cast<std::size_t>(n));
            if (H5Dread(obj, H5T_NATIVE_DOUBLE, H5S_ALL, H5S_ALL, H5P_DEFAULT, v.data()) >= 0) {
                NonFinite::Count c;
                c.total = static_cast<uint64_t>(n);
                for (double x : v) {
                    if (std::isnan(x)) ++c.nan;
                    else if (std::isinf(x)) ++c.inf;
                }
                if (c.nan + c.inf > 0) r.datasets[path] = c;
            }
        }
        H5Sclose(space);
        H5Tclose(type);
    }
    H5Oclose(obj);
    return 0;
}

std::string string_attr(hid_t obj, const char* name) {
    const hid_t a = H5Aopen(obj, name, H5P_DEFAULT);
    if (a < 0) return "";
    const hid_t t = H5Aget_type(a);
    std::string s;
    if (H5Tget_class(t) == H5T_STRING && H5Tis_variable_str(t) <= 0) {
        s.assign(H5Tget_size(t), '\0');
        if (H5Aread(a, t, s.data()) < 0) s.clear();
        s = s.substr(0, s.find('\0'));
    }
    H5Tclose(t);
    H5Aclose(a);
    return s;
}

Results read_results(const std::string& path) {
    Results r;
    H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr);
    const hid_t f = H5Fopen(path.c_str(), H5F_ACC_RDONLY, H5P_DEFAULT);
    if (f < 0) return r;
    const hid_t g = H5Oopen(f, "/Results/Unsteady/Summary", H5P_DEFAULT);
    if (g >= 0) {
        r.solution = string_attr(g, "Solution");
        r.found = !r.solution.empty();
        static const char* vols[] = {"Vol Accounting US Inflow", "Vol Accounting DS Outflow", "Vol Accounting Lat Hydro",
                                     "Vol Accounting Cell Start", "Vol Accounting Cell End", "Vol Accounting Error",
                                     "Vol Accounting Error Percentage"};
        for (const char* name : vols) {
            const hid_t a = H5Aopen(g, name, H5P_DEFAULT);
            if (a < 0) continue;
            double v = 0.0;
            if (H5Aread(a, H5T_NATIVE_DOUBLE, &v) >= 0) {
                if (!std::isfinite(v)) r.non_finite.volume_accounting = true;
                if (std::string(name) == "Vol Accounting Error Percentage") r.vol_err_pct = v;
            }
            H5Aclose(a);
        }
        H5Oclose(g);
    }
    const hid_t res = H5Oopen(f, "/Results", H5P_DEFAULT);
    if (res >= 0) {
        H5Lvisit(res, H5_INDEX_NAME, H5_ITER_INC, scan_dataset, &r.non_finite);
        H5Oclose(res);
    }
    H5Fclose(f);
    return r;
}

}  // namespace

namespace {
std::vector<std::string> components(const std::string& path) {
    std::vector<std::string> out;
    std::size_t at = 0;
    for (;;) {
        const std::size_t slash = path.find('/', at);
        out.push_back(path.substr(at, slash == std::string::npos ? std::string::npos : slash - at));
        if (slash == std::string::npos) return out;
        at = slash + 1;
    }
}

// The seed's count of the dataset at `path`; a dataset the seed's run lacks is matched with
// the seed's datasets whose paths differ from it in one group name only (a mutant that
// renames a structure or a reach renames its result groups), the largest counts taken.
NonFinite::Count seed_count(const NonFinite& seed, const std::string& path) {
    const auto it = seed.datasets.find(path);
    if (it != seed.datasets.end()) return it->second;
    NonFinite::Count c;
    const auto mine = components(path);
    for (const auto& [p, sc] : seed.datasets) {
        const auto theirs = components(p);
        if (theirs.size() != mine.size() || theirs.back() != mine.back()) continue;
        int differ = 0;
        for (std::size_t k = 0; k + 1 < mine.size(); ++k) differ += theirs[k] != mine[k];
        if (differ > 1) continue;
        c.nan = std::max(c.nan, sc.nan);
        c.inf = std::max(c.inf, sc.inf);
    }
    return c;
}
}  // namespace

std::string more_non_finite(const NonFinite& run, const NonFinite* seed) {
    if (run.volume_accounting) return "volume accounting";
    for (const auto& [path, c] : run.datasets) {
        if (c.nan + c.inf == 0) continue;
        const NonFinite::Count s = seed ? seed_count(*seed, path) : NonFinite::Count{};
        if (s.nan + s.inf == 0 || c.inf > s.inf) return path;
    }
    return "";
}

NonFinite scan_non_finite(const std::string& hdf_file) { return read_results(hdf_file).non_finite; }

const std::vector<std::string>& failing_classes() {
    static const std::vector<std::string> c{"crash", "sanitizer", "timeout"};
    return c;
}

const std::vector<std::string>& all_classes() {
    static const std::vector<std::string> c{"ok",  "clean_error", "alloc_error", "bare_error", "crash", "sanitizer",
                                            "timeout", "nan", "unstable", "status", "volume", "no_results"};
    return c;
}

bool is_bad(const std::string& cls) {
    return cls != "ok" && cls != "clean_error" && cls != "unstable";
}

void EngineRun::start(const std::string& engine, const std::string& dir, const std::string& table_file,
                      const std::string& run_arg, const RunLimits& lim) {
    dir_ = dir;
    timed_out_ = false;
    timeout_ = lim.timeout_s;
    start_ = now();
    // The wait setting the engine would make for itself when the caller chose none: given
    // in its environment, the engine need not start its image again to make it.
    const threads::EnvSetting waits = threads::wait_default([](const char* n) -> const char* { return std::getenv(n); });
    const pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        setpgid(0, 0);
        if (chdir(dir.c_str()) != 0) _exit(126);
        const int out = open("stdout.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open("stderr.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int in = open("/dev/null", O_RDONLY);
        if (out < 0 || err < 0 || in < 0) _exit(126);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        if (lim.mem_limit_mb > 0) {
            const rlim_t bytes = static_cast<rlim_t>(lim.mem_limit_mb) << 20;
            const rlimit rl{bytes, bytes};
            setrlimit(RLIMIT_AS, &rl);
        }
        // The timeout counts processor time, so a loaded machine does not turn slow runs
        // into timeouts; the wall-clock limit (see poll) catches a run that waits.
        const auto cpu = static_cast<rlim_t>(std::ceil(lim.timeout_s));
        const rlimit cpu_limit{cpu, cpu + 1};
        setrlimit(RLIMIT_CPU, &cpu_limit);
        const rlimit no_core{0, 0};
        setrlimit(RLIMIT_CORE, &no_core);
        setenv("OMP_NUM_THREADS", "1", 1);
        if (!waits.name.empty()) setenv(waits.name.c_str(), waits.value.c_str(), 0);
        setenv("UBSAN_OPTIONS", "print_stacktrace=1:handle_segv=1:handle_sigbus=1:handle_sigfpe=1", 0);
        setenv("ASAN_OPTIONS", "detect_leaks=0:allocator_may_return_null=0:max_allocation_size_mb=4096", 0);
        execl(engine.c_str(), engine.c_str(), table_file.c_str(), run_arg.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    setpgid(pid, pid);
    pid_ = pid;
}

bool EngineRun::poll() {
    if (pid_ < 0) return true;
    const pid_t r = waitpid(pid_, &status_, WNOHANG);
    if (r == pid_) {
        end_ = now();
        ::kill(-pid_, SIGKILL);   // whatever the engine left running in its group
        pid_ = -1;
        return true;
    }
    if (now() - start_ > wall_factor * timeout_ + 10.0) {
        timed_out_ = true;
        ::kill(-pid_, SIGKILL);
        waitpid(pid_, &status_, 0);
        end_ = now();
        pid_ = -1;
        return true;
    }
    return false;
}

void EngineRun::kill() {
    if (pid_ > 0) ::kill(-pid_, SIGKILL);
}

void EngineRun::wait() {
    while (!poll()) usleep(2000);
}

double EngineRun::seconds() const { return end_ - start_; }

Outcome classify(const EngineRun& run, const std::string& hdf_file, const RunLimits& lim, const NonFinite* seed) {
    Outcome o;
    o.seconds = run.seconds();
    const std::string out = read_bytes(run.dir() + "/stdout.txt");
    const std::string err = read_bytes(run.dir() + "/stderr.txt");
    const int st = run.wait_status();
    if (WIFEXITED(st)) o.exit_code = WEXITSTATUS(st);
    if (WIFSIGNALED(st)) o.signal = WTERMSIG(st);
    o.first_stderr = first_report_line(err);
    const bool ending = has(out, "Unsteady flow encountered an error.");
    o.first_message = stop_message(out);
    if (run.timed_out() || o.signal == SIGXCPU) {
        o.cls = "timeout";
        o.exit_code = -1;
        o.signal = 0;
        if (o.first_stderr.empty()) o.first_stderr = "no end within the time limit";
    } else if (sanitizer_text(err) && !signal_report(err)) {
        o.cls = "sanitizer";
    } else if (o.signal != 0 || signal_report(err)) {
        o.cls = "crash";
        if (o.first_stderr.empty()) o.first_stderr = std::string("signal ") + strsignal(o.signal);
    } else if (o.exit_code != exit_status_finished && o.exit_code != exit_status_unstable &&
               o.exit_code != exit_status_finished_with_errors) {
        if (!ending || o.first_message.empty()) o.cls = "bare_error";
        else if (has(out, "bad_alloc") || has(out, "bad_array_new_length") || has(err, "bad_alloc")) o.cls = "alloc_error";
        else o.cls = "clean_error";
    } else {
        const Results r = read_results(hdf_file);
        o.solution = r.solution;
        o.vol_error_pct = r.vol_err_pct;
        o.non_finite = r.non_finite;
        o.nan_where = more_non_finite(r.non_finite, seed);
        const bool is_unstable = r.solution.find("Unstable") != std::string::npos;
        const bool is_with_errors = r.solution.find("With Errors") != std::string::npos;
        if (!r.found) o.cls = "no_results";
        // the status of an unstable run after a summary that says otherwise, or the status
        // of a finished run after an unstable one; likewise for a run finished with errors
        else if (is_unstable != (o.exit_code == exit_status_unstable) ||
                 is_with_errors != (o.exit_code == exit_status_finished_with_errors))
            o.cls = "status";
        else if (is_unstable) o.cls = "unstable";
        else if (!o.nan_where.empty()) o.cls = "nan";
        else if (std::fabs(r.vol_err_pct) > lim.vol_threshold_pct) o.cls = "volume";
        else o.cls = "ok";
    }
    return o;
}

Outcome run_and_classify(const std::string& engine, const std::string& dir, const std::string& table_file,
                         const std::string& run_arg, const std::string& hdf_file, const RunLimits& lim,
                         const NonFinite* seed) {
    EngineRun r;
    r.start(engine, dir, table_file, run_arg, lim);
    r.wait();
    return classify(r, hdf_file, lim, seed);
}

}  // namespace wep::mutate
