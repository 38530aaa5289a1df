// Movable-bed area and effective bed at the top of the movable bed, against the closed
// forms of rectangular and trapezoidal sections.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "hydraulics/xs_fixture.h"
#include "sediment/movable_bed.h"
#include "test_util.h"

namespace wep {
namespace {

using test::make_result;
using test::make_section;

struct Work {
    std::unique_ptr<xs_o> o = make_result();
    xs_ctl xc;
    sed_xs sx;
};

// Breaks: first station, left limit, ground stations strictly between, right limit, last.
TEST(MovableBed, BreakStations) {
    auto xs = make_section({{0, 10}, {10, 0}, {20, 0}, {30, 10}}, {{0, 0.03f}}, 10, 20);
    ASSERT_TRUE(sed_move_breaks(*xs, 5, 25));
    ASSERT_EQ(xs->q_dist.num, 5);
    const float want[] = {0, 5, 10, 20, 25, 30};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(xs->q_dist.sta(i + 1), want[i]) << i;
    // Limits at the section's ends: no extra breaks beyond them.
    ASSERT_TRUE(sed_move_breaks(*xs, 0, 30));
    ASSERT_EQ(xs->q_dist.num, 3);
    EXPECT_EQ(xs->q_dist.sta(1), 0.0f);
    EXPECT_EQ(xs->q_dist.sta(4), 30.0f);
}

// A rectangle 10 wide, bed at 0, walls to 20: the highest ground inside the limits is
// the wall top, so D_e = 20 - 0 and the effective bed is the bed itself; the areas are
// taken at el_bed_max (6 ft of water: 60 ft2, all in the channel).
TEST(MovableBed, RectangleGivesItsBed) {
    auto xs = make_section({{-5, 20}, {0, 20}, {0, 0}, {10, 0}, {10, 20}, {15, 20}}, {{-5, 0.03f}}, 0, 10);
    Work w;
    w.sx.sta_move_l = 0;
    w.sx.sta_move_r = 10;
    w.sx.el_bed_max = 6;
    w.sx.eff_bottom = -99;
    sed_area_at_max(w.sx, *xs, w.xc, *w.o);
    EXPECT_ABS(w.sx.eff_bottom, 0.0, 1e-4);
    EXPECT_REL(w.sx.area_max, 60.0, 1e-6);
    EXPECT_REL(w.sx.area_max_a(1), 60.0, 1e-6);
    // Dry overbanks carry the hydraulics' "not set" area.
    EXPECT_FALSE(is_defined(w.sx.area_max_a(2)));
    EXPECT_REL(w.sx.area_max_a(3), 60.0, 1e-6);
    EXPECT_FALSE(is_defined(w.sx.area_max_a(4)));
    EXPECT_TRUE(w.xc.is_q_dist);
    EXPECT_TRUE(xs->q_dist.is_on);
    EXPECT_EQ(xs->q_dist.num, 3);  // -5..0, 0..10, 10..15 stay on the record
}

// Trapezoid: bottom 10..20 at 0, sides 1:1 to 10 ft at stations 0 and 30, movable over
// the whole section. Evaluated at 10 ft: two triangles (A 50, D 5) and the middle
// (A 100, D 10); D_e = sum(D A D^(2/3)) / sum(A D^(2/3)). Areas at 6 ft: bottom 10 plus
// 1:1 sides, A = 10*6 + 6*6 = 96, overbanks 18 each beyond the banks at 10 and 20.
TEST(MovableBed, TrapezoidEffectiveDepthAndAreas) {
    auto xs = make_section({{0, 10}, {10, 0}, {20, 0}, {30, 10}}, {{0, 0.03f}}, 10, 20);
    Work w;
    w.sx.sta_move_l = 0;
    w.sx.sta_move_r = 30;
    w.sx.el_bed_max = 6;
    sed_area_at_max(w.sx, *xs, w.xc, *w.o);
    const double s1 = 2 * 50 * std::pow(5.0, 2.0 / 3.0) + 100 * std::pow(10.0, 2.0 / 3.0);
    const double s2 = 2 * 5 * 50 * std::pow(5.0, 2.0 / 3.0) + 10 * 100 * std::pow(10.0, 2.0 / 3.0);
    EXPECT_REL(w.sx.eff_bottom, 10.0 - s2 / s1, 1e-5);
    EXPECT_REL(w.sx.area_max, 96.0, 1e-5);
    EXPECT_REL(w.sx.area_max_a(2), 18.0, 1e-5);
    EXPECT_REL(w.sx.area_max_a(3), 60.0, 1e-5);
    EXPECT_REL(w.sx.area_max_a(4), 18.0, 1e-5);
}

// Limits enclosing one ground point or none evaluate at el_bed_max; a movable bed that
// is dry there leaves eff_bottom unchanged, and nothing turns into NaN.
TEST(MovableBed, FewPointsInsideEvaluateAtTheStoredTop) {
    auto xs = make_section({{0, 10}, {10, 0}, {20, 0}, {30, 10}}, {{0, 0.03f}}, 10, 20);
    struct Case {
        const char* what;
        float l, r, el_max;
        double eff;  // expected eff_bottom
    } cases[] = {
        // One point (10, 0) inside 5..15: at 4 ft the slices 5..10 (triangle part) and
        // 10..15 are wet; D_e from them, eff_bottom = 4 - D_e.
        {"one point inside", 5, 15, 4, 0},
        {"no point inside, dry at the top", 11, 12, -1, -99},
        {"one point inside, dry at the top", 5, 15, -1, -99},
    };
    for (const Case& c : cases) {
        Work w;
        w.sx.sta_move_l = c.l;
        w.sx.sta_move_r = c.r;
        w.sx.el_bed_max = c.el_max;
        w.sx.eff_bottom = -99;
        sed_area_at_max(w.sx, *xs, w.xc, *w.o);
        if (c.eff == 0) {
            // 5..10 at 4 ft: ground from 5 to 0 at 10, wet from 6: A = 0.5*4*4 = 8, D = 8/5;
            // 10..15 flat at 0: A = 20, D = 4.
            const double d1 = 8.0 / 5.0, d2 = 4.0;
            const double s1 = 8 * std::pow(d1, 2.0 / 3.0) + 20 * std::pow(d2, 2.0 / 3.0);
            const double s2 = d1 * 8 * std::pow(d1, 2.0 / 3.0) + d2 * 20 * std::pow(d2, 2.0 / 3.0);
            EXPECT_REL(w.sx.eff_bottom, 4.0 - s2 / s1, 1e-5) << c.what;
        } else {
            EXPECT_EQ(w.sx.eff_bottom, -99.0f) << c.what;
        }
        EXPECT_FALSE(std::isnan(w.sx.area_max)) << c.what;
        EXPECT_FALSE(std::isnan(w.sx.eff_bottom)) << c.what;
        if (c.el_max > 0) {
            EXPECT_ABS(w.sx.area_max, (10 + c.el_max) * c.el_max, 1e-4) << c.what;
        }
        else EXPECT_FALSE(is_defined(w.sx.area_max)) << c.what;  // dry: "not set", as the hydraulics give it
    }
}

}  // namespace
}  // namespace wep
