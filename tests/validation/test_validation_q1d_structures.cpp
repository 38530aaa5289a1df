// End-to-end validation of structure sides in a network solved by the finite-volume method:
// a reach carries 1200 cfs past a lateral weir whose spill leaves the model and a pump station
// that lifts water from the reach into a storage area. Truth, at the run's own stages at its
// end (steady by then):
//   - the weir's sides together carry the closed-form integral of C h^1.5 along the crest under
//     the straight water-surface line between the two computed section stages, within 1%;
//   - the pump's side carries the flow of its head-flow curve at the head between the computed
//     storage-area stage and the river stage at its inlet, within 1%;
//   - the river below the structures carries what came in less the spill and the pumped flow
//     (0.5% of the structures' flow).
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "coupling/q1d_region.h"
#include "solver/q2d_boundary_store.h"
#include "state/lateral_structure.h"
#include "state/mod_data.h"
#include "state/network_unknowns.h"
#include "state/pump_storage.h"
#include "state/result_generations.h"
#include "test_util.h"
#include "validation_fixture.h"

using namespace wep;
using namespace wep::test::validation;
using nlohmann::json;

namespace {

constexpr double c_weir = 2.6, weir_len = 200.0, crest = 103.0;
constexpr double pump_q0 = 60.0, pump_slope = 1.0;  // curve: flow = 60 - head (cfs, ft)

// Free flow over the level crest with a head varying linearly from z1 - crest to z2 - crest
// over its length: Q = C L (h2^2.5 - h1^2.5) / (2.5 (h2 - h1)).
double weir_closed_form(double z1, double z2) {
    const double h1 = z1 - crest, h2 = z2 - crest;
    if (std::fabs(h2 - h1) < 1e-6) return c_weir * weir_len * std::pow(h1, 1.5);
    return c_weir * weir_len * (std::pow(h2, 2.5) - std::pow(h1, 2.5)) / (2.5 * (h2 - h1));
}

// Reach "Main" of 9 sections 400 ft apart (stations 3200 .. 0) at 1200 cfs; the weir at
// station 1800 (between the 4th and 5th sections), the pump's inlet at the 7th section
// (station 800) into "Pond" (10 acres, starting at 110 ft, above the river).
json sides_plan() {
    const json inflow{{0, 1200}, {6, 1200}};
    json reach = spill_reach(inflow);
    const json lat{{"type", "lateral"},
                   {"name", "Spill"},
                   {"river", "Creek"},
                   {"reach", "Main"},
                   {"station", "1800"},
                   {"weir", {{"coefficient", c_weir}, {"crest", {{0, crest}, {weir_len, crest}}}}}};
    const json pump{{"type", "pump"},
                    {"name", "Lift"},
                    {"inlet", {{"river", "Creek"}, {"reach", "Main"}, {"station", "800"}}},
                    {"outlet", {{"storage_area", "Pond"}}},
                    {"groups",
                     {{{"name", "Main"},
                       {"curve", {{pump_q0, 0.0}, {pump_q0 - 40.0 * pump_slope, 40.0}}},
                       {"pumps", {{{"name", "P1"}, {"on", 0.0}, {"off", -10.0}}}}}}}};
    return json{{"units", "us"},
                {"stem", "sides"},
                {"rivers", json::array({json{{"name", "Creek"}, {"reaches", {reach}}}})},
                {"storage_areas", {{{"name", "Pond"}, {"curve", {{100.0, 0.0}, {130.0, 300.0}}}, {"initial_elevation", 110.0}}}},
                {"structures", json::array({lat, pump})},
                {"simulation",
                 {{"start", "01JAN2001,0000"}, {"end", "01JAN2001,0600"}, {"interval", "2MIN"},
                  {"tolerance_storage", 0.0001}, {"tolerance_wsel", 0.0001}, {"max_iterations", 30},
                  {"plan_hdf", {{"methodology", "Finite Volume"}, {"solver_cores", 1}}}}}};
}

// Cross sections above and below the weir, of the pump's inlet, and the last one.
constexpr int xs_above = 4, xs_below = 5, xs_pump = 7, xs_last = 9;

}  // namespace

TEST(ValidationQ1dStructures, WeirAndPumpSidesCarryTheirEquationsAtTheComputedStages) {
    double q_weir_sides = 0.0, q_weir = 0.0, q_pump_side = 0.0, q_pump = 0.0;
    double z_up = 0.0, z_dn = 0.0, z_in = 0.0, z_pond = 0.0, q_in = 0.0, q_out = 0.0;
    test::TempDir dir;
    const RunResult r = run_with_steps(dir, sides_plan(), [&] {
        hydraulicsetup::HydraulicSetup& hs = mod_q1d::solverregion.hydraulics;
        const l_weir_i& lw = mod_data::l_weir_i_a(1);
        q_weir_sides = 0.0;
        for (int32_t j = 1; j <= lw.q1d_num_piece; ++j) q_weir_sides += hs.latr_face.val(lw.q1d_piece_bdry_a(j));
        q_pump_side = hs.latr_face.val(mod_data::pump_i_a(1).q1d_bdry);
        q_weir = mod_qvx_best::l_weir_qvx_a(1).flow_total;
        q_pump = mod_pump::pump_c_a(1).q;
        z_up = mod_ccomp::z(xs_above);
        z_dn = mod_ccomp::z(xs_below);
        z_in = mod_ccomp::z(xs_pump);
        z_pond = mod_storage::zsa(1);
        q_in = mod_ccomp::q(1);
        q_out = mod_ccomp::q(xs_last);
    });
    ASSERT_EQ(r.status, 0) << tail_of(r.text);
    ASSERT_GT(mod_data::l_weir_i_a(1).q1d_num_piece, 0) << "the weir became sides";
    ASSERT_GT(z_up, crest);
    ASSERT_GT(z_dn, crest);
    ASSERT_GT(q_weir, 50.0);

    // the weir: its sides, its result record and the weir equation at the computed stages
    EXPECT_REL(q_weir_sides, q_weir, 1e-4) << "the sides carry the structure's flow";
    EXPECT_REL(q_weir_sides, weir_closed_form(z_up, z_dn), 0.01) << "spill against the weir equation";
    // the pump: its side and its curve at the computed head
    const double head = std::max(z_pond - z_in, 0.0);
    ASSERT_GT(head, 0.0);
    EXPECT_REL(q_pump_side, q_pump, 1e-6);
    EXPECT_REL(q_pump_side, pump_q0 - pump_slope * head, 0.01) << "pump against its curve at head " << head;
    // the river below gave up both flows
    EXPECT_ABS(q_out, q_in - q_weir_sides - q_pump_side, 0.005 * (q_weir_sides + q_pump_side)) << "river below";
}
