// Paired-data readers (zrpdi, zrpd, zgtpfd) and the byte-order check of double paired data
// (zckpdd, the inquiry "CPDD"): records written by the library and by the test-side writer
// of the record layout (in both byte orders) are read back field by field; the caller's
// arrays are never written past the room given; word-exchanged double records are found
// and repaired, and nothing else in the file changes.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "qvx/store_inquiry.h"
#include "qvx/store_layout.h"
#include "qvx/store_open.h"
#include "qvx/store_paired.h"
#include "qvx/store_params.h"
#include "qvx/store_regular.h"
#include "qvxdump/store_decode.h"
#include "store_test_files.h"
#include "store_test_fixture.h"
#include "store_test_records.h"
#include "test_util.h"

namespace q = wep::qvx;
namespace qf = wep::test::qvxfile;
namespace qc = wep::qvxdecode::cat;
namespace qs = wep::qvxdecode::series;

namespace paired_read_test {

const std::string path = "/RIVER/REACH 1/STAGE-FLOW///RATING/";

struct PairedReader : qf::StoreTest {
    wep::test::CaptureOutput out;
    std::string file;
    PairedReader() {
        file = dir.file("pdr.qvx");
        q::zset("MLEV", "", 1);
    }
    ~PairedReader() override { qc::big_endian = false; }
    void open() {
        int32_t status = 99;
        q::zopen(t, file, status);
        ASSERT_EQ(status, 0);
    }
    // NORD ordinates 1..NORD, curve c value 10*c + i + 0.25 (exact in single precision).
    static std::vector<double> columns(int nord, int ncurve) {
        std::vector<double> v;
        for (int c = 0; c <= ncurve; ++c)
            for (int i = 1; i <= nord; ++i) v.push_back(c == 0 ? i : 10.0 * c + i + 0.25);
        return v;
    }
};

// What the library writes, the library reads back: counts, axis code and texts, labels
// (short and long), user header and values, single and double, each in both precisions.
TEST_F(PairedReader, LibraryRoundTrip) {
    struct Case {
        const char* what;
        bool dbl;
        std::vector<std::string> labels;
        bool label_switch;
    } cases[] = {{"single, no labels", false, {}, false},
                 {"single, short labels", false, {"UPPER", "LOWER CURVE"}, true},
                 {"double, long labels", true, {"A LABEL OF MORE THAN TWELVE", "B"}, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::remove(file.c_str());
        open();
        const auto v = columns(5, 2);
        std::vector<float> f(v.begin(), v.end());
        std::vector<int32_t> uh = {7, 8, 9};
        int32_t status = 99;
        q::zspdi(t, path, 5, 2, 2, "FEET", "UNT", "CFS", "LINEAR", f, v, c.dbl, c.labels, c.label_switch, uh, 3, 0,
                 status);
        ASSERT_EQ(status, 0);
        q::zclose(t);
        open();
        for (bool want_double : {false, true}) {
            SCOPED_TRACE(want_double ? "read as double" : "read as single");
            q::PairedRead r;
            std::vector<float> rf(20, -1.0f);
            std::vector<double> rd(20, -1.0);
            std::vector<std::string> labels(3, "?");
            std::vector<int32_t> ruh(5, -7);
            q::zrpdi(t, path, r, rf, rd, want_double, 20, labels, 3, ruh, 5, status);
            ASSERT_EQ(status, 0);
            EXPECT_EQ(r.nord, 5);
            EXPECT_EQ(r.ncurve, 2);
            EXPECT_EQ(r.ihoriz, 2);
            EXPECT_EQ(r.x_units, "FEET");
            EXPECT_EQ(r.x_type, "UNT");
            EXPECT_EQ(r.y_units, "CFS");
            EXPECT_EQ(r.y_type, "LINEAR");
            EXPECT_EQ(r.labels, c.label_switch);
            EXPECT_EQ(r.nvals, 15);
            EXPECT_EQ(r.nuhead, 3);
            EXPECT_EQ(std::vector<int32_t>(ruh.begin(), ruh.begin() + 3), uh);
            EXPECT_EQ(ruh[3], -7);
            for (std::size_t i = 0; i < 15; ++i) {
                if (want_double) {
                    EXPECT_EQ(rd[i], v[i]) << i;
                }
                else EXPECT_EQ(rf[i], static_cast<float>(v[i])) << i;
            }
            EXPECT_EQ(want_double ? rd[15] : static_cast<double>(rf[15]), -1.0);  // nothing past the values
            if (c.label_switch) {
                EXPECT_EQ(labels[0], c.labels[0]);
                EXPECT_EQ(labels[1], c.labels[1]);
            } else {
                EXPECT_EQ(labels[0], "?");
            }
            EXPECT_EQ(labels[2], "?");
        }
        q::zclose(t);
    }
}

// A file written by the test-side writer, in both byte orders: a double record with labels
// and a user header, and a single record without labels.
TEST_F(PairedReader, FileOfTheTestSideWriter) {
    for (bool be : {false, true}) {
        SCOPED_TRACE(be ? "big-endian file" : "little-endian file");
        qf::ImageSpec spec;
        spec.big_endian = be;
        spec.version = "6-YA";  // doubles of a big-endian file stored most significant byte first
        qf::ImageWriter wr(spec);
        const std::vector<double> v = {0.5, 1.5, 2.5, 1.0e-3, 2.0e5, -3.25};  // NORD 3, NCURVE 1
        qf::RecordSpec rec;
        rec.path = "/A/B/DOUBLE RATING///C/";
        rec.type = 205;
        rec.ihead.assign(11 + 3, 0);
        rec.ihead[0] = 3;
        rec.ihead[1] = 1;
        rec.ihead[2] = 1;
        rec.uhead = {41, 42};
        rec.data.assign(12, 0);
        const qf::RecordAreas a = wr.add(rec);
        auto& img = wr.image();
        qf::put_text(img, a.ihead + 3, "FT", 8);
        qf::put_text(img, a.ihead + 5, "STAGE", 8);
        qf::put_text(img, a.ihead + 7, "CFS", 8);
        qf::put_text(img, a.ihead + 9, "FLOW", 8);
        qf::put_text(img, a.ihead + 11, "CURVE ONE", 12);
        for (std::size_t i = 0; i < v.size(); ++i) qf::put_double(img, a.data + 2 * static_cast<int32_t>(i), v[i], be);
        qf::RecordSpec single;
        single.path = "/A/B/SINGLE///C/";
        single.type = 200;
        single.ihead = {2, 2, 2, 0, 0, 0, 0, 0, 0, 0, 0};
        for (float x : {1.0f, 2.0f, 10.5f, 20.5f, 100.25f, 200.25f}) single.data.push_back(qf::float_bits(x));
        const qf::RecordAreas b = wr.add(single);
        qf::put_text(img, b.ihead + 3, "M", 8);
        qf::put_text(img, b.ihead + 5, "", 8);
        qf::put_text(img, b.ihead + 7, "M3/S", 8);
        qf::put_text(img, b.ihead + 9, "", 8);
        qf::write_bytes(file, wr.finish());

        open();
        ASSERT_EQ(t[static_cast<std::size_t>(q::ft::swap - 1)], be ? 1 : 0);
        q::PairedRead r;
        std::vector<double> rd(6, 0.0);
        std::vector<std::string> labels(1);
        std::vector<int32_t> uh(2, 0);
        int32_t status = 99;
        q::zrpdi(t, rec.path, r, {}, rd, true, 6, labels, 1, uh, 2, status);
        ASSERT_EQ(status, 0);
        EXPECT_EQ(r.nord, 3);
        EXPECT_EQ(r.ncurve, 1);
        EXPECT_EQ(r.x_units, "FT");
        EXPECT_EQ(r.x_type, "STAGE");
        EXPECT_EQ(r.y_units, "CFS");
        EXPECT_EQ(r.y_type, "FLOW");
        EXPECT_TRUE(r.labels);
        EXPECT_EQ(labels[0], "CURVE ONE");
        EXPECT_EQ(uh, (std::vector<int32_t>{41, 42}));
        EXPECT_EQ(rd, v);

        std::vector<float> rf(6, 0.0f);
        std::vector<std::string> none;
        q::zrpd(t, single.path, r, rf, 6, none, 0, {}, 0, status);
        ASSERT_EQ(status, 0);
        EXPECT_EQ(r.ihoriz, 2);
        EXPECT_FALSE(r.labels);
        EXPECT_EQ(r.x_units, "M");
        EXPECT_EQ(r.x_type, "");
        EXPECT_EQ(r.y_units, "M3/S");
        EXPECT_EQ(rf, (std::vector<float>{1.0f, 2.0f, 10.5f, 20.5f, 100.25f, 200.25f}));

        // The profile form: the number of labels.
        int32_t nord = 0, ncurve = 0, ihoriz = 0, nlabels = -1;
        std::string xu, yu, xt, yt;
        std::vector<std::string> pl(2);
        std::vector<float> pv(6, 0.0f);
        q::zgtpfd(t, rec.path + "TAIL", static_cast<int32_t>(rec.path.size()), 6, nord, ncurve, ihoriz, xu, yu, xt, yt,
                  pl, nlabels, pv, status);
        ASSERT_EQ(status, 0);
        EXPECT_EQ(nlabels, 1);
        EXPECT_EQ(xu, "FT");
        EXPECT_EQ(yu, "CFS");
        EXPECT_EQ(xt, "STAGE");
        EXPECT_EQ(yt, "FLOW");
        for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(pv[i], static_cast<float>(v[i])) << i;
        q::zgtpfd(t, single.path, static_cast<int32_t>(single.path.size()), 6, nord, ncurve, ihoriz, xu, yu, xt, yt,
                  pl, nlabels, pv, status);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(nlabels, 0);
        q::zclose(t);
    }
}

// Refusals and short arrays: a missing record, a record of another kind, a header that
// promises more values than the record holds, and arrays shorter than the record (what
// fits is returned, nothing past the room is written, whatever room the caller claims).
TEST_F(PairedReader, RefusalsAndShortArrays) {
    qf::ImageSpec spec;
    qf::ImageWriter wr(spec);
    qf::RecordSpec bad;
    bad.path = "/A/B/DAMAGED///C/";
    bad.type = 200;
    bad.ihead = {4, 3, 1, 0, 0, 0, 0, 0, 0, 0, 0};  // 16 values promised
    bad.data.assign(12, 0);
    wr.add(bad);
    qf::write_bytes(file, wr.finish());
    open();
    int32_t status = 99;
    const auto v = columns(4, 2);
    std::vector<float> f(v.begin(), v.end());
    q::zspd(t, path, 4, 2, 1, "FT", "", "CFS", "", f, std::vector<std::string>{"ONE", "TWO"}, true, {}, 0, 0, status);
    ASSERT_EQ(status, 0);
    q::zsrts(t, "/A/B/FLOW/01JAN2000/1HOUR/C/", "01JAN2000", "0100", 3, std::vector<float>{1, 2, 3}, "CFS",
             "INST-VAL", 0, status);
    ASSERT_EQ(status, 0);

    q::PairedRead r;
    std::vector<float> rf(12, -5.0f);
    std::vector<std::string> labels(2, "?");
    q::zrpd(t, "/NO/SUCH/RECORD///X/", r, rf, 12, labels, 2, {}, 0, status);
    EXPECT_EQ(status, -1);
    q::zrpd(t, "/A/B/FLOW/01JAN2000/1HOUR/C/", r, rf, 12, labels, 2, {}, 0, status);
    EXPECT_EQ(status, 20);
    EXPECT_NE(out.text().find(" ----QVX---ZRPD;  ERROR:  Record specified was not stored as Paired Data"),
              std::string::npos);
    q::zrpd(t, bad.path, r, rf, 12, labels, 2, {}, 0, status);
    EXPECT_EQ(status, 16);
    EXPECT_EQ(rf, std::vector<float>(12, -5.0f));

    // Room for 7 of the 12 values: status 1, the first 7 returned, the rest untouched.
    q::zrpd(t, path, r, rf, 7, labels, 2, {}, 0, status);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(r.nvals, 7);
    for (std::size_t i = 0; i < 12; ++i) EXPECT_EQ(rf[i], i < 7 ? f[i] : -5.0f) << i;
    // A claimed room larger than the array: cut to the array.
    std::vector<float> small(5, -5.0f);
    q::zrpd(t, path, r, small, 1000, labels, 2, {}, 0, status);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(r.nvals, 5);
    EXPECT_EQ(small, std::vector<float>(f.begin(), f.begin() + 5));
    // One label slot for two curves.
    std::vector<std::string> one(1, "?");
    std::vector<float> all(12, 0.0f);
    q::zrpd(t, path, r, all, 12, one, 5, {}, 0, status);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(one[0], "ONE");
    EXPECT_EQ(all, f);
    q::zclose(t);
}

// ---------------------------------------------------------------- byte-order check

struct ByteOrderCheck : PairedReader {
    const std::string good = "/A/B/GOOD DOUBLES///C/";
    const std::string wrong = "/A/B/EXCHANGED DOUBLES///C/";
    const std::string single = "/A/B/SINGLES///C/";
    std::vector<double> v = columns(4, 1);

    // A file of an older version (code 7866, below 7900) holding a sound double record, a
    // double record whose word pairs are exchanged (as an older writer of the other byte
    // order left them) and a single record.
    void make_older_file() {
        open();
        int32_t status = 99;
        std::vector<float> f(v.begin(), v.end());
        for (const std::string* p : {&good, &wrong})
            q::zspdi(t, *p, 4, 1, 1, "FT", "", "CFS", "", f, v, true, {}, false, {}, 0, 0, status);
        q::zspd(t, single, 4, 1, 1, "FT", "", "CFS", "", f, {}, false, {}, 0, 0, status);
        ASSERT_EQ(status, 0);
        q::zclose(t);
        auto img = qf::read_bytes(file);
        qf::put_text(img, 5, "6-NB", 4);
        const auto e = qc::find_live(img, wrong);
        ASSERT_TRUE(e.has_value());
        const qc::Info info = qc::info_at(img, e->info);
        for (int32_t k = 0; k + 1 < info.data_len; k += 2) {
            const int32_t w1 = qc::word(img, info.data_addr + k);
            const int32_t w2 = qc::word(img, info.data_addr + k + 1);
            qf::put_word(img, info.data_addr + k, w2);
            qf::put_word(img, info.data_addr + k + 1, w1);
        }
        qf::write_bytes(file, img);
    }
    std::vector<double> read_doubles(const std::string& p) {
        q::PairedRead r;
        std::vector<double> d(8, 0.0);
        std::vector<std::string> none;
        int32_t status = 99;
        q::zrpdi(t, p, r, {}, d, true, 8, none, 0, {}, 0, status);
        EXPECT_EQ(status, 0);
        return d;
    }
};

// Instruction 0 reports an older file; 1 and 2 count without writing; 3 repairs the
// exchanged record, marks the version "OA" and leaves every other word of the file as it was.
TEST_F(ByteOrderCheck, FindsAndRepairsExchangedDoubles) {
    make_older_file();
    q::zset("MLEV", "", 3);
    open();
    const auto before = qf::read_bytes(file);
    int32_t n = -1;
    int32_t status = -1;
    q::zckpdd(t, 0, n, status);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(n, 0);
    for (int32_t instruction : {1, 2}) {
        q::zckpdd(t, instruction, n, status);
        EXPECT_EQ(n, 1) << instruction;
        EXPECT_EQ(status, 3) << instruction;
    }
    EXPECT_NE(read_doubles(wrong), v);
    q::zclose(t);
    EXPECT_EQ(qf::read_bytes(file), before);

    open();
    out.clear();
    q::zckpdd(t, 3, n, status);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(status, 3);
    EXPECT_NE(out.text().find(" -----QVX--- ZCKPDD;  Updated Endian for Record: " + wrong), std::string::npos);
    EXPECT_EQ(read_doubles(wrong), v);
    EXPECT_EQ(read_doubles(good), v);
    std::string text(4, ' ');
    int32_t value = 0;
    q::zinqir(t, "FVER", text, value);
    EXPECT_EQ(text, "6-OA");
    q::zclose(t);

    // On disk: the version text and the repaired data changed, nothing else.
    const auto after = qf::read_bytes(file);
    ASSERT_EQ(after.size(), before.size());
    EXPECT_EQ(qf::text_at(after, 5, 4), "6-OA");
    const qc::Info info = qc::info_at(after, qc::find_live(after, wrong)->info);
    const int64_t d0 = qf::byte_of_address(info.data_addr);
    const int64_t d1 = qf::byte_of_address(info.data_addr + info.data_len - 1) + 4;
    for (std::size_t i = 0; i < after.size(); ++i) {
        const auto b = static_cast<int64_t>(i);
        const bool version = b >= 18 && b < 20;  // characters 3-4 of file word 5
        const bool repaired = b >= d0 && b < d1;
        const bool stamp = b >= 36 && b < 52;    // date and time of last write (file words 10-13)
        if (!version && !repaired && !stamp) {
            ASSERT_EQ(after[i], before[i]) << "byte " << i;
        }
    }

    // The file is now of the current form: instructions 1 and 3 do nothing.
    open();
    q::zckpdd(t, 3, n, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(n, 0);
    q::zclose(t);
}

// A read-only file may be checked but not repaired; the inquiry runs the check with its
// integer as the instruction; an information block whose data address or data length
// points outside the file is reported and skipped.
TEST_F(ByteOrderCheck, ReadOnlyInquiryAndDamagedBlock) {
    make_older_file();
    q::zset("READ", "ON", 0);
    open();
    int32_t n = -1;
    int32_t status = -1;
    q::zckpdd(t, 3, n, status);
    EXPECT_EQ(status, 30);
    EXPECT_NE(out.text().find(" -----QVX---ZCKPDD:  ERROR;  File has Read Access Only"), std::string::npos);
    std::string text(8, ' ');
    int32_t value = 2;
    q::zinqir(t, "CPDD", text, value);
    EXPECT_EQ(value, 1);
    value = 3;
    q::zinqir(t, "CPDD", text, value);
    EXPECT_EQ(value, -1);
    q::zclose(t);

    auto img = qf::read_bytes(file);
    const auto e = qc::find_live(img, good);
    const int32_t w = qc::words_of(static_cast<int32_t>(good.size()));
    const auto sound = img;
    qf::put_word(img, e->info + w + 5, qc::eof(img) + 5000);  // data address beyond the end
    qf::write_bytes(file, img);
    open();
    out.clear();
    q::zckpdd(t, 2, n, status);
    EXPECT_EQ(n, 1);
    EXPECT_NE(out.text().find(" -----QVX*** ZCKPDD;  Error: Data address out of Range"), std::string::npos);
    EXPECT_NE(out.text().find(" Pathname: " + good), std::string::npos);
    q::zclose(t);
    // A data length that would run past the end of the file.
    img = sound;
    qf::put_word(img, e->info + w + 6, 1 << 24);
    qf::write_bytes(file, img);
    open();
    out.clear();
    q::zckpdd(t, 2, n, status);
    EXPECT_EQ(n, 1);
    EXPECT_NE(out.text().find(" -----QVX*** ZCKPDD;  Error: Number of data values out of Range"), std::string::npos);
    q::zclose(t);
}

// An older file of the other byte order: doubles of such a file hold their words in the
// machine's order until the file is marked, and in the file's own order (most significant
// word first) after it. The check judges the records by the form the marked file will have:
// the record of the test-side writer, already in that form, is left alone; the one the
// library wrote before the mark is repaired; after the mark both read back as written.
TEST_F(ByteOrderCheck, OlderFileOfTheOtherByteOrder) {
    qf::ImageSpec spec;
    spec.big_endian = true;
    spec.version = "6-NB";  // version code 7866: doubles not yet exchanged
    qf::ImageWriter wr(spec);
    qf::RecordSpec rec;
    rec.path = good;
    rec.type = 205;
    rec.ihead.assign(11, 0);
    rec.ihead[0] = 4;
    rec.ihead[1] = 1;
    rec.ihead[2] = 1;
    rec.data.assign(16, 0);
    const qf::RecordAreas a = wr.add(rec);
    for (std::size_t i = 0; i < v.size(); ++i) qf::put_double(wr.image(), a.data + 2 * static_cast<int32_t>(i), v[i], true);
    qf::write_bytes(file, wr.finish());

    open();
    ASSERT_EQ(t[static_cast<std::size_t>(q::ft::swap - 1)], 1);
    ASSERT_EQ(t[static_cast<std::size_t>(q::ft::dswap - 1)], 0);
    int32_t status = 99;
    std::vector<float> f(v.begin(), v.end());
    q::zspdi(t, wrong, 4, 1, 1, "FT", "", "CFS", "", f, v, true, {}, false, {}, 0, 0, status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(read_doubles(wrong), v);  // the older form, read as it was written
    int32_t n = -1;
    q::zckpdd(t, 3, n, status);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(status, 3);
    q::zclose(t);

    open();
    EXPECT_EQ(t[static_cast<std::size_t>(q::ft::dswap - 1)], 1);
    EXPECT_EQ(read_doubles(good), v);
    EXPECT_EQ(read_doubles(wrong), v);
    q::zclose(t);
    // On disk both records now hold the 8 bytes of each value most significant first.
    qc::big_endian = true;
    const auto img = qf::read_bytes(file);
    for (const std::string* p : {&good, &wrong}) {
        const auto pd = qs::paired(img, *p);
        ASSERT_EQ(pd.values.size(), 8u) << *p;
        for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(pd.values[i], v[i]) << *p << " " << i;
    }
}

}  // namespace paired_read_test
