// Property-table reset after a bed change: the elevation column follows the bed, the
// increment stays, every row but the first is not computed.
#include <array>
#include <limits>
#include <string>

#include "core/markers.h"
#include "core/run_stop.h"
#include "hydraulics/table_reset.h"
#include "network/network_properties.h"
#include "state/mod_data.h"
#include "state/topology.h"
#include "state/xs_tables.h"
#include "test_util.h"

namespace wep {
namespace {

void one_table(float z_min, float z_pilot, float start, float inc) {
    mod_cxs::ncs = 1;
    mod_cxs::xs_tab_a.allocate(1);
    mod_cxs::xs_tab_setup(1, 8, z_min, z_pilot, start, inc, std::array<float, 3>{100, 120, 90});
    xs_tab& t = mod_cxs::xs_tab_a(1);
    for (int r = 1; r <= t.num_row; ++r) t.put(xs_tab::area, 1, r) = 5.0f * static_cast<float>(r);  // computed rows
}

// A bed lowered by 0.5 shifts the regular rows down by 0.5 and keeps the increment;
// every row is marked not computed except row 1, which is 0.
TEST(TableReset, LoweredBedShiftsTheRows) {
    one_table(100.0f, undefined, 100.5f, 0.5f);
    hydvar_xs_tab_reset(1, 99.5f, 0.0f, 99.51f, false);
    const xs_tab& t = mod_cxs::xs_tab_a(1);
    EXPECT_EQ(t.wsel_a(1), 99.5f);
    EXPECT_REL(t.wsel_a(2), 100.0, 1e-7);
    EXPECT_REL(t.wsel_a(8), 103.0, 1e-7);
    EXPECT_EQ(t.value(xs_tab::area, 1, 1), 0.0f);
    for (int r = 2; r <= 8; ++r) EXPECT_EQ(t.value(xs_tab::area, 1, r), undefined);
}

// With a pilot channel the table starts at the pilot invert, then the stored lowest
// flow elevation, then the regular rows at least 0.01 above it.
TEST(TableReset, PilotChannelRows) {
    one_table(100.0f, undefined, 100.2f, 0.5f);
    hydvar_xs_tab_reset(1, 101.0f, 98.0f, 101.01f, true);
    const xs_tab& t = mod_cxs::xs_tab_a(1);
    EXPECT_TRUE(t.is_pilot);
    EXPECT_EQ(t.wsel_a(1), 98.0f);
    EXPECT_EQ(t.wsel_a(2), 101.01f);
    EXPECT_REL(t.wsel_a(3), 101.2, 1e-7);  // 100.2 + (101 - 100)
    EXPECT_REL(t.wsel_a(4) - t.wsel_a(3), 0.5, 1e-6);
}

}  // namespace
}  // namespace wep

namespace wep {
namespace {

// An on-demand table row whose elevation is not a number stops the run naming the
// section, instead of filling the row with zeros (a dry section).
TEST(TableReset, RowWithoutANumberStopsTheRun) {
    size_rec z;
    z.num_node = 1;
    z.num_xs = 1;
    z.num_se = 10;
    z.num_mann = 5;
    mod_data::size = z;
    mod_data::md_init();
    mod_data::node_a(1).node_type = 1;
    mod_data::node_a(1).nxs = 1;
    mod_data::node_a(1).ns = 1;
    mod_data::node_a(1).rs_text = "1000    ";
    mod_tepo::ics2node.allocate(1);
    mod_tepo::ics2node(1) = 1;
    one_table(100.0f, undefined, 100.5f, 0.5f);
    mod_cxs::xs_tab_a(1).wsel_a(3) = std::numeric_limits<float>::quiet_NaN();
    mod_cxs::xs_tab_a(1).clear_row(3);  // not computed yet
    test::CaptureOutput out;
    EXPECT_THROW(hydvar_hydpar(1, 3), RunStop);
    EXPECT_NE(out.text().find("not a number"), std::string::npos) << out.text();
    EXPECT_NE(out.text().find("1000"), std::string::npos);
}

}  // namespace
}  // namespace wep
