// The unsteady set-up: adaptive time-step bounds and their texts, the allocation-size
// check of job initialisation, and the history lengths of look-back windows.
// Truth: the set-up rules worked by hand.
#include <gtest/gtest.h>

#include <string>

#include "core/run_stop.h"
#include "run/job_init.h"
#include "run/setup_tables.h"
#include "run/unsteady_setup.h"
#include "state/mod_data.h"
#include "state/mod_time.h"
#include "state/node.h"
#include "state/run_options.h"
#include "test_util.h"

using namespace wep;

namespace {
void adaptive(int doublings, int halvings, int count_to_double = 3) {
    mod_un_con::adapt_time_step_slice_double = doublings;
    mod_un_con::adapt_time_step_slice_max = halvings;
    mod_un_con::adapt_time_step_nsteps_min = count_to_double;
}
}  // namespace

// dt = 1 min, 2 doublings, 3 halvings, output every hour: the largest step is 4 min
// (1 h / 15), 32 smallest steps of 7.5 s in it, the run starts with 1 min (divisor 4).
TEST(AdaptiveSetup, BoundsFromTheStepAndTheOutputInterval) {
    adaptive(2, 3);
    const adaptive_bounds b = adaptive_step_setup(1.0 / 60.0, 1.0);
    EXPECT_REL(b.step_max, 1.0 / 15.0, 1e-12);
    EXPECT_EQ(mod_un_con::adapt_time_step_slice_max, 32);
    EXPECT_REL(mod_time::d_time_delta_norm / 32.0, 7.5 / 3600.0, 1e-12);
    EXPECT_EQ(mod_un_con::adapt_time_step_slice, 4);
    EXPECT_REL(mod_time::d_time_delta, 1.0 / 60.0, 1e-12);
    EXPECT_FLOAT_EQ(mod_un_con::d_adapt_time_step_delta_next, static_cast<float>(1.0 / 60.0));
}

// A largest step of 0.4 h with a 1-hour output interval becomes 0.5 h (1 / trunc(2.5));
// an interval of 0, above 24 h or "Max Profile" counts as 24 h.
TEST(AdaptiveSetup, LargestStepDividesTheOutputInterval) {
    adaptive(2, 0);
    EXPECT_REL(adaptive_step_setup(0.1, 1.0).step_max, 0.5, 1e-12);
    adaptive(10, 0);
    EXPECT_REL(adaptive_step_setup(1.0, 0.0).step_max, 24.0, 1e-12);
    adaptive(10, 0);  // the set-up replaces the halving count by the number of smallest steps
    EXPECT_REL(adaptive_step_setup(1.0, 3.4e38).step_max, 24.0, 1e-12);
    adaptive(1, 0, 1);
    EXPECT_REL(adaptive_step_setup(1.0, 30.0).step_max, 2.0, 1e-12);  // 24 / trunc(12)
    EXPECT_EQ(mod_un_con::adapt_time_step_slice, 2);
    EXPECT_FLOAT_EQ(mod_un_con::d_adapt_time_step_delta_next, 2.0f);  // count to double 1: doubled
}

// Counts outside 0..31 or a step of 0 stop the run instead of looping or dividing by 0.
TEST(AdaptiveSetup, BadCountsStopTheRun) {
    test::CaptureOutput out;
    adaptive(32, 3);
    EXPECT_THROW(adaptive_step_setup(1.0, 1.0), RunStop);
    adaptive(2, -1);
    EXPECT_THROW(adaptive_step_setup(1.0, 1.0), RunStop);
    adaptive(2, 3);
    EXPECT_THROW(adaptive_step_setup(0.0, 1.0), RunStop);
    EXPECT_NE(out.text().find("Unsteady flow encountered an error."), std::string::npos);
}

// Step texts: hh:mm:ss above 0.99 h, else minutes:seconds with trailing zeros of the
// milliseconds blanked; below about a minute of largest step the minutes are dropped.
TEST(AdaptiveSetup, StepTexts) {
    EXPECT_EQ(adaptive_step_text(2.0, 2.0), "02:00:00 ");
    EXPECT_EQ(adaptive_step_text(1.0 / 15.0, 1.0), "04:00.0  ");
    EXPECT_EQ(adaptive_step_text(7.5 / 3600.0, 1.0), "00:07.5  ");
    EXPECT_EQ(adaptive_step_text(7.25 / 3600.0, 1.0), "00:07.25 ");
    EXPECT_EQ(adaptive_step_text(7.5 / 3600.0, 30.0 / 3600.0), "07.5     ");
}

// ---------------------------------------------------------------------------
// Look-back windows: N(t) = trunc(1.3 m) + 10 with m steps in the window, warm-up steps
// first when they are shorter than the normal step.
TEST(LookbackWindows, KeptValuesByWindowLength) {
    mod_time::d_time_delta_norm = 1.0;
    mod_time::d_time_delta_warmup = 0.25;
    mod_time::time_number_of_warmup = 8;
    EXPECT_EQ(lookback_count(5.0f), 24);  // W = 2 h: m = 8 + 3 = 11
    EXPECT_EQ(lookback_count(0.0f), 10);
    EXPECT_EQ(lookback_count(1.0f), 15);  // inside the warm-up: m = 4
    mod_time::d_time_delta_warmup = 1.0;
    mod_time::time_number_of_warmup = 0;
    EXPECT_EQ(lookback_count(6.0f), 17);  // 6 x 1.3 = 7.8
}

// ---------------------------------------------------------------------------
// Allocation check: exactly the allocated counts pass; of several categories too small
// only the last in table order is named, with the seven-line block and the failure ending.
// Nodes are counted against the allocated nodes: more nodes than cross sections (lateral
// structures, storage areas) pass.
TEST(JobInit, AllocationCheckNamesTheLastFailingCategory) {
    mod_data::size = size_rec{};
    mod_data::total = total_rec{};
    job_c job;
    mod_data::size.num_node = 10;
    mod_data::size.num_xs = 8;
    mod_data::size.num_reach = 2;
    mod_data::size.num_se = 100;
    job.num_node = 10;
    job.num_reach = 2;
    mod_data::total.next_se = 101;  // next free point: 100 points stored
    test::CaptureOutput out;
    EXPECT_NO_THROW(jobinit_total_check(job));
    EXPECT_TRUE(out.text().empty());
    job.num_node = 11;
    EXPECT_THROW(jobinit_total_check(job), RunStop);
    EXPECT_NE(out.text().find("GUI DID NOT ALLOCATE ARRAYS LARGE ENOUGH\nXSEC\n"), std::string::npos) << out.text();
    out.clear();
    mod_data::total.num_l_weir = 1;
    EXPECT_THROW(jobinit_total_check(job), RunStop);
    EXPECT_NE(out.text().find("GUI DID NOT ALLOCATE ARRAYS LARGE ENOUGH\nL_WEIR_I\n"
                              "THIS PROBLEM OFTEN OCCURS DUE TO INCOMPLETE OR INCORRECT\n"
                              "GEOMETRIC INPUT DATA.  MOST OFTEN THE PROBLEM DEALS WITH\n"
                              "BAD BRIDGE OR CULVERT DATA.\n\nPROGRAM TERMINATED IN JOBINIT\n"),
              std::string::npos)
        << out.text();
    EXPECT_NE(out.text().find("Unsteady flow encountered an error."), std::string::npos);
}
