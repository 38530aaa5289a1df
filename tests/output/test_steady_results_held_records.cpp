// Records held in memory by a direct file (the steady results file's way of writing):
// every read gives what was last written, a read past the records the file has fails as
// on a plain file, and the file ends with the same bytes as one written record by record.
// A failed write of held records shows in flush and close.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "core/io_error.h"
#include "services/unit_table.h"
#include "test_util.h"

namespace wep {
namespace {

std::vector<uint8_t> bytes_of(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::vector<uint8_t> record(long rec, int version, std::size_t len) {
    std::vector<uint8_t> b(len);
    for (std::size_t i = 0; i < len; ++i) b[i] = static_cast<uint8_t>(rec * 7 + version * 13 + static_cast<long>(i));
    return b;
}

// The same mix of in-order and scattered writes and reads on a plain unit and on units
// holding few small pages (so that pages are written out and read back many times),
// against a map of the records written. Records of one unit are 8 bytes; the last one
// written may be shorter (zero padded).
TEST(SteadyResultsHeldRecords, ReadsAndFileMatchRecordByRecordWriting) {
    test::TempDir dir;
    struct hold {
        std::size_t pages, page_records;
    };
    const std::vector<hold> cases = {{0, 64}, {1, 1}, {2, 4}, {3, 5}, {256, 64}};
    constexpr std::size_t len = 8;
    std::vector<std::vector<uint8_t>> files;
    for (std::size_t c = 0; c < cases.size(); ++c) {
        SCOPED_TRACE("pages " + std::to_string(cases[c].pages) + " of " + std::to_string(cases[c].page_records));
        const std::string path = (dir.path() / ("f" + std::to_string(c))).string();
        UnitFile& f = units::open(8, path, UnitForm::direct, OpenStatus::replace, static_cast<int>(len));
        if (cases[c].pages > 0) f.hold_records(cases[c].pages, cases[c].page_records);
        std::map<long, std::vector<uint8_t>> truth;
        long end = 0;  // the last record written: the ones before it not written read as zeros
        const auto put = [&](long rec, int version) {
            std::vector<uint8_t> b = record(rec, version, len);
            if (version == 3) b.resize(3);  // a short record: padded with zeros
            f.write_record(rec, b);
            b.resize(len, 0);
            truth[rec] = b;
            end = std::max(end, rec);
        };
        const auto check = [&](long rec) {
            auto it = truth.find(rec);
            if (rec > end) {
                EXPECT_THROW(f.read_record(rec), EndOfFile) << "record " << rec;
            } else {
                EXPECT_EQ(f.read_record(rec), it == truth.end() ? std::vector<uint8_t>(len, 0) : it->second)
                    << "record " << rec;
            }
        };
        for (long r = 1; r <= 40; ++r) put(r, 0);  // the prefill, in order
        std::mt19937 gen(11);
        std::uniform_int_distribution<long> any(1, 60), op(0, 3);
        for (int k = 0; k < 400; ++k) {
            const long r = any(gen);
            if (op(gen) == 0) check(r);
            else put(r, k % 4);
            check(r > 1 ? r - 1 : r);  // the record before, as the node writes read their neighbour
        }
        put(75, 1);  // beyond the end: the gap is a hole of zeros, its records read back as zeros
        for (long r = 1; r <= 80; ++r) check(r);
        f.flush();
        for (long r = 1; r <= 80; ++r) check(r);  // still held after a flush
        units::close(8);
        files.push_back(bytes_of(path));
        ASSERT_EQ(files.back().size(), 75 * len);
        for (const auto& [rec, b] : truth)
            EXPECT_TRUE(std::equal(b.begin(), b.end(), files.back().begin() + (rec - 1) * static_cast<long>(len)))
                << "record " << rec;
    }
    for (std::size_t c = 1; c < files.size(); ++c) EXPECT_EQ(files[c], files[0]) << "case " << c;
}

// A unit on a device that takes no bytes: held writes succeed until the held records are
// written out; then the write-out throws, from flush and, as long as they are still to
// write, from each write that needs a page. Close gives them up without a throw (it also
// runs in the failure ending).
TEST(SteadyResultsHeldRecords, FailedWriteOutThrows) {
    UnitFile& f = units::open(8, "/dev/full", UnitForm::direct, OpenStatus::keep, 64);
    f.hold_records(2, 4);
    const std::vector<uint8_t> b(64, 1);
    for (long r = 1; r <= 8; ++r) f.write_record(r, b);  // two pages: held
    EXPECT_EQ(f.read_record(3), b);
    EXPECT_THROW(f.flush(), IoError);
    EXPECT_THROW(f.write_record(9, b), IoError);  // a third page: the held ones go first
    EXPECT_THROW(f.write_record(9, b), IoError);
    EXPECT_EQ(f.read_record(3), b);  // what is held stays readable
    EXPECT_NO_THROW(units::close(8));
    EXPECT_FALSE(units::is_open(8));
}

TEST(SteadyResultsHeldRecords, OnlyDirectFilesHoldRecords) {
    test::TempDir dir;
    UnitFile& t = units::open(8, (dir.path() / "t.txt").string(), UnitForm::text, OpenStatus::replace);
    EXPECT_THROW(t.hold_records(4), IoError);
    UnitFile& d = units::open(8, (dir.path() / "d").string(), UnitForm::direct, OpenStatus::replace, 4);
    EXPECT_THROW(d.hold_records(4, 0), IoError);
    units::close(8);
}

}  // namespace
}  // namespace wep
