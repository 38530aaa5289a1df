// End-to-end runs of a reach that carries a very small flow from its start: three rectangles
// 20 ft wide, 1000 ft apart with beds at 2, 1 and 0 ft (slope 0.001, n 0.035), a steady
// 0.01 cfs from the upstream end, a normal-depth end on the same slope, 1-minute steps for
// 6 hours. Manning's normal depth of that flow is 0.0088 ft, under the section's lowest
// flowing level of the backwater profile (a hundredth of a foot over the bed), so the profile
// stands at the critical level its search finds just above that level (0.02 ft over the bed).
// A start there drains for hours: the lower sections pass more than enters while the books
// lose the water (1.9 % made with a table of 4 rows over 20 ft; with 100 rows over the first
// foot, 27 % at iteration tolerances of 0.001 ft and 924 % at 1e-4 ft, steps at the limit).
// Cases: the coarse table at the default tolerance, the fine table at 0.02, 0.001 and 1e-4 ft.
// Truth: uniform flow (the inflow passes every section unchanged) and mass balance.
// Norms, at every step end and every section: the flow within 1 % of 0.01 cfs and the depth
// above the bed positive and no more than 1.1 times the closed-form normal depth; the run
// finishes with status 0 and a volume accounting error below 0.01 %.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "state/mod_data.h"
#include "state/network_unknowns.h"
#include "state/topology.h"
#include "test_util.h"
#include "validation_fixture.h"

using namespace wep;
using namespace wep::test::validation;
using nlohmann::json;

namespace {

constexpr double small_q = 0.01;  // cfs

json rectangle(const char* station, double invert, double length) {
    return {{"station", station},
            {"shape", {{"type", "rectangle"}, {"width", 20}, {"height", 10}, {"invert", invert}}},
            {"n", {0.035, 0.035, 0.035}},
            {"lengths", {length, length, length}}};
}

json small_flow_plan(int rows, double height, double tolerance) {
    const json reach{{"name", "Main"},
                     {"initial_flow", small_q},
                     {"cross_sections", {rectangle("2000", 2, 1000), rectangle("1000", 1, 1000), rectangle("0", 0, 0)}},
                     {"upstream", {{"type", "flow_hydrograph"}, {"series", {{0, small_q}, {6, small_q}}}}},
                     {"downstream", {{"type", "normal_depth"}, {"slope", 0.001}}}};
    return {{"units", "us"},
            {"stem", "smallq"},
            {"rivers", json::array({json{{"name", "Creek"}, {"reaches", {reach}}}})},
            {"simulation",
             {{"start", "01JAN2000,0000"},
              {"end", "01JAN2000,0600"},
              {"interval", "1MIN"},
              {"tolerance_wsel", tolerance}}},
            {"table", {{"rows", rows}, {"height", height}}}};
}

struct SmallFlowCase {
    const char* name;
    int rows;
    double height, tolerance;
};

}  // namespace

TEST(ValidationSmallFlowStart, AFlowShallowerThanTheProfilesLowestLevelStartsAtItsOwnDepth) {
    Channel ch;
    ch.b = 20.0;
    ch.n = 0.035;
    const double yn = ch.normal_depth(small_q, 0.001);
    ASSERT_NEAR(yn, 0.0088, 0.0002) << "closed-form normal depth (ft)";
    const double beds[] = {2.0, 1.0, 0.0};
    for (const SmallFlowCase& c : {SmallFlowCase{"4 rows over 20 ft", 4, 20.0, 0.02},
                                   SmallFlowCase{"100 rows over 1 ft", 100, 1.0, 0.02},
                                   SmallFlowCase{"100 rows over 1 ft, 0.001 ft", 100, 1.0, 0.001},
                                   SmallFlowCase{"100 rows over 1 ft, 1e-4 ft", 100, 1.0, 1e-4}}) {
        SCOPED_TRACE(c.name);
        double worst_q = 0.0, least_depth = 1e30, most_depth = 0.0;
        int steps = 0;
        test::TempDir dir;
        const RunResult r = run_with_steps(dir, small_flow_plan(c.rows, c.height, c.tolerance), [&] {
            ++steps;
            for (int i = 1; i <= 3; ++i) {
                worst_q = std::max(worst_q, std::fabs(mod_ccomp::q(i) - small_q));
                const double d = mod_ccomp::z(i) - beds[i - 1];
                least_depth = std::min(least_depth, d);
                most_depth = std::max(most_depth, d);
            }
        });
        ASSERT_EQ(r.status, 0) << tail_of(r.text);
        ASSERT_GE(steps, 360);
        EXPECT_LT(worst_q, 0.01 * small_q) << "largest departure of a section's flow from the inflow (cfs)";
        EXPECT_GT(least_depth, 0.0) << "least depth over a section's bed (ft)";
        EXPECT_LT(most_depth, 1.1 * yn) << "largest depth over a section's bed (ft)";
        const double pct = h5_attr_float(r.hdf_path, "/Results/Unsteady/Summary", "Vol Accounting Error Percentage");
        EXPECT_LT(std::fabs(pct), 0.01) << "volume accounting error (%)";
    }
}
