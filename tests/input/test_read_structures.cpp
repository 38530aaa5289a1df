// Structure nodes of the geometry/plan run file: a culvert crossing with two culvert
// groups (one with a shape table) and its family of rating curves, and an inline
// structure with a gate group described by a gate rating curve. Truth: the commented
// fixture tests/fixtures/geometry/culvert_inline.x01 (written from the record layouts)
// and the hand-computed derived values noted at each check.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "core/run_stop.h"
#include "core/text.h"
#include "input/read_culvert.h"
#include "input/read_lateral.h"
#include "input/read_siz.h"
#include "input/readin.h"
#include "services/host_protocol.h"
#include "services/mod_writ.h"
#include "services/unit_table.h"
#include "state/bridge_culvert_weir.h"
#include "state/inline_structure.h"
#include "state/lateral_structure.h"
#include "state/mod_data.h"
#include "state/profile_results.h"
#include "state/pump_storage.h"
#include "geometry_read_fixture.h"
#include "test_util.h"

namespace wep {
namespace {

using test::bar_lines;

class ReadStructures : public ::testing::Test {
protected:
    void SetUp() override {
        test::reset_geometry_read(job);
        geo = bar_lines(std::string(WEP_FIXTURE_DIR) + "/geometry/culvert_inline.x01");
        un = bar_lines(std::string(WEP_FIXTURE_DIR) + "/golden/small.b01.golden");
    }
    void TearDown() override { units::close_all(); }
    void read() { test::read_geometry_files(dir, job, geo, un); }
    test::TempDir dir;
    job_c job;
    std::vector<std::string> geo, un;
};

// Section numbers, results-record numbers and the structure records of both nodes.
TEST_F(ReadStructures, CulvertCrossingAndInlineStructure) {
    read();
    using namespace mod_data;
    EXPECT_EQ(job.num_node, 5);
    // sections: 1; culvert internal 2, 3; 4; inline 5; 6
    const int nxs[] = {1, 2, 4, 5, 6};
    // records: XS 12 each; the culvert opening 5 x 2 groups + 28 = 38; the inline structure 1 gate + 4 = 5
    const int op[] = {1, 13, 51, 63, 68};
    for (int n = 1; n <= 5; ++n) {
        EXPECT_EQ(node_a(n).nxs, nxs[n - 1]) << n;
        EXPECT_EQ(node_a(n).op_pos, op[n - 1]) << n;
    }
    EXPECT_EQ(total.num_xs, 6);
    EXPECT_EQ(node_a(2).ib_pt, 1);
    EXPECT_EQ(node_a(2).type_pt, 1);
    EXPECT_EQ(num_se_a(3), 1);

    const ib_i& ib = ib_i_a(1);
    EXPECT_EQ(ib.num_cuv, 1);
    EXPECT_EQ(ib.open_type(1), 2);
    EXPECT_EQ(ib.first_weir, 1);
    EXPECT_EQ(ib.op_start(1), 13);
    EXPECT_EQ(weir_i_a(1).coef, 2.6f);

    const cuv_i& op1 = cuv_i_a(1);
    EXPECT_EQ(op1.num_clv, 2);
    EXPECT_EQ(op1.nclv, 1);
    EXPECT_EQ(op1.deck_len(1), 30.0f);  // stored last to first
    EXPECT_EQ(op1.deck_len(3), 10.0f);
    EXPECT_EQ(total.num_clvrt, 2);
    const clvrt_i& g1 = clvrt_i_a(1);
    // fill 0.5: inverts 100.5 and 99.5, rise 4 - 0.5
    EXPECT_EQ(g1.inv_us_eff, 100.5f);
    EXPECT_EQ(g1.inv_ds_eff2, 99.5f);
    EXPECT_EQ(g1.rise_eff, 3.5f);
    EXPECT_EQ(g1.inv_eff_max, 100.5f);
    EXPECT_EQ(g1.num_barrel_c, 2);
    EXPECT_EQ(g1.sta_ds(2), 15.0f);
    EXPECT_EQ(rtrim(g1.name), "Box culvert");
    const clvrt_i& g2 = clvrt_i_a(2);
    EXPECT_EQ(g2.shape, 9);
    EXPECT_EQ(g2.ntab, 1);
    EXPECT_EQ(g2.inv_us_eff, 101.0f);  // no fill
    EXPECT_EQ(clvrt_tab_a(1).num_row, 2);
    EXPECT_EQ(clvrt_tab_a(1).tab_col(2, 2), 9.0f);

    EXPECT_EQ(total.num_fam_rc, 1);
    const fam_rc& fr = fam_rc_a(1);
    EXPECT_TRUE(fr.is_frc);
    EXPECT_TRUE(fr.is_pos_only);
    EXPECT_EQ(fr.num_free, 2);
    EXPECT_EQ(fr.free_flow(2), 250.0f);
    EXPECT_EQ(fr.frc_real_a, 7.5f);
    EXPECT_EQ(fr.rev_elev, 104.25f);
    EXPECT_EQ(fr.num_curves, 1);
    EXPECT_EQ(fr.curve(1).tw_elev, 100.5f);
    EXPECT_EQ(fr.curve(1).flow(2), 200.0f);

    EXPECT_EQ(node_a(4).node_type, 5);
    EXPECT_EQ(node_a(4).type_pt, 1);
    const i_weir_i& iw = i_weir_i_a(1);
    EXPECT_EQ(iw.nw, 2);
    EXPECT_EQ(weir_i_a(2).coef, 3.1f);
    EXPECT_EQ(iw.nsec, 4);
    EXPECT_EQ(iw.num_gate, 1);
    EXPECT_TRUE(iw.is_gate_flow);
    EXPECT_EQ(iw.width, 20.0f);
    const gate_i& g = iw.gate(1);
    EXPECT_EQ(rtrim(g.name), "Sluice");
    EXPECT_TRUE(g.is_gate_rc);
    EXPECT_EQ(g.gate_no, 1);
    EXPECT_EQ(g.gate_rc_pt, 1);
    EXPECT_EQ(g.opening_max, 3.0f);
    EXPECT_EQ(g.num_sta, 2);
    EXPECT_EQ(g.sta(2), 115.0f);  // inline: no offset
    EXPECT_EQ(g.sta_org(1), 105.0f);
    const gate_rating_curve& rc = gate_rating_curve_a(1);
    EXPECT_EQ(rc.open_a(2), 2.0f);
    EXPECT_EQ(rc.wsel_a(2), 98.0f);
    EXPECT_EQ(rc.flow_a(2, 2), 60.0f);
    EXPECT_EQ(rc.flow_a(1, 2), 20.0f);
    EXPECT_EQ(mod_profile::gate_num_prof_a(1, 1), 2);
    EXPECT_EQ(mod_profile::gate_open_prof_a(1, 1), 1.5f);
}

// The culvert crossing as a type-9 node with a connection record between nodes 1 and 3:
// its specified-flow entry, and the links made after the nodes are read.
TEST_F(ReadStructures, SpecifiedFlowCulvertLinks) {
    for (auto& l : geo) {
        if (l == "       0       0       F       F       1       0       0       F       0       0       F")
            l = "       1       0       F       F       1       0       0       F       0       0       F";
        if (l == "       2Main            1500        500.    500.    500.")
            l = "       9Main            1500        500.    500.    500.";
    }
    const std::string open = "       2     10.     20.     30.       F       F       F      0.      0.";
    for (std::size_t k = 0; k < geo.size(); ++k)
        if (geo[k] == open) {
            geo[k] = "       2     10.     20.     30.       T       F       F      0.      0.";
            geo.insert(geo.begin() + static_cast<long>(k) + 1, "       1       3       F      0.      0.       0       0");
            break;
        }
    read();
    using namespace mod_data;
    EXPECT_TRUE(job.is_conn);
    EXPECT_EQ(total.num_conn, 1);
    EXPECT_EQ(total.num_rc_conn, 1);
    EXPECT_EQ(node_a(2).sp_pt, 1);
    const cuv_i& cv = cuv_i_a(1);
    EXPECT_TRUE(cv.sc.is_sc_node);
    EXPECT_EQ(cv.sc.nsp, 1);
    EXPECT_EQ(cv.sc.node_us, 1);  // river nodes: their node numbers
    EXPECT_EQ(cv.sc.node_ds, 3);
    EXPECT_FALSE(cv.sc.is_sa_us);
    EXPECT_EQ(mod_spec::spec_a(1).node_us, 1);
    EXPECT_EQ(mod_spec::spec_a(1).node_ds, 3);
    EXPECT_TRUE(node_a(3).is_sp_end);
    EXPECT_EQ(node_a(3).sp_pt, 1);
}

// A bridge with one pier: its sections, clipping, pier sections sharing the deck sets,
// and the pier outlines. Truth: the fixture bridge.x01 and the outline worked by hand
// from the widths (2 ft at elevations 1 and 12 about station 10).
TEST_F(ReadStructures, BridgeWithOnePier) {
    geo = bar_lines(std::string(WEP_FIXTURE_DIR) + "/geometry/bridge.x01");
    read();
    using namespace mod_data;
    // sections: 1; internal 2, 3; the bridge's own 4, 5; 6
    EXPECT_EQ(node_a(3).nxs, 6);
    EXPECT_EQ(total.num_xs, 6);
    // records: 12 for the first section, 28 for a single bridge
    EXPECT_EQ(node_a(2).op_pos, 13);
    EXPECT_EQ(node_a(3).op_pos, 41);
    EXPECT_EQ(node_a(2).type_pt, 1);
    EXPECT_EQ(total.num_fam_rc, 1);
    const br_i& br = br_i_a(1);
    EXPECT_EQ(br.nxs, 4);
    EXPECT_EQ(br.nxs2, 5);
    EXPECT_EQ(ib_i_a(1).br_slot(1).nxs, 4);
    EXPECT_EQ(br.nxs_pier, 1);
    EXPECT_EQ(br.nxs_pier2, 2);
    EXPECT_EQ(total.num_xs_pier, 2);
    EXPECT_EQ(br.len_r(1), 20.0f);  // bridge length first
    EXPECT_EQ(br.len_r(3), 10.0f);
    EXPECT_EQ(br.pier_r(1), 1.05f);
    EXPECT_EQ(br.hdr_r1, 20.0f);
    EXPECT_TRUE(br.method_l1_c);
    EXPECT_EQ(num_se_a(4), 2);
    EXPECT_EQ(clip_a(4).num, 1);  // (3, 3) dropped
    EXPECT_EQ(clip_a(4).sta_beg(1), 5.0f);
    EXPECT_EQ(clip_a(4).sta_end(1), 8.0f);
    EXPECT_FALSE(clip_a(5).is_on);
    EXPECT_EQ(se_pt_a(2, 2, 4), 2);
    EXPECT_EQ(se_el_a(se_pt_a(1, 2, 4)), 12.0f);
    EXPECT_EQ(se_pt_ap(1, 2, 1), se_pt_a(1, 2, 4));  // pier section deck = bridge section deck
    EXPECT_EQ(se_pt_ap(2, 1, 2), 4);
    const pier_line& up = pier_line_a(1);
    const float u = undefined;
    const float s1[] = {-u, 9, 9, 11, 11, u};
    const float e1[] = {-u, -u, 12, 12, -u, -u};
    ASSERT_EQ(up.num_1, 6);
    for (int k = 1; k <= 6; ++k) {
        EXPECT_EQ(up.pts(k, 1, 1), s1[k - 1]) << k;
        EXPECT_EQ(up.pts(k, 2, 1), e1[k - 1]) << k;
    }
    EXPECT_EQ(pier_line_a(2).num_1, 2);  // no pier on the downstream face: start and end only
    EXPECT_EQ(pier_line_a(2).num_2, 2);
}

// A pump station between cross sections, pumping into a storage area read before it.
// Truth: the fixture pump_storage.x01 and the hand-computed record numbers and
// conversions noted at each check.
TEST_F(ReadStructures, PumpStationAndStorageArea) {
    geo = bar_lines(std::string(WEP_FIXTURE_DIR) + "/geometry/pump_storage.x01");
    // the opening records of the unsteady file, then the storage area's profile-1 water surface
    std::vector<std::string> u;
    for (const auto& l : un) {
        u.push_back(l);
        if (l == "       3      0.   0.001") break;
    }
    u.push_back("     99.");
    un = u;
    read();
    using namespace mod_data;
    EXPECT_EQ(job.num_node, 5);
    EXPECT_EQ(job.num_store, 1);
    const ::wep::store& st = store_a(1);
    EXPECT_EQ(rtrim(st.name), "Pond");
    EXPECT_EQ(st.el_min, 92.0f);  // the first table elevation replaces the header's 90
    EXPECT_EQ(st.wsel, 99.0f);
    EXPECT_EQ(st.vol_a(3), 40.0f);
    // records: storage area 11, cross sections 12, pump station 1 group + 2; a pump
    // station leaves the carried count of the cross section before it
    const int op[] = {1, 12, 24, 39, 51};
    for (int n = 1; n <= 5; ++n) EXPECT_EQ(node_a(n).op_pos, op[n - 1]) << n;
    EXPECT_EQ(node_a(4).op_pos_prev, 27);

    EXPECT_EQ(node_a(3).type_pt, 1);
    const pump_i& ps = pump_i_a(1);
    EXPECT_EQ(ps.num_grp, 1);
    EXPECT_EQ(ps.loc_trig, 2);  // 0 in the file: the inlet
    EXPECT_EQ(ps.wsel_out_min, -undefined);
    EXPECT_EQ(rtrim(ps.name), "Station");
    const pump_grp& g = ps.grp(1);
    EXPECT_EQ(g.ngrp, 1);
    EXPECT_EQ(g.t_start, 0.5f);  // 30 minutes
    EXPECT_EQ(g.t_stop, 1.0e38f);
    EXPECT_EQ(g.num_pt, 2);      // one point made two: (10, 2) and (10, 10 x 2 + 1)
    EXPECT_EQ(g.flow_a(2), 10.0f);
    EXPECT_EQ(g.head_a(2), 21.0f);
    EXPECT_FALSE(g.pump(1).is_rev);
    EXPECT_TRUE(g.pump(2).is_rev);
    EXPECT_EQ(mod_profile::pump_num_prof_on_a(1, 1), 2);
    // ends completed after the nodes: inlet at the section of node 2, outlet the storage area
    EXPECT_FALSE(ps.is_sa_in);
    EXPECT_EQ(ps.use_in, 1);
    EXPECT_TRUE(ps.is_sa_out);
    EXPECT_EQ(ps.use_out, 1);
}

// A lateral structure from the reach into a storage area read before it. Truth: the
// fixture lateral.x01 and the hand-computed values noted at each check.
TEST_F(ReadStructures, LateralStructureIntoStorageArea) {
    geo = bar_lines(std::string(WEP_FIXTURE_DIR) + "/geometry/lateral.x01");
    std::vector<std::string> u;
    for (const auto& l : un) {
        u.push_back(l);
        if (l == "       3      0.   0.001") break;
    }
    u.push_back("     95.");
    un = u;
    read();
    using namespace mod_data;
    // records: storage area 11, cross sections 12, the structure 1 gate + 5 x 1 culvert + 4
    const int op[] = {1, 12, 24, 34, 46};
    for (int n = 1; n <= 5; ++n) EXPECT_EQ(node_a(n).op_pos, op[n - 1]) << n;
    EXPECT_EQ(node_a(4).op_pos_prev, 12);  // the section after a lateral structure points past it
    EXPECT_EQ(node_a(3).nxs, 0);
    EXPECT_EQ(node_a(3).type_pt, 1);
    const l_weir_i& lw = l_weir_i_a(1);
    EXPECT_EQ(lw.nsec, 3);
    EXPECT_EQ(lw.nw, 1);
    EXPECT_EQ(lw.coef_lw, 2.0f);
    EXPECT_TRUE(lw.is_sa);
    EXPECT_EQ(lw.nsa, 1);
    EXPECT_FALSE(lw.is_tw_2d);
    EXPECT_TRUE(lw.is_hw_river);
    EXPECT_TRUE(lw.is_tw_sa);
    EXPECT_FALSE(lw.is_tw_out);
    EXPECT_FALSE(lw.is_same_area);
    EXPECT_EQ(lw.hw.num, 2);
    EXPECT_EQ(lw.hw.node_a(2), 4);
    EXPECT_EQ(lw.hw.sta_a(2), 1100.0f);
    EXPECT_EQ(lw.hw.cell_a.size(), 1);
    EXPECT_EQ(lw.hw.seg_a.size(), 1);
    EXPECT_EQ(lw.crest.num_alloc, 3 + 2 + 0 + 20 + 50);
    EXPECT_EQ(lw.crest.num_pt, 3);
    EXPECT_EQ(lw.crest.elev_a(2), 99.0f);
    // stations of gates and barrels measured from the first crest point (1000)
    EXPECT_EQ(lw.num_gate, 1);
    EXPECT_EQ(lw.gate(1).sta(1), 10.0f);
    EXPECT_EQ(lw.gate(1).sta(2), 30.0f);
    EXPECT_EQ(lw.num_clv, 1);
    EXPECT_EQ(lw.clvrt(1).sta_us(1), 40.0f);
    EXPECT_FALSE(lw.is_clv_no_pos);
    EXPECT_EQ(store_a(1).wsel, 95.0f);
    EXPECT_EQ(total.num_clvrt, 0);  // the structure's groups are its own
}

// A lateral structure naming a storage area not read before it, and a malformed header.
TEST_F(ReadStructures, LateralMessages) {
    const std::string h2 = "       T       1       F       0       F       F       F      0.       0       F       2       0       F";
    struct Case {
        std::string to, expect;
    };
    const std::vector<Case> cases = {
        {"       T       2       F       0       F       F       F      0.       0       F       2       0       F",
         "tailwater storage area 2 outside the room 1 to 1"},
        {"       T       1       F       0       F       F       F      0.       0       F       2       X       F",
         " An error occurred while reading the header information for a lateral weir"},
        // a diversion rule whose nodes are no nodes of the model (its line follows the culverts)
        {"       T       1       F       0       F       F       T      0.       0       F       2       0       F",
         "diversion-rule node 999 outside the room 1 to"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expect);
        SetUp();
        geo = bar_lines(std::string(WEP_FIXTURE_DIR) + "/geometry/lateral.x01");
        std::vector<std::string> u;
        for (const auto& l : un) {
            u.push_back(l);
            if (l == "       3      0.   0.001") break;
        }
        u.push_back("     95.");
        un = u;
        bool found = false;
        for (auto& l : geo)
            if (l == h2) {
                l = c.to;
                found = true;
            }
        ASSERT_TRUE(found);
        for (std::size_t k = 0; k < geo.size(); ++k)
            if (geo[k] == "   1040.   1040.") geo.insert(geo.begin() + static_cast<long>(k) + 1, "     999       5    5000       1     0.5");
        test::CaptureOutput out;
        EXPECT_THROW(read(), RunStop);
        EXPECT_NE(out.text().find(c.expect), std::string::npos) << out.text();
        TearDown();
    }
}

// Values of the two header lines and of the point records checked where they were read:
// a fault of header line 1 names line 1's number though line 2 has been read since; a
// headwater point must be a node of the model (not 0).
TEST_F(ReadStructures, LateralChecksNameTheirLine) {
    const std::string h2 = "       T       1       F       0       F       F       F      0.       0       F       2       0       F";
    struct Case {
        const char* what;
        int line_offset;  // line of the fault relative to header line 2
        std::function<void(std::vector<std::string>&, std::size_t)> edit;
        const char* expect;
    };
    const std::vector<Case> cases = {
        {"crest point count 99999999", -1, [](auto& g, std::size_t k) { g[k - 1].replace(8, 8, "99999999"); },
         "crest point count 99999999 outside the room 0 to"},
        {"headwater point at node 0", 1, [](auto& g, std::size_t k) { g[k + 1].replace(0, 8, "       0"); },
         "point node 0 outside the room 1 to"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        geo = bar_lines(std::string(WEP_FIXTURE_DIR) + "/geometry/lateral.x01");
        std::vector<std::string> u;
        for (const auto& l : un) {
            u.push_back(l);
            if (l == "       3      0.   0.001") break;
        }
        u.push_back("     95.");
        un = u;
        std::size_t k = 0;
        while (k < geo.size() && geo[k] != h2) ++k;
        ASSERT_LT(k, geo.size());
        c.edit(geo, k);
        test::CaptureOutput out;
        EXPECT_THROW(read(), RunStop);
        EXPECT_NE(out.text().find(c.expect), std::string::npos) << out.text();
        // the file holds the bar lines only: line numbers are positions + 1
        const std::string line = ", line " + std::to_string(static_cast<long>(k) + 1 + c.line_offset) + ":";
        EXPECT_NE(out.text().find(line), std::string::npos) << line << "\n" << out.text();
        TearDown();
    }
}

// Malformed structure records: each stops with its reader's message.
TEST_F(ReadStructures, StructureMessages) {
    struct Case {
        std::string from, to, expect;
    };
    const std::vector<Case> cases = {
        {"       2       2Box culvert            T     0.5      0.       F      0.",
         "       2      26Box culvert            T     0.5      0.       F      0.", "barrel count 26"},
        {"       2       2Box culvert            T     0.5      0.       F      0.",
         "       2       2Box culvert            X     0.5      0.       F      0.",
         " An error occurred while reading the type, number, and/or name of a particular culvert"},
        {"       1       1       0       0", "       1     1.0       0       0",
         " An error occurred while reading the chart, scale, and/or control information"},
        {"       2     10.     20.     30.       F       F       F      0.      0.",
         "       2     10.     20.     30.       Y       F       F      0.      0.",
         " An error occurred while reading the number of culvert groups and/or the deck lengths"},
        {"       2     10.     20.     30.       F       F       F      0.      0.",
         "      11     10.     20.     30.       F       F       F      0.      0.",
         "culvert group count 11 outside the room 1 to 10"},
        {"       T", "       Z",
         " An error occurred while reading the family of rating curves, the last node read was"},
        {"       2       2", "       2       X", " An error occurred while reading gate information for the gated structure"},
        {"      2.", "     2.5", "gate station count"},
        {"       2       2Box culvert            T     0.5      0.       F      0.",
         "      12       2Box culvert            T     0.5      0.       F      0.", "culvert shape code 12 outside the room 1 to 9"},
        // a gate rating curve of 99999 x 99999 would ask for 40 GB
        {"       2       2", "   99999   99999", "gate rating-curve opening count 99999 outside the room 0 to"},
        {"       2       2", "       2   99999", "gate rating-curve headwater count 99999 outside the room 0 to"},
        // inline structure: more gate groups or gate openings than its record holds
        {"       T       1     10.     20.     10.       F      0.       F       F       F       F       F",
         "       T      21     10.     20.     10.       F      0.       F       F       F       F       F",
         "gate group count 21 outside the room 0 to 20"},
        {"Sluice                3.      4.     95.     0.8       F       2       T",
         "Sluice                3.      4.     95.     0.8       F      26       T",
         "gate opening count 26 outside the room 0 to 25"},
        // a blank line before the last node line reads as node type 0
        {"       1Main            0             0.      0.      0.",
         "\n       1Main            0             0.      0.      0.", "node type 0 outside the room 1 to 12"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expect);
        SetUp();
        bool found = false;
        for (auto& l : geo)
            if (l == c.from) {
                l = c.to;
                found = true;
                break;
            }
        ASSERT_TRUE(found);
        test::CaptureOutput out;
        EXPECT_THROW(read(), RunStop);
        EXPECT_NE(out.text().find(c.expect), std::string::npos) << out.text();
        EXPECT_NE(out.text().find("Unsteady flow encountered an error."), std::string::npos);
        TearDown();
    }
}

}  // namespace
}  // namespace wep
