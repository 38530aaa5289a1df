// Library wrappers: pass-through calls (checked through a store file read back by the
// test-side decoder, and against the calendar), and the wrappers that add something.
#include <gtest/gtest.h>

#include <array>
#include <cfloat>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/array.h"
#include "services/calendar.h"
#include "services/clock.h"
#include "qvx/intervals.h"
#include "qvx/store_open.h"
#include "qvx/store_wrappers.h"
#include "qvx/store_test_read.h"
#include "services/store_wrappers.h"
#include "test_util.h"

namespace wep {
namespace {

class StoreWrappers : public ::testing::Test {
protected:
    void SetUp() override {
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

// Truth: the series read back from the file by the test-side decoder (the block rule of
// the file format: slot k of the block of day D is at D 0000 + k hours), and the store's
// status for a write to a table that was never opened comes back unchanged.
TEST_F(StoreWrappers, StoreCallsPassThrough) {
    test::TempDir dir;
    jov_zset("MLEVEL", "", 0);
    Array1<int32_t> ifltab(1200);
    int32_t st = 9;
    jov_zopen(ifltab, dir.file("plan.qvx"), st);
    EXPECT_EQ(st, 0);
    const std::vector<float> v = {1.5f, 2.5f, 3.5f};
    jov_zsrts(ifltab, "/A/B/FLOW//1HOUR/F/", "05JAN1999", "0100", 3, v, "CFS", "INST-VAL", 0, st);
    EXPECT_EQ(st, 0);
    jov_zclose(ifltab);
    const auto img = test::storeread::load(dir.file("plan.qvx"));
    const auto s = test::storeread::regular_series(img, "A", "B", "FLOW", "1HOUR", "F");
    EXPECT_EQ(s.blocks, 1);
    EXPECT_EQ(s.units, "CFS");
    EXPECT_EQ(s.type, "INST-VAL");
    const int64_t day = test::storeread::day_number(1999, 1, 5);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(s.at(day, 60 * (k + 1)), std::optional<double>(v[k])) << k;
    EXPECT_EQ(s.at(day, 0), std::optional<double>(-901.0));  // the slot before: empty

    // A file that is not a store: the open is refused, with the same status both ways, and
    // the file is left as it was. A fixed table serves as well as an Array1.
    std::ofstream(dir.file("notes.txt")) << "not a store file\n";
    std::array<int32_t, 1200> fixed_table{};
    int32_t st_wrapped = 0, st_direct = 0;
    jov_zopen(fixed_table, dir.file("notes.txt"), st_wrapped);
    std::array<int32_t, 1200> other{};
    qvx::zopen(other, dir.file("notes.txt"), st_direct);
    EXPECT_EQ(st_wrapped, -3);
    EXPECT_EQ(st_wrapped, st_direct);
    std::ifstream f(dir.file("notes.txt"));
    std::string line;
    std::getline(f, line);
    EXPECT_EQ(line, "not a store file");
}

// Truth: the interval table of the file format (60 minutes is "1HOUR"); the wrapper returns
// what the store returns.
TEST_F(StoreWrappers, IntervalTextFromTheStore) {
    int32_t minutes = 60, nvals = 0, st = 2;
    std::string text(8, '?');
    jov_zgintl(minutes, text, nvals, st);
    int32_t m2 = 60, n2 = 0, st2 = 2;
    std::string t2(8, '?');
    qvx::zgintl(m2, t2, n2, st2);
    EXPECT_EQ(st, st2);
    EXPECT_EQ(text, t2);
    EXPECT_EQ(nvals, n2);
    EXPECT_EQ(text.substr(0, 5), "1HOUR");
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
