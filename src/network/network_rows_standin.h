// Row builders of the network matrix whose subsystems are not built yet: Modified
// Puls reaches and groundwater interflow. A plan that needs one of them stops with a
// message naming the feature, instead of running with rows left empty.
//
//   matrix_modpuls_standin(reach)     rows of a reach with Modified Puls sections
//   groundwater_loss_standin(node)    groundwater loss of a segment's continuity row
//   store_gw_matrix_standin()         groundwater exchange of storage areas
#pragma once

#include <cstdint>

namespace wep {

void matrix_modpuls_standin(int32_t reach);
void groundwater_loss_standin(int32_t node);
void store_gw_matrix_standin();

}  // namespace wep
