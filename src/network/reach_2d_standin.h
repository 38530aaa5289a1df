// Stand-ins for the reach ends linked to 2D flow areas and for the junction standard
// step, until the 2D coupling and the steady standard step exist.
//
//   reach_us_in_2d(nr), reach_ds_in_2d(nr)   the reach end is linked to a 2D area (never yet)
//   reach_2d_handover_stage(nr)              stage the 2D area hands to the reach end
//   reach_2d_upstream_flow(nr)               flow the 2D area imposes at the reach start
//   junction_std_step(...)                   standard step across a junction: not available,
//                                            so the callers keep equal stages
#pragma once

#include <cstdint>

namespace wep {

bool reach_us_in_2d(int32_t nr);
bool reach_ds_in_2d(int32_t nr);
// Stage at the end node n of reach nr handed over by the 2D area: the current stage.
float reach_2d_handover_stage(int32_t nr, int32_t n);
// Flow at the start node nf of reach nr imposed by the 2D area: the current flow.
float reach_2d_upstream_flow(int32_t nr, int32_t nf);

// Result of one standard step from a known section to an unknown one.
struct junction_step_result {
    bool is_computed = false;  // false: no standard step available
    bool is_balanced = false;
    float wsel = 0.0f;         // computed water surface
    float err = 0.0f;          // energy error of the computed water surface
    float tol = 0.0f;          // tolerance of the step
    float head_loss = 0.0f;
    bool is_crit = false;      // critical depth governs
    float crit_wsel = 0.0f, crit_energy = 0.0f;
    float known_energy = 0.0f;
};
// Standard step from node `known` (stage zk, flow qk) to node `unknown` (start stage zu,
// flow qu) over length len.
junction_step_result junction_std_step(int32_t known, float zk, float qk, int32_t unknown, float zu, float qu,
                                       float len, float flow_ratio);

}  // namespace wep
