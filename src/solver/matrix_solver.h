// Handle of the sparse direct solver of the finite-volume solver (module
// `matrixsolver`): real unsymmetric systems M x = b of a double-precision sparse
// matrix whose structure stays fixed between solves.
//
//   initmatrixsolver(S, nthreads, parallelordering)   settings; phase 13
//   solvematrix(S, M, b, x)                            phase 13: analysis, factorisation
//                                                      and solution; phase 23 afterwards:
//                                                      factorisation and solution with
//                                                      the kept analysis
//   reservematrixsolver(S, n, nnz)                     storage of systems up to that size
//   sharematrixsolverwork(S, T)                        S works in T's iterative work arrays and
//                                                      hierarchy storage (each builds anew
//                                                      over the other's hierarchy)
//   deallocatematrixsolver(S)                          releases the analysis and the
//                                                      factors (the work arrays stay for
//                                                      the next analysis); phase -1; the
//                                                      settings stay, so writing 13 into
//                                                      phase makes the handle usable again
//
// The order n is the length of x; M holds at least n+1 row pointers, its rows 1..n
// have ascending columns in 1..n. A solve with n = 0 does nothing.
//
// Status: `error` holds the result of the last call: 0 success; -1 bad arguments
// (a phase other than 13 or 23, a right-hand side shorter than x, too few row
// pointers or values, a structure whose columns are not ascending in 1..n), -2
// factorisation without an analysis (phase 23 before any analysis, or an order other
// than the analysed one), -3 a failed analysis, -4 a failed factorisation (a singular
// matrix included) or a solution that is not finite. On every failure x holds quiet
// NaN in every component, never a partial or zero solution. A failed analysis leaves
// phase at 13, so the next solve analyses again; any other call leaves 23.
//
// The factorisation is SuiteSparse KLU (sparse LU with partial pivoting after an
// AMD fill-reducing ordering); for the solves of a Newton iteration on 2D continuity
// matrices of 100,000 cells its refactorisation with kept pivots is faster than
// UMFPACK's factorisation (bench/bench_sparse.cpp). The analysis is kept for every
// later factorisation; the first factorisation chooses the pivots, later ones reuse
// them with the new values and pivot afresh when the reused pivots no longer fit the
// values (a failure, or a pivot ratio that fell by more than 1e3 below that of the
// last fresh factorisation). A fresh factorisation that meets a zero pivot, or whose
// ratio of smallest to largest pivot is below 1e-14 (a singular matrix hidden by
// round-off), is a failure. The compressed rows of M are the compressed columns of M
// transposed, so the transposed solve gives M x = b without reordering the arrays.
// The fill-reducing ordering follows iparm(2): 2 (the default) and 3 (the parallel
// ordering) order by nested dissection (METIS, through CHOLMOD, on the pattern of
// M + M^T), which on 2D continuity matrices of 80,000 cells leaves a sixth fewer entries
// in the factors and needs 30 % fewer operations per factorisation than AMD; 0 and 1
// order by AMD, and so does a nested dissection that fails. The thread setting is recorded
// in iparm as the callers set it; the ordering and the factorisation run on the calling
// thread. Handles may be used on several threads at once (one handle per thread); their
// nested-dissection orderings then run one at a time, since METIS's random choices come
// from one sequence of the process, and so every pattern gets the same ordering as when
// it is analysed alone.
//
// Iterative solution: a handle given a residual scale (setresidualscale: the Newton
// tolerance, the cells' wet and whole plan areas, the row-to-cell map) solves its systems of
// at least iterative_min_rows rows by multigrid-preconditioned BiCGSTAB (iterative_solver.h)
// first. Its stopping measure is the Newton residual's: every row's residual, divided by its
// cell's wet plan area (at least 1/100 of the whole area; a boundary cell's row by its
// diagonal entry, so that it measures the surface itself), is at most share times the Newton
// tolerance (the owner's choice: iterative_share_diffusion_wave or iterative_share). The
// Newton iteration's own measure therefore sees at most that share of its tolerance from the
// linear solve. A solve that does not get there (an iteration limit, a
// breakdown, a residual that stops falling, a value that is not finite) is solved directly
// instead, never returned as it stands. On the 2D Newton systems of 20,000 to 500,000 cells
// one iterative solve costs a small fraction of a refactorisation (bench/bench_linear_solvers.cpp).
// For such a handle the analysis (phase 13) checks and keeps the structure and the symbolic
// analysis waits for the first direct solve. The solution of the last solve is the starting
// value of the next (x's incoming values, when their residual is the smaller).
//
// Counts of the work done (analyses, fresh factorisations, refactorisations, iterative
// solves, their iterations, hierarchies built and fallbacks to the direct solve) and the
// number of entries of the current factors are kept for benchmarks.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/fixed_array.h"
#include "solver/direct_solver.h"
#include "solver/iterative_solver.h"
#include "solver/matrices.h"

namespace wep::matrixsolver {

// What a handle has done since it was made (not reset by a release).
struct SolveCounts {
    int64_t analyses = 0;
    int64_t factorisations = 0;    // with new pivots
    int64_t refactorisations = 0;  // with the kept pivots
    int64_t iterative = 0;         // solves tried iteratively
    int64_t iterations = 0;        // Krylov iterations of those solves
    int64_t hierarchies = 0;       // multigrid hierarchies built
    int64_t fallbacks = 0;         // iterative solves that did not converge, solved directly instead
};

// Fill-reducing orderings of the analysis (values of iparm(2)).
inline constexpr int32_t ordering_amd = 0;
inline constexpr int32_t ordering_nested_dissection = 2;
inline constexpr int32_t ordering_parallel_nested_dissection = 3;

// The analysis and factors of one handle, and its work arrays.
class SparseLU {
public:
    SparseLU();
    SparseLU(const SparseLU&) = delete;
    SparseLU& operator=(const SparseLU&) = delete;
    ~SparseLU();

    // Symbolic analysis of rows 1..n of m (1-based compressed rows) with the ordering
    // of iparm(2). Returns 0 or a negative status of the handle (-1 structure, -3 analysis).
    // With defer, only the structure is checked and kept: the symbolic analysis waits for
    // the first factorisation (a handle that solves iteratively may never need one).
    int32_t analyse(const matrices::SparseMatrix<double>& m, int32_t n,
                    int32_t ordering = ordering_nested_dissection, bool defer = false);
    // Numeric factorisation with m's values and one solution; x is NaN on failure.
    int32_t factor_and_solve(const matrices::SparseMatrix<double>& m, matrices::VecView<const double> b,
                             matrices::VecView<double> x);
    void release();
    // Work arrays for analyses of up to n rows and nnz entries, allocated now rather than
    // by the analyses (a handle analysed again and again for systems of varying size).
    void reserve(int32_t n, int32_t nnz);
    bool analysed() const { return n_ > 0; }  // a structure is held (its symbolic analysis perhaps deferred)
    int32_t order() const { return n_; }
    bool same_pattern(const matrices::SparseMatrix<double>& m) const;  // m holds the analysed structure
    // The same, with beside() run by every thread of the comparison's parallel region (the
    // caller's worksharing loops, without a barrier at their end: one region for both); not
    // run when the sizes already differ.
    template <class Beside>
    bool same_pattern(const matrices::SparseMatrix<double>& m, const Beside& beside) const;
    const int32_t* row_starts() const { return ap_.get(); }  // the structure, 0-based compressed rows
    const int32_t* columns() const { return ai_.get(); }
    SolveCounts& tally() { return counts_; }
    int32_t library_status() const { return status_; }  // status of the last library call
    const SolveCounts& counts() const { return counts_; }
    int64_t factor_entries() const;  // entries of L and U (0 without factors)
    bool nested_dissection() const { return nested_dissection_; }  // the ordering of the analysis
    // With give_back, every fresh factorisation (with new pivots) ends by returning the
    // factorisation library's kept blocks to the system (factor_blocks_give_back): for a
    // handle that refactorises with its pivots from solve to solve, whose fresh
    // factorisations are rare. The factors and solutions are the same either way.
    void give_back_after_fresh(bool give_back) { give_back_ = give_back; }

private:
    bool factor_fresh(const double* ax);
    int32_t symbolic();  // the deferred symbolic analysis of the held structure
    int32_t ordering_ = ordering_nested_dissection;
    int32_t n_ = 0;
    int32_t nnz_ = 0;
    std::unique_ptr<int32_t[]> ap_, ai_;  // 0-based pattern of rows 1..n (columns of the transpose)
    std::unique_ptr<double[]> xx_;        // right-hand side, overwritten by the solution
    std::size_t ap_cap_ = 0, ai_cap_ = 0, xx_cap_ = 0;  // their lengths: kept by a release
    KluHandle klu_;
    double fresh_rcond_ = 0;    // pivot ratio of the last fresh factorisation
    int32_t status_ = 0;
    bool nested_dissection_ = false;
    bool give_back_ = false;    // factor_blocks_give_back after each fresh factorisation
    SolveCounts counts_;
};

inline constexpr int32_t iparm_count = 64;

// The shares of the Newton tolerance that an iterative solution may leave in a row. The
// diffusion-wave rows take 1e-3: on the floodplain benchmark (10 m and 5 m cells, 20 s and
// 30 s steps) it keeps one Newton solve per step and moves no water surface at any mapping
// output by more than 0.008 of the tolerance from the solution at 1e-4, for a fifth fewer
// linear iterations (1e-2 moved surfaces by up to 0.14 of it). The shallow-water rows keep
// 1e-4: a looser share there took more Newton iterations per step (1.68 -> 1.81 at 5 m,
// 30 s) and moved surfaces by up to 0.7 of the tolerance.
inline constexpr double iterative_share = 1e-4;
inline constexpr double iterative_share_diffusion_wave = 1e-3;

// What an iterative solution of a handle's systems is measured by: the rows are the
// continuity rows of a 2D area's cells, whose Newton residual is a volume divided by the
// cell's wet plan area and compared with the Newton tolerance. Set by the owner of the
// handle; a handle without a tolerance or areas solves every system directly. The arrays
// are the owner's, read at every solve (not copied).
struct ResidualScale {
    const double* newton_tol = nullptr;             // Newton tolerance per unit plan area (ft)
    const Array1<double>* cell_area = nullptr;      // per cell: wet plan area at the iterate (ft^2)
    const Array1<double>* cell_inv_area = nullptr;  // per cell: 1 / whole plan area (1/ft^2); 0: boundary cell
    const Array1<int32_t>* row_cells = nullptr;     // row k is the row of cell row_cells(k) (none: cell k)
    double share = iterative_share;  // an iterative solution's residual in a row is at most this share of the tolerance
};

// Systems of fewer rows than this are solved directly (the direct solve is the faster there).
inline constexpr int32_t iterative_min_rows = 3000;

// The weight 1 / (share tol s) of a row in the stopping measure of an iterative solve: s the
// wet plan area, at least 1/100 of the whole area; for a boundary cell (whole area 0) the
// diagonal entry's magnitude (its row then measures the surface itself).
double row_weight(double wet_area, double whole_area, double diagonal, double tol, double share);

struct MatrixSolver;
// Called (when set) by every solve of order n >= 1 of a handle before the solution, with the
// handle, the matrix and the right-hand side: benchmarks record the systems of a run with it.
using SolveObserver = void (*)(const MatrixSolver& s, const matrices::SparseMatrix<double>& m,
                               matrices::VecView<const double> b, int32_t n);

struct MatrixSolver {
    SparseLU pt;         // the solver's internal handle (analysis and factors)
    int32_t maxfct = 0;  // factorisations kept at once: 1
    int32_t mnum = 0;    // factorisation used: 1
    int32_t mtype = 0;   // 11: real unsymmetric
    int32_t phase = 0;   // next call: 13 analysis + factorisation + solve, 23 factorisation + solve, -1 released
    int32_t nrhs = 0;    // right-hand sides: 1
    int32_t error = 0;   // status of the last call (see above)
    int32_t msglvl = 0;  // message level: 0
    Fixed1<int32_t, iparm_count> iparm;  // control parameters iparm(1..64)
    int32_t perm = 0;    // user permutation: never set
    ResidualScale scale;              // measure of iterative solutions (none: direct only)
    iterativesolver::Krylov krylov;   // the iterative solver of large systems (its work holds the
                                      // rows' weights of the stopping measure)
    SolveObserver observer = nullptr;  // called by every solve (benchmarks attach one; a run never does)
};

void initmatrixsolver(MatrixSolver& s, int32_t nthreads, bool parallelordering);
void setresidualscale(MatrixSolver& s, const ResidualScale& scale);
// The order from which the handle solves iteratively: iterative_min_rows for a handle with
// a residual scale, else the largest order (every system solved directly).
int32_t iterativeminrows(const MatrixSolver& s);
// Storage of systems up to n rows and nnz entries (the pattern, the iterative solver's
// vectors and its hierarchy's fine level, the weights), taken now rather than by the solves.
void reservematrixsolver(MatrixSolver& s, int32_t n, int32_t nnz);
void solvematrix(MatrixSolver& s, const matrices::SparseMatrix<double>& m, matrices::VecView<const double> b,
                 matrices::VecView<double> x);
// From now on s solves in the work arrays of other's iterative solver (vectors of the
// solves and of the hierarchy builds, row weights), which hold nothing between solves: two
// handles used one after the other, never at the same time, need one set.
void sharematrixsolverwork(MatrixSolver& s, const MatrixSolver& other);
void deallocatematrixsolver(MatrixSolver& s);

}  // namespace wep::matrixsolver
