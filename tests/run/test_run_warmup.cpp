// Warm-up steps before the simulation window: the labels and progress of the warm-up,
// the computation label at its last step, simulation times from minus the warm-up
// length up to 0, then the window; the volume accounting starts after the warm-up.
// Truth: the warm-up rules of the clock and the iteration (worked by hand).
#include <gtest/gtest.h>

#include <string>

#include "run_fixture.h"
#include "state/mod_time.h"
#include "state/shared_blocks.h"

using namespace wep;
namespace u = wep::test::uniform;

TEST(RunSequenceWarmup, WarmupStepsThenTheWindow) {
    nlohmann::json plan = u::plan();
    plan["simulation"]["warmup_steps"] = 8;
    plan["simulation"]["warmup_step"] = 0.05;
    const test::run_result r = test::run_plan(plan);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(mod_time::time_number_of_warmup, 8);
    // The loop's start, then the first warm-up step (8 of 8 to go before it is chosen).
    const std::size_t start = r.text.find(" PROGRESS= 0.00000000\nLABEL= Unsteady Flow Computations\n"
                                          "LABEL= Unsteady Flow Warmup\n SIMTIME=       -0.3500\n");
    ASSERT_NE(start, std::string::npos) << r.text.substr(0, 4000);
    // Fractions of the warm-up: (8 - 5)/8 after three steps; the computation label when
    // one step is left; the window from 0 on.
    EXPECT_NE(r.text.find(" PROGRESS= 0.375000000\n", start), std::string::npos);
    const std::size_t label = r.text.find("LABEL= Unsteady Flow Computations\n PROGRESS= 0.00000000\n SIMTIME=       -0.0500\n", start);
    EXPECT_NE(label, std::string::npos) << r.text.substr(start, 3000);
    EXPECT_NE(r.text.find(" SIMTIME=        0.0000\n", label), std::string::npos);
    EXPECT_NE(r.text.find(" SIMTIME=        0.0833\n", label), std::string::npos);
    EXPECT_NE(r.text.find("\nFinished Unsteady Flow Simulation\nFONT= NORMAL\n"), std::string::npos);
    u::expect_uniform_flow();
    EXPECT_GT(cvol_act.tqus, 0.0);
    EXPECT_NEAR(cvol_act.tqus, u::flow * 6.0 * 3600.0 / 43560.0, 1.0);  // the window only, not the warm-up
}
