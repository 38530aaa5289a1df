#pragma once
// Whether the water drawn back over a segment's nearly dry downstream end is driven from below
// (is_driven_from_below), which decides whether that segment's momentum row takes the
// derivatives of the residual's own friction mean (the segment rows' `reversed` columns).

namespace wep {

// A segment whose flows at its two ends run against each other over its downstream end: its
// upstream end stands at z_up carrying q_up down, its downstream end at z_end carrying q_end
// (negative: drawn back), the next section down at z_below; dx_seg is the segment's length,
// dx_below the next one's.
struct dip_ends {
    float z_up, z_end, z_below, dx_seg, dx_below, q_up, q_end;
};

// The water is driven back from below where the next section stands higher than the end,
// unless the end lies in a dip that the flow coming down fills: more water comes down to the
// end than is drawn back over it, and the surface falls onto the end from above more steeply
// than it rises from the end to the section below. (With no length below to compare over,
// standing higher alone decides.)
bool is_driven_from_below(const dip_ends& d);

}  // namespace wep
