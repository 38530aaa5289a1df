#pragma once
// Whether a segment's nearly dry downstream end, over which water is drawn back as the flow
// comes down to it, lies in a dip that the flow coming down fills (is_filled_dip): the water
// the section below sends back to it, standing higher, does not drive it, and the segment's
// momentum row takes the derivatives of the residual's own friction mean (the segment rows'
// `reversed` columns).

namespace wep {

// The segment's two ends and the section below, at the step's start: its upstream end stands
// at z_up carrying q_up down, its downstream end at z_end carrying q_end (negative: drawn back),
// the next section down at z_below; dx_seg is the segment's length, dx_below the next one's.
struct dip_ends {
    float z_up, z_end, z_below, dx_seg, dx_below, q_up, q_end;
};

// A dip the flow coming down fills: more than three times as much water comes down to the end as
// is drawn back over it, and the surface falls onto the end from above more than three times as steeply
// as it rises from the end to the section below. Taken from the step's start, so that the rows'
// form holds through the step's iterations.
bool is_filled_dip(const dip_ends& d);

}  // namespace wep
