// Movable-bed area and effective bed at the top of the movable bed.
#include "sediment/movable_bed.h"

#include <algorithm>
#include <cmath>

#include "hydraulics/hydpar.h"
#include "sediment/sed_section_hydraulics.h"
#include "services/table_search.h"

namespace wep {

// Finds the effective bottom of the movable bed and the flow areas at el_bed_max. sed_area_at_max
// switches the flow distribution on, and sed_move_breaks cuts it into strips with edges exactly on
// both movable limits, dropping ground points left of the left limit. If that returns false, the
// old strips stay and eff_bottom is not updated.
bool sed_move_breaks(xs_i& xs, float sta_l, float sta_r) {
    const se_line& se = xs.se;
    const int np = se.num;
    if (np < 2) return false;
    // At most: first, left limit, the points between, right limit, last.
    if (np + 4 > q_dist_sta_max) return false;
    q_dist& qd = xs.q_dist;
    int nb = 0;
    qd.sta(++nb) = se.sta(1);
    if (sta_l > se.sta(1)) qd.sta(++nb) = sta_l;
    for (int i = 1; i <= np; ++i) {
        const float s = se.sta(i);
        if (s > qd.sta(nb) && s < sta_r) qd.sta(++nb) = s;
    }
    qd.sta(++nb) = sta_r;
    if (se.sta(np) > sta_r) qd.sta(++nb) = se.sta(np);
    qd.num = nb - 1;
    return true;
}

void sed_area_at_max(sed_xs& sx, xs_i& xs, xs_ctl& xc, xs_o& o) {
    xc.is_q_dist = true;
    xs.q_dist.is_on = true;
    const float sta_l = sx.sta_move_l, sta_r = sx.sta_move_r;
    const se_line& se = xs.se;
    const int np = se.num;
    if (np >= 2 && sed_move_breaks(xs, sta_l, sta_r)) {
        int n_l = 1, n_r = 0;
        bool exact = false;
        findct(se.sta.data(), np, sta_l, n_l, exact);
        n_r = np;
        findct_r(se.sta.data(), np, sta_r, n_r, exact);
        float el = sx.el_bed_max;
        if (1 <= n_l && n_l < n_r && n_r <= np) {
            el = se.el(n_l);
            // The water level is the highest ground point between the limits, which can differ
            // from el_bed_max.
            for (int i = n_l + 1; i <= n_r; ++i) el = std::max(el, se.el(i));
        }
        hydpar(el, 1.0f, xs, xc, o);
        const q_dist_out& t = o.q_dist;
        double s1 = 0.0, s2 = 0.0;
        if (t.is_computed && !o.is_nan) {
            for (int i = 1; i <= t.num; ++i) {
                const float b0 = t.sta(i), b1 = t.sta(i + 1);
                const float mid = 0.5f * (b0 + b1);
                // Since the limits are strip edges, the midpoint decides membership; the negated
                // test also drops NaN.
                if (mid < sta_l || mid > sta_r || !(t.val(i, 2) < 1.0e38f)) continue;
                sed_eff_depth_add(t.val(i, 3), b1 - b0, s1, s2);
            }
        }
        if (s1 > 0.0) sx.eff_bottom = el - float(s2 / s1);
    }
    // This run must come last: it overwrites o, and the areas are read from it.
    hydpar(sx.el_bed_max, 1.0f, xs, xc, o);
    sx.area_max = o.hp.area(1);
    for (int k = 1; k <= 4; ++k) sx.area_max_a(k) = o.hp.area(k);
}

}  // namespace wep
