// The given headwater sections of a lateral structure, built by the plan builder and read back
// through the engine's readers: the section before the structure and those after it down the
// reach, each at its crest station; the tailwater points at the same stations (a tailwater
// reach's sections from the one at the structure on, else copies of the headwater sections).
// Bad lists are refused with the JSON path. Truth: the description, located in the node list
// the engine read.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "planbuilder/description.h"
#include "planbuilder/plan_model.h"
#include "state/lateral_structure.h"
#include "state/mod_data.h"
#include "test_util.h"
#include "tools/engine_read.h"
#include "tools/network_descriptions.h"

namespace pb = wep::planbuilder;
using nlohmann::json;
using namespace wep::test::networks;

namespace {

// Main/Upper: stations 6000 .. 1000; Side/Lower: 4000 .. 1000. The structure sits between
// 4000 and 3000 of the main river, its crest 100 ft long.
json lateral_desc(const json& extra) {
    json lat{{"type", "lateral"},
             {"name", "Bank"},
             {"river", "Main"},
             {"reach", "Upper"},
             {"station", "3500"},
             {"weir", {{"coefficient", 2.6}, {"crest", {{0, 30}, {50, 30}, {100, 30}}}}}};
    lat.update(extra);
    return json{{"rivers",
                 {river("Main", {reach("Upper", 10, 6, flow_bc(), normal_bc())}),
                  river("Side", {reach("Lower", 9, 4, flow_bc(), normal_bc(), 5)})}},
                {"structures", {lat}},
                {"simulation", sim()}};
}

}  // namespace

TEST(PlanBuilderLateralSections, EngineReadsTheGivenSections) {
    struct Case {
        const char* what;
        json extra;
        std::vector<float> sta;
        std::vector<std::string> hw, tw_river_reach_station;
    };
    const std::vector<std::string> main3{"4000", "3000", "2000"};
    const Case cases[] = {
        {"default: the crest's ends", json::object(), {0, 100}, {"4000", "3000"}, {"Main", "Upper", "4000", "3000"}},
        {"three sections, tailwater outside", json{{"headwater_stations", {0, 40, 100}}}, {0, 40, 100}, main3,
         {"Main", "Upper", "4000", "3000", "2000"}},
        {"three sections, tailwater reach",
         json{{"headwater_stations", {-10, 60, 110}},
              {"tailwater", {{"river", "Side"}, {"reach", "Lower"}, {"station", "4000"}}}},
         {-10, 60, 110},
         main3,
         {"Side", "Lower", "4000", "3000", "2000"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        wep::test::read_through_engine(lateral_desc(c.extra));
        ASSERT_EQ(wep::mod_data::l_weir_i_a.ubound(), 1);
        const wep::l_weir_i& lw = wep::mod_data::l_weir_i_a(1);
        const auto n = static_cast<int>(c.sta.size());
        ASSERT_EQ(lw.hw.num, n);
        ASSERT_EQ(lw.tw.num, n);
        const std::string& tr = c.tw_river_reach_station[0];
        const std::string& tre = c.tw_river_reach_station[1];
        for (int i = 1; i <= n; ++i) {
            SCOPED_TRACE(i);
            const auto k = static_cast<std::size_t>(i - 1);
            EXPECT_EQ(lw.hw.node_a(i), wep::test::section_node("Main", "Upper", c.hw[k]));
            EXPECT_FLOAT_EQ(lw.hw.sta_a(i), c.sta[k]);
            EXPECT_EQ(lw.tw.node_a(i), wep::test::section_node(tr, tre, c.tw_river_reach_station[k + 2]));
            EXPECT_FLOAT_EQ(lw.tw.sta_a(i), c.sta[k]);
        }
    }
}

// Bad lists are refused before anything is written, naming the offending value.
TEST(PlanBuilderLateralSections, BadListsAreRefused) {
    struct Case {
        const char* what;
        json extra;
        std::string field;
    };
    const Case cases[] = {
        {"one station", json{{"headwater_stations", {0}}}, "structures[0].headwater_stations"},
        {"not rising", json{{"headwater_stations", {0, 60, 60, 100}}}, "structures[0].headwater_stations[2]"},
        {"short of the crest", json{{"headwater_stations", {0, 60, 90}}}, "structures[0].headwater_stations"},
        {"with the walk", json{{"headwater_stations", {0, 100}}, {"walk_sections", true}},
         "structures[0].headwater_stations"},
        {"past the reach's end", json{{"headwater_stations", {0, 20, 40, 60, 80, 100}}},
         "structure \"Bank\".headwater_stations"},
        {"past the tailwater reach's end",
         json{{"headwater_stations", {0, 40, 70, 100}},
              {"tailwater", {{"river", "Side"}, {"reach", "Lower"}, {"station", "3000"}}}},
         "structure \"Bank\".headwater_stations"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            pb::build_model(pb::parse_description(lateral_desc(c.extra)));
            ADD_FAILURE() << "accepted";
        } catch (const pb::DescriptionError& e) {
            EXPECT_EQ(e.field(), c.field) << e.what();
        }
    }
}

// A simple connection: the weir record the engine reads carries the switch and the three
// values as described (metric values converted by the engine's readers are not involved: the
// plan is in feet); bad uses are refused with the JSON path.
TEST(PlanBuilderLateralSections, SimpleConnectionReadBackAndRefusals) {
    auto desc = [](const json& simple, const json& extra) {
        json d = lateral_desc(json{{"to", "Pond"}, {"walk_sections", true}});
        d["storage_areas"] = json::array({json{{"name", "Pond"}, {"curve", {{20, 0}, {40, 2000}}}, {"initial_elevation", 25}}});
        d["structures"][0]["weir"]["simple"] = simple;
        d["structures"][0].update(extra);
        return d;
    };
    const json simple{{"positive", 0.25}, {"negative", 0.125}, {"min_elevation", 27.5}};
    wep::test::read_through_engine(desc(simple, json::object()));
    ASSERT_EQ(wep::mod_data::l_weir_i_a.ubound(), 1);
    const wep::l_weir_i& lw = wep::mod_data::l_weir_i_a(1);
    EXPECT_TRUE(lw.is_weir_line2);
    const wep::weir_i& w = wep::mod_data::weir_i_a(lw.nw);
    EXPECT_TRUE(w.is_line2);
    EXPECT_EQ(w.simple_c_pos, 0.25f);
    EXPECT_EQ(w.simple_c_neg, 0.125f);
    EXPECT_EQ(w.simple_el_min, 27.5f);

    struct Case {
        const char* what;
        json simple, extra;
        std::string field;
    };
    const Case cases[] = {
        {"negative share", json{{"positive", -0.1}, {"negative", 0.1}, {"min_elevation", 27}}, json::object(),
         "structures[0].weir.simple.positive"},
        {"no minimum", json{{"positive", 0.1}, {"negative", 0.1}}, json::object(), "structures[0].weir.simple.min_elevation"},
        {"given sections", simple, json{{"walk_sections", false}}, "structures[0].weir.simple"},
        {"with gates", simple,
         json{{"gates", json::array({json{{"name", "G"}, {"width", 2}, {"height", 2}, {"sill", 26}, {"stations", {50}}}})}},
         "structures[0].gates"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            pb::build_model(pb::parse_description(desc(c.simple, c.extra)));
            ADD_FAILURE() << "accepted";
        } catch (const pb::DescriptionError& e) {
            EXPECT_EQ(e.field(), c.field) << e.what();
        }
    }
    // Without a storage area to run into.
    json out = lateral_desc(json{{"walk_sections", true}});
    out["structures"][0]["weir"]["simple"] = simple;
    try {
        pb::build_model(pb::parse_description(out));
        ADD_FAILURE() << "accepted";
    } catch (const pb::DescriptionError& e) {
        EXPECT_EQ(e.field(), "structures[0].weir.simple") << e.what();
    }
}
