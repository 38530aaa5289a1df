// Operations between two station-elevation polylines (see se_clip.h).
//
// Both polylines are walked together: the events are their vertices in station
// order; at each event the line whose vertex it is gives its vertex elevation and
// the other line its elevation on its current segment.
#include "state/se_clip.h"

#include <algorithm>
#include <string>
#include <vector>

#include "core/state_reset.h"
#include "services/mod_writ.h"

namespace wep {

namespace {

// A polyline held as 0-based vectors while it is walked.
struct Poly {
    std::vector<float> s, e;
    int n() const { return static_cast<int>(s.size()); }
    // elevation at x on segment (i-1, i), 1-based i
    float high(int i, float x) const { return n() < 2 ? e[0] : se_high(s.data(), e.data(), std::clamp(i, 2, n()), x); }
    float sx(int i) const { return s[static_cast<size_t>(i - 1)]; }
    float ey(int i) const { return e[static_cast<size_t>(i - 1)]; }
};

// The polylines are filled into scratch that only grows (the property computation of
// a section with pier debris takes envelopes on every call): no allocation once the
// scratch holds the longest line.
void from(const se_record& r, Poly& p) {
    p.s.assign(r.sta.data(), r.sta.data() + std::max(r.num, 0));
    p.e.assign(r.el.data(), r.el.data() + std::max(r.num, 0));
}

void from(const lat_profile& r, Poly& p) {
    p.s.clear();
    p.e.clear();
    const long lo_s = r.sta_a.lbound(), lo_e = r.elev_a.lbound();
    for (int k = 0; k < r.num_pt; ++k) {
        p.s.push_back(r.sta_a(lo_s + k));
        p.e.push_back(r.elev_a(lo_e + k));
    }
}

struct poly_scratch {
    Poly a, b, r;
};
poly_scratch scratch_rec;  // reused between calls; a reset gives a fresh one
WEP_KEEP_INITIAL(scratch_rec);
poly_scratch& scratch() { return scratch_rec; }

// The scratch with lines a and b filled in.
template <class Line>
poly_scratch& scratch_with(const Line& a, const Line& b) {
    poly_scratch& w = scratch();
    from(a, w.a);
    from(b, w.b);
    return w;
}

// The 128-bit step of line_int: intersection of the lines through A = (0,0)-(ax2,ay2)
// and B = (bx1,by1)-(bx2,by2), all relative to A's first point.
xy_point intersect_shifted(float ax2, float ay2, float bx1, float by1, float bx2, float by2) {
    using q = __float128;
    const q x1a = 0, y1a = 0, x2a = ax2, y2a = ay2;
    const q x1b = bx1, y1b = by1, x2b = bx2, y2b = by2;
    const q a = y1a - y2a, b = x2a - x1a, c = b * y1a + a * x1a;
    const q d = y1b - y2b, e = x2b - x1b, f = e * y1b + d * x1b;
    const q det = a * e - b * d;
    if (det == 0) return {undefined, undefined};
    xy_point p;
    p.x = static_cast<float>((c * e - b * f) / det);
    p.y = static_cast<float>((a * f - c * d) / det);
    if (ax2 == 0.0f) {
        p.x = 0.0f;
    } else if (bx1 == bx2) {
        p.x = bx1;
    }
    return p;
}

// Current segment (i-1, i) of a polyline, with i limited to 2..n.
struct Seg {
    float x1, y1, x2, y2;
};
Seg seg(const Poly& p, int i) {
    if (p.n() < 2) return {p.sx(1), p.ey(1), p.sx(1), p.ey(1)};
    i = std::clamp(i, 2, p.n());
    return {p.sx(i - 1), p.ey(i - 1), p.sx(i), p.ey(i)};
}

xy_point cross(const Poly& a, int pa, const Poly& b, int pb) {
    const Seg sa = seg(a, pa), sb = seg(b, pb);
    return line_int(sa.x1, sa.y1, sa.x2, sa.y2, sb.x1, sb.y1, sb.x2, sb.y2);
}

void clip_walk(const Poly& a, const Poly& b, clip_list& cl) {
    cl.num = 0;
    cl.is_on = false;
    if (a.n() < 1 || b.n() < 1) return;
    enum State { above, below, level };
    bool open = false;
    float start = 0.0f;
    auto open_at = [&](float x) {
        if (cl.num >= clip_max) {
            mod_writ::capacity_stop("Subroutine LINECLIP", " Too many clipped stretches: a clip-out list holds at most " +
                                                               std::to_string(clip_max) + " stretches.");
        }
        open = true;
        start = x;
    };
    auto close_at = [&](float x) {
        open = false;
        if (x == start) return;  // a stretch of no length is removed
        ++cl.num;
        cl.sta_beg(cl.num) = start;
        cl.sta_end(cl.num) = x;
    };
    State st = level;
    if (a.ey(1) > b.ey(1)) {
        st = above;
        open_at(a.sx(1));
    } else if (b.ey(1) > a.ey(1)) {
        st = below;
    }
    float prev_x = a.sx(1);
    int pa = 2, pb = 2;
    while (pa <= a.n() && pb <= b.n()) {
        const float sa = a.sx(pa), sb = b.sx(pb);
        float x, ya, yb;
        const bool use_a = sa <= sb, use_b = sb <= sa;
        if (use_a && use_b) {
            x = sa;
            ya = a.ey(pa);
            yb = b.ey(pb);
        } else if (use_a) {
            x = sa;
            ya = a.ey(pa);
            yb = b.high(pb, x);
        } else {
            x = sb;
            yb = b.ey(pb);
            ya = a.high(pa, x);
        }
        if (ya > yb) {
            if (st == below) {
                const xy_point p = cross(a, pa, b, pb);
                open_at(p.x < undefined ? p.x : x);
            } else if (st == level && !open) {
                open_at(prev_x);
            }
            st = above;
        } else if (yb > ya) {
            if (st == above) {
                const xy_point p = cross(a, pa, b, pb);
                close_at(p.x < undefined ? p.x : x);
            } else if (st == level && open) {
                close_at(prev_x);
            }
            st = below;
        } else {
            if (st == level && !open) open_at(prev_x);
            st = level;
        }
        prev_x = x;
        if (use_a) ++pa;
        if (use_b) ++pb;
    }
    if (open) close_at(a.sx(a.n()));
    cl.is_on = cl.num >= 1;
}

// a and b are extended in place; the envelope goes to r.
void envelope(Poly& a, Poly& b, bool is_upper, touch_range& tr, Poly& r) {
    tr = touch_range{};
    r.s.clear();
    r.e.clear();
    if (a.n() < 1 || b.n() < 1) return;
    // Extend both to the common station range at their end elevations.
    const float a_first = a.s.front(), b_first = b.s.front(), a_last = a.s.back(), b_last = b.s.back();
    if (a_first > b_first) {
        a.s.insert(a.s.begin(), b_first);
        a.e.insert(a.e.begin(), a.e.front());
    }
    if (b_first > a_first) {
        b.s.insert(b.s.begin(), a_first);
        b.e.insert(b.e.begin(), b.e.front());
    }
    if (a_last < b_last) {
        a.s.push_back(b_last);
        a.e.push_back(a.e.back());
    }
    if (b_last < a_last) {
        b.s.push_back(a_last);
        b.e.push_back(b.e.back());
    }
    if (!is_upper) {
        for (auto& v : a.e) v = -v;
        for (auto& v : b.e) v = -v;
    }
    auto widen = [&tr](float x) {
        tr.left = std::min(tr.left, x);
        tr.right = std::max(tr.right, x);
    };
    auto push = [&r](float x, float y) {
        r.s.push_back(x);
        r.e.push_back(y);
    };
    enum State { a_high, b_high, level };
    State st;
    if (a.ey(1) > b.ey(1)) {
        st = a_high;
        push(a.sx(1), a.ey(1));
    } else if (b.ey(1) > a.ey(1)) {
        st = b_high;
        push(b.sx(1), b.ey(1));
    } else {
        st = level;
        push(a.sx(1), a.ey(1));
        widen(a.sx(1));
    }
    // The crossing into the other line's lead, unless it repeats the previous point.
    auto push_cross = [&](const xy_point& p) {
        const float px = r.s.back(), py = r.e.back();
        push(p.x, p.y);
        widen(p.x);
        if (p.y == py && p.x <= px) {
            r.s.pop_back();
            r.e.pop_back();
        }
    };
    int pa = 2, pb = 2;
    const int na = a.n(), nb = b.n();
    while (pa <= na || pb <= nb) {
        bool use_a, use_b;
        if (pa <= na && pb <= nb) {
            use_a = a.sx(pa) <= b.sx(pb);
            use_b = b.sx(pb) <= a.sx(pa);
        } else {
            use_a = pa <= na;
            use_b = pb <= nb;
        }
        const int ia = std::min(pa, na), ib = std::min(pb, nb);
        const float x = use_a ? a.sx(ia) : b.sx(ib);
        const float ya = use_a ? a.ey(ia) : a.high(ia, x);
        const float yb = use_b ? b.ey(ib) : b.high(ib, x);
        // Line `top` (its point i, used at this x) leads: the crossing where the other line led
        // before (top's point where the two do not cross), then top's point where it is used.
        const auto lead = [&](const auto& top, int i, bool used, State other, State now) {
            if (st == other) {
                xy_point p = cross(a, ia, b, ib);
                if (!(p.x < undefined)) p = {top.sx(i), top.ey(i)};
                push_cross(p);
            }
            if (used) push(top.sx(i), top.ey(i));
            st = now;
        };
        if (ya > yb) {
            lead(a, ia, use_a, b_high, a_high);
        } else if (yb > ya) {
            lead(b, ib, use_b, a_high, b_high);
        } else {
            push(x, ya);
            widen(x);
            st = level;
        }
        const size_t m = r.s.size();
        if (m >= 2 && r.s[m - 1] == r.s[m - 2] && r.e[m - 1] == r.e[m - 2]) {
            r.s.pop_back();
            r.e.pop_back();
        }
        if (use_a) ++pa;
        if (use_b) ++pb;
    }
    if (!is_upper) {
        for (auto& v : r.e) v = -v;
    }
}

}  // namespace

xy_point line_int(float ax1, float ay1, float ax2, float ay2, float bx1, float by1, float bx2, float by2) {
    xy_point p = intersect_shifted(ax2 - ax1, ay2 - ay1, bx1 - ax1, by1 - ay1, bx2 - ax1, by2 - ay1);
    if (p.x < undefined) {
        p.x = p.x + ax1;
        p.y = p.y + ay1;
    }
    return p;
}

xy_point line_int_old(float ax1, float ay1, float ax2, float ay2, float bx1, float by1, float bx2, float by2) {
    const double a = static_cast<double>(ay1) - ay2, b = static_cast<double>(ax2) - ax1;
    const double c = b * ay1 + a * ax1;
    const double d = static_cast<double>(by1) - by2, e = static_cast<double>(bx2) - bx1;
    const double f = e * by1 + d * bx1;
    const double det = a * e - b * d;
    if (det == 0.0) return {undefined, undefined};
    xy_point p{static_cast<float>((c * e - b * f) / det), static_cast<float>((a * f - c * d) / det)};
    if (ax1 == ax2) {
        p.x = ax1;
    } else if (bx1 == bx2) {
        p.x = bx1;
    }
    return p;
}

void lineclip(const se_record& a, const se_record& b, clip_list& cl) {
    poly_scratch& w = scratch_with(a, b);
    clip_walk(w.a, w.b, cl);
}

void lineclip_lse(const lat_profile& a, const lat_profile& b, clip_list& cl) {
    poly_scratch& w = scratch_with(a, b);
    clip_walk(w.a, w.b, cl);
}

touch_range linehigh(const se_record& a, const se_record& b, bool is_upper, se_record& result) {
    touch_range tr;
    poly_scratch& w = scratch_with(a, b);
    envelope(w.a, w.b, is_upper, tr, w.r);
    const Poly& r = w.r;
    if (r.n() > se_line_max) {
        mod_writ::capacity_stop("Subroutine LINEHIGH", " Too many points in the combined line: a station-elevation line "
                                                       "holds at most " +
                                                           std::to_string(se_line_max) + " points.");
    }
    result.num = r.n();
    for (int k = 1; k <= r.n(); ++k) {
        result.sta(k) = r.sx(k);
        result.el(k) = r.ey(k);
    }
    return tr;
}

touch_range linehigh_lse(const lat_profile& a, const lat_profile& b, bool is_upper, lat_profile& result) {
    touch_range tr;
    poly_scratch& w = scratch_with(a, b);
    envelope(w.a, w.b, is_upper, tr, w.r);
    const Poly& r = w.r;
    result.sta_a.allocate(1, r.n());
    result.elev_a.allocate(1, r.n());
    for (int k = 1; k <= r.n(); ++k) {
        result.sta_a(k) = r.sx(k);
        result.elev_a(k) = r.ey(k);
    }
    result.num_pt = r.n();
    result.num_alloc = r.n();
    return tr;
}

}  // namespace wep
