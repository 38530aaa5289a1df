// Library wrappers: pass-through calls (checked against the recording store
// stand-in and the calendar), and the wrappers that add something.
#include <gtest/gtest.h>

#include <array>
#include <cfloat>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/array.h"
#include "services/store_standin.h"
#include "services/calendar.h"
#include "services/clock.h"
#include "qvx/store_wrappers.h"
#include "services/store_wrappers.h"

namespace wep {
namespace {

class StoreWrappers : public ::testing::Test {
protected:
    void SetUp() override {
        store_standin::reset();
        LocalTime t;
        t.year = 2026;
        t.month = 12;
        t.day = 15;
        t.hour = 13;
        t.minute = 7;
        t.second = 45;
        clock_.set_local_time(t);
        set_wall_clock(&clock_);
    }
    void TearDown() override {
        set_wall_clock(nullptr);
        store_standin::reset();
    }
    FakeClock clock_;
};

// Truth: midnight is written 2400 by the wrapper itself; 0 minutes is 0000.
TEST_F(StoreWrappers, MinutesToHhmm) {
    std::string t(6, '#');
    EXPECT_EQ(ijov_m2ihm(1440, t), 2400);
    EXPECT_EQ(t, "2400  ");
    EXPECT_EQ(ijov_m2ihm(0, t), 0);
    EXPECT_EQ(t, "0000  ");
    std::string t4(4, ' ');
    EXPECT_EQ(ijov_m2ihm(1439, t4), 2359);
    EXPECT_EQ(t4, "2359");
    EXPECT_EQ(ijov_m2ihm(2000, t4), -1);
    EXPECT_EQ(t4, "****");
}

// Truth: the pathname /A/B/C/D/E/F/ built by hand (trailing blanks of each part left out).
TEST_F(StoreWrappers, PathnameIsCutToTheCallersText) {
    std::string p(60, '#');
    int32_t n = 0;
    jov_zpath("RIVER REACH  ", "RS 100", "FLOW", "01JAN2000", "1HOUR", "PLAN1   ", p, n);
    const std::string full = "/RIVER REACH/RS 100/FLOW/01JAN2000/1HOUR/PLAN1/";
    EXPECT_EQ(n, static_cast<int32_t>(full.size()));
    EXPECT_EQ(p, full + std::string(60 - full.size(), ' '));
    std::string shortp(10, '#');
    jov_zpath("RIVER REACH", "RS 100", "FLOW", "01JAN2000", "1HOUR", "PLAN1", shortp, n);
    EXPECT_EQ(n, static_cast<int32_t>(full.size()));  // the full length ...
    EXPECT_EQ(shortp, full.substr(0, 10));            // ... but only what fits
    std::string empty_parts(10, '#');
    jov_zpath("", "", "", "", "", "", empty_parts, n);
    EXPECT_EQ(n, 7);
    EXPECT_EQ(empty_parts, "///////   ");
}

// Truth: IEEE classes: infinities and NaN are caught, the largest finite value is not.
TEST_F(StoreWrappers, NotANumberCheck) {
    EXPECT_TRUE(jov_isnan(std::numeric_limits<float>::infinity()));
    EXPECT_TRUE(jov_isnan(-std::numeric_limits<float>::infinity()));
    EXPECT_TRUE(jov_isnan(std::numeric_limits<float>::quiet_NaN()));
    EXPECT_FALSE(jov_isnan(FLT_MAX));
    EXPECT_FALSE(jov_isnan(-FLT_MAX));
    EXPECT_FALSE(jov_isnan(0.0f));
    EXPECT_FALSE(jov_isnan(3.4e38f));
}

// Truth: the fixed clock, 15 Dec 2026 13:07:45.
TEST_F(StoreWrappers, DateAndTimeOfNow) {
    std::string d(7, ' '), t(8, ' ');
    jov_when(d, t);
    EXPECT_EQ(d, "15DEC26");
    EXPECT_EQ(t, "13:07:45");
    std::string dl(10, '#'), tl(10, '#');  // longer texts: only the first 7 and 8 characters are written
    jov_when(dl, tl);
    EXPECT_EQ(dl, "15DEC26###");
    EXPECT_EQ(tl, "13:07:45##");
    std::string ds(5, '#');                // a shorter text takes what fits
    jov_when(ds, t);
    EXPECT_EQ(ds, "15DEC");
    std::string fd(9, ' '), ft(8, ' ');
    jov_when_full(fd, ft);
    EXPECT_EQ(fd, "15DEC2026");
    EXPECT_EQ(ft, "13:07:45");
    int32_t jul, mins;
    jov_curtim(jul, mins);
    EXPECT_EQ(jul, iymdjl(2026, 12, 15));
    EXPECT_EQ(mins, 787);
}

// Truth: the arguments reach the store unchanged and its status comes back unchanged.
TEST_F(StoreWrappers, StoreCallsPassThrough) {
    jov_zset("MLEVEL", "", 0);
    jov_zset("PRGN", "WepUnsteady", 0);
    Array1<int32_t> ifltab(1200);
    int32_t st = 9;
    store_standin::next_status = 0;
    jov_zopen(ifltab, "plan.dss", st);
    EXPECT_EQ(st, 0);
    const std::vector<float> v = {1.5f, 2.5f, 3.5f};
    store_standin::next_status = -3;
    jov_zsrts(ifltab, "/A/B/FLOW//1HOUR/F/", "05JAN1999", "0100", 3, v, "CFS", "INST-VAL", 0, st);
    EXPECT_EQ(st, -3);
    std::array<int32_t, 1200> fixed_table{};  // a fixed table serves as well
    jov_zclose(fixed_table);

    const auto& calls = store_standin::calls();
    ASSERT_EQ(calls.size(), 5u);
    EXPECT_EQ(calls[0].name, "zset");
    EXPECT_EQ(calls[0].texts[0], "MLEVEL");
    EXPECT_EQ(calls[1].texts[1], "WepUnsteady");
    EXPECT_EQ(calls[2].name, "zopen");
    EXPECT_EQ(calls[2].texts[0], "plan.dss");
    EXPECT_EQ(calls[3].name, "zsrts");
    EXPECT_EQ(calls[3].texts, (std::vector<std::string>{"/A/B/FLOW//1HOUR/F/", "05JAN1999", "0100", "CFS", "INST-VAL"}));
    EXPECT_EQ(calls[3].numbers, (std::vector<double>{3, 0, 1.5, 2.5, 3.5}));
    EXPECT_EQ(calls[4].name, "zclose");
}

// Truth: the interval answer of the store comes back unchanged (status -1 leaves the text alone).
TEST_F(StoreWrappers, IntervalTextFromTheStore) {
    int32_t minutes = 60, nvals = 0, st = 2;
    std::string text = "????????";
    jov_zgintl(minutes, text, nvals, st);
    EXPECT_EQ(st, -1);
    EXPECT_EQ(text, "????????");
    store_standin::zgintl_answer = [](int32_t m, std::string& t, int32_t& n, int32_t& s) {
        t = m == 60 ? "1HOUR   " : t;
        n = 720;
        s = 0;
    };
    jov_zgintl(minutes, text, nvals, st);
    EXPECT_EQ(st, 0);
    EXPECT_EQ(text, "1HOUR   ");
    EXPECT_EQ(nvals, 720);
    EXPECT_EQ(store_standin::calls().back().numbers[0], 60.0);
}

// Truth: the calendar wrappers return what the calendar returns.
TEST_F(StoreWrappers, CalendarCallsPassThrough) {
    EXPECT_EQ(ijov_iymdjl(2000, 1, 1), 36525);
    int32_t y, m, d;
    EXPECT_EQ(ijov_jliymd(36525, y, m, d), 0);
    EXPECT_EQ(y * 10000 + m * 100 + d, 20000101);
    EXPECT_EQ(ijov_idaywk(36525), 7);
    EXPECT_EQ(ijov_ihm2m("1230"), 750);
    int32_t je, me;
    ijov_inctim(1, 1, 1, 36525, 1440, je, me);
    EXPECT_EQ(je, 36526);
    EXPECT_EQ(me, 1440);
    int32_t jul, st;
    jov_datjul("05JAN1999", jul, st);
    EXPECT_EQ(jul, iymdjl(1999, 1, 5));
    std::string t(9, ' ');
    int32_t n;
    jov_juldat(jul, 104, t, n);
    EXPECT_EQ(t, "05JAN1999");
    jov_ymddat(1999, 1, 5, 117, t, n, st);
    EXPECT_EQ(t, "05 JAN 99");
    int32_t js = 0, ms = 0, je2 = 0, me2 = 0;
    jov_getime("05JAN1999 0100 B+1D", 1, 19, js, ms, je2, me2, st);
    EXPECT_EQ(st, 0);
    EXPECT_EQ(je2, jul + 1);
    std::string u = "abc";
    jov_upcase(u);
    EXPECT_EQ(u, "ABC");
    EXPECT_FLOAT_EQ(jov_xreal("2.5", 1, 3, st), 2.5f);
    int32_t last;
    jov_chrlnb("AB  ", last);
    EXPECT_EQ(last, 2);
}

}  // namespace
}  // namespace wep
