// What the outer time loop does with standard input and the run's own restart files:
// the snapshot request arriving through a pipe during a whole run, a run with standard
// input closed; restart files during and at the end of stable and unstable runs, with and
// without a restart interval; the scratch state of a calibration run; the rewind of a
// repeated pass.
// Truth: the timing rules of the loop worked by hand for a 6-hour run in 5-minute steps.
#include <hdf5.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "core/run_stop.h"
#include "run/run_ops.h"
#include "run/step_state.h"
#include "run/saved_states.h"
#include "run/time_loop.h"
#include "run_fixture.h"
#include "state/mod_time.h"
#include "state/network_unknowns.h"
#include "state/profile_results.h"
#include "state/shared_blocks.h"
#include "state/ungaged_puls.h"
#include "state/unsteady_arrays.h"

using namespace wep;

namespace {

// Puts a descriptor in place of standard input for the life of the object.
class StdinAs {
public:
    explicit StdinAs(int fd) : saved_(::dup(0)) {
        if (fd >= 0) {
            ::dup2(fd, 0);
            ::close(fd);
        } else {
            ::close(0);
        }
    }
    ~StdinAs() {
        ::dup2(saved_, 0);
        ::close(saved_);
    }
    StdinAs(const StdinAs&) = delete;
    StdinAs& operator=(const StdinAs&) = delete;

private:
    int saved_;
};

struct Pipe {
    int rd = -1, wr = -1;
    Pipe() {
        int p[2];
        if (::pipe(p) == 0) {
            rd = p[0];
            wr = p[1];
        }
    }
    void write(const std::string& s) const { (void)!::write(wr, s.data(), s.size()); }
    ~Pipe() {
        if (wr >= 0) ::close(wr);
    }
};

// A whole run of the uniform plan in a directory the caller keeps.
test::run_result run_in(const test::TempDir& dir, planbuilder::PlanFileNames& f, const run_ops& ops = run_ops()) {
    return test::run_plan_in(dir, test::uniform::plan(), &f, ops);
}

}  // namespace

// The host writes "Take Snapshot" into the program's standard input (a pipe) once the run
// is past its start; the next poll copies the result file to "<result>.snapshot.hdf" with
// the fraction of the window completed.
TEST(TimeLoopStdin, SnapshotRequestThroughAPipeInAWholeRun) {
    Pipe p;
    StdinAs in(p.rd);
    float t_asked = -1.0f;
    run_ops ops;
    ops.write_prof = [write_prof = ops.write_prof, &p, &t_asked](profile_date_t& date) {
        write_prof(date);
        if (t_asked < 0.0f && mod_ccomp::t >= 0.99f) {
            t_asked = mod_ccomp::t;
            p.write("Take Snapshot\n");
        }
    };
    test::TempDir dir;
    planbuilder::PlanFileNames f;
    const test::run_result r = run_in(dir, f, ops);
    EXPECT_EQ(r.status, 0) << test::tail(r.text);
    EXPECT_NEAR(t_asked, 1.0f, 1e-4f);
    EXPECT_NE(r.text.find("\nSnapshot\n\n"), std::string::npos) << test::tail(r.text);

    const std::string snap = dir.file(f.hdf) + ".snapshot.hdf";
    ASSERT_TRUE(std::filesystem::exists(snap));
    EXPECT_FALSE(std::filesystem::exists(snap + ".tmp"));
    const hid_t h = H5Fopen(snap.c_str(), H5F_ACC_RDONLY, H5P_DEFAULT);
    ASSERT_GE(h, 0);
    EXPECT_GT(H5Lexists(h, "Results", H5P_DEFAULT), 0);
    // Polled after the step ending at 1 h 5 min, when the clock already stands at the end
    // of the next step: 70 / 360 of the window, 19 percent.
    const hid_t a = H5Aopen_by_name(h, "/", "Snapshot percent completed", H5P_DEFAULT, H5P_DEFAULT);
    ASSERT_GE(a, 0);
    const hid_t type = H5Aget_type(a);
    std::string pct(H5Tget_size(type), '\0');
    H5Aread(a, type, pct.data());
    EXPECT_EQ(pct.substr(0, pct.find('\0')), "  19");  // right-aligned in four characters
    H5Tclose(type);
    H5Aclose(a);
    H5Fclose(h);
}

// With standard input closed (as in CI) the run polls every step and goes to its end.
TEST(TimeLoopStdin, ClosedStandardInputRunsToTheEnd) {
    StdinAs in(-1);
    test::TempDir dir;
    planbuilder::PlanFileNames f;
    const test::run_result r = run_in(dir, f);
    EXPECT_EQ(r.status, 0) << test::tail(r.text);
    EXPECT_NE(r.text.find("Finished Unsteady Flow Simulation"), std::string::npos);
    EXPECT_EQ(r.text.find("\nSnapshot\n"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(dir.file(f.hdf) + ".snapshot.hdf"));
}

namespace {

// One case of restart-file timing in a 6-hour run of 5-minute steps.
struct RestartCase {
    const char* name;
    double t_restart;        // first restart time (h), 3.4e38: none
    double dt_restart;       // interval (h), 0: none
    bool is_end;             // restart file at the end of the run
    float t_unstable;        // the run goes unstable at this time (h), < 0: never
    std::vector<float> written;  // times of the files written, in order
    bool is_refused;         // the host hears that a restart file cannot be written
};

std::ostream& operator<<(std::ostream& o, const RestartCase& c) { return o << c.name; }

class RestartTiming : public ::testing::TestWithParam<RestartCase> {};

}  // namespace

// Each case is a whole run in its own test (one process each under ctest).
TEST_P(RestartTiming, FilesWrittenDuringAndAtTheEndOfTheRun) {
    const RestartCase& c = GetParam();
    std::vector<std::pair<std::string, float>> files;
    run_ops ops;
    ops.restart_write = [&files](const std::string& name, bool is_scratch, const profile_date_t&, const q2d_run*, const q1d_step_state&) {
        EXPECT_FALSE(is_scratch);
        files.emplace_back(name, mod_ccomp::t);
    };
    ops.icond = [icond = ops.icond, c](q2d_run* areas) {
        icond(areas);
        c_job_cont.t_restart = c.t_restart;
        c_job_cont.dt_restart = c.dt_restart > 0.0 ? c.dt_restart : 3.4e38;
        c_job_cont.is_restart_every = c.dt_restart > 0.0;
        c_job_cont.is_restart_end = c.is_end;
    };
    if (c.t_unstable >= 0.0f) test::force_instability_at(ops, c.t_unstable);
    const test::run_result r = test::run_plan(test::uniform::plan(), ops);
    EXPECT_EQ(r.status, c.t_unstable >= 0.0f ? ::wep::exit_status_unstable : ::wep::exit_status_finished);
    ASSERT_EQ(files.size(), c.written.size()) << test::tail(r.text);
    for (std::size_t i = 0; i < files.size(); ++i) {
        EXPECT_FLOAT_EQ(files[i].second, c.written[i]) << i;
        const int hhmm = static_cast<int>(c.written[i] * 60.0f + 0.5f);
        char stamp[32];
        std::snprintf(stamp, sizeof stamp, ".01JAN2001 %02d%02d.rst", hhmm / 60, hhmm % 60);
        EXPECT_NE(files[i].first.find(stamp), std::string::npos) << files[i].first;
    }
    // The host hears of the first periodic file only; the end-of-run file is not announced.
    const bool is_periodic = !c.written.empty() && c.t_restart < 1e38;
    EXPECT_EQ(r.text.find("Restart File:") != std::string::npos, is_periodic) << test::tail(r.text);
    EXPECT_EQ(r.text.find("\n*** Model run went unstable. ***\n*** Cannot write restart file! ***\n") !=
                  std::string::npos,
              c.is_refused);
}

INSTANTIATE_TEST_SUITE_P(
    EndOfRun, RestartTiming,
    ::testing::Values(
        // End file only: at the last step, 6 h.
        RestartCase{"EndOnly", 3.4e38, 0.0, true, -1.0f, {6.0f}, false},
        // Every 1.5 h from 2 h, then the end file (its time differs from the next, 6.5 h).
        RestartCase{"IntervalAndEnd", 2.0, 1.5, true, -1.0f, {2.0f, 3.5f, 5.0f, 6.0f}, false},
        // Unstable at 3 h, when the second file falls due: refused; no end file with an interval.
        RestartCase{"IntervalUnstable", 1.5, 1.5, true, 3.0f, {1.5f}, true},
        // Without an interval the end file is written after the instability too.
        RestartCase{"EndUnstable", 3.4e38, 0.0, true, 3.0f, {3.0f}, false},
        // A restart time before the window start (in the warm-up band) is never written.
        RestartCase{"BeforeTheStart", -1.0, 0.0, false, -1.0f, {}, false}),
    [](const ::testing::TestParamInfo<RestartCase>& i) { return std::string(i.param.name); });

// A calibration run writes the scratch state once, at the first step that ends at or
// after the window start, with the scratch switch on; the later passes write no second one.
TEST(TimeLoopScratch, CalibrationRunWritesTheScratchStateOnce) {
    std::vector<std::pair<std::string, float>> files;
    run_ops ops;
    ops.restart_write = [&files](const std::string& name, bool is_scratch, const profile_date_t&, const q2d_run*, const q1d_step_state&) {
        EXPECT_TRUE(is_scratch);
        files.emplace_back(name, mod_ccomp::t);
    };
    // Switched on during job initialisation, before the set-up sizes the save slots.
    ops.jobinit_hdf = [jobinit_hdf = ops.jobinit_hdf](const job_c& job) {
        jobinit_hdf(job);
        mod_cal::is_mann_cal_un = true;
    };
    int passes = 0;
    ops.mann_cal_unsteady = [&passes](step_state& step) {
        // One repeated pass, as the calibration does it.
        ++passes;
        us_restore_prev(1, step.fv);
        int32_t y = 0, m = 0, d = 0;
        us_restart_restore(step.ops, step.loop.profile_date, y, m, d);
        us_flow(step);
    };
    const test::run_result r = test::run_plan(test::uniform::plan(), ops);
    mod_cal::is_mann_cal_un = false;
    EXPECT_EQ(r.status, 0) << test::tail(r.text);
    EXPECT_EQ(passes, 1);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].first, "SCRATCH.RESTART");
    EXPECT_EQ(files[0].second, 0.0f);  // the run's first step ends at the window start
    // The repeated pass started from slot 1 and ran the window again to its end.
    EXPECT_NEAR(mod_ccomp::t, 6.0f, 1e-4f);
    test::uniform::expect_uniform_flow();
}

// The rewind of a repeated pass: dates back to the window start, clock and output times
// at 0, the recorded ungaged steps cleared, the boundary series, profile output and output
// blocks brought back, and the next progress value always sent.
TEST(TimeLoopScratch, RestartRestoreRewindsClocksAndSeries) {
    c_job_cont.year_start = 2001;
    c_job_cont.month_start = 1;
    c_job_cont.day_start = 1;
    c_job_cont.year = 2001;
    c_job_cont.month = 1;
    c_job_cont.day = 3;
    mod_ccomp::t = 48.0f;
    mod_time::d_time_step_beg = 47.9;
    mod_time::qvx_output_time = mod_time::qvx_output_time_old = 48.0;
    mod_time::profile_output_time = mod_time::profile_output_time_old = 48.0;
    mod_un_data::ungaged.num_time = 17;
    mod_misc::progress_prev_us_flow_results = 0.5f;
    std::vector<std::string> calls;
    run_ops ops;
    ops.write_prof = [&calls](profile_date_t&) { calls.push_back("write_prof " + std::to_string(mod_ccomp::t)); };
    ops.hydro_restart = [&calls](float time) { calls.push_back("hydro_restart " + std::to_string(time)); };
    ops.hdf_blocks_rewind = [&calls] { calls.push_back("hdf_blocks_rewind"); };
    int32_t y = 0, m = 0, d = 0;
    profile_date_t profile_date;
    us_restart_restore(ops, profile_date, y, m, d);
    EXPECT_EQ(y, 2001);
    EXPECT_EQ(m, 1);
    EXPECT_EQ(d, 1);
    EXPECT_EQ(c_job_cont.day, 1);
    EXPECT_EQ(profile_date.day, 1);
    EXPECT_EQ(mod_ccomp::t, 0.0f);
    EXPECT_EQ(mod_time::d_time_step_beg, 0.0);
    EXPECT_EQ(mod_time::qvx_output_time, 0.0);
    EXPECT_EQ(mod_time::qvx_output_time_old, 0.0);
    EXPECT_EQ(mod_time::profile_output_time, 0.0);
    EXPECT_EQ(mod_time::profile_output_time_old, 0.0);
    EXPECT_EQ(mod_un_data::ungaged.num_time, 0);
    EXPECT_EQ(mod_misc::progress_prev_us_flow_results, -1.0f);
    EXPECT_EQ(calls, (std::vector<std::string>{"write_prof " + std::to_string(0.0f), "hydro_restart " + std::to_string(0.0f),
                                               "hdf_blocks_rewind"}));
}

// A restart file records the date of the last profile output (bytes 281-292), not the
// current date of the run.
TEST(TimeLoopScratch, RestartFileRecordsTheDateOfTheLastProfileOutput) {
    test::TempDir dir;
    c_job_cont.year = 2001;
    c_job_cont.month = 2;
    c_job_cont.day = 3;
    const std::string name = dir.file("state.rst");
    run_ops().restart_write(name, false, profile_date_t{1999, 7, 4}, nullptr, q1d_step_state{});
    std::ifstream f(name, std::ios::binary);
    const std::vector<char> b((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    ASSERT_GE(b.size(), 293u);
    int32_t ymd[3];
    std::memcpy(ymd, b.data() + 281, sizeof ymd);  // little-endian host
    EXPECT_EQ(ymd[0], 1999);
    EXPECT_EQ(ymd[1], 7);
    EXPECT_EQ(ymd[2], 4);
}
