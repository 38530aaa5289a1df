// Cutting and widening of cross sections at structures.
#include "structures/structure_node_sections.h"

#include <algorithm>
#include <utility>

#include "state/se_points.h"
#include "model_services/xs_elev_summary.h"

namespace wep {

// Cuts a section down to a station range in two independent ways. i_clip leaves the points in
// place, lists up to two outside ranges in the section's clip list and hands both stations to
// se_elmin for the elevation limits. i_w_se builds a second line instead: it settles each end
// first, as an elevation plus the index of the nearest interior point, then copies the points
// between.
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
    // cut must be a different object from line, because points_at still reads line.num after this
    // reset. An empty line returns with cut empty.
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
            // n + 1 means no interior point, so the copy loop below does not run.
            first = n + 1;
            for (int k = 1; k <= n; ++k)
                if (line.sta(k) > sta_l) {
                    first = k;
                    break;
                }
        } else if (line.el(b) > line.el(a)) {
            // Rising wall: the piece starts at its last point and the lower ones are dropped.
            el_l = line.el(b);
            first = b + 1;
        } else {
            // Falling wall or single point: with elevations 10 then 4 at sta_l, the piece starts
            // at 10 and a + 1 still copies the 4, which keeps the drop.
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
            // Mirror of the left end: a wall falling to the right ends the piece at its first
            // point, and the lower points after it are left out.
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

}  // namespace wep
