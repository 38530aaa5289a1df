// Widening of a cross section to limit stations (see xs_widen.h).
#include "state/xs_widen.h"

#include <algorithm>
#include <string>

#include "services/mod_writ.h"
#include "state/se_points.h"

namespace wep {

namespace {

// Room for one more point in each line that grows and one more clip entry.
void check_widen_room(const xs_i& xs, const se_line& lid) {
    const char* routine = " Widening of a cross section to the limits of a structure (i_xs_ch)";
    const std::string where = " (section " + std::to_string(xs.nxs) + ")";
    if (xs.se.num + 1 > se_line_max || lid.num + 1 > se_line_max)
        mod_writ::capacity_stop(routine, " The ground or lid would exceed " + std::to_string(se_line_max) + " points" +
                                             where);
    if (xs.clip.is_on && xs.clip.num + 1 > clip_max)
        mod_writ::capacity_stop(routine, " The clipped ranges would exceed " + std::to_string(clip_max) + where);
}

}  // namespace

void i_xs_ch(xs_i& xs, float chst_l, float chst_r, float l_min, float r_max, bool is_channel, bool is_edge) {
    float lim_l = l_min, lim_r = r_max;
    if (is_channel) {
        lim_l = is_edge ? std::min(chst_l, l_min) : chst_l;
        lim_r = is_edge ? std::max(chst_r, r_max) : chst_r;
        xs.chst_l = chst_l;
        xs.chst_r = chst_r;
    }
    se_line& se = xs.se;
    se_line& lid = xs.se_set(2);
    clip& c = xs.clip;
    if (se.num >= 1 && lim_l < se.sta(1)) {
        check_widen_room(xs, lid);
        const float sta_old = se.sta(1);
        // The new first point at the limit, at the elevation of the old first point.
        se_insert_point(se, 1, lim_l, se.el(1));
        if (lid.num >= 1) se_insert_point(lid, 1, lim_l, lid.el(1));  // a section without a lid keeps none
        if (!c.is_on) {
            c.num = 0;
            c.is_on = true;
        }
        se_insert_pair(c.sta_beg, c.sta_end, c.num, 1, lim_l, sta_old);
        ++c.num;
    }
    if (se.num >= 1 && lim_r > se.sta(se.num)) {
        check_widen_room(xs, lid);
        const float sta_old = se.sta(se.num);
        se_insert_point(se, se.num + 1, lim_r, se.el(se.num));
        if (lid.num >= 1) se_insert_point(lid, lid.num + 1, lim_r, lid.el(lid.num));
        if (!c.is_on) {
            c.num = 0;
            c.is_on = true;
        }
        ++c.num;
        c.sta_beg(c.num) = sta_old;
        c.sta_end(c.num) = lim_r;
    }
    xs.se_set(1) = se;
}

}  // namespace wep
