// A lateral structure whose headwater and tailwater are one 2D flow area: the file
// numbers the face points and cells from 0, the engine from 1. Truth: the hand-written
// fixture tests/fixtures/geometry/lateral.x01 with its storage area made a 2D area and
// the structure's both sides put in it; the face points 0 and 7 and the cell 5 of the
// file are faces 1 and 8 and cell 6 in the engine.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/run_stop.h"
#include "geometry_read_fixture.h"
#include "input/read_lateral.h"
#include "services/unit_table.h"
#include "state/lateral_structure.h"
#include "state/mod_data.h"
#include "state/pump_storage.h"
#include "test_util.h"

namespace wep {
namespace {

// Replaces the one line equal to `from`; fails the test when there is none.
void replace_line(std::vector<std::string>& lines, const std::string& from, const std::vector<std::string>& to) {
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (lines[i] == from) {
            lines.erase(lines.begin() + static_cast<long>(i));
            lines.insert(lines.begin() + static_cast<long>(i), to.begin(), to.end());
            return;
        }
    ADD_FAILURE() << "no line '" << from << "'";
}

TEST(ReaderFieldsLateral, FacesAndCellsOfA2DAreaCountFromOne) {
    job_c job;
    test::reset_geometry_read(job);
    std::vector<std::string> geo = test::bar_lines(std::string(WEP_FIXTURE_DIR) + "/geometry/lateral.x01");
    std::vector<std::string> un = test::bar_lines(std::string(WEP_FIXTURE_DIR) + "/golden/small.b01.golden");
    // The storage area becomes a 2D flow area.
    replace_line(geo, "     50.     90.       0       0       F", {"     50.     90.       0       0       T"});
    // Headwater in area 1 as well: both sides in one area.
    replace_line(geo,
                 "      2.       3       F       3    100.       T       1       F      0.       T       F       F"
                 "       F      0.      0.      0.      0.       F       F       0",
                 {"      2.       3       F       3    100.       T       1       F      0.       T       F       F"
                  "       F      0.      0.      0.      0.       F       T       1"});
    // Headwater face points 0 and 7 (file numbering), then the one cell between them, 5.
    replace_line(geo, "       2   1000.       4   1100.", {"       0   1000.       7   1100.", "       5"});
    std::vector<std::string> u;
    for (const auto& l : un) {
        u.push_back(l);
        if (l == "       3      0.   0.001") break;
    }
    u.push_back("     95.");
    test::TempDir dir;
    test::CaptureOutput out;
    try {
        test::read_geometry_files(dir, job, geo, u);
    } catch (const RunStop&) {
        FAIL() << out.text();
    }
    units::close_all();
    using namespace mod_data;
    ASSERT_TRUE(store_a(1).is_q2d);
    const l_weir_i& lw = l_weir_i_a(1);
    EXPECT_TRUE(lw.is_hw_2d);
    EXPECT_TRUE(lw.is_tw_2d);
    ASSERT_EQ(lw.hw.num, 2);
    EXPECT_EQ(lw.hw.face_a(1), 1);
    EXPECT_EQ(lw.hw.face_a(2), 8);
    EXPECT_EQ(lw.hw.sta_a(2), 1100.0f);
    ASSERT_EQ(lw.hw.cell_a.size(), 1);
    EXPECT_EQ(lw.hw.cell_a(1), 6);
    EXPECT_TRUE(lw.is_same_area);
    ASSERT_EQ(lw.hw.cell0_a.size(), 1);
    EXPECT_EQ(lw.hw.cell0_a(1), 6);
}

}  // namespace
}  // namespace wep
