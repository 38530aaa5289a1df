// A culvert crossing computed at a structure node of the steady profile.
//
//   culvert_slot   the culvert structure of a culvert node with its road weir (the road weir's
//                  index is held by the culvert structure's record)
//   culvert_node   fills the culvert entry's arguments from the model state (the node's
//                  culvert groups and road weir, the sections on either side, the road section
//                  at the culvert face) and returns the crossing's answer to the dispatcher
//
// Crossing values the model records do not hold are set here for a steady profile: no shut
// barrels, no given upstream values, no encroachment stations, no road-weir-only test; the
// split tolerance is three times the structure's energy tolerance and the split trial limit
// the standard step's trial limit.
// Energies and water surfaces ft, flows cfs.
#pragma once

#include "state/bridge_culvert_weir.h"
#include "structures/crossing_call.h"

namespace wep {

ib_cuv culvert_slot(const ib_i& ib);

// in_us / in_ds: the node's upstream and downstream internal sections as read (the upstream
// one is the road section at the culvert face); o_ds: section 4 at the known water surface.
// Subcritical: the upstream energy, with the opening's lowest flowing elevation as the road
// threshold of the water-surface search. Supercritical: the water surface of section 4.
crossing_answer culvert_node(const crossing_call& call, xs_i& in_us, xs_i& in_ds, const xs_o& o_ds);

}  // namespace wep
