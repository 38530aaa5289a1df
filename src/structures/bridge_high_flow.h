// High flow through a bridge: part of the flow over the road when the upstream energy rises
// above it.
//
//   b_d_ss_w   method 1: the energy method with flow over the road (perched bridges only)
//   b_d_pr     pressure flow alone (method 7) and pressure flow with weir flow (method 4)
//   br_ws_for_eg  water surface of section 1 for an energy, above the lowest high chord of
//              section 2 where several qualify
//
// Flags: warnings 41, 45, 46, 81; notes 5, 23, 24, 37, 38. The weir submergence limit is the
// weir record's second real when it lies in (0, 1]; a weir without one has no limit below 1.
#pragma once

#include "structures/bridge_records.h"

namespace wep {

void b_d_ss_w(br_run& r, ws_sec& ws);
void b_d_pr(br_run& r, ws_sec& ws);
float br_ws_for_eg(br_run& r, float eg, xs_o& o);

}  // namespace wep
