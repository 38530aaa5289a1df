// Energy upstream of one culvert group for a flow: inlet against outlet control.
//
//   c_eg_beg     prepares the group records for a new flow (flow per barrel capped at
//                500 times the full area, critical depth, the 16 stations)
//   c_eg_in_out  inlet- and outlet-control energies and the governing one
//   c_eg_banner, c_eg_exit   the entry and exit trace lines of the barrel-energy routines
//
// Trace (the run's trace unit; layout chosen here): above level 3 c_eg_in_out writes on entry
// 8 blanks, "**** C_EG_IN_OUT ****", 10 blanks and "CULVERT INLET AND OUTLET CONTROL", and on
// exit 8 blanks and "**** EXIT C_EG_IN_OUT ****" (c_eg the same with its own name).
// Flags: group warning 108 (outlet-control profile at critical depth at an inlet that is
// not submerged: inlet control taken).
// Units: ft, cfs.
#pragma once

#include <string>

#include "state/bridge_culvert_weir.h"
#include "structures/culvert_records.h"

namespace wep {

void c_eg_beg(float q_group, const cuv_c& x, const clvrt_i& g, clvrt_c& c, clvrt_o& o, c_crit& cr, c_flag& flags);
// Entry line (name in stars, then what the routine does) and exit line of a barrel-energy
// routine, above trace level 3.
void c_eg_banner(const job_c& jc, const std::string& name, const std::string& what);
void c_eg_exit(const job_c& jc, const std::string& name);

// Returns the governing energy (also in o.eg).
float c_eg_in_out(const job_c& jc, float q_group, const cuv_c& x, const clvrt_i& g, clvrt_c& c, clvrt_o& o, c_crit& cr,
                  c_flag& flags);

}  // namespace wep
