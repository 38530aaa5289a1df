// Dredging input: one dredged-section line of a dredging event.
//
//   read_sed_trans_dredge(f, e, j, method)   reads the j-th dredged section of event e
//                                            (I8, 4F8: node, X, Y, target, fifth value) into
//                                            sed_dredge_a(e) and the node's event entry
//
// Method codes: 0 X to Y, 1 centre X and width Y, 2 width Y about the centre of the
// main-channel bank stations (codes 0-2: target elevation); 3, 4 as 0 and 2 (target
// amount); 5, 6 as 3 and 4 with the uniform-depth switch; above 6 no region, target
// amount.
// Reads mod_data::node_a (cross-section index, first node's name), chst_l_a / chst_r_a.
// Writes mod_sed::sed_dredge_a(e), sed_node_dredge_a. Stations and elevations ft.
#pragma once

#include <cstdint>

#include "core/field_reader.h"

namespace wep {

void read_sed_trans_dredge(TextFile& f, int32_t e, int32_t j, int32_t method);

}  // namespace wep
