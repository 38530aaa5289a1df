// End-to-end runs that check the face results of 2D areas, "Face WSEL" and "Face Q" (written
// under the custom flag HDF_EXTRA), read back through the HDF5 library:
//   a. the bundled plan of a reach and two 2D areas (one area on each equation set): every
//      face water surface of every output row is a finite number;
//   b. steady flow down a 1 ft drop, in both equation sets: the face water surfaces of the
//      last output row against the face water-surface rule worked by hand from the cells'
//      water surfaces, the face flows against the inflow and against velocity times the
//      face's flow area at its water surface;
//   c. the same plan restarted from a restart file: the first row holds the faces'
//      starting values, the later rows those of the uninterrupted run.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "run/restart_fixture.h"
#include "test_util.h"
#include "validation_fixture.h"

using namespace wep;
using namespace wep::test::validation;
using nlohmann::json;

namespace {

const std::string ts_areas = "/Results/Unsteady/Output/Output Blocks/Base Output/Unsteady Time Series/2D Flow Areas/";
const std::string geo_areas = "/Geometry/2D Flow Areas/";

// The cells on either side of each face and which cells are real (they have a volume
// table), from the area's geometry in the plan file; cells and faces counted from 0.
struct Topology {
    std::vector<int> left, right;  // per face: its left cell (orientation +1) and right cell (-1)
    std::vector<bool> real;        // per cell
    std::vector<double> cx;        // per cell: x of its centre
};

Topology topology(const std::string& hdf, const std::string& area) {
    const std::string g = geo_areas + area + "/";
    std::vector<hsize_t> d_info, d_vals, d_vol, d_xy, d_faces;
    const std::vector<double> info = h5_dataset(hdf, g + "Cells Face and Orientation Info", d_info);
    const std::vector<double> vals = h5_dataset(hdf, g + "Cells Face and Orientation Values", d_vals);
    const std::vector<double> vol = h5_dataset(hdf, g + "Cells Volume Elevation Info", d_vol);
    const std::vector<double> xy = h5_dataset(hdf, g + "Cells Center Coordinate", d_xy);
    h5_dataset(hdf, g + "Faces FacePoint Indexes", d_faces);
    Topology t;
    if (d_info.size() != 2 || d_faces.empty()) return t;
    const std::size_t ncells = d_info[0], nfaces = d_faces[0];
    t.left.assign(nfaces, -1);
    t.right.assign(nfaces, -1);
    t.real.assign(ncells, false);
    t.cx.assign(ncells, 0.0);
    for (std::size_t c = 0; c < ncells; ++c) {
        t.real[c] = vol[2 * c + 1] > 0;
        t.cx[c] = xy[2 * c];
        const auto first = static_cast<std::size_t>(info[2 * c]), count = static_cast<std::size_t>(info[2 * c + 1]);
        for (std::size_t k = first; k < first + count; ++k) {
            const auto f = static_cast<std::size_t>(vals[2 * k]);
            (vals[2 * k + 1] > 0 ? t.left : t.right)[f] = static_cast<int>(c);
        }
    }
    return t;
}

// A 200 x 100 ft area "Drop" of 50 ft cells, flat ground at 11 ft west of x = 100 and at
// 10 ft east of it, fed q cfs by a flow line on its west side and drained by a stage line
// at 9.5 ft on its east side, for the window from start to 03:00; HDF_EXTRA on.
json drop_plan(const std::string& set, double q, const std::string& start) {
    const bool momentum = set == "Momentum";
    json area{{"rectangle", {0, 0, 200, 100}},
              {"cell_size", 50},
              {"terrain",
               {{"plane", {{"elevation", 11.0}}},
                {"steps", json::array({json{{"point", {101, 0}}, {"normal", {1, 0}}, {"height", -1.0}}})}}},
              {"mannings_n", 0.05},
              {"samples", 2},
              {"parameters",
               {{"equation_set", set}, {"ws_tolerance", 0.001}, {"volume_tolerance", 0.001}, {"max_iterations", 40}}},
              {"boundary_lines",
               json::array({json{{"name", "Inflow"}, {"type", "flow"}, {"from", {0, 100}}, {"to", {0, 0}},
                                 {"series", {{0, q}, {4, q}}}},
                            json{{"name", "Outlet"}, {"type", "stage"}, {"from", {200, 0}}, {"to", {200, 100}},
                                 {"series", {{0, 9.5}, {4, 9.5}}}}})}};
    return json{{"title", "Drop"},
                {"units", "us"},
                {"stem", "drop"},
                {"rivers", side_river(10.0)},
                {"simulation", {{"start", start}, {"end", "01JAN2000,0300"},
                                {"interval", momentum ? "10SEC" : "1MIN"}, {"mapping_output", "30MIN"}}},
                {"settings_2d", {{"only_2d", true}, {"cores", 1}}},
                {"custom_flags", json::array({"HDF_EXTRA"})},
                {"storage_areas", json::array({json{{"name", "Drop"}, {"area_2d", area}}})}};
}

}  // namespace

// The bundled plan tests/fixtures/plan2d/two_areas.json writes the face results (its face-point
// velocities switch HDF_EXTRA on). A face water surface is a water surface of the face's
// cells, so every value of every row must be finite (the faces once held -inf, the
// start value of a face state that the step never brings up to date, from the second
// output row on).
TEST(Q2dFaceResultsRun, TwoAreasPlanFaceWaterSurfacesAreFinite) {
    std::ifstream in(std::string(WEP_FIXTURE_DIR) + "/plan2d/two_areas.json");
    ASSERT_TRUE(in.good());
    TempDir dir;
    const RunResult r = run_plan_in(dir, json::parse(in));
    ASSERT_EQ(r.status, 0) << tail_of(r.text);
    for (const char* area : {"Basin", "Plain"}) {
        SCOPED_TRACE(area);
        std::vector<hsize_t> dims;
        const std::vector<double> v = h5_dataset(r.hdf_path, ts_areas + area + "/Face WSEL", dims);
        ASSERT_EQ(dims.size(), 2u);
        ASSERT_GE(dims[0], 4u);  // the rows of the six hours
        int bad = 0;
        for (double x : v) bad += std::isfinite(x) ? 0 : 1;
        EXPECT_EQ(bad, 0) << "of " << v.size();
    }
}

// A 200 x 100 ft area of 50 ft cells (four columns of two), flat ground at 11 ft west of
// x = 100 and at 10 ft east of it (the faces on x = 100 start at 11 ft), fed 5 cfs by a
// flow line on its west side and drained by a stage line at 9.5 ft, below the ground, on
// its east side; three hours bring it to steady flow. Truth from the face water-surface
// rule, worked by hand with the cells' water surfaces of the last row (the upstream cell
// is the one with the higher water surface, y its depth):
//   - a face between two cells on one level (no step between their bottoms): the upstream
//     water surface;
//   - a face on x = 100 (bottom 11 ft, the water dropping 1 ft into a cell whose bottom is
//     10 ft, y < 1 ft): 11 + y^2 / 2;
//   - an outlet face (bottom 10 ft; its drop is 1 ft, to the top of its cell's volume
//     table at 11 ft; the mirrored level below the bottom): 10 + y^2 / 2;
//   - the other boundary faces: the water surface of their cell.
// Face flows: the two faces on x = 100 together carry 5 cfs (the steady inflow), and so do
// the two outlet faces; each face on x = 100 carries its velocity times its flow area 50 ft x
// (WSEL - 11). Both equation sets (the shallow-water set at 10 s steps).
// Norms: face water surfaces within 1e-4 ft of the rule (a tenth of the water-surface
// tolerance: the face state is that of the step's last outer iteration, which in steady
// flow stands where the step ends); flow sums within 0.1 % of the inflow; velocity times
// area within 1e-4 (relative) of the face flow.
TEST(Q2dFaceResultsRun, FaceWaterSurfacesAndFlowsDownADropFollowTheFaceRule) {
    for (const char* set : {"Diffusion Wave", "Momentum"}) {
        SCOPED_TRACE(set);
        const double q = 5.0;
        const json desc = drop_plan(set, q, "01JAN2000,0000");
        TempDir dir;
        const RunResult r = run_plan_in(dir, desc);
        ASSERT_EQ(r.status, 0) << tail_of(r.text);
        const Topology t = topology(r.hdf_path, "Drop");
        ASSERT_EQ(t.left.size(), 22u);
        const std::string a = ts_areas + "Drop/";
        const std::vector<double> ws = h5_first_last_rows(r.hdf_path, a + "Water Surface").second;
        const std::vector<double> fws = h5_first_last_rows(r.hdf_path, a + "Face WSEL").second;
        const std::vector<double> fq = h5_first_last_rows(r.hdf_path, a + "Face Q").second;
        const std::vector<double> fv = h5_first_last_rows(r.hdf_path, a + "Face Velocity").second;
        ASSERT_EQ(ws.size(), t.real.size());
        for (const auto* v : {&fws, &fq, &fv}) ASSERT_EQ(v->size(), t.left.size());

        int drops = 0, outlets = 0;
        double q_drop = 0.0, q_out = 0.0;
        for (std::size_t f = 0; f < t.left.size(); ++f) {
            SCOPED_TRACE("face " + std::to_string(f));
            const int c1 = t.left[f], c2 = t.right[f];
            ASSERT_GE(c1, 0);
            ASSERT_GE(c2, 0);
            const bool real1 = t.real[static_cast<std::size_t>(c1)], real2 = t.real[static_cast<std::size_t>(c2)];
            const double w1 = ws[static_cast<std::size_t>(c1)], w2 = ws[static_cast<std::size_t>(c2)];
            double expected = 0.0;
            if (real1 && real2) {
                const double x1 = t.cx[static_cast<std::size_t>(c1)], x2 = t.cx[static_cast<std::size_t>(c2)];
                const bool drop = (x1 < 100.0) != (x2 < 100.0);
                if (drop) {
                    const double y = (x1 < 100.0 ? w1 : w2) - 11.0;
                    ASSERT_GT(y, 0.0);
                    ASSERT_LT(y, 1.0);
                    expected = 11.0 + y * y / 2.0;
                    ++drops;
                    const double sign = x1 < 100.0 ? 1.0 : -1.0;  // positive face flow runs left to right
                    q_drop += sign * fq[f];
                    EXPECT_REL(fv[f] * 50.0 * (fws[f] - 11.0), fq[f], 1e-4);
                } else {
                    expected = std::max(w1, w2);
                }
            } else {
                const int cell = real1 ? c1 : c2, outside = real1 ? c2 : c1;
                const double w = ws[static_cast<std::size_t>(cell)];
                if (t.cx[static_cast<std::size_t>(outside)] == 200.0) {
                    const double y = w - 10.0;
                    ASSERT_GT(y, 0.0);
                    expected = 10.0 + y * y / 2.0;
                    ++outlets;
                    q_out += (real1 ? 1.0 : -1.0) * fq[f];
                } else {
                    expected = w;
                }
            }
            EXPECT_ABS(fws[f], expected, 1e-4);
        }
        EXPECT_EQ(drops, 2);
        EXPECT_EQ(outlets, 2);
        EXPECT_REL(q_drop, q, 1e-3);
        EXPECT_REL(q_out, q, 1e-3);
    }
}

// The drop plan (diffusion wave) writing a restart file at 1 h, and the same plan from
// 01:00 started from that file. The restarted run starts before any face has been looked
// up at its cells' water surfaces: its first row keeps the faces' starting values, the
// lowest elevation of each face (first elevation of its table in the geometry), and every
// later row equals the uninterrupted run's at the same hour.
// Norms: the first row equal to the faces' lowest elevations (single precision); later
// rows within 1e-4 ft of the uninterrupted run (the restart tests' stage tolerance).
TEST(Q2dFaceResultsRun, RestartedRunStartsFromTheFaceBottoms) {
    const json desc1 = drop_plan("Diffusion Wave", 5.0, "01JAN2000,0000");
    const json desc2 = drop_plan("Diffusion Wave", 5.0, "01JAN2000,0100");
    TempDir dir1, dir2;
    const ChildRun r1 = run_restart(dir1, desc1, 1.0, "");
    ASSERT_EQ(r1.status, 0) << tail_of(r1.text);
    const std::string rst = find_rst(dir1);
    ASSERT_FALSE(rst.empty()) << "no restart file written";
    const ChildRun r2 = run_restart(dir2, desc2, -1.0, rst);
    ASSERT_EQ(r2.status, 0) << tail_of(r2.text);
    const std::string ds = "2D Flow Areas/Drop/Face WSEL";
    const Rows a = result_rows(hdf_of(dir1, desc1), ds, 0.0), b = result_rows(hdf_of(dir2, desc2), ds, 1.0);
    ASSERT_EQ(b.cols, 22u);
    ASSERT_GE(b.hours.size(), 2u);
    std::vector<hsize_t> d_info, d_vals;
    const std::string g = geo_areas + "Drop/";
    const std::vector<double> info = h5_dataset(hdf_of(dir2, desc2), g + "Faces Area Elevation Info", d_info);
    const std::vector<double> vals = h5_dataset(hdf_of(dir2, desc2), g + "Faces Area Elevation Values", d_vals);
    ASSERT_EQ(d_info.size(), 2u);
    ASSERT_EQ(d_info[0], b.cols);
    ASSERT_EQ(d_vals.size(), 2u);
    for (std::size_t f = 0; f < b.cols; ++f) {
        const auto first = static_cast<std::size_t>(info[2 * f]);
        ASSERT_LT(first, d_vals[0]);
        EXPECT_EQ(b.v[f], static_cast<double>(static_cast<float>(vals[first * d_vals[1]]))) << "face " << f;
    }
    expect_same_rows(a, b, 1e-4, 0.0, ds);
}
