// End-to-end validation of storage-area connections, rating-curve families and interior
// series. Each case builds a plan with the plan builder, runs it through the program's run
// sequence and compares what the run computed with an independent solution:
//   1. weir connection: two storage areas joined by a broad-crested weir equalise at the
//      level their areas give; total volume conserved within 0.01% (max norm over the steps);
//      after every step the flow that moved the water (volume change of the receiving area
//      over the step) equals the weir equation Q = C L H^1.5 s(r) at the computed end-of-step
//      stages within 1% of that flow, while the flow is at least 5% of its first value;
//   3. rating-curve family: the flow through a structure given by a family of rating curves
//      equals the flow the family's own tables give for the computed head- and tailwater
//      (free-flow curve, or submerged curves interpolated by tailwater) within 1%;
//   6. interior series: a flow series holds the flow at its cross section and the next one,
//      a stage series the stage at its cross section, at every step (max norm, 0.5%
//      of the value for flows, 0.01 ft for stages).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "network/rating_families.h"
#include "state/mod_data.h"
#include "state/reach_records.h"
#include "state/mod_time.h"
#include "state/network_unknowns.h"
#include "state/pump_storage.h"
#include "state/shared_blocks.h"
#include "state/topology.h"
#include "state/unsteady_series.h"
#include "test_util.h"
#include "validation_fixture.h"

using namespace wep;
using namespace wep::test::validation;
using nlohmann::json;

namespace {

// Broad-crested weir flow with the submergence reduction of the flow (independent of the
// engine): Q = C L H^1.5 s, H the head over the crest, r = (tailwater - crest)/H.
double weir_flow(double c, double len, double crest, double hw, double tw) {
    const double h = hw - crest;
    if (h <= 0.0) return 0.0;
    const double r = std::clamp((tw - crest) / h, 0.0, 1.0);
    static const double ratio[] = {0.76, 0.84, 0.88, 0.90, 0.92, 0.94, 0.96, 0.98, 0.995, 1.0};
    static const double factor[] = {1.0, 0.985, 0.96, 0.93, 0.88, 0.82, 0.72, 0.575, 0.35, 0.0};
    double s = 1.0;
    if (r >= 1.0 - 1e-4) {
        s = 0.0;
    } else if (r >= 0.76) {
        int k = 1;
        while (ratio[k] <= r) ++k;
        s = factor[k - 1] + (r - ratio[k - 1]) * (factor[k] - factor[k - 1]) / (ratio[k] - ratio[k - 1]);
    }
    return c * len * h * std::sqrt(h) * s;
}

}  // namespace

// Case 1: pond A (50 acres, starting at 104 ft) spills over a 40 ft broad-crested weir at
// 101 ft into pond B (30 acres, starting at 100 ft). Both have straight elevation-volume
// curves (constant areas; the table file's constant-area form measures volume from the
// starting stage, so a pond that drains below it needs a curve), and the level they
// equalise at follows from the volume: 50 (104 - z) = 30 (z - 100).
TEST(ValidationConnections, WeirConnectionEqualisesTwoStorageAreas) {
    const double c = 2.6, len = 40.0, crest = 101.0;
    const double area_a = 50.0, area_b = 30.0, za0 = 104.0, zb0 = 100.0;
    const json desc{
        {"units", "us"},
        {"stem", "ponds"},
        {"rivers", side_river(100.0)},
        {"storage_areas",
         {{{"name", "A"}, {"curve", {{95, 0}, {110, area_a * 15}}}, {"initial_elevation", za0}},
          {{"name", "B"}, {"curve", {{95, 0}, {110, area_b * 15}}}, {"initial_elevation", zb0}}}},
        {"structures",
         {{{"type", "connection"}, {"name", "A to B"}, {"from", "A"}, {"to", "B"},
           {"weir", {{"coefficient", c}, {"crest", {{0, crest}, {len, crest}}}}}}}},
        {"simulation",
         {{"start", "01JAN2001,0000"}, {"end", "01JAN2001,0800"}, {"interval", "2MIN"},
          {"tolerance_storage", 0.00001}, {"tolerance_wsel", 0.00001}, {"max_iterations", 30}}}};

    struct Step {
        double za, zb, dzb, dt;
    };
    std::vector<Step> steps;
    // The plan builder numbers storage areas in the order of the description.
    const int sa = 1, sb = 2;
    double zb_prev = zb0;
    test::TempDir dir;
    const RunResult r = run_with_steps(dir, desc, [&] {
        const double zb = mod_storage::zsa_d_a(sb);
        steps.push_back({mod_storage::zsa_d_a(sa), zb, zb - zb_prev, mod_time::d_time_delta * 3600.0});
        zb_prev = zb;
    });
    ASSERT_EQ(r.status, 0) << tail_of(r.text);
    ASSERT_GT(steps.size(), 100u);

    // Independent end state: equal levels at the volume-weighted level.
    const double z_end = (area_a * za0 + area_b * zb0) / (area_a + area_b);
    EXPECT_ABS(steps.back().za, z_end, 0.02);
    EXPECT_ABS(steps.back().zb, z_end, 0.02);

    const double v0 = area_a * (za0 - 95.0) + area_b * (zb0 - 95.0);  // acre-ft
    const double q_first = weir_flow(c, len, crest, za0, zb0);
    double worst_volume = 0.0, worst_flow = 0.0;
    for (std::size_t k = 0; k < steps.size(); ++k) {
        const Step& s = steps[k];
        const double v = area_a * (s.za - 95.0) + area_b * (s.zb - 95.0);
        worst_volume = std::max(worst_volume, std::fabs(v - v0) / v0);
        const double q_moved = area_b * sqft_per_acre * s.dzb / s.dt;  // cfs into B over the step
        const double q_weir = weir_flow(c, len, crest, s.za, s.zb);
        if (q_weir < 0.05 * q_first) continue;
        worst_flow = std::max(worst_flow, std::fabs(q_moved - q_weir) / q_weir);

    }
    EXPECT_LT(worst_volume, 1e-4) << "volume error (relative, max over the steps)";
    EXPECT_LT(worst_flow, 0.01) << "connection flow against the weir equation (relative, max over the steps)";
}

namespace {

// A rectangular reach of `count` sections 400 ft apart on a slope of 0.001, with an
// upstream flow hydrograph and a normal-depth end.
json interior_reach(int count, const json& inflow) {
    const Channel ch{50.0, 0.0, 0.03, manning_us, g_us};
    json reach{{"name", "Main"},
               {"initial_flow", inflow[0][1]},
               {"cross_sections", prismatic_sections(ch, count, 400.0, 100.0, 0.001, 20.0)},
               {"upstream", {{"type", "flow_hydrograph"}, {"series", inflow}}},
               {"downstream", {{"type", "normal_depth"}, {"slope", 0.001}}}};
    return json::array({json{{"name", "Creek"}, {"reaches", {reach}}}});
}

// Linear interpolation in a series of (t, v) points, held beyond its ends.
double series_at(const std::vector<std::pair<double, double>>& s, double t) {
    if (t <= s.front().first) return s.front().second;
    for (std::size_t k = 1; k < s.size(); ++k)
        if (t <= s[k].first)
            return s[k - 1].second + (t - s[k - 1].first) * (s[k].second - s[k - 1].second) / (s[k].first - s[k - 1].first);
    return s.back().second;
}

// The reach of interior_reach carrying 200 cfs for 5 hours, with an interior series of the
// given kind ("flow" or "stage") at station 1600.
json interior_series_plan(const std::string& kind, const std::vector<std::pair<double, double>>& series) {
    json points = json::array();
    for (const auto& [t, v] : series) points.push_back({t, v});
    return json{{"units", "us"},
                {"stem", "kib"},
                {"rivers", interior_reach(9, json{{0, 200}, {5, 200}})},
                {"interior_hydrographs",
                 {{{"river", "Creek"}, {"reach", "Main"}, {"station", "1600"}, {"kind", kind}, {"series", points}}}},
                {"simulation", {{"start", "01JAN2001,0000"}, {"end", "01JAN2001,0500"}, {"interval", "1MIN"}}}};
}

}  // namespace

// Case 6 (interior series): a flow series at station 1600 of a reach carrying 200 cfs
// imposes its own hydrograph on the segment that starts there; the flows at its section
// and at the next one follow the series at every step end.
TEST(ValidationConnections, InteriorFlowSeriesHoldsTheFlow) {
    const std::vector<std::pair<double, double>> series{{0, 200}, {1, 200}, {2, 320}, {3, 260}, {4, 200}, {5, 200}};
    const json desc = interior_series_plan("flow", series);
    double worst = 0.0;
    int steps = 0;
    test::TempDir dir;
    const RunResult r = run_with_steps(dir, desc, [&] {
        const int i = mod_tepo::node2ics(mod_un_data::hydro_kib_a(1).node);
        const double expected = series_at(series, mod_ccomp::t);
        for (int n : {i, i + 1}) worst = std::max(worst, std::fabs(mod_ccomp::q(n) - expected) / expected);
        ++steps;
    });
    ASSERT_TRUE(test::is_finished(r.status)) << tail_of(r.text);  // the held flow is checked here, not the books
    ASSERT_GT(steps, 250);
    EXPECT_LT(worst, 0.005) << "flow against the interior series (relative, max over the steps)";
}

// Case 6 (interior series): a stage series at station 1600 of a reach carrying 200 cfs
// holds the stage of its section, 1.5 to 3 ft above the normal-depth stage there, at every
// step end.
TEST(ValidationConnections, InteriorStageSeriesHoldsTheStage) {
    const Channel ch{50.0, 0.0, 0.03, manning_us, g_us};
    const double z_normal = 100.0 - 0.001 * 1600.0 + ch.normal_depth(200.0, 0.001);
    const std::vector<std::pair<double, double>> series{
        {0, z_normal + 1.5}, {1, z_normal + 1.5}, {2.5, z_normal + 3.0}, {4, z_normal + 2.0}, {5, z_normal + 2.0}};
    const json desc = interior_series_plan("stage", series);
    double worst = 0.0;
    int steps = 0;
    test::TempDir dir;
    const RunResult r = run_with_steps(dir, desc, [&] {
        const int i = mod_tepo::node2ics(mod_un_data::hydro_kib_a(1).node);
        worst = std::max(worst, std::fabs(mod_ccomp::z(i) - series_at(series, mod_ccomp::t)));
        ++steps;
    });
    ASSERT_TRUE(test::is_finished(r.status)) << tail_of(r.text);  // the held flow is checked here, not the books
    ASSERT_GT(steps, 250);
    EXPECT_LT(worst, 0.01) << "stage against the interior series (ft, max over the steps)";
}

// Case 3: a box culvert across the reach is given to the network by the family of rating
// curves the plan builder computed for it. Its tailwater never raises the family's headwater
// above the free-flow headwater (it stays below the lowest submerged curve, or the submerged
// curves give no higher headwater for the step's flow), so the structure passes free flow: at
// every step end the flow through it (equal at both ends of its segment) is the flow the
// family's free-flow table, interpolated linearly, gives for the computed headwater.
TEST(ValidationConnections, RatingFamilyPassesTheTableFlow) {
    const json box{{"name", "Box"},      {"shape", "box"},           {"barrels", 1},
                   {"rise", 5},          {"span", 10},               {"length", 50},
                   {"inverts", {98.8, 98.7}}, {"stations", {{25, 25}}}};
    const json desc{
        {"units", "us"},
        {"stem", "culv"},
        {"rivers", interior_reach(9, json{{0, 300}, {1, 300}, {3, 400}, {5, 300}, {6, 300}})},
        {"structures",
         {{{"type", "culvert"}, {"name", "Road"}, {"river", "Creek"}, {"reach", "Main"}, {"station", "1800"},
           {"weir", {{"coefficient", 2.6}, {"crest", {{0, 108.8}, {50, 108.8}}}}}, {"culverts", {box}}}}},
        {"simulation",
         {{"start", "01JAN2001,0000"}, {"end", "01JAN2001,0600"}, {"interval", "1MIN"}, {"tolerance_wsel", 0.0005}}}};
    double worst = 0.0, worst_continuity = 0.0, q_low = 1e9, q_high = 0.0;
    int steps = 0;
    bool is_free = true;
    test::TempDir dir;
    const RunResult r = run_with_steps(dir, desc, [&] {
        const ibc_con_rec& con = varo_ibc::ibc_con(1);
        const fam_rc& f = mod_data::fam_rc_a(con.table_pt);
        const int i = con.elem_up;
        std::vector<std::pair<double, double>> table, heads;
        for (int k = 1; k <= f.num_free; ++k) {
            table.push_back({f.free_elev(k), f.free_flow(k)});
            heads.push_back({f.free_flow(k), f.free_elev(k)});
        }
        const double q_table = series_at(table, mod_ccomp::z(i));
        const double q = mod_ccomp::q(i);
        const float zt = mod_ccomp::z(i + 1);
        if (!(zt < f.curve(1).tw_elev)) {
            fam_rc copy = f;  // the look-up moves the family's search hints
            is_free = is_free && rating_curve_get_wsel(static_cast<float>(q), zt, copy).zh <= series_at(heads, q) + 0.005;
        }
        worst = std::max(worst, std::fabs(q - q_table) / q_table);
        worst_continuity = std::max(worst_continuity, std::fabs(q - mod_ccomp::q(i + 1)) / q);
        q_low = std::min(q_low, q);
        q_high = std::max(q_high, q);
        ++steps;
    });
    ASSERT_EQ(r.status, 0) << tail_of(r.text);
    ASSERT_GT(steps, 300);
    ASSERT_EQ(varo_ibc::ibc_con(1).ibc_kind, 5);
    EXPECT_TRUE(is_free) << "the tailwater reached the submerged curves";
    EXPECT_GT(q_high - q_low, 50.0) << "the flow through the culvert should vary";
    EXPECT_LT(worst, 0.01) << "flow against the family's free-flow table (relative, max over the steps)";
    EXPECT_LT(worst_continuity, 1e-4) << "flow continuity across the structure";
}
