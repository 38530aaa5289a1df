// Ungaged-inflow, Modified Puls and look-back data.
#include <gtest/gtest.h>

#include <vector>

#include "core/run_stop.h"
#include "state/ungaged_puls.h"
#include "state/unsteady_series.h"
#include "test_util.h"

using namespace wep;
namespace ud = wep::mod_un_data;

// Ungaged tables: no areas still allocate the time list; interval counts follow
// int(duration / interval) + 1; truth: the allocator contract by hand.
TEST(UngagedPuls, UngagedAllocation) {
    ud::size_un.num_unga = 0;
    ud::mod_size_un_alloc_unga();
    EXPECT_FALSE(ud::unga_a.allocated());
    ud::ungaged_total = 0;
    ud::mod_ungaged_alloc(60, 10.0f);
    EXPECT_EQ(ud::ungaged.time_a.size(), 60);
    EXPECT_EQ(ud::i, 1);

    ud::size_un.num_unga = 2;
    ud::mod_size_un_alloc_unga();
    ud::mod_unga_lat_alloc(1, 3);
    EXPECT_EQ(ud::unga_a(1).lat_name_a.size(), 3);
    ud::ungaged_total = 2;
    ud::unga_a(1).interval = 0.5f;
    ud::unga_a(2).interval = 3.0f;
    ud::mod_ungaged_alloc(5, 10.0f);
    EXPECT_EQ(ud::unga_a(1).num_interval, 21);
    EXPECT_EQ(ud::unga_a(2).num_interval, 4);
    EXPECT_EQ(ud::unga_a(2).volume_a(1), 0.0);
    EXPECT_EQ(ud::unga_a(1).flow_corr_a(21), 0.0f);
    EXPECT_EQ(ud::i, 3);
}

// An area without a usable interval stops the run instead of sizing from garbage.
TEST(UngagedPuls, ZeroIntervalStops) {
    test::CaptureOutput cap;
    ud::size_un.num_unga = 1;
    ud::mod_size_un_alloc_unga();
    ud::ungaged_total = 1;
    ud::unga_a(1).interval = 0.0f;
    EXPECT_THROW(ud::mod_ungaged_alloc(5, 10.0f), RunStop);
    ud::ungaged_total = 0;
}

// Modified Puls tables: count, table allocation from num_pt.
TEST(UngagedPuls, ModifiedPulsTables) {
    ud::mod_modpuls_con_alloc(2);
    EXPECT_EQ(ud::modpuls_con.range_a.extent(1), 2);
    EXPECT_EQ(ud::modpuls_con.range_a.extent(2), 2);
    ud::mod_modpuls_tab_alloc(3);
    EXPECT_EQ(ud::modpuls_tab_total, 3);
    ud::modpuls_tab_a(2).num_pt = 6;
    ud::mod_modpuls_tab_wsel_alloc(2);
    EXPECT_EQ(ud::modpuls_tab_a(2).flow_a.size(), 6);
    ud::mod_modpuls_tab_tw_alloc(1);
    EXPECT_EQ(ud::modpuls_tab_total, 3);
    ud::mod_modpuls_pt_alloc(-1);
    EXPECT_EQ(ud::modpuls_ics_pt_a.size(), 0);
}

// Look-back capacity and windows: newest first, unset entries undefined, growth keeps
// the order, a full window drops its oldest entry once it is old enough; truth: the
// window rules with hand-traced contents.
TEST(UngagedPuls, LookbackWindows) {
    EXPECT_EQ(ud::lookback_capacity(2.0f, 1.0f), 12);  // int(2.6) + 10
    ud::lookback_time = {};
    ud::lookback_time.num_time_max = 0;
    ud::mod_lookback_time_alloc();
    EXPECT_EQ(ud::lookback_time.time_a.size(), 0);
    ud::lookback_time.num_time_max = 3;
    ud::lookback_time.time_span = 2.0f;
    ud::mod_lookback_time_alloc();
    EXPECT_EQ(ud::lookback_time.time_a(3), 3.4e38);

    ud::mod_lookback_var_alloc(1);
    ud::lookback_var_a(1).num_value_max = 2;
    ud::lookback_var_a(1).time_back = 10.0f;  // never old enough: this window grows
    ud::mod_lookback_var_val_alloc(1);

    for (int k = 1; k <= 3; ++k) ud::lookback_push(k, {10.0f * k});
    EXPECT_EQ(ud::lookback_time.num_time, 3);
    EXPECT_EQ(ud::lookback_time.time_a(1), 3.0);
    EXPECT_EQ(ud::lookback_time.time_a(3), 1.0);
    // the value window grew from 2 and kept its order
    EXPECT_EQ(ud::lookback_var_a(1).num_value, 3);
    EXPECT_GT(ud::lookback_var_a(1).num_value_max, 2);
    EXPECT_EQ(ud::lookback_var_a(1).value_a(1), 30.0f);
    EXPECT_EQ(ud::lookback_var_a(1).value_a(3), 10.0f);
    EXPECT_EQ(ud::lookback_var_a(1).value_a(4), 3.4e38f);

    // time window full; its oldest (1 h) is 3 h before t = 4: dropped, capacity kept
    ud::lookback_push(4.0, {40.0f});
    EXPECT_EQ(ud::lookback_time.num_time_max, 3);
    EXPECT_EQ(ud::lookback_time.time_a(1), 4.0);
    EXPECT_EQ(ud::lookback_time.time_a(3), 2.0);
    EXPECT_EQ(ud::lookback_var_a(1).value_a(4), 10.0f);

    // full again; with a 5 h span the oldest (2 h) is not old enough at t = 4.5: it grows
    ud::lookback_time.time_span = 5.0f;
    ud::lookback_push(4.5, {45.0f});
    EXPECT_GT(ud::lookback_time.num_time_max, 3);
    EXPECT_EQ(ud::lookback_time.num_time, 4);
    const double want[] = {4.5, 4.0, 3.0, 2.0};
    for (int k = 1; k <= 4; ++k) EXPECT_EQ(ud::lookback_time.time_a(k), want[k - 1]);
}
