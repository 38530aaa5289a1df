// Storage-area and 2D flow-area records of the geometry/plan run file.
//
//   read_sto(job, reach, rs, nd, geo, un)   the records after a type-8 node line:
//       header (area, lowest elevation, table sizes, 2D switch), the water surface
//       per profile from the unsteady-flow file, the elevation-volume table and the
//       point table; starts the area's record in mod_data::store_a
//
// Module data written: mod_data::store_a, total (num_store, op_pos), is_q2d,
// is_1d_only, is_1d_q2d, job_c_sav; mod_profile::store_wsel_prof_a;
// mod_storage::is_store_wsel_init; mod_qvx::dd1_a (grown).
// Elevations in ft, volumes in acre-ft, areas in acres (or the metric units).
#pragma once

#include <string_view>

#include "core/field_reader.h"
#include "state/node.h"

namespace wep {

inline constexpr int store_con_alloc = 25;   // room of a new area's connection lists
inline constexpr int store_vol_max = 100;    // points of an elevation-volume table
inline constexpr float store_wsel_missing = 99990.0f;  // above it a profile WS is not given

void read_sto(job_c& job, std::string_view reach, std::string_view rs, node& nd, TextFile& geo, TextFile& un);

}  // namespace wep
