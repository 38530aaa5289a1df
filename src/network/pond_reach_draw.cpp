// The bound on a structure's backward draw out of a reach a storage area heads, below its head.
#include "network/pond_reach_draw.h"

#include <algorithm>
#include <cmath>

#include "network/network_properties.h"
#include "state/mod_data.h"
#include "state/network_unknowns.h"
#include "state/shared_blocks.h"
#include "state/topology.h"
#include "state/unsteady_arrays.h"
#include "state/xs_tables.h"

namespace wep {

// A storage area below the bed of the reach it heads keeps the head shut: the reach's sections
// near the head stand a few hundredths to tenths of a foot deep. A weir from the area into one
// of those sections, its crest feet under the section's bed, drew the section back into the
// area faster than the section held water or the reach brought it: the rows held the drawn
// section at its floor, the floor made the water the weir took, and the area ended the run
// higher than it started with nothing flowing in (0.07-0.11 % of the run's water). The draw is
// held to the water the structure's section intervals hold at the step's start, spread over the
// step, with what the reach brings the first of them from above then, where none of its
// sections stands over a foot deep at the step's start.
float pond_reach_draw_bound(const rows_context& cx, const std::vector<int32_t>& node, float brought) {
    const float dt = cx.clock.dt_sec;
    if (node.size() < 2 || !(dt > 0.0f) || brought < 0.0f) return -1.0f;
    double held = 0.0;  // water in the section intervals above their beds (ft^3)
    float a_prev = 0.0f;
    for (std::size_t j = 0; j < node.size(); ++j) {
        const int32_t i = mod_tepo::node2ics(node[j]);
        if (i < cx.z.lbound() || i > cx.z.ubound() || i > mod_data::cvar_xs_a.ubound()) return -1.0f;
        const float a = cx.z(i) > mod_data::cvar_xs_a(i).z_min ? std::max(csarea(cx.z(i), i).area, 0.0f) : 0.0f;
        // (a section over a foot deep holds the water a draw takes for the step: no bound)
        if (cx.z(i) - mod_data::cvar_xs_a(i).z_min > 1.0f) return -1.0f;
        if (j >= 1) held += 0.5 * (static_cast<double>(a_prev) + a) * mod_ccomp::dxequiv(i - 1);
        a_prev = a;
    }
    const double bound = held / dt + brought;
    return std::isfinite(bound) ? static_cast<float>(bound) : -1.0f;
}

}  // namespace wep
