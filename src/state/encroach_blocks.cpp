// Encroachment blocks in the station-elevation line of a cross section.
#include "state/encroach_blocks.h"

#include <algorithm>
#include <string>
#include <vector>

#include "services/mod_writ.h"

namespace wep {

namespace {

struct Pt {
    float s, e;
};

void check_room(std::size_t n) {
    if (static_cast<int>(n) > se_line_max)
        mod_writ::capacity_stop("Subroutine ENCR_SE2", " Too many points in the encroachment of a cross section: a "
                                                       "station-elevation line holds at most " +
                                                           std::to_string(se_line_max) + " points");
}

}  // namespace

namespace {

using Line = std::vector<Pt>;

// Ground elevation at x on a line: the first point of a wall at x (searching from the left).
float ground_left(const Line& v, float x) {
    if (v.empty()) return 0.0f;
    if (x <= v.front().s) return v.front().e;
    for (std::size_t k = 0; k + 1 < v.size(); ++k) {
        const Pt& a = v[k];
        const Pt& b = v[k + 1];
        if (x >= a.s && x <= b.s) {
            if (x == a.s || b.s == a.s) return a.e;
            return a.e + (b.e - a.e) * (x - a.s) / (b.s - a.s);
        }
    }
    return v.back().e;
}

// Ground elevation at x searching from the right: the last point of a wall at x.
float ground_right(const Line& v, float x) {
    if (v.empty()) return 0.0f;
    if (x >= v.back().s) return v.back().e;
    for (std::size_t k = v.size() - 1; k >= 1; --k) {
        const Pt& a = v[k - 1];
        const Pt& b = v[k];
        if (x >= a.s && x <= b.s) {
            if (x == b.s || b.s == a.s) return b.e;
            return a.e + (b.e - a.e) * (x - a.s) / (b.s - a.s);
        }
    }
    return v.front().e;
}

// Station where a horizontal water surface at t, spreading from x in direction dir,
// first finds ground at or below t (x itself when the ground there is at or below t).
// Returns false when the ground stays above t to the end of the line.
bool water_edge(const Line& v, float x, float t, int dir, float& edge) {
    const float g = dir > 0 ? ground_left(v, x) : ground_right(v, x);
    if (g <= t) {
        edge = x;
        return true;
    }
    const long n = static_cast<long>(v.size());
    if (dir > 0) {
        for (long k = 0; k + 1 < n; ++k) {
            const Pt a = v[static_cast<std::size_t>(k)], b = v[static_cast<std::size_t>(k + 1)];
            if (b.s < x) continue;
            const float ea = a.s < x ? ground_left(v, x) : a.e;
            const float sa = std::max(a.s, x);
            if (ea <= t) {
                edge = sa;
                return true;
            }
            if (b.e <= t) {
                edge = b.s == sa ? b.s : sa + (b.s - sa) * (ea - t) / (ea - b.e);
                return true;
            }
        }
    } else {
        for (long k = n - 1; k >= 1; --k) {
            const Pt a = v[static_cast<std::size_t>(k - 1)], b = v[static_cast<std::size_t>(k)];
            if (a.s > x) continue;
            const float eb = b.s > x ? ground_right(v, x) : b.e;
            const float sb = std::min(b.s, x);
            if (eb <= t) {
                edge = sb;
                return true;
            }
            if (a.e <= t) {
                edge = a.s == sb ? a.s : sb - (sb - a.s) * (eb - t) / (eb - a.e);
                return true;
            }
        }
    }
    return false;
}

bool has_point(const Line& v, float x) {
    for (const Pt& p : v)
        if (p.s == x) return true;
    return false;
}

// Inserts one block (start s0, end e0, top t) into the line; s0 and e0 become the
// effective start and end when the block is inserted.
void encr_se2_line(float& s0, float& e0, float t, Line& v) {
    if (v.empty()) return;
    const float first = v.front().s, last = v.back().s;
    if (e0 <= first || s0 >= last) return;                      // 1
    const float s = std::max(s0, first);                        // 2
    float sp = 0.0f;                                            // 3
    if (!water_edge(v, s, t, +1, sp) || sp >= e0) return;
    const bool start_int = sp > s0 + 0.01f;
    float ep = 0.0f;                                            // 4
    if (!water_edge(v, std::min(e0, last), t, -1, ep)) return;
    ep = std::min(ep, last);
    if (ep <= sp) return;
    s0 = sp;  // the block's effective start and end
    e0 = ep;
    bool end_int = false;
    if (ep < last) {
        const float g = ground_left(v, ep);
        end_int = (t <= g) || (t <= g + 0.01f && ep + 0.01f < e0);
    }

    // 5: start wall; `walk` is the index of the first point the walk of step 6 looks at,
    // start_orig the elevation of the ground before the block at the point before it.
    const float gs = ground_left(v, sp);
    std::size_t walk = 0;
    float start_orig = gs;
    if (!has_point(v, sp)) {
        std::size_t k = 0;
        while (k < v.size() && v[k].s < sp) ++k;
        if (start_int) {
            v.insert(v.begin() + static_cast<long>(k), Pt{sp, t});
        } else {
            v.insert(v.begin() + static_cast<long>(k), 2, Pt{sp, gs});  // the second copy becomes the top
        }
        walk = k + 1;
    } else if (v.front().s == sp && (v.size() < 2 || v[1].s != sp)) {
        walk = 0;  // the section's first point: raised by the walk
    } else {
        std::size_t p = 0;
        for (std::size_t k = 0; k < v.size(); ++k)
            if (v[k].s == sp) p = k;
        if (p == 0 || v[p - 1].s != sp) {
            start_orig = v[p].e;
            if (t != gs) v.insert(v.begin() + static_cast<long>(p) + 1, Pt{sp, t});
            walk = t != gs ? p + 2 : p + 1;
        } else {
            std::size_t cur = p;
            while (cur >= 1 && v[cur - 1].s == sp && v[cur - 1].e < t) --cur;
            start_orig = v[cur].e;
            if (cur >= 1 && v[cur - 1].s == sp) {
                v[cur].e = t;
                walk = cur + 1;
            } else {
                if (t != gs) v.insert(v.begin() + static_cast<long>(cur) + 1, Pt{sp, t});
                walk = t != gs ? cur + 2 : cur + 1;
            }
        }
    }

    // 6: raise the points left of the end, inserting the crossings of the old ground with t.
    float prev_orig = start_orig;
    float prev_sta = walk >= 1 ? v[walk - 1].s : sp;
    bool has_prev = walk >= 1;
    std::size_t j = walk;
    while (j < v.size() && v[j].s < ep) {
        const float orig = v[j].e;
        if (has_prev && ((prev_orig < t && orig > t) || (prev_orig > t && orig < t)) && v[j].s > prev_sta) {
            const float x = prev_sta + (v[j].s - prev_sta) * (t - prev_orig) / (orig - prev_orig);
            v.insert(v.begin() + static_cast<long>(j), Pt{x, t});
            ++j;
        }
        if (orig < t) v[j].e = t;
        prev_orig = orig;
        prev_sta = v[j].s;
        has_prev = true;
        ++j;
    }

    // 7: end wall at the first point at or right of the end; ground before the block at the end.
    if (j >= v.size()) return;
    float ge_raw = v[j].e;
    if (v[j].s > ep && has_prev && v[j].s > prev_sta)
        ge_raw = prev_orig + (v[j].e - prev_orig) * (ep - prev_sta) / (v[j].s - prev_sta);
    // The old ground may still cross the top between the last raised point and the end:
    // keep the crossing so that the line is the upper envelope of ground and top.
    if (has_prev && ep > prev_sta && ((prev_orig < t && ge_raw > t) || (prev_orig > t && ge_raw < t))) {
        const float x = prev_sta + (ep - prev_sta) * (t - prev_orig) / (ge_raw - prev_orig);
        if (x > prev_sta && x < ep) {
            v.insert(v.begin() + static_cast<long>(j), Pt{x, t});
            ++j;
        }
    }
    const float ge = end_int ? t : ge_raw;
    if (v[j].s > ep) {
        std::vector<Pt> ins;
        if (t > ge) ins.push_back({ep, t});
        ins.push_back({ep, ge});
        v.insert(v.begin() + static_cast<long>(j), ins.begin(), ins.end());
    } else if (j + 1 == v.size()) {
        v[j].e = std::max(t, v[j].e);
    } else if (v[j + 1].e > t) {
        v[j].e = t;
    } else if (t > ge) {
        v.insert(v.begin() + static_cast<long>(j), Pt{ep, t});
    }

    // 8: drop the middle of three points on one vertical unless it lies between the other two.
    if (v.size() > 3) {
        std::size_t i = 0;
        while (i + 2 < v.size()) {
            if (v[i].s == v[i + 2].s) {
                const float lo = std::min(v[i].e, v[i + 2].e), hi = std::max(v[i].e, v[i + 2].e);
                if (v[i + 1].e > lo && v[i + 1].e < hi) {
                    ++i;
                } else {
                    v.erase(v.begin() + static_cast<long>(i) + 1);
                }
            } else {
                ++i;
            }
        }
    }
}

}  // namespace


namespace {

Line to_line(const se_line& se) {
    Line v;
    v.reserve(static_cast<std::size_t>(se.num) + 8);
    for (int k = 1; k <= se.num; ++k) v.push_back({se.sta(k), se.el(k)});
    return v;
}

void put_line(const Line& v, se_line& out) {
    check_room(v.size());
    out.num = static_cast<int32_t>(v.size());
    for (int k = 0; k < out.num; ++k) {
        out.sta(k + 1) = v[static_cast<std::size_t>(k)].s;
        out.el(k + 1) = v[static_cast<std::size_t>(k)].e;
    }
}

}  // namespace

void encr_se2(encrbl& one, se_line& se) {
    Line v = to_line(se);
    encr_se2_line(one.bl_sta_beg(1), one.bl_sta_end(1), one.bl_el(1), v);
    put_line(v, se);
}

void encr_se(const encrbl& e, se_line& se) {
    Line v = to_line(se);
    for (int b = 1; b <= std::min<int>(e.num_bl, encr_bl_max); ++b) {
        float s0 = e.bl_sta_beg(b), e0 = e.bl_sta_end(b);  // effective start and end, not kept
        encr_se2_line(s0, e0, e.bl_el(b), v);
        check_room(v.size());
    }
    // Remove repeated points in one pass (a run of three equal points keeps two).
    for (std::size_t j = 0; j + 1 < v.size(); ++j)
        if (v[j + 1].s == v[j].s && v[j + 1].e == v[j].e) v.erase(v.begin() + static_cast<long>(j) + 1);
    put_line(v, se);
}

}  // namespace wep
