// The direct solver handle: settings, phases (analysis once, factorisation per
// solve, re-analysis after a release), solutions of random unsymmetric systems
// (truth: the residual of the system, computed here), and failures as NaN.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <SuiteSparse_config.h>

#include "solver/matrix_solver.h"
#include "solver/sparse_test_matrices.h"
#include "test_util.h"

using namespace wep;
using namespace wep::matrices;
using namespace wep::matrixsolver;
using wep::test::from_rows;

namespace {
// A random unsymmetric n x n system that needs pivoting: each row holds a large entry
// in the column of a random permutation (the diagonal is often absent or small) and
// a few entries of either sign elsewhere.
SparseMatrix_d random_system(int32_t n, unsigned seed) {
    std::mt19937 gen(seed);
    std::vector<int32_t> perm(static_cast<std::size_t>(n));
    for (int32_t i = 0; i < n; ++i) perm[static_cast<std::size_t>(i)] = i + 1;
    std::shuffle(perm.begin(), perm.end(), gen);
    std::uniform_int_distribution<int32_t> col(1, n), len(0, 5);
    std::uniform_real_distribution<double> val(-1.0, 1.0), big(3.0, 6.0);
    std::vector<test::RowSpec<double>> rows(static_cast<std::size_t>(n));
    for (int32_t i = 0; i < n; ++i) {
        std::vector<std::pair<int32_t, double>> e{{perm[static_cast<std::size_t>(i)], (i % 2 ? -1 : 1) * big(gen)}};
        const int32_t l = len(gen);
        for (int32_t k = 0; k < l; ++k) {
            const int32_t c = col(gen);
            bool dup = false;
            for (const auto& p : e) dup = dup || p.first == c;
            if (!dup) e.emplace_back(c, val(gen));
        }
        std::sort(e.begin(), e.end());
        for (const auto& p : e) {
            rows[static_cast<std::size_t>(i)].cols.push_back(p.first);
            rows[static_cast<std::size_t>(i)].vals.push_back(p.second);
        }
    }
    return from_rows(rows);
}

// max |M x - b| / max |b|
double relative_residual(const SparseMatrix_d& m, const Array1<double>& x, const Array1<double>& b) {
    double r = 0, s = 0;
    for (long i = 1; i <= b.size(); ++i) {
        long double sum = 0;
        for (int32_t k = m.ia(i); k < m.ia(i + 1); ++k) sum += static_cast<long double>(m.a(k)) * x(m.ja(k));
        r = std::max(r, static_cast<double>(std::fabs(sum - b(i))));
        s = std::max(s, std::fabs(b(i)));
    }
    return r / s;
}

Array1<double> ones(long n) {
    Array1<double> b(n);
    b.fill(1.0);
    return b;
}
bool all_nan(const Array1<double>& x) {
    for (double v : x)
        if (!std::isnan(v)) return false;
    return x.size() > 0;
}
}  // namespace

// Settings: thread count and two-level flag only when nthreads differs from 1, the
// ordering switch, phase 13; they survive a release.
TEST(MatrixSolver, Settings) {
    struct Case {
        int32_t nthreads;
        bool parallel;
        int32_t iparm2, iparm3, iparm24;
    };
    for (const Case& c : {Case{1, false, 2, 1, 0}, Case{4, false, 2, 4, 1}, Case{0, true, 3, 0, 1}}) {
        MatrixSolver s;
        initmatrixsolver(s, c.nthreads, c.parallel);
        EXPECT_EQ(s.mtype, 11);
        EXPECT_EQ(s.phase, 13);
        EXPECT_EQ(s.maxfct, 1);
        EXPECT_EQ(s.mnum, 1);
        EXPECT_EQ(s.nrhs, 1);
        EXPECT_EQ(s.msglvl, 0);
        EXPECT_EQ(s.iparm(2), c.iparm2);
        EXPECT_EQ(s.iparm(3), c.iparm3);
        EXPECT_EQ(s.iparm(24), c.iparm24);
        deallocatematrixsolver(s);
        EXPECT_EQ(s.phase, -1);
        EXPECT_EQ(s.iparm(3), c.iparm3);
    }
}

// Random unsymmetric systems of several sizes solve to a relative residual below
// 1e-10; the second solve with new values on the same structure (phase 23) too.
TEST(MatrixSolver, SolvesRandomUnsymmetricSystems) {
    for (int32_t n : {1, 7, 200, 3000}) {
        auto m = random_system(n, static_cast<unsigned>(n));
        MatrixSolver s;
        initmatrixsolver(s, 1, false);
        Array1<double> b(n), x(n);
        for (long i = 1; i <= n; ++i) b(i) = std::sin(static_cast<double>(i)) + 2.0;
        solvematrix(s, m, b, x);
        EXPECT_EQ(s.error, 0) << n;
        EXPECT_EQ(s.phase, 23);
        EXPECT_LT(relative_residual(m, x, b), 1e-10) << n;
        // New values in the same slots (a Newton matrix sharing the structure).
        SparseMatrix_d newton;
        softcopystr_d(newton, m);
        for (long k = 1; k <= newton.a.size(); ++k) newton.a(k) = m.a(k) * (1.0 + 0.3 * std::cos(static_cast<double>(k)));
        solvematrix(s, newton, b, x);
        EXPECT_EQ(s.error, 0);
        EXPECT_LT(relative_residual(newton, x, b), 1e-10) << n;
        deallocatematrixsolver(s);
    }
}

// A hand-solved 3 x 3 system, then release, phase 13 and a system of another
// structure and order: analysed anew. A solve with phase -1 fails with NaN.
TEST(MatrixSolver, ReleaseAndReanalyse) {
    // [2 1 0; 0 3 1; 1 0 4] x = (4, 9, 13) has x = (1, 2, 3).
    auto m = from_rows<double>({{{1, 2}, {2, 1}}, {{2, 3}, {3, 1}}, {{1, 3}, {1, 4}}});
    MatrixSolver s;
    initmatrixsolver(s, 2, false);
    Array1<double> b{4, 9, 13}, x(3);
    solvematrix(s, m, b, x);
    EXPECT_ABS(x(1), 1.0, 1e-14);
    EXPECT_ABS(x(2), 2.0, 1e-14);
    EXPECT_ABS(x(3), 3.0, 1e-14);
    deallocatematrixsolver(s);
    solvematrix(s, m, b, x);
    EXPECT_EQ(s.error, -1);
    EXPECT_TRUE(all_nan(x));
    // [0 1; 1 0] (no diagonal at all) x = (5, 7): x = (7, 5).
    auto p = from_rows<double>({{{2}, {1}}, {{1}, {1}}});
    s.phase = 13;
    Array1<double> b2{5, 7}, x2(2);
    solvematrix(s, p, b2, x2);
    EXPECT_EQ(s.error, 0);
    EXPECT_ABS(x2(1), 7.0, 1e-14);
    EXPECT_ABS(x2(2), 5.0, 1e-14);
    // Phase 23 with a matrix of another structure (same order and entry count, or
    // another order): refused, never solved with its values in the wrong slots.
    auto q = from_rows<double>({{{1}, {1}}, {{2}, {1}}});
    solvematrix(s, q, b2, x2);
    EXPECT_EQ(s.error, -2);
    EXPECT_TRUE(all_nan(x2));
    solvematrix(s, m, b, x);
    EXPECT_EQ(s.error, -2);
    EXPECT_TRUE(all_nan(x));
}

// Failures: a singular matrix gives NaN and status -4 and the next regular values
// solve again; a bad structure keeps phase 13; n = 0 does nothing; a strided
// right-hand side and solution.
TEST(MatrixSolver, FailuresAndEdgeCases) {
    MatrixSolver s;
    initmatrixsolver(s, 1, false);
    auto m = from_rows<double>({{{1, 2}, {1, 2}}, {{1, 2}, {2, 4}}});  // rank 1
    Array1<double> b = ones(2), x(2);
    solvematrix(s, m, b, x);
    EXPECT_EQ(s.error, -4);
    EXPECT_EQ(s.phase, 23);
    EXPECT_TRUE(all_nan(x));
    m.a(4) = 5.0;  // [1 2; 2 5] x = (1, 1): x = (3, -1)
    solvematrix(s, m, b, x);
    EXPECT_EQ(s.error, 0);
    EXPECT_ABS(x(1), 3.0, 1e-13);
    EXPECT_ABS(x(2), -1.0, 1e-13);

    MatrixSolver t;
    initmatrixsolver(t, 1, false);
    auto bad = from_rows<double>({{{2, 1}, {1, 1}}, {{2}, {1}}});  // columns descending
    solvematrix(t, bad, b, x);
    EXPECT_EQ(t.error, -1);
    EXPECT_EQ(t.phase, 13);
    EXPECT_TRUE(all_nan(x));
    auto zero_row = from_rows<double>({{{1}, {1}}, {{}, {}}});  // structurally singular
    solvematrix(t, zero_row, b, x);
    EXPECT_LT(t.error, 0);
    EXPECT_TRUE(all_nan(x));

    Array1<double> none;
    MatrixSolver u;
    initmatrixsolver(u, 1, false);
    solvematrix(u, m, none, none);
    EXPECT_EQ(u.error, 0);
    EXPECT_EQ(u.phase, 13);

    // b and x as every second element of larger arrays.
    const double bs[] = {1, -9, 1};
    double xs[] = {0, 42, 0};
    solvematrix(u, m, VecView<const double>(bs, 2, 2), VecView<double>(xs, 2, 2));
    EXPECT_EQ(u.error, 0);
    EXPECT_ABS(xs[0], 3.0, 1e-13);
    EXPECT_EQ(xs[1], 42.0);
    EXPECT_ABS(xs[2], -1.0, 1e-13);
}

// Pivots kept from the first factorisation that no longer fit the new values (a zero
// or a tiny diagonal where the first values had a dominant one) are chosen afresh:
// the solution stays accurate (truth: the residual, and the hand solution).
TEST(MatrixSolver, RepivotsWhenKeptPivotsNoLongerFit) {
    for (double d : {0.0, 1e-13}) {
        auto m = from_rows<double>({{{1, 2}, {4, 1}}, {{1, 2}, {1, 4}}});
        MatrixSolver s;
        initmatrixsolver(s, 1, false);
        Array1<double> b{1, 2}, x(2);
        solvematrix(s, m, b, x);  // pivots on the diagonal
        ASSERT_EQ(s.error, 0);
        m.a(1) = d;
        m.a(4) = d;
        solvematrix(s, m, b, x);
        EXPECT_EQ(s.error, 0);
        EXPECT_LT(relative_residual(m, x, b), 1e-15) << d;
        EXPECT_ABS(x(1), 2.0, 1e-12);
        EXPECT_ABS(x(2), 1.0, 1e-12);
    }
}

namespace {
// The Newton matrix of a 2D area of nx x ny cells at "time" t: per cell its plan area
// plus the conductances of its faces on the diagonal, minus the conductance towards each
// neighbour, and a small one-sided (upwind) part that makes it unsymmetric. The
// conductances vary in space and with t by the factor (1 + amp sin(...)); cells of the
// columns x < wet_x are wet (area 1), the others nearly dry (area 0.01).
SparseMatrix_d grid_newton_matrix(int32_t nx, int32_t ny, double t, double amp, int32_t wet_x) {
    auto cell = [nx](int32_t x, int32_t y) { return y * nx + x + 1; };
    auto k_face = [&](int32_t a, int32_t b) {
        return 1.0 + amp * std::sin(0.37 * a + 0.91 * b + t) * std::cos(0.13 * (a + b) - 0.5 * t);
    };
    std::vector<test::RowSpec<double>> rows(static_cast<std::size_t>(nx * ny));
    for (int32_t y = 0; y < ny; ++y)
        for (int32_t x = 0; x < nx; ++x) {
            const int32_t c = cell(x, y);
            std::vector<std::pair<int32_t, double>> e;
            double diag = x < wet_x ? 1.0 : 0.01;
            const int32_t dx[] = {0, -1, 1, 0}, dy[] = {-1, 0, 0, 1};
            for (int k = 0; k < 4; ++k) {
                const int32_t xn = x + dx[k], yn = y + dy[k];
                if (xn < 0 || xn >= nx || yn < 0 || yn >= ny) continue;
                const int32_t o = cell(xn, yn);
                const double kf = k_face(std::min(c, o), std::max(c, o));
                const double up = dx[k] == -1 ? 0.2 * kf : 0.0;  // flow from the west neighbour
                e.emplace_back(o, -kf - up);
                diag += kf + up;
            }
            e.emplace_back(c, diag);
            std::sort(e.begin(), e.end());
            for (const auto& p : e) {
                rows[static_cast<std::size_t>(c - 1)].cols.push_back(p.first);
                rows[static_cast<std::size_t>(c - 1)].vals.push_back(p.second);
            }
        }
    return from_rows(rows);
}
}  // namespace

// Sequences of Newton matrices of one structure with changing values: the handle
// refactorises on its kept analysis and pivots (one fresh factorisation, then
// refactorisations only), and every solution agrees with that of a new handle per solve
// (analysis and fresh factorisation, the path without kept pivots) to 1e-12 of the
// largest component, with a relative residual below 1e-13 (computed here). Cases: slow
// drift, fast change, and a wetting front crossing the grid (the diagonal of a column of
// cells grows 100-fold at each solve); both orderings.
TEST(MatrixSolver, RefactorisationsAgreeWithFreshFactorisations) {
    struct Case {
        const char* name;
        double amp, dt;
        bool front;
    };
    const Case cases[] = {{"slow drift", 0.3, 0.01, false}, {"fast change", 0.6, 0.7, false},
                          {"wetting front", 0.3, 0.02, true}};
    constexpr int32_t nx = 30, ny = 20, n = nx * ny, solves = 12;
    for (const int32_t ordering : {ordering_nested_dissection, ordering_amd}) {
        for (const Case& c : cases) {
            MatrixSolver kept;
            initmatrixsolver(kept, 1, false);
            kept.iparm(2) = ordering;
            Array1<double> b(n), xk(n), xf(n);
            for (int32_t s = 0; s < solves; ++s) {
                const auto m = grid_newton_matrix(nx, ny, c.dt * s, c.amp, c.front ? 2 * s : nx);
                for (long i = 1; i <= n; ++i) b(i) = std::cos(0.1 * static_cast<double>(i) + s) + (i % 7 == 0 ? 3.0 : 0.0);
                solvematrix(kept, m, b, xk);
                MatrixSolver fresh;
                initmatrixsolver(fresh, 1, false);
                fresh.iparm(2) = ordering;
                solvematrix(fresh, m, b, xf);
                ASSERT_EQ(kept.error, 0) << c.name << " solve " << s;
                ASSERT_EQ(fresh.error, 0) << c.name << " solve " << s;
                EXPECT_LT(relative_residual(m, xk, b), 1e-13) << c.name << " solve " << s;
                double diff = 0, big = 0;
                for (long i = 1; i <= n; ++i) {
                    diff = std::max(diff, std::fabs(xk(i) - xf(i)));
                    big = std::max(big, std::fabs(xf(i)));
                }
                EXPECT_LE(diff, 1e-12 * big) << c.name << " solve " << s;
            }
            const SolveCounts& k = kept.pt.counts();
            EXPECT_EQ(k.analyses, 1) << c.name;
            EXPECT_EQ(k.factorisations, 1) << c.name;
            EXPECT_EQ(k.refactorisations, solves - 1) << c.name;
            EXPECT_EQ(kept.pt.nested_dissection(), ordering == ordering_nested_dissection) << c.name;
        }
    }
}

// Kept pivots that cannot serve the new values: 2 x 2 blocks whose dominant entries move
// from the diagonal to the off-diagonal (each block with its own values); the
// refactorisation on the kept pivots meets a pivot ratio near 1e-28, so the handle
// factorises afresh with new pivots and solves exactly (truth: the chosen x*, b = M x*).
// A new structure (phase 13) is analysed afresh, and its first solve is a fresh
// factorisation, never a refactorisation on the pivots of the old structure.
TEST(MatrixSolver, NearSingularKeptPivotsFallBackToNewPivots) {
    constexpr int32_t blocks = 100, n = 2 * blocks;
    auto block_matrix = [&](bool swapped) {
        std::vector<test::RowSpec<double>> rows;
        for (int32_t k = 0; k < blocks; ++k) {
            const double p = 1.0 + 0.05 * k, q = 2.0 - 0.013 * k;
            const int32_t i = 2 * k + 1;
            if (!swapped) {
                rows.push_back({{i, i + 1}, {4.0 * p, 1.0}});
                rows.push_back({{i, i + 1}, {1.0, 4.0 * q}});
            } else {
                rows.push_back({{i, i + 1}, {1e-14, p}});
                rows.push_back({{i, i + 1}, {q, 1e-14}});
            }
        }
        return from_rows(rows);
    };
    auto rhs_of = [](const SparseMatrix_d& m, const Array1<double>& x) {
        Array1<double> b(x.size());
        for (long i = 1; i <= x.size(); ++i) {
            double s = 0;
            for (int32_t k = m.ia(i); k < m.ia(i + 1); ++k) s += m.a(k) * x(m.ja(k));
            b(i) = s;
        }
        return b;
    };
    Array1<double> xt(n), x(n);
    for (long i = 1; i <= n; ++i) xt(i) = 1.0 + 0.5 * std::sin(static_cast<double>(i));
    MatrixSolver s;
    initmatrixsolver(s, 1, false);
    const auto m1 = block_matrix(false);
    solvematrix(s, m1, rhs_of(m1, xt), x);
    ASSERT_EQ(s.error, 0);
    const auto m2 = block_matrix(true);
    solvematrix(s, m2, rhs_of(m2, xt), x);
    ASSERT_EQ(s.error, 0);
    for (long i = 1; i <= n; ++i) EXPECT_REL(x(i), xt(i), 1e-12) << i;
    const SolveCounts& c = s.pt.counts();
    EXPECT_EQ(c.refactorisations, 1);
    EXPECT_EQ(c.factorisations, 2);

    // A new structure: n - 2 unknowns, diagonal.
    std::vector<test::RowSpec<double>> rows;
    for (int32_t i = 1; i <= n - 2; ++i) rows.push_back({{i}, {2.0}});
    const auto m3 = from_rows(rows);
    Array1<double> b3(n - 2), x3(n - 2);
    b3.fill(3.0);
    s.phase = 13;
    solvematrix(s, m3, b3, x3);
    ASSERT_EQ(s.error, 0);
    for (long i = 1; i <= n - 2; ++i) EXPECT_EQ(x3(i), 1.5);
    EXPECT_EQ(c.analyses, 2);
    EXPECT_EQ(c.factorisations, 3);
    EXPECT_EQ(c.refactorisations, 1);
}

// The nested-dissection ordering (the default) leaves fewer entries in the factors of a
// 2D grid matrix than AMD; 100 x 100 cells, where the difference is already clear.
TEST(MatrixSolver, NestedDissectionFillsLessThanAmdOnGrids) {
    const auto m = grid_newton_matrix(100, 100, 0.0, 0.3, 100);
    Array1<double> b = ones(10000), x(10000);
    int64_t entries[2] = {0, 0};
    for (int k = 0; k < 2; ++k) {
        MatrixSolver s;
        initmatrixsolver(s, 1, k == 1);  // the parallel ordering: nested dissection too
        if (k == 0) s.iparm(2) = ordering_amd;
        solvematrix(s, m, b, x);
        ASSERT_EQ(s.error, 0);
        EXPECT_LT(relative_residual(m, x, b), 1e-13);
        EXPECT_EQ(s.pt.nested_dissection(), k == 1);
        entries[k] = s.pt.factor_entries();
    }
    EXPECT_GT(entries[1], 0);
    EXPECT_LT(entries[1], entries[0]);
}

// Handles analysing at once on two threads (areas solved side by side) order, factorise
// and solve exactly as one handle alone: each thread's solutions of a 30 x 30 grid matrix
// are bit-equal to the lone handle's, with as many factor entries. Truth: the lone solve.
TEST(MatrixSolver, HandlesOnTwoThreadsSolveAsOneAlone) {
    const auto m = grid_newton_matrix(30, 30, 0.4, 0.3, 20);
    const Array1<double> b = ones(900);
    Array1<double> alone(900);
    MatrixSolver lone;
    initmatrixsolver(lone, 1, false);
    solvematrix(lone, m, b, alone);
    ASSERT_EQ(lone.error, 0);
    const int64_t entries = lone.pt.factor_entries();
    int differing = 0;
#pragma omp parallel num_threads(2) reduction(+ : differing)
    for (int k = 0; k < 40; ++k) {
        MatrixSolver s;
        initmatrixsolver(s, 1, k % 2 == 1);
        Array1<double> x(900);
        solvematrix(s, m, b, x);
        if (s.error != 0 || s.pt.factor_entries() != entries || !(x == alone)) ++differing;
    }
    EXPECT_EQ(differing, 0);
}

// A 2D handle's first analysis already allocates through the recycler of the direct-solver
// layer, so that its blocks, freed after a network handle came into use, are never blocks
// of the C library handed to the recycler. Truth: the library's allocation routines after
// the solve (run in a process of its own, as ctest runs each test, nothing else set them).
TEST(MatrixSolver, AllocatesThroughTheRecyclerFromItsFirstAnalysis) {
    const auto m = grid_newton_matrix(4, 4, 0.0, 0.3, 4);
    const Array1<double> b = ones(16);
    Array1<double> x(16);
    MatrixSolver s;
    initmatrixsolver(s, 1, false);
    solvematrix(s, m, b, x);
    ASSERT_EQ(s.error, 0);
    EXPECT_NE(SuiteSparse_config.malloc_func, &std::malloc);
    EXPECT_NE(SuiteSparse_config.free_func, &std::free);
    deallocatematrixsolver(s);
}

// A handle that gives the library's blocks back after a fresh factorisation leaves none
// kept (the blocks its analysis and its growing factors freed), one that keeps them leaves
// some; both give the same solution to the bit, also after a refactorisation with new
// values. Truth: the recycler's kept bytes, and the keeping handle's solutions.
TEST(MatrixSolver, GivesTheFactorBlocksBackAfterAFreshFactorisationWhenAsked) {
    const int32_t n = 3000;
    const auto m = random_system(n, 17u);
    SparseMatrix_d newton;
    softcopystr_d(newton, m);
    for (long k = 1; k <= newton.a.size(); ++k) newton.a(k) = m.a(k) * (1.0 + 0.2 * std::sin(static_cast<double>(k)));
    Array1<double> b(n);
    for (long i = 1; i <= n; ++i) b(i) = std::cos(static_cast<double>(i)) + 1.5;
    struct Case {
        bool give_back;
        bool none_kept;  // after the fresh factorisation
    };
    std::vector<Array1<double>> first, second;
    for (const Case c : {Case{false, false}, Case{true, true}}) {
        factor_blocks_give_back();
        MatrixSolver s;
        initmatrixsolver(s, 1, false);
        s.pt.give_back_after_fresh(c.give_back);
        Array1<double> x(n), y(n);
        solvematrix(s, m, b, x);
        ASSERT_EQ(s.error, 0) << c.give_back;
        EXPECT_EQ(s.pt.counts().factorisations, 1) << c.give_back;
        EXPECT_EQ(factor_blocks_kept() == 0, c.none_kept) << c.give_back;
        solvematrix(s, newton, b, y);  // refactorised with the first pivots
        ASSERT_EQ(s.error, 0) << c.give_back;
        EXPECT_LT(relative_residual(newton, y, b), 1e-10) << c.give_back;
        first.push_back(x);
        second.push_back(y);
        deallocatematrixsolver(s);
    }
    for (long i = 1; i <= n; ++i) {
        ASSERT_EQ(std::memcmp(&first[0](i), &first[1](i), sizeof(double)), 0) << i;
        ASSERT_EQ(std::memcmp(&second[0](i), &second[1](i), sizeof(double)), 0) << i;
    }
    factor_blocks_give_back();
}
