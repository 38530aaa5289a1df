// End-to-end validation of a connection between a storage area and a 2D flow area, computed as a
// lateral structure of the network: "Pond", a storage area of 25 acres (constant area), joined
// by a weir (crest 100 ft long at 105 ft, C 2.6) to "Basin", a closed 2D area of 1000 x 500 ft
// in 100 ft cells on flat ground at 100 ft, through the face of the basin's west side between
// y = 200 and y = 300 (the connection's tailwater line). The weir takes its headwater from the
// storage area's stage and its tailwater from the cell behind the face; its flow leaves the
// storage area's row of the network and enters the basin's boundary cell. Built by the plan
// builder and run through the program's run sequence, in both directions: the pond above the
// basin, and the basin above the pond; and the same with the connection turned round, from
// the basin (its line the headwater's) into the pond (its tailwater), where the weir takes its
// headwater from the cell and its flow leaves the basin's boundary cell and enters the pond's
// row.
//   a. the two levels equalise: at the end the pond's stage and the basin's level (its volume
//      over its area, on its flat ground) agree within 0.01 ft, and both equal the common
//      level of the two volumes, (A_p z_p + A_b z_b) / (A_p + A_b), within 0.01 ft;
//   b. volume: the water the pond (from its own curve) and the basin (its cell volumes) hold
//      together is kept within 0.01 % of it; the basin's gain equals the time integral of the
//      structure's flow within 0.01 %, and so do the basin's lateral counts; the pond's loss
//      equals that integral within 0.1 % (the network's storage tolerance of 1e-5 ft over the
//      pond's 25 acres is some ft3 a step, which the flow of the step does not see);
//   c. past the first 5 minutes the flow runs from the higher side to the lower (back flows
//      below 1 % of the largest flow). In the first steps the cell behind the face takes or
//      gives the whole flow alone before the area spreads it, and with the basin above the
//      pond the flow of the second step turns back for that one step.
// The basin spilling into the pond (the connection from the 2D area into the storage area, its
// headwater line on the basin's west side): see BasinSpillsOverTheWeirIntoThePond; a breach
// of the connection, either way round: see BreachOfTheConnectionGrowsAndPassesTheWater.
// The connection's gate, culvert, outlet rating curve and flow series, either way round: see
// OpeningsOfTheConnection. A gate that empties the cell behind its line within one step: see
// GateThatEmptiesTheCellBehindItsLineKeepsTheVolume.
// Bad input: a breach between two 2D areas that starts as a pipe, which is not built, stops the run at job start
// naming what is missing; so does the connection given in the table file as a spillway between
// storage areas (kind 8), naming the record and what it should be.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>

#include "coupling/q2d_links.h"
#include "coupling/q2d_run.h"
#include "input/table_file_walk.h"
#include "run/volume_accounting.h"
#include "solver/q2d_region.h"
#include "state/gates_breaches.h"
#include "state/mod_data.h"
#include "state/mod_time.h"
#include "state/network_unknowns.h"
#include "state/pump_storage.h"
#include "state/result_generations.h"
#include "state/topology.h"
#include "lateral_coefficient.h"
#include "test_util.h"
#include "validation/child_run.h"
#include "validation/q2d_basins.h"
#include "validation_fixture.h"

using namespace wep;
using namespace wep::test::validation;
using nlohmann::json;

namespace {

constexpr double pond_acres = 25.0, pond_bottom = 95.0, basin_ground = 100.0, basin_area = 1000.0 * 500.0;

json pond_basin_plan(double pond0, double basin0, const json& extra_params = json::object()) {
    json params{{"ws_tolerance", 0.001}, {"volume_tolerance", 0.001}};
    params.update(extra_params);
    const json link{{"type", "connection"},
                    {"name", "Link"},
                    {"from", "Pond"},
                    {"to", "Basin"},
                    {"weir", {{"coefficient", 2.6}, {"crest", {{0, 105.0}, {100, 105.0}}}}},
                    {"tailwater_2d", {{"from", {0, 300}}, {"to", {0, 200}}}}};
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
    return json{{"units", "us"},
                {"stem", "pondbasin"},
                {"rivers", side_river(10.0)},
                {"storage_areas", json::array({pond, basin})},
                {"structures", json::array({link})},
                {"settings_2d", {{"cores", 1}}},
                {"simulation",
                 {{"start", "01JAN2000,0000"}, {"end", "01JAN2000,0300"}, {"interval", "1MIN"},
                  {"tolerance_storage", 0.00001}, {"tolerance_wsel", 0.00001}, {"max_iterations", 30}}}};
}

// The connection turned round: from the basin (its line now the headwater's) into the pond.
json basin_pond_plan(double pond0, double basin0) {
    json d = pond_basin_plan(pond0, basin0);
    json& s = d["structures"][0];
    s["from"] = "Basin";
    s["to"] = "Pond";
    s["headwater_2d"] = s["tailwater_2d"];
    s.erase("tailwater_2d");
    return d;
}

}  // namespace

// Both ways round: the connection from the pond into the basin, and from the basin into the
// pond (the pond its tailwater, the basin's line its headwater). Norms, with V_q the time
// integral of the structure's flow from the pond into the basin (its step-end flow times the
// step):
//   a. |z_pond - z_basin| < 0.01 ft and |z - z_common| < 0.01 ft for both, at the end;
//   b. |ΔV_pond + ΔV_basin| / (V_pond + V_basin) < 1e-4; |ΔV_basin - V_q| / |V_q| < 1e-4;
//      |V_lat,in - V_lat,out - V_q| / |V_q| < 1e-4 (the basin's lateral inflow and outflow counts);
//      |ΔV_pond + V_q| / |V_q| < 1e-3;
//   c. Q sign(z_pond0 - z_basin0) > -0.01 max |Q| at every step past t = 5 min until the levels
//      meet (the higher side no more than 0.001 ft above the other at a step's end); from then on
//      the levels stay together, |z_pond - z_basin| < 0.005 ft at every step's end (the basin's
//      level from its volume: its ground is flat and every cell wet). The flow of a step is the
//      structure's at the levels the step starts from, so the step in which the levels meet
//      carries them past each other by about a thousandth of a foot, which the next steps give
//      back through the drowned weir.
TEST(ValidationStorage2d, WeirBetweenAStorageAreaAndA2dAreaEqualisesTheirLevels) {
    Areas2D areas;  // the 2D areas of the run the test starts
    struct Case {
        const char* what;
        double pond0, basin0;
        bool from_basin;  // the connection runs from the basin into the pond
    };
    for (const Case& c : {Case{"pond above the basin", 106.0, 104.0, false},
                          Case{"basin above the pond", 105.2, 106.2, false},
                          Case{"from the basin, basin above the pond", 105.2, 106.2, true},
                          Case{"from the basin, pond above the basin", 106.0, 104.0, true}}) {
        SCOPED_TRACE(c.what);
        const double sign = c.pond0 > c.basin0 ? 1.0 : -1.0;
        double v_q = 0.0, z_pond = c.pond0, q_max = 0.0, q_back = 0.0, apart_after = 0.0;
        int flowing = 0;
        bool met = false;
        test::TempDir dir;
        const json plan = c.from_basin ? basin_pond_plan(c.pond0, c.basin0) : pond_basin_plan(c.pond0, c.basin0);
        const RunResult r = run_with_steps(dir, plan, [&] {
            // the flow from the pond into the basin
            const double q = (c.from_basin ? -1.0 : 1.0) * mod_qvx_best::l_weir_qvx_a(1).flow_total;
            v_q += q * mod_time::d_time_delta * 3600.0;
            if (q != 0.0) ++flowing;
            q_max = std::max(q_max, q * sign);
            if (mod_ccomp::t > 5.0 / 60.0 && !met) q_back = std::max(q_back, -q * sign);
            z_pond = mod_storage::zsa_d_a(1);
            q2d_run* run = areas.get();
            if (run == nullptr) return;
            const double z_b = basin_ground + solverregion2d::getregionvolume(run->multi.regions(1)) / basin_area;
            if (met) apart_after = std::max(apart_after, std::fabs(z_pond - z_b));
            if (sign * (z_pond - z_b) <= 0.001) met = true;
        }, &areas);
        ASSERT_EQ(r.status, 0) << tail_of(r.text);
        const q2d_area_state* st = q2d_run_state(areas.get(), 1);
        ASSERT_NE(st, nullptr);
        const double a_pond = pond_acres * sqft_per_acre;
        const double dv_pond = (z_pond - c.pond0) * a_pond, dv_basin = st->vol_end - st->vol_start;
        EXPECT_REL(st->vol_start, (c.basin0 - basin_ground) * basin_area, 1e-6) << "the basin's starting volume";
        const double z_basin = basin_ground + st->vol_end / basin_area;
        const double z_common = (a_pond * c.pond0 + basin_area * c.basin0) / (a_pond + basin_area);

        // c. one way, from the higher side
        EXPECT_GT(flowing, 30);
        EXPECT_GT(q_max, 200.0);
        EXPECT_LT(q_back, 0.01 * q_max) << "flow from the lower side to the higher";
        EXPECT_TRUE(met) << "the levels never met";
        EXPECT_LT(apart_after, 0.005) << "the levels parted after they met";
        ASSERT_GT(std::fabs(v_q), 3.0e5);
        // a. the levels
        EXPECT_ABS(z_pond, z_basin, 0.01) << "pond against basin";
        EXPECT_ABS(z_pond, z_common, 0.01) << "pond against the common level";
        EXPECT_ABS(z_basin, z_common, 0.01) << "basin against the common level";
        // b. volume
        const double held = (z_pond - pond_bottom) * a_pond + st->vol_end;
        EXPECT_LT(std::fabs(dv_pond + dv_basin), 1e-4 * held)
            << "pond " << dv_pond << " ft3, basin " << dv_basin << " ft3 of " << held;
        EXPECT_REL(-dv_pond, v_q, 1e-3) << "pond volume against the integral of the structure's flow";
        EXPECT_REL(dv_basin, v_q, 1e-4) << "basin volume against the integral of the structure's flow";
        EXPECT_REL(st->vol_reach_in - st->vol_reach_out, v_q, 1e-4) << "the basin's lateral counts";
    }
}

// The ramp-up of the basin before the simulation (period P in one-minute steps, the steps running
// until they reach P): the connection passes flow from the pond, whose stage is held at its
// initial value for the ramp-up, into the basin (level 102 ft), which stays well below the crest
// also in the cells behind the face, so free
// flow by the weir equation Q = C L (z_pond - z_crest)^1.5 (C 2.6, L 100 ft, crest 105 ft),
// unramped, every step; none while the pond lies below the crest. Norm: the basin's volume at the
// start of the simulation against its starting volume plus Q x (steps x 60 s),
// |V_start - V_0 - V_q| <= 1e-4 (V_0 + V_q).
TEST(ValidationStorage2d, RampUpTakesTheWeirFlowFromTheHeldPondStage) {
    Areas2D areas;  // the 2D areas of the run the test starts
    struct Case {
        const char* what;
        double pond0, hours;
        int steps;
    } cases[] = {
        {"head of 1 ft for half an hour", 106.0, 0.5, 30},
        {"head of 1.5 ft for a quarter of an hour", 106.5, 0.25, 15},
        {"pond below the crest", 104.5, 0.5, 30},
    };
    const double basin0 = 102.0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const double head = std::max(c.pond0 - 105.0, 0.0);
        const double q = 2.6 * 100.0 * std::pow(head, 1.5);
        const double v0 = (basin0 - basin_ground) * basin_area, v_q = q * 60.0 * c.steps;
        ASSERT_LT(basin0 + v_q / basin_area, 103.0) << "the case must keep the basin well below the crest";
        test::TempDir dir;
        const RunResult r = run_plan_in(dir, pond_basin_plan(c.pond0, basin0, {{"ramp_up_hours", c.hours}}), &areas);
        ASSERT_EQ(r.status, 0) << tail_of(r.text);
        const q2d_area_state* st = q2d_run_state(areas.get(), 1);
        ASSERT_NE(st, nullptr);
        EXPECT_LE(std::fabs(st->vol_start - v0 - v_q), 1e-4 * (v0 + v_q))
            << "start volume " << st->vol_start << " ft3 against " << v0 << " + " << v_q;
    }
}

// The basin (2D) spills over the weir into the pond, which stays below the crest: free flow
// Q = C L H^1.5 with H the water surface of the cell behind the face above the crest. The pond
// integrates that flow, z_p(t) = z_p0 + (1 / A_p) ∫ C L H_cell^1.5 dt. The basin's cells hardly
// draw down at this flow once the area has spread the first steps' drawdown of the cell behind
// the face, so at the end the basin has drained as a level pool, A_b dH/dt = -C L H^1.5,
// H(t) = (H0^-1/2 + C L t / (2 A_b))^-2, and the pond has risen by A_b (H0 - H(t)) / A_p.
// Twice: with the weir's coefficient C = 2.6, and with the lateral-weir coefficient (the crest
// 5 ft above the basin's ground, bed slope 0.001), C from its formula (lateral_coefficient.h)
// at the mean head H_cell and the mean energy head of a 2D side, the cell's water surface
// itself (no velocity head), which gives the weir's own 2.6 (the formula's value without that
// rule, 0.6 sqrt(g) = 3.40, differs by 31%).
// Norms, with V_q the time integral of the structure's flow:
//   a. each step with H_cell > 0.05 ft: |Q - C L H_cell^1.5| < 0.01 C L H_cell^1.5, H_cell from the
//      cell water surface the structure's evaluation used (its result record); the pond stage
//      the structure used is the network's pond stage within 1e-4 ft;
//   b. every step: |z_p - z_p,weir| < 0.01 (z_p,weir - z_p0), z_p,weir from the weir equation at
//      the cell integrated over the steps; at the end |z_p - z_p,pool| < 0.01 (z_p,pool - z_p0);
//   c. |ΔV_pond - V_q| / V_q < 1e-3; |ΔV_basin + V_q| / V_q < 1e-4 and the basin's lateral
//      counts likewise; whole run |ΔV_pond + ΔV_basin| / (V_pond + V_basin) < 1e-4.
TEST(ValidationStorage2d, BasinSpillsOverTheWeirIntoThePond) {
    Areas2D areas;  // the 2D areas of the run the test starts
    constexpr double pond0 = 101.0, basin0 = 106.0, crest = 105.0, link_c = 2.6, link_len = 100.0;
    constexpr double link_p = crest - basin_ground, link_slope = 0.001;
    const double a_pond = pond_acres * sqft_per_acre, h0 = basin0 - crest;
    for (const bool lateral : {false, true}) {
        SCOPED_TRACE(lateral ? "lateral-weir coefficient" : "weir coefficient");
        // The weir's coefficient at mean head h: a 2D side's energy is its water surface.
        auto coef = [&](double h) {
            return lateral ? lateral_weir_coefficient(h, h, link_p, link_slope, link_c) : link_c;
        };
        ASSERT_GT(std::fabs(0.6 * std::sqrt(g_us) - link_c), 0.1 * link_c) << "the case must tell the rule apart";
        json plan = basin_pond_plan(pond0, basin0);
        if (lateral) plan["structures"][0]["lateral_coefficient"] = {{"height", link_p}, {"slope", link_slope}};
        double v_q = 0.0, v_eq = 0.0, z_pond = pond0, t_end = 0.0, worst_q = 0.0, worst_z = 0.0, worst_tw = 0.0,
               z_pond_max = 0.0;
        int checked = 0;
        test::TempDir dir;
        const RunResult r = run_with_steps(dir, plan, [&] {
            const l_weir_qvx& x = mod_qvx_best::l_weir_qvx_a(1);
            const double dt = mod_time::d_time_delta * 3600.0;
            const double q = x.flow_total;
            v_q += q * dt;
            // a. the weir at the cell's water surface and the pond's stage of the evaluation
            const double h_cell = static_cast<double>(x.dyn9_a(1)) - crest;
            const double q_eq = h_cell > 0.0 ? coef(h_cell) * link_len * std::pow(h_cell, 1.5) : 0.0;
            v_eq += q_eq * dt;
            if (h_cell > 0.05) {
                worst_q = std::max(worst_q, std::fabs(q - q_eq) / q_eq);
                ++checked;
            }
            worst_tw = std::max(worst_tw, std::fabs(static_cast<double>(x.wsel_tw_first) - mod_storage::zsa_d_a(1)));
            z_pond = mod_storage::zsa_d_a(1);
            z_pond_max = std::max(z_pond_max, z_pond);
            // b. the pond against the weir equation at the cell
            const double z_weir = pond0 + v_eq / a_pond;
            worst_z = std::max(worst_z, std::fabs(z_pond - z_weir) / (z_weir - pond0));
            t_end = mod_ccomp::t * 3600.0;
        }, &areas);
        ASSERT_EQ(r.status, 0) << tail_of(r.text);
        const q2d_area_state* st = q2d_run_state(areas.get(), 1);
        ASSERT_NE(st, nullptr);
        ASSERT_GT(checked, 60);
        ASSERT_LT(z_pond_max, crest) << "the pond drowned the weir";
        EXPECT_LT(worst_q, 0.01) << "weir flow against C L H^1.5 at the cell";
        EXPECT_LT(worst_tw, 1e-4) << "the pond stage the structure used";
        EXPECT_LT(worst_z, 0.01) << "pond stage against the weir equation at the cell";
        const double cl = coef(h0) * link_len;
        const double h = std::pow(1.0 / std::sqrt(h0) + cl * t_end / (2.0 * basin_area), -2.0);
        const double z_pool = pond0 + basin_area * (h0 - h) / a_pond;
        EXPECT_ABS(z_pond, z_pool, 0.01 * (z_pool - pond0)) << "pond stage at the end against the level pool";
        ASSERT_GT(v_q, 3.0e5);
        const double dv_pond = (z_pond - pond0) * a_pond, dv_basin = st->vol_end - st->vol_start;
        EXPECT_REL(dv_pond, v_q, 1e-3) << "pond gain against the integral of the structure's flow";
        EXPECT_REL(-dv_basin, v_q, 1e-4) << "basin loss against the integral of the structure's flow";
        EXPECT_REL(st->vol_reach_out - st->vol_reach_in, v_q, 1e-4) << "the basin's lateral counts";
        const double held = (z_pond - pond_bottom) * a_pond + st->vol_end;
        EXPECT_LT(std::fabs(dv_pond + dv_basin), 1e-4 * held) << "pond " << dv_pond << " ft3, basin " << dv_basin;
    }
}

// A breach of the connection, both ways round: the crest at 110 ft above both sides, the
// opening centred at station 50 (and, from the basin, at station 150 of a 300 ft crest whose
// line crosses three cells), cut to 103 ft and 40 ft wide with 1:1 sides over an hour at
// the rate that cuts the larger dimension within that hour; its trigger stage of 106 ft is
// reached by the higher side (pond or basin) at the start, so it starts with the first step
// and the higher side drains through it into the lower. And a simple start from the pond:
// the crest at 106.5 ft, overtopped by the pond, the opening grown by velocity rates of
// 10 ft/h down and 40 ft/h wide from 1 ft once water flows over its window, which the pond
// above the crest gives from the start, so it too starts with the first step.
// Norms, with V_q the time integral of the structure's flow (headwater to tailwater):
//   a. after every step the opening in the breach record and in the structure's breach block
//      equals the growth from the start time (evaluated here), within 0.001 ft;
//   b. the receiving side's gain equals V_q within 0.1 % (the basin's also by its lateral
//      counts), and the giving side's loss too;
//   c. the whole run: |ΔV_pond + ΔV_basin| / (V_pond + V_basin) < 1e-4.
TEST(ValidationStorage2d, BreachOfTheConnectionGrowsAndPassesTheWater) {
    Areas2D areas;  // the 2D areas of the run the test starts
    const LeveeBreach linear{110.0, 106.0, 40.0, 103.0, 1.0, 1.0};
    LeveeBreach rates = linear;
    rates.top = 106.5;
    rates.rate_down = 10.0;
    rates.rate_wide = 40.0;
    struct Case {
        const char* what;
        double pond0, basin0;
        bool from_basin;   // the connection runs from the basin into the pond
        bool three_cells;  // the line and the crest 300 ft long, over three cells, the opening in the middle one
        const LeveeBreach& lv;
    };
    for (const Case& c : {Case{"from the pond into the basin", 107.0, 100.0, false, false, linear},
                          Case{"from the basin into the pond", 96.0, 107.0, true, false, linear},
                          Case{"from the basin over three cells", 96.0, 107.0, true, true, linear},
                          Case{"simple start from the pond", 107.0, 100.0, false, false, rates}}) {
        SCOPED_TRACE(c.what);
        const LeveeBreach& lv = c.lv;
        json d = c.from_basin ? basin_pond_plan(c.pond0, c.basin0) : pond_basin_plan(c.pond0, c.basin0);
        json& link = d["structures"][0];
        link["weir"]["crest"] = {{0, lv.top}, {c.three_cells ? 300 : 100, lv.top}};
        link["breach"] = lv.breach(c.three_cells ? 150.0 : 50.0);
        if (c.three_cells) link["headwater_2d"] = {{"from", {0, 400}}, {"to", {0, 100}}};
        double v_q = 0.0, z_pond = c.pond0, worst = 0.0, first_time = -1.0;
        float t_start = -1.0f;
        int grown = 0;
        test::TempDir dir;
        const RunResult r = run_with_steps(dir, d, [&] {
            v_q += mod_qvx_best::l_weir_qvx_a(1).flow_total * mod_time::d_time_delta * 3600.0;
            z_pond = mod_storage::zsa_d_a(1);
            if (first_time < 0.0) first_time = mod_ccomp::t;
            const levee_breach_con& b = mod_un_data::levee_breach_con_a(1);
            if (!b.is_breaching) return;
            if (t_start < 0.0f) t_start = b.time_start;
            worst = std::max(worst, lv.opening_error(b, mod_data::l_weir_i_a(1).breach, mod_time::d_time_delta));
            ++grown;
        }, &areas);
        ASSERT_EQ(r.status, 0) << tail_of(r.text);
        EXPECT_NE(r.text.find("Breach at   Link   at   01JAN2000"), std::string::npos) << tail_of(r.text);
        ASSERT_GE(t_start, 0.0f) << "the breach never started";
        EXPECT_NEAR(t_start, first_time, 1e-4) << "the breach starts with the first step (h)";
        ASSERT_GT(grown, 100);
        EXPECT_LT(worst, 1e-3) << "opening against the linear growth (ft, max)";
        const q2d_run* run = areas.get();
        ASSERT_NE(run, nullptr);
        ASSERT_EQ(run->links.lats.size(), 1u);
        const q2d_lat_link& lat = run->links.lats[0];
        EXPECT_EQ((c.from_basin ? lat.seg_cell_hw : lat.seg_cell_tw).size(), c.three_cells ? 3u : 1u);
        const q2d_area_state* st = q2d_run_state(areas.get(), 1);
        ASSERT_NE(st, nullptr);
        const double a_pond = pond_acres * sqft_per_acre;
        const double dv_pond = (z_pond - c.pond0) * a_pond, dv_basin = st->vol_end - st->vol_start;
        // the flow from the pond into the basin
        const double v_pb = c.from_basin ? -v_q : v_q;
        ASSERT_GT(std::fabs(v_pb), 1.0e6);
        EXPECT_REL(dv_basin, v_pb, 1e-3) << "basin volume against the integral of the structure's flow";
        EXPECT_REL(st->vol_reach_in - st->vol_reach_out, v_pb, 1e-3) << "the basin's lateral counts";
        EXPECT_REL(-dv_pond, v_pb, 1e-3) << "pond volume against the integral of the structure's flow";
        const double held = (z_pond - pond_bottom) * a_pond + st->vol_end;
        EXPECT_LT(std::fabs(dv_pond + dv_basin), 1e-4 * held) << "pond " << dv_pond << " ft3, basin " << dv_basin;
        // the basin takes what the pond's row took: together they keep what passed within 1e-4
        // of it, and the run's own accounting ends below 0.01 %
        EXPECT_LT(std::fabs(dv_pond + dv_basin), 1e-4 * std::fabs(v_pb)) << "pond " << dv_pond << " ft3, basin " << dv_basin;
        EXPECT_LT(vol_act::last.errpct, 0.01) << "the run's volume error (%)";
        std::printf("%s: pond + basin %.3e of the exchange, run error %.5f %%\n", c.what, (dv_pond + dv_basin) / std::fabs(v_pb), vol_act::last.errpct);
    }
}

// The openings of the connection, both ways round, the weir's crest (112 ft) above the water:
// a sluice gate (10 ft wide, sill 103 ft, opened 1 ft, coefficient 0.6, at station 50); a box
// culvert (3 ft span, 2 ft rise, 50 ft long, n 0.013, inverts 100 ft, entrance and exit losses
// 0.5 and 1, outlet control, at station 50 on both sides); an outlet rating curve rising by
// 20 cfs per ft above 100 ft, with a flow series of 50 cfs rising to 80 cfs between hours 1
// and 2. Stages of the openings: the storage area's own, and the water surface of the cell
// behind the line that the structure's evaluation used (its result record).
//   gate: the higher side at 106 ft, the lower dry at 100 ft (basin) or at 96 ft (pond), so the
//     lower side stays below the sill: free flow Q = C W B sqrt(2 g (z_hw - sill));
//   culvert: the higher side at 106 ft, the lower at 104 ft, the barrel full at both ends:
//     Q from dH = (ke + kx) v^2 / 2g + Manning friction, dH the difference of the two stages;
//   outlet: the headwater at 106 ft, the tailwater at 100 ft (basin) or 96 ft (pond):
//     Q_rc = 20 (z_hw - 100), Q_ts the series, Q = Q_rc + Q_ts.
// Norms: each step past the first 5 min, |Q - Q_eq| < 0.01 Q_eq for the gate group's and the
// culvert's flow, < 1e-3 Q_eq for the rating curve's, the series' and the total; the receiving
// side's gain and the giving side's loss equal the integral of the structure's flow within
// 0.1 %, and the whole run keeps |ΔV_pond + ΔV_basin| / (V_pond + V_basin) < 1e-4.
namespace {

constexpr double gate_w = 10.0, gate_b = 1.0, gate_sill = 103.0, gate_c = 0.6, g_acc = 32.174;
constexpr double clv_span = 3.0, clv_rise = 2.0, clv_len = 50.0, clv_n = 0.013, clv_inv = 100.0;
constexpr double clv_ke = 0.5, clv_kx = 1.0;

double sluice_free(double hw) { return gate_c * gate_w * gate_b * std::sqrt(2.0 * g_acc * (hw - gate_sill)); }

double box_full(double dh) {
    const double a = clv_span * clv_rise, r = a / (2.0 * (clv_span + clv_rise));
    const double v = 1.0 / a;  // the head of 1 cfs: entrance, exit and friction losses
    const double unit = (clv_ke + clv_kx) * v * v / (2.0 * g_acc) +
                        std::pow(clv_n * v, 2) * clv_len / (std::pow(1.486, 2) * std::pow(r, 4.0 / 3.0));
    return std::sqrt(dh / unit);
}

double outlet_series(double t) { return t <= 1.0 ? 50.0 : t >= 2.0 ? 80.0 : 50.0 + 30.0 * (t - 1.0); }

enum class opening { gate, culvert, outlet };

void add_opening(json& link, opening o) {
    switch (o) {
        case opening::gate:
            link["gates"] = json::array({json{{"name", "Sluice"}, {"width", gate_w}, {"height", 3},
                                              {"sill", gate_sill}, {"stations", {50.0}}, {"coefficient", gate_c},
                                              {"initial_opening", gate_b}}});
            break;
        case opening::culvert:
            link["culverts"] = json::array({json{{"name", "Box"}, {"shape", "box"}, {"rise", clv_rise},
                                                 {"span", clv_span}, {"length", clv_len}, {"n", clv_n},
                                                 {"entrance_loss", clv_ke}, {"exit_loss", clv_kx},
                                                 {"inverts", {clv_inv, clv_inv}}, {"control", "outlet"},
                                                 {"stations", {{50.0, 50.0}}}}});
            break;
        case opening::outlet:
            link["rating_curve"] = {{100, 0}, {110, 200}};
            link["flow_series"] = {{0, 50}, {1, 50}, {2, 80}, {3, 80}};
            break;
    }
}

}  // namespace

TEST(ValidationStorage2d, OpeningsOfTheConnection) {
    Areas2D areas;  // the 2D areas of the run the test starts
    struct Case {
        const char* what;
        opening o;
        bool from_basin;
        double pond0, basin0;
    };
    const Case cases[] = {{"gate, from the pond", opening::gate, false, 106.0, 100.0},
                          {"gate, from the basin", opening::gate, true, 96.0, 106.0},
                          {"culvert, from the pond", opening::culvert, false, 106.0, 104.0},
                          {"culvert, from the basin", opening::culvert, true, 104.0, 106.0},
                          {"outlet, from the pond", opening::outlet, false, 106.0, 100.0},
                          {"outlet, from the basin", opening::outlet, true, 96.0, 106.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        json d = c.from_basin ? basin_pond_plan(c.pond0, c.basin0) : pond_basin_plan(c.pond0, c.basin0);
        json& link = d["structures"][0];
        link["weir"]["crest"] = {{0, 112.0}, {100, 112.0}};
        add_opening(link, c.o);
        double v_q = 0.0, z_pond = c.pond0, worst = 0.0, worst_outlet = 0.0;
        int checked = 0;
        test::TempDir dir;
        const RunResult r = run_with_steps(dir, d, [&] {
            const l_weir_qvx& x = mod_qvx_best::l_weir_qvx_a(1);
            v_q += x.flow_total * mod_time::d_time_delta * 3600.0;
            z_pond = mod_storage::zsa_d_a(1);
            const double t = mod_ccomp::t;
            if (t <= 5.0 / 60.0) return;
            // the two stages: the pond's, and the cell's of the evaluation
            const double z_cell = c.from_basin ? x.dyn9_a(1) : x.dyn10_a(1);
            const double z_hw = c.from_basin ? z_cell : z_pond, z_tw = c.from_basin ? z_pond : z_cell;
            auto rel = [](double q, double q_eq) { return std::fabs(q - q_eq) / std::fabs(q_eq); };
            switch (c.o) {
                case opening::gate:
                    ASSERT_LT(z_tw, gate_sill) << "the gate is drowned at t = " << t;
                    worst = std::max(worst, rel(x.gate(1, 1), sluice_free(z_hw)));
                    break;
                case opening::culvert:
                    ASSERT_GT(std::min(z_hw, z_tw), clv_inv + clv_rise) << "the barrel is not full at t = " << t;
                    worst = std::max(worst, rel(x.flow_culvert, box_full(z_hw - z_tw)));
                    break;
                case opening::outlet: {
                    const double q_rc = 20.0 * (z_hw - 100.0);
                    worst_outlet = std::max({worst_outlet, rel(x.flow_rating, q_rc), rel(x.flow_series, outlet_series(t)),
                                             rel(x.flow_total, q_rc + outlet_series(t))});
                    break;
                }
            }
            ++checked;
        }, &areas);
        ASSERT_EQ(r.status, 0) << tail_of(r.text);
        EXPECT_GT(checked, 100);
        EXPECT_LT(worst, 0.01) << "the opening's flow against its equation";
        EXPECT_LT(worst_outlet, 1e-3) << "the outlet's flows against the curve and the series";
        const q2d_area_state* st = q2d_run_state(areas.get(), 1);
        ASSERT_NE(st, nullptr);
        const double a_pond = pond_acres * sqft_per_acre;
        const double dv_pond = (z_pond - c.pond0) * a_pond, dv_basin = st->vol_end - st->vol_start;
        const double v_pb = c.from_basin ? -v_q : v_q;  // from the pond into the basin
        ASSERT_GT(std::fabs(v_pb), 1.0e5);
        EXPECT_REL(dv_basin, v_pb, 1e-3) << "basin volume against the integral of the structure's flow";
        EXPECT_REL(-dv_pond, v_pb, 1e-3) << "pond volume against the integral of the structure's flow";
        const double held = (z_pond - pond_bottom) * a_pond + st->vol_end;
        EXPECT_LT(std::fabs(dv_pond + dv_basin), 1e-4 * held) << "pond " << dv_pond << " ft3, basin " << dv_basin;
    }
}

// What the run does not compute stops it at job start, in a child process of its own, with the
// message naming what is not available, and a non-zero exit: a breach of a lateral-structure
// record between two storage areas that are not 2D flow areas.
TEST(ValidationStorage2d, BreachBetweenStorageAreasThatAreNot2dAreasStopsAtJobStart) {
    json d = test::q2d_basins::plan(3.0, 1.0, 2.0, false, "01JAN2000,0100");
    test::q2d_basins::as_plain_storage_areas(d);
    d["structures"][0]["breach"] = {{"center_station", 10.0}, {"final_width", 10.0}, {"final_bottom", 1.0},
                                    {"form_time", 1.0},        {"trigger", {{"elevation", 2.0}}}};
    test::TempDir dir;
    const ChildRun r = run_child(dir, d);
    EXPECT_NE(r.status, 0) << tail_of(r.text);
    EXPECT_NE(r.text.find("The unsteady flow of breaches is not available in this version"), std::string::npos)
        << tail_of(r.text);
    EXPECT_NE(r.text.find("Unsteady flow encountered an error."), std::string::npos) << tail_of(r.text);
    EXPECT_EQ(r.text.find("Unsteady Flow Computations"), std::string::npos) << "the run went past job start";
}

// The builder writes the connection's one side line, on the 2D area's perimeter, and refuses a
// connection between a storage area and a 2D area without it, or with a line at the storage area.
TEST(ValidationStorage2d, BuilderNeedsTheLineOfThe2dEndOnly) {
    namespace pb = ::wep::planbuilder;
    struct Case {
        const char* what;
        void (*edit)(json&);
        const char* field;
        const char* reason;
    } cases[] = {
        {"no line", [](json& d) { d["structures"][0].erase("tailwater_2d"); }, "structures[0].tailwater_2d",
         "a connection between a storage area and a 2D flow area needs the line of its 2D end"},
        {"a line at the storage area",
         [](json& d) { d["structures"][0]["headwater_2d"] = {{"from", {0, 300}}, {"to", {0, 200}}}; },
         "structures[0].headwater_2d", "the structure's headwater (from) must be a 2D flow area"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        json d = pond_basin_plan(106.0, 104.0);
        c.edit(d);
        try {
            pb::parse_description(d);
            ADD_FAILURE() << "accepted";
        } catch (const pb::DescriptionError& e) {
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.field), std::string::npos) << e.what();
        }
    }
}

// The connection given in the table file as a spillway between storage areas (kind 8) instead
// of a lateral structure (kind 3) stops the run before computing, naming the table record.
TEST(ValidationStorage2d, ConnectionGivenAsASpillwayStopsTheRun) {
    namespace pb = ::wep::planbuilder;
    test::TempDir dir;
    const pb::PlanFileNames f = pb::build_plan(pb::parse_description(pond_basin_plan(106.0, 104.0)), dir.path().string());
    std::vector<uint8_t> b;
    {
        std::ifstream in(dir.file(f.table), std::ios::binary);
        b.assign(std::istreambuf_iterator<char>(in), {});
    }
    const test::TableLayout t = test::walk_table(b);
    ASSERT_EQ(t.nibc, 1);
    ASSERT_EQ(test::get_i4(b, t.ibc_field(1, ibc_con_rec::off_ibc_kind)), 3);
    test::put_i4(b, t.ibc_field(1, ibc_con_rec::off_ibc_kind), 8);
    std::ofstream(dir.file(f.table), std::ios::binary).write(reinterpret_cast<const char*>(b.data()),
                                                             static_cast<std::streamsize>(b.size()));
    const RunResult r = run_built_plan(dir, f, true);
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.text.find("interior-boundary connection 1 (kind 8, Link)"), std::string::npos) << tail_of(r.text);
    EXPECT_NE(r.text.find("the connection between a storage area and a 2D flow area is held in the lateral-structure "
                          "record of node "),
              std::string::npos)
        << tail_of(r.text);
    EXPECT_NE(r.text.find("it is computed as a lateral structure (kind 3)"), std::string::npos) << tail_of(r.text);
    EXPECT_EQ(r.text.find("SIMTIME="), std::string::npos) << "the run computed steps";
}

// A gate of the connection from the basin into the pond that empties the cell behind its line
// within one step: the cell behind the line (x 0 to 100 ft, y 200 to 300 ft), 1.5 ft deep at
// the start, is the basin's only wet cell (the ground around it is raised 2 ft, above the
// water, so that no other cell can feed it), and drains through the connection's gate (80 ft
// wide, sill at the ground, opened 1 ft, coefficient 0.6; free flow 0.6 x 80 x 1 x
// sqrt(2 g 1.5) = 471 cfs) into the pond, whose stage stays below the sill. The step in which
// the gate opens draws 471 cfs x 60 s = 28 300 ft3 from a cell that holds 15 000 ft3. With the
// 1D/2D re-iteration and the basin's boundary volume check on, the step is solved again with
// the gate's flow from that cell capped at what the cell held, 250 cfs: both when the gate is
// open from the start (the run's first step) and when it opens at 10 minutes (a series of
// openings).
// Norms, with V_q the time integral of the structure's flow (its step-end flow times the step,
// the last solve of a step solved again):
//   a. the whole run: |ΔV_pond + ΔV_basin| / (V_pond + V_basin) < 1e-4;
//   b. |ΔV_pond - V_q| / V_q < 1e-3 (the network's storage tolerance over the pond's area) and
//      |ΔV_basin + V_q| / V_q < 1e-4;
//   c. no cell of the basin is ever below its ground (depth >= -1e-6 ft after every step);
//   d. the flow of the step in which the gate opens is at most what the cell behind the line
//      held over the step, within 0.1 %; the gate drains the cell (V_q at least 99 % of what it
//      held).
namespace {

constexpr double dry_pond0 = 96.0, dry_basin0 = 101.5, cell_area = 100.0 * 100.0;

// The connection from the basin into the pond with the gate alone (its weir crest above both),
// opened at t_open (h; from the start when 0), the basin's volume check and the 1D/2D
// re-iteration on, over one hour.
json dry_out_plan(double t_open) {
    json d = basin_pond_plan(dry_pond0, dry_basin0);
    json& link = d["structures"][0];
    link["weir"]["crest"] = {{0, 112.0}, {100, 112.0}};
    json gate{{"name", "Sluice"}, {"width", 80.0},      {"height", 3},
              {"sill", 100.0},    {"stations", {50.0}}, {"coefficient", 0.6},
              {"initial_opening", t_open > 0.0 ? 0.0 : 1.0}};
    if (t_open > 0.0) gate["series"] = {{0.0, 0.0}, {t_open - 1.0 / 60.0, 0.0}, {t_open, 1.0}, {1.0, 1.0}};
    link["gates"] = json::array({gate});
    d["storage_areas"][1]["area_2d"]["parameters"]["volume_check"] = true;
    d["storage_areas"][1]["area_2d"]["terrain"]["steps"] =
        json::array({json{{"point", {100, 0}}, {"normal", {1, 0}}, {"height", 2.0}},
                     json{{"point", {0, 300}}, {"normal", {0, 1}}, {"height", 2.0}},
                     json{{"point", {0, 200}}, {"normal", {0, -1}}, {"height", 2.0}}});
    d["settings_2d"]["max_iterations_1d2d"] = 10;
    d["simulation"]["end"] = "01JAN2000,0100";
    return d;
}

}  // namespace

TEST(ValidationStorage2d, GateThatEmptiesTheCellBehindItsLineKeepsTheVolume) {
    Areas2D areas;  // the 2D areas of the run the test starts
    for (const double t_open : {10.0 / 60.0, 0.0}) {
        SCOPED_TRACE(t_open);
        double v_q = 0.0, z_pond = dry_pond0, depth_min = 1.0e30, q_first = -1.0, t_last = -1.0, q_last = 0.0;
        const double t_first = t_open > 0.0 ? t_open : 1.0 / 60.0;
        test::TempDir dir;
        const RunResult r = run_with_steps(dir, dry_out_plan(t_open), [&] {
            const l_weir_qvx& x = mod_qvx_best::l_weir_qvx_a(1);
            // a step solved again replaces its flow
            const double dt = mod_time::d_time_delta * 3600.0, t = mod_ccomp::t;
            if (t == t_last) v_q -= q_last * dt;
            v_q += x.flow_total * dt;
            t_last = t;
            q_last = x.flow_total;
            if (std::fabs(t - t_first) < 0.5 / 60.0) q_first = x.flow_total;  // the step ending at t_first
            z_pond = mod_storage::zsa_d_a(1);
            if (const q2d_area_state* st = q2d_run_state(areas.get(), 1))
                for (long i = 1; i <= st->cell_depth_a.size(); ++i)
                    depth_min = std::min(depth_min, static_cast<double>(st->cell_depth_a(i)));
        }, &areas);
        ASSERT_EQ(r.status, 0) << tail_of(r.text);
        const q2d_area_state* st = q2d_run_state(areas.get(), 1);
        ASSERT_NE(st, nullptr);
        const double a_pond = pond_acres * sqft_per_acre;
        const double dv_pond = (z_pond - dry_pond0) * a_pond, dv_basin = st->vol_end - st->vol_start;
        const double cell_held = (dry_basin0 - basin_ground) * cell_area;
        EXPECT_REL(st->vol_start, cell_held, 1e-6) << "the basin's starting volume: the cell behind the line";
        ASSERT_GT(v_q, 0.99 * cell_held) << "the gate drains the cell";
        const double held = (z_pond - pond_bottom) * a_pond + st->vol_end;
        EXPECT_LT(std::fabs(dv_pond + dv_basin), 1e-4 * held) << "pond " << dv_pond << " ft3, basin " << dv_basin;
        EXPECT_REL(dv_pond, v_q, 1e-3) << "pond gain against the integral of the structure's flow";
        EXPECT_REL(-dv_basin, v_q, 1e-4) << "basin loss against the integral of the structure's flow";
        EXPECT_GE(depth_min, -1e-6) << "a basin cell went below its ground";
        ASSERT_GT(q_first, 0.0) << "no flow in the step the gate opens";
        EXPECT_LE(q_first * 60.0, (dry_basin0 - basin_ground) * cell_area * (1.0 + 1e-3)) << "the first step's flow";
    }
}

// The pond's bottom at or above the crest: the pond (25 acres, 1 to 4 ft of water above its
// bottom at 100 or 103 ft) passes through the weir (crest 100 ft, on the dry basin's ground)
// a step's flow that the cells behind the face, 100 ft square, cannot spread within the step:
// they stand far above the pond at the step's end, and the next step's flow turns back into
// the pond. What it draws back is bounded by the water those cells and the cells beside them
// hold (without that, the flow back grew from step to step and the ponds held 4 to 800 times
// the water they had). Steps of 1 and 10 minutes. Norms:
//   a. the whole run: |ΔV_pond + ΔV_basin| < 1e-3 (V_pond + V_basin), V the water above the
//      pond's bottom and in the basin (the network's storage tolerance of 1e-5 ft over the
//      pond's 25 acres gives some ft3 a step that no flow carries);
//   b. the run's volume accounting error below 0.1 %;
//   c. no step's flow exceeds the water of the pond and the basin over the step.
TEST(ValidationStorage2d, PondWhoseBottomLiesAtOrAboveTheCrestKeepsTheVolume) {
    Areas2D areas;  // the 2D areas of the run the test starts
    struct Case {
        const char* what;
        double bottom, pond0;
        const char* interval;
    };
    for (const Case& c : {Case{"bottom at the crest", 100.0, 104.0, "1MIN"},
                          Case{"bottom 3 ft above the crest", 103.0, 104.0, "1MIN"},
                          Case{"bottom 3 ft above the crest, 10 minute steps", 103.0, 104.0, "10MIN"}}) {
        SCOPED_TRACE(c.what);
        json plan = pond_basin_plan(c.pond0, basin_ground);
        plan["storage_areas"][0]["curve"] = {{c.bottom, 0}, {c.bottom + 25.0, pond_acres * 25.0}};
        plan["structures"][0]["weir"]["crest"] = {{0, 100.0}, {100, 100.0}};
        plan["simulation"]["interval"] = c.interval;
        double z_pond = c.pond0, q_max = 0.0, dt = 0.0;
        int flowing = 0;
        test::TempDir dir;
        const RunResult r = run_with_steps(dir, plan, [&] {
            const double q = mod_qvx_best::l_weir_qvx_a(1).flow_total;
            q_max = std::max(q_max, std::fabs(q));
            if (q != 0.0) ++flowing;
            dt = mod_time::d_time_delta * 3600.0;
            z_pond = mod_storage::zsa_d_a(1);
        }, &areas);
        ASSERT_EQ(r.status, 0) << tail_of(r.text);
        const q2d_area_state* st = q2d_run_state(areas.get(), 1);
        ASSERT_NE(st, nullptr);
        const double a_pond = pond_acres * sqft_per_acre;
        const double held0 = (c.pond0 - c.bottom) * a_pond;
        const double dv_pond = (z_pond - c.pond0) * a_pond, dv_basin = st->vol_end - st->vol_start;
        EXPECT_GT(flowing, 10);
        EXPECT_LT(std::fabs(dv_pond + dv_basin), 1e-3 * held0) << "pond " << dv_pond << " ft3, basin " << dv_basin;
        EXPECT_LT(vol_act::last.errpct, 0.1) << "the run's volume accounting";
        EXPECT_LE(q_max * dt, held0 * (1.0 + 1e-3)) << "a step's flow beyond all the water";
    }
}

// Two ponds, each as "Pond" of PondWhoseBottomLiesAtOrAboveTheCrestKeepsTheVolume (bottom 3 ft
// above the crest, 1 ft of water), pour through two weirs into the basin's corner cell, one
// weir on its west face, one on its south face. The flows back out of the cell are bounded by
// the water that can reach it, shared between the two (before, each was bounded by all of it,
// so together they drew twice what the cell and the cells beside it held: the flow back grew
// to 1e9 cfs). Steps of 1 and 10 minutes. Norms:
//   a. the whole run: |ΔV_ponds + ΔV_basin| < 1e-3 (V_ponds + V_basin), V the water above the
//      ponds' bottoms and in the basin (the network's storage tolerance of 1e-5 ft over each
//      pond's 25 acres gives some ft3 a step that no flow carries);
//   b. the run's volume accounting error below 0.2 % (of the reach's water, mostly: the ponds'
//      water counts only as far as they lose it);
//   c. no step's flow exceeds the water of the ponds and the basin over the step.
TEST(ValidationStorage2d, TwoPondsDrawingFromOneCellShareItsWater) {
    Areas2D areas;  // the 2D areas of the run the test starts
    for (const char* interval : {"1MIN", "10MIN"}) {
        SCOPED_TRACE(interval);
        constexpr double bottom = 103.0, pond0 = 104.0;
        json plan = pond_basin_plan(pond0, basin_ground);
        json pond = plan["storage_areas"][0];
        pond["curve"] = {{bottom, 0}, {bottom + 25.0, pond_acres * 25.0}};
        json pond2 = pond;
        pond2["name"] = "Pond2";
        plan["storage_areas"] = json::array({pond, pond2, plan["storage_areas"][1]});
        json link = plan["structures"][0];
        link["weir"]["crest"] = {{0, 100.0}, {100, 100.0}};
        link["tailwater_2d"] = {{"from", {0, 100}}, {"to", {0, 0}}};
        json link2 = link;
        link2["name"] = "Link2";
        link2["from"] = "Pond2";
        link2["tailwater_2d"] = {{"from", {0, 0}}, {"to", {100, 0}}};
        plan["structures"] = json::array({link, link2});
        plan["simulation"]["interval"] = interval;
        double z1 = pond0, z2 = pond0, q_max = 0.0, dt = 0.0;
        int flowing = 0;
        test::TempDir dir;
        const RunResult r = run_with_steps(dir, plan, [&] {
            for (int k = 1; k <= 2; ++k) {
                const double q = mod_qvx_best::l_weir_qvx_a(k).flow_total;
                q_max = std::max(q_max, std::fabs(q));
                if (q != 0.0) ++flowing;
            }
            dt = mod_time::d_time_delta * 3600.0;
            z1 = mod_storage::zsa_d_a(1);
            z2 = mod_storage::zsa_d_a(2);
        }, &areas);
        ASSERT_EQ(r.status, 0) << tail_of(r.text);
        const q2d_area_state* st = q2d_run_state(areas.get(), 1);
        ASSERT_NE(st, nullptr);
        const double a_pond = pond_acres * sqft_per_acre;
        const double held0 = 2.0 * (pond0 - bottom) * a_pond;
        const double dv_ponds = (z1 + z2 - 2.0 * pond0) * a_pond, dv_basin = st->vol_end - st->vol_start;
        EXPECT_GT(flowing, 10);
        EXPECT_LT(std::fabs(dv_ponds + dv_basin), 1e-3 * held0) << "ponds " << dv_ponds << " ft3, basin " << dv_basin;
        EXPECT_LT(vol_act::last.errpct, 0.2) << "the run's volume accounting";
        EXPECT_LE(q_max * dt, held0 * (1.0 + 1e-3)) << "a step's flow beyond all the water";
        std::printf("two ponds into one cell, %s steps: ponds %.1f ft3, basin %.1f ft3 (of %.4e); run error %.5f %%\n",
                    interval, dv_ponds, dv_basin, held0, vol_act::last.errpct);
    }
}
