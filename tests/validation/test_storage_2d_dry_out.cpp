// End-to-end validation of a gate from a 2D area into a storage area that
// empties the cell behind its line within one step: "Basin", a closed 2D area
// of 1000 x 500 ft in 100 ft cells on flat ground at 100 ft, 1.5 ft deep at the
// start, drains through the connection's gate (80 ft wide, sill at the ground,
// opened 1 ft, coefficient 0.6; free flow 0.6 x 80 x 1 x sqrt(2 g 1.5) = 471
// cfs at the start) into "Pond", a storage area of 25 acres whose stage stays
// below the sill. The step in which the gate opens draws 471 cfs x 60 s = 28
// 300 ft3 from a cell that holds 15 000 ft3. With the 1D/2D re-iteration and
// the area's boundary volume check on, the step is solved again with the gate's
// flow from that cell capped at what the cell held, 250 cfs. Both when the gate
// is open from the start (the run's first step) and when it opens at 10 minutes
// (a series of openings).
// Norms, with V_q the time integral of the structure's flow (its step-end flow
// times the step, the last solve of a step solved again):
//   a. the whole run: |ΔV_pond + ΔV_basin| / (V_pond + V_basin) < 1e-4;
//   b. |ΔV_pond - V_q| / V_q < 1e-3 (the network's storage tolerance over the
//   pond's area) and
//      |ΔV_basin + V_q| / V_q < 1e-4;
//   c. no cell of the basin is ever below its ground (depth >= -1e-6 ft after
//   every step); d. the flow of the step in which the gate opens is at most
//   what the cell behind the line
//      held, over the step, within 0.1 %.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "coupling/q2d_area_state.h"
#include "coupling/q2d_run.h"
#include "state/mod_time.h"
#include "state/network_unknowns.h"
#include "state/pump_storage.h"
#include "state/result_generations.h"
#include "test_util.h"
#include "validation_fixture.h"

using namespace wep;
using namespace wep::test::validation;
using nlohmann::json;

namespace {

constexpr double pond_acres = 25.0, pond_bottom = 95.0, pond0 = 96.0, basin_ground = 100.0, basin0 = 101.5;
constexpr double basin_area = 1000.0 * 500.0, cell_area = 100.0 * 100.0;

json dry_out_plan(double t_open) {
    json gate{{"name", "Sluice"},
              {"width", 80.0},
              {"height", 3},
              {"sill", 100.0},
              {"stations", {50.0}},
              {"coefficient", 0.6},
              {"initial_opening", t_open > 0.0 ? 0.0 : 1.0}};
    if (t_open > 0.0) gate["series"] = {{0.0, 0.0}, {t_open - 1.0 / 60.0, 0.0}, {t_open, 1.0}, {1.0, 1.0}};
    const json link{{"type", "connection"},
                    {"name", "Link"},
                    {"from", "Basin"},
                    {"to", "Pond"},
                    {"weir", {{"coefficient", 2.6}, {"crest", {{0, 112.0}, {100, 112.0}}}}},
                    {"gates", json::array({gate})},
                    {"headwater_2d", {{"from", {0, 300}}, {"to", {0, 200}}}}};
    const json params{{"ws_tolerance", 0.001}, {"volume_tolerance", 0.001}, {"volume_check", true}};
    const json basin{{"name", "Basin"},
                     {"initial_elevation", basin0},
                     {"area_2d",
                      {{"rectangle", {0, 0, 1000, 500}},
                       {"cell_size", 100},
                       {"terrain", {{"plane", {{"elevation", basin_ground}, {"slope_x", 0.0}, {"slope_y", 0.0}}}}},
                       {"mannings_n", 0.04},
                       {"parameters", params}}}};
    const json pond{{"name", "Pond"},
                    {"curve", {{pond_bottom, 0}, {pond_bottom + 25.0, pond_acres * 25.0}}},
                    {"initial_elevation", pond0}};
    const json settings{{"cores", 1}, {"max_iterations_1d2d", 10}};
    return json{{"units", "us"},
                {"stem", "dryout"},
                {"rivers", side_river(10.0)},
                {"storage_areas", json::array({pond, basin})},
                {"structures", json::array({link})},
                {"settings_2d", settings},
                {"simulation",
                 {{"start", "01JAN2000,0000"},
                  {"end", "01JAN2000,0100"},
                  {"interval", "1MIN"},
                  {"tolerance_storage", 0.00001},
                  {"tolerance_wsel", 0.00001},
                  {"max_iterations", 30}}}};
}

}  // namespace

TEST(ValidationStorage2dDryOut, GateThatEmptiesTheCellBehindItsLineKeepsTheVolume) {
    for (const double t_open : {10.0 / 60.0, 0.0}) {
        SCOPED_TRACE(t_open);
        double v_q = 0.0, z_pond = pond0, depth_min = 1.0e30, q_first = -1.0, t_last = -1.0, q_last = 0.0;
        const double t_first = t_open > 0.0 ? t_open : 1.0 / 60.0;
        test::TempDir dir;
        const RunResult r = run_with_steps(dir, dry_out_plan(t_open), [&] {
            const l_weir_qvx &x = mod_qvx_best::l_weir_qvx_a(1);
            // a step solved again replaces its flow
            const double dt = mod_time::d_time_delta * 3600.0, t = mod_ccomp::t;
            if (t == t_last) v_q -= q_last * dt;
            v_q += x.flow_total * dt;
            t_last = t;
            q_last = x.flow_total;
            if (std::fabs(t - t_first) < 0.5 / 60.0) q_first = x.flow_total;  // the step ending at t_first
            z_pond = mod_storage::zsa_d_a(1);
            if (const q2d_area_state *st = q2d_run_state(1))
                for (long i = 1; i <= st->cell_depth_a.size(); ++i)
                    depth_min = std::min(depth_min, static_cast<double>(st->cell_depth_a(i)));
        });
        ASSERT_EQ(r.status, 0) << tail_of(r.text);
        const q2d_area_state *st = q2d_run_state(1);
        ASSERT_NE(st, nullptr);
        const double a_pond = pond_acres * sqft_per_acre;
        const double dv_pond = (z_pond - pond0) * a_pond, dv_basin = st->vol_end - st->vol_start;
        EXPECT_REL(st->vol_start, (basin0 - basin_ground) * basin_area, 1e-6) << "the basin's starting volume";
        ASSERT_GT(v_q, 1.0e5);
        const double held = (z_pond - pond_bottom) * a_pond + st->vol_end;
        EXPECT_LT(std::fabs(dv_pond + dv_basin), 1e-4 * held) << "pond " << dv_pond << " ft3, basin " << dv_basin;
        EXPECT_REL(dv_pond, v_q, 1e-3) << "pond gain against the integral of the structure's flow";
        EXPECT_REL(-dv_basin, v_q, 1e-4) << "basin loss against the integral of the structure's flow";
        EXPECT_GE(depth_min, -1e-6) << "a basin cell went below its ground";
        ASSERT_GT(q_first, 0.0) << "no flow in the step the gate opens";
        EXPECT_LE(q_first * 60.0, (basin0 - basin_ground) * cell_area * (1.0 + 1e-3)) << "the first step's flow";
    }
}
