// The direct solver handle over KLU: analysis kept per structure, numeric
// factorisation (pivots reused while they fit) and one solution per call, NaN
// solutions on failure.
#include "solver/matrix_solver.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>

#include <cholmod.h>
#include <klu.h>
#include "core/state_reset.h"
#include "solver/loop_chunk.h"

namespace wep::matrixsolver {

namespace {
void fill_nan(matrices::VecView<double> x) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (long i = 1; i <= x.size(); ++i) x(i) = nan;
}

// Smallest ratio of the smallest to the largest pivot of a regular matrix.
constexpr double singular_rcond = 1e-14;
// Reused pivots are kept while their ratio stays within this factor of the ratio of
// the last fresh factorisation.
constexpr double refactor_rcond_drop = 1e-3;

// Default parameters of a handle of a real unsymmetric matrix.
constexpr int32_t default_ordering = ordering_nested_dissection;  // iparm(2) by default

// Serialises the nested-dissection orderings of the process. METIS draws its random
// choices (matchings, initial bisections) from the C library's rand(), one sequence for
// the whole process, seeded afresh at the start of each ordering: two orderings running
// at once (areas solved side by side) would draw from one interleaved sequence, and each
// would get another permutation, other pivots and other round-off than the same area
// solved alone. One ordering at a time, each seeded at its start, gives every pattern
// the same permutation whatever else the process is doing.
std::mutex metis_lock;

// Nested-dissection ordering of the pattern of A + A^T (A: n x n, 0-based compressed
// columns Ap, Ai) into perm; KLU's ordering hook. Returns 1, or 0 when the ordering failed
// (KLU then reports the analysis as failed, and the caller orders by AMD instead).
int nested_dissection_order(int n, int* ap, int* ai, int* perm, klu_common* /*common*/) {
    cholmod_common cc;
    if (cholmod_start(&cc) != 1) return 0;
    cc.print = 0;
    cc.error_handler = nullptr;
    int ok = 0;
    cholmod_sparse* a = cholmod_allocate_sparse(static_cast<std::size_t>(n), static_cast<std::size_t>(n),
                                                static_cast<std::size_t>(ap[n]), 1, 1, 0, CHOLMOD_PATTERN, &cc);
    cholmod_sparse* at = nullptr;
    cholmod_sparse* sym = nullptr;
    if (a != nullptr) {
        std::copy(ap, ap + n + 1, static_cast<int*>(a->p));
        std::copy(ai, ai + ap[n], static_cast<int*>(a->i));
        at = cholmod_transpose(a, 0, &cc);
    }
    if (at != nullptr) sym = cholmod_add(a, at, nullptr, nullptr, 0, 0, &cc);
    if (sym != nullptr) {
        sym->stype = 1;  // symmetric, the upper part holds the pattern
        const std::lock_guard<std::mutex> hold(metis_lock);
        ok = cholmod_metis(sym, nullptr, 0, 1, perm, &cc) == 1 ? 1 : 0;
    }
    cholmod_free_sparse(&sym, &cc);
    cholmod_free_sparse(&at, &cc);
    cholmod_free_sparse(&a, &cc);
    cholmod_finish(&cc);
    return ok;
}

// The pivot ratio of a factorisation that succeeded; 0 when it failed.
double pivot_ratio(klu_symbolic* sym, klu_numeric* num, klu_common* common) {
    if (common->status != KLU_OK || klu_rcond(sym, num, common) != 1) return 0.0;
    return common->rcond;
}
}  // namespace

namespace {
// p holds at least need elements: allocated anew only when its capacity is short.
template <class T>
void reserve_storage(std::unique_ptr<T[]>& p, std::size_t& cap, std::size_t need) {
    if (p && cap >= need) return;
    p = std::make_unique<T[]>(need);
    cap = need;
}
}  // namespace

SparseLU::SparseLU() = default;
SparseLU::~SparseLU() { release(); }

// The pattern and right-hand-side arrays are work storage: kept by a release, so that a
// handle analysed again (a partial grid adopted anew) allocates them only when they grow.
void SparseLU::release() {
    klu_.release();
    n_ = 0;
    nnz_ = 0;
    fresh_rcond_ = 0;
}

void SparseLU::reserve(int32_t n, int32_t nnz) {
    if (n < 1) return;
    reserve_storage(ap_, ap_cap_, static_cast<std::size_t>(n) + 1);
    reserve_storage(ai_, ai_cap_, static_cast<std::size_t>(std::max(nnz, 1)));
    reserve_storage(xx_, xx_cap_, static_cast<std::size_t>(n));
}

int64_t SparseLU::factor_entries() const {
    const auto* num = static_cast<const klu_numeric*>(klu_.numeric());
    return num == nullptr ? 0 : static_cast<int64_t>(num->lnz) + num->unz;
}

int32_t SparseLU::analyse(const matrices::SparseMatrix<double>& m, int32_t n, int32_t ordering, bool defer) {
    release();
    // Rows 1..n: ia(1) = 1, non-decreasing row pointers inside the column indices and
    // the values, and each row's columns strictly ascending in 1..n (they become the
    // sorted row indices of one column of the transpose).
    if (n < 1 || m.ia.size() < static_cast<long>(n) + 1 || m.ia(1) != 1) return -1;
    for (int32_t i = 1; i <= n; ++i)
        if (m.ia(i + 1) < m.ia(i)) return -1;
    const int32_t nnz = m.ia(n + 1) - 1;
    if (nnz > m.ja.size() || nnz > m.a.size()) return -1;
    for (int32_t i = 1; i <= n; ++i)
        for (int32_t k = m.ia(i); k < m.ia(i + 1); ++k) {
            const int32_t c = m.ja(k);
            if (c < 1 || c > n || (k > m.ia(i) && c <= m.ja(k - 1))) return -1;
        }
    reserve(n, nnz);
    for (int32_t i = 0; i <= n; ++i) ap_[static_cast<std::size_t>(i)] = m.ia(i + 1) - 1;
    for (int32_t k = 0; k < nnz; ++k) ai_[static_cast<std::size_t>(k)] = m.ja(k + 1) - 1;
    n_ = n;
    nnz_ = nnz;
    ordering_ = ordering;
    if (defer) return 0;
    return symbolic();
}

int32_t SparseLU::symbolic() {
    const int32_t n = n_;
    klu_common* common = klu_.common();
    klu_defaults(common);
    common->halt_if_singular = 1;
    common->tol = 1.0;  // strict partial pivoting: the largest entry of the column
    klu_symbolic* sym = nullptr;
    nested_dissection_ = ordering_ == ordering_nested_dissection || ordering_ == ordering_parallel_nested_dissection;
    if (nested_dissection_) {
        common->ordering = 3;  // the hook
        common->user_order = nested_dissection_order;
        sym = klu_analyze(n, ap_.get(), ai_.get(), common);
        if (sym == nullptr) {
            nested_dissection_ = false;
            common->ordering = 0;  // AMD
            common->user_order = nullptr;
        }
    }
    if (sym == nullptr) sym = klu_analyze(n, ap_.get(), ai_.get(), common);
    status_ = common->status;
    if (sym == nullptr || status_ != KLU_OK) {
        if (sym != nullptr) klu_free_symbolic(&sym, common);
        const int32_t st = status_;
        release();
        status_ = st;
        return -3;
    }
    klu_.set_symbolic(sym);
    ++counts_.analyses;
    return 0;
}

template <class Beside>
bool SparseLU::same_pattern(const matrices::SparseMatrix<double>& m, const Beside& beside) const {
    bool same = n_ > 0 && m.ia.size() >= static_cast<long>(n_) + 1 && m.ia(n_ + 1) - 1 == nnz_ && m.a.size() >= nnz_ &&
                m.ja.size() >= nnz_;
    if (!same) return false;
    // every solve compares the whole structure: in parallel, for large systems
    const int32_t n = n_, nnz = nnz_;
    if (nnz < 16384) {
        // a small system on the calling thread (element k + 1 of ia and ja at data()[k])
        const int32_t* ia = m.ia.data();
        const int32_t* ja = m.ja.data();
        bool same_small = true;
        for (int32_t i = 0; i <= n; ++i) same_small &= ia[i] - 1 == ap_[static_cast<std::size_t>(i)];
        for (int32_t k = 0; k < nnz; ++k) same_small &= ja[k] - 1 == ai_[static_cast<std::size_t>(k)];
        beside();
        return same_small;
    }
    // the row pointers and the columns side by side (each its own result: no barrier between)
    bool same_rows = true, same_cols = true;
#pragma omp parallel if (nnz >= 16384)
    {
#pragma omp for schedule(dynamic, gridops::taken_chunk_for(n)) reduction(&& : same_rows) nowait
        for (int32_t i = 0; i <= n; ++i)
            same_rows = same_rows && m.ia(i + 1) - 1 == ap_[static_cast<std::size_t>(i)];
#pragma omp for schedule(dynamic, gridops::taken_chunk_for(nnz)) reduction(&& : same_cols) nowait
        for (int32_t k = 0; k < nnz; ++k) same_cols = same_cols && m.ja(k + 1) - 1 == ai_[static_cast<std::size_t>(k)];
        beside();
    }
    return same_rows && same_cols;
}

bool SparseLU::same_pattern(const matrices::SparseMatrix<double>& m) const {
    return same_pattern(m, [] {});
}

bool SparseLU::factor_fresh(const double* ax) {
    klu_.free_numeric();
    auto* sym = static_cast<klu_symbolic*>(klu_.symbolic());
    klu_numeric* num = klu_factor(ap_.get(), ai_.get(), const_cast<double*>(ax), sym, klu_.common());
    ++counts_.factorisations;
    status_ = klu_.common()->status;
    if (give_back_) factor_blocks_give_back();
    if (num == nullptr) return false;
    klu_.set_numeric(num);
    fresh_rcond_ = pivot_ratio(sym, num, klu_.common());
    return fresh_rcond_ >= singular_rcond;
}

int32_t SparseLU::factor_and_solve(const matrices::SparseMatrix<double>& m, matrices::VecView<const double> b,
                                   matrices::VecView<double> x) {
    if (n_ == 0 || x.size() != n_) {
        fill_nan(x);
        return -2;
    }
    if (b.size() < n_) {
        fill_nan(x);
        return -1;
    }
    // The matrix must still hold the analysed structure: its values are read in the
    // slots of the pattern kept at the analysis.
    if (!same_pattern(m)) {
        fill_nan(x);
        return -2;
    }
    if (klu_.symbolic() == nullptr) {
        const int32_t st = symbolic();  // deferred at the analysis
        if (st != 0) {
            fill_nan(x);
            return st;
        }
    }
    auto* sym = static_cast<klu_symbolic*>(klu_.symbolic());
    klu_common* common = klu_.common();
    // KLU takes the values as writable but does not change them.
    double* ax = const_cast<double*>(m.a.data());
    bool ok = false;
    if (klu_.numeric() != nullptr) {
        auto* num = static_cast<klu_numeric*>(klu_.numeric());
        ++counts_.refactorisations;
        ok = klu_refactor(ap_.get(), ai_.get(), ax, sym, num, common) == 1 &&
             pivot_ratio(sym, num, common) >= std::max(singular_rcond, refactor_rcond_drop * fresh_rcond_);
    }
    if (!ok) ok = factor_fresh(ax);
    for (int32_t i = 0; i < n_; ++i) xx_[static_cast<std::size_t>(i)] = b(i + 1);
    // The stored columns are the rows of M: the transposed solve gives M x = b.
    if (ok) ok = klu_tsolve(sym, static_cast<klu_numeric*>(klu_.numeric()), n_, 1, xx_.get(), common) == 1;
    for (int32_t i = 0; ok && i < n_; ++i) ok = std::isfinite(xx_[static_cast<std::size_t>(i)]);
    status_ = common->status;
    if (!ok) {
        klu_.free_numeric();  // the next call pivots afresh
        fill_nan(x);
        return -4;
    }
    for (int32_t i = 0; i < n_; ++i) x(i + 1) = xx_[static_cast<std::size_t>(i)];
    return 0;
}

void initmatrixsolver(MatrixSolver& s, int32_t nthreads, bool parallelordering) {
    s.mtype = 11;
    s.iparm = Fixed1<int32_t, iparm_count>{};
    s.pt.release();
    s.iparm(1) = 1;  // parameters set
    s.iparm(2) = default_ordering;
    s.iparm(3) = nthreads;
    if (parallelordering) s.iparm(2) = 3;
    if (nthreads != 1) s.iparm(24) = 1;
    s.maxfct = 1;
    s.mnum = 1;
    s.nrhs = 1;
    s.msglvl = 0;
    s.phase = 13;
}

double row_weight(double wet_area, double whole_area, double diagonal, double tol, double share) {
    const double scale = whole_area > 0.0 ? std::max(wet_area, 1e-2 * whole_area) : std::abs(diagonal);
    return 1.0 / (share * tol * scale);
}

void setresidualscale(MatrixSolver& s, const ResidualScale& scale) { s.scale = scale; }

int32_t iterativeminrows(const MatrixSolver& s) {
    const ResidualScale& c = s.scale;
    const bool scaled = c.newton_tol != nullptr && *c.newton_tol > 0.0 && c.cell_area != nullptr &&
                        c.cell_inv_area != nullptr && c.share > 0.0;
    return scaled ? iterative_min_rows : std::numeric_limits<int32_t>::max();
}

void reservematrixsolver(MatrixSolver& s, int32_t n, int32_t nnz) {
    s.pt.reserve(n, nnz);
    s.krylov.reserve(n, nnz);
}

void sharematrixsolverwork(MatrixSolver& s, const MatrixSolver& other) { s.krylov.share_work(other.krylov); }

namespace {
// The handle solves its systems of order n iteratively (first).
bool solves_iteratively(const MatrixSolver& s, int32_t n, matrices::VecView<const double> b,
                        matrices::VecView<double> x) {
    return n >= iterativeminrows(s) && b.stride() == 1 && x.stride() == 1 && b.size() >= n;
}

// The weights of the stopping measure of rows 1..n as a worksharing loop of the calling team
// (without a barrier at its end): ok cleared when a row's cell lies outside the scale's
// arrays or a weight is not finite (ok, shared by the team, true on entry; its value is
// complete after the next barrier). The weights' vector is sized by the caller.
void fill_weights_team(const MatrixSolver& s, const matrices::SparseMatrix<double>& m, int32_t n,
                       std::vector<double>& weights, bool& ok) {
    const ResidualScale& c = s.scale;
    const long ncell = std::min(c.cell_area->size(), c.cell_inv_area->size());
    const double tol = *c.newton_tol;
#pragma omp for schedule(dynamic, gridops::taken_chunk_for(n)) reduction(&& : ok) nowait
    for (int32_t k = 1; k <= n; ++k) {
        const int32_t cell = c.row_cells != nullptr ? (*c.row_cells)(k) : k;
        double w = 0.0;
        if (cell >= 1 && cell <= ncell) {
            const double inv = (*c.cell_inv_area)(cell);
            const double whole = inv > 0.0 ? 1.0 / inv : 0.0;
            double diag = 0.0;
            for (int32_t q = m.ia(k); q < m.ia(k + 1); ++q)
                if (m.ja(q) == k) diag = m.a(q);
            w = row_weight((*c.cell_area)(cell), whole, diag, tol, c.share);
        }
        if (!(w > 0.0) || !std::isfinite(w)) ok = false;
        weights[static_cast<std::size_t>(k - 1)] = w;
    }
}
}  // namespace

void solvematrix(MatrixSolver& s, const matrices::SparseMatrix<double>& m, matrices::VecView<const double> b,
                 matrices::VecView<double> x) {
    const int32_t n = static_cast<int32_t>(x.size());
    s.error = 0;
    if (n == 0) return;
    if (s.observer != nullptr) s.observer(s, m, b, n);
    if (s.phase != 13 && s.phase != 23) {
        s.error = -1;
        fill_nan(x);
        return;
    }
    const bool iterative = solves_iteratively(s, n, b, x);
    if (s.phase == 13) {
        // An iterative handle checks and keeps the structure; its symbolic analysis waits
        // for the first direct solve.
        s.error = s.pt.analyse(m, n, s.iparm(2), iterative);
        if (s.error != 0) {
            fill_nan(x);
            return;  // phase stays 13: the next solve analyses again
        }
        if (iterative) {
            s.krylov.reserve(n, m.ia(n + 1) - 1);
            s.krylov.set_pattern(n, s.pt.row_starts(), s.pt.columns());
        }
    }
    // Solved iteratively when m holds the analysed structure: its comparison and, in the same
    // region, the weights of the stopping measure (unusable when a row's cell lies outside the
    // scale's arrays or a weight is not finite)
    if (iterative && s.pt.order() == n) {
        std::vector<double>& weights = s.krylov.work().weights;
        weights.resize(static_cast<std::size_t>(n));
        bool weights_ok = s.scale.row_cells == nullptr || s.scale.row_cells->size() >= n;
        const bool same = weights_ok ? s.pt.same_pattern(m, [&] { fill_weights_team(s, m, n, weights, weights_ok); })
                                     : s.pt.same_pattern(m);
        if (same) {
            if (s.krylov.order() != n || s.krylov.pattern_rows() != s.pt.row_starts())
                s.krylov.set_pattern(n, s.pt.row_starts(), s.pt.columns());
            SolveCounts& t = s.pt.tally();
            if (weights_ok) {
                ++t.iterative;
                const iterativesolver::KrylovResult r = s.krylov.solve(m.a.data(), b.data(), x.data(), weights.data());
                t.iterations += r.iterations;
                if (r.rebuilt) ++t.hierarchies;
                if (r.status == iterativesolver::KrylovStatus::converged) {
                    s.phase = 23;
                    return;
                }
                ++t.fallbacks;
            }
        }
    }
    // The direct solve: also the fallback of an iterative solve that did not converge.
    s.error = s.pt.factor_and_solve(m, b, x);
    s.phase = 23;
}

void deallocatematrixsolver(MatrixSolver& s) {
    s.phase = -1;
    s.pt.release();
    s.error = 0;
}

}  // namespace wep::matrixsolver

namespace wep {
// The ordering lock is the process's, not the run's: a reset leaves it as it is.
WEP_KEEP_WITH(matrixsolver::metis_lock, [] {});
}  // namespace wep
