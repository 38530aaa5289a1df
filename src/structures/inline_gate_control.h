// Gates of an inline structure set for a desired total flow, and the operation rules' limits
// on its component flows.
//
//   wi_un_get_q_desired      opens the gate groups in order (or closes them from the last)
//                            until one group brackets the gate flow still needed, searches that
//                            group's opening, then moves every group toward its new opening at
//                            its rates over the step
//   wi_un_get_q_desired_q_g  gate flow of the structure at the groups' current openings, with
//                            the derivative, head-difference and submergence sums
//   wi_un_get_q_rule_check   rule limits on gate groups, gates, weir and total flow, and the
//                            structure's derivatives with their validity
//   inline_rule_limits_of    the flow limits of a structure's rule set as the rule evaluation
//                            left them in mod_data::rule_con_a
//
// Module data read and written: mod_un_data::gate_con_a (the structure's records lie one
// after another from its first group's). Units: flows cfs, stages and openings ft.
#pragma once

#include <cstdint>

#include "core/fixed_array.h"
#include "state/inline_structure.h"
#include "structures/inline_records.h"
#include "structures/weir_flow.h"

namespace wep {

struct step_clock;

// Sums over the gate evaluations of a call (they are not reset between evaluations).
struct gate_eval_sums {
    float dq_up = 0.0f;          // sum of the groups' dQ/d(headwater)
    float dq_dn = 0.0f;          // sum of the groups' dQ/d(tailwater)
    float h_diff_max = 0.0f;     // largest head difference of a flowing group (ft)
    float subm = 0.0f;           // largest submergence of a flowing group
    bool is_dq_dn_valid = true;  // every flowing group's tailwater derivative is valid
};

// Returns the gate flow of the structure.
float wi_un_get_q_desired_q_g(i_weir_i& iw, iw_flow_c& c, iw_flow_o& o, gate_eval_sums& s);

// q_desired: total flow to pass; q_weir and q_add: weir flow and the other outlets' flow at
// the current stages; the groups move at their rates over the step of clock. Returns the gate
// flow of the last evaluation.
float wi_un_get_q_desired(i_weir_i& iw, float q_desired, iw_flow_c& c, iw_flow_o& o, float q_weir, float q_add,
                          gate_eval_sums& s, const step_clock& clock);

// Rule values of an inline structure: each limit acts only when its switch is set.
struct inline_rule_limits {
    float q_set = 0.0f, q_add = 0.0f, q_max = 0.0f, q_min = 0.0f;
    float q_gate_set = 0.0f, q_gate_max = 0.0f, q_gate_min = 0.0f;
    float q_weir_set = 0.0f, q_weir_max = 0.0f, q_weir_min = 0.0f;
    bool is_q_set = false, is_q_add = false, is_q_max = false, is_q_min = false;
    bool is_q_gate_set = false, is_q_gate_max = false, is_q_gate_min = false;
    bool is_q_weir_set = false, is_q_weir_max = false, is_q_weir_min = false;
    bool is_gate = false;  // the rule set acts on the gate groups
    struct group {
        float q_set = 0.0f, q_max = 0.0f, q_min = 0.0f;
        bool is_q_set = false, is_q_max = false, is_q_min = false;
    };
    Fixed1<group, gate_groups_max> gate{};
};
inline_rule_limits inline_rule_limits_of(int32_t rule_pt);

// The structure's derivatives after the rule limits.
struct rule_check_result {
    float dq_up = 0.0f;
    float dq_dn = 0.0f;
    bool is_dq_dn_valid = true;
};
// wo: the weir results of the iteration (flow, submergence, average head); the pipe
// derivatives and validity come from the piping opening.
rule_check_result wi_un_get_q_rule_check(const inline_rule_limits& r, const i_weir_i& iw, iw_flow_c& c,
                                         const iw_flow_o& o, const weir_flow_o& wo, float dq_up_pipe,
                                         float dq_dn_pipe, bool is_dq_dn_valid_pipe);

}  // namespace wep
