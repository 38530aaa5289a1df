// The gate-group block of a structure's rule set applied to the group's operation record:
// the step's rule moves of a gate operated by operation rules.
//
//   un_gate_open_con_rule(iter, clock, con, blk)
//       at the first iteration of a step only (iter <= 0): takes the rates the rules set;
//       switches the record between desired-flow mode and opening mode; withdraws a target
//       whose value is missing (the block's opening command and the record's moving flag
//       are cleared); in desired-flow mode hands the desired flow to the record and stops
//       (the structure's desired-flow search moves the gate); otherwise, while the gate
//       moves or a new target is set, limits the target to the record's bounds (the
//       maximum wins when they cross) and moves the opening toward it at the record's
//       rates over the step (a rate above 1e38 reaches it at once).
//
// Block fields read (names of the rule set's gate block): opening_rate / closing_rate with
// is_opening_rate / is_closing_rate; is_q_gate_desired (mode command) with
// is_q_gate_desired_expr (desired-flow mode) and is_q_gate_desired_empty (opening mode);
// q_gate_desired; is_opening (target command) with is_opening_expr (value given) and
// is_opening_empty (value missing); opening (target). Written: is_opening (withdrawal).
// Record fields written: rate_open, rate_close, is_flow_target, flow_target,
// opening_target, opening, is_target_off (the gate is still moving).
// The step length is the clock's single-precision hours (dt_hours).
// Units: openings ft, rates ft per minute, flows cfs.
#pragma once

#include <cstdint>

#include "state/gates_breaches.h"
#include "state/rules.h"

namespace wep {

struct step_clock;

void un_gate_open_con_rule(int32_t iter, const step_clock& clock, gate_con& con, gate_group_rule_t& blk);

}  // namespace wep
