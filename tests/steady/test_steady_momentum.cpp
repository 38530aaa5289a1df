// Junctions by momentum and the water surface for a specific force. Truths: the
// specific force Q^2/(gA) + b*y^2/2 of a rectangle computed here from the profile's
// water surfaces; the energy method on the same plan; sequent depths of a rectangle.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "steady/steady_momentum.h"
#include "hydraulics/steady_momentum_ws.h"
#include "steady/profile_records.h"
#include "steady_test_plans.h"

using namespace wep;
using namespace wep::steady_test;

namespace {

constexpr double g_us = 32.174;

double force(double b, double q, double y) { return q * q / (g_us * b * y) + b * y * y / 2; }

// Two upstream reaches of width wb join a main reach of width wm at junction J;
// flows qb each; all reaches mild (S = 0.001), main at normal depth downstream.
json combining_plan(double wb, double wm, double qb, double lj, double drop = 0.0) {
    const double s0 = 0.001, dx = 200;
    const double inv_main = 100.0;
    const double inv_branch_end = inv_main + lj * s0 + drop;
    const auto branch = [&](const std::string& river) {
        return json{{"name", river},
                    {"reaches", json::array({reach_json("B", qb, flow_end(qb), junction_end("J"),
                                                        rect_sections(9, dx, s0, inv_branch_end + 8 * dx * s0, wb, 0.03, 9000))})}};
    };
    json main = {{"name", "Main"},
                 {"reaches", json::array({reach_json("M", 2 * qb, junction_end("J"), normal_end(s0),
                                                     rect_sections(9, dx, s0, inv_main, wm, 0.03, 5000))})}};
    json d = plan_json(json::array({branch("Left"), branch("Right"), main}));
    d["junctions"] = json::array({{{"name", "J"}, {"length", lj}}});
    return d;
}

// Momentum switch of junction 1 with friction and weight switches and tolerances.
std::function<void(job_c&)> momentum(bool fric, bool weight, float ws_tol = 0.01f, float mom_tol = 0.001f) {
    return [=](job_c&) {
        junction& jn = mod_data::junction(1);
        jn.is_momentum = true;
        jn.w85 = 1;
        jn.w97 = fric;
        jn.w98 = weight;
        jn.w47 = ws_tol;
        jn.w48 = mom_tol;
    };
}

struct JunctionWs {
    double left, right, main;
};
JunctionWs junction_ws() {
    const int32_t l = reach_named("Left", "B"), r = reach_named("Right", "B"), m = reach_named("Main", "M");
    return {ws_at(xs_nodes(l).back()), ws_at(xs_nodes(r).back()), ws_at(xs_nodes(m).front())};
}

}  // namespace

// Two equal reaches joining at 0 degrees, friction and weight off, widening into the
// main reach (so the upstream energy stays above the junction energy): both upstream
// sections take the same water surface and 2*SF(branch) = SF(main) within the
// momentum tolerance (0.001, plus float rounding).
TEST(SteadyMomentum, EqualBranchesBalanceTheMainSpecificForce) {
    const double wb = 20, wm = 50, qb = 400;
    test::TempDir dir;
    run_plan(combining_plan(wb, wm, qb, 20), dir, momentum(false, false));
    EXPECT_FALSE(mod_steady::junction_a(1).is_use_energy);
    const JunctionWs ws = junction_ws();
    const int32_t l = reach_named("Left", "B"), m = reach_named("Main", "M");
    const double yb = ws.left - invert_at(xs_nodes(l).back());
    const double ym = ws.main - invert_at(xs_nodes(m).front());
    EXPECT_FLOAT_EQ(ws.left, ws.right);
    EXPECT_FLOAT_EQ(ws.left, mod_data::junction(1).wsel_sup_a(1));  // the slot of the solution
    EXPECT_LT(std::fabs(2 * force(wb, qb, yb) / force(wm, 2 * qb, ym) - 1), 0.0011)
        << "branch depth " << yb << ", main depth " << ym;
    EXPECT_GT(yb, std::cbrt(qb * qb / (g_us * wb * wb)));  // on the subcritical branch
}

// A gentle junction (low velocities, short junction length, friction and weight on):
// the momentum and the energy method agree within 0.05 ft at the upstream sections.
TEST(SteadyMomentum, EnergyAndMomentumAgreeOnAGentleJunction) {
    const double wb = 40, wm = 60, qb = 300;
    JunctionWs energy, mom;
    {
        test::TempDir dir;
        run_plan(combining_plan(wb, wm, qb, 30), dir);
        energy = junction_ws();
    }
    {
        test::TempDir dir;
        run_plan(combining_plan(wb, wm, qb, 30), dir, momentum(true, true));
        EXPECT_FALSE(mod_steady::junction_a(1).is_use_energy);
        mom = junction_ws();
    }
    EXPECT_ABS(mom.left, energy.left, 0.05);
    EXPECT_ABS(mom.right, energy.right, 0.05);
    EXPECT_ABS(mom.main, energy.main, 1e-4);  // the main reach does not depend on the junction
}

// Branches entering 3 ft above the main reach with the weight term on: even at
// critical depth in the branches the balance exceeds the main's specific force, so
// momentum has no subcritical solution; the junction falls back to the energy method
// and the profile equals the energy method's.
TEST(SteadyMomentum, NoSolutionInTheRegimeFallsBackToEnergy) {
    const double wb = 30, wm = 40, qb = 300, drop = 3.0;
    JunctionWs energy, mom;
    {
        test::TempDir dir;
        run_plan(combining_plan(wb, wm, qb, 20, drop), dir);
        energy = junction_ws();
    }
    {
        test::TempDir dir;
        run_plan(combining_plan(wb, wm, qb, 20, drop), dir, momentum(false, true));
        EXPECT_TRUE(mod_steady::junction_a(1).is_use_energy);
        mom = junction_ws();
    }
    EXPECT_FLOAT_EQ(mom.left, energy.left);
    EXPECT_FLOAT_EQ(mom.right, energy.right);
}

// ws_fr_m on a rectangle 50 ft wide at 1000 cfs: the water surfaces of both branches
// for the specific force of a known depth are that depth and its sequent depth
// (y2 = y1/2 (sqrt(1 + 8 F1^2) - 1)); a target below the critical force gives the
// critical water surface, not converged.
TEST(SteadyMomentum, WaterSurfaceForASpecificForceGivesSequentDepths) {
    const double b = 50, q = 1000, inv = 100;
    test::TempDir dir;
    run_plan(plan_json(json::array({{{"name", "R"},
                                     {"reaches", json::array({reach_json("A", q, flow_end(q), normal_end(0.001),
                                                                         rect_sections(3, 100, 0.001, inv, b, 0.03, 1000))})}}})),
             dir);
    const int32_t node = xs_nodes(1).front();
    const double z0 = invert_at(node);
    job_c jc = mod_data::job_c_sav;
    step_recs s;
    load_section(node, s);
    const double y1 = 1.2;
    const double fr1 = q / (b * y1) / std::sqrt(g_us * y1);
    const double y2 = y1 / 2 * (std::sqrt(1 + 8 * fr1 * fr1) - 1);
    const float target = static_cast<float>(force(b, q, y1));
    const ws_fr_m_result sub = ws_fr_m(jc, q, target, static_cast<float>(z0 + 3), 0.001f, 0.0001f, true, s);
    EXPECT_TRUE(sub.converged);
    EXPECT_ABS(sub.wsel - z0, y2, 0.01);
    const ws_fr_m_result sup = ws_fr_m(jc, q, target, static_cast<float>(z0 + 2), 0.0005f, 0.0001f, false, s);
    EXPECT_TRUE(sup.converged);
    EXPECT_ABS(sup.wsel - z0, y1, 0.01);
    const double yc = std::cbrt(q * q / (g_us * b * b));
    const ws_fr_m_result low = ws_fr_m(jc, q, static_cast<float>(0.9 * force(b, q, yc)), static_cast<float>(z0 + 3),
                                       0.001f, 0.0001f, true, s);
    EXPECT_FALSE(low.converged);
    EXPECT_ABS(low.wsel - z0, yc, 0.02);
}
