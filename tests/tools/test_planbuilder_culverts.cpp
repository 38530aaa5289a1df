// Culvert crossings written by the plan builder read back through the engine's reader,
// field by field against the description: one group of each of the nine barrel shapes
// (fill, bottom n, control option and tolerance included) under a road weir whose crest is
// the ground of the crossing's internal sections, and flap
// gates on the culverts of an inline structure.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "state/bridge_culvert_weir.h"
#include "state/inline_structure.h"
#include "state/mod_data.h"
#include "state/node.h"
#include "state/xs_record.h"
#include "tools/engine_read.h"
#include "tools/network_descriptions.h"

using nlohmann::json;
using wep::test::read_through_engine;
using namespace wep::test::networks;

namespace {

// The two vertical ends at stations 0 and 40 rise 6 ft above the level road, so crest(105) runs
// 111, 105, 105, 111.
json crest(double z) { return json::array({{0, z + 6}, {0.0, z}, {40, z}, {40, z + 6}}); }

// One row gives both the input and the expected values: group_json writes it into the description,
// and the nine-shape test compares the engine's record with it. A fill or bottom_n of 0 means the
// key is left out and the engine's matching flag must read false.
struct group_case {
    const char* shape;
    int code;
    double rise, span;
    int control;  // 0 computed, 1 inlet, 2 outlet
    double fill, bottom_depth, bottom_n;
};
// The order matters: the row index sets each group's name, barrel count, stations, invert and
// chart, and the flap-gate tests take the box as groups[1]. The circular row repeats its rise as
// span, because that is the span expected back although none is written.
const group_case groups[] = {
    {"circular", 1, 3.0, 3.0, 0, 0.0, 0.0, 0.0},    {"box", 2, 4.0, 6.0, 1, 0.5, 0.0, 0.0},
    {"pipe_arch", 3, 2.25, 3.0, 2, 0.0, 0.5, 0.03}, {"ellipse", 4, 3.0, 4.0, 0, 0.0, 0.0, 0.0},
    {"semi_ellipse", 5, 2.0, 4.0, 0, 0.0, 0.0, 0.0}, {"semicircle", 6, 2.0, 4.0, 0, 0.0, 0.0, 0.0},
    {"low_profile_arch", 7, 2.0, 6.0, 0, 0.0, 0.0, 0.0}, {"arch", 8, 3.0, 21.0, 0, 0.0, 0.0, 0.0},  // an arch span the size tables hold (20.083 to 35.333 ft)
    {"table", 9, 2.0, 2.0, 0, 0.0, 0.0, 0.0},
};
// Indexed by group_case::control, the same number the engine's control_mode is compared with, so
// the order must stay.
const char* const controls[] = {"computed", "inlet", "outlet"};

// Values vary with i so that a group read into the wrong place shows up: group 3 is named G3, has
// two barrels, an upstream invert of 98.43 and chart 4.
json group_json(const group_case& k, int i) {
    json g = {{"name", std::string("G") + std::to_string(i)},
              {"shape", k.shape},
              {"barrels", 1 + i % 2},
              {"rise", k.rise},
              {"span", k.span},
              {"length", 60},
              {"inverts", {98.4 + 0.01 * i, 98.2}},
              {"control", controls[k.control]},
              {"tolerance", 0.02},
              {"chart", 1 + i},
              {"scale", 1}};
    json st = json::array();
    // One upstream and downstream station pair per barrel, so the count must follow "barrels".
    // Groups start 4 ft apart and barrels 1 ft apart: i = 1 gives 6/6.5 and 7/7.5, and the last
    // group, i = 8, gives 34/34.5, still inside the 40 ft road.
    for (int b = 0; b < 1 + i % 2; ++b) st.push_back({2.0 + 4 * i + b, 2.5 + 4 * i + b});
    g["stations"] = st;
    if (k.shape == std::string("circular")) g.erase("span");
    if (k.fill > 0) g["fill"] = k.fill;
    // The depth comes first, then the n value; the pipe arch writes 0.5, 0.03.
    if (k.bottom_n > 0) g["bottom_n"] = {k.bottom_depth, k.bottom_n};
    if (k.code == 9) g["table"] = {{0, 0, 0, 2, 0}, {1, 2, 4, 2, 0.5}, {2, 4, 6, 2, 1}};
    return g;
}

// Four sections at stations 4000 to 1000, so a structure at 2500 falls between the second and the
// third. The last section has no reach below it and gets length 0.
json plan(const json& structure) {
    json xs = json::array();
    for (int i = 0; i < 4; ++i) {
        json x = rect(std::to_string(4000 - 1000 * i), 100 - 0.5 * i, i < 3 ? 1000 : 0, 40);
        x["shape"]["height"] = 10;
        xs.push_back(x);
    }
    return json{{"rivers", {river("Creek", {json{{"name", "Main"}, {"initial_flow", 200}, {"cross_sections", xs},
                                                  {"upstream", {{"type", "flow_hydrograph"}, {"series", {{0, 200}, {5, 400}, {24, 400}}}}},
                                                  {"downstream", normal_bc()}}})}},
                {"structures", {structure}},
                {"simulation", sim()}};
}

}  // namespace

TEST(PlanBuilderCulverts, NineShapesReadBackFieldByField) {
    json cs = json::array();
    for (int i = 0; i < 9; ++i) cs.push_back(group_json(groups[i], i));
    read_through_engine(plan({{"type", "culvert"}, {"name", "Crossing"}, {"river", "Creek"}, {"reach", "Main"},
                              {"station", "2500"}, {"weir", {{"coefficient", 2.8}, {"crest", crest(105)}}},
                              {"culverts", cs}}));
    using wep::mod_data::clvrt_i_a;
    using wep::mod_data::cuv_i_a;
    // The crossing's two internal sections carry the road: the channel (invert near 99) is
    // filled up to the crest at 105 across the crest's 0..40 ft.
    int faces = 0;
    // Each type 2 node holds its two internal sections at consecutive indices from nxs.
    for (int n = 1; n <= wep::mod_data::node_a.ubound(); ++n) {
        const wep::node& nd = wep::mod_data::node_a(n);
        if (nd.node_type != 2) continue;
        for (int j = 0; j < 2; ++j, ++faces) {
            auto xs = std::make_unique<wep::xs_i>();
            wep::md_nxs_i(n, nd.nxs + j, *xs);
            // A section without points would keep this start value and fail the comparison with
            // 105.
            float low = 1e30f;
            for (int k = 1; k <= xs->se.num; ++k) low = std::min(low, xs->se.el(k));
            EXPECT_FLOAT_EQ(low, 105.0f) << "face " << j;
        }
    }
    // Without this count the checks in the loop would pass unrun if no type 2 node existed.
    EXPECT_EQ(faces, 2);
    ASSERT_GE(cuv_i_a.ubound(), 1);
    const wep::cuv_i& c = cuv_i_a(1);
    // An assertion that stops the test, since the loop below reads nine consecutive records from
    // nclv on, in the order of the description.
    ASSERT_EQ(c.num_clv, 9);
    for (int i = 0; i < 9; ++i) {
        const group_case& k = groups[i];
        const wep::clvrt_i& g = clvrt_i_a(c.nclv + i);
        SCOPED_TRACE(k.shape);
        EXPECT_EQ(g.shape, k.code);
        EXPECT_EQ(g.num_barrel, 1 + i % 2);
        // Two characters hold the whole name, as i stays below 10; whatever follows them in the
        // stored name is ignored.
        EXPECT_EQ(g.name.substr(0, 2), "G" + std::to_string(i));
        EXPECT_FLOAT_EQ(g.rise, static_cast<float>(k.rise));
        EXPECT_FLOAT_EQ(g.span, static_cast<float>(k.span));
        EXPECT_EQ(g.control_mode, k.control);
        EXPECT_EQ(g.chart, 1 + i);
        EXPECT_EQ(g.is_filled, k.fill > 0);
        if (k.fill > 0) {
            EXPECT_FLOAT_EQ(g.depth_fill, static_cast<float>(k.fill));
            // The effective rise is what the fill leaves open: for the box 4 - 0.5 = 3.5.
            EXPECT_FLOAT_EQ(g.rise_eff, static_cast<float>(k.rise - k.fill));
        }
        EXPECT_EQ(g.is_mann_bottom, k.bottom_n > 0);
        if (k.bottom_n > 0) {
            EXPECT_FLOAT_EQ(g.mann_n_bottom, static_cast<float>(k.bottom_n));
            EXPECT_FLOAT_EQ(g.depth_n_bottom, static_cast<float>(k.bottom_depth));
        }
        EXPECT_FLOAT_EQ(g.el_tol, 0.02f);
        EXPECT_FLOAT_EQ(g.inv_us, static_cast<float>(98.4 + 0.01 * i));
        EXPECT_FLOAT_EQ(g.sta_us(1), static_cast<float>(2.0 + 4 * i));
        EXPECT_FLOAT_EQ(g.sta_ds(1), static_cast<float>(2.5 + 4 * i));
        if (k.code == 9) {
            const wep::clvrt_tab& t = wep::mod_data::clvrt_tab_a(g.ntab);
            ASSERT_EQ(t.num_row, 3);
            // Indices count from 1: the second value of the second row is 2, the third value of
            // the third row is 6.
            EXPECT_FLOAT_EQ(t.tab_col(2, 2), 2.0f);
            EXPECT_FLOAT_EQ(t.tab_col(3, 3), 6.0f);
        }
    }
}

// An inline structure is a type 5 node whose type_pt leads to the record with two separate flags:
// "positive" sets no_pos, "reverse" sets no_neg, "both" sets the two. The plan is read anew for
// each setting, and the flags are checked before the next reading.
TEST(PlanBuilderCulverts, FlapGatesOfInlineCulverts) {
    const struct { const char* flap; bool pos, neg; } cases[] = {
        {"none", false, false}, {"positive", true, false}, {"reverse", false, true}, {"both", true, true}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.flap);
        read_through_engine(plan({{"type", "inline"}, {"name", "Mill dam"}, {"river", "Creek"}, {"reach", "Main"},
                                  {"station", "2500"}, {"weir", {{"coefficient", 3.1}, {"crest", crest(102)}}},
                                  {"flap_gates", k.flap}, {"culverts", {group_json(groups[1], 1)}}}));
        int seen = 0;
        for (int n = 1; n <= wep::mod_data::node_a.ubound(); ++n) {
            const wep::node& nd = wep::mod_data::node_a(n);
            if (nd.node_type != 5) continue;
            const auto& iw = wep::mod_data::i_weir_i_a(nd.type_pt);
            EXPECT_EQ(iw.is_clv_no_pos, k.pos);
            EXPECT_EQ(iw.is_clv_no_neg, k.neg);
            ++seen;
        }
        EXPECT_EQ(seen, 1);
    }
}

// The same key is accepted on the inline structure above, so the refusal depends on the
// structure's type. It comes from parse_description, before a model is built or the engine reads
// anything. The description is made outside the EXPECT_THROW, so an exception while composing it
// cannot pass for the refusal.
TEST(PlanBuilderCulverts, FlapGatesRejectedOnACrossing) {
    json d = plan({{"type", "culvert"}, {"name", "Crossing"}, {"river", "Creek"}, {"reach", "Main"}, {"station", "2500"},
                   {"weir", {{"coefficient", 2.8}, {"crest", crest(105)}}}, {"flap_gates", "both"},
                   {"culverts", {group_json(groups[1], 1)}}});
    EXPECT_THROW(wep::planbuilder::parse_description(d), std::exception);
}
