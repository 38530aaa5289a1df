// Bridges in a whole steady profile built by the plan builder: a reach of 50 ft wide
// rectangular sections with a bridge between two of them, computed by the structure-node
// dispatcher. Truth: closed-form bridge hydraulics evaluated here from the profile on
// either side of the bridge (section 1 just upstream, section 4 just downstream):
//   low flow     the Yarnell pier drop, from section 4's depth and velocity
//   momentum     a frictionless, level, prismatic bridge without piers keeps the specific
//                force Q^2/(g A) + A ybar of section 4 at section 1
//   high flow    the orifice equation (both faces submerged), the sluice-gate equation
//                (downstream face free) and the orifice plus a free weir over the deck
//   energy       low flow by the energy method: a standard step done here from section 4
//                through the two bridge sections (the outside sections with the piers) to
//                section 1, friction by the average conveyance of each step and the
//                contraction or expansion loss on the change of velocity head
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "bridge_high_flow_forms.h"
#include "steady/steady_test_plans.h"
#include "structures/structure_node_open.h"

namespace wep {
namespace {

using steady_test::json;

using test::bridge_forms::g;
using test::bridge_forms::sides;
using test::bridge_forms::width;

// Coefficients the plan builder writes for every bridge.
constexpr double k_yarnell = 0.9, c_orifice = 0.8, c_sluice = 0.5;

struct bridge_case {
    double q;            // flow (cfs)
    double invert;       // bed of every section (level reach, ft)
    double n;            // Manning's n
    double stage_ds;     // downstream boundary stage (ft)
    double low_chord;    // deck underside (ft)
    double crest;        // top of road (ft)
    double weir_c;       // deck weir coefficient
    double pier;         // width of one pier at mid-channel (0: none)
    int method;          // low-flow method asked for
    double c_contr = 0;  // contraction and expansion coefficients of every section
    double c_exp = 0;
};

json bridge_plan(const bridge_case& c) {
    json plan = test::bridge_forms::bridge_plan(c.q, c.n, c.invert, c.stage_ds, c.c_contr, c.c_exp, c.weir_c, c.crest,
                                                c.low_chord);
    json& s = plan["structures"][0];
    s["low_flow_method"] = c.method;
    if (c.pier > 0)
        s["piers"] = {{{"centerline", width / 2}, {"widths", {{c.pier, c.invert - 5}, {c.pier, c.low_chord + 1}}}}};
    return plan;
}

// Runs the case as a steady profile and returns the values on either side of the bridge.
sides run_case(const bridge_case& c) { return test::bridge_forms::run_steady(bridge_plan(c)); }

using test::bridge_forms::vhead;

// Yarnell: drop = 2K (K + 10 w - 0.6)(a + 15 a^4) V4^2 / 2g, w = V4^2/2g / y4 and a the
// pier share of the flow area at section 4's water surface. Norm: |computed drop - drop|
// relative to the drop; threshold 1 %.
TEST(BridgeSteady, LowFlowDropFollowsYarnell) {
    const bridge_case c{1500, 100, 0.03, 105, 120, 124, 2.6, 3.0, 2};
    const sides s = run_case(c);
    const double y4 = s.ws4 - c.invert;
    ASSERT_GT(y4, 0.0);
    const double hv = vhead(c.q, width * y4), v2g = hv;
    const double omega = hv / y4, alpha = c.pier / width;
    const double drop = 2 * k_yarnell * (k_yarnell + 10 * omega - 0.6) * (alpha + 15 * std::pow(alpha, 4)) * v2g;
    EXPECT_NEAR(s.ws1 - s.ws4, drop, 0.01 * drop) << "ws1 " << s.ws1 << " ws4 " << s.ws4;
}

// Momentum through a level, prismatic, nearly frictionless bridge without piers: the
// specific force per unit weight Q^2/(g b y) + b y^2/2 of section 1 equals that of
// section 4. Norm: relative difference of the two; threshold 0.1 % (the friction of
// n = 0.001 over the reach lengths is below 0.02 %).
TEST(BridgeSteady, FrictionlessPrismaticBridgeKeepsSpecificForce) {
    const bridge_case c{1500, 100, 0.001, 105, 120, 124, 2.6, 0.0, 6};
    const sides s = run_case(c);
    auto sf = [&](double ws) {
        const double y = ws - c.invert;
        return c.q * c.q / (g * width * y) + width * y * y / 2;
    };
    ASSERT_GT(s.ws4, c.invert);
    EXPECT_NEAR(sf(s.ws1), sf(s.ws4), 1e-3 * sf(s.ws4)) << "ws1 " << s.ws1 << " ws4 " << s.ws4;
}

// High flow. Norm: relative error of the flow the closed forms give at the computed
// section 1 and 4 values against the run's flow; threshold 2 %.
//   orifice  Q = C A sqrt(2g (E1 - WS4)), A the full opening under the deck
//   sluice   Q = Cd A sqrt(2g (Y1 - Z/2 + V1^2/2g)), Y1 depth at section 1, Z opening height
//   weir     what the orifice leaves, against Cw L (E1 - crest)^1.5 of the free deck weir
//            (threshold 2 % of the weir flow)
TEST(BridgeSteady, HighFlowFollowsOrificeSluiceAndWeir) {
    const double lc = 105, z = lc - 100, area = width * z;
    {
        SCOPED_TRACE("orifice");
        const bridge_case c{2500, 100, 0.03, 106, lc, 112, 2.6, 0.0, 0};
        const sides s = run_case(c);
        ASSERT_GT(s.eg1, s.ws4);
        const double q = c_orifice * area * std::sqrt(2 * g * (s.eg1 - s.ws4));
        EXPECT_NEAR(q, c.q, 0.02 * c.q) << "eg1 " << s.eg1 << " ws4 " << s.ws4;
    }
    {
        SCOPED_TRACE("sluice");
        const bridge_case c{2500, 100, 0.03, 104.6, lc, 112, 2.6, 0.0, 0};
        const sides s = run_case(c);
        const double y1 = s.ws1 - 100;
        ASSERT_GT(y1, z / 2);
        const double q = c_sluice * area * std::sqrt(2 * g * (y1 - z / 2 + vhead(c.q, width * y1)));
        EXPECT_NEAR(q, c.q, 0.02 * c.q) << "ws1 " << s.ws1 << " ws4 " << s.ws4;
    }
    {
        SCOPED_TRACE("orifice and weir");
        const double crest = 108, cw = 2.6;
        const bridge_case c{4500, 100, 0.03, 106, lc, crest, cw, 0.0, 0};
        const sides s = run_case(c);
        test::bridge_forms::expect_orifice_and_weir(c.q, c_orifice, area, cw, width, crest, s.eg1, s.ws4);
    }
}


// Low flow by the energy method, checked against a standard step done here through the four
// sections: 50 ft rectangles (bed 100, n 0.03) with a 10 ft pier at mid-channel inside the
// bridge, so the bridge sections are 40 ft of open width whose wetted perimeter takes the
// pier's two faces; the reach lengths the plan gives the bridge, (200 - 30)/2 = 85 ft from
// each outside section to its face and 30 ft through the bridge. Each step up from the known
// section j to section i: E_i = E_j + L (2Q / (K_i + K_j))^2 + C |hv_i - hv_j|, with
// K = 1.486/n A (A/P)^(2/3), C the contraction coefficient 0.3 where the velocity head grows
// downstream and the expansion coefficient 0.5 where it falls, solved for the subcritical
// depth by bisection. Norm: |WS - WS_step| and |E - E_step| at section 1; threshold 0.01 ft.
TEST(BridgeSteady, EnergyMethodAgainstAStandardStep) {
    bridge_case c{1500, 100, 0.03, 105, 120, 124, 2.6, 10.0, 5};
    c.c_contr = 0.3;
    c.c_exp = 0.5;
    const sides s = run_case(c);
    ASSERT_GT(s.ws4, c.invert);
    struct section {
        double open;  // open width (ft)
        double walls; // vertical faces wetted (the two walls, and the pier's two faces)
    };
    const section outside{width, 2}, inside{width - c.pier, 4};
    auto area = [&](const section& x, double y) { return x.open * y; };
    auto conveyance = [&](const section& x, double y) {
        const double a = area(x, y), p = x.open + x.walls * y;
        return 1.486 / c.n * a * std::pow(a / p, 2.0 / 3.0);
    };
    auto hv = [&](const section& x, double y) { return vhead(c.q, area(x, y)); };
    // Known section j at depth yj; the depth at section i a length l upstream.
    auto step = [&](const section& xj, double yj, const section& xi, double l) {
        const double ej = c.invert + yj + hv(xj, yj);
        auto f = [&](double yi) {
            const double kbar = 0.5 * (conveyance(xi, yi) + conveyance(xj, yj));
            const double dh = hv(xi, yi) - hv(xj, yj);
            const double coef = dh < 0 ? c.c_contr : c.c_exp;
            return (c.invert + yi + hv(xi, yi)) - (ej + l * std::pow(c.q / kbar, 2) + coef * std::fabs(dh));
        };
        const double yc = std::cbrt(std::pow(c.q / xi.open, 2) / g);
        return steady_test::bisect(f, yc * 1.001, 40.0);
    };
    const double y4 = s.ws4 - c.invert;
    const double y3 = step(outside, y4, inside, 85);
    const double y2 = step(inside, y3, inside, 30);
    const double y1 = step(inside, y2, outside, 85);
    EXPECT_NEAR(s.ws1, c.invert + y1, 0.01) << "y4 " << y4 << " y3 " << y3 << " y2 " << y2;
    EXPECT_NEAR(s.eg1, c.invert + y1 + hv(outside, y1), 0.01);
    // The bridge's losses are not negligible next to the threshold.
    EXPECT_GT(s.eg1 - s.eg4, 0.1);
}

}  // namespace
}  // namespace wep
