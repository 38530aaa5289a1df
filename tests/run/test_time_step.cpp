// One time step: the slicing criteria, the Newton iteration's exits (with a mock network
// solver through the run hooks), the step results shown to the host, and saved step states.
// Truth: the rules of the step worked by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/run_stop.h"
#include "coupling/q1d_solve.h"
#include "input/read_un_values.h"
#include "run/run_clock.h"
#include "network/courant.h"
#include "network/network_work.h"
#include "run/output_handoff.h"
#include "run/run_ops.h"
#include "run/saved_states.h"
#include "run/solve.h"
#include "run/step_results.h"
#include "run/step_state.h"
#include "run/time_step.h"
#include "services/host_protocol.h"
#include "state/mod_data.h"
#include "state/mod_time.h"
#include "state/network_unknowns.h"
#include "state/fv_settings.h"
#include "state/node.h"
#include "state/pump_storage.h"
#include "state/q2d_area.h"
#include "state/reach_records.h"
#include "state/result_generations.h"
#include "state/run_options.h"
#include "state/saved_step.h"
#include "state/shared_blocks.h"
#include "state/step_clock.h"
#include "state/step_clock_fixture.h"
#include "state/topology.h"
#include "state/ungaged_puls.h"
#include "state/unsteady_arrays.h"
#include "state/unsteady_series.h"
#include "state/xs_tables.h"
#include "test_util.h"

using namespace wep;

namespace {

// The network solver and its neighbours replaced by routines that do nothing, so that a
// test sets only what it mocks.
void inert_network(run_ops& o) {
    o.build_matrix = [](network_work&, const step_clock&, int32_t, float) {};
    o.gaussian_elimination = [](skyline_work&) {};
    o.max_change_iter0 = o.max_change_itern = o.check_stability = o.constrain_change = [](int32_t) {};
    o.save_change_at_min_err = [](network_work&, int32_t) {};
    o.init_save_changes_at_min_error = o.copy_best = [](network_work&) {};
    o.copy_prev = [] {};
    o.update_unknowns = [](network_work&, const q1d_step_state&, const step_clock&) {};
    o.use_change_at_min_err = [](network_work&, float, int32_t&) {};
    o.hydro_update = [](const step_clock&) {};
    o.hydro_restart = [](float) {};
    o.icond = [](q2d_run*) {};
    o.icond_end = [] {};
}

class StepTest : public ::testing::Test {
protected:
    void SetUp() override {
        inert_network(ops);
        reset_host_protocol();
        shared_blocks_reset();
        namespace uc = mod_un_con;
        uc::is_time_slicing = true;
        uc::num_time_slice_iter_crit = 5;
        uc::is_hydro_q_critical = false;
        uc::is_time_slice_window = false;
        mod_misc::is_iter_unstable = false;
        mod_misc::is_unstable = false;
        mod_ccomp::t = 1.0f;
    }
    step_state st;          // the step state the tests' steps run with
    run_ops& ops = st.ops;  // its calls into the network, mocked
    network_work& net = st.net;  // the network's step record
    test::CaptureOutput out;
};

}  // namespace

// ---------------------------------------------------------------------------
// Iteration criterion: a step at or beyond the critical iteration count, or one whose
// iteration broke down, asks for 2 sub-steps; never the first step, never at t <= 0,
// never with time slicing off.
TEST_F(StepTest, IterationCriterion) {
    iter_record rec;
    rec.iter = 4;
    EXPECT_FALSE(us_flow_check(false, rec).is_time_slicing_needed);
    rec.iter = 5;
    const slice_outcome o = us_flow_check(false, rec);
    EXPECT_TRUE(o.is_time_slicing_needed);
    EXPECT_EQ(o.nsteps_time_crit, 2);
    EXPECT_FALSE(us_flow_check(true, rec).is_time_slicing_needed);
    mod_ccomp::t = 0.0f;
    EXPECT_FALSE(us_flow_check(false, rec).is_time_slicing_needed);
    mod_ccomp::t = 1.0f;
    rec.iter = 0;
    mod_misc::is_iter_unstable = true;
    EXPECT_EQ(us_flow_check(false, rec).nsteps_time_crit, 2);
    mod_un_con::is_time_slicing = false;
    EXPECT_FALSE(us_flow_check(false, rec).is_time_slicing_needed);
}

// Hydrograph criterion: a change equal to the allowed change asks for nothing; 2.5 times
// it asks for 3 sub-steps. Window criterion: sub-steps of the window's length.
TEST_F(StepTest, HydrographAndWindowCriteria) {
    namespace uc = mod_un_con;
    mod_ccomp::q.allocate(2);
    mod_ccomp::q(1) = 100.0f;
    mod_un_data::hydro_a.allocate(1);
    hydro& h = mod_un_data::hydro_a(1);
    h = hydro{};
    h.is_flow_crit = true;
    h.flow_change_crit = 10.0f;
    h.ics = 1;
    uc::is_hydro_q_critical = true;
    mod_un_data::lat_user_total = 0;
    mod_un_data::other_total = 0;
    mod_time::d_time_delta = 1.0;
    mod_time::d_time_delta_norm = 1.0;
    h.flow = 110.0f;
    EXPECT_EQ(us_time_window_hydro_crit(1.0f, 1.0f), 0);
    h.flow = 125.0f;
    EXPECT_EQ(us_time_window_hydro_crit(1.0f, 1.0f), 3);
    h.flow = 75.0f;  // a falling flow counts the same
    EXPECT_EQ(us_time_window_hydro_crit(1.0f, 1.0f), 3);

    uc::is_hydro_q_critical = false;
    uc::is_time_slice_window = true;
    uc::time_slice_window_start = 2.0f;
    uc::time_slice_window_end = 6.0f;
    uc::time_slice_window_delta = 0.25f;
    EXPECT_EQ(us_time_window_hydro_crit(4.0f, 1.0f), 4);
    EXPECT_EQ(us_time_window_hydro_crit(6.0f, 1.0f), 4);  // the end is inside
    EXPECT_EQ(us_time_window_hydro_crit(2.0f, 1.0f), 0);  // the start is not
    EXPECT_EQ(us_time_window_hydro_crit(4.0f, 0.2f), 0);  // window step longer than the step
}

// ---------------------------------------------------------------------------
namespace {

// A mock network whose largest stage change of pass k is dz[k] (the last value repeats).
class NewtonTest : public StepTest {
protected:
    void SetUp() override {
        StepTest::SetUp();
        c_iter.tol_ws = 0.01f;
        c_iter.tol_q = 3.0e38f;
        c_iter.tol_sa = 0.01f;
        c_iter.iter_max = 6;
        c_iter.dz_drop_max = -1.0f;
        mod_ccomp::dq_max = 0.0f;
        mod_ccomp::dzsa_max = 0.0f;
        mod_ccomp::iterlast = 0;
        mod_misc::is_wsel_below_invert = false;
        mod_un_data::is_modpuls = false;
        mod_data::is_q1d = false;
        mod_data::is_q2d_only = false;
        read_un_values::is_iter_ratio = false;
        mod_time::time_number_of_warmup = 0;
        mod_time::time_n_warmup = 0;
        auto change = [this](int32_t iter) {
            ++passes;
            mod_ccomp::dz_max = dz[std::min<std::size_t>(static_cast<std::size_t>(iter), dz.size() - 1)];
        };
        ops.max_change_iter0 = change;
        ops.max_change_itern = change;
        ops.build_matrix = [this](network_work&, const step_clock&, int32_t, float) { ++builds; };
    }
    std::vector<float> dz{1.0f};
    int passes = 0;
    int builds = 0;
    q1d_step_state fv;  // the finite-volume network's step record (unused: a four-point network)
};

}  // namespace

TEST_F(NewtonTest, ConvergesOnTheFirstPassWithinAllTolerances) {
    dz = {0.001f};
    iter_record rec;
    solve(ops, net, fv, rec, false, step_clock_of_step());
    EXPECT_TRUE(rec.has_converged);
    EXPECT_EQ(rec.iter, 0);
    EXPECT_EQ(rec.iter_total, 0);
    EXPECT_EQ(passes, 1);
    EXPECT_FALSE(mod_un_data::is_iterating);
}

// With a limit L and no convergence, passes 0..L are made and iter returns L.
TEST_F(NewtonTest, LimitMakesLPlusOnePasses) {
    dz = {1.0f};
    iter_record rec;
    solve(ops, net, fv, rec, false, step_clock_of_step());
    EXPECT_FALSE(rec.has_converged);
    EXPECT_EQ(passes, 7);
    EXPECT_EQ(rec.iter, 6);
    EXPECT_EQ(rec.iter_old, 6);
    EXPECT_EQ(rec.no_iter, 6);
    EXPECT_EQ(rec.iter_total, 6);
}

// A change equal to the tolerance does not converge (strict comparisons); a water surface
// below an invert prevents convergence.
TEST_F(NewtonTest, StrictTolerancesAndWaterBelowInvert) {
    dz = {0.01f, 0.01f, 0.005f};
    iter_record rec;
    solve(ops, net, fv, rec, false, step_clock_of_step());
    EXPECT_TRUE(rec.has_converged);
    EXPECT_EQ(rec.iter, 2);

    passes = 0;
    dz = {0.001f};
    ops.gw_sum_a = [] { mod_misc::is_wsel_below_invert = true; };
    solve(ops, net, fv, rec, false, step_clock_of_step());
    EXPECT_FALSE(rec.has_converged);
    EXPECT_EQ(passes, 7);
}

// An iteration limit of 0 makes one pass; a negative limit none.
TEST_F(NewtonTest, LimitZeroAndNegative) {
    c_iter.iter_max = 0;
    dz = {1.0f};
    iter_record rec;
    solve(ops, net, fv, rec, false, step_clock_of_step());
    EXPECT_EQ(passes, 1);
    EXPECT_EQ(rec.iter, 0);
    EXPECT_FALSE(rec.has_converged);
    c_iter.iter_max = -3;
    passes = 0;
    solve(ops, net, fv, rec, false, step_clock_of_step());
    EXPECT_EQ(passes, 0);
    EXPECT_EQ(builds, 1);
    EXPECT_EQ(rec.iter, -3);
    EXPECT_FALSE(rec.has_converged);
}

// Modified Puls reaches need a second pass even when the first meets every tolerance.
TEST_F(NewtonTest, ModifiedPulsNeedsTwoPasses) {
    mod_un_data::is_modpuls = true;
    dz = {0.0f};
    iter_record rec;
    solve(ops, net, fv, rec, false, step_clock_of_step());
    EXPECT_TRUE(rec.has_converged);
    EXPECT_EQ(passes, 2);
    mod_un_data::is_modpuls = false;
}

// Breakdown: the pass that broke down is recorded and the iteration ends at once.
TEST_F(NewtonTest, BreakdownEndsTheIteration) {
    dz = {1.0f};
    ops.check_stability = [](int32_t iter) {
        if (iter == 2) mod_misc::is_iter_unstable = true;
    };
    iter_record rec;
    solve(ops, net, fv, rec, false, step_clock_of_step());
    EXPECT_FALSE(rec.has_converged);
    EXPECT_EQ(rec.iter_unstable, 2);
    EXPECT_EQ(passes, 3);
    EXPECT_EQ(rec.iter_total, 1);
}

// Stall rule: with the ratio rule on and t > 0 the iteration ends once that many passes
// went by without a new smallest error; never during warm-up.
TEST_F(NewtonTest, StallRuleOnlyAfterTheWarmup) {
    read_un_values::is_iter_ratio = true;
    read_un_values::iter_ratio_num_max = 2;
    dz = {1.0f};
    mod_ccomp::iterlast = 1;  // the kept pass
    iter_record rec;
    solve(ops, net, fv, rec, false, step_clock_of_step());
    EXPECT_EQ(rec.iter, 3);
    EXPECT_FALSE(rec.has_converged);
    mod_ccomp::t = -1.0f;
    passes = 0;
    solve(ops, net, fv, rec, false, step_clock_of_step());
    EXPECT_EQ(passes, 7);
    read_un_values::is_iter_ratio = false;
}

// Warm-up progress: the warm-up label at the first steps, the computation label at the
// last one, the fraction in between; nothing with 3 or fewer warm-up steps.
TEST_F(NewtonTest, WarmupProgressLines) {
    dz = {0.0f};
    iter_record rec;
    mod_time::time_number_of_warmup = 8;
    mod_time::time_n_warmup = 7;
    solve(ops, net, fv, rec, false, step_clock_of_step());
    EXPECT_EQ(out.text(), "LABEL= Unsteady Flow Warmup\n PROGRESS= " + general_real_text(0.0f) + "\n");
    out.clear();
    mod_time::time_n_warmup = 6;
    solve(ops, net, fv, rec, false, step_clock_of_step());
    EXPECT_EQ(out.text(), " PROGRESS= " + general_real_text(0.25f) + "\n");
    out.clear();
    mod_time::time_n_warmup = 1;
    solve(ops, net, fv, rec, false, step_clock_of_step());
    EXPECT_EQ(out.text(), "LABEL= Unsteady Flow Computations\n PROGRESS= " + general_real_text(0.0f) + "\n");
    out.clear();
    mod_time::time_number_of_warmup = 3;
    mod_time::time_n_warmup = 2;
    solve(ops, net, fv, rec, false, step_clock_of_step());
    EXPECT_EQ(out.text(), "");
}

// ---------------------------------------------------------------------------
// Error fields: decimals chosen by the tolerance; no decimals above 99999.
TEST(StepResultFields, ErrorDecimalsByTolerance) {
    EXPECT_EQ(error_field(0.12345f, 0.02f), "   0.123");
    EXPECT_EQ(error_field(-0.12345f, 0.5f), "   -0.12");
    EXPECT_EQ(error_field(0.12345f, 1.0f), "     0.1");
    EXPECT_EQ(error_field(0.12345f, 0.005f), "  0.1235");
    EXPECT_EQ(error_field(123456.0f, 0.02f), " 123456.");
}

namespace {
class ResultsTest : public StepTest {
protected:
    q1d_step_state fv;  // the finite-volume network's step record (unused: a four-point network)
    // A step that ran its 20 passes without converging.
    static iter_record limit_reached() {
        iter_record rec;
        rec.has_converged = false;
        rec.no_iter = 20;
        rec.iter_old = 20;
        rec.iter_total = 20;
        return rec;
    }
    void SetUp() override {
        StepTest::SetUp();
        mod_misc::is_max_header_us_flow_results = false;
        mod_misc::progress_prev_us_flow_results = -1.0f;
        c_job_cont.t_run = 10.0f;
        c_iter.tol_ws = 0.02f;
        c_iter.tol_sa = 0.02f;
        mod_data::si_feet = 1.0f;
        mod_data::is_q2d = false;
        mod_data::is_q2d_only = false;
        mod_data::job_c_sav = job_c{};
        mod_un_data::ungaged_total = 0;
        mod_un_data::lookback_time.is_active = false;
        read_un_values::is_iter_ratio = false;
        mod_qvx_best::num_ics_qvx = 0;
        mod_qvx_best::num_store_qvx = 0;
        mod_time::year_end = 1999;
        mod_time::month_end = 1;
        mod_time::day_of_month_end = 2;
        mod_time::day_of_year_end = 2;
        mod_time::d_hour_of_day_end = 13.0;
        mod_ccomp::t = 2.5f;
        mod_ccomp::nz_max = 1;
        mod_ccomp::dz_max = -0.05f;
        mod_ccomp::dzsa_max = 0.0f;
        mod_ccomp::z.allocate(1);
        mod_ccomp::z(1) = 101.234f;
        mod_tepo::ics2node.allocate(1);
        mod_tepo::ics2node(1) = 1;
        mod_data::node_a.allocate(1);
        mod_data::node_a(1) = node{};
        mod_data::node_a(1).river_name = "Big Creek";
        mod_data::node_a(1).reach_name = "Upper";
        mod_data::node_a(1).rs_text = "1200";
    }
};
}  // namespace

// Status lines of a converged step and the progress of the run.
TEST_F(ResultsTest, StatusLinesAndProgress) {
    iter_record rec;
    rec.has_converged = true;
    rec.iter_total = 3;
    rec.no_iter = 20;
    bool first = true;
    us_flow_results(ops, net, fv, rec, first, false, nullptr, test::clock_as_stored());
    EXPECT_EQ(out.text(), " SIMTIME=        2.5000\n ABSDATE= 02JAN1999\n ABSTIME= 13:00:00\n ITER=   3\n PROGRESS= " +
                              general_real_text(0.25f) + "\n");
    EXPECT_FALSE(first);
    EXPECT_EQ(rec.tlast, 2.5f);
}

// A step that reached the limit without converging: heading once, then its row.
TEST_F(ResultsTest, NonConvergenceTableRow) {
    iter_record rec = limit_reached();
    bool first = false;
    us_flow_results(ops, net, fv, rec, first, false, nullptr, test::clock_as_stored());
    const std::string row = "02JAN1999 13:00:00  Big Creek       \tUpper           \t1200    \t  101.23\t  -0.050";
    const std::string head = "\nFONT= BOLD\nMaximum iterations of 20              \t\tRS\t WSEL\tERROR\nFONT= NORMAL\n\n";
    EXPECT_NE(out.text().find(head + row + "\n"), std::string::npos) << out.text();
    out.clear();
    us_flow_results(ops, net, fv, rec, first, false, nullptr, test::clock_as_stored());
    EXPECT_EQ(out.text().find("Maximum iterations"), std::string::npos) << out.text();
    EXPECT_NE(out.text().find(row), std::string::npos);
}

// The heading line of the table by the plan's kind and the early-stop switch (truth: the
// table of headings): a plan of 2D areas only shows the iteration limit of its first area.
TEST_F(ResultsTest, HeadingByPlanKind) {
    const struct {
        bool q2d, no_1d, ratio;
        std::string line;
    } cases[] = {
        {true, true, false, "Maximum iterations of  7\t\tCell\t WSEL\tERROR\tCONVERGENCE"},
        {true, true, true, "Maximum iterations of  7\t\tCell\t WSEL\tERROR\tCONVERGENCE"},
        {true, false, true, "Maximum iterations of 20 (black text) \tRS (or Cell)\t WSEL\tERROR\tCONVERGENCE"},
        {true, false, false, "Maximum iterations of 20              \t\tRS (or Cell)\t WSEL\tERROR"},
        {false, false, true, "Maximum iterations of 20 (black text) \tRS\t WSEL\tERROR"},
        {false, false, false, "Maximum iterations of 20              \t\tRS\t WSEL\tERROR"},
    };
    mod_q2d::q2d_area_a.allocate(1);
    mod_q2d::q2d_area_a(1).max_iter = 7;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        mod_data::is_q2d = c.q2d;
        mod_data::is_no_1d_xsec = c.no_1d;
        read_un_values::is_iter_ratio = c.ratio;
        mod_misc::is_max_header_us_flow_results = false;
        iter_record rec = limit_reached();
        bool first = false;
        out.clear();
        us_flow_results(ops, net, fv, rec, first, false, nullptr, test::clock_as_stored());
        EXPECT_NE(out.text().find("\nFONT= BOLD\n" + c.line + "\n"), std::string::npos) << out.text();
    }
    mod_data::is_q2d = false;
    mod_data::is_no_1d_xsec = false;
    read_un_values::is_iter_ratio = false;
    mod_q2d::q2d_area_a.deallocate();
}

// A provisional step (to be recomputed by time slicing) and a step that converged on its
// last allowed pass print no row.
TEST_F(ResultsTest, ProvisionalAndConvergedStepsPrintNoRow) {
    iter_record rec;
    rec.has_converged = false;
    rec.no_iter = 20;
    rec.iter_old = 20;
    bool first = false;
    mod_un_con::is_time_slice_final = false;
    us_flow_results(ops, net, fv, rec, first, true, nullptr, test::clock_as_stored());
    EXPECT_EQ(out.text().find("Maximum iterations"), std::string::npos) << out.text();
    rec.has_converged = true;
    us_flow_results(ops, net, fv, rec, first, false, nullptr, test::clock_as_stored());
    EXPECT_EQ(out.text().find("Maximum iterations"), std::string::npos) << out.text();
}

// A pass of the 1D/2D redo is solved again unless it is the redo's last: its row is held
// back while its status lines still go; the same step outside the passes reports its row.
TEST_F(ResultsTest, RedoPassHoldsBackItsRow) {
    iter_record rec = limit_reached();
    bool first = false;
    mod_redo::is_redo_in_progress = true;
    us_flow_results(ops, net, fv, rec, first, false, nullptr, test::clock_as_stored());
    mod_redo::is_redo_in_progress = false;
    EXPECT_EQ(out.text(), " SIMTIME=        2.5000\n ABSDATE= 02JAN1999\n ABSTIME= 13:00:00\n ITER=  20\n PROGRESS= " +
                              general_real_text(0.25f) + "\n");
    EXPECT_FALSE(mod_misc::is_max_header_us_flow_results);
    out.clear();
    us_flow_results(ops, net, fv, rec, first, false, nullptr, test::clock_as_stored());
    EXPECT_NE(out.text().find("02JAN1999 13:00:00  Big Creek       \tUpper           \t1200    \t  101.23\t  -0.050\n"),
              std::string::npos)
        << out.text();
}

// The finite-volume network: the step's iteration count is the region's, and a step whose
// outer correction is not below the region's tolerance (ratio at least 1) has not converged:
// its row reports the correction as the error. A ratio below 1 is converged (no row).
TEST_F(ResultsTest, FiniteVolumeNetworkIterationsAndConvergence) {
    mod_q1d::is_q1d = true;
    mod_q1d::q1d_iter = 17;
    mod_q1d::q1d_err = 0.05;
    mod_q1d::q1d_err_ratio = 2.5f;
    iter_record rec;
    rec.has_converged = true;  // as the step solve leaves it
    rec.no_iter = 20;
    bool first = false;
    us_flow_results(ops, net, fv, rec, first, false, nullptr, test::clock_as_stored());
    EXPECT_EQ(rec.iter_total, 17);
    EXPECT_FALSE(rec.has_converged);
    EXPECT_EQ(mod_ccomp::dz_max, 0.05f);
    EXPECT_NE(out.text().find(" ITER=  17\n"), std::string::npos) << out.text();
    EXPECT_NE(out.text().find("02JAN1999 13:00:00  Big Creek       \tUpper           \t1200    \t  101.23\t   0.050\n"),
              std::string::npos)
        << out.text();

    out.clear();
    mod_q1d::q1d_err_ratio = 0.5f;
    rec.has_converged = true;
    us_flow_results(ops, net, fv, rec, first, false, nullptr, test::clock_as_stored());
    EXPECT_TRUE(rec.has_converged);
    EXPECT_EQ(out.text().find("Big Creek"), std::string::npos) << out.text();
    mod_q1d::is_q1d = false;
}

// Warm-up steps send status lines but update no largest-error record and print no row.
TEST_F(ResultsTest, WarmupStepsKeepNoLargestError) {
    mod_ccomp::t = -1.0f;
    mod_qvx_best::num_ics_qvx = 1;
    mod_qvx_best::xs_qvx_best_a.allocate(1);
    mod_qvx_best::xs_qvx_a.allocate(1);
    mod_qvx_best::xs_qvx_best_a(1) = xs_qvx{0.3f, 0.0f, 0.0};
    iter_record rec;
    rec.no_iter = 20;
    rec.iter_old = 20;
    bool first = false;
    us_flow_results(ops, net, fv, rec, first, false, nullptr, test::clock_as_stored());
    EXPECT_EQ(mod_qvx_best::xs_qvx_best_a(1).dz_error_max, 0.0f);
    EXPECT_EQ(out.text().find("Maximum iterations"), std::string::npos);
    mod_ccomp::t = 2.0f;
    mod_time::d_time_step_end = 2.0;
    us_flow_results(ops, net, fv, rec, first, false, nullptr, test::clock_as_stored());
    EXPECT_EQ(mod_qvx_best::xs_qvx_best_a(1).dz_error_max, 0.3f);
    EXPECT_EQ(mod_qvx_best::xs_qvx_a(1).time_dz_error_max, 2.0);
}

// ---------------------------------------------------------------------------
namespace {
class SavedStates : public ::testing::Test {
protected:
    q1d_step_state fv;  // the finite-volume network's part of the saved step (unused here)
    void SetUp() override {
        mod_cxs::ncs = 3;
        mod_storage::nsa = 1;
        mod_ccomp::md_ccomp_init_ncs(3, 3, 1);
        mod_storage::zsa.allocate(1);
        mod_storage::zsa_d_a.allocate(1);
        hy_tepo::num_hy = 0;
        mod_un_data::is_q_cum = true;
        mod_un_data::q_cum_ics_a.allocate(3);
        mod_un_data::q_lat_cum_ics_a.allocate(3);
        mod_qvx_best::mod_qvx_alloc(3, 0, 0, 0, 1, 0);
        mod_tss::mod_qvx_time_alloc(0, 0, 0, 0, 1, 0);
        mod_tss::mod_tss_alloc(3, 1, 0, true, false);
    }
    void set_state(double base) {
        for (int i = 1; i <= 3; ++i) {
            mod_ccomp::z_d_a(i) = base + 0.1 * i + 1.0e-9;
            mod_ccomp::z(i) = static_cast<float>(base);  // differs from the rounded double on purpose
            mod_ccomp::q(i) = static_cast<float>(10.0 * base + i);
            mod_ccomp::zmax(i) = static_cast<float>(base + 1.0);
            mod_ccomp::time_at_zmax(i) = static_cast<float>(base);
        }
        mod_storage::zsa_d_a(1) = base + 0.7;
        mod_ccomp::t = static_cast<float>(base);
        mod_time::d_time_step_end = base + 0.123456789;
        cvol_act.tqus = base * 2.0;
        mod_qvx_best::store_qvx_best_a(1).stage = static_cast<float>(base);
        c_job_cont.day = 3;
        c_job_cont.hour = 7.5;
    }
};
}  // namespace

// Restoring a slot twice gives the same state; the 4-byte stages and the step end follow
// the restored 8-byte values; a maximum reached after the save is undone.
TEST_F(SavedStates, RepeatedRestoresGiveTheSameState) {
    set_state(100.0);
    us_save_prev(1, fv);
    set_state(200.0);
    mod_ccomp::zmax(2) = 999.0f;
    us_restore_prev(1, fv);
    const std::vector<float> z1{mod_ccomp::z(1), mod_ccomp::z(2), mod_ccomp::z(3)};
    for (int i = 1; i <= 3; ++i) {
        EXPECT_EQ(mod_ccomp::z_d_a(i), 100.0 + 0.1 * i + 1.0e-9);
        EXPECT_EQ(mod_ccomp::z(i), static_cast<float>(mod_ccomp::z_d_a(i)));
        EXPECT_EQ(mod_ccomp::q(i), static_cast<float>(1000.0 + i));
        EXPECT_EQ(mod_ccomp::zmax(i), 101.0f);
    }
    EXPECT_EQ(mod_storage::zsa(1), static_cast<float>(100.7));
    EXPECT_EQ(mod_ccomp::t, 100.0f);
    EXPECT_EQ(mod_time::time_step_end, static_cast<float>(100.123456789));
    EXPECT_EQ(cvol_act.tqus, 200.0);
    EXPECT_EQ(mod_qvx_best::store_qvx_best_a(1).stage, 100.0f);
    EXPECT_EQ(c_job_cont.hour, 7.5);

    set_state(300.0);
    us_restore_prev(1, fv);
    for (int i = 1; i <= 3; ++i) {
        EXPECT_EQ(mod_ccomp::z(i), z1[static_cast<std::size_t>(i - 1)]);
        EXPECT_EQ(mod_ccomp::q(i), static_cast<float>(1000.0 + i));
    }
    EXPECT_EQ(cvol_act.tqus, 200.0);
}

// ---------------------------------------------------------------------------
namespace {

// Steps of 1 h from the window start with a network that converges or not at will;
// the length of every step or sub-step solved is recorded.
class SlicedSteps : public StepTest {
protected:
    void SetUp() override {
        StepTest::SetUp();
        namespace uc = mod_un_con;
        uc::is_time_slicing = true;
        uc::nsteps_time_slice_max = 8;
        uc::num_time_slice_iter_crit = 3;
        uc::is_time_slice_window_prev_converge = true;
        uc::is_time_slice_window_prev_prev_converge = true;
        uc::is_adapt_time_step = false;
        uc::is_time_ts_slice = false;
        uc::is_bco_print = false;
        c_iter.iter_max = 5;
        c_iter.tol_ws = 0.01f;
        c_iter.tol_q = 3.0e38f;
        c_iter.tol_sa = 0.01f;
        c_job_cont.t_run = 100.0f;
        mod_misc::first_us_flow_time = true;
        mod_misc::first_normal_us_flow_get_time_delta = false;
        mod_data::is_q2d = false;
        mod_data::is_q1d = false;
        mod_un_data::is_modpuls = false;
        mod_cxs::ncs = 1;
        mod_storage::nsa = 0;
        hy_tepo::num_hy = 0;
        mod_ccomp::md_ccomp_init_ncs(1, 1, 0);
        mod_qvx_best::mod_qvx_alloc(1, 0, 0, 0, 0, 0);
        mod_qvx_best::num_ics_qvx = 0;
        mod_tss::mod_qvx_time_alloc(0, 0, 0, 0, 1, 0);
        mod_tss::mod_tss_alloc(1, 0, 0, false, false);
        mod_time::time_number_of_warmup = 0;
        mod_time::time_n_warmup = 0;
        mod_time::d_time_delta_norm = 1.0;
        mod_time::d_time_delta = 1.0;
        mod_time::d_time_stop = 100.0;
        mod_time::clock_start(2000, 1, 1, 1, 0.0, false);
        us_flow_time_update(st.clock, true, false);
        ops.build_matrix = [this](network_work&, const step_clock&, int32_t iter, float) {
            if (iter == 0) solved.push_back(mod_time::d_time_delta);
        };
        auto change = [this](int32_t) { mod_ccomp::dz_max = converges ? 0.0f : 1.0f; };
        ops.max_change_iter0 = change;
        ops.max_change_itern = change;
    }
    void step() {
        bool bc = true;
        us_flow_time(st, bc);
    }
    std::vector<double> solved;
    bool converges = true;
};

}  // namespace

// A plain step that needs slicing is recomputed with 2 sub-steps, then 4, then 8 (the
// largest count), where it stands as computed; the clock ends at the step's end.
TEST_F(SlicedSteps, RecomputedWithDoublingCountsUpToTheLargest) {
    step();  // the first step is never sliced
    EXPECT_EQ(solved, std::vector<double>{1.0});
    solved.clear();
    converges = false;
    step();
    std::vector<double> expected{1.0, 0.5, 0.25};
    for (int i = 0; i < 8; ++i) expected.push_back(0.125);
    EXPECT_EQ(solved, expected);
    EXPECT_EQ(mod_un_con::time_slice_window_nsteps_prev, 8);
    EXPECT_DOUBLE_EQ(mod_time::d_time_step_beg, 2.0);
    EXPECT_DOUBLE_EQ(mod_time::d_time_step_end, 3.0);
    EXPECT_FALSE(mod_un_con::is_time_slice_window_prev_converge);
}

// A pass cut short by a sub-step that asks for finer slicing leaves slot 1 alone: each
// recomputation starts again from the state at the start of the step, so the step ends
// with the changes of its last pass only (the stage rises by 1 per solved step or
// sub-step here: 1 for the first step, then the 8 sub-steps of the largest count). Saving
// the cut pass would start the next pass from inside the step.
TEST_F(SlicedSteps, CutPassesKeepTheStartOfTheStep) {
    mod_ccomp::z_d_a(1) = 0.0;
    mod_ccomp::z(1) = 0.0f;
    ops.update_unknowns = [](network_work&, const q1d_step_state&, const step_clock&) {
        mod_ccomp::z_d_a(1) += 1.0;
        mod_ccomp::z(1) = static_cast<float>(mod_ccomp::z_d_a(1));
    };
    step();
    EXPECT_EQ(mod_ccomp::z_d_a(1), 1.0);
    converges = false;
    step();
    EXPECT_EQ(mod_ccomp::z_d_a(1), 1.0 + 8.0);
    EXPECT_DOUBLE_EQ(mod_time::d_time_step_beg, 2.0);
}

// The remembered count of 8 is kept after a step unconverged at the largest count, then
// halved once two steps in a row converged: 8, 8, 4, 2 and then the whole step.
TEST_F(SlicedSteps, RememberedCountHalvesAfterConvergedSteps) {
    step();
    converges = false;
    step();
    converges = true;
    std::vector<std::size_t> counts;
    for (int k = 0; k < 5; ++k) {
        solved.clear();
        step();
        counts.push_back(solved.size());
        EXPECT_DOUBLE_EQ(mod_time::d_time_step_end - mod_time::d_time_step_beg, 1.0);
    }
    EXPECT_EQ(counts, (std::vector<std::size_t>{8, 8, 4, 2, 1}));
    EXPECT_DOUBLE_EQ(mod_time::d_time_step_beg, 7.0);
}

// ---------------------------------------------------------------------------
// Output stamps: a warm-up time is counted back from the end date and hour; a step
// ending at 0 keeps the start date; milliseconds follow a colon.
TEST(OutputStamps, WarmupTimesCountBack) {
    const stamp_pair back = output_stamps(-0.5, 1999, 1, 2, 0.0);
    EXPECT_EQ(back.stamp, "01JAN1999 23:30:00");
    EXPECT_EQ(back.stamp_ms, "01JAN1999 23:30:00:000");
    const stamp_pair zero = output_stamps(0.0, 1999, 1, 2, 0.0);
    EXPECT_EQ(zero.stamp, "02JAN1999 00:00:00");
    const stamp_pair frac = output_stamps(3.0, 1999, 1, 2, 13.0 + 5.25 / 3600.0);
    EXPECT_EQ(frac.stamp_ms, "02JAN1999 13:00:05:250");
}

// ---------------------------------------------------------------------------
// Courant numbers, length/velocity form: mean velocity of the segment times the step over
// the weighted length (total) and the channel length (channel); the last node of a reach
// ending at a junction takes the junction's length for its total number.
TEST(CourantNumbers, LengthVelocityForm) {
    mod_cxs::ncs = 4;
    mod_ccomp::md_ccomp_init_ncs(4, 4, 0);
    mod_un_con::is_courant_residence_time = false;
    mod_time::time_delta = 0.1f;  // 360 s
    mod_tepo::ics2node.allocate(4);
    mod_data::node_a.allocate(4);
    for (int i = 1; i <= 4; ++i) {
        mod_tepo::ics2node(i) = i;
        mod_data::node_a(i) = node{};
        mod_data::node_a(i).node_type = 1;
        mod_data::node_a(i).reach_pt = i <= 2 ? 1 : 2;
        mod_data::node_a(i).len_ch = 600.0f;
        mod_ccomp::vel_total_best_a(i) = static_cast<float>(i);
        mod_ccomp::vel_ch_best_a(i) = static_cast<float>(2 * i);
        mod_ccomp::length_weighted_best_a(i) = i == 1 ? 0.0f : 720.0f;
    }
    mod_data::reach.allocate(2);
    mod_data::reach(1) = reach{};
    mod_data::reach(1).is_jct_ds = true;
    mod_data::reach(1).jct_ds = 1;
    mod_data::junction.allocate(1);
    mod_data::junction(1) = junction{};
    mod_data::junction(1).num_us = 1;
    mod_data::junction(1).node_us(1) = 2;
    mod_data::junction(1).len_a(1) = 90.0f;
    courant_calc(step_clock_of_step());
    EXPECT_FLOAT_EQ(mod_ccomp::courant_a(1), 1.5f * 360.0f / 600.0f);  // weighted length 0: channel length
    EXPECT_FLOAT_EQ(mod_ccomp::courant_channel_a(1), 3.0f * 360.0f / 600.0f);
    EXPECT_FLOAT_EQ(mod_ccomp::courant_a(2), 2.0f * 360.0f / 90.0f);   // reach end at the junction
    EXPECT_FLOAT_EQ(mod_ccomp::courant_channel_a(2), 4.0f * 360.0f / 600.0f);
    EXPECT_FLOAT_EQ(mod_ccomp::courant_a(3), 3.5f * 360.0f / 720.0f);
    EXPECT_FLOAT_EQ(mod_ccomp::courant_a(4), 4.0f * 360.0f / 720.0f);  // last node: its own velocity
    mod_data::reach(1).is_jct_ds = false;
    courant_calc(step_clock_of_step());
    EXPECT_EQ(mod_ccomp::courant_a(2), 0.0f);
}
