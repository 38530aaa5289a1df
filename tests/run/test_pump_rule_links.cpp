// Pump-rule links of the unsteady set-up: the switch-on and switch-off elevations of the
// pumps of a rule-controlled pump station are copied into the pump groups of its rule
// set; nothing else is touched. Truth: the station records the test writes; in a whole
// run, the station's own trigger elevations and their hysteresis.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "run/setup_tables.h"
#include "state/mod_time.h"
#include "state/pump_storage.h"
#include "state/result_generations.h"
#include "state/rules.h"
#include "validation/validation_fixture.h"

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

// A rule set without operations at a pump station hands the station to the rule path, whose
// pumps follow their own trigger elevations: a 10-acre pond fed by 50 cfs, one 150-cfs pump
// switching on at 106 ft and off at 104 ft (no ramps). The rule path decides once per step,
// from the first estimate of the step's trigger stage; the pond stays within a step's change
// of the two elevations (with elevations of 0 the pump would never stop).
TEST(PumpRuleLinks, StationWithAnEmptyRuleSetKeepsItsTriggerElevations) {
    using nlohmann::json;
    using namespace test::validation;
    const double el_on = 106.0, el_off = 104.0;
    const json desc{
        {"units", "us"},
        {"stem", "prule"},
        {"rivers", side_river(100.0)},
        {"storage_areas", {{{"name", "Pond"}, {"curve", {{95.0, 0.0}, {115.0, 200.0}}}, {"initial_elevation", 105.0}}}},
        {"lateral_inflows", {{{"storage_area", "Pond"}, {"name", "Inflow"}, {"series", {{0, 50}, {48, 50}}}}}},
        {"structures",
         {{{"type", "pump"},
           {"name", "Station"},
           {"rule_set", true},
           {"inlet", {{"storage_area", "Pond"}}},
           {"groups",
            {{{"name", "Main"},
              {"curve", {{150.0, 0.0}, {150.0, 100.0}}},
              {"pumps", {{{"name", "P1"}, {"on", el_on}, {"off", el_off}}}}}}}}}},
        {"simulation", {{"start", "01JAN2001,0000"}, {"end", "01JAN2001,1200"}, {"interval", "5MIN"}}}};
    struct Step {
        double ztrig;
        bool on;
        double q;
    };
    std::vector<Step> steps;
    test::TempDir dir;
    const RunResult r = run_with_steps(dir, desc, [&] {
        const pump_c& c = mod_pump::pump_c_a(1);
        steps.push_back({mod_qvx_best::pump_qvx_a(1).stage_reference, c.grp_c(1).pump(1).is_on_new, c.q});
    });
    ASSERT_EQ(r.status, 0) << tail_of(r.text);
    ASSERT_TRUE(mod_data::pump_i_a(1).is_rule_con);
    ASSERT_EQ(mod_data::pump_i_a(1).nrule_con, 1);
    EXPECT_FLOAT_EQ(mod_data::rule_con_a(1).pump_group_con(1).wsel_on(1), 106.0f);
    EXPECT_FLOAT_EQ(mod_data::rule_con_a(1).pump_group_con(1).wsel_off(1), 104.0f);
    ASSERT_GT(steps.size(), 100u);
    // The decision uses the first estimate of the step's stage: between the stage at the start
    // of the step, its end, and the start carried on by the previous step's change.
    bool on = false;  // 105 ft lies between the elevations: the pump starts off
    double z_start = 105.0, dz_prev = 0.0;
    int switched_on = 0, switched_off = 0;
    for (std::size_t k = 0; k < steps.size(); ++k) {
        const Step& s = steps[k];
        const double z_lo = std::min({z_start, s.ztrig, z_start + dz_prev});
        const double z_hi = std::max({z_start, s.ztrig, z_start + dz_prev});
        const bool may_be_on = on ? z_hi > el_off : z_hi >= el_on;
        const bool may_be_off = on ? z_lo <= el_off : z_lo < el_on;
        EXPECT_TRUE(s.on ? may_be_on : may_be_off) << "step " << k << ", stages " << z_start << " to " << s.ztrig;
        EXPECT_NEAR(s.q, s.on ? 150.0 : 0.0, 1e-3) << "step " << k;
        EXPECT_GT(s.ztrig, el_off - 0.1) << "step " << k << ": the pond is drawn below the switch-off elevation";
        EXPECT_LT(s.ztrig, el_on + 0.1) << "step " << k << ": the pond rises above the switch-on elevation";
        if (s.on != on) (s.on ? switched_on : switched_off)++;
        on = s.on;
        dz_prev = s.ztrig - z_start;
        z_start = s.ztrig;
    }
    EXPECT_GE(switched_on, 2);
    EXPECT_GE(switched_off, 1);
}

}  // namespace wep
