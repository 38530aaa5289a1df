// A bridge in high flow in a whole steady profile built by the plan builder, with the
// high-flow method and the coefficients chosen by the plan's keys: a reach of 50 ft wide
// rectangular sections (bed 100 ft, level) with a bridge between two of them whose deck
// underside is at 105 ft, computed by the structure-node dispatcher. Truth: the closed form
// of the chosen method evaluated here from the profile on either side of the bridge
// (section 1 just upstream, section 4 just downstream), with the coefficients the plan gives:
//   pressure and weir   the orifice equation (both faces submerged), the sluice-gate
//                       equation (downstream face free, the coefficient given or from the
//                       sluice curve of depth over opening height) and the orifice plus a
//                       free weir over the deck
//   energy              the energy balance from section 4 through the two full bridge
//                       sections (the opening under the deck, 250 ft2) to section 1: the
//                       expansion loss on the fall of velocity head out of the bridge and the
//                       contraction loss on its rise into it (friction negligible at n = 0.001)
// The record the engine reads is checked field by field against the keys too.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>

#include "bridge_high_flow_forms.h"
#include "steady/steady_test_plans.h"
#include "state/mod_data.h"
#include "structures/structure_node_open.h"

namespace wep {
namespace {

using steady_test::json;

using test::bridge_forms::g;
using test::bridge_forms::width;
constexpr double bed = 100;      // bed of every section (ft)
constexpr double low_chord = 105;
constexpr double area = width * (low_chord - bed);  // full opening (ft2)

struct high_flow_case {
    double q;          // flow (cfs)
    double stage_ds;   // downstream boundary stage (ft)
    double crest;      // top of road (ft)
    double weir_c;     // deck weir coefficient
    double n;          // Manning's n of every section
    json keys;         // the bridge's high-flow keys
    double c_contr = 0, c_exp = 0;  // contraction and expansion coefficients of every section
};

json plan_of(const high_flow_case& c) {
    json plan =
        test::bridge_forms::bridge_plan(c.q, c.n, bed, c.stage_ds, c.c_contr, c.c_exp, c.weir_c, c.crest, low_chord);
    plan["structures"][0].update(c.keys);
    return plan;
}

struct sides : test::bridge_forms::sides {
    br_i record;  // the bridge record the engine read
};

sides run_case(const high_flow_case& c) {
    sides s;
    static_cast<test::bridge_forms::sides&>(s) = test::bridge_forms::run_steady(plan_of(c));
    if (mod_data::br_i_a.size() >= 1) s.record = mod_data::br_i_a(1);
    return s;
}

using test::bridge_forms::vhead;

// The sluice coefficient of the engine's curve of Y/Z (linear between its points; 0.27 up
// to 1.05, 0.5 from 1.7).
double sluice_curve(double yz) {
    static const std::array<double, 13> x{1.0, 1.024, 1.058, 1.078, 1.1, 1.128, 1.163, 1.2, 1.245, 1.3, 1.4, 1.5, 1.7};
    static const std::array<double, 13> cd{0.1, 0.2, 0.3, 0.338, 0.37, 0.4, 0.425, 0.443, 0.46, 0.474, 0.485, 0.494, 0.5};
    if (yz <= 1.05) return 0.27;
    if (yz >= 1.7) return 0.5;
    std::size_t k = 1;
    while (x[k] < yz) ++k;
    return cd[k - 1] + (cd[k] - cd[k - 1]) * (yz - x[k - 1]) / (x[k] - x[k - 1]);
}

// The keys reach the bridge record the engine reads: header (method number, pressure
// elevation, orifice and sluice coefficients, sluice-curve switch, tolerances), method line
// (high-flow switch, pressure-test share) (truth: the values given, in 8-column fields).
TEST(BridgeHighFlow, KeysReachTheBridgeRecord) {
    const json keys{{"high_flow_method", "energy"}, {"orifice_coefficient", 0.65}, {"sluice_coefficient", 0.42},
                    {"sluice_curve", true},        {"pressure_elevation", 104.5}, {"pressure_head_share", 0.4},
                    {"tolerance", 0.02},            {"flow_tolerance", 0.0005},   {"low_flow_method", 5}};
    const sides s = run_case({2500, 106, 112, 2.6, 0.03, keys});
    const br_i& b = s.record;
    EXPECT_EQ(b.hdr_i1, 5);
    EXPECT_FLOAT_EQ(b.hdr_r1, 104.5f);
    EXPECT_FLOAT_EQ(b.hdr_r2, 0.65f);
    EXPECT_FLOAT_EQ(b.hdr_r3, 0.42f);
    EXPECT_TRUE(b.hdr_l2);
    EXPECT_FLOAT_EQ(b.hdr_r4, 0.02f);
    EXPECT_FLOAT_EQ(b.hdr_r5, 0.0005f);
    EXPECT_TRUE(b.method_l4);
    EXPECT_FLOAT_EQ(b.method_r, 0.4f);
    // The defaults: pressure and weir flow, the coefficients of the key table.
    const sides d = run_case({2500, 106, 112, 2.6, 0.03, json::object()});
    EXPECT_FALSE(d.record.method_l4);
    EXPECT_FALSE(d.record.hdr_l2);
    EXPECT_FLOAT_EQ(d.record.hdr_r1, 105.0f);
    EXPECT_FLOAT_EQ(d.record.hdr_r2, 0.8f);
    EXPECT_FLOAT_EQ(d.record.hdr_r3, 0.5f);
    EXPECT_FLOAT_EQ(d.record.method_r, 1.0f);
}

// Pressure and weir flow with the coefficients the plan gives. Norm: relative error of the
// flow the closed form gives at the computed section 1 and 4 values against the run's flow
// (the weir flow against what the orifice leaves); threshold 2 %.
//   orifice  Q = Co A sqrt(2g (E1 - WS4))
//   sluice   Q = Cs A sqrt(2g (Y1 - Z/2 + V1^2/2g)), Y1 depth at section 1, Z opening height;
//            Cs given, or from the sluice curve at Y1/Z
//   weir     Q - Co A sqrt(2g (E1 - WS4)) against Cw L (E1 - crest)^1.5
TEST(BridgeHighFlow, PressureAndWeirFollowTheGivenCoefficients) {
    const double z = low_chord - bed, co = 0.65, cs = 0.42;
    const json keys{{"high_flow_method", "pressure_weir"}, {"orifice_coefficient", co}, {"sluice_coefficient", cs}};
    {
        SCOPED_TRACE("orifice");
        const high_flow_case c{2500, 106.5, 114, 2.6, 0.03, keys};
        const sides s = run_case(c);
        ASSERT_GT(s.eg1, s.ws4);
        const double q = co * area * std::sqrt(2 * g * (s.eg1 - s.ws4));
        EXPECT_NEAR(q, c.q, 0.02 * c.q) << "eg1 " << s.eg1 << " ws4 " << s.ws4;
    }
    for (bool curve : {false, true}) {
        SCOPED_TRACE(curve ? "sluice curve" : "sluice coefficient");
        json k = keys;
        k["sluice_curve"] = curve;
        const high_flow_case c{2000, 104.6, 116, 2.6, 0.03, k};
        const sides s = run_case(c);
        const double y1 = s.ws1 - bed;
        ASSERT_GT(y1, z / 2);
        const double cd = curve ? sluice_curve(y1 / z) : cs;
        const double q = cd * area * std::sqrt(2 * g * (y1 - z / 2 + vhead(c.q, width * y1)));
        EXPECT_NEAR(q, c.q, 0.02 * c.q) << "ws1 " << s.ws1 << " ws4 " << s.ws4 << " Cd " << cd;
    }
    {
        SCOPED_TRACE("orifice and weir");
        const double crest = 108, cw = 2.9;
        const high_flow_case c{4200, 106.5, crest, cw, 0.03, keys};
        const sides s = run_case(c);
        test::bridge_forms::expect_orifice_and_weir(c.q, co, area, cw, width, crest, s.eg1, s.ws4);
    }
}

// High flow by the energy method: the deck submerged on both faces, no pressure flow.
// E1 = E4 + Ce (hv_b - hv4) + Cc (hv_b - hv1), hv_b the velocity head of the full opening,
// the expansion coefficient Ce on the way out of the bridge and the contraction coefficient
// Cc on the way in (hv1 solved with E1). Norm: relative error of the bridge's energy loss
// E1 - E4 against the closed form's; threshold 2 %. The same plan with pressure and weir
// flow gives the orifice loss instead, which lies far outside that band (so that the
// high-flow switch written in the wrong place fails).
TEST(BridgeHighFlow, EnergyMethodFollowsTheEnergyBalance) {
    high_flow_case c{2500, 106.5, 114, 2.6, 0.001, {{"high_flow_method", "energy"}}};
    c.c_contr = 0.3;
    c.c_exp = 0.5;
    const sides s = run_case(c);
    ASSERT_GT(s.ws4, low_chord);
    const double hv4 = vhead(c.q, width * (s.ws4 - bed)), hvb = vhead(c.q, area);
    const double e_in = s.eg4 + c.c_exp * (hvb - hv4);  // inside the bridge, section 2 and 3
    auto balance = [&](double y1) { return bed + y1 + vhead(c.q, width * y1) - (e_in + c.c_contr * (hvb - vhead(c.q, width * y1))); };
    const double y1 = steady_test::bisect(balance, s.ws4 - bed, 20.0);
    const double e1 = bed + y1 + vhead(c.q, width * y1);
    const double loss = e1 - s.eg4;
    EXPECT_NEAR(s.eg1 - s.eg4, loss, 0.02 * loss) << "eg1 " << s.eg1 << " eg4 " << s.eg4 << " ws1 " << s.ws1;
    // The orifice's loss for the same flow and tailwater is far from the energy answer.
    const double orifice_loss = s.ws4 + vhead(c.q, 0.8 * area) - s.eg4;
    EXPECT_GT(std::fabs(orifice_loss - loss), 0.2 * loss);
    c.keys["high_flow_method"] = "pressure_weir";
    const sides p = run_case(c);
    EXPECT_GT(std::fabs((p.eg1 - p.eg4) - loss), 0.2 * loss) << "pressure answer eg1 " << p.eg1;
}

}  // namespace
}  // namespace wep
