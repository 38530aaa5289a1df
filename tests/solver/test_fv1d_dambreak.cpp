// Dam break in a rectangular channel (wet bed, 10 ft against 1 ft, a flat frictionless-like
// bed of n = 0.001), after 30 s. Shallow water against Stoker's solution: the L1 error of the
// depths over the channel, relative to the L1 norm of the exact depths, below 7 % (5.1 % when
// written: the first-order back-tracking smears the bore). The diffusion-wave set has no
// inertia: on such a bed its law Q = K sqrt|S| carries any flow on a vanishing slope (its
// diffusivity grows without bound as S goes to 0), so the channel is one pool that stands
// level at the mean depth, 5.5 ft, within 0.01 ft (mass conservation and the law's level
// limit; before level wet faces conducted, the pools moved one cell a step).
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "solver/fv1d_region_fixture.h"
#include "test_util.h"

namespace wep {
namespace {

// Stoker's depth at x (ft from the dam, positive downstream) and time t.
struct Stoker {
    double g, hl, hr, hm, um, cm, cl, s;
    Stoker(double g_, double hl_, double hr_) : g(g_), hl(hl_), hr(hr_) {
        cl = std::sqrt(g * hl);
        double lo = hr, hi = hl;
        for (int k = 0; k < 200; ++k) {
            const double h = 0.5 * (lo + hi);
            const double f = 2.0 * (cl - std::sqrt(g * h)) - (h - hr) * std::sqrt(0.5 * g * (1.0 / h + 1.0 / hr));
            (f > 0.0 ? lo : hi) = h;
        }
        hm = 0.5 * (lo + hi);
        cm = std::sqrt(g * hm);
        um = 2.0 * (cl - cm);
        s = hm * um / (hm - hr);
    }
    double depth(double x, double t) const {
        if (x <= -cl * t) return hl;
        if (x <= (um - cm) * t) {
            const double c = (2.0 * cl - x / t) / 3.0;
            return c * c / g;
        }
        if (x <= s * t) return hm;
        return hr;
    }
};

// The reach cells' water surfaces after 30 s (400 cells of 5 ft, the dam at 1000 ft).
std::vector<double> dambreak_surfaces(int solver_type, double& gravity) {
    test::fv1d_network net;
    test::fv1d_reach r;
    r.cell_length.assign(400, 5.0);
    net.reaches = {r};
    test::fv1d_channel ch;
    ch.z_up = {0.0};
    ch.slope = {0.0};
    ch.n = 0.001;
    auto reg = test::make_dw_region(net, ch, 0.25, nullptr, solver_type);
    reg->control.tol_inner = 1e-6;
    reg->control.tol_outer = 1e-6;
    const gridgeometry1d::GridGeometry1D& g = reg->geometry.gridgeom;
    // reach cell k (from 1) spans stations 5 (k - 1) .. 5 k; the dam at station 1000
    const int first = net.first_cell[0];
    for (int c = 1; c <= g.ncells; ++c) reg->hydraulics.wsel_start(c) = 1.0;
    for (int k = 1; k <= 400; ++k) reg->hydraulics.wsel_start(first + k - 1) = 5.0 * k <= 1000.0 ? 10.0 : 1.0;
    reg->hydraulics.wsel_start(g.facecell_us(1)) = 10.0;
    for (int k = 0; k < 120; ++k) {
        reg->control.init_type = k == 0 ? 1 : 2;
        solverregion1d::solveregion(*reg);
    }
    gravity = reg->control.gravity;
    std::vector<double> w(400);
    for (int k = 1; k <= 400; ++k) w[k - 1] = reg->engine.cellwsel(first + k - 1);
    return w;
}

TEST(Fv1dDamBreak, ShallowWaterAgainstStoker) {
    double gravity = 0.0;
    const std::vector<double> w = dambreak_surfaces(2, gravity);
    const Stoker st(gravity, 10.0, 1.0);
    double err = 0.0, norm = 0.0;
    for (int k = 1; k <= 400; ++k) {
        const double x = 5.0 * (k - 0.5) - 1000.0;
        const double exact = st.depth(x, 30.0);
        err += std::fabs(w[k - 1] - exact);
        norm += exact;
    }
    const double e = err / norm;
    RecordProperty("l1_relative_depth_error", std::to_string(e));
    EXPECT_LT(e, 0.07) << e;
}

TEST(Fv1dDamBreak, DiffusionWaveLevelsTheChannelAtItsMeanDepth) {
    double gravity = 0.0;
    const std::vector<double> w = dambreak_surfaces(1, gravity);
    for (int k = 1; k <= 400; ++k) EXPECT_ABS(w[k - 1], 5.5, 0.01) << "cell " << k;
}

}  // namespace
}  // namespace wep
