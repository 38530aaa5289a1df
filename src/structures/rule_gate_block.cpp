// The rule block of a gate group: the rates, mode, target and move the rules set.
#include "structures/rule_gate_block.h"

#include <algorithm>

#include "core/markers.h"
#include "state/step_clock.h"

namespace wep {

// Carries out one step's gate commands in a fixed order, rates, then mode, then target, then the
// move, so that the move already uses the rates and target set in the same call. Later iterations
// return at once, because a second pass would move the gate twice within one step.
void un_gate_open_con_rule(int32_t iter, const step_clock& clock, gate_con& con, gate_group_rule_t& blk) {
    if (iter > 0) return;
    if (blk.is_opening_rate) con.rate_open = blk.opening_rate;
    if (blk.is_closing_rate) con.rate_close = blk.closing_rate;
    if (blk.is_q_gate_desired) {
        if (blk.is_q_gate_desired_expr) con.is_flow_target = true;
        else if (blk.is_q_gate_desired_empty) con.is_flow_target = false;
    }
    if (blk.is_opening && blk.is_opening_empty && !blk.is_opening_expr) {
        blk.is_opening = false;
        con.is_target_off = false;
    }
    if (con.is_flow_target) {
        con.flow_target = blk.q_gate_desired;
        return;
    }
    if (!con.is_target_off && !blk.is_opening) return;
    if (blk.is_opening) con.opening_target = std::min(std::max(blk.opening, con.opening_min), con.opening_max);
    const float target = con.opening_target, minutes = clock.dt_hours * 60.0f;
    if (target > con.opening) {
        // With opening 2, target 5, rate_open 0.5 and dt_hours 0.05 the gate rises by 1.5 to 3.5
        // and stays flagged as moving.
        con.opening = con.rate_open > defined_limit ? target : std::min(con.opening + con.rate_open * minutes, target);
    } else if (target < con.opening) {
        con.opening = con.rate_close > defined_limit ? target : std::max(con.opening - con.rate_close * minutes, target);
    }
    con.is_target_off = con.opening_target != con.opening;
}

}  // namespace wep
