// The result file's lifecycle, checked by reading the file back with the HDF5 C API:
// top groups and the "Solution" marker, reuse of existing groups, the block layout
// with its names, the header attributes, snapshots, the close, and the failure reports.
#include <gtest/gtest.h>
#include <hdf5.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/run_stop.h"
#include "core/text.h"
#include "model_services/file_set.h"
#include "output/hdf_file.h"
#include "output/hdf_layout_hooks.h"
#include "services/host_protocol.h"
#include "state/mod_data.h"
#include "state/mod_hdf.h"
#include "state/mod_hdf_output.h"
#include "state/mod_time.h"
#include "test_util.h"

namespace wep {
namespace {

namespace ho = mod_hdf_output;

// Reads a fixed-length string attribute at its full stored size, so trailing blanks are part of
// the result and count in a comparison. An attribute that cannot be opened gives "<absent>", which
// shows up in a failed expectation as a readable mismatch.
std::string string_attr(hid_t loc, const char* obj, const char* name) {
    const hid_t a = H5Aopen_by_name(loc, obj, name, H5P_DEFAULT, H5P_DEFAULT);
    if (a < 0) return "<absent>";
    const hid_t t = H5Aget_type(a);
    std::string s(H5Tget_size(t), '\0');
    H5Aread(a, t, s.data());
    H5Tclose(t);
    H5Aclose(a);
    return s;
}
// H5Lexists gives a negative value when a parent group in the path is missing, so only a result
// above zero counts as present.
bool exists(hid_t f, const char* path) { return H5Lexists(f, path, H5P_DEFAULT) > 0; }

// Each test runs against a plan file in its own temporary directory. The output code keeps its
// state in globals, so SetUp resets them and TearDown closes whatever the test left open.
class HdfFile : public ::testing::Test {
protected:
    void SetUp() override {
        // Stops HDF5 from printing its error stack, since several tests provoke failures on
        // purpose.
        H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr);
        // The resets come first because the settings below are written into the same globals. One
        // test calls SetUp again midway, so nothing here may rely on a fresh process.
        mod_hdf::mod_hdf_reset();
        ho::mod_hdf_output_reset();
        mod_data::job_c_sav.sed_results = nullptr;  // no sediment results' writers
        reset_host_protocol();
        ho::is_use_hdf5 = true;
        path = dir.file("plan.p01.tmp.hdf");
        file_set::names.hdf_filename = fit(path, 512);
        file_set::is_hdf5_file_overwrite = false;
        mod_data::is_vs = false;
        mod_data::job_c_sav = job_c{};
        mod_data::job_c_sav.is_unsteady = true;
        mod_data::name_prj = fit("/proj/river.prj", 511);
        mod_data::proj_title = fit("River", 511);
        mod_data::plan_title = fit("", 511);
        mod_data::short_id = fit("Plan 01", 511);
        mod_time::date_start = fit("01JAN2000,0000", 14);
        mod_time::date_end = fit("03JAN2000,0000", 14);
        // a plan file with its own groups, as the host leaves it
        const hid_t f = H5Fcreate(path.c_str(), H5F_ACC_TRUNC, H5P_DEFAULT, H5P_DEFAULT);
        // Each group handle is closed at once: by default HDF5 keeps a file open while any object
        // in it is open, and the code under test must open this file itself.
        H5Gclose(H5Gcreate2(f, "Plan Data", H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT));
        H5Gclose(H5Gcreate2(f, "Geometry", H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT));
        H5Fclose(f);
    }
    // A RunStop from the close is swallowed so that it does not mask the test's own result. The
    // directory is a member and is deleted only after this has run.
    void TearDown() override {
        try {
            hdf_call_close();
        } catch (const RunStop&) {
        }
    }
    // Stands in for the block registration. The block array must be sized before it is indexed,
    // and only block 1 gets the unsteady and 2D flags.
    void two_blocks() {
        ho::hdf_c.num_ob = 2;
        ho::mod_hdf_ob_init(2);
        ho::ob_a(1).name = fit("Base Output", 32);
        ho::ob_a(1).is_unsteady = true;
        ho::ob_a(1).is_q2d = true;
        ho::ob_a(2).name = fit("QVX Hydrograph Output", 32);
    }
    test::TempDir dir;
    std::string path;
};

TEST_F(HdfFile, UnsteadyRunMarksFailureLaysOutBlocksAndWritesTheHeader) {
    std::vector<std::string> order;
    hdf_block_writers writers;
    // The writers only log their calls, which makes the layout order visible: the computation
    // block first, then the families of block 1. Block 2 has no flags set, so neither writer is
    // called for it.
    writers.open_un = [&](int32_t b) { order.push_back("un" + std::to_string(b)); };
    writers.open_q2d = [&](int32_t b) { order.push_back("q2d" + std::to_string(b)); };
    writers.open_comp_block = [&] { order.push_back("comp"); };
    hdf_call_open_file("WEP 1.0");
    EXPECT_TRUE(mod_hdf::does_hdf_file_exist);
    EXPECT_EQ(mod_hdf::ob_header_hdf.output_blocks_id, 0);  // unsteady: laid out later
    two_blocks();
    hdf_open_ob(ho::hdf_c, "WEP 1.0", writers);
    EXPECT_EQ(order, (std::vector<std::string>{"comp", "un1", "q2d1"}));
    hdf_call_close();
    EXPECT_FALSE(mod_hdf::does_hdf_file_exist);

    const hid_t f = H5Fopen(path.c_str(), H5F_ACC_RDONLY, H5P_DEFAULT);
    ASSERT_GT(f, 0);
    EXPECT_TRUE(exists(f, "Plan Data"));  // the plan's own groups stay
    // The failure text is written ahead of the results, and no step of this test replaces it, so
    // it is what a run that stops early leaves behind.
    EXPECT_EQ(string_attr(f, "Results/Unsteady/Summary", "Solution"), "Unsteady failed to run");
    EXPECT_TRUE(exists(f, "Results/Unsteady/Output/Output Blocks/Base Output"));
    EXPECT_TRUE(exists(f, "Results/Unsteady/Output/Output Blocks/QVX Hydrograph Output"));
    // The block name keeps its 32-character padding in the file, unlike the header texts below,
    // which come back without the blanks of their 511-character fields.
    EXPECT_EQ(string_attr(f, "Results/Unsteady/Output/Output Blocks/Base Output", "Output Block Name"),
              fit("Base Output", 32));
    const char* h = "Results/Unsteady";
    EXPECT_EQ(string_attr(f, h, "Program Name"), "JOV-WEP - Talquist");
    EXPECT_EQ(string_attr(f, h, "Program Version"), "WEP 1.0");
    EXPECT_EQ(string_attr(f, h, "Project File Name"), "/proj/river.prj");
    EXPECT_EQ(string_attr(f, h, "Type of Run"), "Unsteady Flow Analysis");
    EXPECT_EQ(string_attr(f, h, "Project Title"), "River");
    EXPECT_EQ(string_attr(f, h, "Plan Title"), " ");  // an empty text is one blank
    EXPECT_EQ(string_attr(f, h, "Short ID"), "Plan 01");
    EXPECT_EQ(string_attr(f, h, "Simulation Time Window"), "01JAN2000,0000 to 03JAN2000,0000");
    EXPECT_EQ(mod_time::ch_run_time_start.size(), 18u);
    H5Fclose(f);
}

TEST_F(HdfFile, ExistingGroupsAreReusedButAnEarlierSolutionStopsTheRun) {
    // groups without "Solution": reused
    const hid_t f = H5Fopen(path.c_str(), H5F_ACC_RDWR, H5P_DEFAULT);
    // The plan file has no "Results" group yet, so the link property list lets this one call
    // create the missing parents as well.
    H5Gclose(H5Gcreate2(f, "Results/Unsteady/Summary", H5P_DEFAULT, [] {
        const hid_t l = H5Pcreate(H5P_LINK_CREATE);
        H5Pset_create_intermediate_group(l, 1);
        return l;
    }(), H5P_DEFAULT));
    H5Fclose(f);
    hdf_call_open_file("WEP 1.0");
    hdf_call_close();
    // now "Solution" is there from that run
    test::CaptureOutput out;
    // The open gets as far as writing the marker, and HDF5 refuses to create an attribute that
    // already exists; the report therefore names the attribute routine.
    EXPECT_THROW(hdf_call_open_file("WEP 1.0"), RunStop);
    EXPECT_NE(out.text().find("HDF_ERROR trying to use HDF output file\nSubroutine HDF_ATTRI_SCALAR_CH"),
              std::string::npos)
        << out.text();
}

TEST_F(HdfFile, OpenAndUseFailuresReportInTheirOwnWords) {
    {
        file_set::names.hdf_filename = fit(dir.file("missing.hdf"), 512);
        test::CaptureOutput out;
        EXPECT_THROW(hdf_call_open_file("WEP 1.0"), RunStop);
        EXPECT_NE(out.text().find("HDF_ERROR trying to open HDF output file:\n" + dir.file("missing.hdf") +
                                  "\n\n*** The file must be closed if it is being used by another application ***\n"),
                  std::string::npos)
            << out.text();
        EXPECT_NE(out.text().find("Unsteady flow encountered an error."), std::string::npos);
    }
    // a steady run into a file that already has steady results
    SetUp();
    mod_data::job_c_sav = job_c{};
    mod_data::job_c_sav.is_steady = true;
    ho::hdf_c.num_ob = 0;
    // The first open and close leave steady results behind, so the identical call below has to
    // fail.
    hdf_call_open_file("WEP 1.0");
    hdf_call_close();
    test::CaptureOutput out;
    EXPECT_THROW(hdf_call_open_file("WEP 1.0"), RunStop);
    EXPECT_NE(out.text().find("HDF_ERROR trying to use HDF output file:\n"), std::string::npos) << out.text();
    EXPECT_NE(out.text().find("*** The output must not already exist ***"), std::string::npos);
    hdf_call_close();
}

TEST_F(HdfFile, SnapshotCopiesWhatExistsAndClampsTheFraction) {
    hdf_call_open_file("WEP 1.0");
    two_blocks();
    hdf_open_ob(ho::hdf_c, "WEP 1.0");
    // Seeded once before the loop, so the first pass shows that the copy removes it.
    std::ofstream(path + ".SNAPSHOT") << "old";
    struct Case {
        float in, back;
        const char* text;
    };
    // The fraction is clamped to 0..1 and handed back, then stored as a percentage right-aligned
    // in four characters: 1.7 becomes 1.0 and " 100", 0.5 stays and gives "  50". The later passes
    // also show that an existing snapshot is replaced.
    for (const Case& c : {Case{1.7f, 1.0f, " 100"}, Case{-0.2f, 0.0f, "   0"}, Case{0.5f, 0.5f, "  50"}}) {
        std::string name;
        float fr = c.in;
        hdf_copy_file(name, fr);
        EXPECT_EQ(fr, c.back);
        EXPECT_EQ(name, path + ".snapshot.hdf");
        EXPECT_FALSE(std::filesystem::exists(path + ".SNAPSHOT"));
        EXPECT_FALSE(std::filesystem::exists(path + ".snapshot.hdf.tmp"));
        const hid_t s = H5Fopen(name.c_str(), H5F_ACC_RDONLY, H5P_DEFAULT);
        ASSERT_GT(s, 0);
        EXPECT_EQ(string_attr(s, "/", "Snapshot percent completed"), c.text);
        EXPECT_TRUE(exists(s, "Results/Unsteady/Output/Output Blocks/Base Output"));
        EXPECT_TRUE(exists(s, "Plan Data"));
        EXPECT_TRUE(exists(s, "Geometry"));
        EXPECT_FALSE(exists(s, "Event Conditions"));  // not in the result file: not copied
        H5Fclose(s);
    }
    // a work file that cannot be made: no new snapshot, the run goes on
    std::filesystem::remove(path + ".snapshot.hdf");
    // A directory under the work file's name makes its creation fail. The previous snapshot was
    // removed first, so finding none afterwards proves that none was made.
    std::filesystem::create_directory(path + ".snapshot.hdf.tmp");
    std::ofstream(path + ".SNAPSHOT") << "old";
    std::string name;
    float fr = 0.5f;
    hdf_copy_file(name, fr);
    EXPECT_FALSE(std::filesystem::exists(path + ".snapshot.hdf"));
    // The request file goes away even though the copy failed.
    EXPECT_FALSE(std::filesystem::exists(path + ".SNAPSHOT"));
}

TEST_F(HdfFile, CloseWithoutOpenDoesNothing) {
    EXPECT_NO_THROW(hdf_call_close());
    ho::is_use_hdf5 = false;
    hdf_call_open_file("WEP 1.0");  // output off: nothing opened
    EXPECT_FALSE(mod_hdf::does_hdf_file_exist);
    // The id is still zero from the reset, so with output off the call returned without opening
    // the plan file.
    EXPECT_EQ(mod_hdf::hdf_file_id, 0);
}

}  // namespace
}  // namespace wep
