// Whole time steps of standalone shallow-water areas against independent truth: mass
// balance, a lake at rest, Manning's normal depth, a dam break over a dry bed, and the
// same steps on 1 and 4 threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "test_q2d_engine_fixture.h"

namespace wep {
namespace {

using test::DwRegion;
using test::uneven;

inline constexpr int32_t shallow_water = 2;

// A shallow-water area on the mesh: n = 0.035 (or n), US units unless metric.
DwRegion sw_region(test::TestMesh mesh, const std::function<double(int)>& zcell, double n = 0.035,
                   bool metric = false, int32_t threads = 1) {
    return DwRegion(std::move(mesh), zcell, n, metric, shallow_water, threads);
}

double max_abs_face_vel(const DwRegion& a) {
    double m = 0.0;
    for (double v : a.r->face_vel) m = std::max(m, std::fabs(v));
    return m;
}

// Norm: |V_n - V_0| / V_0 after every step; threshold 1e-11 (round-off of the solves:
// the face flows between real cells cancel in the continuity rows and flat wet cells
// make the last Newton solve satisfy the storage relation exactly). The water must move.
TEST(Q2dEngineSwStep, ClosedBasinConservesVolumeAfterEveryStep) {
    const test::NamedMesh cases[] = {{"rectangles", test::cartesian_mesh(40, 2, 100.0, 100.0)},
                                     {"triangles", test::triangle_mesh(30, 2, 120.0)}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        DwRegion a = sw_region(k.mesh, uneven);
        a.r->control.dt = 10.0;
        a.start([](double x, double y) { return 3.0 + 1e-3 * x - 1e-4 * y; });
        const double v0 = a.volume();
        ASSERT_GT(v0, 1000.0);
        for (int n = 0; n < 10; ++n) {
            a.step();
            EXPECT_REL(a.volume(), v0, 1e-11) << "step " << n;
            EXPECT_EQ(a.e().vol_imbalance, 0.0);
        }
        EXPECT_GT(max_abs_face_vel(a), 0.05);
    }
}

// Norms: max |face velocity| < 1e-4 ft/s and max |W - 5| < 1e-4 ft after one hour of
// one-minute steps over bottoms from 0 to 1.8 ft.
TEST(Q2dEngineSwStep, LakeAtRestOverUnevenBedStaysAtRest) {
    DwRegion a = sw_region(test::triangle_mesh(6, 5, 40.0), uneven);
    a.start([](double, double) { return 5.0; });
    for (int n = 0; n < 60; ++n) a.step();
    solverregion2d::postprocessregionvelocities(*a.r);
    for (int32_t f = 1; f <= a.g().nfaces; ++f) EXPECT_ABS(a.r->face_vel(f), 0.0, 1e-4) << "face " << f;
    for (int32_t c = 1; c <= a.g().ncells; ++c)
        if (!a.is_virtual(c)) {
            EXPECT_ABS(a.r->wsel(c), 5.0, 1e-4) << "cell " << c;
        }
    EXPECT_FALSE(a.r->convergence.not_converged);
}

// A channel of 40 x 3 cells on a bed slope S, fed at the west boundary with Q and leaving
// through a normal-depth boundary at the east. At the steady state the depth over the
// middle half of the channel is Manning's normal depth of a wide rectangle (R = h):
// Q = (k / n) W h^(5/3) sqrt(S), k = 1 (SI) or 3.28084^(1/3) (US), and the face velocity
// along the channel is Q / (W h). Norm: relative error of each middle cell's depth, of
// each middle east-west face velocity and of the flow reported through the outlet;
// threshold 2 %.
TEST(Q2dEngineSwStep, UniformFlowDownAnInclineGivesManningsNormalDepth) {
    const double slope = 1e-3, n = 0.03;
    for (bool metric : {false, true}) {
        SCOPED_TRACE(metric ? "metric" : "US");
        const double dx = metric ? 15.0 : 50.0;  // m or ft
        const int nx = 40, ny = 3;
        DwRegion a = sw_region(test::cartesian_mesh(nx, ny, dx, dx),
                               [&](int c) { return 10.0 - slope * dx * (c % nx + 0.5); }, n, metric);
        const test::UniformChannel u = test::run_uniform_channel(a, nx, ny, dx, slope, n, metric, 60.0, 240);
        const double to_ft = u.to_ft;
        const gridgeometry::GridGeometry& g = a.g();
        int faces = 0;
        for (int32_t f = 1; f <= g.nfaces; ++f) {
            const double x = 0.5 * (g.cellx(g.faceleftcell(f)) + g.cellx(g.facerightcell(f))) / to_ft;
            if (std::fabs(g.facenormalx(f)) < 0.99 || x < 0.25 * nx * dx || x > 0.75 * nx * dx) continue;
            EXPECT_REL(std::fabs(a.r->face_vel(f)) / to_ft, u.q / (u.width * u.h), 0.02) << "face " << f;
            ++faces;
        }
        EXPECT_GT(faces, 0);
        // The flow the step's post-processing reports through the normal-depth line.
        Array1<double> flows(g.ncells);
        solverregion2d::postprocessregionbcflow(*a.r, flows);
        double out = 0.0;
        for (int32_t c : a.virtual_cells('e')) out += flows(c);
        EXPECT_REL(std::fabs(out), u.q_ft, 0.02);
    }
}

// The same five steps of a sloshing basin on 1 and on 4 threads. Norm: max |W1 - W4| and
// max |v1 - v4| over all cells and faces; threshold 1e-9 ft and 1e-9 ft/s (round-off of
// the parallel loops and the solver).
TEST(Q2dEngineSwStep, OneAndFourThreadsAgree) {
    DwRegion one = sw_region(test::triangle_mesh(12, 6, 60.0), uneven, 0.035, false, 1);
    DwRegion four = sw_region(test::triangle_mesh(12, 6, 60.0), uneven, 0.035, false, 4);
    for (DwRegion* a : {&one, &four}) {
        a->r->control.dt = 20.0;
        a->start(test::sloped);
        for (int s = 0; s < 5; ++s) a->step();
    }
    double dw = 0.0, dv = 0.0;
    for (int32_t c = 1; c <= one.g().ncells; ++c) dw = std::max(dw, std::fabs(one.r->wsel(c) - four.r->wsel(c)));
    for (int32_t f = 1; f <= one.g().nfaces; ++f)
        dv = std::max(dv, std::fabs(one.r->face_vel(f) - four.r->face_vel(f)));
    EXPECT_LT(dw, 1e-9);
    EXPECT_LT(dv, 1e-9);
    EXPECT_GT(max_abs_face_vel(one), 1e-3);  // the water moved
}

// A dam at x0 across a flat, nearly frictionless channel (one row of 10 ft cells, closed
// ends) holding h0 = 10 ft of water over a dry bed, released at t = 0. Ritter's solution
// for t > 0: h = h0 upstream of x0 - c0 t, h = (2 c0 - (x - x0) / t)^2 / (9 g) up to the
// front at x0 + 2 c0 t, dry beyond, c0 = sqrt(g h0); the flow through the dam site is
// 8/27 h0 c0 per unit width. Norms at t = 25 s: the L1 depth error upstream of the dam
// relative to the L1 norm of the exact depth there, sum |h - h_R| / sum h_R < 3 %, and the
// volume that passed the dam within 5 % of 8/27 h0 c0 t. The thin tip of the front is not
// compared: Manning friction grows without bound as the depth vanishes, so it lags the
// frictionless front.
TEST(Q2dEngineSwStep, DamBreakOverDryBedFollowsRitter) {
    const double dx = 10.0, x0 = 800.0, h0 = 10.0;
    const int nx = 200;
    DwRegion a = sw_region(test::cartesian_mesh(nx, 1, dx, dx), [](int) { return 0.0; }, 0.001);
    a.r->control.dt = 0.5;
    a.start([&](double x, double) { return x < x0 ? h0 : 0.0; });
    const int steps = 50;
    for (int s = 0; s < steps; ++s) a.step();
    const double t = steps * a.r->control.dt, g = a.r->control.gravity, c0 = std::sqrt(g * h0);
    auto ritter = [&](double x) {
        if (x <= x0 - c0 * t) return h0;
        if (x >= x0 + 2.0 * c0 * t) return 0.0;
        const double s = 2.0 * c0 - (x - x0) / t;
        return s * s / (9.0 * g);
    };
    double err = 0.0, norm = 0.0;
    for (int32_t c = 1; c <= a.g().ncells; ++c) {
        if (a.is_virtual(c) || a.g().cellx(c) > x0) continue;
        const double hr = ritter(a.g().cellx(c));
        err += std::fabs(a.r->wsel(c) - a.bottom(c) - hr);
        norm += hr;
    }
    EXPECT_LT(err / norm, 0.03);
    double passed = 0.0;
    for (int32_t c = 1; c <= a.g().ncells; ++c)
        if (!a.is_virtual(c) && a.g().cellx(c) > x0) passed += (a.r->wsel(c) - a.bottom(c)) * dx;
    EXPECT_REL(passed, 8.0 / 27.0 * h0 * c0 * t, 0.05);
}

}  // namespace
}  // namespace wep
