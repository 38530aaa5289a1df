// Set operations of the rules: action fields of the structure's rule_con.
#include "network/rule_actions.h"

#include <algorithm>
#include <cmath>

#include "network/rule_values.h"
#include "state/mod_data.h"

namespace wep {

namespace {

// Gate-group rows shared by inline and lateral structures; k is the inline list position.
void set_gate(gate_group_rule_t& b, int k, float v, const rule_op& op, bool lateral) {
    const bool applies = op.is_value;
    const float sf = mod_data::si_feet, sc = mod_data::si_cfs;
    switch (k) {
        case 20: b.q_gate = v / sc; b.is_q_gate = applies; break;
        case 21:
            // The desired flow counts as present even when the term carries nothing; the _expr and
            // _empty flags tell the two cases apart, so is_q_gate_desired alone does not show that
            // the stored number is meant to be used.
            b.q_gate_desired = v / sc;
            b.is_q_gate_desired = true;
            b.is_q_gate_desired_expr = op.is_value;
            b.is_q_gate_desired_empty = op.is_not_set;
            break;
        case 22: b.q_gate_max = v / sc; b.is_q_gate_max = applies; break;
        case 23: b.q_gate_min = v / sc; b.is_q_gate_min = applies; break;
        case 24:
            b.opening = v / sf;
            if (lateral) {
                b.is_opening = applies;
                break;
            }
            b.is_opening = true;
            b.is_opening_expr = op.is_value;
            b.is_opening_empty = op.is_not_set;
            // An opening displaces a desired flow that was set by value: that flow stays marked as
            // present but becomes empty, and its number is kept. The reverse does not hold, so the
            // order of the two set operations matters: a desired flow set after an opening leaves
            // the opening's flags standing.
            if (b.is_q_gate_desired_expr) {
                b.is_q_gate_desired = true;
                b.is_q_gate_desired_expr = false;
                b.is_q_gate_desired_empty = true;
            }
            break;
        case 26: b.opening_rate = v / sf; b.is_opening_rate = applies; break;
        case 27: b.closing_rate = v / sf; b.is_closing_rate = applies; break;
        case 29: b.coef_discharge = v; b.is_coef_discharge = applies; break;
        case 30: b.coef_orifice = v; b.is_coef_orifice = applies; break;
        // A weir coefficient carries the square root of a length in its units, hence the root:
        // with a factor of 0.3048 m per foot, 1.66 becomes 1.66 / 0.552 = 3.01.
        case 31: b.coef_weir = v / std::sqrt(sf); b.is_coef_weir = applies; break;
        case 32: b.trunnion_exp = v; b.is_trunnion_exp = applies; break;
        case 33: b.trunnion_height = v / sf; b.is_trunnion_height = applies; break;
        case 34: b.opening_exp = v; b.is_opening_exp = applies; break;
        case 35: b.head_exp = v; b.is_head_exp = applies; break;
        // Rows without a case, such as 25 and 28, leave before is_gate_set is raised, so they
        // change nothing.
        default: return;
    }
    b.is_gate_set = true;
}

// Inline (rows 1-13) and lateral (rows 1-11) structure values, else the gate-group rows;
// k is the variable's position in the inline list. "Weir.Flow Minimum" has no action.
void set_structure(rule_con& rc, bool lateral, int k, float v, const rule_op& op, int g) {
    // The empty slot sends row 13 on to set_gate, which has no case for it, so nothing is stored.
    const action_slot a = k == 13 ? action_slot{} : structure_action(rc, lateral, k);
    if (!a.value) {
        set_gate(rc.gate_group_rule(g), k, v, op, lateral);
        return;
    }
    *a.value = v / a.factor;
    *a.is = op.is_value;
    (lateral ? rc.is_lw_set : rc.is_iw_set) = true;
}

void set_pump(rule_con& rc, int k, float v, const rule_op& op, int g, int j) {
    const bool a = op.is_value;
    const float sf = mod_data::si_feet, sc = mod_data::si_cfs;
    // The row picks the target: 1 to 5 the station, 6 to 16 group g, 17 to 24 pump j of group g.
    // Row 0, which pump_row gives for a variable without an action, reaches the last switch and
    // returns with nothing set.
    if (k >= 1 && k <= 5) {
        switch (k) {
            case 1: rc.ps_q = v / sc; rc.is_ps_q = a; break;
            case 2: rc.ps_q_max = v / sc; rc.is_ps_q_max = a; break;
            case 3: rc.ps_q_min = v / sc; rc.is_ps_q_min = a; break;
            // Rows 4, 5, 15 and 16 are commands: they raise their flag whatever op.val or is_value
            // holds.
            case 4: rc.is_ps_all_on = true; break;
            case 5: rc.is_ps_all_off = true; break;
            default: break;
        }
        rc.is_ps_set = true;
        return;
    }
    pump_group_con_t& b = rc.pump_group_con(g);
    if (k >= 6 && k <= 16) {
        switch (k) {
            case 6: b.pg_q = v / sc; b.is_pg_q = a; break;
            case 7: b.pg_q_max = v / sc; b.is_pg_q_max = a; break;
            case 8: b.pg_q_min = v / sc; b.is_pg_q_min = a; break;
            case 9: b.pg_flow_factor = v; b.is_pg_flow_factor = a; break;
            case 10: b.pg_head_max = v / sf; b.is_pg_head_max = a; break;
            case 11: b.pg_head_min = v / sf; b.is_pg_head_min = a; break;
            case 12: b.pg_head_add = v / sf; b.is_pg_head_add = a; break;
            case 13: b.pg_startup_time = v; b.is_pg_startup_time = a; break;
            case 14: b.pg_shutdown_time = v; b.is_pg_shutdown_time = a; break;
            case 15: b.is_pg_all_on = true; break;
            case 16: b.is_pg_all_off = true; break;
            default: break;
        }
        b.is_pg_set = true;
        return;
    }
    switch (k) {
        // Elevation control and direct commands exclude each other: rows 17 to 19 withdraw a
        // turn-on or turn-off, rows 20 and 21 withdraw the elevation flags. In this switch
        // is_pump_on changes with rows 20 and 21 only.
        case 17: b.wsel_on(j) = v / sf; b.is_wsel_on(j) = true; b.is_turn_on(j) = b.is_turn_off(j) = false; break;
        case 18: b.wsel_off(j) = v / sf; b.is_wsel_off(j) = true; b.is_turn_on(j) = b.is_turn_off(j) = false; break;
        case 19: b.is_wsel_reactivate(j) = true; b.is_turn_on(j) = b.is_turn_off(j) = false; break;
        case 20:
            b.is_turn_on(j) = b.is_pump_on(j) = true;
            b.is_wsel_on(j) = b.is_wsel_off(j) = b.is_wsel_reactivate(j) = false;
            break;
        case 21:
            b.is_turn_off(j) = true;
            b.is_pump_on(j) = false;
            b.is_wsel_on(j) = b.is_wsel_off(j) = b.is_wsel_reactivate(j) = false;
            break;
        case 22: b.pump_q(j) = v / sc; b.is_pump_q(j) = a; break;
        case 23: b.pump_q_max(j) = v / sc; b.is_pump_q_max(j) = a; break;
        case 24: b.pump_q_min(j) = v / sc; b.is_pump_q_min(j) = a; break;
        default: return;
    }
    b.is_pump_set(j) = true;
}

// Position of a settable pump variable in the action table (rows 1-24); 0 when the variable
// has no action.
int pump_row(int k) {
    // Indexed by catalogue position, with 0 for no action: position 8 gives row 4, position 18 row
    // 15 and position 20 row 13, so the rows do not simply rise with the position.
    static constexpr int rows[33] = {0,  1,  0,  2,  3,  0,  0,  0,  4,  5,  6,  0,  7,  8,  9,  10, 11,
                                     12, 15, 16, 13, 14, 0,  0,  17, 18, 19, 20, 21, 22, 0,  23, 24};
    return k >= 1 && k <= 32 ? rows[k] : 0;
}

}  // namespace

void r_driver_set(rule_con& rc, const rule_op& op, const var_get_misc& e) {
    rc.is_set_this_step = true;
    const float v = op.val;
    if (e.is_inline) {
        // Group and pump numbers are clamped before they index: a 0 lands on the first entry and a
        // number above the maximum on the last, so the operation still acts on one.
        set_structure(rc, false, var_index(e.inline_sw), v, op, std::clamp(e.iw_gate_group_pt, 1, gate_groups_max));
    } else if (e.is_lateral) {
        set_structure(rc, true, lateral_to_inline_var(var_index(e.lateral_sw)), v, op,
                      std::clamp(e.lw_gate_group_pt, 1, gate_groups_max));
    } else if (e.is_pump) {
        set_pump(rc, pump_row(var_index(e.pump_sw)), v, op, std::clamp(e.pump_group_pt, 1, pump_groups_max),
                 std::clamp(e.pump_in_group_pt, 1, pumps_of_group_max));
    }
}

}  // namespace wep
