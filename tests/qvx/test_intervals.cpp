// Standard intervals and time blocks: the table look-ups (four characters count,
// the first matching row wins), block starts by interval and file version, the
// Sunday shift of weekly blocks, values per block, and the pseudo-regular E part.
// Truth: the interval table and calendar facts (1 Jan 1990 was a Monday, 1 Jan
// 1950 a Sunday, 1 Jan 2000 a Saturday) worked by hand.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qvx/intervals.h"
#include "services/calendar.h"

namespace wep::qvx {
namespace {

TEST(QvxIntervals, TextToInterval) {
    struct Case {
        std::string text;
        int32_t minutes, nvals, status;
    };
    const std::vector<Case> cases = {
        {"1hour", 60, 744, 0},        {"1HOUR", 60, 744, 0},       {"1HOURS", 60, 744, 0},
        {"1HOURLY", 60, 744, 0},      {"~1HOUR", 60, 744, 1},      {"1MONTH", 43200, 120, 0},
        {"IR-MONTH", -2, 0, 1},       {"ir-year", -3, 0, 1},       {"15MIN", 15, 2976, 0},
        {"1WEEK", 10080, 522, 0},     {"TRI-MONTH", 14400, 360, 0}, {"~IR-MONTH", -2, 0, 1},
        // Only four characters count: "IR-D" first matches IR-DECADE.
        {"IR-DAY", -4, 0, 1},
    };
    for (const Case& c : cases) {
        std::string text = c.text;
        int32_t minutes = 0, nvals = 0, mode = 1;
        zgintl(minutes, text, nvals, mode);
        EXPECT_EQ(mode, c.status) << c.text;
        EXPECT_EQ(minutes, c.minutes) << c.text;
        EXPECT_EQ(nvals, c.nvals) << c.text;
        EXPECT_EQ(text, c.text);  // the text is read, not changed
    }
    std::string text = "7HOUR";
    int32_t minutes = 123, nvals = 456, mode = 1;
    zgintl(minutes, text, nvals, mode);
    EXPECT_EQ(mode, -1);
    EXPECT_EQ(minutes, 123);  // outputs untouched
    EXPECT_EQ(nvals, 456);
}

TEST(QvxIntervals, IntervalToText) {
    std::string text(8, '#');
    int32_t minutes = 1440, nvals = 0, mode = 2;
    zgintl(minutes, text, nvals, mode);
    EXPECT_EQ(mode, 0);
    EXPECT_EQ(text, "1DAY    ");
    EXPECT_EQ(nvals, 366);
    std::string short_text(4, ' ');
    minutes = 21600;
    mode = 2;
    zgintl(minutes, short_text, nvals, mode);
    EXPECT_EQ(short_text, "SEMI");  // cut to the caller's length
    EXPECT_EQ(nvals, 240);
    for (int32_t bad : {7, -2, 0}) {
        text = "KEEPME";
        minutes = bad;
        mode = 2;
        zgintl(minutes, text, nvals, mode);
        EXPECT_EQ(mode, -1) << bad;
        EXPECT_EQ(text, "KEEPME");
    }
    mode = 5;
    zgintl(minutes, text, nvals, mode);
    EXPECT_EQ(mode, -1);
}

TEST(QvxIntervals, ListingRunsFromLastRowToFirst) {
    std::string text(10, ' ');
    int32_t minutes = 0, nvals = 0, mode = 3;
    zgintl(minutes, text, nvals, mode);
    EXPECT_EQ(text, "IR-DAY    ");
    EXPECT_EQ(minutes, -1);
    EXPECT_EQ(nvals, 0);
    EXPECT_EQ(mode, 4);
    int calls = 1;
    while (mode == 4) {
        mode = 4;
        zgintl(minutes, text, nvals, mode);
        ++calls;
        if (calls == 17) {
            EXPECT_EQ(text, "1HOUR     ");  // row 13
        }
    }
    EXPECT_EQ(calls, 29);
    EXPECT_EQ(mode, 0);
    EXPECT_EQ(text, "1YEAR     ");
    EXPECT_EQ(minutes, 525600);
    EXPECT_EQ(nvals, 100);
    mode = 4;
    zgintl(minutes, text, nvals, mode);
    EXPECT_EQ(mode, -1);
    EXPECT_EQ(text, std::string(10, ' '));
    EXPECT_EQ(minutes, 0);
    EXPECT_EQ(nvals, 0);
    // A new listing starts again at the last row.
    mode = 3;
    zgintl(minutes, text, nvals, mode);
    EXPECT_EQ(mode, 4);
    EXPECT_EQ(minutes, -1);
}

TEST(QvxIntervals, BlockStarts) {
    struct Case {
        int32_t year, month, day, interval, version;
        int32_t by, bm, bd, kind;
    };
    const std::vector<Case> cases = {
        {1995, 3, 17, 15, 7300, 1995, 3, 1, 2},   // 15-minute data, newer file: month block
        {1995, 3, 17, 15, 7299, 1995, 3, 17, 1},  // older file: day block
        {1995, 3, 17, 59, 7299, 1995, 3, 17, 1},
        {1995, 3, 17, 30, 9999, 1995, 3, 1, 2},
        {1995, 3, 17, 14, 9999, 1995, 3, 17, 1},
        {1995, 3, 17, 0, 9999, 1995, 3, 17, 1},   // no interval: a day block
        {1995, 3, 17, -2, 9999, 1995, 3, 17, 1},
        {1995, 3, 17, 60, 0, 1995, 3, 1, 2},
        {1995, 3, 17, 720, 0, 1995, 3, 1, 2},
        {2000, 12, 31, 1440, 0, 2000, 1, 1, 3},
        {1999, 6, 15, 43200, 0, 1990, 1, 1, 4},
        {1999, 6, 15, 10080, 0, 1990, 1, 1, 4},
        {1999, 6, 15, 14400, 0, 1990, 1, 1, 4},
        {1999, 12, 31, 525600, 0, 1900, 1, 1, 5},
        {2009, 1, 1, 525600, 0, 2000, 1, 1, 5},
    };
    for (const Case& c : cases) {
        int32_t y = 0, m = 0, d = 0, kind = 0;
        zbegdt(iymdjl(c.year, c.month, c.day), c.interval, y, m, d, kind, c.version);
        EXPECT_EQ(y, c.by) << c.interval << " " << c.version;
        EXPECT_EQ(m, c.bm) << c.interval << " " << c.version;
        EXPECT_EQ(d, c.bd) << c.interval << " " << c.version;
        EXPECT_EQ(kind, c.kind) << c.interval << " " << c.version;
    }
}

// 1 Jan 1900 is day 1; 1990 is 90 years later with 22 leap days: day 32873, a Monday.
TEST(QvxIntervals, WeeklyBlocksStartOnSunday) {
    ASSERT_EQ(iymdjl(1990, 1, 1), 32873);
    EXPECT_EQ(block_first_day(1990, 1, 1, 10080), 32872);  // Sunday 31 Dec 1989
    EXPECT_EQ(idaywk(32872), 1);
    EXPECT_EQ(block_first_day(1950, 1, 1, 10080), iymdjl(1950, 1, 1));  // already a Sunday
    EXPECT_EQ(block_first_day(2000, 1, 1, 10080), iymdjl(1999, 12, 26));  // Saturday -> 6 days back
    EXPECT_EQ(block_first_day(1990, 1, 1, 1440), 32873);  // other intervals are not moved
}

// Values per block: the intervals from the block's first day at 0000 to the next
// block's first day at 0000 (next block dates written by hand).
TEST(QvxIntervals, ValuesPerBlock) {
    struct Case {
        int32_t interval;
        int32_t y1, m1, d1, y2, m2, d2;
        int32_t count;
    };
    const std::vector<Case> cases = {
        {60, 2000, 2, 1, 2000, 3, 1, 696},   {60, 1999, 2, 1, 1999, 3, 1, 672},
        {60, 1999, 1, 1, 1999, 2, 1, 744},   {60, 1999, 4, 1, 1999, 5, 1, 720},
        {15, 1999, 1, 1, 1999, 2, 1, 2976},  {15, 1999, 1, 1, 1999, 1, 2, 96},
        {1440, 2000, 1, 1, 2001, 1, 1, 366}, {1440, 1999, 1, 1, 2000, 1, 1, 365},
        {43200, 1990, 1, 1, 2000, 1, 1, 120}, {525600, 1900, 1, 1, 2000, 1, 1, 100},
        {1, 1999, 1, 1, 1999, 1, 2, 1440},
        // The 1990s weekly block runs from Sunday 31 Dec 1989 to Sunday 26 Dec 1999.
        {10080, 1990, 1, 1, 2000, 1, 1, 521},
    };
    for (const Case& c : cases) {
        const int32_t first = block_first_day(c.y1, c.m1, c.d1, c.interval);
        const int32_t next = block_first_day(c.y2, c.m2, c.d2, c.interval);
        const int32_t n = nopers(c.interval, 0, first - 1, 1440, next - 1, 1440);
        EXPECT_EQ(n, c.count) << c.interval << " " << c.y1 << "-" << c.m1;
        const int32_t row_max = [&] {
            for (const IntervalRow& r : interval_table)
                if (r.minutes == c.interval) return r.nvals;
            return -1;
        }();
        EXPECT_LE(n, row_max) << c.interval;
    }
}

TEST(QvxIntervals, PseudoRegularPathnames) {
    const std::string pseudo = "/A/B/FLOW/01JAN2000/~15MIN/F/";
    std::string out(40, '#');
    int32_t interval = 0, status = 9;
    zpseudorts(pseudo, out, interval, 1, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(interval, 15);
    EXPECT_EQ(out, "/A/B/FLOW/01JAN2000/IR-MONTH/F/" + std::string(9, ' '));
    std::string back(40, '#');
    zpseudorts(out, back, interval, 2, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(back, pseudo + std::string(11, ' '));

    struct Case {
        std::string e;
        std::string kind;
    };
    const std::vector<Case> kinds = {{"~1MIN", "IR-DAY"},     {"~10MIN", "IR-DAY"},    {"~1HOUR", "IR-MONTH"},
                                     {"~12HOUR", "IR-MONTH"}, {"~1DAY", "IR-YEAR"},    {"~1WEEK", "IR-DECADE"},
                                     {"~1MON", "IR-DECADE"},  {"~1YEAR", "IR-CENTURY"}};
    for (const Case& c : kinds) {
        std::string o(40, ' ');
        zpseudorts("/A/B/C/D/" + c.e + "/F/", o, interval, 1, status);
        EXPECT_EQ(status, 0) << c.e;
        EXPECT_EQ(o.substr(0, 9 + c.kind.size() + 3), "/A/B/C/D/" + c.kind + "/F/") << c.e;
    }

    // Failures: no "~", "~" before an irregular kind (status 1 passed on), unknown
    // text, too few slashes, no standard interval for mode 2; other modes do nothing.
    std::string o(40, '#');
    status = 9;
    zpseudorts("/A/B/C/D/1HOUR/F/", o, interval, 1, status);
    EXPECT_EQ(status, -1);
    zpseudorts("/A/B/C/D/~IR-DAY/F/", o, interval, 1, status);
    EXPECT_EQ(status, 1);
    zpseudorts("/A/B/C/D/~7HOUR/F/", o, interval, 1, status);
    EXPECT_EQ(status, -1);
    zpseudorts("/A/B/C/D/~1HOUR/", o, interval, 1, status);
    EXPECT_EQ(status, -1);
    interval = 7;
    zpseudorts("/A/B/C/D/IR-DAY/F/", o, interval, 2, status);
    EXPECT_EQ(status, -1);
    EXPECT_EQ(o, std::string(40, '#'));
    status = 9;
    zpseudorts("/A/B/C/D/~1HOUR/F/", o, interval, 3, status);
    EXPECT_EQ(status, 9);
}

}  // namespace
}  // namespace wep::qvx
