// Plan builder, 2D flow areas: the meshes (areas, the orderings around cells and face
// points, virtual boundary cells), the sub-grid tables against hand-computed volumes and
// face areas, the terrain grid file, the placement of boundary lines, and refused
// descriptions.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>

#include <nlohmann/json.hpp>

#include "planbuilder/description.h"
#include "planbuilder/plan_2d.h"
#include "test_util.h"

namespace wep {
namespace {

namespace pb = planbuilder;
using nlohmann::json;

// A plan of one small reach with the storage areas given.
json plan_with(const json& areas) {
    std::ifstream in(std::string(WEP_FIXTURE_DIR) + "/golden/small.json");
    json j = json::parse(in);
    j["storage_areas"] = areas;
    return j;
}

const pb::Area2D& area_of(const pb::Description& d, std::size_t k = 0) { return *d.storage_areas.at(k).area_2d; }

// Every convention of the connectivity the file carries, checked on the mesh itself.
void expect_consistent(const pb::Mesh2D& m) {
    for (int c = 0; c < m.n_cells(); ++c) {
        const auto& cp = m.cell_points[static_cast<std::size_t>(c)];
        const auto& cf = m.cell_faces[static_cast<std::size_t>(c)];
        if (c >= m.n_real) {
            ASSERT_EQ(cf.size(), 1u);
            ASSERT_EQ(cp.size(), 2u);
            const auto& fp = m.face_points[static_cast<std::size_t>(cf[0].first)];
            EXPECT_EQ(cp[0], fp[1]);  // the virtual cell runs its face backwards
            EXPECT_EQ(cp[1], fp[0]);
            EXPECT_EQ(m.face_cells[static_cast<std::size_t>(cf[0].first)][1], c);
            continue;
        }
        ASSERT_EQ(cp.size(), cf.size());
        for (std::size_t k = 0; k < cf.size(); ++k) {
            // face k runs from point k to point k+1, +1 exactly when the cell is its left cell
            const auto [f, o] = cf[k];
            const auto& fp = m.face_points[static_cast<std::size_t>(f)];
            const int a = cp[k], b = cp[(k + 1) % cp.size()];
            EXPECT_TRUE((fp[0] == a && fp[1] == b) || (fp[0] == b && fp[1] == a));
            EXPECT_EQ(o == 1, m.face_cells[static_cast<std::size_t>(f)][0] == c);
            EXPECT_EQ(o == 1, fp[0] == a);  // the left cell sees the face from first to second point
        }
    }
    for (std::size_t p = 0; p < m.points.size(); ++p) {
        const auto& pc = m.point_cells[p];
        const auto& pf = m.point_faces[p];
        const bool perimeter = m.perimeter_next[p] >= 0;
        ASSERT_EQ(pc.size(), pf.size() + (perimeter ? 1 : 0)) << p;
        if (perimeter) {
            EXPECT_GE(pc.front(), m.n_real);
            EXPECT_GE(pc.back(), m.n_real);
        }
        for (std::size_t k = 0; k < pf.size(); ++k) {
            // face k separates cell k and cell k+1
            const auto [f, o] = pf[k];
            const int before = pc[k], after = pc[(k + 1) % pc.size()];
            const auto& fc = m.face_cells[static_cast<std::size_t>(f)];
            EXPECT_TRUE((fc[0] == before && fc[1] == after) || (fc[0] == after && fc[1] == before)) << p;
            EXPECT_EQ(o == 1, fc[0] == before);
        }
    }
    // normals point from the left cell's centre towards the right cell's
    for (int f = 0; f < m.n_faces(); ++f) {
        const auto& fp = m.face_points[static_cast<std::size_t>(f)];
        const auto& A = m.points[static_cast<std::size_t>(fp[0])];
        const auto& B = m.points[static_cast<std::size_t>(fp[1])];
        const auto& L = m.centers[static_cast<std::size_t>(m.face_cells[static_cast<std::size_t>(f)][0])];
        const auto& R = m.centers[static_cast<std::size_t>(m.face_cells[static_cast<std::size_t>(f)][1])];
        const double nx = B[1] - A[1], ny = -(B[0] - A[0]);
        EXPECT_GT(nx * (R[0] - L[0]) + ny * (R[1] - L[1]), 0.0) << f;
    }
}

// An L-shaped outline (300 x 100 plus 100 x 100 on its west end: 40,000 ft2) meshed by
// squares and by triangles: the cell areas add up to the outline's area, and the
// orderings hold everywhere; the triangles give face points with 8 cells.
TEST(Planbuilder2D, MeshesCoverTheOutlineWithConsistentOrderings) {
    for (const char* shape : {"square", "triangle"}) {
        SCOPED_TRACE(shape);
        const json area{{"name", "L"},
                        {"area_2d",
                         {{"outline", {{0, 0}, {300, 0}, {300, 100}, {100, 100}, {100, 200}, {0, 200}}},
                          {"cell_size", 50},
                          {"cell_shape", shape},
                          {"terrain", {{"plane", {{"elevation", 5}}}}}}}};
        const pb::Description d = pb::parse_description(plan_with(json::array({area})));
        const pb::Mesh2D& m = area_of(d).mesh;
        double sum = 0;
        for (int c = 0; c < m.n_real; ++c) sum += m.areas[static_cast<std::size_t>(c)];
        EXPECT_ABS(sum, 40000.0, 1e-6);
        const bool tri = std::string(shape) == "triangle";
        EXPECT_EQ(m.n_real, tri ? 32 : 16);
        EXPECT_EQ(m.n_cells() - m.n_real, 20);  // perimeter 1000 ft in 50-ft faces
        expect_consistent(m);
        std::size_t most = 0;  // cells around an interior point
        for (std::size_t k = 0; k < m.points.size(); ++k)
            if (m.perimeter_next[k] < 0) most = std::max(most, m.point_cells[k].size());
        EXPECT_EQ(most, tri ? 8u : 4u);
    }
}

// Cells touching at a corner only cannot be described by the point fans: refused.
TEST(Planbuilder2D, CellsMeetingAtACornerAreRefused) {
    const std::vector<pb::Pt> pts{{0, 0}, {1, 0}, {1, 1}, {0, 1}, {2, 1}, {2, 2}, {1, 2}};
    EXPECT_THROW(pb::build_mesh(pts, {{0, 1, 2, 3}, {2, 4, 5, 6}}), std::runtime_error);
}

// Tilted plane z = 10 + 0.01 x + 0.02 y over the square (0..100, 0..100): its mean
// ground is the plane at the centroid, 11.5, so at 14 ft the volume is 10,000 x 2.5;
// the table starts at the lowest sample with volume 0. The same for the triangles.
TEST(Planbuilder2D, CellVolumeOfATiltedPlaneIsExact) {
    pb::Terrain2D t;
    t.z0 = 10, t.sx = 0.01, t.sy = 0.02;
    const pb::Mesh2D sq = pb::build_mesh({{0, 0}, {100, 0}, {100, 100}, {0, 100}}, {{0, 1, 2, 3}});
    const pb::Mesh2D tr = pb::build_mesh({{0, 0}, {100, 0}, {100, 100}, {0, 100}}, {{0, 1, 2}, {0, 2, 3}});
    for (int samples : {1, 3, 4}) {
        const pb::CellTable tab = pb::cell_table(sq, 0, t, samples);
        ASSERT_GE(tab.size(), 2u);
        EXPECT_EQ(tab.front()[1], 0.0);
        const double top = tab.back()[0];  // 1 ft above the highest sample: everything is wet
        EXPECT_ABS(tab.back()[1], 10000.0 * (top - 11.5), 1e-6);
        for (std::size_t k = 1; k < tab.size(); ++k) EXPECT_GT(tab[k][0], tab[k - 1][0]);
        // triangles: centroids (66.67, 33.33) and (33.33, 66.67), area 5000 each
        const pb::CellTable a = pb::cell_table(tr, 0, t, samples), b = pb::cell_table(tr, 1, t, samples);
        EXPECT_ABS(a.back()[1], 5000.0 * (a.back()[0] - (10 + 0.6666666666666666 + 0.6666666666666666)), 1e-6);
        EXPECT_ABS(b.back()[1], 5000.0 * (b.back()[0] - (10 + 0.3333333333333333 + 1.3333333333333333)), 1e-6);
    }
}

// A 100-ft face on flat ground at 5 ft: area 100 (z - 5), wetted perimeter 100. Across a
// channel 25 ft wide and 2 ft deep at its middle (edges on the sample pieces): at 6 ft
// the area is 25 x 3 + 75 x 1 = 150, the perimeter 100 + 2 x 2 = 104, and Manning's n
// is the perimeter-weighted mean of the channel's 0.03 and the ground's 0.06.
TEST(Planbuilder2D, FaceTableOfARectangularSectionIsExact) {
    const pb::Mesh2D m = pb::build_mesh({{0, 0}, {100, 0}, {100, 100}, {0, 100}}, {{0, 1, 2, 3}});
    pb::Terrain2D flat;
    flat.z0 = 5;
    const pb::FaceTable f = pb::face_table(m, 0, flat, 4, 0.06);  // face 0 runs (0,0)-(100,0)
    ASSERT_EQ(f.size(), 2u);
    EXPECT_EQ(f[0][0], 5.0);
    EXPECT_EQ(f[0][1], 0.0);
    EXPECT_ABS(f[1][1], 100.0, 1e-9);
    EXPECT_ABS(f[1][2], 100.0, 1e-9);
    pb::Terrain2D ch = flat;
    ch.channels.push_back({{50, -10}, {50, 110}, 25, 2, 0.03});
    const pb::FaceTable g = pb::face_table(m, 0, ch, 4, 0.06);
    // the rows at the sample elevations 3, 5 and 6 (rows in between: see the next test)
    auto at = [&](double e) {
        for (const auto& r : g)
            if (std::fabs(r[0] - e) < 1e-12) return r;
        ADD_FAILURE() << "no row at " << e;
        return std::array<double, 4>{};
    };
    EXPECT_EQ(g.front()[0], 3.0);
    EXPECT_EQ(g.front()[1], 0.0);
    EXPECT_ABS(at(5.0)[1], 25.0 * 2, 1e-9);   // at 5 ft: the channel full
    EXPECT_ABS(at(5.0)[2], 25.0 + 2 * 2, 1e-9);
    EXPECT_ABS(g.back()[0], 6.0, 1e-12);
    EXPECT_ABS(at(6.0)[1], 150.0, 1e-9);
    EXPECT_ABS(at(6.0)[2], 104.0, 1e-9);
    EXPECT_ABS(at(6.0)[3], (25 * 0.03 + 4 * 0.06 + 75 * 0.06) / 104.0, 1e-12);
}

// The engine interpolates a face's hydraulic radius and Manning's n linearly between the
// rows of its table. Inside the channel of the previous test (25 ft wide, 2 ft deep, its
// walls wetted as the water rises) R = 25 d / (25 + 2 d) and n = (25 x 0.03 + 2 d x 0.06) /
// (25 + 2 d) at depth d = e - 3 are not linear, so the table holds rows between 3 and 5:
// interpolated between its rows, R and n are within 0.2 % of these hand values at every
// centimetre of depth (the norm the builder refines to). On flat ground (R = depth, n
// constant) no row is added. Rows rise strictly.
TEST(Planbuilder2D, FaceTableRowsFollowTheHydraulicRadius) {
    const pb::Mesh2D m = pb::build_mesh({{0, 0}, {100, 0}, {100, 100}, {0, 100}}, {{0, 1, 2, 3}});
    pb::Terrain2D flat;
    flat.z0 = 5;
    EXPECT_EQ(pb::face_table(m, 0, flat, 4, 0.06).size(), 2u);
    pb::Terrain2D ch = flat;
    ch.channels.push_back({{50, -10}, {50, 110}, 25, 2, 0.03});
    const pb::FaceTable g = pb::face_table(m, 0, ch, 4, 0.06);
    ASSERT_GT(g.size(), 3u);
    for (std::size_t k = 1; k < g.size(); ++k) ASSERT_GT(g[k][0], g[k - 1][0]);
    auto radius = [](const std::array<double, 4>& r) { return r[2] > 0 ? r[1] / r[2] : 0.0; };
    for (int cm = 1; cm <= 200; ++cm) {
        const double d = cm / 100.0, e = 3.0 + d;
        std::size_t i = 1;
        while (g[i][0] < e) ++i;  // elev(i-1) < e <= elev(i)
        const double w = (e - g[i - 1][0]) / (g[i][0] - g[i - 1][0]);
        const double r = radius(g[i - 1]) + w * (radius(g[i]) - radius(g[i - 1]));
        const double n = g[i - 1][3] + w * (g[i][3] - g[i - 1][3]);
        EXPECT_REL(r, 25.0 * d / (25.0 + 2.0 * d), 2e-3) << "depth " << d;
        EXPECT_REL(n, (25.0 * 0.03 + 2.0 * d * 0.06) / (25.0 + 2.0 * d), 2e-3) << "depth " << d;
    }
}

// An ESRI ASCII grid: rows from the north, the value of the grid cell holding a point;
// a point on a no-data cell has no elevation; short or malformed grids are refused.
TEST(Planbuilder2D, EsriGridFile) {
    const std::string text =
        "ncols 3\nnrows 2\nxllcorner 100\nyllcorner 200\ncellsize 10\nNODATA_value -9999\n"
        "1 2 3\n4 -9999 6\n";
    const pb::Terrain2D t = pb::read_esri_grid(text, "g.asc");
    double z = 0;
    ASSERT_TRUE(t.elevation(105, 215, z));  // north row, first column
    EXPECT_EQ(z, 1.0);
    ASSERT_TRUE(t.elevation(125, 201, z));  // south row, last column
    EXPECT_EQ(z, 6.0);
    EXPECT_FALSE(t.elevation(115, 205, z));  // no data
    EXPECT_FALSE(t.elevation(95, 205, z));   // outside
    for (const std::string& bad : {std::string("ncols 3\nnrows 2\nxllcorner 0\nyllcorner 0\ncellsize 1\n1 2 3 4 5\n"),
                                  std::string("ncols 3\nnrows 2\nxllcorner 0\ncellsize 1\n1 2 3 4 5 6\n"),
                                  std::string("ncols 1\nnrows 1\nxllcorner 0\nyllcorner 0\ncellsize 1\n1 x\n")})
        EXPECT_THROW(pb::read_esri_grid(bad, "g.asc"), std::runtime_error) << bad;
}

// Boundary lines: a line of boundary faces walks the perimeter counter-clockwise between
// the face points nearest its ends; an internal line takes the cells it crosses with
// the stations of its part in each (hand-computed for a 4 x 3 lattice of 100-ft squares).
TEST(Planbuilder2D, BoundaryLinesArePlacedOnTheMesh) {
    const json area{{"name", "Basin"},
                    {"area_2d",
                     {{"rectangle", {0, 0, 400, 300}},
                      {"cell_size", 100},
                      {"terrain", {{"plane", {{"elevation", 5}}}}},
                      {"boundary_lines",
                       {{{"name", "West"}, {"type", "flow"}, {"from", {3, 290}}, {"to", {0, 110}}, {"series", {{0, 1}, {1, 2}}}},
                        {{"name", "Cut"}, {"type", "internal_flow"}, {"points", {{150, 20}, {150, 280}}},
                         {"series", {{0, 1}, {1, 2}}}}}}}}};
    const pb::Description d = pb::parse_description(plan_with(json::array({area})));
    const pb::Area2D& a = area_of(d);
    const pb::BcLine2D& w = a.lines.at(0);
    ASSERT_EQ(w.face_points.size(), 3u);
    const std::vector<pb::Pt> want{{0, 300}, {0, 200}, {0, 100}};
    for (std::size_t k = 0; k < 3; ++k) EXPECT_EQ(a.mesh.points[static_cast<std::size_t>(w.face_points[k])], want[k]);
    ASSERT_EQ(w.faces.size(), 2u);
    for (int f : w.faces) EXPECT_GE(a.mesh.face_cells[static_cast<std::size_t>(f)][1], a.mesh.n_real);  // boundary faces
    EXPECT_EQ(w.length, 200.0);
    const pb::BcLine2D& c = a.lines.at(1);
    ASSERT_EQ(c.spans.size(), 3u);
    const int cells[] = {1, 5, 9};  // column 1 of rows 0, 1, 2
    const double st[][2] = {{0, 80}, {80, 180}, {180, 260}};
    for (std::size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(c.spans[k].cell, cells[k]);
        EXPECT_ABS(c.spans[k].start, st[k][0], 1e-9);
        EXPECT_ABS(c.spans[k].end, st[k][1], 1e-9);
    }
}

// Descriptions the builder refuses, each named by its path.
TEST(Planbuilder2D, BadAreasAreRefused) {
    const json base{{"name", "A"},
                    {"area_2d", {{"rectangle", {0, 0, 100, 100}}, {"cell_size", 50}, {"terrain", {{"plane", {{"elevation", 1}}}}}}}};
    struct Case {
        const char* what;
        std::function<void(json&)> edit;
        const char* field;
    };
    const std::vector<Case> cases = {
        {"unknown key", [](json& a) { a["area_2d"]["cellsize"] = 3; }, "/storage_areas/0/area_2d/cellsize"},
        {"line end far from the perimeter",
         [](json& a) {
             a["area_2d"]["rectangle"] = {0, 0, 400, 400};
             a["area_2d"]["boundary_lines"] = {
                 {{"name", "S"}, {"type", "stage"}, {"from", {200, 200}}, {"to", {400, 0}}, {"series", {{0, 1}, {1, 1}}}}};
         },
         "storage_areas[0].area_2d.boundary_lines[0].from"},
        {"rating curve without zero flow",
         [](json& a) {
             a["area_2d"]["boundary_lines"] = {
                 {{"name", "R"}, {"type", "rating_curve"}, {"from", {0, 0}}, {"to", {100, 0}}, {"rating", {{1, 5}, {2, 9}}}}};
         },
         "storage_areas[0].area_2d.boundary_lines[0].rating"},
        {"grid file missing",
         [](json& a) { a["area_2d"]["terrain"] = {{"grid_file", "/nonexistent/grid.asc"}}; },
         "storage_areas[0].area_2d.terrain.grid_file"},
        {"grid without values inside the area",
         [](json& a) {
             a["area_2d"]["terrain"] = {{"grid_file", std::string(WEP_FIXTURE_DIR) + "/plan2d/small_grid.asc"}};
             a["area_2d"]["rectangle"] = {0, 0, 1000, 100};
         },
         "storage_areas[0].area_2d"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        json a = base;
        c.edit(a);
        try {
            pb::parse_description(plan_with(json::array({a})));
            ADD_FAILURE() << "accepted";
        } catch (const pb::DescriptionError& e) {
            EXPECT_EQ(e.field(), c.field) << e.what();
        }
    }
}

// A terrain grid read from a file gives the cells their sampled elevations.
TEST(Planbuilder2D, GridTerrainFromAFile) {
    const json area{{"name", "G"},
                    {"area_2d",
                     {{"rectangle", {0, 0, 100, 100}},
                      {"cell_size", 100},
                      {"samples", 1},
                      {"terrain", {{"grid_file", std::string(WEP_FIXTURE_DIR) + "/plan2d/small_grid.asc"}}}}}};
    const pb::Description d = pb::parse_description(plan_with(json::array({area})));
    const pb::Area2D& a = area_of(d);
    // one sample per triangle of the square: centroids (66.7, 33.3) and (33.3, 66.7) fall
    // on the grid cells of values 4 and 1 (50-ft grid, rows from the north)
    ASSERT_EQ(a.cell_tables.size(), 1u);
    const pb::CellTable& t = a.cell_tables[0];
    ASSERT_EQ(t.size(), 3u);
    EXPECT_EQ(t[0][0], 1.0);
    EXPECT_EQ(t[1][0], 4.0);
    EXPECT_ABS(t[1][1], 5000.0 * 3, 1e-9);
    EXPECT_EQ(a.min_elevation, 1.0);
}


// A relative grid file path is read from the folder of the description file, wherever the
// builder runs: the cells get the same tables as from the absolute path (truth: the parse
// of the absolute path). A relative path that is not there is refused naming the path it
// was read as; without a description file it is read from the working directory.
TEST(Planbuilder2D, RelativeGridFileIsReadFromTheDescriptionsFolder) {
    wep::test::TempDir dir;
    const std::string grid = std::string(WEP_FIXTURE_DIR) + "/plan2d/small_grid.asc";
    std::filesystem::create_directory(dir.file("plan"));
    std::filesystem::copy_file(grid, dir.file("plan/ground.asc"));
    const auto area = [](const std::string& file) {
        return json{{"name", "G"},
                    {"area_2d",
                     {{"rectangle", {0, 0, 100, 100}}, {"cell_size", 100}, {"samples", 1}, {"terrain", {{"grid_file", file}}}}}};
    };
    const auto write = [&](const std::string& file) {
        std::ofstream(dir.file("plan/plan.json")) << plan_with(json::array({area(file)})).dump();
    };
    const pb::Description by_absolute = pb::parse_description(plan_with(json::array({area(grid)})));
    write("ground.asc");
    const pb::Description by_relative = pb::load_description(dir.file("plan/plan.json"));
    EXPECT_EQ(area_of(by_relative).cell_tables, area_of(by_absolute).cell_tables);
    EXPECT_EQ(area_of(by_relative).face_tables, area_of(by_absolute).face_tables);

    struct Case {
        const char* what;
        std::function<pb::Description()> parse;
        std::string reason;
    };
    const std::vector<Case> cases = {
        {"relative path not in the description's folder",
         [&] {
             write("other.asc");
             return pb::load_description(dir.file("plan/plan.json"));
         },
         "cannot open \"other.asc\" (read as \"" + dir.file("plan/other.asc") +
             "\", from the folder of the description): No such file or directory"},
        {"relative path without a description file",
         [&] { return pb::parse_description(plan_with(json::array({area("no-such-ground.asc")}))); },
         "cannot open \"no-such-ground.asc\" (read from the working directory): No such file or directory"},
        {"absolute path", [&] { return pb::parse_description(plan_with(json::array({area(dir.file("none.asc"))}))); },
         "cannot open \"" + dir.file("none.asc") + "\": No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            c.parse();
            ADD_FAILURE() << "accepted";
        } catch (const pb::DescriptionError& e) {
            EXPECT_EQ(e.field(), "storage_areas[0].area_2d.terrain.grid_file");
            EXPECT_EQ(e.reason(), c.reason);
        }
    }
}

// A face lies on the edge of its cells, so its lowest ground is no lower than either cell's:
// a cell standing dry at its lowest ground must not drain through a face sampled lower. On
// a tilted plane with a bump the samples along a face edge reach lower than the samples
// inside its cells (truth: the unclipped face tables of the same faces), and every face of
// the built area starts no lower than its real cells.
TEST(Planbuilder2D, FacesStartNoLowerThanTheirCells) {
    const json area{{"name", "B"},
                    {"area_2d",
                     {{"rectangle", {0, 0, 200, 200}},
                      {"cell_size", 50},
                      {"cell_shape", "triangle"},
                      {"samples", 3},
                      {"terrain",
                       {{"plane", {{"elevation", 10}, {"slope_x", 0.01}, {"slope_y", -0.02}}},
                        {"bumps", {{{"center", {100, 100}}, {"radius", 70}, {"height", 4}}}}}}}}};
    const pb::Description d = pb::parse_description(plan_with(json::array({area})));
    const pb::Area2D& a = area_of(d);
    int raised = 0;
    for (int f = 0; f < a.mesh.n_faces(); ++f) {
        const double zf = a.face_tables[static_cast<std::size_t>(f)].front()[0];
        for (const int c : a.mesh.face_cells[static_cast<std::size_t>(f)])
            if (c >= 0 && c < a.mesh.n_real) {
                EXPECT_GE(zf, a.cell_tables[static_cast<std::size_t>(c)].front()[0]) << f;
            }
        if (pb::face_table(a.mesh, f, a.terrain, a.samples, a.mannings_n).front()[0] < zf) ++raised;
    }
    EXPECT_GT(raised, 10);
}

}  // namespace
}  // namespace wep
