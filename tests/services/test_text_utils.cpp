// Text utilities on fixed-length texts. Truth: hand-worked results of each
// routine's rule (positions counted from 1, NUL treated as blank where stated).
#include <gtest/gtest.h>

#include <string>

#include "core/text.h"
#include "services/clock.h"
#include "services/mod_global.h"
#include "services/text_utils.h"
#include "services/unit_table.h"
#include "test_util.h"

namespace wep {
namespace {

const std::string nul(1, '\0');

// Last and first significant positions, with NUL counted as blank.
TEST(TextUtils, SignificantPositions) {
    EXPECT_EQ(lchar("     "), 1);
    EXPECT_EQ(lchar(""), 1);
    EXPECT_EQ(lchar("A    "), 1);
    EXPECT_EQ(lchar("AB" + nul + nul), 2);
    EXPECT_EQ(i1char("  x "), 3);
    EXPECT_EQ(i1char(nul + " y"), 3);
    EXPECT_EQ(i1char("    "), 4);
}

// In-place rearrangements keep the length of the text.
TEST(TextUtils, JustifyAndRemoveBlanks) {
    struct Case { void (*f)(std::string&); std::string in, out; };
    const Case cases[] = {
        {left_justify, "   ABC", "ABC   "},
        {left_justify, nul + nul + nul, nul + nul + nul},
        {left_justify, nul + " AB", "AB  "},
        {remove_blanks, "A B C ", "ABC   "},
        {remove_blanks, "A" + nul + "B", "AB "},
        {upcase_unsteady, "ab1-c", "AB1-C"},
    };
    for (const Case& c : cases) {
        std::string t = c.in;
        c.f(t);
        EXPECT_EQ(t, c.out) << "input [" << c.in << "]";
    }
}

// Right-justification of the first n characters.
TEST(TextUtils, FlushRight) {
    std::string t = "AB   ";
    string_flush_r(t, 5);
    EXPECT_EQ(t, "   AB");
    t = "ABCDE";
    string_flush_r(t, 5);
    EXPECT_EQ(t, "ABCDE");
    t = "AB  xy";
    string_flush_r(t, 4);
    EXPECT_EQ(t, "  ABxy");
    // A count beyond the text is held to the text's length.
    t = "AB ";
    string_flush_r(t, 10);
    EXPECT_EQ(t, " AB");
}

// Inner blank runs shrink to one blank, two after a period; leading blanks stay.
TEST(TextUtils, DeleteMultipleBlanks) {
    std::string t = "  RIVER   STATION.   10" + std::string(7, ' ');
    const std::size_t len = t.size();
    del_mul_blanks(t);
    EXPECT_EQ(t, "  RIVER STATION.  10" + std::string(len - 20, ' '));
    std::string one = "A";
    del_mul_blanks(one);
    EXPECT_EQ(one, "A");
    std::string withnul = "A" + nul + nul + "B";
    del_mul_blanks(withnul);
    EXPECT_EQ(withnul, "A B ");

    std::string d = "A   B  C  ";
    int n = 8;
    delmulblank(d, n);
    EXPECT_EQ(d, "A B C     ");
    EXPECT_EQ(n, 5);
}

// Number readers: blanks ignored anywhere, whole numbers without a point, failure values.
TEST(TextUtils, NumberReaders) {
    struct Case { std::string text; double value; bool ok; };
    const Case reals[] = {{"2.5", 2.5, true},   {"15", 15.0, true},     {"1.5E2", 150.0, true},
                          {"    ", 0.0, true},  {"1 2", 12.0, true},    {"2.5X", -901.0, false}};
    for (const Case& c : reals) {
        int32_t st = -7;
        EXPECT_DOUBLE_EQ(xreal8(c.text, st), c.value) << c.text;
        EXPECT_EQ(st == 0, c.ok) << c.text;
    }
    int32_t st = 0;
    EXPECT_FLOAT_EQ(real_no("2.5X", st), 0.0f);
    EXPECT_GT(st, 0);
    EXPECT_FLOAT_EQ(real_no("   " + nul + "0.25" + std::string(20, ' '), st), 0.25f);
    EXPECT_EQ(st, 0);
    EXPECT_EQ(integer_no("-12", st), -12);
    EXPECT_EQ(st, 0);
    EXPECT_EQ(integer_no("12.5", st), 0);
    EXPECT_GT(st, 0);
}

// Small formatters.
TEST(TextUtils, SmallFormatters) {
    EXPECT_EQ(cyesno(true), "YES");
    EXPECT_EQ(cyesno(false), "NO ");
    std::string t(6, 'x');
    ch_int_write_left(-42, t);
    EXPECT_EQ(t, "-42   ");
    std::string narrow(2, 'x');
    ch_int_write_left(12345, narrow);
    EXPECT_EQ(narrow, "**");
    float x = 3.0f;
    xtime(x);
    EXPECT_EQ(x, 0.0f);
}

// spaces writes n lines holding one blank; n <= 0 writes nothing (unit 6 is the host output).
TEST(TextUtils, SpacesToStandardOutput) {
    test::CaptureOutput out;
    spaces(6, 3);
    spaces(6, 0);
    spaces(6, -2);
    EXPECT_EQ(out.text(), " \n \n \n");
}

}  // namespace
}  // namespace wep

namespace wep {
namespace {

// The title box under a fixed clock: an empty line, then eleven lines of 15 blanks and 49 characters.
TEST(TextUtils, BannerUnderFixedClock) {
    FakeClock fake;
    LocalTime t;
    t.year = 2026;
    t.month = 12;
    t.day = 15;
    t.hour = 13;
    t.minute = 7;
    t.second = 45;
    fake.set_local_time(t);
    ScopedClock scope(fake);
    test::CaptureOutput out;
    banner(6);
    const std::string p(15, ' ');
    const std::string r = p + " ################################################\n";
    const std::string b = p + " #" + std::string(46, ' ') + "#\n";
    const std::string expected = "\n" + r + b + b + p + " #       1D and 2D Unsteady Flow Module         #\n" + b + b +
                                 p + " #          " + fit(mod_global::program_version_name, 36) + "#\n" + b + p +
                                 " #             15DEC26 at 13:07:45              #\n" + b + r;
    EXPECT_EQ(out.text(), expected);
    // Every box line is 64 characters.
    std::size_t start = 1, lines = 0;
    for (std::size_t e; (e = expected.find('\n', start)) != std::string::npos; start = e + 1, ++lines)
        EXPECT_EQ(e - start, 64u);
    EXPECT_EQ(lines, 11u);
}

}  // namespace
}  // namespace wep
