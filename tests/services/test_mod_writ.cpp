// Message buffer: fixed 20 x 256 lines, partial sends, long messages.
// Truth: the buffer's stated sizes and send rules.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/run_stop.h"
#include "core/text.h"
#include "services/host_protocol.h"
#include "services/mod_writ.h"
#include "test_util.h"

namespace wep {
namespace {

class MessageBuffer : public ::testing::Test {
protected:
    void SetUp() override {
        reset_host_protocol();
        mod_writ::line_a.clear();
    }
    test::CaptureOutput out;
};

// mwr_l_all(2) sends lines 1 and 2 only; lines 3-5 stay in the buffer; mwr_line is the same.
TEST_F(MessageBuffer, SendsOnlyTheFirstNLines) {
    for (int i = 1; i <= 5; ++i) mod_writ::line_a(i) = "line " + std::to_string(i);
    mod_writ::mwr_l_all(2);
    EXPECT_EQ(out.text(), "line 1\nline 2\n");
    EXPECT_EQ(rtrim(static_cast<const std::string&>(mod_writ::line_a(5))), "line 5");
    out.clear();
    mod_writ::mwr_line(1);
    EXPECT_EQ(out.text(), "line 1\n");
}

// A line is stored as exactly 256 characters: padded, or cut after 256.
TEST_F(MessageBuffer, LinesAreFixedWidth) {
    mod_writ::line_a(1) = std::string(300, 'y');
    mod_writ::line_a(2) = "short";
    const mod_writ::MessageLines& buf = mod_writ::line_a;
    EXPECT_EQ(buf(1), std::string(256, 'y'));
    EXPECT_EQ(buf(2), "short" + std::string(251, ' '));
    mod_writ::line_a(3) = mod_writ::line_a(2);
    EXPECT_EQ(buf(3), buf(2));
}

// A count above the buffer's 20 lines sends the 20 there are.
TEST_F(MessageBuffer, CountAboveTwentyIsClamped) {
    for (int i = 1; i <= 20; ++i) mod_writ::line_a(i) = std::to_string(i);
    mod_writ::mwr_l_all(25);
    std::string expected;
    for (int i = 1; i <= 20; ++i) expected += std::to_string(i) + "\n";
    EXPECT_EQ(out.text(), expected);
}

// An index outside 1..20 is a programming error and aborts.
TEST(MessageBufferDeath, IndexOutsideBufferAborts) {
    EXPECT_DEATH(mod_writ::line_a(21) = "x", "line_a");
    EXPECT_DEATH(mod_writ::line_a(0) = "x", "line_a");
}

// send_block puts its lines into lines 1.. and sends just those; the rest of the buffer stays.
TEST_F(MessageBuffer, BlockSendsItsLinesOnly) {
    mod_writ::line_a(3) = "kept";
    mod_writ::send_block({"a", std::string("b")});
    mod_writ::send_block(std::vector<std::string>{"c"});
    EXPECT_EQ(out.text(), "a\nb\nc\n");
    const mod_writ::MessageLines& buf = mod_writ::line_a;
    EXPECT_EQ(rtrim(buf(1)), "c");
    EXPECT_EQ(rtrim(buf(2)), "b");
    EXPECT_EQ(rtrim(buf(3)), "kept");
}

// send_in_blocks sends every line in order, in blocks of 20: after n lines the buffer holds the
// last block's lines, and below them what the block before left.
TEST_F(MessageBuffer, ManyLinesGoInBlocksOfTwenty) {
    struct Case {
        int n;           // lines sent
        const char* l1;  // buffer line 1 afterwards
        const char* l2;  // buffer line 2 afterwards
    };
    for (const Case& c : {Case{0, "", ""}, Case{1, "1", ""}, Case{20, "1", "2"}, Case{21, "21", "2"},
                          Case{41, "41", "22"}}) {
        SCOPED_TRACE(c.n);
        mod_writ::line_a.clear();
        out.clear();
        std::vector<std::string> lines;
        std::string expected;
        for (int i = 1; i <= c.n; ++i) {
            lines.push_back(std::to_string(i));
            expected += std::to_string(i) + "\n";
        }
        mod_writ::send_in_blocks(lines);
        EXPECT_EQ(out.text(), expected);
        const mod_writ::MessageLines& buf = mod_writ::line_a;
        EXPECT_EQ(rtrim(buf(1)), c.l1);
        EXPECT_EQ(rtrim(buf(2)), c.l2);
    }
}

// An error message longer than the buffer loses no line, and line 1 re-sent is the caller's first.
TEST_F(MessageBuffer, LongErrorMessageLosesNoLine) {
    std::vector<std::string> lines;
    for (int i = 1; i <= 23; ++i) lines.push_back("m" + std::to_string(i));
    EXPECT_THROW(mod_writ::error_stop(lines), RunStop);
    std::string expected;
    for (int i = 1; i <= 23; ++i) expected += "m" + std::to_string(i) + "\n";
    expected += "m1\nFONT= RED LARGE\n\nUnsteady flow encountered an error.\n\nFONT= NORMAL\n";
    EXPECT_EQ(out.text(), expected);
}

// The RunStop of an error stop carries the first message line as its reason.
TEST_F(MessageBuffer, StopReasonIsFirstLine) {
    try {
        mod_writ::error_stop({"Error!  bad thing   "});
    } catch (const RunStop& s) {
        EXPECT_STREQ(s.what(), "Error!  bad thing");
    }
}

}  // namespace
}  // namespace wep
