// Pump-rule links of the unsteady set-up: the switch-on and switch-off elevations of the
// pumps of a rule-controlled pump station are copied into the pump groups of its rule
// set; nothing else is touched. Truth: the station records the test writes.
#include <gtest/gtest.h>

#include "run/setup_tables.h"
#include "state/pump_storage.h"
#include "state/rules.h"

namespace wep {
namespace {

constexpr float untouched = -7.0f;

void fill_rule_sets(int n) {
    mod_data::rule_con_a.allocate(n);
    for (int k = 1; k <= n; ++k)
        for (int g = 1; g <= 20; ++g)
            for (int j = 1; j <= 20; ++j) {
                mod_data::rule_con_a(k).pump_group_con(g).wsel_on(j) = untouched;
                mod_data::rule_con_a(k).pump_group_con(g).wsel_off(j) = untouched;
            }
}

// Station with the given groups of pumps, pump j of group g switching on at 100 + g + j/10
// and off at 90 + g + j/10.
pump_i station(std::initializer_list<int> pumps_per_group, int rule_set, bool is_rule) {
    pump_i p;
    int g = 0;
    for (int n : pumps_per_group) {
        ++g;
        p.grp(g).num_pump = n;
        for (int j = 1; j <= n; ++j) {
            p.grp(g).pump(j).el_on = 100.0f + g + 0.1f * j;
            p.grp(g).pump(j).el_off = 90.0f + g + 0.1f * j;
        }
    }
    p.num_grp = g;
    p.nrule_con = rule_set;
    p.is_rule_con = is_rule;
    return p;
}

}  // namespace

// Station 1 follows rule set 2; station 2 names rule set 1 but does not follow rules;
// station 3 names a rule set the plan does not hold (skipped).
TEST(PumpRuleLinks, TriggerElevationsOfRuleControlledStationsOnly) {
    fill_rule_sets(2);
    mod_data::pump_i_a.allocate(3);
    mod_pump::pump_c_a.allocate(3);
    mod_data::pump_i_a(1) = station({2, 3}, 2, true);
    mod_data::pump_i_a(2) = station({4}, 1, false);
    mod_data::pump_i_a(3) = station({1}, 7, true);

    varo_init_pump_rules();

    const rule_con& linked = mod_data::rule_con_a(2);
    for (int g = 1; g <= 3; ++g) {
        for (int j = 1; j <= 20; ++j) {
            SCOPED_TRACE("group " + std::to_string(g) + " pump " + std::to_string(j));
            const bool is_pump = (g == 1 && j <= 2) || (g == 2 && j <= 3);
            EXPECT_FLOAT_EQ(linked.pump_group_con(g).wsel_on(j), is_pump ? 100.0f + g + 0.1f * j : untouched);
            EXPECT_FLOAT_EQ(linked.pump_group_con(g).wsel_off(j), is_pump ? 90.0f + g + 0.1f * j : untouched);
            EXPECT_FLOAT_EQ(mod_data::rule_con_a(1).pump_group_con(g).wsel_on(j), untouched);
        }
    }
    mod_data::pump_i_a.deallocate();
    mod_pump::pump_c_a.deallocate();
    mod_data::rule_con_a.deallocate();
}

}  // namespace wep
