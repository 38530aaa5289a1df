// The time-slicing window of the unsteady-flow file: steps whose end lies in the window
// (1 h, 2 h] are computed in sub-steps of the window's step (5 min / 1.5 min -> 3
// sub-steps of 1 min 40 s); outside it the steps stay whole. Truth: the window
// criterion (int((step + 1e-4 step) / window step) sub-steps) and continuity.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>

#include "run_fixture.h"
#include "state/run_options.h"

using namespace wep;
namespace u = wep::test::uniform;

TEST(RunSequenceWindow, StepsInTheWindowAreSliced) {
    nlohmann::json plan = u::plan();
    plan["simulation"]["time_slicing"] = {{"min_step", 0.005}, {"iteration_limit", 15},
                                          {"window", {{"start", 1.0}, {"end", 2.0}, {"step", 0.025}}}};
    const test::run_result r = test::run_plan(plan);
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(mod_un_con::is_time_slice_window);
    EXPECT_NE(r.text.find("\nFinished Unsteady Flow Simulation\nFONT= NORMAL\n"), std::string::npos) << test::tail(r.text);
    std::istringstream lines(r.text);
    std::string line;
    int in_window = 0, outside = 0;
    while (std::getline(lines, line)) {
        double t = 0.0;
        if (std::sscanf(line.c_str(), " SIMTIME= %lf", &t) != 1) continue;
        const double thirds = t * 36.0;  // sub-steps of 1 min 40 s
        const double steps = t * 12.0;
        if (std::fabs(steps - std::round(steps)) < 0.005) continue;  // times are shown to 1e-4 h
        if (std::fabs(thirds - std::round(thirds)) < 0.01 && t > 1.0 && t < 2.0) ++in_window;
        else ++outside;
    }
    EXPECT_EQ(in_window, 24);  // 12 steps in the window, two inner sub-step ends each
    EXPECT_EQ(outside, 0);
    u::expect_uniform_flow();
}
