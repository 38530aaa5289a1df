// Piping breach: erosion of a rectangular pipe through the embankment and the collapse of
// its roof into an open breach.
//
//   sediment_piping(m)  free-surface or full-pipe flow section, erosion of bottom, walls and
//                       (full) roof, pipe ends moving along the faces; ends with pipetopstab
//   pipetopstab(m)      the soil block above the pipe against its weight with the water on
//                       it (vertical) and the net water push (horizontal); a failure opens
//                       the breach (overtopping mode 1) and puts the block into the tank
#pragma once

#include "state/breach_dlb_state.h"

namespace wep {

void sediment_piping(dlb_state& m);
void pipetopstab(dlb_state& m);

}  // namespace wep
