// The values of the unsteady sediment step that no module keeps (namespace
// sed_step_links, reset by run/sediment_step_links.h): the switch of
// the own computation increments, the warm-up switches and the time-averaged
// hydraulics of each cross section. Units: times in hours, water surfaces in ft, flows
// in cfs.
#pragma once

#include "core/array.h"

namespace wep::sed_step_links {

// Time-averaged hydraulics of one cross section (own increments only).
struct hydro_ics_sed {
    float wsel_sum = 0.0f, q_sum = 0.0f;  // hour-weighted integrals (ft h, cfs h)
    float wsel_avg = 0.0f, q_avg = 0.0f;  // their averages at the last sediment step
};

extern bool is_unsteady_sed_comp_time;       // own increments (no input selects them: every step)
extern bool is_skip_bathy, is_skip_grad;     // set by the step during the warm-up
extern Array1<hydro_ics_sed> hydro_ics_sed_a;  // (ncs)

}  // namespace wep::sed_step_links
