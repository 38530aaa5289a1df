// Report of the largest changes of an iteration and the output-time helpers. Truth: the
// column layout written out by hand from the field list (widths, decimals, blanks).
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "network/change_report.h"
#include "services/unit_table.h"
#include "state/mod_data.h"
#include "state/network_unknowns.h"
#include "state/node.h"
#include "state/pump_storage.h"
#include "state/run_options.h"
#include "state/shared_blocks.h"
#include "state/step_clock.h"
#include "state/topology.h"
#include "test_util.h"

using namespace wep;

namespace {

std::vector<std::string> lines_of(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> v;
    for (std::string l; std::getline(in, l);) v.push_back(l);
    return v;
}

class ChangeReport : public ::testing::Test {
protected:
    void SetUp() override {
        namespace cc = mod_ccomp;
        mod_tepo::ics2node.allocate(2);
        mod_tepo::ics2node(1) = 1;
        mod_tepo::ics2node(2) = 2;
        mod_data::node_a.allocate(2);
        mod_data::node_a(1).river_name = "Big Creek";
        mod_data::node_a(1).rs_text = "1500";
        mod_data::node_a(2).river_name = "Small Creek";
        mod_data::node_a(2).rs_text = "20.5";
        for (Array1<float>* a : {&cc::z, &cc::dz, &cc::q, &cc::dq}) a->allocate(2);
        cc::z(1) = 105.0f;
        cc::dz(1) = 0.25f;
        cc::q(2) = 1234.4f;
        cc::dq(2) = -100.0f;
        cc::dz_max = 0.01234f;
        cc::dq_max = 57.6f;
        cc::nz_max = 1;
        cc::nq_max = 2;
        cc::t = 2.0f;
        c_job_cont.dt_sec = 360.0f;
        clock.dt_sec = 360.0f;
        clock.dt_hours_from_sec = 0.1f;  // the window of a 6-minute step
        c_job_cont.is_detail_step = true;
        mod_un_con::is_bco_print = true;
        mod_data::si_feet = mod_data::si_cfs = 1.0f;
        mod_storage::nsa = 0;
        units::open(16, dir.file("out.txt"), UnitForm::text, OpenStatus::replace);
        cio.unit_out() = 16;
    }
    void TearDown() override {
        if (units::is_open(16)) units::close(16);
        mod_un_con::is_bco_print = false;
        c_job_cont.is_detail_step = false;
        mod_storage::nsa = 0;
    }
    std::vector<std::string> written() {
        units::close(16);
        return lines_of(dir.file("out.txt"));
    }
    test::TempDir dir;
    step_clock clock;
};

// Without storage areas: window line, header, one data line whose fields sit in the
// columns of the layout (elevation in 31-38 under "Elev", DQ ending at column 94).
TEST_F(ChangeReport, BlockWithoutStorageAreas) {
    write_max_changes(2, clock);
    const auto l = written();
    ASSERT_EQ(l.size(), 5u);
    EXPECT_EQ(l[0], "");
    EXPECT_EQ(l[1], std::string(27, ' ') + "Solving for Time Window =     1.90000    to      2.00000 Hours");
    EXPECT_EQ(l[2], "");
    EXPECT_EQ(l[3], "Iter  River          Station    Elev       DZ       River          Station         Q        DQ");
    EXPECT_EQ(l[4], "  2 Big Creek        1500       105.25   0.01234  Small Creek      20.5         1134        58");
    EXPECT_EQ(l[3].find("Elev") + 4, 36u);
    EXPECT_EQ(l[4].substr(30, 8), "  105.25");
    EXPECT_EQ(l[3].size(), 94u);
    EXPECT_EQ(l[4].size(), 94u);
}

// With storage areas: the short line with the iteration and river, and the storage
// fields between DZ and the flow location; metric factors convert and flows are rounded.
TEST_F(ChangeReport, BlockWithStorageAreasInMetricUnits) {
    mod_storage::nsa = 1;
    mod_data::store_a.allocate(1);
    mod_data::store_a(1).name = "Pond";
    mod_storage::zsa.allocate(1);
    mod_storage::dzsa.allocate(1);
    mod_storage::zsa(1) = 100.0f;
    mod_storage::dzsa(1) = 1.0f;
    mod_ccomp::dzsa_max = 0.5f;
    mod_ccomp::nzsa_max = 1;
    mod_data::si_feet = 0.3048f;
    mod_data::si_cfs = 0.02831684f;
    write_max_changes(0, clock);
    const auto l = written();
    ASSERT_EQ(l.size(), 6u);
    EXPECT_EQ(l[3], "Iter  River          Station    Elev       DZ     Storage            Zsa        DZsa    River"
                    "          Station         Q        DQ");
    EXPECT_EQ(l[3].size(), 130u);
    EXPECT_EQ(l[4], "  0 Big Creek");
    // 105.25 ft = 32.08 m; 0.01234 ft = 0.00376 m; 101 ft = 30.78 m; 0.5 ft = 0.15240 m;
    // 1134.4 cfs = 32.12 m3/s -> 32; 57.6 cfs = 1.63 m3/s -> 2.
    EXPECT_EQ(l[5], "  0 Big Creek        1500        32.08   0.00376  Pond                30.78   0.15240  Small Creek      "
                    "20.5           32         2");
    mod_data::si_feet = mod_data::si_cfs = 1.0f;
}

// Outside the detailed window, or without printed text output, nothing is written.
TEST_F(ChangeReport, NothingOutsideTheDetailedWindow) {
    c_job_cont.is_detail_step = false;
    write_max_changes(1, clock);
    c_job_cont.is_detail_step = true;
    mod_un_con::is_bco_print = false;
    write_max_changes(1, clock);
    EXPECT_TRUE(written().empty());
}

TEST(OutputTimes, LriCloseAndEvenMinute) {
    EXPECT_TRUE(lriclose(6.0f, 2.0f, 0.01f));
    EXPECT_FALSE(lriclose(5.0f, 2.0f, 0.01f));
    EXPECT_FALSE(lriclose(6.0f, 2.0f, 0.0f));   // a tolerance of 0 is never met
    EXPECT_TRUE(lriclose(5.999f, 2.0f, 0.01f));
    EXPECT_FALSE(lriclose(1.0f, 0.0f, 0.5f));   // no step: no whole multiple
    // count 7 of 60: 60/7 rounds to 9, which does not divide 60; 60/8 -> 8 no; 60/9 -> 7 no;
    // 60/10 -> 6 divides: 10 parts.
    int32_t c = 7;
    EXPECT_EQ(even_minute(c, 60, 30), 10);
    EXPECT_EQ(c, 10);
    c = 60;
    EXPECT_EQ(even_minute(c, 60, 100), 60);  // count >= step: unchanged
    c = 7;
    EXPECT_EQ(even_minute(c, 60, 8), 7);     // none found up to the largest count
    EXPECT_EQ(c, 7);
}

}  // namespace
