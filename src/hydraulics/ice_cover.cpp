// Ice cover of a cross section: water surface by station and ice top widths.
#include "hydraulics/ice_cover.h"

#include <algorithm>

namespace wep {

// Compares x with the bank stations: the two surfaces can differ only exactly on a bank, and both
// are ws unless is_ice_lmr_ws is set.
ice_ws_result ice_ws(float x, const se_line& se, const xs_ctl& xc, int n, int dir, bool is_channel,
                     bool is_wall_check, float ws) {
    ice_ws_result r{ws, ws};
    if (!xc.is_ice_lmr_ws) return r;
    const float wl = xc.ws_ice(2), wc = xc.ws_ice(3), wr = xc.ws_ice(4);
    const float xl = xc.chst_l, xr = xc.chst_r;
    bool at_left = false, at_right = false;
    if (x < xl) {
        r = {wl, wl};
    } else if (x > xl && x < xr) {
        r = {wc, wc};
    } else if (x > xr) {
        r = {wr, wr};
    } else if (x == xl) {
        at_left = true;
        // Going left from the left bank leaves the channel, so wc applies here and wl beyond;
        // going right swaps them, unless is_channel keeps wc first.
        if (is_channel || dir == -1) r = {wc, wl};
        else r = {wl, wc};
    } else {
        at_right = true;
        if (is_channel || dir == +1) r = {wc, wr};
        else r = {wr, wc};
    }
    if (r.here != r.beyond && is_wall_check) {
        // A neighbour on the overbank side at the same station means a vertical wall at the bank,
        // so the channel surface holds on both sides.
        const int m = at_left ? n - 1 : (at_right ? n + 1 : 0);
        if (m >= 1 && m <= se.num && n >= 1 && n <= se.num && se.sta(m) == se.sta(n)) r = {wc, wc};
    }
    return r;
}

void ice_tw(const xs_i& xs, const xs_o& o, region4& tw) {
    tw = o.tw;
    if (xs.num_se > 1 && o.sl.num >= 1) {
        // Spans first slice to last, gaps between them included; tw(2) and tw(4) keep their
        // computed widths.
        const float w = o.sl.sta_end(o.sl.num) - o.sl.sta_beg(1);
        tw(1) = w;
        tw(3) = std::min(w, xs.chst_r - xs.chst_l);
    }
}

}  // namespace wep
