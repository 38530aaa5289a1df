// Shared test helpers: float comparison with a stated tolerance, temporary
// directories, and capture of the host output sink.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <random>
#include <string>

#include "core/output_sink.h"
#include "core/run_stop.h"
#include "state/step_clock.h"

namespace wep::test {

// A run that finished its window: successfully, or with errors reported (a volume
// accounting error above 1 %, steps whose solution failed, curves extrapolated). Tests of
// something else than the run's books take either.
inline bool is_finished(int status) { return status == exit_status_finished || status == exit_status_finished_with_errors; }

// |a - b| <= abs_tol + rel_tol * |b|
inline ::testing::AssertionResult near(double a, double b, double rel_tol, double abs_tol = 0.0) {
    const double tol = abs_tol + rel_tol * std::fabs(b);
    if (std::fabs(a - b) <= tol) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << a << " differs from " << b << " by " << std::fabs(a - b)
                                         << " (tolerance " << tol << ")";
}
#define EXPECT_REL(a, b, rel) EXPECT_TRUE(::wep::test::near((a), (b), (rel)))
#define EXPECT_ABS(a, b, tol) EXPECT_TRUE(::wep::test::near((a), (b), 0.0, (tol)))

// A fresh directory under the system temp dir, removed when the object dies.
class TempDir {
public:
    TempDir() {
        std::random_device rd;
        path_ = std::filesystem::temp_directory_path() / ("weptest_" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(path_);
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

// Routes host lines into a string for the lifetime of the object.
class CaptureOutput {
public:
    CaptureOutput() : prev_(output_sink()) { set_output_sink(&buf_); }
    ~CaptureOutput() { set_output_sink(prev_); }
    CaptureOutput(const CaptureOutput&) = delete;
    CaptureOutput& operator=(const CaptureOutput&) = delete;
    std::string text() const { return buf_.text(); }
    void clear() { buf_.clear(); }

private:
    StringSink buf_;
    OutputSink* prev_;
};

// The step clock a structure evaluation of a test reads: the run's clock of the test as it
// stands at the call (one record, made anew by each call).
inline const step_clock* run_clock() {
    static step_clock c;
    c = step_clock_of_step();
    return &c;
}

// An evaluation environment (of the structure code) with nothing but that clock.
template <class Env>
Env with_run_clock() {
    Env e;
    e.clock = run_clock();
    return e;
}

}  // namespace wep::test
