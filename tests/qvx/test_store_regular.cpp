// Regular-interval series: blocks written by the store read back value by value through
// the test's decoder of the layout tables; merges, in-place updates and plan codes;
// flags and double values; compression and its fallback; refused calls and stored
// lengths too long for their room.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <string>
#include <vector>

#include "qvx/store_layout.h"
#include "qvx/store_open.h"
#include "qvx/store_params.h"
#include "qvx/store_regular.h"
#include "services/calendar.h"
#include "services/clock.h"
#include "qvxdump/store_decode.h"
#include "store_test_files.h"
#include "test_util.h"
#include "store_test_fixture.h"

namespace q = wep::qvx;
namespace qf = wep::test::qvxfile;
namespace qc = wep::qvxdecode::cat;
namespace qs = wep::qvxdecode::regular;

namespace {

constexpr float miss = -901.0f;

std::vector<float> ramp(int n, float from) {
    std::vector<float> v(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) v[static_cast<std::size_t>(i)] = from + static_cast<float>(i);
    return v;
}

struct Regular : qf::StoreTest {
    wep::test::CaptureOutput out;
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


// A second write into a stored block: in place (the record stays where it is, only its
// version rises) with plan 0, merged with plans 1 and 4, and plan 3 dropping blocks.
TEST_F(Regular, MergesInPlaceUpdatesAndPlans) {
    open();
    const std::string jan = "/A/B/C/01JAN2000/1HOUR/F/";
    std::vector<float> v = ramp(10, 1.0f);
    v[3] = -902.0f;
    ASSERT_EQ(store("/A/B/C//1HOUR/F/", "01JAN2000", "0100", v), 0);
    const int32_t eof1 = t[static_cast<std::size_t>(q::pm::eof - 1)];
    // Plan 0 over slots 5..7: in place, nothing added at the end of the file.
    ASSERT_EQ(store("/A/B/C//1HOUR/F/", "01JAN2000", "0500", {50, 60, 70}), 0);
    EXPECT_EQ(t[static_cast<std::size_t>(q::pm::eof - 1)], eof1);
    {
        const qc::Image img = image();
        const qs::Block b = block(img, jan);
        EXPECT_EQ(b.info.version, 2);
        const std::vector<double> want{1, 2, 3, -902, 50, 60, 70, 8, 9, 10, miss};
        for (std::size_t i = 0; i < want.size(); ++i) EXPECT_EQ(b.values[i], want[i]) << i;
        EXPECT_EQ(qc::nrec(img), 1);
        open();
    }
    // Plan 1 fills only missing slots (-901 and -902); plan 4 never writes a missing value.
    ASSERT_EQ(store("/A/B/C//1HOUR/F/", "01JAN2000", "0300", {-3, -4, -5, -6}, 1), 0);
    ASSERT_EQ(store("/A/B/C//1HOUR/F/", "01JAN2000", "0800", {miss, 90, -902, 110}, 4), 0);
    {
        const qc::Image img = image();
        const qs::Block b = block(img, jan);
        const std::vector<double> want{1, 2, 3, -4, 50, 60, 70, 8, 90, 10, 110, miss};
        for (std::size_t i = 0; i < want.size(); ++i) EXPECT_EQ(b.values[i], want[i]) << i;
        open();
    }
    // Plan 3: a series of missing values creates no record; rewriting a whole stored block
    // with missing values deletes it.
    ASSERT_EQ(store("/A/B/C//1HOUR/G/", "01JAN2000", "0100", std::vector<float>(30, miss), 3), 0);
    ASSERT_EQ(store("/A/B/C//1HOUR/F/", "01JAN2000", "0100", std::vector<float>(744, miss), 3), 0);
    {
        const qc::Image img = image();
        EXPECT_FALSE(qc::find_live(img, "/A/B/C/01JAN2000/1HOUR/G/").has_value());
        EXPECT_FALSE(qc::find_live(img, jan).has_value());
    }
}

// A series that covers a whole stored block with a day to spare is written without
// reading the block; one that covers it only in part keeps the other values.
TEST_F(Regular, CoveredBlocksAndPartlyCoveredBlocks) {
    open();
    ASSERT_EQ(store("/A/B/C//1DAY/F/", "01JAN2000", "2400", ramp(366, 1.0f)), 0);
    // The yearly block of 2000 covered from 31DEC1999 to 01JAN2001, with the record
    // started afresh in the same place of the catalogue.
    ASSERT_EQ(store("/A/B/C//1DAY/F/", "30DEC1999", "2400", ramp(370, 1000.0f)), 0);
    // A part of 2001 only.
    ASSERT_EQ(store("/A/B/C//1DAY/F/", "10JAN2001", "2400", {5, 6}), 0);
    const qc::Image img = image();
    EXPECT_EQ(qc::nrec(img), 3);
    const qs::Block y2000 = block(img, "/A/B/C/01JAN2000/1DAY/F/");
    ASSERT_EQ(y2000.info.logical, 366);
    for (int i = 0; i < 366; ++i) EXPECT_EQ(y2000.values[static_cast<std::size_t>(i)], 1002.0 + i) << i;
    const qs::Block y2001 = block(img, "/A/B/C/01JAN2001/1DAY/F/");
    EXPECT_EQ(y2001.values[0], 1368.0);
    EXPECT_EQ(y2001.values[1], 1369.0);
    EXPECT_EQ(y2001.values[2], miss);
    EXPECT_EQ(y2001.values[9], 5.0);
    EXPECT_EQ(y2001.values[10], 6.0);
    EXPECT_EQ(y2001.values[11], miss);
}


int32_t store_x(std::vector<int32_t>& t, const std::string& path, const std::string& time, const std::vector<float>& v,
                const std::vector<int32_t>& flags, const std::vector<int32_t>& uhead, int32_t nuhead, int32_t jcomp = 0,
                int32_t nprec = 0) {
    int32_t status = 99;
    q::zsrtsx(t, path, "01JAN2000", time, static_cast<int32_t>(v.size()), v, flags, !flags.empty(), "FEET", "PER-AVER",
              uhead, nuhead, 0, jcomp, 0.0f, false, false, nprec, status);
    return status;
}

int32_t store_d(std::vector<int32_t>& t, const std::string& path, const std::string& time, const std::vector<double>& v,
                const std::vector<int32_t>& flags) {
    int32_t status = 99;
    const std::vector<float> none;
    q::zsrtsc(t, path, "01JAN2000", time, static_cast<int32_t>(v.size()), true, none, v, flags, !flags.empty(), "CFS",
              "INST-VAL", {0.0, 0.0, 0.0}, 0, {}, 0, "", -1, "", 0, 0, 0.0f, false, false, 0, status);
    return status;
}

// Flags written over a block without flags, the stored user header kept by zsrts.
TEST_F(Regular, FlagsOverAPlainBlockAndTheKeptUserHeader) {
    open();
    const std::string p = "/A/B/C//1HOUR/F/";
    const std::string jan = "/A/B/C/01JAN2000/1HOUR/F/";
    ASSERT_EQ(store_x(t, p, "0100", {1, 2, 3, 4}, {}, {77, 88}, 2), 0);
    q::zset("MLEV", "", 3);
    ASSERT_EQ(store_x(t, p, "0200", {20, 30}, {5, 6}, {}, -1), 0);
    EXPECT_NE(out.text().find("Caution:  Writing flags to an existing data set that does not have flags."),
              std::string::npos);
    q::zset("MLEV", "", 1);
    {
        const qc::Image img = image();
        const qs::Block b = block(img, jan);
        EXPECT_EQ(b.info.quality, 1);
        EXPECT_EQ(b.info.data_len, 2 * 744);
        EXPECT_EQ(b.info.uhead_len, 2);
        EXPECT_EQ(qc::words_from(img, b.info.uhead_addr, 2), (std::vector<int32_t>{77, 88}));
        EXPECT_EQ(b.units, "FEET    ");
        const std::vector<double> want{1, 20, 30, 4, miss};
        const std::vector<int32_t> wflag{0, 5, 6, 0, 0};
        for (std::size_t i = 0; i < want.size(); ++i) {
            EXPECT_EQ(b.values[i], want[i]) << i;
            EXPECT_EQ(b.flags[i], wflag[i]) << i;
        }
        open();
    }
    // Values without flags into the flagged block: the replaced value's flag becomes 0,
    // the other flags and the user header stay.
    ASSERT_EQ(store("/A/B/C//1HOUR/F/", "01JAN2000", "0300", {300}), 0);
    const qc::Image img = image();
    const qs::Block b = block(img, jan);
    EXPECT_EQ(b.info.uhead_len, 2);
    EXPECT_EQ(qc::words_from(img, b.info.uhead_addr, 2), (std::vector<int32_t>{77, 88}));
    EXPECT_EQ(b.values[2], 300.0);
    EXPECT_EQ(b.flags[2], 0);
    EXPECT_EQ(b.flags[1], 5);
}

// Double values: layouts of 2N and 3N words, single values merged into a double block,
// a single block widened by double values, coordinates and the time zone in the header.
TEST_F(Regular, DoubleValuesAndTheirLayouts) {
    open();
    ASSERT_EQ(store_d(t, "/A/B/C//1HOUR/D/", "0100", {1.25, 1e10 + 0.5}, {}), 0);
    ASSERT_EQ(store("/A/B/C//1HOUR/D/", "01JAN2000", "0300", {3.5f}), 0);  // stays double
    ASSERT_EQ(store("/A/B/C//1HOUR/W/", "01JAN2000", "0100", {1.5f, 2.5f}), 0);
    ASSERT_EQ(store_d(t, "/A/B/C//1HOUR/W/", "0200", {123456789.125}, {}), 0);  // widened
    ASSERT_EQ(store_d(t, "/A/B/C//1HOUR/Q/", "0100", {7.0, 8.0}, {9, 10}), 0);
    int32_t status = 0;
    const std::vector<float> v{4.0f};
    q::zsrtsc(t, "/A/B/C//1HOUR/Z/", "01JAN2000", "0100", 1, false, v, {}, {}, false, "CFS", "INST-VAL",
              {10.5, -20.25, 3.0}, 2, {1, 2, 3, 4, 5, 6}, 9, "NOTE TEXT", 60, "CST", 0, 0, 0.0f, false, false, 0,
              status);
    ASSERT_EQ(status, 0);
    const qc::Image img = image();
    const qs::Block d = block(img, "/A/B/C/01JAN2000/1HOUR/D/");
    EXPECT_EQ(d.info.type, 105);
    EXPECT_EQ(d.info.data_len, 2 * 744);
    EXPECT_EQ(d.values[0], 1.25);
    EXPECT_EQ(d.values[1], 1e10 + 0.5);
    EXPECT_EQ(d.values[2], 3.5);
    EXPECT_EQ(d.values[3], miss);
    const qs::Block w = block(img, "/A/B/C/01JAN2000/1HOUR/W/");
    EXPECT_EQ(w.info.type, 105);
    EXPECT_EQ(w.values[0], 1.5);
    EXPECT_EQ(w.values[1], 123456789.125);
    EXPECT_EQ(w.values[2], miss);
    const qs::Block f = block(img, "/A/B/C/01JAN2000/1HOUR/Q/");
    EXPECT_EQ(f.info.data_len, 3 * 744);
    EXPECT_EQ(f.info.quality, 1);
    EXPECT_EQ(f.values[1], 8.0);
    EXPECT_EQ(f.flags[0], 9);
    EXPECT_EQ(f.flags[1], 10);
    EXPECT_EQ(f.flags[2], 0);
    const qs::Block z = block(img, "/A/B/C/01JAN2000/1HOUR/Z/");
    EXPECT_EQ(z.coords[0], 10.5);
    EXPECT_EQ(z.coords[1], -20.25);
    EXPECT_EQ(z.coords[2], 0.0);
    EXPECT_EQ(z.desc, (std::vector<int32_t>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(z.zone_offset, 60);
    EXPECT_EQ(z.zone, "CST" + std::string(21, ' '));
    EXPECT_EQ(z.info.uhead_len, 3);
    EXPECT_EQ(qf::text_at(img, z.info.uhead_addr, 12), "NOTE TEXT   ");
}

// The merge table: the combinations that start the block afresh.
TEST_F(Regular, CombinationsThatStartAfresh) {
    open();
    ASSERT_EQ(store_d(t, "/A/B/C//1HOUR/E/", "0100", {1.0, 2.0}, {3, 4}), 0);
    const int32_t nrec = t[static_cast<std::size_t>(q::pm::nrec - 1)];
    ASSERT_EQ(store("/A/B/C//1HOUR/E/", "01JAN2000", "0300", {5.0f}), 0);
    EXPECT_EQ(t[static_cast<std::size_t>(q::pm::nrec - 1)], nrec);
    const qc::Image img = image();
    const qs::Block b = block(img, "/A/B/C/01JAN2000/1HOUR/E/");
    EXPECT_EQ(b.info.type, 100);
    EXPECT_EQ(b.info.quality, 0);
    EXPECT_EQ(b.values[0], miss);
    EXPECT_EQ(b.values[2], 5.0);
    EXPECT_GT(qc::dead(img), 0);
}


// Method 1 on a block of equal values keeps the header and one value word; a merge into
// the compressed block decodes it first (read back here through a write with flags,
// which stores the block uncompressed); values that do not repeat fall back to the
// uncompressed form with the warning status -1; bad methods and precisions are refused.
TEST_F(Regular, CompressionAndItsFallback) {
    open();
    const std::string p = "/A/B/C//1HOUR/K/";
    const std::string jan = "/A/B/C/01JAN2000/1HOUR/K/";
    ASSERT_EQ(store_x(t, p, "0100", std::vector<float>(744, 5.0f), {}, {}, 0, 1), 0);
    {
        const qc::Image img = image();
        const qs::Block b = block(img, jan);
        EXPECT_EQ(b.info.compression, 1);
        EXPECT_EQ(b.info.data_len, 1);
        EXPECT_GT(b.info.chead_len, 0);
        EXPECT_EQ(b.info.logical, 744);
        EXPECT_EQ(b.info.ihead_len, 24);
        EXPECT_EQ(b.info.chead_addr, b.info.ihead_addr + 24);
        ASSERT_EQ(b.raw.size(), 1u);
        EXPECT_EQ(std::bit_cast<float>(b.raw[0]), 5.0f);
        open();
    }
    // Into the compressed block (its method kept), then flags: stored uncompressed.
    ASSERT_EQ(store("/A/B/C//1HOUR/K/", "01JAN2000", "1000", {7.0f}), 0);
    ASSERT_EQ(store_x(t, p, "0200", {9.0f}, {1}, {}, -1), 0);
    {
        const qc::Image img = image();
        const qs::Block b = block(img, jan);
        EXPECT_EQ(b.info.compression, 0);
        ASSERT_EQ(b.values.size(), 744u);
        for (int i = 0; i < 744; ++i)
            EXPECT_EQ(b.values[static_cast<std::size_t>(i)], i == 1 ? 9.0 : (i == 9 ? 7.0 : 5.0)) << i;
        EXPECT_EQ(b.flags[1], 1);
        EXPECT_EQ(b.flags[9], 0);
        open();
    }
    q::zset("MLEV", "", 2);
    ASSERT_EQ(store_x(t, "/A/B/C//1HOUR/L/", "0100", ramp(744, 0.5f), {}, {}, 0, 1), 0);
    EXPECT_NE(out.text().find(" -----QVX---ZSRTSX;  WARNING:  Unable to Compress Data.  Status:   -1"),
              std::string::npos);
    q::zset("MLEV", "", 1);
    EXPECT_EQ(store_x(t, "/A/B/C//1HOUR/M/", "0100", {1, 2}, {}, {}, 0, 6), 51);
    EXPECT_EQ(store_x(t, "/A/B/C//1HOUR/M/", "0100", {1, 2}, {}, {}, 0, 2, 7), 52);
    const qc::Image img = image();
    const qs::Block l = block(img, "/A/B/C/01JAN2000/1HOUR/L/");
    EXPECT_EQ(l.info.compression, 0);
    EXPECT_EQ(l.info.data_len, 744);
    EXPECT_EQ(l.values[743], 743.5);
    EXPECT_FALSE(qc::find_live(img, "/A/B/C/01JAN2000/1HOUR/M/").has_value());
}

// A stored block whose data or compression-header length exceeds the room it is read
// into gives status 16; nothing is read and the file is left as it was.
TEST_F(Regular, StoredLengthsLongerThanTheirRoom) {
    open();
    ASSERT_EQ(store("/A/B/C//1HOUR/U/", "01JAN2000", "0100", {1, 2}), 0);
    ASSERT_EQ(store_x(t, "/A/B/C//1HOUR/K/", "0100", std::vector<float>(744, 5.0f), {}, {}, 0, 1), 0);
    qc::Image img = image();
    struct Patch {
        const char* what;
        std::string path;
        int field;  // word of the information block after the pathname words
        int32_t value;
    } patches[] = {{"uncompressed data", "/A/B/C/01JAN2000/1HOUR/U/", 7, 250001},
                   {"compressed data", "/A/B/C/01JAN2000/1HOUR/K/", 7, 250001},
                   {"compression header", "/A/B/C/01JAN2000/1HOUR/K/", 24, 301}};
    for (const Patch& pt : patches) {
        SCOPED_TRACE(pt.what);
        qc::Image patched = img;
        const auto e = qc::find_live(patched, pt.path);
        ASSERT_TRUE(e.has_value());
        const int32_t w = qc::words_of(static_cast<int32_t>(pt.path.size()));
        qf::put_word(patched, e->info + w + pt.field - 1, pt.value);
        qf::write_bytes(file, patched);
        open();
        const std::string series = pt.path.substr(0, 7) + "/1HOUR/" + pt.path.substr(pt.path.size() - 2, 1) + "/";
        EXPECT_EQ(store(series, "01JAN2000", "0300", {3}), 16);
        q::zclose(t);
        EXPECT_TRUE(qf::read_bytes(file) == patched) << "the file changed";
    }
}

// A file of the other byte order: double values and texts of the header as a file of that
// order holds them.
TEST_F(Regular, OtherByteOrderFile) {
    qf::ImageSpec spec;
    spec.big_endian = true;
    qf::write_bytes(file, qf::build_image(spec));
    open();
    ASSERT_EQ(t[static_cast<std::size_t>(q::ft::swap - 1)], 1);
    ASSERT_EQ(store_d(t, "/A/B/C//1HOUR/D/", "0100", {1.25, 1e10 + 0.5}, {}), 0);
    ASSERT_EQ(store("/A/B/C//1HOUR/D/", "01JAN2000", "0300", {3.5f}), 0);  // read, merged, rewritten
    ASSERT_EQ(store("/A/B/C//1HOUR/S/", "01JAN2000", "0100", {1.5f, 2.5f}), 0);
    const qc::Image img = image();
    qc::big_endian = true;
    const qs::Block d = block(img, "/A/B/C/01JAN2000/1HOUR/D/");
    EXPECT_EQ(d.info.type, 105);
    EXPECT_EQ(d.values[0], 1.25);
    EXPECT_EQ(d.values[1], 1e10 + 0.5);
    EXPECT_EQ(d.values[2], 3.5);
    EXPECT_EQ(d.values[3], miss);
    EXPECT_EQ(d.units, "CFS     ");
    EXPECT_EQ(d.type, "INST-VAL");
    const qs::Block s1 = block(img, "/A/B/C/01JAN2000/1HOUR/S/");
    EXPECT_EQ(s1.values[1], 2.5);
}


// A D part "TS-..." stores one time-pattern record of type 101 whatever the start date;
// an E part "~1HOUR" is stored as "1HOUR".
TEST_F(Regular, TimePatternsAndPseudoRegularEParts) {
    open();
    ASSERT_EQ(store("/A/B/C/TS-PATTERN/1HOUR/F/", "17MAR1977", "1300", {1, 2, 3}), 0);
    ASSERT_EQ(store("/A/B/C//~1hour/F/", "01JAN2000", "0100", {4}), 0);
    const qc::Image img = image();
    const auto e = qc::find_live(img, "/A/B/C/TS-PATTERN/1HOUR/F/");
    ASSERT_TRUE(e.has_value());
    const qc::Info i = qc::info_at(img, e->info);
    EXPECT_EQ(i.type, 101);
    EXPECT_EQ(i.ihead_len, 5);
    EXPECT_EQ(qc::word(img, i.ihead_addr), 0);
    EXPECT_EQ(qf::text_at(img, i.ihead_addr + 1, 8), "CFS     ");
    EXPECT_EQ(qf::text_at(img, i.ihead_addr + 3, 8), "INST-VAL");
    const auto d = qc::words_from(img, i.data_addr, i.data_len);
    ASSERT_EQ(d.size(), 3u);
    EXPECT_EQ(std::bit_cast<float>(d[2]), 3.0f);
    EXPECT_EQ(block(img, "/A/B/C/01JAN2000/1HOUR/F/").values[0], 4.0);
}

}  // namespace
