// Elevation summary of a cross section (see xs_elev_summary.h).
//
// The lowest flow elevation of a stretch of ground is its ground raised to the
// levee elevation where a levee protects it and to the area elevation inside an
// ineffective flow area; the lowest wet elevation is the ground raised by levees only.
#include "state/xs_elev_summary.h"

#include <algorithm>

#include "services/table_search.h"
#include "state/clip_stretch.h"

namespace wep {

namespace {

// Finds the lowest and highest ground and the lowest flow and wet elevations of a section by
// narrowing it step by step. se_elmin runs se_elm for each station-elevation set, se_elm splits
// the section at the channel stations, se_elm1 cuts each region into unclipped pieces, and se_elm2
// scans a piece with se_elm3 adding the ground at the levees. Results merge through running minima
// and maxima that start at undefined and -undefined, so a region or piece without ground never
// wins. The break list is gathered separately and uses the lowest flow elevation as its lower
// bound.
int ineff_count(const xs_i& xs) { return std::clamp<int>(xs.ineff.num, 0, ineff_max); }

// Levees raise a value at station s.
float raise_by_levees(float v, float s, float lsta, float rsta, float lel, float rel) {
    // The levee station itself counts as protected. With lsta 100 and lel 20, a value of 12
    // becomes 20 at station 100 and stays 12 at 101. For an absent levee se_elm1 passes -undefined
    // as its elevation, which leaves the maximum unchanged.
    if (s <= lsta) v = std::max(v, lel);
    if (s >= rsta) v = std::max(v, rel);
    return v;
}

// One counted station: its ground g, flow value q and wet value w enter the results.
void count(elm_values& v, float g, float q, float w) {
    v.el_min_q = std::min(v.el_min_q, q);
    v.el_min_w = std::min(v.el_min_w, w);
    v.el_min = std::min(v.el_min, g);
    v.el_max = std::max(v.el_max, g);
}

// Break list inside the open band (lo, hi).
void breaks_in_band(const xs_i& xs, float lo, float hi, break_list& out) {
    // Room for two levees and ineff_max areas. ineff_count clamps the area count to ineff_max, so
    // take needs no check of its own before it writes.
    float cand[2 + ineff_max];
    int nc = 0;
    auto take = [&](float e) {
        // Both ends are open: a break equal to lo or hi is left out.
        if (lo < e && e < hi) cand[nc++] = e;
    };
    if (xs.levee.is_l && xs.levee.el_l <= 3.0e38f) take(xs.levee.el_l);
    if (xs.levee.is_r && xs.levee.el_r <= 3.0e38f) take(xs.levee.el_r);
    if (xs.ineff.is_on) {
        for (int k = 1; k <= ineff_count(xs); ++k) {
            const float e = xs.ineff.el(k);
            // Permanent areas give no break, and an elevation near plus or minus undefined counts
            // as not set.
            if (e > -3.0e38f && e < 3.0e38f && !xs.ineff.is_perm(k)) take(e);
        }
    }
    int m = 0;
    // The count is taken from sort through m rather than from nc, because the list is meant to
    // hold distinct elevations.
    sort(cand, nc, out.el.data(), m);
    out.num = m;
}

}  // namespace

// Supplies the unraised ground on the channel side of each levee. se_elm2 raises the point at a
// levee station to the levee elevation, so without this step low ground that starts right at the
// levee would be missed: with flat ground at 10 and a levee of 20 at station 100, the point at 100
// counts as 20, yet the ground just inside is 10.
void se_elm3(const xs_i& xs, float s1, float s2, float lsta, float rsta, float lel, float rel, float& el_min_q,
             float& el_min_w) {
    const bool on = xs.ineff.is_on;
    const int ni = ineff_count(xs);
    // The left levee belongs to the piece that continues to its right, so lsta may equal s1 but
    // not s2. The right levee below mirrors this.
    if (s1 <= lsta && lsta < s2) {
        const float g = seintr_r(xs.se, lsta).y;
        float q = g;
        if (on) {
            for (int k = 1; k <= ni; ++k) {
                // An area that ends exactly at lsta does not reach the channel side and is passed
                // over. Inside an area the flow value takes the highest of ground, levee and area:
                // ground 10, levee 18 and area 15 give 18, while the wet value stays 10.
                if (xs.ineff.sta_beg(k) <= lsta && lsta < xs.ineff.sta_end(k)) {
                    q = std::max({q, lel, xs.ineff.el(k)});
                    break;
                }
            }
        }
        el_min_q = std::min(el_min_q, q);
        el_min_w = std::min(el_min_w, g);
    }
    if (s1 < rsta && rsta <= s2) {
        const float g = seintr(xs.se, rsta).y;
        float q = g;
        if (on) {
            for (int k = 1; k <= ni; ++k) {
                if (xs.ineff.sta_beg(k) < rsta && rsta <= xs.ineff.sta_end(k)) {
                    q = std::max({q, rel, xs.ineff.el(k)});
                    break;
                }
            }
        }
        el_min_q = std::min(el_min_q, q);
        el_min_w = std::min(el_min_w, g);
    }
}

void se_elm2(const xs_i& xs, float s1, float s2, int region, float lsta, float rsta, float lel, float rel,
             elm_values& v) {
    const se_record& se = xs.se;
    const int n = se.num;
    // Ground at the piece start, past a wall rising there.
    const se_at a1 = seintr(se, s1);
    float y1 = a1.y;
    int j1 = a1.next;
    // Entered only when the next point at s1 is higher. Points (50, 5) and (50, 12) then give y1 =
    // 12, because the foot of the wall lies outside a piece that starts at 50. After a drop, j1
    // stays on the lower point so that the scan below still counts it.
    if (a1.on_point && j1 <= n && se.sta(j1) == s1 && se.el(j1) > y1) {
        while (j1 <= n && se.sta(j1) == s1) {
            y1 = se.el(j1);
            ++j1;
        }
    }
    // Ground at the piece end and the last point to visit.
    const se_at a2 = region == 2 ? seintr(se, s2) : seintr_r(se, s2);
    const float y2 = a2.y;
    int j2;
    if (a2.on_point) {
        j2 = a2.next - 1;
    } else {
        j2 = region == 2 ? a2.next - 1 : a2.next;
    }

    // Separate copies keep y1 and y2 as plain ground for el_min and el_max, while the q and w
    // copies are raised.
    float y1q = y1, y1w = y1, y2q = y2, y2w = y2;
    se_elm3(xs, s1, s2, lsta, rsta, lel, rel, v.el_min_q, v.el_min_w);

    const bool on = xs.ineff.is_on;
    const int ni = ineff_count(xs);
    auto beg = [&xs](int k) { return xs.ineff.sta_beg(k); };
    auto end = [&xs](int k) { return xs.ineff.sta_end(k); };
    auto elv = [&xs](int k) { return xs.ineff.el(k); };
    if (on) {
        // The search stops at the first area that ends at or after s1, so areas must be in
        // ascending station order. With areas 0 to 50 and 80 to 120 and s1 = 60, the second is
        // found but starts later, and y1q stays unraised. The loop for s2 does the same from the
        // last area backwards.
        for (int k = 1; k <= ni; ++k) {
            if (end(k) >= s1) {
                if (s1 >= beg(k)) y1q = std::max(y1q, elv(k));
                break;
            }
        }
        for (int k = ni; k >= 1; --k) {
            if (beg(k) <= s2) {
                if (end(k) >= s2) y2q = std::max(y2q, elv(k));
                break;
            }
        }
    }
    y1q = raise_by_levees(y1q, s1, lsta, rsta, lel, rel);
    y1w = raise_by_levees(y1w, s1, lsta, rsta, lel, rel);
    y2q = raise_by_levees(y2q, s2, lsta, rsta, lel, rel);
    y2w = raise_by_levees(y2w, s2, lsta, rsta, lel, rel);
    v.el_min_q = std::min({v.el_min_q, y1q, y2q});
    v.el_min_w = std::min({v.el_min_w, y1w, y2w});
    v.el_min = std::min({v.el_min, y1, y2});
    v.el_max = std::max({v.el_max, y1, y2});

    // Boundaries of area k inside the piece. strict: a boundary at s1 or s2 is not
    // counted; otherwise it is counted and its flow value raised to the area elevation.
    auto count_bounds = [&](int k, bool strict) {
        const float sb = beg(k);
        if (sb >= s1 && sb <= s2) {
            const float g = seintr(se, sb).y;
            float q = g;
            // Where the previous area reaches this boundary, flow starts at the lower of the two
            // elevations: ground 10 with areas at 15 and 18 gives 15. Without a neighbour the
            // boundary counts as open ground.
            if (k > 1 && end(k - 1) >= sb) q = std::max(g, std::min(elv(k - 1), elv(k)));
            if (!strict && (sb == s1 || sb == s2)) q = std::max(q, elv(k));
            q = raise_by_levees(q, sb, lsta, rsta, lel, rel);
            const float w = raise_by_levees(g, sb, lsta, rsta, lel, rel);
            // Testing only s1 is enough here. The strict call is made only when beg(k) < s2 and
            // end(k) > s1, so a start at s2 or an end at s1 cannot occur in it.
            if (!strict || sb > s1) count(v, g, q, w);
        }
        const float sn = end(k);
        if (sn >= s1 && sn <= s2) {
            const float g = seintr(se, sn).y;
            float q = g;
            if (k < ni && beg(k + 1) <= sn) q = std::max(g, std::min(elv(k), elv(k + 1)));
            if (!strict && (sn == s1 || sn == s2)) q = std::max(q, elv(k));
            q = raise_by_levees(q, sn, lsta, rsta, lel, rel);
            const float w = raise_by_levees(g, sn, lsta, rsta, lel, rel);
            if (!strict || sn < s2) count(v, g, q, w);
        }
    };

    int cur = 0;  // current ineffective area (0: none)
    if (on) {
        // The current area is the first that ends beyond s1. If it starts at or after s2, no area
        // touches the inside of the piece and cur stays 0.
        for (int k = 1; k <= ni; ++k) {
            if (end(k) > s1) {
                if (beg(k) < s2) {
                    cur = k;
                    count_bounds(k, true);
                }
                break;
            }
        }
    }
    // The bounds keep j inside the table when j1 or j2 falls outside it. Stations ascend, so cur
    // only moves forward during the scan.
    for (int j = std::max(j1, 1); j <= std::min(j2, n); ++j) {
        const float s = se.sta(j), g = se.el(j);
        float q = raise_by_levees(g, s, lsta, rsta, lel, rel);
        const float w = q;
        // Several areas can lie between two neighbouring points. With points at 100 and 200 and
        // areas 110 to 120 and 130 to 140, the step to 200 leaves the first area, counts the
        // boundaries of the second, then sets cur to 0.
        while (cur != 0 && s > end(cur)) {
            cur = cur < ni ? cur + 1 : 0;
            if (cur != 0) count_bounds(cur, false);
        }
        if (cur != 0 && s >= beg(cur) && s <= end(cur)) q = std::max(q, elv(cur));
        count(v, g, q, w);
    }
}

elm_values se_elm1(const xs_i& xs, float lo, float hi, int region, bool& is_raised) {
    elm_values v;
    is_raised = false;
    const se_record& se = xs.se;
    if (se.num < 1) return v;
    const float first = se.sta(1), last = se.sta(se.num);
    float start = std::max(lo, first), end = std::min(hi, last);
    // A region wholly outside the profile returns the start values, which do not affect the
    // totals.
    if (start > last || first > end) return v;
    if (xs.encrbl.is_sta) {
        if (xs.encrbl.is_sta_l) start = std::max(start, xs.encrbl.sta_l);
        if (xs.encrbl.is_sta_r) end = std::min(end, xs.encrbl.sta_r);
    }
    const bool clipped = xs.clip.is_on || xs.clip_b.is_on;
    // undefined stands for no further clipped stretch, so the minimum with end below leaves end in
    // place.
    float next_start = undefined, next_end = undefined;
    float piece_end = end;
    if (clipped) {
        // A start inside a clipped stretch moves to its far edge, and an end inside one moves back
        // likewise. With limits 0 to 100 and a stretch 40 to 60, the first piece is 0 to 40 and
        // the loop then takes 60 to 100.
        const clip_hit h = cl_st_ch(xs.clip, xs.clip_b, start, +1);
        if (h.clipped) start = h.far_edge;
        next_start = h.next_start;
        next_end = h.next_end;
        const clip_hit hb = cl_st_ch(xs.clip, xs.clip_b, end, -1);
        if (hb.clipped) end = hb.far_edge;
        piece_end = std::min(end, next_start);
    }
    if (!(start < piece_end)) return v;

    // For an absent levee the station lies beyond the ground and the elevation is -undefined, so
    // the levee tests in se_elm2 and se_elm3 need no presence flag.
    const float lsta = xs.levee.is_l ? xs.levee.sta_l : -undefined;
    const float lel = xs.levee.is_l ? xs.levee.el_l : -undefined;
    const float rsta = xs.levee.is_r ? xs.levee.sta_r : undefined;
    const float rel = xs.levee.is_r ? xs.levee.el_r : -undefined;

    float s1 = start, s2 = piece_end;
    // The guard ends the loop after at most 2 * clip_max + 3 passes, whatever the clip lists hold.
    for (int guard = 0; guard <= 2 * clip_max + 2; ++guard) {
        if (s1 < s2) {
            elm_values p;
            se_elm2(xs, s1, s2, region, lsta, rsta, lel, rel, p);
            v.el_min = std::min(v.el_min, p.el_min);
            v.el_min_q = std::min(v.el_min_q, p.el_min_q);
            // v.el_min_q must be updated first, since it also caps the wet value and so keeps it
            // from exceeding the flow value.
            v.el_min_w = std::min({v.el_min_w, v.el_min_q, p.el_min_w});
            v.el_max = std::max(v.el_max, p.el_max);
        }
        if (!clipped || s2 >= end || next_end >= end) break;
        // The next piece starts at the end of the stretch that starts at s2.
        float at = s2;
        clip_hit h = cl_st_ch(xs.clip, xs.clip_b, at, +1);
        // A clipped remainder of 0.01 or less is stepped over and the lookup repeated: from 40
        // with a far edge at 40.005, the search goes on at 40.01.
        while (h.clipped && h.far_edge - at <= 0.01f && at < end) {
            at += 0.01f;
            h = cl_st_ch(xs.clip, xs.clip_b, at, +1);
        }
        const float new_s1 = h.clipped ? h.far_edge : at;
        // A piece that does not start further right than the last one ends the walk.
        if (!(new_s1 > s1)) break;
        s1 = new_s1;
        next_start = h.next_start;
        next_end = h.next_end;
        s2 = std::min(next_start, end);
        if (s1 >= end) break;
    }
    is_raised = v.el_min_q > v.el_min;
    return v;
}

void se_elm(const xs_i& xs, float ls, float rs, region5& max_t, region5& min_t, region5& min_q, region5& min_q_ice,
            region5& min_wet, const region5& ice_thick) {
    max_t.fill(-undefined);
    min_t.fill(undefined);
    min_q.fill(undefined);
    min_q_ice.fill(undefined);
    min_wet.fill(undefined);
    const float cl = xs.chst_l, cr = xs.chst_r;
    auto region = [&](int r, float lo, float hi) {
        bool raised = false;
        const elm_values v = se_elm1(xs, lo, hi, r, raised);
        max_t(r) = v.el_max;
        min_t(r) = v.el_min;
        min_q(r) = v.el_min_q;
        min_wet(r) = v.el_min_w;
        // Copied before the ice is added, so min_q_ice is the value without it. A flow elevation
        // of 10 under ice 1.5 thick gives min_q_ice 10 and min_q 11.51; without ice min_q is still
        // 0.01 higher.
        min_q_ice(r) = min_q(r);
        min_q(r) = min_q(r) + (ice_thick(r) + 0.01f);
    };
    // Each region is cut to [ls, rs] and skipped when nothing of it remains, which leaves its
    // start values in the arrays. Limits 0 to 100 with channel stations 40 and 60 give 0 to 40, 40
    // to 60 and 60 to 100.
    if (cl > ls) region(2, ls, std::min(cl, rs));
    if (cr > ls && rs > cl) region(3, std::max(ls, cl), std::min(cr, rs));
    if (rs > cr) region(4, std::max(cr, ls), rs);
    for (region5* a : {&min_t, &min_q, &min_q_ice, &min_wet}) {
        (*a)(5) = std::min((*a)(2), (*a)(4));
        (*a)(1) = std::min({(*a)(2), (*a)(3), (*a)(4)});
    }
    max_t(5) = std::max(max_t(2), max_t(4));
    max_t(1) = std::max({max_t(2), max_t(3), max_t(4)});
}

bool se_elmin(xs_i& xs, float lim_l, float lim_r, elmin& out) {
    elmin s = out;  // positions 11 and 12 are not written here
    auto w = [&s](int k) -> float& { return s.w(k); };
    region5 ice;
    ice.fill(0.0f);
    if (xs.ice.is_ice) {
        // Ice positions 1 to 3 belong to regions 2 to 4.
        for (int r = 2; r <= 4; ++r)
            if (xs.ice.is_thick(r - 1)) ice(r) = xs.ice.thick(r - 1);
    }
    region5 mx, mn, mq, mqi, mw;
    // Worked out again for each set, because the sets may begin and end at different stations.
    auto limits = [&xs, lim_l, lim_r](float& ls, float& rs) {
        ls = xs.se.num >= 1 ? std::max(xs.se.sta(1), lim_l) : lim_l;
        rs = xs.se.num >= 1 ? std::min(xs.se.sta(xs.se.num), lim_r) : lim_r;
    };
    float ls, rs;
    if (xs.num_se <= 1) {
        limits(ls, rs);
        se_elm(xs, ls, rs, mx, mn, mq, mqi, mw, ice);
        w(elpos::el_min) = mn(1);
        w(elpos::el_max_1) = mx(1);
        w(elpos::el_max) = mx(1);
        w(elpos::el_min_q) = mq(1);
        w(elpos::el_min_q_ice_1) = mqi(1);
        for (int r = 1; r <= 5; ++r) w(elpos::min_q_tlmrv + r - 1) = mq(r);
    } else {
        const int nsets = std::min<int>(xs.num_se, 3);
        xs.se_set(1) = xs.se;  // slot 1 holds the working profile while the sets are visited
        for (int r = 1; r <= 5; ++r) w(elpos::min_q_tlmrv + r - 1) = undefined;
        float hi_run = -undefined, ch_run = undefined;
        // Counts down so that set 1 comes last: mn, mx, mq and mw still hold its values when they
        // are used after the loop.
        for (int k = nsets; k >= 1; --k) {
            xs.se = xs.se_set(k);
            limits(ls, rs);
            if (k == 3) {
                // Set 3 is evaluated without clip list A, while list B stays in force.
                const bool was_on = xs.clip.is_on;
                xs.clip.is_on = false;
                se_elm(xs, ls, rs, mx, mn, mq, mqi, mw, ice);
                xs.clip.is_on = was_on;
            } else {
                se_elm(xs, ls, rs, mx, mn, mq, mqi, mw, ice);
            }
            // Set k goes k - 1 places after the position for set 1, so set 3 fills positions 3, 8,
            // 15 and 18.
            w(elpos::el_min + k - 1) = mn(1);
            w(elpos::el_max_1 + k - 1) = mx(1);
            w(elpos::el_min_q + k - 1) = mq(1);
            w(elpos::el_min_q_ice_1 + k - 1) = mqi(1);
            for (int r = 1; r <= 5; ++r) {
                float& t = w(elpos::min_q_tlmrv + r - 1);
                t = std::min(t, mq(r));
            }
            hi_run = std::max(hi_run, mx(1));
            ch_run = std::min(ch_run, mn(3));
        }
        w(elpos::el_max) = hi_run;
        // When set 1 has no channel ground, the lowest channel ground of the visited sets stands
        // in.
        if (mn(3) >= 1.0e38f) mn(3) = ch_run;
        xs.se = xs.se_set(1);
    }
    for (int r = 1; r <= 5; ++r) w(elpos::min_wet_tlmrv + r - 1) = mw(r);
    w(elpos::el_min_ch) = mn(3);
    w(elpos::el_max_ch) = mx(3);
    const bool result = mq(1) > mw(1);
    // These copies must come before the pilot channel lowers the three values.
    w(elpos::el_min_org) = w(elpos::el_min);
    w(elpos::el_min_ch_org) = w(elpos::el_min_ch);
    w(elpos::el_min_q_org) = w(elpos::el_min_q);

    // The pilot channel counts only when the requested stations overlap the main channel, and it
    // can lower the minima but not raise them.
    if (xs.pilot.is_pilot && xs.chst_r > lim_l && lim_r > xs.chst_l) {
        const float floor = xs.pilot.is_el_2 ? xs.pilot.el_2 : xs.pilot.el;
        w(elpos::el_min) = std::min(w(elpos::el_min), floor);
        w(elpos::el_min_ch) = std::min(w(elpos::el_min_ch), floor);
        w(elpos::el_min_q) = std::min(w(elpos::el_min_q), floor);
    }

    w(elpos::el_max_any) = w(elpos::el_max);
    if (!xs_is_skip_wsbreaks(xs)) {
        break_list bl;
        // Reads the new el_min_q from s, after any pilot channel has lowered it. wsbreaks would
        // read the one stored in xs.elmin, which may not be updated yet.
        breaks_in_band(xs, w(elpos::el_min_q), undefined, bl);
        if (bl.num > 0) w(elpos::el_max_any) = std::max(w(elpos::el_max_any), bl.el(bl.num));
    }
    // The caller's record is replaced only here, and positions not written above keep the values
    // it came in with.
    out = s;
    return result;
}

void wsbreaks(const xs_i& xs, float upper, float lower, bool use_limits, break_list& out) {
    if (use_limits) {
        breaks_in_band(xs, lower, upper, out);
    } else {
        // Without limits the stored summary sets the lower bound, so se_elmin must have filled
        // xs.elmin beforehand.
        breaks_in_band(xs, xs.elmin.w(elpos::el_min_q), undefined, out);
    }
}

bool xs_is_skip_wsbreaks(const xs_i& /*xs*/) { return false; }

}  // namespace wep
