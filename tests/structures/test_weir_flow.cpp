// Weir flow over a crest line and the submergence and design-head factors: closed forms
// Q = C L H^1.5, the factor tables evaluated by hand, and the derivatives against central
// differences.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/run_stop.h"
#include "state/mod_data.h"
#include "state/unsteady_arrays.h"
#include "structures/inline_openings.h"
#include "structures/weir_flow.h"
#include "test_util.h"
#include "structures/inline_fixture.h"

namespace wep {
namespace {

float q_weir(float c, float len, float h) { return c * len * h * std::sqrt(h); }


// A downstream state with the same energy and water surface.
weir_c tail(float ws) {
    weir_c wc;
    wc.eg_ds = wc.ws_ds = ws;
    return wc;
}

// Flat crest at 100 from station 0 to 50 between walls, banks at 10 and 40: free flow splits
// by element centre and every summary value has its closed form.
TEST(WeirFlow, FlatCrestFreeFlowClosedForm) {
    auto xs = test::crest_section({{0, 110}, {0, 100}, {10, 100}, {40, 100}, {50, 100}, {50, 110}}, 10.0f, 40.0f);
    weir_i w = test::broad_weir(3.0f);
    weir_c wc = tail(90.0f);
    weir_flow_o wo;
    weir(job_c{}, 102.0f, *xs, w, wc, wo);
    EXPECT_REL(wo.q, q_weir(3.0f, 50.0f, 2.0f), 1e-6);
    EXPECT_REL(wo.q_lob, q_weir(3.0f, 10.0f, 2.0f), 1e-6);
    EXPECT_REL(wo.q_ch, q_weir(3.0f, 30.0f, 2.0f), 1e-6);
    EXPECT_REL(wo.q_rob, q_weir(3.0f, 10.0f, 2.0f), 1e-6);
    EXPECT_FLOAT_EQ(wo.length, 50.0f);
    EXPECT_FLOAT_EQ(wo.area, 100.0f);
    EXPECT_FLOAT_EQ(wo.depth_avg, 2.0f);
    EXPECT_FLOAT_EQ(wo.depth_max, 2.0f);
    EXPECT_FLOAT_EQ(wo.sta_wet_beg, 0.0f);
    EXPECT_FLOAT_EQ(wo.sta_wet_end, 50.0f);
    EXPECT_FLOAT_EQ(wo.subm, 0.0f);
    EXPECT_FLOAT_EQ(wo.head_diff, 2.0f);
    EXPECT_FLOAT_EQ(wo.coef, 3.0f);
    EXPECT_EQ(wo.q_win, undefined);  // no window given
    EXPECT_EQ(wo.area_win, undefined);
}

// Crest shapes: an element is the wetted part of a segment with the mean of its end
// elevations as crest; a vertical step gives each side its own elevation; a centre on the
// left bank station is channel; a clipped range carries nothing.
TEST(WeirFlow, ElementsOfCrestShapes) {
    const float c = 3.0f;
    {  // V crest, headwater halfway: two elements of length 5 with head 0.5
        auto xs = test::crest_section({{0, 102}, {10, 100}, {20, 102}});
        weir_i w = test::broad_weir(c);
        weir_c wc = tail(0.0f);
        weir_flow_o wo;
        w_xs_i_q(101.0f, *xs, w, wc, wo, test::crest_out());
        EXPECT_REL(wo.q, 2.0f * q_weir(c, 5.0f, 0.5f), 1e-5);
        EXPECT_FLOAT_EQ(wo.depth_max, 1.0f);
        EXPECT_FLOAT_EQ(wo.sta_wet_beg, 5.0f);
        EXPECT_FLOAT_EQ(wo.sta_wet_end, 15.0f);
    }
    {  // vertical step at 10: heads 2 and 1
        auto xs = test::crest_section({{0, 100}, {10, 100}, {10, 101}, {20, 101}});
        weir_i w = test::broad_weir(c);
        weir_c wc = tail(0.0f);
        weir_flow_o wo;
        w_xs_i_q(102.0f, *xs, w, wc, wo, test::crest_out());
        EXPECT_REL(wo.q, q_weir(c, 10.0f, 2.0f) + q_weir(c, 10.0f, 1.0f), 1e-6);
    }
    {  // element centred on the left bank station counts as channel
        auto xs = test::crest_section({{0, 100}, {10, 100}}, 5.0f, 8.0f);
        weir_i w = test::broad_weir(c);
        weir_c wc = tail(0.0f);
        weir_flow_o wo;
        w_xs_i_q(101.0f, *xs, w, wc, wo, test::crest_out());
        EXPECT_FLOAT_EQ(wo.q_lob, 0.0f);
        EXPECT_REL(wo.q_ch, q_weir(c, 10.0f, 1.0f), 1e-6);
    }
    {  // clipped range 20..30 of a flat crest 0..50
        auto xs = test::crest_section({{0, 100}, {50, 100}});
        xs->clip.sta_beg(1) = 20.0f;
        xs->clip.sta_end(1) = 30.0f;
        xs->clip.num = 1;
        xs->clip.is_on = true;
        weir_i w = test::broad_weir(c);
        weir_c wc = tail(0.0f);
        weir_flow_o wo;
        w_xs_i_q(102.0f, *xs, w, wc, wo, test::crest_out());
        EXPECT_REL(wo.q, q_weir(c, 40.0f, 2.0f), 1e-6);
        EXPECT_FLOAT_EQ(wo.length, 40.0f);
    }
}

// Ineffective water over the crest, from the section's slices at the headwater 102 (crest at
// 100, points at 10 and 20, one ineffective block over 10..20): water held below a block that
// is in force passes nothing; a permanent block below the water surface holds its water, the
// slice's crest raised to the block's elevation; a block that is not in force changes nothing.
// Truth: C L H^1.5 summed over the effective slices by hand.
TEST(WeirFlow, IneffectiveAndHeldWaterSlices) {
    const float c = 3.0f;
    struct Case {
        const char* what;
        float el;
        bool is_perm;
        float q;        // weir flow
        float length;   // flowing crest length
        bool is_ineff;  // the middle slice is ineffective
        bool is_held;   // and holds its water below el
    };
    const Case cases[] = {
        {"block above the water", 105.0f, false, q_weir(c, 40.0f, 2.0f), 40.0f, true, false},
        {"permanent block above the water", 103.0f, true, q_weir(c, 40.0f, 2.0f), 40.0f, true, false},
        {"held water below the water surface", 101.0f, true, q_weir(c, 40.0f, 2.0f) + q_weir(c, 10.0f, 1.0f), 50.0f,
         true, true},
        {"block below the water, not in force", 101.0f, false, q_weir(c, 50.0f, 2.0f), 50.0f, false, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        auto xs = test::crest_section({{0, 100}, {10, 100}, {20, 100}, {50, 100}});
        xs->ineff.is_on = true;
        xs->ineff.num = 1;
        xs->ineff.sta_beg(1) = 10.0f;
        xs->ineff.sta_end(1) = 20.0f;
        xs->ineff.el(1) = k.el;
        xs->ineff.is_perm(1) = k.is_perm;
        weir_i w = test::broad_weir(c);
        weir_c wc = tail(90.0f);
        weir_flow_o wo;
        xs_o& xo = test::crest_out();
        w_xs_i_q(102.0f, *xs, w, wc, wo, xo);
        EXPECT_REL(wo.q, k.q, 1e-6);
        EXPECT_FLOAT_EQ(wo.length, k.length);
        EXPECT_FLOAT_EQ(wo.sta_wet_beg, 0.0f);
        EXPECT_FLOAT_EQ(wo.sta_wet_end, 50.0f);
        // The crest section's properties at the headwater are read back from xs_o: the slice
        // of each crest segment with its ineffective and held-water marks.
        EXPECT_FALSE(xo.is_dry);
        EXPECT_FLOAT_EQ(xo.hp.wsel, 102.0f);
        EXPECT_REL(xo.area_all(1), 100.0f, 1e-6);
        EXPECT_FLOAT_EQ(xo.tw_all(1), 50.0f);
        ASSERT_EQ(xo.sl.num, 3);
        EXPECT_FLOAT_EQ(xo.sl.sta_beg(2), 10.0f);
        EXPECT_FLOAT_EQ(xo.sl.sta_end(2), 20.0f);
        EXPECT_EQ(xo.sl.is_ineff(2), k.is_ineff);
        EXPECT_EQ(xo.sl.is_ineff_perm(2), k.is_held);
        if (k.is_held) {
            EXPECT_FLOAT_EQ(xo.sl.el_ineff(2), 101.0f);
        }
        EXPECT_FALSE(xo.sl.is_ineff(1));
        EXPECT_FALSE(xo.sl.is_ineff(3));
    }
}

// The crest section's properties in xs_o: one slice per wetted crest segment with its wetted
// stations (a V crest at half depth: 5..10 and 10..15), area and top width of the wetted
// triangle; a dry crest is reported dry. The section's conveyance options are put back.
TEST(WeirFlow, CrestSectionResultsReadBack) {
    auto xs = test::crest_section({{0, 102}, {10, 100}, {20, 102}});
    xs->ksum[0] = 7;
    xs->ksum[1] = 8;
    xs->ksum[3] = 0;
    weir_i w = test::broad_weir(3.0f);
    weir_c wc = tail(0.0f);
    weir_flow_o wo;
    xs_o& xo = test::crest_out();
    w_xs_i_q(101.0f, *xs, w, wc, wo, xo);
    EXPECT_EQ(xs->ksum[0], 7);
    EXPECT_EQ(xs->ksum[1], 8);
    EXPECT_EQ(xs->ksum[3], 0);
    EXPECT_FALSE(xo.is_dry);
    EXPECT_FLOAT_EQ(xo.hp.wsel, 101.0f);
    EXPECT_REL(xo.hp.area(1), 5.0f, 1e-6);  // width 10, depth 1
    EXPECT_FLOAT_EQ(xo.tw(1), 10.0f);
    EXPECT_FLOAT_EQ(xo.sta_edge_l, 5.0f);
    EXPECT_FLOAT_EQ(xo.sta_edge_r, 15.0f);
    ASSERT_EQ(xo.sl.num, 2);
    EXPECT_FLOAT_EQ(xo.sl.sta_beg(1), 5.0f);
    EXPECT_FLOAT_EQ(xo.sl.sta_end(1), 10.0f);
    EXPECT_FLOAT_EQ(xo.sl.sta_beg(2), 10.0f);
    EXPECT_FLOAT_EQ(xo.sl.sta_end(2), 15.0f);
    w_xs_i_q(99.0f, *xs, w, wc, wo, xo);
    EXPECT_TRUE(xo.is_dry);
    EXPECT_EQ(wo.q, 0.0f);
}

// The crest set by the section's set count: a section of two sets carries its crest in the
// working line and is computed on that line alone (no lid); with three sets the third set is
// the crest and its clip list is the section's second one, where the open-top bays of an
// inline weir go. Truth: C L H^1.5 over the crest less the bays.
TEST(WeirFlow, CrestOfTwoAndThreeSetSections) {
    const float c = 3.0f;
    {
        auto xs = test::crest_section({{0, 100}, {50, 100}});
        xs->se_set(1).num = 2;
        xs->se_set(1).sta(1) = 0.0f;
        xs->se_set(1).el(1) = 90.0f;
        xs->se_set(1).sta(2) = 50.0f;
        xs->se_set(1).el(2) = 90.0f;
        xs->se_set(2) = xs->se;
        xs->num_se = 2;
        weir_i w = test::broad_weir(c);
        weir_c wc = tail(0.0f);
        weir_flow_o wo;
        w_xs_i_q(102.0f, *xs, w, wc, wo, test::crest_out());
        EXPECT_REL(wo.q, q_weir(c, 50.0f, 2.0f), 1e-6);
    }
    {
        // Ground 0..100 at 90 as the working line and set 1, the crest at 100 as set 3.
        auto xs = test::crest_section({{0, 90}, {100, 90}});
        xs->se_set(3).num = 2;
        xs->se_set(3).sta(1) = 0.0f;
        xs->se_set(3).el(1) = 100.0f;
        xs->se_set(3).sta(2) = 100.0f;
        xs->se_set(3).el(2) = 100.0f;
        xs->num_se = 3;
        i_weir_i iw;
        iw.num_gate = 1;
        iw.gate(1).is_open_top = true;
        iw.gate(1).width = 10.0f;
        iw.gate(1).num_open = 2;
        iw.gate(1).sta(1) = 25.0f;
        iw.gate(1).sta(2) = 75.0f;
        weir_i w = test::broad_weir(c);
        weir_c wc = tail(0.0f);
        weir_flow_o wo;
        const opening_flow f = in_weir(job_c{}, 102.0f, *xs, iw, w, wc, wo);
        EXPECT_REL(f.q, q_weir(c, 80.0f, 2.0f), 1e-6);
        EXPECT_FALSE(xs->clip_b.is_on);  // the section's own list is given back
    }
}

// A bare crest line (the structures between 2D cells): free flow C L H^1.5, the table's
// reduction at a submergence ratio of 0.9, nothing at equal stages, a sloping crest wetted
// over part of its length (the element from the wet end to the water line, its crest the mean
// of the two).
TEST(WeirFlow, BareCrestLine) {
    const float sta[] = {0.0f, 40.0f}, el[] = {101.0f, 101.0f};
    const float free = weir_line_flow(sta, el, 2, 2.6f, 104.0f, 100.0f, 0.0f);
    EXPECT_REL(free, 2.6 * 40.0 * std::pow(3.0, 1.5), 1e-6);
    EXPECT_REL(weir_line_flow(sta, el, 2, 2.6f, 104.0f, 101.0f + 0.9f * 3.0f, 0.0f), 0.93 * free, 1e-5);
    EXPECT_REL(weir_line_flow(sta, el, 2, 2.6f, 104.0f, 101.0f + 0.9f * 3.0f, 2.0f), 0.93 * 0.93 * free, 1e-5);
    EXPECT_EQ(weir_line_flow(sta, el, 2, 2.6f, 103.0f, 103.0f, 0.0f), 0.0f);
    const float sta2[] = {0.0f, 10.0f}, el2[] = {100.0f, 104.0f};
    EXPECT_REL(weir_line_flow(sta2, el2, 2, 3.0f, 102.0f, 90.0f, 0.0f), 3.0 * 5.0 * std::pow(1.0, 1.5), 1e-6);
    EXPECT_EQ(weir_submergence_factor(0.76f), 1.0f);
    EXPECT_EQ(weir_submergence_factor(0.99995f), 0.0f);
    EXPECT_NEAR(weir_submergence_factor(0.97f), 0.72f - 0.5f * 0.145f, 1e-6);
}

// A breach coefficient over stations 0..10 and a reporting window over the same stations.
TEST(WeirFlow, BreachCoefficientAndWindow) {
    auto xs = test::crest_section({{0, 100}, {10, 100}, {50, 100}});
    weir_i w = test::broad_weir(3.0f);
    mod_data::weir_c_sta_a.allocate(1);
    mod_data::weir_c_sta_a(1) = weir_c_sta{2.0f, 0.0f, 10.0f, true};
    w.is_coef_sta = true;
    w.nwc = 1;
    weir_c wc = tail(0.0f);
    wc.sta_win_beg = 0.0f;
    wc.sta_win_end = 10.0f;
    weir_flow_o wo;
    w_xs_i_q(102.0f, *xs, w, wc, wo, test::crest_out());
    const float q_b = q_weir(2.0f, 10.0f, 2.0f), q_r = q_weir(3.0f, 40.0f, 2.0f);
    EXPECT_REL(wo.q, q_b + q_r, 1e-6);
    EXPECT_REL(wo.q_win, q_b, 1e-6);
    EXPECT_FLOAT_EQ(wo.area_win, 20.0f);
    EXPECT_REL(wo.vel_win, q_b / 20.0f, 1e-6);
    EXPECT_REL(wo.coef, (q_b * 2.0f + q_r * 3.0f) / (q_b + q_r), 1e-6);
}

// Dry crest: zero flows, undefined window, earlier averages kept. A wetted crest with a flow
// of 0.001 or less gets the neutral flow-weighted values.
TEST(WeirFlow, DryAndNearlyDryCrest) {
    auto xs = test::crest_section({{0, 100}, {50, 100}});
    weir_i w = test::broad_weir(3.0f);
    weir_c wc = tail(0.0f);
    weir_flow_o wo;
    wo.depth_avg = 7.0f;
    wo.subm = 0.5f;
    wo.head_diff = 0.3f;
    wo.coef = 9.0f;
    w_xs_i_q(99.0f, *xs, w, wc, wo, test::crest_out());
    EXPECT_EQ(wo.q, 0.0f);
    EXPECT_EQ(wo.length, 0.0f);
    EXPECT_EQ(wo.depth_max, 0.0f);
    EXPECT_EQ(wo.q_win, undefined);
    EXPECT_EQ(wo.vel_win, undefined);
    EXPECT_FLOAT_EQ(wo.depth_avg, 7.0f);
    EXPECT_FLOAT_EQ(wo.subm, 0.5f);
    EXPECT_FLOAT_EQ(wo.head_diff, 0.3f);
    EXPECT_FLOAT_EQ(wo.coef, 9.0f);

    w_xs_i_q(100.0001f, *xs, w, wc, wo, test::crest_out());
    ASSERT_GT(wo.q, 0.0f);
    ASSERT_LE(wo.q, 0.001f);
    EXPECT_FLOAT_EQ(wo.subm, 1.0f);
    EXPECT_FLOAT_EQ(wo.head_diff, 0.0f);
    EXPECT_FLOAT_EQ(wo.coef, 3.0f);
}

// The factors of one element, crest at 100 with head 2 (headwater 102), by hand from the
// tables: broad-crested, energy blend, ogee, sharp-crested, exponent.
TEST(WeirFlow, SubmergenceAndDesignHeadFactors) {
    struct Case {
        const char* what;
        float eg_ds, ws_ds;
        float s, f, ratio;
        void (*setup)(weir_i&);
    };
    auto none = [](weir_i&) {};
    auto ogee = [](weir_i& w) { w.is_ogee = true; };
    const Case cases[] = {
        {"broad ratio 0.9", 101.8f, 101.8f, 0.93f, 1.0f, 0.9f, none},
        {"broad ratio 0.76", 101.52f, 101.52f, 1.0f, 1.0f, 0.76f, none},
        {"broad ratio 0.86", 101.72f, 101.72f, 0.985f - 0.5f * 0.025f, 1.0f, 0.86f, none},
        {"broad ratio 0.99995", 101.9999f, 101.9999f, 0.0f, 1.0f, 0.99995f, none},
        {"broad tailwater below crest", 95.0f, 95.0f, 1.0f, 1.0f, 0.0f, none},
        // energy ratio 0.96, water-surface ratio 0.80: ratio 0.832
        {"energy blend", 101.92f, 101.6f, 1.0f - 0.9f * 0.015f, 1.0f, 0.832f, none},
        // ogee: (hw - ws)/H = 0.1 between 0.086 (40 %) and 0.23 (10 %)
        {"ogee x 0.1", 101.8f, 101.8f, 1.0f - (40.0f - 30.0f * 0.014f / 0.144f) / 100.0f, 1.0f, 0.9f, ogee},
        {"ogee free", 95.0f, 95.0f, 1.0f, 1.0f, 0.0f, ogee},
        {"ogee He/Hd 2", 95.0f, 95.0f, 1.0f, 1.07f, 0.0f, [](weir_i& w) { w.is_ogee = true; w.head_design = 1.0f; }},
        {"ogee He/Hd 0.5", 95.0f, 95.0f, 1.0f, 0.88f + 0.06f * 0.19f / 0.30f, 0.0f,
         [](weir_i& w) { w.is_ogee = true; w.head_design = 4.0f; }},
        {"ogee He/Hd 1", 95.0f, 95.0f, 1.0f, 1.0f, 0.0f, [](weir_i& w) { w.is_ogee = true; w.head_design = 2.0f; }},
        {"sharp Villemonte 0.5", 101.0f, 101.0f, std::pow(1.0f - 0.5f * std::sqrt(0.5f), 0.385f), 1.0f, 0.5f,
         [](weir_i& w) { w.is_sharp = true; }},
        {"sharp tailwater below crest", 101.0f, 99.0f, 1.0f, 1.0f, 0.0f, [](weir_i& w) { w.is_sharp = true; }},
        {"broad exponent 2", 101.8f, 101.8f, 0.93f * 0.93f, 1.0f, 0.9f, [](weir_i& w) { w.stab_exp = 2.0f; }},
    };
    for (const Case& c : cases) {
        weir_i w = test::broad_weir(3.0f);
        c.setup(w);
        weir_c wc;
        wc.eg_ds = c.eg_ds;
        wc.ws_ds = c.ws_ds;
        const weir_factors fs = w_c_sub(w, wc, 100.0f, 2.0f, 102.0f);
        EXPECT_ABS(fs.s, c.s, 2e-5) << c.what;
        EXPECT_ABS(fs.f, c.f, 2e-5) << c.what;
        EXPECT_ABS(wc.subm, c.ratio, 2e-5) << c.what;
    }
}

// A head that is not positive (the lowered evaluation of the derivative steps) takes the
// limit of the ratio: free below the crest, drowned above it, never a division by zero.
TEST(WeirFlow, NonPositiveHeadTakesTheLimit) {
    for (const float h : {0.0f, -0.01f}) {
        weir_i w = test::broad_weir(3.0f);
        weir_c below = tail(99.0f), above = tail(100.5f);
        EXPECT_EQ(w_c_sub(w, below, 100.0f, h, 100.0f + h).s, 1.0f) << h;
        EXPECT_EQ(w_c_sub(w, above, 100.0f, h, 100.0f + h).s, 0.0f) << h;
        EXPECT_EQ(above.subm, 1.0f) << h;
    }
}

// Sharp-crested coefficient formulas rewrite C: head 1 over a weir of height 2.
TEST(WeirFlow, SharpCrestedCoefficients) {
    struct Case {
        bool kc;
        float m;
        float coef;
    };
    const Case cases[] = {
        {false, 0.0f, 3.27f + 0.428f * 0.5f},
        {true, 0.0f, 5.35f * (0.602f + 0.075f * 0.5f)},  // index 0 takes the first row
        {true, 4.0f, 5.35f * (0.595f + 0.030f * 0.5f)},
        {true, 11.0f, 5.35f * (0.587f - 0.0023f * 0.5f)},  // beyond the table: last row
    };
    for (const Case& c : cases) {
        weir_i w = test::broad_weir(3.0f);
        w.is_sharp = true;
        w.is_coef_kc = c.kc;
        w.is_coef_rb = !c.kc;
        w.class_kc = c.m;
        w.height = 2.0f;
        weir_c wc = tail(50.0f);
        w_c_sub(w, wc, 100.0f, 1.0f, 101.0f);
        EXPECT_REL(w.coef, c.coef, 1e-6) << c.kc << " " << c.m;
    }
    // A weir height of 0 leaves the coefficient alone.
    weir_i w = test::broad_weir(3.0f);
    w.is_sharp = w.is_coef_rb = true;
    weir_c wc = tail(50.0f);
    w_c_sub(w, wc, 100.0f, 1.0f, 101.0f);
    EXPECT_EQ(w.coef, 3.0f);
}

// With "IW_DZ" the derivatives match central differences of the flow, free and submerged
// (ratio 0.86, inside one segment of the table for all steps).
TEST(WeirFlow, DerivativesMatchCentralDifferences) {
    mod_un_custom::custom(8) = true;
    auto xs = test::crest_section({{0, 100}, {50, 100}});
    auto q_at = [&](float hw, float tw) {
        weir_i w = test::broad_weir(3.0f);
        weir_c wc = tail(tw);
        weir_flow_o wo;
        w_xs_i_q(hw, *xs, w, wc, wo, test::crest_out());
        return wo.q;
    };
    for (const float tw : {95.0f, 101.72f}) {
        weir_i w = test::broad_weir(3.0f);
        weir_c wc = tail(tw);
        weir_flow_o wo;
        const weir_dq dq = w_xs_i_q(102.0f, *xs, w, wc, wo, test::crest_out());
        EXPECT_FLOAT_EQ(wc.ws_ds, tw);  // the downstream values are put back
        const float d = 0.02f;
        const float cd_up = (q_at(102.0f + d, tw) - q_at(102.0f - d, tw)) / (2 * d);
        const float cd_dn = (q_at(102.0f, tw + d) - q_at(102.0f, tw - d)) / (2 * d);
        EXPECT_REL(dq.dz_up, cd_up, 0.005) << tw;
        EXPECT_ABS(dq.dz_dn, cd_dn, 0.005 * std::fabs(cd_up)) << tw;
    }
    // Without the switch no derivatives are accumulated.
    mod_un_custom::custom(8) = false;
    weir_i w = test::broad_weir(3.0f);
    weir_c wc = tail(101.72f);
    weir_flow_o wo;
    const weir_dq dq = w_xs_i_q(102.0f, *xs, w, wc, wo, test::crest_out());
    EXPECT_EQ(dq.dz_up, 0.0f);
    EXPECT_EQ(dq.dz_dn, 0.0f);
}

// A coefficient outside 0.001..3e38 stops the run with the weir message naming the node.
TEST(WeirFlow, InvalidCoefficientStops) {
    mod_data::node_a.allocate(1);
    node& nd = mod_data::node_a(1);
    nd.river_name = "Big Creek";
    nd.reach_name = "Upper";
    nd.rs_text = "1200";
    nd.node_name = "Dam";
    auto xs = test::crest_section({{0, 100}, {50, 100}});
    xs->ns = 1;
    for (const float c : {0.0f, 0.0009f, 3.1e38f}) {
        weir_i w = test::broad_weir(c);
        weir_c wc = tail(0.0f);
        weir_flow_o wo;
        test::CaptureOutput out;
        try {
            weir(job_c{}, 102.0f, *xs, w, wc, wo);
            ADD_FAILURE() << "no stop for " << c;
        } catch (const RunStop& s) {
            EXPECT_NE(s.exit_status(), 0);
        }
        const std::string t = out.text();
        for (const char* line : {"Error with Weir.", "The weir does not have a valid weir coefficient",
                                 "Big Creek Upper 1200", "Dam", "Unsteady flow encountered an error."})
            EXPECT_NE(t.find(line), std::string::npos) << line << "\n" << t;
    }
}

}  // namespace
}  // namespace wep
