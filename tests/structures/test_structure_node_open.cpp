// A culvert crossing and a bridge in a steady profile: the dispatcher computes the section
// before it at the crossing's answer and the walk carries on upstream from there. Truth:
// through the bridge (energy method, no contraction or expansion loss, deck out of the
// water) the flow stays uniform, so the energy falls by the bed slope times the 400 ft
// between the sections on either side; a culvert crossing raises the energy (its values are
// checked by hand in tests/validation/test_culvert_plan.cpp).
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "hydraulics/hydpar.h"
#include "steady/steady_test_plans.h"
#include "structures/culvert_setup.h"
#include "structures/structure_node_fixture.h"
#include "structures/structure_node_open.h"
#include "structures/trace_capture.h"
#include "core/fortran_format.h"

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
    else s["low_chord"] = {{0, 108.0}, {50, 108.0}}, s["bridge_width"] = 30, s["low_flow_method"] = 5;
    plan["structures"] = {s};
    return plan;
}

void check_crossing(const std::string& type, int code) {
    test::TempDir dir;
    {
        steady_test::run_plan(crossing_plan(type), dir, [](job_c& jc) {
            jc.is_unsteady = false;
            jc.is_steady = true;
            c_job_setup();
        });
    }
    int32_t n = 0;
    for (int32_t k = 1; k <= static_cast<int32_t>(mod_data::node_a.size()); ++k)
        if (mod_data::node_a(k).node_type == code) n = k;
    ASSERT_GT(n, 2);
    const wsprof& up = steady_test::mix_at(n - 1);
    const wsprof& dn = steady_test::mix_at(n + 1);
    ASSERT_TRUE(is_defined(dn.egl));
    if (type == "bridge") {
        // within the tolerance of the search for the water surface of an energy, 0.02 ft with
        // the bridge's standard steps
        EXPECT_ABS(up.egl - dn.egl, 0.001 * 400, 0.02) << "energy lost across the bridge";
    } else {
        EXPECT_GT(up.egl, dn.egl + 0.01) << "energy lost through the culvert";
    }
    EXPECT_GT(up.wsel, steady_test::invert_at(n - 1));
    // The walk went on upstream of section 1.
    EXPECT_TRUE(is_defined(steady_test::ws_at(n - 2)));
    EXPECT_GT(steady_test::mix_at(n - 2).egl, up.egl);
}

// The node's own trace lines by level (a culvert crossing, one opening): at level 3 the start
// line, the I_OPEN line, the result line of section 1 (its station, water surface and
// energy as computed) and the exit line; at level 1 only the result line; nothing at 0.
TEST(StructureNodeOpen, TraceLinesOfOneOpening) {
    test::TempDir dir;
    {
        steady_test::run_plan(crossing_plan("culvert"), dir, [](job_c& jc) {
            jc.is_unsteady = false;
            jc.is_steady = true;
            c_job_setup();
        });
    }
    const int32_t n = test::last_node_of_type(2);
    ASSERT_GT(n, 2);
    const float ws_ds = steady_test::mix_at(n + 1).wsel;
    for (int level : {0, 1, 3}) {
        job_c jc = mod_data::job_c_sav;
        jc.log_level = level;
        jc.log_level_2 = 0;
        test::TraceUnit tu(jc);
        const test::node_answer a = test::node_again(n, ws_ds, false, &jc);
        const std::vector<std::string> got = tu.lines();
        if (level == 0) {
            EXPECT_TRUE(got.empty());
            continue;
        }
        const std::string result = " For cross section " + fmt::A(mod_data::node_a(n - 1).rs_text, 8) +
                                   " the WSEL and EG is " + fmt::F(a.calc.wsel, 10, 2) + fmt::F(a.calc.eg, 10, 2);
        const std::vector<std::string> start{"", "    <start MULTIPLE OPENING routines>", "",
                                             "        **** I_OPEN ****          INTERNAL OPENING"};
        const std::vector<std::string> end{"", result, "", "        **** EXIT I_OPEN ****"};
        if (level == 1) {
            EXPECT_TRUE(test::has_block(got, {"", result})) << level;
            EXPECT_EQ(test::count_line(got, start[1]), 0);
            EXPECT_EQ(test::count_line(got, end[3]), 0);
            continue;
        }
        ASSERT_GE(got.size(), 8u);
        EXPECT_EQ(std::vector<std::string>(got.begin(), got.begin() + 4), start);
        EXPECT_EQ(std::vector<std::string>(got.end() - 4, got.end()), end);
    }
}

TEST(StructureNodeOpen, SteadyCrossingCarriesTheProfileOn) {
    for (const auto& [type, code] : {std::pair<std::string, int>{"culvert", 2}, {"bridge", 3}}) {
        SCOPED_TRACE(type);
        check_crossing(type, code);
    }
}

// Two conveyance openings splitting a rectangular channel (0..50 ft) at station x: the
// openings end at one energy (within the 0.05 ft tolerance of the search), above the
// downstream one by the friction of their steps, and carry the node's flow together; at the
// centre the halves are mirror images and the flow splits evenly.
ib_c conveyance_node(float x, wsprof& up, wsprof& dn, int32_t& n) {
    json plan = crossing_plan("culvert");
    json s = plan["structures"][0];
    s.erase("culverts");
    s["type"] = "multiple_opening";
    s["openings"] = {{{"type", "conveyance"}, {"stagnation", {0, x, 0, x}}, {"lengths", {20, 30, 20}}},
                     {{"type", "conveyance"}, {"stagnation", {x, 50, x, 50}}, {"lengths", {20, 30, 20}}}};
    plan["structures"] = {s};
    test::TempDir dir;
    {
        steady_test::run_plan(plan, dir, [](job_c& jc) {
            jc.is_unsteady = false;
            jc.is_steady = true;
        });
    }
    n = test::last_node_of_type(4);
    if (n < 3) return ib_c{};
    up = steady_test::mix_at(n - 1);
    dn = steady_test::mix_at(n + 1);
    // The node again from section 4's computed state: the split and the openings' energies.
    const test::node_answer a = test::node_again(n, dn.wsel, true);
    EXPECT_EQ(a.ns, n - 1);
    EXPECT_ABS(a.calc.eg, up.egl, 0.01);
    EXPECT_FALSE(a.flags.warn[52]);
    return a.c;
}

// Two conveyance openings: at level 3 the node's energy line (the structure's station, the
// energy of section 1 as computed for the node) and the conveyance openings' lines; at level
// 1 with the nested traces damped, none of the node's lines (the level is lowered by one for
// the node of two openings, and once more for each opening).
TEST(StructureNodeOpen, TraceLinesOfTwoConveyanceOpenings) {
    wsprof up, dn;
    int32_t n = 0;
    conveyance_node(25.0f, up, dn, n);
    ASSERT_GT(n, 2);
    for (const auto& [level, level_2] : {std::pair<int, int>{1, 1}, {3, 0}}) {
        job_c jc = mod_data::job_c_sav;
        jc.log_level = level;
        jc.log_level_2 = level_2;
        test::TraceUnit tu(jc);
        const test::node_answer a = test::node_again(n, dn.wsel, true, &jc);
        const std::vector<std::string> got = tu.lines();
        if (level == 1) {
            EXPECT_TRUE(got.empty()) << got.size();
            continue;
        }
        const std::string lead = "For MULTIPLE OPENING " + std::string(6, ' ') + fmt::A(mod_data::node_a(n).rs_text, 8) +
                                 " the  EG  is ";
        int n_node = 0, n_conv = 0;
        for (std::size_t i = 0; i < got.size(); ++i) {
            const std::string& l = got[i];
            if (l.rfind(lead, 0) == 0) {
                ++n_node;
                ASSERT_EQ(l.size(), lead.size() + 10);
                EXPECT_ABS(std::stof(l.substr(lead.size())), a.calc.eg, 0.02);
                EXPECT_EQ(got[i - 1], "");
            }
            const std::string conv = " final upstream WSEL and EG for conveyance section is ";
            if (l.rfind(conv, 0) == 0) {
                ++n_conv;
                EXPECT_EQ(l.size(), conv.size() + 9 + 3 + 9);
                EXPECT_EQ(l.substr(conv.size() + 9, 3), "   ");
            }
        }
        EXPECT_EQ(n_node, 1);
        EXPECT_GE(n_conv, 2);
        EXPECT_EQ(test::count_line(got, "        **** I_STDSTP ****          STANDARD STEP FOR CONVEYANCE SECTION"),
                  n_conv);
        EXPECT_EQ(test::count_line(got, "    <start CONVEYANCE SECTION routines>"), n_conv);
        const std::string result = " For cross section " + fmt::A(mod_data::node_a(n - 1).rs_text, 8) +
                                   " the WSEL and EG is " + fmt::F(a.calc.wsel, 10, 2) + fmt::F(a.calc.eg, 10, 2);
        EXPECT_TRUE(test::has_block(got, {"", result, "", "        **** EXIT I_OPEN ****"}));
        EXPECT_EQ(got.back(), "        **** EXIT I_OPEN ****");
    }
}

TEST(StructureNodeOpen, ConveyanceOpeningsShareOneEnergy) {
    for (float x : {25.0f, 15.0f}) {
        SCOPED_TRACE(x);
        wsprof up, dn;
        int32_t n = 0;
        const ib_c c = conveyance_node(x, up, dn, n);
        ASSERT_GT(n, 2);
        const float q = mod_data::node_a(n).q;
        EXPECT_GT(up.egl, dn.egl);
        EXPECT_TRUE(is_defined(steady_test::ws_at(n - 2)));
        EXPECT_ABS(c.eg[0], c.eg[1], 0.05);
        EXPECT_ABS(c.q[0] + c.q[1], q, 0.01 * q);
        if (x == 25.0f) {
            EXPECT_ABS(c.q[0], 0.5 * q, 0.01 * q);
        } else {
            // The narrower opening: about its width share (30 %), not more.
            EXPECT_LE(c.q[0], 0.3f * q + 0.5f);
            EXPECT_GT(c.q[0], 0.25f * q);
        }
    }
}

// A bridge computed by its contracted-opening method (selected) in a level reach of 300 ft
// wide sections 200 ft apart, a 100 ft opening between abutments: the profile goes on from
// the approach section two nodes above the bridge at the method's own approach water
// surface. Truth: the bridge node computed again from the profile's section below it returns
// the approach section's block and moves the node index by two, and the profile holds that
// water surface at the approach section (the walk does not step onto it again from section
// 1), with section 1 at the bridge's answer.
TEST(StructureNodeOpen, ContractedOpeningAnswerEndsAtTheApproachSection) {
    const double q = 2000, width = 300;
    const json xs = steady_test::rect_sections(7, 200, 0.0, 100, width, 0.03, 2600);
    json plan = steady_test::plan_json(json::array({json{
        {"name", "Creek"},
        {"reaches", {steady_test::reach_json("Main", q, steady_test::flow_end(q), steady_test::stage_end(105.0), xs)}}}}));
    plan["structures"] = {{{"type", "bridge"},
                           {"name", "Deck"},
                           {"river", "Creek"},
                           {"reach", "Main"},
                           {"station", "1700"},
                           {"weir", {{"coefficient", 2.6}, {"crest", {{0, 140.0}, {width, 140.0}}}}},
                           {"low_chord", {{0, 130.0}, {width, 130.0}}},
                           {"bridge_width", 30},
                           {"low_flow_method", 3},
                           {"contracted_opening",
                            {{"reals", {100, 0, 140, 140, 100, 100, 2, 2, 0, 0, 30, 30, 0, 0, 0, 0, 0, 0, 0}},
                             {"integers", {1, 1}},
                             {"flags", {false, false, false, false, false, true, false, false, false, false, false, false}}}}}};
    test::TempDir dir;
    {
        steady_test::run_plan(plan, dir, [](job_c& jc) {
            jc.is_unsteady = false;
            jc.is_steady = true;
        });
    }
    const int32_t n = test::last_node_of_type(3);
    ASSERT_GT(n, 3);
    const float ws_app = steady_test::ws_at(n - 2);
    const test::node_answer a = test::node_again(n, steady_test::ws_at(n + 1), false);
    EXPECT_EQ(a.ns, n - 2);
    EXPECT_EQ(a.calc.wsel, ws_app);
    EXPECT_EQ(a.known.wsel, ws_app);
    EXPECT_TRUE(is_defined(steady_test::ws_at(n - 1)));
    // A later profile whose section below the bridge still holds this profile's water
    // surface (one computed after the bridge, as a supercritical profile computes it): the
    // method has no exit water surface of its profile and is not computed; the node ends at
    // section 1.
    job_c later = mod_data::job_c_sav;
    later.npr += 1;
    const test::node_answer b = test::node_again(n, steady_test::ws_at(n + 1), false, &later);
    EXPECT_EQ(b.ns, n - 1);
}

}  // namespace
}  // namespace wep
