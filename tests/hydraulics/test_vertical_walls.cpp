// Properties of sections whose sides are pure vertical walls (two points at one
// station, no flat ground beyond them), against the closed forms of rectangles.
#include <cmath>

#include "hydraulics/hydpar.h"
#include "test_util.h"
#include "xs_fixture.h"

namespace wep {
namespace {

using test::make_result;
using test::make_section;
using test::manning_k;

// Rectangle 10 ft wide between walls 10 ft high at several depths; truth: A = b y,
// P = b + 2y, T = b, K = 1.48592/n A (A/P)^(2/3).
TEST(VerticalWalls, RectangleMatchesClosedForm) {
    auto xs = make_section({{0, 10}, {0, 0}, {10, 0}, {10, 10}}, {{0, 0.03f}}, 0, 10);
    auto o = make_result();
    for (double y : {0.5, 2.0, 7.25, 10.0}) {
        xs_ctl xc;
        hydpar(static_cast<float>(y), 100.0f, *xs, xc, *o);
        ASSERT_FALSE(o->is_dry) << "y=" << y;
        const double a = 10 * y, p = 10 + 2 * y;
        EXPECT_REL(o->hp.area(1), a, 1e-6) << "y=" << y;
        EXPECT_REL(o->hp.wp(1), p, 1e-6) << "y=" << y;
        EXPECT_REL(o->hp.tw(1), 10.0, 1e-6) << "y=" << y;
        EXPECT_REL(o->hp.k(1), manning_k(0.03, a, p), 1e-5) << "y=" << y;
    }
}

// A step in the bed (a wall inside the section): 5 ft at elevation 0, then 5 ft at
// elevation 4. Truth: below the step a 5 ft rectangle; above it two rectangles,
// A = 5*6 + 5*2, P = 6 + 5 + 4 + 5 + 2, T = 10.
TEST(VerticalWalls, StepInTheBed) {
    auto xs = make_section({{0, 10}, {0, 0}, {5, 0}, {5, 4}, {10, 4}, {10, 10}}, {{0, 0.03f}}, 0, 10);
    auto o = make_result();
    xs_ctl xc;
    hydpar(3.0f, 50.0f, *xs, xc, *o);
    ASSERT_FALSE(o->is_dry);
    EXPECT_REL(o->hp.area(1), 15.0, 1e-6);
    EXPECT_REL(o->hp.wp(1), 11.0, 1e-6);
    EXPECT_REL(o->hp.tw(1), 5.0, 1e-6);
    xs_ctl xc2;
    hydpar(6.0f, 50.0f, *xs, xc2, *o);
    EXPECT_REL(o->hp.area(1), 40.0, 1e-6);
    EXPECT_REL(o->hp.wp(1), 22.0, 1e-6);
    EXPECT_REL(o->hp.tw(1), 10.0, 1e-6);
}

// A right levee standing on a wall holds the water in the 10 ft channel to its left;
// truth: A = 10 y, T = 10 (the overbank behind the levee stays dry).
TEST(VerticalWalls, LeveeOnAWall) {
    auto xs = make_section({{0, 10}, {0, 0}, {10, 0}, {10, 5}, {20, 5}, {20, 10}}, {{0, 0.03f}}, 0, 10);
    xs->levee.is_r = true;
    xs->levee.sta_r = 10;
    xs->levee.el_r = 12;
    se_elmin(*xs, -1.0e38f, 1.0e38f, xs->elmin);  // the summary as the loader makes it, levee included
    xs->elmin.w(12) = xs->elmin.w(13);
    auto o = make_result();
    xs_ctl xc;
    hydpar(3.0f, 50.0f, *xs, xc, *o);
    ASSERT_FALSE(o->is_dry);
    EXPECT_REL(o->hp.area(1), 30.0, 1e-6);
    EXPECT_REL(o->hp.tw(1), 10.0, 1e-6);
}

}  // namespace
}  // namespace wep
