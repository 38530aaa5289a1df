// Steady uniform flow with the adaptive time step of the plan file: the set-up reports
// the bounds, the run ends green and keeps the normal depth and the inflow.
// Truth: Manning's equation and continuity; the bounds worked by hand (5 min step,
// 1 doubling, 2 halvings, 1-hour output: largest 10 min, smallest 1.25 min, first 5 min).
#include <gtest/gtest.h>

#include <string>

#include "run_fixture.h"
#include "state/network_unknowns.h"
#include "state/run_options.h"
#include "state/xs_tables.h"

using namespace wep;
namespace u = wep::test::uniform;

TEST(RunSequenceAdaptive, SteadyUniformFlowWithTheAdaptiveStep) {
    nlohmann::json plan = u::plan();
    plan["simulation"]["hydrograph_output"] = "1HOUR";
    plan["simulation"]["adaptive"] = {{"max_halving", 2}, {"max_doubling", 1}, {"count_to_double", 3},
                                      {"max_courant", 1.0}, {"min_courant", 0.5}};
    const test::run_result r = test::run_plan(plan);
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(mod_un_con::is_adapt_time_step);
    EXPECT_NE(r.text.find("\nMaximum adaptive timestep = 10:00.0    Minimum adaptive timestep = 01:15.0\n"
                          "Initial adaptive timestep = 05:00.0\n\n\n"),
              std::string::npos)
        << r.text.substr(0, 3000);
    EXPECT_NE(r.text.find("\nFinished Unsteady Flow Simulation\nFONT= NORMAL\n"), std::string::npos) << test::tail(r.text);
    EXPECT_NE(r.text.find(" SIMTIME=        6.0000\n"), std::string::npos);
    // About 3.7 ft/s over 500 ft: Courant numbers above 1 halve the first 5-minute step
    // down to the smallest step, where the number (0.55) lies between the limits.
    EXPECT_NE(r.text.find("01JAN2001 00:05:00       timestep =       02:30            (min:sec)\n"), std::string::npos);
    EXPECT_NE(r.text.find("01JAN2001 00:07:30       timestep =       01:15            (min:sec)\n"), std::string::npos);
    u::expect_uniform_flow();
}
