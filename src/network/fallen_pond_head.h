// The head of a reach a storage area heads, in a step whose first solve takes the area from
// above the head's bed to below it: the head's stage held at its floor for the rest of the step.
//
//   is_fallen_pond_head(cx, nr, nf, s)   whether the step's first solve took storage area s,
//                          at or above the bed of head nf of reach nr at the step's start, below
//                          that bed, and left the head at or under its floor (decided at the
//                          step's second iteration, held after it)
//   fallen_pond_head_row(cx, r, nf)      the head's row r: its stage held at the floor the step's
//                          end keeps a section at, in place of the area's stage
//
// Module data read: mod_storage (the area's stage and its change), mod_ccomp (the iteration),
// c_iter (tolerance).
#pragma once

#include <cstdint>

#include "network/network_rows_context.h"

namespace wep {

bool is_fallen_pond_head(const rows_context& cx, int32_t nr, int32_t nf, int32_t s);
void fallen_pond_head_row(const rows_context& cx, int32_t r, int32_t nf);

}  // namespace wep
