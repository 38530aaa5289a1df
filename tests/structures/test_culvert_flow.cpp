// Road weir of a culvert crossing, flow of a culvert group from its upstream energy, and
// the road-weir flow of a culvert connection with its derivatives.
#include <cmath>

#include "core/run_stop.h"
#include "state/mod_data.h"
#include "structures/culvert_energy.h"
#include "structures/culvert_fixture.h"
#include "structures/culvert_flow_from_energy.h"
#include "structures/culvert_inlet.h"
#include "structures/culvert_road_weir.h"
#include "test_util.h"

namespace wep {
namespace {

using test::make_group;

// A road 200 ft long with a flat crest at 110 between embankment ends at 120.
struct Road {
    float sta[4] = {0.0f, 10.0f, 210.0f, 220.0f};
    float el[4] = {120.0f, 110.0f, 110.0f, 120.0f};
    c_crest crest() const { return {sta, el, 4}; }
};

weir_i road_weir(float coef) {
    weir_i w;
    w.coef = coef;
    return w;
}

// Free flow over the road: Q = C L H^1.5 summed over the wetted segments (the sloped ends
// as elements with the mean crest of their wetted part).
TEST(CulvertRoadWeir, FreeFlowByWeirEquation) {
    const Road r;
    const weir_i w = road_weir(2.6f);
    const float eg = 111.5f;
    const c_weir_o o = c_weir(eg, r.crest(), w, 100.0f, 100.0f);
    // Ends: wetted length 1.5 ft each, mean crest 110.75, head 0.75.
    const double q = 2.6 * 200.0 * std::pow(1.5, 1.5) + 2 * 2.6 * 1.5 * std::pow(0.75, 1.5);
    EXPECT_REL(o.q, q, 1e-5);
    EXPECT_EQ(o.w_eg, eg);
    EXPECT_REL(o.length, 203.0, 1e-6);
    EXPECT_REL(o.depth_avg, (200.0 * 1.5 + 2 * 1.5 * 0.75) / 203.0, 1e-5);
    EXPECT_EQ(o.subm, 0.0f);
    // Below the crest nothing flows and the submergence reads 1.
    EXPECT_EQ(c_weir(109.0f, r.crest(), w, 100.0f, 100.0f).q, 0.0f);
    EXPECT_EQ(c_weir(109.0f, r.crest(), w, 100.0f, 100.0f).subm, 1.0f);
    // No valid coefficient: the weir stops the run.
    test::CaptureOutput out;
    EXPECT_THROW(c_weir(111.0f, r.crest(), road_weir(0.0f), 100.0f, 100.0f), RunStop);
    EXPECT_NE(out.text().find("The weir does not have a valid weir coefficient"), std::string::npos);
}

// The energy at which the road alone carries a flow: its weir flow matches the flow within
// the relative tolerance 1e-4 (or the bracket within 0.01 ft); a road that passes more than
// the flow at critical energy answers with the critical energy after one trial.
TEST(CulvertRoadWeir, IterationFindsEnergyOfFlow) {
    const Road r;
    const weir_i w = road_weir(2.6f);
    for (float q : {50.0f, 900.0f, 5000.0f}) {
        cuv_c x{};
        c_weir_o o{};
        c_weir_itr(q, x, r.crest(), 100.0f, w, 100.0f, 100.0f, o);
        const float qe = c_weir(x.eg_us_calc, r.crest(), w, 100.0f, 100.0f).q;
        EXPECT_TRUE(std::fabs(qe / q - 1.0f) <= 1e-3f || x.w_eg_hi - x.w_eg_lo <= 0.01f) << q << " " << qe;
        EXPECT_EQ(x.eg_us, x.eg_us_calc);
    }
    cuv_c x{};
    c_weir_o o{};
    c_weir_itr(10.0f, x, r.crest(), 112.0f, w, 100.0f, 100.0f, o);
    EXPECT_EQ(x.eg_us_calc, 112.0f);
}

// Free flow: dQ/dZ upstream = 1.5 Q / H on a flat crest and 0 downstream. Submerged flow
// (submergence ratios inside one segment of the submergence table, so that the local slope
// is defined): both derivatives match central differences of the flow with a small step.
TEST(CulvertConnection, RoadWeirDerivativesAgainstDifferences) {
    const float sta[2] = {0.0f, 100.0f};
    const float el[2] = {110.0f, 110.0f};
    const c_crest flat{sta, el, 2};
    const weir_i w = road_weir(3.0f);
    const culvert_connection_flow f = road_weir_flow(flat, w, 112.0f, 105.0f);
    EXPECT_REL(f.q, 3.0 * 100.0 * std::pow(2.0, 1.5), 1e-5);
    EXPECT_REL(f.dq_dzh, 1.5 * f.q / 2.0, 1e-5);
    EXPECT_EQ(f.dq_dzt, 0.0f);

    for (float tw : {111.82f, 111.9f}) {
        const float hw = 112.0f;
        const culvert_connection_flow s = road_weir_flow(flat, w, hw, tw);
        auto q = [&](float eu, float ed) { return static_cast<double>(c_weir(eu, flat, w, ed, ed).q); };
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
            if (e.c.control_used == 1) EXPECT_EQ(f.dq_dz_ds, 0.0f);
            else if (e.c.is_full) EXPECT_EQ(f.dq_dz_ds, -f.dq_dz_us);
            else EXPECT_EQ(f.dq_dz_ds, -0.1f * f.dq_dz_us);
        }
    }
}

}  // namespace
}  // namespace wep
