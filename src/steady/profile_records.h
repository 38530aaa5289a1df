// Records of the profile's traversal over the network.
//
//   net_rec          traversal state of one profile (last section, continue, finished, ...)
//   steady_reach     per-reach state of the traversal and of the flow balance
//   steady_junction  per-junction state of a profile (shares, settled, method switches)
//   mod_steady       the per-reach and per-junction records of the profile
//
// Module data: mod_steady::reach_a, junction_a (sized by steady_alloc, which also
// sizes mod_q1d::is_node_dry_a, the dry state of every node).
// Elevations ft, flows cfs.
#pragma once

#include <cstdint>

#include "core/array.h"
#include "core/fixed_array.h"
#include "core/markers.h"

namespace wep {

// Traversal state of one profile.
struct net_rec {
    float eg = 0.0f;              // energy of the last section computed in the reach (ft)
    float ws = 0.0f;              // its water surface (ft)
    bool is_continue = false;     // the reach computation reached the reach end
    bool is_finished = false;     // no further pass is needed
    bool is_first_pass = false;   // first pass of the traversal
    bool is_redo = false;         // a subcritical pass must be redone
};

// Per-reach state of the traversal and of the flow balance.
struct steady_reach {
    float q = 0.0f;           // the reach's flow (trial flow of a storage-fed reach)
    float q_ds_ini = 0.0f;    // profile flow at the downstream node
    float eg_c = 0.0f;        // energy at the upstream section (subcritical pass)
    float ws_us = 0.0f;       // water surface at the upstream section
    float ws_ds = 0.0f;       // water surface at the downstream section (supercritical pass)
    float eg_k = 0.0f;        // water surface of the upstream storage area
    float q_max = 0.0f, q_min = 0.0f;    // flow brackets
    float eg_max = 0.0f, eg_min = 0.0f;  // energies at the brackets
    float eg_tol = 0.0f;      // tolerance of the balance
    int32_t n_high = 0, n_low = 0;       // consecutive trials on one side
    bool is_done_sub = false, is_done_sup = false;
    bool is_sup_ctrl = false;
    bool is_pending = false;
    bool is_computed = false;
    bool is_q_known = false, is_q_done = false, is_q_lat = false, is_q_store = false, is_q_propagated = false;
    bool is_us_2d = false;        // the upstream end is joined to a 2D area
    bool is_us_2d_exempt = false;
    bool is_ds_2d = false;        // the downstream end is joined to a 2D area
    float ws_us_2d = undefined;   // water surface at the upstream section handed to the 2D area
    float ws_ds_2d = undefined;   // downstream starting water surface taken from the 2D area
};

// Per-junction state of a profile.
struct steady_junction {
    Fixed1<float, 5> share;       // share of each downstream reach
    float q_total = 0.0f;         // total flow through the junction
    float eg = 0.0f;              // energy of the known downstream section (subcritical pass)
    bool is_processed = false;    // flow distribution done
    bool is_settled = false;      // water surfaces settled
    bool is_keep_us = false;      // a moved downstream water surface does not reschedule upstream
    bool is_force = false;        // force the flow redistribution at the junction
    bool is_mom_solved = false;   // the momentum method solved this profile
    bool is_use_energy = false;   // the momentum method gave up for this profile
    bool is_result = false;       // a supercritical pass has written a result
    bool is_sup_cross = false;    // a supercritical pass may cross the junction
};

namespace mod_steady {
extern Array1<steady_reach> reach_a;        // (num_reach)
extern Array1<steady_junction> junction_a;  // (num_junction)
void steady_alloc(int32_t num_reach, int32_t num_junction, int32_t num_node);
}  // namespace mod_steady

}  // namespace wep
