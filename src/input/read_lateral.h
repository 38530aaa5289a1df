// Lateral-structure records of the geometry/plan run file.
//
//   read_wl(job, reach, rs, f, n, nd)   the records after a type-6 node line: weir, two
//       header lines, flows per profile, headwater and tailwater points (2D face points
//       and cells counted from 0 in the file become 1-based), the crest, gate groups,
//       culvert groups, outlet rating curve, hydrograph flows and the diversion rule;
//       classifies the two sides into the record's switches (is_hw_river, is_hw_area,
//       is_hw_sa, is_hw_2d, is_tw_sa, is_tw_2d, is_same_area, is_area_pair, is_lat_stage,
//       is_weir_only, is_tw_out, is_tw_ratio, has_tw_pt, is_tw_pt_river)
//
// Module data written: mod_data::l_weir_i_a, weir_i_a, store_a (lateral counts),
// old_river, is_old_river, old_river_node_pt, total (num_l_weir, num_weir, op_pos),
// mod_profile::lw_q_out_first_prof_a, lw_q_ts_prof_a.
// Stations and elevations in ft (or m).
#pragma once

#include <cstdint>
#include <string_view>

#include "core/array.h"
#include "core/field_reader.h"
#include "state/node.h"
#include "state/structure_counts.h"

namespace wep {

inline constexpr int lw_gate_max = gate_groups_max;  // gate groups of one structure
inline constexpr int lw_clv_max = 10;   // culvert groups
inline constexpr int lw_rc_max = 50;    // points of an outlet rating curve

void read_wl(job_c& job, std::string_view reach, std::string_view rs, TextFile& f, int32_t n, node& nd);

}  // namespace wep
