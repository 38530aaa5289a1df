// Stand-ins of the lateral-structure routines that other work provides, called where the
// unsteady evaluation of a lateral structure needs them.
//
//   wl_un2_rule       gate operation rules of a structure at iteration 0 (stand-in: the rules
//                     set no opening; the gates keep the openings they have)
//   wl_un_old_river   the old-river flow split (stand-in: the flows stay as they are)
#pragma once

#include <cstdint>

#include "state/inline_structure.h"
#include "structures/lateral_records.h"

namespace wep {

struct l_weir_i;
struct rule_con;

namespace lateral_unsteady_standin {

void wl_un2_rule(l_weir_i& rec, lw_calc& c, lw_out& o, const rule_con& rc, float eg_max);
void wl_un_old_river(l_weir_i& rec, lw_calc& c, float q_riv, float& qcalc);

}  // namespace lateral_unsteady_standin
}  // namespace wep
