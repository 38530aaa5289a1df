// One time step of the embankment-erosion breach model, and its initial geometry.
//
//   dlb_sediment_transport(m)  longshore supply, then by phase: breach top and the face the
//                              water leaves by, the whole breach once at the base, or the pipe
//   dlb_initialization(m)      embankment outline (covers taken off the crest), the initial
//                              open breach or pipe, core outline and composite soil, side
//                              slope, settling velocities, zeroed rates and tanks
//   dlb_interpolat(x, xs, ys)  table interpolation held constant beyond both ends
#pragma once

#include <vector>

#include "state/breach_dlb_state.h"

namespace wep {

void dlb_sediment_transport(dlb_state& m);
void dlb_initialization(dlb_state& m);
float dlb_interpolat(float x, const std::vector<float>& xs, const std::vector<float>& ys);

}  // namespace wep
