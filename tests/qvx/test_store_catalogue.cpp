// The catalogue: hash codes computed by hand from the bit rules, bins filling into
// continuation bins and new bin blocks, lookups after writes, tags, settings, and files
// whose bin chains are damaged. Files are checked through the test's own reader of the
// layout tables (qvxdump/store_decode.h).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qvx/store_catalogue.h"
#include "qvx/store_drivers.h"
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

struct Catalogue : qf::StoreTest {
    wep::test::CaptureOutput out;
    std::string file;
    Catalogue() {
        file = dir.file("cat.qvx");
        q::zset("MLEV", "", 1);
    }
    void open(int32_t size_class = 1, bool stable = false) {
        q::zset("HSIZ", "", size_class);
        if (stable) q::zset("TABL", "STABLE", 0);
        int32_t status = 99;
        q::zopen(t, file, status);
        ASSERT_EQ(status, 0);
    }
    void reopen() {
        q::zclose(t);
        int32_t status = 99;
        q::zopen(t, file, status);
        ASSERT_EQ(status, 0);
    }
    int32_t put(const std::string& path, const std::vector<int32_t>& data, int32_t iplan = 0) {
        int32_t status = 99;
        bool found = false;
        std::vector<int32_t> uh;
        q::zwritx(t, path, static_cast<int32_t>(path.size()), {}, 0, {}, 0, uh, 0, data,
                  static_cast<int32_t>(data.size()), 100, iplan, status, found);
        return status;
    }
    bool lookup(std::string path) {
        int32_t n = static_cast<int32_t>(path.size());
        int32_t nu = 0;
        int32_t nd = 0;
        bool found = false;
        q::zcheck(t, path, n, nu, nd, found);
        return found;
    }
    qc::Image image() {
        q::zclose(t);
        return qf::read_bytes(file);
    }
};

std::string numbered(int i) { return "/A/B/C" + std::to_string(i) + "/D/E/F/"; }

// Hash codes by hand. "/A/" with H = 8: bits 00101111 01000001 00101111 in 9-bit chunks
// 001011110 (94), 100000100 (260), 101111000 (376, padded); 94 ^ 260 ^ 376 = 34; 34 mod 8
// + 1 = 3, and 34 mod 100 + 1 = 35 (H = 100 still uses 9 bits). "AB" with H = 1024
// (10 bits): 0100000101 (261) and 000010 padded to 0000100000 (32): 261 ^ 32 = 293 ->
// 294. The seven-slash and one-letter pathnames are the values the format gives.
TEST(CatalogueHash, HandValues) {
    struct Case {
        const char* path;
        int32_t h, code;
    } cases[] = {{"/A/", 8, 3},
                 {"/A/", 100, 35},
                 {"AB", 1024, 294},
                 {"/A/B/C/D/E/F/", 8192, 3709},
                 {"/A/B/C/D/E/F/", 8, 3},
                 {"///////", 512, 200}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " H=" + std::to_string(c.h));
        EXPECT_EQ(q::zhash(c.path, static_cast<int32_t>(std::string(c.path).size()), c.h), c.code);
        EXPECT_EQ(qc::hash_of(c.path, c.h), c.code);
    }
    // Chunk widths: above 2^14 the width stays 14 (the test's own hash agrees on long names).
    for (int32_t h : {8, 8192, 20000, 16385}) {
        const std::string p = "/BASIN/LOCATION-WITH-A-LONG-NAME/FLOW/01JAN2024/1HOUR/RUN 7/";
        EXPECT_EQ(q::zhash(p, static_cast<int32_t>(p.size()), h), qc::hash_of(p, h)) << h;
    }
}

// Every chunk width, every pathname length up to the longest and bytes above 127: the
// hash agrees with the test's own bit-by-bit reading of the rule.
TEST(CatalogueHash, AgreesWithTheBitStreamRule) {
    uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 8;
    };
    for (int32_t h : {1, 7, 8, 100, 511, 512, 513, 1024, 2047, 4096, 8192, 16384, 16385, 30000}) {
        for (int32_t n = 1; n <= 392; n += (n < 40 ? 1 : 13)) {
            std::string p(static_cast<std::size_t>(n), ' ');
            for (char& c : p) c = static_cast<char>(32 + next() % 224);
            ASSERT_EQ(q::zhash(p, n, h), qc::hash_of(p, h)) << "H " << h << " length " << n;
        }
    }
}

// Members of one collection (C parts differing in the six characters after "C:") share
// one hash chain; lower-case pathnames are stored and found in upper case.
TEST_F(Catalogue, CollectionsShareAChainAndCaseIsUpper) {
    open(4);
    ASSERT_EQ(put("/a/b/flow/01jan2024/1hour/f/", {1, 2, 3}), 0);
    EXPECT_TRUE(lookup("/A/B/FLOW/01JAN2024/1HOUR/F/"));
    ASSERT_EQ(put("/A/B/C:000001|FLOW/D/E/F/", {1}), 0);
    ASSERT_EQ(put("/A/B/C:000002|FLOW/D/E/F/", {2}), 0);
    EXPECT_EQ(at(93), 1);
    const auto img = image();
    const auto e = qc::find_live(img, "/A/B/FLOW/01JAN2024/1HOUR/F/");
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->hash, qc::hash_of("/A/B/FLOW/01JAN2024/1HOUR/F/", 512));
    // The two members sit in one bin: the chain of the first member's hash.
    std::vector<qc::Entry> members;
    for (int32_t h = 1; h <= 512; ++h)
        for (const auto& x : qc::chain(img, h))
            if (x.path.find("C:00000") != std::string::npos) members.push_back(x);
    ASSERT_EQ(members.size(), 2u);
    EXPECT_EQ(members[0].hash, members[1].hash);
    EXPECT_EQ(members[0].bin, members[1].bin);
}

// Class 1 (H = 8, 4 bins a block): pathnames of 13 characters take 15-word entries, 8 to a
// bin (the ninth would end past word 124); more records of one hash code continue in a
// continuation bin, and the fifth bin starts a new block at a record boundary that the
// old block's last bin points to.
TEST_F(Catalogue, BinsFillIntoContinuationsAndNewBlocks) {
    open(1);
    const int32_t first = at(q::pm::first_bin);
    // 13-character pathnames of hash code 3 and of every other code.
    std::vector<std::string> same;
    for (int i = 0; same.size() < 9; ++i) {
        std::string p = "/A/B/" + std::string(1, static_cast<char>('A' + i % 26)) +
                        std::string(1, static_cast<char>('A' + i / 26)) + "/D/E/F/";
        p.resize(13, 'X');
        p[12] = '/';
        if (qc::hash_of(p, 8) == 3) same.push_back(p);
    }
    for (const auto& p : same) ASSERT_EQ(put(p, {7}), 0) << p;
    for (const auto& p : same) EXPECT_TRUE(lookup(p)) << p;
    // Four more hash codes take the three remaining bins of block 1 and a new block.
    std::vector<std::string> others;
    for (int i = 0; others.size() < 4 && i < 2000; ++i) {
        std::string p = numbered(i);
        const int32_t h = qc::hash_of(p, 8);
        bool fresh = h != 3;
        for (const auto& o : others) fresh = fresh && qc::hash_of(o, 8) != h;
        if (fresh) others.push_back(p);
    }
    for (const auto& p : others) ASSERT_EQ(put(p, {8}), 0) << p;
    const auto img = image();
    std::vector<int32_t> bins;
    const auto entries = qc::chain(img, 3, &bins);
    ASSERT_EQ(bins.size(), 2u);
    EXPECT_EQ(bins[0], first);
    EXPECT_EQ(bins[1], first + 127);
    ASSERT_EQ(entries.size(), 9u);
    EXPECT_EQ(entries[7].pos, 1 + 7 * 15);
    EXPECT_EQ(entries[8].bin, bins[1]);
    EXPECT_EQ(entries[8].pos, 1);
    EXPECT_EQ(qf::word_at(img, first + 8 * 15), -1);  // status of the first free entry of the full bin
    EXPECT_EQ(qf::word_at(img, first + 125), first + 127);
    // 6 bins: block 1 (4) and two of the new block, which begins at a record boundary.
    EXPECT_EQ(qc::bins_used(img), 6);
    EXPECT_EQ(qc::continuations(img), 1);
    EXPECT_EQ(qc::hash_used(img), 5);
    EXPECT_EQ(qc::nrec(img), 13);
    const int32_t new_block = qf::word_at(img, first + 3 * 127 + 126);  // word 127 of bin 4
    EXPECT_GT(new_block, first + 4 * 127);
    EXPECT_EQ((new_block - 1) % 127, 0);
    EXPECT_EQ(qc::bins_left(img), 2);
    EXPECT_EQ(qc::next_bin(img), new_block + 2 * 127);
    for (const auto& p : others) {
        const auto e = qc::find_live(img, p);
        ASSERT_TRUE(e.has_value()) << p;
        if (qc::hash_of(p, 8) == qc::hash_of(others.back(), 8)) {
            EXPECT_EQ(e->bin, new_block + 127);
        }
    }
    // Every entry's information block carries its pathname.
    for (int32_t h = 1; h <= 8; ++h)
        for (const auto& e : qc::chain(img, h)) {
            const qc::Info i = qc::info_at(img, e.info);
            EXPECT_EQ(i.flag, -9753);
            EXPECT_EQ(i.path, e.path);
        }
}

// The repeat shortcut: a second lookup of a found pathname reads its bin once, of an
// absent one nothing; a write in between sends the next lookup to the bins.
TEST_F(Catalogue, RepeatShortcutAndStateWords) {
    open(2);
    ASSERT_EQ(put("/A/B/C/D/E/F/", {1, 2, 3, 4}), 0);
    EXPECT_TRUE(lookup("/A/B/C/D/E/F/"));
    EXPECT_EQ(at(115), 1);
    EXPECT_EQ(at(114), 4);
    EXPECT_EQ(at(117), 13);
    EXPECT_FALSE(lookup("/A/B/X/D/E/F/"));
    EXPECT_EQ(at(115), 0);
    EXPECT_FALSE(lookup("/A/B/X/D/E/F/"));
    ASSERT_EQ(put("/A/B/X/D/E/F/", {9}), 0);
    EXPECT_TRUE(lookup("/A/B/X/D/E/F/"));
}

// Tags: automatic T1, T2, ...; a TAG setting for one record; a tag scheme from the parts.
TEST_F(Catalogue, Tags) {
    open(1);
    ASSERT_EQ(put("/A/B/C1/D/E/F/", {1}), 0);
    q::zset("TAG", "MYTAG", 0);
    ASSERT_EQ(put("/A/B/C2/D/E/F/", {1}), 0);
    ASSERT_EQ(put("/A/B/C3/D/E/F/", {1}), 0);
    // Scheme: 'X', first letter of part C, the character after the first separator of part B.
    at(60) = 'X';
    at(61) = 0;
    at(62) = 3;
    at(63) = 1;
    at(64) = -2;
    at(65) = 1;
    EXPECT_EQ(q::zgetag(t, "/A/RIVER-NORTH/GAUGE/D/E/F/", 27), "XGN");
    for (int i = 60; i <= 75; ++i) at(i) = 0;
    const auto img = image();
    EXPECT_EQ(qc::find_live(img, "/A/B/C1/D/E/F/")->tag, "T1      ");
    EXPECT_EQ(qc::find_live(img, "/A/B/C2/D/E/F/")->tag, "MYTAG   ");
    EXPECT_EQ(qc::find_live(img, "/A/B/C3/D/E/F/")->tag, "T2      ");
    EXPECT_EQ(qc::info_at(img, qc::find_live(img, "/A/B/C3/D/E/F/")->info).tag, "T2      ");
}

TEST_F(Catalogue, Settings) {
    open(1);
    ASSERT_EQ(put("/A/B/C/D/E/F/", {1}), 0);
    int32_t status = 99;
    q::zsetfi(t, "NONE", "", 0, status);
    EXPECT_EQ(status, -20);
    q::zsetfi(t, "PSEU", "/A/B/X/D/E/F/", 3, status);
    EXPECT_EQ(status, -1);
    q::zsetfi(t, "pseu", "/A/B/C/D/E/F/", 3, status);
    EXPECT_EQ(status, 0);
    const auto img = image();
    EXPECT_EQ(qc::find_live(img, "/A/B/C/D/E/F/")->pseudo, 3);
}

// A pathname longer than the file's bins allow is refused with status 340.
TEST_F(Catalogue, PathnameTooLongForTheBins) {
    open(1);
    at(q::pm::bin_words) = 20;  // bins of 20 words hold pathnames of up to 7 words
    EXPECT_FALSE(lookup("/A/B/C/D/E/F/"));  // w = 4 fits
    EXPECT_EQ(at(35), 0);
    EXPECT_FALSE(lookup("/AAAA/BBBB/CCCC/DDDD/E/F/"));  // w = 7: 20 words suffice
    EXPECT_EQ(at(35), 0);
    EXPECT_FALSE(lookup("/AAAA/BBBB/CCCC/DDDD/EEEE/FFF/"));  // w = 8: 20 < 21
    EXPECT_EQ(at(35), 340);
    at(q::pm::bin_words) = 127;
    at(35) = 0;
}

// Damaged chains: a continuation that points back to its own bin, one that points beyond
// the end of the file, an entry whose status is no status. Each lookup ends with error 11
// and the pathname not found, never a loop or a read outside the bin.
TEST_F(Catalogue, DamagedBinChains) {
    open(1);
    std::vector<std::string> same;
    for (int i = 0; same.size() < 9 && i < 5000; ++i)
        if (qc::hash_of(numbered(i), 8) == 3 && numbered(i).size() == 16) same.push_back(numbered(i));
    ASSERT_EQ(same.size(), 9u);
    for (const auto& p : same) ASSERT_EQ(put(p, {1}), 0);
    const int32_t first = at(q::pm::first_bin);
    q::zclose(t);
    const auto good = qf::read_bytes(file);
    // 16-character pathnames take 15-word entries: 8 in the first bin, the ninth continues.
    ASSERT_EQ(qf::word_at(good, first + 8 * 15), -1);
    struct Damage {
        const char* what;
        int32_t address, value;
    } damages[] = {{"loop", first + 125, first},
                   {"beyond the end", first + 125, 5000000},
                   {"into the hash table", first + 125, 70},
                   {"bad status", first + 2 * 15, 77},
                   {"bad length", first + 2 * 15 + 1, 5000}};
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.what);
        auto img = good;
        qf::put_word(img, d.address, d.value);
        qf::write_bytes(file, img);
        q::zset("ABOR", "OFF", 0);
        int32_t status = 99;
        std::fill(t.begin(), t.end(), 0);
        q::zopen(t, file, status);
        ASSERT_EQ(status, 0);
        out.clear();
        // The ninth pathname lies beyond the damage in the chain of hash code 3.
        EXPECT_FALSE(lookup(same[8]));
        EXPECT_EQ(at(35), 11);
        EXPECT_NE(out.text().find("QVX Data Base File is Damaged"), std::string::npos);
        // The records before the damage are still found: the error status of the last
        // lookup does not end the next one.
        EXPECT_TRUE(lookup(same[0]));
        q::zclose(t);
        q::zqvxmz.last_error = 0;
    }
}

// 10,000 records written and each looked up again (class 5: H = 1024), then read back
// through the test's reader.
TEST_F(Catalogue, TenThousandRecords) {
    q::zset("EXCL", "", 0);
    open(5);
    for (int i = 0; i < 10000; ++i) ASSERT_EQ(put(numbered(i), {i, -i}), 0) << i;
    for (int i = 0; i < 10000; ++i) ASSERT_TRUE(lookup(numbered(i))) << i;
    EXPECT_FALSE(lookup(numbered(10000)));
    const auto img = image();
    EXPECT_EQ(qc::nrec(img), 10000);
    for (int i = 0; i < 10000; i += 97) {
        const auto e = qc::find_live(img, numbered(i));
        ASSERT_TRUE(e.has_value()) << i;
        const qc::Info inf = qc::info_at(img, e->info);
        EXPECT_EQ(qc::words_from(img, inf.data_addr, 2), (std::vector<int32_t>{i, -i}));
    }
}

// A file held for exclusive access keeps copies of its bins for its lookups; the file it
// writes is the one the default access writes, byte for byte (truth: the same calls in the
// default access, which reads every bin from the pool or the disk): 300 records of a tiny
// table (8 hash codes: long chains, continuation bins, new bin blocks), found again,
// rewritten longer (moved), deleted and written again (a deleted entry superseded), and
// every record read back.
TEST_F(Catalogue, ExclusiveAccessWritesTheSameFile) {
    auto write_file = [&](const std::string& name, bool exclusive) {
        file = dir.file(name.c_str());
        if (exclusive) q::zset("EXCL", "", 0);
        open(1);
        for (int i = 1; i <= 300; ++i) EXPECT_EQ(put(numbered(i), {i, -i}), 0);
        for (int i = 1; i <= 300; i += 7) EXPECT_TRUE(lookup(numbered(i))) << i;
        EXPECT_FALSE(lookup(numbered(301)));
        for (int i = 3; i <= 300; i += 11) EXPECT_EQ(put(numbered(i), {i, i, i, i, i}), 0);
        for (int i = 5; i <= 300; i += 13) {
            bool found = false;
            const std::string p = numbered(i);
            q::zdelet(t, p, static_cast<int32_t>(p.size()), found);
            EXPECT_TRUE(found) << i;
        }
        for (int i = 5; i <= 300; i += 26) EXPECT_EQ(put(numbered(i), {7}), 0);
        for (int i = 1; i <= 300; ++i) {
            const bool deleted = (i - 5) % 13 == 0 && (i - 5) % 26 != 0;
            EXPECT_EQ(lookup(numbered(i)), !deleted) << i;
        }
        return image();
    };
    const qc::Image plain = write_file("default.qvx", false);
    const qc::Image held = write_file("exclusive.qvx", true);
    ASSERT_GT(qc::continuations(plain), 0) << "the chains should continue into further bins";
    EXPECT_EQ(held.size(), plain.size());
    EXPECT_TRUE(held == plain) << "the files differ";
}

}  // namespace
