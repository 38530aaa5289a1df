// Catalogue listing, selection, date references and the compression-settings lookup.
#include <gtest/gtest.h>

#include <bit>
#include <set>
#include <string>
#include <vector>

#include "qvx/store_catalogue.h"
#include "qvx/store_drivers.h"
#include "qvx/store_layout.h"
#include "qvx/pathnames.h"
#include "qvx/store_listing.h"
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

struct Listing : qf::StoreTest {
    wep::test::CaptureOutput out;
    std::string file;
    Listing() {
        file = dir.file("list.qvx");
        q::zset("MLEV", "", 1);
    }
    void open(int32_t size_class, bool stable) {
        q::zset("HSIZ", "", size_class);
        if (stable) q::zset("TABL", "STABLE", 0);
        int32_t status = 99;
        q::zopen(t, file, status);
        ASSERT_EQ(status, 0);
    }
    void put(const std::string& p) {
        int32_t status = 99;
        bool found = false;
        std::vector<int32_t> uh;
        const std::vector<int32_t> data{1, 2};
        q::zwritx(t, p, static_cast<int32_t>(p.size()), {}, 0, {}, 0, uh, 0, data, 2, 100, 0, status, found);
        ASSERT_EQ(status, 0) << p;
    }
    // Every pathname the listing returns for an instruction, and the final status.
    std::vector<std::string> list(const std::string& instruction, int32_t* last_status = nullptr) {
        std::vector<std::string> names;
        int32_t position = 0;
        int32_t status = 0;
        for (int guard = 0; guard < 100000; ++guard) {
            std::string path(100, ' ');
            int32_t n = 0;
            q::zplist(t, instruction, position, path, n, status);
            if (status != 0) break;
            names.push_back(path.substr(0, static_cast<std::size_t>(n)));
        }
        if (last_status) *last_status = status;
        return names;
    }
};

std::string numbered(int i) { return "/A/B/C" + std::to_string(i) + "/D/E/F/"; }

TEST_F(Listing, EmptyFileAndDeletedRecords) {
    open(1, false);
    int32_t status = 0;
    EXPECT_TRUE(list("", &status).empty());
    EXPECT_EQ(status, 1);
    for (int i = 0; i < 5; ++i) put(numbered(i));
    bool found = false;
    q::zdelet(t, numbered(1), static_cast<int32_t>(numbered(1).size()), found);
    q::zdelet(t, numbered(3), static_cast<int32_t>(numbered(3).size()), found);
    const auto deleted = list("DELETE", &status);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(std::set<std::string>(deleted.begin(), deleted.end()), (std::set<std::string>{numbered(1), numbered(3)}));
    const auto live = list("");
    EXPECT_EQ(std::set<std::string>(live.begin(), live.end()),
              (std::set<std::string>{numbered(0), numbered(2), numbered(4)}));
    // The key words of the file table are untouched by the listing's resume words.
    EXPECT_EQ(at(382), at(3));
    EXPECT_EQ(at(383), 0);
}

// Dynamic and stable tables with continuation bins and further blocks: every live record
// is listed exactly once. A stable table's first run holds all H bins (class 2: 32 bins,
// while a block holds 4), so the listing must not stop after 4 of them.
TEST_F(Listing, EveryRecordOfDynamicAndStableTables) {
    for (bool stable : {false, true}) {
        SCOPED_TRACE(stable ? "stable" : "dynamic");
        std::fill(t.begin(), t.end(), 0);
        std::remove(file.c_str());
        open(2, stable);
        std::set<std::string> written;
        for (int i = 0; i < 400; ++i) {
            put(numbered(i));
            written.insert(numbered(i));
        }
        EXPECT_GT(at(q::pm::counters), 0);  // continuation bins were chained
        int32_t status = 0;
        const auto names = list("", &status);
        EXPECT_EQ(status, 1);
        EXPECT_EQ(names.size(), 400u);
        EXPECT_EQ(std::set<std::string>(names.begin(), names.end()), written);
        q::zclose(t);
    }
}

// Damaged bins end the listing with a negative status: an entry status out of range, a
// block link that leads back to an earlier block.
TEST_F(Listing, DamagedBins) {
    open(1, false);
    for (int i = 0; i < 3; ++i) put(numbered(i));
    const int32_t first = at(q::pm::first_bin);
    q::zclose(t);
    const auto good = qf::read_bytes(file);
    struct Damage {
        int32_t address, value, status;
    } damages[] = {{first + 3 * 127 + 126, first, -2}, {first + 3 * 127 + 126, 9000000, -3}};
    for (const Damage& d : damages) {
        auto img = good;
        qf::put_word(img, d.address, d.value);
        qf::write_bytes(file, img);
        int32_t status = 99;
        q::zopen(t, file, status);
        ASSERT_EQ(status, 0);
        list("", &status);
        EXPECT_EQ(status, d.status);
        q::zclose(t);
    }
    // An entry status out of range in the bin of the first record.
    auto img = good;
    int32_t bin = 0;
    for (int32_t b = first; b < first + 4 * 127 && bin == 0; b += 127)
        if (qf::word_at(img, b) == 1) bin = b;
    ASSERT_NE(bin, 0);
    qf::put_word(img, bin, 5000);
    qf::write_bytes(file, img);
    int32_t status = 99;
    q::zopen(t, file, status);
    ASSERT_EQ(status, 0);
    list("", &status);
    EXPECT_EQ(status, -4);
}

TEST_F(Listing, SubstringAndSelection) {
    open(2, false);
    q::zset("PRGN", "HYDRO", 0);
    for (const char* p : {"/R/LOC1/FLOW/D/E/F/", "/R/XLOCX/STAGE/D/E/F/", "/R/LOC2/FLOWS/D/E/F/", "/R/OTHER/STAGE/D/E/F/",
                          "/R/MYLOC/FLOW/D/E/F/"})
        put(p);
    auto names = list("S=STAGE");
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()),
              (std::set<std::string>{"/R/XLOCX/STAGE/D/E/F/", "/R/OTHER/STAGE/D/E/F/"}));
    names = list("B=@LOC@, C=#FLOW");
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()),
              (std::set<std::string>{"/R/XLOCX/STAGE/D/E/F/", "/R/LOC2/FLOWS/D/E/F/"}));
    names = list("B=LOC@");
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()),
              (std::set<std::string>{"/R/LOC1/FLOW/D/E/F/", "/R/LOC2/FLOWS/D/E/F/"}));
    names = list("B=#@LOC, PR=HYDRO");
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()),
              (std::set<std::string>{"/R/LOC1/FLOW/D/E/F/", "/R/XLOCX/STAGE/D/E/F/", "/R/LOC2/FLOWS/D/E/F/",
                                     "/R/OTHER/STAGE/D/E/F/"}));
    EXPECT_TRUE(list("C=FLOW, PR=OTHERP").empty());
    names = list("C=FLOW, LW>01MAR2024");
    EXPECT_EQ(names.size(), 2u);
    EXPECT_TRUE(list("C=FLOW, LW<01MAR2024").empty());
}

// Pattern kinds of the selection table, one pathname at a time.
TEST(ListingSelection, PatternKinds) {
    const std::string path = "/A/RIVER/FLOW/D/E/F/";
    const q::PathParts parts = q::zupath(path);
    struct Case {
        const char* selection;
        bool match;
    } cases[] = {{"B=RIVER", true},  {"B=RIV@", true},  {"B=@VER", true},   {"B=@IVE@", true},  {"B=#RIVER", false},
                 {"B=#RIV@", false}, {"B=#@VER", false}, {"B=#@IVE@", false}, {"B=#LAKE", true},  {"B=#LAK@", true},
                 {"B=#@KE", true},   {"B=#@AK@", true},  {"B=LAKE", false},   {"B=@", true},      {"C=FLOW B=RIVER", true},
                 {"C=FLOW B=LAKE", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.selection);
        bool on = false;
        q::zsetca(c.selection, on);
        EXPECT_TRUE(on);
        bool match = false;
        q::zmatca(path, parts.begin, parts.end, parts.length, "05MAR24", "Undefi", match);
        EXPECT_EQ(match, c.match);
    }
    bool on = true;
    q::zsetca("   ", on);
    EXPECT_FALSE(on);
}

TEST(ListingDates, References) {
    wep::FakeClock clock;
    wep::ScopedClock use{clock};
    wep::LocalTime lt;
    lt.year = 2024;
    lt.month = 3;
    lt.day = 1;
    lt.hour = 10;
    clock.set_local_time(lt);
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {{"T-1D", "29FEB2024"}, {"Y+1Y", "01JAN2025"}, {"M-1M", "01FEB2024"}, {"D+10D", "11MAR2024"}};
    for (const Case& c : cases) {
        std::string d = c.in;
        const int32_t n = q::zcatdr(d);
        EXPECT_EQ(d, c.out) << c.in;
        EXPECT_EQ(n, static_cast<int32_t>(std::string(c.out).size())) << c.in;
    }
    std::string d = "T-1W";
    EXPECT_EQ(q::zcatdr(d), 0);
    EXPECT_EQ(d, "T-1W");
}

// A settings table written into a file by the test: entries chained by their first word,
// the bytes of each entry in character order from its third word.
TEST_F(Listing, CompressionSettings) {
    open(1, false);
    const int32_t eof = at(q::pm::eof);
    q::zclose(t);
    auto img = qf::read_bytes(file);
    // Entry 1 (position 1): method 0 (skipped). Entry 2 (position 5): method 2, base 1.5
    // given, high precision, precision 2, parts B = "RIV@", C = "FLOW". Entry 3: method
    // 1, every part "@".
    auto put_bytes = [&](int32_t address, const std::vector<int>& bytes) {
        const int64_t p = qf::byte_of_address(address);
        for (std::size_t k = 0; k < bytes.size(); ++k) {
            // bytes run on across word boundaries within the record
            img[static_cast<std::size_t>(p) + k] = static_cast<unsigned char>(bytes[k]);
        }
    };
    const int32_t table = eof;
    qf::put_word(img, table, 5);
    qf::put_word(img, table + 1, 0);
    put_bytes(table + 2, {0, 0, 0, 50, 0, 0, 0, 0});
    qf::put_word(img, table + 4, 12);
    qf::put_word(img, table + 5, std::bit_cast<int32_t>(1.5f));
    put_bytes(table + 6, {2, 1, 2, 52, 2, 2, 4, 'R', 'I', 'V', '@', 3, 4, 'F', 'L', 'O', 'W', 0, 0, 0});
    qf::put_word(img, table + 11, 0);
    qf::put_word(img, table + 12, 0);
    put_bytes(table + 13, {1, 0, 0, 50, 6, 1, 1, '@', 2, 1, '@', 3, 1, '@', 4, 1, '@', 5, 1, '@', 6, 1, '@', 0});
    const int32_t len = 19;
    qf::put_word(img, table + len, -9630);
    qf::put_word(img, 6, table + len);  // end of file after the table
    qf::put_word(img, 43, table);       // its address and length
    qf::put_word(img, 44, len);
    qf::write_bytes(file, img);
    int32_t status = 99;
    q::zopen(t, file, status);
    ASSERT_EQ(status, 0);
    struct Case {
        std::array<std::string, 6> parts;
        int32_t method, precision;
        bool base_set;
    } cases[] = {{{"A", "RIVERX", "FLOW", "D", "E", "F"}, 2, 2, true},
                 {{"A", "LAKE", "FLOW", "D", "E", "F"}, 1, -7, false},
                 {{"", "", "", "", "", ""}, 1, -7, false}};
    for (const Case& c : cases) {
        int32_t method = -1;
        float base = 0;
        bool base_set = false;
        bool hp = false;
        int32_t precision = -7;
        q::zgetci(t, c.parts, method, base, base_set, hp, precision);
        EXPECT_EQ(method, c.method);
        EXPECT_EQ(precision, c.precision);
        EXPECT_EQ(base_set, c.base_set);
        if (c.base_set) {
            EXPECT_EQ(base, 1.5f);
            EXPECT_TRUE(hp);
        }
    }
    // -99 compares patterns as text and returns the entry's position.
    int32_t method = -1;
    float base = 0;
    bool base_set = false;
    bool hp = false;
    int32_t precision = -99;
    q::zgetci(t, {"@", "@", "@", "@", "@", "@"}, method, base, base_set, hp, precision);
    EXPECT_EQ(method, 1);
    EXPECT_EQ(precision, 12);
    // A table whose only entry has method 0 gives method 0.
    at(q::pm::settings_len) = 4;
    q::zgetci(t, {"A", "B", "C", "D", "E", "F"}, method, base, base_set, hp, precision);
    EXPECT_EQ(method, 0);
}

}  // namespace
