// Area, wetted perimeter and first moment of the property slices of one
// station-elevation set at one water surface, and the levee / ineffective-area
// switches of a trial water surface.
//
//   areawp   fills area, area_all, wp, wp_all, mom, mom_all, el_ineff and the
//            ineffective switches of every property slice
//   bronoff  switches levees and non-permanent ineffective areas for a water surface
//
// Reads: the slice stations and count, the ground line, levees, ineffective
// areas, the second clip line and the ice record. Stations and elevations ft,
// areas ft2, perimeters ft, moments ft3.
// The slice cursor is local to one call.
#pragma once

#include "hydraulics/hyd_records.h"

namespace wep {

// ws: the computation water surface (in); on return the local water surface of
// the last slice processed (under ice it may differ by subsection).
void areawp(float& ws, const xs_ctl& xc, const se_line& se, const levee& lv, const ineff& inf, const ice_i& ice,
            prop_slices& sl, bool is_ext_l, bool is_ext_r, const clip& clip_b);

// Levee and ineffective-area state of dst for water surface ws: a levee holds
// while its crest is above ws (or at it when not strict); a non-permanent area
// stays in force (elevation 1e32) while above ws, else is switched off (the
// elevation becomes the lowest ground elevation of the section).
void bronoff(float ws, bool is_strict, const xs_i& src, xs_i& dst);

}  // namespace wep
