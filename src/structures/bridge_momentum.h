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
//
//   b_d_m      the momentum method (method 6) of a subcritical profile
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

// The momentum method of a subcritical profile into column 6: the balances from section 4,
// a weight test that repeats the solution without the weight term (warnings 72, 73, 95),
// validity tests (note 8, warnings 69, 97) and the energy step below the bridge where the
// flow went critical (warnings 17, 103, note 18). A missing drag coefficient stops the run
// (code 4) when momentum is among the user's methods, else 2.0 is taken (warning 35).
void b_d_m(br_run& r, ws_sec& ws);

}  // namespace wep
