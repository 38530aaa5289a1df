// Encroachment blocks: rectangular obstructions (start station, end station, top
// elevation) that raise the ground of a cross section's station-elevation line to
// their top over their extent, with vertical walls where the top stands above the
// ground.
//
//   encr_se   applies all blocks of a record in their stored order, then removes
//             repeated points
//   encr_se2  inserts block 1 of a one-block record; its start and end become the
//             effective ones (where a water surface at the top meets the ground)
//
// Stations and elevations ft. A line that would outgrow its 750 points stops the run
// through the failure path, naming the cross section being loaded.
#pragma once

#include "state/xs_record.h"

namespace wep {

void encr_se(const encrbl& e, se_line& se);
void encr_se2(encrbl& one, se_line& se);

}  // namespace wep
