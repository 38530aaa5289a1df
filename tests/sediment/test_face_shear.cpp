// Bed shear on the faces of a 2D area, as the sediment side and the 2D results ask for it
// from a region's solver state (bedshearstress::computefacebedshearstress). Truth: in
// uniform flow the bed carries the weight of the water along the slope, tau = gamma R S
// with gamma = rho g, whatever the roughness.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "core/run_stop.h"
#include "host_lines.h"
#include "solver/q2d_bed_shear.h"
#include "solver/test_q2d_engine_fixture.h"
#include "test_util.h"

namespace wep {
namespace {

namespace sh = sedimenthydrodynamics;
using test::DwRegion;

// A channel of 40 x 3 square cells of 50 ft on a bed slope S = 1e-3 (n 0.03, Q 200 ft^3/s),
// run to its steady state at Manning's normal depth h (the fixture checks the depths within
// 2 %), in each equation set. The rectangular faces have R = h, so every east-west face of
// the middle half carries tau = rho g h S, with the sign of its normal velocity. Norm:
// relative error of each such face's shear; threshold 5 % (at a fixed discharge per width the
// shear n^2 g q^2 / h^(7/3) moves 2.3 times as much as the depth, which the fixture holds
// within 2 %; measured 2.5 %).
TEST(FaceShear, UniformChannelAtNormalDepthCarriesGammaRS) {
    const double slope = 1e-3, n = 0.03, dx = 50.0;
    const int nx = 40, ny = 3;
    const struct {
        const char* what;
        int32_t set;
        double dt;
        int steps;
    } sets[] = {{"diffusion wave", 1, 120.0, 120}, {"shallow water", 2, 60.0, 240}};
    for (const auto& s : sets) {
        SCOPED_TRACE(s.what);
        DwRegion a(test::cartesian_mesh(nx, ny, dx, dx), [&](int c) { return 10.0 - slope * dx * (c % nx + 0.5); },
                   n, false, s.set);
        const test::UniformChannel u = test::run_uniform_channel(a, nx, ny, dx, slope, n, false, s.dt, s.steps);
        solverregion2d::postprocessregionvelocities(*a.r);  // as the run does before asking for shear
        const gridgeometry::GridGeometry& g = a.g();
        Array1<double> tau(g.nfaces);
        tau.fill(99.0);
        bedshearstress::computefacebedshearstress(*a.r, tau);
        const double gamma_r_s = sh::water_density * a.r->control.gravity * u.h * slope;
        int faces = 0;
        for (int32_t f = 1; f <= g.nfaces; ++f) {
            EXPECT_TRUE(std::isfinite(tau(f))) << "face " << f;
            const double x = 0.5 * (g.cellx(g.faceleftcell(f)) + g.cellx(g.facerightcell(f)));
            if (std::fabs(g.facenormalx(f)) < 0.99 || x < 0.25 * nx * dx || x > 0.75 * nx * dx) continue;
            EXPECT_REL(std::fabs(tau(f)), gamma_r_s, 0.05) << "face " << f;
            EXPECT_GT(tau(f) * a.r->face_vel(f), 0.0) << "face " << f;
            ++faces;
        }
        EXPECT_GE(faces, nx * ny / 2);
    }
}

// The dispatch reads the arrays of the region's own equation set and the region's gravity.
// Faces set by hand to uniform-flow states (R, converted n, slope S, normal velocity u a
// multiple of Manning's speed V = R^(2/3) sqrt(S) / n): the diffusion-wave g-term is
// -1/sqrt(S), the shallow-water friction term M = R sqrt(Cd) |u| with Cd = n^2 g / R^(1/3).
// Expected: rho g R S times the multiple (at fixed slope and roughness the shear follows
// the velocity, and has its sign); twice the previous face's shear when only n is doubled
// (diffusion wave: Cd V = -n g R^(1/3) / D; shallow water: sqrt(Cd) M / R); 0, never NaN,
// on a dry face (R 0, negative or NaN), a flat water surface (g-term -0.0), a wet
// diffusion-wave face whose g-term is not negative, and a still face. The other set's
// arrays hold NaN, so reading them shows.
TEST(FaceShear, HandSetUniformStatesInBothEquationSets) {
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    const double g = 32.2;
    const struct {
        const char* what;
        double r, n, s, mult;
        double dw_term;         // diffusion-wave g-term (NaN: -1/sqrt(S))
        double tau_dw, tau_sv;  // expected as multiples of rho g R S
        bool twice_n = false;   // the previous face with n doubled: twice its shear
    } cases[] = {
        {"deep, smooth", 3.0, 0.02, 1e-3, 1.0, nan, 1.0, 1.0},
        {"shallow, rough, steep", 0.2, 0.08, 2e-2, 1.0, nan, 1.0, 1.0},
        {"flowing the other way", 1.5, 0.035, 4e-4, -1.0, nan, -1.0, -1.0},
        {"half Manning's speed", 1.5, 0.035, 4e-4, 0.5, nan, 0.5, 0.25},
        {"n doubled, all else kept", 0, 0, 0, 0, 0, 0, 0, true},
        {"dry", 0.0, 0.03, 1e-3, 1.0, nan, 0.0, 0.0},
        {"negative radius", -0.1, 0.03, 1e-3, 1.0, nan, 0.0, 0.0},
        {"NaN radius", nan, 0.03, 1e-3, 1.0, nan, 0.0, 0.0},
        {"flat water surface", 1.0, 0.03, 0.0, 1.0, -0.0, 0.0, 0.0},
        {"wet, g-term positive", 1.0, 0.03, 1e-3, 1.0, 0.5, 0.0, 1.0},
        {"still", 1.0, 0.03, 1e-3, 0.0, nan, 0.0, 0.0},
    };
    const long m = std::size(cases);
    solverregion2d::SolverRegion2D r;
    r.control.gravity = g;
    solverengine::SolverEngine& e = r.engine;
    gridbathstate::GridBathState& dw = e.coeff_dw.facestate;
    gridbathstate::GridBathState& sv = e.coeff_sv.face_state;
    for (Array1<double>* a : {&e.face_vel, &e.coeff_dw.gterm, &dw.facehydrad, &dw.facemann,
                              &e.coeff_sv.face_eddy_scale, &sv.facehydrad, &sv.facemann}) {
        a->allocate(m);
        a->fill(nan);
    }
    Array1<double> dw_expected(m), sv_expected(m);
    for (long k = 1; k <= m; ++k) {
        const auto& c = cases[k - 1];
        if (c.twice_n) {
            for (Array1<double>* a : {&e.face_vel, &e.coeff_dw.gterm, &dw.facehydrad, &dw.facemann,
                                      &e.coeff_sv.face_eddy_scale, &sv.facehydrad, &sv.facemann})
                (*a)(k) = (*a)(k - 1);
            dw.facemann(k) = sv.facemann(k) = 2.0 * dw.facemann(k - 1);
            dw_expected(k) = 2.0 * dw_expected(k - 1);
            sv_expected(k) = 2.0 * sv_expected(k - 1);
            continue;
        }
        const bool wet = c.r > 0.0;
        const double speed = wet ? std::pow(c.r, 2.0 / 3.0) * std::sqrt(c.s) / c.n : 0.0;
        const double cd = wet ? c.n * c.n * g / std::cbrt(c.r) : 0.0;
        e.face_vel(k) = c.mult * speed;
        e.coeff_dw.gterm(k) = std::isnan(c.dw_term) ? -1.0 / std::sqrt(c.s) : c.dw_term;
        e.coeff_sv.face_eddy_scale(k) = wet ? c.r * std::sqrt(cd) * std::fabs(e.face_vel(k)) : 0.0;
        dw.facehydrad(k) = sv.facehydrad(k) = c.r;
        dw.facemann(k) = sv.facemann(k) = c.n;
        const double rgs = wet ? sh::water_density * g * c.r * c.s : 0.0;
        dw_expected(k) = c.tau_dw * rgs;
        sv_expected(k) = c.tau_sv * rgs;
    }
    for (int32_t set : {1, 2}) {
        r.control.solver_type = set;
        Array1<double> tau(m);
        tau.fill(99.0);  // every face is written
        bedshearstress::computefacebedshearstress(r, tau);
        const Array1<double>& want = set == 1 ? dw_expected : sv_expected;
        for (long k = 1; k <= m; ++k) {
            SCOPED_TRACE(std::string(set == 1 ? "diffusion wave: " : "shallow water: ") + cases[k - 1].what);
            ASSERT_TRUE(std::isfinite(tau(k)));
            EXPECT_TRUE(test::near(tau(k), want(k), 1e-12, 1e-15));
        }
    }
}

// An equation set other than diffusion wave (1) or shallow water (2) has no face shear: the
// host gets "ERROR: Invalid solver type", then the red failure ending, and the run stops with
// a non-zero status; nothing waits for input on the way.
TEST(FaceShear, OtherEquationSetStopsThroughTheFailureEnding) {
    for (int32_t set : {0, 3, -1}) {
        SCOPED_TRACE(set);
        solverregion2d::SolverRegion2D r;
        r.control.solver_type = set;
        r.engine.face_vel.allocate(2);
        r.engine.face_vel.fill(1.0);
        Array1<double> tau(2);
        tau.fill(0.0);
        test::CaptureOutput out;
        try {
            bedshearstress::computefacebedshearstress(r, tau);
            ADD_FAILURE() << "no stop";
        } catch (const RunStop& stop) {
            EXPECT_NE(stop.exit_status(), 0);
        }
        const std::string t = test::host(out.text());
        EXPECT_EQ(t.rfind("ERROR: Invalid solver type\n", 0), 0u) << t;
        const std::size_t red = t.find("FONT= RED LARGE\n");
        ASSERT_NE(red, std::string::npos) << t;
        EXPECT_NE(t.find("Unsteady flow encountered an error.\n", red), std::string::npos) << t;
    }
}

}  // namespace
}  // namespace wep
