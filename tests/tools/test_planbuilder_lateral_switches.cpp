// The side switches of lateral-structure records written by the plan builder, as the
// engine's geometry reader derives them: one structure per plan, each switch compared
// with what the description says of the structure's two sides (truth: the description:
// where its `to`, `tailwater`, `tailwater_2d` and stage keys send the flow; a lateral
// structure's tailwater points take the headwater stations, the crest's two ends by default).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "state/lateral_structure.h"
#include "state/mod_data.h"
#include "state/node.h"
#include "test_util.h"
#include "planbuilder/description.h"
#include "planbuilder/plan_model.h"
#include "tools/engine_read.h"
#include "tools/network_descriptions.h"

namespace {

using nlohmann::json;
using namespace wep::test::networks;

// A reach of five rectangular sections 50 ft wide, stations 2000 .. 0, a pond and a 2D
// area of 1000 x 500 ft; the lateral structure `lat` sits at station 1750.
json side_plan(const json& lat) {
    json xs = json::array();
    for (int i = 0; i < 5; ++i) {
        json x = rect(std::to_string(2000 - 500 * i), 100 - 0.5 * i, i < 4 ? 500 : 0, 50);
        x["shape"]["height"] = 12;
        xs.push_back(x);
    }
    const json area{{"rectangle", {0, 0, 1000, 500}},
                    {"cell_size", 100},
                    {"terrain", {{"plane", {{"elevation", 100.0}, {"slope_x", 0.0}, {"slope_y", 0.0}}}}},
                    {"mannings_n", 0.04}};
    return json{{"stem", "sides"},
                {"storage_areas",
                 {{{"name", "Pond"}, {"area", 50}, {"min_elevation", 95}},
                  {{"name", "Field"}, {"initial_elevation", 100.0}, {"area_2d", area}}}},
                {"rivers", {river("Creek", {json{{"name", "Main"}, {"initial_flow", 200}, {"cross_sections", xs},
                                                 {"upstream", {{"type", "flow_hydrograph"}, {"series", {{0, 200}, {5, 300}, {24, 300}}}}},
                                                 {"downstream", normal_bc()}}})}},
                {"structures", {lat}},
                {"simulation", sim()}};
}

json lateral(const json& extra) {
    json lat{{"type", "lateral"}, {"name", "Side"}, {"river", "Creek"}, {"reach", "Main"}, {"station", "1750"},
             {"weir", {{"coefficient", 2.0}, {"crest", {{0, 104}, {200, 104}}}}}};
    lat.update(extra);
    return lat;
}

// The switches the reader derives, in the order of a table row.
constexpr int num_switches = 13;
using Switches = std::array<bool, num_switches>;
constexpr std::array<const char*, num_switches> switch_names = {
    "is_hw_river", "is_hw_area", "is_hw_sa",     "is_hw_2d",   "is_tw_sa",  "is_tw_2d",      "is_same_area",
    "is_area_pair", "is_lat_stage", "is_weir_only", "is_tw_out", "has_tw_pt", "is_tw_pt_river"};

Switches of(const wep::l_weir_i& r) {
    return {r.is_hw_river, r.is_hw_area,   r.is_hw_sa,     r.is_hw_2d,    r.is_tw_sa,  r.is_tw_2d,  r.is_same_area,
            r.is_area_pair, r.is_lat_stage, r.is_weir_only, r.is_tw_out, r.has_tw_pt, r.is_tw_pt_river};
}

void expect_switches(const Switches& got, const Switches& want) {
    for (std::size_t k = 0; k < got.size(); ++k) EXPECT_EQ(got[k], want[k]) << switch_names[k];
}

// The one lateral-structure record the engine read.
const wep::l_weir_i* the_record() {
    for (int n = 1; n <= wep::mod_data::node_a.ubound(); ++n)
        if (wep::mod_data::node_a(n).node_type == 6) return &wep::mod_data::l_weir_i_a(wep::mod_data::node_a(n).type_pt);
    return nullptr;
}

TEST(PlanBuilderLateralSwitches, SidesAsTheDescriptionPlacesThem) {
    const json culvert{{"name", "Pipe"}, {"shape", "circular"}, {"rise", 3}, {"length", 40},
                       {"inverts", {100.5, 100}}, {"stations", {{100, 100}}}};
    struct Case {
        const char* what;
        json lat;
        Switches want;
    } cases[] = {
        {"into a storage area", lateral({{"to", "Pond"}}), {true, false, false, false, true, false, false, false, false, false, false, true, true}},
        {"out of the model", lateral(json::object()), {true, false, false, false, false, false, false, false, false, false, true, true, true}},
        {"into a reach with its stations",
         lateral({{"tailwater", {{"river", "Creek"}, {"reach", "Main"}, {"station", "1000"}}},
                  {"headwater_stations", {0, 200}}}),
         {true, false, false, false, false, false, false, false, false, false, false, true, true}},
        {"into a 2D area, flow",
         lateral({{"to", "Field"}, {"tailwater_2d", {{"from", {0, 300}}, {"to", {0, 200}}}}}),
         {true, false, false, false, false, true, false, false, false, false, false, true, false}},
        {"into a 2D area, stage, weir only",
         lateral({{"to", "Field"}, {"tailwater_2d", {{"from", {0, 300}}, {"to", {0, 200}}, {"stage", true}}}}),
         {true, false, false, false, false, true, false, false, true, true, false, true, false}},
        {"into a 2D area, stage, with a culvert",
         lateral({{"to", "Field"}, {"culverts", {culvert}}, {"tailwater_2d", {{"from", {0, 300}}, {"to", {0, 200}}, {"stage", true}}}}),
         {true, false, false, false, false, true, false, false, true, false, false, true, false}},
        {"storage area into a 2D area",
         json{{"type", "connection"}, {"name", "Link"}, {"from", "Pond"}, {"to", "Field"},
              {"weir", {{"coefficient", 2.6}, {"crest", {{0, 105.0}, {100, 105.0}}}}},
              {"tailwater_2d", {{"from", {0, 300}}, {"to", {0, 200}}}}},
         {false, true, true, false, false, true, false, true, false, false, false, true, false}},
        {"2D area into a storage area",
         json{{"type", "connection"}, {"name", "Link"}, {"from", "Field"}, {"to", "Pond"},
              {"weir", {{"coefficient", 2.6}, {"crest", {{0, 105.0}, {100, 105.0}}}}},
              {"headwater_2d", {{"from", {0, 300}}, {"to", {0, 200}}}}},
         {false, true, false, true, true, false, false, true, false, false, false, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        wep::test::read_through_engine(side_plan(c.lat));
        const wep::l_weir_i* r = the_record();
        ASSERT_NE(r, nullptr);
        expect_switches(of(*r), c.want);
        // Ratio interpolation of the tailwater follows a tailwater reach or tailwater points.
        EXPECT_EQ(r->is_tw_ratio, c.want[11]) << "is_tw_ratio";
        // The per-segment lists of sides in different places, one per segment between points.
        EXPECT_EQ(r->hw.seg_a.size(), std::max(r->hw.num - 1, 0));
        EXPECT_EQ(r->hw.cell0_a.size(), std::max(r->hw.num - 1, 0));
        if (c.want[11]) {
            EXPECT_EQ(r->tw.seg_a.size(), r->tw.num - 1);
        }
    }
}

// A connection from the 2D area "Field" to itself along x = 500 ft: the crest switch of its
// record (carried by the area's own equations) as the key `internal_2d.by_2d_equations` gives
// it, off when the key is absent (truth: the description); a value that is not true or false
// is refused naming the key.
TEST(PlanBuilderLateralSwitches, CrestOfAStructureInsideOneAreaCarriedByThe2dEquations) {
    auto inside = [](const json& line) {
        return json{{"type", "connection"}, {"name", "Levee"}, {"from", "Field"}, {"to", "Field"},
                    {"weir", {{"coefficient", 2.6}, {"crest", {{0, 105.0}, {500, 105.0}}}}},
                    {"internal_2d", line}};
    };
    const json line{{"from", {500, 0}}, {"to", {500, 500}}};
    struct Case {
        const char* what;
        json extra;
        bool want;
    } cases[] = {
        {"no key", json::object(), false},
        {"true", {{"by_2d_equations", true}}, true},
        {"false", {{"by_2d_equations", false}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        json l = line;
        l.update(c.extra);
        wep::test::read_through_engine(side_plan(inside(l)));
        const wep::l_weir_i* r = the_record();
        ASSERT_NE(r, nullptr);
        EXPECT_TRUE(r->is_same_area);
        EXPECT_EQ(r->lat_stage_req(), c.want);
        EXPECT_FALSE(r->is_lat_stage);
    }
    json l = line;
    l["by_2d_equations"] = 1;
    try {
        wep::planbuilder::parse_description(side_plan(inside(l)));
        ADD_FAILURE() << "accepted";
    } catch (const wep::planbuilder::DescriptionError& e) {
        EXPECT_EQ(e.field(), "structures[0].internal_2d.by_2d_equations") << e.what();
    }
}

// The matrix profile as the host writes it: a connection from the pond into the reach writes
// the pond's diagonal alone (its row and column couple no reach unknown, and the reach's rows
// keep their own bands), while a lateral structure from the reach into the pond couples the
// rows of its headwater segments with the pond's stage both ways.
TEST(PlanBuilderLateralSwitches, MatrixProfileOfAStorageAreaAndAReach) {
    namespace pb = wep::planbuilder;
    const json out{{"type", "connection"}, {"name", "Link"}, {"from", "Pond"},
                   {"tailwater", {{"river", "Creek"}, {"reach", "Main"}, {"station", "1500"}}},
                   {"weir", {{"coefficient", 2.6}, {"crest", {{0, 105.0}, {100, 105.0}}}}}};
    const pb::PlanModel from = pb::build_model(pb::parse_description(side_plan(out)));
    const int rs = from.irowzsa.at(0);
    ASSERT_GT(rs, 0);
    for (const auto& [i, j] : from.written)
        if (i == rs || j == rs) {
            EXPECT_EQ(i, j) << "element (" << i << "," << j << ") couples the pond";
        }
    EXPECT_EQ(from.written.count({rs, rs}), 1u);
    // the reach's segment rows: continuity row r over columns r-1 .. r+2, momentum row r+1 likewise
    for (std::size_t p = 0; p + 1 < from.irowz.size(); ++p)
        for (int i : {from.irowz[p], from.irowz[p] + 1})
            for (int c = from.irowz[p] - 1; c <= from.irowz[p] + 2; ++c) EXPECT_EQ(from.written.count({i, c}), 1u);

    const pb::PlanModel into = pb::build_model(pb::parse_description(side_plan(lateral({{"to", "Pond"}}))));
    const int rt = into.irowzsa.at(0);
    int row_to_pond = 0, pond_to_row = 0;
    for (const auto& [i, j] : into.written) {
        row_to_pond += j == rt && i != rt ? 1 : 0;
        pond_to_row += i == rt && j != rt ? 1 : 0;
    }
    EXPECT_GT(row_to_pond, 0);
    EXPECT_GT(pond_to_row, 0);
}

}  // namespace
