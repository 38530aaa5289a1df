// Whole time steps of standalone diffusion-wave areas against independent truth: mass
// balance, a lake at rest, a stored inflow volume and Manning's normal depth.
#include <gtest/gtest.h>

#include <cmath>

#include "test_q2d_engine_fixture.h"

namespace wep {
namespace {

using test::DwRegion;
using test::uneven;

// Norm: |V_n - V_0| / V_0 after every step. Threshold 1e-11: flat cells stay wet, so
// the last Newton solve of a step satisfies the storage relation exactly and the face
// flows between real cells cancel; only round-off remains. Short steps while the water
// still moves: once the surface is nearly level, the diffusion-wave conductances grow as
// 1/sqrt|grad W| and the round-off of the solve grows with them.
TEST(Q2dEngineStep, ClosedBasinConservesVolumeAfterEverySolve) {
    const test::NamedMesh cases[] = {{"rectangles", test::cartesian_mesh(40, 2, 100.0, 100.0)},
                 {"triangles", test::triangle_mesh(30, 2, 120.0)}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        DwRegion a(k.mesh, uneven);
        a.r->control.dt = 10.0;
        a.start([](double x, double y) { return 3.0 + 1e-3 * x - 1e-4 * y; });
        const double v0 = a.volume();
        const Array1<double> w0 = a.r->wsel;
        ASSERT_GT(v0, 1000.0);
        for (int n = 0; n < 10; ++n) {
            a.step();
            EXPECT_REL(a.volume(), v0, 1e-11) << "step " << n;
            EXPECT_EQ(a.e().vol_imbalance, 0.0);
        }
        // The water moved.
        double moved = 0.0;
        for (int32_t c = 1; c <= a.g().ncells; ++c) moved = std::max(moved, std::fabs(a.r->wsel(c) - w0(c)));
        EXPECT_GT(moved, 0.02);
    }
}

// Norms: max |face velocity| < 1e-4 ft/s and max |W - 5| < 1e-4 ft after one hour of
// one-minute steps over bottoms from 0 to 1.8 ft.
TEST(Q2dEngineStep, LakeAtRestOverUnevenBedStaysAtRest) {
    DwRegion a(test::triangle_mesh(6, 5, 40.0), uneven);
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

// A closed basin fed through its west boundary at 30 ft^3/s for ten one-minute steps.
// Norm: |dV - Q t| / (Q t) < 1e-4; the boundary volumes of the post-processing add up to
// the same inflow.
TEST(Q2dEngineStep, KnownInflowVolumeIsStored) {
    DwRegion a(test::cartesian_mesh(8, 3, 25.0, 25.0), uneven);
    const std::vector<int32_t> west = a.virtual_cells('w');
    ASSERT_EQ(west.size(), 3u);
    const double q = 30.0;
    a.declare_flow(west, -q / 3);  // negative: into the area
    a.start([](double, double) { return 2.5; });
    const double v0 = a.volume();
    double bc_volume = 0.0;
    Array1<double> vols(a.g().ncells);
    for (int n = 0; n < 10; ++n) {
        a.step();
        solverregion2d::postprocessregionbcvol(*a.r, vols);
        for (int32_t c : west) bc_volume += vols(c);
    }
    const double stored = a.volume() - v0;
    EXPECT_REL(stored, q * 600.0, 1e-4);
    EXPECT_REL(-bc_volume, q * 600.0, 1e-12);
}

// A channel of 40 x 3 cells of 50 ft on a bed slope S, fed at the west boundary with Q
// and leaving through a normal-depth boundary at the east. At the steady state the depth
// over the middle half of the channel is Manning's normal depth of a wide rectangle:
// Q = (k / n) W h^(5/3) sqrt(S), k = 1 (SI) or 3.28084^(1/3) (US). Norm: relative error
// of each middle cell's depth; threshold 2 %.
TEST(Q2dEngineStep, UniformFlowDownAnInclineGivesManningsNormalDepth) {
    const double slope = 1e-3, n = 0.03;
    for (bool metric : {false, true}) {
        SCOPED_TRACE(metric ? "metric" : "US");
        const double dx = metric ? 15.0 : 50.0;  // m or ft
        const int nx = 40, ny = 3;
        DwRegion a(test::cartesian_mesh(nx, ny, dx, dx), [&](int c) { return 10.0 - slope * dx * (c % nx + 0.5); }, n,
                   metric);
        test::run_uniform_channel(a, nx, ny, dx, slope, n, metric, 120.0, 120);
    }
}


// A level pool (a flat channel of 25 x 2 cells of 20 ft, 3 ft deep over flat bottoms)
// fed with Q = 40 ft^3/s through its west boundary and held at its level (3 ft) by a stage
// boundary at its east end. Truth: a diffusion-wave pool carries any flow with a vanishing
// slope (Manning's slope of 1 ft^3/s per ft at 3 ft depth, n 0.035, is 1.4e-5: 0.007 ft over
// the channel), so what enters leaves through the stage boundary from the first step on,
// and the level stays. Norms, after each of the first three one-minute steps: outflow
// through the stage boundary at least 0.9 Q; inflow volume = stored change + outflow volume
// within 1e-6 of the inflow; every real cell within 0.01 ft of 3 ft.
TEST(Q2dEngineStep, LevelPoolPassesItsInflowFromTheFirstStep) {
    DwRegion a(test::cartesian_mesh(25, 2, 20.0, 20.0), [](int) { return 0.0; });
    const std::vector<int32_t> west = a.virtual_cells('w'), east = a.virtual_cells('e');
    ASSERT_EQ(west.size(), 2u);
    ASSERT_EQ(east.size(), 2u);
    const double q = 40.0, level = 3.0;
    a.declare_flow(west, -q / 2);  // negative: into the area
    hydraulicsetup::sethydraulicsextbdryh(a.r->setup, hydraulicsetup::list_of(east));
    hydraulicsetup::gethydraulicsextbdryhval(a.r->setup).fill(level);
    a.start([&](double, double) { return level; });
    Array1<double> flows(a.g().ncells);
    for (int n = 0; n < 3; ++n) {
        SCOPED_TRACE(n);
        const double v0 = a.volume();
        a.step();
        solverregion2d::postprocessregionbcflow(*a.r, flows);
        double out = 0.0;
        for (int32_t c : east) out += flows(c);
        EXPECT_GE(out, 0.9 * q);
        EXPECT_ABS(q * 60.0, a.volume() - v0 + out * 60.0, 1e-6 * q * 60.0);
        for (int32_t c = 1; c <= a.g().ncells; ++c)
            if (!a.is_virtual(c)) {
                EXPECT_ABS(a.r->wsel(c), level, 0.01) << "cell " << c;
            }
    }
}

}  // namespace
}  // namespace wep
