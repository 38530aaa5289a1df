// Opening, creating and closing store files: new-file layouts of every size class checked
// word by word against the layout arithmetic (computed here from the layout rules), and
// the statuses of existing, read-only, other-endian, incompatible, locked, damaged and
// foreign files. Raw files are read and written by the test's own code.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "qvx/store_buffers.h"
#include "qvx/store_inquiry.h"
#include "qvx/store_layout.h"
#include "qvx/store_open.h"
#include "qvx/store_params.h"
#include "services/clock.h"
#include "store_test_files.h"
#include "store_test_fixture.h"
#include "test_util.h"

namespace q = wep::qvx;
namespace qf = wep::test::qvxfile;

namespace {

struct StoreOpen : qf::StoreTest {
    int32_t open(const std::string& name) {
        int32_t status = 99;
        q::zopen(t, name, status);
        return status;
    }
};

struct ClassCase {
    int32_t size_class, h, bins_per_block;
};
const ClassCase classes[] = {{1, 8, 4},     {2, 32, 4},    {3, 128, 8},   {4, 512, 16}, {5, 1024, 32},
                             {6, 2048, 32}, {7, 4096, 32}, {8, 8192, 32}, {9, 8192, 64}};

// Checks a new file's image word by word against the layout rules.
void check_new_file(const std::vector<unsigned char>& img, const ClassCase& c, bool stable) {
    SCOPED_TRACE("class " + std::to_string(c.size_class) + (stable ? " stable" : " dynamic"));
    const qf::Layout l = qf::expected_layout(c.h, c.bins_per_block, stable);
    EXPECT_EQ(qf::text_at(img, 1, 4), "ZQVX");
    EXPECT_EQ(qf::word_at(img, 2), 0);
    EXPECT_EQ(qf::word_at(img, 4), c.size_class);
    EXPECT_EQ(qf::text_at(img, 5, 4), "6-WH");
    EXPECT_EQ(qf::word_at(img, 6), l.eof);
    EXPECT_EQ(qf::word_at(img, 7), 0);
    EXPECT_EQ(qf::text_at(img, 8, 7), "05MAR24");
    EXPECT_EQ(qf::text_at(img, 10, 7), "05MAR24");
    EXPECT_EQ(qf::text_at(img, 12, 8), "14:07:09");
    EXPECT_EQ(qf::word_at(img, 15), c.h);
    EXPECT_EQ(qf::word_at(img, 16), stable ? 2 : 1);
    EXPECT_EQ(qf::word_at(img, 17), c.bins_per_block);
    EXPECT_EQ(qf::word_at(img, 18), l.bins_left);
    EXPECT_EQ(qf::word_at(img, 19), 127);
    EXPECT_EQ(qf::word_at(img, 20), l.first_bin);
    EXPECT_EQ(qf::word_at(img, 21), l.next_bin);
    for (int a = 22; a <= 44; ++a) EXPECT_EQ(qf::word_at(img, a), 0) << a;
    EXPECT_EQ(qf::word_at(img, 45), 100);
    for (int a = 46; a <= 50; ++a) EXPECT_EQ(qf::word_at(img, a), 200) << a;
    for (int a = 51; a <= 69; ++a) EXPECT_EQ(qf::word_at(img, a), 0) << a;
    // hash table, lock record and bins: zero words up to the end of file
    for (int a = 70; a < l.eof; ++a) ASSERT_EQ(qf::word_at(img, a), 0) << a;
    EXPECT_EQ(qf::word_at(img, l.eof), q::end_of_data);
    EXPECT_EQ(static_cast<int64_t>(img.size()), static_cast<int64_t>((l.eof - 1) / 127 + 1) * 512);
    // every filler word is 0
    for (std::size_t r = 0; r * 512 < img.size(); ++r)
        for (int k = 508; k < 512; ++k) ASSERT_EQ(img[r * 512 + static_cast<std::size_t>(k)], 0) << r;
}

}  // namespace

// Names: ".qvx" added unless a three-character extension is there; quotes keep the name.
TEST_F(StoreOpen, NameCompletion) {
    std::string full;
    int32_t n = 0;
    bool exists = true;
    q::zfname("  results  ", full, n, exists);
    EXPECT_EQ(full, "results.qvx");
    EXPECT_EQ(n, 11);
    EXPECT_FALSE(exists);
    q::zfname("results.dat", full, n, exists);
    EXPECT_EQ(full, "results.dat");
    q::zfname("\"odd.x\"", full, n, exists);
    EXPECT_EQ(full, "odd.x");
    q::zfname("abc", full, n, exists);
    EXPECT_EQ(full, "abc.qvx");
    wep::test::CaptureOutput out;
    q::zset("MLEV", "", 0);
    EXPECT_EQ(open("   "), -10);
    EXPECT_EQ(at(q::ft::status), -10);
    EXPECT_NE(out.text().find("-----QVX*** ZOPEN ERROR:  No File Name Specified!"), std::string::npos);
}

// Every size class, dynamic and stable: the file on disk follows the layout rules.
TEST_F(StoreOpen, NewFileLayoutsOfEverySizeClass) {
    q::zset("MLEV", "", 0);
    for (const ClassCase& c : classes) {
        for (bool stable : {false, true}) {
            const std::string name = dir.file("c" + std::to_string(c.size_class) + (stable ? "s" : "d"));
            if (c.size_class <= 8) q::zset("HSIZ", "", c.size_class);
            else q::zset("SIZE", "SUPER", 0);
            if (stable) q::zset("TABL", "STABLE", 0);
            ASSERT_EQ(open(name), 0);
            const qf::Layout l = qf::expected_layout(c.h, c.bins_per_block, stable);
            EXPECT_EQ(at(q::ft::lock_base), l.lock_base);
            EXPECT_EQ(at(q::ft::kmult), 3);
            q::zclose(t);
            check_new_file(qf::read_bytes(name + ".qvx"), c, stable);
        }
    }
}

// The figures of the default class and of a stable class-1 file, as hand-worked.
TEST_F(StoreOpen, DefaultClassAndStableTinyFigures) {
    q::zset("MLEV", "", 0);
    ASSERT_EQ(open(dir.file("d")), 0);
    EXPECT_EQ(at(q::pm::size_class), 6);
    EXPECT_EQ(at(q::pm::hash_size), 2048);
    EXPECT_EQ(at(q::ft::lock_base), 8704);
    EXPECT_EQ(at(q::pm::first_bin), 2287);
    EXPECT_EQ(at(q::pm::eof), 6351);
    EXPECT_EQ(at(q::ft::high_water), 6351);
    EXPECT_EQ(at(q::ft::max_record), 50);
    q::zclose(t);
    q::zset("HSIZ", "", 1);
    q::zset("TABL", "S", 0);
    ASSERT_EQ(open(dir.file("s")), 0);
    EXPECT_EQ(at(q::ft::lock_base), 512);
    EXPECT_EQ(at(q::pm::first_bin), 255);
    EXPECT_EQ(at(q::pm::eof), 1271);
    q::zclose(t);
}

// Size requests: by number of records with a blank name, by size name; an unknown name
// falls back to class 6 with a report; requests do not outlive the open.
TEST_F(StoreOpen, SizeRequests) {
    wep::test::CaptureOutput out;
    struct Case {
        const char* name;
        int32_t records, size_class;
    };
    int k = 0;
    for (const Case c : {Case{"", 150, 4}, Case{"EXTRA LARGE", 0, 6}, Case{"huge", 0, 7}, Case{"SUPER HUGE", 0, 9},
                         Case{"SMALL", 0, 3}, Case{"EXTRA SMALL", 0, 2}, Case{"BOGUS", 0, 6}}) {
        q::zset("SIZE", c.name, c.records);
        ASSERT_EQ(open(dir.file("z" + std::to_string(++k))), 0);
        EXPECT_EQ(at(q::pm::size_class), c.size_class) << c.name;
        q::zclose(t);
    }
    EXPECT_NE(out.text().find(" -----QVX***  ZOPEN - Error:  Illegal File Size Set"), std::string::npos);
    EXPECT_FALSE(q::zqvxlz.size_set);
}

// Unit numbers: 71 for the first open, one more per open, 200 from the 130th on.
TEST_F(StoreOpen, UnitNumbers) {
    q::zset("MLEV", "", 0);
    const std::string name = dir.file("u");
    for (int i = 1; i <= 131; ++i) {
        ASSERT_EQ(open(name), 0);
        EXPECT_EQ(at(q::ft::unit), std::min(70 + i, 200)) << i;
        EXPECT_EQ(at(q::ft::serial), i);
        q::zclose(t);
    }
    q::zset("UNIT", "", 12);
    ASSERT_EQ(open(name), 0);
    EXPECT_EQ(at(q::ft::unit), 12);
    q::zclose(t);
}

// An existing file opens with its permanent section; the reports of open and close.
TEST_F(StoreOpen, ExistingFileAndReports) {
    wep::test::CaptureOutput out;
    q::zset("HSIZ", "", 2);
    ASSERT_EQ(open(dir.file("e")), 0);
    EXPECT_NE(out.text().find("-----QVX---ZOPEN:  New File Opened,  File: " + dir.file("e.qvx")), std::string::npos);
    EXPECT_NE(out.text().find("                       Unit:  71;  QVX Version: 6-WH"), std::string::npos);
    q::zclose(t);
    EXPECT_NE(out.text().find("-----QVX---ZCLOSE Unit:  71,   File: "), std::string::npos);
    EXPECT_NE(out.text().find("Number of Records:         0"), std::string::npos);
    out.clear();
    q::zset("HSIZ", "", 5);  // ignored for an existing file
    ASSERT_EQ(open(dir.file("e")), 0);
    EXPECT_EQ(at(q::pm::size_class), 2);
    EXPECT_EQ(at(q::ft::swap), 0);
    EXPECT_EQ(at(q::ft::version_code), 100 * 'W' + 'H');
    const qf::Layout l = qf::expected_layout(32, 4, false);
    EXPECT_EQ(at(q::pm::eof), l.eof);
    EXPECT_EQ(at(q::ft::max_record), (l.eof - 2) / 127 + 1);
    EXPECT_EQ(at(q::ft::lock_base), l.lock_base);
    EXPECT_NE(out.text().find("-----QVX---ZOPEN:  Existing File Opened,  File: "), std::string::npos);
    EXPECT_NE(out.text().find(";  QVX Versions - Software: 6-WH, File: 6-WH"), std::string::npos);
    EXPECT_NE(out.text().find("-----QVX--- Parameters Set for Existing File Ignored"), std::string::npos);
    q::zclose(t);
    for (int i = 1; i <= q::ifltab_used; ++i) ASSERT_EQ(at(i), 0) << i;
    // message level 0: the reports disappear
    out.clear();
    q::zset("MLEV", "", 0);
    ASSERT_EQ(open(dir.file("e")), 0);
    q::zclose(t);
    EXPECT_EQ(out.text(), "");
}

// Read-only access: requested, or the only access the system gives; a new file cannot be
// made with read access only.
TEST_F(StoreOpen, ReadOnlyAccess) {
    wep::test::CaptureOutput out;
    q::zset("MLEV", "", 0);
    ASSERT_EQ(open(dir.file("r")), 0);
    q::zclose(t);
    q::zset("READ", "ON", 0);
    ASSERT_EQ(open(dir.file("r")), 0);
    EXPECT_EQ(at(q::ft::kmult), 1);
    EXPECT_EQ(at(q::ft::read_only), 1);
    q::zptrec(t, std::vector<int32_t>(1, 5), 1, 3000, false);  // refused, reported at every level
    EXPECT_NE(out.text().find("File has been Placed in a Read Access Only Mode"), std::string::npos);
    q::zclose(t);
    q::zset("READ", "ON", 0);
    EXPECT_EQ(open(dir.file("new")), -2);
    EXPECT_EQ(at(q::ft::status), -2);
    EXPECT_NE(out.text().find(" ----QVX---ZOPEN;  ERROR:  Read Access Only Given for New File"), std::string::npos);
    if (geteuid() != 0) {
        ::chmod(dir.file("r.qvx").c_str(), 0444);
        ASSERT_EQ(open(dir.file("r")), 0);
        EXPECT_EQ(at(q::ft::kmult), 1);
        EXPECT_EQ(at(q::ft::read_only), 1);
        q::zclose(t);
    }
}

// A file written in the other byte order (test writer: numbers big-endian, texts in
// character order) opens with the swap flags set, reads its numbers and texts as written,
// and is written back in its own byte order; the same file in this machine's order opens
// without them.
TEST_F(StoreOpen, OtherEndianFile) {
    for (int variant = 0; variant < 4; ++variant) {
        const bool stable = variant % 2 == 1;
        const bool be = variant < 2;
        SCOPED_TRACE(std::string(stable ? "stable" : "dynamic") + (be ? " big-endian" : " little-endian"));
        qf::ImageSpec spec;
        spec.stable = stable;
        spec.big_endian = be;
        spec.nrec = 7;
        spec.dead = 3;
        const std::string name = dir.file("v" + std::to_string(variant) + ".qvx");
        qf::write_bytes(name, qf::build_image(spec));
        const qf::Layout l = qf::expected_layout(spec.h, spec.bins_per_block, stable);
        wep::test::CaptureOutput out;
        q::zset("MLEV", "", 0);
        ASSERT_EQ(open(name), 0);
        EXPECT_EQ(at(q::ft::swap), be ? 1 : 0);
        EXPECT_EQ(at(q::ft::dswap), be ? 1 : 0);
        EXPECT_EQ(at(q::pm::nrec), 7);
        EXPECT_EQ(at(q::pm::dead), 3);
        EXPECT_EQ(at(q::pm::eof), l.eof);
        EXPECT_EQ(at(q::pm::table_kind), stable ? 2 : 1);
        EXPECT_EQ(at(q::ft::lock_base), l.lock_base);
        std::string text(7, ' ');
        int32_t v = 0;
        q::zinqir(t, "FDAT", text, v);
        EXPECT_EQ(text, "05MAR24");
        std::string ver(4, ' ');
        q::zinqir(t, "FVER", ver, v);
        EXPECT_EQ(ver, "6-WH");
        q::zinqir(t, "SWAP", ver, v);
        EXPECT_EQ(v, be ? 1 : 0);
        // a write: ten words at the end of file, then the permanent section
        q::zptrec(t, std::vector<int32_t>(10, 1234), 10, l.eof, false);
        at(q::pm::nrec) = 8;
        at(q::pm::eof) = l.eof + 10;
        q::zptrec(t, std::span<const int32_t>(t).subspan(38, 69), 69, 1, false);
        q::zclose(t);
        const auto img = qf::read_bytes(name);
        EXPECT_EQ(qf::text_at(img, 1, 4), "ZQVX");
        EXPECT_EQ(qf::word_at(img, 2, be), 8);
        EXPECT_EQ(qf::text_at(img, 5, 4), "6-WH");
        EXPECT_EQ(qf::word_at(img, 6, be), l.eof + 10);
        EXPECT_EQ(qf::text_at(img, 8, 7), "05MAR24");
        EXPECT_EQ(qf::text_at(img, 12, 8), "14:07:09");  // stamped at the first write
        EXPECT_EQ(qf::word_at(img, 15, be), 8);
        EXPECT_EQ(qf::word_at(img, l.eof, be), 1234);
        EXPECT_EQ(qf::word_at(img, l.eof + 10, be), q::end_of_data);
        ASSERT_EQ(open(name), 0);
        EXPECT_EQ(at(q::pm::nrec), 8);
        q::zclose(t);
    }
}

// Files that are not opened: an incompatible version, a foreign file, an invalid end of
// file (negative, or 0 as an interrupted layout leaves it); none is changed.
TEST_F(StoreOpen, RefusedFilesAreLeftUnchanged) {
    wep::test::CaptureOutput out;
    struct Case {
        const char* what;
        std::vector<unsigned char> image;
        int32_t status;
        const char* line;
    };
    qf::ImageSpec native;
    native.big_endian = false;
    qf::ImageSpec old = native;
    old.version = "5-AB";
    auto negative = qf::build_image(native);
    qf::put_word(negative, 6, -44);
    auto zero_eof = qf::build_image(native);
    qf::put_word(zero_eof, 6, 0);
    auto not_store = qf::build_image(native);
    qf::put_text(not_store, 1, "ABCD", 4);
    std::vector<unsigned char> text_file;
    for (char c : std::string("Stage and flow at the gauge, 1990-2000\n")) text_file.push_back(static_cast<unsigned char>(c));
    const std::vector<Case> cases = {
        {"old version", qf::build_image(old), -3, " ***** QVX: Incompatiable QVX Software Versions *****"},
        {"other identifier, store version text", not_store, -3, " The File Specified is Version 6-WH"},
        {"text file", text_file, -3, " -----QVX*** ZOPEN:  Error - Unable to Open File: "},
        {"negative end of file", negative, -2, " ----QVX---ZOPEN;  ERROR:  Invalid file size"},
        {"end of file 0", zero_eof, -2, " ----QVX---ZOPEN;  ERROR:  Invalid file size"},
    };
    int k = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = dir.file("f" + std::to_string(++k) + ".dat");
        qf::write_bytes(name, c.image);
        out.clear();
        EXPECT_EQ(open(name), c.status);
        EXPECT_EQ(at(q::ft::status), c.status);
        EXPECT_EQ(at(q::ft::key1), 0);
        EXPECT_NE(out.text().find(c.line), std::string::npos) << out.text();
        if (c.status == -3 && std::string(c.what) == "text file") {
            EXPECT_NE(out.text().find(name), std::string::npos);
        }
        EXPECT_EQ(qf::read_bytes(name), c.image);
    }
}

// An empty existing file is laid out as a new file.
TEST_F(StoreOpen, EmptyFileBecomesANewFile) {
    q::zset("MLEV", "", 0);
    const std::string name = dir.file("empty.qvx");
    qf::write_bytes(name, {});
    ASSERT_EQ(open(name), 0);
    q::zclose(t);
    check_new_file(qf::read_bytes(name), classes[5], false);
}

// A file left in locked access (end of file -1357 on disk) opens read only with every
// record readable and is not written.
TEST_F(StoreOpen, FileLeftInLockedAccess) {
    wep::test::CaptureOutput out;
    q::zset("MLEV", "", 0);
    const std::string name = dir.file("locked.qvx");
    ASSERT_EQ(open(name), 0);
    q::zclose(t);
    auto img = qf::read_bytes(name);
    qf::put_word(img, 6, q::locked_access_eof);
    qf::write_bytes(name, img);
    q::zset("MLEV", "", 1);
    ASSERT_EQ(open(name), 0);
    EXPECT_EQ(at(q::ft::read_only), 1);
    EXPECT_EQ(at(q::pm::eof), 9999999);
    EXPECT_NE(out.text().find(" *****QVX***ZOPEN:  File was not closed during a Locked Access"), std::string::npos);
    EXPECT_NE(out.text().find(" --- FILE ACCESS IS READ ONLY ---"), std::string::npos);
    std::vector<int32_t> w(3);
    q::zgtrec(t, w, 3, 2287, false);
    EXPECT_EQ(w, (std::vector<int32_t>{0, 0, 0}));
    q::zptrec(t, std::vector<int32_t>(1, 5), 1, 2287, false);
    q::zclose(t);
    EXPECT_EQ(qf::read_bytes(name), img);
}

// A file of the other byte order left in locked access: the marker is found once the
// byte order is known.
TEST_F(StoreOpen, OtherEndianFileLeftInLockedAccess) {
    qf::ImageSpec spec;
    auto img = qf::build_image(spec);
    qf::put_word(img, 6, q::locked_access_eof, true);
    const std::string name = dir.file("be_locked.qvx");
    qf::write_bytes(name, img);
    wep::test::CaptureOutput out;
    ASSERT_EQ(open(name), 0);
    EXPECT_EQ(at(q::ft::swap), 1);
    EXPECT_EQ(at(q::ft::read_only), 1);
    EXPECT_EQ(at(q::pm::eof), 9999999);
    EXPECT_NE(out.text().find(" *****QVX***ZOPEN:  File was not closed during a Locked Access"), std::string::npos);
    q::zclose(t);
    EXPECT_EQ(qf::read_bytes(name), img);
}

// A file that lost its tail opens; reading the missing records is a read error (status 30
// with aborting off), never a crash; the last record of the file reads as zeros.
TEST_F(StoreOpen, FileThatLostItsTail) {
    wep::test::CaptureOutput out;
    q::zset("MLEV", "", 0);
    const std::string name = dir.file("cut.qvx");
    ASSERT_EQ(open(name), 0);
    q::zclose(t);
    auto img = qf::read_bytes(name);
    img.resize(30 * 512);  // records 31..51 lost
    qf::write_bytes(name, img);
    q::zset("ABOR", "OFF", 0);
    ASSERT_EQ(open(name), 0);
    std::vector<int32_t> w(5, 1);
    q::zgtrec(t, w, 5, q::zgetad(50, 1), false);  // the record of the end of file: accepted
    EXPECT_EQ(at(q::ft::status), 0);
    EXPECT_EQ(w, std::vector<int32_t>(5, 0));
    q::zgtrec(t, w, 5, q::zgetad(40, 1), false);
    EXPECT_EQ(at(q::ft::status), 30);
    EXPECT_EQ(at(q::ft::read_only), 1);
    q::zclose(t);
}

// Memory-resident files are not available: the open reports unable-to-open.
TEST_F(StoreOpen, MemoryResidentRequestFails) {
    wep::test::CaptureOutput out;
    q::zset("MEMO", "ON", 3);
    EXPECT_EQ(open(dir.file("m")), -1);
    EXPECT_NE(out.text().find(" -----QVX*** ZOPEN:  Error - Unable to Open File: "), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(dir.file("m.qvx")));
    q::zclose(t);  // a table that is not open: nothing happens
}
