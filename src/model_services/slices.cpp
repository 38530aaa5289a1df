// Slice-list operations and region sums (see slices.h).
#include "model_services/slices.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "services/mod_writ.h"
#include "services/table_search.h"
#include "model_services/ws_intersect.h"
#include "state/mod_data.h"

namespace wep {

namespace {

// Splits the slice that holds x strictly inside it.
void split_at(pslice& ps, int& count, float x) {
    int c = 1;
    bool exact = false;
    // The end stations must ascend for this search. For slices 0 to 10 and 20 to 30, x = 25 splits
    // the second, x = 10 is already an end, and x = 15 lies in the gap, where the start test below
    // turns it away.
    findct(ps.sta_end.data(), count, x, c, exact);
    if (c <= count && !exact && x > ps.sta_beg(c)) new_sl(ps, count, c, x);
}

// Removes slice s; the following slices move down.
void remove_slice(pslice& ps, int& count, int s) {
    // Runs upward so that each entry is read before it is overwritten. Flag element 0, which
    // describes the section ends, stays in place.
    for (int k = s; k < count; ++k) {
        ps.sta_beg(k) = ps.sta_beg(k + 1);
        ps.sta_end(k) = ps.sta_end(k + 1);
        ps.area(k) = ps.area(k + 1);
        ps.is_wall_slice[static_cast<size_t>(k)] = ps.is_wall_slice[static_cast<size_t>(k + 1)];
        ps.is_wall_left[static_cast<size_t>(k)] = ps.is_wall_left[static_cast<size_t>(k + 1)];
    }
    --count;
}

// The end station alone decides, so a slice is never shared between regions: with banks at 100 and
// 200, a slice from 90 to 100 is left overbank and one from 95 to 105 is main channel.
int region_of(float sta_end, float chst_l, float chst_r) {
    if (sta_end <= chst_l) return 2;
    if (sta_end <= chst_r) return 3;
    return 4;
}

// Manning conveyance of a slice without its roughness: mann_coef A^(5/3) / P^(2/3).
float n_free_conveyance(float a, float p) {
    // Keeps tiny perimeters out of the division; in the negated form a NaN also yields zero. With
    // a = 8 and p = 8 the result is 8 times mann_coef, since 32 is divided by 4.
    if (!(p > 0.1f && a > 0.0f)) return 0.0f;
    return mod_data::mann_coef * std::pow(a, 5.0f / 3.0f) / std::pow(p, 2.0f / 3.0f);
}

}  // namespace

void sl_break(pslice& ps, int& count, const float* table, int n, int stride) {
    // A split at the station of the split just made does nothing: that station is a slice
    // end now (the ends stay in order), or the slices are as the first call found them.
    // Neighbouring entries often share a station (a slice's end is the next one's start),
    // and a table read with stride 0 gives each station twice: each is split at once.
    bool has_last = false;
    float last = 0.0f;
    const auto split_once = [&](float x) {
        if (has_last && x == last) return;
        split_at(ps, count, x);
        last = x;
        has_last = true;
    };
    for (int i = 1; i <= n; ++i) {
        split_once(table[i - 1]);
        // The second column starts stride values after the first: with n = 3 and stride 20,
        // indexes 0 to 2 pair with 20 to 22. Each split may raise count, and the next search
        // already sees the new slices.
        split_once(table[i - 1 + stride]);
    }
}

void sl_ineff(float ws, const ineff& inf, const xs_c& xc, const se_record& se, bool is_lid, pslice& ps, int& count) {
    if (!inf.is_on || se.num < 1) return;
    const float ls = se.sta(1), rs = se.sta(se.num);
    for (int i = 1; i <= std::min<int>(inf.num, ineff_max); ++i) {
        const float s = inf.sta_beg(i), e = inf.sta_end(i), el = inf.el(i);
        // Areas that lie outside the ground stations, or only touch their ends, cause no split;
        // the others are cut back to the section on the next line.
        if (e <= ls || s >= rs) continue;
        float a = std::max(s, ls), b = std::min(e, rs);
        if (el < ws) {
            // An area whose elevation is below the water surface gets splits only when it is
            // permanent. At or above the water surface, both edges are used as they are.
            if (!inf.is_perm(i)) continue;
            // A permanent area under water: split where its elevation meets the ground inside it.
            if (seintr(se, a).y > el) {
                int idx = 0;
                const watint_result r = watint(el, xc, se, a, +1, is_lid, true, false, false, idx);
                if (!r.not_found) a = r.x;
            }
            if (seintr_r(se, b).y > el) {
                int idx = 0;
                const watint_result r = watint(el, xc, se, b, -1, is_lid, true, false, false, idx);
                if (!r.not_found) b = r.x;
            }
        }
        split_at(ps, count, a);
        split_at(ps, count, b);
    }
}

void sl_chk_v(float x, float ws, const se_record& se, bool is_left, pslice& ps, int& pos, int& count) {
    int l = 1, r = se.num;
    bool exact_l = false, exact_r = false;
    findct(se.sta.data(), se.num, x, l, exact_l);
    findct_r(se.sta.data(), se.num, x, r, exact_r);
    // Only a station matched by two different ground points is a vertical wall; otherwise the list
    // and pos are left unchanged.
    if (!(exact_l && exact_r && l < r)) return;
    if (!(ws > se.el(l) || ws > se.el(r))) return;
    if (count >= slice_max) {
        mod_writ::capacity_stop("Subroutine SL_CHK_V", " Too many slices: a cross section is divided into at most " +
                                                           std::to_string(slice_max) + " slices.");
    }
    shift_slices_up(ps, count, pos);
    ps.sta_beg(pos) = x;
    ps.sta_end(pos) = x;
    ps.area(pos) = 0.0f;
    ps.is_wall_slice[static_cast<size_t>(pos)] = true;
    ps.is_wall_left[static_cast<size_t>(pos)] = is_left;
    ++count;
    // The slice that stood at pos has moved up one place, so advancing pos keeps the caller on
    // that same slice and past the new wall.
    ++pos;
}

void sl_check(pslice& ps, int& count, float ws, const se_record& se, const clip_list& cl) {
    const int nc = std::min<int>(cl.num, clip_max);
    if (nc <= 0) return;
    const bool lid = ps.is_lid;
    int s = 1;
    while (s <= count) {
        const float sl = ps.sta_beg(s), sr = ps.sta_end(s);
        int c = 1;
        bool exact = false;
        // Finds the first stretch that can still reach this slice. One ending exactly at the slice
        // start removes nothing and is passed over on the next line; this also keeps a slice just
        // trimmed to a stretch's end from meeting that stretch again.
        findct(cl.sta_end.data(), nc, sl, c, exact);
        while (c <= nc && cl.sta_end(c) == sl) ++c;
        if (c > nc) break;
        const float cb = cl.sta_beg(c), ce = cl.sta_end(c);
        if (sr <= cb) {
            ++s;  // the slice ends before the stretch
        } else if (cb <= sl && ce >= sr) {
            // The next slice drops into place s, so s is not advanced here. In lid mode each wall
            // put in moves s past itself, which keeps the walls from being tested against the same
            // stretch.
            remove_slice(ps, count, s);
            if (lid) {
                if (cb == sl) sl_chk_v(sl, ws, se, true, ps, s, count);
                if (ce == sr) sl_chk_v(sr, ws, se, false, ps, s, count);
            }
            if (count == 0) break;
        } else if (sl >= cb) {
            // The stretch covers the left part of the slice. s stays on the remainder, because a
            // later stretch may cut it too.
            ps.sta_beg(s) = ce;
            if (lid && cb == sl) sl_chk_v(sl, ws, se, true, ps, s, count);
        } else if (ce >= sr) {
            ps.sta_end(s) = cb;
            // The wall belongs after the shortened slice, so it goes in at s + 1, and the walk
            // resumes beyond it.
            int next = s + 1;
            if (lid && ce == sr) sl_chk_v(sr, ws, se, false, ps, next, count);
            s = next;
        } else {
            // The stretch lies strictly inside, leaving a piece on each side; the right piece is
            // then tested against later stretches. A slice 0 to 100 with stretches 20 to 30 and 50
            // to 60 ends as 0 to 20, 30 to 50 and 60 to 100.
            new_sl(ps, count, s, cb);
            ps.sta_beg(s + 1) = ce;
            ++s;
        }
    }
}

void sl_combine(clip_list& a, const clip_list& b) {
    // The stretches of both lists, then their merge: fixed room for two full lists, so
    // nothing is allocated, and left uncleared (this runs for every property computation
    // under ice).
    std::array<stretch, 2 * clip_max> st, m;
    std::size_t ns = 0;
    for (int k = 1; k <= std::min<int>(a.num, clip_max); ++k) st[ns++] = {a.sta_beg(k), a.sta_end(k)};
    for (int k = 1; k <= std::min<int>(b.num, clip_max); ++k) st[ns++] = {b.sta_beg(k), b.sta_end(k)};
    // Stable insertion sort by start station (std::stable_sort would take a buffer per call).
    for (std::size_t i = 1; i < ns; ++i)
        for (std::size_t j = i; j > 0 && st[j].first < st[j - 1].first; --j) std::swap(st[j], st[j - 1]);
    const std::size_t nm = merge_stretches({st.data(), ns}, m.data());
    // The limit applies to the merged count, so two full lists are accepted when enough of their
    // stretches join. List a is rewritten only after this test.
    if (static_cast<int>(nm) > clip_max) {
        mod_writ::capacity_stop("Subroutine SL_COMBINE", " Too many clipped stretches: a clip-out list holds at most " +
                                                             std::to_string(clip_max) + " stretches.");
    }
    a.num = static_cast<int32_t>(nm);
    for (int k = 1; k <= a.num; ++k) {
        a.sta_beg(k) = m[static_cast<size_t>(k - 1)].first;
        a.sta_end(k) = m[static_cast<size_t>(k - 1)].second;
    }
}

void sumawp(const kslice& ks, region4& area, region4& wp, float chst_l, float chst_r) {
    area.fill(0.0f);
    wp.fill(0.0f);
    for (int s = 1; s <= std::min<int>(ks.num, slice_max); ++s) {
        const int r = region_of(ks.sta_end(s), chst_l, chst_r);
        area(r) += ks.area(s);
        wp(r) += ks.wp(s);
    }
    area(1) = area(2) + area(3) + area(4);
    wp(1) = wp(2) + wp(3) + wp(4);
}

void sumk(const kslice& ks, const xs_i& xs, float chst_l, float chst_r, region4& k, region4& n_eq) {
    // Only in this case is the main channel summed from its slices; otherwise the entry values of
    // k(3) and n_eq(3) are kept and its slices are skipped.
    const bool sub = xs.is_channel_subdivided && !xs.is_channel_composite;
    k(2) = k(4) = 0.0f;
    n_eq(2) = n_eq(4) = 0.0f;
    if (sub) k(3) = n_eq(3) = 0.0f;
    for (int s = 1; s <= std::min<int>(ks.num, slice_max); ++s) {
        const int r = region_of(ks.sta_end(s), chst_l, chst_r);
        if (r == 3 && !sub) continue;
        k(r) += ks.k(s);
        // Until the divisions below, n_eq holds sums of conveyance without roughness. Dividing
        // such a sum by the conveyance gives the equivalent n.
        n_eq(r) += n_free_conveyance(ks.area(s), ks.wp(s));
    }
    k(1) = k(2) + k(3) + k(4);
    // Must come before the regional divisions, while the overbank entries are still sums. A kept
    // n_eq(3) is already a roughness, so k(3) turns it back into a sum: 0.03 times 1000 plus a
    // left sum of 10 is 40, and over a total conveyance of 1200 that gives 0.0333.
    n_eq(1) = sub ? n_eq(2) + n_eq(3) + n_eq(4) : n_eq(3) * k(3) + n_eq(2) + n_eq(4);
    if (k(1) > 0.01f) n_eq(1) /= k(1);
    if (k(2) > 0.01f) n_eq(2) /= k(2);
    if (k(4) > 0.01f) n_eq(4) /= k(4);
    if (sub && k(3) > 0.01f) n_eq(3) /= k(3);
}

void sumaitw(bool is_set1, bool is_set2, bool is_set3, const prop_block& p1, const prop_block& p2,
             const prop_block& p3, prop_block& total) {
    for (int i = 1; i <= 4; ++i) total.w(i) = 0.0f;
    const int others[] = {5, 6, 7, 8, 9, 10, 11, 12, 33, 34};
    auto apply = [&](const prop_block& p, int sign, bool copy) {
        for (int i = 1; i <= 4; ++i) {
            // An undefined area counts as nothing instead of swamping the sum: areas of 120,
            // undefined and 30 in sets 1, 2 and 3 give 150.
            if (!(p.w(i) < 3.0e38f)) continue;
            total.w(i) = copy ? p.w(i) : total.w(i) + static_cast<float>(sign) * p.w(i);
        }
        for (int i : others) total.w(i) = copy ? p.w(i) : total.w(i) + static_cast<float>(sign) * p.w(i);
    };
    if (is_set1) apply(p1, +1, true);
    if (is_set2) apply(p2, -1, false);
    if (is_set3) apply(p3, +1, false);
    // An area that comes out zero or negative, such as 40 - 55, is marked undefined, so later
    // additions must test for that value.
    for (int i = 1; i <= 4; ++i)
        if (total.w(i) <= 0.0f) total.w(i) = undefined;
}

xstlmr_sums xstlmr(float alpha, region4& q, region4& area, region4& wp, region4& k, region4& vel, float& n_eq,
                   float ws, float base) {
    for (int r = 2; r <= 4; ++r) {
        // The upper limits catch regions already marked undefined, the lower ones those that are
        // practically dry.
        if (area(r) <= 1.0e-4f || k(r) <= 1.0e-4f || area(r) > 1.0e38f || k(r) > 1.0e38f) {
            area(r) = k(r) = wp(r) = q(r) = vel(r) = undefined;
        } else {
            // Flow is shared in proportion to conveyance: a region with 2500 of a total 10000 gets
            // 250 of a flow of 1000.
            q(r) = q(1) * k(r) / k(1);
            vel(r) = area(r) > 0.0f ? q(r) / area(r) : 0.0f;
        }
    }
    if (wp(1) > 0.0f && wp(1) < 1.0e38f && k(1) > 0.0f && k(1) < 1.0e38f) {
        // Manning's equation solved for n with the whole section's area, perimeter and conveyance;
        // it replaces the caller's n_eq, which stays as it was when the totals are unusable.
        n_eq = mod_data::mann_coef * std::pow(area(1), 5.0f / 3.0f) / std::pow(wp(1), 2.0f / 3.0f) / k(1);
    }
    // Velocity head of the whole section; a dry or undefined section has none.
    float head = 0.0f;
    if (area(1) > 0.0f && area(1) < 1.0e38f) {
        vel(1) = q(1) / area(1);
        // With alpha 1, flow 1000, area 250 and gravity 32.2, the velocity is 4 and the head 16 /
        // 64.4, about 0.248.
        head = alpha * q(1) * q(1) / (2.0f * mod_data::gravity * area(1) * area(1));
    } else {
        vel(1) = 0.0f;
    }
    return {ws + head, ws + head, base + head};
}

}  // namespace wep
