// User tables of the rules: the four look-up options, two-argument tables and the
// several-value look-up of the gate code. Truth: the table values worked by hand.
#include <gtest/gtest.h>

#include "state/rule_tables.h"
#include "state/rule_table_fixture.h"
#include "state/mod_data.h"
#include "test_util.h"

namespace wep {
namespace {

using test::rule_table;

// One argument: (0, 10), (10, 20).
TEST(RuleTables, OneArgumentOptions) {
    const table_var t = rule_table({0, 10}, {}, {{10, 20}});
    struct Case { int option; float x, want; };
    const Case cases[] = {{1, 15, 25}, {1, -5, 5}, {1, 10, 20}, {2, 5, 10}, {2, 6, 20}, {2, 30, 20},
                          {3, 5, 10}, {3, -1, 10}, {3, 10, 20}, {4, 5, 20}, {4, 30, 20}, {4, 0, 10}};
    for (const Case& c : cases)
        EXPECT_NEAR(r_table_get_one(t, c.x, 0.0f, c.option), c.want, 1e-5) << "option " << c.option << " x " << c.x;
}

// Two arguments, option 1: bilinear inside; y above the last column gives the last
// column interpolated in x.
TEST(RuleTables, TwoArgumentBilinear) {
    const table_var t = rule_table({0, 10}, {0, 1}, {{0, 10}, {100, 110}});
    EXPECT_NEAR(r_table_get_one(t, 5, 0.5f, 1), 55.0f, 1e-4);
    EXPECT_NEAR(r_table_get_one(t, 5, 3.0f, 1), 105.0f, 1e-4);
    EXPECT_NEAR(r_table_get_one(t, 10, 0.0f, 4), 10.0f, 1e-6);
}

// Several values: one per column up to the requested count; an exact hit on the first
// point gives the first row; the elements beyond the table's columns are not touched.
TEST(RuleTables, SeveralValues) {
    mod_data::md_init_table_var(1);
    mod_data::table_var_a(1) = rule_table({0, 10}, {1, 2}, {{0, 10}, {100, 200}});
    table_key key{};
    key.table_pt = 1;
    Fixed1<float, 20> out{};
    out(3) = -7.0f;
    key.in1 = 5.0f;
    r_table_get(key, out, 3);
    EXPECT_NEAR(out(1), 5.0f, 1e-6);
    EXPECT_NEAR(out(2), 150.0f, 1e-4);
    EXPECT_EQ(out(3), -7.0f);
    key.in1 = 0.0f;
    r_table_get(key, out, 2);
    EXPECT_EQ(out(1), 0.0f);
    EXPECT_EQ(out(2), 100.0f);
}

}  // namespace
}  // namespace wep
