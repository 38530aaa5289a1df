// Set-up of one bridge computation and its exit values.
//
//   b_beg            clears the switches, known section, opening areas and mean bed,
//                    critical depths, the perched-road check, the road-weir face, the
//                    validity of the low-flow methods, node lengths, the momentum check
//   b_beg_pilot      pilot channels of sections 1-3 and the openings (subcritical): put in use
//                    at their input floor, then lifted by the share of the flow they do not
//                    carry at the known water surface
//   b_end_pilot      takes the pilot channels of those sections out of use again
//   b_beg_isec_weir  which deck face carries the road weir (the one passing less flow)
//   b_beg_m          which methods are needed: momentum, pressure; control section and mean
//                    river beds for the weight term
//   b_beg_neg        negative flow in unsteady initial conditions (no hydraulics)
//   b_end            exit values: copies, final energies and losses, merged flags per section,
//                    inside velocities, inside water surfaces the final method left undefined
//
// Flags: warnings 35, 71, 80, 90; notes 8, 29-33, 35, 43, 45, 58. Stops: a road below the
// bottom of the opening with no flow through it.
#pragma once

#include "structures/bridge_records.h"

namespace wep {

void b_beg(br_run& r, const hyd_pr& known, ws_sec& ws, flag_set& node_flags);
void b_beg_pilot(br_run& r, const hyd_pr& known);
void b_end_pilot(br_run& r);
void b_beg_isec_weir(br_run& r);
void b_beg_m(br_run& r);
void b_end(br_run& r, ws_sec& ws, const flag_set& node_flags);

}  // namespace wep
