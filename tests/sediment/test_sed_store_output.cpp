// Sediment outflow in the time-series store: the booking minute and the shares of an
// increment worked out by hand from its start and end times, packing into the buffer with
// the buffer-edge rules, and the written series decoded by the independent store decoder
// (running totals across buffers, times from the base day, pathnames, units); the failure
// lines of a store that cannot be opened.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../qvx/store_test_read.h"
#include "core/run_stop.h"
#include "core/state_reset.h"
#include "core/text.h"
#include "state/mod_sed.h"
#include "state/mod_sed_loads.h"
#include "sediment/sed_store_output.h"
#include "services/store_wrappers.h"
#include "state/mod_data.h"
#include "test_util.h"

namespace wep {
namespace {

namespace qs = wep::qvxdecode::series;
namespace sr = wep::test::storeread;

struct SedStore : ::testing::Test {
    sed_con_rec& s = mod_sed::sed_con;
    sed_qvx_out_con_rec& con = mod_sed::sed_qvx_out_con;

    void SetUp() override {
        reset_model_state();
        s.class_first = 3;
        s.class_last = 4;
        s.num_class = 2;
        s.prof_name_start = "01JAN2000 0000";
        s.julian_start = ijov_iymdjl(2000, 1, 1);
        s.minute_start = 0;
        mod_sed::ms_init_sed_qvx_out(1, 100, 2);
        con.loc_a(1) = 1;
        mod_data::node_a.allocate(1);
        mod_data::node_a(1).node_type = 1;
        mod_data::node_a(1).river_name = fit("Big River", 16);
        mod_data::node_a(1).reach_name = fit("Main", 16);
        mod_data::node_a(1).rs_text = fit("200.5", 8);
    }
    void TearDown() override { reset_model_state(); }

    // The increment from `sec0` to `sec1` seconds after 1 Jan 2000 00:00 (same day).
    void increment(int sec0, int sec1) {
        s.year_start = s.year_end = 2000;
        s.month_start = s.month_end = 1;
        s.day_start = 1 + sec0 / 86400;
        s.day_end = 1 + sec1 / 86400;
        s.hour_start = static_cast<float>((sec0 % 86400) / 3600.0);
        s.hour_end = static_cast<float>((sec1 % 86400) / 3600.0);
        s.dt = static_cast<float>((sec1 - sec0) / 3600.0);
        sed_qvx_out_time(s, con);
    }
};

// Booking minutes and shares by hand (s the increment in seconds, s1 and s2 the seconds
// of its start and end within their minutes).
TEST_F(SedStore, BookingMinuteAndShares) {
    struct Case {
        const char* what;
        int sec0, sec1;
        int64_t min_beg, min_end;
        bool split_beg, split_end, split_next;
        float wt_beg, wt_end, wt_next;
    } cases[] = {
        {"a day, ending on a whole minute", 0, 86400, 0, 1440, false, false, false, 1, 1, 1},
        {"100 s ending at 01:40: the next minute", 0, 100, 0, 2, false, false, false, 1, 1, 1},
        {"30 s ending at 00:30: this minute and s2/60 further", 0, 30, 0, 0, false, false, true, 1, 1, 0.5f},
        {"150 s from 00:30: (60-30)/150 before, (150-0-60+30)/150 now", 30, 180, 0, 3, true, true, false, 0.2f, 0.8f,
         1},
        {"a day from 00:00:20", 20, 86420, 0, 1441, true, true, false, 40.0f / 86400, (86400 - 20 - 40) / 86400.0f, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        con.num_done = 1;
        con.time_a(1) = -1;  // an earlier output time of the buffer
        increment(c.sec0, c.sec1);
        EXPECT_EQ(con.min_beg, c.min_beg);
        EXPECT_EQ(con.min_end, c.min_end);
        EXPECT_EQ(con.is_split_beg, c.split_beg);
        EXPECT_EQ(con.is_split_end, c.split_end);
        EXPECT_EQ(con.is_split_next, c.split_next);
        EXPECT_ABS(con.wt_beg, c.wt_beg, 1e-6);
        EXPECT_ABS(con.wt_end, c.wt_end, 1e-6);
        EXPECT_ABS(con.wt_next, c.wt_next, 1e-6);
        EXPECT_EQ(con.num_done, 2);
        EXPECT_EQ(con.time_a(2), static_cast<double>(c.min_end));
    }
}

// Packing: increments booked to the same minute share a row; the start share goes to the
// row before; a start share at row 1 stays in row 1; a next-minute share after the last
// row of the buffer is carried into row 1 of the next one; nothing is packed while the
// buffer holds no output time.
TEST_F(SedStore, PackingAndTheBufferEdges) {
    mod_sed::ms_init_sed_qvx_out(1, 3, 2);
    con.loc_a(1) = 1;
    sed_xs xs;
    xs.mass_out_a(3) = 10.0f;
    xs.mass_out_a(4) = 1.0f;
    sed_qvx_out& loc = mod_sed::sed_qvx_out_a(1);
    sed_qvx_out_pack(s, xs, con, loc);  // no output time yet
    EXPECT_EQ(loc.value_a(1, 1), 0.0f);
    increment(30, 180);  // first row (minute 3), start share 0.2 kept in row 1
    sed_qvx_out_pack(s, xs, con, loc);
    EXPECT_FLOAT_EQ(loc.value_a(1, 1), 10.0f);
    increment(180, 240);  // minute 4: whole minutes
    sed_qvx_out_pack(s, xs, con, loc);
    increment(240, 270);  // 30 s ending at 04:30: minute 4 again, and 0.5 to the next row
    sed_qvx_out_pack(s, xs, con, loc);
    EXPECT_EQ(con.num_done, 2);
    EXPECT_FLOAT_EQ(loc.value_a(2, 1), 20.0f);
    EXPECT_FLOAT_EQ(loc.value_a(3, 1), 5.0f);
    increment(270, 330);  // 04:30 to 05:30: minute 5, last row; 0.5 before, 0 now, 0.5 next
    sed_qvx_out_pack(s, xs, con, loc);
    EXPECT_EQ(con.num_done, 3);
    EXPECT_FLOAT_EQ(loc.value_a(2, 1), 25.0f);
    EXPECT_FLOAT_EQ(loc.value_a(3, 1), 5.0f);
    EXPECT_FLOAT_EQ(loc.carry_a(1), 5.0f);
    EXPECT_FLOAT_EQ(loc.carry_a(2), 0.5f);
    EXPECT_EQ(loc.value_a(3, 2), 0.5f);
}

// Two buffers written to the store and decoded: running totals continue across buffers
// (with the carried share), times count from the base day of each buffer's first time.
TEST_F(SedStore, SeriesWrittenAsRunningTotals) {
    test::TempDir dir;
    mod_data::fname_bin_op = fit(dir.file("plan.O05"), 511);
    EXPECT_EQ(sed_qvx_out_filename(mod_data::fname_bin_op), dir.file("plan.P05.sed.qvx"));
    mod_sed::ms_init_sed_qvx_out(1, 2, 2);
    con.loc_a(1) = 1;
    con.is_qvx_out = true;
    job_c job;
    job.plan_short = fit("Plan 05", 12);
    sed_xs xs;
    xs.mass_out_a(3) = 2.0f;
    xs.mass_out_a(4) = 1.0f;
    sed_qvx_out& loc = mod_sed::sed_qvx_out_a(1);
    // buffer 1: days 1 and 2; buffer 2: days 3 and 4
    increment(0, 86400);
    sed_qvx_out_pack(s, xs, con, loc);
    increment(86400, 2 * 86400);
    sed_qvx_out_pack(s, xs, con, loc);
    ASSERT_EQ(con.num_done, con.num_time);
    sed_qvx_out_write(job, s, con, 1, mod_sed::sed_qvx_out_a, false);
    EXPECT_EQ(con.num_done, 0);
    EXPECT_EQ(loc.value_a(1, 1), 4.0f);  // the last total starts the next buffer
    increment(2 * 86400, 3 * 86400);
    sed_qvx_out_pack(s, xs, con, loc);
    increment(3 * 86400, 4 * 86400);
    sed_qvx_out_pack(s, xs, con, loc);
    sed_qvx_out_write(job, s, con, 1, mod_sed::sed_qvx_out_a, true);

    const auto img = sr::load(dir.file("plan.P05.sed.qvx"));
    const std::vector<std::string> paths = sr::pathnames(img);  // the store keeps pathnames in capitals
    ASSERT_EQ(paths.size(), 2u);
    const std::string p3 = "/BIG RIVER MAIN/200.5/SED-03-FM/01JAN2000/IR-MONTH/PLAN 05/";
    const std::string p4 = "/BIG RIVER MAIN/200.5/SED-04-MM/01JAN2000/IR-MONTH/PLAN 05/";
    EXPECT_EQ(paths, (std::vector<std::string>{p3, p4}));
    const qs::IrBlock b3 = qs::ir_block(img, p3);
    ASSERT_TRUE(b3.found);
    EXPECT_EQ(b3.info.type, 115);  // double values
    EXPECT_EQ(sr::trim(b3.units), "tons");
    EXPECT_EQ(sr::trim(b3.type), "INST-VAL");
    EXPECT_EQ(b3.points, (std::vector<qs::IrPoint>{{1440, 2, 0}, {2880, 4, 0}, {4320, 6, 0}, {5760, 8, 0}}));
    const qs::IrBlock b4 = qs::ir_block(img, p4);
    EXPECT_EQ(b4.points, (std::vector<qs::IrPoint>{{1440, 1, 0}, {2880, 2, 0}, {4320, 3, 0}, {5760, 4, 0}}));
}

// A store file that cannot be opened ends the run with the store failure lines and the
// file name.
TEST_F(SedStore, UnopenableStoreEndsTheRun) {
    test::TempDir dir;
    mod_data::fname_bin_op = fit(dir.file("no such dir/plan.O05"), 511);
    job_c job;
    test::CaptureOutput out;
    EXPECT_THROW(sed_qvx_out_write(job, s, con, 1, mod_sed::sed_qvx_out_a, false), RunStop);
    EXPECT_NE(out.text().find("ERROR trying to write to  QVX file\nSubroutine SED_QVX_OUT_WRITE\n" +
                              dir.file("no such dir/plan.P05.sed.qvx") + "\n"),
              std::string::npos)
        << out.text();
}

// A series write the store refuses (here a buffer whose times are not ascending) ends the
// run with the same lines.
TEST_F(SedStore, RefusedSeriesWriteEndsTheRun) {
    test::TempDir dir;
    mod_data::fname_bin_op = fit(dir.file("plan.O05"), 511);
    job_c job;
    con.num_done = 2;
    con.time_a(1) = 20;
    con.time_a(2) = 10;
    test::CaptureOutput out;
    EXPECT_THROW(sed_qvx_out_write(job, s, con, 1, mod_sed::sed_qvx_out_a, false), RunStop);
    EXPECT_NE(out.text().find("ERROR trying to write to  QVX file\nSubroutine SED_QVX_OUT_WRITE\n" +
                              dir.file("plan.P05.sed.qvx") + "\n"),
              std::string::npos)
        << out.text();
}

}  // namespace
}  // namespace wep
