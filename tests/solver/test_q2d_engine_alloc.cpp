// Time steps of a 2D area on a mesh large enough for the iterative solves and their
// partial grids, for both equation sets: after the first they take nothing from the heap
// (no call of operator new, none of malloc, calloc or realloc, the sparse-solver
// libraries included), and on 1 and 4 threads they give the same water surfaces.
#include <gtest/gtest.h>

#define WEP_ALLOC_COUNTER_COUNT_ONLY
#include "alloc_counter.h"
#undef WEP_ALLOC_COUNTER_COUNT_ONLY
#include "output/malloc_counter.h"
#include "solver/matrix_solver.h"
#include "test_q2d_engine_fixture.h"

namespace wep {
namespace {

using test::DwRegion;

// A flat, closed area of 64 x 50 cells (above the size solved iteratively) with water
// only in its western strip, which spreads eastward over the dry bed: the steps work on
// growing partial grids, whose systems the engine solves through spans of the iterative
// size. Steps 1 and 2 may allocate (the storage of the first partial and full systems);
// each of steps 3 to 5 calls neither operator new nor malloc. The water moves, and a
// partial grid is in use, so the steps counted do the work they are meant to show.
TEST(Q2dEngineAlloc, StepsAfterTheFirstAllocateNothing) {
    for (const int32_t set : {1, 2}) {
        SCOPED_TRACE(set == 1 ? "diffusion wave" : "shallow water");
        DwRegion a(test::cartesian_mesh(64, 50, 20.0, 20.0), [](int) { return 0.0; }, 0.035, false, set);
        ASSERT_GE(a.g().ncells, matrixsolver::iterative_min_rows);
        a.r->control.dt = 5.0;
        a.start([](double x, double) { return x < 200.0 ? 2.0 : 0.0; });
        a.step();
        a.step();
        for (int s = 3; s <= 5; ++s) {
            SCOPED_TRACE(s);
            long news = 0;
            const long mallocs = test::malloc_counter::during([&] { news = test::alloc_counter::during([&] { a.step(); }); });
            EXPECT_EQ(news, 0);
            EXPECT_EQ(mallocs, 0);
        }
        EXPECT_GT(a.e().solver_partial.pt.counts().iterative, 0);  // partial systems solved iteratively
        double reach = 0.0;  // the easternmost wet cell
        for (int32_t c = 1; c <= a.g().ncells; ++c)
            if (!a.is_virtual(c) && a.r->wsel(c) > 1e-3) reach = std::max(reach, a.g().cellx(c));
        EXPECT_GT(reach, 220.0);
    }
}

// The same spreading strip on 1 and on 4 threads, five steps. Norm: max |W1 - W4| over all
// cells; threshold 1e-9 ft (round-off of the parallel loops; the assembly, the partial
// grids and the sums of the iterative solves do not depend on the thread count).
TEST(Q2dEngineAlloc, OneAndFourThreadsGiveTheSameSurfaces) {
    for (const int32_t set : {1, 2}) {
        SCOPED_TRACE(set == 1 ? "diffusion wave" : "shallow water");
        DwRegion one(test::cartesian_mesh(64, 50, 20.0, 20.0), [](int) { return 0.0; }, 0.035, false, set, 1);
        DwRegion four(test::cartesian_mesh(64, 50, 20.0, 20.0), [](int) { return 0.0; }, 0.035, false, set, 4);
        for (DwRegion* a : {&one, &four}) {
            a->r->control.dt = 5.0;
            a->start([](double x, double) { return x < 200.0 ? 2.0 : 0.0; });
            for (int s = 0; s < 5; ++s) a->step();
        }
        double dw = 0.0, moved = 0.0;
        for (int32_t c = 1; c <= one.g().ncells; ++c) {
            dw = std::max(dw, std::fabs(one.r->wsel(c) - four.r->wsel(c)));
            if (!one.is_virtual(c) && one.g().cellx(c) > 200.0) moved = std::max(moved, one.r->wsel(c));
        }
        EXPECT_LT(dw, 1e-9);
        EXPECT_GT(moved, 1e-3);  // the water spread
        EXPECT_GT(four.e().solver_partial.pt.counts().iterative, 0);
    }
}

}  // namespace
}  // namespace wep
