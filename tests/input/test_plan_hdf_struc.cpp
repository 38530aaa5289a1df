// Plan HDF5 structure links to 2D cells: a file written here with the HDF5 C API (one
// lateral structure with two culvert groups of 2 and 1 barrels, a gate group of two
// openings, an outlet of each kind, a structure row that is no lateral structure, and a
// second lateral structure without rows) is read and compared with what was written,
// field by field; missing objects, the model-data stop and every rejected reference.
#include <gtest/gtest.h>
#include <hdf5.h>

#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/run_stop.h"
#include "input/plan_hdf_struc.h"
#include "input/read_lateral.h"
#include "state/lateral_structure.h"
#include "state/mod_data.h"
#include "state/node.h"
#include "state/pump_storage.h"
#include "state/struc_links.h"
#include "input/struc_links_check.h"
#include "test_util.h"

namespace wep {
namespace {

// ---- fixture writer -------------------------------------------------------------------

struct Col {
    std::string name;
    bool is_int;
    std::vector<double> v;
};
using Tables = std::map<std::string, std::vector<Col>>;  // path under "Geometry" -> members

// Writes one rank-1 compound table; `wide` stores integers as 64-bit and reals as doubles
// and puts an extra member before the others.
void put_table(hid_t geo, const std::string& path, const std::vector<Col>& cols, bool wide) {
    std::vector<Col> all = cols;
    if (wide) all.insert(all.begin(), Col{"Unused Extra", true, std::vector<double>(cols.empty() ? 0 : cols[0].v.size(), 99)});
    const std::size_t rows = all.empty() ? 0 : all[0].v.size();
    std::size_t size = 0;
    std::vector<std::size_t> off;
    for (std::size_t m = 0; m < all.size(); ++m) {
        off.push_back(size);
        size += wide ? 8 : 4;
    }
    const hid_t t = H5Tcreate(H5T_COMPOUND, size);
    for (std::size_t m = 0; m < all.size(); ++m) {
        const hid_t mt = all[m].is_int ? (wide ? H5T_NATIVE_INT64 : H5T_NATIVE_INT32) : (wide ? H5T_NATIVE_DOUBLE : H5T_NATIVE_FLOAT);
        H5Tinsert(t, all[m].name.c_str(), off[m], mt);
    }
    std::vector<unsigned char> buf(size * std::max<std::size_t>(rows, 1), 0);
    for (std::size_t r = 0; r < rows; ++r)
        for (std::size_t m = 0; m < all.size(); ++m) {
            unsigned char* p = buf.data() + r * size + off[m];
            const double x = all[m].v[r];
            if (all[m].is_int && wide) {
                const int64_t i = static_cast<int64_t>(x);
                std::memcpy(p, &i, 8);
            } else if (all[m].is_int) {
                const int32_t i = static_cast<int32_t>(x);
                std::memcpy(p, &i, 4);
            } else if (wide) {
                std::memcpy(p, &x, 8);
            } else {
                const float f = static_cast<float>(x);
                std::memcpy(p, &f, 4);
            }
        }
    const hsize_t dims[1] = {rows};
    const hid_t sp = H5Screate_simple(1, dims, nullptr);
    const hid_t lcpl = H5Pcreate(H5P_LINK_CREATE);
    H5Pset_create_intermediate_group(lcpl, 1);
    const hid_t d = H5Dcreate2(geo, path.c_str(), t, sp, lcpl, H5P_DEFAULT, H5P_DEFAULT);
    EXPECT_GE(d, 0) << path;
    H5Dwrite(d, t, H5S_ALL, H5S_ALL, H5P_DEFAULT, buf.data());
    H5Dclose(d);
    H5Pclose(lcpl);
    H5Sclose(sp);
    H5Tclose(t);
}

Col I(const char* n, std::vector<double> v) { return {n, true, std::move(v)}; }
Col R(const char* n, std::vector<double> v) { return {n, false, std::move(v)}; }

// A cells table: element ids (none for outlets), group ids, cells, structures, stations.
std::vector<Col> cells(const char* elem, const char* grp, std::vector<double> e, std::vector<double> g,
                       std::vector<double> cell, std::vector<double> s, std::vector<double> a, std::vector<double> b) {
    std::vector<Col> c;
    if (elem) c.push_back(I(elem, std::move(e)));
    c.push_back(I(grp, std::move(g)));
    c.push_back(I("Cell Index", std::move(cell)));
    c.push_back(I("Struct ID", std::move(s)));
    c.push_back(R("Station Start", std::move(a)));
    c.push_back(R("Station End", std::move(b)));
    return c;
}

const std::string S = "Structures/";
const std::string CG = S + "Culvert Groups/";
const std::string GG = S + "Gate Groups/";
const std::string TS = S + "Outlet Time Series/";
const std::string RC = S + "Outlet Rating Curves/";

// Structure rows: 0 = node 1 (a cross section), 1 = node 2 (lateral structure 1).
Tables base_tables() {
    Tables t;
    t[S + "Attributes"] = {I("SNN ID", {1, 2}), I("LW Velocity Into 2D", {1, 1})};
    // culvert groups: row 0 belongs to the cross section's row and is skipped
    t[CG + "Attributes"] = {I("Struct ID", {0, 1, 1})};
    t[CG + "Barrels/Attributes"] = {I("Culv Group ID", {0, 1, 1, 2})};
    t[CG + "Barrels/Upstream Cells"] = cells("Barrel ID", "Culv Group ID", {7, 7, 8, 3, 4}, {1, 1, 1, 2, 2},
                                             {10, 11, 12, 20, 21}, {1, 1, 1, 1, 1}, {0, 5, 0, 2, 6},
                                             {4.5, 9, 4, 6, 8});
    t[CG + "Barrels/Downstream Cells"] =
        cells("Barrel ID", "Culv Group ID", {7, 3}, {1, 2}, {30, 40}, {1, 1}, {1, 0}, {3, 2});
    t[GG + "Attributes"] = {I("Struct ID", {1})};
    t[GG + "Openings/Attributes"] = {I("Gate Group ID", {0, 0})};
    t[GG + "Openings/Upstream Cells"] =
        cells("Opening ID", "Gate Group ID", {5, 6}, {0, 0}, {50, 51}, {1, 1}, {0, 1}, {1, 2});
    // time series: the first outlet row is the cross section's, the lateral structure's is outlet 0
    t[TS + "Attributes"] = {I("Struct ID", {0, 1}), R("Station", {1, 12.5}), R("Width", {1, 3})};
    t[TS + "Upstream Cells"] = cells(nullptr, "Outlet ID", {}, {0}, {60}, {1}, {10}, {15});
    t[TS + "Downstream Cells"] = cells(nullptr, "Outlet ID", {}, {0}, {61}, {1}, {11}, {14});
    t[RC + "Attributes"] = {I("Struct ID", {1}), R("Station", {20}), R("Width", {4})};
    t[RC + "Upstream Cells"] = cells(nullptr, "Outlet ID", {}, {0, 0}, {70, 71}, {1, 1}, {18, 20}, {20, 22});
    return t;
}

// The model: node 1 a cross section, nodes 2 and 3 lateral structures 1 and 2; storage
// areas 1 "Upper Area" and 2 "Lower Area" (both 2D).
job_c set_model() {
    mod_data::node_a.allocate(3);
    auto& n1 = mod_data::node_a(1);
    n1.node_type = 1;
    for (int k = 2; k <= 3; ++k) {
        auto& n = mod_data::node_a(k);
        n.node_type = 6;
        n.type_pt = k - 1;
        n.river_name = "Big Creek";
        n.reach_name = "Lower";
        n.rs_text = "1000";
        n.node_name = "Levee West";
    }
    mod_data::store_a.allocate(2);
    mod_data::store_a(1).name = "Upper Area";
    mod_data::store_a(2).name = "Lower Area";
    mod_data::l_weir_i_a.allocate(2);
    l_weir_i& lw = mod_data::l_weir_i_a(1);
    lw.nsec = 2;
    lw.nlw = 1;
    lw.is_clv = true;
    lw.num_clv = 2;
    lw.clvrt(1).num_barrel = 2;
    lw.clvrt(2).num_barrel = 1;
    lw.is_gate_flow = true;
    lw.num_gate = 1;
    lw.gate(1).num_open = 2;
    lw.is_rc = true;
    lw.is_q_ts = true;
    lw.is_hw_2d = lw.is_tw_2d = true;
    lw.is_hw_store() = true;
    lw.hw_store() = 1;
    lw.is_sa = true;
    lw.nsa = 2;
    mod_data::l_weir_i_a(2).nsec = 3;
    mod_data::l_weir_i_a(2).nlw = 2;
    lw.is_area_pair = true;
    job_c job;
    job.num_l_weir = 2;
    return job;
}

using Outcome = test::StrucOutcome;
using test::expect_side;
using Fv = std::vector<float>;
using Iv = std::vector<int32_t>;

// Writes `t` to a plan file, optionally changes the model, and reads the links.
Outcome read(const Tables& t, bool wide = false, const std::function<void()>& model = {},
             const std::function<void(job_c&, hid_t)>& reader = {}) {
    H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr);
    test::TempDir dir;
    const std::string name = dir.file("plan.hdf");
    const hid_t f = H5Fcreate(name.c_str(), H5F_ACC_TRUNC, H5P_DEFAULT, H5P_DEFAULT);
    const hid_t geo = H5Gcreate2(f, "Geometry", H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
    for (const auto& [path, cols] : t) put_table(geo, path, cols, wide);
    job_c job = set_model();
    if (model) model();
    const Outcome o =
        test::read_struc_links(reader ? reader : [](job_c& j, hid_t g) { read_un_hdf_struc(j, g); }, job, geo);
    H5Gclose(geo);
    H5Fclose(f);
    return o;
}

// Everything written, read back with integers and reals stored as 32-bit or as 64-bit
// types with an extra member.
TEST(PlanHdfStruc, LinksReadAsWrittenFieldByField) {
    for (const bool wide : {false, true}) {
        SCOPED_TRACE(wide ? "64-bit members" : "32-bit members");
        const Outcome o = read(base_tables(), wide);
        ASSERT_FALSE(o.stopped) << o.text;
        ASSERT_EQ(mod_lw::l_w_i_a.ubound(), 2);
        const l_w_i& li = mod_lw::l_w_i_a(1);
        EXPECT_TRUE(li.is_vel_into_2d);
        EXPECT_TRUE(li.is_hdf_2d && li.is_hdf_2d_cuv && li.is_hdf_2d_gate && li.is_hdf_2d_ts && li.is_hdf_2d_rc);

        // culvert group 1: barrel ids 7, 7, 8 give two barrels; the end station of the
        // first row (4.5) is not read, the next start (5) bounds the cells
        ASSERT_EQ(li.c_group_a.ubound(), 2);
        const lw_group& g1 = li.c_group_a(1);
        EXPECT_TRUE(g1.is_us && g1.is_ds);
        ASSERT_EQ(g1.num_barrel, 2);
        ASSERT_EQ(g1.barrel_a.ubound(), 2);
        expect_side(g1.barrel_a(1), true, {11, 12}, {0, 5, 9});
        expect_side(g1.barrel_a(2), true, {13}, {0, 4});
        expect_side(g1.barrel_a(1), false, {31}, {1, 3});
        expect_side(g1.barrel_a(2), false, {}, {0});  // no downstream rows: one station, 0
        // culvert group 2 has one barrel: it takes the group's whole run (ids 3, 4)
        const lw_group& g2 = li.c_group_a(2);
        ASSERT_EQ(g2.num_barrel, 1);
        expect_side(g2.barrel_a(1), true, {21, 22}, {2, 6, 8});
        expect_side(g2.barrel_a(1), false, {41}, {0, 2});
        for (int j = 1; j <= 2; ++j) {
            EXPECT_TRUE(li.cuv_link(j).is_link && li.cuv_link(j).is_link_us && li.cuv_link(j).is_link_ds);
        }
        EXPECT_FALSE(li.cuv_link(3).is_link);

        // the gate group has upstream rows only; the culverts' downstream rows of the same
        // structure do not make a gate downstream side
        ASSERT_EQ(li.g_group_a.ubound(), 1);
        const lw_group& gg = li.g_group_a(1);
        EXPECT_TRUE(gg.is_us);
        EXPECT_FALSE(gg.is_ds);
        ASSERT_EQ(gg.num_barrel, 2);
        expect_side(gg.barrel_a(1), true, {51}, {0, 1});
        expect_side(gg.barrel_a(2), true, {52}, {1, 2});
        EXPECT_EQ(gg.barrel_a(1).num_pt_ds, 0);
        EXPECT_FALSE(gg.barrel_a(1).sta_ds.allocated());
        EXPECT_TRUE(li.gate_link(1).is_link && li.gate_link(1).is_link_us);
        EXPECT_FALSE(li.gate_link(1).is_link_ds);

        // outlets: one group of one element each; the time-series outlet is outlet 0
        // although its table row is 1
        ASSERT_EQ(li.ts_group_a.ubound(), 1);
        ASSERT_EQ(li.ts_group_a(1).num_barrel, 1);
        expect_side(li.ts_group_a(1).barrel_a(1), true, {61}, {10, 15});
        expect_side(li.ts_group_a(1).barrel_a(1), false, {62}, {11, 14});
        ASSERT_EQ(li.rc_group_a.ubound(), 1);
        expect_side(li.rc_group_a(1).barrel_a(1), true, {71, 72}, {18, 20, 22});
        EXPECT_FALSE(li.rc_group_a(1).is_ds);
        EXPECT_TRUE(li.ts_link.is_link_ds && li.rc_link.is_link_us && !li.rc_link.is_link_ds);

        const l_weir_i& lw = mod_data::l_weir_i_a(1);
        EXPECT_EQ(lw.ts_sta, 12.5f);
        EXPECT_EQ(lw.ts_width, 3.0f);
        EXPECT_EQ(lw.rc_sta, 20.0f);
        EXPECT_EQ(lw.rc_width, 4.0f);

        // the second lateral structure has no row: its record stays default
        const l_w_i& l2 = mod_lw::l_w_i_a(2);
        EXPECT_FALSE(l2.c_group_a.allocated() || l2.g_group_a.allocated() || l2.rc_group_a.allocated() ||
                     l2.ts_group_a.allocated());
        EXPECT_FALSE(l2.is_hdf_2d || l2.is_vel_into_2d);
    }
}

// Missing optional objects: no links of that kind or side, nothing else changes.
TEST(PlanHdfStruc, MissingOptionalObjectsLeaveDefaultRecords) {
    const auto no_lists = [](const l_w_i& li) {
        return !li.c_group_a.allocated() && !li.g_group_a.allocated() && !li.rc_group_a.allocated() &&
               !li.ts_group_a.allocated() && !li.is_hdf_2d;
    };
    struct Case {
        const char* what;
        std::vector<std::string> removed;  // prefixes of the paths left out
        std::function<void(const l_w_i&)> check;
    };
    const Case cases[] = {
        {"no Structures", {S}, [&](const l_w_i& li) { EXPECT_TRUE(no_lists(li)); EXPECT_FALSE(li.is_vel_into_2d); }},
        {"no structure table", {S + "Attributes"}, [&](const l_w_i& li) { EXPECT_TRUE(no_lists(li)); }},
        {"no gate groups", {GG},
         [](const l_w_i& li) {
             EXPECT_FALSE(li.g_group_a.allocated() || li.is_hdf_2d_gate);
             EXPECT_TRUE(li.c_group_a.allocated() && li.is_hdf_2d_cuv);
         }},
        {"no cells tables of the culverts", {CG + "Barrels/Upstream", CG + "Barrels/Downstream"},
         [](const l_w_i& li) {
             EXPECT_FALSE(li.c_group_a.allocated() || li.is_hdf_2d_cuv || li.cuv_link(1).is_link);
         }},
        {"only downstream cells of the culverts", {CG + "Barrels/Upstream"},
         [](const l_w_i& li) {
             ASSERT_EQ(li.c_group_a.ubound(), 2);
             const lw_group& g = li.c_group_a(1);
             EXPECT_FALSE(g.is_us);
             EXPECT_TRUE(g.is_ds);
             ASSERT_EQ(g.barrel_a.ubound(), 2);
             EXPECT_EQ(g.barrel_a(1).num_pt_us, 0);
             EXPECT_FALSE(g.barrel_a(1).sta_us.allocated());
             expect_side(g.barrel_a(1), false, {31}, {1, 3});
             EXPECT_FALSE(li.cuv_link(1).is_link_us);
             EXPECT_TRUE(li.cuv_link(1).is_link_ds);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Tables t = base_tables();
        for (auto it = t.begin(); it != t.end();) {
            bool drop = false;
            for (const std::string& p : c.removed) drop = drop || it->first.rfind(p, 0) == 0;
            it = drop ? t.erase(it) : std::next(it);
        }
        const Outcome o = read(t);
        ASSERT_FALSE(o.stopped) << o.text;
        ASSERT_EQ(mod_lw::l_w_i_a.ubound(), 2);
        c.check(mod_lw::l_w_i_a(1));
    }
}

// A kind group without its required tables stops with the reader's HDF5 error lines.
TEST(PlanHdfStruc, MissingRequiredObjectsStop) {
    const std::string required[] = {CG + "Attributes", CG + "Barrels", GG + "Openings/Attributes", RC + "Attributes"};
    for (const std::string& r : required) {
        SCOPED_TRACE(r);
        Tables t = base_tables();
        for (auto it = t.begin(); it != t.end();) it = it->first.rfind(r, 0) == 0 ? t.erase(it) : std::next(it);
        const Outcome o = read(t);
        EXPECT_TRUE(o.stopped);
        EXPECT_NE(o.status, 0);
        EXPECT_NE(o.text.find("HDF_ERROR trying to use HDF output file\nSubroutine READ_UN_HDF_STRUC\n"), std::string::npos)
            << o.text;
        EXPECT_NE(o.text.find("Unsteady flow encountered an error."), std::string::npos) << o.text;
    }
}

// An element without upstream cells on a linked upstream side stops with the model-data
// message in the wording of the structure's place and kind; names at full width.
TEST(PlanHdfStruc, ElementWithoutUpstreamCellsStopsWithTheModelDataMessage) {
    const std::string culverts = "If any of the culverts have GIS centerlines,\nthen all of the culverts must have GIS centerlines,\n";
    const std::string gates = "If any of the gates have GIS centerlines,\nthen all of the gates must have GIS centerlines,\n";
    struct Case {
        const char* what;
        bool drop_barrel_row;  // culvert group 1's second barrel loses its upstream row
        std::function<void()> model;
        std::string lines;
        bool second_gate_group = false;  // the tables list a second gate group (one opening, no cells)
    };
    const Case cases[] = {
        {"culvert of a structure along a reach", true,
         [] { mod_data::l_weir_i_a(1).is_hw_river = true; },
         "For the Lateral Structure at\nBig Creek        Lower            1000    ,\n"
         "there is an error with the model data.\n" + culverts},
        {"gate group without rows inside a 2D area", false,
         [] {
             mod_data::l_weir_i_a(1).is_same_area = true;
             mod_data::l_weir_i_a(1).num_gate = 2;
             mod_data::l_weir_i_a(1).gate(2).num_open = 1;
         },
         "For the Hydraulic Structure Levee West\nin 2D area Upper Area      ,\n"
         "there is an error with the model data.\n" + gates,
         true},
        {"culvert of a connection between two areas", true, [] {},
         "For the SA Connection Levee West\nbetween Upper Area       and Lower Area      ,\n"
         "there is an error with the model data.\n" + culverts},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Tables t = base_tables();
        if (c.drop_barrel_row)
            t[CG + "Barrels/Upstream Cells"] = cells("Barrel ID", "Culv Group ID", {7, 7, 3, 4}, {1, 1, 2, 2},
                                                     {10, 11, 20, 21}, {1, 1, 1, 1}, {0, 5, 2, 6}, {4.5, 9, 6, 8});
        if (c.second_gate_group) {
            t[GG + "Attributes"] = {I("Struct ID", {1, 1})};
            t[GG + "Openings/Attributes"] = {I("Gate Group ID", {0, 0, 1})};
        }
        const Outcome o = read(t, false, c.model);
        EXPECT_TRUE(o.stopped);
        EXPECT_NE(o.status, 0);
        EXPECT_EQ(o.text.rfind("FONT= RED\n\n" + c.lines, 0), 0u) << o.text;
        EXPECT_NE(o.text.find("Unsteady flow encountered an error."), std::string::npos) << o.text;
    }
}

// References outside their tables and rows that do not fit the structure's record stop
// naming the dataset and the row.
TEST(PlanHdfStruc, RowsThatDoNotFitTheModelStop) {
    struct Case {
        const char* what;
        std::function<void(Tables&)> edit;
        std::string expect;
        std::function<void()> model = {};
    };
    const auto col = [](Tables& t, const std::string& path, std::size_t m) -> std::vector<double>& { return t[path][m].v; };
    const Case cases[] = {
        {"node not in the geometry", [&](Tables& t) { col(t, S + "Attributes", 0)[1] = 9; },
         "dataset \"/Geometry/Structures/Attributes\" row 1 (counting from 0): \"SNN ID\" 9 is not a node"},
        {"two rows of one lateral structure",
         [&](Tables& t) {
             col(t, S + "Attributes", 0).push_back(2);
             col(t, S + "Attributes", 1).push_back(0);
         },
         "dataset \"/Geometry/Structures/Attributes\" row 2 (counting from 0): node 2 is the lateral structure of row 1"},
        {"group of a structure row outside the table", [&](Tables& t) { col(t, CG + "Attributes", 0)[2] = 2; },
         "dataset \"/Geometry/Structures/Culvert Groups/Attributes\" row 2 (counting from 0): \"Struct ID\" 2 is not a "
         "structure row"},
        {"barrel of a group row outside the table", [&](Tables& t) { col(t, CG + "Barrels/Attributes", 0)[3] = 3; },
         "dataset \"/Geometry/Structures/Culvert Groups/Barrels/Attributes\" row 3 (counting from 0): \"Culv Group ID\" 3"},
        {"more gate group rows than gate groups", [&](Tables& t) { col(t, GG + "Attributes", 0).push_back(1); },
         "dataset \"/Geometry/Structures/Gate Groups/Attributes\" row 1 (counting from 0): structure row 1 has 1 gate group"},
        {"cells row of a structure that is no lateral structure",
         [&](Tables& t) { col(t, CG + "Barrels/Upstream Cells", 3)[0] = 0; },
         "dataset \"/Geometry/Structures/Culvert Groups/Barrels/Upstream Cells\" row 0 (counting from 0): \"Culv Group "
         "ID\" 1 is no culvert group of the lateral structure of structure row 0"},
        {"more barrels than the group has", [&](Tables& t) { col(t, CG + "Barrels/Upstream Cells", 0)[1] = 9; },
         "dataset \"/Geometry/Structures/Culvert Groups/Barrels/Upstream Cells\" row 2 (counting from 0): more elements "
         "than the 2 of its culvert group"},
        {"negative cell index", [&](Tables& t) { col(t, GG + "Openings/Upstream Cells", 2)[1] = -1; },
         "dataset \"/Geometry/Structures/Gate Groups/Openings/Upstream Cells\" row 1 (counting from 0): \"Cell Index\" -1"},
        {"outlet id beyond the outlets", [&](Tables& t) { col(t, TS + "Downstream Cells", 0)[0] = 2; },
         "dataset \"/Geometry/Structures/Outlet Time Series/Downstream Cells\" row 0 (counting from 0): \"Outlet ID\" 2"},
        {"fewer group rows than the structure has gate groups", [](Tables&) {},
         "dataset \"/Geometry/Structures/Gate Groups/Attributes\" row 0 (counting from 0): structure row 1 has 2 gate "
         "groups in the geometry, this table lists 1",
         [] {
             mod_data::l_weir_i_a(1).num_gate = 2;
             mod_data::l_weir_i_a(1).gate(2).num_open = 1;
         }},
        {"fewer barrel rows than the group has barrels", [&](Tables& t) { col(t, CG + "Barrels/Attributes", 0)[2] = 2; },
         "dataset \"/Geometry/Structures/Culvert Groups/Barrels/Attributes\": group row 1 has 1 rows, its culvert group in "
         "the geometry has 2 barrels"},
        {"a group's cells rows in two runs",
         [&](Tables& t) {
             col(t, CG + "Barrels/Upstream Cells", 1) = {1, 1, 2, 1, 2};
         },
         "dataset \"/Geometry/Structures/Culvert Groups/Barrels/Upstream Cells\" row 3 (counting from 0): the rows of "
         "culvert group \"Culv Group ID\" 1 are not consecutive (its rows from row 0 end before this one)"},
        {"a station that is not a number",
         [&](Tables& t) { col(t, GG + "Openings/Upstream Cells", 4)[1] = std::numeric_limits<double>::quiet_NaN(); },
         "dataset \"/Geometry/Structures/Gate Groups/Openings/Upstream Cells\" row 1 (counting from 0): \"Station Start\" "
         "is not a finite number"},
        {"second outlet row of one structure",
         [&](Tables& t) {
             for (std::size_t m = 0; m < 3; ++m) col(t, RC + "Attributes", m).push_back(1);
         },
         "dataset \"/Geometry/Structures/Outlet Rating Curves/Attributes\" row 1 (counting from 0): a second outlet row "
         "of structure row 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Tables t = base_tables();
        c.edit(t);
        const Outcome o = read(t, false, c.model);
        EXPECT_TRUE(o.stopped);
        EXPECT_NE(o.status, 0);
        EXPECT_NE(o.text.find("Error in the structure links to 2D cells of the plan HDF5 file "), std::string::npos) << o.text;
        EXPECT_NE(o.text.find(c.expect), std::string::npos) << o.text;
    }
}

// Every link record of a lateral structure as text, for comparing two readings.
std::string dump(const l_w_i& li) {
    std::ostringstream o;
    auto values = [&o](const auto& a) {
        o << (a.allocated() ? "[" : "-");
        if (a.allocated())
            for (long i = 1; i <= a.ubound(); ++i) o << a(i) << ' ';
        o << "] ";
    };
    for (const Array1<lw_group>* list : {&li.c_group_a, &li.g_group_a, &li.rc_group_a, &li.ts_group_a}) {
        o << (list->allocated() ? list->ubound() : -1) << ": ";
        if (!list->allocated()) continue;
        for (long j = 1; j <= list->ubound(); ++j) {
            const lw_group& g = (*list)(j);
            o << g.num_barrel << g.is_us << g.is_ds << ' ';
            for (long e = 1; g.barrel_a.allocated() && e <= g.barrel_a.ubound(); ++e) {
                const lw_conn& c = g.barrel_a(e);
                for (const auto* a : {&c.sta_us, &c.sta_ds, &c.frac_us, &c.frac_ds, &c.q_us, &c.q_ds, &c.q_us_prev, &c.q_ds_prev})
                    values(*a);
                values(c.cell_us), values(c.cell_ds);
                o << c.num_pt_us << ' ' << c.num_pt_ds << '\n';
            }
        }
    }
    o << li.is_vel_into_2d << li.is_hdf_2d << li.is_hdf_2d_cuv << li.is_hdf_2d_gate << li.is_hdf_2d_rc << li.is_hdf_2d_ts;
    for (int j = 1; j <= lw_link_cuv_max; ++j) o << li.cuv_link(j).is_link << li.cuv_link(j).is_link_us << li.cuv_link(j).is_link_ds;
    for (int j = 1; j <= lw_link_gate_max; ++j) o << li.gate_link(j).is_link << li.gate_link(j).is_link_us << li.gate_link(j).is_link_ds;
    for (const lw_link* p : {&li.rc_link, &li.ts_link}) o << p->is_link << p->is_link_us << p->is_link_ds;
    return o.str();
}

// The reading with the older readers' trace gives the same records, and the trace: the
// group searches and the finished upstream elements in order, and after each of the four
// kinds the culvert groups of both structure rows (2 lines for the cross section's row,
// 2 + 2 + 2 x 2 for the lateral structure's two culvert groups).
TEST(PlanHdfStruc, TracedReadingGivesTheSameLinksAndTheTrace) {
    ASSERT_FALSE(read(base_tables()).stopped);
    const std::string plain = dump(mod_lw::l_w_i_a(1));
    std::ostringstream out, u444;
    const Outcome o = read(base_tables(), false, {},
                           [&](job_c& job, hid_t geo) { read_un_hdf_struc_traced(job, geo, out, u444); });
    ASSERT_FALSE(o.stopped) << o.text;
    EXPECT_EQ(dump(mod_lw::l_w_i_a(1)), plain);

    const std::string culverts = "  \ni, nlw 1 0\n  \ni, nlw 2 1\nremote_a(i)%num_c_group  2\n node_pt 2\n"
                                 " hdf_group_pt 2\n hdf_cell_pt_us, ds 1 1\n hdf_group_pt 3\n hdf_cell_pt_us, ds 4 2\n";
    EXPECT_EQ(u444.str(), culverts + culverts + culverts + culverts);

    // culvert barrel 1 of group 1 (cells 11, 12) and the still empty barrel 2; then the
    // gate openings, the time-series and the rating-curve outlets (the downstream sides
    // write nothing)
    const std::string first = " group_temp 0 5 9 11 12 0 0 0 0 0 0 0 0 0 0 0 0 0 0 3 0 0 0 0 0 0 0 0 0 0 0 2 0 0 T F\n";
    std::istringstream lines(out.str());
    std::vector<std::string> l;
    for (std::string x; std::getline(lines, x);) l.push_back(x);
    // per kind: the search lines of the upstream cells rows (the culvert group with id 3 is
    // found at the second record), then one pair per upstream element ("" stands for a
    // group_temp line)
    const std::vector<std::string> expected = {"2 2", "2 3", "3 3", " j 1", "", " j 1", "", " j 2", "",  // culverts
                                               "1 1", " j 1", "", " j 1", "",                          // gates
                                               "1 1", " j 1", "",                                      // time series
                                               "1 1", " j 1", ""};                                     // rating curve
    ASSERT_EQ(l.size(), expected.size());
    for (std::size_t i = 0; i < l.size(); ++i) {
        if (expected[i].empty())
            EXPECT_EQ(l[i].rfind(" group_temp ", 0), 0u) << i;
        else
            EXPECT_EQ(l[i], expected[i]) << i;
    }
    EXPECT_EQ(l[4] + "\n", first);
}

// A group id that no group record of its structure holds writes one search line per record
// examined before the stop.
TEST(PlanHdfStruc, TracedSearchWithoutMatchWritesEveryRecord) {
    Tables t = base_tables();
    t[CG + "Barrels/Upstream Cells"][1].v = {1, 1, 1, 0, 0};
    t[CG + "Barrels/Upstream Cells"][3].v = {1, 1, 1, 1, 1};
    std::ostringstream out, u444;
    const Outcome o = read(t, false, {}, [&](job_c& job, hid_t geo) { read_un_hdf_struc_traced(job, geo, out, u444); });
    EXPECT_TRUE(o.stopped);
    EXPECT_EQ(out.str(), "2 2\n2 1\n3 1\n");
    EXPECT_EQ(u444.str(), "");
}

}  // namespace
}  // namespace wep
