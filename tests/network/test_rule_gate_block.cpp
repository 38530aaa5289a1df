// The gate-group block of a rule set applied to the group's operation record. Truth: the
// moves worked by hand for a one-minute step (rate x 1 minute, stopped at the target), the
// bounds, and the mode and withdrawal flags as the rules leave them.
#include <gtest/gtest.h>

#include <functional>

#include "structures/rule_gate_block.h"
#include "state/step_clock.h"
#include "test_util.h"

namespace wep {
namespace {

// The rates in the table are per minute, so a step of 1/60 hour makes each rate equal to the
// largest move of one step: 0.1 moves a gate by 0.1.
constexpr float one_minute = 1.0f / 60.0f;  // step length in hours
// Just below the largest float; even scaled to one step it exceeds any travel in the table, so the
// target is reached at once.
constexpr float none = 3.4e38f;              // no rate limit

// A gate at rest: previous, present and target openings agree, so a case that wants a move under
// way must change the target itself. The default bounds 0 to 4 contain every target used, and only
// cases that pass their own bounds meet a limit.
gate_con record(float opening, float rate_open, float rate_close, float lo = 0.0f, float hi = 4.0f) {
    gate_con c;
    c.opening = c.opening_prev = c.opening_target = opening;
    c.rate_open = rate_open;
    c.rate_close = rate_close;
    c.opening_min = lo;
    c.opening_max = hi;
    c.is_rule = true;
    c.is_inline = true;
    return c;
}

// Leaves the block as a rule that computed an opening would; cases needing another state call this
// first and then overwrite flags.
void target(gate_group_rule_t& b, float v) {
    b.is_opening = b.is_opening_expr = true;
    b.is_opening_empty = false;
    b.opening = v;
}

TEST(RuleGateBlock, MovesModesAndWithdrawals) {
    // The cases are filled by position, so the order of these fields must match the rows.
    struct Case {
        const char* what;
        gate_con con;
        std::function<void(gate_con&, gate_group_rule_t&)> setup;
        int iter;
        // Expected state after the call, with the target already limited: a request of 3.0 under a
        // largest opening of 1.5 is expected as 1.5.
        float opening, target;
        bool moving, flow_mode, command_left;
    };
    // Closing from 1.0 at 0.2 gives 0.8; at 0.8 it would give 0.2, past the target, so 0.5 is
    // expected.
    const Case cases[] = {
        {"opens at its rate", record(1.0f, 0.1f, 0.1f), [](gate_con&, gate_group_rule_t& b) { target(b, 2.0f); }, 0,
         1.1f, 2.0f, true, false, true},
        {"no opening rate: at the target at once", record(1.0f, none, 0.1f),
         [](gate_con&, gate_group_rule_t& b) { target(b, 2.0f); }, 0, 2.0f, 2.0f, false, false, true},
        {"closes at its rate", record(1.0f, 0.1f, 0.2f), [](gate_con&, gate_group_rule_t& b) { target(b, 0.5f); }, 0,
         0.8f, 0.5f, true, false, true},
        {"a close step does not pass the target", record(1.0f, 0.1f, 0.8f),
         [](gate_con&, gate_group_rule_t& b) { target(b, 0.5f); }, 0, 0.5f, 0.5f, false, false, true},
        {"target above the largest opening", record(1.0f, none, none, 0.0f, 1.5f),
         [](gate_con&, gate_group_rule_t& b) { target(b, 3.0f); }, 0, 1.5f, 1.5f, false, false, true},
        {"crossed bounds: the largest opening wins", record(1.5f, none, none, 2.0f, 1.0f),
         [](gate_con&, gate_group_rule_t& b) { target(b, 0.5f); }, 0, 1.0f, 1.0f, false, false, true},
        {"later iterations do not move the gate", record(1.0f, none, none),
         [](gate_con&, gate_group_rule_t& b) { target(b, 2.0f); }, 1, 1.0f, 1.0f, false, false, true},
        {"a moving gate goes on without a new target", record(1.0f, 0.5f, 0.5f),
         [](gate_con& c, gate_group_rule_t&) {
             // Only the flag marks the move as under way. The next case has the same target of 2.0
             // without it, and stays at 1.0.
             c.opening_target = 2.0f;
             c.is_target_off = true;
         },
         0, 1.5f, 2.0f, true, false, false},
        {"a gate at rest without a target stays", record(1.0f, 0.5f, 0.5f),
         [](gate_con& c, gate_group_rule_t&) { c.opening_target = 2.0f; }, 0, 1.0f, 2.0f, false, false, false},
        {"a missing target is withdrawn and stops the move", record(1.0f, 0.5f, 0.5f),
         [](gate_con& c, gate_group_rule_t& b) {
             c.opening_target = 2.0f;
             c.is_target_off = true;
             // The 0.0 must go unused: taken as a target, it would close the gate to 0.5.
             target(b, 0.0f);
             b.is_opening_expr = false;
             b.is_opening_empty = true;
         },
         0, 1.0f, 2.0f, false, false, false},
        {"desired-flow mode hands over the flow and leaves the opening", record(1.0f, none, none),
         [](gate_con&, gate_group_rule_t& b) {
             // Both commands are given, and the flow must win: the opening and its target stay at
             // 1.0.
             target(b, 2.0f);
             b.is_q_gate_desired = b.is_q_gate_desired_expr = true;
             b.q_gate_desired = 250.0f;
         },
         0, 1.0f, 1.0f, false, true, true},
        {"opening mode ends desired-flow mode", record(1.0f, none, none),
         [](gate_con& c, gate_group_rule_t& b) {
             c.is_flow_target = true;
             target(b, 2.0f);
             b.is_q_gate_desired = b.is_q_gate_desired_empty = true;
         },
         0, 2.0f, 2.0f, false, false, true},
        {"rates set by the rules", record(1.0f, none, none),
         [](gate_con&, gate_group_rule_t& b) {
             // The record has no rate limit, so reaching 1.3 instead of 2.0 shows that the block's
             // rate was applied.
             target(b, 2.0f);
             b.is_opening_rate = true;
             b.opening_rate = 0.3f;
         },
         0, 1.3f, 2.0f, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A copy, since the setup and the call both change the record while the table is const.
        gate_con con = c.con;
        gate_group_rule_t blk;
        c.setup(con, blk);
        step_clock clock;
        clock.dt_hours = one_minute;
        un_gate_open_con_rule(c.iter, clock, con, blk);
        EXPECT_ABS(con.opening, c.opening, 1e-6);
        EXPECT_ABS(con.opening_target, c.target, 1e-6);
        EXPECT_EQ(con.is_target_off, c.moving);
        EXPECT_EQ(con.is_flow_target, c.flow_mode);
        EXPECT_EQ(blk.is_opening, c.command_left);
        // The flow is fixed here and not in the table, so another desired-flow case must also use
        // 250.
        if (c.flow_mode) {
            EXPECT_EQ(con.flow_target, 250.0f);
        }
    }
}

}  // namespace
}  // namespace wep
