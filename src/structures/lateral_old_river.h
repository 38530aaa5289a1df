// The old-river structure: a lateral structure through which a main river gives up flow to a
// branch so that the branch carries a set fraction of the combined flow of both rivers.
//
//   old_river_node_flow    theta-weighted flow at a node's cross section (theta dq + q)
//   old_river_split_of     the split's inputs from the model's old-river record and the flows
//                          above the diversion
//   old_river_flow         the structure's flow: the split (at most 70 % of the main river),
//                          blended over the Newton iterations toward the diversion the last
//                          convergence check asked for and held within 0.8 .. 1.2 times it,
//                          or the prescribed flow; floored at 0 and capped at 0.9 times the
//                          river flow at the structure
//   wl_un_old_river        that flow stored as the structure's flow, carried by segment 2
//                          (index 1) with no stage derivatives
//   lw_old_river_check     set-up check: the structure has at least two segments and two
//                          headwater cells (the flow is stored in the second segment)
//
// Module data read: mod_ccomp::q, dq; mod_tepo::node2ics. Units: flows cfs.
#pragma once

#include <cstdint>
#include <string_view>

#include "state/reach_records.h"
#include "structures/lateral_records.h"

namespace wep {

struct old_river_split {
    bool is_split = false;       // compute the split; false: use q_fixed
    float div_fraction = 0.0f;   // share of the combined flow the branch is to carry
    float q_fixed = 0.0f;        // flow of the structure when the split is not computed
    float q_div_desired = 0.0f;  // diversion the last convergence check found necessary
    float q_div_act = 0.0f;      // diversion present at the last convergence check
    float q_miss_us = 0.0f;      // flow of the main river above the diversion
    float q_atch_us = 0.0f;      // flow of the branch above the diversion
};

// 0 for a node without a cross section.
float old_river_node_flow(int32_t node, float theta);

// rec: the model's old-river record (frac, q_div_desired, q_div_act, node_div_us = main river
// above, node_out_us = branch above, is_active = compute the split).
old_river_split old_river_split_of(const old_river_rec& rec, float q_fixed, float theta);

// iter: Newton iteration of the step (from 0); q_riv: river flow at the structure's headwater
// (0 when the headwater side is not a river reach).
float old_river_flow(const old_river_split& s, int32_t iter, float q_riv);

// Returns the flow (qcalc); writes segment 2 of the per-segment arrays and c.q_total.
float wl_un_old_river(const old_river_split& s, int32_t iter, float q_riv, lw_calc& c);

// Stops the run (naming the structure) when the layout has fewer than two segments or fewer
// than two headwater cells (three headwater sections).
void lw_old_river_check(const lw_layout& l, std::string_view name);

}  // namespace wep
