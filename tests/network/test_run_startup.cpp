// Reading the bundled example plan from the command line to the end of the
// unsteady-flow run file. Truth: the example's description (examples/small_river.json):
// three reaches of 5, 5 and 4 cross sections, one junction, one storage area.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/run_stop.h"
#include "core/text.h"
#include "input/read_siz.h"
#include "network/read_model.h"
#include "model_services/file_set.h"
#include "services/unit_table.h"
#include "state/mod_data.h"
#include "state/reach_records.h"
#include "test_util.h"

using namespace wep;

TEST(RunStartup, ReadsTheExamplePlan) {
    test::TempDir dir;
    // The run works on a copy in the temporary directory, so whatever it writes beside the plan
    // stays out of the source tree. copy_file takes plain files only: a subdirectory in the
    // example would throw here.
    for (const auto& e : std::filesystem::directory_iterator(std::string(WEP_SOURCE_DIR) + "/examples/small_river"))
        std::filesystem::copy_file(e.path(), dir.path() / e.path().filename());
    test::CaptureOutput out;
    // The unit table outlives a single test, so units left open by an earlier one are closed
    // before this run opens its own.
    units::close_all();
    set_command_line({dir.file("smallriver.c01"), "b01"});
    openfiles("", false, {.read_sizes = read_siz});
    read_model();
    units::close_all();

    EXPECT_EQ(mod_data::size.num_reach, 3);
    EXPECT_EQ(mod_data::total.num_xs_node, 5 + 5 + 4);
    EXPECT_EQ(mod_data::total.num_store, 1);
    // Fatal, unlike the checks around it: reach(1) below must not be indexed when too few reaches
    // were read.
    ASSERT_GE(mod_data::reach.size(), 3);
    EXPECT_EQ(rtrim(mod_data::reach(1).river_name), "Big Creek");
    EXPECT_EQ(rtrim(mod_data::reach(1).reach_name), "Upper");
    EXPECT_EQ(out.text().find("encountered an error"), std::string::npos) << out.text();
}

TEST(RunStartup, MissingGeometryFileEndsTheRunThroughTheFailurePath) {
    test::TempDir dir;
    for (const auto& e : std::filesystem::directory_iterator(std::string(WEP_SOURCE_DIR) + "/examples/small_river"))
        std::filesystem::copy_file(e.path(), dir.path() / e.path().filename());
    // Only the copy loses its geometry file; the other test still finds the example whole.
    std::filesystem::remove(dir.path() / "smallriver.x01");
    test::CaptureOutput out;
    units::close_all();
    set_command_line({dir.file("smallriver.c01"), "b01"});
    // The stop has to come out of openfiles itself, as read_model is not called here. It arrives
    // as an exception, so the test goes on to close the units and check the message.
    EXPECT_THROW(openfiles("", false, {.read_sizes = read_siz}), RunStop);
    units::close_all();
    EXPECT_NE(out.text().find("Unsteady flow encountered an error."), std::string::npos) << out.text();
}
