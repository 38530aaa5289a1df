// The choice of a subcritical segment's friction lean and inertia, made once a step (at the
// first of its first iterations that finds the segment with friction and flow down at both
// ends) and held. Fires at each segment and step; the inertia is dropped where 1 - r Fr^2
// (the ends' mean) is negative, and the step's choice is relaxed half way from the last
// step's where the last step converged and the plan has no 2D areas.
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

// Whether the last step's iterations converged (the rows' choices of a step that ended at the
// iteration limit are not relaxed from: see segment_upwind_friction). Kept from step to step.
bool last_step_converged = false;
WEP_KEEP_INITIAL(last_step_converged);

// The weight of a step's own choice against the choice of the step before.
constexpr float choice_relaxation = 0.5f;

// The friction and inertia of a subcritical segment (may_lean: its friction may lean). Both
// are chosen at the step's first iteration, from the estimate it starts from, and held through
// its iterations (lean): a share that follows the iterates changes the residual they solve,
// and where it moves strongly with the depths (a segment into a drowned junction pool, one
// end next to critical flow) the depths then alternate between two states, each giving the
// share that sends the next iteration to the other, until the iteration limit.
//  - The inertia fades out towards critical flow (inertia_fade), where the centred rows with
//    the inertia in full have no solution the network's one condition at each end can pick
//    out; and it is dropped where 1 - r Fr^2 (Fr^2 the ends' mean, r the inertia kept) is
//    negative. The segments whose flow runs on at Froude numbers above fade_froude into a
//    control or into a reach end at critical depth keep their inertia in full
//    (keeps_inertia(), asked only where the fade would take some): the drawdown into critical
//    depth is shaped by the inertia, and the control's rows rely on it. Plans with 2D areas
//    keep the inertia in full (the reach ends and structures into the areas book what they
//    pass from those rows).
//  - The friction leans by the share of the measure phi with 1 - r Fr^2 (lean_share).
//  - A choice held for a step sets the next step's state, from which the next choice is made:
//    where the two move together the choices can alternate from step to step on a state that
//    sits between them (the steady flow over a steep stretch near critical). Each step's
//    choice is therefore taken half way from the last step's (choice_relaxation), where the
//    last step converged and the plan has no 2D areas (a step at the iteration limit, such as
//    the first steps from a starting profile, leaves no state to relax from).
// The start of a step's choice (out of the rows' loop: it runs once a segment and step, and
// again where a step is solved again): in a new step the last step's choice is the one to
// relax from.
[[gnu::noinline]] void new_step_choice(lean_of_step& lean, double step_end) {
    if (lean.stamp != step_end) {
        lean.last_inertia = lean.is_chosen ? lean.inertia : 1.0f;
        lean.last_psi = lean.is_chosen ? lean.psi : 0.5;
        lean.has_last = lean.is_chosen && last_step_converged && !mod_data::is_q2d;
    }
    if (is_new_choice(lean.stamp, step_end)) {
        lean.inertia = 1.0f;
        lean.psi = 0.5;
        lean.is_chosen = false;
    }
}
// The choice itself, made at the first iteration that finds the segment with friction and
// flow (also out of the loop), within the step's first iterations (last_choosing_iteration):
// a segment whose step starts with the flows at its two ends running against each other (the
// stagnation point of a backwater from a junction up a tributary, a flow turning on the tide)
// may meet an iterate with both running down only late in the step, briefly, on its way
// between two states; a lean chosen there and held changes the row that the earlier
// iterations solved, and the downstream flow then runs back under a friction leaning almost
// wholly upstream until the iteration limit. A segment without a choice by then keeps the
// rows' own terms for the rest of the step.
[[gnu::noinline]] void make_step_choice(const end_state& e1, const end_state& e2, float dxe, float fr_red,
                                        bool may_lean, lean_of_step& lean, const segment_at& at) {
    lean.is_chosen = true;
    float kept = 1.0f;
    if (!mod_data::is_q2d) {
        kept = inertia_fade(e1, e2, fr_red);
        if (kept < 1.0f && runs_fast_into_control(at.cx, at.reach, at.i, at.n, at.ics_last)) kept = 1.0f;
    }
    double c_eff = 1.0 - fr_red * kept * 0.5 * (static_cast<double>(e1.fr) * e1.fr + static_cast<double>(e2.fr) * e2.fr);
    if (c_eff < 0.0) {
        kept = 0.0f;
        c_eff = 1.0;
    }
    lean.inertia = kept;
    if (may_lean) {
        const double phi = friction_measure(e1, e2, dxe, c_eff);
        lean.psi = phi > centred_friction_limit ? lean_share(phi) : 0.5;
    }
    if (lean.has_last) {
        lean.inertia = lean.last_inertia + choice_relaxation * (lean.inertia - lean.last_inertia);
        lean.psi = lean.last_psi + choice_relaxation * (lean.psi - lean.last_psi);
    }
}

}  // namespace segment_rules

// Whether the last step converged, which the rows' choices of the next step relax from, as a
// restart file keeps it.
bool& rows_last_step_converged() { return segment_rules::last_step_converged; }

}  // namespace wep
