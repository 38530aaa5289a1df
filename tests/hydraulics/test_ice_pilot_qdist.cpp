// Ice cover, pilot channel and flow distribution of a section; truth from
// rectangles computed by hand.
#include <cmath>

#include "hydraulics/flow_distribution.h"
#include "hydraulics/hydpar.h"
#include "hydraulics/ice_cover.h"
#include "model_services/xs_elev_summary.h"
#include "state/flow_dist_stations.h"
#include "test_util.h"
#include "xs_fixture.h"

namespace wep {
namespace {

using test::make_result;
using test::make_section;
using test::manning_k;

constexpr double g = 32.174;

std::unique_ptr<xs_i> rectangle(float n = 0.03f) {
    return make_section({{-5, 20}, {0, 20}, {0, 0}, {10, 0}, {10, 20}, {15, 20}}, {{-5, n}}, 0, 10);
}

// Uniform ice 1 ft thick with specific gravity 0.9 on a 10 ft rectangle, water at 5:
// the geometry is evaluated at 5 - 0.9 = 4.1 (area 41, perimeter 10 + 2 x 4.1 + the
// 10 ft ice underside); the ice area is the area between 4.1 and 5.1; the energy is
// taken from the reported water surface 5.
TEST(IceCover, UniformIceLowersTheComputationWaterSurface) {
    auto xs = rectangle();
    xs->ice.is_ice = true;
    for (int k = 1; k <= 3; ++k) xs->ice.is_thick(k) = true;
    xs->ice.val(2) = xs->ice.val(3) = xs->ice.val(4) = 1.0f;
    xs->ice.sg = 0.9f;
    xs->ice.val(7) = 0.03f;  // ice n of the channel equal to the bed n
    auto o = make_result();
    xs_ctl xc;
    hydpar(5.0f, 200.0f, *xs, xc, *o);
    EXPECT_REL(o->hp.area(1), 41.0, 1e-5);
    EXPECT_REL(o->hp.wp(1), 10 + 8.2 + 10, 1e-5);
    EXPECT_REL(o->hp.k(1), manning_k(0.03, 41, 28.2), 1e-4);
    EXPECT_REL(o->ice_area(3), 10.0, 1e-4);
    EXPECT_REL(o->ice_area(1), 10.0, 1e-4);
    const double v = 200.0 / 41.0;
    EXPECT_REL(o->hp.eg, 5.0 + v * v / (2 * g), 1e-6);
    EXPECT_TRUE(o->is_ice);
    EXPECT_EQ(xs->se.num, 6);  // geometry restored
}

// Ice only over the channel (banks at 3 and 7 of a 10 ft rectangle, 1 ft thick,
// specific gravity 0.9), water at 5: the overbanks stand at 5 and the channel at 4.1,
// so the area is 2 x 3 x 5 + 4 x 4.1; the bank points inserted for the computation
// are removed again afterwards.
TEST(IceCover, IceOverTheChannelOnly) {
    auto xs = make_section({{-5, 20}, {0, 20}, {0, 0}, {10, 0}, {10, 20}, {15, 20}}, {{-5, 0.03f}}, 3, 7);
    xs->ice.is_ice = true;
    xs->ice.is_thick(2) = true;
    xs->ice.val(3) = 1.0f;
    xs->ice.sg = 0.9f;
    xs->ice.val(7) = 0.03f;
    auto o = make_result();
    xs_ctl xc;
    hydpar(5.0f, 200.0f, *xs, xc, *o);
    EXPECT_REL(o->hp.area(2), 15.0, 1e-5);
    EXPECT_REL(o->hp.area(3), 16.4, 1e-5);
    EXPECT_REL(o->hp.area(4), 15.0, 1e-5);
    EXPECT_REL(o->ws_ice(3), 4.1, 1e-6);
    EXPECT_REL(o->ws_ice(2), 5.0, 1e-6);
    EXPECT_REL(o->ice_area(3), 4.0, 1e-4);  // 4 ft wide, 1 ft thick
    EXPECT_EQ(xs->se.num, 6);
    EXPECT_EQ(xs->se_set(1).num, 6);
    EXPECT_FALSE(xc.is_ice_lmr_ws);
}

// Water surface at a station under ice of different thickness by subsection: away
// from the banks one value, at a bank the order depends on the direction and the
// channel switch; a wall at the bank gives the channel value on both sides.
TEST(IceCover, WaterSurfaceAtAStation) {
    auto xs = make_section({{0, 5}, {10, 2}, {20, 0}, {20, -1}, {30, -1}, {40, 0}, {50, 5}}, {{0, 0.03f}}, 20, 40);
    xs_ctl xc;
    xc.is_ice_lmr_ws = true;
    xc.chst_l = 20;
    xc.chst_r = 40;
    xc.ws_ice(2) = 1.0f;
    xc.ws_ice(3) = 2.0f;
    xc.ws_ice(4) = 3.0f;
    EXPECT_EQ(ice_ws(5, xs->se, xc, 1, +1, false, false, 9).here, 1.0f);
    EXPECT_EQ(ice_ws(30, xs->se, xc, 5, +1, true, false, 9).beyond, 2.0f);
    ice_ws_result r = ice_ws(20, xs->se, xc, 3, +1, false, false, 9);
    EXPECT_EQ(r.here, 1.0f);
    EXPECT_EQ(r.beyond, 2.0f);
    r = ice_ws(20, xs->se, xc, 3, -1, false, false, 9);
    EXPECT_EQ(r.here, 2.0f);
    EXPECT_EQ(r.beyond, 1.0f);
    r = ice_ws(40, xs->se, xc, 6, +1, false, false, 9);
    EXPECT_EQ(r.here, 2.0f);
    EXPECT_EQ(r.beyond, 3.0f);
    r = ice_ws(20, xs->se, xc, 4, +1, false, true, 9);  // points 3 and 4 form a wall at the bank
    EXPECT_EQ(r.here, 2.0f);
    EXPECT_EQ(r.beyond, 2.0f);
    xc.is_ice_lmr_ws = false;
    r = ice_ws(20, xs->se, xc, 3, +1, false, false, 9);
    EXPECT_EQ(r.here, 9.0f);
}

// Pilot channel 4 ft wide cut 2 ft below the natural bottom: with the water 1 ft
// above its invert the section alone is dry and the result is the rectangle
// 4 x 1 (perimeter 6, alpha 1, all flow in the channel, edges at the banks).
TEST(PilotChannel, DrySectionCarriesThePilotAlone) {
    auto xs = rectangle();
    xs->pilot.is_pilot = true;
    xs->pilot.n_pilot = 0.02f;
    xs->pilot.width = 4.0f;
    xs->pilot.el = -2.0f;
    se_elmin(*xs, -1.0e38f, 1.0e38f, xs->elmin);
    auto o = make_result();
    xs_ctl xc;
    hydpar(-1.0f, 5.0f, *xs, xc, *o);
    ASSERT_FALSE(o->is_dry);
    EXPECT_REL(o->hp.area(1), 4.0, 1e-6);
    EXPECT_REL(o->hp.wp(3), 6.0, 1e-6);
    EXPECT_REL(o->hp.k(1), manning_k(0.02, 4, 6), 1e-5);
    EXPECT_EQ(o->hp.alpha, 1.0f);
    EXPECT_REL(o->hp.q(3), 5.0, 1e-6);
    EXPECT_REL(o->hp.vel(1), 1.25, 1e-6);
    EXPECT_EQ(o->sta_edge_l, 0.0f);
    EXPECT_EQ(o->sta_edge_r, 10.0f);
}

// With the full-addition switch the pilot's area, conveyance and the perimeter 2 x
// depth are added in full to the section's (water 3 ft above the natural bottom, the
// cut's full depth 2 ft); without it a small pilot changes nothing.
TEST(PilotChannel, AdditionToAWetSection) {
    auto plain = rectangle();
    auto o0 = make_result();
    xs_ctl xc0;
    hydpar(3.0f, 100.0f, *plain, xc0, *o0);
    for (bool full : {false, true}) {
        auto xs = rectangle();
        xs->pilot.is_pilot = true;
        xs->pilot.n_pilot = 0.02f;
        xs->pilot.width = 4.0f;
        xs->pilot.el = -2.0f;
        xs->pilot.el_2 = -2.0f;
        xs->pilot.is_el_2 = full;
        se_elmin(*xs, -1.0e38f, 1.0e38f, xs->elmin);
        auto o = make_result();
        xs_ctl xc;
        hydpar(3.0f, 100.0f, *xs, xc, *o);
        if (full) {
            EXPECT_REL(o->hp.area(1), o0->hp.area(1) + 8.0, 1e-6);
            EXPECT_REL(o->hp.k(1), o0->hp.k(1) + manning_k(0.02, 8, 8), 1e-5);
            EXPECT_REL(o->hp.wp(1), o0->hp.wp(1) + 4.0, 1e-6);
        } else {
            EXPECT_EQ(o->hp.area(1), o0->hp.area(1));
            EXPECT_EQ(o->hp.k(1), o0->hp.k(1));
        }
    }
}

// Flow distribution over two equal halves of a rectangle (water 2 deep): each half
// has area 10, top width 10/2, hydraulic depth 2 and carries half the flow.
TEST(FlowDistribution, EqualHalvesCarryEqualFlow) {
    auto xs = rectangle();
    xs->q_dist.num = 2;
    xs->q_dist.sta(1) = 0;
    xs->q_dist.sta(2) = 5;
    xs->q_dist.sta(3) = 10;
    auto o = make_result();
    xs_ctl xc;
    xc.is_q_dist = true;
    hydpar(2.0f, 100.0f, *xs, xc, *o);
    ASSERT_TRUE(o->q_dist.is_computed);
    for (int i = 1; i <= 2; ++i) {
        EXPECT_REL(o->q_dist.val(i, 1), 0.5, 1e-5);
        EXPECT_REL(o->q_dist.val(i, 2), 50.0, 1e-5);
        EXPECT_REL(o->q_dist.val(i, 3), 10.0, 1e-6);
        EXPECT_REL(o->q_dist.val(i, 4), 7.0, 1e-6);  // half bottom and one wall
        EXPECT_REL(o->q_dist.val(i, 8), 2.0, 1e-6);
        EXPECT_REL(o->q_dist.val(i, 9), 5.0, 1e-5);
    }
    EXPECT_REL(o->q_dist.val(1, 7) + o->q_dist.val(2, 7), 2 * manning_k(0.03, 10, 7), 1e-5);
}

}  // namespace
}  // namespace wep

namespace wep {
namespace {

// Requested numbers (5, 10, 5) on a section 0..100 with banks 20 and 80 and no fixed
// stations: 20 subdivisions of equal width within each subsection.
TEST(FlowDistribution, SubdivisionStationsOfEqualWidth) {
    auto xs = make_section({{0, 5}, {20, 2}, {50, 0}, {80, 2}, {100, 5}}, {{0, 0.03f}}, 20, 80);
    q_dist qd;
    qd.num_sub(1) = 5;
    qd.num_sub(2) = 10;
    qd.num_sub(3) = 5;
    q_d_sta(20, 80, xs->se, xs->ineff, xs->levee, xs->clip, qd);
    ASSERT_EQ(qd.num, 20);
    for (int i = 1; i <= 5; ++i) EXPECT_REL(qd.sta(i + 1) - qd.sta(i), 4.0, 1e-5);
    for (int i = 6; i <= 15; ++i) EXPECT_REL(qd.sta(i + 1) - qd.sta(i), 6.0, 1e-5);
    EXPECT_EQ(qd.sta(21), 100.0f);
}

// A levee station splits the right overbank into a segment shorter than 1.5 target
// widths (no interior station) and the rest; requests beyond 801 stations are cut
// back to 801.
TEST(FlowDistribution, FixedStationsAndTheStationLimit) {
    auto xs = make_section({{0, 5}, {20, 2}, {50, 0}, {80, 2}, {100, 5}}, {{0, 0.03f}}, 20, 80);
    xs->levee.is_r = true;
    xs->levee.sta_r = 85;  // segment 80-85 is 1.25 target widths of 4
    q_dist qd;
    qd.num_sub(1) = 1;
    qd.num_sub(2) = 1;
    qd.num_sub(3) = 5;
    q_d_sta(20, 80, xs->se, xs->ineff, xs->levee, xs->clip, qd);
    // stations: 0, 20, 80, 85, then 85..100 in round(15/4 - 1) + 1 = 4 parts, 100
    ASSERT_EQ(qd.num, 7);
    EXPECT_EQ(qd.sta(3), 80.0f);
    EXPECT_EQ(qd.sta(4), 85.0f);
    EXPECT_REL(qd.sta(5), 88.75, 1e-6);
    qd.num_sub(1) = 900;
    qd.num_sub(2) = 900;
    qd.num_sub(3) = 900;
    q_d_sta(20, 80, xs->se, xs->ineff, xs->levee, xs->clip, qd);
    EXPECT_EQ(qd.num, 800);
    for (int i = 1; i <= qd.num; ++i) EXPECT_LT(qd.sta(i), qd.sta(i + 1));
}

}  // namespace
}  // namespace wep

namespace wep {
namespace {

// Rating-curve start: linear in flow between the points around the flow; below the
// first point from (0, lowest flowing water surface); above the last point along the
// last segment with the flag set. The properties are those of the water surface found.
TEST(FlowDistribution, RatingCurveWaterSurface) {
    auto xs = make_section({{-5, 20}, {0, 20}, {0, 0}, {10, 0}, {10, 20}, {15, 20}}, {{-5, 0.03f}}, 0, 10);
    const float el[] = {10.0f, 12.0f};
    const float qc[] = {100.0f, 300.0f};
    auto o = make_result();
    xs_ctl xc;
    bool above = false;
    EXPECT_REL(ratcur(200.0f, el, qc, 2, *xs, xc, *o, above), 11.0, 1e-6);
    EXPECT_FALSE(above);
    EXPECT_REL(o->hp.area(1), 110.0, 1e-5);
    const float base = el_q_se(*xs, 1);
    EXPECT_REL(ratcur(50.0f, el, qc, 2, *xs, xc, *o, above), base + (10.0 - base) * 0.5, 1e-6);
    EXPECT_REL(ratcur(400.0f, el, qc, 2, *xs, xc, *o, above), 13.0, 1e-6);
    EXPECT_TRUE(above);
}

}  // namespace
}  // namespace wep

namespace wep {
namespace {

// Two ineffective areas sharing an edge at 45 in a channel 30..70 (requested 1, 4,
// 1): the shared edge is one station, so the stations are 0, 30, 35, 45, 55,
// 62.5, 70, 100 (only the 15 ft segment 55-70 is long enough for an interior
// station, round(15/10 - 1) = 1). The section loader's hook gives the same.
TEST(FlowDistribution, IneffectiveAreasSharingAnEdge) {
    auto xs = make_section({{0, 10}, {30, 2}, {50, 0}, {70, 2}, {100, 10}}, {{0, 0.03f}}, 30, 70);
    ineff& in = xs->ineff;
    in.is_on = true;
    in.num = 2;
    in.sta_beg(1) = 35;
    in.sta_end(1) = 45;
    in.sta_beg(2) = 45;
    in.sta_end(2) = 55;
    in.el(1) = in.el(2) = 5;
    const float want[] = {0, 30, 35, 45, 55, 62.5f, 70, 100};
    q_dist qd;
    qd.num_sub(1) = 1;
    qd.num_sub(2) = 4;
    qd.num_sub(3) = 1;
    q_d_sta(30, 70, xs->se, xs->ineff, xs->levee, xs->clip, qd);
    ASSERT_EQ(qd.num, 7);
    for (int i = 0; i < 8; ++i) EXPECT_FLOAT_EQ(qd.sta(i + 1), want[i]) << i;
    q_dist by_loader;
    by_loader.num_sub = qd.num_sub;
    q_d_sta(30, 70, xs->se, xs->ineff, xs->levee, xs->clip, by_loader);
    EXPECT_EQ(by_loader, qd);
}

// A permanent ineffective area over the right half (10..20, elevation 1) of a 20 ft
// rectangle, water at 3, subdivisions 0-10 and 10-20: the section conveys through
// its left half only (area 30, perimeter 10 + 3), and so does the flow
// distribution: the right subdivision keeps its whole area 30 but carries no flow,
// no share and no velocity; the left one carries all the flow.
TEST(FlowDistribution, PermanentIneffectiveAreaConveysNothing) {
    auto xs = make_section({{-5, 20}, {0, 20}, {0, 0}, {20, 0}, {20, 20}, {25, 20}}, {{-5, 0.03f}}, 0, 20);
    ineff& in = xs->ineff;
    in.is_on = true;
    in.num = 1;
    in.sta_beg(1) = 10;
    in.sta_end(1) = 20;
    in.el(1) = 1;
    in.is_perm(1) = true;
    se_elmin(*xs, -1.0e38f, 1.0e38f, xs->elmin);
    xs->q_dist.num = 2;
    xs->q_dist.sta(1) = 0;
    xs->q_dist.sta(2) = 10;
    xs->q_dist.sta(3) = 20;
    for (float ws : {3.0f, 0.5f}) {
        auto o = make_result();
        xs_ctl xc;
        xc.is_q_dist = true;
        hydpar(ws, 100.0f, *xs, xc, *o);
        ASSERT_TRUE(o->q_dist.is_computed);
        const double d = ws;
        EXPECT_REL(o->hp.area(1), 10 * d, 1e-5) << ws;
        EXPECT_REL(o->hp.k(1), manning_k(0.03, 10 * d, 10 + d), 1e-4) << ws;
        EXPECT_REL(o->q_dist.val(1, 1), 1.0, 1e-5) << ws;
        EXPECT_REL(o->q_dist.val(1, 2), 100.0, 1e-5) << ws;
        EXPECT_REL(o->q_dist.val(1, 7), o->hp.k(1), 1e-5) << ws;
        EXPECT_EQ(o->q_dist.val(2, 1), 0.0f) << ws;
        EXPECT_EQ(o->q_dist.val(2, 2), 0.0f) << ws;
        EXPECT_EQ(o->q_dist.val(2, 9), 0.0f) << ws;
        EXPECT_REL(o->q_dist.val(2, 3), 10 * d, 1e-5) << ws;
        EXPECT_REL(o->q_dist.val(2, 5), 10 * d, 1e-5) << ws;
    }
}

}  // namespace
}  // namespace wep
