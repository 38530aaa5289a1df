// The network matrix of one Newton iteration: element operations on the skyline
// store and its solution by elimination without pivoting.
//
// Element operations (the store itself, its profile check and skyget/skyput/skyadd
// live with the model state in mod_ccomp; they are re-exported here):
//   sky0(values, nsky, rhs, n)   zero values(1..nsky) and rhs(1..n)
//   sky_clear_assembled(nrow)    zero the network store where it was written, and b
//   skyget(i, j)                 element (i, j); 0 outside the profile
//   skyput(v, i, j)              element (i, j) := v (inside the profile)
//   skyadd(v, i, j)              element (i, j) += v (inside the profile)
//   nskyindex(i, j)              position of (i, j) in asky; outside the profile a stop
//   skycpt / skycgt              continuity row put/get: columns i-1, i, i+1, i+2
//   skympt / skymgt              momentum row put/get: columns i-2, i-1, i, i+1
//   sky_prefetch_segment_rows(r) memory hint for the rows r, r+1 a segment writes next
//   add_row(i, j)                row i += row j, b(i) += b(j)
//   siint(x, xtab, ytab, n, k)   linear interpolation with a remembered interval
// Solution:
//   gaussian_elimination(w)      skyred(w, 1, nrow) then skysol(w, nrow)
//   skyred(w, first, last)       forward elimination of rows first..last in place
//   skysol(w, n)                 back substitution into dd(1..n)
//
// Module data: mod_ccomp::asky, idia, ileft, ihigh, iright, icsprw, icidx, icsp, b,
// dd; mod_cbnd::nrow. Single precision throughout (4-byte values). The elimination's
// record (skyline_work, network/network_work.h) is the caller's: its empty rows, and the
// non-zero elements right of the diagonal of every reduced row. Each row's band and far
// columns are read once, when the row is final, and the rows below and the back substitution
// reduce and substitute over its non-zeros alone: the zeros the profile holds between distant
// couplings (a junction's rows) cost one read, not a visit per use.
// Every element gets the same operations in the same order as over the whole profile, so
// the solution is the same to the bit. With more than one thread and at least the record's
// team_rows rows, a team reduces and substitutes blocks of consecutive rows (a reach's rows),
// each block after the blocks its rows reach, each row in the serial order's way: the same
// solution for every thread count.
//
// Zero pivots: a row that held no non-zero element as assembled gets a zero
// correction and reduces no other row (multiplier 0). Any other zero pivot or zero
// diagonal is a failed solution: every dd is NaN, so that the iteration control sees
// the breakdown. A row's emptiness is looked at when a zero pivot or diagonal asks (row by
// row for the first rows asked, then the whole profile once) and kept for the solution.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/array.h"
#include "network/network_work.h"
#include "state/network_unknowns.h"

namespace wep {

using mod_ccomp::skyadd;
using mod_ccomp::skyget;
using mod_ccomp::skyput;

void sky0(Array1<float>& values, int32_t nsky, Array1<float>& rhs, int32_t n);
// The network store cleared where it may hold elements since its last clearing
// (mod_ccomp::sky_reach_*), the whole of it the first time and after a new store or
// profile, and b(1..nrow): the store then holds +0 at every position, as after sky0.
void sky_clear_assembled(int32_t nrow);
int32_t nskyindex(int32_t i, int32_t j);

// Which rows' four-point elements lie inside the present profile, by row (bit row4_continuity:
// continuity row i, columns i-1 .. i+2; bit row4_momentum: momentum row i, columns i-2 .. i+1),
// made once a profile (mod_ccomp::profile_generation) where the rows first ask: a segment
// writes two such rows at every iteration, and the table spares each the profile's four widths.
constexpr unsigned char row4_continuity = 1, row4_momentum = 2;
struct row4_table {
    bool is_made = false;
    uint32_t profile = 0;               // mod_ccomp::profile_generation it was made for
    std::vector<unsigned char> inside;  // (0..nrow) the bits above; 0 outside 2..n
};
extern row4_table row4_inside;
// The bits of row i (0 outside the table), the table made where it is not that of the profile.
unsigned char row4_bits_made(int32_t i);
// The test build checks every answer against the profile as it stands (row4_bits_check).
void row4_bits_check(int32_t i, unsigned char bits);
inline unsigned char row4_bits(int32_t i) {
    const row4_table& t = row4_inside;
    if (!t.is_made || t.profile != mod_ccomp::profile_generation) return row4_bits_made(i);
    const unsigned char bits = i >= 0 && static_cast<std::size_t>(i) < t.inside.size() ? t.inside[static_cast<std::size_t>(i)] : 0;
#ifdef WEP_BOUNDS_CHECK
    row4_bits_check(i, bits);
#endif
    return bits;
}
// The rows put through skyput (a record of written elements is kept, or an element lies outside).
void skycpt_put(int32_t i, float a, float b, float c, float d);
void skympt_put(int32_t i, float a, float b, float c, float d);

// A view of a module array by the array's own indices for inner loops: the storage's address
// less the lower bound, so that an element is one indexed load (checked against the array's
// bounds in the test build). The array keeps its storage while the view is used.
template <class T>
struct indexed_view {
    T* at0 = nullptr;  // where element 0 would lie (element i at at0 + i)
    long lo = 1;
    long hi = 0;
    indexed_view() = default;
    template <class A>
    explicit indexed_view(A& a) : at0(a.data() != nullptr ? a.data() - a.lbound() : nullptr), lo(a.lbound()), hi(a.ubound()) {}
    T& operator[](long i) const {
        WEP_ARRAY_CHECK("indexed view", i, lo, hi);
        return at0[i];
    }
};

// The four elements of a continuity or momentum row i written straight into the store (all
// inside the profile), by views of the store and of the diagonals' positions.
inline void skycpt_in_store(const indexed_view<float>& store, const indexed_view<const int32_t>& diag, int32_t i, float a,
                            float b_, float c, float d) {
    const int32_t di = diag[i];
    store[di + 1] = a;
    store[di] = b_;
    store[diag[i + 1] - 1] = c;
    store[diag[i + 2] - 2] = d;
}
inline void skympt_in_store(const indexed_view<float>& store, const indexed_view<const int32_t>& diag, int32_t i, float a,
                            float b_, float c, float d) {
    const int32_t di = diag[i];
    store[di + 2] = a;
    store[di + 1] = b_;
    store[di] = c;
    store[diag[i + 1] - 1] = d;
}

// Continuity row i: columns i-1 .. i+2, (i, i-1) left of the diagonal, the others in columns
// i .. i+2; written straight into the store when they lie inside it and no record of written
// elements is kept.
inline void skycpt(int32_t i, float a, float b_, float c, float d) {
    namespace cc = mod_ccomp;
    if (!cc::sky_seen.allocated() && (row4_bits(i) & row4_continuity) != 0)
        return skycpt_in_store(indexed_view<float>(cc::asky), indexed_view<const int32_t>(cc::idia), i, a, b_, c, d);
    skycpt_put(i, a, b_, c, d);
}

// Momentum row i: columns i-2 .. i+1, (i, i-2) and (i, i-1) left of the diagonal, then
// columns i, i+1.
inline void skympt(int32_t i, float a, float b_, float c, float d) {
    namespace cc = mod_ccomp;
    if (!cc::sky_seen.allocated() && (row4_bits(i) & row4_momentum) != 0)
        return skympt_in_store(indexed_view<float>(cc::asky), indexed_view<const int32_t>(cc::idia), i, a, b_, c, d);
    skympt_put(i, a, b_, c, d);
}

// The four-point rows of one writer that writes many (the segment rows of a reach): the table
// of rows inside the profile, whether a record of written elements is kept, and the views of
// the store and its diagonals, taken once when the writer starts (neither the profile, the
// store nor the record changes while rows are written), not at every row. Each row is written
// as skycpt / skympt write it.
struct row4_writer {
    const unsigned char* inside = nullptr;  // row4_table::inside; nullptr: every row through skyput
    std::size_t rows = 0;                   // its size
    indexed_view<float> store;              // mod_ccomp::asky
    indexed_view<const int32_t> diag;       // mod_ccomp::idia
};
inline row4_writer row4_writer_now() {
    namespace cc = mod_ccomp;
    if (cc::sky_seen.allocated()) return {};
    (void)row4_bits(0);  // the table made for the present profile where it is not
    return {row4_inside.inside.data(), row4_inside.inside.size(), indexed_view<float>(cc::asky), indexed_view<const int32_t>(cc::idia)};
}
inline unsigned char row4_bits(const row4_writer& w, int32_t i) {
    const unsigned char bits = i >= 0 && static_cast<std::size_t>(i) < w.rows ? w.inside[static_cast<std::size_t>(i)] : 0;
#ifdef WEP_BOUNDS_CHECK
    if (w.inside != nullptr) row4_bits_check(i, bits);  // (without a table every row goes through skyput)
#endif
    return bits;
}
inline void skycpt(const row4_writer& w, int32_t i, float a, float b_, float c, float d) {
    if ((row4_bits(w, i) & row4_continuity) != 0) return skycpt_in_store(w.store, w.diag, i, a, b_, c, d);
    skycpt_put(i, a, b_, c, d);
}
inline void skympt(const row4_writer& w, int32_t i, float a, float b_, float c, float d) {
    if ((row4_bits(w, i) & row4_momentum) != 0) return skympt_in_store(w.store, w.diag, i, a, b_, c, d);
    skympt_put(i, a, b_, c, d);
}

// Four elements of a continuity or momentum row, in column order.
struct sky_row4 {
    float a = 0.0f;
    float b = 0.0f;
    float c = 0.0f;
    float d = 0.0f;
};
sky_row4 skycgt(int32_t i);
sky_row4 skymgt(int32_t i);

// Starts loading, without waiting, the store's elements of the continuity row r and the
// momentum row r + 1 of a segment (columns r-1 .. r+2) before they are written: a memory
// hint only, nothing changes (nothing is asked for rows outside the matrix). Inline: the
// segment rows ask it for every segment at every iteration.
inline void sky_prefetch_segment_rows(int32_t r) {
    namespace cc = mod_ccomp;
    if (r < 2 || r + 2 > static_cast<int32_t>(cc::idia.ubound())) return;
    // Elements (r, r-1..r) and (r+1, r-1..r+1) lie from the diagonal of r to the left part of
    // r + 1; (r, r+2) and (r+1, r+2) just above the diagonal of r + 2. A hint does not fault
    // and changes nothing, so its addresses are formed as integers, without the store's bounds.
    const int32_t* const d = &cc::idia(r);
    const auto at = [](long p) {
        const auto base = reinterpret_cast<std::uintptr_t>(cc::asky.data());
        return reinterpret_cast<const void*>(base + static_cast<std::uintptr_t>(p - cc::asky.lbound()) * sizeof(float));
    };
    __builtin_prefetch(at(d[0]), 1);
    __builtin_prefetch(at(static_cast<long>(d[1]) + 2), 1);
    __builtin_prefetch(at(static_cast<long>(d[2]) - 1), 1);
}

void add_row(int32_t i, int32_t j);

// Value and slope of a table at x. k is the interval index the caller keeps between
// calls (in: where the search starts; out: the interval used, 2..n).
struct siint_result {
    float y = 0.0f;
    float slope = 0.0f;
};
siint_result siint(float x, const Array1<float>& xtab, const Array1<float>& ytab, int32_t n, int32_t& k);

// Returns true when the solution is finite as far as elimination can tell (no
// failed pivot); dd holds NaN otherwise.
bool gaussian_elimination(skyline_work& w);
// The thread of a team of `threads` that works row `row` of rows first..last in the
// elimination's team: the rows cut into one run of consecutive rows a thread, in thread order.
// The reaches' rows are written by the thread of their first row, so that each thread
// reduces the rows it wrote.
inline int team_row_owner(int32_t row, int32_t first, int32_t last, int threads) {
    return static_cast<int>((static_cast<int64_t>(row) - first) * threads / (static_cast<int64_t>(last) - first + 1));
}
bool skyred(skyline_work& w, int32_t first, int32_t last);
bool skysol(skyline_work& w, int32_t n);

}  // namespace wep
