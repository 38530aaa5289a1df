// Water-surface intersections (see ws_intersect.h).
//
// Directions: d = +1 walks rightward (increasing stations), d = -1 leftward;
// "after" means further in the walking direction.
#include "model_services/ws_intersect.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "services/mod_writ.h"
#include "model_services/slices.h"
#include "services/table_search.h"

namespace wep {

namespace {

constexpr float tol_levee = 0.01f;    // end of the water against a levee or encroachment
constexpr float tol_dry = 0.03f;      // narrowest wet range
constexpr float tol_touch = 1.0e-4f;  // a hump that just touches the water surface
constexpr int max_nudges = 21;        // retries of a walk that stops at its start

// Outcome of one walk.
struct walk {
    float x = 0.0f;
    bool found = false;
    bool no_retry = false;  // accepted at the start without the retry nudges
    int idx = 0;            // point reached
};

// First point strictly after station x in direction d (0 when none).
int first_after(const se_record& se, float x, int d) {
    if (d > 0) {
        for (int k = 1; k <= se.num; ++k)
            if (se.sta(k) > x) return k;
    } else {
        for (int k = se.num; k >= 1; --k)
            if (se.sta(k) < x) return k;
    }
    return 0;
}

bool in_section(const se_record& se, int k) { return k >= 1 && k <= se.num; }

// First point of x on the side the walk comes from: the first point at x walking
// rightward, the last one walking leftward (0 when no point lies at x).
int near_point_at(const se_record& se, float x, int d) {
    int i = d > 0 ? 1 : se.num;
    bool exact = false;
    if (d > 0) {
        findct(se.sta.data(), se.num, x, i, exact);
    } else {
        findct_r(se.sta.data(), se.num, x, i, exact);
    }
    return exact ? i : 0;
}

// The other end of the points at x: the last point at x walking rightward, the
// first walking leftward (0 when no point lies at x).
int far_point_at(const se_record& se, float x, int d) { return near_point_at(se, x, -d); }

// Station x is a single point lying exactly at ws between two lower points.
bool single_peak_at(const se_record& se, float x, float ws) {
    int l = 1, r = se.num;
    bool el_ = false, er = false;
    findct(se.sta.data(), se.num, x, l, el_);
    findct_r(se.sta.data(), se.num, x, r, er);
    if (!el_ || !er || l != r) return false;
    if (l <= 1 || l >= se.num) return false;
    return se.el(l) == ws && se.el(l - 1) < ws && se.el(l + 1) < ws;
}

walk walk_once(float ws, const se_record& se, float x1, int d, bool is_lid, bool is_start_check, bool is_wall_check,
               bool is_range_split) {
    walk w;
    const int n = se.num;
    if (n < 1) return w;
    float y1;
    // The point at x1 whose elevation the walk starts from (0 when x1 lies between
    // points). At a vertical wall the walk goes on from there through the wall's
    // other points, so a wall falling below the water surface is met at its station.
    int from = 0;
    if (!is_start_check) {
        const se_at a = d > 0 ? seintr(se, x1) : seintr_r(se, x1);
        y1 = a.y;
        if (a.on_point) {
            const int i = near_point_at(se, x1, d);  // the point at x1 met first by the walk
            from = i;
            w.idx = i;
            if (is_wall_check) {
                const int m = is_lid ? -d : d;
                int q = i + m;
                if (in_section(se, q) && se.sta(q) == x1 && se.el(q) > y1) {
                    while (in_section(se, q) && se.sta(q) == x1) {
                        y1 = se.el(q);
                        if (m == d) from = q;
                        q += m;
                    }
                }
                if (is_lid && y1 == ws && d < 0 && in_section(se, i - 1) && se.el(i - 1) > ws) {
                    x1 = se.sta(i - 1);
                    y1 = seintr(se, x1).y;
                    from = near_point_at(se, x1, +1);
                }
            }
        }
    } else {
        // y1p: the ground met first by the walk at x1; y1: the ground on the other side of a wall.
        const se_at from_side = d > 0 ? seintr(se, x1) : seintr_r(se, x1);
        const se_at other = d > 0 ? seintr_r(se, x1) : seintr(se, x1);
        const float y1p = from_side.y;
        y1 = other.y;
        if (other.on_point) from = far_point_at(se, x1, d);
        if (is_range_split && from_side.on_point && other.on_point && from_side.next != other.next) {
            if (y1p >= ws && y1 < ws && (ws - y1) > (y1p - ws)) {
                w.x = x1;
                w.found = true;
                w.no_retry = true;
                return w;
            }
        }
    }

    bool do_walk = false;
    if (y1 < ws && !is_start_check) {
        w.x = x1;
        w.found = true;
        return w;
    }
    if (y1 == ws || (is_start_check && y1 <= ws)) {
        if (is_start_check) {
            int f = 1;
            bool ex = false;
            findct(se.sta.data(), n, x1, f, ex);
            if (f <= n && se.el(f) == ws && y1 < ws) {
                w.x = x1;
                w.found = true;
                w.no_retry = true;
                return w;
            }
        }
        const int q = from != 0 ? from + d : first_after(se, x1, d);
        if (!in_section(se, q)) return w;
        if (se.el(q) < ws || (is_lid && se.el(q) == ws)) {
            w.x = x1;
            w.found = true;
            return w;
        }
        do_walk = true;
    } else {
        // Start above the water surface.
        if ((d < 0 && x1 <= se.sta(1)) || (d > 0 && x1 >= se.sta(n))) return w;
        do_walk = true;
    }
    if (!do_walk) return w;

    for (int p = from != 0 ? from + d : first_after(se, x1, d); in_section(se, p); p += d) {
        const int q = p - d;
        const bool q_ok = in_section(se, q);
        const bool wet = se.el(p) < ws || (is_lid && q_ok && se.el(p) <= ws && se.el(q) <= ws);
        if (!wet) {
            if (p == 1 || p == n) return w;
            continue;
        }
        w.idx = p;
        if (!q_ok) {
            w.x = se.sta(p);
            w.found = true;
            return w;
        }
        const float sp = se.sta(p), sq = se.sta(q), ep = se.el(p), eq = se.el(q);
        if (is_lid && ep == ws) {
            w.x = eq <= ws ? sq : sp;
            w.found = true;
            return w;
        }
        if (eq == ws) {
            if (sq != sp) {
                w.x = sq;
                w.found = true;
                return w;
            }
            const int r = p + d;
            if (!in_section(se, r) || se.el(r) < ws) {
                w.x = sq;
                w.found = true;
                return w;
            }
            float xc;
            intrpt(ep, se.el(r), ws, sp, se.sta(r), xc);
            if (static_cast<float>(d) * (xc - sp) > 0.0f) {
                w.x = sq;
                w.found = true;
                return w;
            }
            continue;
        }
        if (sq == sp) {
            w.x = sp;
            w.found = true;
            return w;
        }
        float xc;
        intrpt(eq, ep, ws, sq, sp, xc);
        if (static_cast<float>(d) * (sp - xc) > 0.0f) {
            w.x = d > 0 ? std::max(xc, x1) : std::min(xc, x1);
            w.found = true;
            return w;
        }
        if (xc == sp) {
            const int r = p + d;
            if (in_section(se, r) && se.el(r) > ep && (se.sta(r) == sp || se.el(r) > ws)) continue;
            w.x = sp;
            w.found = true;
            return w;
        }
    }
    return w;
}

// Edge of the clip-out stretch holding x in direction d, or none.
clip_hit clipped_at(const clip_list& ca, const clip_list& cb, float x, int d) {
    if (!ca.is_on && !cb.is_on) return clip_hit{};
    return cl_st_ch(ca, cb, x, d);
}

// There is a vertical wall at x (the first point at x comes before the last).
bool wall_at(const se_record& se, float x) {
    int l = 1, r = se.num;
    bool el_ = false, er = false;
    findct(se.sta.data(), se.num, x, l, el_);
    findct_r(se.sta.data(), se.num, x, r, er);
    return el_ && er && l < r;
}

// One outer end of the water. d = +1 finds the left end walking rightward from
// the left, d = -1 the right end. Returns false when the section is dry.
bool find_end(float ws, const xs_c& xc, const se_record& se, const levee& lv, const encrbl& en, const pslice& ps,
              const clip_list& ca, const clip_list& cb, int d, float& end, bool& spill) {
    const int n = se.num;
    const bool lid = ps.is_lid;
    const bool walls = ps.is_wall_slice[0];
    const float first = d > 0 ? se.sta(1) : se.sta(n);
    const float first_el = d > 0 ? se.el(1) : se.el(n);
    const bool lev_on = d > 0 ? (lv.is_l && lv.el_l >= ws) : (lv.is_r && lv.el_r >= ws);
    const float lev_sta = d > 0 ? lv.sta_l : lv.sta_r;
    const bool enc_on = en.is_sta && (d > 0 ? en.is_sta_l : en.is_sta_r);
    const float enc_sta = d > 0 ? en.sta_l : en.sta_r;
    auto further = [d](float a, float b) { return d > 0 ? std::max(a, b) : std::min(a, b); };

    float start = first;
    if (lev_on) start = further(start, lev_sta);
    if (enc_on) start = further(start, enc_sta);
    const clip_hit h0 = clipped_at(ca, cb, first, d);
    if (h0.clipped) start = further(start, h0.far_edge);

    spill = false;
    if (start == first && !walls && ws > first_el) {
        end = first;
        spill = true;
        return true;
    }
    int idx = 0;
    bool wall_check = start != first;
    watint_result r = watint(ws, xc, se, start, d, lid, false, wall_check, false, idx);
    if (r.not_found) return false;
    // A crossing inside a clip-out stretch: search again beyond it.
    for (int guard = 0; guard <= 2 * clip_max + 2; ++guard) {
        const clip_hit h = clipped_at(ca, cb, r.x, d);
        if (!h.clipped) break;
        if (lid && r.x == h.near_edge && wall_at(se, r.x)) break;
        const bool reaches_end = d > 0 ? h.far_edge >= se.sta(n) : h.far_edge <= se.sta(1);
        if (reaches_end) {
            if (d > 0) {
                const float g = seintr(se, r.x).y;
                if (g >= ws) return false;
            }
            break;
        }
        r = watint(ws, xc, se, h.far_edge, d, lid, false, true, false, idx);
        if (r.not_found) return false;
    }
    end = r.x;
    if (!walls) {
        const bool at_levee = lev_on && std::fabs(end - lev_sta) <= tol_levee;
        const bool at_encr = enc_on && std::fabs(end - enc_sta) <= tol_levee;
        if (at_levee || at_encr) {
            const float g = d > 0 ? seintr_r(se, end).y : seintr(se, end).y;
            if (g < ws) spill = true;
        }
    }
    return true;
}

void add_range(pslice& ps, float beg, float end) {
    if (ps.num >= slice_max) {
        mod_writ::capacity_stop("Subroutine WATBREAK", " Too many wet ranges: a cross section is divided into at most " +
                                                           std::to_string(slice_max) + " slices.");
    }
    ++ps.num;
    ps.sta_beg(ps.num) = beg;
    ps.sta_end(ps.num) = end;
    ps.is_wall_slice[static_cast<size_t>(ps.num)] = false;
    ps.is_wall_left[static_cast<size_t>(ps.num)] = false;
}

}  // namespace

watint_result watint(float ws, const xs_c& /*xc*/, const se_record& se, float x1, int dir, bool is_lid,
                     bool is_start_check, bool is_wall_check, bool is_range_split, int& idx) {
    const int d = dir >= 0 ? 1 : -1;
    walk w = walk_once(ws, se, x1, d, is_lid, is_start_check, is_wall_check, is_range_split);
    if (is_start_check && se.num >= 1) {
        // A walk that stops at its own start is nudged rightward and repeated.
        float start = x1;
        for (int k = 1; k <= max_nudges; ++k) {
            if (!(w.found && !w.no_retry && w.x == start && !single_peak_at(se, start, ws))) break;
            const float moved = start + static_cast<float>(k * k) * 0.001f;
            if (moved > se.sta(se.num)) break;
            start = moved;
            w = walk_once(ws, se, start, d, is_lid, is_start_check, is_wall_check, is_range_split);
        }
    }
    idx = w.idx;
    watint_result r;
    r.x = w.x;
    r.ws_used = ws;
    r.not_found = !w.found;
    return r;
}

wet_flags wssend(float ws, const xs_c& xc, const se_record& se, const levee& lv, const encrbl& en, pslice& ps,
                 const clip_list& ca, const clip_list& cb) {
    wet_flags f;
    ps.num = 1;
    if (se.num < 1) {
        f.dry = true;
        return f;
    }
    float left = 0.0f, right = 0.0f;
    if (!find_end(ws, xc, se, lv, en, ps, ca, cb, +1, left, f.spill_l)) {
        f.dry = true;
        return f;
    }
    ps.sta_beg(1) = left;
    if (!find_end(ws, xc, se, lv, en, ps, ca, cb, -1, right, f.spill_r)) {
        f.dry = true;
        return f;
    }
    ps.sta_end(1) = right;
    if (!ps.is_lid && right - left <= tol_dry) f.dry = true;
    return f;
}

wet_flags watbreak_norm(float ws, const xs_c& xc, const se_record& se, const levee& lv, const encrbl& en, pslice& ps,
                        const clip_list& ca, const clip_list& cb) {
    wet_flags f = wssend(ws, xc, se, lv, en, ps, ca, cb);
    if (f.dry) return f;
    const bool lid = ps.is_lid;
    const float L = ps.sta_beg(1), R = ps.sta_end(1);
    ps.is_wall_slice[1] = false;
    ps.is_wall_left[1] = false;
    if (!(L < R)) {
        ps_lid(se, ps, f.dry, f.wall_only);
        return f;
    }
    const int n = se.num;

    if (lid) {
        // The left end on a vertical wall that stands above the water: a wall slice first.
        int l = 1, r = n;
        bool el_ = false, er = false;
        findct(se.sta.data(), n, L, l, el_);
        findct_r(se.sta.data(), n, L, r, er);
        if (el_ && er && l < r &&
            (se.el(r) > ws || (se.el(r) == ws && r + 1 <= n && se.el(r + 1) > ws))) {
            ps.sta_end(1) = L;
            int idx = 0;
            const watint_result w = watint(ws, xc, se, L, +1, lid, true, false, true, idx);
            if (!w.not_found) {
                const float c = w.x == L ? w.x - 0.001f : w.x;
                add_range(ps, c, R);
            }
        }
    }

    // The scan: points after the start of the last range close it where the ground
    // rises to the water surface; the next range starts where the water comes back.
    for (int guard = 0; guard <= 4 * slice_max; ++guard) {
        const int cur = ps.num;
        const float beg = ps.sta_beg(cur), end = ps.sta_end(cur);
        bool opened = false;
        for (int i = first_after(se, beg, +1); i >= 1 && i <= n; ++i) {
            const float s = se.sta(i), e = se.el(i);
            if (s >= end) {
                bool examine = false;
                if (lid) {
                    const float g = seintr(se, end).y;
                    const int k = first_after(se, end, +1);
                    examine = g > ws + tol_levee && ps.num < n - 1 && k >= 1 && se.el(k) < ws &&
                              ws - se.el(k) <= tol_levee;
                }
                if (!examine) break;
            }
            if (e >= ws && e - ws < tol_touch && i < n && e > se.el(i + 1)) continue;
            if (e < ws) continue;
            float xcr = s;
            if (e > ws && i > 1) intrpt(se.el(i - 1), e, ws, se.sta(i - 1), s, xcr);
            ps.sta_end(cur) = xcr;
            int idx = 0;
            const watint_result w = watint(ws, xc, se, xcr, +1, lid, true, false, true, idx);
            if (w.not_found) break;
            float ns = w.x;
            if (lid && ns > end) ns = end;
            if (ns >= end) break;
            add_range(ps, ns, end);
            opened = true;
            break;
        }
        if (!opened) break;
    }
    return f;
}

wet_flags watbreak_ice(const xs_c& xc, const se_record& se, const levee& lv, const encrbl& en, pslice& ps,
                       const clip_list& ca, const clip_list& cb) {
    wet_flags out;
    out.dry = true;
    ps.num = std::max(ps.num, 1);
    if (se.num < 1) return out;
    const float first = se.sta(1), last = se.sta(se.num);
    const float wsj[3] = {xc.wsel_ice_l, xc.wsel_ice_ch, xc.wsel_ice_r};
    const pslice caller = ps;
    int wet_count = 0;
    pslice work;
    for (int j = 0; j < 3; ++j) {
        work = caller;
        clip_list sub;
        auto add = [&sub](float b, float e) {
            ++sub.num;
            sub.sta_beg(sub.num) = b;
            sub.sta_end(sub.num) = e;
        };
        if (j == 0) {
            add(xc.chst_l, last);
        } else if (j == 1) {
            if (first < xc.chst_l) add(first, xc.chst_l);
            if (last > xc.chst_r) add(xc.chst_r, last);
        } else {
            add(first, xc.chst_r);
        }
        sub.is_on = sub.num > 0;
        if (ca.is_on) {
            sl_combine(sub, ca);
            sub.is_on = true;
        }
        const wet_flags f = watbreak_norm(wsj[j], xc, se, lv, en, work, sub, cb);
        if (f.dry) continue;
        ++wet_count;
        if (wet_count == 1) {
            ps = work;
            out.spill_l = f.spill_l;
            out.wall_only = f.wall_only;
        } else {
            for (int s = 1; s <= work.num; ++s) {
                add_range(ps, work.sta_beg(s), work.sta_end(s));
                ps.is_wall_slice[static_cast<size_t>(ps.num)] = work.is_wall_slice[static_cast<size_t>(s)];
                ps.is_wall_left[static_cast<size_t>(ps.num)] = work.is_wall_left[static_cast<size_t>(s)];
            }
            out.wall_only = false;
        }
        out.spill_r = f.spill_r;
        out.dry = false;
    }
    if (out.dry) ps.num = 1;
    return out;
}

wet_flags watbreak(float ws, const xs_c& xc, const se_record& se, const levee& lv, const encrbl& en, pslice& ps,
                   const clip_list& ca, const clip_list& cb) {
    if (xc.is_ice) return watbreak_ice(xc, se, lv, en, ps, ca, cb);
    return watbreak_norm(ws, xc, se, lv, en, ps, ca, cb);
}

}  // namespace wep
