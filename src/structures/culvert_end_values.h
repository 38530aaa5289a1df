// End values of a culvert group: water surfaces, energies, velocities, areas and losses at
// the barrel ends, and the water surfaces and energies at the 16 stations with the water
// volume of one barrel.
//
//   c_end_hp    end values of one group from its computation record
//   c_put_ws    station water surfaces and energies; returns the volume of one barrel
//
// Energies and elevations ft, flows cfs, volumes ft3.
#pragma once

#include "state/bridge_culvert_weir.h"
#include "structures/culvert_records.h"

namespace wep {

void c_end_hp(const cuv_c& x, const clvrt_i& g, clvrt_c& c, clvrt_o& o);
// limit: upper limit of the energy inside the inlet, applied when is_limit.
float c_put_ws(const clvrt_i& g, const clvrt_c& c, clvrt_o& o, float limit, bool is_limit);

}  // namespace wep
