// Property trace: what each detail level writes, with the column layout of the
// subsection sums checked character by character.
#include <fstream>
#include <sstream>

#include "hydraulics/property_trace.h"
#include "services/unit_table.h"
#include "test_util.h"

namespace wep {
namespace {

std::string trace(int level, int nsl) {
    test::TempDir dir;
    const std::string path = dir.file("trace.txt");
    units::open(77, path, UnitForm::text, OpenStatus::replace);
    auto ksl = std::make_unique<kslice>();
    auto sl = std::make_unique<prop_slices>();
    sl->num = ksl->num = nsl;
    for (int i = 1; i <= nsl; ++i) {
        sl->sta_beg(i) = ksl->sta_beg(i) = 10.0f * static_cast<float>(i - 1);
        sl->sta_end(i) = ksl->sta_end(i) = 10.0f * static_cast<float>(i);
        sl->area(i) = ksl->area(i) = 12.5f;
        sl->wp(i) = ksl->wp(i) = 10.25f;
        ksl->k(i) = 1234.5f;
    }
    region4 a, p, k;
    for (int r = 1; r <= 4; ++r) {
        a(r) = 100.0f * static_cast<float>(r);
        p(r) = 10.0f * static_cast<float>(r);
        k(r) = 1000.0f * static_cast<float>(r);
    }
    hyd_log(level, 77, *ksl, *sl, a, p, k);
    units::close(77);
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Below level 6 nothing is written; level 6 writes the sums and the iteration header
// only; level 7 adds the slice listings (six entries per line, indented 8).
TEST(PropertyTrace, Levels) {
    EXPECT_EQ(trace(5, 3), "");
    const std::string l6 = trace(6, 3);
    EXPECT_EQ(l6.find("PROPERTY SLICES"), std::string::npos);
    EXPECT_NE(l6.find("   AREA-LEFT  AREA-MAIN AREA-RIGHT AREA-TOTAL     WP LEFT"), std::string::npos);
    // Left, main, right, total in 11-character fields after one blank.
    EXPECT_NE(l6.find("\n      200.00     300.00     400.00     100.00       20.00"), std::string::npos);
    EXPECT_NE(l6.find("  I  ASSUMED    CALC     ERROR        EG       HL        FL    F_SLOPE    K        A            WP"),
              std::string::npos);
    const std::string l7 = trace(7, 7);
    EXPECT_NE(l7.find("         PROPERTY SLICES -- NUMBER, STARTING STATION, ENDING STATION\n"), std::string::npos);
    EXPECT_NE(l7.find("        CONVYENACE OF CONVEYANCE SLICES\n"), std::string::npos);
    EXPECT_NE(l7.find("\n           1      0.0     10.0   2     10.0     20.0"), std::string::npos);
    EXPECT_NE(l7.find("\n           7     60.0     70.0\n"), std::string::npos);  // seventh entry on its own line
    EXPECT_NE(l7.find("\n           1         12.50       2"), std::string::npos);
    EXPECT_NE(l7.find("\n           1       1234.50       2"), std::string::npos);
}

}  // namespace
}  // namespace wep
