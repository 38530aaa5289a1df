// Unsteady run options: adaptive step set-up and control, step-divisor series, slice
// counts, Froude reduction, exchange-file value count, output timing, read-time stops.
#include <gtest/gtest.h>

#include "core/output_sink.h"
#include "core/run_stop.h"
#include "state/mod_time.h"
#include "state/network_unknowns.h"
#include "state/run_options.h"
#include "state/unsteady_series.h"
#include "test_util.h"

using namespace wep;
namespace uc = wep::mod_un_con;

namespace {
constexpr double sec = 1.0 / 3600.0;
}

// Adaptive set-up with 10 s, 3 doublings, 4 halvings and hourly output; truth: the
// worked example (80 s, 0.625 s, 128, 8, first step 10 s).
TEST(RunOptions, AdaptiveSetupWorkedExample) {
    uc::adapt_time_step_slice_double = 3;
    uc::adapt_time_step_slice_max = 4;
    uc::adapt_time_step_nsteps_min = 4;
    const auto b = uc::adapt_setup(10 * sec, 1.0, "plan.p01.hdf");
    EXPECT_ABS(b.maximum / sec, 80.0, 1e-6);
    EXPECT_ABS(b.minimum / sec, 0.625, 1e-6);
    EXPECT_ABS(b.initial / sec, 10.0, 1e-6);
    EXPECT_EQ(uc::adapt_time_step_slice_max, 128);
    EXPECT_EQ(uc::adapt_time_step_slice, 8);
    EXPECT_ABS(mod_time::d_time_delta_norm / sec, 80.0, 1e-6);
    EXPECT_ABS(mod_time::d_time_delta / sec, 10.0, 1e-6);
}

// The maximum is bounded by the output interval; an interval of 0 or above 24 h
// bounds it by 24 h; truth: the set-up rules.
TEST(RunOptions, AdaptiveMaximumBounds) {
    uc::adapt_time_step_slice_double = 2;
    uc::adapt_time_step_slice_max = 0;
    EXPECT_ABS(uc::adapt_setup(1.0, 0.5, "p").maximum, 0.5, 1e-12);
    uc::adapt_time_step_slice_double = 6;  // 64 h possible
    uc::adapt_time_step_slice_max = 0;
    EXPECT_ABS(uc::adapt_setup(1.0, 0.0, "p").maximum, 24.0, 1e-12);
    uc::adapt_time_step_slice_max = 0;
    EXPECT_ABS(uc::adapt_setup(1.0, 48.0, "p").maximum, 24.0, 1e-12);
}

// Counts outside 0..30 stop the run.
TEST(RunOptions, AdaptiveCountOutOfRangeStops) {
    test::CaptureOutput cap;
    uc::adapt_time_step_slice_double = 31;
    uc::adapt_time_step_slice_max = 2;
    EXPECT_THROW(uc::adapt_setup(1.0, 1.0, "plan.p01.hdf"), RunStop);
    EXPECT_NE(cap.text().find("Computation Time Step Max Doubling"), std::string::npos);
    uc::adapt_time_step_slice_double = 1;
    uc::adapt_time_step_slice_max = -1;
    EXPECT_THROW(uc::adapt_setup(1.0, 1.0, "plan.p01.hdf"), RunStop);
}

// Adaptive control: halving in state 2 up to the limit, calm count restart in states 1
// and 2, doubling only after enough calm steps on an even count, fit to the stop time;
// truth: the control rules traced by hand (base 8 h, at most 4 sub-steps, 2 calm steps).
TEST(RunOptions, AdaptiveControl) {
    mod_time::d_time_delta_norm = 8.0;
    mod_time::d_time_stop = 1e6;
    mod_time::d_time_step_end = 0.0;
    uc::adapt_time_step_slice_max = 4;
    uc::adapt_time_step_slice = 2;
    uc::adapt_time_step_nsteps_min = 2;
    uc::adapt_time_step_nsteps = 0;
    auto r = uc::adapt_first_step();
    EXPECT_EQ(r.step, 4.0);
    EXPECT_EQ(uc::adapt_time_step_slice_count, 2);
    struct Step {
        int state;
        double step;
        bool changed;
        int count;
    };
    const Step seq[] = {
        {2, 2.0, true, 3},   // halved
        {2, 2.0, false, 0},  // at the limit: kept; count wraps at 4
        {0, 2.0, false, 1},  // one calm step
        {1, 2.0, false, 2},  // between the limits: calm count back to 0
        {0, 2.0, false, 3},
        {0, 2.0, false, 0},  // two calm steps but an odd count: no doubling
        {0, 4.0, true, 2},   // even count: doubled
    };
    for (const auto& s : seq) {
        r = uc::adapt_next_step(s.state, true);
        EXPECT_EQ(r.step, s.step) << "state " << s.state;
        EXPECT_EQ(r.slice_changed, s.changed);
        EXPECT_EQ(uc::adapt_time_step_slice_count, s.count);
    }
    // near the stop time the step is fitted and no change is reported
    mod_time::d_time_step_end = 100.0;
    mod_time::d_time_stop = 102.0;  // within 1.25 of the new 2 h step
    r = uc::adapt_next_step(2, true);
    EXPECT_TRUE(r.fitted_to_stop);
    EXPECT_EQ(r.step, 2.0);
    // without 1D sections or 2D Courant numbers the step is not controlled
    const int32_t slice = uc::adapt_time_step_slice;
    r = uc::adapt_next_step(2, false);
    EXPECT_EQ(uc::adapt_time_step_slice, slice);
    EXPECT_EQ(r.step, 8.0 / slice);
}

// Step-divisor series: before the first entry the base step; from the last entry on
// the last divisor; truth: the series rule.
TEST(RunOptions, StepDivisorSeries) {
    uc::time_ts_slice_num = 3;
    uc::time_ts_slice_hr_a = Array1<double>{10.0, 20.0, 30.0};
    uc::time_ts_slice_int_a = Array1<int32_t>{2, 4, 8};
    EXPECT_EQ(uc::ts_slice_step(1.0, 5.0), 1.0);
    EXPECT_EQ(uc::ts_slice_step(1.0, 10.0), 0.5);
    EXPECT_EQ(uc::ts_slice_step(1.0, 25.0), 0.25);
    EXPECT_EQ(uc::ts_slice_step(1.0, 20.0), 0.25);
    EXPECT_EQ(uc::ts_slice_step(1.0, 99.0), 0.125);
}

// Slice counts: flow change 250 against 100 gives 3; the window gives 4 for a 1 h
// step and 0.25 h delta, excluding its start and including its end; quotients are
// capped; truth: the slicing rules and the quotient guards.
TEST(RunOptions, SliceCounts) {
    EXPECT_EQ(uc::slice_count_for_change(250.0f, 100.0f), 3);
    EXPECT_EQ(uc::slice_count_for_change(50.0f, 100.0f), 0);
    uc::is_time_slice_window = true;
    uc::time_slice_window_start = 10.0f;
    uc::time_slice_window_end = 20.0f;
    uc::time_slice_window_delta = 0.25f;
    EXPECT_EQ(uc::slice_count_window(1.0, 10.0), 0);
    EXPECT_EQ(uc::slice_count_window(1.0, 15.0), 4);
    EXPECT_EQ(uc::slice_count_window(1.0, 20.0), 4);
    uc::time_slice_window_delta = 0.0f;
    EXPECT_EQ(uc::slice_count_window(1.0, 15.0), uc::preset_slice_limit);
    uc::time_slice_delta_min = 0.1f;
    EXPECT_EQ(uc::slice_max_setup(0.5f), 5);       // trunc(0.50005 / 0.1)
    EXPECT_EQ(uc::slice_max_after_warmup(1.0), 10);  // round(10.001)
    uc::time_slice_delta_min = 0.0f;
    EXPECT_EQ(uc::slice_max_setup(0.5f), 1 << 20);
    uc::time_slice_delta_min = 1e-30f;
    EXPECT_EQ(uc::slice_max_after_warmup(1.0), 1 << 20);
    // a step shorter than the shortest sub-step: one slice, never a count of 0 to divide by
    uc::time_slice_delta_min = 2.0f;
    EXPECT_EQ(uc::slice_max_setup(0.5f), 1);
    EXPECT_EQ(uc::slice_max_after_warmup(0.5), 1);
    EXPECT_EQ(uc::slice_iter_crit(0, 20), 20);
    EXPECT_EQ(uc::slice_iter_crit(25, 20), 20);
    EXPECT_EQ(uc::slice_iter_crit(12, 20), 12);
}

// Froude reduction; truth: the worked example (0.3439, 0.7599, 0).
TEST(RunOptions, FroudeFactor) {
    uc::is_use_froude_reduction = false;
    EXPECT_EQ(uc::froude_factor(0.9f, 0.5f), 1.0f);
    uc::is_use_froude_reduction = true;
    uc::max_froude = 1.0f;
    uc::m_power_froude = 4.0f;
    uc::fr_ratio = 1.0f;
    EXPECT_ABS(uc::froude_factor(0.9f, 0.5f), 0.3439, 1e-5);
    uc::fr_ratio = 0.5f;
    EXPECT_ABS(uc::froude_factor(0.9f, 0.5f), 0.7599, 1e-5);
    EXPECT_EQ(uc::froude_factor(1.2f, 1.0f), 0.0f);
    uc::is_use_froude_reduction = false;
}

// Exchange-file values per section: 31 with everything on, 3 with the write switch alone.
TEST(RunOptions, ExchangeValuesPerSection) {
    uc::is_qw_wsel = uc::is_qw_flow = uc::is_qw_lat = true;
    EXPECT_EQ(uc::qw_values_per_section(), 3);
    uc::is_qw_wsel_err = uc::is_qw_flow_err = uc::is_qw_depth = uc::is_qw_invert = true;
    uc::is_qw_vel_ch = uc::is_qw_vel_total = uc::is_qw_courant_ch = uc::is_qw_courant_total = true;
    uc::is_qw_matrix = true;
    EXPECT_EQ(uc::qw_values_per_section(), 31);
}

// Hydrograph output: interval rule and the monthly rule; truth: the timing rules.
TEST(RunOptions, HydroOutputTiming) {
    uc::tabinc_db = 1.0;
    double clock = 0.0;
    EXPECT_TRUE(uc::hydro_output_due(clock, 0.0, 0.25, 1, 1));
    EXPECT_EQ(clock, 1.0);
    EXPECT_FALSE(uc::hydro_output_due(clock, 0.25, 0.25, 1, 1));
    EXPECT_FALSE(uc::hydro_output_due(clock, 0.9, 0.25, 1, 1));  // 1.0 > 0.9 + 0.0833
    EXPECT_TRUE(uc::hydro_output_due(clock, 1.0, 0.25, 1, 1));
    EXPECT_EQ(clock, 2.0);
    uc::tabinc_db = 720.0;
    EXPECT_FALSE(uc::hydro_output_due(clock, 5.0, 1.0, 1, 1));
    EXPECT_TRUE(uc::hydro_output_due(clock, 5.0, 1.0, 1, 2));
    EXPECT_FALSE(uc::hydro_output_due(clock, 0.0, 1.0, 1, 2));  // not after time 0
}

// Read-time stops send their message blocks and stop.
TEST(RunOptions, ReadTimeStops) {
    EXPECT_NO_THROW(uc::check_restart_warmup(true, 1.0f, 0));
    EXPECT_NO_THROW(uc::check_restart_warmup(true, 0.0f, 2));
    test::CaptureOutput cap;
    EXPECT_THROW(uc::check_restart_warmup(true, 0.0f, 0), RunStop);
    EXPECT_NE(cap.text().find("ERROR with Restart file/Warmup period"), std::string::npos);
    EXPECT_NE(cap.text().find("Program execution halted"), std::string::npos);
    EXPECT_THROW(uc::stop_time_slicing_sediment(), RunStop);
    EXPECT_NE(cap.text().find("Unsteady flow sediment does not currently support time slicing."), std::string::npos);
}

// Defaults and the per-section arrays.
TEST(RunOptions, DefaultsAndPrevAlloc) {
    EXPECT_EQ(uc::time_qw_start, -3.4e38f);
    EXPECT_TRUE(uc::is_time_slice_window_prev_converge);
    uc::mod_prev_alloc(-3);
    EXPECT_EQ(uc::z_prev_a.size(), 0);
    uc::mod_prev_alloc(4);
    EXPECT_EQ(uc::froude_a.size(), 4);
}

// Pre-set slices from the series: a boundary flow 250 away from the computed flow with
// a critical change of 100 gives 3; a lateral change scaled by step/base; the count
// never exceeds 100; truth: the slicing rule by hand.
TEST(RunOptions, PresetSlicesFromSeries) {
    namespace ud = wep::mod_un_data;
    uc::is_time_slice_window = false;
    uc::is_hydro_q_critical = true;
    mod_ccomp::md_ccomp_init_ncs(2, 2, 0);
    mod_ccomp::q(1) = 50.0f;
    ud::size_un.num_hydro = 1;
    ud::mod_size_un_alloc_hydro();
    ud::total_un.n_hydro = 1;
    ud::hydro_a(1).ics = 1;
    ud::hydro_a(1).flow = 300.0f;
    ud::hydro_a(1).flow_change_crit = 100.0f;
    ud::hydro_a(1).is_flow_crit = true;
    ud::lat_total = 0;
    ud::other_total = 0;
    EXPECT_EQ(uc::preset_slices(1.0, 1.0, 5.0), 3);

    ud::size_un.num_lat = 1;
    ud::mod_size_un_alloc_hydro_lat();
    ud::lat_total = 1;
    ud::mod_hydro_lat_alloc(1, 2);
    ud::hydro_lat_a(1).flow_a(1) = 0.0f;
    ud::hydro_lat_a(1).flow_a(2) = 1000.0f;
    ud::hydro_lat_a(1).pt_now = 2;
    ud::hydro_lat_a(1).flow_change_crit = 100.0f;
    ud::hydro_lat_a(1).is_flow_crit = true;
    EXPECT_EQ(uc::preset_slices(0.5, 1.0, 5.0), 6);  // 1000 * 0.5 / 100 -> 5 + 1
    ud::hydro_lat_a(1).flow_change_crit = 1.0f;
    EXPECT_EQ(uc::preset_slices(1.0, 1.0, 5.0), 100);
    uc::is_hydro_q_critical = false;
    EXPECT_EQ(uc::preset_slices(1.0, 1.0, 5.0), 0);
    ud::lat_total = 0;
}

// After a re-computation that ended with 8 slices and converging steps, the next
// steps start with 4, then 2, then whole steps; truth: the carry-over rule.
TEST(RunOptions, CarriedSlicesDecay) {
    uc::time_slice_window_nsteps_prev = 8;
    uc::is_time_slice_window_prev_converge = true;
    uc::is_time_slice_window_prev_prev_converge = true;
    EXPECT_EQ(uc::carried_slices(), 4);
    EXPECT_EQ(uc::carried_slices(), 2);
    EXPECT_EQ(uc::carried_slices(), 1);  // 1 slice: computed whole
    // a final pass that did not converge stops the decay for two steps
    uc::time_slice_window_nsteps_prev = 8;
    uc::is_time_slice_window_prev_converge = false;
    EXPECT_EQ(uc::carried_slices(), 8);
    EXPECT_EQ(uc::carried_slices(), 8);
    EXPECT_EQ(uc::carried_slices(), 4);
    uc::nsteps_time_slice_max = 8;
    EXPECT_EQ(uc::next_slice_try(2), 4);
    EXPECT_EQ(uc::next_slice_try(6), 8);
}
