// The iterative layer of the matrix-solver handle: continuity-like systems of a 2D grid
// solved to the row measure the handle states (truth: a manufactured solution x* with
// b = M x*, and the residual computed here), the direct fallback when the iteration
// cannot converge, the same bits on one and on several threads, the warm start from the
// last solution, and small or unscaled systems left to the direct solve.
#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "solver/iterative_solver.h"
#include "solver/matrix_solver.h"
#include "test_util.h"

using namespace wep;
using namespace wep::matrices;
using namespace wep::matrixsolver;

namespace {

// The Newton matrix of an nx x ny grid of cells of plan area `area` (ft^2): face
// conductances k (a smooth field, some faces dry with 0) between neighbours, upwinded by
// `drift` (an unsymmetric part, as the shallow-water rows have), plus the plan area on the
// diagonal; a dry corner block of cells has no flowing face.
SparseMatrix_d grid_matrix(int32_t nx, int32_t ny, double area, double drift) {
    const int32_t n = nx * ny;
    SparseMatrix_d m;
    hardallocatematrix_d(m, n, 5 * n);
    auto id = [&](int32_t i, int32_t j) { return j * nx + i + 1; };
    auto conductance = [&](int32_t i, int32_t j) {
        if (i < 4 && j < 4) return 0.0;  // dry block
        return 500.0 * (1.5 + std::sin(0.3 * i) * std::cos(0.2 * j));
    };
    int32_t v = 1;
    for (int32_t j = 0; j < ny; ++j)
        for (int32_t i = 0; i < nx; ++i) {
            const int32_t row = id(i, j);
            m.ia(row) = v;
            struct Nb {
                int32_t c;
                double k;
            };
            std::vector<Nb> nb;
            const double ki = conductance(i, j);
            if (j > 0) nb.push_back({id(i, j - 1), std::min(ki, conductance(i, j - 1))});
            if (i > 0) nb.push_back({id(i - 1, j), std::min(ki, conductance(i - 1, j)) * (1.0 + drift)});
            if (i + 1 < nx) nb.push_back({id(i + 1, j), std::min(ki, conductance(i + 1, j)) * (1.0 - drift)});
            if (j + 1 < ny) nb.push_back({id(i, j + 1), std::min(ki, conductance(i, j + 1))});
            double diag = area;
            for (const Nb& b : nb) diag += b.k;
            bool placed = false;
            for (const Nb& b : nb) {
                if (!placed && b.c > row) {
                    m.ja(v) = row, m.a(v++) = diag;
                    placed = true;
                }
                m.ja(v) = b.c, m.a(v++) = -b.k;
            }
            if (!placed) m.ja(v) = row, m.a(v++) = diag;
        }
    m.ia(n + 1) = v;
    return m;
}

Array1<double> product(const SparseMatrix_d& m, const Array1<double>& x) {
    Array1<double> y(x.size());
    for (long i = 1; i <= x.size(); ++i) {
        long double s = 0;
        for (int32_t k = m.ia(i); k < m.ia(i + 1); ++k) s += static_cast<long double>(m.a(k)) * x(m.ja(k));
        y(i) = static_cast<double>(s);
    }
    return y;
}

// A manufactured surface correction (ft).
Array1<double> manufactured(int32_t n) {
    Array1<double> x(n);
    for (int32_t i = 1; i <= n; ++i) x(i) = 0.3 * std::sin(0.01 * i) + 0.05 * std::cos(0.37 * i);
    return x;
}

// The handle's residual scale over n cells of plan area `area`.
struct Scale {
    double tol = 0.01;
    Array1<double> wet, inv;
    Scale(int32_t n, double area) : wet(n), inv(n) {
        wet.fill(area);
        inv.fill(1.0 / area);
    }
    void apply(MatrixSolver& s) { setresidualscale(s, ResidualScale{&tol, &wet, &inv, nullptr}); }
};

// max_i |b - M x|_i / area: the Newton measure of the linear residual.
double residual_per_area(const SparseMatrix_d& m, const Array1<double>& x, const Array1<double>& b, double area) {
    const Array1<double> mx = product(m, x);
    double r = 0;
    for (long i = 1; i <= b.size(); ++i) r = std::max(r, std::fabs(b(i) - mx(i)) / area);
    return r;
}

}  // namespace

// Symmetric and unsymmetric grids of 3,600 cells: the handle solves them iteratively (no
// factorisation), to a residual per unit area within share x tol, and so to x* within the
// error that residual allows.
TEST(IterativeSolver, GridSystemsMeetTheNewtonMeasure) {
    for (const double drift : {0.0, 0.3}) {
        SCOPED_TRACE(drift);
        const int32_t nx = 60, ny = 60, n = nx * ny;
        const double area = 100.0;
        const SparseMatrix_d m = grid_matrix(nx, ny, area, drift);
        const Array1<double> xs = manufactured(n);
        const Array1<double> b = product(m, xs);
        MatrixSolver s;
        initmatrixsolver(s, 1, false);
        Scale sc(n, area);
        sc.apply(s);
        Array1<double> x(n);
        x.fill(0.0);
        solvematrix(s, m, b, x);
        ASSERT_EQ(s.error, 0);
        EXPECT_EQ(s.pt.counts().iterative, 1);
        EXPECT_EQ(s.pt.counts().fallbacks, 0);
        EXPECT_EQ(s.pt.counts().factorisations, 0);
        EXPECT_EQ(s.pt.counts().analyses, 0);  // the symbolic analysis is never needed
        EXPECT_GE(s.pt.counts().iterations, 1);
        EXPECT_LE(residual_per_area(m, x, b, area), ResidualScale{}.share * sc.tol);
        double err = 0;
        for (int32_t i = 1; i <= n; ++i) err = std::max(err, std::fabs(x(i) - xs(i)));
        EXPECT_LT(err, 1e-3 * sc.tol);
        // the dry block's rows have no flowing face: their exact values b_i / m_ii
        EXPECT_EQ(x(1), b(1) / m.a(1));
    }
}

// The last solution starts the next solve: the same system again needs no iteration.
TEST(IterativeSolver, SameSystemAgainStartsFromTheLastSolution) {
    const int32_t n = 3600;
    const SparseMatrix_d m = grid_matrix(60, 60, 100.0, 0.1);
    const Array1<double> b = product(m, manufactured(n));
    MatrixSolver s;
    initmatrixsolver(s, 1, false);
    Scale sc(n, 100.0);
    sc.apply(s);
    Array1<double> x(n);
    x.fill(0.0);
    solvematrix(s, m, b, x);
    const int64_t first = s.pt.counts().iterations;
    const Array1<double> x1 = x;
    solvematrix(s, m, b, x);
    EXPECT_EQ(s.error, 0);
    EXPECT_EQ(s.pt.counts().iterative, 2);
    EXPECT_EQ(s.pt.counts().iterations, first);
    for (int32_t i = 1; i <= n; ++i) ASSERT_EQ(x(i), x1(i)) << i;
}

// Two handles that share their iterative work and hierarchy storage, solving grids of two
// sizes in turn: each solve converges without the direct solve, meets the measure, builds
// its own hierarchy anew after the other handle built over it, and so takes the iterations
// and gives the bits of the first solve of the same system from the same start (a handle
// that cycled on the other's levels would need more, or fail and start again).
TEST(IterativeSolver, HandlesSharingTheHierarchyStorageEachBuildTheirOwn) {
    struct Sys {
        int32_t nx, ny;
        double area, drift;
    };
    const Sys sys[2] = {{60, 60, 100.0, 0.1}, {70, 50, 25.0, 0.2}};
    MatrixSolver s[2];
    initmatrixsolver(s[0], 1, false);
    initmatrixsolver(s[1], 1, true);
    sharematrixsolverwork(s[1], s[0]);
    std::vector<SparseMatrix_d> m;
    std::vector<Array1<double>> b, first;
    int64_t first_iterations[2] = {0, 0};
    std::vector<Scale> sc;
    for (int k = 0; k < 2; ++k) {
        const int32_t n = sys[k].nx * sys[k].ny;
        m.push_back(grid_matrix(sys[k].nx, sys[k].ny, sys[k].area, sys[k].drift));
        b.push_back(product(m[k], manufactured(n)));
        sc.emplace_back(n, sys[k].area);
    }
    for (int k = 0; k < 2; ++k) sc[k].apply(s[k]);
    for (int round = 0; round < 2; ++round)
        for (int k = 0; k < 2; ++k) {
            SCOPED_TRACE("round " + std::to_string(round) + ", handle " + std::to_string(k));
            Array1<double> x(b[k].size());
            x.fill(0.0);
            const int64_t before = s[k].pt.counts().iterations;
            solvematrix(s[k], m[k], b[k], x);
            const int64_t iterations = s[k].pt.counts().iterations - before;
            ASSERT_EQ(s[k].error, 0);
            EXPECT_EQ(s[k].pt.counts().fallbacks, 0);
            EXPECT_EQ(s[k].pt.counts().hierarchies, round + 1);
            EXPECT_LE(residual_per_area(m[k], x, b[k], sys[k].area), ResidualScale{}.share * sc[k].tol);
            if (round == 0) {
                first.push_back(x);
                first_iterations[k] = iterations;
                continue;
            }
            EXPECT_EQ(iterations, first_iterations[k]);
            for (long i = 1; i <= x.size(); ++i) ASSERT_EQ(x(i), first[static_cast<std::size_t>(k)](i)) << i;
        }
}

// Systems the iteration cannot bring to the measure go to the direct solve, whose answer
// is returned: rows that need pivoting (no diagonal entry: no smoother, no hierarchy), and
// a grid system whose iteration limit is too short. Truth: x* to direct-solve accuracy.
TEST(IterativeSolver, UnconvergedSolvesFallBackToTheDirectSolve) {
    const int32_t nx = 60, ny = 60, n = nx * ny;
    struct Case {
        const char* name;
        bool swap_rows;  // pairs of rows exchanged: zero diagonal entries
        int32_t max_iterations;
    };
    for (const Case& c : {Case{"pivoting needed", true, 100}, Case{"iteration limit", false, 1}}) {
        SCOPED_TRACE(c.name);
        SparseMatrix_d g = grid_matrix(nx, ny, 1.0, 0.0);
        SparseMatrix_d m = g;
        if (c.swap_rows) {
            // rows 2k-1 and 2k exchanged, columns kept ascending: the row of cell 2k-1 now
            // holds the entries of cell 2k (whose diagonal is column 2k)
            std::vector<std::vector<std::pair<int32_t, double>>> rows(static_cast<std::size_t>(n));
            for (int32_t i = 1; i <= n; ++i) {
                const int32_t from = i % 2 == 1 ? std::min(i + 1, n) : i - 1;
                for (int32_t k = g.ia(from); k < g.ia(from + 1); ++k)
                    rows[static_cast<std::size_t>(i - 1)].emplace_back(g.ja(k), g.a(k));
            }
            int32_t v = 1;
            for (int32_t i = 1; i <= n; ++i) {
                m.ia(i) = v;
                for (const auto& e : rows[static_cast<std::size_t>(i - 1)]) m.ja(v) = e.first, m.a(v++) = e.second;
            }
            m.ia(n + 1) = v;
        }
        const Array1<double> xs = manufactured(n);
        const Array1<double> b = product(m, xs);
        MatrixSolver s;
        initmatrixsolver(s, 1, false);
        Scale sc(n, 1.0);
        sc.tol = 1e-9;  // a demanding measure: one iteration cannot meet it
        sc.apply(s);
        s.krylov.max_iterations = c.max_iterations;
        Array1<double> x(n);
        x.fill(0.0);
        solvematrix(s, m, b, x);
        ASSERT_EQ(s.error, 0);
        EXPECT_EQ(s.pt.counts().fallbacks, 1);
        EXPECT_EQ(s.pt.counts().analyses, 1);
        double err = 0;
        for (int32_t i = 1; i <= n; ++i) err = std::max(err, std::fabs(x(i) - xs(i)));
        EXPECT_LT(err, 1e-10);
    }
}

// One, three and four threads give the same bits (ordered sums, one thread per row; three
// split the rows unevenly, so that rows of a neighbouring range are formed again): on grids
// whose coarse levels run on one thread of the team (restricted in parallel), and on one
// whose first coarse level, of more than 65,536 entries, runs on the team as well.
TEST(IterativeSolver, ThreadCountLeavesTheSolutionUnchanged) {
    for (const auto& [nx, ny] : {std::pair<int32_t, int32_t>{90, 80}, {130, 120}, {260, 250}}) {
        SCOPED_TRACE(std::to_string(nx) + " x " + std::to_string(ny));
        const int32_t n = nx * ny;
        const SparseMatrix_d m = grid_matrix(nx, ny, 25.0, 0.2);
        const Array1<double> b = product(m, manufactured(n));
        std::vector<Array1<double>> sols;
        const int before = omp_get_max_threads();
        for (const int threads : {1, 3, 4}) {
            omp_set_num_threads(threads);
            MatrixSolver s;
            initmatrixsolver(s, threads, false);
            Scale sc(n, 25.0);
            sc.apply(s);
            Array1<double> x(n);
            x.fill(0.0);
            solvematrix(s, m, b, x);
            EXPECT_EQ(s.error, 0);
            EXPECT_EQ(s.pt.counts().fallbacks, 0);
            EXPECT_EQ(s.pt.counts().iterative, 1);
            sols.push_back(x);
        }
        omp_set_num_threads(before);
        for (std::size_t t = 1; t < sols.size(); ++t)
            for (int32_t i = 1; i <= n; ++i) ASSERT_EQ(sols[0](i), sols[t](i)) << t << " " << i;
    }
}

TEST(IterativeSolver, SmallOrUnscaledSystemsAreSolvedDirectly) {
    struct Case {
        int32_t nx, ny;
        bool scaled;
    };
    for (const Case& c : {Case{20, 20, true}, Case{60, 60, false}}) {
        const int32_t n = c.nx * c.ny;
        SCOPED_TRACE(n);
        const SparseMatrix_d m = grid_matrix(c.nx, c.ny, 100.0, 0.0);
        const Array1<double> b = product(m, manufactured(n));
        MatrixSolver s;
        initmatrixsolver(s, 1, false);
        Scale sc(n, 100.0);
        if (c.scaled) sc.apply(s);
        Array1<double> x(n);
        solvematrix(s, m, b, x);
        EXPECT_EQ(s.error, 0);
        EXPECT_EQ(s.pt.counts().iterative, 0);
        EXPECT_EQ(s.pt.counts().factorisations, 1);
    }
}
