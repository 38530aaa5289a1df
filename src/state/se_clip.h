// Operations between two station-elevation polylines.
//
//   line_int       intersection of the lines through two segments, computed in
//                  128-bit floating point relative to the first point
//   line_int_old   the same in double precision without the origin shift
//   lineclip       the stretches where polyline A lies above polyline B (clip list)
//   lineclip_lse   the same on lateral-structure crest profiles
//   linehigh       upper (or lower) envelope of two polylines, with the station
//                  range where they touch
//   linehigh_lse   the same on lateral-structure crest profiles
//
// undefined (3.4e38) marks an intersection that does not exist. A clip list holds
// at most clip_max (227) stretches and an envelope at most se_line_max (750)
// points; exceeding either stops the run through the failure path.
#pragma once

#include "state/se_points.h"

namespace wep {

// The stretch list of this family is the cross-section clip record.
using clip_list = clip;

// Intersection point of two lines; both coordinates undefined for parallel lines.
struct xy_point {
    float x = 0;
    float y = 0;
};

xy_point line_int(float ax1, float ay1, float ax2, float ay2, float bx1, float by1, float bx2, float by2);
xy_point line_int_old(float ax1, float ay1, float ax2, float ay2, float bx1, float by1, float bx2, float by2);

void lineclip(const se_record& a, const se_record& b, clip_list& cl);
void lineclip_lse(const lat_profile& a, const lat_profile& b, clip_list& cl);

// Station range over which the two polylines touch or cross (left starts at
// undefined, right at -undefined).
struct touch_range {
    float left = undefined;
    float right = -undefined;
};

touch_range linehigh(const se_record& a, const se_record& b, bool is_upper, se_record& result);
touch_range linehigh_lse(const lat_profile& a, const lat_profile& b, bool is_upper, lat_profile& result);

}  // namespace wep
