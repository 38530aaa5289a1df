// The share of an iteration's changes that keeps the flow change at each control over a
// supercritical stretch within 0.3 of the control's flow: fires where a control of kind 1
// decided at the step would take a larger change.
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

// The flow that bounds the change at control point k of a reach whose first point is
// node_first: the control's own flow at the step's start, or, where the flow running down to it
// from the points above stood more than drained_control_factor times as large at the step's
// start, that flow. A stretch drained while the inflow stopped carries a few cfs at its top when
// the inflow comes back; bounded by that flow alone, each iteration moved the control by a few
// percent of what the front brought it, and every step of the front's arrival ended at the
// iteration limit with the head at its floor depth carrying 165-350 cfs.
static float control_flow_reference(int32_t k, int32_t node_first) {
    namespace cc = mod_ccomp;
    const float own = std::fabs(cc::q(k));
    float above = 0.0f;
    for (int32_t j = node_first; j < k; ++j) above = std::max(above, cc::q(j));
    return above > drained_control_factor * own ? above : own;
}

// The share of an iteration's changes that keeps the flow of every control over a supercritical
// stretch within its bound (see control_change_share in the header). Reaches that never held a
// control are passed over.
float control_change_share(double step_end, float applied) {
    namespace cc = mod_ccomp;
    using namespace segment_rules;
    float share = 1.0f;
    const std::vector<section_control>& v = section_controls();
    for (int32_t r = 1; r <= mod_cbnd::nrch; ++r) {
        const int32_t ics_first = mod_cbnd::icsu(r), ics_last = mod_cbnd::icsd(r);
        if (ics_first < 0 || static_cast<std::size_t>(ics_last) >= v.size()) continue;
        if (!v[static_cast<std::size_t>(ics_first)].has_control) continue;
        const int32_t node_first = mod_cbnd::nodeu(r);
        for (int32_t i = ics_first + 1; i < ics_last; ++i) {
            const section_control& c = v[static_cast<std::size_t>(i)];
            if (c.kind != 1 || c.stamp != step_end) continue;
            const int32_t k = node_first + (i - ics_first);
            const float bound = control_flow_change_share * control_flow_reference(k, node_first);
            const float change = applied * std::fabs(cc::dd(cc::irowz(k) - 1));
            if (change > bound && bound > 0.0f) share = std::min(share, bound / change);
        }
    }
    return share;
}

}  // namespace wep
