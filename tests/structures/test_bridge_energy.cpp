// Energy method through a bridge against standard steps solved here: each step balances
// E_us = E_ds + L (2Q / (K_us + K_ds))^2 + C |hv_us - hv_ds| on rectangles (average
// conveyance, one loss coefficient for contraction and expansion).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/fortran_format.h"
#include "structures/bridge_driver.h"
#include "structures/bridge_energy.h"
#include "structures/bridge_fixture.h"
#include "structures/trace_capture.h"
#include "test_util.h"

namespace wep {
namespace {

using test::bridge_fix;

struct rect_sec {
    double b;  // width (ft)
    double y(double ws) const { return ws - 100.0; }
    double k(double ws) const { return test::manning_k(0.03, b * y(ws), b + 2 * y(ws)); }
    double hv(double q, double ws) const { return std::pow(q / (b * y(ws)), 2) / (2 * test::g_ft); }
};

// Upstream water surface of one step from a known downstream water surface.
double hand_step(double q, const rect_sec& us, const rect_sec& ds, double ws_ds, double len, double c) {
    const double e_ds = ws_ds + ds.hv(q, ws_ds);
    const double yc = std::cbrt(q * q / (test::g_ft * us.b * us.b));
    return test::bisect(
        [&](double ws) {
            const double sf = std::pow(2 * q / (us.k(ws) + ds.k(ws_ds)), 2);
            return ws + us.hv(q, ws) - (e_ds + len * sf + c * std::fabs(us.hv(q, ws) - ds.hv(q, ws_ds)));
        },
        100 + yc + 0.01, 130);
}

void steps_setup(bridge_fix& f, float q, float ws4, float c) {
    f.bi.length_us = 40.0f;
    f.bi.length_bridge = 25.0f;
    f.bi.length_ds = 60.0f;
    f.s.nd[0].len_lob = f.s.nd[0].len_ch = f.s.nd[0].len_rob = 40.0f;
    for (ss_i& st : f.bc.step_in) {
        st.coef_c = st.coef_e = c;
        st.sftype = 1;
        st.w3 = st.w4 = st.w5 = 0.001f;
        st.num_trials = 40;
    }
    f.bc.q_total = q;
    f.bc.ws_start = f.bc.ws_known = ws4;
    br_hydpar(ws4, q, f.s.sec(4), f.s.out(4));
    f.bc.eg_known = f.s.out(4).hp.eg;
}

TEST(BridgeEnergy, SubcriticalStepsMatchHandSteps) {
    struct Case {
        float b_out, b_in, q, ws4, c;
    };
    for (const Case c : {Case{40, 40, 1000, 106, 0.3f}, Case{40, 30, 1200, 105, 0.3f}, Case{60, 36, 2500, 107.5f, 0.5f}}) {
        bridge_fix f(c.b_out, c.b_in, 100);
        steps_setup(f, c.q, c.ws4, c.c);
        br_run r = f.run();
        ws_sec ws;
        b_d_ss(r, ws);
        const rect_sec out{c.b_out}, in{c.b_in};
        const double ws3 = hand_step(c.q, in, out, c.ws4, 60, c.c);
        const double ws2 = hand_step(c.q, in, in, ws3, 25, c.c);
        const double ws1 = hand_step(c.q, out, in, ws2, 40, c.c);
        EXPECT_ABS(ws(3, br_method::energy), ws3, 0.005) << "b_in " << c.b_in;
        EXPECT_ABS(ws(2, br_method::energy), ws2, 0.008) << "b_in " << c.b_in;
        EXPECT_ABS(ws(1, br_method::energy), ws1, 0.01) << "b_in " << c.b_in;
        EXPECT_ABS(f.bo.eg(br_method::energy), ws(1, br_method::energy) + out.hv(c.q, ws(1, br_method::energy)), 0.002);
        EXPECT_EQ(f.bc.ws_m5[0], ws(1, br_method::energy));
        // The node lengths changed for the steps are given back.
        EXPECT_EQ(f.s.nd[1].len_ch, 0.0f);
        EXPECT_EQ(f.s.nd[2].len_ch, 0.0f);
    }
}

// An extra loss enters only the step into section 1.
TEST(BridgeEnergy, ExtraLossOnlyInTheOuterStep) {
    bridge_fix f(40, 30, 100);
    steps_setup(f, 1200, 105, 0.3f);
    f.bc.loss_extra = 0.4f;
    for (ss_i& st : f.bc.step_in) st.chg_kind = 0;
    br_run r = f.run();
    ws_sec ws;
    b_d_ss(r, ws);
    const rect_sec out{40}, in{30};
    const double ws3 = hand_step(1200, in, out, 105, 60, 0.3);
    const double ws2 = hand_step(1200, in, in, ws3, 25, 0.3);
    EXPECT_ABS(ws(2, br_method::energy), ws2, 0.008);
    const double ws1_plain = hand_step(1200, out, in, ws2, 40, 0.3);
    const double e1 = ws(1, br_method::energy) + out.hv(1200, ws(1, br_method::energy));
    EXPECT_ABS(e1, ws1_plain + out.hv(1200, ws1_plain) + 0.4, 0.015);
}

// ---- trace lines ----------------------------------------------------------------------

using test::has_block;
using test::has_in_order;

const std::string heading = " RIVER STA  METHOD              WSEL        EG    Q-BRIDGE      Q-WEIR";

// One row of a method's table, from the layout documented with b_d_log.
std::string row(const std::string& rs, const std::string& name, float ws, float eg, float q_br, float q_w) {
    const std::string st = std::string(8 - rs.size(), ' ') + rs;  // A8: right-aligned
    return " " + st + "   " + name + fmt::F(ws, 10, 2) + fmt::F(eg, 10, 2) + fmt::F(q_br, 12, 2) + fmt::F(q_w, 12, 2);
}

void name_nodes(bridge_fix& f) {
    f.s.nd[0].rs_text = "1200";
    f.s.nd[1].rs_text = "1150 BR";
    f.s.nd[2].rs_text = "1100";
}

// The energy method's table after its steps: sections 4 to 1 with the stored answers, above
// trace level 1 only; the entry and exit lines above level 2; nothing at level 0.
TEST(BridgeTrace, EnergyMethodTableAndEntryLines) {
    for (int level : {0, 1, 2, 3}) {
        bridge_fix f(40, 30, 100);
        steps_setup(f, 1200, 105, 0.3f);
        name_nodes(f);
        f.jc.log_level = level;
        br_run r = f.run();
        ws_sec ws;
        test::TraceUnit tu(f.jc);
        b_d_ss(r, ws);
        const std::vector<std::string> got = tu.lines();
        std::vector<std::string> table{"", heading};
        const char* rs[] = {"1200", "1150 BR", "1150 BR", "1100"};
        for (int i = 4; i >= 1; --i)
            table.push_back(row(rs[i - 1], "STANDARD STEP", ws(i, 5), f.s.out(i).hp.eg, f.bo.q_br(5), 0.0f));
        EXPECT_EQ(has_block(got, table), level >= 2) << level;
        const std::string entry = "        **** B_D_SS ****          BRIDGE DRIVER STANDARD STEP";
        const std::string exit = "        **** EXIT B_D_SS ****";
        EXPECT_EQ(has_in_order(got, {entry, heading, exit}), level >= 3) << level;
        if (level <= 1) {
            EXPECT_TRUE(got.empty()) << level;
        }
    }
}

// The driver: entry line, the energy table, the end routine's lines, the closing lines with
// the final method's name, water surface and energy, the exit line.
TEST(BridgeTrace, DriverClosingLines) {
    for (int level : {0, 1, 3}) {
        bridge_fix f(40, 30, 100);
        steps_setup(f, 1200, 105, 0.3f);
        name_nodes(f);
        f.bi.is_low_energy = true;
        f.bi.elev_min_press = 130.0f;  // the deck: no pressure flow
        f.jc.log_level = level;
        br_run r = f.run();
        ws_sec ws;
        test::TraceUnit tu(f.jc);
        b_driver(r, ws);
        ASSERT_EQ(f.bo.method_f, 5);
        const std::vector<std::string> got = tu.lines();
        const std::vector<std::string> closing{
            "", "final bridge method at 1150 BR is STANDARD STEP",
            "final upstream WSEL and EG for bridge is " + fmt::F(f.bo.wsel_f[0], 10, 2) + fmt::F(f.bo.eg(5), 10, 2)};
        EXPECT_EQ(has_block(got, closing), level >= 1) << level;
        const std::vector<std::string> frame{"        **** B_DRIVER ****          BRIDGE DRIVER", heading,
                                             "        **** B_D_END ****          BRIDGE DRIVER END",
                                             "        **** EXIT B_D_END ****", closing[1],
                                             "        **** EXIT B_DRIVER ****"};
        EXPECT_EQ(has_in_order(got, frame), level >= 3) << level;
        if (level == 1) {
            EXPECT_EQ(got, closing) << level;
        }
        if (level == 0) {
            EXPECT_TRUE(got.empty());
        }
    }
}

// The table of each kind of method on stored answers: the sections listed and their order
// by regime, the weir flow of a method with flow over the road, nothing without an answer.
TEST(BridgeTrace, MethodTableBySectionsAndRegime) {
    struct Case {
        int method;
        bool is_sub, m4_weir, m6_done;
        std::vector<int> secs;  // sections listed, in order; empty: no table
        bool weir;              // the weir flow is shown
    };
    const Case cases[] = {
        {5, true, false, false, {4, 3, 2, 1}, false}, {5, false, false, false, {1, 2, 3, 4}, false},
        {1, true, false, false, {4, 3, 2, 1}, true},  {2, true, false, false, {1}, false},
        {4, true, true, false, {1}, true},            {4, true, false, false, {1}, false},
        {6, false, false, true, {1, 2, 3, 4}, false}, {6, true, false, false, {}, false},
        {3, false, false, false, {1}, false},
    };
    for (const Case& c : cases) {
        bridge_fix f(40, 30, 100);
        name_nodes(f);
        f.jc.log_level = 2;
        f.jc.is_subcritical = c.is_sub;
        f.bc.method = c.method;
        f.bo.is_m4_weir = c.m4_weir;
        f.bo.is_m6_done = c.m6_done;
        f.bo.q_br(c.method) = 812.5f;
        f.s.weir_o.q = 387.5f;
        ws_sec ws;
        for (int i = 1; i <= 4; ++i) {
            ws(i, c.method) = 104.0f + 0.25f * static_cast<float>(5 - i);
            f.s.out(i).hp.eg = ws(i, c.method) + 0.5f;
        }
        br_run r = f.run();
        test::TraceUnit tu(f.jc);
        b_d_log(r, false, ws);
        const std::vector<std::string> got = tu.lines();
        if (c.secs.empty()) {
            EXPECT_TRUE(got.empty()) << c.method;
            continue;
        }
        const char* rs[] = {"1200", "1150 BR", "1150 BR", "1100"};
        const char* names[] = {"S-STEP & WEIR", "YARNELL      ", "CONTRACTED   ",
                               "PRESSURE     ", "STANDARD STEP", "MOMENTUM     "};
        std::vector<std::string> want{"", heading};
        for (int i : c.secs)
            want.push_back(row(rs[i - 1], names[c.method - 1], ws(i, c.method), f.s.out(i).hp.eg, 812.5f,
                               c.weir ? 387.5f : 0.0f));
        EXPECT_EQ(got, want) << c.method << " sub " << c.is_sub;
    }
    // The last section listed without an answer: no table.
    bridge_fix f(40, 30, 100);
    name_nodes(f);
    f.jc.log_level = 2;
    f.bc.method = 5;
    ws_sec ws;
    ws(4, 5) = 104.0f;
    br_run r = f.run();
    test::TraceUnit tu(f.jc);
    b_d_log(r, false, ws);
    EXPECT_TRUE(tu.lines().empty());
}

}  // namespace
}  // namespace wep
