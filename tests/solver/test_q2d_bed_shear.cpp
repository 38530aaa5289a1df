// Face bed shear of 2D areas in both equation sets. Truth: in uniform flow the bed carries
// the weight of the water along the slope, tau = rho g R S, whatever the roughness; both
// forms reach it when the face's speed is Manning's speed R^(2/3) sqrt(S) / n.
#include <gtest/gtest.h>

#include <cmath>

#include "core/run_stop.h"
#include "solver/q2d_bed_shear.h"
#include "test_q2d_engine_fixture.h"
#include "test_util.h"

namespace wep {
namespace {

namespace sh = sedimenthydrodynamics;

// Faces of one table case each: hydraulic radius R, Manning's n (as the solver holds it),
// water-surface slope S (0: flat), normal velocity u as a multiple of Manning's speed.
// Expected tau: rho g R S times the multiple (the shear has the sign of u and, at a fixed
// slope and roughness, follows the velocity); 0 on a dry face, a flat water surface (the
// diffusion-wave g-term is -0.0 there) or a still face.
TEST(Q2dBedShear, UniformFlowCarriesRhoGRSInBothForms) {
    const double g = 32.174, rho = sh::water_density;
    const struct {
        const char* what;
        double r, n, s, mult, tau;
    } cases[] = {
        {"deep, smooth", 2.0, 0.02, 1e-3, 1.0, rho * g * 2.0 * 1e-3},
        {"shallow, rough, steep", 0.3, 0.08, 1e-2, 1.0, rho * g * 0.3 * 1e-2},
        {"flowing the other way", 1.0, 0.03, 4e-4, -1.0, -rho * g * 1.0 * 4e-4},
        {"dry", 0.0, 0.03, 1e-3, 1.0, 0.0},
        {"flat water surface", 1.0, 0.03, 0.0, 1.0, 0.0},
        {"still", 1.0, 0.03, 1e-3, 0.0, 0.0},
    };
    const long m = std::size(cases);
    Array1<double> rad(m), n(m), d(m), u(m), shear_scale(m), tau_dw(m), tau_sv(m);
    for (long k = 1; k <= m; ++k) {
        const auto& c = cases[k - 1];
        const double speed = c.r > 0 ? std::pow(c.r, 2.0 / 3.0) * std::sqrt(c.s) / c.n : 0.0;
        rad(k) = c.r;
        n(k) = c.n;
        d(k) = c.s > 0 ? -1.0 / std::sqrt(c.s) : -0.0;  // the g-term -1 / sqrt(|grad W|)
        u(k) = c.mult * speed;
        // R sqrt(Cd) |V| with Cd = n^2 g / R^(1/3) = g S R / speed^2 in uniform flow
        shear_scale(k) = c.r > 0 && speed > 0 ? c.r * std::sqrt(g * c.s * c.r) / speed * std::fabs(u(k)) : 0.0;
        tau_dw(k) = tau_sv(k) = 99.0;  // every face is written
    }
    sh::computesedhydrofacebedshearstressdw(tau_dw, rho, d, n, rad, u, g);
    sh::computesedhydrofacebedshearstresssv(tau_sv, rho, shear_scale, n, rad, u, g);
    for (long k = 1; k <= m; ++k) {
        SCOPED_TRACE(cases[k - 1].what);
        EXPECT_ABS(tau_dw(k), cases[k - 1].tau, 1e-12);
        EXPECT_ABS(tau_sv(k), cases[k - 1].tau, 1e-12);
    }
}

// A region whose equation set is neither diffusion wave nor shallow water has no bed shear:
// the run stops with the host line "ERROR: Invalid solver type" and a non-zero status. On a
// diffusion-wave region whose water has begun to move every face's shear has the sign of
// its normal velocity (the dispatch of a real region reads its own g-term, radii and
// velocities), and some face carries shear.
TEST(Q2dBedShear, InvalidEquationSetStopsTheRun) {
    test::DwRegion a(test::cartesian_mesh(3, 2, 50.0, 50.0), test::uneven, 0.03, false, 1, 1);
    a.start(test::sloped);
    a.step();
    solverregion2d::postprocessregionvelocities(*a.r);
    Array1<double> tau(a.g().nfaces);
    tau.fill(99.0);
    bedshearstress::computefacebedshearstress(*a.r, tau);
    int moving = 0;
    for (long f = 1; f <= tau.size(); ++f) {
        const double u = a.r->face_vel(f);
        EXPECT_GE(tau(f) * u, 0.0) << "face " << f;
        EXPECT_TRUE(u != 0.0 || tau(f) == 0.0) << "face " << f;
        moving += tau(f) != 0.0 ? 1 : 0;
    }
    EXPECT_GT(moving, 0);
    a.r->control.solver_type = 3;
    test::CaptureOutput out;
    try {
        bedshearstress::computefacebedshearstress(*a.r, tau);
        ADD_FAILURE() << "no stop";
    } catch (const RunStop& e) {
        EXPECT_NE(e.exit_status(), 0);
    }
    EXPECT_NE(out.text().find("ERROR: Invalid solver type\n"), std::string::npos) << out.text();
}

}  // namespace
}  // namespace wep
