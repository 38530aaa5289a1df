// Outlet control of a culvert group: full, part-full and stepped barrels, the exit-loss
// bound and the no-siphon check.
//
//   c_outlet       outlet-control energy eg_oc
//   c_full         full-flow friction, entrance and exit losses over a length
//   c_f_chk        whether full flow from the outlet reaches the inlet
//   c_o_no_siphon  a barrel that cannot stay full up to its inlet
//   c_dpth_o       depth at the outlet and the exit loss
//   c_ws_cal       water-surface relation at the outlet (is_up_step) or at the inlet
//
// Flags: outlet-profile set note 10, warnings 31 and 37.
// Units: ft, cfs.
#pragma once

#include "state/bridge_culvert_weir.h"
#include "structures/culvert_records.h"

namespace wep {

struct c_ws_values {
    float ws = 0.0f;  // computed water surface (ft)
    float eg = 0.0f;  // computed energy (ft)
};
c_ws_values c_ws_cal(const cuv_c& x, const clvrt_i& g, const clvrt_c& c, float z);

// prop receives the full-barrel properties.
void c_full(const cuv_c& x, float length, const clvrt_i& g, clvrt_c& c, c_prop& prop);
void c_dpth_o(const cuv_c& x, const clvrt_i& g, clvrt_c& c, c_crit& cr, c_flag& flags);
void c_outlet(const cuv_c& x, const clvrt_i& g, clvrt_c& c, const clvrt_o& o, c_crit& cr, c_flag& flags);

}  // namespace wep
