// Iteration control of a time step: changes from given corrections (hand-computed),
// the invert floor, ties and not-a-number corrections, the failed-solution outcomes
// with and without a retry, the strict convergence test, the stage-change limit, and
// the minimum-error bookkeeping with its fallback, early stop and report.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>

#include "input/read_un_values.h"
#include "network/min_error.h"
#include "network/reach_fixture.h"
#include "services/host_protocol.h"
#include "services/unit_table.h"
#include "state/q2d_area.h"
#include "state/ungaged_puls.h"
#include "state/unsteady_series.h"
#include "test_util.h"

using namespace wep;
using namespace wep::mod_ccomp;

namespace {

constexpr float nan_f = std::numeric_limits<float>::quiet_NaN();

// Three nodes at depth 4 ft over inverts 100.5, 100.25, 100; one storage area whose
// correction sits in row 1.
class Convergence : public ::testing::Test {
protected:
    test::reach_setup s;
    lateral_rows_work lat;   // the best-iteration copy's lateral rows (none in this reach)
    min_error_work min_err;  // the fallback switch of the step
    void SetUp() override {
        s.n = 3;
        test::setup_reach(s);
        for (int k = 1; k <= 3; ++k) {
            z(k) = s.invert(k) + 4.0f;
            q(k) = 100.0f;
            dz(k) = dq(k) = 0.0f;
        }
        mod_storage::nsa = 1;
        mod_ccomp::md_ccomp_init_nsa(1);
        irowzsa(1) = 1;
        for (Array1<float>* a : {&mod_storage::dzsa, &mod_storage::dvsa, &mod_storage::sfareal, &mod_storage::dzsacorl})
            a->allocate_fill(1, 1, 0.0f);
        mod_storage::sfareal(1) = 43560.0f;
        mod_qvx_best::store_qvx_a.allocate(1);
        c_iter.tol_ws = 0.1f;
        c_iter.tol_q = 3e38f;
        c_iter.tol_sa = 0.2f;
        mod_un_data::did_old_river_converge = true;
        mod_un_data::is_modpuls = false;
        mod_data::is_q2d_only = false;
    }
    void TearDown() override { mod_storage::nsa = 0; }
    // dd of rows 1..6: (dQ1 and storage, dZ1, dQ2, dZ2, dQ3, dZ3)
    void corrections(std::initializer_list<float> v) {
        int r = 1;
        for (float x : v) dd(r++) = x;
    }
};

}  // namespace

TEST_F(Convergence, FirstIterationTakesTheCorrections) {
    mod_storage::dzsacorl(1) = 0.05f;
    corrections({0.3f, -0.02f, 5.0f, 0.04f, -5.0f, -0.04f});
    max_change_iter0();
    EXPECT_EQ(dq(2), 5.0f);
    EXPECT_EQ(dz(3), -0.04f);
    EXPECT_EQ(dq_max, 5.0f);
    EXPECT_EQ(nq_max, 2);    // tie with node 3: the earlier node
    EXPECT_EQ(dz_max, 0.04f);
    EXPECT_EQ(nz_max, 2);
    EXPECT_EQ(dq_error_best_a(3), 5.0f);
    EXPECT_EQ(mod_qvx_best::xs_qvx_a(2).dz_error, 0.04f);
    EXPECT_EQ(mod_storage::dzsa(1), 0.3f);
    EXPECT_FLOAT_EQ(dzsa_max, 0.25f);  // measured against the storage correction
    EXPECT_FLOAT_EQ(mod_storage::dvsa(1), 0.25f * 43560.0f);
    EXPECT_EQ(mod_qvx_best::store_qvx_a(1).dz_error, 0.3f);
}

// Later iterations add 0.7 of the correction; the measure is the full correction; the
// node of a maximum stays until a larger change replaces it.
TEST_F(Convergence, LaterIterationsRelaxTheCorrections) {
    corrections({0.0f, 0.0f, 0.0f, 0.5f, 0.0f, 0.0f});
    max_change_iter0();
    EXPECT_EQ(nz_max, 2);
    corrections({0.2f, 0.01f, 2.0f, -0.1f, 0.0f, 0.0f});
    max_change_itern(1);
    EXPECT_FLOAT_EQ(dz(2), 0.5f - 0.07f);
    EXPECT_FLOAT_EQ(dq(2), 1.4f);
    EXPECT_FLOAT_EQ(dz_max, 0.1f);
    EXPECT_FLOAT_EQ(dq_max, 2.0f);
    EXPECT_FLOAT_EQ(mod_storage::dzsa(1), 0.7f * 0.2f);
    EXPECT_FLOAT_EQ(mod_storage::dvsa(1), 0.7f * 0.2f * 43560.0f);
    EXPECT_FLOAT_EQ(dzsa_max, 0.2f);
    corrections({0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f});
    max_change_itern(2);
    EXPECT_EQ(dz_max, 0.0f);
    EXPECT_EQ(nz_max, 2);  // kept: nothing larger than 0
}

// A solved stage at or below the invert ends one tolerance above it; the measured
// change adds the size of that adjustment.
TEST_F(Convergence, InvertFloor) {
    corrections({0.0f, 0.0f, 0.0f, -5.0f, 0.0f, 0.0f});
    max_change_iter0();
    EXPECT_FLOAT_EQ(z(2) + dz(2), s.invert(2) + 0.1f);
    EXPECT_FLOAT_EQ(dz_max, 5.0f + std::fabs(-3.9f - -5.0f));
}

// A stage correction that is not a number always becomes the maximum (a later one wins).
TEST_F(Convergence, NotANumberStageChangeIsTheMaximum) {
    corrections({0.0f, nan_f, 0.0f, 0.5f, 0.0f, nan_f});
    max_change_iter0();
    EXPECT_TRUE(std::isnan(dz_max));
    EXPECT_EQ(nz_max, 3);
    EXPECT_FALSE(iteration_converged(0));
}

// A node inside a Modified Puls section (its table not the section's entry) takes no
// change from the matrix and counts for no maximum, in both kinds of iteration; the entry
// node of a section and a node past the end of the pointer list are scanned as usual.
TEST_F(Convergence, ModifiedPulsNodesSkipTheScan) {
    mod_un_data::mod_modpuls_pt_alloc(2);  // shorter than the three nodes
    mod_un_data::mod_modpuls_tab_alloc(2);
    mod_un_data::modpuls_ics_pt_a(1) = 2;
    mod_un_data::modpuls_ics_pt_a(2) = 1;
    mod_un_data::modpuls_tab_a(1).is_entry = false;
    mod_un_data::modpuls_tab_a(2).is_entry = true;
    corrections({1.0f, 0.01f, 9.0f, 0.9f, 2.0f, 0.02f});
    max_change_iter0();
    EXPECT_EQ(dq(1), 1.0f);
    EXPECT_EQ(dq(2), 0.0f);
    EXPECT_EQ(dz(2), 0.0f);
    EXPECT_EQ(dq(3), 2.0f);
    EXPECT_EQ(dq_max, 2.0f);
    EXPECT_EQ(nq_max, 3);
    EXPECT_EQ(dz_max, 0.02f);
    EXPECT_EQ(nz_max, 3);
    corrections({0.0f, 0.05f, 9.0f, 0.9f, 1.0f, 0.0f});
    max_change_itern(1);
    EXPECT_EQ(dz(2), 0.0f);
    EXPECT_FLOAT_EQ(dz(1), 0.01f + 0.7f * 0.05f);
    EXPECT_FLOAT_EQ(dq(3), 2.0f + 0.7f * 1.0f);
    EXPECT_EQ(dz_max, 0.05f);
    EXPECT_EQ(nz_max, 1);
    EXPECT_EQ(dq_max, 1.0f);
    EXPECT_EQ(nq_max, 3);
    mod_un_data::modpuls_ics_pt_a.deallocate();
    mod_un_data::modpuls_tab_a.deallocate();
}

// Failed first iteration without a retry: the message block once, the run unstable,
// one iteration per step from now on. The same failure at iteration 2, or at iteration 0
// of a redo pass short of the last: a retry only.
TEST_F(Convergence, FailedSolutionOutcomes) {
    test::CaptureOutput out;
    reset_host_protocol();
    mod_ccomp::t = 12.5f;
    c_iter.iter_max = 20;
    c_job_cont.is_detail = true;
    corrections({0.0f, nan_f, 0.0f, 2e38f, 0.0f, 0.1f});
    check_stability(2);
    EXPECT_TRUE(mod_misc::is_iter_unstable);
    EXPECT_FALSE(mod_misc::is_unstable);
    EXPECT_EQ(out.text(), "");
    mod_misc::is_iter_unstable = false;
    // Iteration 0 of a 1D/2D redo pass that is not the last: the redo retries the step.
    mod_redo::is_redo_in_progress = true;
    check_stability(0);
    EXPECT_TRUE(mod_misc::is_iter_unstable);
    EXPECT_FALSE(mod_misc::is_unstable);
    EXPECT_EQ(out.text(), "");
    mod_redo::is_redo_in_progress = false;
    mod_misc::is_iter_unstable = false;
    check_stability(0);
    EXPECT_TRUE(mod_misc::is_unstable);
    EXPECT_FALSE(mod_misc::is_iter_unstable);
    EXPECT_EQ(c_iter.iter_max, 0);
    EXPECT_EQ(mod_misc::time_unstable, 12.5f);
    EXPECT_FALSE(c_job_cont.is_detail);
    EXPECT_FALSE(c_job_cont.is_detail_step);
    const std::string text = out.text();
    const auto first = text.find("ERROR:  Solution Solver Failed");
    ASSERT_NE(first, std::string::npos);
    EXPECT_EQ(text.find("ERROR:  Solution Solver Failed", first + 1), std::string::npos);
    EXPECT_NE(text.find("Unstable for Initial Iteration at"), std::string::npos);
    EXPECT_NE(text.find("FONT= RED BOLD"), std::string::npos);
    EXPECT_NE(text.find("FONT= NORMAL"), std::string::npos);
    mod_misc::is_unstable = false;
}

TEST_F(Convergence, ConvergenceTestIsStrict) {
    dz_max = 0.1f;
    dq_max = 1e30f;
    dzsa_max = -0.1f;
    EXPECT_FALSE(iteration_converged(3));  // equal to the tolerance
    dz_max = std::nextafter(0.1f, 0.0f);
    EXPECT_TRUE(iteration_converged(3));   // flow tolerance 3e38: no flow test
    dzsa_max = -0.2f;
    EXPECT_FALSE(iteration_converged(3));
    dzsa_max = 0.0f;
    mod_misc::is_wsel_below_invert = true;
    EXPECT_FALSE(iteration_converged(3));
    mod_misc::is_wsel_below_invert = false;
    mod_un_data::is_modpuls = true;
    mod_un_data::modpuls_con.is_tailwater = true;
    EXPECT_FALSE(iteration_converged(0));
    EXPECT_FALSE(iteration_converged(1));
    EXPECT_TRUE(iteration_converged(2));
    mod_un_data::is_modpuls = false;
    mod_un_data::modpuls_con.is_tailwater = false;
}

// Falling stages lose at most two thirds of the depth and at most the limit; rising
// stages at most the limit; storage areas within -limit..limit.
TEST_F(Convergence, StageChangeLimit) {
    invert_at_nodes();
    EXPECT_FLOAT_EQ(zminnode(3), s.invert(3));
    c_iter.dz_drop_max = 2.0f;
    dz(1) = -3.5f;  // two thirds of 4 ft = 2.67, the limit 2 is tighter
    dz(2) = 2.5f;
    dz(3) = -1.0f;
    z(3) = s.invert(3) + 1.2f;  // two thirds of 1.2 ft = 0.8
    mod_storage::dzsa(1) = -7.0f;
    constrain_change();
    EXPECT_FLOAT_EQ(dz(1), -2.0f);
    EXPECT_FLOAT_EQ(dz(2), 2.0f);
    EXPECT_NEAR(dz(3), -0.8f, 1e-5);
    EXPECT_FLOAT_EQ(mod_storage::dzsa(1), -2.0f);
}

// Errors 3, 2, 2, 5 and no convergence: the later of the equal pair is the minimum;
// the step takes its changes and the count becomes -2; the report names both.
TEST_F(Convergence, MinimumErrorFallback) {
    test::TempDir dir;
    const int unit = 16;
    units::open(unit, dir.file("out.txt"), UnitForm::text, OpenStatus::replace);
    cio.unit_out() = unit;
    mod_un_con::is_bco_print = true;
    c_job_cont.is_detail_step = false;
    mod_misc::is_iter_unstable = false;
    init_save_changes_at_min_error(lat);
    EXPECT_EQ(maxratio, 3.4e38f);
    const float errors[] = {3.0f, 2.0f, 2.0f, 5.0f};
    for (int i = 0; i < 4; ++i) {
        dz_max = errors[i] * c_iter.tol_ws;
        dzsa_max = 0.0f;
        for (int k = 1; k <= 3; ++k) dz(k) = static_cast<float>(10 * i + k);
        mod_storage::dzsa(1) = static_cast<float>(i);
        save_change_at_min_err(lat, i);
    }
    EXPECT_EQ(iterlast, 2);
    EXPECT_FLOAT_EQ(maxratio, 2.0f);
    int iteration = 3;
    use_change_at_min_err(min_err, 1.5f, iteration);
    EXPECT_EQ(iteration, -2);
    EXPECT_EQ(dz(1), 21.0f);
    EXPECT_EQ(mod_storage::dzsa(1), 2.0f);
    EXPECT_FLOAT_EQ(dz_max, 2.0f * c_iter.tol_ws);
    units::close(unit);
    std::ifstream in(dir.file("out.txt"));
    std::stringstream ss;
    ss << in.rdbuf();
    EXPECT_EQ(ss.str(), "\n !WARNING, AT TIME T =  1.50 USED COMPUTED CHANGES IN FLOW AND STAGE AT MINIMUM ERROR.  "
                        "MINIMUM ERROR OCCURRED DURING ITERATION  2.\n");
    mod_un_con::is_bco_print = false;
}

// The last iteration the best: nothing replaced, the count stays; a failed iteration 3
// after a minimum at iteration 1 falls back with the unstable wording.
TEST_F(Convergence, LastIterationBestAndFailedIteration) {
    init_save_changes_at_min_error(lat);
    dz_max = 3.4e38f;  // iteration 0 is saved whatever its error
    save_change_at_min_err(lat, 0);
    EXPECT_EQ(iterlast, 0);
    dz_max = 0.05f;
    dz(1) = 7.0f;
    save_change_at_min_err(lat, 1);
    int iteration = 1;
    use_change_at_min_err(min_err, 1.0f, iteration);
    EXPECT_EQ(iteration, 1);
    EXPECT_EQ(dz(1), 7.0f);

    test::TempDir dir;
    units::open(16, dir.file("out.txt"), UnitForm::text, OpenStatus::replace);
    cio.unit_out() = 16;
    mod_un_con::is_bco_print = true;
    c_job_cont.is_detail_step = true;
    dz_max = nan_f;  // iteration 3 failed
    dz(1) = nan_f;
    save_change_at_min_err(lat, 3);
    EXPECT_EQ(iterlast, 1);
    mod_misc::is_iter_unstable = true;
    iteration = 3;
    use_change_at_min_err(min_err, 2.0f, iteration);
    EXPECT_EQ(iteration, -1);
    EXPECT_EQ(dz(1), 7.0f);
    units::close(16);
    std::ifstream in(dir.file("out.txt"));
    std::stringstream ss;
    ss << in.rdbuf();
    EXPECT_EQ(ss.str(), "\n !WARNING, SOLUTION SOLVER WENT UNSTABLE DURING ITERATION   3\n"
                        " USED COMPUTED CHANGES IN FLOW AND STAGE AT MINIMUM ERROR.  MINIMUM ERROR OCCURRED DURING ITERATION  1.\n");
    mod_un_con::is_bco_print = false;
    mod_misc::is_iter_unstable = false;
    c_job_cont.is_detail_step = false;
}

TEST_F(Convergence, EarlyStopAfterIterationsWithoutANewMinimum) {
    read_un_values::is_iter_ratio = true;
    read_un_values::iter_ratio_num_max = 3;
    iterlast = 1;
    EXPECT_FALSE(iter_ratio_stop(3, 1.0f));
    EXPECT_TRUE(iter_ratio_stop(4, 1.0f));
    EXPECT_FALSE(iter_ratio_stop(4, 0.0f));  // warm-up: off
    read_un_values::is_iter_ratio = false;
    EXPECT_FALSE(iter_ratio_stop(9, 1.0f));
}
