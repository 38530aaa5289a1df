// Clock counts, the console throttle and trace levels under a fake clock.
// Truth: the throttle's rules (strictly greater than tol_console), ticks of 1e-4 s
// with seconds modulo 214748, and the trace-code rule.
#include <gtest/gtest.h>

#include "services/clock.h"
#include "services/mod_global.h"

namespace wep {
namespace {

class Clocks : public ::testing::Test {
protected:
    void SetUp() override { mod_global::reset_mod_global(); }
    void TearDown() override { mod_global::reset_mod_global(); }
    FakeClock fake;
    ScopedClock scope{fake};
};

// tol_console 0 lets every group through without reading the clock.
TEST_F(Clocks, ThrottleOffReadsNoClock) {
    fake.set_seconds(100.0);
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(mod_global::console_check());
    EXPECT_EQ(fake.readings(), 0);
}

// tol_console 2: first check passes; +1 s skips; exactly +2 s skips; +2.5 s passes and restarts.
TEST_F(Clocks, ThrottleLetsAGroupThroughAfterTolerance) {
    mod_global::tol_console = 2.0f;
    fake.set_seconds(10.0);
    EXPECT_FALSE(mod_global::console_check());
    fake.set_seconds(11.0);
    EXPECT_TRUE(mod_global::console_check());
    fake.set_seconds(12.0);
    EXPECT_TRUE(mod_global::console_check());
    fake.set_seconds(12.5);
    bool skip = true;
    mod_global::console_check(skip);
    EXPECT_FALSE(skip);
    EXPECT_DOUBLE_EQ(mod_global::start_console_clock, 12.5);
    fake.set_seconds(14.0);
    EXPECT_TRUE(mod_global::console_check());
}

// iclock_delta is the truncated whole seconds; a wrap of the seconds modulo 214748 makes it negative.
TEST_F(Clocks, ClockCountAndDelta) {
    fake.set_seconds(1000.0);
    mod_global::global_iclock_org();
    EXPECT_EQ(mod_global::iclock_org, 1000 * 10000);
    fake.set_seconds(1012.34);
    mod_global::global_iclock();
    EXPECT_EQ(mod_global::iclock_delta, 12);

    fake.set_seconds(214747.0);
    mod_global::global_iclock_org();
    fake.set_seconds(214749.0);  // seconds part wraps to 1
    mod_global::global_iclock();
    EXPECT_EQ(mod_global::iclock, 1 * 10000);
    EXPECT_LT(mod_global::iclock_delta, 0);
}

struct Job {
    int log_level = -1;
    int log_level_2 = -1;
    int npr = 0;
};

// Code < 100 sets both levels; code >= 100 applies only to the profile in its hundreds.
TEST(LogSet, TraceCodeRule) {
    struct Case { int code, npr, expected; };
    const Case cases[] = {{5, 1, 5}, {305, 3, 5}, {305, 2, -1}, {0, 7, 0}, {1299, 12, 99}};
    for (const Case& c : cases) {
        Job j;
        j.npr = c.npr;
        log_set(c.code, j);
        EXPECT_EQ(j.log_level, c.expected) << c.code;
        EXPECT_EQ(j.log_level_2, c.expected) << c.code;
    }
}

}  // namespace
}  // namespace wep
