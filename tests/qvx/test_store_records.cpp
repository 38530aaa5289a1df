// Record writing and information blocks: the layout of a new record, rewrites in place
// and moves, deletes, records started afresh, long pathnames, the permanent section's
// counts and dead words, all read back through the test's reader of the layout tables.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qvx/store_catalogue.h"
#include "qvx/store_layout.h"
#include "qvx/store_open.h"
#include "qvx/store_params.h"
#include "qvx/store_records.h"
#include "services/clock.h"
#include "qvxdump/store_decode.h"
#include "store_test_files.h"
#include "store_test_fixture.h"
#include "test_util.h"

namespace q = wep::qvx;
namespace qf = wep::test::qvxfile;
namespace qc = wep::qvxdecode::cat;

namespace {

const std::string path13 = "/A/B/C/D/E/F/";

struct Records : qf::StoreTest {
    wep::test::CaptureOutput out;
    std::string file;
    Records() {
        file = dir.file("rec.qvx");
        q::zset("MLEV", "", 1);
        q::zset("HSIZ", "", 2);
        int32_t status = 99;
        q::zopen(t, file, status);
        EXPECT_EQ(status, 0);
    }
    // Places a record the way the record writer does: lookup, then new record or rewrite.
    bool place(const std::string& path, int32_t nihead, int32_t nchead, int32_t nuhead, int32_t ndata,
               bool afresh = false) {
        std::string p = path;
        int32_t n = static_cast<int32_t>(p.size());
        int32_t nu = 0;
        int32_t nd = 0;
        bool found = false;
        q::zqvxhz.writing = true;
        q::zcheck(t, p, n, nu, nd, found);
        q::zqvxlz.data_type = 100;
        if (found && !afresh) q::zowrit(t, p, n, nihead, nchead, nuhead, ndata);
        else q::znwrit(t, p, n, nihead, nchead, nuhead, ndata);
        q::zqvxhz.writing = false;
        return found;
    }
    qc::Image image() {
        q::zbdump(t, 1);
        return qf::read_bytes(file);
    }
};

// A new record of a 13-character pathname (w = 4) with lengths 24, 0, 0, 100: block of
// 32 words at the old end of file, internal header 32 words later, the empty areas and
// the data 56 words later, the end of file 156 words on.
TEST_F(Records, NewRecordLayout) {
    const int32_t e = at(q::pm::eof);
    EXPECT_FALSE(place(path13, 24, 0, 0, 100));
    EXPECT_EQ(at(q::pm::eof), e + 156);
    const auto img = image();
    EXPECT_EQ(qc::nrec(img), 1);
    EXPECT_EQ(qc::eof(img), e + 156);
    const auto entry = qc::find_live(img, path13);
    ASSERT_TRUE(entry.has_value());
    EXPECT_EQ(entry->status, 1);
    EXPECT_EQ(entry->info, e);
    EXPECT_EQ(entry->uhead, 0);
    EXPECT_EQ(entry->ndata, 100);
    EXPECT_EQ(entry->logical, 100);
    EXPECT_EQ(entry->type, 100);
    EXPECT_EQ(entry->hash, qc::hash_of(path13, 32));
    const qc::Info i = qc::info_at(img, e);
    EXPECT_EQ(i.flag, -9753);
    EXPECT_EQ(i.status, 1);
    EXPECT_EQ(i.length, 13);
    EXPECT_EQ(i.path, path13);
    EXPECT_EQ(qf::word_at(img, e + 7), 0);  // words w+4, w+5
    EXPECT_EQ(qf::word_at(img, e + 8), 0);
    EXPECT_EQ(i.ihead_addr, e + 32);
    EXPECT_EQ(i.ihead_len, 24);
    EXPECT_EQ(i.chead_addr, e + 56);
    EXPECT_EQ(i.chead_len, 0);
    EXPECT_EQ(i.uhead_addr, e + 56);
    EXPECT_EQ(i.uhead_len, 0);
    EXPECT_EQ(i.data_addr, e + 56);
    EXPECT_EQ(i.data_len, 100);
    EXPECT_EQ(i.logical, 100);
    EXPECT_EQ(i.version, 1);
    EXPECT_EQ(i.program, "Undefi");
    EXPECT_EQ(i.date, "05MAR24");
    EXPECT_EQ(i.time, "14:07:09");
    EXPECT_EQ(i.tag, "T1      ");
    EXPECT_EQ(i.type, 100);
    EXPECT_EQ(i.spare, 0);
    // Longest part lengths, one byte per part in file words 53-54.
    for (int k = 0; k < 6; ++k) EXPECT_EQ(img[static_cast<std::size_t>(qf::byte_of_address(53) + k)], 1) << k;
    // The per-record parameters are reset after the write.
    EXPECT_EQ(q::zqvxlz.data_type, 0);
}

// Rewrites: the same size changes only the version; smaller stays in place with spare
// words counted dead; larger moves to the end of file, the old block left with status
// -1 and the old block and area counted dead, each word once.
TEST_F(Records, RewriteInPlaceAndMove) {
    const int32_t e = at(q::pm::eof);
    place(path13, 24, 0, 0, 100);
    EXPECT_TRUE(place(path13, 24, 0, 0, 100));
    auto img = image();
    qc::Info i = qc::info_at(img, e);
    EXPECT_EQ(i.version, 2);
    EXPECT_EQ(i.data_addr, e + 56);
    EXPECT_EQ(qc::dead(img), 0);
    EXPECT_EQ(qc::eof(img), e + 156);

    place(path13, 24, 0, 0, 90);
    img = image();
    i = qc::info_at(img, e);
    EXPECT_EQ(i.status, 1);
    EXPECT_EQ(i.data_len, 90);
    EXPECT_EQ(i.spare, 10);
    EXPECT_EQ(i.version, 3);
    EXPECT_EQ(qc::dead(img), 10);
    EXPECT_EQ(qc::find_live(img, path13)->ndata, 90);

    place(path13, 24, 0, 0, 120);
    img = image();
    EXPECT_EQ(qc::info_at(img, e).status, -1);
    const auto entry = qc::find_live(img, path13);
    ASSERT_TRUE(entry.has_value());
    EXPECT_EQ(entry->info, e + 156);
    EXPECT_EQ(entry->ndata, 120);
    i = qc::info_at(img, e + 156);
    EXPECT_EQ(i.status, 1);
    EXPECT_EQ(i.version, 4);
    EXPECT_EQ(i.ihead_addr, e + 156 + 32);
    EXPECT_EQ(i.data_addr, e + 156 + 56);
    EXPECT_EQ(qc::eof(img), e + 156 + 176);
    // The whole old record (32 + 24 + 100 words) is dead, its spare words counted once.
    EXPECT_EQ(qc::dead(img), 156);
    EXPECT_EQ(qc::nrec(img), 1);
}

TEST_F(Records, MoveFromAFreshRecordAndVersionLimit) {
    place(path13, 24, 0, 0, 100);
    place(path13, 24, 0, 0, 120);
    EXPECT_EQ(at(q::pm::dead), 156);
    q::zset("RVER", "", 998);
    const int32_t e = at(q::pm::eof);
    place("/A/B/V/D/E/F/", 0, 0, 0, 10);
    place("/A/B/V/D/E/F/", 0, 0, 0, 10);
    place("/A/B/V/D/E/F/", 0, 0, 0, 10);
    const auto img = image();
    EXPECT_EQ(qc::info_at(img, e).version, 999);
}

// Over 80 characters, or a part over 32, makes a long pathname: status 11.
TEST_F(Records, LongPathnames) {
    const std::string p80 = "/A/" + std::string(30, 'B') + "/" + std::string(30, 'C') + "/D/E/" + std::string(10, 'F') + "/";
    const std::string p81 = "/A/" + std::string(30, 'B') + "/" + std::string(30, 'C') + "/D/E/" + std::string(11, 'F') + "/";
    const std::string b33 = "/A/" + std::string(33, 'B') + "/C/D/E/F/";
    ASSERT_EQ(p80.size(), 80u);
    ASSERT_EQ(p81.size(), 81u);
    for (const auto& p : {p80, p81, b33}) place(p, 0, 0, 0, 5);
    const auto img = image();
    EXPECT_EQ(qc::find_live(img, p80)->status, 1);
    EXPECT_EQ(qc::find_live(img, p81)->status, 11);
    EXPECT_EQ(qc::find_live(img, b33)->status, 11);
    EXPECT_EQ(qc::info_at(img, qc::find_live(img, b33)->info).status, 11);
    EXPECT_EQ(img[static_cast<std::size_t>(qf::byte_of_address(53) + 1)], 33);  // longest B part
    EXPECT_EQ(img[static_cast<std::size_t>(qf::byte_of_address(53) + 2)], 30);  // longest C part
}

// Deleting: counts and dead words; the only record leaves an empty file; a second delete
// finds nothing; writing the pathname again supersedes the deleted entry.
TEST_F(Records, DeleteAndWriteAgain) {
    const int32_t e = at(q::pm::eof);
    place(path13, 24, 0, 7, 100);
    q::zset("MLEV", "", 2);
    out.clear();
    bool found = false;
    q::zdelet(t, path13, 13, found);
    EXPECT_TRUE(found);
    EXPECT_NE(out.text().find("QVX File Now Empty."), std::string::npos);
    auto img = image();
    EXPECT_EQ(qc::nrec(img), 0);
    EXPECT_EQ(qc::dead(img), 32 + 7 + 100);
    EXPECT_EQ(qc::info_at(img, e).status, 2);
    EXPECT_FALSE(qc::find_live(img, path13).has_value());
    out.clear();
    q::zdelet(t, path13, 13, found);
    EXPECT_FALSE(found);
    EXPECT_NE(out.text().find(" -----QVX---ZDELETE; Record Not Found, Unit:"), std::string::npos);

    EXPECT_FALSE(place(path13, 0, 0, 0, 10));
    img = image();
    const auto entries = qc::chain(img, qc::hash_of(path13, 32));
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].status, 4);
    EXPECT_EQ(entries[1].status, 1);
    EXPECT_EQ(qc::info_at(img, e).status, 4);
    EXPECT_EQ(qc::nrec(img), 1);
}

// A block started afresh is written as a new record whose entry replaces the old one:
// the record count stays, the chain holds one entry, and the old record's block and
// area are counted dead.
TEST_F(Records, StartedAfreshReplacesTheOldRecord) {
    const int32_t e = at(q::pm::eof);
    place(path13, 24, 0, 0, 100);
    place("/A/B/OTHER/D/E/F/", 0, 0, 0, 3);
    EXPECT_TRUE(place(path13, 24, 0, 0, 100, true));
    const auto img = image();
    EXPECT_EQ(qc::nrec(img), 2);
    EXPECT_EQ(qc::dead(img), 156);
    const auto entries = qc::chain(img, qc::hash_of(path13, 32));
    int live = 0;
    for (const auto& x : entries) live += x.path == path13 ? 1 : 0;
    EXPECT_EQ(live, 1);
    const auto entry = qc::find_live(img, path13);
    ASSERT_TRUE(entry.has_value());
    EXPECT_GT(entry->info, e + 156);
    EXPECT_EQ(qc::info_at(img, e).status, -1);
    EXPECT_EQ(qc::info_at(img, entry->info).status, 1);
    EXPECT_EQ(qc::info_at(img, entry->info).path, path13);
    EXPECT_EQ(entry->tag, "T1      ");  // the record keeps its tag
}

TEST_F(Records, InformationBlocksAndTypes) {
    place(path13, 0, 0, 0, 4);
    int32_t nu = 9, nd = 9, status = 9;
    q::zrdinf(t, path13, nu, nd, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(nd, 4);
    q::zrdinf(t, "/A/B/NONE/D/E/F/", nu, nd, status);
    EXPECT_EQ(status, -1);
    EXPECT_EQ(nd, 0);
    EXPECT_EQ(q::data_type_name(100), "RTS");
    EXPECT_EQ(q::data_type_name(575), "RN2");
    EXPECT_EQ(q::data_type_name(999), "UND");
    EXPECT_EQ(q::data_type_meaning(205), "Paired Data doubles");
    EXPECT_EQ(q::data_type_meaning(1), "Undefined data type");
    int32_t type = 0;
    std::string name;
    q::zdtype(t, path13, 13, type, name);
    EXPECT_EQ(type, 100);
    EXPECT_EQ(name, "RTS");
    q::zdtype(t, "/A/B/FLOW/TS-X/1HOUR/F/", 23, type, name);
    EXPECT_EQ(type, 101);
    q::zdtype(t, "/A/B/FLOW/01JAN2024/IR-MONTH/F/", 31, type, name);
    EXPECT_EQ(type, 110);
    EXPECT_EQ(name, "ITS");
}

// An entry whose information block carries another pathname is a damaged file (error
// 11): the reader gets status -1 and nothing is rewritten.
TEST_F(Records, InformationBlockOfAnotherPathname) {
    const int32_t e = at(q::pm::eof);
    place(path13, 0, 0, 0, 4);
    q::zclose(t);
    auto img = qf::read_bytes(file);
    qf::put_text(img, e + 3, "/X/", 3);
    qf::write_bytes(file, img);
    int32_t status = 99;
    q::zopen(t, file, status);
    ASSERT_EQ(status, 0);
    q::zset("ABOR", "OFF", 0);
    int32_t nu = 0, nd = 0;
    q::zrdinf(t, path13, nu, nd, status);
    EXPECT_EQ(status, -1);
    EXPECT_EQ(at(35), 11);
    const int32_t eof_before = at(q::pm::eof);
    at(35) = 0;
    place(path13, 0, 0, 0, 40);
    EXPECT_EQ(at(q::pm::eof), eof_before);
    EXPECT_EQ(at(35), 11);
}

}  // namespace
