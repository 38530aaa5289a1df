// Every structure kind of a builder plan read through the engine's readers (the
// geometry/plan file, the binary table file and the unsteady-flow file) and
// compared, field by field, with the description it was built from. Truth: the
// description's values and the counting and layout rules of the record formats
// (result records per node kind, property-table elevations, connection switches),
// computed here independently of the readers.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/run_stop.h"
#include "core/text.h"
#include "input/read_siz.h"
#include "model_services/file_set.h"
#include "network/read_model.h"
#include "planbuilder/plan_writer.h"
#include "services/unit_table.h"
#include "state/inline_structure.h"
#include "state/lateral_structure.h"
#include "state/mod_data.h"
#include "state/node.h"
#include "state/pump_storage.h"
#include "state/bridge_culvert_weir.h"
#include "state/gates_breaches.h"
#include "state/topology.h"
#include "state/xs_tables.h"
#include "test_util.h"
#include "tools/every_structure_plan.h"

namespace pb = wep::planbuilder;
using nlohmann::json;

namespace wep {
namespace {

// The plan with every structure kind, as the plan builder's own tests use it, with a
// third storage area that nothing joins.
json description() {
    json d = test::every_structure::description();
    d["storage_areas"].push_back({{"name", "Spare"}, {"area", 10}, {"min_elevation", 90}});
    return d;
}

// The plan of description(), built once into a directory of the suite, read by the
// engine's start-up readers before each test (every test starts from a fresh model
// state); a stop of the run fails the test.
class ReaderFieldsStructures : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        desc = new json(description());
        dir = new test::TempDir;
        files = new pb::PlanFileNames(pb::build_plan(pb::parse_description(*desc), dir->path().string()));
    }
    static void TearDownTestSuite() {
        delete files;
        delete dir;
        files = nullptr;
        dir = nullptr;
    }
    void SetUp() override {
        std::string failed;
        test::CaptureOutput out;
        units::close_all();
        set_command_line({dir->file(files->table), files->run_arg});
        try {
            openfiles("", false, {.read_sizes = read_siz});
            read_model();
        } catch (const RunStop&) {
            failed = out.text();
        }
        units::close_all();
        ASSERT_TRUE(failed.empty()) << "the engine stopped reading the plan:\n" << failed;
    }
    static json* desc;
    static test::TempDir* dir;
    static pb::PlanFileNames* files;
};
json* ReaderFieldsStructures::desc = nullptr;
test::TempDir* ReaderFieldsStructures::dir = nullptr;
pb::PlanFileNames* ReaderFieldsStructures::files = nullptr;

// The node of a reach structure or cross section by river station, of a storage
// area, pump station or connection by name.
int32_t node_at(const std::string& rs_or_name) {
    for (int32_t n = 1; n <= mod_data::node_a.ubound(); ++n) {
        const node& nd = mod_data::node_a(n);
        if (rtrim(nd.rs_text) == rs_or_name || (rtrim(nd.rs_text).empty() && rtrim(nd.node_name) == rs_or_name))
            return n;
    }
    ADD_FAILURE() << "no node " << rs_or_name;
    return 1;
}

// Node kinds: a structure on hydraulic tables is type 11, the other inline
// structures 5, a bridge 3, a culvert crossing 2, the lateral structure 6, the
// area-to-area connection 10 (an inline structure between the areas), storage areas 8,
// the pump station 12.
TEST_F(ReaderFieldsStructures, NodeKinds) {
    const std::map<std::string, int> want = {{"6000", 1},  {"5500", 3},       {"5000", 1},   {"4500", 2},
                                             {"4000", 1},  {"3500", 5},       {"3200", 6},   {"3000", 1},
                                             {"2500", 11}, {"2000", 1},       {"1500", 5},   {"1000", 1},
                                             {"Pond", 8},  {"Lake", 8}, {"Spare", 8},       {"Lift", 12},  {"Pond to Lake", 10}};
    for (const auto& [where, type] : want) EXPECT_EQ(mod_data::node_a(node_at(where)).node_type, type) << where;
}

// Records of the steady results file, counted from the description by the rules of
// the record layouts: a cross section 12; a bridge 28; a culvert crossing
// 5 x groups + 28; an inline structure 5 x culvert groups + gate groups + 4; a
// lateral structure gate groups + 5 x culvert groups + 3 with a rating curve + 4;
// a storage area 11 and a pump station groups + 2 (both added to the running next
// record without becoming the count carried to the next node). A node's first record
// is the next free record plus the count of the node before; the first record of
// the node upstream is the next free record before the node, for a cross section
// after lateral structures the first record of the node before them.
TEST_F(ReaderFieldsStructures, ResultRecordPositions) {
    struct kind {
        std::string where;
        int records;
        bool carried;  // the count is carried to the next node
    };
    const std::vector<kind> order = {
        {"Pond", 11, false}, {"Lake", 11, false}, {"Spare", 11, false}, {"Pond to Lake", 5 * 0 + 0 + 4, true}, {"Lift", 1 + 2, false},
        {"6000", 12, true},  {"5500", 28, true},  {"5000", 12, true},  {"4500", 5 * 2 + 28, true},
        {"4000", 12, true},  {"3500", 5 * 1 + 2 + 4, true},  {"3200", 1 + 0 + 3 + 4, true},
        {"3000", 12, true},  {"2500", 4, true},   {"2000", 12, true},  {"1500", 1 + 4, true},  {"1000", 12, true}};
    int next = 1, carried = 0;
    std::vector<int> first;
    for (std::size_t i = 0; i < order.size(); ++i) {
        const node& nd = mod_data::node_a(node_at(order[i].where));
        const int before = next;
        const int rec = next + carried;
        int upstream = before;
        if (nd.node_type == 1 && i >= 2 && mod_data::node_a(node_at(order[i - 1].where)).node_type == 6)
            upstream = first[i - 2];
        EXPECT_EQ(nd.op_pos, rec) << order[i].where;
        EXPECT_EQ(nd.op_pos_prev, upstream) << order[i].where;
        first.push_back(rec);
        next = rec;
        if (order[i].carried) {
            carried = order[i].records;
        } else {
            next += order[i].records;
        }
    }
}

// The culvert groups of the crossing, the inline structure's culverts and the
// structures' gates carry the description's dimensions; culverts pass flow both ways
// (the description closes none).
TEST_F(ReaderFieldsStructures, CulvertsAndGates) {
    using namespace mod_data;
    const cuv_i& cv = cuv_i_a(node_a(node_at("4500")).type_pt);
    ASSERT_EQ(cv.num_clv, 2);
    const clvrt_i& box = clvrt_i_a(cv.nclv);
    EXPECT_EQ(box.shape, 2);
    EXPECT_EQ(box.num_barrel, 2);
    EXPECT_FLOAT_EQ(box.rise, 4);
    EXPECT_FLOAT_EQ(box.span, 6);
    EXPECT_FLOAT_EQ(box.length, 60);
    EXPECT_FLOAT_EQ(box.inv_us, 98.4f);
    EXPECT_FLOAT_EQ(box.inv_ds, 98.2f);
    EXPECT_FLOAT_EQ(box.sta_us(1), 12);
    EXPECT_FLOAT_EQ(box.sta_ds(2), 28);
    const clvrt_i& user = clvrt_i_a(cv.nclv + 1);
    EXPECT_EQ(user.shape, 9);
    EXPECT_FLOAT_EQ(user.rise, 3);
    EXPECT_FLOAT_EQ(user.inv_us, 98.6f);
    ASSERT_GE(user.ntab, 1);
    EXPECT_EQ(clvrt_tab_a(user.ntab).num_row, 3);
    EXPECT_FLOAT_EQ(clvrt_tab_a(user.ntab).tab_col(2, 2), 4);

    const i_weir_i& mill = i_weir_i_a(node_a(node_at("3500")).type_pt);
    EXPECT_EQ(mill.num_gate, 2);
    EXPECT_EQ(mill.num_clv, 1);
    EXPECT_TRUE(mill.is_clv);
    EXPECT_FALSE(mill.is_clv_no_pos);
    EXPECT_FALSE(mill.is_clv_no_neg);
    EXPECT_FLOAT_EQ(mill.clvrt(1).rise, 4);
    EXPECT_FLOAT_EQ(mill.clvrt(1).span, 6);
    const gate_i& sluice = mill.gate(1);
    EXPECT_FLOAT_EQ(sluice.width, 8);
    EXPECT_FLOAT_EQ(sluice.height, 5);
    EXPECT_FLOAT_EQ(sluice.invert, 99.5f);
    ASSERT_EQ(sluice.num_sta, 2);
    EXPECT_FLOAT_EQ(sluice.sta(1), 10);
    EXPECT_FLOAT_EQ(sluice.sta(2), 30);
    EXPECT_FALSE(sluice.is_gate_rc);
    const gate_i& radial = mill.gate(2);
    EXPECT_FLOAT_EQ(radial.width, 6);
    EXPECT_FLOAT_EQ(radial.height, 4);
    EXPECT_TRUE(radial.is_gate_rc);
    const float rc_el[] = {98.5f, 100, 102}, rc_q[] = {0, 50, 200};
    ASSERT_EQ(mill.num_rc, 3);
    for (int k = 1; k <= 3; ++k) {
        EXPECT_FLOAT_EQ(mill.rc_elev(k), rc_el[k - 1]);
        EXPECT_FLOAT_EQ(mill.rc_q(k), rc_q[k - 1]);
    }
    EXPECT_FLOAT_EQ(weir_i_a(mill.nw).coef, 3.1f);
    EXPECT_FLOAT_EQ(weir_i_a(mill.nw).head_design, 2);
    EXPECT_FALSE(mill.is_nav_dam);
    EXPECT_TRUE(i_weir_i_a(node_a(node_at("2500")).type_pt).is_htab);
    const i_weir_i& lock = i_weir_i_a(node_a(node_at("1500")).type_pt);
    EXPECT_TRUE(lock.is_nav_dam);
    ASSERT_EQ(lock.num_gate, 1);
    EXPECT_FLOAT_EQ(lock.gate(1).width, 10);
    EXPECT_FLOAT_EQ(lock.gate(1).invert, 97.5f);
}

// The lateral structure spills into Pond (storage area 1) through one gate group and
// has its outlet rating curve; the connection's inline-structure record joins Pond and Lake.
TEST_F(ReaderFieldsStructures, LateralStructures) {
    using namespace mod_data;
    const l_weir_i& spill = l_weir_i_a(node_a(node_at("3200")).type_pt);
    EXPECT_TRUE(spill.is_sa);
    EXPECT_EQ(spill.nsa, node_a(node_at("Pond")).type_pt);
    EXPECT_EQ(spill.num_gate, 1);
    EXPECT_EQ(spill.num_clv, 0);
    EXPECT_FLOAT_EQ(spill.gate(1).width, 4);
    EXPECT_FLOAT_EQ(spill.gate(1).invert, 101);
    const float rc_el[] = {104, 105, 106}, rc_q[] = {0, 30, 90};
    ASSERT_EQ(spill.num_rc, 3);
    for (int k = 1; k <= 3; ++k) {
        EXPECT_FLOAT_EQ(spill.rc_elev(k), rc_el[k - 1]);
        EXPECT_FLOAT_EQ(spill.rc_q(k), rc_q[k - 1]);
    }
    EXPECT_FLOAT_EQ(weir_i_a(spill.nw).coef, 2.0f);
    const i_weir_i& con = i_weir_i_a(node_a(node_at("Pond to Lake")).type_pt);
    EXPECT_TRUE(con.is_sa_us && con.is_sa_ds);
    EXPECT_EQ(con.nsa_us, node_a(node_at("Pond")).type_pt);
    EXPECT_EQ(con.nsa_ds, node_a(node_at("Lake")).type_pt);
    EXPECT_FLOAT_EQ(weir_i_a(con.nw).coef, 2.5f);
}

// Storage areas: Pond of constant area (50 acres above 95), Lake by its curve; the
// pump station's group with its curve and pumps (start-up time 30 min = 0.5 h).
TEST_F(ReaderFieldsStructures, StorageAreasAndPump) {
    using namespace mod_data;
    const store& pond = store_a(node_a(node_at("Pond")).type_pt);
    EXPECT_FALSE(pond.is_curve);
    EXPECT_FLOAT_EQ(pond.area, 50);
    EXPECT_FLOAT_EQ(pond.el_min, 95);
    EXPECT_EQ(rtrim(pond.name), "Pond");
    const store& lake = store_a(node_a(node_at("Lake")).type_pt);
    EXPECT_TRUE(lake.is_curve);
    ASSERT_EQ(lake.num_pt, 3);
    const float el[] = {90, 100, 110}, vol[] = {0, 500, 2000};
    for (int k = 1; k <= 3; ++k) {
        EXPECT_FLOAT_EQ(lake.el_a(k), el[k - 1]);
        EXPECT_FLOAT_EQ(lake.vol_a(k), vol[k - 1]);
    }
    EXPECT_FALSE(pond.is_unconnected);
    EXPECT_FALSE(lake.is_unconnected);
    EXPECT_TRUE(store_a(node_a(node_at("Spare")).type_pt).is_unconnected);  // nothing joins it
    const pump_i& lift = pump_i_a(node_a(node_at("Lift")).type_pt);
    ASSERT_EQ(lift.num_grp, 1);
    const pump_grp& g = lift.grp(1);
    ASSERT_EQ(g.num_pump, 2);
    EXPECT_FLOAT_EQ(g.pump(1).el_on, 99);
    EXPECT_FLOAT_EQ(g.pump(1).el_off, 98);
    EXPECT_FLOAT_EQ(g.pump(2).el_on, 99.5f);
    EXPECT_FLOAT_EQ(g.t_start, 0.5f);
    ASSERT_EQ(g.num_pt, 2);
}

// Property tables of the rectangular sections (40 ft wide, n 0.03 in the channel):
// point k lies at z_start + (k - 1) dz, or, with an extra point below 1e38, point 1
// at z_pt and point k at z_start + (k - 2) dz; the channel area there is
// 40 (z - invert) and the channel conveyance 1.486/0.03 A R^(2/3) with
// R = A/(40 + 2 (z - invert)) while the water is inside the walls; no overbank.
TEST_F(ReaderFieldsStructures, PropertyTablesOfTheSections) {
    ASSERT_GE(mod_cxs::ncs, 6);
    for (int32_t i = 1; i <= 6; ++i) {
        const auto& t = mod_data::cvar_xs_a(i);
        ASSERT_GE(t.np, 3) << i;
        const bool extra = t.z_pt < 1.0e38f;
        if (extra) {
            EXPECT_GT(t.z_pt, t.z_min) << i;
            EXPECT_LT(t.z_pt, t.z_start) << i;
        }
        EXPECT_GE(t.z_start, t.z_min) << i;
        EXPECT_GT(t.dz, 0.0f) << i;
        int checked = 0;
        for (int32_t k = 1; k <= t.np; ++k) {
            const double z = extra ? (k == 1 ? t.z_pt : t.z_start + (k - 2) * t.dz) : t.z_start + (k - 1) * t.dz;
            const double d = z - t.z_min;
            if (d <= 0.0 || d > 10.0) continue;
            const double a = 40 * d;
            EXPECT_TRUE(test::near(t.area_ch(k), a, 1e-4, 1e-3)) << i << " " << k;
            EXPECT_TRUE(test::near(t.conv_ch(k), 1.486 / 0.03 * a * std::pow(a / (40 + 2 * d), 2.0 / 3.0), 2e-3))
                << i << " " << k;
            EXPECT_EQ(t.area_ob(k), 0.0f) << i << " " << k;
            EXPECT_EQ(t.conv_ob(k), 0.0f) << i << " " << k;
            ++checked;
        }
        EXPECT_GE(checked, 2) << i;
    }
}

// The navigation dam's block of the unsteady-flow file: the control point at 2000
// with its nine levels and six flows in the description's order, the hinge table,
// the flow node at 3000, the time of day as written (hhmm), the interval and the lag,
// the scheduled switch; the total setting limits in gate groups (one group; the
// smallest setting 0.5 over the group's 6 ft opening limit).
TEST_F(ReaderFieldsStructures, NavigationDam) {
    using namespace mod_data;
    const i_weir_i& lock = i_weir_i_a(node_a(node_at("1500")).type_pt);
    ASSERT_GE(lock.nav_dam_pt, 1);
    const nav_dam_op& d = mod_un_data::nav_dam_con_a(lock.nav_dam_pt);
    const json& nav = (*desc)["structures"][5]["navigation"];
    ASSERT_EQ(d.num_point, 1);
    EXPECT_EQ(d.point(1).node, node_at("2000"));
    const json& cp = nav["control_points"][0];
    for (int k = 1; k <= 9; ++k) EXPECT_FLOAT_EQ(d.point(1).setting(k), cp["levels"][k - 1].get<float>()) << k;
    for (int k = 1; k <= 6; ++k) EXPECT_FLOAT_EQ(d.point(1).setting(9 + k), cp["flows"][k - 1].get<float>()) << k;
    const json& hinge = nav["hinge"];
    ASSERT_EQ(d.num_tab, static_cast<int>(hinge.size()));
    for (int k = 1; k <= d.num_tab; ++k) {
        EXPECT_FLOAT_EQ(d.tab_q(k), hinge[k - 1][0].get<float>()) << k;
        EXPECT_FLOAT_EQ(d.tab_ws_max(k), hinge[k - 1][1].get<float>()) << k;
        EXPECT_FLOAT_EQ(d.tab_ws_min(k), hinge[k - 1][2].get<float>()) << k;
    }
    ASSERT_EQ(d.num_sum_node, 1);
    EXPECT_EQ(d.sum_node(1), node_at("3000"));
    EXPECT_FLOAT_EQ(d.time_next_set, 600);
    EXPECT_FLOAT_EQ(d.hr_between_sets, 6);
    EXPECT_FLOAT_EQ(d.hr_to_check, 2);
    EXPECT_TRUE(d.is_scheduled);
    EXPECT_FALSE(d.is_checks);
    EXPECT_FLOAT_EQ(d.set_max, 1);
    EXPECT_FLOAT_EQ(d.set_min, 0.5f / 6.0f);
}

// The table file's reach block and storage areas against the description: the reach
// runs from the section at 6000 to the one at 1000 (their numbers in the node map),
// under the names Creek and Main; Lake carries its elevation-volume curve (the network
// solver's storage arrays hold square feet and cubic feet: 43560 ft2 per acre) and no
// constant surface area, Pond (constant area) no curve and its 50 acres.
TEST_F(ReaderFieldsStructures, TableFileReachAndStorageAreas) {
    using namespace mod_data;
    ASSERT_EQ(mod_cbnd::nrch, 1);
    EXPECT_EQ(mod_cbnd::icsu(1), mod_tepo::node2ics(node_at("6000")));
    EXPECT_EQ(mod_cbnd::icsd(1), mod_tepo::node2ics(node_at("1000")));
    EXPECT_EQ(rtrim(mod_cbnd::river_name(1)), "Creek");
    EXPECT_EQ(rtrim(mod_cbnd::reach_name(1)), "Main");
    const int32_t lake = node_a(node_at("Lake")).type_pt, pond = node_a(node_at("Pond")).type_pt;
    ASSERT_EQ(mod_storage::nsavol(lake), 3);
    const float el[] = {90, 100, 110}, vol[] = {0, 500, 2000};
    for (int k = 1; k <= 3; ++k) {
        EXPECT_FLOAT_EQ(mod_storage::zsavol(k, lake), el[k - 1]) << k;
        EXPECT_FLOAT_EQ(mod_storage::volsa(k, lake), vol[k - 1] * 43560.0f) << k;
    }
    EXPECT_EQ(mod_storage::surfa(lake), 0.0f);
    EXPECT_EQ(mod_storage::nsavol(pond), 0);
    EXPECT_FLOAT_EQ(mod_storage::surfa(pond), 50.0f * 43560.0f);
}

}  // namespace
}  // namespace wep
