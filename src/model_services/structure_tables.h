// Property tables by water-surface elevation of the internal sections of a
// bridge: the area blocked by its piers and the flow over its deck weir, with
// the look-ups that the section and weir computations use when a table switch
// is set (no part of the run builds the tables or sets those switches).
//
//   t_p_get   pier area and static-force term at a water surface (sections 2, 3)
//   t_w_get   deck-weir flows at an energy elevation, with the validity of the look-up
//
// Module data: mod_pier (state/xs_clip.h) and mod_weir (state/bridge_culvert_weir.h).
// Elevations ft, areas ft2, flows cfs.
#pragma once

#include <cstdint>

#include "core/markers.h"
#include "state/bridge_culvert_weir.h"
#include "state/xs_clip.h"

namespace wep {

// Pier area and static term of section isec (2 or 3) at water surface ws.
struct pier_values {
    float area = 0.0f;
    float p_static = 0.0f;
};
pier_values t_p_get(float ws, int isec);

// What the deck-weir table gives at an energy: the total and part flows over the
// weir and the submergence (undefined when the table does not answer).
struct deck_weir_flows {
    float q_total = undefined;      // total flow over the weir (cfs)
    float q_l = undefined;          // flow over the left overbank part (cfs)
    float q_ch = undefined;         // flow over the main channel part (cfs)
    float q_r = undefined;          // flow over the right overbank part (cfs)
    float submergence = undefined;  // (tailwater - t_w_elmin) / (energy - t_w_elmin)
};

// Deck-weir flows from the mod_weir table at energy elevation egel with the
// downstream water surface ws_down. wo is reset first; valid tells whether the
// table answered (otherwise the caller computes the weir flow itself).
void t_w_get(float egel, const weir_i& w, float ws_down, deck_weir_flows& wo, bool& valid);

}  // namespace wep
