// Wetting fronts over shallow flow: fires at a point below a rising one that falls while
// more water reaches it than leaves it (depth under 0.7 of the depth above, friction holding
// the flow), marked for the rest of the step.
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

// ---- Wetting fronts over shallow flow
// The four-point rows book half of each point's storage in each of the two segments beside
// it. Ahead of a wetting front over a shallow base flow that centring fails: the rows take
// from the point below a rising one what the half of the rise booked in their segment needs,
// and that point falls though more water reaches it than leaves it, down to its floor, while
// its flow turns back. Where that happens to a point (mod_ccomp::storage_upstream_a,
// is_centring_failed) its storage is booked whole in the row of the segment above it, from
// which its water arrives; and so is the storage of the point above it, the front's head,
// whose rise would else draw on the same row. Every point's storage stays booked once over
// the reach, so the rows keep the reach's volume.

// Whether the centred storage of the rows has failed at point m (section ics_m) of a reach
// whose last point is m_last: over the step's estimate its stage falls while the stage of
// the point above it rises, each beyond their round-off, the water running down at the
// point above, m - 1, at the start of the step, and more water reaches m from above than
// leaves it below (the flows of m - 1 and m + 1 at the estimate): its two
// half-segments gain water and its stage still falls, which only the centring does (summing
// the two rows beside m, its fall is what the rises beside it take beyond the water that
// arrives). The reach's last point has only its half-segment above it, whose water leaves
// by the point's own flow (m's flow in place of m + 1's): there the front's head above it
// is marked, and the last segment's row stores the last point alone (the end of an inflow
// reach at a junction, drawn down ahead of a front arriving there). The flows at m and
// m + 1 at the start of the step may run either way: a point that an earlier step of the
// front drained may have its flow turned back, and the rows then draw on it the more. The
// measure of a front over shallow water: the depth at m under 0.7 of the depth above it; no
// structure between the points. The fall itself is measured against round-off only: a fall
// held to a share of the depth over the step would leave the front unmarked at short steps,
// whose falls are as short as they are, while the rows draw the point down over the steps
// all the same (to its floor, its flow turned back).
bool is_centring_failed(const rows_context& cx, int32_t m, int32_t ics_m, int32_t m_last) {
    if (!centring_fails_at(cx, m, m_last).is_failed) return false;
    const float depth = cx.z(m) - cx.sections(ics_m).z_min;
    const float depth_above = cx.z(m - 1) - cx.sections(ics_m - 1).z_min;
    if (!(depth < 0.7f * depth_above)) return false;
    return !is_structure_after(ics_m - 1) && !is_structure_after(ics_m);
}

// Whether friction holds the flow between two ends a, b over length dxe: the depth of a
// disturbance settles back to the flow's normal depth within a fraction of the length
// (DXE |dSf/dz| / (2 |1 - Fr^2|) above 2, |dSf/dz| summed over the ends, Fr^2 their mean).
// There the water runs as its friction lets it, the rise of a point reaches the points
// below it only by the water that arrives, and the rows' centred storage is what turns the
// point below a rising one down. Deeper flows carry a rise ahead by their waves, and keep
// the centred rows.
bool is_friction_held(const end_state& a, const end_state& b, float dxe) {
    if (!(a.c > 0.0f && b.c > 0.0f && a.sf > 0.0f && b.sf > 0.0f)) return false;
    const double dsf_dz = static_cast<double>(a.sf) * a.dc / a.c + static_cast<double>(b.sf) * b.dc / b.c;
    const double c = std::fabs(1.0 - 0.5 * (static_cast<double>(a.fr) * a.fr + static_cast<double>(b.fr) * b.fr));
    return dxe * dsf_dz > 4.0 * c;
}

// Whether the last point of the segment from section i, point n, of reach `reach` (last
// point node_last) is newly marked ahead of a wetting front over the step's estimate (the
// point ahead of the front, or the front's head above it; over shallow flow that friction
// holds, or over any flow at the step's first solve where the point drains,
// is_drained_ahead_of_front): the point for the rest of the
// step (mod_ccomp::storage_upstream_a), its reach with it (storage_front_reach_a). The
// reach keeps the books of the owed water from then on, as where a stage crosses an
// elevation: the moved storage is the linearised one, and the books take in what the rows
// let through beyond the accounting's change (storage_owed_at_step_end). The point's own
// storage stays the linearised one unless its stage crosses an elevation: the tables'
// change of the areas between their rows, against the rows' linearised derivatives, keeps
// the iterations of a steep channel's start-up from converging.
[[gnu::noinline]] bool front_marked(const rows_context& cx, const end_state& e1, const end_state& e2, int32_t reach, int32_t i, int32_t n,
                                    int32_t node_last, float dxe) {
    namespace cc = mod_ccomp;
    if (cc::storage_upstream_a(n + 1) != 0) return false;
    if (!((is_centring_failed(cx, n + 1, i + 1, node_last) && is_friction_held(e1, e2, dxe)) ||
          (is_centring_failed(cx, n + 2, i + 2, node_last) && is_friction_held(e2, e2, dxe)) ||
          is_drained_ahead_of_front(cx, e1, n + 1, i + 1, node_last) || is_drained_ahead_of_front(cx, e2, n + 2, i + 2, node_last)))
        return false;
    cc::storage_upstream_a(n + 1) = 1;
    cc::storage_front_reach_a(reach) = 1;
    if (cc::storage_reach_switched_a(reach) == 0) cc::storage_reach_switched_a(reach) = 1;
    return true;
}

}  // namespace segment_rules

bool wetting_front_untested(const rows_context& cx) {
    namespace cc = mod_ccomp;
    using namespace segment_rules;
    if (!is_front_marks_plan()) return false;
    for (int32_t r = 1; r <= mod_cbnd::nrch; ++r) {
        if (!is_table_storage(r)) continue;
        const int32_t ics_first = mod_cbnd::icsu(r), node_first = mod_cbnd::nodeu(r);
        const int32_t node_end = node_first + (mod_cbnd::icsd(r) - ics_first);
        for (int32_t m = node_first + 1; m <= node_end; ++m)
            if (cx.dz(m) < 0.0f && cx.dz(m - 1) > 0.0f && is_centring_failed(cx, m, ics_first + (m - node_first), node_end))
                return true;
    }
    return false;
}

void wetting_front_marks_clear() {
    namespace cc = mod_ccomp;
    using namespace segment_rules;
    if (!cc::storage_front_reach_a.allocated()) return;
    const int32_t nrch = std::min<int32_t>(mod_cbnd::nrch, static_cast<int32_t>(cc::storage_front_reach_a.ubound()));
    for (int32_t r = 1; r <= nrch; ++r) {
        if (cc::storage_front_reach_a(r) == 0) continue;
        const int32_t n_last = std::min<int32_t>(mod_cbnd::noded(r), static_cast<int32_t>(cc::storage_upstream_a.ubound()));
        for (int32_t n = mod_cbnd::nodeu(r); n <= n_last; ++n) cc::storage_upstream_a(n) = 0;
        cc::storage_front_reach_a(r) = 0;
    }
}

}  // namespace wep
