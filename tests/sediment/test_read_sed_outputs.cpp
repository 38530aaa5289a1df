// Sediment output requests and the closing summary: the 13-value request record, the
// bed-layer file name and the store-output locations read through the plan reader (the
// file ending at the label line before the grain classes, so the closing summary follows
// at once); the class kinds and the mean specific gravity of the summary. Truth: the
// request rules and the class numbering (1 clay, 2-5 silt, 6-20 sand and coarser).
#include <gtest/gtest.h>
#include <hdf5.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "core/run_stop.h"
#include "core/text.h"
#include "model_services/file_set.h"
#include "sed_model_fixture.h"
#include "sed_plan_fixture.h"
#include "state/mod_sed.h"
#include "state/mod_sed_loads.h"
#include "sediment/read_sed.h"
#include "services/unit_table.h"
#include "state/mod_data.h"
#include "state/mod_hdf_output.h"
#include "state/profile_results.h"
#include "test_util.h"

namespace wep {
namespace {

using namespace mod_sed;
using test::f8;
using test::i8;

// The eight option records with neutral values.
const std::vector<std::string> option_records{
    i8(1) + i8(0) + i8(0) + f8("0.1") + f8("0.1") + f8("0") + f8("0"),
    f8("2.65") + f8("0.6") + i8(0) + i8(0) + i8(0),
    i8(0) + f8("0"),
    f8("0") + f8("0") + f8("0") + i8(0),
    i8(1) + i8(1) + f8("0") + f8("1") + f8("0"),
    i8(0) + f8("1") + f8("0"),
    i8(0) + f8("1") + f8("0"),
};

// The request record: log level, volume, timing, count, XS code, XS count, write, read, HDF,
// binary, two unused values, number of store-output locations.
std::string request(int volume, int timing, int count, int xs_code, int xs_count, int write, int read, int hdf,
                    int binary, int n) {
    std::string s = i8(2);
    for (int v : {volume, timing, count, xs_code, xs_count, write, read, hdf, binary, 0, 0, n}) s += i8(v);
    return s;
}

// The bed-layer restart file the request record names (read by the closing summary).
std::string restart_path;

class SedOutputs : public ::testing::Test {
protected:
    test::TempDir dir;
    job_c job;

    void SetUp() override {
        test::sed_two_reach_model(job);
        units::close_all();
        mod_profile::prof_name_a = Array1<std::string>{"01JAN2000 00:00  "};
        file_set::names.hdf_in_filename = dir.file("plan.hdf");
        mod_sed::sed_xs_a = Array1<sed_xs>{};  // read_sed allocates the sections
        job.is_sed = true;
        job.is_sed_transport = true;
        job.unit_geo = 51;
        test::SedPlan().write(dir.file("plan.hdf"));
    }
    void TearDown() override { units::close_all(); }
    void read(const std::vector<std::string>& tail) {
        std::vector<std::string> r = option_records;
        r.insert(r.end(), tail.begin(), tail.end());
        { std::ofstream(dir.file("plan.x01")) << test::text_lines(r); }
        units::open(51, dir.file("plan.x01"), UnitForm::text, OpenStatus::old);
        read_sed(job, 51);
    }
};

// Interval counts, timing codes, cross-section output, volume and file switches.
TEST_F(SedOutputs, RequestRecordCases) {
    // A restart file with one section group without layers (no sorting method is read here).
    restart_path = dir.file("restart file name.rst.hdf");
    {
        const hid_t f = H5Fcreate(restart_path.c_str(), H5F_ACC_TRUNC, H5P_DEFAULT, H5P_DEFAULT);
        const hid_t root = H5Gcreate2(f, "Sediment Bed Gradations", H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
        const hid_t g = H5Gcreate2(root, "Creek Upper 400", H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
        const hsize_t one = 1;
        const int32_t zero = 0;
        const hid_t sp = H5Screate_simple(1, &one, nullptr);
        const hid_t a = H5Acreate2(g, "Number of Bed Layers", H5T_NATIVE_INT32, sp, H5P_DEFAULT, H5P_DEFAULT);
        H5Awrite(a, H5T_NATIVE_INT32, &zero);
        H5Aclose(a);
        H5Sclose(sp);
        H5Gclose(g);
        H5Gclose(root);
        H5Fclose(f);
    }
    struct Case {
        const char* what;
        std::vector<std::string> tail;
        void (*check)();
    };
    const std::vector<Case> cases{
        {"count 0 is 1, timing 1", {request(0, 1, 0, 1, 7, 0, 0, 0, 1, 0)},
         [] {
             EXPECT_EQ(sed_con.qw_step_interval, 1);
             EXPECT_TRUE(sed_con.is_qw_step && !sed_con.is_qw_prof && !sed_con.is_qw_time);
             EXPECT_EQ(sed_con.time_qw, 0.0f);
             EXPECT_EQ(sed_con.xsec_step_interval, 7);  // code 1 keeps the count
             EXPECT_FALSE(sed_con.is_vol_output);
             EXPECT_TRUE(sed_con.is_xsec_out);
             EXPECT_FALSE(is_sed_ly_read || is_sed_ly_write);
             EXPECT_FALSE(sed_qvx_out_con.is_qvx_out);
         }},
        {"count 1 is 1, timing 2", {request(1, 2, 1, 0, 7, 1, 0, 1, 1, 0)},
         [] {
             EXPECT_EQ(sed_con.qw_step_interval, 1);
             EXPECT_TRUE(sed_con.is_qw_prof && !sed_con.is_qw_step && !sed_con.is_qw_time);
             EXPECT_EQ(sed_con.xsec_step_interval, 2147483647);  // any other code: off
             EXPECT_TRUE(sed_con.is_vol_output);
             EXPECT_TRUE(is_sed_ly_write);
             EXPECT_TRUE(mod_hdf_output::is_use_hdf5 && mod_hdf_output::is_use_hdf5_sed);
         }},
        {"timing 3 in hours", {request(0, 3, 5, 1, 1, 0, 0, 0, 1, 0)},
         [] {
             EXPECT_TRUE(sed_con.is_qw_time && !sed_con.is_qw_step && !sed_con.is_qw_prof);
             EXPECT_EQ(sed_con.qw_step_interval, 5);
             EXPECT_EQ(sed_con.time_qw_delta, 5.0f);
             EXPECT_EQ(sed_con.time_qw, 5.0f);
         }},
        {"timing 4 in days, bed-layer file, binary off, a store location",
         {request(0, 4, 2, 1, 1, 0, 1, 0, 0, 1), restart_path, i8(6)},
         [] {
             EXPECT_EQ(sed_con.time_qw_delta, 48.0f);
             EXPECT_EQ(sed_con.time_qw, 48.0f);
             EXPECT_TRUE(is_sed_ly_read);
             EXPECT_EQ(rtrim(sed_ly_read_filename), restart_path);
             EXPECT_TRUE(sed_xs_a(2).is_ly_restart);  // the closing summary read the file
             EXPECT_FALSE(sed_xs_a(1).is_ly_restart);
             EXPECT_EQ(sed_ly_read_filename.size(), 511u);
             EXPECT_FALSE(is_binary_output || is_qw_sed_write);
             ASSERT_TRUE(sed_qvx_out_con.is_qvx_out);
             ASSERT_EQ(sed_qvx_out_con.num_loc, 1);
             EXPECT_EQ(sed_qvx_out_con.loc_a(1), 6);
             EXPECT_EQ(sed_xs_a(6).i_qvx_out, 1);
             EXPECT_EQ(sed_xs_a(5).i_qvx_out, 0);
             // no loads or gradations were read: class 20 alone
             EXPECT_EQ(sed_con.class_first, 20);
             EXPECT_EQ(sed_con.class_last, 20);
             EXPECT_EQ(sed_con.num_class, 1);
             EXPECT_EQ(sed_qvx_out_a(1).value_a.extent(1), 100);
             EXPECT_EQ(sed_qvx_out_a(1).value_a.extent(2), 1);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        read(c.tail);
        EXPECT_TRUE(job.is_sed);
        c.check();
    }
}

// A store-output location that is not a cross-section node stops with the sediment read
// lines, a line naming the file and the location, the failure ending and exit status 1.
TEST_F(SedOutputs, StoreLocationMustBeACrossSection) {
    for (int node : {3, 4, 9, 0}) {  // lateral structure, bridge, outside, none
        SCOPED_TRACE(node);
        SetUp();
        test::CaptureOutput out;
        try {
            read({request(0, 1, 1, 0, 0, 0, 0, 0, 0, 1), i8(node)});
            ADD_FAILURE() << "no stop";
        } catch (const RunStop& stop) {
            EXPECT_EQ(stop.exit_status(), 1);
        }
        const std::string text = out.text();
        EXPECT_EQ(text.rfind(test::sed_read_lines, 0), 0u) << text;
        EXPECT_NE(text.find("names node " + std::to_string(node)), std::string::npos) << text;
        EXPECT_NE(text.find(dir.file("plan.x01")), std::string::npos) << text;
        EXPECT_EQ(text.substr(text.size() - test::failure_ending.size()), test::failure_ending) << text;
    }
}

// Class kinds from the first class in use, and the mean specific gravity of the classes
// with a positive value (2.65 for all when none has one).
TEST(SedClassSummary, ClassKindsAndMeanSpecificGravity) {
    struct Case {
        int first, last;
        std::vector<int> clay, silt;
        int sand_first;
        bool any_cohesive;
    };
    const std::vector<Case> cases{{1, 20, {1}, {2, 3, 4, 5}, 6, true},
                                  {4, 12, {}, {4, 5}, 6, true},
                                  {7, 9, {}, {}, 7, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first);
        sed_con.class_first = c.first;
        sed_con.class_last = c.last;
        g_spec_g_a.fill(2.65f);
        sed_set_class_kinds();
        for (int k = 1; k <= 20; ++k) {
            const bool clay = std::find(c.clay.begin(), c.clay.end(), k) != c.clay.end();
            const bool silt = std::find(c.silt.begin(), c.silt.end(), k) != c.silt.end();
            EXPECT_EQ(is_clay_a(k), clay) << k;
            EXPECT_EQ(is_silt_a(k), silt) << k;
            EXPECT_EQ(is_sand_a(k), k >= c.sand_first && k <= c.last) << k;
            EXPECT_FALSE(is_cohesive_a(k)) << k;
        }
        EXPECT_EQ(sed_con.class_sand_first, c.sand_first);
        EXPECT_EQ(is_any_cohesive, c.any_cohesive);
    }
    g_spec_g_a.fill(0.0f);
    sed_set_class_kinds();
    for (int k = 1; k <= 21; ++k) EXPECT_EQ(g_spec_g_a(k), 2.65f) << k;
    g_spec_g_a.fill(0.0f);
    g_spec_g_a(3) = 2.65f;
    g_spec_g_a(9) = 2.7f;
    sed_set_class_kinds();
    EXPECT_EQ(g_spec_g_a(21), (2.65f + 2.7f) / 2.0f);
    EXPECT_REL(g_spec_g_a(21), 2.675, 1e-6);
}

}  // namespace
}  // namespace wep
