// End-to-end runs of plans of 2D flow areas only ("2D Only"; the plan builder's river is
// the placeholder reach), written by the plan builder and run through the program entry:
//   a. a closed basin on a tilted plane filled through a flow line, then left to settle:
//      stored volume against the counted inflow (error below 0.01 % of the inflow), and
//      every cell's final water surface against the level that holds the inflowed volume
//      over the terrain (within 0.01 ft); with a ridge and a depression behind it, in both
//      equation sets, each side at the level its volume gives (within 0.01 ft);
//   b. a basin with a stage line: every cell held at the line's stage within the area's
//      water-surface tolerance; a basin with a steady inflow and a rating-curve line: the
//      outflow equals the inflow and the cells along the line stand at the curve's stage
//      of that flow within the same tolerance;
//   c. the 2D result datasets of a run read back through the HDF5 library: the cell water
//      surfaces of the last output row equal the engine's at the end of the run (within
//      single-precision rounding), the depths are water surface minus the cell bottoms.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "core/run_stop.h"
#include "coupling/q2d_run.h"
#include "solver/q2d_region.h"
#include "state/fv_settings.h"
#include "run/run_ops.h"
#include "state/mod_data.h"
#include "state/mod_time.h"
#include "state/q2d_area.h"
#include "solver/q2d_settings.h"
#include "test_util.h"
#include "validation_fixture.h"

using namespace wep;
using namespace wep::test::validation;
using nlohmann::json;

namespace {

const std::string ts_areas = "/Results/Unsteady/Output/Output Blocks/Base Output/Unsteady Time Series/2D Flow Areas/";

// A rectangular 2D area "Basin" (x0..x1, y0..y1) on the plane z0 + sx x, with the given
// boundary lines, in a plan that computes its 2D areas only.
json basin_plan(double x1, double y1, double cell, double z0, double sx, const json& lines, const std::string& end,
                const json& params = json::object()) {
    json area{{"rectangle", {0, 0, x1, y1}},
              {"cell_size", cell},
              {"terrain", {{"plane", {{"elevation", z0}, {"slope_x", sx}, {"slope_y", 0.0}}}}},
              {"mannings_n", 0.05},
              {"samples", 2},
              {"parameters", params},
              {"boundary_lines", lines}};
    return json{{"title", "2D basin"},
                {"units", "us"},
                {"stem", "basin"},
                {"rivers", side_river(10.0)},
                {"simulation", {{"start", "01JAN2000,0000"}, {"end", end}, {"interval", "1MIN"},
                                {"mapping_output", "30MIN"}}},
                {"settings_2d", {{"only_2d", true}, {"cores", 1}}},
                {"storage_areas", json::array({json{{"name", "Basin"}, {"area_2d", area}}})}};
}

// Flow (cfs) of a piecewise-linear series at t (h).
double series_at(const std::vector<std::pair<double, double>>& s, double t) {
    if (t <= s.front().first) return s.front().second;
    for (std::size_t i = 1; i < s.size(); ++i)
        if (t <= s[i].first) {
            const double w = (t - s[i - 1].first) / (s[i].first - s[i - 1].first);
            return s[i - 1].second + w * (s[i].second - s[i - 1].second);
        }
    return s.back().second;
}

// The flow line "Inflow" along the west side (x = 0, from y1 down to 0) with the
// piecewise-linear series q (h, cfs).
json west_inflow(double y1, const std::vector<std::pair<double, double>>& q) {
    json series = json::array();
    for (const auto& p : q) series.push_back({p.first, p.second});
    return json{{"name", "Inflow"}, {"type", "flow"}, {"from", {0, y1}}, {"to", {0, 0}}, {"series", series}};
}

}  // namespace

// A 400 x 200 ft basin of 50 ft cells on the plane 10 + 0.002 x (ground 10.0 to 10.8 ft),
// closed but for a flow line on its west side: 50 cfs for one hour, falling to 0 at 1.5 h,
// then 1.5 h to settle. Solved in whole steps, and in three time slices per step. The flow
// of a 2D step ending at part f of the 1D step is f Q(t_end) + (1 - f) Q(t_begin), so the
// inflowed volume is the sum of those flows times the 2D step over the one-minute steps. Every cell is
// under water at the end, so the level holding volume V is the mean ground (10.4 ft) plus
// V over the plan area (the sub-grid tables sample the plane symmetrically in each cell, so
// a wet cell stores exactly its area times the depth over its mean ground).
// Norms: |dV - V_in| / V_in < 1e-4 (dV from the run's starting and ending volumes, V_in the
// run's counted inflow, which must equal the series sum within 1e-6, and the same error
// percentage in the area's summary of the result file); max over the real cells of
// |WS - level| < 0.01 ft in the last output row. The area's water-surface and volume
// tolerances are 0.001 ft, so that the Newton iterations close each step's balance well
// inside the volume norm.
TEST(Q2dPlanRun, ClosedBasinFilledThroughAFlowLineHoldsTheInflowedVolume) {
    Areas2D areas;  // the 2D areas of the run the test starts
    for (const int slices : {1, 3}) {
        SCOPED_TRACE(slices);
        TempDir dir;
        const std::vector<std::pair<double, double>> q = {{0, 50}, {1, 50}, {1.5, 0}, {4, 0}};
        const json lines = json::array({west_inflow(200, q)});
        const json params{{"ws_tolerance", 0.001}, {"volume_tolerance", 0.001}, {"max_iterations", 40},
                          {"time_slices", slices}};
        const RunResult r = run_plan_in(dir, basin_plan(400, 200, 50, 10.0, 0.002, lines, "01JAN2000,0300", params), &areas);
        ASSERT_EQ(r.status, 0) << tail_of(r.text);
        ASSERT_NE(areas.get(), nullptr);
        const q2d_area_state& st = *q2d_run_state(areas.get(), 1);

        double v_in = 0.0;
        for (int j = 1; j <= 180; ++j)
            for (int k = 1; k <= slices; ++k) {
                const double f = static_cast<double>(static_cast<float>(k) / static_cast<float>(slices));
                v_in += (f * series_at(q, j / 60.0) + (1.0 - f) * series_at(q, (j - 1) / 60.0)) * 60.0 / slices;
            }
        EXPECT_REL(st.vol_in, v_in, 1e-6);
        EXPECT_EQ(st.vol_out, 0.0);
        const double stored = st.vol_end - st.vol_start;
        EXPECT_LT(std::fabs(stored - st.vol_in) / st.vol_in, 1e-4) << stored << " " << st.vol_in;
        // the area's summary in the result file reports the same balance (acre-feet, percent)
        const std::string summary =
            "/Results/Unsteady/Output/Output Blocks/Base Output/Summary Output/2D Flow Areas/Basin";
        EXPECT_REL(h5_attr_float(r.hdf_path, summary, "Vol Accounting External Inflow"), v_in / 43560.0, 1e-5);
        EXPECT_LT(h5_attr_float(r.hdf_path, summary, "Vol Accounting Error Percentage"), 0.01);

        const double level = 10.4 + v_in / (400.0 * 200.0);
        const std::vector<double> ws = h5_first_last_rows(r.hdf_path, ts_areas + "Basin/Water Surface").second;
        const int32_t real = st.num_cell_interior;
        ASSERT_GE(static_cast<int32_t>(ws.size()), real);
        ASSERT_EQ(real, 32);
        for (int32_t c = 0; c < real; ++c) EXPECT_ABS(ws[static_cast<std::size_t>(c)], level, 0.01) << "cell " << c;
    }
}

// The closed basin of 50 ft cells, 400 x 200 ft, with a ridge along x = 200 and a
// depression behind it: the ground is the plane 10 + 0.002 x west of x = 199, raised 3 ft
// on the strip 199 < x <= 201 and lowered 2 ft east of it. The strip holds no sample of a
// cell's volume table, only the samples of the faces on x = 200, so the cells on either
// side are planes (west 10.0 to 10.4 ft, mean 10.2; east 8.4 to 8.8 ft, mean 8.6) and the
// faces between them a level crest at 13.4 ft. The inflow of the first test (225,000 ft^3,
// more than the 128,000 ft^3 the west side holds below the crest) enters on the west side
// and spills over the crest into the depression; then both sides settle for 3.5 hours.
// Truth, from the volumes over the terrain: the west side keeps the volume below the
// crest, level 13.4; the depression holds the rest, level 8.6 + (V_in - 128,000) / 40,000
// (about 10.99, above its highest ground). Besides, each side's own volume over the
// terrain, from its cells' final water surfaces, gives a level (its mean water surface)
// at which every cell of the side must stand.
// Both equation sets. The shallow-water set runs at 10 s steps: at 1 min the spill over
// the crest reaches a Courant number near 20 and its surges drain the west side 0.4 ft
// below the crest (face areas of the step lag the velocities).
// Norms: |dV - V_in| / V_in < 1e-4 (0.01 %); every cell within 0.01 ft of its side's
// level from the volumes and of the level of its own side's volume.
TEST(Q2dPlanRun, DepressionBehindARidgeFillsToTheLevelsOfTheVolumes) {
    Areas2D areas;  // the 2D areas of the run the test starts
    struct Case {
        const char* set;
        const char* interval;
        int steps;  // steps in the five hours
    };
    for (const Case& k : {Case{"Diffusion Wave", "1MIN", 300}, Case{"Momentum", "10SEC", 1800}}) {
        SCOPED_TRACE(k.set);
        TempDir dir;
        const std::vector<std::pair<double, double>> q = {{0, 50}, {1, 50}, {1.5, 0}, {5, 0}};
        const json lines = json::array({west_inflow(200, q)});
        const json params{{"ws_tolerance", 0.001}, {"volume_tolerance", 0.001}, {"max_iterations", 40},
                          {"equation_set", k.set}};
        json desc = basin_plan(400, 200, 50, 10.0, 0.002, lines, "01JAN2000,0500", params);
        desc["simulation"]["interval"] = k.interval;
        desc["storage_areas"][0]["area_2d"]["terrain"]["steps"] =
            json::array({json{{"point", {199, 0}}, {"normal", {1, 0}}, {"height", 3.0}},
                         json{{"point", {201, 0}}, {"normal", {1, 0}}, {"height", -5.0}}});
        const RunResult r = run_plan_in(dir, desc, &areas);
        ASSERT_EQ(r.status, 0) << tail_of(r.text);
        const q2d_area_state& st = *q2d_run_state(areas.get(), 1);
        const double dt = 5.0 * 3600.0 / k.steps;
        double v_in = 0.0;  // a whole step takes its end flow
        for (int j = 1; j <= k.steps; ++j) v_in += series_at(q, j * dt / 3600.0) * dt;
        EXPECT_REL(st.vol_in, v_in, 1e-6);
        EXPECT_EQ(st.vol_out, 0.0);
        EXPECT_LT(std::fabs(st.vol_end - st.vol_start - v_in) / v_in, 1e-4) << st.vol_end - st.vol_start;

        const double crest = 13.4, side = 200.0 * 200.0, cell = 50.0 * 50.0;
        const double level[2] = {crest, 8.6 + (v_in - side * (crest - 10.2)) / side};  // west, east
        const std::vector<double> ws = h5_first_last_rows(r.hdf_path, ts_areas + "Basin/Water Surface").second;
        std::vector<hsize_t> dims;
        const std::vector<double> xy =
            h5_dataset(r.hdf_path, "/Geometry/2D Flow Areas/Basin/Cells Center Coordinate", dims);
        const int32_t real = st.num_cell_interior;
        ASSERT_EQ(real, 32);
        ASSERT_GE(static_cast<int32_t>(ws.size()), real);
        ASSERT_GE(static_cast<int32_t>(xy.size()), 2 * real);
        const auto side_of = [&](int32_t c) { return xy[2 * static_cast<std::size_t>(c)] < 200.0 ? 0 : 1; };
        // each side's volume over its plane ground, from its cells' water surfaces
        double vol[2] = {0.0, 0.0};
        for (int32_t c = 0; c < real; ++c) {
            const int s = side_of(c);
            const double ground = (s == 0 ? 10.0 : 8.0) + 0.002 * xy[2 * static_cast<std::size_t>(c)];  // cell mean
            ASSERT_GT(ws[static_cast<std::size_t>(c)], ground + 0.002 * 25.0) << "cell " << c << " not under water";
            vol[s] += cell * (ws[static_cast<std::size_t>(c)] - ground);
        }
        for (int32_t c = 0; c < real; ++c) {
            const int s = side_of(c);
            const double own = (s == 0 ? 10.2 : 8.6) + vol[s] / side;
            EXPECT_ABS(ws[static_cast<std::size_t>(c)], level[s], 0.01) << "cell " << c << " side " << s;
            EXPECT_ABS(ws[static_cast<std::size_t>(c)], own, 0.01) << "cell " << c << " side " << s;
        }
    }
}

// A metric 300 x 100 m basin of 50 m cells on the plane 100 + 0.002 x m (ground 100.0 to
// 100.6 m: 328.084 ft and up, not exact in single precision), closed, its only line a flow
// line that carries nothing, for an hour. Without a stated starting water surface every cell
// starts at its own bottom and nothing ever enters, so the area holds no water at any time:
// every depth of every output row is exactly 0 and the starting and ending volumes are 0.
// With a starting water surface of 100.3 m the cells start at max(bottom, 100.3), a lake
// at rest that stays (norm: |WS - max(bottom, 100.3)| < 1e-4 m in the first and last rows).
TEST(Q2dPlanRun, StartingWaterSurfaceOfTheStorageArea) {
    Areas2D areas;  // the 2D areas of the run the test starts
    for (const bool stated : {false, true}) {
        SCOPED_TRACE(stated ? "stated" : "none");
        TempDir dir;
        const json lines = json::array(
            {json{{"name", "Inflow"}, {"type", "flow"}, {"from", {0, 100}}, {"to", {0, 0}}, {"series", {{0, 0}, {4, 0}}}}});
        json desc = basin_plan(300, 100, 50, 100.0, 0.002, lines, "01JAN2000,0100");
        desc["units"] = "metric";
        if (stated) desc["storage_areas"][0]["initial_elevation"] = 100.3;
        const RunResult r = run_plan_in(dir, desc, &areas);
        ASSERT_EQ(r.status, 0) << tail_of(r.text);
        const q2d_area_state& st = *q2d_run_state(areas.get(), 1);
        const solverregion2d::SolverRegion2D& reg = areas.get()->multi.regions(1);
        const int32_t real = st.num_cell_interior;
        ASSERT_EQ(real, 12);
        const auto ws = h5_first_last_rows(r.hdf_path, ts_areas + "Basin/Water Surface");
        const auto depth = h5_first_last_rows(r.hdf_path, ts_areas + "Basin/Depth");
        for (const auto* rows : {&depth.first, &depth.second}) ASSERT_GE(static_cast<int32_t>(rows->size()), real);
        for (int32_t c = 1; c <= real; ++c) {
            const std::size_t i = static_cast<std::size_t>(c - 1);
            if (!stated) {
                EXPECT_EQ(depth.first[i], 0.0) << "cell " << c;
                EXPECT_EQ(depth.second[i], 0.0) << "cell " << c;
                continue;
            }
            const double level = std::max(solverregion2d::cellbottom(reg, c) * 0.3048, 100.3);
            EXPECT_ABS(ws.first[i], level, 1e-4) << "cell " << c;
            EXPECT_ABS(ws.second[i], level, 1e-4) << "cell " << c;
        }
        if (!stated) {
            EXPECT_EQ(st.vol_start, 0.0);
            EXPECT_EQ(st.vol_end, 0.0);
        } else {
            EXPECT_GT(st.vol_start, 0.0);
        }
    }
}

// A 300 x 100 basin of 50 cells on the plane 10 + 0.002 x (ground 10.0 to 10.6), dry at
// the start, with a stage line of constant stage 12 along its east side; in ft, and in m
// (a metric plan: the engine computes in ft, the results are written in m). After three
// hours the whole area stands at the line's stage.
// Norm: max over the real cells of |WS - 12| in the last output row below the area's
// water-surface tolerance (0.01 plan units); the stored volume equals the plan area times
// the depth over the mean ground (10.3) within the same tolerance times the plan area.
TEST(Q2dPlanRun, StageLineHoldsTheAreaAtItsStage) {
    Areas2D areas;  // the 2D areas of the run the test starts
    for (const bool metric : {false, true}) {
        SCOPED_TRACE(metric ? "metric" : "US");
        TempDir dir;
        const json lines = json::array({json{{"name", "Outlet"},
                                             {"type", "stage"},
                                             {"from", {300, 0}},
                                             {"to", {300, 100}},
                                             {"series", {{0, 12.0}, {4, 12.0}}}}});
        const double tol = 0.01;
        json desc = basin_plan(300, 100, 50, 10.0, 0.002, lines, "01JAN2000,0300", json{{"ws_tolerance", tol}});
        if (metric) desc["units"] = "metric";
        const double ft3 = metric ? std::pow(1.0 / 0.3048, 3) : 1.0;  // plan volume unit in ft^3
        const RunResult r = run_plan_in(dir, desc, &areas);
        ASSERT_EQ(r.status, 0) << tail_of(r.text);
        const q2d_area_state& st = *q2d_run_state(areas.get(), 1);
        const std::vector<double> ws = h5_first_last_rows(r.hdf_path, ts_areas + "Basin/Water Surface").second;
        ASSERT_EQ(st.num_cell_interior, 12);
        ASSERT_GE(static_cast<int32_t>(ws.size()), st.num_cell_interior);
        for (int32_t c = 0; c < st.num_cell_interior; ++c)
            EXPECT_LT(std::fabs(ws[static_cast<std::size_t>(c)] - 12.0), tol) << "cell " << c;
        EXPECT_ABS(st.vol_end / ft3, 300.0 * 100.0 * (12.0 - 10.3), tol * 300.0 * 100.0);
        // the water came in through the stage line and was counted there
        EXPECT_REL(st.vol_in - st.vol_out, st.vol_end - st.vol_start, 1e-3);
    }
}

// A 300 x 100 ft basin of 50 ft cells on the plane 10 + 0.002 x (ground 10.0 to 10.6 ft),
// dry at the start, with a steady inflow line on its west side and a rating-curve line
// along its east side (the curve 10.6 ft: 0, 11.0 ft: 10 cfs, 11.6 ft: 40 cfs). After three
// hours the flow through the curve's line equals the inflow and the area next to the line
// stands at the curve's stage of that flow; for 5 and 30 cfs, on each segment of the curve.
// Norms: the outflow (the sum of the line's flows in the last output row) within 0.1 % of
// the inflow; the water surface of each real cell along the line (centres at x = 275) in
// the last row within the area's water-surface tolerance of the curve's stage at the
// outflow; the counted volumes close the area's balance within 1e-3 (relative). The
// water-surface and volume tolerances are 0.001 ft, as in the closed basin: at the default
// 0.01 ft the balance of the 5 cfs run is off by 1.2 %.
TEST(Q2dPlanRun, RatingCurveLineHoldsTheAreaOnItsCurve) {
    const std::vector<std::pair<double, double>> curve = {{10.6, 0}, {11.0, 10}, {11.6, 40}};
    const auto stage_of = [&](double q) {  // the curve's stage at flow q
        for (std::size_t i = 1; i < curve.size(); ++i)
            if (q <= curve[i].second)
                return curve[i - 1].first + (q - curve[i - 1].second) / (curve[i].second - curve[i - 1].second) *
                                                (curve[i].first - curve[i - 1].first);
        return curve.back().first;
    };
    json rating = json::array();
    for (const auto& p : curve) rating.push_back({p.first, p.second});
    for (const double q : {5.0, 30.0}) {
        SCOPED_TRACE(q);
        TempDir dir;
        const json lines = json::array(
            {json{{"name", "Inflow"}, {"type", "flow"}, {"from", {0, 100}}, {"to", {0, 0}}, {"series", {{0, q}, {4, q}}}},
             json{{"name", "Outlet"}, {"type", "rating_curve"}, {"from", {300, 0}}, {"to", {300, 100}},
                  {"rating", rating}}});
        const double tol = 0.001;
        const RunResult r = run_plan_in(dir, basin_plan(300, 100, 50, 10.0, 0.002, lines, "01JAN2000,0300",
                                                        json{{"ws_tolerance", tol}, {"volume_tolerance", tol}}));
        ASSERT_EQ(r.status, 0) << tail_of(r.text);
        const std::vector<double> flows =
            h5_first_last_rows(r.hdf_path, ts_areas + "Basin/Boundary Conditions/Outlet - Flow").second;
        ASSERT_EQ(flows.size(), 2u);  // one per cell along the line
        double out = 0.0;
        for (double f : flows) out += f;
        EXPECT_REL(out, q, 1e-3);
        const std::vector<double> ws = h5_first_last_rows(r.hdf_path, ts_areas + "Basin/Water Surface").second;
        std::vector<hsize_t> dims;
        const std::vector<double> xy =
            h5_dataset(r.hdf_path, "/Geometry/2D Flow Areas/Basin/Cells Center Coordinate", dims);
        const q2d_area_state& st = *q2d_run_state(r.areas.get(), 1);
        ASSERT_EQ(st.num_cell_interior, 12);
        int along = 0;
        for (int32_t c = 0; c < st.num_cell_interior; ++c) {
            if (xy[2 * static_cast<std::size_t>(c)] != 275.0) continue;
            ++along;
            EXPECT_ABS(ws[static_cast<std::size_t>(c)], stage_of(out), tol) << "cell " << c;
        }
        EXPECT_EQ(along, 2);
        EXPECT_REL(st.vol_in - st.vol_out, st.vol_end - st.vol_start, 1e-3);
    }
}

// A 300 x 100 ft basin of 50 ft cells on the plane 10 + 0.002 x (ground 10.0 to 10.6 ft),
// dry at the start, with a steady inflow of 10 cfs on its west side and a stage line along
// its east side whose stage, 10.4 ft, lies below the bottoms of the cells along the line
// (10.5 to 10.6 ft): the line is a free outlet, and what reaches it leaves the area through
// it and is counted there. Both equation sets (the shallow-water set at 10 s steps).
// Norms: the area's balance (stored volume against the counted inflow less the counted
// outflow) within 1e-4 of the inflow (diffusion wave) and 5e-4 (shallow water, which
// gains 1.3e-4 to 3e-4 on this wetting front at every step from 1 min down to 2 s; before
// the line's cells were held at their bottoms both sets lost 86 %); after four hours the outflow (the sum of the line's
// flows in the last output row) within 1 % of the inflow.
TEST(Q2dPlanRun, StageLineBelowItsCellsIsAFreeOutletThatCountsItsFlow) {
    Areas2D areas;  // the 2D areas of the run the test starts
    for (const char* set : {"Diffusion Wave", "Momentum"}) {
        SCOPED_TRACE(set);
        TempDir dir;
        const double q = 10.0;
        const json lines = json::array(
            {json{{"name", "Inflow"}, {"type", "flow"}, {"from", {0, 100}}, {"to", {0, 0}}, {"series", {{0, q}, {5, q}}}},
             json{{"name", "Outlet"}, {"type", "stage"}, {"from", {300, 0}}, {"to", {300, 100}},
                  {"series", {{0, 10.4}, {5, 10.4}}}}});
        json desc = basin_plan(300, 100, 50, 10.0, 0.002, lines, "01JAN2000,0400",
                               json{{"ws_tolerance", 0.001}, {"volume_tolerance", 0.001}, {"equation_set", set}});
        const bool momentum = std::string(set) == "Momentum";
        if (momentum) desc["simulation"]["interval"] = "10SEC";
        const RunResult r = run_plan_in(dir, desc, &areas);
        ASSERT_EQ(r.status, 0) << tail_of(r.text);
        const q2d_area_state& st = *q2d_run_state(areas.get(), 1);
        ASSERT_GT(st.vol_in, 0.0);
        EXPECT_LT(std::fabs((st.vol_end - st.vol_start) - (st.vol_in - st.vol_out)) / st.vol_in, momentum ? 5e-4 : 1e-4)
            << "stored " << st.vol_end - st.vol_start << ", in " << st.vol_in << ", out " << st.vol_out;
        const std::vector<double> flows =
            h5_first_last_rows(r.hdf_path, ts_areas + "Basin/Boundary Conditions/Outlet - Flow").second;
        ASSERT_EQ(flows.size(), 2u);  // one per cell along the line
        double out = 0.0;
        for (double f : flows) out += f;
        EXPECT_REL(out, q, 1e-2);
    }
}

// The run option "GRAVITY" is the base gravity of the 2D solver as well: a basin run with
// GRAVITY 30 ft/s2 solves with a gravity of 30 ft/s2 (the plan gives no latitude, so no
// latitude term applies), one without it with the solver's own 32.087687.
TEST(Q2dPlanRun, GravityOfTheRunIsTheGravityOfThe2dSolver) {
    Areas2D areas;  // the 2D areas of the run the test starts
    for (const bool custom : {false, true}) {
        SCOPED_TRACE(custom ? "GRAVITY 30" : "default");
        TempDir dir;
        const json lines = json::array({json{{"name", "Outlet"},
                                             {"type", "stage"},
                                             {"from", {300, 0}},
                                             {"to", {300, 100}},
                                             {"series", {{0, 12.0}, {1, 12.0}}}}});
        json desc = basin_plan(300, 100, 50, 10.0, 0.002, lines, "01JAN2000,0010");
        if (custom) desc["custom_flags"] = json::array({json{{"keyword", "GRAVITY"}, {"values", {30.0}}}});
        const RunResult r = run_plan_in(dir, desc, &areas);
        ASSERT_EQ(r.status, 0) << tail_of(r.text);
        ASSERT_TRUE(areas.get());
        const double g = custom ? 30.0 : 32.087687;
        EXPECT_DOUBLE_EQ(physicsconstants::g0, g);
        EXPECT_DOUBLE_EQ(areas.get()->multi.regions(1).control.gravity, g);
    }
}

// The bundled plan of a reach and two 2D areas (tests/fixtures/plan2d/two_areas.json): the
// shallow-water area "Basin" with a flow line, a stage line below most of its cells, a
// normal-depth line, a rating-curve line, an internal flow line and rain; the
// diffusion-wave area "Plain" with a flow line and a stage line at the ground of its cells.
// Norm: the run's volume accounting error ("Vol Accounting Error Percentage" of the run
// summary) below 0.01 %, as for the other validation plans, and each area's error in the
// area summaries below 0.01 % (before the stage lines' cells were held at their bottoms:
// 2.1 % for the run, 74 % for "Plain").
TEST(Q2dPlanRun, TwoAreasPlanBalancesItsVolume) {
    std::ifstream in(std::string(WEP_FIXTURE_DIR) + "/plan2d/two_areas.json");
    ASSERT_TRUE(in.good());
    const json desc = json::parse(in);
    TempDir dir;
    const RunResult r = run_plan_in(dir, desc);
    ASSERT_EQ(r.status, 0) << tail_of(r.text);
    EXPECT_LT(std::fabs(h5_attr_float(r.hdf_path, "/Results/Unsteady/Summary", "Vol Accounting Error Percentage")),
              0.01);
    const std::string summary = "/Results/Unsteady/Output/Output Blocks/Base Output/Summary Output/2D Flow Areas/";
    for (const char* area : {"Basin", "Plain"})
        EXPECT_LT(std::fabs(h5_attr_float(r.hdf_path, summary + area, "Vol Accounting Error Percentage")), 0.01)
            << area;
}

// A 2D-only plan run from the command line (the program entry with the table file and the
// run-file extension) writes the 2D result datasets. Read back through the HDF5 library:
// the cell water surfaces of the last output row (written at the end of the run) equal the
// engine's cell water surfaces at the end of the run in single precision, and the depths
// equal those water surfaces less the cell bottoms. Tolerance: one single-precision rounding
// (relative 1e-6). The 2D volume table of the text output gives the area's ending volume,
// inflow and outflow (within half a unit of the third decimal, the digits the table prints
// for these values).
TEST(Q2dPlanRun, CommandLineRunWritesTheEnginesWaterSurfaces) {
    Areas2D areas;  // the 2D areas of the run the test starts
    TempDir dir;
    const json lines = json::array(
        {json{{"name", "Inflow"}, {"type", "flow"}, {"from", {0, 100}}, {"to", {0, 0}}, {"series", {{0, 20}, {4, 40}}}},
         json{{"name", "Outlet"}, {"type", "stage"}, {"from", {300, 0}}, {"to", {300, 100}},
              {"series", {{0, 11.0}, {4, 11.5}}}}});
    const RunResult r = run_plan_in(dir, basin_plan(300, 100, 50, 10.0, 0.002, lines, "01JAN2000,0100"), &areas);
    ASSERT_EQ(r.status, 0) << tail_of(r.text);
    ASSERT_NE(areas.get(), nullptr);
    const solverregion2d::SolverRegion2D& reg = areas.get()->multi.regions(1);
    std::vector<hsize_t> dims;
    const std::vector<double> all = h5_dataset(r.hdf_path, ts_areas + "Basin/Water Surface", dims);
    ASSERT_EQ(dims.size(), 2u);
    EXPECT_EQ(dims[0], 3u);  // 0:00 to the end of the run at 1:00, every 30 minutes
    const std::vector<double> ws = h5_first_last_rows(r.hdf_path, ts_areas + "Basin/Water Surface").second;
    const std::vector<double> depth = h5_first_last_rows(r.hdf_path, ts_areas + "Basin/Depth").second;
    const int32_t real = q2d_run_state(areas.get(), 1)->num_cell_interior;
    ASSERT_GE(static_cast<int32_t>(ws.size()), real);
    ASSERT_GE(static_cast<int32_t>(depth.size()), real);
    for (int32_t c = 1; c <= real; ++c) {
        const double engine = reg.wsel(c);
        EXPECT_REL(ws[static_cast<std::size_t>(c - 1)], engine, 1e-6) << "cell " << c;
        EXPECT_REL(depth[static_cast<std::size_t>(c - 1)], engine - solverregion2d::cellbottom(reg, c), 1e-5)
            << "cell " << c;
    }
    // water flowed through: the inflow line and the outlet both passed volume
    const q2d_area_state& st = *q2d_run_state(areas.get(), 1);
    EXPECT_GT(st.vol_in, 0.0);
    EXPECT_GT(st.vol_out, 0.0);
    // The text output ends with the 2D volume table: the area's row gives its ending volume,
    // inflow and outflow in acre-feet (fields of 16 characters after the name).
    std::ifstream text(dir.file("basin.bco01"));
    std::string line, row;
    bool titled = false;
    while (std::getline(text, line)) {
        if (line.find("Volume Accounting for 2D Flow Area in Acre Feet") != std::string::npos) titled = true;
        if (titled && line.rfind("  Basin", 0) == 0) row = line;
    }
    ASSERT_TRUE(titled);
    ASSERT_GE(row.size(), 18u + 4 * 16) << row;
    const auto field = [&](int i) { return std::stod(row.substr(18 + 16 * static_cast<std::size_t>(i), 16)); };
    for (const auto& [i, v] : {std::pair{1, st.vol_end}, {2, st.vol_in}, {3, st.vol_out}}) {
        ASSERT_LT(v / 43560.0, 10.0);  // printed with at least 3 decimals
        EXPECT_ABS(field(i), v / 43560.0, 5e-4) << "field " << i;
    }
}

// Bad input: a flow line whose face points run through the inside of the area (x = 100 ft,
// between real cells) instead of along its perimeter would make real cells boundary cells
// of the solver. The run stops before computing, with the area, the line and the first
// such face named, and a non-zero exit status.
TEST(Q2dPlanRun, BoundaryLineOffThePerimeterStopsTheRun) {
    namespace pb = ::wep::planbuilder;
    TempDir dir;
    const json lines = json::array(
        {json{{"name", "Inflow"}, {"type", "flow"}, {"from", {0, 200}}, {"to", {0, 0}}, {"series", {{0, 5}, {4, 5}}}}});
    const pb::PlanFileNames files =
        pb::build_plan(pb::parse_description(basin_plan(400, 200, 50, 10.0, 0.002, lines, "01JAN2000,0100")),
                       dir.path().string());
    const std::string path = dir.file(files.hdf);
    std::vector<hsize_t> dims;
    const std::vector<double> xy = h5_dataset(path, "/Geometry/2D Flow Areas/Basin/FacePoints Coordinate", dims);
    ASSERT_EQ(dims.size(), 2u);
    std::vector<int> inside;  // the face points at x = 100 from y = 200 down to 0 (0-based)
    for (double y = 200; y >= 0; y -= 50)
        for (hsize_t p = 0; p < dims[0]; ++p)
            if (xy[2 * p] == 100.0 && xy[2 * p + 1] == y) inside.push_back(static_cast<int>(p));
    ASSERT_EQ(inside.size(), 5u);
    {
        const hid_t f = H5Fopen(path.c_str(), H5F_ACC_RDWR, H5P_DEFAULT);
        ASSERT_GE(f, 0);
        const char* line = "/Event Conditions/Unsteady/Boundary Conditions/Flow Hydrographs/SA: Basin BCLine: Inflow";
        const hid_t d = H5Dopen2(f, line, H5P_DEFAULT);
        ASSERT_GE(d, 0);
        ASSERT_GE(H5Adelete(d, "Face Point Indexes"), 0);
        const hsize_t n = inside.size();
        const hid_t sp = H5Screate_simple(1, &n, nullptr);
        const hid_t a = H5Acreate2(d, "Face Point Indexes", H5T_NATIVE_INT, sp, H5P_DEFAULT, H5P_DEFAULT);
        H5Awrite(a, H5T_NATIVE_INT, inside.data());
        H5Aclose(a);
        H5Sclose(sp);
        H5Dclose(d);
        H5Fclose(f);
    }
    const RunResult r = run_built_plan(dir, files, true);
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.text.find("Error with 2D Boundary Condition\n2D flow area \"Basin\", boundary line \"Inflow\"\nface "),
              std::string::npos)
        << tail_of(r.text);
    EXPECT_NE(r.text.find(" of the line is not on the perimeter of the area\n"), std::string::npos);
}

// A 2D solution that becomes NaN ends the run as a result, as a breakdown of the 1D
// solution does: the seven records of the engine with the date and time of the step's
// begin, the area's instability line, the time loop ended after that step, the shut-down
// of an unstable run ("Unsteady Flow Simulation Terminated"), the exit status of an unstable
// run, and the run summary recording it ("Solution" "Unsteady Went Unstable", the time it went unstable:
// the begin of that step, 0.5 h), while the result rows written before it stay as written
// (finite, at 0:00 and 0:30). The NaN is put into one cell's water surface when the
// unknowns of the step ending at 0:30 are updated; the report names the step that began
// at 00:30:00, the first whose solution the engine found not a number.
TEST(Q2dPlanRun, UnstableSolutionEndsTheRunAsAResult) {
    Areas2D areas;  // the 2D areas of the run the test starts
    TempDir dir;
    const json lines = json::array(
        {json{{"name", "Inflow"}, {"type", "flow"}, {"from", {0, 200}}, {"to", {0, 0}},
              {"series", {{0, 50}, {4, 50}}}}});
    run_ops ops;
    bool done = false;
    ops.update_unknowns = [&, original = ops.update_unknowns](network_work& net, const q1d_step_state& fv, const step_clock& clock) {
        original(net, fv, clock);
        if (!done && mod_time::time_step_end > 0.49f && areas.get()) {
            areas.get()->multi.regions(1).wsel(5) = std::nan("");
            done = true;
        }
    };
    namespace pb = ::wep::planbuilder;
    const pb::PlanFileNames files =
        pb::build_plan(pb::parse_description(basin_plan(400, 200, 50, 10.0, 0.002, lines, "01JAN2000,0200")),
                       dir.path().string());
    const RunResult r = run_built_plan(dir, files, true, ops, &areas);
    ASSERT_TRUE(done);
    EXPECT_EQ(r.status, ::wep::exit_status_unstable);
    const std::string end = "\n \n FONT= RED LARGE\n 2D Solution went unstable\n \n FONT= BLUE\n At time:  01JAN2000 "
                            "00:30:00";
    const std::size_t at = r.text.find(end);
    ASSERT_NE(at, std::string::npos) << tail_of(r.text);
    EXPECT_NE(r.text.find("2D flow went unstable\n\nFONT= RED\n2D flow area Basin  at 01JAN2000 00:30:00\n", at),
              std::string::npos)
        << tail_of(r.text);
    EXPECT_EQ(r.text.find("SIMTIME=        0.5333", at), std::string::npos) << "the time loop went on";
    EXPECT_NE(r.text.find("FONT= RED BOLD\nUnsteady Flow Simulation Terminated\nFONT= NORMAL\n", at), std::string::npos)
        << tail_of(r.text);
    const std::string summary = "/Results/Unsteady/Summary";
    EXPECT_EQ(h5_attr_text(r.hdf_path, summary, "Solution"), "Unsteady Went Unstable");
    EXPECT_EQ(h5_attr_float(r.hdf_path, summary, "Time Solution Went Unstable"), 0.5f);
    std::vector<hsize_t> dims;
    const std::vector<double> t =
        h5_dataset(r.hdf_path, "/Results/Unsteady/Output/Output Blocks/Base Output/Unsteady Time Series/Time", dims);
    ASSERT_EQ(t.size(), 2u);
    EXPECT_ABS(t[1] * 24.0, 0.5, 1e-9);
    const std::vector<double> ws = h5_dataset(r.hdf_path, ts_areas + "Basin/Water Surface", dims);
    ASSERT_EQ(dims.size(), 2u);
    ASSERT_EQ(dims[0], 2u);  // the rows at 0:00 and 0:30
    for (double v : ws) EXPECT_TRUE(std::isfinite(v));
}

// A single area in two time slices, in a 2D-only plan whose results are written at every
// step ("HDF Write Time Slices"): the rows of the result file come at every half step, the
// row in the middle of each step from the 2D solve, the one at its end from the time loop.
// Truth: the times 0, 0.5, 1, ..., 10 minutes (in days, within 1e-9 day); the water surfaces
// of every row are finite.
TEST(Q2dPlanRun, TimeSlicesOfASingleAreaWriteRowsAtTheSubStepTimes) {
    TempDir dir;
    const json lines = json::array(
        {json{{"name", "Inflow"}, {"type", "flow"}, {"from", {0, 100}}, {"to", {0, 0}}, {"series", {{0, 20}, {4, 20}}}}});
    json desc = basin_plan(300, 100, 50, 10.0, 0.002, lines, "01JAN2000,0010", json{{"time_slices", 2}});
    desc["simulation"]["plan_hdf"] = {{"write_time_slices", true}};
    const RunResult r = run_plan_in(dir, desc);
    ASSERT_EQ(r.status, 0) << tail_of(r.text);
    std::vector<hsize_t> dims;
    const std::vector<double> t =
        h5_dataset(r.hdf_path, "/Results/Unsteady/Output/Output Blocks/Base Output/Unsteady Time Series/Time", dims);
    ASSERT_EQ(t.size(), 21u);
    for (std::size_t k = 0; k < t.size(); ++k) EXPECT_ABS(t[k], 0.5 * static_cast<double>(k) / 1440.0, 1e-9) << k;
    const std::vector<double> ws = h5_dataset(r.hdf_path, ts_areas + "Basin/Water Surface", dims);
    ASSERT_EQ(dims.size(), 2u);
    EXPECT_EQ(dims[0], 21u);
    for (double v : ws) EXPECT_TRUE(std::isfinite(v));
}

// The closed basin of the first test with the 1D/2D iterations switched on (an iteration
// limit of 3 and the boundary volume check): every step goes through the redo step, which
// finds nothing to compare in a plan of 2D areas only, so the run keeps the same balance.
// Norms: counted inflow against the series sum within 1e-6 (relative), |dV - V_in| / V_in
// < 1e-4, no iteration-limit report.
TEST(Q2dPlanRun, RedoSwitchedOnKeepsTheVolumeBalance) {
    Areas2D areas;  // the 2D areas of the run the test starts
    TempDir dir;
    const std::vector<std::pair<double, double>> q = {{0, 50}, {1, 50}, {1.5, 0}, {4, 0}};
    const json lines = json::array({west_inflow(200, q)});
    const json params{{"ws_tolerance", 0.001}, {"volume_tolerance", 0.001}, {"max_iterations", 40},
                      {"volume_check", true}};
    json desc = basin_plan(400, 200, 50, 10.0, 0.002, lines, "01JAN2000,0200", params);
    desc["settings_2d"]["max_iterations_1d2d"] = 3;
    const RunResult r = run_plan_in(dir, desc, &areas);
    ASSERT_EQ(r.status, 0) << tail_of(r.text);
    EXPECT_TRUE(mod_redo::is_redo_any);
    const q2d_area_state& st = *q2d_run_state(areas.get(), 1);
    double v_in = 0.0;
    for (int j = 1; j <= 120; ++j) v_in += series_at(q, j / 60.0) * 60.0;  // a whole step takes its end flow
    EXPECT_REL(st.vol_in, v_in, 1e-6);
    EXPECT_LT(std::fabs(st.vol_end - st.vol_start - st.vol_in) / st.vol_in, 1e-4);
    EXPECT_EQ(r.text.find("Maximum 1D/2D iterations"), std::string::npos);
}
