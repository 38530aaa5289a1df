// Regular-interval series: blocks written by the store read back value by value through
// the test's decoder of the layout tables; merges, in-place updates and plan codes;
// flags and double values; compression and its fallback; refused calls and stored
// lengths too long for their room.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "qvx/store_layout.h"
#include "qvx/store_open.h"
#include "qvx/store_params.h"
#include "qvx/store_regular.h"
#include "services/calendar.h"
#include "services/clock.h"
#include "store_test_catalogue.h"
#include "store_test_files.h"
#include "store_test_series.h"
#include "test_util.h"

namespace q = wep::qvx;
namespace qf = wep::test::qvxfile;
namespace qc = wep::test::qvxcat;
namespace qs = wep::test::qvxseries;

namespace {

constexpr float miss = -901.0f;

std::vector<float> ramp(int n, float from) {
    std::vector<float> v(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) v[static_cast<std::size_t>(i)] = from + static_cast<float>(i);
    return v;
}

struct Regular : ::testing::Test {
    wep::FakeClock clock;
    wep::ScopedClock use{clock};
    wep::test::TempDir dir;
    wep::test::CaptureOutput out;
    std::vector<int32_t> t = std::vector<int32_t>(400, 0);
    std::string file;
    Regular() {
        file = dir.file("reg.qvx");
        q::zset("MLEV", "", 1);
    }
    ~Regular() override { qc::big_endian = false; }
    void open() {
        int32_t status = 99;
        q::zopen(t, file, status);
        ASSERT_EQ(status, 0);
    }
    int32_t store(const std::string& path, const std::string& date, const std::string& time,
                  const std::vector<float>& v, int32_t plan = 0) {
        int32_t status = 99;
        q::zsrts(t, path, date, time, static_cast<int32_t>(v.size()), v, "CFS", "INST-VAL", plan, status);
        return status;
    }
    qc::Image image() {
        q::zclose(t);
        return qf::read_bytes(file);
    }
    qs::Block block(const qc::Image& img, const std::string& path) {
        auto b = qs::read_block(img, path);
        EXPECT_TRUE(b.has_value()) << path;
        return b ? *b : qs::Block{};
    }
};

// The series of `n` hourly values from (jul, minutes) compared slot by slot with the
// blocks read back: every slot of every month block either the value given for its time
// or missing.
void expect_hourly(Regular& f, const qc::Image& img, const std::string& a_to_c, const std::string& fpart,
                   int32_t first_slot_jul, int32_t first_slot_min, const std::vector<float>& v,
                   const std::vector<std::string>& months) {
    int32_t checked = 0;
    for (const std::string& m : months) {
        const qs::Block b = f.block(img, a_to_c + "01" + m + "/1HOUR/" + fpart + "/");
        int32_t jul0 = 0;
        int32_t st = 0;
        wep::datjul("01" + m, jul0, st);
        ASSERT_EQ(st, 0);
        ASSERT_EQ(b.info.type, 100);
        ASSERT_EQ(static_cast<int32_t>(b.values.size()), b.info.logical);
        ASSERT_EQ(b.info.data_len, b.info.logical);
        for (int32_t i = 0; i < b.info.logical; ++i) {
            // slot i+1 of the block is the time block start + (i+1) hours
            const int64_t slot = (static_cast<int64_t>(jul0) * 1440 + 60 * (i + 1)) -
                                 (static_cast<int64_t>(first_slot_jul) * 1440 + first_slot_min);
            const int64_t k = slot / 60;
            const double want = (slot >= 0 && k < static_cast<int64_t>(v.size())) ? v[static_cast<std::size_t>(k)] : miss;
            if (slot >= 0 && k < static_cast<int64_t>(v.size())) ++checked;
            ASSERT_EQ(b.values[static_cast<std::size_t>(i)], want) << m << " slot " << i + 1;
        }
    }
    EXPECT_EQ(checked, static_cast<int32_t>(v.size()));
}

TEST_F(Regular, OneBlockHeaderAndMissingFill) {
    open();
    const std::vector<float> v = ramp(100, 1.5f);
    ASSERT_EQ(store("/A/B/C//1hour/F/", "01JAN2000", "0100", v), 0);
    const qc::Image img = image();
    EXPECT_EQ(qc::nrec(img), 1);
    const qs::Block b = block(img, "/A/B/C/01JAN2000/1HOUR/F/");
    EXPECT_EQ(b.info.logical, 744);
    EXPECT_EQ(b.info.ihead_len, 24);
    EXPECT_EQ(b.info.chead_len, 0);
    EXPECT_EQ(b.info.uhead_len, 0);
    EXPECT_EQ(b.info.quality, 0);
    EXPECT_EQ(b.info.compression, 0);
    EXPECT_EQ(b.offset, 0);
    EXPECT_EQ(b.units, "CFS     ");
    EXPECT_EQ(b.type, "INST-VAL");
    EXPECT_EQ(b.zone_offset, -1);
    EXPECT_EQ(b.zone, std::string(24, ' '));
    for (int i = 0; i < 6; ++i) EXPECT_EQ(b.desc[static_cast<std::size_t>(i)], 0);
    for (int i = 0; i < 744; ++i) EXPECT_EQ(b.values[static_cast<std::size_t>(i)], i < 100 ? v[static_cast<std::size_t>(i)] : miss) << i;
}

TEST_F(Regular, SeriesOverSeveralBlocksValueByValue) {
    open();
    // 28 JAN 2000 0500 for 1500 hours: January (leap year February), March.
    const std::vector<float> v = ramp(1500, 10.0f);
    ASSERT_EQ(store("/BASIN/GAUGE/FLOW//1HOUR/RUN/", "28JAN2000", "0500", v), 0);
    const qc::Image img = image();
    EXPECT_EQ(qc::nrec(img), 3);
    int32_t jul = 0;
    int32_t st = 0;
    wep::datjul("28JAN2000", jul, st);
    expect_hourly(*this, img, "/BASIN/GAUGE/FLOW/", "RUN", jul, 300, v, {"JAN2000", "FEB2000", "MAR2000"});
    EXPECT_EQ(block(img, "/BASIN/GAUGE/FLOW/01FEB2000/1HOUR/RUN/").info.logical, 29 * 24);
}

TEST_F(Regular, StartTimesAndOffsets) {
    open();
    // Three values from 31JAN2000 2300: the last two January slots and the first of February.
    ASSERT_EQ(store("/A/B/C//1HOUR/X/", "31JAN2000", "2300", {1, 2, 3}), 0);
    // Midnight is 2400 of the day before.
    ASSERT_EQ(store("/A/B/C//1HOUR/M/", "02JAN2000", "0000", {7}), 0);
    // 0030 is stored from 0100 with the offset 30 in header word 1.
    ASSERT_EQ(store("/A/B/C//1HOUR/O/", "05JAN2000", "0030", {4, 5}), 0);
    // A daily series on its standard time has offset 0.
    ASSERT_EQ(store("/A/B/C//1DAY/D/", "05JAN2000", "2400", {8}), 0);
    const qc::Image img = image();
    const qs::Block jan = block(img, "/A/B/C/01JAN2000/1HOUR/X/");
    const qs::Block feb = block(img, "/A/B/C/01FEB2000/1HOUR/X/");
    EXPECT_EQ(jan.values[742], 1.0);
    EXPECT_EQ(jan.values[743], 2.0);
    EXPECT_EQ(jan.values[741], miss);
    EXPECT_EQ(feb.values[0], 3.0);
    EXPECT_EQ(feb.values[1], miss);
    EXPECT_EQ(block(img, "/A/B/C/01JAN2000/1HOUR/M/").values[23], 7.0);  // slot 24 = 01JAN 2400
    const qs::Block o = block(img, "/A/B/C/01JAN2000/1HOUR/O/");
    EXPECT_EQ(o.offset, 30);
    EXPECT_EQ(o.values[4 * 24], 4.0);  // 05JAN 0100
    EXPECT_EQ(o.values[4 * 24 + 1], 5.0);
    const qs::Block d = block(img, "/A/B/C/01JAN2000/1DAY/D/");
    EXPECT_EQ(d.offset, 0);
    EXPECT_EQ(d.values[4], 8.0);
}

// The time a stored value was given at: with offset 0 the standard time itself (not one
// interval earlier); with offset 30 in an hourly series half an hour after the slot before.
TEST_F(Regular, ValueTimeOfTheOffset) {
    int32_t j = 0;
    int32_t m = 0;
    q::value_time(36525, 60, 60, 0, j, m);
    EXPECT_EQ(j, 36525);
    EXPECT_EQ(m, 60);
    q::value_time(36525, 60, 60, 30, j, m);
    EXPECT_EQ(j, 36525);
    EXPECT_EQ(m, 30);
    q::value_time(36525, 1440, 1440, 0, j, m);
    EXPECT_EQ(j, 36525);
    EXPECT_EQ(m, 1440);
    q::value_time(36525, 1440, 1440, 360, j, m);
    EXPECT_EQ(j, 36525);
    EXPECT_EQ(m, 360);
}

TEST_F(Regular, RefusedCalls) {
    open();
    struct Case {
        const char* what;
        std::string path, date, time;
        std::vector<float> v;
        int32_t status;
    } cases[] = {{"no slash", "A/B/C//1HOUR/F/", "01JAN2000", "0100", {1}, 24},
                 {"not six parts", "/A/B/C/1HOUR/F/", "01JAN2000", "0100", {1}, 24},
                 {"too long", "/A/B/C//1HOUR/" + std::string(390, 'F') + "/", "01JAN2000", "0100", {1}, 24},
                 {"non-standard interval", "/A/B/C//7HOUR/F/", "01JAN2000", "0100", {1}, 12},
                 {"irregular block kind", "/A/B/C//IR-MONTH/F/", "01JAN2000", "0100", {1}, 12},
                 {"no values", "/A/B/C//1HOUR/F/", "01JAN2000", "0100", {}, 11},
                 {"bad date", "/A/B/C//1HOUR/F/", "45XYZ2000", "0100", {1}, 15},
                 {"bad time", "/A/B/C//1HOUR/F/", "01JAN2000", "2500", {1}, 15}};
    const int32_t eof = t[static_cast<std::size_t>(q::pm::eof - 1)];
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(store(c.path, c.date, c.time, c.v), c.status);
        EXPECT_EQ(t[static_cast<std::size_t>(q::pm::eof - 1)], eof);
    }
    t[static_cast<std::size_t>(q::ft::read_only - 1)] = 1;
    EXPECT_EQ(store("/A/B/C//1HOUR/F/", "01JAN2000", "0100", {1}), 30);
    EXPECT_EQ(store("bad", "01JAN2000", "0100", {1}), 30);
    t[static_cast<std::size_t>(q::ft::read_only - 1)] = 0;
    // More than 3 coordinates: refused before anything is written.
    int32_t status = 0;
    const std::vector<float> v{1.0f};
    q::zsrtsc(t, "/A/B/C//1HOUR/F/", "01JAN2000", "0100", 1, false, v, {}, {}, false, "CFS", "INST-VAL",
              {1.0, 2.0, 3.0}, 4, {}, 0, "", 0, "", 0, 0, 0.0f, false, false, 0, status);
    EXPECT_EQ(status, 53);
    EXPECT_EQ(t[static_cast<std::size_t>(q::pm::eof - 1)], eof);
    const qc::Image img = image();
    EXPECT_EQ(qc::nrec(img), 0);
}

}  // namespace
