// The sediment output hooks of the run layer reach the sediment core's writers: the step
// header hook writes the binary file's blocks and hands the appending switch on, the result
// writer's bed-layer hook writes the restart file.
#include <gtest/gtest.h>

#include <filesystem>

#include "model_services/file_set.h"
#include "output/hdf_layout_hooks.h"
#include "run/sed_files_connect.h"
#include "run/sediment_step_standin.h"
#include "../sediment/sed_model_fixture.h"
#include "sediment/mod_sed.h"
#include "sediment/sed_binary_file.h"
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
    sed_files_connect();
    sed_standin::sed_qw_write_head();
    EXPECT_FALSE(sed_standin::is_qw_sed_write_seq);
    sed_standin::sed_qw_write_head();
    EXPECT_TRUE(sed_standin::is_qw_sed_write_seq);
    units::close_all();

    file_set::names.hdf_filename = dir.file("a.p01.tmp.hdf");
    hdf_layout_hooks::hdf_write_sed_layer();
    EXPECT_TRUE(std::filesystem::exists(dir.file("a.p01.tmp.rst.HDF")));
    sed_standin::reset();
    hdf_layout_hooks::reset();
}

}  // namespace
}  // namespace wep
