// Water-surface profile in a barrel by the direct step, upstream from the outlet
// (is_up_step) or downstream from the inlet, with the depths at the 16 stations.
//
//   c_bckwtr   steps the profile; sets depth_i (upstream) or depth_o (downstream),
//              depth_sta, loss_entr, length_full and the profile flags
//   c_fric_slope  Manning friction slope of a barrel at a depth
//
// Flags: outlet-profile set notes 11, 13, 14, 15 and warnings 26, 27, 58; supercritical
// set notes 20, 21, 22 and warnings 59, 60, 61, 67.
// Units: ft, cfs.
#pragma once

#include "state/bridge_culvert_weir.h"
#include "structures/culvert_records.h"

namespace wep {

// distance: in, the distance already stepped from the starting end (the full part of a
// part-full barrel is set here); out, the distance stepped. eg_ds is used only for q = 0.
// prop receives the properties at the inlet depth.
void c_bckwtr(const clvrt_i& g, clvrt_c& c, const clvrt_o& o, c_crit& cr, c_prop& prop, float& distance, float eg_ds,
              c_flag& flags);

// Sf = (n V)^2 / (2.207955 R^(4/3)) at depth y for the flow per barrel.
float c_fric_slope(const clvrt_i& g, float q, float y);

}  // namespace wep
