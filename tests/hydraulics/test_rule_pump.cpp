// Trigger rules of pump stations: caps and floors, their transitions, thresholds and
// year-less date windows across the new year. Truth: the bounds and dates worked by hand.
#include <gtest/gtest.h>

#include "core/markers.h"
#include "hydraulics/rule_pump.h"
#include "state/mod_data.h"
#include "state/mod_time.h"
#include "state/network_unknowns.h"
#include "state/node.h"
#include "state/shared_blocks.h"
#include "state/topology.h"
#include "test_util.h"

namespace wep {
namespace {

// One station whose trigger-rule set holds the given rules; an unsteady run past its
// initial conditions.
rule_pump_con& station(std::initializer_list<rule_pump> rules) {
    mod_data::rule_pump_a.allocate(static_cast<long>(rules.size()));
    mod_data::rule_pump_con_a.allocate(1);
    rule_pump_con& pc = mod_data::rule_pump_con_a(1);
    pc.num_rule = static_cast<int32_t>(rules.size());
    mod_data::md_init_rule_pump_con_rule_pump(1, pc.num_rule);
    int k = 0;
    for (const rule_pump& r : rules) {
        mod_data::rule_pump_a(++k) = r;
        pc.rule_pt_a(k) = k;
    }
    mod_data::job_c_sav.is_unsteady = true;
    mod_data::job_c_sav.is_icond = false;
    return pc;
}

rule_pump cap(float q, float ramp_hr = 0.0f) {
    rule_pump r;
    r.is_always = true;
    r.is_q_max = true;
    r.q_max = q;
    r.ramp_max_hr = ramp_hr;
    r.ramp_max_t0 = r.ramp_min_t0 = r.ramp_max_t1 = r.ramp_min_t1 = undefined;
    return r;
}

rule_pump floor(float q) {
    rule_pump r = cap(0.0f);
    r.is_q_max = false;
    r.is_q_min = true;
    r.q_min = q;
    return r;
}

void step(float beg, float end) {
    mod_time::time_step_beg = beg;
    mod_time::time_step_end = end;
}

TEST(RulePump, CapsAndFloorsCombine) {
    struct Case { std::initializer_list<rule_pump> rules; float qmax, qmin; const char* what; };
    rule_pump inactive = cap(10.0f);
    inactive.is_always = false;  // no trigger and no window: never active
    const Case cases[] = {
        {{inactive}, undefined, -undefined, "nothing active"},
        {{cap(200), cap(100)}, 100, -undefined, "smaller cap"},
        {{floor(50), floor(80)}, undefined, 80, "larger floor"},
        {{cap(100), floor(150)}, 100, 150, "floor above the cap: both kept"},
    };
    for (const Case& c : cases) {
        rule_pump_con& pc = station(c.rules);
        step(0.0f, 0.5f);
        rp_control(mod_data::job_c_sav, pc, 120.0f);
        EXPECT_EQ(pc.q_max, c.qmax) << c.what;
        EXPECT_EQ(pc.q_min, c.qmin) << c.what;
    }
}

// A cap of 100 with a 60-minute transition, first active at t = 2 h with a station flow of
// 300: 200 at the end of the step ending at 2.5 h, 100 from 3 h on. During the initial
// steady computation the bound applies at once.
TEST(RulePump, CapTransition) {
    rule_pump_con& pc = station({cap(100.0f, 1.0f)});
    step(2.0f, 2.5f);
    rp_control(mod_data::job_c_sav, pc, 300.0f);
    EXPECT_TRUE(test::near(pc.q_max, 200.0, 1e-6));
    step(2.5f, 3.0f);
    rp_control(mod_data::job_c_sav, pc, 200.0f);
    EXPECT_EQ(pc.q_max, 100.0f);

    // Active while the flow is already below: applies at once, and a later rise meets the
    // full cap at once.
    rule_pump_con& pc2 = station({cap(100.0f, 1.0f)});
    step(0.0f, 0.5f);
    rp_control(mod_data::job_c_sav, pc2, 50.0f);
    EXPECT_EQ(pc2.q_max, 100.0f);
    step(0.5f, 1.0f);
    rp_control(mod_data::job_c_sav, pc2, 400.0f);
    EXPECT_EQ(pc2.q_max, 100.0f);

    rule_pump_con& pc3 = station({cap(100.0f, 1.0f)});
    mod_data::job_c_sav.is_icond = true;
    rp_control(mod_data::job_c_sav, pc3, 300.0f);
    EXPECT_EQ(pc3.q_max, 100.0f);
}

// Year-less windows: 1 April to 30 September (hours 8 to 17), and 1 November to 31 March
// across the new year.
TEST(RulePump, DateWindows) {
    rule_pump summer;
    summer.is_date_trig = true;
    summer.month_start = 4, summer.day_start = 1, summer.month_end = 9, summer.day_end = 30;
    summer.hr_start = 8.0f, summer.hr_end = 17.0f;
    rule_pump winter = summer;
    winter.month_start = 11, winter.day_start = 1, winter.month_end = 3, winter.day_end = 31;
    winter.hr_start = 0.0f, winter.hr_end = 24.0f;
    struct Case { const rule_pump* r; int y, m, d; double hour; bool want; };
    const Case cases[] = {
        {&summer, 2021, 4, 1, 7.5, false}, {&summer, 2021, 4, 1, 8.0, true},  {&summer, 2021, 7, 15, 0.0, true},
        {&summer, 2021, 9, 30, 17.0, true}, {&summer, 2021, 9, 30, 17.5, false}, {&summer, 2021, 10, 1, 9.0, false},
        {&winter, 2022, 2, 15, 12.0, true}, {&winter, 2021, 12, 15, 12.0, true}, {&winter, 2022, 4, 15, 12.0, false},
        {&winter, 2024, 2, 29, 12.0, true}, {&winter, 2021, 10, 31, 12.0, false}, {&winter, 2021, 11, 1, 0.0, true},
    };
    mod_data::job_c_sav.is_unsteady = true;
    mod_data::job_c_sav.is_icond = false;
    for (const Case& c : cases) {
        c_job_cont.year = c.y, c_job_cont.month = c.m, c_job_cont.day = c.d, c_job_cont.hour = c.hour;
        EXPECT_EQ(rp_check_date_trig(mod_data::job_c_sav, *c.r), c.want) << c.y << "-" << c.m << "-" << c.d << " " << c.hour;
    }
    job_c steady = mod_data::job_c_sav;
    steady.is_unsteady = false;
    EXPECT_FALSE(rp_check_date_trig(steady, summer)) << "outside the unsteady run";
}

// A flow trigger at a cross section (q + theta dq) within a window: inactive outside the
// window even when the flow condition holds; a stage trigger is an alternative to it.
TEST(RulePump, ThresholdAndWindow) {
    mod_data::node_a.allocate(1);
    mod_data::node_a(1).node_type = 1;
    mod_ibc::node2ics.allocate(1);
    mod_ibc::node2ics(1) = 1;
    for (auto* a : {&mod_ccomp::q, &mod_ccomp::dq, &mod_ccomp::z, &mod_ccomp::dz}) a->allocate(1);
    mod_ccomp::q(1) = 900.0f, mod_ccomp::dq(1) = 200.0f, mod_ccomp::z(1) = 10.0f, mod_ccomp::dz(1) = 0.0f;
    c_job_cont.theta = 0.5f;  // flow 1000
    rule_pump r = cap(50.0f);
    r.is_always = false;
    r.trig_node_pt = 1;
    r.is_q_trig = r.is_q_trig_above = true;
    r.q_trig_above = 1000.0f;
    r.is_date_trig = true;
    r.month_start = 6, r.day_start = 1, r.month_end = 6, r.day_end = 30, r.hr_end = 24.0f;
    rule_pump_con& pc = station({r});
    c_job_cont.year = 2021, c_job_cont.month = 6, c_job_cont.day = 10, c_job_cont.hour = 1.0;
    rp_control(mod_data::job_c_sav, pc, 0.0f);
    EXPECT_EQ(pc.q_max, 50.0f) << "flow at the threshold inside the window";
    c_job_cont.month = 7;
    rp_control(mod_data::job_c_sav, pc, 0.0f);
    EXPECT_EQ(pc.q_max, undefined) << "outside the window";
    c_job_cont.month = 6;
    mod_ccomp::dq(1) = 100.0f;  // flow 950
    rp_control(mod_data::job_c_sav, pc, 0.0f);
    EXPECT_EQ(pc.q_max, undefined) << "flow below the threshold";
    mod_data::rule_pump_a(1).is_wsel_trig = mod_data::rule_pump_a(1).is_wsel_trig_below = true;
    mod_data::rule_pump_a(1).wsel_trig_below = 10.0f;
    rp_control(mod_data::job_c_sav, pc, 0.0f);
    EXPECT_EQ(pc.q_max, 50.0f) << "stage at or below its threshold";
}

}  // namespace
}  // namespace wep
