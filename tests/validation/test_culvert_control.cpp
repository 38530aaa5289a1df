// Validation of culvert headwater through the crossing entry (no plan run is needed: the
// crossing sits between two wide rectangular channels and the downstream state is given).
//   1. Inlet control, circular (chart 1) and box (chart 8 scale 2) barrels over a range of
//      X = Q / (A D^0.5) covering the unsubmerged, transition and submerged forms; the
//      chart equations are evaluated here with the critical depth solved independently.
//      Norm: |HW - HW_chart| / HW_chart per flow; threshold 2%.
//   2. Outlet control, full barrel: EG_us - EG_ds = (ke + kx (1 - hv_ds/hv) + friction) hv
//      with Manning friction over the barrel. Norm: relative error of the head; threshold 1%.
//   3. Outlet control, part-full barrel: the inlet depth from a fourth-order Runge-Kutta
//      integration of the gradually-varied-flow equation upstream from the outlet depth;
//      EG_us = inlet invert + y + (1 + ke) hv. Norm: relative error of the head above the
//      inlet invert; threshold 1%.
#include <cmath>
#include <memory>

#include "structures/culvert_entry_fixture.h"
#include "validation/culvert_equations.h"
#include "test_util.h"

namespace wep {
namespace {

using test::culvert_crossing;
using test::make_group;
using namespace test::culvert_equations;

TEST(CulvertValidation, InletControlChartEquations) {
    struct barrel { int shape; float rise, span; int chart, scale; double k, m, c, y; };
    const barrel barrels[] = {{1, 4.0f, 4.0f, 1, 1, 0.0098, 2.0, 0.0398, 0.67},
                              {2, 4.0f, 6.0f, 8, 2, 0.061, 0.75, 0.04, 0.8}};
    for (const barrel& b : barrels) {
        for (double xr : {1.0, 2.5, 3.75, 5.0}) {
            auto k = std::make_unique<culvert_crossing>(97.0f, 130.0f);
            clvrt_i g = make_group(b.shape, b.rise, b.span, 100.0f, 100.0f, 98.0f);
            g.chart = b.chart;
            g.scale = b.scale;
            k->add_group(g);
            const double d = b.rise, a = b.shape == 1 ? 3.14159265 * 4.0 : 24.0;
            float q = static_cast<float>(xr * a * std::sqrt(d));
            const double s = 2.0 / std::sqrt(100.0 * 100.0 - 4.0);
            const double yc_box = std::cbrt(q * q / (g_acc * 36.0));
            const double hc = b.shape == 1 ? critical_energy_circle(q, d) : 1.5 * yc_box;
            const double hw = chart_headwater(xr, d, s, hc, b.k, b.m, b.c, b.y);
            const float eg = k->run(q, 98.5f);
            EXPECT_EQ(k->gc[0].control_used, 1) << b.shape << " X " << xr;
            EXPECT_REL(eg - 100.0, hw, 0.02) << b.shape << " X " << xr;
        }
    }
}

TEST(CulvertValidation, OutletControlFullBarrel) {
    for (float q : {150.0f, 200.0f, 260.0f}) {
        auto k = std::make_unique<culvert_crossing>(97.0f, 130.0f);
        k->add_group(make_group(2, 4.0f, 6.0f, 100.0f, 100.0f, 99.8f));
        const float eg = k->run(q, 105.0f);
        const double head = full_barrel_head(q, 24.0, 24.0 / 20.0, 100.0, 0.013, 0.5, 1.0, k->known.vhead);
        EXPECT_EQ(k->gc[0].control_used, 2) << q;
        EXPECT_REL(eg - k->known.eg, head, 0.01) << q;
    }
}

TEST(CulvertValidation, OutletControlPartFullBarrel) {
    const double b = 6.0, n = 0.013, len = 100.0, s0 = 0.1 / std::sqrt(len * len - 0.01);
    for (float q : {40.0f, 60.0f}) {
        auto k = std::make_unique<culvert_crossing>(99.0f, 130.0f);
        k->add_group(make_group(2, 4.0f, 6.0f, 100.0f, 100.1f, 100.0f));
        const float eg = k->run(q, 102.5f);
        ASSERT_EQ(k->gc[0].control_used, 2) << q;
        const double y_o = k->gc[0].depth_o;
        // dy/dx upstream = -(S0 - Sf) / (1 - Fr^2) for the open box.
        auto slope = [&](double y) {
            const double a = b * y, r = a / (b + 2 * y), v = q / a;
            const double sf = std::pow(n * v, 2) / (std::pow(1.486, 2) * std::pow(r, 4.0 / 3.0));
            return -(s0 - sf) / (1 - v * v / (g_acc * y));
        };
        const int steps = 2000;
        const double h = len / steps;
        double y = y_o;
        for (int i = 0; i < steps; ++i) {
            const double k1 = slope(y), k2 = slope(y + h / 2 * k1), k3 = slope(y + h / 2 * k2), k4 = slope(y + h * k3);
            y += h / 6 * (k1 + 2 * k2 + 2 * k3 + k4);
        }
        const double hv = std::pow(q / (b * y), 2) / (2 * g_acc);
        const double want = y + 1.5 * hv;
        EXPECT_REL(eg - 100.1, want, 0.01) << q << " outlet depth " << y_o << " inlet depth " << y;
    }
}

}  // namespace
}  // namespace wep
