// A run that goes unstable with a reach that starts at a storage area ends as an unstable
// run does (termination lines, the unstable exit status): the rows of the broken-down matrix are not
// combined any more, so the run is never stopped as if the table file did not fit the
// network. The breakdown is forced through the network's stability check, at the first pass
// of a step as a failed solution marks it.
#include <gtest/gtest.h>

#include <string>

#include "core/run_stop.h"
#include "run/run_wiring.h"
#include "run_fixture.h"
#include "state/network_unknowns.h"
#include "state/shared_blocks.h"
#include "state/xs_tables.h"

using namespace wep;
using nlohmann::json;

namespace {

// The pond plan turned around: the pond, fed by a constant 500 cfs, drains through the
// reach (five 40-ft rectangles) to a normal-depth end (normal depth 5.15 ft by Manning's
// equation).
json lake_plan() {
    json plan = test::pond_plan(6, "5MIN");
    plan["storage_areas"][0]["curve"] = {{95, 0}, {100, 200}, {105, 1200}, {112, 3000}};
    plan["storage_areas"][0]["initial_elevation"] = 105.5;
    plan["lateral_inflows"] = {{{"storage_area", "Pond"}, {"name", "Inflow"}, {"series", {{0, 500}, {6, 500}}}}};
    json& reach = plan["rivers"][0]["reaches"][0];
    reach["upstream"] = {{"type", "storage_area"}, {"name", "Pond"}};
    reach["downstream"] = {{"type", "normal_depth"}, {"slope", 0.0005}};
    return plan;
}

// Makes the run go unstable the way a failed solution of a step's first pass does: the
// run is marked unstable, the pass is not ended, so the remaining passes of the step go
// through the equation building (which then builds nothing) up to the iteration limit.
void fail_first_pass_at(run_ops& ops, float t) {
    const auto real_check = ops.check_stability;
    ops.check_stability = [real_check, t](int32_t iter) {
        real_check(iter);
        if (iter == 0 && mod_ccomp::t >= t && !mod_misc::is_unstable) {
            mod_misc::is_unstable = true;
            mod_misc::time_unstable = mod_ccomp::t;
            c_iter.iter_max = 0;
            mod_ccomp::dz_max = 1.0e30f;  // the failed corrections: far from converged
        }
    };
}

}  // namespace

TEST(RunSequenceUnstable, UnstableRunWithAStorageAreaUpstreamEndsAsUnstable) {
    run_ops ops;
    fail_first_pass_at(ops, 2.0f);
    const test::run_result r = test::run_plan(lake_plan(), ops);
    EXPECT_EQ(r.status, ::wep::exit_status_unstable) << test::tail(r.text);
    EXPECT_EQ(r.text.find("does not fit the network"), std::string::npos) << test::tail(r.text);
    const std::string ending = "\nFONT= RED BOLD\nUnsteady Flow Simulation Terminated\nFONT= NORMAL\n";
    ASSERT_GE(r.text.size(), ending.size());
    EXPECT_EQ(r.text.substr(r.text.size() - ending.size()), ending) << test::tail(r.text);
    // The loop ended after the unstable step.
    EXPECT_NE(r.text.find(" SIMTIME=        2.0000\n"), std::string::npos);
    EXPECT_EQ(r.text.find(" SIMTIME=        2.0833\n"), std::string::npos);
}
