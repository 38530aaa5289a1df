// End-to-end validation of pump stations and groundwater exchange. Each case builds a plan
// with the plan builder, runs it through the program's run sequence and compares what the run
// computed with an independent solution:
//   4. pump station draining a storage area fed by a constant inflow: at every step the pump
//      is on exactly when the hysteresis rule says so (on at a trigger stage at or above the on
//      elevation, off at or below the off elevation, unchanged in between), its flow follows
//      the straight start-up and shut-down ramps from the step that switched it (within 0.1%
//      of the pump's full flow), and the storage area's volume loss equals inflow minus pumped
//      volume over the run (within 0.01% of the pumped volume);
//      a station taking a fixed flow from a reach section into a pond: the reach below carries
//      the rest (0.5%), the pond gains the pumped volume (0.1%);
//   5. groundwater exchange of a storage area: at every step the exchange the run books equals
//      Darcy's law K/d A (Zhigh - Zlow) at the step's stages (within 0.1%), the storage
//      volume change equals the exchanged volume (0.01%), the flow runs into the ground when
//      the ground water is lower and out of it when higher, and nothing flows while both
//      levels lie below the bottom; the run's volume accounting books the exchanged volume
//      once (0.1% of the volume moved) and closes its balance (0.01%); a reach stretch linked
//      to ground water far below loses by segment 0.5 dx k (D1 T1 + D2 T2) at its computed
//      depths (1%) and carries inflow less the losses (0.5% of the losses).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "state/mod_time.h"
#include "state/network_unknowns.h"
#include "state/pump_storage.h"
#include "state/result_generations.h"
#include "state/unsteady_series.h"
#include "test_util.h"
#include "validation_fixture.h"

using namespace wep;
using namespace wep::test::validation;
using nlohmann::json;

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

// Case 5: pond A (10 acres at every stage, bottom 95 ft, starting at 105 ft) sits on a seepage
// layer 10 ft thick of conductivity 0.5 ft/h. The ground water stands at 100 ft for 5 hours
// (water seeps out of the pond), rises to 110 ft by hour 7 and stays there (water seeps in).
// Pond B (same curve) is dry at its bottom of 95 ft over ground water at 93-94 ft: no flow.
TEST(ValidationGroundwater, StorageAreaExchangeFollowsDarcyBothWaysAndNothingWhenDry) {
    const double area = 10.0, bottom = 95.0, thick = 10.0, cond = 0.5, za0 = 105.0;
    const json curve = {{bottom, 0.0}, {bottom + 20.0, 20.0 * area}};
    const json ground_a = {{0, 100.0}, {5, 100.0}, {7, 110.0}, {12, 110.0}};
    const json desc{
        {"units", "us"},
        {"stem", "seepage"},
        {"rivers", side_river(100.0)},
        {"storage_areas",
         {{{"name", "A"}, {"curve", curve}, {"initial_elevation", za0}},
          {{"name", "B"}, {"curve", curve}, {"initial_elevation", bottom}}}},
        {"groundwater",
         {{{"storage_area", "A"}, {"seepage_length", thick}, {"conductivity", cond}, {"series", ground_a}},
          {{"storage_area", "B"}, {"seepage_length", thick}, {"conductivity", cond}, {"series", {{0, 93.0}, {12, 94.0}}}}}},
        {"simulation",
         {{"start", "01JAN2001,0000"}, {"end", "01JAN2001,1200"}, {"interval", "5MIN"},
          {"tolerance_storage", 0.0005}, {"tolerance_wsel", 0.001}, {"max_iterations", 30}}}};

    // Independent ground-water stage of pond A at time t (hours), from the series above.
    auto ground_at = [](double t) {
        if (t <= 5.0) return 100.0;
        if (t >= 7.0) return 110.0;
        return 100.0 + 10.0 * (t - 5.0) / 2.0;
    };
    // Darcy flow through the layer, positive out of the pond (cfs).
    auto darcy = [&](double s, double g) {
        if (bottom >= g && bottom >= s) return 0.0;
        const double zlow = std::max(std::min(s, g), bottom - thick);
        const double zhigh = std::max({s, g, bottom});
        const double q = cond / 3600.0 / thick * area * sqft_per_acre * (zhigh - zlow);
        return g > s ? -q : q;
    };

    struct Step {
        double t_beg, t_end, za_old, za, zb, s, q, qb;
    };
    std::vector<Step> steps;
    double za_prev = za0;
    test::TempDir dir;
    const RunResult r = run_with_steps(dir, desc, [&] {
        const gw_qvx& la = mod_qvx_best::gw_qvx_a(1);
        const gw_qvx& lb = mod_qvx_best::gw_qvx_a(2);
        steps.push_back({mod_time::time_step_beg, mod_time::time_step_end, za_prev, mod_storage::zsa(1),
                         mod_storage::zsa(2), la.stage_river, la.flow_total, lb.flow_total});
        za_prev = mod_storage::zsa(1);
    });
    ASSERT_EQ(r.status, 0) << tail_of(r.text);
    ASSERT_GT(steps.size(), 100u);

    double worst_darcy = 0.0, exchanged = 0.0, exchanged_abs = 0.0;
    int out_of_pond = 0, into_pond = 0;
    for (const Step& s : steps) {
        const double g = ground_at(s.t_end);
        const double q = darcy(s.s, g);
        worst_darcy = std::max(worst_darcy, std::fabs(s.q - q) / std::max(std::fabs(q), 1.0));
        if (q > 1.0) {
            ++out_of_pond;
            EXPECT_GT(s.q, 0.0) << "at t = " << s.t_end;
        }
        if (q < -1.0) {
            ++into_pond;
            EXPECT_LT(s.q, 0.0) << "at t = " << s.t_end;
        }
        // The exchange is taken at the stage between the step's two stages.
        EXPECT_GE(s.s, std::min(s.za_old, s.za) - 1e-3);
        EXPECT_LE(s.s, std::max(s.za_old, s.za) + 1e-3);
        const double dt = (s.t_end - s.t_beg) * 3600.0;
        exchanged += s.q * dt;
        exchanged_abs += std::fabs(s.q) * dt;
        // Pond B: dry over dry ground, nothing moves.
        EXPECT_EQ(s.qb, 0.0) << "at t = " << s.t_end;
        EXPECT_NEAR(s.zb, bottom, 1e-4);
    }
    EXPECT_GT(out_of_pond, 10);
    EXPECT_GT(into_pond, 10);
    EXPECT_LT(worst_darcy, 1e-3) << "exchange against Darcy's law (relative, max over the steps)";
    const double loss = area * sqft_per_acre * (za0 - steps.back().za);
    EXPECT_LT(std::fabs(loss - exchanged) / exchanged_abs, 1e-4)
        << "volume lost by the pond " << loss << " ft3 against the exchanged volume " << exchanged << " ft3";

    // The run's volume accounting books the exchanged volume once (net gain of the model, so
    // minus the outflow), within 0.1% of the volume moved, and its balance closes: the error
    // stays below 0.01% of the volume moved.
    const std::string summary = "/Results/Unsteady/Summary";
    const double booked = h5_attr_float(r.hdf_path, summary, "Vol Accounting Groundwater");
    const double moved_af = exchanged_abs / sqft_per_acre;
    EXPECT_LT(std::fabs(booked - (-exchanged / sqft_per_acre)) / moved_af, 1e-3)
        << "groundwater volume of the run " << booked << " acre-ft against the exchanged "
        << -exchanged / sqft_per_acre << " acre-ft";
    const double error = h5_attr_float(r.hdf_path, summary, "Vol Accounting Error");
    EXPECT_LT(std::fabs(error) / moved_af, 1e-4) << "volume error " << error << " acre-ft of " << moved_af << " moved";
}

// Case 5, reach link: 100 cfs in a 50 ft rectangular channel (n 0.03, slope 0.001) loses water
// through a 10 ft layer of conductivity 1 ft/h between stations 2500 and 500 into ground water
// far below (raised to the layer's bottom, so every head is the hydraulic depth). At the
// steady end of the run each segment loses 0.5 dx k (D1 T1 + D2 T2) at the computed depths
// (within 1%), and the flow leaving the reach is the inflow less the losses (within 0.5% of
// the total loss).
TEST(ValidationGroundwater, ReachSegmentsLoseWaterByDarcysLawAndConserveIt) {
    const Channel ch{50.0, 0.0, 0.03};
    const double q = 100.0, slope = 0.001, spacing = 500.0, invert_up = 100.0, thick = 10.0, cond = 1.0;
    const int count = 6;
    const json reach{{"name", "Main"},
                     {"initial_flow", q},
                     {"cross_sections", prismatic_sections(ch, count, spacing, invert_up, slope, 20.0)},
                     {"upstream", {{"type", "flow_hydrograph"}, {"series", {{0, q}, {24, q}}}}},
                     {"downstream", {{"type", "normal_depth"}, {"slope", slope}}}};
    const json desc{
        {"units", "us"},
        {"stem", "losing"},
        {"rivers", json::array({json{{"name", "Brook"}, {"reaches", {reach}}}})},
        {"groundwater",
         {{{"river", "Brook"}, {"reach", "Main"}, {"station", "2500"}, {"to_station", "500"},
           {"seepage_length", thick}, {"conductivity", cond}, {"series", {{0, 50.0}, {24, 50.0}}}}}},
        {"simulation", {{"start", "01JAN2001,0000"}, {"end", "01JAN2001,1200"}, {"interval", "5MIN"}}}};
    test::TempDir dir;
    const RunResult r = run_plan_in(dir, desc);
    ASSERT_EQ(r.status, 0) << tail_of(r.text);

    const double k = cond / 3600.0 / thick;
    const gw_qvx& link = mod_qvx_best::gw_qvx_a(1);
    double total = 0.0, worst = 0.0;
    for (int e = 1; e <= 4; ++e) {  // segments 1-2 .. 4-5 (the link ends at the fifth section)
        const double d1 = (mod_ccomp::z(e) - (invert_up - slope * spacing * (e - 1)));
        const double d2 = (mod_ccomp::z(e + 1) - (invert_up - slope * spacing * e));
        const double t = ch.b;
        const double h1 = ch.area(d1) / (t + 0.001), h2 = ch.area(d2) / (t + 0.001);
        const double expect = 0.5 * spacing * k * (h1 * t + h2 * t);
        worst = std::max(worst, std::fabs(link.flow_xs_a(e) - expect) / expect);
        total += link.flow_xs_a(e);
    }
    EXPECT_LT(worst, 0.01) << "segment losses against Darcy's law at the computed depths (relative, max)";
    ASSERT_GT(total, 1.0);
    EXPECT_LT(std::fabs((mod_ccomp::q(1) - mod_ccomp::q(count)) - total) / total, 5e-3)
        << "inflow " << mod_ccomp::q(1) << " outflow " << mod_ccomp::q(count) << " losses " << total;
}

// Case 4, reach inlet: a station that always runs (on elevation far below the river) takes
// 30 cfs from the middle section of a 100 cfs reach into a pond. At the steady end of the run
// the sections below the inlet carry 70 cfs (0.5%), those above 100 cfs, and the pond has
// gained the pumped volume (0.1%).
TEST(ValidationPumps, PumpStationMovesFlowFromAReachIntoAStorageArea) {
    const Channel ch{50.0, 0.0, 0.03};
    const double q = 100.0, q_pump = 30.0, slope = 0.001, spacing = 500.0, area = 10.0, z0 = 90.0;
    const int count = 6;
    const json reach{{"name", "Main"},
                     {"initial_flow", q},
                     {"cross_sections", prismatic_sections(ch, count, spacing, 100.0, slope, 20.0)},
                     {"upstream", {{"type", "flow_hydrograph"}, {"series", {{0, q}, {24, q}}}}},
                     {"downstream", {{"type", "normal_depth"}, {"slope", slope}}}};
    const json desc{
        {"units", "us"},
        {"stem", "intake"},
        {"rivers", json::array({json{{"name", "Brook"}, {"reaches", {reach}}}})},
        {"storage_areas", {{{"name", "Pond"}, {"curve", {{80.0, 0.0}, {120.0, 40.0 * area}}}, {"initial_elevation", z0}}}},
        {"structures",
         {{{"type", "pump"},
           {"name", "Intake"},
           {"inlet", {{"river", "Brook"}, {"reach", "Main"}, {"station", "1500"}}},
           {"outlet", {{"storage_area", "Pond"}}},
           {"groups",
            {{{"name", "Main"},
              {"curve", {{q_pump, 0.0}, {q_pump, 100.0}}},
              {"pumps", {{{"name", "P1"}, {"on", 60.0}, {"off", 50.0}}}}}}}}}},
        {"simulation", {{"start", "01JAN2001,0000"}, {"end", "01JAN2001,1200"}, {"interval", "5MIN"}}}};
    double pumped = 0.0;
    test::TempDir dir;
    const RunResult r = run_with_steps(dir, desc, [&] {
        pumped += mod_pump::pump_c_a(1).q * (mod_time::time_step_end - mod_time::time_step_beg) * 3600.0;
    });
    ASSERT_EQ(r.status, 0) << tail_of(r.text);
    EXPECT_NEAR(mod_pump::pump_c_a(1).q, q_pump, 1e-3);
    // Station 1500 is the third section: its segment (3-4) loses the pumped flow.
    for (int i = 1; i <= count; ++i) {
        const double expect = i <= 3 ? q : q - q_pump;
        EXPECT_LT(std::fabs(mod_ccomp::q(i) - expect) / expect, 5e-3) << "section " << i << ": " << mod_ccomp::q(i);
    }
    const double gain = area * sqft_per_acre * (mod_storage::zsa(1) - z0);
    ASSERT_GT(pumped, 0.0);
    EXPECT_LT(std::fabs(gain - pumped) / pumped, 1e-3) << "pond gain " << gain << " ft3, pumped " << pumped << " ft3";
}
