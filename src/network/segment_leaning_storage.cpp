// The storage of the lower point moved into a segment whose friction leans upstream, by
// 1 - 2 lean_share(phi) with friction alone in phi: fires in the wetting fronts' plans where
// the lean fires, set once a step.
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

// ---- Leaning storage
// Where the friction of a subcritical segment leans upstream (the mean's share psi under
// 1/2), friction holds the flow there: the leaning ties the flow at the segment's upstream
// point to that point's depth, and the water that rises the point below can come only from
// above. The centred storage books half of the lower point's half-cell in the segment below
// it, from which no flow from above can feed it: the rows draw it from the point below,
// which falls while more water reaches it than leaves it, and its flow turns back (an
// alternation that the spacing against the flow's settling length leaves undamped). There
// the storage leans the other way, by the same share: of the lower point's half-cell in the
// segment below, 1 - 2 psi joins the segment's row and leaves the row below (so the segment
// weighs its two points' storage as 2 psi to 2 (1 - psi) where the spacing is even, the
// friction as 1 - psi to psi). The share is the friction's lean at its measure with friction
// alone (phi with 1 - r Fr^2 taken as 1): next to critical flow that factor makes the friction
// lean far while the flow's waves still run both ways, and storage leaning there moves the
// jump below a steep stretch (at 10 m spacing the steps then fail). Each point's storage stays
// booked once over the reach: the reach's last point, and a point beside a structure, keep
// the centred rows, and a reach's first point has no segment above it to move into (the first
// segment books its half-cell whole, as it is fed by the reach's inflow: where the inflow
// rises fast over a shallow base flow, the first point rises to about the new inflow's normal
// depth at once and the second point still gives the water for it). Only in plans whose
// segment rows nothing rewrites after them (the wetting fronts' plans).
// From its first leaning storage on, a reach keeps the books of the owed water, as a reach
// ahead of a wetting front does (front_marked): the rows' linearised storage lets water
// through unstored where a front rises fast through the table's rows, which the books of the
// fronts' marks took in where the centring failed; with the storage leaning it no longer
// fails there. A reach a section of which has been a control keeps the rows' own books (the
// owed water, carried into the start-up of a jump below a steep stretch, keeps its steps
// from converging).
// The share is set at the step's first iteration and held for the step: a rise that the
// iterations pass on turns the flows below it back before they settle, and the friction
// leans only over flows that run down the reach (ctl: the record of the segment's upstream
// section; sub: a subcritical segment, whose friction leans upstream where uf says so).
float leaning_storage_share(section_control& ctl, const upwind_friction& uf, const end_state& e1, const end_state& e2,
                            float dxe, bool sub, double step_end, int32_t i, int32_t ics_last) {
    if (ctl.storage_stamp != step_end || mod_ccomp::iter_last_time_step == 0) {
        ctl.storage_stamp = step_end;
        ctl.storage_share = 0.0f;
        if (sub && uf.is_upwinded && i + 1 < ics_last && !is_structure_after(i) && !is_structure_after(i + 1)) {
            const double phi = friction_measure(e1, e2, dxe, 1.0);
            if (phi > centred_friction_limit) ctl.storage_share = static_cast<float>(1.0 - 2.0 * lean_share(phi));
        }
    }
    return ctl.storage_share;
}

}  // namespace segment_rules

}  // namespace wep
