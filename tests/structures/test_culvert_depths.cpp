// Critical depth, normal depth and the direct-step barrel profile against closed forms and
// an independent integration of the gradually varied flow equation.
#include <cmath>

#include "structures/culvert_depths.h"
#include "structures/culvert_fixture.h"
#include "structures/culvert_profile.h"
#include "structures/culvert_shapes.h"
#include "test_util.h"

namespace wep {
namespace {

using test::make_group;
constexpr double g_acc = 32.174;

// Box: y_c = (q^2 / (B^2 g))^(1/3); at or above the rise: the rise with group note 12.
TEST(CulvertDepths, CriticalDepthInBox) {
    const clvrt_i g = make_group(2, 4.0f, 6.0f);
    for (float q : {5.0f, 60.0f, 150.0f}) {
        c_crit cr{};
        cr.el_base = 99.0f;
        c_flag f{};
        c_critws(q, g, cr, f);
        const double yc = std::cbrt(q * q / (36.0 * g_acc));
        EXPECT_REL(cr.y_crit, yc, 1e-5) << q;
        EXPECT_REL(cr.ws_crit, 99.0 + yc, 1e-6) << q;
        EXPECT_REL(cr.h_crit, 1.5 * yc, 1e-4) << q;  // y + V^2/2g = 1.5 y at critical in a rectangle
        EXPECT_TRUE(cr.is_done);
    }
    c_crit cr{};
    c_flag f{};
    c_critws(600.0f, g, cr, f);
    EXPECT_EQ(cr.y_crit, 4.0f);
    EXPECT_TRUE(f.group.note[11]);
    // Zero flow: critical depth 0 at the base, record not marked done.
    c_crit z{};
    z.el_base = 98.0f;
    c_critws(0.0f, g, z, f);
    EXPECT_EQ(z.y_crit, 0.0f);
    EXPECT_EQ(z.eg_crit, 98.0f);
    EXPECT_FALSE(z.is_done);
}

// Circle and ellipse: the critical depth satisfies A^3 / T = q^2 / g within the search's
// 0.01 ft depth tolerance.
TEST(CulvertDepths, CriticalDepthSatisfiesFroudeOne) {
    for (const clvrt_i& g : {make_group(1, 5.0f, 0.0f), make_group(4, 4.0f, 6.0f), make_group(6, 3.0f, 0.0f)}) {
        const float q = 40.0f;
        c_crit cr{};
        c_flag f{};
        c_critws(q, g, cr, f);
        auto froude_gap = [&](float y) {
            c_prop p{};
            c_hydpar(y, q, g, p);
            return p.area * p.area * p.area / p.top_width - q * q / g_acc;
        };
        EXPECT_LT(froude_gap(cr.y_crit - 0.02f), 0.0) << g.shape;
        EXPECT_GT(froude_gap(cr.y_crit + 0.02f), 0.0) << g.shape;
    }
}

// Normal depth of a long box by Manning, solved here by bisection in double; a horizontal
// barrel has none; a flow above the capacity gives the rise with group note 9.
TEST(CulvertDepths, NormalDepthInBoxByManning) {
    const clvrt_i g = make_group(2, 4.0f, 10.0f, 2000.0f);
    const double s = 0.001, n = 0.013, b = 10.0;
    for (float q : {20.0f, 80.0f, 200.0f}) {
        double lo = 0.0, hi = 4.0;
        for (int i = 0; i < 60; ++i) {
            const double y = (lo + hi) / 2, a = b * y, r = a / (b + 2 * y);
            (1.48592 / n * a * std::pow(r, 2.0 / 3.0) * std::sqrt(s) < q ? lo : hi) = y;
        }
        clvrt_c c{};
        c.q = q;
        c.slope = static_cast<float>(s);
        c_flag f{};
        c_norm_d(g, c, f);
        EXPECT_ABS(c.depth_n, lo, 0.01) << q;
    }
    clvrt_c flat{};
    flat.q = 20.0f;
    flat.slope = 0.0f;
    c_flag f{};
    c_norm_d(g, flat, f);
    EXPECT_FALSE(is_defined(flat.depth_n));
    clvrt_c big{};
    big.q = 2000.0f;
    big.slope = 0.001f;
    c_norm_d(g, big, f);
    EXPECT_EQ(big.depth_n, 4.0f);
    EXPECT_TRUE(f.group.note[8]);
}

// Horizontal box, outlet at critical depth: the profile rises upstream (H2 curve). The inlet
// depth agrees with an independent fine integration of dE/dx = Sf upstream.
TEST(CulvertDepths, HorizontalBarrelProfileAgainstIntegration) {
    const float q = 60.0f, len = 300.0f;
    const clvrt_i g = make_group(2, 6.0f, 6.0f, len, 99.0f, 99.0f);
    clvrt_c c{};
    c.q = q;
    c.slope = 0.0f;
    c.is_up_step = true;
    c_crit cr{};
    cr.el_base = 99.0f;
    c_flag f{};
    c_critws(q, g, cr, f);
    c.depth_o = cr.y_crit + 0.05f;
    clvrt_o o{};
    for (int k = 1; k <= 16; ++k) o.sta[k - 1] = len * (k - 1) / 15.0f;
    c_prop p{};
    float dist = 0.0f;
    c_bckwtr(g, c, o, cr, p, dist, 0.0f, f);

    // Independent: y(x) upstream from the outlet, dy/dx = Sf / (1 - Fr^2), RK4 in double.
    const double b = 6.0, n = 0.013;
    auto dydx = [&](double y) {
        const double a = b * y, r = a / (b + 2 * y), v = q / a;
        const double sf = n * n * v * v / (2.207955 * std::pow(r, 4.0 / 3.0));
        return sf / (1 - v * v / (g_acc * y));
    };
    double y = c.depth_o;
    const int steps = 30000;
    const double h = len / steps;
    for (int i = 0; i < steps; ++i) {
        const double k1 = dydx(y), k2 = dydx(y + h / 2 * k1), k3 = dydx(y + h / 2 * k2), k4 = dydx(y + h * k3);
        y += h / 6 * (k1 + 2 * k2 + 2 * k3 + k4);
    }
    EXPECT_GT(c.depth_i, c.depth_o);
    EXPECT_ABS(c.depth_i, y, 0.02);
    // Stations run monotonically from the outlet to the inlet.
    for (int k = 2; k <= 16; ++k) EXPECT_GE(c.depth_sta[k - 1], c.depth_sta[k - 2] - 1e-4f) << k;
    EXPECT_REL(c.loss_entr, 0.5 * p.vel_head, 1e-6);
}

// A long mild barrel with a deep outlet steps down to normal depth (outlet-profile note 13).
TEST(CulvertDepths, MildBarrelReachesNormalDepth) {
    const clvrt_i g = make_group(2, 4.0f, 10.0f, 3000.0f, 102.0f, 99.0f);
    clvrt_c c{};
    c.q = 80.0f;
    c.slope = 3.0f / std::sqrt(3000.0f * 3000.0f - 9.0f);
    c.is_up_step = true;
    c.depth_o = 3.0f;
    c_crit cr{};
    cr.el_base = 99.0f;
    c_flag f{};
    clvrt_o o{};
    c_prop p{};
    float dist = 0.0f;
    c_bckwtr(g, c, o, cr, p, dist, 0.0f, f);
    EXPECT_EQ(c.depth_i, c.depth_n);
    EXPECT_TRUE(f.outlet.note[12]);
    // Zero flow: the inlet depth is min(rise, eg_ds - downstream invert) everywhere.
    clvrt_c z{};
    z.q = 0.0f;
    c_bckwtr(g, z, o, cr, p, dist, 101.5f, f);
    EXPECT_REL(z.depth_i, 2.5, 1e-6);
    EXPECT_REL(z.depth_sta[7], 2.5, 1e-6);
    EXPECT_EQ(z.loss_entr, 0.0f);
}

}  // namespace
}  // namespace wep
