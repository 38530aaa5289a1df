// Subdivision stations of a cross section's flow distribution.
//
//   q_d_sta   stations of the subdivisions from the requested numbers of
//             subdivisions of the left overbank, main channel and right overbank
//             (at most 801 stations)
//
// The one routine for both of its callers: the section loader of the model state
// (through its hook, whose default this is) and the cross-section hydraulics.
// Stations ft. Scratch is fixed-size and static: not re-entrant.
#pragma once

#include "state/xs_record.h"

namespace wep {

// Stations into qd.sta(1..NQ+1) and NQ into qd.num, from the requested numbers
// qd.num_sub(1..3). The limits of the ineffective areas (when the record is on)
// and the stations of the levees that are present are kept as stations, each
// station once (two areas sharing an edge give one station there). The clip
// record is not used.
void q_d_sta(float chst_l, float chst_r, const se_line& se, const ineff& inf, const levee& lv, const clip& cl,
             q_dist& qd);

}  // namespace wep
