// The gate section read from a hand-written fixture (tests/fixtures/unsteady/gates.txt)
// on a hand-built model: nodes 1-4, 6-8, 10 cross sections, 5 an inline structure with
// two gate groups (heights 6 and 8), 9 a lateral structure with one gate group (height
// 3), 11 a storage area. Truth: the fixture's values and the linking rules.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "core/field_reader.h"
#include "core/markers.h"
#include "core/run_stop.h"
#include "input/read_gates_un.h"
#include "input/read_elev_gates.h"
#include "input/read_un_values.h"
#include "state/gates_breaches.h"
#include "state/inline_structure.h"
#include "state/lateral_structure.h"
#include "state/mod_data.h"
#include "state/profile_results.h"
#include "state/pump_storage.h"
#include "state/bridge_culvert_weir.h"
#include "state/run_options.h"
#include "state/topology.h"
#include "state/unsteady_series.h"
#include "test_util.h"

using namespace wep;
using wep::test::CaptureOutput;
using wep::test::TempDir;

namespace {

job_c gate_model() {
    constexpr int nn = 11;
    mod_data::node_a.allocate(nn);
    mod_tepo::node2ics.allocate(nn);
    int ics = 0;
    for (int n = 1; n <= nn; ++n) {
        node& nd = mod_data::node_a(n);
        nd.node_type = n == 5 ? 5 : n == 9 ? 6 : n == 11 ? 8 : 1;
        nd.type_pt = (n == 5 || n == 9 || n == 11) ? 1 : 0;
        if (nd.node_type == 1) ++ics;
        mod_tepo::node2ics(n) = nd.node_type == 8 ? 0 : ics;
    }
    mod_data::i_weir_i_a.allocate(1);
    i_weir_i& iw = mod_data::i_weir_i_a(1);
    iw.num_gate = 2;
    iw.gate(1).height = 6.0f;
    iw.gate(2).height = 8.0f;
    mod_data::l_weir_i_a.allocate(1);
    l_weir_i& lw = mod_data::l_weir_i_a(1);
    lw.num_gate = 1;
    lw.gate(1).height = 3.0f;
    mod_data::store_a.allocate(1);
    // what the structure accessors read for profile 1
    mod_data::npr = 1;
    iw.niw = 1;
    iw.nw = 1;
    lw.nlw = 1;
    lw.nw = 1;
    mod_data::weir_i_a.allocate(1);
    mod_profile::iw_sc_q_out_first_prof_a.allocate(1, 1);
    mod_profile::lw_wsel_out_first_prof_a.allocate(1, 1);
    mod_profile::lw_q_out_first_prof_a.allocate(1, 1);
    mod_un_data::total_un = total_un_rec{};
    mod_un_con::is_time_slicing = false;
    job_c job;
    job.num_node = nn;
    job.num_i_weir = 1;
    job.num_l_weir = 1;
    return job;
}

std::vector<std::string> fixture_lines() {
    std::ifstream in(std::string(WEP_FIXTURE_DIR) + "/unsteady/gates.txt");
    std::vector<std::string> v;
    std::string l;
    while (std::getline(in, l)) v.push_back(l);
    return v;
}

void read_lines(const std::vector<std::string>& lines, job_c& job) {
    TempDir dir;
    const std::string path = dir.file("gates.b01");
    {
        std::ofstream out(path);
        for (const auto& l : lines) out << l << "\n";
    }
    TextFile f(path);
    read_gate_ts(job, f);
}

}  // namespace

// Entries numbered across blocks, series, elevation settings, reverse switch, rule
// lines and the defaults given at linking.
TEST(ReadUnGates, StructureBlocksAndLinking) {
    job_c job = gate_model();
    CaptureOutput cap;
    read_lines(fixture_lines(), job);

    // table: 3 declared + 1 inline + 1 lateral structure
    EXPECT_EQ(mod_un_data::gate_group_total, 5);
    EXPECT_EQ(mod_un_data::total_un.num_gate_con, 3);
    EXPECT_EQ(mod_un_data::total_un.n_gate_time, 2);
    const gate_time& t1 = mod_un_data::gate_time_a(1);
    ASSERT_EQ(t1.num_pt, 6);
    EXPECT_FLOAT_EQ(t1.time_a(6), 5.0f);
    EXPECT_FLOAT_EQ(t1.opening_a(6), 3.0f);
    EXPECT_EQ(t1.pt_now, 2);

    const gate_con& e1 = mod_un_data::gate_con_a(1);
    EXPECT_TRUE(e1.is_time_series && e1.is_elevation && e1.is_inline && !e1.is_lateral);
    EXPECT_FLOAT_EQ(e1.opening, 0.5f);  // the series gave it; the elevation line does not replace it
    EXPECT_FALSE(e1.is_elev_set);
    EXPECT_FLOAT_EQ(e1.opening_target, 0.5f);
    EXPECT_FALSE(e1.is_reverse);
    EXPECT_FLOAT_EQ(e1.opening_max, 6.0f);  // undefined limit: the group's height
    EXPECT_FLOAT_EQ(e1.opening_min, 0.0f);
    EXPECT_FLOAT_EQ(e1.weight_ref, 1.0f);
    EXPECT_FLOAT_EQ(e1.flow_tol, 0.0001f);
    EXPECT_EQ(e1.ref_ics, 4);  // the section before the structure
    EXPECT_EQ(e1.ref_ics2, 0);
    EXPECT_EQ(e1.gate_time, 1);

    const gate_con& e2 = mod_un_data::gate_con_a(2);
    EXPECT_FLOAT_EQ(e2.opening, 1.5f);  // undefined first opening: the elevation line's
    EXPECT_TRUE(e2.is_elev_set);
    EXPECT_TRUE(e2.is_reverse);
    EXPECT_FLOAT_EQ(e2.opening_max, 5.0f);
    EXPECT_FLOAT_EQ(e2.opening_min, 1.0f);
    EXPECT_TRUE(e2.is_ref && e2.is_ref_area);
    EXPECT_EQ(e2.ref_node, 1);  // the storage area's number, not its node number 11

    const gate_con& e3 = mod_un_data::gate_con_a(3);
    EXPECT_TRUE(e3.is_rule && e3.is_lateral && !e3.is_inline);
    EXPECT_EQ(e3.lat_struct, 1);
    EXPECT_FLOAT_EQ(e3.opening, 1.0f);
    EXPECT_FLOAT_EQ(e3.rate_open, 0.5f);
    EXPECT_FLOAT_EQ(e3.opening_max, 3.0f);
    EXPECT_EQ(e3.ref_ics, 7);  // node 8 (sections 1-4 at nodes 1-4, 5-7 at nodes 6-8)
    EXPECT_EQ(e3.ref_ics2, 7);

    EXPECT_EQ(mod_data::i_weir_i_a(1).gate(1).gate_con_pt, 1);
    EXPECT_EQ(mod_data::i_weir_i_a(1).gate(2).gate_con_pt, 2);
    EXPECT_EQ(mod_data::l_weir_i_a(1).gate(1).gate_con_pt, 3);
    // entries beyond those used keep their allocation values
    EXPECT_FLOAT_EQ(mod_un_data::gate_con_a(4).rate_open, undefined);
}

// Bad gate sections stop naming the record (truth: the section's validation rules): among
// them gate groups at a node that has none and openings, rates and limits below 0 (an
// opening of 3.4e38 is undefined and read, as the fixture's second series shows).
TEST(ReadUnGates, MalformedSectionsStop) {
    struct Case {
        const char* what;
        std::function<void(std::vector<std::string>&)> edit;
        const char* expect;
    };
    const std::vector<Case> cases = {
        {"more groups than the structure has", [](auto& v) { v[3] = "       5       3       T       T       F"; },
         "gate-group count"},
        {"reference neither cross section nor storage area",
         [](auto& v) { v[16] = "       T       F       9       0     0.0     0.0"; }, "neither a cross section nor a storage area"},
        {"opening series of 0 points", [](auto& v) { v[5] = "       0"; }, "at least one point"},
        {"structure node beyond the model", [](auto& v) { v[3] = "      12       2       T       T       F"; },
         "node number outside"},
        {"dam block missing after the structure blocks", [](auto& v) { v[1] = "       3       0       2       1"; },
         "Unexpected end of file"},
        {"file ends in a block", [](auto& v) { v.resize(12); }, "Unexpected end of file"},
        // gate groups at a node that is no gated structure (node 3, a cross section)
        {"gate groups at a cross section", [](auto& v) { v[18] = "       3       1       F       F       T"; },
         "node 3 is no inline or lateral structure (node type 1): its gate groups belong to no structure (1)"},
        {"negative opening in a series", [](auto& v) { v[6] = "     0.0     0.5     1.0     1.0     2.0 -9999.0     3.0     2.0     4.0     2.5"; },
         "the opening of point 3 is negative (-9999)"},
        {"negative initial opening of a rule group", [](auto& v) { v[20] = "     0.5     0.6  3.4e38  3.4e38 -9999.0"; },
         "record R2 of structure block 2, rule group 1:\n the initial opening is negative (-9999)"},
        {"negative rate of an elevation group", [](auto& v) { v[12] = "   105.0   100.0    -0.1     0.2  3.4e38  3.4e38     2.0"; },
         "the opening rate is negative (-0.1)"},
        {"negative largest opening of an elevation group", [](auto& v) { v[15] = "   100.0   105.0     0.1     0.2    -5.0     1.0     1.5"; },
         "the largest opening is negative (-5)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        job_c job = gate_model();
        std::vector<std::string> lines = fixture_lines();
        c.edit(lines);
        CaptureOutput cap;
        EXPECT_THROW(read_lines(lines, job), RunStop);
        EXPECT_NE(cap.text().find(c.expect), std::string::npos) << cap.text();
    }
}

// Headwater weight of a lateral gate centre (truth: (sta(N) - c) / (sta(N) - sta(N-1))
// by hand on stations 0, 100, 200, 300).
TEST(ReadUnGates, LateralCentreWeight) {
    Dyn1<float> sta;
    sta.allocate(4);
    for (int k = 1; k <= 4; ++k) sta(k) = 100.0f * static_cast<float>(k - 1);
    struct Case {
        float centre;
        int pos2;
        float ratio;
    } cases[] = {{200.0f, 3, 0.0f}, {150.0f, 3, 0.5f}, {-50.0f, 2, 1.5f}, {350.0f, 4, -0.5f}};
    for (const auto& c : cases) {
        const lateral_weight w = lateral_centre_weight(sta, 4, c.centre);
        EXPECT_EQ(w.pos2, c.pos2) << c.centre;
        EXPECT_EQ(w.pos1, c.pos2 - 1);
        EXPECT_NEAR(w.ratio, c.ratio, 1e-6) << c.centre;
    }
    const lateral_weight one = lateral_centre_weight(sta, 1, 40.0f);
    EXPECT_EQ(one.pos1, 1);
    EXPECT_EQ(one.pos2, 1);
    EXPECT_FLOAT_EQ(one.ratio, 1.0f);
}

namespace {

// Nodes 1-9: 5 an inline structure with three gate groups of limits 10, 10 and 8;
// 8 an inline structure on rating curves (type 11); the others cross sections.
job_c nav_model() {
    constexpr int nn = 9;
    mod_data::node_a.allocate(nn);
    mod_tepo::node2ics.allocate(nn);
    for (int n = 1; n <= nn; ++n) {
        node& nd = mod_data::node_a(n);
        nd.node_type = n == 5 ? 5 : n == 8 ? 11 : 1;
        nd.type_pt = n == 5 ? 1 : n == 8 ? 2 : 0;
        mod_tepo::node2ics(n) = n;
    }
    mod_data::i_weir_i_a.allocate(2);
    i_weir_i& iw = mod_data::i_weir_i_a(1);
    iw.num_gate = 3;
    iw.gate(1).opening_max = iw.gate(2).opening_max = 10.0f;
    iw.gate(3).opening_max = 8.0f;
    iw.niw = 1;
    iw.nw = 1;
    mod_data::l_weir_i_a.deallocate();
    mod_data::weir_i_a.allocate(1);
    mod_data::npr = 1;
    mod_profile::iw_sc_q_out_first_prof_a.allocate(1, 2);
    mod_un_data::total_un = total_un_rec{};
    mod_un_con::is_time_slicing = false;
    job_c job;
    job.num_node = nn;
    job.num_i_weir = 2;
    return job;
}

std::vector<std::string> nav_lines() {
    std::ifstream in(std::string(WEP_FIXTURE_DIR) + "/unsteady/nav_dams.txt");
    std::vector<std::string> v;
    std::string l;
    while (std::getline(in, l)) v.push_back(l);
    return v;
}

}  // namespace

// Two dams: pool flag, schedule read false, clipped limits and the setting range in gate
// groups (truth: limits min(10, 9) = 9, 9, 8; open_max 3 groups; open_min 2 / 10 = 0.2),
// a type-11 dam that takes no entries, seven hinge points over three lines.
TEST(ReadUnGates, NavigationDams) {
    job_c job = nav_model();
    CaptureOutput cap;
    read_lines(nav_lines(), job);
    EXPECT_EQ(mod_un_data::gate_group_total, 0 + 30 * 2 + 0 + 2);
    EXPECT_EQ(mod_un_data::total_un.num_gate_con, 3);

    const nav_dam_op& d1 = mod_un_data::nav_dam_con_a(1);
    EXPECT_TRUE(d1.is_pool);  // one control point 2 nodes from the dam
    EXPECT_TRUE(d1.is_scheduled);
    EXPECT_FLOAT_EQ(d1.hr_between_sets, 0.0f);
    EXPECT_TRUE(d1.is_checks);
    EXPECT_EQ(d1.num_sum_node, 1);
    EXPECT_EQ(d1.sum_node(1), 4);
    EXPECT_FLOAT_EQ(d1.set_max, 3.0f);
    EXPECT_FLOAT_EQ(d1.set_min, 0.2f);
    EXPECT_FLOAT_EQ(d1.point(1).setting(9), 9.0f);
    EXPECT_FLOAT_EQ(d1.point(1).setting(15), 15.0f);
    EXPECT_EQ(d1.num_jct_node, -1);
    EXPECT_FLOAT_EQ(d1.tol, 0.01f);
    EXPECT_FLOAT_EQ(d1.time_last_solution, undefined);

    const i_weir_i& iw = mod_data::i_weir_i_a(1);
    EXPECT_TRUE(iw.is_nav_dam);
    EXPECT_EQ(iw.nav_dam_pt, 1);
    const float limits[] = {9.0f, 9.0f, 8.0f};
    for (int j = 1; j <= 3; ++j) {
        EXPECT_FLOAT_EQ(iw.gate(j).opening_max, limits[j - 1]);
        EXPECT_EQ(iw.gate(j).gate_con_pt, j);
        const gate_con& e = mod_un_data::gate_con_a(j);
        EXPECT_TRUE(e.is_inline && !e.is_lateral && !e.is_time_series && !e.is_rule);
        EXPECT_FLOAT_EQ(e.rate_open, 0.5f);
        EXPECT_FLOAT_EQ(e.rate_close, 0.25f);
        EXPECT_FLOAT_EQ(e.opening_max, limits[j - 1]);
        EXPECT_FLOAT_EQ(e.opening_min, j == 1 ? 0.2f : 0.0f);
    }

    const nav_dam_op& d2 = mod_un_data::nav_dam_con_a(2);
    EXPECT_FALSE(d2.is_pool);  // two control points
    ASSERT_EQ(d2.num_tab, 7);
    EXPECT_FLOAT_EQ(d2.tab_q(7), 700.0f);
    EXPECT_FLOAT_EQ(d2.tab_ws_min(7), 21.0f);
    EXPECT_EQ(d2.point(2).node, 9);
    EXPECT_FALSE(mod_data::i_weir_i_a(2).is_nav_dam);  // type 11: not touched
}

// Counts beyond the room of the dam record stop naming the record.
TEST(ReadUnGates, NavigationDamCountsChecked) {
    struct Case {
        std::size_t line;
        const char* text;
        const char* expect;
    } cases[] = {
        {4, "       6       0   800.0     6.0     2.0       F       T     2.0     9.0       1", "control points"},
        {4, "       1      21   800.0     6.0     2.0       F       T     2.0     9.0       1", "hinge points"},
        {4, "       1       0   800.0     6.0     2.0       F       T     2.0     9.0       4", "flow nodes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expect);
        job_c job = nav_model();
        std::vector<std::string> lines = nav_lines();
        lines[c.line] = c.text;
        CaptureOutput cap;
        EXPECT_THROW(read_lines(lines, job), RunStop);
        EXPECT_NE(cap.text().find(c.expect), std::string::npos) << cap.text();
    }
}

// Default references of an elevation-controlled lateral gate: a storage-area headwater
// gives its storage area; a reach headwater weights the two headwater sections around
// the group's centre station (truth: centre 150 between stations 100 and 200: 0.5).
TEST(ReadUnGates, LateralDefaultReferences) {
    job_c job = gate_model();
    l_weir_i& lw = mod_data::l_weir_i_a(1);
    lw.gate(1).num_sta = 2;
    lw.gate(1).sta(1) = 120.0f;
    lw.gate(1).sta(2) = 180.0f;
    lw.hw.num = 3;
    lw.hw.sta_a.allocate(3);
    lw.hw.node_a.allocate(3);
    const float s[] = {0, 100, 200};
    const int nd[] = {6, 7, 8};
    for (int p = 1; p <= 3; ++p) {
        lw.hw.sta_a(p) = s[p - 1];
        lw.hw.node_a(p) = nd[p - 1];
    }
    gate_con g;
    g.is_elevation = true;
    elev_gate_references(job, 9, 1, g);
    EXPECT_FLOAT_EQ(g.weight_ref, 0.5f);
    EXPECT_EQ(g.ref_ics, 6);  // node 7
    EXPECT_EQ(g.ref_ics2, 7);  // node 8

    lw.is_hw_store() = true;  // headwater storage area 3
    lw.hw_store() = 3;
    gate_con h;
    h.is_elevation = true;
    elev_gate_references(job, 9, 1, h);
    EXPECT_TRUE(h.is_ref_area);
    EXPECT_EQ(h.ref_node, 3);
    lw.is_hw_store() = false;
}
