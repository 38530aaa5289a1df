// Area, wetted perimeter and first moment of the property slices.
//
// The computation walks the ground line once from left to right: each slice is
// started at its left station, its ground segments are measured up to its right
// station, vertical walls at slice ends are followed while water stands against
// them, and the walls imagined at the section ends (water above the end points)
// and at the edges of the second clip line are added. Levee faces and the ice
// underside are added per slice afterwards.
#include "hydraulics/areawp.h"

#include <algorithm>
#include <cmath>

#include "hydraulics/ice_cover.h"
#include "state/se_points.h"

namespace wep {

namespace {

// Walk state of one areawp call.
struct cursor {
    const se_line* se = nullptr;
    prop_slices* sl = nullptr;
    float ws0 = 0.0f;  // computation water surface
    float ws = 0.0f;   // local water surface of the current slice
    float x1 = 0.0f, y1 = 0.0f, x2 = 0.0f, y2 = 0.0f;
    int n = 1;         // index of the ground point at x2
    int np = 1;        // current slice
    bool end_of_slice = false;
};

// Water surface that applies in slice s: under an ice cover whose thickness
// differs by subsection, the water surface under the ice of the subsection that
// holds the slice; otherwise the computation water surface.
float local_ws(const xs_ctl& xc, const prop_slices& sl, int s, float ws0) {
    if (!xc.is_ice_lmr_ws) return ws0;
    const float x = sl.sta_beg(s) < sl.sta_end(s) ? 0.5f * (sl.sta_beg(s) + sl.sta_end(s)) : sl.sta_beg(s);
    if (x < xc.chst_l) return xc.ws_ice(2);
    if (x > xc.chst_r) return xc.ws_ice(4);
    return xc.ws_ice(3);  // a slice centred on a bank station is a channel wall
}

// Adds a perimeter length to slice s (the effective perimeter unless all its water
// is ineffective).
inline void add_wp(prop_slices& sl, int s, float len) {
    sl.wp_all(s) += len;
    if (!sl.is_ineff_full(s)) sl.wp(s) += len;
}

// First index i >= hint with sta(i) >= x (num + 1 when none); hint moves forward only.
inline int first_at_or_right(const se_line& se, float x, int hint) {
    int i = std::max(hint, 1);
    while (i > 1 && se.sta(i - 1) >= x) --i;
    while (i <= se.num && se.sta(i) < x) ++i;
    return i;
}

void a_wp_beg(cursor& c, const ineff& inf) {
    prop_slices& sl = *c.sl;
    c.end_of_slice = false;
    c.np = 1;
    for (int s = 1; s <= sl.num; ++s) {
        sl.area(s) = sl.area_all(s) = sl.wp(s) = sl.wp_all(s) = sl.mom(s) = sl.mom_all(s) = 0.0f;
        sl.is_ineff(s) = sl.is_ineff_full(s) = sl.is_ineff_perm(s) = false;
    }
    if (!inf.is_on) return;
    for (int s = 1; s <= sl.num; ++s) {
        const float x = sl.sta_beg(s) == sl.sta_end(s) ? sl.sta_beg(s) : 0.5f * (sl.sta_beg(s) + sl.sta_end(s));
        int k = 1;
        while (k <= inf.num && inf.sta_end(k) < x) ++k;
        if (k <= inf.num && inf.sta_end(k) == x) ++k;
        if (k > inf.num || !(x > inf.sta_beg(k))) continue;
        sl.el_ineff(s) = inf.el(k);
        if (inf.el(k) >= c.ws0) {
            sl.is_ineff(s) = true;
            sl.is_ineff_full(s) = true;
        } else if (inf.is_perm(k)) {
            sl.is_ineff(s) = true;
            sl.is_ineff_perm(s) = true;
        }
    }
}

// Vertical wall of the clip line B at station x: within 0.001 of the edge found
// by the search or of the edge before it.
bool at_clip_edge(const clip& cb, float x, bool left_edges) {
    if (cb.num <= 0) return false;
    int k = 1;
    const auto edge = [&](int i) { return left_edges ? cb.sta_beg(i) : cb.sta_end(i); };
    while (k <= cb.num && edge(k) < x) ++k;
    if (k <= cb.num && std::fabs(x - edge(k)) <= 0.001f) return true;
    if (k - 1 >= 1 && k - 1 <= cb.num && std::fabs(x - edge(k - 1)) <= 0.001f) return true;
    return false;
}

void a_wp_sta(cursor& c, const xs_ctl& xc, bool is_ext_l, const clip& clip_b) {
    const se_line& se = *c.se;
    prop_slices& sl = *c.sl;
    const int np = c.np;
    c.x1 = sl.sta_beg(np);
    c.ws = local_ws(xc, sl, np, c.ws0);
    // Ground at x1 (first point of a wall there) and the next ground point.
    int i = first_at_or_right(se, c.x1, c.n);
    if (i <= se.num && se.sta(i) == c.x1) {
        c.y1 = se.el(i);
        c.n = i + 1;
    } else {
        if (i == 1) i = 2;
        c.n = i;
        c.y1 = i <= se.num ? se_high(se, i, c.x1) : se.el(se.num);
    }
    if (c.n > se.num) {
        c.x2 = c.x1;
        c.y2 = c.y1;
        c.n = se.num;
    } else {
        c.x2 = se.sta(c.n);
        c.y2 = se.el(c.n);
    }
    const auto last_el_at = [&](float x, int from) {
        int j = from;
        while (j < se.num && se.sta(j + 1) == x) ++j;
        return j;
    };
    if (sl.is_lid && sl.is_wall(np)) {
        const int j = last_el_at(c.x2, c.n);
        c.y2 = se.el(j);
        c.end_of_slice = true;
        return;
    }
    if (sl.is_lid && c.x2 == c.x1 && c.y1 > c.y2) {
        const int j = last_el_at(c.x2, c.n);
        c.y2 = se.el(j);
        c.n = c.n - 1;
    } else if (!sl.is_lid && c.x2 == c.x1 && c.y2 > c.y1) {
        const int j = last_el_at(c.x1, c.n);
        c.y1 = se.el(j);
        if (j < se.num) {
            c.n = j + 1;
            c.x2 = se.sta(c.n);
            c.y2 = se.el(c.n);
        } else {
            c.n = j;
            c.x2 = c.x1;
            c.y2 = c.y1;
        }
    }
    while (c.y1 > c.ws && c.y2 > c.ws && c.n < se.num) {
        c.x1 = se.sta(c.n);
        c.y1 = se.el(c.n);
        ++c.n;
        c.x2 = se.sta(c.n);
        c.y2 = se.el(c.n);
    }
    if (c.ws > c.y1) {
        if (np == 1 && is_ext_l) {
            add_wp(sl, np, c.ws - c.y1);
        } else if (clip_b.is_on && at_clip_edge(clip_b, c.x1, true)) {
            add_wp(sl, np, c.ws - c.y1);
        }
    }
}

// Area and first moment of the trapezoid under the water between two depths.
inline void trapezoid(float d1, float d2, float xl, float& a, float& m) {
    a = (d1 + d2) / 2.0f * xl;
    const float dd = std::min(d1, d2);
    const float diff = std::fabs(d1 - d2);
    m = dd * dd * xl / 2.0f;
    if (diff > 0.0f) m += (dd + diff / 3.0f) * (diff * xl / 2.0f);
}

void a_wp_segment(cursor& c) {
    const se_line& se = *c.se;
    prop_slices& sl = *c.sl;
    const int np = c.np;
    c.y1 = std::min(c.y1, c.ws);
    c.y2 = std::min(c.y2, c.ws);
    if (c.x2 > sl.sta_end(np)) {
        c.x2 = sl.sta_end(np);
        c.y2 = (c.n >= 2 && c.n <= se.num) ? se_high(se, c.n, c.x2) : c.y2;
    }
    const float dx = c.x2 - c.x1;
    const float dy = c.y2 - c.y1;
    add_wp(sl, np, std::sqrt(dx * dx + dy * dy));
    const float xl = dx;
    if (xl <= 0.0f) return;
    float a = 0.0f, m = 0.0f;
    trapezoid(c.ws - c.y1, c.ws - c.y2, xl, a, m);
    sl.area_all(np) += a;
    sl.mom_all(np) += m;
    if (sl.is_ineff(np)) {
        if (!sl.is_ineff_perm(np)) return;
        const float e = sl.el_ineff(np);
        trapezoid(c.ws - std::max(c.y1, e), c.ws - std::max(c.y2, e), xl, a, m);
    }
    sl.area(np) += a;
    sl.mom(np) += m;
}

// Moves to the next ground segment, follows a wall at the slice end or ends the
// slice. Returns false when the segment loop of the current slice ends.
bool a_wp_chk(cursor& c, const xs_ctl& xc, bool is_ext_r, const clip& clip_b, bool& all_done) {
    const se_line& se = *c.se;
    prop_slices& sl = *c.sl;
    const int np = c.np;
    const auto next_segment = [&]() {
        c.x1 = c.x2;
        c.y1 = c.y2;
        ++c.n;
        c.x2 = se.sta(c.n);
        c.y2 = se.el(c.n);
    };
    if (!c.end_of_slice) {
        if (c.x2 != sl.sta_end(np)) {
            if (c.n < se.num) {
                next_segment();
                return true;
            }
            c.end_of_slice = true;  // the ground ends inside the slice
        } else if (c.n >= se.num) {
            c.end_of_slice = true;
        } else {
            const float xn = se.sta(c.n + 1);
            const float yn = se.el(c.n + 1);
            if (!sl.is_lid) {
                c.end_of_slice = xn > c.x2 || yn < c.y2 || !(c.y2 < c.ws);
            } else {
                c.end_of_slice = xn > c.x2 || yn > c.y2 || c.y2 > c.ws;
                if (xn == c.x2 && yn > c.y2 && c.ws > c.y2 &&
                    (np == sl.num || sl.sta_beg(np + 1) != sl.sta_end(np)))
                    c.end_of_slice = false;
            }
            if (!c.end_of_slice) {
                next_segment();
                return true;
            }
        }
    }
    // End of the slice.
    c.np = np + 1;
    if (c.np > sl.num) {
        all_done = true;
        if (c.ws > c.y2 && is_ext_r) add_wp(sl, sl.num, c.ws - c.y2);
        return false;
    }
    c.end_of_slice = false;
    if (sl.sta_beg(c.np) == c.x2) {
        c.x1 = c.x2;
        c.y1 = c.y2;
        c.ws = local_ws(xc, sl, c.np, c.ws0);
        if (c.n < se.num && c.x2 >= se.sta(c.n)) ++c.n;
        c.x2 = se.sta(c.n);
        c.y2 = se.el(c.n);
        return true;
    }
    if (c.ws > c.y2 && clip_b.is_on && at_clip_edge(clip_b, c.x2, false)) add_wp(sl, np, c.ws - c.y2);
    return false;
}

void a_wp_lev(cursor& c, const levee& lv) {
    prop_slices& sl = *c.sl;
    const float r = sl.is_lid ? -1.0f : 1.0f;
    const auto one_levee = [&](bool is_left, float s, float top, float bot, bool is_on) {
        if (!(s >= sl.sta_beg(1))) return;
        int j1 = 0, j2 = 0;
        float mult = 1.0f;
        if (s == sl.sta_beg(1)) {
            if (sl.is_lid_set) j1 = 1;
        } else if (s > sl.sta_end(sl.num)) {
            return;
        } else {
            int k = 1;
            while (k <= sl.num && sl.sta_end(k) < s) ++k;
            if (sl.sta_end(k) == s) {
                if (k < sl.num) {
                    j1 = k;
                    if (sl.sta_beg(k + 1) == sl.sta_end(k)) j2 = k + 1;
                } else if (!is_left || sl.is_lid_set) {
                    j1 = k;
                }
            } else if (k > 1 && s == sl.sta_beg(k)) {
                j1 = k;
            } else {
                j1 = k;
                mult = 2.0f;
            }
        }
        const float w = c.ws0;
        for (int j : {j1, j2}) {
            if (j <= 0) continue;
            float b = bot;
            if (sl.is_ineff(j) && !sl.is_ineff_full(j)) b = std::max(bot, sl.el_ineff(j));
            if (w > top || (w > b && !is_on)) {
                const float y = std::min(top, w) - b;
                if (y > 0.0f) add_wp(sl, j, r * mult * y);
            }
        }
    };
    if (lv.w11 != 0) one_levee(true, lv.sta_l, lv.w03, lv.w04, lv.is_l);
    if (lv.w12 != 0) one_levee(false, lv.sta_r, lv.w06, lv.w08, lv.is_r);
}

void a_wp_ice(cursor& c, const xs_ctl& xc, const ice_i& ice) {
    prop_slices& sl = *c.sl;
    const float wi = c.ws0 - ice_thick(ice, 3) * ice.sg;
    for (int s = 1; s <= sl.num; ++s) {
        const float x = sl.sta_beg(s) == sl.sta_end(s) ? sl.sta_beg(s) : 0.5f * (sl.sta_beg(s) + sl.sta_end(s));
        const int sub = x <= xc.chst_l ? 1 : (x <= xc.chst_r ? 2 : 3);
        if (!is_ice_lmr(ice, sub)) continue;
        const float width = sl.sta_end(s) - sl.sta_beg(s);
        sl.wp_all(s) += width;
        if (!sl.is_ineff(s) || (sl.is_ineff_perm(s) && wi >= sl.el_ineff(s))) sl.wp(s) += width;
    }
}

}  // namespace

void areawp(float& ws, const xs_ctl& xc, const se_line& se, const levee& lv, const ineff& inf, const ice_i& ice,
            prop_slices& sl, bool is_ext_l, bool is_ext_r, const clip& clip_b) {
    cursor c;
    c.se = &se;
    c.sl = &sl;
    c.ws0 = ws;
    c.ws = ws;
    a_wp_beg(c, inf);
    if (sl.num < 1 || se.num < 1) return;
    bool all_done = false;
    while (!all_done) {
        a_wp_sta(c, xc, is_ext_l, clip_b);
        bool more = true;
        while (more) {
            a_wp_segment(c);
            more = a_wp_chk(c, xc, is_ext_r, clip_b, all_done);
        }
    }
    a_wp_lev(c, lv);
    if (ice.is_ice) a_wp_ice(c, xc, ice);
    ws = c.ws;
}

void bronoff(float ws, bool is_strict, const xs_i& src, xs_i& dst) {
    dst.levee.is_l = src.levee.is_l && (is_strict ? src.levee.el_l > ws : src.levee.el_l >= ws);
    dst.levee.is_r = src.levee.is_r && (is_strict ? src.levee.el_r > ws : src.levee.el_r >= ws);
    if (!src.ineff.is_on) return;
    for (int k = 1; k <= src.ineff.num; ++k) {
        if (src.ineff.is_perm(k)) continue;
        const float e = src.ineff.el(k);
        if (e > ws || (e == ws && !is_strict))
            dst.ineff.el(k) = 1.0e32f;
        else
            dst.ineff.el(k) = src.elmin.w(1);
    }
}

}  // namespace wep
