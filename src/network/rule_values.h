// Values of rule variables in the user's units, for get operations and look-back lists.
//
//   var_result                     fetch result (value, and the typed results)
//   r_var_get(op, clock)           value of an operation's variable reference: a direct
//                                  cross-section stage or flow, or its catalogue entry
//   r_var_get_entry(k, clock)      value of catalogue entry k of mod_data::var_get_misc_a
//   lateral_to_inline_var(k)       position in the inline list of lateral variable k
//   var_index(sw)                  first variable switch set in a catalogue block (0: none)
//   structure_action(rc, lateral, k)   the action field of structure variable k
//
// Sources: the step clock handed in (the solution's step lengths, this step's and the
// previous one's), the simulation calendar (mod_time), the network unknowns (mod_ccomp), the three
// result generations (mod_qvx_best; now while iterating: current, now or best: best
// iteration, prev: previous step), the structures' records (md_in_w, md_lat_w), the gate
// records (mod_un_data::gate_con_a), storage areas and the action fields of the owning
// set's rule_con (a quantity the set assigns reads back from there).
// Units: internal values (ft, cfs, ft2) are multiplied by mod_data::si_feet, si_cfs, si_area.
// A structure or pump value that is not available is 3.4e38; result-record values above
// 1e38 read as 0.
#pragma once

#include <cstdint>

#include "state/rules.h"

namespace wep {

struct step_clock;

struct var_result {
    float value = 0.0f;           // the result as a real
    float real_value = 0.0f;      // real result
    int32_t int_value = 0;        // integer result
    bool logical_value = false;   // logical result
    bool is_real = false, is_int = false, is_logical = false;  // kind of result produced
};

// An action field of an inline or lateral structure's rule state by the variable's
// position k in the inline list (2-15): its value, its flag and the factor from internal
// to user units; both pointers null for a position without one.
struct action_slot {
    float* value = nullptr;
    bool* is = nullptr;
    float factor = 1.0f;
};
action_slot structure_action(rule_con& rc, bool lateral, int k);

var_result r_var_get(const rule_op& op, const step_clock& clock);
var_result r_var_get_entry(int32_t k, const step_clock& clock);
int lateral_to_inline_var(int k);
template <int N>
int var_index(const Fixed1<bool, N>& sw) {
    for (int k = 1; k <= N; ++k)
        if (sw(k)) return k;
    return 0;
}

}  // namespace wep
