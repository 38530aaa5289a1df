// An inline structure in the unsteady network: its flow and the derivatives of the flow
// with respect to the headwater and tailwater stages at one Newton iteration, and its
// per-iteration results record.
//
//   wi_un_get_q        every component of the structure for a headwater and a tailwater
//                      (weir, gate groups, culverts, outlet rating curve, flow series, family
//                      of rating curves, breach), signed, with the derivative sums, the
//                      largest head difference and whether the sums may be used; minimum flow
//                      and rule limits last
//   wi_un              the structure at one iteration: simple structure, known series, rule
//                      stage or the general evaluation with the critical-depth test and
//                      finite-difference derivatives; ends by packing the results record
//   wi_un_simple       the simple structure between the larger and the smaller stage
//   un_critws          critical stage and energy of a computation section for a flow: the
//                      network's root of the critical condition where the environment gives
//                      it, else a minimum-energy search over its unsteady property table
//   md_un_in_w         the structure's per-iteration update: breach growth, gate openings (or
//                      navigation-dam gates) and a stage fixed by its rule set
//   i_weir_qvx_pack    the 209-word results record of a structure, its connection's record and
//                      the booking of its flow into the storage areas it joins
//   wi_qvx_overwrite   after a solve of the network: the stored flows rescaled to the flow
//                      solved at the structure, the stages replaced by the solved ones
//
// Module data read: mod_data::i_weir_i_a, weir_i_a, node_a, cvar_xs_a, rule_con_a, gravity,
// grav_2, job_c_sav; mod_ccomp::z, dz, q, dq; mod_storage::zsa, dzsa; mod_tepo::node2ics;
// mod_ibc::node2ibc; mod_un_data::hydro_kib_a, hydro_other_a, nav_dam_con_a; mod_debug::num_iter;
// c_job_cont (theta, step); custom switches 8 ("IW_DZ"). Written: mod_iw_un::state_a (one
// state record per structure), mod_qvx_best::i_weir_qvx_a, ibc_qvx_a, store_qvx_a,
// mod_un_data::levee_breach_con_a (breach velocity), gate_con_a and the structure records'
// openings (through the gate operations). The step length the gates move and the breaches grow
// over comes from the step clock in the evaluation environment (iw_un_env::clock).
// Units: stages, energies ft; flows cfs; derivatives cfs/ft; time h; step s.
#pragma once

#include <cstdint>
#include <functional>

#include "core/array.h"
#include "state/inline_structure.h"
#include "state/gates_breaches.h"
#include "state/node.h"
#include "state/result_generations.h"
#include "state/xs_record.h"
#include "structures/inline_openings.h"
#include "structures/inline_records.h"

namespace wep {

struct step_clock;

namespace mod_iw_un {
extern Array1<iw_flow_c> state_a;  // state record of each inline structure between iterations
}

// Properties of a computation section that the structure code takes from the network's
// unsteady tables.
struct iw_section_area {
    float area = 0.001f;      // flow area (ft2)
    float top_width = 0.0f;   // top width (ft)
    float alpha = 1.0f;       // velocity-distribution coefficient
};

// What the structure code needs from the network layer above it.
struct iw_critical_stage {
    bool is_found = false;
    float z = 0.0f;      // critical stage (ft)
    float dz_dq = 0.0f;  // its change with the flow (ft/cfs)
};
struct iw_un_env {
    std::function<iw_section_area(float z, int32_t ics)> csarea;  // section properties at stage z
    // Flow of a family of rating curves at connection ibc (magnitude, with both derivatives).
    std::function<opening_flow(int32_t ibc, float hw, float tw)> frc_flow;
    // The volume (ft3) storage area s gives the structure over the step when it draws q (cfs,
    // 0 when it draws nothing from s): what the area held above its lowest elevation at the
    // start of the step, shared with the other structures and pumps drawing from it in
    // proportion to their draws (the call records q as the structure's draw).
    // z_floor: the level below which the structure draws nothing from s (below the lowest
    // elevation: none); only the water above it is given.
    std::function<float(int32_t s, float q, float z_floor)> store_water;
    // The network's critical stage of computation section ics for flow q: the lowest stage at
    // or above z_from at which Q^2 T = g A^3 over the section's tables, a root refined between
    // the tables' rows, and its change with the flow. Without it the critical stage is the one
    // the search by energy finds.
    std::function<iw_critical_stage(int32_t ics, float q, float z_from)> critical;
    // The step's clock, handed down by the caller: the gates move and the breaches grow over
    // its length. Required by every evaluation that moves gates or grows a breach.
    const step_clock* clock = nullptr;
};

// The clock of env (a caller that hands none is a fault of the program: the run stops).
const step_clock& env_clock(const iw_un_env& env);

// Results of one evaluation of the components.
struct iw_component_flows {
    float q_total = 0.0f;     // signed total
    float q_w = 0.0f;         // signed weir flow
    float q_g = 0.0f;         // signed gate flow
    float q_clv = 0.0f;       // signed culvert flow
    float q_p = 0.0f;         // signed piping flow
    float h_diff_max = 0.0f;  // largest head difference of the flowing weir, gates, piping (ft)
    float dq_up = 0.0f;       // sum of the components' dQ/d(headwater)
    float dq_dn = 0.0f;       // sum of the components' dQ/d(tailwater)
    bool is_valid = true;     // the sums may be used
};

// c.is_flow_pos says whether the flow runs in the reach direction; ibc is the structure's
// connection (for a family of rating curves).
iw_component_flows wi_un_get_q(const job_c& jc, i_weir_i& iw, iw_flow_c& c, iw_flow_o& o, weir_i& w, xs_i& xs,
                               float eg_hw, float z_hw, float eg_tw, float z_tw, bool is_dz_only, int32_t ibc,
                               const iw_un_env& env);

// The structure between headwater and tailwater as the network chose them.
struct wi_un_args {
    int32_t ns = 0;            // structure node
    int32_t ibc = 0;           // its connection
    bool is_flow_pos = true;   // the upstream section is the headwater
    float time = 0.0f;         // step end (h)
    float dt_sec = 0.0f;       // step (s)
    int32_t iter = 0;          // Newton iteration, 0 first
    float z_hw = 0.0f, q_hw = 0.0f;  // headwater stage and flow at z + theta dz
    int32_t ics_hw = 0;              // its computation section (0 between storage areas)
    float z_tw = 0.0f, q_tw = 0.0f;  // tailwater
    int32_t ics_tw = 0;
};

struct wi_un_result {
    float q = 0.0f;             // signed flow, positive in the reach direction
    float q_weir = 0.0f;        // weir flow
    float q_gate = 0.0f;        // gate flow
    float dq_dzh = 0.0f;        // dQ/d(headwater), flow positive from headwater to tailwater
    float dq_dzt = 0.0f;        // dQ/d(tailwater)
    bool is_use_wsel = false;   // a known headwater stage replaces the structure row
    float wsel_k = 0.0f;        // that stage
    float dwsel_dq = 0.0f;      // its change with the headwater section's flow (ft/cfs): the
                                // critical stage's, 0 for a series or rule stage
    bool is_critical = false;   // that stage is the headwater section's critical stage
    float gate_open = undefined;  // gate setting of a navigation dam (3.4e38 otherwise)
};

wi_un_result wi_un(job_c& jc, const wi_un_args& a, const iw_un_env& env);

// The flow of inline structure iw out of a storage area on its side (upstream for a flow in the
// reach direction, downstream against it) held to what the area held above its lowest elevation
// at the start of the step, over the step of dt seconds, its share of that water when others draw
// from the area too (env.store_water, which takes the draw of each storage-area side): the evaluation's flows
// and results scaled down, no derivatives; true when it was held. Not in the finite-volume
// network, whose storage areas are region cells.
bool wi_un_store_limit(const iw_un_env& env, float dt, const i_weir_i& iw, iw_flow_c& c, iw_flow_o& o,
                       wi_un_result& out);

struct iw_simple_flow {
    float q = 0.0f, dq_up = 0.0f, dq_dn = 0.0f;
};
iw_simple_flow wi_un_simple(const job_c& jc, bool is_flow_pos, float z_hw, float z_tw, const i_weir_i& iw,
                            const weir_i& w, float dt_sec);

struct critical_values {
    float z = 0.0f;      // critical stage (ft)
    float eg = 0.0f;     // critical energy (ft)
    float dz_dq = 0.0f;  // change of the stage with the flow (ft/cfs); 0: not known
};
critical_values un_critws(int32_t ics, float q, const iw_un_env& env);

// dZc/dQ of computation section ics at its critical stage zc for flow q (ft/cfs): the inverse of
// the change of the critical flow sqrt(g A^3 / (alpha T)) with the stage there, by central
// differences over the section's tables; 0 where it cannot be formed.
float critical_stage_slope(int32_t ics, float zc, float q, const iw_un_env& env);

// Rule stage reported by the per-iteration update.
struct rule_stage {
    bool is_set = false;
    float z = 0.0f;
};
rule_stage md_un_in_w(const step_clock& clock, float time, float dt_sec, float theta, int32_t iter, float eg_hw,
                      float z_hw, float eg_tw, float z_tw, int32_t ns, int32_t k, i_weir_i& iw, weir_i& w);

void i_weir_qvx_pack(const job_c& jc, ibc_qvx& rc, i_weir_qvx& r, const i_weir_i& iw, const iw_flow_c& c,
                     const iw_flow_o& o, const levee_breach_con* breach, bool is_flow_pos, float z_hw, float z_tw,
                     float dq_dzh, float dq_dzt);

void wi_qvx_overwrite(const job_c& jc);

}  // namespace wep
