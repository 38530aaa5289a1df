// The bytes of store files written by a fixed set of calls: regular series (new blocks,
// a merge into a stored block, a block replaced by a longer one), compressed blocks,
// double values, irregular series with a merge, plain records stored, replaced in place
// and moved, in the default access, in exclusive access and in a file of the other byte
// order. Each file's size and 64-bit FNV-1a checksum are compared with the figures the
// record-by-record transfer code produced for the same calls (commit e8adab6 of main,
// before runs of records went to the disk in one transfer). The buffer pool, the block
// merge and the catalogue walk may change how the bytes are produced, never which bytes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "qvx/store_drivers.h"
#include "qvx/store_irregular.h"
#include "qvx/store_open.h"
#include "qvx/store_params.h"
#include "qvx/store_regular.h"
#include "services/calendar.h"
#include "qvxdump/store_decode.h"
#include "store_test_files.h"
#include "store_test_fixture.h"
#include "test_util.h"

namespace q = wep::qvx;
namespace qf = wep::test::qvxfile;

namespace {

uint64_t fnv1a(const std::vector<unsigned char>& bytes) {
    uint64_t h = 14695981039346656037ull;
    for (unsigned char c : bytes) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

std::vector<float> wave(int n, int s) {
    std::vector<float> v(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        v[static_cast<std::size_t>(i)] =
            static_cast<float>(std::round((100.0 + 40.0 * std::sin(0.01 * i + s) + 0.5 * s) * 100.0) / 100.0);
    return v;
}

struct FileBytes : qf::StoreTest {
    wep::test::CaptureOutput out;
    std::string file;
    FileBytes() {
        file = dir.file("bytes.qvx");
        q::zset("MLEV", "", 1);
    }
    void open(bool exclusive) {
        if (exclusive) q::zset("EXCL", "", 0);
        int32_t status = 99;
        q::zopen(t, file, status);
        ASSERT_EQ(status, 0);
    }

    // The fixed set of calls; every call must succeed.
    void write_set(int nregular) {
        int32_t st = 99;
        char path[96];
        // Hourly series of 2,000 values from 15 January: three month blocks each.
        for (int s = 0; s < nregular; ++s) {
            std::snprintf(path, sizeof path, "/BYTES/R%03d/FLOW//1HOUR/SET/", s);
            q::zsrts(t, path, "15JAN2001", "0100", 2000, wave(2000, s), "CFS", "INST-VAL", 0, st);
            ASSERT_EQ(st, 0) << path;
        }
        // Merges into stored blocks: plain replacement, and missing values only (plan -1).
        std::vector<float> part = wave(300, 77);
        part[5] = -901.0f;
        q::zsrts(t, "/BYTES/R000/FLOW//1HOUR/SET/", "10FEB2001", "0600", 300, part, "CFS", "INST-VAL", 0, st);
        ASSERT_EQ(st, 0);
        q::zsrts(t, "/BYTES/R001/FLOW//1HOUR/SET/", "01JAN2001", "0100", 300, part, "CFS", "INST-VAL", -1, st);
        ASSERT_EQ(st, 0);
        // A block written again from its start to beyond its end (plan 1: replaced).
        q::zsrts(t, "/BYTES/R002/FLOW//1HOUR/SET/", "01MAR2001", "0100", 800, wave(800, 9), "CFS", "INST-VAL", 1, st);
        ASSERT_EQ(st, 0);
        // Compressed blocks (repeats and deltas to 0.01).
        for (int s = 0; s < 4; ++s) {
            std::snprintf(path, sizeof path, "/BYTES/C%03d/FLOW//1HOUR/SET/", s);
            q::zsrtsx(t, path, "01JAN2001", "0100", 1500, wave(1500, s), {}, false, "CFS", "INST-VAL", {}, 0, 0, 3,
                      0.0f, false, false, -2, st);
            ASSERT_EQ(st, 0) << path;
        }
        // Double values.
        {
            std::vector<double> dv(900);
            for (int i = 0; i < 900; ++i) dv[static_cast<std::size_t>(i)] = 1000.0 + 0.125 * i;
            q::zsrtsc(t, "/BYTES/D000/STAGE//1HOUR/SET/", "01JAN2001", "0100", 900, true, {}, dv, {}, false, "FEET",
                      "INST-VAL", {}, 0, {}, 0, "", 0, "", 0, 0, 0.0f, false, false, 0, st);
            ASSERT_EQ(st, 0);
        }
        // Irregular series, then points merged into the first.
        int32_t base = 0;
        wep::datjul("01JAN2001", base, st);
        ASSERT_EQ(st, 0);
        std::vector<int32_t> times(600);
        for (int i = 0; i < 600; ++i) times[static_cast<std::size_t>(i)] = 30 + 700 * i + (i * 13) % 50;
        for (int s = 0; s < 6; ++s) {
            std::snprintf(path, sizeof path, "/BYTES/I%03d/STAGE//IR-YEAR/SET/", s);
            q::zsits(t, path, times, wave(600, s), 600, base, "FEET", "INST-VAL", 0, st);
            ASSERT_EQ(st, 0) << path;
        }
        std::vector<int32_t> more(100);
        for (int i = 0; i < 100; ++i) more[static_cast<std::size_t>(i)] = 40 + 1400 * i;
        q::zsits(t, "/BYTES/I000/STAGE//IR-YEAR/SET/", more, wave(100, 50), 100, base, "FEET", "INST-VAL", 0, st);
        ASSERT_EQ(st, 0);
        // Plain records: stored, replaced by shorter data in place and by longer data (moved).
        std::vector<int32_t> none(1, 0);
        auto record = [&](int i, int n) {
            std::vector<int32_t> d(static_cast<std::size_t>(n));
            for (int k = 0; k < n; ++k) d[static_cast<std::size_t>(k)] = i * 100000 + k;
            std::vector<int32_t> uh{i, n, 7};
            std::snprintf(path, sizeof path, "/BYTES/P%03d/DATA/X/Y/SET/", i);
            bool found = false;
            const std::string p = path;
            q::zwritx(t, p, static_cast<int32_t>(p.size()), none, 0, none, 0, uh, 3, d, n, 100, 0, st, found);
            ASSERT_EQ(st, 0) << path;
        };
        for (int i = 0; i < 12; ++i) record(i, 1000 + 37 * i);
        for (int i = 0; i < 3; ++i) record(i, 400);
        for (int i = 3; i < 6; ++i) record(i, 3000);
    }

    std::vector<unsigned char> bytes() {
        q::zclose(t);
        return qf::read_bytes(file);
    }
};

TEST_F(FileBytes, DefaultAccess) {
    open(false);
    write_set(30);
    const auto b = bytes();
    EXPECT_EQ(b.size(), 641024u);
    EXPECT_EQ(fnv1a(b), 1637039351367951988ull);
}

TEST_F(FileBytes, ExclusiveAccess) {
    open(true);
    write_set(30);
    const auto b = bytes();
    EXPECT_EQ(b.size(), 641024u);
    EXPECT_EQ(fnv1a(b), 1637039351367951988ull);
}

// A file of the other byte order: every word byte-reversed on its way to and from the disk.
TEST_F(FileBytes, OtherByteOrder) {
    qf::ImageSpec spec;
    spec.big_endian = true;
    qf::write_bytes(file, qf::build_image(spec));
    open(true);
    write_set(8);
    const auto b = bytes();
    EXPECT_EQ(b.size(), 281088u);
    EXPECT_EQ(fnv1a(b), 18237837553904682786ull);
}

}  // namespace
