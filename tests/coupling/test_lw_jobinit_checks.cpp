// Checks of a lateral structure's gates, culverts and outlets against the 2D cells at job
// start: the exact message blocks, the two stops, remote ends, reference cells and breach
// cells, on the three-by-two mesh of the set-up tests.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/run_stop.h"
#include "coupling/lw_jobinit_q2d.h"
#include "coupling/lw_jobinit_q2d_checks.h"
#include "state/lateral_structure.h"
#include "state/struc_links.h"
#include "q2d_fixture.h"
#include "host_lines.h"
#include "test_util.h"

namespace wep {
namespace {

// Face points 1..4 along y = 0 at x = 0, 10, 20, 30; real cells 1..3 above them, 4..6 above those.
struct Plan {
    test::Areas areas;
    std::vector<int32_t> store_nqd{1};
    std::vector<std::string> store_names{"Mesh"};
    explicit Plan(const std::vector<double>& bottoms) : areas({make(bottoms)}) {}
    static test::TestMesh make(const std::vector<double>& bottoms) {
        test::TestMesh m = test::cartesian_mesh(3, 2, 10.0, 10.0);
        // Bottoms are listed from zero while the tests count cells from 1, so bottoms[3] is cell
        // 4. The index is unchecked: a plan needs six values.
        test::flat_tables(m, [&](int c) { return bottoms[static_cast<std::size_t>(c)]; }, 0.05);
        return m;
    }
    lw_q2d_areas view() { return {areas.multi, store_nqd, store_names, 1.0f}; }
};

// A weir whose tailwater side runs along the four face points, giving three segments of 10 over
// cells 1 to 3. The level crest at 110 covers the same stations, 0 to 30, and lies above every
// cell bottom used here.
lw_q2d_struct south_weir() {
    lw_q2d_struct s;
    s.river = "Creek           ";
    s.reach = "Upper           ";
    s.rs = "350     ";
    s.is_tw_q2d = true;
    s.tw.nst = 1;
    s.tw.fp = {1, 2, 3, 4};
    s.tw.sta = {0, 10, 20, 30};
    s.crest_sta = {0, 30};
    s.crest_el = {110, 110};
    return s;
}

lw_q2d_group group(const char* name, float inv, std::vector<float> sta_tw) {
    lw_q2d_group g;
    g.name = name;
    // The headwater invert differs from the tailwater one, so an elevation in a message shows
    // which side was compared.
    g.el_inv_hw = inv + 1;
    g.el_inv_tw = inv;
    g.el_low = inv;
    g.sta_tw = std::move(sta_tw);
    // Sized from the member, because the parameter has already been moved from.
    g.sta_hw = std::vector<float>(g.sta_tw.size(), 0.0f);
    return g;
}

using test::host;
using test::lines;

TEST(LwJobinitChecks, LowGateAndCulvertBlocks) {
    // Gate A sits on face point 2 (station 10: segment 2, cell 2 at 100) and at 25 (cell 3, at
    // its sill exactly); the culvert's downstream invert 98 lies below cell 1 (99).
    Plan p({99, 100, 99.5, 90, 90, 90});
    lw_q2d_struct s = south_weir();
    lw_q2d_openings o;
    o.is_hw_reach = true;
    // Station 10 is shared by segments 1 and 2, and a gate there belongs to the later one. At
    // station 25 sill and cell are both 99.5; equality is allowed, so no block is expected for it.
    o.gates = {group("Gate A", 99.5f, {10, 25})};
    o.culverts = {group("Box", 98.0f, {3})};
    lw_q2d_flags f;
    test::CaptureOutput cap;
    jobinit_lw_q2d(s, p.view(), f, &o);
    // Printed cell and face point numbers are one less than those used in the code: cell 2 between
    // points 2 and 3 appears as cell 1 between 1 and 2.
    const std::vector<std::string> want{
        "FONT= RED BOLD LARGE", "", "ERROR with Connection(s)", "FONT= RED", "", "FONT= BLACK BOLD LARGE",
        "The Lateral Structure at  Creek Upper 350", "", "FONT= RED", "",
        "has a gate lower than the cell it is connected to (this is not allowed in JOV-WEP):",
        "gate Gate A  gate elev    99.50", "cell                1  cell elev   100.00",
        "between Face Points        1         2", "for 2D Area Mesh", "FONT= BLACK", "FONT= RED", "",
        "has a culvert lower than the cell it is connected to (this is not allowed in JOV-WEP):",
        "culvert Box  culvert elev    98.00", "cell                0  cell elev    99.00",
        "between Face Points        0         1", "for 2D Area Mesh", "FONT= BLACK"};
    // The whole output is compared, so an extra block, such as one for the gate opening at station
    // 25, would fail here.
    EXPECT_EQ(host(cap.text()), lines(want));
    // A low opening does not throw where it is found. It clears the flag, so the gate and culvert
    // blocks are both printed, and jobinit_lw_stop then ends the run.
    EXPECT_FALSE(f.is_lw_ok);
    EXPECT_THROW(jobinit_lw_stop(f), RunStop);
}

TEST(LwJobinitChecks, RemoteEndReferenceCellAndShortForm) {
    // The gate's tailwater end is remote: the middle of its line (station 10 of 0..20) is on its
    // second point, so the first cell, 4 (bottom 100 > sill 99.5), is reported without face points.
    Plan p({90, 90, 90, 100, 100, 102});
    // A level set on cell 4 alone, so that ws_ref_tw below shows which cell was read.
    p.areas.region(1).wsel(4) = 104.5;
    lw_q2d_struct s = south_weir();
    lw_q2d_openings o;
    o.is_hw_reach = true;
    o.gates = {group("G", 99.5f, {40})};  // outside the crest, but the end is remote
    o.gates[0].is_remote_tw = true;
    // Three stations bound two cells. The middle, 10, is the shared point and here the earlier
    // cell is taken, unlike a gate placed on the structure's own side, which takes the later one.
    o.gates[0].line_tw = {{{0, 10, 20}, {4, 5}}};
    o.el_min = 99.5f;
    // Starts at an impossible cell number, so the 4 expected below must come from the call.
    o.nc_ref_tw = -1;
    o.lts.is_on = true;
    o.lts.is_remote_tw = true;
    // The highest bottom, 102, belongs to the middle cell of the line, so reading just the first
    // or last cell would give 100 and fail.
    o.lts.line_tw = {{0, 5, 9, 12}, {4, 6, 5}};
    lw_q2d_flags f;
    test::CaptureOutput cap;
    jobinit_lw_q2d(s, p.view(), f, &o);
    const std::string t = host(cap.text());
    // FONT= BLACK directly after the cell line proves that both the face point line and the area
    // name are left out for a remote end.
    EXPECT_NE(t.find("gate G  gate elev    99.50\ncell                3  cell elev   100.00\nFONT= BLACK\n"), std::string::npos)
        << t;
    EXPECT_EQ(t.find("between Face Points"), std::string::npos);
    EXPECT_EQ(o.gates[0].el_tw, 99.5f);
    EXPECT_EQ(o.nc_ref_tw, 4);
    EXPECT_EQ(o.ws_ref_tw, 104.5f);
    EXPECT_EQ(o.lts.el_tw, 102.0f);  // highest bottom of cells 4, 6, 5
}

TEST(LwJobinitChecks, GateOutsideTheCrestStops) {
    for (float sta : {30.0f, 31.0f}) {
        Plan p({90, 90, 90, 90, 90, 90});
        lw_q2d_struct s = south_weir();
        lw_q2d_openings o;
        o.is_hw_reach = true;
        o.gates = {group("G", 99.5f, {sta})};
        lw_q2d_flags f;
        test::CaptureOutput cap;
        if (sta == 30.0f) {
            EXPECT_NO_THROW(jobinit_lw_q2d(s, p.view(), f, &o));  // the crest end itself passes
            EXPECT_TRUE(f.is_lw_ok);
            continue;
        }
        // Unlike a gate that is too low, this throws from the check itself, without waiting for
        // jobinit_lw_stop.
        EXPECT_THROW(jobinit_lw_q2d(s, p.view(), f, &o), RunStop);
        // Searching backwards from position 0 can match only at the start, so this tests the
        // opening lines and lets further text follow.
        EXPECT_EQ(host(cap.text()).rfind(lines({"", "FONT= RED", "For the Lateral Structure at",
                                                "Creek            Upper            350",
                                                "there is a gate or culvert that is outside of the weir stationing"}),
                                         0),
                  0u);
    }
}

TEST(LwJobinitChecks, RatingCurveSetToFlowBehindAStorageAreaStops) {
    Plan p({90, 90, 90, 90, 90, 90});
    lw_q2d_struct s = south_weir();
    // With a connection name set, the message names the connection instead of river, reach and
    // station, although those are still filled in.
    s.conn_name = "Link            ";
    lw_q2d_openings o;
    o.is_hw_store = true;
    o.lrc.is_on = true;
    // The stop needs the combination: a storage area as headwater, a rating curve that is on, and
    // that curve not driven by the headwater stage.
    o.is_lrc_hw_stage = false;
    lw_q2d_flags f;
    test::CaptureOutput cap;
    EXPECT_THROW(jobinit_lw_q2d(s, p.view(), f, &o), RunStop);
    EXPECT_EQ(host(cap.text()).rfind(lines({"FONT= RED BOLD LARGE", "", "ERROR with Connection(s)", "FONT= RED", "",
                                            "The SA 2D Connection at  Link", "has an Outlet Rating Curve that is set to Flow,",
                                            "but the upstream connection is a storage area.",
                                            "This is not allowed in JOV-WEP."}),
                                     0),
              0u);
}

TEST(LwJobinitChecks, SideOrRemoteLineWithoutACellStops) {
    // First the structure's own side is cut to a single face point, then the side is whole but the
    // gate's remote line has one station and no cells. Both must end in the same message.
    for (bool remote : {false, true}) {
        Plan p({90, 90, 90, 90, 90, 90});
        lw_q2d_struct s = south_weir();
        if (!remote) {
            s.tw.fp = {1};
            s.tw.sta = {0};
        }
        lw_q2d_openings o;
        o.is_hw_reach = true;
        o.gates = {group("G", 99.5f, {5})};
        o.gates[0].is_remote_tw = remote;
        o.gates[0].line_tw = {{{3}, {}}};
        lw_q2d_flags f;
        test::CaptureOutput cap;
        EXPECT_THROW(jobinit_lw_q2d(s, p.view(), f, &o), RunStop);
        EXPECT_NE(cap.text().find("has fewer than two points: it cannot be placed on the 2D cells."), std::string::npos);
    }
}

TEST(LwJobinitChecks, BreachCells) {
    struct Case {
        float sta_cl;
        int32_t cell;
    };
    // A centre line on a shared point takes the earlier cell: 10 gives cell 1, where a gate at 10
    // would give cell 2. A station past the end of the side, 99 against 30, falls back to the last
    // cell.
    for (const Case& c : {Case{5, 1}, Case{10, 1}, Case{10.5f, 2}, Case{99, 3}}) {
        Plan p({90, 90, 90, 90, 90, 90});
        lw_q2d_struct s = south_weir();
        lw_q2d_openings o;
        s.is_levee_breach = true;
        s.sta_breach_cl = c.sta_cl;
        s.crest_in_sta = {0, 30};
        s.crest_in_el = {110, 110};
        s.breach_final = {4, 108, 1, 1};
        lw_q2d_flags f;
        jobinit_lw_q2d(s, p.view(), f, &o);
        EXPECT_EQ(o.nloc_tw, c.cell) << c.sta_cl;
        // Only the tailwater lies in the 2D area, so the headwater cell stays 0.
        EXPECT_EQ(o.nloc_hw, 0);
        EXPECT_EQ(o.ratio_us_to_ds, 0.0f);
    }
}

// The openings as the checks take them from a structure record and its cell links: stations
// shifted to the working stationing, inverts by side, a linked end remote with its line, the
// lowest elevation over crest, gates and culverts, the outlet rating curve's first elevation.
TEST(LwJobinitChecks, OpeningsOfARecord) {
    l_weir_i rec;
    rec.cur.num_pt = 2;
    rec.cur.sta_a.allocate(2);
    rec.cur.elev_a.allocate(2);
    rec.cur.elev_a(1) = 4.0f;
    rec.cur.elev_a(2) = 5.0f;
    rec.num_gate = 1;
    rec.gate(1).name = "G";
    rec.gate(1).invert = 3.0f;
    rec.gate(1).num_sta = 1;
    rec.gate(1).sta(1) = 15.0f;
    rec.is_clv = true;
    rec.num_clv = 1;
    clvrt_i& c = rec.clvrt(1);
    c.inv_us = 2.0f;
    c.inv_ds = 1.5f;
    c.num_barrel = 2;
    c.sta_us(1) = 5.0f, c.sta_us(2) = 7.0f, c.sta_ds(1) = 6.0f, c.sta_ds(2) = 8.0f;
    rec.is_rc = true;
    rec.num_rc = 1;
    rec.rc_elev(1) = 2.5f;
    l_w_i lk;
    lk.c_group_a.allocate(1);
    lk.c_group_a(1).barrel_a.allocate(2);
    lw_conn& b = lk.c_group_a(1).barrel_a(1);
    // Only the upstream end of barrel 1 gets a line. Nothing is set downstream or for gates, so
    // those ends must come out as not remote.
    b.num_pt_us = 3;
    b.sta_us.allocate(3);
    b.cell_us.allocate(2);
    b.sta_us(1) = 0.0f, b.sta_us(2) = 10.0f, b.sta_us(3) = 20.0f;
    b.cell_us(1) = 4, b.cell_us(2) = 5;

    lw_q2d_openings o;
    // The first number is the shift subtracted from stations: the gate at 15 moves to 10 and the
    // upstream barrels at 5 and 7 move to 0 and 2. The second, 7, reaches sta_lrc unshifted.
    lw_q2d_openings_of(rec, &lk, 5.0f, 7.0f, o);
    ASSERT_EQ(o.gates.size(), 1u);
    EXPECT_EQ(o.gates[0].sta_hw, std::vector<float>{10.0f});
    EXPECT_EQ(o.gates[0].sta_tw, std::vector<float>{10.0f});
    // A gate has a single invert in the record, which serves both sides; a culvert keeps separate
    // upstream and downstream inverts.
    EXPECT_EQ(o.gates[0].el_inv_hw, 3.0f);
    EXPECT_EQ(o.gates[0].el_inv_tw, 3.0f);
    EXPECT_FALSE(o.gates[0].is_remote_hw || o.gates[0].is_remote_tw);
    ASSERT_EQ(o.culverts.size(), 1u);
    const lw_q2d_group& g = o.culverts[0];
    EXPECT_EQ(g.sta_hw, (std::vector<float>{0.0f, 2.0f}));
    EXPECT_EQ(g.sta_tw, (std::vector<float>{1.0f, 3.0f}));
    EXPECT_EQ(g.el_inv_hw, 2.0f);
    EXPECT_EQ(g.el_inv_tw, 1.5f);
    EXPECT_TRUE(g.is_remote_hw);
    EXPECT_FALSE(g.is_remote_tw);
    // There is one entry per barrel, including barrel 2, which was given no line.
    ASSERT_EQ(g.line_hw.size(), 2u);
    EXPECT_EQ(g.line_hw[0].sta, (std::vector<float>{0.0f, 10.0f, 20.0f}));
    EXPECT_EQ(g.line_hw[0].cell, (std::vector<int32_t>{4, 5}));
    // The lowest of crest 4, gate 3 and the culvert's upstream invert 2. The downstream invert of
    // 1.5 does not count, or this would be 1.5.
    EXPECT_EQ(o.el_min, 2.0f);
    EXPECT_TRUE(o.lrc.is_on);
    EXPECT_EQ(o.lrc_el1, 2.5f);
    EXPECT_EQ(o.sta_lrc, 7.0f);
    EXPECT_FALSE(o.lts.is_on);
}

}  // namespace
}  // namespace wep
