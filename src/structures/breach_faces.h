// Erosion of the embankment face on which the water leaves an open breach.
//
//   sediment_overtopping_downslope(m)  downstream face, flow from upstream: cover layer,
//                                      then surface erosion with a moving brink (mode 1),
//                                      headcut migration (mode 2) or shell and core (mode 3)
//   sediment_overtopping_upslope(m)    upstream face, reverse flow: the same seen from the
//                                      other side (the state mirrored, eroded, mirrored back)
#pragma once

#include "state/breach_dlb_state.h"

namespace wep {

void sediment_overtopping_downslope(dlb_state& m);
void sediment_overtopping_upslope(dlb_state& m);

}  // namespace wep
