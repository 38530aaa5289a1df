// Whether a property table of a cross section (the binary table file's for the network,
// the plan file's for the finite-volume network) fits the ground line it was made from.
// The host writes both from the geometry; computed again here at the table's own water
// surfaces, tables made from the same ground agree to a few millionths (single-precision
// round-off). The allowances are thousands of times that and far below what a ground point
// changed in one file only, or a damaged value of a table, makes.
//
//   fits(tab, geo, ref, rel, rel_ref, abs)   |tab - geo| within rel of geo, rel_ref of the
//                                            largest value of the section compared, plus abs
//   rows_to_compare(z, g)                    the rows of a table (z: their water surfaces)
//                                            that lie above the lowest point of ground line g
//                                            and not above its higher end (above both ends
//                                            the host's table and a computation here may
//                                            extend the section differently), at most
//                                            max_points of them spread over that range
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "state/xs_record.h"

namespace wep::ground_fit {

// Rows compared per section: every row of the tables the host writes (a damaged value
// of one row is found), spread over the range in longer ones. A section's row costs one
// property computation, a quarter of a millisecond for fifty rows in the checked build.
inline constexpr std::size_t max_points = 250;
inline constexpr double area_rel = 0.01;        // of the section's area at the row
inline constexpr double area_rel_ref = 0.001;   // of the largest area compared
inline constexpr double area_abs = 0.01;        // ft2
inline constexpr double conv_rel = 0.05;        // of the section's conveyance at the row
inline constexpr double conv_rel_ref = 0.005;   // of the largest conveyance compared
inline constexpr double invert_tol = 0.01;      // ft
inline constexpr double length_tol = 0.01;      // ft

inline bool fits(double tab, double geo, double ref, double rel, double rel_ref, double abs) {
    return std::fabs(tab - geo) <= rel * std::fabs(geo) + rel_ref * ref + abs;   // false for NaN
}

// Indices into z (0-based).
inline std::vector<std::size_t> rows_to_compare(const std::vector<double>& z, const se_line& g) {
    std::vector<std::size_t> rows;
    if (g.num < 2) return rows;
    float lowest = g.el(1);
    for (int32_t p = 2; p <= g.num; ++p) lowest = std::min(lowest, g.el(p));
    const double top = std::max(g.el(1), g.el(g.num));
    for (std::size_t k = 0; k < z.size(); ++k)
        if (z[k] > static_cast<double>(lowest) && z[k] <= top) rows.push_back(k);
    const std::size_t stride = std::max<std::size_t>(1, (rows.size() + max_points - 1) / max_points);
    std::vector<std::size_t> kept;
    for (std::size_t j = 0; j < rows.size(); j += stride) kept.push_back(rows[j]);
    return kept;
}

}  // namespace wep::ground_fit
