// Inquiries: constants, file-table and permanent-section answers, computed figures,
// the recorded error and its clearing.
#include <gtest/gtest.h>

#include <vector>

#include "qvx/store_inquiry.h"
#include "qvx/store_layout.h"
#include "qvx/store_open.h"
#include "qvx/store_paired.h"
#include "qvx/store_params.h"
#include "qvx/store_records.h"
#include "test_util.h"

namespace q = wep::qvx;

TEST(StoreInquiry, AnswersOfAnOpenFile) {
    wep::test::TempDir dir;
    q::zset("MLEV", "", 0);
    std::vector<int32_t> t(400, 0);
    int32_t status = 1;
    q::zopen(t, dir.file("i"), status);
    ASSERT_EQ(status, 0);
    // The question marks show that an answer overwrites the text: the checks below expect eight
    // characters padded with blanks, and a text left alone would fail them.
    std::string text(8, '?');
    int32_t v = 0;
    q::zinqir(t, "KSTA", text, v);
    EXPECT_EQ(v, 35);
    q::zinqir(t, "VERS", text, v);
    EXPECT_EQ(v, 6);
    EXPECT_EQ(text, "6-WH    ");
    q::zinqir(t, "TABL", text, v);
    EXPECT_EQ(v, 1);
    EXPECT_EQ(text, "DYNAMIC ");
    q::zinqir(t, "HSIZ", text, v);
    EXPECT_EQ(v, 6);
    q::zinqir(t, "NREC", text, v);
    EXPECT_EQ(v, 0);
    q::zinqir(t, "SIZE", text, v);
    // 6350 words of 4 bytes are 25,400 bytes; times 1.007874 and divided by 1000 that is about
    // 25.6, and the cast drops the fraction.
    EXPECT_EQ(v, static_cast<int32_t>(6350 * 4 * 1.007874 / 1000));  // 25 kilobytes
    q::zinqir(t, "POIN", text, v);  // no hash code in use yet
    EXPECT_EQ(v, 0);
    q::zinqir(t, "MULT", text, v);
    EXPECT_EQ(v, 3);
    q::zinqir(t, "UNIT", text, v);
    EXPECT_EQ(v, 71);
    std::string name(64, ' ');
    q::zinqir(t, "NAME", name, v);
    // The file was opened as "i" but is reported with its extension. Both sides are cut to the 64
    // characters of the buffer, so a long temporary directory still compares equal.
    EXPECT_EQ(name.substr(0, dir.file("i.qvx").size()), dir.file("i.qvx").substr(0, 64));
    q::zinqir(t, "READ", text, v);
    EXPECT_EQ(v, 0);
    EXPECT_EQ(text, "OFF     ");
    // An unknown item is answered with -1 and a blanked text, so the previous "OFF" can't be taken
    // for its answer.
    q::zinqir(t, "XYZW", text, v);
    EXPECT_EQ(v, -1);
    EXPECT_EQ(text, "        ");
    q::zclose(t);
}

// After an error stop with aborting off, ERRO answers the error; CLEA clears it.
TEST(StoreInquiry, ErrorAndClear) {
    wep::test::CaptureOutput out;
    // Must come before zabort, which returns to the test only while aborting is off.
    q::zset("ABOR", "OFF", 0);
    std::vector<int32_t> t(400, 0);
    q::zabort(t, 70, "ZPTREC", "Bad Address");
    std::string text(132, ' ');
    int32_t v = 0;
    q::zinqir(t, "ERRO", text, v);
    EXPECT_EQ(v, 70);
    // The code stands right-aligned in five columns, which makes the compared part exactly 24
    // characters.
    EXPECT_EQ(text.substr(0, 24), "Error:   70; Bad Address");
    q::zinqir(t, "STAT", text, v);
    EXPECT_EQ(v, 70);
    // CLEA gets its own buffer so that text still holds the error message; the ERRO inquiry after
    // it then has to blank text itself.
    std::string blank(132, ' ');
    v = 0;
    q::zinqir(t, "CLEA", blank, v);
    q::zinqir(t, "ERRO", text, v);
    EXPECT_EQ(v, 0);
    EXPECT_EQ(text, std::string(132, ' '));
    EXPECT_EQ(t[34], 0);
}

// Pointer utilisation: records / ((bin length / 112) * 3.5 * hash codes in use), at least 0.01.
TEST(StoreInquiry, PointerUtilisation) {
    // Zero hash codes, or below a zero bin length, would make the divisor zero; the answer is then
    // 0.0, not the 0.01 minimum.
    EXPECT_DOUBLE_EQ(q::pointer_utilisation(10, 127, 0), 0.0);
    EXPECT_DOUBLE_EQ(q::pointer_utilisation(10, 0, 5), 0.0);
    EXPECT_DOUBLE_EQ(q::pointer_utilisation(0, 127, 5), 0.01);
    // 127 / 112 * 3.5 * 4 is 15.875, so 20 records give about 1.26: the figure is not capped at 1.
    EXPECT_NEAR(q::pointer_utilisation(20, 127, 4), 20.0 / ((127.0 / 112.0) * 3.5 * 4.0), 1e-12);
}

// "DELE" counts the deleted records by listing them: none in a new file, then the two of
// three records deleted.
TEST(StoreInquiry, DeletedRecords) {
    wep::test::TempDir dir;
    wep::test::CaptureOutput out;
    q::zset("MLEV", "", 0);
    std::vector<int32_t> t(400, 0);
    int32_t status = 1;
    q::zopen(t, dir.file("dele"), status);
    ASSERT_EQ(status, 0);
    std::string text(8, '?');
    // Starts at a value no count can have, so the 0 expected below must come from the inquiry.
    int32_t v = -5;
    q::zinqir(t, "DELE", text, v);
    EXPECT_EQ(v, 0);
    EXPECT_EQ(text, std::string(8, ' '));
    const std::vector<std::string> paths = {"/A/B/ONE///F/", "/A/B/TWO///F/", "/A/B/THREE///F/"};
    const std::vector<float> values = {1, 2, 3, 4};
    for (const std::string& p : paths) {
        q::zspd(t, p, 2, 1, 1, "FT", "", "CFS", "", values, {}, false, {}, 0, 0, status);
        ASSERT_EQ(status, 0);
    }
    bool found = false;
    // The first and last records go and the middle one stays, so DELE must answer 2 and NREC,
    // which leaves deleted records out, 1.
    for (int i : {0, 2}) {
        std::string p = paths[static_cast<std::size_t>(i)];
        q::zdelet(t, p, static_cast<int32_t>(p.size()), found);
        ASSERT_TRUE(found);
    }
    q::zinqir(t, "DELE", text, v);
    EXPECT_EQ(v, 2);
    q::zinqir(t, "NREC", text, v);
    EXPECT_EQ(v, 1);
    q::zclose(t);
}
