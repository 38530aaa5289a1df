// Gate openings of a lateral structure for desired flows: one-group searches against the gate
// equation with the head at mid-opening (closed form), the trial order of the searches, the
// all-groups scan opening upward and closing downward, the relative tolerance taken on |T|
// (also for a needed flow of the other sign and for T = 0), the rate-limited hand-over, the
// trial's field updates, the rule routine's order and its per-segment arrays left as they
// were, and one search through the lateral gate kernels checked against the gate equations.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numeric>
#include <utility>
#include <vector>

#include "core/markers.h"
#include "state/gates_breaches.h"
#include "state/mod_time.h"
#include "state/profile_results.h"
#include "state/step_clock.h"
#include "structures/gate_flow.h"
#include "structures/lateral_gate_rules.h"
#include "test_util.h"

namespace wep {
namespace {

constexpr float g2 = 64.348f;  // 2g (ft/s2)

// Gate equation with the head taken at mid-opening: Q = Cd W a sqrt(2g (H - a/2)),
// Cd 0.6, W 5 ft, H 10 ft; increasing on 0 .. 6 ft.
float sluice_q(float a) { return 0.6f * 5.0f * a * std::sqrt(g2 * (10.0f - 0.5f * a)); }

// A structure of n gate groups on four segments whose group k passes flow[k](opening). Every
// one-group evaluation adds its flow into segment k mod 4 of the per-segment arrays, as the
// gate kernels do, writes it into the group's result and is logged.
class GateRules : public ::testing::Test {
protected:
    lw_calc c;
    lw_out lo;
    std::vector<lw_gate_group> groups;
    std::vector<std::function<float(float)>> flow;
    float elmin_gate = undefined, elmin = undefined;
    std::vector<std::pair<int, float>> trials;  // (group, opening) of every one-group evaluation
    int n_all = 0, n_sum = 0;
    float keep_dt = 0.0f;
    step_clock clock;  // the step the found openings move over

    void SetUp() override {
        keep_dt = mod_time::time_delta;
        mod_time::time_delta = 0.1f;  // 6 minutes
        clock.dt_hours = 0.1f;
        lw_layout l;
        l.sta = {0.0f, 10.0f, 20.0f, 30.0f, 40.0f};
        c.size_for(l);
        // Flows of the components computed before the rules: 30 cfs in all.
        c.q_sta = {10.0f, 5.0f, 10.0f, 5.0f};
        c.q_sta_hw = c.q_sta;
        c.q_sta_tw = {-10.0f, -5.0f, -10.0f, -5.0f};
        c.q_weir_sta = c.q_sta;
        c.ws_sta_hw = {110.0f, 110.0f, 110.0f, 110.0f, 110.0f};
        c.ws_sta_tw = {101.0f, 101.0f, 101.0f, 101.0f, 101.0f};
        c.is_gate_flow = true;
        mod_un_data::gate_con_a.allocate(4);
        mod_profile::gate_num_prof_a.allocate(1, 4);
        for (int k = 1; k <= 4; ++k) mod_profile::gate_num_prof_a(1, k) = 2;
    }
    void TearDown() override {
        mod_un_data::gate_con_a.deallocate();
        mod_profile::gate_num_prof_a.deallocate();
        mod_time::time_delta = keep_dt;
    }

    // n groups with flows f, control records 1 .. n without rate limits (opening 0 .. 6).
    void make(std::vector<std::function<float(float)>> f, std::vector<float> open) {
        flow = std::move(f);
        groups.assign(flow.size(), lw_gate_group{});
        lo.gate_o.assign(flow.size(), lw_gate_out{});
        for (std::size_t k = 0; k < flow.size(); ++k) {
            gate_i& g = groups[k].g;
            g.opening = open[k];
            g.invert = 100.0f;
            g.num_open = 2;
            g.is_open = open[k] > 0.0f;
            g.gate_no = static_cast<int32_t>(k + 1);
            g.gate_con_pt = static_cast<int32_t>(k + 1);
            gate_con& cn = con(static_cast<int>(k));
            cn.opening = cn.opening_prev = open[k];
            cn.opening_max = 6.0f;
            cn.opening_min = 0.0f;
            cn.rate_open = cn.rate_close = undefined;
            cn.flow_tol = 0.001f;
            lo.gate_o[k].q = flow[k](open[k]);
        }
    }
    static gate_con& con(int ig) { return mod_un_data::gate_con_a(ig + 1); }

    float eval(int ig, bool is_logged) {
        const auto k = static_cast<std::size_t>(ig);
        const float q = flow[k](groups[k].g.opening);
        if (is_logged) trials.emplace_back(ig, groups[k].g.opening);
        lo.gate_o[k].q = q;
        const std::size_t s = k % 4;
        c.q_sta[s] += q;
        c.q_sta_hw[s] += q;
        c.q_gate_sta_hw[s] += q;
        c.q_sta_tw[s] -= q;
        c.q_gate_sta_tw[s] += q;
        return q;
    }
    lw_rule_eval ev() {
        return lw_rule_eval{groups,
                            c,
                            lo,
                            elmin_gate,
                            elmin,
                            105.0f,
                            clock,
                            [this](int ig) { return eval(ig, true); },
                            [this] {
                                ++n_all;
                                if (!c.is_gate_flow) {
                                    lo.gate_o[0].q = undefined;  // as the gate kernels mark no gate flow
                                    return;
                                }
                                for (int k = 0; k < static_cast<int>(groups.size()); ++k) eval(k, false);
                            },
                            [this] {
                                ++n_sum;
                                c.q_total = std::accumulate(c.q_sta.begin(), c.q_sta.end(), 0.0f) + c.q_remote_us;
                            }};
    }
    float open_of(int ig) const { return groups[static_cast<std::size_t>(ig)].g.opening; }
    float flow_of(int ig) const { return flow[static_cast<std::size_t>(ig)](open_of(ig)); }
    int trials_of(int ig) const {
        int n = 0;
        for (const auto& t : trials) n += t.first == ig;
        return n;
    }
};

// One group reaches its desired flow within its tolerance, in either flow direction; the found
// opening is the desired opening and, without rate limits, the set opening.
TEST_F(GateRules, OneGroupReachesTheDesiredFlowWithinItsTolerance) {
    struct Case {
        float q_desired, tol, sign;
    };
    for (const Case k : {Case{50.0f, 0.001f, 1.0f}, Case{150.0f, 0.001f, 1.0f}, Case{300.0f, 0.01f, 1.0f},
                         Case{370.0f, 0.0001f, 1.0f}, Case{-150.0f, 0.001f, -1.0f}, Case{-20.0f, 0.001f, -1.0f}}) {
        SCOPED_TRACE(k.q_desired);
        make({[s = k.sign](float a) { return s * sluice_q(a); }}, {1.0f});
        con(0).flow_tol = k.tol;
        auto e = ev();
        wl_un2_rule_q_desired_g(e, 0, con(0), k.q_desired);
        EXPECT_LE(std::fabs(k.sign * sluice_q(con(0).opening_target) - k.q_desired), k.tol * std::fabs(k.q_desired));
        EXPECT_EQ(con(0).opening, con(0).opening_target);
        EXPECT_EQ(open_of(0), con(0).opening);
        EXPECT_FALSE(con(0).is_target_off);
        EXPECT_LE(trials_of(0), 53);
    }
}

// Trial order: full opening, minimum opening, start-of-step opening, then the loop; on a flow
// linear in the opening the first loop trial interpolates between the start-of-step opening
// and the bracket end beyond the target and hits it.
TEST_F(GateRules, FirstLoopTrialInterpolatesFromTheStartOfStepOpening) {
    make({[](float a) { return 10.0f * a; }}, {1.0f});
    auto e = ev();
    wl_un2_rule_q_desired_g(e, 0, con(0), 35.0f);
    const std::vector<std::pair<int, float>> want = {{0, 6.0f}, {0, 0.0f}, {0, 1.0f}, {0, 3.5f}};
    EXPECT_EQ(trials, want);
    EXPECT_FLOAT_EQ(open_of(0), 3.5f);
}

// Above what the full opening passes: the desired opening is the maximum, reached at the
// opening rate (0.5 ft/min over 6 minutes from 1 ft); at or below what the minimum opening
// passes: the desired opening is the start-of-step one and the set opening stays.
TEST_F(GateRules, OneGroupBeyondItsRangeAndTheRateLimitedHandOver) {
    make({sluice_q}, {1.0f});
    con(0).rate_open = 0.5f;
    auto e = ev();
    wl_un2_rule_q_desired_g(e, 0, con(0), 1000.0f);
    EXPECT_EQ(trials.size(), 1u);
    EXPECT_EQ(con(0).opening_target, 6.0f);
    EXPECT_FLOAT_EQ(con(0).opening, 4.0f);
    EXPECT_FLOAT_EQ(open_of(0), 4.0f);
    EXPECT_TRUE(con(0).is_target_off);

    make({sluice_q}, {2.0f});
    con(0).opening = 2.5f;  // moved earlier in the step
    trials.clear();
    auto e2 = ev();
    wl_un2_rule_q_desired_g(e2, 0, con(0), 0.0f);
    EXPECT_EQ(trials.size(), 3u);  // maximum, minimum, start of step: no loop
    EXPECT_EQ(con(0).opening_target, 2.0f);
    EXPECT_EQ(con(0).opening, 2.5f);
    EXPECT_EQ(open_of(0), 2.5f);
}

// A trial opens the group, moves the sill of a group opened from the top, takes the gates
// open from the profile table and only ever lowers the lowest elevations; a zero opening of a
// group that does not count as open at zero changes nothing but the opening.
TEST_F(GateRules, TrialEvaluationSetsTheGroup) {
    make({sluice_q, sluice_q}, {0.0f, 0.0f});
    gate_i& g = groups[1].g;
    g.is_overflow = true;
    g.top_elev = 108.0f;
    g.invert = 108.0f;
    g.num_open = 1;
    mod_profile::gate_num_prof_a(1, 2) = 3;
    c.is_gate_flow = false;
    auto e = ev();
    wl_un2_rule_q_gate(e, 1, 0.0f);
    EXPECT_FALSE(g.is_open);
    EXPECT_EQ(g.invert, 108.0f);
    EXPECT_EQ(g.num_open, 1);
    EXPECT_EQ(elmin_gate, undefined);
    EXPECT_TRUE(c.is_gate_flow);
    wl_un2_rule_q_gate(e, 1, 3.0f);
    EXPECT_TRUE(g.is_open);
    EXPECT_EQ(g.invert, 105.0f);
    EXPECT_EQ(g.num_open, 3);
    EXPECT_EQ(elmin_gate, 105.0f);
    EXPECT_EQ(c.el_gate_min, 105.0f);
    EXPECT_EQ(elmin, 105.0f);  // the crest (105) and the gates
    wl_un2_rule_q_gate(e, 1, 1.0f);
    EXPECT_EQ(g.invert, 107.0f);
    EXPECT_EQ(elmin_gate, 105.0f);  // never raised
    g.is_open_top = true;           // counts as open at zero
    wl_un2_rule_q_gate(e, 1, 0.0f);
    EXPECT_EQ(g.invert, 108.0f);
    wl_un2_rule_q_gate(e, 0, 2.0f);
    EXPECT_EQ(elmin_gate, 100.0f);
    EXPECT_EQ(elmin, 100.0f);
}

// Opening: group 1 fully open, group 2 searched for the rest, group 3 untouched; closing:
// group 3 to its minimum, group 2 searched, group 1 kept; beyond everything fully open: no
// search.
TEST_F(GateRules, AllGroupsOpenUpwardAndCloseDownward) {
    make({sluice_q, sluice_q, sluice_q}, {0.5f, 0.5f, 0.5f});
    auto e = ev();
    const float q_open = sluice_q(6.0f) + 150.0f + sluice_q(0.5f);  // group 3 keeps its flow
    wl_un2_rule_q_desired(1, 3, e, q_open);
    EXPECT_EQ(n_all, 1);
    EXPECT_EQ(trials[0], std::make_pair(0, 6.0f));
    EXPECT_EQ(trials[1], std::make_pair(1, 6.0f));
    EXPECT_EQ(trials_of(2), 0);
    EXPECT_EQ(open_of(0), 6.0f);
    EXPECT_EQ(open_of(2), 0.5f);
    EXPECT_LE(std::fabs(flow_of(1) - 150.0f), 0.001f * 150.0f);

    make({sluice_q, sluice_q, sluice_q}, {4.0f, 4.0f, 4.0f});
    trials.clear();
    auto e2 = ev();
    const float q_close = sluice_q(4.0f) + 100.0f;  // group 3 shut, group 2 at 100 cfs
    wl_un2_rule_q_desired(1, 3, e2, q_close);
    EXPECT_EQ(trials[0], std::make_pair(2, 0.0f));
    EXPECT_EQ(trials[1], std::make_pair(1, 0.0f));
    EXPECT_EQ(trials_of(0), 0);
    EXPECT_EQ(open_of(2), 0.0f);
    EXPECT_EQ(open_of(0), 4.0f);
    EXPECT_LE(std::fabs(flow_of(1) - 100.0f), 0.001f * 100.0f);

    make({sluice_q, sluice_q, sluice_q}, {1.0f, 1.0f, 1.0f});
    trials.clear();
    auto e3 = ev();
    wl_un2_rule_q_desired(1, 3, e3, 5000.0f);
    EXPECT_EQ(trials.size(), 3u);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(con(k).opening_target, 6.0f);
        EXPECT_EQ(open_of(k), 6.0f);
    }
}

// All groups closed: the gate results are marked undefined and count as no flow, so the
// first group is searched for the desired sum instead of every group being opened fully.
TEST_F(GateRules, AllGroupsClosedStartFromNoFlow) {
    make({sluice_q, sluice_q}, {0.0f, 0.0f});
    c.is_gate_flow = false;
    auto e = ev();
    wl_un2_rule_q_desired(1, 2, e, 100.0f);
    EXPECT_LE(std::fabs(flow_of(0) - 100.0f), 0.001f * 100.0f);
    EXPECT_EQ(open_of(1), 0.0f);
}

// The flow still needed from the searched group can have the other sign than the desired sum;
// the tolerance is relative to its size, so the search does not stop after one trial.
TEST_F(GateRules, NeededFlowOfTheOtherSignIsSearchedToTolerance) {
    make({[](float) { return 100.0f; }, [](float a) { return a * a - 80.0f; }}, {1.0f, 10.0f});
    con(1).opening_max = 10.0f;
    auto e = ev();
    wl_un2_rule_q_desired(1, 2, e, 50.0f);  // group 2 must pass -50
    EXPECT_LE(std::fabs(flow_of(1) + 50.0f), 0.001f * 50.0f);
    EXPECT_GT(trials_of(1), 2);
    EXPECT_EQ(open_of(0), 1.0f);
}

// A needed flow of 0 converges on an exact hit (no 0/0): the group closed at its minimum ends
// the search after one loop trial.
TEST_F(GateRules, ZeroNeededFlowEndsOnAnExactHit) {
    make({[](float a) { return 10.0f * a; }, [](float a) { return 10.0f * a; }}, {3.0f, 2.0f});
    auto e = ev();
    wl_un2_rule_q_desired(1, 2, e, 30.0f);  // group 1 alone passes 30
    EXPECT_EQ(trials_of(1), 2);             // the minimum, then one loop trial
    EXPECT_EQ(open_of(1), 0.0f);
    EXPECT_EQ(open_of(0), 3.0f);
}

// A group opened from the top ends with its sill where the rate-limited opening puts it.
TEST_F(GateRules, HandOverMovesTheSillOfAGroupOpenedFromTheTop) {
    make({sluice_q}, {1.0f});
    gate_i& g = groups[0].g;
    g.is_overflow = true;
    g.top_elev = 106.0f;
    g.invert = 105.0f;
    con(0).rate_open = 0.25f;  // 1.5 ft over the step
    auto e = ev();
    wl_un2_rule_q_desired_g(e, 0, con(0), 200.0f);
    EXPECT_FLOAT_EQ(con(0).opening, 2.5f);
    EXPECT_FLOAT_EQ(open_of(0), 2.5f);
    EXPECT_FLOAT_EQ(g.invert, 103.5f);
}

// The rule routine: only the switched groups are searched, in ascending order, each with its
// own control record and desired flow; no switch changes nothing.
TEST_F(GateRules, RuleSearchesTheSwitchedGroupsInOrder) {
    make({sluice_q, sluice_q, sluice_q}, {1.0f, 1.0f, 1.0f});
    con(1).flow_tol = 0.0001f;
    rule_con rc;
    lw_cell_state saved;
    auto e = ev();
    wl_un2_rule(e, rc, saved);
    EXPECT_TRUE(trials.empty());
    EXPECT_EQ(n_sum, 0);

    rc.gate_group_rule(2).is_q_gate_desired = true;
    rc.gate_group_rule(2).q_gate_desired = 120.0f;
    wl_un2_rule(e, rc, saved);
    ASSERT_FALSE(trials.empty());
    EXPECT_EQ(trials_of(1), static_cast<int>(trials.size()));
    EXPECT_LE(std::fabs(flow_of(1) - 120.0f), 0.0001f * 120.0f);

    trials.clear();
    rc.gate_group_rule(2).is_q_gate_desired = false;
    rc.gate_group_rule(3).is_q_gate_desired = true;
    rc.gate_group_rule(3).q_gate_desired = 60.0f;
    rc.gate_group_rule(1).is_q_gate_desired = true;
    rc.gate_group_rule(1).q_gate_desired = 80.0f;
    wl_un2_rule(e, rc, saved);
    EXPECT_EQ(trials.front().first, 0);
    EXPECT_EQ(trials.back().first, 2);
    EXPECT_LE(std::fabs(flow_of(0) - 80.0f), 0.001f * 80.0f);
    EXPECT_LE(std::fabs(flow_of(2) - 60.0f), 0.001f * 60.0f);
}

// Desired total: the gates together are asked for the desired total less the flows of the
// other components (30 cfs), also after group searches whose trials went into the arrays;
// the per-segment arrays end as they entered, the total holds the sum made before the search.
TEST_F(GateRules, DesiredTotalLessTheOtherFlowsAndTheArraysKept) {
    struct Case {
        bool is_group;
        float q_desired;
    };
    for (const Case k : {Case{false, 100.0f}, Case{true, 100.0f}, Case{false, 400.0f}, Case{true, 250.0f}}) {
        SCOPED_TRACE(k.q_desired);
        make({sluice_q, sluice_q}, {1.0f, 1.0f});
        const std::vector<float> q_sta = c.q_sta, q_sta_tw = c.q_sta_tw, q_gate_hw = c.q_gate_sta_hw;
        rule_con rc;
        rc.is_lw_q_total_desired = true;
        rc.lw_q_total_desired = k.q_desired;
        if (k.is_group) {
            rc.gate_group_rule(1).is_q_gate_desired = true;
            rc.gate_group_rule(1).q_gate_desired = 40.0f;
        }
        lw_cell_state saved;
        auto e = ev();
        wl_un2_rule(e, rc, saved);
        EXPECT_EQ(n_sum, 1);
        EXPECT_FLOAT_EQ(c.q_total, 30.0f);
        EXPECT_LE(std::fabs(flow_of(0) + flow_of(1) - (k.q_desired - 30.0f)), 0.001f * (k.q_desired - 30.0f));
        EXPECT_EQ(c.q_sta, q_sta);
        EXPECT_EQ(c.q_sta_tw, q_sta_tw);
        EXPECT_EQ(c.q_gate_sta_hw, q_gate_hw);
        n_sum = 0;
        trials.clear();
    }
}

// Without gate groups a desired total has no effect.
TEST_F(GateRules, DesiredTotalWithoutGateGroups) {
    make({}, {});
    rule_con rc;
    rc.is_lw_q_total_desired = true;
    rc.lw_q_total_desired = 100.0f;
    lw_cell_state saved;
    auto e = ev();
    wl_un2_rule(e, rc, saved);
    EXPECT_EQ(n_sum, 0);
    EXPECT_EQ(n_all, 0);
}

// Through the lateral gate kernels: two sluice gates of one group at stations 5 and 25 under a
// headwater rising along the stationing; the found opening passes the desired flow by the gate
// equations at the two gates' stages, and the rule leaves the per-segment arrays as they were.
TEST(LateralGateRules, SearchThroughTheGateKernels) {
    const float keep_dt = mod_time::time_delta;
    mod_time::time_delta = 0.1f;
    mod_un_data::gate_con_a.allocate(1);
    lw_layout l;
    l.sta = {0.0f, 10.0f, 20.0f, 30.0f};
    l.hw_cell = {0, 1, 2};
    l.tw_cell = {0, 0, 0};
    l.hw_sta = {0.0f, 10.0f, 20.0f, 30.0f};
    l.tw_sta = {0.0f, 30.0f};
    lw_calc c;
    c.size_for(l);
    c.ws_sta_hw = {104.0f, 105.0f, 106.0f, 107.0f};
    c.ws_sta_tw = {101.0f, 101.0f, 101.0f, 101.0f};
    c.q_weir_sta = c.q_sta = c.q_sta_hw = {1.0f, 2.0f, 3.0f};
    c.is_gate_flow = true;
    lw_out lo;
    lw_opening_env env;
    std::vector<lw_gate_group> groups(1);
    gate_i& g = groups[0].g;
    g.width = 4.0f;
    g.height = 6.0f;
    g.opening = 0.5f;
    g.invert = 100.0f;
    g.top_elev = 106.0f;
    g.coef_discharge = 0.6f;
    g.coef_orifice = 0.8f;
    g.opening_exp = 1.0f;
    g.head_exp = 0.5f;
    g.coef_weir = 3.0f;
    g.num_open = 2;
    g.gate_con_pt = 1;
    g.is_open = true;
    groups[0].sta_hw[0] = groups[0].sta_tw[0] = 5.0f;
    groups[0].sta_hw[1] = groups[0].sta_tw[1] = 25.0f;
    gate_con& cn = mod_un_data::gate_con_a(1);
    cn.opening = cn.opening_prev = 0.5f;
    cn.opening_max = 3.0f;
    cn.opening_min = 0.0f;
    cn.rate_open = cn.rate_close = undefined;
    cn.flow_tol = 0.001f;
    auto by_hand = [&](float a) {
        gate_i one = g;
        one.opening = a;
        one.num_open = 1;
        return wi_gate2(true, 104.5f, 0.0f, 104.5f, 101.0f, 101.0f, one).q +
               wi_gate2(true, 106.5f, 0.0f, 106.5f, 101.0f, 101.0f, one).q;
    };
    const float q_desired = 0.6f * by_hand(3.0f);
    float elmin_gate = 100.0f, elmin = 100.0f;
    rule_con rc;
    rc.gate_group_rule(1).is_q_gate_desired = true;
    rc.gate_group_rule(1).q_gate_desired = q_desired;
    const std::vector<float> q_sta = c.q_sta, q_sta_tw = c.q_sta_tw, d_hw = c.dqdz_hw_sta;
    step_clock clock;
    clock.dt_hours = 0.1f;
    lw_rule_eval e = lw_rule_eval_of(l, c, lo, env, groups, 107.0f, nullptr, elmin_gate, elmin, undefined, clock);
    lw_cell_state saved;
    wl_un2_rule(e, rc, saved);
    EXPECT_LE(std::fabs(by_hand(g.opening) - q_desired), 0.001f * q_desired);
    EXPECT_GT(g.opening, 0.5f);
    EXPECT_EQ(c.q_sta, q_sta);
    EXPECT_EQ(c.q_sta_tw, q_sta_tw);
    EXPECT_EQ(c.dqdz_hw_sta, d_hw);
    mod_un_data::gate_con_a.deallocate();
    mod_time::time_delta = keep_dt;
}

}  // namespace
}  // namespace wep
