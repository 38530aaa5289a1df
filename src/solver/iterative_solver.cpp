// Multigrid-preconditioned BiCGSTAB over compressed rows; see iterative_solver.h.
#include "solver/iterative_solver.h"

#include <omp.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <type_traits>

namespace wep::iterativesolver {

namespace {

constexpr double strength_threshold = 0.08;  // strong: |m_ij| >= this * sqrt(|m_ii m_jj|)
constexpr int32_t coarse_rows = 300;         // the coarsest level holds at most this many rows
constexpr int32_t max_levels = 20;
constexpr double min_coarsening = 0.85;      // a coarse level with more rows than this share of the finer
                                             // one ends the hierarchy
constexpr int32_t dense_limit = 800;         // a coarsest level up to this size is solved by dense LU
constexpr int32_t coarse_sweeps = 20;        // otherwise by this many smoothing sweeps
constexpr int32_t block_rows = 4096;         // rows per block of the ordered sums
constexpr int32_t team_chunk = 1024;         // rows a thread takes at a time in the row loops of a team's
                                             // iteration (blocks of the ordered sums: one at a time)
constexpr int32_t slot_stride = 8;           // doubles between two threads' slots of a largest value (a cache line)
constexpr int32_t rebuild_after = 20;        // solves on one hierarchy at most
constexpr int32_t stagnation_window = 25;    // iterations without halving the measure
constexpr int32_t parallel_rows = 4096;      // loops over fewer rows run on the calling thread alone:
                                             // a team's start and barrier cost more than they save
                                             // (every loop works row by row, so the results are the
                                             // same either way) ...
constexpr int32_t parallel_entries = 16384;  // ... unless the matrix they run over holds at least this
                                             // many entries (the work of about 4096 rows of a
                                             // five-point mesh: the coarse levels, whose rows are
                                             // denser, and the restrictions, whose few rows gather
                                             // the whole finer level)

constexpr int fine_blocks_per_thread = 2;    // the rows of the fine level in a team's cycle are split
                                            // into this many blocks a thread, dealt by shares
                                            // (team_chunks: a thread slowed by another process on
                                            // its core takes fewer) ...
constexpr int coarse_blocks_per_thread = 1;  // ... and those of a coarse level into this many: its
                                            // rows are denser and few, so a row near a block's
                                            // edge, formed again for each block that reads it,
                                            // costs more than an even deal saves (8 threads, 5 m
                                            // floodplain: four blocks a thread on every level
                                            // made the solves about 8 % slower)

constexpr int32_t team_rows = 1024;     // a coarse level of a cycle run by a team is worth the team's
constexpr int32_t team_entries = 8192;  // barriers (two a level; short, as a waiting thread spins and
                                        // then yields, and a coarse level's blocks are one a
                                        // thread) from this many rows or entries; a smaller one
                                        // runs on one thread, the rest of the cycle with it (8
                                        // threads, 5 m floodplain: from 16,384 rows or 65,536
                                        // entries, the levels of about 1,000-4,000 rows on one
                                        // thread made the solves 3-15 % slower)

// One row's share of the stopping measure: |r_i| w_i, infinite when not a number.
inline double row_measure(double r, double w) {
    const double v = std::abs(r) * w;
    return std::isnan(v) ? std::numeric_limits<double>::infinity() : v;
}

// Whether the row loops over a run in parallel.
bool parallel(const CsrView& a) { return a.n >= parallel_rows || a.ptr[a.n] >= parallel_entries; }

// Whether a coarse level's steps in a team's cycle run as worksharing loops of the team: in a
// team of several threads, from the size above. A team of one cycles every coarse level as
// cycle() does (the same values): the team's passes form again each pre-smoothed value a row
// reads, more work than cycle()'s passes on one thread.
bool team_level(const CsrView& a) {
    return omp_get_num_threads() > 1 && (a.n >= team_rows || a.ptr[a.n] >= team_entries);
}

// The blocks of a level's rows in the cycle of a team of nt threads.
int team_block_count(int nt, std::size_t l) {
    return nt > 1 ? nt * (l == 0 ? fine_blocks_per_thread : coarse_blocks_per_thread) : 1;
}
// The most blocks of any level (the sizes reserved for them).
int team_block_bound(int nt) { return nt > 1 ? nt * std::max(fine_blocks_per_thread, coarse_blocks_per_thread) : 1; }

// The loops of a team's solve and cycles deal their chunks by shares (gridops::TeamShares:
// each thread its own share of a loop's chunks first, the rows it took in the loops before,
// then what is left of the others'), through the work's record, reset before every team
// starts (team_reset).
void team_reset(SolveWork& w) { w.shares.reset(); }

// The barrier of the team of a solve or a cycle (the record's: a short spin, then asleep).
void team_barrier(SolveWork& w) { w.shares.barrier(); }

// body(c) for the chunks c = 0 .. count - 1 of a loop of the calling team (or all on the
// calling thread outside a parallel region), each chunk once; no barrier at its end.
template <class Body>
void team_chunks(SolveWork& w, int32_t count, const Body& body) {
    w.shares.deal(0, count - 1, 1, [&](long c, long) { body(static_cast<int32_t>(c)); });
}

// body(lo, hi) for the rows [0, n) in chunks of team_chunk rows, as team_chunks.
template <class Body>
void team_row_chunks(SolveWork& w, int32_t n, const Body& body) {
    w.shares.deal(0, n - 1, team_chunk,
                  [&](long lo, long hi) { body(static_cast<int32_t>(lo), static_cast<int32_t>(hi + 1)); });
}

// v holds n elements: within its capacity, else grown to a quarter more than n (half as
// much again as it held, when that is more), so that the coarse levels of hierarchies
// rebuilt on one structure, whose sizes vary a little with the values, and structures that
// grow from solve to solve allocate rarely (room: the capacity alone, the size kept).
template <class T>
void room(std::vector<T>& v, std::size_t n) {
    if (n > v.capacity()) v.reserve(std::max(n + n / 4, v.capacity() + v.capacity() / 2));
}
template <class T>
void fit(std::vector<T>& v, std::size_t n) {
    room(v, n);
    v.resize(n);
}

// v holds n copies of x (within its capacity as fit).
template <class T>
void fit_fill(std::vector<T>& v, std::size_t n, T x) {
    fit(v, n);
    std::fill(v.begin(), v.end(), x);
}

inline void multiply_row(const CsrView& a, const double* x, double* y, int32_t i) {
    double s = 0.0;
    for (int32_t k = a.ptr[i]; k < a.ptr[i + 1]; ++k) s += a.val[k] * x[a.col[k]];
    y[i] = s;
}

inline void residual_row(const CsrView& a, const double* b, const double* x, double* r, int32_t i) {
    double s = b[i];
    for (int32_t k = a.ptr[i]; k < a.ptr[i + 1]; ++k) s -= a.val[k] * x[a.col[k]];
    r[i] = s;
}

// y = A x (in parallel when allowed and a is large enough; not allowed, a plain loop of the
// calling thread, which within a team's region starts no nested region)
void multiply(const CsrView& a, const double* x, double* y, bool allow_team = true) {
    if (!allow_team) {
        for (int32_t i = 0; i < a.n; ++i) multiply_row(a, x, y, i);
        return;
    }
#pragma omp parallel for schedule(static) if (parallel(a))
    for (int32_t i = 0; i < a.n; ++i) multiply_row(a, x, y, i);
}

// r = b - A x (as multiply())
void residual(const CsrView& a, const double* b, const double* x, double* r, bool allow_team = true) {
    if (!allow_team) {
        for (int32_t i = 0; i < a.n; ++i) residual_row(a, b, x, r, i);
        return;
    }
#pragma omp parallel for schedule(static) if (parallel(a))
    for (int32_t i = 0; i < a.n; ++i) residual_row(a, b, x, r, i);
}

// y = x and x = v over n elements, in parallel as the loops above.
void copy_to(const double* x, double* y, int32_t n) {
#pragma omp parallel for schedule(static) if (n >= parallel_rows)
    for (int32_t i = 0; i < n; ++i) y[i] = x[i];
}

void set_all(double* x, int32_t n, double v) {
#pragma omp parallel for schedule(static) if (n >= parallel_rows)
    for (int32_t i = 0; i < n; ++i) x[i] = v;
}

double diagonal(const CsrView& a, int32_t i) {
    for (int32_t k = a.ptr[i]; k < a.ptr[i + 1]; ++k)
        if (a.col[k] == i) return a.val[k];
    return 0.0;
}

// Row i's part of the smoothing diagonal: its diagonal d (returned) and, when the row is
// usable (d not zero, its Gershgorin ratio finite), that ratio taken into the bound rho;
// else ok is cleared.
inline double smoothing_row(const CsrView& a, int32_t i, double& rho, bool& ok) {
    double d = 0.0, off = 0.0;
    for (int32_t k = a.ptr[i]; k < a.ptr[i + 1]; ++k) {
        if (a.col[k] == i) d += a.val[k];
        else off += std::abs(a.val[k]);
    }
    const double g = off / std::abs(d) + 1.0;
    if (d == 0.0 || !std::isfinite(g)) ok = false;
    else rho = std::max(rho, g);
    return d;
}

// The smoothing diagonal 4/3 / (rho a_ii), rho the Gershgorin bound of D^-1 A; false when a
// diagonal entry is zero or a value not finite.
bool smoothing_diagonal(const CsrView& a, std::vector<double>& dinv) {
    fit(dinv, static_cast<std::size_t>(a.n));
    double rho = 0.0;
    bool ok = true;
    const bool par = parallel(a);
    // one region: the diagonal and the bound (largest value: the same for any split of the
    // rows), then, when every row is usable, the damped inverse
#pragma omp parallel if (par)
    {
#pragma omp for schedule(dynamic, team_chunk) reduction(max : rho) reduction(&& : ok)
        for (int32_t i = 0; i < a.n; ++i) dinv[static_cast<std::size_t>(i)] = smoothing_row(a, i, rho, ok);
        if (ok) {
            const double omega = 4.0 / (3.0 * rho);
#pragma omp for schedule(dynamic, team_chunk) nowait
            for (int32_t i = 0; i < a.n; ++i)
                dinv[static_cast<std::size_t>(i)] = omega / dinv[static_cast<std::size_t>(i)];
        }
    }
    return ok;
}

// The first of the n elements of thread t's share of a team of nt (n t / nt; n for t = nt).
inline int32_t own_lo(int32_t n, int t, int nt) { return static_cast<int32_t>(static_cast<int64_t>(n) * t / nt); }

// C = R (A P), the Galerkin operator of q rows and columns, without storing A P: each row
// j of A P that an entry of R's row reaches is formed again in the thread's scratch (its
// columns in the order first reached over A's row j and the rows of P it meets, its values
// summed in that order), then added, times the entry of R, into C's row, whose columns are
// kept in the order first reached. So C holds the columns in the order and the values
// that the product A P followed by R (A P) would give. Rows of C computed in parallel, each
// by one thread in that fixed order, in one pass: each thread forms the rows of its own
// range one after the other in its scratch, then, once the rows' lengths are summed, copies
// them into C. By every thread of the calling team (sync its barrier, scratch one a thread
// of the team), ended by no barrier.
void galerkin(const CsrView& r, const CsrView& a, const CsrView& p, int32_t q, CsrMatrix& c,
              std::vector<SolveWork::RowScratch>& scratch, gridops::TeamShares& sync) {
    const int nt = omp_get_num_threads(), t = omp_get_thread_num();
    const auto nq = static_cast<std::size_t>(q);
    const int32_t lo = own_lo(r.n, t, nt), hi = own_lo(r.n, t + 1, nt);
    SolveWork::RowScratch& sc = scratch[static_cast<std::size_t>(t)];
    {
        fit_fill(sc.mark, nq, -1);
        fit_fill(sc.row_mark, nq, -1);  // the entry of R whose row of A P last reached a column
        fit(sc.row_val, nq);
        fit(sc.row_cols, nq);
        fit(sc.out_len, static_cast<std::size_t>(hi - lo));
        int32_t* const row_mark = sc.row_mark.data();
        double* const row_val = sc.row_val.data();
        int32_t* const row_cols = sc.row_cols.data();
        int32_t* const mark = sc.mark.data();
        // the rows' entries one after the other from out[0]; a row holds at most q entries,
        // so room for q more is made before each row (the storage only ever grows)
        std::size_t pos = 0;
        for (int32_t i = lo; i < hi; ++i) {
            if (pos + nq > sc.out_col.size()) {
                room(sc.out_col, pos + nq);
                room(sc.out_val, pos + nq);
                sc.out_col.resize(sc.out_col.capacity());
                sc.out_val.resize(sc.out_val.capacity());
            }
            int32_t* const out_col = sc.out_col.data();
            double* const out_val = sc.out_val.data();
            const auto start = static_cast<int32_t>(pos);
            for (int32_t k = r.ptr[i]; k < r.ptr[i + 1]; ++k) {
                const int32_t j = r.col[k];
                // row j of A P
                int32_t len = 0;
                for (int32_t kk = a.ptr[j]; kk < a.ptr[j + 1]; ++kk) {
                    const int32_t jj = a.col[kk];
                    const double av = a.val[kk];
                    for (int32_t l = p.ptr[jj]; l < p.ptr[jj + 1]; ++l) {
                        const int32_t cc = p.col[l];
                        if (row_mark[cc] != k) {
                            row_mark[cc] = k;
                            row_val[cc] = av * p.val[l];
                            row_cols[len++] = cc;
                        } else {
                            row_val[cc] += av * p.val[l];
                        }
                    }
                }
                // ... times r_ij into row i of C
                const double rv = r.val[k];
                for (int32_t e = 0; e < len; ++e) {
                    const int32_t cc = row_cols[e];
                    int32_t& m = mark[cc];
                    if (m < start) {
                        m = static_cast<int32_t>(pos);
                        out_col[pos] = cc;
                        out_val[pos] = rv * row_val[cc];
                        ++pos;
                    } else {
                        out_val[m] += rv * row_val[cc];
                    }
                }
            }
            sc.out_len[static_cast<std::size_t>(i - lo)] = static_cast<int32_t>(pos) - start;
        }
    }
    sync.barrier();
    if (t == 0) {
        c.n = r.n;
        c.m = q;
        fit(c.ptr, static_cast<std::size_t>(r.n) + 1);
        c.ptr[0] = 0;
        for (int u = 0; u < nt; ++u) {
            const int32_t ulo = own_lo(r.n, u, nt), uhi = own_lo(r.n, u + 1, nt);
            const int32_t* len = scratch[static_cast<std::size_t>(u)].out_len.data();
            for (int32_t i = ulo; i < uhi; ++i)
                c.ptr[static_cast<std::size_t>(i) + 1] = c.ptr[static_cast<std::size_t>(i)] + len[i - ulo];
        }
        const std::size_t nnz = static_cast<std::size_t>(c.ptr[static_cast<std::size_t>(r.n)]);
        fit(c.col, nnz);
        fit(c.val, nnz);
    }
    sync.barrier();
    const auto at = static_cast<std::size_t>(c.ptr[static_cast<std::size_t>(lo)]);
    const auto count = static_cast<std::size_t>(c.ptr[static_cast<std::size_t>(hi)]) - at;
    std::copy_n(sc.out_col.data(), count, c.col.data() + at);
    std::copy_n(sc.out_val.data(), count, c.val.data() + at);
}

// The serial form of transpose: the rows of t filled in the order of P's rows.
void transpose_rows(const CsrMatrix& p, CsrMatrix& t, std::vector<int32_t>& fill) {
    for (int32_t c : p.col) ++t.ptr[static_cast<std::size_t>(c) + 1];
    for (int32_t i = 0; i < p.m; ++i) t.ptr[static_cast<std::size_t>(i) + 1] += t.ptr[static_cast<std::size_t>(i)];
    // the next free slot of each row of t
    std::copy(t.ptr.begin(), t.ptr.end() - 1, fill.begin());
    for (int32_t i = 0; i < p.n; ++i)
        for (int32_t k = p.ptr[static_cast<std::size_t>(i)]; k < p.ptr[static_cast<std::size_t>(i) + 1]; ++k) {
            const int32_t c = p.col[static_cast<std::size_t>(k)];
            const int32_t q = fill[static_cast<std::size_t>(c)]++;
            t.col[static_cast<std::size_t>(q)] = i;
            t.val[static_cast<std::size_t>(q)] = p.val[static_cast<std::size_t>(k)];
        }
}

// t = P^T (m columns), rows of t in ascending order of P's rows (a row of P holds each
// column once). A large P is transposed in parallel: the rows of t counted and filled by
// atomic slots, then each row of t put into ascending order, which is the serial order.
// By every thread of the calling team (sync its barrier), ended by its barrier; a small P by
// the team's first thread.
void transpose(const CsrMatrix& p, CsrMatrix& t, std::vector<int32_t>& fill, gridops::TeamShares& sync) {
    const int nt = omp_get_num_threads(), me = omp_get_thread_num();
    if (me == 0) {
        t.n = p.m;
        t.m = p.n;
        fit_fill(t.ptr, static_cast<std::size_t>(p.m) + 1, 0);
        fit(t.col, p.col.size());
        fit(t.val, p.val.size());
        fit(fill, static_cast<std::size_t>(p.m));
    }
    if (p.n < parallel_rows) {
        if (me == 0) transpose_rows(p, t, fill);
        sync.barrier();
        return;
    }
    sync.barrier();
    const int32_t nnz = static_cast<int32_t>(p.col.size());
    for (int32_t k = own_lo(nnz, me, nt), end = own_lo(nnz, me + 1, nt); k < end; ++k)
        std::atomic_ref<int32_t>(t.ptr[static_cast<std::size_t>(p.col[static_cast<std::size_t>(k)]) + 1])
            .fetch_add(1, std::memory_order_relaxed);
    sync.barrier();
    if (me == 0) {
        for (int32_t i = 0; i < p.m; ++i) t.ptr[static_cast<std::size_t>(i) + 1] += t.ptr[static_cast<std::size_t>(i)];
        std::copy(t.ptr.begin(), t.ptr.end() - 1, fill.begin());
    }
    sync.barrier();
    for (int32_t i = own_lo(p.n, me, nt), end = own_lo(p.n, me + 1, nt); i < end; ++i)
        for (int32_t k = p.ptr[static_cast<std::size_t>(i)]; k < p.ptr[static_cast<std::size_t>(i) + 1]; ++k) {
            const int32_t c = p.col[static_cast<std::size_t>(k)];
            const int32_t q = std::atomic_ref<int32_t>(fill[static_cast<std::size_t>(c)]).fetch_add(1, std::memory_order_relaxed);
            t.col[static_cast<std::size_t>(q)] = i;
            t.val[static_cast<std::size_t>(q)] = p.val[static_cast<std::size_t>(k)];
        }
    sync.barrier();
    for (int32_t r = own_lo(p.m, me, nt), end = own_lo(p.m, me + 1, nt); r < end; ++r) {
        // insertion sort of the row by column (the columns are distinct)
        const int32_t lo = t.ptr[static_cast<std::size_t>(r)], hi = t.ptr[static_cast<std::size_t>(r) + 1];
        for (int32_t k = lo + 1; k < hi; ++k) {
            const int32_t c = t.col[static_cast<std::size_t>(k)];
            const double v = t.val[static_cast<std::size_t>(k)];
            int32_t q = k;
            for (; q > lo && t.col[static_cast<std::size_t>(q) - 1] > c; --q) {
                t.col[static_cast<std::size_t>(q)] = t.col[static_cast<std::size_t>(q) - 1];
                t.val[static_cast<std::size_t>(q)] = t.val[static_cast<std::size_t>(q) - 1];
            }
            t.col[static_cast<std::size_t>(q)] = c;
            t.val[static_cast<std::size_t>(q)] = v;
        }
    }
    sync.barrier();
}


// The greedy aggregation of a's rows by their strong connections (is_strong, per entry), in
// three passes: agg(i) the aggregate of row i, -1 for a row of the fine level only.
// The first pass, in row order: roots whose strong neighbours are all free, each with those
// neighbours; -2 for a row without a strong neighbour. Returns the count of aggregates.
int32_t aggregate_roots(const CsrView& a, const std::vector<uint8_t>& is_strong, std::vector<int32_t>& agg) {
    const int32_t n = a.n;
    int32_t nagg = 0;
    for (int32_t i = 0; i < n; ++i) {
        if (agg[static_cast<std::size_t>(i)] != -1) continue;
        bool free = true, any = false;
        for (int32_t k = a.ptr[i]; k < a.ptr[i + 1] && free; ++k)
            if (is_strong[static_cast<std::size_t>(k)] != 0) {
                any = true;
                free = agg[static_cast<std::size_t>(a.col[k])] == -1;
            }
        if (!any) {
            agg[static_cast<std::size_t>(i)] = -2;  // no strong neighbour: fine level only
            continue;
        }
        if (!free) continue;
        agg[static_cast<std::size_t>(i)] = nagg;
        for (int32_t k = a.ptr[i]; k < a.ptr[i + 1]; ++k)
            if (is_strong[static_cast<std::size_t>(k)] != 0) agg[static_cast<std::size_t>(a.col[k])] = nagg;
        ++nagg;
    }
    return nagg;
}

// The second pass over rows [lo, hi): a row left over joins the aggregate of its strongest
// neighbour aggregated in the first pass (first: agg as the first pass left it, so that
// joins do not chain). A row reads first and writes its own agg only, so the rows may be
// split among threads.
void join_rows(const CsrView& a, const std::vector<uint8_t>& is_strong, std::vector<int32_t>& agg,
               const std::vector<int32_t>& first, int32_t lo, int32_t hi) {
    for (int32_t i = lo; i < hi; ++i) {
        if (agg[static_cast<std::size_t>(i)] != -1) continue;
        double best = -1.0;
        for (int32_t k = a.ptr[i]; k < a.ptr[i + 1]; ++k) {
            const int32_t j = a.col[k];
            if (is_strong[static_cast<std::size_t>(k)] != 0 && first[static_cast<std::size_t>(j)] >= 0 &&
                std::abs(a.val[k]) > best) {
                best = std::abs(a.val[k]);
                agg[static_cast<std::size_t>(i)] = first[static_cast<std::size_t>(j)];
            }
        }
    }
}

// The last pass, in row order: the rows still left form aggregates of their own with their
// free strong neighbours (numbered from nagg); then every row of the fine level only is -1.
// Returns the count of aggregates.
int32_t aggregate_rest(const CsrView& a, const std::vector<uint8_t>& is_strong, std::vector<int32_t>& agg,
                       int32_t nagg) {
    const int32_t n = a.n;
    for (int32_t i = 0; i < n; ++i) {
        if (agg[static_cast<std::size_t>(i)] != -1) continue;
        agg[static_cast<std::size_t>(i)] = nagg;
        for (int32_t k = a.ptr[i]; k < a.ptr[i + 1]; ++k)
            if (is_strong[static_cast<std::size_t>(k)] != 0 && agg[static_cast<std::size_t>(a.col[k])] == -1)
                agg[static_cast<std::size_t>(a.col[k])] = nagg;
        ++nagg;
    }
    for (int32_t& g : agg)
        if (g < 0) g = -1;
    return nagg;
}

}  // namespace

// ---- the hierarchy

int64_t Multigrid::stored_entries() const {
    int64_t s = 0;
    for (int32_t l = 0; l < depth_; ++l) {
        const Level& L = levels_[static_cast<std::size_t>(l)];
        s += static_cast<int64_t>(L.a.val.size() + L.p.val.size() + L.r.val.size());
    }
    return s + static_cast<int64_t>(lu_.size());
}

bool Multigrid::refresh_fine(const CsrView& a) {
    if (levels_.empty()) return false;
    return smoothing_diagonal(a, levels_[0].dinv);
}

double* Multigrid::fine_smoothing(int32_t n) {
    fit(levels_[0].dinv, static_cast<std::size_t>(n));
    return levels_[0].dinv.data();
}

// Aggregates of level l's rows, the smoothed prolongation, the restriction and the next
// level's operator. False when no aggregate forms or the coarsening stalls. One team for the
// whole level: its loops over the rows in the threads' own ranges, each row by one thread
// (the values of any split), the greedy aggregation's passes in row order and the prefix
// sums on the team's first thread, each step ended by the team's barrier (a short spin, then
// asleep).
bool Multigrid::build_level(std::size_t l, const CsrView& a, SolveWork& w) {
    const int32_t n = a.n;
    const bool par = parallel(a);
    std::vector<int32_t>& agg = w.levels[l].agg;
    fit_fill(agg, static_cast<std::size_t>(n), -1);
    std::vector<double>& d = w.levels[l].t;  // the diagonal, in the residual work vector
    fit(d, static_cast<std::size_t>(n));
    std::vector<uint8_t>& is_strong = w.strong;
    fit(is_strong, static_cast<std::size_t>(a.ptr[n]));
    std::vector<int32_t>& first = w.marker;
    fit(first, agg.size());
    // the scratch of every thread that may take part
    const int nmax = omp_get_max_threads();
    if (static_cast<int>(w.marks.size()) < nmax) w.marks.resize(static_cast<std::size_t>(nmax));
    if (static_cast<int>(w.rows.size()) < nmax) w.rows.resize(static_cast<std::size_t>(nmax));
    gridops::TeamShares sync;
    int32_t nagg = 0;
    bool coarsens = false;
#pragma omp parallel if (par)
    {
        const int nt = omp_get_num_threads(), t = omp_get_thread_num();
        const int32_t lo = own_lo(n, t, nt), hi = own_lo(n, t + 1, nt);
        for (int32_t i = lo; i < hi; ++i) d[static_cast<std::size_t>(i)] = diagonal(a, i);
        sync.barrier();
        // the strength of every entry; the greedy passes below read it
        for (int32_t i = lo; i < hi; ++i)
            for (int32_t k = a.ptr[i]; k < a.ptr[i + 1]; ++k) {
                const int32_t j = a.col[k];
                is_strong[static_cast<std::size_t>(k)] =
                    j != i && std::abs(a.val[k]) >= strength_threshold * std::sqrt(std::abs(d[static_cast<std::size_t>(i)] *
                                                                                             d[static_cast<std::size_t>(j)]));
            }
        sync.barrier();
        // the aggregation: its first and last passes on the team's first thread, the joins
        // between them in the threads' own ranges (from a copy of the first pass's marks)
        if (t == 0) nagg = aggregate_roots(a, is_strong, agg);
        sync.barrier();
        std::copy(agg.begin() + lo, agg.begin() + hi, first.begin() + lo);
        sync.barrier();
        join_rows(a, is_strong, agg, first, lo, hi);
        sync.barrier();
        if (t == 0) {
            nagg = aggregate_rest(a, is_strong, agg, nagg);
            coarsens = !(nagg == 0 || nagg > min_coarsening * n);
            if (coarsens) {
                CsrMatrix& p = levels_[l].p;
                p.n = n;
                p.m = nagg;
                fit(p.ptr, static_cast<std::size_t>(n) + 1);
                p.ptr[0] = 0;
                // the next level
                if (levels_.size() < l + 2) {
                    levels_.reserve(max_levels);  // the levels built stay where they are
                    levels_.resize(l + 2);
                }
            }
        }
        sync.barrier();
        if (coarsens) {
            Level& L = levels_[l];
            Level& N = levels_[l + 1];
            CsrMatrix& p = L.p;
            // P = (I - omega D^-1 A) P0, P0 the piecewise-constant prolongation
            // row counts: the distinct aggregates of the row's own and its columns' rows; each
            // row counted and then filled by one thread, in its own marks, in the row's order
            std::vector<int32_t>& mark = w.marks[static_cast<std::size_t>(t)];
            fit_fill(mark, static_cast<std::size_t>(nagg), -1);
            for (int32_t i = lo; i < hi; ++i) {
                int32_t cnt = 0;
                const int32_t gi = agg[static_cast<std::size_t>(i)];
                if (gi >= 0) mark[static_cast<std::size_t>(gi)] = i, ++cnt;
                for (int32_t k = a.ptr[i]; k < a.ptr[i + 1]; ++k) {
                    const int32_t g = agg[static_cast<std::size_t>(a.col[k])];
                    if (g >= 0 && mark[static_cast<std::size_t>(g)] != i) mark[static_cast<std::size_t>(g)] = i, ++cnt;
                }
                p.ptr[static_cast<std::size_t>(i) + 1] = cnt;
            }
            sync.barrier();
            if (t == 0) {
                for (int32_t i = 0; i < n; ++i) p.ptr[static_cast<std::size_t>(i) + 1] += p.ptr[static_cast<std::size_t>(i)];
                fit(p.col, static_cast<std::size_t>(p.ptr[static_cast<std::size_t>(n)]));
                fit(p.val, p.col.size());
            }
            fit_fill(mark, static_cast<std::size_t>(nagg), -1);
            sync.barrier();
            for (int32_t i = lo; i < hi; ++i) {
                const int32_t start = p.ptr[static_cast<std::size_t>(i)];
                int32_t pos = start;
                auto add = [&](int32_t g, double v) {
                    int32_t& m = mark[static_cast<std::size_t>(g)];
                    if (m < start) {
                        m = pos;
                        p.col[static_cast<std::size_t>(pos)] = g;
                        p.val[static_cast<std::size_t>(pos)] = v;
                        ++pos;
                    } else {
                        p.val[static_cast<std::size_t>(m)] += v;
                    }
                };
                const int32_t gi = agg[static_cast<std::size_t>(i)];
                if (gi >= 0) add(gi, 1.0);
                const double om = L.dinv[static_cast<std::size_t>(i)];  // omega / a_ii
                for (int32_t k = a.ptr[i]; k < a.ptr[i + 1]; ++k) {
                    const int32_t g = agg[static_cast<std::size_t>(a.col[k])];
                    if (g >= 0) add(g, -om * a.val[k]);
                }
            }
            sync.barrier();
            transpose(p, L.r, w.marker, sync);
            // next level: R (A P)
            galerkin(L.r.view(), a, p.view(), nagg, N.a, w.rows, sync);
        }
    }
    return coarsens;
}

bool Multigrid::factor_coarse(const CsrView& a) {
    const int32_t n = a.n;
    fit_fill(lu_, static_cast<std::size_t>(n) * static_cast<std::size_t>(n), 0.0);
    fit(piv_, static_cast<std::size_t>(n));
    for (int32_t i = 0; i < n; ++i)
        for (int32_t k = a.ptr[i]; k < a.ptr[i + 1]; ++k)
            lu_[static_cast<std::size_t>(i) * n + a.col[k]] += a.val[k];
    double amax = 0.0;
    for (double v : lu_) amax = std::max(amax, std::abs(v));
    for (int32_t c = 0; c < n; ++c) {
        int32_t pr = c;
        for (int32_t r = c + 1; r < n; ++r)
            if (std::abs(lu_[static_cast<std::size_t>(r) * n + c]) > std::abs(lu_[static_cast<std::size_t>(pr) * n + c]))
                pr = r;
        piv_[static_cast<std::size_t>(c)] = pr;
        if (pr != c)
            for (int32_t k = 0; k < n; ++k)
                std::swap(lu_[static_cast<std::size_t>(c) * n + k], lu_[static_cast<std::size_t>(pr) * n + k]);
        const double pv = lu_[static_cast<std::size_t>(c) * n + c];
        if (!(std::abs(pv) > 1e-14 * amax)) return false;
        for (int32_t r = c + 1; r < n; ++r) {
            double& f = lu_[static_cast<std::size_t>(r) * n + c];
            if (f == 0.0) continue;
            f /= pv;
            for (int32_t k = c + 1; k < n; ++k)
                lu_[static_cast<std::size_t>(r) * n + k] -= f * lu_[static_cast<std::size_t>(c) * n + k];
        }
    }
    return true;
}

bool Multigrid::setup(const CsrView& a, SolveWork& w) {
    depth_ = 0;
    lu_.clear();
    if (levels_.empty()) {
        levels_.reserve(max_levels);
        levels_.resize(1);
    }
    if (w.levels.size() < static_cast<std::size_t>(max_levels)) w.levels.resize(max_levels);
    CsrView cur = a;
    for (std::size_t l = 0;; ++l) {
        Level& L = levels_[l];
        L.team_blocks = 0;  // the restriction's split over a team's blocks is taken anew
        if (!smoothing_diagonal(cur, L.dinv)) return false;
        const bool last =
            cur.n <= coarse_rows || static_cast<int32_t>(l) + 1 >= max_levels || !build_level(l, cur, w);
        if (last) {
            depth_ = static_cast<int32_t>(l) + 1;
            if (cur.n <= dense_limit && !factor_coarse(cur)) lu_.clear();
            return l > 0 || !lu_.empty() || cur.n > dense_limit;
        }
        cur = levels_[l + 1].a.view();
    }
}

// x = L^-1 x, L the unit lower triangle of the coarsest level's LU. Each row subtracts its
// terms in ascending column order, as one row after the other would; four rows are taken
// together over the columns before the first of them, so that their four chains of
// subtractions overlap, then finished one by one (the same operations in the same order:
// the same values).
void Multigrid::forward_substitution(double* x, int32_t n) const {
    const double* lu = lu_.data();
    const auto row = [&](int32_t r) { return lu + static_cast<std::size_t>(r) * static_cast<std::size_t>(n); };
    int32_t r = 0;
    for (; r + 4 <= n; r += 4) {
        const double *l0 = row(r), *l1 = row(r + 1), *l2 = row(r + 2), *l3 = row(r + 3);
        double s0 = x[r], s1 = x[r + 1], s2 = x[r + 2], s3 = x[r + 3];
        for (int32_t k = 0; k < r; ++k) {
            const double xk = x[k];
            s0 -= l0[k] * xk;
            s1 -= l1[k] * xk;
            s2 -= l2[k] * xk;
            s3 -= l3[k] * xk;
        }
        x[r] = s0;
        s1 -= l1[r] * x[r];
        x[r + 1] = s1;
        s2 -= l2[r] * x[r];
        s2 -= l2[r + 1] * x[r + 1];
        x[r + 2] = s2;
        s3 -= l3[r] * x[r];
        s3 -= l3[r + 1] * x[r + 1];
        s3 -= l3[r + 2] * x[r + 2];
        x[r + 3] = s3;
    }
    for (; r < n; ++r) {
        const double* lr = row(r);
        double s = x[r];
        for (int32_t k = 0; k < r; ++k) s -= lr[k] * x[k];
        x[r] = s;
    }
}

namespace {

// Rows of the steps of a V-cycle, shared by cycle() and cycle_team(): the residual after the
// pre-smoothing from 0 (for a row of the team's passes that reads rows of other blocks, whose
// x_j = dinv_j b_j it forms as the product itself), the coarse correction added into t, the
// post-smoothing from t.
// Row i of the residual b - A x after the pre-smoothing from 0, x = dinv b (bj(j): b_j).
template <class B>
[[gnu::always_inline]] inline double presmoothed_residual(const CsrView& a, const double* dinv, const B& bj, int32_t i) {
    double s = bj(i);
    for (int32_t k = a.ptr[i]; k < a.ptr[i + 1]; ++k) {
        const int32_t j = a.col[k];
        s -= a.val[k] * (dinv[j] * bj(j));
    }
    return s;
}

// b_j of a vector b.
struct Entries {
    const double* b;
    double operator()(int32_t j) const { return b[j]; }
};

// The right-hand sides of a level's first pass in a team's cycle (Multigrid::pre_pass): form(lo,
// hi, m) writes the rows [lo, hi) of a block (taking their measures into m where the kind has
// one), at(j, lo, hi) is b_j for the block [lo, hi).
// A vector given whole.
struct GivenRhs {
    const double* b;
    void form(int32_t, int32_t, double&) const {}
    double at(int32_t j, int32_t, int32_t) const { return b[j]; }
    const double* whole() const { return b; }  // every row, once form() has run on all of them
};

// A vector formed row by row (value(i)) into out: the rows of the block read back from out,
// those of other blocks formed again (the same arithmetic: the same bits).
template <class Value>
struct FormedRhs {
    Value value;
    double* out;
    void form(int32_t lo, int32_t hi, double& m) const {
        for (int32_t i = lo; i < hi; ++i) {
            out[i] = value(i);
            value.measure(out[i], i, m);
        }
    }
    double at(int32_t j, int32_t lo, int32_t hi) const { return j >= lo && j < hi ? out[j] : value(j); }
    const double* whole() const { return out; }
};

// BiCGSTAB's direction p_i = r_i + beta (p_i - omega v_i) from the last direction (first: r_i).
struct Direction {
    const double *r, *p, *v;
    double beta, omega;
    bool first;
    double operator()(int32_t i) const { return first ? r[i] : r[i] + beta * (p[i] - omega * v[i]); }
    void measure(double, int32_t, double&) const {}
};

// BiCGSTAB's intermediate residual s_i = r_i - alpha v_i, with its stopping measure.
struct Step {
    const double *r, *v, *weight;
    double alpha;
    double operator()(int32_t i) const { return r[i] - alpha * v[i]; }
    void measure(double si, int32_t i, double& m) const { m = std::max(m, row_measure(si, weight[i])); }
};

// Row i of the corrected iterate x + P xc, xi = x_i.
[[gnu::always_inline]] inline double corrected(const CsrView& p, const double* xc, double xi, int32_t i) {
    double s = 0.0;
    for (int32_t k = p.ptr[i]; k < p.ptr[i + 1]; ++k) s += p.val[k] * xc[p.col[k]];
    return xi + s;
}

inline void prolong_row(const CsrView& p, const double* xc, const double* x, double* t, int32_t i) {
    t[i] = corrected(p, xc, x[i], i);
}

inline void postsmooth_row(const CsrView& a, const double* dinv, const double* b, const double* t, double* x,
                           int32_t i) {
    double s = b[i];
    for (int32_t k = a.ptr[i]; k < a.ptr[i + 1]; ++k) s -= a.val[k] * t[a.col[k]];
    x[i] = t[i] + dinv[i] * s;
}

}  // namespace

// One V-cycle of level l on a x = b from x = 0 (b and x: the level's work vectors, on the
// fine level the caller's), on the calling thread alone (no team of its own, nested
// parallelism or not), in the work vectors W of the levels below.
void Multigrid::cycle(std::size_t l, const CsrView& a, const double* b, double* x, std::vector<SolveWork::Level>& W_) {
    Level& L = levels_[l];
    SolveWork::Level& W = W_[l];
    const int32_t n = a.n;
    double* t = W.t.data();
    const double* dinv = L.dinv.data();
    if (static_cast<int32_t>(l) + 1 == depth_) {
        if (!lu_.empty()) {
            for (int32_t i = 0; i < n; ++i) x[i] = b[i];
            for (int32_t c = 0; c < n; ++c) std::swap(x[c], x[piv_[static_cast<std::size_t>(c)]]);
            forward_substitution(x, n);
            for (int32_t r = n - 1; r >= 0; --r) {
                double s = x[r];
                for (int32_t k = r + 1; k < n; ++k) s -= lu_[static_cast<std::size_t>(r) * n + k] * x[k];
                x[r] = s / lu_[static_cast<std::size_t>(r) * n + r];
            }
            return;
        }
        for (int32_t i = 0; i < n; ++i) x[i] = dinv[i] * b[i];
        for (int32_t s = 1; s < coarse_sweeps; ++s) {
            residual(a, b, x, t, false);
            for (int32_t i = 0; i < n; ++i) x[i] += dinv[i] * t[i];
        }
        return;
    }
    // pre-smoothing from 0, x = dinv b, then its residual b - A x
    const CsrView p = L.p.view();
    for (int32_t i = 0; i < n; ++i) x[i] = dinv[i] * b[i];
    for (int32_t i = 0; i < n; ++i) residual_row(a, b, x, t, i);
    Level& N = levels_[l + 1];
    SolveWork::Level& NW = W_[l + 1];
    multiply(L.r.view(), t, NW.b.data(), false);
    cycle(l + 1, N.a.view(), NW.b.data(), NW.x.data(), W_);
    // the coarse correction, into t (the residual is no longer needed) ...
    const double* xc = NW.x.data();
    for (int32_t i = 0; i < n; ++i) prolong_row(p, xc, x, t, i);
    // ... and the post-smoothing step from it, x = t + dinv (b - A t), in one pass
    for (int32_t i = 0; i < n; ++i) postsmooth_row(a, dinv, b, t, x, i);
}

// The V-cycle of level l as cycle() computes it, run by every thread of the calling team (or
// by one thread outside a parallel region): the steps of the fine level whose loops run in
// parallel (parallel(a)) and of the coarse levels large enough for the team (team_level(a))
// are worksharing loops of the team, each row computed by one thread as in cycle(); from the
// first level that is not, the rest of the cycle is cycle() on one thread (a coarse level:
// the thread of the team that finishes the first pass of the level above last, before the
// barrier that ends that pass, see coarse_by_last). The values are those of cycle() for any
// team size.
void Multigrid::cycle_team(std::size_t l, const CsrView& a, const double* b, double* x, SolveWork& w) {
    if (!two_pass(l, a)) {
        one_pass(l, a, b, x, w);
        return;
    }
    double unused = 0.0;
    pre_pass(l, a, GivenRhs{b}, x, w, unused);
    coarse_by_last(l, w);
    team_barrier(w);
    rest_of_cycle(l, a, b, x, w);
}

// Whether level l runs in the team's two passes (pre_pass, then the coarser levels and
// post_pass): a fine level of parallel loops or a coarse one large enough for the team,
// above the coarsest.
bool Multigrid::two_pass(std::size_t l, const CsrView& a) const {
    return (l == 0 ? parallel(a) : team_level(a)) && static_cast<int32_t>(l) + 1 < depth_;
}

// Whether level l's cycle (and so the cycles of the levels below it) is cycle() on one
// thread: a level that does not run in two passes and is too small for the team, or the
// coarsest solved by its LU.
bool Multigrid::alone(std::size_t l, const CsrView& a) const {
    return !two_pass(l, a) && (!(l == 0 ? parallel(a) : team_level(a)) || !lu_.empty());
}

// After level l's first pass in a team of several threads (before the barrier that ends it),
// when level l + 1 is cycled alone: the thread that finishes the pass last (every row of the
// coarse right-hand side is written by then) cycles level l + 1 and those below it in the
// team's work vectors, while the others go on to the barrier. So the coarse levels are
// cycled once for the team, without a barrier of their own; rest_of_cycle reads their
// solution. Nothing on one thread (rest_of_cycle cycles them there).
void Multigrid::coarse_by_last(std::size_t l, SolveWork& w) {
    const int nt = omp_get_num_threads();
    if (nt == 1) return;
    const Level& N = levels_[l + 1];
    const CsrView na = N.a.view();
    if (!alone(l + 1, na)) return;
    // the finished passes counted: the thread that makes them nt has seen every other
    // thread's writes (each added its count after them), and sets the count back for the
    // next cycle (the barrier that follows orders that before any thread counts again)
    std::atomic_ref<int32_t> arrived(arrivals_);
    if (arrived.fetch_add(1, std::memory_order_acq_rel) + 1 < nt) return;
    arrived.store(0, std::memory_order_relaxed);
    SolveWork::Level& NW = w.levels[l + 1];
    cycle(l + 1, na, NW.b.data(), NW.x.data(), w.levels);
}

// The cycle of a level that does not run in two passes (a level too small for the team, or
// the coarsest solved by its LU): cycle() on one thread (on a team of several threads, a
// coarse level is cycled by coarse_by_last instead); else (a large coarsest level without
// its LU) the smoothing sweeps of cycle() as worksharing loops.
void Multigrid::one_pass(std::size_t l, const CsrView& a, const double* b, double* x, SolveWork& w) {
    if (alone(l, a)) {
#pragma omp single
        cycle(l, a, b, x, w.levels);
        return;
    }
    // each sweep x + dinv (b - A x) in one pass from the last sweep's vector into the other
    // one (t, the residual's work vector, and x in turn, the last sweep into x): one barrier
    // a sweep, the values of cycle()'s residual and update
    static_assert(coarse_sweeps % 2 == 0, "the last sweep writes x");
    const int32_t n = a.n;
    double* t = w.levels[l].t.data();
    const double* dinv = levels_[l].dinv.data();
#pragma omp for schedule(static)
    for (int32_t i = 0; i < n; ++i) t[i] = dinv[i] * b[i];
    for (int32_t sweep = 1; sweep < coarse_sweeps; ++sweep) {
        const double* from = sweep % 2 == 1 ? t : x;
        double* to = sweep % 2 == 1 ? x : t;
#pragma omp for schedule(static)
        for (int32_t i = 0; i < n; ++i) {
            double s = b[i];
            for (int32_t k = a.ptr[i]; k < a.ptr[i + 1]; ++k) s -= a.val[k] * from[a.col[k]];
            to[i] = from[i] + dinv[i] * s;
        }
    }
}

// The rows [lo, hi) of the nb blocks of a level's rows in a team's passes.
inline int32_t block_start(int32_t n, int blk, int nb) {
    return static_cast<int32_t>(static_cast<int64_t>(n) * blk / nb);
}

// The first pass of a level run by the team in two passes (two_pass): the pre-smoothing with
// its residual, then the restriction of that residual. The level's rows are split into nb
// blocks [lo, hi) of nearly equal size, each taken by one thread in each of the two passes
// (not the same thread in both). A row of t or x outside the block is another block's, which
// may not have been written yet or may be being overwritten: such a row is formed again by
// the same arithmetic as its block's (so the same bits) rather than read (the pre-smoothed
// x_j is dinv_j b_j). So the values depend neither on the blocks nor on which thread takes
// one. The right-hand side comes from rhs (Rhs: GivenRhs or a formed one, whose rows of the
// block the block writes first, rows of other blocks formed again where read). Each block
// forms the coarse rows team_partition() gave it (those whose first fine column lies in the
// block, so that most of what they read is its own; with blocks other than prepare() split
// for, equal ranges of the coarse rows), but for the rows of a seam (their columns in this
// block and the next one only): the thread that finishes the later of the seam's two blocks
// forms them from both blocks' rows of t, read as they are (a row near a block's edge reads
// many rows of the next block, each formed again otherwise). No barrier at its end (the
// caller's).
template <class Rhs>
void Multigrid::pre_pass(std::size_t l, const CsrView& a, const Rhs& rhs, double* x, SolveWork& w, double& m) {
    Level& L = levels_[l];
    SolveWork::Level& W = w.levels[l];
    const int32_t n = a.n;
    double* t = W.t.data();
    const double* dinv = L.dinv.data();
    const CsrView r = L.r.view();
    double* bc = w.levels[l + 1].b.data();
    const int nb = team_block_count(omp_get_num_threads(), l);
    const int32_t *rptr = r.ptr, *rcol = r.col;
    const double* rval = r.val;
    const bool split = nb > 1 && L.team_blocks == nb;
    const int32_t* rows = split ? L.team_rows.data() : nullptr;
    // with the split: the rows that read only their block's rows
    const uint8_t* inner = split ? L.inner.data() : nullptr;
    const uint8_t* rinner = split ? L.team_inner.data() : nullptr;
    // the passes of the block [lo, hi), b_j read through bj; whole (one block of every row):
    // every row read is the block's own, so b and t are read as they are, without the test
    // (so are they by the inner rows, b from the block's formed rows)
    const auto block = [&](int32_t lo, int32_t hi, int32_t q0, int32_t q1, const auto& bj, auto whole) {
        if constexpr (decltype(whole)::value) {
            // one pass, each row forming the x_j = dinv_j b_j it reads as the product itself
            for (int32_t i = lo; i < hi; ++i) {
                x[i] = dinv[i] * bj(i);
                t[i] = presmoothed_residual(a, dinv, bj, i);
            }
        } else {
            // the block's x first, so that a row reading only the block's rows reads x_j, the
            // product dinv_j b_j it would form again; the other rows form those of other blocks
            const double* own = rhs.whole();
            for (int32_t i = lo; i < hi; ++i) x[i] = dinv[i] * bj(i);
            for (int32_t i = lo; i < hi; ++i) {
                if (inner != nullptr && inner[i] == 1) {
                    double s = own[i];
                    for (int32_t k = a.ptr[i], e = a.ptr[i + 1]; k < e; ++k) s -= a.val[k] * x[a.col[k]];
                    t[i] = s;
                } else {
                    t[i] = presmoothed_residual(a, dinv, bj, i);
                }
            }
        }
        // the coarse rows rows[q0..q1) (rows null: q0..q1 themselves)
        for (int32_t q = q0; q < q1; ++q) {
            const int32_t c = rows != nullptr ? rows[q] : q;
            double s = 0.0;
            if (whole || (rinner != nullptr && rinner[c] != 0)) {
                for (int32_t k = rptr[c], e = rptr[c + 1]; k < e; ++k) s += rval[k] * t[rcol[k]];
            } else {
                for (int32_t k = rptr[c], e = rptr[c + 1]; k < e; ++k) {
                    const int32_t j = rcol[k];
                    const double tj = j >= lo && j < hi ? t[j] : presmoothed_residual(a, dinv, bj, j);
                    s += rval[k] * tj;
                }
            }
            bc[c] = s;
        }
    };
    if (nb == 1) {
#pragma omp single nowait
        {
            rhs.form(0, n, m);
            block(0, n, 0, r.n, Entries{rhs.whole()}, std::true_type{});
        }
        return;
    }
    // the coarse rows of seam k (blocks k and k + 1), every row of t they read written: once
    // the later of its two blocks is done, by the thread that did it (the count's
    // acquire-release order makes the other block's rows seen), as the inner rows are formed
    const auto seam = [&](int32_t k) {
        std::atomic_ref<uint32_t> meet(L.seam_meet[static_cast<std::size_t>(k)]);
        if ((meet.fetch_add(1, std::memory_order_acq_rel) & 1u) == 0) return;  // the other block still runs
        for (int32_t q = L.seam_start[static_cast<std::size_t>(k)], e = L.seam_start[static_cast<std::size_t>(k) + 1];
             q < e; ++q) {
            const int32_t c = L.seam_rows[static_cast<std::size_t>(q)];
            double s = 0.0;
            for (int32_t kk = rptr[c], ee = rptr[c + 1]; kk < ee; ++kk) s += rval[kk] * t[rcol[kk]];
            bc[c] = s;
        }
    };
    team_chunks(w, nb, [&](int32_t blk) {
        const int32_t lo = block_start(n, blk, nb), hi = block_start(n, blk + 1, nb);
        rhs.form(lo, hi, m);
        const int32_t q0 = split ? L.team_start[static_cast<std::size_t>(blk)] : block_start(r.n, blk, nb);
        const int32_t q1 = split ? L.team_start[static_cast<std::size_t>(blk) + 1] : block_start(r.n, blk + 1, nb);
        block(lo, hi, q0, q1, [&](int32_t j) { return rhs.at(j, lo, hi); }, std::false_type{});
        if (split) {
            if (blk > 0) seam(blk - 1);
            if (blk + 1 < nb) seam(blk);
        }
    });
}

// The rest of a two-pass level's cycle after its first pass (and a barrier): the coarser
// levels, then the coarse correction into t and the post-smoothing from it, each block
// forming again the rows of t of other blocks it reads.
void Multigrid::rest_of_cycle(std::size_t l, const CsrView& a, const double* b, double* x, SolveWork& w) {
    Level& L = levels_[l];
    SolveWork::Level& W = w.levels[l];
    const int32_t n = a.n;
    double* t = W.t.data();
    const double* dinv = L.dinv.data();
    const CsrView p = L.p.view();
    SolveWork::Level& NW = w.levels[l + 1];
    const CsrView na = levels_[l + 1].a.view();
    // the coarser levels (cycled already when coarse_by_last has)
    if (omp_get_num_threads() == 1 || !alone(l + 1, na)) cycle_team(l + 1, na, NW.b.data(), NW.x.data(), w);
    const double* xc = NW.x.data();
    const int nb = team_block_count(omp_get_num_threads(), l);
    const int32_t* aptr = a.ptr;
    const int32_t* acol = a.col;
    const double* aval = a.val;
    // with the split of prepare(): the rows that read only their block's rows (1) and the
    // rows of a seam (2), post-smoothed once the seam's two blocks have their corrections
    const bool split = nb > 1 && L.team_blocks == nb;
    const uint8_t* inner = split ? L.inner.data() : nullptr;
    const auto post_smoothed = [&](int32_t i) {
        double s = b[i];
        for (int32_t k = aptr[i], e = aptr[i + 1]; k < e; ++k) s -= aval[k] * t[acol[k]];
        x[i] = t[i] + dinv[i] * s;
    };
    // the block [lo, hi); whole (one block of every row): t read as it is, without the test
    // (so is it by the inner rows)
    const auto block = [&](int32_t lo, int32_t hi, auto whole) {
        for (int32_t i = lo; i < hi; ++i) prolong_row(p, xc, x, t, i);
        for (int32_t i = lo; i < hi; ++i) {
            double s = b[i];
            if (decltype(whole)::value || (inner != nullptr && inner[i] == 1)) {
                for (int32_t k = aptr[i], e = aptr[i + 1]; k < e; ++k) s -= aval[k] * t[acol[k]];
            } else if (inner != nullptr && inner[i] == 2) {
                continue;  // its seam's
            } else {
                for (int32_t k = aptr[i], e = aptr[i + 1]; k < e; ++k) {
                    const int32_t j = acol[k];
                    const double tj = j >= lo && j < hi ? t[j] : corrected(p, xc, dinv[j] * b[j], j);
                    s -= aval[k] * tj;
                }
            }
            x[i] = t[i] + dinv[i] * s;
        }
    };
    if (nb == 1) {
#pragma omp single
        block(0, n, std::true_type{});
        return;
    }
    // the rows of seam k, once the later of its blocks has its correction in t, by the thread
    // that made it (as the restriction's seams in pre_pass)
    const auto seam = [&](int32_t k) {
        std::atomic_ref<uint32_t> meet(L.post_meet[static_cast<std::size_t>(k)]);
        if ((meet.fetch_add(1, std::memory_order_acq_rel) & 1u) == 0) return;
        for (int32_t q = L.post_start[static_cast<std::size_t>(k)], e = L.post_start[static_cast<std::size_t>(k) + 1];
             q < e; ++q)
            post_smoothed(L.post_rows[static_cast<std::size_t>(q)]);
    };
    team_chunks(w, nb, [&](int32_t blk) {
        block(block_start(n, blk, nb), block_start(n, blk + 1, nb), std::false_type{});
        if (split) {
            if (blk > 0) seam(blk - 1);
            if (blk + 1 < nb) seam(blk);
        }
    });
    team_barrier(w);
}

// The fine level's cycle on a x = b, b formed row by row by rhs (into its out vector) in the
// cycle's first pass, in two calls by every thread of the team: cycle_begin (its first pass,
// with m the largest of the measures of the rows this thread formed when rhs measures them;
// no barrier at its end), then, after a barrier, cycle_end (the rest, from b = rhs's out).
// The values are those of forming b in a loop of its own and then cycle_team(0, a, b, x, w).
template <class Rhs>
void Multigrid::cycle_begin(const CsrView& a, const Rhs& rhs, double* x, SolveWork& w, double& m) {
    if (two_pass(0, a)) {
        pre_pass(0, a, rhs, x, w, m);
        coarse_by_last(0, w);
        return;
    }
    team_row_chunks(w, a.n, [&](int32_t lo, int32_t hi) { rhs.form(lo, hi, m); });
}

void Multigrid::cycle_end(const CsrView& a, const double* b, double* x, SolveWork& w) {
    if (two_pass(0, a)) rest_of_cycle(0, a, b, x, w);
    else one_pass(0, a, b, x, w);
}

void Multigrid::apply(const CsrView& a, const double* r, double* z, SolveWork& w) {
    prepare(a, w);
    // one team for the whole cycle: its levels share the team's threads through worksharing
    // loops (a barrier between steps rather than a team started for each)
    team_reset(w);
#pragma omp parallel if (parallel(a))
    cycle_team(0, a, r, z, w);
}

void Multigrid::prepare(const CsrView& a, SolveWork& w) {
    // the work vectors of every level at this hierarchy's sizes (another hierarchy sharing
    // them may have left other sizes: within their capacity, nothing is allocated); the
    // fine level works in r and z themselves
    const int nt = parallel(a) ? omp_get_max_threads() : 1;
    for (int32_t l = 0; l < depth_; ++l) {
        const auto n = static_cast<std::size_t>(l == 0 ? a.n : levels_[static_cast<std::size_t>(l)].a.n);
        SolveWork::Level& W = w.levels[static_cast<std::size_t>(l)];
        if (l > 0) {
            fit(W.x, n);
            fit(W.b, n);
        }
        fit(W.t, n);
        if (nt > 1 && l + 1 < depth_)
            team_partition(static_cast<std::size_t>(l), l == 0 ? a : levels_[static_cast<std::size_t>(l)].a.view(),
                           team_block_count(nt, static_cast<std::size_t>(l)));
    }
}

// The coarse rows of level l's restriction that each of nb blocks forms in a team's cycle
// (team_rows from team_start[k] to team_start[k + 1] - 1 for block k, ascending): those
// whose first fine column lies in the block's range of the n fine rows, the ranges as
// cycle_team() splits them; and which rows read only rows of their own block: inner[i] for
// row i of the level's operator a, team_inner[c] for the restriction's row c (so that the
// team's passes read those rows' values as they are, without the test of every column).
// Kept while the hierarchy and the block count stay.
void Multigrid::team_partition(std::size_t l, const CsrView& a, int nb) {
    Level& L = levels_[l];
    if (L.team_blocks == nb) return;
    const int32_t n = a.n;
    const CsrMatrix& r = L.r;
    const auto owner = [n, nb](int32_t j) {
        // the k with n k / nb <= j < n (k + 1) / nb
        auto k = static_cast<int>(static_cast<int64_t>(j) * nb / n);
        while (k + 1 < nb && static_cast<int64_t>(n) * (k + 1) / nb <= j) ++k;
        while (k > 0 && static_cast<int64_t>(n) * k / nb > j) --k;
        return k;
    };
    // a coarse row's first and last block (its columns ascend); first + 1 == last: a seam's
    const auto first_block = [&](int32_t c) { return r.ptr[c] < r.ptr[c + 1] ? owner(r.col[r.ptr[c]]) : 0; };
    const auto last_block = [&](int32_t c) { return r.ptr[c] < r.ptr[c + 1] ? owner(r.col[r.ptr[c + 1] - 1]) : 0; };
    fit_fill(L.team_start, static_cast<std::size_t>(nb) + 1, 0);
    fit_fill(L.seam_start, static_cast<std::size_t>(nb), 0);
    fit_fill(L.seam_meet, static_cast<std::size_t>(nb - 1), 0u);
    // the list of a coarse row: its first block's (k), or the seam of blocks k and k + 1 (nb + k)
    const int lists = 2 * nb;
    const auto list_of = [&](int32_t c) {
        const int k = first_block(c);
        return k + 1 < nb && last_block(c) == k + 1 ? nb + k : k;
    };
    // The coarse rows in nc ascending ranges, one a thread on a large level: each range's
    // rows counted per list, the lists' starts summed from the counts, then each range's rows
    // written from its own offsets in every list (the ranges in order, so each list holds its
    // rows ascending, as one pass in order lists them).
    const int32_t rn = r.n;
    const int nc = rn >= parallel_rows ? std::max(1, omp_get_max_threads()) : 1;
    const auto range_lo = [rn, nc](int u) { return static_cast<int32_t>(static_cast<int64_t>(rn) * u / nc); };
    std::vector<int32_t>& next = team_next_;  // per range and list: its count, then its next slot
    fit_fill(next, static_cast<std::size_t>(nc) * static_cast<std::size_t>(lists), 0);
#pragma omp parallel num_threads(nc) if (nc > 1)
    {
        const int t = omp_get_thread_num(), m = omp_get_num_threads();
        for (int u = t; u < nc; u += m) {
            int32_t* cnt = next.data() + static_cast<std::size_t>(u) * static_cast<std::size_t>(lists);
            for (int32_t c = range_lo(u); c < range_lo(u + 1); ++c) ++cnt[list_of(c)];
        }
#pragma omp barrier
#pragma omp single
        {
            for (int u = 0; u < nc; ++u)
                for (int q = 0; q < lists; ++q) {
                    const int32_t v = next[static_cast<std::size_t>(u) * static_cast<std::size_t>(lists) + q];
                    if (q < nb) L.team_start[static_cast<std::size_t>(q) + 1] += v;
                    else if (q - nb + 1 < nb) L.seam_start[static_cast<std::size_t>(q - nb) + 1] += v;
                }
            for (int k = 0; k < nb; ++k)
                L.team_start[static_cast<std::size_t>(k) + 1] += L.team_start[static_cast<std::size_t>(k)];
            for (int k = 0; k + 1 < nb; ++k)
                L.seam_start[static_cast<std::size_t>(k) + 1] += L.seam_start[static_cast<std::size_t>(k)];
            fit(L.team_rows, static_cast<std::size_t>(L.team_start[static_cast<std::size_t>(nb)]));
            fit(L.seam_rows, static_cast<std::size_t>(L.seam_start[static_cast<std::size_t>(nb) - 1]));
            for (int q = 0; q < lists; ++q) {
                int32_t at = q < nb ? L.team_start[static_cast<std::size_t>(q)]
                                    : q - nb + 1 < nb ? L.seam_start[static_cast<std::size_t>(q - nb)] : 0;
                for (int u = 0; u < nc; ++u) {
                    int32_t& v = next[static_cast<std::size_t>(u) * static_cast<std::size_t>(lists) + q];
                    const int32_t count = v;
                    v = at;
                    at += count;
                }
            }
        }
        for (int u = t; u < nc; u += m) {
            int32_t* at = next.data() + static_cast<std::size_t>(u) * static_cast<std::size_t>(lists);
            for (int32_t c = range_lo(u); c < range_lo(u + 1); ++c) {
                const int q = list_of(c);
                if (q < nb) L.team_rows[static_cast<std::size_t>(at[q]++)] = c;
                else L.seam_rows[static_cast<std::size_t>(at[q]++)] = c;
            }
        }
    }
    // rows all of whose columns lie in [lo, hi)
    const auto within = [](const CsrView& m, int32_t row, int32_t lo, int32_t hi) {
        bool in = true;
        for (int32_t k = m.ptr[row]; k < m.ptr[row + 1]; ++k) in = in && m.col[k] >= lo && m.col[k] < hi;
        return static_cast<uint8_t>(in);
    };
    const CsrView rv = r.view();
    fit(L.inner, static_cast<std::size_t>(n));
    fit(L.team_inner, static_cast<std::size_t>(r.n));
    fit_fill(L.post_start, static_cast<std::size_t>(nb), 0);
    fit_fill(L.post_meet, static_cast<std::size_t>(nb - 1), 0u);
    // per block k, its rows of the seam with block k - 1 (seam_of[2 k]) and with block k + 1
    // (seam_of[2 k + 1])
    std::vector<int32_t>& seam_of = team_seams_;
    fit_fill(seam_of, 2 * static_cast<std::size_t>(nb), 0);
    // the seam of row i of block k: k - 1 or k when it reads only rows of block k and of that
    // neighbour (some of them), else -1
    const auto post_seam = [&](int32_t i, int k) {
        int32_t lo_col = n, hi_col = -1;
        for (int32_t q = a.ptr[i]; q < a.ptr[i + 1]; ++q) {
            lo_col = std::min(lo_col, a.col[q]);
            hi_col = std::max(hi_col, a.col[q]);
        }
        const int32_t lo = block_start(n, k, nb), hi = block_start(n, k + 1, nb);
        if (k > 0 && lo_col >= block_start(n, k - 1, nb) && lo_col < lo && hi_col < hi) return k - 1;
        if (k + 1 < nb && hi_col < block_start(n, k + 2, nb) && hi_col >= hi && lo_col >= lo) return k;
        return -1;
    };
    // the blocks one by one (each writes only its own rows' marks and counts: in parallel on
    // a large level, the same marks as in order)
    const bool par = n >= parallel_rows;
#pragma omp parallel for schedule(dynamic, 1) if (par)
    for (int k = 0; k < nb; ++k) {
        const int32_t lo = block_start(n, k, nb), hi = block_start(n, k + 1, nb);
        for (int32_t i = lo; i < hi; ++i) {
            uint8_t in = within(a, i, lo, hi);
            if (in == 0) {
                const int sk = post_seam(i, k);
                if (sk >= 0) {
                    in = 2;
                    ++seam_of[2 * static_cast<std::size_t>(k) + (sk == k ? 1 : 0)];
                }
            }
            L.inner[static_cast<std::size_t>(i)] = in;
        }
        for (int32_t q = L.team_start[static_cast<std::size_t>(k)]; q < L.team_start[static_cast<std::size_t>(k) + 1]; ++q) {
            const int32_t c = L.team_rows[static_cast<std::size_t>(q)];
            L.team_inner[static_cast<std::size_t>(c)] = within(rv, c, lo, hi);
        }
    }
    // seam k: the rows of block k, then those of block k + 1, each in ascending order
    for (int k = 0; k + 1 < nb; ++k)
        L.post_start[static_cast<std::size_t>(k) + 1] = L.post_start[static_cast<std::size_t>(k)] +
                                                        seam_of[2 * static_cast<std::size_t>(k) + 1] +
                                                        seam_of[2 * static_cast<std::size_t>(k) + 2];
    fit(L.post_rows, static_cast<std::size_t>(L.post_start[static_cast<std::size_t>(nb) - 1]));
#pragma omp parallel for schedule(dynamic, 1) if (par)
    for (int k = 0; k < nb; ++k) {
        // the next slots of block k's rows in its seams with blocks k - 1 and k + 1
        int32_t below = k > 0 ? L.post_start[static_cast<std::size_t>(k) - 1] + seam_of[2 * static_cast<std::size_t>(k) - 1] : 0;
        int32_t above = k + 1 < nb ? L.post_start[static_cast<std::size_t>(k)] : 0;
        for (int32_t i = block_start(n, k, nb), hi = block_start(n, k + 1, nb); i < hi; ++i)
            if (L.inner[static_cast<std::size_t>(i)] == 2)
                L.post_rows[static_cast<std::size_t>(post_seam(i, k) == k ? above++ : below++)] = i;
    }
    L.team_blocks = nb;
}

// ---- the Krylov solver

void Multigrid::reserve(int32_t n, int32_t nnz, SolveWork& w) {
    // Sizes as the aggregation gives them, with room to spare: level l+1 is taken to hold a
    // quarter of the rows and a third of the entries of level l (a root with its strong
    // neighbours makes an aggregate of five or more rows of a mesh; the coarse rows are
    // denser), a transfer at most three entries a row (a row meets the aggregates of itself
    // and of a few neighbours), the product M P the entries and rows of M. A hierarchy beyond
    // these sizes grows its vectors as it needs (with headroom, so rarely).
    levels_.reserve(max_levels);
    auto rows = static_cast<std::size_t>(std::max(n, 0));
    auto entries = static_cast<std::size_t>(std::max(nnz, 0));
    if (w.levels.size() < static_cast<std::size_t>(max_levels)) w.levels.resize(max_levels);
    w.marker.reserve(rows);
    w.strong.reserve(entries);
    const auto nt = static_cast<std::size_t>(omp_get_max_threads());
    if (w.marks.size() < nt) w.marks.resize(nt);
    for (auto& m : w.marks) m.reserve(rows / 4 + 1);  // columns of a transfer: the next level's rows
    if (w.rows.size() < nt) w.rows.resize(nt);
    for (auto& sc : w.rows) {  // columns of the Galerkin product: the next level's rows
        for (auto* v : {&sc.mark, &sc.row_mark, &sc.row_cols}) v->reserve(rows / 4 + 1);
        sc.row_val.reserve(rows / 4 + 1);
        // the coarse rows of a thread's range (twice an even share of the largest coarse
        // operator, a third of the entries, and room for one more row)
        sc.out_len.reserve(2 * (rows / 4) / nt + 1);
        sc.out_col.reserve(2 * (entries / 3) / nt + rows / 4 + 1);
        sc.out_val.reserve(2 * (entries / 3) / nt + rows / 4 + 1);
    }
    for (std::size_t l = 0; l < static_cast<std::size_t>(max_levels); ++l) {
        if (levels_.size() < l + 1) levels_.resize(l + 1);
        Level& L = levels_[l];
        SolveWork::Level& W = w.levels[l];
        L.dinv.reserve(rows);
        W.t.reserve(rows);
        const auto blocks = static_cast<std::size_t>(team_block_bound(static_cast<int>(nt)));
        L.team_start.reserve(blocks + 1);
        L.seam_start.reserve(blocks);
        L.seam_meet.reserve(blocks);
        L.post_start.reserve(blocks);
        L.post_meet.reserve(blocks);
        L.post_rows.reserve(rows);
        if (l > 0) {  // the fine level cycles in the caller's vectors
            W.x.reserve(rows);
            W.b.reserve(rows);
            L.a.ptr.reserve(rows + 1);
            L.a.col.reserve(entries);
            L.a.val.reserve(entries);
        }
        if (rows <= static_cast<std::size_t>(coarse_rows)) break;
        const std::size_t next = rows / 4 + 1;
        W.agg.reserve(rows);
        L.team_rows.reserve(next);
        L.seam_rows.reserve(next);
        L.p.ptr.reserve(rows + 1);
        L.r.ptr.reserve(next + 1);
        const std::size_t transfer = std::min(entries + rows, 3 * rows);
        for (CsrMatrix* m : {&L.p, &L.r}) {
            m->col.reserve(transfer);
            m->val.reserve(transfer);
        }
        rows = next;
        entries = entries / 3 + 1;
    }
    team_next_.reserve(2 * static_cast<std::size_t>(team_block_bound(static_cast<int>(nt))));
    team_seams_.reserve(2 * static_cast<std::size_t>(team_block_bound(static_cast<int>(nt))));
    lu_.reserve(static_cast<std::size_t>(coarse_rows) * coarse_rows);
    piv_.reserve(static_cast<std::size_t>(coarse_rows));
}

void Krylov::set_pattern(int32_t n, const int32_t* ptr, const int32_t* col) {
    n_ = n;
    ptr_ = ptr;
    col_ = col;
    built_ = false;
}

void Krylov::reserve(int32_t n, int32_t nnz) {
    SolveWork& w = *work_;
    for (auto* v : {&w.r, &w.rhat, &w.p, &w.p2, &w.v, &w.s, &w.t, &w.phat, &w.shat, &w.weights})
        v->reserve(static_cast<std::size_t>(std::max(n, 0)));
    w.partial.reserve(3 * static_cast<std::size_t>(std::max(n, 0) / block_rows + 1));
    w.slots.reserve(2 * static_cast<std::size_t>(omp_get_max_threads()) * slot_stride);
    mg_->reserve(n, nnz, w);
}

namespace {

// Worksharing forms of the loops of an iteration, called by every thread of a team (or by
// one thread outside a parallel region), each row or block computed by one thread as the
// loops above compute it: the same values for any team size. The rows and blocks are dealt
// by shares (team_chunks: a thread slowed by another process on its core takes fewer); no
// loop relies on which thread took a row in an earlier one. A caller leaves at least one
// barrier (the end of a worksharing loop) between two calls that use the same work array
// (partial sums, per-thread slots), so that no thread writes it while another still reads it.

// Sum of x_i y_i over the rows of block blk of block_rows rows, in row order.
inline double block_dot(const double* x, const double* y, int32_t n, int32_t blk) {
    const int32_t lo = blk * block_rows, hi = std::min(n, lo + block_rows);
    double s = 0.0;
    for (int32_t i = lo; i < hi; ++i) s += x[i] * y[i];
    return s;
}

// The blocks' sums partial[0 .. ] of the ordered sums over n rows, added in block order.
inline double block_sum(const double* partial, int32_t n) {
    double s = 0.0;
    for (int32_t blk = 0, nb = (n + block_rows - 1) / block_rows; blk < nb; ++blk) s += partial[blk];
    return s;
}

// Sum of x_i y_i over fixed blocks of rows, the blocks' sums added in block order (by every
// thread of the team).
double team_dot(SolveWork& w, const double* x, const double* y, int32_t n, double* partial) {
    const int32_t nb = (n + block_rows - 1) / block_rows;
    team_chunks(w, nb, [&](int32_t blk) { partial[blk] = block_dot(x, y, n, blk); });
    team_barrier(w);
    return block_sum(partial, n);
}

// The largest of the team's values m (each thread's own), known to every thread.
double team_max(SolveWork& w, double m, double* slots) {
    slots[static_cast<std::size_t>(omp_get_thread_num()) * slot_stride] = m;
    team_barrier(w);
    const int nt = omp_get_num_threads();
    double v = 0.0;
    for (int t = 0; t < nt; ++t) v = std::max(v, slots[static_cast<std::size_t>(t) * slot_stride]);
    return v;
}

// y = A x (multiply()) and, in the same pass over team_dot's blocks, the sum of z_i y_i as
// team_dot sums it: one barrier for the product and its dot product.
double team_multiply_dot(SolveWork& w, const CsrView& a, const double* x, double* y, const double* z,
                         double* partial) {
    const int32_t n = a.n;
    const int32_t nb = (n + block_rows - 1) / block_rows;
    team_chunks(w, nb, [&](int32_t blk) {
        const int32_t lo = blk * block_rows, hi = std::min(n, lo + block_rows);
        double d = 0.0;
        for (int32_t i = lo; i < hi; ++i) {
            double s = 0.0;
            for (int32_t k = a.ptr[i]; k < a.ptr[i + 1]; ++k) s += a.val[k] * x[a.col[k]];
            y[i] = s;
            d += z[i] * s;
        }
        partial[blk] = d;
    });
    team_barrier(w);
    double d = 0.0;
    for (int32_t blk = 0; blk < nb; ++blk) d += partial[blk];
    return d;
}

// y = A x with y.y and y.z summed as team_dot2(y, z) sums them, in one pass.
void team_multiply_dot2(SolveWork& w, const CsrView& a, const double* x, double* y, const double* z, double* partial,
                        double& yy, double& yz) {
    const int32_t n = a.n;
    const int32_t nb = (n + block_rows - 1) / block_rows;
    team_chunks(w, nb, [&](int32_t blk) {
        const int32_t lo = blk * block_rows, hi = std::min(n, lo + block_rows);
        double s2 = 0.0, t2 = 0.0;
        for (int32_t i = lo; i < hi; ++i) {
            double s = 0.0;
            for (int32_t k = a.ptr[i]; k < a.ptr[i + 1]; ++k) s += a.val[k] * x[a.col[k]];
            y[i] = s;
            s2 += s * s;
            t2 += s * z[i];
        }
        partial[blk] = s2;
        partial[nb + blk] = t2;
    });
    team_barrier(w);
    yy = yz = 0.0;
    for (int32_t blk = 0; blk < nb; ++blk) yy += partial[blk];
    for (int32_t blk = 0; blk < nb; ++blk) yz += partial[nb + blk];
}

// What the first pass of a solve found: the warm start's measures (x finite, b's measure, the
// measure of the residual at x, taken whether or not x is finite) and, on a kept hierarchy,
// the bound of the fine level's smoothing diagonal (ok: every row usable).
struct WarmStart {
    bool finite = true, ok = true;
    double mb = 0.0, mr = 0.0, rho = 0.0;
    // x and r start from 0 and b: the residual at x is not the smaller
    bool from_zero() const { return !(finite && mr < mb); }
    // the measure the solve starts from
    double m0() const { return from_zero() ? mb : mr; }
};
}  // namespace

double Krylov::measure(const double* r, const double* w) const {
    double m = 0.0;
    const int32_t n = n_;
#pragma omp parallel for schedule(static) reduction(max : m) if (n >= parallel_rows)
    for (int32_t i = 0; i < n; ++i) m = std::max(m, row_measure(r[i], w[i]));
    return m;
}

// Rows whose off-diagonal values are all zero (a dry cell without flowing faces) get their
// exact solution b_i / m_ii, as a direct solution gives them.
// Rows whose off-diagonal values are all zero get b_i / m_ii: a worksharing loop of the
// calling team (or the calling thread's alone outside a parallel region).
void Krylov::uncoupled_rows(SolveWork& w, const CsrView& a, const double* b, double* x) {
    team_row_chunks(w, a.n, [&](int32_t lo, int32_t hi) {
        for (int32_t i = lo; i < hi; ++i) {
            double d = 0.0;
            bool alone = true;
            for (int32_t k = a.ptr[i]; k < a.ptr[i + 1] && alone; ++k) {
                if (a.col[k] == i) d = a.val[k];
                else alone = a.val[k] == 0.0;
            }
            if (alone && d != 0.0) x[i] = b[i] / d;
        }
    });
    team_barrier(w);
}

// The BiCGSTAB iterations of one solve on the current hierarchy (prepared for a), from x, its
// residual in the work vector r and rhat = r, best the measure of r, rho_first rhat.r (summed
// as team_dot sums it, in the caller's pass that set rhat); called by every thread
// of the solve's team. Sets status and meas (the measure of the returned iterate; as given
// when no iteration measured one) and returns the iterations taken (one past the limit when
// it was reached); the converged rows without coupling get their exact solution. Every vector operation is a worksharing loop of the
// team, every scalar is computed by each thread from the same sums in the same order (so all
// take the same branches), and the results are those of one thread.
int32_t Krylov::team_iterations(const CsrView& a, const double* b, double* x, const double* weight, double best,
                                double rho_first, KrylovStatus& status_out, double& meas_out) {
    const int32_t n = n_;
    SolveWork& w = *work_;
    Multigrid& mg = *mg_;
    double *r = w.r.data(), *rhat = w.rhat.data(), *v = w.v.data(), *s = w.s.data(), *t = w.t.data(),
           *phat = w.phat.data(), *shat = w.shat.data(), *partial = w.partial.data(), *slots = w.slots.data();
    // the direction and the next one, formed in the first pass of the cycle that reads it
    // while the last is still read (each thread exchanges its pointers alike)
    double *p = w.p.data(), *p_next = w.p2.data();
    double meas = meas_out;
    double rho_old = 1.0, alpha = 1.0, omega = 1.0;
    // The recurrence's residual says converged: the true residual at x decides; when it
    // has drifted from the recurrence's, the iteration goes on from the true one.
    // The residual and its measure in one pass, whose barrier is the measure's (in slots of
    // its own: it follows the measure of the new r with no barrier between).
    double* const check_slots = slots + static_cast<std::size_t>(omp_get_num_threads()) * slot_stride;
    const auto true_residual_converged = [&]() -> bool {
        double m = 0.0;
        team_row_chunks(w, n, [&](int32_t lo, int32_t hi) {
            for (int32_t i = lo; i < hi; ++i) {
                double sum = b[i];
                for (int32_t k = a.ptr[i]; k < a.ptr[i + 1]; ++k) sum -= a.val[k] * x[a.col[k]];
                r[i] = sum;
                m = std::max(m, row_measure(sum, weight[i]));
            }
        });
        meas = team_max(w, m, check_slots);
        if (meas <= 1.0) return true;
        team_row_chunks(w, n, [&](int32_t lo, int32_t hi) {
            for (int32_t i = lo; i < hi; ++i) {
                rhat[i] = r[i];
                v[i] = 0.0;
                p[i] = 0.0;
            }
        });
        team_barrier(w);
        rho_old = alpha = omega = 1.0;
        return false;
    };
    int32_t since_best = 0;
    // rhat.r of the next iteration, summed in the pass that updates r (have_rho) unless a
    // restart from the true residual has changed r or rhat since (the first: the caller's)
    double rho_next = rho_first;
    bool have_rho = true;
    KrylovStatus status = KrylovStatus::iteration_limit;
    int32_t it = 0;
    for (it = 1; it <= max_iterations; ++it) {
        const double rho = have_rho ? rho_next : team_dot(w, rhat, r, n, partial);
        have_rho = false;
        if (rho == 0.0 || !std::isfinite(rho)) {
            status = std::isfinite(rho) ? KrylovStatus::breakdown : KrylovStatus::not_finite;
            break;
        }
        // the new direction, formed by the cycle's first pass: phat = cycle(p)
        const double beta = it == 1 ? 0.0 : (rho / rho_old) * (alpha / omega);
        double unused = 0.0;
        mg.cycle_begin(a, FormedRhs<Direction>{{r, p, v, beta, omega, it == 1}, p_next}, phat, w, unused);
        team_barrier(w);
        mg.cycle_end(a, p_next, phat, w);
        std::swap(p, p_next);
        const double den = team_multiply_dot(w, a, phat, v, rhat, partial);
        if (den == 0.0 || !std::isfinite(den)) {
            status = std::isfinite(den) ? KrylovStatus::breakdown : KrylovStatus::not_finite;
            break;
        }
        alpha = rho / den;
        // s = r - alpha v with its measure, formed by the first pass of the cycle shat =
        // cycle(s), whose barrier serves the measure; when s is small enough the cycle is
        // left there (its first pass wrote only work vectors)
        double ms = 0.0;
        mg.cycle_begin(a, FormedRhs<Step>{{r, v, weight, alpha}, s}, shat, w, ms);
        ms = team_max(w, ms, slots);
        if (ms <= 1.0) {
            team_row_chunks(w, n, [&](int32_t lo, int32_t hi) {
                for (int32_t i = lo; i < hi; ++i) x[i] += alpha * phat[i];
            });
            team_barrier(w);
            if (true_residual_converged()) {
                status = KrylovStatus::converged;
                break;
            }
            continue;
        }
        mg.cycle_end(a, s, shat, w);
        double tt = 0.0, ts = 0.0;
        team_multiply_dot2(w, a, shat, t, s, partial, tt, ts);
        if (tt == 0.0 || !std::isfinite(tt) || !std::isfinite(ts)) {
            status = std::isfinite(tt) && std::isfinite(ts) ? KrylovStatus::breakdown : KrylovStatus::not_finite;
            break;
        }
        omega = ts / tt;
        // the new r with its measure and, over team_dot's blocks, rhat.r: the barrier of
        // the measure serves all three
        double mr = 0.0;
        const int32_t nb = (n + block_rows - 1) / block_rows;
        team_chunks(w, nb, [&](int32_t blk) {
            const int32_t lo = blk * block_rows, hi = std::min(n, lo + block_rows);
            double d = 0.0;
            for (int32_t i = lo; i < hi; ++i) {
                x[i] += alpha * phat[i] + omega * shat[i];
                r[i] = s[i] - omega * t[i];
                mr = std::max(mr, row_measure(r[i], weight[i]));
                d += rhat[i] * r[i];
            }
            partial[2 * nb + blk] = d;
        });
        mr = team_max(w, mr, slots);
        rho_next = 0.0;
        for (int32_t blk = 0; blk < nb; ++blk) rho_next += partial[2 * nb + blk];
        have_rho = true;
        if (!std::isfinite(mr)) {
            status = KrylovStatus::not_finite;
            break;
        }
        if (mr <= 1.0) {
            if (true_residual_converged()) {
                status = KrylovStatus::converged;
                break;
            }
            have_rho = false;  // r and rhat restarted from the true residual
            continue;
        }
        meas = mr;
        if (mr < 0.5 * best) {
            best = mr;
            since_best = 0;
        } else if (++since_best >= stagnation_window) {
            status = KrylovStatus::stagnation;
            break;
        }
        if (omega == 0.0) {
            status = KrylovStatus::breakdown;
            break;
        }
        rho_old = rho;
    }
    // converged: the rows without coupling get their exact solution in the same team
    if (status == KrylovStatus::converged) uncoupled_rows(w, a, b, x);
    status_out = status;
    meas_out = meas;
    return it;
}

// team_iterations from x and its residual in r, in a team of its own.
int32_t Krylov::iterate(const CsrView& a, const double* b, double* x, const double* weight, KrylovResult& res) {
    const int32_t n = n_;
    SolveWork& w = *work_;
    double *r = w.r.data(), *rhat = w.rhat.data();
    int32_t iterations = 0;
    team_reset(w);
#pragma omp parallel if (parallel(a))
    {
        // rhat = r with r's measure and, over team_dot's blocks, rhat.r: one barrier (the
        // measure's) for the three
        double m = 0.0;
        double* partial = w.partial.data();
        team_chunks(w, (n + block_rows - 1) / block_rows, [&](int32_t blk) {
            const int32_t lo = blk * block_rows, hi = std::min(n, lo + block_rows);
            for (int32_t i = lo; i < hi; ++i) {
                rhat[i] = r[i];
                m = std::max(m, row_measure(r[i], weight[i]));
            }
            partial[blk] = block_dot(rhat, r, n, blk);
        });
        const double best = team_max(w, m, w.slots.data());
        KrylovStatus status = KrylovStatus::iteration_limit;
        double meas = res.measure;
        const int32_t it = team_iterations(a, b, x, weight, best, block_sum(partial, n), status, meas);
#pragma omp master
        {
            res.status = status;
            res.measure = meas;
            iterations = it;
        }
    }
    return iterations;
}

KrylovResult Krylov::solve(const double* val, const double* b, double* x, const double* weight) {
    KrylovResult res;
    const int32_t n = n_;
    const CsrView a{n, ptr_, col_, val};
    const std::size_t nz = static_cast<std::size_t>(n);
    SolveWork& w = *work_;
    for (auto* v : {&w.r, &w.rhat, &w.p, &w.p2, &w.v, &w.s, &w.t, &w.phat, &w.shat}) fit(*v, nz);
    fit(w.partial, 3 * static_cast<std::size_t>((n + block_rows - 1) / block_rows));
    fit(w.slots, 2 * static_cast<std::size_t>(omp_get_max_threads()) * slot_stride);
    double *r = w.r.data(), *rhat = w.rhat.data();
    Multigrid& mg = *mg_;

    // A kept hierarchy (this solver's, not due for a rebuild): the whole solve runs in one
    // region, the refresh of its fine smoothing diagonal beside the warm start and the
    // iterations after them. Else the warm start's region, then the hierarchy's build (or
    // refresh) and the iterations, each in regions of their own.
    const bool kept = mg.owner == this && built_ && solves_since_build_ < rebuild_after;
    double* diag = nullptr;  // kept: the fine level's diagonal, in its residual work vector
    double* dinv = nullptr;  // ... and its smoothing diagonal
    if (kept) {
        mg.prepare(a, w);
        diag = w.levels[0].t.data();
        dinv = mg.fine_smoothing(n);
    }
    // the warm start: x's incoming values when their residual is the smaller (whether x is
    // finite, b's measure, the residual at x row by row with its measure: largest values, the
    // same for any split of the rows); beside it the diagonal and the bound of a kept
    // hierarchy's smoothing
    bool finite = true, ok = true;
    double mb = 0.0, mr = 0.0, rho = 0.0;
    KrylovStatus status = KrylovStatus::iteration_limit;
    double meas = 0.0;
    int32_t iterations = 0;
    team_reset(w);
#pragma omp parallel if (parallel(a))
    {
#pragma omp for schedule(dynamic, team_chunk) reduction(&& : finite, ok) reduction(max : mb, mr, rho)
        for (int32_t i = 0; i < n; ++i) {
            finite = finite && std::isfinite(x[i]);
            mb = std::max(mb, row_measure(b[i], weight[i]));
            double s = b[i];
            for (int32_t k = a.ptr[i]; k < a.ptr[i + 1]; ++k) s -= a.val[k] * x[a.col[k]];
            r[i] = s;
            mr = std::max(mr, row_measure(s, weight[i]));
            if (kept) diag[i] = smoothing_row(a, i, rho, ok);
        }
        // every thread takes the same decisions from the reduced values
        const WarmStart ws{finite, ok, mb, mr, rho};
        const bool zero = ws.from_zero();
        const double m0 = ws.m0();
        if (kept && ws.ok && std::isfinite(m0) && m0 > 1.0) {
            // the damped inverse diagonal, the start from 0 where it is taken, rhat = r
            // (with rhat.r over team_dot's blocks: the pass's barrier serves the sum)
            const double om = 4.0 / (3.0 * ws.rho);
            double* partial = w.partial.data();
            team_chunks(w, (n + block_rows - 1) / block_rows, [&](int32_t blk) {
                const int32_t lo = blk * block_rows, hi = std::min(n, lo + block_rows);
                for (int32_t i = lo; i < hi; ++i) {
                    dinv[i] = om / diag[i];
                    if (zero) {
                        x[i] = 0.0;
                        r[i] = b[i];
                    }
                    rhat[i] = r[i];
                }
                partial[blk] = block_dot(rhat, r, n, blk);
            });
            team_barrier(w);
            KrylovStatus st = KrylovStatus::iteration_limit;
            double me = m0;
            const int32_t it = team_iterations(a, b, x, weight, m0, block_sum(partial, n), st, me);
#pragma omp master
            {
                status = st;
                meas = me;
                iterations = it;
            }
        } else if (zero) {
#pragma omp for schedule(dynamic, team_chunk) nowait
            for (int32_t i = 0; i < n; ++i) {
                x[i] = 0.0;
                r[i] = b[i];
            }
        }
    }
    const WarmStart ws{finite, ok, mb, mr, rho};
    const double m0 = ws.m0();
    if (!std::isfinite(m0)) {
        res.status = KrylovStatus::not_finite;
        return res;
    }
    res.measure = m0;
    if (m0 <= 1.0) {
        res.status = KrylovStatus::converged;
        return res;
    }
    // the outcome of a solve's iterations on its hierarchy: converged (the hierarchy's record
    // of iterations kept), else false
    const auto converged = [&]() {
        if (res.status != KrylovStatus::converged) return false;  // iterate() has solved the uncoupled rows
        if (res.rebuilt) iterations_after_build_ = res.iterations;
        else if (res.iterations > 2 * std::max(iterations_after_build_, 3)) built_ = false;  // rebuild next time
        return true;
    };
    int first_attempt = 0;
    if (kept) {
        first_attempt = 1;
        if (!ws.ok) {
            built_ = false;
            res.status = KrylovStatus::no_preconditioner;
        } else {
            ++solves_since_build_;
            res.status = status;
            res.measure = meas;
            res.iterations += std::min(iterations, max_iterations);
            if (converged()) return res;
        }
    }
    for (int attempt = first_attempt; attempt < 2; ++attempt) {
        if (attempt == 1) {
            // a stale hierarchy may be what failed: once more with one of the current values,
            // from the start
            if (res.rebuilt) break;
            built_ = false;
            set_all(x, n, 0.0);
            copy_to(b, r, n);
        }
        if (mg.owner != this) built_ = false;  // the shared storage holds another's hierarchy
        if (!built_ || solves_since_build_ >= rebuild_after) {
            built_ = mg.setup(a, w);
            mg.owner = built_ ? this : nullptr;
            if (!built_) {
                res.status = KrylovStatus::no_preconditioner;
                return res;
            }
            solves_since_build_ = 0;
            res.rebuilt = true;
        } else if (!mg.refresh_fine(a)) {
            built_ = false;
            res.status = KrylovStatus::no_preconditioner;
            continue;
        }
        ++solves_since_build_;
        mg.prepare(a, w);
        const int32_t it = iterate(a, b, x, weight, res);
        res.iterations += std::min(it, max_iterations);
        if (converged()) return res;
    }
    return res;
}

}  // namespace wep::iterativesolver
