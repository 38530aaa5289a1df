// End-to-end runs of 2D-only plans whose area has an initial-conditions (ramp-up) period:
// before the simulation the area is stepped on its own with its boundaries brought up from
// zero, and the time loop starts from the state reached.
//   a. a closed basin fed by a constant flow line: the volume stored at the start of the
//      simulation against the volume the ramped line put in (error below 0.01 %), the
//      first result row (the simulation start) holds that volume, and the simulation then
//      adds exactly its own inflow;
//   b. the host lines of the ramp-up: its label, one "SIMTIME=" and "ITER2D=" line per
//      ramp-up step, the simulation time running up to the start;
//   c. the bundled 2D example plan (examples/small_2d/) as committed: it runs, starts from
//      its ramped area and balances its volume.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <cmath>
#include <string>
#include <vector>

#include "coupling/q2d_run.h"
#include "test_util.h"
#include "validation_fixture.h"

using namespace wep;
using namespace wep::test::validation;
using nlohmann::json;

namespace {

const std::string area_geometry = "/Geometry/2D Flow Areas/Basin/";
const std::string ts_basin =
    "/Results/Unsteady/Output/Output Blocks/Base Output/Unsteady Time Series/2D Flow Areas/Basin/";

// A closed 400 x 200 ft basin "Basin" of 50 ft cells on the plane 10 + 0.002 x (ground 10.0
// to 10.8 ft) with a flow line of q cfs along its west side, in a 2D-only plan run for
// half an hour in one-minute steps, with the area parameters given. The area's water-surface
// and volume tolerances are 1e-4 ft, so that the Newton iterations close each step's
// balance well inside the volume norms (at 1e-3 ft the small first flows of a ramp over a
// dry bed leave up to 30 ft^3 unbalanced).
json ramped_basin(double q, const json& params) {
    json p = params;
    p["ws_tolerance"] = 0.0001;
    p["volume_tolerance"] = 0.0001;
    p["max_iterations"] = 40;
    const json lines = json::array(
        {json{{"name", "Inflow"}, {"type", "flow"}, {"from", {0, 200}}, {"to", {0, 0}}, {"series", {{0, q}, {4, q}}}}});
    json area{{"rectangle", {0, 0, 400, 200}},
              {"cell_size", 50},
              {"terrain", {{"plane", {{"elevation", 10.0}, {"slope_x", 0.002}, {"slope_y", 0.0}}}}},
              {"mannings_n", 0.05},
              {"samples", 2},
              {"parameters", p},
              {"boundary_lines", lines}};
    return json{{"title", "2D ramp-up"},
                {"units", "us"},
                {"stem", "basin"},
                {"rivers", side_river(10.0)},
                {"simulation", {{"start", "01JAN2000,0000"}, {"end", "01JAN2000,0030"}, {"interval", "1MIN"},
                                {"mapping_output", "10MIN"}}},
                {"settings_2d", {{"only_2d", true}, {"cores", 1}}},
                {"storage_areas", json::array({json{{"name", "Basin"}, {"area_2d", area}}})}};
}

// Volume over the real cells of a row of cell water surfaces, every cell under water: each
// cell stores its plan area times the depth over its mean ground, the plane at its centre.
double row_volume(const std::vector<double>& ws, const std::vector<double>& xy, int32_t cells) {
    double v = 0.0;
    for (int32_t c = 0; c < cells; ++c) {
        const double ground = 10.0 + 0.002 * xy[2 * static_cast<std::size_t>(c)];
        v += (ws[static_cast<std::size_t>(c)] - ground) * 50.0 * 50.0;
    }
    return v;
}

// Number of lines of text that start with prefix after their leading blanks.
int count_lines(const std::string& text, const std::string& prefix) {
    int n = 0;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        const std::size_t first = std::min(text.find_first_not_of(' ', at), end);
        if (text.compare(first, prefix.size(), prefix) == 0 && first + prefix.size() <= end) ++n;
        at = end + 1;
    }
    return n;
}

}  // namespace

// The ramp-up of period P with the boundaries ramped over R = fraction x P, in steps of
// dt = one minute / time slices: step k ends at k dt, the flow line gives r_k q with
// r_k = min(k dt / R, 1) (1 when R = 0), and the steps run until k dt >= P (the last one
// may end past P). The volume put in is the sum of r_k q dt, computed here step by step.
// Cases: ramp over half the period; no ramp (fraction 0); ramp over the whole period in
// two time slices; a period that is not a whole number of steps (16 steps for 15.45 min).
// Norms: |V_start - V_ramp| / V_ramp < 1e-4 with V_start the engine's volume of the area
// at the start of the simulation; the same for the volume of the first result row (time
// 0), in which every cell is under water; and the simulation's
// own balance |dV - V_in| / V_in < 1e-4 with V_in = q x 1800 s.
TEST(Q2dIcondRun, RampedBasinStartsTheSimulationWithTheRampedVolume) {
    Areas2D areas;  // the 2D areas of the run the test starts
    const double q = 50.0;
    const struct {
        const char* what;
        double hours, fraction;
        int slices, steps;
    } cases[] = {
        {"ramp over half the period", 1.0, 0.5, 1, 60},
        {"no ramp", 1.0, 0.0, 1, 60},
        {"ramp over the whole period, two slices", 1.0, 1.0, 2, 120},
        {"period not a whole number of steps", 0.2575, 0.0, 1, 16},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const json params{{"ramp_up_hours", c.hours}, {"bc_ramp_up_fraction", c.fraction}, {"time_slices", c.slices}};
        const RunResult r = run_plan_in(dir, ramped_basin(q, params), &areas);
        ASSERT_EQ(r.status, 0) << tail_of(r.text);
        ASSERT_NE(areas.get(), nullptr);
        const q2d_area_state& st = *q2d_run_state(areas.get(), 1);

        const double dt = 60.0 / c.slices;
        const double p = static_cast<double>(static_cast<float>(c.hours)) * 3600.0;
        const double rr = static_cast<double>(static_cast<float>(c.fraction)) * p;
        double v_ramp = 0.0;
        int steps = 0;
        for (double t = dt;; t += dt) {
            ++steps;
            v_ramp += (rr > 0.0 ? std::min(t / rr, 1.0) : 1.0) * q * dt;
            if (t >= p) break;
        }
        EXPECT_EQ(steps, c.steps);
        EXPECT_LT(std::fabs(st.vol_start - v_ramp) / v_ramp, 1e-4) << st.vol_start << " " << v_ramp;

        std::vector<hsize_t> dims, xy_dims;
        const std::vector<double> ws = h5_dataset(r.hdf_path, ts_basin + "Water Surface", dims);
        const std::vector<double> xy = h5_dataset(r.hdf_path, area_geometry + "Cells Center Coordinate", xy_dims);
        const int32_t real = st.num_cell_interior;
        ASSERT_EQ(real, 32);
        ASSERT_EQ(dims.size(), 2u);
        ASSERT_GE(dims[1], static_cast<hsize_t>(real));
        ASSERT_GE(xy.size(), 2 * static_cast<std::size_t>(real));
        const std::vector<double> first(ws.begin(), ws.begin() + real);
        for (int32_t k = 0; k < real; ++k)  // under water above its highest ground
            ASSERT_GT(first[static_cast<std::size_t>(k)], 10.0 + 0.002 * (xy[2 * static_cast<std::size_t>(k)] + 25.0));
        EXPECT_LT(std::fabs(row_volume(first, xy, real) - v_ramp) / v_ramp, 1e-4);

        const double v_in = q * 1800.0;
        EXPECT_REL(st.vol_in, v_in, 1e-6);
        EXPECT_LT(std::fabs(st.vol_end - st.vol_start - v_in) / v_in, 1e-4);
    }
}

// The host sees the ramp-up: "LABEL= Basin initial conditions", then per step a
// "SIMTIME= " line with (T - P)/3600 h as F13.4 (the first at -0.9833 for P = 1 h and
// one-minute steps, the last at 0.0000) and an "ITER2D=" line; 60 steps for a one-hour
// ramp-up in one-minute steps. The time loop's own lines come after the label
// "LABEL= Unsteady Flow Computations".
TEST(Q2dIcondRun, RampUpReportsItsStepsToTheHost) {
    TempDir dir;
    const RunResult r =
        run_plan_in(dir, ramped_basin(20.0, json{{"ramp_up_hours", 1.0}, {"bc_ramp_up_fraction", 0.5}}));
    ASSERT_EQ(r.status, 0) << tail_of(r.text);
    const std::size_t label = r.text.find("LABEL= Basin initial conditions\n");
    const std::size_t loop = r.text.find("LABEL= Unsteady Flow Computations\n");
    ASSERT_NE(label, std::string::npos) << tail_of(r.text);
    ASSERT_NE(loop, std::string::npos);
    ASSERT_LT(label, loop);
    const std::string ramp = r.text.substr(label, loop - label);
    EXPECT_EQ(count_lines(ramp, "SIMTIME="), 60);
    EXPECT_EQ(count_lines(ramp, "ITER2D= "), 60);
    EXPECT_NE(ramp.find("SIMTIME=       -0.9833"), std::string::npos) << ramp.substr(0, 600);
    EXPECT_NE(ramp.find("SIMTIME=        0.0000"), std::string::npos);
}

// The committed example plan examples/small_2d/ (a 360-cell floodplain with a channel, a
// flow line in the west, a normal-depth line in the east, a half-hour ramp-up, one hour
// of simulation) runs from copies of its files: exit status 0, water in the area at the
// start of the simulation (from the ramp-up), rows of cell water surfaces at 0, 10, ...,
// 60 minutes, and its volume accounting closes: |V_end - V_start - (V_in - V_out)| below
// 0.1 % of the inflow (the area's tolerances are the default 0.01 ft).
TEST(Q2dIcondRun, BundledTwoDExampleRuns) {
    Areas2D areas;  // the 2D areas of the run the test starts
    TempDir dir;
    for (const auto& e : std::filesystem::directory_iterator(std::string(WEP_SOURCE_DIR) + "/examples/small_2d"))
        std::filesystem::copy_file(e.path(), dir.path() / e.path().filename());
    planbuilder::PlanFileNames files;
    files.table = "small2d.c01";
    files.geometry = "small2d.x01";
    files.unsteady = "small2d.b01";
    files.hdf = "small2d.p01.tmp.hdf";
    files.run_arg = "b01";
    const RunResult r = run_built_plan(dir, files, false, &areas);
    ASSERT_EQ(r.status, 0) << tail_of(r.text);
    EXPECT_NE(r.text.find("LABEL= Floodplain initial conditions\n"), std::string::npos);
    ASSERT_NE(q2d_run_state(areas.get(), 1), nullptr);
    const q2d_area_state& st = *q2d_run_state(areas.get(), 1);
    EXPECT_GT(st.vol_start, 0.0);
    EXPECT_LT(std::fabs(st.vol_end - st.vol_start - (st.vol_in - st.vol_out)), 1e-3 * st.vol_in);
    std::vector<hsize_t> dims;
    h5_dataset(r.hdf_path,
               "/Results/Unsteady/Output/Output Blocks/Base Output/Unsteady Time Series/2D Flow Areas/Floodplain/"
               "Water Surface",
               dims);
    ASSERT_EQ(dims.size(), 2u);
    EXPECT_EQ(dims[0], 7u);
}
