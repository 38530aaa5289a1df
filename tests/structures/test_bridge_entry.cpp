// The bridge entry end to end on rectangular sections: the answer chosen among the methods,
// the handed-back water surface and energy, negative flow, the perched-road stop, and the
// pilot channels that the set-up puts in use for the call.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/run_stop.h"
#include "structures/bridge_entry.h"
#include "structures/bridge_energy.h"
#include "structures/bridge_fixture.h"
#include "structures/bridge_setup.h"
#include "test_util.h"

namespace wep {
namespace {

using test::bridge_fix;

struct entry_call {
    bridge_fix& f;
    std::array<xs_i*, 3> roads{};
    weir_c wc{};
    std::array<crit_o, 4> co{};
    flag_set node_flags;
    float ws_out = undefined, eg_out = undefined;

    explicit entry_call(bridge_fix& fix) : f(fix) {
        for (auto& c : co) u_crit_o(c);
        for (ss_i& st : f.bc.step_in) {
            st.coef_c = st.coef_e = 0.3f;
            st.sftype = 1;
            st.w3 = st.w4 = st.w5 = 0.001f;
            st.num_trials = 40;
        }
        f.bi.length_us = 40.0f;
        f.bi.length_bridge = 25.0f;
        f.bi.length_ds = 60.0f;
        f.bi.elev_min_press = 1000.0f;
        f.bi.elev_min_weir = 1000.0f;
        f.bi.is_low_energy = true;
        f.bi.is_high_energy = true;
    }
    void run(float q, float ws4) {
        std::array<xs_o*, 5> res{};
        for (std::size_t i = 0; i < 5; ++i) res[i] = f.s.o[i];
        br_hydpar(ws4, q, f.s.sec(4), f.s.out(4));
        const hyd_pr known = f.s.out(4).hp;
        bridge(q, f.jc, f.s.nd, f.bi, f.bc, f.bo, f.s.xs, f.s.open, roads, res, f.s.weir, wc, f.s.weir_o, f.s.ci,
               co, known, mod_data::wsprof, ws_out, eg_out, node_flags);
    }
};

// Energy method only: the final method is 5, the handed-back values are section 1's, and
// they agree with the energy method run on its own.
TEST(BridgeEntry, EnergyAnswerHandedBack) {
    bridge_fix f(40, 30, 100);
    entry_call call(f);
    call.run(1200.0f, 105.0f);
    EXPECT_EQ(f.bo.method_f, 5);
    EXPECT_EQ(call.ws_out, f.bo.wsel_f[0]);
    EXPECT_EQ(call.eg_out, f.bo.eg(5));
    EXPECT_ABS(call.eg_out - call.ws_out, std::pow(1200.0 / (40 * (call.ws_out - 100.0)), 2) / (2 * test::g_ft), 1e-3);
    EXPECT_GT(f.bo.eg_loss, 0.0f);
    EXPECT_EQ(f.bo.wsel_f[3], 105.0f);

    bridge_fix g(40, 30, 100);
    entry_call same(g);
    g.bc.q_total = 1200.0f;
    g.bc.ws_start = 105.0f;
    br_hydpar(105.0f, 1200.0f, g.s.sec(4), g.s.out(4));
    g.s.nd[0].len_lob = g.s.nd[0].len_ch = g.s.nd[0].len_rob = 40.0f;
    br_run r = g.run();
    ws_sec ws;
    b_d_ss(r, ws);
    EXPECT_ABS(ws(1, 5), call.ws_out, 1e-4);
}

// Yarnell selected but its energy is not above the downstream energy: warning 19, the
// column is dropped and the energy answer is final.
TEST(BridgeEntry, YarnellBelowDownstreamEnergyFallsBackToEnergy) {
    bridge_fix f(40, 40, 100, 4);
    entry_call call(f);
    f.bi.is_yarnell = true;
    f.bi.method_sel = 2;
    f.bi.coef_yarnell = 0.9f;
    f.bi.elev_min_press = 99.0f;  // every Yarnell energy is above it: not a valid answer
    f.bi.is_high_energy = true;
    call.run(1000.0f, 105.0f);
    EXPECT_EQ(f.bo.method_f, 5);
    EXPECT_TRUE(f.bc.is_y_bad);
    EXPECT_GT(f.bo.wsel_m[1][0], 3.0e38f);
}

// Negative flow in initial conditions: no hydraulics, the given water surfaces, method 1.
TEST(BridgeEntry, NegativeFlowInInitialConditions) {
    bridge_fix f(40, 40, 100);
    entry_call call(f);
    f.jc.is_icond = true;
    f.bc.step_in[0].wsel_chg = 106.5f;
    f.bc.step_in[3].wsel_chg = 106.0f;
    call.run(-200.0f, 106.0f);
    EXPECT_TRUE(f.bo.is_neg);
    EXPECT_EQ(f.bo.method_f, 1);
    EXPECT_EQ(f.bo.wsel_f[0], 106.5f);
    EXPECT_EQ(f.bo.wsel_f[1], 106.5f);
    EXPECT_EQ(f.bo.wsel_f[2], 106.0f);
    EXPECT_EQ(f.bo.wsel_f[3], 106.0f);
    EXPECT_TRUE(call.node_flags.note[58 - 1]);
    EXPECT_EQ(call.ws_out, undefined);
}

// A road lower than the bottom of the opening with the known energy below the opening:
// the six-line message, then the failure ending.
TEST(BridgeEntry, PerchedRoadStops) {
    bridge_fix f(40, 40, 100);
    // The bridge sections' ground is raised to 104 (the opening's bottom); the road dips to 101.
    for (int i = 2; i <= 3; ++i) {
        xs_i& xs = f.s.sec(i);
        for (int p = 2; p <= 3; ++p) xs.se_set(1).el(p) = 104.0f;
        xs.se = xs.se_set(1);
        se_elmin(xs, -1.0e38f, 1.0e38f, xs.elmin);
    }
    auto road = test::rect(40, 101);
    entry_call call(f);
    call.roads = {nullptr, road.get(), road.get()};
    f.s.nd[1].reach_name = "Lower";
    f.s.nd[1].rs_text = "1200";
    test::CaptureOutput out;
    EXPECT_THROW(call.run(300.0f, 102.0f), RunStop);
    const std::string lines[] = {"ERROR  AT  BRIDGE", "For the bridge at Lower           1200",
                                 "the road/weir is lower than the bottom of the bridge opening.",
                                 "The program cannot solve for a [single opening] bridge answer",
                                 "that does not have flow in the bridge opening.",
                                 "Increase the flow/downstream energy or try modeling",
                                 "the opening as a multiple opening with a bridge and a conveyance area.",
                                 "Unsteady flow encountered an error."};
    std::size_t at = 0;
    for (const std::string& l : lines) {
        at = out.text().find(l, at);
        ASSERT_NE(at, std::string::npos) << l << "\n" << out.text();
    }
}

// A supercritical profile continues from section 4: the handed-back energy is that of the
// final answer's section 4 water surface (never left undefined).
TEST(BridgeEntry, SupercriticalHandsBackSection4) {
    bridge_fix f(40, 40, 100);
    entry_call call(f);
    f.jc.is_subcritical = false;
    const float q = 1200.0f, ws1 = 101.5f;  // critical depth 3.04 ft
    std::array<xs_o*, 5> res{};
    for (std::size_t i = 0; i < 5; ++i) res[i] = f.s.o[i];
    br_hydpar(ws1, q, f.s.sec(1), f.s.out(1));
    const hyd_pr known = f.s.out(1).hp;
    float qq = q;
    bridge(qq, f.jc, f.s.nd, f.bi, f.bc, f.bo, f.s.xs, f.s.open, call.roads, res, f.s.weir, call.wc, f.s.weir_o,
           f.s.ci, call.co, known, mod_data::wsprof, call.ws_out, call.eg_out, call.node_flags);
    EXPECT_EQ(f.bo.method_f, 5);
    EXPECT_EQ(call.ws_out, f.bo.wsel_f[3]);
    const double y4 = call.ws_out - 100.0;
    ASSERT_GT(y4, 0.0);
    EXPECT_LE(y4, std::cbrt(q * q / (test::g_ft * 1600.0)) + 0.01);  // supercritical or held at critical
    EXPECT_ABS(call.eg_out, call.ws_out + std::pow(q / (40 * y4), 2) / (2 * test::g_ft), 0.002);
}

// A pilot channel 4 ft wide with its floor at `floor` (n 0.03) in each of sections 1, 2, 3
// and the two openings.
void add_pilots(bridge_fix& f, float floor = 98.0f) {
    for (xs_i* xs : {&f.s.sec(1), &f.s.sec(2), &f.s.sec(3), &f.s.opening(2), &f.s.opening(3)}) {
        xs->pilot = pilot{0.03f, 4.0f, floor, 0.0f, true, false};
        se_elmin(*xs, -1.0e38f, 1.0e38f, xs->elmin);
    }
}

// Pilot channels at the set-up of a subcritical bridge (40 ft sections 1 and 4, 30 ft
// inside, bed 100 ft) at the known water surface of each case. The set-up puts each pilot
// channel in use, which adds it in full to the section's properties (its share of the flow
// is then 1), at its input floor, replacing a floor left from an earlier call (97 ft). Truth
// by hand: a floor below the bed (98 ft) stays there whether the water stands above the bed
// (103 ft) or only in the pilot channel (99.5 ft), and also when the section is dry (97.5
// ft); a floor at or above the bed (100.5 ft) takes no part in the flow and is put at the
// channel bottom, 100 ft. The summary's lowest point follows the floor.
TEST(BridgeEntry, PilotChannelsPutInUseAtTheirFloorOrAtTheChannelBottom) {
    struct pilot_case {
        float floor, ws, expected;
    };
    for (const pilot_case& c : {pilot_case{98, 103, 98}, pilot_case{98, 99.5, 98}, pilot_case{98, 97.5, 98},
                                pilot_case{100.5, 103, 100}}) {
        SCOPED_TRACE(testing::Message() << "floor " << c.floor << " ws " << c.ws);
        bridge_fix f(40, 30, 100);
        add_pilots(f, c.floor);
        for (xs_i* xs : {&f.s.sec(1), &f.s.opening(3)}) xs->pilot.el_2 = 97.0f;
        f.bc.q_total = 50.0f;
        hyd_pr known;
        known.wsel = c.ws;
        br_run r = f.run();
        b_beg_pilot(r, known);
        for (xs_i* xs : {&f.s.sec(1), &f.s.sec(2), &f.s.sec(3), &f.s.opening(2), &f.s.opening(3)}) {
            EXPECT_TRUE(xs->pilot.is_el_2);
            EXPECT_EQ(xs->pilot.el_2, c.expected);
            EXPECT_EQ(xs->elmin.w(elpos::el_min), std::min(100.0f, c.expected));
        }
    }
}

// The pilot channels are taken out of use when the bridge returns; a supercritical call
// leaves them as they were.
TEST(BridgeEntry, PilotChannelsOutOfUseAfterTheCall) {
    for (const bool sub : {true, false}) {
        SCOPED_TRACE(sub);
        bridge_fix f(40, 30, 100);
        add_pilots(f);
        entry_call call(f);
        f.jc.is_subcritical = sub;
        const float q = 60.0f, ws = 100.5f;
        std::array<xs_o*, 5> res{};
        for (std::size_t i = 0; i < 5; ++i) res[i] = f.s.o[i];
        const int k = sub ? 4 : 1;
        br_hydpar(ws, q, f.s.sec(k), f.s.out(k));
        const hyd_pr known = f.s.out(k).hp;
        float qq = q;
        bridge(qq, f.jc, f.s.nd, f.bi, f.bc, f.bo, f.s.xs, f.s.open, call.roads, res, f.s.weir, call.wc,
               f.s.weir_o, f.s.ci, call.co, known, mod_data::wsprof, call.ws_out, call.eg_out, call.node_flags);
        for (xs_i* xs : {&f.s.sec(1), &f.s.sec(2), &f.s.sec(3), &f.s.opening(2), &f.s.opening(3)}) {
            EXPECT_FALSE(xs->pilot.is_el_2);
            if (!sub) {
                EXPECT_EQ(xs->pilot.el_2, 0.0f) << "untouched";
            }
        }
        if (sub) {
            EXPECT_EQ(f.s.sec(1).pilot.el_2, 98.0f) << "the set-up's floor";
        }
    }
}

}  // namespace
}  // namespace wep
