// Reading a 2D area from the plan HDF5 file: datasets written by the test-side writer are
// read back and compared field by field with what was written; broken files end the run
// with the reports of the mesh readers (exact lines), a non-zero exit and no crash.
#include <gtest/gtest.h>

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

TestMesh pond_mesh() {
    TestMesh m = test::cartesian_mesh(3, 2, 20, 15, 1000, 2000, 1);
    test::flat_tables(m, [](int c) { return 100.0 + 0.5 * c; }, 0.035);
    return m;
}

// Writes the mesh of area `name` (and whatever `more` adds), reads the area back.
void read_area(geometry2d::Geometry2D& geo, const TestMesh& m, const std::string& name = "Pond",
               const std::function<void(test::TestPlanHdf&)>& more = {}) {
    hdf_quiet_errors();
    test::TempDir dir;
    test::TestPlanHdf f(dir.file("plan.p01.hdf"));
    f.write_area(name, m);
    if (more) more(f);
    geometry2d::readgeometry2d(geo, f.area_group(name), f.bc_group(), name);
}

const test::TestDataset& ds(const TestMesh& m, const char* name) { return m.ds.at(name); }

}  // namespace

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
        EXPECT_EQ(g.cellinvarea(c), 1.0 / static_cast<double>(static_cast<float>(m.areas[c - 1])));
        const auto& cd = g.celldata(c);
        const auto& info = ds(m, "Cells Face and Orientation Info");
        ASSERT_EQ(cd.numfaces, info.at(c - 1, 1));
        for (int32_t k = 1; k <= cd.numfaces; ++k) {
            const std::size_t row = static_cast<std::size_t>(info.at(c - 1, 0)) + k - 1;
            EXPECT_EQ(cd.ccwfaces(k), ds(m, "Cells Face and Orientation Values").at(row, 0) + 1);
            EXPECT_EQ(cd.ccwfaceoriens(k), ds(m, "Cells Face and Orientation Values").at(row, 1));
        }
        ASSERT_EQ(cd.numnodes, static_cast<int32_t>(m.cell_nodes[c - 1].size()));
        for (int32_t k = 1; k <= cd.numnodes; ++k) EXPECT_EQ(cd.ccwnodes(k), m.cell_nodes[c - 1][k - 1] + 1);
    }
    for (int32_t p = 1; p <= g.nfacepoints; ++p) {
        EXPECT_EQ(g.facepointx(p), m.pts[p - 1].first);
        EXPECT_EQ(g.facepointy(p), m.pts[p - 1].second);
        const auto& nd = g.nodedata(p);
        const auto& fi = ds(m, "FacePoints Face and Orientation Info");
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
            EXPECT_EQ(t.mann(k), static_cast<double>(static_cast<float>(
                                     static_cast<double>(static_cast<float>(fval.at(row, 3))) * 0.6729843777970063)));
        }
    }
    // reading and building from memory give the same record
    gridgeometry::GridGeometry mem;
    test::build_grid(m, mem);
    EXPECT_TRUE(mem.cellinvarea == g.cellinvarea);
    EXPECT_TRUE(mem.facepointinvdualarea == g.facepointinvdualarea);
    for (int32_t c = 1; c <= g.ncells; ++c) {
        EXPECT_TRUE(mem.celldata(c).ccwfacedxs == g.celldata(c).ccwfacedxs);
        EXPECT_TRUE(mem.celldata(c).cellccwindexaroundccwnodes == g.celldata(c).cellccwindexaroundccwnodes);
    }
    for (int32_t p = 1; p <= g.nfacepoints; ++p) EXPECT_TRUE(mem.nodedata(p).ccwdualdys == g.nodedata(p).ccwdualdys);
    EXPECT_TRUE(geo.bdry.isbdrycell(g.ncells));
    EXPECT_EQ(geo.curves.num_curves, 0);
}

TEST(GridReading, NormalsStoredInDoublePrecisionAreReadAs32BitValues) {
    TestMesh m = pond_mesh();
    auto& nl = m.ds.at("Faces NormalUnitVector and Length");
    nl.type = 'd';
    nl.at(0, 0) = 0.1;
    geometry2d::Geometry2D geo;
    read_area(geo, m);
    EXPECT_EQ(geo.grid.facenormalx(1), 0.10000000149011612);
}

TEST(GridReading, ReadingAgainReleasesTheFirstArea) {
    geometry2d::Geometry2D geo;
    read_area(geo, pond_mesh());
    TestMesh small = test::cartesian_mesh(1, 1, 5, 5);
    test::flat_tables(small, [](int) { return 1.0; }, 0.05);
    read_area(geo, small, "Small");
    EXPECT_EQ(geo.grid.ncells, 5);
    EXPECT_EQ(geo.bath.cells.size(), 5);
    EXPECT_EQ(geo.bath.faces.size(), 4);
    EXPECT_EQ(geo.bdry.isbdrycell.size(), 5);
    geometry2d::setgridnormaltolerance(geo, 1e-6);
    geometry2d::rescalegeometry2d(geo, 1.0);
    EXPECT_EQ(geo.grid.cellx(1), 2.5);
    EXPECT_EQ(geo.gridnormaltolerance, 1e-6);
    geometry2d::deallocategeometry2d(geo);
    EXPECT_EQ(geo.grid.ncells, 0);
    EXPECT_FALSE(geo.bath.cells.allocated());
    EXPECT_EQ(geo.gridnormaltolerance, 1e-6);
}

namespace {
struct BadCase {
    const char* name;
    std::function<void(TestMesh&)> mutate;
    const char* context;  // the word after "Subroutine "
    const char* detail;   // a piece of the line naming the dataset and row
};

void set_rows(test::TestDataset& d, std::size_t rows, std::size_t cols) {
    d.dims = cols ? std::vector<hsize_t>{rows, cols} : std::vector<hsize_t>{rows};
    d.values.assign(rows * (cols ? cols : 1), 0.0);
}
}  // namespace

TEST(GridReading, BrokenFilesEndTheRunWithTheReadersReports) {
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
        TestMesh m = pond_mesh();
        bc.mutate(m);
        geometry2d::Geometry2D geo;
        const std::string out = test::stop_lines([&] { read_area(geo, m); });
        const std::string head = "HDF_ERROR trying to use HDF file\nSubroutine " + std::string(bc.context) + "\n";
        EXPECT_EQ(out.substr(0, head.size()), head) << out;
        EXPECT_NE(out.find(bc.detail), std::string::npos) << out;
        // the checks of the values name the file; the checked readers name the full path
        if (out.find("dataset \"/Geometry") == std::string::npos) {
            EXPECT_NE(out.find("in \"" ), std::string::npos) << out;
            EXPECT_NE(out.find("plan.p01.hdf\" \"/Geometry/2D Flow Areas/Pond\""), std::string::npos) << out;
        }
        EXPECT_EQ(out.substr(out.size() - test::failure_ending("HDF_ERROR trying to use HDF file").size()),
                  test::failure_ending("HDF_ERROR trying to use HDF file"));
    }
}

TEST(GridReading, ACellWithNineFacesIsReportedBeforeAnyCellIsStored) {
    TestMesh m = test::polygon_cell(9);
    test::flat_tables(m, [](int) { return 0.0; }, 0.03);
    geometry2d::Geometry2D geo;
    const std::string out = test::stop_lines([&] { read_area(geo, m, "Pond   "); });
    const std::string cell = "           0";
    EXPECT_EQ(out, "FONT= RED LARGE\n\nERROR with Cell Mesh\nFONT= RED\n\nFor the 2D Area Pond\n"
                   "there are one (or more) cell(s), that have more than   8\n"
                   "faces connected to it.  This is not allowed in WEP.\nPlease correct the following cells:\n\n" +
                       cell + "\n" + test::failure_ending(cell));
    EXPECT_EQ(geo.grid.celldata(1).numfaces, 0);
    // exactly 8 faces is accepted
    TestMesh eight = test::polygon_cell(8);
    test::flat_tables(eight, [](int) { return 0.0; }, 0.03);
    read_area(geo, eight);
    EXPECT_EQ(geo.grid.celldata(1).numfaces, 8);
}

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
    EXPECT_EQ(test::stop_lines([] { err_mod_write("GETregId"); }), block + test::failure_ending("FONT= RED LARGE"));
    EXPECT_EQ(test::stop_lines([] { err_mod_write("GETregId   "); }), block + test::failure_ending("FONT= RED LARGE"));
    const std::string hdf = "HDF_ERROR trying to use HDF file";
    EXPECT_EQ(test::stop_lines([] { err_mod_write("GetRegId"); }),
              hdf + "\nSubroutine GetRegId\n" + test::failure_ending(hdf));
    EXPECT_EQ(test::stop_lines([] { err_mod_write("READBathFaceInfo"); }),
              hdf + "\nSubroutine READBathFaceInfo\n" + test::failure_ending(hdf));

    // six cells over the limit: four to a line
    std::vector<int32_t> counts(45, 4);
    counts[2] = 9, counts[7] = 10, counts[19] = 9, counts[20] = 12, counts[39] = 9, counts[40] = 11, counts[10] = 8;
    const std::string out = test::stop_lines([&] { err_mod_write_maxcell("Lake", counts); });
    const std::string last = "          39          40";
    EXPECT_NE(out.find("Please correct the following cells:\n\n           2           7          19          20\n" + last +
                       "\n" + test::failure_ending(last)),
              std::string::npos)
        << out;
    // five: one a line
    counts[40] = 3;
    const std::string five = test::stop_lines([&] { err_mod_write_maxcell("Lake", counts); });
    EXPECT_NE(five.find("\n\n           2\n           7\n          19\n          20\n          39\n"), std::string::npos) << five;

    // twelve faces with a marked row: ten listed; a face without rows never
    std::vector<int32_t> info, marks(20, 0);
    for (int i = 0; i < 14; ++i) {
        info.push_back(i + 1);
        info.push_back(i == 13 ? 0 : 1);
    }
    for (int i = 0; i < 14; ++i) marks[static_cast<std::size_t>(i)] = i == 1 ? 0 : 1;
    const std::string mann = test::stop_lines([&] { err_mod_write_manning(info, marks); });
    std::string listed;
    for (int i : {0, 2, 3, 4, 5, 6, 7, 8, 9, 10}) listed += mesh_number(i + 1).substr(0, 12) + "\n";
    EXPECT_EQ(mann, "FONT= RED LARGE\n\nThe Face(s) below have a zero Manning N value\n\nFONT= RED\n\n" + listed +
                        test::failure_ending("          10"));
    EXPECT_EQ(test::stop_lines([] { err_mod_write_manning({}, {}); }), test::failure_ending(""));
}

TEST(GridRatingCurves, ReadByPrefixInNameOrder) {
    const TestMesh m = pond_mesh();
    auto curves = [](test::TestPlanHdf& f) {
        f.write_curve("SA: Pond2 inflow", 2, 2, {0, 0, 1, 7});
        f.write_curve("SA: Pond", 3, 3, {10, 0, 99, 11, 5, 99, 12, 20, 99});
        f.write_curve("SA: Lake", 2, 2, {0, 0, 1, 1});
    };
    geometry2d::Geometry2D geo;
    read_area(geo, m, "Pond", curves);
    ASSERT_EQ(geo.curves.num_curves, 2);  // "SA: Pond" and, by the prefix rule, "SA: Pond2 inflow"
    auto& c1 = geo.curves.curves(1);
    ASSERT_EQ(c1.num_points, 3);
    EXPECT_EQ(c1.stage(2), 11);
    EXPECT_EQ(c1.flow(3), 20);
    EXPECT_EQ(c1.last_index, 1);
    EXPECT_EQ(geo.curves.curves(2).flow(2), 7);
    geometry2d::Geometry2D other;
    read_area(other, m, "Pond2", curves);
    EXPECT_EQ(other.curves.num_curves, 1);
    geometry2d::Geometry2D none;
    read_area(none, m, "Marsh", curves);
    EXPECT_EQ(none.curves.num_curves, 0);

    // lookups on the curve (10, 0), (11, 5), (12, 20)
    double last = -1e300, q = -1;
    struct Case {
        double z, q;
        int32_t k;
    };
    for (const Case& cs : {Case{9, 0, 1}, Case{10, 0, 1}, Case{10.5, 2.5, 2}, Case{11, 5, 2}, Case{11.5, 12.5, 3},
                           Case{13, 35, 3}, Case{10.25, 1.25, 2}}) {
        ratingcurves::updateratingcurve(c1, cs.z, last, q);
        EXPECT_EQ(q, cs.q) << cs.z;
        EXPECT_EQ(c1.last_index, cs.k) << cs.z;
    }
    q = -5;
    ratingcurves::updateratingcurve(c1, 10.25, last, q);  // unchanged stage: nothing recomputed
    EXPECT_EQ(q, -5);
    ratingcurvestate::RatingCurveState st;
    ratingcurvestate::initratcstate(st, geo.curves);
    EXPECT_EQ(st.flow(1), 0.0);
    Array1<double> stages{11.5, 0.5};
    ratingcurvestate::updateratcstate(st, stages);
    EXPECT_EQ(st.flow(1), 12.5);
    EXPECT_EQ(st.flow(2), 3.5);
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
        EXPECT_EQ(out.substr(0, 51), "HDF_ERROR trying to use HDF file\nSubroutine READRat") << out;
        EXPECT_NE(out.find(cs.detail), std::string::npos) << out;
    }
}
