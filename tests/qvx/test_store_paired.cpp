// Paired-data records: the internal header with and without (long) labels, the value
// columns in single and double precision (also on a file of the other byte order), the
// refused counts, plans 10 and 11, and the profile form; every record is read back through
// the test's decoder of the record layout.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qvx/store_layout.h"
#include "qvx/store_open.h"
#include "qvx/store_paired.h"
#include "qvx/store_params.h"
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

const std::string path = "/RIVER/REACH 1/STAGE-FLOW///RATING/";

struct Paired : qf::StoreTest {
    wep::test::CaptureOutput out;
    std::string file;
    Paired() {
        file = dir.file("pd.qvx");
        q::zset("MLEV", "", 1);
    }
    ~Paired() override { qc::big_endian = false; }
    void open() {
        int32_t status = 99;
        q::zopen(t, file, status);
        ASSERT_EQ(status, 0);
    }
    qc::Image image() {
        q::zclose(t);
        return qf::read_bytes(file);
    }
    // NORD ordinates 1..NORD, curve c value 10*c + i.
    static std::vector<double> columns(int nord, int ncurve) {
        std::vector<double> v;
        for (int c = 0; c <= ncurve; ++c)
            for (int i = 1; i <= nord; ++i) v.push_back(c == 0 ? i : 10.0 * c + i + 0.25);
        return v;
    }
    int32_t spd(int nord, int ncurve, const std::vector<std::string>& labels, bool label_switch, int plan = 0,
                const std::vector<double>* given = nullptr) {
        const auto v = given ? *given : columns(nord, ncurve);
        std::vector<float> f(v.begin(), v.end());
        const std::vector<int32_t> uh = {7, 8};
        int32_t status = 99;
        q::zspd(t, path, nord, ncurve, 3, "FEET", "UNT", "CFS LONGER", "UNT", f, labels, label_switch, uh, 2, plan,
                status);
        return status;
    }
};

// Header lengths and words: no labels 11, short labels 11 + 3 NCURVE, a 13-character label
// adds L = 4 and NCURVE long labels; the values follow in column order.
TEST_F(Paired, HeaderAndColumns) {
    struct Case {
        const char* what;
        std::vector<std::string> labels;
        bool label_switch;
        int32_t header, long_words;
    } cases[] = {{"no labels", {}, false, 11, 0},
                 {"short labels", {"UPPER", "LOWER CURVE"}, true, 17, 0},
                 {"a long label", {"ABCDEFGHIJKLM", "B"}, true, 26, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::remove(file.c_str());
        open();
        ASSERT_EQ(spd(5, 2, c.labels, c.label_switch), 0);
        const auto img = image();
        const auto p = qs::paired(img, path);
        EXPECT_EQ(p.info.type, 200);
        EXPECT_EQ(p.info.ihead_len, c.header);
        EXPECT_EQ(p.info.chead_len, 0);
        EXPECT_EQ(p.info.uhead_len, 2);
        EXPECT_EQ(qc::words_from(img, p.info.uhead_addr, 2), (std::vector<int32_t>{7, 8}));
        EXPECT_EQ(p.info.data_len, 15);
        EXPECT_EQ(p.nord, 5);
        EXPECT_EQ(p.ncurve, 2);
        EXPECT_EQ(p.horiz, 1);  // any code but 2
        EXPECT_EQ(p.x_units, "FEET    ");
        EXPECT_EQ(p.x_type, "UNT     ");
        EXPECT_EQ(p.y_units, "CFS LONG");  // cut to 8 characters
        EXPECT_EQ(p.y_type, "UNT     ");
        const auto want = columns(5, 2);
        ASSERT_EQ(p.values.size(), want.size());
        for (std::size_t i = 0; i < want.size(); ++i) EXPECT_ABS(p.values[i], want[i], 1e-6) << i;
        if (c.label_switch) {
            EXPECT_EQ(p.labels[0], (c.labels[0] + std::string(12, ' ')).substr(0, 12));
            EXPECT_EQ(p.labels[1], (c.labels[1] + std::string(12, ' ')).substr(0, 12));
        }
        EXPECT_EQ(p.long_words, c.long_words);
        if (c.long_words > 0) {
            EXPECT_EQ(p.long_labels[0], "ABCDEFGHIJKLM   ");
            EXPECT_EQ(p.long_labels[1], "B               ");
        }
    }
}

// Labels are cut at 100 characters: L = 25.
TEST_F(Paired, LongLabelsCutAt100) {
    open();
    const std::string lab(130, 'X');
    ASSERT_EQ(spd(3, 1, {lab}, true), 0);
    const auto p = qs::paired(image(), path);
    EXPECT_EQ(p.info.ihead_len, 11 + 3 + 1 + 25);
    EXPECT_EQ(p.long_words, 25);
    EXPECT_EQ(p.long_labels[0], std::string(100, 'X'));
}

// Bad counts are refused before anything is written; 100 curves are accepted.
TEST_F(Paired, RefusedCounts) {
    open();
    const int32_t eof = t[static_cast<std::size_t>(q::pm::eof - 1)];
    EXPECT_EQ(spd(0, 2, {}, false), -4);
    EXPECT_EQ(spd(5, 0, {}, false), -5);
    EXPECT_EQ(spd(2, 101, {}, false), -5);
    // Fewer values than the record holds.
    const std::vector<double> few(14, 1.0);
    EXPECT_EQ(spd(5, 2, {}, false, 0, &few), -5);
    EXPECT_EQ(t[static_cast<std::size_t>(q::pm::eof - 1)], eof);
    EXPECT_EQ(qc::nrec(image()), 0);
    open();
    ASSERT_EQ(spd(2, 100, {}, false), 0);
    const auto p = qs::paired(image(), path);
    EXPECT_EQ(p.ncurve, 100);
    EXPECT_EQ(p.info.data_len, 202);
    EXPECT_ABS(p.values[201], 1002.25, 1e-4);
}

// Plan 10 reserves all curves and stores the ordinates; plan 11 fills curve 2 and its label.
TEST_F(Paired, Plans10And11) {
    open();
    const std::vector<double> ords = {1, 2, 3, 4, 5};
    ASSERT_EQ(spd(5, 3, {"FIRST LABEL LONGER"}, true, 10, &ords), 0);
    auto img = image();
    auto p = qs::paired(img, path);
    EXPECT_EQ(p.info.data_len, 20);
    EXPECT_EQ(p.info.ihead_len, 11 + 9 + 1 + 3 * 5);  // long-label slots of L = 5 reserved
    for (int i = 0; i < 20; ++i) EXPECT_EQ(p.values[static_cast<std::size_t>(i)], i < 5 ? i + 1.0 : 0.0) << i;
    for (const auto& l : p.labels) EXPECT_EQ(l, std::string(12, ' '));
    open();
    const std::vector<double> curve = {21, 22, 23, 24, 25};
    ASSERT_EQ(spd(5, 2, {"A", "SECOND CURVE"}, true, 11, &curve), 0);
    img = image();
    p = qs::paired(img, path);
    for (int i = 0; i < 20; ++i) {
        const double want = i < 5 ? i + 1.0 : (i >= 10 && i < 15 ? 11.0 + i : 0.0);
        EXPECT_EQ(p.values[static_cast<std::size_t>(i)], want) << i;
    }
    EXPECT_EQ(p.labels[0], std::string(12, ' '));
    EXPECT_EQ(p.labels[1], "SECOND CURVE");
    EXPECT_EQ(p.labels[2], std::string(12, ' '));
    EXPECT_EQ(p.long_labels[1], "SECOND CURVE" + std::string(8, ' '));
    // A plan-11 write to a missing record changes nothing.
    open();
    const auto before = qf::read_bytes(file);
    int32_t status = 0;
    std::vector<float> f(5, 9.0f);
    q::zspd(t, "/NO/SUCH/RECORD///X/", 5, 1, 1, "A", "B", "C", "D", f, {}, false, {}, 0, 11, status);
    EXPECT_EQ(status, -1);
    q::zclose(t);
    EXPECT_EQ(qf::read_bytes(file), before);
}

// Double values on a file of the other byte order: the 8 bytes of each value stored most
// significant first; texts in character order.
TEST_F(Paired, DoublesOnOtherByteOrderFile) {
    qf::ImageSpec spec;
    spec.big_endian = true;
    spec.version = "6-YA";  // a version code above 7899: doubles are exchanged as well
    qf::write_bytes(file, qf::build_image(spec));
    open();
    ASSERT_EQ(t[static_cast<std::size_t>(q::ft::dswap - 1)], 1);
    const auto v = columns(4, 2);
    int32_t status = 99;
    q::zspdi(t, path, 4, 2, 2, "M", "LINEAR", "M3/S", "LINEAR", {}, v, true, std::vector<std::string>{"UP", "DOWN"},
             true, {}, 0, 0, status);
    ASSERT_EQ(status, 0);
    const auto img = image();
    qc::big_endian = true;
    const auto p = qs::paired(img, path);
    EXPECT_EQ(p.info.type, 205);
    EXPECT_EQ(p.info.data_len, 24);
    EXPECT_EQ(p.horiz, 2);
    EXPECT_EQ(p.x_type, "LINEAR  ");
    EXPECT_EQ(p.labels[1], "DOWN        ");
    ASSERT_EQ(p.values.size(), v.size());
    for (std::size_t i = 0; i < v.size(); ++i) EXPECT_EQ(p.values[i], v[i]) << i;
}

// The profile form: labels only with a positive count, no user header.
TEST_F(Paired, ProfileForm) {
    open();
    const std::vector<float> v = {0, 100, 200, 1.5f, 2.5f, 3.5f};
    const std::vector<std::string> labels = {"MAX WS"};
    int32_t status = 99;
    const std::string p1 = path + "EXTRA";
    q::zptpfd(t, p1, static_cast<int32_t>(path.size()), 3, 1, 1, "FT", "FT", "UNT", "UNT", labels, 1, v, 0, status);
    ASSERT_EQ(status, 0);
    q::zptpfd(t, "/R/S/PROFILE///B/", 17, 3, 1, 1, "FT", "FT", "UNT", "UNT", labels, 0, v, 0, status);
    ASSERT_EQ(status, 0);
    const auto img = image();
    const auto a = qs::paired(img, path);  // the pathname cut to its given length
    EXPECT_EQ(a.info.ihead_len, 14);
    EXPECT_EQ(a.info.uhead_len, 0);
    EXPECT_EQ(a.labels[0], "MAX WS      ");
    EXPECT_EQ(a.values[4], 2.5);
    const auto b = qs::paired(img, "/R/S/PROFILE///B/");
    EXPECT_EQ(b.info.ihead_len, 11);
    EXPECT_EQ(b.values[5], 3.5);
}

}  // namespace
