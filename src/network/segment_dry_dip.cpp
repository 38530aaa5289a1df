// The dip at a segment's nearly dry downstream end that the flow coming down fills.
//
// The segment rows give a segment whose flows at the two ends run against each other over a
// nearly dry downstream end the derivatives of the residual's own friction mean, unless the
// water is driven back from below (the next section down standing higher). Counted as driven wherever the next section down stood
// higher than the end, a dry section in a dip a few tenths of a foot under the section below it
// and 7 ft under the pool above (a split's steep branch, fallen dry at the warm-up's first
// step) kept the arithmetic mean's derivatives: its row's residual stood at 170 through every
// iteration, its stage crept up a hundredth of a foot an iteration, the pool above filled
// with the flow running back uphill into it, and 112 of 143 steps ended at the iteration
// limit before the run went unstable (375 cfs coming down, 17 cfs drawn back). Where, at the
// step's start, the flow coming down outweighs the water drawn back and the surface above is
// the steeper, each by more than three times over, the dip fills and the branch runs. (At twice
// over, a wetting front running down a dry reach, 437 cfs against 78 with the slopes 2.3 times,
// then 131 cfs against 55 a section on, lost the rows' terms at each section it reached, and
// those steps and the ones between ended at the iteration limit.) (By the slopes alone, a reach whose nearly dry head let
// 2 cfs down while 25 cfs ran back to the pond under it lost the rows' terms it needs; and a
// breach's surge meeting the water running back at a dry section, 1,990 cfs against 1,770 and
// 3.7 ft against 3.5 ft over 400 ft, is water driven from both sides.)
#include "network/segment_dry_dip.h"

namespace wep {

bool is_filled_dip(const dip_ends& d) {
    if (!(d.dx_below > 0.0f) || !(d.dx_seg > 0.0f) || !(d.q_end < 0.0f)) return false;
    // by more than three times over, both: where the two come nearer, water from both sides
    // meets at the end and each drives it
    return d.q_up > -3.0f * d.q_end && 3.0f * (d.z_below - d.z_end) / d.dx_below < (d.z_up - d.z_end) / d.dx_seg;
}

}  // namespace wep
