// Sediment hydraulics of a 2D area beyond the whole-face shear: the one-face forms equal the
// whole-face ones, the shear velocity satisfies u* |u*| = tau / rho (S^2 = Cd), stream power
// by hand, the record's water-count stop, and the cell flows from oriented face fluxes on a
// 2 x 1 mesh (truth: hand sums).
#include <gtest/gtest.h>

#include <cmath>

#include "core/run_stop.h"
#include "core/state_reset.h"
#include "solver/grid_bdry_geometry.h"
#include "solver/grid_mesh_builder.h"
#include "solver/q2d_bed_shear.h"
#include "solver/q2d_sed_hydro.h"
#include "test_util.h"

namespace wep {
namespace {

namespace sh = sedimenthydrodynamics;

TEST(SedHydro, OneFaceFormsAndShearVelocity) {
    const double g = 32.174, rho = sh::water_density;
    // faces: wet and flowing, reversed, dry, DW flat surface (D = -0), still
    const Array1<double> n{0.03, 0.05, 0.03, 0.03, 0.04};
    const Array1<double> rad{2.0, 1.5, 0.0, 2.0, 3.0};
    const Array1<double> u{1.2, -0.7, 1.0, 1.0, 0.0};
    const Array1<double> d{-20.0, -35.0, -20.0, -0.0, -10.0};
    const Array1<double> m{0.4, 0.2, 0.3, 0.5, 0.6};
    Array1<double> tdw(5), tsv(5), udw(5), usv(5);
    sh::computesedhydrofacebedshearstressdw(tdw, rho, d, n, rad, u, g);
    sh::computesedhydrofacebedshearstresssv(tsv, rho, m, n, rad, u, g);
    sh::computesedhydrofacebedshearveldw(udw, d, n, rad, u, g);
    sh::computesedhydrofacebedshearvelsv(usv, m, n, rad, u, g);
    for (int32_t k = 1; k <= 5; ++k) {
        EXPECT_EQ(sh::computesedhydrofacebedshearstressdwone(k, rho, d, n, rad, u, g), tdw(k)) << k;
        EXPECT_EQ(sh::computesedhydrofacebedshearstresssvone(k, rho, m, n, rad, u, g), tsv(k)) << k;
        EXPECT_EQ(sh::computesedhydrofacebedshearveldwone(k, d, n, rad, u, g), udw(k)) << k;
        EXPECT_EQ(sh::computesedhydrofacebedshearvelsvone(k, m, n, rad, u, g), usv(k)) << k;
        // S^2 = g n^2 / R^(1/3) = Cd, so u* |u*| = Cd Vf u = tau / rho
        EXPECT_NEAR(udw(k) * std::fabs(udw(k)), tdw(k) / rho, 1e-12 * (1.0 + std::fabs(tdw(k)))) << k;
        EXPECT_NEAR(usv(k) * std::fabs(usv(k)), tsv(k) / rho, 1e-12 * (1.0 + std::fabs(tsv(k)))) << k;
    }
    EXPECT_LT(udw(2), 0.0);  // the sign of u
    EXPECT_EQ(udw(3), 0.0);  // dry
    EXPECT_EQ(udw(4), 0.0);  // flat surface
    EXPECT_EQ(usv(5), 0.0);  // still
    // Manning's speed at the face: Vf = R^(2/3) / (n |D|), u* = sqrt(Cd Vf |u|)
    const double cd = 0.03 * 0.03 * g / std::cbrt(2.0), vf = std::pow(2.0, 2.0 / 3.0) / (0.03 * 20.0);
    EXPECT_NEAR(udw(1), std::sqrt(cd * vf * 1.2), 1e-12);
}

TEST(SedHydro, StreamPower) {
    const Array1<double> a{2.0, 3.0}, b{0.5, 4.0}, d{10.0, 1.0}, e{4.0, 0.0};
    Array1<double> p(2);
    sh::computesedhydrostreampower(p, 62.4, a, b);
    EXPECT_DOUBLE_EQ(p(1), 62.4 * 2.0 * 0.5);
    sh::computesedhydrostreampowerrill(p, 2.0, a, b, d, e);
    EXPECT_DOUBLE_EQ(p(1), 2.0 * 2.0 * 0.5 * 10.0 / 4.0);
    EXPECT_DOUBLE_EQ(p(2), 2.0 * 3.0 * 4.0 * 1.0 / 1.0e-6);  // a zero width floored at 1e-6
}

TEST(SedHydro, RecordAndCellFlows) {
    reset_model_state();
    sh::SedHydro h;
    {
        test::CaptureOutput out;
        EXPECT_THROW(sh::allocatesedhydro(h, 4, 7, 2), RunStop);
        EXPECT_NE(out.text().find("ERROR: Number of water elements must be 1 or number of cells"), std::string::npos);
    }
    // two unit squares side by side: 2 real cells, 6 perimeter faces with virtual cells
    const test::TestMesh mesh = test::cartesian_mesh(2, 1);
    gridgeometry::GridGeometry grid;
    test::build_grid(mesh, grid);
    bdrygeometry::BdryGeometry bdry;
    bdrygeometry::initbdrygeometry(bdry, grid);
    sh::allocatesedhydro(h, grid.ncells, grid.nfaces, 1);
    sh::setsedhydrowatertempconst(h, 12.0);
    sh::setsedhydrowatersaltconst(h, 0.5);
    EXPECT_EQ(h.watertemp(1), 12.0);
    EXPECT_EQ(h.watersalt(1), 0.5);
    // face flux = velocity x area; every face 1 ft/s x its index ft2
    Array1<double> vel(grid.nfaces), area(grid.nfaces);
    vel.fill(1.0);
    for (int32_t k = 1; k <= grid.nfaces; ++k) area(k) = k;
    sh::computesedfaceflux(h, vel, area);
    EXPECT_EQ(h.faceflux(3), 3.0);
    sh::updatesedcellflow(h, grid, bdry, h.faceflux);
    // by hand for cell 1: the oriented sums of its faces' fluxes, the larger of out and in
    for (int32_t c = 1; c <= 2; ++c) {
        const GridView<const int32_t> f = gridgeometry::getccwfacesaroundcell(grid, c);
        const GridView<const int8_t> o = gridgeometry::getccwfaceoriensaroundcell(grid, c);
        double out = 0.0, in = 0.0;
        for (int32_t j = 1; j <= f.size(); ++j) (o(j) > 0 ? out : in) += h.faceflux(f(j));
        EXPECT_DOUBLE_EQ(h.cellflow(c), std::max(out, in)) << c;
    }
    Array1<double> bc(grid.ncells);
    bc.fill(9.0);
    sh::setsedcellbcflow(h, bdry, bc);
    for (int32_t c = 1; c <= grid.ncells; ++c) EXPECT_EQ(h.cellflow(c) == 9.0, static_cast<bool>(bdry.isbdrycell(c))) << c;
    sh::deallocatesedhydro(h);
    EXPECT_FALSE(h.faceflux.allocated());
}

}  // namespace
}  // namespace wep
