// Erosion of the breach top of an open breach, and of the whole breach once its bottom
// has reached the embankment base.
//
//   sediment_overtopping_brtop(m)        side slope and its tank, critical section, cover /
//                                        core / embankment erosion, bottom and width, brinks
//                                        by overtopping mode, and the switch to the base phase
//   sediment_overtopping_erodedtobase(m) side slope, flow from the two water levels,
//                                        erosion over the whole base length, width growth
//   update_side_slope(m, spec, poro, coh, tanphi)  new wall tangent (and nothing else)
//   base_test(m)                         bottom at 1.0E-6 m or below: the base phase begins
//                                        and the face tanks go into the breach tank
//   wall_integrals(m, xa, xb, zb)        integrals of the wall height D = s(x) - zb and of
//                                        D^2/2 between two stations, over the embankment
//                                        outline s(x) (faces and crest)
#pragma once

#include "state/breach_dlb_state.h"

namespace wep {

void sediment_overtopping_brtop(dlb_state& m);
void sediment_overtopping_erodedtobase(dlb_state& m);
void update_side_slope(dlb_state& m, float spec, float poro, float coh, float tanphi);
void base_test(dlb_state& m);

struct wall_integral {
    float area = 0.0f;    // integral of D dx (m2)
    float half_sq = 0.0f; // integral of D^2/2 dx (m3)
};
wall_integral wall_integrals(const dlb_state& m, float xa, float xb, float zb);

}  // namespace wep
