// Fixed-width text helpers. Truth: the blank-padding rules of fixed fields.
#include <gtest/gtest.h>

#include "core/markers.h"
#include "core/text.h"

using namespace wep;

TEST(Text, FitCutTrimCompare) {
    EXPECT_EQ(fit("abc", 5), "abc  ");
    EXPECT_EQ(fit("abcdef", 4), "abcd");
    EXPECT_EQ(cut("abcdef", 10), "abcdef");
    EXPECT_EQ(rtrim("ab c  "), "ab c");
    EXPECT_EQ(trim("  ab  "), "ab");
    EXPECT_EQ(len_trim("    "), 0u);
    // Trailing blanks don't count in the comparison, but the next case shows that a leading blank
    // does.
    EXPECT_TRUE(same_text("Reach 1", "Reach 1         "));
    EXPECT_FALSE(same_text(" Reach", "Reach"));
    EXPECT_EQ(upper("Upper Reach-2"), "UPPER REACH-2");
    EXPECT_EQ(lower("ABC d"), "abc d");
    EXPECT_TRUE(is_blank(""));
}

TEST(Markers, DefinedBelowTheLimit) {
    EXPECT_FALSE(is_defined(undefined));
    EXPECT_TRUE(is_defined(0.99e38f));
    // The limit itself already counts as undefined, so the comparison is strict.
    EXPECT_FALSE(is_defined(1.0e38f));
    // The test is on the signed value, not its magnitude: a huge negative number still counts as
    // defined.
    EXPECT_TRUE(is_defined(-3.4e38f));
}
