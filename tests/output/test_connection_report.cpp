// Connection states (36-byte record image, sizing, storing) and the connection report,
// against byte offsets and report lines written out by hand.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "output/connection_report.h"
#include "services/unit_table.h"
#include "state/lateral_structure.h"
#include "state/mod_data.h"
#include "state/node.h"
#include "state/result_generations.h"
#include "state/shared_blocks.h"
#include "state/topology.h"
#include "test_util.h"

using namespace wep;

namespace {

TEST(ConnectionState, RecordImageOffsets) {
    con_state r{9, "SA ", -2, 101.5f, -3, 99.25f, -901.0f, 250.0f, 12.5f};
    uint8_t b[con_state_bytes];
    // The nonzero fill exposes any byte the encoder skips: b[7], the pad behind the three type
    // characters at 4 to 6, must read 0 and not 0xAB.
    std::memset(b, 0xAB, sizeof b);
    encode_con_state(b, r);
    int32_t i;
    float f;
    std::memcpy(&i, b + 0, 4);
    EXPECT_EQ(i, 9);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(b + 4), 3), "SA ");
    EXPECT_EQ(b[7], 0);
    std::memcpy(&i, b + 8, 4);
    EXPECT_EQ(i, -2);
    std::memcpy(&f, b + 12, 4);
    EXPECT_EQ(f, 101.5f);
    std::memcpy(&i, b + 16, 4);
    EXPECT_EQ(i, -3);
    std::memcpy(&f, b + 20, 4);
    EXPECT_EQ(f, 99.25f);
    std::memcpy(&f, b + 24, 4);
    EXPECT_EQ(f, -901.0f);
    std::memcpy(&f, b + 28, 4);
    EXPECT_EQ(f, 250.0f);
    std::memcpy(&f, b + 32, 4);
    EXPECT_EQ(f, 12.5f);
    // The way back must also keep the trailing blank of "SA ", since the comparison covers the
    // whole record.
    EXPECT_EQ(decode_con_state(b), r);
}

TEST(ConnectionState, SizingResetAndStore) {
    mod_data::is_no_1d_xsec = false;
    // The first size goes to the states sc, the second to ocon; the new states hold kind 0, a
    // blank type and gate -901.
    dim_con_update(3, 2);
    ASSERT_EQ(connection_update::msc, 3);
    EXPECT_EQ(connection_update::mocon, 2);
    EXPECT_EQ(connection_update::ocon.ubound(), 2);
    for (int i = 1; i <= 3; ++i) {
        EXPECT_EQ(connection_update::sc(i).kind, 0);
        EXPECT_EQ(connection_update::sc(i).type, "   ");
        EXPECT_EQ(connection_update::sc(i).gate, -901.0f);
    }
    // The arguments are not in record order: the gate comes last here but before the flow in
    // con_state. The gate of -0.5 is stored as -901, and "LS" is padded to three characters.
    connection_at_timen(2, 3, "LS", 12, 100.0f, 14, 99.0f, 40.0f, 5.0f, -0.5f);
    const con_state want{3, "LS ", 12, 100.0f, 14, 99.0f, -901.0f, 40.0f, 5.0f};
    EXPECT_EQ(connection_update::sc(2), want);
    // A gate that is not negative is kept as given, here 1.5.
    connection_at_timen(1, 2, "IS", 1, 1.0f, 2, 2.0f, 3.0f, 0.0f, 1.5f);
    EXPECT_EQ(connection_update::sc(1).gate, 1.5f);
    // A 2D-only model keeps the reset values.
    mod_data::is_no_1d_xsec = true;
    // Gate 0 and type "SA" differ from the reset values, so a store that got through would show in
    // the comparison with con_state{}.
    connection_at_timen(3, 9, "SA", -1, 1.0f, -2, 2.0f, 3.0f, 0.0f, 0.0f);
    EXPECT_EQ(connection_update::sc(3), con_state{});
    mod_data::is_no_1d_xsec = false;
    // Zero sizes release sc as well as setting its count to 0, so no states are left for a later
    // test.
    dim_con_update(0, 0);
    EXPECT_EQ(connection_update::msc, 0);
    EXPECT_FALSE(connection_update::sc.allocated());
}

// Sends the report to text unit 16 in a temporary directory, with three nodes to draw names from.
// Each test raises only the counts of the sections it wants, prints, then compares the whole file
// through text().
class ConnectionReport : public ::testing::Test {
protected:
    void SetUp() override {
        units::close_all();
        namespace b = mod_qvx_best;
        // The counts are module state shared by the tests; one left above zero would add its
        // section to the next test's report.
        b::num_l_weir_qvx = b::num_i_weir_qvx = b::num_pump_qvx = b::num_gw_qvx = 0;
        mod_ibc::nibc = 0;
        mod_data::si_cfs = mod_data::si_feet = 1.0f;
        mod_data::node_a.allocate(3);
        for (int i = 1; i <= 3; ++i) {
            node& nd = mod_data::node_a(i);
            nd = node{};
            // Node 3 has no river name and serves as the storage-area end in the tests; rows for
            // it show node_name, "Link 3". Stations are 500, 1000 and 1500.
            nd.river_name = i == 3 ? "" : "Big Creek";
            nd.reach_name = "Upper";
            nd.rs_text = std::to_string(500 * i);
            nd.node_name = "Link " + std::to_string(i);
        }
        path_ = dir_.file("report.txt");
        units::open(16, path_, UnitForm::text, OpenStatus::replace);
    }
    // Closes every unit before reading so that all written lines are in the file. Unit 16 is
    // closed afterwards, so call this once, after the last report.
    std::string text() {
        units::close_all();
        std::ifstream in(path_);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    test::TempDir dir_;
    std::string path_;
};

// A run of n blanks, for the column gaps of the expected lines.
std::string b(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

// Interior boundaries: a bridge on the river (derivative 999.9: six decimals), a
// storage-area connection (node type 9: derivative 1000, one decimal).
TEST_F(ConnectionReport, RatingCurvesAndTimeLimit) {
    namespace q = mod_qvx_best;
    mod_ibc::nibc = 2;
    q::ibc_qvx_best_a.allocate(2);
    q::ibc_qvx_best_a(1) = ibc_qvx{};
    q::ibc_qvx_best_a(1).node_type = 3;
    q::ibc_qvx_best_a(1).node = 2;
    q::ibc_qvx_best_a(1).flow = 123.456f;
    q::ibc_qvx_best_a(1).stage_hw = 101.5f;
    q::ibc_qvx_best_a(1).stage_tw = 100.25f;
    // The float nearest 999.9 is 999.900024, which is why the expected row ends in those digits.
    q::ibc_qvx_best_a(1).dflow_dstage_hw = 999.9f;
    // The copy leaves node type, node and derivative as the only differences between the two rows.
    q::ibc_qvx_best_a(2) = q::ibc_qvx_best_a(1);
    q::ibc_qvx_best_a(2).node_type = 9;
    q::ibc_qvx_best_a(2).node = 3;
    q::ibc_qvx_best_a(2).dflow_dstage_hw = 1000.0f;
    // The limit itself is included: -9000.5 prints nothing, -9000.0 below does. The expected text
    // holds a single report, so output from either of these first two calls would fail the
    // comparison.
    report_connections(-9000.5f, true, 16);  // nothing
    report_connections(1.0f, false, 16);     // nothing
    report_connections(-9000.0f, true, 16);
    const std::string want =
        "\n" + b(19) + "Rating curves\n\n" + "\n" + "RIVER" + b(12) + "REACH" + b(12) + "STATION" + b(6) + "QTOTAL" + b(6) +
        "HEAD WATER" + b(6) + "TAIL WATER" + b(6) + "HEAD DERIVATIVE\n" +
        "Big Creek        Upper            1000    " + " " + "    123.46" + b(6) + "    101.50" + b(6) + "    100.25" + b(9) +
        "  999.900024\n" + "SA CONNECTION" + b(34) + "QTOTAL" + b(6) + "HEAD WATER" + b(6) + "TAIL WATER" + b(6) +
        "HEAD DERIVATIVE\n" + "Link 3" + b(36) + " " + "    123.46" + b(6) + "    101.50" + b(6) + "    100.25" + b(9) +
        "      1000.0\n";
    EXPECT_EQ(text(), want);
}

// Groundwater: 120 sections print 100 flows; a storage-area connection one total.
TEST_F(ConnectionReport, GroundwaterListsAtMostHundredSections) {
    namespace q = mod_qvx_best;
    q::num_gw_qvx = 2;
    q::gw_qvx_best_a.allocate(2);
    q::gw_qvx_best_a(1).node = 1;
    q::gw_qvx_best_a(1).num_xs = 120;
    q::gw_qvx_best_a(1).flow_total = 2.5f;
    q::gw_qvx_best_a(1).flow_xs_a.allocate(120);
    // 0.125 is exact in binary, so its four decimals print without rounding.
    for (int i = 1; i <= 120; ++i) q::gw_qvx_best_a(1).flow_xs_a(i) = 0.125f;
    q::gw_qvx_best_a(2).node = 3;
    // This row takes its name from node_name and shows the total with four decimals; flow_xs_a
    // stays unallocated because no section flows follow.
    q::gw_qvx_best_a(2).is_store = true;
    q::gw_qvx_best_a(2).flow_total = -1.5f;
    report_connections(2.0f, true, 16);
    std::string row = "Big Creek        500     " + std::string("       2.50") + " ";
    for (int i = 0; i < 100; ++i) row += "      0.1250";
    const std::string want = "\n" + b(19) + "Groundwater Interflow\n\n" + "RIVER" + b(12) + "STATION" + b(6) + "QTOTAL" +
                             b(6) + "Q PER CROSS SECTION\n" + row + "\n" + "Link 3" + b(10) + b(8) + "       -1.5000\n";
    EXPECT_EQ(text(), want);
}

// Lateral structures: 150 stationing points print 100 segment flows, one point none;
// headwater in a storage area: blank river and the node's second name.
TEST_F(ConnectionReport, LateralWeirSegments) {
    namespace q = mod_qvx_best;
    q::num_l_weir_qvx = 2;
    q::l_weir_qvx_best_a.allocate(2);
    // The array is filled only so that r1.ibc = 1 can lead to node 1, hence "Big Creek" and 500.
    // nibc stays 0, so no rating curves are printed.
    q::ibc_qvx_best_a.allocate(1);
    q::ibc_qvx_best_a(1) = ibc_qvx{};
    q::ibc_qvx_best_a(1).node = 1;
    mod_data::l_weir_i_a.allocate(2);
    mod_data::l_weir_i_a(1).nsec = 2;
    mod_data::l_weir_i_a(2).nsec = 2;
    mod_data::l_weir_i_a(2).is_hw_store() = true;
    l_weir_qvx& r1 = q::l_weir_qvx_best_a(1);
    r1.ibc = 1;
    // 150 points bound 149 segments, of which the row shows the first 100.
    r1.num = 150;
    r1.flow_total = 10.0f;
    r1.flow_weir = 10.0f;
    r1.submergence = 0.5f;
    r1.flow_xs_a.allocate(149);
    for (int i = 1; i <= 149; ++i) r1.flow_xs_a(i) = 1.0f;
    l_weir_qvx& r2 = q::l_weir_qvx_best_a(2);
    // One point bounds no segment, so flow_xs_a is not allocated and the row ends at the
    // submergence. Only the total is set; the other flows print as 0.00.
    r2.num = 1;
    r2.flow_total = 3.0f;
    report_connections(1.0f, true, 16);
    std::string row1 = "Big Creek        500             " + std::string("      10.00 ") + "     10.00 " + "      0.00 " +
                       "      0.00 " + "  0.500 ";
    for (int i = 0; i < 100; ++i) row1 += "        1.00";
    // Node 2 does have a river name, yet the river column must be blank for a storage-area
    // headwater.
    const std::string row2 = b(16) + " " + "Link 2          " + "       3.00 " + "      0.00 " + "      0.00 " +
                             "      0.00 " + "  0.000 ";
    const std::string want = "\n" + b(19) + "Lateral Weirs\n\n" + "RIVER" + b(12) + "STATION" + b(6) + "QTOTAL" + b(6) +
                             "QWEIR" + b(4) + "QGATE" + b(5) + "QCULVERT" + b(2) + "SUBMERGENCE" + b(6) +
                             "Q PER CROSS SECTION\n" + row1 + "\n" + row2 + "\n";
    EXPECT_EQ(text(), want);
}

}  // namespace
