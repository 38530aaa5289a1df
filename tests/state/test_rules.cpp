// Rule data tables: allocators, the catalogue growth sequence, table dimensions and the
// switch defaults of a rule set per kind of structure.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "state/mod_data.h"
#include "state/rules.h"
#include "test_util.h"

namespace wep {
namespace {

// Catalogue growth: 20 -> 40 -> 60 -> 90 -> 135 -> 202 -> 303 -> 454 -> 654 -> 854 (truth: the
// stated sequence); entries kept; nothing happens while num + 2 < max.
TEST(Rules, CatalogueGrowthSequence) {
    using namespace mod_data;
    var_get_misc_max = 20;
    var_get_misc_a.allocate(var_get_misc_max);
    var_get_misc_num = 17;
    md_var_get_misc_check_max();
    EXPECT_EQ(var_get_misc_max, 20);
    var_get_misc_num = 18;
    for (int k = 1; k <= 18; ++k) var_get_misc_a(k).node_pt = 100 + k;
    var_get_misc_a(18).xs_sw(2) = true;
    md_var_get_misc_check_max();
    EXPECT_EQ(var_get_misc_max, 40);
    EXPECT_EQ(var_get_misc_a.size(), 40);
    EXPECT_EQ(var_get_misc_a(18).node_pt, 118);
    EXPECT_TRUE(var_get_misc_a(18).xs_sw(2));
    EXPECT_EQ(var_get_misc_a(19), var_get_misc{});
    EXPECT_FALSE(var_get_misc_temp_a.allocated());
    const std::vector<int> seq = {60, 90, 135, 202, 303, 454, 654, 854};
    for (int expect : seq) {
        var_get_misc_num = var_get_misc_max - 2;
        md_var_get_misc_check_max();
        EXPECT_EQ(var_get_misc_max, expect);
    }
    EXPECT_EQ(var_get_misc_a(1).node_pt, 101);
}

// Table allocators: a negative table count gives none (the reader raises it to 1); table
// dimensions are raised to at least 1 and written back; rows start with their markers.
TEST(Rules, TablesAndRowAllocation) {
    using namespace mod_data;
    md_init_table_var(1);
    EXPECT_EQ(size.num_table_var, 1);
    table_var_a(1).num_x = 4;
    md_init_table_var_dim(1);
    const table_var& t = table_var_a(1);
    EXPECT_EQ(t.num_y, 1);
    EXPECT_EQ(t.num_z, 1);
    EXPECT_EQ(t.val_a.extent(1), 4);
    EXPECT_EQ(t.y_a.size(), 1);
    EXPECT_EQ(t.z_a.size(), 1);
    md_init_table_var(-3);
    EXPECT_EQ(table_var_a.size(), 0);

    md_init_rule_set(0);
    EXPECT_EQ(rule_set_a.size(), 0);
    size.num_rule_con = 0;
    md_init_rule_con();
    EXPECT_EQ(rule_con_a.size(), 0);
    md_init_rule_set(2);
    rule_set_a(2).num_rule = 3;
    md_init_rule_set_rule(2);
    EXPECT_EQ(rule_set_a(2).rule_a.size(), 3);
    EXPECT_EQ(rule_set_a(2).rule_a(3).put_by_id, -1);
    EXPECT_FALSE(rule_set_a(2).rule_a(3).is_done);

    rule_pump_con_a.allocate(1);
    md_init_rule_pump_con_rule_pump(1, 0);
    EXPECT_TRUE(rule_pump_con_a(1).rule_pt_a.allocated());
    EXPECT_EQ(rule_pump_con_a(1).rule_pt_a.size(), 0);
}

// Defaults per node type: inline and lateral sets mirror their gate groups; a pump set clears
// every switch but the reactivation of all 20 pumps; other kinds only reset the common switches.
TEST(Rules, RuleSetDefaultsPerKind) {
    using namespace mod_data;
    rule_con rc;
    rc.is_weir_coef = true;
    rc.gate_group_rule(2).is_opening = true;
    rule_con_init_defaults(rc, 5, 2, true);
    EXPECT_TRUE(rc.is_iw);
    EXPECT_TRUE(rc.is_unsteady);
    EXPECT_TRUE(rc.is_structure_rules);
    EXPECT_FALSE(rc.is_weir_coef);
    EXPECT_FALSE(rc.gate_group_rule(2).is_opening);
    EXPECT_EQ(rc.gate_group_rule(2).gate_group_pt, 2);
    EXPECT_EQ(rc.num_gate_group, 2);

    rule_con lw;
    lw.is_lw_weir_coef = true;
    rule_con_init_defaults(lw, 6, 0, false);
    EXPECT_TRUE(lw.is_lw);
    EXPECT_FALSE(lw.is_iw);
    EXPECT_FALSE(lw.is_lw_weir_coef);

    rule_con ps;
    ps.pump_group_con(1).is_turn_on(3) = true;
    rule_con_init_defaults(ps, 12, 1, false);
    EXPECT_TRUE(ps.is_ps);
    EXPECT_TRUE(ps.is_ps_groups);
    EXPECT_FALSE(ps.pump_group_con(1).is_turn_on(3));
    EXPECT_TRUE(ps.pump_group_con(1).is_wsel_reactivate(20));
    EXPECT_FALSE(ps.pump_group_con(2).is_wsel_reactivate(1));

    rule_con none;
    rule_con_init_defaults(none, 12, 0, false);
    EXPECT_FALSE(none.is_ps_groups);
}

// The catalogue name lists hold the system's names in block order.
TEST(Rules, CatalogueNames) {
    EXPECT_STREQ(var_names_time[7], "Is Weekend?");
    EXPECT_STREQ(var_names_inline[35], "Lake Superior (Plan 1977A)");
    EXPECT_STREQ(var_names_lateral[30], "Gate.Coefficient.Head Exponent");
    EXPECT_STREQ(var_names_pump[25], "Reactivate WSEL On and WSEL Off mode");
    EXPECT_STREQ(var_names_xs[7], "Bed Change");
}

}  // namespace
}  // namespace wep

namespace wep {
namespace {

// Row defaults: coefficients and exponents 1, own index, real values, no links or switches.
TEST(Rules, RowDefaults) {
    rule_op r;
    r.coef(2) = 5.0f;
    r.is_logic = true;
    r.put_pt = 3;
    r.is_add(1) = true;
    rule_op_defaults(r, 4);
    EXPECT_EQ(r.coef(2), 1.0f);
    EXPECT_EQ(r.expo(4), 1.0f);
    EXPECT_EQ(r.constant(1), 0.0f);
    EXPECT_EQ(r.op_num, 4);
    EXPECT_TRUE(r.is_real);
    EXPECT_FALSE(r.is_logic);
    EXPECT_FALSE(r.is_add(1));
    EXPECT_EQ(r.put_pt, 0);
}

// Integer targets make their source rows integer in one pass in row order: row 1 -> row 2
// (integer) becomes integer; row 3 -> row 4, where row 4 -> row 5 (integer) only turns integer
// after row 3 was visited, so row 3 stays real.
TEST(Rules, IntegerTargetsOnePass) {
    rule_set rs;
    rs.num_rule = 5;
    rs.rule_a.allocate(5);
    for (int k = 1; k <= 5; ++k) rule_op_defaults(rs.rule_a(k), k);
    rs.rule_a(1).put_pt = 2;
    rs.rule_a(2).is_int = true;
    rs.rule_a(3).put_pt = 4;
    rs.rule_a(4).put_pt = 5;
    rs.rule_a(5).is_int = true;
    rule_set_propagate_integer(rs);
    EXPECT_TRUE(rs.rule_a(1).is_int);
    EXPECT_FALSE(rs.rule_a(1).is_real);
    EXPECT_FALSE(rs.rule_a(3).is_int);
    EXPECT_TRUE(rs.rule_a(4).is_int);
}

}  // namespace
}  // namespace wep
