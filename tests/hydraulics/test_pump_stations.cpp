// Pump stations: switching with hysteresis, reverse pumps, start-up and shut-down ramps,
// curve flows and slopes, tailwater floor, fixed numbers, rule-set commands, result records.
// Truth: the switching rules, straight-line ramps and linear curve interpolation worked by hand.
#include <gtest/gtest.h>

#include "core/markers.h"
#include "hydraulics/pump_stations.h"
#include "steady/steady_pump.h"
#include "state/mod_data.h"
#include "state/mod_time.h"
#include "state/node.h"
#include "state/pump_storage.h"
#include "state/result_generations.h"
#include "state/rules.h"
#include "test_util.h"

using namespace wep;

namespace {

// A station of one group of n pumps with a two-point curve (head 0: q0, head 10: q10).
pump_i station(int n, float on, float off, float q0 = 100.0f, float q10 = 50.0f) {
    pump_i p;
    p.num_grp = 1;
    p.wsel_out_min = -undefined;
    pump_grp& g = p.grp(1);
    g.num_pump = n;
    g.num_pt = 2;
    g.head_a(1) = 0.0f;
    g.head_a(2) = 10.0f;
    g.flow_a(1) = q0;
    g.flow_a(2) = q10;
    for (int k = 1; k <= n; ++k) {
        g.pump(k).el_on = on;
        g.pump(k).el_off = off;
    }
    return p;
}

pump_c fresh_state() {
    pump_c c;
    c.q_rule = c.q_prev = c.q_lo = undefined;
    for (int g = 1; g <= 20; ++g) {
        c.grp_c(g).head_max = c.grp_c(g).head_min = c.grp_c(g).head_add = undefined;
        for (int k = 1; k <= 20; ++k) {
            pump_state& s = c.grp_c(g).pump(k);
            s.t_start_beg = s.t_stop_beg = s.t_start_end = s.t_stop_end = undefined;
            s.frac_on = s.frac_on_prev = 1.0f;
        }
    }
    return c;
}

// The step-start bookkeeping of an unsteady step.
void next_step(pump_c& c, float tbeg, float tend) {
    mod_time::time_step_beg = tbeg;
    mod_time::time_step_end = tend;
    for (int k = 1; k <= 20; ++k) {
        pump_state& s = c.grp_c(1).pump(k);
        s.frac_on_prev = s.frac_on;
        s.is_on = s.is_on_new;
        if (s.is_on_new) {
            s.t_stop_beg = s.t_stop_end = undefined;
        } else {
            s.t_start_beg = s.t_start_end = undefined;
        }
    }
}

job_c unsteady_job() {
    job_c j;
    j.is_unsteady = true;
    return j;
}

}  // namespace

// Hysteresis: on 10, off 8. A running pump stays on at 8.5 and stops at 8.0; a stopped
// one starts at 10.0 and not at 9.9. Reverse (on 8, off 10): on at 8.0, off at 10.0.
TEST(PumpStations, ElevationControlHysteresisAndReversePumps) {
    const job_c job = unsteady_job();
    struct Case {
        bool rev;
        bool was_on;
        float ztrig;
        bool on;
    } cases[] = {{false, true, 8.5f, true},  {false, true, 8.0f, false}, {false, false, 10.0f, true},
                 {false, false, 9.9f, false}, {true, false, 8.0f, true},  {true, false, 8.1f, false},
                 {true, true, 10.0f, false},  {true, true, 9.9f, true}};
    for (const Case& k : cases) {
        pump_i p = k.rev ? station(1, 8.0f, 10.0f) : station(1, 10.0f, 8.0f);
        p.grp(1).pump(1).is_rev = k.rev;
        pump_c c = fresh_state();
        c.grp_c(1).pump(1).is_on_new = k.was_on;
        next_step(c, 0.0f, 0.1f);
        pump_q_sub_check(job, k.ztrig, p.grp(1), c.grp_c(1));
        EXPECT_EQ(c.grp_c(1).pump(1).is_on_new, k.on) << "reverse " << k.rev << " was on " << k.was_on << " at " << k.ztrig;
        EXPECT_EQ(c.grp_c(1).num_on_prof, k.on ? 1 : 0);
    }
}

// Start-up 1 h, step 0-0.25 h: fraction 0.25 at the step end. Switched off in the next step
// with shut-down 1 h: the shut-down starts from 0.25, so the pump is at 0 by 0.5 h. A start-up
// after a completed shut-down begins from 0 again.
TEST(PumpStations, RampsAnchoredAtTheStepStartAndResumedFromTheFractionReached) {
    const job_c job = unsteady_job();
    pump_i p = station(1, 10.0f, 8.0f);
    p.grp(1).t_start = 1.0f;
    p.grp(1).t_stop = 1.0f;
    pump_c c = fresh_state();
    pump_state& s = c.grp_c(1).pump(1);
    next_step(c, 0.0f, 0.25f);
    pump_q_sub_check(job, 10.5f, p.grp(1), c.grp_c(1));
    EXPECT_TRUE(s.is_on_new);
    EXPECT_NEAR(s.frac_on, 0.25f, 1e-6f);
    EXPECT_NEAR(c.grp_c(1).num_on, 0.25f, 1e-6f);

    next_step(c, 0.25f, 0.375f);
    pump_q_sub_check(job, 7.5f, p.grp(1), c.grp_c(1));
    EXPECT_FALSE(s.is_on_new);
    EXPECT_NEAR(s.t_stop_end, 0.5f, 1e-6f);  // 0.25 h + 0.25 x 1 h
    EXPECT_NEAR(s.frac_on, 0.125f, 1e-6f);
    EXPECT_TRUE(s.is_ramp);
    EXPECT_NEAR(c.grp_c(1).num_on, 0.125f, 1e-6f);  // still counted while shutting down

    next_step(c, 0.375f, 0.5f);
    pump_q_sub_check(job, 7.5f, p.grp(1), c.grp_c(1));
    EXPECT_NEAR(s.frac_on, 0.0f, 1e-6f);
    EXPECT_FALSE(s.is_ramp);
    EXPECT_EQ(c.grp_c(1).num_on, 0.0f);
}

// The flow follows the group's curve times the pumps running; beyond the last head the
// last segment is extended and a negative flow becomes 0 with slope 0; below the first head
// the flow is held at the first point's (the largest the curve gives).
TEST(PumpStations, CurveFlowSlopeAndExtrapolation) {
    const job_c job = unsteady_job();
    pump_i p = station(2, 10.0f, 8.0f);  // 100 cfs at head 0, 50 at head 10: slope 5 cfs/ft
    pump_c c = fresh_state();
    next_step(c, 0.0f, 0.1f);
    pump_o o;
    float zout = 14.0f, ztw = 0.0f;
    pump_q_t(job, 0, 10.0f, zout, 10.0f, ztw, p, c, o);  // head 4: 80 cfs per pump
    EXPECT_NEAR(o.q, 160.0f, 1e-4f);
    EXPECT_NEAR(c.q, 160.0f, 1e-4f);
    EXPECT_NEAR(o.dq_dzin, 10.0f, 1e-5f);
    EXPECT_NEAR(o.dq_dzout, 10.0f, 1e-5f);
    EXPECT_NEAR(o.capacity, 160.0f, 1e-4f);
    EXPECT_NEAR(o.head, 4.0f, 1e-6f);

    zout = 40.0f;  // head 30: 100 - 5 x 30 < 0
    pump_q_t(job, 0, 10.0f, zout, 10.0f, ztw, p, c, o);
    EXPECT_EQ(o.q, 0.0f);
    EXPECT_EQ(o.dq_dzin, 0.0f);

    zout = 22.0f;  // head 12: 40 cfs per pump on the extended segment
    pump_q_t(job, 0, 10.0f, zout, 10.0f, ztw, p, c, o);
    EXPECT_NEAR(o.q, 80.0f, 1e-4f);

    // below the curve's first head the pump gives the curve's largest flow, no more, and
    // the flow holds there: a curve from 100 cfs at head 4 to 50 at head 10 gives 100 per
    // pump at head 1 (its first segment extended would give 125)
    p.grp(1).head_a(1) = 4.0f;
    p.grp(1).flow_a(1) = 100.0f;
    zout = 11.0f;  // head 1
    pump_q_t(job, 0, 10.0f, zout, 10.0f, ztw, p, c, o);
    EXPECT_NEAR(o.q, 200.0f, 1e-4f);
    EXPECT_EQ(o.dq_dzin, 0.0f);
    EXPECT_EQ(o.dq_dzout, 0.0f);
    zout = 18.0f;  // head 8 on the curve: 100 - 50 x 4 / 6 per pump
    pump_q_t(job, 0, 10.0f, zout, 10.0f, ztw, p, c, o);
    EXPECT_NEAR(o.q, 2.0f * (100.0f - 50.0f * 4.0f / 6.0f), 1e-3f);
}

// A station with a trigger-rule set takes the set's cap (100 cfs, always active) over its
// curve flow (160 cfs at head 4): the pump stations evaluate the rules themselves, with
// nothing wired at start-up (a station whose rules had not been wired stopped the run).
TEST(PumpStations, TriggerRulesCapTheStationFlow) {
    const job_c job = unsteady_job();
    mod_data::job_c_sav = job;
    pump_i p = station(2, 10.0f, 8.0f);
    mod_data::rule_pump_a.allocate(1);
    rule_pump& r = mod_data::rule_pump_a(1);
    r.is_always = true;
    r.is_q_max = true;
    r.q_max = 100.0f;
    r.ramp_max_t0 = r.ramp_min_t0 = r.ramp_max_t1 = r.ramp_min_t1 = undefined;
    mod_data::rule_pump_con_a.allocate(1);
    mod_data::rule_pump_con_a(1).num_rule = 1;
    mod_data::md_init_rule_pump_con_rule_pump(1, 1);
    mod_data::rule_pump_con_a(1).rule_pt_a(1) = 1;
    p.is_rule_pump = true;
    p.nrule_pump = 1;
    pump_c c = fresh_state();
    next_step(c, 0.0f, 0.1f);
    pump_o o;
    float zout = 14.0f, ztw = 0.0f;
    pump_q_t(job, 0, 10.0f, zout, 10.0f, ztw, p, c, o);
    EXPECT_EQ(o.q, 100.0f);
    EXPECT_EQ(c.q, 100.0f);
}

// An outlet at or below the minimum tailwater: the head comes from the tailwater floor and
// dQ/dZout is 0. Without an outlet and a floor, the output shows the outlet as undefined.
TEST(PumpStations, TailwaterFloorAndMissingOutlet) {
    const job_c job = unsteady_job();
    pump_i p = station(1, 10.0f, 8.0f);
    p.wsel_out_min = 14.0f;
    pump_c c = fresh_state();
    next_step(c, 0.0f, 0.1f);
    pump_o o;
    float zout = 12.0f, ztw = 0.0f;
    pump_q_t(job, 0, 10.0f, zout, 10.0f, ztw, p, c, o);
    EXPECT_EQ(ztw, 14.0f);
    EXPECT_NEAR(o.q, 80.0f, 1e-4f);  // head 4
    EXPECT_EQ(o.dq_dzout, 0.0f);
    EXPECT_NEAR(o.dq_dzin, 5.0f, 1e-5f);

    p.wsel_out_min = -undefined;
    zout = -undefined;
    pump_q_t(job, 0, 10.0f, zout, 10.0f, ztw, p, c, o);
    EXPECT_EQ(o.wsel_out, undefined);
    EXPECT_EQ(o.wsel_tw, undefined);
    EXPECT_NEAR(o.q, 100.0f, 1e-4f);  // head 0
}

// A fixed number of 0 pumps gives no flow whatever the trigger stage.
TEST(PumpStations, FixedNumberZeroGivesNoFlow) {
    const job_c job = unsteady_job();
    pump_i p = station(3, 10.0f, 8.0f);
    p.grp(1).is_on_prof = true;
    p.grp(1).num_on_prof = 0;
    pump_c c = fresh_state();
    next_step(c, 0.0f, 0.1f);
    pump_o o;
    float zout = 10.0f, ztw = 0.0f;
    pump_q_t(job, 0, 10.0f, zout, 50.0f, ztw, p, c, o);
    EXPECT_EQ(o.q, 0.0f);
}

// Rule-set commands are applied group all-on, group all-off, station all-on, station
// all-off: station all-off wins over group all-on; the elevation modes are cleared.
TEST(PumpStations, RuleSetCommandOrder) {
    const job_c job = unsteady_job();
    pump_i p = station(2, 10.0f, 8.0f);
    pump_c c = fresh_state();
    next_step(c, 0.0f, 0.1f);
    rule_con rc;
    pump_group_con_t& pg = rc.pump_group_con(1);
    pg.is_wsel_reactivate.fill(true);
    pg.is_pg_all_on = true;
    rc.is_ps_all_off = true;
    pump_q_rule_beg(job, 50.0f, p, c, rc);
    EXPECT_FALSE(c.grp_c(1).pump(1).is_on_new);
    EXPECT_FALSE(pg.is_wsel_reactivate(1));
    EXPECT_EQ(c.grp_c(1).num_on, 0.0f);

    rc.is_ps_all_off = false;
    pump_q_rule_beg(job, 50.0f, p, c, rc);
    EXPECT_TRUE(c.grp_c(1).pump(2).is_on_new);
    EXPECT_EQ(c.grp_c(1).num_on, 2.0f);
}

// Result records: a negative station flow is booked as inflow of the inlet storage area and
// outflow of the outlet one; the slot words only in an unsteady run.
TEST(PumpStations, ResultRecordsAndStorageBookings) {
    mod_qvx_best::store_qvx_a.allocate(2);
    for (int s = 1; s <= 2; ++s) mod_qvx_best::store_qvx_a(s) = store_qvx{};
    mod_qvx_best::store_qvx_a(1).num_slot = 3;
    mod_qvx_best::store_qvx_a(2).num_slot = 3;
    pump_i p = station(1, 10.0f, 8.0f);
    p.is_sa_in = p.is_sa_out = true;
    p.use_in = 1;
    p.use_out = 2;
    p.loc_out = 7;
    p.ncon_in = 2;
    p.ncon_out = 3;
    pump_c c = fresh_state();
    c.grp_c(1).pump(1).frac_on = 0.5f;
    pump_o o;
    o.q = -40.0f;
    o.num_grp = 1;
    o.wsel_in = 11.0f;
    o.wsel_out = 12.0f;
    o.dq_dzin = 2.0f;
    o.grp(1).q = -40.0f;
    o.grp(1).num_on = 1;
    o.grp(1).pump(1).q = -40.0f;
    ibc_qvx ib;
    pump_qvx pr;
    job_c job;  // steady: no slot words
    pump_qvx_pack(job, ib, pr, p, c, o, 10.5f);
    EXPECT_EQ(mod_qvx_best::store_qvx_a(1).flow_in, 40.0f);
    EXPECT_EQ(mod_qvx_best::store_qvx_a(2).flow_out, 40.0f);
    EXPECT_EQ(mod_qvx_best::store_qvx_a(1).slot_flow(2), 0.0f);
    job.is_unsteady = true;
    pump_qvx_pack(job, ib, pr, p, c, o, 10.5f);
    EXPECT_EQ(mod_qvx_best::store_qvx_a(1).slot_flow(2), -40.0f);
    EXPECT_EQ(mod_qvx_best::store_qvx_a(2).slot_flow(3), -40.0f);
    EXPECT_EQ(pr.flow, -40.0f);
    EXPECT_EQ(pr.stage_reference, 10.5f);
    EXPECT_EQ(pr.group_pumps_on(1), 1);
    EXPECT_EQ(pr.pump_on(1, 1), 0.5f);
    EXPECT_EQ(ib.stage_hw, 11.0f);
    EXPECT_EQ(ib.stage_tw, 12.0f);
    EXPECT_EQ(ib.flow, -40.0f);
    EXPECT_EQ(ib.dflow_dstage_hw, 2.0f);
}

// Steady convergence control: a settled flow leaves `finished` alone; rising flows at two
// successive passes switch to damping 0.3 Qp + 0.7 Q at pass 4 but not at pass 6 (a multiple
// of 3 above 5); an unsettled flow on the last pass raises the warning.
TEST(PumpStations, SteadyConvergenceControl) {
    pump_i p = station(1, 10.0f, 8.0f);
    p.q_tol_ratio = 0.01f;
    {
        pump_c c = fresh_state();
        c.q_hi = 0.0f;
        c.q = 100.0f;
        c.q_prev = 100.0f;
        bool finished = true, warn = false;
        pump_q_con(p, c, true, 1, finished, warn);
        EXPECT_TRUE(finished);
        EXPECT_FALSE(warn);
    }
    for (int trial : {4, 6}) {
        pump_c c = fresh_state();
        c.q_hi = 0.0f;
        c.q_lo = 50.0f;  // a bracket from earlier passes below the rising flows
        c.n_rise = 1;
        c.q = 120.0f;
        c.q_prev = 100.0f;
        bool finished = true, warn = false;
        pump_q_con(p, c, true, trial, finished, warn);
        EXPECT_FALSE(finished);
        EXPECT_TRUE(warn);
        EXPECT_EQ(c.n_rise, 2);
        EXPECT_EQ(c.n_fall, 0);
        EXPECT_EQ(c.q_hi, 100.0f);
        EXPECT_EQ(c.q_lo, 50.0f);
        // Damped (trial 4) or not (trial 6); then Q > L sends the flow to the bracket's middle.
        EXPECT_NEAR(c.q, 75.0f, 1e-4f) << "trial " << trial;
    }
}
