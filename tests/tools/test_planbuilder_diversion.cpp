// The diversion of a lateral structure, built by the plan builder and read back through
// the engine's readers: the geometry file's diversion rule and the table file's
// connection hold the places and the fraction of the description; bad diversions are
// refused with the JSON path. Truth: the description, located in the node list the engine
// read (river, reach and station of each node).
#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "core/text.h"
#include "planbuilder/description.h"
#include "planbuilder/plan_model.h"
#include "state/mod_data.h"
#include "state/network_unknowns.h"
#include "state/node.h"
#include "state/reach_records.h"
#include "state/topology.h"
#include "state/unsteady_series.h"
#include "test_util.h"
#include "tools/engine_read.h"
#include "tools/network_descriptions.h"

namespace pb = wep::planbuilder;
using nlohmann::json;
using namespace wep::test::networks;

namespace {

json place(const std::string& river, const std::string& reach, const std::string& station) {
    return json{{"river", river}, {"reach", reach}, {"station", station}};
}

// Main/Upper: stations 6000 .. 1000; Canal/Cut: 4000 .. 1000. The diversion sits
// between 4000 and 3000 of the main river.
json diversion_desc(const json& diversion, const std::string& type = "lateral") {
    return json{{"rivers",
                 {river("Main", {reach("Upper", 10, 6, flow_bc(), normal_bc())}),
                  river("Canal", {reach("Cut", 9, 4, flow_bc(), normal_bc(), 5)})}},
                {"structures",
                 {{{"type", type},
                   {"name", "Split"},
                   {"river", "Main"},
                   {"reach", "Upper"},
                   {"station", "3500"},
                   {"weir", {{"coefficient", 2.6}, {"crest", {{0, 30}, {100, 30}}}}},
                   {"diversion", diversion}}}},
                {"simulation", sim()}};
}

json good_diversion() {
    return json{{"tributary", place("Canal", "Cut", "4000")}, {"outlet", place("Canal", "Cut", "3000")}, {"fraction", 0.25}};
}

int node_of(const std::string& river, const std::string& reach, const std::string& station) {
    return wep::test::section_node(river, reach, station);
}

}  // namespace

// The geometry file's diversion rule names the main-stem sections around the structure
// and the outlet segment's two sections, with the fraction; the table file's connection
// of the structure is a fraction diversion between the main stem's upstream section, the
// tributary and the outlet.
TEST(PlanBuilderDiversion, EngineReadsTheRuleAndTheConnection) {
    wep::test::read_through_engine(diversion_desc(good_diversion()));
    using wep::mod_data::old_river;
    ASSERT_TRUE(wep::mod_data::is_old_river);
    const int main_up = node_of("Main", "Upper", "4000"), main_dn = node_of("Main", "Upper", "3000");
    const int out_up = node_of("Canal", "Cut", "3000"), out_dn = node_of("Canal", "Cut", "2000");
    const int trib = node_of("Canal", "Cut", "4000");
    ASSERT_TRUE(main_up && main_dn && out_up && out_dn && trib);
    EXPECT_EQ(old_river.node_div_us, main_up);
    EXPECT_EQ(old_river.node_div_ds, main_dn);
    EXPECT_EQ(old_river.node_out_us, out_up);
    EXPECT_EQ(old_river.node_out_ds, out_dn);
    EXPECT_FLOAT_EQ(old_river.frac, 0.25f);
    EXPECT_TRUE(old_river.is_active);
    EXPECT_EQ(wep::mod_data::node_a(wep::mod_data::old_river_node_pt).node_type, 6);

    ASSERT_EQ(wep::mod_ibc::nibc, 1);
    const wep::ibc_con_rec& c = wep::varo_ibc::ibc_con(1);
    EXPECT_EQ(c.ibc_kind, 18);
    EXPECT_EQ(c.elem_up, wep::mod_tepo::node2ics(main_up));
    EXPECT_EQ(c.elem_aux, wep::mod_tepo::node2ics(trib));
    EXPECT_EQ(c.elem_dn, wep::mod_tepo::node2ics(out_up));
    EXPECT_FLOAT_EQ(c.ratio, 0.25f);
    EXPECT_EQ(c.node_num, wep::mod_data::old_river_node_pt);
    EXPECT_EQ(wep::mod_ccomp::sky_profile_problem(), "");
}

// The diversion series goes to the unsteady file's diversion block: the engine reads the
// points and the mode switches as described, for each mode; without a series the block is off.
TEST(PlanBuilderDiversion, EngineReadsTheDiversionSeries) {
    struct Case {
        const char* mode;
        bool flow_then_fraction, flow, fraction;
    };
    const Case cases[] = {{"fraction", false, false, true}, {"flow", false, true, false},
                          {"flow_then_fraction", true, false, false}};
    const double pts[4][3] = {{0, 120, 0.2}, {1.5, 150, 0.25}, {3, 180, 0.3}, {4, 90, 0.35}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        json dv = good_diversion();
        dv["mode"] = c.mode;
        dv["switch_time"] = 2.5;
        for (const auto& p : pts) dv["series"].push_back({p[0], p[1], p[2]});
        wep::test::read_through_engine(diversion_desc(dv));
        const auto& h = wep::mod_un_data::hydro_old_river;
        ASSERT_TRUE(wep::mod_un_data::is_old_river_hydro);
        ASSERT_EQ(h.num_pt, 4);
        for (int k = 1; k <= 4; ++k) {
            EXPECT_FLOAT_EQ(h.time_a(k), static_cast<float>(pts[k - 1][0]));
            EXPECT_FLOAT_EQ(h.flow_a(k), static_cast<float>(pts[k - 1][1]));
            EXPECT_FLOAT_EQ(h.stage_a(k), static_cast<float>(pts[k - 1][2]));
        }
        EXPECT_EQ(h.is_stage_flow, c.flow_then_fraction);
        EXPECT_EQ(h.is_flow, c.flow);
        EXPECT_EQ(h.is_stage, c.fraction);
        EXPECT_FLOAT_EQ(h.time_switch, 2.5f);
    }
    wep::test::read_through_engine(diversion_desc(good_diversion()));
    EXPECT_FALSE(wep::mod_un_data::is_old_river_hydro);
}

// Bad diversions are refused before anything is written, naming the offending value.
TEST(PlanBuilderDiversion, BadDiversionsAreRefused) {
    struct Case {
        const char* what;
        json desc;
        std::string field;
    };
    json two = diversion_desc(good_diversion());
    json second = two["structures"][0];
    second["name"] = "Split 2";
    second["station"] = "2500";
    two["structures"].push_back(second);
    json bad_fraction = good_diversion();
    bad_fraction["fraction"] = 1.5;
    json last_outlet = good_diversion();
    last_outlet["outlet"] = place("Canal", "Cut", "1000");
    json unknown_station = good_diversion();
    unknown_station["tributary"] = place("Canal", "Cut", "3500");
    json no_outlet = good_diversion();
    no_outlet.erase("outlet");
    json bad_mode = good_diversion();
    bad_mode["mode"] = "stage";
    json falling_times = good_diversion();
    falling_times["series"] = {{0, 100, 0.2}, {0, 120, 0.2}};
    json series_fraction = good_diversion();
    series_fraction["series"] = {{0, 100, 1.2}};
    const Case cases[] = {
        {"not a lateral structure", diversion_desc(good_diversion(), "inline"), "structures[0].diversion"},
        {"fraction above 1", diversion_desc(bad_fraction), "structures[0].diversion.fraction"},
        {"outlet at the last section", diversion_desc(last_outlet), "structure \"Split\".diversion.outlet.station"},
        {"tributary not a section", diversion_desc(unknown_station), "structure \"Split\".diversion.tributary.station"},
        {"outlet missing", diversion_desc(no_outlet), "structures[0].diversion.outlet"},
        {"two diversions", two, "structures[1].diversion"},
        {"unknown mode", diversion_desc(bad_mode), "structures[0].diversion.mode"},
        {"series times not rising", diversion_desc(falling_times), "structures[0].diversion.series[1]"},
        {"series fraction above 1", diversion_desc(series_fraction), "structures[0].diversion.series[0][2]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            pb::build_model(pb::parse_description(c.desc));
            ADD_FAILURE() << "accepted";
        } catch (const pb::DescriptionError& e) {
            EXPECT_EQ(e.field(), c.field) << e.what();
        }
    }
}
