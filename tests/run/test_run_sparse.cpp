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
    const double yn = u::normal_depth();
    ASSERT_EQ(mod_cxs::ncs, u::sections);
    for (int i = 1; i <= u::sections; ++i) {
        SCOPED_TRACE(i);
        EXPECT_REL(mod_ccomp::q(i), u::flow, 0.005);
        EXPECT_REL(mod_ccomp::z(i) - (u::invert_top - u::slope * u::spacing * (i - 1)), yn, 0.01);
    }
}
