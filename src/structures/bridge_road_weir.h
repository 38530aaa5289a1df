// Division of a total flow between a bridge opening and the road weir over its deck: the
// bridge flow and the weir flow that need the same upstream energy and add up to the total.
//
//   b_weir    flow over the deck at an upstream energy (upstream face, downstream face, or
//             the smaller of the two): the weir over the bridge section of the face (its top
//             of road as the crest, its ineffective areas and clipped ranges, the weir
//             record's submergence forms) against the known downstream energy and water
//             surface; the answer in the deck weir's output, its energy set
//   b_flow    upstream energy the bridge needs for a bridge flow: the energy method with the
//             split flow (method 1) or pressure/sluice flow (method 4)
//   b_w_itr5  bracket update from a pair of bridge and weir energies
//   b_w_itr   the iteration: brackets, start from the previous split, flow and energy
//             trials, then a close-enough search; the bridge flow of the answer goes to
//             q_br_by_method(method)
//
// Flags: warnings 39 (method 1) and 41 (method 4) when no answer is found, 104 and 105 for a
// close-enough answer. The ineffective-flow areas of sections 1 and 2 changed by the
// iteration are restored at its end.
// Trace (the run's trace unit): above level 2 the lines "BRIDGE WEIR ITERATION" and "EXIT
// BRIDGE WEIR ITERATION" around b_w_itr, whose traces are two levels quieter while the run's
// second trace level is positive; above level 2, b_weir's entry line "**** B_WEIR ****" with
// "BRIDGE DECK WEIR FLOW", a heading and one row of the evaluation (energy F10.2, flow
// F10.1, the first and last wetted stations, the flowing length and area F10.1, the mean
// head F10.2 and the submergence F10.3), after the weir's own line.
// Units: ft, cfs.
#pragma once

#include "structures/bridge_records.h"

namespace wep {

float b_weir(br_run& r, float eg);
// The same with the run record jc in place of the bridge's (its trace level).
float b_weir(br_run& r, float eg, const job_c& jc);
float b_flow(br_run& r, float qb, std::array<float, 4>& ws);

struct br_w_bracket {
    float eg_max = undefined, eg_min = -undefined;
    float q_max = 0.0f, q_min = 0.0f;
};
bool b_w_itr5(float eg_b, float eg_w, float qb, br_w_bracket& b);

// q: total flow; ws: the column of the case's method (1 or 4), filled with the answer.
void b_w_itr(br_run& r, float q, std::array<float, 4>& ws);

}  // namespace wep
