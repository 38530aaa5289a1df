// The same steady uniform flow solved through the sparse direct solver (the plan's
// sparse-solver choice): the run ends green and keeps the normal depth and the inflow.
// Truth: Manning's equation and continuity, as for the skyline solution.
#include <gtest/gtest.h>

#include <string>

#include "run_fixture.h"
#include "state/network_unknowns.h"
#include "state/unsteady_arrays.h"
#include "state/xs_tables.h"

using namespace wep;
namespace u = wep::test::uniform;

TEST(RunSequenceSparse, SteadyUniformFlowThroughTheSparseSolver) {
    nlohmann::json plan = u::plan();
    plan["simulation"]["plan_hdf"] = {{"sparse_solver", true}};
    const test::run_result r = test::run_plan(plan);
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(mod_un_custom::custom(15));
    EXPECT_NE(r.text.find("\nFinished Unsteady Flow Simulation\nFONT= NORMAL\n"), std::string::npos) << test::tail(r.text);
    u::expect_uniform_flow();
}
