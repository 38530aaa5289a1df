// Character library: scans, items, number fields, edits and packed characters.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "core/run_stop.h"
#include "services/char_lib.h"
#include "test_util.h"

namespace wep {
namespace {

// Truth: positions counted by hand.
TEST(CharLib, Scans) {
    int32_t last = -1, first = -1;
    chrlnb("    ", last);
    EXPECT_EQ(last, 0);
    chrlnb("AB C  ", last);
    EXPECT_EQ(last, 4);
    chrflb(" AB ", first, last);
    EXPECT_EQ(first, 2);
    EXPECT_EQ(last, 3);
    chrflb("   ", first, last);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, 0);
    int32_t f, l;
    lflnb("XX  AB C  YY", 3, 8, f, l);  // field "  AB C  "
    EXPECT_EQ(f, 5);
    EXPECT_EQ(l, 4);
    lflnb("XX    YY", 3, 4, f, l);
    EXPECT_EQ(f, 0);
    EXPECT_EQ(l, 0);

    EXPECT_EQ(nindx("   X  ", " "), 4);
    EXPECT_EQ(nindx("ABAB", "AB"), 2);   // position 2 reads "BA"
    EXPECT_EQ(nindx("    ", " "), 0);
    EXPECT_EQ(nindx("A", "AB"), 0);       // text shorter than the pattern
    EXPECT_EQ(nindxr("  X   ", " "), 3);
    EXPECT_EQ(indexr("A/B/C", "/"), 4);
    EXPECT_EQ(indexr("ABC", "X"), 0);
}

// Truth: the scan examples worked by hand (JAN2000 backwards over digits stops at N; 12-31/99 finds "-").
TEST(CharLib, ScanForSets) {
    EXPECT_EQ(nscan("JAN2000", 7, -7, "0123456789", 1, 10), 3);
    int32_t which = -1;
    EXPECT_EQ(iscan("12-31/99", 1, 8, "/-", 1, 2, which), 3);
    EXPECT_EQ(which, 2);
    EXPECT_EQ(iscan("12-31/99", 8, -8, "/-", 1, 2, which), 6);  // backwards: the "/" comes first
    EXPECT_EQ(which, 1);
    EXPECT_EQ(iscan("ABC", 1, 3, "XYZ", 1, 3, which), 0);
    EXPECT_EQ(which, 0);
    // A set of one character: found as a substring, `which` is the set start.
    EXPECT_EQ(iscan("A.B.C", 1, 5, "x.y", 2, 1, which), 2);
    EXPECT_EQ(which, 2);
    EXPECT_EQ(iscan("A.B.C", 5, -5, ".", 1, 1, which), 4);
    EXPECT_EQ(nscan("   AB", 1, 5, " ", 1, 1), 4);
    EXPECT_EQ(nscan("AB   ", 5, -5, " ", 1, 1), 2);
    EXPECT_EQ(nscan("1234", 1, 4, "0123456789", 1, 10), 0);
    // A scan running past the text is clipped to it.
    EXPECT_EQ(iscan("AB/", 2, 50, "/", 1, 1, which), 3);
    EXPECT_EQ(nscan("AB", 1, 0, " ", 1, 1), 0);
}

struct Items {
    int32_t n = 0;
    Array1<int32_t> b, e, l;
};
Items split(const std::string& t, int32_t max = 10) {
    Items it;
    parsli(t, max, it.n, it.b, it.e, it.l);
    return it;
}

// Truth: the item rules (blanks and commas separate, a comma alone is an empty item) applied by hand.
TEST(CharLib, ItemSplitting) {
    Items a = split("01JAN2000,1200");
    ASSERT_EQ(a.n, 2);
    EXPECT_EQ(a.b(1), 1);
    EXPECT_EQ(a.l(1), 9);
    EXPECT_EQ(a.b(2), 11);
    EXPECT_EQ(a.e(2), 14);
    Items b = split("A,,B");
    ASSERT_EQ(b.n, 3);
    EXPECT_EQ(b.l(2), 0);
    EXPECT_EQ(b.b(2), 3);
    EXPECT_EQ(b.e(2), 3);
    EXPECT_EQ(b.b(3), 4);
    Items c = split(" , X");
    ASSERT_EQ(c.n, 2);
    EXPECT_EQ(c.l(1), 0);
    EXPECT_EQ(c.b(2), 4);
    EXPECT_EQ(c.l(2), 1);
    Items d = split("A, B   ");
    ASSERT_EQ(d.n, 2);
    EXPECT_EQ(d.b(2), 4);
    EXPECT_EQ(d.e(2), 4);
    EXPECT_EQ(split("A B C D", 3).n, 3);  // items beyond the maximum are ignored
    EXPECT_EQ(split("     ").n, 0);
}

// Truth: name = value items read by hand.
TEST(CharLib, NameValueItems) {
    const std::string t = "A=12, B = 3.5 C=X";
    int32_t n;
    Array1<std::string> names;
    Array1<int32_t> vb, ve, vl;
    parseq(t, 10, n, names, vb, ve, vl);
    ASSERT_EQ(n, 3);
    EXPECT_EQ(names(1), "A");
    EXPECT_EQ(t.substr(vb(1) - 1, vl(1)), "12");
    EXPECT_EQ(names(2), "B");
    EXPECT_EQ(t.substr(vb(2) - 1, vl(2)), " 3.5");
    EXPECT_EQ(names(3), "C");
    EXPECT_EQ(t.substr(vb(3) - 1, vl(3)), "X");
    // A name longer than one character is returned blank; "=" at the end gives an empty value.
    parseq("XAB=1,C=", 10, n, names, vb, ve, vl);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(names(1), " ");
    EXPECT_EQ(names(2), "C");
    EXPECT_EQ(vl(2), 0);
    parseq("A=1,B=2,C=3", 2, n, names, vb, ve, vl);
    EXPECT_EQ(n, 2);
}

// Truth: integer and real fields read by hand; failures give -1 and status -1.
TEST(CharLib, NumberFields) {
    int32_t st;
    EXPECT_EQ(intgr(" -12", 1, 4, st), -12);
    EXPECT_EQ(st, 0);
    EXPECT_EQ(intgr("XX 4 2X", 3, 4, st), 42);   // blanks inside the field are ignored
    EXPECT_EQ(st, 0);
    EXPECT_EQ(intgr("    ", 1, 4, st), 0);        // an all-blank field reads as 0
    EXPECT_EQ(st, 0);
    EXPECT_EQ(intgr("12A", 1, 3, st), -1);
    EXPECT_EQ(st, -1);
    EXPECT_EQ(intgr(std::string(51, '1'), 1, 51, st), -1);  // wider than 50
    EXPECT_EQ(st, -1);
    EXPECT_EQ(intgr("12", 2, 2, st), -1);         // a field past the end of the text
    EXPECT_EQ(st, -1);
    EXPECT_EQ(intgr("99999999999", 1, 11, st), -1);
    EXPECT_EQ(intchr(" +7 "), 7);
    EXPECT_EQ(intchr("7.0"), -1);

    EXPECT_EQ(xreal("1.5E2", 1, 5, st), 150.0f);
    EXPECT_EQ(st, 0);
    EXPECT_EQ(xreal("  -2.25 ", 1, 8, st), -2.25f);
    EXPECT_EQ(xreal("15", 1, 2, st), 15.0f);      // no implied decimals
    EXPECT_EQ(xreal("0.1", 1, 3, st), 0.1f);      // rounded once, to single precision
    EXPECT_EQ(xreal("1,5", 1, 3, st), -1.0f);
    EXPECT_EQ(st, -1);
    EXPECT_EQ(xreal("D", 1, 1, st), -1.0f);
    EXPECT_EQ(st, -1);
    EXPECT_EQ(xreal("1.5.2", 1, 5, st), -1.0f);
    EXPECT_EQ(st, -1);
    EXPECT_EQ(xreal("1", 1, 100, st), -1.0f);     // a width beyond 99
    EXPECT_EQ(st, -1);
    EXPECT_TRUE(lisnum(" -1.5e+3"));
    EXPECT_FALSE(lisnum("1.5d3"));
}

// Truth: fixed-point texts written by hand; "*" fill when the value does not fit.
TEST(CharLib, WriteRealIntoField) {
    struct Case { float v; int32_t w, d; const char* out; };
    for (Case c : {Case{123.456f, 6, 2, "123.46"}, Case{123.456f, 5, 2, "*****"}, Case{0.5f, 5, 2, " 0.50"},
                   Case{0.5f, 3, 2, ".50"}, Case{-0.5f, 4, 1, "-0.5"}, Case{-0.5f, 3, 1, "-.5"},
                   Case{5.0f, 2, 0, "5."}, Case{-12.0f, 3, 1, "***"}, Case{2.5f, 8, 3, "   2.500"}}) {
        std::string t(c.w, '#');
        xrealc(c.v, t, 1, c.w, c.d);
        EXPECT_EQ(t, c.out) << c.v << " " << c.w << "." << c.d;
    }
    std::string t = "ab......cd";
    xrealc(1.25f, t, 3, 6, 2);
    EXPECT_EQ(t, "ab  1.25cd");
    t = "abcdef";
    xrealc(1.0f, t, 1, 3, 3);  // decimals not below the width
    EXPECT_EQ(t, "***def");
    t = "abcdef";
    xrealc(std::numeric_limits<float>::quiet_NaN(), t, 1, 6, 1);
    EXPECT_EQ(t, "   NaN");
}

// Truth: the edits applied by hand.
TEST(CharLib, Edits) {
    std::string u = "ab1-cZ";
    upcase(u);
    EXPECT_EQ(u, "AB1-CZ");
    std::string out(7, '#');
    int32_t n;
    remblk("15 DEC 26", out, n);
    EXPECT_EQ(out, "15DEC26");
    EXPECT_EQ(n, 7);
    std::string out2(10, '#');
    remblk(" A B ", out2, n);
    EXPECT_EQ(out2, "AB########");  // the rest of the output is not touched
    EXPECT_EQ(n, 2);
    std::string f = "abc";
    chrfil(f, "*x");
    EXPECT_EQ(f, "***");
    std::string j = "12   ABC  XY";
    ljstr(j, 3, 8, j, 3);  // in place: the field "   ABC  " becomes "ABC     "
    EXPECT_EQ(j, "12ABC     XY");
    EXPECT_TRUE(leqner(1.0f, 1.05f, 0.1f));
    EXPECT_FALSE(leqner(1.0f, 1.2f, 0.1f));
    EXPECT_TRUE(leqnerd(1.0, 1.0 + 1e-9, 1e-8f));
    int32_t w;
    chgtyp(1.0f, w);
    EXPECT_EQ(w, 0x3F800000);
    float r;
    chgtyp(w, r);
    EXPECT_EQ(r, 1.0f);
    EXPECT_EQ(i8toi4(int64_t{5} << 32 | 7), 5);
    EXPECT_EQ(i8toi4(-1), -1);
}

// Truth: the byte layout (first character in the lowest byte of each word) and round trips.
TEST(CharLib, PackedCharacters) {
    Array1<int32_t> iw(4);
    iw.fill(0);
    ch2hol("ABCDEF", iw, 4);
    EXPECT_EQ(iw(1), 0x44434241);               // "ABCD"
    EXPECT_EQ(iw(2), 0x20204645);               // "EF" blank-padded
    EXPECT_EQ(iw(3), 0);                        // words past the end of the text are left alone
    std::string back(8, '#');
    hol2ch(iw, back, 2);
    EXPECT_EQ(back, "ABCDEF  ");
    int32_t code;
    gethol(iw, 5, code);
    EXPECT_EQ(code, 'E');
    puthol(iw, 6, 0x17A);                       // only the low byte is stored
    gethol(iw, 6, code);
    EXPECT_EQ(code, 'z');
    chrhol("XYZ", 2, 2, iw, 9);
    std::string t(3, ' ');
    holchr(iw, 9, 2, t, 1);
    EXPECT_EQ(t, "YZ ");
    gethol(iw, 9, code);
    EXPECT_EQ(iw(3) & 0xFF, 'Y');

    // Reversed order within each word.
    words.w[3] = 1;
    Array1<int32_t> rw(2);
    rw.fill(0);
    chrhol("ABCD", 1, 4, rw, 1);
    EXPECT_EQ(rw(1), 0x41424344);
    std::string rt(4, ' ');
    hol2ch(rw, rt, 1);
    EXPECT_EQ(rt, "ABCD");
    words.w[3] = 0;
}

// Truth: a word block with an impossible character count stops the run instead of packing garbage.
TEST(CharLib, PackingStopsWhenWordBlockIsWrong) {
    test::CaptureOutput out;
    words.w[0] = 1;
    Array1<int32_t> iw(2);
    EXPECT_THROW(puthol(iw, 1, 65), RunStop);
    words.w[0] = 4;
    EXPECT_NE(out.text().find(" ERROR - BLOCK DATA BKDATW NOT LOADED"), std::string::npos);
}

}  // namespace
}  // namespace wep
