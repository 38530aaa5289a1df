// Irregular-interval series: blocks by calendar span, merge and replace modes with the
// window markers, block growth, precision and flag changes, refused calls, and damaged
// stored blocks; every block is read back through the test's decoder of the record layout.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "qvx/store_irregular.h"
#include "qvx/store_layout.h"
#include "qvx/store_open.h"
#include "qvx/store_params.h"
#include "qvx/time_offsets.h"
#include "services/calendar.h"
#include "services/clock.h"
#include "qvxdump/store_decode.h"
#include "store_test_files.h"
#include "test_util.h"
#include "store_test_fixture.h"

namespace q = wep::qvx;
namespace qf = wep::test::qvxfile;
namespace qc = wep::qvxdecode::cat;
namespace qs = wep::qvxdecode::series;

namespace {

const std::string series = "/BASIN/LOC 1/SED CONC//IR-MONTH/RUN/";
std::string block(const std::string& date, const std::string& e = "IR-MONTH") {
    return "/BASIN/LOC 1/SED CONC/" + date + "/" + e + "/RUN/";
}
const int32_t jan1 = wep::iymdjl(2000, 1, 1);

struct Irregular : qf::StoreTest {
    wep::test::CaptureOutput out;
    std::string file;
    Irregular() {
        file = dir.file("irr.qvx");
        q::zset("MLEV", "", 1);
    }
    ~Irregular() override {
        qc::big_endian = false;
        q::zset("QPRO", "OFF", 0);
    }
    void open() {
        int32_t status = 99;
        q::zopen(t, file, status);
        ASSERT_EQ(status, 0);
    }
    qc::Image image() {
        q::zclose(t);
        return qf::read_bytes(file);
    }
    int32_t store(const std::vector<int32_t>& times, const std::vector<double>& v, int32_t insert,
                  const std::string& p = series, const std::vector<int32_t>* flags = nullptr) {
        int32_t status = 99;
        const std::vector<int32_t> uh = {42};
        q::zsitsxd(t, p, times, v, static_cast<int32_t>(times.size()), jan1, flags ? *flags : std::vector<int32_t>{},
                   flags != nullptr, "MG/L", "INST-VAL", uh, 1, insert, status);
        return status;
    }
    static std::vector<int32_t> times_of(const qs::IrBlock& b) {
        std::vector<int32_t> v;
        for (const auto& p : b.points) v.push_back(p.time);
        return v;
    }
};

// Three points on 5 and 6 January and 9 February 2000: two blocks of 200 slots.
TEST_F(Irregular, MonthBlocks) {
    open();
    const std::vector<int32_t> times = {4 * 1440 + 600, 5 * 1440 + 30, 39 * 1440 + 1440};
    ASSERT_EQ(store(times, {1.5, 2.5, 3.5}, 0), 0);
    const auto img = image();
    const auto a = qs::ir_block(img, block("01JAN2000"));
    const auto b = qs::ir_block(img, block("01FEB2000"));
    ASSERT_TRUE(a.found);
    ASSERT_TRUE(b.found);
    EXPECT_EQ(a.info.type, 115);
    EXPECT_EQ(a.info.ihead_len, 28);
    EXPECT_EQ(a.info.chead_len, 0);
    EXPECT_EQ(a.info.uhead_len, 1);
    EXPECT_EQ(a.info.data_len, 600);
    EXPECT_EQ(a.info.logical, 2);
    EXPECT_EQ(a.size, 200);
    EXPECT_EQ(a.count, 2);
    EXPECT_EQ(a.first_day, jan1);
    EXPECT_EQ(a.last_time, 5 * 1440 + 30);
    EXPECT_EQ(a.interval, 0);
    EXPECT_EQ(a.units, "MG/L    ");
    EXPECT_EQ(a.type, "INST-VAL");
    EXPECT_EQ(a.zone, -1);
    for (int w = 17; w <= 28; ++w) EXPECT_EQ(a.header[static_cast<std::size_t>(w - 1)], 0) << w;
    EXPECT_EQ(a.points, (std::vector<qs::IrPoint>{{4 * 1440 + 600, 1.5, 0}, {5 * 1440 + 30, 2.5, 0}}));
    EXPECT_TRUE(a.spare_zero);
    EXPECT_EQ(b.first_day, jan1 + 31);
    EXPECT_EQ(b.points, (std::vector<qs::IrPoint>{{9 * 1440, 3.5, 0}}));  // 2400 of 9 February
    EXPECT_EQ(b.size, 200);
    EXPECT_TRUE(b.spare_zero);
}

// 2400 on 31 January is the January block's last minute; 0001 on 1 February the February block's first.
TEST_F(Irregular, BlockBoundary) {
    open();
    ASSERT_EQ(store({31 * 1440, 31 * 1440 + 1}, {7, 8}, 0), 0);
    const auto img = image();
    EXPECT_EQ(times_of(qs::ir_block(img, block("01JAN2000"))), (std::vector<int32_t>{31 * 1440}));
    EXPECT_EQ(times_of(qs::ir_block(img, block("01FEB2000"))), (std::vector<int32_t>{1}));
}

// Merge mode: an equal time replaces, a time between two stored points is inserted.
TEST_F(Irregular, MergeMode) {
    open();
    ASSERT_EQ(store({10, 20, 30}, {1, 2, 3}, 0), 0);
    ASSERT_EQ(store({15, 20, 40}, {5, 6, 7}, 0), 0);
    const auto b = qs::ir_block(image(), block("01JAN2000"));
    EXPECT_EQ(b.points, (std::vector<qs::IrPoint>{{10, 1, 0}, {15, 5, 0}, {20, 6, 0}, {30, 3, 0}, {40, 7, 0}}));
    EXPECT_EQ(b.last_time, 40);
}

// Replace mode: the window of the new points, with and without markers.
TEST_F(Irregular, ReplaceMode) {
    struct Case {
        const char* what;
        std::vector<int32_t> times;
        std::vector<double> values;
        std::vector<int32_t> want;
    } cases[] = {{"window 10..30", {10, 20, 30}, {1, 2, 3}, {5, 10, 20, 30, 35}},
                 {"markers at 12 and 28", {12, 28}, {-902.0, -902.0}, {5, 35}},
                 {"marker then points", {12, 20, 40}, {-902.0, 2, 3}, {5, 20, 40}},
                 {"appended after the last", {50, 60}, {1, 2}, {5, 15, 25, 35, 50, 60}},
                 {"from before the first", {1, 40}, {1, 2}, {1, 40}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::remove(file.c_str());
        open();
        ASSERT_EQ(store({5, 15, 25, 35}, {9, 9, 9, 9}, 0), 0);
        ASSERT_EQ(store(c.times, c.values, 1), 0);
        const auto b = qs::ir_block(image(), block("01JAN2000"));
        EXPECT_EQ(times_of(b), c.want);
        for (const auto& p : b.points) EXPECT_NE(p.value, -902.0);
        EXPECT_TRUE(b.spare_zero);
    }
}

// Replace mode over a whole block with no new point in it deletes the block's record;
// in merge mode a -902 inside the call is a value like any other.
TEST_F(Irregular, ReplaceDeletesEmptyBlockAndMergeKeepsInnerMarker) {
    open();
    ASSERT_EQ(store({10, 31 * 1440 + 10, 60 * 1440 + 10}, {1, 2, 3}, 0), 0);
    ASSERT_EQ(store({20, 60 * 1440 + 20}, {4, 5}, 1), 0);
    auto img = image();
    EXPECT_TRUE(qs::ir_block(img, block("01JAN2000")).found);
    EXPECT_FALSE(qs::ir_block(img, block("01FEB2000")).found);
    EXPECT_EQ(times_of(qs::ir_block(img, block("01MAR2000"))), (std::vector<int32_t>{20}));
    open();
    ASSERT_EQ(store({100, 200, 300}, {1, -902.0, 3}, 0), 0);
    const auto b = qs::ir_block(image(), block("01JAN2000"));
    ASSERT_EQ(b.count, 5);  // 10 and 20 of the replace, then 100, 200, 300
    EXPECT_EQ(b.points[3], (qs::IrPoint{200, -902.0, 0}));
}

// The 201st point grows the block to 300 slots; a rebuild with fewer points shrinks it.
TEST_F(Irregular, BlockGrowth) {
    open();
    std::vector<int32_t> times;
    std::vector<double> v;
    for (int i = 1; i <= 201; ++i) {
        times.push_back(i);
        v.push_back(i * 0.5);
    }
    ASSERT_EQ(store(times, v, 0), 0);
    auto b = qs::ir_block(image(), block("01JAN2000"));
    EXPECT_EQ(b.size, 300);
    EXPECT_EQ(b.count, 201);
    EXPECT_EQ(b.info.data_len, 900);
    EXPECT_EQ(b.points[200], (qs::IrPoint{201, 100.5, 0}));
    EXPECT_TRUE(b.spare_zero);
    EXPECT_EQ(q::irregular_block_size(300, 200, 100), 400);
    open();
    ASSERT_EQ(store({1, 500}, {1, 2}, 1), 0);
    b = qs::ir_block(image(), block("01JAN2000"));
    EXPECT_EQ(b.size, 200);
    EXPECT_EQ(times_of(b), (std::vector<int32_t>{1, 500}));
    EXPECT_TRUE(b.spare_zero);
}

// Refused calls store nothing.
TEST_F(Irregular, RefusedCalls) {
    open();
    const int32_t eof = t[static_cast<std::size_t>(q::pm::eof - 1)];
    EXPECT_EQ(store({10, 20, 15}, {1, 2, 3}, 0), 30);
    EXPECT_EQ(store({}, {}, 0), 4);
    EXPECT_EQ(store({10}, {1}, 0, "/A/B/C//1HOUR/F/"), 24);
    EXPECT_EQ(store({10}, {1}, 0, "NOT A PATHNAME"), 24);
    // More than 3 coordinates, and fewer values than points.
    const std::vector<int32_t> tm = {10};
    const std::vector<double> dv = {1};
    const std::vector<double> coords = {1, 2, 3, 4};
    int32_t status = 0;
    q::zsitsi(t, series, tm, {}, dv, true, 1, jan1, {}, false, "U", "T", {}, 0, coords, 4, {}, 0, 0, status);
    EXPECT_EQ(status, 22);
    q::zsitsi(t, series, tm, {}, dv, true, 2, jan1, {}, false, "U", "T", {}, 0, {}, 0, {}, 0, 0, status);
    EXPECT_EQ(status, 22);
    EXPECT_EQ(t[static_cast<std::size_t>(q::pm::eof - 1)], eof);
    EXPECT_EQ(qc::nrec(image()), 0);
}

// Coordinates and descriptors in header words 17-28.
TEST_F(Irregular, Coordinates) {
    open();
    const std::vector<int32_t> tm = {10};
    const std::vector<double> dv = {1};
    const std::vector<double> coords = {1.25, -2.5, 3.75};
    const std::vector<int32_t> desc = {4, 5};
    int32_t status = 99;
    q::zsitsi(t, series, tm, {}, dv, true, 1, jan1, {}, false, "U", "T", {}, 0, coords, 3, desc, 2, 0, status);
    ASSERT_EQ(status, 0);
    const auto img = image();
    const auto b = qs::ir_block(img, block("01JAN2000"));
    for (int c = 0; c < 3; ++c) EXPECT_EQ(qs::double_at(img, b.info.ihead_addr + 16 + 2 * c), coords[static_cast<std::size_t>(c)]);
    EXPECT_EQ(b.header[22], 4);
    EXPECT_EQ(b.header[23], 5);
    EXPECT_EQ(b.header[24], 0);
}

// A pseudo-regular E part stores irregular month blocks with its interval in word 5.
TEST_F(Irregular, PseudoRegular) {
    open();
    ASSERT_EQ(store({15, 30}, {1, 2}, 0, "/BASIN/LOC 1/SED CONC//~15MIN/RUN/"), 0);
    const auto b = qs::ir_block(image(), block("01JAN2000"));
    ASSERT_TRUE(b.found);
    EXPECT_EQ(b.interval, 15);
}

// Single values over a double block: the stored values become single, type 110.
TEST_F(Irregular, PrecisionChange) {
    open();
    ASSERT_EQ(store({10, 30}, {1.1, 3.3}, 0), 0);
    const std::vector<int32_t> tm = {20};
    const std::vector<float> fv = {2.2f};
    int32_t status = 99;
    q::zsitsx(t, series, tm, fv, 1, jan1, {}, false, "MG/L", "INST-VAL", {}, 0, 0, status);
    ASSERT_EQ(status, 0);
    const auto b = qs::ir_block(image(), block("01JAN2000"));
    EXPECT_EQ(b.info.type, 110);
    EXPECT_EQ(b.words_per_point, 2);
    EXPECT_EQ(b.size, 200);
    EXPECT_TRUE(b.spare_zero);
    EXPECT_EQ(b.points, (std::vector<qs::IrPoint>{{10, static_cast<double>(1.1f), 0},
                                                  {20, static_cast<double>(2.2f), 0},
                                                  {30, static_cast<double>(3.3f), 0}}));
}

// Flags: four words a point; with quality protection a protected stored point is kept
// against an unprotected new one.
TEST_F(Irregular, FlagsAndProtection) {
    open();
    const auto pflag = static_cast<int32_t>(0x80000000u);  // the protection bit, bit 32 of a flag
    ASSERT_TRUE(q::ztstqp(pflag | 3));
    ASSERT_FALSE(q::ztstqp(5));
    const std::vector<int32_t> f1 = {3, pflag | 3};
    ASSERT_EQ(store({10, 20}, {1, 2}, 0, series, &f1), 0);
    q::zset("QPRO", "ON", 0);
    const std::vector<int32_t> f2 = {5, 5, 5};
    ASSERT_EQ(store({10, 15, 20}, {7, 8, 9}, 0, series, &f2), 0);
    const auto b = qs::ir_block(image(), block("01JAN2000"));
    EXPECT_EQ(b.words_per_point, 4);
    EXPECT_EQ(b.info.data_len, 800);
    EXPECT_EQ(b.points, (std::vector<qs::IrPoint>{{10, 7, 5}, {15, 8, 5}, {20, 2, pflag | 3}}));
}

// Replace mode with quality protection: a protected stored point inside the window stays
// (a new point of its time is not stored) unless the new flag is protected too.
TEST_F(Irregular, ReplaceKeepsProtectedPoints) {
    open();
    const auto pflag = static_cast<int32_t>(0x80000000u);
    const std::vector<int32_t> f1 = {1, pflag | 1, pflag | 2, 1};
    ASSERT_EQ(store({5, 15, 25, 35}, {1, 2, 3, 4}, 0, series, &f1), 0);
    q::zset("QPRO", "ON", 0);
    const std::vector<int32_t> f2 = {7, 7, pflag | 7};
    ASSERT_EQ(store({10, 15, 25}, {8, 9, 10}, 1, series, &f2), 0);
    const auto b = qs::ir_block(image(), block("01JAN2000"));
    EXPECT_EQ(b.points, (std::vector<qs::IrPoint>{{5, 1, 1}, {10, 8, 7}, {15, 2, pflag | 1}, {25, 10, pflag | 7},
                                                  {35, 4, 1}}));
}

// Damaged stored blocks: a count beyond the block's data, or a data length beyond the work
// buffer, gives status 16 and nothing is read or written.
TEST_F(Irregular, DamagedStoredBlock) {
    for (int which = 0; which < 2; ++which) {
        SCOPED_TRACE(which);
        std::remove(file.c_str());
        open();
        ASSERT_EQ(store({10, 20}, {1, 2}, 0), 0);
        auto img = image();
        const auto e = qc::find_live(img, block("01JAN2000"));
        const auto info = qc::info_at(img, e->info);
        if (which == 0) {
            qf::put_word(img, info.ihead_addr + 1, 5000);  // 5000 points in 600 words
        } else {
            const int32_t w = qc::words_of(info.length);
            qf::put_word(img, e->info + w + 6, 600000);  // information-block word w+7: data length
        }
        qf::write_bytes(file, img);
        open();
        EXPECT_EQ(store({15}, {3}, 0), 16);
        q::zclose(t);
        EXPECT_EQ(qf::read_bytes(file), img);
    }
}

// A file of the other byte order: doubles stored most significant byte first.
TEST_F(Irregular, OtherByteOrderFile) {
    qf::ImageSpec spec;
    spec.big_endian = true;
    spec.version = "6-YA";
    qf::write_bytes(file, qf::build_image(spec));
    open();
    ASSERT_EQ(store({10, 20}, {1.125, -2.75}, 0), 0);
    ASSERT_EQ(store({15}, {3.5}, 0), 0);
    const auto img = image();
    qc::big_endian = true;
    const auto b = qs::ir_block(img, block("01JAN2000"));
    EXPECT_EQ(b.units, "MG/L    ");
    EXPECT_EQ(b.points, (std::vector<qs::IrPoint>{{10, 1.125, 0}, {15, 3.5, 0}, {20, -2.75, 0}}));
}

// A time pattern (D part "TS-"): one record of type 111 under the pathname with every
// point, times from 0000 of the first block's first day, double values stored narrowed to
// single precision; then the dated blocks as for any series. Truth: the header and point
// layout of the pattern record, times counted by hand from the base day.
TEST_F(Irregular, TimePatternRecord) {
    open();
    const std::string pattern = "/BASIN/LOC 1/SED CONC/TS-PATTERN/IR-MONTH/RUN/";
    const int32_t base = jan1 + 3;  // times given from 4 January
    const std::vector<int32_t> times = {1 * 1440 + 600, 2 * 1440 + 30, 36 * 1440 + 1440};
    const std::vector<double> v = {1.5, 1.0 / 3.0, -2.25};
    int32_t status = 99;
    const std::vector<int32_t> uh = {42, 43};
    q::zsitsxd(t, pattern, times, v, 3, base, {}, false, "MG/L", "INST-VAL", uh, 2, 0, status);
    ASSERT_EQ(status, 0);
    const auto img = image();
    const auto e = qc::find_live(img, pattern);
    ASSERT_TRUE(e.has_value());
    const qc::Info info = qc::info_at(img, e->info);
    EXPECT_EQ(info.type, 111);
    EXPECT_EQ(info.logical, 3);
    EXPECT_EQ(info.quality, 0);
    ASSERT_EQ(info.ihead_len, 28);
    const auto head = qc::words_from(img, info.ihead_addr, 28);
    const int32_t rel0 = 3 * 1440 + times[0];  // minutes from 0000 of 1 January
    const int32_t rel2 = 3 * 1440 + times[2];
    EXPECT_EQ(head[0], 3);
    EXPECT_EQ(head[1], 3);
    EXPECT_EQ(head[2], jan1);
    EXPECT_EQ(head[3], rel2);
    EXPECT_EQ(head[4], 0);
    EXPECT_EQ(qf::text_at(img, info.ihead_addr + 5, 8), "MG/L    ");
    EXPECT_EQ(qf::text_at(img, info.ihead_addr + 7, 8), "INST-VAL");
    EXPECT_EQ(head[9], -1);
    EXPECT_EQ(qc::words_from(img, info.uhead_addr, info.uhead_len), uh);
    ASSERT_EQ(info.data_len, 6);
    const auto data = qc::words_from(img, info.data_addr, 6);
    EXPECT_EQ(data[0], rel0);
    EXPECT_EQ(data[2], 3 * 1440 + times[1]);
    EXPECT_EQ(data[4], rel2);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(qs::single_at(img, info.data_addr + 2 * static_cast<int32_t>(i) + 1),
                                                  static_cast<float>(v[i])) << i;
    // The dated blocks hold the points as well.
    const auto a = qs::ir_block(img, block("01JAN2000"));
    const auto b = qs::ir_block(img, block("01FEB2000"));
    ASSERT_TRUE(a.found);
    ASSERT_TRUE(b.found);
    EXPECT_EQ(times_of(a), (std::vector<int32_t>{rel0, 3 * 1440 + times[1]}));
    EXPECT_EQ(a.points[1].value, 1.0 / 3.0);
    EXPECT_EQ(times_of(b), (std::vector<int32_t>{rel2 - 31 * 1440}));
}

// A pattern of 250,000 points or more does not fit the work buffer: status 21, nothing stored.
TEST_F(Irregular, TimePatternTooLong) {
    open();
    const int32_t eof = t[static_cast<std::size_t>(q::pm::eof - 1)];
    std::vector<int32_t> times(250000);
    for (std::size_t i = 0; i < times.size(); ++i) times[i] = static_cast<int32_t>(i);
    const std::vector<double> v(times.size(), 1.0);
    EXPECT_EQ(store(times, v, 0, "/A/B/C/TS-X/IR-CENTURY/F/"), 21);
    EXPECT_NE(out.text().find("Buffer size not large enough"), std::string::npos);
    EXPECT_EQ(t[static_cast<std::size_t>(q::pm::eof - 1)], eof);
}

// At message level 9 the entry, the first 25 points, the block reads and the points stored
// are traced.
TEST_F(Irregular, TracesAtLevel9) {
    open();
    std::vector<int32_t> times;
    std::vector<double> v;
    for (int i = 0; i < 30; ++i) {
        times.push_back(60 * (i + 1));
        v.push_back(i);
    }
    q::zset("MLEV", "", 9);
    out.clear();
    ASSERT_EQ(store(times, v, 0), 0);
    q::zset("MLEV", "", 1);
    const std::string text = out.text();
    EXPECT_NE(text.find(" -----QVX--- ZSITS:  Enter;  Pathname: " + series), std::string::npos);
    EXPECT_NE(text.find(" Number of points:      30"), std::string::npos);
    int points = 0;
    for (std::size_t pos = text.find("\n Point"); pos != std::string::npos; pos = text.find("\n Point", pos + 1)) ++points;
    EXPECT_EQ(points, 25);
    EXPECT_NE(text.find(" -----QVX--- ZSITS:  Block read: " + block("01JAN2000") + ";  not found"), std::string::npos);
    EXPECT_NE(text.find(" -----QVX--- ZSITS:  Block stored;  Points:      30"), std::string::npos);
    // Below level 9 nothing of it.
    out.clear();
    ASSERT_EQ(store(times, v, 0), 0);
    EXPECT_EQ(out.text().find("ZSITS:  Enter"), std::string::npos);
}

}  // namespace
