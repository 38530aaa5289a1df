// Hydraulic structures inside one 2D area (coupling/q2d_lateral_inside.h): the relaxation of
// their flows and results between outer iterations, the rules that choose its weight and tell
// whether a flow still changes, the switching weir's coefficients, mode and host line, the
// water surfaces of both sides from the cells with the crest faces' outputs, and the remote
// ends spread over their cells. Truth: values worked by hand from the rules as stated.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "core/markers.h"
#include "state/q2d_area_state.h"
#include "coupling/q2d_lateral_inside.h"
#include "coupling/q2d_remote.h"
#include "solver/grid_bath_state.h"
#include "solver/q2d_boundary_store.h"
#include "state/gates_breaches.h"
#include "state/lateral_structure.h"
#include "state/mod_data.h"
#include "state/result_generations.h"
#include "state/struc_links.h"
#include "state/unsteady_arrays.h"
#include "structures/breach_lateral.h"
#include "structures/lateral_unsteady.h"
#include "test_util.h"

using namespace wep;

namespace {

constexpr float undef = 3.4e38f;

Array1<double> doubles(const std::vector<double>& v) {
    Array1<double> a;
    a.allocate(static_cast<long>(v.size()));
    for (std::size_t i = 0; i < v.size(); ++i) a(static_cast<long>(i + 1)) = v[i];
    return a;
}

Array1<float> floats(const std::vector<float>& v) {
    Array1<float> a;
    a.allocate(static_cast<long>(v.size()));
    for (std::size_t i = 0; i < v.size(); ++i) a(static_cast<long>(i + 1)) = v[i];
    return a;
}

// Structure 1 inside an area with n + 1 face points (stations 0, 100, ...) on each side: the
// headwater cells 1 .. n, the tailwater cells n + 1 .. 2n, crest face i + 1 between cell i + 1
// and cell n + i + 1 (orientation +1), its working records sized for that stationing.
struct Inside {
    int32_t n;
    q2d_hyd_lat h;
    lw_un_rec u;
    explicit Inside(int32_t nseg) : n(nseg) {
        mod_data::l_weir_i_a.allocate(1);
        mod_data::l_weir_i_a(1).nlw = 1;
        mod_qvx_best::l_weir_qvx_a.allocate(1);
        mod_qvx_best::l_weir_qvx_best_a.allocate(1);
        for (int32_t i = 0; i <= n; ++i) u.l.sta.push_back(100.0f * static_cast<float>(i));
        u.l.hw_sta = u.l.tw_sta = u.l.sta;
        for (int32_t i = 0; i < n; ++i) {
            u.l.hw_cell.push_back(i);
            u.l.tw_cell.push_back(i);
            h.cell_hw.push_back(i + 1);
            h.cell_tw.push_back(n + i + 1);
            h.face_crest.push_back(i + 1);
            h.orien_crest.push_back(1);
        }
        u.l.is_hw_2d = u.l.is_tw_2d = true;
        u.su.hw.sta = u.l.sta;
        u.st.c.size_for(u.l);
        u.st.hw_eg.assign(u.l.sta.size(), undef);
        u.in.is_2d_internal = true;
        u.is_set_up = true;
    }
    l_weir_i& rec() { return mod_data::l_weir_i_a(1); }
    lw_calc& c() { return u.st.c; }
};

}  // namespace

// One result value relaxed against the one before the recomputation, with weights 0.3 (the
// new value) and 0.7 (the previous one); undefined values count as 0 with is_inter_zero and
// are kept or taken over without it.
TEST(Q2dLateralInside, ResultValuesRelaxWithTheirUndefinedRules) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float best, prev;
        bool is_zero;
        float expect;
    } cases[] = {
        {10.0f, 20.0f, false, 17.0f}, {10.0f, 20.0f, true, 17.0f},   {undef, 20.0f, false, 20.0f},
        {undef, 20.0f, true, 14.0f},  {10.0f, undef, false, 10.0f},  {10.0f, undef, true, 3.0f},
        {undef, undef, false, undef}, {undef, undef, true, 0.0f},    {nan, 20.0f, false, 20.0f},
        {-3.0e38f, 20.0f, false, 0.3f * -3.0e38f + 0.7f * 20.0f},  // a large negative value is defined
    };
    for (const Case& c : cases) {
        float v = c.best;
        q2d_compute1d_hyd_lat_ratio_qvx(v, c.prev, 0.3f, 0.7f, c.is_zero);
        SCOPED_TRACE(testing::Message() << c.best << " / " << c.prev << " zero " << c.is_zero);
        if (c.expect == undef) {
            EXPECT_EQ(v, undef);
        }
        else EXPECT_REL(v, c.expect, 1e-6);
    }
}

// The previous copies and the relaxation current := ratio x previous + (1 - ratio) x current:
// segment flows of both sides and the crest velocities (not when the 2D equations carry the
// crest), the remote flow and the rating-curve flow against the values given, the cell flows
// of a culvert group's remote ends; the flow series' cell flows are copied but not relaxed and
// an outlet line of one point has nothing to copy.
TEST(Q2dLateralInside, PreviousCopiesAndRelaxation) {
    for (const bool is_2d : {false, true}) {
        SCOPED_TRACE(is_2d ? "crest on the 2D equations" : "crest on the structure's equations");
        Inside s(2);
        s.u.is_2d_domain = is_2d;
        // one culvert group of one barrel with remote ends (two cells upstream, one point
        // downstream), and a flow series with remote ends
        l_weir_i& rec = s.rec();
        rec.is_clv = true;
        rec.num_clv = 1;
        rec.clvrt(1).num_barrel = 1;
        rec.is_q_ts = true;
        lw_clv_group g;
        g.is_cell_group = true;
        s.u.comp.clv.push_back(g);
        s.u.comp.ts.is_group = true;
        mod_lw::l_w_i_a.allocate(1);
        l_w_i& lk = mod_lw::l_w_i_a(1);
        lk.c_group_a.allocate(1);
        lk.c_group_a(1).barrel_a.allocate(1);
        lw_conn& barrel = lk.c_group_a(1).barrel_a(1);
        barrel.num_pt_us = 3;
        barrel.q_us = floats({10.0f, 20.0f});
        barrel.num_pt_ds = 1;
        barrel.q_ds = floats({7.0f});
        lk.ts_group_a.allocate(1);
        lk.ts_group_a(1).barrel_a.allocate(1);
        lw_conn& series = lk.ts_group_a(1).barrel_a(1);
        series.num_pt_us = 2;
        series.q_us = floats({4.0f});

        lw_calc& c = s.c();
        c.hw_cell_q = {10.0f, -4.0f};
        c.tw_cell_q = {-10.0f, 4.0f};
        s.u.st.vel_crest = {1.0f, 2.0f};
        q2d_compute1d_hyd_lat_prev(s.h, rec, s.u);
        EXPECT_EQ(s.h.q_seg_hw_prev, (std::vector<float>{10.0f, -4.0f}));
        EXPECT_EQ(s.h.q_seg_tw_prev, (std::vector<float>{-10.0f, 4.0f}));
        EXPECT_EQ(s.h.is_vel_crest_prev, !is_2d);
        ASSERT_EQ(barrel.q_us_prev.ubound(), 2);
        EXPECT_EQ(barrel.q_us_prev(2), 20.0f);
        EXPECT_FALSE(barrel.q_ds_prev.allocated()) << "an end of one point";
        ASSERT_EQ(series.q_us_prev.ubound(), 1);
        EXPECT_EQ(series.q_us_prev(1), 4.0f);

        // the new flows, then the relaxation with 0.7 (segment 1) ... by hand
        c.hw_cell_q = {20.0f, 6.0f};
        c.tw_cell_q = {-20.0f, -6.0f};
        s.u.st.vel_crest = {3.0f, 4.0f};
        c.q_remote_us = 50.0f;
        c.q_lrc_total = 30.0f;
        barrel.q_us = floats({0.0f, 40.0f});
        series.q_us = floats({9.0f});
        q2d_compute1d_hyd_lat_ratio(s.h, rec, s.u, 10.0f, 20.0f, 99.0f, 0.7f);
        EXPECT_REL(c.hw_cell_q[0], 13.0, 1e-6);   // 0.7 x 10 + 0.3 x 20
        EXPECT_REL(c.hw_cell_q[1], -1.0, 1e-5);   // 0.7 x -4 + 0.3 x 6
        EXPECT_REL(c.tw_cell_q[1], 1.0, 1e-5);    // 0.7 x 4 + 0.3 x -6
        EXPECT_REL(c.q_remote_us, 22.0, 1e-6);    // 0.7 x 10 + 0.3 x 50
        EXPECT_REL(c.q_lrc_total, 23.0, 1e-6);    // 0.7 x 20 + 0.3 x 30
        EXPECT_REL(barrel.q_us(1), 7.0, 1e-6);
        EXPECT_REL(barrel.q_us(2), 26.0, 1e-6);
        EXPECT_EQ(series.q_us(1), 9.0f) << "the flow series is not relaxed";
        if (is_2d) {
            EXPECT_EQ(s.u.st.vel_crest, (std::vector<float>{3.0f, 4.0f}));
        } else {
            EXPECT_REL(s.u.st.vel_crest[0], 1.6, 1e-6);
            EXPECT_REL(s.u.st.vel_crest[1], 2.6, 1e-6);
        }
    }
    // a weight of 0.5 with previous -4 and new 6 gives 1
    Inside s(1);
    s.c().hw_cell_q = {-4.0f};
    q2d_compute1d_hyd_lat_prev(s.h, s.rec(), s.u);
    s.c().hw_cell_q = {6.0f};
    q2d_compute1d_hyd_lat_ratio(s.h, s.rec(), s.u, 0.0f, 0.0f, 0.0f, 0.5f);
    EXPECT_EQ(s.c().hw_cell_q[0], 1.0f);
}

// Whether a structure's flow still changes: both flows at or below the minimum tolerance
// never; otherwise a difference above the relative tolerance times the larger flow and above
// the minimum tolerance.
TEST(Q2dLateralInside, FlowStillChangesBeyondBothTolerances) {
    EXPECT_TRUE(q2d_hyd_lat_is_iterate(100.0f, 98.5f, 0.01f, 0.1f));   // 1.5 > 1.0
    EXPECT_FALSE(q2d_hyd_lat_is_iterate(100.0f, 99.5f, 0.01f, 0.1f));  // 0.5 < 1.0
    EXPECT_FALSE(q2d_hyd_lat_is_iterate(0.1f, -0.1f, 0.0f, 0.1f));     // both at the minimum
    EXPECT_TRUE(q2d_hyd_lat_is_iterate(0.2f, -0.1f, 0.0f, 0.1f));
    EXPECT_FALSE(q2d_hyd_lat_is_iterate(1.0f, 0.95f, 0.01f, 0.1f));    // 0.05 below the minimum
}

// The weight of the previous iteration's values: 0.7 at the first recomputation of a step or
// with a headwater sum below 1 (both restart the sum kept); afterwards 0.7, 0.85 from the 10th
// call-back on, and once the computed sum has stopped moving (within 0.001) 0.5 at an even
// call-back and 0.6 at a multiple of 3 (the later rule wins).
TEST(Q2dLateralInside, RelaxationWeightFollowsTheCallBackAndTheMovingFlow) {
    struct Case {
        int32_t iter;
        float q_prev, q_calc, expect;
    } cases[] = {
        {1, 55.0f, 40.0f, 0.7f},   {12, 40.0f, 40.0005f, 0.6f}, {14, 40.0f, 40.0f, 0.5f},  {13, 40.0f, 40.0f, 0.85f},
        {5, 40.0f, 41.0f, 0.7f},   {12, 40.0f, 41.0f, 0.85f},   {6, 40.0f, 40.0f, 0.6f},   {4, 40.0f, 40.0f, 0.5f},
        {7, 40.0f, 0.5f, 0.7f},    {9, 40.0f, 40.0f, 0.6f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "call-back " << c.iter << ", sums " << c.q_prev << " -> " << c.q_calc);
        float kept = c.q_prev;
        EXPECT_EQ(q2d_hyd_lat_ratio(c.iter, c.q_calc, kept), c.expect);
        EXPECT_EQ(kept, c.q_calc) << "the sum kept for the next recomputation";
    }
}

// The coefficient table of "Q2D_WEIR" (submergences 0.7, 0.8, 0.95; coefficients 3.0, 2.5,
// 1.0; second values 1, 2, 4): at or below the first submergence and at or above the last
// their values as they stand, between them linear within the pair around the submergence
// (the second submergence itself in the upper pair, which gives its own values).
TEST(Q2dLateralInside, SwitchingWeirCoefficientsFromTheSubmergence) {
    const float table[9] = {0.7f, 0.8f, 0.95f, 3.0f, 2.5f, 1.0f, 1.0f, 2.0f, 4.0f};
    for (int k = 0; k < 9; ++k) mod_un_custom::r_custom(24 + k) = table[k];
    struct Case {
        float sub, coef, second;
        bool interp;
    } cases[] = {{0.6f, 3.0f, 1.0f, false}, {0.7f, 3.0f, 1.0f, false}, {0.75f, 2.75f, 1.5f, true},
                 {0.8f, 2.5f, 2.0f, true},  {0.875f, 1.75f, 3.0f, true}, {0.95f, 1.0f, 4.0f, false},
                 {undef, 1.0f, 4.0f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sub);
        const q2d_weir_values v = q2d_weir_lookup(c.sub);
        EXPECT_REL(v.coef, c.coef, 1e-5);
        EXPECT_REL(v.second, c.second, 1e-5);
        EXPECT_EQ(v.is_interp, c.interp);
    }
}

// The mode of a switching weir for the coming solve (true: the faces carry the crest), with
// the switching submergences 0.7 (back to the equation) and 0.9 (to the faces): an undefined
// submergence is above every threshold; exactly at a threshold the mode changes; between them
// it stays; with "Q2D_WEIR_CALIBR" always the faces.
TEST(Q2dLateralInside, SwitchingWeirModeWithItsBand) {
    struct Case {
        bool mode_in;
        float sub;
        bool calibr, expect;
    } cases[] = {{false, undef, false, true}, {true, undef, false, true}, {true, 0.7f, false, false},
                 {false, 0.9f, false, true},  {false, 0.8f, false, false}, {true, 0.8f, false, true},
                 {true, 0.5f, true, true},    {false, 0.1f, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "in " << c.mode_in << " sub " << c.sub << " calibr " << c.calibr);
        EXPECT_EQ(q2d_weir_mode(c.mode_in, c.sub, 0.7f, 0.9f, c.calibr), c.expect);
    }
}

// The host line of a mode change: the step end's date (9 characters), its time, the new mode
// and the submergence right-aligned in 12 characters with 3 decimals, then 4 blanks.
TEST(Q2dLateralInside, ModeChangeLine) {
    EXPECT_EQ(q2d_weir_mode_line(2000, 1, 5, 12.5, true, 0.95f), "05JAN2000 12:30:00  2D         0.950    ");
    EXPECT_EQ(q2d_weir_mode_line(2001, 12, 31, 0.25, false, 0.0f), "31DEC2001 00:15:00  1D         0.000    ");
}

// Both sides' water surfaces from the cells: an end point takes its segment's cell, an inner
// point the mean of its two cells, or the lower when either is dry (its bottom at or above
// its water surface); the segments their cells and dry flags; the station values the points.
// Outside output mode nothing goes to the area's faces.
TEST(Q2dLateralInside, WaterSurfacesAlongBothSidesFromTheCells) {
    Inside s(3);
    // headwater cells 1..3, tailwater cells 4..6 (cell 5 dry: its bottom at its surface)
    const Array1<double> ws = doubles({10.0, 10.4, 10.6, 9.0, 8.0, 9.5});
    const Array1<double> zb = doubles({0.0, 0.0, 0.0, 0.0, 8.0, 0.0});
    const Array1<double> vn = doubles({0.0, 0.0, 0.0});
    gridbathstate::GridBathState fs;
    fs.facearea = doubles({1.0, 1.0, 1.0});
    q2d_area_state st;
    st.face_vel_a = floats({-7.0f, -7.0f, -7.0f});
    q2d_lat_wsel_sub_inside(fs, ws, zb, vn, false, s.h, s.rec(), s.u, &st);
    const lw_calc& c = s.c();
    const std::vector<float> hw{10.0f, 10.2f, 10.5f, 10.6f}, tw{9.0f, 8.0f, 8.0f, 9.5f};
    for (std::size_t v = 0; v < 4; ++v) {
        EXPECT_NEAR(c.hw_xs_head[v], hw[v], 1e-5) << "headwater point " << v;
        EXPECT_NEAR(c.tw_xs_head[v], tw[v], 1e-5) << "tailwater point " << v;
        EXPECT_EQ(c.ws_sta_hw[v], c.hw_xs_head[v]);
        EXPECT_EQ(c.ws_sta_tw[v], c.tw_xs_head[v]);
        EXPECT_EQ(s.u.st.hw_eg[v], c.hw_xs_head[v]);
    }
    EXPECT_EQ(c.ws_cell_hw, (std::vector<float>{10.0f, 10.4f, 10.6f}));
    EXPECT_EQ(c.ws_cell_tw, (std::vector<float>{9.0f, 8.0f, 9.5f}));
    EXPECT_FALSE(c.is_hw_bad[1]);
    EXPECT_TRUE(c.is_tw_bad[1]);
    EXPECT_FALSE(c.is_tw_bad[2]);
    EXPECT_EQ(st.face_vel_a(2), -7.0f) << "no face outputs outside output mode";
}

// Output mode, crest on the structure's equations: every crest face gets the orientation
// times its segment's flow and crest velocity; its water surface (the higher of the two
// sides' values at the segment's first point) for segments 2 .. n - 1 only.
TEST(Q2dLateralInside, OutputModeWritesTheCrestFaces) {
    Inside s(3);
    s.h.orien_crest = {1, -1, 1};
    const Array1<double> ws = doubles({10.0, 10.0, 10.0, 9.0, 9.0, 9.0});
    const Array1<double> zb = doubles({0.0, 0.0, 0.0, 0.0, 0.0, 0.0});
    const Array1<double> vn = doubles({0.0, 0.0, 0.0});
    gridbathstate::GridBathState fs;
    fs.facearea = doubles({1.0, 1.0, 1.0});
    s.c().hw_cell_q = {5.0f, 6.0f, 7.0f};
    s.u.st.vel_crest = {0.5f, 0.6f, 0.7f};
    q2d_area_state st;
    st.face_vel_a = floats({0.0f, 0.0f, 0.0f});
    st.face_flow_a = floats({0.0f, 0.0f, 0.0f});
    st.face_ws_a = floats({-1.0f, -1.0f, -1.0f});
    q2d_lat_wsel_sub_inside(fs, ws, zb, vn, true, s.h, s.rec(), s.u, &st);
    EXPECT_EQ(st.face_flow_a(1), 5.0f);
    EXPECT_EQ(st.face_flow_a(2), -6.0f);
    EXPECT_EQ(st.face_flow_a(3), 7.0f);
    EXPECT_EQ(st.face_vel_a(1), 0.5f);
    EXPECT_EQ(st.face_vel_a(2), -0.6f);
    EXPECT_EQ(st.face_vel_a(3), 0.7f);
    EXPECT_EQ(st.face_ws_a(1), -1.0f) << "never for the first segment";
    EXPECT_EQ(st.face_ws_a(2), 10.0f);
    EXPECT_EQ(st.face_ws_a(3), 10.0f);
}

// Output mode, crest on the 2D equations: each crest face's flow, its normal velocity times
// its orientation times its flow area, added to the segment's flows (into the tailwater side
// with the opposite sign) and to the best results' weir flow and total; the faces within the
// breach opening (inclusive overlap) and pass water give the breach flow, area and velocity
// once the breach is open and past piping; the evaluation record takes them for the breach's
// next update.
TEST(Q2dLateralInside, OutputModeSumsTheCrestFacesCarriedByThe2dEquations) {
    Inside s(3);
    s.u.is_2d_domain = true;
    s.h.orien_crest = {1, -1, 1};
    const Array1<double> ws = doubles({10.0, 10.0, 10.0, 9.0, 9.0, 9.0});
    const Array1<double> zb = doubles({0.0, 0.0, 0.0, 0.0, 0.0, 0.0});
    // face 1 passes 2 ft/s over 3 ft2, face 2 (orientation -1) -1.5 ft/s over 4 ft2, face 3 none
    const Array1<double> vn = doubles({2.0, -1.5, 0.0});
    gridbathstate::GridBathState fs;
    fs.facearea = doubles({3.0, 4.0, 5.0});
    // the breach's opening from 150 to 300 ft (it touches segments 2 and 3)
    l_weir_i& rec = s.rec();
    rec.is_breach = true;
    rec.breach.breach_pt = 1;
    rec.breach.is_active = true;
    mod_un_data::levee_breach_con_a.allocate(1);
    mod_lw_breach::window_a.assign(1, lw_breach_window{true, 150.0f, 300.0f});
    l_weir_qvx& best = mod_qvx_best::l_weir_qvx_best_a(1);
    best.flow_total = 1.0f;
    best.flow_breach = 0.5f;
    best.dyn6_a.allocate(3);
    q2d_lat_wsel_sub_inside(fs, ws, zb, vn, true, s.h, rec, s.u, nullptr);
    const lw_calc& c = s.c();
    EXPECT_EQ(c.q_sta_hw[0], 6.0f);
    EXPECT_EQ(c.q_sta_hw[1], 6.0f);
    EXPECT_EQ(c.q_sta_tw[1], -6.0f);
    EXPECT_EQ(c.q_weir_sta[1], 6.0f);
    EXPECT_EQ(c.q_sta[2], 0.0f);
    EXPECT_EQ(best.flow_weir, 12.0f);
    EXPECT_EQ(best.conn2d_weir_flow, 12.0f);
    EXPECT_EQ(best.flow_total, 13.0f) << "added to what the record held";
    EXPECT_EQ(best.dyn6_a(2), 6.0f);
    EXPECT_EQ(best.flow_breach, 6.5f) << "segment 2 only passes flow within the opening";
    // faces 2 and 3 overlap the opening; face 3 passes nothing and adds no area
    EXPECT_EQ(best.breach_flow_area, 4.0f);
    EXPECT_EQ(best.breach_velocity, 1.5f);
    EXPECT_EQ(s.u.o.weir.q_brch, 6.0f);
    EXPECT_EQ(s.u.o.weir.a_brch, 4.0f);
    // a piping breach: the record's breach values are left alone
    rec.breach.is_piping = true;
    best.flow_breach = 0.5f;
    q2d_lat_wsel_sub_inside(fs, ws, zb, vn, true, s.h, rec, s.u, nullptr);
    EXPECT_EQ(best.flow_breach, 0.5f);
}

// The remote ends of a structure: every selected end spreads its element's flow over its
// cells (the weights of q2d_remote_spread); with is_flow_bc the shares go into the
// internal-flow values (out of the upstream end's cells, into the downstream end's), without
// it they are only kept; the re-application adds exactly the kept shares again.
TEST(Q2dLateralInside, RemoteEndsSpreadAndApplyTheirShares) {
    Inside s(1);
    l_weir_i& rec = s.rec();
    rec.is_clv = true;
    rec.num_clv = 1;
    rec.clvrt(1).num_barrel = 1;
    lw_clv_group g;
    g.is_cell_group = g.is_remote_us = g.is_remote_ds = true;
    s.u.comp.clv.push_back(g);
    s.u.st.c.clv_grp_q = {{12.0f}};
    s.u.remote.is_remote = true;
    mod_lw::l_w_i_a.allocate(1);
    l_w_i& lk = mod_lw::l_w_i_a(1);
    lk.c_group_a.allocate(1);
    lw_group& grp = lk.c_group_a(1);
    grp.barrel_a.allocate(1);
    grp.el_up = grp.el_dn = 0.0f;
    lw_conn& e = grp.barrel_a(1);
    // upstream end over cells 1 and 2 (stretches 30 and 10, weights 0.25 and 0.75 from the
    // last evaluation: water is drawn there), downstream end over cells 3 and 4 (stretches
    // 30 and 10, all below the level 6 ft: 0.75 and 0.25)
    e.num_pt_us = e.num_pt_ds = 3;
    e.sta_us = e.sta_ds = floats({0.0f, 30.0f, 40.0f});
    e.cell_us.allocate(2);
    e.cell_us(1) = 1;
    e.cell_us(2) = 2;
    e.cell_ds.allocate(2);
    e.cell_ds(1) = 3;
    e.cell_ds(2) = 4;
    e.frac_us = floats({0.25f, 0.75f});
    e.frac_ds = floats({0.5f, 0.5f});
    e.q_us = floats({0.0f, 0.0f});
    e.q_ds = floats({0.0f, 0.0f});
    e.wsel_tw = 6.0f;
    const Array1<double> zb = doubles({0.0, 0.0, 0.0, 0.0});
    hydraulicsetup::HydraulicSetup setup;
    setup.cell_pos.allocate(4);
    for (int32_t k = 1; k <= 4; ++k) setup.cell_pos(k) = k;
    std::vector<double> vals(4, 1.0);
    const hydraulicsetup::ValueView v(vals.data(), 4);
    const double up = q2d_solve_area_beg_lat_remote(zb, setup, 1, s.u, true, true, false, v);
    EXPECT_EQ(vals, (std::vector<double>(4, 1.0))) << "kept, not applied";
    EXPECT_NEAR(up, 12.0, 1e-5);
    EXPECT_NEAR(e.q_us(1), 3.0f, 1e-5);
    EXPECT_NEAR(e.q_us(2), 9.0f, 1e-5);
    EXPECT_NEAR(e.q_ds(1), 9.0f, 1e-5);
    EXPECT_NEAR(e.q_ds(2), 3.0f, 1e-5);
    q2d_solve_area_beg_lat_remote(zb, setup, 1, s.u, false, true, true, v);
    EXPECT_EQ(vals[0], 1.0) << "the upstream end not selected";
    EXPECT_NEAR(vals[2], 1.0 - 9.0, 1e-5);
    EXPECT_NEAR(vals[3], 1.0 - 3.0, 1e-5);
    q2d_solve_area_beg_lat_remote_flow(setup, 1, s.u, true, false, v);
    EXPECT_NEAR(vals[0], 1.0 + 3.0, 1e-5);
    EXPECT_NEAR(vals[1], 1.0 + 9.0, 1e-5);
    EXPECT_NEAR(vals[2], 1.0 - 9.0, 1e-5) << "the downstream end not selected";
}
