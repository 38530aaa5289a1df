// Iterative solution of the sparse systems of the finite-volume solver (module
// `iterativesolver`): a Krylov method preconditioned by an algebraic multigrid cycle, for
// real systems M x = b of 0-based compressed rows whose structure stays fixed between solves.
//
//   CsrView                        the compressed rows of one matrix (not owned)
//   Multigrid                      smoothed-aggregation hierarchy of a matrix: setup(a),
//                                  one V-cycle as the preconditioner (apply)
//   Krylov                         the solver: set_pattern(n, ptr, col), then
//                                  solve(values, b, x, weight) per system; reserve(n, nnz)
//                                  takes the storage of systems up to that size ahead
//   KrylovResult                   what one solve did: converged or why not, iterations,
//                                  whether the hierarchy was built anew
//   SolveWork                      the work arrays of solves and hierarchy builds, which
//                                  carry nothing from one solve to the next: solvers used
//                                  one after the other, never at once, may share one
//                                  (Krylov::share_work, which shares the storage of the
//                                  hierarchy as well: a solver whose hierarchy another has
//                                  built over since builds its own anew)
//
// Convergence is measured row by row: the solve stops when max_i |r_i| w_i <= 1 for the
// residual r = b - M x of the last iterate (recomputed from the matrix, not the recurrence),
// w_i the caller's weight of row i (1 / the residual it accepts in that row). A system the
// method cannot bring there (an iteration limit, a breakdown of the recurrences, a residual
// that stops falling, a value that is not finite) is reported as not converged, and x then
// holds no solution the caller may use.
//
// Hierarchy: strength of a connection |m_ij| >= 0.08 sqrt(|m_ii m_jj|); aggregates grown
// greedily in row order (a root and its strong neighbours, then the rows left over join
// their strongest aggregated neighbour, then the rest form aggregates of their own); rows
// without a strong neighbour stay on the fine level only; the piecewise-constant
// prolongation smoothed by one damped Jacobi step (4/3 over a Gershgorin bound of the
// spectral radius of D^-1 M); Galerkin coarse operators R M P with R = P^T (each row of M P
// formed again for every row of R that needs it, not stored); levels until at
// most 300 rows (a dense LU with partial pivoting solves the coarsest). Smoothing: one
// damped Jacobi sweep before and one after each coarse correction (damping 4/3 over the
// same bound). The hierarchy is kept from one solve to the next while the structure stays
// and the solves need few iterations; it is built anew from the current values when a
// solve needed more than twice the iterations of the first solve after the last build,
// or after 20 solves.
//
// Method: BiCGSTAB with the cycle as right preconditioner, from x's incoming values when
// their residual is smaller than b's (the previous solution of the handle, a warm start),
// else from 0. Rows whose off-diagonal values are all zero (a dry cell without flowing
// faces) get their exact solution b_i / m_ii after convergence, as a direct solution gives
// them, so that such a cell stays exactly where a direct solution leaves it.
//
// Threads: every loop over rows is a static OpenMP loop in which one thread computes each
// row in a fixed order; sums run over fixed blocks of rows whose partial sums are added in
// block order; the strength of the connections is found in parallel, the greedy
// aggregation over it and the coarsest solve are serial. A solve runs on one team of
// threads started once per solve (a V-cycle alone, once per cycle): on a kept hierarchy the
// warm start and the refresh of the fine smoothing diagonal share the team's first pass;
// its loops are worksharing loops of the team; the coarse levels too small for a team
// (below 1,024 rows and 8,192 entries, whose barriers would cost more than their loops
// take) are cycled once for the team, by the thread that finishes the first pass of the
// level above them last, while the others wait at the barrier that ends that pass (so they
// take no barrier of their own; a fine level too small, by one thread). A level run by the
// team takes two barriers: each thread pre-smooths its range of rows and restricts the
// coarse rows that start in it, then corrects and post-smooths its range, forming a row of
// a neighbouring range again where it needs one rather than waiting for that range's
// thread; BiCGSTAB's direction and intermediate residual are formed in the
// fine level's first pass of the cycle that reads them, rows of other ranges formed again.
// The result does not depend on the thread count.
// Storage: vectors sized by the structure's rows and entries, kept from solve to solve
// (re-sized within their capacity, grown by half as much again when they must grow), so
// that solves and rebuilt hierarchies of one structure, or of structures within the size
// given to reserve, allocate nothing once the first hierarchy of that size was built. The
// structure is the caller's (not copied): it must stay in place and unchanged until the
// next set_pattern. What a solver keeps between solves (the hierarchy: smoothing
// diagonals, coarse operators, transfers, the coarsest LU) is its own; its work arrays may
// be another solver's as well, and so may the storage of its hierarchy: the hierarchy then
// belongs to the solver that built it last, and the other builds one anew before it solves.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "solver/loop_chunk.h"

namespace wep::iterativesolver {

// Compressed rows: row i holds columns col[ptr[i] .. ptr[i+1]-1] with values val[...]
// (0-based). Not owned.
struct CsrView {
    int32_t n = 0;
    const int32_t* ptr = nullptr;
    const int32_t* col = nullptr;
    const double* val = nullptr;
};

// An owned matrix of compressed rows (0-based), n rows and m columns.
struct CsrMatrix {
    int32_t n = 0, m = 0;
    std::vector<int32_t> ptr, col;
    std::vector<double> val;
    CsrView view() const { return {n, ptr.data(), col.data(), val.data()}; }
};

// Work arrays: every one is filled before it is read within one solve (or one build), so
// nothing in them passes from one solve to the next.
struct SolveWork {
    struct Level {
        std::vector<double> x, b, t;  // cycle: solution, right-hand side (the fine level: the caller's), residual (build: the diagonal in t)
        std::vector<int32_t> agg;     // build: aggregate of each row (-1: none)
    };
    std::vector<Level> levels;                // per level of a hierarchy
    std::vector<int32_t> marker;              // build: the aggregation and the transposes
    std::vector<uint8_t> strong;              // build: per entry of the level, a strong connection
    std::vector<std::vector<int32_t>> marks;  // build, per thread: the prolongation's rows
    struct RowScratch {                       // build, per thread: the Galerkin product
        std::vector<int32_t> mark;            //   the row of the coarse operator that last reached a column
        std::vector<int32_t> row_mark;        //   the same for the row of M P formed last
        std::vector<int32_t> row_cols;        //   that row's columns in the order first reached
        std::vector<double> row_val;          //   its values by column
        std::vector<int32_t> out_len, out_col; //   the coarse rows of the thread's range: their lengths,
        std::vector<double> out_val;          //   columns and values, before they are copied into place
    };
    std::vector<RowScratch> rows;
    std::vector<double> r, rhat, p, v, s, t, phat, shat;  // BiCGSTAB vectors
    std::vector<double> p2;                   // BiCGSTAB's next direction, beside the last
    std::vector<double> partial;              // block sums of the dot products
    std::vector<double> slots;                // per thread of a team: its part of a largest value (two sets)
    std::vector<double> weights;              // the caller's row weights of the stopping measure
    gridops::TeamShares shares;               // the claims of the loops of a solve's or a cycle's team
};

class Multigrid {
public:
    // Builds the hierarchy from a's values. False when a has no usable diagonal.
    bool setup(const CsrView& a, SolveWork& w);
    // z = one V-cycle on a z = r from z = 0; a: the fine matrix (its current values, the
    // coarse levels from the last setup).
    void apply(const CsrView& a, const double* r, double* z, SolveWork& w);
    // apply() in two parts, for a caller that runs a whole solve on one team of threads:
    // prepare (the work vectors at the hierarchy's sizes and the restrictions' rows split
    // over the blocks of a team of the largest thread count, before the team starts), then
    // cycle_team(0, a, r, z, w) called by every thread of the team (the same values as apply).
    void prepare(const CsrView& a, SolveWork& w);
    void cycle_team(std::size_t l, const CsrView& a, const double* b, double* x, SolveWork& w);
    // cycle_team(0, ...) on a right-hand side b that the cycle's first pass forms row by row
    // (Rhs: one of the solver's kinds, writing b into its vector), called by every thread of
    // the team in two parts: cycle_begin (the first pass, the measures of the rows this thread
    // formed into m when the kind has one; no barrier at its end), then after a barrier
    // cycle_end on that b. So the vector is formed without a loop and a barrier of its own.
    template <class Rhs>
    void cycle_begin(const CsrView& a, const Rhs& rhs, double* x, SolveWork& w, double& m);
    void cycle_end(const CsrView& a, const double* b, double* x, SolveWork& w);
    // The fine level's smoothing diagonal from a's current values; false when a diagonal
    // entry is zero or not finite.
    bool refresh_fine(const CsrView& a);
    // The storage of the fine level's smoothing diagonal at n rows, for a caller that
    // refreshes it in a pass of its own (as refresh_fine computes it).
    double* fine_smoothing(int32_t n);
    // Storage of hierarchies of matrices up to n rows and nnz entries, and of the work of
    // building and cycling them, taken now (each coarser level taken at half the rows and
    // entries of the one above).
    void reserve(int32_t n, int32_t nnz, SolveWork& w);
    int32_t levels() const { return depth_; }  // levels of the last hierarchy built
    int64_t stored_entries() const;  // entries of the coarse operators and transfers
    // The solver whose hierarchy this is (set by it after a build; nullptr: none).
    const void* owner = nullptr;

private:
    struct Level {
        CsrMatrix a;              // operator (unused on the fine level: the caller's matrix)
        CsrMatrix p, r;           // prolongation from the next level and restriction to it
        std::vector<double> dinv; // damped inverse diagonal of the smoother
        // the restriction's rows split over the team_blocks blocks of a team's cycle (0: not
        // split yet)
        std::vector<int32_t> team_rows, team_start;
        // per row of the level's operator, of the restriction: 1 when it reads only rows of
        // the block that forms it in that split (of the operator: 2 when it reads rows of its
        // block and of one neighbouring block only, a row of their seam)
        std::vector<uint8_t> inner, team_inner;
        // the restriction's rows whose columns lie in two neighbouring blocks k and k + 1
        // (from seam_start[k] to seam_start[k + 1] - 1 of seam_rows), formed once both blocks'
        // first passes are done, by the thread that finishes the later one; seam_meet[k] counts
        // the blocks of the seam done, two a pass (odd: one of them done in the present pass)
        std::vector<int32_t> seam_rows, seam_start;
        std::vector<uint32_t> seam_meet;
        // likewise the level's rows of seam k that read rows of both its blocks and no other
        // (inner 2), whose post-smoothing waits for both blocks' coarse corrections
        std::vector<int32_t> post_rows, post_start;
        std::vector<uint32_t> post_meet;
        int team_blocks = 0;
    };
    void team_partition(std::size_t l, const CsrView& a, int nb);
    bool two_pass(std::size_t l, const CsrView& a) const;
    bool alone(std::size_t l, const CsrView& a) const;
    void one_pass(std::size_t l, const CsrView& a, const double* b, double* x, SolveWork& w);
    void coarse_by_last(std::size_t l, SolveWork& w);
    template <class Rhs>
    void pre_pass(std::size_t l, const CsrView& a, const Rhs& rhs, double* x, SolveWork& w, double& m);
    void rest_of_cycle(std::size_t l, const CsrView& a, const double* b, double* x, SolveWork& w);
    std::vector<int32_t> team_next_;  // team_partition's next slot per block
    std::vector<int32_t> team_seams_; // team_partition's seam rows per block and side
    int32_t arrivals_ = 0;            // coarse_by_last's count of the team's finished passes
    bool build_level(std::size_t l, const CsrView& a, SolveWork& w);
    void cycle(std::size_t l, const CsrView& a, const double* b, double* x, std::vector<SolveWork::Level>& W);
    bool factor_coarse(const CsrView& a);
    void forward_substitution(double* x, int32_t n) const;
    std::vector<Level> levels_;
    int32_t depth_ = 0;               // levels in use
    std::vector<double> lu_;          // dense LU of the coarsest operator (row-major)
    std::vector<int32_t> piv_;
};

enum class KrylovStatus { converged, iteration_limit, breakdown, stagnation, not_finite, no_preconditioner };

struct KrylovResult {
    KrylovStatus status = KrylovStatus::no_preconditioner;
    int32_t iterations = 0;
    bool rebuilt = false;  // the hierarchy was built for this solve
    double measure = 0;    // max_i |r_i| w_i of the returned iterate
};

class Krylov {
public:
    // The structure of the next solves (not copied: kept in place by the caller until the
    // next call); drops the hierarchy.
    void set_pattern(int32_t n, const int32_t* ptr, const int32_t* col);
    // Storage of systems up to n rows and nnz entries, taken now rather than by the solves.
    void reserve(int32_t n, int32_t nnz);
    // Solves with values val (in the pattern's slots); x: initial guess in, solution out.
    KrylovResult solve(const double* val, const double* b, double* x, const double* weight);
    void drop_hierarchy() { built_ = false; }
    // From now on the work arrays and the storage of the hierarchy are other's (shared: the
    // two solvers must never solve at the same time; each builds its hierarchy anew when the
    // other built the last one).
    void share_work(const Krylov& other) {
        work_ = other.work_;
        mg_ = other.mg_;
        built_ = false;
    }
    SolveWork& work() { return *work_; }
    bool shares_work_with(const Krylov& other) const { return work_ == other.work_; }
    int32_t order() const { return n_; }
    const int32_t* pattern_rows() const { return ptr_; }  // the structure of set_pattern
    int32_t max_iterations = 100;  // iterations of one solve before it gives up
    const Multigrid& multigrid() const { return *mg_; }

private:
    double measure(const double* r, const double* w) const;
    int32_t iterate(const CsrView& a, const double* b, double* x, const double* weight, KrylovResult& res);
    int32_t team_iterations(const CsrView& a, const double* b, double* x, const double* weight, double best,
                            double rho_first, KrylovStatus& status, double& meas);
    static void uncoupled_rows(SolveWork& w, const CsrView& a, const double* b, double* x);
    int32_t n_ = 0;
    const int32_t* ptr_ = nullptr;  // the structure (the caller's)
    const int32_t* col_ = nullptr;
    std::shared_ptr<Multigrid> mg_ = std::make_shared<Multigrid>();
    bool built_ = false;  // mg_ holds this solver's hierarchy (when mg_->owner is this one)
    int32_t solves_since_build_ = 0;
    int32_t iterations_after_build_ = 0;
    std::shared_ptr<SolveWork> work_ = std::make_shared<SolveWork>();
};

}  // namespace wep::iterativesolver
