// Barrel shapes: properties against closed-form geometry worked out by hand.
#include <cmath>
#include <numbers>

#include "core/run_stop.h"
#include "structures/culvert_fixture.h"
#include "structures/culvert_shapes.h"
#include "test_util.h"

namespace wep {
namespace {

using test::make_group;
constexpr double pi = std::numbers::pi;

c_prop at(const clvrt_i& g, float y, float q = 10.0f) {
    c_prop p{};
    c_hydpar(y, q, g, p);
    return p;
}

// Box 6 ft wide, 4 ft high: A = B y, P = B + 2y open, closed 2D + 2B when full; velocity
// head and momentum from their definitions; conveyance by Manning with 1.48592.
TEST(CulvertShapes, BoxPartialAndFullAgainstGeometry) {
    const clvrt_i g = make_group(2, 4.0f, 6.0f);
    const c_prop p = at(g, 1.5f, 30.0f);
    EXPECT_REL(p.area, 9.0, 1e-6);
    EXPECT_REL(p.hyd_radius, 9.0 / 9.0, 1e-6);
    EXPECT_REL(p.top_width, 6.0, 1e-6);
    EXPECT_REL(p.velocity, 30.0 / 9.0, 1e-6);
    EXPECT_REL(p.vel_head, (30.0 / 9.0) * (30.0 / 9.0) / 64.348, 1e-5);
    EXPECT_REL(p.momentum, 900.0 / (32.174 * 9.0) + 9.0 * 0.75, 1e-5);
    EXPECT_REL(p.conveyance, 1.48592 / 0.013 * 9.0 * 1.0, 1e-5);
    EXPECT_REL(p.mean_width, 6.0, 1e-6);
    const c_prop f = at(g, 5.0f);
    EXPECT_REL(f.area, 24.0, 1e-6);
    EXPECT_REL(f.hyd_radius, 24.0 / 20.0, 1e-6);
    EXPECT_REL(f.top_width, 6.0, 1e-6);
}

// Circle of diameter 4: half full A = pi r^2/2, P = pi r; at depth y the segment
// A = r^2 acos((r-y)/r) - (r-y) sqrt(2ry - y^2); full A = pi r^2, P = 2 pi r.
TEST(CulvertShapes, CircleAgainstSegmentGeometry) {
    const clvrt_i g = make_group(1, 4.0f, 0.0f);
    const double r = 2.0;
    struct Case { double y; };
    for (const Case c : {Case{0.5}, Case{1.0}, Case{2.0}, Case{3.2}, Case{3.9}}) {
        const double th = std::acos((r - c.y) / r);
        const double a = r * r * th - (r - c.y) * std::sqrt(2 * r * c.y - c.y * c.y);
        const double per = 2 * r * th;
        const c_prop p = at(g, static_cast<float>(c.y));
        EXPECT_REL(p.area, a, 2e-5) << c.y;
        EXPECT_REL(p.hyd_radius, a / per, 2e-5) << c.y;
        EXPECT_REL(p.top_width, 2 * std::sqrt(2 * r * c.y - c.y * c.y), 2e-5) << c.y;
    }
    const c_prop f = at(g, 4.5f);
    EXPECT_REL(f.area, pi * r * r, 1e-6);
    EXPECT_REL(f.hyd_radius, r / 2, 1e-6);
    EXPECT_ABS(f.top_width, 0.0, 1e-5);
}

// An ellipse with rise = span is the circle of that diameter, within the 5-point rule; a
// semicircle of radius 2 full holds half the circle with a flat bottom in its perimeter;
// its centroid lies 4r/(3 pi) above the bottom (momentum with q = 0 is A*ybar).
TEST(CulvertShapes, EllipseAndSemicircleAgainstCircle) {
    const clvrt_i e = make_group(4, 4.0f, 4.0f), c = make_group(1, 4.0f, 0.0f);
    for (float y : {0.7f, 2.0f, 3.1f, 4.0f}) {
        EXPECT_REL(at(e, y).area, at(c, y).area, 1e-4) << y;
        EXPECT_REL(at(e, y).hyd_radius, at(c, y).hyd_radius, 2e-3) << y;
    }
    const clvrt_i s = make_group(6, 2.0f, 0.0f);
    const c_prop f = at(s, 2.5f, 0.0f);
    EXPECT_REL(f.area, pi * 2.0, 1e-5);
    EXPECT_REL(f.hyd_radius, pi * 2.0 / (pi * 2.0 + 4.0), 1e-5);
    EXPECT_REL(f.momentum, pi * 2.0 * (2.5 - 4.0 * 2.0 / (3.0 * pi)), 1e-4);
}

// Arch family sizes: full values are the size table's; partial depths the ratio curves;
// a span outside the arch table stops with the two-line message.
TEST(CulvertShapes, ArchTablesAndSizeStops) {
    const clvrt_i a = make_group(8, 8.0f, 20.083f);
    const c_prop full = at(a, 8.0f);
    EXPECT_REL(full.area, 152.0, 1e-6);
    EXPECT_REL(full.hyd_radius, 2.99, 1e-6);
    const c_prop half = at(a, 4.0f);
    EXPECT_REL(half.area, 152.0 * 0.59, 1e-5);
    EXPECT_REL(half.hyd_radius, 2.99 * 1.05, 1e-5);
    // Pipe arch, chart 36, rise 9.0: between the zero row and 9.333 (area 97).
    clvrt_i p = make_group(3, 9.0f, 0.0f);
    p.chart = 36;
    EXPECT_REL(at(p, 9.0f).area, 97.0 * 9.0 / 9.333, 1e-5);

    struct Case { int shape; float rise, span; int chart; const char* line; const char* routine; };
    const Case cases[] = {
        {8, 8.0f, 20.08f, 1, "Span of    20.080 is less than minimum span of    20.083", "C_ARCH_F"},
        {8, 8.0f, 36.0f, 1, "Span of    36.000 is greater than maximum span of    35.333", "C_ARCH_F"},
        {7, 8.0f, 40.0f, 1, "Span of     40.00is greater than maximum span of     38.67", "C_ARCL_F"},
        {3, 10.5f, 0.0f, 1, "Rise of     10.50is greater than maximum rise of     10.08", "C_PIPE_F"},
        {3, 13.5f, 0.0f, 36, "Rise of     13.50is greater than maximum rise of     13.17", "C_PIPE_F"},
    };
    for (const Case& k : cases) {
        clvrt_i g = make_group(k.shape, k.rise, k.span);
        g.chart = k.chart;
        test::CaptureOutput out;
        EXPECT_THROW(at(g, 1.0f), RunStop) << k.line;
        EXPECT_NE(out.text().find(k.line), std::string::npos) << out.text();
        EXPECT_NE(out.text().find(k.routine), std::string::npos) << out.text();
    }
}

// A filled box: the depth is above the fill; area net of the fill; the buried walls leave
// the perimeter and the fill surface joins it. Box 4 x 6 with 1 ft of fill at depth 1.5:
// A = 9, P = 6 + 2*1.5 = 9. A bottom n applies to the bottom width (the fill surface).
TEST(CulvertShapes, FilledBoxAndBottomN) {
    clvrt_i g = make_group(2, 4.0f, 6.0f);
    g.is_filled = true;
    g.depth_fill = 1.0f;
    g.rise_eff = 3.0f;
    const c_prop p = at(g, 1.5f);
    EXPECT_REL(p.area, 9.0, 1e-5);
    EXPECT_REL(p.hyd_radius, 1.0, 1e-5);
    EXPECT_REL(p.top_width, 6.0, 1e-6);
    EXPECT_REL(p.mann, 0.013, 1e-6);

    clvrt_i b = make_group(2, 4.0f, 6.0f);
    b.is_mann_bottom = true;
    b.mann_n_bottom = 0.03f;
    b.depth_n_bottom = 0.0f;
    const c_prop q = at(b, 1.5f);
    // Horton-Einstein: walls 3 ft at 0.013, bottom 6 ft at 0.03.
    const double n = std::pow((std::pow(0.013, 1.5) * 3.0 + std::pow(0.03, 1.5) * 6.0) / 9.0, 2.0 / 3.0);
    EXPECT_REL(q.mann, n, 1e-5);
    EXPECT_REL(q.conveyance, 1.48592 / n * 9.0, 1e-4);
}

// A user table returns its rows exactly at their depths, interpolates between them and holds
// the last row above it; a depth of 0 or less leaves depth and n untouched.
TEST(CulvertShapes, UserTableAndDryDepth) {
    mod_data::clvrt_tab_a.allocate(1);
    clvrt_tab& t = mod_data::clvrt_tab_a(1);
    t.num_row = 3;
    const float rows[3][5] = {{0, 0, 0, 4, 0}, {1, 4, 6, 4, 0.5f}, {2, 8, 8, 4, 1}};
    for (int i = 0; i < 3; ++i)
        for (int c = 0; c < 5; ++c) t.tab_col(i + 1, c + 1) = rows[i][c];
    clvrt_i g = make_group(9, 2.0f, 4.0f);
    g.ntab = 1;
    EXPECT_REL(at(g, 1.0f).area, 4.0, 1e-6);
    EXPECT_REL(at(g, 1.0f).hyd_radius, 4.0 / 6.0, 1e-6);
    EXPECT_REL(at(g, 1.5f).area, 6.0, 1e-6);
    EXPECT_REL(at(g, 1.5f).hyd_radius, 6.0 / 7.0, 1e-6);
    EXPECT_REL(at(g, 3.0f).area, 8.0, 1e-6);
    c_prop p{};
    p.depth = 7.0f;
    p.mann = 0.5f;
    p.area = 3.0f;
    c_hydpar(0.0f, 1.0f, g, p);
    EXPECT_EQ(p.depth, 7.0f);
    EXPECT_EQ(p.mann, 0.5f);
    EXPECT_EQ(p.area, 0.0f);
}

}  // namespace
}  // namespace wep
