// Calendar library: day numbers, date texts, hhmm texts, interval stepping and
// counting, time windows and the current date, under a fixed local clock.
#include <gtest/gtest.h>

#include <string>

#include "services/calendar.h"
#include "services/clock.h"

namespace wep {
namespace {

// A fixed "now": Tuesday 15 December 2026, 13:07:45 local time.
class CalendarTest : public ::testing::Test {
protected:
    void SetUp() override {
        LocalTime t;
        t.year = 2026;
        t.month = 12;
        t.day = 15;
        t.hour = 13;
        t.minute = 7;
        t.second = 45;
        t.weekday = 2;
        clock_.set_local_time(t);
        set_wall_clock(&clock_);
    }
    void TearDown() override { set_wall_clock(nullptr); }
    void set_year(int y) {
        LocalTime t = clock_.local_time();
        t.year = y;
        clock_.set_local_time(t);
    }
    FakeClock clock_;
};

bool leap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }
int days_in_month(int y, int m) {
    static const int len[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return len[m - 1] + (m == 2 && leap(y) ? 1 : 0);
}

// Truth: the day-number origin (1 Jan 1900 = 1) and known offsets (1970 epoch = 25568, 2000 = 36525).
TEST_F(CalendarTest, KnownDayNumbers) {
    EXPECT_EQ(iymdjl(1900, 1, 1), 1);
    EXPECT_EQ(iymdjl(1899, 12, 31), 0);
    EXPECT_EQ(iymdjl(1970, 1, 1), 25568);
    EXPECT_EQ(iymdjl(2000, 1, 1), 36525);
    EXPECT_EQ(iymdjl(2000, 3, 1) - iymdjl(2000, 2, 28), 2);  // 2000 is a leap year (divisible by 400)
    EXPECT_EQ(iymdjl(1900, 3, 1) - iymdjl(1900, 2, 28), 1);  // 1900 is not (divisible by 100)
    EXPECT_EQ(iymdjl(1999, 13, 1), iymdjl(2000, 1, 1));      // month 13 rolls once into the next year
    EXPECT_EQ(iymdjl(2000, 0, 1), iymdjl(1999, 12, 1));
    EXPECT_EQ(iymdjl(1999, 25, 1), no_julian_day);           // only one roll
    EXPECT_EQ(iymdjl(1999, -12, 1), no_julian_day);
    EXPECT_EQ(iymdjl(1999, 2, 0), iymdjl(1999, 1, 31));      // the day is not checked
    EXPECT_EQ(iymdjl(1999, 1, 32), iymdjl(1999, 2, 1));
}

// Truth: every date of the years 100..9999 counted independently by the leap-year rule;
// jliymd inverts iymdjl and consecutive day numbers are consecutive dates.
TEST_F(CalendarTest, RoundTripEveryDayOfYears100To9999) {
    int32_t j = iymdjl(100, 1, 1);
    long mismatches = 0;
    for (int y = 100; y <= 9999; ++y)
        for (int m = 1; m <= 12; ++m)
            for (int d = 1; d <= days_in_month(y, m); ++d, ++j) {
                int32_t yy, mm, dd;
                if (iymdjl(y, m, d) != j || jliymd(j, yy, mm, dd) != 0 || yy != y || mm != m || dd != d) {
                    if (++mismatches < 5) ADD_FAILURE() << "date " << y << "-" << m << "-" << d << " day " << j;
                }
            }
    EXPECT_EQ(mismatches, 0);
    EXPECT_EQ(j - 1, iymdjl(9999, 12, 31));
}

// Truth: calendar facts (1 Jan 1900 Monday, 4 Jul 1776 Thursday, 1 Jan 2000 Saturday, 11 Sep 2001 Tuesday,
// 15 Oct 1582 Friday on the Gregorian calendar); every day, also before 1900, gives 1..7.
TEST_F(CalendarTest, DayOfWeek) {
    EXPECT_EQ(idaywk(iymdjl(1900, 1, 1)), 2);
    EXPECT_EQ(idaywk(iymdjl(1776, 7, 4)), 5);
    EXPECT_EQ(idaywk(iymdjl(2000, 1, 1)), 7);
    EXPECT_EQ(idaywk(iymdjl(2001, 9, 11)), 3);
    EXPECT_EQ(idaywk(iymdjl(1582, 10, 15)), 6);
    EXPECT_EQ(idaywk(iymdjl(2026, 12, 15)), 3);
    for (int32_t j = -700000; j <= 10; ++j) {
        const int32_t w = idaywk(j);
        ASSERT_TRUE(w >= 1 && w <= 7) << j;
        ASSERT_EQ(idaywk(j + 1), w % 7 + 1) << j;
    }
}

// Truth: jliymd fails for a day number before year 100 (outside the calendar) rather than inventing a date.
TEST_F(CalendarTest, DayBeforeYear100Fails) {
    int32_t y = 9, m = 9, d = 9;
    EXPECT_EQ(jliymd(iymdjl(100, 1, 1) - 1, y, m, d), -1);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(m, 0);
    EXPECT_EQ(d, 0);
    EXPECT_EQ(jliymd(-800000, y, m, d), -1);
}

// Truth: the window C-90..C+10 worked by hand for C = 2026 and C = 2095.
TEST_F(CalendarTest, CenturyWindowFollowsTheClock) {
    struct Case { int32_t in, out; };
    for (Case c : {Case{37, 1937}, Case{36, 2036}, Case{0, 2000}, Case{100, 2000}, Case{99, 1999}, Case{101, 101}}) {
        int32_t y = c.in;
        addcentury(y);
        EXPECT_EQ(y, c.out) << c.in;
    }
    set_year(2095);
    int32_t y = 37;
    addcentury(y);
    EXPECT_EQ(y, 2037);
    y = 6;
    addcentury(y);
    EXPECT_EQ(y, 2006);
}

// Truth: the normal-form examples worked by hand (midnight is 1440 of the day that ends).
TEST_F(CalendarTest, NormalFormAndComparison) {
    struct Case { int32_t d, m, d_out, m_out; };
    for (Case c : {Case{10, -1, 9, 1439}, Case{10, 0, 9, 1440}, Case{10, 2880, 11, 1440}, Case{10, -1440, 8, 1440},
                   Case{10, 1440, 10, 1440}, Case{10, 1500, 11, 60}, Case{10, 1, 10, 1}}) {
        int32_t d, m;
        datcln(c.d, c.m, d, m);
        EXPECT_EQ(d, c.d_out) << c.d << "," << c.m;
        EXPECT_EQ(m, c.m_out) << c.d << "," << c.m;
        datcll(c.d, c.m, d, m);
        EXPECT_EQ(d, c.d_out);
    }
    EXPECT_EQ(ictime(10, 1440, 11, 0), 0);  // the same midnight in two forms
    EXPECT_EQ(ictime(10, 60, 10, 61), -1);
    EXPECT_EQ(ictime(11, 1, 10, 1440), 1);
}

// Truth: the reading rules of date texts, applied by hand (current year 2026 from the clock).
TEST_F(CalendarTest, ReadDateTexts) {
    struct Case { const char* text; int32_t y, m, d; };
    const Case good[] = {
        {"05JAN1999", 1999, 1, 5},      {"5 JAN 99", 1999, 1, 5},     {"JANUARY 5, 1999", 1999, 1, 5},
        {"JAN1999", 1999, 1, 1},        {"15 Mar", 2026, 3, 15},      {"12/25/2005", 2005, 12, 25},
        {"12-25-05", 2005, 12, 25},     {"1/5", 2026, 1, 5},          {"JAN", 2026, 1, 1},
        {"31 FEB 1999", 1999, 2, 31},   {"5jan099", 1999, 1, 5},      {"05JAN999", 999, 1, 5},
        {"  7 sep 37", 1937, 9, 7},     {"Dec 31, 2036", 2036, 12, 31}, {"1/5/1999", 1999, 1, 5},
        {"07\tJUL\t2020", 2020, 7, 7},
    };
    for (const Case& c : good) {
        int32_t y = 0, m = 0, d = 0, st = 9;
        datymd(c.text, y, m, d, st);
        EXPECT_EQ(st, 0) << c.text;
        EXPECT_EQ(y, c.y) << c.text;
        EXPECT_EQ(m, c.m) << c.text;
        EXPECT_EQ(d, c.d) << c.text;
    }
    const char* bad[] = {"12", "13/5/99", "0/5/99", "/5/99", "12/32/99", "12/0", "12/", "5 XYZ 1999", "123 JAN 1999",
                         "JAN 1", "19990105", "JAN 12345", "32 JAN 1999", "12/25/9X", ""};
    for (const char* t : bad) {
        int32_t y, m, d, st = 0, jul = 0;
        datymd(t, y, m, d, st);
        EXPECT_EQ(st, -1) << t;
        datjul(t, jul, st);
        EXPECT_EQ(st, -1) << t;
        EXPECT_EQ(jul, no_julian_day) << t;
    }
    int32_t jul, st;
    datjul("31 FEB 1999", jul, st);  // rolls into March
    EXPECT_EQ(st, 0);
    EXPECT_EQ(jul, iymdjl(1999, 3, 3));
    datjul(std::string(41, ' ') + "X", jul, st);  // last non-blank beyond position 40
    EXPECT_EQ(st, -1);
}

// Truth: the style table (5 Jan 1999 and 25 Dec 2005) written out by hand.
TEST_F(CalendarTest, WriteDateTextsInEveryStyle) {
    struct Case { int32_t style; const char* text; };
    const Case jan5[] = {
        {0, "January 5, 1999"}, {10, "January 5, 99"}, {100, "JANUARY 5, 1999"}, {1, "Jan 5, 1999"},
        {11, "Jan 5, 99"},      {101, "JAN 5, 1999"},  {2, "5 January 1999"},    {12, "5 January 99"},
        {102, "5 JANUARY 1999"}, {3, "January 1999"},  {13, "January 99"},       {103, "JANUARY 1999"},
        {4, "05Jan1999"},       {14, "05Jan99"},       {104, "05JAN1999"},       {5, "5Jan1999"},
        {15, "5Jan99"},         {105, "5JAN1999"},     {6, "Jan1999"},           {16, "Jan99"},
        {106, "JAN1999"},       {7, "05 Jan 1999"},    {17, "05 Jan 99"},        {107, "05 JAN 1999"},
        {8, "5 Jan 1999"},      {18, "5 Jan 99"},      {108, "5 JAN 1999"},      {9, "Jan 1999"},
        {19, "Jan 99"},         {109, "JAN 1999"},     {-1, "1/5/99"},           {-11, "01/05/99"},
        {-2, "1-5-99"},         {-12, "01-05-99"},
    };
    for (const Case& c : jan5) {
        std::string t(20, '#');
        int32_t n = -5, st = -5;
        ymddat(1999, 1, 5, c.style, t, n, st);
        EXPECT_EQ(st, 0) << c.style;
        EXPECT_EQ(t, std::string(c.text) + std::string(20 - std::string(c.text).size(), ' ')) << c.style;
        EXPECT_EQ(n, static_cast<int32_t>(std::string(c.text).size())) << c.style;
    }
    const Case dec25[] = {{-1, "12/25/05"}, {-2, "12-25-05"}, {-11, "12/25/05"}, {-12, "12-25-05"}, {117, "25 DEC 05"}};
    for (const Case& c : dec25) {
        std::string t(12, ' ');
        int32_t n, st;
        ymddat(2005, 12, 25, c.style, t, n, st);
        EXPECT_EQ(t.substr(0, static_cast<std::size_t>(n)), c.text) << c.style;
    }
    // A caller's text shorter than the date: cut, and the count follows the text.
    std::string shortt(5, ' ');
    int32_t n, st;
    ymddat(1999, 1, 5, 104, shortt, n, st);
    EXPECT_EQ(shortt, "05JAN");
    EXPECT_EQ(n, 5);
    // A two-digit year in a four-digit style is placed by the window.
    std::string t(9, ' ');
    ymddat(37, 1, 5, 104, t, n, st);
    EXPECT_EQ(t, "05JAN1937");
}

// Truth: the acceptance ranges (month 1..12, day 1..31, year 0..9999).
TEST_F(CalendarTest, WriteDateTextRejectsOutOfRange) {
    struct Case { int32_t y, m, d; };
    for (Case c : {Case{1999, 1, 0}, Case{1999, 1, 32}, Case{1999, 13, 1}, Case{10000, 1, 1}, Case{-1, 1, 1}}) {
        std::string t(10, 'x');
        int32_t n = 7, st = 0;
        ymddat(c.y, c.m, c.d, 104, t, n, st);
        EXPECT_EQ(st, -1);
        EXPECT_EQ(n, 0);
        EXPECT_EQ(t, std::string(10, ' '));
    }
    std::string t(10, 'x');
    int32_t n = 0;
    juldat(iymdjl(100, 1, 1) - 5, 104, t, n);  // a day the calendar cannot place
    EXPECT_EQ(n, 1);
    EXPECT_EQ(t, std::string(10, ' '));
    juldat(iymdjl(2005, 12, 25), 104, t, n);
    EXPECT_EQ(t, "25DEC2005 ");
    EXPECT_EQ(n, 9);
}

// Truth: a date written in a four-digit style reads back as the same day (years 101..9999, every 97th day);
// year 100 reads back as a two-digit year, as the window rule says.
TEST_F(CalendarTest, DateTextRoundTrip) {
    long bad = 0;
    for (int32_t j = iymdjl(101, 1, 1); j <= iymdjl(9999, 12, 31); j += 97) {
        for (int32_t style : {104, 0, 7, 101}) {
            std::string t(20, ' ');
            int32_t n, jul, st;
            juldat(j, style, t, n);
            datjul(t, jul, st);
            if ((st != 0 || jul != j) && ++bad < 5) ADD_FAILURE() << t << " day " << j;
        }
    }
    EXPECT_EQ(bad, 0);
    int32_t jul, st;
    datjul("05JAN100", jul, st);
    EXPECT_EQ(jul, iymdjl(2000, 1, 5));
}

// Truth: hhmm examples worked by hand.
TEST_F(CalendarTest, HhmmTexts) {
    struct Case { const char* text; int32_t minutes; };
    for (Case c : {Case{"930", 570}, Case{"12:00", 720}, Case{"2400", 1440}, Case{"0075", 75}, Case{"0000", 0},
                   Case{"  8", 8}, Case{"1-2.3/4", 754}, Case{"991230", 750}, Case{"    ", -1}, Case{"", -1},
                   Case{"12a0", -1}, Case{"NOON", -1}}) {
        EXPECT_EQ(ihm2m(c.text), c.minutes) << c.text;
    }
    struct Out { int32_t minutes, value; const char* text; };
    for (Out o : {Out{570, 930, "0930  "}, Out{1440, 2400, "2400  "}, Out{0, 0, "0000  "}, Out{-1, -1, "******"},
                  Out{1441, -1, "******"}}) {
        std::string t(6, '#');
        EXPECT_EQ(m2ihm(o.minutes, t), o.value) << o.minutes;
        EXPECT_EQ(t, o.text) << o.minutes;
    }
    std::string t3 = "abc";  // too short for hhmm: only the value
    EXPECT_EQ(m2ihm(75, t3), 115);
    EXPECT_EQ(t3, "abc");
}

int32_t step(int32_t interval, int32_t n, int32_t y, int32_t m, int32_t d, int32_t mins = 720) {
    int32_t je, me;
    inctim(interval, 0, n, iymdjl(y, m, d), mins, je, me);
    EXPECT_EQ(me, mins);
    return je;
}

// Truth: the regular calendar points (tri-month, semi-month, month, year) read off a calendar.
TEST_F(CalendarTest, CalendarIntervalSteps) {
    const int32_t tri = 14400, semi = 21600, month = 43200, year = 525600;
    struct Case { int32_t c, n, y, m, d, ye, me, de; };
    const Case cases[] = {
        {tri, 1, 1999, 1, 10, 1999, 1, 20},   {tri, 2, 1999, 1, 10, 1999, 1, 31},  {tri, 1, 1999, 1, 31, 1999, 2, 10},
        {tri, -1, 1999, 1, 20, 1999, 1, 10},  {tri, 1, 1999, 1, 25, 1999, 2, 5},   {tri, 1, 1999, 2, 20, 1999, 2, 28},
        {tri, 3, 1999, 1, 10, 1999, 2, 10},   {tri, 4, 1999, 1, 10, 1999, 2, 20},  {tri, 36, 1999, 1, 10, 2000, 1, 10},
        {tri, -4, 1999, 3, 10, 1999, 1, 31},  {tri, 2, 2000, 2, 10, 2000, 2, 29},
        {semi, 1, 1999, 1, 15, 1999, 1, 31},  {semi, 1, 1999, 1, 31, 1999, 2, 15}, {semi, 1, 1999, 2, 15, 1999, 2, 28},
        {semi, 3, 1999, 1, 15, 1999, 2, 28},  {semi, -1, 1999, 3, 15, 1999, 2, 28}, {semi, 24, 1999, 1, 31, 2000, 1, 31},
        {month, 1, 1999, 1, 31, 1999, 2, 28}, {month, 1, 1999, 1, 30, 1999, 2, 28}, {month, -1, 1999, 3, 31, 1999, 2, 28},
        {month, 1, 1999, 1, 29, 1999, 3, 1},  {month, 1, 2000, 1, 29, 2000, 2, 29}, {month, 13, 1999, 1, 15, 2000, 2, 15},
        {month, -13, 1999, 1, 15, 1997, 12, 15}, {month, 1, 1999, 2, 27, 1999, 3, 31},
        {year, 1, 1999, 2, 27, 2000, 2, 29},  {year, 1, 2000, 2, 29, 2001, 2, 28}, {year, -3, 2001, 7, 4, 1998, 7, 4},
    };
    for (const Case& c : cases)
        EXPECT_EQ(step(c.c, c.n, c.y, c.m, c.d), iymdjl(c.ye, c.me, c.de))
            << c.c << " x " << c.n << " from " << c.y << "-" << c.m << "-" << c.d;
}

// Truth: plain intervals are minutes; a step that crosses midnight ends in normal form.
TEST_F(CalendarTest, PlainIntervalSteps) {
    int32_t je, me;
    inctim(60, 0, 1, 100, 1440, je, me);  // midnight plus one hour
    EXPECT_EQ(je, 101);
    EXPECT_EQ(me, 60);
    inctim(1, 1, 3, 100, 0, je, me);      // 3 days with the unit flag: minutes stay
    EXPECT_EQ(je, 103);
    EXPECT_EQ(me, 0);
    inctim(90, 0, -2, 100, 60, je, me);   // backwards across midnight
    EXPECT_EQ(je, 99);
    EXPECT_EQ(me, 1320);
    inctim(30, 0, 46, 100, 60, je, me);   // to midnight exactly
    EXPECT_EQ(je, 100);
    EXPECT_EQ(me, 1440);
    inctim(15, 0, 0, 100, 61, je, me);
    EXPECT_EQ(je, 100);
    EXPECT_EQ(me, 61);
}

// Truth: stepping n intervals and counting them back gives n on the calendar points; plain counts by hand.
TEST_F(CalendarTest, CountingUndoesStepping) {
    struct Start { int32_t c, y, m, d; };
    for (Start s : {Start{14400, 1999, 1, 10}, Start{14400, 1999, 1, 31}, Start{21600, 1999, 1, 15},
                    Start{21600, 2000, 2, 29}, Start{43200, 1999, 1, 31}, Start{43200, 2000, 5, 15},
                    Start{525600, 1999, 6, 30}, Start{1440, 1999, 1, 1}, Start{60, 1999, 1, 1}}) {
        const int32_t j0 = iymdjl(s.y, s.m, s.d);
        for (int32_t n = -40; n <= 40; ++n) {
            int32_t je, me;
            inctim(s.c, 0, n, j0, 720, je, me);
            EXPECT_EQ(nopers(s.c, 0, j0, 720, je, me), n) << s.c << " " << n << " from " << s.y << "-" << s.m << "-" << s.d;
        }
    }
    EXPECT_EQ(nopers(60, 0, 100, 1440, 101, 1440), 24);
    EXPECT_EQ(nopers(1, 1, 100, 60, 110, 30), 9);    // 9 whole days and 23.5 hours
    EXPECT_EQ(nopers(0, 0, 100, 60, 110, 30), 0);    // a zero interval has no count
}

// Truth: the time-window grammar applied by hand; "now" is 15 Dec 2026 13:07 from the clock.
TEST_F(CalendarTest, TimeWindowTexts) {
    const int32_t today = iymdjl(2026, 12, 15), now_min = 13 * 60 + 7;
    struct Case { const char* text; int32_t js, ms, je, me; };
    const Case cases[] = {
        {"01JAN2000 1200 05JAN2000 2400", iymdjl(2000, 1, 1), 720, iymdjl(2000, 1, 5), 1440},
        {"01jan2000,1200,05jan2000,2400", iymdjl(2000, 1, 1), 720, iymdjl(2000, 1, 5), 1440},
        {"01JAN2000 0000 B+3D", iymdjl(2000, 1, 1), 0, iymdjl(2000, 1, 4), 0},
        {"T-1D T", today - 1, now_min, today, now_min},
        {"E-2D T", today - 2, now_min, today, now_min},
        {"D 0800 D 1700", today, 480, today, 1020},
        {"01JAN2000 +2H", iymdjl(2000, 1, 1), 1, 500, 720},  // two items: the increment goes to the end
        {"01JAN2000 0600 S+1M", iymdjl(2000, 1, 1), 360, iymdjl(2000, 2, 1), 360},
        {"31JAN2000", iymdjl(2000, 1, 31), 1, 500, 600},
    };
    for (const Case& c : cases) {
        int32_t js = 500, ms = -1, je = 500, me = 600, st = 9;
        getime(c.text, 1, static_cast<int32_t>(std::string(c.text).size()), js, ms, je, me, st);
        EXPECT_EQ(st, 0) << c.text;
        EXPECT_EQ(js, c.js) << c.text;
        EXPECT_EQ(ms, c.ms) << c.text;
        EXPECT_EQ(je, c.je) << c.text;
        EXPECT_EQ(me, c.me) << c.text;
    }
    // The end anchor alone: start = end (the caller's end must be a day).
    int32_t js = 0, ms = -1, je = 700, me = 900, st;
    getime("E", 1, 1, js, ms, je, me, st);
    EXPECT_EQ(st, 0);
    EXPECT_EQ(js, 700);
    EXPECT_EQ(ms, 900);
    // Eleven items: the eleventh is ignored.
    js = 0, ms = 0, je = 0, me = 0;
    getime("01JAN2000 1200 +1D +1D +1D +1D +1D +1D +1D +1D ZZZ", 1, 80, js, ms, je, me, st);
    EXPECT_EQ(st, 0);
}

// Truth: the failure rules of time windows; failure leaves both days -777777 and minutes -1.
TEST_F(CalendarTest, TimeWindowFailures) {
    const char* bad[] = {"",
                         "   ",
                         "01JAN2000 1200 01234567890123456X",  // an item of 17 characters
                         "01JAN2000 02JAN2000 03JAN2000",      // three dates
                         "SEP1999",                            // the keyword S followed by EP1999
                         "01JAN2000 E",                        // E not first
                         "01JAN2000 +3X",
                         "01JAN2000 ++3D",
                         "99XYZ2000",
                         "01JAN2000 12A0"};
    for (const char* t : bad) {
        int32_t js = 5, ms = 5, je = 5, me = 5, st = 0;
        getime(t, 1, static_cast<int32_t>(std::string(t).size()), js, ms, je, me, st);
        EXPECT_EQ(st, -1) << t;
        EXPECT_EQ(js, no_julian_day) << t;
        EXPECT_EQ(je, no_julian_day) << t;
        EXPECT_EQ(ms, -1) << t;
        EXPECT_EQ(me, -1) << t;
    }
    int32_t js = 0, ms = 0, je = -3, me = 0, st = 0;
    getime("E", 1, 1, js, ms, je, me, st);  // the end anchor needs a positive end day
    EXPECT_EQ(st, -1);
    // The window text may start inside a longer text.
    js = ms = je = me = 0;
    getime("XX05JAN1999 0100", 3, 14, js, ms, je, me, st);
    EXPECT_EQ(st, 0);
    EXPECT_EQ(js, iymdjl(1999, 1, 5));
    EXPECT_EQ(ms, 60);
}

// Truth: the fixed clock (15 Dec 2026 13:07:45; day 349 of the year).
TEST_F(CalendarTest, CurrentDateAndTime) {
    int32_t jul, mins;
    curtim(jul, mins);
    EXPECT_EQ(jul, iymdjl(2026, 12, 15));
    EXPECT_EQ(mins, 787);
    int32_t y, doy, tenths;
    datime(y, doy, tenths);
    EXPECT_EQ(y, 2026);
    EXPECT_EQ(doy, 349);
    EXPECT_EQ(tenths, 472650);
    std::string d(9, ' '), t(8, ' ');
    cdate(d);
    ctime(t);
    EXPECT_EQ(d, "15 DEC 26");
    EXPECT_EQ(t, "13:07:45");
    std::string d8(8, ' '), t7(7, ' ');
    cdate(d8);
    ctime(t7);
    EXPECT_EQ(d8, "********");
    EXPECT_EQ(t7, "*******");
    std::string wd(7, '#'), wt(8, '#');
    when(wd, wt);
    EXPECT_EQ(wd, "15DEC26");
    EXPECT_EQ(wt, "13:07:45");
}

}  // namespace
}  // namespace wep
