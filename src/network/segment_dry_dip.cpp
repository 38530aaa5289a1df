// The drive from below of the water drawn back over a segment's nearly dry downstream end.
//
// The segment rows give a segment whose flows at the two ends run against each other over a
// nearly dry downstream end the derivatives of the residual's own friction mean, unless the
// water is driven back from below. Counted as driven wherever the next section down stood
// higher than the end, a dry section in a dip a few tenths of a foot under the section below it
// and 7 ft under the pool above (a split's steep branch, fallen dry at the warm-up's first
// step) kept the arithmetic mean's derivatives: its row's residual stood at 170 through every
// iteration, its stage crept up a hundredth of a foot an iteration, the pool above filled
// with the flow running back uphill into it, and 112 of 143 steps ended at the iteration
// limit before the run went unstable (375 cfs coming down, 17 cfs drawn back). Where the
// flow coming down outweighs the water drawn back and the surface above is the steeper, the
// dip fills and the branch runs. (By the slopes alone, a reach whose nearly dry head let
// 2 cfs down while 25 cfs ran back to the pond under it lost the rows' terms it needs.)
#include "network/segment_dry_dip.h"

namespace wep {

bool is_driven_from_below(const dip_ends& d) {
    if (!(d.z_below > d.z_end)) return false;
    if (!(d.dx_below > 0.0f) || !(d.dx_seg > 0.0f)) return true;
    const bool fills = d.q_up > -d.q_end && (d.z_below - d.z_end) / d.dx_below < (d.z_up - d.z_end) / d.dx_seg;
    return !fills;
}

}  // namespace wep
