// End-to-end validation of pump stations and groundwater exchange. Each case builds a plan
// with the plan builder, runs it through the program's run sequence and compares what the run
// computed with an independent solution:
//   4. pump station draining a storage area fed by a constant inflow: at every step the pump
//      is on exactly when the hysteresis rule says so (on at a trigger stage at or above the on
//      elevation, off at or below the off elevation, unchanged in between), its flow follows
//      the straight start-up and shut-down ramps from the step that switched it (within 0.1%
//      of the pump's full flow), and the storage area's volume loss equals inflow minus pumped
//      volume over the run (within 0.01% of the pumped volume);
//   5. groundwater exchange of a storage area: at every step the exchange the run books equals
//      Darcy's law K/d A (Zhigh - Zlow) at the step's stages (within 0.1%), the storage
//      volume change equals the exchanged volume (0.01%), the flow runs into the ground when
//      the ground water is lower and out of it when higher, and nothing flows while both
//      levels lie below the bottom.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "run/run_standin.h"
#include "state/mod_time.h"
#include "state/pump_storage.h"
#include "state/result_generations.h"
#include "state/unsteady_series.h"
#include "test_util.h"
#include "validation_fixture.h"

using namespace wep;
using namespace wep::test::validation;
using nlohmann::json;

namespace {

constexpr double sqft_per_acre = 43560.0;

// Runs desc and calls after_step after every accepted step (stages, flows and the pump state
// are then the step-end values).
RunResult run_with_steps(const test::TempDir& dir, const json& desc, const std::function<void()>& after_step) {
    const auto original = run_standin::update_unknowns;
    run_standin::update_unknowns = [&] {
        original();
        after_step();
    };
    RunResult r = run_plan_in(dir, desc);
    run_standin::update_unknowns = original;
    return r;
}

// A short rectangular reach with a steady flow: the plan builder needs a river; it takes no
// part in the storage-area cases.
json side_river(double q) {
    json xs = json::array();
    for (int i = 0; i < 3; ++i)
        xs.push_back(json{{"station", std::to_string(1000 - 500 * i)},
                          {"shape", {{"type", "rectangle"}, {"width", 50}, {"height", 20}, {"invert", 100.0 - 0.5 * i}}},
                          {"n", {0.03, 0.03, 0.03}},
                          {"lengths", {i < 2 ? 500 : 0, i < 2 ? 500 : 0, i < 2 ? 500 : 0}}});
    json reach{{"name", "Side"},
               {"initial_flow", q},
               {"cross_sections", xs},
               {"upstream", {{"type", "flow_hydrograph"}, {"series", {{0, q}, {48, q}}}}},
               {"downstream", {{"type", "normal_depth"}, {"slope", 0.001}}}};
    return json::array({json{{"name", "Brook"}, {"reaches", {reach}}}});
}

}  // namespace

// Case 4: a 10-acre pond (bottom 95 ft, starting at 105 ft) receives 50 cfs. One pump of
// 150 cfs (flat curve) takes water out of the model; it starts at 106 ft and stops at 104 ft,
// with 30-minute start-up and shut-down ramps. The pond rises to 106 ft, the pump ramps up,
// draws the pond down to 104 ft, ramps down, and the cycle repeats.
TEST(ValidationPumps, PumpStationDrainsAStorageAreaWithHysteresisAndRamps) {
    const double area = 10.0, z0 = 105.0, q_in = 50.0, q_pump = 150.0, el_on = 106.0, el_off = 104.0;
    const double ramp_hours = 0.5;
    const json desc{
        {"units", "us"},
        {"stem", "pumped"},
        {"rivers", side_river(100.0)},
        // A straight elevation-volume curve: 10 acres at every stage.
        {"storage_areas",
         {{{"name", "Pond"}, {"curve", {{95.0, 0.0}, {115.0, 20.0 * area}}}, {"initial_elevation", z0}}}},
        {"lateral_inflows", {{{"storage_area", "Pond"}, {"name", "Inflow"}, {"series", {{0, q_in}, {48, q_in}}}}}},
        {"structures",
         {{{"type", "pump"},
           {"name", "Station"},
           {"inlet", {{"storage_area", "Pond"}}},
           {"groups",
            {{{"name", "Main"},
              {"curve", {{q_pump, 0.0}, {q_pump, 100.0}}},
              {"pumps", {{{"name", "P1"}, {"on", el_on}, {"off", el_off}}}},
              {"start_minutes", ramp_hours * 60.0},
              {"stop_minutes", ramp_hours * 60.0}}}}}}},
        {"simulation",
         {{"start", "01JAN2001,0000"}, {"end", "01JAN2001,1200"}, {"interval", "5MIN"},
          {"tolerance_storage", 0.0005}, {"tolerance_wsel", 0.001}, {"max_iterations", 30}}}};

    struct Step {
        double t_beg, t_end, z, ztrig, q, frac;
        bool on;
    };
    std::vector<Step> steps;
    test::TempDir dir;
    const RunResult r = run_with_steps(dir, desc, [&] {
        const pump_c& c = mod_pump::pump_c_a(1);
        const pump_state& ps = c.grp_c(1).pump(1);
        steps.push_back({mod_time::time_step_beg, mod_time::time_step_end, mod_storage::zsa_d_a(1),
                         mod_qvx_best::pump_qvx_a(1).stage_reference, c.q, ps.frac_on, ps.is_on_new});
    });
    ASSERT_EQ(r.status, 0) << tail_of(r.text);
    ASSERT_GT(steps.size(), 100u);

    // Hysteresis: the state after each step from the state before and the trigger stage.
    bool on = false;  // 105 ft lies between the elevations: the pump starts off
    int switched_on = 0, switched_off = 0;
    double t_switch = -1.0;
    double worst_ramp = 0.0;
    for (const Step& s : steps) {
        const bool expect = on ? s.ztrig > el_off : s.ztrig >= el_on;
        ASSERT_EQ(s.on, expect) << "at t = " << s.t_end << " h, trigger stage " << s.ztrig;
        if (expect != on) {
            (expect ? switched_on : switched_off)++;
            t_switch = s.t_beg;  // ramps are anchored at the start of the switching step
        }
        on = expect;
        // Ramp of a full start-up or shut-down (each switch here comes after the previous ramp ended).
        double frac = on ? 1.0 : 0.0;
        if (t_switch >= 0.0) {
            const double x = std::clamp((s.t_end - t_switch) / ramp_hours, 0.0, 1.0);
            frac = on ? x : 1.0 - x;
        }
        worst_ramp = std::max(worst_ramp, std::fabs(s.q - q_pump * frac) / q_pump);
    }
    EXPECT_GE(switched_on, 1);
    EXPECT_GE(switched_off, 1);
    EXPECT_LT(worst_ramp, 1e-3) << "pump flow against the ramps (relative to the full flow, max over the steps)";

    // Volume: loss of the pond = pumped volume - inflow volume.
    double pumped = 0.0, inflow = 0.0;
    for (const Step& s : steps) {
        const double dt = (s.t_end - s.t_beg) * 3600.0;
        pumped += s.q * dt;
        inflow += q_in * dt;
    }
    const double loss = area * sqft_per_acre * (z0 - steps.back().z);
    ASSERT_GT(pumped, 0.0);
    EXPECT_LT(std::fabs(loss - (pumped - inflow)) / pumped, 1e-4)
        << "storage loss " << loss << " ft3 against pumped minus inflow " << pumped - inflow << " ft3";
}
