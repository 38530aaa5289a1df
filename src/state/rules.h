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

namespace wep {

// Look-up key of a user table (7 words): words 1-3 the inputs, word 4 the table index.
struct table_key {
    float in1 = 0.0f;                 // word 1: first input value
    float in2 = 0.0f;                 // word 2: second input value
    float in3 = 0.0f;                 // word 3: third input value (slice key)
    int32_t table_pt = 0;             // word 4: index into mod_data::table_var_a
    Fixed1<int32_t, 3> w5{};     // words 5-7
    bool operator==(const table_key&) const = default;
};

// One row ("operation") of a rule set.
struct rule_op {
    int32_t var_get_misc_pt = 0;         // catalogue entry the row reads or sets
    int32_t node_pt = 0;                 // node of the variable's location
    bool is_xs_wsel = false;             // reads a section's water surface directly
    bool is_xs_flow = false;             // reads a section's flow directly
    bool is_var_get_misc = false;        // the variable is a catalogue entry
    bool is_get = false;                 // reads a variable
    bool is_set = false;                 // sets a variable of the controlled structure
    bool is_expr_given = false;          // last-read term has coefficient/exponent/constant/link
    bool is_expr_empty = false;          // negation of is_expr_given
    Fixed1<float, 3> table_arg{};   // arguments of a table look-up
    int32_t table_var_pt = 0;            // table of a table row
    Fixed1<bool, 4> is_table_mode{};// 1 linear, 2 nearest, 3 last at/below, 4 (see reader)
    float val_final = 0.0f;              // working value (may be overwritten by another row)
    float val = 0.0f;                    // value this row computed in this step
    Fixed1<float, 4> expr_val{};    // result of term k
    Fixed1<float, 4> term_val{};    // input value of term k
    Fixed1<float, 4> coef{};        // coefficient of term k (default 1)
    Fixed1<float, 4> expo{};        // exponent of term k (default 1)
    Fixed1<float, 4> constant{};    // constant of term k (default 0)
    int32_t row = 0;                     // own index in the set
    Fixed1<int32_t, 4> val_op_pt{}; // row whose value term k takes
    Fixed1<int32_t, 4> expo_op_pt{};// row whose value multiplies the exponent of term k
    int32_t put_pt = 0;                  // target row (0: none)
    int32_t next_true_pt = 0;            // next row when is_true
    int32_t next_false_pt = 0;           // next row otherwise
    int32_t num_term = 0;                // number of terms, 1 to 4
    int32_t row_num = 0;                 // row number read from row_label
    int32_t changed_by_pt = 0;           // row that last changed this row's value, -1 none
    bool is_true = false;                // logical value of the row
    Fixed1<bool, 4> term_is_true{}; // logical value of term k
    Fixed1<bool, 4> is_val_op{};    // term k takes its value from row val_op_pt
    Fixed1<bool, 4> is_expo_op{};   // term k's exponent multiplied by row expo_op_pt
    Fixed1<bool, 4> is_term{};      // term k was read
    Fixed1<bool, 3> is_add{};       // operator after term k is "+"
    Fixed1<bool, 3> is_sub{};       // "-"
    Fixed1<bool, 3> is_mul{};       // "*"
    Fixed1<bool, 3> is_div{};       // "/"
    bool is_var = false;                 // gets or sets a variable
    bool is_table = false;               // table row
    bool is_arith = false;               // arithmetic row
    bool is_if = false;                  // If test row
    bool is_value = false;               // constant-value row
    bool is_none = false;                // none of these kinds
    Fixed1<bool, 2> is_compare{};   // comparison 1 / 2 present
    Fixed1<bool, 2> is_compare_logical{};  // comparison of logical values
    Fixed1<bool, 2> is_eq{};        // includes "="
    Fixed1<bool, 2> is_lt{};        // includes "<"
    Fixed1<bool, 2> is_gt{};        // includes ">"
    bool is_and = false;                 // both comparisons must hold
    bool is_or = false;                  // either comparison suffices
    bool is_real = false;                // values are reals (default true)
    bool is_integer = false;             // values rounded to the nearest integer
    bool is_logical = false;             // constant of a constant-value row is a logical
    bool is_done = false;                // evaluated in this step
    std::string row_label;               // row number as text (4 characters)
    std::string name;                    // row name (32 characters)
};

// One rule set.
struct rule_set {
    Array1<rule_op> rule_a;  // rows in file order
    int32_t log_unit = 0;    // unit of the text output file
    bool is_log = false;     // write the evaluation log this step
    int32_t num_rule = 0;    // number of rows
    int32_t node_pt = 0;     // node of the structure the set controls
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
    Fixed1<float, 20> wsel_on{}, wsel_off{}, pump_q{}, pump_q_max{}, pump_q_min{};
    bool is_pg_q = false, is_pg_q_max = false, is_pg_q_min = false, is_pg_flow_factor = false;
    bool is_pg_head_max = false, is_pg_head_min = false, is_pg_head_add = false;
    bool is_pg_startup_time = false, is_pg_shutdown_time = false;
    bool is_pg_all_on = false, is_pg_all_off = false;
    Fixed1<bool, 20> is_pump_on{}, is_wsel_on{}, is_wsel_off{}, is_wsel_reactivate{}, is_turn_on{},
        is_turn_off{}, is_pump_q{}, is_pump_q_max{}, is_pump_q_min{};
    bool is_pg_set = false;
    Fixed1<bool, 20> is_pump_set{};
};

// State of the structure controlled by one rule set.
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
    bool is_iw_set = false;
    // lateral structure
    float lw_q_total_fixed = 0.0f, lw_q_total_desired = 0.0f, lw_q_additional = 0.0f, lw_q_max = 0.0f;
    float lw_q_min = 0.0f, lw_q_gate_total = 0.0f, lw_q_gate_total_max = 0.0f, lw_q_gate_total_min = 0.0f;
    float lw_q_weir = 0.0f, lw_q_weir_max = 0.0f, lw_weir_coef = 0.0f, lw_weir_c_pos = 0.0f, lw_weir_c_neg = 0.0f;
    bool is_lw_q_total_fixed = false, is_lw_q_total_desired = false, is_lw_q_additional = false;
    bool is_lw_q_max = false, is_lw_q_min = false, is_lw_q_gate_total = false, is_lw_q_gate_total_max = false;
    bool is_lw_q_gate_total_min = false, is_lw_q_weir = false, is_lw_q_weir_max = false;
    bool is_lw_weir_coef = false, is_lw_weir_c_pos = false, is_lw_weir_c_neg = false;
    bool is_lw_set = false;
    // gate groups
    Fixed1<gate_group_rule_t, 20> gate_group_rule{};
    // pump station
    float ps_q = 0.0f, ps_q_max = 0.0f, ps_q_min = 0.0f;
    bool is_ps_q = false, is_ps_q_max = false, is_ps_q_min = false;
    bool is_ps_all_on = false, is_ps_all_off = false, is_ps_set = false;
    Fixed1<pump_group_con_t, 20> pump_group_con{};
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
