// Lateral-structure results of an output block, laid out from structure records and written
// from result records filled in memory, read back through the HDF5 C API. Truth: the names
// and units of the result layout, the values put into the records converted by hand with
// the unit factors, and centreline cells found by hand on the face-point stations; for the
// rows after the first, the calls of operator new counted by this test program.
#include <gtest/gtest.h>
#include <hdf5.h>

#include <cmath>
#include <string>
#include <vector>

#include "alloc_counter.h"
#include "core/run_stop.h"
#include "core/state_reset.h"
#include "core/text.h"
#include "h5_readback.h"
#include "output/hdf_structure_entry.h"
#include "state/bridge_culvert_weir.h"
#include "state/gates_breaches.h"
#include "state/lateral_structure.h"
#include "state/mod_data.h"
#include "state/mod_hdf.h"
#include "state/mod_hdf_output.h"
#include "state/node.h"
#include "state/pump_storage.h"
#include "state/q2d_area.h"
#include "state/result_generations.h"
#include "state/unsteady_arrays.h"
#include "structure_results_fixture.h"
#include "test_util.h"

namespace wep {
namespace {

using test::h5file;
namespace ac = test::alloc_counter;
using strings = std::vector<std::string>;

constexpr float ft = 0.3048f, cms = 0.02831684f, m2 = 0.09290304f, undef = 3.4e38f;
const float nan_f = std::nanf("");

strings trimmed(const strings& v) {
    strings r;
    for (const auto& s : v) r.push_back(rtrim(s));
    return r;
}

// Value by value: NaN where NaN is wanted, otherwise equal within a relative 1e-6.
void expect_values(const std::vector<float>& got, const std::vector<float>& want, const std::string& what) {
    ASSERT_EQ(got.size(), want.size()) << what;
    for (std::size_t k = 0; k < got.size(); ++k) {
        if (std::isnan(want[k])) {
            EXPECT_TRUE(std::isnan(got[k])) << what << " value " << k << " = " << got[k];
        } else {
            EXPECT_REL(got[k], want[k], 1e-6) << what << " value " << k;
        }
    }
}

// (name, unit) pairs of a "Variable_Unit" attribute, blanks cut, one after the other.
strings pairs(std::initializer_list<std::pair<const char*, const char*>> p) {
    strings r;
    for (const auto& [n, u] : p) {
        r.push_back(n);
        r.push_back(u);
    }
    return r;
}

// The structure-result block with the lateral structures and all their switches on.
class LateralResults : public test::StructureResultsTest {
protected:
    void SetUp() override {
        StructureResultsTest::SetUp();
        ob& o = block();
        o.is_fam_lat = true;
        o.is_lat_flow_hw = o.is_lat_gate = o.is_lat_cuv = o.is_lat_hw_tw = true;
        mod_data::set_unit_factors(false);
    }
    static void metric() {
        mod_data::set_unit_factors(true);
        mod_data::is_metric = true;
    }

    // n lateral structures on nodes 1..n (river "Big River", reach "Upper", station 100·k,
    // node name "Conn k"), each with a weir of coefficient 3 and a result record; slot k
    // holds structure n + 1 - k. Nodes n + 1 .. n + extra are cross sections at station
    // 1000 + j.
    static void structures(int32_t n, int32_t extra = 0) {
        mod_data::l_weir_i_a.allocate(n);
        mod_data::weir_i_a.allocate(n);
        mod_data::node_a.allocate(n + extra);
        mod_qvx_best::l_weir_qvx_best_a.allocate(n);
        block().num_lat = n;
        block().lat_pt_a.allocate(n);
        for (int32_t k = 1; k <= n; ++k) {
            block().lat_pt_a(k) = n + 1 - k;
            l_weir_i& lw = mod_data::l_weir_i_a(k);
            lw.nsec = k;
            lw.nlw = k;
            lw.nw = k;
            mod_data::weir_i_a(k).coef = 3.0f;
            node& nd = mod_data::node_a(k);
            nd.node_type = 6;
            nd.river_name = fit("Big River", 16);
            nd.reach_name = fit("Upper", 16);
            nd.rs_text = fit(std::to_string(100 * k), 8);
            nd.node_name = fit("Conn " + std::to_string(k), 16);
        }
        for (int32_t j = 1; j <= extra; ++j) {
            node& nd = mod_data::node_a(n + j);
            nd.node_type = 1;
            nd.rs_text = fit(std::to_string(1000 + j), 8);
        }
    }
    static void crest(l_weir_i& lw, float first) {
        lw.crest.num_pt = 2;
        lw.crest.sta_a.allocate(2);
        lw.crest.sta_a(1) = first;
        lw.crest.sta_a(2) = first + 100.0f;
    }
    static void gate_group(l_weir_i& lw, int32_t g, const char* name, std::vector<float> sta) {
        lw.num_gate = std::max(lw.num_gate, g);
        gate_i& gi = lw.gate(g);
        gi.name = fit(name, 12);
        gi.num_sta = static_cast<int32_t>(sta.size());
        for (std::size_t j = 0; j < sta.size(); ++j) gi.sta(static_cast<long>(j) + 1) = sta[j];
    }
    static void culvert_group(l_weir_i& lw, int32_t c, const char* name, std::vector<float> us, std::vector<float> ds) {
        lw.is_clv = true;
        lw.num_clv = std::max(lw.num_clv, c);
        clvrt_i& ci = lw.clvrt(c);
        ci.name = fit(name, 12);
        ci.num_barrel = static_cast<int32_t>(us.size());
        for (std::size_t j = 0; j < us.size(); ++j) {
            ci.sta_us(static_cast<long>(j) + 1) = us[j];
            ci.sta_ds(static_cast<long>(j) + 1) = ds[j];
        }
    }
    // A 2D side: face points, their stations and the cell of the face segment at each.
    static void side_2d(lw_side& s, std::vector<int32_t> faces, std::vector<float> sta, std::vector<int32_t> cells) {
        s.num = static_cast<int32_t>(faces.size());
        s.face_a.allocate(s.num);
        s.sta_a.allocate(s.num);
        s.cell_a.allocate(static_cast<long>(cells.size()));
        for (int32_t j = 1; j <= s.num; ++j) {
            s.face_a(j) = faces[static_cast<std::size_t>(j - 1)];
            s.sta_a(j) = sta[static_cast<std::size_t>(j - 1)];
        }
        for (std::size_t j = 0; j < cells.size(); ++j) s.cell_a(static_cast<long>(j) + 1) = cells[j];
    }
    template <class A, class T>
    static void fill(A& a, std::vector<T> v) {
        a.allocate(static_cast<long>(v.size()));
        for (std::size_t j = 0; j < v.size(); ++j) a(static_cast<long>(j) + 1) = v[j];
    }
    static void write_row(int32_t row) {
        block().row = row;
        hdf_write_ib(1);
    }
};

// A weir along a river reach, US units: named by river, reach and station in "Lateral
// Structures", the four base columns and the four headwater-reach columns; weir variables
// with their units; two rows; an undefined structure value reads NaN, the -901 marker stays
// in "Structure Variables" but reads NaN in "Weir Variables".
TEST_F(LateralResults, RiverWeirUsUnitsTwoRows) {
    structures(1);
    l_weir_i& lw = mod_data::l_weir_i_a(1);
    crest(lw, 250.0f);
    lw.hw.cl = 40.0f;
    lw.tw.cl = 60.0f;
    hdf_open_ib(1);
    const ob_struc& out = block().lat_a(1);
    EXPECT_EQ(out.num_var, 8);
    EXPECT_EQ(out.num_gate, 0);
    EXPECT_EQ(out.num_cuv, 0);
    EXPECT_EQ(out.is_gate, 0);
    EXPECT_EQ(out.is_cuv, 0);
    EXPECT_EQ(out.is_breach, 0);

    l_weir_qvx& r = mod_qvx_best::l_weir_qvx_best_a(1);
    for (int32_t row = 1; row <= 2; ++row) {
        const float a = static_cast<float>(row);
        r.flow_total = 100.0f * a;
        r.flow_weir = row == 1 ? undef : 90.0f;
        r.wsel_hw_mean = 50.0f + a;
        r.wsel_tw_mean = row == 1 ? -901.0f : 41.0f;
        r.flow_hw_us = 500.0f * a;
        r.flow_hw_ds = 400.0f * a;
        r.wsel_hw_first = 52.0f + a;
        r.wsel_hw_last = 49.0f + a;
        r.weir_sta_us = row == 1 ? -901.0f : 10.0f;
        r.weir_sta_ds = 20.0f * a;
        r.weir_top_width = 10.0f * a;
        r.weir_depth_max = 2.0f * a;
        r.weir_depth_avg = 1.0f * a;
        r.weir_flow_area = 10.0f * a;
        r.weir_coef = 2.6f;
        r.weir_submergence = row == 1 ? undef : 0.5f;
        write_row(row);
    }
    const h5file f = reopen();
    EXPECT_FALSE(f.exists("/SA 2D Area Conn"));
    const std::string g = "/Lateral Structures/Big River Upper 100";
    ASSERT_TRUE(f.exists(g));
    EXPECT_EQ(f.attr_values<int32_t>(g, "Node Pointer", H5T_NATIVE_INT32), (std::vector<int32_t>{1}));
    const std::string sv = g + "/Structure Variables";
    EXPECT_EQ(f.dims(sv), (std::vector<hsize_t>{2, 8}));
    EXPECT_EQ(trimmed(f.attr_strings(sv, "Variable_Unit")), pairs({{"Total Flow", "cfs"},
                                                                   {"Weir Flow", "cfs"},
                                                                   {"Stage HW", "Feet"},
                                                                   {"Stage TW", "Feet"},
                                                                   {"Flow HW US", "cfs"},
                                                                   {"Flow HW DS", "cfs"},
                                                                   {"Stage HW US", "Feet"},
                                                                   {"Stage HW DS", "Feet"}}));
    EXPECT_EQ(f.attr_float(sv, "Starting Weir Sta"), 250.0f);
    EXPECT_EQ(f.attr_float(sv, "Weir Sta for WS HW"), 290.0f);
    EXPECT_EQ(f.attr_float(sv, "Weir Sta for WS TW"), 310.0f);
    expect_values(f.floats(sv), {100, nan_f, 51, -901, 500, 400, 53, 50, 200, 90, 52, 41, 1000, 800, 54, 51}, sv);
    const std::string wv = g + "/Weir Variables";
    EXPECT_EQ(trimmed(f.attr_strings(wv, "Variable_Unit")), pairs({{"Weir Flow", "cfs"},
                                                                   {"Weir Sta US", "Feet"},
                                                                   {"Weir Sta DS", "Feet"},
                                                                   {"Weir Top Width", "Feet"},
                                                                   {"Weir Max Depth", "Feet"},
                                                                   {"Weir Avg Depth", "Feet"},
                                                                   {"Weir Flow Area", "sq ft"},
                                                                   {"Weir Coef", ""},
                                                                   {"Weir Submergence", ""}}));
    EXPECT_EQ(f.attr_strings(wv, "Variable_Unit")[15], std::string(32, ' '));
    expect_values(f.floats(wv), {nan_f, nan_f, 20, 10, 2, 1, 10, 2.6f, nan_f, 90, 10, 40, 20, 4, 2, 20, 2.6f, 0.5f},
                  wv);
    for (const char* absent : {"/Gate Groups", "/Culvert Groups", "/Breaching Variables", "/HW TW Segments",
                               "/Geometric Info", "/HW TW Cells"})
        EXPECT_FALSE(f.exists(g + absent)) << absent;
}

// The columns of "Structure Variables" follow the structure's components in a fixed order
// (a table of structures, one slot each), and a weir whose coefficient is not usable has no
// "Weir Variables".
TEST_F(LateralResults, StructureColumnsFollowTheComponents) {
    structures(4);
    auto& s = mod_data::l_weir_i_a;
    gate_group(s(1), 1, "G", {10});  // all components along a reach
    culvert_group(s(1), 1, "C", {5}, {5});
    s(1).is_rc_weir() = s(1).is_rc = true;
    s(1).is_q_ts = true;
    s(2).is_rc = true;  // a rating curve on its own: no column
    mod_data::weir_i_a(2).coef = 0.0f;
    s(3).is_hw_store() = true;  // storage-area headwater: no headwater-reach columns
    s(3).is_q_ts = true;
    mod_data::weir_i_a(3).coef = undef;
    s(4).is_rc_weir() = true;  // combined rating curve only
    hdf_open_ib(1);
    const h5file f = reopen();
    const std::string base = "Total Flow,Weir Flow,Stage HW,Stage TW";
    const std::string us_ds = ",Flow HW US,Flow HW DS,Stage HW US,Stage HW DS";
    const struct {
        std::string group, columns;
        bool weir;
    } cases[] = {
        {"/Lateral Structures/Big River Upper 100",
         base + ",Total Gate Flow,Total Culvert Flow,Rating Curve Flow,Time Series Flow" + us_ds, true},
        {"/Lateral Structures/Big River Upper 200", base + us_ds, false},
        {"/SA 2D Area Conn/Conn 3", base + ",Time Series Flow", false},
        {"/Lateral Structures/Big River Upper 400", base + ",Rating Curve Flow" + us_ds, true},
    };
    for (const auto& c : cases) {
        strings names;
        const strings vu = trimmed(f.attr_strings(c.group + "/Structure Variables", "Variable_Unit"));
        for (std::size_t k = 0; k < vu.size(); k += 2) names.push_back(vu[k]);
        std::string joined;
        for (const auto& n : names) joined += (joined.empty() ? "" : ",") + n;
        EXPECT_EQ(joined, c.columns) << c.group;
        EXPECT_EQ(f.exists(c.group + "/Weir Variables"), c.weir) << c.group;
    }
}

// Gate and culvert groups in a metric run: one dataset per group named by the group, plan
// units, converted values; gate submergence not converted; an undefined gate flow reads NaN.
// Gate groups switched off for the block leave no gate datasets and no gate rows.
TEST_F(LateralResults, GateAndCulvertGroupsMetric) {
    metric();
    structures(2);
    for (int32_t k = 1; k <= 2; ++k) {
        l_weir_i& lw = mod_data::l_weir_i_a(k);
        gate_group(lw, 1, "Sluice", {10});
        gate_group(lw, 2, "Radial", {20});
        culvert_group(lw, 1, "Box", {5, 6}, {5, 6});
    }
    hdf_open_ib(1);
    EXPECT_EQ(block().lat_a(1).num_gate, 2);
    EXPECT_EQ(block().lat_a(1).num_cuv, 1);
    EXPECT_NE(block().lat_a(1).is_gate, 0);
    EXPECT_NE(block().lat_a(1).is_cuv, 0);
    l_weir_qvx& r = mod_qvx_best::l_weir_qvx_best_a(2);
    // record order: flow, opening, area, submergence, stage HW, stage TW
    const std::vector<float> g1{20, 1.5f, 30, 0.4f, 29, 12}, g2{undef, 0.5f, 31, 0.9f, 28, 4};
    for (int32_t j = 1; j <= 6; ++j) {
        r.gate(j, 1) = g1[static_cast<std::size_t>(j - 1)];
        r.gate(j, 2) = g2[static_cast<std::size_t>(j - 1)];
    }
    r.culvert(1, 1) = 7.0f;
    r.culvert(2, 1) = 33.0f;
    r.culvert(3, 1) = undef;
    r.flow_total = 100.0f;
    r.flow_gate2 = 20.0f;
    r.flow_culvert = 7.0f;
    write_row(1);
    const h5file f = reopen();
    const std::string g = "/Lateral Structures/Big River Upper 200";
    EXPECT_EQ(f.members(g + "/Gate Groups"), 2u);
    const strings gate_units = pairs({{"Gate Flow", "m3/s"},
                                      {"Gate Opening", "Meters"},
                                      {"Stage HW", "Meters"},
                                      {"Stage TW", "Meters"},
                                      {"Gate Area", "m2"},
                                      {"Gate Submergence", ""}});
    EXPECT_EQ(trimmed(f.attr_strings(g + "/Gate Groups/Sluice", "Variable_Unit")), gate_units);
    EXPECT_EQ(trimmed(f.attr_strings(g + "/Gate Groups/Radial", "Variable_Unit")), gate_units);
    // row order: flow, opening, stage HW, stage TW, area, submergence
    expect_values(f.floats(g + "/Gate Groups/Sluice"), {20 * cms, 1.5f * ft, 29 * ft, 12 * ft, 30 * m2, 0.4f},
                  "Sluice");
    expect_values(f.floats(g + "/Gate Groups/Radial"), {nan_f, 0.5f * ft, 28 * ft, 4 * ft, 31 * m2, 0.9f}, "Radial");
    EXPECT_EQ(trimmed(f.attr_strings(g + "/Culvert Groups/Box", "Variable_Unit")),
              pairs({{"Culvert Flow", "m3/s"}, {"Stage HW", "Meters"}, {"Stage TW", "Meters"}}));
    expect_values(f.floats(g + "/Culvert Groups/Box"), {7 * cms, 33 * ft, nan_f}, "Box");
    expect_values(f.floats(g + "/Structure Variables"), {100 * cms, 0, 0, 0, 20 * cms, 7 * cms, 0, 0, 0, 0},
                  "Structure Variables");
}

TEST_F(LateralResults, GateGroupsSwitchedOffForTheBlock) {
    structures(1);
    gate_group(mod_data::l_weir_i_a(1), 1, "Sluice", {10});
    block().is_lat_gate = false;
    hdf_open_ib(1);
    EXPECT_EQ(block().lat_a(1).num_gate, 0);
    EXPECT_EQ(block().lat_a(1).is_gate, 0);
    EXPECT_EQ(block().lat_a(1).num_var, 9);  // the total gate flow stays
    mod_qvx_best::l_weir_qvx_best_a(1).gate(1, 1) = 5.0f;
    write_row(1);
    const h5file f = reopen();
    EXPECT_FALSE(f.exists("/Lateral Structures/Big River Upper 100/Gate Groups"));
}

// Breach columns by the breach record's piping and second-set switches at layout (a table of
// cases; the switches change before the row is written), the centreline attribute, and the
// metric conversions with -901 and 3.4e38 read as NaN.
TEST_F(LateralResults, BreachColumnsAndMetricValues) {
    metric();
    structures(4);
    mod_un_data::levee_breach_con_a.allocate(4);
    const struct {
        bool piping, second;
        std::size_t columns;
    } cases[] = {{false, false, 9}, {true, false, 10}, {false, true, 13}, {true, true, 15}};
    for (int32_t k = 1; k <= 4; ++k) {
        l_weir_i& lw = mod_data::l_weir_i_a(k);
        crest(lw, 100.0f);
        lw.is_breach = true;
        lw.breach.breach_pt = k;
        lw.breach.sta_cl = 30.0f;
        mod_un_data::levee_breach_con_a(k).is_piping = cases[k - 1].piping;
        mod_un_data::levee_breach_con_a(k).is_secondary = cases[k - 1].second;
    }
    hdf_open_ib(1);
    for (int32_t k = 1; k <= 4; ++k) {
        EXPECT_NE(block().lat_a(k).is_breach, 0);
        // the breach moves on (pipe stage over, secondary opening in use): rows keep the
        // columns of the layout
        mod_un_data::levee_breach_con_a(k).is_piping = !cases[k - 1].piping;
        mod_un_data::levee_breach_con_a(k).is_secondary = !cases[k - 1].second;
    }
    for (int32_t k = 1; k <= 4; ++k) {
        l_weir_qvx& r = mod_qvx_best::l_weir_qvx_best_a(k);
        r.wsel_us = 50.0f;
        r.wsel_ds = -901.0f;
        r.breach_bottom_width = 20.0f;
        r.breach_bottom_elev = 40.0f;
        r.breach_side_slope_left = 2.0f;
        r.breach_side_slope_right = undef;
        r.flow_breach = 300.0f;
        r.breach_velocity = 6.0f;
        r.breach_flow_area = 50.0f;
        r.breach_top_elev = 45.0f;
        r.breach2_bottom_width = 8.0f;
        r.breach2_bottom_elev = 42.0f;
        r.breach2_side_slope_left = 1.5f;
        r.breach2_side_slope_right = 3.0f;
        r.breach2_top_elev = -901.0f;
    }
    write_row(1);
    const h5file f = reopen();
    const std::vector<std::pair<const char*, const char*>> all{{"Stage HW", "Meters"},
                                                               {"Stage TW", "Meters"},
                                                               {"Bottom-Width", "Meters"},
                                                               {"Bottom-Elevation", "Meters"},
                                                               {"Left Side Slope", "Feet/Feet"},
                                                               {"Right Side Slope", "Feet/Feet"},
                                                               {"Breach Flow", "m3/s"},
                                                               {"Breach Velocity", "m/s"},
                                                               {"Breach Flow Area", "m2"},
                                                               {"Top-Elevation", "Meters"},
                                                               {"Bottom-Width Secondary", "Meters"},
                                                               {"Bottom-Elevation Secondary", "Meters"},
                                                               {"Left Side Slope Secondary", "Feet/Feet"},
                                                               {"Right Side Slope Secondary", "Feet/Feet"},
                                                               {"Top-Elevation Secondary", "Meters"}};
    const std::vector<float> value{50 * ft, nan_f,   20 * ft, 40 * ft, 2,    nan_f, 300 * cms, 6 * ft,
                                   50 * m2, 45 * ft, 8 * ft,  42 * ft, 1.5f, 3,     nan_f};
    for (int32_t k = 1; k <= 4; ++k) {
        const auto& c = cases[k - 1];
        std::vector<std::size_t> cols{0, 1, 2, 3, 4, 5, 6, 7, 8};
        if (c.piping) cols.push_back(9);
        if (c.second)
            for (std::size_t j : {10u, 11u, 12u, 13u}) cols.push_back(j);
        if (c.piping && c.second) cols.push_back(14);
        ASSERT_EQ(cols.size(), c.columns);
        strings want_units;
        std::vector<float> want;
        for (std::size_t j : cols) {
            want_units.push_back(all[j].first);
            want_units.push_back(all[j].second);
            want.push_back(value[j]);
        }
        const std::string d = "/Lateral Structures/Big River Upper " + std::to_string(100 * k) + "/Breaching Variables";
        EXPECT_EQ(f.dims(d), (std::vector<hsize_t>{1, c.columns})) << d;
        EXPECT_EQ(trimmed(f.attr_strings(d, "Variable_Unit")), want_units) << d;
        EXPECT_REL(f.attr_float(d, "Centerline Breach"), 130.0f * ft, 1e-6);
        expect_values(f.floats(d), want, d);
    }
}

// A river headwater with a 2D tailwater and a structure inside one 2D area (with gates,
// culverts and the custom submergence weir), US units: groups in both parents, the segment
// description with river stations and 2D cells, face points, centreline cells, the cell
// water surfaces, and segment rows written as held (3.4e38 included; a value the record's
// arrays do not reach reads NaN).
TEST_F(LateralResults, SegmentsOfRiverAnd2DSides) {
    structures(2, 4);
    mod_un_custom::custom(26) = true;
    mod_data::store_a.allocate(1);
    mod_data::store_a(1).nqd = 1;
    mod_q2d::q2d_area_a.allocate(1);
    mod_q2d::q2d_area_a(1).name = fit("Floodplain", 64);
    // structure 1: river headwater, tailwater in the 2D area
    l_weir_i& a = mod_data::l_weir_i_a(1);
    a.is_sa = true;
    a.nsa = 1;
    a.is_tw_2d = true;
    a.num_seg = 3;
    fill(a.seg_sta_a, std::vector<float>{0, 25, 50});
    fill(a.seg_hw_a, std::vector<int32_t>{3, 4, 5});
    fill(a.seg_tw_cell_a, std::vector<int32_t>{1, 2});
    side_2d(a.tw, {8, 9, 10}, {0, 25, 50}, {31, 32});
    // structure 2: both sides the same 2D area, gates, a culvert group, custom weir
    l_weir_i& b = mod_data::l_weir_i_a(2);
    mod_data::node_a(2).node_name = fit("Spillway", 16);
    b.is_hw_store() = true;
    b.hw_store() = 1;
    b.is_sa = true;
    b.nsa = 1;
    b.is_hw_2d = b.is_tw_2d = true;
    b.num_seg = 4;
    fill(b.seg_sta_a, std::vector<float>{0, 10, 20, 30});
    fill(b.seg_hw_cell_a, std::vector<int32_t>{1, 2, 3});
    fill(b.seg_tw_cell_a, std::vector<int32_t>{1, 1, 2});
    side_2d(b.hw, {5, 6, 7, 8}, {0, 10, 20, 30}, {11, 12, 13});
    side_2d(b.tw, {1, 2, 3}, {0, 15, 30}, {21, 22});
    b.is_gate_flow = true;
    gate_group(b, 1, "G1", {30, -5, 15});  // on the last station, before the first, inside
    culvert_group(b, 1, "C1", {5, 25}, {5, 25});
    hdf_open_ib(1);
    EXPECT_EQ(block().lat_a(1).num_var, 11);  // slot 1 is structure 2
    EXPECT_EQ(block().lat_a(2).num_var, 13);  // a 2D side: the custom weir's five columns too

    l_weir_qvx& ra = mod_qvx_best::l_weir_qvx_best_a(1);
    fill(ra.dyn6_a, std::vector<float>{5, 6, undef});
    fill(ra.dyn7_a, std::vector<float>{70, 71, 72});
    fill(ra.dyn8_a, std::vector<float>{60, 61});  // shorter than the segment stations
    fill(ra.dyn10_a, std::vector<float>{65, undef});
    l_weir_qvx& rb = mod_qvx_best::l_weir_qvx_best_a(2);
    fill(rb.dyn6_a, std::vector<float>{1, 2, 3, undef});
    fill(rb.dyn7_a, std::vector<float>{100, 101, 102, 103});
    fill(rb.dyn8_a, std::vector<float>{90, 91, 92, 93});
    fill(rb.dyn9_a, std::vector<float>{50, 51, 52});
    fill(rb.dyn10_a, std::vector<float>{40, 41});
    rb.flow_total = 10.0f;
    rb.conn2d_flow = 7.0f;
    rb.conn2d_weir_flow = undef;
    rb.conn2d_submergence = 0.8f;
    rb.conn2d_coef = 2.6f;
    rb.conn2d_stab_exp = undef;  // copied as held
    write_row(1);

    const h5file f = reopen();
    EXPECT_EQ(f.members("/Lateral Structures"), 1u);
    EXPECT_EQ(f.members("/SA 2D Area Conn"), 1u);
    // structure 2, inside the 2D area
    const std::string g = "/SA 2D Area Conn/Floodplain Spillway";
    ASSERT_TRUE(f.exists(g));
    EXPECT_EQ(f.attr_text(g + "/HW TW Segments", "HW TW Segments"),
              "Structure Segments Between any HW and/or TW Intersection");
    EXPECT_EQ(f.attr_text(g + "/HW TW Segments/Water Surface HW", "Water Surface HW"),
              "WSEL on HW side for given Station Location and Time Step");
    EXPECT_EQ(f.attr_text(g + "/HW TW Segments/Water Surface TW", "Water Surface TW"),
              "WSEL on TW side for given Station Location and Time Step");
    EXPECT_EQ(f.attr_text(g + "/HW TW Segments/Flow", "Flow"), "Flow Across the given Segment for the Time Step");
    EXPECT_EQ(f.attr_text(g + "/HW TW Segments/HW TW Station", "HW TW Station"),
              "Starting/Ending station for given segment");
    EXPECT_EQ(f.attr_text(g + "/HW TW Segments/Headwater Cells", "Headwater Cells"),
              "The given Segment is inside of this Cell");
    EXPECT_EQ(f.floats(g + "/HW TW Segments/HW TW Station"), (std::vector<float>{0, 10, 20, 30}));
    EXPECT_EQ(f.strings(g + "/HW TW Segments/Headwater Cells"), (strings{"        10", "        11", "        12"}));
    EXPECT_EQ(f.strings(g + "/HW TW Segments/Tailwater Cells"), (strings{"        20", "        20", "        21"}));
    EXPECT_EQ(f.ints(g + "/Geometric Info/Headwater Face Points"), (std::vector<int32_t>{4, 5, 6, 7}));
    EXPECT_EQ(f.floats(g + "/Geometric Info/Headwater Face Points Stations"), (std::vector<float>{0, 10, 20, 30}));
    EXPECT_EQ(f.ints(g + "/Geometric Info/Tailwater Face Points"), (std::vector<int32_t>{0, 1, 2}));
    const std::string gc = g + "/Geometric Info/Gates and Culverts";
    EXPECT_EQ(f.ints(gc + "/G1/Gate CL Cell HW"), (std::vector<int32_t>{10, 10, 11}));
    EXPECT_EQ(f.ints(gc + "/G1/Gate CL Cell TW"), (std::vector<int32_t>{20, 20, 21}));
    EXPECT_EQ(f.ints(gc + "/C1/Culvert CL Cell HW"), (std::vector<int32_t>{10, 12}));
    EXPECT_EQ(f.ints(gc + "/C1/Culvert CL Cell TW"), (std::vector<int32_t>{20, 21}));
    EXPECT_EQ(f.floats(g + "/HW TW Segments/Flow"), (std::vector<float>{1, 2, 3, undef}));
    EXPECT_EQ(f.floats(g + "/HW TW Segments/Water Surface HW"), (std::vector<float>{100, 101, 102, 103}));
    EXPECT_EQ(f.floats(g + "/HW TW Segments/Water Surface TW"), (std::vector<float>{90, 91, 92, 93}));
    EXPECT_EQ(f.floats(g + "/HW TW Cells/Water Surface HW Cells"), (std::vector<float>{50, 51, 52}));
    EXPECT_EQ(f.floats(g + "/HW TW Cells/Water Surface TW Cells"), (std::vector<float>{40, 41}));
    const strings vu = trimmed(f.attr_strings(g + "/Structure Variables", "Variable_Unit"));
    ASSERT_EQ(vu.size(), 22u);
    EXPECT_EQ(vu[8 * 2], "Submergence");
    EXPECT_EQ(vu[8 * 2 + 1], "Fraction");
    expect_values(f.floats(g + "/Structure Variables"), {10, 0, 0, 0, 0, 0, 7, nan_f, 0.8f, 2.6f, undef},
                  "Structure Variables");
    // structure 1, along the river with a 2D tailwater
    const std::string h = "/Lateral Structures/Big River Upper 100";
    EXPECT_EQ(trimmed(f.strings(h + "/HW TW Segments/Headwater River Stations")), (strings{"1001", "1002", "1003"}));
    EXPECT_EQ(f.strings(h + "/HW TW Segments/Tailwater Cells"), (strings{"        30", "        31"}));
    EXPECT_FALSE(f.exists(h + "/HW TW Segments/Headwater Cells"));
    EXPECT_FALSE(f.exists(h + "/Geometric Info/Headwater Face Points"));
    EXPECT_FALSE(f.exists(h + "/HW TW Cells/Water Surface HW Cells"));
    EXPECT_FALSE(f.exists(h + "/Geometric Info/Gates and Culverts"));
    EXPECT_EQ(f.floats(h + "/HW TW Segments/Flow"), (std::vector<float>{5, 6, undef}));
    expect_values(f.floats(h + "/HW TW Segments/Water Surface TW"), {60, 61, nan_f}, "Water Surface TW");
    EXPECT_EQ(f.floats(h + "/HW TW Cells/Water Surface TW Cells"), (std::vector<float>{65, undef}));
}

// Metric segment description: stations along the structure and the station attributes in
// metres, face-point stations as held, segment values times the factors (3.4e38 included).
TEST_F(LateralResults, SegmentStationsMetric) {
    metric();
    structures(1);
    mod_hdf_output::is_hw_tw_intersection = true;  // segments also for a structure without 2D side
    l_weir_i& lw = mod_data::l_weir_i_a(1);
    crest(lw, 10.0f);
    lw.hw.cl = 5.0f;
    lw.num_seg = 2;
    fill(lw.seg_sta_a, std::vector<float>{0, 100});
    fill(lw.seg_hw_a, std::vector<int32_t>{1, 1});
    hdf_open_ib(1);
    l_weir_qvx& r = mod_qvx_best::l_weir_qvx_best_a(1);
    fill(r.dyn6_a, std::vector<float>{100, undef});
    fill(r.dyn7_a, std::vector<float>{10, 20});
    fill(r.dyn8_a, std::vector<float>{-901, 5});
    write_row(1);
    const h5file f = reopen();
    const std::string g = "/Lateral Structures/Big River Upper 100";
    expect_values(f.floats(g + "/HW TW Segments/HW TW Station"), {0, 100 * ft}, "HW TW Station");
    EXPECT_REL(f.attr_float(g + "/Structure Variables", "Starting Weir Sta"), 10 * ft, 1e-6);
    EXPECT_REL(f.attr_float(g + "/Structure Variables", "Weir Sta for WS HW"), 15 * ft, 1e-6);
    expect_values(f.floats(g + "/HW TW Segments/Flow"), {100 * cms, undef * cms}, "Flow");
    expect_values(f.floats(g + "/HW TW Segments/Water Surface HW"), {10 * ft, 20 * ft}, "Water Surface HW");
    expect_values(f.floats(g + "/HW TW Segments/Water Surface TW"), {-901 * ft, 5 * ft}, "Water Surface TW");
    EXPECT_FALSE(f.exists(g + "/HW TW Cells"));
    EXPECT_TRUE(f.exists(g + "/Geometric Info"));
}

// Only storage-area connections: "SA 2D Area Conn" and no "Lateral Structures"; a block
// without lateral structures gets neither group.
TEST_F(LateralResults, ParentGroupsByKind) {
    structures(1);
    mod_data::l_weir_i_a(1).is_hw_store() = true;
    hdf_open_ib(1);
    {
        const h5file f = reopen();
        EXPECT_TRUE(f.exists("/SA 2D Area Conn/Conn 1/Structure Variables"));
        EXPECT_FALSE(f.exists("/Lateral Structures"));
    }
    file = H5Fcreate(path.c_str(), H5F_ACC_TRUNC, H5P_DEFAULT, H5P_DEFAULT);
    mod_hdf::ob_hdf_a(1) = ob_hdf{};
    mod_hdf::ob_hdf_a(1).struct_parent_id = file;
    block().num_lat = 0;
    hdf_open_ib(1);
    hdf_write_ib(1);
    const h5file f = reopen();
    EXPECT_EQ(f.members("/"), 0u);
}

// Bad slots, a second structure of one name, a name with "/" and a missing result record
// stop the run with the failure lines naming the routine.
TEST_F(LateralResults, FailuresNameTheRoutine) {
    const struct {
        const char* what;
        void (*set)();
        bool at_write;
        const char* line;
    } cases[] = {
        {"slot past the list", [] { block().lat_pt_a(2) = 3; }, false, "Subroutine HDF_OPEN_LAT_A"},
        {"node past the nodes", [] { mod_data::l_weir_i_a(1).nsec = 9; }, false, "Subroutine HDF_OPEN_LAT_A"},
        {"same name", [] { mod_data::node_a(2).rs_text = mod_data::node_a(1).rs_text; }, false,
         "Subroutine HDF_OPEN_LAT"},
        {"segments missing",
         [] {
             mod_data::l_weir_i_a(1).is_tw_2d = true;
             mod_data::l_weir_i_a(1).num_seg = 3;
         },
         false, "Subroutine HDF_OPEN_LAT"},
        {"slash", [] { mod_data::l_weir_i_a(1).gate(1).name = fit("A/B", 12); }, false,
         "The / is not allowed in the name."},
        {"no result record", [] { mod_qvx_best::l_weir_qvx_best_a.allocate(1); }, true,
         "Subroutine HDF_WRITE_LAT_FILE"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        mod_hdf::ob_hdf_a.deallocate();
        close_file();
        reset_model_state();
        SetUp();
        structures(2);
        gate_group(mod_data::l_weir_i_a(1), 1, "G", {1});
        c.set();
        test::CaptureOutput out;
        if (c.at_write) {
            hdf_open_ib(1);
            EXPECT_THROW(write_row(1), RunStop);
        } else {
            EXPECT_THROW(hdf_open_ib(1), RunStop);
        }
        const std::string text = out.text();
        EXPECT_NE(text.find(c.line), std::string::npos) << text;
        if (std::string(c.line).rfind("Subroutine", 0) == 0) {
            EXPECT_NE(text.find("HDF_ERROR trying to use HDF output file\n" + std::string(c.line)), std::string::npos)
                << text;
        }
    }
}

// Rows after the first call operator new nothing: the columns of every dataset of a structure
// with all its components (weir, two gate groups, a culvert group, a breach with a pipe and a
// second opening, rating curve and flow series, headwater-reach columns) are built in place
// for each row, in a metric run; counted through the global allocation functions of this test
// program while the second row of both structures is written, whose values are then read back.
TEST_F(LateralResults, LaterRowsAllocateNothing) {
    metric();
    structures(2);
    mod_un_data::levee_breach_con_a.allocate(2);
    for (int32_t k = 1; k <= 2; ++k) {
        l_weir_i& lw = mod_data::l_weir_i_a(k);
        crest(lw, 100.0f);
        gate_group(lw, 1, "Sluice", {10});
        gate_group(lw, 2, "Radial", {20});
        culvert_group(lw, 1, "Box", {5, 6}, {5, 6});
        lw.is_rc_weir() = lw.is_q_ts = true;
        lw.is_breach = true;
        lw.breach.breach_pt = k;
        mod_un_data::levee_breach_con_a(k).is_piping = mod_un_data::levee_breach_con_a(k).is_secondary = true;
    }
    hdf_open_ib(1);
    write_row(1);
    for (int32_t k = 1; k <= 2; ++k) {
        l_weir_qvx& r = mod_qvx_best::l_weir_qvx_best_a(k);
        r.flow_total = 150.0f * static_cast<float>(k);
        r.gate(2, 2) = 12.0f;  // opening of the second group
        r.culvert(1, 1) = 7.0f;
        r.weir_coef = 2.6f;
        r.breach2_top_elev = 45.0f;
    }
    block().row = 2;
    EXPECT_EQ(ac::during([] { hdf_write_ib(1); }), 0);

    const h5file f = reopen();
    // slot 1 holds structure 2 (river station 200)
    const std::string g = "/Lateral Structures/Big River Upper 200";
    const std::vector<float> sv = f.floats(g + "/Structure Variables");
    ASSERT_EQ(f.dims(g + "/Structure Variables"), (std::vector<hsize_t>{2, 12}));
    EXPECT_REL(sv[12], 300.0f * cms, 1e-6);
    const std::vector<float> radial = f.floats(g + "/Gate Groups/Radial");
    ASSERT_EQ(radial.size(), 12u);
    EXPECT_REL(radial[6 + 1], 12.0f * ft, 1e-6);  // second row, gate opening
    EXPECT_REL(f.floats(g + "/Culvert Groups/Box")[3], 7.0f * cms, 1e-6);
    EXPECT_EQ(f.floats(g + "/Weir Variables")[9 + 7], 2.6f);
    const std::vector<float> br = f.floats(g + "/Breaching Variables");
    ASSERT_EQ(br.size(), 30u);
    EXPECT_REL(br[15 + 14], 45.0f * ft, 1e-6);
}

}  // namespace
}  // namespace wep
