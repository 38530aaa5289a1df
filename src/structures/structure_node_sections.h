// Cutting and widening of cross sections at structures.
//
//   i_clip   marks everything of a section outside two stations as clipped and recomputes
//            its elevation limits between them
//   i_xs_ch  widens a section to limit stations (state/xs_widen.h, shared with the
//            cross-section accessor)
//   i_w_se   the piece of a station-elevation line between two stations, with end points
//            interpolated (at a vertical wall: the higher of its top and bottom)
//
// Reads and writes the section record xs_i: working line se, stored sets se_set (1 ground,
// 2 lid, 3 weir profile), clip list A (clip), main-channel stations, elevation limits
// (elmin). Stations and elevations in ft.
#pragma once

#include "state/xs_record.h"
#include "state/xs_widen.h"

namespace wep {

void i_clip(xs_i& xs, float sta_l, float sta_r);

struct se_piece {
    float el_high = 0.0f;  // highest elevation of the piece
    float el_low = 0.0f;   // lowest elevation of the piece
};
se_piece i_w_se(const se_line& line, float sta_l, float sta_r, se_line& cut);

}  // namespace wep
