// Throughput of the time-series store against plain sequential file transfer on the same
// disk, and the cost of a catalogue lookup as the catalogue grows.
//
//   BM_store_regular/<series>/<compressed>/<exclusive>
//       <series> hourly series of one year (8,760 values, 12 month blocks each) written by
//       `zsrts` (or `zsrtsx` with method 3, repeat + delta coding to 0.01, when
//       <compressed> is 1), then every block record read back by `zreadx`
//   BM_store_irregular/<series>/<exclusive>
//       <series> irregular series of 1,000 points (one IR-YEAR block each) written by
//       `zsits`, then read back by `zreadx`
//   BM_store_lookup/<records>/<exclusive>
//       `zcheck` of the pathnames of a file of <records> one-word records, in a shuffled
//       order (the lookup's repeat shortcut never applies), the file opened in the default
//       access (every pathname bin the six-buffer pool does not hold is read from the
//       disk: another process may have changed it) or in exclusive access
//
// <exclusive> 0 opens the file in the default access (the file is locked and flushed to
// the disk after every series), 1 in exclusive access ("EXCL": flushed once at the close).
// Every write phase, the store's and the plain one, ends with the data on the disk
// (fsync); before every read phase the file's pages are dropped from the page cache
// (posix_fadvise) so both reads come from the disk.
//
// Counters: MB/s (1e6 bytes of raw values per second) of the store and of a plain
// sequential write/read of the same bytes to a file in the same directory, their ratio,
// and the store file's size over the raw bytes. Raw bytes: 4 per regular value, 8 per
// irregular point (time and value). One series per case is checked value by value
// (decoded when compressed) so a failing write is never timed as a fast one.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <numeric>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "qvx/compression.h"
#include "qvx/store_catalogue.h"
#include "qvx/store_drivers.h"
#include "qvx/store_irregular.h"
#include "qvx/store_open.h"
#include "qvx/store_params.h"
#include "qvx/store_regular.h"
#include "services/calendar.h"

namespace {

namespace q = wep::qvx;
using Clock = std::chrono::steady_clock;

constexpr int32_t hours_per_year = 8760;  // 2001
constexpr int32_t irregular_points = 1000;
constexpr const char* months[12] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                    "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};

double seconds_since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

// A directory under /tmp removed with everything in it.
struct BenchDir {
    std::string path;
    BenchDir() {
        char templ[] = "/tmp/qvxbench.XXXXXX";
        if (!::mkdtemp(templ)) throw std::runtime_error("mkdtemp failed");
        path = templ;
    }
    ~BenchDir() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    std::string file(const char* name) const { return path + "/" + name; }
};

int64_t file_size(const std::string& name) {
    struct stat st {};
    return ::stat(name.c_str(), &st) == 0 ? static_cast<int64_t>(st.st_size) : -1;
}

// Writes the file to the disk and drops its pages from the page cache.
void drop_cache(const std::string& name) {
    const int fd = ::open(name.c_str(), O_RDONLY);
    if (fd < 0) return;
    ::fsync(fd);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
}

// Plain sequential write (1 MiB calls, fsync) and read back of `bytes` bytes; seconds of each.
struct PlainTimes {
    double write = 0.0, read = 0.0;
};
PlainTimes plain_transfer(const std::string& name, int64_t bytes) {
    constexpr int64_t chunk = 1 << 20;
    std::vector<char> buf(static_cast<std::size_t>(chunk));
    for (std::size_t i = 0; i < buf.size(); ++i) buf[i] = static_cast<char>(i * 131u);
    PlainTimes p;
    auto t0 = Clock::now();
    int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) throw std::runtime_error("cannot create " + name);
    for (int64_t done = 0; done < bytes;) {
        const int64_t n = std::min(chunk, bytes - done);
        if (::write(fd, buf.data(), static_cast<std::size_t>(n)) != n) throw std::runtime_error("write failed");
        done += n;
    }
    ::fsync(fd);
    ::close(fd);
    p.write = seconds_since(t0);
    drop_cache(name);
    t0 = Clock::now();
    fd = ::open(name.c_str(), O_RDONLY);
    int64_t got = 0;
    for (ssize_t n; (n = ::read(fd, buf.data(), buf.size())) > 0;) got += n;
    ::close(fd);
    p.read = seconds_since(t0);
    if (got != bytes) throw std::runtime_error("plain read short");
    std::filesystem::remove(name);
    return p;
}

void open_store(std::vector<int32_t>& t, const std::string& file, bool exclusive, int32_t records) {
    q::zset("MLEV", "", 0);
    q::zset("SIZE", "", records);
    if (exclusive) q::zset("EXCL", "", 0);
    int32_t status = 99;
    std::fill(t.begin(), t.end(), 0);
    q::zopen(t, file, status);
    if (status != 0) throw std::runtime_error("zopen status " + std::to_string(status));
}

// Reads a record; its areas land in the given vectors (resized to what was read).
struct Record {
    std::vector<int32_t> ihead = std::vector<int32_t>(64), chead = std::vector<int32_t>(q::series_ihead_words + 300),
                         uhead = std::vector<int32_t>(256), data = std::vector<int32_t>(q::irregular_buffer_words);
    int32_t nihead = 0, nchead = 0, nuhead = 0, ndata = 0;
};
bool read_record(std::vector<int32_t>& t, const std::string& path, Record& r) {
    bool found = false;
    q::zreadx(t, path, r.ihead, static_cast<int32_t>(r.ihead.size()), r.nihead, r.chead,
              static_cast<int32_t>(r.chead.size()), r.nchead, r.uhead, static_cast<int32_t>(r.uhead.size()), r.nuhead,
              r.data, static_cast<int32_t>(r.data.size()), r.ndata, 0, found);
    return found;
}

void report(benchmark::State& state, int64_t raw, double lib_w, double lib_r, const PlainTimes& plain, int64_t size) {
    const double mb = static_cast<double>(raw) / 1e6;
    state.counters["MBps_w_store"] = mb / lib_w;
    state.counters["MBps_w_plain"] = mb / plain.write;
    state.counters["ratio_w"] = plain.write / lib_w;
    state.counters["MBps_r_store"] = mb / lib_r;
    state.counters["MBps_r_plain"] = mb / plain.read;
    state.counters["ratio_r"] = plain.read / lib_r;
    state.counters["size_over_raw"] = static_cast<double>(size) / static_cast<double>(raw);
}

// ---------------------------------------------------------------- regular series

// Hourly values of series s: a monthly wave with a daily ripple, to 0.01, each value held
// for three hours (the repeats a gauge record has).
std::vector<float> hourly_values(int32_t s) {
    std::vector<float> v(static_cast<std::size_t>(hours_per_year));
    for (int32_t i = 0; i < hours_per_year; ++i) {
        const int32_t h = i / 3 * 3;
        const double x = 100.0 + 50.0 * std::sin(2.0 * M_PI * h / 720.0) + 5.0 * std::sin(2.0 * M_PI * h / 24.0) +
                         0.01 * (s % 100);
        v[static_cast<std::size_t>(i)] = static_cast<float>(std::round(x * 100.0) / 100.0);
    }
    return v;
}

std::string regular_path(int32_t s, const char* dpart) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "/BENCH/S%05d/FLOW/%s/1HOUR/REG/", static_cast<int>(s), dpart);
    return buf;
}

// Series 0 read back block by block: every value (decoded when compressed) as written.
void check_regular(std::vector<int32_t>& t, bool compressed) {
    const std::vector<float> want = hourly_values(0);
    Record r;
    std::size_t k = 0;
    for (const char* m : months) {
        const std::string path = regular_path(0, (std::string("01") + m + "2001").c_str());
        if (!read_record(t, path, r)) throw std::runtime_error("missing block " + path);
        std::vector<float> got(800, q::series_missing);
        int32_t n = 0;
        if (compressed) {
            if (r.nchead <= 0) throw std::runtime_error("block stored uncompressed: " + path);
            int32_t st = 0;
            q::dureal(got, static_cast<int32_t>(got.size()), 1, n, r.data, r.ndata, r.chead, r.nchead, st);
            if (st != 0) throw std::runtime_error("block does not decode: " + path);
        } else {
            n = r.ndata;
            for (int32_t i = 0; i < n; ++i) got[static_cast<std::size_t>(i)] = std::bit_cast<float>(r.data[static_cast<std::size_t>(i)]);
        }
        for (int32_t i = 0; i < n; ++i, ++k) {
            const float w = want.at(k);
            // delta coding rounds to 0.01: half a step, plus the float's own spacing
            const double tol = compressed ? 0.005 + 1e-4 : 0.0;
            if (std::abs(static_cast<double>(got[static_cast<std::size_t>(i)]) - w) > tol)
                throw std::runtime_error("value " + std::to_string(k) + " of series 0 differs");
        }
    }
    if (k != want.size()) throw std::runtime_error("series 0 has the wrong number of values");
}

void BM_store_regular(benchmark::State& state) {
    const int32_t nseries = static_cast<int32_t>(state.range(0));
    const bool compressed = state.range(1) != 0;
    const bool exclusive = state.range(2) != 0;
    const int64_t raw = static_cast<int64_t>(nseries) * hours_per_year * 4;
    std::vector<std::vector<float>> values(100);
    for (int32_t s = 0; s < 100; ++s) values[static_cast<std::size_t>(s)] = hourly_values(s);
    std::vector<std::string> paths(static_cast<std::size_t>(nseries));
    for (int32_t s = 0; s < nseries; ++s) paths[static_cast<std::size_t>(s)] = regular_path(s, "");
    std::vector<int32_t> t(400, 0);
    for (auto _ : state) {
        BenchDir dir;
        const std::string file = dir.file("regular.qvx");
        auto t0 = Clock::now();
        open_store(t, file, exclusive, nseries * 12);
        for (int32_t s = 0; s < nseries; ++s) {
            const std::vector<float>& v = values[static_cast<std::size_t>(s % 100)];
            int32_t status = 99;
            if (compressed)
                q::zsrtsx(t, paths[static_cast<std::size_t>(s)], "01JAN2001", "0100", hours_per_year, v, {}, false,
                          "CFS", "INST-VAL", {}, 0, 0, 3, 0.0f, false, false, -2, status);
            else
                q::zsrts(t, paths[static_cast<std::size_t>(s)], "01JAN2001", "0100", hours_per_year, v, "CFS",
                         "INST-VAL", 0, status);
            if (status != 0) throw std::runtime_error("store status " + std::to_string(status));
        }
        q::zclose(t);
        drop_cache(file);  // the default access has flushed already; exclusive at the close
        const double lib_w = seconds_since(t0);
        const int64_t size = file_size(file);

        t0 = Clock::now();
        open_store(t, file, exclusive, 0);
        Record r;
        int64_t words = 0;
        for (int32_t s = 0; s < nseries; ++s)
            for (const char* m : months) {
                char d[16];
                std::snprintf(d, sizeof d, "01%s2001", m);
                if (!read_record(t, regular_path(s, d), r)) throw std::runtime_error("block not found");
                words += r.ndata;
            }
        const double lib_r = seconds_since(t0);
        benchmark::DoNotOptimize(words);
        check_regular(t, compressed);
        q::zclose(t);

        const PlainTimes plain = plain_transfer(dir.file("plain.bin"), raw);
        state.SetIterationTime(lib_w + lib_r);
        report(state, raw, lib_w, lib_r, plain, size);
    }
}

// ---------------------------------------------------------------- irregular series

// Times (minutes from 0000 of 1 January 2001) about 500 minutes apart, never equal.
std::vector<int32_t> irregular_times() {
    std::vector<int32_t> times(irregular_points);
    for (int32_t i = 0; i < irregular_points; ++i) times[static_cast<std::size_t>(i)] = 60 + i * 500 + (i * 37) % 100;
    return times;
}

std::vector<float> irregular_values(int32_t s) {
    std::vector<float> v(irregular_points);
    for (int32_t i = 0; i < irregular_points; ++i)
        v[static_cast<std::size_t>(i)] = static_cast<float>(10.0 + 3.0 * std::sin(0.013 * i) + 0.001 * s);
    return v;
}

std::string irregular_path(int32_t s, const char* dpart) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "/BENCH/S%05d/STAGE/%s/IR-YEAR/IRR/", static_cast<int>(s), dpart);
    return buf;
}

void BM_store_irregular(benchmark::State& state) {
    const int32_t nseries = static_cast<int32_t>(state.range(0));
    const bool exclusive = state.range(1) != 0;
    const int64_t raw = static_cast<int64_t>(nseries) * irregular_points * 8;
    const std::vector<int32_t> times = irregular_times();
    std::vector<std::vector<float>> values(100);
    for (int32_t s = 0; s < 100; ++s) values[static_cast<std::size_t>(s)] = irregular_values(s);
    int32_t base_day = 0;
    int32_t st = 0;
    wep::datjul("01JAN2001", base_day, st);
    std::vector<int32_t> t(400, 0);
    for (auto _ : state) {
        BenchDir dir;
        const std::string file = dir.file("irregular.qvx");
        auto t0 = Clock::now();
        open_store(t, file, exclusive, nseries);
        for (int32_t s = 0; s < nseries; ++s) {
            int32_t status = 99;
            q::zsits(t, irregular_path(s, ""), times, values[static_cast<std::size_t>(s % 100)], irregular_points,
                     base_day, "FEET", "INST-VAL", 0, status);
            if (status != 0) throw std::runtime_error("zsits status " + std::to_string(status));
        }
        q::zclose(t);
        drop_cache(file);
        const double lib_w = seconds_since(t0);
        const int64_t size = file_size(file);

        t0 = Clock::now();
        open_store(t, file, exclusive, 0);
        Record r;
        int64_t words = 0;
        for (int32_t s = 0; s < nseries; ++s) {
            if (!read_record(t, irregular_path(s, "01JAN2001"), r)) throw std::runtime_error("block not found");
            words += r.ndata;
        }
        const double lib_r = seconds_since(t0);
        benchmark::DoNotOptimize(words);
        // Series 0: (time, value) pairs of its block, the block starting on the base day.
        if (!read_record(t, irregular_path(0, "01JAN2001"), r) || r.ndata < 2 * irregular_points)
            throw std::runtime_error("irregular block of series 0 too short");
        for (int32_t i = 0; i < irregular_points; ++i) {
            const auto k = static_cast<std::size_t>(i);
            if (r.data[2 * k] != times[k] || std::bit_cast<float>(r.data[2 * k + 1]) != values[0][k])
                throw std::runtime_error("point " + std::to_string(i) + " of series 0 differs");
        }
        q::zclose(t);

        const PlainTimes plain = plain_transfer(dir.file("plain.bin"), raw);
        state.SetIterationTime(lib_w + lib_r);
        report(state, raw, lib_w, lib_r, plain, size);
    }
}

// ---------------------------------------------------------------- catalogue lookups

void BM_store_lookup(benchmark::State& state) {
    const int32_t nrec = static_cast<int32_t>(state.range(0));
    const bool exclusive = state.range(1) != 0;
    BenchDir dir;
    const std::string file = dir.file("catalogue.qvx");
    std::vector<int32_t> t(400, 0);
    std::vector<std::string> paths(static_cast<std::size_t>(nrec));
    for (int32_t i = 0; i < nrec; ++i) {
        char buf[96];
        std::snprintf(buf, sizeof buf, "/BENCH/L%06d/FLOW/01JAN2001/1HOUR/LOOK/", static_cast<int>(i));
        paths[static_cast<std::size_t>(i)] = buf;
    }
    open_store(t, file, true, nrec);
    std::vector<int32_t> none(1, 0);
    for (int32_t i = 0; i < nrec; ++i) {
        const std::vector<int32_t> data{i};
        int32_t status = 0;
        bool found = false;
        const auto& p = paths[static_cast<std::size_t>(i)];
        q::zwritx(t, p, static_cast<int32_t>(p.size()), none, 0, none, 0, none, 0, data, 1, 100, 0, status, found);
        if (status != 0) throw std::runtime_error("zwritx status " + std::to_string(status));
    }
    q::zclose(t);
    open_store(t, file, exclusive, 0);
    std::vector<int32_t> order(static_cast<std::size_t>(nrec));
    std::iota(order.begin(), order.end(), 0);
    std::shuffle(order.begin(), order.end(), std::mt19937(12345));
    std::size_t k = 0;
    int64_t missing = 0;
    for (auto _ : state) {
        std::string p = paths[static_cast<std::size_t>(order[k])];
        if (++k == order.size()) k = 0;
        int32_t n = static_cast<int32_t>(p.size());
        int32_t nuhead = 0;
        int32_t ndata = 0;
        bool found = false;
        q::zcheck(t, p, n, nuhead, ndata, found);
        if (!found || ndata != 1) ++missing;
    }
    q::zclose(t);
    if (missing != 0) state.SkipWithError("a pathname was not found");
    state.counters["lookups_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["file_MB"] = static_cast<double>(file_size(file)) / 1e6;
}

// The store side of the result export: <sections> x 3 series (stage, flow, cumulative
// volume) of one day at 5 minutes (289 values from 01JAN2001 0000: two day blocks each),
// pathnames as the export makes them, written by `zsrts` into a new file opened as the
// export opens it (no size request: the default size class), <exclusive> as above, then
// closed.
void BM_store_export_like(benchmark::State& state) {
    const int32_t sections = static_cast<int32_t>(state.range(0));
    const bool exclusive = state.range(1) != 0;
    BenchDir dir;
    const std::string file = dir.file("export.qvx");
    std::vector<int32_t> t(1200, 0);
    constexpr int32_t n = 289;
    std::vector<float> v(n);
    const char* kinds[3] = {"STAGE", "FLOW", "FLOW-CUM"};
    for (auto _ : state) {
        std::filesystem::remove(file);
        const auto t0 = Clock::now();
        q::zset("MLEV", "", 0);
        if (exclusive) q::zset("EXCL", "", 0);
        int32_t status = 99;
        std::fill(t.begin(), t.end(), 0);
        q::zopen(t, file, status);
        if (status != 0) {
            state.SkipWithError("zopen failed");
            return;
        }
        for (int32_t i = 0; i < sections && status == 0; ++i) {
            const std::string b = std::to_string(100000 + 7 * i);
            for (int k = 0; k < 3 && status == 0; ++k) {
                for (int32_t j = 0; j < n; ++j) v[static_cast<std::size_t>(j)] = static_cast<float>(i + k + 0.001 * j);
                const std::string path = "/RIVER " + std::to_string(i / 100) + " REACH/" + b + "/" + kinds[k] +
                                         "/01JAN2001/5MIN/PLAN 01/";
                q::zsrts(t, path, "01JAN2001", "0000", n, v, "FEET", "INST-VAL", 0, status);
            }
        }
        q::zclose(t);
        state.SetIterationTime(seconds_since(t0));
        if (status != 0) state.SkipWithError("zsrts failed");
    }
    state.counters["series"] = 3.0 * sections;
    state.counters["file_MB"] = static_cast<double>(file_size(file)) / 1e6;
}

}  // namespace

BENCHMARK(BM_store_regular)
    ->ArgNames({"series", "compressed", "exclusive"})
    ->Args({100, 0, 0})
    ->Args({100, 0, 1})
    ->Args({100, 1, 1})
    ->Args({10000, 0, 0})
    ->Args({10000, 0, 1})
    ->Args({10000, 1, 1})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);
BENCHMARK(BM_store_irregular)
    ->ArgNames({"series", "exclusive"})
    ->Args({100, 0})
    ->Args({100, 1})
    ->Args({10000, 0})
    ->Args({10000, 1})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);
// One call per size: the file is built once, then 100,000 lookups.
BENCHMARK(BM_store_lookup)
    ->ArgNames({"records", "exclusive"})
    ->Args({1000, 0})
    ->Args({10000, 0})
    ->Args({100000, 0})
    ->Args({1000, 1})
    ->Args({10000, 1})
    ->Args({100000, 1})
    ->Iterations(100000)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_store_export_like)
    ->ArgNames({"sections", "exclusive"})
    ->Args({10000, 0})
    ->Args({10000, 1})
    ->Args({100000, 1})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);
