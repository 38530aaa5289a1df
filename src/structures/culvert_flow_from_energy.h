// Flow of a culvert group for a given upstream energy (lateral culverts, culvert-type
// storage-area connections), with its derivatives for the network matrix, and the road-weir
// flow of a culvert connection between two storage areas.
//
//   culvert_clv_get_eg_init  prepares the records for one evaluation
//   culvert_clv_get_eg       upstream energy that a flow needs through the group
//   c_q_fr_e2                start estimate and upper bound of the flow of one group
//   c_q_fr_e                 the same summed over the groups of a crossing
//   culvert_clv_1            first stage of the flow search: bracketing
//   culvert_clv_2            second stage: refinement and the derivatives dQ/dZ
//   cuv_hc_un                road-weir flow of a culvert connection and its derivatives
//
// Module data read by cuv_hc_un: mod_data::node_a, ib_i_a, cuv_i_a, weir_i_a and the
// road section (the node's second internal cross section).
// Units: ft, cfs.
#pragma once

#include <cstdint>

#include "state/bridge_culvert_weir.h"
#include "state/xs_record.h"
#include "structures/culvert_records.h"

namespace wep {

// The group records of one evaluation.
struct clv_eval {
    cuv_c x;
    clvrt_i g;
    clvrt_c c;
    clvrt_o o;
};

// The bracket of a flow search: smallest flow whose energy reached the target and largest
// flow whose energy stayed below it, with their energies.
struct clv_bracket {
    float q_max = undefined, eg_max = undefined;
    float q_min = 0.0f, eg_min = -undefined;
    float eg_k = 0.0f;  // target energy
};

void culvert_clv_get_eg_init(clv_eval& e, float eg, float ws_hw, float eg_ds, float ws_tw);
float culvert_clv_get_eg(clv_eval& e, float eg, float ws_hw, float eg_ds, float ws_tw, float q);

void c_q_fr_e2(const cuv_c& x, const clvrt_i& g, const clvrt_c& c, float& q_best, float& q_big);
void c_q_fr_e(const cuv_c& x, const clvrt_i* groups, const clvrt_c* comps, int n_groups, float& q_best,
              float& q_big);

// Returns is_done: the first trial met tol; q then holds its flow.
bool culvert_clv_1(clv_eval& e, float tol, float eg, float ws_hw, float eg_ds, float ws_tw, float q_first,
                   bool is_q_first, clv_bracket& b, float& q);

struct clv_flow {
    float q = 0.0f;        // flow (cfs)
    float dq_dz_us = 0.0f; // dQ / d(upstream level)
    float dq_dz_ds = 0.0f; // dQ / d(downstream level)
};
clv_flow culvert_clv_2(clv_eval& e, float tol, float eg, float ws_hw, float eg_ds, float ws_tw, clv_bracket& b,
                       int n_trial);

struct culvert_connection_flow {
    float q = 0.0f;       // from the higher to the lower stage (>= 0)
    float dq_dzh = 0.0f;  // dQ/d(higher stage)
    float dq_dzt = 0.0f;  // dQ/d(lower stage)
};
// Road-weir flow of the culvert connection at node `node` between storage-area levels z1, z2.
culvert_connection_flow cuv_hc_un(int32_t node, float z1, float z2);

// The flow and derivatives of cuv_hc_un for a given road section and weir (e_us >= e_ds): the
// road weir at e_us with e_ds as tailwater energy and water surface, dQ/dz of the higher
// stage 1.5 Q over the mean head of the flowing crest; above a flow-weighted submergence of
// 0.75 both derivatives by central differences with a step of a tenth of the flow-weighted
// head difference, held to 0.01..0.25 ft.
culvert_connection_flow road_weir_flow(xs_i& road, weir_i& w, float e_us, float e_ds);

}  // namespace wep
