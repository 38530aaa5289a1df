// Reading conventions of the run-file readers: the message block of a failed
// read and the failure ending. Truth: the location and review lines as the
// readers' messages lay them out; the full failure ending and RunStop(1).
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "core/field_reader.h"
#include "core/run_stop.h"
#include "core/text.h"
#include "input/read_support.h"
#include "services/host_protocol.h"
#include "services/mod_writ.h"
#include "test_util.h"

namespace wep {
namespace {

const std::string ending = "FONT= RED LARGE\n\nUnsteady flow encountered an error.\n\nFONT= NORMAL\n";

class ReadSupport : public ::testing::Test {
protected:
    void SetUp() override {
        reset_host_protocol();
        mod_writ::line_a.clear();
    }
    test::TempDir dir;
    test::CaptureOutput out;
};

// The location line pads the river station to 8 and the reach to 16 characters.
TEST_F(ReadSupport, LocationLine) {
    EXPECT_EQ(read_support::location_line("1200", "Upper"),
              " at river station 1200     in reach Upper           ");
    EXPECT_EQ(read_support::location_line("123456789", "r"), " at river station 12345678 in reach r" +
                                                                 std::string(15, ' '));
}

// A malformed field sends the reader's block, a line naming file, line and column, then the ending.
TEST_F(ReadSupport, FieldErrorSendsBlockAndPosition) {
    const std::string p = dir.file("demo.x01");
    { std::ofstream(p) << "       1     2.5\n"; }
    TextFile f(p);
    const std::vector<std::string> block{"Error reading cross section data",
                                         read_support::location_line("10", "Main"),
                                         std::string(read_support::review_line)};
    try {
        read_support::read_or_stop(block, [&] {
            FieldCursor c(f);
            c.i(8);
            return c.i(8);  // "     2.5" is not an integer
        });
        FAIL() << "no stop";
    } catch (const RunStop& s) {
        EXPECT_EQ(s.exit_status(), 1);
    }
    const std::string expected = block[0] + "\n" + rtrim(block[1]) + "\n" + block[2] + "\n File " + p +
                                 ", line 1, column 9: unreadable field \"     2.5\"\n" + block[0] + "\n" + ending;
    EXPECT_EQ(out.text(), expected);
}

// An end of file (no error branch) stops with two lines naming the file and the line the
// read stopped after, then the ending.
TEST_F(ReadSupport, EndOfFileStops) {
    const std::string p = dir.file("empty.b01");
    { std::ofstream(p) << ""; }
    TextFile f(p);
    EXPECT_THROW(read_support::read_guarded([&] { return f.line(); }), RunStop);
    EXPECT_EQ(out.text(), " Error: unexpected end of file while reading\n File " + p + ": end of file after line 0\n" +
                              " Error: unexpected end of file while reading\n" + ending);
}

// An end of file inside a record of several lines names the last line read.
TEST_F(ReadSupport, EndOfFileInsideARecordNamesTheLine) {
    const std::string p = dir.file("short.b01");
    { std::ofstream(p) << "       3\n     1.0     2.0\n"; }
    TextFile f(p);
    (void)f.line();
    EXPECT_THROW(read_support::read_guarded([&] { return read_real_list(f, 3, 2, 8); }), RunStop);
    EXPECT_NE(out.text().find(" File " + p + ": end of file after line 2\n"), std::string::npos) << out.text();
}

// Rest of a file: lines not read yet, and the counts they can hold.
TEST_F(ReadSupport, RoomLeftInAFile) {
    const std::string p = dir.file("four.b01");
    { std::ofstream(p) << "a\nb\nc\nd"; }  // the last line has no end-of-line character
    TextFile f(p);
    EXPECT_EQ(read_support::lines_left(f), 4);
    (void)f.line();
    EXPECT_EQ(read_support::lines_left(f), 3);
    EXPECT_EQ(read_support::count_room(f, 10), 40);
    { std::ofstream(p) << "a\nb\n"; }  // the same file written again: counted again
    EXPECT_EQ(read_support::lines_left(f), 1);
}

// A successful read returns its value untouched and sends nothing.
TEST_F(ReadSupport, SuccessfulReadPassesThrough) {
    const int v = read_support::read_or_stop({"x"}, [] { return 42; });
    EXPECT_EQ(v, 42);
    EXPECT_EQ(out.text(), "");
}

}  // namespace
}  // namespace wep
