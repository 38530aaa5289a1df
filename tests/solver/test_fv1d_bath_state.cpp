// Hydraulic state of the 1D grid: the kept conveyance equals Manning's formula in the
// solver's units (1.486 / n_input A R^(2/3) with n stored as n_input 3.28084^(-1/3)), dry
// sub-sections and a zero n carry no conveyance, the three ways of getting a conveyance
// agree, and the cell part follows the cell tables.
#include <gtest/gtest.h>

#include <cmath>

#include "solver/fv1d_bath_state.h"
#include "solver/fv1d_builder.h"
#include "test_util.h"

namespace wep {
namespace {

using namespace gridbathstate1d;

// A reach of two cells and three rectangular faces (channel 20 ft, left overbank 30 ft wide
// above 8 ft, no right overbank), n 0.035 in the channel, 0.07 on the left.
struct Reach {
    gridgeometry1d::GridGeometry1D g;
    bdrygeometry1d::BdryGeometry1D bd;
    gridbathymetry1d::GridBathymetry1D b;
    static constexpr double n_factor = 0.6729843777970063;
    Reach() {
        test::fv1d_network net;
        net.reaches = {test::fv1d_reach{{100.0, 100.0}}};
        test::build(g, net);
        bdrygeometry1d::initbdrygeometry(bd, g);
        gridbathymetry1d::allocatebathymetry(b, g, g.nxsfaces);
        gridbathymetry1d::bindviews(b, g, bd);
        for (int c = 1; c <= g.ncells; ++c) b.cellminelev(c) = 0.0;
        for (int c = 1; c <= 2; ++c) {
            gridbathcell1d::allocatebathcell(b.bathcells(c), 2);
            b.bathcells(c).elev = {0.0, 10.0};
            b.bathcells(c).surfarea = {2000.0, 5000.0};
            b.bathcells(c).volume = {0.0, 20000.0};
        }
        for (int f = 1; f <= 3; ++f) {
            gridbathface1d::GridBathFace1D& t = b.bathfaces(f);
            gridbathface1d::allocatebathface(t, 3);
            gridbathface1d::setcolumn(t, gridbathface1d::col_elev, {0.0, 8.0, 10.0});
            gridbathface1d::setcolumn(t, gridbathface1d::col_area_chan, {0.0, 160.0, 200.0});
            gridbathface1d::setcolumn(t, gridbathface1d::col_hydrad_chan, {0.0, 160.0 / 36.0, 200.0 / 40.0});
            gridbathface1d::setcolumn(t, gridbathface1d::col_mann_chan, {0.035 * n_factor, 0.035 * n_factor, 0.035 * n_factor});
            gridbathface1d::setcolumn(t, gridbathface1d::col_area_left, {0.0, 0.0, 60.0});
            gridbathface1d::setcolumn(t, gridbathface1d::col_hydrad_left, {0.0, 0.0, 60.0 / 32.0});
            gridbathface1d::setcolumn(t, gridbathface1d::col_mann_left, {0.07 * n_factor, 0.07 * n_factor, 0.07 * n_factor});
            gridbathface1d::setcolumn(t, gridbathface1d::col_area_right, {0.0, 0.0, 0.0});
            gridbathface1d::setcolumn(t, gridbathface1d::col_hydrad_right, {0.0, 0.0, 0.0});
            gridbathface1d::setcolumn(t, gridbathface1d::col_mann_right, {0.0, 0.0, 0.0});  // no n: no conveyance, never infinity
            b.faceminelev(f) = 0.0;
            b.faceminelevdiff(f) = 0.0;
        }
    }
};

TEST(Fv1dBathState, KeptConveyanceIsManning) {
    Reach r;
    GridBathState1D dw, sw, plain;
    initbathstatefaces(dw, r.b, 3, false, true);
    initbathstatefaces(sw, r.b, 3, true, true);
    initbathstatefaces(plain, r.b, 3, false, false);
    EXPECT_EQ(dw.cellwsel.size(), 0);
    EXPECT_EQ(dw.facewsel(1), start_wsel);
    const Array1<double> ws{10.0, 10.0, 10.0, 10.0};
    for (GridBathState1D* s : {&dw, &sw, &plain}) updatefacestate(*s, ws);
    // channel: 1.486 / 0.035 x 200 x 5^(2/3); left: 1.486 / 0.07 x 60 x 1.875^(2/3)
    const double k_chan = std::pow(3.28084, 1.0 / 3.0) / 0.035 * 200.0 * std::pow(5.0, 2.0 / 3.0);
    const double k_left = std::pow(3.28084, 1.0 / 3.0) / 0.07 * 60.0 * std::pow(1.875, 2.0 / 3.0);
    for (const GridBathState1D* s : {&dw, &sw, &plain}) {
        EXPECT_REL(getfacechanconveyancestate(*s, 2), k_chan, 1e-12);
        EXPECT_REL(getfacefloodlconveyancestate(*s, 2), k_left, 1e-12);
        EXPECT_EQ(getfacefloodrconveyancestate(*s, 2), 0.0);
        EXPECT_REL(getfaceconveyancestate(*s, 2), k_chan + k_left, 1e-12);
        EXPECT_REL(getfacechanconvbyareastate(*s, 2), k_chan / 200.0, 1e-12);
        EXPECT_EQ(getfacefloodrconvbyareastate(*s, 2), 0.0);
        EXPECT_REL(getfaceconvbyareastate(*s, 2), (k_chan + k_left) / 260.0, 1e-12);
        EXPECT_DOUBLE_EQ(getfaceareastate(*s, 2), 260.0);
    }
    EXPECT_EQ(sw.convbyarea_right(2), 0.0);
    EXPECT_EQ(dw.conv_right(1), 0.0);
    // a dry left overbank below 8 ft: kept conveyance and conveyance per area 0 there
    const Array1<double> low{5.0, 5.0, 5.0, 5.0};
    updatefacestate(sw, low);
    EXPECT_EQ(sw.conv_left(1), 0.0);
    EXPECT_EQ(sw.convbyarea_left(3), 0.0);
    EXPECT_GT(sw.conv_chan(3), 0.0);
    Array1<double> all(3);
    getfaceconvbyareastateall(sw, all);
    EXPECT_REL(all(3), sw.conv_chan(3) / sw.facearea_chan(3), 1e-12);
    // zero conveyance: 0 from both forms
    const Array1<double> dry{-1.0, -1.0, -1.0, -1.0};
    updatefacestate(sw, dry);
    EXPECT_EQ(getfaceconvbyareastate(sw, 1), 0.0);
    getfaceconvbyareastateall(sw, all);
    EXPECT_EQ(all(1), 0.0);
}

TEST(Fv1dBathState, CellPartFollowsTheTables) {
    Reach r;
    GridBathState1D s;
    initbathstatecells(s, r.b, r.g.ncells);
    EXPECT_EQ(s.facewsel.size(), 0);
    EXPECT_FALSE(s.keepconv);
    const Array1<double> ws{4.0, 5.0, 5.0, 5.0};
    updatecellstate(s, ws);
    EXPECT_DOUBLE_EQ(s.cellvolume(1), 8000.0);
    EXPECT_DOUBLE_EQ(s.cellsurfarea(2), 2000.0);
    EXPECT_EQ(s.cellwsel(3), start_wsel);  // end cells have no table
    deallocatebathstate(s);
    EXPECT_EQ(s.bath, nullptr);
}

}  // namespace
}  // namespace wep
