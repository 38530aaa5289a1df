// The quasi-unsteady mobile-bed run takes the quasi-unsteady branches of the loads and of
// the junction division, although its flow run record says unsteady as every run's does
// (plans from the plan builder, run by the engine, read back from the model state):
//  - a "TS" load with a load series is read at the start of each increment;
//  - a rating-curve load on a point lateral inflow at the load's own node adds its load
//    once, with the inflow's flow;
//  - at a flow split the division follows the split of each flow profile.
// A prismatic reach: rectangles 100 ft wide, 1000 ft apart, slope 0.001, n 0.03, 2000 cfs,
// bed of class 8 (0.25-0.5 mm), Engelund-Hansen.
#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/text.h"
#include "sed_run_results.h"
#include "state/mod_sed.h"
#include "state/mod_sed_loads.h"
#include "state/mod_data.h"
#include "test_util.h"
#include "validation/validation_fixture.h"

namespace wep {
namespace {

using nlohmann::json;

json class8() {
    json g = json::array();
    for (int k = 1; k <= 20; ++k) g.push_back(k < 8 ? 0.0 : 100.0);
    return g;
}
json class8_fractions(std::initializer_list<double> lead) {
    json r = json::array();
    for (double x : lead) r.push_back(x);
    for (int k = 1; k <= 20; ++k) r.push_back(k == 8 ? 1.0 : 0.0);
    return r;
}

// A reach of n rectangles (stations 1000 n .. 1000), its sediment sections and the reach
// description; flow q.
json reach(const std::string& name, int n, double invert, double q, json up, json down, json& sed_xs) {
    json xs = json::array();
    for (int i = 0; i < n; ++i) {
        const std::string st = std::to_string(1000 * (n - i));
        const double len = i + 1 < n ? 1000.0 : 0.0;
        xs.push_back(json{{"station", st},
                          {"shape", {{"type", "rectangle"}, {"width", 100}, {"height", 20}, {"invert", invert - i}}},
                          {"n", {0.03, 0.03, 0.03}},
                          {"lengths", {len, len, len}}});
        sed_xs.push_back(json{{"river", "R"}, {"reach", name}, {"station", st}, {"bottom", {{"max_depth", 10}}},
                              {"base_gradation", class8()}});
    }
    return json{{"name", name}, {"initial_flow", q}, {"cross_sections", xs}, {"upstream", up}, {"downstream", down}};
}

json steady(double q, double hours) { return json{{"type", "flow_hydrograph"}, {"series", {{0, q}, {hours, q}}}}; }
json normal() { return json{{"type", "normal_depth"}, {"slope", 0.001}}; }

// One reach of 6 sections, one profile of 24 h in increments of `increment` h, the loads given.
json one_reach_plan(json loads, double increment) {
    json sed_xs = json::array();
    json r = reach("A", 6, 100.0, 2000.0, steady(2000.0, 24.0), normal(), sed_xs);
    return json{{"rivers", {{{"name", "R"}, {"reaches", {r}}}}},
                {"simulation", {{"start", "01MAR2001,0000"}, {"end", "02MAR2001,0000"}, {"interval", "1HOUR"}}},
                {"sediment",
                 {{"transport_function", "Engelund-Hansen"},
                  {"cross_sections", sed_xs},
                  {"loads", loads},
                  {"profiles", {{{"duration", 24}, {"increment", increment}}}}}}};
}

// The sediment sections of a reach in node order.
std::vector<const sed_xs*> sections_of(const std::string& reach_name) {
    std::vector<const sed_xs*> v;
    for (int n = 1; n <= mod_data::node_a.ubound(); ++n) {
        const node& nd = mod_data::node_a(n);
        if (nd.node_type == 1 && rtrim(nd.reach_name) == reach_name) v.push_back(&mod_sed::sed_xs_a(nd.nxs));
    }
    return v;
}

// A "TS" load at the head of the reach with a load series of 24 intervals of 1 h, interval j
// bringing 10 j tons (a rate of 240 j tons/day), in increments of 2 h. Truth, by hand: the
// series is read at the start of each increment, so increment i (from 2 (i - 1) h) takes
// interval 2 i - 1: 240 (2 i - 1) x 2 / 24 = 20 (2 i - 1) tons; over the 12 increments
// 20 x 144 = 2880 tons enter the first section (read at the increments' midpoints it would be
// 20 x 156 = 3120). Within 1e-4.
TEST(SedRunQuasi, LoadSeriesIsReadAtTheStartOfEachIncrement) {
    json intervals = json::array();
    for (int j = 1; j <= 24; ++j) intervals.push_back({1.0, 10.0 * j});
    json ts{{"kind", "TS"},
            {"river", "R"},
            {"reach", "A"},
            {"station", "6000"},
            {"profile_loads", 0},
            {"table", {class8_fractions({0})}},
            {"series", {{"intervals", intervals}, {"gradation", {class8_fractions({1})}}}}};
    test::TempDir dir;
    const test::validation::RunResult r = test::validation::run_plan_in(dir, one_reach_plan({ts}, 2.0));
    ASSERT_EQ(r.status, 0) << test::validation::tail_of(r.text);
    const std::vector<const sed_xs*> a = sections_of("A");
    ASSERT_EQ(a.size(), 6u);
    EXPECT_REL(a[0]->mass_in_cum_a(8), 2880.0, 1e-4);
}

// A point lateral inflow of 100 cfs at station 3000 and a rating-curve load of 500 tons/day
// of class 8 at the same section (the load's own node). Truth: the load enters once a day,
// 500 tons, with the water at the section that closes the inflow's interval (2000): there
// what enters exceeds what the section above released by 500 tons, and nowhere else does
// anything enter besides the flow from above (within 1e-4 of the load).
TEST(SedRunQuasi, PointInflowLoadAtItsOwnNodeEntersOnce) {
    json rc{{"kind", "RC"},
            {"river", "R"},
            {"reach", "A"},
            {"station", "3000"},
            {"table", {class8_fractions({1, 500}), class8_fractions({10000, 500})}}};
    json d = one_reach_plan({rc}, 1.0);
    d["lateral_inflows"] = {{{"river", "R"}, {"reach", "A"}, {"station", "3000"}, {"series", {{0, 100}, {24, 100}}}}};
    test::TempDir dir;
    const test::validation::RunResult r = test::validation::run_plan_in(dir, d);
    ASSERT_EQ(r.status, 0) << test::validation::tail_of(r.text);
    const std::vector<const sed_xs*> a = sections_of("A");
    ASSERT_EQ(a.size(), 6u);
    EXPECT_EQ(a[0]->mass_in_cum_a(8), 0.0f);
    for (std::size_t i = 1; i < a.size(); ++i) {
        const double entered = a[i]->mass_in_cum_a(8) - a[i - 1]->mass_out_cum_a(8);
        EXPECT_ABS(entered, i == 4 ? 500.0 : 0.0, 0.05) << "section " << i + 1;
    }
}

// A flow split: Up (4 sections, 1000 cfs) divides at junction J into B (river R) and C
// (river S), 4 sections each; two flow profiles of 12 h in increments of 6 h, the first
// sending 700 cfs down B and 300 down C, the second 300 and 700; 5000 tons/day of class 8
// enter Up's head. Truth: the flows of the profiles; in every increment the mass entering
// B's and C's first sections is the outflow of Up's last section times B's and C's share of
// the profile's flow (0.7 and 0.3, then 0.3 and 0.7), relative 1e-4, read from the results
// ("Mass Out Cum" and "Mass In Cum" at each output time). The water follows the profile too
// ("Flow" at B's and C's sections).
TEST(SedRunQuasi, FlowSplitFollowsTheProfile) {
    json sed_xs = json::array();
    const json j{{"type", "junction"}, {"name", "J"}};
    json up = reach("Up", 4, 110.0, 1000.0, steady(1000.0, 24.0), j, sed_xs);
    json b = reach("B", 4, 106.0, 700.0, j, normal(), sed_xs);
    json c = reach("C", 4, 106.0, 300.0, j, normal(), sed_xs);
    for (json& x : sed_xs)
        if (x["reach"] == "C") x["river"] = "S";
    json rc{{"kind", "RC"},
            {"river", "R"},
            {"reach", "Up"},
            {"station", "4000"},
            {"table", {class8_fractions({1, 5000}), class8_fractions({10000, 5000})}}};
    json d{{"rivers", {{{"name", "R"}, {"reaches", {up, b}}}, {{"name", "S"}, {"reaches", {c}}}}},
           {"junctions", {{{"name", "J"}}}},
           {"simulation", {{"start", "01MAR2001,0000"}, {"end", "02MAR2001,0000"}, {"interval", "1HOUR"}}},
           {"sediment",
            {{"transport_function", "Engelund-Hansen"},
             {"cross_sections", sed_xs},
             {"loads", {rc}},
             {"profiles",
              {{{"duration", 12}, {"increment", 6}}, {{"duration", 12}, {"increment", 6}, {"flows", {1000, 300, 700}}}}},
             {"output", {{"log_level", 5}}}}}};
    test::TempDir dir;
    const test::validation::RunResult r = test::validation::run_plan_in(dir, d);
    ASSERT_EQ(r.status, 0) << test::validation::tail_of(r.text);
    const std::vector<float> flow = test::sediment_dataset(r.hdf_path, "Flow");
    const std::vector<float> in = test::sediment_dataset(r.hdf_path, "Mass In Cum");
    const std::vector<float> out = test::sediment_dataset(r.hdf_path, "Mass Out Cum");
    constexpr std::size_t n = 12, rows = 5;  // sections; time 0 and 4 increments
    ASSERT_EQ(flow.size(), rows * n);
    ASSERT_EQ(in.size(), rows * n);
    ASSERT_EQ(out.size(), rows * n);
    // The sections in the results' order: Up, B, C (by the flows of the first profile).
    std::vector<std::size_t> col_b, col_c;
    std::size_t up_last = n;
    for (std::size_t k = 0; k < n; ++k) {
        const float q = flow[1 * n + k];
        if (q == 1000.0f) up_last = k;
        if (q == 700.0f) col_b.push_back(k);
        if (q == 300.0f) col_c.push_back(k);
    }
    ASSERT_LT(up_last, n);
    ASSERT_EQ(col_b.size(), 4u);
    ASSERT_EQ(col_c.size(), 4u);
    const std::size_t b1 = col_b.front(), c1 = col_c.front();
    for (std::size_t row = 1; row < rows; ++row) {
        SCOPED_TRACE(row);
        const bool second = row > 2;  // increments 3 and 4 lie in the second profile
        const double share_b = second ? 0.3 : 0.7;
        EXPECT_EQ(flow[row * n + b1], static_cast<float>(1000.0 * share_b));
        EXPECT_EQ(flow[row * n + c1], static_cast<float>(1000.0 * (1.0 - share_b)));
        const auto delta = [&](const std::vector<float>& v, std::size_t k) {
            return static_cast<double>(v[row * n + k]) - v[(row - 1) * n + k];
        };
        const double released = delta(out, up_last);
        EXPECT_GT(released, 100.0);
        EXPECT_REL(delta(in, b1), share_b * released, 1e-4);
        EXPECT_REL(delta(in, c1), (1.0 - share_b) * released, 1e-4);
    }
}

}  // namespace
}  // namespace wep
