// Rule data tables: rule sets with their rows, the state of the structure each set controls,
// user tables, the catalogue of rule variables, and the trigger rules of pump stations.
//
//   table_key                       7-word look-up key of a user table
//   rule_op, rule_set               rows of a rule set and the set
//   table_var                       user table (up to three variables)
//   var_get_misc                    catalogue entry of a rule variable (one block per category)
//   gate_group_rule_t, pump_group_con_t, rule_con   values set by rules for a structure
//   rule_pump_con, rule_pump        pump-station trigger rules
//   mod_data::md_init_rule_set, md_init_rule_con, md_init_rule_set_rule, md_init_table_var,
//   md_init_table_var_dim, md_init_rule_pump_con_rule_pump, md_var_get_misc_check_max
//   mod_data::rule_con_init_defaults  switch defaults of a rule set for its structure's kind
//
// Module data (defined in rules.cpp): mod_data::rule_set_a, rule_con_a, table_var_a,
// var_get_misc_a, var_get_misc_temp_a, var_get_misc_num, var_get_misc_max, rule_pump_con_a,
// rule_pump_a. Values set by rules are held in internal units (flows / si_cfs, lengths / si_feet).
#pragma once

#include <cstdint>
#include <string>

#include "core/array.h"
#include "state/bridge_culvert_weir.h"
#include "state/structure_counts.h"

namespace wep {

// Look-up key of a user table (7 words): words 1-3 the inputs, word 4 the table index.
struct table_key {
    float in1 = 0.0f;                 // word 1: first input value
    float in2 = 0.0f;                 // word 2: second input value
    float in3 = 0.0f;                 // word 3: third input value (slice key)
    int32_t table_pt = 0;             // word 4: index into mod_data::table_var_a
    Fixed1<int32_t, 3> w5{};          // words 5-7: look-up options 2, 3, 4 (non-zero: set;
                                      // none set: option 1, linear interpolation)
    bool operator==(const table_key&) const = default;
};

// One operation of a rule set. Name map to the model-state description of the record:
// var_get_misc_pt -> vgm_pt, node_pt -> ns, is_expr_given -> is_value, is_expr_empty ->
// is_not_set, table_arg -> tab_x/y/z, is_table_mode -> is_interp, val_final -> val, val ->
// val_calc, expr_val -> term_val, term_val -> term_in, row -> op_num, val_op_pt -> term_op,
// row_num -> op_id, changed_by_pt -> put_by_id, is_val_op -> is_term_op, is_arith -> is_math,
// is_if -> is_logic, is_value -> is_declare, is_none -> is_empty, is_compare -> is_cmp,
// is_integer -> is_int, row_label -> op_code, name -> op_name (term_is_true and
// is_compare_logical are never set by a rule and are not kept).
struct rule_op {
    int32_t vgm_pt = 0;                  // catalogue entry in mod_data::var_get_misc_a (is_vgm)
    int32_t ns = 0;                      // location: node number, or storage-area number
    bool is_xs_ws = false;               // reads a cross section's water surface directly
    bool is_xs_q = false;                // reads a cross section's flow directly
    bool is_vgm = false;                 // the variable is resolved through entry vgm_pt
    bool is_get = false;                 // kind get: reads a model variable
    bool is_set = false;                 // kind set: assigns a variable of the set's structure
    bool is_value = false;               // the last term line read carries something
    bool is_not_set = false;             // negation of is_value
    float tab_x = 0.0f, tab_y = 0.0f, tab_z = 0.0f;  // table look-up arguments (terms 1-3)
    int32_t tab_pt = 0;                  // table in mod_data::table_var_a
    Fixed1<bool, 4> is_interp{};         // look-up option 1-4 of the table (one set)
    float val = 0.0f;                    // current value (initial value of a declaration)
    float val_calc = 0.0f;               // value as computed in this pass, before rounding and puts
    Fixed1<float, 4> term_val{};         // term results
    Fixed1<float, 4> term_in{};          // raw term values taken from other operations
    Fixed1<float, 4> coef{};             // term coefficients (default 1)
    Fixed1<float, 4> expo{};             // term exponents (default 1)
    Fixed1<float, 4> constant{};         // term constants (default 0)
    int32_t op_num = 0;                  // own number in the set
    Fixed1<int32_t, 4> term_op{};        // operation whose value term j takes
    Fixed1<int32_t, 4> expo_op{};        // operation whose value multiplies term j's exponent
    int32_t put_pt = 0;                  // operation receiving value and logical result (0 none)
    int32_t next_true = 0;               // next operation when is_true
    int32_t next_false = 0;              // next operation otherwise
    int32_t n_terms = 0;                 // expression terms (1-4)
    int32_t op_id = 0;                   // op_code read as an integer
    int32_t put_by_id = -1;              // op_id of the operation that last put into val; -1 none
    bool is_true = false;                // logical result
    Fixed1<bool, 4> is_term_op{};        // term j takes its value from operation term_op(j)
    Fixed1<bool, 4> is_expo_op{};        // term j's exponent times the value of expo_op(j)
    Fixed1<bool, 4> is_term{};           // term j was read (coefficient, exponent, constant apply)
    Fixed1<bool, 3> is_add{}, is_sub{}, is_mul{}, is_div{};  // operator after term j
    bool is_var = false;                 // is_get or is_set
    bool is_table = false;               // kind table look-up
    bool is_math = false;                // kind expression (also every set operation)
    bool is_logic = false;               // kind comparison
    bool is_declare = false;             // kind declaration of a user variable
    bool is_empty = false;               // no kind: only passes control on
    Fixed1<bool, 2> is_cmp{};            // comparison 1 (terms 1, 2) / 2 (terms 3, 4) present
    Fixed1<bool, 2> is_eq{}, is_lt{}, is_gt{};  // comparison n holds on =, <, >
    bool is_and = false, is_or = false;  // joining of the two comparisons
    bool is_real = true;                 // value type (default real)
    bool is_int = false;                 // values rounded to whole numbers
    bool is_logical = false;             // declared logical
    bool is_done = false;                // evaluated in the current pass
    std::string op_code;                 // columns 5-8 of the header line (4 characters)
    std::string op_name;                 // name (32 characters)
};

// One rule set.
struct rule_set {
    Array1<rule_op> rule_a;  // operations in file order
    int32_t log_unit = 0;    // unit of the text output file
    bool is_log = false;     // write the evaluation log this step
    int32_t num_rule = 0;    // number of operations (n_rules)
    int32_t node_pt = 0;     // node of the structure the set controls (ns)
};

// User table of the rules.
struct table_var {
    int32_t num_x = 0;     // points of the first variable
    int32_t num_y = 0;     // points of the second variable (1 for one variable)
    int32_t num_z = 0;     // points of the third variable (always 1)
    Array3<float> val_a;   // table values (num_x, num_y, num_z)
    Array1<float> x_a;     // first variable, increasing
    Array1<float> y_a;     // second variable
    Array1<float> z_a;     // third variable (allocated, never filled)
};

// Catalogue entry of a rule variable. Each block has one switch per catalogue name of its
// category, in the order of the name lists below; only the block of its category is meaningful.
inline constexpr int n_var_time = 13, n_var_solution = 5, n_var_xs = 8, n_var_inline = 36,
                     n_var_lateral = 31, n_var_storage = 6, n_var_pump = 32;
extern const char* const var_names_time[n_var_time];
extern const char* const var_names_solution[n_var_solution];
extern const char* const var_names_xs[n_var_xs];  // the last two follow the value modes
extern const char* const var_names_inline[n_var_inline];  // entry 4 also stands for "Structure.Stage (Fixed)"
extern const char* const var_names_lateral[n_var_lateral];
extern const char* const var_names_storage[n_var_storage];
extern const char* const var_names_pump[n_var_pump];

// The three value modes of a block.
struct var_modes {
    bool is_current = false;  // values of the current iteration
    bool is_prev = false;     // values at the end of the previous step
    bool is_best = false;     // values of the best iteration
    bool operator==(const var_modes&) const = default;
};

struct var_get_misc {
    // 1 time
    Fixed1<bool, n_var_time> time_sw{};
    bool is_at_step_begin = false, is_at_step_end = false, is_at_step_prev = false;
    // 2 solution
    Fixed1<bool, n_var_solution> solution_sw{};
    var_modes solution_mode{};
    // 3 cross section (the last two switches follow the modes)
    Fixed1<bool, n_var_xs> xs_sw{};
    var_modes xs_mode{};
    // 4 inline structure
    int32_t iw_pt = 0;              // index into mod_data::i_weir_i_a
    int32_t iw_gate_group_pt = 0;   // gate group of a gate variable
    Fixed1<bool, n_var_inline> inline_sw{};
    var_modes inline_mode{};
    // 5 lateral structure
    int32_t lw_pt = 0;              // index into mod_data::l_weir_i_a
    int32_t lw_gate_group_pt = 0;
    Fixed1<bool, n_var_lateral> lateral_sw{};
    var_modes lateral_mode{};
    // 6 storage area
    int32_t store_pt = 0;           // index into mod_data::store_a
    Fixed1<bool, n_var_storage> storage_sw{};
    var_modes storage_mode{};
    // 7 pump station
    int32_t pump_pt = 0;            // index into mod_data::pump_i_a
    int32_t pump_group_pt = 0;      // default 1
    int32_t pump_in_group_pt = 0;   // default 1
    Fixed1<bool, n_var_pump> pump_sw{};
    var_modes pump_mode{};
    // 8 look-back
    float lookback_start_hr = 0.0f; // window start, hours before now
    float lookback_end_hr = 0.0f;   // window end, hours before now
    int32_t lookback_var_pt = 0;    // index into mod_un_data::lookback_var_a
    bool is_lb_at = false, is_lb_average = false, is_lb_accumulate = false, is_lb_max = false, is_lb_min = false;
    // 9
    int32_t node_pt = 0;            // node of the variable's location
    int32_t rule_set_pt = 0;        // rule set that created the entry
    // 10 category
    bool is_time = false, is_solution = false, is_xs = false, is_inline = false, is_lateral = false,
         is_storage = false, is_pump = false, is_lookback = false;
    bool operator==(const var_get_misc&) const = default;
};

// Values set by rules for one gate group.
struct gate_group_rule_t {
    float q_gate = 0.0f, q_gate_desired = 0.0f, q_gate_max = 0.0f, q_gate_min = 0.0f;
    float opening = 0.0f, opening_rate = 0.0f, closing_rate = 0.0f;
    float coef_discharge = 0.0f, coef_orifice = 0.0f, coef_weir = 0.0f;
    float trunnion_exp = 0.0f, trunnion_height = 0.0f, opening_exp = 0.0f, head_exp = 0.0f;
    int32_t gate_group_pt = 0;  // the structure's gate group this record mirrors
    bool is_q_gate = false, is_q_gate_desired = false, is_q_gate_desired_expr = false,
         is_q_gate_desired_empty = false, is_q_gate_max = false, is_q_gate_min = false;
    bool is_opening = false, is_opening_expr = false, is_opening_empty = false;
    bool is_opening_rate = false, is_closing_rate = false;
    bool is_coef_discharge = false, is_coef_orifice = false, is_coef_weir = false;
    bool is_trunnion_exp = false, is_trunnion_height = false, is_opening_exp = false, is_head_exp = false;
    bool is_gate_set = false;   // some value of this gate group was set
};

// Values set by rules for one pump group.
struct pump_group_con_t {
    float pg_q = 0.0f, pg_q_max = 0.0f, pg_q_min = 0.0f, pg_flow_factor = 0.0f;
    float pg_head_max = 0.0f, pg_head_min = 0.0f, pg_head_add = 0.0f;
    float pg_startup_time = 0.0f, pg_shutdown_time = 0.0f;
    Fixed1<float, pumps_of_group_max> wsel_on{}, wsel_off{}, pump_q{}, pump_q_max{}, pump_q_min{};
    bool is_pg_q = false, is_pg_q_max = false, is_pg_q_min = false, is_pg_flow_factor = false;
    bool is_pg_head_max = false, is_pg_head_min = false, is_pg_head_add = false;
    bool is_pg_startup_time = false, is_pg_shutdown_time = false;
    bool is_pg_all_on = false, is_pg_all_off = false;
    Fixed1<bool, pumps_of_group_max> is_pump_on{}, is_wsel_on{}, is_wsel_off{}, is_wsel_reactivate{}, is_turn_on{},
        is_turn_off{}, is_pump_q{}, is_pump_q_max{}, is_pump_q_min{};
    bool is_pg_set = false;
    Fixed1<bool, pumps_of_group_max> is_pump_set{};
};

// State of the structure controlled by one rule set: the action fields that set operations
// write (values in internal units, each with the flag that says it applies) and the tail
// that links set and structure. Name map to the rule-action description: q_total_fixed ->
// iw_q_fixed, q_total_desired -> iw_q_desired, wsel_target -> iw_stage, q_additional ->
// iw_q_add, q_max/q_min -> iw_q_max/iw_q_min, q_gate_total* -> iw_gate_q*, q_weir* ->
// iw_weir_q*, weir_coef -> iw_weir_coef, weir_elev_min -> iw_weir_z_min (lateral: lw_ prefix,
// lw_q_total_* -> lw_q_*, lw_q_gate_total* -> lw_gate_q*, lw_q_weir* -> lw_weir_q*);
// gate_group_rule -> gate blocks (q_gate -> g_q_fixed, q_gate_desired -> g_q_desired,
// opening -> g_open, is_q_gate_desired -> is_g_q_desired_cmd, *_expr -> *_on, *_empty ->
// *_off, is_opening -> is_g_open_cmd, is_gate_set -> is_g_set, gate_group_pt -> gate_pt);
// pump_group_con -> pump blocks (wsel_on/off -> pump_wsel_on/off, is_wsel_reactivate ->
// is_pump_wsel_mode, is_turn_on/off -> is_pump_turn_on/off, is_wsel_on/off ->
// is_pump_wsel_on/off); tail: node_pt -> ns, first_row/last_row -> nr_first/nr_last,
// num_gate_group -> n_gate_groups, num_pump_group -> n_pump_groups, is_iw -> is_inline,
// is_lw -> is_lateral, is_ps -> is_pump, is_ps_groups -> has_pump_groups,
// is_set_this_step -> is_put, is_lake_plan -> is_great_lake, is_sediment -> is_sed_var.
// weir_c_pos/neg and is_structure_rules are never set by a rule.
struct rule_con {
    // inline structure
    float q_total_fixed = 0.0f, q_total_desired = 0.0f, wsel_target = 0.0f, q_additional = 0.0f;
    float q_max = 0.0f, q_min = 0.0f, q_gate_total = 0.0f, q_gate_total_max = 0.0f, q_gate_total_min = 0.0f;
    float q_weir = 0.0f, q_weir_max = 0.0f, weir_coef = 0.0f, weir_elev_min = 0.0f;
    float weir_c_pos = 0.0f, weir_c_neg = 0.0f;
    bool is_q_total_fixed = false, is_q_total_desired = false, is_wsel_target = false, is_q_additional = false;
    bool is_q_max = false, is_q_min = false, is_q_gate_total = false, is_q_gate_total_max = false,
         is_q_gate_total_min = false;
    bool is_q_weir = false, is_q_weir_max = false, is_weir_coef = false, is_weir_elev_min = false;
    bool is_weir_c_pos = false, is_weir_c_neg = false;
    float q_weir_min = 0.0f;            // weir flow minimum (iw_weir_q_min)
    bool is_q_weir_min = false;
    bool is_iw_set = false;
    // lateral structure
    float lw_q_total_fixed = 0.0f, lw_q_total_desired = 0.0f, lw_q_additional = 0.0f, lw_q_max = 0.0f;
    float lw_q_min = 0.0f, lw_q_gate_total = 0.0f, lw_q_gate_total_max = 0.0f, lw_q_gate_total_min = 0.0f;
    float lw_q_weir = 0.0f, lw_q_weir_max = 0.0f, lw_weir_coef = 0.0f, lw_weir_c_pos = 0.0f, lw_weir_c_neg = 0.0f;
    bool is_lw_q_total_fixed = false, is_lw_q_total_desired = false, is_lw_q_additional = false;
    bool is_lw_q_max = false, is_lw_q_min = false, is_lw_q_gate_total = false, is_lw_q_gate_total_max = false;
    bool is_lw_q_gate_total_min = false, is_lw_q_weir = false, is_lw_q_weir_max = false;
    bool is_lw_weir_coef = false, is_lw_weir_c_pos = false, is_lw_weir_c_neg = false;
    float lw_q_weir_min = 0.0f;         // weir flow minimum (lw_weir_q_min)
    bool is_lw_q_weir_min = false;
    bool is_lw_set = false;
    // gate groups
    Fixed1<gate_group_rule_t, gate_groups_max> gate_group_rule{};
    // pump station
    float ps_q = 0.0f, ps_q_max = 0.0f, ps_q_min = 0.0f;
    bool is_ps_q = false, is_ps_q_max = false, is_ps_q_min = false;
    bool is_ps_all_on = false, is_ps_all_off = false, is_ps_set = false;
    Fixed1<pump_group_con_t, pump_groups_max> pump_group_con{};
    // tail
    int32_t node_pt = 0;        // node of the structure
    int32_t first_row = 0;      // row where evaluation starts
    int32_t last_row = 0;       // evaluation stops after this row
    int32_t num_gate_group = 0;
    int32_t num_pump_group = 0;
    bool is_unsteady = false;   // trigger values from the unsteady solution
    bool is_iw = false;         // controls an inline structure
    bool is_lw = false;         // controls a lateral structure or connection
    bool is_structure_rules = false;
    bool has_gates = false;     // copy of the structure's has-gates flag
    bool is_ps = false;         // controls a pump station
    bool is_ps_groups = false;  // the station has pump groups
    bool is_set_this_step = false;
    bool is_lake_plan = false;  // uses the lake-outflow regulation plan
    bool is_sediment = false;   // reads sediment variables
};

// Trigger-rule set of one pump station.
struct rule_pump_con {
    float q_max = 0.0f;         // current maximum flow limit
    float q_min = 0.0f;         // current minimum flow limit
    Array1<int32_t> rule_pt_a;  // indices into mod_data::rule_pump_a
    int32_t num_rule = 0;
    int32_t node_pt = 0;        // node of the pump station
};

// One pump trigger rule.
struct rule_pump {
    float q_max = 0.0f, q_min = 0.0f;              // flow limits the rule imposes
    float ramp_max_hr = 0.0f, ramp_min_hr = 0.0f;  // transition times (hours)
    float ramp_max_q0 = 0.0f, ramp_min_q0 = 0.0f;  // station flow when the transition began
    float ramp_max_t0 = 0.0f, ramp_min_t0 = 0.0f;  // simulation time the transition began (3.4e38 none)
    float ramp_max_t1 = 0.0f, ramp_min_t1 = 0.0f;  // simulation time the transition ends
    float q_trig_above = 0.0f, q_trig_below = 0.0f;
    float wsel_trig_above = 0.0f, wsel_trig_below = 0.0f;
    float hr_start = 0.0f, hr_end = 0.0f;          // time-of-day window
    int32_t trig_node_pt = 0;                      // node feeding the triggers
    int32_t year_start = 0, year_end = 0, month_start = 0, month_end = 0, day_start = 0, day_end = 0;
    bool is_q_max = false, is_q_min = false, is_always = false;
    bool is_q_trig = false, is_q_trig_above = false, is_q_trig_below = false;
    bool is_wsel_trig = false, is_wsel_trig_above = false, is_wsel_trig_below = false;
    bool is_date_trig = false, is_date_year = false, is_active = false;
    std::string date_start;  // ddMMMyyyy (9 characters)
    std::string date_end;
};

namespace mod_data {
extern Array1<rule_set> rule_set_a;
extern Array1<rule_con> rule_con_a;
extern Array1<table_var> table_var_a;
extern Array1<var_get_misc> var_get_misc_a;
extern Array1<var_get_misc> var_get_misc_temp_a;
extern int32_t var_get_misc_num;  // catalogue entries in use (initial 0)
extern int32_t var_get_misc_max;  // allocated extent of var_get_misc_a (initial 20)
extern Array1<rule_pump_con> rule_pump_con_a;
extern Array1<rule_pump> rule_pump_a;

void md_init_rule_set(int n);
void md_init_rule_con();
void md_init_rule_set_rule(int i);
void md_init_table_var(int n);
void md_init_table_var_dim(int i);
void md_init_rule_pump_con_rule_pump(int i, int n);
void md_var_get_misc_check_max();
// Initialises the switches of rule set rc for the structure it controls: node_type 5 or 10
// inline structure, 6 lateral structure or connection, 12 pump station; num_groups its gate-group
// (or pump-group) count; is_structure_rules the structure's own rule-operation switch.
void rule_con_init_defaults(rule_con& rc, int node_type, int num_groups, bool is_structure_rules);
}  // namespace mod_data

// Defaults of a row before it is read: terms, constants and results 0, coefficients and
// exponents 1, its own index, no links, every kind, term, operator and comparison switch false,
// real values.
void rule_op_defaults(rule_op& r, int row);
// After all rows of a set are read: a row whose target row is an integer row becomes an integer
// row itself (one pass in row order).
void rule_set_propagate_integer(rule_set& rs);

}  // namespace wep
