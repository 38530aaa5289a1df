// Pressure flow through a bridge opening with flow over the road: the split found must pass
// the orifice equation through the opening and the weir equation over the deck at the same
// upstream energy, within 2%.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/fortran_format.h"
#include "structures/bridge_fixture.h"
#include "structures/bridge_high_flow.h"
#include "structures/bridge_pressure.h"
#include "structures/bridge_road_weir.h"
#include "structures/bridge_setup.h"
#include "structures/trace_capture.h"
#include "test_util.h"

namespace wep {
namespace {

using test::bridge_fix;

// 40 ft rectangles at 100, deck from 106 to 108 over the whole width (road crest 40 ft long,
// weir coefficient 2.6), opening area 240 ft2, orifice coefficient 0.8.
void deck_bridge(bridge_fix& f, float q, float ws_ds) {
    test::pressure_opening(f, q, ws_ds);
    br_hydpar(ws_ds, q, f.s.sec(4), f.s.out(4));
    f.bc.eg_known = f.s.out(4).hp.eg;
    f.bi.elev_min_weir = 108.0f;
    f.bi.n_iter_max = 30;
    f.bi.tol = 0.01f;
    f.bi.tol_q = 0.001f;
    f.s.weir.coef = 2.6f;
}

TEST(BridgeHighFlow, PressureAndWeirShareTheEnergy) {
    for (const float q : {3000.0f, 4000.0f, 6000.0f}) {
        bridge_fix f(40, 40, 100, 0, 106, 108);
        deck_bridge(f, q, 107.0f);
        br_run r = f.run();
        ws_sec ws;
        b_d_pr(r, ws);
        ASSERT_TRUE(f.bo.is_m4_weir) << q;
        EXPECT_FALSE(f.bc.is_no_weir_p) << q;
        const double e = f.bo.eg(br_method::pressure);
        const double q_orifice = 0.8 * 240 * std::sqrt(2 * test::g_ft * (e - 107.0));
        const double q_weir = 2.6 * 40 * std::pow(e - 108.0, 1.5);
        EXPECT_REL(f.bo.q_br(br_method::pressure), q_orifice, 0.02) << q;
        EXPECT_REL(f.bo.q_weir, q_weir, 0.02) << q;
        EXPECT_REL(f.bo.q_br(br_method::pressure) + f.bo.q_weir, q, 0.01) << q;
        // Pressure flow alone needs more energy than the split.
        EXPECT_GT(f.bo.eg(br_method::press_only), e) << q;
    }
}

// Broad-crested submergence factor of a weir whose tailwater water surface and energy stand
// rw and re (as ratios of the head) above the crest: the ratio blended towards the energy
// ratio above 0.95 in three stages, then the flow factor of the submergence table.
double submergence_by_hand(double rw, double re) {
    rw = std::min(rw, 1.0);
    re = std::min(re, 1.0);
    double r = rw;
    if (re > 0.95) {
        r = rw + (re - 0.95) * (re - rw) / 0.05;
        if (re > 0.97) r = r + (re - 0.97) * (re - r) / 0.03;
        if (re > 0.99) r = r + (re - 0.99) * (re - r) / 0.01;
    }
    r = std::clamp(r, 0.0, 1.0);
    const double x[10] = {0.76, 0.84, 0.88, 0.90, 0.92, 0.94, 0.96, 0.98, 0.995, 1.0};
    const double y[10] = {1.0, 0.985, 0.96, 0.93, 0.88, 0.82, 0.72, 0.575, 0.35, 0.0};
    if (r < 0.76) return 1.0;
    if (r >= 1.0 - 1e-4) return 0.0;
    int k = 1;
    while (x[k] < r) ++k;
    return y[k - 1] + (r - x[k - 1]) * (y[k] - y[k - 1]) / (x[k] - x[k - 1]);
}

// The tailwater above the deck crest at 108: the weir over the deck is submerged, its flow the
// weir equation times the factor of the submergence ratio, blended from the tailwater's water
// surface and energy when the energy ratio is above 0.95; the opening passes the orifice
// flow of the same upstream energy (2 %: the bridge's energy agrees with the weir's within the
// iteration's 0.01 ft over a head of a few tenths). The weir flow within 0.5 %, and the two
// make up the total.
TEST(BridgeHighFlow, PressureAndSubmergedWeirShareTheEnergy) {
    struct Case {
        float tw, q;
        bool is_blend;  // the energy ratio lies above 0.95
    };
    for (const Case c : {Case{109.5f, 700.0f, true}, Case{109.5f, 900.0f, false}, Case{109.0f, 700.0f, false}}) {
        SCOPED_TRACE(testing::Message() << "tailwater " << c.tw << " flow " << c.q);
        bridge_fix f(40, 40, 100, 0, 106, 108);
        deck_bridge(f, c.q, c.tw);
        br_run r = f.run();
        ws_sec ws;
        b_d_pr(r, ws);
        ASSERT_TRUE(f.bo.is_m4_weir);
        ASSERT_FALSE(f.bc.is_no_weir_p);
        const double e = f.bo.eg(br_method::pressure);
        const double h = e - 108.0, re = (f.bc.eg_known - 108.0) / h;
        EXPECT_EQ(re > 0.95, c.is_blend);
        const double s = submergence_by_hand((c.tw - 108.0) / h, re);
        EXPECT_LT(s, 1.0);
        const double q_orifice = 0.8 * 240 * std::sqrt(2 * test::g_ft * (e - c.tw));
        const double q_weir = 2.6 * 40 * std::pow(h, 1.5) * s;
        EXPECT_REL(f.bo.q_br(br_method::pressure), q_orifice, 0.02);  // energies agree within tol
        EXPECT_REL(f.bo.q_weir, q_weir, 0.005);  // the weir's own evaluation at the answer
        EXPECT_REL(f.bo.q_br(br_method::pressure) + f.bo.q_weir, c.q, 0.005);
    }
}

// Below the road the flow is pressure flow alone; the answer's water surface carries the
// orifice energy.
TEST(BridgeHighFlow, PressureAloneBelowTheRoad) {
    bridge_fix f(40, 40, 100, 0, 106, 108);
    deck_bridge(f, 1500.0f, 107.0f);
    br_run r = f.run();
    ws_sec ws;
    b_d_pr(r, ws);
    const double e = 107.0 + std::pow(1500.0 / 192.0, 2) / (2 * test::g_ft);
    EXPECT_FALSE(f.bo.is_m4_weir);
    EXPECT_REL(f.bo.eg(br_method::pressure), e, 1e-5);
    const double y1 = ws(1, br_method::pressure) - 100.0;
    EXPECT_ABS(100.0 + y1 + std::pow(1500.0 / (40 * y1), 2) / (2 * test::g_ft), e, 0.01);
    EXPECT_TRUE(f.bc.node_flags.note[24 - 1]);
}

// Weir over the deck: the smaller of the two faces, and the road crest at its height.
TEST(BridgeHighFlow, DeckWeirFlow) {
    bridge_fix f(40, 40, 100, 0, 106, 108);
    deck_bridge(f, 1000.0f, 105.0f);
    f.s.sec(3).se_set(3).el(1) = f.s.sec(3).se_set(3).el(2) = 108.5f;  // downstream face higher
    br_run r = f.run();
    EXPECT_REL(b_weir(r, 110.0f), 2.6 * 40 * std::pow(1.5, 1.5), 1e-4);
    f.bc.isec_weir = 2;
    EXPECT_REL(b_weir(r, 110.0f), 2.6 * 40 * std::pow(2.0, 1.5), 1e-4);
    EXPECT_EQ(f.s.weir_o.eg, 110.0f);
}

// The deck weir is the weir of the face's bridge section (its top of road as the crest): the
// section's ineffective areas pass nothing below their elevation, and the known downstream
// energy blends into the submergence ratio above an energy ratio of 0.95. Deck crest at 108
// over 40 ft, C 2.6, energy 110 (H = 2); truth by hand from Q = C L H^1.5 s: the blend of
// water-surface ratio 0.8 and energy ratio 0.96 is 0.832, factor 1 - 0.072/0.08 x 0.015.
TEST(BridgeHighFlow, DeckWeirIsTheWeirOfTheFaceSection) {
    const double q_free = 2.6 * 40 * std::pow(2.0, 1.5);
    struct Case {
        const char* what;
        float eg_known, ws_known;
        float el_block;  // elevation of a blocked area over stations 0-20 of section 2 (0: none)
        double q;
    };
    const Case cases[] = {
        {"free", 105.2f, 105.0f, 0.0f, q_free},
        {"energy ratio blended", 109.92f, 109.6f, 0.0f, q_free * (1.0 - 0.072 / 0.08 * 0.015)},
        {"block above the energy: half the deck", 105.2f, 105.0f, 111.0f, q_free / 2.0},
        {"block below the energy: in force no more", 105.2f, 105.0f, 109.0f, q_free},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        bridge_fix f(40, 40, 100, 0, 106, 108);
        deck_bridge(f, 1000.0f, 105.0f);
        f.bc.eg_known = k.eg_known;
        f.bc.ws_known = k.ws_known;
        if (k.el_block > 0.0f) {
            ineff& in = f.s.sec(2).ineff;
            in.is_on = true;
            in.num = 1;
            in.sta_beg(1) = 0.0f;
            in.sta_end(1) = 20.0f;
            in.el(1) = k.el_block;
        }
        f.bc.isec_weir = 2;
        br_run r = f.run();
        EXPECT_REL(b_weir(r, 110.0f), k.q, 1e-5);
        EXPECT_EQ(f.s.weir_o.q, b_weir(r, 110.0f));
        // The tailwater of the evaluation is the known downstream state.
        EXPECT_EQ(f.s.wc.eg_ds, k.eg_known);
        EXPECT_EQ(f.s.wc.ws_ds, k.ws_known);
    }
}

// Trace of the deck weir above level 2: its entry line, then after the weir's own line (from
// level 2) a heading and the evaluation's row rebuilt from the stored output; around the
// pressure-and-weir iteration its entry and exit lines, the weir evaluations inside it two
// levels quieter while the run's second trace level is positive. Nothing with the trace off.
TEST(BridgeHighFlow, DeckWeirAndIterationTrace) {
    const std::string entry = std::string(8, ' ') + "**** B_WEIR ****" + std::string(10, ' ') + "BRIDGE DECK WEIR FLOW";
    const std::string heading = "      W-EG    Q-WEIR  STA-LEFT STA-RIGHT    LENGTH      AREA  AVG HEAD      SUBM";
    for (const int level : {0, 2, 3}) {
        bridge_fix f(40, 40, 100, 0, 106, 108);
        deck_bridge(f, 1000.0f, 105.0f);
        f.bc.isec_weir = 2;
        f.jc.log_level = level;
        test::TraceUnit tu(f.jc);
        br_run r = f.run();
        b_weir(r, 110.0f);
        const weir_flow_o& o = f.s.weir_o;
        const std::string weir_line = std::string(20, ' ') + "<< WEIR FLOW >>      W-EG =" + fmt::F(110.0f, 11, 2) +
                                      "      Q-WEIR = " + fmt::F(o.q, 11, 1);
        const std::string row = fmt::F(110.0f, 10, 2) + fmt::F(o.q, 10, 1) + fmt::F(0.0f, 10, 1) +
                                fmt::F(40.0f, 10, 1) + fmt::F(40.0f, 10, 1) + fmt::F(80.0f, 10, 1) +
                                fmt::F(2.0f, 10, 2) + fmt::F(0.0f, 10, 3);
        std::vector<std::string> want;
        if (level > 2) want.push_back(entry);
        if (level > 1) {
            want.push_back("");
            want.push_back(weir_line);
        }
        if (level > 2) {
            want.push_back(heading);
            want.push_back(row);
        }
        EXPECT_EQ(tu.lines(), want) << level;
    }
    for (const int level_2 : {0, 1}) {
        bridge_fix f(40, 40, 100, 0, 106, 108);
        deck_bridge(f, 4000.0f, 107.0f);
        f.jc.log_level = 3;
        f.jc.log_level_2 = level_2;
        test::TraceUnit tu(f.jc);
        br_run r = f.run();
        ws_sec ws;
        b_d_pr(r, ws);
        ASSERT_TRUE(f.bo.is_m4_weir);
        const std::vector<std::string> got = tu.lines();
        EXPECT_EQ(test::count_line(got, "BRIDGE WEIR ITERATION"), 1) << level_2;
        EXPECT_EQ(test::count_line(got, "EXIT BRIDGE WEIR ITERATION"), 1) << level_2;
        EXPECT_EQ(f.jc.log_level, 3);  // put back
        // Inside the iteration the weir's lines appear only without the damping.
        std::size_t from = 0, to = 0;
        for (std::size_t j = 0; j < got.size(); ++j) {
            if (got[j] == "BRIDGE WEIR ITERATION") from = j;
            if (got[j] == "EXIT BRIDGE WEIR ITERATION") to = j;
        }
        int n_entry = 0;
        for (std::size_t j = from; j < to; ++j) n_entry += got[j] == entry ? 1 : 0;
        EXPECT_EQ(n_entry > 0, level_2 == 0) << level_2;
    }
}

// Bracket update from a pair of bridge and weir energies.
TEST(BridgeHighFlow, BracketUpdate) {
    struct Case {
        float eb, ew, qb;
        br_w_bracket expect;
        bool is_lower;
    };
    const Case cases[] = {
        {110.0f, 111.0f, 400.0f, {111.05f, 110.0f, 1000.0f, 400.0f}, true},   // bridge needs less
        {112.0f, 111.0f, 600.0f, {112.0f, 110.95f, 600.0f, 0.0f}, false},     // bridge needs more
        {111.0f, 111.0f, 500.0f, {111.05f, 111.0f, 1000.0f, 500.0f}, true},   // equal: the lower side
    };
    for (const Case& c : cases) {
        br_w_bracket b{200.0f, 100.0f, 1000.0f, 0.0f};
        EXPECT_EQ(b_w_itr5(c.eb, c.ew, c.qb, b), c.is_lower);
        EXPECT_ABS(b.eg_max, c.expect.eg_max, 1e-4);
        EXPECT_ABS(b.eg_min, c.expect.eg_min, 1e-4);
        EXPECT_EQ(b.q_max, c.expect.q_max);
        EXPECT_EQ(b.q_min, c.expect.q_min);
    }
}

// Pressure flow alone below the road's lowest point: the weir iteration has no bracket and
// gives up without a flag.
TEST(BridgeHighFlow, NoBracketGivesUpSilently) {
    bridge_fix f(40, 40, 100, 0, 106, 108);
    deck_bridge(f, 1500.0f, 107.0f);
    f.bc.method = br_method::pressure;
    f.bo.eg(br_method::press_only) = 107.9f;  // below the road: eg_min > eg_max
    br_run r = f.run();
    std::array<float, 4> col{};
    b_w_itr(r, 1500.0f, col);
    EXPECT_TRUE(f.bc.is_no_weir_p);
    EXPECT_TRUE(f.bc.is_no_weir_p2);
    EXPECT_FALSE(f.bc.node_flags.has_warn(41));
    EXPECT_FALSE(f.bc.node_flags.has_warn(105));
}

// A sluice iteration cut short fails with warning 42, or 43 inside the weir iteration.
TEST(BridgeHighFlow, SluiceFailureWarnings) {
    for (bool in_weir : {false, true}) {
        bridge_fix f(40, 40, 100, 0, 106, 108);
        deck_bridge(f, 3000.0f, 104.0f);
        f.bc.is_sluice = true;
        f.bi.coef_sluice = 0.5f;
        f.bi.n_iter_max = 1;
        f.bi.tol = 1e-6f;
        f.bi.tol_q = 1e-7f;
        f.bc.is_weir_itr = in_weir;
        br_run r = f.run();
        b_pr_sl(r, 3000.0f, 110.0f);
        EXPECT_TRUE(f.bc.is_no_weir_p);
        EXPECT_EQ(f.bc.node_flags.has_warn(42), !in_weir);
        EXPECT_EQ(f.bc.node_flags.has_warn(43), in_weir);
    }
}

// The road-weir face: the face passing less flow, or the upstream face with high flow by
// the energy method.
TEST(BridgeHighFlow, RoadWeirFace) {
    struct Case {
        float crest_ds;
        bool is_high_energy;
        int expect;
    };
    for (const Case c : {Case{108.0f, false, 2}, Case{108.5f, false, 3}, Case{107.5f, false, 2}, Case{108.5f, true, 2}}) {
        bridge_fix f(40, 40, 100, 0, 106, 108);
        deck_bridge(f, 1000.0f, 105.0f);
        f.s.sec(3).se_set(3).el(1) = f.s.sec(3).se_set(3).el(2) = c.crest_ds;
        f.bi.is_high_energy = c.is_high_energy;
        br_run r = f.run();
        b_beg_isec_weir(r);
        EXPECT_EQ(f.bc.isec_weir, c.expect) << c.crest_ds;
    }
}

}  // namespace
}  // namespace wep
