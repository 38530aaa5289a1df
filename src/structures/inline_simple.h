// Simple inline structure: a stage-driven connection without hydraulic geometry that moves,
// each hour, a fixed fraction of the storage volume lying between its headwater and
// tailwater in the storage area on the receiving side.
//
//   wi_simple_q   flow (magnitude) and its derivatives with respect to the upstream and
//                 downstream stages
//
// Module data read: mod_data::store_a (the storage areas at the structure's two ends).
// Symbols: C transfer coefficient (fraction per hour), dt time step (s), V volume between the
// stages (ft3; curves in acre-ft, 43560 ft3 per acre-ft), Q = rate V (cfs).
#pragma once

#include "state/bridge_culvert_weir.h"
#include "state/inline_structure.h"
#include "state/node.h"

namespace wep {

struct simple_flow {
    float q = 0.0f;      // flow magnitude (cfs)
    float dq_up = 0.0f;  // dQ/d(upstream stage)
    float dq_dn = 0.0f;  // dQ/d(downstream stage)
};

// is_flow_pos: the flow runs from the upstream to the downstream area (hw upstream).
simple_flow wi_simple_q(const job_c& jc, bool is_flow_pos, float hw, float tw, const i_weir_i& iw, const weir_i& w,
                        float dt_sec);

}  // namespace wep
