// Sediment geometry files decoded by a reader written from the index and data layouts:
// the section list, the chain of profile blocks, the point thinning (in model units) and
// the scaled points; the bed-layer write request through the result writer's hook.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "sed_record_file.h"
#include "model_services/file_set.h"
#include "output/hdf_layout_hooks.h"
#include "sed_model_fixture.h"
#include "state/mod_sed.h"
#include "sediment/sed_geometry_files.h"
#include "services/unit_table.h"
#include "state/mod_data.h"
#include "state/mod_hdf_output.h"
#include "state/node.h"
#include "state/profile_results.h"
#include "state/topology.h"
#include "state/xs_clip.h"
#include "test_util.h"

namespace wep {
namespace {

using namespace mod_sed;

using Words = test::SedRecordFile;
std::string pad(const std::string& t, std::size_t n) { return t + std::string(n - t.size(), ' '); }

void set_line(int32_t nxs, const std::vector<std::pair<float, float>>& pts) {
    se_data& d = mod_data::se_data_a(nxs);
    d.line_a.allocate(1);
    d.num_line = 1;
    se_data_line& l = d.line_a(1);
    l.sta_a.allocate(static_cast<long>(pts.size()));
    l.el_a.allocate(static_cast<long>(pts.size()));
    for (std::size_t j = 0; j < pts.size(); ++j) {
        l.sta_a(static_cast<long>(j + 1)) = pts[j].first;
        l.el_a(static_cast<long>(j + 1)) = pts[j].second;
    }
    l.num = static_cast<int32_t>(pts.size());
    l.num_max = l.num;
}

class SedGeometryFiles : public ::testing::Test {
protected:
    job_c job;
    test::TempDir dir;
    void SetUp() override {
        test::sed_two_reach_model(job);
        mod_data::job_c_sav = job;
        mod_ibc::num_of_ics = 2;
        mod_ibc::ics2node = Array1<int32_t>{1, 6};
        mod_data::se_data_a.allocate(8);
        // Section 1: a second point at the same station within 0.05 is dropped; the point
        // 0.06 above the one before it at one station stays (the test is in model units).
        set_line(1, {{0.0f, 10.0f}, {0.0f, 10.03f}, {5.0f, 10.03f}, {5.0f, 12.0f}, {5.0f, 12.06f}, {9.0f, 12.06f}});
        // Section 6: one station only, elevations closer than 0.05: the first point alone.
        set_line(6, {{3.0f, 1.0f}, {3.0f, 1.04f}, {3.0f, 1.02f}});
        mod_profile::prof_name_a = Array1<std::string>{"PF 1"};
        sed_open_xsec_files(dir.file("p.SedXS01"), dir.file("p.SedHeadXS01"));
    }
    void TearDown() override { units::close_all(); }
};

// Three profiles: record 1 counts 3; the chain runs from record 2 through the three blocks
// to 0; each entry points into the data file; the points are thinned and scaled.
TEST_F(SedGeometryFiles, ThreeProfilesChainAndPoints) {
    mod_data::si_feet = 0.5f;
    sed_con_rec con;
    for (float t : {0.0f, 24.0f, 48.0f}) {
        con.time_end = t;
        sed_write_xsec(job, con);
    }
    units::get(98).flush();
    units::get(99).flush();
    const Words idx(dir.file("p.SedHeadXS01")), dat(dir.file("p.SedXS01"));
    EXPECT_EQ(idx.i(1), 3);
    // section list from record 3
    EXPECT_EQ(idx.s(3, 16), pad("PF 1", 16));
    EXPECT_EQ(idx.i(7), 2);
    EXPECT_EQ(idx.i(8), 1);
    EXPECT_EQ(idx.s(9, 16), pad("Creek", 16));
    EXPECT_EQ(idx.s(13, 16), pad("Upper", 16));
    EXPECT_EQ(idx.s(17, 8), pad("500", 8));
    EXPECT_EQ(idx.i(19), 6);
    EXPECT_EQ(idx.s(24, 16), pad("Lower", 16));
    // the chain
    std::vector<long> blocks;
    for (long b = idx.i(2); b != 0; b = idx.i(b)) {
        blocks.push_back(b);
        ASSERT_LT(blocks.size(), 5u);
    }
    ASSERT_EQ(blocks.size(), 3u);
    EXPECT_EQ(blocks[0], 30);  // right after the 27-record section list
    const std::vector<std::vector<std::pair<float, float>>> want{
        {{0.0f, 10.0f}, {5.0f, 10.03f}, {5.0f, 12.0f}, {5.0f, 12.06f}, {9.0f, 12.06f}}, {{3.0f, 1.0f}}};
    for (std::size_t p = 0; p < 3; ++p) {
        const long b = blocks[p];
        EXPECT_EQ(idx.i(b + 1), b + 3);
        EXPECT_EQ(idx.r(b + 2), 24.0f * static_cast<float>(p));
        for (int s = 0; s < 2; ++s) {
            const long w = idx.i(b + 3 + 2 * s);
            const int32_t n = idx.i(b + 4 + 2 * s);
            ASSERT_EQ(n, static_cast<int32_t>(want[static_cast<std::size_t>(s)].size())) << p << " " << s;
            for (int32_t j = 0; j < n; ++j) {
                EXPECT_EQ(dat.r(w + j), want[static_cast<std::size_t>(s)][static_cast<std::size_t>(j)].first * 0.5f);
                EXPECT_EQ(dat.r(w + n + j), want[static_cast<std::size_t>(s)][static_cast<std::size_t>(j)].second * 0.5f);
            }
        }
    }
    EXPECT_EQ(dat.count(), 3 * (2 * 5 + 2 * 1));
    EXPECT_EQ(nr_sed_xs, 1 + 3 * 12);
    // the model's lines are not scaled
    EXPECT_EQ(mod_data::se_data_a(1).line_a(1).sta_a(6), 9.0f);
}

// The bed-layer request sets the result writer's switch for one output call.
TEST_F(SedGeometryFiles, BedLayerRequest) {
    bool seen = false;
    const sed_result_writers* keep = mod_data::job_c_sav.sed_results;
    sed_result_writers layer;  // the bed-layer output of the result writers
    layer.write_layer = [&] { seen = mod_hdf_output::hdf_c.is_sed_ly; };
    mod_data::job_c_sav.sed_results = &layer;
    sed_write_ly();
    mod_data::job_c_sav.sed_results = keep;
    EXPECT_TRUE(seen);
    EXPECT_FALSE(mod_hdf_output::hdf_c.is_sed_ly);
}

// Files opened by the run's own file opening (records 1 and 2 written there, the
// pointer record of this module not yet set): the first block is linked from record 2.
TEST_F(SedGeometryFiles, FilesOfTheRunFileOpening) {
    units::close_all();
    units::open(98, dir.file("u.SedXS01"), UnitForm::stream, OpenStatus::keep).rewind();
    UnitFile& head = units::open(99, dir.file("u.SedHeadXS01"), UnitForm::direct, OpenStatus::replace, 4);
    head.write_record(1, std::vector<uint8_t>(4, 0));
    head.write_record(2, std::vector<uint8_t>(4, 0));
    nr_sed_head_xs_next_profile = 0;
    nr_sed_xs = 1;
    sed_con_rec con;
    sed_write_xsec(job, con);
    units::close_all();
    const Words idx(dir.file("u.SedHeadXS01"));
    EXPECT_EQ(idx.i(1), 1);
    EXPECT_EQ(idx.i(2), 30);
    EXPECT_EQ(idx.i(30), 0);
}

// A quasi-unsteady run opens both files with the run's names; files already open stay.
TEST_F(SedGeometryFiles, QuasiUnsteadyRunOpensTheFiles) {
    units::close_all();
    file_set::names.sed_xs = dir.file("q.SedXS02");
    file_set::names.sed_head_xs = dir.file("q.SedHeadXS02");
    sed_open_xsec_files_of_run();
    EXPECT_EQ(units::get(98).path(), file_set::names.sed_xs);
    EXPECT_EQ(units::get(99).path(), file_set::names.sed_head_xs);
    sed_con_rec con;
    sed_write_xsec(job, con);
    file_set::names.sed_xs = dir.file("other");
    sed_open_xsec_files_of_run();
    EXPECT_EQ(units::get(98).path(), dir.file("q.SedXS02"));
    units::close_all();
    const Words idx(dir.file("q.SedHeadXS02"));
    EXPECT_EQ(idx.i(1), 1);
    EXPECT_EQ(idx.i(2), 30);
}

}  // namespace
}  // namespace wep
