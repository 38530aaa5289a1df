// Stand-in for the lateral-structure hydraulics at the start of a steady profile.
#include "hydraulics/lateral_profile_standin.h"

namespace wep {

void lw_prof_results_zero_standin(l_weir_c& /*c*/) {}

}  // namespace wep
