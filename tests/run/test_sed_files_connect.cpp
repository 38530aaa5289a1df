// The sediment output of the run layer reaches the sediment core's writers: the step
// header writes the binary file's blocks and switches it to appending, the result
// writer's bed-layer hook writes the restart file.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "model_services/file_set.h"
#include "run/sed_files_connect.h"
#include "run/sediment_step_links.h"
#include "run/unsteady_sed.h"
#include "../sediment/sed_model_fixture.h"
#include "state/mod_sed.h"
#include "sediment/sed_binary_file.h"
#include "sediment/sed_results.h"
#include "services/unit_table.h"
#include "state/node.h"
#include "test_util.h"

namespace wep {
namespace {

TEST(SedFilesConnect, HooksReachTheWriters) {
    job_c job;
    test::sed_two_reach_model(job);
    mod_data::job_c_sav = job;
    test::TempDir dir;
    sed_qw_reset();
    mod_sed::sed_con.is_thomas = true;
    mod_sed::sed_con.class_first = mod_sed::sed_con.class_last = 1;
    sed_qw_open(dir.file("a.sed01"));
    jobinit_sed_qw(mod_sed::sed_con);
    // a result step every second sediment step
    mod_sed::sed_con.is_qw_step = true;
    mod_sed::sed_con.qw_step_interval = 2;
    mod_sed::sed_con.qw_step_count = 2;
    us_sed_qw_write_head();  // the initial state
    EXPECT_FALSE(mod_sed::is_qw_sed_write_seq);
    mod_sed::sed_con.qw_step_count = 1;
    us_sed_qw_write_head();  // not a result step: no time record
    EXPECT_FALSE(mod_sed::is_qw_sed_write_seq);
    mod_sed::sed_con.qw_step_count = 2;
    us_sed_qw_write_head();
    EXPECT_TRUE(mod_sed::is_qw_sed_write_seq);
    units::close_all();
    {
        // record 18: block length + 1 = (2 + NV x 0 sections) + 1; the file ends after two blocks
        std::ifstream f(dir.file("a.sed01"), std::ios::binary);
        std::vector<char> b((std::istreambuf_iterator<char>(f)), {});
        int32_t r9 = 0, r18 = 0;
        std::memcpy(&r9, &b.at(32), 4);
        std::memcpy(&r18, &b.at(68), 4);
        EXPECT_EQ(r18, 3);
        EXPECT_EQ(static_cast<long>(b.size()) / 4, r9 + 2 * (r18 - 1) - 1);
    }

    file_set::names.hdf_filename = dir.file("a.p01.tmp.hdf");
    sed_results_writers().write_layer();  // the result writers' bed-layer output
    EXPECT_TRUE(std::filesystem::exists(dir.file("a.p01.tmp.rst.HDF")));
    sed_step_links::reset();
}

}  // namespace
}  // namespace wep
