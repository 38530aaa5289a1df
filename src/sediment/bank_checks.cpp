// Checks of a new bank ground profile against the section's profile before the change,
// and the area between the two by soil layer. No step of the run calls them.

#include "sediment/bank_checks.h"

#include <algorithm>
#include <cmath>

#include "state/se_clip.h"
#include "state/se_points.h"
#include "sediment/bank_geometry.h"
#include "services/array_tables.h"
#include "services/table_search.h"

namespace wep::bank {
namespace {

using pt = std::pair<float, float>;

// Repairs a new bank profile, held as a line of station and elevation points, and measures the
// area between it and the old section by soil layer. sed_bank_se_check works on the profile in
// place through numbered steps whose order matters: clipping and overhang removal come before
// thinning, and the ends are extended just before the lower envelope with the section is taken.
// The repairs mostly gather the wanted points in a separate vector and write them back through
// assign, so the old points stay readable until the new line is complete. sed_bank_se_area changes
// neither profile.
std::vector<pt> points(const se_line& p) {
    std::vector<pt> v;
    for (int i = 1; i <= p.num; ++i) v.emplace_back(p.sta(i), p.el(i));
    return v;
}

// Sets the point count as well as the points, so a count read earlier is stale afterwards. Points
// beyond se_line_max are dropped from the right end.
void assign(se_line& p, const std::vector<pt>& v) {
    p.num = static_cast<int32_t>(std::min<std::size_t>(v.size(), se_line_max));
    for (int i = 1; i <= p.num; ++i) {
        p.sta(i) = v[static_cast<std::size_t>(i - 1)].first;
        p.el(i) = v[static_cast<std::size_t>(i - 1)].second;
    }
}

// Elevation at station x on the segment from point i to point i + 1 (linear, extended).
float el_on(const se_line& p, int i, float x) {
    // Holds i to a segment that exists, so callers may pass the last point's index. A single point
    // gives its own elevation.
    i = std::clamp(i, 1, std::max(1, p.num - 1));
    if (p.num < 2) return p.el(1);
    float y = 0.0f;
    intrpt(p.sta(i), p.sta(i + 1), x, p.el(i), p.el(i + 1), y);
    return y;
}

// Only a strictly decreasing station counts as an overhang; a vertical face, with equal stations,
// does not.
bool has_overhang(const se_line& p) {
    for (int i = 1; i < p.num; ++i)
        if (p.sta(i) > p.sta(i + 1)) return true;
    return false;
}

// The face gets its second point only when EL exceeds the run point's elevation by
// more than 0.01.
bool second_face_point(float el_face, float el_run) { return !near(el_face, el_run, 0.01f) && el_face > el_run; }

// Bounds the repair loops, which otherwise end only when no backward step is left. pass starts at
// 1, so at most 499 passes run.
const int max_passes = 500;

}  // namespace

// First cuts a profile that runs back behind its own first station, then removes overhangs one per
// pass, starting from the right end.
void sed_bank_se_check1_right(se_line& p) {
    int n = p.num;
    if (n < 2) return;
    float x = p.sta(2);
    for (int i = 2; i <= n; ++i) x = std::min(x, p.sta(i));
    if (x < p.sta(1)) {
        int l = 2;
        // l becomes the last point at the smallest station. The exact comparison works because x
        // was copied from one of these values.
        for (int i = 2; i <= n; ++i)
            if (p.sta(i) == x) l = i;
        int nn = l;
        for (int i = 2; i <= l; ++i) {
            if (p.sta(i) > p.sta(1)) {
                nn = i;
                break;
            }
        }
        // Reads the profile where it comes back past the first station. Points (5, 10), (3, 8),
        // (8, 18) give elevation 12 at station 5 and become (5, 10), (5, 12), (8, 18).
        const float el = el_on(p, nn, p.sta(1));
        std::vector<pt> v{{p.sta(1), p.el(1)}};
        if (el > p.el(1)) {
            v.emplace_back(p.sta(1), el);
        } else {
            // When the returning line is not higher there is no face to keep, and the first point
            // drops to its level.
            v[0].second = el;
        }
        for (int i = nn + 1; i <= n; ++i) v.emplace_back(p.sta(i), p.el(i));
        assign(p, v);
    }
    for (int pass = 1; pass < max_passes; ++pass) {
        n = p.num;
        int e = 0;
        // Takes the backward step nearest the right end. The run of falling stations goes from t,
        // its rightmost point, to e, its leftmost.
        for (int k = n; k >= 2; --k) {
            if (p.sta(k - 1) > p.sta(k)) {
                e = k;
                break;
            }
        }
        if (e == 0) return;
        int t = e;
        while (t > 1 && p.sta(t - 1) > p.sta(t)) --t;
        // A run that begins at the first point has nothing before t to keep, so its left end e is
        // tested instead.
        const float s = (t == 1) ? p.sta(e) : p.sta(t);
        std::vector<pt> v;
        if (s >= p.sta(n)) {
            int first_right = 0;
            for (int i = 1; i <= n; ++i) {
                if (p.sta(i) > p.sta(n)) {
                    first_right = i;
                    break;
                }
            }
            if (first_right == 1 || first_right == 0) {
                // The profile becomes three points: level from the run's end to the last station,
                // then vertical to the last point.
                v = {{p.sta(e), p.el(e)}, {p.sta(n), p.el(e)}, {p.sta(n), p.el(n)}};
                assign(p, v);
            }
            continue;
        }
        // For t = 1 this holds whenever it is reached, since the run falls from the first point.
        // The profile then starts at e.
        if (p.sta(1) > s) {
            for (int i = e; i <= n; ++i) v.emplace_back(p.sta(i), p.el(i));
            assign(p, v);
            continue;
        }
        int nlast = 0;
        // Finds the last point left of t, so the segment after it is where the profile finally
        // passes t's station again. Stations 0, 6, 4, 9 have t = 2 and nlast = 3. The elevation at
        // 6 is read between 4 and 9, and the result is 0, 6, 6, 9, or 0, 6, 9 without a face.
        for (int i = 1; i <= n; ++i)
            if (p.sta(i) < p.sta(t)) nlast = i;
        const int m = std::min(n - 1, std::max(nlast, 1));
        const float el = el_on(p, m, p.sta(t));
        for (int i = 1; i <= t; ++i) v.emplace_back(p.sta(i), p.el(i));
        if (second_face_point(el, p.el(t))) v.emplace_back(p.sta(t), el);
        if (nlast + 1 >= n) {
            // Only the last point can still follow, and it is added only if it advances the
            // station.
            if (p.sta(n) > v.back().first) v.emplace_back(p.sta(n), p.el(n));
        } else {
            for (int i = nlast + 1; i <= n; ++i) v.emplace_back(p.sta(i), p.el(i));
        }
        assign(p, v);
    }
}

// Counterpart for the left bank: it trims what lies beyond the last station, then treats overhangs
// from the left end. It cuts at the left end of a run, where the right-bank version cuts at the
// right end.
void sed_bank_se_check1_left(se_line& p) {
    int n = p.num;
    if (n < 2) return;
    float x = p.sta(1);
    for (int i = 1; i <= n - 1; ++i) x = std::max(x, p.sta(i));
    if (x > p.sta(n)) {
        int l = 1;
        for (int i = 1; i <= n - 1; ++i) {
            if (p.sta(i) == x) {
                l = i;
                break;
            }
        }
        int nn = 1;
        // nn is the last point up to l that is still left of the end station. Stations 0, 9, 7
        // give l = 2 and nn = 1, so the line from 0 to 9 is cut at 7.
        for (int i = 1; i <= l; ++i)
            if (p.sta(i) < p.sta(n)) nn = i;
        const float el = el_on(p, nn, p.sta(n));
        std::vector<pt> v;
        for (int i = 1; i <= nn; ++i) v.emplace_back(p.sta(i), p.el(i));
        v.emplace_back(p.sta(n), el);
        // A cut above the old last point leaves a vertical face down to it. Otherwise the cut
        // itself is the end of the profile.
        if (el > p.el(n)) v.emplace_back(p.sta(n), p.el(n));
        assign(p, v);
    }
    for (int pass = 1; pass < max_passes; ++pass) {
        n = p.num;
        int t = 0;
        for (int k = 1; k < n; ++k) {
            if (p.sta(k) > p.sta(k + 1)) {
                t = k;
                break;
            }
        }
        if (t == 0) return;
        int e = t;
        while (e < n && p.sta(e + 1) < p.sta(e)) ++e;
        // A run that reaches the last point has no ground after it to rejoin, so its right end t
        // is tested instead.
        const float s = (e == n) ? p.sta(t) : p.sta(e);
        std::vector<pt> v;
        // The run reaches back to or behind the first station. The profile restarts there with a
        // vertical step to the line that comes out of the overhang: stations 5, 8, 3, 9 become 5,
        // 5, 9.
        if (p.sta(1) >= s) {
            int nlast = 0;
            for (int i = 1; i <= n; ++i)
                if (p.sta(i) < p.sta(1)) nlast = i;
            const int seg = std::max(1, nlast);
            v.emplace_back(p.sta(1), p.el(1));
            v.emplace_back(p.sta(1), el_on(p, seg, p.sta(1)));
            for (int i = seg + 1; i <= n; ++i) v.emplace_back(p.sta(i), p.el(i));
            assign(p, v);
            continue;
        }
        if (s >= p.sta(n)) {
            float low = p.el(t);
            // Everything from t on folds into one end point at the lowest elevation found. If
            // nothing is lower than t, then t itself is dropped too.
            for (int i = t; i <= n; ++i) low = std::min(low, p.el(i));
            const int end = (low < p.el(t)) ? t : t - 1;
            for (int i = 1; i <= end; ++i) v.emplace_back(p.sta(i), p.el(i));
            if (low < p.el(t)) v.back().second = low;
            assign(p, v);
            continue;
        }
        int pos = 1;
        float el = 0.0f;
        // Only the first t points are searched. Their stations do not decrease, since t is the
        // first backward step. For stations 0, 6, 4, 9 the cut falls at station 4 on the line from
        // 0 to 6.
        aray_int(p.sta.data(), p.el.data(), t, p.sta(e), pos, el);
        // The lower limit of 2 keeps the first point in the result.
        const int nn = std::max(2, pos);
        for (int i = 1; i <= nn - 1; ++i) v.emplace_back(p.sta(i), p.el(i));
        v.emplace_back(p.sta(e), el);
        if (second_face_point(el, p.el(e))) v.emplace_back(p.sta(e), p.el(e));
        for (int i = e + 1; i <= n; ++i) v.emplace_back(p.sta(i), p.el(i));
        assign(p, v);
    }
}

void sed_bank_se_check1(se_line& p, bool is_left) {
    if (is_left) {
        sed_bank_se_check1_left(p);
    } else {
        sed_bank_se_check1_right(p);
    }
}

// Treats both banks whichever one is being checked, and only the part in front of each toe. Toe
// stations are turned from metres to feet, so 3.048 becomes 10.
void sed_bank_se_check2(const sed_bank_xs& rec, se_line& p, bool /*is_left*/) {
    auto one_side = [&](float toe) {
        int n1 = 1;
        while (n1 < p.num && p.sta(n1) < toe) {
            if (p.sta(n1 + 1) < p.sta(n1)) {
                int n2 = n1;
                while (n2 < p.num && p.sta(n2) > p.sta(n2 + 1)) ++n2;
                // The insertion below may shift the indices of p, so the tail is copied from this
                // snapshot, where n2 still names the left end of the run.
                const se_line before = p;
                const int pos = se_add_if_check(p, before.sta(n2), 0.01f);
                std::vector<pt> v;
                for (int i = 1; i <= pos; ++i) v.emplace_back(p.sta(i), p.el(i));
                for (int i = n2; i <= before.num; ++i) v.emplace_back(before.sta(i), before.el(i));
                assign(p, v);
                // Resumes just past the cut, so the repaired stretch is not examined again.
                n1 = pos + 1;
            } else {
                ++n1;
            }
        }
    };
    auto mirror = [&]() {
        std::vector<pt> v = points(p);
        std::reverse(v.begin(), v.end());
        // Negating the stations and reversing the order keeps them increasing from left to right
        // and lets one_side serve the right bank, whose toe station is already negated. A second
        // call restores the frame.
        for (pt& q : v) q.first = -q.first;
        assign(p, v);
    };
    if (rec.num_layer_l > 0) one_side(static_cast<float>(rec.left.sta_toe / 0.3048));
    if (rec.num_layer_r > 0) {
        mirror();
        one_side(static_cast<float>(rec.right.sta_toe / 0.3048));
        mirror();
    }
}

void equal_points_pass(se_line& p) {
    bool equal_pair = false;
    for (int i = 1; i < p.num; ++i) equal_pair = equal_pair || (p.sta(i) == p.sta(i + 1) && p.el(i) == p.el(i + 1));
    // A profile with no repeated neighbours and no overhang leaves here untouched.
    if (p.num < 2 || !(equal_pair || has_overhang(p))) return;
    // Two cursors: i over the profile, j over its copy.
    const se_line c = p;
    std::vector<pt> v{{c.sta(1), c.el(1)}};
    int i = 1, j = 2;
    const int n = c.num;
    // Each turn moves one cursor forward or ends the loop, and neither passes n, so the loop
    // finishes within 2n turns, under this limit.
    for (int guard = 0; guard < 4 * n + 8; ++guard) {
        const bool differ = c.sta(i) != c.sta(j) || c.el(i) != c.el(j);
        if (differ) {
            v.emplace_back(c.sta(j), c.el(j));
            if (i == n && j == n) break;
            if (j == n) {
                ++i;
            } else if (i == n) {
                ++j;
            } else if (c.sta(j) < c.sta(i)) {
                ++j;
            } else {
                ++i;
            }
        } else if (j < n) {
            ++j;
        } else if (i < n) {
            ++i;
        } else {
            break;
        }
    }
    assign(p, v);
}

// Of rec only num_filter changes. sta_a and sta_b serve the first thinning alone, the toe point
// only the extension in step 7. On return p is the envelope and may have a different number of
// points.
void sed_bank_se_check(sed_bank_xs& rec, const se_line& sec, se_line& p, bool is_left, float toe_sta, float toe_el,
                       float sta_a, float sta_b) {
    // 1. End clipping of a right bank at the section's last point.
    if (!is_left && p.num >= 2 && sec.num >= 1) {
        const float sta_end = sec.sta(sec.num), el_end = sec.el(sec.num);
        float smax = p.sta(1);
        for (int i = 1; i <= p.num; ++i) smax = std::max(smax, p.sta(i));
        if (smax > sta_end) {
            int nn = p.num;
            for (int i = 2; i <= p.num; ++i) {
                if (p.sta(i) >= sta_end) {
                    nn = i;
                    break;
                }
            }
            // Avoids a sliver at the end: with the section ending at 100 and the previous point at
            // 99.95, the profile stops at 99.95. A previous point at 99 gets an interpolated point
            // at 100 instead.
            if (p.sta(nn - 1) + 0.1f >= sta_end) {
                p.num = nn - 1;
            } else {
                float y = 0.0f;
                intrpt(p.sta(nn - 1), p.sta(nn), sta_end, p.el(nn - 1), p.el(nn), y);
                p.sta(nn) = sta_end;
                p.el(nn) = y;
                p.num = nn;
            }
            // Closes the cut with a vertical face up to the section's last elevation when that is
            // more than 0.1 higher, provided the array has room.
            if (el_end > p.el(p.num) + 0.1f && p.num < se_line_max) {
                ++p.num;
                p.sta(p.num) = p.sta(p.num - 1);
                p.el(p.num) = el_end;
            }
        }
    }
    // 2. Overhangs.
    if (has_overhang(p)) sed_bank_se_check1(p, is_left);
    // 3. Thinning, with the tolerance by the section profile's size.
    const float tol = sec.num <= 500 ? 0.01f : sec.num <= 600 ? 0.05f : sec.num <= 700 ? 0.1f : 0.5f;
    // A negative counter postpones thinning: from -2, two calls only count up and the third one
    // thins. Once thinning runs, the counter is reset and leaves each call at 1.
    if (rec.num_filter >= 0) {
        rec.num_filter = 0;
        se_filter_top_toe(p, tol, is_left, sta_a, sta_b);
        // A profile still above 600 points is thinned again over its whole length.
        if (p.num > 600) se_filter_top_toe(p, tol, is_left, p.sta(1), p.sta(p.num));
    }
    ++rec.num_filter;
    // 4. Pass over equal points.
    equal_points_pass(p);
    // 5. Limits at the section ends.
    if (sec.num >= 1 && p.num >= 1) {
        const float s = sec.sta(1);
        if (s > p.sta(1)) {
            // Points left of the section collapse onto its first station. Stations -2, -1, 3 with
            // a section starting at 0 become 0, 0, 3, and k then finds the last of the collapsed
            // points.
            for (int i = 1; i <= p.num; ++i) p.sta(i) = std::max(p.sta(i), s);
            int k = 1;
            for (int i = 1; i <= p.num; ++i)
                if (p.sta(i) == s) k = i;
            if (k > 1) {
                std::vector<pt> v;
                // The old first point survives only as the top of a vertical face; at or below
                // point k it would add nothing.
                if (p.el(1) > p.el(k)) v.emplace_back(p.sta(1), p.el(1));
                for (int i = k; i <= p.num; ++i) v.emplace_back(p.sta(i), p.el(i));
                assign(p, v);
            }
        }
        const float r = sec.sta(sec.num);
        if (p.sta(p.num) > r) {
            for (int i = 1; i <= p.num; ++i) p.sta(i) = std::min(p.sta(i), r);
            int k = p.num;
            for (int i = 1; i <= p.num; ++i) {
                // The first point on the limit is kept. The points behind it shrink to at most
                // one, the top of a face at the last elevation.
                if (p.sta(i) == r) {
                    k = i;
                    break;
                }
            }
            if (k < p.num) {
                const float el_last = p.el(p.num);
                if (el_last > p.el(k)) {
                    p.el(k + 1) = el_last;
                    p.num = k + 1;
                } else {
                    p.num = k;
                }
            }
        }
    }
    // 6. Overhangs in front of the toe.
    sed_bank_se_check2(rec, p, is_left);
    // 7. Extension to the section ends.
    if (sec.num >= 1 && p.num >= 1) {
        // The extensions run at the section's highest elevation, so they lie nowhere below it and
        // the lower envelope can follow the section there.
        float el_max = sec.el(1);
        for (int i = 1; i <= sec.num; ++i) el_max = std::max(el_max, sec.el(i));
        std::vector<pt> v = points(p);
        if (is_left) {
            const float last = sec.sta(sec.num);
            if (last > p.sta(p.num)) {
                // A toe beyond the profile's end is joined first, and the vertical rise then
                // stands at the toe. Otherwise it stands at the last point.
                if (toe_sta > p.sta(p.num)) {
                    v.emplace_back(toe_sta, toe_el);
                    v.emplace_back(toe_sta, el_max);
                } else {
                    v.emplace_back(p.sta(p.num), el_max);
                }
                v.emplace_back(last, el_max);
            }
        } else {
            const float first = sec.sta(1);
            if (std::min(p.sta(1), toe_sta) > first) {
                std::vector<pt> head;
                // Mirror case of the left bank. The head goes in front of the profile, so its
                // points are listed from the section's start toward the bank.
                if (p.sta(1) > toe_sta) {
                    head = {{first, el_max}, {toe_sta, el_max}, {toe_sta, toe_el}};
                } else {
                    head = {{first, el_max}, {p.sta(1), el_max}};
                }
                v.insert(v.begin(), head.begin(), head.end());
            }
        }
        assign(p, v);
    }
    // 8 to 10. Lower envelope with the section profile.
    se_line env;
    linehigh(sec, p, false, env);
    // For a right bank, the part of the envelope left of the new profile's first station is cut
    // away.
    if (!is_left && env.num >= 1 && env.sta(1) < p.sta(1)) {
        int pos = 1;
        bool exact = false;
        findct(env.sta.data(), env.num, p.sta(1), pos, exact);
        std::vector<pt> v;
        for (int i = std::max(1, pos); i <= env.num; ++i) v.emplace_back(env.sta(i), env.el(i));
        assign(env, v);
    }
    p = env;
}

// Returns one area per layer of the working bank (rec.input), top index first, or an empty list
// for an empty profile. Layer i lies between elevations i and i + 1, so num_layer + 1 elevations
// must be set.
std::vector<double> sed_bank_se_area(const sed_bank_xs& rec, const se_line& sec, const se_line& p, bool is_left) {
    const sed_bank_side& w = rec.input;
    std::vector<double> areas;
    if (p.num < 1) return areas;
    float start;
    if (is_left) {
        // When the first two points are level within 0.001, the measurement starts at the second.
        // The right bank does the same from its last point.
        start = (p.num >= 2 && near(p.el(1), p.el(2), 0.001f)) ? p.sta(2) : p.sta(1);
    } else {
        start = (p.num >= 2 && near(p.el(p.num), p.el(p.num - 1), 0.001f)) ? p.sta(p.num - 1) : p.sta(p.num);
    }
    for (int32_t i = 1; i <= w.num_layer; ++i) {
        const float upper = static_cast<float>(w.el_layer_a(i) / 0.3048);
        const float lower = static_cast<float>(w.el_layer_a(i + 1) / 0.3048);
        float an[se_line_max + 1], ae[se_line_max + 1], bn[se_line_max + 1], be[se_line_max + 1];
        int na = 1, nb = 1;
        an[0] = start;
        // Both outlines begin at the same station, each at its own elevation, so the polygon is
        // joined along that vertical.
        ae[0] = seintr(p, start).y;
        bn[0] = start;
        be[0] = seintr(sec, start).y;
        se_region(p, an, ae, na, se_line_max, upper, lower, start, is_left);
        se_region(sec, bn, be, nb, se_line_max, upper, lower, start, is_left);
        std::vector<double> px, py;
        for (int k = 0; k < na; ++k) {
            px.push_back(an[k]);
            py.push_back(ae[k]);
        }
        // Going back along the section closes the outline begun along the new profile; taking both
        // in the same direction would make it cross itself. Section points are added only while
        // the polygon holds 700 or fewer.
        for (int k = nb - 1; k >= 0 && px.size() <= 700; --k) {
            px.push_back(bn[k]);
            py.push_back(be[k]);
        }
        areas.push_back(polygonarea(px.data(), py.data(), static_cast<int>(px.size())));
    }
    return areas;
}

}  // namespace wep::bank
