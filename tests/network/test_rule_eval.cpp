// Evaluation of rule operations: strict left-to-right arithmetic, rounding, division by
// zero, NaN comparisons, puts and the pass along the operations' links. Truth: values
// worked out by hand from the operations built here.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/run_stop.h"
#include "network/rule_eval.h"
#include "rule_fixture.h"
#include "state/mod_data.h"
#include "state/mod_time.h"
#include "state/node.h"
#include "state/step_clock.h"
#include "test_util.h"

namespace wep {
namespace {

// Rounding: nearest whole number, halves away from zero, saturating at the 32-bit range;
// NaN stays NaN.
TEST(RuleEval, NearestRoundsHalvesAwayFromZero) {
    struct Case { float x, want; };
    for (const Case& c : {Case{2.5f, 3.0f}, Case{-2.5f, -3.0f}, Case{-0.5f, -1.0f}, Case{0.49f, 0.0f},
                          Case{1.0e10f, 2147483647.0f}, Case{-1.0e10f, -2147483648.0f}})
        EXPECT_EQ(nearest(c.x), c.want) << c.x;
    EXPECT_TRUE(std::isnan(nearest(std::numeric_limits<float>::quiet_NaN())));
}

// Expressions of declared values: no operator precedence, a zero divisor is skipped, an
// integer expression rounds every term and the result.
TEST(RuleEval, ExpressionsLeftToRight) {
    struct Case {
        float a, b, c;
        std::initializer_list<int> ops;
        bool is_int;
        float want;
        const char* what;
    };
    const Case cases[] = {
        {2, 3, 4, {1, 3}, false, 20.0f, "2 + 3 * 4 left to right"},
        {10, 0, 2, {4, 2}, false, 8.0f, "10 / 0 keeps 10, minus 2"},
        {10, 4, 0, {2, 4}, false, 6.0f, "(10 - 4) / 0 keeps 6"},
        {2.4f, 2.6f, 1.5f, {1, 3}, true, 10.0f, "integer: (2 + 3) * 2"},
        {7, 2, 1, {4, 1}, true, 5.0f, "integer: 7 / 2 + 1 = 4.5 -> 5"},
    };
    for (const Case& k : cases) {
        rule_set& rs = test::one_rule_set(4);
        test::declare(rs.rule_a(1), k.a);
        test::declare(rs.rule_a(2), k.b);
        test::declare(rs.rule_a(3), k.c);
        test::expression(rs.rule_a(4), {1, 2, 3}, k.ops);
        rs.rule_a(4).is_int = k.is_int;
        r_control(1, step_clock{});
        EXPECT_EQ(rs.rule_a(4).val, k.want) << k.what;
        if (k.is_int) {
            EXPECT_EQ(rs.rule_a(4).val_calc, k.want) << k.what;
        }
    }
}

// Coefficient, exponent (also one multiplied by another operation's value) and constant of
// a term: 2 * 3^(1 * 2) + 1 = 19.
TEST(RuleEval, TermCoefficientExponentConstant) {
    rule_set& rs = test::one_rule_set(3);
    test::declare(rs.rule_a(1), 3.0f);
    test::declare(rs.rule_a(2), 2.0f);
    rule_op& e = rs.rule_a(3);
    test::expression(e, {1}, {});
    e.coef(1) = 2.0f;
    e.constant(1) = 1.0f;
    e.is_expo_op(1) = true;
    e.expo_op(1) = 2;
    r_control(1, step_clock{});
    EXPECT_EQ(e.term_val(1), 19.0f);
    EXPECT_EQ(e.val, 19.0f);
}

// An integer get stores the rounded value and keeps the fetched one in val_calc
// (2.5 -> 3, -0.5 -> -1); the fetch reads the hour of the simulation at the step end.
TEST(RuleEval, IntegerGetRoundsValueKeepsComputed) {
    for (float t : {2.5f, -0.5f}) {
        rule_set& rs = test::one_rule_set(1);
        var_get_misc& e = test::entry(1);
        e = var_get_misc{};
        e.is_time = true;
        e.time_sw(13) = true;
        e.is_at_step_end = true;
        rule_op& op = rs.rule_a(1);
        op.is_get = op.is_var = op.is_vgm = true;
        op.vgm_pt = 1;
        op.is_int = true;
        mod_time::time_step_end = t;
        r_control(1, step_clock{});
        EXPECT_EQ(op.val_calc, t);
        EXPECT_EQ(op.val, nearest(t));
        EXPECT_EQ(op.val, t > 0 ? 3.0f : -1.0f);
    }
}

// A negative value to the power 0.5 is NaN, and every comparison with it is false; equal
// values compare true for =, <= and >= only.
TEST(RuleEval, ComparisonsAndNaN) {
    struct Case { float a; float b; int code; bool want; };
    const float nan_source = -4.0f;
    const Case cases[] = {{1, 2, 1, true}, {2, 2, 1, false}, {2, 2, 2, true}, {3, 2, 3, true}, {2, 2, 4, true},
                          {2, 2, 5, true}, {2, 3, 5, false}, {2, 3, 6, true}, {2, 2, 6, false}, {2, 2, 7, false}};
    for (const Case& k : cases) {
        rule_set& rs = test::one_rule_set(3);
        test::declare(rs.rule_a(1), k.a);
        test::declare(rs.rule_a(2), k.b);
        test::comparison(rs.rule_a(3), 1, 2, k.code);
        r_control(1, step_clock{});
        EXPECT_EQ(rs.rule_a(3).is_true, k.want) << k.a << " code " << k.code << " " << k.b;
    }
    for (int code = 1; code <= 6; ++code) {
        rule_set& rs = test::one_rule_set(3);
        test::declare(rs.rule_a(1), nan_source);
        test::declare(rs.rule_a(2), 1.0f);
        test::comparison(rs.rule_a(3), 1, 2, code);
        rs.rule_a(3).expo(1) = 0.5f;
        r_control(1, step_clock{});
        EXPECT_TRUE(std::isnan(rs.rule_a(3).term_val(1)));
        EXPECT_FALSE(rs.rule_a(3).is_true) << "NaN, code " << code;
    }
}

// Two comparisons: "and" and "or" join them; with neither the result is false.
TEST(RuleEval, JoinedComparisons) {
    struct Case { bool is_and, is_or, want; };
    for (const Case& k : {Case{true, false, false}, Case{false, true, true}, Case{false, false, false}}) {
        rule_set& rs = test::one_rule_set(3);
        test::declare(rs.rule_a(1), 1.0f);
        test::declare(rs.rule_a(2), 2.0f);
        rule_op& c = rs.rule_a(3);
        test::comparison(c, 1, 2, 1);  // 1 < 2: true
        c.n_terms = 4;
        for (int j : {3, 4}) {
            c.is_term(j) = c.is_term_op(j) = true;
            c.term_op(j) = j - 2;
        }
        c.is_cmp(2) = true;
        c.is_gt(2) = true;  // 1 > 2: false
        c.is_and = k.is_and;
        c.is_or = k.is_or;
        r_control(1, step_clock{});
        EXPECT_EQ(c.is_true, k.want) << k.is_and << k.is_or;
    }
}

// A put passes value and logical result; a target that keeps its value keeps put_by_id -1,
// an integer target rounds, and a NaN always counts as a change.
TEST(RuleEval, PutMarksChangesOnly) {
    struct Case { float value, old; bool target_int; float want; int by; };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {{5.0f, 5.0f, false, 5.0f, -1}, {5.0f, 4.0f, false, 5.0f, 12}, {2.6f, 3.0f, true, 3.0f, -1},
                          {nan, 1.0f, false, nan, 12}};
    for (const Case& k : cases) {
        rule_set& rs = test::one_rule_set(3);
        test::declare(rs.rule_a(1), k.value);
        test::declare(rs.rule_a(3), k.old, k.target_int);
        test::expression(rs.rule_a(2), {1}, {}, 3);
        rs.rule_a(2).op_id = 12;
        r_control(1, step_clock{});
        const rule_op& t = rs.rule_a(3);
        if (std::isnan(k.want)) {
            EXPECT_TRUE(std::isnan(t.val));
        } else {
            EXPECT_EQ(t.val, k.want);
        }
        EXPECT_EQ(t.put_by_id, k.by) << k.value << " into " << k.old;
    }
}

// The pass follows next_true after a true comparison and next_false otherwise, evaluates
// the last operation once and marks what it evaluated (declarations never).
TEST(RuleEval, PassFollowsLinks) {
    for (bool cond : {true, false}) {
        rule_set& rs = test::one_rule_set(5);
        test::declare(rs.rule_a(1), 1.0f);
        test::declare(rs.rule_a(2), cond ? 2.0f : 0.0f);
        test::comparison(rs.rule_a(3), 1, 2, 1);
        rs.rule_a(3).next_true = 4;
        rs.rule_a(3).next_false = 5;
        test::expression(rs.rule_a(4), {1, 1}, {1});  // 2
        rs.rule_a(4).next_true = rs.rule_a(4).next_false = 5;
        test::expression(rs.rule_a(5), {5, 1}, {1});  // counts its own evaluations
        r_control(1, step_clock{});
        r_control(1, step_clock{});
        EXPECT_EQ(rs.rule_a(4).is_done, cond);
        EXPECT_TRUE(rs.rule_a(5).is_done);
        EXPECT_FALSE(rs.rule_a(1).is_done);
        EXPECT_EQ(rs.rule_a(5).val, 2.0f) << "one evaluation per pass";
    }
}

// A link outside the set, or a cycle that never reaches the last operation, stops the run.
TEST(RuleEval, MalformedPassStops) {
    for (int link : {0, 7, 1}) {
        rule_set& rs = test::one_rule_set(3);
        test::declare(rs.rule_a(1), 1.0f);
        test::expression(rs.rule_a(2), {1}, {});
        rs.rule_a(2).next_true = rs.rule_a(2).next_false = link;
        test::CaptureOutput out;
        EXPECT_THROW(r_control(1, step_clock{}), RunStop) << "link " << link;
        EXPECT_NE(out.text().find("cannot be evaluated"), std::string::npos);
    }
    // the message names the structure that owns the set as the modeller named it
    rule_set& rs = test::one_rule_set(3);
    mod_data::node_a.allocate(1);
    node& nd = mod_data::node_a(1);
    nd.node_type = node_kind::inline_structure;
    nd.node_name = "Gated weir      ";
    nd.river_name = "Canal";
    nd.reach_name = "Main";
    nd.rs_text = "5750";
    rs.rule_a(2).next_true = rs.rule_a(2).next_false = 0;
    test::CaptureOutput out;
    EXPECT_THROW(r_control(1, step_clock{}), RunStop);
    EXPECT_NE(out.text().find("The operation rules of inline structure \"Gated weir\" (Canal Main 5750) cannot be evaluated"),
              std::string::npos)
        << out.text();
}

}  // namespace
}  // namespace wep
