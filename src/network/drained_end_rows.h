// The downstream end of a reach a storage area heads, drained to its dry limit: its boundary
// row gives way to its stage held at the floor for the step.
//
//   drained_end_rows(cx)   each such end's row, written after the reaches' boundary rows
//
// Module data read: mod_cbnd (reach ends), mod_un_data::reach_un_a (boundary kinds and the
// normal-depth slope), mod_ccomp (rows), c_iter (tolerance).
#pragma once

#include "network/network_rows_context.h"

namespace wep {

void drained_end_rows(const rows_context& cx);

}  // namespace wep
