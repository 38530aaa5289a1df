// Bridge low-flow and pressure-flow methods on rectangular sections. Truths: the Yarnell
// equation evaluated here by hand, the specific force of a rectangle, the orifice and
// sluice-gate equations, the tabulated sluice and drag coefficients.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "core/fortran_format.h"

#include "core/run_stop.h"
#include "structures/bridge_fixture.h"
#include "structures/bridge_momentum.h"
#include "structures/bridge_pressure.h"
#include "structures/bridge_yarnell.h"
#include "structures/trace_capture.h"
#include "test_util.h"

namespace wep {
namespace {

using test::bridge_fix;
using test::pressure_opening;
using test::sf_rect;

// Yarnell drop through one pier of width 4 in a 40 ft rectangle: alpha = 4/40 by area,
// omega = (V^2/2g)/y at the downstream section.
TEST(BridgeYarnell, DropMatchesTheEquationByHand) {
    struct Case {
        double q, y_ds, k;
    };
    for (const Case c : {Case{1000, 5, 1.25}, Case{2500, 8, 0.9}, Case{600, 3, 1.05}}) {
        bridge_fix f(40, 40, 100, 4);
        f.bi.coef_yarnell = static_cast<float>(c.k);
        f.bc.q_total = static_cast<float>(c.q);
        f.bc.ws_known = static_cast<float>(100 + c.y_ds);
        br_run r = f.run();
        ws_sec ws;
        b_d_y(r, ws);
        const double v = c.q / (40 * c.y_ds), hv = v * v / (2 * test::g_ft), omega = hv / c.y_ds, alpha = 0.1;
        const double h = 2 * c.k * (c.k + 10 * omega - 0.6) * (alpha + 15 * std::pow(alpha, 4)) * hv;
        EXPECT_REL(ws(1, br_method::yarnell) - 100.0, c.y_ds + h, 0.01 * h / (c.y_ds + h)) << "Q " << c.q;
        const double y1 = ws(1, br_method::yarnell) - 100.0, v1 = c.q / (40 * y1);
        EXPECT_REL(f.bo.eg(br_method::yarnell), 100 + y1 + v1 * v1 / (2 * test::g_ft), 1e-5);
        EXPECT_TRUE(f.bo.is_m2_done);
        EXPECT_FALSE(f.bc.is_y_bad);
    }
}

// A drop too small to reach critical depth of section 1 leaves the answer there (warning 79);
// a defined extra loss is added to the upstream energy.
TEST(BridgeYarnell, CriticalDepthAndExtraLoss) {
    {
        bridge_fix f(40, 40, 100, 4);
        f.xs[0] = test::rect(10, 100);  // a narrow section 1: critical depth 6.8 ft
        f.s.xs[0] = f.xs[0].get();
        f.bi.coef_yarnell = 0.9f;
        f.bc.q_total = 1000.0f;
        f.bc.ws_known = 105.0f;  // drop about 0.1 ft
        br_run r = f.run();
        ws_sec ws;
        b_d_y(r, ws);
        const double yc = std::cbrt(1000.0 * 1000.0 / (test::g_ft * 100.0));
        EXPECT_ABS(ws(1, br_method::yarnell) - 100.0, yc, 0.02);
        EXPECT_TRUE(f.bc.node_flags.has_warn(79));
        EXPECT_TRUE(f.bc.is_y_bad);
    }
    {
        bridge_fix f(40, 40, 100, 4);
        f.bi.coef_yarnell = 0.9f;
        f.bc.q_total = 1000.0f;
        f.bc.ws_known = 105.0f;
        f.bc.loss_extra = 0.5f;
        br_run r = f.run();
        ws_sec ws;
        b_d_y(r, ws);
        const double y1 = ws(1, br_method::yarnell) - 100.0, v1 = 1000.0 / (40 * y1);
        EXPECT_ABS(100 + y1 + v1 * v1 / (2 * test::g_ft), f.bo.eg(br_method::yarnell), 0.01);
        EXPECT_GT(ws(1, br_method::yarnell), 105.4f);  // the extra half foot shows in the stage
    }
}

// The Yarnell listing above trace level 2: a heading and the answer's water surface, omega,
// V, alpha and drop, whose values are those of the equation by hand (one pier of 4 ft in 40,
// 5 ft deep downstream); nothing at lower levels.
TEST(BridgeYarnell, ListingTrace) {
    for (const int level : {0, 2, 3}) {
        bridge_fix f(40, 40, 100, 4);
        f.bi.coef_yarnell = 1.05f;
        f.bc.q_total = 1000.0f;
        f.bc.ws_known = 105.0f;
        f.jc.log_level = level;
        br_run r = f.run();
        test::TraceUnit tu(f.jc);
        const br_y_answer a = b_yarnel(r);
        const double v = 1000.0 / 200.0, hv = v * v / (2 * test::g_ft), omega = hv / 5.0, alpha = 0.1;
        EXPECT_REL(a.v, v, 1e-5);
        EXPECT_REL(a.omega, omega, 1e-4);
        EXPECT_REL(a.alpha, alpha, 1e-5);
        EXPECT_REL(a.h, 2 * 1.05 * (1.05 + 10 * omega - 0.6) * (alpha + 15 * std::pow(alpha, 4)) * hv, 1e-4);
        const std::vector<std::string> want{
            "", "   WSEL-US     OMEGA      V-DS     ALPHA  YARN. DZ",
            fmt::F(a.ws, 10, 2) + fmt::F(a.omega, 10, 4) + fmt::F(a.v, 10, 2) + fmt::F(a.alpha, 10, 4) +
                fmt::F(a.h, 10, 3)};
        const std::vector<std::string> got = tu.lines();  // the critical-depth search writes its own
        EXPECT_EQ(test::has_block(got, want), level > 2) << level;
        EXPECT_EQ(test::count_line(got, want[1]), level > 2 ? 1 : 0) << level;
    }
}

// An answer at or above the low chord of section 2 (deck at 104, tailwater 105): above trace
// level 1 the specific force after pier impact against that of the bridge flowing full and
// the verdict; nothing at level 1, and nothing for an answer below the low chord.
TEST(BridgeYarnell, LowChordTrace) {
    struct Case {
        float lc;        // low chord of the inside sections (ft)
        float sf_open3;  // specific force of the bridge flowing full (ft3)
        int level;
        bool lines;      // the three lines are written
    };
    const Case cases[] = {
        {104.0f, 1.0e7f, 2, true}, {104.0f, 0.0f, 2, true}, {104.0f, 1.0e7f, 1, false}, {130.0f, 1.0e7f, 2, false},
    };
    for (const Case& c : cases) {
        bridge_fix f(40, 40, 100, 4, c.lc, c.lc + 2.0f);
        f.bi.coef_yarnell = 1.05f;
        f.bc.q_total = 1000.0f;
        f.bc.ws_known = 105.0f;
        f.bc.sf_open3 = c.sf_open3;
        f.jc.log_level = c.level;
        br_run r = f.run();
        ws_sec ws;
        test::TraceUnit tu(f.jc);
        b_d_y(r, ws);
        ASSERT_FALSE(f.bc.is_y_bad);
        if (c.lines) {
            ASSERT_GE(ws(1, br_method::yarnell), c.lc);
        }
        const std::vector<std::string> want{
            "Specific force of Yarnell method after pier impact " + fmt::F(f.bc.sf_yarnell, 12, 2),
            "Specific force of bridge flowing full is " + fmt::F(c.sf_open3, 12, 2),
            f.bc.sf_yarnell < c.sf_open3 ? "WSEL at bridge is below low chord -- Yarnell is valid"
                                         : "WSEL at bridge is above low chord -- Yarnell is not valid"};
        const std::vector<std::string> got = tu.lines();  // the critical-depth search writes its own
        EXPECT_EQ(test::has_block(got, want), c.lines) << c.lc << " " << c.sf_open3 << " level " << c.level;
        EXPECT_EQ(test::count_line(got, want[1]), c.lines ? 1 : 0);
    }
}

TEST(BridgeYarnell, DragCoefficientFromK) {
    const std::pair<float, float> cases[] = {{0.9f, 1.33f}, {1.25f, 2.0f}, {1.5f, 2.0f}, {0.5f, 1.0f}, {1.075f, 1.665f}};
    for (const auto& [k, cd] : cases) EXPECT_ABS(b_y_drag(k), cd, 1e-5) << "K " << k;
}

// Frictionless balances without weight or piers: every balance keeps the specific force of
// the known section, plus the road force where the opening is narrower than the outside.
TEST(BridgeMomentum, SpecificForceIsConserved) {
    struct Case {
        float b_out, b_in, q, y4;
    };
    for (const Case c : {Case{40, 40, 1200, 6}, Case{40, 30, 1200, 6}, Case{60, 36, 2500, 7.5f}}) {
        bridge_fix f(c.b_out, c.b_in, 100);
        f.bc.q_total = c.q;
        br_run r = f.run();
        std::array<float, 4> ws{undefined, undefined, undefined, undefined};
        b_moment(r, 4, 1, 100 + c.y4, ws);
        ASSERT_FALSE(f.bc.is_m_bad);
        EXPECT_FALSE(f.bc.node_flags.has_warn(20));
        const double m4 = sf_rect(c.q, c.b_out, c.y4);
        // 4 -> 3: M3 + (b_out - b_in) y_r^2/2 = M4, y_r the lower of the two depths.
        const double y3 = ws[2] - 100.0, yr3 = std::min<double>(y3, c.y4);
        EXPECT_REL(sf_rect(c.q, c.b_in, y3) + (c.b_out - c.b_in) * yr3 * yr3 / 2, m4, 2e-4);
        const double y3_hand = test::bisect(
            [&](double y) { return sf_rect(c.q, c.b_in, y) + (c.b_out - c.b_in) * std::pow(std::min<double>(y, c.y4), 2) / 2 - m4; },
            std::cbrt(c.q * c.q / (test::g_ft * c.b_in * c.b_in)), 40);
        EXPECT_ABS(y3, y3_hand, 0.01);
        // 3 -> 2: same section, same force.
        EXPECT_ABS(ws[1], ws[2], 0.01);
        // 2 -> 1: M1 - R1 = M2.
        const double y2 = ws[1] - 100.0, y1 = ws[0] - 100.0, yr1 = std::min(y1, y2);
        EXPECT_REL(sf_rect(c.q, c.b_out, y1) - (c.b_out - c.b_in) * yr1 * yr1 / 2, sf_rect(c.q, c.b_in, y2), 2e-4);
        if (c.b_in == c.b_out) {
            EXPECT_ABS(ws[0], 100 + c.y4, 0.01);
            EXPECT_ABS(ws[2], 100 + c.y4, 0.01);
        }
    }
}

// Pier drag and static moment of a pier in a rectangle, and the road force never negative.
TEST(BridgeMomentum, PierAndRoadForces) {
    bridge_fix f(40, 40, 100, 4);
    const br_pier_force p = b_m_pier(106.0f, 1000.0f, 216.0f, 1.5f, f.s.sec(2), f.s.opening(2));
    // Pier area 4 x 6 = 24 ft2, static moment 24 x 3.
    EXPECT_REL(p.drag, 0.5 * 1.5 * 1000.0 * 1000.0 * 24.0 / (216.0 * 216.0 * test::g_ft), 1e-4);
    EXPECT_REL(p.m_static, 72.0, 1e-4);
    bridge_fix g(40, 30, 100);
    EXPECT_REL(b_m_road(106.0f, 1000.0f, g.s.opening(2), g.s.sec(1), g.s.work()), 10.0 * 36.0 / 2.0, 1e-4);
    EXPECT_EQ(b_m_road(106.0f, 1000.0f, g.s.sec(1), g.s.opening(2), g.s.work()), 0.0f);
}

// The momentum method through a pier: without a drag coefficient (momentum not the user's
// method) 2.0 is used with warning 35; the balance with the pier holds by hand.
TEST(BridgeMomentum, MethodWithPierDefaultDrag) {
    bridge_fix f(40, 40, 100, 4);
    f.bc.q_total = 1000.0f;
    f.bc.ws_start = f.bc.ws_known = 105.0f;
    br_hydpar(105.0f, 1000.0f, f.s.sec(4), f.s.out(4));
    f.bc.eg_known = f.s.out(4).hp.eg;
    br_run r = f.run();
    ws_sec ws;
    b_d_m(r, ws);
    EXPECT_TRUE(f.bc.node_flags.has_warn(35));
    EXPECT_EQ(f.bi.coef_drag, 2.0f);
    EXPECT_TRUE(f.bo.is_m6_done);
    EXPECT_FALSE(f.bc.is_m_bad);
    // 4 -> 3: M3(36 ft of flow width) + pier static moment 4 y3^2/2 = M4 (the pier stands on
    // both faces' sections; the opening is the full rectangle, so no road force).
    const double y3 = ws(3, 6) - 100.0;
    EXPECT_REL(sf_rect(1000, 36, y3) + 4 * y3 * y3 / 2, sf_rect(1000, 40, 5), 2e-4);
    // 2 -> 1: M1 - drag - pier static moment at section 2's depth = M2, drag = Cd Q^2 Ap / (2 g A1^2)
    // with the pier area and the flow area at the trial depth.
    const double y2 = ws(2, 6) - 100.0, y1 = ws(1, 6) - 100.0;
    const double drag = 2.0 * 1000.0 * 1000.0 * 4 * y1 / (2 * test::g_ft * std::pow(40 * y1, 2));
    EXPECT_REL(sf_rect(1000, 40, y1) - drag - 4 * y2 * y2 / 2, sf_rect(1000, 36, y2), 2e-4);
}

TEST(BridgePressure, SluiceCoefficientCurve) {
    const std::pair<float, float> cases[] = {{1.0f, 0.27f}, {1.05f, 0.27f}, {1.1f, 0.37f}, {1.35f, 0.4795f},
                                             {1.7f, 0.5f}, {2.0f, 0.5f}, {1.2f, 0.443f}};
    for (const auto& [yz, cd] : cases) EXPECT_ABS(b_pr_slc(yz), cd, 1e-5) << "Y/Z " << yz;
}

TEST(BridgePressure, OrificeEnergy) {
    bridge_fix f(40, 40, 100);
    pressure_opening(f, 3000.0f, 107.0f);
    br_run r = f.run();
    const float eg = b_prssr(r, 3000.0f);
    const double h = std::pow(3000.0 / (0.8 * 240.0), 2) / (2 * test::g_ft);
    EXPECT_REL(eg, 107.0 + h, 1e-5);
    EXPECT_FALSE(f.bc.is_press_bad);
}

// Sluice-gate flow: the upstream water surface returned satisfies Q = Cd A sqrt(2g(Y - Z/2 + hv))
// with hv the velocity head of the upstream rectangle, within 2%; with the curve, Cd follows Y/Z.
TEST(BridgePressure, SluiceGateEquation) {
    for (bool is_table : {false, true}) {
        bridge_fix f(40, 40, 100);
        pressure_opening(f, 3000.0f, 104.0f);
        f.bc.is_sluice = true;
        f.bi.is_sluice_table = is_table;
        br_run r = f.run();
        const float eg = b_prssr(r, 3000.0f);
        EXPECT_FALSE(f.bc.is_no_weir_p);
        const double y1 = f.s.out(1).hp.wsel - 100.0, v1 = 3000.0 / (40 * y1), hv = v1 * v1 / (2 * test::g_ft);
        const double cd = is_table ? b_pr_slc(static_cast<float>(y1 / 6.0)) : 0.5;
        EXPECT_REL(cd * 240.0 * std::sqrt(2 * test::g_ft * (y1 - 3.0 + hv)), 3000.0, 0.02) << "table " << is_table;
        EXPECT_REL(eg, 100 + y1 + hv, 1e-4);
    }
}

// The pressure-flow trace, one line per computation above level 2: the orifice energy with
// its head (hand value (Q / (C A))^2 / 2g), the sluice-gate energy with the switch and the
// flow; nothing at level 2 or with the trace off.
TEST(BridgePressure, TraceOfTheEnergy) {
    const double h = std::pow(3000.0 / (0.8 * 240.0), 2) / (2 * test::g_ft);
    for (const bool is_sluice : {false, true}) {
        for (const int level : {0, 2, 3}) {
            bridge_fix f(40, 40, 100);
            pressure_opening(f, 3000.0f, is_sluice ? 104.0f : 107.0f);
            f.bc.is_sluice = is_sluice;
            f.jc.log_level = level;
            test::TraceUnit tu(f.jc);
            br_run r = f.run();
            const float eg = b_prssr(r, 3000.0f);
            const std::string line =
                is_sluice ? " PRESSURE FLOW  EG =" + fmt::F(eg, 10, 2) + "  SLUICE = T  Q =" + fmt::F(3000.0f, 12, 2)
                          : " PRESSURE FLOW  EG =" + fmt::F(static_cast<float>(107.0 + h), 10, 2) + "  H =" +
                                fmt::F(static_cast<float>(h), 10, 3);
            const std::vector<std::string> got = tu.lines();
            if (level == 0) {
                EXPECT_TRUE(got.empty()) << is_sluice;
            }
            EXPECT_EQ(test::count_line(got, line), level > 2 ? 1 : 0) << is_sluice << " level " << level;
        }
    }
}

// Missing piers or coefficients stop the run with the exact lines of their code.
TEST(BridgeStops, MissingCoefficientsSendTheirLines) {
    struct Case {
        const char* what;
        std::function<void(bridge_fix&)> run;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"no Yarnell K",
         [](bridge_fix& f) {
             br_run r = f.run();
             ws_sec ws;
             b_d_y(r, ws);
         },
         {"PIER COEFFICIENT FOR YARNELL METHOD IS UNDEFINED", "YARNELL METHOD CANNOT BE PERFORMED", "PROGRAM ABORTED"}},
        {"no piers",
         [](bridge_fix& f) {
             f.bi.is_piers = false;
             f.bi.coef_yarnell = 1.0f;
             br_run r = f.run();
             ws_sec ws;
             b_d_y(r, ws);
         },
         {"YARNELL METHOD HAS BEEN SELECTED", "HOWEVER, THE BRIDGE HAS NO PIERS", "PROGRAM ABORTED"}},
        {"no drag coefficient, momentum selected",
         [](bridge_fix& f) {
             f.bi.is_momentum = true;
             f.bc.ws_start = 105.0f;
             br_run r = f.run();
             ws_sec ws;
             b_d_m(r, ws);
         },
         {"PIER DRAG COEFFICIENT FOR MOMENTUM METHOD IS", "UNDEFINED",
          "THE DRAG COEFFICIENT IS REQUIRED FOR THE MOMENTUM METHOD", "IT IS ALSO REQUIRED FOR CLASS B FLOW"}},
        {"no orifice coefficient",
         [](bridge_fix& f) {
             pressure_opening(f, 1000.0f, 107.0f);
             f.bi.coef_orifice = undefined;
             br_run r = f.run();
             b_prssr(r, 1000.0f);
         },
         {"FULL PRESSURE ORIFICE COEFFICIENT IS", "UNDEFINED", "ORIFICE COEFFICIENT IS REQUIRED FOR PRESSURE FLOW"}},
        {"no sluice coefficient",
         [](bridge_fix& f) {
             pressure_opening(f, 1000.0f, 104.0f);
             f.bc.is_sluice = true;
             f.bi.coef_sluice = 0.0f;
             br_run r = f.run();
             b_prssr(r, 1000.0f);
         },
         {"SLUICE ORIFICE COEFFICIENT IS", "UNDEFINED", "ORIFICE COEFFICIENT IS REQUIRED FOR PRESSURE FLOW",
          "EITHER THE COEFFICIENT MUST BE DEFINED, OR", "THE SLUICE TABLE SHOULD BE TURNED ON"}},
    };
    for (const Case& c : cases) {
        bridge_fix f(40, 40, 100, 4);
        f.bc.q_total = 1000.0f;
        f.bc.ws_known = 105.0f;
        test::CaptureOutput out;
        EXPECT_THROW(c.run(f), RunStop) << c.what;
        std::size_t at = 0;
        for (const std::string& line : c.lines) {
            at = out.text().find(line, at);
            ASSERT_NE(at, std::string::npos) << c.what << ": " << line << "\n" << out.text();
        }
        EXPECT_NE(out.text().find("Unsteady flow encountered an error."), std::string::npos) << c.what;
    }
}

}  // namespace
}  // namespace wep
