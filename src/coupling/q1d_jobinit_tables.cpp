// Property tables of the finite-volume 1D network. See q1d_jobinit_tables.h.
#include "coupling/q1d_jobinit_tables.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/markers.h"
#include "core/text.h"
#include "hydraulics/ground_fit.h"
#include "hydraulics/hydpar.h"
#include "input/hdf_read.h"
#include "services/mod_writ.h"
#include "state/fv_settings.h"
#include "state/mod_data.h"
#include "state/mod_hdf.h"
#include "state/pump_storage.h"
#include "state/node.h"
#include "state/topology.h"
#include "state/xs_record.h"

namespace wep {

namespace {

constexpr const char* routine = "JOBINIT_Q1D";
constexpr const char* ds_xsec_info = "XSEC Info";
constexpr const char* ds_xsec_value = "XSEC Value";
constexpr const char* ds_cell_info = "Cell Info";
constexpr const char* ds_cell_value = "Cell Value";
constexpr const char* ds_junc_info = "Junction Cell Info";
constexpr const char* ds_junc_value = "Junction Cell Value";

constexpr double sqft_per_acre = 43560.0;
constexpr float no_perimeter = 1.0e38f;  // a wetted perimeter at or above it is no perimeter
const double n_factor = std::pow(3.28084, -1.0 / 3.0);  // Manning's constant folded into n

// A table that cannot be used: the line naming the dataset and row, the two lines of an HDF
// failure of this routine, the failure ending.
[[noreturn]] void table_stop(std::string_view dataset, long row, const std::string& what) {
    std::string head = "\"" + std::string(dataset) + "\"";
    if (row >= 0) head += " row " + std::to_string(row);
    mod_writ::error_stop(std::vector<std::string>{head + ": " + what, "HDF_ERROR trying to use HDF output file",
                                                  std::string("Subroutine ") + routine});
}

// The grid or a storage area cannot take its table: the fault, the routine, the failure ending.
[[noreturn]] void setup_stop(const std::string& what) {
    mod_writ::error_stop(std::vector<std::string>{what, std::string("Subroutine ") + routine});
}

int32_t rows_of(std::size_t values, int32_t width) { return static_cast<int32_t>(values / static_cast<std::size_t>(width)); }

// Reads a two-dimensional dataset of exactly `width` columns, whole, in file order.
template <class T>
std::vector<T> read_rows(const HdfReader& rd, hid_t group, const char* name, int32_t width) {
    const HdfId ds = rd.dataset(group, name);
    HdfArray<T> a;
    if constexpr (std::is_integral_v<T>)
        a = rd.ints(ds, 2, 0);
    else
        a = rd.reals(ds, 2, 0);
    if (a.cols() != static_cast<hsize_t>(width))
        table_stop(name, -1, std::to_string(a.cols()) + " columns, expected " + std::to_string(width));
    return std::move(a.v);
}

// Every (first row, count) of an Info dataset inside its values, at least min_count rows.
void check_ranges(const std::vector<int32_t>& info, int32_t info_width, const char* info_name, std::size_t nvalues,
                  int32_t value_width, int32_t min_count) {
    const long nv = rows_of(nvalues, value_width);
    const int32_t n = rows_of(info.size(), info_width);
    for (int32_t k = 0; k < n; ++k) {
        const long r0 = info[static_cast<std::size_t>(k) * info_width];
        const long m = info[static_cast<std::size_t>(k) * info_width + 1];
        if (m < min_count)
            table_stop(info_name, k, std::to_string(m) + " rows, at least " + std::to_string(min_count) + " needed");
        if (r0 < 0 || r0 + m > nv)
            table_stop(info_name, k,
                       "rows " + std::to_string(r0) + " to " + std::to_string(r0 + m - 1) + " outside the " +
                           std::to_string(nv) + " rows of its values");
    }
}

// Each row of the values belongs to exactly one table of its Info dataset: no two tables
// share a row, and no row lies outside every table. The host lays the tables one after the
// other, each row a point of one table, so a row in no table means a table was cut short
// (its count shrunk) and the points above its cut would be left out.
void check_layout(const std::vector<int32_t>& info, int32_t info_width, const char* info_name, std::size_t nvalues,
                  int32_t value_width, const char* value_name) {
    const long nv = rows_of(nvalues, value_width);
    const int32_t n = rows_of(info.size(), info_width);
    std::vector<std::pair<long, int32_t>> starts;  // (first row, Info row)
    starts.reserve(static_cast<std::size_t>(n));
    for (int32_t k = 0; k < n; ++k) starts.emplace_back(info[static_cast<std::size_t>(k) * info_width], k);
    std::sort(starts.begin(), starts.end());
    auto count_of = [&](int32_t k) { return static_cast<long>(info[static_cast<std::size_t>(k) * info_width + 1]); };
    auto in_no_table = [&](long first, long last, const std::string& around) {
        table_stop(value_name, -1,
                   "rows " + std::to_string(first) + " to " + std::to_string(last) + " are in no table of \"" +
                       info_name + "\" (" + around + ")");
    };
    long end = 0;  // one past the last row of the tables so far
    for (std::size_t i = 0; i < starts.size(); ++i) {
        const auto [r0, b] = starts[i];
        if (i > 0 && r0 < end) {
            const int32_t a = starts[i - 1].second;
            table_stop(info_name, b,
                       "rows " + std::to_string(r0) + " to " + std::to_string(r0 + count_of(b) - 1) +
                           " overlap the rows " + std::to_string(starts[i - 1].first) + " to " +
                           std::to_string(end - 1) + " of row " + std::to_string(a));
        }
        if (r0 > end) {
            if (i == 0)
                in_no_table(0, r0 - 1, "the first table, of row " + std::to_string(b) + ", starts at row " + std::to_string(r0));
            else
                in_no_table(end, r0 - 1,
                            "the table of row " + std::to_string(starts[i - 1].second) + " ends at row " +
                                std::to_string(end - 1) + ", that of row " + std::to_string(b) + " starts at row " +
                                std::to_string(r0));
        }
        end = r0 + count_of(b);
    }
    if (end < nv)
        in_no_table(end, nv - 1,
                    starts.empty() ? std::string("which has no rows")
                                   : "the last table, of row " + std::to_string(starts.back().second) + ", ends at row " +
                                         std::to_string(end - 1));
}

// The values of every table an Info dataset names: finite numbers in the columns the
// network uses, elevations (column 1) rising from row to row, the columns of `rising`
// (areas, volumes) not below 0 and not falling with the elevation, the columns of
// `positive` (perimeters, n, surface areas) not below 0. Checked once the ranges are known
// to lie inside the values.
template <class At>
void check_table_values(int32_t k, long r0, long m, const char* info_name, const char* value_name,
                        std::span<const int> rising, std::span<const int> positive, const At& at) {
    for (long r = r0; r < r0 + m; ++r) {
        auto refuse = [&](int col, const std::string& what) {
            table_stop(value_name, r,
                       "column " + std::to_string(col) + " value " + g7_text(at(r, col)) + " " + what +
                           " (the table of \"" + info_name + "\" row " + std::to_string(k) + ")");
        };
        for (int col : {1}) {
            if (!std::isfinite(at(r, col))) refuse(col, "is not a finite number");
            if (r > r0 && !(at(r, col) > at(r - 1, col))) refuse(col, "is not above the elevation of the row before");
        }
        for (int col : rising) {
            if (!std::isfinite(at(r, col)) || at(r, col) < 0.0f) refuse(col, "is not a finite number at or above 0");
            if (r > r0 && at(r, col) < at(r - 1, col)) refuse(col, "is below the value of the row before");
        }
        for (int col : positive)
            if (!std::isfinite(at(r, col)) || at(r, col) < 0.0f) refuse(col, "is not a finite number at or above 0");
    }
}

// The surface areas of a cell table against its volumes: the network takes the surface
// area of point k as the growth of the volume from point k to point k+1 (the volume is
// linear between points), so it must be that slope, or lie between the slopes on its two
// sides (the water surface's width at the point); the top point's, which has no segment
// above it, within a factor of ten of the slope below it. A surface area that is not the
// volume's (0 or 1e38 in a table whose volumes rise) stores water the volume accounting
// does not find. Round-off of the writer is allowed for.
void check_cell_areas(const std::vector<int32_t>& info, const char* info_name, const std::vector<float>& values,
                      const char* value_name) {
    const int32_t n = rows_of(info.size(), q1d_cell_info_width);
    auto at = [&](long row, int col) {
        return static_cast<double>(values[static_cast<std::size_t>(row) * q1d_cell_value_width + (col - 1)]);
    };
    for (int32_t k = 0; k < n; ++k) {
        const long r0 = info[static_cast<std::size_t>(k) * q1d_cell_info_width];
        const long m = info[static_cast<std::size_t>(k) * q1d_cell_info_width + 1];
        if (m < 2) continue;
        auto slope = [&](long r) { return (at(r + 1, 2) - at(r, 2)) / (at(r + 1, 1) - at(r, 1)); };
        double widest = 0.0;
        for (long r = r0; r + 1 < r0 + m; ++r) widest = std::max(widest, slope(r));
        const double tol = 1.0e-4 * widest + 1.0e-3;
        for (long r = r0; r < r0 + m; ++r) {
            double lo = 0.0, hi = 0.0;
            if (r + 1 < r0 + m) {
                lo = hi = slope(r);
                if (r > r0) lo = std::min(lo, slope(r - 1)), hi = std::max(hi, slope(r - 1));
                lo = lo * (1.0 - 1.0e-3) - tol;
                hi = hi * (1.0 + 1.0e-3) + tol;
            } else {
                lo = slope(r - 1) / 10.0 - tol;
                hi = slope(r - 1) * 10.0 + tol;
            }
            const double a = at(r, 3);
            if (!(a >= lo && a <= hi))
                table_stop(value_name, r,
                           "the surface area " + g7_text(static_cast<float>(a)) + " is not the growth of the volume " +
                               "with the elevation there (" + g7_text(static_cast<float>(std::max(lo, 0.0))) +
                               " to " + g7_text(static_cast<float>(hi)) + ") (the table of \"" + info_name +
                               "\" row " + std::to_string(k) + ")");
        }
    }
}

void check_values(const std::vector<int32_t>& info, int32_t info_width, const char* info_name,
                  const std::vector<float>& values, int32_t value_width, const char* value_name,
                  std::span<const int> rising, std::span<const int> positive) {
    const int32_t n = rows_of(info.size(), info_width);
    auto at = [&](long row, int col) { return values[static_cast<std::size_t>(row) * value_width + (col - 1)]; };
    for (int32_t k = 0; k < n; ++k) {
        const long r0 = info[static_cast<std::size_t>(k) * info_width];
        const long m = info[static_cast<std::size_t>(k) * info_width + 1];
        check_table_values(k, r0, m, info_name, value_name, rising, positive, at);
    }
}

// Divides each value of a row-major table by the divisor of its column.
void convert(std::vector<float>& v, const std::vector<float>& divisor) {
    const std::size_t w = divisor.size();
    for (std::size_t i = 0; i < v.size(); ++i) v[i] /= divisor[i % w];
}

std::vector<float> xsec_divisors() {
    const float l = mod_data::si_feet, a = mod_data::si_area, q = mod_data::si_cfs;
    return {l, a, a, a, a, a, a, q, q, q, l, l, l, 1.0f, 1.0f, 1.0f, l, 1.0f, a};
}
std::vector<float> cell_divisors() {
    const float l = mod_data::si_feet, a = mod_data::si_area;
    return {l, a * l, a};
}

// Fills one cell's volume table from rows r0 .. r0 + m - 1 of a "Cell Value"-like dataset,
// kept as those single-precision values (the top surface area as a double of its own).
void cell_table(gridbathcell1d::GridBathCell1D& c, const std::vector<float>& values, int32_t r0, int32_t m) {
    gridbathcell1d::allocatebathcellsource(c, m);
    for (int32_t k = 1; k <= m; ++k) {
        const std::size_t row = static_cast<std::size_t>(r0 + k - 1) * q1d_cell_value_width;
        c.src(3 * k - 2) = values[row];
        c.src(3 * k - 1) = values[row + 2];
        c.src(3 * k) = values[row + 1];
    }
    if (m > 0) c.top_surfarea = c.src(3 * m - 1);
}

// The face table of face f from its rows of "XSEC Value", kept as the single-precision
// values it is made of (the table forms radius and n from them as it is read). The n of
// every point are formed first: where each sub-section has one n at every point (the same
// bits), the table is made with the three n held once (as packbathface would leave it)
// without a table of every column in between. manns is the caller's scratch.
void face_table(gridbathface1d::GridBathFace1D& t, const std::vector<float>& v, int32_t r0, int32_t n,
                std::vector<float>& manns) {
    auto at = [&](int32_t k, int col) { return v[static_cast<std::size_t>(r0 + k - 1) * q1d_xsec_value_width + (col - 1)]; };
    using gridbathface1d::column;
    struct sub {
        column a, r, mann;
        int a_col, wp_col, n_col;
    };
    const sub subs[3] = {{gridbathface1d::col_area_left, gridbathface1d::col_hydrad_left, gridbathface1d::col_mann_left, 2, 11, 14},
                         {gridbathface1d::col_area_chan, gridbathface1d::col_hydrad_chan, gridbathface1d::col_mann_chan, 3, 12, 15},
                         {gridbathface1d::col_area_right, gridbathface1d::col_hydrad_right, gridbathface1d::col_mann_right, 4, 13, 16}};
    const auto fill_levels = [&] {
        for (int32_t k = 1; k <= n; ++k) {
            float* row = t.source_row(k);
            row[t.place(gridbathface1d::col_elev)] = at(k, 1);
            for (const sub& s : subs) row[t.place(s.a)] = at(k, s.a_col);
        }
    };
    if (n < 2) {  // refused by the range check: a cross-section table has two rows or more
        gridbathface1d::allocatebathfacesource(t, n, n_factor);
        fill_levels();
        return;
    }
    // n of point k, sub-section i at manns[(k - 1) * 3 + i]: a missing n below the top point
    // is the n of the point above, point 1 takes point 2's
    manns.assign(static_cast<std::size_t>(n) * 3, 0.0f);
    const auto mann_of = [&manns](int32_t k, int i) -> float& { return manns[static_cast<std::size_t>(k - 1) * 3 + i]; };
    for (int32_t k = n; k >= 2; --k)
        for (int i = 0; i < 3; ++i) {
            float& mann = mann_of(k, i);
            mann = at(k, subs[i].n_col);
            if (k < n && static_cast<double>(mann) * n_factor == 0.0) mann = mann_of(k + 1, i);
        }
    for (int i = 0; i < 3; ++i) mann_of(1, i) = mann_of(2, i);
    bool once = true;
    for (int32_t k = 2; k <= n && once; ++k)
        for (int i = 0; i < 3; ++i)
            if (std::bit_cast<std::uint32_t>(mann_of(k, i)) != std::bit_cast<std::uint32_t>(mann_of(1, i))) once = false;
    if (once)
        gridbathface1d::allocatebathfacesourcepacked(t, n, n_factor, mann_of(1, 1), mann_of(1, 0), mann_of(1, 2));
    else
        gridbathface1d::allocatebathfacesource(t, n, n_factor);
    fill_levels();
    // Hydraulic radius = area / wetted perimeter, 0 at point 1 and where the perimeter is 0
    // or 1e38 and above: the radius column keeps the perimeter of a point with a radius, else 0.
    for (int32_t k = 2; k <= n; ++k) {
        float* row = t.source_row(k);
        for (int i = 0; i < 3; ++i) {
            const float wp = at(k, subs[i].wp_col);
            row[t.place(subs[i].r)] = wp > 0.0f && wp < no_perimeter ? wp : 0.0f;
        }
    }
    if (!once)
        for (int32_t k = 1; k <= n; ++k) {
            float* row = t.source_row(k);
            for (int i = 0; i < 3; ++i) row[subs[i].mann] = mann_of(k, i);
        }
    // the points below the banks, whose overbank values are all 0, kept without them
    gridbathface1d::compactbathface(t);
}

// Face f's table against the ground line of the face's cross section (when the face's node
// has one): the host writes each table from the section's lowest ground point up, and its
// flowing areas (the three sub-sections together) are those of the ground line at the
// table's elevations. A table that starts elsewhere or holds other areas belongs to another
// section, or one of the two files was changed (ground_fit.h gives the allowances; the
// invert's covers the single-precision rounding of a metric plan's conversion). o is the
// caller's result record, reused for every row of every face: each path of hydpar resets it
// first (the zeroing of its 78 kB of slices per row was most of the check's time).
void check_face_ground(int32_t f, const gridbathface1d::GridBathFace1D& face, xs_i& xs, xs_o& o) {
    if (f > mod_ibc::ics2node.ubound() || face.npts < 1) return;
    const int32_t node = mod_ibc::ics2node(f);
    if (node < 1 || node > mod_data::node_a.ubound() || mod_data::node_a(node).node_type != node_kind::cross_section)
        return;
    md_xs_i(node, xs);
    if (xs.se.num < 1) return;
    const std::string section = "the cross section at node " + std::to_string(node) + " (\"" +
                                blank_controls(rtrim(mod_data::node_a(node).node_name)) + "\")";
    float low = xs.se.el(1);
    for (int32_t k = 2; k <= xs.se.num; ++k) low = std::min(low, xs.se.el(k));
    const double invert = face.elev(1);
    const double tol = ground_fit::invert_tol + 1.0e-5 * std::fabs(static_cast<double>(low));
    if (std::fabs(invert - static_cast<double>(low)) > tol)
        table_stop(ds_xsec_info, f - 1,
                   "the table starts at elevation " + g7_text(static_cast<float>(invert)) +
                       ", the lowest ground point of " + section + " is at " + g7_text(low));
    // a section whose areas take more than its ground line (several lines, ice, debris, a
    // pilot channel) is not compared
    if (!hyd_plain_section(xs)) return;
    std::vector<double> z(static_cast<std::size_t>(face.npts));
    for (int32_t k = 1; k <= face.npts; ++k) z[static_cast<std::size_t>(k - 1)] = face.elev(k);
    const std::vector<std::size_t> rows = ground_fit::rows_to_compare(z, xs.se);
    std::vector<double> tab, geo;
    xs_ctl xc;
    double ref = 0.0;
    // A section that hydpar leaves as it found it (finite ground, n that nothing changes) is
    // computed at its rows without the scan of its ground, the setting of its names and the
    // restore of its n at every row (hydpar_kept: the same result).
    const bool kept = hyd_keeps_section(xs) && !xs_ground_not_finite(xs);
    if (kept) hyd_names(xs);
    // The check of the network's tables computed the same ground at many of these surfaces
    // (the same single-precision value, by the same computation): its areas are taken.
    const mod_q1d::ground_areas& known = mod_q1d::ground_areas_k;
    const float* ws_from = nullptr;
    const float* ws_to = nullptr;
    if (static_cast<std::size_t>(f) < known.first.size() && known.node[static_cast<std::size_t>(f - 1)] == node &&
        (known.kept[static_cast<std::size_t>(f - 1)] != 0) == kept) {
        ws_from = known.ws.data() + known.first[static_cast<std::size_t>(f - 1)];
        ws_to = known.ws.data() + known.first[static_cast<std::size_t>(f)];
    }
    for (const std::size_t j : rows) {
        const int32_t k = static_cast<int32_t>(j) + 1;
        const float ws = static_cast<float>(z[j]);
        tab.push_back(face.area_left(k) + face.area_chan(k) + face.area_right(k));
        const float* const at = std::find(ws_from, ws_to, ws);
        if (at != ws_to) {
            geo.push_back(static_cast<double>(known.area[static_cast<std::size_t>(at - known.ws.data())]));
        } else {
            if (kept)
                hydpar_kept(ws, 1.0f, xs, xc, o);
            else
                hydpar(ws, 1.0f, xs, xc, o);
            geo.push_back(o.is_nan || !is_defined(o.hp.area(1)) ? 0.0 : static_cast<double>(o.hp.area(1)));
        }
        ref = std::max(ref, geo.back());
    }
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (!ground_fit::fits(tab[i], geo[i], ref, ground_fit::area_rel, ground_fit::area_rel_ref, ground_fit::area_abs))
            table_stop(ds_xsec_info, f - 1,
                       "at elevation " + g7_text(static_cast<float>(z[rows[i]])) + " (table row " +
                           std::to_string(rows[i] + 1) + ") the table's flowing area " +
                           g7_text(static_cast<float>(tab[i])) + " is not the " +
                           g7_text(static_cast<float>(geo[i])) + " of the ground line of " + section);
}

constexpr int xsec_rising[] = {2, 3, 4};                     // areas
constexpr int xsec_positive[] = {11, 12, 13, 14, 15, 16};  // perimeters, n
constexpr int cell_rising[] = {2};                            // volumes
constexpr int cell_positive[] = {3};                          // surface areas

// The rows of a rank-2 real dataset of `width` columns that the file plausibly stores
// whole (its values then read in row blocks); -1 where it is not such a dataset, or claims
// more values than its storage can hold: reading it whole then reports the fault.
long value_rows(const HdfReader& rd, hid_t group, const char* name, int32_t width) {
    const HdfId ds = rd.dataset(group, name);
    const HdfId type(H5Dget_type(ds));
    const HdfId space(H5Dget_space(ds));
    if (type < 0 || space < 0 || H5Tget_class(type) != H5T_FLOAT || H5Sget_simple_extent_type(space) != H5S_SIMPLE ||
        H5Sget_simple_extent_ndims(space) != 2)
        return -1;
    hsize_t dims[2] = {0, 0};
    H5Sget_simple_extent_dims(space, dims, nullptr);
    if (dims[1] != static_cast<hsize_t>(width) || dims[0] > static_cast<hsize_t>(std::numeric_limits<int32_t>::max()))
        return -1;
    const hsize_t bytes = dims[0] * dims[1] * sizeof(float);
    constexpr hsize_t room = hsize_t{64} << 20, expansion = 256;  // as the whole read allows
    if (bytes > room && bytes / expansion > H5Dget_storage_size(ds)) return -1;
    return static_cast<long>(dims[0]);
}

// Rows first .. first + count - 1 of a rank-2 real dataset of `width` columns.
void read_row_block(const HdfReader& rd, hid_t ds, long first, long count, int32_t width, std::vector<float>& out) {
    out.resize(static_cast<std::size_t>(count) * static_cast<std::size_t>(width));
    if (count == 0) return;
    const hsize_t start[2] = {static_cast<hsize_t>(first), 0};
    const hsize_t size[2] = {static_cast<hsize_t>(count), static_cast<hsize_t>(width)};
    const HdfId fs(H5Dget_space(ds));
    const HdfId ms(H5Screate_simple(2, size, nullptr));
    if (fs < 0 || ms < 0 || H5Sselect_hyperslab(fs, H5S_SELECT_SET, start, nullptr, size, nullptr) < 0 ||
        H5Dread(ds, H5T_NATIVE_FLOAT, ms, fs, H5P_DEFAULT, out.data()) < 0)
        rd.fail(hdf_dataset_label(ds) + " cannot be read");
}

}  // namespace

void jobinit_q1d_read_tables(int32_t njunctions, q1d_property_tables& t, bool face_values) {
    const HdfReader rd(routine);
    const HdfId cs = rd.group(mod_hdf::hdf_htab_id, "Cross Sections");
    const HdfId g = rd.group(cs, "Hyd Property Tables");
    const bool metric = mod_data::is_metric;
    t.xsec_info = read_rows<int32_t>(rd, g, ds_xsec_info, q1d_xsec_info_width);
    t.xsec_value.clear();
    t.xsec_rows = face_values ? -1 : value_rows(rd, g, ds_xsec_value, q1d_xsec_value_width);
    if (t.xsec_rows < 0) {  // read whole (also where the shape cannot be read in blocks: its failure)
        t.xsec_value = read_rows<float>(rd, g, ds_xsec_value, q1d_xsec_value_width);
        if (metric) convert(t.xsec_value, xsec_divisors());
    }
    const std::size_t nxsec =
        t.xsec_rows < 0 ? t.xsec_value.size() : static_cast<std::size_t>(t.xsec_rows) * q1d_xsec_value_width;
    t.cell_info = read_rows<int32_t>(rd, g, ds_cell_info, q1d_cell_info_width);
    t.cell_value = read_rows<float>(rd, g, ds_cell_value, q1d_cell_value_width);
    if (metric) convert(t.cell_value, cell_divisors());
    t.junc_info.clear();
    t.junc_value.clear();
    if (njunctions > 0) {
        t.junc_info = read_rows<int32_t>(rd, g, ds_junc_info, q1d_cell_info_width);
        t.junc_value = read_rows<float>(rd, g, ds_junc_value, q1d_cell_value_width);
        if (metric) convert(t.junc_value, cell_divisors());
    }
    check_ranges(t.xsec_info, q1d_xsec_info_width, ds_xsec_info, nxsec, q1d_xsec_value_width, 2);
    check_ranges(t.cell_info, q1d_cell_info_width, ds_cell_info, t.cell_value.size(), q1d_cell_value_width, 1);
    if (njunctions > 0)
        check_ranges(t.junc_info, q1d_cell_info_width, ds_junc_info, t.junc_value.size(), q1d_cell_value_width, 1);
    check_layout(t.xsec_info, q1d_xsec_info_width, ds_xsec_info, nxsec, q1d_xsec_value_width, ds_xsec_value);
    check_layout(t.cell_info, q1d_cell_info_width, ds_cell_info, t.cell_value.size(), q1d_cell_value_width,
                 ds_cell_value);
    if (njunctions > 0)
        check_layout(t.junc_info, q1d_cell_info_width, ds_junc_info, t.junc_value.size(), q1d_cell_value_width,
                     ds_junc_value);
    // face tables: areas rise with the elevation; perimeters and n are not negative (rows
    // left in the file are checked as the filling reads them)
    if (t.xsec_rows < 0)
        check_values(t.xsec_info, q1d_xsec_info_width, ds_xsec_info, t.xsec_value, q1d_xsec_value_width, ds_xsec_value,
                     xsec_rising, xsec_positive);
    // cell tables: the volume rises with the elevation; the surface area is not negative and
    // is the growth of the volume
    check_values(t.cell_info, q1d_cell_info_width, ds_cell_info, t.cell_value, q1d_cell_value_width, ds_cell_value,
                 cell_rising, cell_positive);
    check_cell_areas(t.cell_info, ds_cell_info, t.cell_value, ds_cell_value);
    if (njunctions > 0) {
        check_values(t.junc_info, q1d_cell_info_width, ds_junc_info, t.junc_value, q1d_cell_value_width,
                     ds_junc_value, cell_rising, cell_positive);
        check_cell_areas(t.junc_info, ds_junc_info, t.junc_value, ds_junc_value);
    }
}

namespace {

// The face tables from "XSEC Value" read in blocks of whole tables in row order (the layout
// check made the tables follow one another), each table's values checked as read: the
// set-up never holds more than a block of the rows.
void fill_faces_in_blocks(const q1d_property_tables& t, gridbathymetry1d::GridBathymetry1D& b, int32_t nf) {
    constexpr long block_rows = 8192;
    const HdfReader rd(routine);
    const HdfId cs = rd.group(mod_hdf::hdf_htab_id, "Cross Sections");
    const HdfId g = rd.group(cs, "Hyd Property Tables");
    const HdfId ds = rd.dataset(g, ds_xsec_value);
    auto first_of = [&](int32_t f) { return static_cast<long>(t.xsec_info[static_cast<std::size_t>(f - 1) * q1d_xsec_info_width]); };
    auto count_of = [&](int32_t f) {
        return static_cast<long>(t.xsec_info[static_cast<std::size_t>(f - 1) * q1d_xsec_info_width + 1]);
    };
    std::vector<int32_t> order(static_cast<std::size_t>(nf));
    for (int32_t f = 1; f <= nf; ++f) order[static_cast<std::size_t>(f - 1)] = f;
    std::stable_sort(order.begin(), order.end(), [&](int32_t x, int32_t y) { return first_of(x) < first_of(y); });
    const std::vector<float> divisors = xsec_divisors();
    std::vector<float> block, manns;
    for (std::size_t i = 0; i < order.size();) {
        const long first = first_of(order[i]);
        long end = first;
        std::size_t j = i;
        while (j < order.size() && first_of(order[j]) == end && (j == i || end + count_of(order[j]) - first <= block_rows))
            end += count_of(order[j++]);
        read_row_block(rd, ds, first, end - first, q1d_xsec_value_width, block);
        if (mod_data::is_metric) convert(block, divisors);
        auto at = [&](long row, int col) {
            return block[static_cast<std::size_t>(row - first) * q1d_xsec_value_width + static_cast<std::size_t>(col - 1)];
        };
        for (std::size_t k = i; k < j; ++k) {
            const int32_t f = order[k];
            check_table_values(f - 1, first_of(f), count_of(f), ds_xsec_info, ds_xsec_value, xsec_rising, xsec_positive, at);
            face_table(b.bathfaces(f), block, static_cast<int32_t>(first_of(f) - first),
                       static_cast<int32_t>(count_of(f)), manns);
        }
        i = j;
    }
}

// The bathymetry from the tables; with face_rows the read rows of the cross-section tables
// are released once every face table holds its copy, before the cell tables are made (the
// peak memory of the set-up is then the face tables and the cell rows, not both row sets).
void fill_tables(const q1d_property_tables& t, solverregion1d::SolverRegion1D& r, std::vector<float>* face_rows) {
    gridgeometry1d::GridGeometry1D& grid = r.geometry.gridgeom;
    gridbathymetry1d::GridBathymetry1D& b = r.geometry.bath;
    const int32_t nf = grid.nxsfaces, nc = grid.ncells, nj = grid.njunctions;

    // the tables must match the grid: one per face, reach cell and junction
    int32_t nreach = 0;
    for (int32_t i = 1; i <= nc; ++i) nreach += grid.celltype(i) == -4;
    auto count_check = [](const char* ds, int32_t rows, int32_t n, const char* what) {
        if (rows != n)
            table_stop(ds, -1, std::to_string(rows) + " rows for " + std::to_string(n) + " " + what);
    };
    count_check(ds_xsec_info, rows_of(t.xsec_info.size(), q1d_xsec_info_width), nf, "cross sections");
    count_check(ds_cell_info, rows_of(t.cell_info.size(), q1d_cell_info_width), nreach, "reach cells");
    if (nj > 0) count_check(ds_junc_info, rows_of(t.junc_info.size(), q1d_cell_info_width), nj, "junctions");

    gridbathymetry1d::allocatebathymetry(b, grid, nf);

    // face tables; each starts at the lowest ground point of its cross section and holds the
    // areas of its ground line
    auto xs = std::make_unique<xs_i>();
    auto xo = std::make_unique<xs_o>();
    if (t.xsec_rows >= 0) {
        fill_faces_in_blocks(t, b, nf);
    } else {
        std::vector<float> manns;
        for (int32_t f = 1; f <= nf; ++f) {
            const int32_t r0 = t.xsec_info[static_cast<std::size_t>(f - 1) * q1d_xsec_info_width];
            const int32_t n = t.xsec_info[static_cast<std::size_t>(f - 1) * q1d_xsec_info_width + 1];
            face_table(b.bathfaces(f), t.xsec_value, r0, n, manns);
        }
    }
    for (int32_t f = 1; f <= nf; ++f) {
        b.faceminelev(f) = std::as_const(b.bathfaces(f)).elev(1);
        check_face_ground(f, std::as_const(b.bathfaces(f)), *xs, *xo);
    }
    mod_q1d::ground_areas_k = {};
    if (face_rows) std::vector<float>().swap(*face_rows);

    // cell tables, in cell order: junctions, storage areas, reach cells, reach ends
    int32_t k_reach = 0;
    for (int32_t i = 1; i <= nc; ++i) {
        gridbathcell1d::GridBathCell1D& c = b.bathcells(i);
        const int32_t type = grid.celltype(i);
        if (type > 0) {
            const std::size_t row = static_cast<std::size_t>(type - 1) * q1d_cell_info_width;
            cell_table(c, t.junc_value, t.junc_info[row], t.junc_info[row + 1]);
            grid.cellarea(i) = c.surfarea_at(c.npts);
            b.cellminelev(i) = c.elev_at(1);
        } else if (type == -1) {
            const int32_t isa = i <= mod_q1d::ncsa2nsa.ubound() ? mod_q1d::ncsa2nsa(i) : 0;
            if (isa < 1 || isa > mod_data::store_a.ubound())
                setup_stop("Storage-area cell " + std::to_string(i) + " of the finite-volume network has no storage area.");
            const store& sa = mod_data::store_a(isa);
            if (sa.is_curve) {
                const int32_t m = sa.num_pt;
                if (m < 2 || m > static_cast<int32_t>(sa.el_a.size()))
                    setup_stop("Storage area " + rtrim(sa.name) + ": its elevation-volume curve has " + std::to_string(m) +
                               " points; the finite-volume network needs 2 or more.");
                gridbathcell1d::allocatebathcell(c, m);
                for (int32_t k = 1; k <= m; ++k) {
                    c.elev(k) = sa.el_a(k);
                    c.volume(k) = static_cast<double>(sa.vol_a(k)) * sqft_per_acre;
                }
                for (int32_t k = 1; k < m; ++k) {
                    const float s = (sa.vol_a(k + 1) - sa.vol_a(k)) * static_cast<float>(sqft_per_acre) /
                                    (sa.el_a(k + 1) - sa.el_a(k));
                    c.surfarea(k) = s;
                }
                c.surfarea(m) = c.surfarea(m - 1);
            } else {
                gridbathcell1d::allocatebathcell(c, 2);
                const double a = static_cast<double>(sa.area) * sqft_per_acre;
                c.elev(1) = sa.el_min;
                c.elev(2) = static_cast<double>(sa.el_min) + 1.0;
                c.volume(1) = 0.0;
                c.volume(2) = a;
                c.surfarea(1) = c.surfarea(2) = a;
            }
            grid.cellarea(i) = c.surfarea(c.npts);
            b.cellminelev(i) = c.elev(1);
        } else if (type == -4) {
            const std::size_t row = static_cast<std::size_t>(k_reach++) * q1d_cell_info_width;
            cell_table(c, t.cell_value, t.cell_info[row], t.cell_info[row + 1]);
            c.top_surfarea = grid.cellarea(i);
            b.cellminelev(i) = c.elev_at(1);
        } else {
            gridbathcell1d::deallocatebathcell(c);
            c.npts = 0;
            const int32_t f = std::max(grid.cellface_ds(i), grid.cellface_us(i));
            if (f < 1 || f > nf) setup_stop("Reach-end cell " + std::to_string(i) + " of the finite-volume network has no face.");
            b.cellminelev(i) = b.faceminelev(f);
        }
    }

    // bottom step across every face
    for (int32_t f = 1; f <= nf; ++f) {
        const int32_t from = grid.facecell_us(f), to = grid.facecell_ds(f);
        if (from < 1 || from > nc || to < 1 || to > nc)
            setup_stop("Cross section " + std::to_string(f) + " of the finite-volume network lacks a cell on one side.");
        b.faceminelevdiff(f) = static_cast<float>(b.cellminelev(from) - b.cellminelev(to));
    }

    gridbathymetry1d::bindviews(b, grid, r.geometry.bdrygeom);
    // the faces where a cell's own water may stand over a real fall (the held faces' first test)
    gridbathymetry1d::markpoolfaces(b);
}

}  // namespace

void jobinit_q1d_fill_tables(const q1d_property_tables& t, solverregion1d::SolverRegion1D& r) {
    fill_tables(t, r, nullptr);
}

void jobinit_q1d_fill_tables(q1d_property_tables&& t, solverregion1d::SolverRegion1D& r) {
    fill_tables(t, r, &t.xsec_value);
}

}  // namespace wep
