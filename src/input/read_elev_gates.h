// Elevation-controlled gate records E1-E3 of one gate group (part of the gate section).
//
//   read_elev_gate(f, job, node, k, g)   reads the records E1-E3 of gate entry k of the
//                                        structure at node
//   elev_gate_references(job, node, j, g)  resolves the reference locations at linking
//   lateral_centre_weight(sta, n, c)     headwater interpolation weight of a gate centre
#pragma once

#include <cstdint>

#include "core/field_reader.h"
#include "state/gates_breaches.h"
#include "state/lateral_structure.h"
#include "state/node.h"

namespace wep {

void read_elev_gate(TextFile& f, job_c& job, int32_t node_num, int32_t k, gate_con& g);

// Resolves the references of entry g of gate group j of the structure at node_num
// (called for every group when it is linked to its structure); stops the run on a
// reference that names no cross section or storage area.
void elev_gate_references(const job_c& job, int32_t node_num, int32_t j, gate_con& g);

// The gate group j of lateral structure k: weight of the headwater point before the
// group's centre station and the two headwater points used (see the source).
struct lateral_weight {
    float ratio = 1.0f;
    int32_t pos1 = 0, pos2 = 0;  // headwater point positions (1-based)
};
lateral_weight lateral_centre_weight(const Dyn1<float>& hw_sta, int32_t hw_num, float centre);

}  // namespace wep
