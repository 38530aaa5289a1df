// A whole run of a small plan through the run sequence: the host lines of a stable run,
// exit status 0, and steady uniform flow kept by the time loop. Truth: Manning's equation
// for the normal depth of a wide rectangular channel, and continuity (the same flow at
// every section in steady flow).
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include <nlohmann/json.hpp>

#include "input/read_siz.h"
#include "model_services/file_set.h"
#include "planbuilder/plan_writer.h"
#include "run/run_sequence.h"
#include "services/unit_table.h"
#include "state/network_unknowns.h"
#include "state/xs_tables.h"
#include "test_util.h"

namespace pb = wep::planbuilder;
using nlohmann::json;
using namespace wep;

namespace {

constexpr double width = 50.0;     // ft
constexpr double n_manning = 0.035;
constexpr double slope = 0.001;
constexpr double flow = 1000.0;    // cfs
constexpr int sections = 11;
constexpr double spacing = 500.0;  // ft
constexpr double invert_top = 100.0;

// Normal depth of the rectangular channel by bisection of Manning's equation.
double normal_depth() {
    auto q_of = [](double y) {
        const double a = width * y;
        const double r = a / (width + 2.0 * y);
        return 1.486 / n_manning * a * std::pow(r, 2.0 / 3.0) * std::sqrt(slope);
    };
    double lo = 0.01, hi = 30.0;
    for (int i = 0; i < 200; ++i) {
        const double mid = 0.5 * (lo + hi);
        (q_of(mid) < flow ? lo : hi) = mid;
    }
    return 0.5 * (lo + hi);
}

json uniform_channel() {
    json xs = json::array();
    for (int i = 0; i < sections; ++i) {
        const double len = i + 1 < sections ? spacing : 0.0;
        xs.push_back(json{{"station", std::to_string(static_cast<int>(spacing * (sections - 1 - i)))},
                          {"shape", {{"type", "rectangle"}, {"width", width}, {"height", 20}, {"invert", invert_top - slope * spacing * i}}},
                          {"n", {n_manning, n_manning, n_manning}},
                          {"lengths", {len, len, len}}});
    }
    json reach{{"name", "Reach"},
               {"initial_flow", flow},
               {"cross_sections", xs},
               {"upstream", {{"type", "flow_hydrograph"}, {"series", {{0, flow}, {6, flow}}}}},
               {"downstream", {{"type", "normal_depth"}, {"slope", slope}}}};
    return json{{"stem", "uniform"},
                {"rivers", {{{"name", "Channel"}, {"reaches", {reach}}}}},
                {"simulation", {{"start", "01JAN2001,0000"}, {"end", "01JAN2001,0600"}, {"interval", "5MIN"}}}};
}

}  // namespace

// A stable run of steady uniform flow: exit status 0, the closing lines of a stable run,
// the inflow carried unchanged through every section at the normal depth.
TEST(RunSequence, SteadyUniformFlowRunsToTheGreenEnding) {
    test::TempDir dir;
    const pb::PlanFileNames f = pb::build_plan(pb::parse_description(uniform_channel()), dir.path().string());
    test::CaptureOutput out;
    units::close_all();
    file_set_hooks::read_sizes = read_siz;
    int status = -1;
    try {
        status = run_program({dir.file(f.table), f.run_arg});
    } catch (const std::exception& e) {
        ADD_FAILURE() << "the run stopped: " << e.what() << "\n" << out.text();
    }
    units::close_all();
    EXPECT_EQ(status, 0);
    const std::string text = out.text();
    EXPECT_EQ(text.find("encountered an error"), std::string::npos) << text;
    const std::string ending = " PROGRESS= 1.00000000\nFONT= BOLD\nFONT= GREEN BOLD\n\nFinished Unsteady Flow Simulation\nFONT= NORMAL\n";
    ASSERT_GE(text.size(), ending.size());
    EXPECT_EQ(text.substr(text.size() - ending.size()), ending) << text.substr(text.size() > 2000 ? text.size() - 2000 : 0);
    EXPECT_NE(text.find(" SIMTIME=        6.0000\n"), std::string::npos);

    // Flow within 0.5% of the inflow everywhere; depth within 1% of the normal depth.
    const double yn = normal_depth();
    ASSERT_EQ(mod_cxs::ncs, sections);
    for (int i = 1; i <= sections; ++i) {
        SCOPED_TRACE(i);
        EXPECT_REL(mod_ccomp::q(i), flow, 0.005);
        const double invert = invert_top - slope * spacing * (i - 1);
        EXPECT_REL(mod_ccomp::z(i) - invert, yn, 0.01);
    }
}
