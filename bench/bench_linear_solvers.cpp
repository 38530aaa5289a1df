// Linear solvers on stored Newton systems of 2D runs (files written by bench_q2d_floodplain
// with WEP_BENCH_DUMP, layout in linear_systems.h): for each system the candidates below,
// their set-up and solution times, iterations and stored entries, and the accuracy of the
// iterative solutions against the direct one.
//
//   klu      the engine's direct handle: analysis (nested dissection) and first
//            factorisation as set-up; a refactorisation with the kept pivots and a solution
//            as the cost of one Newton step in a run
//   amg      the engine's iterative layer (multigrid-preconditioned BiCGSTAB): the hierarchy
//            built (set-up) and the solve on it; "amg_kept": the solve on a hierarchy built
//            from the previous system of the same size (the hierarchy kept between Newton
//            steps, as the layer does)
//   eigen    (when built with Eigen) BiCGSTAB with Eigen's incomplete LU (threshold 1e-3,
//            fill 10) and with its diagonal preconditioner, to the same stopping measure
//   handle   the matrix-solver handle as the engine calls it (the layer's choice, fallback
//            included)
//
// Stopping measure of the iterative solutions: max_i |r_i| / (eps tol s_i) <= 1, s_i the
// plan area that row i's Newton residual is divided by (at least 1/100 of the cell's whole
// area; the diagonal entry for boundary rows), tol the run's Newton tolerance, eps the
// layer's share (matrixsolver::iterative_share; WEP_BENCH_SHARE=e sets another, e.g. the
// diffusion-wave rows' matrixsolver::iterative_share_diffusion_wave).
//
// Output: one line per system and candidate: file, n, nnz, symmetric (largest |m_ij - m_ji|
// over |m_ii|), setup_ms, solve_ms, iterations, entries (stored factor or hierarchy
// entries), err (largest |x - x_direct| / tol), measure.
//
// Run: OMP_NUM_THREADS=T taskset -c CORES build/<dir>/bench_linear_solvers [--reps R] FILE...
// Not part of the tests.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#ifdef WEP_BENCH_EIGEN
#include <Eigen/IterativeLinearSolvers>
#include <Eigen/SparseCore>
#endif

#include "linear_systems.h"
#include "solver/iterative_solver.h"
#include "solver/matrix_solver.h"

namespace {

using clock_type = std::chrono::steady_clock;
double ms_since(clock_type::time_point t0) {
    return std::chrono::duration<double, std::milli>(clock_type::now() - t0).count();
}

struct Row {
    std::string name;
    double setup_ms = 0, solve_ms = 0, iterations = 0, entries = 0, err = 0, measure = 0;
};

void print(const std::string& file, const bench_systems::LinearSystem& s, double asym, const Row& r) {
    std::printf("%-28s %-10s n=%8d nnz=%9d asym=%8.1e setup_ms=%9.2f solve_ms=%9.2f it=%5.1f entries=%10.0f "
                "err=%8.1e measure=%6.2f\n",
                file.c_str(), r.name.c_str(), s.n, s.nnz(), asym, r.setup_ms, r.solve_ms, r.iterations, r.entries,
                r.err, r.measure);
    std::fflush(stdout);
}

wep::matrices::SparseMatrix_d to_matrix(const bench_systems::LinearSystem& s) {
    wep::matrices::SparseMatrix_d m;
    wep::matrices::hardallocatematrix_d(m, s.n, s.nnz());
    for (int32_t i = 1; i <= s.n + 1; ++i) m.ia(i) = s.ia[static_cast<std::size_t>(i - 1)];
    for (int32_t k = 1; k <= s.nnz(); ++k) {
        m.ja(k) = s.ja[static_cast<std::size_t>(k - 1)];
        m.a(k) = s.a[static_cast<std::size_t>(k - 1)];
    }
    return m;
}

// Largest |m_ij - m_ji| / |m_ii| over the stored entries (the pattern is symmetric).
double asymmetry(const bench_systems::LinearSystem& s) {
    double worst = 0;
    auto find = [&](int32_t i, int32_t j) {
        for (int32_t k = s.ia[static_cast<std::size_t>(i)] - 1; k < s.ia[static_cast<std::size_t>(i) + 1] - 1; ++k)
            if (s.ja[static_cast<std::size_t>(k)] - 1 == j) return s.a[static_cast<std::size_t>(k)];
        return std::nan("");
    };
    for (int32_t i = 0; i < s.n; ++i) {
        const double d = std::abs(find(i, i));
        for (int32_t k = s.ia[static_cast<std::size_t>(i)] - 1; k < s.ia[static_cast<std::size_t>(i) + 1] - 1; ++k) {
            const int32_t j = s.ja[static_cast<std::size_t>(k)] - 1;
            const double t = find(j, i);
            const double e = std::isnan(t) ? 1.0 : std::abs(s.a[static_cast<std::size_t>(k)] - t) / d;
            worst = std::max(worst, e);
        }
    }
    return worst;
}

}  // namespace

int main(int argc, char** argv) {
    int reps = 3;
    std::vector<std::string> files;
    for (int k = 1; k < argc; ++k) {
        if (std::strcmp(argv[k], "--reps") == 0 && k + 1 < argc) reps = std::atoi(argv[++k]);
        else files.push_back(argv[k]);
    }
    namespace ms = wep::matrixsolver;
    namespace it = wep::iterativesolver;
    std::vector<double> prev_a;  // the previous system's values, for the kept hierarchy
    std::vector<int32_t> prev_ia, prev_ja;
    for (const std::string& path : files) {
        bench_systems::LinearSystem s;
        if (!bench_systems::read_system(path, s)) {
            std::fprintf(stderr, "%s: not a stored system\n", path.c_str());
            continue;
        }
        const std::string file = path.substr(path.find_last_of('/') + 1);
        const std::size_t n = static_cast<std::size_t>(s.n);
        const double asym = asymmetry(s);
        const wep::matrices::SparseMatrix_d m = to_matrix(s);
        wep::Array1<double> b(s.n), x(s.n), xd(s.n);
        for (int32_t i = 1; i <= s.n; ++i) b(i) = s.b[static_cast<std::size_t>(i - 1)];

        // ---- the direct handle
        Row klu{"klu"};
        {
            ms::SparseLU lu;
            auto t0 = clock_type::now();
            lu.analyse(m, s.n, ms::ordering_nested_dissection);
            lu.factor_and_solve(m, b, xd);
            klu.setup_ms = ms_since(t0);
            klu.solve_ms = 1e300;
            for (int r = 0; r < reps; ++r) {
                t0 = clock_type::now();
                lu.factor_and_solve(m, b, xd);
                klu.solve_ms = std::min(klu.solve_ms, ms_since(t0));
            }
            klu.entries = static_cast<double>(lu.factor_entries());
        }
        print(file, s, asym, klu);

        // the weights of the stopping measure
        const double share = std::getenv("WEP_BENCH_SHARE") ? std::atof(std::getenv("WEP_BENCH_SHARE")) : ms::ResidualScale{}.share;
        std::vector<double> w(n);
        for (std::size_t i = 0; i < n; ++i) {
            double diag = 0;
            for (int32_t k = s.ia[i] - 1; k < s.ia[i + 1] - 1; ++k)
                if (s.ja[static_cast<std::size_t>(k)] == static_cast<int32_t>(i) + 1) diag = s.a[static_cast<std::size_t>(k)];
            w[i] = ms::row_weight(s.area[i], s.bdry[i] != 0 ? 0.0 : s.geo_area[i], diag, s.tol_inner, share);
        }
        std::vector<int32_t> ptr(n + 1), col(s.ja.size());
        for (std::size_t i = 0; i <= n; ++i) ptr[i] = s.ia[i] - 1;
        for (std::size_t k = 0; k < col.size(); ++k) col[k] = s.ja[k] - 1;
        auto error_of = [&](const double* xs) {
            double e = 0;
            for (std::size_t i = 0; i < n; ++i) e = std::max(e, std::abs(xs[i] - xd(static_cast<int32_t>(i + 1))));
            return e / s.tol_inner;
        };

        // ---- the multigrid-preconditioned Krylov solver
        {
            Row amg{"amg"};
            it::Krylov kr;
            kr.set_pattern(s.n, ptr.data(), col.data());
            it::CsrView view{s.n, ptr.data(), col.data(), s.a.data()};
            it::Multigrid probe;
            it::SolveWork probe_work;
            auto t0 = clock_type::now();
            amg.setup_ms = 1e300;
            for (int r = 0; r < reps; ++r) {
                t0 = clock_type::now();
                probe.setup(view, probe_work);
                amg.setup_ms = std::min(amg.setup_ms, ms_since(t0));
            }
            std::vector<double> xi(n, 0.0);
            it::KrylovResult res;
            double total = 1e300;
            for (int r = 0; r < reps; ++r) {
                std::fill(xi.begin(), xi.end(), 0.0);
                kr.drop_hierarchy();
                t0 = clock_type::now();
                res = kr.solve(s.a.data(), s.b.data(), xi.data(), w.data());
                total = std::min(total, ms_since(t0));
            }
            amg.solve_ms = total - amg.setup_ms;
            amg.iterations = res.iterations;
            amg.entries = static_cast<double>(kr.multigrid().stored_entries());
            amg.err = error_of(xi.data());
            amg.measure = res.measure;
            if (res.status != it::KrylovStatus::converged) amg.name = "amg_FAIL" + std::to_string(static_cast<int>(res.status));
            print(file, s, asym, amg);
            // on the hierarchy of the previous system of this size
            if (prev_ia.size() == n + 1) {
                Row kept{"amg_kept"};
                it::Krylov k2;
                std::vector<int32_t> pp(n + 1), pc(prev_ja.size());
                for (std::size_t i = 0; i <= n; ++i) pp[i] = prev_ia[i] - 1;
                for (std::size_t k = 0; k < pc.size(); ++k) pc[k] = prev_ja[k] - 1;
                if (pp == ptr && pc == col) {
                    std::vector<double> wk(n, 1e300), xk(n, 0.0);
                    k2.set_pattern(s.n, ptr.data(), col.data());
                    k2.solve(prev_a.data(), s.b.data(), xk.data(), wk.data());  // builds the hierarchy
                    total = 1e300;
                    for (int r = 0; r < reps; ++r) {
                        std::fill(xi.begin(), xi.end(), 0.0);
                        t0 = clock_type::now();
                        res = k2.solve(s.a.data(), s.b.data(), xi.data(), w.data());
                        total = std::min(total, ms_since(t0));
                    }
                    kept.solve_ms = total;
                    kept.iterations = res.iterations;
                    kept.err = error_of(xi.data());
                    kept.measure = res.measure;
                    print(file, s, asym, kept);
                }
            }
        }

#ifdef WEP_BENCH_EIGEN
        // ---- Eigen's BiCGSTAB, incomplete LU and diagonal preconditioners
        {
            using SpMat = Eigen::SparseMatrix<double, Eigen::RowMajor>;
            std::vector<Eigen::Triplet<double>> trip;
            for (std::size_t i = 0; i < n; ++i)
                for (int32_t k = ptr[i]; k < ptr[i + 1]; ++k)
                    trip.emplace_back(static_cast<int>(i), col[static_cast<std::size_t>(k)],
                                      s.a[static_cast<std::size_t>(k)]);
            SpMat A(s.n, s.n);
            A.setFromTriplets(trip.begin(), trip.end());
            Eigen::Map<const Eigen::VectorXd> bv(s.b.data(), s.n);
            auto run = [&](auto& solver, const char* name) {
                Row e{name};
                auto t0 = clock_type::now();
                solver.compute(A);
                e.setup_ms = ms_since(t0);
                // Eigen stops on ||r|| / ||b||: tightened until our measure holds
                Eigen::VectorXd xe;
                double tolr = 1e-2;
                double meas = 1e300;
                int iters = 0;
                double solve_ms = 0;
                for (int tries = 0; tries < 12 && meas > 1.0; ++tries, tolr *= 0.1) {
                    solver.setTolerance(tolr);
                    solver.setMaxIterations(1000);
                    t0 = clock_type::now();
                    xe = solver.solve(bv);
                    solve_ms = ms_since(t0);
                    iters = static_cast<int>(solver.iterations());
                    const Eigen::VectorXd r = bv - A * xe;
                    meas = 0;
                    for (std::size_t i = 0; i < n; ++i) meas = std::max(meas, std::abs(r(static_cast<int>(i))) * w[i]);
                }
                e.solve_ms = solve_ms;
                e.iterations = iters;
                e.err = error_of(xe.data());
                e.measure = meas;
                print(file, s, asym, e);
            };
            Eigen::BiCGSTAB<SpMat, Eigen::IncompleteLUT<double>> ilut;
            ilut.preconditioner().setDroptol(1e-3);
            ilut.preconditioner().setFillfactor(10);
            run(ilut, "eigen_ilut");
            Eigen::BiCGSTAB<SpMat, Eigen::DiagonalPreconditioner<double>> diag;
            run(diag, "eigen_diag");
        }
#endif

        // ---- the handle as the engine calls it
        {
            Row h{"handle"};
            ms::MatrixSolver hs;
            ms::initmatrixsolver(hs, 1, false);
            ms::ResidualScale scale;
            scale.share = share;
            scale.newton_tol = &s.tol_inner;
            wep::Array1<double> area(s.n), inv(s.n);
            for (int32_t i = 1; i <= s.n; ++i) {
                area(i) = s.area[static_cast<std::size_t>(i - 1)];
                const double g = s.geo_area[static_cast<std::size_t>(i - 1)];
                inv(i) = s.bdry[static_cast<std::size_t>(i - 1)] != 0 || g <= 0 ? 0.0 : 1.0 / g;
            }
            scale.cell_area = &area;
            scale.cell_inv_area = &inv;
            ms::setresidualscale(hs, scale);
            x.fill(0.0);
            auto t0 = clock_type::now();
            ms::solvematrix(hs, m, b, x);
            h.setup_ms = ms_since(t0);
            h.solve_ms = 1e300;
            for (int r = 0; r < reps; ++r) {
                x.fill(0.0);
                t0 = clock_type::now();
                ms::solvematrix(hs, m, b, x);
                h.solve_ms = std::min(h.solve_ms, ms_since(t0));
            }
            h.iterations = static_cast<double>(hs.pt.counts().iterations) / (reps + 1);
            h.err = error_of(x.data());
            h.entries = static_cast<double>(hs.pt.counts().fallbacks);
            if (hs.error != 0) h.name = "handle_ERR";
            print(file, s, asym, h);
        }
        prev_a = s.a;
        prev_ia = s.ia;
        prev_ja = s.ja;
    }
    return 0;
}
