// Evaluation of the operation rules, once per time step and rule set.
//
//   r_control(k, clock)   runs one pass over rule set k (nothing when it has no operations)
//   r_driver(rc, rs, clock)  one pass: resets the pass flags, walks the operations from
//                         rc.first_row along next_true / next_false until an operation
//                         numbered rc.last_row or higher has been evaluated; logs and
//                         applies set operations
//   r_driver_rule(rs, nr, clock)  evaluates operation nr: variable fetch or look-back statistic,
//                         terms, table look-up, strictly left-to-right combination,
//                         comparisons, rounding of integer operations and the put
//   nearest(x)            nearest whole number, halves away from zero, through a 32-bit
//                         integer (saturating; NaN stays NaN)
//
// A followed link outside the set, or a pass that evaluates more than max_pass_steps
// operations, stops the run naming the node and the operation.
// The step clock of the step is handed down to the variable fetches.
// Module data: mod_data::rule_set_a, rule_con_a, var_get_misc_a, table_var_a; the
// look-back lists (mod_un_data); the action fields of rule_con (written).
#pragma once

#include <cstdint>

#include "state/rules.h"

namespace wep {

struct step_clock;

inline constexpr long max_pass_steps = 1000000;

float nearest(float x);
void r_driver_rule(rule_set& rs, int32_t nr, const step_clock& clock);
void r_driver(rule_con& rc, rule_set& rs, const step_clock& clock);
void r_control(int32_t k, const step_clock& clock);
// Lake-regulation entries of a set that names the lake plan: the one-time set-up with the
// message level of operation 7, and one month from operations 1-6, 11, 12 into 8, 9, 10.
void r_driver_great_lake_init(const rule_set& rs);
void r_driver_great_lake(rule_set& rs);

}  // namespace wep
