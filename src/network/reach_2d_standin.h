// Stand-ins for the reach ends linked to 2D flow areas, until the 2D coupling exists.
//
//   reach_us_in_2d(nr), reach_ds_in_2d(nr)   the reach end is linked to a 2D area (never yet)
//   reach_2d_handover_stage(nr)              stage the 2D area hands to the reach end
//   reach_2d_upstream_flow(nr)               flow the 2D area imposes at the reach start
#pragma once

#include <cstdint>

namespace wep {

bool reach_us_in_2d(int32_t nr);
bool reach_ds_in_2d(int32_t nr);
// Stage at the end node n of reach nr handed over by the 2D area: the current stage.
float reach_2d_handover_stage(int32_t nr, int32_t n);
// Flow at the start node nf of reach nr imposed by the 2D area: the current flow.
float reach_2d_upstream_flow(int32_t nr, int32_t nf);

}  // namespace wep
