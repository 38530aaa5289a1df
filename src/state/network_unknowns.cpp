// Unknowns of the 1D network and the skyline (profile) store of its matrix.

#include "state/network_unknowns.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/markers.h"
#include "services/mod_writ.h"
#include "state/topology.h"
#include "core/state_reset.h"

namespace wep::mod_ccomp {

// Each array below is module state that starts unallocated; the md_ccomp_init_* routines size it.
// For one matrix iteration the order is clear the store, write coefficients with skyput and
// skyadd, then sky_solve, which reduces asky and b in place and leaves the result in dd. A second
// solve therefore needs a fresh assembly.
Array1<float> z, q, dz, dq, dzpts, dqpts;
Array1<double> z_d_a;
Array1<float> z_prev_a, q_prev_a, dz_best, dq_best, dz_error_a, dq_error_a, dz_error_best_a, dq_error_best_a;
Array1<float> dz_prev, dq_prev, dz_error_prev_a, dq_error_prev_a;
Array1<float> vel_total_a, vel_ch_a, vel_total_best_a, vel_ch_best_a, xstw;
Array1<float> length_weighted_a, length_weighted_best_a, courant_a, courant_channel_a;
Array1<int32_t> irowz;
Array1<float> omi_q_add_a;

Array1<std::string> hyname, ch_rmile;
Array1<float> zmax, time_at_zmax, flow_at_zmax, twmax, zmin_a, time_at_zmin, flow_at_zmin;
Array1<float> qmax, time_at_qmax, stage_at_qmax, qmin_a, time_at_qmin, stage_at_qmin;
Array1<float> vmax, time_at_vmax, flow_at_vmax, stage_at_vmax, vmin_a, time_at_vmin, flow_at_vmin, stage_at_vmin;
Array1<float> vch, vob, vavg, dxequiv, zminnode;

Array1<int32_t> irowzsa;
Array1<float> dzsa_error_a, dzsa_error_best_a, dzsa_best;
Array1<float> zsamax, time_at_zsamax, zsamin, time_at_zsamin;

Array1<float> dq_error_fix_a;
Array1<float> storage_owed_a;
Array1<store_row_books> store_books_a;
Array1<float> continuity_inflow_a;
Array1<float> continuity_b_a;
Array1<continuity_link> continuity_link_a;
Array1<storage_zone> storage_zone_a;
Array1<storage_range> storage_range_a;
Array1<float> storage_top_a;
Array1<storage_areas> storage_areas_a;
Array1<storage_books> storage_books_a;
Array1<double> storage_passed_a;
bool is_storage_books_started = false;
Array1<int32_t> storage_reach_switched_a;
Array1<int32_t> storage_reach_rows_a;
Array1<int32_t> storage_upstream_a;
Array1<int32_t> storage_front_reach_a;
Array1<float> storage_lean_a;
bool is_dq_error_fix = false;

float t = 0.0f;
float dz_max = 0.0f, dq_max = 0.0f, dzsa_max = 0.0f;
int32_t nz_max = 0, nq_max = 0, nzsa_max = 0;
float dz_max_last = 0.0f, dq_max_last = 0.0f, dzsa_max_last = 0.0f;
int32_t nz_max_last = 0, nq_max_last = 0, nzsa_max_last = 0;
float maxratio = 0.0f;
int32_t iterlast = 0;
int32_t iter_last_time_step = 0;
float dz_max_prev = 0.0f, dq_max_prev = 0.0f, dzsa_max_prev = 0.0f;
bool is_omi_q_add = false;
int32_t ncsp = 0, ncidx = 0;
// Goes up in md_ccomp_init_nrow, md_ccomp_init_ncidx and md_ccomp_init_ncsp alike, so loading one
// profile can raise it by three. Compare it for a difference from a remembered value; it is not a
// count of profiles.
uint32_t profile_generation = 0;

Array1<float> asky;
std::vector<int32_t> sky_reach_left;
std::vector<int32_t> sky_reach_high;
std::vector<int32_t> sky_reach_blocks;
bool sky_reach_known = false;
std::vector<unsigned char> sky_far_written;
uint64_t sky_far_written_version = 0;
Array1<unsigned char> sky_seen;
std::vector<int32_t> sky_fresh;
Array1<int32_t> idia, ileft, ihigh, iright, icsprw, icidx, icsp;
Array1<float> b, dd;

namespace {
long clamp0(int32_t n) { return std::max<int32_t>(n, 0); }
// Starting value for running maxima: a first ordinary stage, flow or velocity lies above it and so
// replaces it.
constexpr float lowest = -undefined;
}  // namespace

void md_ccomp_init_ncs(int32_t nnode, int32_t ncs, int32_t nsa) {
    // Three sizes are in play, and negative counts become 0. update_extremes scans arrays of both
    // the ncs size (z, q, xstw) and the nnode size (vch and the extremes) with one point count, so
    // that count must fit within both.
    const long n = clamp0(ncs), nn = clamp0(nnode), ns = clamp0(nsa);
    for (Array1<float>* a : {&z, &q, &dzpts, &dqpts, &z_prev_a, &dz_error_a, &dq_error_a, &dz_error_best_a,
                             &dq_error_best_a, &dz_prev, &dq_prev, &dz_error_prev_a, &dq_error_prev_a, &vel_total_a,
                             &vel_ch_a, &vel_total_best_a, &vel_ch_best_a, &xstw, &courant_a, &courant_channel_a})
        a->allocate(n);
    for (Array1<float>* a :
         {&dz, &dq, &dz_best, &dq_best, &length_weighted_a, &length_weighted_best_a, &q_prev_a, &omi_q_add_a})
        a->allocate_fill(1, n, 0.0f);
    z_d_a.allocate(n);
    irowz.allocate(n);

    hyname.allocate(nn);
    ch_rmile.allocate(nn);
    for (Array1<float>* a : {&time_at_zmax, &twmax, &time_at_zmin, &flow_at_zmin, &time_at_qmax, &time_at_qmin,
                             &stage_at_qmin, &time_at_vmax, &flow_at_vmax, &stage_at_vmax, &time_at_vmin,
                             &flow_at_vmin, &stage_at_vmin, &vch, &vob, &vavg, &dxequiv, &zminnode})
        a->allocate(nn);
    // Maxima start at the lowest value and minima at the highest, so the first value that
    // qualifies sets both. flow_at_zmax and stage_at_qmax carry the same starting mark; the other
    // times and companions mean something only once their extreme has been set.
    for (Array1<float>* a : {&zmax, &qmax, &vmax, &flow_at_zmax, &stage_at_qmax}) a->allocate_fill(1, nn, lowest);
    for (Array1<float>* a : {&zmin_a, &qmin_a, &vmin_a}) a->allocate_fill(1, nn, undefined);

    zsamax.allocate_fill(1, ns, lowest);
    zsamin.allocate_fill(1, ns, undefined);
    time_at_zsamax.allocate(ns);
    time_at_zsamin.allocate(ns);
}

namespace {
// The record of positions written beyond the band belonged to the earlier store or profile.
void forget_far_written() {
    // Emptying the vector is enough: note_far treats a position past its end as not yet written.
    // The version goes up as well, so that anything derived from the old record can be recognised
    // as stale.
    sky_far_written.clear();
    ++sky_far_written_version;
}
}  // namespace

void md_ccomp_init_nrow(int32_t n) {
    for (Array1<int32_t>* a : {&ileft, &ihigh, &iright, &idia, &icsprw}) a->allocate(clamp0(n));
    ++profile_generation;
    sky_reach_known = false;  // the blocks noted were those of the earlier profile
    forget_far_written();
}

void md_ccomp_init_ncidx() {
    // The length comes from ncidx, which must be set before the call; md_ccomp_init_ncsp depends
    // on ncsp in the same way.
    icidx.allocate(clamp0(ncidx));
    ++profile_generation;
}
void md_ccomp_init_ncsp() {
    icsp.allocate(clamp0(ncsp));
    ++profile_generation;
}

void md_ccomp_init_nsa(int32_t n) {
    // Row 0 stands for an area without a matrix row, so an area whose row is never filled in still
    // passes sky_profile_problem.
    irowzsa.allocate_fill(1, clamp0(n), 0);
    for (Array1<float>* a : {&dzsa_error_a, &dzsa_error_best_a, &dzsa_best}) a->allocate_fill(1, clamp0(n), 0.0f);
}

void md_ccomp_init_b(int32_t n) {
    dd.allocate(clamp0(n));
    b.allocate(clamp0(n));
}

void md_ccomp_init_nsky(int32_t n) {
    asky.allocate(clamp0(n));
    // Leaving it unallocated also switches the recording off: note_written adds to sky_fresh only
    // while sky_seen is allocated.
    sky_seen.deallocate();  // a record of the earlier store no longer fits
    sky_fresh.clear();
    sky_reach_known = false;
    forget_far_written();
}

void md_dq_error_fix_init(int32_t n) {
    // The array is allocated before the flag goes up, so code that tests the flag first finds an
    // array to index.
    dq_error_fix_a.allocate_fill(1, clamp0(n), 0.0f);
    is_dq_error_fix = true;
}

// ---------------------------------------------------------------------------
// Skyline store

int32_t sky_position(int32_t i, int32_t j) {
    // The bounds are tested before ileft and ihigh are read; md_ccomp_init_nrow gives those the
    // same length as idia. 0 can mean "not stored" because positions in asky start at 1.
    if (i < 1 || j < 1 || i > idia.ubound() || j > idia.ubound()) return 0;
    if (j < i) {
        if (i - j > ileft(i)) return 0;
        // Row i's left part follows its diagonal and runs away from it. With idia(3) = 7 and
        // ileft(3) = 2, element (3,2) is at 8 and (3,1) at 9.
        return idia(i) + (i - j);
    }
    // The upper part is kept by column, so the height that matters is that of column j and not a
    // width of row i. With idia(3) = 7 and ihigh(3) = 2, element (2,3) is at 6 and (1,3) at 5.
    if (j - i > ihigh(j)) return 0;
    return idia(j) - (j - i);
}

float skyget(int32_t i, int32_t j) {
    // A stored zero and an element outside the profile read the same, which lets the elimination
    // read elements without testing the profile first.
    const int32_t p = sky_position(i, j);
    return p == 0 ? 0.0f : asky(p);
}

namespace {
// Position of an element the network equations write. The profile read from the table
// file is checked for its own consistency, but only the equations know which elements they
// need: a table file whose profile (or connection list) leaves one out stops the run here
// rather than writing outside the store.
int32_t inside_position(int32_t i, int32_t j) {
    const int32_t p = sky_position(i, j);
    if (p == 0)
        mod_writ::error_stop({" The matrix profile of the binary table file holds no element at row " +
                                  std::to_string(i) + ", column " + std::to_string(j) + ",",
                              " which the network equations use: the table file does not fit the network."});
    return p;
}

// Calls f(c) for every stored column c of row m right of the diagonal: the band
// m+1..min(m+iright(m), nrow), then the extra columns of the row.
template <class F>
void for_each_right_column(int32_t m, int32_t nrow, F f) {
    const int32_t last = std::min(m + iright(m), nrow);
    for (int32_t c = m + 1; c <= last; ++c) f(c);
    // List k runs from icidx(k) to icidx(k + 1) - 1, so the starts need one closing entry more
    // than there are lists. With icidx = (1, 3, 3), a row with k = 1 takes icsp(1) and icsp(2),
    // and a row with k = 2 takes none. k = 0 means the row has no extra columns.
    const int32_t k = icsprw(m);
    if (k >= 1 && k + 1 <= icidx.ubound()) {
        for (int32_t p = icidx(k); p <= icidx(k + 1) - 1; ++p) {
            if (p >= 1 && p <= icsp.ubound()) f(icsp(p));
        }
    }
}
}  // namespace

std::string sky_profile_problem() {
    const int32_t nrow = mod_cbnd::nrow;
    auto txt = [](const std::string& what, long r) { return what + " at row " + std::to_string(r); };
    if (nrow < 0) return "negative row count";
    // Array lengths are settled before any element is read, and each later check relies on those
    // before it: the store layout first, then the lists, then the fill-in, which walks both.
    for (Array1<int32_t>* a : {&idia, &ileft, &ihigh, &iright, &icsprw})
        if (!a->allocated() || a->ubound() < nrow) return "profile arrays shorter than the row count";
    long pos = 0;
    for (int32_t j = 1; j <= nrow; ++j) {
        if (ileft(j) < 0 || ileft(j) > j - 1) return txt("left width outside 0..row-1", j);
        if (ihigh(j) < 0 || ihigh(j) > j - 1) return txt("upper height outside 0..row-1", j);
        if (iright(j) < 0 || iright(j) > nrow - j) return txt("band width beyond the last column", j);
        // Block j holds column j's upper part, the diagonal, then row j's left part. For a full 3
        // by 3 matrix, ihigh and ileft are both (0, 1, 2): the diagonals fall at 1, 3 and 7, and
        // pos ends at 9, the length asky must have.
        pos += ihigh(j) + 1;
        if (idia(j) != pos) return txt("diagonal position not where the stored profile puts it", j);
        pos += ileft(j);
    }
    if (asky.ubound() < pos) return "coefficient store shorter than the profile";
    if (b.ubound() < nrow || dd.ubound() < nrow) return "right-hand side shorter than the row count";
    if (icidx.ubound() < ncidx || icsp.ubound() < ncsp || ncidx < 0 || ncsp < 0) return "extra-column lists shorter than their counts";
    for (int32_t k = 1; k <= ncidx; ++k) {
        // A start of ncsp + 1 is allowed, since it closes the last list or marks an empty one at
        // the end.
        if (icidx(k) < 1 || icidx(k) > ncsp + 1) return "extra-column list start outside the column list";
        if (k > 1 && icidx(k) < icidx(k - 1)) return "extra-column list starts not ascending";
    }
    for (int32_t j = 1; j <= nrow; ++j) {
        const int32_t k = icsprw(j);
        // k = ncidx is refused as well, because reading list k needs the start of list k + 1.
        if (k < 0 || (k >= 1 && k + 1 > ncidx)) return txt("extra-column list number out of range", j);
        // iright is a width along row j, while the elements are stored by column, so each column c
        // of the band must be high enough to reach up to row j. The two arrays are read separately
        // and can disagree.
        for (int32_t c = j + 1; c <= j + iright(j); ++c)
            if (sky_position(j, c) == 0) return txt("band element outside the profile", j);
        if (k >= 1) {
            for (int32_t p = icidx(k); p <= icidx(k + 1) - 1; ++p) {
                const int32_t c = icsp(p);
                // for_each_right_column visits the band and then the list, so an extra column
                // lying inside the band would be visited twice and its elimination term subtracted
                // twice.
                if (c <= j + iright(j) || c > nrow) return txt("extra column not right of the band", j);
                if (sky_position(j, c) == 0) return txt("extra element outside the profile", j);
            }
        }
    }
    // Fill-in: eliminating column m from row i adds row m's right part into row i; each
    // element reached must be stored, and those right of the diagonal must be among
    // row i's right columns so that back substitution sees them.
    // (the marks of row i's right columns are cleared again after the row, not the whole
    // list before each row: clearing it all made the check grow with the square of the rows)
    std::vector<char> right(static_cast<std::size_t>(nrow) + 2);
    // The marks are indexed directly by column number, and the range test keeps a stray column
    // from writing outside the vector.
    const auto mark = [&](int32_t row, char v) {
        for_each_right_column(row, nrow, [&](int32_t c) {
            if (c >= 0 && c <= nrow + 1) right[static_cast<std::size_t>(c)] = v;
        });
    };
    for (int32_t i = 1; i <= nrow; ++i) {
        mark(i, 1);
        // These are the rows sky_solve may subtract from row i. They are taken from the profile
        // and not from the coefficients, so a profile that passes holds for whatever values are
        // assembled later. For example, if row 2 has column 4 to its right and row 3 has column 2
        // to its left, then row 3 must hold column 4 too.
        for (int32_t m = i - ileft(i); m <= i - 1; ++m) {
            std::string bad;
            for_each_right_column(m, nrow, [&](int32_t c) {
                // The walk cannot be broken off from inside the callback, so after the first fault
                // the remaining columns are passed over. Column i is row i's own diagonal, which
                // is always stored.
                if (!bad.empty() || c == i) return;
                if (c < i) {
                    if (i - c > ileft(i)) bad = txt("elimination fills an element left of the profile", i);
                } else if (!right[static_cast<std::size_t>(c)] || sky_position(i, c) == 0) {
                    bad = txt("elimination fills an element right of the stored columns", i);
                }
            });
            if (!bad.empty()) return bad;
        }
        mark(i, 0);
    }
    // The check covers the whole allocated length of the map, so irowz must be filled for each of
    // its points beforehand. Row 0 is accepted.
    const int32_t npt = irowz.ubound();
    for (int32_t n = 1; n <= npt; ++n)
        if (irowz(n) < 0 || irowz(n) > nrow) return "point row number outside 0..rows at point " + std::to_string(n);
    for (long s = 1; s <= irowzsa.ubound(); ++s)
        if (irowzsa(s) < 0 || irowzsa(s) > nrow) return "storage-area row number outside 0..rows at area " + std::to_string(s);
    return {};
}

namespace {
// Block k's reach noted as at least r in reach (sky_reach_left or sky_reach_high), and the
// block listed the first time it reaches beyond the band.
[[gnu::noinline]] void note_reach(std::vector<int32_t>& reach, int32_t k, int32_t r) {
    const auto n = static_cast<std::size_t>(mod_cbnd::nrow) + 1;
    // Both vectors are grown, whichever one was passed as reach, because the test below reads
    // both. The reference stays valid, as the vectors themselves are resized in place.
    if (sky_reach_left.size() < n) sky_reach_left.resize(n, 0);
    if (sky_reach_high.size() < n) sky_reach_high.resize(n, 0);
    const auto kk = static_cast<std::size_t>(k);
    if (kk >= n) {
        sky_reach_known = false;  // outside the rows counted: the next clearing takes the whole store
        return;
    }
    // This test has to come before the reach is raised; afterwards the block would look already
    // listed. Block 9 noted with a left reach of 4 and later a height of 6 is listed once.
    if (sky_reach_left[kk] == 0 && sky_reach_high[kk] == 0) sky_reach_blocks.push_back(k);
    if (reach[kk] < r) reach[kk] = r;
}

// Position p listed in sky_far_written the first time it is written.
[[gnu::noinline]] void note_far_written(int32_t p) {
    const auto k = static_cast<std::size_t>(p);
    // The first call sizes the record for the whole store, so later positions of the same store do
    // not resize it. The extra element is there because positions count from 1.
    if (sky_far_written.size() <= k) sky_far_written.resize(std::max(k, static_cast<std::size_t>(asky.size())) + 1, 0);
    sky_far_written[k] = 1;
    ++sky_far_written_version;
}
// The usual case, a position already recorded, costs one inline test; only a first write calls the
// routine that may allocate.
inline void note_far(int32_t p) {
    const auto k = static_cast<std::size_t>(p);
    if (k >= sky_far_written.size() || sky_far_written[k] == 0) note_far_written(p);
}

inline void note_written(int32_t p, int32_t i, int32_t j) {
    // With the record on, a position enters sky_fresh once, however often it is written and even
    // if the value is zero.
    if (sky_seen.allocated() && sky_seen(p) == 0) {
        sky_seen(p) = 1;
        sky_fresh.push_back(p);
    }
    if (j < i) {
        // Writing (9,5) lies 4 from the diagonal, beyond the band of 2: its position is recorded
        // as far and the left reach of block 9 becomes 4. Writing (9,6) afterwards records that
        // position too but leaves the reach at 4.
        if (i - j > sky_band_reach) {
            note_far(p);
            if (static_cast<std::size_t>(i) >= sky_reach_left.size() || sky_reach_left[static_cast<std::size_t>(i)] < i - j)
                note_reach(sky_reach_left, i, i - j);
        }
    } else if (j - i > sky_band_reach) {
        // An element on the diagonal has j - i = 0 and never gets here. The reach is booked under
        // column j, because block j is where the store keeps the upper part.
        note_far(p);
        if (static_cast<std::size_t>(j) >= sky_reach_high.size() || sky_reach_high[static_cast<std::size_t>(j)] < j - i)
            note_reach(sky_reach_high, j, j - i);
    }
}
}  // namespace

void skyput(float value, int32_t i, int32_t j) {
    // The position is resolved before anything is written, so an element outside the profile ends
    // in the error stop and not in a write to asky(0).
    const int32_t p = inside_position(i, j);
    asky(p) = value;
    note_written(p, i, j);
}
void skyadd(float value, int32_t i, int32_t j) {
    const int32_t p = inside_position(i, j);
    // Contributions add up, so several equations can share an element. Without clearing before an
    // assembly, the reduced coefficients of the previous solve would be added in.
    asky(p) += value;
    note_written(p, i, j);
}

void sky_clear() {
    const int32_t nrow = mod_cbnd::nrow;
    if (nrow >= 1) {
        // Block nrow is the last in the store, so its diagonal position plus its left width is the
        // last position used: 7 + 2 = 9 for a full 3 by 3 matrix. The reach and far-position
        // records are left as they are.
        const int32_t n = idia(nrow) + ileft(nrow);
        for (int32_t p = 1; p <= n; ++p) asky(p) = 0.0f;
        for (int32_t r = 1; r <= nrow; ++r) b(r) = 0.0f;
    }
}

bool sky_solve() {
    const int32_t nrow = mod_cbnd::nrow;
    auto fail = [&]() {
        // The whole of dd is overwritten, so a half-finished back substitution cannot be taken for
        // a solution.
        for (long r = 1; r <= dd.ubound(); ++r) dd(r) = std::numeric_limits<float>::quiet_NaN();
        return false;
    };
    // Forward elimination, rows in order, no pivoting.
    for (int32_t i = 1; i <= nrow; ++i) {
        if (ileft(i) <= 0) continue;
        // Rows m < i are already reduced when row i reaches them. m must ascend, because
        // subtracting row m can fill in elements of row i between m and i, which a later m then
        // removes.
        for (int32_t m = i - ileft(i); m <= i - 1; ++m) {
            const float e = skyget(i, m);
            // A zero element needs no elimination, so the pivot of row m is not looked at here; if
            // it is zero, back substitution finds it.
            if (e == 0.0f) continue;
            const float piv = skyget(m, m);
            if (piv == 0.0f) return fail();
            // For rows (2, 1 | 3) and (4, 5 | 9), r = 4 / 2 = 2. The second diagonal becomes 5 - 2
            // * 1 = 3 and its right side 9 - 2 * 3 = 3, so dd(2) = 1 and dd(1) = (3 - 1) / 2 = 1.
            const float r = e / piv;
            for_each_right_column(m, nrow, [&](int32_t c) {
                const float a = skyget(m, c);
                // Skipping zeros also keeps skyadd from recording positions that receive no fill.
                // The fill that is written must lie inside the profile, which the fill-in check of
                // sky_profile_problem establishes; otherwise skyadd stops the run.
                if (a != 0.0f) skyadd(-r * a, i, c);
            });
            // The walk over row m starts right of its diagonal and so never touches column m of
            // row i; the eliminated element is set to an exact zero here.
            skyput(0.0f, i, m);
            b(i) -= r * b(m);
        }
    }
    // Back substitution.
    for (int32_t i = nrow; i >= 1; --i) {
        // The sum is carried in double because many float products may cancel in it. Going from
        // the last row upward means each dd(c) with c > i is already known.
        double s = b(i);
        for_each_right_column(i, nrow, [&](int32_t c) { s -= static_cast<double>(skyget(i, c)) * dd(c); });
        const float piv = skyget(i, i);
        if (piv == 0.0f) return fail();
        const float num = static_cast<float>(s);
        // A zero numerator gives +0 whatever the sign of the pivot, where dividing by a negative
        // one would give -0.
        dd(i) = num == 0.0f ? 0.0f : num / piv;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Extremes

namespace {
// The limit works on the upper side only: it keeps infinity and marks such as 3.4e38 from becoming
// a maximum, while negative values pass.
bool qualifies(float v, float limit) { return !std::isnan(v) && v < limit; }

// One extreme of a quantity at every point: the value, the time it was reached and the N
// values of that moment it keeps.
template <std::size_t N>
struct extreme_row {
    // Plain pointers to the first element, indexed from 0: index i belongs to point i + 1.
    float* value;
    float* time;
    std::array<float*, N> with;
};

// Keeps v at point i when it lies beyond the extreme held (above a maximum, below a
// minimum), with the time tn and the values `now` of that moment.
template <bool is_max, std::size_t N>
inline void keep_beyond(const extreme_row<N>& e, long i, float v, float tn, const std::array<float, N>& now) {
    // Written as a negated comparison so that a NaN is turned away too. A tie changes nothing, so
    // the earliest time is kept: a maximum of 12.5 reached at hour 3 stays at hour 3 when 12.5
    // comes back at hour 4.
    if (is_max ? !(v > e.value[i]) : !(v < e.value[i])) return;
    e.value[i] = v;
    e.time[i] = tn;
    for (std::size_t k = 0; k < N; ++k) e.with[k][i] = now[k];
}
}  // namespace

void update_extremes(int32_t npts) {
    // Written this way round, the test also turns back a time that is NaN.
    if (!(t >= 0.0f)) return;
    // Must come before the first_of calls, which take the address of element 1 and index element
    // npts.
    if (npts < 1) return;
    // A local copy, since the writes through float pointers below could otherwise be taken to
    // change t and force it to be read again for each point.
    const float tn = t;
    const float* const zp = first_of(z, npts);
    const float* const qp = first_of(q, npts);
    const float* const vp = first_of(vch, npts);
    const float* const tw = first_of(xstw, npts);
    // The number of companion arrays passed sets N, and keep_beyond then expects as many values,
    // in the same order as the arrays are named here.
    const auto row = [npts](Array1<float>& value, Array1<float>& time, auto&... with) {
        return extreme_row<sizeof...(with)>{first_of(value, npts), first_of(time, npts), {first_of(with, npts)...}};
    };
    // the stage's extremes keep the flow (and the maximum the top width), the flow's the
    // stage, the velocity's the flow and the stage
    const auto z_hi = row(zmax, time_at_zmax, flow_at_zmax, twmax);
    const auto z_lo = row(zmin_a, time_at_zmin, flow_at_zmin);
    const auto q_hi = row(qmax, time_at_qmax, stage_at_qmax);
    const auto q_lo = row(qmin_a, time_at_qmin, stage_at_qmin);
    const auto v_hi = row(vmax, time_at_vmax, flow_at_vmax, stage_at_vmax);
    const auto v_lo = row(vmin_a, time_at_vmin, flow_at_vmin, stage_at_vmin);
    for (long i = 0; i < npts; ++i) {
        const float zn = zp[i], qn = qp[i], vn = vp[i];
        // Only the quantity itself is tested. The companions are stored as they stand, so a stage
        // extreme can carry a flow that would not qualify on its own.
        if (qualifies(zn, 1e20f)) {
            keep_beyond<true>(z_hi, i, zn, tn, {qn, tw[i]});
            keep_beyond<false>(z_lo, i, zn, tn, {qn});
        }
        if (qualifies(qn, 1e30f)) {
            keep_beyond<true>(q_hi, i, qn, tn, {zn});
            keep_beyond<false>(q_lo, i, qn, tn, {zn});
        }
        if (qualifies(vn, 1e30f)) {
            keep_beyond<true>(v_hi, i, vn, tn, {qn, zn});
            keep_beyond<false>(v_lo, i, vn, tn, {qn, zn});
        }
    }
}

void update_extremes_sa(const Array1<float>& zsa) {
    if (!(t >= 0.0f)) return;
    // The shorter of the two arrays sets the range, so stages beyond the extremes allocated are
    // passed over.
    const long n = std::min(zsa.ubound(), zsamax.ubound());
    for (long s = 1; s <= n; ++s) {
        const float v = zsa(s);
        if (std::isnan(v)) continue;
        if (v > zsamax(s)) {
            zsamax(s) = v;
            time_at_zsamax(s) = t;
        }
        // A separate test and not an else: the first stage seen, say 10, is above the starting
        // maximum and below the starting minimum and must set both.
        if (v < zsamin(s)) {
            zsamin(s) = v;
            time_at_zsamin(s) = t;
        }
    }
}

}  // namespace wep::mod_ccomp

namespace wep::mod_ccomp {
// The module variables of this file go back to their initial values on a state reset.
WEP_KEEP_INITIAL(ihigh, ileft, idia, icsprw, iright, ncidx, icidx, ncsp, icsp, profile_generation, irowzsa, dzsa_error_best_a, dzsa_best,
                 dzsa_error_a, dd, b, asky, sky_seen, sky_fresh, sky_reach_left, sky_reach_high, sky_reach_blocks, sky_reach_known, sky_far_written, sky_far_written_version, dq_error_fix_a, storage_owed_a, store_books_a, continuity_inflow_a, continuity_b_a, continuity_link_a, storage_zone_a,
                 storage_range_a, storage_top_a, storage_areas_a, storage_books_a, storage_passed_a, is_storage_books_started, storage_reach_switched_a, storage_reach_rows_a, storage_upstream_a, storage_front_reach_a, storage_lean_a, is_dq_error_fix, t, z, q, vch, zmax,
                 zmin_a, qmax, qmin_a, vmax, vmin_a, time_at_vmin, flow_at_vmin, stage_at_vmin, time_at_vmax,
                 flow_at_vmax, stage_at_vmax, time_at_qmax, stage_at_qmax, time_at_zmin, flow_at_zmin, time_at_qmin,
                 stage_at_qmin, time_at_zmax, flow_at_zmax, xstw, twmax, zsamax, zsamin, time_at_zsamax, time_at_zsamin,
                 dzpts, dqpts, dz_error_a, z_prev_a, dz_error_best_a, dq_error_a, dz_prev, dq_error_best_a,
                 dz_error_prev_a, dq_prev, vel_total_a, dq_error_prev_a, vel_total_best_a, vel_ch_a, vel_ch_best_a,
                 courant_channel_a, courant_a, dq, dz, dq_best, dz_best, length_weighted_best_a, length_weighted_a,
                 omi_q_add_a, q_prev_a, z_d_a, irowz, hyname, ch_rmile, vavg, vob, zminnode, dxequiv, is_omi_q_add,
                 dzsa_max_prev, dq_max_prev, dz_max_prev, iter_last_time_step, iterlast, maxratio, nzsa_max_last,
                 nq_max_last, nz_max_last, dzsa_max_last, dq_max_last, dz_max_last, nzsa_max, nq_max, nz_max, dzsa_max,
                 dq_max, dz_max);
}  // namespace wep::mod_ccomp
