// Timing of the 2D engine on a diffusion-wave area of 316 x 316 rectangles (99,856 real
// cells) with uneven flat-celled bottoms and a sloped starting surface.
//
//   BM_dw_newton_klu        one Newton solve of the area's own Newton matrix through the
//                           engine's solver handle (KLU, analysis kept)
//   BM_dw_newton_umfpack    the same matrix with UMFPACK (numeric factorisation and the
//                           transposed solve, symbolic analysis kept; range(0) the ordering)
//   BM_dw_time_step         one whole time step of 60 s (outer and Newton iterations)
//   BM_wetting_front        one time step of a pool spreading over the dry bed of an
//                           area of 200 x 200 rectangles (range(0): equation set 1 or 2;
//                           range(1): 1 with partial grids, 0 on the full mesh); the
//                           counters give the solves and the cells of the last grid
#include <benchmark/benchmark.h>

#include <umfpack.h>

#include <memory>
#include <vector>

#include "solver/grid_bathymetry.h"
#include "solver/grid_mesh_builder.h"
#include "solver/q2d_region.h"

namespace {

using namespace wep;

constexpr int side = 316;

struct Area {
    test::TestMesh mesh = test::cartesian_mesh(side, side, 20.0, 20.0);
    solverregion2d::SolverRegion2D r;
    Area() {
        test::flat_tables(mesh, [](int c) { return 0.1 * ((c * 7) % 10); }, 0.035);
        geometry2d::Geometry2D& geo = r.geometry;
        test::build_grid(mesh, geo.grid);
        bdrygeometry::initbdrygeometry(geo.bdry, geo.grid);
        gridbathymetry::buildbathymetry(geo.bath, test::to_bath_datasets(mesh), geo.grid, geo.bdry);
        solvercontrol::initsolvercontroldt(r.control, 60.0);
        solverregion2d::initregionsolver(r);
        const gridgeometry::GridGeometry& g = geo.grid;
        for (int32_t c = 1; c <= g.ncells; ++c) {
            const int32_t i = geo.bdry.isbdrycell(c) ? geo.bdry.bdryinteriorcell(c) : c;
            r.setup.wsel_start(c) = 3.0 + 1e-4 * g.cellx(i) - 5e-5 * g.celly(i);
        }
        r.control.init_type = 1;
        solverregion2d::presolveregion(r);
        r.control.init_type = 2;
        // The Newton system of the first outer iteration.
        solverengine::SolverEngine& e = r.engine;
        solvercoeffdw::precoeffdw(e.coeff_dw, r.control, r.setup, r.setup.wsel_start, e.wsel, *e.cell_bottom,
                                  e.bath_state.cellvol, e.face_vel, e.partial_grid, 1, {}, false);
        solvercoeffdw::computecoeffdw(e.coeff_dw, e.coeff_matrix, e.coeff_rhs, r.control, r.setup, e.partial_grid);
        solverengine::computecoeffnewton(e);
    }
};

Area& area() {
    static std::unique_ptr<Area> a = std::make_unique<Area>();
    return *a;
}

void BM_dw_newton_klu(benchmark::State& state) {
    solverengine::SolverEngine& e = area().r.engine;
    matrixsolver::MatrixSolver s;
    matrixsolver::initmatrixsolver(s, 1, false);
    matrixsolver::solvematrix(s, e.newton_matrix, e.newton_rhs, e.newton_update);  // analysis (not timed)
    for (auto _ : state) {
        matrixsolver::solvematrix(s, e.newton_matrix, e.newton_rhs, e.newton_update);
        benchmark::DoNotOptimize(e.newton_update.data());
    }
    if (s.error != 0) state.SkipWithError("solve failed");
    matrixsolver::deallocatematrixsolver(s);
    state.counters["cells"] = static_cast<double>(e.newton_rhs.size());
}

void BM_dw_newton_umfpack(benchmark::State& state) {
    const solverengine::SolverEngine& e = area().r.engine;
    const auto& a = e.newton_matrix;
    const int32_t n = static_cast<int32_t>(e.newton_rhs.size());
    std::vector<int32_t> ap(static_cast<std::size_t>(n) + 1), ai(static_cast<std::size_t>(a.ia(n + 1) - 1));
    for (int32_t i = 0; i <= n; ++i) ap[static_cast<std::size_t>(i)] = a.ia(i + 1) - 1;
    for (std::size_t k = 0; k < ai.size(); ++k) ai[k] = a.ja(static_cast<long>(k) + 1) - 1;
    double control[UMFPACK_CONTROL], info[UMFPACK_INFO];
    umfpack_di_defaults(control);
    control[UMFPACK_ORDERING] = static_cast<double>(state.range(0));
    void* sym = nullptr;
    umfpack_di_symbolic(n, n, ap.data(), ai.data(), a.a.data(), &sym, control, info);
    std::vector<double> x(static_cast<std::size_t>(n));
    for (auto _ : state) {
        void* num = nullptr;
        umfpack_di_numeric(ap.data(), ai.data(), a.a.data(), sym, &num, control, info);
        umfpack_di_solve(UMFPACK_At, ap.data(), ai.data(), a.a.data(), x.data(), e.newton_rhs.data(), num, control,
                         info);
        benchmark::DoNotOptimize(x.data());
        umfpack_di_free_numeric(&num);
    }
    umfpack_di_free_symbolic(&sym);
}

void BM_dw_time_step(benchmark::State& state) {
    solverregion2d::SolverRegion2D& r = area().r;
    for (auto _ : state) {
        solverregion2d::solveregion(r);
        benchmark::DoNotOptimize(r.wsel.data());
    }
    state.counters["solves"] = r.convergence.num_iter;
}

// A pool of 3 ft in one corner (50 x 50 of the 200 x 200 cells of 20 ft) over a dry,
// uneven bed, closed all round.
struct Front {
    test::TestMesh mesh = test::cartesian_mesh(200, 200, 20.0, 20.0);
    solverregion2d::SolverRegion2D r;
    Front(int32_t set, bool partial) {
        test::flat_tables(mesh, [](int c) { return 0.05 * ((c * 7) % 10); }, 0.035);
        geometry2d::Geometry2D& geo = r.geometry;
        test::build_grid(mesh, geo.grid);
        bdrygeometry::initbdrygeometry(geo.bdry, geo.grid);
        gridbathymetry::buildbathymetry(geo.bath, test::to_bath_datasets(mesh), geo.grid, geo.bdry);
        r.control.solver_type = set;
        solvercontrol::initsolvercontroldt(r.control, set == 1 ? 10.0 : 2.0);
        solverregion2d::initregionsolver(r);
        r.control.use_partial_grid = partial;
        const gridgeometry::GridGeometry& g = geo.grid;
        for (int32_t c = 1; c <= g.ncells; ++c) {
            const int32_t i = geo.bdry.isbdrycell(c) ? geo.bdry.bdryinteriorcell(c) : c;
            r.setup.wsel_start(c) = g.cellx(i) < 1000.0 && g.celly(i) < 1000.0 ? 3.0 : 0.0;
        }
        if (r.setup.face_vel_start.size() > 0) r.setup.face_vel_start.fill(0.0);
        r.control.init_type = 1;
        solverregion2d::presolveregion(r);
        solverregion2d::getinivelregion(r);
        r.control.init_type = 2;
    }
};

void BM_wetting_front(benchmark::State& state) {
    Front f(static_cast<int32_t>(state.range(0)), state.range(1) != 0);
    int64_t solves = 0;
    for (auto _ : state) {
        solverregion2d::solveregion(f.r);
        solves += f.r.convergence.num_iter;
        benchmark::DoNotOptimize(f.r.wsel.data());
    }
    const auto* pg = solverpartialgrid::getcurrentprtgrid(f.r.engine.partial_grid);
    state.counters["solves"] = static_cast<double>(solves) / static_cast<double>(state.iterations());
    state.counters["grid_cells"] = pg != nullptr ? pg->ncells : f.r.geometry.grid.ncells;
}

BENCHMARK(BM_dw_newton_klu)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_dw_newton_umfpack)
    ->Arg(UMFPACK_ORDERING_AMD)
    ->Arg(UMFPACK_ORDERING_METIS)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);
BENCHMARK(BM_dw_time_step)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_wetting_front)
    ->ArgsProduct({{1, 2}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(20);

}  // namespace
