// End-to-end runs of diffusion-wave areas that start wet, on flat ground, with a level
// water surface, written by the plan builder and run through the program's run sequence:
//   a. a 2D-only plan: a flat area, 3 ft deep, fed through a flow line on its west side and
//      held at its starting level by a stage line on its east side: what comes in goes out
//      from the first minutes on, the level at the outlet stays, the steady surface falls
//      with Manning's slope of the flow, and the area keeps its volume;
//   b. a reach whose downstream end joins such an area: the reach keeps running at its
//      inflow from the first step on, and the cells behind the joint stay at their level.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "coupling/q2d_run.h"
#include "state/q2d_area.h"
#include "state/shared_blocks.h"
#include "test_util.h"
#include "validation_fixture.h"

using namespace wep;
using namespace wep::test::validation;
using nlohmann::json;

namespace {

const std::string ts_areas = "/Results/Unsteady/Output/Output Blocks/Base Output/Unsteady Time Series/2D Flow Areas/";
const std::string ts_sections = "/Results/Unsteady/Output/Output Blocks/Base Output/Unsteady Time Series/Cross Sections/";

// The area "Flat": x1 x 200 ft of 20 ft cells on flat ground at z0, Manning's n 0.05,
// starting at water surface ws0, with the given boundary lines and reach joints.
json flat_area(double x1, double z0, double ws0, const json& lines, const json& joints = json::array()) {
    json area{{"rectangle", {0, 0, x1, 200}},
              {"cell_size", 20},
              {"terrain", {{"plane", {{"elevation", z0}, {"slope_x", 0.0}, {"slope_y", 0.0}}}}},
              {"mannings_n", 0.05},
              {"samples", 2},
              {"parameters", {{"equation_set", "Diffusion Wave"}}},
              {"boundary_lines", lines}};
    if (!joints.empty()) area["reach_connections"] = joints;
    return json{{"name", "Flat"}, {"initial_elevation", ws0}, {"area_2d", area}};
}

// A one-hour plan of one-minute steps with a result row every minute.
json hour_plan(const json& rivers, const json& area, bool only_2d) {
    return json{{"title", "Wet start"},
                {"units", "us"},
                {"stem", "wet"},
                {"rivers", rivers},
                {"simulation", {{"start", "01JAN2000,0000"}, {"end", "01JAN2000,0100"}, {"interval", "1MIN"},
                                {"mapping_output", "1MIN"}}},
                {"settings_2d", {{"only_2d", only_2d}, {"cores", 1}}},
                {"storage_areas", json::array({area})}};
}

json stage_line(double x1, double ws) {
    return json{{"name", "Outlet"}, {"type", "stage"}, {"from", {x1, 0}}, {"to", {x1, 200}},
                {"series", {{0, ws}, {2, ws}}}};
}

// Sum of each row of a (times, n) result dataset.
std::vector<double> row_sums(const std::string& file, const std::string& path) {
    std::vector<hsize_t> dims;
    const std::vector<double> v = h5_dataset(file, path, dims);
    std::vector<double> out;
    if (dims.size() != 2) return out;
    for (hsize_t t = 0; t < dims[0]; ++t) {
        double s = 0.0;
        for (hsize_t j = 0; j < dims[1]; ++j) s += v[t * dims[1] + j];
        out.push_back(s);
    }
    return out;
}

}  // namespace

// A flat area of 50 x 10 cells (1000 x 200 ft, ground at 100 ft, n 0.05) standing 3 ft
// deep at 103 ft, fed with 200 cfs through a flow line on its west side and held at 103 ft
// by a stage line on its east side. Truth: a diffusion-wave pool passes on what it is given
// with a vanishing slope, so the outflow follows the inflow at once, less the little water
// the steady surface stores above the level; at the steady state the surface falls with
// Manning's slope S = (q n / (k h^(5/3)))^2 of the 1 cfs per foot of width at the local
// depth h (S about 2.9e-5: 0.022 ft over the 780 ft between the columns at x = 110 and
// 890 ft), and the stage line holds the cells beside it.
// Norms, on the result rows (one a minute): |Q_out - Q_in| <= 6 % of Q_in in every row from
// the first minute, <= 0.5 % from minute 15; every cell beside the stage line within
// 0.005 ft of 103 ft in every row; the drop between the two columns at the last row within
// 1 % of Manning's (the mean depth of the two columns as h; the single-precision surfaces
// of the result rows resolve the drop to 0.05 %); |dV - (V_in - V_out)| <= 1e-4 of V_in.
TEST(Q2dWetStartRun, LevelAreaPassesItsInflowFromTheFirstMinutes) {
    Areas2D areas;  // the 2D areas of the run the test starts
    TempDir dir;
    const double q = 200.0, level = 103.0, ground = 100.0, n = 0.05;
    const json inflow{{"name", "Inflow"}, {"type", "flow"}, {"from", {0, 200}}, {"to", {0, 0}},
                      {"series", {{0, q}, {2, q}}}};
    const json area = flat_area(1000, ground, level, json::array({inflow, stage_line(1000, level)}));
    const RunResult r = run_plan_in(dir, hour_plan(side_river(10.0), area, true), &areas);
    ASSERT_EQ(r.status, 0) << tail_of(r.text);

    const std::vector<double> q_in = row_sums(r.hdf_path, ts_areas + "Flat/Boundary Conditions/Inflow - Flow");
    const std::vector<double> q_out = row_sums(r.hdf_path, ts_areas + "Flat/Boundary Conditions/Outlet - Flow");
    ASSERT_EQ(q_in.size(), 61u);
    ASSERT_EQ(q_out.size(), 61u);
    for (std::size_t t = 1; t < q_out.size(); ++t) {
        EXPECT_ABS(q_in[t], q, 1e-3) << "minute " << t;
        EXPECT_ABS(q_out[t], q_in[t], (t < 15 ? 0.06 : 0.005) * q) << "minute " << t;
    }

    std::vector<hsize_t> dims, xy_dims;
    const std::vector<double> ws = h5_dataset(r.hdf_path, ts_areas + "Flat/Water Surface", dims);
    const std::vector<double> xy = h5_dataset(r.hdf_path, "/Geometry/2D Flow Areas/Flat/Cells Center Coordinate", xy_dims);
    const q2d_area_state& st = *q2d_run_state(areas.get(), 1);
    const auto real = static_cast<std::size_t>(st.num_cell_interior);
    ASSERT_EQ(real, 500u);
    ASSERT_EQ(dims.size(), 2u);
    ASSERT_GE(dims[1], real);
    ASSERT_GE(xy.size(), 2 * real);
    const std::size_t rows = dims[0], cols = dims[1];
    for (std::size_t t = 0; t < rows; ++t)
        for (std::size_t c = 0; c < real; ++c)
            if (xy[2 * c] > 980.0) {
                EXPECT_ABS(ws[t * cols + c], level, 0.005) << "minute " << t << " cell " << c;
            }
    // mean water surface of the column of cells at x
    const auto column = [&](double x) {
        double s = 0.0;
        int k = 0;
        for (std::size_t c = 0; c < real; ++c)
            if (std::fabs(xy[2 * c] - x) < 1.0) {
                s += ws[(rows - 1) * cols + c];
                ++k;
            }
        return k == 10 ? s / k : std::nan("");
    };
    const double w_up = column(110.0), w_down = column(890.0);
    const double h = 0.5 * (w_up + w_down) - ground;
    const double s_manning = std::pow(1.0 * n / (manning_us * std::pow(h, 5.0 / 3.0)), 2.0);
    EXPECT_REL(w_up - w_down, s_manning * 780.0, 0.01) << "depth " << h;

    ASSERT_GT(st.vol_in, 0.0);
    EXPECT_ABS(st.vol_end - st.vol_start, st.vol_in - st.vol_out, 1e-4 * st.vol_in);
}

// Reach "Up" (three rectangular sections 50 ft wide, n 0.03, 500 ft apart, inverts 95 to 94
// ft) carries 100 cfs into the west side of a flat area of 40 x 10 cells (800 x 200 ft,
// ground at 94 ft) that stands 3 ft deep at 97 ft, held there by a stage line on its east
// side; without, and with a ramp-up of half an hour (the boundaries ramped over its first
// half: the reach's flow from 0, the stage line from the starting water surface at the line).
// Truth: the level area passes the reach's flow on as a pool does, so the reach keeps its
// steady flow and the area its level; what the reach brings leaves through the stage line
// once the slight slope of the flow has formed (after a ramp-up, from the start).
// Norms: every section of the reach within 5 % of 100 cfs in every result row (one a
// minute); every cell behind the joint within 0.01 ft of 97 ft after the first minute; the
// outflow through the stage line within 2 % of 100 cfs from minute 10 (after a ramp-up, from
// the start); the whole run's
// volume balance (what entered at the head of the reach, less what left, less the change of
// the water stored in the reach and the area) within 1e-3 of the inflow.
TEST(Q2dWetStartRun, ReachIntoALevelAreaKeepsItsFlow) {
    Areas2D areas;  // the 2D areas of the run the test starts
    for (const bool ramp : {false, true}) {
        SCOPED_TRACE(ramp ? "with a ramp-up" : "without a ramp-up");
        TempDir dir;
        const double q = 100.0, level = 97.0;
        json xs = json::array();
        for (int i = 0; i < 3; ++i)
            xs.push_back(json{{"station", std::to_string(1000 - 500 * i)},
                              {"shape", {{"type", "rectangle"}, {"width", 50}, {"height", 20}, {"invert", 95.0 - 0.5 * i}}},
                              {"n", {0.03, 0.03, 0.03}},
                              {"lengths", {i < 2 ? 500 : 0, i < 2 ? 500 : 0, i < 2 ? 500 : 0}}});
        const json up{{"name", "Up"},
                      {"initial_flow", q},
                      {"cross_sections", xs},
                      {"upstream", {{"type", "flow_hydrograph"}, {"series", {{0, q}, {48, q}}}}},
                      {"downstream", {{"type", "storage_area"}, {"name", "Flat"}}}};
        const json joint = json::array(
            {json{{"reach", "River/Up"}, {"end", "downstream"}, {"from", {0, 140}}, {"to", {0, 60}}}});
        json area = flat_area(800, 94.0, level, json::array({stage_line(800, level)}), joint);
        if (ramp) area["area_2d"]["parameters"].update({{"ramp_up_hours", 0.5}, {"bc_ramp_up_fraction", 0.5}});
        const json rivers = json::array({json{{"name", "River"}, {"reaches", {up}}}});
        const RunResult r = run_plan_in(dir, hour_plan(rivers, area, false), &areas);
        ASSERT_EQ(r.status, 0) << tail_of(r.text);

        std::vector<hsize_t> dims;
        const std::vector<double> flow = h5_dataset(r.hdf_path, ts_sections + "Flow", dims);
        ASSERT_EQ(dims.size(), 2u);
        ASSERT_EQ(dims[0], 61u);
        ASSERT_EQ(dims[1], 3u);
        for (std::size_t t = 0; t < dims[0]; ++t)
            for (std::size_t k = 0; k < 3; ++k) EXPECT_REL(flow[t * 3 + k], q, 0.05) << "minute " << t << " section " << k;

        std::vector<hsize_t> ws_dims, xy_dims;
        const std::vector<double> ws = h5_dataset(r.hdf_path, ts_areas + "Flat/Water Surface", ws_dims);
        const std::vector<double> xy = h5_dataset(r.hdf_path, "/Geometry/2D Flow Areas/Flat/Cells Center Coordinate", xy_dims);
        ASSERT_EQ(ws_dims.size(), 2u);
        ASSERT_GE(ws_dims[0], 2u);
        int behind = 0;
        for (std::size_t c = 0; c < 400; ++c) {
            if (xy[2 * c] > 20.0 || xy[2 * c + 1] < 60.0 || xy[2 * c + 1] > 140.0) continue;
            EXPECT_ABS(ws[ws_dims[1] + c], level, 0.01) << "cell " << c;
            ++behind;
        }
        EXPECT_EQ(behind, 4);

        const std::vector<double> q_out = row_sums(r.hdf_path, ts_areas + "Flat/Boundary Conditions/Outlet - Flow");
        ASSERT_EQ(q_out.size(), 61u);
        for (std::size_t t = ramp ? 0 : 10; t < q_out.size(); ++t) EXPECT_REL(q_out[t], q, 0.02) << "minute " << t;

        // the water leaves the model through the area's stage line, which the area counts
        const q2d_area_state& st = *q2d_run_state(areas.get(), 1);
        const double v_in = cvol_act.tqus * sqft_per_acre + st.vol_in;
        const double stored = (cvol_act.vol_reach_end - cvol_act.vol_reach_beg) * sqft_per_acre + st.vol_end - st.vol_start;
        ASSERT_GT(v_in, 0.0);
        EXPECT_LT(std::fabs(v_in - st.vol_out - stored) / v_in, 1e-3)
            << "in " << v_in << " out " << st.vol_out << " stored " << stored;
    }
}
