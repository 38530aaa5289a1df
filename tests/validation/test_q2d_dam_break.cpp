// A dam break on a wet flat bed in a straight 2D channel, built by the plan builder and run
// through the program entry with the shallow-water equations. The step of the initial water
// surface comes from the run file: the storage area's initial water surface gives the
// downstream depth everywhere, and the custom flag "2D_X_WSEL" raises every cell whose
// centre lies upstream of the dam to the upstream level. The depths of the last result
// row, read back through the HDF5 library, are compared with Stoker's solution.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "coupling/q2d_run.h"
#include "solver/q2d_region.h"
#include "test_util.h"
#include "validation_fixture.h"

using namespace wep;
using namespace wep::test::validation;
using nlohmann::json;

namespace {

// The Riemann solution of a dam break over still water of depth h1 < h0 on a flat
// frictionless bed: a rarefaction running upstream from the dam and a bore running
// downstream, with the intermediate depth h2 and velocity u2 between them. The
// rarefaction carries the invariant u + 2 sqrt(g h) = 2 sqrt(g h0) from the still
// upstream water. Across the bore (speed s into still water) mass gives
// u2 = s (1 - h1 / h2), and the second jump condition depends on the quantity the bore
// conserves:
//   momentum h u (Stoker's solution):       s = sqrt(g h2 (h1 + h2) / (2 h1));
//   velocity u (u^2/2 + g h is its flux):   s = h2 sqrt(2 g / (h1 + h2)).
// h2 solves f(h2) = 2 c0 - 2 sqrt(g h2) - u2(h2) = 0, found by Newton's method with a
// numerical derivative, started at the mean depth.
struct DamBreak {
    enum class Jump { momentum, velocity };
    double g, h0, h1, h2 = 0, u2 = 0, s = 0;
    DamBreak(double g_, double h0_, double h1_, Jump jump = Jump::momentum) : g(g_), h0(h0_), h1(h1_) {
        const double c0 = std::sqrt(g * h0);
        auto bore = [&](double h, double& speed) {
            speed = jump == Jump::momentum ? std::sqrt(g * h * (h1 + h) / (2.0 * h1)) : h * std::sqrt(2.0 * g / (h1 + h));
            return speed * (1.0 - h1 / h);
        };
        auto f = [&](double h) {
            double sp = 0;
            return 2.0 * c0 - 2.0 * std::sqrt(g * h) - bore(h, sp);
        };
        double h = 0.5 * (h0 + h1);
        for (int i = 0; i < 50; ++i) {
            const double d = 1e-7 * h;
            const double step = f(h) / ((f(h + d) - f(h - d)) / (2.0 * d));
            h -= step;
            if (std::fabs(step) < 1e-13 * h) break;
        }
        h2 = h;
        u2 = bore(h2, s);
    }
    // depth at distance xi = x - x0 from the dam, time t after the break
    double depth(double xi, double t) const {
        const double c0 = std::sqrt(g * h0), c2 = std::sqrt(g * h2);
        if (xi <= -c0 * t) return h0;
        if (xi < (u2 - c2) * t) {
            const double c = (2.0 * c0 - xi / t) / 3.0;
            return c * c / g;
        }
        if (xi < s * t) return h2;
        return h1;
    }
};

// The channel of the dam-break runs below: 3000 x 30 ft of 10 ft cells, flat at 0 ft, n 0.001,
// "Momentum", h1 deep everywhere but upstream of the dam at 1500 ft, where "2D_X_WSEL"
// raises it to 10 ft; 60 s in steps of one second, one result row at the end.
json dam_break_plan(double h1, const json& custom = json::array()) {
    json area{{"rectangle", {0, 0, 3000.0, 30.0}},
              {"cell_size", 10.0},
              {"terrain", {{"plane", {{"elevation", 0.0}, {"slope_x", 0.0}, {"slope_y", 0.0}}}}},
              {"mannings_n", 0.001},
              {"samples", 1},
              {"parameters", {{"equation_set", "Momentum"}, {"ws_tolerance", 0.001}, {"max_iterations", 20}}}};
    json flags = custom;
    flags.push_back(json{{"keyword", "2D_X_WSEL"}, {"values", {1500.0, 10.0}}});
    return json{
        {"title", "2D dam break"},
        {"units", "us"},
        {"stem", "dambreak"},
        {"rivers", side_river(10.0)},
        {"simulation",
         {{"start", "01JAN2000,0000"}, {"end", "01JAN2000,0001"}, {"interval", "1SEC"}, {"mapping_output", "1MIN"}}},
        {"settings_2d", {{"only_2d", true}, {"cores", 1}}},
        {"custom_flags", flags},
        {"storage_areas", json::array({json{{"name", "Channel"}, {"initial_elevation", h1}, {"area_2d", area}}})}};
}

const std::string channel_ts =
    "/Results/Unsteady/Output/Output Blocks/Base Output/Unsteady Time Series/2D Flow Areas/Channel/";

}  // namespace

// The Newton solutions of the two jump relations against hand values for h0 = 10 ft over
// h1 = 2 ft (g = 32.174 ft/s2), found by bisection by hand to 5 digits: Stoker's
// h2 = 5.0787 ft, u2 = 10.308 ft/s, s = 17.005 ft/s; the velocity-conserving bore's
// h2 = 5.2916 ft, u2 = 9.7782 ft/s, s = 15.720 ft/s. Each state satisfies the rarefaction
// invariant and the bore's mass balance to round-off.
TEST(Q2dDamBreak, IntermediateStatesSolveTheJumpRelations) {
    using J = DamBreak::Jump;
    const struct {
        J jump;
        double h2, u2, s;
    } cases[] = {{J::momentum, 5.0787, 10.308, 17.005}, {J::velocity, 5.2916, 9.7782, 15.720}};
    for (const auto& c : cases) {
        const DamBreak d(g_us, 10.0, 2.0, c.jump);
        EXPECT_ABS(d.h2, c.h2, 1e-4);
        EXPECT_ABS(d.u2, c.u2, 1e-3);
        EXPECT_ABS(d.s, c.s, 1e-3);
        EXPECT_ABS(d.u2 + 2.0 * std::sqrt(g_us * d.h2), 2.0 * std::sqrt(g_us * 10.0), 1e-10);
        EXPECT_ABS((d.s - d.u2) * d.h2, d.s * d.h1, 1e-10);  // mass through the moving bore
    }
}

// A channel 3000 ft long and 30 ft wide of 10 ft square cells on a flat bed at 0 ft
// (Manning's n 0.001: nearly frictionless), closed at both ends, "Momentum" equations.
// Still water h1 deep downstream of a dam at x0 = 1500 ft and h0 = 10 ft deep upstream of
// it; the run lasts 60 s in steps of one second, before either wave reaches an end
// (rarefaction head at x0 - 1076 ft, bore at most x0 + 1020 ft).
// The momentum equation of the faces advects the velocity itself along the flow (it is
// written for u, not for h u), so across a bore it keeps u^2/2 + g h in balance and not the
// momentum: its bore is the velocity-conserving one. For a moderate bore (h1 / h0 = 0.5)
// the two jumps nearly agree (bores 15 ft apart after 60 s) and the run is held to
// Stoker's solution; for a strong one (h1 / h0 = 0.2, bores 77 ft apart) it is held to the
// velocity-conserving bore.
// Norms over the real cells at t = 60 s against the case's solution: the L1 depth error over
// the stretch the waves have reached (rarefaction head to the bore, plus 100 ft on either
// side), sum |h - h_ref| / sum h_ref < 5 %; the bore position, where the depth of the
// channel's middle row crosses the mean of h1 and h2 (linearly between cell centres),
// within two cells (20 ft) of x0 + s t; the volume of water unchanged within 1e-6
// relative (closed channel). The starting row must hold the step exactly (1e-5 ft).
TEST(Q2dDamBreak, WetBedDamBreakFollowsTheRiemannSolution) {
    using J = DamBreak::Jump;
    const double x0 = 1500.0, h0 = 10.0, dx = 10.0, t = 60.0;
    const struct {
        const char* what;
        double h1;
        J jump;
    } cases[] = {{"moderate bore against Stoker", 5.0, J::momentum},
                 {"strong bore against the velocity-conserving jump", 2.0, J::velocity}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        const json desc = dam_break_plan(k.h1);
        TempDir dir;
        const RunResult r = run_plan_in(dir, desc);
        ASSERT_EQ(r.status, 0) << tail_of(r.text);

        std::vector<hsize_t> dims, xy_dims;
        const std::vector<double> depth = h5_dataset(r.hdf_path, channel_ts + "Depth", dims);
        const std::vector<double> xy =
            h5_dataset(r.hdf_path, "/Geometry/2D Flow Areas/Channel/Cells Center Coordinate", xy_dims);
        const std::size_t real = 300 * 3;
        ASSERT_EQ(dims.size(), 2u);
        ASSERT_EQ(dims[0], 2u);  // 0:00 and 0:01
        ASSERT_GE(dims[1], real);
        ASSERT_GE(xy.size(), 2 * real);
        const double* first = depth.data();
        const double* last = depth.data() + dims[1];

        const DamBreak ref(g_us, h0, k.h1, k.jump);
        const double c0 = std::sqrt(g_us * h0);
        double err = 0.0, norm = 0.0, v0 = 0.0, v1 = 0.0;
        std::vector<std::pair<double, double>> middle;  // (x, depth) of the middle row
        for (std::size_t c = 0; c < real; ++c) {
            const double x = xy[2 * c], y = xy[2 * c + 1];
            ASSERT_NEAR(first[c], x < x0 ? h0 : k.h1, 1e-5) << "cell " << c;
            v0 += first[c];
            v1 += last[c];
            if (y > 10.0 && y < 20.0) middle.emplace_back(x, last[c]);
            if (x < x0 - c0 * t - 100.0 || x > x0 + ref.s * t + 100.0) continue;
            const double hr = ref.depth(x - x0, t);
            err += std::fabs(last[c] - hr);
            norm += hr;
        }
        ASSERT_EQ(middle.size(), 300u);
        EXPECT_LT(err / norm, 0.05);
        EXPECT_REL(v1, v0, 1e-6);

        // the bore: the last downward crossing of (h1 + h2) / 2 along the middle row
        const double mid = 0.5 * (k.h1 + ref.h2);
        double bore = -1.0;
        for (std::size_t i = 1; i < middle.size(); ++i) {
            const auto [xa, ha] = middle[i - 1];
            const auto [xb, hb] = middle[i];
            if (ha >= mid && hb < mid) bore = xa + (ha - mid) / (ha - hb) * (xb - xa);
        }
        EXPECT_ABS(bore, x0 + ref.s * t, 2.0 * dx);
    }
}

// With the run option "LAPLACE" the face outputs "Laplacian Scalar U" and "Laplacian Scalar V"
// of a shallow-water area carry the velocity Laplacians of the engine's last step. Round
// trip: the last result row of each, read back through the HDF5 library, equals the
// engine's face Laplacians at the end of the run within single-precision rounding (1e-6
// relative, 1e-9 absolute). The engine computes them where the velocities mix (mixing
// coefficient 0.5 here); the moving water of the dam break gives some face a Laplacian of
// u above 1e-6 /(ft s).
TEST(Q2dDamBreak, LaplacianOutputsCarryTheEnginesFaceLaplacians) {
    Areas2D areas;  // the 2D areas of the run the test starts
    TempDir dir;
    json desc = dam_break_plan(5.0, json::array({"LAPLACE"}));
    desc["storage_areas"][0]["area_2d"]["parameters"]["mixing_coefficient"] = 0.5;
    const RunResult r = run_plan_in(dir, desc, &areas);
    ASSERT_EQ(r.status, 0) << tail_of(r.text);
    ASSERT_NE(areas.get(), nullptr);
    const solvercoeffsv::SolverCoeffSV& c = areas.get()->multi.regions(1).engine.coeff_sv;
    for (const auto& [name, engine] : {std::pair{"Laplacian Scalar U", &c.face_lap_x}, {"Laplacian Scalar V", &c.face_lap_y}}) {
        SCOPED_TRACE(name);
        std::vector<hsize_t> dims;
        const std::vector<double> all = h5_dataset(r.hdf_path, channel_ts + name, dims);
        ASSERT_EQ(dims.size(), 2u);
        ASSERT_EQ(dims[0], 2u);
        ASSERT_EQ(static_cast<long>(dims[1]), engine->size());
        const double* last = all.data() + dims[1];
        double largest = 0.0;
        for (long f = 1; f <= engine->size(); ++f) {
            EXPECT_ABS(last[f - 1], (*engine)(f), 1e-9 + 1e-6 * std::fabs((*engine)(f))) << "face " << f;
            largest = std::max(largest, std::fabs((*engine)(f)));
        }
        if (std::string(name) == "Laplacian Scalar U") {
            EXPECT_GT(largest, 1e-6);
        }
    }
}
