// Movable-bed area and effective bed of a sediment cross section, evaluated with the
// water surface at the top of its movable bed.
//
//   sed_area_at_max   slices the movable part of the section (one slice per ground-point
//                     interval), takes the conveyance-weighted effective depth of the
//                     movable bed at its highest ground point and from it the effective
//                     bed elevation eff_bottom; then the flow areas at el_bed_max
//                     (area_max, area_max_a) that the control-volume volume uses.
//
// The movable-bed limits are the section's sta_move_l and sta_move_r. The flow
// distribution is switched on in xs and xc, and the break stations written into
// xs.q_dist stay there for the computations that follow on the same record.
// Units: ft, ft2. Single precision.
#pragma once

#include "hydraulics/hyd_records.h"
#include "state/mod_sed.h"

namespace wep {

void sed_area_at_max(sed_xs& sx, xs_i& xs, xs_ctl& xc, xs_o& o);

// Break stations of a movable-bed flow distribution: the section's first station, the
// left limit when it lies beyond it, every ground station strictly beyond the last
// break and strictly before the right limit, the right limit, and the section's last
// station when it lies beyond the right limit. Writes xs.q_dist (stations and count);
// returns false (nothing written) when the line has fewer than two points or the
// breaks would not fit the distribution's capacity.
bool sed_move_breaks(xs_i& xs, float sta_l, float sta_r);

}  // namespace wep
