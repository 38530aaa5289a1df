// The direct solver handle over UMFPACK: analysis kept per structure, numeric
// factorisation and one solution per call, NaN solutions on failure.
#include "solver/matrix_solver.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <umfpack.h>

namespace wep::matrixsolver {

namespace {
void fill_nan(matrices::VecView<double> x) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (long i = 1; i <= x.size(); ++i) x(i) = nan;
}

// Library controls: nested-dissection ordering; the rest UMFPACK's defaults.
void controls(double* control) {
    umfpack_di_defaults(control);
    control[UMFPACK_ORDERING] = UMFPACK_ORDERING_METIS;
}

// Default parameters of a handle of a real unsymmetric matrix.
constexpr int32_t default_ordering = 2;  // iparm(2): nested dissection
}  // namespace

SparseLU::SparseLU() = default;
SparseLU::~SparseLU() { release(); }

void SparseLU::free_numeric() {
    if (numeric_ != nullptr) umfpack_di_free_numeric(&numeric_);
    numeric_ = nullptr;
}

void SparseLU::release() {
    free_numeric();
    if (symbolic_ != nullptr) umfpack_di_free_symbolic(&symbolic_);
    symbolic_ = nullptr;
    n_ = 0;
    nnz_ = 0;
    ap_.reset();
    ai_.reset();
    bx_.reset();
    xx_.reset();
}

int32_t SparseLU::analyse(const matrices::SparseMatrix<double>& m, int32_t n) {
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
    ap_ = std::make_unique<int32_t[]>(static_cast<std::size_t>(n) + 1);
    ai_ = std::make_unique<int32_t[]>(static_cast<std::size_t>(std::max(nnz, 1)));
    bx_ = std::make_unique<double[]>(static_cast<std::size_t>(n));
    xx_ = std::make_unique<double[]>(static_cast<std::size_t>(n));
    for (int32_t i = 0; i <= n; ++i) ap_[static_cast<std::size_t>(i)] = m.ia(i + 1) - 1;
    for (int32_t k = 0; k < nnz; ++k) ai_[static_cast<std::size_t>(k)] = m.ja(k + 1) - 1;
    double control[UMFPACK_CONTROL], info[UMFPACK_INFO];
    controls(control);
    status_ = umfpack_di_symbolic(n, n, ap_.get(), ai_.get(), m.a.data(), &symbolic_, control, info);
    if (status_ != UMFPACK_OK) {
        if (symbolic_ != nullptr) umfpack_di_free_symbolic(&symbolic_);
        symbolic_ = nullptr;
        const int32_t st = status_;
        release();
        status_ = st;
        return -3;
    }
    n_ = n;
    nnz_ = nnz;
    return 0;
}

int32_t SparseLU::factor_and_solve(const matrices::SparseMatrix<double>& m, matrices::VecView<const double> b,
                                   matrices::VecView<double> x) {
    if (symbolic_ == nullptr || x.size() != n_) {
        fill_nan(x);
        return -2;
    }
    if (b.size() < n_) {
        fill_nan(x);
        return -1;
    }
    // The matrix must still hold the analysed structure: its values are read in the
    // slots of the pattern kept at the analysis.
    bool same = m.ia.size() >= static_cast<long>(n_) + 1 && m.ia(n_ + 1) - 1 == nnz_ && m.a.size() >= nnz_;
    for (int32_t i = 0; same && i <= n_; ++i) same = m.ia(i + 1) - 1 == ap_[static_cast<std::size_t>(i)];
    for (int32_t k = 0; same && k < nnz_; ++k) same = m.ja(k + 1) - 1 == ai_[static_cast<std::size_t>(k)];
    if (!same) {
        fill_nan(x);
        return -2;
    }
    free_numeric();
    double control[UMFPACK_CONTROL], info[UMFPACK_INFO];
    controls(control);
    const double* ax = m.a.data();
    // A singular matrix is a warning of the library (status 1): a failure here.
    status_ = umfpack_di_numeric(ap_.get(), ai_.get(), ax, symbolic_, &numeric_, control, info);
    if (status_ != UMFPACK_OK) {
        free_numeric();
        fill_nan(x);
        return -4;
    }
    for (int32_t i = 0; i < n_; ++i) bx_[static_cast<std::size_t>(i)] = b(i + 1);
    // The stored columns are the rows of M: the transposed solve gives M x = b.
    status_ = umfpack_di_solve(UMFPACK_At, ap_.get(), ai_.get(), ax, xx_.get(), bx_.get(), numeric_, control, info);
    bool finite = status_ == UMFPACK_OK;
    for (int32_t i = 0; finite && i < n_; ++i) finite = std::isfinite(xx_[static_cast<std::size_t>(i)]);
    if (!finite) {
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

void solvematrix(MatrixSolver& s, const matrices::SparseMatrix<double>& m, matrices::VecView<const double> b,
                 matrices::VecView<double> x) {
    const int32_t n = static_cast<int32_t>(x.size());
    s.error = 0;
    if (n == 0) return;
    if (s.phase != 13 && s.phase != 23) {
        s.error = -1;
        fill_nan(x);
        return;
    }
    if (s.phase == 13) {
        s.error = s.pt.analyse(m, n);
        if (s.error != 0) {
            fill_nan(x);
            return;  // phase stays 13: the next solve analyses again
        }
    }
    s.error = s.pt.factor_and_solve(m, b, x);
    s.phase = 23;
}

void deallocatematrixsolver(MatrixSolver& s) {
    s.phase = -1;
    s.pt.release();
    s.error = 0;
}

}  // namespace wep::matrixsolver
