// Stand-ins of the lateral-structure routine that other work provides. See the header.
#include "structures/lateral_unsteady_standin.h"

namespace wep::lateral_unsteady_standin {

void breach_growth(float, float, float, int32_t, l_weir_i&) {}

}  // namespace wep::lateral_unsteady_standin
