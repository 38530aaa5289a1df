// Road weir of a culvert crossing, flow of a culvert group from its upstream energy, and
// the road-weir flow of a culvert connection with its derivatives.
#include <cmath>
#include <memory>

#include "core/run_stop.h"
#include "state/mod_data.h"
#include "structures/culvert_energy.h"
#include "structures/culvert_fixture.h"
#include "structures/culvert_flow_from_energy.h"
#include "structures/culvert_inlet.h"
#include "structures/culvert_road_weir.h"
#include "structures/inline_fixture.h"
#include "test_util.h"

namespace wep {
namespace {

using test::make_group;

// A road 200 ft long with a flat crest at 110 between embankment ends at 120.
std::unique_ptr<xs_i> road_section() { return test::crest_section({{0, 120}, {10, 110}, {210, 110}, {220, 120}}); }

weir_i road_weir(float coef) {
    weir_i w;
    w.coef = coef;
    return w;
}

weir_c tail(float eg, float ws) {
    weir_c wc;
    wc.eg_ds = eg;
    wc.ws_ds = ws;
    return wc;
}

// Road-weir flow at energy eg against the tailwater (eg_tw, ws_tw).
float road_q(xs_i& road, weir_i& w, float eg, float eg_tw, float ws_tw) {
    weir_c wc = tail(eg_tw, ws_tw);
    weir_flow_o wo;
    return c_weir(job_c{}, eg, road, w, wc, wo);
}

// Free flow over the road: Q = C L H^1.5 summed over the wetted segments (the sloped ends
// as elements with the mean crest of their wetted part).
TEST(CulvertRoadWeir, FreeFlowByWeirEquation) {
    auto road = road_section();
    weir_i w = road_weir(2.6f);
    const float eg = 111.5f;
    weir_c wc = tail(100.0f, 100.0f);
    weir_flow_o o;
    const float qw = c_weir(job_c{}, eg, *road, w, wc, o);
    // Ends: wetted length 1.5 ft each, mean crest 110.75, head 0.75.
    const double q = 2.6 * 200.0 * std::pow(1.5, 1.5) + 2 * 2.6 * 1.5 * std::pow(0.75, 1.5);
    EXPECT_REL(o.q, q, 1e-5);
    EXPECT_EQ(qw, o.q);
    EXPECT_EQ(o.eg, eg);
    EXPECT_REL(o.length, 203.0, 1e-6);
    EXPECT_REL(o.depth_avg, (200.0 * 1.5 + 2 * 1.5 * 0.75) / 203.0, 1e-5);
    EXPECT_EQ(o.subm, 0.0f);
    EXPECT_REL(o.sta_wet_beg, 8.5, 1e-6);
    EXPECT_REL(o.sta_wet_end, 211.5, 1e-6);
    // Below the crest nothing flows.
    EXPECT_EQ(road_q(*road, w, 109.0f, 100.0f, 100.0f), 0.0f);
    // No valid coefficient: the weir stops the run.
    test::CaptureOutput out;
    weir_i bad = road_weir(0.0f);
    EXPECT_THROW(road_q(*road, bad, 111.0f, 100.0f, 100.0f), RunStop);
    EXPECT_NE(out.text().find("The weir does not have a valid weir coefficient"), std::string::npos);
}

// The road weir is the weir of the road section: its ineffective areas pass nothing below
// their elevation, the tailwater energy blends into the submergence ratio above an energy
// ratio of 0.95, and the weir record's crest forms apply. Flat road at 110, 200 ft, C 2.6,
// energy 112 (H = 2); truth by hand from Q = C L H^1.5 s and the submergence tables.
TEST(CulvertRoadWeir, RoadSectionAndWeirRecordShapeTheFlow) {
    const double q_free = 2.6 * 200.0 * std::pow(2.0, 1.5);
    // Broad crest, ratio 0.8 + (0.96 - 0.95)(0.96 - 0.8)/0.05 = 0.832 from water-surface ratio
    // 0.8 and energy ratio 0.96: factor 1 - 0.072/0.08 x 0.015.
    const double s_blend = 1.0 - 0.072 / 0.08 * 0.015;
    // Ogee crest at water-surface ratio 0.8 (energy ratio 0.8): hd/He = 0.2 between 0.086 and
    // 0.23, reduction 40 - (0.114/0.144) x 30 percent.
    const double s_ogee = (100.0 - (40.0 - 0.114 / 0.144 * 30.0)) / 100.0;
    struct Case {
        const char* what;
        float eg_tw, ws_tw;
        float el_block;  // elevation of a blocked area over stations 10-110 (0: none)
        bool is_ogee;
        double q;
    };
    const Case cases[] = {
        {"free flow", 100.0f, 100.0f, 0.0f, false, q_free},
        {"energy ratio blended into the submergence", 111.92f, 111.6f, 0.0f, false, q_free * s_blend},
        {"block above the energy: half the crest", 100.0f, 100.0f, 113.0f, false, q_free / 2.0},
        {"block below the energy: in force no more", 100.0f, 100.0f, 111.0f, false, q_free},
        {"ogee crest submergence", 111.6f, 111.6f, 0.0f, true, q_free * s_ogee},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        auto road = test::crest_section({{10, 120}, {10, 110}, {210, 110}, {210, 120}});
        if (k.el_block > 0.0f) {
            road->ineff.is_on = true;
            road->ineff.num = 1;
            road->ineff.sta_beg(1) = 10.0f;
            road->ineff.sta_end(1) = 110.0f;
            road->ineff.el(1) = k.el_block;
        }
        weir_i w = road_weir(2.6f);
        w.is_ogee = k.is_ogee;
        EXPECT_REL(road_q(*road, w, 112.0f, k.eg_tw, k.ws_tw), k.q, 1e-5);
    }
}

// The energy at which the road alone carries a flow: its weir flow matches the flow within
// the relative tolerance 1e-4 (or the bracket within 0.01 ft); a road that passes more than
// the flow at critical energy answers with the critical energy after one trial.
TEST(CulvertRoadWeir, IterationFindsEnergyOfFlow) {
    auto road = road_section();
    weir_i w = road_weir(2.6f);
    for (float q : {50.0f, 900.0f, 5000.0f}) {
        cuv_c x{};
        weir_c wc = tail(100.0f, 100.0f);
        weir_flow_o o;
        c_weir_itr(job_c{}, q, x, *road, 100.0f, w, wc, o);
        const float qe = road_q(*road, w, x.eg_us_calc, 100.0f, 100.0f);
        EXPECT_TRUE(std::fabs(qe / q - 1.0f) <= 1e-3f || x.w_eg_hi - x.w_eg_lo <= 0.01f) << q << " " << qe;
        EXPECT_EQ(x.eg_us, x.eg_us_calc);
        // The weir output is that of the answer or of a last trial within the bracket's 0.01 ft.
        EXPECT_ABS(o.eg, x.eg_us_calc, 0.0101) << q;
        // A free flat crest by hand: H = (q / (C 200))^(2/3) above 110 (the sloped ends add
        // a little flow, so the answer lies at or just below it).
        const double eg_hand = 110.0 + std::pow(q / (2.6 * 200.0), 2.0 / 3.0);
        EXPECT_LE(x.eg_us_calc, eg_hand + 0.01) << q;
        EXPECT_GT(x.eg_us_calc, eg_hand - 0.05) << q;
    }
    cuv_c x{};
    weir_c wc = tail(100.0f, 100.0f);
    weir_flow_o o;
    c_weir_itr(job_c{}, 10.0f, x, *road, 112.0f, w, wc, o);
    EXPECT_EQ(x.eg_us_calc, 112.0f);
}

// Free flow: dQ/dZ upstream = 1.5 Q / H on a flat crest and 0 downstream. Submerged flow
// (submergence ratios inside one segment of the submergence table, so that the local slope
// is defined): both derivatives match central differences of the flow with a small step.
TEST(CulvertConnection, RoadWeirDerivativesAgainstDifferences) {
    auto flat = test::crest_section({{0, 110}, {100, 110}});
    weir_i w = road_weir(3.0f);
    const culvert_connection_flow f = road_weir_flow(*flat, w, 112.0f, 105.0f);
    EXPECT_REL(f.q, 3.0 * 100.0 * std::pow(2.0, 1.5), 1e-5);
    EXPECT_REL(f.dq_dzh, 1.5 * f.q / 2.0, 1e-5);
    EXPECT_EQ(f.dq_dzt, 0.0f);

    for (float tw : {111.82f, 111.9f}) {
        const float hw = 112.0f;
        const culvert_connection_flow s = road_weir_flow(*flat, w, hw, tw);
        auto q = [&](float eu, float ed) { return static_cast<double>(road_q(*flat, w, eu, ed, ed)); };
        const double h = 0.002;
        const double dh = (q(hw + h, tw) - q(hw - h, tw)) / (2 * h);
        const double dt = (q(hw, tw + h) - q(hw, tw - h)) / (2 * h);
        EXPECT_LT(dt, 0.0) << tw;
        EXPECT_REL(s.dq_dzh, dh, 0.03) << tw;
        EXPECT_REL(s.dq_dzt, dt, 0.03) << tw;
    }
}

// A connection whose crossing has no road weir passes nothing and has no derivatives.
TEST(CulvertConnection, NoRoadWeirNoFlow) {
    mod_data::node_a.allocate(1);
    mod_data::ib_i_a.allocate(1);
    mod_data::cuv_i_a.allocate(1);
    mod_data::node_a(1).ib_pt = 1;
    mod_data::ib_i_a(1).cuv_slot(1).ncuv = 1;
    mod_data::cuv_i_a(1).nweir = 0;
    const culvert_connection_flow f = cuv_hc_un(1, 112.0f, 111.0f);
    EXPECT_EQ(f.q, 0.0f);
    EXPECT_EQ(f.dq_dzh, 0.0f);
    EXPECT_EQ(f.dq_dzt, 0.0f);
}

// Round trip: the flow found for an upstream energy needs that energy through the group
// (within the tolerance); the derivatives follow the control of the final evaluation.
TEST(CulvertFlowFromEnergy, FlowRoundTripsToEnergy) {
    struct Case { float eg, ws_tw; };
    for (const Case k : {Case{103.0f, 99.5f}, Case{106.0f, 104.5f}, Case{108.0f, 100.0f}}) {
        clv_eval e;
        e.g = make_group(2, 4.0f, 6.0f, 100.0f, 100.0f, 99.0f);
        const float tol = 0.01f;
        clv_bracket b;
        float q = 0.0f;
        const bool done = culvert_clv_1(e, tol, k.eg, k.eg, k.ws_tw, k.ws_tw, 0.0f, false, b, q);
        clv_flow f;
        f.q = q;
        if (!done) f = culvert_clv_2(e, tol, k.eg, k.eg, k.ws_tw, k.ws_tw, b, 20);
        clv_eval check;
        check.g = e.g;
        const float eg = culvert_clv_get_eg(check, k.eg, k.eg, k.ws_tw, k.ws_tw, f.q);
        EXPECT_ABS(eg, k.eg, 2 * tol) << k.eg;
        EXPECT_GT(f.q, 0.0f);
        if (!done) {
            EXPECT_GT(f.dq_dz_us, 0.0f) << k.eg;
            if (e.c.control_used == 1) {
                EXPECT_EQ(f.dq_dz_ds, 0.0f);
            }
            else if (e.c.is_full) EXPECT_EQ(f.dq_dz_ds, -f.dq_dz_us);
            else EXPECT_EQ(f.dq_dz_ds, -0.1f * f.dq_dz_us);
        }
    }
}

// A box barrel (two 10 x 6 ft boxes' one barrel, 60 ft, inverts 221.3 / 220.9) beside a tailwater
// at 224.3182 ft whose velocity head is 0.19 ft, the energies as the network hands them (no
// velocity head in the records). Swept through the flow at which the barrel's velocity at the
// tailwater's depth equals the tailwater's, the energy the flow needs rises smoothly: below it
// the outlet stands where the barrel's energy equals the tailwater's (y + q^2/(2g (b y)^2) =
// E_tw - invert, by hand), above it at the tailwater's depth. The outlet was put at the
// tailwater's energy line below that flow, and the needed energy fell by 0.14 ft where the two
// met, so that the barrel's flow for one upstream energy had two values 25 cfs apart.
TEST(CulvertFlowFromEnergy, OutletBesideFasterTailwaterMeetsTailwaterDepth) {
    mod_data::gravity = 32.174f;
    mod_data::grav_2 = 2.0f * mod_data::gravity;
    const float ws_tw = 224.3182f, eg_tw = 224.5085f, inv_ds = 220.9f, span = 10.0f;
    const clvrt_i g = make_group(2, 6.0f, span, 60.0f, 221.3f, inv_ds);
    float last = 0.0f;
    for (float q = 100.0f; q <= 170.0f; q += 2.0f) {
        clv_eval e;
        e.g = g;
        const float eg = culvert_clv_get_eg(e, 225.0f, 225.0f, eg_tw, ws_tw, q);
        const auto energy = [&](double y) { return y + q * q / (2.0 * mod_data::gravity * span * span * y * y); };
        const double y = e.c.depth_o, y_tw = ws_tw - inv_ds;
        const double e_out = energy(y);
        if (energy(y_tw) >= eg_tw - inv_ds) {
            EXPECT_NEAR(y, y_tw, 1e-4) << q;  // the barrel at least as fast: tailwater depth
        } else {
            EXPECT_NEAR(e_out, eg_tw - inv_ds, 1e-3) << q;
            EXPECT_GE(y, ws_tw - inv_ds - 1e-4) << q;
        }
        if (q > 100.0f) {
            EXPECT_GT(eg, last) << q;
            EXPECT_LT(eg - last, 0.03f) << q;
        }
        last = eg;
    }
}

}  // namespace
}  // namespace wep
