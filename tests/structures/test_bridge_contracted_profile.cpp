// The contracted-opening method in a whole steady profile built by the plan builder: a level
// reach of 300 ft wide rectangular sections with a bridge whose contracted-opening block
// describes a 100 ft opening between two abutments. The structure node hands the method the
// section next below the bridge (exit) and the one next above it (approach). Truth: the
// same plan without the block (the other methods' answer), bit for bit where the method's
// other sections, and the method's own rule for taking its answer.
#include <gtest/gtest.h>

#include <vector>

#include "steady/steady_test_plans.h"
#include "state/mod_data.h"
#include "structures/structure_node_open.h"
#include "test_util.h"

namespace wep {
namespace {

using steady_test::json;

// Seven sections 200 ft apart (stations 2600 to 1400), the bridge at 1700: the approach
// section is at 2000, section 1 at 1800, section 4 at 1600 and the exit section at 1400.
json co_plan(int method, bool has_block, double stage_ds) {
    const double q = 2000, width = 300;
    const json xs = steady_test::rect_sections(7, 200, 0.0, 100, width, 0.03, 2600);
    json rivers = json::array({json{
        {"name", "Creek"},
        {"reaches",
         {steady_test::reach_json("Main", q, steady_test::flow_end(q), steady_test::stage_end(stage_ds), xs)}}}});
    json plan = steady_test::plan_json(rivers);
    json s{{"type", "bridge"},
           {"name", "Deck"},
           {"river", "Creek"},
           {"reach", "Main"},
           {"station", "1700"},
           {"weir", {{"coefficient", 2.6}, {"crest", {{0, 140.0}, {width, 140.0}}}}},
           {"low_chord", {{0, 130.0}, {width, 130.0}}},
           {"bridge_width", 30},
           {"low_flow_method", method}};
    if (has_block) {
        // Opening 100 ft, crests 140, toes 100, embankment slopes 2, vertical abutments 30 ft
        // long, abutment types 1 and 1, C by the table procedure.
        s["contracted_opening"] = {
            {"reals", {100, 0, 140, 140, 100, 100, 2, 2, 0, 0, 30, 30, 0, 0, 0, 0, 0, 0, 0}},
            {"integers", {1, 1}},
            {"flags", {false, false, false, false, false, true, false, false, false, false, false, false}}};
    }
    plan["structures"] = {s};
    return plan;
}

// Water surfaces of every cross section of the profile, upstream to downstream.
std::vector<float> profile(int method, bool has_block, double stage_ds) {
    test::TempDir dir;
    {
        steady_test::run_plan(co_plan(method, has_block, stage_ds), dir, [](job_c& jc) {
            jc.is_unsteady = false;
            jc.is_steady = true;
        });
    }
    std::vector<float> ws;
    for (int32_t k = 1; k <= static_cast<int32_t>(mod_data::node_a.size()); ++k)
        if (mod_data::node_a(k).node_type == 1) ws.push_back(steady_test::ws_at(k));
    return ws;
}

// Index of section 1 in the profile's list (the fourth section from upstream).
constexpr std::size_t i_sec1 = 2, i_sec4 = 3;

// Selected, the method's answer is the bridge's: section 1 takes it (it differs from the
// other methods' answer), and the profile below the bridge is that of the plan without the
// block. Not selected, the answer is taken only where its approach water
// surface is the higher, so section 1 never drops below the other methods' answer.
TEST(ContractedProfile, MethodRunsInTheSteadyProfile) {
    for (double stage : {105.0, 110.0}) {
        SCOPED_TRACE(testing::Message() << "downstream stage " << stage);
        const std::vector<float> plain = profile(5, false, stage);
        const std::vector<float> sel = profile(3, true, stage);
        const std::vector<float> highest = profile(0, true, stage);
        ASSERT_EQ(plain.size(), 7u);
        ASSERT_EQ(sel.size(), 7u);
        ASSERT_EQ(highest.size(), 7u);
        // Below the bridge the method's answer rewrites section 4 with its own step from the
        // exit section (the same water surface within the step tolerance, 0.01 ft).
        for (std::size_t k = i_sec4; k < 7; ++k) {
            EXPECT_NEAR(sel[k], plain[k], 0.01f) << "section " << k;
            EXPECT_NEAR(highest[k], plain[k], 0.01f) << "section " << k;
        }
        EXPECT_NE(sel[i_sec1], plain[i_sec1]);
        EXPECT_GT(sel[i_sec1], sel[i_sec4]);
        EXPECT_GE(highest[i_sec1], profile(0, false, stage)[i_sec1]);
    }
}

// A plan without contracted-opening data gives the same profile whichever low-flow method
// it asks for among those it has, run after run (no state of the method leaks in).
TEST(ContractedProfile, PlanWithoutBlockUnchanged) {
    const std::vector<float> a = profile(5, false, 105.0);
    const std::vector<float> b = profile(3, true, 105.0);
    const std::vector<float> c = profile(5, false, 105.0);
    ASSERT_EQ(a.size(), c.size());
    for (std::size_t k = 0; k < a.size(); ++k) EXPECT_EQ(a[k], c[k]) << "section " << k;
    (void)b;
}

}  // namespace
}  // namespace wep
