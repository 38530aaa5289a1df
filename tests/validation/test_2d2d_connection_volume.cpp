// End-to-end volume checks of connections between two 2D flow areas that could draw more water
// out of the cells behind their headwater line within one step than those cells hold: the basins
// "West" (10 ft of water) and "East" (1 ft) of q2d_basins.h, flat ground at 0 ft, joined by
// "Link" along three faces of each facing perimeter (300 ft side lines), 1-minute steps.
//   a. a weir of 300 ft whose crest lies at or just above the ground: its free flow
//      (2.6 * 300 * 10^1.5 = 24700 cfs at the start) empties West's three boundary cells
//      (3e5 ft3) many times over within one step;
//   b. a flow series that asks West for more water than West holds.
// Each step's draw from the cells behind a side line is bounded by the water those cells and
// the cells beside them hold at the step's start (each cell beside the line counted once,
// shared by the line's cells it touches): West's line cells (column 9, rows 1-3) and the five
// beside them (column 8, rows 1-3; column 9, rows 0 and 4) hold 8 x 1e5 ft3, so the first
// step's flow is 8e5 ft3 / 60 s = 13,333 cfs for every crest of a. (Before the bound the first
// step asked West for 1.5e6 ft3, East's flow back in the second step emptied East several
// times over and the solve made the water up.)
// Norms: the run ends with status 0; the first step's flow is the bound within 1e-5 of it;
// the two areas together keep the starting 5.5e6 ft3 within 1e-6 of it (nothing created,
// nothing lost); the run's volume accounting error below 0.01 %; East's gain equals West's
// loss within 1e-5 of it and equals the areas' own lateral counts (West's outflow, East's
// inflow) within 1e-5.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include <nlohmann/json.hpp>

#include "coupling/q2d_run.h"
#include "q2d_basins.h"
#include "run/volume_accounting.h"
#include "state/result_generations.h"
#include "validation_fixture.h"

using namespace wep;
using namespace wep::test::validation;
using namespace wep::test::q2d_basins;
using nlohmann::json;

namespace {

json long_side_plan(double crest, const std::string& end) {
    json d = plan(10.0, 1.0, crest, false, end);
    json& s = d["structures"][0];
    s["weir"]["crest"] = {{0, crest}, {300.0, crest}};
    s["headwater_2d"] = {{"from", {1000, 100}}, {"to", {1000, 400}}};
    s["tailwater_2d"] = {{"from", {1100, 400}}, {"to", {1100, 100}}};
    return d;
}

struct Outcome {
    double v_west = 0.0, v_east = 0.0, out_west = 0.0, in_east = 0.0, errpct = 0.0;
    double q_first = 0.0;  // the connection's flow in the first step (cfs)
};

Outcome run_case(const json& d, const std::string& text_check) {
    Outcome o;
    Areas2D areas;
    TempDir dir;
    bool is_first = true;
    const RunResult r = run_with_steps(dir, d, [&] {
        if (is_first) o.q_first = mod_qvx_best::l_weir_qvx_best_a(1).flow_total;
        is_first = false;
    }, &areas);
    EXPECT_EQ(r.status, 0) << tail_of(r.text);
    EXPECT_EQ(r.text.find("Terminated"), std::string::npos) << text_check << "\n" << tail_of(r.text);
    q2d_run* run = areas.get();
    if (run == nullptr) {
        ADD_FAILURE() << "no 2D areas";
        return o;
    }
    o.v_west = volume(*run, 1);
    o.v_east = volume(*run, 2);
    o.out_west = run->states(1).vol_reach_out - run->states(1).vol_reach_in;
    o.in_east = run->states(2).vol_reach_in - run->states(2).vol_reach_out;
    o.errpct = vol_act::last.errpct;
    return o;
}

void check_volumes(const Outcome& o, double min_moved) {
    const double v0_w = 10.0 * 5.0e5, v0_e = 1.0 * 5.0e5;
    const double lost = v0_w - o.v_west, gained = o.v_east - v0_e;
    EXPECT_GT(lost, min_moved) << "West's loss";
    EXPECT_LT(std::fabs(o.v_west + o.v_east - v0_w - v0_e), 1e-6 * (v0_w + v0_e))
        << "the two areas hold " << o.v_west + o.v_east;
    EXPECT_LT(std::fabs(gained - lost), 1e-5 * lost) << "East's gain " << gained << " against West's loss " << lost;
    EXPECT_LT(std::fabs(o.out_west - lost), 1e-5 * lost) << "West's outflow count " << o.out_west;
    EXPECT_LT(std::fabs(o.in_east - gained), 1e-5 * lost) << "East's inflow count " << o.in_east;
    EXPECT_LT(std::fabs(o.errpct), 0.01) << "the run's volume accounting error (%)";
    std::printf("moved %.6e ft3, areas hold %.9e ft3, West count %.6e, East count %.6e, run error %.2e %%\n", lost,
                o.v_west + o.v_east, o.out_west, o.in_east, o.errpct);
}

}  // namespace

// a. Crests at the ground and up to 2 ft above it: the weir's flow, limited to what West's
// cells behind the line hold, moves the water without creating or losing any; at the ground
// also with West in three time slices, with both areas on the momentum equations and with the
// 1D/2D re-iteration (whose repeated steps evaluate the weir at the solved stages: its first
// step's flow is not the bound).
TEST(Validation2d2dConnectionVolume, WeirNearTheGroundKeepsTheVolume) {
    struct Case {
        const char* what;
        double crest;
        void (*edit)(json&);
        bool is_first_bound;  // the first step's flow is the bound
    } cases[] = {
        {"crest at the ground", 0.0, [](json&) {}, true},
        {"crest 0.01 ft up", 0.01, [](json&) {}, true},
        {"crest 0.5 ft up", 0.5, [](json&) {}, true},
        {"crest 1 ft up", 1.0, [](json&) {}, true},
        {"crest 2 ft up", 2.0, [](json&) {}, true},
        {"West in three time slices", 0.0,
         [](json& d) { d["storage_areas"][0]["area_2d"]["parameters"]["time_slices"] = 3; }, true},
        {"both areas on the momentum equations", 0.0,
         [](json& d) {
             for (json& a : d["storage_areas"]) a["area_2d"]["parameters"]["equation_set"] = "Momentum";
         },
         true},
        {"with the 1D/2D re-iteration", 0.0, [](json& d) { d["settings_2d"]["max_iterations_1d2d"] = 5; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        json d = long_side_plan(c.crest, "01JAN2000,0010");
        c.edit(d);
        const Outcome o = run_case(d, c.what);
        if (c.is_first_bound) {
            EXPECT_NEAR(o.q_first, 8.0e5 / 60.0, 1e-5 * 8.0e5 / 60.0) << "the first step's flow";
        }
        check_volumes(o, 1.0e5);
    }
}

// b. A flow series of 5000 cfs from West for 10 minutes asks for 3e6 ft3 while the cells behind
// West's line give their water at the rate the area brings it: the series is limited by the
// water there, and what it moves arrives in East. The series enters at the line's first
// segment, whose cell (column 9, row 1) and the two beside it off the line hold 3 x 1e4 ft3
// with West at 1 ft: the first step's flow is 3e4 ft3 / 60 s = 500 cfs.
TEST(Validation2d2dConnectionVolume, FlowSeriesLimitedByTheWaterThere) {
    json d = long_side_plan(30.0, "01JAN2000,0010");
    d["storage_areas"][0]["initial_elevation"] = 1.0;
    json& s = d["structures"][0];
    s["flow_series"] = {{0.0, 5000.0}, {1.0, 5000.0}};
    const Outcome o = run_case(d, "flow series");
    EXPECT_NEAR(o.q_first, 500.0, 1e-5 * 500.0) << "the first step's flow";
    const double v0_w = 1.0 * 5.0e5, v0_e = 1.0 * 5.0e5;
    const double lost = v0_w - o.v_west, gained = o.v_east - v0_e;
    EXPECT_GT(lost, 1.0e4);
    EXPECT_LT(std::fabs(o.v_west + o.v_east - v0_w - v0_e), 1e-6 * (v0_w + v0_e))
        << "the two areas hold " << o.v_west + o.v_east;
    EXPECT_LT(std::fabs(gained - lost), 1e-5 * lost);
    EXPECT_LT(std::fabs(o.out_west - lost), 1e-5 * lost) << "West's outflow count " << o.out_west;
    EXPECT_LT(std::fabs(o.in_east - gained), 1e-5 * lost) << "East's inflow count " << o.in_east;
    EXPECT_LT(std::fabs(o.errpct), 0.01) << "the run's volume accounting error (%)";
    std::printf("series moved %.6e ft3 (West holds %.6e), run error %.2e %%\n", lost, o.v_west, o.errpct);
}
