// Per-node and per-reach facts of the run that job initialisation derives from the
// node list: the cross sections next to structures (read by the adaptive time step)
// and the connection numbers of reach ends that join a storage area.
//
//   mark_structure_neighbours()   nearest cross section on each side of every structure
//                                 node within its reach
#pragma once

#include <cstdint>

#include "core/array.h"

namespace wep {

// Cross sections next to structures, per node (set by jobinit, read by the adaptive step).
namespace mod_run_nodes {
extern Array1<bool> is_next_to_structure_a;  // (num_node) nearest cross section above or below a structure
extern Array1<bool> is_above_structure_a;    // (num_node) nearest cross section above a structure
extern Array1<bool> is_below_structure_a;    // (num_node) nearest cross section below a structure
// Connection numbers of the reach ends that join a storage area, within the area's list.
extern Array1<int32_t> store_con_us_a;       // (num_reach) upstream end; 0 when none
extern Array1<int32_t> store_con_ds_a;       // (num_reach) downstream end; 0 when none
// Marks, within each reach, the nearest cross section on each side of every structure node.
void mark_structure_neighbours();
}  // namespace mod_run_nodes

}  // namespace wep
