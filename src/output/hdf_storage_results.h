// Storage-area results of an output block and the results of storage-area connections
// held as type-9 nodes.
//
//   hdf_open_store(b)        "Storage Areas" with "Water Surface" and "Flow"; in blocks that
//                            carry them, one group per storage area with "Storage Area
//                            Variables" and "Connections to Storage Area"
//   hdf_write_store(b)       one row of each of these datasets
//   hdf_open_spec_con9(b)    "SA 2D Area Conn"/<name>/"Structure Variables" per connection
//   hdf_write_spec_con9(b)   one row per connection
//   store_connection_name(store, k)   the column name of connection k of a storage area
//   hdf_check_link_name(kind, name)   stops the run when a model name cannot be an HDF5
//                            link name (it holds a "/")
//
// Reads ob_a(b) (num_store, store_pt_a, is_store_var, is_store_con, num_spec_con9,
// spec_con9_pt_a, is_sn), store and node records, mod_qvx_best::store_qvx_best_a,
// ibc_qvx_best_a, mod_storage::zsa, the unit factors of mod_data. Result records hold ft,
// cfs, acres and acre-feet; datasets are written in the plan's units, named by the
// scalar text "Units" of "Water Surface", "Flow" and "Connections to Storage Area"
// ("Feet"/"Meters", "cfs"/"m3/s") and by the "Variable_Unit" pairs of the variables.
#pragma once

#include <cstdint>
#include <string>

namespace wep {

struct store;

void hdf_open_store(int32_t b);
void hdf_write_store(int32_t b);
void hdf_open_spec_con9(int32_t b);
void hdf_write_spec_con9(int32_t b);
std::string store_connection_name(const store& sa, int32_t k);
void hdf_check_link_name(const std::string& kind, const std::string& name);

}  // namespace wep
