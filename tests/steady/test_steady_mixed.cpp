// Mixed-regime steady profiles: a steep reach running into a mild one forms a
// hydraulic jump where the specific forces of the supercritical and the subcritical
// profile are equal. Truth: an independent gradually-varied-flow integration of both
// branches (fourth-order Runge-Kutta of dy/dx = (S0 - Sf)/(1 - F^2) in double
// precision) and the specific force Q^2/(gA) + A*ybar of a rectangle.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "hydraulics/steady_mixed_section.h"
#include "steady_test_plans.h"

using namespace wep;
using namespace wep::steady_test;

namespace {

constexpr double g_us = 32.174;
constexpr double kn_us = 1.486;

struct Rect {
    double b, n, q;
    double area(double y) const { return b * y; }
    double conv(double y) const { return kn_us / n * area(y) * std::pow(area(y) / (b + 2 * y), 2.0 / 3.0); }
    double sf(double y) const { return (q / conv(y)) * (q / conv(y)); }
    double fr2(double y) const { return q * q * b / (g_us * std::pow(area(y), 3)); }
    double force(double y) const { return q * q / (g_us * area(y)) + b * y * y / 2; }
    double yc() const { return std::cbrt(q * q / (g_us * b * b)); }
    double yn(double s) const {
        double lo = 1e-3, hi = 100;
        for (int i = 0; i < 200; ++i) {
            const double m = 0.5 * (lo + hi);
            (conv(m) * std::sqrt(s) > q ? hi : lo) = m;
        }
        return 0.5 * (lo + hi);
    }
};

// Depth after integrating dy/dx = sign * (S0 - Sf)/(1 - F^2) over len with 400 RK4
// substeps; a subcritical branch stops at critical depth (no solution beyond it).
double gvf(const Rect& c, double y, double s0, double len, double sign, bool is_sub) {
    const auto f = [&](double yy) { return sign * (s0 - c.sf(yy)) / (1 - c.fr2(yy)); };
    const int sub = 400;
    const double h = len / sub;
    for (int i = 0; i < sub; ++i) {
        if (is_sub && y <= c.yc() * 1.0005) return c.yc();
        const double k1 = f(y), k2 = f(y + 0.5 * h * k1), k3 = f(y + 0.5 * h * k2), k4 = f(y + h * k3);
        y += h / 6 * (k1 + 2 * k2 + 2 * k3 + k4);
    }
    return is_sub ? std::max(y, c.yc()) : std::min(y, c.yc());
}

}  // namespace

// A steep reach (S = 0.04) runs into a mild one (S = 0.0008), 25 ft sections, 1000 cfs
// in a 50 ft rectangle with n = 0.012; the supercritical flow enters at 0.6 critical
// depth, the mild end is at normal depth. The jump of the profile lies within one
// section of the crossing of the independent specific forces, and both branches agree
// with the independent integration within 1% of depth (largest relative error).
TEST(SteadyMixed, JumpWhereTheSpecificForcesOfBothBranchesMeet) {
    const Rect c{50, 0.012, 1000};
    const double s_steep = 0.04, s_mild = 0.0008, dx = 25, inv_us = 200;
    const int n_steep = 20, nxs = 121;  // sections 0..20 on the steep part, the break at section 20
    std::vector<double> inv(nxs);
    for (int i = 0; i < nxs; ++i)
        inv[i] = i <= n_steep ? inv_us - s_steep * dx * i : inv[n_steep] - s_mild * dx * (i - n_steep);
    json xs = json::array();
    for (int i = 0; i < nxs; ++i) xs.push_back(rect_xs(20000 - dx * i, c.b, 30, inv[i], c.n, i + 1 < nxs ? dx : 0.0));
    const double y_in = 0.6 * c.yc();
    test::TempDir dir;
    run_plan(plan_json(json::array({{{"name", "Chute"},
                                     {"reaches", json::array({reach_json("Main", c.q, stage_end(inv_us + y_in),
                                                                         normal_end(s_mild), xs)})}}})),
             dir, [](job_c& jc) { jc.is_mixflow = true; });

    // independent branches, section by section
    const auto slope = [&](int i) { return (inv[i] - inv[i + 1]) / dx; };
    std::vector<double> y_sup(nxs), y_sub(nxs);
    y_sup[0] = y_in;
    for (int i = 0; i + 1 < nxs; ++i) y_sup[i + 1] = gvf(c, y_sup[i], slope(i), dx, 1.0, false);
    y_sub[nxs - 1] = c.yn(s_mild);
    for (int i = nxs - 1; i > 0; --i) y_sub[i - 1] = gvf(c, y_sub[i], slope(i - 1), dx, -1.0, true);
    int jump_truth = -1;
    for (int i = 0; i < nxs && jump_truth < 0; ++i)
        if (c.force(y_sup[i]) <= c.force(y_sub[i])) jump_truth = i;
    ASSERT_GT(jump_truth, n_steep + 2) << "the fixture puts the jump on the mild part";

    const std::vector<int32_t> nodes = xs_nodes(1);
    ASSERT_EQ(static_cast<int>(nodes.size()), nxs);
    int jump = -1;
    for (int i = 0; i < nxs && jump < 0; ++i)
        if (mix_at(nodes[i]).is_sub_result) jump = i;
    EXPECT_LE(std::abs(jump - jump_truth), 1) << "profile jump at section " << jump << ", truth " << jump_truth;

    double worst_sup = 0, worst_sub = 0;
    for (int i = 0; i < nxs; ++i) {
        const wsprof& m = mix_at(nodes[i]);
        const double z0 = invert_at(nodes[i]);
        if (i < std::min(jump, jump_truth)) {
            ASSERT_LT(m.wsel_sup, 1e38f) << "section " << i;
            EXPECT_FALSE(m.is_sub_result) << "section " << i;
            EXPECT_EQ(m.wsel, m.wsel_sup);
            worst_sup = std::max(worst_sup, std::fabs(m.wsel_sup - z0 - y_sup[i]) / y_sup[i]);
        }
        if (i >= std::max(jump, jump_truth)) {
            EXPECT_TRUE(m.is_sub_result) << "section " << i;
            EXPECT_EQ(m.wsel, m.wsel_sub);
        }
        if (y_sub[i] > 1.02 * c.yc()) worst_sub = std::max(worst_sub, std::fabs(m.wsel_sub - z0 - y_sub[i]) / y_sub[i]);
    }
    EXPECT_LT(worst_sup, 0.01);
    EXPECT_LT(worst_sub, 0.01);
    // on either side of the jump the controlling branch has the larger specific force
    const wsprof& before = mix_at(nodes[jump - 1]);
    const wsprof& after = mix_at(nodes[jump]);
    EXPECT_GT(before.sf_sup, before.sf_sub);
    EXPECT_GE(after.sf_sub, after.sf_sup);
}

// The regime choice at one section (table of cases): the larger specific force
// controls; on equal forces the subcritical answer controls unless it was critical
// depth; with both answers critical the supercritical computation stays as it was.
TEST(SteadyMixed, RegimeChoiceAtASection) {
    struct Case {
        const char* name;
        float sf_sub, sf_sup;
        bool crit_sub, crit_sup, active_before;
        bool sub_controls, active_after;
    };
    const Case cases[] = {
        {"supercritical force larger", 100, 120, false, false, false, false, true},
        {"subcritical force larger", 120, 100, false, false, true, true, false},
        {"equal forces, subcritical not critical", 100, 100, false, false, true, true, false},
        {"equal forces, subcritical critical, supercritical not", 100, 100, true, false, false, false, true},
        {"both critical, active stays on", 100, 100, true, true, true, true, true},
        {"both critical, inactive stays off", 100, 100, true, true, false, true, false},
    };
    auto o = std::make_unique<xs_o>();
    job_c jc;
    jc.is_mixflow = true;
    jc.is_subcritical = false;
    jc.npr = 2;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Array1<wsprof> mix;
        mix.allocate(1, 2);
        mix(1).is_sup_control = k.active_before;
        wsprof& m = mix(2);
        m.wsel = m.wsel_sub = 105.0f;
        m.sf_sub = k.sf_sub;
        m.is_crit_sub = k.crit_sub;
        m.is_crit_sup = k.crit_sup;
        m.is_sub_result = true;
        o->hp.wsel = 103.0f;
        o->sf_mom(1) = k.sf_sup;
        mix_chck(jc, 2, *o, mix);
        EXPECT_EQ(m.is_sub_result, k.sub_controls);
        EXPECT_EQ(mix(1).is_sup_control, k.active_after);
        EXPECT_EQ(m.wsel, k.sub_controls ? 105.0f : 103.0f);
        EXPECT_EQ(m.wsel_sup, 103.0f);
        EXPECT_EQ(m.sf_sup, k.sf_sup);
    }
}

// Two steep reaches join into a steep reach (S = 0.04 everywhere, critical depth at
// the upstream ends): the supercritical computation crosses the junction, and the
// lower reach runs supercritical down to Manning's supercritical normal depth
// (within 1% at its last sections).
TEST(SteadyMixed, SupercriticalFlowCrossesAJunction) {
    const double s0 = 0.04, dx = 50, n = 0.012;
    const Rect up{30, n, 300}, low{40, n, 600};
    test::TempDir dir;
    const double inv_j = 100;  // invert at the junction
    const auto steep = [&](int nxs, double inv_us, double w, double station) {
        json xs = json::array();
        for (int i = 0; i < nxs; ++i) xs.push_back(rect_xs(station - dx * i, w, 20, inv_us - s0 * dx * i, n, i + 1 < nxs ? dx : 0.0));
        return xs;
    };
    json d = plan_json(json::array(
        {{{"name", "A"},
          {"reaches", json::array({reach_json("A1", up.q, flow_end(up.q), junction_end("J"),
                                              steep(11, inv_j + 10 * dx * s0 + 10 * s0, up.b, 9000))})}},
         {{"name", "B"},
          {"reaches", json::array({reach_json("B1", up.q, flow_end(up.q), junction_end("J"),
                                              steep(11, inv_j + 10 * dx * s0 + 10 * s0, up.b, 9000))})}},
         {{"name", "C"},
          {"reaches", json::array({reach_json("C1", low.q, junction_end("J"), normal_end(s0), steep(41, inv_j, low.b, 5000))})}}}));
    d["junctions"] = json::array({{{"name", "J"}, {"length", 10}}});
    run_plan(d, dir, [](job_c& jc) { jc.is_mixflow = true; });
    const std::vector<int32_t> nodes = xs_nodes(reach_named("C", "C1"));
    ASSERT_EQ(nodes.size(), 41u);
    const double yn = low.yn(s0);
    ASSERT_LT(yn, low.yc());
    // from the first section below the junction on, the supercritical answer controls
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        const wsprof& m = mix_at(nodes[i]);
        EXPECT_FALSE(m.is_sub_result) << "section " << i;
        EXPECT_LT(m.wsel_sup - invert_at(nodes[i]), low.yc()) << "section " << i;
    }
    for (std::size_t i = 30; i < nodes.size(); ++i)
        EXPECT_REL(ws_at(nodes[i]) - invert_at(nodes[i]), yn, 0.01) << "section " << i;
}
