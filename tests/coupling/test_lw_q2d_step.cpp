// A lateral structure joined to a 2D area within a step: the flows its 2D sides hand the area
// at the start of a step (value lists, volume accounting, wet flag), the water surfaces they
// take from the cells after it, and the check of the cells it lists against the area's
// declared boundary cells. The area is three cells in a row (tests/coupling/
// q2d_step_fixture.h); the structure's side runs along the south faces of the three cells.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/run_stop.h"
#include "coupling/q2d_lateral.h"
#include "coupling/q2d_step_beg.h"
#include "coupling/q2d_lat_fixture.h"
#include "solver/q2d_boundary_store.h"
#include "state/fv_settings.h"
#include "state/lateral_structure.h"
#include "state/q2d_area.h"
#include "state/step_clock.h"
#include "structures/lateral_setup.h"
#include "structures/lateral_unsteady.h"
#include "test_util.h"

namespace wep {
namespace {

namespace hs = hydraulicsetup;
using test::LatBasin;

// Start of a step: each segment's flow (positive out of that side's cells) goes to its cell's
// value, positive out of the area; the net flow of the side is counted once.
TEST(LwQ2dStep, SegmentFlowsBecomeBoundaryValuesAndAreCounted) {
    struct Case {
        const char* what;
        bool is_hw, with_vel, leaves;  // side in the area, velocity switch, tailwater outside the model
        std::vector<float> q, area;    // per segment
        double in, out, reach_in, reach_out;  // expected volumes over dt = 10 s
        bool wet;
    } cases[] = {
        // a weir spilling 5 + 0 + 3 cfs into the area through its tailwater
        {"tailwater inflow", false, false, false, {-5, 0, -3}, {1, 1, 1}, 0, 0, 80, 0, true},
        // reverse flow: the area drains back over the crest
        {"tailwater outflow", false, false, false, {2, 0, 4}, {1, 1, 1}, 0, 0, 0, 60, false},
        // flow-and-velocity cells take the segment velocity q / area (0 without area)
        {"tailwater with velocity", false, true, false, {-6, -2, 0}, {3, 0, 1}, 0, 0, 80, 0, true},
        // headwater in the area: water leaving it goes to the 1D tailwater ...
        {"headwater to the network", true, false, false, {4, 1, 0}, {1, 1, 1}, 0, 0, 0, 50, false},
        // ... or out of the model
        {"headwater out of the model", true, false, true, {4, 1, 0}, {1, 1, 1}, 0, 50, 0, 0, false},
        // a headwater taking water in (reverse) wets the area
        {"headwater reverse", true, false, false, {-1, 0, 0}, {1, 1, 1}, 0, 0, 10, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LatBasin b;
        b.side(c.is_hw);
        b.lat().is_q2d_vel = c.with_vel;
        b.declare_flow_cells(c.with_vel);
        lw_un_rec& u = b.rec();
        u.tw = c.leaves ? lw_un_side::outside : lw_un_side::area_2d;
        (c.is_hw ? u.st.c.hw_cell_q : u.st.c.tw_cell_q) = c.q;
        (c.is_hw ? u.st.c.hw_cell_area : u.st.c.tw_cell_area) = c.area;
        mod_q2d::is_q2d_wet = false;
        const q2d_step_lists v = q2d_step_lists_of(b.region());
        q2d_solve_area_beg_lat(10.0, b.region(), b.a, b.st(), b.links, v, step_clock_of_step());
        const hs::ValueView& flows = c.with_vel ? v.qv_flow : v.ext_flow;
        for (std::size_t k = 0; k < 3; ++k) {
            const int32_t p = b.region().setup.cell_pos(b.bcells[k]);
            ASSERT_GE(p, 1);
            EXPECT_DOUBLE_EQ(flows(p), c.q[k]) << "segment " << k;
            if (c.with_vel) {
                EXPECT_DOUBLE_EQ(v.qv_vel(p), c.area[k] > 0 ? c.q[k] / c.area[k] : 0.0);
            }
        }
        EXPECT_DOUBLE_EQ(b.st().vol_in, c.in);
        EXPECT_DOUBLE_EQ(b.st().vol_out, c.out);
        EXPECT_DOUBLE_EQ(b.st().vol_reach_in, c.reach_in);
        EXPECT_DOUBLE_EQ(b.st().vol_reach_out, c.reach_out);
        EXPECT_EQ(b.st().is_wet, c.wet);
        EXPECT_EQ(mod_q2d::is_q2d_wet, c.wet);
    }
}

// After a step: cells 1 to 3 (bottoms 10, 10, 12) at 10.0 (dry: at its bottom), 10.4 and
// 13.0. Points take the cell of an end segment, between segments the mean, or the lower when
// a cell is dry; stations are interpolated between the points (stations 0, 100, 200, 400).
TEST(LwQ2dStep, SideWaterSurfacesFollowTheCells) {
    for (bool is_hw : {false, true}) {
        SCOPED_TRACE(is_hw ? "headwater side" : "tailwater side");
        LatBasin b({10, 10, 12});
        b.side(is_hw);
        b.region().wsel(1) = 10.0;
        b.region().wsel(2) = 10.4;
        b.region().wsel(3) = 13.0;
        b.st().face_vel_a.allocate(b.region().geometry.grid.nfaces);
        b.st().face_vel_a.fill(99.0f);
        lw_calc& c = b.rec().st.c;
        // slow flows (far below critical through the faces), none over the dry cell
        (is_hw ? c.hw_cell_q : c.tw_cell_q) = {0, -10, -6};
        (is_hw ? c.hw_cell_area : c.tw_cell_area) = {2, 40, 60};
        q2d_solve_area_end_lat(b.region(), b.a, b.st(), b.links, 1);

        const std::vector<float>& pts = is_hw ? c.hw_xs_head : c.tw_xs_head;
        const std::vector<float> want_pts{10.0f, 10.0f, 11.7f, 13.0f};
        for (std::size_t k = 0; k < 4; ++k) EXPECT_NEAR(pts[k], want_pts[k], 1e-5) << "point " << k;
        const std::vector<float>& seg = is_hw ? c.ws_cell_hw : c.ws_cell_tw;
        const lw_flags& dry = is_hw ? c.is_hw_bad : c.is_tw_bad;
        EXPECT_NEAR(seg[0], 10.0f, 1e-6);
        EXPECT_NEAR(seg[1], 10.4f, 1e-6);
        EXPECT_NEAR(seg[2], 13.0f, 1e-6);
        EXPECT_TRUE(dry[0]);
        EXPECT_FALSE(dry[1]);
        EXPECT_FALSE(dry[2]);
        const std::vector<float>& sta = is_hw ? c.ws_sta_hw : c.ws_sta_tw;
        const std::vector<float> want_sta{10.0f, 10.0f, 10.0f, 12.35f, 13.0f};  // at 0, 50, 100, 300, 400
        for (std::size_t i = 0; i < 5; ++i) EXPECT_NEAR(sta[i], want_sta[i], 1e-5) << "station " << i;
        // segment velocities onto the faces the flow crosses
        const std::vector<float> want_vel{0.0f, -0.25f, -0.1f};
        for (std::size_t k = 0; k < 3; ++k)
            EXPECT_FLOAT_EQ(b.st().face_vel_a(b.face_of(b.bcells[k])), want_vel[k]) << "segment " << k;
    }
}

// The velocity limit on a rectangular face 10 ft long (bottom 100 ft, table to 101 ft): for
// 50 cfs the least-energy level is the critical depth y_c = (q_l^2 / g)^(1/3) with q_l = 5
// cfs/ft, at velocity V_c = q_l / y_c; the search steps (1 + y_c) / 100 = 0.019 ft, about 2 %
// of y_c, so the limit is V_c within 3 %. Below a third of V_c at a low Froude number nothing
// is searched.
TEST(LwQ2dStep, SegmentVelocityIsLimitedToTheLeastEnergyVelocity) {
    gridbathface::GridBathFace t;
    gridbathface::allocatebathface(t, 3);
    t.npts = 3;
    const double el[] = {100, 100.5, 101};
    for (int32_t k = 1; k <= 3; ++k) {
        t.elev(k) = el[k - 1];
        t.area(k) = (el[k - 1] - 100.0) * 10.0;
    }
    const float g = 32.174f;
    const double q_l = 5.0, y_c = std::cbrt(q_l * q_l / g), v_c = q_l / y_c;
    struct Case {
        const char* what;
        float q, vel, ws;
        double want;        // expected velocity
        double tol;         // relative
    } cases[] = {
        {"supercritical, limited", 50, 20, 100.2f, v_c, 0.03},
        {"reverse flow keeps its sign", -50, -20, 100.2f, -v_c, 0.03},
        {"slow and deep, kept", 50, 1.0f, 105, 1.0, 0.0},
        {"below the limit though searched (dry face)", 50, 3.0f, 99, 3.0, 0.0},
        {"zero flow keeps any velocity", 0, 9.0f, 100.5, 9.0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const float got = q2d_lat_vel_limit(t, 10.0, c.q, c.vel, c.ws, g);
        if (c.tol == 0.0)
            EXPECT_EQ(got, static_cast<float>(c.want));
        else
            EXPECT_REL(got, c.want, c.tol);
    }
}

// In stage form the side still takes its water surfaces but leaves the solver's face
// velocities alone.
TEST(LwQ2dStep, StageFormKeepsTheFaceVelocities) {
    LatBasin b({0, 0, 0});
    b.side(false);
    b.lat().is_q2d_stage = true;
    for (int32_t c = 1; c <= 3; ++c) b.region().wsel(c) = 2.0;
    b.st().face_vel_a.allocate(b.region().geometry.grid.nfaces);
    b.st().face_vel_a.fill(7.0f);
    b.rec().st.c.tw_cell_q = {-4, -4, -4};
    b.rec().st.c.tw_cell_area = {1, 1, 1};
    q2d_solve_area_end_lat(b.region(), b.a, b.st(), b.links, 1);
    for (int32_t f = 1; f <= b.st().face_vel_a.size(); ++f) EXPECT_EQ(b.st().face_vel_a(f), 7.0f);
    EXPECT_NEAR(b.rec().st.c.tw_xs_head[2], 2.0f, 1e-6);
}

// At the start of a ramp-up step a flow-form structure between the area and a storage area
// takes the water surfaces of its side in the area (cells at 3.0, 3.5, 4.0 ft: points 3.0,
// 3.25, 3.75, 4.0); a structure whose other side is a river reach, one in stage form and one
// inside the area keep what they held (9.0).
TEST(LwQ2dStep, RampUpStepRefreshesSidesJoinedToAStorageArea) {
    struct Case {
        const char* what;
        bool is_hw;
        lw_side_kind other;
        bool stage, internal, refreshed;
    } cases[] = {
        {"tailwater in the area, headwater a storage area", false, lw_side_kind::storage_area, false, false, true},
        {"headwater in the area, tailwater a storage area", true, lw_side_kind::storage_area, false, false, true},
        {"other side a river reach", false, lw_side_kind::reach, false, false, false},
        {"stage form", false, lw_side_kind::storage_area, true, false, false},
        {"inside the area", false, lw_side_kind::storage_area, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LatBasin b({0, 0, 0});
        b.side(c.is_hw);
        b.lat().is_q2d_stage = c.stage;
        b.lat().is_q2d_internal = c.internal;
        (c.is_hw ? b.rec().in.tw : b.rec().in.hw).kind = c.other;
        (c.is_hw ? b.rec().in.hw : b.rec().in.tw).kind = lw_side_kind::area_2d;
        b.region().wsel(1) = 3.0;
        b.region().wsel(2) = 3.5;
        b.region().wsel(3) = 4.0;
        lw_calc& lc = b.rec().st.c;
        std::vector<float>& pts = c.is_hw ? lc.hw_xs_head : lc.tw_xs_head;
        std::fill(pts.begin(), pts.end(), 9.0f);
        q2d_icond_area_beg_lat_wsel(b.region(), b.a, b.st(), b.links, 1);
        const std::vector<float> want = c.refreshed ? std::vector<float>{3.0f, 3.25f, 3.75f, 4.0f}
                                                    : std::vector<float>{9.0f, 9.0f, 9.0f, 9.0f};
        for (std::size_t k = 0; k < 4; ++k) EXPECT_NEAR(pts[k], want[k], 1e-6) << "point " << k;
    }
}

// Every cell a flow-form side lists must be a declared cell of the kind its values go to.
TEST(LwQ2dStep, UndeclaredCellsStopTheRun) {
    struct Case {
        const char* what;
        bool declare, with_vel_decl, with_vel_lat;
        bool stops;
    } cases[] = {
        {"flow cells declared", true, false, false, false},
        {"flow-and-velocity cells declared", true, true, true, false},
        {"no cells declared", false, false, false, true},
        {"declared as flow, structure gives velocity", true, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LatBasin b;
        b.side(false);
        b.lat().location = "Creek Main 1800";
        b.lat().is_q2d_vel = c.with_vel_lat;
        if (c.declare) b.declare_flow_cells(c.with_vel_decl);
        std::string text;
        EXPECT_EQ(b.check_cells_stops(text), c.stops);
        if (c.stops) {
            EXPECT_NE(text.find("Lateral structure Creek Main 1800, tailwater side in 2D flow area \"Basin\""),
                      std::string::npos)
                << text;
            EXPECT_NE(text.find("cell " + std::to_string(b.bcells[0] - 1) + " is not a boundary cell"),
                      std::string::npos)
                << text;
        }
    }
}

// The tailwater lines of a 2D tailwater come from the face-point values the 2D coupling left;
// inside one 2D area a segment whose cell is dry is level at that cell's water surface, along
// an area boundary the dry flag is ignored.
TEST(LwQ2dStep, DryTailwaterSegmentIsLevelOnlyInsideOneArea) {
    for (bool internal : {false, true}) {
        SCOPED_TRACE(internal ? "inside one area" : "along the boundary");
        lw_un_rec u;
        u.hw = u.tw = lw_un_side::area_2d;
        u.in.is_2d_internal = internal;
        u.su.hw.sta = u.su.tw.sta = {0, 100, 200, 400};
        u.l.sta = {0, 50, 100, 300, 400};
        u.l.hw_sta = u.l.tw_sta = u.su.tw.sta;
        u.st.c.size_for(u.l);
        u.st.lines.assign(4, lw_seg_lines{});
        u.st.hw_eg.assign(4, 0.0f);
        lw_calc& c = u.st.c;
        c.hw_xs_head = {20, 20, 20, 20};
        c.tw_xs_head = {10, 11, 12, 13};
        c.ws_cell_tw = {10.5f, 9.0f, 12.5f};
        c.is_tw_bad[1] = true;
        l_weir_i rec;
        wl_un_get_wsel(1.0f, 0.0f, 0.0f, rec, u, iw_un_env{});
        // stationing segments 0 and 1 lie in the first face-point segment, 2 in the dry one,
        // 3 in the last
        EXPECT_NEAR(u.st.lines[0].ws_tw.a, 0.01f, 1e-6);
        EXPECT_NEAR(u.st.lines[0].ws_tw.c, 10.0f, 1e-4);
        EXPECT_NEAR(u.st.lines[2].ws_tw.a, internal ? 0.0f : 0.01f, 1e-6);
        EXPECT_NEAR(u.st.lines[2].ws_tw.c, internal ? 9.0f : 10.0f, 1e-4);
        EXPECT_NEAR(u.st.lines[3].ws_tw.a, 0.005f, 1e-6);
        EXPECT_NEAR(u.st.lines[3].ws_tw.c, 11.0f, 1e-4);
    }
}

}  // namespace
}  // namespace wep
