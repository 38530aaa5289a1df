// Set operations of the rules: a value assigned to the set's own structure goes, in
// internal units, into the action fields of its rule_con with the flag that says it applies.
//
//   r_driver_set(rc, op, entry)   applies set operation op (value op.val) by its catalogue
//                                 entry: inline, lateral or pump-station fields; any other
//                                 category only marks the pass as having put a value
//
// "Applies" is the operation's is_value: a term that carries nothing clears the flag (and
// so hands the quantity back to the structure) while the field still receives the value.
// Units: flows / si_cfs, lengths and rates / si_feet, the inline and gate weir coefficients
// / sqrt(si_feet); the lateral weir coefficient, factors, exponents and times unconverted.
#pragma once

#include "state/rules.h"

namespace wep {

void r_driver_set(rule_con& rc, const rule_op& op, const var_get_misc& e);

}  // namespace wep
