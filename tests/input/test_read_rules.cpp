// Operation-rule sets of the unsteady-flow file: every kind of operation written by the
// plan builder reads back field by field; bad references and malformed operations stop the
// run with the rule read-error block. Truth: the operations as written.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "core/field_reader.h"
#include "core/run_stop.h"
#include "core/text.h"
#include "input/read_rules.h"
#include "input/read_slicing_locations_rules.h"
#include "planbuilder/plan_writer.h"
#include "state/inline_structure.h"
#include "state/mod_data.h"
#include "state/node.h"
#include "state/pump_storage.h"
#include "state/rules.h"
#include "state/ungaged_puls.h"
#include "test_util.h"

namespace wep {
namespace {

namespace pb = planbuilder;

// Node 1 a cross section, node 2 an inline structure with gate groups "Left" and "Right";
// one storage area.
void model(job_c& job) {
    // The model lives in shared mod_data arrays, not in the job, which only gets the node count.
    // Each test therefore has to call model before it reads anything.
    mod_data::node_a.allocate(2);
    mod_data::node_a(1).node_type = 1;
    mod_data::node_a(1).type_pt = 1;
    mod_data::node_a(2).node_type = 5;
    // type_pt counts within the node's own kind, so both nodes can hold 1 without a clash. Node 2
    // leads to i_weir_i_a(1), which is why the reader is later expected to give iw_pt 1 for a gate
    // variable located at node 2.
    mod_data::node_a(2).type_pt = 1;
    mod_data::i_weir_i_a.allocate(1);
    i_weir_i& s = mod_data::i_weir_i_a(1);
    s.num_gate = 2;
    s.is_gate = true;
    // Gate variables are matched by these names and stored as a position, so "Right" must come
    // back as gate group 2.
    s.gate(1).name = "Left";
    s.gate(2).name = "Right";
    // A single storage area makes reference 1 valid, while the reference to area 4 in
    // BadSectionsStop has nothing to point at.
    mod_data::store_a.allocate(1);
    job.num_node = 2;
}

// Builds one term of a rule expression. An operation or exponent operation is the 1-based number
// of another operation in the set, with 0 for none, and nullopt leaves a number unset. For
// example, term(nullopt, 2, 0.5, 0, nullopt) is the value of operation 2 raised to the power 0.5.
pb::RuleTerm term(std::optional<double> coef, int op, std::optional<double> expo, int expo_op,
                  std::optional<double> constant) {
    pb::RuleTerm t;
    t.coefficient = coef;
    t.operation = op;
    t.exponent = expo;
    t.exponent_operation = expo_op;
    t.constant = constant;
    return t;
}

// Builds a get or set operation. The name matters only for gate variables, where it picks the gate
// group.
pb::RuleOperation variable(pb::RuleOperation::Kind kind, const std::string& cat, const std::string& var,
                           int location, const std::string& name = "") {
    pb::RuleOperation r;
    r.kind = kind;
    r.var.category = cat;
    r.var.variable = var;
    r.var.location = location;
    r.var.name = name;
    return r;
}

// Writes the rule section (one set at node 2, one look-back variable, `tables` tables) and
// reads it.
void read_section(const std::vector<pb::RuleOperation>& ops, job_c& job, int lookbacks = 1, int tables = 1,
                  int cut_lines = 0) {
    pb::Lines u;
    u.add("OPERATION RULES");
    // The three counts are rule sets, look-back variables and tables. They are passed in apart
    // from the operations, so a test can declare fewer look-back variables than it uses.
    u.add(pb::Line().i(1).i(lookbacks).i(tables));
    u.add("INLINE STRUCTURE");
    u.add(pb::Line().i(2).i(static_cast<long long>(ops.size())));
    // The writer asks this callback for the number to write as a variable's location. Returning
    // the stored number unchanged lets a test write a reference that does not exist.
    pb::rule_operations(u, ops, [](const pb::RuleVariable& v) { return v.location; });
    std::vector<std::string> lines = u.lines();
    // Dropping lines from the end imitates a file that stops inside an operation. cut_lines must
    // not exceed the number of lines written, or the unsigned subtraction wraps round.
    lines.resize(lines.size() - static_cast<std::size_t>(cut_lines));
    test::TempDir dir;
    const std::string path = dir.file("rules.b01");
    {
        // The inner block closes the stream, and so flushes it, before TextFile opens the same
        // path.
        std::ofstream o(path);
        for (const auto& l : lines) o << l << "\n";
    }
    TextFile f(path);
    read_un_rules(job, f);
}

std::vector<pb::RuleOperation> every_kind() {
    using K = pb::RuleOperation::Kind;
    // The operations refer to each other by position, counted from 1, so ops[k] is operation k + 1
    // in the file. Inserting one in the middle shifts the put, term and branch numbers below as
    // well as the indices in the test. The last element stays at its defaults and serves as the
    // empty operation.
    std::vector<pb::RuleOperation> ops(14);
    ops[0].kind = K::declare, ops[0].value = 2.5, ops[0].name = "Real";
    ops[1].kind = K::declare, ops[1].type = pb::RuleOperation::Type::integer, ops[1].value = 4;
    ops[2].kind = K::declare, ops[2].type = pb::RuleOperation::Type::logical, ops[2].truth = true;
    ops[3] = variable(K::get, "Cross Sections", "WS Elevation", 1);
    ops[4] = variable(K::get, "Cross Sections", "Flow", 1);
    ops[4].var.now = false, ops[4].var.prev = true;
    ops[5] = variable(K::get, "Storage Areas", "WS Elevation", 1);
    // The window runs from 2 hours back to half an hour back. The result is put into operation 2,
    // the integer declaration.
    ops[5].var.statistic = "average", ops[5].var.start_hours = 2, ops[5].var.end_hours = 0.5, ops[5].var.put = 2;
    ops[6] = variable(K::get, "Inline Structures", "Gate.Opening", 2, "Right");
    ops[7] = variable(K::get, "Time", "Hour of Day", 0);
    ops[7].var.step = "end";
    ops[8] = variable(K::set, "Inline Structures", "Gate.Opening", 0, "Right");
    // Location 0 on a set operation names no node. The reader is expected to fill in node 2, the
    // owner of the rule set.
    ops[8].var.term = term(std::nullopt, 0, std::nullopt, 0, 1.5);
    ops[9] = variable(K::set, "Inline Structures", "Structure.Flow Maximum", 0);
    // With no term given, this set operation has to read back as is_not_set.
    ops[10].kind = K::math;
    // The terms are 2.0 times operation 1, operation 2 to the power 0.5, and 3.0 to the power of
    // operation 1. Operators 1 and 4 read back as add and divide.
    ops[10].terms = {term(2.0, 1, std::nullopt, 0, std::nullopt), term(std::nullopt, 2, 0.5, 0, std::nullopt),
                     term(std::nullopt, 0, std::nullopt, 1, 3.0)};
    ops[10].operators = {1, 4};
    ops[10].put = 1;
    ops[11].kind = K::logic;
    ops[11].terms = {term(std::nullopt, 1, std::nullopt, 0, std::nullopt), term(std::nullopt, 2, std::nullopt, 0, std::nullopt),
                     term(std::nullopt, 0, std::nullopt, 0, 7.0), term(std::nullopt, 0, std::nullopt, 0, 8.0)};
    // The codes read back as combined flags: 2 sets less-than and equal, 6 sets less-than and
    // greater-than, which together mean not equal.
    ops[11].comparisons = {2, 6};
    ops[11].join_or = true;
    // The only real branch in the set: true goes to operation 13 and false skips the table to
    // reach 14.
    ops[11].next_true = 13, ops[11].next_false = 14;
    ops[12].kind = K::table;
    // The outer index of values is y and the inner one x, so the row {4, 5, 6} belongs to y = 2.
    // The entry for x = 10, y = 2 is 5.
    ops[12].x = {0, 10, 20}, ops[12].y = {1, 2}, ops[12].values = {{1, 2, 3}, {4, 5, 6}};
    ops[12].lookup = 3, ops[12].put = 1;
    ops[12].terms = {term(std::nullopt, 1, std::nullopt, 0, std::nullopt), term(std::nullopt, 2, std::nullopt, 0, std::nullopt)};
    // Operations without a branch run on to the next one: k = 0 is operation 1 and gets 2 for both
    // links. The cap at 14 makes the last operation point at itself instead of past the end. Only
    // next_true is tested, so an operation with its own branch must set both.
    for (std::size_t k = 0; k < ops.size(); ++k)
        if (!ops[k].next_true) ops[k].next_true = ops[k].next_false = static_cast<int>(k) + 2 > 14 ? 14 : static_cast<int>(k) + 2;
    return ops;
}

TEST(ReadRules, EveryKindReadsBackFieldByField) {
    job_c job;
    model(job);
    const std::vector<pb::RuleOperation> ops = every_kind();
    read_section(ops, job);
    const rule_set& rs = mod_data::rule_set_a(1);
    // A fatal check, because the loop and the checks after it index operations up to 14.
    ASSERT_EQ(rs.num_rule, 14);
    EXPECT_EQ(rs.node_pt, 2);
    for (int k = 1; k <= 14; ++k) {
        const rule_op& op = rs.rule_a(k);
        EXPECT_EQ(op.op_id, k);
        EXPECT_EQ(op.next_true, ops[static_cast<std::size_t>(k - 1)].next_true) << k;
        EXPECT_EQ(op.next_false, ops[static_cast<std::size_t>(k - 1)].next_false) << k;
    }
    // declarations
    EXPECT_TRUE(rs.rule_a(1).is_declare && rs.rule_a(1).is_real);
    // Exact float comparison works here because 2.5, like the other fractions written in this set,
    // has an exact binary form.
    EXPECT_EQ(rs.rule_a(1).val, 2.5f);
    EXPECT_EQ(rtrim(rs.rule_a(1).op_name), "Real");
    EXPECT_TRUE(rs.rule_a(2).is_int);
    EXPECT_EQ(rs.rule_a(2).val, 4.0f);
    EXPECT_TRUE(rs.rule_a(3).is_logical && rs.rule_a(3).is_true);
    // direct cross-section read: no catalogue entry
    EXPECT_TRUE(rs.rule_a(4).is_xs_ws && !rs.rule_a(4).is_vgm);
    EXPECT_EQ(rs.rule_a(4).ns, 1);
    // previous-step flow: an entry
    const rule_op& q = rs.rule_a(5);
    // Must hold before vgm_pt is used as an index into var_get_misc_a.
    ASSERT_TRUE(q.is_vgm);
    const var_get_misc& eq = mod_data::var_get_misc_a(q.vgm_pt);
    EXPECT_TRUE(eq.is_xs && eq.xs_sw(2) && eq.xs_mode.is_prev && !eq.xs_mode.is_current);
    // storage-area look-back average, put into the integer declaration: integer itself
    const rule_op& sa = rs.rule_a(6);
    const var_get_misc& es = mod_data::var_get_misc_a(sa.vgm_pt);
    EXPECT_TRUE(es.is_storage && es.storage_sw(1) && es.is_lb_average && es.is_lookback);
    EXPECT_EQ(es.store_pt, 1);
    EXPECT_EQ(es.lookback_start_hr, 2.0f);
    EXPECT_EQ(es.lookback_end_hr, 0.5f);
    EXPECT_EQ(es.lookback_var_pt, 1);
    EXPECT_TRUE(es.storage_mode.is_current);
    // The link runs both ways: the catalogue entry points to look-back variable 1, which names
    // that entry and operation 6 in return.
    EXPECT_EQ(mod_un_data::lookback_var_a(1).var_ref, sa.vgm_pt);
    EXPECT_EQ(mod_un_data::lookback_var_a(1).op_num, 6);
    EXPECT_TRUE(mod_un_data::lookback_time.is_active);
    EXPECT_EQ(sa.put_pt, 2);
    EXPECT_TRUE(sa.is_int);
    // gate variable by gate name; time at the step end
    const var_get_misc& eg = mod_data::var_get_misc_a(rs.rule_a(7).vgm_pt);
    EXPECT_TRUE(eg.is_inline && eg.inline_sw(24));
    EXPECT_EQ(eg.iw_gate_group_pt, 2);
    EXPECT_EQ(eg.iw_pt, 1);
    const var_get_misc& et = mod_data::var_get_misc_a(rs.rule_a(8).vgm_pt);
    EXPECT_TRUE(et.is_time && et.time_sw(9) && et.is_at_step_end && !et.is_at_step_begin);
    // set operations: own structure, name rebuilt, one term
    const rule_op& s1 = rs.rule_a(9);
    EXPECT_TRUE(s1.is_set && s1.is_math && s1.is_value && !s1.is_not_set);
    EXPECT_EQ(s1.ns, 2);
    EXPECT_EQ(s1.n_terms, 1);
    EXPECT_EQ(s1.constant(1), 1.5f);
    // No coefficient was written, so the reader has to supply 1, which leaves the term unscaled.
    EXPECT_EQ(s1.coef(1), 1.0f);
    EXPECT_EQ(rtrim(s1.op_name), "Gate.Opening Right");
    EXPECT_EQ(mod_data::var_get_misc_a(s1.vgm_pt).iw_gate_group_pt, 2);
    EXPECT_TRUE(rs.rule_a(10).is_not_set);
    EXPECT_TRUE(mod_data::var_get_misc_a(rs.rule_a(10).vgm_pt).inline_sw(6));
    // expression
    const rule_op& m = rs.rule_a(11);
    EXPECT_EQ(m.n_terms, 3);
    EXPECT_EQ(m.put_pt, 1);
    EXPECT_EQ(m.coef(1), 2.0f);
    EXPECT_TRUE(m.is_term_op(1) && m.term_op(1) == 1);
    EXPECT_EQ(m.expo(2), 0.5f);
    EXPECT_TRUE(m.is_expo_op(3) && m.expo_op(3) == 1 && !m.is_term_op(3));
    EXPECT_EQ(m.constant(3), 3.0f);
    EXPECT_TRUE(m.is_add(1) && m.is_div(2) && !m.is_sub(1) && !m.is_mul(2));
    // comparison: <= then !=, joined by or; it never puts its value
    const rule_op& c = rs.rule_a(12);
    EXPECT_TRUE(c.is_logic && c.is_cmp(1) && c.is_cmp(2) && c.is_or && !c.is_and);
    EXPECT_TRUE(c.is_lt(1) && c.is_eq(1) && !c.is_gt(1));
    EXPECT_TRUE(c.is_lt(2) && c.is_gt(2) && !c.is_eq(2));
    EXPECT_EQ(c.put_pt, 0);
    EXPECT_EQ(c.constant(4), 8.0f);
    // table
    const rule_op& t = rs.rule_a(13);
    ASSERT_TRUE(t.is_table);
    EXPECT_TRUE(t.is_interp(3) && !t.is_interp(1));
    EXPECT_EQ(t.n_terms, 2);
    const table_var& tv = mod_data::table_var_a(t.tab_pt);
    ASSERT_EQ(tv.num_x, 3);
    ASSERT_EQ(tv.num_y, 2);
    for (int ix = 1; ix <= 3; ++ix) {
        EXPECT_EQ(tv.x_a(ix), 10.0f * (ix - 1));
        // The formula reproduces the written rows: ix = 2, iy = 2 gives 2 + 3 * 1 = 5, the same as
        // values[1][1]. Swapped x and y indices would fail here.
        for (int iy = 1; iy <= 2; ++iy) EXPECT_EQ(tv.val_a(ix, iy, 1), static_cast<float>(ix + 3 * (iy - 1)));
    }
    EXPECT_EQ(tv.y_a(2), 2.0f);
    EXPECT_TRUE(rs.rule_a(14).is_empty);
    // the structure is linked to its set
    EXPECT_TRUE(mod_data::i_weir_i_a(1).is_rule);
    // rule_con_pt leads from the structure to its control entry, and that entry's node_pt leads
    // back to node 2.
    EXPECT_EQ(mod_data::i_weir_i_a(1).rule_con_pt, 1);
    EXPECT_TRUE(mod_data::rule_con_a(1).is_iw && mod_data::rule_con_a(1).has_gates);
    EXPECT_EQ(mod_data::rule_con_a(1).node_pt, 2);
}

// A variable name outside the catalogue is no error: its entry selects no variable.
TEST(ReadRules, UnknownVariableSelectsNothing) {
    job_c job;
    model(job);
    read_section({variable(pb::RuleOperation::Kind::get, "Inline Structures", "Gate.Colour", 2)}, job, 0, 0);
    const var_get_misc& e = mod_data::var_get_misc_a(mod_data::rule_set_a(1).rule_a(1).vgm_pt);
    EXPECT_TRUE(e.is_inline);
    // Each switch is checked, so a wrong match with a similar name such as Gate.Opening would show
    // up.
    for (int k = 1; k <= n_var_inline; ++k) EXPECT_FALSE(e.inline_sw(k));
}

// Bad references, malformed operations and a section cut short stop the run with the
// rule read-error block and a non-zero exit status.
TEST(ReadRules, BadSectionsStop) {
    using K = pb::RuleOperation::Kind;
    struct Case { std::vector<pb::RuleOperation> ops; int cut; const char* what; };
    pb::RuleOperation five_terms;
    five_terms.kind = K::math;
    // One more term than the four that the comparison in every_kind reads back without trouble.
    five_terms.terms.assign(5, term(std::nullopt, 0, std::nullopt, 0, 1.0));
    five_terms.operators.assign(4, 1);
    pb::RuleOperation bad_link = five_terms;
    // Trimmed to one term and no operators so that the reference to operation 9, in a set of one
    // operation, is the only thing wrong.
    bad_link.terms.resize(1);
    bad_link.operators.clear();
    bad_link.terms[0].operation = 9;
    // Node 2 exists but is an inline structure, so the node's kind has to be checked as well as
    // its number.
    pb::RuleOperation gate_on_section = variable(K::get, "Cross Sections", "Flow", 2);
    pb::RuleOperation no_storage = variable(K::get, "Storage Areas", "Volume", 4);
    pb::RuleOperation lb_overflow = variable(K::get, "Storage Areas", "Volume", 1);
    // One such operation fits the look-back count of 1. The case lists it twice, so the second
    // goes over.
    lb_overflow.var.statistic = "max";
    pb::RuleOperation three_terms = five_terms;
    // Within the term limit, so the missing last two lines are what has to cause the stop.
    three_terms.terms.resize(3);
    three_terms.operators.resize(2);
    const Case cases[] = {
        {{five_terms}, 0, "five terms"},
        {{bad_link}, 0, "term operation outside the set"},
        {{gate_on_section}, 0, "location is not a cross section"},
        {{no_storage}, 0, "storage area does not exist"},
        {{lb_overflow, lb_overflow}, 0, "more look-back variables than counted"},
        {{three_terms}, 2, "end of file inside the operation"},
    };
    for (const Case& c : cases) {
        job_c job;
        model(job);
        // Declared outside the try block so that the text printed before the stop can still be
        // read after the catch.
        test::CaptureOutput out;
        try {
            read_section(c.ops, job, 1, 0, c.cut);
            // Reached only if the read returns normally. It records a failure without leaving the
            // test, so the remaining cases still run.
            ADD_FAILURE() << c.what << ": no stop";
        } catch (const RunStop& s) {
            EXPECT_NE(s.exit_status(), 0) << c.what;
        }
        const std::string text = out.text();
        EXPECT_NE(text.find(" An error occurred while reading rules"), std::string::npos) << c.what << "\n" << text;
        EXPECT_NE(text.find(" Review your data at this location for completeness and consistency"), std::string::npos)
            << c.what;
        EXPECT_NE(text.find(" operation "), std::string::npos) << c.what;
    }
}

}  // namespace
}  // namespace wep

namespace wep {
namespace {

// Trigger rules of a pump station: count line, flow line, trigger line and, with a window,
// the window line (dates ddMMM[yyyy] in columns 1-9 and 21-29, hhmm times in 17-20, 37-40).
std::string trigger_lines(const std::string& window) {
    pb::Lines g;
    g.add(pb::Line().i(2));
    // Maximum flow 100 is switched on and minimum flow 20 is off, though its value is still
    // stored. The 60 is in minutes and reads back as a ramp of 1 hour.
    g.add(pb::Line().r(100).r(20).l(true).l(false).r(60).r(0));
    // The last flag announces a window line, so it must stay true as long as the window is added
    // below it.
    g.add(pb::Line().l(false).i(1).r(12.5).r(3).l(true).l(false).r(500).r(0).l(false).l(true).l(true));
    g.add(window);
    g.add(pb::Line().r(0).r(40).l(false).l(true).r(0).r(30));
    // The leading true makes the second rule always active, and the closing false means that no
    // window line follows.
    g.add(pb::Line().l(true).i(0).r(0).r(0).l(false).l(false).r(0).r(0).l(false).l(false).l(false));
    return g.text();
}

void read_triggers(const std::string& text) {
    job_c job;
    model(job);
    // The arrays are sized before the read: one control entry and two rules, matching the count
    // line of trigger_lines.
    mod_data::rule_pump_con_a.allocate(1);
    mod_data::rule_pump_a.allocate(2);
    test::TempDir dir;
    const std::string path = dir.file("geo.g01");
    {
        std::ofstream o(path);
        o << text;
    }
    TextFile f(path);
    node nd;
    // The node name, the reach "Lower" and the station "1200" are looked for in the error block by
    // the bad-window test.
    nd.node_name = "Station A";
    read_rule_pump("Lower", "1200", nd, f, 1, 1);
}

TEST(ReadRules, PumpTriggerRulesReadBack) {
    // a year-less window from 1 November 06:30 to 31 March 18:00
    read_triggers(trigger_lines("01NOV           063031MAR           1800"));
    const rule_pump_con& pc = mod_data::rule_pump_con_a(1);
    ASSERT_EQ(pc.num_rule, 2);
    // The station's second rule is entry 2 of the shared rule_pump_a array.
    EXPECT_EQ(pc.rule_pt_a(2), 2);
    EXPECT_EQ(mod_data::total.num_rule_pump, 2);
    const rule_pump& r = mod_data::rule_pump_a(1);
    EXPECT_EQ(r.q_max, 100.0f);
    EXPECT_EQ(r.q_min, 20.0f);
    EXPECT_TRUE(r.is_q_max && !r.is_q_min);
    EXPECT_EQ(r.ramp_max_hr, 1.0f);
    EXPECT_EQ(r.trig_node_pt, 1);
    EXPECT_EQ(r.wsel_trig_above, 12.5f);
    // Only one side of each trigger is on, above for the water level and below for the flow, and
    // that is enough to set the joint flag.
    EXPECT_TRUE(r.is_wsel_trig_above && r.is_wsel_trig && r.is_q_trig_below && r.is_q_trig);
    // The year columns of the window were blank, so the dates hold for any year and is_date_year
    // stays off.
    EXPECT_TRUE(r.is_date_trig && !r.is_date_year);
    EXPECT_EQ(r.month_start, 11);
    EXPECT_EQ(r.day_start, 1);
    EXPECT_EQ(r.month_end, 3);
    EXPECT_EQ(r.day_end, 31);
    // Time is kept in decimal hours: 0630 becomes 6 + 30/60 = 6.5.
    EXPECT_EQ(r.hr_start, 6.5f);
    EXPECT_EQ(r.hr_end, 18.0f);
    // After reading, this time holds a huge value close to the top of the float range, not zero.
    EXPECT_GT(r.ramp_max_t1, 1.0e38f);
    EXPECT_TRUE(mod_data::rule_pump_a(2).is_always && mod_data::rule_pump_a(2).is_q_min);
    // The 30 minutes on the second flow line become 0.5 hour.
    EXPECT_EQ(mod_data::rule_pump_a(2).ramp_min_hr, 0.5f);
}

// A window that cannot be read stops with the trigger-rule read-error block.
TEST(ReadRules, PumpTriggerBadWindowStops) {
    test::CaptureOutput out;
    // Neither day 41 nor month XYZ exists, while the time is well formed, so the date has to cause
    // the stop.
    EXPECT_THROW(read_triggers(trigger_lines("41XYZ           0630")), RunStop);
    const std::string text = out.text();
    for (const char* line : {" An error occurred while reading a set of rules for a node",
                             " at river station 1200     in reach Lower",
                             " node name Station A",
                             " Review your data at this location for completeness and consistency"})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
}

}  // namespace
}  // namespace wep
