// Where a supercritical stretch below a control ends: friction governs a stretch that runs to
// the reach's end where DXE dSf/dz > 4 |1 - Fr^2| (it keeps the friction rows); the stretch
// runs to the end where every node below ran supercritical at the last iteration.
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
#include "network/boundary_rows.h"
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

// Whether friction governs a supercritical segment: the distance over which the depth of the
// flow it passes on to its downstream section settles back to its normal depth, about
// |1 - Fr^2| / |dSf/dz| there, is short against the segment (the measure of
// segment_upwind_friction above its limit, with Fr^2 in full). There the depths
// follow from friction and the bed, and the centred rows leave the alternating disturbance
// undamped; elsewhere the flow's inertia shapes them.
bool friction_governs(const end_state& e2, float dxe) {
    if (!(e2.sf > 0.0f && e2.c > 0.0f)) return false;
    const double c_full = std::fabs(1.0 - static_cast<double>(e2.fr) * e2.fr);
    const double dsf_dz = 2.0 * e2.sf * e2.dc / e2.c;
    return dxe * dsf_dz > 2.0 * centred_friction_limit * c_full;
}

// Whether every node below node n up to node_last carried its flow supercritical at the last
// iteration (from the velocity and top width it left, A = Q/V). The reach's last node counts
// as supercritical where its end is a stage series standing under the end's critical stage:
// the end's row holds it at its critical stage (a Froude number of 1, which the test leaves on
// either side by rounding), and a stage end so low does not hold the stretch's flow back.
// Judged by its Froude number alone, that end made the stretch end above it in every other
// step, whose rows then carried the control's condition through every segment to the
// boundary row, where it lay nearly parallel to what the rows above left at the control.
bool supercritical_to_end(const rows_context& cx, int32_t reach, int32_t n, int32_t node_last) {
    namespace cc = mod_ccomp;
    const bool is_low_stage_end = reach > 0 && node_last == mod_cbnd::noded(reach) && stage_end_passes_critical(cx, reach);
    for (int32_t k = n + 1; k <= node_last; ++k) {
        if (k == node_last && is_low_stage_end) break;
        const float q = cx.q(k), v = cc::vavg(k), t = cc::xstw(k);
        if (!(q > 0.0f && v > 0.0f && t > 0.0f)) return false;
        if (!(v * v * t * v > mod_data::gravity * q)) return false;  // Fr^2 = V^2 T / (g Q / V)
    }
    return true;
}

}  // namespace segment_rules

}  // namespace wep
