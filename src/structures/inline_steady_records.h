// Working and result records of an inline structure in the steady profile.
//
//   iw_steady_c   computation record of one structure and profile: the target flow, the
//                 flows by opening of the last trial, headwater and tailwater, the bracket
//                 and best trial of the headwater search, and the switches of the openings
//                 that flow and of the flow direction
//   iw_steady_o   output record: the gate-group and culvert-group entries of the opening
//                 kernels, then the structure's result part (flows, stages, crest,
//                 distances, breach values, volume, counts, packed flags, switches)
//   iw_nodes      the three section slots of the node: 1 the section just upstream
//                 (headwater), 2 the structure with its weir profile, 3 the section just
//                 downstream (tailwater)
//
// Units: elevations and stations ft, flows cfs, areas ft2, volume ft3.
#pragma once

#include <array>
#include <cstdint>

#include "core/markers.h"
#include "hydraulics/steady_records.h"
#include "structures/inline_records.h"
#include "structures/weir_flow.h"

namespace wep {

struct iw_steady_c {
    float go = 0.0f;               // gate setting of a navigation dam (open groups, a partly open one by its fraction)
    float q_pilot = 0.0f;          // pilot-channel (minimum) flow
    // Signed copies (negative against the reach direction).
    float qtotal_sgn = 0.0f, q_calc_sgn = 0.0f, q_w_sgn = 0.0f, q_g_sgn = 0.0f, q_clv_sgn = 0.0f;
    float q_p_sgn = 0.0f, q_breach_sgn = 0.0f, q_rc_sgn = 0.0f, q_frc_sgn = 0.0f, q_ts_sgn = 0.0f;
    float qtotal = 0.0f;           // target flow of the search (magnitude); signed at the end
    float wsel_us = 0.0f, eg_us = 0.0f;  // headwater water surface and energy
    float wsel_ds = 0.0f, eg_ds = 0.0f;  // tailwater water surface and energy
    float q_calc = 0.0f;           // sum of the opening flows of the last trial
    float q_w = 0.0f;              // weir
    float q_g = 0.0f;              // gates
    float q_clv = 0.0f;            // culverts
    float q_p = 0.0f;              // piping breach
    float q_rc = 0.0f;             // outlet rating curve
    float q_frc = 0.0f;            // flow booked as the rating-curve-family outlet
    float q_ts = 0.0f;             // outlet flow series
    float ws_max = undefined, ws_min = 0.0f;    // bracket of the headwater
    float q_ws_max = undefined, q_ws_min = 0.0f;  // flows at the bracket
    float wsel_best = undefined, err_best = undefined;  // trial with the least relative error
    float wsel_hw = 0.0f;          // known headwater stage (storage-area pair)
    float sta_breach_l = undefined, sta_breach_r = undefined;  // breach window on the crest
    float wsel_known = undefined;  // optional water-surface setting of the upstream section
    int32_t known_type = 0;        // its type (1..4; 3 a known water surface; 0 none)
    bool is_weir = false, is_gate = false, is_clv = false, is_rc = false, is_frc = false, is_ts = false;
    bool is_gate_or_clv = false, is_gate_and_clv = false;
    bool is_pipe = false;
    bool is_flow_pos = true, is_flow_reverse = false;
    bool is_sa_pair = false;       // both stages known (structure between two storage areas)
};

// The structure's result part, in the order of the results-file record (values 1351..1399).
struct iw_steady_result {
    std::array<float, 6> breach{};     // breach values of the profile (undefined without an active breach)
    bool is_breach_active = false, is_piping = false;
    float q_total = undefined, q_calc = undefined, q_weir = undefined, q_gate = undefined;
    float q_culvert = undefined, q_pipe = undefined, q_rc = undefined, q_frc = undefined, q_ts = undefined;
    float wsel_us = undefined, eg_us = undefined, wsel_crest = undefined, eg_crest = undefined;
    float elev_crest = undefined;
    float len_us = undefined, width_struc = undefined, len_ds = undefined;
    std::array<float, 3> kernel{undefined, undefined, undefined};  // first: submergence
    float q_breach = undefined, vel_breach = undefined, area_breach = undefined;
    float volume = 0.0f;
    int32_t num_gate_group = 0, num_culvert_group = 0;
    std::array<int32_t, 2> flag_err{};  // error word, then a word kept 0
    std::array<int32_t, 4> flag_warn{};
    std::array<int32_t, 2> flag_note{};
    bool is_weir = false, is_gate = false, is_clv = false, is_rc = false, is_frc = false, is_ts = false;
    bool is_pipe = false;
};

struct iw_steady_o {
    iw_flow_o open;            // gate-group and culvert-group entries of the kernels
    iw_steady_result r;        // result part
    float gate_area = 0.0f;    // flow area of the open gates (ft2)
};

// The three section slots of an inline-structure node (1 upstream, 2 structure, 3 downstream).
struct iw_nodes {
    std::array<step_recs, 3> slot;
    step_recs& us() { return slot[0]; }
    step_recs& st() { return slot[1]; }
    step_recs& ds() { return slot[2]; }
};

}  // namespace wep
