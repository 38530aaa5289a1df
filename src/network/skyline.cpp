// The network matrix of one Newton iteration: element operations on the skyline
// store and its solution by elimination without pivoting.

#include "network/skyline.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include <omp.h>

#include "core/state_reset.h"
#include "services/mod_writ.h"
#include "state/topology.h"

namespace wep {

namespace cc = mod_ccomp;

namespace {

// Positions in icsp of the far columns of row m: [first, last].
struct far_range {
    int32_t first = 1;
    int32_t last = 0;
};
inline far_range far_columns(int32_t m) {
    far_range r;
    const int32_t k = cc::icsprw(m);
    if (k >= 1 && k + 1 <= cc::icidx.ubound()) {
        r.first = cc::icidx(k);
        r.last = cc::icidx(k + 1) - 1;
    }
    return r;
}

// Position of (i, j) inside the profile (validated when the table file is read).
inline int32_t pos(int32_t i, int32_t j) { return j < i ? cc::idia(i) + (i - j) : cc::idia(j) - (j - i); }

// Rows that held no non-zero element (left part, diagonal or right part) when the
// elimination started: the elimination leaves its multipliers in place (the left part is
// never cleared), so an empty row is still empty and a non-empty one still holds one.
void mark_empty_rows(std::vector<unsigned char>& row_empty, int32_t nrow) {
    if (row_empty.size() < static_cast<std::size_t>(nrow) + 1) row_empty.resize(static_cast<std::size_t>(nrow) + 1);
    std::fill(row_empty.begin(), row_empty.begin() + nrow + 1, static_cast<unsigned char>(1));
    for (int32_t k = 1; k <= nrow; ++k) {
        // Block k: column k from row k-ihigh(k) to the diagonal, then row k leftwards.
        const int32_t top = k - cc::ihigh(k);
        for (int32_t r = top; r <= k; ++r)
            if (cc::asky(cc::idia(k) - (k - r)) != 0.0f) row_empty[static_cast<std::size_t>(r)] = 0;
        for (int32_t c = 1; c <= cc::ileft(k); ++c)
            if (cc::asky(cc::idia(k) + c) != 0.0f) row_empty[static_cast<std::size_t>(k)] = 0;
    }
}

bool fail_solution() {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (long r = 1; r <= cc::dd.ubound(); ++r) cc::dd(r) = nan;
    return false;
}

// Row m alone, by the rule of mark_empty_rows: its diagonal and left part, and its element in
// every later column whose block reaches up to row m.
bool row_is_empty(int32_t m, int32_t nrow) {
    if (cc::asky(cc::idia(m)) != 0.0f) return false;
    for (int32_t c = 1; c <= cc::ileft(m); ++c)
        if (cc::asky(cc::idia(m) + c) != 0.0f) return false;
    for (int32_t k = m + 1; k <= nrow; ++k)
        if (k - cc::ihigh(k) <= m && cc::asky(cc::idia(k) - (k - m)) != 0.0f) return false;
    return true;
}

// The unknown of a row of the back substitution from its reduced sum and its diagonal; an
// empty row's unknown is 0. False where the pivot is zero and the row is not empty.
template <class IsEmpty>
bool back_unknown(float sum, float diag, IsEmpty&& is_empty, float& d) {
    if (diag != 0.0f) {
        d = sum != 0.0f ? sum / diag : 0.0f;
    } else if (is_empty()) {
        d = 0.0f;
    } else {
        return false;
    }
    return true;
}

constexpr int32_t rows_asked_alone = 16;  // rows looked at one by one before the whole scan

bool is_empty_row(skyline_work& w, int32_t m) {
    if (!w.eliminated) return false;
    const int32_t nrow = mod_cbnd::nrow;
    if (!w.empties_known && w.rows_asked < rows_asked_alone && m >= 1 && m <= nrow) {
        const auto k = static_cast<std::size_t>(m);
        if (w.row_asked.size() < static_cast<std::size_t>(nrow) + 1) {
            w.row_asked.assign(static_cast<std::size_t>(nrow) + 1, 0);
            w.row_answer.assign(static_cast<std::size_t>(nrow) + 1, 0);
        }
        if (w.row_asked[k] != w.elimination) {
            w.row_asked[k] = w.elimination;
            w.row_answer[k] = row_is_empty(m, nrow) ? 1 : 0;
            ++w.rows_asked;
        }
        return w.row_answer[k] != 0;
    }
    if (!w.empties_known) {
        mark_empty_rows(w.row_empty, nrow);
        w.empties_known = true;
    }
    return static_cast<std::size_t>(m) < w.row_empty.size() && w.row_empty[static_cast<std::size_t>(m)] != 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// Element operations

void sky0(Array1<float>& values, int32_t nsky, Array1<float>& rhs, int32_t n) {
    for (int32_t p = 1; p <= nsky; ++p) values(p) = 0.0f;
    for (int32_t r = 1; r <= n; ++r) rhs(r) = 0.0f;
}

namespace {
// The runs of store positions [lo, hi] that hold every block's band of sky_band_reach places
// either side of its diagonal, adjacent blocks' bands joined: made for the profile at each
// clearing of the whole store (a new store or profile comes with one).
struct band_runs {
    std::vector<int32_t> lo, hi;
};
band_runs store_band_runs;
WEP_KEEP_INITIAL(store_band_runs);

// The places beyond sky_band_reach of the diagonal that can hold an element, made with the
// elimination's fill-in map (make_fill_map): every place the equations have written there, the
// fill-in from them, and every band place beyond that reach. While nothing has been written
// outside them since (the same store, profile and record of places written), the assembly
// clears these and the band runs alone.
struct store_clear_list {
    bool is_made = false;
    uint32_t profile = 0;
    long store = 0;
    uint64_t written = 0;
    std::vector<int32_t> places;
};
store_clear_list clear_list;
WEP_KEEP_INITIAL(clear_list);

bool is_clear_list_current() {
    const store_clear_list& c = clear_list;
    return c.is_made && c.profile == cc::profile_generation && c.store == cc::asky.size() &&
           c.written == cc::sky_far_written_version;
}

void plan_band_runs(band_runs& runs, int32_t nrow) {
    runs.lo.clear();
    runs.hi.clear();
    for (int32_t k = 1; k <= nrow; ++k) {
        const int32_t lo = cc::idia(k) - std::min(cc::sky_band_reach, cc::ihigh(k));
        const int32_t hi = cc::idia(k) + std::min(cc::sky_band_reach, cc::ileft(k));
        if (!runs.hi.empty() && lo <= runs.hi.back() + 1) {
            runs.hi.back() = std::max(runs.hi.back(), hi);
        } else {
            runs.lo.push_back(lo);
            runs.hi.push_back(hi);
        }
    }
}

inline void clear_positions(float* a, int32_t lo, int32_t hi) {
    if (hi >= lo) std::fill(a + lo, a + hi + 1, 0.0f);
}
}  // namespace

void sky_clear_assembled(int32_t nrow) {
    const int32_t nsky = nrow >= 1 ? cc::idia(nrow) + cc::ileft(nrow) : 0;
    float* const a = cc::asky.data() - cc::asky.lbound();  // a[p]: position p
    band_runs& runs = store_band_runs;
    if (!cc::sky_reach_known) {
        clear_positions(a, 1, nsky);
        plan_band_runs(runs, nrow);
    } else if (is_clear_list_current()) {
        for (std::size_t r = 0; r < runs.lo.size(); ++r) clear_positions(a, runs.lo[r], runs.hi[r]);
        for (const int32_t p : clear_list.places) a[p] = 0.0f;
    } else {
        for (std::size_t r = 0; r < runs.lo.size(); ++r) clear_positions(a, runs.lo[r], runs.hi[r]);
        for (const int32_t k : cc::sky_reach_blocks) {
            const auto kk = static_cast<std::size_t>(k);
            const int32_t d = cc::idia(k);
            clear_positions(a, d - cc::sky_reach_high[kk], d + cc::sky_reach_left[kk]);
        }
    }
    for (const int32_t k : cc::sky_reach_blocks) {
        cc::sky_reach_left[static_cast<std::size_t>(k)] = 0;
        cc::sky_reach_high[static_cast<std::size_t>(k)] = 0;
    }
    cc::sky_reach_blocks.clear();
    cc::sky_reach_known = true;
    for (int32_t r = 1; r <= nrow; ++r) cc::b(r) = 0.0f;
#ifdef WEP_BOUNDS_CHECK
    for (int32_t p = 1; p <= nsky; ++p) {
        uint32_t u;
        std::memcpy(&u, &a[p], sizeof u);
        if (u != 0) {
            mod_writ::error_stop({" The network matrix was written at position " + std::to_string(p) +
                                  " beyond what its clearing notes."});
        }
    }
#endif
}

int32_t nskyindex(int32_t i, int32_t j) {
    const int32_t p = cc::sky_position(i, j);
    if (p == 0) mod_writ::error_stop({"NSKYINDEX", "ERROR"});
    return p;
}

namespace {
// Positions of the four elements of a continuity row i (columns i-1 .. i+2) or a momentum
// row i (columns i-2 .. i+1) when all four lie inside the profile; false otherwise.
bool row4_positions(int32_t i, int32_t first_col, int32_t p[4]) {
    const int32_t n = static_cast<int32_t>(cc::idia.ubound());
    if (first_col < 1 || first_col + 3 > n || i < 1 || i > n) return false;
    for (int32_t c = 0; c < 4; ++c) {
        const int32_t j = first_col + c;
        if (j < i ? i - j > cc::ileft(i) : j - i > cc::ihigh(j)) return false;
        p[c] = pos(i, j);
    }
    return true;
}

// The four elements of row i from column first_col: written straight into the store when
// they lie inside it and no record of written elements is kept (the compressed-row path keeps
// one); otherwise by skyput, which keeps the record and stops on an element outside.
void put_row4(int32_t i, int32_t first_col, const float v[4]) {
    int32_t p[4];
    if (!cc::sky_seen.allocated() && row4_positions(i, first_col, p)) {
        for (int32_t c = 0; c < 4; ++c) cc::asky(p[c]) = v[c];
        return;
    }
    for (int32_t c = 0; c < 4; ++c) skyput(v[c], i, first_col + c);
}
}  // namespace

row4_table row4_inside;
WEP_KEEP_INITIAL(row4_inside);

namespace {
// The bits of row4_table for row i of the present profile: continuity row i's columns i-1 ..
// i+2 and momentum row i's columns i-2 .. i+1 inside it (rows 2..n and 3..n-1 at most).
unsigned char row4_bits_of(int32_t i, int32_t n) {
    unsigned char bits = 0;
    if (i >= 2 && i + 2 <= n && cc::ileft(i) >= 1 && cc::ihigh(i) >= 0 && cc::ihigh(i + 1) >= 1 && cc::ihigh(i + 2) >= 2)
        bits |= row4_continuity;
    if (i >= 3 && i + 1 <= n && cc::ileft(i) >= 2 && cc::ihigh(i) >= 0 && cc::ihigh(i + 1) >= 1) bits |= row4_momentum;
    return bits;
}
}  // namespace

unsigned char row4_bits_made(int32_t i) {
    row4_table& t = row4_inside;
    const int32_t n = static_cast<int32_t>(std::min({cc::idia.ubound(), cc::ileft.ubound(), cc::ihigh.ubound()}));
    t.inside.assign(static_cast<std::size_t>(std::max(n, 0)) + 1, 0);
    for (int32_t k = 1; k <= n; ++k) t.inside[static_cast<std::size_t>(k)] = row4_bits_of(k, n);
    t.profile = cc::profile_generation;
    t.is_made = true;
    return row4_bits(i);
}

void row4_bits_check(int32_t i, unsigned char bits) {
    const int32_t n = static_cast<int32_t>(std::min({cc::idia.ubound(), cc::ileft.ubound(), cc::ihigh.ubound()}));
    if (bits != row4_bits_of(i, n))
        mod_writ::error_stop({" The four-point rows' table of row " + std::to_string(i) + " is not that of the profile."});
}

void skycpt_put(int32_t i, float a, float b_, float c, float d) {
    const float v[4] = {a, b_, c, d};
    put_row4(i, i - 1, v);
}

void skympt_put(int32_t i, float a, float b_, float c, float d) {
    const float v[4] = {a, b_, c, d};
    put_row4(i, i - 2, v);
}

sky_row4 skycgt(int32_t i) { return {skyget(i, i - 1), skyget(i, i), skyget(i, i + 1), skyget(i, i + 2)}; }
sky_row4 skymgt(int32_t i) { return {skyget(i, i - 2), skyget(i, i - 1), skyget(i, i), skyget(i, i + 1)}; }

void add_row(int32_t i, int32_t j) {
    for (int32_t c = j - cc::ileft(j); c <= j - 1; ++c) {
        const float x = skyget(j, c);
        if (x != 0.0f) skyadd(x, i, c);
    }
    for (int32_t c = j; c <= j + cc::iright(j); ++c) {
        const float x = skyget(j, c);
        if (x != 0.0f) skyadd(x, i, c);
    }
    const far_range fr = far_columns(j);
    for (int32_t p = fr.first; p <= fr.last; ++p) {
        const int32_t c = cc::icsp(p);
        skyput(skyget(j, c) + skyget(i, c), i, c);
    }
    cc::b(i) = cc::b(i) + cc::b(j);
}

siint_result siint(float x, const Array1<float>& xtab, const Array1<float>& ytab, int32_t n, int32_t& k) {
    siint_result r;
    if (n < 2) {
        if (n == 1) r.y = ytab(1);
        k = 1;
        return r;
    }
    int32_t kk = std::clamp(k, 1, n);
    int32_t K;
    if (xtab(kk) > x) {
        K = 2;
        for (int32_t c = kk; c >= 2; --c) {
            if (xtab(c - 1) <= x) {
                K = c;
                break;
            }
        }
    } else {
        K = n;
        for (int32_t c = kk + 1; c <= n; ++c) {
            if (xtab(c) > x) {
                K = c;
                break;
            }
        }
        if (kk >= n) K = n;
    }
    r.slope = (ytab(K) - ytab(K - 1)) / (xtab(K) - xtab(K - 1));
    r.y = ytab(K - 1) + r.slope * (x - xtab(K - 1));
    k = K;
    return r;
}

// ---------------------------------------------------------------------------
// Elimination

namespace {

// The module arrays as the elimination's inner loops read them (indexed_view).
template <class T>
using view = indexed_view<T>;

// The store and its profile, viewed once per elimination.
struct store_view {
    view<float> a{cc::asky};
    view<const int32_t> idia{cc::idia}, ileft{cc::ileft}, ihigh{cc::ihigh}, iright{cc::iright};
    view<const int32_t> icsprw{cc::icsprw}, icidx{cc::icidx}, icsp{cc::icsp};
    view<float> b{cc::b};
    // Position of (i, j) inside the profile.
    int32_t at(int32_t i, int32_t j) const { return j < i ? idia[i] + (i - j) : idia[j] - (j - i); }
    // Positions in icsp of the far columns of row m: [first, last].
    far_range far(int32_t m) const {
        far_range r;
        const int32_t k = icsprw[m];
        if (k >= 1 && k + 1 <= icidx.hi) {
            r.first = icidx[k];
            r.last = icidx[k + 1] - 1;
        }
        return r;
    }
};

// Whether the 8 values at p are all zero (a negative zero counts as non-zero here; the caller
// then tests the value itself).
inline bool eight_zero(const float* p) {
    uint32_t bits = 0;
    for (int k = 0; k < 8; ++k) {
        uint32_t u;
        std::memcpy(&u, p + k, sizeof u);
        bits |= u;
    }
    return bits == 0;
}

// Row i reduced by row m with multiplier r, reading row m's right part from the store: the
// band m+1..min(m+iright(m), last), then the far columns of row m.
void reduce_by_profile(const store_view& s, int32_t i, int32_t m, float r, int32_t last) {
    auto update = [&](int32_t k) {
        const float amk = s.a[s.at(m, k)];
        if (amk != 0.0f) {
            float& aik = s.a[s.at(i, k)];
            aik = aik - r * amk;
        }
    };
    const int32_t kend = std::min(m + s.iright[m], last);
    for (int32_t k = m + 1; k <= kend; ++k) update(k);
    const far_range fr = s.far(m);
    for (int32_t q = fr.first; q <= fr.last; ++q) update(s.icsp[q]);
}

// 1 when v is not zero (a NaN counts as non-zero, as in v != 0; a negative zero is zero): the
// bits past the sign, tested without a floating-point comparison.
inline std::size_t nonzero(float v) {
    uint32_t u;
    std::memcpy(&u, &v, sizeof u);
    return (u << 1) != 0 ? 1 : 0;
}

// The elements of row i right of the diagonal that the record takes: its band up to column
// kend, then the far columns fr of its list.
struct right_part {
    int32_t kend = 0;
    far_range fr;
    // places in the record: the band's, then the far columns'
    std::size_t places(int32_t i) const {
        return static_cast<std::size_t>(std::max(kend - i, 0)) + static_cast<std::size_t>(std::max(fr.last - fr.first + 1, 0));
    }
};
inline right_part right_of(const store_view& s, int32_t i, int32_t last) { return {std::min(i + s.iright[i], last), s.far(i)}; }

// Places in the record of row i's elements right of the diagonal: its band up to column
// last, then its far columns.
std::size_t row_places(const store_view& s, int32_t i, int32_t last) { return right_of(s, i, last).places(i); }

#ifdef WEP_BOUNDS_CHECK
// Whether the far elements of row i (far columns fr) that the fill-in map leaves out hold
// zeros; a stop otherwise (the map left out a place the equations or the fill-in wrote).
void check_unmapped_far_zero(const skyline_work& w, const store_view& s, int32_t i, const far_range& fr) {
    const skyline_work::far_plan& f = w.far;
    std::size_t e = static_cast<std::size_t>(f.map_start[static_cast<std::size_t>(i)]);
    const auto e_end = static_cast<std::size_t>(f.map_start[static_cast<std::size_t>(i) + 1]);
    for (int32_t q = fr.first; q <= fr.last; ++q) {
        const int32_t k = s.icsp[q];
        if (e < e_end && f.map[e].col == k) {
            ++e;
            continue;
        }
        if (nonzero(s.a[s.at(i, k)]) != 0)
            mod_writ::error_stop({" The network matrix holds an element at row " + std::to_string(i) + ", column " +
                                  std::to_string(k) + " that its fill-in map leaves out."});
    }
    if (e != e_end) mod_writ::error_stop({" The fill-in map of row " + std::to_string(i) + " is not in its far columns' order."});
}
#endif

// The non-zero elements of reduced row i right of the diagonal (its right part rp), written
// into the record from place at in the order of reduce_by_profile: the band rising, read from
// the store, then the far columns in their list's order. Each far element is read once here,
// where the row is final; the rows it reduces and the back substitution then pass over the far
// zeros (a junction column's rows between its distant couplings) without reading them again.
// The record holds rp.places(i) places from at; each element read is written at the next
// place and kept only when it is non-zero. Returns the place after the row's last element.
// Written into each caller's row loop (a call per row cost as much as the copying).
[[gnu::always_inline]] inline std::size_t gather_upper(skyline_work& w, const store_view& s, int32_t i, const right_part& rp,
                                                       std::size_t at) {
    skyline_work::element* const up = w.upper.data();
    for (int32_t k = i + 1; k <= rp.kend; ++k) {
        const float v = s.a[s.idia[k] - (k - i)];
        up[at] = {k, v};
        at += nonzero(v);
    }
    if (w.far.is_mapped) {
        // Only the far columns the fill-in map keeps can hold an element: the others, zeros
        // between distant couplings, are not read (the test build checks that they are zeros).
        const skyline_work::far_plan::far_element* e = w.far.map.data() + w.far.map_start[static_cast<std::size_t>(i)];
        const skyline_work::far_plan::far_element* const e_end = w.far.map.data() + w.far.map_start[static_cast<std::size_t>(i) + 1];
        for (; e < e_end; ++e) {
            const float v = s.a[e->offset + i];
            if (nonzero(v) != 0) up[at++] = {e->col, v};
        }
#ifdef WEP_BOUNDS_CHECK
        check_unmapped_far_zero(w, s, i, rp.fr);
#endif
        return at;
    }
    if (w.far.is_usable) {
        // Most far elements are zeros between distant couplings: a zero is passed over with a
        // read of its offset and its value.
        const int32_t* const off = w.far.offset.data() - 1;  // off[q]: offset of far column q
        for (int32_t q = rp.fr.first; q <= rp.fr.last; ++q) {
            const float v = s.a[off[q] + i];
            if (nonzero(v) != 0) up[at++] = {s.icsp[q], v};
        }
        return at;
    }
    for (int32_t q = rp.fr.first; q <= rp.fr.last; ++q) {
        const int32_t k = s.icsp[q];
        const float v = s.a[s.at(i, k)];
        up[at] = {k, v};
        at += nonzero(v);
    }
    return at;
}

void plan_far_offsets(skyline_work& w, const store_view& s);

// The fill-in map of the far plan (skyline_work::far_plan): rows in order, each row's
// structure found as the elimination forms it. Its left part holds the band's places within
// sky_band_reach of the diagonal and the places written beyond them; reducing it by each of
// those rows m, in rising order, brings in row m's band and the far columns its map keeps
// (left of the diagonal, a further row to reduce by). Its far columns kept are those within
// sky_band_reach of the diagonal, those written, and those brought in. An element lies only
// where it was written or brought in, so the far places left out hold the +0 the store was
// cleared to. Not made (every far column read) where a row would be brought a column that is
// neither in its left part nor its band nor its far columns.
void make_fill_map(skyline_work::far_plan& f, const store_view& s) {
    const std::vector<unsigned char>& written = cc::sky_far_written;
    const auto was_written = [&written](int32_t p) {
        return static_cast<std::size_t>(p) < written.size() && written[static_cast<std::size_t>(p)] != 0;
    };
    const auto n = static_cast<int32_t>(s.idia.hi);
    f.is_mapped = false;
    f.map_written = cc::sky_far_written_version;
    f.map.clear();
    store_clear_list& clear = clear_list;
    clear.is_made = false;
    clear.places.clear();
    f.map_start.assign(static_cast<std::size_t>(std::max(n, 0)) + 2, 0);
    std::vector<unsigned char> left(static_cast<std::size_t>(std::max(n, 0)) + 1, 0);  // row i's left part: 1 structural
    std::vector<int32_t> far_at(static_cast<std::size_t>(std::max(n, 0)) + 2, 0);     // column: its place + 1 in row i's far list
    std::vector<unsigned char> kept;                                                  // row i's far columns: 1 kept
    for (int32_t i = 1; i <= n; ++i) {
        f.map_start[static_cast<std::size_t>(i)] = static_cast<int32_t>(f.map.size());
        const far_range fr = s.far(i);
        const int32_t nfar = std::max(fr.last - fr.first + 1, 0);
        kept.assign(static_cast<std::size_t>(nfar), 0);
        for (int32_t q = fr.first; q <= fr.last; ++q) {
            const int32_t k = s.icsp[q];
            far_at[static_cast<std::size_t>(k)] = q - fr.first + 1;
            if (k - i <= cc::sky_band_reach || was_written(s.at(i, k))) kept[static_cast<std::size_t>(q - fr.first)] = 1;
        }
        const int32_t lo = i - s.ileft[i];
        for (int32_t m = lo; m < i; ++m)
            left[static_cast<std::size_t>(m)] = i - m <= cc::sky_band_reach || was_written(s.at(i, m)) ? 1 : 0;
        const int32_t band_end = i + s.iright[i];
        bool fits = true;
        const auto bring = [&](int32_t c) {
            if (c < i) {
                if (c < lo) fits = false;
                else left[static_cast<std::size_t>(c)] = 1;
            } else if (c > band_end) {
                const int32_t at = far_at[static_cast<std::size_t>(c)];
                if (at == 0) fits = false;
                else kept[static_cast<std::size_t>(at - 1)] = 1;
            }
        };
        for (int32_t m = lo; m < i && fits; ++m) {
            if (left[static_cast<std::size_t>(m)] == 0) continue;
            const int32_t m_band = std::min(m + s.iright[m], n);
            for (int32_t c = m + 1; c <= m_band; ++c) bring(c);
            const auto e_end = static_cast<std::size_t>(f.map_start[static_cast<std::size_t>(m) + 1]);
            for (auto e = static_cast<std::size_t>(f.map_start[static_cast<std::size_t>(m)]); e < e_end; ++e) bring(f.map[e].col);
        }
        for (int32_t m = lo; m < i; ++m) {
            if (left[static_cast<std::size_t>(m)] != 0 && i - m > cc::sky_band_reach) clear.places.push_back(s.at(i, m));
            left[static_cast<std::size_t>(m)] = 0;
        }
        for (int32_t k = i + cc::sky_band_reach + 1; k <= std::min(band_end, n); ++k) clear.places.push_back(s.at(i, k));
        for (int32_t q = fr.first; q <= fr.last; ++q) {
            const int32_t k = s.icsp[q];
            far_at[static_cast<std::size_t>(k)] = 0;
            if (kept[static_cast<std::size_t>(q - fr.first)] != 0) {
                f.map.push_back({k, f.offset[static_cast<std::size_t>(q - 1)]});
                if (k - i > cc::sky_band_reach) clear.places.push_back(s.at(i, k));
            }
        }
        if (!fits) return;
    }
    f.map_start[static_cast<std::size_t>(n) + 1] = static_cast<int32_t>(f.map.size());
    f.is_mapped = true;
    const auto nsky = static_cast<std::size_t>(std::max<long>(cc::asky.ubound(), 0));
    for (std::size_t p = 1; p < written.size() && p <= nsky; ++p)
        if (written[p] != 0) clear.places.push_back(static_cast<int32_t>(p));
    clear.profile = cc::profile_generation;
    clear.store = cc::asky.size();
    clear.written = f.map_written;
    clear.is_made = true;
}

// The far plan of the present profile (skyline_work::far_plan), made when it is not, and its
// fill-in map, made again when the places written beyond the band are not those it was made from.
void plan_far_columns(skyline_work& w, const store_view& s) {
    skyline_work::far_plan& f = w.far;
    if (f.profile != cc::profile_generation || f.store != cc::asky.size() || f.far != cc::icsp.size()) plan_far_offsets(w, s);
    if (f.is_usable && (!f.is_mapped || f.map_written != cc::sky_far_written_version)) make_fill_map(f, s);
}

// The far plan's offsets of the present profile (skyline_work::far_plan).
void plan_far_offsets(skyline_work& w, const store_view& s) {
    skyline_work::far_plan& f = w.far;
    f.profile = cc::profile_generation;
    f.store = cc::asky.size();
    f.far = cc::icsp.size();
    f.rows.clear();  // the rows' right parts are counted again for the new profile
    f.is_mapped = false;
    f.is_usable = s.icsp.hi >= s.icsp.lo;
    f.offset.assign(static_cast<std::size_t>(std::max<long>(s.icsp.hi, 0)), 0);
    if (!f.is_usable || s.icsp.lo != 1) {
        f.is_usable = false;
        return;
    }
    for (long q = 1; q <= s.icsp.hi; ++q) {
        const int32_t k = s.icsp[q];
        if (k < s.idia.lo || k > s.idia.hi) continue;  // a column no row lists is never read
        f.offset[static_cast<std::size_t>(q - 1)] = s.idia[k] - k;
    }
    for (int32_t m = static_cast<int32_t>(s.idia.lo); m <= s.idia.hi && f.is_usable; ++m) {
        const far_range fr = s.far(m);
        for (int32_t q = fr.first; q <= fr.last; ++q)
            if (q < 1 || q > s.icsp.hi || s.icsp[q] <= m || s.icsp[q] > s.idia.hi) {
                f.is_usable = false;
                break;
            }
    }
}

// The right parts of rows first..last in the far plan (skyline_work::far_plan::rows), made
// when they are not: the rows' bands and far columns, and the places in the record they take.
const skyline_work::far_plan::row_right* plan_row_rights(skyline_work& w, const store_view& s, int32_t first, int32_t last) {
    skyline_work::far_plan& f = w.far;
    const auto n = static_cast<std::size_t>(last) + 1;
    if (f.rows.size() != n || f.rows_first != first || f.rows_last != last) {
        f.rows.assign(n, {});
        std::size_t places = 0;
        for (int32_t i = first; i <= last; ++i) {
            const right_part rp = right_of(s, i, last);
            f.rows[static_cast<std::size_t>(i)] = {i + s.iright[i], rp.fr.first, rp.fr.last};
            places += rp.places(i);
        }
        f.rows_first = first;
        f.rows_last = last;
        f.rows_places = places;
    }
    return f.rows.data();
}

void forget_upper(skyline_work& w) {
    w.upper_first = 1;
    w.upper_last = 0;
}

// Row i reduced by the rows its left part reaches, in the order of skyred: the elements left
// of the diagonal visited from column i-ileft(i) rightwards, each read when it is reached (a
// reduction may fill in one further right), runs of zeros passed over eight at a time; a row m
// reduced in this elimination (m >= first) by its gathered record, an earlier one by the
// profile. is_empty(m) answers whether row m held no element (a zero pivot). False on the zero
// pivot of a row that is not empty.
template <class EmptyRow>
bool reduce_row(const skyline_work& w, const store_view& s, int32_t i, int32_t first, int32_t last,
                const EmptyRow& is_empty) {
    const skyline_work::element* const up = w.upper.data();
    const int32_t* const ustart = w.upper_start.data();
    const int32_t* const uend = w.upper_end.data();
    const int32_t base = s.idia[i];  // element (i, i - d) is at base + d
    const float* const left = &s.a[base];
    int32_t d = s.ileft[i];
    while (d >= 1) {
        while (d >= 8 && eight_zero(left + d - 7)) d -= 8;
        if (d < 1) break;
        const float e = left[d];
        if (e == 0.0f) {
            --d;
            continue;
        }
        const int32_t m = i - d;
        const float p = s.a[s.idia[m]];
        if (p == 0.0f) {
            // An empty row reduces nothing (multiplier 0); any other zero pivot fails.
            if (is_empty(m)) {
                --d;
                continue;
            }
            return false;
        }
        const float r = e / p;
        if (m >= first) {
            const auto q0 = static_cast<std::size_t>(ustart[m - first]);
            const auto q1 = static_cast<std::size_t>(uend[m - first]);
            for (std::size_t q = q0; q < q1; ++q) {
                const skyline_work::element& x = up[q];
                float& aik = s.a[s.at(i, x.col)];
                aik = aik - r * x.value;
            }
        } else {
            reduce_by_profile(s, i, m, r, last);  // a row reduced before this elimination
        }
        s.b[i] = s.b[i] - r * s.b[m];
        --d;
    }
    return true;
}

// Whether the team's plan is made for rows first..last of the present profile.
bool is_planned(const skyline_work::team_plan& t, int32_t first, int32_t last) {
    return t.profile == cc::profile_generation && t.first == first && t.last == last && t.store == cc::asky.size() &&
           t.far == cc::icsp.size();
}

// A row whose left part reaches further up than this starts a block of the team's plan.
constexpr int32_t block_reach = 8;
// Pauses of a thread waiting for a block before it gives its core away (some tens of
// microseconds: a block takes a few; a longer wait means the thread it waits for is not
// running).
constexpr unsigned spins_before_yield = 2048;

// The team's plan of rows first..last (skyline_work::team_plan): the places of every row's
// record, the blocks, the first block each waits for, and whether the longest chain of
// blocks waiting for one another leaves a quarter of the rows or more to share.
void make_team_plan(skyline_work& w, const store_view& s, int32_t first, int32_t last) {
    skyline_work::team_plan& t = w.team;
    t.profile = cc::profile_generation;
    t.first = first;
    t.last = last;
    t.store = cc::asky.size();
    t.far = cc::icsp.size();
    const auto n = static_cast<std::size_t>(last - first + 1);
    t.slot.resize(n);
    t.block_row.clear();
    t.block_wait.clear();
    std::vector<int32_t> reached;  // the lowest row each block's rows reach
    std::size_t at = 0;
    for (int32_t i = first; i <= last; ++i) {
        t.slot[static_cast<std::size_t>(i - first)] = static_cast<int32_t>(at);
        at += row_places(s, i, last);
        const int32_t reach = s.ileft[i];
        if (i == first || reach == 0 || reach > block_reach) {
            t.block_row.push_back(i);
            reached.push_back(i);
        }
        reached.back() = std::min(reached.back(), std::max(i - reach, first));
    }
    t.slots = at;
    t.block_row.push_back(last + 1);
    const auto nb = reached.size();
    // the later blocks holding the columns the rows of each block reach (band and far columns)
    t.reach_start.assign(1, 0);
    t.reach_blocks.clear();
    const auto block_of = [&t](int32_t row) {
        return static_cast<int32_t>(std::upper_bound(t.block_row.begin(), t.block_row.end() - 1, row) - t.block_row.begin()) - 1;
    };
    for (std::size_t b = 0; b < nb; ++b) {
        const auto from = t.reach_blocks.size();
        const auto note = [&t, from](int32_t q) {
            if (std::find(t.reach_blocks.begin() + static_cast<long>(from), t.reach_blocks.end(), q) == t.reach_blocks.end())
                t.reach_blocks.push_back(q);
        };
        const int32_t end = t.block_row[b + 1];
        for (int32_t i = t.block_row[b]; i < end; ++i) {
            const int32_t band_end = std::min(i + s.iright[i], last);
            for (int32_t k = end; k <= band_end; ++k) note(block_of(k));
            const far_range fr = s.far(i);
            for (int32_t q = fr.first; q <= fr.last; ++q)
                if (s.icsp[q] >= end && s.icsp[q] <= last) note(block_of(s.icsp[q]));
        }
        t.reach_start.push_back(static_cast<int32_t>(t.reach_blocks.size()));
    }
    t.block_solved.assign(nb, 0);
    t.solution = 0;
    std::vector<int64_t> chain(nb, 0);  // rows of the longest chain of blocks ending at each block
    int64_t longest = 0;
    for (std::size_t b = 0; b < nb; ++b) {
        // the block holding the lowest row reached: the last block starting at or above it
        const auto it = std::upper_bound(t.block_row.begin(), t.block_row.begin() + static_cast<long>(b) + 1, reached[b]);
        const auto wait = static_cast<std::size_t>(it - t.block_row.begin()) - 1;
        t.block_wait.push_back(static_cast<int32_t>(wait));
        int64_t before = 0;
        for (std::size_t q = wait; q < b; ++q) before = std::max(before, chain[q]);
        chain[b] = before + (t.block_row[b + 1] - t.block_row[b]);
        longest = std::max(longest, chain[b]);
    }
    // The order the team takes the blocks in: each block after every block it waits for (its
    // depth, 1 + the largest depth of those, is larger), the blocks of one depth by row, so
    // that a thread seldom takes a block whose blocks above are still being reduced.
    std::vector<int32_t> depth(nb, 0), back_depth(nb, 0);
    for (std::size_t b = 0; b < nb; ++b)
        for (auto q = static_cast<std::size_t>(t.block_wait[b]); q < b; ++q) depth[b] = std::max(depth[b], depth[q] + 1);
    for (std::size_t b = nb; b-- > 0;)
        for (int32_t e = t.reach_start[b]; e < t.reach_start[b + 1]; ++e) {
            const auto q = static_cast<std::size_t>(t.reach_blocks[static_cast<std::size_t>(e)]);
            back_depth[b] = std::max(back_depth[b], back_depth[q] + 1);
        }
    const auto by_depth = [](const std::vector<int32_t>& d, bool rising) {
        std::vector<int32_t> o(d.size());
        for (std::size_t b = 0; b < d.size(); ++b) o[b] = static_cast<int32_t>(b);
        std::stable_sort(o.begin(), o.end(), [&d, rising](int32_t x, int32_t y) {
            const auto ux = static_cast<std::size_t>(x), uy = static_cast<std::size_t>(y);
            return d[ux] != d[uy] ? d[ux] < d[uy] : (rising ? x < y : x > y);
        });
        return o;
    };
    t.order = by_depth(depth, true);
    t.back_order = by_depth(back_depth, false);
    t.is_team = nb >= 2 && 4 * longest <= 3 * static_cast<int64_t>(n);
    t.block_done.assign(nb, 0);
}

// Waits until word holds value (a block finished in the present pass); false when a block
// failed meanwhile.
bool wait_for(uint32_t& word, uint32_t value, const std::atomic<bool>& failed) {
    unsigned spins = 0;
    while (std::atomic_ref<uint32_t>(word).load(std::memory_order_acquire) != value) {
        if (failed.load(std::memory_order_relaxed)) return false;
        if (++spins < spins_before_yield) {
#if defined(__x86_64__) || defined(__i386__)
            __builtin_ia32_pause();
#endif
        } else {
            std::this_thread::yield();
        }
    }
    return true;
}

// Waits until blocks block_wait(b)..b-1 are finished in this elimination; false when a block
// failed meanwhile.
bool wait_for_blocks(skyline_work::team_plan& t, std::size_t b, uint32_t elimination, const std::atomic<bool>& failed) {
    for (auto q = static_cast<std::size_t>(t.block_wait[b]); q < b; ++q)
        if (!wait_for(t.block_done[q], elimination, failed)) return false;
    return !failed.load(std::memory_order_relaxed);
}

// Waits until the blocks holding the columns block b's rows reach hold their solution values;
// false when a block failed meanwhile.
bool wait_for_solved(skyline_work::team_plan& t, std::size_t b, uint32_t solution, const std::atomic<bool>& failed) {
    for (int32_t e = t.reach_start[b]; e < t.reach_start[b + 1]; ++e)
        if (!wait_for(t.block_solved[static_cast<std::size_t>(t.reach_blocks[static_cast<std::size_t>(e)])], solution, failed))
            return false;
    return !failed.load(std::memory_order_relaxed);
}

// One pass of a team over blocks: the blocks of `order`, each after wait(b) (false when a block
// failed meanwhile), worked by work(b) (false when it fails, which sets the team's failed) and
// marked finished with mark in done[b].
template <class Wait, class Work>
struct block_pass {
    const std::vector<int32_t>& order;
    std::vector<uint32_t>& done;
    uint32_t mark;
    const Wait& wait;
    const Work& work;
};

// Block k of pass p by the calling thread; false when the thread stops (a block failed).
template <class Pass>
bool run_block(const Pass& p, std::size_t k, std::atomic<bool>& failed) {
    const auto b = static_cast<std::size_t>(p.order[k]);
    if (!p.wait(b)) return false;
    if (!p.work(b)) failed.store(true, std::memory_order_relaxed);
    std::atomic_ref<uint32_t>(p.done[b]).store(p.mark, std::memory_order_release);
    return true;
}

// The blocks of pass `one`, then those of pass `two`, on one start of a team of threads. Each
// block belongs to one thread, by its first row (team_row_owner), the thread that wrote the
// segment rows of the reach holding that row, so that a thread reduces and substitutes the rows it
// wrote, whose elements and records its own cache holds, at every iteration of the step
// (rows moving between threads cost most of the team's work on processors that share no
// cache). A thread takes its own blocks of the two passes' orders in turn. A block waits only
// for blocks before it in its pass's order (a block of the second pass also for blocks of the
// first), each owner takes its blocks in that order, so every wait ends.
template <class One, class Two>
void run_blocks(const skyline_work::team_plan& t, int team, std::atomic<bool>& failed, const One& one, const Two& two) {
    const std::size_t n1 = one.order.size(), n = n1 + two.order.size();
#pragma omp parallel num_threads(team)
    {
        const int threads = omp_get_num_threads(), me = omp_get_thread_num();
        const auto owner = [&t, threads](int32_t b) {
            return team_row_owner(t.block_row[static_cast<std::size_t>(b)], t.first, t.last, threads);
        };
        for (std::size_t k = 0; k < n; ++k) {
            if (owner(k < n1 ? one.order[k] : two.order[k - n1]) != me) continue;
            if (!(k < n1 ? run_block(one, k, failed) : run_block(two, k - n1, failed))) break;
        }
    }
}

// The blocks of one pass on a team.
template <class One>
void run_blocks(const skyline_work::team_plan& t, int team, std::atomic<bool>& failed, const One& one) {
    const std::vector<int32_t> no_blocks;
    std::vector<uint32_t> no_marks;
    const auto never = [](std::size_t) { return false; };
    run_blocks(t, team, failed, one, block_pass<decltype(never), decltype(never)>{no_blocks, no_marks, 0u, never, never});
}

enum class team_solution { solved, failed, not_finite };

// The back substitution of block b's rows, from the last, each as the serial order sums it
// from the record of the forward elimination just before; false on the zero diagonal of a
// row that is not empty. A solution value that is not finite is noted in not_finite.
struct substitution {
    const skyline_work& w;
    const store_view& s;
    const view<float>& dd;
    int32_t n;
    std::atomic<bool>& not_finite;
    bool operator()(std::size_t b) const {
        const skyline_work::team_plan& t = w.team;
        for (int32_t i = t.block_row[b + 1] - 1; i >= t.block_row[b]; --i) {
            float sum = s.b[i];
            const auto q0 = static_cast<std::size_t>(w.upper_start[static_cast<std::size_t>(i - 1)]);
            const auto q1 = static_cast<std::size_t>(w.upper_end[static_cast<std::size_t>(i - 1)]);
            for (std::size_t q = q0; q < q1; ++q) sum = sum - w.upper[q].value * dd[w.upper[q].col];
            if (!back_unknown(sum, s.a[s.idia[i]], [&] { return row_is_empty(i, n); }, dd[i])) return false;
            if (!std::isfinite(dd[i])) not_finite.store(true, std::memory_order_relaxed);
        }
        return true;
    }
};

// The forward elimination of block b's rows in order, each reduced and gathered into its
// places of the record; false on a failing zero pivot.
struct reduction {
    skyline_work& w;
    const store_view& s;
    int32_t first, last;
    bool operator()(std::size_t b) const {
        const skyline_work::team_plan& t = w.team;
        const int32_t nrow = mod_cbnd::nrow;
        const auto is_empty = [nrow](int32_t m) { return row_is_empty(m, nrow); };
        for (int32_t i = t.block_row[b]; i < t.block_row[b + 1]; ++i) {
            const auto k = static_cast<std::size_t>(i - first);
            if (!reduce_row(w, s, i, first, last, is_empty)) return false;
            w.upper_end[k] = static_cast<int32_t>(gather_upper(w, s, i, right_of(s, i, last), static_cast<std::size_t>(t.slot[k])));
        }
        return true;
    }
};

// The record of a team's forward elimination made ready: every row's places in it.
void start_team_reduction(skyline_work& w) {
    const skyline_work::team_plan& t = w.team;
    if (w.upper.size() < t.slots) w.upper.resize(t.slots);
    std::copy(t.slot.begin(), t.slot.end(), w.upper_start.begin());
}

// A new number for the blocks solved by a team's back substitution (0 is never one).
uint32_t start_team_substitution(skyline_work::team_plan& t) {
    if (++t.solution == 0) {
        std::fill(t.block_solved.begin(), t.block_solved.end(), 0u);
        t.solution = 1;
    }
    return t.solution;
}

// The back substitution of the plan's rows 1..n by a team of threads, from the record of the
// forward elimination just before: the blocks taken in the plan's back order (the last block
// first), each after the blocks holding the columns its rows reach (substitution). A solution
// value that is not finite is reported (the serial order then sums the rows below it over the
// whole profile); a zero diagonal of a row that is not empty fails.
team_solution skysol_team(skyline_work& w, const store_view& s, const view<float>& dd, int32_t n, int team) {
    skyline_work::team_plan& t = w.team;
    const uint32_t solution = start_team_substitution(t);
    std::atomic<bool> failed{false}, not_finite{false};
    const auto wait = [&](std::size_t b) { return wait_for_solved(t, b, solution, failed); };
    const substitution substitute{w, s, dd, n, not_finite};
    run_blocks(t, team, failed, block_pass<decltype(wait), substitution>{t.back_order, t.block_solved, solution, wait, substitute});
    ++w.team_starts;
    if (failed.load()) return team_solution::failed;
    return not_finite.load() ? team_solution::not_finite : team_solution::solved;
}

// The forward elimination of the plan's rows by a team of threads: the blocks taken in the
// plan's order, each after the blocks it waits for, its rows reduced and gathered in order.
bool skyred_team(skyline_work& w, const store_view& s, int32_t first, int32_t last, int team) {
    skyline_work::team_plan& t = w.team;
    start_team_reduction(w);
    const uint32_t elimination = w.elimination;
    std::atomic<bool> failed{false};
    const auto wait = [&](std::size_t b) { return wait_for_blocks(t, b, elimination, failed); };
    const reduction reduce{w, s, first, last};
    run_blocks(t, team, failed, block_pass<decltype(wait), reduction>{t.order, t.block_done, elimination, wait, reduce});
    ++w.team_starts;
    return !failed.load();
}

// The forward elimination and back substitution of the plan's rows 1..n on one start of a
// team: the blocks of the elimination in the plan's order, then those of the substitution in
// its back order, each substituted once its own rows are reduced and the blocks holding the
// columns its rows reach are solved. Every row gets the operations of skyred_team and
// skysol_team, so the result is theirs (and the serial one) to the bit.
team_solution solve_team(skyline_work& w, const store_view& s, const view<float>& dd, int32_t n, int team) {
    skyline_work::team_plan& t = w.team;
    start_team_reduction(w);
    const uint32_t elimination = w.elimination;
    const uint32_t solution = start_team_substitution(t);
    std::atomic<bool> failed{false}, not_finite{false};
    const auto wait_reduced = [&](std::size_t b) { return wait_for_blocks(t, b, elimination, failed); };
    const auto wait_solved = [&](std::size_t b) {
        return wait_for(t.block_done[b], elimination, failed) && wait_for_solved(t, b, solution, failed);
    };
    const reduction reduce{w, s, 1, n};
    const substitution substitute{w, s, dd, n, not_finite};
    run_blocks(t, team, failed, block_pass<decltype(wait_reduced), reduction>{t.order, t.block_done, elimination, wait_reduced, reduce},
               block_pass<decltype(wait_solved), substitution>{t.back_order, t.block_solved, solution, wait_solved, substitute});
    ++w.team_starts;
    if (failed.load()) return team_solution::failed;
    return not_finite.load() ? team_solution::not_finite : team_solution::solved;
}


// Threads of a team that may reduce the rows: one inside a parallel region.
int team_size() { return omp_in_parallel() ? 1 : omp_get_max_threads(); }

// The record of the elimination of rows first..last begun: new numbers for the answers kept
// row by row (0 is never one: a fresh record holds 0), no rows gathered yet.
void start_elimination(skyline_work& w, int32_t first, int32_t last) {
    w.empties_known = false;
    w.eliminated = true;
    if (++w.elimination == 0) {
        std::fill(w.row_asked.begin(), w.row_asked.end(), 0u);
        std::fill(w.team.block_done.begin(), w.team.block_done.end(), 0u);
        w.elimination = 1;
    }
    w.rows_asked = 0;
    forget_upper(w);
    if (last < first) {
        w.upper_start.clear();
        w.upper_end.clear();
        return;
    }
    // every row's entries are written before they are read (the record counts as gathered only
    // once the elimination is through), so the entries of the last elimination are not cleared
    const auto n = static_cast<std::size_t>(last - first + 1);
    w.upper_start.resize(n);
    w.upper_end.resize(n);
}

// Whether a team reduces rows first..last: more than one thread, at least w.team_rows rows,
// and a plan (made here when the profile's is not) whose blocks leave a team work to share.
bool team_takes(skyline_work& w, const store_view& s, int32_t first, int32_t last) {
    if (team_size() < 2 || last - first + 1 < w.team_rows) return false;
    if (!is_planned(w.team, first, last)) make_team_plan(w, s, first, last);
    return w.team.is_team;
}

// A failed elimination: no record, every solution value not a number.
bool failed_elimination(skyline_work& w) {
    w.upper_start.clear();
    w.upper_end.clear();
    forget_upper(w);
    return fail_solution();
}

// Whether the record holds the forward elimination of rows 1..n.
bool is_gathered(const skyline_work& w, int32_t n) {
    return w.upper_first == 1 && w.upper_last == n && w.upper_end.size() == static_cast<std::size_t>(n);
}

// The back substitution of rows n..1 in order: by the record while gathered and every value
// so far finite, else over the whole profile as written (see skysol).
bool substitute_in_order(skyline_work& w, const store_view& s, const view<float>& dd, int32_t n, bool gathered) {
    const skyline_work::element* const up = w.upper.data();
    const int32_t* const ustart = w.upper_start.data();
    const int32_t* const uend = w.upper_end.data();
    const auto unknown = [&](int32_t i, float sum) {
        if (back_unknown(sum, s.a[s.idia[i]], [&] { return is_empty_row(w, i); }, dd[i])) return true;
        forget_upper(w);
        return fail_solution();
    };
    int32_t i = n;
    // by the record while every value so far is finite
    for (; gathered && i >= 1; --i) {
        float sum = s.b[i];
        const auto q1 = static_cast<std::size_t>(uend[i - 1]);
        for (auto q = static_cast<std::size_t>(ustart[i - 1]); q < q1; ++q) sum = sum - up[q].value * dd[up[q].col];
        if (!unknown(i, sum)) return false;
        if (!std::isfinite(dd[i])) {
            --i;
            break;
        }
    }
    // the rest over the whole profile as written
    for (; i >= 1; --i) {
        float sum = s.b[i];
        const int32_t kend = std::min(i + s.iright[i], n);
        for (int32_t k = i + 1; k <= kend; ++k) sum = sum - s.a[s.at(i, k)] * dd[k];
        const far_range fr = s.far(i);
        for (int32_t q = fr.first; q <= fr.last; ++q) {
            const int32_t k = s.icsp[q];
            sum = sum - s.a[s.at(i, k)] * dd[k];
        }
        if (!unknown(i, sum)) return false;
    }
    forget_upper(w);  // the record belongs to this reduction only: a later store is not it
    return true;
}

}  // namespace

// Rows in increasing order, each by reduce_row, its elements right of the diagonal gathered
// into the record once it is final. Row m's right part is read from the record gathered when
// row m was reduced, which holds exactly the non-zero elements the profile's band and far
// columns give, in their order: every element is updated by the same operations in the same
// order as by the profile itself, and the zeros the profile holds in far columns (between
// distant couplings) are read once per row, not once per use. With more than one thread and
// at least w.team_rows rows whose blocks leave a team work to share, the team reduces the
// blocks (skyred_team): every row still gets its operations in the serial order, from rows
// that are final, so the result is the serial one to the bit. An empty row's answer is then
// looked at in place (row_is_empty: a final row's emptiness is the starting one).
bool skyred(skyline_work& w, int32_t first, int32_t last) {
    start_elimination(w, first, last);
    if (last < first) return true;
    const store_view s;
    plan_far_columns(w, s);
    if (team_takes(w, s, first, last)) {
        if (!skyred_team(w, s, first, last, team_size())) return failed_elimination(w);
        w.upper_first = first;
        w.upper_last = last;
        return true;
    }
    const auto is_empty = [&w](int32_t m) { return is_empty_row(w, m); };
    // The rows' right parts and the places they take, counted once per profile; the record
    // grows here only, and is never cut back, so that its elements are not set up again at
    // every elimination.
    const skyline_work::far_plan::row_right* const rows = plan_row_rights(w, s, first, last);
    if (w.upper.size() < w.far.rows_places) w.upper.resize(w.far.rows_places);
    int32_t* const ustart = w.upper_start.data();  // ustart[i - first]: row i's first element
    int32_t* const uend = w.upper_end.data();
    std::size_t nu = 0;  // elements of the record so far
    for (int32_t i = first; i <= last; ++i) {
        if (!reduce_row(w, s, i, first, last, is_empty)) return failed_elimination(w);
        const skyline_work::far_plan::row_right& r = rows[i];
        const right_part rp{std::min(r.band_end, last), {r.far_first, r.far_last}};
        ustart[i - first] = static_cast<int32_t>(nu);
        nu = gather_upper(w, s, i, rp, nu);
        uend[i - first] = static_cast<int32_t>(nu);
    }
    w.upper_first = first;
    w.upper_last = last;
    return true;
}

// With the record of the forward elimination of rows 1..n just before, each row's sum runs over its
// non-zero right elements only: a zero element times a finite solution value changes the
// sum by a zero at most, and a row's solution is 0 when its sum is zero. Once a solution value
// is not finite, the remaining rows sum over the whole profile as written (a zero times it
// is not a number). With a team's plan of the same rows (skyred), the team substitutes the
// blocks from the last, each after the blocks holding the columns its rows reach, every row
// summed as here; should a value not be finite, the rows are substituted again in this order.
bool skysol(skyline_work& w, int32_t n) {
    const bool gathered = is_gathered(w, n);
    const store_view s;
    const view<float> dd{cc::dd};
    const skyline_work::team_plan& t = w.team;
    const int team = team_size();
    if (gathered && team >= 2 && n >= w.team_rows && t.is_team && is_planned(t, 1, n)) {
        const team_solution done = skysol_team(w, s, dd, n, team);
        if (done == team_solution::failed) {
            forget_upper(w);
            return fail_solution();
        }
        if (done == team_solution::solved) {
            forget_upper(w);
            return true;
        }
        // a value that is not finite: the serial order below, from the last row again
    }
    return substitute_in_order(w, s, dd, n, gathered);
}

// When a team reduces rows 1..nrow, the same start of the team substitutes them (solve_team);
// otherwise skyred, then skysol.
bool gaussian_elimination(skyline_work& w) {
    const int32_t nrow = mod_cbnd::nrow;
    if (nrow >= 1) {
        const store_view s;
        if (team_takes(w, s, 1, nrow)) {
            plan_far_columns(w, s);
            start_elimination(w, 1, nrow);
            const view<float> dd{cc::dd};
            const team_solution done = solve_team(w, s, dd, nrow, team_size());
            if (done == team_solution::failed) return failed_elimination(w);
            w.upper_first = 1;
            w.upper_last = nrow;
            if (done == team_solution::solved) {
                forget_upper(w);
                return true;
            }
            return substitute_in_order(w, s, dd, nrow, true);  // a value that is not finite
        }
    }
    if (!skyred(w, 1, nrow)) return false;
    return skysol(w, nrow);
}

}  // namespace wep
