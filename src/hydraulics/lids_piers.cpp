// Lidded sections, pier debris and pier blockage.
#include "hydraulics/lids_piers.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "core/state_reset.h"
#include "hydraulics/hydpar.h"
#include "state/se_clip.h"
#include "model_services/structure_tables.h"
#include "model_services/xs_elev_summary.h"

namespace wep {

// Rebuilds slice set 4 as the sum of the active sets 1 to 3. Set 4 must already hold its slice
// stations and count, since only its sums and ineffective flags are cleared here.
void p_add(slice_slots& s, const Fixed1<bool, 3>& is_active) {
    prop_slices& c = s.sl(4);
    for (int i = 1; i <= c.num; ++i) {
        c.area(i) = c.area_all(i) = c.wp(i) = c.mom(i) = 0.0f;
        c.is_ineff(i) = false;
    }
    for (int set = 1; set <= 3; ++set) {
        if (!is_active(set)) continue;
        const prop_slices& p = s.sl(set);
        // Set 2 takes area away, but its wetted perimeter and moment still add. With areas 100, 30
        // and 5 in sets 1, 2 and 3, the combined slice gets 75.
        const float sg = set == 2 ? -1.0f : 1.0f;
        int pos = 1;
        for (int i = 1; i <= p.num; ++i) {
            const float x = 0.5f * (p.sta_beg(i) + p.sta_end(i));
            // The search resumes from the last slice hit, which suits pieces in station order. It
            // restarts at 1 when the midpoint is not beyond the slice before pos, or when the last
            // search ran off the end.
            if (pos > c.num || (pos > 1 && c.sta_end(pos - 1) >= x)) pos = 1;
            while (pos <= c.num && c.sta_end(pos) < x) ++pos;
            // A piece whose midpoint lies right of the last combined slice is dropped.
            if (pos > c.num) continue;
            c.wp(pos) += p.wp(i);
            c.mom(pos) += p.mom(i);
            c.area(pos) += sg * p.area(i);
            c.area_all(pos) += sg * p.area_all(i);
            if (p.is_ineff(i)) c.is_ineff(pos) = true;
        }
    }
}

namespace {
// Slice stations of b as they were on entry: the first num are written before they are
// read, and nothing beyond (left uninitialised: this runs for every lidded section).
struct slice_stations {
    std::array<float, slice_max> beg, end;
    int num = 0;
    float& sta_beg(long j) {
        WEP_ARRAY_CHECK("slice stations", j, 1L, static_cast<long>(slice_max));
        return beg[static_cast<std::size_t>(j - 1)];
    }
    float& sta_end(long j) {
        WEP_ARRAY_CHECK("slice stations", j, 1L, static_cast<long>(slice_max));
        return end[static_cast<std::size_t>(j - 1)];
    }
};
}  // namespace

// Merges two station-ordered slice lists into r, with a winning where they overlap. b is rewritten
// with the merged list only when the two ranges overlap; the empty and disjoint branches leave it
// as it was.
void p_bot_rd(prop_slices& a, prop_slices& b, prop_slices& r) {
    // Appends rather than overwrites, so the target's count must be zeroed first. Slices past
    // slice_max are dropped silently.
    const auto copy_range = [](auto& src, int from, int to, auto& dst) {
        for (int i = from; i <= to && dst.num < slice_max; ++i) {
            ++dst.num;
            dst.sta_beg(dst.num) = src.sta_beg(i);
            dst.sta_end(dst.num) = src.sta_end(i);
        }
    };
    r.num = 0;
    if (a.num < 1) {
        copy_range(b, 1, b.num, r);
        return;
    }
    if (b.num < 1) {
        copy_range(a, 1, a.num, r);
        return;
    }
    const float la = a.sta_beg(1), ra = a.sta_end(a.num), lb = b.sta_beg(1), rb = b.sta_end(b.num);
    if (la >= rb) {
        copy_range(b, 1, b.num, r);
        copy_range(a, 1, a.num, r);
        return;
    }
    if (lb >= ra) {
        copy_range(a, 1, a.num, r);
        copy_range(b, 1, b.num, r);
        return;
    }
    // When b lies within the outer limits of a, a replaces it entirely, even where a has gaps.
    if (lb >= la && ra >= rb) {
        copy_range(a, 1, a.num, r);
        b.num = 0;
        copy_range(a, 1, a.num, b);
        return;
    }
    slice_stations old_b;
    copy_range(b, 1, b.num, old_b);
    // Keeps the part of b left of a. With a = 10-20 and b = 0-15, 15-30, the first slice is cut to
    // 0-10, a follows, and the second slice is trimmed below to 20-30.
    if (la > lb) {
        int k = 1;
        while (k <= old_b.num && old_b.sta_end(k) < la) ++k;
        int keep = k - 1;
        if (k <= old_b.num) {
            if (old_b.sta_end(k) == la) {
                keep = k;
            } else if (la > old_b.sta_beg(k)) {
                keep = k;
                copy_range(old_b, 1, k, r);
                r.sta_end(k) = la;
                // Marks the left part as already copied, so the plain copy below does not append
                // it twice.
                keep = -1;
            }
        }
        if (keep >= 0) copy_range(old_b, 1, keep, r);
    }
    copy_range(a, 1, a.num, r);
    int k = 1;
    while (k <= old_b.num && old_b.sta_end(k) < ra) ++k;
    if (k <= old_b.num && old_b.sta_end(k) == ra) ++k;
    const int first = r.num + 1;
    copy_range(old_b, k, old_b.num, r);
    // The first slice kept from the right part may start inside a, so its beginning moves to the
    // end of a. The count test covers the case where nothing was appended.
    if (first <= r.num && r.sta_beg(first) < ra) r.sta_beg(first) = ra;
    b.num = 0;
    copy_range(r, 1, r.num, b);
}

// Tells whether slice np ends at a wetted vertical wall on the given side. Stations are compared
// exactly, so the slice limit must carry the same float value as the ground points and the ksl
// limit.
bool ps_vrt_c(float ws, const se_line& se, const kslice& ksl, const prop_slices& sl, int np, bool is_left) {
    const float x = is_left ? sl.sta_beg(np) : sl.sta_end(np);
    int i = 1;
    while (i <= se.num && se.sta(i) < x) ++i;
    if (i >= se.num || se.sta(i) != x || se.sta(i + 1) != x) return false;
    int j = i + 1;
    while (j < se.num && se.sta(j + 1) == x) ++j;
    const float y1 = se.el(i), y2 = se.el(j);
    if (y1 == y2) return false;
    bool on_ksl = false;
    for (int k = 1; k <= ksl.num && !on_ksl; ++k) on_ksl = ksl.sta_beg(k) == x || ksl.sta_end(k) == x;
    if (!on_ksl) return false;
    // The surface must be above the foot and no higher than the top: for a wall from 10 to 20, 10
    // fails, 20 passes and 21 fails.
    if (!(std::min(y1, y2) < ws && ws <= std::max(y1, y2))) return false;
    // A neighbouring slice that touches this one means the limit is interior, so no wall is
    // reported.
    if (is_left) return np == 1 || sl.sta_beg(np) > sl.sta_end(np - 1);
    return np == sl.num || sl.sta_beg(np + 1) > sl.sta_end(np);
}

// Flags the zero-width slices and inserts new ones where ps_vrt_c finds a wall. sl.num grows
// during the walk, so np must step over each inserted slice.
void ps_vrt(float ws, const se_line& se, const kslice& ksl, prop_slices& sl) {
    const auto wall = [&](int s) -> bool& { return sl.is_wall_slice[static_cast<std::size_t>(s)]; };
    const auto wall_b = [&](int s) -> bool& { return sl.is_wall_left[static_cast<std::size_t>(s)]; };
    int np = 1;
    while (np <= sl.num && np < slice_max) {
        wall(np) = false;
        wall_b(np) = false;
        if (sl.sta_beg(np) == sl.sta_end(np)) {
            wall(np) = true;
            int i = 1;
            while (i <= se.num && se.sta(i) < sl.sta_beg(np)) ++i;
            // For a slice that already has zero width, ground falling to the right between the
            // first two points at that station marks a left wall.
            if (i < se.num && se.sta(i) == sl.sta_beg(np)) wall_b(np) = se.el(i) > se.el(i + 1);
        } else {
            if (ps_vrt_c(ws, se, ksl, sl, np, true) && sl.num < slice_max - 1) {
                int count = sl.num;
                new_sl(sl, count, np, sl.sta_beg(np));
                sl.num = count;
                wall(np) = true;
                wall_b(np) = true;
                // The wall now occupies np and the real slice has moved to np + 1, so step onto it
                // before testing its right end.
                ++np;
                wall(np) = false;
                wall_b(np) = false;
            }
            if (ps_vrt_c(ws, se, ksl, sl, np, false) && sl.num < slice_max - 1) {
                int count = sl.num;
                const float x = sl.sta_end(np);
                new_sl(sl, count, np, x);
                sl.num = count;
                // new_sl split slice np at its own end: np keeps the slice, np + 1 is the wall.
                wall(np) = false;
                ++np;
                sl.sta_beg(np) = sl.sta_end(np) = x;
                wall(np) = true;
                wall_b(np) = false;
            }
        }
        ++np;
    }
}

// Traces the underside of the debris rafts from left to right, returning to elmax between them.
// Rafts must be in station order, because only neighbours are checked for overlap.
void p_d_lid(float ws, float elmax, const p_debris_set& deb, const se_line& set2, se_line& out) {
    out.num = 0;
    const auto add = [&](float s, float e) {
        if (out.num >= se_line_max) return;
        ++out.num;
        out.sta(out.num) = s;
        out.el(out.num) = e;
    };
    const int n = deb.num;
    if (set2.num < 1) return;
    const float s0 = set2.sta(1), sn = set2.sta(set2.num);
    // Raft limits and bottoms, adjusted for overlaps.
    Fixed1<float, pier_max> ls, rs, bt;
    for (int i = 1; i <= n; ++i) {
        // The stored value is halved, so it acts as the full raft width: 20 at station 100 covers
        // 90 to 110.
        const float w = deb.half_width(i) / 2.0f;
        ls(i) = deb.sta(i) - w;
        rs(i) = deb.sta(i) + w;
        // The raft hangs val_2 below the lower of ws and el_gr, but not below el_beg. With ws 50,
        // el_gr 45, val_2 8 and el_beg 40, 37 is raised to 40.
        bt(i) = std::max(std::min(ws, deb.el_gr(i)) - deb.val_2(i), deb.el_beg(i));
    }
    add(s0, elmax);
    bool skip_left = false;
    // A raft reaching past the left end starts at s0, and its usual left-side points are skipped
    // in the loop.
    if (n >= 1 && s0 >= ls(1)) {
        add(s0, bt(1));
        skip_left = true;
    }
    for (int i = 1; i <= n; ++i) {
        bool merge_prev = false;
        if (i > 1 && rs(i - 1) >= ls(i)) merge_prev = true;
        bool overlap_next = i < n && rs(i) >= ls(i + 1);
        bool merge_next = false;
        if (overlap_next) {
            // The lower raft keeps its width and the higher one is cut back to meet it. The limits
            // then coincide, so the >= test for the next raft still sees them as joined. Equal
            // bottoms merge with no points between.
            if (bt(i + 1) > bt(i)) ls(i + 1) = rs(i);
            else if (bt(i + 1) < bt(i)) rs(i) = ls(i + 1);
            else merge_next = true;
        }
        if (!merge_prev && !(i == 1 && skip_left)) add(ls(i), elmax);
        if (!(i == 1 && skip_left) && !(merge_prev && bt(i - 1) == bt(i))) add(ls(i), bt(i));
        const bool last_to_end = i == n && rs(i) >= sn;
        if (!merge_next && !last_to_end) add(rs(i), bt(i));
        if (!overlap_next && !last_to_end) add(rs(i), elmax);
        if (last_to_end) add(sn, bt(i));
    }
    add(sn, elmax);
}

// When the surface is below the lowest raft bottom, work is left untouched, so it holds the
// modified section only if this test passes.
void p_debris(float ws, const xs_i& src, xs_i& work) {
    if (src.p_debris.el_beg_min > ws) return;
    work = src;
    const float elmax = el_max_se(src, 2) + 1.0f;
    // Both lines are written whole (count and points) before they are read.
    se_line outline;
    se_line env;
    p_d_lid(ws, elmax, src.p_debris, src.se_set(2), outline);
    linehigh(work.se_set(2), outline, false, env);
    work.se_set(2) = env;
    lineclip(work.se_set(1), work.se_set(2), work.clip);
    linehigh(work.se_set(1), outline, false, env);
    work.se_set(1) = env;
    work.se = env;
    // The ground line has changed, so the minimum elevation is taken again over the whole station
    // range.
    se_elmin(work, -1.0e38f, 1.0e38f, work.elmin);
}

namespace {
xs_o p_area_o;  // reused between calls (the record is large); a reset gives a fresh one
WEP_KEEP_INITIAL(p_area_o);
}  // namespace

// Gives the area and static moment taken up by the piers, from the table if the section has one,
// otherwise as the difference between two property computations.
pier_block p_area(float ws, xs_i& with_piers, xs_i& without_piers) {
    pier_block b;
    if (with_piers.is_p_tab) {
        const pier_values v = t_p_get(ws, with_piers.ip_tab);
        b.area = v.area;
        b.m_static = v.p_static;
        return b;
    }
    xs_ctl xc;  // set afresh before each of the two computations
    xs_o* o = &p_area_o;
    u_xs_c(xc);
    xc.method = 4;
    // Both computations use the same capped level, so their difference comes from the sections
    // alone.
    const float w = std::min(ws, el_max_se(with_piers, 2));
    hydpar(w, 1.0f, with_piers, xc, *o);
    // Saved now because the second hydpar call writes into the same shared record. With 460 here
    // and 500 without piers, the blocked area is 40.
    const float a_with = o->hp.area(1), m_with = o->m_static;
    u_xs_c(xc);
    xc.method = 4;
    hydpar(w, 1.0f, without_piers, xc, *o);
    b.area = o->hp.area(1) - a_with;
    b.m_static = o->m_static - m_with;
    return b;
}

}  // namespace wep
