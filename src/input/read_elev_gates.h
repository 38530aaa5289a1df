// Elevation-controlled gate records E1-E3 of one gate group (part of the gate section).
//
//   read_elev_gate(f, job, node, k, g)   reads the records E1-E3 of gate entry k of the
//                                        structure at node
//   elev_gate_references(job, node, j, g)  resolves the reference locations at linking
//   lateral_centre_weight(sta, n, c)     headwater interpolation weight of a gate centre
//   check_opening_fields(rec, g, initial)  the rates, limits and initial opening of a rule
//                                        or elevation-control line are not negative
#pragma once

#include <cstdint>
#include <string>

#include "core/field_reader.h"
#include "state/gates_breaches.h"
#include "state/lateral_structure.h"
#include "state/node.h"

namespace wep {

void read_elev_gate(TextFile& f, job_c& job, int32_t node_num, int32_t k, gate_con& g);

// The opening and closing rates, the largest and smallest openings of entry g and the
// initial opening read with them are numbers at or above 0 or undefined (a rate of 3.4e38
// reaches the target at once): a negative opening is no gate position, a negative rate
// moves the gate away from its target. Stops the run naming the gate section and `record`.
void check_opening_fields(const std::string& record, const gate_con& g, float initial);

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
