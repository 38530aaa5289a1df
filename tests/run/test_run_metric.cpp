// The steady uniform flow plan written in metric units: the engine computes in feet and
// cubic feet per second inside, so the same channel gives the same normal depth and flow
// as the US plan. Truth: Manning's equation in US units (metric = US).
#include <gtest/gtest.h>

#include <string>

#include "run_fixture.h"
#include "state/mod_data.h"
#include "state/network_unknowns.h"
#include "state/xs_tables.h"

using namespace wep;
namespace u = wep::test::uniform;

TEST(RunSequenceMetric, MetricPlanGivesTheUsResult) {
    constexpr double m = 0.3048;           // m per ft
    constexpr double cms = 0.028316846592;  // m3/s per cfs
    nlohmann::json plan = u::plan();
    plan["units"] = "metric";
    auto& reach = plan["rivers"][0]["reaches"][0];
    reach["initial_flow"] = u::flow * cms;
    reach["upstream"]["series"] = {{0, u::flow * cms}, {6, u::flow * cms}};
    for (auto& xs : reach["cross_sections"]) {
        xs["shape"]["width"] = xs["shape"]["width"].get<double>() * m;
        xs["shape"]["height"] = xs["shape"]["height"].get<double>() * m;
        xs["shape"]["invert"] = xs["shape"]["invert"].get<double>() * m;
        for (auto& l : xs["lengths"]) l = l.get<double>() * m;
    }
    const test::run_result r = test::run_plan(plan);
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(mod_data::is_metric);
    EXPECT_NE(r.text.find("\nFinished Unsteady Flow Simulation\nFONT= NORMAL\n"), std::string::npos) << test::tail(r.text);
    u::expect_uniform_flow();
}
