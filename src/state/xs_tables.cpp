// Per-section data of the 1D network, on-demand property tables, network flow-solve
// flows and the run diagnostics of the unsteady computation.

#include "state/xs_tables.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <limits>
#include <cmath>
#include <utility>
#include <vector>

#include "core/markers.h"
#include "core/state_reset.h"

namespace wep {

namespace {
// A negative count gives an empty array, so the allocation routines below can take counts that
// have not been filled in.
long clamp0(int32_t n) { return std::max<int32_t>(n, 0); }
}  // namespace

// ---------------------------------------------------------------------------
namespace mod_data {
Array1<cvar_xs> cvar_xs_a;
Array1<float> cvar_invert_a;
}

namespace {
// The test is on the bits, so -0.0 and not-a-number do not pass. A point stored as bare reads back
// as +0.0f, and only an exact +0 can be dropped without changing what a reader gets.
bool is_plus_zero(float v) { return std::bit_cast<std::uint32_t>(v) == 0u; }
}  // namespace

// Columns 3, 6 and 7 have no place in either compact form and come back as not-a-number. Column 1
// of a shared table has none either, so it must go to area_of before compact_place is asked.
float cvar_xs::compact_value(int32_t col, int32_t k) const {
    if (col == 1 && is_shared()) return area_of(*this, k);
    const int32_t p = compact_place(col, width);
    if (p == 0) return std::numeric_limits<float>::quiet_NaN();
    WEP_ARRAY_CHECK("point of a compact section table", k, 1, points_alloc());
    const int32_t kept = width - 2;  // the values of a bare point
    // A bare point stores only its first width - 2 values, so a place beyond them is an overbank
    // value and reads +0. With width 4 and bare 2, the channel conveyance of point 2 (place 2) is
    // value (2 - 1) * 2 + 2 = 4.
    if (k <= bare) return p > kept ? 0.0f : pt_a(1, (k - 1) * kept + p);
    // The full-width points start after all the bare ones. With width 4 and bare 2, the overbank
    // area of point 4 (place 3) is value 2 * 2 + (4 - 2 - 1) * 4 + 3 = 11.
    return pt_a(1, bare * kept + (k - bare - 1) * width + p);
}

// Every point is first read through point_values in the present form and only then written in the
// new one, so the same routine serves full to compact, compact to shared and shared back to
// compact.
void cvar_xs::lay_out(int32_t w) {
    const int32_t n = points_alloc();
    thread_local std::vector<float> v;  // the points' seven values, as the table gives them now
    v.resize(static_cast<std::size_t>(n) * num_values);
    for (int32_t k = 1; k <= n; ++k) point_values(k, v.data() + static_cast<std::size_t>(k - 1) * num_values);
    int32_t b = 0;
    // Only the unbroken run of bare points from the bottom counts, because the place of a point is
    // worked out from the single number bare. A higher point with +0 overbank values keeps them
    // stored.
    while (b < n && is_plus_zero(v[static_cast<std::size_t>(b) * num_values + 1]) &&
           is_plus_zero(v[static_cast<std::size_t>(b) * num_values + 4]))
        ++b;
    const int32_t kept = w - 2;
    // At least one value is allocated even for a table without points. points_alloc still finds 0
    // points then, since 1 / 4 and 1 / 3 are 0 in integers. For 10 points, 4 of them bare, at
    // width 4 the size is 4 * 2 + 6 * 4 = 32, from which points_alloc gets back 4 + (32 - 8) / 4 =
    // 10.
    Array2<float> out(1, std::max(b * kept + (n - b) * w, 1));
    float* o = out.data();
    for (int32_t k = 1; k <= n; ++k) {
        const float* const p = v.data() + static_cast<std::size_t>(k - 1) * num_values;
        // in the form's order (compact_place): the channel area unless shared, the channel
        // conveyance, then the overbank area and conveyance unless the point is bare
        if (w == compact_values) *o++ = p[0];
        *o++ = p[3];
        if (k > b) {
            *o++ = p[1];
            *o++ = p[4];
        }
    }
    // Array, width and bare describe the layout together and change only here, after the last read
    // of the old layout. Changing any of them earlier would make point_values look in the wrong
    // places.
    pt_a = std::move(out);
    width = w;
    bare = b;
    // The kept pair may hold storage area, top width and velocity coefficient that the table no
    // longer gives, so the next look-up has to fetch it again.
    kept_k1 = 0;
}

// Nothing happens for a table already in either compact form or without points. The three dropped
// values cannot be recovered from the table: a full one needs alloc_points and a new filling.
void cvar_xs::compact() {
    if (is_compact() || !pt_a.allocated()) return;
    lay_out(compact_values);
}

WEP_KEEP_INITIAL(cvar_xs::area_of);

// Only a table in the four-value form is changed; a full or already shared one is left as it is.
// The reader is a static member, so setting it here replaces it for every shared table, not just
// this one.
void cvar_xs::share_channel_area(channel_area_fn reader) {
    if (width != compact_values) return;
    lay_out(shared_values);
    area_of = reader;
}

// While lay_out reads the points the width is still shared_values, so each channel area comes
// through area_of. The table that holds those areas must therefore still be in place and unchanged
// when this is called.
void cvar_xs::own_channel_area() {
    if (!is_shared()) return;
    // the channel areas read from the owner while the table is laid out again
    lay_out(compact_values);
}

void cvar_xs::point_values(int32_t k, float* v) const {
    if (!is_compact()) {
        // A column of pt_a lies in one run of memory, so the seven values of point k can be copied
        // from its first.
        const float* const r = &pt_a(1, k);
        std::copy(r, r + num_values, v);
        return;
    }
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    WEP_ARRAY_CHECK("point of a compact section table", k, 1, points_alloc());
    const int32_t kept = width - 2;  // the values of a bare point
    // Without the channel area every later value moves one place forward. A shared point holds
    // channel conveyance, overbank area and overbank conveyance at r[0], r[1], r[2]; a compact one
    // holds them at r[1], r[2], r[3].
    const int32_t off = is_shared() ? 1 : 0;
    const bool is_bare = k <= bare;
    // This is the address arithmetic of compact_value counted from 0 instead of 1; the two must be
    // changed together.
    const float* const r = pt_a.data() + (is_bare ? (k - 1) * kept : bare * kept + (k - bare - 1) * width);
    // in the form's order: channel area (unless shared), channel conveyance, overbank area
    // and conveyance (+0 at a bare point)
    v[0] = off != 0 ? area_of(*this, k) : r[0];
    v[3] = r[1 - off];
    v[1] = is_bare ? 0.0f : r[2 - off];
    v[4] = is_bare ? 0.0f : r[3 - off];
    v[2] = v[5] = v[6] = nan;
}

// Kept apart from point_pair, so that the lookups of full tables carry no buffer of their own.
const float* cvar_xs::expanded_pair(int32_t k) const {
    thread_local std::array<float, 2 * num_values> pair;
    point_values(k, pair.data());
    // The second point goes directly behind the first seven values, as neighbouring columns lie in
    // a full table, so callers of point_pair can use one layout for both.
    point_values(k + 1, pair.data() + num_values);
    return pair.data();
}

// A write into a compact table would land in its other values: a fault of the program.
void cvar_xs::check_full() const {
    // The non-const accessors such as area_ch(k) all pass through point and so end here, even when
    // the caller only wants to read. A compact table held by a non-const reference has to be read
    // through value or a const reference.
    if (is_compact()) detail::array_bounds_fail("value written into a compact section table, width", width, num_values,
                                                num_values);
}

namespace mod_cxs {
// Must be set before cxs_alloc and xs_tab_alloc, which size the per-section arrays from it.
int32_t ncs = 0;
Array1<float> xmile, slgch, slgv, elv, ansfp, ansfn;
Array1<int32_t> un_mann_tab_flow_geo_pt_a, un_mann_tab_seasonal_geo_pt_a, un_mann_tab_flow_plan_pt_a,
    un_mann_tab_seasonal_plan_pt_a;
bool is_xs_tab = false;
Array1<xs_tab> xs_tab_a;

void cxs_alloc(int32_t nnode) {
    for (Array1<float>* a : {&xmile, &slgch, &slgv, &ansfp, &ansfn, &elv}) a->allocate(clamp0(ncs));
    for (Array1<int32_t>* a : {&un_mann_tab_flow_geo_pt_a, &un_mann_tab_seasonal_geo_pt_a,
                               &un_mann_tab_flow_plan_pt_a, &un_mann_tab_seasonal_plan_pt_a})
        a->allocate_fill(1, clamp0(nnode), 0);
}

}  // namespace mod_cxs

// Growing row_val_a can move its columns, so a pointer from an earlier put_row or row_values call
// must not be used after this one has added a row.
float* xs_tab::put_row(int32_t row) {
    int32_t& s = slot_a(row);
    if (s == 0) {
        // Room for the rows grows by doubling: a table that meets new rows through a run
        // is copied a few times, not once per row.
        const long room = row_val_a.allocated() ? row_val_a.extent(2) : 0;
        // The room goes 4, 8, 16 and so on: the fifth computed row finds 4 columns in use and
        // grows the array to 8.
        if (num_slot >= room) row_val_a.grow(num_row_values, std::max<long>(4, 2 * room));
        // Columns are numbered from 1, which leaves 0 free to mean a row not computed.
        s = ++num_slot;
        float* v = row_val_a.column(s);
        for (int k = 0; k < num_row_values; ++k) v[k] = undefined;
    }
    return row_val_a.column(s);
}

// The old values stay in row_val_a, but no row points to them any more, and put_row sets a column
// to undefined before it is used again.
void xs_tab::clear_rows() {
    if (slot_a.allocated()) slot_a.fill(0);
    num_slot = 0;
}

namespace mod_cxs {

void xs_tab_alloc() {
    is_xs_tab = true;
    xs_tab_a.allocate(clamp0(ncs));  // fresh records: components unallocated, scalars 0
    for (long k = 1; k <= xs_tab_a.ubound(); ++k) {
        xs_tab_a(k).num_row_alloc = 0;
        xs_tab_a(k).row_last = 1;
    }
}

void xs_tab_var_alloc(int32_t ics, int32_t n) {
    xs_tab& t = xs_tab_a(ics);
    // A table that held 50 rows and now needs 30 keeps its arrays of 50. The rows in use are
    // therefore given by num_row, not by the extent of wsel_a or slot_a.
    if (!(t.wsel_a.allocated() && t.num_row_alloc >= n)) {
        const long m = clamp0(n);
        t.wsel_a.allocate(m);
        t.slot_a.allocate(m);
        t.len_a.allocate(4);
        t.num_row_alloc = n;
    }
    t.num_row = n;
    t.clear_rows();
}

// Rows run upward from the minimum elevation, then the pilot elevation if there is one, then the
// regular rows. With n = 5, minimum 100, pilot 101, start 102 and increment 0.5 they are 100, 101,
// 102, 102.5 and 103; without a pilot, 100, 102, 102.5, 103 and 103.5.
void xs_tab_setup(int32_t ics, int32_t n, float z_min, float z_pilot_in, float table_start, float table_inc,
                  const std::array<float, 3>& len) {
    xs_tab_var_alloc(ics, n);
    xs_tab& t = xs_tab_a(ics);
    t.z_min = z_min;
    // The value 3.4e38 for no pilot fails the first test. A pilot at or below the minimum gets no
    // row, since the rows have to ascend for the search in xs_tab_bracket.
    if (z_pilot_in < 1e38f && z_pilot_in > z_min) {
        t.is_pilot = true;
        t.z_pilot = z_pilot_in;
    } else {
        t.is_pilot = false;
        t.z_pilot = z_min;
    }
    int32_t row = 1;
    if (row <= n) t.wsel_a(row++) = z_min;
    if (t.is_pilot && row <= n) t.wsel_a(row++) = t.z_pilot;
    float e = table_start;
    while (row <= n) {
        t.wsel_a(row++) = e;
        e += table_inc;
    }
    // The input order is left, channel, right; the table's order follows the value groups total,
    // left, channel, right, with the channel length standing for the total.
    t.len_a(1) = len[1];
    t.len_a(2) = len[0];
    t.len_a(3) = len[1];
    t.len_a(4) = len[2];
    // Row 1 lies at the lowest elevation and has no area, so its zeros are written directly and
    // compute_row is not called for it.
    if (n >= 1) {
        float* r1 = t.put_row(1);
        for (int k = 0; k < xs_tab::num_row_values; ++k) r1[k] = 0.0f;
    }
}

void xs_tab_rebuild(int32_t ics, float z_min_new, float z_pilot_new) {
    xs_tab& t = xs_tab_a(ics);
    const int32_t n = t.num_row;
    // Taken from the old table's pilot switch, before xs_tab_setup sets it anew; the start, the
    // increment and the lengths below are likewise read before the set-up overwrites them.
    const int32_t first = t.is_pilot ? 3 : 2;  // first regular row
    if (n < first) return;
    const float shift = t.is_pilot ? z_pilot_new - t.z_pilot : z_min_new - t.z_min;
    const float start_old = t.wsel_a(first);
    const float inc = n > first ? t.wsel_a(first + 1) - t.wsel_a(first) : 0.0f;
    // Puts the stored lengths back into the left, channel, right order that xs_tab_setup expects.
    const std::array<float, 3> len{t.len_a(2), t.len_a(1), t.len_a(4)};
    float start = start_old + shift;
    const float pilot_row = (z_pilot_new < 1e38f && z_pilot_new > z_min_new) ? z_pilot_new : z_min_new;
    // Keeps the rows ascending when the bed rises unevenly: a shifted start of 100.8 over a pilot
    // row at 101 becomes 101.01.
    start = std::max(start, pilot_row + 0.01f);
    // The pilot option may appear or vanish with the new bed: the row count stays, so
    // the regular rows follow whatever rows the set-up puts first.
    xs_tab_setup(ics, n, z_min_new, z_pilot_new, start, inc, len);
}

xs_tab_pair xs_tab_bracket(int32_t ics, float w) {
    const xs_tab& t = xs_tab_a(ics);
    const int32_t m = t.num_row;
    xs_tab_pair p;
    if (m < 2) return p;
    // Held within 1 to m - 1 so that row k0 + 1 exists whatever row_last holds.
    const int32_t k0 = std::max(1, std::min(t.row_last, m - 1));
    if (std::isnan(w)) {
        // A water surface that is not a number (a solution gone unstable) fails every
        // comparison below and would walk down from the last pair to row 0: it keeps the
        // last pair, whose values it then turns into NaN as the solution is.
        p.k = k0;
        return p;
    }
    // The starting pair is tried first and includes both its ends. At an elevation shared by two
    // pairs it therefore wins if it is one of them; the interpolated value is the same either way,
    // but the slope may differ.
    if (t.wsel_a(k0) <= w && w <= t.wsel_a(k0 + 1)) {
        p.k = k0;
    } else if (w >= t.wsel_a(m - 1)) {
        // This also takes every surface above the table, which is then extrapolated from the last
        // pair. With top rows 103 and 103.5 a surface of 105 gives a fraction of 4 in
        // xs_tab_lookup.
        p.k = m - 1;
    } else if (w <= t.wsel_a(1)) {
        p.k = 1;
    } else if (w > t.wsel_a(k0 + 1)) {
        // With rows 100, 102, 102.5, 103, 103.5, w = 102.7 and k0 = 1, the walk starts at 2, moves
        // to 3 because 102.7 is not below 102.5, and stops there because it is below 103.
        int32_t k = k0 + 1;
        while (k < m - 1 && !(w < t.wsel_a(k + 1))) ++k;
        p.k = k;
    } else {
        int32_t k = k0 - 1;
        while (k > 1 && w < t.wsel_a(k)) --k;
        p.k = k;
    }
    p.is_below = p.k == 1 && w <= t.wsel_a(1);
    return p;
}

namespace {
void ensure_row(int32_t ics, int32_t row, const std::function<xs_tab_row(int32_t, float)>& compute_row) {
    xs_tab& t = xs_tab_a(ics);
    if (t.is_computed(row)) return;
    // The row is computed before put_row gives it a column, so an exception from compute_row
    // leaves it marked as not computed.
    const xs_tab_row r = compute_row(ics, t.wsel_a(row));
    // An undefined property counts as 0, so that 3.4e38 does not enter the interpolation.
    auto def = [](float v) { return v > 1e38f ? 0.0f : v; };
    float* out = t.put_row(row);
    for (int c = 1; c <= 4; ++c) {
        const float a = def(r.area[c - 1]);
        const float tot = def(r.total_area[c - 1]);
        out[xs_tab::area + c - 1] = a;
        // Total 500 with flow area 420 gives 80 of storage. An undefined total, taken as 0, would
        // give a negative storage and is held at 0.
        out[xs_tab::storage + c - 1] = std::max(tot - a, 0.0f);
        out[xs_tab::conv + c - 1] = def(r.conv[c - 1]);
        out[xs_tab::top_width + c - 1] = def(r.top_width[c - 1]);
    }
}
}  // namespace

xs_tab_values xs_tab_lookup(int32_t ics, float w, const std::function<xs_tab_row(int32_t, float)>& compute_row) {
    xs_tab_values v;
    const xs_tab_pair p = xs_tab_bracket(ics, w);
    // Returns before any row is computed; all values and slopes keep their initial 0.
    if (p.is_below) {
        v.is_below = true;
        return v;
    }
    const int32_t k = p.k;
    ensure_row(ics, k, compute_row);
    ensure_row(ics, k + 1, compute_row);
    const xs_tab& t = xs_tab_a(ics);
    const float w1 = t.wsel_a(k), w2 = t.wsel_a(k + 1);
    const float dw = w2 - w1;
    // Two rows at the same elevation give the lower row's values and slopes of 0 instead of a
    // division by zero.
    const float f = dw != 0.0f ? (w - w1) / dw : 0.0f;
    // Both pointers are taken only after both rows are ensured, because adding row k + 1 can move
    // the column of row k.
    const float* lo = t.row_values(k);
    const float* hi = t.row_values(k + 1);
    // With rows at 102 and 102.5, areas 100 and 140 and w = 102.2, the fraction is 0.4, the area
    // 116 and the slope 40 / 0.5 = 80 per unit of elevation.
    auto interp = [&](xs_tab::block b, std::array<float, 4>& val, std::array<float, 4>& slope) {
        for (int c = 0; c < 4; ++c) {
            const float d = hi[b + c] - lo[b + c];
            val[c] = lo[b + c] + f * d;
            slope[c] = dw != 0.0f ? d / dw : 0.0f;
        }
    };
    interp(xs_tab::area, v.area, v.d_area);
    interp(xs_tab::storage, v.storage, v.d_storage);
    interp(xs_tab::conv, v.conv, v.d_conv);
    interp(xs_tab::top_width, v.top_width, v.d_top_width);
    return v;
}
}  // namespace mod_cxs

// ---------------------------------------------------------------------------
namespace mod_v_q {
Array1<float> q_nsec_a, q_nsec_delta_a, q_nsec_gw_loss_a;
bool is_flow_solve = false;
bool is_optimize_gw = false;
bool has_gw_converged = false;
bool is_q_coef_max_change = false;
float q_coef_max_change = 0.0f;

void mvq_init(int32_t nnode) {
    for (Array1<float>* a : {&q_nsec_a, &q_nsec_delta_a, &q_nsec_gw_loss_a}) a->allocate_fill(1, clamp0(nnode), 0.0f);
}

// The limit loosens in steps as the count grows: 9 gives 1e-4, 10 gives 3e-4, 50 gives 0.002 and
// 200 or more 0.01.
float q_coef_max_change_for(int32_t count) {
    if (count <= 9) return 1e-4f;
    if (count <= 19) return 3e-4f;
    if (count <= 49) return 0.001f;
    if (count <= 99) return 0.002f;
    if (count <= 199) return 0.005f;
    return 0.01f;
}
}  // namespace mod_v_q

// ---------------------------------------------------------------------------
namespace mod_misc {
bool is_unstable = false;
bool is_iter_unstable = false;
float time_unstable = 0.0f;
float dz_max_abort = 0.0f;
bool is_write_error_msg = false;
bool is_write_warning_msg = false;
bool is_write_progress = false;
Array1<float> wsel_ext_a, wsel_ext_best_a, wsel_ext_ever_a;
bool is_xsec_extrapolated = false;
bool is_xsec_extrapolated_best = false;
bool is_xsec_extrapolated_ever = false;
Array1<float> wsel_below_a;
bool is_wsel_ext_written = false, is_wsel_ext_best_written = false, is_wsel_below_written = true;
bool is_wsel_below_invert = false;
int32_t n_is_wsel_below_invert = 0;
float diff_max_wsel_below = 0.0f;
int32_t nicsmax_below_invert = 0;
Array1<bool> is_extrapolated_above_rating_curve_a;
bool is_extrapolated_above_rating_curve_this_time_step = false;
Array1<bool> is_extrapolated_above_store_a;
bool is_rating_xsec = false;
int32_t num_nsec_rating = 0;
Array1<int32_t> nsec_rating_pt_a;
int32_t warning_iter_total = 0;
float warning_iter_max = -1e38f;
std::string ch_warning_iter;
std::string ch_warning_iter_location;
bool is_max_header_us_flow_results = false;
float progress_prev_us_flow_results = -1.0f;
float progress_save = 0.0f;
int32_t iter_total = 0;
std::string qw_write_filename;
int32_t num_qw_real = 0;
Array1<float> qw_real_a;
int32_t qw_real_n = 0;
bool is_first_qw_write_to_bin = true;
bool is_second_qw_write_to_bin = true;
bool is_qw_write_seq = false;
bool is_skip_qw_write_to_bin = false;
bool first_us_flow_time = true;
bool first_normal_us_flow_get_time_delta = true;
float tlast_us_flow_time = -99999.0f;
bool is_re_opm = false;
bool is_re_opm_done = false;
double d_re_omp_time_save = undefined_d;
double d_re_omp_time_trig = undefined_d;
bool has_written_restart = false;
bool no45_usb457 = false;
bool is_first_check_bckwtr = true;   // until the heading of the reach tables is written
bool is_first_iw_check_bckwtr = false;
int32_t num_ice_allocated = 0;
bool is_lw_error = false;

void mod_misc_alloc(int32_t n) {
    for (Array1<float>* a : {&wsel_ext_a, &wsel_ext_best_a, &wsel_ext_ever_a}) a->allocate_fill(1, clamp0(n), undefined);
    wsel_below_a.allocate(clamp0(n));
    is_wsel_ext_written = is_wsel_ext_best_written = false;
    is_wsel_below_written = true;  // zeros, not yet undefined
}

void copy_wsel_ext_to_best() {
    // If only the best array has been written, the copy still runs, as that is what sets it back
    // to undefined.
    if (!is_wsel_ext_written && !is_wsel_ext_best_written) return;  // undefined throughout in both
    copy_into(wsel_ext_best_a, wsel_ext_a);
    is_wsel_ext_best_written = is_wsel_ext_written;
}

// The best and ever arrays are left alone. Code that writes a stage into wsel_ext_a or
// wsel_below_a must set the matching switch, or the value survives this clearing.
void clear_wsel_stages() {
    if (is_wsel_ext_written) {
        for (long i = 1; i <= wsel_ext_a.size(); ++i) wsel_ext_a(i) = undefined;
        is_wsel_ext_written = false;
    }
    if (is_wsel_below_written) {
        for (long i = 1; i <= wsel_below_a.size(); ++i) wsel_below_a(i) = undefined;
        is_wsel_below_written = false;
    }
}

void mod_misc_alloc_store_extrap(int32_t nsa) { is_extrapolated_above_store_a.allocate_fill(1, clamp0(nsa), false); }

void mod_misc_alloc_ib_extrap(int32_t nibc) {
    is_extrapolated_above_rating_curve_a.allocate_fill(1, clamp0(nibc), false);
}

void nsec_rating_alloc(int32_t n) {
    // The count is kept as given while the array size is held at 0 or more, so a negative n leaves
    // an empty array beside a negative count.
    num_nsec_rating = n;
    nsec_rating_pt_a.allocate(clamp0(n));
}

void qw_real_alloc(int32_t n) {
    num_qw_real = n;
    qw_real_a.allocate(clamp0(n));
}

float dz_max_abort_from_input(float v) { return v <= 0.0f ? 10.0f : v; }
}  // namespace mod_misc

}  // namespace wep

namespace wep::mod_misc {
// The module variables of this file go back to their initial values on a state reset.
WEP_KEEP_INITIAL(wsel_ext_best_a, wsel_ext_a, wsel_ext_ever_a, wsel_below_a, is_wsel_ext_written, is_wsel_ext_best_written, is_wsel_below_written, is_extrapolated_above_store_a,
                 is_extrapolated_above_rating_curve_a, num_nsec_rating, nsec_rating_pt_a, num_qw_real, qw_real_a,
                 mod_data::cvar_xs_a, mod_data::cvar_invert_a, ch_warning_iter, ch_warning_iter_location, qw_write_filename, is_lw_error,
                 num_ice_allocated, is_first_iw_check_bckwtr, is_first_check_bckwtr, no45_usb457, has_written_restart,
                 d_re_omp_time_trig, d_re_omp_time_save, is_re_opm_done, is_re_opm, tlast_us_flow_time,
                 first_normal_us_flow_get_time_delta, first_us_flow_time, is_skip_qw_write_to_bin, is_qw_write_seq,
                 is_second_qw_write_to_bin, is_first_qw_write_to_bin, qw_real_n, iter_total, progress_save,
                 progress_prev_us_flow_results, is_max_header_us_flow_results, warning_iter_max, warning_iter_total,
                 is_rating_xsec, is_extrapolated_above_rating_curve_this_time_step, nicsmax_below_invert,
                 diff_max_wsel_below, n_is_wsel_below_invert, is_wsel_below_invert, is_xsec_extrapolated_ever,
                 is_xsec_extrapolated_best, is_xsec_extrapolated, is_write_progress, is_write_warning_msg,
                 is_write_error_msg, dz_max_abort, time_unstable, is_iter_unstable, is_unstable);
}  // namespace wep::mod_misc
namespace wep::mod_cxs {
// A variable added to this module has to be named here as well, or its value would outlast a state
// reset.
WEP_KEEP_INITIAL(xs_tab_a, slgch, ansfp, elv, xmile, slgv, ansfn, ncs, un_mann_tab_seasonal_geo_pt_a,
                 un_mann_tab_flow_geo_pt_a, un_mann_tab_seasonal_plan_pt_a, un_mann_tab_flow_plan_pt_a, is_xs_tab);
}  // namespace wep::mod_cxs
namespace wep::mod_v_q {
WEP_KEEP_INITIAL(q_nsec_delta_a, q_nsec_a, q_nsec_gw_loss_a, q_coef_max_change, is_q_coef_max_change, has_gw_converged,
                 is_optimize_gw, is_flow_solve);
}  // namespace wep::mod_v_q
