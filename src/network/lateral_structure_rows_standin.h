// Rows of lateral structures, until the lateral structures (their flows by segment and
// derivatives) exist.
//
//   latspw(ibc, iter, time)   rows of the lateral structure of interior boundary ibc: a
//                             structure with no computed flow adds no rows, which is what
//                             every lateral structure does until its hydraulics are built
#pragma once

#include <cstdint>

namespace wep {

void latspw(int32_t ibc, int32_t iter, double time);

}  // namespace wep
