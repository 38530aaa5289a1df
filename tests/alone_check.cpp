// The check of the test main's --wep_each_alone runs: the second test passes only
// after the first one left a value behind, as it does when the executable runs whole.
// Run each alone, it must fail and the first must pass.
#include <gtest/gtest.h>

namespace {

int left_behind = 0;

TEST(AloneCheck, LeavesAValue) {
    left_behind = 7;
    EXPECT_EQ(left_behind, 7);
}

TEST(AloneCheck, NeedsTheValueLeftBehind) { EXPECT_EQ(left_behind, 7); }

}  // namespace
