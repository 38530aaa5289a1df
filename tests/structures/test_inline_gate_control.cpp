// Inline gates for a desired total flow (free sluice flow is linear in the opening, so the
// openings that pass a flow are known by hand) and the rule limits with their derivatives.
#include <gtest/gtest.h>

#include <cmath>

#include "state/gates_breaches.h"
#include "state/mod_data.h"
#include "state/mod_time.h"
#include "state/step_clock.h"
#include "structures/inline_gate_control.h"
#include "structures/inline_fixture.h"
#include "test_util.h"

namespace wep {
namespace {

// Checks two calls on one inline structure: the gate control that turns a desired total flow into
// openings, and the rule check that turns the separate opening flows into a limited total with its
// stage derivatives. The fixture sets stages, gate groups and their control records, partly in
// module-level state, which the gate control updates. The flow tests then compare the openings
// left in the structure, while the rule test fills in the flows itself and compares the total and
// slopes.
constexpr float g2 = 64.348f;

class InlineGateControl : public ::testing::Test {
protected:
    void SetUp() override {
        mod_data::grav_2 = g2;
        mod_time::time_delta = 0.1f;  // 6 minutes
        mod_un_data::gate_con_a.allocate(2);
        iw.num_gate = 2;
        iw.is_gate_flow = true;
        for (int k = 1; k <= 2; ++k) {
            gate_i& g = iw.gate(k);
            g = test::sluice_group();
            g.opening = 1.0f;
            // Links group k to control record k; both are numbered from 1.
            g.gate_con_pt = k;
            gate_con& c = mod_un_data::gate_con_a(k);
            c.opening_prev = 1.0f;
            c.opening_max = 4.0f;
            c.opening_min = 0.0f;
            // Practically unlimited speed, so only the flow and the opening limits decide the
            // result unless a test lowers a rate.
            c.rate_open = c.rate_close = 3.4e38f;
            c.flow_tol = 0.0001f;
        }
        // With 6 ft of depth the sill is at 100, so a tailwater of 99 leaves the gates in free
        // flow. Energy equals water surface, so there is no velocity head.
        fc.ws_hw = fc.eg_hw = 106.0f;
        fc.ws_tw = fc.eg_tw = 99.0f;
    }
    // Free sluice flow of one group per foot of opening at a depth of 6 ft.
    static float k_per_ft() { return std::sqrt(g2) * 0.6f * 10.0f * std::sqrt(6.0f); }
    i_weir_i iw;
    iw_flow_c fc;
    iw_flow_o o;
};

TEST_F(InlineGateControl, DesiredFlowSetsTheGroups) {
    // About 117.9 cfs per foot of opening.
    const float k = k_per_ft();
    struct Case {
        const char* what;
        float qd, q_weir, q_add;
        float open1, open2;
    };
    // The gates must pass what weir and additional flow leave over. In the second case that is
    // 3.5k + 50 - 30 - 20 = 3.5k; group 2 stays at 1 ft, so group 1 needs 2.5 ft.
    const Case cases[] = {
        {"weir and outlets pass it: minimum", 100.0f, 80.0f, 30.0f, 0.0f, 0.0f},
        {"group 1 brackets on opening", 3.5f * k + 50.0f, 30.0f, 20.0f, 2.5f, 1.0f},
        {"more than all gates pass: maximum", 100.0f * k, 0.0f, 0.0f, 4.0f, 4.0f},
        {"group 1 brackets on closing", 0.5f * k, 0.0f, 0.0f, 0.5f, 0.0f},
    };
    for (const Case& c : cases) {
        // The previous case moved the gates, so the openings must go back to 1 ft before each
        // case.
        SetUp();
        gate_eval_sums s;
        wi_un_get_q_desired(iw, c.qd, fc, o, c.q_weir, c.q_add, s, step_clock_of_step());
        EXPECT_NEAR(iw.gate(1).opening, c.open1, 1e-3) << c.what;
        EXPECT_NEAR(iw.gate(2).opening, c.open2, 1e-3) << c.what;
        // The control record must carry the same opening as the structure, hence the exact
        // comparison.
        EXPECT_EQ(mod_un_data::gate_con_a(1).opening, iw.gate(1).opening) << c.what;
    }
}

// An under-flow gate lifted more than 1.2 times the depth above its sill starts its closing
// move at 1.2 times the depth: depth 3, from 3.6, 0.1 ft/min over 6 minutes.
TEST_F(InlineGateControl, ClosingStartsWhereTheGateTouchesTheWater) {
    iw.num_gate = 1;
    iw.gate(1).opening = 4.0f;
    gate_con& c = mod_un_data::gate_con_a(1);
    c.opening_prev = 4.0f;
    c.rate_close = 0.1f;
    fc.ws_hw = fc.eg_hw = 103.0f;
    gate_eval_sums s;
    // A flow of 1 cfs needs almost no opening, so the closing rate governs: 3.6 - 0.1 x 6 = 3.0.
    // Starting from the previous opening of 4.0 would give 3.4.
    wi_un_get_q_desired(iw, 1.0f, fc, o, 0.0f, 0.0f, s, step_clock_of_step());
    EXPECT_NEAR(iw.gate(1).opening, 3.0f, 1e-5);
}

// Rule limits on a structure with weir flow 100 (head 2, submergence 0.5), gate flow 200 in
// one group, culverts 50, pipe 10.
TEST_F(InlineGateControl, RuleLimits) {
    iw.num_gate = 1;
    o.gate(1).q = 200.0f;
    o.gate(1).dq_up = 20.0f;
    o.gate(1).dq_dn = -5.0f;
    o.gate(1).is_dq_dn_valid = true;
    weir_flow_o wo;
    wo.q = 100.0f;
    wo.depth_avg = 2.0f;
    wo.subm = 0.5f;
    struct Case {
        const char* what;
        // A plain function pointer, so the setup lambdas cannot capture anything.
        void (*setup)(inline_rule_limits&, weir_flow_o&);
        float total, dq_up, dq_dn;
        bool valid;
    };
    // The weir slope is 1.5 x 100 / 2 = 75, added to the passed-in 1.0 and 0.5. Gate slopes join
    // only under group rules, and a flow held at a limit loses its slope: the group maximum cuts
    // 200 to 150, giving 310 and dropping the 20. A fixed or capped total has zero slopes.
    // Submergence 0.8 makes the downstream slope invalid unless the weir flow itself is capped.
    const Case cases[] = {
        {"no rule values", [](inline_rule_limits&, weir_flow_o&) {}, 360.0f, 75.0f + 1.0f, 0.5f, true},
        {"group rules act on the gates",
         [](inline_rule_limits& r, weir_flow_o&) { r.is_gate = true; }, 360.0f, 20.0f + 75.0f + 1.0f, -4.5f, true},
        {"group maximum", [](inline_rule_limits& r, weir_flow_o&) {
             r.is_gate = true;
             r.gate(1).is_q_max = true;
             r.gate(1).q_max = 150.0f;
         }, 310.0f, 75.0f + 1.0f, 0.5f, true},
        {"total fixed", [](inline_rule_limits& r, weir_flow_o&) {
             r.is_q_set = true;
             r.q_set = 123.0f;
         }, 123.0f, 0.0f, 0.0f, true},
        {"total maximum not binding", [](inline_rule_limits& r, weir_flow_o&) {
             r.is_q_max = true;
             r.q_max = 1000.0f;
         }, 360.0f, 76.0f, 0.5f, true},
        {"total maximum binding", [](inline_rule_limits& r, weir_flow_o&) {
             r.is_q_max = true;
             r.q_max = 300.0f;
         }, 300.0f, 0.0f, 0.0f, true},
        {"submerged weir", [](inline_rule_limits&, weir_flow_o& w) { w.subm = 0.8f; }, 360.0f, 76.0f, 0.5f, false},
        {"submerged weir with a weir rule", [](inline_rule_limits& r, weir_flow_o& w) {
             w.subm = 0.8f;
             r.is_q_weir_max = true;
             r.q_weir_max = 60.0f;
         }, 320.0f, 1.0f, 0.5f, true},
        {"additional flow", [](inline_rule_limits& r, weir_flow_o&) {
             r.is_q_add = true;
             r.q_add = 7.0f;
         }, 367.0f, 76.0f, 0.5f, true},
    };
    for (const Case& c : cases) {
        inline_rule_limits r;
        // A fresh copy keeps one case's submergence out of the next.
        weir_flow_o w = wo;
        c.setup(r, w);
        fc.q_w_sgn = 100.0f;
        fc.q_g_sgn = 200.0f;
        fc.q_clv_sgn = 50.0f;
        fc.q_p_sgn = 10.0f;
        const rule_check_result res = wi_un_get_q_rule_check(r, iw, fc, o, w, 1.0f, 0.5f, true);
        EXPECT_FLOAT_EQ(fc.q_total_sgn, c.total) << c.what;
        EXPECT_FLOAT_EQ(res.dq_up, c.dq_up) << c.what;
        EXPECT_FLOAT_EQ(res.dq_dn, c.dq_dn) << c.what;
        EXPECT_EQ(res.is_dq_dn_valid, c.valid) << c.what;
    }
}

}  // namespace
}  // namespace wep
