// Stand-in of the lateral-structure routine that other work provides, called where the
// unsteady evaluation of a lateral structure needs it.
//
//   breach_growth     breach growth of a structure for the time (stand-in: no breach grows; a
//                     plan with a breach of a lateral structure stops before computing)
#pragma once

#include <cstdint>

namespace wep {

struct l_weir_i;

namespace lateral_unsteady_standin {

void breach_growth(float time, float dt, float theta, int32_t iter, l_weir_i& rec);

}  // namespace lateral_unsteady_standin
}  // namespace wep
