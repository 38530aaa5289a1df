// Station-elevation adjustment methods of a sediment cross section.
#include "sediment/bed_adjust_methods.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "core/markers.h"
#include "state/se_clip.h"
#include "model_services/xs_elev_summary.h"
#include "sediment/bed_adjust.h"
#include "sediment/bed_adjust_cut_line.h"
#include "sediment/movable_bed.h"
#include "sediment/se_line_points.h"
#include "sediment/sed_section_hydraulics.h"
#include "services/mod_writ.h"
#include "services/table_search.h"
#include "state/bridge_culvert_weir.h"
#include "state/mod_data.h"

namespace wep {

namespace {

// Removes point i of the line (the points to its right move one place left).
void se_remove_point(se_line& se, int i) {
    // The slot behind the new last point keeps its old values, so readers must stop at num. The
    // caller has to correct its own indices to the right of i.
    for (int k = i; k < se.num; ++k) {
        se.sta(k) = se.sta(k + 1);
        se.el(k) = se.el(k + 1);
    }
    --se.num;
}

// Block k of the working record: 1 the working line, 2 and 3 the stored sets 1 and 2.
se_line& xs_block(xs_i& xs, int k) { return k == 1 ? xs.se : xs.se_set(k - 1); }

// The volume hook of the control volume; a run without it cannot measure a change.
void adj_xsec_volume(const sed_t_mass_rec& tm, sed_xs& sx, bool is_new) {
    // An unconnected hook ends the run here, because every refill trial compares control-volume
    // volumes and would otherwise work with a value nobody computed.
    if (!bed_adjust_hooks::xsec_volume)
        mod_writ::error_stop({"Bed adjustment: the control-volume volume routine is not connected", ""});
    bed_adjust_hooks::xsec_volume(tm.nxs, tm.nxs_us, tm.nxs_ds, sx, is_new);
}

// The new areas become the section's previous areas.
void adj_areas_new_to_old(sed_xs& sx) {
    // The total and the four-part array move together; updating just one would leave the previous
    // areas inconsistent with each other.
    sx.area_max = sx.area_max_new;
    sx.area_max_a = sx.area_max_new_a;
}

// The control-volume measures of a section that the refill trials change and restore.
struct cv_measures {
    // A field that a trial overwrites must appear both here and in copy_cv_measures, otherwise it
    // keeps the last trial's value after the restore.
    float width_act_conv, width_act_out, width_inside_move, length_us, length_ds;
    float bed_area, bed_area_out, bed_area_inside, el_bed_min, el_bed_max;
    float area_max, area_max_new;
    Fixed1<float, 4> area_max_a, area_max_new_a;
    float vol_cv, vol_cv_new, bottom, eff_bottom;
};

// The measures of the section and of the saved record, in one list for both directions:
// copy(to, from).
template <class To, class From>
void copy_cv_measures(To& to, const From& from) {
    to.width_act_conv = from.width_act_conv;
    to.width_act_out = from.width_act_out;
    to.width_inside_move = from.width_inside_move;
    to.length_us = from.length_us;
    to.length_ds = from.length_ds;
    to.bed_area = from.bed_area;
    to.bed_area_out = from.bed_area_out;
    to.bed_area_inside = from.bed_area_inside;
    to.el_bed_min = from.el_bed_min;
    to.el_bed_max = from.el_bed_max;
    to.area_max = from.area_max;
    to.area_max_new = from.area_max_new;
    to.area_max_a = from.area_max_a;
    to.area_max_new_a = from.area_max_new_a;
    to.vol_cv = from.vol_cv;
    to.vol_cv_new = from.vol_cv_new;
    to.bottom = from.bottom;
    to.eff_bottom = from.eff_bottom;
}

cv_measures cv_save(const sed_xs& s) {
    cv_measures m;
    copy_cv_measures(m, s);
    return m;
}

void cv_restore(sed_xs& s, const cv_measures& m) { copy_cv_measures(s, m); }

}  // namespace

void sed_se_adj(const sed_t_ct& ct, const sed_i& set, const sed_c& c, sed_xs& sx, const sed_sta& st,
                sed_t_mass_rec& tm, float vert, float vol, xs_i& xs, xs_o& o) {
    // 1.
    if (vert == 0.0f) return;
    // 2.
    auto se = std::make_unique<se_line>(xs.se);
    const float wsel = c.wsel;
    const int32_t ns = xs.ns;
    // The span that moves is the overlap of the movable limits and the wetted stations. If the two
    // do not overlap, rs - ls is zero or negative and step 5 ends the adjustment.
    float ls = std::max(st.ls_sed, c.sta_wet_l);
    float rs = std::min(st.rs_sed, c.sta_wet_r);
    bool is_adjusted = false;
    // 3. Refill of a dredged cut.
    sed_node_dredge* tpl = nullptr;
    if (mod_sed::is_dredge && vert > 0.0f && ns >= 1 && ns <= mod_sed::sed_node_dredge_a.ubound() &&
        mod_sed::sed_node_dredge_a.allocated())
        tpl = &mod_sed::sed_node_dredge_a(ns);
    if (tpl && tpl->tmpl_state != 0) {
        sed_se_adj_template(ct, wsel, c, ls, rs, sx, st, tm, vert, vol, xs, o, *tpl);
        *se = xs.se;
        // Set even when the refill returned without a change, so the point method is never applied
        // on top of a refill.
        is_adjusted = true;
    } else if (vert > 0.0f && set.is_deposit_full_xsec) {
        // 4. The whole wetted width.
        ls = c.sta_wet_l;
        rs = c.sta_wet_r;
        if (set.is_deposit_by_area) {
            auto d = std::make_unique<Fixed1<float, se_line_max>>();
            sed_se_adj_area(wsel, ls, rs, vert, *se, *d);
            // Without the by-area setting the flag stays false, and the point method below runs
            // over the widened limits instead.
            is_adjusted = true;
        }
    }
    // 5.
    if (rs - ls <= 0.0f) return;
    // 6.
    if (!is_adjusted)
        sed_se_adj_se(wsel, c, ls, rs, st, sx.el_bed_min, vert, *se, sx.is_bottom_stop, set.is_deposit_full_xsec);
    // 7.
    xs.se = *se;
}

// Walks the points from ls to rs and shifts each eligible one by vert. Walls, which are two points
// at one station, go to sed_se_adj_wall as a unit unless the movable-station switch is on; then
// their points move one by one and points exactly on the limits move too.
void sed_se_adj_se(float wsel, const sed_c& c, float ls, float rs, const sed_sta& st, float el_floor, float vert,
                   se_line& se, bool& is_bottom_stop, bool is_deposit_full_xsec) {
    // 1.
    if (rs - ls <= 0.0f) return;
    const bool movable = mod_sed::is_sed_sta_movable;
    // 2.
    int n = se_first_at_or_beyond(se, ls);
    int nr = se_last_at_or_before(se, rs);
    while (n <= nr && n <= se.num) {
        const float x = se.sta(n);
        // 3. A vertical wall.
        if (n < nr && !movable && se.sta(n + 1) == x) {
            const bool lim_l = x == st.ls_sed, lim_r = x == st.rs_sed;
            sed_se_adj_wall(se, n, nr, x, wsel, el_floor, vert, c, st, lim_l || lim_r, lim_l, lim_r);
            // The wall routine may have removed a point, so the right index is searched again. It
            // leaves n on the wall's last remaining point, and the increment then steps past the
            // wall.
            nr = se_last_at_or_before(se, rs);
            ++n;
            continue;
        }
        // 4. Other points strictly inside the limits (limits included when movable).
        const bool inside = movable ? (ls <= x && x <= rs) : (ls < x && x < rs);
        // Only points below the water surface move; one at or above wsel is left alone by both
        // erosion and deposition.
        if (inside && wsel > se.el(n)) {
            const slice_class sc = pslice_sta_check(c, x);
            // Ineffective slices can fill but not erode: a negative vert leaves their points in
            // place.
            bool moves = sc.is_wet && !(sc.is_ineff && vert < 0.0f);
            // With several movable ranges a point must also lie in one of them, ends included.
            // Deposition over the full section skips this test.
            if (moves && st.is_multi_range && !(vert > 0.0f && is_deposit_full_xsec)) {
                bool in_seg = false;
                for (int k = 1; k <= std::min<int32_t>(st.num_mov_range, 6); ++k)
                    if (st.mov_range_a(1, k) <= x && x <= st.mov_range_a(2, k)) in_seg = true;
                moves = in_seg;
            }
            // The move is bounded by the water surface first and the floor last. With wsel 11 and
            // floor 5, a point at 10 raised by 2 stops at 11, and a point at 6 lowered by 3 stops
            // at 5.
            if (moves) se.el(n) = std::max(std::min(se.el(n) + vert, wsel), el_floor);
        }
        ++n;
    }
    // 5. Bottom-stop flag when the floor switch is off.
    if (!mod_sed::is_xsec_sed_bottom) {
        const int nl2 = std::max(se_last_at_or_before(se, ls), 1);
        const int nr2 = std::min(se_first_at_or_beyond(se, rs), se.num);
        float el_max = -undefined;
        for (int i = nl2; i <= nr2; ++i) el_max = std::max(el_max, se.el(i));
        // The test uses the highest point of the span, including the neighbours at or just outside
        // the limits, so the flag is set only once the whole span lies within the tolerance of the
        // floor.
        is_bottom_stop = el_max - el_floor <= mod_sed::sed_con.el_adj_tol;
    }
}

// Treats the wall as a low foot and a high top, decides separately whether each moves, and writes
// them back on their original sides. n and nr are the caller's loop indices and are changed here.
void sed_se_adj_wall(se_line& se, int& n, int& nr, float x, float wsel, float el_floor, float vert, const sed_c& c,
                     const sed_sta& /*st*/, bool is_limit, bool is_limit_l, bool is_limit_r) {
    // 1.
    const int l = n;
    const int r = std::max(se_last_at_or_before(se, x), l);
    const float y_l = se.el(l), y_r = se.el(r);
    float y_max = std::max(y_l, y_r), y_min = std::min(y_l, y_r);
    const bool facing_right = y_l > y_r;  // the bed steps down to the right
    // Set before any return, so the caller continues behind the wall even when nothing moves.
    n = r;
    // 2. A dry foot.
    if (y_min >= wsel) return;
    // 3. A wall at a limit whose low side lies outside the movable bed.
    if ((is_limit_l && !facing_right) || (is_limit_r && facing_right)) return;
    // 4.
    const slice_class sc = pslice_sta_check(c, x);
    if (!sc.is_wet) return;
    const bool ero_ineff = sc.is_ineff && vert < 0.0f;
    // 5. Which ends move.
    bool foot = false, top = false;
    // The top needs water above it and must not stand at a movable limit. At a limit only the foot
    // can move, so erosion makes the wall higher and deposition makes it lower.
    const bool top_ok = !is_limit && wsel > y_max;
    if (sc.is_wet_edge) {
        if (!ero_ineff) {
            // The foot lies on the low side of the wall, so it moves only if the wet slice is on
            // that same side.
            foot = facing_right ? sc.is_wet_r : sc.is_wet_l;
            top = top_ok;
        }
    } else if (ero_ineff) {
        if (sc.is_ineff_edge) {
            const bool ineff_top_side = facing_right ? sc.is_ineff_l : sc.is_ineff_r;
            const bool ineff_foot_side = facing_right ? sc.is_ineff_r : sc.is_ineff_l;
            if (ineff_top_side) foot = true;
            if (ineff_foot_side) top = top_ok;
        }
    } else {
        foot = true;
        top = top_ok;
    }
    // 6. The moves, bounded by the water surface or the floor.
    if (vert > 0.0f) {
        if (foot && y_min >= wsel) foot = false;
        if (top && y_max >= wsel) top = false;
        if (foot) y_min = std::min(y_min + vert, wsel);
        if (top) y_max = std::min(y_max + vert, wsel);
    } else {
        if (foot && y_min <= el_floor) foot = false;
        if (top && y_max <= el_floor) top = false;
        if (foot) y_min = std::max(y_min + vert, el_floor);
        if (top) y_max = std::max(y_max + vert, el_floor);
    }
    // 7.
    if (!foot && !top) return;
    // The wall has closed and becomes one point at the foot's elevation. With the top fixed at 4
    // and the foot rising from 3 by 2, under a water surface of 10, the single point ends at 5.
    if (y_min >= y_max) {
        se.el(l) = y_min;
        se_remove_point(se, r);
        --nr;
        n = l;
        return;
    }
    if (facing_right) {
        se.el(l) = y_max;
        se.el(r) = y_min;
    } else {
        se.el(r) = y_max;
        se.el(l) = y_min;
    }
}

// Spreads the deposition in proportion to local water depth, so deep parts rise more than shallow
// ones while the width-weighted mean rise equals vert. Two points of equal width with depths 2 and
// 6 have a mean of 4, so a vert of 1 raises them by 0.5 and 1.5.
void sed_se_adj_area(float wsel, float ls, float rs, float vert, se_line& se, Fixed1<float, se_line_max>& d) {
    const int num = se.num;
    // 1.
    for (int i = 1; i <= se_line_max; ++i) d(i) = 0.0f;
    float area_total = 0.0f, width_total = 0.0f;
    // One half-panel from point i towards the midpoint (xm, ym) of its segment.
    const auto half_panel = [&](int i, float xm, float ym, float& w, float& a) {
        const float y = se.el(i);
        float wl = 0.0f, al = 0.0f;
        // The water surface meets the ground before the midpoint, so the wetted part is a
        // triangle. With y 0, ym 2, wsel 1 and a half-width of 4, the wetted width is 2 and the
        // area 1. Since y is below wsel, ym - y cannot be zero here.
        if (wsel <= ym) {
            wl = (wsel - y) / (ym - y) * std::fabs(se.sta(i) - xm);
            al = wl * (wsel - y) / 2.0f;
        } else {
            wl = std::fabs(se.sta(i) - xm);
            // Fully submerged half-panel: the depth at the point times the width, corrected by the
            // triangle between the point and the midpoint.
            al = wl * (wsel - y) + wl * (y - ym) / 2.0f;
        }
        w += wl;
        a += al;
    };
    // 2.
    for (int i = 2; i <= num - 1; ++i) {
        const float x = se.sta(i), y = se.el(i);
        // Skipped points keep d at zero and so do not move. The same holds for the first and last
        // points of the line, which the loop leaves out.
        if (!(ls <= x && x <= rs && y < wsel)) continue;
        d(i) = wsel - y;
        float a = 0.0f, w = 0.0f;
        if (se.sta(i - 1) < x)
            half_panel(i, 0.5f * (se.sta(i - 1) + x), 0.5f * (se.el(i - 1) + y), w, a);
        if (x < se.sta(i + 1))
            half_panel(i, 0.5f * (x + se.sta(i + 1)), 0.5f * (y + se.el(i + 1)), w, a);
        width_total += w;
        area_total += a;
        // The full depth set above is replaced by the mean depth of the wetted half-panels. A
        // point with both neighbours at its own station has no width, keeps the full depth and
        // adds nothing to the totals.
        if (w > 0.0f) d(i) = a / w;
    }
    // 3.
    if (width_total == 0.0f) return;
    // 4.
    const float eff_depth = area_total / width_total;
    for (int i = 1; i <= num; ++i) se.el(i) = se.el(i) + d(i) * vert / eff_depth;
}

// Finds the uniform raise of the dredged points whose control-volume loss matches vol, clipping
// each trial to the template outline. Every trial leaves its line in xs.se, so the last one is the
// result.
void sed_se_adj_template(const sed_t_ct& /*ct*/, float /*wsel*/, const sed_c& /*c*/, float ls, float rs, sed_xs& sx,
                         const sed_sta& /*st*/, sed_t_mass_rec& tm, float /*vert*/, float vol, xs_i& xs, xs_o& o,
                         sed_node_dredge& tpl) {
    // 1.
    if (rs - ls <= 0.0f || vol <= 0.0f) return;
    // 2.
    const cv_measures saved = cv_save(sx);
    xs_ctl xc;
    u_xs_c(xc);
    // 3. Reference volume.
    sed_adj_areas_new(sx, xs, xc, o);
    adj_areas_new_to_old(sx);
    adj_xsec_volume(tm, sx, false);
    const float vol_ref = sx.vol_cv;
    // 4.
    auto org = std::make_unique<se_line>(xs.se);
    float top = -undefined;
    for (int i = 1; i <= org->num; ++i) top = std::max(top, org->el(i));
    // One foot above the highest ground, so that taking the lower of ground and outline leaves
    // everything outside the template untouched.
    top += 1.0f;
    // 5. The outline: above all ground outside the template's span.
    auto outline = std::make_unique<se_line>();
    se_line& t = *outline;
    // The point count is limited to what both arrays really hold; an unallocated array gives zero.
    const int m = std::min<int32_t>(tpl.num_tmpl, std::min<int32_t>(tpl.tmpl_sta_a.allocated() ? tpl.tmpl_sta_a.ubound() : 0,
                                                                    tpl.tmpl_el_a.allocated() ? tpl.tmpl_el_a.ubound() : 0));
    const auto add = [&](float s, float e) {
        if (t.num >= se_line_max) mod_writ::capacity_stop("Refill of a dredged cut", "the outline exceeds 750 points");
        ++t.num;
        t.sta(t.num) = s;
        t.el(t.num) = e;
    };
    if (org->num >= 1) add(org->sta(1), top);
    if (m >= 1) {
        add(tpl.tmpl_sta_a(1), top);
        // A vertical pair at the start gives up its outer point, because the outline already drops
        // from top at that station. The end of the template is treated the same way.
        const int first = (m >= 2 && tpl.tmpl_sta_a(1) == tpl.tmpl_sta_a(2)) ? 2 : 1;
        const bool last_wall = m >= 2 && tpl.tmpl_sta_a(m) == tpl.tmpl_sta_a(m - 1);
        const int last = last_wall ? m - 1 : m;
        for (int i = first; i <= last; ++i) add(tpl.tmpl_sta_a(i), tpl.tmpl_el_a(i));
        add(tpl.tmpl_sta_a(m), top);
    }
    if (org->num >= 1) add(org->sta(org->num), top);
    // 6.
    const int nl = std::max(se_last_at_or_before(*org, tpl.tmpl_lo), 1);
    const int nr = std::min(se_first_at_or_beyond(*org, tpl.tmpl_hi), org->num);
    float tpl_high = -undefined;
    for (int i = 1; i <= m; ++i) tpl_high = std::max(tpl_high, tpl.tmpl_el_a(i));
    float org_low = undefined;
    for (int i = nl; i <= nr; ++i) org_low = std::min(org_low, org->el(i));
    // This raise brings even the lowest dredged point up to the highest template point. With a
    // template top of 12 and a low point of 7 it is 5; a point at 9 would reach 14 and is cut back
    // to the outline.
    const float diff_full = tpl_high - org_low;
    auto trial = std::make_unique<se_line>();
    // 7.
    sed_se_adj_template2(sx, tm, xs, xc, o, *org, *trial, t, nl, nr, diff_full);
    // Deposition shrinks the control volume, so the filled volume is the reference minus the new
    // volume.
    const float vol_full = vol_ref - sx.vol_cv_new;
    if (vol < vol_full) {
        // 8. Regula falsi on the raise.
        float diff_max = diff_full, vol_max = vol_full, diff_min = 0.0f, vol_min = 0.0f;
        float diff = 0.0f;
        // The first estimate is linear between no raise and the full raise: for 30 out of 120 ft3
        // and a full raise of 6 ft it is 1.5 ft.
        intrpt(vol_max, vol_min, vol, diff_max, diff_min, diff);
        for (int k = 1;; ++k) {
            sed_se_adj_template2(sx, tm, xs, xc, o, *org, *trial, t, nl, nr, diff);
            const float vol_k = vol_ref - sx.vol_cv_new;
            const float err = vol_k - vol;
            // Ends within 1 percent of vol, or at the 51st trial with whatever that trial gave.
            // The division holds because vol was checked to be positive on entry.
            if (std::fabs(err) / vol < 0.01f || k > 50) break;
            if (err <= 0.0f) {
                diff_min = diff;
                vol_min = vol_k;
            } else {
                diff_max = diff;
                vol_max = vol_k;
            }
            intrpt(vol_max, vol_min, vol, diff_max, diff_min, diff);
            // While the lower end still has no volume, interpolation closes in slowly from above,
            // so the estimate is cut to a third, for example from 1.5 to 0.5, to get a trial below
            // the target.
            if (k > 1 && vol_min == 0.0f) diff /= 3.0f;
        }
    } else {
        // 9. The cut is full: the template is released and the ground kept.
        tpl.tmpl_state = 0;
        xs.se = *org;
        sed_se_adj_template2(sx, tm, xs, xc, o, *org, *trial, t, nl, nr, 0.0f);
    }
    // 10.
    cv_restore(sx, saved);
}

// One refill trial. It starts from org each time, so raises do not accumulate, and nl and nr are
// copies, so removing points here does not disturb the caller's indices.
void sed_se_adj_template2(sed_xs& sx, const sed_t_mass_rec& tm, xs_i& xs, xs_ctl& xc, xs_o& o, const se_line& org,
                          se_line& trial, const se_line& outline, int nl, int nr, float diff) {
    // 1.
    trial = org;
    se_line& se = trial;
    const bool wall_l = nl >= 2 && se.sta(nl) == se.sta(nl - 1);
    const bool wall_r = nr + 1 <= se.num && se.sta(nr) == se.sta(nr + 1);
    if (nr == nl + 1) {
        // 2.
        if (wall_l && wall_r && se.el(nl) + diff >= se.el(nl - 1) && se.el(nr) + diff >= se.el(nr + 1)) {
            // The right point goes first; removing the left one first would shift the right index.
            se_remove_point(se, nr);
            se_remove_point(se, nl);
        } else {
            for (int i = nl; i <= nr; ++i) se.el(i) += diff;
        }
    } else {
        // 3. A wall foot raised to its top disappears.
        if (wall_r && se.el(nr) + diff >= se.el(nr + 1)) {
            se_remove_point(se, nr);
            --nr;
        }
        if (wall_l && se.el(nl) + diff >= se.el(nl - 1)) {
            se_remove_point(se, nl);
            --nl;
            --nr;
        }
        for (int i = std::max(nl, 1); i <= std::min(nr, se.num); ++i) se.el(i) += diff;
    }
    // 4. Never above the pre-dredge outline.
    linehigh(se, outline, false, xs.se);
    // 5.
    sed_adj_areas_new(sx, xs, xc, o);
    // This overwrites the previous areas in sx as well, which is one reason the caller saves and
    // restores the measures.
    adj_areas_new_to_old(sx);
    adj_xsec_volume(tm, sx, true);
}

// Moves the bridge-internal section on its own record and its own hydraulics, then copies the new
// lines to the caller's record. When there is no wet movable span it returns before storing, and
// both entry and xs stay unchanged.
void sed_se_adj_special(sed_work& w, const sed_con_rec& con, const sed_t_ct& ct, const sed_i& set, const sed_sta& st,
                        float el_floor, float vert, xs_i& xs, xs_o& o, se_data& entry) {
    // 1. The internal section at the cursor's position, without pier clipping.
    const int32_t node = ct.node;
    if (node < 1 || node > mod_data::node_a.ubound()) return;
    const int32_t nxs_int = ct.nxs >= 1 ? ct.nxs : mod_data::node_a(node).nxs;
    auto xsb = std::make_unique<xs_i>();
    md_nxs_i(node, nxs_int, *xsb);
    // 2. Its hydraulics at the current flow (computation method 1, on a copy of the cursor).
    auto c = std::make_unique<sed_c>();
    xs_ctl xc;
    u_xs_c(xc);
    xc.method = 1;
    // The hydraulics get a copy of the cursor, so the sweep's own position cannot be changed by
    // this side calculation.
    sed_t_ct at = ct;
    sed_hyd_q(w, con, mod_data::job_c_sav, at, *xsb, xc, o, mod_sed::sed_i_a, con.tran_a(con.i_sed_tran), *c,
              mod_sed::sed_sta_a, mod_data::wsprof);
    // 3.
    float ls = std::max(st.ls_sed, c->sta_wet_l), rs = std::min(st.rs_sed, c->sta_wet_r);
    if (vert > 0.0f && set.is_deposit_full_xsec) {
        ls = c->sta_wet_l;
        rs = c->sta_wet_r;
    }
    if (rs - ls <= 0.0f) return;
    // 4. The point method on the unclipped ground line.
    se_line& line = xs_block(*xsb, 2);
    bool stop_unused = false;
    sed_se_adj_se(c->wsel, *c, ls, rs, st, el_floor, vert, line, stop_unused, set.is_deposit_full_xsec);
    // 5.
    sed_se_store_line(nxs_int, entry, line);
    xs.se = line;
    xs_block(xs, 2) = line;
    xs_block(xs, 3) = xs_block(*xsb, 3);
    // The lowest elevation is taken again over the whole width, because the lines it was derived
    // from have just been replaced.
    se_elmin(xs, -1.0e38f, 1.0e38f, xs.elmin);
}

// sed_area_at_max writes its result into the previous-area fields, so those are saved first, the
// result is moved to the new-area fields, and the old values are put back.
void sed_adj_areas_new(sed_xs& sx, xs_i& xs, xs_ctl& xc, xs_o& o) {
    const float old_total = sx.area_max;
    const Fixed1<float, 4> old_a = sx.area_max_a;
    sed_area_at_max(sx, xs, xc, o);
    sx.area_max_new = sx.area_max;
    sx.area_max_new_a = sx.area_max_a;
    sx.area_max = old_total;
    sx.area_max_a = old_a;
}

void sed_se_store_line(int32_t nxs, se_data& entry, const se_line& se) {
    const int32_t n = se.num;
    if (entry.line_a.allocated() == false || entry.line_a.ubound() < 1) {
        entry.line_a.allocate(1);
        entry.num_line = std::max<int32_t>(entry.num_line, 1);
    }
    se_data_line& l = entry.line_a(1);
    if (!l.sta_a.allocated() || !l.el_a.allocated() || l.num_max < n || l.sta_a.ubound() < n || l.el_a.ubound() < n) {
        // The entry is recognised as the model's own by its address, not by nxs alone, since a
        // caller may pass a separate record with the same section number. Only the model's entry
        // is enlarged through mod_data.
        const bool is_model = nxs >= 1 && nxs <= mod_data::se_data_a.ubound() && &mod_data::se_data_a(nxs) == &entry;
        if (is_model) {
            mod_data::md_init_se_data_points_realloc(nxs, 1, n);
        } else {
            l.sta_a.allocate(n);
            l.el_a.allocate(n);
            l.num_max = n;
        }
    }
    se_data_line_copy(l, se.sta, se.el, n);
}

// Combines two line pairs: the higher of the first lines and the lower of the second lines. The
// clip is built from pair a alone and then switched on.
void sed_se_adj_pier(const sed_se_pair& a, const sed_se_pair& b, sed_se_pair& result, clip& cl) {
    linehigh(a.first, b.first, true, result.first);
    linehigh(a.second, b.second, false, result.second);
    lineclip(a.first, a.second, cl);
    cl.is_on = true;
}

}  // namespace wep
