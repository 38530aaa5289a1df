// The connection report after the last step gets the run's detailed-output switch: with
// detailed output on over the whole window its last call asks for the detailed tables, and
// with detailed output off it does not. Each test runs a whole plan (its own process).
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "run/run_standin.h"
#include "run_fixture.h"
#include "state/shared_blocks.h"

using namespace wep;

namespace {

// Runs the uniform-flow plan, detailed output switched on over the whole window when asked,
// and returns the (time, detailed) arguments of every connection report call.
std::vector<std::pair<float, bool>> report_calls(bool detailed) {
    std::vector<std::pair<float, bool>> calls;
    const auto real_report = run_standin::report_connections;
    run_standin::report_connections = [&calls, real_report](float t, bool is_detail) {
        calls.emplace_back(t, is_detail);
        real_report(t, is_detail);
    };
    const auto real_icond = run_standin::icond;
    // The run file has been read when the initial conditions are computed.
    run_standin::icond = [real_icond, detailed] {
        c_job_cont.is_detail = detailed;
        c_job_cont.t_detail_beg = -1.0e30f;
        c_job_cont.t_detail_end = 1.0e30f;
        real_icond();
    };
    const test::run_result r = test::run_plan(test::uniform::plan());
    run_standin::reset_run_standins();
    EXPECT_EQ(r.status, 0) << test::tail(r.text);
    return calls;
}

}  // namespace

TEST(FinalConnectionReport, DetailedWhenDetailedOutputIsOn) {
    const auto calls = report_calls(true);
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back().first, 0.0f);
    EXPECT_TRUE(calls.back().second) << "the last report gets the detailed-output switch";
}

TEST(FinalConnectionReport, NotDetailedWhenDetailedOutputIsOff) {
    const auto calls = report_calls(false);
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back().first, 0.0f);
    EXPECT_FALSE(calls.back().second);
}
