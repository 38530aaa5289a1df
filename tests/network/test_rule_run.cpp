// A whole run driven by an operation-rule set: a 10-acre pond fed by 50 cfs and drained by a
// pump station whose rules read the pond's stage once per step, switch the station to
// 150 cfs when the stage is at or above 106 ft and to 0 at or below 104 ft, and hold the
// last setting in between (a declared variable). Truth: the same rules evaluated in the
// test on the run's own step-end stages; norm: the largest difference between the station
// flow of each step and the flow the test derives, threshold 1e-3 cfs; and the pond stays
// within one step's rise or fall of the two thresholds.
#include <gtest/gtest.h>

#include <vector>

#include "state/pump_storage.h"
#include "state/result_generations.h"
#include "state/rules.h"
#include "validation/validation_fixture.h"

namespace wep {
namespace {

TEST(RuleRun, PumpStationFollowsStageRules) {
    using nlohmann::json;
    using namespace test::validation;
    const double z_on = 106.0, z_off = 104.0, q_on = 150.0;
    auto term_op = [](int op) { return json{{"operation", op}}; };
    auto constant = [](double c) { return json{{"constant", c}}; };
    const json rules = json::array({
        {{"name", "Pond stage"}, {"next_true", 2}, {"next_false", 2},
         {"get", {{"category", "Storage Areas"}, {"variable", "WS Elevation"}, {"at", {{"storage_area", "Pond"}}}}}},
        {{"name", "Station flow"}, {"next_true", 3}, {"next_false", 3}, {"declare", {{"real", 0.0}}}},
        {{"name", "High"}, {"next_true", 4}, {"next_false", 5},
         {"logic", {{"terms", {term_op(1), constant(z_on)}}, {"comparisons", {">="}}}}},
        {{"name", "Run"}, {"next_true", 7}, {"next_false", 7},
         {"math", {{"terms", {constant(q_on)}}, {"operators", json::array()}, {"put", 2}}}},
        {{"name", "Low"}, {"next_true", 6}, {"next_false", 7},
         {"logic", {{"terms", {term_op(1), constant(z_off)}}, {"comparisons", {"<="}}}}},
        {{"name", "Stop"}, {"next_true", 7}, {"next_false", 7},
         {"math", {{"terms", {constant(0.0)}}, {"operators", json::array()}, {"put", 2}}}},
        {{"name", "Set"}, {"next_true", 7}, {"next_false", 7},
         {"set", {{"category", "Pump Stations"}, {"variable", "Station.Pump Flow"}, {"term", term_op(2)}}}},
    });
    const json desc{
        {"units", "us"},
        {"stem", "rulerun"},
        {"rivers", side_river(100.0)},
        {"storage_areas", {{{"name", "Pond"}, {"curve", {{95.0, 0.0}, {115.0, 200.0}}}, {"initial_elevation", 105.0}}}},
        {"lateral_inflows", {{{"storage_area", "Pond"}, {"name", "Inflow"}, {"series", {{0, 50}, {48, 50}}}}}},
        {"structures",
         {{{"type", "pump"},
           {"name", "Station"},
           {"rules", rules},
           {"inlet", {{"storage_area", "Pond"}}},
           {"groups",
            {{{"name", "Main"},
              {"curve", {{q_on, 0.0}, {q_on, 100.0}}},
              {"pumps", {{{"name", "P1"}, {"on", 200.0}, {"off", 0.0}}}}}}}}}},
        {"simulation", {{"start", "01JAN2001,0000"}, {"end", "02JAN2001,0000"}, {"interval", "5MIN"}}}};
    struct Step {
        double z_end;  // pond stage at the end of the step (the rules read it at the next step)
        double q;      // station flow of the step
    };
    std::vector<Step> steps;
    test::TempDir dir;
    const RunResult r = run_with_steps(dir, desc, [&] {
        steps.push_back({mod_qvx_best::store_qvx_best_a(1).stage, mod_pump::pump_c_a(1).q});
    });
    ASSERT_EQ(r.status, 0) << tail_of(r.text);
    ASSERT_GT(steps.size(), 100u);
    double q_rule = 0.0, z_read = 105.0, worst = 0.0;
    int starts = 0, stops = 0;
    for (std::size_t k = 0; k < steps.size(); ++k) {
        const double before = q_rule;
        if (k > 0) z_read = steps[k - 1].z_end;
        if (z_read >= z_on) q_rule = q_on;
        else if (z_read <= z_off) q_rule = 0.0;
        if (q_rule != before) (q_rule > 0 ? starts : stops)++;
        worst = std::max(worst, std::abs(steps[k].q - q_rule));
        EXPECT_NEAR(steps[k].q, q_rule, 1e-3) << "step " << k << ", stage read " << z_read;
    }
    EXPECT_LT(worst, 1e-3);
    // Filling 2 ft at 50 cfs on 10 acres takes 4.84 h, emptying at 100 cfs net 2.42 h: in
    // 24 h from 105 ft the pump starts at about 2.4, 9.7 and 16.9 h and stops at about 4.8,
    // 12.1 and 19.4 h.
    EXPECT_EQ(starts, 3);
    EXPECT_EQ(stops, 3);
    // A 5-minute step moves the pond by 0.034 ft filling and 0.069 ft emptying: the rules,
    // reading the stage at the start of each step, keep it within one step of the thresholds.
    for (const Step& s : steps) {
        EXPECT_GT(s.z_end, z_off - 0.07);
        EXPECT_LT(s.z_end, z_on + 0.035);
    }
}

// The same pond with a rule set written as the plan builder's description shows one: the
// stage read (its one link given), a comparison, and two set operations without links, the
// first of which ends the pass (the builder closes the set with an empty operation after
// the last one). The run finishes, and the station runs at 150 cfs in the steps whose stage
// read is at or above 106 ft and at 0 in the others. Truth: the rules evaluated in the test
// on the run's own step-end stages; threshold 1e-3 cfs.
TEST(RuleRun, SetWhoseLinksEndThePassRuns) {
    using nlohmann::json;
    using namespace test::validation;
    const double z_on = 106.0, q_on = 150.0;
    const json rules = json::array({
        {{"name", "Pond stage"}, {"next_true", 2},
         {"get", {{"category", "Storage Areas"}, {"variable", "WS Elevation"}, {"at", {{"storage_area", "Pond"}}}}}},
        {{"name", "High"}, {"next_true", 3}, {"next_false", 4},
         {"logic", {{"terms", {{{"operation", 1}}, {{"constant", z_on}}}}, {"comparisons", {">="}}}}},
        {{"name", "Run"}, {"set", {{"category", "Pump Stations"}, {"variable", "Station.Pump Flow"}, {"term", {{"constant", q_on}}}}}},
        {{"name", "Stop"}, {"set", {{"category", "Pump Stations"}, {"variable", "Station.Pump Flow"}, {"term", {{"constant", 0.0}}}}}},
    });
    const json desc{
        {"units", "us"},
        {"stem", "rulerun"},
        {"rivers", side_river(100.0)},
        {"storage_areas", {{{"name", "Pond"}, {"curve", {{95.0, 0.0}, {115.0, 200.0}}}, {"initial_elevation", 105.0}}}},
        {"lateral_inflows", {{{"storage_area", "Pond"}, {"name", "Inflow"}, {"series", {{0, 50}, {12, 50}}}}}},
        {"structures",
         {{{"type", "pump"},
           {"name", "Station"},
           {"rules", rules},
           {"inlet", {{"storage_area", "Pond"}}},
           {"groups",
            {{{"name", "Main"},
              {"curve", {{q_on, 0.0}, {q_on, 100.0}}},
              {"pumps", {{{"name", "P1"}, {"on", 200.0}, {"off", 0.0}}}}}}}}}},
        {"simulation", {{"start", "01JAN2001,0000"}, {"end", "01JAN2001,1200"}, {"interval", "5MIN"}}}};
    std::vector<std::pair<double, double>> steps;  // pond stage at the step's end, station flow
    test::TempDir dir;
    const RunResult r = run_with_steps(dir, desc, [&] {
        steps.emplace_back(mod_qvx_best::store_qvx_best_a(1).stage, mod_pump::pump_c_a(1).q);
    });
    ASSERT_EQ(r.status, 0) << tail_of(r.text);
    ASSERT_GT(steps.size(), 100u);
    int on = 0;
    for (std::size_t k = 1; k < steps.size(); ++k) {
        const double q_rule = steps[k - 1].first >= z_on ? q_on : 0.0;
        on += q_rule > 0.0;
        EXPECT_NEAR(steps[k].second, q_rule, 1e-3) << "step " << k << ", stage read " << steps[k - 1].first;
    }
    EXPECT_GT(on, 0) << "the pond never reached the stage that starts the station";
}

}  // namespace
}  // namespace wep
