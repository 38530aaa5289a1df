// Critical stage of a network cross section from its property table: a rectangular channel
// (truth: the closed form yc = (Q^2 / (g b^2))^(1/3) and dyc/dQ = 2 yc / (3 Q)), and a channel
// whose flow spreads over a wide shallow floodplain, where the flow is supercritical again
// just above the floodplain's edge: the lowest critical stage, in the channel, is the one taken
// (truth: the channel's closed form below the edge). The critical condition about a stage
// near the floodplain's edge, where the lowest critical stage leaps with the flow (truth: the
// critical flow sqrt(g A^3 / T) of the section's own shape). The normal stage of a bed slope
// and the Froude number there, in the channel (truth: Manning's normal depth) and across the
// floodplain's leap (truth: the slope that conveys the flow at a chosen depth). A rectangular
// channel whose table's first point lies 0.4 ft above the invert, at flows whose critical
// depth lies below that point (truth: the closed form, which the table's area, linear in the
// depth there, follows, with the area's rate of change as the width; the lookup's top width,
// scaled from none at the invert, gives a wedge's: its closed form).
#include <gtest/gtest.h>

#include <cmath>

#include "network/reach_end_control.h"
#include "network/reach_fixture.h"
#include "state/mod_data.h"
#include "state/network_unknowns.h"
#include "state/topology.h"
#include "state/xs_tables.h"

using namespace wep;

namespace {

constexpr float zmin = 100.0f;
constexpr float dz = 0.02f;  // table rows every 0.02 ft from 0.02 ft above the invert
constexpr int rows = 1000;   // up to 20 ft

// A rectangular channel of width b (the reach fixture's table); with a floodplain, `plain` ft
// wide beyond it from depth `edge` on (the floodplain's own depth y - edge).
void fill(cvar_xs& t, float b, float plain, float edge) {
    test::channel_table(t, test::trapezoid{b, 0.0, 0.035}, zmin, dz, rows);
    for (int k = 1; k <= rows; ++k) {
        const float y = dz * static_cast<float>(k);
        const float yo = y > edge ? y - edge : 0.0f;
        t.area_ob(k) = plain * yo;
        t.conv_ob(k) = 10.0f * yo * plain;
        if (yo > 0.0f) t.top_width(k) += plain;
    }
    if (plain > 0.0f) t.elv = zmin + edge;
}

class ReachEndControl : public ::testing::Test {
protected:
    void SetUp() override {
        mod_cxs::ncs = 3;
        mod_cxs::is_xs_tab = false;
        mod_cxs::cxs_alloc(3);
        mod_tepo::alloc_node2ics(3);
        for (int32_t i = 1; i <= 3; ++i) mod_tepo::ics2node(i) = i;
        mod_data::cvar_xs_a.allocate(3);
        fill(mod_data::cvar_xs_a(1), 20.0f, 0.0f, 1.0e9f);
        fill(mod_data::cvar_xs_a(2), 20.0f, 2000.0f, 3.0f);
        test::channel_table(mod_data::cvar_xs_a(3), test::trapezoid{50.0, 0.0, 0.03}, zmin, 0.4f, 50);
        mod_misc::mod_misc_alloc(3);
        mod_misc::is_unstable = false;
        mod_misc::is_iter_unstable = false;
        mod_data::gravity = 32.174f;
    }
};

TEST_F(ReachEndControl, RectangularChannelGivesTheClosedForm) {
    const double g = 32.174, b = 20.0;
    for (float q : {10.0f, 100.0f, 400.0f, 1500.0f}) {
        SCOPED_TRACE(q);
        const critical_stage_result r = critical_stage(mod_data::cvar_xs_a(1), 1, q);
        ASSERT_TRUE(r.is_found);
        const double yc = std::cbrt(static_cast<double>(q) * q / (g * b * b));
        EXPECT_NEAR(r.z - zmin, yc, 1e-3);
        EXPECT_NEAR(r.dz_dq, 2.0 * yc / (3.0 * q), 2e-3 * yc / q);
        // a flow against the reach: the same depth, the slope of the flow's sign
        const critical_stage_result neg = critical_stage(mod_data::cvar_xs_a(1), 1, -q);
        EXPECT_FLOAT_EQ(neg.z, r.z);
        EXPECT_FLOAT_EQ(neg.dz_dq, -r.dz_dq);
    }
    EXPECT_FALSE(critical_stage(mod_data::cvar_xs_a(1), 1, 0.0f).is_found);
    EXPECT_FALSE(critical_stage(mod_data::cvar_xs_a(1), 1, 1.0e7f).is_found) << "above the table";
}

TEST_F(ReachEndControl, ShallowFlowBelowTheTablesFirstPointGivesTheClosedForm) {
    const double g = 32.174, b = 50.0;
    // critical depths from 0.013 ft to 0.79 ft: below the first point (0.4 ft) but the last
    for (float q : {1.0f, 2.5f, 5.0f, 10.0f, 40.0f, 200.0f}) {
        SCOPED_TRACE(q);
        const critical_stage_result r = critical_stage(mod_data::cvar_xs_a(3), 3, q, shallow_width::area_slope);
        ASSERT_TRUE(r.is_found);
        const double yc = std::cbrt(static_cast<double>(q) * q / (g * b * b));
        EXPECT_NEAR(r.z - zmin, yc, 2e-4);
        EXPECT_NEAR(r.dz_dq, 2.0 * yc / (3.0 * q), 1e-2 * yc / q);
        // the lookup's own top width, from none at the invert to b at the first point: the
        // wedge's critical depth below that point (Q^2 b y / h = g (b y)^3, h = 0.4 ft), the
        // same above it
        const critical_stage_result wedge = critical_stage(mod_data::cvar_xs_a(3), 3, q);
        ASSERT_TRUE(wedge.is_found);
        const double yw = yc < 0.4 ? static_cast<double>(q) / (b * std::sqrt(g * 0.4)) : yc;
        EXPECT_NEAR(wedge.z - zmin, yw, 2e-4);
    }
}

TEST_F(ReachEndControl, WideFloodplainKeepsTheChannelsCriticalStage) {
    // 400 cfs: the channel's critical depth is 1.46 ft, below the floodplain's edge at 3 ft,
    // and just above the edge the shallow floodplain carries the flow supercritically again.
    const double g = 32.174, b = 20.0, q = 400.0;
    const double yc = std::cbrt(q * q / (g * b * b));
    const double y = 3.01, a = b * y + 2000.0 * (y - 3.0), top = b + 2000.0;
    ASSERT_GT(q * q * top, g * a * a * a) << "the case needs a supercritical band above the edge";
    const critical_stage_result r = critical_stage(mod_data::cvar_xs_a(2), 2, static_cast<float>(q));
    ASSERT_TRUE(r.is_found);
    EXPECT_NEAR(r.z - zmin, yc, 1e-3);
}

// The condition as the rows take it, theta (w dZ - dz_dq dQ) = z - z_now: the flow it drives
// the section to at its stage now, z_now + (q - Q) dz_dq = z.
double condition_flow(const critical_stage_result& r, float q, float z_now) {
    return q - (static_cast<double>(r.z) - z_now) / r.dz_dq;
}

TEST_F(ReachEndControl, CriticalConditionAcrossTheFloodplainsLeap) {
    const double g = 32.174, b = 20.0, plain = 2000.0, edge = 3.0;
    const auto area = [&](double y) { return b * y + (y > edge ? plain * (y - edge) : 0.0); };
    const auto qc = [&](double y) {
        const double a = area(y), top = b + (y > edge ? plain : 0.0);
        return std::sqrt(g * a * a * a / top);
    };
    const double q_peak = qc(edge);  // 589.5 cfs: the most the channel passes critically
    const cvar_xs& t = mod_data::cvar_xs_a(2);
    struct Case {
        double y_now, q;
        bool on_leap;   // the stage lies where the critical flow has fallen below its peak
        double q_cond;  // the flow the condition drives the section to (0: the critical stage kept)
    };
    for (const Case& c : {Case{3.05, 700.0, true, q_peak}, Case{3.05, 400.0, true, q_peak},
                          Case{2.5, 700.0, false, qc(2.5)}, Case{4.0, 500.0, false, qc(4.0)},
                          Case{1.2, 400.0, false, 0.0}, Case{5.0, 20000.0, false, 0.0}}) {
        SCOPED_TRACE(testing::Message() << "depth " << c.y_now << ", " << c.q << " cfs");
        const float q = static_cast<float>(c.q), z_now = zmin + static_cast<float>(c.y_now);
        const critical_stage_result zc = critical_stage(t, 2, q);
        ASSERT_TRUE(zc.is_found);
        const critical_stage_result r = critical_condition(t, 2, q, z_now, zc);
        if (c.q_cond == 0.0) {  // no leap between the stage now and the critical stage
            EXPECT_EQ(r.z, zc.z);
            EXPECT_EQ(r.dz_dq, zc.dz_dq);
            EXPECT_EQ(r.stage_weight, 1.0f);
            continue;
        }
        EXPECT_EQ(r.stage_weight, c.on_leap ? 0.0f : 1.0f);
        // on the leap within the change of the critical flow over one table row (the table
        // samples the peak at its last row below the edge), elsewhere within 0.5 %
        const double tol = c.on_leap ? 1.5 * q_peak * dz / edge : 5e-3 * c.q_cond;
        EXPECT_NEAR(condition_flow(r, q, z_now), c.q_cond, tol);
        if (!c.on_leap) {  // d(critical flow)/dz of the stage now: 3 g A^2 / (2 Qc)
            const double a = area(c.y_now);
            EXPECT_NEAR(1.0 / r.dz_dq, 3.0 * g * a * a / (2.0 * c.q_cond), 1e-2 / r.dz_dq);
        }
    }
    // the leap lies at the floodplain's edge: the critical stage of a flow just above the peak
    // lies above it, that of a flow just below it in the channel
    EXPECT_LT(critical_stage(t, 2, static_cast<float>(0.99 * q_peak)).z - zmin, edge);
    EXPECT_GT(critical_stage(t, 2, static_cast<float>(1.01 * q_peak)).z - zmin, edge + 0.05);
}

// The condition in the flow's form wherever the stage lies in the table: it drives the section
// to M(y), the largest critical flow of the depths up to y (truth: sqrt(g A^3 / T) of the
// section's own shape: the channel's below the edge, its peak over the leap, the floodplain's
// above it), whether or not the leap lies between the stage and the flow's critical stage; and
// at the critical stage of a flow away from the leap it asks for that flow, as the stage form
// does, so that a row holding the flow form through a step solves the same equation.
TEST_F(ReachEndControl, CriticalFlowConditionHoldsTheFlowsFormAwayFromTheLeap) {
    const double g = 32.174, b = 20.0, plain = 2000.0, edge = 3.0;
    const auto qc = [&](double y) {
        const double a = b * y + (y > edge ? plain * (y - edge) : 0.0), top = b + (y > edge ? plain : 0.0);
        return std::sqrt(g * a * a * a / top);
    };
    const double q_peak = qc(edge);
    const cvar_xs& t = mod_data::cvar_xs_a(2);
    struct Case {
        double y_now, q;
        double m;       // M(y_now)
        bool on_leap;   // M is flat there: the condition holds the flow alone
        bool same;      // the leap lies between: critical_condition gives the same
    };
    for (const Case& c : {Case{1.2, 400.0, qc(1.2), false, false}, Case{2.5, 300.0, qc(2.5), false, false},
                          Case{2.5, 700.0, qc(2.5), false, true}, Case{3.05, 400.0, q_peak, true, true},
                          Case{3.05, 650.0, q_peak, true, true}, Case{3.5, 5000.0, qc(3.5), false, false},
                          Case{4.0, 500.0, qc(4.0), false, true}}) {
        SCOPED_TRACE(testing::Message() << "depth " << c.y_now << ", " << c.q << " cfs");
        const float q = static_cast<float>(c.q), z_now = zmin + static_cast<float>(c.y_now);
        const critical_stage_result zc = critical_stage(t, 2, q);
        ASSERT_TRUE(zc.is_found);
        const critical_stage_result r = critical_flow_condition(t, 2, q, z_now, zc);
        EXPECT_TRUE(r.is_flow_form);
        EXPECT_EQ(r.stage_weight, c.on_leap ? 0.0f : 1.0f);
        const double tol = c.on_leap ? 1.5 * q_peak * dz / edge : 5e-3 * c.m;
        EXPECT_NEAR(condition_flow(r, q, z_now), c.m, tol);
        const critical_stage_result f = critical_condition(t, 2, q, z_now, zc);
        EXPECT_EQ(f.is_flow_form, c.same);
        if (c.same) {
            EXPECT_EQ(f.z, r.z);
            EXPECT_EQ(f.dz_dq, r.dz_dq);
        }
    }
    // at the critical stage of a flow in the channel or over the floodplain beyond the leap,
    // the flow's form asks for that flow (0.5 %: the table's rows)
    for (const double q : {150.0, 450.0, 3000.0, 12000.0}) {
        const critical_stage_result zc = critical_stage(t, 2, static_cast<float>(q));
        ASSERT_TRUE(zc.is_found);
        const critical_stage_result r = critical_flow_condition(t, 2, static_cast<float>(q), zc.z, zc);
        EXPECT_NEAR(condition_flow(r, static_cast<float>(q), zc.z), q, 5e-3 * q) << q << " cfs";
    }
    // below the table or without flow: the critical stage itself
    const critical_stage_result zc = critical_stage(t, 2, 400.0f);
    EXPECT_FALSE(critical_flow_condition(t, 2, 400.0f, zmin - 1.0f, zc).is_flow_form);
    EXPECT_FALSE(critical_flow_condition(t, 2, 0.0f, zmin + 1.0f, zc).is_flow_form);
}

// The condition held through a step: once an iteration of the step has taken the flow form,
// the step's later iterations keep it at stages where critical_condition alone would give the
// stage form (truth: the first iteration's form; the flow form computed at the later stage,
// critical_flow_condition), and its stage weight is 1 on the leap too, where
// critical_condition's is 0: a weight 0 there fixes the flow and leaves the stage free, and
// the iterations walk the stage off the leap; a new step chooses afresh.
TEST_F(ReachEndControl, HeldConditionKeepsTheFlowFormThroughAStep) {
    const cvar_xs& t = mod_data::cvar_xs_a(2);
    struct Iter {
        double y_now, q;
    };
    struct Case {
        Iter first, later;  // the step's first iteration, a later one
        bool first_flow;    // the first iteration takes the flow form
    };
    // on the leap (alone weight 0) then below it, where alone it is the stage form; on the leap
    // then above it (alone the stage form); the leap between (weight 1) then on it (alone
    // weight 0); the stage form first (no leap between), then on the leap: taken there
    for (const Case& c : {Case{{3.05, 400.0}, {2.5, 300.0}, true}, Case{{3.05, 400.0}, {4.0, 500.0}, true},
                          Case{{2.5, 700.0}, {3.05, 650.0}, true}, Case{{1.2, 400.0}, {3.05, 400.0}, false}}) {
        SCOPED_TRACE(testing::Message() << "depth " << c.first.y_now << " then " << c.later.y_now);
        critical_form_hold hold;
        const auto at = [&](const Iter& it, double step_end) {
            const float q = static_cast<float>(it.q), z_now = zmin + static_cast<float>(it.y_now);
            return held_critical_condition(t, 2, q, z_now, critical_stage(t, 2, q), step_end, hold);
        };
        const auto alone_at = [&](const Iter& it) {
            const float q = static_cast<float>(it.q), z_now = zmin + static_cast<float>(it.y_now);
            return critical_condition(t, 2, q, z_now, critical_stage(t, 2, q));
        };
        // the first iteration: critical_condition's form and row, the weight 1
        const critical_stage_result r0 = at(c.first, 60.0), a0 = alone_at(c.first);
        EXPECT_EQ(r0.is_flow_form, c.first_flow);
        EXPECT_EQ(a0.is_flow_form, c.first_flow);
        EXPECT_EQ(r0.z, a0.z);
        EXPECT_EQ(r0.dz_dq, a0.dz_dq);
        EXPECT_EQ(r0.stage_weight, 1.0f);
        const critical_stage_result r = at(c.later, 60.0);
        const float q = static_cast<float>(c.later.q), z_now = zmin + static_cast<float>(c.later.y_now);
        const critical_stage_result zc = critical_stage(t, 2, q);
        const critical_stage_result alone = alone_at(c.later);
        const critical_stage_result flow = critical_flow_condition(t, 2, q, z_now, zc);
        EXPECT_TRUE(r.is_flow_form);
        EXPECT_EQ(r.stage_weight, 1.0f);
        EXPECT_EQ(r.z, flow.z);
        EXPECT_EQ(r.dz_dq, flow.dz_dq);
        // the next step chooses by its own first iteration: critical_condition's form and row
        const critical_stage_result n = at(c.later, 120.0);
        EXPECT_EQ(n.is_flow_form, alone.is_flow_form);
        EXPECT_EQ(n.z, alone.z);
        EXPECT_EQ(n.dz_dq, alone.dz_dq);
        EXPECT_EQ(n.stage_weight, 1.0f);
    }
    // the weight the leap's row had alone, which the held row replaces
    const float q = 400.0f, z_on = zmin + 3.05f;
    EXPECT_EQ(critical_condition(t, 2, q, z_on, critical_stage(t, 2, q)).stage_weight, 0.0f);
}


// The lowest critical stage from a chosen stage up, over the channel with the 2000 ft
// floodplain from 3 ft: 400 cfs is critical in the channel at 2.32 ft, subcritical from there to
// the floodplain's edge and supercritical again just above it, critical once more where
// A^3 = Q^2 (20 + 2000) / g over the floodplain (truth: the closed forms of both shapes).
TEST_F(ReachEndControl, CriticalStageAboveAStageTakesTheLowestRootFromThere) {
    const double g = 32.174, q = 400.0, b = 20.0, plain = 2000.0, edge = 3.0;
    const cvar_xs& t = mod_data::cvar_xs_a(2);
    const double y_channel = std::cbrt(q * q / (g * b * b));
    const double a_plain = std::cbrt(q * q * (b + plain) / g);
    const double y_plain = edge + (a_plain - b * edge) / (b + plain);
    ASSERT_LT(y_channel, edge);
    // from the invert and from a stage under the channel's root: the channel's root
    for (const float from : {-1.0e30f, zmin + 1.0f}) {
        const critical_stage_result r = critical_stage_above(t, 2, static_cast<float>(q), from);
        ASSERT_TRUE(r.is_found);
        EXPECT_NEAR(r.z - zmin, y_channel, 1e-3);
        EXPECT_EQ(r.z, critical_stage(t, 2, static_cast<float>(q)).z);
    }
    // from just above the edge: the floodplain's root
    const critical_stage_result r = critical_stage_above(t, 2, static_cast<float>(q), zmin + 3.01f);
    ASSERT_TRUE(r.is_found);
    EXPECT_NEAR(r.z - zmin, y_plain, 1e-3);
    // from a stage where the flow is subcritical: the root lies below it, none is found
    EXPECT_FALSE(critical_stage_above(t, 2, static_cast<float>(q), zmin + 2.6f).is_found);
}

}  // namespace

