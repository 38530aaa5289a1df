// Slice area, wetted perimeter and first moment, with walls, ineffective areas,
// levee faces and an ice underside; truth from rectangles computed by hand.
#include "hydraulics/areawp.h"
#include "test_util.h"
#include "xs_fixture.h"

namespace wep {
namespace {

using test::make_section;

// One slice over the whole rectangle, measured at ws.
struct rect_case {
    std::unique_ptr<xs_i> xs;
    std::unique_ptr<prop_slices> sl = std::make_unique<prop_slices>();
    xs_ctl xc;
    explicit rect_case(float wall_top) {
        xs = make_section({{0, wall_top}, {0, 0}, {10, 0}, {10, wall_top}}, {{0, 0.03f}}, 0, 10);
        sl->num = 1;
        sl->sta_beg(1) = 0;
        sl->sta_end(1) = 10;
        xc.chst_l = 0;
        xc.chst_r = 10;
    }
    void run(float ws, bool ext = false) {
        areawp(ws, xc, xs->se, xs->levee, xs->ineff, xs->ice, *sl, ext, ext, xs->clip_b);
    }
};

// Rectangle 10 wide, water 2 deep against 10 ft walls: A = 20, P = 10 + 2 + 2,
// first moment b y^2/2 = 20.
TEST(Areawp, RectangleWithWalls) {
    rect_case c(10.0f);
    c.run(2.0f);
    EXPECT_REL(c.sl->area_all(1), 20.0, 1e-7);
    EXPECT_REL(c.sl->area(1), 20.0, 1e-7);
    EXPECT_REL(c.sl->wp_all(1), 14.0, 1e-7);
    EXPECT_REL(c.sl->mom_all(1), 20.0, 1e-7);
}

// Walls only 1 ft high, water at 2, the water standing above both end points: the
// imagined end walls add the missing 1 ft on each side (P = 14), the area stays 20.
TEST(Areawp, WaterAboveTheEndPointsAddsEndWalls) {
    rect_case c(1.0f);
    c.run(2.0f, true);
    EXPECT_REL(c.sl->wp_all(1), 14.0, 1e-7);
    EXPECT_REL(c.sl->area_all(1), 20.0, 1e-7);
}

// A non-permanent block at or above the water takes all the slice's water: the
// effective values are 0 and the whole values are kept. A permanent block at 1 ft
// below the water surface leaves only the water above it effective (10 x 1).
TEST(Areawp, IneffectiveAreas) {
    rect_case c(10.0f);
    test::one_ineffective_block(*c.xs, -1, 11, 2.0f);
    c.run(2.0f);
    EXPECT_TRUE(c.sl->is_ineff_full(1));
    EXPECT_EQ(c.sl->area(1), 0.0f);
    EXPECT_EQ(c.sl->wp(1), 0.0f);
    EXPECT_REL(c.sl->area_all(1), 20.0, 1e-7);
    EXPECT_REL(c.sl->wp_all(1), 14.0, 1e-7);

    c.xs->ineff.el(1) = 1.0f;
    c.xs->ineff.is_perm(1) = true;
    c.run(2.0f);
    EXPECT_TRUE(c.sl->is_ineff_perm(1));
    EXPECT_REL(c.sl->area(1), 10.0, 1e-7);
    EXPECT_REL(c.sl->mom(1), 5.0, 1e-7);  // 10 x 1^2 / 2
    EXPECT_REL(c.sl->wp(1), 14.0, 1e-7);
}

// Levee faces at the right end of the last slice: a right levee adds its face once
// (water 2 over a face from 1 to 5 that no longer holds: 1 ft), a left levee there
// adds nothing.
TEST(Areawp, LeveeFaceAtTheLastSliceEnd) {
    rect_case c(10.0f);
    levee& lv = c.xs->levee;
    lv.sta_r = 10;
    lv.w06 = 5;  // face top
    lv.w08 = 1;  // face bottom
    lv.w12 = 1;  // face counts
    c.run(2.0f);
    EXPECT_REL(c.sl->wp_all(1), 15.0, 1e-7);
    lv = levee{};
    lv.sta_l = 10;
    lv.w03 = 5;
    lv.w04 = 1;
    lv.w11 = 1;
    c.run(2.0f);
    EXPECT_REL(c.sl->wp_all(1), 14.0, 1e-7);
}

// An ice cover over the channel adds the slice width to the wetted perimeter.
TEST(Areawp, IceUndersideAddsTopWidth) {
    rect_case c(10.0f);
    c.xs->ice.is_ice = true;
    c.xs->ice.is_thick(2) = true;
    c.xs->ice.val(3) = 0.5f;
    c.xs->ice.sg = 0.9f;
    c.run(2.0f);
    EXPECT_REL(c.sl->wp_all(1), 24.0, 1e-7);
    EXPECT_REL(c.sl->wp(1), 24.0, 1e-7);
}

// bronoff: an ineffective elevation equal to the water surface keeps the block in
// force unless strict; levees hold while their crest is above the water.
TEST(Areawp, BronoffSwitches) {
    auto src = make_section({{0, 10}, {0, 0}, {10, 0}, {10, 10}}, {{0, 0.03f}}, 0, 10);
    src->ineff.is_on = true;
    src->ineff.num = 1;
    src->ineff.el(1) = 3.0f;
    src->levee.is_l = true;
    src->levee.el_l = 3.0f;
    auto dst = std::make_unique<xs_i>(*src);
    bronoff(3.0f, false, *src, *dst);
    EXPECT_EQ(dst->ineff.el(1), 1.0e32f);
    EXPECT_TRUE(dst->levee.is_l);
    bronoff(3.0f, true, *src, *dst);
    EXPECT_EQ(dst->ineff.el(1), src->elmin.w(1));
    EXPECT_FALSE(dst->levee.is_l);
}

}  // namespace
}  // namespace wep
