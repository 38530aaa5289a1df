// Momentum balance through a bridge: three successive balances of specific force between
// the four bridge sections, with friction, the weight component of the water, pier drag and
// the hydrostatic forces on the piers and on the road embankment and deck.
//
//   b_m_pier   pier drag and the static moment of the pier area at a water surface
//   b_m_road   hydrostatic force on the road: outside section minus opening, never negative
//   b_mrb      mean river bed: water surface minus hydraulic depth
//   b_moment   momentum solution from the known section towards the end section
//
// The balances (M specific force, Ff friction, W weight, D pier drag, P1/P4 pier static
// forces at sections 2/3, R1/R4 road forces at the upstream/downstream face):
//   subcritical    4->3: M3 - Ff + W + P4 + R4 = M4;  3->2: M2 - Ff + W = M3;
//                  2->1: M1 - Ff + W - D - P1 - R1 = M2
//   supercritical  1->2: M2 + Ff + W + D + P1 + R1 = M1;  2->3: M3 + Ff + W = M2;
//                  3->4: M4 + Ff + W - P4 - R4 = M3
// Forces are per unit weight of water (ft3). Flags: warning 20 (a balance did not converge),
// note 8 (no subcritical answer below the deck).
#pragma once

#include "structures/bridge_records.h"

namespace wep {

struct br_pier_force {
    float drag = 0.0f;      // 0.5 Cd Q^2 Ap / (A^2 g) (ft3)
    float m_static = 0.0f;  // static moment of the pier area (ft3)
};
br_pier_force b_m_pier(float ws, float q, float area, float coef_drag, xs_i& with_piers, xs_i& without_piers);
float b_m_road(float ws, float q, xs_i& opening, xs_i& outside, xs_o& work);
float b_mrb(float ws, const xs_o& o);

// Fills ws(i) of sections k+-1 .. end (and ws(known) = ws_known); the answers' properties
// stay in the sections' results. Known section 4, end 1: subcritical; known 1, end 4:
// supercritical.
void b_moment(br_run& r, int known, int end, float ws_known, std::array<float, 4>& ws);

}  // namespace wep
