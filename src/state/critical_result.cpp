// Reset of the critical-depth result.
#include "state/critical_result.h"

#include "core/markers.h"

namespace wep {

// Leaves wsel_last, q_last and i_xs_last alone, so the warm start from the previous solution
// survives.
void u_crit_o(crit_o& c) {
    c.is_ws_start = false;
    c.is_crit = false;
    c.is_conv = false;
    c.is_el_lim = false;
    c.is_nan = false;
    c.n_cand = 0;
    c.wsel = c.eg = c.depth = undefined;
    // Slots 4 to 11 keep old values; n_cand is 0.
    for (int i = 1; i <= 3; ++i) {
        c.wsel_cand(i) = undefined;
        c.eg_cand(i) = undefined;
    }
}

}  // namespace wep
