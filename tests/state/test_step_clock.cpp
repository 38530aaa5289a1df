// The step clock: each maker gives the step length in seconds with the arithmetic its path of
// the run has always used, and the run's clock unchanged. Truth: the same arithmetic written
// out here, and a step of 1/7 h, whose two single-precision conversions differ in the last bit.
#include <gtest/gtest.h>

#include "state/mod_sed.h"
#include "state/mod_time.h"
#include "state/step_clock.h"

namespace wep {

namespace {

void set_run_clock(double d_delta) {
    namespace tm = mod_time;
    tm::d_time_delta = d_delta;
    tm::time_delta = static_cast<float>(d_delta);
    tm::time_delta_prev = static_cast<float>(d_delta * 3.0);  // a longer step before this one
    tm::d_time_delta_warmup = d_delta / 2.0;
    tm::d_time_step_beg = 3.0;
    tm::d_time_step_end = 3.0 + d_delta;
    tm::time_step_beg = static_cast<float>(tm::d_time_step_beg);
    tm::time_step_end = static_cast<float>(tm::d_time_step_end);
}

}  // namespace

TEST(StepClock, EachPathKeepsItsConversionOfTheStepLength) {
    const double d = 1.0 / 7.0;
    set_run_clock(d);
    const float single = static_cast<float>(d) * 3600.0f;    // a step or sub-step of the time loop
    const float rounded = static_cast<float>(d * 3600.0);    // a step of the 1D/2D redo
    ASSERT_NE(single, rounded);  // the two forms differ for this step: each path keeps its own

    const step_clock s = step_clock_of_step(2, 4);
    EXPECT_EQ(s.dt_sec, single);
    EXPECT_EQ(s.sub_step, 2);
    EXPECT_EQ(s.sub_steps, 4);
    EXPECT_EQ(s.redo_pass, 0);

    const step_clock r = step_clock_of_redo(3);
    EXPECT_EQ(r.dt_sec, rounded);
    EXPECT_EQ(r.redo_pass, 3);
    EXPECT_EQ(r.sub_steps, 1);

    const step_clock w = step_clock_of_warmup();
    EXPECT_EQ(w.dt_sec, static_cast<float>(d / 2.0) * 3600.0f);

    // The length in hours back from each path's own seconds: the redo's differs from the
    // step's in the last bit, and the warm-up's is half of neither form's step.
    EXPECT_EQ(s.dt_hours_from_sec, single / 3600.0f);
    EXPECT_EQ(r.dt_hours_from_sec, rounded / 3600.0f);
    EXPECT_EQ(w.dt_hours_from_sec, static_cast<float>(d / 2.0) * 3600.0f / 3600.0f);
    EXPECT_NE(s.dt_hours_from_sec, r.dt_hours_from_sec);

    for (const step_clock* c : {&s, &r, &w}) {
        EXPECT_EQ(c->d_dt_sec, d * 3600.0);  // the finite-volume and 2D solves' length
        EXPECT_EQ(c->dt_sec_from_hours, single);  // the hours' form that the other readers keep
        EXPECT_EQ(c->d_dt_hours, d);
        EXPECT_EQ(c->dt_hours, static_cast<float>(d));
        EXPECT_EQ(c->dt_hours_prev, static_cast<float>(d * 3.0));  // the rules' previous length
        EXPECT_EQ(c->d_t_beg, 3.0);
        EXPECT_EQ(c->d_t_end, 3.0 + d);
        EXPECT_EQ(c->t_beg, 3.0f);
        EXPECT_EQ(c->t_end, static_cast<float>(3.0 + d));
    }
}

// The sediment increment in seconds: single precision for the sweep, the bank model and the
// result times, double for the advection-dispersion solve; an increment of 1/7 h set anew
// (as every setter of the increment does) gives both forms of the new length.
TEST(SedIncrement, SecondsInBothFormsFollowTheIncrement) {
    sed_con_rec c;
    EXPECT_EQ(c.dt_sec(), 0.0f);
    for (const double h : {1.0 / 7.0, 0.25, 24.0}) {
        c.dt = static_cast<float>(h);
        EXPECT_EQ(c.dt_sec(), static_cast<float>(h) * 3600.0f);
        EXPECT_EQ(c.d_dt_sec(), static_cast<double>(static_cast<float>(h)) * 3600.0);
    }
    c.dt = static_cast<float>(1.0 / 7.0);
    EXPECT_NE(static_cast<double>(c.dt_sec()), c.d_dt_sec());  // the forms differ: each reader keeps its own
}

}  // namespace wep
