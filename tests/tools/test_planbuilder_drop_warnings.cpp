// The plan builder's warning of a reach end above the start of the reach below its
// junction: given when the drop exceeds half the normal depth of the plan's lowest flow in
// the end's last section, and only then. Truth: the normal depth of a rectangle by
// Manning's equation (A = B y, R = B y / (B + 2 y)), solved here by bisection; the
// builder's own normal depth is checked against it first.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "planbuilder/description.h"
#include "planbuilder/drop_warnings.h"
#include "planbuilder/plan_model.h"
#include "planbuilder/section_geometry.h"
#include "test_util.h"
#include "tools/network_descriptions.h"

namespace pb = wep::planbuilder;
using nlohmann::json;
using namespace wep::test::networks;

namespace {

constexpr double width = 30.0;  // ft, the rectangles of rect()
constexpr double n_ch = 0.03;   // their channel n (the whole rectangle is channel)
constexpr double slope = 0.0005;  // reach() inverts fall 0.5 ft per 1000 ft

// Normal depth of flow q in the rectangle at the slope, independent of the builder.
double rectangle_normal_depth(double q) {
    double lo = 0.0, hi = 8.0;
    for (int k = 0; k < 200; ++k) {
        const double y = 0.5 * (lo + hi);
        const double a = width * y, r = a / (width + 2.0 * y);
        (pb::manning_constant / n_ch * a * std::pow(r, 2.0 / 3.0) * std::sqrt(slope) < q ? lo : hi) = y;
    }
    return 0.5 * (lo + hi);
}

json flood(double q0, double q1) { return json{{"type", "flow_hydrograph"}, {"series", {{0, q0}, {6, q1}, {24, q0}}}}; }

// Trib (2 sections) and Main/Up (3 sections, ending at 110, continuous with Down) meet at J;
// Main/Down starts at 110. Trib's last section lies `drop` above Down's first one; its bed
// falls 0.5 ft over its 1000 ft, or not at all (flat).
json y_plan(double drop, bool flat_trib = false) {
    json trib = reach("T", 110.0 + drop + (flat_trib ? 0.0 : 0.5), 2, flood(30, 100), junc("J"), 30);
    if (flat_trib) trib["cross_sections"][1]["shape"]["invert"] = 110.0 + drop;
    return json{{"rivers",
                 {river("Trib", {trib}),
                  river("Main", {reach("Up", 111.0, 3, flood(50, 200), junc("J"), 50),
                                 reach("Down", 110.0, 3, junc("J"), normal_bc(), 80)})}},
                {"junctions", {{{"name", "J"}}}},
                {"simulation", sim()}};
}

std::vector<std::string> warnings_of(const json& plan) {
    return pb::junction_drop_warnings(pb::build_model(pb::parse_description(plan)));
}

}  // namespace

// The builder's normal depth equals Manning's for the rectangle (within 1e-4 ft), and the
// plan's lowest flow is the least positive one of its reaches.
TEST(PlanbuilderDropWarnings, NormalDepthAndLowestFlow) {
    const pb::PlanModel m = pb::build_model(pb::parse_description(y_plan(0.0)));
    EXPECT_DOUBLE_EQ(pb::lowest_plan_flow(m), 30.0);
    const pb::CrossSection& last = m.d.reaches[0].sections.back();
    for (const double q : {5.0, 30.0, 300.0}) {
        SCOPED_TRACE(q);
        EXPECT_NEAR(pb::normal_depth(last, q, slope), rectangle_normal_depth(q), 1e-4);
    }
    EXPECT_EQ(pb::normal_depth(last, 0.0, slope), 0.0);
}

// A table of drops around half the normal depth of 30 cfs: only Trib's end warns, and only
// beyond the bound; the line names both reaches, the junction and the drop.
TEST(PlanbuilderDropWarnings, WarnsBeyondHalfTheNormalDepthOfTheLowestFlow) {
    const double half = 0.5 * rectangle_normal_depth(30.0);
    struct Case {
        const char* what;
        double drop;
        bool flat;
        bool warns;
    };
    for (const Case c : {Case{"continuous inverts", 0.0, false, false},
                         Case{"just under half the normal depth", half - 0.02, false, false},
                         Case{"just over half the normal depth", half + 0.02, false, true},
                         Case{"a drop of 2.8 ft", 2.8, false, true},
                         Case{"a flat tributary dropping 2.8 ft (the slope of the reach below)", 2.8, true, true}}) {
        SCOPED_TRACE(c.what);
        const std::vector<std::string> w = warnings_of(y_plan(c.drop, c.flat));
        ASSERT_EQ(w.size(), c.warns ? 1u : 0u);
        if (!c.warns) continue;
        char drop_text[32];
        std::snprintf(drop_text, sizeof drop_text, "ends %.2f ft above", c.drop);
        EXPECT_NE(w[0].find("reach Trib/T"), std::string::npos) << w[0];
        EXPECT_NE(w[0].find(drop_text), std::string::npos) << w[0];
        EXPECT_NE(w[0].find("the start of reach Main/Down at junction J"), std::string::npos) << w[0];
        EXPECT_NE(w[0].find("30.00 cfs"), std::string::npos) << w[0];
        EXPECT_NE(w[0].find("free overfall"), std::string::npos) << w[0];
    }
}

// A metric plan's line is in metres and m3/s: a 1 m drop of a 30 m wide rectangle carrying
// at least 1 m3/s.
TEST(PlanbuilderDropWarnings, MetricPlanInItsUnits) {
    json plan = y_plan(0.0);
    plan["units"] = "metric";
    plan["rivers"][0]["reaches"][0]["cross_sections"][1]["shape"]["invert"] = 111.0;
    plan["rivers"][0]["reaches"][0]["cross_sections"][0]["shape"]["invert"] = 111.5;
    for (auto& r : plan["rivers"])
        for (auto& rc : r["reaches"]) {
            rc["initial_flow"] = 1.0;
            if (rc["upstream"]["type"] == "flow_hydrograph") rc["upstream"] = flood(1.0, 3.0);
        }
    const std::vector<std::string> w = warnings_of(plan);
    ASSERT_EQ(w.size(), 1u);
    EXPECT_NE(w[0].find("ends 1.00 m above"), std::string::npos) << w[0];
    EXPECT_NE(w[0].find("(1.00 m3/s: "), std::string::npos) << w[0];
}

// The program writes the plan all the same and gives the warning on standard error.
TEST(PlanbuilderDropWarnings, TheProgramWarnsOnStandardErrorAndWritesThePlan) {
    wep::test::TempDir dir;
    const std::string desc = dir.file("drop.json");
    {
        std::FILE* f = std::fopen(desc.c_str(), "w");
        ASSERT_NE(f, nullptr);
        const std::string text = y_plan(2.8).dump();
        std::fputs(text.c_str(), f);
        std::fclose(f);
    }
    const std::string cmd = std::string(WEP_PLANBUILDER) + " '" + desc + "' '" + dir.file("out") + "' 2>&1 >/dev/null";
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string err;
    char buf[4096];
    std::size_t got = 0;
    while ((got = fread(buf, 1, sizeof buf, p)) > 0) err.append(buf, got);
    const int st = pclose(p);
    ASSERT_TRUE(WIFEXITED(st));
    EXPECT_EQ(WEXITSTATUS(st), 0) << err;
    EXPECT_EQ(err.rfind("planbuilder: warning: reach Trib/T ends 2.80 ft above", 0), 0u) << err;
    EXPECT_TRUE(std::filesystem::exists(dir.file("out/plan.c01")));
}
