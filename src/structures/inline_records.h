// Working and result records of the opening computations of an inline structure.
//
//   iw_flow_c    headwater and tailwater of one evaluation and the component results the
//                opening kernels return through it (culvert and outlet-curve flows, piping
//                switch, breach window, gates flowing, signed component flows); in unsteady
//                flow also the structure's state between iterations (one per structure)
//   iw_clv_o     result of one culvert group for the listings
//   iw_flow_o    results of the openings: gate-group entries, culvert groups, totals, the
//                weir results, time-series flow, submergence and breach velocity
//
// Units: elevations and stations ft, flows cfs.
#pragma once

#include <cstdint>
#include <string>

#include "core/fixed_array.h"
#include "core/markers.h"
#include "structures/culvert_records.h"
#include "structures/gate_flow.h"
#include "structures/weir_flow.h"

namespace wep {

struct iw_flow_c {
    float ws_hw = 0.0f;        // headwater water surface (ft)
    float eg_hw = 0.0f;        // headwater energy (ft)
    float ws_tw = 0.0f;        // tailwater water surface (ft)
    float eg_tw = 0.0f;        // tailwater energy (ft)
    bool is_flow_pos = true;   // the flow runs in the reach direction
    float q_clv = 0.0f;        // total culvert flow (cfs)
    float q_rc = 0.0f;         // outlet rating-curve flow (cfs)
    bool is_pipe_flow = false; // the piping opening passes flow
    float sta_breach_l = undefined;  // left station of the breach opening on the crest (ft)
    float sta_breach_r = undefined;  // right station of the breach opening (ft)
    bool is_gate = false;      // a gate group passes flow at the current openings
    // Signed component flows of the iteration (negative against the reach direction, cfs).
    float q_total_sgn = 0.0f;  // total
    float q_w_sgn = 0.0f;      // weir
    float q_g_sgn = 0.0f;      // gates
    float q_clv_sgn = 0.0f;    // culverts
    float q_p_sgn = 0.0f;      // piping
    float q_breach_sgn = 0.0f; // over the breach opening (or through the pipe)
    float q_rc_sgn = 0.0f;     // outlet rating curve
    float q_frc_sgn = 0.0f;    // family of rating curves
    float q_ts_sgn = 0.0f;     // flow series (its own sign)
    float q_ts = 0.0f;         // flow series of the evaluation (cfs)
    // Flows returned to the network in the latest iteration (cfs).
    float q_total = 0.0f;      // total through the structure, signed in the reach direction
    float q_calc = 0.0f;       // total of the latest general evaluation
    float q_w = 0.0f;          // weir
    float q_g = 0.0f;          // gates
    float q_p = 0.0f;          // piping
    bool is_weir = false;      // the crest passes flow
    // The headwater section held at its critical stage, as the step's first iteration found
    // it; the later iterations of the step keep that finding.
    bool is_critical_held = false;
    // The control (1 inlet, 2 outlet) each culvert group ran under at the step's first
    // iteration, and the flow direction then, held by the later iterations of the step:
    // the barrel's energy jumps where the control switches (the inlet-control energy where
    // the outlet profile meets critical depth at the inlet, the outlet-control energy a
    // little above), and a test made afresh at every iterate switches the flow between the
    // two from one iteration to the next. `clv_hold` 0: no hold (steady profiles), 1: the
    // evaluation records its controls, 2: it runs under the recorded ones.
    int32_t clv_hold = 0;
    bool is_clv_held_pos = true;
    Fixed1<int32_t, 10> clv_control_held{};
    // The same for the tailwater against each group's outlet crown (1 over, 2 under): the
    // barrel's friction jumps where the outlet runs full (the crown adds its width to the
    // wetted perimeter), and the flow for a headwater with it. A tailwater under the crown
    // whose energy stands above the full barrel's at the crown counts as over it.
    Fixed1<int32_t, 10> clv_outlet_held{};
};

struct iw_clv_o {
    clvrt_o o;                 // barrel results of the culvert computation (o.q_group: group flow)
    bool is_flowing = false;   // the group passes flow
    int32_t num_barrel = 0;    // identical barrels
    float inv_us = 0.0f;       // working upstream invert (ft)
    float inv_ds = 0.0f;       // working downstream invert (ft)
    std::string name;          // group name (12 characters)
};

struct iw_flow_o {
    Fixed1<gate_entry, gate_groups_max> gate{};  // gate-group entries
    Fixed1<iw_clv_o, 10> clv{};     // culvert groups
    float q_clv = 0.0f;             // total culvert flow (cfs)
    int32_t num_clv = 0;            // culvert groups
    float q_rc = 0.0f;              // outlet rating-curve flow (cfs)
    weir_flow_o wo{};               // weir results of the evaluation
    float q_ts = 0.0f;              // flow-series flow (cfs)
    float subm = 0.0f;              // largest submergence of the flowing components
    float vel_breach = 0.0f;        // velocity through the breach opening (ft/s)
};

}  // namespace wep
