// Small in-memory rule sets for the rule tests: operations built field by field.
#pragma once

#include <initializer_list>

#include "state/mod_data.h"
#include "state/rules.h"

namespace wep::test {

// Rule set 1 with n operations at node `node`, its rule state linked to the node.
inline rule_set& one_rule_set(int n, int node = 1) {
    mod_data::size.num_rule_con = 1;
    mod_data::md_init_rule_set(1);
    mod_data::md_init_rule_con();
    rule_set& rs = mod_data::rule_set_a(1);
    rs.num_rule = n;
    rs.node_pt = node;
    mod_data::md_init_rule_set_rule(1);
    for (int k = 1; k <= n; ++k) {
        rule_op_defaults(rs.rule_a(k), k);
        rs.rule_a(k).op_id = k;
        rs.rule_a(k).next_true = rs.rule_a(k).next_false = k + 1;
    }
    rule_con& rc = mod_data::rule_con_a(1);
    rc.node_pt = node;
    rc.first_row = 1;
    rc.last_row = n;
    return rs;
}

// A declaration holding v.
inline void declare(rule_op& op, float v, bool is_int = false) {
    op.is_declare = true;
    op.val = v;
    op.is_int = is_int;
    op.is_real = !is_int;
}

// An expression of the values of operations `from` (terms 1..n) joined by the operator
// codes `ops` (1 add, 2 subtract, 3 multiply, 4 divide), coefficient 1, exponent 1.
inline void expression(rule_op& op, std::initializer_list<int> from, std::initializer_list<int> ops, int put = 0) {
    op.is_math = true;
    op.put_pt = put;
    int j = 0;
    for (int f : from) {
        ++j;
        op.is_term(j) = true;
        op.is_term_op(j) = true;
        op.term_op(j) = f;
    }
    op.n_terms = j;
    j = 0;
    for (int c : ops) {
        ++j;
        op.is_add(j) = c == 1;
        op.is_sub(j) = c == 2;
        op.is_mul(j) = c == 3;
        op.is_div(j) = c == 4;
    }
}

// A comparison of the values of operations a and b by comparison code 1-6
// (<, <=, >, >=, =, !=).
inline void comparison(rule_op& op, int a, int b, int code) {
    expression(op, {a, b}, {});
    op.is_math = false;
    op.is_logic = true;
    op.is_cmp(1) = true;
    op.is_lt(1) = code == 1 || code == 2 || code == 6;
    op.is_eq(1) = code == 2 || code == 4 || code == 5;
    op.is_gt(1) = code == 3 || code == 4 || code == 6;
}

// Catalogue entry k (the table grown to hold it).
inline var_get_misc& entry(int k) {
    if (mod_data::var_get_misc_a.size() < k) mod_data::var_get_misc_a.allocate(k + 5);
    mod_data::var_get_misc_num = std::max(mod_data::var_get_misc_num, k);
    return mod_data::var_get_misc_a(k);
}

}  // namespace wep::test
