// The plan builder against hand-assembled files of the smallest plan (one reach of
// three rectangular cross sections): the two text files line by line, the binary
// table file byte range by byte range with values worked out by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "core/binary_stream.h"
#include "planbuilder/fields.h"
#include "planbuilder/plan_writer.h"
#include "test_util.h"
#include "tools/golden_file.h"

namespace pb = wep::planbuilder;

namespace {

std::string fixture(const std::string& name) { return std::string(WEP_FIXTURE_DIR) + "/golden/" + name; }

using wep::test::golden_lines;

std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string l;
    while (std::getline(in, l)) out.push_back(l);
    return out;
}

void expect_same_lines(const std::vector<std::string>& got, const std::vector<std::string>& want) {
    const std::size_t n = std::min(got.size(), want.size());
    for (std::size_t i = 0; i < n; ++i) EXPECT_EQ(got[i], want[i]) << "line " << i + 1;
    EXPECT_EQ(got.size(), want.size());
}

pb::PlanModel small_model() { return pb::build_model(pb::load_description(fixture("small.json"))); }

}  // namespace

// The geometry file equals the hand-assembled copy (truth: record layouts by hand).
TEST(PlanBuilderGolden, GeometryFileMatchesHandAssembledCopy) {
    expect_same_lines(split_lines(pb::geometry_file_text(small_model())), golden_lines(fixture("small.x01.golden")));
}

// The unsteady-flow file equals the hand-assembled copy (truth: record layouts by hand).
TEST(PlanBuilderGolden, UnsteadyFileMatchesHandAssembledCopy) {
    expect_same_lines(split_lines(pb::unsteady_file_text(small_model())), golden_lines(fixture("small.b01.golden")));
}

// Byte ranges of the binary table file (truth: section sizes, offsets and values worked
// out by hand for 3 rectangles of width 20, n 0.035, 4 rows 5 ft apart).
TEST(PlanBuilderGolden, TableFileByteRanges) {
    const std::vector<uint8_t> b = pb::table_file_bytes(small_model());
    // 24 header + 4 + 3*(100 + 28*4) + 8 + 56 + 32 + 8 + 8 + 4 + 6*16 + 12 + 4 + 6*4 + 3*4 + 0 + 4 + 4 + (4 + 16*3)
    // offsets: blocks 28, reach counts 664, reach block 672, names 728, storage 760,
    // interior boundaries 768, rows 780, NCIDX 876, NCSP 888, iright 892, irowz 916,
    // families 928, maps 936
    ASSERT_EQ(b.size(), 988u);
    const uint8_t* p = b.data();
    auto i4 = [&](std::size_t off) { return wep::decode_i4(p + off); };
    auto r4 = [&](std::size_t off) { return wep::decode_r4(p + off); };

    // Header: start month, day, year; weir coefficient; friction-slope method; metric false.
    EXPECT_EQ(i4(0), 1);
    EXPECT_EQ(i4(4), 1);
    EXPECT_EQ(i4(8), 2000);
    EXPECT_EQ(r4(12), 0.0f);
    EXPECT_EQ(i4(16), 1);
    EXPECT_EQ(i4(20), 0);
    EXPECT_EQ(i4(24), 3);  // NCS

    // Cross sections: blocks of 212 bytes from offset 28; invert of section i is 3 - i.
    const double k = 1.48592 / 0.035;
    for (int i = 0; i < 3; ++i) {
        const std::size_t o = 28 + 212 * static_cast<std::size_t>(i);
        const float inv = static_cast<float>(2 - i);
        EXPECT_EQ(i4(o), 4);                                                // NP
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(p + o + 4), 8), i == 0 ? "2000    " : i == 1 ? "1000    " : "0       ");
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(p + o + 12), 32), "Creek           Main            ");
        EXPECT_EQ(r4(o + 44), inv + 10.0f);                                 // no storage: overbank elevation
        EXPECT_EQ(r4(o + 48), inv);                                         // invert
        EXPECT_EQ(r4(o + 52), inv + 5.0f);                                  // first row
        EXPECT_EQ(wep::decode_i4(p + o + 56), 0x7F7FC99E);                  // no extra row: 3.4e38
        EXPECT_EQ(r4(o + 60), 0.0f);                                        // no slot
        EXPECT_EQ(wep::decode_i4(p + o + 64), 0x7F7FC99E);
        EXPECT_EQ(r4(o + 68), 5.0f);                                        // increment
        EXPECT_EQ(r4(o + 72), i < 2 ? 1000.0f : 0.0f);                      // channel length
        EXPECT_EQ(r4(o + 76), i < 2 ? 1000.0f : 0.0f);                      // overbank length
        for (int row = 0; row < 4; ++row) {
            const std::size_t q = o + 80 + 28 * static_cast<std::size_t>(row);
            const double depth = 5.0 * (row + 1), a = 20.0 * depth, wp = 20.0 + 2.0 * depth;
            EXPECT_REL(r4(q), a, 1e-6);                                     // channel area
            EXPECT_EQ(r4(q + 4), 0.0f);                                     // overbank area
            EXPECT_EQ(r4(q + 8), 0.0f);                                     // storage
            EXPECT_REL(r4(q + 12), k * a * std::pow(a / wp, 2.0 / 3.0), 1e-6);  // channel conveyance
            EXPECT_EQ(r4(q + 16), 0.0f);                                    // overbank conveyance
            EXPECT_REL(r4(q + 20), 20.0, 1e-7);                             // top width
            EXPECT_REL(r4(q + 24), 1.0, 1e-7);                              // alpha
        }
        EXPECT_EQ(r4(o + 192), inv + 10.0f);  // overbank elevation: no overbank, top of the ground
        EXPECT_EQ(i4(o + 196), 0);
        EXPECT_EQ(i4(o + 200), 0);
        EXPECT_EQ(r4(o + 204), 0.0f);
        EXPECT_EQ(r4(o + 208), 0.0f);
    }

    // Reaches: NRCH 1, NROW 6; the reach block; the names.
    std::size_t o = 664;
    EXPECT_EQ(i4(o), 1);
    EXPECT_EQ(i4(o + 4), 6);
    const int reach[] = {1, 3, 1, 3, 1, 0, 0, 0, 1, 0, 0, 0};
    for (int j = 0; j < 12; ++j) EXPECT_EQ(i4(o + 8 + 4 * j), reach[j]) << "reach item " << j;
    EXPECT_EQ(r4(o + 56), 0.0f);
    EXPECT_EQ(r4(o + 60), 0.0f);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(p + 728), 32), "Creek           Main            ");

    // Storage areas: NSA 0, empty list; interior boundaries: NIBC 0, MSP 0; skipped list 0.
    for (std::size_t q : {760u, 764u, 768u, 772u, 776u}) EXPECT_EQ(i4(q), 0) << q;

    // Matrix rows (ileft, ihigh, idia, icsprw) worked out by hand: rows 1 upstream
    // boundary (merged with the first continuity row), 2/3 and 4/5 segment rows, 6
    // downstream boundary.
    const int rows[6][4] = {{0, 0, 1, 1}, {1, 1, 3, 1}, {2, 2, 7, 1}, {1, 3, 13, 1}, {2, 1, 16, 1}, {1, 2, 21, 1}};
    for (int r = 0; r < 6; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_EQ(i4(780 + 16 * r + 4 * c), rows[r][c]) << "row " << r + 1 << " item " << c;
    EXPECT_EQ(i4(876), 2);  // NCIDX: one empty group
    EXPECT_EQ(i4(880), 1);
    EXPECT_EQ(i4(884), 1);
    EXPECT_EQ(i4(888), 0);  // NCSP
    const int iright[] = {3, 2, 1, 2, 1, 0};
    for (int r = 0; r < 6; ++r) EXPECT_EQ(i4(892 + 4 * r), iright[r]);
    const int irowz[] = {2, 4, 6};
    for (int r = 0; r < 3; ++r) EXPECT_EQ(i4(916 + 4 * r), irowz[r]);
    EXPECT_EQ(i4(928), 0);  // no families
    EXPECT_EQ(i4(932), 0);
    // Node maps.
    EXPECT_EQ(i4(936), 3);
    const int maps[] = {1, 2, 3, 1, 2, 3, 0, 0, 0, 0, 0, 0};
    for (int j = 0; j < 12; ++j) EXPECT_EQ(i4(940 + 4 * j), maps[j]);
}

// Real fields: exactly 8 columns, right-justified, always a decimal point (no implied
// decimals when read), and the nearest value 8 columns can hold (truth: hand-picked
// texts for each magnitude).
TEST(PlanBuilderGolden, RealFieldsHoldTheNearestValue) {
    const std::pair<double, const char*> cases[] = {
        {0.0, "      0."},       {-0.0, "      0."},     {0.035, "   0.035"},      {1000.0, "   1000."},
        {1234.5678, "1234.568"},  {-1234.5678, "-1234.57"}, {0.0000012, "  1.2E-6"}, {123456789.0, "1.2346E8"},
        {3.4e38, "  3.4E38"},     {-3.4e38, " -3.4E38"},  {0.001, "   0.001"},      {99999999.0, "    1.E8"},  // 9 digits do not fit with the point
    };
    for (const auto& [v, text] : cases) {
        SCOPED_TRACE(v);
        const std::string f = pb::real_field(v);
        EXPECT_EQ(f, text);
        EXPECT_NE(f.find_first_of(".E"), std::string::npos);
    }
    EXPECT_EQ(pb::int_field(42), "      42");
    EXPECT_EQ(pb::logical_field(true), "       T");
    EXPECT_THROW(pb::int_field(123456789), std::logic_error);
}
