// Bathymetry of the 1D grid: the face level from its two cells with the bottom-step
// correction (cases computed by hand from the rule), and the whole-grid updates on a small
// reach (values from the tables, the skip of unchanged levels, cells without a table).
#include <gtest/gtest.h>

#include <limits>

#include "solver/fv1d_bathymetry.h"
#include "solver/fv1d_builder.h"
#include "test_util.h"

namespace wep {
namespace {

using namespace gridbathymetry1d;

// One face from cell 2 (from-cell) to cell 1 (to-cell).
struct OneFace {
    GridBathymetry1D b;
    Array1<int32_t> ds{1}, us{2}, flag{0, 0};
    Array1<double> width{1.0};
    OneFace(double bottom_to, double bottom_from, double invert) {
        b.cellminelev = {bottom_to, bottom_from};
        b.faceminelev = {invert};
        b.faceminelevdiff = {bottom_from - bottom_to};
        b.facecell_ds = &ds;
        b.facecell_us = &us;
        b.facelength_chan = b.facelength_left = b.facelength_right = &width;
        b.bdrycellflag = &flag;
    }
    double level(double w_to, double w_from) const { return facewaterlevel(b, Array1<double>{w_to, w_from}, 1); }
};

TEST(Fv1dBathymetry, FaceLevelOverABottomStep) {
    // from-cell bottom 10, to-cell bottom 8, invert 10: a step of 2 down the flow
    OneFace f(8.0, 10.0, 10.0);
    EXPECT_EQ(f.level(12.0, 12.0), 12.0);   // equal surfaces: that surface
    EXPECT_EQ(f.level(12.0, 11.0), 12.0);   // flow up the step: the upwind surface
    EXPECT_EQ(f.level(9.0, 9.9), 9.9);      // upwind surface at or below the invert
    EXPECT_EQ(f.level(9.0, 14.0), 14.0);    // upwind depth 4 = twice the step
    EXPECT_DOUBLE_EQ(f.level(9.0, 11.0), 10.25);   // depth 1: 10 + (1 - 0) / 4
    EXPECT_DOUBLE_EQ(f.level(9.0, 12.0), 11.0);    // depth = step: both forms give 10 + 4 / 4
    EXPECT_DOUBLE_EQ(f.level(9.0, 13.0), 12.625);  // depth 3: (1 x 12.25 + 1 x 13) / 2
    EXPECT_NEAR(f.level(9.0, 13.999999), 13.999999, 1e-5);  // the blend is continuous at 2 s
    OneFace flat(10.0, 10.0, 10.0);
    EXPECT_EQ(flat.level(11.0, 12.0), 12.0);  // no step: the upwind surface

    // flow out of the grid through a boundary from-cell (to-cell higher): the downwind level
    // is mirrored below the boundary cell's surface, 9.5 + (9.5 - 11) = 8, before the invert
    // bounds it: 8 + (1 - (8 - 10)^2) / 4 = 7.25; without the boundary flag min(11, 9.5) = 9.5
    // gives 9.5 + (1 - 0.25) / 4
    OneFace out(10.0, 8.0, 7.5);
    EXPECT_DOUBLE_EQ(out.level(11.0, 9.5), 9.5 + 0.75 / 4.0);
    out.flag(2) = -1;
    EXPECT_DOUBLE_EQ(out.level(11.0, 9.5), 7.25);
}

TEST(Fv1dBathymetry, WholeGridUpdates) {
    test::fv1d_network net;
    net.reaches = {test::fv1d_reach{{100.0, 100.0}}};
    gridgeometry1d::GridGeometry1D g;
    test::build(g, net);  // reach cells 1-2, upstream end 3, downstream end 4; faces 1-3
    bdrygeometry1d::BdryGeometry1D bd;
    bdrygeometry1d::initbdrygeometry(bd, g);
    GridBathymetry1D b;
    allocatebathymetry(b, g, g.nxsfaces);
    EXPECT_EQ(b.bathcells(1).npts, 0);
    EXPECT_EQ(b.bathfaces(3).lastidx, 0);
    EXPECT_EQ(b.facecell_ds, nullptr);
    bindviews(b, g, bd);
    for (int c = 1; c <= 2; ++c) {  // reach cells: 2000 ft2 plan area from 0 to 10 ft
        gridbathcell1d::allocatebathcell(b.bathcells(c), 2);
        b.bathcells(c).elev = {0.0, 10.0};
        b.bathcells(c).surfarea = {2000.0, 2000.0};
        b.bathcells(c).volume = {0.0, 20000.0};
        b.cellminelev(c) = 0.0;
    }
    for (int f = 1; f <= 3; ++f) {  // rectangular channel 20 ft wide
        gridbathface1d::GridBathFace1D& t = b.bathfaces(f);
        gridbathface1d::allocatebathface(t, 2);
        gridbathface1d::setcolumn(t, gridbathface1d::col_elev, {0.0, 10.0});
        gridbathface1d::setcolumn(t, gridbathface1d::col_area_chan, {0.0, 200.0});
        gridbathface1d::setcolumn(t, gridbathface1d::col_hydrad_chan, {0.0, 200.0 / 40.0});
        for (auto c : {gridbathface1d::col_mann_chan, gridbathface1d::col_mann_left, gridbathface1d::col_mann_right})
            gridbathface1d::setcolumn(t, c, {0.03, 0.03});
        for (auto c : {gridbathface1d::col_area_left, gridbathface1d::col_hydrad_left, gridbathface1d::col_area_right,
                       gridbathface1d::col_hydrad_right})
            gridbathface1d::setcolumn(t, c, {0.0, 0.0});
        b.faceminelev(f) = 0.0;
        b.faceminelevdiff(f) = 0.0;
    }
    b.cellminelev(3) = b.cellminelev(4) = 0.0;  // end cells: the invert of their face, no table
    const Array1<double> ws{4.0, 3.0, 5.0, 2.0};
    const double lowest = -std::numeric_limits<double>::max();
    Array1<double> cw(4), ca(4), cv(4);
    cw.fill(lowest);
    ca.fill(-1.0);
    cv.fill(-1.0);
    updatecellwselall(b, ws, cw, ca, cv);
    EXPECT_DOUBLE_EQ(cv(1), 8000.0);
    EXPECT_DOUBLE_EQ(cv(2), 6000.0);
    EXPECT_EQ(cv(3), -1.0);  // no table: left as it was
    Array1<double> fw(3), v[9];
    for (Array1<double>& a : v) a.allocate(3);
    fw.fill(lowest);
    const FaceStateArrays s{fw, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8]};
    updatefacewselall(b, ws, s);
    // face 1 from end cell 3 (5 ft) to cell 1 (4 ft): upwind 5; face 2 cell 1 -> 2: 4; face 3: 3
    EXPECT_DOUBLE_EQ(fw(1), 5.0);
    EXPECT_DOUBLE_EQ(v[0](1), 100.0);
    EXPECT_DOUBLE_EQ(v[0](2), 80.0);
    EXPECT_DOUBLE_EQ(v[1](3), 1.5);  // the table's radius, linear between 0 and 5 ft
    // the same surfaces again: every lookup skipped
    v[0].fill(-7.0);
    cv.fill(-7.0);
    updatecellwselall(b, ws, cw, ca, cv);
    updatefacewselall(b, ws, s);
    for (double x : v[0]) EXPECT_EQ(x, -7.0);
    for (double x : cv) EXPECT_EQ(x, -7.0);
    deallocatebath(b);
    EXPECT_EQ(b.bathcells.size(), 0);
    EXPECT_EQ(b.bdrycellflag, nullptr);
}

}  // namespace
}  // namespace wep
