// Store parameters, message unit and the error stop: keyword rules and the two endings of
// the error stop (failure ending with a non-zero exit, or recorded error and read only).
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <vector>

#include "core/run_stop.h"
#include "qvx/store_layout.h"
#include "qvx/store_params.h"
#include "services/unit_table.h"
#include "test_util.h"

namespace q = wep::qvx;

// Keyword rules: ranges refused with the illegal-flag report at level 2 or more, silent
// refusals, one-shot requests, and the 4-character comparison.
TEST(StoreParams, KeywordRules) {
    wep::test::CaptureOutput out;
    q::zset("MUNI", "", 0);
    EXPECT_EQ(q::zqvxmz.unit, 6);
    EXPECT_NE(out.text().find("-----QVX *** ZSET ERROR: Illegal Flag; "), std::string::npos);
    out.clear();
    q::zset("MLEVEL", "", 1);  // only 4 characters count
    EXPECT_EQ(q::zqvxmz.level, 1);
    q::zset("NOPE", "", 0);
    EXPECT_EQ(out.text(), "");  // below level 2 no report
    q::zset("HSIZ", "", 9);
    EXPECT_EQ(q::zqvxlz.size_class, 0);
    q::zset("HSIZ", "", 4);
    EXPECT_EQ(q::zqvxlz.size_class, 4);
    q::zset("LONG", "NO", 0);
    EXPECT_EQ(q::zqvxlz.max_pathname, 80);
    EXPECT_EQ(q::zqvxlz.max_part, 32);
    q::zset("LONG", "yes", 0);
    EXPECT_EQ(q::zqvxlz.max_pathname, 392);
    EXPECT_EQ(q::zqvxlz.max_part, 64);
    q::zset("TOL", "", 3);
    EXPECT_TRUE(q::zqvxlz.tolerance_on);
    EXPECT_FLOAT_EQ(q::zqvxlz.tolerance, 0.0006f);
    q::zset("TOL", "OFF", 0);
    EXPECT_FALSE(q::zqvxlz.tolerance_on);
    q::zset("SIZE", "MEDIUM", 0);
    EXPECT_TRUE(q::zqvxlz.size_set);
    q::zset("SIZE", "", -1);  // a blank name with a negative number cancels
    EXPECT_FALSE(q::zqvxlz.size_set);
    q::zset("PRGN", "WepUnsteady", 0);
    EXPECT_EQ(q::zqvxcz.program, "WepUnstead");  // 10 characters kept
    q::zset("ABOR", "OFF", 0);
    EXPECT_FALSE(q::zqvxmz.abort_on);
    q::zset("ABOR", "ON", 0);
    EXPECT_TRUE(q::zqvxmz.abort_on);
    q::zset("TABL", "STABLE", 0);
    EXPECT_EQ(q::zqvxlz.table_kind, 2);
}

// Aborting on: the store's lines, then the run's failure ending and a non-zero exit.
TEST(StoreParams, ErrorStopEndsTheRunThroughTheFailureEnding) {
    wep::test::CaptureOutput out;
    std::vector<int32_t> t(400, 0);
    try {
        q::zabort(t, 40, "ZBDUMP", "Write Error");
        FAIL() << "no stop";
    } catch (const wep::RunStop& e) {
        EXPECT_EQ(e.exit_status(), 1);
    }
    const std::string s = out.text();
    const auto code = s.find(" Error Code   40,  occurring in function ZBDUMP");
    const auto path = s.find(" Last Pathname Accessed: ");
    const auto end = s.find("Unsteady flow encountered an error.");
    ASSERT_NE(code, std::string::npos);
    ASSERT_NE(path, std::string::npos);
    ASSERT_NE(end, std::string::npos);
    EXPECT_LT(code, path);
    EXPECT_LT(path, end);
}

// Aborting off: the first error is recorded (number and text), the file becomes read
// only with the code in its status word; code 11 leaves the file writable.
TEST(StoreParams, ErrorStopWithAbortingOff) {
    wep::test::CaptureOutput out;
    q::zset("ABOR", "OFF", 0);
    std::vector<int32_t> t(400, 0);
    q::zabort(t, 70, "ZPTREC", "Bad Address");
    EXPECT_EQ(t[33], 1);
    EXPECT_EQ(t[34], 70);
    EXPECT_EQ(q::zqvxmz.last_error, 70);
    EXPECT_EQ(q::zqvxmz.error_text.substr(0, 40), "Error:   70; Bad Address, detected in ZP");
    q::zabort(t, 30, "ZGTREC", "Error on Read");
    EXPECT_EQ(q::zqvxmz.last_error, 70);  // the first error stays recorded
    EXPECT_EQ(t[34], 30);
    std::vector<int32_t> t2(400, 0);
    q::zerror(t2, 11, "ZREADX", "rec", "/A/B/C/D/E/F/", 13);
    EXPECT_EQ(t2[33], 0);
    EXPECT_NE(out.text().find("QVX Data Base File is Damaged"), std::string::npos);
}

// An unusable file table: code 300 for an older table version, 70 otherwise.
TEST(StoreParams, UnusableTableReports) {
    wep::test::CaptureOutput out;
    q::zset("ABOR", "OFF", 0);
    std::vector<int32_t> t(400, 0);
    t[0] = 5;
    q::zerror(t, 5, "ZWRITX", "", "", 0);
    EXPECT_EQ(t[34], 300);
    std::vector<int32_t> u(400, 0);
    q::zerror(u, 5, "ZWRITX", "", "", 0);
    EXPECT_EQ(u[34], 70);
    EXPECT_NE(out.text().find("QVX File Not Opened, or Invalid IFLTAB Array"), std::string::npos);
}

// A message unit other than 6 that the caller opened receives the reports.
TEST(StoreParams, ReportsGoToTheCallersMessageUnit) {
    wep::test::TempDir dir;
    const std::string path = dir.file("msgs.txt");
    wep::units::open(57, path, wep::UnitForm::text, wep::OpenStatus::replace);
    q::zset("MUNIT", "", 57);
    wep::test::CaptureOutput out;
    q::zmessage("a store report");
    wep::units::close(57);
    std::ifstream f(path);
    std::stringstream ss;
    ss << f.rdbuf();
    EXPECT_EQ(ss.str(), "a store report\n");
    EXPECT_EQ(out.text(), "");
}

// The word dump: address, record and word, position, the word as integer and characters.
TEST(StoreParams, WordDump) {
    wep::test::CaptureOutput out;
    const std::vector<int32_t> w{q::pack_word("ZQ\x01X", false), 7};
    q::zdebug(w, 127, 2);
    const std::string s = out.text();
    EXPECT_NE(s.find("Address"), std::string::npos);
    EXPECT_NE(s.find("       127    1  127       1"), std::string::npos) << s;
    EXPECT_NE(s.find("ZQ~X"), std::string::npos);
    EXPECT_NE(s.find("       128    2    1       2             7"), std::string::npos) << s;
}
