// Lateral-structure results of an output block: below the block's structure parent the
// groups "Lateral Structures" (structures along a reach) and "SA 2D Area Conn" (storage-area
// and 2D-area connections), and per structure a group with "Structure Variables", the
// headwater/tailwater segment description ("HW TW Segments", "Geometric Info", "HW TW
// Cells"), "Gate Groups", "Culvert Groups", "Weir Variables" and "Breaching Variables".
//
//   hdf_open_lat_a(b)   layout of every lateral structure of the block (once, at layout)
//   hdf_write_lat(b)    one row of each time-series dataset at the block's current row
//
// Reads ob_a(b) (num_lat, lat_pt_a, is_lat_gate, is_lat_cuv, is_lat_hw_tw for the segment
// description of structures with a 2D side, is_lat_flow_hw for the headwater-reach flows
// and stages), mod_hdf_output::is_hw_tw_intersection, the lateral-structure, weir, node,
// storage-area and 2D-area records, mod_un_data::levee_breach_con_a, custom switches 26
// and 28, mod_qvx_best::l_weir_qvx_best_a and the unit texts and factors of mod_data.
// Writes ob_a(b).lat_a (per slot: variables, gate and culvert groups written, breach
// written) and the identifiers of mod_hdf::ob_hdf_a(b).
//
// Result records hold feet, cfs, square feet and ft/s; rows are written in the plan's
// units. In "Structure Variables", gate and culvert rows an undefined value (above 1e38)
// reads NaN; in "Weir Variables" and "Breaching Variables" also the -901 marker; segment
// and cell water surfaces and flows are written as held (times the unit factor). A value
// the record's arrays do not reach reads NaN.
//
// Reading of the structure record: the headwater is a river reach unless the structure's
// headwater is a storage-area record; such a structure is a storage-area/2D-area
// connection. It lies inside a 2D area when both sides are the same storage-area record
// and that record is a 2D area. Segment texts take, per segment, its headwater
// (tailwater) node on a river side and its entry in the side's per-face-point cell list
// on a 2D side. Gates use their stations on both sides, culverts their upstream and
// downstream stations. "Weir Variables" exist when the structure's weir record has a
// usable coefficient (above 0, below 1e38); the custom submergence weir is a structure
// with a 2D side in a run with "Q2D_WEIR" or "WEIR_SIMPLE"; the records hold no linear-routing
// switch, so "Linear Routing Flow" is never laid out.
#pragma once

#include <cstdint>

namespace wep {

void hdf_open_lat_a(int32_t b);
void hdf_write_lat(int32_t b);

}  // namespace wep
