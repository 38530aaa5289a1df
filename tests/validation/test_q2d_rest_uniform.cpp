// Two classic checks of a 2D flow area, built by the plan builder and run through the
// program entry in both equation sets ("Diffusion Wave" and "Momentum"):
//   a. a lake at rest over uneven terrain (bumps, a submerged ridge, a dry island) stays at
//      rest;
//   b. uniform flow down an inclined plane runs at Manning's normal depth, in US and in
//      metric units.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "test_util.h"
#include "validation_fixture.h"

using namespace wep;
using namespace wep::test::validation;
using nlohmann::json;

namespace {

const std::string ts_areas = "/Results/Unsteady/Output/Output Blocks/Base Output/Unsteady Time Series/2D Flow Areas/";

// A 2D-only plan of the one area "Lake" run from 0:00 to end in one-minute steps.
json one_area_plan(const json& area, const std::string& units, const std::string& end) {
    return json{{"title", "2D area"},
                {"units", units},
                {"stem", "area"},
                {"rivers", side_river(10.0)},
                {"simulation", {{"start", "01JAN2000,0000"}, {"end", end}, {"interval", "1MIN"}, {"mapping_output", "1HOUR"}}},
                {"settings_2d", {{"only_2d", true}, {"cores", 1}}},
                {"storage_areas", json::array({json{{"name", "Lake"}, {"initial_elevation", 14.0}, {"area_2d", area}}})}};
}

}  // namespace

// A closed 400 x 400 ft basin of 25 ft cells (squares, and squares cut into triangles) on
// the ground 10 + 0.005 x - 0.003 y, with two bumps 2.5 ft high (radius 60 ft) under water,
// a ridge 3 ft high and 40 ft wide across the basin (under water but for its east end) and an
// island 9 ft high (radius 50 ft) standing out of it, filled to 14 ft by the storage area's
// starting water surface and left alone for an hour. Norms in the last result row: the
// largest |face velocity| below 1e-4 ft/s; every cell whose lowest ground lies below 14 ft
// still at 14 ft within 1e-4 ft, every other cell (the island's crown) still dry.
TEST(Q2dRestUniform, LakeAtRestOverUnevenTerrainStaysAtRest) {
    const json terrain{
        {"plane", {{"elevation", 10.0}, {"slope_x", 0.005}, {"slope_y", -0.003}}},
        {"bumps", json::array({json{{"center", {100, 100}}, {"radius", 60}, {"height", 2.5}},
                               json{{"center", {300, 120}}, {"radius", 60}, {"height", 2.5}},
                               json{{"center", {280, 300}}, {"radius", 50}, {"height", 9.0}}})},
        {"channels", json::array({json{{"from", {0, 200}}, {"to", {400, 220}}, {"width", 40}, {"depth", -3.0}}})}};
    for (const char* shape : {"square", "triangle"})
        for (const char* set : {"Diffusion Wave", "Momentum"}) {
            SCOPED_TRACE(std::string(shape) + ", " + set);
            const json area{{"rectangle", {0, 0, 400, 400}},
                            {"cell_size", 25},
                            {"cell_shape", shape},
                            {"terrain", terrain},
                            {"mannings_n", 0.04},
                            {"samples", 4},
                            {"parameters", {{"equation_set", set}, {"ws_tolerance", 0.001}}}};
            TempDir dir;
            const RunResult r = run_plan_in(dir, one_area_plan(area, "us", "01JAN2000,0100"));
            ASSERT_EQ(r.status, 0) << tail_of(r.text);
            const auto [ws0, ws] = h5_first_last_rows(r.hdf_path, ts_areas + "Lake/Water Surface");
            const std::vector<double> depth = h5_first_last_rows(r.hdf_path, ts_areas + "Lake/Depth").second;
            const std::vector<double> vel = h5_first_last_rows(r.hdf_path, ts_areas + "Lake/Face Velocity").second;
            const std::size_t real = std::string(shape) == "square" ? 256 : 512;
            ASSERT_GE(ws.size(), real);
            ASSERT_GE(depth.size(), real);
            ASSERT_FALSE(vel.empty());
            double vmax = 0.0;
            for (double v : vel) vmax = std::max(vmax, std::fabs(v));
            EXPECT_LT(vmax, 1e-4);
            int wet = 0, dry = 0;
            for (std::size_t c = 0; c < real; ++c) {
                const double bottom = ws[c] - depth[c];
                if (bottom < 14.0) {
                    ASSERT_EQ(ws0[c], 14.0) << "cell " << c;  // the starting level
                    EXPECT_ABS(ws[c], 14.0, 1e-4) << "cell " << c;
                    ++wet;
                } else {
                    EXPECT_EQ(depth[c], 0.0) << "cell " << c;
                    ++dry;
                }
            }
            EXPECT_GT(dry, 0);  // the island's crown
            EXPECT_GT(wet, 0);
        }
}

// A plane 2000 x 150 ft (600 x 45 m in the metric twin) of 50 ft (15 m) cells falling at
// S = 0.001 to the east, n = 0.03, fed with Q = 600 cfs (17.5 m3/s) through a flow line
// along its west side and drained by a normal-depth line (slope S) along its east side; dry
// at the start, three hours in one-minute steps. Truth: Manning's normal depth of a wide
// plane, q = Q / W per unit width, h = (n q / (k sqrt S))^(3/5) with k = 1.48592 (US) or 1
// (SI): 1.7551 ft, 0.5498 m. Norm: over the cells of the middle half of the plane (x from a
// quarter to three quarters of its length), |WS - ground at the centre - h| / h < 2 % in the
// last result row (plan units). A face carries the depth of its upstream cell's water
// surface over its own ground, so a cell's water surface stands at the normal depth over
// the ground at its downstream face, half a cell's fall (S dx / 2 = 1.4 % of h) below the
// level over its centre: the flows are deep enough for that offset to stay inside the norm.
// The bed shear of the faces across the flow in the middle half, read back from "Face Shear
// Stress" of the last row, is the weight of the water along the slope, rho g h S with
// rho = 1.94 slug/ft3 (US: lb/ft2) and g = 32.174 ft/s2, within 3 %; in the metric twin it is
// written in N/m2, rho g h S = 1000 x 9.80665 x h S within 3 % (the conversion factor
// 47.88 N/m2 per lb/ft2 and the slug/kg ratio agree with these to 0.1 %). The faces along
// the flow carry none (below 1 % of it).
TEST(Q2dRestUniform, UniformFlowDownAnInclinedPlaneRunsAtNormalDepth) {
    const double slope = 0.001, n = 0.03;
    for (const bool metric : {false, true})
        for (const char* set : {"Diffusion Wave", "Momentum"}) {
            SCOPED_TRACE(std::string(metric ? "metric, " : "US, ") + set);
            const double len = metric ? 600.0 : 2000.0, wide = metric ? 45.0 : 150.0, dx = metric ? 15.0 : 50.0;
            const double q = metric ? 17.5 : 600.0, k = metric ? 1.0 : manning_us, z0 = 10.0;
            const double h = std::pow(n * (q / wide) / (k * std::sqrt(slope)), 0.6);
            ASSERT_NEAR(h, metric ? 0.5498 : 1.7551, 1e-4);
            const json lines = json::array(
                {json{{"name", "Inflow"}, {"type", "flow"}, {"from", {0, wide}}, {"to", {0, 0}}, {"series", {{0, q}, {4, q}}}},
                 json{{"name", "Outlet"}, {"type", "normal_depth"}, {"from", {len, 0}}, {"to", {len, wide}},
                      {"slope", slope}}});
            const json area{{"rectangle", {0, 0, len, wide}},
                            {"cell_size", dx},
                            {"terrain", {{"plane", {{"elevation", z0}, {"slope_x", -slope}, {"slope_y", 0.0}}}}},
                            {"mannings_n", n},
                            {"samples", 2},
                            {"parameters", {{"equation_set", set}, {"ws_tolerance", 0.001}}},
                            {"boundary_lines", lines}};
            json desc = one_area_plan(area, metric ? "metric" : "us", "01JAN2000,0300");
            desc["storage_areas"][0].erase("initial_elevation");
            TempDir dir;
            const RunResult r = run_plan_in(dir, desc);
            ASSERT_EQ(r.status, 0) << tail_of(r.text);
            std::vector<hsize_t> xy_dims;
            const std::vector<double> xy =
                h5_dataset(r.hdf_path, "/Geometry/2D Flow Areas/Lake/Cells Center Coordinate", xy_dims);
            const std::vector<double> ws = h5_first_last_rows(r.hdf_path, ts_areas + "Lake/Water Surface").second;
            const std::size_t real = 40 * 3;
            ASSERT_GE(ws.size(), real);
            ASSERT_GE(xy.size(), 2 * real);
            int compared = 0;
            for (std::size_t c = 0; c < real; ++c) {
                const double x = xy[2 * c];
                if (x < 0.25 * len || x > 0.75 * len) continue;
                EXPECT_REL(ws[c] - (z0 - slope * x), h, 0.02) << "cell " << c << " at x = " << x;
                ++compared;
            }
            EXPECT_EQ(compared, 60);

            std::vector<hsize_t> fp_dims, pxy_dims;
            const std::vector<double> fp =
                h5_dataset(r.hdf_path, "/Geometry/2D Flow Areas/Lake/Faces FacePoint Indexes", fp_dims);
            const std::vector<double> pxy =
                h5_dataset(r.hdf_path, "/Geometry/2D Flow Areas/Lake/FacePoints Coordinate", pxy_dims);
            const std::vector<double> shear = h5_first_last_rows(r.hdf_path, ts_areas + "Lake/Face Shear Stress").second;
            ASSERT_EQ(fp_dims.size(), 2u);
            ASSERT_EQ(shear.size(), fp_dims[0]);
            const double tau = metric ? 1000.0 * 9.80665 * h * slope : 1.94 * g_us * h * slope;
            int across = 0, along = 0;
            for (std::size_t f = 0; f < shear.size(); ++f) {
                const auto a = static_cast<std::size_t>(fp[2 * f]), b = static_cast<std::size_t>(fp[2 * f + 1]);
                const double xa = pxy[2 * a], ya = pxy[2 * a + 1], xb = pxy[2 * b], yb = pxy[2 * b + 1];
                if (std::min(xa, xb) < 0.25 * len || std::max(xa, xb) > 0.75 * len) continue;
                if (xa == xb && ya != 0.0 && yb != 0.0 && ya != wide && yb != wide) {
                    EXPECT_REL(std::fabs(shear[f]), tau, 0.03) << "face " << f << " at x = " << xa;
                    ++across;
                } else if (ya == yb) {
                    EXPECT_LT(std::fabs(shear[f]), 0.01 * tau) << "face " << f;
                    ++along;
                }
            }
            EXPECT_GT(across, 0);
            EXPECT_GT(along, 0);
        }
}
