// Energy method through a bridge against standard steps solved here: each step balances
// E_us = E_ds + L (2Q / (K_us + K_ds))^2 + C |hv_us - hv_ds| on rectangles (average
// conveyance, one loss coefficient for contraction and expansion).
#include <gtest/gtest.h>

#include <cmath>

#include "structures/bridge_energy.h"
#include "structures/bridge_fixture.h"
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

}  // namespace
}  // namespace wep
