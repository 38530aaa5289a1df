// Shared fixture of the whole-run tests: a prismatic rectangular channel carrying a
// steady flow to a normal-depth downstream end, its normal depth by Manning's equation,
// and a run of a plan through the run sequence with the host lines captured.
#pragma once

#include <cmath>
#include <exception>
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "input/read_siz.h"
#include "model_services/file_set.h"
#include "planbuilder/plan_writer.h"
#include "run/run_sequence.h"
#include "run/run_ops.h"
#include "services/unit_table.h"
#include "state/network_unknowns.h"
#include "state/xs_tables.h"
#include "test_util.h"

namespace wep::test {

namespace uniform {
constexpr double width = 50.0;     // ft
constexpr double n_manning = 0.035;
constexpr double slope = 0.001;
constexpr double flow = 1000.0;    // cfs
constexpr int sections = 11;
constexpr double spacing = 500.0;  // ft
constexpr double invert_top = 100.0;

// Normal depth of the rectangular channel by bisection of Manning's equation (US units).
double normal_depth();

// Eleven sections 500 ft apart, six hours of constant inflow, 5-minute steps.
nlohmann::json plan();
}  // namespace uniform

struct run_result {
    int status = -1;   // what the program entry returns; -1 when the run threw
    std::string text;  // the host lines
};

// Builds the plan into dir and runs it as the program entry does, with the run's calls
// into the network, steady profile and output taken from ops; files gets the names of the
// plan's files when given.
run_result run_plan_in(const TempDir& dir, const nlohmann::json& desc,
                       ::wep::planbuilder::PlanFileNames* files = nullptr, const run_ops& ops = run_ops());

// Builds the plan into a fresh directory and runs it as the program entry does.
run_result run_plan(const nlohmann::json& desc, const run_ops& ops = run_ops());

// Calls after() at the end of each of the network's change routines of ops (iteration 0 and
// the later ones), where a test can put a largest change of its own.
void after_max_change(run_ops& ops, const std::function<void()>& after);

// Makes a run with ops go unstable at its first stability check at or after time t (h),
// through the network's stability check.
void force_instability_at(run_ops& ops, float t);

namespace uniform {
// After a run of the plan: the inflow at every section within 0.5%, the depth within 1%
// of the normal depth (the network keeps stages in feet and flows in cfs in every unit
// system).
void expect_uniform_flow();
}  // namespace uniform

// The last n characters of a text (all of it when shorter), for failure messages.
inline std::string tail(const std::string& t, std::size_t n = 2000) { return t.size() > n ? t.substr(t.size() - n) : t; }

// A reach of five 40-ft rectangles 1000 ft apart into a storage area with an
// elevation-volume curve, a constant 500 cfs inflow over the window of `hours` hours.
nlohmann::json pond_plan(int hours, const std::string& interval);

}  // namespace wep::test
