// Point operations on a station-elevation profile (see se_points.h).
#include "state/se_points.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "services/array_tables.h"
#include "services/mod_writ.h"
#include "services/table_search.h"

namespace wep {

namespace {

// Stops the run when a profile has no room for one more point.
void check_room(const se_record& se, const char* routine) {
    // Capacity must be tested before se_insert_point, which has no check of its own. A line with
    // se_line_max - 1 points still passes; a full one stops the run.
    if (se.num >= se_line_max) {
        mod_writ::capacity_stop(std::string("Subroutine ") + routine,
                                " Too many station-elevation points: a cross-section line holds at most " +
                                    std::to_string(se_line_max) + " points.");
    }
}

}  // namespace

// Looks for x among the stations first, then interpolates on one segment. Seen from the left, a
// line can be extended before its first point but not past its last; from the right it is the
// reverse. An empty line returns undefined values.
se_at seintr(const float* sta, const float* el, int n, float x, se_from from) {
    const bool left = from == se_from::left;
    se_at r;
    if (n <= 0) {
        r.next = left ? 1 : 0;
        r.sta_next = r.el_next = r.y = undefined;
        return r;
    }
    // The first point at or beyond x from the left, or the last point at or before it from
    // the right.
    int i = left ? 1 : n;
    if (left) findct(sta, n, x, i, r.on_point);
    else findct_r(sta, n, x, i, r.on_point);
    if (r.on_point) {
        r.y = el[i - 1];
        r.next = i + 1;
        // The last point has no successor, so its own station and elevation stand in, while next
        // becomes n + 1 and is no longer a valid point number.
        if (i + 1 > n) {
            r.sta_next = x;
            r.el_next = r.y;
        } else {
            r.sta_next = sta[i];
            r.el_next = el[i];
        }
        return r;
    }
    // u: the upper point of the segment that holds x, the end segment on the searched side
    // extended; none beyond the other end.
    const int u = left ? std::max(i, 2) : std::min(i, n - 1) + 1;
    // sta_next and el_next belong to the upper point u for both sides, but next is u from the left
    // and the lower point from the right. With stations 0, 10, 20 and x = 15, u is 3: next is 3
    // from the left and 2 from the right.
    r.next = left ? u : u - 1;
    // A single point spans no segment: u is then 2 from the left and 1 from the right, so y is
    // undefined unless x lies on the point.
    if (left ? u > n : u < 2) {
        r.y = undefined;
        r.sta_next = left ? undefined : sta[0];
        r.el_next = left ? undefined : el[0];
        return r;
    }
    r.sta_next = sta[u - 1];
    r.el_next = el[u - 1];
    intrpt(sta[u - 2], sta[u - 1], x, el[u - 2], el[u - 1], r.y);
    return r;
}

se_at seintr(const se_record& se, float x, se_from from) { return seintr(se.sta.data(), se.el.data(), se.num, x, from); }

// i is the 1-based upper end of the segment and must be at least 2. x is not limited to the
// segment, so a station outside it extends the line. From (0, 10) to (4, 12), x = 1 gives 10.5.
float se_high(const float* sta, const float* el, int i, float x) {
    const float dx = sta[i - 1] - sta[i - 2];
    if (dx > 0.0f) return el[i - 2] + (el[i - 1] - el[i - 2]) / dx * (x - sta[i - 2]);
    // A vertical segment has no slope to divide by; its higher end counts.
    return std::max(el[i - 2], el[i - 1]);
}

float se_high(const se_record& se, int i, float x) { return se_high(se.sta.data(), se.el.data(), i, x); }

// Here i is a subscript of the profile's own arrays, and i - 1 must lie within their bounds too.
float se_high_lse(const lat_profile& lp, int i, float x) {
    const float dx = lp.sta_a(i) - lp.sta_a(i - 1);
    if (dx > 0.0f) return lp.elev_a(i - 1) + (lp.elev_a(i) - lp.elev_a(i - 1)) / dx * (x - lp.sta_a(i - 1));
    return std::max(lp.elev_a(i - 1), lp.elev_a(i));
}

void se_insert_point(se_record& se, int p, float s, float e) {
    // The pair is inserted with the old count, so num may grow only afterwards.
    se_insert_pair(se.sta, se.el, se.num, p, s, e);
    ++se.num;
}

void se_ad_pt(se_record& se, int& p, float s, float e) {
    check_room(se, "SE_AD_PT");
    se_insert_point(se, p, s, e);
    // The new point has taken number p, so p moves on to keep naming the point it named before.
    ++p;
}

// Takes the same steps as se_ad_pt; only the routine name in the stop message differs.
void se_ad_pt_check(se_record& se, int& p, float s, float e) {
    check_room(se, "SE_AD_PT_CHECK");
    se_insert_point(se, p, s, e);
    ++p;
}

int se_add_if_check(se_record& se, float s, float tol) {
    // An empty profile has no point near s and no elevation to give a new one.
    if (se.num < 1) return 0;
    int index = 1;
    float y = 0.0f;
    // Only index is used from this call; the elevation for a new point comes from the second call.
    aray(se.sta.data(), se.el.data(), se.num, s, false, true, false, false, index, y);
    if (near(s, se.sta(index), tol)) return index;
    // Room is needed only once a point is really added, so a full line can still return a matching
    // point.
    check_room(se, "SE_ADD_IF_CHECK");
    int pos = 1;
    aray(se.sta.data(), se.el.data(), se.num, s, true, false, false, false, pos, y);
    // The new point goes on the side of point index where s lies. With index 2 at station 10, s =
    // 13 becomes point 3 and s = 8 becomes point 2.
    const int p = s > se.sta(index) ? index + 1 : index;
    se_insert_point(se, p, s, y);
    return p;
}

// Thins the line between a and b by distance from a chord: a stretch between two kept points is
// dropped when its farthest point is within tol, otherwise that point is kept and the stretch is
// split there. Points at or outside the two stations stay.
void se_filter_top_toe(se_record& se, float tol, bool is_reverse, float a, float b) {
    const int n = se.num;
    if (n <= 2) return;
    enum : char { undecided, kept, dropped };
    std::vector<char> st(static_cast<size_t>(n) + 1, undecided);
    st[1] = kept;
    st[n] = kept;

    // The first station a.
    bool exact = false;
    if (is_reverse) {
        int c = n;
        findct_r(se.sta.data(), n, a, c, exact);
        if (c != 0) {
            if (exact) {
                st[c] = kept;
            } else {
                // With no point exactly at a, the points c - 1 and c next to it are fixed; the
                // forward search fixes c and c + 1 instead.
                if (c - 1 >= 1) st[c - 1] = kept;
                if (c < n) st[c] = kept;
            }
        }
    } else {
        int c = 1;
        findct(se.sta.data(), n, a, c, exact);
        if (c > n) {
            st[n] = kept;
        } else if (exact) {
            st[c] = kept;
        } else {
            st[c] = kept;
            if (c + 1 <= n) st[c + 1] = kept;
        }
    }

    const float lo = std::min(a, b), hi = std::max(a, b);
    int i_left = 1, i_right = n;
    bool found_right = false;
    for (int k = 1; k <= n; ++k) {
        if (se.sta(k) <= lo) {
            st[k] = kept;
            i_left = k;
        }
        if (se.sta(k) >= hi) {
            st[k] = kept;
            if (!found_right) {
                i_right = k;
                found_right = true;
            }
        }
    }

    auto first_undecided = [&](int from) {
        for (int k = std::max(from, 2); k <= i_right - 1; ++k)
            if (st[k] == undecided) return k;
        return 0;
    };
    auto first_kept_after = [&](int s) {
        for (int k = s + 1; k <= i_right; ++k)
            if (st[k] == kept) return k;
        return i_right;
    };

    const int u = first_undecided(2);
    if (u == 0) return;

    // Distances are taken on stations shifted near the origin when they are large.
    std::vector<float> xs(static_cast<size_t>(n) + 1);
    const float shift = std::fabs(se.sta(i_left)) > 1000.0f ? se.sta(i_left) : 0.0f;
    for (int k = 1; k <= n; ++k) xs[k] = se.sta(k) - shift;

    // Every point before the first undecided one is already kept, so u - 1 can serve as the
    // chord's start.
    int s = u - 1;
    int e = first_kept_after(s);
    for (;;) {
        const float dx = xs[e] - xs[s], dy = se.el(e) - se.el(s);
        // This constant makes dy * x - dx * y + c zero on the chord. For a chord from (0, 0) to
        // (10, 0), the point (5, 0.3) gives 3 / 10 = 0.3.
        const float c = xs[e] * se.el(s) - se.el(e) * xs[s];
        const float len = std::sqrt(dy * dy + dx * dx);
        float dmax = -9999.0f;
        int kmax = 0;
        for (int k = s + 1; k <= e - 1; ++k) {
            float d;
            if (len > 0.0f) {
                d = std::fabs(dy * xs[k] - dx * se.el(k) + c) / len;
            } else {
                // Both ends at one point: the distance from that point.
                d = std::hypot(xs[k] - xs[s], se.el(k) - se.el(s));
            }
            if (d > dmax) {
                dmax = d;
                kmax = k;
            }
        }
        int start;
        if (kmax != 0 && dmax > tol) {
            st[kmax] = kept;
            // The search resumes just after s, so the part before the new kept point is tested
            // against its own shorter chord first. Each pass settles at least one point, which
            // ends the loop.
            start = s + 1;
        } else {
            for (int k = s + 1; k <= e - 1; ++k) st[k] = dropped;
            start = e + 1;
        }
        if (start >= i_right) break;
        const int u2 = first_undecided(start);
        if (u2 == 0) break;
        s = u2 - 1;
        e = first_kept_after(s);
    }

    const se_record copy = se;
    int m = 0;
    for (int k = 1; k <= n; ++k) {
        if (st[k] == dropped) continue;
        ++m;
        se.sta(m) = copy.sta(k);
        se.el(m) = copy.el(k);
    }
    se.num = m;
}

// Walks down one bank from the left or right end and appends the part between upper and lower to
// the output. If the walk ends before lower is reached, no point at lower is added.
void se_region(const se_record& se, float* out_sta, float* out_el, int& n, int capacity, float upper, float lower,
               float sta_limit, bool is_left) {
    auto grow = [&]() {
        if (n >= capacity) {
            mod_writ::capacity_stop("Subroutine SE_REGION", " Too many points in a bank layer: it holds at most " +
                                                                std::to_string(capacity) + " points.");
        }
        ++n;
    };
    // n already counts the slot of the top point on entry, so it must be at least 1. Its station
    // follows once the crossing is found.
    out_el[n - 1] = upper;
    const int num = se.num;
    const int first = is_left ? 1 : num, last = is_left ? num - 1 : 2, step = is_left ? 1 : -1;
    if (num < 2) return;
    bool inside = false;
    for (int i = first; is_left ? i <= last : i >= last; i += step) {
        const int nx = i + step;
        if (se.sta(i) < sta_limit) continue;
        const float ei = se.el(i), en = se.el(nx);
        if (!inside) {
            if (en < upper || (en == upper && ei >= upper)) {
                // Elevation is the known value here and station the result: from (0, 12) to (4,
                // 8), an upper elevation of 10 gives station 2.
                intrpt(ei, en, upper, se.sta(i), se.sta(nx), out_sta[n - 1]);
                inside = true;
                // A segment that falls through the whole band ends it at once: the band
                // holds no point below the lower elevation.
                if (en <= lower && ei >= lower) {
                    // From (0, 12) to (10, 2) with a band of 10 to 5, the two points are at
                    // stations 2 and 7.
                    grow();
                    intrpt(ei, en, lower, se.sta(i), se.sta(nx), out_sta[n - 1]);
                    out_el[n - 1] = lower;
                    return;
                }
            }
            continue;
        }
        grow();
        if (ei >= lower && en <= lower) {
            intrpt(ei, en, lower, se.sta(i), se.sta(nx), out_sta[n - 1]);
            out_el[n - 1] = lower;
            return;
        }
        out_sta[n - 1] = se.sta(i);
        out_el[n - 1] = ei;
    }
}

void se_remove_points(se_record& se, float tol, float a, float b) {
    if (se.num <= 1) return;
    const float lo = std::min(a, b), hi = std::max(a, b);
    const se_record copy = se;
    int m = 1;  // point 1 is kept
    for (int k = 2; k <= copy.num; ++k) {
        // Comparison is with the last kept point, not the neighbour, so small steps cannot add up
        // unnoticed. With tol 0.1 and level stations 0, 0.08, 0.16, the second goes and the third
        // stays.
        const float ls = se.sta(m), le = se.el(m);
        if (std::fabs(copy.sta(k) - ls) <= tol && std::fabs(copy.el(k) - le) <= tol) continue;
        // This test applies strictly between the two stations and never to the last point, since
        // it reads point k + 1; the duplicate test above applies along the whole line.
        if (copy.sta(k) > lo && copy.sta(k) < hi && k < copy.num && std::fabs(copy.el(k + 1) - le) <= tol) continue;
        ++m;
        se.sta(m) = copy.sta(k);
        se.el(m) = copy.el(k);
    }
    se.num = m;
}

}  // namespace wep
