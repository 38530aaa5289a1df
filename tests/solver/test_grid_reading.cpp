// Reading a 2D area from the plan HDF5 file: datasets written by the test-side writer are
// read back and compared field by field with what was written; broken files end the run
// with the reports of the mesh readers (exact lines), a non-zero exit and no crash.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

#include "input/hdf_read.h"
#include "solver/grid_geometry2d.h"
#include "solver/grid_hdf_writer.h"
#include "solver/grid_mesh_builder.h"
#include "solver/grid_test_stop.h"
#include "solver/mesh_errors.h"
#include "test_util.h"

using namespace wep;
using wep::test::TestMesh;

namespace {

// Three by two cells of 20 by 15 with the corner at (1000, 2000). That gives 6 real and 2 * (3 +
// 2) = 10 boundary cells, 4 * 3 = 12 face points and 4 * 2 + 3 * 3 = 17 faces. The reports
// expected below depend on these counts, so changing the size here breaks their texts.
TestMesh pond_mesh() {
    TestMesh m = test::cartesian_mesh(3, 2, 20, 15, 1000, 2000, 1);
    // The elevation differs from cell to cell, so a table attached to the wrong cell would show up
    // in the comparison.
    test::flat_tables(m, [](int c) { return 100.0 + 0.5 * c; }, 0.035);
    return m;
}

// Writes the mesh of area `name` (and whatever `more` adds), reads the area back.
void read_area(geometry2d::Geometry2D& geo, const TestMesh& m, const std::string& name = "Pond",
               const std::function<void(test::TestPlanHdf&)>& more = {}) {
    hdf_quiet_errors();
    // Declared before the writer so that it is destroyed after it: the file object goes first,
    // then the directory that holds the file.
    test::TempDir dir;
    test::TestPlanHdf f(dir.file("plan.p01.hdf"));
    f.write_area(name, m);
    // An empty std::function tests false, and calling it would throw. The extra content goes in
    // after the area and before the read, so the reader sees both.
    if (more) more(f);
    geometry2d::readgeometry2d(geo, f.area_group(name), f.bc_group(), name);
}

// at() throws on a misspelled dataset name, so a typing error in a test cannot pass as an empty
// dataset.
const test::TestDataset& ds(const TestMesh& m, const char* name) { return m.ds.at(name); }

}  // namespace

// The record counts cells, faces and face points from 1, while the file counts rows and ids from
// 0. Hence row c - 1 for cell c, and + 1 on each id taken from the file. Orientations are signs,
// not ids, and are compared unshifted.
TEST(GridReading, EveryFieldIsReadAsWritten) {
    const TestMesh m = pond_mesh();
    geometry2d::Geometry2D geo;
    read_area(geo, m);
    const auto& g = geo.grid;
    ASSERT_EQ(g.ncells, m.ncells());
    ASSERT_EQ(g.nfacepoints, static_cast<int32_t>(m.pts.size()));
    ASSERT_EQ(g.nfaces, m.nfaces());
    for (int32_t c = 1; c <= g.ncells; ++c) {
        EXPECT_EQ(g.cellx(c), ds(m, "Cells Center Coordinate").at(c - 1, 0));
        EXPECT_EQ(g.celly(c), ds(m, "Cells Center Coordinate").at(c - 1, 1));
        // The area passes through 32 bits before it is inverted in double precision. Comparing
        // with 1 / area directly would fail for an area that a float cannot hold exactly.
        EXPECT_EQ(g.cellinvarea(c), 1.0 / static_cast<double>(static_cast<float>(m.areas[c - 1])));
        const auto& cd = g.celldata(c);
        // An Info row holds the first row and the row count of one cell in the Values dataset.
        const auto& info = ds(m, "Cells Face and Orientation Info");
        ASSERT_EQ(cd.numfaces, info.at(c - 1, 1));
        for (int32_t k = 1; k <= cd.numfaces; ++k) {
            // For the pond's first boundary cell, c = 7, Info row 6 gives first row 6 * 4 = 24
            // after the six four-sided real cells, so its single face, k = 1, is read from row 24
            // + 1 - 1 = 24.
            const std::size_t row = static_cast<std::size_t>(info.at(c - 1, 0)) + k - 1;
            EXPECT_EQ(cd.ccwfaces(k), ds(m, "Cells Face and Orientation Values").at(row, 0) + 1);
            EXPECT_EQ(cd.ccwfaceoriens(k), ds(m, "Cells Face and Orientation Values").at(row, 1));
        }
        // An ASSERT rather than an EXPECT, because the loop that follows indexes both lists up to
        // this count.
        ASSERT_EQ(cd.numnodes, static_cast<int32_t>(m.cell_nodes[c - 1].size()));
        for (int32_t k = 1; k <= cd.numnodes; ++k) EXPECT_EQ(cd.ccwnodes(k), m.cell_nodes[c - 1][k - 1] + 1);
    }
    for (int32_t p = 1; p <= g.nfacepoints; ++p) {
        // Face point coordinates are compared at full double precision, unlike the areas, normals,
        // lengths and tables, which are compared after rounding to 32 bits.
        EXPECT_EQ(g.facepointx(p), m.pts[p - 1].first);
        EXPECT_EQ(g.facepointy(p), m.pts[p - 1].second);
        const auto& nd = g.nodedata(p);
        const auto& fi = ds(m, "FacePoints Face and Orientation Info");
        // Faces and cells around a point have separate Info datasets because their first rows and
        // counts differ: for face point 1 of the pond the faces start at row 2 and the cells at
        // row 3.
        const auto& ci = ds(m, "FacePoints Cell Info");
        ASSERT_EQ(nd.numfaces, fi.at(p - 1, 1));
        ASSERT_EQ(nd.numcells, ci.at(p - 1, 1));
        for (int32_t k = 1; k <= nd.numfaces; ++k) {
            const std::size_t row = static_cast<std::size_t>(fi.at(p - 1, 0)) + k - 1;
            EXPECT_EQ(nd.ccwfaces(k), ds(m, "FacePoints Face and Orientation Values").at(row, 0) + 1);
            EXPECT_EQ(nd.ccwfaceoriens(k), ds(m, "FacePoints Face and Orientation Values").at(row, 1));
        }
        for (int32_t l = 1; l <= nd.numcells; ++l)
            EXPECT_EQ(nd.ccwcells(l),
                      ds(m, "FacePoints Cell Index Values").values[static_cast<std::size_t>(ci.at(p - 1, 0)) + l - 1] + 1);
    }
    for (int32_t f = 1; f <= g.nfaces; ++f) {
        const auto& nl = ds(m, "Faces NormalUnitVector and Length");
        // The three columns are x, y and length. Each expected value is rounded to float and
        // widened again, which is how the record holds it even when the file stores doubles.
        EXPECT_EQ(g.facenormalx(f), static_cast<double>(static_cast<float>(nl.at(f - 1, 0))));
        EXPECT_EQ(g.facenormaly(f), static_cast<double>(static_cast<float>(nl.at(f - 1, 1))));
        EXPECT_EQ(g.facelength(f), static_cast<double>(static_cast<float>(nl.at(f - 1, 2))));
        EXPECT_EQ(g.facepointa(f), m.face_a[f - 1] + 1);
        EXPECT_EQ(g.facepointb(f), m.face_b[f - 1] + 1);
        EXPECT_EQ(g.faceleftcell(f), m.face_left[f - 1] + 1);
        EXPECT_EQ(g.facerightcell(f), m.face_right[f - 1] + 1);
    }
    // the sub-grid tables, as stored in 32 bits
    const auto& cinfo = ds(m, "Cells Volume Elevation Info");
    const auto& cval = ds(m, "Cells Volume Elevation Values");
    for (int32_t c = 1; c <= g.ncells; ++c) {
        const auto& t = geo.bath.cells(c);
        // A count of 0 is allowed for a boundary cell, and then the loop has nothing to compare;
        // for a real cell the reader ends the run instead.
        ASSERT_EQ(t.npts, cinfo.at(c - 1, 1));
        for (int32_t k = 1; k <= t.npts; ++k) {
            const std::size_t row = static_cast<std::size_t>(cinfo.at(c - 1, 0)) + k - 1;
            EXPECT_EQ(t.elev(k), static_cast<double>(static_cast<float>(cval.at(row, 0))));
            EXPECT_EQ(t.vol(k), static_cast<double>(static_cast<float>(cval.at(row, 1))));
        }
    }
    const auto& finfo = ds(m, "Faces Area Elevation Info");
    const auto& fval = ds(m, "Faces Area Elevation Values");
    for (int32_t f = 1; f <= g.nfaces; ++f) {
        const auto& t = geo.bath.faces(f);
        ASSERT_EQ(t.npts, finfo.at(f - 1, 1));
        for (int32_t k = 1; k <= t.npts; ++k) {
            const std::size_t row = static_cast<std::size_t>(finfo.at(f - 1, 0)) + k - 1;
            EXPECT_EQ(t.elev(k), static_cast<double>(static_cast<float>(fval.at(row, 0))));
            EXPECT_EQ(t.area(k), static_cast<double>(static_cast<float>(fval.at(row, 1))));
            // The value comes from column 3, and the rounding happens twice: once on the stored
            // value and once on its product with the factor. For 0.035 the result is about
            // 0.02355. Dropping either rounding can change the last bits and break the exact
            // comparison.
            EXPECT_EQ(t.mann(k), static_cast<double>(static_cast<float>(
                                     static_cast<double>(static_cast<float>(fval.at(row, 3))) * 0.6729843777970063)));
        }
    }
    // reading and building from memory give the same record
    gridgeometry::GridGeometry mem;
    // Fields such as the face offsets and dual areas have no dataset compared above, so the second
    // build from the same mesh is what checks them here. The comparison is exact, so both paths
    // must do the same arithmetic in the same order.
    test::build_grid(m, mem);
    EXPECT_TRUE(mem.cellinvarea == g.cellinvarea);
    EXPECT_TRUE(mem.facepointinvdualarea == g.facepointinvdualarea);
    EXPECT_TRUE(mem.celldata.facestart == g.celldata.facestart);
    EXPECT_TRUE(mem.celldata.ccwfacedxs == g.celldata.ccwfacedxs);
    EXPECT_TRUE(mem.celldata.cellccwindexaroundccwnodes == g.celldata.cellccwindexaroundccwnodes);
    EXPECT_TRUE(mem.nodedata.ccwdualdys == g.nodedata.ccwdualdys);
    // Boundary cells come after the real ones, so the last cell, 16, must be marked as one.
    EXPECT_TRUE(geo.bdry.isbdrycell(g.ncells));
    // No curve was written to this file, and that is a valid area with zero curves, not an error.
    EXPECT_EQ(geo.curves.num_curves, 0);
}

// The file may carry more digits than the record keeps. The reader must drop them, so that a mesh
// gives the same normals whichever precision it was stored in.
TEST(GridReading, NormalsStoredInDoublePrecisionAreReadAs32BitValues) {
    TestMesh m = pond_mesh();
    auto& nl = m.ds.at("Faces NormalUnitVector and Length");
    // Makes the writer store this dataset as doubles, so the rounding seen below is done when
    // reading.
    nl.type = 'd';
    // a unit normal a little turned from (0, -1), still out of the face's left cell
    nl.at(0, 0) = 0.1;
    // 0.1 squared plus 0.99 is 1, so the vector still passes the unit length check, and its large
    // negative y keeps it pointing from the left cell to the right one.
    nl.at(0, 1) = -std::sqrt(0.99);
    geometry2d::Geometry2D geo;
    read_area(geo, m);
    // 0.1 rounded to 32 bits and widened to double. File row 0 is face 1.
    EXPECT_EQ(geo.grid.facenormalx(1), 0.10000000149011612);
    EXPECT_EQ(geo.grid.facenormaly(1), static_cast<double>(static_cast<float>(-std::sqrt(0.99))));
}

// One record is filled twice, with the smaller mesh second. Arrays left over from the pond would
// show as 16 cells or 17 faces instead of the sizes expected here.
TEST(GridReading, ReadingAgainReleasesTheFirstArea) {
    geometry2d::Geometry2D geo;
    read_area(geo, pond_mesh());
    TestMesh small = test::cartesian_mesh(1, 1, 5, 5);
    test::flat_tables(small, [](int) { return 1.0; }, 0.05);
    read_area(geo, small, "Small");
    // One real cell and its four boundary cells; the single square has 4 faces.
    EXPECT_EQ(geo.grid.ncells, 5);
    EXPECT_EQ(geo.bath.cells.size(), 5);
    EXPECT_EQ(geo.bath.faces.size(), 4);
    EXPECT_EQ(geo.bdry.isbdrycell.size(), 5);
    geometry2d::setgridnormaltolerance(geo, 1e-6);
    // A factor of 1 must leave the coordinates alone: the centre of the 5 by 5 cell stays at 2.5.
    geometry2d::rescalegeometry2d(geo, 1.0);
    EXPECT_EQ(geo.grid.cellx(1), 2.5);
    EXPECT_EQ(geo.gridnormaltolerance, 1e-6);
    geometry2d::deallocategeometry2d(geo);
    EXPECT_EQ(geo.grid.ncells, 0);
    EXPECT_FALSE(geo.bath.cells.allocated());
    // The tolerance is a setting rather than mesh data, so it outlives the release of the arrays.
    EXPECT_EQ(geo.gridnormaltolerance, 1e-6);
}

namespace {
// One way to break a mesh and the report it must cause. The change is made to the datasets in
// memory before they are written, so the reader meets it as file content.
struct BadCase {
    const char* name;
    std::function<void(TestMesh&)> mutate;
    const char* context;  // the word after "Subroutine "
    const char* detail;   // a piece of the line naming the dataset and row
};

// Gives a dataset a new shape filled with zeros. With cols = 0 it becomes rank 1; with cols = 1 it
// is rank 2 with the same number of values, which is what the case on the rank of the areas needs.
// The shape must be refused before the zeros are looked at.
void set_rows(test::TestDataset& d, std::size_t rows, std::size_t cols) {
    d.dims = cols ? std::vector<hsize_t>{rows, cols} : std::vector<hsize_t>{rows};
    d.values.assign(rows * (cols ? cols : 1), 0.0);
}
}  // namespace

TEST(GridReading, BrokenFilesEndTheRunWithTheReadersReports) {
    // The limits in the reports follow from the pond: faces 0 to 16, face points 0 to 11, cells 0
    // to 15, and 17 * 2 = 34 face table rows. Ids and rows are printed as the file counts them,
    // from 0. The count and first row of 2000000000 fit in a 32-bit integer, so it is the
    // comparison with the number of value rows that must refuse them.
    const std::vector<BadCase> cases = {
        {"missing face points of faces", [](TestMesh& m) { m.ds.erase("Faces FacePoint Indexes"); }, "READGridGeometry",
         "dataset \"/Geometry/2D Flow Areas/Pond/Faces FacePoint Indexes\" is missing"},
        {"missing cell face values", [](TestMesh& m) { m.ds.erase("Cells Face and Orientation Values"); }, "READCellDataInfo",
         "Cells Face and Orientation Values\" is missing"},
        {"missing face-point cell info", [](TestMesh& m) { m.ds.erase("FacePoints Cell Info"); }, "READNodeDataInfo",
         "FacePoints Cell Info\" is missing"},
        {"missing volume info", [](TestMesh& m) { m.ds.erase("Cells Volume Elevation Info"); }, "READBathymetry",
         "Cells Volume Elevation Info\" is missing"},
        {"normals with two columns", [](TestMesh& m) { set_rows(m.ds.at("Faces NormalUnitVector and Length"), 17, 2); },
         "READGridGeometry", "at least 3 columns"},
        {"face tables with three columns", [](TestMesh& m) { set_rows(m.ds.at("Faces Area Elevation Values"), 34, 3); },
         "READBathFaceInfo", "at least 4 columns"},
        {"areas of rank 2", [](TestMesh& m) { set_rows(m.ds.at("Cells Surface Area"), 16, 1); }, "READGridGeometry",
         "expected reals of rank 1"},
        {"face id out of range", [](TestMesh& m) { m.ds.at("Cells Face and Orientation Values").at(5, 0) = 99; },
         "READCellDataInfo", "\"Cells Face and Orientation Values\" row 5: face 99, the mesh has faces 0 to 16"},
        {"orientation 0", [](TestMesh& m) { m.ds.at("Cells Face and Orientation Values").at(2, 1) = 0; },
         "READCellDataInfo", "row 2: orientation 0, expected 1 or -1"},
        {"face point of a face out of range", [](TestMesh& m) { m.ds.at("Faces FacePoint Indexes").at(3, 1) = -4; },
         "READGridGeometry", "\"Faces FacePoint Indexes\" row 3: face point -4, the mesh has 0 to 11"},
        {"cell at a face point out of range", [](TestMesh& m) { m.ds.at("FacePoints Cell Index Values").values[7] = 16; },
         "READNodeDataInfo", "\"FacePoints Cell Index Values\" row 7: cell 16, the mesh has cells 0 to 15"},
        {"count beyond the values",
         [](TestMesh& m) { m.ds.at("FacePoints Face and Orientation Info").at(1, 1) = 2000000000; }, "READNodeDataInfo",
         "\"FacePoints Face and Orientation Info\" row 1: first row 2 and count 2000000000 do not fit"},
        {"first row beyond the values", [](TestMesh& m) { m.ds.at("Cells Face and Orientation Info").at(3, 0) = 2000000000; },
         "READCellDataInfo", "\"Cells Face and Orientation Info\" row 3: first row 2000000000 and count 4 do not fit"},
        {"first row before the values", [](TestMesh& m) { m.ds.at("FacePoints Cell Info").at(0, 0) = -3; },
         "READNodeDataInfo", "\"FacePoints Cell Info\" row 0: first row -3"},
        {"filler before a face point", [](TestMesh& m) { m.ds.at("Cells FacePoint Indexes").at(0, 1) = -1; },
         "READCellDataInfo", "\"Cells FacePoint Indexes\" row 0: face point"},
        {"a face without a right cell",
         [](TestMesh& m) { m.ds.at("Cells Face and Orientation Values").at(1, 1) *= -1; }, "READCellDataInfo",
         "is already the"},
        {"too few face-point rows", [](TestMesh& m) { set_rows(m.ds.at("FacePoints Cell Info"), 5, 2); },
         "READNodeDataInfo", "at least 12 rows needed"},
        {"volume tables for fewer cells", [](TestMesh& m) { set_rows(m.ds.at("Cells Volume Elevation Info"), 15, 2); },
         "READBathCellInfo", "15 rows, the mesh has 16"},
        {"undefined volume", [](TestMesh& m) { m.ds.at("Cells Volume Elevation Values").at(0, 1) = -3.4e38; },
         "READBathCellInfo", "row 0: volume"},
        {"descending elevations", [](TestMesh& m) { m.ds.at("Faces Area Elevation Values").at(1, 0) = 50; },
         "READBathFaceInfo", "\"Faces Area Elevation Values\" row 1: elevation 50"},
        {"real cell without a volume table", [](TestMesh& m) { m.ds.at("Cells Volume Elevation Info").at(2, 1) = 0; },
         "READBathCellInfo", "\"Cells Volume Elevation Info\" row 2: no table points"},
    };
    for (const BadCase& bc : cases) {
        SCOPED_TRACE(bc.name);
        // A fresh mesh for each case, so that one case's damage does not carry over into the next.
        TestMesh m = pond_mesh();
        bc.mutate(m);
        geometry2d::Geometry2D geo;
        const std::string out = test::stop_lines([&] { read_area(geo, m); });
        const std::string head = "HDF_ERROR trying to use HDF file\nSubroutine " + std::string(bc.context) + "\n";
        // The report has to start the output, so a reader that prints anything earlier, or stops
        // in another routine, fails here.
        EXPECT_EQ(out.substr(0, head.size()), head) << out;
        EXPECT_NE(out.find(bc.detail), std::string::npos) << out;
        // the checks of the values name the file; the checked readers name the full path
        if (out.find("dataset \"/Geometry") == std::string::npos) {
            // The value checks print the file name and the area's group separately, and the detail
            // holds only the dataset and row, so the location is checked on its own.
            EXPECT_NE(out.find("in \"" ), std::string::npos) << out;
            EXPECT_NE(out.find("plan.p01.hdf\" \"/Geometry/2D Flow Areas/Pond\""), std::string::npos) << out;
        }
        // The closing lines depend on the first line of the report, which is therefore passed to
        // failure_ending.
        EXPECT_EQ(out.substr(out.size() - test::failure_ending("HDF_ERROR trying to use HDF file").size()),
                  test::failure_ending("HDF_ERROR trying to use HDF file"));
    }
}

namespace {

// The first row of a one-face boundary cell's face entries, and the row of the real cell
// that lists the same face.
struct BoundaryRows {
    // Both are row numbers counted from 0 in "Cells Face and Orientation Values".
    std::size_t virtual_row = 0, real_row = 0;
};
// `cell` is a file id counted from 0 and must be a boundary cell with one face, since just its
// first row is looked at. Cell 6 of the pond gives virtual_row 24.
BoundaryRows boundary_rows(const TestMesh& m, int cell) {
    const auto& info = m.ds.at("Cells Face and Orientation Info");
    const auto& vals = m.ds.at("Cells Face and Orientation Values");
    BoundaryRows r;
    r.virtual_row = static_cast<std::size_t>(info.at(static_cast<std::size_t>(cell), 0));
    const double f = vals.at(r.virtual_row, 0);
    // A face is listed by the two cells it separates, so one other row holds the same id. If there
    // were none, real_row would stay 0.
    for (std::size_t row = 0; row < vals.dims[0]; ++row)
        if (vals.at(row, 0) == f && row != r.virtual_row) r.real_row = row;
    return r;
}

// Runs the readers on a broken copy of the pond and returns the host lines; expects the
// mesh reader's report with `context`.
std::string broken_pond(const std::function<void(TestMesh&)>& mutate, const char* context) {
    // Works like the loop over broken files above, but requires the file name and group path in
    // each report, because these cases fail in the checks of the values. The caller searches the
    // returned text for its own detail.
    TestMesh m = pond_mesh();
    mutate(m);
    geometry2d::Geometry2D geo;
    const std::string out = test::stop_lines([&] { read_area(geo, m); });
    const std::string head = "HDF_ERROR trying to use HDF file\nSubroutine " + std::string(context) + "\n";
    EXPECT_EQ(out.substr(0, head.size()), head) << out;
    EXPECT_NE(out.find("in \"" ), std::string::npos) << out;
    EXPECT_NE(out.find("plan.p01.hdf\" \"/Geometry/2D Flow Areas/Pond\""), std::string::npos) << out;
    const std::string end = test::failure_ending("HDF_ERROR trying to use HDF file");
    // Taking the smaller size keeps substr within the text: output shorter than the ending is
    // compared whole and fails the test instead of throwing.
    EXPECT_EQ(out.substr(out.size() - std::min(out.size(), end.size())), end);
    return out;
}

}  // namespace

// The lists of cells, faces and face points that do not describe one counter-clockwise
// mesh (each value in range, so only the consistency checks can see it) end the run with a
// line naming the dataset and its row. The pond's 6 real cells (3 x 2, 20 by 15, corner
// at (1000, 2000)) are followed by its 10 boundary cells.
TEST(GridReading, InconsistentTopologyEndsTheRun) {
    // The first two cases pick 1 if the value is already 0, so the change is real and stays in
    // range. In the second, row 3 becomes face 0, which row 4 already holds, and the report names
    // the second occurrence. In the last, boundary cell 6 keeps its 2 face points while its face
    // count drops to 0.
    const std::vector<BadCase> cases = {
        {"a face point's cell swapped for another cell",
         [](TestMesh& m) { auto& v = m.ds.at("FacePoints Cell Index Values").values; v[7] = v[7] == 0 ? 1 : 0; },
         "READNodeDataInfo", "\"FacePoints Cell Index Values\" row 7: cell 0 does not have face point 2 among its face points"},
        {"a face point's face swapped for another face",
         [](TestMesh& m) { auto& v = m.ds.at("FacePoints Face and Orientation Values"); v.at(3, 0) = v.at(3, 0) == 0 ? 1 : 0; },
         "READNodeDataInfo", "\"FacePoints Face and Orientation Values\" row 4: face 0 appears twice at face point 1"},
        {"a face point's orientation turned",
         [](TestMesh& m) { m.ds.at("FacePoints Face and Orientation Values").at(4, 1) *= -1; }, "READNodeDataInfo",
         "row 4: orientation -1 of face 0 at face point 1, but cell 0 before it is its left cell"},
        {"a face point's fan in another order",
         [](TestMesh& m) {
             // an interior point of the pond: two of its cells swap places
             const auto& info = m.ds.at("FacePoints Cell Info");
             // The search ends at the first point with four cells. That is face point 1 on the
             // lower edge, where the boundary cells outside count too; its cells start at row 3,
             // the row named in the report.
             for (std::size_t p = 0; p < info.dims[0]; ++p)
                 if (info.at(p, 1) == 4) {
                     auto& v = m.ds.at("FacePoints Cell Index Values").values;
                     // The same four cells stay listed, so membership still holds and just the
                     // order around the point is wrong.
                     std::swap(v[static_cast<std::size_t>(info.at(p, 0))], v[static_cast<std::size_t>(info.at(p, 0)) + 1]);
                     return;
                 }
         },
         "READNodeDataInfo", "\"FacePoints Cell Index Values\" row 3: cell 1 at face point 1 lies between faces (none) and 4, but its own faces there are 4 and 1 (counter-clockwise)"},
        {"a cell's face points shifted against its faces",
         [](TestMesh& m) {
             // Rotates the points of cell 0 by one while its faces stay put. Face k of a cell must
             // join its points k and k + 1: the list began 1, 5, 4 and now begins 5, 4, so row 0,
             // whose face joins 1 and 5, is checked against 5 to 4.
             auto& fp = m.ds.at("Cells FacePoint Indexes");
             const double first = fp.at(0, 0);
             for (std::size_t k = 0; k + 1 < 4; ++k) fp.at(0, k) = fp.at(0, k + 1);
             fp.at(0, 3) = first;
         },
         "READCellDataInfo", "\"Cells Face and Orientation Values\" row 0: face 1 joins face points 1 and 5, but face 0 of cell 0 runs from its face point 5 to 4"},
        {"a cell's faces in another order",
         [](TestMesh& m) {
             // The orientation moves along with the face id, so each face keeps its own sign and
             // the order alone is wrong. Row 0 now holds face 2 between points 5 and 4, where the
             // cell's points ask for 1 to 5.
             auto& v = m.ds.at("Cells Face and Orientation Values");
             std::swap(v.at(0, 0), v.at(1, 0));
             std::swap(v.at(0, 1), v.at(1, 1));
         },
         "READCellDataInfo", "row 0: face 2 joins face points 5 and 4, but face 0 of cell 0 runs from its face point 1 to 5"},
        {"a boundary cell as the left cell of its face",
         [](TestMesh& m) {
             // Both signs are turned, so face 0 still has one left and one right cell. Turning
             // just one would give it two cells on the same side, and the report for that case,
             // "is already the", would come first.
             const BoundaryRows r = boundary_rows(m, 6);
             m.ds.at("Cells Face and Orientation Values").at(r.virtual_row, 1) = 1;
             m.ds.at("Cells Face and Orientation Values").at(r.real_row, 1) = -1;
         },
         "READCellDataInfo", "row 24: the one-face boundary cell 6 must be the right cell of face 0 (orientation -1)"},
        {"a cell with more face points than faces",
         [](TestMesh& m) { m.ds.at("Cells Face and Orientation Info").at(6, 1) = 0; },
         "READCellDataInfo", "\"Cells FacePoint Indexes\" row 6: 2 face points for 0 faces"},
    };
    for (const BadCase& bc : cases) {
        SCOPED_TRACE(bc.name);
        const std::string out = broken_pond(bc.mutate, bc.context);
        EXPECT_NE(out.find(bc.detail), std::string::npos) << out;
    }
}

// A mirrored pond (every y negated): each list still describes the same neighbours, but
// every cell and every fan now runs clockwise.
TEST(GridReading, AMirroredMeshEndsTheRun) {
    // Coordinates, centres and normals are mirrored together, so centres stay inside the extent
    // and normals still point from left to right cell. What remains is the direction of the lists:
    // cell 0 ran (1020, 2000), (1020, 2015), (1000, 2015) and now runs (1020, -2000), (1020,
    // -2015), (1000, -2015), which is clockwise.
    const std::string out = broken_pond(
        [](TestMesh& m) {
            for (const char* name : {"FacePoints Coordinate", "Cells Center Coordinate"}) {
                auto& d = m.ds.at(name);
                for (std::size_t r = 0; r < d.dims[0]; ++r) d.at(r, 1) = -d.at(r, 1);
            }
            // Column 1 is the y part of the normal; the x part and the length do not change in a
            // mirror.
            auto& n = m.ds.at("Faces NormalUnitVector and Length");
            for (std::size_t r = 0; r < n.dims[0]; ++r) n.at(r, 1) = -n.at(r, 1);
        },
        "READCellDataInfo");
    EXPECT_NE(out.find("\"Cells FacePoint Indexes\" row 0: the face points of cell 0 do not run counter-clockwise around an area"), std::string::npos) << out;
}

// Geometry values that no mesh can have end the run naming the dataset, the row and the
// value.
TEST(GridReading, ImpossibleGeometryValuesEndTheRun) {
    // The area limit comes from the perimeter 2 * (20 + 15) = 70: a circle of that perimeter has
    // 70 * 70 / (4 * pi) = 389.93, and 390.3195 is that with a margin of one part in a thousand.
    // Moving face point 5 is reported at face 1, the first face found shorter than the distance it
    // spans. NaN needs its own cases because comparisons with it are false, so a plain range test
    // written the wrong way round would let it pass.
    const std::vector<BadCase> cases = {
        {"a cell area of 1e30", [](TestMesh& m) { m.ds.at("Cells Surface Area").values[2] = 1e30; }, "READGridGeometry", "\"Cells Surface Area\" row 2: surface area 1e+30 of cell 2, which needs an area above 0 and at most 390.3195 (a circle of its perimeter 70)"},
        {"a negative cell area", [](TestMesh& m) { m.ds.at("Cells Surface Area").values[2] = -1e30; }, "READGridGeometry", "\"Cells Surface Area\" row 2: surface area -1e+30 of cell 2"},
        {"a real cell of area 0", [](TestMesh& m) { m.ds.at("Cells Surface Area").values[2] = 0; }, "READGridGeometry", "\"Cells Surface Area\" row 2: surface area 0 of cell 2, which needs"},
        {"a cell area that is not a number", [](TestMesh& m) { m.ds.at("Cells Surface Area").values[2] = std::nan(""); }, "READGridGeometry", "\"Cells Surface Area\" row 2: surface area nan of cell 2"},
        {"a cell centre at 1e30", [](TestMesh& m) { m.ds.at("Cells Center Coordinate").at(3, 0) = 1e30; }, "READGridGeometry", "\"Cells Center Coordinate\" row 3: centre (1e+30, 2022.5) of cell 3 lies outside the extent of the mesh\'s face points, (1000, 2000) to (1060, 2030)"},
        {"a cell centre that is not a number", [](TestMesh& m) { m.ds.at("Cells Center Coordinate").at(3, 1) = std::nan(""); }, "READGridGeometry", "\"Cells Center Coordinate\" row 3: centre (1010, nan) is not a number"},
        {"a boundary cell centre far outside", [](TestMesh& m) { m.ds.at("Cells Center Coordinate").at(7, 0) = -1e6; }, "READGridGeometry", "row 7: centre (-1000000, 2007.5) of cell 7 lies outside the extent of the mesh\'s face points, (1000, 2000) to (1060, 2030), by more than its diagonal"},
        {"a face point far away", [](TestMesh& m) { m.ds.at("FacePoints Coordinate").at(5, 0) = 1e30; }, "READGridGeometry", "\"Faces NormalUnitVector and Length\" row 1: length 15 of face 1 is shorter than the distance 1e+30 between its face points 1 and 5"},
        {"a face point that is not a number", [](TestMesh& m) { m.ds.at("FacePoints Coordinate").at(5, 1) = std::nan(""); }, "READGridGeometry", "\"FacePoints Coordinate\" row 5: face point (1020, nan) is not a number"},
        {"a face of length 0", [](TestMesh& m) { m.ds.at("Faces NormalUnitVector and Length").at(4, 2) = 0; }, "READGridGeometry", "row 4: length 0 of face 4 is shorter than the distance 20 between its face points 1 and 2"},
        {"a negative face length", [](TestMesh& m) { m.ds.at("Faces NormalUnitVector and Length").at(4, 2) = -20; }, "READGridGeometry", "\"Faces NormalUnitVector and Length\" row 4: length -20\n"},
        {"a normal that is not a unit vector", [](TestMesh& m) { m.ds.at("Faces NormalUnitVector and Length").at(4, 1) *= 2; }, "READGridGeometry", "\"Faces NormalUnitVector and Length\" row 4: normal (0, -2) is not a unit vector"},
        {"a normal into the left cell",
         [](TestMesh& m) {
             // Negating both parts keeps the length at 1, so the unit vector check is satisfied
             // and the check of the direction has to catch it.
             auto& n = m.ds.at("Faces NormalUnitVector and Length");
             n.at(4, 0) = -n.at(4, 0);
             n.at(4, 1) = -n.at(4, 1);
         },
         "READGridGeometry", "row 4: the normal of face 4 does not point from its left cell 1 to its right cell 8"},
    };
    for (const BadCase& bc : cases) {
        SCOPED_TRACE(bc.name);
        const std::string out = broken_pond(bc.mutate, bc.context);
        EXPECT_NE(out.find(bc.detail), std::string::npos) << out;
    }
}

// Meshes within the rules are read: triangles and fans whatever cell or fan a list starts
// with; a cell area above its polygon's (a bent face) up to the circle of its perimeter; a
// face longer than its chord; a boundary cell centre outside the extent by less than its
// diagonal (1060 - 1000 by 2030 - 2000: 67.1).
TEST(GridReading, MeshesWithinTheRulesAreRead) {
    // r is the start offset handed to the mesh builders: the same neighbours are listed from
    // another first entry, which the consistency checks must accept.
    for (unsigned r = 0; r < 3; ++r) {
        SCOPED_TRACE(r);
        // Taken by value because the elements of an initializer list are const and flat_tables
        // changes the mesh.
        for (TestMesh m : {test::triangle_mesh(3, 2, 10.0, r), test::fan_mesh(7, 10.0, r), test::cartesian_mesh(2, 3, 5, 7, 0, 0, r)}) {
            test::flat_tables(m, [](int) { return 0.0; }, 0.03);
            geometry2d::Geometry2D geo;
            read_area(geo, m);
            EXPECT_EQ(geo.grid.ncells, m.ncells());
        }
    }
    // The three changes touch different checks and sit together in one file. Face 4 lies between
    // cells 1 and 8, so making it longer does not alter the perimeter, and with it the area limit,
    // of cell 2.
    TestMesh m = pond_mesh();
    m.ds.at("Cells Surface Area").values[2] = 385;                 // polygon 300, circle of 70: 389.9
    m.ds.at("Faces NormalUnitVector and Length").at(4, 2) = 21;    // chord 20
    m.ds.at("Cells Center Coordinate").at(7, 0) = 1000 - 60;       // a boundary cell 60 west of the extent
    geometry2d::Geometry2D geo;
    read_area(geo, m);
    // 385 and 21 are exact in 32 bits, so no rounding is needed in the expected values. Cell 3 and
    // face 5 are file rows 2 and 4.
    EXPECT_EQ(geo.grid.cellinvarea(3), 1.0 / 385.0);
    EXPECT_EQ(geo.grid.facelength(5), 21.0);
    // just above the circle: refused
    m.ds.at("Cells Surface Area").values[2] = 400;
    // The record that was just filled is read into again, with the other two changes still in
    // place; the area alone makes the difference.
    const std::string out = test::stop_lines([&] { read_area(geo, m); });
    EXPECT_NE(out.find("\"Cells Surface Area\" row 2: surface area 400 of cell 2"), std::string::npos) << out;
}

// Eight faces per cell is the limit. The count is checked for the whole mesh before any cell is
// filled in, so the report can list the cells at fault and no list is written past its end.
TEST(GridReading, ACellWithNineFacesIsReportedBeforeAnyCellIsStored) {
    TestMesh m = test::polygon_cell(9);
    test::flat_tables(m, [](int) { return 0.0; }, 0.03);
    geometry2d::Geometry2D geo;
    // The area name carries trailing blanks, and the expected report prints it without them.
    const std::string out = test::stop_lines([&] { read_area(geo, m, "Pond   "); });
    // The id counted from 0, right-aligned in 12 columns. It is the last line of the report, so
    // failure_ending takes it as well.
    const std::string cell = "           0";
    EXPECT_EQ(out, "FONT= RED LARGE\n\nERROR with Cell Mesh\nFONT= RED\n\nFor the 2D Area Pond\n"
                   "there are one (or more) cell(s), that have more than   8\n"
                   "faces connected to it.  This is not allowed in WEP.\nPlease correct the following cells:\n\n" +
                       cell + "\n" + test::failure_ending(cell));
    // The cell record exists but is still empty, which shows that the stop came before the faces
    // were stored.
    EXPECT_EQ(geo.grid.celldata(1).numfaces, 0);
    // exactly 8 faces is accepted
    TestMesh eight = test::polygon_cell(8);
    test::flat_tables(eight, [](int) { return 0.0; }, 0.03);
    // The record left by the stopped read must accept a complete one.
    read_area(geo, eight);
    EXPECT_EQ(geo.grid.celldata(1).numfaces, 8);
}

// The same limit of eight, here for the cells around one face point. The hub of the fan is face
// point 0 in the file and node 1 in the record.
TEST(GridReading, AFacePointWithNineCellsIsReported) {
    TestMesh m = test::fan_mesh(9);
    test::flat_tables(m, [](int) { return 0.0; }, 0.03);
    geometry2d::Geometry2D geo;
    const std::string out = test::stop_lines([&] { read_area(geo, m); });
    EXPECT_NE(out.find("there are one (or more) face point(s), that have more than   8\n"
                       "cells connected to it.  This is not allowed in WEP.\nPlease correct the following face points:\n\n"
                       "           0\n"),
              std::string::npos)
        << out;
    TestMesh eight = test::fan_mesh(8);
    test::flat_tables(eight, [](int) { return 0.0; }, 0.03);
    read_area(geo, eight);
    EXPECT_EQ(geo.grid.nodedata(1).numcells, 8);
}

TEST(MeshErrors, ReportTexts) {
    const std::string block = "FONT= RED LARGE\n\nData for 2D Area is missing.\nCheck the Geometry Associations and\n"
                              "the 2D mesh for problems.\n\n";
    // Routine names are compared with regard to case but not to trailing blanks: "GETregId"
    // selects the text about missing area data, while "GetRegId" gets the general HDF report.
    EXPECT_EQ(test::stop_lines([] { err_mod_write("GETregId"); }), block + test::failure_ending("FONT= RED LARGE"));
    EXPECT_EQ(test::stop_lines([] { err_mod_write("GETregId   "); }), block + test::failure_ending("FONT= RED LARGE"));
    const std::string hdf = "HDF_ERROR trying to use HDF file";
    EXPECT_EQ(test::stop_lines([] { err_mod_write("GetRegId"); }),
              hdf + "\nSubroutine GetRegId\n" + test::failure_ending(hdf));
    EXPECT_EQ(test::stop_lines([] { err_mod_write("READBathFaceInfo"); }),
              hdf + "\nSubroutine READBathFaceInfo\n" + test::failure_ending(hdf));

    // six cells over the limit: four to a line
    std::vector<int32_t> counts(45, 4);
    // Six counts exceed 8, at the indices 2, 7, 19, 20, 39 and 40. Index 10 has exactly 8 and must
    // not be listed.
    counts[2] = 9, counts[7] = 10, counts[19] = 9, counts[20] = 12, counts[39] = 9, counts[40] = 11, counts[10] = 8;
    const std::string out = test::stop_lines([&] { err_mod_write_maxcell("Lake", counts); });
    const std::string last = "          39          40";
    EXPECT_NE(out.find("Please correct the following cells:\n\n           2           7          19          20\n" + last +
                       "\n" + test::failure_ending(last)),
              std::string::npos)
        << out;
    // five: one a line
    counts[40] = 3;
    // Index 40 is now within the limit, which leaves five cells, the largest number still printed
    // one to a line.
    const std::string five = test::stop_lines([&] { err_mod_write_maxcell("Lake", counts); });
    EXPECT_NE(five.find("\n\n           2\n           7\n          19\n          20\n          39\n"), std::string::npos) << five;

    // twelve faces with a marked row: ten listed; a face without rows never
    std::vector<int32_t> info, marks(20, 0);
    // Each face has a pair in `info`, the second number being its row count. The last of the 14
    // has no row.
    for (int i = 0; i < 14; ++i) {
        info.push_back(i + 1);
        info.push_back(i == 13 ? 0 : 1);
    }
    // Index 1 is unmarked, and index 13 is marked but has no row, so 14 - 2 = 12 faces qualify.
    // Ten of them are printed, the last being index 10.
    for (int i = 0; i < 14; ++i) marks[static_cast<std::size_t>(i)] = i == 1 ? 0 : 1;
    const std::string mann = test::stop_lines([&] { err_mod_write_manning(info, marks); });
    std::string listed;
    for (int i : {0, 2, 3, 4, 5, 6, 7, 8, 9, 10}) listed += mesh_number(i + 1).substr(0, 12) + "\n";
    EXPECT_EQ(mann, "FONT= RED LARGE\n\nThe Face(s) below have a zero Manning N value\n\nFONT= RED\n\n" + listed +
                        test::failure_ending("          10"));
    // With no faces at all the heading is left out too, and the closing lines stand alone.
    EXPECT_EQ(test::stop_lines([] { err_mod_write_manning({}, {}); }), test::failure_ending(""));
}

// A curve belongs to an area when its name starts with "SA: " and the area's name. Curves are
// numbered in name order, not in the order they were written.
TEST(GridRatingCurves, ReadByPrefixInNameOrder) {
    const TestMesh m = pond_mesh();
    // "SA: Pond2 inflow" is written first but must come second. The curve for "SA: Pond" has a
    // third column of 99s, which the reader has to skip; taking the values in pairs would mix it
    // into stages and flows.
    auto curves = [](test::TestPlanHdf& f) {
        f.write_curve("SA: Pond2 inflow", 2, 2, {0, 0, 1, 7});
        f.write_curve("SA: Pond", 3, 3, {10, 0, 99, 11, 5, 99, 12, 20, 99});
        f.write_curve("SA: Lake", 2, 2, {0, 0, 1, 1});
    };
    geometry2d::Geometry2D geo;
    read_area(geo, m, "Pond", curves);
    ASSERT_EQ(geo.curves.num_curves, 2);  // "SA: Pond" and, by the prefix rule, "SA: Pond2 inflow"
    // Not const, because a lookup stores the point it ended at in last_index.
    auto& c1 = geo.curves.curves(1);
    ASSERT_EQ(c1.num_points, 3);
    EXPECT_EQ(c1.stage(2), 11);
    EXPECT_EQ(c1.flow(3), 20);
    EXPECT_EQ(c1.last_index, 1);
    EXPECT_EQ(geo.curves.curves(2).flow(2), 7);
    geometry2d::Geometry2D other;
    // The longer name matches one curve: the prefix has to be the whole area name, so "SA: Pond"
    // is not taken.
    read_area(other, m, "Pond2", curves);
    EXPECT_EQ(other.curves.num_curves, 1);
    geometry2d::Geometry2D none;
    read_area(none, m, "Marsh", curves);
    EXPECT_EQ(none.curves.num_curves, 0);

    // lookups on the curve (10, 0), (11, 5), (12, 20)
    double last = -1e300, q = -1;
    // A stage, the flow expected for it and the index of the upper point of the interval used.
    struct Case {
        double z, q;
        int32_t k;
    };
    // Flows are interpolated linearly: 10.5 gives 0 + 0.5 * 5 = 2.5 and 11.5 gives 5 + 0.5 * 15 =
    // 12.5. Above the last point the final slope goes on, so 13 gives 5 + 2 * 15 = 35; below the
    // first the flow is the first one, 0. A stage equal to a point belongs to the interval under
    // it, so 11 gives index 2. The final case steps back from index 3 to 2, so the search must
    // work downwards too.
    for (const Case& cs : {Case{9, 0, 1}, Case{10, 0, 1}, Case{10.5, 2.5, 2}, Case{11, 5, 2}, Case{11.5, 12.5, 3},
                           Case{13, 35, 3}, Case{10.25, 1.25, 2}}) {
        ratingcurves::updateratingcurve(c1, cs.z, last, q);
        EXPECT_EQ(q, cs.q) << cs.z;
        EXPECT_EQ(c1.last_index, cs.k) << cs.z;
    }
    // A flow the curve cannot give. `last` holds 10.25 from the final case, so the call must
    // return early and leave this value in place.
    q = -5;
    ratingcurves::updateratingcurve(c1, 10.25, last, q);  // unchanged stage: nothing recomputed
    EXPECT_EQ(q, -5);
    ratingcurvestate::RatingCurveState st;
    ratingcurvestate::initratcstate(st, geo.curves);
    EXPECT_EQ(st.flow(1), 0.0);
    // One stage per curve, in curve order. 11.5 on the first gives 12.5, and 0.5 on the second,
    // from (0, 0) to (1, 7), gives 3.5.
    Array1<double> stages{11.5, 0.5};
    ratingcurvestate::updateratcstate(st, stages);
    EXPECT_EQ(st.flow(1), 12.5);
    EXPECT_EQ(st.flow(2), 3.5);
    // Stages are lengths and scale with the factor, while flows are volumes per time and scale
    // with its cube: 3.28084 cubed is 35.3147. The second curve's last point (1, 7) shows both.
    geometry2d::rescalegeometry2d(geo, 3.28084);
    EXPECT_EQ(geo.curves.curves(2).stage(2), 3.28084);
    EXPECT_EQ(geo.curves.curves(2).flow(2), 7 * 35.31467011169671);
}

TEST(GridRatingCurves, BadCurveGroupsStopTheRun) {
    const TestMesh m = pond_mesh();
    struct Case {
        const char* name;
        std::function<void(test::TestPlanHdf&)> add;
        const char* detail;
    };
    // The subgroup "Other" has no area prefix and still stops the run, so the kind of each member
    // is checked before its name is. The last case repeats stage 2 in rows 1 and 2: equal stages
    // are refused as well as falling ones, since interpolation would divide by their difference.
    const std::vector<Case> cases = {
        {"a subgroup", [](test::TestPlanHdf& f) { f.add_curve_group("Other"); }, "member \"Other\" of group \"Rating Curves\" is not a dataset"},
        {"one column", [](test::TestPlanHdf& f) { f.write_curve("SA: Pond", 3, 1, {1, 2, 3}); }, "at least 2 columns"},
        {"one point", [](test::TestPlanHdf& f) { f.write_curve("SA: Pond", 1, 2, {1, 2}); }, "1 points, at least 2 needed"},
        {"stages not rising", [](test::TestPlanHdf& f) { f.write_curve("SA: Pond", 3, 2, {1, 0, 2, 1, 2, 3}); },
         "dataset \"SA: Pond\" row 2: stage 2"},
    };
    for (const Case& cs : cases) {
        SCOPED_TRACE(cs.name);
        geometry2d::Geometry2D geo;
        const std::string out = test::stop_lines([&] { read_area(geo, m, "Pond", cs.add); });
        // 51 characters cover the first line, 33 with its line break, and "Subroutine READRat",
        // 18. The rest of the routine's name is left open.
        EXPECT_EQ(out.substr(0, 51), "HDF_ERROR trying to use HDF file\nSubroutine READRat") << out;
        EXPECT_NE(out.find(cs.detail), std::string::npos) << out;
    }
}
