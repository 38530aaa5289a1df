// The momentum row's derivatives of the residual's own friction mean: fires where the
// arithmetic mean's stage columns would turn the row around (zm1 >= 0 or zm2 <= 0), or where
// the flows at the two ends run against each other over a nearly dry downstream end; and, in
// the segment the iteration control names stalled (changes within tolerance, residual not),
// its flow columns too.
#include "network/segment_rules.h"


#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "core/markers.h"
#include "core/state_reset.h"
#include "core/text.h"
#include "network/groundwater_rows.h"
#include "network/iteration_control.h"
#include "network/network_properties.h"
#include "network/network_rows_context.h"
#include "network/reach_2d_bnd.h"
#include "network/reach_end_control.h"
#include "network/skyline.h"
#include "services/mod_writ.h"
#include "state/fv_settings.h"
#include "state/mod_data.h"
#include "state/mod_time.h"
#include "state/network_unknowns.h"
#include "state/node.h"
#include "state/pump_storage.h"
#include "state/run_options.h"
#include "state/shared_blocks.h"
#include "state/step_clock.h"
#include "state/topology.h"
#include "state/ungaged_puls.h"
#include "state/unsteady_arrays.h"
#include "state/unsteady_series.h"
#include "state/xs_tables.h"

namespace wep {
namespace segment_rules {

// The momentum row's columns m of a segment with the derivatives of the residual's own friction
// mean in place of the arithmetic mean's where those would hold a front or turn the row around
// (rare: kept out of the segment loop). reversed: the flows at the two ends run against each
// other (see below); upwinded: the friction leans upstream; end_in_2d: the segment keeps the
// rows' own terms at a 2D area (its lower end is its reach's end into an area, or in a 1D/2D
// redo pass either end joins one).
[[gnu::noinline]] momentum_columns mean_friction_columns(const stage_scalars& s, const end_state& e1,
                                                        const end_state& e2, const matrix_slope_values& sl,
                                                        momentum_columns m, bool reversed, bool upwinded,
                                                        bool end_in_2d, bool checked, bool is_stalled,
                                                        bool is_stall_flow) {
    const float theta = s.theta, gaa = s.gaa;
    float &qm1 = m.qm1, &zm1 = m.zm1, &qm2 = m.qm2, &zm2 = m.zm2, &brack1 = m.brack1, &brack2 = m.brack2;
    // Where the flows at the two ends run against each other, the water drawn back over a
    // nearly dry downstream end as a front comes down to it, the mean of the conveyances
    // moves with that end the other way round from its own friction slope, and by orders
    // of magnitude less. Where that end's own friction derivative outweighs the pressure
    // term (DXE |Sf| dK/dz > K), the arithmetic mean's derivatives hold the end's stage and
    // flow where they are: the front stalls at the dry section while the reach above
    // fills. There the row takes the derivatives of the residual's own mean, as long as
    // they keep the row's response to each end's stage the right way round. Only where
    // nothing drives the water back (the next section down stands no higher than the dry
    // end): water drawn from below towards the dry end, to an outlet there, keeps the
    // rows' terms.
    if (reversed) {
        const friction_weights fw = conveyance_weights(mod_tepo::sftype, e1, e2);
        float b1 = friction_flow_term(fw.q1, e1, sl.svh1), b2 = friction_flow_term(fw.q2, e2, sl.svh2);
        float bz1 = friction_stage_term(fw.k1, e1, sl.svh1), bz2 = friction_stage_term(fw.k2, e2, sl.svh2);
        if (checked) {
            if (std::isnan(b1)) b1 = 0.0f;
            if (std::isnan(b2)) b2 = 0.0f;
            if (std::isnan(bz1)) bz1 = 0.0f;
            if (std::isnan(bz2)) bz2 = 0.0f;
        }
        float az1, az2;
        stage_terms(s, e1, e2, bz1, bz2, az1, az2);
        if (az1 < 0.0f && az2 > 0.0f) {
            qm1 += theta * gaa * (b1 - brack1);
            qm2 += theta * gaa * (b2 - brack2);
            brack1 = b1;
            brack2 = b2;
            zm1 = az1;
            zm2 = az2;
        }
    }
    // Where the two ends' friction slopes differ widely (a drawdown to a shallow end, a
    // drop, a steep stretch), the arithmetic mean's friction derivative of the shallow end
    // can outweigh the pressure term and turn the row's response to that end's stage
    // around, while the mean the residual takes (harmonic, of the conveyances, ...) moves
    // far less: the iterations then run away from the solution. There the stage terms take
    // the derivatives of the residual's own mean. A segment ending at a reach's end into a 2D
    // area keeps the rows' own terms: the area holds that end to its stage, and the
    // exchange with the area is built on that tie (so is every joint's segment in a 1D/2D
    // redo pass, which compares the joints' values). The first segment of a reach leaving an
    // area takes them as any other: its head takes the area's outflow as a flow, its stage
    // free. Kept to the rows' own terms, the row of a nearly dry reach below a basin turned
    // around at its lower end (the stage column of the section 500 ft down -0.82, of the head's
    // sign, -1.58) as the basin's first outflow reached the head: the step's first solve
    // raised the head 0.74 ft and drained the section below it to its floor, its flow running
    // back up to the head, and the steps after it ended at the iteration limit with the
    // water the floor put back.
    // The stalled segment of a reach a storage area heads, and the stalled segment whose lower
    // end's flow ran back up it at the step's start, more of it than passed its upper end, whose
    // flow stood well under critical (is_stall_flow), come here even where the
    // row's own stage terms keep their signs: those terms stay, and its flow columns take the
    // residual's mean's derivatives (is_stalled, below). Where a backwater runs up a reach whose
    // own flow has fallen to a few cfs, the flows at the segment's ends meet or both run back,
    // and the arithmetic mean's friction derivative of the shallower end, in its flow column,
    // answers for a change of that flow far more than the residual does, though the stage
    // columns keep their signs: each iteration cancelled a few hundredths of the row's residual
    // and the steps ended at the iteration limit, hundreds of them on one tributary.
    const bool is_turned = zm1 >= 0.0f || zm2 <= 0.0f;
    if (!upwinded && (is_turned || is_stall_flow) && mod_tepo::sftype != 2 && !end_in_2d) {
        const friction_weights fw = conveyance_weights(mod_tepo::sftype, e1, e2);
        float bz1 = friction_stage_term(fw.k1, e1, sl.svh1), bz2 = friction_stage_term(fw.k2, e2, sl.svh2);
        if (checked) {
            if (std::isnan(bz1)) bz1 = 0.0f;
            if (std::isnan(bz2)) bz2 = 0.0f;
        }
        if (is_turned) stage_terms(s, e1, e2, bz1, bz2, zm1, zm2);
        // In the segment of a step whose changes came within their tolerances while its
        // residual stayed over its own (residual_stalled_segment, held for the rest of the
        // step; is_stalled) the flow columns
        // take the same mean's derivatives: with the stage terms of the residual's mean and the
        // flow terms of the arithmetic mean, the shallow end's friction derivative in its flow
        // column outweighs the residual's response to that flow, and each iteration cancels a
        // few hundredths of the row's residual until the iteration limit (a drop to a shallow
        // end, flows running against each other at a stagnation point, a nearly dry end). The
        // flow terms are kept where either flow's coefficient would not stay positive. Only
        // the derivatives change: the rows' residuals, and so the solution, are the same.
        if (is_stalled) {
            const residual_mean_flow f =
                residual_mean_flow_columns(fw, e1, e2, sl.svh1, sl.svh2, theta, gaa, qm1, qm2, brack1, brack2);
            if (f.b1 >= 0.0f && f.b2 >= 0.0f && f.aq1 > 0.0f && f.aq2 > 0.0f && std::isfinite(f.aq1) &&
                std::isfinite(f.aq2)) {
                qm1 = f.aq1;
                qm2 = f.aq2;
                brack1 = f.b1;
                brack2 = f.b2;
            }
        }
    }
    return m;
}

}  // namespace segment_rules

}  // namespace wep
