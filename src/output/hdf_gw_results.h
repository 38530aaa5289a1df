// Groundwater interflow results of an output block and the flow-distribution dataset.
//
//   hdf_open_gw_a(b)          "Groundwater Interflow"/<connection>/"Structure Variables"
//   hdf_write_gw(b)           one row per connection
//   hdf_open_flow_distr(b)    "Velocity Distribution" [times][cross sections][45], left at
//                             the fill value
//   gw_connection_name(g)     the group name of groundwater connection g
//
// Reads ob_a(b) (num_gw, gw_pt_a, num_times, is_sn, is_un...), mod_un_data::hydro_ground_a,
// mod_qvx_best::gw_qvx_a and gw_qvx_best_a, node and storage-area records.
#pragma once

#include <cstdint>
#include <string>

namespace wep {

void hdf_open_gw_a(int32_t b);
void hdf_write_gw(int32_t b);
void hdf_open_flow_distr(int32_t b);
std::string gw_connection_name(int32_t g);

}  // namespace wep
