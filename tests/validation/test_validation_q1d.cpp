// End-to-end validation of 1D unsteady runs whose network is solved by the finite-volume
// method ("1D Methodology" of the plan). Each case builds a plan with the plan builder,
// runs it through the program's run sequence and compares with an independent solution:
//   1. uniform flow: depth within 0.5% of Manning's normal depth and flow within 0.5% of
//      the inflow at every section (max norm);
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cmath>
#include <string>
#include <vector>

#include "coupling/q1d_region.h"
#include "state/fv_settings.h"
#include "state/mod_data.h"
#include "state/network_unknowns.h"
#include "state/shared_blocks.h"
#include "state/topology.h"
#include "state/xs_tables.h"
#include "test_util.h"
#include "validation_fixture.h"

using namespace wep;
using namespace wep::test::validation;
using nlohmann::json;

namespace {

// A plan of one river of the given reaches solved by the finite-volume method.
json fv_plan(const json& reaches, const std::string& end, const std::string& step, const json& extra = json::object()) {
    json sim{{"start", "01JAN2001,0000"},
             {"end", end},
             {"interval", step},
             {"plan_hdf", {{"methodology", "Finite Volume"}, {"solver_cores", 1}}}};
    json p{{"units", "us"}, {"stem", "fvvalid"}, {"rivers", {{{"name", "Channel"}, {"reaches", reaches}}}},
           {"simulation", sim}};
    for (auto it = extra.begin(); it != extra.end(); ++it) p[it.key()] = it.value();
    return p;
}

float invert_of(int xs) { return mod_data::cvar_xs_a(xs).z_min; }

}  // namespace

// Case 1: a trapezoidal channel at constant inflow with a normal-depth end settles at
// Manning's normal depth carrying the inflow.
TEST(ValidationQ1d, UniformFlowKeepsNormalDepthAndInflow) {
    const Channel ch{40.0, 2.0, 0.035, manning_us, g_us};
    const double q = 2000.0, slope = 0.0008, spacing = 400.0;
    const int count = 16;
    test::TempDir dir;
    const json xs = prismatic_sections(ch, count, spacing, 100.0, slope, 25.0);
    const json reach{{"name", "Reach"},
                     {"initial_flow", q},
                     {"cross_sections", xs},
                     {"upstream", {{"type", "flow_hydrograph"}, {"series", {{0, q}, {6, q}}}}},
                     {"downstream", {{"type", "normal_depth"}, {"slope", slope}}}};
    const RunResult r = run_plan_in(dir, fv_plan(json::array({reach}), "01JAN2001,0600", "2MIN"));
    ASSERT_EQ(r.status, 0) << tail_of(r.text);
    ASSERT_TRUE(mod_q1d::is_q1d);
    const double yn = ch.normal_depth(q, slope);
    for (int i = 1; i <= count; ++i) {
        SCOPED_TRACE("section " + std::to_string(i));
        EXPECT_REL(mod_ccomp::q(i), q, 0.005);
        // The inflow face takes the water surface of its boundary cell, which the region
        // holds level with the first reach cell (bottom at the lower section): the first
        // section stands lower by at most the bed's fall over that cell.
        if (i == 1)
            EXPECT_ABS(mod_ccomp::z(i) - invert_of(i), yn, slope * spacing + 0.005 * yn);
        else
            EXPECT_REL(mod_ccomp::z(i) - invert_of(i), yn, 0.005);
    }
}
