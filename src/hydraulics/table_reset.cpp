// Reset of a section's property table after a bed change.
#include "hydraulics/table_reset.h"

#include <algorithm>
#include <array>

#include "core/markers.h"
#include "state/xs_tables.h"

namespace wep {

void hydvar_xs_tab_reset(int32_t ics, float el_min_new, float el_pilot, float el_q_nat_new, bool is_pilot) {
    xs_tab& t = mod_cxs::xs_tab_a(ics);
    const int32_t n = t.num_row;
    const int32_t first = t.is_pilot ? 3 : 2;  // first regular row of the old table
    if (n < first) return;
    // The lowest table elevation follows the bed; with a pilot channel the table
    // starts at its invert and the regular rows follow the natural bed.
    float low = el_min_new;
    float dz = el_min_new - t.z_min;
    if (is_pilot && el_min_new > el_pilot) {
        low = el_pilot;
        if (t.is_pilot) dz = el_min_new - t.z_pilot;
    }
    float start = t.wsel_a(first) + dz;
    const float inc = n > first ? t.wsel_a(first + 1) - t.wsel_a(first) : 0.0f;
    const bool pilot_row = is_pilot && el_q_nat_new < defined_limit && el_q_nat_new > low;
    if (pilot_row) start = std::max(start, el_q_nat_new + 0.01f);
    const std::array<float, 3> len{t.len_a(2), t.len_a(3), t.len_a(4)};
    // Rows not computed (undefined values), row 1 all zero, the elevation column rebuilt.
    mod_cxs::xs_tab_setup(ics, n, low, pilot_row ? el_q_nat_new : undefined, start, inc, len);
}

}  // namespace wep
