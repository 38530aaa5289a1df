// Timing of the 2D engine on a diffusion-wave area of 316 x 316 rectangles (99,856 real
// cells) with uneven flat-celled bottoms and a sloped starting surface.
//
//   BM_dw_newton_klu        one Newton solve of the area's own Newton matrix through the
//                           engine's solver handle (KLU, analysis kept)
//   BM_dw_newton_umfpack    the same matrix with UMFPACK (numeric factorisation and the
//                           transposed solve, symbolic analysis kept; range(0) the ordering)
//   BM_dw_time_step         one whole time step of 60 s (outer and Newton iterations)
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
                                  e.bath_state.cellvol, e.face_vel, e.partial_grid, 1, false);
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

BENCHMARK(BM_dw_newton_klu)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_dw_newton_umfpack)
    ->Arg(UMFPACK_ORDERING_AMD)
    ->Arg(UMFPACK_ORDERING_METIS)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);
BENCHMARK(BM_dw_time_step)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
