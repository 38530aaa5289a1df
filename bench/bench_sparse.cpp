// Timing of the sparse-matrix layer on 2D continuity matrices: the cells of a square
// grid of m x m cells with a 5-point stencil (4 face neighbours) or a hexagonal
// 7-point stencil (rows of cells offset by half a cell, 6 neighbours). Structures are
// built as the solver engine builds them (window fill of 20 slots, sort, pack);
// values are those of a continuity row: storage term plus conductances on the
// diagonal, minus the conductance off it, with an upwind part so the matrix is
// unsymmetric.
//
//   BM_prod_mv/<cells>/<threads>          prod_mv over all rows
//   BM_factor_solve/<cells>/<threads>     one factorisation and solution with the kept
//                                         analysis (the solve of a Newton iteration),
//                                         through the solver handle (KLU)
//   BM_umfpack_factor_solve/<cells>/<ord> the same with UMFPACK, for the choice of the
//                                         factorisation library
// Stencil: the _5 and _7 suffix of the benchmark's name.
#include <benchmark/benchmark.h>

#include <omp.h>
#include <umfpack.h>

#include <cmath>
#include <map>
#include <memory>
#include <vector>

#include "solver/matrix_solver.h"
#include "solver/matrices.h"

namespace {

using namespace wep;
using namespace wep::matrices;

// Neighbours of cell (r, c) of a grid of mr rows and mc columns, 1-based cell numbers.
std::vector<int32_t> neighbours(int32_t mr, int32_t mc, int32_t r, int32_t c, bool hex) {
    std::vector<int32_t> nb;
    auto cell = [mc](int32_t rr, int32_t cc) { return rr * mc + cc + 1; };
    if (r > 0) nb.push_back(cell(r - 1, c));
    if (r + 1 < mr) nb.push_back(cell(r + 1, c));
    if (c > 0) nb.push_back(cell(r, c - 1));
    if (c + 1 < mc) nb.push_back(cell(r, c + 1));
    if (hex) {
        // Odd rows are shifted half a cell to the right: the diagonal neighbours above
        // and below lie to the right; in even rows to the left.
        const int32_t dc = (r % 2) ? 1 : -1;
        if (c + dc >= 0 && c + dc < mc) {
            if (r > 0) nb.push_back(cell(r - 1, c + dc));
            if (r + 1 < mr) nb.push_back(cell(r + 1, c + dc));
        }
    }
    return nb;
}

std::unique_ptr<SparseMatrix_d> continuity_matrix(int32_t cells, bool hex) {
    // The grid nearest to a square with exactly `cells` cells.
    int32_t mc = static_cast<int32_t>(std::sqrt(static_cast<double>(cells)));
    while (cells % mc != 0) --mc;
    const int32_t mr = cells / mc;
    const int32_t n = cells;
    auto a = std::make_unique<SparseMatrix_d>();
    hardallocatematrix_d(*a, n, n * (hex ? 7 : 5));
    WindowFill<double> fill(*a, 20);
    for (int32_t r = 0; r < mr; ++r)
        for (int32_t c = 0; c < mc; ++c) {
            fill.next_row();
            fill.add(r * mc + c + 1);
            for (int32_t j : neighbours(mr, mc, r, c, hex)) fill.add(j);
        }
    fill.finish();
    sortja_d(*a);
    zero_d(*a);
    pack_d(*a);
    for (int32_t i = 1; i <= n; ++i) {
        double diag = 2.0;  // storage term
        for (int32_t k = a->ia(i); k < a->ia(i + 1); ++k) {
            const int32_t j = a->ja(k);
            if (j == i) continue;
            const double g = 0.5 + 0.4 * std::sin(0.37 * i + 0.11 * j);  // conductance
            const double up = j < i ? 0.2 : 0.0;                          // upwind part
            a->a(k) = -(g + up);
            diag += g;
        }
        setentry_d(*a, i, i, diag);
    }
    return a;
}

const SparseMatrix_d& matrix(int32_t cells, bool hex) {
    static std::map<std::pair<int32_t, bool>, std::unique_ptr<SparseMatrix_d>> cache;
    auto& p = cache[{cells, hex}];
    if (!p) p = continuity_matrix(cells, hex);
    return *p;
}

void set_threads(benchmark::State& state) {
    const int t = static_cast<int>(state.range(1));
    omp_set_num_threads(t);
    state.counters["threads"] = t;
}

void prod_mv_case(benchmark::State& state, bool hex) {
    const auto& a = matrix(static_cast<int32_t>(state.range(0)), hex);
    set_threads(state);
    const long n = a.ia.size() - 1;
    Array1<double> x(n);
    for (long i = 1; i <= n; ++i) x(i) = 1.0 + 1e-3 * static_cast<double>(i % 97);
    for (auto _ : state) {
        auto y = prod_mv_d(a, x);
        benchmark::DoNotOptimize(y.data());
    }
    state.counters["cells"] = static_cast<double>(n);
    state.counters["nnz"] = numnz_d(a);
}

void factor_solve_case(benchmark::State& state, bool hex) {
    const auto& a = matrix(static_cast<int32_t>(state.range(0)), hex);
    set_threads(state);
    const long n = a.ia.size() - 1;
    Array1<double> b(n), x(n);
    b.fill(1.0);
    matrixsolver::MatrixSolver s;
    matrixsolver::initmatrixsolver(s, static_cast<int32_t>(state.range(1)), false);
    matrixsolver::solvematrix(s, a, b, x);  // analysis (not timed)
    for (auto _ : state) {
        matrixsolver::solvematrix(s, a, b, x);
        benchmark::DoNotOptimize(x.data());
    }
    if (s.error != 0) state.SkipWithError("solve failed");
    matrixsolver::deallocatematrixsolver(s);
    state.counters["cells"] = static_cast<double>(n);
}

// UMFPACK on the same arrays: numeric factorisation (with its pivoting) and the
// transposed solve, after one symbolic analysis with the ordering range(1) (1 AMD,
// 3 nested dissection).
void umfpack_case(benchmark::State& state, bool hex) {
    const auto& a = matrix(static_cast<int32_t>(state.range(0)), hex);
    const int32_t n = static_cast<int32_t>(a.ia.size() - 1);
    std::vector<int32_t> ap(static_cast<std::size_t>(n) + 1), ai(static_cast<std::size_t>(numnz_d(a)));
    for (int32_t i = 0; i <= n; ++i) ap[static_cast<std::size_t>(i)] = a.ia(i + 1) - 1;
    for (std::size_t k = 0; k < ai.size(); ++k) ai[k] = a.ja(static_cast<long>(k) + 1) - 1;
    double control[UMFPACK_CONTROL], info[UMFPACK_INFO];
    umfpack_di_defaults(control);
    control[UMFPACK_ORDERING] = static_cast<double>(state.range(1));
    void* sym = nullptr;
    umfpack_di_symbolic(n, n, ap.data(), ai.data(), a.a.data(), &sym, control, info);
    std::vector<double> b(static_cast<std::size_t>(n), 1.0), x(static_cast<std::size_t>(n));
    for (auto _ : state) {
        void* num = nullptr;
        umfpack_di_numeric(ap.data(), ai.data(), a.a.data(), sym, &num, control, info);
        umfpack_di_solve(UMFPACK_At, ap.data(), ai.data(), a.a.data(), x.data(), b.data(), num, control, info);
        benchmark::DoNotOptimize(x.data());
        umfpack_di_free_numeric(&num);
    }
    umfpack_di_free_symbolic(&sym);
}

void BM_prod_mv_5(benchmark::State& s) { prod_mv_case(s, false); }
void BM_prod_mv_7(benchmark::State& s) { prod_mv_case(s, true); }
void BM_factor_solve_5(benchmark::State& s) { factor_solve_case(s, false); }
void BM_factor_solve_7(benchmark::State& s) { factor_solve_case(s, true); }
void BM_umfpack_factor_solve_5(benchmark::State& s) { umfpack_case(s, false); }
void BM_umfpack_factor_solve_7(benchmark::State& s) { umfpack_case(s, true); }

void sizes_and_threads(benchmark::internal::Benchmark* b) {
    for (int64_t cells : {100000, 1000000})
        for (int64_t t : {1, 8}) b->Args({cells, t});
}

BENCHMARK(BM_prod_mv_5)->Apply(sizes_and_threads)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_prod_mv_7)->Apply(sizes_and_threads)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_factor_solve_5)->Apply(sizes_and_threads)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_factor_solve_7)->Apply(sizes_and_threads)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
void sizes_and_orderings(benchmark::internal::Benchmark* b) {
    for (int64_t cells : {100000, 1000000})
        for (int64_t ordering : {UMFPACK_ORDERING_AMD, UMFPACK_ORDERING_METIS}) b->Args({cells, ordering});
}
BENCHMARK(BM_umfpack_factor_solve_5)->Apply(sizes_and_orderings)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_umfpack_factor_solve_7)->Apply(sizes_and_orderings)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

}  // namespace
