// End-to-end validation of a culvert connection between two storage areas (node type 9,
// written by the plan builder from a connection's culverts with culvert_record): two 4 ft
// box barrels, 400 ft long (n 0.013, entrance loss 0.5, exit loss 1.0, inverts 90 ft) under
// a road at 112 ft join pond A (50 acres) and pond B (30 acres), both starting at 95 ft.
// An inflow into pond A (600 cfs from hour 0.5 to hour 2, ramps of half an hour, 4.32e6 ft3
// in all) raises it; the barrels pass water on into B. Both ponds stay above the barrels'
// crown (94 ft), so the barrels flow full under outlet control; with no velocity head in
// either pond the closed form is
//     Q = N A sqrt(2 g (zA - zB) / (ke + kx + 2 g n^2 L / (1.486^2 R^(4/3)))),
// A = 16 ft2, R = A / P = 1 ft, N = 2. The constant-area ponds end at the common level
// z_end = 95 + 4.32e6 / ((50 + 30) 43560) ft.
//   Norms: the connection's flow at the run's stages (its result record after each step)
//   against the closed form at the same stages, relative, max over the steps whose head
//   (zA - zB) is at least 0.5 ft: below 1 %; the volume of the two ponds against the start
//   volume plus the inflow, relative, max over the steps after the inflow (what the
//   connection moves stays in the ponds): below 0.01 %; the two final levels within 0.02 ft
//   of z_end.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <sstream>
#include <string>
#include <vector>

#include "state/mod_data.h"
#include "state/network_unknowns.h"
#include "state/pump_storage.h"
#include "state/result_generations.h"
#include "state/topology.h"
#include "test_util.h"
#include "steady/steady_test_plans.h"
#include "state/inline_structure.h"
#include "structures/structure_node_open.h"
#include "validation/child_run.h"
#include "validation/child_run.h"
#include "validation_fixture.h"

namespace wep {
namespace {

using nlohmann::json;
using test::validation::g_us;
using test::validation::RunResult;
using test::validation::run_with_steps;
using test::validation::side_river;
using test::validation::tail_of;

constexpr double area_a = 50.0, area_b = 30.0;  // acres
constexpr double z0 = 95.0;                      // starting level of both ponds (ft)
constexpr double bottom = 85.0;                  // lowest point of both curves (ft)
constexpr int barrels = 2;
constexpr double rise = 4.0, length = 400.0, n_barrel = 0.013, ke = 0.5, kx = 1.0;

json pond(const char* name, double area, double z0) {
    return json{{"name", name}, {"curve", {{bottom, 0}, {115, area * (115 - bottom)}}}, {"initial_elevation", z0}};
}

json culvert_connection() {
    const json box{{"name", "Box"},
                   {"shape", "box"},
                   {"barrels", barrels},
                   {"rise", rise},
                   {"span", rise},
                   {"length", length},
                   {"n", n_barrel},
                   {"entrance_loss", ke},
                   {"exit_loss", kx},
                   {"inverts", {90.0, 90.0}},
                   {"chart", 8},
                   {"scale", 1},
                   {"stations", {{10, 10}, {20, 20}}}};
    return json{{"type", "connection"},
                {"name", "A to B"},
                {"from", "A"},
                {"to", "B"},
                {"culvert_record", true},
                {"weir", {{"coefficient", 2.6}, {"crest", {{0, 112.0}, {40, 112.0}}}}},
                {"culverts", {box}}};
}

// Inflow into pond A (hours, cfs) and its volume up to time t (ft3).
json pond_a_inflow() { return {{0, 0}, {0.5, 600}, {2, 600}, {2.5, 0}, {14, 0}}; }
double inflow_volume(double t) {
    const auto ramp = [](double x) { return std::clamp(x, 0.0, 0.5); };
    const double up = 600.0 * 3600.0 * (ramp(t) * ramp(t) / 1.0), full = 600.0 * 3600.0 * std::clamp(t - 0.5, 0.0, 1.5);
    const double down_t = ramp(t - 2.0), down = 600.0 * 3600.0 * (down_t - down_t * down_t);
    return up + full + down;
}

json ponds_plan(const json& connection) {
    return json{{"units", "us"},
                {"stem", "ponds"},
                {"rivers", side_river(100.0)},
                {"storage_areas", {pond("A", area_a, z0), pond("B", area_b, z0)}},
                {"structures", {connection}},
                {"lateral_inflows", {{{"storage_area", "A"}, {"series", pond_a_inflow()}}}},
                {"simulation",
                 {{"start", "01JAN2001,0000"},
                  {"end", "01JAN2001,1400"},
                  {"interval", "2MIN"},
                  {"tolerance_storage", 0.00001},
                  {"tolerance_wsel", 0.00001},
                  {"max_iterations", 30}}}};
}

// Full-barrel outlet-control flow of the three barrels for a head h (cfs).
double full_barrel_flow(double h) {
    const double a = rise * rise, r = a / (4 * rise), g2 = 2 * g_us;
    const double k = ke + kx + g2 * n_barrel * n_barrel * length / (1.486 * 1.486 * std::pow(r, 4.0 / 3.0));
    return barrels * a * std::sqrt(g2 * h / k);
}

// The interior boundary of the culvert connection (node type 9).
int32_t connection_ibc() {
    for (int32_t k = 1; k <= mod_ibc::nibc; ++k)
        if (varo_ibc::ibc_con(k).node_type == 9) return k;
    return 0;
}

struct step_values {
    double t;           // time at the step's end (hours)
    double za, zb;      // storage-area levels at the step's end (ft)
    double hw, tw, q;   // the connection's stages and flow (ft, cfs)
};

TEST(ValidationCulvertConnection, FullBarrelsCarryAnInflowOnToTheSecondPond) {
    std::vector<step_values> steps;
    int32_t ibc = 0;
    test::TempDir dir;
    const RunResult r = run_with_steps(dir, ponds_plan(culvert_connection()), [&] {
        if (!ibc) ibc = connection_ibc();
        const ibc_qvx& c = mod_qvx_best::ibc_qvx_a(ibc);
        steps.push_back({mod_ccomp::t, mod_storage::zsa_d_a(1), mod_storage::zsa_d_a(2), c.stage_hw, c.stage_tw, c.flow});
    });
    ASSERT_EQ(r.status, 0) << tail_of(r.text);
    ASSERT_GT(ibc, 0) << "no culvert connection read";
    ASSERT_GT(steps.size(), 300u);

    double worst_q = 0.0, worst_volume = 0.0;
    int checked = 0;
    const double v0 = (area_a + area_b) * (z0 - bottom) * test::validation::sqft_per_acre;
    for (const step_values& s : steps) {
        const double v = (area_a * (s.za - bottom) + area_b * (s.zb - bottom)) * test::validation::sqft_per_acre;
        if (s.t > 2.5) worst_volume = std::max(worst_volume, std::fabs(v - v0 - inflow_volume(s.t)) / (v0 + inflow_volume(s.t)));
        if (s.hw - s.tw < 0.5) continue;
        ++checked;
        worst_q = std::max(worst_q, std::fabs(s.q - full_barrel_flow(s.hw - s.tw)) / full_barrel_flow(s.hw - s.tw));
    }
    EXPECT_GT(checked, 50);
    EXPECT_LT(worst_q, 0.01) << "flow against the full-barrel closed form (relative, max over the steps)";
    EXPECT_LT(worst_volume, 1e-4) << "volume error (relative, max over the steps)";
    const double z_end = z0 + inflow_volume(14.0) / ((area_a + area_b) * test::validation::sqft_per_acre);
    EXPECT_ABS(steps.back().za, z_end, 0.02);
    EXPECT_ABS(steps.back().zb, z_end, 0.02);
}

// Pond A starts at 100 ft and pond B at 95 ft, no inflow: the barrels drain A into B until the
// two levels meet at the volume-weighted level z_end = (50 x 100 + 30 x 95) / 80 = 98.125 ft,
// below A's starting level (the flow of a connection stops at its higher pond's bottom, 85 ft,
// not at its starting level: before, A kept its 100 ft and nothing passed). Norms: both final
// levels within 0.02 ft of z_end after 12 hours; volume conserved within 0.01 % (max over the
// steps).
TEST(ValidationCulvertConnection, HigherPondDrainsBelowItsStartingLevel) {
    json plan = ponds_plan(culvert_connection());
    plan["storage_areas"] = {pond("A", area_a, 100.0), pond("B", area_b, 95.0)};
    plan.erase("lateral_inflows");
    plan["simulation"]["end"] = "01JAN2001,1200";
    std::vector<std::pair<double, double>> levels;
    test::TempDir dir;
    const RunResult r = run_with_steps(dir, plan, [&] { levels.emplace_back(mod_storage::zsa_d_a(1), mod_storage::zsa_d_a(2)); });
    ASSERT_EQ(r.status, 0) << tail_of(r.text);
    ASSERT_GT(levels.size(), 300u);
    const double v0 = area_a * (100.0 - bottom) + area_b * (95.0 - bottom);  // acre-ft
    double worst_volume = 0.0;
    for (const auto& [za, zb] : levels)
        worst_volume = std::max(worst_volume, std::fabs(area_a * (za - bottom) + area_b * (zb - bottom) - v0) / v0);
    EXPECT_LT(worst_volume, 1e-4) << "volume error (relative, max over the steps)";
    const double z_end = (area_a * 100.0 + area_b * 95.0) / (area_a + area_b);
    EXPECT_ABS(levels.back().first, z_end, 0.02);
    EXPECT_ABS(levels.back().second, z_end, 0.02);
}

// The steady profile of the same plan with pond A held at 100 ft and pond B at 95 ft: the
// storage-connection pass computes the connection at those levels. Norm: its flow against the
// full-barrel closed form for the 5 ft head, relative; threshold 1 %.
TEST(ValidationCulvertConnection, SteadyProfileFollowsTheFullBarrel) {
    json plan = ponds_plan(culvert_connection());
    plan["storage_areas"] = {pond("A", area_a, 100.0), pond("B", area_b, 95.0)};
    plan.erase("lateral_inflows");
    test::TempDir dir;
    {
        steady_test::run_plan(plan, dir, [](job_c& jc) {
            jc.is_unsteady = false;
            jc.is_steady = true;
        });
    }
    int32_t ns = 0;
    for (int32_t n = 1; n <= mod_data::node_a.ubound(); ++n)
        if (mod_data::node_a(n).node_type == 9) ns = n;
    ASSERT_GT(ns, 0);
    const int32_t e = mod_data::cuv_i_a(mod_data::node_a(ns).type_pt).sc.nsp;
    ASSERT_GE(e, 1);
    const double q = mod_spec::spec_a(e).q;
    EXPECT_NEAR(q, full_barrel_flow(5.0), 0.01 * full_barrel_flow(5.0)) << "steady connection flow (cfs)";
}

// Bad culvert data of the connection: a barrel whose length field is blank in the geometry
// file (the plan built, then its field cleared before the run) ends the run whole, in a child
// process, with the engine's message lines and a non-zero exit status (not a signal); a
// barrel no longer than the drop between its inverts is met by the engine already while the
// builder computes the connection's rating curves, and the builder refuses the plan with the
// engine's lines.
TEST(ValidationCulvertConnection, BadBarrelsEndWithTheEnginesMessage) {
    const std::vector<std::string> lines{"the barrel length is not greater than the drop between its inverts",
                                         "The computation cannot continue."};
    {
        SCOPED_TRACE("blank length in the geometry file");
        test::TempDir dir;
        const auto r = test::validation::run_child(dir, ponds_plan(culvert_connection()), [&](std::ostream&) {
            // The geometry file: the culvert group's line of reals starts with its n value.
            for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
                if (e.path().extension() != ".x01") continue;
                std::ifstream in(e.path());
                std::stringstream text;
                for (std::string l; std::getline(in, l);) {
                    if (l.rfind("   0.013     0.5", 0) == 0) l.replace(40, 8, std::string(8, ' '));  // the length
                    text << l << "\n";
                }
                in.close();
                std::ofstream(e.path()) << text.str();
            }
        });
        EXPECT_GT(r.status, 0) << "a non-zero exit, not a signal";
        test::validation::expect_lines(r.text, lines);
    }
    {
        SCOPED_TRACE("barrel no longer than its drop");
        json c = culvert_connection();
        c["culverts"][0]["length"] = 0.5;
        c["culverts"][0]["inverts"] = {90.5, 90.0};
        test::TempDir dir;
        try {
            test::validation::run_plan_in(dir, ponds_plan(c));
            ADD_FAILURE() << "accepted";
        } catch (const std::runtime_error& e) {
            test::validation::expect_lines(e.what(), lines);
        }
    }
}

}  // namespace
}  // namespace wep
