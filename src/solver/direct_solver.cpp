// Sparse direct solver of real unsymmetric systems in compressed-row form, with the
// calling convention of a phase-driven direct-solver interface, over SuiteSparse KLU.

#include "solver/direct_solver.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>

#include <SuiteSparse_config.h>
#include <klu.h>
#include "core/state_reset.h"

namespace wep {

namespace {

// Memory of the factorisation library, recycled: every factorisation of the same
// pattern asks for blocks of the same sizes, so freed blocks are kept by size and
// handed out again instead of returning to the system (no fresh pages per
// iteration). The kept blocks are shared by every solver of the process, and areas
// solved side by side factorise on several threads at once, so the list is taken
// and given under one lock.
namespace recycle {
constexpr std::size_t header = 16;  // keeps the size in front of the block, 16-byte aligned
constexpr int slots = 64;
std::array<void*, slots> kept{};    // freed blocks (pointer to the header), nullptr when empty
std::mutex kept_lock;               // guards `kept`

std::size_t size_of(void* h) { return *static_cast<std::size_t*>(h); }

void* take(std::size_t n) {
    {
        const std::lock_guard<std::mutex> hold(kept_lock);
        for (void*& h : kept) {
            if (h != nullptr && size_of(h) == n) {
                void* r = h;
                h = nullptr;
                return static_cast<char*>(r) + header;
            }
        }
    }
    if (n > std::numeric_limits<std::size_t>::max() - header) return nullptr;
    void* h = std::malloc(n + header);
    if (h == nullptr) return nullptr;
    *static_cast<std::size_t*>(h) = n;
    return static_cast<char*>(h) + header;
}

void give(void* p) {
    if (p == nullptr) return;
    void* h = static_cast<char*>(p) - header;
    {
        const std::lock_guard<std::mutex> hold(kept_lock);
        for (void*& k : kept) {
            if (k == nullptr) {
                k = h;
                return;
            }
        }
    }
    std::free(h);
}

void* alloc(std::size_t n) { return take(n); }
void* alloc_zero(std::size_t n, std::size_t size) {
    if (size != 0 && n > std::numeric_limits<std::size_t>::max() / size) return nullptr;
    void* p = take(n * size);
    if (p != nullptr) std::memset(p, 0, n * size);
    return p;
}
void* resize(void* p, std::size_t n) {
    if (p == nullptr) return take(n);
    const std::size_t old = size_of(static_cast<char*>(p) - header);
    void* q = take(n);
    if (q == nullptr) return nullptr;  // the old block stays valid, as realloc leaves it
    std::memcpy(q, p, old < n ? old : n);
    give(p);
    return q;
}

// Points the library's allocation at the recycler (the same four routines every time).
std::once_flag installed;  // the library points at the recycler from the first analysis on

void install() {
    std::call_once(installed, [] {
        SuiteSparse_config.malloc_func = alloc;
        SuiteSparse_config.calloc_func = alloc_zero;
        SuiteSparse_config.realloc_func = resize;
        SuiteSparse_config.free_func = give;
    });
}
}  // namespace recycle

// Smallest ratio of the smallest to the largest pivot of a regular matrix.
constexpr double singular_rcond = 1e-12;

// A factorisation that succeeded and whose pivot ratio lies above round-off level: a
// ratio at round-off level is a singular matrix whose zero pivot the double-precision
// elimination did not meet exactly (the values are single precision, so no solution of
// such a system means anything).
bool pivots_regular(klu_symbolic* sym, klu_numeric* num, klu_common* common) {
    return common->status == KLU_OK && klu_rcond(sym, num, common) == 1 && common->rcond >= singular_rcond;
}

void fill_nan(float* x, int32_t n) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (int32_t i = 0; i < n; ++i) x[i] = nan;
}
}  // namespace

std::size_t factor_blocks_kept() {
    const std::lock_guard<std::mutex> hold(recycle::kept_lock);
    std::size_t bytes = 0;
    for (void* h : recycle::kept)
        if (h != nullptr) bytes += recycle::size_of(h);
    return bytes;
}

void factor_blocks_give_back() {
    const std::lock_guard<std::mutex> hold(recycle::kept_lock);
    for (void*& h : recycle::kept) {
        std::free(h);
        h = nullptr;
    }
}

KluHandle::~KluHandle() { release(); }

klu_common* KluHandle::common() {
    // Every handle (network and 2D solvers alike) makes its settings before its first
    // call into the library, so the recycler is in place before the library allocates
    // anything: a block from the C library's malloc never reaches `give`.
    recycle::install();
    if (!common_) common_ = std::make_unique<klu_common>();
    return common_.get();
}

void KluHandle::free_numeric() {
    if (numeric_ != nullptr) {
        auto* num = static_cast<klu_numeric*>(numeric_);
        klu_free_numeric(&num, common());
    }
    numeric_ = nullptr;
}

void KluHandle::release() {
    free_numeric();
    if (symbolic_ != nullptr) {
        auto* sym = static_cast<klu_symbolic*>(symbolic_);
        klu_free_symbolic(&sym, common());
    }
    symbolic_ = nullptr;
}

direct_solver::direct_solver() = default;
direct_solver::~direct_solver() { release(); }

void direct_solver::release() {
    klu_.release();
    n_ = 0;
    ap_.clear();
    ai_.clear();
    ax_.clear();
    bx_.clear();
}

int32_t direct_solver::analyse(int32_t n, const int32_t* ia, const int32_t* ja) {
    release();
    if (n < 1 || ia == nullptr || ja == nullptr) return -1;
    if (ia[0] != 1) return -1;
    for (int32_t i = 0; i < n; ++i)
        if (ia[i + 1] < ia[i]) return -1;
    const int32_t nnz = ia[n] - 1;
    if (nnz < 1) return -1;
    // Within a row the columns must rise strictly and lie in 1..n (they become the
    // sorted row indices of a column of the transpose).
    for (int32_t i = 0; i < n; ++i) {
        for (int32_t p = ia[i] - 1; p < ia[i + 1] - 1; ++p) {
            if (ja[p] < 1 || ja[p] > n) return -1;
            if (p > ia[i] - 1 && ja[p] <= ja[p - 1]) return -1;
        }
    }
    n_ = n;
    ap_.resize(static_cast<std::size_t>(n) + 1);
    ai_.resize(static_cast<std::size_t>(nnz));
    for (int32_t i = 0; i <= n; ++i) ap_[static_cast<std::size_t>(i)] = ia[i] - 1;
    for (int32_t p = 0; p < nnz; ++p) ai_[static_cast<std::size_t>(p)] = ja[p] - 1;
    ax_.assign(static_cast<std::size_t>(nnz), 0.0);
    bx_.assign(static_cast<std::size_t>(n), 0.0);
    klu_common* common = klu_.common();
    klu_defaults(common);
    // A fill-reducing ordering of the pattern (approximate minimum degree), chosen once
    // per analysis, so that the cost of a factorisation does not depend on how the rows
    // are numbered. No block-triangular pre-ordering: the network matrix is one block.
    common->btf = 0;
    common->ordering = 0;  // AMD on the pattern of A + A^T
    common->halt_if_singular = 1;
    klu_symbolic* sym = klu_analyze(n, ap_.data(), ai_.data(), common);
    if (sym == nullptr || common->status != KLU_OK) {
        if (sym != nullptr) klu_free_symbolic(&sym, common);
        n_ = 0;
        return -3;
    }
    klu_.set_symbolic(sym);
    return 0;
}

bool direct_solver::factor_fresh() {
    klu_.free_numeric();
    auto* sym = static_cast<klu_symbolic*>(klu_.symbolic());
    klu_numeric* num = klu_factor(ap_.data(), ai_.data(), ax_.data(), sym, klu_.common());
    if (num == nullptr) return false;
    klu_.set_numeric(num);
    return pivots_regular(sym, num, klu_.common());
}

int32_t direct_solver::factor_and_solve(const float* a, const float* b, float* x) {
    if (klu_.symbolic() == nullptr) {
        fill_nan(x, n_);
        return -2;
    }
    const std::size_t nnz = ax_.size();
    for (std::size_t p = 0; p < nnz; ++p) ax_[p] = a[p];
    for (int32_t i = 0; i < n_; ++i) bx_[static_cast<std::size_t>(i)] = b[i];
    auto* sym = static_cast<klu_symbolic*>(klu_.symbolic());
    klu_common* common = klu_.common();
    bool ok = false;
    if (klu_.numeric() != nullptr) {
        // The pivot sequence of the last full factorisation with the new values; if it
        // no longer fits them (a failure or a round-off pivot), pivot afresh.
        auto* num = static_cast<klu_numeric*>(klu_.numeric());
        ok = klu_refactor(ap_.data(), ai_.data(), ax_.data(), sym, num, common) == 1 && pivots_regular(sym, num, common);
    }
    if (!ok) ok = factor_fresh();
    // The stored columns are the rows of A: solving with the transpose solves A x = b.
    if (!ok || klu_tsolve(sym, static_cast<klu_numeric*>(klu_.numeric()), n_, 1, bx_.data(), common) != 1 ||
        common->status != KLU_OK) {
        klu_.free_numeric();  // the next call factorises with new pivots
        fill_nan(x, n_);
        return -4;
    }
    for (int32_t i = 0; i < n_; ++i) {
        const float v = static_cast<float>(bx_[static_cast<std::size_t>(i)]);
        if (!std::isfinite(v)) {
            fill_nan(x, n_);
            return -4;
        }
        x[i] = v;
    }
    return 0;
}

void pardisoinit(pardiso_handle& pt, int32_t /*mtype*/, pardiso_iparm& iparm) {
    pt.solver.release();
    iparm.fill(0);
    iparm[0] = 1;   // iparm(1): parameters set
    iparm[2] = 1;   // iparm(3): threads (ignored)
    iparm[27] = 1;  // iparm(28): single-precision values, right-hand side and solution
}

void pardiso(pardiso_handle& pt, int32_t maxfct, int32_t mnum, int32_t mtype, int32_t phase, int32_t n,
             const float* a, const int32_t* ia, const int32_t* ja, int32_t* /*perm*/, int32_t nrhs,
             pardiso_iparm& /*iparm*/, int32_t /*msglvl*/, const float* b, float* x, int32_t& error) {
    error = 0;
    if (phase == -1) {
        pt.solver.release();
        return;
    }
    if (mtype != 11 || maxfct != 1 || mnum != 1 || nrhs != 1 || n < 1 || (phase != 13 && phase != 23)) {
        error = -1;
        if (x != nullptr && n > 0) fill_nan(x, n);
        return;
    }
    if (phase == 13) {
        const int32_t s = pt.solver.analyse(n, ia, ja);
        if (s != 0) {
            error = s == -1 ? -1 : -3;
            fill_nan(x, n);
            return;
        }
    } else if (!pt.solver.is_analysed() || pt.solver.rows() != n) {
        error = -2;
        fill_nan(x, n);
        return;
    }
    error = pt.solver.factor_and_solve(a, b, x);
}

}  // namespace wep

namespace wep {
// The module variables of this file go back to their initial values on a state reset;
// the kept blocks are returned to the system, not dropped.
WEP_KEEP_WITH(recycle::kept, [] {
    for (void*& h : recycle::kept) {
        std::free(h);
        h = nullptr;
    }
});
// The lock and the library's allocation routines are the process's, not the run's: a reset
// leaves them as they are.
WEP_KEEP_WITH(recycle::kept_lock, [] {});
WEP_KEEP_WITH(recycle::installed, [] {});
}  // namespace wep
