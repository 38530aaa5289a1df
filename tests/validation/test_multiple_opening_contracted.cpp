// The contracted-opening method of a bridge inside a multiple-opening structure node, in
// whole steady profiles built by the plan builder. Seven sections 200 ft apart (stations 2600
// to 1400) of a level valley 290 ft wide at elevation 100 with a high bank (125) from 290 to
// 300 ft; the node at 1700 between the sections at 1800 and 1600; the approach section at 2000
// and the exit section at 1400, where the reach ends at a fixed stage. The deck closes the
// valley down to the ground but for a 100 ft opening, which the bridge's contracted-opening
// block describes with vertical abutments; the method is the one the user selected.
//
// Truth and norm: a node of two openings whose second opening lies on the high bank (dry at
// every stage of these plans) passes the whole flow through the bridge, over the same part of
// every section, so its upstream section holds the single-bridge node's answer, the
// contracted-opening method's (energy of the section before the node within 0.05 ft, the
// common-energy tolerance of the node). The bridge opening carries the node's flow (0.5 %),
// and its energy lies more than 0.1 ft above that of the same node computed again at the same
// tailwater without the method (the expansion loss below the opening, about 0.17 ft here).
#include <gtest/gtest.h>

#include "steady/steady_test_plans.h"
#include "state/mod_data.h"
#include "structures/structure_node_fixture.h"
#include "test_util.h"

namespace wep {
namespace {

using steady_test::json;

constexpr double q_total = 3000.0, stage_ds = 105.0;

json valley_sections() {
    json xs = json::array();
    for (int i = 0; i < 7; ++i)
        xs.push_back({{"station", std::to_string(2600 - 200 * i)},
                      {"points", {{0, 140}, {0, 100}, {290, 100}, {290, 125}, {300, 125}}},
                      {"banks", {0, 290}},
                      {"n", {0.03, 0.03, 0.03}},
                      {"lengths", {i < 6 ? 200 : 0, i < 6 ? 200 : 0, i < 6 ? 200 : 0}},
                      {"contraction", 0.0},
                      {"expansion", 0.0}});
    return xs;
}

json contracted_block() {
    return {{"reals", {100, 0, 140, 140, 100, 100, 2, 2, 0, 0, 30, 30, 0, 0, 0, 0, 0, 0, 0}},
            {"integers", {1, 1}},
            {"flags", {false, false, false, false, false, true, false, false, false, false, false, false}}};
}

// The plan with the given structure node at 1700.
json valley_plan(const json& structure) {
    json rivers = json::array({json{{"name", "Creek"},
                                    {"reaches",
                                     {steady_test::reach_json("Main", q_total, steady_test::flow_end(q_total),
                                                              steady_test::stage_end(stage_ds), valley_sections())}}}});
    json plan = steady_test::plan_json(rivers);
    json s = structure;
    s["name"] = "Deck";
    s["river"] = "Creek";
    s["reach"] = "Main";
    s["station"] = "1700";
    s["weir"] = {{"coefficient", 2.6}, {"crest", {{0, 140.0}, {300, 140.0}}}};
    plan["structures"] = {s};
    return plan;
}

// The deck's underside: at 130 over the opening, down on the ground under the embankments.
json deck() { return {{0, 100.0}, {100, 100.0}, {100, 130.0}, {200, 130.0}, {200, 100.0}, {290, 100.0}}; }

json single_bridge(int method) {
    return {{"type", "bridge"},
            {"low_chord", deck()},
            {"bridge_width", 30},
            {"low_flow_method", method},
            {"contracted_opening", contracted_block()}};
}

json bridge_beside_dry_bank(int method) {
    json node{{"type", "multiple_opening"}};
    node["openings"] = {{{"type", "bridge"},
                         {"stagnation", {0, 295, 0, 295}},
                         {"low_chord", deck()},
                         {"bridge_width", 30},
                         {"low_flow_method", method},
                         {"contracted_opening", contracted_block()}},
                        {{"type", "conveyance"}, {"stagnation", {295, 300, 295, 300}}, {"lengths", {20, 30, 20}}}};
    return node;
}

struct node_sides {
    int32_t n = 0;  // the structure node
    wsprof up;      // the section before it
    ib_c c;         // a multiple-opening node recomputed from the profile's downstream state
};

node_sides run(const json& plan, int type) {
    test::TempDir dir;
    {
        steady_test::run_plan(plan, dir, [](job_c& jc) {
            jc.is_unsteady = false;
            jc.is_steady = true;
        });
    }
    node_sides s;
    s.n = test::last_node_of_type(type);
    if (s.n < 2) return s;
    s.up = steady_test::mix_at(s.n - 1);
    if (type == 4) s.c = test::node_again(s.n, steady_test::mix_at(s.n + 1).wsel, true).c;
    return s;
}

TEST(MultipleOpeningContracted, BridgeBesideADryBankIsTheSingleBridge) {
    const node_sides single = run(valley_plan(single_bridge(3)), 3);
    const node_sides multi = run(valley_plan(bridge_beside_dry_bank(3)), 4);
    ASSERT_GT(single.n, 2);
    ASSERT_GT(multi.n, 2);
    ASSERT_TRUE(multi.c.is_flow[0]);
    EXPECT_ABS(multi.c.q[0], q_total, 0.005 * q_total);
    EXPECT_ABS(multi.up.egl, single.up.egl, 0.05);
    EXPECT_ABS(multi.c.eg[0], multi.up.egl, 0.05);
    // The same node without the contracted-opening method, at the same tailwater: the
    // method's expansion loss shows.
    for (long k = 1; k <= mod_data::br_i_a.ubound(); ++k) mod_data::br_i_a(k).is_co = false;
    const test::node_answer energy = test::node_again(multi.n, steady_test::mix_at(multi.n + 1).wsel, true);
    EXPECT_GT(multi.c.eg[0], energy.c.eg[0] + 0.1);
}

}  // namespace
}  // namespace wep
