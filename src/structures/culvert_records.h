// Working records of the culvert computations: the barrel property record, the group and
// crossing computation records, the critical-depth record, the four flag sets of a crossing
// and the group output values the computations fill.
//
//   c_prop      properties of one barrel at one depth
//   c_crit      critical depth of a barrel at the flow per barrel
//   c_flag      crossing flags (set 1), group flags (2), outlet-profile flags (3),
//               supercritical flags (4)
//   clvrt_c     group computation record
//   clvrt_o     group output values (energies, losses, 16 stations)
//   cuv_c       crossing computation record (the fields the group computations read)
//
// The group input record is clvrt_i of the model state (state/bridge_culvert_weir.h), with
// these names: coef_k/coef_m/coef_c/coef_y/coef_slope the inlet-control K, M, c, Y and Ks;
// is_form1 the unsubmerged form 1; rise the full rise and rise_eff the open rise;
// depth_fill/is_filled the fill; mann_n_bottom/depth_n_bottom/is_mann_bottom the bottom n;
// inv_us_eff/inv_ds_eff the inverts the barrel computations use; num_barrel_c the barrels
// that carry flow; el_tol the water-surface tolerance; control_mode the control option; ntab
// the user table.
// Units: ft, ft2, cfs, s; elevations and energies absolute.
#pragma once

#include <array>
#include <cstdint>

#include "core/markers.h"
#include "hydraulics/hyd_records.h"

namespace wep {

// Properties of one barrel at one depth.
struct c_prop {
    float depth = 0.0f;        // depth of flow above the barrel bottom (above the fill) (ft)
    float area = 0.0f;         // flow area, net of the fill (ft2)
    float conveyance = 0.0f;   // mann_coef / n * A * R^(2/3) (cfs)
    float velocity = 0.0f;     // Q / A (ft/s)
    float vel_head = 0.0f;     // V^2 / 2g (ft)
    float spec_energy = 0.0f;  // depth + vel_head (ft)
    float hyd_radius = 0.0f;   // net area / net wetted perimeter (ft)
    float top_width = 0.0f;    // width of the water surface (ft)
    float mean_width = 0.0f;   // gross area / gross depth (ft)
    float momentum = 0.0f;     // Q^2/(gA) + A*ybar (ft3)
    float mann = 0.0f;         // Manning n in effect
};

// Critical depth of a barrel for the current flow per barrel.
struct c_crit {
    float el_base = 0.0f;  // elevation the depths refer to (downstream invert) (ft)
    float ws_crit = 0.0f;  // critical water surface (ft)
    float eg_crit = 0.0f;  // critical energy (ft)
    float y_crit = 0.0f;   // critical depth (ft)
    float vh_crit = 0.0f;  // velocity head at critical depth (ft)
    float h_crit = 0.0f;   // y_crit + vh_crit (ft)
    bool is_done = false;  // holds the critical depth of the current flow
};

// The four flag sets of a crossing computation.
struct c_flag {
    flag_set crossing;  // set 1
    flag_set group;     // set 2
    flag_set outlet;    // set 3: profiles stepped upstream from the outlet
    flag_set super;     // set 4: supercritical profiles
};

inline constexpr int c_stations = 16;  // stations along a barrel: 1 at the outlet, 16 at the inlet

// Group computation record.
struct clvrt_c {
    float q = 0.0f;                   // flow per barrel (cfs)
    float slope = 0.0f;               // barrel slope (tangent of its angle)
    float eg_ic = undefined;          // inlet-control energy (ft)
    float eg_oc = undefined;          // outlet-control energy (ft)
    float depth_o = 0.0f;             // depth at the outlet (ft)
    float depth_i = 0.0f;             // depth at the inlet (ft)
    float depth_n = undefined;        // normal depth; undefined when the barrel has none (ft)
    float depth_qmax = 0.0f;          // depth of the largest open-channel flow (ft)
    float loss_fric = 0.0f;           // friction loss (ft)
    float loss_entr = 0.0f;           // entrance loss (ft)
    float loss_exit = 0.0f;           // exit loss (ft)
    float length_full = undefined;    // length of barrel flowing full (ft)
    std::array<float, c_stations> depth_sta{};  // depths at the 16 stations (ft)
    float area_full = 0.0f;           // area of one full barrel (ft2)
    float width_gov = 0.0f;           // mean width at the governing headwater depth (ft)
    int32_t control_used = 0;         // 1 inlet control, 2 outlet control
    int32_t control_org = 0;          // the control option as entered
    int32_t flow_type = 0;            // supercritical flow type (0 none)
    bool is_full = false;             // the barrel flows full from its outlet
    bool is_out_full = false;         // the outlet runs full
    bool is_part_full = false;        // full over a downstream part only
    bool is_went_full = false;        // the stepped profile reached the crown
    bool is_up_step = true;           // profile stepped upstream (subcritical)
    bool is_force_oc = false;         // outlet control forced
    bool is_small = false;            // a small group of the crossing (flow split)
    bool has_vena = false;            // a vena contracta was found below the inlet
    float depth_vena = undefined;     // its depth (ft)
    float length_vena = undefined;    // its distance from the inlet (ft)
    float eg_i = undefined;           // energy inside the inlet read back in a mixed-regime pass (ft)
    float eg_o = undefined;           // energy inside the outlet read back in a mixed-regime pass (ft)
    bool is_sup_check = false;        // the supercritical test of the outlet is wanted
    bool is_sup_copy = false;         // the record is the supercritical copy in use
    bool is_sup_set = false;          // a supercritical computation started on this record
    bool is_switch_oc = false;        // inlet control was switched to outlet control
    flag_set pk_group, pk_outlet, pk_super;  // group, outlet-profile and supercritical flags kept
};

// Group output values.
struct clvrt_o {
    float q_group = 0.0f;  // flow of the group (cfs)
    float q = 0.0f;        // flow per barrel (cfs)
    float eg = undefined;  // governing energy upstream of the group (ft)
    float eg_ic = undefined, eg_oc = undefined;  // inlet- and outlet-control energies (ft)
    std::array<float, c_stations> sta{};  // distances of the stations from the outlet (ft)
    float y_crit = undefined;  // critical depth (ft)
    bool is_crit = false;      // the critical depth was computed
    // End values of the group (Part of the crossing output).
    float eg_in = undefined, ws_in = undefined;        // energy and water surface inside the inlet (ft)
    float eg_out_b = undefined, ws_out_b = undefined;  // the same inside the outlet (ft)
    float vel_in = undefined, vel_out = undefined;     // velocities at the inlet and the outlet (ft/s)
    float area_in = undefined, area_out = undefined;   // flow areas of one barrel there (ft2)
    float n_in = undefined, n_out = undefined;         // Manning n in effect there
    float loss_fric = undefined, loss_entr = undefined, loss_exit = undefined;  // losses (ft)
    std::array<float, c_stations> ws_sta{};  // water surfaces at the stations (ft)
    std::array<float, c_stations> eg_sta{};  // energies at the stations (ft)
};

// Crossing computation record: what the group computations read.
struct cuv_c {
    float eg_us = undefined;   // upstream energy (ft)
    float eg_ds = undefined;   // downstream energy (ft)
    float ws_us = undefined;   // upstream water surface (ft)
    float ws_ds = undefined;   // downstream water surface (ft)
    float vh_us = 0.0f;        // upstream velocity head (ft)
    float vh_ds = 0.0f;        // downstream velocity head (ft)
    float eg_add = undefined;  // energy added to inlet- and outlet-control energies (ft)
    float eg_us_calc = undefined;  // computed upstream energy (ft)
    bool is_subcrt = true;     // subcritical profile
    std::array<bool, 10> is_flow{true, true, true, true, true, true, true, true, true, true};  // group passes flow
    bool is_small_any = false; // some group is small
    float q_culv = 0.0f;       // culvert flow of the last flow split (cfs)
    float eg_diff = undefined; // eg_us - eg_ds (ft)
    float q_total = 0.0f;      // total flow of the crossing (cfs)
    float sf_ds = undefined;   // specific force of the downstream section (ft3)
    float el_weir_min = undefined;  // lowest crest of the road weir (ft)
    bool is_supcrt = false;    // supercritical pass of a mixed-regime profile
    bool is_sub_read = false;  // the subcritical group results were read back
    bool is_ds_crit = false;   // the downstream section was set to its critical water surface
    bool is_sup_ctl = false;   // the supercritical answer replaced a group record
    bool is_inlet_sub = false; // supercritical route: inlet depth at the crown above the road crest
    bool is_sup_chk = false;   // the supercritical inlet check is made for this computation
    bool is_sup_skip = false;  // a supercritical inlet check was left out
    bool is_weir_gate = false; // no culvert group carries flow: the road weir passes it all
    bool is_skip_weir = false; // the caller handles the road weir itself
    bool is_sc = false;        // the crossing is a storage-area connection
    // Crossing state of the culvert entry (set by the caller where marked).
    bool is_skip = false;       // leave the culvert computation out
    bool is_no_flow = false;    // nothing flows
    bool is_weir_only = false;  // only the road weir passes flow
    bool is_weir_all = false;   // the road weir alone passes the whole flow at eg_weir_chk
    bool is_reverse = false;    // flow reversed (the caller clears it before a new computation)
    bool is_any_flow = false;   // some group passes flow
    bool is_encr = false;       // encroachments apply (caller)
    bool is_warn_91 = false;    // raise crossing warning 91 (caller)
    bool is_shut_pos = false;   // barrels shut to positive flow (caller)
    bool is_shut_rev = false;   // barrels shut to reversed flow (caller)
    int32_t us_mode = 0;        // meaning of us_value: 1 added energy, 2-4 given upstream values (caller)
    float us_value = undefined; // given upstream value (ft) (caller)
    float eg_weir_chk = undefined;  // energy of the road-weir-only test (ft) (caller)
    float sta_enc_l_us = undefined, sta_enc_r_us = undefined;  // encroachment stations, upstream face (ft)
    float sta_enc_l_ds = undefined, sta_enc_r_ds = undefined;  // the same at the downstream face (ft)
    int32_t node_val = 0;       // integer taken from the node record
    bool is_unsteady_run = false;  // the profile is computed for an unsteady run
    float eg_tol = 0.06f;       // energy tolerance of the flow split (ft) (caller)
    int32_t n_split_max = 20;   // largest number of split trials (caller)
    // State of the road-weir iteration (energies ft, flows cfs).
    float w_eg_hi = undefined, w_eg_lo = 0.0f, w_q_hi = undefined, w_q_lo = 0.0f, w_q = 0.0f, w_q_try = 0.0f;
    float w_err_best = undefined, w_eg_best = 0.0f, w_tol_eg = 0.01f, w_tol_q = 0.0001f;
    bool w_is_conv = false;
};

}  // namespace wep
