// Simulation time texts: the date of the simulation clock, stamps, clock texts,
// military times and the count of periods between two date/time texts.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "core/run_stop.h"
#include "services/sim_time_text.h"
#include "state/mod_time.h"
#include "test_util.h"

namespace wep {
namespace {

// Truth: calendar arithmetic by hand (48 hours from 23:00 on 5 Jan is 23:00 on 7 Jan).
TEST(SimTimeText, DateIncMovesWholeDays) {
    int32_t y = 1999, m = 1, d = 5;
    float h = 23.0f;
    std::string t = "05JAN1999";
    date_inc(48.0f, y, m, d, h, t);
    EXPECT_EQ(d, 7);
    EXPECT_FLOAT_EQ(h, 23.0f);
    EXPECT_EQ(t, "07JAN1999");
    date_inc(0.5f, y, m, d, h, t);  // 23.5: still the same day
    EXPECT_EQ(d, 7);
    date_inc(0.5f, y, m, d, h, t);  // exactly 24.0 stays as the end of the day
    EXPECT_EQ(d, 7);
    EXPECT_FLOAT_EQ(h, 24.0f);
    date_inc(1.0f, y, m, d, h, t);
    EXPECT_EQ(d, 8);
    EXPECT_FLOAT_EQ(h, 1.0f);
    date_inc(24.0f * 365.0f, y, m, d, h, t);  // a year of hours in one step
    EXPECT_EQ(y, 2000);
    EXPECT_EQ(m, 1);
    EXPECT_EQ(d, 8);
    EXPECT_EQ(t, "08JAN2000");
}

// Truth: 31 Dec + a step past midnight is 1 Jan with the day-of-year counter 1; a 2-day
// step moves two days (the counter follows the dates passed).
TEST(SimTimeText, DdateForwardAcrossYearEnd) {
    int32_t y = 1999, m = 12, d = 31, doy = 365;
    double h = 23.0;
    std::string t = "31DEC1999";
    ddate(2.0, d, h, m, y, doy, t);
    EXPECT_EQ(y, 2000);
    EXPECT_EQ(m, 1);
    EXPECT_EQ(d, 1);
    EXPECT_EQ(doy, 1);
    EXPECT_DOUBLE_EQ(h, 1.0);
    EXPECT_EQ(t, "01JAN2000");
    ddate(48.0, d, h, m, y, doy, t);
    EXPECT_EQ(d, 3);
    EXPECT_EQ(doy, 3);
    EXPECT_DOUBLE_EQ(h, 1.0);
    // From 30 Dec a 3-day step crosses 1 January: the counter counts from there.
    y = 2001, m = 12, d = 30, doy = 364, h = 12.0;
    ddate(72.0, d, h, m, y, doy, t);
    EXPECT_EQ(y, 2002);
    EXPECT_EQ(d, 2);
    EXPECT_EQ(doy, 2);
    EXPECT_EQ(t, "02JAN2002");
    // Within the tolerance of 1e-4 hours past midnight nothing moves.
    y = 2001, m = 6, d = 1, doy = 152, h = 23.0;
    ddate(1.00005, d, h, m, y, doy, t);
    EXPECT_EQ(d, 1);
    EXPECT_EQ(doy, 152);
}

// Truth: a negative step before midnight goes back a day (the counter decreases).
TEST(SimTimeText, DdateBackward) {
    int32_t y = 2000, m = 1, d = 1, doy = 1;
    double h = 0.5;
    std::string t = "01JAN2000";
    ddate_neg(-1.0, d, h, m, y, doy, t);
    EXPECT_EQ(y, 1999);
    EXPECT_EQ(m, 12);
    EXPECT_EQ(d, 31);
    EXPECT_EQ(doy, 0);
    EXPECT_DOUBLE_EQ(h, 23.5);
    EXPECT_EQ(t, "31DEC1999");
    ddate_neg(-50.0, d, h, m, y, doy, t);  // 23.5 - 50 = -26.5: two days back, 21.5 hours
    EXPECT_EQ(d, 29);
    EXPECT_DOUBLE_EQ(h, 21.5);
    EXPECT_EQ(doy, -2);
}

// Truth: a step that is not a number stops the run rather than looping or writing garbage dates.
TEST(SimTimeText, NonFiniteStepStops) {
    test::CaptureOutput out;
    int32_t y = 2000, m = 1, d = 1, doy = 1;
    double h = 1.0;
    std::string t;
    EXPECT_THROW(ddate(std::numeric_limits<double>::infinity(), d, h, m, y, doy, t), RunStop);
    EXPECT_THROW(ddate_neg(std::nan(""), d, h, m, y, doy, t), RunStop);
    float hf = 1.0f;
    EXPECT_THROW(date_inc(std::numeric_limits<float>::infinity(), y, m, d, hf, t), RunStop);
    EXPECT_NE(out.text().find("Unsteady flow encountered an error."), std::string::npos);
}

// Truth: the start of the step copied from the clock module; day of year counted by hand.
TEST(SimTimeText, DdateAltFromTheClock) {
    mod_time::year_beg = 2000;
    mod_time::month_beg = 3;
    mod_time::day_of_month_beg = 1;
    mod_time::d_hour_of_day_beg = 6.25;
    int32_t d, m, y, doy;
    double h;
    std::string t;
    ddate_alt(d, h, m, y, doy, t);
    EXPECT_EQ(y, 2000);
    EXPECT_EQ(m, 3);
    EXPECT_EQ(d, 1);
    EXPECT_DOUBLE_EQ(h, 6.25);
    EXPECT_EQ(doy, 61);  // 31 + 29 + 1 in a leap year
    EXPECT_EQ(t, "01MAR2000");
}

// Truth: stamps worked by hand, with the tolerance and the day roll.
TEST(SimTimeText, TimeStamps) {
    std::string s;
    hours_date_to_timestamp(1999, 1, 5, 13.0 + 7.0 / 60 + 45.0 / 3600, s);
    EXPECT_EQ(s, "05JAN1999 13:07:45");
    hours_date_to_timestamp(1999, 12, 31, 23.99999999, s);
    EXPECT_EQ(s, "01JAN2000 00:00:00");
    hours_date_to_timestamp(1999, 1, 5, 24.0, s);
    EXPECT_EQ(s, "06JAN1999 00:00:00");
    hours_date_to_timestamp(1999, 1, 5, 0.0, s);
    EXPECT_EQ(s, "05JAN1999 00:00:00");
    hours_date_to_timestamp_frac(1999, 1, 5, 13.5 + 0.25 / 3600, s);
    EXPECT_EQ(s, "05JAN1999 13:30:00:250");
    hours_date_to_timestamp_frac(1999, 1, 5, 13.5, s);
    EXPECT_EQ(s, "05JAN1999 13:30:00:000");
    hours_date_to_timestamp_frac(1999, 2, 28, 24.0 + 1.5 / 3600, s);
    EXPECT_EQ(s, "01MAR1999 00:00:01:500");
    EXPECT_EQ(s.size(), 22u);
}

// Truth: origin plus hours counted by hand; a time before the origin's day falls on the day before.
TEST(SimTimeText, StampFromOrigin) {
    std::string s;
    timestamp_hours_from_org(20.0, 1999, 1, 5, 6.0, s);
    EXPECT_EQ(s, "06JAN1999 02:00:00");
    timestamp_hours_from_org(0.0, 1999, 1, 5, 0.0, s);
    EXPECT_EQ(s, "05JAN1999 00:00:00");
    timestamp_hours_from_org(24.0 * 365, 1999, 1, 1, 12.0, s);
    EXPECT_EQ(s, "01JAN2000 12:00:00");
    timestamp_hours_from_org(-7.0, 1999, 1, 5, 6.0, s);
    EXPECT_EQ(s, "04JAN1999 23:00:00");
}

// Truth: clock texts by hand, including the carry by the tolerance of 1e-4 hours.
TEST(SimTimeText, ClockTexts) {
    struct Case { double h; const char* hms; };
    for (Case c : {Case{1.99999, "02:00:00"}, Case{0.0, "00:00:00"}, Case{13.5, "13:30:00"},
                   Case{99.999, "99:59:56"}, Case{100.0, "**:00:00"}, Case{2.0 + 59.0 / 60 + 59.0 / 3600, "02:59:59"}}) {
        std::string t;
        hours_to_ch_h_m_s(c.h, t);
        EXPECT_EQ(t, c.hms) << c.h;
    }
    std::string t;
    hours_to_ch_m_s_ms(1.5, t);
    EXPECT_EQ(t, "30:00.000");
    hours_to_ch_m_s_ms(0.25 + 1.234 / 3600, t);
    EXPECT_EQ(t, "15:01.234");
    hours_to_ch_h_m_s_ms(2.25 + 1.5 / 3600, t);
    EXPECT_EQ(t, "02:15:01.500");
    hours_to_ch_m_s(1.75, t);
    EXPECT_EQ(t, "45:00");
    int32_t h, m, s;
    hours_to_h_m_s(1.99999, h, m, s);
    EXPECT_EQ(h, 2);
    EXPECT_EQ(m, 0);
    EXPECT_EQ(s, 0);
    hours_to_h_m_s(10.51, h, m, s);
    EXPECT_EQ(h, 10);
    EXPECT_EQ(m, 30);
    EXPECT_EQ(s, 36);
}

// Truth: military times by hand (single precision, no tolerance).
TEST(SimTimeText, MilitaryTime) {
    struct Case { float h; const char* t; };
    for (Case c : {Case{0.0f, "0000"}, Case{23.99f, "2359"}, Case{9.5f, "0930"}, Case{24.0f, "2400"},
                   Case{12.25f, "1215"}}) {
        std::string t;
        hours_to_mil(c.h, t);
        EXPECT_EQ(t, c.t) << c.h;
    }
}

// Truth: 24 hours between the two midnights of 1 Jan 2000; rounding to the nearest count.
TEST(SimTimeText, NumberOfPeriods) {
    int32_t n = -1;
    number_of_periods(3600.0, "01JAN2000", "0000", "01JAN2000", "2400", n);
    EXPECT_EQ(n, 24);
    number_of_periods(900.0, "01JAN2000", "0000", "02JAN2000", "0110", n);
    EXPECT_EQ(n, 101);  // 100.67 rounds to 101
    number_of_periods(86400.0, "31DEC1999", "1200", "01MAR2000", "1200", n);
    EXPECT_EQ(n, 61);
}

// Truth: the message of an illegal date or time, followed by the failure ending and a stop.
TEST(SimTimeText, NumberOfPeriodsStopsOnIllegalText) {
    test::CaptureOutput out;
    int32_t n = 0;
    EXPECT_THROW(number_of_periods(3600.0, "32JAN2000", "0000", "01FEB2000", "0000", n), RunStop);
    EXPECT_NE(out.text().find(" Error in DATE_TIME_SECONDS; the date and time32JAN2000 0000 is illegal!"),
              std::string::npos)
        << out.text();
    EXPECT_NE(out.text().find("FONT= RED LARGE"), std::string::npos);
    out.clear();
    EXPECT_THROW(number_of_periods(3600.0, "01JAN2000", "0000", "01FEB2000", "12X0", n), RunStop);
    EXPECT_NE(out.text().find("01FEB2000 12X0 is illegal!"), std::string::npos);
    out.clear();
    EXPECT_THROW(number_of_periods(0.0, "01JAN2000", "0000", "01FEB2000", "0000", n), RunStop);
}

}  // namespace
}  // namespace wep
