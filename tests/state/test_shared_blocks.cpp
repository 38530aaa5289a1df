// Shared blocks: the 53-word run-control image, read-time substitutions and the restart stop.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "core/binary_stream.h"
#include "core/markers.h"
#include "core/run_stop.h"
#include "state/shared_blocks.h"
#include "test_util.h"

namespace wep {
namespace {

// Initial values as the block starts (checked against the documented start values).
TEST(SharedBlocks, InitialValues) {
    shared_blocks_reset();
    EXPECT_FLOAT_EQ(c_job_cont.theta, 1.0f);
    EXPECT_EQ(c_job_cont.n_warmup, 5);
    EXPECT_FLOAT_EQ(c_job_cont.dt_warmup, 9999.0f);
    EXPECT_FLOAT_EQ(c_job_cont.wfstab_def, 3.0f);
    EXPECT_FLOAT_EQ(c_job_cont.dt_diag, 1.0e20f);
    EXPECT_FLOAT_EQ(c_iter.tol_q, 1.0e20f);
    EXPECT_FLOAT_EQ(c_iter.dz_drop_max, -1.0f);
    EXPECT_EQ(cio.slot(12), 0);
}

// Image of 212 bytes; offsets counted by hand from the storage order (doubles take two words).
TEST(SharedBlocks, RunControlImageLayout) {
    c_job_cont_t c;
    c.dt_hr = 0.25;
    c.dt_detail = 2.0;
    c.theta = 0.6f;
    c.t_restart = 48.0;
    c.day = 17;
    c.year = 2026;
    c.day_of_year = 351;
    c.n_warmup = 7;
    c.dt_warmup = 0.1f;
    c.is_detail_step = true;
    c.t_detail_end = 12.0f;
    c.is_restart_end = true;
    std::vector<uint8_t> b(c_job_cont_bytes);
    encode_c_job_cont(b.data(), c);
    EXPECT_EQ(c_job_cont_bytes, 212u);
    EXPECT_DOUBLE_EQ(decode_r8(&b[0]), 0.25);
    EXPECT_FLOAT_EQ(decode_r4(&b[24]), 1.0f);   // dt_sec start value
    EXPECT_DOUBLE_EQ(decode_r8(&b[40]), 2.0);    // dt_detail
    EXPECT_FLOAT_EQ(decode_r4(&b[48]), 0.6f);    // theta
    EXPECT_EQ(decode_i4(&b[56]), -1);            // the two unread switches start true
    EXPECT_DOUBLE_EQ(decode_r8(&b[64]), 48.0);   // t_restart
    EXPECT_EQ(decode_i4(&b[80]), 17);            // day
    EXPECT_EQ(decode_i4(&b[100]), 2026);         // year
    EXPECT_EQ(decode_i4(&b[104]), 351);          // day_of_year
    EXPECT_EQ(decode_i4(&b[128]), 7);            // n_warmup
    EXPECT_FLOAT_EQ(decode_r4(&b[132]), 0.1f);   // dt_warmup
    EXPECT_EQ(decode_i4(&b[152]), -1);           // is_detail_step
    EXPECT_FLOAT_EQ(decode_r4(&b[168]), 12.0f);  // t_detail_end
    EXPECT_EQ(decode_i4(&b[208]), -1);           // is_restart_end, the last word
    const c_job_cont_t r = decode_c_job_cont(b.data());
    EXPECT_DOUBLE_EQ(r.t_restart, 48.0);
    EXPECT_TRUE(r.is_restart_end);
    EXPECT_FALSE(r.is_si_units);
    EXPECT_EQ(r.n_warmup, 7);
}

// Substitutions of values read: warm-up step, flow tolerance, detailed interval and window.
TEST(SharedBlocks, ReadRules) {
    struct Case {
        float dt_warmup;
        float expect_warmup;
    } cases[] = {{0.0f, 0.5f}, {2.0e-4f, 0.5f}, {3.4e38f, 0.5f}, {0.25f, 0.25f}};
    for (const Case& k : cases) {
        shared_blocks_reset();
        c_job_cont.dt_hr = 0.5;
        c_job_cont.dt_warmup = k.dt_warmup;
        c_job_cont_apply_read_rules();
        EXPECT_FLOAT_EQ(c_job_cont.dt_warmup, k.expect_warmup) << k.dt_warmup;
    }
    shared_blocks_reset();
    c_job_cont.dt_detail = 0.0;
    c_job_cont.t_detail_beg = 3.4e38f;
    c_iter.tol_q = 0.0f;
    c_job_cont_apply_read_rules();
    EXPECT_DOUBLE_EQ(c_job_cont.dt_detail, undefined_d);
    EXPECT_FLOAT_EQ(c_job_cont.dt_detail_r, undefined);
    EXPECT_FLOAT_EQ(c_job_cont.t_detail_beg, -undefined);
    EXPECT_FLOAT_EQ(c_iter.tol_q, 3.0e38f);
    cmain_set();
    EXPECT_TRUE(cmain.is_detail_out);  // an interval of 0 became 3.4e38: still "on"
}

// A restart file at time 0 with no warm-up steps stops with the block of lines, then the red ending.
TEST(SharedBlocks, RestartAtZeroWithoutWarmupStops) {
    shared_blocks_reset();
    test::CaptureOutput out;
    c_job_cont.n_warmup = 1;
    c_job_cont_check_restart(true);
    c_job_cont.n_warmup = 0;
    c_job_cont_check_restart(false);
    EXPECT_EQ(out.text(), "");
    EXPECT_THROW(c_job_cont_check_restart(true), RunStop);
    const std::string t = out.text();
    EXPECT_NE(t.find("ERROR with Restart file/Warmup period\nFONT= RED\n"), std::string::npos);
    EXPECT_NE(t.find("Program execution halted\n"), std::string::npos);
    EXPECT_NE(t.find("Unsteady flow encountered an error."), std::string::npos);
}

// The detailed-log switch of a step: only with is_detail, inside the window (ends included).
TEST(SharedBlocks, DetailStepWindow) {
    shared_blocks_reset();
    c_job_cont.t_detail_beg = 2.0f;
    c_job_cont.t_detail_end = 4.0f;
    c_job_cont_set_detail_step(3.0);
    EXPECT_FALSE(c_job_cont.is_detail_step);
    c_job_cont.is_detail = true;
    for (auto [t, on] : {std::pair{1.9, false}, {2.0, true}, {3.0, true}, {4.0, true}, {4.1, false}}) {
        c_job_cont_set_detail_step(t);
        EXPECT_EQ(c_job_cont.is_detail_step, on) << t;
    }
}

}  // namespace
}  // namespace wep
