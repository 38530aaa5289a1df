// Elevation summary of cross sections drawn by hand (trapezoids with levees,
// ineffective areas, clipping, ice, walls, pilot channel, several sets); every
// expected elevation is read off the drawing.
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <utility>

#include "model_services/xs_elev_summary.h"
#include "test_util.h"

using namespace wep;

namespace {
void set_line(se_line& se, std::initializer_list<std::pair<float, float>> pts) {
    se.num = 0;
    for (auto [s, e] : pts) {
        ++se.num;
        se.sta(se.num) = s;
        se.el(se.num) = e;
    }
}
// Trapezoid: banks at 10 and 20, bed 0, tops 10 at stations 0 and 30.
std::unique_ptr<xs_i> trapezoid() {
    auto xs = std::make_unique<xs_i>();
    set_line(xs->se, {{0, 10}, {10, 0}, {20, 0}, {30, 10}});
    xs->se_set(1) = xs->se;
    xs->num_se = 1;
    xs->chst_l = 10;
    xs->chst_r = 20;
    return xs;
}
float pos(const elmin& e, int k) { return e.w(k); }
}  // namespace

// A plain section: lowest flow = lowest ground + 0.01, lowest wet = lowest ground, result true;
// a range inside the channel gives only region M (truth: the drawing).
TEST(XsElevSummary, PlainSectionAndChannelRange) {
    auto xs = trapezoid();
    elmin e;
    EXPECT_TRUE(se_elmin(*xs, -1e38f, 1e38f, e));
    EXPECT_EQ(pos(e, elpos::el_min), 0.0f);
    EXPECT_EQ(pos(e, elpos::el_max), 10.0f);
    EXPECT_EQ(pos(e, elpos::el_max_any), 10.0f);
    EXPECT_EQ(pos(e, elpos::el_min_ch), 0.0f);
    EXPECT_EQ(pos(e, elpos::el_max_ch), 0.0f);
    EXPECT_EQ(pos(e, elpos::el_min_q), 0.01f);
    EXPECT_EQ(pos(e, elpos::el_min_q_ice_1), 0.0f);
    EXPECT_EQ(pos(e, elpos::min_q_tlmrv + 1), 0.01f);  // left overbank (ends on the bed at the bank)
    EXPECT_EQ(pos(e, elpos::min_wet_tlmrv), 0.0f);

    elmin c;
    se_elmin(*xs, 12.0f, 18.0f, c);
    EXPECT_EQ(pos(c, elpos::el_min), 0.0f);
    EXPECT_EQ(pos(c, elpos::el_max), 0.0f);
    EXPECT_EQ(pos(c, elpos::min_q_tlmrv + 1), undefined);  // L
    EXPECT_EQ(pos(c, elpos::min_q_tlmrv + 2), 0.01f);      // M
    EXPECT_EQ(pos(c, elpos::min_q_tlmrv + 3), undefined);  // R
    EXPECT_EQ(pos(c, elpos::min_q_tlmrv + 4), undefined);  // V
    EXPECT_EQ(pos(c, elpos::min_wet_tlmrv + 1), undefined);
}

// A levee holds the flow and wet elevations of the ground behind it at the levee crest;
// its elevation becomes a break and raises el_max_any (truth: the drawing).
TEST(XsElevSummary, LeveeProtectsGroundBehindIt) {
    auto xs = trapezoid();
    set_line(xs->se, {{0, 3}, {3, -1}, {5, 6}, {8, 4}, {10, 2}, {12, 0}, {18, 0}, {20, 2}, {30, 10}});
    xs->levee.is_l = true;
    xs->levee.sta_l = 5;
    xs->levee.el_l = 12;
    region5 mx, mn, mq, mqi, mw, ice;
    ice.fill(0.0f);
    se_elm(*xs, 0, 30, mx, mn, mq, mqi, mw, ice);
    EXPECT_EQ(mn(2), -1.0f);   // lowest ground behind the levee
    EXPECT_EQ(mqi(2), 2.0f);   // flow only from the bank face in front of the levee
    EXPECT_EQ(mw(2), 2.0f);
    EXPECT_EQ(mn(1), -1.0f);
    EXPECT_EQ(mqi(1), 0.0f);
    elmin e;
    se_elmin(*xs, -1e38f, 1e38f, e);
    EXPECT_EQ(pos(e, elpos::el_max_any), 12.0f);
}

// Ineffective areas: an area over the whole left overbank raises its flow elevation;
// touching areas of 3 and 8 make their common boundary count as max(ground, 3)
// (truth: the drawing).
TEST(XsElevSummary, IneffectiveAreas) {
    auto xs = trapezoid();
    set_line(xs->se, {{0, 10}, {2, 5}, {6, 5}, {10, 0}, {20, 0}, {30, 10}});
    xs->ineff.is_on = true;
    xs->ineff.num = 1;
    xs->ineff.sta_beg(1) = 0;
    xs->ineff.sta_end(1) = 10;
    xs->ineff.el(1) = 7;
    elmin e;
    se_elmin(*xs, -1e38f, 1e38f, e);
    EXPECT_ABS(pos(e, elpos::min_q_tlmrv + 1), 7.01, 1e-6);  // L
    EXPECT_EQ(pos(e, elpos::min_wet_tlmrv + 1), 0.0f);
    EXPECT_EQ(pos(e, elpos::el_min_q), 0.01f);

    auto t = trapezoid();
    set_line(t->se, {{0, 5}, {2, 1}, {5, 1}, {7, 1}, {10, 5}});
    t->ineff.is_on = true;
    t->ineff.num = 2;
    t->ineff.sta_beg(1) = 0, t->ineff.sta_end(1) = 6, t->ineff.el(1) = 3;
    t->ineff.sta_beg(2) = 6, t->ineff.sta_end(2) = 10, t->ineff.el(2) = 8;
    elm_values v;
    se_elm2(*t, 0, 10, 3, -undefined, undefined, -undefined, -undefined, v);
    EXPECT_EQ(v.el_min_q, 3.0f);
    EXPECT_EQ(v.el_min_w, 1.0f);
    EXPECT_EQ(v.el_min, 1.0f);
    EXPECT_EQ(v.el_max, 5.0f);
}

// A range end on a vertical wall: the left overbank takes the wall's first point, the
// channel its last (truth: the drawing).
TEST(XsElevSummary, WallAtBank) {
    auto xs = trapezoid();
    set_line(xs->se, {{0, 10}, {10, 10}, {10, 0}, {20, 0}, {30, 10}});
    region5 mx, mn, mq, mqi, mw, ice;
    ice.fill(0.0f);
    se_elm(*xs, 0, 30, mx, mn, mq, mqi, mw, ice);
    EXPECT_EQ(mn(2), 10.0f);
    EXPECT_EQ(mx(2), 10.0f);
    EXPECT_EQ(mn(3), 0.0f);
    // a left overbank ending between two points does not count the point after its end
    set_line(xs->se, {{0, 10}, {8, 2}, {12, -5}, {20, -5}, {30, 10}});
    se_elm(*xs, 0, 30, mx, mn, mq, mqi, mw, ice);
    EXPECT_EQ(mn(2), -1.5f);
}

// Clip-out stretches split the channel into pieces; ice raises the lowest flow elevation
// of its region by its thickness (truth: the drawing).
TEST(XsElevSummary, ClippingAndIce) {
    auto xs = trapezoid();
    set_line(xs->se, {{0, 10}, {10, 0}, {15, -2}, {20, 0}, {30, 10}});
    xs->clip.is_on = true;
    xs->clip.num = 1;
    xs->clip.sta_beg(1) = 13;
    xs->clip.sta_end(1) = 17;
    xs->ice.is_ice = true;
    xs->ice.is_thick(2) = true;
    xs->ice.thick(2) = 0.5f;
    elmin e;
    se_elmin(*xs, -1e38f, 1e38f, e);
    EXPECT_ABS(pos(e, elpos::el_min_ch), -1.2, 1e-6);
    EXPECT_ABS(pos(e, elpos::min_q_tlmrv + 2), -1.2 + 0.51, 1e-6);
    EXPECT_EQ(pos(e, elpos::min_q_tlmrv + 1), 0.01f);
    EXPECT_ABS(pos(e, elpos::el_min_q_ice_1), -1.2, 1e-6);
    // clipped region start: the piece starts at the stretch end
    xs->clip.sta_beg(1) = 5;
    xs->clip.sta_end(1) = 12;
    xs->ice.is_ice = false;
    region5 mx, mn, mq, mqi, mw, ice;
    ice.fill(0.0f);
    se_elm(*xs, 0, 30, mx, mn, mq, mqi, mw, ice);
    EXPECT_EQ(mn(2), 5.0f);  // left overbank keeps only [0, 5]
    bool raised = false;
    const elm_values v = se_elm1(*xs, 10, 14, 3, raised);
    EXPECT_ABS(v.el_max, -0.8, 1e-6);  // channel piece starts at the stretch end 12
    EXPECT_ABS(v.el_min, -1.6, 1e-6);
    EXPECT_FALSE(raised);
}

// Three sets: set 3 is evaluated with clip-out list A off; per-set positions and the
// overall highest ground (truth: the drawing).
TEST(XsElevSummary, ThreeSets) {
    auto xs = trapezoid();
    set_line(xs->se_set(2), {{0, 12}, {10, 1}, {20, 1}, {30, 12}});
    set_line(xs->se_set(3), {{0, 9}, {10, -1}, {15, -3}, {20, -1}, {30, 9}});
    xs->num_se = 3;
    xs->clip.is_on = true;
    xs->clip.num = 1;
    xs->clip.sta_beg(1) = 12;
    xs->clip.sta_end(1) = 18;
    elmin e;
    se_elmin(*xs, -1e38f, 1e38f, e);
    EXPECT_EQ(pos(e, elpos::el_min), 0.0f);
    EXPECT_EQ(pos(e, elpos::el_min_2), 1.0f);
    EXPECT_EQ(pos(e, elpos::el_min_3), -3.0f);  // the clipped stretch counts for set 3
    EXPECT_EQ(pos(e, elpos::el_max_2), 12.0f);
    EXPECT_EQ(pos(e, elpos::el_max), 12.0f);
    EXPECT_ABS(pos(e, elpos::el_min_q_3), -2.99, 1e-6);
    EXPECT_ABS(pos(e, elpos::min_q_tlmrv), -2.99, 1e-6);
    EXPECT_EQ(pos(e, elpos::el_min_ch), 0.0f);  // from set 1
    EXPECT_EQ(xs->se.num, 4);                    // working profile restored
    EXPECT_TRUE(xs->clip.is_on);

    // set 1 does not reach the channel: the lowest channel ground of all sets is taken
    auto narrow = trapezoid();
    set_line(narrow->se, {{0, 10}, {8, 2}});
    set_line(narrow->se_set(2), {{0, 12}, {10, 1}, {20, 1}, {30, 12}});
    narrow->num_se = 2;
    se_elmin(*narrow, -1e38f, 1e38f, e);
    EXPECT_EQ(pos(e, elpos::el_min_ch), 1.0f);
    EXPECT_EQ(pos(e, elpos::el_min), 2.0f);
}

// The pilot channel lowers el_min, el_min_ch and el_min_q; positions 24-26 keep the
// values before (truth: the drawing).
TEST(XsElevSummary, PilotChannel) {
    auto xs = trapezoid();
    xs->pilot.is_pilot = true;
    xs->pilot.el = -2;
    xs->pilot.el_2 = -4;
    elmin e;
    se_elmin(*xs, -1e38f, 1e38f, e);
    EXPECT_EQ(pos(e, elpos::el_min), -2.0f);
    EXPECT_EQ(pos(e, elpos::el_min_ch), -2.0f);
    EXPECT_EQ(pos(e, elpos::el_min_q), -2.0f);
    EXPECT_EQ(pos(e, elpos::el_min_org), 0.0f);
    EXPECT_EQ(pos(e, elpos::el_min_q_org), 0.01f);
    xs->pilot.is_el_2 = true;
    se_elmin(*xs, -1e38f, 1e38f, e);
    EXPECT_EQ(pos(e, elpos::el_min), -4.0f);
}

// wsbreaks lists distinct levee and non-permanent area elevations strictly inside the
// band (truth: listed candidates).
TEST(XsElevSummary, Breaks) {
    auto xs = trapezoid();
    xs->levee.is_l = xs->levee.is_r = true;
    xs->levee.el_l = 5;
    xs->levee.el_r = 5;
    xs->ineff.is_on = true;
    xs->ineff.num = 4;
    xs->ineff.el(1) = 5;
    xs->ineff.el(2) = 7;
    xs->ineff.is_perm(2) = true;
    xs->ineff.el(3) = 3;
    xs->ineff.el(4) = 9;
    break_list bl;
    wsbreaks(*xs, 10.0f, 3.0f, true, bl);
    ASSERT_EQ(bl.num, 2);
    EXPECT_EQ(bl.el(1), 5.0f);
    EXPECT_EQ(bl.el(2), 9.0f);
    xs->elmin.w(elpos::el_min_q) = 6.0f;
    wsbreaks(*xs, 0, 0, false, bl);
    ASSERT_EQ(bl.num, 1);
    EXPECT_EQ(bl.el(1), 9.0f);
}
