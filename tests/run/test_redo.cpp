// The redo step of a run with 1D/2D iterations, with fake solves and comparisons: passes
// from the restored step start until the connections agree or the limit, the report of the
// limit, the hour of day put back. Truth: the sequences worked by hand.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "coupling/q2d_redo.h"
#include "run/redo.h"
#include "run/run_clock.h"
#include "run/run_ops.h"
#include "run/saved_states.h"
#include "run/step_state.h"
#include "run/time_step.h"
#include "services/host_protocol.h"
#include "state/mod_data.h"
#include "state/mod_time.h"
#include "state/network_unknowns.h"
#include "state/node.h"
#include "state/q2d_area.h"
#include "state/result_generations.h"
#include "state/run_options.h"
#include "state/saved_step.h"
#include "state/shared_blocks.h"
#include "state/topology.h"
#include "state/pump_storage.h"
#include "state/ungaged_puls.h"
#include "state/unsteady_arrays.h"
#include "state/unsteady_series.h"
#include "state/xs_tables.h"
#include "test_util.h"

using namespace wep;

namespace {

// What one solve of the fake network saw at its start.
struct pass_seen {
    double z;           // the stage it started from
    double beg, end;    // the step it solved
    float dt_sec;
};

// Steps of 1 h from the window start; the fake 1D solve raises the stage by 1 and records
// where it started; the comparisons follow a script of outcomes.
class RedoStep : public ::testing::Test {
protected:
    void SetUp() override {
        st = step_state();  // a fresh run: the report heading due, no pass bookkeeping
        run_ops& rs = st.ops;
        rs.build_matrix = [](network_work&, const step_clock&, int32_t, float) {};
        rs.gaussian_elimination = [](skyline_work&) {};
        rs.max_change_iter0 = rs.max_change_itern = rs.check_stability = rs.constrain_change = [](int32_t) {};
        rs.save_change_at_min_err = [](network_work&, int32_t) {};
        rs.init_save_changes_at_min_error = rs.copy_best = [](network_work&) {};
        rs.copy_prev = [] {};
        rs.update_unknowns = [](network_work&, const q1d_step_state&, const step_clock&) {};
        rs.use_change_at_min_err = [](network_work&, float, int32_t&) {};
        rs.hydro_update = [](const step_clock&) {};
        rs.hydro_restart = [](float) {};
        reset_host_protocol();
        shared_blocks_reset();
        namespace uc = mod_un_con;
        uc::is_time_slicing = false;
        uc::is_adapt_time_step = false;
        uc::is_time_ts_slice = false;
        uc::is_bco_print = false;
        mod_misc::is_iter_unstable = false;
        mod_misc::is_unstable = false;
        mod_misc::first_us_flow_time = true;
        mod_misc::first_normal_us_flow_get_time_delta = false;
        c_iter.iter_max = 5;
        c_iter.tol_ws = 0.01f;
        c_iter.tol_q = 3.0e38f;
        c_iter.tol_sa = 0.01f;
        c_job_cont.t_run = 100.0f;
        mod_data::is_q2d = false;
        mod_data::is_q1d = false;
        mod_data::si_cfs = 1.0f;
        mod_data::si_feet = 1.0f;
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
        mod_redo::is_redo_any = true;
        mod_redo::redo_1d_2d_iter_max = 3;
        mod_redo::redo_1d_2d_wsel_tol = 0.02f;
        mod_ccomp::z_d_a(1) = 0.0;
        mod_ccomp::z(1) = 0.0f;

        ops.solve_1d = [this](iter_record&, bool, const step_clock& clock) {
            // the step length as the clock handed to the 1D solve gives it
            seen.push_back({mod_ccomp::z_d_a(1), mod_time::d_time_step_beg, mod_time::d_time_step_end,
                            clock.dt_sec});
            mod_ccomp::z_d_a(1) += 1.0;
            mod_ccomp::z(1) = static_cast<float>(mod_ccomp::z_d_a(1));
        };
        ops.solve_2d = [this](float&, const step_clock&) { ++solves_2d; };
        ops.check = [this] {
            ++checks;
            mod_redo::is_redo_1d_2d_converged = agree_at <= 0;
            if (!mod_redo::is_redo_1d_2d_converged) mod_redo::is_redo_1d = mod_redo::is_redo_2d = true;
        };
        ops.iter_beg = [this] { ++iter_begs; };
        ops.iter_check = [this] {
            mod_redo::is_redo_1d_2d_converged = mod_redo::redo_1d_2d_iter >= agree_at;
            mod_redo::redo_q_err = 12.5f;
            mod_redo::redo_q_err_ratio = 3.0f;
        };
    }
    void TearDown() override {
        mod_redo::is_redo_any = false;
        mod_redo::redo_1d_2d_iter_max = 0;
        mod_redo::redo_1d_2d_wsel_tol = 0.0f;
        mod_redo::redo_q_err = mod_redo::redo_q_err_ratio = mod_redo::redo_wsel_err = mod_redo::redo_wsel_err_ratio = 0.0f;
        mod_redo::is_redo_1d = mod_redo::is_redo_2d = mod_redo::is_redo_q2d_restart = false;
        mod_data::is_q2d = false;
    }
    void step() {
        bool bc = true;
        us_flow_time(st, bc);
    }
    step_state st;  // the run's calls into the network, inert
    redo_ops ops;
    std::vector<pass_seen> seen;
    int checks = 0, iter_begs = 0, solves_2d = 0;
    int agree_at = 0;  // the pass whose comparison agrees (0: the first comparison)
    test::CaptureOutput out;
};

}  // namespace

// The first step of a run is solved once and not compared; it is saved for the next step.
// A step whose first comparison agrees runs no pass and leaves the switches alone.
TEST_F(RedoStep, FirstStepAndAgreeingStepsSolveOnce) {
    iter_record rec;
    bool bc = true;
    agree_at = 5;
    us_flow_redo(st, bc, rec, ops);
    EXPECT_EQ(checks, 0);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_FALSE(mod_misc::first_us_flow_time);
    EXPECT_DOUBLE_EQ(mod_time::d_time_step_beg, 1.0);  // the clock moved on
    EXPECT_EQ(mod_tss::z_d_tss_a(1, 1), 1.0);          // slot 1: the end of the step

    agree_at = 0;
    mod_redo::is_redo_q2d_restart = true;  // left as it is when no pass runs
    us_flow_redo(st, bc, rec, ops);
    EXPECT_EQ(checks, 1);
    EXPECT_EQ(seen.size(), 2u);
    EXPECT_EQ(iter_begs, 0);
    EXPECT_TRUE(mod_redo::is_redo_q2d_restart);
    EXPECT_EQ(mod_ccomp::z_d_a(1), 2.0);
}

// A failed first comparison leads to passes that start from the restored step start, with
// the same state and clock as the first solve, until the comparison agrees; the step then
// holds the changes of its last pass only. Only the 1D solve was asked for: no 2D solve
// during the passes.
TEST_F(RedoStep, PassesStartFromTheSavedStepUntilTheyAgree) {
    iter_record rec;
    bool bc = true;
    us_flow_redo(st, bc, rec, ops);  // first step
    seen.clear();
    agree_at = 2;
    mod_data::is_q2d = true;
    mod_redo::is_redo_2d = false;
    ops.check = [this] {
        ++checks;
        mod_redo::is_redo_1d_2d_converged = false;
        mod_redo::is_redo_1d = true;
    };
    us_flow_redo(st, bc, rec, ops);
    ASSERT_EQ(seen.size(), 3u);  // first solve and passes 1 and 2
    for (const pass_seen& p : seen) {
        EXPECT_EQ(p.z, 1.0);
        EXPECT_EQ(p.beg, 1.0);
        EXPECT_EQ(p.end, 2.0);
        EXPECT_EQ(p.dt_sec, 3600.0f);
    }
    EXPECT_EQ(solves_2d, 1);  // the first solve of the step only
    EXPECT_EQ(iter_begs, 2);
    EXPECT_EQ(mod_redo::redo_1d_2d_iter, 2);
    EXPECT_EQ(mod_ccomp::z_d_a(1), 2.0);
    EXPECT_FALSE(mod_redo::is_redo_in_progress || mod_redo::is_redo_1d || mod_redo::is_redo_2d);
    EXPECT_TRUE(mod_redo::is_redo_base_step_in_progress);
    EXPECT_EQ(out.text().find("Maximum 1D/2D iterations"), std::string::npos);
    EXPECT_DOUBLE_EQ(mod_time::d_time_step_beg, 2.0);
}

// Connections that never agree: the limit's number of passes (at least one, also for a
// limit of 0 or below), then the report; its heading only once in a run.
TEST_F(RedoStep, LimitEndsThePassesWithTheReport) {
    const struct {
        int32_t limit;
        std::size_t passes;
    } cases[] = {{3, 3}, {1, 1}, {0, 1}, {-2, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.limit);
        TearDown();
        SetUp();
        mod_redo::redo_1d_2d_iter_max = c.limit;
        agree_at = 1000;
        const std::size_t start = out.text().size();
        iter_record rec;
        bool bc = true;
        us_flow_redo(st, bc, rec, ops);
        for (int s = 0; s < 2; ++s) {
            seen.clear();
            us_flow_redo(st, bc, rec, ops);
            EXPECT_EQ(seen.size(), 1 + c.passes);
        }
        const std::string text = out.text().substr(start);
        // (the host protocol sends the blank line without its blank)
        const std::size_t head = text.find("FONT= GREEN BOLD\n\nMaximum 1D/2D iterations\n");
        EXPECT_NE(head, std::string::npos) << text;
        EXPECT_EQ(text.find("Maximum 1D/2D iterations", text.find("Maximum 1D/2D iterations") + 1), std::string::npos)
            << text;
        std::size_t blocks = 0;
        for (std::size_t p = text.find("FONT= GREEN\n"); p != std::string::npos; p = text.find("FONT= GREEN\n", p + 1))
            ++blocks;
        EXPECT_EQ(blocks, 2u) << text;
    }
}

// The pass at the limit is the one the step keeps whatever it gives: it is marked as the
// last (the step's abort test judges it; the Parts' final-pass switch, which would release its
// held-back messages, stays off), the passes before it are not, and the mark is gone when the
// step is over; passes that agree before the limit have none.
TEST_F(RedoStep, PassAtTheLimitIsMarkedAsTheLast) {
    std::vector<bool> last_seen;
    ops.solve_1d = [&](iter_record&, bool, const step_clock&) {
        last_seen.push_back(mod_redo::is_redo_last_pass);
        EXPECT_FALSE(mod_redo::is_redo_final);
        mod_ccomp::z_d_a(1) += 1.0;
        mod_ccomp::z(1) = static_cast<float>(mod_ccomp::z_d_a(1));
    };
    iter_record rec;
    bool bc = true;
    us_flow_redo(st, bc, rec, ops);  // first step
    last_seen.clear();
    agree_at = 1000;
    us_flow_redo(st, bc, rec, ops);
    EXPECT_EQ(last_seen, (std::vector<bool>{false, false, false, true})) << "first solve, passes 1 to 3";
    EXPECT_FALSE(mod_redo::is_redo_last_pass);
    last_seen.clear();
    agree_at = 2;
    us_flow_redo(st, bc, rec, ops);
    EXPECT_EQ(last_seen, (std::vector<bool>{false, false, false}));
    EXPECT_FALSE(mod_redo::is_redo_last_pass);
}

// The report lines against golden text: the flow error when its ratio is at least the
// stage error's (also both 0), its decimals by the size of the error, the stage error's by
// the tolerance; the place of a cross section or of a named area.
TEST_F(RedoStep, ReportLinesGolden) {
    mod_data::node_a.allocate(2);
    mod_data::node_a(1) = node{};
    mod_data::node_a(1).river_name = "Big Creek       ";
    mod_data::node_a(1).reach_name = "Upper           ";
    mod_data::node_a(1).rs_text = "1200    ";
    mod_data::node_a(2) = node{};
    mod_data::node_a(2).river_name = std::string(16, ' ');
    mod_data::node_a(2).node_name = "Basin\n          ";
    ccdate = "02JAN2000";
    c_job_cont.hour = 13.5;
    const std::string when = "02JAN2000 13:30:00";
    const std::string place1 = "  Big Creek   Upper   1200" + std::string(16, ' ');
    const std::string place2 = "Basin                                     ";
    const struct {
        float q_err, q_ratio, ws_err, ws_ratio, ws_tol;
        int32_t node;
        std::string line;
    } cases[] = {
        {1.99f, 2.0f, 0.5f, 1.0f, 0.02f, 1, when + "    1D/2D Flow error\t    1.9900  \t" + place1},
        {-2.0f, 2.0f, 0.5f, 1.0f, 0.02f, 1, when + "    1D/2D Flow error\t       -2.  \t" + place1},
        {0.0f, 0.0f, 0.0f, 0.0f, 0.02f, 2, when + "    1D/2D Flow error\t    0.0000  \t" + place2},
        {1.0e12f, 2.0f, 0.5f, 1.0f, 0.02f, 1, when + "    1D/2D Flow error\t**********  \t" + place1},
        {1.0f, 1.0f, 0.123456f, 2.0f, 0.005f, 2, when + "    1D/2D WSE error\t    0.1235  \t" + place2},
        {1.0f, 1.0f, 0.123456f, 2.0f, 0.01f, 1, when + "    1D/2D WSE error\t      0.12  \t" + place1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        mod_redo::redo_q_err = c.q_err;
        mod_redo::redo_q_err_ratio = c.q_ratio;
        mod_redo::redo_wsel_err = c.ws_err;
        mod_redo::redo_wsel_err_ratio = c.ws_ratio;
        mod_redo::redo_1d_2d_wsel_tol = c.ws_tol;
        mod_redo::node_q_err = mod_redo::node_wsel_err = c.node;
        const std::vector<std::string> lines = redo_limit_lines(true);
        ASSERT_EQ(lines.size(), 6u);  // the heading is due
        EXPECT_EQ(lines[0], "FONT= GREEN BOLD");
        EXPECT_EQ(lines[3], "FONT= GREEN");
        EXPECT_EQ(lines[4], c.line);
        EXPECT_EQ(lines[5], "FONT= BLACK");
    }
}

// The hour of day after the passes: a step that began at 24:00 and whose passes moved the
// day on, leaving an hour below 23, ends at 0:00; otherwise the saved hour comes back. The
// saved hour is compared with 23.99 as a single-precision value.
TEST_F(RedoStep, HourPutBack) {
    iter_record rec;
    bool bc = true;
    us_flow_redo(st, bc, rec, ops);
    const struct {
        double saved;
        bool day_moves;
        double hour_after;
        double expect;
    } cases[] = {
        {23.995, true, 0.5, 0.0},
        {23.995, false, 0.5, 23.995},
        {23.995, true, 23.5, 23.995},
        {static_cast<double>(23.99f), true, 0.5, static_cast<double>(23.99f)},
        {12.0, true, 0.5, 12.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.saved);
        agree_at = 1;
        ops.iter_check = [&] {
            mod_redo::is_redo_1d_2d_converged = true;
            c_job_cont.day = c.day_moves ? 9 : 8;
            c_job_cont.hour = c.hour_after;
        };
        c_job_cont.day = 8;
        c_job_cont.hour = c.saved;
        us_flow_redo_loop(st, false, ops);
        EXPECT_EQ(c_job_cont.hour, c.expect);
    }
}
