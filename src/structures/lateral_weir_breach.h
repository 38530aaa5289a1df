// Breach opening of a lateral structure cut into its weir crest.
//
//   lw_lev_breach_se   outline of one trapezoidal opening between two limit stations
//   lw_breach_crest    the working crest rebuilt from the base crest lowered by one opening
//                      (or the lower envelope of two), its crossing stations and the stretch
//                      on which the breach coefficient applies
//   lw_crest_add_sta   a crest point at a station (interpolated), unless one is there already
//   lw_breach_ground   the ground on the structure's sides that an opening cannot cut below
//
// Stations in the working stationing (the base crest's first station at 0), elevations in ft,
// side slopes horizontal per unit rise (not above 0 or not below 1e38: a vertical wall).
#pragma once

#include <span>
#include <vector>

#include "state/se_clip.h"
#include "state/se_points.h"

namespace wep {

// One opening: bottom width, bottom elevation, left and right side slopes.
struct lw_breach_shape {
    float width = 0.0f;
    float el_bot = 0.0f;
    float ss_l = 0.0f;
    float ss_r = 0.0f;
};

// A side slope that slopes (a wall otherwise).
inline bool is_breach_slope(float ss) { return ss > 0.0f && ss < 1.0e38f; }

// The points of the outline of a trapezoidal opening centred at sta_cl, from sta_l to sta_r,
// with shoulders at el_top, each handed to put(station, elevation) in order (at most six):
// the left end (at the shoulder, or on the side slope where the slope meets it), the
// bottom corners, the right end. The inline and the lateral breach both cut this outline.
template <class Put>
void breach_outline(float sta_l, float sta_r, float el_top, float sta_cl, const lw_breach_shape& s, Put put) {
    const float ll = sta_cl - 0.5f * s.width, lr = sta_cl + 0.5f * s.width;
    const float dv = el_top - s.el_bot;
    const float ul = ll - s.ss_l * dv, ur = lr + s.ss_r * dv;
    if (sta_l >= ll) {
        put(sta_l, el_top);
        put(sta_l, s.el_bot);
    } else if (ul >= sta_l) {
        put(sta_l, el_top);
        put(ul, el_top);
        put(ll, s.el_bot);
    } else if (is_breach_slope(s.ss_l)) {
        put(sta_l, s.el_bot + (ll - sta_l) / s.ss_l);
        put(ll, s.el_bot);
    } else {
        put(sta_l, el_top);
        put(ll, el_top);
        put(ll, s.el_bot);
    }
    if (lr >= sta_r) {
        put(sta_r, s.el_bot);
        put(sta_r, el_top);
    } else if (sta_r >= ur) {
        put(lr, s.el_bot);
        put(ur, el_top);
        put(sta_r, el_top);
    } else if (is_breach_slope(s.ss_r)) {
        put(lr, s.el_bot);
        put(sta_r, s.el_bot + (sta_r - lr) / s.ss_r);
    } else {
        put(lr, s.el_bot);
        put(lr, el_top);
        put(sta_r, el_top);
    }
}

// Outline of an opening centred at sta_cl, from sta_l to sta_r, with shoulders at el_top.
void lw_lev_breach_se(float sta_l, float sta_r, float el_top, float sta_cl, const lw_breach_shape& s,
                      lat_profile& line);

// Result of a rebuild: the outermost stations where crest and outline cross or meet (3.4e38 and
// -3.4e38 when they do neither) and, when the crest stands above the outline somewhere, the
// stretch from the first to the last such station.
struct lw_breach_cut {
    touch_range edges;
    bool is_span = false;
    float sta1 = 0.0f;
    float sta2 = 0.0f;
};

// The ground the water stands on along the structure (working stationing): a line of stations
// and elevations, taken as constant beyond its ends (empty: none).
struct lw_breach_ground {
    std::vector<float> sta, el;
    bool empty() const { return sta.empty(); }
    float at(float x) const;
};

// `working` = `base` shifted to start at 0 and lowered by the opening at sta_cl (by both
// openings when `second` is given), with the interior stations of the headwater sections and of
// the tailwater sections (empty unless the tailwater is a reach or a 2D area) put back. Where
// the opening reaches below the ground on the structure's sides, its points stand on that
// ground: a river drains through the opening over its own bed, a storage area down to its
// lowest elevation, and no deeper.
lw_breach_cut lw_breach_crest(const lat_profile& base, float sta_cl, const lw_breach_shape& first,
                              const lw_breach_shape* second, std::span<const float> hw_sta, std::span<const float> tw_sta,
                              lat_profile& working, const lw_breach_ground& ground = {});

// Adds a crest point at x with the elevation interpolated on the crest, unless x is already a
// crest point; the crest grows by one point.
void lw_crest_add_sta(lat_profile& crest, float x);

}  // namespace wep
