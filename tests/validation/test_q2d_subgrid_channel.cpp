// Sub-grid conveyance end to end: a rectangular channel cut into an inclined plane,
// narrower than the cells it runs through, built by the plan builder and run through the
// program entry with a flow line upstream and a normal-depth line downstream. At the steady
// state the channel carries the flow at its own normal depth, which only holds when the
// face tables give the cut's flow area, wetted perimeter and Manning's n.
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

const std::string ts_valley =
    "/Results/Unsteady/Output/Output Blocks/Base Output/Unsteady Time Series/2D Flow Areas/Valley/";

}  // namespace

// A valley 2000 x 200 ft of 50 ft square cells on the plane 20 - 0.001 x, with a channel
// 20 ft wide and 6 ft deep along y = 75 (the middle of the second row of cells, so the cut
// lies inside that row and crosses only the faces between its cells), Manning's n 0.035
// everywhere. The flow enters through a flow line along the whole west side, rising from
// 5 to 150 cfs over the first hour and then held, and leaves through a normal-depth line
// (slope 0.001) along the east side; the area starts dry and runs for three hours in
// one-minute steps, in both equation sets. (The rise keeps the filling front inside the
// cut: a full 150 cfs into the dry channel piles up at its head in one-minute diffusion-
// wave steps and spills over the banks.) Truth: Manning's normal depth of the
// channel's own rectangular section, Q = 1.486 / n A R^(2/3) S^(1/2) with A = b y,
// R = b y / (b + 2 y) (the cut's walls are part of its wetted perimeter), y_n = 3.13 ft.
// Norms in the last result row: over the channel's cells in the middle half of the valley
// (x from 500 to 1500 ft), |(WS - channel bottom at the centre) - y_n| < 5 % of y_n; every
// cell of the other rows stays dry (depth 0: the water is held in the cut).
TEST(Q2dSubgridChannel, NarrowChannelCarriesTheFlowAtItsNormalDepth) {
    const double q = 150.0, slope = 0.001, n = 0.035, b = 20.0, cut = 6.0, len = 2000.0, wide = 200.0, dx = 50.0;
    Channel ch;
    ch.b = b;
    ch.n = n;
    const double yn = ch.normal_depth(q, slope);
    ASSERT_NEAR(yn, 3.13, 0.01);
    for (const char* set : {"Diffusion Wave", "Momentum"}) {
        SCOPED_TRACE(set);
        const json lines = json::array(
            {json{{"name", "Inflow"}, {"type", "flow"}, {"from", {0, wide}}, {"to", {0, 0}}, {"series", {{0, 5.0}, {1, q}, {4, q}}}},
             json{{"name", "Outlet"}, {"type", "normal_depth"}, {"from", {len, 0}}, {"to", {len, wide}}, {"slope", slope}}});
        const json terrain{{"plane", {{"elevation", 20.0}, {"slope_x", -slope}, {"slope_y", 0.0}}},
                           {"channels", json::array({json{{"from", {0, 75}}, {"to", {len, 75}}, {"width", b}, {"depth", cut}}})}};
        json area{{"rectangle", {0, 0, len, wide}},
                  {"cell_size", dx},
                  {"terrain", terrain},
                  {"mannings_n", n},
                  {"samples", 10},
                  {"parameters", {{"equation_set", set}, {"ws_tolerance", 0.001}, {"max_iterations", 20}}},
                  {"boundary_lines", lines}};
        json desc{{"title", "2D sub-grid channel"},
                  {"units", "us"},
                  {"stem", "subgrid"},
                  {"rivers", side_river(10.0)},
                  {"simulation",
                   {{"start", "01JAN2000,0000"}, {"end", "01JAN2000,0300"}, {"interval", "1MIN"},
                    {"mapping_output", "30MIN"}}},
                  {"settings_2d", {{"only_2d", true}, {"cores", 1}}},
                  {"storage_areas", json::array({json{{"name", "Valley"}, {"area_2d", area}}})}};
        TempDir dir;
        const RunResult r = run_plan_in(dir, desc);
        ASSERT_EQ(r.status, 0) << tail_of(r.text);

        std::vector<hsize_t> xy_dims;
        const std::vector<double> xy =
            h5_dataset(r.hdf_path, "/Geometry/2D Flow Areas/Valley/Cells Center Coordinate", xy_dims);
        const std::vector<double> ws = h5_first_last_rows(r.hdf_path, ts_valley + "Water Surface").second;
        const std::vector<double> depth = h5_first_last_rows(r.hdf_path, ts_valley + "Depth").second;
        const std::size_t real = 40 * 4;
        ASSERT_GE(ws.size(), real);
        ASSERT_GE(depth.size(), real);
        ASSERT_GE(xy.size(), 2 * real);
        int compared = 0;
        for (std::size_t c = 0; c < real; ++c) {
            const double x = xy[2 * c], y = xy[2 * c + 1];
            if (y != 75.0) {
                EXPECT_EQ(depth[c], 0.0) << "cell " << c << " at " << x << ", " << y;
                continue;
            }
            if (x < 500.0 || x > 1500.0) continue;
            const double bottom = 20.0 - slope * x - cut;
            EXPECT_ABS(ws[c] - bottom, yn, 0.05 * yn) << "cell " << c << " at x = " << x;
            ++compared;
        }
        EXPECT_EQ(compared, 20);
    }
}
