// The outer and inner iterations of a time step, on a scripted engine: the residual of each
// Newton iteration, the correction of each outer iteration and the status of each solve are
// given, and the steps the iterations call are logged in order.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

#include "solver/step_iteration.h"

namespace {

using namespace wep;
using solveriteration::SolveStatus;
using solverconvergence::SolverConvergence;

struct ScriptedEngine {
    std::vector<double> residuals;     // per Newton iteration
    std::vector<double> corrections;   // per computed outer correction
    std::vector<SolveStatus> statuses;  // per solve (done when the list is used up)
    std::size_t nr = 0, nc = 0, ns = 0;
    std::string log;

    void add(const std::string& s) { log += log.empty() ? s : " " + s; }
    void coefficients(bool later) { add(later ? "C1" : "C0"); }
    void newton(SolverConvergence& conv, bool save_start) {
        add(save_start ? "N*" : "N");
        conv.inner_residual = residuals.at(nr);
        conv.inner_cell = static_cast<int32_t>(++nr);
    }
    void save_outer_start() { add("Z"); }
    SolveStatus solve(bool keep_best) {
        add(keep_best ? "S+" : "S");
        return ns < statuses.size() ? statuses[ns++] : SolveStatus::done;
    }
    void restore_best_inner() { add("RI"); }
    void restore_best_outer() { add("RO"); }
    void restore_outer_start() { add("RS"); }
    void keep_best_outer() { add("K"); }
    void outer_correction(SolverConvergence& conv) {
        add("O");
        conv.outer_correction = corrections.at(nc);
        conv.outer_correction_trimmed = corrections.at(nc);
        conv.outer_cell = static_cast<int32_t>(++nc);
    }
    void post_coefficients() { add("P"); }
    static bool missed_outer(double c, double tol) { return !(c < tol); }
    void finish() { add("F"); }
};

struct Expected {
    int32_t num_iter, num_inner_iter;
    bool not_converged, restored;
    int32_t restored_iter;
    double inner_residual, outer_correction;
};

struct Case {
    const char* name;
    int32_t max_iter;
    bool check_outer;
    std::vector<double> residuals, corrections;
    std::vector<SolveStatus> statuses;
    std::string log;
    Expected want;
};

TEST(StepIteration, CallingOrderAndConvergenceRecord) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    const SolveStatus failed = SolveStatus::failed, unstable = SolveStatus::unstable, done = SolveStatus::done;
    const std::vector<Case> cases = {
        // the first Newton iteration of a step is solved even within the tolerance; a later
        // outer iteration within it makes no solve, its correction is 0 and the step converged
        {"first solve always made", 20, true, {0.001, 0.001}, {0.5}, {},
         "C0 N* S+ O K P C1 N* K P F", {1, 0, false, false, 0, 0.001, 0.0}},
        // the inner limit bounds each outer iteration, the total the outer loop: 2 x 3 - 1
        // solves; the best inner iterate of the second outer iteration and then the best outer
        // iterate (of the first) are put back, the post-coefficient step once more
        {"limits and restores", 3, true, {0.5, 0.4, 0.001, 0.5, 0.8, 0.9}, {0.2, 0.6}, {},
         "C0 N* S+ N S+ N O K P C1 N* S+ N S N S RI O P RO P F", {5, 3, true, true, 2, 0.001, 0.2}},
        // with the switch off no outer restore and no not-converged flag
        {"switch off", 2, false, {0.5, 0.8}, {0.6}, {}, "C0 N* S+ N S RI O K P F",
         {2, 2, false, true, 2, 0.5, 0.6}},
        // a failed solve ends the loops: back to the best outer iterate, not converged
        // whatever the switch says
        {"failed solve, best outer kept", 20, false, {0.5, 0.001, 0.5}, {0.2}, {done, failed},
         "C0 N* S+ N O K P C1 N* S+ RO P F", {2, 1, true, true, 1, 0.001, 0.2}},
        // without a best outer iterate: back to the start of the outer iteration
        {"failed first solve", 20, true, {0.5}, {}, {failed}, "C0 N* S+ RS P F", {1, 1, true, false, 0, inf, inf}},
        // an unstable solve ends the step at once
        {"unstable", 20, true, {0.5}, {}, {unstable}, "C0 N* S+", {1, 1, false, false, 0, 0.5, 1.7976931348623157e308}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedEngine eng;
        eng.residuals = c.residuals;
        eng.corrections = c.corrections;
        eng.statuses = c.statuses;
        solvercontrol::SolverControl control;
        control.max_iter = c.max_iter;
        control.check_outer_conv = c.check_outer;
        control.tol_inner = 0.01;
        control.tol_outer = 0.01;
        SolverConvergence conv;
        solveriteration::iteratetimestep(eng, control, conv);
        EXPECT_EQ(eng.log, c.log);
        EXPECT_EQ(conv.num_iter, c.want.num_iter);
        EXPECT_EQ(conv.num_inner_iter, c.want.num_inner_iter);
        EXPECT_EQ(conv.not_converged, c.want.not_converged);
        EXPECT_EQ(conv.restored, c.want.restored);
        EXPECT_EQ(conv.restored_iter, c.want.restored_iter);
        EXPECT_EQ(conv.inner_residual, c.want.inner_residual);
        EXPECT_EQ(conv.outer_correction, c.want.outer_correction);
    }
}

TEST(StepIteration, NoIterationWithoutAnEquationSetOrALimit) {
    for (const auto& [type, max_iter, log] : std::vector<std::tuple<int32_t, int32_t, std::string>>{
             {3, 20, ""},   // no equation set: nothing after the reset, no finish
             {1, 0, "F"}})  // no iteration allowed: straight to the finish, not converged
    {
        ScriptedEngine eng;
        solvercontrol::SolverControl control;
        control.solver_type = type;
        control.max_iter = max_iter;
        SolverConvergence conv;
        conv.num_iter = 7;
        solveriteration::iteratetimestep(eng, control, conv);
        EXPECT_EQ(eng.log, log);
        EXPECT_EQ(conv.num_iter, 0);
        EXPECT_EQ(conv.not_converged, max_iter == 0);
    }
}

}  // namespace
