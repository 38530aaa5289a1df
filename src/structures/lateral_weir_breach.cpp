// Breach opening of a lateral structure cut into its weir crest.

#include "structures/lateral_weir_breach.h"

#include <algorithm>

#include "services/array_tables.h"
#include "services/table_search.h"
#include "state/se_points.h"

namespace wep {
namespace {

// A copy of `src` in a profile with room for `spare` more points.
void copy_with_room(const lat_profile& src, int spare, float shift, lat_profile& dst) {
    const int n = src.num_pt;
    dst.sta_a.allocate(1, n + spare);
    dst.elev_a.allocate(1, n + spare);
    for (int i = 1; i <= n; ++i) {
        dst.sta_a(i) = src.sta_a(i) - shift;
        dst.elev_a(i) = src.elev_a(i);
    }
    // The spare room counts in num_alloc and not in num_pt, so lw_crest_add_sta can insert points
    // until num_alloc is used up.
    dst.num_pt = n;
    dst.num_alloc = n + spare;
}

}  // namespace

void lw_lev_breach_se(float sta_l, float sta_r, float el_top, float sta_cl, const lw_breach_shape& s,
                      lat_profile& line) {
    // breach_outline hands over at most six points, so the counter in the callback stays within
    // this allocation.
    line.sta_a.allocate(1, 6);
    line.elev_a.allocate(1, 6);
    line.num_alloc = 6;
    int n = 0;
    breach_outline(sta_l, sta_r, el_top, sta_cl, s, [&](float x, float y) {
        ++n;
        line.sta_a(n) = x;
        line.elev_a(n) = y;
    });
    line.num_pt = n;
}

void lw_crest_add_sta(lat_profile& crest, float x) {
    const int n = crest.num_pt;
    int pos = 1;
    bool exact = false;
    if (n >= 1) findct(&crest.sta_a(1), n, x, pos, exact);
    if (exact) return;
    // The new point takes the elevation of the crest line at x, so inserting it leaves the crest's
    // shape unchanged.
    float y = 0.0f;
    int hint = 1;
    if (n >= 1) aray_int(&crest.sta_a(1), &crest.elev_a(1), n, x, hint, y);
    if (n + 1 > crest.num_alloc) {
        // Growing by max(8, n / 2) spares a copy per insertion: a crest of 10 points gains room
        // for 8 more, one of 40 for 20.
        lat_profile grown;
        copy_with_room(crest, std::max(8, n / 2), 0.0f, grown);
        crest = std::move(grown);
    }
    se_insert_pair(crest.sta_a, crest.elev_a, n, pos, x, y);
    crest.num_pt = n + 1;
}

float lw_breach_ground::at(float x) const {
    // A station without an elevation, or the reverse, is ignored. With no pairs the result is
    // -3.4e38, which cannot raise a crest point in a max.
    const std::size_t n = std::min(sta.size(), el.size());
    if (n == 0) return -undefined;
    if (x <= sta.front()) return el.front();
    for (std::size_t i = 1; i < n; ++i)
        if (x <= sta[i]) {
            const float dx = sta[i] - sta[i - 1];
            return dx > 0.0f ? el[i - 1] + (el[i] - el[i - 1]) * (x - sta[i - 1]) / dx : std::max(el[i - 1], el[i]);
        }
    return el[n - 1];
}

lw_breach_cut lw_breach_crest(const lat_profile& base, float sta_cl, const lw_breach_shape& first,
                              const lw_breach_shape* second, std::span<const float> hw_sta, std::span<const float> tw_sta,
                              lat_profile& working, const lw_breach_ground& ground) {
    lw_breach_cut cut;
    lat_profile crest;
    // Subtracting the first station puts the crest into the working stationing that sta_cl and the
    // section stations are already in.
    copy_with_room(base, 0, base.num_pt >= 1 ? base.sta_a(1) : 0.0f, crest);
    const int n = crest.num_pt;
    if (n < 1) {
        working = std::move(crest);
        return cut;
    }
    const float st_l = crest.sta_a(1), st_r = crest.sta_a(n);
    // The shoulders go one foot above the highest crest point, so that they never meet the crest
    // and the crossings found below belong to the opening.
    float el_max = crest.elev_a(1);
    for (int i = 2; i <= n; ++i) el_max = std::max(el_max, crest.elev_a(i));
    el_max += 1.0f;  // shoulders above the crest everywhere
    lat_profile outline;
    lw_lev_breach_se(st_l, st_r, el_max, sta_cl, first, outline);
    if (second != nullptr) {
        lat_profile outline2, both;
        lw_lev_breach_se(st_l, st_r, el_max, sta_cl, *second, outline2);
        linehigh_lse(outline, outline2, false, both);
        outline = std::move(both);
    }
    lat_profile lowered;
    cut.edges = linehigh_lse(crest, outline, false, lowered);
    // The clip runs on the uncut crest, because the lowered one no longer stands above the
    // outline. Several stretches merge into one span from the first start to the last end.
    clip_list cl;
    lineclip_lse(crest, outline, cl);
    if (cl.is_on && cl.num >= 1) {
        cut.is_span = true;
        cut.sta1 = cl.sta_beg(1);
        cut.sta2 = cl.sta_end(cl.num);
    }
    // The interior section stations go back into the crest; the end ones are its ends.
    for (const std::span<const float> side : {hw_sta, tw_sta})
        for (std::size_t i = 1; i + 1 < side.size(); ++i) lw_crest_add_sta(lowered, side[i]);
    // Raising to the ground comes after the section stations are inserted, so those points are
    // checked too. The edges and the span were found earlier and keep their values.
    if (!ground.empty())
        for (int i = 1; i <= lowered.num_pt; ++i) lowered.elev_a(i) = std::max(lowered.elev_a(i), ground.at(lowered.sta_a(i)));
    working = std::move(lowered);
    return cut;
}

}  // namespace wep
