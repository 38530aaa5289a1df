// The steps that ended at the iteration limit, counted at the run's end, on the prismatic
// channel of the run fixture (72 steps of 5 minutes) under the flood of 1000 to 2500 cfs:
//  - the four-point network with its largest change held at 0.5 ft at section 3 ("4000") over
//    the steps ending from 2 h to 2:55 (12 steps, each then runs to the limit): 12 of 72,
//    most at section 3, in the host lines, the text output and the results' summary;
//  - the same flood at a limit of one iteration and a tolerance of 0.0001 ft: the count and
//    the section named agree with the non-convergence table, row by row, which lists every
//    such step with the section of its largest error;
//  - time slicing: a step recomputed in finer sub-steps counts as the sub-steps of the pass
//    that stands;
//  - the finite-volume network with a standing residual at section 4 ("3500") after the
//    region's solve over the same hour, its iterations at the region's limit at 2 h to 2:25
//    (6 steps) and short of it after (not counted: the region stopped before its limit);
//  - the undisturbed run: no step at the limit, no line, the summary's count 0.
// None of them changes the exit status: the run finished.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/run_stop.h"
#include "coupling/q1d_region.h"
#include "coupling/q1d_solve.h"
#include "run/run_ops.h"
#include "run_fixture.h"
#include "state/fv_settings.h"
#include "state/network_unknowns.h"
#include "validation/validation_fixture.h"

using namespace wep;
using nlohmann::json;

namespace {

constexpr const char* summary = "/Results/Unsteady/Summary";

json flood_plan() {
    json p = test::uniform::plan();
    p["rivers"][0]["reaches"][0]["upstream"]["series"] = {{0, 1000}, {1, 1000}, {3, 2500}, {6, 1000}};
    return p;
}

bool in_held_hour(float t) { return t >= 2.0f && t < 2.99f; }

std::string file_text(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

struct Ending {
    int status = -1;
    std::string host;     // the host lines
    std::string listing;  // the text output file
    float steps = -1.0f, at_limit = -1.0f, at_place = -1.0f;
    std::string place;
};

Ending run(const json& plan, const run_ops& ops) {
    test::TempDir dir;
    const test::validation::RunResult r = test::validation::run_plan_in(dir, plan, ops);
    Ending e;
    e.status = r.status;
    e.host = r.text;
    e.listing = file_text(dir.file("uniform.bco01"));
    e.steps = test::validation::h5_attr_float(r.hdf_path, summary, "Time Steps Computed");
    e.at_limit = test::validation::h5_attr_float(r.hdf_path, summary, "Time Steps At Iteration Limit");
    e.at_place = test::validation::h5_attr_float(r.hdf_path, summary, "Iteration Limit Steps At Location");
    e.place = test::validation::h5_attr_text(r.hdf_path, summary, "Iteration Limit Location");
    return e;
}

const std::string count_tail = " time steps ended at the iteration limit without converging";

void expect_named(const Ending& e, int count, const std::string& station, int at_station) {
    EXPECT_EQ(e.status, exit_status_finished) << test::tail(e.host);
    EXPECT_NE(e.host.find("Finished Unsteady Flow Simulation"), std::string::npos);
    const std::string first = std::to_string(count) + " of 72" + count_tail;
    const std::string second = "Most of them at  Channel  Reach  " + station + "  (" + std::to_string(at_station) +
                               " time steps)";
    EXPECT_NE(e.host.find("\n" + first + "\n"), std::string::npos) << test::tail(e.host);
    EXPECT_NE(e.host.find("\n" + second + "\n"), std::string::npos) << test::tail(e.host);
    EXPECT_NE(e.listing.find(" " + first + "\n " + second + "\n"), std::string::npos) << test::tail(e.listing);
    EXPECT_EQ(e.steps, 72.0f);
    EXPECT_EQ(e.at_limit, static_cast<float>(count));
    EXPECT_EQ(e.place, "Channel  Reach  " + station);
    EXPECT_EQ(e.at_place, static_cast<float>(at_station));
}

// The stations of the rows of the non-convergence table (they begin with the step-end stamp).
std::vector<std::string> table_stations(const std::string& text) {
    std::vector<std::string> out;
    std::size_t p = 0;
    while ((p = text.find("\n01JAN2001 ", p)) != std::string::npos) {
        const std::size_t e = text.find('\n', p + 1);
        const std::string row = text.substr(p + 1, e - p - 1);
        const std::size_t t1 = row.find('\t'), t2 = row.find('\t', t1 + 1), t3 = row.find('\t', t2 + 1);
        if (t3 != std::string::npos) out.push_back(row.substr(t2 + 1, t3 - t2 - 1));
        p = e;
    }
    return out;
}

std::string trimmed(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

}  // namespace

TEST(IterationCap, StepsAtTheLimitAreCountedWithTheirSection) {
    run_ops ops;
    // the largest change held at section 3 over the hour: those steps run to the limit
    test::after_max_change(ops, [] {
        if (in_held_hour(mod_ccomp::t)) {
            mod_ccomp::dz_max = 0.5f;
            mod_ccomp::nz_max = 3;
        }
    });
    expect_named(run(flood_plan(), ops), 12, "4000", 12);
}

// Time slicing (8 iterations or more slice a step, into 4 sub-steps at the finest): the
// step ending at 2 h held at the limit in every pass is computed whole, in 2 sub-steps (its
// second at the limit again) and in 4; the last pass stands, its last sub-step at the limit.
// The steps counted are the accepted ones: as many as the step ends the run went through
// (a pass that was computed again ends its sub-steps at times the finer pass ends at too).
TEST(IterationCap, SlicedStepsCountOnceAsAccepted) {
    json p = flood_plan();
    p["simulation"]["max_iterations"] = 8;
    p["simulation"]["time_slicing"] = {{"min_step", 0.0208}, {"iteration_limit", 8}};
    run_ops ops;
    test::after_max_change(ops, [] {
        if (std::fabs(mod_ccomp::t - 2.0f) < 1e-4f) {
            mod_ccomp::dz_max = 0.5f;
            mod_ccomp::nz_max = 3;
        }
    });
    const Ending e = run(p, ops);
    EXPECT_EQ(e.status, exit_status_finished) << test::tail(e.host);
    std::set<std::string> ends;  // the step-end times shown to the host (1e-4 h)
    std::size_t at = 0;
    const std::string key = "\n SIMTIME=";
    while ((at = e.host.find(key, at)) != std::string::npos) {
        at += key.size();
        const std::string t = e.host.substr(at, e.host.find('\n', at) - at);
        if (std::stod(t) > 0.0) ends.insert(t);
    }
    EXPECT_GT(ends.size(), 75u);  // the sliced step and the steps after it in sub-steps
    EXPECT_EQ(e.steps, static_cast<float>(ends.size()));
    EXPECT_EQ(e.at_limit, 1.0f);
    EXPECT_EQ(e.place, "Channel  Reach  4000");
}

TEST(IterationCap, CountAndSectionAgreeWithTheNonConvergenceTable) {
    json p = flood_plan();
    p["simulation"]["max_iterations"] = 1;
    p["simulation"]["tolerance_wsel"] = 0.0001;
    const Ending e = run(p, run_ops());
    const std::vector<std::string> stations = table_stations(e.host);
    ASSERT_GT(stations.size(), 0u) << test::tail(e.host);
    std::map<std::string, int> by_station;
    for (const std::string& s : stations) ++by_station[trimmed(s)];
    std::string most;
    int n = 0;
    for (const auto& [s, k] : by_station)  // the first of equal counts in the channel's order
        if (k > n || (k == n && std::stoi(s) > std::stoi(most))) {
            most = s;
            n = k;
        }
    expect_named(e, static_cast<int>(stations.size()), most, n);
}

TEST(IterationCap, FiniteVolumeStepsAtTheRegionsLimitAreCounted) {
    json p = test::uniform::plan();
    p["simulation"]["plan_hdf"] = {{"methodology", "Finite Volume"}};
    run_ops ops;
    ops.q1d_solve = [solve = ops.q1d_solve](q1d_step_state& fv, float tlast, const step_clock& clock,
                                            const std::function<void(int32_t iter, float time)>& build) {
        solve(fv, tlast, clock, build);
        if (!in_held_hour(mod_ccomp::t)) return;
        // a residual standing at section 4; the region's iterations at its limit for the
        // first half hour, short of it after
        mod_q1d::q1d_res = 0.5;
        mod_q1d::q1d_res_ratio = static_cast<float>(0.5 / mod_q1d::q1d_tol);
        mod_q1d::q1d_res_node = 4;
        const int32_t limit = mod_q1d::solverregion.control.max_iter;
        mod_q1d::q1d_iter = mod_ccomp::t < 2.49f ? limit : limit - 1;
    };
    const Ending e = run(p, ops);
    ASSERT_TRUE(mod_q1d::is_q1d);
    expect_named(e, 6, "3500", 6);
}

TEST(IterationCap, ARunWithoutStepsAtTheLimitSaysNothing) {
    const Ending e = run(flood_plan(), run_ops());
    EXPECT_EQ(e.status, exit_status_finished) << test::tail(e.host);
    EXPECT_EQ(e.host.find(count_tail), std::string::npos) << test::tail(e.host);
    EXPECT_EQ(e.listing.find(count_tail), std::string::npos);
    EXPECT_EQ(e.steps, 72.0f);
    EXPECT_EQ(e.at_limit, 0.0f);
    EXPECT_EQ(e.at_place, 0.0f);
    EXPECT_EQ(e.place, "Not Applicable");
    EXPECT_NE(e.host.find("FONT= GREEN BOLD"), std::string::npos);  // the run's clean ending
}
