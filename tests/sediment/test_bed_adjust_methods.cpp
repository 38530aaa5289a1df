// Station-elevation methods against hand-worked lines: the point method's water-surface and
// floor bounds, limit points, ineffective areas and movable segments; vertical walls
// (foot, top, merge, walls at a limit); the area method against hand tributary areas; the
// refill of a dredged cut against its closed-form volume; the wet-slice classification.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <tuple>
#include <vector>

#include "bed_adjust_fixture.h"
#include "sediment/bed_adjust_cut_line.h"
#include "sediment/bed_adjust_methods.h"
#include "state/se_points.h"
#include "test_util.h"

namespace wep {
namespace {

using test::make_line;
using test::set_slices;

struct Case {
    float wsel, vert, floor_el;
    std::vector<float> want;  // elevations after the move
};

void expect_line(const se_line& se, const std::vector<float>& want, const char* what) {
    ASSERT_EQ(se.num, static_cast<int>(want.size())) << what;
    for (int i = 1; i <= se.num; ++i) EXPECT_ABS(se.el(i), want[i - 1], 1e-6) << what << " point " << i;
}

class SeAdj : public ::testing::Test {
protected:
    void SetUp() override {
        reset_run_state();
        mod_sed::is_sed_sta_movable = false;
        mod_sed::is_xsec_sed_bottom = true;
        st = sed_sta{};
    }
    void TearDown() override { reset_run_state(); }
    sed_sta st;
    sed_c c;
    bool stop = false;
};

// Wet from 6.25 to 35 at 5 ft: deposition stops at the water surface, erosion at the floor,
// the dry point at 40 and the end points stay.
TEST_F(SeAdj, PointMethodBoundsByWaterAndFloor) {
    const se_line line = make_line({{0, 10}, {10, 2}, {20, 0}, {30, 4}, {40, 6}, {50, 10}});
    st.ls_sed = 0;
    st.rs_sed = 50;
    const Case cases[] = {{5, 1.5f, -50, {10, 3.5f, 1.5f, 5, 6, 10}},
                          {5, -1.5f, -1, {10, 0.5f, -1, 2.5f, 6, 10}},
                          {5, 100.0f, -50, {10, 5, 5, 5, 6, 10}}};
    for (const Case& k : cases) {
        se_line se = line;
        set_slices(c, k.wsel, {{6.25f, 35, false}});
        sed_se_adj_se(k.wsel, c, 6.25f, 35, st, k.floor_el, k.vert, se, stop, false);
        expect_line(se, k.want, "water and floor");
    }
}

// Points exactly at the movable limits stay, unless the limits are movable.
TEST_F(SeAdj, LimitPointsMoveOnlyWhenMovable) {
    const se_line line = make_line({{0, 3}, {10, 1}, {20, 0}, {30, 1}, {40, 3}});
    st.ls_sed = 10;
    st.rs_sed = 30;
    set_slices(c, 5, {{0, 40, false}});
    se_line se = line;
    sed_se_adj_se(5, c, 10, 30, st, -50, 0.5f, se, stop, false);
    expect_line(se, {3, 1, 0.5f, 1, 3}, "fixed limits");
    mod_sed::is_sed_sta_movable = true;
    se = line;
    sed_se_adj_se(5, c, 10, 30, st, -50, 0.5f, se, stop, false);
    expect_line(se, {3, 1.5f, 0.5f, 1.5f, 3}, "movable limits");
}

// A point in an ineffective slice takes deposition but is not eroded; a point on the edge
// between an effective and an ineffective slice is eroded. Between two movable segments a
// point moves only for a deposit spread over the full wetted width.
TEST_F(SeAdj, IneffectiveAreasAndSegments) {
    const se_line line = make_line({{0, 3}, {10, 1}, {20, 0}, {30, 1}, {40, 3}});
    st.ls_sed = 0;
    st.rs_sed = 40;
    set_slices(c, 5, {{0, 20, false}, {20, 40, true}});
    se_line se = line;
    sed_se_adj_se(5, c, 0, 40, st, -50, -0.5f, se, stop, false);
    expect_line(se, {3, 0.5f, -0.5f, 1, 3}, "erosion beside an ineffective area");
    se = line;
    sed_se_adj_se(5, c, 0, 40, st, -50, 0.5f, se, stop, false);
    expect_line(se, {3, 1.5f, 0.5f, 1.5f, 3}, "deposition into an ineffective area");

    set_slices(c, 5, {{0, 40, false}});
    st.is_multi_range = true;
    st.num_mov_range = 2;
    st.mov_range_a(1, 1) = 0;
    st.mov_range_a(2, 1) = 15;
    st.mov_range_a(1, 2) = 25;
    st.mov_range_a(2, 2) = 40;
    se = line;
    sed_se_adj_se(5, c, 0, 40, st, -50, -0.5f, se, stop, false);
    expect_line(se, {3, 0.5f, 0, 0.5f, 3}, "erosion between segments");
    se = line;
    sed_se_adj_se(5, c, 0, 40, st, -50, 0.5f, se, stop, true);
    expect_line(se, {3, 1.5f, 0.5f, 1.5f, 3}, "deposition over the full width");
}

// Vertical walls: an interior wall takes the change at its foot and its top; a foot that
// reaches the top (held at the water surface) merges the wall into one point; a wall at the
// left limit dropping away to the left stays; one dropping into the movable bed moves its
// foot but never its top.
TEST_F(SeAdj, VerticalWalls) {
    st.ls_sed = 0;
    st.rs_sed = 40;
    {
        se_line se = make_line({{0, 5}, {10, 2}, {20, 2}, {20, 0}, {30, 0}, {40, 5}});
        set_slices(c, 4, {{2, 38, false}});
        sed_se_adj_se(4, c, 2, 38, st, -50, 0.5f, se, stop, false);
        expect_line(se, {5, 2.5f, 2.5f, 0.5f, 0.5f, 5}, "interior wall");
    }
    {
        se_line se = make_line({{0, 5}, {10, 2}, {20, 2}, {20, 0}, {30, 0}, {40, 5}});
        set_slices(c, 2, {{20, 35, false}});
        sed_se_adj_se(2, c, 20, 35, st, -50, 2.5f, se, stop, false);
        expect_line(se, {5, 2, 2, 2, 5}, "merged wall");
        EXPECT_EQ(se.sta(3), 20.0f);
        EXPECT_EQ(se.sta(4), 30.0f);
    }
    st.ls_sed = 10;
    {
        se_line se = make_line({{0, 5}, {10, 0}, {10, 2}, {30, 2}, {40, 5}});
        set_slices(c, 4, {{5, 38, false}});
        sed_se_adj_se(4, c, 10, 38, st, -50, 0.5f, se, stop, false);
        expect_line(se, {5, 0, 2, 2.5f, 5}, "wall at the left limit facing out");
    }
    {
        se_line se = make_line({{0, 6}, {10, 6}, {10, 0}, {30, 0}, {40, 6}});
        set_slices(c, 4, {{10, 36, false}});
        sed_se_adj_se(4, c, 10, 36, st, -50, 0.5f, se, stop, false);
        expect_line(se, {6, 6, 0.5f, 0.5f, 6}, "wall at the left limit facing in");
    }
}

// Erosion of walls beside ineffective areas: a wall on the edge between an ineffective and an
// effective slice moves at both ends (the point inside the ineffective slice does not); a
// wall inside an ineffective slice is not eroded. With movable limits the two points of a
// wall move like any other points.
TEST_F(SeAdj, WallsBesideIneffectiveAreasAndMovableLimits) {
    st.ls_sed = 0;
    st.rs_sed = 40;
    const se_line line = make_line({{0, 5}, {10, 2}, {20, 2}, {20, 0}, {30, 0}, {40, 5}});
    se_line se = line;
    set_slices(c, 4, {{2, 20, true}, {20, 38, false}});
    sed_se_adj_se(4, c, 2, 38, st, -50, -0.5f, se, stop, false);
    expect_line(se, {5, 2, 1.5f, -0.5f, -0.5f, 5}, "wall at an ineffective edge");
    se = line;
    set_slices(c, 4, {{2, 38, true}});
    sed_se_adj_se(4, c, 2, 38, st, -50, -0.5f, se, stop, false);
    expect_line(se, {5, 2, 2, 0, 0, 5}, "wall inside an ineffective area");
    mod_sed::is_sed_sta_movable = true;
    se = line;
    set_slices(c, 4, {{2, 38, false}});
    sed_se_adj_se(4, c, 2, 38, st, -50, 0.5f, se, stop, false);
    expect_line(se, {5, 2.5f, 2.5f, 0.5f, 0.5f, 5}, "wall points with movable limits");
}

// With the floor switch off the point method sets the bottom-stop flag when the whole
// movable bed lies within dz_min of the floor, and clears it otherwise.
TEST_F(SeAdj, BottomStopFlagWithTheFloorSwitchOff) {
    mod_sed::is_xsec_sed_bottom = false;
    mod_sed::sed_con.el_adj_tol = 0.01f;
    st.ls_sed = 0;
    st.rs_sed = 40;
    set_slices(c, 5, {{0, 40, false}});
    se_line se = make_line({{0, 0.5f}, {10, 0.5f}, {20, 0}, {30, 0.5f}, {40, 0.5f}});
    sed_se_adj_se(5, c, 0, 40, st, 0, -1.0f, se, stop, false);
    EXPECT_FALSE(stop);  // the end points at 0 and 40 stay 0.5 above the floor
    se = make_line({{0, 0.005f}, {10, 0.5f}, {20, 0}, {30, 0.5f}, {40, 0.005f}});
    sed_se_adj_se(5, c, 0, 40, st, 0, -1.0f, se, stop, false);
    EXPECT_TRUE(stop);
    mod_sed::is_xsec_sed_bottom = true;
}

// Area method by hand: points (4, 0) and (8, 2) under 4 ft of water have tributary widths 4
// and 4, areas 13 and 8 (mean depths 3.25 and 2, section mean 21 / 8 = 2.625): VERT 0.21
// raises them by 0.26 and 0.16. With the water at 3 ft the edge lies in a half-panel:
// mean depths 2.25 and 1, section mean 13 / 8: VERT 0.13 raises them by 0.18 and 0.08.
// The placed area is VERT x the total tributary width; the end points never move.
TEST(SeAdjArea, HandTributaryAreas) {
    const se_line line = make_line({{0, 4}, {4, 0}, {8, 2}, {12, 4}});
    const struct {
        float wsel, vert, d2, d3;
    } cases[] = {{4, 0.21f, 0.26f, 0.16f}, {3, 0.13f, 0.18f, 0.08f}};
    for (const auto& k : cases) {
        se_line se = line;
        auto d = std::make_unique<Fixed1<float, se_line_max>>();
        sed_se_adj_area(k.wsel, 0, 12, k.vert, se, *d);
        expect_line(se, {4, k.d2, 2 + k.d3, 4}, "area method");
        EXPECT_ABS(4 * k.d2 + 4 * k.d3, k.vert * 8, 1e-5);
    }
    // No wet interior point: nothing changes.
    se_line se = line;
    auto d = std::make_unique<Fixed1<float, se_line_max>>();
    sed_se_adj_area(-1, 0, 12, 0.5f, se, *d);
    expect_line(se, {4, 0, 2, 4}, "dry");
}

// The pier pair: upper envelope of the two first lines, lower envelope of the two second
// lines, the stretches where the first line of A lies above its second, marked clipped.
// Truth by hand: A1 a V (0,10)-(10,0)-(20,10) over B1 flat at 5 gives max(|x - 10|, 5)
// (crossings at 5 and 15); A2 flat at 3 under B2 rising 0..6 gives min(3, 0.3 x) (crossing
// at 10); A1 lies above A2 on 0..7 and 13..20.
TEST(SeAdjPier, EnvelopesAndClipOfTheFirstPair) {
    auto a = std::make_unique<sed_se_pair>(), b = std::make_unique<sed_se_pair>(), r = std::make_unique<sed_se_pair>();
    a->first = make_line({{0, 10}, {10, 0}, {20, 10}});
    a->second = make_line({{0, 3}, {20, 3}});
    b->first = make_line({{0, 5}, {20, 5}});
    b->second = make_line({{0, 0}, {20, 6}});
    auto cl = std::make_unique<clip>();
    sed_se_adj_pier(*a, *b, *r, *cl);
    for (float x = 0.0f; x <= 20.0f; x += 2.5f) {
        SCOPED_TRACE(x);
        EXPECT_ABS(seintr(r->first, x).y, std::max(std::fabs(x - 10.0f), 5.0f), 1e-5);
        EXPECT_ABS(seintr(r->second, x).y, std::min(3.0f, 0.3f * x), 1e-5);
    }
    EXPECT_TRUE(cl->is_on);
    ASSERT_EQ(cl->num, 2);
    EXPECT_ABS(cl->sta_beg(1), 0.0, 1e-5);
    EXPECT_ABS(cl->sta_end(1), 7.0, 1e-5);
    EXPECT_ABS(cl->sta_beg(2), 13.0, 1e-5);
    EXPECT_ABS(cl->sta_end(2), 20.0, 1e-5);
}

// The dispatcher: deposition over the full wetted width by area goes through the area
// method and is stored; no wetted width inside the limits changes nothing.
TEST(SeAdjDispatch, AreaMethodAndNoWettedWidth) {
    test::OneSection s({{0, 4}, {4, 0}, {8, 2}, {12, 4}}, 4.0f, 4.0f, 8.0f);
    s.set().is_deposit_full_xsec = true;
    s.set().is_deposit_by_area = true;
    set_slices(s.c, 4, {{0, 12, false}});
    sed_se_adj(s.cursor(), s.set(), s.c, s.sx(), s.st(), mod_sed::sed_t_mass, 0.21f, 0, *s.xs, *s.o);
    expect_line(s.xs->se, {4, 0.26f, 2.16f, 4}, "by area");

    test::OneSection t({{0, 4}, {4, 0}, {8, 2}, {12, 4}}, 4.0f, 4.0f, 8.0f);
    set_slices(t.c, 4, {{9, 12, false}});  // the water lies outside the movable bed 4..8
    sed_se_adj(t.cursor(), t.set(), t.c, t.sx(), t.st(), mod_sed::sed_t_mass, 0.5f, 0, *t.xs, *t.o);
    expect_line(t.xs->se, {4, 0, 2, 4}, "no wetted width");
}

// Refill of a cut 20 ft wide and 2 ft deep (40..60) in a flat bed: the cut holds
// 2 x 20 x 500 = 20,000 ft3. A deposit of 8,000 ft3 (40 %) raises the cut uniformly by 0.8 ft
// within 1 %, never above the old bed; 30,000 ft3 releases the template and leaves the bed.
TEST(SeAdjRefill, DredgedCutFilledUniformly) {
    const auto cut_section = [] {
        return std::make_unique<test::OneSection>(
            std::initializer_list<std::pair<float, float>>{
                {0, 20}, {0, 0}, {40, 0}, {40, -2}, {60, -2}, {60, 0}, {100, 0}, {100, 20}},
            5.0f, 0.0f, 100.0f);
    };
    const auto record_template = [] {
        mod_sed::is_dredge = true;
        mod_sed::sed_node_dredge_a.allocate(1);
        sed_node_dredge& nd = mod_sed::sed_node_dredge_a(1);
        nd.tmpl_sta_a.allocate(2);
        nd.tmpl_el_a.allocate(2);
        nd.tmpl_sta_a(1) = 40;
        nd.tmpl_el_a(1) = 0;
        nd.tmpl_sta_a(2) = 60;
        nd.tmpl_el_a(2) = 0;
        nd.num_tmpl = 2;
        nd.tmpl_lo = 40;
        nd.tmpl_hi = 60;
        nd.tmpl_state = 1;
        return &nd;
    };
    {
        auto s = cut_section();
        sed_node_dredge* nd = record_template();
        const float vol_before = s->sx().vol_cv;
        sed_se_adj(s->cursor(), s->set(), s->c, s->sx(), s->st(), mod_sed::sed_t_mass, 0.1f, 8000.0f, *s->xs, *s->o);
        float placed = 0, el_cut = 99;
        for (int i = 1; i <= s->xs->se.num; ++i) {
            const float x = s->xs->se.sta(i);
            if (x >= 40 && x <= 60) el_cut = std::min(el_cut, s->xs->se.el(i));
            if ((x < 40 || x > 60) && x > 0 && x < 100) {
                EXPECT_EQ(s->xs->se.el(i), 0.0f) << x;  // outside the cut the bed stays
            }
        }
        // Area between the old and the new cut bottom, times the half-lengths.
        placed = (test::line_area_between(make_line({{0, 0}, {40, 0}, {40, -2}, {60, -2}, {60, 0}, {100, 0}}), 5.0f) -
                  test::line_area_between(s->xs->se, 5.0f)) * 500.0f;
        EXPECT_NEAR(placed, 8000.0f, 80.0f);
        EXPECT_NEAR(el_cut, -1.2f, 0.02f);
        EXPECT_NE(nd->tmpl_state, 0);
        EXPECT_EQ(s->sx().vol_cv, vol_before);  // the trials leave the control volume's measures
    }
    {
        auto s = cut_section();
        sed_node_dredge* nd = record_template();
        sed_se_adj(s->cursor(), s->set(), s->c, s->sx(), s->st(), mod_sed::sed_t_mass, 0.1f, 30000.0f, *s->xs,
                   *s->o);
        EXPECT_EQ(nd->tmpl_state, 0);
        expect_line(s->xs->se, {20, 0, 0, -2, -2, 0, 0, 20}, "released template");
    }
}

// Wet-slice classification: slices 0-10 effective, 10-20 ineffective, (dry 20-25), 25-30
// effective, 30-40 and 40-50 ineffective.
TEST(PsliceStaCheck, TableOfStations) {
    sed_c c;
    set_slices(c, 5, {{0, 10, false}, {10, 20, true}, {25, 30, false}, {30, 40, true}, {40, 50, true}});
    // wet, ineff, wet_edge, ineff_edge, wet_l, wet_r, ineff_l, ineff_r
    using R = std::tuple<bool, bool, bool, bool, bool, bool, bool, bool>;
    const std::vector<std::pair<float, R>> cases = {
        {5, R{1, 0, 1, 0, 1, 1, 0, 0}},    // inside an effective slice
        {15, R{1, 1, 1, 0, 1, 1, 1, 1}},   // inside an ineffective slice
        {10, R{1, 0, 0, 1, 1, 1, 0, 1}},   // effective | ineffective
        {20, R{1, 0, 1, 0, 1, 0, 1, 0}},   // right edge of an ineffective slice, dry beyond
        {22, R{0, 0, 0, 0, 0, 0, 0, 0}},   // dry gap
        {25, R{1, 0, 1, 0, 0, 1, 0, 0}},   // left edge after the gap
        {30, R{1, 0, 0, 1, 1, 1, 0, 1}},   // effective | ineffective
        {40, R{1, 1, 0, 0, 1, 1, 1, 1}},   // ineffective | ineffective
        {50, R{1, 0, 1, 0, 1, 0, 1, 0}},   // right end
        {0, R{1, 0, 1, 0, 0, 1, 0, 0}},    // left end
        {-1, R{0, 0, 0, 0, 0, 0, 0, 0}},   // before the first slice
        {55, R{0, 0, 0, 0, 0, 0, 0, 0}}};  // beyond the last
    for (const auto& [x, want] : cases) {
        const slice_class r = pslice_sta_check(c, x);
        const R got{r.is_wet, r.is_ineff, r.is_wet_edge, r.is_ineff_edge, r.is_wet_l, r.is_wet_r, r.is_ineff_l,
                    r.is_ineff_r};
        EXPECT_EQ(got, want) << "station " << x;
    }
}

}  // namespace
}  // namespace wep
