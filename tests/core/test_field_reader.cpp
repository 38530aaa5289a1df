// Fixed-column fields of the run files: numeric, logical and text fields,
// blank handling, short lines, read errors distinct from the end of the file.
// Truth: the field rules of the run files, values worked by hand.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "core/field_reader.h"
#include "test_util.h"

using namespace wep;

TEST(FieldReader, RealFields) {
    struct Case {
        const char* text;
        double value;
    } cases[] = {
        {"      12", 12.0},  {"   1.5E2", 150.0}, {"        ", 0.0},   {" 1 2. 5 ", 12.5},
        {"  -3.25 ", -3.25}, {"  1.5D-1", 0.15},  {"   2.5e1", 25.0},  {"   1.5+2", 150.0},
        {"    .5  ", 0.5},   {"  +7    ", 7.0},   {"-1.E+01 ", -10.0},
    };
    for (const auto& c : cases) {
        double d = -1;
        float f = -1;
        ASSERT_TRUE(parse_double(c.text, d)) << c.text;
        ASSERT_TRUE(parse_real(c.text, f)) << c.text;
        EXPECT_DOUBLE_EQ(d, c.value) << c.text;
        EXPECT_FLOAT_EQ(f, static_cast<float>(c.value)) << c.text;
    }
    for (const char* bad : {"  1.2.3 ", "   abc  ", "   1E   ", "  --1   ", "   .    ", " 1.5x   "}) {
        double d;
        EXPECT_FALSE(parse_double(bad, d)) << bad;
    }
}

TEST(FieldReader, RealFieldIsRoundedOnceToSinglePrecision) {
    // 0.1 as single precision must be the nearest float to 0.1, not a double rounded twice.
    float f;
    ASSERT_TRUE(parse_real("     0.1", f));
    EXPECT_EQ(f, 0.1f);
    ASSERT_TRUE(parse_real("16777217", f));  // 2^24 + 1 rounds to even
    EXPECT_EQ(f, 16777216.0f);
}

// A field that is no number is refused in both precisions; a number beyond the range of a
// float is a double but no real.
TEST(FieldReader, RealFieldsRefused) {
    for (const char* bad : {"  1.2.3 ", "   abc  ", "   1E   ", "  --1   ", "   .    ", " 1.5x   ", "  1.5+  ", " inf    ",
                            "  nan   ", " 0x10   ", "  1e400 "}) {
        float f = -1;
        EXPECT_FALSE(parse_real(bad, f)) << bad;
        EXPECT_EQ(f, -1.0f) << bad;
    }
    double d = 0;
    float f = -1;
    EXPECT_TRUE(parse_double("    1e39", d));
    EXPECT_DOUBLE_EQ(d, 1e39);
    EXPECT_FALSE(parse_real("    1e39", f));
    EXPECT_FALSE(parse_double("  1e400 ", d));
    ASSERT_TRUE(parse_real("  1e-50 ", f));  // below the smallest float: zero, as strtof gives it
    EXPECT_EQ(f, 0.0f);
    ASSERT_TRUE(parse_real(" 3.4D+38", f));
    EXPECT_EQ(f, 3.4e38f);
}

// Plain decimal fields of up to 8 significant digits, with the point anywhere in up to 10
// places after it, read to the same float as the C library's correctly rounded strtof;
// round-half cases and the edge of the 24-bit significand included.
TEST(FieldReader, RealFieldsAsStrtof) {
    std::mt19937 rng(20261231);
    std::vector<std::string> texts = {"16777216", "16777217", "1.6777216", "0.0000000001", "-0", "-0.0",
                                      "0.1",      "0.3",      "8388609.5", "3.4028235",    "9999999.9"};
    for (int i = 0; i < 40000; ++i) {
        std::string t = std::to_string(rng() % (i % 3 == 0 ? 100000000u : 20000000u));
        const std::size_t point = rng() % 12;
        if (point < t.size()) t.insert(t.size() - point, ".");
        else if (point < 11) t = "0." + std::string(point - t.size(), '0') + t;
        if (rng() % 2) t = "-" + t;
        texts.push_back(t);
    }
    int differ = 0;
    for (const std::string& t : texts) {
        float f = 0;
        ASSERT_TRUE(parse_real(t, f)) << t;
        const float want = std::strtof(t.c_str(), nullptr);
        differ += std::memcmp(&f, &want, sizeof f) != 0;
        if (differ == 1 && std::memcmp(&f, &want, sizeof f) != 0) ADD_FAILURE() << t;
    }
    EXPECT_EQ(differ, 0);
}

TEST(FieldReader, IntegerAndLogicalFields) {
    int32_t i = -1;
    EXPECT_TRUE(parse_int("   -42", i));
    EXPECT_EQ(i, -42);
    EXPECT_TRUE(parse_int("      ", i));
    EXPECT_EQ(i, 0);
    EXPECT_TRUE(parse_int(" 1 0 ", i));
    EXPECT_EQ(i, 10);
    EXPECT_FALSE(parse_int("  1.0 ", i));
    EXPECT_FALSE(parse_int("  1E2 ", i));
    EXPECT_FALSE(parse_int(" 99999999999", i));

    bool b = false;
    for (const char* t : {".TRUE.", "T", " t", "  .t "}) {
        EXPECT_TRUE(parse_logical(t, b)) << t;
        EXPECT_TRUE(b) << t;
    }
    for (const char* t : {"F", ".false.", "        "}) {
        EXPECT_TRUE(parse_logical(t, b)) << t;
        EXPECT_FALSE(b) << t;
    }
    EXPECT_FALSE(parse_logical("X", b));
}

TEST(FieldReader, CursorPadsShortLinesAndNamesTheFailingField) {
    FieldCursor c("       1     2.5", "plan.x01", 7);
    EXPECT_EQ(c.i(8), 1);
    EXPECT_FLOAT_EQ(c.f(8), 2.5f);
    EXPECT_EQ(c.f(8), 0.0f);  // beyond the end of the line: blank
    EXPECT_EQ(c.i(8), 0);
    EXPECT_EQ(c.a(4), "    ");

    FieldCursor t("ab  cdef", "x", 1);
    EXPECT_EQ(t.a(3), "ab ");
    EXPECT_EQ(t.a(3), " cd");

    FieldCursor bad("       1    x.5", "plan.x01", 7);
    bad.i(8);
    try {
        bad.f(8);
        FAIL() << "no read error";
    } catch (const FieldError& e) {
        EXPECT_EQ(e.file(), "plan.x01");
        EXPECT_EQ(e.line(), 7);
        EXPECT_EQ(e.column(), 9);
    }
}

TEST(FieldReader, ListsContinueOnFollowingLinesAndEndOfFileIsDistinct) {
    test::TempDir dir;
    const std::string p = dir.file("list.txt");
    {
        std::ofstream o(p);
        o << "       1       2       3\n       4       5\r\n";
    }
    TextFile f(p);
    auto v = read_real_list(f, 5, 3, 8);
    ASSERT_EQ(v.size(), 5u);
    EXPECT_EQ(v[4], 5.0f);  // the CR of a DOS line end is not part of the field
    EXPECT_EQ(f.line_number(), 2);
    EXPECT_THROW(read_int_list(f, 1, 3, 8), EndOfFile);
    EXPECT_THROW(TextFile(dir.file("missing.txt")), IoError);
    // an empty list still reads nothing and consumes nothing
    TextFile g(p);
    EXPECT_TRUE(read_int_list(g, 0, 3, 8).empty());
}
