// Energy upstream of one culvert group for a flow: inlet against outlet control.
//
//   c_eg_beg     prepares the group records for a new flow (flow per barrel capped at
//                500 times the full area, critical depth, the 16 stations)
//   c_eg_in_out  inlet- and outlet-control energies and the governing one
//
// Flags: group warning 108 (outlet-control profile at critical depth at an inlet that is
// not submerged: inlet control taken).
// Units: ft, cfs.
#pragma once

#include "state/bridge_culvert_weir.h"
#include "structures/culvert_records.h"

namespace wep {

void c_eg_beg(float q_group, const cuv_c& x, const clvrt_i& g, clvrt_c& c, clvrt_o& o, c_crit& cr, c_flag& flags);
// Returns the governing energy (also in o.eg).
float c_eg_in_out(const job_c& jc, float q_group, const cuv_c& x, const clvrt_i& g, clvrt_c& c, clvrt_o& o, c_crit& cr,
                  c_flag& flags);

}  // namespace wep
