// Runs of records in one transfer, and the copies of a locked file's records: the pool
// and the disk end as the record-by-record transfer leaves them. A write hook (set here to
// a hook that does nothing) makes the pool transfer record by record, which gives the
// reference for the same calls made with runs.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "qvx/store_buffers.h"
#include "qvx/store_file_layer.h"
#include "qvx/store_layout.h"
#include "qvx/store_params.h"
#include "store_test_files.h"
#include "test_util.h"

namespace q = wep::qvx;
namespace qf = wep::test::qvxfile;

namespace {

// A file of `records` records whose word at address a holds a * 3 + 1 (in the file's
// byte order), opened through the file layer, with a file table set up by hand.
struct RunFile {
    wep::test::TempDir dir;
    std::string path = dir.file("runs.qvx");
    std::vector<int32_t> table = std::vector<int32_t>(400, 0);
    int32_t handle = -1;
    RunFile(int32_t records, bool swapped) {
        std::vector<unsigned char> img(static_cast<std::size_t>(records) * 512, 0);
        for (int32_t a = 1; a <= records * 127; ++a) qf::put_word(img, a, a * 3 + 1, swapped);
        qf::write_bytes(path, img);
        int32_t status = 0;
        q::openf(path, 2, handle, status);
        EXPECT_EQ(status, 0);
        q::FileTable t(table);
        t(q::ft::version) = 6;
        t(q::ft::key1) = t(q::ft::key2) = t(q::ft::key3) = q::nkey;
        t(q::ft::handle) = handle;
        t(q::ft::unit) = 71;
        t(q::ft::kmult) = 3;
        t(q::ft::swap) = swapped ? 1 : 0;
        t(q::pm::eof) = records * 127 + 1;
        t(q::ft::high_water) = records * 127 + 1;
        t(q::ft::max_record) = records;
        t(q::ft::stamped) = 1;
    }
    ~RunFile() {
        int32_t s = 0;
        q::closf(handle, s);
    }
    int32_t& at(int i) { return table[static_cast<std::size_t>(i - 1)]; }
};

// Everything the calls leave behind: the words read, the pool, file-table words 31 and 32.
struct Trace {
    std::vector<std::vector<int32_t>> reads;
    std::vector<std::vector<int32_t>> pools;
    std::vector<unsigned char> image;
    bool operator==(const Trace&) const = default;
};

std::vector<int32_t> pool_state(RunFile& f) {
    std::vector<int32_t> s;
    const q::zqvxbz_block& p = q::zqvxbz;
    for (int b = 0; b < q::num_buffers; ++b) {
        s.push_back(p.current_record[static_cast<std::size_t>(b)]);
        s.push_back(p.current_record[static_cast<std::size_t>(b)] < 0 ? 0 : p.handle[static_cast<std::size_t>(b)]);
        s.push_back(p.write_flag[static_cast<std::size_t>(b)]);
        s.push_back(p.save[static_cast<std::size_t>(b)]);
        s.push_back(p.max_file_rec[static_cast<std::size_t>(b)]);
        s.push_back(p.swap[static_cast<std::size_t>(b)]);
        if (p.current_record[static_cast<std::size_t>(b)] >= 0)
            s.insert(s.end(), p.data[static_cast<std::size_t>(b)].begin(), p.data[static_cast<std::size_t>(b)].end());
    }
    s.push_back(p.jbuff);
    s.push_back(f.at(q::ft::max_record));
    s.push_back(f.at(q::ft::high_water));
    return s;
}

std::vector<int32_t> ramp(int32_t n, int32_t from) {
    std::vector<int32_t> v(static_cast<std::size_t>(n));
    for (int32_t i = 0; i < n; ++i) v[static_cast<std::size_t>(i)] = from + i;
    return v;
}

// Reads and writes across many records: starting inside a record and on its first word,
// over records held changed in the pool, fills, saved buffers, writes that extend the file
// (high-water address, the next record prepared with the end-of-data marker).
// `held`: the file held locked in exclusive access, its records copied as they pass.
Trace run_script(bool record_by_record, bool swapped, bool held = false) {
    q::empty_buffers();
    q::write_hook = record_by_record ? std::function<void(int64_t)>([](int64_t) {}) : nullptr;
    RunFile f(60, swapped);
    if (held) {
        f.at(q::ft::kmult) = 4;
        f.at(q::ft::klock) = 2;
        q::record_cache_hold(f.handle);
    }
    Trace tr;
    auto read = [&](int32_t n, int32_t address, bool save) {
        std::vector<int32_t> out(static_cast<std::size_t>(n), -7);
        q::zgtrec(f.table, out, n, address, save);
        tr.reads.push_back(out);
        tr.pools.push_back(pool_state(f));
    };
    auto write = [&](const std::vector<int32_t>& in, int32_t count, int32_t address, bool save) {
        q::zptrec(f.table, in, count, address, save);
        tr.pools.push_back(pool_state(f));
    };
    read(2000, 300, false);
    write(ramp(1000, 50000), 1000, 128 * 3 + 5, false);
    read(3000, 100, false);
    write(ramp(127 * 6, 70000), 127 * 6, 127 * 20 + 1, false);
    write({9}, -900, 127 * 30 + 1, false);        // 900 zeros
    write({-4}, -1000, 127 * 33 + 60, false);     // 1000 copies of -4
    read(700, 127 * 19 + 3, true);
    read(127 * 12, 127 * 2 + 1, false);
    q::zbdump(f.table, 1);
    tr.pools.push_back(pool_state(f));
    // New data beyond the end of the file: whole records, then a piece ending inside one.
    f.at(q::ft::high_water) = 60 * 127;
    write(ramp(127 * 9 + 40, 90000), 127 * 9 + 40, 60 * 127 + 1, false);
    read(127 * 10, 60 * 127 + 1, false);
    write(ramp(127 * 5, 95000), 127 * 5, 127 * 10 + 1, true);
    read(127 * 14, 127 * 8 + 1, false);
    q::zbdump(f.table, 1);
    tr.pools.push_back(pool_state(f));
    // A record, then the records after it (read with it when the file is held).
    read(10, 127 * 49 + 1, false);
    read(127 * 4 + 3, 127 * 50 + 1, false);
    // The newest records again, from the disk or from their copies.
    read(127 * 2 + 30, 127 * 67 + 1, false);
    read(20, 127 * 69 + 30, false);
    tr.image = qf::read_bytes(f.path);
    q::write_hook = nullptr;
    q::record_cache_drop();
    return tr;
}

TEST(StoreBufferRuns, PoolAndFileAsRecordByRecord) {
    for (bool swapped : {false, true}) {
        SCOPED_TRACE(swapped ? "other byte order" : "machine order");
        const Trace one = run_script(true, swapped);
        for (bool held : {false, true}) {
            SCOPED_TRACE(held ? "file held, records copied" : "file not held");
            const Trace runs = run_script(false, swapped, held);
            ASSERT_EQ(one.reads.size(), runs.reads.size());
            for (std::size_t i = 0; i < one.reads.size(); ++i) EXPECT_EQ(one.reads[i], runs.reads[i]) << "read " << i;
            ASSERT_EQ(one.pools.size(), runs.pools.size());
            for (std::size_t i = 0; i < one.pools.size(); ++i) EXPECT_EQ(one.pools[i], runs.pools[i]) << "step " << i;
            EXPECT_EQ(one.image, runs.image);
        }
        const Trace runs = run_script(false, swapped);
        // The script did change the file: the first write, at address 389, is there.
        EXPECT_EQ(qf::word_at(runs.image, 128 * 3 + 5, swapped), 50000);
    }
}

// While the file is held locked, an emptied record comes from its copy; a write through
// another handle of the same file (opened twice in one process) makes the copies go, so
// the record is read from the disk again.
TEST(StoreBufferRuns, CopiesOfAHeldFile) {
    q::empty_buffers();
    RunFile f(20, false);
    f.at(q::ft::kmult) = 4;
    f.at(q::ft::klock) = 2;
    q::record_cache_hold(f.handle);
    std::vector<int32_t> out(127);
    q::zptrec(f.table, ramp(127, 500), 127, 127 * 4 + 1, false);  // record 5
    q::zbdump(f.table, 1);                                        // written back and emptied
    q::zgtrec(f.table, out, 127, 127 * 4 + 1, false);
    EXPECT_EQ(out, ramp(127, 500));
    q::zbdump(f.table, 1);

    int32_t other = -1;
    int32_t status = 0;
    q::openf(f.path, 2, other, status);
    ASSERT_EQ(status, 0);
    int32_t syserr = 0;
    q::zwrec(other, 5, ramp(127, 800), 127, false, status, syserr);
    ASSERT_EQ(status, 0);
    q::zgtrec(f.table, out, 127, 127 * 4 + 1, false);
    EXPECT_EQ(out, ramp(127, 800));
    q::closf(other, status);

    // Released: the disk is read whatever the copies held.
    q::zbdump(f.table, 1);
    q::record_cache_drop();
    std::vector<unsigned char> img = qf::read_bytes(f.path);
    qf::put_word(img, 127 * 4 + 1, 4242);
    qf::write_bytes(f.path, img);
    q::zgtrec(f.table, out, 1, 127 * 4 + 1, false);
    EXPECT_EQ(out[0], 4242);
}

// The copies of a held file are fewer than its records: records a multiple of 4096 apart
// take the same place among them, and each still reads back as last written, however the
// two follow each other (a copy of one is never handed out for the other). Truth: the
// values written, and the words the file was made with (a * 3 + 1) for a record not written.
TEST(StoreBufferRuns, RecordsSharingAPlaceAmongTheCopiesReadBackAsWritten) {
    q::empty_buffers();
    constexpr int32_t stride = 4096;
    RunFile f(stride + 12, false);
    f.at(q::ft::kmult) = 4;
    f.at(q::ft::klock) = 2;
    q::record_cache_hold(f.handle);
    const int32_t a = 5, b = 5 + stride;  // records
    auto address = [](int32_t record) { return 127 * (record - 1) + 1; };
    std::vector<int32_t> out(127);
    q::zptrec(f.table, ramp(127, 500), 127, address(a), false);
    q::zptrec(f.table, ramp(127, 900), 127, address(b), false);
    q::zbdump(f.table, 1);
    for (int32_t r : {a, b, a, b + 1, a + 1, b}) {
        SCOPED_TRACE("record " + std::to_string(r));
        q::zgtrec(f.table, out, 127, address(r), false);
        q::zbdump(f.table, 1);
        const std::vector<int32_t> want =
            r == a ? ramp(127, 500) : r == b ? ramp(127, 900) : [&] {
                std::vector<int32_t> v(127);
                for (int32_t k = 0; k < 127; ++k) v[static_cast<std::size_t>(k)] = (address(r) + k) * 3 + 1;
                return v;
            }();
        EXPECT_EQ(out, want);
    }
    q::record_cache_drop();
}

}  // namespace
