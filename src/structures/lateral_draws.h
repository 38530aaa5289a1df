// What a structure may draw from the water behind one of its sides within a step, and the rule
// by which the structures drawing from one body of water share it.
//
//   lw_draw_budget   one side's budget: the 2D cells its segments draw from, the water that can
//                    reach each of them, the side's share of it, what the side's latest
//                    evaluation wanted through each segment, and the flow cap per cell that a
//                    solve which left cells short set
//   draw_share(water, own, all, n_takers)   the part of `water` (ft^3) one of n_takers takers
//                    drawing from it may have, when it would draw `own` and all of them
//                    together `all` (cfs, >= 0): all of it for a lone taker, else a part in
//                    proportion to the draws, in equal parts while none of them draws; the
//                    parts add up to the water
//
// Used by the 2D cells behind the lateral structures (coupling) and by the 1D storage areas
// (network), so that both share by one rule. Units: ft^3, cfs.
#pragma once

#include <cstdint>
#include <vector>

#include "core/markers.h"

namespace wep {

struct lw_draw_budget {
    // per 2D segment of the side (between its face points k and k+1), set for a side in a 2D area
    // after a solve in which a cell fell short and, for a connection between two 2D areas, before
    // every evaluation; empty on a side that is no 2D area:
    std::vector<int32_t> cell;   // the cell the segment draws from (0: none; segments with one
                                 // number share its water)
    std::vector<float> reach;    // the water that can reach that cell within a step (ft^3;
                                 // undefined: no limit), before it is shared
    std::vector<float> share;    // the side's share of it (ft^3; undefined: no limit)
    std::vector<float> q_want;   // what the side's latest evaluation drew through the segment
                                 // before the bound (cfs, + out of the cell)
    // per cell of the side's layout: the cap on the flow out of the cell that the area's volume
    // check set after a solve left cells below their bottom (cfs; undefined: none), in force
    // while is_q_max holds
    std::vector<float> q_max;
    bool is_q_max = false;

    bool operator==(const lw_draw_budget&) const = default;
};

inline double draw_share(double water, double own, double all, int n_takers) {
    if (n_takers < 2) return water;
    if (all > 0.0) return water * own / all;
    return water / n_takers;
}

}  // namespace wep
