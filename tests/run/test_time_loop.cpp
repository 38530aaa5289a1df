// The outer time loop: restart-file names, the snapshot request from standard input, and
// a whole run in which the host asks for a snapshot and restart files fall due.
// Truth: the naming and timing rules worked by hand.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "run/run_ops.h"
#include "run/time_loop.h"
#include "run_fixture.h"
#include "state/network_unknowns.h"
#include "state/shared_blocks.h"
#include "state/xs_tables.h"

using namespace wep;

TEST(TimeLoop, SnapshotRequestIsTheExactLine) {
    EXPECT_TRUE(is_snapshot_request("Take Snapshot"));
    EXPECT_TRUE(is_snapshot_request("Take Snapshot    "));
    EXPECT_FALSE(is_snapshot_request("take snapshot"));
    EXPECT_FALSE(is_snapshot_request("Take Snapshot now"));
    EXPECT_FALSE(is_snapshot_request(" Take Snapshot"));
    EXPECT_FALSE(is_snapshot_request(""));
}

// base + ".DDMMMYYYY hhmm.rst" at the current date and hour of the run.
TEST(TimeLoop, RestartFileNameFromTheCurrentDateAndHour) {
    c_job_cont.year = 1999;
    c_job_cont.month = 1;
    c_job_cont.day = 2;
    c_job_cont.hour = 13.0 + 5.0 / 60.0;
    EXPECT_EQ(restart_file_name("/data/plan   "), "/data/plan.02JAN1999 1305.rst");
}

// A whole run of 6 h in 5-minute steps: the host asks for a snapshot at the fourth poll
// (after the step ending at 20 min); restart files are due from 2 h every 1.5 h (2, 3.5, 5 h), the
// host hears of the first one only, and the next restart time ends at 6.5 h.
TEST(TimeLoop, SnapshotAndRestartFilesInAWholeRun) {
    int polls = 0;
    run_ops ops;
    ops.stdin_line_waiting = [&polls](std::string& line) {
        if (++polls != 4) return false;
        line = "Take Snapshot  ";
        return true;
    };
    std::vector<float> snapshots;
    ops.hdf_copy_file = [&snapshots](float fraction) { snapshots.push_back(fraction); };
    std::vector<std::pair<std::string, float>> restarts;
    ops.restart_write = [&restarts](const std::string& name, bool is_scratch, const profile_date_t&, const q2d_run*, const q1d_step_state&) {
        EXPECT_FALSE(is_scratch);
        restarts.emplace_back(name, mod_ccomp::t);
    };
    ops.icond = [icond = ops.icond](q2d_run* areas) {
        icond(areas);
        c_job_cont.t_restart = 2.0;
        c_job_cont.dt_restart = 1.5;
        c_job_cont.is_restart_every = true;
        c_job_cont.is_restart_end = false;
    };
    const test::run_result r = test::run_plan(test::uniform::plan(), ops);
    EXPECT_EQ(r.status, 0);

    ASSERT_EQ(snapshots.size(), 1u);
    // The clock has already moved to the next step: the fraction is that step's end.
    EXPECT_FLOAT_EQ(snapshots[0], static_cast<float>(5.0 * 5.0 / 60.0 / 6.0));
    EXPECT_NE(r.text.find("\nSnapshot\n\n"), std::string::npos) << test::tail(r.text);

    ASSERT_EQ(restarts.size(), 3u);
    EXPECT_FLOAT_EQ(restarts[0].second, 2.0f);
    EXPECT_FLOAT_EQ(restarts[1].second, 3.5f);
    EXPECT_FLOAT_EQ(restarts[2].second, 5.0f);
    EXPECT_NE(restarts[0].first.find(".01JAN2001 0200.rst"), std::string::npos) << restarts[0].first;
    const std::string file = restarts[0].first.substr(restarts[0].first.find_last_of('/') + 1);
    const std::string host = "\nRestart File:  .\\" + file +
                             "\nWritten at T =      2.0000 Hours - 01JAN2001 at Time  02:00:00"
                             "\nAdditional restart files to be written every    1.500  hour(s)\n\n";
    EXPECT_NE(r.text.find(host), std::string::npos) << test::tail(r.text, 6000);
    EXPECT_EQ(r.text.find("Restart File:", r.text.find("Restart File:") + 1), std::string::npos);
    EXPECT_DOUBLE_EQ(c_job_cont.t_restart, 6.5);
}

// A restart time that no step of the window (0 to 6 h, steps of 5 minutes) comes within half
// a step (2.5 minutes) of writes no file: the host is told once, with the time and the window,
// and the run goes on to its end. Times within half a step of the window are written as
// usual, without a warning. Truth: the window and the band worked by hand.
TEST(TimeLoop, RestartTimeOutsideTheWindowIsReported) {
    struct Case {
        double t_restart;
        bool is_every;
        std::size_t files;  // restart files written
        std::string warning;  // the host's lines, empty: none
    };
    const std::string none = "No restart file is written at that time.";
    const std::string later = "No restart file is written at that time or at the later restart times.";
    const std::vector<Case> cases = {
        {-2.0, false, 0, "*** Restart time of -2.0000 hours is outside the simulation window (0.0000 to 6.0000 hours). ***\n*** " + none + " ***"},
        {8.0, false, 0, "*** Restart time of 8.0000 hours is outside the simulation window (0.0000 to 6.0000 hours). ***\n*** " + none + " ***"},
        {-1.0, true, 0, "*** Restart time of -1.0000 hours is outside the simulation window (0.0000 to 6.0000 hours). ***\n*** " + later + " ***"},
        {6.0 + 3.0 / 60.0, false, 0, "*** Restart time of 6.0500 hours is outside the simulation window"},
        {6.0 + 2.0 / 60.0, false, 1, ""},  // within half a step of the last step's end
        {3.0, false, 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t_restart);
        run_ops ops;
        std::size_t files = 0;
        ops.restart_write = [&files](const std::string&, bool, const profile_date_t&, const q2d_run*, const q1d_step_state&) { ++files; };
        ops.icond = [icond = ops.icond, c](q2d_run* areas) {
            icond(areas);
            c_job_cont.t_restart = c.t_restart;
            c_job_cont.dt_restart = c.is_every ? 1.0 : 3.4e38;
            c_job_cont.is_restart_every = c.is_every;
            c_job_cont.is_restart_end = false;
        };
        const test::run_result r = test::run_plan(test::uniform::plan(), ops);
        EXPECT_EQ(r.status, 0) << test::tail(r.text);
        EXPECT_EQ(files, c.files);
        EXPECT_NE(r.text.find("SIMTIME=        6.0000"), std::string::npos) << "the run did not reach its end";
        const std::size_t first = r.text.find("*** Restart time of ");
        if (c.warning.empty()) {
            EXPECT_EQ(first, std::string::npos) << test::tail(r.text);
            continue;
        }
        EXPECT_NE(r.text.find("\n\n" + c.warning), std::string::npos) << test::tail(r.text, 4000);
        EXPECT_EQ(r.text.find("*** Restart time of ", first + 1), std::string::npos) << "told more than once";
    }
}
