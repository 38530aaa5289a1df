// An interior point marked as a gage through the plan builder: it becomes an internal-boundary
// node of its own just after its section, with an observed-data interior connection naming
// the point, and its ungaged area and lateral as described. Truth: the positions the
// description gives, read back through the engine's start-up readers; descriptions that
// would put a gage where no segment of its own exists are refused.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/text.h"
#include "planbuilder/plan_writer.h"
#include "state/mod_data.h"
#include "state/node.h"
#include "state/topology.h"
#include "state/ungaged_puls.h"
#include "state/unsteady_series.h"
#include "test_util.h"
#include "tools/engine_read.h"

namespace pb = wep::planbuilder;
using nlohmann::json;

namespace {

// One reach of five rectangular sections at stations 2000, 1500, ... 0; a stage-and-flow
// series at station 1000 and a gage after it estimating a lateral at 1500.
json gage_plan() {
    json xs = json::array();
    for (int i = 0; i < 5; ++i)
        xs.push_back({{"station", std::to_string(2000 - 500 * i)},
                      {"shape", {{"type", "rectangle"}, {"width", 40}, {"height", 20}, {"invert", 100.0 - 0.5 * i}}},
                      {"n", {0.035, 0.035, 0.035}},
                      {"lengths", {i < 4 ? 500 : 0, i < 4 ? 500 : 0, i < 4 ? 500 : 0}}});
    json reach{{"name", "Lower"},
               {"initial_flow", 300},
               {"cross_sections", xs},
               {"upstream", {{"type", "flow_hydrograph"}, {"series", {{0, 300}, {12, 300}}}}},
               {"downstream", {{"type", "normal_depth"}, {"slope", 0.001}}}};
    return json{{"stem", "gage"},
                {"rivers", json::array({json{{"name", "Creek"}, {"reaches", {reach}}}})},
                {"simulation", {{"start", "01JAN2001,0000"}, {"end", "01JAN2001,1200"}, {"interval", "5MIN"}}},
                {"interior_hydrographs",
                 {{{"river", "Creek"}, {"reach", "Lower"}, {"station", "1000"}, {"kind", "stage_and_flow"},
                   {"series", {{0, 101.5, 300}, {12, 101.5, 300}}}}}},
                {"interior_points",
                 {{{"river", "Creek"}, {"reach", "Lower"}, {"station", "1000"}, {"gage", true},
                   {"ungaged", {{"averaging_window", 1},
                                {"laterals", {{{"river", "Creek"}, {"reach", "Lower"}, {"station", "1500"},
                                               {"fraction", 0.8}, {"lag", 0.5}, {"name", "Side"}}}}}}}}},
                {"ungaged", {{"max_passes", 3}, {"tolerance", 1}}}};
}

}  // namespace

// Nodes 1-3 are the sections at 2000, 1500 and 1000, node 4 the gage, nodes 5-6 the sections
// at 500 and 0; the gage's connection is the plan's only one.
TEST(PlanBuilderGage, GageNodeAndConnectionReadBack) {
    wep::test::read_through_engine(gage_plan());
    using namespace wep;
    ASSERT_GE(mod_data::node_a.ubound(), 6);
    EXPECT_EQ(mod_data::node_a(4).node_type, 7);
    for (int n : {1, 2, 3, 5, 6}) EXPECT_EQ(mod_data::node_a(n).node_type, 1) << "node " << n;

    ASSERT_GE(varo_ibc::ibc_con.ubound(), 1);
    const ibc_con_rec& con = varo_ibc::ibc_con(1);
    EXPECT_EQ(con.ibc_kind, 10);
    EXPECT_EQ(con.node_type, 7);
    EXPECT_EQ(con.node_num, 4);
    EXPECT_EQ(con.ics_up, 3);
    EXPECT_EQ(con.elem_up, 3);
    EXPECT_EQ(con.struct_pt, 1);
    ASSERT_GE(mod_tepo::node2ibc.ubound(), 4);
    EXPECT_EQ(mod_tepo::node2ibc(4), 1);

    ASSERT_EQ(mod_un_data::ungaged_total, 1);
    const unga& g = mod_un_data::unga_a(1);
    EXPECT_EQ(g.node, 4);
    EXPECT_EQ(g.ics_up, 3);
    EXPECT_EQ(g.ics, 4);
    EXPECT_EQ(g.kib, 1);
    ASSERT_EQ(g.num_lat, 1);
    EXPECT_FLOAT_EQ(g.frac_a(1), 0.8f);
    EXPECT_FLOAT_EQ(g.offset_a(1), 0.5f);
    EXPECT_EQ(rtrim(g.lat_name_a(1)), "Side");
    const hydro_kib& h = mod_un_data::hydro_kib_a(1);
    EXPECT_TRUE(h.is_ungaged);
    EXPECT_FALSE(h.is_interior_bc);
    EXPECT_EQ(h.node, 3);
    const hydro_lat& l = mod_un_data::hydro_lat_a(g.lat_a(1));
    EXPECT_EQ(l.node, 2);
    EXPECT_EQ(l.ics, 2);
}

// A gage needs a segment of its own below its section.
TEST(PlanBuilderGage, GageWithoutASegmentOfItsOwnIsRefused) {
    struct Case {
        const char* what;
        std::function<void(json&)> change;
    };
    const std::vector<Case> cases{
        {"after the last section", [](json& d) { d["interior_points"][0]["station"] = "0";
                                                 d["interior_hydrographs"][0]["station"] = "0"; }},
        {"with an inline structure in its segment",
         [](json& d) {
             d["structures"] = {{{"type", "inline"}, {"name", "Weir"}, {"river", "Creek"}, {"reach", "Lower"},
                                 {"station", "750"},
                                 {"weir", {{"coefficient", 3.0}, {"crest", {{0, 110}, {40, 110}}}}}}};
         }},
    };
    for (const Case& c : cases) {
        json d = gage_plan();
        c.change(d);
        wep::test::TempDir dir;
        try {
            pb::build_plan(pb::parse_description(d), dir.path().string());
            ADD_FAILURE() << c.what << ": accepted";
        } catch (const pb::DescriptionError& e) {
            const std::string m = e.what();
            EXPECT_NE(m.find("interior_points[0].station"), std::string::npos) << c.what << ": " << m;
            EXPECT_NE(m.find("a gage"), std::string::npos) << c.what << ": " << m;
        }
    }
}
