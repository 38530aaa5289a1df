// Flag sets of the steady profile: numbering by group, packing into integer words and
// back. Truth: the word layout (flag k of a group in word (k-1)/30+1 with the value
// 2^(((k-1) mod 30)+1)).
#include <gtest/gtest.h>

#include "hydraulics/steady_records.h"

using namespace wep;

TEST(SteadyRecords, FlagNumbersMapToTheirGroups) {
    flag_set f;
    f_set(f, 1);     // error 1
    f_set(f, 31);    // warning 1
    f_set(f, 150);   // warning 120
    f_set(f, 151);   // note 1
    f_set(f, 210);   // note 60
    f_set(f, 211);   // outside: ignored
    EXPECT_TRUE(f.err[0]);
    EXPECT_TRUE(f.warn[0]);
    EXPECT_TRUE(f.warn[119]);
    EXPECT_TRUE(f.note[0]);
    EXPECT_TRUE(f.note[59]);
    EXPECT_TRUE(f_has(f, 150));
    f_clear(f, 150);
    EXPECT_FALSE(f_has(f, 150));
    EXPECT_FALSE(f_has(f, 0));
}

TEST(SteadyRecords, PackingPlacesEachFlagAndRoundTrips) {
    flag_set f;
    f_set(f, 30);         // error 30: 2^30 of word 1
    f_set(f, 30 + 30);    // warning 30: 2^30 of warning word 1
    f_set(f, 30 + 31);    // warning 31: 2^1 of warning word 2
    f_set(f, 30 + 120);   // warning 120: 2^30 of warning word 4
    f_set(f, 150 + 1);    // note 1: 2^1 of note word 1
    std::array<int32_t, 1> e{};
    std::array<int32_t, 4> w{};
    std::array<int32_t, 2> n{};
    f_pack(f, e, w, n);
    EXPECT_EQ(e[0], 1 << 30);
    EXPECT_EQ(w[0], 1 << 30);
    EXPECT_EQ(w[1], 1 << 1);
    EXPECT_EQ(w[2], 0);
    EXPECT_EQ(w[3], 1 << 30);
    EXPECT_EQ(n[0], 1 << 1);
    flag_set back;
    f_unpack(back, e, w, n);
    EXPECT_EQ(back.err, f.err);
    EXPECT_EQ(back.warn, f.warn);
    EXPECT_EQ(back.note, f.note);
    // bits 0 and 31 carry no flag
    flag_set none;
    f_unpack(none, {1}, {1, 0, 0, 0}, {1, 0});
    EXPECT_EQ(none.err, flag_set{}.err);
    EXPECT_EQ(none.warn, flag_set{}.warn);
    EXPECT_EQ(none.note, flag_set{}.note);
}
