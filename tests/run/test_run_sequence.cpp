// A whole run of a small plan through the run sequence: the host lines of a stable run,
// exit status 0, and steady uniform flow kept by the time loop. Truth: Manning's equation
// for the normal depth of a wide rectangular channel, and continuity (the same flow at
// every section in steady flow).
#include <gtest/gtest.h>

#include <string>

#include "run_fixture.h"
#include "state/network_unknowns.h"
#include "state/xs_tables.h"

using namespace wep;
namespace u = wep::test::uniform;

// A stable run of steady uniform flow: exit status 0, the closing lines of a stable run,
// the inflow carried unchanged through every section at the normal depth.
TEST(RunSequence, SteadyUniformFlowRunsToTheGreenEnding) {
    const test::run_result r = test::run_plan(u::plan());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.text.find("encountered an error"), std::string::npos) << r.text;
    const std::string ending =
        " PROGRESS= 1.00000000\n\nFONT= BOLD\nFONT= GREEN BOLD\n\nFinished Unsteady Flow Simulation\nFONT= NORMAL\n";  // the empty line: end-of-run warnings, none
    ASSERT_GE(r.text.size(), ending.size());
    EXPECT_EQ(r.text.substr(r.text.size() - ending.size()), ending) << test::tail(r.text);
    EXPECT_NE(r.text.find(" SIMTIME=        6.0000\n"), std::string::npos);

    // Flow within 0.5% of the inflow everywhere; depth within 1% of the normal depth.
    u::expect_uniform_flow();
}
