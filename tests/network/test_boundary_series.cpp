// Boundary series at the step end: interval searches, interpolation and extrapolation,
// precipitation step function, stage-then-flow switch, series that begin with missing
// values, end of interior series, restart positioning, warm-up. Truth: hand-computed
// values of the straight lines through the ordinates.
#include <gtest/gtest.h>

#include "core/markers.h"
#include "network/boundary_series.h"
#include "state/unsteady_series.h"
#include "test_util.h"

using namespace wep;

namespace {

constexpr double step_h = 1.0;  // step length (h) of the updates

void fill(Array1<float>& a, std::initializer_list<float> v) {
    a.allocate(static_cast<long>(v.size()));
    int k = 0;
    for (float x : v) a(++k) = x;
}

void reset_series() {
    mod_un_data::total_un = {};
    mod_un_data::kib_total = 0;
    mod_un_data::lat_total = 0;
    mod_un_data::ground_total = 0;
    mod_un_data::size_un = {};
    mod_un_data::is_old_river_hydro = false;
}

hydro& one_hydro() {
    reset_series();
    mod_un_data::total_un.n_hydro = 1;
    mod_un_data::hydro_a.allocate(1);
    hydro& h = mod_un_data::hydro_a(1);
    h.pt_now = 2;
    return h;
}

}  // namespace

// Forward search and values: inside, at an ordinate, and beyond the last ordinate the
// straight line through the last two (not the last value).
TEST(BoundarySeries, FlowHydrographInterpolatesAndExtrapolates) {
    hydro& h = one_hydro();
    fill(h.time_a, {0.0f, 2.0f, 4.0f});
    fill(h.flow_a, {100.0f, 200.0f, 100.0f});
    h.num_pt = 3;
    h.is_flow = true;
    h.is_flow_now = true;
    h.flow = 100.0f;
    struct Case {
        float t, q;
        int k;
    };
    const Case cases[] = {{1.0f, 150.0f, 2}, {2.0f, 200.0f, 2}, {3.0f, 150.0f, 3}, {5.0f, 50.0f, 3}, {6.0f, 0.0f, 3}};
    float prev = 100.0f;
    for (const Case& c : cases) {
        hydro_update(c.t, step_h);
        EXPECT_ABS(h.flow, c.q, 1e-4) << c.t;
        EXPECT_EQ(h.flow_prev, prev);
        EXPECT_EQ(h.pt_now, c.k);
        prev = h.flow;
    }
    // During warm-up nothing moves.
    hydro_update(-1.0f, step_h);
    EXPECT_EQ(h.flow, 0.0f);
    EXPECT_EQ(h.pt_now, 3);
}

// Past its last point a flow series follows its last interval, but an inflow that ended at
// or above zero stops at zero (the reach end's hydrograph and a lateral inflow, in the update
// and at a restart); a series that ends below zero keeps its line. Truth: the lines through
// the last two ordinates.
TEST(BoundarySeries, AnInflowPastItsLastPointDoesNotFallBelowZero) {
    struct Case {
        float last_q, t, q;
    };
    // the last interval from 200 cfs at 2 h to last_q at 4 h
    const Case cases[] = {{100.0f, 5.0f, 50.0f}, {100.0f, 7.0f, 0.0f}, {100.0f, 30.0f, 0.0f},
                          {0.0f, 5.0f, 0.0f},    {-100.0f, 5.0f, -250.0f}};
    for (const Case& c : cases) {
        hydro& h = one_hydro();
        fill(h.time_a, {0.0f, 2.0f, 4.0f});
        fill(h.flow_a, {100.0f, 200.0f, c.last_q});
        h.num_pt = 3;
        h.is_flow = true;
        h.is_flow_now = true;
        mod_un_data::lat_total = 1;
        mod_un_data::size_un.num_lat = 1;
        mod_un_data::mod_size_un_alloc_hydro_lat();
        hydro_lat& l = mod_un_data::hydro_lat_a(1);
        l.time_a = h.time_a;
        l.flow_a = h.flow_a;
        l.num_pt = 3;
        l.pt_now = 2;
        l.is_active = true;
        hydro_update(c.t, step_h);
        EXPECT_ABS(h.flow, c.q, 1e-3) << c.last_q << " " << c.t;
        EXPECT_ABS(l.flow, c.q, 1e-3) << c.last_q << " " << c.t;
        h.flow = l.flow = 1.0f;
        hydro_restart(c.t);
        EXPECT_ABS(h.flow, c.q, 1e-3) << c.last_q << " " << c.t;
        EXPECT_ABS(l.flow, c.q, 1e-3) << c.last_q << " " << c.t;
    }
}

// Precipitation: ordinates 0.5 at 10 h and 0.2 at 11 h; at 10.5 h the right ordinate 0.2;
// with a 1 h step, t(n) + 0.3 h still the last ordinate, t(n) + 0.4 h zero.
TEST(BoundarySeries, PrecipitationIsAStepFunction) {
    hydro& h = one_hydro();
    fill(h.time_a, {10.0f, 11.0f});
    fill(h.flow_a, {0.5f, 0.2f});
    h.num_pt = 2;
    h.is_precip = true;
    hydro_update(10.5f, step_h);
    EXPECT_EQ(h.flow, 0.2f);
    hydro_update(11.3f, step_h);
    EXPECT_EQ(h.flow, 0.2f);
    hydro_update(11.4f, step_h);
    EXPECT_EQ(h.flow, 0.0f);
    EXPECT_EQ(h.flow_prev, 0.2f);
}

// Stage-and-flow series with switch time 24 h: a stage boundary at 24.0, a flow boundary at
// the first step end after; a restart at 20 h makes it a stage boundary again.
TEST(BoundarySeries, StageThenFlowSwitch) {
    hydro& h = one_hydro();
    fill(h.time_a, {0.0f, 48.0f});
    fill(h.stage_a, {10.0f, 12.0f});
    fill(h.flow_a, {100.0f, 300.0f});
    h.num_pt = 2;
    h.is_stage_flow = true;
    h.is_stage_now = true;
    h.time_switch = 24.0f;
    hydro_update(24.0f, step_h);
    EXPECT_TRUE(h.is_stage_now);
    EXPECT_ABS(h.stage, 11.0, 1e-5);
    EXPECT_ABS(h.flow, 200.0, 1e-3);
    hydro_update(25.0f, step_h);
    EXPECT_FALSE(h.is_stage_now);
    EXPECT_TRUE(h.is_flow_now);
    hydro_restart(20.0f);
    EXPECT_TRUE(h.is_stage_now);
    EXPECT_FALSE(h.is_flow_now);
    EXPECT_ABS(h.stage, 10.0f + 20.0f / 24.0f, 1e-5);
}

// Restart positions: inside the first interval k = 2, at or after the last ordinate k = n,
// in the middle the interval that holds T (searched both ways from the spacing guess).
TEST(BoundarySeries, RestartPositions) {
    Array1<float> t;
    fill(t, {0.0f, 1.0f, 2.0f, 4.0f, 8.0f, 16.0f});
    struct Case {
        float t;
        int k0, k;
    };
    const Case cases[] = {{0.5f, 5, 2}, {16.0f, 2, 6}, {20.0f, 3, 6}, {3.0f, 6, 4}, {9.0f, 2, 6}, {7.9f, 2, 5}};
    for (const Case& c : cases) {
        int k = c.k0;
        series_search_both(t, 6, k, c.t);
        EXPECT_EQ(k, c.k) << c.t;
    }
}

// A known interior series whose data begin at 5 h with a missing value before: nothing
// is imposed before the first step end at or after 5 h; then the value at its ordinate with
// an undefined previous value. After its last time it imposes nothing, also after a restart.
TEST(BoundarySeries, InteriorSeriesWithMissingStartAndEnd) {
    reset_series();
    mod_un_data::kib_total = 1;
    mod_un_data::hydro_kib_a.allocate(1);
    hydro_kib& h = mod_un_data::hydro_kib_a(1);
    fill(h.time_a, {0.0f, 5.0f, 10.0f});
    fill(h.stage_a, {undefined, 20.0f, 22.0f});
    h.num_pt = 3;
    h.pt_now = 2;
    h.is_stage = true;
    h.is_first_missing = true;
    hydro_update(4.0f, step_h);
    EXPECT_FALSE(h.is_stage_now);
    hydro_update(5.0f, step_h);
    EXPECT_TRUE(h.is_stage_now);
    EXPECT_EQ(h.stage, 20.0f);
    EXPECT_EQ(h.stage_prev, undefined);
    hydro_update(7.5f, step_h);
    EXPECT_ABS(h.stage, 21.0, 1e-5);
    EXPECT_EQ(h.stage_prev, 20.0f);
    hydro_update(11.0f, step_h);
    EXPECT_FALSE(h.is_stage_now);
    EXPECT_FALSE(h.is_stage);
    hydro_restart(6.0f);
    hydro_update(7.0f, step_h);
    EXPECT_FALSE(h.is_stage_now);
}

// A series of one point holds its value at all times; lateral inflows follow their series.
TEST(BoundarySeries, OnePointSeriesAndLaterals) {
    hydro& h = one_hydro();
    fill(h.time_a, {3.0f});
    fill(h.stage_a, {7.0f});
    h.num_pt = 1;
    h.is_stage = true;
    for (float t : {0.0f, 3.0f, 100.0f}) {
        hydro_update(t, step_h);
        EXPECT_EQ(h.stage, 7.0f);
    }
    hydro_restart(50.0f);
    EXPECT_EQ(h.stage, 7.0f);

    mod_un_data::lat_total = 2;
    mod_un_data::size_un.num_lat = 2;
    mod_un_data::mod_size_un_alloc_hydro_lat();
    for (int i = 1; i <= 2; ++i) {
        hydro_lat& l = mod_un_data::hydro_lat_a(i);
        fill(l.time_a, {0.0f, 10.0f});
        fill(l.flow_a, {0.0f, 100.0f});
        l.num_pt = 2;
        l.pt_now = 2;
        l.is_active = i == 1;
    }
    hydro_update(2.5f, step_h);
    EXPECT_ABS(mod_un_data::hydro_lat_a(1).flow, 25.0, 1e-4);
    EXPECT_EQ(mod_un_data::hydro_lat_a(2).flow, 0.0f);
}
