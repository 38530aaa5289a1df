// The momentum row of the segment above a control, written again with the area of the ends'
// mean velocity (the segment's energy balance): fires where a section is a control at the
// step and its condition applies.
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

// The segment above a control, where the flow accelerates into critical depth: its momentum
// row takes the area whose velocity is the mean of the ends' velocities, 2 A1 A2 / (A1 + A2),
// in place of the mean area in its bed-force and friction terms. With that area and one flow
// the row is the segment's energy balance, (V2^2 - V1^2)/2g + Z2 - Z1 + Sf DXE = 0. With the
// mean area the row gains head where the area changes much within the segment, by
// (V2 - V1) Q (A1 - A2)^2 / (2 g A1 A2 (A1 + A2)) without friction: the pool above the control
// sits that much above the control's critical head with its losses, which a control at a
// crest one section wide puts several percent low. The flow into a control keeps its energy
// (no jump can stand there), and the energy balance is what fixes the head above it.
void write_approach_row(const rows_context& cx, const approach_row& a, float g) {
    const double sum = static_cast<double>(a.a1) + a.a2;
    if (!(sum > 0.0 && a.a1 > 0.0f && a.a2 > 0.0f)) return;
    const double aa = 0.5 * sum;
    const double dA = 2.0 * a.a1 * a.a2 / sum - aa;
    const double w1 = 2.0 * a.a2 * a.a2 / (sum * sum), w2 = 2.0 * a.a1 * a.a1 / (sum * sum);
    const float qm1 = static_cast<float>(a.qm1 + dA * a.dq1);
    const float qm2 = static_cast<float>(a.qm2 + dA * a.dq2);
    const float zm1 = static_cast<float>(a.zm1 + dA * a.dz1 + (w1 - 0.5) * g * a.da1 * a.theta_p);
    const float zm2 = static_cast<float>(a.zm2 + dA * a.dz2 + (w2 - 0.5) * g * a.da2 * a.theta_p);
    skympt(a.row, qm1, zm1, qm2, zm2);
    cx.b(a.row) = static_cast<float>(a.b + dA * a.db);
}

}  // namespace segment_rules

}  // namespace wep
