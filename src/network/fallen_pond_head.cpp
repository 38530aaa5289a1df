#include "network/fallen_pond_head.h"

#include <vector>

#include "core/state_reset.h"
#include "network/skyline.h"
#include "network/step_choices.h"
#include "network/update_unknowns.h"
#include "state/network_unknowns.h"
#include "state/pump_storage.h"
#include "state/shared_blocks.h"

namespace wep {

namespace {

// The decision of each reach: whether its head is held.
std::vector<step_choice> fallen_heads;
WEP_KEEP_INITIAL(fallen_heads);

}  // namespace

// Tied to the area's stage, the head followed the area below its bed within the step: the solve
// asked it under its bed at every iteration, the iteration's floor lifted it back, and the step
// ended at the iteration limit with the water that lift made (a pond 0.23 to 0.43 ft over the
// head's bed draining through weirs 200 ft long fell half a foot to a foot in one 5-minute
// step: 0.14, 0.34 and 0.51 acre-ft made, 0.35 % and 0.91 % of two runs' water and the volume
// check's stop of a third). Held at its floor, the head passes into the area, or takes from it,
// what the first segment's rows carry there, and the area's row keeps the books of it. Only
// where the first solve left the head itself at or under that floor: where it stood above, the
// tie settled the step (held there too, the step of a pond passing its head's bed went from 9
// iterations to the limit). The first iteration decides nothing (its estimate of the area's change is the step's first
// solve); the decision is taken at the second and held to the step's last, so that the row
// keeps one form from then on; a step solved again decides again.
bool is_fallen_pond_head(const rows_context& cx, int32_t nr, int32_t nf, int32_t s) {
    if (nr < 1) return false;
    step_choice& c = step_choice_of(fallen_heads, nr);
    const int32_t iter = mod_ccomp::iter_last_time_step;
    if (is_new_step_choice(c, cx.clock.d_t_end)) {
        c.is_on = false;
        if (iter == 0) return false;
    }
    if (iter == 1) {
        const float bed = cx.sections(nf).z_min;
        const float z0 = mod_storage::zsa(s);
        c.is_on = !(z0 < bed) && z0 + mod_storage::dzsa(s) < bed && !(cx.z(nf) + cx.dz(nf) > stage_floor(nf, c_iter.tol_ws));
    }
    return c.is_on;
}

void fallen_pond_head_row(const rows_context& cx, int32_t r, int32_t nf) {
    skyput(cx.theta, r, r + 1);
    cx.b(r) = stage_floor(nf, c_iter.tol_ws) - cx.ze(nf);
}

}  // namespace wep
