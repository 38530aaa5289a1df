// Time offsets inside regular and calendar intervals, moving to the interval end
// or to a given offset, and merging values into a stored block by plan code,
// quality protection and tolerance. Truth: offsets and block positions worked by
// hand (1 Jan 1990 was a Monday).
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <string>
#include <vector>

#include "qvx/time_offsets.h"
#include "services/calendar.h"

namespace wep::qvx {
namespace {

TEST(QvxTimeOffsets, OffsetsInRegularAndCalendarIntervals) {
    struct Case {
        int32_t y, m, d, time, interval, offset;
    };
    const std::vector<Case> cases = {
        {1999, 6, 15, 810, 60, 30},
        {1999, 6, 15, 1440, 60, 0},
        {1999, 6, 15, 1440, 1440, 0},
        {1999, 6, 15, 725, 15, 5},
        {1990, 1, 1, 720, 10080, 1440 + 720},  // Monday noon
        {1990, 1, 6, 1440, 10080, 0},          // Saturday 2400 ends the week
        {1990, 1, 7, 1, 10080, 1},             // Sunday 0001
        {1999, 1, 31, 1440, 43200, 0},
        {1999, 1, 15, 720, 43200, 14 * 1440 + 720},
        {1999, 1, 1, 1, 43200, 1},
        {1999, 1, 31, 720, 43200, 29 * 1440 + 720},  // beyond 43200: capped at day 30
        {1999, 2, 28, 1440, 43200, 0},
        {1999, 1, 5, 720, 14400, 4 * 1440 + 720},
        {1999, 1, 10, 1440, 14400, 0},
        {1999, 1, 11, 60, 14400, 60},
        {1999, 1, 30, 1440, 14400, 9 * 1440},  // day 30 counted as day 29
        {1999, 1, 31, 1440, 14400, 0},
        {1999, 1, 20, 60, 21600, 4 * 1440 + 60},  // fifth day of the period from the 16th
        {1999, 1, 15, 1440, 21600, 0},
        {1999, 1, 1, 60, 525600, 60},
        {1999, 1, 2, 1440, 525600, 2 * 1440},
        {1999, 12, 31, 1440, 525600, 0},
        {1999, 6, 15, 720, 20000, -1},
        {1999, 6, 15, 720, 0, -1},
    };
    for (const Case& c : cases) {
        int32_t jul = iymdjl(c.y, c.m, c.d), time = c.time, offset = 99;
        const int32_t jul0 = jul;
        zofset(jul, time, c.interval, 0, offset);
        EXPECT_EQ(offset, c.offset) << c.y << "-" << c.m << "-" << c.d << " " << c.time << " / " << c.interval;
        EXPECT_EQ(jul, jul0);
        EXPECT_EQ(time, c.time);
    }
}

// On the last day of a tri-month or semi-month period before its end, the day is
// the last of its period: one interval more than the plain formula gives.
TEST(QvxTimeOffsets, LastDayOfAPeriodIsInsideIt) {
    int32_t jul = iymdjl(1999, 1, 10), time = 720, offset = 0;
    zofset(jul, time, 14400, 0, offset);
    EXPECT_EQ(offset, 9 * 1440 + 720);
    jul = iymdjl(1999, 1, 20);
    zofset(jul, time, 14400, 0, offset);
    EXPECT_EQ(offset, 9 * 1440 + 720);
    jul = iymdjl(1999, 1, 15);
    zofset(jul, time, 21600, 0, offset);
    EXPECT_EQ(offset, 14 * 1440 + 720);
}

TEST(QvxTimeOffsets, MoveToTheIntervalEnd) {
    struct Case {
        int32_t y, m, d, time, interval;
        int32_t ey, em, ed, etime;
    };
    const std::vector<Case> cases = {
        {1999, 6, 15, 810, 60, 1999, 6, 15, 840},
        {1999, 6, 15, 1430, 60, 1999, 6, 15, 1440},
        {1999, 6, 15, 1, 1440, 1999, 6, 15, 1440},
        {1990, 1, 1, 720, 10080, 1990, 1, 6, 1440},  // to Saturday 2400
        {1999, 1, 5, 720, 14400, 1999, 1, 10, 1440},
        {1999, 1, 10, 720, 14400, 1999, 1, 10, 1440},
        {1999, 1, 25, 720, 14400, 1999, 1, 31, 1440},
        {1999, 2, 16, 720, 21600, 1999, 2, 28, 1440},
        {1999, 2, 3, 720, 21600, 1999, 2, 15, 1440},
        {2000, 2, 3, 720, 43200, 2000, 2, 29, 1440},
        {1999, 6, 15, 720, 525600, 1999, 12, 31, 1440},
        {1999, 6, 15, 1440, 60, 1999, 6, 15, 1440},  // already on a standard time: not moved
    };
    for (const Case& c : cases) {
        int32_t jul = iymdjl(c.y, c.m, c.d), time = c.time, offset = 0;
        zofset(jul, time, c.interval, 1, offset);
        EXPECT_EQ(jul, iymdjl(c.ey, c.em, c.ed)) << c.interval << " " << c.d;
        EXPECT_EQ(time, c.etime) << c.interval << " " << c.d;
    }
    // The time is normalised first: 0000 is 2400 of the day before.
    int32_t jul = 32873, time = 0, offset = 5;
    zofset(jul, time, 60, 1, offset);
    EXPECT_EQ(jul, 32872);
    EXPECT_EQ(time, 1440);
    EXPECT_EQ(offset, 0);
}

TEST(QvxTimeOffsets, MoveToAGivenOffset) {
    const int32_t d = iymdjl(1999, 6, 15);
    int32_t jul = d, time = 810, offset = 15;
    zofset(jul, time, 60, 2, offset);
    EXPECT_EQ(jul, d);
    EXPECT_EQ(time, 795);   // 13:15
    EXPECT_EQ(offset, 15);  // as given
    jul = d, time = 810, offset = 0;
    zofset(jul, time, 60, 2, offset);
    EXPECT_EQ(time, 840);
    EXPECT_EQ(offset, 0);
    jul = d, time = 720, offset = 360;
    zofset(jul, time, 1440, 2, offset);
    EXPECT_EQ(jul, d);
    EXPECT_EQ(time, 360);
    jul = d, time = 720, offset = 1440;
    zofset(jul, time, 43200, 2, offset);
    EXPECT_EQ(jul, iymdjl(1999, 6, 1));  // a month back from 30 June 2400, a day forward
    EXPECT_EQ(time, 1440);
    for (int32_t bad : {-5, 61}) {
        jul = d, time = 810, offset = bad;
        zofset(jul, time, 60, 2, offset);
        EXPECT_EQ(offset, -1) << bad;
    }
}

// A block of 5 hourly values from 1 Jan 2000 0000; words as the block holds them.
struct Block {
    int32_t len = 5;
    bool dbl = false, with_flags = false;
    std::vector<int32_t> w;
    Block(std::vector<float> v, bool flags = false, std::vector<int32_t> f = {})
        : len(static_cast<int32_t>(v.size())), with_flags(flags) {
        for (std::size_t i = 0; i < v.size(); ++i) {
            w.push_back(std::bit_cast<int32_t>(v[i]));
            if (flags) w.push_back(f[i]);
        }
    }
    float value(int i) const { return std::bit_cast<float>(w[with_flags ? 2 * i - 2 : i - 1]); }
    int32_t flag(int i) const { return w[2 * i - 1]; }
};

const int32_t day0 = iymdjl(2000, 1, 1);

int32_t merge(Block& b, const std::vector<float>& v, int32_t plan, int32_t time_first = 60,
              const std::vector<int32_t>& flags = {}, const BlockMergeSettings& s = {}, int32_t* position = nullptr) {
    int32_t pos = 1, status = -1;
    zmovbk(v, {}, false, false, flags, !flags.empty(), b.with_flags, pos, static_cast<int32_t>(v.size()), day0,
           time_first, 60, b.w, b.len, day0, plan, status, s);
    if (position) *position = pos;
    return status;
}

TEST(QvxTimeOffsets, MergeByPlanCode) {
    const std::vector<float> old = {1.0f, -901.0f, 3.0f, -902.0f, 5.0f};
    const std::vector<float> neu = {10.0f, 20.0f, -901.0f, 40.0f, -902.0f};
    struct Case {
        int32_t plan;
        std::vector<float> expect;
    };
    const std::vector<Case> cases = {
        {0, {10.0f, 20.0f, -901.0f, 40.0f, -902.0f}},  {2, {10.0f, 20.0f, -901.0f, 40.0f, -902.0f}},
        {-1, {1.0f, 20.0f, 3.0f, 40.0f, 5.0f}},   // only where the stored value is missing
        {-4, {10.0f, 20.0f, 3.0f, 40.0f, 5.0f}},  // only new values that are not missing
        {-2, {10.0f, 20.0f, -901.0f, 40.0f, -902.0f}},
    };
    for (const Case& c : cases) {
        Block b(old);
        int32_t pos = 0;
        EXPECT_EQ(merge(b, neu, c.plan, 60, {}, {}, &pos), 0);
        EXPECT_EQ(pos, 6);
        for (int i = 1; i <= 5; ++i) EXPECT_EQ(b.value(i), c.expect[i - 1]) << c.plan << " " << i;
    }
}

// The first value at 0300 lands at block position 3; only three fit.
TEST(QvxTimeOffsets, MergePositionAndCount) {
    Block b({0, 0, 0, 0, 0});
    int32_t pos = 0;
    EXPECT_EQ(merge(b, {7, 8, 9, 10}, 0, 180, {}, {}, &pos), 0);
    EXPECT_EQ(pos, 4);  // the next input value to place
    EXPECT_EQ(b.value(2), 0.0f);
    EXPECT_EQ(b.value(3), 7.0f);
    EXPECT_EQ(b.value(5), 9.0f);

    // A first value before the block start: status 21 and the error lines.
    std::vector<std::string> lines;
    BlockMergeSettings s;
    s.out = [&](const std::string& l) { lines.push_back(l); };
    int32_t position = 1, status = 0;
    const std::vector<float> v = {1.0f};
    zmovbk(v, {}, false, false, {}, false, false, position, 1, day0 - 1, 1380, 60, b.w, b.len, day0, 0, status, s);
    EXPECT_EQ(status, 21);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], " ***** ERROR - ZMOVBK - Illegal Starting Date");
    EXPECT_EQ(position, 1);
}

TEST(QvxTimeOffsets, ProtectedValuesAndTolerance) {
    const int32_t prot = static_cast<int32_t>(0x80000000u | 3u);
    EXPECT_TRUE(ztstqp(prot));
    EXPECT_FALSE(ztstqp(0x7FFFFFFF));
    BlockMergeSettings s;
    s.quality_protect = true;
    {
        Block b({1.0f, 2.0f}, true, {prot, 0});
        EXPECT_EQ(merge(b, {9.0f, 9.0f}, 0, 60, {5, 5}, s), 0);
        EXPECT_EQ(b.value(1), 1.0f);  // protected: survives a flag without the bit
        EXPECT_EQ(b.flag(1), prot);
        EXPECT_EQ(b.value(2), 9.0f);
        EXPECT_EQ(b.flag(2), 5);
        EXPECT_EQ(merge(b, {8.0f, 8.0f}, 0, 60, {prot, 0}, s), 0);
        EXPECT_EQ(b.value(1), 8.0f);  // a protected new flag replaces it
    }
    {
        Block b({1.0f, 2.0f}, true, {prot, 0});
        EXPECT_EQ(merge(b, {9.0f, 9.0f}, 0, 60, {5, 5}, {}), 0);  // protection off
        EXPECT_EQ(b.value(1), 9.0f);
        // No input flags: the value goes in with flag 0.
        EXPECT_EQ(merge(b, {4.0f, 4.0f}, 0, 60, {}, s), 0);
        EXPECT_EQ(b.value(1), 4.0f);
        EXPECT_EQ(b.flag(1), 0);
    }
    {
        BlockMergeSettings t;
        t.tolerance_on = true;
        t.tolerance = 0.5f;
        Block b({1.0f, 2.0f});
        EXPECT_EQ(merge(b, {1.25f, 3.0f}, 0, 60, {}, t), 0);
        EXPECT_EQ(b.value(1), 1.0f);
        EXPECT_EQ(b.value(2), 3.0f);
    }
}

TEST(QvxTimeOffsets, MergePrecisions) {
    // Double values into a single block without flags are refused.
    Block b({1.0f, 2.0f});
    int32_t pos = 1, status = 0;
    const std::vector<double> dv = {5.0, 6.0};
    zmovbk({}, dv, true, false, {}, false, false, pos, 2, day0, 60, 60, b.w, b.len, day0, 0, status);
    EXPECT_EQ(status, 22);
    EXPECT_EQ(b.value(1), 1.0f);

    // Single values into a double block with flags (flags after the doubles) are widened.
    std::vector<int32_t> w(3 * 2, 0);
    const double one = 1.0;
    std::memcpy(&w[0], &one, 8);
    std::memcpy(&w[2], &one, 8);
    const std::vector<float> v = {0.1f, 2.5f};
    const std::vector<int32_t> f = {7, 8};
    pos = 1;
    zmovbk(v, {}, false, true, f, true, true, pos, 2, day0, 60, 60, w, 2, day0, 0, status);
    EXPECT_EQ(status, 0);
    double d1 = 0, d2 = 0;
    std::memcpy(&d1, &w[0], 8);
    std::memcpy(&d2, &w[2], 8);
    EXPECT_EQ(d1, static_cast<double>(0.1f));
    EXPECT_EQ(d2, 2.5);
    EXPECT_EQ(w[4], 7);
    EXPECT_EQ(w[5], 8);

    // A block area shorter than its length says is refused, not overrun.
    std::vector<int32_t> small(3, 0);
    const std::vector<float> v5 = {1, 2, 3, 4, 5};
    pos = 1;
    zmovbk(v5, {}, false, false, {}, false, false, pos, 5, day0, 60, 60, small, 5, day0, 0, status);
    EXPECT_EQ(status, 22);
}

}  // namespace
}  // namespace wep::qvx
