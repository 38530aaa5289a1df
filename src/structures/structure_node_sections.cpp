// Cutting and widening of cross sections at structures.
#include "structures/structure_node_sections.h"

#include <algorithm>
#include <string>
#include <utility>

#include "state/se_points.h"
#include "model_services/xs_elev_summary.h"
#include "services/mod_writ.h"
#include "state/xs_hooks.h"

namespace wep {

void i_clip(xs_i& xs, float sta_l, float sta_r) {
    const se_line& se = xs.se;
    clip& c = xs.clip;
    int k = 0;
    if (se.num >= 1 && sta_l > se.sta(1)) {
        ++k;
        c.sta_beg(k) = se.sta(1);
        c.sta_end(k) = sta_l;
    }
    if (se.num >= 1 && se.sta(se.num) > sta_r) {
        ++k;
        c.sta_beg(k) = sta_r;
        c.sta_end(k) = se.sta(se.num);
    }
    if (k == 0) {
        c.is_on = false;  // the count is left as it was
    } else {
        c.is_on = true;
        c.num = k;
    }
    se_elmin(xs, sta_l, sta_r, xs.elmin);
}

namespace {

// Room for one more point in each line that grows and one more clip entry.
void check_room(const xs_i& xs, const se_line& lid) {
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
        check_room(xs, lid);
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
        check_room(xs, lid);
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

namespace {
// First and last point lying exactly at station x (a vertical wall when they differ); 0, 0
// when none does.
std::pair<int, int> points_at(const se_line& line, float x) {
    int a = 0, b = 0;
    for (int k = 1; k <= line.num; ++k)
        if (line.sta(k) == x) {
            if (a == 0) a = k;
            b = k;
        }
    return {a, b};
}
}  // namespace

se_piece i_w_se(const se_line& line, float sta_l, float sta_r, se_line& cut) {
    const int n = line.num;
    cut.num = 0;
    se_piece p;
    if (n < 1) return p;
    // Left end and the first interior point.
    float el_l = line.el(1), st_l = line.sta(1);
    int first = 2;
    if (sta_l > line.sta(1)) {
        st_l = sta_l;
        const auto [a, b] = points_at(line, sta_l);
        if (a == 0) {
            el_l = seintr(line, sta_l).y;
            first = n + 1;
            for (int k = 1; k <= n; ++k)
                if (line.sta(k) > sta_l) {
                    first = k;
                    break;
                }
        } else if (line.el(b) > line.el(a)) {
            el_l = line.el(b);
            first = b + 1;
        } else {
            el_l = line.el(a);
            first = a + 1;
        }
    }
    // Right end and the last interior point.
    float el_r = line.el(n), st_r = line.sta(n);
    int last = n - 1;
    if (sta_r < line.sta(n)) {
        st_r = sta_r;
        const auto [a, b] = points_at(line, sta_r);
        if (a == 0) {
            el_r = seintr_r(line, sta_r).y;
            last = 0;
            for (int k = n; k >= 1; --k)
                if (line.sta(k) < sta_r) {
                    last = k;
                    break;
                }
        } else if (line.el(a) > line.el(b)) {
            el_r = line.el(a);
            last = a - 1;
        } else {
            el_r = line.el(b);
            last = b - 1;
        }
    }
    p.el_high = std::max(el_l, el_r);
    p.el_low = std::min(el_l, el_r);
    int m = 1;
    cut.sta(m) = st_l;
    cut.el(m) = el_l;
    for (int k = first; k <= last; ++k) {
        ++m;
        cut.sta(m) = line.sta(k);
        cut.el(m) = line.el(k);
        p.el_high = std::max(p.el_high, line.el(k));
        p.el_low = std::min(p.el_low, line.el(k));
    }
    ++m;
    cut.sta(m) = st_r;
    cut.el(m) = el_r;
    cut.num = m;
    return p;
}

void connect_section_cutting() { xs_hooks::i_xs_ch = i_xs_ch; }

}  // namespace wep
