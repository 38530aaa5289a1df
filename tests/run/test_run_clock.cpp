// The run clock and the choice of step lengths: calendar over month and year ends and
// leap days, 24:00 against 00:00 of the next day, warm-up, the adaptive step and the
// divisor series. Truth: the calendar and the rules of the clock worked by hand.
#include <gtest/gtest.h>

#include <string>

#include "core/array.h"
#include "run/run_clock.h"
#include "state/run_nodes.h"
#include "state/mod_data.h"
#include "state/mod_time.h"
#include "state/network_unknowns.h"
#include "state/node.h"
#include "state/reach_records.h"
#include "state/run_options.h"
#include "state/shared_blocks.h"
#include "state/topology.h"
#include "state/xs_tables.h"
#include "test_util.h"

using namespace wep;

namespace {

class RunClock : public ::testing::Test {
protected:
    void SetUp() override {
        shared_blocks_reset();
        mod_un_con::is_adapt_time_step = false;
        mod_un_con::is_time_ts_slice = false;
        mod_un_con::is_time_slicing = false;
        mod_misc::first_normal_us_flow_get_time_delta = true;
        mod_time::time_number_of_warmup = 0;
        mod_time::time_n_warmup = 0;
        mod_time::d_time_delta_warmup = 1.0;
        mod_time::d_time_stop = 1000.0;
    }
    // The clock at a start instant with no warm-up and a normal step of dt hours, moved
    // once as the time loop does before its first step.
    void start(int y, int m, int d, int doy, double hour, double dt) {
        mod_time::d_time_delta_norm = dt;
        mod_time::d_time_delta = dt;
        mod_time::clock_start(y, m, d, doy, hour, false);
        us_flow_time_update(clock, true, false);
    }
    run_clock_state clock;  // what the clock keeps from one step to the next
    test::CaptureOutput out;
};

struct calendar_case {
    const char* what;
    int y, m, d, doy;
    double hour, dt;
    int steps;
    // end of the last step, plain calendar
    int y_end, m_end, d_end, doy_end, hour_end;
    // the same instant with midnight as 00:00
    int ms_y, ms_m, ms_d, ms_doy, ms_hour;
};

}  // namespace

// Each row: the plain calendar keeps 24:00 of the ending day; the ms_ copy moves it to
// 00:00 of the next day (day of the year 1 on 1 January).
TEST_F(RunClock, CalendarOverMonthYearAndLeapDays) {
    const calendar_case cases[] = {
        {"leap day reached", 2000, 2, 28, 59, 23.0, 1.0, 1, 2000, 2, 28, 59, 24, 2000, 2, 29, 60, 0},
        {"leap day passed", 2000, 2, 28, 59, 23.0, 1.0, 2, 2000, 2, 29, 60, 1, 2000, 2, 29, 60, 1},
        {"no leap day", 1999, 2, 28, 59, 22.0, 1.0, 3, 1999, 3, 1, 60, 1, 1999, 3, 1, 60, 1},
        {"century without leap day", 1900, 2, 28, 59, 23.0, 1.0, 2, 1900, 3, 1, 60, 1, 1900, 3, 1, 60, 1},
        {"year end at 24:00", 1999, 12, 31, 365, 18.0, 6.0, 1, 1999, 12, 31, 365, 24, 2000, 1, 1, 1, 0},
        {"into the new year", 1999, 12, 31, 365, 18.0, 6.0, 2, 2000, 1, 1, 1, 6, 2000, 1, 1, 1, 6},
        {"month end", 2001, 4, 30, 120, 12.0, 12.0, 1, 2001, 4, 30, 120, 24, 2001, 5, 1, 121, 0},
    };
    for (const calendar_case& c : cases) {
        SCOPED_TRACE(c.what);
        start(c.y, c.m, c.d, c.doy, c.hour, c.dt);
        for (int i = 1; i < c.steps; ++i) us_flow_time_update(clock, true, false);
        EXPECT_EQ(mod_time::year_end, c.y_end);
        EXPECT_EQ(mod_time::month_end, c.m_end);
        EXPECT_EQ(mod_time::day_of_month_end, c.d_end);
        EXPECT_EQ(mod_time::day_of_year_end, c.doy_end);
        EXPECT_EQ(mod_time::hour_of_day_end, c.hour_end);
        EXPECT_EQ(mod_time::ms_year_end, c.ms_y);
        EXPECT_EQ(mod_time::ms_month_end, c.ms_m);
        EXPECT_EQ(mod_time::ms_day_of_month_end, c.ms_d);
        EXPECT_EQ(mod_time::ms_day_of_year_end, c.ms_doy);
        EXPECT_EQ(mod_time::ms_hour_of_day_end, c.ms_hour);
        EXPECT_DOUBLE_EQ(mod_time::d_time_step_end, c.steps * c.dt);
        EXPECT_EQ(mod_time::time_step_end, static_cast<float>(mod_time::d_time_step_end));
    }
}

// Keeping the step start puts the end calendar back to the start and the current date
// of c_job_cont back to what it was when the clock last moved on.
TEST_F(RunClock, KeepingTheStepStartRestoresEndAndCurrentDate) {
    c_job_cont.year = 2000;
    c_job_cont.month = 2;
    c_job_cont.day = 28;
    c_job_cont.hour = 23.0;
    start(2000, 2, 28, 59, 23.0, 1.0);
    us_flow_time_update(clock, true, false);  // 29 FEB 01:00, start 28 FEB 24:00
    c_job_cont.day = 1;                // the date moved on by the step
    c_job_cont.hour = 5.0;
    us_flow_time_update(clock, false, true);
    EXPECT_EQ(mod_time::day_of_month_end, 29);
    EXPECT_EQ(mod_time::hour_of_day_end, 1);
    EXPECT_DOUBLE_EQ(mod_time::d_time_step_end, 2.0);
    EXPECT_EQ(c_job_cont.day, 28);
    EXPECT_DOUBLE_EQ(c_job_cont.hour, 23.0);
}

// 12 warm-up steps of 0.25 h: the blend is on with 11 down to 4 steps remaining, 0 at 4,
// off for the last four; the last warm-up step ends at exactly 0.
TEST_F(RunClock, WarmupBlendAndTheLastWarmupStepEndingAtZero) {
    mod_time::d_time_delta_norm = 1.0;
    mod_time::d_time_delta = 1.0;
    mod_time::d_time_delta_warmup = 0.25;
    mod_time::time_number_of_warmup = 12;
    mod_time::time_n_warmup = 12;
    mod_time::clock_start(2000, 1, 1, 1, 0.0, false);
    EXPECT_DOUBLE_EQ(mod_time::d_time_step_end, -3.0);
    ASSERT_TRUE(mod_time::is_warmup);
    for (int remaining = 11; remaining >= 0; --remaining) {
        us_flow_time_update(clock, true, false);
        SCOPED_TRACE(remaining);
        EXPECT_EQ(mod_time::time_n_warmup, remaining);
        EXPECT_EQ(mod_time::is_ratio_warmup_flow, remaining >= 4);
        if (remaining == 4) {
            EXPECT_EQ(mod_time::ratio_warmup_flow, 0.0f);
        }
        if (remaining > 4) {
            EXPECT_GT(mod_time::ratio_warmup_flow, 0.0f);
        }
    }
    EXPECT_EQ(mod_time::d_time_step_end, 0.0);
    EXPECT_TRUE(mod_time::is_warmup);
    us_flow_time_update(clock, true, false);  // the first normal step ends warm-up
    EXPECT_FALSE(mod_time::is_warmup);
    EXPECT_DOUBLE_EQ(mod_time::d_time_step_end, 1.0);
    EXPECT_FALSE(mod_time::is_ratio_warmup_flow);
}

// Fewer than 10 warm-up steps use no blend.
TEST_F(RunClock, FewWarmupStepsUseNoBlend) {
    mod_time::d_time_delta_norm = 1.0;
    mod_time::d_time_delta_warmup = 0.5;
    mod_time::time_number_of_warmup = 9;
    mod_time::time_n_warmup = 9;
    mod_time::clock_start(2000, 1, 1, 1, 0.0, false);
    for (int i = 0; i < 9; ++i) {
        us_flow_time_update(clock, true, false);
        EXPECT_FALSE(mod_time::is_ratio_warmup_flow);
    }
    EXPECT_EQ(mod_time::d_time_step_end, 0.0);
}

// ---------------------------------------------------------------------------
// Step-length texts: seconds, minutes:seconds and hours, with their unit fields.
TEST(StepLengthText, FieldsByLength) {
    struct row {
        double seconds;
        const char* label;
        const char* length;
        const char* unit;
    };
    const row rows[] = {
        {30.0, "       timestep =  ", "          30    ", "      (sec) "},
        {150.0, "       timestep =  ", "     02:30      ", "   (min:sec)"},
        {7200.0, "       timestep =  ", "02:00:00        ", "(hr:min:sec)"},
        {5.0, "       timestep =   ", "           5    ", "      (sec) "},
        {2.5, "       timestep =   ", "           2.5  ", "     (sec)  "},
        {7.25, "       timestep =   ", "           7.25 ", "    (sec)   "},
        {90.125, "       timestep =  ", "     01:30.125  ", "(min:sec)   "},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.seconds);
        const step_length_fields f = step_length_text(r.seconds / 3600.0);
        EXPECT_EQ(f.label, r.label);
        EXPECT_EQ(f.length, r.length);
        EXPECT_EQ(f.unit, r.unit);
    }
}

// ---------------------------------------------------------------------------
namespace {

// One reach of four cross sections, the Courant numbers of its first three segments set
// by the test.
class AdaptiveStep : public RunClock {
protected:
    void SetUp() override {
        RunClock::SetUp();
        mod_data::is_no_1d_xsec = false;
        mod_data::is_q2d = false;
        mod_data::node_a.allocate(4);
        for (int n = 1; n <= 4; ++n) {
            mod_data::node_a(n) = node{};
            mod_data::node_a(n).node_type = 1;
        }
        mod_data::reach.allocate(1);
        mod_data::reach(1).node_first = 1;
        mod_data::reach(1).node_last = 4;
        mod_ibc::node2ics.allocate(4);
        for (int n = 1; n <= 4; ++n) mod_ibc::node2ics(n) = n;
        mod_ccomp::courant_channel_a.allocate(4);
        mod_ccomp::courant_channel_a.fill(0.1f);
        mod_run_nodes::is_above_structure_a.allocate(4);
        mod_run_nodes::is_above_structure_a.fill(false);
        namespace uc = mod_un_con;
        uc::is_adapt_time_step = true;
        uc::adapt_time_step_courant_max = 1.0f;
        uc::adapt_time_step_courant_min = 0.5f;
        uc::adapt_time_step_nsteps_min = 2;
        uc::adapt_time_step_slice_max = 8;
        uc::adapt_time_step_slice = 2;
        uc::adapt_time_step_nsteps = 0;
        uc::adapt_time_step_slice_count = 0;
        mod_time::d_time_delta_norm = 1.0;
        mod_time::d_time_step_end = 0.0;
        mod_time::d_time_stop = 1000.0;
    }
    void courant(float c) { mod_ccomp::courant_channel_a.fill(c); }
    double choose() {
        us_flow_get_time_delta(clock);
        return mod_time::d_time_delta;
    }
};

}  // namespace

// The first choice sets the initial divisor only; a Courant number above the maximum
// halves the step (with the green note), calm steps double it after the count of calm
// steps and only on an even position within the largest step.
TEST_F(AdaptiveStep, HalvesAtOnceAndDoublesAfterCalmStepsOnEvenPositions) {
    EXPECT_DOUBLE_EQ(choose(), 0.5);
    EXPECT_EQ(mod_un_con::adapt_time_step_slice_count, 4);
    courant(1.5f);
    out.clear();
    EXPECT_DOUBLE_EQ(choose(), 0.25);
    EXPECT_NE(out.text().find("FONT= GREEN\n"), std::string::npos) << out.text();
    EXPECT_NE(out.text().find("       timestep =       15:00            (min:sec)\nFONT= BLACK\n"), std::string::npos)
        << out.text();
    EXPECT_EQ(mod_un_con::adapt_time_step_slice_count, 6);
    courant(0.1f);
    EXPECT_DOUBLE_EQ(choose(), 0.25);  // one calm step: not yet
    EXPECT_EQ(mod_un_con::adapt_time_step_slice_count, 0);
    out.clear();
    EXPECT_DOUBLE_EQ(choose(), 0.5);  // second calm step on position 0: doubled
    EXPECT_NE(out.text().find("FONT= GREEN"), std::string::npos);
    EXPECT_EQ(mod_un_con::adapt_time_step_slice_count, 4);
    courant(0.7f);  // between the limits: the step stays, the calm count restarts
    EXPECT_DOUBLE_EQ(choose(), 0.5);
    EXPECT_EQ(mod_un_con::adapt_time_step_nsteps, 0);
}

TEST_F(AdaptiveStep, NoDoublingOnAnOddPositionAndNoHalvingBelowTheSmallestStep) {
    mod_un_con::adapt_time_step_slice = 8;
    EXPECT_DOUBLE_EQ(choose(), 0.125);  // first choice: position 1
    EXPECT_EQ(mod_un_con::adapt_time_step_slice_count, 1);
    EXPECT_DOUBLE_EQ(choose(), 0.125);  // calm 1
    EXPECT_EQ(mod_un_con::adapt_time_step_slice_count, 2);
    EXPECT_DOUBLE_EQ(choose(), 0.25);   // calm 2 at an even position: doubled
    EXPECT_EQ(mod_un_con::adapt_time_step_slice_count, 4);
    mod_un_con::adapt_time_step_slice = 8;
    mod_un_con::adapt_time_step_slice_count = 1;
    mod_un_con::adapt_time_step_nsteps = 5;
    EXPECT_DOUBLE_EQ(choose(), 0.125);  // calm but on an odd position
    courant(2.0f);
    EXPECT_DOUBLE_EQ(choose(), 0.125);  // already the smallest step
}

// When the step start plus 1.25 steps reaches the stop time, the last step ends exactly
// at the stop time and no note is sent.
TEST_F(AdaptiveStep, LastStepFittedToTheStopTime) {
    choose();
    mod_time::d_time_step_end = 9.7;
    mod_time::d_time_stop = 10.0;
    courant(1.5f);
    out.clear();
    EXPECT_DOUBLE_EQ(choose(), 10.0 - 9.7);
    EXPECT_EQ(out.text().find("FONT= GREEN"), std::string::npos) << out.text();
}

// ---------------------------------------------------------------------------
namespace {
class DivisorSeries : public RunClock {
protected:
    void SetUp() override {
        RunClock::SetUp();
        namespace uc = mod_un_con;
        uc::is_time_ts_slice = true;
        uc::time_ts_slice_num = 2;
        uc::time_ts_slice_hr_a.allocate(2);
        uc::time_ts_slice_int_a.allocate(2);
        uc::time_ts_slice_hr_a(1) = 2.0;
        uc::time_ts_slice_hr_a(2) = 5.0;
        uc::time_ts_slice_int_a(1) = 4;
        uc::time_ts_slice_int_a(2) = 1;
        mod_time::d_time_delta_norm = 1.0;
        mod_time::d_time_delta = 1.0;
        mod_time::d_time_stop = 100.0;
        mod_time::year_end = 2000;
        mod_time::month_end = 1;
        mod_time::day_of_month_end = 1;
        mod_time::d_hour_of_day_end = 2.0;
    }
    double choose_at(double t0) {
        mod_time::d_time_step_end = t0;
        us_flow_get_time_delta(clock);
        return mod_time::d_time_delta;
    }
};
}  // namespace

TEST_F(DivisorSeries, NormalStepBeforeTheSeriesThenItsDivisor) {
    EXPECT_DOUBLE_EQ(choose_at(1.0), 1.0);
    EXPECT_TRUE(out.text().empty());
    EXPECT_DOUBLE_EQ(choose_at(2.0), 0.25);
    EXPECT_NE(out.text().find("FONT= GREEN\n01JAN2000 02:00:00       timestep =       15:00            (min:sec)\n"
                              "FONT= BLACK\n"),
              std::string::npos)
        << out.text();
    out.clear();
    EXPECT_DOUBLE_EQ(choose_at(2.25), 0.25);  // same length: no note
    EXPECT_TRUE(out.text().empty()) << out.text();
    EXPECT_DOUBLE_EQ(choose_at(6.0), 1.0);  // the last divisor from the last time on
}

// A step that starts off the normal-step grid is fitted to land on the next grid time.
TEST_F(DivisorSeries, StepsOffTheGridLandOnTheNextGridTime) {
    EXPECT_REL(choose_at(2.3), 0.7 / 3.0, 1e-12);
    // From 2.9 the nearest grid index is 3, so the steps are fitted to land on 4.0: five
    // steps of 0.22 rather than one of 0.1.
    EXPECT_REL(choose_at(2.9), 1.1 / 5.0, 1e-12);
    EXPECT_REL(choose_at(5.3), 0.7, 1e-12);  // the divisor's step (1 h) would pass the grid time 6.0
    mod_time::d_time_stop = 2.4;
    out.clear();
    EXPECT_REL(choose_at(2.3), 0.1, 1e-12);  // stop fitting, no note
    EXPECT_TRUE(out.text().empty()) << out.text();
}
