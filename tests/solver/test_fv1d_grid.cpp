// Topology of the 1D finite-volume grid: cell numbering and queries, dual-cell lengths,
// barycentric weights (sum 1, exact for linear fields), rescaling and reallocation, and
// the boundary cells (truth: the numbering rules and hand values).
#include <gtest/gtest.h>

#include <cmath>

#include "solver/fv1d_builder.h"
#include "solver/fv1d_grid_bdry.h"
#include "solver/fv1d_grid_geometry.h"
#include "test_util.h"

namespace wep {
namespace {

using namespace gridgeometry1d;
using test::fv1d_network;
using test::fv1d_reach;

// Two reaches join at junction 1 and a third leaves it; a storage area takes part. Cells:
// junction 1; storage area 2; reach cells 3-4 (reach 1), 5 (reach 2), 6-8 (reach 3); end
// cells from 11 down: reach 3 downstream 11, reach 2 upstream 10, reach 1 upstream 9.
// Faces: reach 1 1-3, reach 2 4-5, reach 3 6-9.
fv1d_network y_network() {
    fv1d_network net;
    net.njunctions = 1;
    net.nstorage = 1;
    net.branch_length = {40.0};
    fv1d_reach r1, r2, r3;
    r1.cell_length = {100.0, 300.0};
    r1.ds_junction = 1;
    r2.cell_length = {200.0};
    r2.ds_junction = 1;
    r3.cell_length = {50.0, 50.0, 50.0};
    r3.us_junction = 1;
    net.reaches = {r1, r2, r3};
    return net;
}

TEST(Fv1dGrid, NumberingAndQueries) {
    fv1d_network net = y_network();
    GridGeometry1D g;
    test::build(g, net);
    // 1 junction + 1 storage + 6 reach cells + 3 end cells
    ASSERT_EQ(g.ncells, 11);
    EXPECT_EQ(g.nxsfaces, 9);
    const int types[11] = {1, -1, -4, -4, -4, -4, -4, -4, -3, -3, -2};
    for (int i = 1; i <= 11; ++i) EXPECT_EQ(g.celltype(i), types[i - 1]) << i;
    // reach 1's upstream end cell is 9 (numbered after reach 3's and 2's ends)
    EXPECT_EQ(g.facecell_us(1), 9);
    EXPECT_EQ(g.facecell_ds(1), 3);
    EXPECT_EQ(g.cellface_ds(9), 1);
    EXPECT_EQ(g.cellface_us(9), 0);
    EXPECT_EQ(g.cellface_us(3), 1);
    EXPECT_EQ(g.cellface_ds(3), 2);
    EXPECT_EQ(g.facecell_ds(3), 1);  // reach 1's last face enters the junction
    EXPECT_EQ(g.facecell_us(6), 1);  // reach 3's first face leaves it
    EXPECT_EQ(g.facecell_ds(6), 6);
    EXPECT_EQ(g.facecell_ds(9), 11);
    EXPECT_EQ(g.cellface_us(11), 9);

    EXPECT_EQ(getcelltype(g, 1), 1);
    EXPECT_EQ(getjunctionidx(g, 1), 1);
    EXPECT_EQ(getjunctionidx(g, 3), 0);
    EXPECT_EQ(getnumxsaroundcell(g, 1), 3);
    EXPECT_EQ(getnumxsaroundcell(g, 2), 0);  // storage area
    EXPECT_EQ(getnumxsaroundcell(g, 4), 2);
    EXPECT_EQ(getnumxsaroundcell(g, 11), 1);
    EXPECT_EQ(getcelltype(g, 2), -1);
    EXPECT_EQ(getbdrycellorientation(g, 2), 0);
    EXPECT_EQ(getbdrycellorientation(g, 10), -1);
    EXPECT_EQ(getbdrycellorientation(g, 11), 1);
    EXPECT_EQ(getjunctiondata(g, 2), nullptr);
    ASSERT_NE(getjunctiondata(g, 1), nullptr);
    const gridjunctiondata1d::GridJunctionData1D& j = *getjunctiondata(g, 1);
    EXPECT_EQ(j.branchface, (Array1<int32_t>{3, 5, 6}));
    EXPECT_EQ(j.branchorien, (Array1<int32_t>{-1, -1, 1}));
    EXPECT_EQ(gridjunctiondata1d::getbranchidx(j, 5), 2);
    EXPECT_EQ(gridjunctiondata1d::getbranchidx(j, 4), 0);
    EXPECT_TRUE(isfacexs(g, 9));
    EXPECT_FALSE(isfacexs(g, 10));

    // a side between the storage area and reach cell 4
    struccelldata::allocatecellsdata(g.cellsides(2), 1);
    g.cellsides(2).idx(1) = 10;
    g.cellsides(2).orien(1) = 1;
    EXPECT_EQ(getnumsidesaroundcell(g, 2), 1);
    EXPECT_EQ(getsidesaroundcell(g, 2)(1), 10);
    EXPECT_EQ(getsideoriensaroundcell(g, 2)(1), 1);
    EXPECT_TRUE(getsidesaroundcell(g, 4).empty());

    // a grid without junctions never reads a junction record
    fv1d_network one;
    one.reaches = {fv1d_reach{{100.0}}};
    GridGeometry1D h;
    test::build(h, one);
    EXPECT_EQ(h.junctions.size(), 0);
    for (int i = 1; i <= h.ncells; ++i) EXPECT_EQ(getjunctiondata(h, i), nullptr);
}

TEST(Fv1dGrid, DualLengthsByHand) {
    fv1d_network net = y_network();
    GridGeometry1D g;
    test::build(g, net);
    const auto d2 = getdualcelllengths(g, 2);  // between reach cells of 100 and 300
    EXPECT_DOUBLE_EQ(d2[0], 200.0);
    EXPECT_DOUBLE_EQ(d2[1], 200.0);
    EXPECT_DOUBLE_EQ(getdualcellchanlength(g, 1), 50.0);   // reach-end cell adds nothing
    EXPECT_DOUBLE_EQ(getdualcellchanlength(g, 3), 190.0);  // 300 / 2 + branch 40
    EXPECT_DOUBLE_EQ(getdualcellfloodrlength(g, 6), 65.0);  // 50 / 2 + 40, reach 3 leaves the junction
    EXPECT_DOUBLE_EQ(getdualcellfloodllength(g, 9), 25.0);
}

TEST(Fv1dGrid, BarycentricWeights) {
    fv1d_network net = y_network();
    GridGeometry1D g;
    test::build(g, net);
    // reach cell 4 (faces 2 upstream, 3 downstream), length 300
    Array1<double> w(2);
    computebarycoords(g, 4, 3, 0.0, 300.0, w);
    EXPECT_EQ(w, (Array1<double>{1.0, 0.0}));
    computebarycoords(g, 4, 2, 75.0, 300.0, w);
    EXPECT_EQ(w, (Array1<double>{0.25, 0.75}));
    // a linear field along the reach is interpolated exactly: v = 3 + 0.01 x at the faces
    // x(face 2) = 100, x(face 3) = 400; the point 75 from face 2 lies at x = 175
    Array1<double> v(9);
    v.fill(0.0);
    v(2) = 3.0 + 0.01 * 100.0;
    v(3) = 3.0 + 0.01 * 400.0;
    EXPECT_DOUBLE_EQ(baryinterpcell(g, 4, w, v), 3.0 + 0.01 * 175.0);
    // junction of three branches, half way in from branch 2's face
    const Array1<double> wj = barycoords(g, 1, 5, 20.0, 40.0);
    ASSERT_EQ(wj.size(), 3);
    EXPECT_DOUBLE_EQ(wj(1), 1.0 / 6.0);
    EXPECT_DOUBLE_EQ(wj(2), 0.5 + 1.0 / 6.0);
    EXPECT_DOUBLE_EQ(wj(3), 1.0 / 6.0);
    EXPECT_NEAR(wj(1) + wj(2) + wj(3), 1.0, 1e-15);
    // at the centre all branches weigh 1/3: a constant is kept
    const Array1<double> wc = barycoords(g, 1, 6, 40.0, 40.0);
    Array1<double> c(9);
    c.fill(7.5);
    EXPECT_DOUBLE_EQ(baryinterpcell(g, 1, wc, c), 7.5);
    // end cells weigh their face 1; storage areas have no weights and interpolate 0
    EXPECT_EQ(barycoords(g, 11, 9, 3.0, 10.0), (Array1<double>{1.0}));
    EXPECT_DOUBLE_EQ(baryinterpcell(g, 11, Array1<double>{1.0}, c), 7.5);
    EXPECT_EQ(barycoords(g, 2, 1, 0.0, 1.0).size(), 0);
    EXPECT_EQ(baryinterpcell(g, 2, Array1<double>{1.0, 1.0}, c), 0.0);
}

TEST(Fv1dGrid, RescaleAndReallocate) {
    fv1d_network net = y_network();
    GridGeometry1D g;
    test::build(g, net);
    const double area4 = g.cellarea(4);
    rescalegridgeometry(g, 2.0);
    EXPECT_DOUBLE_EQ(g.celllength_chan(4), 600.0);
    EXPECT_DOUBLE_EQ(g.celllength_left(4), 600.0);
    EXPECT_DOUBLE_EQ(g.facelength_chan(1), 40.0);
    EXPECT_DOUBLE_EQ(g.cellarea(4), 4.0 * area4);
    EXPECT_DOUBLE_EQ(g.junctions(1).branchlength_right(2), 80.0);
    EXPECT_DOUBLE_EQ(g.junctions(1).branchnormal_y(1), 1.0);  // directions unchanged
    // allocating again releases the old junction records and side lists first
    allocategridgeometry(g, 3, 2, 1, 0);
    EXPECT_EQ(g.ncells, 3);
    EXPECT_EQ(g.junctions.size(), 0);
    EXPECT_EQ(g.cellsides.size(), 3);
    EXPECT_EQ(g.cellsides(1).count, 0);
    EXPECT_EQ(g.facecell_ds.size(), 3);
    deallocategridgeometry(g);
    EXPECT_EQ(g.ncells, 0);
    deallocategridgeometry(g);
}

TEST(Fv1dGrid, BoundaryCells) {
    // a single reach with both ends external
    fv1d_network one;
    one.reaches = {fv1d_reach{{100.0, 100.0}}};
    GridGeometry1D g;
    test::build(g, one);
    bdrygeometry1d::BdryGeometry1D b;
    bdrygeometry1d::initbdrygeometry(b, g);
    ASSERT_EQ(g.ncells, 4);  // reach cells 1-2, upstream end 3, downstream end 4
    EXPECT_EQ(b.nbdrycells, 2);
    EXPECT_EQ(b.bdrycellflag, (Array1<int32_t>{0, 0, -1, -1}));
    EXPECT_EQ(b.bdrycellface, (Array1<int32_t>{0, 0, 1, 3}));
    EXPECT_EQ(b.bdrycellinner, (Array1<int32_t>{0, 0, 1, 2}));
    EXPECT_EQ(b.facebdrycell, (Array1<int32_t>{3, 0, 4}));
    // reaches that all end at junctions: a ring through two junctions
    fv1d_network ring;
    ring.njunctions = 2;
    fv1d_reach a{{100.0}}, c{{100.0}};
    a.us_junction = 1;
    a.ds_junction = 2;
    c.us_junction = 2;
    c.ds_junction = 1;
    ring.reaches = {a, c};
    GridGeometry1D h;
    test::build(h, ring);
    bdrygeometry1d::initbdrygeometry(b, h);
    EXPECT_EQ(b.nbdrycells, 0);
    for (int32_t x : b.bdrycellflag) EXPECT_EQ(x, 0);
    for (int32_t x : b.facebdrycell) EXPECT_EQ(x, 0);
}

}  // namespace
}  // namespace wep
