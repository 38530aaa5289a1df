// Multiple-opening structure nodes with bridge and culvert openings in whole steady profiles
// built by the plan builder. Six rectangular sections 50 ft wide, 400 ft apart on a 0.001
// slope; the node at station 1800 between the sections at 2000 and 1600.
//
// Norms and truth:
//  - Two identical box culverts side by side, each opening one half of the channel, with a
//    tailwater above their soffits: the flow splits evenly (1 %) and the node's upstream
//    energy is the full-barrel outlet-control head of half the flow over the downstream
//    energy (closed form, 1 % of the rise), and equals the rise of the single-culvert node of
//    the same box carrying half the flow in a channel half as wide (0.03 ft: the search
//    tolerance of the common energy plus that of the water surface for an energy).
//  - Two identical bridges side by side, deck out of the water, energy method without
//    contraction or expansion loss: the flow splits evenly and stays uniform, so the energy
//    falls by the bed slope over the 400 ft between the sections on either side (0.05 ft, the
//    common-energy tolerance), as through the single bridge of half the flow in a channel half
//    as wide.
//  - The rating family the plan builder computes for the unsteady run through the node of two
//    culverts, at twice the flows, is the family of the single culvert in the channel of half
//    the width (with half the road): the same headwaters (0.03 ft) at every flow of the
//    free-flow curve and of every submerged curve, also where the water overtops the road
//    and each opening carries the road weir over its own half.
//  - A bridge, a culvert and a conveyance opening side by side: every flowing opening ends at
//    the node's upstream energy within the common-energy tolerance (0.05 ft), the openings
//    carry the node's flow (0.5 %), and the walk goes on upstream of the node.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "hydraulics/hydpar.h"
#include "planbuilder/crossing_families.h"
#include "planbuilder/plan_writer.h"
#include "steady/steady_test_plans.h"
#include "state/mod_data.h"
#include "structures/culvert_setup.h"
#include "structures/structure_node_fixture.h"
#include "structures/structure_node_open.h"
#include "test_util.h"
#include "validation/culvert_equations.h"

namespace wep {
namespace {

using steady_test::json;
using namespace test::culvert_equations;

json channel_plan(double q, double width, const json& downstream, const json& structure) {
    const json xs = steady_test::rect_sections(6, 400, 0.001, 101, width, 0.03, 2400);
    json rivers = json::array(
        {json{{"name", "Creek"},
              {"reaches", {steady_test::reach_json("Main", q, steady_test::flow_end(q), downstream, xs)}}}});
    json plan = steady_test::plan_json(rivers);
    json s = structure;
    s["name"] = "Road";
    s["river"] = "Creek";
    s["reach"] = "Main";
    s["station"] = "1800";
    s["weir"] = {{"coefficient", 2.6}, {"crest", {{0, 116.0}, {width, 116.0}}}};
    plan["structures"] = {s};
    return plan;
}

// A 6 x 4 ft box, 50 ft long, full in outlet control under the tailwater of these plans.
json box(double station) {
    return {{"name", "Box"},    {"shape", "box"}, {"rise", 4},           {"span", 6},
            {"length", 50},     {"n", 0.013},     {"entrance_loss", 0.5}, {"exit_loss", 1.0},
            {"inverts", {100.4, 100.3}},         {"stations", {{station, station}}}};
}

json bridge_opening(double l, double r) {
    return {{"type", "bridge"},
            {"stagnation", {l, r, l, r}},
            {"low_chord", {{l, 112.0}, {r, 112.0}}},
            {"bridge_width", 30},
            {"low_flow_method", 5}};
}

struct node_sides {
    int32_t n = 0;   // the structure node
    wsprof up, dn;   // the sections before and after it
    ib_c c;          // a multiple-opening node recomputed from the profile's downstream state
};

node_sides run(const json& plan, int type) {
    test::TempDir dir;
    {
        steady_test::run_plan(plan, dir, [](job_c& jc) {
            jc.is_unsteady = false;
            jc.is_steady = true;
            c_job_setup();
        });
    }
    node_sides s;
    s.n = test::last_node_of_type(type);
    if (s.n < 2) return s;
    s.up = steady_test::mix_at(s.n - 1);
    s.dn = steady_test::mix_at(s.n + 1);
    if (type != 4) return s;
    // The node again from section 4's computed state: its split and the openings' energies.
    const test::node_answer a = test::node_again(s.n, s.dn.wsel, true);
    EXPECT_EQ(a.ns, s.n - 1);
    EXPECT_ABS(a.calc.eg, s.up.egl, 0.01);
    s.c = a.c;
    return s;
}

TEST(MultipleOpening, TwoCulvertsSplitEvenlyAtTheFullBarrelHead) {
    for (double q : {300.0, 400.0}) {
        SCOPED_TRACE(q);
        json node{{"type", "multiple_opening"}};
        node["openings"] = {{{"type", "culvert"}, {"stagnation", {0, 25, 0, 25}}, {"culverts", {box(12.5)}}},
                            {{"type", "culvert"}, {"stagnation", {25, 50, 25, 50}}, {"culverts", {box(37.5)}}}};
        const node_sides m = run(channel_plan(q, 50, steady_test::stage_end(108.0), node), 4);
        ASSERT_GT(m.n, 2);
        ASSERT_GT(m.dn.wsel, 104.3) << "tailwater above the soffits";
        EXPECT_ABS(m.c.q[0], 0.5 * q, 0.01 * q);
        EXPECT_ABS(m.c.q[0] + m.c.q[1], q, 0.005 * q);
        EXPECT_ABS(m.c.eg[0], m.c.eg[1], 0.05);
        // Each half of section 4 carries half the flow at the same depth: its velocity head is
        // the whole section's.
        const double hv_ds = m.dn.egl - m.dn.wsel;
        const double rise = full_barrel_head(0.5 * q, 24.0, 24.0 / 20.0, 50.0, 0.013, 0.5, 1.0, hv_ds);
        EXPECT_REL(m.up.egl - m.dn.egl, rise, 0.01);
        // The single culvert of half the flow in a channel of half the width.
        const node_sides s = run(channel_plan(0.5 * q, 25, steady_test::stage_end(108.0),
                                              {{"type", "culvert"}, {"culverts", {box(12.5)}}}),
                                 2);
        ASSERT_GT(s.n, 2);
        EXPECT_ABS(m.up.egl - m.dn.egl, s.up.egl - s.dn.egl, 0.03);
    }
}

TEST(MultipleOpening, TwoBridgesSplitEvenlyWithoutLoss) {
    const double q = 300.0;
    json node{{"type", "multiple_opening"}};
    node["openings"] = {bridge_opening(0, 25), bridge_opening(25, 50)};
    const node_sides m = run(channel_plan(q, 50, steady_test::normal_end(0.001), node), 4);
    ASSERT_GT(m.n, 2);
    EXPECT_ABS(m.c.q[0], 0.5 * q, 0.01 * q);
    EXPECT_ABS(m.c.eg[0], m.c.eg[1], 0.05);
    EXPECT_ABS(m.up.egl - m.dn.egl, 0.001 * 400, 0.05);
    json single{{"type", "bridge"}, {"low_chord", {{0, 112.0}, {25, 112.0}}}, {"bridge_width", 30},
                {"low_flow_method", 5}};
    const node_sides s = run(channel_plan(0.5 * q, 25, steady_test::normal_end(0.001), single), 3);
    ASSERT_GT(s.n, 2);
    EXPECT_ABS(m.up.egl - m.dn.egl, s.up.egl - s.dn.egl, 0.05);
}

// The builder's family of the plan's only structure.
planbuilder::RatingFamily family_of(const json& plan) {
    namespace pb = planbuilder;
    pb::PlanModel m = pb::build_model(pb::parse_description(plan));
    test::TempDir dir;
    pb::crossing_families(m, dir.file("crossings"));
    const int f = m.structures.at(0).family;
    return f > 0 ? m.families.at(static_cast<std::size_t>(f - 1)) : planbuilder::RatingFamily{};
}

// Each culvert opening of the node carries the road weir over its own half of the road
// (stations 0-25 and 25-50 of the 50 ft road at 116): at flows that overtop the road the
// family of the node is still the half-width culvert's (25 ft of road) at twice the flow,
// on the free curve and on every submerged curve; the larger flow range reaches above the
// road. Headwaters within 0.03 ft, flows 1e-4.
TEST(MultipleOpening, FamilyOfTwoCulvertsIsTheHalfWidthCulvertsAtTwiceTheFlow) {
    for (const double q : {150.0, 200.0}) {
        SCOPED_TRACE(q);
        json node{{"type", "multiple_opening"}};
        node["openings"] = {{{"type", "culvert"}, {"stagnation", {0, 25, 0, 25}}, {"culverts", {box(12.5)}}},
                            {{"type", "culvert"}, {"stagnation", {25, 50, 25, 50}}, {"culverts", {box(37.5)}}}};
        const auto m = family_of(channel_plan(2 * q, 50, steady_test::normal_end(0.001), node));
        const auto s = family_of(channel_plan(q, 25, steady_test::normal_end(0.001),
                                              {{"type", "culvert"}, {"culverts", {box(12.5)}}}));
        ASSERT_GT(s.free.size(), 10u);
        ASSERT_EQ(m.free.size(), s.free.size());
        ASSERT_EQ(m.curves.size(), s.curves.size());
        double hw_max = 0.0;
        // Point by point; where a curve dropped a point whose headwater does not rise over the
        // one before (a low flow over a high tailwater, the same headwater in single precision),
        // the other curve's point is met by interpolation along the curve.
        const auto same = [&](const std::vector<std::pair<double, double>>& a,
                              const std::vector<std::pair<double, double>>& b) {
            ASSERT_GE(a.size(), 2u);
            ASSERT_LE(std::max(a.size(), b.size()) - std::min(a.size(), b.size()), 2u);
            for (std::size_t k = 0; k < b.size(); ++k) {
                SCOPED_TRACE(k);
                const double q = 2 * b[k].second;
                std::size_t j = 1;
                while (j + 1 < a.size() && a[j].second < q * (1 - 1e-4)) ++j;
                if (test::near(a[j].second, q, 1e-4)) {
                    EXPECT_ABS(a[j].first, b[k].first, 0.03);
                } else {
                    ASSERT_LE(a[j - 1].second, q);
                    ASSERT_GE(a[j].second, q);
                    const double w = (q - a[j - 1].second) / (a[j].second - a[j - 1].second);
                    EXPECT_ABS(a[j - 1].first + w * (a[j].first - a[j - 1].first), b[k].first, 0.03);
                }
                hw_max = std::max(hw_max, b[k].first);
            }
        };
        same(m.free, s.free);
        for (std::size_t c = 0; c < s.curves.size(); ++c) {
            SCOPED_TRACE(testing::Message() << "tailwater " << s.curves[c].tw);
            EXPECT_ABS(m.curves[c].tw, s.curves[c].tw, 0.03);
            same(m.curves[c].points, s.curves[c].points);
        }
        if (q > 150.0) {
            EXPECT_GT(hw_max, 116.5) << "the family reaches above the road";
        }
    }
}

TEST(MultipleOpening, BridgeCulvertAndConveyanceEndAtOneEnergy) {
    const double q = 400.0;
    json node{{"type", "multiple_opening"}};
    node["openings"] = {bridge_opening(0, 20),
                        {{"type", "culvert"}, {"stagnation", {20, 32, 20, 32}}, {"culverts", {box(26)}}},
                        {{"type", "conveyance"}, {"stagnation", {32, 50, 32, 50}}, {"lengths", {20, 30, 20}}}};
    const node_sides m = run(channel_plan(q, 50, steady_test::normal_end(0.001), node), 4);
    ASSERT_GT(m.n, 2);
    float sum = 0.0f;
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        ASSERT_TRUE(m.c.is_flow[k]);
        EXPECT_GT(m.c.q[k], 0.0f);
        EXPECT_ABS(m.c.eg[k], m.up.egl, 0.05);
        sum += m.c.q[k];
    }
    EXPECT_ABS(sum, q, 0.005 * q);
    EXPECT_GT(m.up.egl, m.dn.egl);
    // The walk carried on upstream of the node.
    EXPECT_TRUE(is_defined(steady_test::ws_at(m.n - 2)));
    EXPECT_GT(steady_test::mix_at(m.n - 2).egl, m.up.egl);
}

}  // namespace
}  // namespace wep
