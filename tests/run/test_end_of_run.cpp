// The closing lines of a run: largest water-surface errors, error and warning banners,
// the green or red final lines. Truth: the line sequences of the shut-down, worked by hand.
#include <gtest/gtest.h>

#include <string>

#include "run/run_sequence.h"
#include "services/host_protocol.h"
#include "services/unit_table.h"
#include "state/mod_data.h"
#include "state/node.h"
#include "state/pump_storage.h"
#include "state/result_generations.h"
#include "state/shared_blocks.h"
#include "state/topology.h"
#include "state/xs_tables.h"
#include "test_util.h"

using namespace wep;

namespace {

class EndOfRun : public ::testing::Test {
protected:
    void SetUp() override {
        units::close_all();
        reset_host_protocol();
        shared_blocks_reset();
        c_iter.tol_ws = 0.02f;
        c_iter.tol_sa = 0.05f;
        c_job_cont.year_start = 1999;
        c_job_cont.month_start = 1;
        c_job_cont.day_start = 1;
        c_job_cont.hour_win_start = 0.0;
        mod_data::si_feet = 1.0f;
        mod_data::is_no_1d_xsec = false;
        mod_misc::is_unstable = false;
        mod_misc::is_write_error_msg = false;
        mod_misc::is_write_warning_msg = false;
        namespace qb = mod_qvx_best;
        qb::num_ics_qvx = 3;
        qb::xs_qvx_best_a.allocate(3);
        for (int i = 1; i <= 3; ++i) qb::xs_qvx_best_a(i) = xs_qvx{};
        qb::num_store_qvx = 1;
        qb::store_qvx_best_a.allocate(1);
        qb::store_qvx_best_a(1) = store_qvx{};
        mod_ibc::ics2node.allocate(3);
        mod_data::node_a.allocate(3);
        for (int i = 1; i <= 3; ++i) {
            mod_ibc::ics2node(i) = i;
            mod_data::node_a(i) = node{};
            mod_data::node_a(i).river_name = "Big Creek";
            mod_data::node_a(i).reach_name = "Upper";
            mod_data::node_a(i).rs_text = std::to_string(1000 * i);
        }
        mod_data::store_a.allocate(1);
        mod_data::store_a(1) = store{};
        mod_data::store_a(1).name = "Meadow";
    }
    void xs_error(int i, float e, double t) {
        mod_qvx_best::xs_qvx_best_a(i).dz_error_max = e;
        mod_qvx_best::xs_qvx_best_a(i).time_dz_error_max = t;
    }
    std::string run() {
        test::CaptureOutput out;
        end_of_run_lines();
        return out.text();
    }
};

const std::string green_end = "FONT= BOLD\n PROGRESS= 1.00000000\nFONT= GREEN BOLD\n\nFinished Unsteady Flow Simulation\nFONT= NORMAL\n";

}  // namespace

TEST_F(EndOfRun, StableRunWithSmallErrorsEndsGreen) {
    xs_error(2, 0.01f, 3.0);
    EXPECT_EQ(run(), green_end);
}

// An error equal to the tolerance is reported; of two equal maxima the first is named;
// the finish line is then not green.
TEST_F(EndOfRun, LargestCrossSectionErrorAtTheTolerance) {
    xs_error(1, 0.01f, 1.0);
    xs_error(2, 0.02f, 26.5);
    xs_error(3, 0.02f, 30.0);
    EXPECT_EQ(run(), "FONT= BLUE BOLD\n\nThe maximum xsec wsel error was     0.020\nFONT= BLUE\n"
                     "Big Creek  Upper  2000  at  02JAN1999 02:30:00\nFONT= NORMAL\n"
                     "FONT= BOLD\n PROGRESS= 1.00000000\n\nFinished Unsteady Flow Simulation\nFONT= NORMAL\n");
}

// Without 1D cross sections no cross-section lines, however large; the storage-area
// lines follow their own tolerance.
TEST_F(EndOfRun, StorageAreaErrorWithoutCrossSections) {
    mod_data::is_no_1d_xsec = true;
    xs_error(1, 5.0f, 1.0);
    mod_qvx_best::store_qvx_best_a(1).dz_error_max = 0.125f;
    mod_qvx_best::store_qvx_best_a(1).time_dz_error_max = 0.25;
    EXPECT_EQ(run(), "FONT= BLUE BOLD\n\nThe maximum storage area wsel error was     0.125\nFONT= BLUE\n"
                     "Meadow  at  01JAN1999 00:15:00\nFONT= NORMAL\n"
                     "FONT= BOLD\n PROGRESS= 1.00000000\n\nFinished Unsteady Flow Simulation\nFONT= NORMAL\n");
}

// Errors and warnings: only the error banner, in red large; the finish line not green.
TEST_F(EndOfRun, ErrorBannerWinsOverWarnings) {
    mod_misc::is_write_error_msg = true;
    mod_misc::is_write_warning_msg = true;
    EXPECT_EQ(run(), "FONT= BOLD\nFONT= RED LARGE\n\n   ****   The Model Has One Or More Error(s)   ****\n"
                     "FONT= NORMAL\nFONT= RED BOLD\n\n PROGRESS= 1.00000000\n\nFinished Unsteady Flow Simulation\n"
                     "FONT= NORMAL\n");
    mod_misc::is_write_error_msg = false;
    reset_host_protocol();
    EXPECT_EQ(run(), "FONT= BOLD\nFONT= RED\n\n   ****   The Model Has One Or More Warning(s)   ****\n"
                     "FONT= NORMAL\nFONT= RED BOLD\n\n PROGRESS= 1.00000000\n\nFinished Unsteady Flow Simulation\n"
                     "FONT= NORMAL\n");
}

// An unstable run: no largest-error lines, the red termination, no progress 1.
TEST_F(EndOfRun, UnstableRunTerminates) {
    mod_misc::is_unstable = true;
    xs_error(1, 3.0f, 1.0);
    mod_qvx_best::store_qvx_best_a(1).dz_error_max = 3.0f;
    EXPECT_EQ(run(), "FONT= BOLD\nFONT= RED BOLD\nUnsteady Flow Simulation Terminated\nFONT= NORMAL\n");
}

// Metric plans show the error in metres.
TEST_F(EndOfRun, MetricErrorInMetres) {
    mod_data::si_feet = 0.3048f;
    xs_error(3, 1.0f, 0.0);
    const std::string text = run();
    EXPECT_NE(text.find("The maximum xsec wsel error was     0.305\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Big Creek  Upper  3000  at  01JAN1999 00:00:00\n"), std::string::npos) << text;
}
