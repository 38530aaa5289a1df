// The value of a column of an elevation table at a water surface, on the straight line
// through two neighbouring points of the table: the one interpolation of the 1D and the 2D
// property tables.
#pragma once

#include <cstdint>

namespace wep {

// v at ws on the line through points k - 1 and k (also beyond them); v and elev are read
// by point number, v(k) and elev(k) as the columns give them (inlined wherever called: the
// table lookups of every cell and face go through it).
template <class V, class E>
[[gnu::always_inline]] inline double value_on_line(const V& v, const E& elev, int32_t k, double ws) {
    const double dv = v(k) - v(k - 1);
    return v(k) + dv * (elev(k) - ws) / (elev(k - 1) - elev(k));
}

}  // namespace wep
