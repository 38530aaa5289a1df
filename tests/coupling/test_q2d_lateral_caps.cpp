// Volume caps of a lateral structure on the 2D cells it draws from, worked by hand: a cell
// whose volume cannot supply its segment's flow over the step caps that segment at the flow
// less the missing volume over the step (never below 0), with the area's volume check on; the
// caps are lifted after a solve that left cells short without the check, kept after one that
// left none; the segment flags are cleared; the flow sum then holds the cell to its cap; the
// redo's reset clears the cap flags of every structure.
#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "core/markers.h"
#include "coupling/q2d_fixture.h"
#include "coupling/q2d_lateral_caps.h"
#include "coupling/q2d_links.h"
#include "state/q2d_area.h"
#include "structures/lateral_totals.h"
#include "structures/lateral_unsteady.h"
#include "test_util.h"

namespace wep {
namespace {

// Three segments of one side (stations 0, 10, 20, 30), each feeding its own cell; the
// segments' boundary cells are region cells 11, 12 and 13.
struct Side {
    lw_layout l;
    lw_calc c;
    Side() {
        l.sta = {0, 10, 20, 30};
        l.hw_cell = l.tw_cell = {0, 1, 2};
        l.hw_sta = l.tw_sta = {0, 10, 20, 30};
        c.size_for(l);
    }
};

const std::vector<int32_t> cells{11, 12, 13};

// Imbalances by region cell (1..15), ft^3: cell 11 lacks v11, cell 13 lacks v13.
Array1<double> imbalance(double v11, double v13) {
    Array1<double> a;
    a.allocate(15);
    a.fill(0.0);
    a(11) = -v11;
    a(13) = -v13;
    return a;
}

TEST(Q2dLateralCaps, ShortCellsCapTheirSegments) {
    struct Case {
        const char* what;
        bool is_hw;
        double dt, vol_imbalance, v11, v13;
        bool is_vol_check;
        float cap[3];    // expected caps after the call
        bool is_capped;  // the call's result and the side's flag
    };
    // Segment flows leaving the side's cells: 5, 2 and -4 cfs (the last one receives water);
    // the caps before the call 7 cfs each.
    const float lifted = undefined;
    const Case cases[] = {
        {"tailwater: 120 ft3 short over 60 s takes 2 cfs off 5; a receiving cell goes to 0", false, 60.0, -170.0,
         120.0, 50.0, true, {3.0f, lifted, 0.0f}, true},
        {"headwater side alike", true, 60.0, -170.0, 120.0, 50.0, true, {3.0f, lifted, 0.0f}, true},
        {"shortfall beyond the flow: capped at 0", false, 60.0, -650.0, 600.0, 50.0, true, {0.0f, lifted, 0.0f}, true},
        {"volume check off: caps lifted, nothing capped", false, 60.0, -170.0, 120.0, 50.0, false,
         {lifted, lifted, lifted}, false},
        {"no cell short in the solve: caps kept", false, 60.0, 0.0, 0.0, 0.0, true, {7.0f, 7.0f, 7.0f}, false},
        {"no step length: caps kept", false, 0.0, -170.0, 120.0, 50.0, true, {7.0f, 7.0f, 7.0f}, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Side s;
        std::vector<float>& q = k.is_hw ? s.c.hw_cell_q : s.c.tw_cell_q;
        std::vector<float>& cap = s.c.draw(k.is_hw).q_max;
        lw_flags& flags = k.is_hw ? s.c.is_hw_bad : s.c.is_tw_bad;
        q = {5.0f, 2.0f, -4.0f};
        cap = {7.0f, 7.0f, 7.0f};
        flags.assign(3, true);
        const bool r = q2d_lat_vol_caps(k.dt, k.vol_imbalance, imbalance(k.v11, k.v13), k.is_vol_check, cells,
                                        k.is_hw, s.c);
        EXPECT_EQ(r, k.is_capped);
        EXPECT_EQ(s.c.draw(k.is_hw).is_q_max, k.is_capped);
        EXPECT_FALSE(s.c.draw(!k.is_hw).is_q_max) << "the other side is not touched";
        for (std::size_t j = 0; j < 3; ++j) {
            EXPECT_FLOAT_EQ(cap[j], k.cap[j]) << "segment " << j;
            EXPECT_FALSE(flags[j]) << "segment " << j;
        }
    }
}

// The caps in force, the flow sum holds each short cell to its cap: a tailwater cell giving
// 5 cfs back over its segment (q_sta -5) with 120 ft3 missing over 60 s passes 3 cfs; the
// segment's flows and areas are scaled by 3/5 and its derivatives dropped.
TEST(Q2dLateralCaps, FlowSumHoldsTheCellToItsCap) {
    Side s;
    for (std::size_t i = 0; i < 3; ++i) {
        const float q = i == 0 ? -5.0f : 1.0f;
        s.c.q_sta[i] = s.c.q_sta_hw[i] = s.c.q_weir_sta[i] = q;
        s.c.q_sta_tw[i] = -q;
        s.c.area_sta_hw[i] = s.c.seg_area_hw[i] = s.c.area_sta_tw[i] = 10.0f;
        s.c.dqdz_hw_sta[i] = 2.0f;
        s.c.dqdz_tw_sta[i] = -2.0f;
    }
    lw_out o;
    lw_q_sum(s.l, s.c, o, false, nullptr);
    ASSERT_FLOAT_EQ(s.c.tw_cell_q[0], 5.0f);
    ASSERT_TRUE(q2d_lat_vol_caps(60.0, -120.0, imbalance(120.0, 0.0), true, cells, false, s.c));
    lw_q_sum(s.l, s.c, o, false, nullptr);
    EXPECT_FLOAT_EQ(s.c.tw_cell_q[0], 3.0f);
    EXPECT_FLOAT_EQ(s.c.q_sta[0], -3.0f);
    EXPECT_FLOAT_EQ(s.c.area_sta_tw[0], 6.0f);
    EXPECT_EQ(s.c.dqdz_hw_sta[0], 0.0f);
    EXPECT_EQ(s.c.dqdz_tw_sta[0], 0.0f);
    EXPECT_FLOAT_EQ(s.c.q_total, -3.0f + 1.0f + 1.0f);
    EXPECT_TRUE(s.c.is_q_limited);
    // The other cells keep their flows and derivatives.
    EXPECT_FLOAT_EQ(s.c.tw_cell_q[1], -1.0f);
    EXPECT_EQ(s.c.dqdz_hw_sta[1], 2.0f);
}

// A 3 x 3 lattice of 10 ft cells, flat at 0 ft (cells 1-9 by rows from the south).
test::TestMesh lattice_3x3() {
    test::TestMesh m = test::cartesian_mesh(3, 3, 10.0, 10.0);
    test::flat_tables(m, [](int) { return 0.0; }, 0.04);
    return m;
}

// What a connection between two areas may draw from the cells behind a side in a step: each
// cell's own water and that of the cells beside it off the side, a cell beside two of the
// side's cells shared between them. A 3 x 3 lattice of 10 ft cells (100 ft2 each, flat at
// 0 ft, cells 1-9 by rows from the south), cell c holding c ft of water (100 c ft3); the side's
// cells 3 and 9 (the east column's south and north cells), cell 3 behind two segments. By
// hand: cell 3 holds 300, cell 2 beside it 200, cell 6 (beside both) 600 shared: 800 ft3;
// cell 9 holds 900, cell 8 800, half of cell 6 300: 2000 ft3. A repeated solve that restarts
// from the step-start copy takes the water of those surfaces (every cell 1 ft: 100 + 100 + 50
// and 100 + 100 + 50 ft3). A segment whose cell is no cell of the area takes no bound.
TEST(Q2dLateralCaps, SideReachIsTheWaterOfTheSidesCellsAndThoseBesideThem) {
    test::Areas areas({lattice_3x3()});
    solverregion2d::SolverRegion2D& r = areas.region();
    for (int32_t c = 1; c <= 9; ++c) r.wsel(c) = static_cast<double>(c);  // cell c holds c ft
    r.setup.wsel_start.allocate(r.wsel.size());
    r.setup.wsel_start.fill(1.0);
    q2d_lat_link lat;
    lat.seg_cell_in_hw = {3, 3, 9, 0};
    struct Case {
        const char* what;
        bool is_restart;
        std::vector<float> vol;
    } cases[] = {
        {"the surfaces the last solve left", false, {800.0f, 800.0f, 2000.0f, undefined}},
        {"a repeated solve from the step's start", true, {250.0f, 250.0f, 250.0f, undefined}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        mod_redo::is_redo_q2d_restart = k.is_restart;
        lw_calc c;
        q2d_lat_side_reach(r, q2d_links{}, lat, true, c);
        ASSERT_EQ(c.hw_draw.share.size(), 4u);
        for (std::size_t j = 0; j < 4; ++j) EXPECT_NEAR(c.hw_draw.share[j], k.vol[j], 1e-3) << "segment " << j;
        EXPECT_EQ(c.hw_draw.cell, (std::vector<int32_t>{3, 3, 9, 0}));
        EXPECT_TRUE(c.tw_draw.share.empty()) << "the other side is not touched";
    }
    mod_redo::is_redo_q2d_restart = false;
}

// Two structures' sides in one area that meet at a face point: the cells behind one side are
// not water beside the other, and a cell beside both sides is shared by the cells it touches
// behind either, so that what the two may draw adds up to the water there. The lattice above,
// side A behind cell 3, side B behind cells 6 and 9 (the east column; 3 and 6 share a face).
// By hand: A's cell 3 holds 300, cell 2 beside it 200 (6 is B's): 500 ft3; B's cell 6 holds
// 600, cell 5 500 (3 is A's): 1100 ft3; cell 9 900, cell 8 800: 1700 ft3; together the 3300
// ft3 of cells 2, 3, 5, 6, 8, 9 (each side alone counted 3 and 6 both: 1100 and 1400).
TEST(Q2dLateralCaps, SidesThatMeetAtAFacePointShareTheWaterBesideThem) {
    test::Areas areas({lattice_3x3()});
    solverregion2d::SolverRegion2D& r = areas.region();
    for (int32_t c = 1; c <= 9; ++c) r.wsel(c) = static_cast<double>(c);  // cell c holds c ft
    q2d_links links;
    links.lats.resize(2);
    for (q2d_lat_link& l : links.lats) l.is_hw_q2d = true, l.nqd_hw = 1;
    links.lats[0].seg_cell_in_hw = {3};
    links.lats[1].seg_cell_in_hw = {6, 9};
    auto kept = std::move(mod_lw_un::rec_a);
    mod_lw_un::rec_a.assign(2, lw_un_rec{});
    for (lw_un_rec& u : mod_lw_un::rec_a) u.is_set_up = true;
    lw_calc a, b;
    q2d_lat_side_reach(r, links, links.lats[0], true, a);
    q2d_lat_side_reach(r, links, links.lats[1], true, b);
    mod_lw_un::rec_a = std::move(kept);
    ASSERT_EQ(a.hw_draw.share.size(), 1u);
    ASSERT_EQ(b.hw_draw.share.size(), 2u);
    EXPECT_NEAR(a.hw_draw.share[0], 500.0f, 1e-3);
    EXPECT_NEAR(b.hw_draw.share[0], 1100.0f, 1e-3);
    EXPECT_NEAR(b.hw_draw.share[1], 1700.0f, 1e-3);
}

// The redo's reset clears the cap flags of every structure and nothing else.
TEST(Q2dLateralCaps, ResetClearsTheFlagsOfEveryStructure) {
    const auto keep = mod_lw_un::rec_a.size();
    mod_lw_un::rec_a.resize(keep + 2);
    for (std::size_t k = keep; k < keep + 2; ++k) {
        lw_calc& c = mod_lw_un::rec_a[k].st.c;
        c.hw_draw.is_q_max = c.tw_draw.is_q_max = c.is_q_limited = true;
        c.tw_draw.q_max = {3.0f};
    }
    q2d_lat_caps_clear();
    for (std::size_t k = keep; k < keep + 2; ++k) {
        const lw_calc& c = mod_lw_un::rec_a[k].st.c;
        EXPECT_FALSE(c.hw_draw.is_q_max);
        EXPECT_FALSE(c.tw_draw.is_q_max);
        EXPECT_FALSE(c.is_q_limited);
        EXPECT_EQ(c.tw_draw.q_max, std::vector<float>{3.0f});
    }
    mod_lw_un::rec_a.resize(keep);
}

}  // namespace
}  // namespace wep
