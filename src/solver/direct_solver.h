// Sparse direct solver of real unsymmetric systems in compressed-row form, with the
// calling convention of a phase-driven direct-solver interface, over SuiteSparse KLU.
//
//   direct_solver                 a handle: pattern analysed once, refactorised per call
//     analyse(n, ia, ja)          symbolic analysis of a 1-based compressed-row pattern
//     factor_and_solve(a, b, x)   numeric factorisation with new values and one solution
//     release()                   frees the factorisation and the pattern copy
//   pardisoinit(pt, mtype, iparm) default parameters for a handle
//   pardiso(pt, ..., phase, ...)  phase 13: analysis, factorisation and solution;
//                                 phase 23: factorisation and solution with the earlier
//                                 analysis; phase -1: release
//
// Values, right-hand side and solution are 4-byte reals as the network matrix holds
// them (the single-precision parameter); the factorisation itself runs in double
// precision. KLU works on compressed columns: the compressed-row arrays of A are the
// compressed columns of A transposed, which is what is factorised; the transposed
// solve then solves A x = b, so no copy of the pattern is re-ordered. The analysis
// chooses a fill-reducing ordering of the pattern (approximate minimum degree), so the
// cost of a factorisation does not depend on the numbering of the rows; no
// block-triangular pre-ordering (the network matrix is one block).
//
// The first factorisation after an analysis chooses the pivots (partial pivoting with
// a preference for the diagonal); later ones reuse that pivot sequence with the new
// values (refactorisation, no allocation). A refactorisation whose pivot ratio falls
// below the singular limit, or that fails, is repeated as a full factorisation with new
// pivots before the matrix is taken as singular. All work arrays are sized at the
// analysis and the first factorisation.
//
// Failure: a failed factorisation (a zero pivot included), a ratio of smallest to
// largest pivot below 1e-12 (a singular matrix whose zero pivot round-off hid; the
// pivot ratio of KLU's rcond estimate), or a solution that is not finite, gives NaN in
// every component of x and a non-zero error code; the next call factorises afresh.
// The thread count parameter is accepted and ignored (one thread).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>


struct klu_common_struct;

namespace wep {

// The factorisation library's memory is recycled process-wide: a block it frees is kept by
// size and handed out again for the next request of that size (every factorisation of a
// pattern asks for the same sizes). factor_blocks_kept() tells the bytes kept now;
// factor_blocks_give_back() returns every kept block to the system, for a handle that
// factorises afresh so seldom that the blocks its first factorisation grew through and its
// analysis's work would only lie unused (the finite-volume network refactorises with its
// first pivots from step to step).
std::size_t factor_blocks_kept();
void factor_blocks_give_back();

// The KLU records of one direct solver: the library's settings, the symbolic analysis
// and the numeric factors (both held as the library's opaque pointers). Releasing frees
// what is held, exactly once; the settings record stays for the next analysis. Used by
// both direct solvers (single precision here, double precision in matrix_solver.h).
class KluHandle {
public:
    KluHandle() = default;
    KluHandle(const KluHandle&) = delete;
    KluHandle& operator=(const KluHandle&) = delete;
    ~KluHandle();

    klu_common_struct* common();  // made on first use
    void* symbolic() const { return symbolic_; }  // klu_symbolic, nullptr when none
    void* numeric() const { return numeric_; }    // klu_numeric, nullptr when none
    void set_symbolic(void* s) { symbolic_ = s; }
    void set_numeric(void* n) { numeric_ = n; }
    void free_numeric();
    void release();  // factors and analysis

private:
    std::unique_ptr<klu_common_struct> common_;
    void* symbolic_ = nullptr;
    void* numeric_ = nullptr;
};

class direct_solver {
public:
    direct_solver();
    direct_solver(const direct_solver&) = delete;
    direct_solver& operator=(const direct_solver&) = delete;
    ~direct_solver();

    // n rows; ia(1..n+1) row starts, ja(1..nnz) columns, both 1-based as given.
    // Returns 0 on success, else a negative code (pattern or analysis failure).
    int32_t analyse(int32_t n, const int32_t* ia, const int32_t* ja);
    // a(1..nnz) values in the analysed pattern, b(1..n) right-hand side, x(1..n) the
    // solution (NaN in every component on failure). Returns 0 on success.
    int32_t factor_and_solve(const float* a, const float* b, float* x);
    void release();
    bool is_analysed() const { return klu_.symbolic() != nullptr; }
    int32_t rows() const { return n_; }

private:
    bool factor_fresh();            // full factorisation with new pivots

    int32_t n_ = 0;
    std::vector<int32_t> ap_, ai_;   // 0-based pattern (compressed columns of the transpose)
    std::vector<double> ax_, bx_;    // values; right-hand side, overwritten by the solution
    KluHandle klu_;
};

// Handle of the phase-driven interface.
struct pardiso_handle {
    direct_solver solver;
};

inline constexpr int32_t pardiso_iparm_count = 64;
using pardiso_iparm = std::array<int32_t, pardiso_iparm_count>;  // iparm(k) at index k-1

// Defaults for a real unsymmetric matrix (mtype 11): single-precision values
// (iparm(28) = 1), one thread (iparm(3) = 1).
void pardisoinit(pardiso_handle& pt, int32_t mtype, pardiso_iparm& iparm);

// One call of the interface. Supported: mtype 11, maxfct = mnum = nrhs = 1, phases
// 13, 23 and -1. a, ia, ja, b, x as for direct_solver (1-based compressed rows).
// error: 0 on success; -1 bad arguments, -2 phase 23 before an analysis, -3 a failed
// analysis, -4 a failed or singular factorisation or a non-finite solution.
void pardiso(pardiso_handle& pt, int32_t maxfct, int32_t mnum, int32_t mtype, int32_t phase, int32_t n,
             const float* a, const int32_t* ia, const int32_t* ja, int32_t* perm, int32_t nrhs, pardiso_iparm& iparm,
             int32_t msglvl, const float* b, float* x, int32_t& error);

}  // namespace wep
