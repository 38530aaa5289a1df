// A multiple-opening node whose bridge opening stands over a raised bench, in a plan built by
// the plan builder: a 50 ft rectangular channel (bed 101, n 0.03, slope 0.001, 300 cfs) with
// a bench at 112 from station 50 to 70; the node at station 1800 passes the channel through
// a conveyance opening (0-50) and the bench through a bridge (50-70, low chord 118, deck 120).
//
// Truth: the builder computes the node's family of rating curves with the engine's own node
// computation; every headwater of its free-flow curve lies below the bench (the largest flow,
// 600 cfs, has a normal depth near 3.5 ft), so the bridge opening is dry at every point: it
// carries no flow, the channel opening carries the node's flow (mass balance, 0.1 %).
#include <gtest/gtest.h>

#include <string>

#include "steady/steady_test_plans.h"
#include "planbuilder/crossing_families.h"
#include "planbuilder/plan_writer.h"
#include "state/mod_data.h"
#include "structures/structure_node_fixture.h"
#include "structures/structure_node_open.h"
#include "test_util.h"

namespace wep {
namespace {

using steady_test::json;

constexpr double q_total = 300.0, bench = 112.0;

json bench_bridge_plan() {
    return test::bench_node_plan({{"type", "bridge"},
                                  {"low_chord", {{50, 118.0}, {70, 118.0}}},
                                  {"bridge_width", 30},
                                  {"low_flow_method", 5}});
}

TEST(MultipleOpeningBench, DryBridgeOverABenchBuildsItsFamily) {
    namespace pb = planbuilder;
    test::CaptureOutput out;
    pb::PlanModel m = pb::build_model(pb::parse_description(bench_bridge_plan()));
    test::TempDir dir;
    try {
        pb::crossing_families(m, dir.file("crossings"));
    } catch (const std::exception& e) {
        FAIL() << e.what() << "\n" << out.text();
    }
    const int f = m.structures.at(0).family;
    ASSERT_GT(f, 0);
    const auto& free = m.families.at(static_cast<std::size_t>(f - 1)).free;
    ASSERT_GT(free.size(), 10u);
    for (const auto& [ws, q] : free) EXPECT_LT(ws, bench) << q;
}

TEST(MultipleOpeningBench, DryBridgeOverABenchCarriesNothing) {
    test::TempDir dir;
    {
        steady_test::run_plan(bench_bridge_plan(), dir, [](job_c& jc) {
            jc.is_unsteady = false;
            jc.is_steady = true;
        });
    }
    const int32_t n = test::last_node_of_type(4);
    ASSERT_GT(n, 2);
    const test::node_answer a = test::node_again(n, steady_test::mix_at(n + 1).wsel, true);
    EXPECT_LT(a.calc.eg, bench);
    EXPECT_EQ(a.c.q[1], 0.0f) << "the bridge over the bench";
    EXPECT_FALSE(is_defined(a.c.eg[1]));
    EXPECT_NEAR(a.c.q[0] + a.c.q[1], q_total, 1e-3 * q_total);
}

}  // namespace
}  // namespace wep
