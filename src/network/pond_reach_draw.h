// A structure out of a storage area drawing backwards out of a reach another storage area (or
// the same one) heads, where the structure enters the reach below its head and its area stands
// under the head's bed at the step's start (the head shut): the most the draw
// may take in a step.
//
//   pond_reach_draw_bound(cx, node, brought)   the bound (cfs) on the draw out of the tailwater
//                          section intervals between the reach's nodes node: the water the
//                          intervals hold above their beds at the step's start spread over the
//                          step, and brought, what the reach brings the first interval from
//                          above at the step's start (-1: no bound) (decided at the step's first
//                          iteration, held for the step)
//
// Module data read: mod_ccomp (the intervals' lengths), the cross-section tables.
#pragma once

#include <cstdint>
#include <vector>

#include "network/network_rows_context.h"

namespace wep {

float pond_reach_draw_bound(const rows_context& cx, const std::vector<int32_t>& node, float brought);

}  // namespace wep
