// Culvert groups of a lateral structure: barrel flow against an independent search on the
// culvert energy routine, headwater and tailwater stations, reverse flow with the inverts
// exchanged, one-way (flap) options, dry and level barrels, the "CUV_SUBMERGE" reduction, the
// outlet form an unsteady step holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

#include "state/unsteady_arrays.h"
#include "structures/culvert_fixture.h"
#include "structures/lateral_culverts.h"
#include "test_util.h"

namespace wep {
namespace {

float total(const std::vector<float>& v) { return std::accumulate(v.begin(), v.end(), 0.0f); }

// Flow of one barrel whose upstream energy is eg, by bisection on the culvert energy routine.
float flow_for_energy(const clvrt_i& g, float eg, float ds) {
    float lo = 0.0f, hi = 1.0f;
    auto energy = [&](float q) {
        clv_eval e;
        e.g = g;
        e.g.num_barrel_c = 1;
        return culvert_clv_get_eg(e, eg, eg, ds, ds, q);
    };
    while (energy(hi) < eg) hi *= 2.0f;
    for (int k = 0; k < 60; ++k) {
        const float m = 0.5f * (lo + hi);
        (energy(m) < eg ? lo : hi) = m;
    }
    return 0.5f * (lo + hi);
}

struct Fixture {
    lw_layout l;
    lw_calc c;
    lw_out o;
    lw_opening_env env;
    lw_clv_opts opts;
    std::vector<lw_clv_group> groups;
    Fixture(float hw, float tw) {
        l.sta = {0.0f, 10.0f, 20.0f, 30.0f};
        l.hw_cell = {0, 0, 0};
        l.tw_cell = {0, 0, 0};
        l.hw_sta = {0.0f, 30.0f};
        l.tw_sta = {0.0f, 30.0f};
        c.size_for(l);
        c.ws_sta_hw.assign(4, hw);
        c.ws_sta_tw.assign(4, tw);
        c.el_clv_min = 99.0f;
        lw_clv_group g;
        g.g = test::make_group(2, 3.0f, 4.0f);  // box 3 x 4, inverts 100 / 99
        g.g.num_barrel = 1;
        g.g.sta_us(1) = 5.0f;
        g.g.sta_ds(1) = 25.0f;
        groups.push_back(g);
    }
    void run(float eg_max = 200.0f) { lw_q_clv(l, c, o, env, opts, groups, eg_max); }
};

TEST(LateralCulverts, BarrelFlowMatchesTheCulvertEnergy) {
    for (const float hw : {102.0f, 104.5f, 107.0f}) {
        Fixture f(hw, 100.0f);
        f.run();
        const float q_ref = flow_for_energy(f.groups[0].g, hw, 100.0f);
        ASSERT_GT(q_ref, 1.0f);
        EXPECT_REL(f.o.q_clv, q_ref, 0.01) << hw;
        EXPECT_EQ(f.c.clv_grp_q[0][0], f.o.q_clv);
        // In at the headwater station's segment, out at the tailwater station's segment.
        EXPECT_EQ(f.c.q_sta[0], f.o.q_clv);
        EXPECT_EQ(f.c.q_clv_sta_hw[0], f.o.q_clv);
        EXPECT_EQ(f.c.q_sta_tw[2], -f.o.q_clv);
        EXPECT_EQ(f.c.q_clv_sta_tw[2], -f.o.q_clv);
        EXPECT_EQ(total(f.c.q_sta_tw), -f.o.q_clv);
        EXPECT_GT(f.c.dqdz_hw_sta[0], 0.0f);
        EXPECT_LE(f.c.dqdz_tw_sta[2], 0.0f);
        EXPECT_TRUE(f.o.clv_o[0].is_flow);
        EXPECT_FALSE(f.c.is_dry);
    }
}

TEST(LateralCulverts, ReverseFlowAndOneWayOptions) {
    struct Case {
        float hw, tw;
        bool block_pos, block_neg, flows;
    };
    const Case cases[] = {
        {100.0f, 104.0f, false, false, true},  {100.0f, 104.0f, false, true, false},
        {100.0f, 104.0f, true, false, true},   {104.0f, 100.0f, true, false, false},
        {104.0f, 100.0f, false, true, true},   {99.5f, 99.8f, false, false, false},  // below both inverts
        {103.0f, 103.0f, false, false, false},                                      // level
    };
    for (const Case& k : cases) {
        Fixture f(k.hw, k.tw);
        f.opts.is_block_pos = k.block_pos;
        f.opts.is_block_neg = k.block_neg;
        f.run();
        EXPECT_EQ(f.o.clv_o[0].is_flow, k.flows) << k.hw << " " << k.tw;
        if (!k.flows) {
            EXPECT_EQ(f.o.q_clv, 0.0f);
            EXPECT_EQ(f.c.clv_grp_q[0][0], 0.0f);
            EXPECT_EQ(total(f.c.q_sta), 0.0f);
            continue;
        }
        const bool is_neg = k.tw > k.hw;
        EXPECT_EQ(f.o.q_clv < 0.0f, is_neg);
        EXPECT_EQ(f.o.clv_o[0].el_inv_in, is_neg ? 99.0f : 100.0f);
        EXPECT_EQ(f.o.clv_o[0].ws_hw, k.hw);
        if (is_neg) {
            clvrt_i g = f.groups[0].g;
            g.inv_us = g.inv_us_eff = 99.0f;
            g.inv_ds = g.inv_ds_eff = 100.0f;
            EXPECT_REL(f.o.q_clv, -flow_for_energy(g, k.tw, k.hw), 0.01);
            EXPECT_GE(f.c.dqdz_hw_sta[0], 0.0f);  // a higher headwater slows the reverse flow
            EXPECT_LT(f.c.dqdz_tw_sta[2], 0.0f);
        }
    }
}

// A culvert group with a fill 1 ft deep works on its effective inverts (101 / 100 ft, as read
// 100 / 99 ft) and its reduced rise: a headwater between the inlet invert as read and the
// effective one passes nothing, a higher one the flow of the filled barrel, also in reverse
// (truth: the independent search on the culvert energy of the filled barrel).
TEST(LateralCulverts, FilledBarrelsWorkOnTheirEffectiveInverts) {
    struct Case {
        float hw, tw;
        bool flows;
    } cases[] = {{100.8f, 99.0f, false}, {104.0f, 99.5f, true}, {99.5f, 104.0f, true}};
    for (const Case& k : cases) {
        Fixture f(k.hw, k.tw);
        clvrt_i& g = f.groups[0].g;
        g.is_filled = true;
        g.depth_fill = 1.0f;
        g.inv_us_eff = g.inv_us_eff2 = 101.0f;
        g.inv_ds_eff = g.inv_ds_eff2 = 100.0f;
        g.rise_eff = 2.0f;
        g.inv_eff_max = 101.0f;
        f.run();
        EXPECT_EQ(f.o.clv_o[0].is_flow, k.flows) << k.hw << " " << k.tw;
        const bool is_neg = k.tw > k.hw;
        EXPECT_EQ(f.o.clv_o[0].el_inv_in, is_neg ? 100.0f : 101.0f);
        EXPECT_EQ(f.o.clv_o[0].el_inv_out, is_neg ? 101.0f : 100.0f);
        if (!k.flows) {
            EXPECT_EQ(f.o.q_clv, 0.0f);
            continue;
        }
        clvrt_i r = g;
        if (is_neg) {
            r.inv_us_eff = r.inv_us_eff2 = 100.0f;
            r.inv_ds_eff = r.inv_ds_eff2 = 101.0f;
        }
        const float q_ref = flow_for_energy(r, std::max(k.hw, k.tw), std::min(k.hw, k.tw));
        EXPECT_REL(f.o.q_clv, is_neg ? -q_ref : q_ref, 0.01) << k.hw << " " << k.tw;
    }
}

TEST(LateralCulverts, NothingBelowTheLowestInvertAndNoGroups) {
    Fixture f(104.0f, 100.0f);
    f.run(99.0f);
    EXPECT_EQ(f.o.q_clv, 0.0f);
    EXPECT_EQ(f.o.clv_o[0].ws_hw, 100.0f);  // the working inverts are reported
    EXPECT_EQ(f.o.clv_o[0].ws_tw, 99.0f);
    f.groups.clear();
    f.run();
    EXPECT_GT(f.o.q_clv, 1e38f);
    EXPECT_FALSE(f.o.is_clv);
}

TEST(LateralCulverts, SmallEnergyDifferenceReducedOnRequest) {
    const clvrt_i g = test::make_group(2, 3.0f, 4.0f);
    const float plain = lw_clv(true, 0.001f, g, 103.0f, 103.0f, 102.9f, 102.9f, 20).q;
    mod_un_custom::custom(57) = true;
    const float reduced = lw_clv(true, 0.001f, g, 103.0f, 103.0f, 102.9f, 102.9f, 20).q;
    const float far = lw_clv(true, 0.001f, g, 103.0f, 103.0f, 101.0f, 101.0f, 20).q;
    mod_un_custom::custom(57) = false;
    ASSERT_GT(plain, 0.0f);
    EXPECT_REL(reduced, 0.5f * plain, 1e-4);
    EXPECT_REL(far, lw_clv(true, 0.001f, g, 103.0f, 103.0f, 101.0f, 101.0f, 20).q, 1e-6);
}

TEST(LateralCulverts, TwoDimensionalTailwaterSpreadsOverTheTopWidth) {
    Fixture f(104.0f, 100.0f);
    f.l.is_tw_2d = true;
    f.l.tw_sta = {0.0f, 20.0f, 30.0f};
    f.c.size_for(f.l);
    f.c.ws_sta_hw.assign(4, 104.0f);
    f.c.ws_cell_tw = {100.0f, 100.0f};
    f.groups[0].g.sta_ds(1) = 20.0f;  // window around a station between two segments
    f.run();
    ASSERT_GT(f.o.q_clv, 0.0f);
    EXPECT_REL(f.c.q_sta_tw[1], -0.5f * f.o.q_clv, 1e-5);
    EXPECT_REL(f.c.q_sta_tw[2], -0.5f * f.o.q_clv, 1e-5);
    EXPECT_REL(total(f.c.q_clv_sta_tw), -f.o.q_clv, 1e-5);
    EXPECT_GT(f.c.area_sta_tw[1], 0.0f);
    EXPECT_EQ(f.c.q_sta[0], f.o.q_clv);  // the river headwater takes it at its segment
}

// A box under outlet control with its tailwater at the outlet's crown (99.85 + 4.5 ft): the
// barrel's friction jumps where the outlet runs full (the crown adds its 10 ft span to the
// wetted perimeter), and the flow for one headwater with it, so the form the tailwater picks
// (outlet_mode 0) gives flows more than 5 % apart 0.01 ft either side of the crown. The form
// an unsteady step holds (1 full, 2 part full) keeps its flow within 1 % across the crown.
TEST(LateralCulverts, HeldOutletFormKeepsTheFlowAcrossTheCrown) {
    const clvrt_i g = test::make_group(2, 4.5f, 10.0f, 60.0f, 100.0f, 99.85f);
    const float crown = 99.85f + 4.5f, eg = 106.0f, d = 0.005f;
    auto flow = [&](int mode, float tw) {
        clvrt_i h = g;
        h.outlet_mode = mode;
        return lw_clv(true, 0.001f, h, eg, eg - 0.2f, tw + 0.3f, tw, 20);
    };
    const lw_clv_flow under = flow(0, crown - d), over = flow(0, crown + d);
    ASSERT_EQ(under.e.c.control_used, 2);
    ASSERT_EQ(over.e.c.control_used, 2);
    EXPECT_FALSE(under.e.c.is_out_full);
    EXPECT_TRUE(over.e.c.is_out_full);
    EXPECT_GT(under.q, 1.05f * over.q);

    const lw_clv_flow held_under = flow(2, crown + d), held_over = flow(1, crown - d);
    EXPECT_FALSE(held_under.e.c.is_out_full);
    EXPECT_LT(held_under.e.c.depth_o, 4.5f);
    EXPECT_REL(held_under.q, under.q, 0.01);
    EXPECT_TRUE(held_over.e.c.is_out_full);
    EXPECT_REL(held_over.q, over.q, 0.01);
    // Held as the tailwater stands, the flows are the tailwater's own.
    EXPECT_EQ(flow(2, crown - d).q, under.q);
    EXPECT_EQ(flow(1, crown + d).q, over.q);
}

// The same box with an exit loss of 0.5: the outlet runs full where the stage that the
// tailwater's energy less the unrecovered half of the barrel's velocity head gives at the
// crown comes within 0.1 ft of it, a tailwater found here by bisection (0.1 ft over the crown).
// Either side of it the forms' flows lie more than 2 % apart;
// each held form keeps its own flow within 1 % across it, and held as the tailwater stands it
// gives the tailwater's own flow within 0.2 %.
TEST(LateralCulverts, HeldOutletFormKeepsTheFlowWithAnExitLossUnderOne) {
    clvrt_i g = test::make_group(2, 4.5f, 10.0f, 60.0f, 100.0f, 99.85f);
    g.kx = 0.5f;
    const float crown = 99.85f + 4.5f, eg = 106.0f, d = 0.005f;
    auto flow = [&](int mode, float tw) {
        clvrt_i h = g;
        h.outlet_mode = mode;
        return lw_clv(true, 0.001f, h, eg, eg - 0.2f, tw + 0.3f, tw, 20);
    };
    float lo = crown - 1.0f, hi = eg - 0.4f;
    ASSERT_FALSE(flow(0, lo).e.c.is_out_full);
    ASSERT_TRUE(flow(0, hi).e.c.is_out_full);
    for (int k = 0; k < 40 && hi - lo > 1.0e-4f; ++k) {
        const float m = 0.5f * (lo + hi);
        (flow(0, m).e.c.is_out_full ? hi : lo) = m;
    }
    const float at = 0.5f * (lo + hi);
    ASSERT_GT(at, crown);
    const lw_clv_flow under = flow(0, at - d), over = flow(0, at + d);
    ASSERT_EQ(under.e.c.control_used, 2);
    ASSERT_EQ(over.e.c.control_used, 2);
    ASSERT_FALSE(under.e.c.is_out_full);
    ASSERT_TRUE(over.e.c.is_out_full);
    EXPECT_GT(std::fabs(under.q - over.q), 0.02f * over.q);

    const lw_clv_flow held_under = flow(2, at + d), held_over = flow(1, at - d);
    EXPECT_FALSE(held_under.e.c.is_out_full);
    EXPECT_REL(held_under.q, under.q, 0.01);
    EXPECT_TRUE(held_over.e.c.is_out_full);
    EXPECT_REL(held_over.q, over.q, 0.01);
    // (the held part-full outlet stays under the crown where the tailwater's form would let
    // the profile's stage reach it)
    EXPECT_REL(flow(2, at - d).q, under.q, 0.002);
    EXPECT_REL(flow(1, at + d).q, over.q, 0.002);
}

// A box with an exit loss of 0.5 whose headwater energy stands 0.05 ft under its outlet's crown
// (210.07 ft) and the tailwater's energy 0.07 ft under it, within the 0.1 ft over which the
// recovered velocity head counts the outlet full: a full outlet leaves with at least the crown's
// stage and its velocity head, more than the headwater has at any flow, so the outlet runs part
// full while the tailwater's energy stands under the crown. The flow is the barrel's for that
// energy (the energy it needs is the headwater's within the search's tolerance), as the
// part-full outlet held gives it; the full form gave no flow (a creek's step at its base flow
// that then held the outlet full and every barrel at no flow went unstable).
TEST(LateralCulverts, AnOutletWithAnExitLossUnderOneDoesNotFillUnderAHeadwaterBelowItsCrown) {
    clvrt_i g = test::make_group(2, 6.5f, 16.0f, 74.0f, 203.72f, 203.57f);
    g.kx = 0.5f;
    const float eg = 210.018f, ws = 209.775f, et = 210.002f, wt = 209.621f;
    const lw_clv_flow f = lw_clv(true, 0.001f, g, eg, ws, et, wt, 20);
    ASSERT_EQ(f.e.c.control_used, 2);
    EXPECT_FALSE(f.e.c.is_out_full);
    ASSERT_GT(f.q, 10.0f);
    clv_eval e;
    e.g = g;
    e.g.num_barrel_c = 1;
    EXPECT_NEAR(culvert_clv_get_eg(e, eg, ws, et, wt, f.q), eg, 0.01);
    clvrt_i held = g;
    held.outlet_mode = 2;
    EXPECT_REL(lw_clv(true, 0.001f, held, eg, ws, et, wt, 20).q, f.q, 0.01);
    // with the tailwater over the crown and the headwater above it the outlet fills
    const lw_clv_flow over = lw_clv(true, 0.001f, g, 210.6f, 210.4f, 210.35f, 210.3f, 20);
    EXPECT_TRUE(over.e.c.is_out_full);
    EXPECT_GT(over.q, 0.0f);
}

// A box with an exit loss of 0.5 whose tailwater's energy stands up to 0.2 ft over the outlet's
// crown (208.59 ft), its stage 0.1 ft under it: the outlet counts full at a flow and part full
// at a larger one, where the barrel may need less energy. The headwater slope stays positive
// at every such tailwater and headwater (0.1 to 0.4 ft over the tailwater's energy), as the
// barrel's own flows rise with the headwater's energy; a secant across the change of form gave
// slopes of the wrong sign (-10 cfs/ft held by an inline crossing's step, which went unstable).
TEST(LateralCulverts, FlowSlopeStaysPositiveWhereTheOutletFormChangesAboveTheFlow) {
    clvrt_i g = test::make_group(2, 6.0f, 16.0f, 62.0f, 202.71f, 202.59f);
    g.kx = 0.5f;
    const float crown = 202.59f + 6.0f;
    for (int i = 0; i <= 40; ++i) {
        const float et = crown + 0.005f * static_cast<float>(i), wt = et - 0.21f;
        for (int k = 0; k <= 30; ++k) {
            const float eg = et + 0.1f + 0.01f * static_cast<float>(k), ws = eg - 0.65f;
            const lw_clv_flow f = lw_clv(true, 0.001f, g, eg, ws, et, wt, 20);
            if (!(f.q > 0.1f)) continue;
            EXPECT_GT(lw_clv_slopes(f, eg, ws, et, wt).dq_up, 0.0f) << et << " " << eg;
        }
    }
}

// lw_clv asked for the energies' slopes gives what its secant slopes replaced by lw_clv_slopes
// give, bit for bit, over a table of barrels and waters: outlet control part full and full, an
// inlet control redone under outlet control (inlet at 101 ft over a tailwater above its outlet
// energy), a free outfall, a flow too small for either. With the custom submergence cutting a
// flow to 0.1 cfs or less (0.006 ft of energy apart: 3 % of the flow) lw_clv_slopes has no
// slopes of its own and keeps the secant ones of the flow before the cut: over twice that flow,
// which needs 3 times the energy difference of a full barrel with no exit loss (its velocity
// head under the tailwater's), within the flow search's tolerance.
TEST(LateralCulverts, EnergySlopesOnRequestAreTheSecantSlopesReplaced) {
    struct Case {
        const char* what;
        clvrt_i g;
        float eg, ws_tw;
        bool is_cut;
    };
    const Case cases[] = {
        {"part full", test::make_group(2, 2.5f, 16.0f, 96.0f, 100.28f, 100.0f), 101.524f, 101.5f, false},
        {"outlet under the tailwater", test::make_group(2, 2.5f, 16.0f, 96.0f, 100.28f, 100.0f), 102.87f, 102.8f, false},
        {"free outfall", test::make_group(2, 2.5f, 16.0f, 96.0f, 100.28f, 100.0f), 101.2f, 99.5f, false},
        {"inlet control redone", test::make_group(1, 3.0f, 3.0f, 40.0f, 101.0f, 96.0f), 103.5f, 100.2f, false},
        {"a trickle", test::make_group(2, 2.0f, 2.0f), 100.02f, 99.0f, false},
        {"cut by the custom submergence", test::make_group(2, 2.0f, 2.0f), 103.0f, 102.974f, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        mod_un_custom::custom(57) = k.is_cut;
        const float et = k.ws_tw + 0.02f;
        const lw_clv_flow secant = lw_clv(true, 0.001f, k.g, k.eg, k.eg, et, k.ws_tw, 20);
        const lw_clv_slope replaced = lw_clv_slopes(secant, k.eg, k.eg, et, k.ws_tw);
        const lw_clv_flow asked = lw_clv(true, 0.001f, k.g, k.eg, k.eg, et, k.ws_tw, 20, true);
        mod_un_custom::custom(57) = false;
        EXPECT_EQ(asked.q, secant.q);
        EXPECT_EQ(asked.dqdz_us, replaced.dq_up);
        EXPECT_EQ(asked.dqdz_ds, replaced.dq_dn);
        if (k.is_cut) {
            const lw_clv_flow uncut = lw_clv(true, 0.001f, k.g, k.eg, k.eg, et, k.ws_tw, 20);
            ASSERT_GT(uncut.q, 0.1f);
            EXPECT_LE(asked.q, 0.1f);
            EXPECT_EQ(asked.dqdz_us, uncut.dqdz_us);
            // a secant over twice the flow, q growing as the root of the energy difference:
            // q / (3 de), de the 0.006 ft apart less the flow search's tolerance (0.01 ft)
            const float root_law = uncut.q / (3.0f * (k.eg - et));
            EXPECT_GT(asked.dqdz_us, 0.9f * root_law);
            EXPECT_LT(asked.dqdz_us, 2.0f * root_law);
        }
    }
}

// The slopes the network rows take for a barrel's flow (lw_clv_slopes), against central
// differences of the flow found by bisection on the energy routine, for a wide, low box (16 x
// 2.5 ft, 96 ft): part full with the tailwater over the outlet's critical depth 0.004 and
// 0.0015 ft of energy below the headwater (at 0.0015 ft a tenth more flow needs under 0.01 ft
// more energy, and lw_clv's own slopes are none; at 0.004 ft its tailwater slope is a tenth
// of the headwater's), a free outfall, and the outlet under the tailwater. The headwater
// slope is a secant over a larger flow: within 30 % above the tangent, and at least a fifth
// of it where the flow grows as the root of a vanishing difference of energy. The tailwater
// takes the headwater's slope where it sets the outlet's depth, and none at a free outfall.
TEST(LateralCulverts, FlowSlopesMatchTheFlowsOwnDifferences) {
    const clvrt_i g = test::make_group(2, 2.5f, 16.0f, 96.0f, 100.28f, 100.0f);
    const auto flow = [&](float eg, float et, float ws_tw) {
        float lo = 0.0f, hi = 1.0f;
        auto energy = [&](float q) {
            clv_eval e;
            e.g = g;
            e.g.num_barrel_c = 1;
            return culvert_clv_get_eg(e, eg, eg - 0.02f, et, ws_tw, q);
        };
        while (energy(hi) < eg) hi *= 2.0f;
        for (int k = 0; k < 60; ++k) {
            const float m = 0.5f * (lo + hi);
            (energy(m) < eg ? lo : hi) = m;
        }
        return 0.5 * (lo + hi);
    };
    struct Case {
        const char* what;
        float eg, ws_tw;
        bool is_tw_setting;
    };
    const Case cases[] = {
        {"part full, tailwater over critical depth", 101.524f, 101.5f, true},
        {"the same, 0.0015 ft of energy apart", 101.5215f, 101.5f, true},
        {"free outfall", 101.2f, 99.5f, false},
        {"outlet under the tailwater", 102.87f, 102.8f, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const float et = k.ws_tw + 0.02f;
        const lw_clv_flow f = lw_clv(true, 0.001f, g, k.eg, k.eg - 0.02f, et, k.ws_tw, 20);
        ASSERT_EQ(f.e.c.control_used, 2);
        const lw_clv_slope s = lw_clv_slopes(f, k.eg, k.eg - 0.02f, et, k.ws_tw);
        const float h = std::min(0.001f, 0.25f * (k.eg - et));
        const double up = (flow(k.eg + h, et, k.ws_tw) - flow(k.eg - h, et, k.ws_tw)) / (2.0 * h);
        const double dn = (flow(k.eg, et + h, k.ws_tw + h) - flow(k.eg, et - h, k.ws_tw - h)) / (2.0 * h);
        EXPECT_LE(s.dq_up, 1.3 * up);
        EXPECT_GE(s.dq_up, 0.2 * up);
        if (k.is_tw_setting) {
            EXPECT_NEAR(s.dq_dn / s.dq_up, dn / up, 0.1);
        } else {
            EXPECT_EQ(s.dq_dn, 0.0f);
            EXPECT_NEAR(dn / up, 0.0, 0.02);
        }
    }
}

// A lateral structure's culvert group in an unsteady step: the slopes its flow places at the
// headwater and tailwater stations, against central differences of the group's own flow, for
// the wide, low box of the test above (16 x 2.5 ft, 96 ft) part full with the tailwater over
// the outlet's critical depth 0.02 ft below the headwater (a tenth more flow needs under
// 0.01 ft more energy), and its outlet under the tailwater. The tailwater sets the outlet's
// depth in both: its slope is the headwater's, of the other sign.
TEST(LateralCulverts, GroupFlowSlopesMatchTheGroupFlowsOwnDifferences) {
    struct Case {
        const char* what;
        float hw, tw;
    };
    const Case cases[] = {{"part full, 0.02 ft apart", 101.52f, 101.5f}, {"outlet under the tailwater", 102.87f, 102.8f}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        auto make = [&](float hw, float tw) {
            Fixture f(hw, tw);
            f.groups[0].g = test::make_group(2, 2.5f, 16.0f, 96.0f, 100.28f, 100.0f);
            f.groups[0].g.sta_us(1) = 5.0f;
            f.groups[0].g.sta_ds(1) = 25.0f;
            f.run();
            return f;
        };
        const Fixture f = make(k.hw, k.tw);
        ASSERT_GT(f.o.q_clv, 1.0f);
        const float h = 0.25f * (k.hw - k.tw);
        const double up = (make(k.hw + h, k.tw).o.q_clv - make(k.hw - h, k.tw).o.q_clv) / (2.0 * h);
        const double dn = (make(k.hw, k.tw + h).o.q_clv - make(k.hw, k.tw - h).o.q_clv) / (2.0 * h);
        ASSERT_GT(up, 0.0);
        const float d_hw = f.c.dqdz_hw_sta[0], d_tw = f.c.dqdz_tw_sta[2];
        EXPECT_LE(d_hw, 1.3 * up);
        EXPECT_GE(d_hw, 0.2 * up);
        EXPECT_NEAR(d_tw / d_hw, dn / up, 0.1);
    }
}

}  // namespace
}  // namespace wep
