// Flow through a culvert connection (culverts with an optional road weir between
// two known energy levels): a search on the flow until the connection's computed
// upstream energy equals the higher known energy, the road-weir flow, and the test
// of the split-flow optimisation; and the bracket update shared by flow searches.
//
//   sc         bracketing, refinement, road weir and final evaluation, split-flow test
//   sc_mx_mn   narrows a bracket of trials from the correct side
//
// The culvert computations themselves come through culvert_hooks, which the caller
// fills with the culvert family's routines. Energies and elevations ft, flows cfs.
#pragma once

#include <cstdint>
#include <functional>

#include "core/markers.h"

namespace wep {

// The connection's values the search reads and writes.
struct sc_conn {
    float el_flow_min = 0.0f;  // lowest elevation at which the connection passes flow
    float el_weir = 0.0f;      // road-weir crest
    bool is_weir = false;      // the connection has a road weir
    float eg_tol_sc = 0.02f;   // energy tolerance of the search
    int32_t n_trial_sc = 20;   // trial limit of the refinement
    bool is_sc_clv = false;    // (written) trial flows go through the barrels alone
    bool is_sc_final = false;  // (written) final evaluation
    float eg_sc = 0.0f;        // (written) target energy
    float q_clv_sc = 0.0f;     // (written) culvert flow found
    bool is_split_opt = false; // takes part in the split-flow optimisation
    float q_tol_sp = 0.0f;     // relative flow tolerance of that optimisation
    float eg_hi = 0.0f;        // higher known energy (the target)
    float eg_lo = 0.0f;        // lower known energy
    bool is_no_flow = false;
    bool is_blocked = false;   // also set by the culvert computation (flap gate)
    float q_sp = 0.0f;         // split-flow value 1: flow computed through the connection
    float q_sp_use = undefined;  // split-flow value 2: flow in use by the optimisation
};

// The culvert computations a search calls.
struct culvert_hooks {
    // Upstream energy of the connection for a total flow (may set c.is_blocked).
    std::function<float(float q, sc_conn& c)> culvert;
    // Flow estimates of the barrels for the two energy levels: smaller and larger sums.
    std::function<void(const sc_conn& c, float& q_best, float& q_big)> q_fr_e;
    // Road-weir flow for an upstream energy.
    std::function<float(float eg, const sc_conn& c)> c_weir;
};

// Returns the below-target flag.
bool sc_mx_mn(float target, float value, float trial, float& q_max, float& q_min, float& v_max, float& v_min);

// is_sp_finished: run-wide switch of the split-flow optimisation (cleared when the
// connection has not settled).
void sc(sc_conn& c, const culvert_hooks& h, bool& is_sp_finished);

}  // namespace wep
