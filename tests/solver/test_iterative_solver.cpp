// The iterative layer of the matrix-solver handle: continuity-like systems of a 2D grid
// solved to the row measure the handle states (truth: a manufactured solution x* with
// b = M x*, and the residual computed here), the direct fallback when the iteration
// cannot converge, the same bits on one and on several threads, the warm start from the
// last solution, and small or unscaled systems left to the direct solve.
#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <limits>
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
// split the rows unevenly, so that rows of a neighbouring range are formed again): on a grid
// whose coarse levels all run on one thread of the team (70 x 60: a first coarse level of
// fewer than 1,024 rows and 8,192 entries, restricted in parallel), on grids whose first
// coarse level runs on the team and the next on one thread (90 x 80: the coarsest, solved
// by its LU; 130 x 120: one smoothed), and on one whose first three coarse levels run on the
// team.
TEST(IterativeSolver, ThreadCountLeavesTheSolutionUnchanged) {
    for (const auto& [nx, ny] : {std::pair<int32_t, int32_t>{70, 60}, {90, 80}, {130, 120}, {260, 250}}) {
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

namespace {

using iterativesolver::CsrView;

// Compressed rows of m, 0-based.
struct Csr0 {
    std::vector<int32_t> ptr, col;
    std::vector<double> val;
    explicit Csr0(const SparseMatrix_d& m) {
        const int32_t n = static_cast<int32_t>(m.ia.size()) - 1;
        for (int32_t i = 1; i <= n + 1; ++i) ptr.push_back(m.ia(i) - 1);
        for (int32_t k = 1; k < m.ia(n + 1); ++k) {
            col.push_back(m.ja(k) - 1);
            val.push_back(m.a(k));
        }
    }
    CsrView view() const { return {static_cast<int32_t>(ptr.size()) - 1, ptr.data(), col.data(), val.data()}; }
};

// The solver's recurrences written plainly, one vector operation after the other on one
// thread: BiCGSTAB right-preconditioned by one V-cycle of mg (applied on one thread), dot
// products summed over blocks of 4096 rows added in block order, the stopping measure
// max |r_i| w_i (NaN counting as infinite), the warm start from x when its residual is the
// smaller, the check of the true residual, the restart from it, the exact rows without
// coupling. The solution into x; returns the iterations.
int32_t plain_bicgstab(const CsrView& a, iterativesolver::Multigrid& mg, iterativesolver::SolveWork& work,
                       const std::vector<double>& b, const std::vector<double>& weight, std::vector<double>& x) {
    const int32_t n = a.n;
    const auto un = static_cast<std::size_t>(n);
    auto measure = [&](const std::vector<double>& r) {
        double m = 0;
        for (std::size_t i = 0; i < un; ++i) {
            const double v = std::fabs(r[i]) * weight[i];
            m = std::max(m, std::isnan(v) ? std::numeric_limits<double>::infinity() : v);
        }
        return m;
    };
    auto dot = [&](const std::vector<double>& u, const std::vector<double>& v) {
        double s = 0;
        for (int32_t lo = 0; lo < n; lo += 4096) {
            double part = 0;
            for (int32_t i = lo; i < std::min(n, lo + 4096); ++i) part += u[static_cast<std::size_t>(i)] * v[static_cast<std::size_t>(i)];
            s += part;
        }
        return s;
    };
    auto product = [&](const std::vector<double>& v, std::vector<double>& y) {
        for (int32_t i = 0; i < n; ++i) {
            double s = 0;
            for (int32_t k = a.ptr[i]; k < a.ptr[i + 1]; ++k) s += a.val[k] * v[static_cast<std::size_t>(a.col[k])];
            y[static_cast<std::size_t>(i)] = s;
        }
    };
    auto residual = [&](std::vector<double>& r) {
        for (int32_t i = 0; i < n; ++i) {
            double s = b[static_cast<std::size_t>(i)];
            for (int32_t k = a.ptr[i]; k < a.ptr[i + 1]; ++k) s -= a.val[k] * x[static_cast<std::size_t>(a.col[k])];
            r[static_cast<std::size_t>(i)] = s;
        }
    };
    auto cycle = [&](const std::vector<double>& v, std::vector<double>& z) {
        const int before = omp_get_max_threads();
        omp_set_num_threads(1);
        mg.apply(a, v.data(), z.data(), work);
        omp_set_num_threads(before);
    };
    std::vector<double> r(un), rhat(un), p(un), v(un), s(un), t(un), phat(un), shat(un);
    bool finite = true;
    for (double xi : x) finite = finite && std::isfinite(xi);
    residual(r);
    const double mb = measure(b), mr = measure(r);
    double m0 = mr;
    if (!(finite && mr < mb)) {
        std::fill(x.begin(), x.end(), 0.0);
        r = b;
        m0 = mb;
    }
    if (m0 <= 1.0) return 0;
    rhat = r;
    double best = m0, rho_old = 1, alpha = 1, omega = 1, rho_next = 0;
    bool have_rho = false, converged = false;
    int32_t since_best = 0, it = 0;
    auto true_residual_converged = [&] {
        residual(r);
        if (measure(r) <= 1.0) return true;
        rhat = r;
        std::fill(v.begin(), v.end(), 0.0);
        std::fill(p.begin(), p.end(), 0.0);
        rho_old = alpha = omega = 1.0;
        return false;
    };
    for (it = 1; it <= 100 && !converged; ++it) {
        const double rho = have_rho ? rho_next : dot(rhat, r);
        have_rho = false;
        if (rho == 0.0 || !std::isfinite(rho)) break;
        if (it == 1) p = r;
        else {
            const double beta = (rho / rho_old) * (alpha / omega);
            for (std::size_t i = 0; i < un; ++i) p[i] = r[i] + beta * (p[i] - omega * v[i]);
        }
        cycle(p, phat);
        product(phat, v);
        const double den = dot(rhat, v);
        if (den == 0.0 || !std::isfinite(den)) break;
        alpha = rho / den;
        for (std::size_t i = 0; i < un; ++i) s[i] = r[i] - alpha * v[i];
        if (measure(s) <= 1.0) {
            for (std::size_t i = 0; i < un; ++i) x[i] += alpha * phat[i];
            converged = true_residual_converged();
            continue;
        }
        cycle(s, shat);
        product(shat, t);
        const double tt = dot(t, t), ts = dot(t, s);
        if (tt == 0.0 || !std::isfinite(tt) || !std::isfinite(ts)) break;
        omega = ts / tt;
        for (std::size_t i = 0; i < un; ++i) {
            x[i] += alpha * phat[i] + omega * shat[i];
            r[i] = s[i] - omega * t[i];
        }
        const double mr2 = measure(r);
        rho_next = dot(rhat, r);
        have_rho = true;
        if (!std::isfinite(mr2)) break;
        if (mr2 <= 1.0) {
            converged = true_residual_converged();
            have_rho = false;
            continue;
        }
        if (mr2 < 0.5 * best) best = mr2, since_best = 0;
        else if (++since_best >= 25) break;
        if (omega == 0.0) break;
        rho_old = rho;
    }
    EXPECT_TRUE(converged);
    for (int32_t i = 0; i < n; ++i) {
        double d = 0;
        bool alone = true;
        for (int32_t k = a.ptr[i]; k < a.ptr[i + 1] && alone; ++k) {
            if (a.col[k] == i) d = a.val[k];
            else alone = a.val[k] == 0.0;
        }
        if (alone && d != 0.0) x[static_cast<std::size_t>(i)] = b[static_cast<std::size_t>(i)] / d;
    }
    return it - 1;
}

}  // namespace

// The solver's passes (the direction and the intermediate residual formed in the first pass
// of the cycle that reads them, the first dot product summed in the pass that sets the
// shadow residual, the warm start and the refresh of a kept hierarchy's
// smoothing in one region, the coarse levels cycled once for the team, the
// smoothing sweeps of a hierarchy that does not coarsen) give the bits of the recurrences
// written plainly (plain_bicgstab, on one thread), on one, three, four and seven threads
// (seven: more than the processors of most machines the tests run on, so that threads start
// late and what is left of their shares of a loop is taken by the others): a first
// solve from 0 on a hierarchy built for it, then a second system of the same matrix from the
// first solution on the kept hierarchy. On the first grid the first coarse level runs on the
// team and the levels below on one thread of it; on the second every coarse level runs on one
// thread, after the fine level's first pass; the third grid's connections are all weak
// (a large plan area on the diagonal), so its hierarchy is the fine level alone, smoothed by
// sweeps.
TEST(IterativeSolver, PassesGiveTheBitsOfThePlainRecurrences) {
    struct Case {
        int32_t nx, ny;
        double area, drift;
        int32_t min_levels, max_levels;
        double tol;  // the residual per unit area accepted in a row
    };
    for (const Case& g : {Case{260, 250, 25.0, 0.2, 3, 20, 1e-6}, Case{90, 80, 25.0, 0.2, 2, 20, 1e-6},
                          Case{100, 100, 20000.0, 0.1, 1, 1, 1e-13}}) {
        const int32_t n = g.nx * g.ny;
        SCOPED_TRACE(n);
        const SparseMatrix_d m = grid_matrix(g.nx, g.ny, g.area, g.drift);
        const Csr0 c(m);
        const CsrView a = c.view();
        const Array1<double> xs = manufactured(n);
        Array1<double> xs2(n);
        for (int32_t i = 1; i <= n; ++i) xs2(i) = xs(i) + 0.02 * std::sin(0.05 * i);
        std::vector<std::vector<double>> rhs;
        for (const Array1<double>* x : std::vector<const Array1<double>*>{&xs, &xs2}) {
            const Array1<double> b = product(m, *x);
            rhs.emplace_back(b.data(), b.data() + n);
        }
        const std::vector<double> weight(static_cast<std::size_t>(n), 1.0 / (g.tol * g.area));
        // the plain recurrences on a hierarchy of the same values
        iterativesolver::Multigrid mg;
        iterativesolver::SolveWork work;
        ASSERT_TRUE(mg.setup(a, work));
        ASSERT_GE(mg.levels(), g.min_levels);
        ASSERT_LE(mg.levels(), g.max_levels);
        std::vector<std::vector<double>> plain;
        std::vector<int32_t> plain_iterations;
        std::vector<double> x(static_cast<std::size_t>(n), 0.0);
        for (const auto& b : rhs) {
            plain_iterations.push_back(plain_bicgstab(a, mg, work, b, weight, x));
            plain.push_back(x);
        }
        ASSERT_GE(plain_iterations[0], 1);
        ASSERT_GE(plain_iterations[1], 1);
        const int before = omp_get_max_threads();
        for (const int threads : {1, 3, 4, 7}) {
            SCOPED_TRACE(threads);
            omp_set_num_threads(threads);
            iterativesolver::Krylov k;
            k.reserve(n, a.ptr[n]);
            k.set_pattern(n, a.ptr, a.col);
            std::vector<double> y(static_cast<std::size_t>(n), 0.0);
            for (std::size_t s = 0; s < rhs.size(); ++s) {
                const iterativesolver::KrylovResult res = k.solve(a.val, rhs[s].data(), y.data(), weight.data());
                EXPECT_EQ(res.status, iterativesolver::KrylovStatus::converged);
                EXPECT_EQ(res.rebuilt, s == 0);
                EXPECT_EQ(res.iterations, plain_iterations[s]);
                for (std::size_t i = 0; i < y.size(); ++i) ASSERT_EQ(y[i], plain[s][i]) << s << " " << i;
            }
        }
        omp_set_num_threads(before);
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
