// Whole runs through the program entry of plans built by the plan builder, checked on the
// model state the run leaves: a storage area filled by a lateral hydrograph with no
// outflow (level pool, a curve and a constant area) reaches the stage of its curve at the
// inflowed volume; in the example network (a reach leaving a storage area, a combining
// junction) the junction holds one flow balance and equal stages and the reach start
// holds the storage area's stage. Truth: the curve at the hand-integrated volume, and the
// junction and storage conditions themselves.
#include <gtest/gtest.h>

#include <fstream>

#include "run/run_fixture.h"
#include "state/network_unknowns.h"
#include "state/pump_storage.h"
#include "state/topology.h"

using namespace wep;
using nlohmann::json;

namespace {

// The uniform-flow channel of the run fixture plus two ponds filled by lateral inflows of
// 100 cfs for 2 h, then 300 cfs for 2 h, then nothing for 2 h (linear between the points):
// volume = 100*2 + (100+300)/2*... computed below from the series.
json level_pool_plan() {
    json p = test::uniform::plan();
    p["storage_areas"] = json::array(
        {json{{"name", "Curve pond"}, {"curve", {{100, 0}, {102, 20}, {104, 100}, {110, 700}}}},
         json{{"name", "Flat pond"}, {"area", 40.0}, {"min_elevation", 95.0}}});
    const json series = {{0, 100}, {2, 100}, {4, 300}, {5, 0}, {6, 0}};
    p["lateral_inflows"] = json::array({json{{"storage_area", "Curve pond"}, {"name", "Curve inflow"}, {"series", series}},
                                        json{{"storage_area", "Flat pond"}, {"name", "Flat inflow"}, {"series", series}}});
    return p;
}

// Inflowed volume of the series in acre-feet (trapezoids between its points).
double inflow_acre_ft() {
    const double t[] = {0, 2, 4, 5, 6}, q[] = {100, 100, 300, 0, 0};
    double v = 0.0;
    for (int k = 1; k < 5; ++k) v += 0.5 * (q[k - 1] + q[k]) * (t[k] - t[k - 1]) * 3600.0;
    return v / 43560.0;
}

// Elevation of the curve (100, 0), (102, 20), (104, 100), (110, 700) at volume v.
double curve_stage(double v) {
    const double e[] = {100, 102, 104, 110}, vol[] = {0, 20, 100, 700};
    for (int k = 1; k < 4; ++k)
        if (v <= vol[k]) return e[k - 1] + (v - vol[k - 1]) / (vol[k] - vol[k - 1]) * (e[k] - e[k - 1]);
    return 110.0;
}

}  // namespace

// Level pool within 0.01 ft, for a curve and a constant area.
TEST(StorageRun, LevelPoolOfLateralInflow) {
    const test::run_result r = test::run_plan(level_pool_plan());
    ASSERT_EQ(r.status, 0) << test::tail(r.text);
    ASSERT_EQ(mod_storage::nsa, 2);
    const double v = inflow_acre_ft();  // 100*2 + 200*2 + 150*1 cfs-hours
    EXPECT_NEAR(mod_storage::zsa(1), curve_stage(v), 0.01);
    EXPECT_NEAR(mod_storage::zsa(2), 95.0 + v / 40.0, 0.01);
}

// The example network after its 48-hour flood.
TEST(StorageRun, ExampleNetworkJunctionAndStorageConditions) {
    std::ifstream in(std::string(WEP_SOURCE_DIR) + "/examples/small_river.json");
    ASSERT_TRUE(in.good());
    const json desc = json::parse(in);
    const test::run_result r = test::run_plan(desc);
    ASSERT_EQ(r.status, 0) << test::tail(r.text);
    // Reaches in description order: Big Creek Upper, Big Creek Lower, Mill Brook.
    ASSERT_EQ(mod_cbnd::nrch, 3);
    const int up_end = mod_cbnd::noded(1), down_start = mod_cbnd::nodeu(2), brook_end = mod_cbnd::noded(3);
    const int brook_start = mod_cbnd::nodeu(3);
    EXPECT_NEAR(mod_ccomp::q(down_start), mod_ccomp::q(up_end) + mod_ccomp::q(brook_end),
                1e-3 * std::fabs(mod_ccomp::q(down_start)) + 0.1);
    EXPECT_NEAR(mod_ccomp::z(up_end), mod_ccomp::z(down_start), 0.02);
    EXPECT_NEAR(mod_ccomp::z(brook_end), mod_ccomp::z(down_start), 0.02);
    EXPECT_NEAR(mod_ccomp::z(brook_start), mod_storage::zsa(1), 0.02);
}
