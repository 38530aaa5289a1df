// Output timing: the due-block decision on the worked cases of the timing rules, the
// time rows read back through the HDF5 C API (days, seconds, stamps, row count), the
// final call and the rewind; and a builder plan file read and written through one handle.
#include <gtest/gtest.h>
#include <hdf5.h>

#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/text.h"
#include "input/plan_hdf_reader.h"
#include "planbuilder/plan_writer.h"
#include "model_services/file_set.h"
#include "output/hdf_file.h"
#include "output/hdf_layout_hooks.h"
#include "output/hdf_output.h"
#include "services/host_protocol.h"
#include "state/mod_data.h"
#include "state/mod_hdf.h"
#include "state/mod_hdf_output.h"
#include "state/mod_time.h"
#include "state/run_options.h"
#include "state/shared_blocks.h"
#include "test_util.h"

namespace wep {
namespace {

namespace ho = mod_hdf_output;

class HdfOutput : public ::testing::Test {
protected:
    void SetUp() override {
        H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr);
        mod_hdf::mod_hdf_reset();
        ho::mod_hdf_output_reset();
        mod_data::job_c_sav.sed_results = nullptr;  // no sediment results' writers
        hdf_timing_reset();
        reset_host_protocol();
        mod_un_con::is_adapt_time_step = false;
        mod_un_con::is_time_ts_slice = false;
        mod_data::job_c_sav = job_c{};
        mod_data::job_c_sav.is_unsteady = true;
        ho::is_use_hdf5 = true;
        ho::hdf_c.num_ob = 2;
        ho::mod_hdf_ob_init(2);
        for (int b = 1; b <= 2; ++b) {
            ob& o = ho::ob_a(b);
            o.name = fit(b == 1 ? "Base Output" : "QVX Hydrograph Output", 32);
            o.num_window = 1;
            o.window[0] = ob_window{-3.4e38, 1.0, 0.0, 24.0, 1.0};
            o.num_times = 25;
            o.is_unsteady = o.is_time_series = true;
        }
    }
    void TearDown() override { hdf_call_close(); }
    static bool due(int b) { return ho::ob_a(b).is_write; }
    void offer(double t) {
        ho::hdf_c.time = t;
        hdf_call_is_ob_write(ho::hdf_c, false);
    }
    // A result file laid out with the two blocks (time datasets included).
    void open_file() {
        path = dir.file("plan.p01.tmp.hdf");
        H5Fclose(H5Fcreate(path.c_str(), H5F_ACC_TRUNC, H5P_DEFAULT, H5P_DEFAULT));
        file_set::names.hdf_filename = fit(path, 512);
        file_set::is_hdf5_file_overwrite = false;
        hdf_call_open_file("WEP");
        ho::hdf_c.is_time_stamp = true;
        hdf_open_ob(ho::hdf_c, "WEP");
    }
    test::TempDir dir;
    std::string path;
};

TEST_F(HdfOutput, DueBlocksByWindowTimeZeroAndWarmUp) {
    offer(0.0);  // time 0: every block
    EXPECT_TRUE(due(1) && due(2));
    EXPECT_EQ(ho::ob_a(1).window[0].time_last, 0.0);
    offer(0.5);
    EXPECT_FALSE(due(1) || due(2));
    offer(0.9999995);  // within 1e-6 of the next time
    EXPECT_TRUE(due(1));
    EXPECT_DOUBLE_EQ(ho::ob_a(1).window[0].time_next, 1.9999995);
    // warm-up offers: only blocks that write in warm-up or every step
    ho::ob_a(1).is_write_warmup = true;
    offer(-2.0);
    EXPECT_TRUE(due(1));
    EXPECT_FALSE(due(2));
    ho::ob_a(2).is_write_every = true;
    offer(-1.0);
    EXPECT_TRUE(due(2));
}

TEST_F(HdfOutput, StoreTimedBlockBracketsTheOutputTimeWithAdaptiveSteps) {
    mod_un_con::is_adapt_time_step = true;
    ho::ob_a(1).is_qvx_hydro = true;
    mod_un_con::d_adapt_time_step_delta_next = 0.2f;
    offer(0.9);  // 0.9 + 0.2 > 1.0 + 2e-5: the step before the output time is written
    EXPECT_TRUE(due(1));
    EXPECT_EQ(ho::ob_a(1).window[0].time_next, 1.0);
    EXPECT_FALSE(due(2));  // an ordinary block waits for the time itself
    offer(1.1);
    EXPECT_TRUE(due(1));
    EXPECT_EQ(ho::ob_a(1).window[0].time_next, 2.0);
    EXPECT_TRUE(due(2));
    EXPECT_DOUBLE_EQ(ho::ob_a(2).window[0].time_next, 2.1);
}

TEST_F(HdfOutput, MonthlyBlocksAreDueAtTheLastStepOfTheMonth) {
    for (int b = 1; b <= 2; ++b) ho::ob_a(b).window[0] = ob_window{-3.4e38, 3.1e38, 0.0, 1e34, 720.0};
    mod_time::d_time_step_beg = 700.0;
    mod_time::d_time_delta = 1.0;
    mod_time::year_end = 2000;
    mod_time::month_end = 1;
    mod_time::d_hour_of_day_end = 23.5;
    c_job_cont.day_of_year = 31;
    mod_time::day_of_month_end = 15;
    offer(701.0);
    EXPECT_FALSE(due(1));
    mod_time::day_of_month_end = 31;  // 31JAN 23:30 + 1 h is in February
    offer(701.0);
    EXPECT_TRUE(due(1));
    EXPECT_FALSE(due(2));  // the hydrograph export block is judged by its window only
}

TEST_F(HdfOutput, TimeRowsReadBackThroughTheLibrary) {
    open_file();
    const double times[3] = {-1.0, 0.0, 1.5};
    const char* stamps[3] = {"31DEC1999 23:00:00", "01JAN2000 00:00:00", "01JAN2000 01:30:00"};
    for (int k = 0; k < 3; ++k) {
        ho::hdf_c.time = times[k];
        ho::hdf_c.dt = 0.25;
        ho::hdf_c.ch_stamp = stamps[k];
        ho::hdf_c.ch_stamp_ms = std::string(stamps[k]) + ":000";
        ho::ob_a(1).is_write = true;
        hdf_write(ho::hdf_c, ho::ob_a(1), 1);
    }
    EXPECT_EQ(ho::ob_a(1).row, 3);
    EXPECT_EQ(ho::ob_a(1).row_time0, 2);  // the first row at time 0 or later
    const std::string g = "Results/Unsteady/Output/Output Blocks/Base Output/Unsteady Time Series";
    const hid_t f = mod_hdf::hdf_file_id;
    const hid_t dt = H5Dopen2(f, (g + "/Time").c_str(), H5P_DEFAULT);
    std::vector<double> days(3);
    H5Dread(dt, H5T_NATIVE_DOUBLE, H5S_ALL, H5S_ALL, H5P_DEFAULT, days.data());
    EXPECT_EQ(days, (std::vector<double>{-1.0 / 24, 0.0, 1.5 / 24}));
    int32_t n = 0;
    const hid_t a = H5Aopen(dt, "Number of actual Time Steps", H5P_DEFAULT);
    H5Aread(a, H5T_NATIVE_INT32, &n);
    H5Aclose(a);
    EXPECT_EQ(n, 3);
    H5Dclose(dt);
    const hid_t ds = H5Dopen2(f, (g + "/Time Step").c_str(), H5P_DEFAULT);
    std::vector<float> sec(3);
    H5Dread(ds, H5T_NATIVE_FLOAT, H5S_ALL, H5S_ALL, H5P_DEFAULT, sec.data());
    EXPECT_EQ(sec[2], 900.0f);
    H5Dclose(ds);
    const hid_t st = H5Dopen2(f, (g + "/Time Date Stamp").c_str(), H5P_DEFAULT);
    const hid_t tt = H5Dget_type(st);
    ASSERT_EQ(H5Tget_size(tt), 19u);
    std::string all(3 * 19, '\0');
    H5Dread(st, tt, H5S_ALL, H5S_ALL, H5P_DEFAULT, all.data());
    EXPECT_EQ(all.substr(38, 19), "01JAN2000 01:30:00 ");
    H5Tclose(tt);
    H5Dclose(st);
    const hid_t sm = H5Dopen2(f, (g + "/Time Date Stamp (ms)").c_str(), H5P_DEFAULT);
    const hid_t tm = H5Dget_type(sm);
    EXPECT_EQ(H5Tget_size(tm), 22u);
    H5Tclose(tm);
    H5Dclose(sm);

    // rewind to 0.75 h: the row at 0 h is kept, the next write is row 3 again
    hdf_call_restart(0.75);
    EXPECT_EQ(ho::ob_a(1).row, 2);
    EXPECT_EQ(ho::ob_a(1).window[0].time_last, 0.0);
    EXPECT_EQ(ho::ob_a(1).window[0].time_next, 1.0);
    // before the first stored time: nothing kept
    hdf_call_restart(-5.0);
    EXPECT_EQ(ho::ob_a(1).row, 0);
    EXPECT_EQ(ho::ob_a(1).window[0].time_last, 0.0);
}

TEST_F(HdfOutput, FinalCallWritesMaximaOnceAndNoRowTwice) {
    open_file();
    int maxima = 0, rows_un = 0;
    hdf_block_writers writers;
    writers.write_nt_1d = [&](int32_t b) { maxima += b == 1 ? 1 : 100; };
    writers.write_un = [&](int32_t) { ++rows_un; };
    ho::ob_a(1).is_summary = true;
    ho::ob_a(2).is_summary = true;
    // the last step ends at 24 h and was written as a regular output
    mod_time::d_time_step_end = 24.0;
    ho::hdf_c.time = 24.0;
    ho::ob_a(1).window[0].time_next = 24.0;
    ho::ob_a(2).window[0].time_next = 24.0;
    hdf_call_is_ob_write(ho::hdf_c, false);
    hdf_call_output(false, writers);
    EXPECT_EQ(ho::ob_a(1).row, 1);
    EXPECT_EQ(rows_un, 2);
    hdf_call_output(true, writers);
    EXPECT_EQ(ho::ob_a(1).row, 1);  // no second row at the same time
    EXPECT_EQ(maxima, 1);           // block 1 only
    EXPECT_EQ(rows_un, 2);
    // the timing state after the first call comes back on a rewind to the start
    ho::ob_a(1).row = 7;
    hdf_restore_saved_timing();
    EXPECT_EQ(ho::ob_a(1).row, 1);
}

}  // namespace
}  // namespace wep

namespace wep {
namespace {

// The plan file of a normal run is also its result file: it is opened once, read by the
// plan reader through the same handle, laid out and written; afterwards both the plan's
// groups and the results are in it (read back with the C API).
TEST_F(HdfOutput, PlanFileIsReadAndWrittenThroughOneHandle) {
    std::ifstream in(std::string(WEP_FIXTURE_DIR) + "/golden/small.json");
    nlohmann::json j = nlohmann::json::parse(in);
    j["simulation"]["plan_hdf"] = {{"compression", 4}};
    const planbuilder::PlanModel m = planbuilder::build_model(planbuilder::parse_description(j));
    path = dir.file("small.p01.tmp.hdf");
    planbuilder::write_plan_hdf(m, path);
    file_set::names.hdf_filename = fit(path, 512);
    file_set::is_hdf5_file_overwrite = false;
    mod_data::is_vs = mod_data::is_q2d = mod_data::is_no_1d_xsec = false;
    hdf_call_open_file("WEP");
    job_c job;
    read_un_hdf(job, path);
    EXPECT_EQ(ho::hdf_compression, 4);
    ho::hdf_c.is_time_stamp = false;
    hdf_open_ob(ho::hdf_c, "WEP");
    for (double t : {0.0, 1.0, 2.0}) {
        ho::hdf_c.time = t;
        hdf_call_is_ob_write(ho::hdf_c, false);
        hdf_call_output(false);
    }
    hdf_call_close();
    if (mod_hdf::bc_id > 0) H5Gclose(mod_hdf::bc_id);
    if (mod_hdf::hdf_htab_id > 0) H5Gclose(mod_hdf::hdf_htab_id);

    const hid_t f = H5Fopen(path.c_str(), H5F_ACC_RDONLY, H5P_DEFAULT);
    ASSERT_GT(f, 0);
    EXPECT_GT(H5Aexists_by_name(f, "Plan Data/Plan Parameters", "HDF Compression", H5P_DEFAULT), 0);
    EXPECT_GT(H5Aexists_by_name(f, "Results/Unsteady/Summary", "Solution", H5P_DEFAULT), 0);
    const hid_t d = H5Dopen2(f, "Results/Unsteady/Output/Output Blocks/Base Output/Unsteady Time Series/Time",
                             H5P_DEFAULT);
    ASSERT_GT(d, 0);
    const hid_t s = H5Dget_space(d);
    hsize_t rows = 0;
    H5Sget_simple_extent_dims(s, &rows, nullptr);
    EXPECT_EQ(rows, 3u);
    const hid_t p = H5Dget_create_plist(d);
    unsigned flags = 0, level = 0;
    size_t nelmts = 1;
    H5Pget_filter2(p, 0, &flags, &nelmts, &level, 0, nullptr, nullptr);
    EXPECT_EQ(level, 4u);  // the plan's "HDF Compression"
    H5Pclose(p);
    H5Sclose(s);
    H5Dclose(d);
    H5Fclose(f);
}

}  // namespace
}  // namespace wep
