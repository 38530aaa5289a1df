// Interval texts to hours and minutes.
#include <gtest/gtest.h>

#include <string>

#include "services/interval_text.h"

namespace wep {
namespace {

// Truth: the keyword table worked by hand (MON 744, WEEK 168, n*24, n, n/60, n/3600; -901 unreadable),
// the same in both precisions.
TEST(IntervalText, HoursInBothPrecisions) {
    struct Case { const char* text; double hours; };
    const Case cases[] = {
        {"1HOUR", 1.0},   {"15MIN", 0.25}, {"1DAY", 24.0},  {"2HOUR", 2.0},   {"1.5", 1.5},     {"1WEEK", 168.0},
        {"1MON", 744.0},  {"2MON", 744.0}, {"MONTH", 744.0}, {"3WEEK", 168.0}, {"90SEC", 0.025}, {"10", 10.0},
        {"2DAY", 48.0},   {"30MINUTES", 0.5}, {" 6HOUR  ", 6.0}, {"DAY", -901.0}, {"HOUR", -901.0}, {"10X", -901.0},
        {"XMIN", -901.0}, {"1,5HOUR", -901.0},
    };
    for (const Case& c : cases) {
        std::string s = c.text;
        EXPECT_FLOAT_EQ(jov_int_to_hr(s), static_cast<float>(c.hours)) << c.text;
        std::string d = c.text;
        double h = 0.0;
        djov_int_to_hr(d, h);
        EXPECT_DOUBLE_EQ(h, c.hours) << c.text;
    }
}

// Truth: the text is upper-cased in place by both conversions.
TEST(IntervalText, LowerCaseAcceptedAndUpperCased) {
    std::string s = "15min";
    EXPECT_FLOAT_EQ(jov_int_to_hr(s), 0.25f);
    EXPECT_EQ(s, "15MIN");
    std::string d = "1day";
    double h;
    djov_int_to_hr(d, h);
    EXPECT_DOUBLE_EQ(h, 24.0);
    EXPECT_EQ(d, "1DAY");
}

// Truth: the number readers differ: the double form ignores blanks inside the number,
// the single form does too (blanks are allowed characters); NULs end a plain single number.
TEST(IntervalText, NumberReading) {
    std::string s = std::string("12") + '\0' + '\0';
    EXPECT_FLOAT_EQ(jov_int_to_hr(s), 12.0f);
    std::string d = "1 5MIN";
    double h;
    djov_int_to_hr(d, h);
    EXPECT_DOUBLE_EQ(h, 0.25);
    std::string s2 = "1 5MIN";
    EXPECT_FLOAT_EQ(jov_int_to_hr(s2), 0.25f);
}

// Truth: minutes worked by hand; the list of standard intervals.
TEST(IntervalText, MinutesAndStandardIntervals) {
    struct Case { const char* text; int32_t minutes; bool standard; };
    for (Case c : {Case{"1DAY", 1440, true}, Case{"2HOUR", 120, true}, Case{"15MIN", 15, true}, Case{"7MIN", 7, false},
                   Case{"30SEC", -901, false}, Case{"45", 45, false}, Case{"1WEEK", -901, false},
                   Case{"DAY", -901, false}}) {
        std::string t = c.text;
        EXPECT_EQ(jov_int_to_min(t), c.minutes) << c.text;
        EXPECT_EQ(check_jov_int(t), c.standard) << c.text;
    }
    int32_t st;
    EXPECT_EQ(min_to_jov_int(15, st), "15MIN");
    EXPECT_EQ(st, 0);
    EXPECT_EQ(min_to_jov_int(120, st), "2HOUR");
    EXPECT_EQ(min_to_jov_int(2880, st), "2DAY");
    min_to_jov_int(90, st);
    EXPECT_EQ(st, -1);
}

}  // namespace
}  // namespace wep
