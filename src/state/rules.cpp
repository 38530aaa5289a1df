// Rule data tables and their allocators.
#include "state/rules.h"

namespace wep::mod_data {

// Holds the module data of the operation rules (sets, rule connections, tables, pump rules) with
// the label lists of the rule variables, and the routines that size the arrays and put records
// into a known starting state. The outer array is allocated first, then the caller fills in the
// counts of a record, and only then is its inner array sized from them. Flags of a connection
// depend on its node type, while integer typing of rule rows is settled by a separate pass over a
// filled set. The arrays and counters are registered for the state reset at the end.
Array1<rule_set> rule_set_a;
Array1<rule_con> rule_con_a;
// Read by r_table_get, which leaves its output untouched when a key points outside 1..ubound of
// this array.
Array1<table_var> table_var_a;
Array1<var_get_misc> var_get_misc_a;
// Scratch copy used while var_get_misc_a grows; allocated and released within
// md_var_get_misc_check_max.
Array1<var_get_misc> var_get_misc_temp_a;
int32_t var_get_misc_num = 0;
// Capacity of var_get_misc_a, not its fill; it has to move together with the allocated size.
int32_t var_get_misc_max = 20;
Array1<rule_pump_con> rule_pump_con_a;
Array1<rule_pump> rule_pump_a;

}  // namespace wep::mod_data

#include <algorithm>

#include "state/mod_data.h"
#include "core/state_reset.h"

namespace wep {

// Plain C arrays count from 0, unlike the Array1 data, which count from 1. For all these label
// lists, an entry added without raising the n_var constant fails to compile, and a constant raised
// without an entry leaves a null pointer at the end.
const char* const var_names_time[n_var_time] = {
    "Julian Day",     "Year",           "Month",           "Day of Year",
    "Day of Water Year", "Day of Month", "Day of Week",    "Is Weekend?",
    "Hour of Day",    "Minute of Hour", "Second of Minute", "Hour of Day (fractional)",
    "Hour of Simulation"};
const char* const var_names_solution[n_var_solution] = {"Time Step", "Iteration Number", "WS Error Max",
                                                        "Flow Error Max", "WS SA Error Max"};
const char* const var_names_xs[n_var_xs] = {"WS Elevation", "Flow",       "WS Change",
                                            "Flow Change",  "WS Error",   "Flow Error",
                                            "Sediment Concentration", "Bed Change"};
const char* const var_names_inline[n_var_inline] = {
    "Structure.Total Flow",
    "Structure.Total Flow (Fixed)",
    "Structure.Total Flow (Desired)",
    "Structure.Stage (Desired)",  // also "Structure.Stage (Fixed)"
    "Structure.Flow Additional",
    "Structure.Flow Maximum",
    "Structure.Flow Minimum",
    "Structure.Total Gate Flow",
    "Structure.Total Gate Flow Maximum",
    "Structure.Total Gate Flow Minimum",
    "Weir.Flow",
    "Weir.Flow Maximum",
    "Weir.Flow Minimum",
    "Weir.Weir Coefficient",
    "Weir.Minimum Elev for Weir FLow",
    "Weir.Submergence",
    "Weir.C Simple (Positive)",
    "Weir.C Simple (Negative)",
    "Gate.Flow",
    "Gate.Flow (Fixed)",
    "Gate.Flow (Desired)",
    "Gate.Flow Maximum",
    "Gate.Flow Minimum",
    "Gate.Opening",
    "Gate.Opening (target position)",
    "Gate.Opening Rate",
    "Gate.Closing Rate",
    "Gate.Submergence",
    "Gate.Coefficient.Discharge",
    "Gate.Coefficient.Orifice",
    "Gate.Coefficient.Weir",
    "Gate.Coefficient.Trunnion Exponent",
    "Gate.Coefficient.Trunnion Height",
    "Gate.Coefficient.Opening Exponent",
    "Gate.Coefficient.Head Exponent",
    "Lake Superior (Plan 1977A)"};
// Not a copy of the inline list: positions shift from the fourth entry on, since there is no
// desired stage here, so an index into one list must not be used on the other.
const char* const var_names_lateral[n_var_lateral] = {
    "Structure.Total Flow",
    "Structure.Total Flow (Fixed)",
    "Structure.Total Flow (Desired)",
    "Structure.Flow Additional",
    "Structure.Flow Maximum",
    "Structure.Flow Minimum",
    "Structure.Total Gate Flow",
    "Structure.Total Gate Flow Maximum",
    "Structure.Total Gate Flow Minimum",
    "Weir.Flow",
    "Weir.Flow Maximum",
    "Weir.Flow Minimum",
    "Weir.Weir Coefficient",
    "Weir.Submergence",
    "Gate.Flow",
    "Gate.Flow (Fixed)",
    "Gate.Flow (Desired)",
    "Gate.Flow Maximum",
    "Gate.Flow Minimum",
    "Gate.Opening",
    "Gate.Opening (target position)",
    "Gate.Opening Rate",
    "Gate.Closing Rate",
    "Gate.Submergence",
    "Gate.Coefficient.Discharge",
    "Gate.Coefficient.Orifice",
    "Gate.Coefficient.Weir",
    "Gate.Coefficient.Trunnion Exponent",
    "Gate.Coefficient.Trunnion Height",
    "Gate.Coefficient.Opening Exponent",
    "Gate.Coefficient.Head Exponent"};
const char* const var_names_storage[n_var_storage] = {"WS Elevation", "Net Inflow", "Total Inflow",
                                                      "Total Outflow", "Area",      "Volume"};
// The prefix gives the level: Station, Group, and no prefix for a single pump.
const char* const var_names_pump[n_var_pump] = {
    "Station.Pump Flow",
    "Station.Pump Flow (transition complete)",
    "Station.Pump Flow Maximum",
    "Station.Pump Flow Minimum",
    "Station.WSEL Inlet",
    "Station.WSEL Outlet",
    "Station.WSEL Reference",
    "Station.Turn All Pumps On",
    "Station.Turn All Pumps Off",
    "Group.Pump Flow",
    "Group.Pump Flow (transition complete)",
    "Group.Pump Flow Maximum",
    "Group.Pump Flow Minimum",
    "Group.Flow Factor",
    "Group.Head Maximum",
    "Group.Head Minimum",
    "Group.Additional Head",
    "Group.Turn All Pumps On",
    "Group.Turn All Pumps Off",
    "Group.Startup Time",
    "Group.Shutdown Time",
    "Group.Number of Pumps On",
    "Pump On (fraction)",
    "WSEL On",
    "WSEL Off",
    "Reactivate WSEL On and WSEL Off mode",
    "Turn Pump On",
    "Turn Pump Off",
    "Pump Flow",
    "Pump Flow (transition complete)",
    "Pump Flow Maximum",
    "Pump Flow Minimum"};

namespace mod_data {

void md_init_rule_set(int n) {
    if (rule_set_a.allocated()) rule_set_a.deallocate();  // frees the rows of every set with it
    rule_set_a.allocate(std::max(n, 0));
}

// Takes its length from size.num_rule_con, which must be set before the call.
void md_init_rule_con() {
    if (rule_con_a.allocated()) rule_con_a.deallocate();
    rule_con_a.allocate(std::max(size.num_rule_con, 0));
}

// Needs rule_set_a allocated and num_rule of set i filled in. Of each row only the evaluation
// state is set here; operands and coefficients come from rule_op_defaults.
void md_init_rule_set_rule(int i) {
    rule_set& rs = rule_set_a(i);
    rs.rule_a.allocate(std::max(rs.num_rule, 0));
    for (long k = 1; k <= rs.rule_a.ubound(); ++k) {
        rule_op& r = rs.rule_a(k);
        r.val = 0.0f;
        r.term_val.fill(0.0f);
        r.is_done = false;
        r.is_true = false;
        r.put_by_id = -1;
    }
}

void md_init_table_var(int n) {
    size.num_table_var = n;
    if (table_var_a.allocated()) table_var_a.deallocate();
    table_var_a.allocate(std::max(n, 0));
}

// Needs the three dimensions read in beforehand. They are raised to at least 1 and stored back, so
// an unused argument still has one layer: 5, 0, 0 becomes 5 x 1 x 1 with five values. The look-ups
// rely on this when they read val_a(i, 1, 1) and take num_y below 2 as a one-argument table.
void md_init_table_var_dim(int i) {
    table_var& t = table_var_a(i);
    t.num_x = std::max(t.num_x, 1);
    t.num_y = std::max(t.num_y, 1);
    t.num_z = std::max(t.num_z, 1);
    t.val_a.allocate(t.num_x, t.num_y, t.num_z);
    t.x_a.allocate(t.num_x);
    t.y_a.allocate(t.num_y);
    t.z_a.allocate(t.num_z);
}

void md_init_rule_pump_con_rule_pump(int i, int n) { rule_pump_con_a(i).rule_pt_a.allocate(std::max(n, 0)); }

// Makes room ahead of new entries and does not change var_get_misc_num. With capacity 20, a count
// of 17 returns at once (19 < 20), while 18 triggers growth. References into var_get_misc_a do not
// survive a growth.
void md_var_get_misc_check_max() {
    if (var_get_misc_num + 2 < var_get_misc_max) return;
    const int n = std::max(var_get_misc_num, 0);
    var_get_misc_temp_a.allocate(n);
    for (int k = 1; k <= n; ++k) var_get_misc_temp_a(k) = var_get_misc_a(k);
    var_get_misc_a.deallocate();
    // Grows by half the capacity, but by no less than 20 and no more than 200: 20 becomes 40, 60
    // becomes 90, 600 becomes 800.
    var_get_misc_max += std::min(std::max(var_get_misc_max / 2, 20), 200);
    var_get_misc_a.allocate(var_get_misc_max);
    for (int k = 1; k <= n; ++k) var_get_misc_a(k) = var_get_misc_temp_a(k);
    var_get_misc_temp_a.deallocate();
}

// Clears the "is set" switches of one connection according to its node type; the values that go
// with them are not touched, so they count only once their switch is on.
void rule_con_init_defaults(rule_con& rc, int node_type, int num_groups, bool is_structure_rules) {
    rc.is_unsteady = true;
    // All kind flags go off first, so a record reused for another node type does not keep its
    // former kind.
    rc.is_iw = rc.is_lw = rc.is_structure_rules = rc.is_ps = rc.is_ps_groups = false;
    rc.is_set_this_step = rc.is_lake_plan = rc.is_sediment = false;
    // Loop bound only; a negative count gives no pass through the group loops.
    const int ng = std::clamp(num_groups, 0, gate_groups_max);
    if (node_type == node_kind::inline_structure || node_type == node_kind::inline_connection) {
        rc.is_iw = true;
        rc.is_structure_rules = is_structure_rules;
        rc.num_gate_group = num_groups;
        rc.is_q_total_fixed = rc.is_q_total_desired = rc.is_wsel_target = rc.is_q_additional = false;
        rc.is_q_max = rc.is_q_min = rc.is_q_gate_total = rc.is_q_gate_total_max = rc.is_q_gate_total_min = false;
        rc.is_q_weir = rc.is_q_weir_max = rc.is_weir_coef = rc.is_weir_elev_min = false;
        rc.is_weir_c_pos = rc.is_weir_c_neg = rc.is_q_weir_min = false;
        rc.is_iw_set = false;
    } else if (node_type == node_kind::lateral_structure) {
        rc.is_lw = true;
        rc.is_structure_rules = is_structure_rules;
        rc.num_gate_group = num_groups;
        rc.is_lw_q_total_fixed = rc.is_lw_q_total_desired = rc.is_lw_q_additional = false;
        rc.is_lw_q_max = rc.is_lw_q_min = rc.is_lw_q_gate_total = rc.is_lw_q_gate_total_max = false;
        rc.is_lw_q_gate_total_min = rc.is_lw_q_weir = rc.is_lw_q_weir_max = false;
        rc.is_lw_weir_coef = rc.is_lw_weir_c_pos = rc.is_lw_weir_c_neg = rc.is_lw_q_weir_min = false;
        rc.is_lw_set = false;
    } else if (node_type == node_kind::pump_station) {
        rc.is_ps = true;
        rc.num_pump_group = num_groups;
        rc.is_ps_groups = num_groups > 0;
        rc.is_ps_q = rc.is_ps_q_max = rc.is_ps_q_min = rc.is_ps_all_on = rc.is_ps_all_off = false;
        rc.is_ps_set = false;
        for (int k = 1; k <= ng; ++k) {
            pump_group_con_t& g = rc.pump_group_con(k);
            g.is_pg_q = g.is_pg_q_max = g.is_pg_q_min = g.is_pg_flow_factor = false;
            g.is_pg_head_max = g.is_pg_head_min = g.is_pg_head_add = false;
            g.is_pg_startup_time = g.is_pg_shutdown_time = g.is_pg_all_on = g.is_pg_all_off = false;
            // Each entry is a whole per-pump array, cleared over its full length whatever the
            // number of pumps.
            for (auto* per_pump : {&g.is_pump_on, &g.is_wsel_on, &g.is_wsel_off, &g.is_turn_on, &g.is_turn_off,
                                   &g.is_pump_q, &g.is_pump_q_max, &g.is_pump_q_min, &g.is_pump_set})
                per_pump->fill(false);
            // The one per-pump switch that starts on.
            g.is_wsel_reactivate.fill(true);
            g.is_pg_set = false;
        }
        // Leaves before the gate loop below, which serves inline and lateral structures only.
        return;
    } else {
        // Any other node type gets just the common flags set at the top.
        return;
    }
    for (int k = 1; k <= ng; ++k) {
        gate_group_rule_t& g = rc.gate_group_rule(k);
        // Starts as the identity: entry 3 points to gate group 3.
        g.gate_group_pt = k;
        g.is_q_gate = g.is_q_gate_desired = g.is_q_gate_desired_expr = g.is_q_gate_desired_empty = false;
        g.is_q_gate_max = g.is_q_gate_min = false;
        g.is_opening = g.is_opening_expr = g.is_opening_empty = false;
        g.is_opening_rate = g.is_closing_rate = false;
        g.is_coef_discharge = g.is_coef_orifice = g.is_coef_weir = false;
        g.is_trunnion_exp = g.is_trunnion_height = g.is_opening_exp = g.is_head_exp = false;
        g.is_gate_set = false;
    }
}

}  // namespace mod_data
void rule_op_defaults(rule_op& r, int row) {
    // The whole-record reset must come first, as it would wipe the ones and the row number set
    // after it.
    r = rule_op{};
    r.coef.fill(1.0f);
    r.expo.fill(1.0f);
    r.op_num = row;
    r.is_real = true;
    r.put_by_id = -1;
}

// Makes a row integer when the row its put_pt refers to is integer. Rows are changed in place in
// ascending order: with row 1 integer, row 2 pointing to 1 and row 3 to 2, both turn integer in
// the one pass.
void rule_set_propagate_integer(rule_set& rs) {
    for (long k = 1; k <= rs.rule_a.ubound(); ++k) {
        rule_op& r = rs.rule_a(k);
        // The range test comes before the access, so a put_pt of 0 or beyond the last row leaves
        // the row as it is.
        if (r.put_pt >= 1 && r.put_pt <= rs.rule_a.ubound() && rs.rule_a(r.put_pt).is_int) {
            r.is_int = true;
            r.is_real = false;
        }
    }
}

}  // namespace wep

namespace wep::mod_data {
// The module variables of this file go back to their initial values on a state reset.
WEP_KEEP_INITIAL(table_var_a, rule_pump_con_a, rule_set_a, var_get_misc_num, var_get_misc_max, var_get_misc_temp_a,
                 var_get_misc_a, rule_con_a, rule_pump_a);
}  // namespace wep::mod_data
