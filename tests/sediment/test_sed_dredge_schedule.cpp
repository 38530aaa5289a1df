// The dredging schedule of a sediment step, called step by step on hand-built events: a
// dated event without an end acts in exactly one step, a windowed event spreads its amount
// over its window (both ends of the window, and its end date reached with the fraction
// below 1), an end at or before the start makes one step, an undated event acts when the
// bed change has marked one of its entries, a negative start never acts, a region with left
// station >= right station is never dredged, a later event overrides an earlier one at a
// node. Truth: the states worked out by hand from the schedule's rules.
#include <gtest/gtest.h>

#include <vector>

#include "core/state_reset.h"
#include "state/mod_sed.h"
#include "state/mod_sed_loads.h"
#include "sediment/sed_step_init.h"
#include "test_util.h"

namespace wep {
namespace {

using namespace mod_sed;

// `num_event` events over nodes 1..4; event e has one dredged section at node `node_of[e]`
// with region 10..20, target elevation 5 and amount 100.
void events(const std::vector<int32_t>& node_of) {
    reset_run_state();
    const int32_t n = static_cast<int32_t>(node_of.size());
    is_dredge = true;
    ms_init_sed_dredge(n, 4);
    for (int32_t e = 1; e <= n; ++e) {
        sed_dredge& d = sed_dredge_a(e);
        d.is_dredge = true;
        d.num_time = 1;
        ms_init_sed_dredge_time(d, 1);
        d.node_a(1) = node_of[static_cast<std::size_t>(e - 1)];
        d.sta_l_a(1) = 10.0f;
        d.sta_r_a(1) = 20.0f;
        d.el_target_a(1) = 5.0f;
        d.amount_a(1) = 100.0f;
        sed_node_dredge& nd = sed_node_dredge_a(d.node_a(1));
        nd.num_event = std::max(nd.num_event, e);
        sed_node_dredge_ev& ev = nd.ev_a(e);
        ev.i_event = e;
        ev.amount_step = 100.0f;
    }
}

sed_node_dredge_ev& entry(int32_t node, int32_t e) { return sed_node_dredge_a(node).ev_a(e); }

// Steps of 1 h starting at hour t0; returns per step whether node `node` dredges event e.
std::vector<bool> fires(int32_t node, int32_t e, float t0, int steps, std::vector<float>* amounts = nullptr) {
    std::vector<bool> r;
    for (int s = 0; s < steps; ++s) {
        const float t = t0 + static_cast<float>(s);
        sed_dredge_schedule(t, t, 1.0f);
        const sed_node_dredge& nd = sed_node_dredge_a(node);
        const bool on = is_dredge_this_timestep && nd.is_dredge_now && nd.i_event_now == e && entry(node, e).is_now;
        r.push_back(on);
        if (amounts) {
            amounts->push_back(on ? entry(node, e).amount_step : 0.0f);
            // The cut removes what it was asked for.
            if (on) entry(node, e).amount_done += entry(node, e).amount_step;
        }
    }
    return r;
}

TEST(SedDredgeSchedule, OneShotEventActsInExactlyOneStep) {
    events({2});
    sed_dredge_a(1).time_start = 3.0f;  // no end date
    const std::vector<bool> f = fires(2, 1, 0.0f, 7);
    EXPECT_EQ(f, (std::vector<bool>{false, false, false, true, false, false, false}));
    EXPECT_TRUE(sed_dredge_a(1).is_done);
    EXPECT_TRUE(entry(2, 1).is_finished);
    EXPECT_EQ(entry(2, 1).sta_l, 10.0f);
    EXPECT_EQ(entry(2, 1).el_target, 5.0f);
    // The first step whose start is at or after the start time: starting at 2.5 h, the
    // step at 3.5 h.
    events({2});
    sed_dredge_a(1).time_start = 3.0f;
    EXPECT_EQ(fires(2, 1, 2.5f, 3), (std::vector<bool>{false, true, false}));
}

TEST(SedDredgeSchedule, NoStepDredgesWithoutDredgingOrBeforeTheRun) {
    // A negative start (before the run) is done from the input: never acts.
    events({1});
    sed_dredge_a(1).time_start = -2.0f;
    sed_dredge_a(1).is_done = true;
    EXPECT_EQ(fires(1, 1, 0.0f, 3), (std::vector<bool>(3, false)));
    // The region's left station at or right of its right station: never dredged.
    events({1});
    sed_dredge_a(1).sta_l_a(1) = 20.0f;
    EXPECT_EQ(fires(1, 1, 0.0f, 3), (std::vector<bool>(3, false)));
    // The run has no dredging.
    events({1});
    is_dredge = false;
    EXPECT_EQ(fires(1, 1, 0.0f, 2), (std::vector<bool>(2, false)));
}

// A window of n steps from hour 2 with an amount target: n / 1 h steps of one n-th of the
// amount each, the first at the window's start; none before, none after the window. With
// n = 10 the fraction 1/10 added ten times in single precision reaches 1 in the tenth step;
// with n = 12 it stays below 1 (0.99999988), so the event is done by its end date, in the
// step starting at hour 14, which removes what rounding left over.
TEST(SedDredgeSchedule, WindowedAmountSpreadOverItsWindow) {
    for (const int n : {10, 12}) {
        SCOPED_TRACE(n);
        events({3});
        sed_dredge& d = sed_dredge_a(1);
        d.time_start = 2.0f;
        d.time_end = 2.0f + static_cast<float>(n);
        d.is_time_end = true;
        d.is_amount_target = true;
        std::vector<float> a;
        const std::vector<bool> f = fires(3, 1, 0.0f, n + 6, &a);
        const int last = n == 10 ? 11 : 14;  // the step in which the event is done
        float sum = 0.0f;
        for (int s = 0; s < n + 6; ++s) {
            SCOPED_TRACE(s);
            EXPECT_EQ(f[static_cast<std::size_t>(s)], s >= 2 && s <= last);
            if (s >= 2 && s < 2 + n - 1) {
                EXPECT_REL(a[static_cast<std::size_t>(s)], 100.0f / n, 1e-4);
            }
            sum += a[static_cast<std::size_t>(s)];
        }
        EXPECT_REL(sum, 100.0f, 1e-5);  // the whole amount
        EXPECT_EQ(d.frac_done, 1.0f);
        EXPECT_TRUE(d.is_done);
        EXPECT_FALSE(d.is_active);
        EXPECT_TRUE(entry(3, 1).is_finished);
    }
}

// An elevation target over a window: every step of the window dredges (the cut lowers the
// elevation by the fraction done), and the fraction of the window grows by dt / length.
TEST(SedDredgeSchedule, WindowedElevationAtBothEndsOfItsWindow) {
    events({1});
    sed_dredge& d = sed_dredge_a(1);
    d.time_start = 0.0f;
    d.time_end = 4.0f;
    d.is_time_end = true;
    d.is_el_target = true;
    std::vector<float> frac;
    std::vector<bool> f;
    for (int s = 0; s < 6; ++s) {
        sed_dredge_schedule(static_cast<float>(s), static_cast<float>(s), 1.0f);
        f.push_back(is_dredge_this_timestep && sed_node_dredge_a(1).is_dredge_now && entry(1, 1).is_now);
        frac.push_back(d.frac_done);
    }
    EXPECT_EQ(f, (std::vector<bool>{true, true, true, true, false, false}));
    EXPECT_EQ(d.frac_step, 0.25f);
    const float want[] = {0.25f, 0.5f, 0.75f, 1.0f, 1.0f, 1.0f};
    for (int s = 0; s < 6; ++s) EXPECT_REL(frac[static_cast<std::size_t>(s)], want[s], 1e-6);
}

// An end at or before the start: the fraction of a step is 1, so the event acts in its
// first step and is done, like a one-shot event (no division by a zero or negative window).
TEST(SedDredgeSchedule, EndNotAfterStartActsOnce) {
    for (const float end : {3.0f, 1.0f}) {
        SCOPED_TRACE(end);
        events({4});
        sed_dredge& d = sed_dredge_a(1);
        d.time_start = 3.0f;
        d.time_end = end;
        d.is_time_end = true;
        d.is_amount_target = true;
        std::vector<float> a;
        EXPECT_EQ(fires(4, 1, 0.0f, 6, &a), (std::vector<bool>{false, false, false, true, false, false}));
        EXPECT_EQ(d.frac_step, 1.0f);
        EXPECT_EQ(a[3], 100.0f);
        EXPECT_TRUE(d.is_done);
    }
}

// An undated event acts when the bed change has marked any of its entries; all its nodes
// dredge then.
TEST(SedDredgeSchedule, TriggeredEventActsWhenMarked) {
    reset_run_state();
    is_dredge = true;
    ms_init_sed_dredge(1, 4);
    sed_dredge& d = sed_dredge_a(1);
    d.is_dredge = true;
    d.is_no_dates = true;
    d.num_time = 2;
    ms_init_sed_dredge_time(d, 2);
    for (int k = 1; k <= 2; ++k) {
        d.node_a(k) = k + 1;
        sed_node_dredge& nd = sed_node_dredge_a(k + 1);
        nd.num_event = 1;
        nd.ev_a(1).i_event = 1;
        nd.ev_a(1).is_no_dates = true;
        nd.ev_a(1).sta_l = 0.0f;
        nd.ev_a(1).sta_r = 50.0f;
    }
    for (int s = 0; s < 2; ++s) {
        sed_dredge_schedule(static_cast<float>(s), static_cast<float>(s), 1.0f);
        EXPECT_FALSE(is_dredge_this_timestep);
        EXPECT_FALSE(sed_node_dredge_a(2).is_dredge_now);
    }
    entry(3, 1).is_trigger = true;  // the ground at node 3 reached the trigger
    sed_dredge_schedule(2.0f, 2.0f, 1.0f);
    EXPECT_TRUE(is_dredge_this_timestep);
    for (int n : {2, 3}) {
        SCOPED_TRACE(n);
        EXPECT_TRUE(sed_node_dredge_a(n).is_dredge_now);
        EXPECT_EQ(sed_node_dredge_a(n).i_event_now, 1);
        EXPECT_TRUE(entry(n, 1).is_now);
    }
    EXPECT_FALSE(sed_node_dredge_a(1).is_dredge_now);
    EXPECT_FALSE(d.is_done);  // an undated event is never done
    // The firing consumes the marks: the next steps do not dredge until the bed change
    // marks an entry again, and then exactly one step does.
    std::vector<bool> f;
    for (int s = 3; s < 8; ++s) {
        if (s == 5) entry(2, 1).is_trigger = true;
        sed_dredge_schedule(static_cast<float>(s), static_cast<float>(s), 1.0f);
        f.push_back(is_dredge_this_timestep && sed_node_dredge_a(2).is_dredge_now && entry(2, 1).is_now &&
                    sed_node_dredge_a(3).is_dredge_now);
        EXPECT_FALSE(entry(2, 1).is_trigger);
        EXPECT_FALSE(entry(3, 1).is_trigger);
    }
    EXPECT_EQ(f, (std::vector<bool>{false, false, true, false, false}));
}

// Two events at one node acting in the same step: the later one is the node's entry.
TEST(SedDredgeSchedule, LaterEventOverridesAtANode) {
    events({2, 2});
    sed_dredge_a(1).time_start = 1.0f;
    sed_dredge_a(2).time_start = 1.0f;
    sed_dredge_schedule(1.0f, 1.0f, 1.0f);
    EXPECT_TRUE(sed_node_dredge_a(2).is_dredge_now);
    EXPECT_EQ(sed_node_dredge_a(2).i_event_now, 2);
}

// A one-shot event overridden at its node by a windowed one (1 h to 3 h) in the step it
// acts: it is done then, and it never acts again, also not when the windowed event ends.
// Truth: the node dredges in the steps at 1 and 2 h (the window's event), in none after.
TEST(SedDredgeSchedule, OverriddenEventDoesNotFireAgain) {
    events({2, 2});
    sed_dredge_a(1).time_start = 1.0f;  // no end date
    sed_dredge& w = sed_dredge_a(2);
    w.time_start = 1.0f;
    w.time_end = 3.0f;
    w.is_time_end = true;
    w.is_el_target = true;
    std::vector<bool> node_fires, first_fires;
    for (int s = 0; s < 6; ++s) {
        sed_dredge_schedule(static_cast<float>(s), static_cast<float>(s), 1.0f);
        const sed_node_dredge& nd = sed_node_dredge_a(2);
        node_fires.push_back(is_dredge_this_timestep && nd.is_dredge_now);
        first_fires.push_back(nd.is_dredge_now && nd.i_event_now == 1);
    }
    EXPECT_EQ(node_fires, (std::vector<bool>{false, true, true, false, false, false}));
    EXPECT_EQ(first_fires, (std::vector<bool>(6, false)));
    EXPECT_TRUE(entry(2, 1).is_finished);
    EXPECT_FALSE(entry(2, 1).is_now);
}

}  // namespace
}  // namespace wep
