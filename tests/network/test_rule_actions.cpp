// Set operations of the rules and their read-back: every settable quantity of an inline
// structure, a lateral structure and a pump station set to a value in user units reads back
// as that value (US customary and metric); internal values checked by hand for metric.
#include <gtest/gtest.h>

#include <cmath>

#include "network/rule_actions.h"
#include "network/rule_values.h"
#include "rule_fixture.h"
#include "state/inline_structure.h"
#include "state/lateral_structure.h"
#include "state/mod_time.h"
#include "state/node.h"
#include "state/pump_storage.h"
#include "state/result_generations.h"
#include "state/step_clock.h"
#include "state/unsteady_arrays.h"
#include "test_util.h"

namespace wep {
namespace {

// Node 1 an inline structure with two gate groups, node 2 a lateral structure with two,
// node 3 a pump station with two groups of two pumps; one rule set per structure.
void three_structures() {
    mod_data::node_a.allocate(3);
    mod_data::node_a(1).node_type = 5;
    mod_data::node_a(2).node_type = 6;
    mod_data::node_a(3).node_type = 12;
    for (int n = 1; n <= 3; ++n) mod_data::node_a(n).type_pt = 1;
    mod_data::i_weir_i_a.allocate(1);
    mod_data::i_weir_i_a(1).num_gate = 2;
    mod_data::l_weir_i_a.allocate(1);
    mod_data::l_weir_i_a(1).num_gate = 2;
    mod_data::pump_i_a.allocate(1);
    mod_data::pump_i_a(1).num_grp = 2;
    mod_data::size.num_rule_con = 3;
    mod_data::md_init_rule_con();
    for (int k = 1; k <= 3; ++k) mod_data::rule_con_a(k).node_pt = k;
}

// Entry 1 for variable k of the category at node `node`, group 2 and pump 2, reading the
// present value.
var_get_misc& variable(char cat, int k, int node) {
    var_get_misc& e = test::entry(1);
    e = var_get_misc{};
    e.node_pt = node;
    e.rule_set_pt = node;
    if (cat == 'i') {
        e.is_inline = true;
        e.inline_sw(k) = true;
        e.iw_pt = 1;
        e.iw_gate_group_pt = 2;
        e.inline_mode.is_current = true;
    } else if (cat == 'l') {
        e.is_lateral = true;
        e.lateral_sw(k) = true;
        e.lw_pt = 1;
        e.lw_gate_group_pt = 2;
        e.lateral_mode.is_current = true;
    } else {
        e.is_pump = true;
        e.pump_sw(k) = true;
        e.pump_pt = 1;
        e.pump_group_pt = 2;
        e.pump_in_group_pt = 2;
        e.pump_mode.is_current = true;
    }
    return e;
}

rule_op set_op(float v, bool carries = true) {
    rule_op op;
    rule_op_defaults(op, 1);
    op.is_set = op.is_var = op.is_vgm = true;
    op.vgm_pt = 1;
    op.val = v;
    op.is_value = carries;
    op.is_not_set = !carries;
    return op;
}

TEST(RuleActions, SetThenReadEverySettableVariable) {
    struct Case { char cat; int set, read; };
    std::vector<Case> cases;
    for (int k : {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 14, 15, 20, 21, 22, 23, 26, 27, 29, 30, 31, 32, 33, 34, 35})
        cases.push_back({'i', k, k});
    cases.push_back({'i', 24, 25});  // "Gate.Opening" reads back as the target position
    for (int k : {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 16, 17, 18, 19, 22, 23, 25, 26, 27, 28, 29, 30, 31})
        cases.push_back({'l', k, k});
    cases.push_back({'l', 20, 21});
    for (int k : {3, 4, 12, 13, 14, 15, 16, 17, 20, 21, 24, 25, 31, 32}) cases.push_back({'p', k, k});
    for (bool metric : {false, true}) {
        mod_data::set_unit_factors(metric);
        three_structures();
        for (const Case& c : cases) {
            const int node = c.cat == 'i' ? 1 : c.cat == 'l' ? 2 : 3;
            const float v = 12.5f + static_cast<float>(c.set);
            r_driver_set(mod_data::rule_con_a(node), set_op(v), variable(c.cat, c.set, node));
            variable(c.cat, c.read, node);
            EXPECT_TRUE(test::near(r_var_get_entry(1, step_clock{}).value, v, 1e-6))
                << (metric ? "metric " : "US ") << c.cat << " variable " << c.set << " read " << r_var_get_entry(1, step_clock{}).value;
        }
    }
    mod_data::set_unit_factors(false);
}

// Metric internal values: a stage of 30.48 m is 100 ft; a gate weir coefficient of 1.0 is
// 1 / sqrt(0.3048) = 1.8113089 in US units; a flow of 1 m3/s is 35.314667 cfs.
TEST(RuleActions, MetricValuesStoredInInternalUnits) {
    mod_data::set_unit_factors(true);
    three_structures();
    rule_con& rc = mod_data::rule_con_a(1);
    r_driver_set(rc, set_op(30.48f), variable('i', 4, 1));
    EXPECT_TRUE(test::near(rc.wsel_target, 100.0, 1e-6));
    r_driver_set(rc, set_op(1.0f), variable('i', 31, 1));
    EXPECT_TRUE(test::near(rc.gate_group_rule(2).coef_weir, 1.8113089, 1e-6));
    r_driver_set(rc, set_op(1.0f), variable('i', 6, 1));
    EXPECT_TRUE(test::near(rc.q_max, 35.314667, 1e-6));
    mod_data::set_unit_factors(false);
}

// A term carrying nothing writes the value but clears the flag, and the quantity then has
// no value; "Gate.Opening" on an inline structure switches its desired gate flow off, on a
// lateral structure it does not; the pump turn commands do not clear each other.
TEST(RuleActions, FlagsAndCommands) {
    three_structures();
    rule_con& iw = mod_data::rule_con_a(1);
    r_driver_set(iw, set_op(5.0f), variable('i', 6, 1));
    r_driver_set(iw, set_op(0.0f, false), variable('i', 6, 1));
    EXPECT_FALSE(iw.is_q_max);
    EXPECT_TRUE(iw.is_set_this_step && iw.is_iw_set);
    EXPECT_GT(r_var_get_entry(1, step_clock{}).value, 1.0e38f);

    for (int node : {1, 2}) {
        rule_con& rc = mod_data::rule_con_a(node);
        const char cat = node == 1 ? 'i' : 'l';
        r_driver_set(rc, set_op(40.0f), variable(cat, node == 1 ? 21 : 17, node));  // desired gate flow on
        r_driver_set(rc, set_op(2.0f), variable(cat, node == 1 ? 24 : 20, node));   // opening
        const gate_group_rule_t& b = rc.gate_group_rule(2);
        EXPECT_EQ(b.is_q_gate_desired_expr, node == 2) << node;
        EXPECT_EQ(b.is_q_gate_desired_empty, node == 1) << node;
    }

    rule_con& ps = mod_data::rule_con_a(3);
    r_driver_set(ps, set_op(0.0f), variable('p', 27, 3));  // turn pump on
    r_driver_set(ps, set_op(0.0f), variable('p', 28, 3));  // turn pump off
    const pump_group_con_t& g = ps.pump_group_con(2);
    EXPECT_TRUE(g.is_turn_on(2) && g.is_turn_off(2));
    EXPECT_FALSE(g.is_pump_on(2));
    EXPECT_TRUE(g.is_pump_set(2));

    // A set of a variable of another category marks the pass only.
    rule_con before = ps;
    var_get_misc& t = test::entry(1);
    t = var_get_misc{};
    t.is_time = true;
    ps.is_set_this_step = false;
    r_driver_set(ps, set_op(3.0f), t);
    EXPECT_TRUE(ps.is_set_this_step);
    EXPECT_EQ(ps.ps_q, before.ps_q);
}

// "Weir.Flow" reads the set's own value while it applies, but another set reads the
// structure's result record: the best-iteration record before the iterations of a step,
// the current one while iterating, the previous step's for "prev"; a record value above
// 1e38 reads as 0.
TEST(RuleActions, RecordGenerations) {
    three_structures();
    namespace q = mod_qvx_best;
    for (auto* a : {&q::i_weir_qvx_a, &q::i_weir_qvx_best_a, &q::i_weir_qvx_prev_a}) a->allocate(1);
    q::i_weir_qvx_a(1).flow_weir = 10.0f;
    q::i_weir_qvx_best_a(1).flow_weir = 20.0f;
    q::i_weir_qvx_prev_a(1).flow_weir = 3.4e38f;
    r_driver_set(mod_data::rule_con_a(1), set_op(50.0f), variable('i', 11, 1));
    EXPECT_EQ(r_var_get_entry(1, step_clock{}).value, 50.0f) << "own set";
    var_get_misc& e = variable('i', 11, 1);
    e.rule_set_pt = 2;  // read by the lateral structure's set
    EXPECT_EQ(r_var_get_entry(1, step_clock{}).value, 20.0f);
    mod_un_data::is_iterating = true;
    EXPECT_EQ(r_var_get_entry(1, step_clock{}).value, 10.0f);
    mod_un_data::is_iterating = false;
    e.inline_mode = var_modes{false, true, false};
    EXPECT_EQ(r_var_get_entry(1, step_clock{}).value, 0.0f);
    e.inline_mode = var_modes{};
    EXPECT_GT(r_var_get_entry(1, step_clock{}).value, 1.0e38f) << "no generation qualifier";
}

// The solution's step length reads the step clock handed to the evaluation, this step's
// and the previous one's, not the run's clock (set here to other lengths).
TEST(RuleValues, StepLengthComesFromTheClockHandedIn) {
    mod_time::time_delta = 0.25f;
    mod_time::time_delta_prev = 0.5f;
    step_clock clock;
    clock.dt_hours = 1.0f / 7.0f;
    clock.dt_hours_prev = 1.0f / 3.0f;
    var_get_misc& e = test::entry(1);
    e = var_get_misc{};
    e.is_solution = true;
    e.solution_sw(1) = true;
    struct Case { bool prev; float want; };
    for (const Case c : {Case{false, 1.0f / 7.0f}, Case{true, 1.0f / 3.0f}}) {
        e.solution_mode = var_modes{};
        e.solution_mode.is_prev = c.prev;
        const var_result r = r_var_get_entry(1, clock);
        EXPECT_EQ(r.value, c.want) << (c.prev ? "previous step" : "this step");
        EXPECT_TRUE(r.is_real);
    }
}

}  // namespace
}  // namespace wep
