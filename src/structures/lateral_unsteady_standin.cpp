// Stand-ins of the lateral-structure routines that other work provides. See the header.
#include "structures/lateral_unsteady_standin.h"

namespace wep::lateral_unsteady_standin {

void wl_un2_rule(l_weir_i&, lw_calc&, lw_out&, const rule_con&, float) {}

void wl_un_old_river(l_weir_i&, lw_calc&, float, float&) {}

}  // namespace wep::lateral_unsteady_standin
