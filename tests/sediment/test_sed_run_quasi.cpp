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
#include "sediment/mod_sed.h"
#include "sediment/mod_sed_loads.h"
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

}  // namespace
}  // namespace wep
