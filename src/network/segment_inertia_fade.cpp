// The inertia of a subcritical segment faded towards critical flow: fires where the faster
// end's Froude number (of the reduced inertia) exceeds 0.9, keeping 1 - s^4 of the inertia
// up to Fr 1; cancelled (keeps_inertia) where the flow runs on above 0.9 into a control or
// into a reach end at critical depth.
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

// The share of the inertia terms a subcritical segment keeps: in full up to a Froude number of
// fade_froude at its faster end, none from 1 on, and between the two 1 - s^4, s the Froude
// number's share of the way from fade_froude to 1 (the form of the plan's Froude reduction over
// that band), so that the rows of an iterate just under critical flow and those just over it
// are nearly the same. With the plan's own reduction r the Froude number is that of the
// reduced inertia, sqrt(r) Fr.
constexpr float fade_froude = 0.9f;
float inertia_fade(const end_state& e1, const end_state& e2, float fr_red) {
    float fr = std::max(e1.fr, e2.fr);
    if (fr_red != 1.0f) fr *= std::sqrt(fr_red);
    if (!(fr > fade_froude)) return 1.0f;
    if (!(fr < 1.0f)) return 0.0f;
    const float s = (fr - fade_froude) / (1.0f - fade_froude);
    return 1.0f - std::pow(s, 4.0f);
}

// Whether the flow from section i (node n) of reach `reach` (0: part of a reach) runs on at
// Froude numbers above fade_froude into a control (by its latest decision: the step's before
// at the step's first iteration) or into the reach's end at critical depth (the end's Froude
// number within 0.99-1.02, or above it at a junction, whose rows take the flow over a drop at
// critical depth), by the last iteration's velocities and top widths.
bool runs_fast_into_control(const rows_context& cx, int32_t reach, int32_t i, int32_t n, int32_t ics_last) {
    namespace cc = mod_ccomp;
    for (int32_t k = 1; i + k <= ics_last; ++k) {
        if (control_of(i + k).kind != 0) return true;
        const float q = cx.q(n + k), v = cc::vavg(n + k), t = cc::xstw(n + k);
        if (!(q > 0.0f && v > 0.0f && t > 0.0f)) return false;
        const float fr2 = v * v * t * v / (mod_data::gravity * q);  // Fr^2 = V^2 T / (g Q / V)
        if (!(fr2 > fade_froude * fade_froude)) return false;
        if (i + k == ics_last) {
            if (!(fr2 > critical_froude * critical_froude)) return false;
            if (fr2 < 1.0404f) return true;
            if (reach < 1) return false;
            const reach_un& ru = mod_un_data::reach_un_a(reach);
            return !ru.is_ds_bnd && !ru.is_ds_store && !reach_ds_in_2d(reach);
        }
    }
    return false;
}

}  // namespace segment_rules

}  // namespace wep
