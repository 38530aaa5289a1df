// Lateral-structure records of the geometry/plan run file.
//
//   read_wl(job, reach, rs, f, n, nd)   the records after a type-6 node line: weir, two
//       header lines, flows per profile, headwater and tailwater points (2D face points
//       and cells counted from 0 in the file become 1-based), the crest, gate groups,
//       culvert groups, outlet rating curve, hydrograph flows and the diversion rule;
//       classifies the two sides (river, storage area, 2D area, outflow)
//
// Module data written: mod_data::l_weir_i_a, weir_i_a, store_a (lateral counts),
// old_river, is_old_river, old_river_node_pt, total (num_l_weir, num_weir, op_pos),
// mod_profile::lw_q_out_first_prof_a, lw_q_ts_prof_a; read_lateral_standin::lw_sw_a.
// Stations and elevations in ft (or m).
#pragma once

#include <cstdint>
#include <string_view>

#include "core/array.h"
#include "core/field_reader.h"
#include "state/node.h"

namespace wep {

// Side switches of a lateral structure that its record has no word for yet.
namespace read_lateral_standin {
struct lw_switches {
    bool is_hw_river = false;     // headwater side is the river
    bool is_hw_area = false;      // headwater side is a storage or 2D area
    bool is_hw_sa = false;        // headwater side is a storage area proper
    bool is_tw_sa = false;        // tailwater side is a storage area proper
    bool is_same_area = false;    // both sides the same area
    bool is_area_pair = false;    // both sides areas, different ones
    bool is_lat_stage = false;    // river headwater feeding a 2D tailwater as a lateral-stage link
    bool is_weir_only = false;    // (with is_lat_stage) no gates, culverts, rating curve or hydrograph
    bool is_tw_out = false;       // the flow leaves the model
    bool has_tw_pt = false;       // tailwater points were given
    bool is_tw_pt_river = false;  // ... and the tailwater is not a 2D area
    Array1<int32_t> hw_cell0_a;   // copy of the headwater cells
    Array1<int32_t> tw_cell0_a;   // copy of the tailwater cells
    Array1<int32_t> hw_seg_a;     // per-segment lists when the sides differ
    Array1<int32_t> tw_seg_a;
};
extern Array1<lw_switches> lw_sw_a;  // (lateral structures)
}  // namespace read_lateral_standin

inline constexpr int lw_gate_max = 20;  // gate groups of one structure
inline constexpr int lw_clv_max = 10;   // culvert groups
inline constexpr int lw_rc_max = 50;    // points of an outlet rating curve

void read_wl(job_c& job, std::string_view reach, std::string_view rs, TextFile& f, int32_t n, node& nd);

}  // namespace wep
