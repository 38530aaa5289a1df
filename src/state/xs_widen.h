// Widening of a cross section to limit stations.
//
//   i_xs_ch  widens a section (working ground, lid and stored ground set 1) level with its
//            end points to reach limit stations; the added strips are clipped
//
// The cross-section accessor widens a plain section whose weir profile (set 3) reaches past
// the ground's ends; the structure code widens the sections of its openings.
// Reads and writes the section record xs_i: working line se, stored sets se_set (1 ground,
// 2 lid), clip list A (clip), main-channel stations. Stations in ft. A widening that would
// exceed the 750 points of a line or the 227 entries of the clip list stops the run naming
// the section.
#pragma once

#include "state/xs_record.h"

namespace wep {

// is_channel: the channel stations become chst_l, chst_r and are the limits (is_edge: the
// limits go out to l_min, r_max where these lie farther); otherwise the limits are l_min, r_max.
void i_xs_ch(xs_i& xs, float chst_l, float chst_r, float l_min, float r_max, bool is_channel, bool is_edge);

}  // namespace wep
