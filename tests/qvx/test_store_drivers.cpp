// Record store and read drivers: refused writes and their statuses, data spaces of
// rewritten records, kept user headers, whole and piecewise reads, and files written by
// the library read back through the test's reader of the layout tables (in both byte
// orders).
#include <gtest/gtest.h>

#include <numeric>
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

const std::string path = "/BASIN/GAUGE 1/FLOW/01JAN2024/1HOUR/RUN/";

std::vector<int32_t> ramp(int n, int from) {
    std::vector<int32_t> v(static_cast<std::size_t>(n));
    std::iota(v.begin(), v.end(), from);
    return v;
}

struct Drivers : qf::StoreTest {
    wep::test::CaptureOutput out;
    std::string file;
    Drivers() {
        file = dir.file("drv.qvx");
        q::zset("MLEV", "", 1);
    }
    ~Drivers() override { qc::big_endian = false; }
    void open() {
        int32_t status = 99;
        q::zopen(t, file, status);
        ASSERT_EQ(status, 0);
    }
    int32_t write(const std::string& p, std::vector<int32_t> ih, std::vector<int32_t> ch, std::vector<int32_t>& uh,
                  int32_t nuhead, const std::vector<int32_t>& data, int32_t iplan = 0, int32_t type = 200) {
        int32_t status = 99;
        bool found = false;
        q::zwritx(t, p, static_cast<int32_t>(p.size()), ih, static_cast<int32_t>(ih.size()), ch,
                  static_cast<int32_t>(ch.size()), uh, nuhead, data, static_cast<int32_t>(data.size()), type, iplan,
                  status, found);
        return status;
    }
    int32_t write(const std::string& p, const std::vector<int32_t>& data, int32_t iplan = 0) {
        std::vector<int32_t> uh;
        return write(p, {}, {}, uh, 0, data, iplan);
    }
    qc::Image image() {
        q::zclose(t);
        return qf::read_bytes(file);
    }
};

TEST_F(Drivers, RefusedWrites) {
    open();
    ASSERT_EQ(write(path, ramp(5, 1)), 0);
    const int32_t e = at(q::pm::eof);
    struct Case {
        const char* what;
        std::string p;
        std::vector<int32_t> data;
        int32_t iplan, status;
    } cases[] = {{"exists, new only", path, ramp(5, 9), 1, -2},
                 {"missing, existing only", "/A/B/C/D/E/F/", ramp(5, 9), 2, -1},
                 {"too short", "/A/", ramp(5, 9), 0, -10},
                 {"below slash", " A/B/C/D/E/F/", ramp(5, 9), 0, -10},
                 {"too long", "/" + std::string(392, 'A'), ramp(5, 9), 0, -10},
                 {"no data", "/A/B/C/D/E/F/", {}, 0, -11}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(write(c.p, c.data, c.iplan), c.status);
        EXPECT_EQ(at(q::pm::eof), e);
    }
    q::zset("PROT", "ON", 0);
    EXPECT_EQ(write(path, ramp(5, 9)), -2);
    EXPECT_FALSE(q::zqvxlz.protect);  // a one-shot request
    at(q::ft::read_only) = 1;
    EXPECT_EQ(write("/A/B/C/D/E/F/", ramp(5, 9)), -12);
    at(q::ft::read_only) = 0;
    EXPECT_EQ(write(path, ramp(5, 9), 2), 0);
    // Nothing of the refused writes reached the record.
    const auto img = image();
    const auto entry = qc::find_live(img, path);
    ASSERT_TRUE(entry.has_value());
    EXPECT_EQ(qc::words_from(img, qc::info_at(img, entry->info).data_addr, 5), ramp(5, 9));
    EXPECT_EQ(qc::nrec(img), 1);
}

// 250 stored words rewritten with 300 get a space of 375 (the words after the data
// zero); with 150 the space stays 250 and no stale word of the old data is left in it.
TEST_F(Drivers, DataSpaceOfRewrites) {
    open();
    ASSERT_EQ(write(path, ramp(250, 1)), 0);
    ASSERT_EQ(write(path, ramp(300, 1000)), 0);
    auto img = image();
    auto i = qc::info_at(img, qc::find_live(img, path)->info);
    EXPECT_EQ(i.data_len, 375);
    EXPECT_EQ(qc::words_from(img, i.data_addr, 300), ramp(300, 1000));
    EXPECT_EQ(qc::words_from(img, i.data_addr + 300, 75), std::vector<int32_t>(75, 0));
    open();
    ASSERT_EQ(write("/A/B/SMALL/D/E/F/", ramp(250, 1)), 0);
    ASSERT_EQ(write("/A/B/SMALL/D/E/F/", ramp(150, 500)), 0);
    img = image();
    i = qc::info_at(img, qc::find_live(img, "/A/B/SMALL/D/E/F/")->info);
    EXPECT_EQ(i.data_len, 250);
    EXPECT_EQ(qc::words_from(img, i.data_addr, 150), ramp(150, 500));
    EXPECT_EQ(qc::words_from(img, i.data_addr + 150, 100), std::vector<int32_t>(100, 0));
    // 100 new words into 50 stored: 100 + 50.
    open();
    ASSERT_EQ(write("/A/B/GROW/D/E/F/", ramp(50, 1)), 0);
    ASSERT_EQ(write("/A/B/GROW/D/E/F/", ramp(100, 1)), 0);
    img = image();
    EXPECT_EQ(qc::info_at(img, qc::find_live(img, "/A/B/GROW/D/E/F/")->info).data_len, 150);
}

// All four areas written and read back, field by field, through zreadx and through the
// test's reader; a negative user-header length keeps the stored user header.
TEST_F(Drivers, WholeRecordRoundTripAndKeptUserHeader) {
    open();
    std::vector<int32_t> uh = ramp(7, 70);
    ASSERT_EQ(write(path, ramp(5, 10), ramp(3, 20), uh, 7, ramp(40, 100)), 0);
    std::vector<int32_t> ih(10), ch(10), u(10), d(50);
    int32_t ni = 0, nc = 0, nu = 0, nd = 0;
    bool found = false;
    q::zreadx(t, path, ih, 10, ni, ch, 10, nc, u, 10, nu, d, 50, nd, 0, found);
    ASSERT_TRUE(found);
    EXPECT_EQ(ni, 5);
    EXPECT_EQ(nc, 3);
    EXPECT_EQ(nu, 7);
    EXPECT_EQ(nd, 40);
    EXPECT_EQ(std::vector<int32_t>(ih.begin(), ih.begin() + 5), ramp(5, 10));
    EXPECT_EQ(std::vector<int32_t>(ch.begin(), ch.begin() + 3), ramp(3, 20));
    EXPECT_EQ(std::vector<int32_t>(u.begin(), u.begin() + 7), ramp(7, 70));
    EXPECT_EQ(std::vector<int32_t>(d.begin(), d.begin() + 40), ramp(40, 100));
    // Capacities smaller than the areas give their first words.
    q::zreadx(t, path, ih, 2, ni, ch, 0, nc, u, 3, nu, d, 4, nd, 0, found);
    EXPECT_EQ(ni, 2);
    EXPECT_EQ(nc, 0);
    EXPECT_EQ(nu, 3);
    EXPECT_EQ(nd, 4);
    // Rewritten with a kept user header.
    std::vector<int32_t> keep(7, 0);
    ASSERT_EQ(write(path, ramp(5, 10), ramp(3, 20), keep, -7, ramp(40, 300)), 0);
    EXPECT_EQ(keep, ramp(7, 70));
    q::zreadx(t, "/A/B/MISSING/D/E/F/", ih, 10, ni, ch, 10, nc, u, 10, nu, d, 50, nd, 0, found);
    EXPECT_FALSE(found);
    EXPECT_EQ(ni + nc + nu + nd, 0);
    const auto img = image();
    const auto entry = qc::find_live(img, path);
    ASSERT_TRUE(entry.has_value());
    EXPECT_EQ(entry->type, 200);
    EXPECT_EQ(entry->uhead, 7);
    const qc::Info i = qc::info_at(img, entry->info);
    EXPECT_EQ(i.path, path);
    EXPECT_EQ(i.type, 200);
    EXPECT_EQ(i.version, 2);
    EXPECT_EQ(qc::words_from(img, i.ihead_addr, 5), ramp(5, 10));
    EXPECT_EQ(qc::words_from(img, i.chead_addr, 3), ramp(3, 20));
    EXPECT_EQ(qc::words_from(img, i.uhead_addr, 7), ramp(7, 70));
    EXPECT_EQ(qc::words_from(img, i.data_addr, 40), ramp(40, 300));
}

// Piecewise reads: 250 data words and 30 header words through arrays of 100 and 12.
TEST_F(Drivers, PiecewiseReads) {
    open();
    std::vector<int32_t> uh = ramp(30, 5000);
    ASSERT_EQ(write(path, {}, {}, uh, 30, ramp(250, 1)), 0);
    std::vector<int32_t> u(12), d(100), all_u, all_d;
    int32_t nu = 0, nd = 0;
    bool end = false, found = false;
    int calls = 0;
    while (!end && calls < 10) {
        q::zrdbuf(t, path, u, 12, nu, d, 100, nd, end, 0, found);
        ASSERT_TRUE(found);
        all_u.insert(all_u.end(), u.begin(), u.begin() + nu);
        all_d.insert(all_d.end(), d.begin(), d.begin() + nd);
        ++calls;
    }
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(all_u, ramp(30, 5000));
    EXPECT_EQ(all_d, ramp(250, 1));
    EXPECT_EQ(at(216), 0);
    // After the end a call starts again from the first piece.
    q::zrdbuf(t, path, u, 12, nu, d, 100, nd, end, 0, found);
    EXPECT_EQ(d[0], 1);
    EXPECT_FALSE(end);
}

// A file of the other byte order: records written and found again, numbers stored
// most significant byte first, pathnames in character order.
TEST_F(Drivers, OtherByteOrderFile) {
    qf::ImageSpec spec;
    spec.big_endian = true;
    qf::write_bytes(file, qf::build_image(spec));
    open();
    ASSERT_EQ(at(q::ft::swap), 1);
    for (int i = 0; i < 20; ++i) ASSERT_EQ(write("/A/B/C" + std::to_string(i) + "/D/E/F/", ramp(3, i)), 0);
    q::zclose(t);
    open();
    for (int i = 0; i < 20; ++i) {
        std::vector<int32_t> d(3);
        std::vector<int32_t> none(1);
        int32_t n0 = 0, n1 = 0, n2 = 0, nd = 0;
        bool found = false;
        q::zreadx(t, "/A/B/C" + std::to_string(i) + "/D/E/F/", none, 0, n0, none, 0, n1, none, 0, n2, d, 3, nd, 0,
                  found);
        ASSERT_TRUE(found) << i;
        EXPECT_EQ(d, ramp(3, i));
    }
    const auto img = image();
    qc::big_endian = true;
    EXPECT_EQ(qc::nrec(img), 20);
    for (int i = 0; i < 20; ++i) {
        const auto e = qc::find_live(img, "/A/B/C" + std::to_string(i) + "/D/E/F/");
        ASSERT_TRUE(e.has_value()) << i;
        EXPECT_EQ(qc::words_from(img, qc::info_at(img, e->info).data_addr, 3), ramp(3, i));
    }
}

}  // namespace
