// Mesh records of a 2D area built from generated meshes: areas and dual areas against the
// polygons' own areas, closed edge and dual loops, positions and sides, the face-point
// convention on rotated fans, boundary geometry and the rescale laws (truth: shoelace
// areas, analytic domain areas, the worked examples of the mesh description).
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "solver/grid_mesh_builder.h"
#include "solver/grid_bdry_geometry.h"
#include "solver/grid_geometry.h"
#include "test_util.h"

using namespace wep;
using namespace wep::gridgeometry;
using wep::test::TestMesh;

namespace {

struct MeshCase {
    const char* name;
    TestMesh mesh;
    double domain_area;  // area of the whole domain
};

std::vector<MeshCase> mesh_cases() {
    return {
        {"2x1 squares of 10", test::cartesian_mesh(2, 1, 10, 10), 200.0},
        {"4x3 rectangles, rotated lists", test::cartesian_mesh(4, 3, 2.5, 4.0, 100, -50, 3), 120.0},
        {"triangles 3x3", test::triangle_mesh(3, 3, 2.0, 1), 36.0},
        {"fan of 7", test::fan_mesh(7, 10.0, 5), -1.0},
        {"hexagon", test::polygon_cell(6, 4.0), 6 * std::sqrt(3.0) / 4 * 16},
    };
}

// Twice the signed area of the polygon through the cell's face points, from the cell's
// face points and its edge vectors: sum of x(k) * dy(k) - y(k) * dx(k).
double twice_area_from_edges(const GridGeometry& g, int32_t c) {
    const auto nodes = getccwnodesaroundcell(g, c);
    const auto dx = getccwfacedxsaroundcell(g, c), dy = getccwfacedysaroundcell(g, c);
    double s = 0.0;
    for (int32_t k = 1; k <= dx.size(); ++k) s += g.facepointx(nodes(k)) * dy(k) - g.facepointy(nodes(k)) * dx(k);
    return s;
}

}  // namespace

TEST(GridGeometry, CellAreasEdgeVectorsAndDualLoopsAgreeWithTheMesh) {
    for (MeshCase& mc : mesh_cases()) {
        SCOPED_TRACE(mc.name);
        GridGeometry g;
        test::build_grid(mc.mesh, g);
        ASSERT_EQ(g.ncells, mc.mesh.ncells());
        ASSERT_EQ(g.nfaces, mc.mesh.nfaces());
        double total = 0.0;
        for (int32_t c = 1; c <= g.ncells; ++c) {
            const auto dx = getccwfacedxsaroundcell(g, c), dy = getccwfacedysaroundcell(g, c);
            if (c > mc.mesh.real_cells) {
                // virtual cell: one face from its first to its second face point, no wrap-around
                ASSERT_EQ(getnumfacesaroundcell(g, c), 1);
                ASSERT_EQ(getnumnodesaroundcell(g, c), 2);
                const auto n = getccwnodesaroundcell(g, c);
                EXPECT_EQ(dx(1), g.facepointx(n(2)) - g.facepointx(n(1)));
                EXPECT_EQ(dy(1), g.facepointy(n(2)) - g.facepointy(n(1)));
                continue;
            }
            double sx = 0, sy = 0;
            for (int32_t k = 1; k <= dx.size(); ++k) {
                sx += dx(k);
                sy += dy(k);
            }
            EXPECT_ABS(sx, 0.0, 1e-12);
            EXPECT_ABS(sy, 0.0, 1e-12);
            // the edge vectors enclose the stored plan area, counter-clockwise
            const double area = 1.0 / g.cellinvarea(c);
            EXPECT_REL(0.5 * twice_area_from_edges(g, c), area, 1e-6);
            total += area;
        }
        if (mc.domain_area > 0) { EXPECT_REL(total, mc.domain_area, 1e-6); }
        for (int32_t p = 1; p <= g.nfacepoints; ++p) {
            if (getnumfacesaroundnode(g, p) != getnumcellsaroundnode(g, p)) continue;
            // interior face point: the dual edges close and enclose the dual area
            const auto dx = getccwdualdxsaroundnode(g, p), dy = getccwdualdysaroundnode(g, p);
            const auto cells = getccwcellsaroundnode(g, p);
            double sx = 0, sy = 0, a2 = 0;
            for (int32_t k = 1; k <= dx.size(); ++k) {
                sx += dx(k);
                sy += dy(k);
                a2 += g.cellx(cells(k)) * dy(k) - g.celly(cells(k)) * dx(k);
            }
            EXPECT_ABS(sx, 0.0, 1e-12);
            EXPECT_ABS(sy, 0.0, 1e-12);
            EXPECT_GT(a2, 0.0);
            EXPECT_REL(1.0 / g.facepointinvdualarea(p), 0.5 * a2, 1e-9);
        }
    }
}

TEST(GridGeometry, DualAreasOfARectangularMeshTileTheDomainButHalfTheCornerQuarters) {
    // Virtual centres sit on the face midpoints, so the dual polygons cover the domain
    // except half of each corner quarter cell (4 x dx dy / 8).
    const double dx = 2.5, dy = 4.0;
    GridGeometry g;
    test::build_grid(test::cartesian_mesh(4, 3, dx, dy, 0, 0, 2), g);
    double total = 0.0;
    for (int32_t p = 1; p <= g.nfacepoints; ++p) total += 1.0 / g.facepointinvdualarea(p);
    EXPECT_REL(total, 4 * dx * 3 * dy - dx * dy / 2, 1e-12);
    // an interior point of the rectangles has the area of one rectangle
    for (int32_t p = 1; p <= g.nfacepoints; ++p)
        if (getnumfacesaroundnode(g, p) == 4) { EXPECT_REL(1.0 / g.facepointinvdualarea(p), dx * dy, 1e-12); }
}

TEST(GridGeometry, PositionsAroundFacePointsAndSidesAtFacesAreConsistent) {
    for (MeshCase& mc : mesh_cases()) {
        SCOPED_TRACE(mc.name);
        GridGeometry g;
        test::build_grid(mc.mesh, g);
        for (int32_t c = 1; c <= g.ncells; ++c) {
            const auto nodes = getccwnodesaroundcell(g, c);
            const auto pos = getcellccwindexaroundccwnodes(g, c);
            for (int32_t k = 1; k <= nodes.size(); ++k) EXPECT_EQ(getccwcellsaroundnode(g, nodes(k))(pos(k)), c);
            const auto faces = getccwfacesaroundcell(g, c);
            const auto ori = getccwfaceoriensaroundcell(g, c);
            const auto lr = getcelllrindexaroundccwfaces(g, c);
            for (int32_t k = 1; k <= faces.size(); ++k) {
                EXPECT_EQ(lr(k), (3 - ori(k)) / 2);
                EXPECT_EQ(ori(k) > 0 ? g.faceleftcell(faces(k)) : g.facerightcell(faces(k)), c);
            }
        }
        // the normal of every face points from its left cell's centre towards the right cell's
        for (int32_t f = 1; f <= g.nfaces; ++f) {
            const int32_t l = g.faceleftcell(f), r = g.facerightcell(f);
            EXPECT_GT((g.cellx(r) - g.cellx(l)) * g.facenormalx(f) + (g.celly(r) - g.celly(l)) * g.facenormaly(f), 0.0);
        }
    }
}

// The face-point convention, checked with a linear but non-uniform field f = 3x - 2y + 1
// on fans whose lists start at every rotation: the Green-Gauss gradient over the dual
// polygon, taking the two cells of each face from nodefacecells, must be (3, -2) exactly,
// and each face's cells must lie clockwise (before) and counter-clockwise (after) of it.
TEST(GridGeometry, FacePointConventionHoldsOnFansAtEveryRotation) {
    auto field = [](double x, double y) { return 3 * x - 2 * y + 1; };
    for (unsigned rot = 0; rot < 7; ++rot) {
        SCOPED_TRACE(rot);
        GridGeometry g;
        test::build_grid(test::fan_mesh(7, 10.0, rot), g);
        const int32_t p = 1;  // the centre of the fan
        ASSERT_EQ(getnumfacesaroundnode(g, p), 7);
        ASSERT_EQ(getnumcellsaroundnode(g, p), 7);
        const auto faces = getccwfacesaroundnode(g, p);
        const auto cells = getccwcellsaroundnode(g, p);
        const auto ori = getccwfaceoriensaroundnode(g, p);
        const auto ddx = getccwdualdxsaroundnode(g, p), ddy = getccwdualdysaroundnode(g, p);
        double gx = 0, gy = 0;
        for (int32_t k = 1; k <= faces.size(); ++k) {
            const NodeFaceCells fc = nodefacecells(g, p, k);
            const int32_t cb = cells(fc.before), ca = cells(fc.after);
            const double mean = 0.5 * (field(g.cellx(cb), g.celly(cb)) + field(g.cellx(ca), g.celly(ca)));
            gx += mean * ddy(k);
            gy -= mean * ddx(k);
            // geometry: face direction from the point, cells either side of it
            const int32_t f = faces(k);
            const int32_t o = g.facepointa(f) == p ? g.facepointb(f) : g.facepointa(f);
            const double fx = g.facepointx(o) - g.facepointx(p), fy = g.facepointy(o) - g.facepointy(p);
            auto side = [&](int32_t c) { return fx * (g.celly(c) - g.facepointy(p)) - fy * (g.cellx(c) - g.facepointx(p)); };
            EXPECT_LT(side(cb), 0.0);
            EXPECT_GT(side(ca), 0.0);
            EXPECT_EQ(ori(k) > 0, g.faceleftcell(f) == cb);
            // and the faces that bound a cell are the faces it lies between
            const NodeCellFaces cf = nodecellfaces(g, p, fc.after);
            EXPECT_EQ(cf.before, k);
            EXPECT_EQ(cf.after, k == faces.size() ? 1 : k + 1);
        }
        gx *= g.facepointinvdualarea(p);
        gy *= g.facepointinvdualarea(p);
        EXPECT_ABS(gx, 3.0, 1e-12);
        EXPECT_ABS(gy, -2.0, 1e-12);
    }
}

TEST(GridGeometry, PerimeterFansAreOpenWithTheirEndsOnThePerimeterFaces) {
    GridGeometry g;
    test::build_grid(test::cartesian_mesh(3, 3, 1, 1, 0, 0, 1), g);
    int corners = 0, edges = 0, interior = 0;
    for (int32_t p = 1; p <= g.nfacepoints; ++p) {
        const int32_t nf = getnumfacesaroundnode(g, p), nc = getnumcellsaroundnode(g, p);
        if (nf == nc) {
            ++interior;
            EXPECT_EQ(nf, 4);
            continue;
        }
        ASSERT_EQ(nc, nf + 1);
        corners += nf == 2;
        edges += nf == 3;
        const auto cells = getccwcellsaroundnode(g, p);
        EXPECT_EQ(getnumfacesaroundcell(g, cells(1)), 1);   // virtual cell first
        EXPECT_EQ(getnumfacesaroundcell(g, cells(nc)), 1);  // and last
        EXPECT_EQ(nodecellfaces(g, p, 1).before, 0);
        EXPECT_EQ(nodecellfaces(g, p, 1).after, 1);
        EXPECT_EQ(nodecellfaces(g, p, nc).before, nf);
        EXPECT_EQ(nodecellfaces(g, p, nc).after, 0);
        EXPECT_EQ(nodefacecells(g, p, nf).after, nc);
    }
    EXPECT_EQ(corners, 4);
    EXPECT_EQ(edges, 8);
    EXPECT_EQ(interior, 4);
}

TEST(BdryGeometry, TwoSquaresSideBySide) {
    GridGeometry g;
    test::build_grid(test::cartesian_mesh(2, 1, 10, 10), g);
    ASSERT_EQ(g.ncells, 8);
    ASSERT_EQ(g.nfacepoints, 6);
    ASSERT_EQ(g.nfaces, 7);
    bdrygeometry::BdryGeometry b;
    bdrygeometry::initbdrygeometry(b, g);
    int nb = 0;
    for (int32_t c = 1; c <= 8; ++c) {
        EXPECT_EQ(b.isbdrycell(c), c > 2);
        if (!b.isbdrycell(c)) {
            EXPECT_EQ(b.bdrycellface(c), 0);
            EXPECT_EQ(b.bdryinteriorcell(c), 0);
            EXPECT_EQ(b.bdrynormaldist(c), 0.0);
            continue;
        }
        ++nb;
        EXPECT_EQ(b.facebdrycell(b.bdrycellface(c)), c);
        EXPECT_EQ(b.bdryinteriorcell(c), g.faceleftcell(b.bdrycellface(c)));
        // the virtual centre lies on its face, 5 from the real centre
        EXPECT_REL(b.bdrynormaldist(c), 5.0, 1e-12);
    }
    EXPECT_EQ(nb, 6);
    int shared = 0;
    for (int32_t f = 1; f <= 7; ++f)
        if (b.facebdrycell(f) == 0) ++shared;
    EXPECT_EQ(shared, 1);
    EXPECT_EQ(b.nbdryfacepoints, 6);
    for (int32_t p = 1; p <= 6; ++p) EXPECT_TRUE(b.isbdryfacepoint(p));

    bdrygeometry::rescalebdrygeometry(b, 3.28084);
    EXPECT_REL(b.bdrynormaldist(3), 16.4042, 1e-12);
    EXPECT_EQ(b.bdrycellface(3), g.celldata(3).ccwfaces(1));
    bdrygeometry::deallocatebdrygeometry(b);
    EXPECT_FALSE(b.isbdrycell.allocated());
    EXPECT_EQ(b.nbdryfacepoints, 0);
}

TEST(GridGeometry, RescaleMultipliesLengthsAndDividesInverseAreas) {
    GridGeometry g;
    test::build_grid(test::triangle_mesh(2, 2, 3.0), g);
    const GridGeometry before = g;
    const double f = 3.28084;
    rescalegridgeometry(g, f);
    for (int32_t c = 1; c <= g.ncells; ++c) {
        EXPECT_EQ(g.cellx(c), before.cellx(c) * f);
        EXPECT_EQ(g.celly(c), before.celly(c) * f);
        EXPECT_EQ(g.cellinvarea(c), before.cellinvarea(c) / (f * f));  // virtual cells: inf stays inf
        const auto& a = g.celldata(c);
        const auto& b = before.celldata(c);
        for (int32_t k = 1; k <= a.numfaces; ++k) {
            EXPECT_EQ(a.ccwfacedxs(k), b.ccwfacedxs(k) * f);
            EXPECT_EQ(a.ccwfacedys(k), b.ccwfacedys(k) * f);
            EXPECT_EQ(a.ccwfaces(k), b.ccwfaces(k));
            EXPECT_EQ(a.ccwfaceoriens(k), b.ccwfaceoriens(k));
            EXPECT_EQ(a.celllrindexaroundccwfaces(k), b.celllrindexaroundccwfaces(k));
        }
        ASSERT_EQ(a.numnodes, b.numnodes);
        for (int32_t k = 1; k <= a.numnodes; ++k) EXPECT_EQ(a.cellccwindexaroundccwnodes(k), b.cellccwindexaroundccwnodes(k));
    }
    EXPECT_TRUE(std::isinf(g.cellinvarea(g.ncells)));
    for (int32_t p = 1; p <= g.nfacepoints; ++p) {
        EXPECT_EQ(g.facepointx(p), before.facepointx(p) * f);
        EXPECT_EQ(g.facepointinvdualarea(p), before.facepointinvdualarea(p) / (f * f));
        const auto& a = g.nodedata(p);
        const auto& b = before.nodedata(p);
        for (int32_t k = 1; k <= a.numfaces; ++k) {
            EXPECT_EQ(a.ccwdualdxs(k), b.ccwdualdxs(k) * f);
            EXPECT_EQ(a.ccwdualdys(k), b.ccwdualdys(k) * f);
        }
        ASSERT_EQ(a.numcells, b.numcells);
        for (int32_t k = 1; k <= a.numcells; ++k) EXPECT_EQ(a.ccwcells(k), b.ccwcells(k));
    }
    for (int32_t i = 1; i <= g.nfaces; ++i) {
        EXPECT_EQ(g.facelength(i), before.facelength(i) * f);
        EXPECT_EQ(g.facenormalx(i), before.facenormalx(i));
        EXPECT_EQ(g.facenormaly(i), before.facenormaly(i));
        EXPECT_EQ(g.faceleftcell(i), before.faceleftcell(i));
    }
}

TEST(GridGeometry, RescaleOfTheWorkedExample) {
    GridGeometry g;
    allocategridgeometry(g, 1, 0, 1);
    g.cellx(1) = 10;
    g.celly(1) = 20;
    g.cellinvarea(1) = 0.25;
    g.facelength(1) = 2;
    g.facenormalx(1) = 0.6;
    g.facenormaly(1) = 0.8;
    rescalegridgeometry(g, 3.28084);
    EXPECT_REL(g.cellx(1), 32.8084, 1e-14);
    EXPECT_REL(g.celly(1), 65.6168, 1e-14);
    EXPECT_REL(g.facelength(1), 6.56168, 1e-14);
    EXPECT_REL(g.cellinvarea(1), 0.25 / 10.7639111056, 1e-10);
    EXPECT_EQ(g.facenormalx(1), 0.6f);  // the normals are 32-bit values: the rescale leaves them be
    EXPECT_EQ(g.facenormaly(1), 0.8f);
}

TEST(GridGeometry, LifeCycleReleasesEverything) {
    GridGeometry g;
    allocategridgeometry(g, 0, 0, 0);
    rescalegridgeometry(g, 2.0);
    EXPECT_EQ(g.ncells + g.nfacepoints + g.nfaces, 0);
    test::build_grid(test::cartesian_mesh(2, 2), g);
    allocategridgeometry(g, 3, 2, 1);  // anew: old connectivity records gone
    EXPECT_EQ(g.celldata.size(), 3);
    for (int32_t c = 1; c <= 3; ++c) EXPECT_EQ(g.celldata(c).numfaces, 0);
    EXPECT_EQ(g.nodedata.size(), 2);
    deallocategridgeometry(g);
    EXPECT_EQ(g.ncells + g.nfacepoints + g.nfaces, 0);
    EXPECT_FALSE(g.celldata.allocated());
    EXPECT_FALSE(g.facelength.allocated());
    deallocategridgeometry(g);  // twice is harmless

    gridcelldata::GridCellLists c;
    gridcelldata::deallocatecelldata(c);
    gridcelldata::allocatecelldata(c, 0);
    EXPECT_EQ(c.size(), 0);
    EXPECT_EQ(c.ccwfaces.size(), 0);
}

TEST(GridGeometry, FlatListsHoldEachElementsEntriesInTurn) {
    // counts 2,0,3 faces and 2,1,3 face points: positions 1-2, none, 3-5 and 1-2, 3, 4-6
    gridcelldata::GridCellLists c;
    const std::vector<int32_t> nf{2, 0, 3}, nn{2, 1, 3};
    gridcelldata::allocatecelldata(c, nf, nn);
    ASSERT_EQ(c.size(), 3);
    EXPECT_EQ(c.ccwfaces.size(), 5);
    EXPECT_EQ(c.ccwnodes.size(), 6);
    for (int32_t i = 1; i <= 5; ++i) c.ccwfaces(i) = 10 * i;
    for (int32_t i = 1; i <= 6; ++i) c.ccwnodes(i) = i;
    EXPECT_EQ(c(1).numfaces, 2);
    EXPECT_EQ(c(2).numfaces, 0);
    EXPECT_EQ(c(2).numnodes, 1);
    EXPECT_EQ(c(2).ccwnodes(1), 3);
    EXPECT_EQ(c(3).ccwfaces(1), 30);
    EXPECT_EQ(c(3).ccwfaces(3), 50);
    EXPECT_EQ(c(3).ccwnodes(3), 6);
    c.edit(3).ccwfacedxs(2) = 2.5;
    EXPECT_EQ(c.ccwfacedxs(4), 2.5);

    gridnodedata::GridNodeLists n;
    gridnodedata::allocatenodedata(n, std::vector<int32_t>{3, 4}, std::vector<int32_t>{4, 4});
    EXPECT_EQ(n(2).numfaces, 4);
    EXPECT_EQ(n(2).numcells, 4);
    n.edit(2).ccwcells(1) = 7;
    EXPECT_EQ(n.ccwcells(5), 7);
    gridnodedata::deallocatenodedata(n);
    EXPECT_FALSE(n.allocated());
}
