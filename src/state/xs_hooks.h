// Hooks through which the cross-section accessors reach routines built in higher
// layers. Each hook has a working default (model_services/xs_hook_defaults.cpp):
// se_elmin calls the station-elevation summary of the geometry services; i_xs_ch
// does nothing until the structure code connects the section cutting. The real
// routines are assigned at run time (set-up code or tests), never from a static
// initialiser: the defaults are installed
// during static initialisation of this library. The station-elevation geometry the
// accessors use (ground look-ups, envelopes and clipping, encroachment blocks,
// flow-distribution stations) lives in the model state and is called directly, and so
// are the interior stages, the minor losses and the sediment bed roughness (read from
// the unsteady and sediment state).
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

// Restores every hook to its default.
void reset();

}  // namespace xs_hooks
}  // namespace wep
