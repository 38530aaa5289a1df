// Whole time steps on partial grids against the same steps on the full mesh, for both
// equation sets: the uniform channel, the dam break over a dry bed (a wetting front), and
// the volume imbalance of a step whose Newton iterations all ran on a partial grid.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "test_q2d_engine_fixture.h"

namespace wep {
namespace {

using test::DwRegion;

// Runs the area one step at a time and counts the steps that ended on a partial grid.
struct Tally {
    int partial_steps = 0;
    void after_step(DwRegion& a) {
        if (solverpartialgrid::hasprtgrid(a.e().partial_grid)) ++partial_steps;
    }
};

double max_wsel_difference(DwRegion& a, DwRegion& b) {
    double d = 0.0;
    for (int32_t c = 1; c <= a.g().ncells; ++c) d = std::max(d, std::fabs(a.r->wsel(c) - b.r->wsel(c)));
    return d;
}

// The uniform channel of the engine tests (40 x 3 cells of 50 ft on a slope of 1e-3)
// with and without partial grids: both reach Manning's normal depth (checked by the
// fixture), later outer iterations run on partial grids around the cells still changing,
// and the surfaces agree. Norm: max |W_partial - W_full| over all cells after the run;
// threshold the outer tolerance.
TEST(Q2dPartialStep, UniformChannelMatchesFullGrid) {
    const double slope = 1e-3, n = 0.03, dx = 50.0;
    const int nx = 40, ny = 3;
    for (int32_t set : {1, 2}) {
        SCOPED_TRACE(set == 1 ? "diffusion wave" : "shallow water");
        auto region = [&] {
            return DwRegion(test::cartesian_mesh(nx, ny, dx, dx),
                            [&](int c) { return 10.0 - slope * dx * (c % nx + 0.5); }, n, false, set);
        };
        DwRegion full = region(), part = region();
        full.r->control.use_partial_grid = false;
        part.r->control.use_partial_grid = true;
        const double dt = set == 1 ? 120.0 : 60.0;
        const int steps = set == 1 ? 120 : 240;
        test::run_uniform_channel(full, nx, ny, dx, slope, n, false, dt, steps);
        test::run_uniform_channel(part, nx, ny, dx, slope, n, false, dt, steps);
        EXPECT_LT(max_wsel_difference(full, part), part.r->control.tol_outer);
        // Some outer iteration ran on a partial grid (its system stays allocated until the
        // next adoption); none did in the full-grid run.
        EXPECT_TRUE(part.e().partial_rhs.allocated());
        EXPECT_FALSE(full.e().partial_rhs.allocated());
    }
}

// A dam break over a dry bed (the engine tests' fixture: one row of 200 cells of 10 ft,
// 10 ft of water behind x = x0) with and without partial grids: the dry bed ahead of the
// front stays outside the partial grids, and the surfaces agree after every step. The
// diffusion-wave reservoir is a level pool, which draws down as a whole in every step, so
// its partial grid is the one of the first outer iteration (the wet cells widened by five
// layers): a reservoir of 10 cells keeps it within a quarter of the mesh (virtual cells
// included) over 30 steps while the front advances.
// Norm: max |W_partial - W_full| over all cells after each step of 0.5 s; threshold the
// outer tolerance.
TEST(Q2dPartialStep, DamBreakWettingFrontMatchesFullGrid) {
    const double dx = 10.0, h0 = 10.0;
    struct Case {
        int32_t set;
        double x0;  // end of the reservoir (ft)
        int steps;
    };
    for (const Case& k : {Case{1, 100.0, 30}, Case{2, 800.0, 50}}) {
        const int32_t set = k.set;
        const double x0 = k.x0;
        SCOPED_TRACE(set == 1 ? "diffusion wave" : "shallow water");
        auto region = [&] { return DwRegion(test::cartesian_mesh(200, 1, dx, dx), [](int) { return 0.0; }, 0.001,
                                            false, set); };
        DwRegion full = region(), part = region();
        full.r->control.use_partial_grid = false;
        Tally tally;
        for (DwRegion* a : {&full, &part}) {
            a->r->control.dt = 0.5;
            a->start([&](double x, double) { return x < x0 ? h0 : 0.0; });
        }
        for (int s = 0; s < k.steps; ++s) {
            full.step();
            part.step();
            tally.after_step(part);
            ASSERT_LT(max_wsel_difference(full, part), part.r->control.tol_outer) << "step " << s;
        }
        EXPECT_EQ(tally.partial_steps, k.steps);
    }
}

// Solves done by one solver handle: fresh factorisations and refactorisations.
int64_t solves(const matrixsolver::MatrixSolver& s) {
    return s.pt.counts().factorisations + s.pt.counts().refactorisations;
}

// A diffusion-wave pool spreading over a dry bed in a 40 x 30 area: on a truly dry bed
// (surfaces exactly at the bottoms) the first outer iteration of every step adopts the
// grid around the pool, so every direct solve of the step runs on the partial system,
// and the full system is never solved; the analysis of a span (the grid widened by some
// layers) serves the grids of the next steps, so there are fewer analyses than steps. Raising
// every dry cell by a film of 1.5e-5 ft (what a starting surface held in single precision
// leaves above a double bottom) makes every cell wet: the first candidate is the whole
// mesh, it is refused, and the first solve of each step runs on the full system.
// Results: max |W_partial - W_full| over all cells after each step; threshold the outer
// tolerance.
TEST(Q2dPartialStep, DryBedFrontSolvesOnPartialGrid) {
    const double dx = 20.0;
    struct Case {
        const char* name;
        double film;  // depth of the dry cells (ft)
        bool on_partial;
    };
    for (const Case& c : {Case{"dry bed", 0.0, true}, Case{"film", 1.5e-5, false}}) {
        SCOPED_TRACE(c.name);
        auto region = [&] { return DwRegion(test::cartesian_mesh(40, 30, dx, dx), [](int) { return 0.0; }, 0.05,
                                            false, 1); };
        DwRegion full = region(), part = region();
        full.r->control.use_partial_grid = false;
        for (DwRegion* a : {&full, &part}) {
            a->r->control.dt = 2.0;
            a->start([&](double x, double y) { return x < 60.0 && y < 60.0 ? 2.0 : c.film; });
        }
        const int64_t analyses_before = part.e().solver_partial.pt.counts().analyses;
        for (int s = 0; s < 20; ++s) {
            const int64_t full_before = solves(part.e().solver_full);
            const int64_t part_before = solves(part.e().solver_partial);
            full.step();
            part.step();
            ASSERT_LT(max_wsel_difference(full, part), part.r->control.tol_outer) << "step " << s;
            const int64_t on_full = solves(part.e().solver_full) - full_before;
            const int64_t on_part = solves(part.e().solver_partial) - part_before;
            if (c.on_partial) {
                ASSERT_EQ(on_full, 0) << "step " << s;
                ASSERT_GE(on_part, 1) << "step " << s;
            } else {
                ASSERT_GE(on_full, 1) << "step " << s;
            }
        }
        if (c.on_partial) {
            const int64_t analyses = part.e().solver_partial.pt.counts().analyses - analyses_before;
            EXPECT_GE(analyses, 1);
            EXPECT_LT(analyses, 20);
        }
    }
}

// The volume balance of a step whose Newton iterations all ran on partial grids: a small
// wet pool in a channel whose other cells lie below their bottoms, with a source flow so
// that every dry cell is examined. The residuals left in the engine by anything before the
// step (here set to -1e6) must not enter it. Norm: |imbalance_partial - imbalance_full|;
// threshold 1e-6 ft^3.
TEST(Q2dPartialStep, VolumeImbalanceComesFromThisStepOnly) {
    for (int32_t set : {1, 2}) {
        SCOPED_TRACE(set == 1 ? "diffusion wave" : "shallow water");
        auto region = [&] { return DwRegion(test::cartesian_mesh(60, 1, 10.0, 10.0), [](int) { return 0.0; }, 0.035,
                                            false, set); };
        DwRegion full = region(), part = region();
        full.r->control.use_partial_grid = false;
        for (DwRegion* a : {&full, &part}) {
            a->r->control.dt = 1.0;
            a->r->setup.source_flow(3) = -0.5;  // into the pool
            a->start([](double x, double) { return x < 40.0 ? 1.0 : -0.5; });
            a->e().newton_rhs.fill(-1.0e6);
            a->step();
        }
        ASSERT_TRUE(solverpartialgrid::hasprtgrid(part.e().partial_grid));
        EXPECT_ABS(part.e().vol_imbalance, full.e().vol_imbalance, 1e-6);
    }
}

// The volume imbalance of a step solved on a partial grid is that of its own residuals: a
// channel of 100 cells of 10 ft with a small wet pool at its west end (x < 50 ft) and a dry
// east end that a flow boundary drains at Q = 2 cfs. The first outer iteration adopts the
// grid of the pool and of the boundary, each widened by five layers, so every solve of the
// step runs on it. Truth: the dry cell beside the boundary cannot give the outflow, so the
// boundary collects the volume it lacks over the step, -Q dt, as on the full mesh.
// Norm: |imbalance - (-Q dt)| <= 1e-9 ft^3, partial and full.
TEST(Q2dPartialStep, VolumeImbalanceOfAPartialStepIsThatOfItsCells) {
    const double q = 2.0, dt = 1.0;
    auto region = [] { return DwRegion(test::cartesian_mesh(100, 1, 10.0, 10.0), [](int) { return 0.0; }); };
    DwRegion full = region(), part = region();
    full.r->control.use_partial_grid = false;
    for (DwRegion* a : {&full, &part}) {
        a->declare_flow(a->virtual_cells('e'), q);  // positive: out of the area
        a->r->control.dt = dt;
        a->start([](double x, double) { return x < 50.0 ? 1.0 : -0.5; });
        a->step();
    }
    ASSERT_TRUE(solverpartialgrid::hasprtgrid(part.e().partial_grid));
    EXPECT_GT(part.e().partial_grid.current->ncells, 0);
    EXPECT_LT(part.e().partial_grid.current->ncells, part.g().ncells / 4);
    EXPECT_ABS(full.e().vol_imbalance, -q * dt, 1e-9);
    EXPECT_ABS(part.e().vol_imbalance, -q * dt, 1e-9);
}

}  // namespace
}  // namespace wep
