// The downstream-leaning friction of a supercritical segment below a control: fires where
// the measure phi with |1 - r Fr^2| exceeds 2, the share set once a step.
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

// The same for a supercritical segment below a control, whose inertia terms stay in full:
// there the depths follow from upstream, and the friction leans towards the downstream end
// (the section the flow's momentum determines) by the same share, with |1 - r Fr^2| in the
// measure. Next to critical flow that measure moves strongly with the depths (1 - Fr^2 near
// 0), and a share that follows it from iteration to iteration changes the residual that the
// iterations solve: the depths of the stretch then alternate between two states until the
// iteration limit. The share is therefore set once a step, at its first iteration.
upwind_friction supercritical_friction(const end_state& e1, const end_state& e2, float sf, float dxe, float fr_red,
                                       lean_of_step& lean, double step_end) {
    upwind_friction u;
    u.sf = sf;
    u.fr_red = fr_red;
    if (!(e1.sf > 0.0f && e2.sf > 0.0f && e1.q > 0.0f && e2.q > 0.0f && e1.c > 0.0f && e2.c > 0.0f)) return u;
    const double c_eff =
        std::fabs(1.0 - fr_red * 0.5 * (static_cast<double>(e1.fr) * e1.fr + static_cast<double>(e2.fr) * e2.fr));
    if (lean.stamp != step_end) {
        lean.stamp = step_end;
        const double phi = friction_measure(e1, e2, dxe, std::max(c_eff, 1e-6));
        lean.psi = phi > centred_friction_limit ? lean_share(phi) : 0.5;
    }
    if (!(lean.psi < 0.5)) return u;
    lean_friction(u, e1, e2, sf, lean.psi, true);
    return u;
}

}  // namespace segment_rules

}  // namespace wep
