// The tip of a backwater inside a segment: the friction's lean and the inertia chosen at the
// step's start where the flow runs down at the segment's upstream end and stands or runs back
// at its downstream end, the surface falls from the one to the other and both ends run
// subcritical.
//
// A backwater that fills a tributary from its junction reaches up a segment from below: the
// downstream end stands in the pool, its flow drawn back up towards the pool's tip, while the
// upstream end still carries the tributary's own flow at its normal depth. The segment's step
// choice (segment_step_choice.cpp) is made only where the flow runs down at both ends, so such
// a segment kept the centred friction: the mean of a friction slope that runs down the reach
// at the upstream end and up it at the pooled end, which a surface falling over the segment
// balances only with far more flow at the upstream end than reaches it. On a long segment over
// a steep bed at low flow (a 5 cfs tributary 2,382 ft from a pool 6 ft lower; an 11 cfs steep
// stretch over a 1,955 ft segment into a junction's pool) the upper section was drawn down to
// critical depth and then to a film at Froude numbers in the hundreds, the flows alternating
// in sign from section to section, and its steps ended at the iteration limit for hours
// (natural-river seeds 1948 and 981: 292 and 182 steps at one section). With the step's
// choice made there too, the friction leans upstream by the measure phi of the choice (the
// pooled end's friction slope taken by its size) wherever the segment is long for its flow,
// and the upstream end carries its own flow down into the pool. A pure function of the
// state the step starts from (its first iteration), held through the step by the choice's
// hold, which already keeps a lean whose downstream flow turns back within a step. Not in the
// warm-up, whose steps ease the steady starting profile into the run: their flows at a
// segment's two ends ran against each other far from any pool (35-40 cfs down against 68-84
// cfs back, at Froude numbers up to 15), and a lean chosen on them set a split's and two
// loops' first steps off to the iteration limit and an unstable end (natural-river seeds
// 1218, 897, 1424). Only where the surface falls onto the pooled end and both ends run
// subcritical: in the first half hour after the warm-up a flow drawn back up a surface that
// rises downstream, or over a downstream end that is a film at Froude numbers of 16-23 (a
// point nearly dry, no pool), is no pool's tip, and a lean there set start-up steps off to
// the iteration limit (seeds 724 7 -> 72 steps, 790 8 -> 12). Only where the upstream end
// runs well subcritical (Froude under 0.6): over a main channel whose flood's drawn-back front
// met a segment coming down at Froude 0.63-0.77 (500-950 cfs against up to 890 cfs drawn back),
// a lean there set the steps after it off to the iteration limit (seed 1171, 7 -> 12 steps),
// and one at Froude 0.64 turned a loop's flood onto another path (seed 1100, 14 -> 15 steps). Nor in the first four steps after
// the warm-up, whose flows still carry its start-up wave: a tributary's segment drawn back at
// 45 cfs under 13 cfs coming down in the second step was set off to the iteration limit and a
// volume error of 0.39 % (seed 1740), and with the first two steps alone left out a steep
// tributary's third and fourth steps were (seed 1097, 12 -> 67 steps at the limit). Nor in a reach a storage area heads, where the area's
// row and the reach's rows hold the pool between them: a lean there raised two pond plans'
// volume errors past the norm (0.043 -> 0.11 %, 0.023 -> 0.26 %).
#include "network/segment_rules.h"

#include "state/mod_time.h"
#include "state/unsteady_series.h"

namespace wep {
namespace segment_rules {
namespace {

// Whether a storage area heads reach r.
bool is_storage_headed(int32_t r) {
    return r >= 1 && r <= mod_un_data::reach_un_a.ubound() && mod_un_data::reach_un_a(r).is_us_store;
}

// Whether the step is one of the first four after the warm-up, which ends at time 0: their
// flows still carry the warm-up's easing of the steady starting profile into the run, and a
// flow drawn back up a segment there is the start-up wave, not a pool's tip.
bool is_first_after_warmup() {
    return mod_time::d_time_step_beg < 3.5 * mod_time::d_time_delta;
}

// The Froude number under which the upstream end's flow counts as running into a pool's tip:
// a flow coming down faster is carried by its inertia as much as by its friction, and the
// friction's lean towards it misses the momentum that holds the segment.
constexpr float tip_upstream_froude = 0.6f;

}  // namespace

bool is_backwater_tip_at_start(const end_state& e1, const end_state& e2, float dxe, int32_t iteration, int32_t reach) {
    if (!(iteration == 0 && !mod_time::is_warmup && e1.q > 0.0f && e1.sf > 0.0f && e1.c > 0.0f && e2.c > 0.0f &&
          !(e2.q > 0.0f) && e1.z > e2.z && e1.fr < tip_upstream_froude && e2.fr < 1.0f))
        return false;
    if (is_storage_headed(reach) || is_first_after_warmup()) return false;
    // only where the friction is to lean: elsewhere the segment keeps the centred rows and no
    // choice of its own for the next step to relax from
    const double c = 1.0 - 0.5 * (static_cast<double>(e1.fr) * e1.fr + static_cast<double>(e2.fr) * e2.fr);
    return friction_measure(e1, e2, dxe, c) > centred_friction_limit;
}

}  // namespace segment_rules
}  // namespace wep
