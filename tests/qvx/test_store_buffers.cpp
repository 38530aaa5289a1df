// The six-buffer pool: reads across records, write-back order, the end-of-data marker,
// the read-only, corrupt-table and bad-address stops, byte reversal of physical records.
// Truth: raw file images written and read by the test (store_test_files.h).
#include <gtest/gtest.h>

#include <vector>

#include "core/run_stop.h"
#include "qvx/store_buffers.h"
#include "qvx/store_file_layer.h"
#include "qvx/store_layout.h"
#include "qvx/store_params.h"
#include "store_test_files.h"
#include "test_util.h"

namespace q = wep::qvx;
namespace qf = wep::test::qvxfile;

namespace {

// A file of `records` records whose word at address a holds a * 3 + 1, opened through the
// file layer, with a file table set up by hand (end of file just behind the last record).
class PoolFile {
public:
    explicit PoolFile(int32_t records, bool filled = true) : path_(dir_.file("pool.qvx")), table_(400, 0) {
        std::vector<unsigned char> img(static_cast<std::size_t>(records) * 512, 0);
        if (filled)
            for (int32_t a = 1; a <= records * 127; ++a) qf::put_word(img, a, a * 3 + 1);
        qf::write_bytes(path_, img);
        int32_t status = 0;
        q::openf(path_, 2, handle_, status);
        EXPECT_EQ(status, 0);
        q::FileTable t(table_);
        t(q::ft::version) = 6;
        t(q::ft::key1) = t(q::ft::key2) = t(q::ft::key3) = q::nkey;
        t(q::ft::handle) = handle_;
        t(q::ft::unit) = 71;
        t(q::ft::kmult) = 3;
        t(q::pm::eof) = records * 127 + 1;
        t(q::ft::high_water) = records * 127 + 1;
        t(q::ft::max_record) = records;
        t(q::ft::stamped) = 1;
    }
    ~PoolFile() {
        int32_t s = 0;
        q::closf(handle_, s);
    }
    std::span<int32_t> table() { return table_; }
    int32_t& at(int i) { return table_[static_cast<std::size_t>(i - 1)]; }
    std::vector<unsigned char> image() const { return qf::read_bytes(path_); }

private:
    wep::test::TempDir dir_;
    std::string path_;
    int32_t handle_ = -1;
    std::vector<int32_t> table_;
};

std::vector<int32_t> records_written;  // records of the physical writes, in order

void watch_writes() {
    records_written.clear();
    q::write_hook = [](int64_t offset) { records_written.push_back(static_cast<int32_t>(offset / 512) + 1); };
}

}  // namespace

// 200 words from address 100 touch records 1, 2 and 3 and read the file's words.
TEST(StoreBuffers, ReadAcrossRecords) {
    PoolFile f(4);
    std::vector<int32_t> out(200, 0);
    q::zgtrec(f.table(), out, 200, 100, true);
    for (int i = 0; i < 200; ++i) ASSERT_EQ(out[static_cast<std::size_t>(i)], (100 + i) * 3 + 1) << i;
    std::vector<int32_t> held(q::zqvxbz.current_record.begin(), q::zqvxbz.current_record.begin() + 3);
    EXPECT_EQ(held, (std::vector<int32_t>{1, 2, 3}));
}

// The writes reach the disk at write-back; fill counts: -1 zeros, below -1 copies.
TEST(StoreBuffers, WriteCountsAndWriteBack) {
    PoolFile f(4);
    std::vector<int32_t> in(127);
    for (int i = 0; i < 127; ++i) in[static_cast<std::size_t>(i)] = -5 - i;
    q::zptrec(f.table(), in, 127, 128, false);  // the whole of record 2
    const int32_t five = 5;
    q::zptrec(f.table(), std::span<const int32_t>(&five, 1), -1, 300, false);  // five zeros at 300..304
    const int32_t seven = 7;
    q::zptrec(f.table(), std::span<const int32_t>(&seven, 1), -3, 400, false);  // 7 at 400..402
    q::zbdump(f.table(), 1);
    const auto img = f.image();
    for (int a = 128; a <= 254; ++a) ASSERT_EQ(qf::word_at(img, a), -5 - (a - 128)) << a;
    for (int a = 300; a <= 304; ++a) EXPECT_EQ(qf::word_at(img, a), 0);
    EXPECT_EQ(qf::word_at(img, 305), 305 * 3 + 1);
    for (int a = 400; a <= 402; ++a) EXPECT_EQ(qf::word_at(img, a), 7);
    EXPECT_EQ(qf::word_at(img, 403), 403 * 3 + 1);
    for (int b = 0; b < q::num_buffers; ++b) EXPECT_EQ(q::zqvxbz.current_record[static_cast<std::size_t>(b)], -1);
}

// New data at the end of the file are always followed by the end-of-data marker: after a
// first piece that starts a record, after a piece that starts inside a record, and after a
// piece that lands in a record already held in the pool; data written below the end of
// file get no marker.
TEST(StoreBuffers, EndOfDataMarkerFollowsNewData) {
    PoolFile f(50, false);  // end of file 6351, as a new class-6 file
    std::vector<int32_t> d(200, 11);
    q::zptrec(f.table(), d, 10, 6351, false);
    q::zbdump(f.table(), 1);
    auto img = f.image();
    EXPECT_EQ(qf::word_at(img, 6360), 11);
    EXPECT_EQ(qf::word_at(img, 6361), q::end_of_data);
    for (int a = 6362; a <= 6477; ++a) ASSERT_EQ(qf::word_at(img, a), 0) << a;

    q::zptrec(f.table(), d, 5, 6361, false);  // starts at word 11: the record is read
    q::zbdump(f.table(), 1);
    EXPECT_EQ(qf::word_at(f.image(), 6366), q::end_of_data);
    q::zptrec(f.table(), d, 112, 6366, false);  // ends on word 127 of record 51
    q::zptrec(f.table(), d, 3, 6478, false);  // record 52, prepared and held in the pool
    q::zbdump(f.table(), 1);
    img = f.image();
    EXPECT_EQ(qf::word_at(img, 6477), 11);
    EXPECT_EQ(qf::word_at(img, 6480), 11);
    EXPECT_EQ(qf::word_at(img, 6481), q::end_of_data);
    EXPECT_EQ(f.at(q::ft::high_water), 6480);

    f.at(q::pm::eof) = 6481;  // the data now belong to the file
    q::zptrec(f.table(), std::vector<int32_t>(4, 22), 4, 6355, false);
    q::zbdump(f.table(), 1);
    img = f.image();
    EXPECT_EQ(qf::word_at(img, 6358), 22);
    EXPECT_EQ(qf::word_at(img, 6359), 11);  // inside the file: no marker
}

// zbdump writes records beyond the file's known end first (buffer order), then record 1,
// then the rest from the last buffer down; the highest record written rises.
TEST(StoreBuffers, WriteBackOrder) {
    PoolFile f(50, false);
    std::vector<int32_t> d(10, 3);
    q::zptrec(f.table(), d, 10, 1, true);                      // record 1, buffer 1
    q::zptrec(f.table(), d, 10, q::zgetad(30, 5), true);       // record 30, buffer 2
    q::zptrec(f.table(), d, 10, 6351, true);                   // record 51, buffer 3
    q::zptrec(f.table(), d, 10, q::zgetad(52, 1), true);       // record 52, buffer 4
    watch_writes();
    q::zbdump(f.table(), 1);
    EXPECT_EQ(records_written, (std::vector<int32_t>{51, 52, 1, 30}));
    EXPECT_EQ(f.at(q::ft::max_record), 52);
}

// Reusing a changed buffer whose record lies more than one beyond its file's end first
// writes the records before it, so the file gets no hole.
TEST(StoreBuffers, NoHoleWhenABufferBeyondTheEndIsReused) {
    PoolFile f(50, false);
    std::vector<int32_t> d(10, 4);
    q::zptrec(f.table(), d, 10, 6351, true);                 // record 51 saved in buffer 1
    q::zptrec(f.table(), d, 10, q::zgetad(52, 1), false);   // record 52 in buffer 2
    watch_writes();
    q::zptrec(f.table(), d, 10, q::zgetad(40, 1), false);   // takes buffer 2 again
    EXPECT_EQ(records_written, (std::vector<int32_t>{51, 52}));
}

// With all six buffers saved, a read of a further record writes back and empties the pool.
TEST(StoreBuffers, SixSavedBuffersAreReleasedByARead) {
    PoolFile f(8);
    std::vector<int32_t> w(1, 0);
    for (int r = 1; r <= 6; ++r) q::zgtrec(f.table(), w, 1, q::zgetad(r, 1), true);
    q::zptrec(f.table(), std::vector<int32_t>(1, -77), 1, q::zgetad(3, 2), true);
    q::zgtrec(f.table(), w, 1, q::zgetad(7, 1), false);
    EXPECT_EQ(w[0], q::zgetad(7, 1) * 3 + 1);
    EXPECT_EQ(q::zqvxbz.current_record[0], 7);
    for (int b = 1; b < q::num_buffers; ++b) EXPECT_EQ(q::zqvxbz.current_record[static_cast<std::size_t>(b)], -1);
    EXPECT_EQ(qf::word_at(f.image(), q::zgetad(3, 2)), -77);
}

// With all six buffers saved, a write takes the first buffer beyond the file's end on
// disk, else buffer 6; the other saved buffers stay.
TEST(StoreBuffers, SixSavedBuffersAndAWrite) {
    PoolFile f(8);
    std::vector<int32_t> w(1, 0);
    for (int r = 1; r <= 6; ++r) q::zgtrec(f.table(), w, 1, q::zgetad(r, 1), true);
    watch_writes();
    q::zptrec(f.table(), std::vector<int32_t>(3, 9), 3, q::zgetad(9, 1), false);  // buffer 6
    EXPECT_EQ(q::zqvxbz.current_record[5], 9);
    q::zptrec(f.table(), std::vector<int32_t>(3, 10), 3, q::zgetad(10, 1), false);  // record 9 > word 31: its buffer
    EXPECT_EQ(records_written, (std::vector<int32_t>{9}));
    EXPECT_EQ(q::zqvxbz.current_record[5], 10);
    for (int b = 0; b < 5; ++b) EXPECT_EQ(q::zqvxbz.current_record[static_cast<std::size_t>(b)], b + 1);
}

// A read-only file is never written; each attempt is reported; the 40th stops (here with
// aborting off: status 130).
TEST(StoreBuffers, ReadOnlyFileIsNotWritten) {
    PoolFile f(2);
    wep::test::CaptureOutput out;
    f.at(q::ft::read_only) = 1;
    q::zset("ABOR", "OFF", 0);
    for (int i = 1; i <= 39; ++i) q::zptrec(f.table(), std::vector<int32_t>(1, 9), 1, 5, false);
    EXPECT_EQ(f.at(q::ft::status), 0);
    q::zptrec(f.table(), std::vector<int32_t>(1, 9), 1, 5, false);
    EXPECT_EQ(f.at(q::ft::status), 130);
    q::zbdump(f.table(), 1);
    EXPECT_EQ(qf::word_at(f.image(), 5), 16);
    const std::string text = out.text();
    std::size_t n = 0;
    for (std::size_t p = text.find("Placed in a Read Access Only Mode"); p != std::string::npos;
         p = text.find("Placed in a Read Access Only Mode", p + 1))
        ++n;
    EXPECT_EQ(n, 40u);
    EXPECT_NE(text.find(" *** Excess Write with Read Only Errors ***"), std::string::npos);
}

// An overwritten key word stops the run through the failure ending.
TEST(StoreBuffers, CorruptFileTableStopsTheRun) {
    PoolFile f(2);
    wep::test::CaptureOutput out;
    f.at(q::ft::key2) = 0;
    std::vector<int32_t> w(1);
    try {
        q::zgtrec(f.table(), w, 1, 1, false);
        FAIL() << "no stop";
    } catch (const wep::RunStop& e) {
        EXPECT_NE(e.exit_status(), 0);
    }
    EXPECT_NE(out.text().find("IFLTAB HAS BECOME CORRUPT"), std::string::npos);
    EXPECT_NE(out.text().find(" Error Code   50,  occurring in function ZGTREC"), std::string::npos);
    EXPECT_NE(out.text().find("Unsteady flow encountered an error."), std::string::npos);
}

// Bad addresses: a read more than 2000 words beyond the end, a write below 1 (aborting
// off: status 70, read only, last error 70); a read of a missing record inside that range
// is a read error 30.
TEST(StoreBuffers, BadAddressesAndMissingRecords) {
    wep::test::CaptureOutput out;
    q::zset("ABOR", "OFF", 0);
    {
        PoolFile f(2);
        std::vector<int32_t> w(1);
        q::zgtrec(f.table(), w, 1, f.at(q::pm::eof) + 2001, false);
        EXPECT_EQ(f.at(q::ft::status), 70);
        EXPECT_EQ(f.at(q::ft::read_only), 1);
        EXPECT_EQ(q::zqvxmz.last_error, 70);
    }
    q::zqvxmz.last_error = 0;
    {
        PoolFile f(2);
        q::zptrec(f.table(), std::vector<int32_t>(1, 1), 1, 0, false);
        EXPECT_EQ(f.at(q::ft::status), 70);
    }
    {
        PoolFile f(2);
        std::vector<int32_t> w(1);
        q::zgtrec(f.table(), w, 1, q::zgetad(5, 1), false);  // record 5 of a 2-record file
        EXPECT_EQ(f.at(q::ft::status), 30);
        EXPECT_NE(out.text().find("ERROR DURING READ"), std::string::npos);
    }
    {
        // an end of file read from a damaged word, just below the largest integer: the
        // address test does not overflow, and a record the file lacks is a read error
        PoolFile f(2);
        f.at(q::pm::eof) = 0x7fffff80;
        std::vector<int32_t> w(1);
        q::zgtrec(f.table(), w, 1, 0x7fffff00, false);
        EXPECT_EQ(f.at(q::ft::status), 30);
    }
}

// A file of the other byte order: each word is byte-reversed on disk and reads back.
TEST(StoreBuffers, PhysicalTransferOfTheOtherByteOrder) {
    PoolFile f(1);
    f.at(q::ft::swap) = 1;
    std::vector<int32_t> w(127);
    for (int i = 0; i < 127; ++i) w[static_cast<std::size_t>(i)] = 1000 * i - 7;
    q::zptrec(f.table(), w, 127, 128, false);
    q::zbdump(f.table(), 1);
    const auto img = f.image();
    EXPECT_EQ(img.size(), 3u * 512u);  // 512 bytes per record; record 3 holds the end-of-data marker
    EXPECT_EQ(qf::word_at(img, 255, true), q::end_of_data);
    for (int i = 0; i < 127; ++i) ASSERT_EQ(qf::word_at(img, 128 + i, true), 1000 * i - 7);
    EXPECT_EQ(qf::word_at(img, 1), 4);  // record 1 untouched, in this machine's order
    std::vector<int32_t> r(127);
    q::zgtrec(f.table(), r, 127, 128, false);
    EXPECT_EQ(r, w);
}
