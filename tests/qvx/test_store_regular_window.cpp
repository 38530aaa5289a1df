// zptdts: a regular series given by its parts, a time window and an interval in minutes.
// The block written is read back through the test's decoder of the record layout; the
// pathname, the count of values from the window, the user header taken from the header
// words after the 21st, plans asked through the entry status, and the refused calls.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qvx/store_layout.h"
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
namespace qc = wep::qvxdecode::cat;
namespace qr = wep::qvxdecode::regular;

namespace regular_window_test {

const int32_t jan1 = wep::iymdjl(2000, 1, 1);
const std::string block = "/RIVER/GAUGE 7/FLOW/01JAN2000/1HOUR/RUN/";

struct Window : qf::StoreTest {
    wep::test::CaptureOutput out;
    std::string file;
    std::vector<int32_t> header = std::vector<int32_t>(24, -3);
    Window() {
        file = dir.file("win.qvx");
        q::zset("MLEV", "", 0);
        header[21] = 7;
        header[22] = 8;
        header[23] = 9;
    }
    ~Window() override { qc::big_endian = false; }
    void open() {
        int32_t status = 99;
        q::zopen(t, file, status);
        ASSERT_EQ(status, 0);
    }
    // Hourly values from 0100 to `last_hour` on 1 January 2000; `status` in and out.
    int32_t put(const std::vector<float>& v, int32_t last_hour, int32_t& status, int32_t interval = 60) {
        int32_t nvals = -1;
        q::zptdts(t, "RIVER", 5, "GAUGE 7 AND MORE", 7, "FLOW", 4, "RUN", 3, jan1, 60, jan1, 60 * last_hour, interval,
                  header, 24, 0, v, nvals, "CFS", "INST-VAL", status);
        return nvals;
    }
    qc::Image image() {
        q::zclose(t);
        return qf::read_bytes(file);
    }
};

// Ten hourly values: one block of 744 slots, the first ten filled, the user header the
// header words 22 to 24.
TEST_F(Window, StoresTheWindow) {
    open();
    std::vector<float> v;
    for (int i = 1; i <= 10; ++i) v.push_back(10.0f * static_cast<float>(i));
    int32_t status = 0;
    EXPECT_EQ(put(v, 10, status), 10);
    ASSERT_EQ(status, 0);
    const auto b = qr::read_block(image(), block);
    ASSERT_TRUE(b.has_value());
    EXPECT_EQ(b->info.type, 100);
    EXPECT_EQ(b->info.logical, 744);
    EXPECT_EQ(b->units, "CFS     ");
    EXPECT_EQ(b->type, "INST-VAL");
    EXPECT_EQ(b->offset, 0);
    ASSERT_EQ(b->values.size(), 744u);
    for (std::size_t i = 0; i < 744; ++i) EXPECT_EQ(b->values[i], i < 10 ? v[i] : -901.0) << i;
    EXPECT_EQ(qc::words_from(qf::read_bytes(file), b->info.uhead_addr, b->info.uhead_len),
              (std::vector<int32_t>{7, 8, 9}));
}

// An entry status of -1 asks for plan 1 (only missing slots replaced); -4 for plan 4 (a
// missing new value never replaces); any other status for plan 0.
TEST_F(Window, PlanFromTheEntryStatus) {
    struct Case {
        int32_t entry;
        std::vector<float> want;
    } cases[] = {{-1, {1, 2, 50, 4, 5}}, {-4, {50, 50, 50, 50, 5}}, {0, {50, 50, 50, 50, -901}},
                 {7, {50, 50, 50, 50, -901}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        std::remove(file.c_str());
        open();
        int32_t status = 0;
        put({1, 2, -901, 4, 5}, 5, status);
        ASSERT_EQ(status, 0);
        status = c.entry;
        put({50, 50, 50, 50, -901}, 5, status);
        ASSERT_EQ(status, 0);
        const auto b = qr::read_block(image(), block);
        ASSERT_TRUE(b.has_value());
        for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(b->values[i], c.want[i]) << i;
    }
}

// Refused calls store nothing; the first two messages are written whatever the level.
TEST_F(Window, RefusedCalls) {
    open();
    const int32_t eof = t[static_cast<std::size_t>(q::pm::eof - 1)];
    int32_t status = 0;
    put({1, 2}, 2, status, 7);
    EXPECT_EQ(status, 12);
    EXPECT_NE(out.text().find(" -----QVX---ZPTDTS;  ERROR:  Unrecognizable Time Interval"), std::string::npos);
    // The end before the start.
    int32_t nvals = 0;
    status = 0;
    q::zptdts(t, "A", 1, "B", 1, "C", 1, "F", 1, jan1 + 1, 600, jan1, 600, 60, header, 24, 0,
              std::vector<float>{1, 2}, nvals, "CFS", "INST-VAL", status);
    EXPECT_EQ(status, 15);
    EXPECT_NE(out.text().find(" -----QVX---ZPTDTS;  ERROR:  Illegal Time Window Given"), std::string::npos);
    // A window longer than the values given.
    status = 0;
    EXPECT_EQ(put({1, 2, 3}, 24, status), 24);
    EXPECT_EQ(status, 11);
    EXPECT_EQ(t[static_cast<std::size_t>(q::pm::eof - 1)], eof);
    EXPECT_EQ(qc::nrec(image()), 0);
}

}  // namespace regular_window_test
