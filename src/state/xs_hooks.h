// Hooks through which the cross-section accessors reach routines of the
// cross-section hydraulics, the sediment model and the unsteady data that are
// built elsewhere. Each hook has a working default (model_services/xs_hook_defaults.cpp):
// se_elmin calls the station-elevation summary of the geometry services; the others
// default to "nothing applies". Later work assigns the real routines, at run time
// (set-up code or tests), never from a static initialiser: the defaults are installed
// during static initialisation of this library. The station-elevation geometry the
// accessors use (ground look-ups, envelopes and clipping, encroachment blocks,
// flow-distribution stations) lives in the model state and is called directly.
#pragma once

#include <cstdint>
#include <functional>

#include "state/xs_record.h"

namespace wep {

namespace xs_hooks {

// Lowest-point record of the working line between two stations.
extern std::function<void(xs_i&, float, float, elmin&, bool&)> se_elmin;
// Adjusts a section to limit stations (set 3).
extern std::function<void(xs_i&, float, float, float, float, bool, bool)> i_xs_ch;
// Interior stage imposed now at node ns (initial conditions); false when none.
extern std::function<bool(int32_t ns, float& stage)> interior_stage;
// Minor-loss coefficient of the cross section of node ns; false when the option is off.
extern std::function<bool(int32_t ns, float& k)> minor_loss;
// Sediment bed-roughness option k (1 Brownlie, 2 Limerinos, 3 van Rijn) at node ns:
// returns false when the option is off; otherwise sets the per-node switch and roughness.
extern std::function<bool(int k, int32_t ns, bool& is_node, float& n)> sed_roughness;

// Restores every hook to its default.
void reset();

}  // namespace xs_hooks
}  // namespace wep
