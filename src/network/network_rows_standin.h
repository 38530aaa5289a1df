// Row builders of the network matrix whose subsystems are not built yet: Modified
// Puls reaches. A plan that needs one of them stops with a
// message naming the feature, instead of running with rows left empty.
//
//   matrix_modpuls_standin(reach)     rows of a reach with Modified Puls sections
#pragma once

#include <cstdint>

namespace wep {

void matrix_modpuls_standin(int32_t reach);

}  // namespace wep
