// Validation of a split whose steps end at the iteration limit: the water such a step leaves
// unstored in its reaches' rows is owed to the next step, where it starts from a solved state.
//
// Two plans of the split family (scripts/split_low_branches.sh; fixture
// validation/split_starting_transients.json): Main/Upper ending at 100 ft in the split J, its
// outgoing reaches Main/Left and Side/Right 1-4 ft lower, natural ground lines, 20-40 cfs
// rising to twice that at 1.5 h and back at 2.5 h, 1- and 5-minute steps to
// 4 h. The outgoing reaches' starting flows do not share the water as their heads do, and the
// first steps' transient (Right's head runs dry, Left's head is wetted over a front) ends at
// the iteration limit.
// Those steps' continuity rows were left unmet and owed nothing: 0.56 % and 0.36 % of
// the water lost. Truth: mass balance (the run's accounting, and what entered less what left
// against the change of the water the reaches hold). Norms: exit 0; at least one step at the
// iteration limit (each plan meets the rule); the volume accounting error and the balance
// within 0.01 % of what entered (0.000001-0.000002 % measured).
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "state/shared_blocks.h"
#include "validation_fixture.h"

using namespace wep;
using namespace wep::test::validation;
using nlohmann::json;

TEST(SplitLimitBooks, AStepAtTheIterationLimitAfterASolvedStateOwesItsRowsResidual) {
    std::ifstream in(std::string(WEP_FIXTURE_DIR) + "/validation/split_starting_transients.json");
    ASSERT_TRUE(in.good());
    const json cases = json::parse(in)["cases"];
    ASSERT_EQ(cases.size(), 2u);
    for (const json& k : cases) {
        SCOPED_TRACE(k["name"].get<std::string>());
        TempDir dir;
        const RunResult r = run_with_steps(dir, k["plan"], [] {});
        ASSERT_EQ(r.status, 0) << tail_of(r.text);
        EXPECT_GE(std::stoi(steps_at_limit_text(r.text)), 1) << "no step at the iteration limit: the case misses the rule";
        EXPECT_LT(std::fabs(h5_attr_float(r.hdf_path, "/Results/Unsteady/Summary", "Vol Accounting Error Percentage")),
                  0.01);
        EXPECT_LT(std::fabs(whole_run_balance(0.0)), 1e-4);
    }
}
