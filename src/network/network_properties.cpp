// Cross-section properties of the unsteady network equations, looked up in the
// per-section property tables at a water surface.

#include "network/network_properties.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "core/markers.h"
#include "core/state_reset.h"
#include "hydraulics/hydpar.h"
#include "hydraulics/roughness_adjust.h"
#include "services/mod_writ.h"
#include "state/mod_data.h"
#include "state/xs_record.h"
#include "state/network_unknowns.h"
#include "state/node.h"
#include "state/topology.h"

namespace wep {

namespace {

constexpr float area_floor = 0.001f;  // added to overbank areas so no division by an area fails

// Row pair and fraction of a lookup in the regular rows (z at or above the first row).
struct row_pair {
    int32_t k1 = 1;
    float f = 0.0f;
};

// Fractional row of z >= EST: X = (z - EST)/DZ + 1 (+1 with a pilot row).
float fractional_row(const cvar_xs& t, float z) {
    float x = (z - t.z_start) / t.dz + 1.0f;
    if (t.z_pt < 1e38f) x += 1.0f;
    return x;
}

row_pair regular_pair(const cvar_xs& t, float x) {
    row_pair p;
    int32_t k1;
    if (!(x <= 1e9f)) {
        k1 = t.np;  // beyond any integer row: the last interval
    } else {
        k1 = static_cast<int32_t>(x);
    }
    k1 = std::min(k1, t.np - 1);
    p.k1 = k1;
    p.f = x - static_cast<float>(k1);
    return p;
}

// Value and slope of one column between rows k1 and k1+1 at fraction f over step h.
struct val_slope {
    float v = 0.0f;
    float d = 0.0f;
};
// Columns of a table point (cvar_xs::pt_a).
constexpr int32_t c_area_ch = 1, c_area_ob = 2, c_stor = 3, c_conv_ch = 4, c_conv_ob = 5, c_top_width = 6, c_alpha = 7;
inline val_slope interp(const cvar_xs& t, int32_t col, int32_t k1, float f, float h) {
    const float p1 = t.value(col, k1), p2 = t.value(col, k1 + 1);
    return {p1 + f * (p2 - p1), (p2 - p1) / h};
}
// The same from the two points' values side by side (pts: point k1's, then point k1 + 1's).
inline val_slope interp(const float* pts, int32_t col, float f, float h) {
    const float p1 = pts[col - 1], p2 = pts[cvar_xs::num_values + col - 1];
    return {p1 + f * (p2 - p1), (p2 - p1) / h};
}

// The overbank area the table's line from the row below the overbank elevation gives at it,
// over the channel's area there.
float bank_step_share(const cvar_xs& t) {
    const float e = t.elv;
    int32_t k1 = 1;
    float f = 0.0f;
    if (e >= t.z_start) {
        const row_pair p = regular_pair(t, fractional_row(t, e));
        k1 = p.k1;
        f = p.f;
    } else if (t.z_pt < 1e38f && e > t.z_pt) {
        f = (e - t.z_pt) / (t.z_start - t.z_pt);
    } else {
        return 0.0f;
    }
    if (!(k1 >= 1 && k1 + 1 <= t.np)) return 0.0f;
    const auto at = [&](int32_t c) { return t.value(c, k1) + f * (t.value(c, k1 + 1) - t.value(c, k1)); };
    return at(c_area_ob) / std::max(at(c_area_ch), 1e-6f);
}

// The overbank area at a stage z above the elevation e from which the overbank begins,
// between rows k1, k1+1 at fraction f over step h. Where e lies above the row below it, the
// table's straight line from that row begins at e with the line's value there: a step of
// area that no water filled, which the volume books see appear and vanish as a stage
// crosses the bank, and which jumps the section's flow area, its velocity and the segment's
// weighted length in the rows as an iterate crosses the bank. Where that step is a
// twentieth of the channel's area at e or more (`rises`: a step of 17 ft2 over a channel's
// 258 ft2 held a flood's steps at the iteration limit with their stage circling the bank),
// the area rises from none at e, as a floodplain fills, along a straight line to the
// table's line at least `rise` above e: to row k1+1 where that row lies `rise` or more
// above e, else to the table's line at e + rise in the next interval (whose value `next`
// is row k1+2's, not-a-number where the table has no such row: then to row k1+1), the rise
// then ending in that interval; so the rise's width stays within the table's widths over
// `rise` (a line from none to a row just above e made near-vertical rises). A smaller step
// the rows and books meet without the stage turning, and its sections keep the table's
// own line.
// pts: the two rows' values side by side (row k1's, then row k1 + 1's).
// first: row k1 is the table's first row, below which no rise begins.
template <class Rises>
inline val_slope interp_above(const float* pts, int32_t col, float f, float h, float z, float e, float rise,
                              float next, bool first, const Rises& rises) {
    const float above = z - e;
    const float p1 = pts[col - 1], p2 = pts[cvar_xs::num_values + col - 1];
    if (above < f * h) {
        // e between the two rows (f above 1 where the stage lies above the table's last row)
        const float span = (1.0f - f) * h + above;  // from e to row k1+1
        if (!(span > 0.0f) || !rises()) return interp(pts, col, f, h);
        if (span >= rise || std::isnan(next)) return {p2 * (above / span), p2 / span};
        const float end = p2 + (next - p2) * ((rise - span) / h);
        return {end * (above / rise), end / rise};
    }
    // e at or below row k1: the rise from an e in the interval below ends in this one
    const float below = above - f * h;  // from e up to row k1
    if (first || !(below > 0.0f && below < rise && above < rise) || !rises()) return interp(pts, col, f, h);
    const float end = p1 + (p2 - p1) * ((rise - below) / h);
    return {end * (above / rise), end / rise};
}
constexpr float bank_step_least = 0.05f;  // the step's least share of the channel's area
constexpr float bank_rise_share = 0.5f;   // the rise's least height, a share of the table's step
// Row k1+2's value of a column, not-a-number where the table has no such row.
inline float value_after_pair(const cvar_xs& t, int32_t col, int32_t k1) {
    return k1 + 2 <= t.np ? t.value(col, k1 + 2) : std::numeric_limits<float>::quiet_NaN();
}
inline val_slope interp_above(const cvar_xs& t, const float* pts, int32_t col, int32_t k1, float f, float h, float z) {
    return interp_above(pts, col, f, h, z, t.elv, bank_rise_share * t.dz, value_after_pair(t, col, k1), k1 < 2,
                        [&] { return bank_step_share(t) >= bank_step_least; });
}
inline val_slope interp_above(const cvar_xs& t, int32_t col, int32_t k1, float f, float h, float z) {
    return interp_above(t, t.point_pair(k1), col, k1, f, h, z);
}

// Steps 1.4 and 1.5 of the lookup: interpolation between rows k1, k1+1 over step h, whose
// values pts holds side by side. (Written into each lookup that calls it: the segment rows'
// lookup of every section at every iteration paid a call for it.)
[[gnu::always_inline]] inline void interpolate_points(const cvar_xs& t, float z, const float* pts, int32_t k1, float f, float h,
                                                     cvar_values& r) {
    const val_slope ac = interp(pts, c_area_ch, f, h);
    const val_slope kc = interp(pts, c_conv_ch, f, h);
    const val_slope tw = interp(pts, c_top_width, f, h);
    r.ac = ac.v;
    r.dac = ac.d;
    r.cch = r.cf * kc.v;
    r.dcc = r.cf * kc.d;
    r.topwidth = tw.v;
    if (!(z > t.elv)) {
        r.av = area_floor;
        r.dav = 0.0f;
        r.cv = 0.0f;
        r.dcv = 0.0f;
        if (!(z > t.z_stor)) {
            r.s = 0.0f;
            r.ds = 0.0f;
        } else {
            const val_slope st = interp(pts, c_stor, f, h);
            r.s = st.v;
            r.ds = st.d;
        }
    } else {
        const val_slope av = interp_above(t, pts, c_area_ob, k1, f, h, z);
        const val_slope kv = interp(pts, c_conv_ob, f, h);
        const val_slope st = interp(pts, c_stor, f, h);
        r.av = av.v + area_floor;
        r.dav = av.d;
        r.cv = r.cf * kv.v;
        r.dcv = r.cf * kv.d;
        r.topwidth = pts[cvar_xs::num_values + c_top_width - 1];
        r.s = st.v;
        r.ds = st.d;
    }
}

// The points k1 and k1 + 1 of the table, kept beside its record (cvar_xs::kept_points), for a
// lookup between them; null where the table has no such two points.
inline const float* kept_points(const cvar_xs& t, int32_t k1) {
    if (k1 == t.kept_k1) return t.kept_points.data();
    if (k1 < 1 || k1 + 1 > t.points_alloc()) return nullptr;
    // the two points copied as one record of their fourteen values (a copy of that fixed size
    // in place: std::copy called the library's copy for it, at a fifth of the lookups)
    using point_pair_values = std::array<float, 2 * cvar_xs::num_values>;
    t.kept_points = *reinterpret_cast<const point_pair_values*>(t.point_pair(k1));
    t.kept_k1 = k1;
    return t.kept_points.data();
}

// The points k1 and k1 + 1 kept beside the record where they are the ones kept, else null
// (the kept copies are the table's values: a lookup that keeps nothing reads them there, next
// to the record it reads anyway, and leaves them as they are).
inline const float* kept_points_read(const cvar_xs& t, int32_t k1) {
    return k1 >= 1 && k1 == t.kept_k1 ? t.kept_points.data() : nullptr;
}

// Steps 1.4 and 1.5 of the lookup: interpolation between rows k1, k1+1 over step h.
[[gnu::always_inline]] inline void interpolate_rows(const cvar_xs& t, float z, int32_t k1, float f, float h,
                                                   cvar_values& r) {
    interpolate_points(t, z, t.point_pair(k1), k1, f, h, r);
}

void raise_below_invert(int32_t ics, float z, float zmin) {
    mod_misc::is_wsel_below_invert = true;
    if (ics >= 1 && ics <= mod_misc::wsel_below_a.ubound()) {
        mod_misc::wsel_below_a(ics) = z;
        mod_misc::is_wsel_below_written = true;
    }
    if (zmin - z > mod_misc::diff_max_wsel_below) {
        mod_misc::diff_max_wsel_below = zmin - z;
        mod_misc::nicsmax_below_invert = ics;
    }
}

// Lookup in the precomputed table, without the roughness adjustment. Returns false
// in the slot and not-a-number cases (no adjustment follows). record: the extrapolation
// and below-invert diagnostics are written (off: the lookup writes no module data; a
// template argument, so that the lookup of the rows keeps its own code).
// kept: the regular rows' two points are taken from those kept beside the record
// (kept_points), and kept there for the next lookup.
template <bool record, bool kept = false>
[[gnu::always_inline]] inline bool cvar_table(float q, float z, int32_t ics, cvar_values& r) {
    const cvar_xs& t = mod_data::cvar_xs_a(ics);
    if (z >= t.z_start) {
        if (z >= t.z_slot) {
            const cvarslot_values sl = cvarslot(z, t.z_slot, ics, t.np);
            r = cvar_values{};
            r.ac = sl.ac;
            r.dac = sl.dac;
            r.cch = sl.cch;
            r.dcc = sl.dcc;
            r.av = area_floor;
            return false;
        }
        if (std::isnan(q)) {
            r = cvar_values{};
            r.av = area_floor;
            return false;
        }
        const float x = fractional_row(t, z);
        if (record && x > static_cast<float>(t.np) && !mod_misc::is_unstable) {
            mod_misc::is_xsec_extrapolated = true;
            if (ics >= 1 && ics <= mod_misc::wsel_ext_a.ubound()) {
                mod_misc::wsel_ext_a(ics) = z;
                mod_misc::is_wsel_ext_written = true;
            }
        }
        const row_pair p = regular_pair(t, x);
        const float* const pts = kept ? kept_points(t, p.k1) : kept_points_read(t, p.k1);
        if (pts != nullptr)
            interpolate_points(t, z, pts, p.k1, p.f, t.dz, r);
        else
            interpolate_rows(t, z, p.k1, p.f, t.dz, r);
        return true;
    }
    if (t.z_pt < 1e38f && z > t.z_pt) {
        const float h = t.z_start - t.z_pt;
        interpolate_rows(t, z, 1, (z - t.z_pt) / h, h, r);
        return true;
    }
    const float zmin = t.z_min;
    const float h = t.z_start - zmin;
    r.s = 0.0f;
    r.ds = 0.0f;
    if (z > zmin) {
        const float d = z - zmin;
        const float f = d / h;
        r.cch = r.cf * f * t.conv_ch(1);
        r.cv = r.cf * f * t.conv_ob(1);
        r.ac = f * t.area_ch(1) + area_floor;
        r.av = f * t.area_ob(1) + area_floor;
        r.topwidth = f * t.top_width(1) + area_floor;
        r.dac = r.ac / d;
        r.dav = r.av / d;
        r.dcc = r.cch / d;
        r.dcv = r.cv / d;
    } else if (z == zmin) {
        // At the invert: the values of the scaling with f = 0 and the slopes of the
        // scaled first row (the limit without the added floor).
        r.cch = 0.0f;
        r.cv = 0.0f;
        r.ac = area_floor;
        r.av = area_floor;
        r.topwidth = area_floor;
        r.dac = t.area_ch(1) / h;
        r.dav = t.area_ob(1) / h;
        r.dcc = r.cf * t.conv_ch(1) / h;
        r.dcv = r.cf * t.conv_ob(1) / h;
    } else {
        // Below the invert (or z not a number): tiny values shrinking with the count.
        if (record) raise_below_invert(ics, z, zmin);
        const float ff = static_cast<float>(mod_misc::n_is_wsel_below_invert + 1);
        r.cch = (0.0001f / ff) * r.cf * t.conv_ch(1);
        r.cv = (0.0001f / ff) * r.cf * t.conv_ob(1);
        r.ac = area_floor / ff;
        r.av = area_floor / ff;
        r.topwidth = area_floor / ff;
        r.dac = t.area_ch(1) / ff;
        r.dav = t.area_ob(1) / ff;
        r.dcc = r.cf * t.conv_ch(1) / ff;
        r.dcv = r.cf * t.conv_ob(1) / ff;
    }
    return true;
}

}  // namespace

bool cvar_is_quiet(float q, float z, int32_t ics) {
    if (mod_cxs::is_xs_tab) return false;
    // the roughness adjustment's tables keep a search position from one lookup to the next
    if (ics < 1 || ics > mod_tepo::ics2node.ubound()) return false;
    if (!node_without_tables(mod_tepo::ics2node(ics))) return false;
    // the branches of cvar_table that record a diagnostic: above the table's last row and at
    // or below the invert (a stage that is not a number included)
    const cvar_xs& t = mod_data::cvar_xs_a(ics);
    if (z >= t.z_start) {
        if (z >= t.z_slot || std::isnan(q)) return true;
        return !(fractional_row(t, z) > static_cast<float>(t.np) && !mod_misc::is_unstable);
    }
    if (t.z_pt < 1e38f && z > t.z_pt) return true;
    return z >= t.z_min;
}

void storage_piece_bounds(float z, int32_t ics, float& lo, float& hi) {
    lo = 1e38f;  // no piece: no stage lies in [lo, hi)
    hi = -1e38f;
    if (mod_cxs::is_xs_tab) {
        lo = -1e38f;
        hi = 1e38f;
        return;
    }
    const cvar_xs& t = mod_data::cvar_xs_a(ics);
    if (z >= t.z_start) {
        if (z >= t.z_slot) {
            lo = t.z_slot;
            hi = 1e38f;
            return;
        }
        const int32_t k1 = regular_pair(t, fractional_row(t, z)).k1;
        const float off = t.z_pt < 1e38f ? 1.0f : 0.0f;
        lo = t.z_start + (static_cast<float>(k1) - 1.0f - off) * t.dz;
        hi = k1 >= t.np - 1 ? t.z_slot : t.z_start + (static_cast<float>(k1) - off) * t.dz;
        lo = std::min(lo, z);
        hi = std::max(hi, std::nextafter(z, 1e38f));
        return;
    }
    if (t.z_pt < 1e38f && z > t.z_pt) {
        lo = std::nextafter(t.z_pt, 1e38f);
        hi = t.z_start;
    }
}

float table_row_above(float e, int32_t ics) {
    const cvar_xs& t = mod_data::cvar_xs_a(ics);
    if (mod_cxs::is_xs_tab || !(e < t.z_slot) || t.np < 2) return e;
    if (e < t.z_start) return t.z_start;
    const int32_t k1 = regular_pair(t, fractional_row(t, e)).k1;
    const float off = t.z_pt < 1e38f ? 1.0f : 0.0f;
    return std::max(e, t.z_start + (static_cast<float>(k1) - off) * t.dz);
}

namespace {
// The areas of a lookup at z between rows k1 and k1 + 1 at fraction f (interpolate_rows' own
// expressions; the two rows' points side by side).
// The two rows' points are those kept beside the record where the rows' last lookup of the
// section lay between the same two (kept_points_read), else the table's own.
[[gnu::always_inline]] inline void area_rows(const cvar_xs& t, float z, int32_t k1, float f, float h,
                                            table_area_values& r) {
    const float* const kept = kept_points_read(t, k1);
    const float* const p1 = kept != nullptr ? kept : t.point_pair(k1);
    const float* const p2 = p1 + cvar_xs::num_values;
    const auto at = [&](int32_t col) { return p1[col - 1] + f * (p2[col - 1] - p1[col - 1]); };
    r.ac = at(c_area_ch);
    if (!(z > t.elv)) {
        r.av = area_floor;
        r.s = !(z > t.z_stor) ? 0.0f : at(c_stor);
    } else {
        r.av = interp_above(t, p1, c_area_ob, k1, f, h, z).v + area_floor;
        r.s = at(c_stor);
    }
}
}  // namespace

table_area_values table_areas(float z, int32_t ics) {
    const cvar_xs& t = mod_data::cvar_xs_a(ics);
    table_area_values r;
    if (z >= t.z_start) {
        if (z >= t.z_slot) {
            r.ac = cvarslot(z, t.z_slot, ics, t.np).ac;
            r.av = area_floor;
            return r;
        }
        const row_pair p = regular_pair(t, fractional_row(t, z));
        area_rows(t, z, p.k1, p.f, t.dz, r);
        return r;
    }
    if (t.z_pt < 1e38f && z > t.z_pt) {
        area_rows(t, z, 1, (z - t.z_pt) / (t.z_start - t.z_pt), t.z_start - t.z_pt, r);
        return r;
    }
    const float zmin = t.z_min;
    if (z > zmin) {
        const float f = (z - zmin) / (t.z_start - zmin);
        r.ac = f * t.area_ch(1) + area_floor;
        r.av = f * t.area_ob(1) + area_floor;
    } else if (z == zmin) {
        r.ac = area_floor;
        r.av = area_floor;
    } else {
        const float ff = static_cast<float>(mod_misc::n_is_wsel_below_invert + 1);
        r.ac = area_floor / ff;
        r.av = area_floor / ff;
    }
    return r;
}

cvar_values cvar_storage_quiet(float z, int32_t ics) {
    cvar_values r;
    cvar_table<false>(0.0f, z, ics, r);
    return r;
}

void cvar_prefetch(float z, int32_t ics) {
    if (mod_cxs::is_xs_tab || ics < mod_data::cvar_xs_a.lbound() || ics > mod_data::cvar_xs_a.ubound()) return;
    const cvar_xs& t = mod_data::cvar_xs_a(ics);
    if (!(z >= t.z_start) || !(z < t.z_slot) || t.np < 2 || t.points_alloc() < t.np) return;
    const row_pair p = regular_pair(t, fractional_row(t, z));
    if (p.k1 < 1) return;
    // points k1 and k1 + 1 side by side: the first value and the last
    const float* const first = &t.pt_a(1, p.k1);
    __builtin_prefetch(first);
    __builtin_prefetch(first + 2 * t.width - 1);
}

void cvar_prefetch_record(int32_t ics) {
    if (mod_cxs::is_xs_tab || ics < mod_data::cvar_xs_a.lbound() || ics > mod_data::cvar_xs_a.ubound()) return;
    const char* const rec = reinterpret_cast<const char*>(&mod_data::cvar_xs_a(ics));
    __builtin_prefetch(rec);
    __builtin_prefetch(rec + sizeof(cvar_xs) - 1);
}

cvarslot_values cvarslot(float z, float zslot, int32_t ics, int32_t np) {
    const cvar_xs& t = mod_data::cvar_xs_a(ics);
    cvarslot_values r;
    r.ac = t.area_ch(np) + (z - zslot) * t.w_slot;
    r.dac = t.w_slot;
    r.cch = t.conv_ch(np);
    r.dcc = 0.0f;
    return r;
}

namespace {
// The on-demand table's interpolation (hydvar_lookup_tlmr, hydvar_lookup, hydvar_get) with
// the slopes a reader takes: bit c of a group's mask asks for the slope of its value c (the
// others stay 0). Every value is interpolated; a slope costs a division.
constexpr unsigned all_groups = 0xFu;
struct slope_masks {
    unsigned area, storage, conv, top_width;
};
constexpr slope_masks all_slopes{all_groups, all_groups, all_groups, all_groups};
// What the network rows read: the slopes of the overbank and channel areas and conveyances
// and of the total storage.
constexpr slope_masks rows_slopes{0xEu, 0x1u, 0xEu, 0x0u};

template <unsigned mask>
[[gnu::always_inline]] inline void tlmr_at(const float* lo, const float* hi, float r, float dz,
                                           std::array<float, 4>& val, std::array<float, 4>& slope) {
    for (std::size_t c = 0; c < 4; ++c) {
        const float d = hi[c] - lo[c];
        val[c] = lo[c] + r * d;
        if ((mask >> c) & 1u) slope[c] = dz != 0.0f ? d / dz : 0.0f;
    }
}

template <slope_masks m>
hydvar_values lookup_at(int32_t ics, float z, int32_t n) {
    hydvar_values v;
    const xs_tab& t = mod_cxs::xs_tab_a(ics);
    const float e1 = t.wsel_a(n), e2 = t.wsel_a(n + 1);
    if (!(z > t.wsel_a(1)) && n == 1) {
        hydvar_invert(v, ics, z);
        return v;
    }
    const float h = e2 - e1;
    const float r = h != 0.0f ? (z - e1) / h : 0.0f;
    const float* lo = t.row_values(n);
    const float* hi = t.row_values(n + 1);
    tlmr_at<m.area>(lo + xs_tab::area, hi + xs_tab::area, r, h, v.area, v.d_area);
    tlmr_at<m.storage>(lo + xs_tab::storage, hi + xs_tab::storage, r, h, v.storage, v.d_storage);
    tlmr_at<m.conv>(lo + xs_tab::conv, hi + xs_tab::conv, r, h, v.conv, v.d_conv);
    tlmr_at<m.top_width>(lo + xs_tab::top_width, hi + xs_tab::top_width, r, h, v.top_width, v.d_top_width);
    if (!(v.conv[0] > 0.0f) || n == 1) hydvar_invert(v, ics, z);
    return v;
}

// The table's values at z: the rows about it filled, then interpolated (no flow split).
template <slope_masks m>
hydvar_values values_at(int32_t ics, float z) {
    const mod_cxs::xs_tab_pair p = hydvar_get2(ics, z);
    hydvar_hydpar(ics, p.k);
    hydvar_hydpar(ics, p.k + 1);
    hydvar_values v = lookup_at<m>(ics, z, p.k);
    v.is_below = p.is_below;
    return v;
}

// The lookup written into r (its values from a fresh record on): the segment rows read the
// values from their own record, field by field, without a copy of a returned one.
template <bool kept>
[[gnu::always_inline]] inline void cvar_into(float q, float z, int32_t ics, cvar_values& r) {
    r = cvar_values{};
    if (mod_cxs::is_xs_tab) {
        const hydvar_values h = values_at<rows_slopes>(ics, z);
        r.cch = h.conv[2];
        r.cv = h.conv[1] + h.conv[3];
        r.dcc = h.d_conv[2];
        r.dcv = h.d_conv[1] + h.d_conv[3];
        r.ac = h.area[2];
        r.av = std::max(h.area[1] + h.area[3], area_floor);
        r.dac = h.d_area[2];
        r.dav = h.d_area[1] + h.d_area[3];
        r.s = h.storage[0];
        r.ds = h.d_storage[0];
        r.topwidth = h.top_width[0];
        if (!h.is_below) return;
        r = cvar_values{};
    }
    if (!cvar_table<true, kept>(q, z, ics, r) || cvar_k_adj_none(ics)) return;
    k_values kv{r.cch, r.cv, r.dcc, r.dcv};
    cvar_k_adj(q, ics, kv);
    r.cch = kv.k_ch;
    r.cv = kv.k_ob;
    r.dcc = kv.dk_ch;
    r.dcv = kv.dk_ob;
}
}  // namespace

cvar_values cvar(float /*rs*/, float q, float z, int32_t ics) {
    cvar_values r;
    cvar_into<false>(q, z, ics, r);
    return r;
}

cvar_values cvar_rows(float q, float z, int32_t ics) {
    cvar_values r;
    cvar_into<true>(q, z, ics, r);
    return r;
}

void cvar_rows(float q, float z, int32_t ics, cvar_values& r) { cvar_into<true>(q, z, ics, r); }

csarea_values csarea(float z, int32_t ics) {
    csarea_values r;
    const cvar_xs& t = mod_data::cvar_xs_a(ics);
    if (std::isnan(z)) {
        r.av = area_floor;
        r.area = area_floor;
        r.alpha = 1.0f;
        return r;
    }
    const bool is_ob = z > t.elv;
    if (z >= t.z_start) {
        const float x = fractional_row(t, z);
        const row_pair p = regular_pair(t, x);
        if (p.k1 + 1 < 0) {
            mod_misc::is_iter_unstable = true;
            return r;
        }
        const val_slope ac = interp(t, c_area_ch, p.k1, p.f, t.dz);
        r.ac = ac.v;
        r.dac = ac.d;
        r.alpha = interp(t, c_alpha, p.k1, p.f, t.dz).v;
        if (is_ob) {
            const val_slope av = interp_above(t, c_area_ob, p.k1, p.f, t.dz, z);
            r.av = av.v;
            r.dav = av.d;
        }
    } else if (t.z_pt < 1e38f && z > t.z_pt) {
        const float h = t.z_start - t.z_pt;
        const float f = (z - t.z_pt) / h;
        const val_slope ac = interp(t, c_area_ch, 1, f, h);
        r.ac = ac.v;
        r.dac = ac.d;
        r.alpha = interp(t, c_alpha, 1, f, h).v;
        if (is_ob) {
            const val_slope av = interp_above(t, c_area_ob, 1, f, h, z);
            r.av = av.v + area_floor;
            r.dav = av.d;
        }
    } else {
        const float h = t.z_start - t.z_min;
        // Below the invert the scaling stops at zero area (no negative areas).
        const float f = std::max((z - t.z_min) / h, 0.0f);
        r.ac = f * t.area_ch(1);
        r.dac = t.area_ch(1) / h;
        r.alpha = f * t.alpha(1);
        if (is_ob) {
            r.av = f * t.area_ob(1);
            r.dav = t.area_ob(1) / h;
        }
    }
    r.area = r.ac + r.av;
    r.topwidth = r.dac + r.dav;
    return r;
}

float critical_flow_at_stage(float z, int32_t ics) {
    const csarea_values a = csarea(z, ics);
    if (!(a.topwidth > 0.0f) || !(a.area > 0.0f)) return 0.0f;
    return a.area * std::sqrt(mod_data::gravity * a.area / a.topwidth);
}

float rchvol(int32_t reach) {
    using mod_ccomp::q;
    using mod_ccomp::z;
    const int32_t n1 = mod_cbnd::nodeu(reach);
    const int32_t i1 = mod_cbnd::icsu(reach), i2 = mod_cbnd::icsd(reach);
    double sum = 0.0;
    cvar_values up = cvar(mod_cxs::xmile(i1), q(n1), z(n1), i1);
    for (int32_t i = i1; i < i2; ++i) {
        const int32_t n = n1 + (i - i1);
        const cvar_values dn = cvar(mod_cxs::xmile(i + 1), q(n + 1), z(n + 1), i + 1);
        if (!is_structure_after(i)) {
            sum += static_cast<double>((up.ac + dn.ac) * mod_cxs::slgch(i) +
                                       (up.av + dn.av + up.s + dn.s) * mod_cxs::slgv(i));
        }
        up = dn;
    }
    return static_cast<float>(0.5 * sum / 43560.0);
}

// ---------------------------------------------------------------------------
// On-demand tables

mod_cxs::xs_tab_pair hydvar_get2(int32_t ics, float z) {
    mod_cxs::xs_tab_pair p = mod_cxs::xs_tab_bracket(ics, z);
    mod_cxs::xs_tab_a(ics).row_last = p.k;
    return p;
}

namespace {
// Work records reused between calls; a reset gives fresh ones.
std::unique_ptr<xs_o> hydvar_hydpar_o = std::make_unique<xs_o>();
WEP_KEEP_INITIAL(hydvar_hydpar_o);
std::unique_ptr<xs_i> hydvar_hydpar_xs = std::make_unique<xs_i>();
WEP_KEEP_INITIAL(hydvar_hydpar_xs);
}  // namespace

void hydvar_hydpar(int32_t ics, int32_t row) {
    xs_tab& t = mod_cxs::xs_tab_a(ics);
    if (t.is_computed(row)) return;
    auto& xs = hydvar_hydpar_xs;
    auto& o = hydvar_hydpar_o;
    md_xs_i(mod_tepo::ics2node(ics), *xs);
    xs_ctl xc;
    u_xs_o_fresh(*o);
    hydpar(t.wsel_a(row), 1.0f, *xs, xc, *o);
    if (o->is_nan) {
        // A table elevation or ground point that is not a number: a corrupt section,
        // never a row of zeros.
        const node& nd = mod_data::node_a(mod_tepo::ics2node(ics));
        mod_writ::error_stop(std::vector<std::string>{
            "The property table of a cross section cannot be computed: its elevation or ground is not a number.",
            "River " + nd.river_name + " reach " + nd.reach_name + " station " + nd.rs_text});
    }
    auto def = [](float v) { return is_defined(v) ? v : 0.0f; };
    float* out = t.put_row(row);
    for (int c = 1; c <= 4; ++c) {
        const float a = def(o->hp.area(c));
        out[xs_tab::area + c - 1] = a;
        out[xs_tab::storage + c - 1] = std::max(def(o->area_all(c)) - a, 0.0f);
        out[xs_tab::conv + c - 1] = def(o->hp.k(c));
        out[xs_tab::top_width + c - 1] = def(o->tw(c));
    }
}

void hydvar_lookup_tlmr(const float* lo, const float* hi, float r, float dz, std::array<float, 4>& val,
                        std::array<float, 4>& slope) {
    tlmr_at<all_groups>(lo, hi, r, dz, val, slope);
}

void hydvar_invert(hydvar_values& v, int32_t ics, float z) {
    const xs_tab& t = mod_cxs::xs_tab_a(ics);
    const bool at_or_below = !(z > t.wsel_a(1));
    float ff = 1.0f;
    if (at_or_below) {
        raise_below_invert(ics, z, t.wsel_a(1));
        ff = static_cast<float>(mod_misc::n_is_wsel_below_invert + 1);
    }
    auto floor_group = [&](xs_tab::block b, std::array<float, 4>& val, bool is_storage) {
        if (is_storage) {
            for (float& x : val) x = std::max(x, 0.0f);
            return;
        }
        std::array<float, 4> fl{};
        for (int c = 2; c <= 4; ++c) {
            const float first = t.value(b, c, 1);
            fl[static_cast<std::size_t>(c - 1)] = first > 0.0f ? std::min(0.01f, 0.01f * first) / ff : 0.0f;
        }
        if (fl[1] == 0.0f && fl[2] == 0.0f && fl[3] == 0.0f) fl[2] = 0.0001f / ff;
        fl[0] = fl[1] + fl[2] + fl[3];
        for (std::size_t c = 0; c < 4; ++c) val[c] = std::max(val[c], fl[c]);
    };
    floor_group(xs_tab::area, v.area, false);
    floor_group(xs_tab::conv, v.conv, false);
    floor_group(xs_tab::top_width, v.top_width, false);
    floor_group(xs_tab::storage, v.storage, true);
}

hydvar_values hydvar_lookup(int32_t ics, float z, int32_t n) { return lookup_at<all_slopes>(ics, z, n); }

hydvar_values hydvar_get(int32_t ics, float z, float q) {
    hydvar_values v = values_at<all_slopes>(ics, z);
    const float ktot = v.conv[0];
    for (std::size_t c = 0; c < 4; ++c) v.flow[c] = ktot > 0.0f ? q * v.conv[c] / ktot : 0.0f;
    return v;
}

// Whether a structure lies between section ics and the next (their nodes are not adjacent
// and a node between them is a culvert, bridge, multiple opening or inline structure).
int32_t reach_of_node(int32_t n) {
    for (int32_t r = 1; r <= mod_cbnd::nrch; ++r)
        if (n >= mod_cbnd::nodeu(r) && n <= mod_cbnd::noded(r)) return r;
    return 0;
}

bool is_structure_after(int32_t ics) {
    if (!mod_tepo::ics2node.allocated() || ics < mod_tepo::ics2node.lbound() || ics + 1 > mod_tepo::ics2node.ubound())
        return false;
    const int32_t a = mod_tepo::ics2node(ics), c = mod_tepo::ics2node(ics + 1);
    for (int32_t nd = a + 1; nd <= c - 1; ++nd) {
        const int32_t ty = mod_data::node_a(nd).node_type;
        if (node_kind::is_ib(ty) || ty == node_kind::inline_structure) return true;
    }
    return false;
}

}  // namespace wep
