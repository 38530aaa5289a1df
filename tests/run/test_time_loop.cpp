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
    ops.restart_write = [&restarts](const std::string& name, bool is_scratch, const profile_date_t&, const q2d_run*) {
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
