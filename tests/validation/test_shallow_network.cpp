// Validation of the unsteady 1D network on shallow water: flood fronts running over a very
// shallow base flow, and floodplains that flood and dry. Plans from the plan builder, run by
// the engine in-process; the stages and flows of every computation point are read after
// every accepted step.
//
// Flood fronts. Trapezoids (bottom 50 ft, 120 ft in the lower reach of the Y; side slopes
// 2:1, n 0.035, walls 15 ft), sections 1000 ft apart, bed slope 0.001, steps of 1 minute,
// 30 s and 10 s. A
// base flow of 9 cfs (0.3 ft deep in a 50 ft channel, at normal depth) rises to 900 cfs
// (100 times) between hours 1 and 4 and stays there: its front runs over the whole reach
// within the 8 hours of the run. Cases: one reach of 21 sections; a Y junction ("Up" and
// "Trib", 11 sections each, 9 cfs each, into "Low", 16 sections) with and without drops of
// 1 ft from the ends of the inflow reaches to the head of "Low"; each at water-surface
// tolerances of 0.1, 0.02 (the plan builder's default) and 0.01 ft. The water runs down the reaches everywhere and all the
// time. Norms: the run finishes; no flow below -1 cfs at any point and step (the front
// reaching a section may not turn its flow back); the run's volume error (its own
// accounting) within 0.05 %; printed beside them the least depth, which the engine keeps at
// least 1.1 tolerances above the invert.
//
// Floodplains. A reach of 11 compound sections 1000 ft apart (channel 100 ft at the bottom,
// 6 ft deep, banks 1:1 on 6 ft; floodplains 400 ft wide on either side, flat at the bank
// elevation, walls 8 ft higher; n 0.035 in the channel, 0.06 on the floodplains), bed slope
// 0.0001, at the plan's default tolerance. The property tables have the plan builder's
// default rows (100 rows over 28 ft, the bank elevation between two of them: the tables'
// overbank area steps up at the bank, and the volume accounting counts that step) or 100
// rows over 30 ft (a row at the bank). Cases: a tide of 3 ft (range) with a period of 12.4 h
// at the downstream end, 0.5 ft above the banks on average, so that the floodplains flood
// and dry along the reach, with 50 cfs from upstream, over 14 hours, on either rows; the
// same tide 2.5 ft below the banks (in bank); a sharp flood onto the floodplains: 200 ->
// 6000 cfs in an hour and back over two more, normal depth at the end, over 10 hours; the
// tide over the floodplains at tolerances of 0.1 and 0.2 ft too. Norm: volume error within
// 0.05 %, within 0.001 % where the floodplains flood.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "run/volume_accounting.h"
#include "state/mod_data.h"
#include "state/network_unknowns.h"
#include "state/shared_blocks.h"
#include "state/topology.h"
#include "state/xs_tables.h"
#include "test_util.h"
#include "validation/validation_fixture.h"

namespace wep {
namespace {

using nlohmann::json;
using test::validation::Channel;

// Trapezoid sections of a reach, 1000 ft apart, the first at invert_first.
json trapezoids(const Channel& c, double invert_first, int count, double station_first) {
    json xs = json::array();
    for (int i = 0; i < count; ++i) {
        const double len = i + 1 < count ? 1000.0 : 0.0;
        xs.push_back(json{{"station", std::to_string(std::lround(station_first - 1000.0 * i))},
                          {"shape", {{"type", "trapezoid"}, {"bottom_width", c.b}, {"side_slope", c.z}, {"height", 15.0},
                                     {"invert", invert_first - 1.0 * i}}},
                          {"n", {c.n, c.n, c.n}},
                          {"lengths", {len, len, len}}});
    }
    return xs;
}

json reach(const std::string& name, json xs, json up, json down, double q0) {
    return json{{"name", name}, {"initial_flow", q0}, {"cross_sections", std::move(xs)}, {"upstream", std::move(up)},
                {"downstream", std::move(down)}};
}

json hydrograph(std::vector<std::pair<double, double>> pts) {
    json s = json::array();
    for (const auto& [t, q] : pts) s.push_back({t, q});
    return json{{"type", "flow_hydrograph"}, {"series", s}};
}

json normal_end(double slope) { return json{{"type", "normal_depth"}, {"slope", slope}}; }
json junction_end() { return json{{"type", "junction"}, {"name", "J"}}; }

constexpr double base_flow = 9.0;    // cfs, 0.3 ft deep in the 50 ft channel
constexpr double front_flow = 900.0;  // cfs
const Channel ch50{50.0, 2.0, 0.035}, ch120{120.0, 2.0, 0.035};

json front() { return hydrograph({{0, base_flow}, {1, base_flow}, {4, front_flow}, {8, front_flow}}); }

json simulation(const std::string& end, double tolerance, const std::string& interval = "1MIN") {
    json s{{"start", "01MAR2001,0000"}, {"end", end}, {"interval", interval}};
    if (tolerance > 0.0) s["tolerance_wsel"] = tolerance;
    return s;
}

json front_one_reach(double tol, const std::string& interval) {
    json rivers = json::array();
    rivers.push_back({{"name", "Main"}, {"reaches", {reach("R", trapezoids(ch50, 120.0, 21, 21000), front(), normal_end(0.001), base_flow)}}});
    return json{{"rivers", rivers}, {"simulation", simulation("01MAR2001,0800", tol, interval)}};
}

// The Y: Up and Trib end 100 + drop above Low's head (Low's first invert 99 - 0.1 for the
// junction's 100 ft).
json front_y(double drop, double tol, const std::string& interval) {
    const double low_head = 99.9, inflow_end = low_head + drop + 0.1;
    const json up = reach("Up", trapezoids(ch50, inflow_end + 10.0, 11, 27000), front(), junction_end(), base_flow);
    const json trib = reach("Trib", trapezoids(ch50, inflow_end + 10.0, 11, 11000), front(), junction_end(), base_flow);
    const json low = reach("Low", trapezoids(ch120, low_head, 16, 16000), junction_end(), normal_end(0.001), 2 * base_flow);
    json rivers = json::array();
    rivers.push_back({{"name", "Main"}, {"reaches", {up, low}}});
    rivers.push_back({{"name", "Trib"}, {"reaches", {trib}}});
    json junctions = json::array();
    junctions.push_back({{"name", "J"}, {"length", 100}});
    return json{{"rivers", rivers}, {"junctions", junctions}, {"simulation", simulation("01MAR2001,0800", tol, interval)}};
}

// Compound sections of a reach at bed slope 0.0001 (module comment).
json compound_sections(int count, double station_first) {
    json xs = json::array();
    for (int i = 0; i < count; ++i) {
        const double z = 100.0 - 0.1 * i;
        const double len = i + 1 < count ? 1000.0 : 0.0;
        json pts = json::array();
        for (const auto& p : std::vector<std::pair<double, double>>{
                 {0, 14}, {10, 6}, {410, 6}, {416, 0}, {516, 0}, {522, 6}, {922, 6}, {932, 14}})
            pts.push_back({p.first, z + p.second});
        xs.push_back(json{{"station", std::to_string(std::lround(station_first - 1000.0 * i))},
                          {"points", pts},
                          {"banks", {410, 522}},
                          {"n", {0.06, 0.035, 0.06}},
                          {"lengths", {len, len, len}}});
    }
    return xs;
}

constexpr double bank_last = 99.0 + 6.0;  // bank elevation at the last section (ft)

// One river of the compound reach with its upstream and downstream ends, over the window
// to `end`, the tables' rows placed as the module comment says.
json compound_plan(json up, json down, double q0, const std::string& end, bool row_at_bank, double tolerance = 0.0) {
    json rivers = json::array();
    rivers.push_back({{"name", "Main"}, {"reaches", {reach("R", compound_sections(11, 11000), std::move(up), std::move(down), q0)}}});
    json plan{{"rivers", rivers}, {"simulation", simulation(end, tolerance)}};
    if (row_at_bank) plan["table"] = {{"height", 30}};
    return plan;
}

json tide_plan(double mean_above_bank, bool row_at_bank, double tolerance = 0.0) {
    json tide = json::array();
    for (int k = 0; k <= 14 * 4; ++k) {
        const double t = 0.25 * k;
        tide.push_back({t, bank_last + mean_above_bank + 1.5 * std::sin(2.0 * M_PI * t / 12.4)});
    }
    return compound_plan(hydrograph({{0.0, 50.0}, {14.0, 50.0}}), json{{"type", "stage_hydrograph"}, {"series", tide}}, 50.0,
                         "01MAR2001,1400", row_at_bank, tolerance);
}

json floodplain_flood() {
    return compound_plan(hydrograph({{0.0, 200.0}, {1.0, 200.0}, {2.0, 6000.0}, {4.0, 200.0}, {10.0, 200.0}}), normal_end(0.0001),
                         200.0, "01MAR2001,1000", false);
}

struct ShallowCase {
    std::string name;
    json plan;
    bool check_flow = false;    // the water runs down everywhere: no flow below -1 cfs
    bool check_volume = true;   // the volume error within volume_norm
    double volume_norm = 0.05;  // %
};

struct Figures {
    double least_flow = 1e30;   // cfs
    double least_depth = 1e30;  // ft
    double highest_above_bank = -1e30;
};

class ShallowNetwork : public ::testing::TestWithParam<ShallowCase> {};

TEST_P(ShallowNetwork, KeepsItsFlowsRunningDownAndItsWater) {
    const ShallowCase& c = GetParam();
    Figures f;
    test::TempDir dir;
    const test::validation::RunResult r = test::validation::run_with_steps(dir, c.plan, [&] {
        for (int32_t k = 1; k <= mod_cbnd::noded(mod_cbnd::nrch); ++k) {
            const cvar_xs& t = mod_data::cvar_xs_a(k);
            f.least_flow = std::min(f.least_flow, static_cast<double>(mod_ccomp::q(k)));
            f.least_depth = std::min(f.least_depth, static_cast<double>(mod_ccomp::z(k) - t.z_min));
            f.highest_above_bank = std::max(f.highest_above_bank, static_cast<double>(mod_ccomp::z(k) - t.elv));
        }
    });
    ASSERT_EQ(r.status, 0) << test::validation::tail_of(r.text);
    EXPECT_FALSE(mod_misc::is_unstable) << test::validation::tail_of(r.text);
    std::printf("%-26s least flow %8.2f cfs, least depth %.3f ft, highest %+.2f ft above the banks, volume error %.5f %%\n",
                c.name.c_str(), f.least_flow, f.least_depth, f.highest_above_bank, static_cast<double>(vol_act::last.errpct));
    if (c.check_flow) {
        EXPECT_GT(f.least_flow, -1.0);
    }
    if (c.check_volume) {
        EXPECT_LT(std::fabs(vol_act::last.errpct), c.volume_norm);
    }
}

std::vector<ShallowCase> shallow_cases() {
    std::vector<ShallowCase> v;
    // At a tolerance of 0.1 ft, a third of the base flow's depth, stage changes within the
    // tolerance left the depths ahead of the front wrong by their own size: they sank to the
    // 0.11 ft floor the step end keeps above the invert (above the drop ends' 0.1 ft
    // critical depth), the flow ahead of the front turned back (-1.6 cfs in the one reach)
    // and the floor's raises made water (0.089 % at the Y, 0.347 % with the drops). The
    // iterations now settle a shallow point to a twentieth of its depth.
    // The same fronts at 30 s and 10 s steps (10 s: 2,880 steps a row): the falls ahead of the
    // front over a step are as short as the step, and were held to a twentieth of the depth
    // before they counted (the front went unmarked, flows down to -4.4 cfs at 30 s, -413 cfs at
    // 10 s); a short step whose first iteration's changes fall within the tolerances stopped
    // there, before the marks were tested on its change; and the last point of a reach (the
    // inflow reaches' ends at the Y) was never tested, and fell to its floor ahead of the front
    // arriving at the junction (-7.8 cfs in the Y without drops at 10 s and 0.1 ft).
    for (const char* step : {"1MIN", "30SEC", "10SEC"})
        for (double tol : {0.1, 0.02, 0.01}) {
            char name[64];
            std::snprintf(name, sizeof name, "front_reach_tol_%g_%s", tol, step);
            v.push_back({name, front_one_reach(tol, step), true, true});
            for (double drop : {0.0, 1.0}) {
                std::snprintf(name, sizeof name, "front_Y_drop_%gft_tol_%g_%s", drop, tol, step);
                v.push_back({name, front_y(drop, tol, step), true, true});
            }
        }
    // Where the floodplains flood and dry the rows take in, from step to step, what they let
    // through beyond the water the accounting counts: the books close to round-off (0.001 %;
    // a misbooking of the order of the norm shows); in bank the rows are the linearised ones.
    v.push_back({"tide_over_floodplains", tide_plan(0.5, false), false, true, 0.001});
    v.push_back({"tide_over_floodplains_row_at_bank", tide_plan(0.5, true), false, true, 0.001});
    // At a tolerance of 0.1 ft nearly every step stops after its first solution, whose rows took
    // the stages of the step's start: a stage that crossed the bank over such a step was never
    // seen crossing by an assembly, and the books never took the tables' step of the areas
    // there (4.0 % lost). Such a crossing is now found at the step's end.
    for (double tol : {0.1, 0.2})
        v.push_back({"tide_over_floodplains_tol_" + std::to_string(tol).substr(0, 3), tide_plan(0.5, false, tol), false, true,
                     0.001});
    v.push_back({"tide_in_bank", tide_plan(-2.5, false), false, true});
    v.push_back({"flood_onto_floodplains", floodplain_flood(), false, true, 0.001});
    return v;
}

std::string case_name(const ::testing::TestParamInfo<ShallowCase>& i) {
    std::string n = i.param.name;
    for (char& ch : n)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return n;
}

INSTANTIATE_TEST_SUITE_P(Table, ShallowNetwork, ::testing::ValuesIn(shallow_cases()), case_name);

}  // namespace
}  // namespace wep
