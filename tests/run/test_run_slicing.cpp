// A steep rise of the upstream hydrograph with an allowed flow change per step: the
// steps of the rise are cut into sub-steps (more than one per 5-minute step), the run
// ends green and the new steady flow passes every section. Truth: the hydrograph
// criterion of time slicing (int(change / allowed) + 1 sub-steps) and continuity.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>

#include "run_fixture.h"
#include "state/network_unknowns.h"
#include "state/run_options.h"
#include "state/xs_tables.h"

using namespace wep;
namespace u = wep::test::uniform;

TEST(RunSequenceSlicing, HydrographRiseIsComputedInSubSteps) {
    nlohmann::json plan = u::plan();
    auto& reach = plan["rivers"][0]["reaches"][0];
    reach["upstream"]["series"] = {{0, 1000}, {1, 1000}, {1.5, 3000}, {6, 3000}};
    reach["upstream"]["max_flow_change"] = 100;
    const test::run_result r = test::run_plan(plan);
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(mod_un_con::is_hydro_q_critical);
    EXPECT_NE(r.text.find("\nFinished Unsteady Flow Simulation\nFONT= NORMAL\n"), std::string::npos) << test::tail(r.text);

    // Simulation times shown: off the 5-minute grid only during the rise (1 h to about 1.6 h).
    std::istringstream lines(r.text);
    std::string line;
    int off_grid = 0, off_grid_outside = 0;
    while (std::getline(lines, line)) {
        double t = 0.0;
        if (std::sscanf(line.c_str(), " SIMTIME= %lf", &t) != 1) continue;
        const double steps = t * 12.0;
        if (std::fabs(steps - std::round(steps)) > 1e-3) {
            ++off_grid;
            if (t < 1.0 || t > 1.75) ++off_grid_outside;
        }
    }
    EXPECT_GT(off_grid, 6);
    EXPECT_EQ(off_grid_outside, 0);
    for (int i = 1; i <= u::sections; ++i) {
        SCOPED_TRACE(i);
        EXPECT_REL(mod_ccomp::q(i), 3000.0, 0.005);
    }
}
