// Steady uniform flow with a series of time-step divisors in the plan file: from
// 0.125 day (3 h) on the 5-minute step is divided by 4, and the run still ends at 6 h
// with the normal depth and the inflow. Truth: the divisor rule (steps of 1.25 min from
// 3 h), Manning's equation and continuity.
#include <gtest/gtest.h>

#include <string>

#include "run_fixture.h"
#include "state/network_unknowns.h"
#include "state/run_options.h"
#include "state/xs_tables.h"

using namespace wep;
namespace u = wep::test::uniform;

TEST(RunSequenceDivisors, StepsDividedFromTheSeriesTimeOn) {
    nlohmann::json plan = u::plan();
    plan["simulation"]["plan_hdf"] = {{"step_divisors", {{0.0, 1}, {0.125, 4}}}};
    const test::run_result r = test::run_plan(plan);
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(mod_un_con::is_time_ts_slice);
    EXPECT_NE(r.text.find(" SIMTIME=        2.9167\n"), std::string::npos);  // 5-minute steps up to 3 h
    EXPECT_NE(r.text.find(" SIMTIME=        3.0000\n"), std::string::npos);
    EXPECT_EQ(r.text.find(" SIMTIME=        2.9583\n"), std::string::npos);
    EXPECT_NE(r.text.find(" SIMTIME=        3.0208\n"), std::string::npos);  // 1.25 min after
    EXPECT_NE(r.text.find("FONT= GREEN\n01JAN2001 03:00:00       timestep =       01:15            (min:sec)\n"
                          "FONT= BLACK\n"),
              std::string::npos);
    EXPECT_NE(r.text.find(" SIMTIME=        6.0000\n"), std::string::npos);
    EXPECT_NE(r.text.find("\nFinished Unsteady Flow Simulation\nFONT= NORMAL\n"), std::string::npos);
    u::expect_uniform_flow();
}
