// Validation of a plain unsteady run (no sediment) through a junction whose downstream reach
// starts lower than the reaches entering it, end to end (plans from the plan builder, run
// by the engine in-process, the stages and flows of every computation point read after
// every accepted step).
//
// The network: Trib/T (2 sections, invert 112 falling to 111.5) and Main/Up (3 sections,
// 112 to 111) meet at J and continue as Main/Down (3 sections, from 110 or from 110.5 to a
// normal-depth end at slope 0.0005). Floods on both heads: base flow for 6 h, peak at
// 12 h (100 and 200 cfs), back at 24 h; steps of 10 min. Rectangles 30 ft wide, n 0.03.
//
// Truth and norms, each at every accepted step and every computation point:
//  - mass: (inflow at the two heads - outflow at the end - change of the water in the
//    reaches) / inflow, the run's volume accounting, below 1e-3 in absolute value;
//  - stage: below the invert plus the normal depth of the largest flow of the network
//    (300 cfs, Manning, slope 0.0005) plus 1 ft; above the invert plus half the critical
//    depth of the section's flow (the slope is far milder than critical for every flow of
//    the run, so no section can carry its flow shallower than that, however fast the
//    flood);
//  - flow: positive (downstream) everywhere.
//
// Continuous inverts (Down from 110.5) meet all of it. With Down from 110 the receiving
// stage at J lies below the critical stage of Trib's last section (invert 111.5): the end
// passes critical depth as over a free overfall, with and without the Froude-number
// reduction, and meets the same norms.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>

#include "state/mod_data.h"
#include "state/network_unknowns.h"
#include "state/topology.h"
#include "state/xs_tables.h"
#include "test_util.h"
#include "tools/network_descriptions.h"
#include "validation/validation_fixture.h"

namespace wep {
namespace {

using nlohmann::json;
using namespace test::networks;

json drop_case_flood(double q0, double q_peak) {
    return json{{"type", "flow_hydrograph"},
                {"series", {{0, q0}, {6, q0}, {12, q_peak}, {18, 0.5 * (q0 + q_peak)}, {24, q0}}}};
}

json drop_case_plan(double down_invert, bool froude_reduction) {
    json sim{{"start", "01MAR2001,0000"}, {"end", "02MAR2001,0000"}, {"interval", "10MIN"}};
    if (froude_reduction) sim["froude_reduction"] = {{"power", 4}, {"max_froude", 1}};
    return json{{"rivers",
                 {river("Trib", {test::networks::reach("T", 112, 2, drop_case_flood(30, 100), junc("J"), 30)}),
                  river("Main", {test::networks::reach("Up", 112, 3, drop_case_flood(50, 200), junc("J"), 50),
                                 test::networks::reach("Down", down_invert, 3, junc("J"), normal_bc(), 80)})}},
                {"junctions", {{{"name", "J"}}}},
                {"simulation", sim}};
}

struct DropCaseExtremes {
    int steps = 0;
    double min_depth = 1e30;     // least stage above the invert (ft)
    double min_depth_ratio = 1e30;  // least depth over the critical depth of the section's flow
    double max_excess = -1e30;   // largest stage above the invert plus the bound depth (ft)
    double min_flow = 1e30;      // cfs
};

struct DropCase {
    const char* name;
    double down_invert;
    bool froude_reduction;
};

class JunctionInvertDrop : public ::testing::TestWithParam<DropCase> {};

TEST_P(JunctionInvertDrop, ConservesWaterWithStagesInRangeAndFlowsDownstream) {
    const DropCase& c = GetParam();
    const double q_max = 300.0;
    const double bound_depth = test::validation::Channel{30.0, 0.0, 0.03}.normal_depth(q_max, 0.0005) + 1.0;
    DropCaseExtremes e;
    auto after_step = [&] {
        ++e.steps;
        for (int32_t r = 1; r <= mod_cbnd::nrch; ++r)
            for (int32_t k = mod_cbnd::nodeu(r); k <= mod_cbnd::noded(r); ++k) {
                const double zmin = mod_data::cvar_xs_a(k).z_min;
                const double z = mod_ccomp::z(k), q = mod_ccomp::q(k);
                e.min_depth = std::min(e.min_depth, z - zmin);
                const double yc = std::cbrt(q * q / (test::validation::g_us * 30.0 * 30.0));
                if (yc > 0.0) e.min_depth_ratio = std::min(e.min_depth_ratio, (z - zmin) / yc);
                e.max_excess = std::max(e.max_excess, z - (zmin + bound_depth));
                e.min_flow = std::min(e.min_flow, q);
            }
    };
    test::TempDir dir;
    const test::validation::RunResult r =
        test::validation::run_with_steps(dir, drop_case_plan(c.down_invert, c.froude_reduction), after_step);
    ASSERT_EQ(r.status, 0) << test::validation::tail_of(r.text);
    const double err = test::validation::whole_run_balance(0.0);
    std::printf("%s: %d steps, mass error %.3g, least depth %.3f ft (%.2f of critical), highest stage %.3f ft from the bound, "
                "least flow %.2f cfs\n",
                c.name, e.steps, err, e.min_depth, e.min_depth_ratio, e.max_excess, e.min_flow);
    EXPECT_EQ(e.steps, 144);
    EXPECT_LT(std::abs(err), 1e-3);
    EXPECT_GT(e.min_depth_ratio, 0.5);
    EXPECT_LT(e.max_excess, 0.0);
    EXPECT_GT(e.min_flow, 0.0);
}

std::string drop_case_name(const ::testing::TestParamInfo<DropCase>& i) {
    return i.param.down_invert < 110.25 ? (i.param.froude_reduction ? "DropWithFroudeReduction" : "Drop")
                                        : "ContinuousInverts";
}

INSTANTIATE_TEST_SUITE_P(Continuous, JunctionInvertDrop,
                         ::testing::Values(DropCase{"continuous inverts", 110.5, false}), drop_case_name);
// The drop of 1 ft into Down.
INSTANTIATE_TEST_SUITE_P(Drop, JunctionInvertDrop,
                         ::testing::Values(DropCase{"drop of 1 ft into Down", 110.0, false},
                                           DropCase{"drop of 1 ft into Down, Froude reduction", 110.0, true}),
                         drop_case_name);

}  // namespace
}  // namespace wep
