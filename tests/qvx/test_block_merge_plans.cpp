// The block merge with plan 0 (every value replaces its slot) against plan -2 (the same
// rule, taken value by value through the plan tests): the same block words, the same
// position afterwards, for blocks entered at their start, inside them and past their end,
// and for values with unusual bit patterns (negative zero, the missing markers, a
// denormal, infinities, quiet and signalling NaNs).
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <vector>

#include "qvx/time_offsets.h"
#include "services/calendar.h"

namespace q = wep::qvx;

namespace {

TEST(BlockMergePlans, PlainReplacementAsValueByValue) {
    int32_t jan1 = 0;
    int32_t st = 0;
    wep::datjul("01JAN2001", jan1, st);
    ASSERT_EQ(st, 0);
    std::vector<float> values = {0.0f, -0.0f, -901.0f, -902.0f, 1e-40f, std::numeric_limits<float>::infinity(),
                                 -std::numeric_limits<float>::infinity(), std::bit_cast<float>(0x7fc00001),
                                 std::bit_cast<float>(0x7f800001), 3.25f};
    for (int i = 0; i < 200; ++i) values.push_back(0.37f * static_cast<float>(i) - 20.0f);
    const int32_t nvals = static_cast<int32_t>(values.size());
    struct Case {
        int32_t minutes_first;  // time of the first value on 1 January (hourly values)
        int32_t position;       // first value to move
    } cases[] = {{60, 1}, {60 + 5 * 60, 1}, {60, 30}, {60 + 100 * 60, 150}, {60 + 700 * 60, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.minutes_first);
        std::vector<int32_t> fast(744, std::bit_cast<int32_t>(-901.0f));
        std::vector<int32_t> slow = fast;
        int32_t pos_fast = c.position;
        int32_t pos_slow = c.position;
        int32_t st_fast = 9;
        int32_t st_slow = 9;
        q::zmovbk(values, {}, false, false, {}, false, false, pos_fast, nvals, jan1, c.minutes_first, 60, fast, 744,
                  jan1, 0, st_fast);
        q::zmovbk(values, {}, false, false, {}, false, false, pos_slow, nvals, jan1, c.minutes_first, 60, slow, 744,
                  jan1, -2, st_slow);
        EXPECT_EQ(st_fast, 0);
        EXPECT_EQ(st_slow, 0);
        EXPECT_EQ(pos_fast, pos_slow);
        EXPECT_EQ(fast, slow);
        EXPECT_NE(fast, std::vector<int32_t>(744, std::bit_cast<int32_t>(-901.0f)));  // something was moved
    }
}

}  // namespace
