// Stand-ins for 2D-linked reach ends. See the header.
#include "network/reach_2d_standin.h"

#include "state/network_unknowns.h"

namespace wep {

bool reach_us_in_2d(int32_t) { return false; }
bool reach_ds_in_2d(int32_t) { return false; }
float reach_2d_handover_stage(int32_t, int32_t n) { return mod_ccomp::z(n); }
float reach_2d_upstream_flow(int32_t, int32_t nf) { return mod_ccomp::q(nf); }

}  // namespace wep
