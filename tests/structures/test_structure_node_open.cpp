// A culvert crossing in a steady profile: the dispatcher computes the section before it at
// the crossing's answer (the loss-free stand-in: the downstream energy) and the walk carries
// on upstream from there. Truth: energy conserved across the stand-in crossing.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "hydraulics/steady_hooks.h"
#include "hydraulics/steady_standin.h"
#include "hydraulics/steady_test_plans.h"
#include "structures/structure_node_open.h"

namespace wep {
namespace {

using steady_test::json;

json crossing_plan(const std::string& type) {
    const json box{{"name", "Box"},      {"shape", "box"},           {"barrels", 1},
                   {"rise", 5},          {"span", 10},               {"length", 50},
                   {"inverts", {98.8, 98.7}}, {"stations", {{25, 25}}}};
    const json xs = steady_test::rect_sections(6, 400, 0.001, 101, 50, 0.03, 2400);
    json rivers = json::array({json{
        {"name", "Creek"},
        {"reaches",
         {steady_test::reach_json("Main", 300, steady_test::flow_end(300), steady_test::normal_end(0.001), xs)}}}});
    json plan = steady_test::plan_json(rivers);
    json s{{"type", type}, {"name", "Road"}, {"river", "Creek"}, {"reach", "Main"}, {"station", "1800"},
           {"weir", {{"coefficient", 2.6}, {"crest", {{0, 110.0}, {50, 110.0}}}}}};
    if (type == "culvert") s["culverts"] = {box};
    else s["low_chord"] = {{0, 108.0}, {50, 108.0}}, s["bridge_width"] = 30;
    plan["structures"] = {s};
    return plan;
}

// The steady profile's structure hook for the life of a test.
struct structure_nodes_connected {
    structure_nodes_connected() { connect_structure_nodes(); }
    ~structure_nodes_connected() { steady_hooks::intbound = intbound_standin; }
};

void check_crossing(const std::string& type, int code) {
    test::TempDir dir;
    {
        structure_nodes_connected on;
        steady_test::run_plan(crossing_plan(type), dir, [](job_c& jc) {
            jc.is_unsteady = false;
            jc.is_steady = true;
        });
    }
    int32_t n = 0;
    for (int32_t k = 1; k <= static_cast<int32_t>(mod_data::node_a.size()); ++k)
        if (mod_data::node_a(k).node_type == code) n = k;
    ASSERT_GT(n, 2);
    const wsprof& up = steady_test::mix_at(n - 1);
    const wsprof& dn = steady_test::mix_at(n + 1);
    ASSERT_TRUE(is_defined(dn.egl));
    // within the 0.01 ft tolerance of the search for the water surface of an energy
    EXPECT_ABS(up.egl, dn.egl, 0.01) << "energy across the loss-free crossing";
    EXPECT_GT(up.wsel, steady_test::invert_at(n - 1));
    // The walk went on upstream of section 1.
    EXPECT_TRUE(is_defined(steady_test::ws_at(n - 2)));
    EXPECT_GT(steady_test::mix_at(n - 2).egl, up.egl);
}

TEST(StructureNodeOpen, SteadyCrossingCarriesTheProfileOn) {
    for (const auto& [type, code] : {std::pair<std::string, int>{"culvert", 2}, {"bridge", 3}}) {
        SCOPED_TRACE(type);
        check_crossing(type, code);
    }
}

}  // namespace
}  // namespace wep
