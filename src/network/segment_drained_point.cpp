// A point drained ahead of a steep front: fires at the step's first solve where a point below
// a rising one whose water stands over its floodplain (its overbank top width over 3 times its
// channel's) falls while less than half the water that reaches it from above leaves it below,
// at any depth; the point is then marked as ahead of a wetting front (front_marked).
#include "network/segment_rules.h"

#include "network/network_properties.h"
#include "network/network_rows_context.h"
#include "state/mod_data.h"
#include "state/network_unknowns.h"

namespace wep {
namespace segment_rules {

// A flood front that arrives as a steep rise within one segment, over a reach whose water
// stands in its channel on the falling limb of an earlier flood (the branch below a split
// that the flood turns into, an inflow reach's end above a junction, an ordinary section a
// second flood reaches), meets the point below it with the four-point rows' centred storage:
// the front's head rises over its banks, and the half of that rise the rows book in the
// segment below it draws on the point below for more water than reaches it. The point then
// falls while more than twice the water that leaves it arrives, its own flow falls to nothing
// and turns back, and when the front reaches it a step or two later the rows fill it from
// both sides, the water below running back up at tens to hundreds of cfs (a reach whose
// water only runs down: -35 to -52 cfs at a point 3-5 ft deep, the depth above 1.1-1.4 times
// its own, over 0.2-0.5 h). The shallow-front test (is_centring_failed's depth under 0.7 of
// the depth above, friction holding the flow) misses such points: deep, or near enough to
// critical that friction does not hold. The measure here: the point's centred storage fails
// (centring_fails_at) at the step's first solved iteration, what leaves it below is under
// half of what reaches it from above, and the point above, the front's head, stands over its
// floodplain (its overbank and storage top width over 3 times its channel's), whose rise the
// half-cell below books at the floodplain's width. Each part narrows where the rule acts: at
// any share and any iteration it fired on most of a family's rising limbs and cost steps at
// the iteration limit; without the floodplain test it marked points below heads still in
// their channels and lost 8 seeds of 665 to steps at the limit. Taken at the step's first
// solve only, so that the rows keep one form through the rest of the step's iterations; no
// structure between the points.
namespace {
constexpr float drained_share = 0.5f;    // the share of the arriving water that leaves the point
constexpr int32_t deciding_iteration = 1;  // the step's first solved change (0: the estimate)
// the front's head stands over its floodplain: its overbank and storage top width over this
// many times its channel's
constexpr float floodplain_ratio = 3.0f;
}  // namespace

bool is_drained_ahead_of_front(const rows_context& cx, const end_state& head, int32_t m, int32_t ics_m, int32_t m_last) {
    if (mod_ccomp::iter_last_time_step > deciding_iteration) return false;
    if (!(head.p.dav + head.p.ds > floodplain_ratio * head.p.dac)) return false;
    const centring_flows f = centring_fails_at(cx, m, m_last);
    if (!f.is_failed || !(f.q_out < drained_share * f.q_in)) return false;
    return !is_structure_after(ics_m - 1) && !is_structure_after(ics_m);
}

}  // namespace segment_rules
}  // namespace wep
