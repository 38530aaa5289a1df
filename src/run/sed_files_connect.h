// The steady profile's movable-bed calls of a run (hydraulics/movable_bed_links.h).
//
//   run_movable_bed_calls   the sediment model's record (sediment/sed_steady_hooks.h) with
//                           the transport-potential report as the potential pass
#pragma once

#include "hydraulics/movable_bed_links.h"

namespace wep {

const movable_bed_links::sed_calls& run_movable_bed_calls();

}  // namespace wep
