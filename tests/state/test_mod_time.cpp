// Simulation clock: warm-up times, calendar across midnight, month and year ends and
// long steps, the midnight-start form, warm-up blend weights and the end test.
#include <gtest/gtest.h>

#include <vector>

#include "core/run_stop.h"
#include "state/mod_time.h"
#include "state/run_options.h"
#include "test_util.h"

using namespace wep;
namespace mt = wep::mod_time;

namespace {
// Step chooser of the time loop: warm-up steps first, then the normal step.
void choose() {
    if (!mt::warmup_next_step()) mt::d_time_delta = mt::d_time_delta_norm;
}

void start_run(int y, int m, int d, int doy, double hour, double dt, int n_warmup, double dt_warmup,
               bool restart = false) {
    mt::d_time_delta = mt::d_time_delta_norm = dt;
    mt::time_delta = 0.0f;
    mt::warmup_setup(dt_warmup, n_warmup, restart, false);
    mt::clock_start(y, m, d, doy, hour, restart);
}
}  // namespace

// Five warm-up steps of 0.5 h: from -2.5 h to exactly 0 with the calendar frozen,
// then normal steps move both clocks; truth: the warm-up rule by hand.
TEST(ModTime, WarmupEndsExactlyAtZero) {
    start_run(2020, 3, 1, 61, 12.0, 1.0, 5, 0.5);
    EXPECT_TRUE(mt::is_warmup);
    EXPECT_EQ(mt::d_time_step_end, -2.5);
    const double ends[] = {-2.0, -1.5, -1.0, -0.5, 0.0};
    for (double e : ends) {
        mt::clock_update(choose, false);
        EXPECT_EQ(mt::d_time_step_end, e);
        EXPECT_EQ(mt::d_hour_of_day_end, 12.0);
        EXPECT_EQ(mt::day_of_month_end, 1);
    }
    mt::clock_update(choose, false);
    EXPECT_FALSE(mt::is_warmup);
    EXPECT_EQ(mt::d_time_step_beg, 0.0);
    EXPECT_EQ(mt::d_time_step_end, 1.0);
    EXPECT_EQ(mt::d_hour_of_day_end, 13.0);
    EXPECT_EQ(mt::hour_of_day_end, 13);
    EXPECT_EQ(mt::time_step_end, 1.0f);
    EXPECT_EQ(mt::time_delta, 1.0f);
}

// A restart start has no warm-up and the step times start at 0.
TEST(ModTime, RestartStartHasNoWarmup) {
    start_run(2020, 3, 1, 61, 12.0, 1.0, 4, 0.5, true);
    EXPECT_FALSE(mt::is_warmup);
    EXPECT_EQ(mt::time_n_warmup, 0);
    EXPECT_EQ(mt::d_time_step_beg, 0.0);
}

// Midnight of 31 December: plain end 24:00 of 31 Dec, ms_ end 0:00 of 1 Jan with day
// of year 1; truth: the calendar (31 Dec 2021 is a Friday = 6, 1 Jan 2022 a Saturday = 7).
TEST(ModTime, MidnightAtYearEnd) {
    start_run(2021, 12, 31, 365, 22.0, 1.0, 0, 1.0);
    mt::clock_update(choose, false);
    mt::clock_update(choose, false);
    EXPECT_EQ(mt::d_hour_of_day_end, 24.0);
    EXPECT_EQ(mt::day_of_month_end, 31);
    EXPECT_EQ(mt::day_of_year_end, 365);
    EXPECT_EQ(mt::day_of_week_end, 6);
    EXPECT_EQ(mt::hour_of_day_end, 24);
    EXPECT_EQ(mt::ms_year_end, 2022);
    EXPECT_EQ(mt::ms_month_end, 1);
    EXPECT_EQ(mt::ms_day_of_month_end, 1);
    EXPECT_EQ(mt::ms_day_of_year_end, 1);
    EXPECT_EQ(mt::ms_hour_of_day_end, 0);
    EXPECT_EQ(mt::ms_d_hour_of_day_end, 0.0);
    EXPECT_EQ(mt::ms_day_of_week_end, 7);
    EXPECT_EQ(mt::ms_julian_end, mt::julian_end + 1);
    mt::clock_update(choose, false);
    EXPECT_EQ(mt::year_end, 2022);
    EXPECT_EQ(mt::day_of_year_end, 1);
    EXPECT_EQ(mt::d_hour_of_day_end, 1.0);
    EXPECT_EQ(mt::ms_day_of_month_beg, 1);  // the beginning carried in its ms_ form
    EXPECT_EQ(mt::day_of_month_beg, 31);
}

// A window starting at midnight (24:00 given) shows 0:00 of the next day in all three
// ms_ instants.
TEST(ModTime, StartAtMidnightCarriesAllInstants) {
    start_run(2021, 2, 28, 59, 24.0, 1.0, 0, 1.0);
    EXPECT_EQ(mt::ms_month_beg, 3);
    EXPECT_EQ(mt::ms_day_of_month_prev, 1);
    EXPECT_EQ(mt::ms_day_of_year_end, 60);
    EXPECT_EQ(mt::ms_hour_of_day_prev, 0);
    EXPECT_EQ(mt::day_of_month_beg, 28);
}

// Steps longer than a day move the date by whole days, through a leap day and a year
// end; truth: the calendar by hand.
TEST(ModTime, LongStepsMoveWholeDays) {
    start_run(2020, 2, 27, 58, 12.0, 48.0, 0, 48.0);
    mt::clock_update(choose, false);
    EXPECT_EQ(mt::month_end, 2);
    EXPECT_EQ(mt::day_of_month_end, 29);
    EXPECT_EQ(mt::day_of_year_end, 60);
    EXPECT_EQ(mt::d_hour_of_day_end, 12.0);
    mt::clock_update(choose, false);
    EXPECT_EQ(mt::month_end, 3);
    EXPECT_EQ(mt::day_of_month_end, 2);
    EXPECT_EQ(mt::day_of_year_end, 62);

    mt::cal_date d{2020, 12, 28, 363};
    double h = 12.0;
    mt::advance_date(168.0, d, h);  // one week
    EXPECT_EQ(d.year, 2021);
    EXPECT_EQ(d.month, 1);
    EXPECT_EQ(d.day, 4);
    EXPECT_EQ(d.day_of_year, 4);
    EXPECT_EQ(h, 12.0);

    // a day-long step from midnight stays at 24:00 of the ending day
    d = {2020, 5, 1, 122};
    h = 24.0;
    mt::advance_date(24.0, d, h);
    EXPECT_EQ(d.day, 2);
    EXPECT_EQ(h, 24.0);
}

// The day rolls only past 24 + min(step/2, 0.0001) h.
TEST(ModTime, DayRollTolerance) {
    mt::cal_date d{2020, 5, 1, 122};
    double h = 23.00005;
    mt::advance_date(1.0, d, h);
    EXPECT_EQ(d.day, 1);
    d = {2020, 5, 1, 122};
    h = 23.99996;
    mt::advance_date(0.0001, d, h);  // tolerance 0.00005: 24.00006 rolls over
    EXPECT_EQ(d.day, 2);
    EXPECT_NEAR(h, 0.00006, 1e-9);
}

// A non-finite step stops the run.
TEST(ModTime, NonFiniteStepStops) {
    mt::cal_date d;
    double h = 1.0;
    EXPECT_THROW(mt::advance_date(std::numeric_limits<double>::infinity(), d, h), RunStop);
}

// Hour/minute/second split with the 0.0001 h offset and carries; truth: by hand.
TEST(ModTime, HoursSplit) {
    struct Case {
        double h;
        int hh, mm, ss;
    };
    const Case cases[] = {{12.5, 12, 30, 0}, {0.0, 0, 0, 0}, {23.99999, 24, 0, 0}, {1.999972, 2, 0, 0},
                          {7.258333, 7, 15, 30}};
    for (const auto& c : cases) {
        const auto r = mt::hours_split(c.h);
        EXPECT_EQ(r.hour, c.hh) << c.h;
        EXPECT_EQ(r.minute, c.mm) << c.h;
        EXPECT_EQ(r.second, c.ss) << c.h;
    }
}

// Warm-up blend weights for 30 warm-up steps; truth: the worked values (4 digits).
TEST(ModTime, WarmupBlendWeights) {
    struct Case {
        int n;
        bool used;
        float w;
    };
    const Case cases[] = {{29, true, 0.9912f}, {28, true, 0.9795f}, {27, true, 0.9647f}, {26, true, 0.9465f},
                          {25, true, 0.9243f}, {24, true, 0.8985f}, {20, true, 0.8123f}, {19, true, 0.7083f},
                          {11, true, 0.0407f}, {10, true, 0.0f},    {9, false, 0.0f}};
    for (const auto& c : cases) {
        const auto r = mt::warmup_flow_ratio(30, c.n);
        EXPECT_EQ(r.is_used, c.used) << c.n;
        EXPECT_ABS(r.ratio, c.w, 6e-5) << c.n;
    }
    EXPECT_FALSE(mt::warmup_flow_ratio(9, 8).is_used);
}

// A 24 h window with 1 h steps computes 24 steps, the last from 23 h to 24 h.
TEST(ModTime, EndOfRun) {
    start_run(2020, 1, 1, 1, 0.0, 1.0, 0, 1.0);
    mt::d_time_stop = 24.0;
    int steps = 0;
    double last_beg = -1.0;
    for (;;) {  // update the clock, test the end, compute the step
        mt::clock_update(choose, false);
        if (!mt::is_run_continuing()) break;
        ++steps;
        last_beg = mt::d_time_step_beg;
        ASSERT_LT(steps, 100);
    }
    EXPECT_EQ(steps, 24);
    EXPECT_EQ(last_beg, 23.0);
}

// Re-basing a step keeps its beginning and recomputes the end from it.
TEST(ModTime, KeepBeginning) {
    start_run(2020, 1, 1, 1, 10.0, 1.0, 0, 1.0);
    mt::clock_update(choose, false);
    mt::clock_update(choose, false);  // 1 -> 2 h
    mt::clock_update([] { mt::d_time_delta = 0.5; }, true);
    EXPECT_EQ(mt::d_time_step_beg, 1.0);
    EXPECT_EQ(mt::d_time_step_end, 1.5);
    EXPECT_EQ(mt::d_hour_of_day_end, 11.5);
    EXPECT_EQ(mt::d_time_delta_prev, 1.0);
}

// Output timing: nothing during warm-up; hourly series output and 2-hourly profiles on
// half-hour steps; truth: the clock rules traced by hand.
TEST(ModTime, OutputTiming) {
    start_run(2020, 1, 1, 1, 0.0, 0.5, 0, 0.5);
    mod_un_con::tabinc_db = 1.0;
    mt::qvx_output_time = mt::profile_output_time = 0.0;
    mt::profile_output_time_old = -1.0;
    EXPECT_FALSE(mt::output_due(-0.5, 2.0));
    std::vector<int> due;
    for (int k = 0; k < 8; ++k) {
        mt::clock_update(choose, false);  // steps begin at 0, 0.5, ..., 3.5
        if (mt::output_due(mt::d_time_step_beg, 2.0)) due.push_back(k);
    }
    // series due at begins 0, 1, 2, 3 (clock <= beg + 1/6); profiles at 0 and 2
    EXPECT_EQ(due, (std::vector<int>{0, 2, 4, 6}));
    EXPECT_EQ(mt::qvx_output_time, 4.0);
    EXPECT_EQ(mt::profile_output_time, 4.0);
    EXPECT_EQ(mt::profile_output_time_old, 2.0);
}

// Monthly profile output: due at the step whose next step would end in another month.
TEST(ModTime, MonthlyProfileOutput) {
    start_run(2020, 1, 30, 30, 0.0, 24.0, 0, 24.0);
    mod_un_con::tabinc_db = 1e6;  // far: only profiles can fire
    mt::qvx_output_time = 1e9;
    mt::profile_output_time_old = -1.0;
    std::vector<int> due_day;
    for (int k = 0; k < 4; ++k) {
        mt::clock_update(choose, false);
        if (mt::output_due(mt::d_time_step_beg, 720.0)) due_day.push_back(mt::day_of_month_end);
    }
    // steps end at 24:00 of 30 Jan, 31 Jan, 1 Feb and 2 Feb; only the step ending on
    // 31 Jan is followed by one ending in February (the first begins at time 0)
    EXPECT_EQ(due_day, (std::vector<int>{31}));
}
