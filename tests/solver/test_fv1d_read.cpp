// Reading a stored 1D grid and its property tables: a file written from the layout tables
// (a junction of three reaches, end cells, a storage area joined by a side) read back field
// by field, the derived cell codes, faces and side lists, the tables' surface areas, radii,
// converted n, bottoms and steps, and the failure endings of bad groups.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/run_stop.h"
#include "core/state_reset.h"
#include "solver/fv1d_geometry.h"
#include "solver/fv1d_grid_read.h"
#include "solver/fv1d_hdf_writer.h"
#include "test_util.h"

namespace wep {
namespace {

using test::Fv1dHdf;

// File cells (0-based): 0 junction; reach A: 1 upstream end, 2, 3; reach B: 4 upstream end,
// 5; reach C: 6, 7, 8 downstream end; 9 a storage area with a side into cell 7.
// Faces: A 0 (1->2), 1 (2->3), 2 (3->0); B 3 (4->5), 4 (5->0); C 5 (0->6), 6 (6->7), 7 (7->8).
struct GridFile {
    std::vector<int> facecells = {2, 1, 3, 2, 0, 3, 5, 4, 0, 5, 6, 0, 7, 6, 8, 7};  // (to, from) per face
    std::vector<int> juncinfo = {0, 1, 3};
    std::vector<int> juncface = {2, -1, 4, -1, 5, 1};
    std::vector<float> chan_n = std::vector<float>(8, 0.04f);
    std::vector<float> left_n = std::vector<float>(8, 0.06f);
    bool bad_last = false;  // the last table of the cells one point beyond the values

    void write(Fv1dHdf& f) const {
        std::vector<float> cl, ca, fl;
        for (int c = 0; c < 10; ++c) {
            cl.insert(cl.end(), {100.0f + c, 110.0f + c, 120.0f + c});
            ca.push_back(500.0f + c);
        }
        for (int k = 0; k < 8; ++k) fl.insert(fl.end(), {20.0f, 5.0f + k, 6.0f});
        f.reals("Cells Lengths", 10, 3, cl);
        f.reals("Cells Surface Area", 10, 0, ca);
        f.reals("Faces Lengths", 8, 3, fl);
        f.ints("Faces Cell Indexes", 8, 2, facecells);
        f.ints("Sides Cell Indexes", 1, 2, {7, 9});
        f.ints("Junction Info", juncinfo.size() / 3, 3, juncinfo);
        const hsize_t nb = juncface.size() / 2;
        f.ints("Junction Face and Orientation Values", nb, 2, juncface);
        std::vector<float> normals, lengths;
        for (hsize_t b = 0; b < nb; ++b) {
            normals.insert(normals.end(), {0.0f, b == nb - 1 ? -1.0f : 1.0f});
            lengths.insert(lengths.end(), {30.0f + b, 31.0f, 32.0f});
        }
        f.reals("Junction Face Normals", nb, 2, normals);
        f.reals("Junction Branch Lengths", nb, 3, lengths);
        // tables: reach and junction cells 2 points, end cells none, the storage area 3
        std::vector<int> cinfo;
        std::vector<float> cvals;
        for (int c = 0; c < 9; ++c) {
            const bool end = c == 1 || c == 4 || c == 8;
            const int m = end ? 0 : 2;
            cinfo.insert(cinfo.end(), {static_cast<int>(cvals.size() / 2), m + (bad_last && c == 7 ? 1 : 0)});
            for (int j = 0; j < m; ++j) cvals.insert(cvals.end(), {0.5f * c + 10.0f * j, 1000.0f * j});
        }
        f.ints("Cells Volume Elevation Info", 9, 2, cinfo);
        f.reals("Cells Volume Elevation Values", cvals.size() / 2, 2, cvals);
        f.ints("Storage Areas Volume Elevation Info", 1, 2, {0, 3});
        f.reals("Storage Areas Volume Elevation Values", 3, 2, {1.0f, 0.0f, 2.0f, 4000.0f, 3.0f, 12000.0f});
        std::vector<int> finfo;
        std::vector<float> fvals;
        for (int k = 0; k < 8; ++k) {
            finfo.insert(finfo.end(), {3 * k, 3});
            for (int j = 0; j < 3; ++j)
                fvals.insert(fvals.end(), {0.5f * k + 5.0f * j, 100.0f * j, 20.0f + 10.0f * j, chan_n[k], 10.0f * j, 0.0f, left_n[k],
                                           0.0f, 0.0f, 0.05f});
        }
        f.ints("Faces Area Elevation Info", 8, 2, finfo);
        f.reals("Faces Area Elevation Values", 24, 10, fvals);
    }
};

struct Fv1dRead : ::testing::Test {
    test::TempDir dir;
    void SetUp() override { reset_model_state(); }
    void TearDown() override { reset_model_state(); }
};

TEST_F(Fv1dRead, GridAndTablesReadBack) {
    Fv1dHdf f(dir.file("grid.hdf"));
    GridFile{}.write(f);
    geometry1d::Geometry1D geo;
    geometry1d::readgeometry1d(geo, f.group(), f.bc_group(), "Net");
    const gridgeometry1d::GridGeometry1D& g = geo.gridgeom;
    ASSERT_EQ(g.ncells, 10);
    EXPECT_EQ(g.nxsfaces, 8);
    EXPECT_EQ(g.nsides, 1);
    EXPECT_EQ(g.njunctions, 1);
    EXPECT_EQ(g.celltype, (Array1<int32_t>{1, -3, -4, -4, -3, -4, -4, -4, -2, -1}));
    EXPECT_EQ(g.cellface_ds, (Array1<int32_t>{0, 1, 2, 3, 4, 5, 7, 8, 0, 0}));
    EXPECT_EQ(g.cellface_us, (Array1<int32_t>{0, 0, 1, 2, 0, 4, 6, 7, 8, 0}));
    EXPECT_EQ(g.facecell_ds(3), 1);
    EXPECT_EQ(g.facecell_us(9), 10);  // the side: from the storage area
    EXPECT_EQ(g.facecell_ds(9), 8);
    EXPECT_DOUBLE_EQ(g.celllength_left(4), 113.0);
    EXPECT_DOUBLE_EQ(g.cellarea(10), 509.0);
    EXPECT_DOUBLE_EQ(g.facelength_left(8), 12.0);
    const gridjunctiondata1d::GridJunctionData1D& j = g.junctions(1);
    EXPECT_EQ(j.branchface, (Array1<int32_t>{3, 5, 6}));
    EXPECT_EQ(j.branchorien, (Array1<int32_t>{-1, -1, 1}));
    EXPECT_DOUBLE_EQ(j.branchnormal_y(3), -1.0);
    EXPECT_DOUBLE_EQ(j.branchlength_chan(2), 31.0);
    EXPECT_EQ(g.cellsides(10).count, 1);
    EXPECT_EQ(g.cellsides(10).idx(1), 9);
    EXPECT_EQ(g.cellsides(10).orien(1), 1);
    EXPECT_EQ(g.cellsides(8).orien(1), -1);
    EXPECT_EQ(g.cellsides(3).count, 0);
    EXPECT_EQ(geo.bdrygeom.nbdrycells, 3);

    const gridbathymetry1d::GridBathymetry1D& b = geo.bath;
    const gridbathcell1d::GridBathCell1D& c3 = b.bathcells(3);  // file cell 2: elevations 1, 11
    ASSERT_EQ(c3.npts, 2);
    EXPECT_DOUBLE_EQ(c3.elev(1), 1.0);
    EXPECT_DOUBLE_EQ(c3.surfarea(1), 100.0);  // (1000 - 0) / (11 - 1)
    EXPECT_DOUBLE_EQ(c3.surfarea(2), 502.0);  // the grid's plan area above the top
    EXPECT_DOUBLE_EQ(b.cellminelev(3), 1.0);
    EXPECT_EQ(b.bathcells(2).npts, 0);
    const gridbathcell1d::GridBathCell1D& sa = b.bathcells(10);
    EXPECT_EQ(sa.npts, 3);
    EXPECT_DOUBLE_EQ(sa.surfarea(2), 8000.0);
    const gridbathface1d::GridBathFace1D& t = b.bathfaces(2);  // file face 1: elevations 0.5, 5.5, 10.5
    ASSERT_EQ(t.npts, 3);
    EXPECT_DOUBLE_EQ(t.elev(2), 5.5);
    EXPECT_EQ(t.hydrad_chan(1), 0.0);  // no area at the first point
    EXPECT_DOUBLE_EQ(t.hydrad_chan(2), static_cast<double>(100.0f / 30.0f));
    EXPECT_EQ(t.hydrad_left(2), 0.0);  // an area with no perimeter
    EXPECT_DOUBLE_EQ(t.mann_chan(1), static_cast<double>(static_cast<float>(static_cast<double>(0.04f) * 0.6729843777970063)));
    EXPECT_DOUBLE_EQ(b.faceminelev(2), 0.5);
    // face 1 leaves the boundary cell 2: its bottom is the face's invert and the step is the
    // invert minus the top of the interior cell's table (cell 3: 11)
    EXPECT_DOUBLE_EQ(b.cellminelev(2), 0.0);
    EXPECT_DOUBLE_EQ(b.faceminelevdiff(1), 0.0 - 11.0);
    // face 8 enters the boundary cell 9: the top of cell 8's table (3.5 + 10) minus the invert 3.5
    EXPECT_DOUBLE_EQ(b.faceminelevdiff(8), 13.5 - 3.5);
    EXPECT_DOUBLE_EQ(b.faceminelevdiff(2), 1.0 - 1.5);  // between cells 3 and 4: bottoms 1.0, 1.5
    ASSERT_NE(b.bdrycellflag, nullptr);

    geometry1d::rescalegeometry1d(geo, 1.0);
    EXPECT_DOUBLE_EQ(geo.bath.bathcells(3).volume(2), 1000.0);
    geometry1d::deallocategeometry1d(geo);
    EXPECT_EQ(geo.gridgeom.ncells, 0);
}

// Each bad group ends the run with its reader's word and a line that says what was wrong.
TEST_F(Fv1dRead, BadGroupsStop) {
    struct Case {
        const char* what;
        void (*spoil)(GridFile&);
        const char* word;
        const char* detail;
    };
    const Case cases[] = {
        {"a cell outside the cells", [](GridFile& g) { g.facecells[4] = 10; }, "Subroutine READGridGeometry", "cell 10 outside 0 to 9"},
        {"two downstream faces of one cell", [](GridFile& g) { g.facecells[3] = 1; }, "Subroutine ComputeCellFaces",
         "second downstream cross-section face"},
        {"branch rows beyond the branch datasets", [](GridFile& g) { g.juncinfo[2] = 4; }, "Subroutine READJunctionDataInfo",
         "outside the branch datasets"},
        {"a table beyond its values", [](GridFile& g) { g.bad_last = true; }, "Subroutine READBathCellInfo",
         "outside its values"},
        {"zero n in a channel, negative n on a left overbank",
         [](GridFile& g) {
             g.chan_n[3] = 0.0f;
             g.left_n[1] = -0.01f;
         },
         "The Face(s) below have a zero Manning N value", "           3\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset_model_state();
        GridFile gf;
        c.spoil(gf);
        Fv1dHdf f(dir.file(std::string("bad") + std::to_string(&c - cases) + ".hdf"));
        gf.write(f);
        geometry1d::Geometry1D geo;
        test::CaptureOutput out;
        EXPECT_THROW(geometry1d::readgeometry1d(geo, f.group(), f.bc_group(), "Net"), RunStop);
        EXPECT_NE(out.text().find(c.word), std::string::npos) << out.text();
        EXPECT_NE(out.text().find(c.detail), std::string::npos) << out.text();
    }
    // nine branches at one junction: the too-many report
    reset_model_state();
    GridFile gf;
    gf.juncinfo = {0, 1, 9};
    gf.juncface.clear();
    for (int b = 0; b < 9; ++b) gf.juncface.insert(gf.juncface.end(), {b % 8, 1});
    Fv1dHdf f(dir.file("nine.hdf"));
    gf.write(f);
    geometry1d::Geometry1D geo;
    test::CaptureOutput out;
    EXPECT_THROW(geometry1d::readgeometry1d(geo, f.group(), f.bc_group(), "Net"), RunStop);
    EXPECT_NE(out.text().find("Net"), std::string::npos) << out.text();
}

}  // namespace
}  // namespace wep
