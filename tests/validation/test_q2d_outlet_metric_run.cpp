// End-to-end check of an outlet rating curve of a connection between two 2D flow areas in a
// metric plan, where the outlet's station decides the headwater cell it draws from. The
// plan is described once in US units and once in metric units (every length times 0.3048,
// every flow times 0.3048^3, the weir coefficient times 0.3048^0.5), each built by the
// plan builder and run whole.
// Truth: the engine computes in feet and cfs, so the metric run must be the US run with its
// results converted; and the water the outlet takes from "West" arrives in "East".
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "test_util.h"
#include "validation_fixture.h"

using namespace wep;
using namespace wep::test::validation;
using nlohmann::json;

namespace {

constexpr double m_per_ft = 0.3048, cms_per_cfs = m_per_ft * m_per_ft * m_per_ft;
const std::string outlet_ts = "/Results/Unsteady/Output/Output Blocks/Base Output/Unsteady Time Series/2D Flow Areas/";

// A 200 x 200 ft area of 100 ft cells at x0, flat at 0 ft; with the step, the ground north
// of y = 100 stands at 5 ft.
json square_area(double x0, bool step) {
    json a{{"rectangle", {x0, 0, x0 + 200, 200}},
           {"cell_size", 100},
           {"terrain", {{"plane", {{"elevation", 0.0}}}}},
           {"mannings_n", 0.04},
           {"parameters", {{"ws_tolerance", 0.001}, {"volume_tolerance", 0.001}}}};
    if (step) a["terrain"]["steps"] = json::array({json{{"point", {0, 100}}, {"normal", {0, 1}}, {"height", 5.0}}});
    return a;
}

// "West" (the step; water at 4 ft in its southern cells) joined to "East" (dry) by the
// connection "Link": a weir far above the water, and an outlet rating curve (2 ft: 0,
// 10 ft: 40 cfs) at crest station 150 ft. The headwater line runs down West's east side
// from (200, 200) to (200, 0), so the crest stations 0 to 100 ft lie beside the northern
// cell (ground 5 ft, above the curve's first stage: the engine refuses an outlet there)
// and 100 to 200 ft beside the southern one. The outlet delivers into East's cell 0.
json us_plan() {
    json link{{"type", "connection"},
              {"name", "Link"},
              {"from", "West"},
              {"to", "East"},
              {"weir", {{"coefficient", 2.6}, {"crest", {{0, 20}, {200, 20}}}}},
              {"rating_curve", {{2, 0}, {10, 40}}},
              {"headwater_2d", {{"from", {200, 200}}, {"to", {200, 0}}}},
              {"tailwater_2d", {{"from", {300, 0}}, {"to", {300, 200}}}},
              {"links_2d", {{"rating_curve", {{"station", 150}, {"width", 5}, {"downstream", {{0, 0, 10}}}}}}}};
    return json{{"title", "Outlet"},
                {"units", "us"},
                {"stem", "outlet"},
                {"rivers", side_river(10.0)},
                {"storage_areas", json::array({json{{"name", "West"}, {"initial_elevation", 4.0}, {"area_2d", square_area(0, true)}},
                                               json{{"name", "East"}, {"area_2d", square_area(300, false)}}})},
                {"structures", json::array({link})},
                {"settings_2d", {{"only_2d", true}, {"cores", 1}, {"ws_tolerance_1d2d", 0.01}}},
                {"simulation", {{"start", "01JAN2000,0000"}, {"end", "01JAN2000,0100"}, {"interval", "1MIN"},
                                {"mapping_output", "10MIN"}, {"tolerance_wsel", 0.02}, {"tolerance_storage", 0.05}}}};
}

// The same plan described in metric units.
json metric_twin(json d) {
    const double L = m_per_ft, Q = cms_per_cfs;
    const auto scale = [](json& v, double f) { v = v.get<double>() * f; };
    d["units"] = "metric";
    json& reach = d["rivers"][0]["reaches"][0];
    scale(reach["initial_flow"], Q);
    for (json& p : reach["upstream"]["series"]) scale(p[1], Q);
    for (json& x : reach["cross_sections"]) {
        for (const char* k : {"width", "height", "invert"}) scale(x["shape"][k], L);
        for (json& l : x["lengths"]) scale(l, L);
    }
    for (json& sa : d["storage_areas"]) {
        if (sa.contains("initial_elevation")) scale(sa["initial_elevation"], L);
        json& a = sa["area_2d"];
        for (json& c : a["rectangle"]) scale(c, L);
        scale(a["cell_size"], L);
        scale(a["terrain"]["plane"]["elevation"], L);
        if (a["terrain"].contains("steps"))
            for (json& s : a["terrain"]["steps"]) {
                for (json& c : s["point"]) scale(c, L);
                scale(s["height"], L);
            }
        for (const char* k : {"ws_tolerance", "volume_tolerance"}) scale(a["parameters"][k], L);
    }
    json& s = d["structures"][0];
    scale(s["weir"]["coefficient"], std::sqrt(L));
    for (json& p : s["weir"]["crest"]) scale(p[0], L), scale(p[1], L);
    for (json& p : s["rating_curve"]) scale(p[0], L), scale(p[1], Q);
    for (const char* line : {"headwater_2d", "tailwater_2d"})
        for (const char* k : {"from", "to"})
            for (json& c : s[line][k]) scale(c, L);
    json& o = s["links_2d"]["rating_curve"];
    scale(o["station"], L);
    scale(o["width"], L);
    for (json& r : o["downstream"]) scale(r[1], L), scale(r[2], L);
    scale(d["settings_2d"]["ws_tolerance_1d2d"], L);
    for (const char* k : {"tolerance_wsel", "tolerance_storage"}) scale(d["simulation"][k], L);
    return d;
}

}  // namespace

// Norms: every cell water surface of every output row of both areas, the metric one over
// 0.3048, within 1e-4 ft of the US one (single-precision rounding of the converted inputs
// and results); in the US run, the volume West's southern cells lost equals the volume East
// gained within 0.5 %, and it is more than 10,000 ft^3 (the outlet ran).
TEST(Q2dOutletMetricRun, OutletStationOfAMetricPlanPicksTheSameCellAsTheUsPlan) {
    TempDir dir_us, dir_si;
    const RunResult us = run_plan_in(dir_us, us_plan());
    ASSERT_EQ(us.status, 0) << tail_of(us.text);
    std::vector<hsize_t> dims;
    std::vector<std::vector<double>> ws_us;
    for (const char* area : {"West", "East"}) {
        ws_us.push_back(h5_dataset(us.hdf_path, outlet_ts + area + "/Water Surface", dims));
        ASSERT_EQ(dims.size(), 2u);
        ASSERT_EQ(dims[0], 7u);   // 0 to 60 min every 10 min
        ASSERT_EQ(dims[1], 12u);  // 4 real cells and 8 boundary cells
    }
    const RunResult si = run_plan_in(dir_si, metric_twin(us_plan()));
    ASSERT_EQ(si.status, 0) << tail_of(si.text);
    for (std::size_t k = 0; k < 2; ++k) {
        SCOPED_TRACE(k == 0 ? "West" : "East");
        const std::vector<double> ws = h5_dataset(si.hdf_path, outlet_ts + (k == 0 ? "West" : "East") + "/Water Surface", dims);
        ASSERT_EQ(ws.size(), ws_us[k].size());
        for (std::size_t i = 0; i < ws.size(); ++i) EXPECT_ABS(ws[i] / m_per_ft, ws_us[k][i], 1e-4) << "value " << i;
    }
    // the US run: West's cells 0 and 1 (ground 0) drained into East's four cells (ground 0)
    const auto last = [](const std::vector<double>& v, std::size_t c) { return v[6 * 12 + c]; };
    const double lost = 100.0 * 100.0 * ((4.0 - last(ws_us[0], 0)) + (4.0 - last(ws_us[0], 1)));
    double gained = 0.0;
    for (std::size_t c = 0; c < 4; ++c) gained += 100.0 * 100.0 * last(ws_us[1], c);
    EXPECT_GT(lost, 10000.0);
    EXPECT_REL(gained, lost, 5e-3);
}
