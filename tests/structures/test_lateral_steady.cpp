// A lateral structure in the steady profile: the flow assumed trial by trial (rule table,
// unit start, bracket overrides), the reach-flow limits with the net-total rebalance, the
// old-river diversion, the convergence test, the lines along the stationing, and a lateral
// weir to a storage area carried through steady trials to the weir-equation flow at the
// stage it leaves in the reach.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "structures/lateral_start.h"
#include "structures/lateral_steady.h"
#include "test_util.h"

namespace wep {
namespace {

// Three segments fed by one headwater cell, tailwater a storage area.
lw_layout three_segments() {
    lw_layout l;
    l.sta = {0.0f, 10.0f, 20.0f, 30.0f};
    l.hw_cell = {0, 0, 0};
    l.tw_cell = {0, 0, 0};
    l.hw_sta = {0.0f, 30.0f};
    l.tw_sta = {0.0f, 30.0f};
    return l;
}

void set_flows(lw_calc& c, std::vector<float> q) {
    c.q_sta = c.q_sta_hw = q;
    for (float& x : q) x = -x;
    c.q_sta_tw = q;
}

float total(const std::vector<float>& v) {
    float t = 0.0f;
    for (float x : v) t += x;
    return t;
}

// The proposed flow of each trial (no override: the bracket holds it).
TEST(LateralSteadyTrials, ProposedFlowByTrial) {
    struct Case {
        int trial, trial_max;
        float q_init;
        bool is_avg;
        float expect;
    } cases[] = {
        {1, 20, 0.0f, false, 60.0f},     // min(0.7 P + 0.3 T, 0.1 F) = min(114, 60)
        {1, 20, 80.0f, false, 81.0f},    // 0.95 q_init + 0.05 T
        {2, 20, 0.0f, false, 110.0f},    // min(0.5 P + 0.5 T, 0.2 F)
        {2, 20, 80.0f, false, 82.0f},    // 0.9 q_init + 0.1 T
        {3, 20, 0.0f, false, 110.0f},    // min(110, 300)
        {3, 20, 3.4e38f, false, 110.0f}, // an undefined initial flow is not usable
        {3, 20, 80.0f, false, 86.0f},    // 0.7 q_init + 0.3 T
        {4, 20, 80.0f, false, 105.0f},   // bracket midpoint
        {5, 20, 0.0f, false, 106.0f},    // min(0.3 P + 0.7 T, 0.9 F)
        {5, 20, 0.0f, true, 105.0f},     // midpoint asked for
        {5, 7, 0.0f, false, 105.0f},     // midpoint near the trial limit
        {7, 20, 0.0f, false, 107.5f},    // 0.25 (P + T + hi + lo)
        {0, 20, 0.0f, false, 106.0f},    // before the first trial: the rule of trial 5
    };
    const lw_layout l = three_segments();
    for (const Case& k : cases) {
        lw_calc c;
        c.size_for(l);
        set_flows(c, {40.0f, 40.0f, 20.0f});  // T = 100
        c.q_hi = 160.0f;
        c.q_lo = 50.0f;
        lw_trial_in in;
        in.n_trial = k.trial;
        in.n_trial_max = k.trial_max;
        in.q_init = k.q_init;
        in.is_avg_ws = k.is_avg;
        in.flow = 600.0f;
        lw_q_con_norm(in, c, 100.0f, 120.0f, 100.0f);  // T = 100, P = 120
        EXPECT_REL(c.q_total, k.expect, 1e-5) << "trial " << k.trial << " q_init " << k.q_init;
        EXPECT_REL(c.q_sta[0] / c.q_sta[2], 2.0f, 1e-5);  // the distribution keeps its shape
        EXPECT_REL(total(c.q_sta_tw), -c.q_total, 1e-5);
    }
}

TEST(LateralSteadyTrials, UnitStartAndOverrides) {
    const lw_layout l = three_segments();
    lw_trial_in in;
    in.n_trial = 1;
    in.flow = 600.0f;
    lw_calc c;
    c.size_for(l);
    c.q_hi = 600.0f;
    c.q_lo = -1200.0f;
    // Nothing flowed yet: the proposed flow goes evenly into every segment.
    EXPECT_EQ(lw_q_con_norm(in, c, 0.0f, 50.0f, 0.0f), 3.0f);
    EXPECT_EQ(c.q_sta, std::vector<float>(3, 35.0f / 3.0f));
    // A proposal of no flow leaves every segment empty.
    set_flows(c, {0.0f, 0.005f, 0.0f});
    lw_q_con_norm(in, c, 0.005f, -10.0f, 0.0f);
    EXPECT_EQ(total(c.q_sta), 0.0f);
    // A proposal outside the bracket takes its midpoint.
    set_flows(c, {40.0f, 40.0f, 20.0f});
    c.q_hi = 50.0f;
    c.q_lo = 30.0f;
    lw_q_con_norm(in, c, 100.0f, 120.0f, 100.0f);
    EXPECT_REL(c.q_total, 40.0f, 1e-5);
    // Three trials in a row above the bracket assume its top.
    set_flows(c, {40.0f, 40.0f, 20.0f});
    c.n_above = 3;
    lw_q_con_norm(in, c, 100.0f, 120.0f, 100.0f);
    EXPECT_REL(c.q_total, 50.0f, 1e-5);
    // Eight in a row: the top moves to the mean of the last three totals.
    set_flows(c, {40.0f, 40.0f, 20.0f});
    c.n_above = 8;
    c.q_hist = {90.0f, 60.0f, 30.0f, 0.0f};
    lw_q_con_norm(in, c, 100.0f, 120.0f, 100.0f);
    EXPECT_REL(c.q_hi, 60.0f, 1e-6);
    EXPECT_REL(c.q_total, 60.0f, 1e-5);
}

// The headwater reach can give only what it carries above its minimum; the returns to the
// headwater give up the outflow the limits removed.
TEST(LateralSteadyTrials, ReachLimitsAndNetRebalance) {
    struct Case {
        std::vector<float> q;
        float q_nsec;
        std::vector<float> expect;
    } cases[] = {
        {{6.0f, 2.0f, -3.0f}, 4.0f, {3.0f, 0.0f, 0.0f}},          // 5 cut, returns of 3 given up
        {{11.0f, 2.0f, -8.0f}, 9.0f, {8.0f, 0.0f, -3.0f}},        // 5 cut, returns scaled by 3/8
        {{2.0f, 2.0f, 1.0f}, 100.0f, {2.0f, 2.0f, 1.0f}},         // plenty: nothing changes
    };
    const lw_layout l = three_segments();
    const std::vector<float> node_flow = {1000.0f}, q_nsec_delta = {0.0f};
    const std::vector<int32_t> sta_node = {1, 1, 1, 1};
    for (const Case& k : cases) {
        const std::vector<float> q_nsec = {k.q_nsec};
        lw_calc c;
        c.size_for(l);
        set_flows(c, k.q);
        c.q_total = c.q_assumed = total(k.q);  // this trial agreed with its assumption
        c.q_sta_assumed = k.q;
        c.q_hi = c.q_lo = c.q_total;
        lw_trial_in in;
        in.n_trial = 4;
        in.n_trial_max = 20;
        in.flow = 1000.0f;
        in.hw_node1 = 1;
        in.sta_hw_node = sta_node;
        in.reach = {node_flow, q_nsec, q_nsec_delta};
        lw_out lo;
        lw_q_con(in, l, c, lo);
        for (std::size_t i = 0; i < 3; ++i) EXPECT_ABS(c.q_sta[i], k.expect[i], 1e-5) << i;
        EXPECT_ABS(c.q_total, total(k.expect), 1e-5);
        EXPECT_ABS(c.hw_cell_q[0], total(k.expect), 1e-5);
        EXPECT_EQ(c.q_hist[0], total(k.q));
    }
}

// A later headwater section adds its flow change to what the following segments may take.
TEST(LateralSteadyTrials, NewSectionAddsItsFlow) {
    const lw_layout l = three_segments();
    const std::vector<float> node_flow = {1000.0f, 1000.0f}, q_nsec = {11.0f, 0.0f}, delta = {0.0f, 6.0f};
    const std::vector<int32_t> sta_node = {1, 1, 1, 2};
    lw_calc c;
    c.size_for(l);
    set_flows(c, {8.0f, 8.0f, 8.0f});
    c.q_total = c.q_assumed = 24.0f;
    c.q_hi = c.q_lo = 24.0f;
    lw_trial_in in;
    in.n_trial = 4;
    in.flow = 1000.0f;
    in.hw_node1 = 1;
    in.sta_hw_node = sta_node;
    in.reach = {node_flow, q_nsec, delta};
    lw_out lo;
    lw_q_con(in, l, c, lo);
    // 10 above the minimum of 1: 8, then 2; the next section adds 6 less its own minimum.
    EXPECT_ABS(c.q_sta[0], 8.0f, 1e-5);
    EXPECT_ABS(c.q_sta[1], 2.0f, 1e-5);
    EXPECT_ABS(c.q_sta[2], 6.0f, 1e-5);
}

TEST(LateralSteadyTrials, OldRiverDiversion) {
    struct Case {
        float frac, q_main, q_recv, expect;
    } cases[] = {
        {0.25f, 700.0f, 100.0f, 100.0f},
        {0.25f, 700.0f, 300.0f, 0.0f},
        {1.0f, 700.0f, 100.0f, 490.0f},
    };
    const lw_layout l = [] {
        lw_layout x = three_segments();
        x.hw_sta = {0.0f, 15.0f, 30.0f};
        x.hw_cell = {0, 1, 1};
        return x;
    }();
    for (const Case& k : cases) {
        const std::vector<float> node_flow = {k.q_main, k.q_recv};
        lw_old_river o;
        o.frac = k.frac;
        o.is_share = true;
        o.ns_main_us = 1;
        o.ns_recv_us = 2;
        lw_calc c;
        c.size_for(l);
        lw_q_old_river(false, 1, o, {node_flow, {}, {}}, c);
        EXPECT_REL(c.q_sta[1], k.expect, 1e-6);
        EXPECT_REL(c.hw_cell_q[1], k.expect, 1e-6);
        EXPECT_REL(c.q_sta_tw[1], -k.expect, 1e-6);
        EXPECT_EQ(c.q_sta[0], 0.0f);
    }
    // Post-processing: the profile's value as it is, also negative; a given flow otherwise.
    const std::vector<float> prof = {5.0f, -7.0f};
    lw_old_river o;
    o.q_prof = prof;
    o.q_given = -3.0f;
    lw_calc c;
    c.size_for(l);
    lw_q_old_river(true, 2, o, {}, c);
    EXPECT_EQ(c.q_sta[1], -7.0f);
    lw_q_old_river(false, 2, o, {}, c);
    EXPECT_EQ(c.q_sta[1], 0.0f);
}

TEST(LateralSteadyTrials, ConvergenceTest) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_TRUE(lw_q_converged(100.0f, 99.5f, 1.0f));
    EXPECT_FALSE(lw_q_converged(100.0f, 98.0f, 1.0f));
    EXPECT_TRUE(lw_q_converged(0.0f, 0.0f, 0.0f));    // no flow: only an exact match
    EXPECT_FALSE(lw_q_converged(0.0f, 0.1f, 0.0f));
    EXPECT_FALSE(lw_q_converged(nan, 1.0f, 1.0f));    // not a number never converges
    EXPECT_FALSE(lw_q_converged(1.0f, nan, 1.0f));
    EXPECT_FALSE(lw_q_converged(1.0f, 1.0f, nan));
}

// Lines of the headwater sections laid on the segments, and the station values: a station at a
// section takes the section's value and the line of the interval that starts there.
TEST(LateralSteadyBeg, LinesAndStationValues) {
    lw_layout l;
    l.sta = {0.0f, 5.0f, 10.0f, 20.0f};
    l.hw_cell = {0, 0, 1};
    l.tw_cell = {0, 0, 0};
    l.hw_sta = {0.0f, 10.0f, 20.0f};
    l.tw_sta = {0.0f, 20.0f};
    l.is_tw_reach = true;
    lw_calc c;
    c.size_for(l);
    c.elmin_all = 100.0f;
    c.q_total = 12.0f;
    c.q_sta = {1.0f, 2.0f, 3.0f};
    lw_sides s;
    s.hw_ws = {105.0f, 104.0f, 104.0f};
    s.hw_eg = {105.5f, 104.5f, 106.0f};
    s.tw_ws = {98.0f, 97.0f};
    s.tw_eg = {98.1f, 97.1f};
    s.is_ws_head = true;
    s.is_tw_avg = true;
    s.tw_frac = 0.25f;
    lw_out lo;
    std::vector<lw_seg_lines> lines;
    const float eg_max = lw_q_beg(s, l, c, lo, lines);
    EXPECT_EQ(eg_max, 105.0f);
    EXPECT_EQ(c.q_assumed, 12.0f);
    EXPECT_EQ(c.q_sta_assumed, (std::vector<float>{1.0f, 2.0f, 3.0f}));
    EXPECT_EQ(c.q_sta, std::vector<float>(3, 0.0f));
    EXPECT_EQ(c.q_total, 0.0f);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_ABS(lines[0].ws_hw.a, -0.1f, 1e-6);
    EXPECT_ABS(lines[1].ws_hw.at(5.0f), 104.5f, 1e-4);
    EXPECT_EQ(lines[2].ws_hw.a, 0.0f);  // the station at 10 starts the second interval
    EXPECT_ABS(lines[2].eg_hw.a, 0.15f, 1e-6);
    EXPECT_EQ(c.ws_sta_hw[2], 104.0f);
    EXPECT_ABS(c.ws_sta_hw[1], 104.5f, 1e-4);
    // One tailwater level weighted between its two sections.
    EXPECT_ABS(lines[0].ws_tw.c, 97.25f, 1e-4);
    EXPECT_EQ(lines[0].ws_tw.a, 0.0f);
    EXPECT_ABS(c.ws_sta_tw[3], 97.25f, 1e-4);
}

// A lateral weir (flat crest at 100 over 100 ft, C = 3) takes flow out of a reach into a
// storage area. The stage at the weir follows the flow left in the reach below it:
// z = 100 + 0.001 Q_below with Q_below = 1000 - the flow the structure takes. Carried through
// the steady trials with its outflow taken from the reach flows, the structure settles within
// its 1 % tolerance at the closed-form answer q = 300 (z - 100)^1.5, and the reach below loses
// exactly what the headwater cells give.
TEST(LateralSteadyNode, WeirToStorageAreaConverges) {
    const float q0 = 1000.0f;
    lw_layout l;
    l.sta = {0.0f, 50.0f, 100.0f};
    l.hw_cell = {0, 0};
    l.tw_cell = {0, 0};
    l.hw_sta = {0.0f, 100.0f};
    l.tw_sta = {0.0f, 100.0f};
    lw_calc c;
    c.size_for(l);
    lw_out lo;
    const std::vector<float> cs = {0.0f, 100.0f}, ce = {100.0f, 100.0f};
    const std::vector<lw_line> crest = {{0.0f, 100.0f}};

    lw_start_in st;
    st.npr = 1;
    st.flow = q0;
    st.wcrest_sta = cs;
    st.wcrest_el = ce;
    lw_start_out so;
    lw_beg(st, l, c, so);

    weir_i w{};
    w.coef = 3.0f;
    lw_steady_in in;
    in.is_q_con = true;
    in.q_tol_rel = 0.01f;
    in.weir_rec = &w;
    in.weir.wcrest_sta = cs;
    in.weir.wcrest_el = ce;
    in.weir.crest = crest;
    in.weir.weir_coef = 3.0f;
    in.weir.elmin_weir = 100.0f;
    in.sides.tw = lw_sides::kind::storage;
    in.sides.tw_stage = 90.0f;
    in.sides.is_ws_head = true;
    in.pack.is_tw_area = true;
    in.trial.n_trial_max = 20;
    in.trial.flow = q0;
    in.trial.hw_node1 = 1;
    const std::vector<int32_t> sta_node = {1, 1, 1};
    const std::vector<float> node_flow = {q0}, q_nsec = {q0}, delta = {0.0f};
    in.trial.sta_hw_node = sta_node;
    in.trial.reach = {node_flow, q_nsec, delta};
    job_c jc{};
    l_weir_qvx r, best;

    float z = 0.0f, q_below = q0;
    bool finished = false;
    int trial = 0;
    while (!finished && trial < 20) {
        ++trial;
        q_below = q0 - total(c.hw_cell_q);  // the network takes the structure's flow out
        z = 100.0f + 0.001f * q_below;
        in.sides.hw_ws = {z, z};
        in.sides.hw_eg = {z, z};
        in.trial.n_trial = trial;
        in.is_final = trial == 20;
        in.q_hw_us = q0;
        const lw_steady_out out = lw_q_all(jc, in, l, c, lo, r, best);
        finished = out.is_finished;
        EXPECT_FALSE(out.warn_99);
    }
    ASSERT_TRUE(finished) << "trials: " << trial;
    // The closed form at the stage of the last trial and the fixed point of the whole.
    const float q_weir = r.flow_total;
    EXPECT_REL(q_weir, 300.0 * std::pow(z - 100.0, 1.5), 1e-3);
    double a = 0.0, b = q0;
    for (int k = 0; k < 100; ++k) {
        const double m = 0.5 * (a + b);
        ((300.0 * std::pow(0.001 * (q0 - m), 1.5) - m) > 0.0 ? a : b) = m;
    }
    EXPECT_REL(q_weir, a, 0.01);
    // The reach below carries the upstream flow less the structure's.
    EXPECT_REL(q_below, q0 - q_weir, 0.01 * q_weir / (q0 - q_weir));
    EXPECT_REL(total(c.hw_cell_q), c.q_total, 1e-5);
    EXPECT_EQ(r.flow_weir, q_weir);
}

// A structure that has not agreed by the last trial raises warning 99; a total that is not a
// number never agrees.
TEST(LateralSteadyNode, NotConvergedInTheLastTrial) {
    lw_layout l = three_segments();
    lw_calc c;
    c.size_for(l);
    c.q_total = 50.0f;  // what the previous trial computed
    lw_out lo;
    lw_steady_in in;
    in.sides.hw = lw_sides::kind::storage;
    in.sides.hw_stage = 101.0f;
    in.sides.tw = lw_sides::kind::storage;
    in.sides.tw_stage = 90.0f;
    float q_component = 10.0f;
    in.components = [&](float, const std::vector<lw_seg_lines>&) {
        c.q_sta[0] = c.q_sta_hw[0] = q_component;
        c.q_sta_tw[0] = -q_component;
    };
    job_c jc{};
    l_weir_qvx r, best;
    in.is_final = false;
    lw_steady_out out = lw_q_all(jc, in, l, c, lo, r, best);
    EXPECT_FALSE(out.is_finished);
    EXPECT_FALSE(out.warn_99);
    EXPECT_EQ(out.q, 10.0f);
    in.is_final = true;
    out = lw_q_all(jc, in, l, c, lo, r, best);  // 10 again: agrees
    EXPECT_TRUE(out.is_finished);
    q_component = std::numeric_limits<float>::quiet_NaN();
    out = lw_q_all(jc, in, l, c, lo, r, best);
    EXPECT_FALSE(out.is_finished);
    EXPECT_TRUE(out.warn_99);
}

}  // namespace
}  // namespace wep
