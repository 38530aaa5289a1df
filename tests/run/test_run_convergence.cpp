// Whole runs of the prismatic channel of the run fixture under a flood (1000 cfs rising to
// 2500 cfs at 3 h), each with one defect put into its iterations through the run's calls:
//  - a solution that barely moves the estimate (every correction of the step ending at 2 h
//    taken at a thousandth): the stage changes are far within the tolerance while the rows
//    keep the step's whole change standing, so the step is not converged, gets its row in
//    the non-convergence table and nothing else does;
//  - a change beyond the abort limit at section 8 at 3 h, after unconverged steps whose
//    largest error stood at section 3 from 2 h: the abort names section 3, where the
//    unconverged steps began (without them, section 8);
//  - water from nowhere (every stage raised by 3 ft at 3 h, about 3 % of the water the run
//    accounts for): the run warns that its volume accounting error is above 1 %, the
//    undisturbed run does not;
//  - a breakdown in the warm-up: the run ends with the unstable status and its results hold
//    the state it ended in (at its negative time, the depths of the uniform flow), not rows
//    of zeros;
//  - in the finite-volume network, an inner residual left standing at 2 h.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "core/run_stop.h"
#include "coupling/q1d_region.h"
#include "coupling/q1d_solve.h"
#include "network/iteration_control.h"
#include "network/network_work.h"
#include "run/run_ops.h"
#include "run_fixture.h"
#include "state/fv_settings.h"
#include "state/network_unknowns.h"
#include "state/shared_blocks.h"
#include "state/step_clock.h"
#include "state/xs_tables.h"
#include "validation/validation_fixture.h"

using namespace wep;
using nlohmann::json;

namespace {

json flood_plan() {
    json p = test::uniform::plan();
    p["rivers"][0]["reaches"][0]["upstream"]["series"] = {{0, 1000}, {1, 1000}, {3, 2500}, {6, 1000}};
    return p;
}

bool at(float t) { return std::fabs(mod_ccomp::t - t) < 1e-3f; }

// The lines of the non-convergence table (they begin with the step-end stamp).
std::vector<std::string> table_rows(const std::string& text) {
    std::vector<std::string> rows;
    std::size_t p = 0;
    while ((p = text.find("\n01JAN2001 ", p)) != std::string::npos) {
        const std::size_t e = text.find('\n', p + 1);
        rows.push_back(text.substr(p + 1, e - p - 1));
        p = e;
    }
    return rows;
}

}  // namespace

TEST(RunConvergence, StandingResidualKeepsAStepUnconverged) {
    run_ops ops;
    ops.gaussian_elimination = [solve = ops.gaussian_elimination](skyline_work& w) {
        solve(w);
        if (at(2.0f))
            for (long r = 1; r <= mod_ccomp::dd.ubound(); ++r) mod_ccomp::dd(r) *= 1e-3f;
    };
    int small_change_passes = 0;  // passes at 2 h whose changes alone would have converged
    bool standing = false;        // one of them with rows that do not hold
    ops.save_change_at_min_err = [save = ops.save_change_at_min_err, &small_change_passes, &standing](
                                     network_work& net, int32_t iter) {
        save(net, iter);
        if (at(2.0f) && changes_within_tolerances()) {
            ++small_change_passes;
            standing = standing || !converged_with_residuals(net.conv.pass);
        }
    };
    bool fell_back_at_2h = false;
    int fallbacks = 0;
    ops.use_change_at_min_err = [use = ops.use_change_at_min_err, &fell_back_at_2h, &fallbacks](
                                    network_work& net, float t, int32_t& iter) {
        use(net, t, iter);
        ++fallbacks;
        fell_back_at_2h = fell_back_at_2h || at(2.0f);
    };
    const test::run_result r = test::run_plan(flood_plan(), ops);
    ASSERT_EQ(r.status, exit_status_finished) << test::tail(r.text);
    EXPECT_GT(small_change_passes, 0);
    EXPECT_TRUE(standing);
    EXPECT_TRUE(fell_back_at_2h);
    EXPECT_EQ(fallbacks, 1);  // the undisturbed steps converge
    const std::vector<std::string> rows = table_rows(r.text);
    ASSERT_EQ(rows.size(), 1u) << test::tail(r.text);
    EXPECT_EQ(rows[0].rfind("01JAN2001 02:00:00  Channel", 0), 0u) << rows[0];
    // its error is the residual, beyond the tolerance (0.02 ft: three decimals)
    const float error = std::stof(rows[0].substr(rows[0].rfind('\t') + 1));
    EXPECT_GE(error, 0.02f) << rows[0];
}

TEST(RunConvergence, AbortNamesTheSectionWhereTheUnconvergedStepsBegan) {
    struct Case {
        const char* what;
        bool unconverged_before;
        const char* named;  // river station of the section the abort names
    };
    for (const Case c : {Case{"unconverged steps at section 3 from 2 h", true, "4000"},
                         Case{"no unconverged step before", false, "1500"}}) {
        SCOPED_TRACE(c.what);
        run_ops ops;
        const auto disturb = [c] {
            if (c.unconverged_before && mod_ccomp::t >= 2.0f && mod_ccomp::t < 2.99f) {
                mod_ccomp::dz_max = 0.5f;
                mod_ccomp::nz_max = 3;
            } else if (at(3.0f)) {
                mod_ccomp::dz_max = 500.0f;  // beyond the limit of 100 ft
                mod_ccomp::nz_max = 8;
            }
        };
        test::after_max_change(ops, disturb);
        const test::run_result r = test::run_plan(flood_plan(), ops);
        EXPECT_EQ(r.status, exit_status_unstable) << test::tail(r.text);
        const std::size_t m = r.text.find("Minimum error exceeds allowable tolerance at");
        ASSERT_NE(m, std::string::npos) << test::tail(r.text);
        const std::size_t loc = r.text.find("\nChannel", m);
        ASSERT_NE(loc, std::string::npos) << test::tail(r.text);
        const std::string line = r.text.substr(loc + 1, r.text.find('\n', loc + 1) - loc - 1);
        EXPECT_EQ(line, "Channel         \tReach           \t" + std::string(c.named));
    }
}

TEST(RunConvergence, VolumeErrorAboveOnePercentFinishesWithErrors) {
    const std::string error = "*****  Error!  The volume accounting error is ";
    for (const bool add_water : {false, true}) {
        SCOPED_TRACE(add_water ? "3 ft of water from nowhere at 3 h" : "undisturbed");
        run_ops ops;
        ops.update_unknowns = [f = ops.update_unknowns, add_water](network_work& net, const q1d_step_state& fv, const step_clock& clock) {
            f(net, fv, clock);
            if (add_water && at(3.0f))
                for (int32_t k = 1; k <= mod_cxs::ncs; ++k) {
                    mod_ccomp::z(k) += 3.0f;
                    mod_ccomp::z_d_a(k) += 3.0;
                }
        };
        const test::run_result r = test::run_plan(flood_plan(), ops);
        const std::size_t w = r.text.find(error);
        if (!add_water) {
            EXPECT_EQ(r.status, exit_status_finished) << test::tail(r.text);
            EXPECT_EQ(w, std::string::npos) << test::tail(r.text);
            continue;
        }
        EXPECT_EQ(r.status, exit_status_finished_with_errors) << test::tail(r.text);
        ASSERT_NE(w, std::string::npos) << test::tail(r.text);
        const double pct = std::stod(r.text.substr(w + error.size()));
        EXPECT_GT(pct, 1.0);
        EXPECT_NE(r.text.find(" percent, above 1.0 percent  *****\n", w), std::string::npos);
        // how much: the volume made, as the error of the volume accounting table
        const std::size_t made = r.text.find("The run made ", w);
        ASSERT_NE(made, std::string::npos) << test::tail(r.text);
        EXPECT_GT(std::stod(r.text.substr(made + 13)), 0.0);
        EXPECT_NE(r.text.find("The Model Has One Or More Error(s)", w), std::string::npos);
        EXPECT_EQ(r.text.find("FONT= GREEN BOLD", w), std::string::npos);
    }
}

// A step whose solution broke down (the solver went unstable at its second iteration, at
// 2 h and 4 h) is taken from its least-error iteration; the run goes on to its end and then
// finishes with errors, naming how many such steps, the first and where, and counting them
// in its summary. The undisturbed run finishes successfully with none.
TEST(RunConvergence, StepsWhoseSolutionFailedFinishWithErrors) {
    for (const bool fail : {false, true}) {
        SCOPED_TRACE(fail ? "solution failed at 2 h and 4 h" : "undisturbed");
        run_ops ops;
        ops.check_stability = [f = ops.check_stability, fail](int32_t iter) {
            f(iter);
            if (fail && iter == 0 && (at(2.0f) || at(4.0f))) mod_misc::is_iter_unstable = true;
        };
        test::TempDir dir;
        const test::validation::RunResult r = test::validation::run_plan_in(dir, flood_plan(), ops);
        const float failed = test::validation::h5_attr_float(r.hdf_path, "/Results/Unsteady/Summary",
                                                             "Time Steps Solution Failed");
        const std::string solution =
            test::validation::h5_attr_text(r.hdf_path, "/Results/Unsteady/Summary", "Solution");
        if (!fail) {
            EXPECT_EQ(r.status, exit_status_finished) << test::tail(r.text);
            EXPECT_EQ(failed, 0.0f);
            EXPECT_EQ(solution, "Unsteady Finished Successfully");
            continue;
        }
        EXPECT_EQ(r.status, exit_status_finished_with_errors) << test::tail(r.text);
        EXPECT_EQ(failed, 2.0f);
        EXPECT_EQ(solution, "Unsteady Finished With Errors");
        const std::size_t l = r.text.find("time steps ended with a failed solution");
        ASSERT_NE(l, std::string::npos) << test::tail(r.text);
        EXPECT_NE(r.text.find("the first at 01JAN2001 02:00:00", l), std::string::npos) << r.text.substr(l, 200);
        EXPECT_NE(r.text.find("Most of them at  ", l), std::string::npos);
        EXPECT_NE(r.text.find("The Model Has One Or More Error(s)", l), std::string::npos);
    }
}

TEST(RunConvergence, UnstableInTheWarmUpSavesTheStateItEndedIn) {
    json p = test::uniform::plan();
    p["simulation"]["warmup_steps"] = 10;
    run_ops ops;
    test::force_instability_at(ops, -0.3f);  // the warm-up step ending at -0.25 h
    test::TempDir dir;
    const test::validation::RunResult r = test::validation::run_plan_in(dir, p, ops);
    ASSERT_EQ(r.status, exit_status_unstable) << test::tail(r.text);
    const std::string ts = "/Results/Unsteady/Output/Output Blocks/Base Output/Unsteady Time Series";
    std::vector<hsize_t> dims;
    const std::vector<double> time = test::validation::h5_dataset(r.hdf_path, ts + "/Time", dims);
    ASSERT_EQ(time.size(), 1u);
    EXPECT_NEAR(time[0], -0.25 / 24.0, 1e-6);  // days
    const std::vector<double> ws = test::validation::h5_dataset(r.hdf_path, ts + "/Cross Sections/Water Surface", dims);
    ASSERT_EQ(dims.size(), 2u);
    ASSERT_EQ(dims[0], 1u);
    ASSERT_EQ(ws.size(), static_cast<std::size_t>(test::uniform::sections));
    const double yn = test::uniform::normal_depth();
    for (int i = 0; i < test::uniform::sections; ++i) {
        SCOPED_TRACE(i);
        const double invert = test::uniform::invert_top - test::uniform::slope * test::uniform::spacing * i;
        EXPECT_NEAR(ws[static_cast<std::size_t>(i)] - invert, yn, 0.02 * yn);
    }
}

// The finite-volume network: a step whose last inner iterations leave a residual at or above
// the region's tolerance is not converged, whatever its outer correction; its row names the
// residual's section and gives the residual as the error. (The region's residual is set
// after its solve at 2 h: 0.5 ft at section 4; every other step converges.)
TEST(RunConvergence, FiniteVolumeStepWithAStandingInnerResidualIsNotConverged) {
    json p = test::uniform::plan();
    p["simulation"]["plan_hdf"] = {{"methodology", "Finite Volume"}};
    run_ops ops;
    const q1d_step_state* record = nullptr;  // the run's step record, handed to every step
    ops.q1d_solve = [solve = ops.q1d_solve, &record](q1d_step_state& fv, float tlast, const step_clock& clock,
                                                     const std::function<void(int32_t iter, float time)>& build) {
        if (!record) record = &fv;
        ASSERT_EQ(&fv, record) << "one step record for the run";
        solve(fv, tlast, clock, build);
        ASSERT_EQ(fv.region, &mod_q1d::solverregion) << "the record names the region it solved";
        ASSERT_EQ(mod_q1d::solverregion.control.dt, clock.d_dt_sec) << "the step of the clock handed";
        ASSERT_LT(mod_q1d::q1d_res_ratio, 1.0f) << "the uniform flow holds at t = " << mod_ccomp::t;
        if (at(2.0f)) {
            mod_q1d::q1d_res = 0.5;
            mod_q1d::q1d_res_ratio = static_cast<float>(0.5 / mod_q1d::q1d_tol);
            mod_q1d::q1d_res_node = 4;
        }
    };
    const test::run_result r = test::run_plan(p, ops);
    ASSERT_EQ(r.status, exit_status_finished) << test::tail(r.text);
    ASSERT_TRUE(mod_q1d::is_q1d);
    const std::vector<std::string> rows = table_rows(r.text);
    ASSERT_EQ(rows.size(), 1u) << test::tail(r.text);
    EXPECT_EQ(rows[0].rfind("01JAN2001 02:00:00  Channel         \tReach           \t3500", 0), 0u) << rows[0];
    EXPECT_FLOAT_EQ(std::stof(rows[0].substr(rows[0].rfind('\t') + 1)), 0.5f) << rows[0];
}
