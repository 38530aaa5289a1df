// Critical depth, normal depth and the depth of the largest open-channel flow of a barrel.
//
//   c_critws       critical depth of a barrel at the flow per barrel into c_crit (once per flow)
//   c_cr_beg       start depth and bound of the critical-depth iteration
//   c_dp_max       depth of the largest open-channel flow of the barrel shape
//   c_dp_max_fill  the same for a barrel whose fill is deep (conveyance scan)
//   c_q_max        largest open-channel flow; sets depth_qmax
//   c_norm_d       normal depth (depth_n), undefined for a horizontal or adverse barrel
//
// Flags raised in the group flag set: note 9, note 12, warning 24, warning 30.
// Module data read: mod_data::gravity, mann_coef. Units: ft, cfs.
#pragma once

#include "state/bridge_culvert_weir.h"
#include "structures/culvert_records.h"

namespace wep {

void c_critws(float q, const clvrt_i& g, c_crit& cr, c_flag& flags);

struct c_cr_start {
    float y = 0.0f;       // start depth (ft)
    float y_max = 0.0f;   // upper bound of the iteration (ft)
    bool is_above = false;  // critical depth above the depth of the largest flow
};
c_cr_start c_cr_beg(float q, const clvrt_i& g);

float c_dp_max(const clvrt_i& g);
float c_dp_max_fill(const clvrt_i& g);
// Depth of the largest flow, or the rise when q exceeds that flow (is_over).
float c_q_max(const clvrt_i& g, clvrt_c& c, bool& is_over);
void c_norm_d(const clvrt_i& g, clvrt_c& c, c_flag& flags);

}  // namespace wep
