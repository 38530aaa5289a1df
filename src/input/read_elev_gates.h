// Elevation-controlled gate records E1-E3 of one gate group (part of the gate section).
//
//   read_elev_gate(f, job, node, k, g)   reads the records of gate entry k, structure
//                                        at node, resolving the reference locations
#pragma once

#include <cstdint>

#include "core/field_reader.h"
#include "state/gates_breaches.h"
#include "state/node.h"

namespace wep {

void read_elev_gate(TextFile& f, job_c& job, int32_t node_num, int32_t k, gate_con& g);

}  // namespace wep
