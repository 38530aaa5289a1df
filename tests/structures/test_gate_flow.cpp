// Gate groups: sluice and radial gate, orifice and weir forms and their blends by the gate
// equations at hand-picked heads, the inverse (water-surface) mode as a round trip, gate
// rating-curve tables by hand interpolation, and the derivatives against central differences.
#include <gtest/gtest.h>

#include <cmath>

#include "state/mod_data.h"
#include "state/mod_time.h"
#include "state/unsteady_arrays.h"
#include "structures/gate_flow.h"
#include "structures/inline_fixture.h"
#include "test_util.h"

namespace wep {
namespace {

constexpr float g2 = 64.348f;  // 2g (ft/s2)

// Two sluice openings 10 ft wide, opened 2 ft, sill at 100.
gate_i sluice() {
    gate_i g = test::sluice_group();
    g.opening = 2.0f;
    g.num_open = 2;
    g.is_open = true;
    return g;
}

float gate_q(const gate_i& g, float h, float fac = 1.0f) {
    return fac * std::sqrt(g2) * g.coef_discharge * g.width * std::pow(g.opening, g.opening_exp) *
           std::pow(h, g.head_exp);
}
float orifice_q(const gate_i& g, float h) { return g.coef_orifice * g.width * g.opening * std::sqrt(g2 * h); }
float weir_q(const gate_i& g, float h) { return g.coef_weir * g.width * h * std::sqrt(h); }

class GateFlow : public ::testing::Test {
protected:
    void SetUp() override { mod_data::grav_2 = g2; }
};

// Flow mode by regime; headwater = upstream energy, tailwater energy = water surface.
TEST_F(GateFlow, RegimesByTheEquations) {
    struct Case {
        const char* what;
        float eg_up, ws_dn;
        float q_one;  // flow of one opening
        bool submerged;
        void (*setup)(gate_i&);
    };
    const gate_i s = sluice();
    auto none = [](gate_i&) {};
    const float blend_07 = gate_q(s, 1.8f, std::sqrt(3.0f)) + (0.03f / 0.13f) * (orifice_q(s, 1.8f) - gate_q(s, 1.8f, std::sqrt(3.0f)));
    const Case cases[] = {
        {"free sluice", 106.0f, 99.0f, gate_q(s, 6.0f), false, none},
        // S = 0.7: gate head 3 x (energy difference), 23 % towards the orifice flow
        {"pressure blend S 0.7", 106.0f, 104.2f, blend_07, true, none},
        // Du = 1.1 B, S = 0.5: 40 % of the way from weir to gate flow
        {"weir-gate blend", 102.2f, 101.1f, weir_q(s, 2.2f) + 0.4f * (gate_q(s, 2.2f) - weir_q(s, 2.2f)), false, none},
        {"orifice S 0.9", 106.0f, 105.4f, orifice_q(s, 0.6f), false, none},
        {"weir below the gate lip", 101.5f, 99.0f, weir_q(s, 1.5f), false, none},
        {"overflow gate: weir only", 106.0f, 99.0f, weir_q(s, 6.0f), false, [](gate_i& g) { g.is_overflow = true; }},
        {"radial gate", 106.0f, 99.0f,
         std::sqrt(g2) * 0.7f * 10.0f * std::pow(5.0f, 0.16f) * std::pow(2.0f, 0.72f) * std::pow(6.0f, 0.62f), false,
         [](gate_i& g) {
             g.coef_discharge = 0.7f;
             g.trunnion_height = 5.0f;
             g.trunnion_exp = 0.16f;
             g.opening_exp = 0.72f;
             g.head_exp = 0.62f;
         }},
    };
    for (const Case& c : cases) {
        gate_i g = sluice();
        c.setup(g);
        const gate2_result r = wi_gate2(true, c.eg_up, 0.0f, c.eg_up, c.ws_dn, c.ws_dn, g);
        EXPECT_REL(r.q, 2.0f * c.q_one, 1e-5) << c.what;
        EXPECT_EQ(r.is_submerged, c.submerged) << c.what;
        EXPECT_REL(r.head_diff, c.eg_up - std::max(c.ws_dn, 100.0f), 1e-6) << c.what;
    }
}

// A sluice without a trunnion height: the record gets T = 1, TE = 0; the report fields.
TEST_F(GateFlow, SluiceRecordAndReport) {
    gate_i g = sluice();
    g.trunnion_height = 0.0f;
    g.trunnion_exp = 0.3f;
    const gate2_result r = wi_gate2(true, 106.0f, 0.0f, 106.0f, 99.0f, 99.0f, g);
    EXPECT_EQ(g.trunnion_height, 1.0f);
    EXPECT_EQ(g.trunnion_exp, 0.0f);
    EXPECT_REL(r.dq_up, 2.0f * gate_q(g, 6.0f) * 0.5f / 6.0f, 2e-6);
    EXPECT_EQ(r.dq_dn, 0.0f);
    EXPECT_EQ(r.subm, undefined);          // no tailwater depth
    EXPECT_FLOAT_EQ(r.area, 20.0f);        // opening full: 2 ft x 10 ft
    EXPECT_EQ(r.coef_weir, undefined);     // no weir flow
    EXPECT_TRUE(r.is_dq_dn_valid);
}

// Inverse mode: the headwater for a flow reproduces the headwater the flow came from, free
// (gate equation) and submerged (orifice).
TEST_F(GateFlow, InverseModeRoundTrip) {
    for (const float ws_dn : {99.0f, 105.4f}) {
        gate_i g = sluice();
        const float eg = 106.0f;
        const gate2_result f = wi_gate2(true, eg, 0.0f, eg, ws_dn, ws_dn, g);
        const gate2_result w = wi_gate2(false, 0.0f, f.q, eg, ws_dn, ws_dn, g);
        EXPECT_ABS(w.hw, eg, 1e-3) << ws_dn;
        EXPECT_EQ(w.is_submerged, ws_dn > 100.0f) << ws_dn;
        EXPECT_EQ(w.dq_up, 0.0f);
    }
}

// Derivatives of the gate, orifice and weir forms against central differences of the flow.
// A submerged weir has its submergence terms only with "GATE_DZ"; without it its tailwater
// derivative is marked not valid (above 0.75; 0.95 with the switch).
TEST_F(GateFlow, DerivativesMatchCentralDifferences) {
    struct Case {
        const char* what;
        float eg, ws;
        bool gate_dz;
        bool dn_valid;
        bool is_exact;  // the derivatives carry every dependence of the flow
    };
    const Case cases[] = {
        {"free gate", 106.0f, 99.0f, false, true, true},
        {"orifice", 106.0f, 105.4f, false, true, true},
        {"submerged weir, GATE_DZ", 101.5f, 101.29f, true, true, true},
        {"submerged weir", 101.5f, 101.29f, false, false, false},
    };
    for (const Case& c : cases) {
        mod_un_custom::custom(9) = c.gate_dz;
        auto q_at = [&](float hw, float tw) {
            gate_i g = sluice();
            return wi_gate2(true, hw, 0.0f, hw, tw, tw, g).q;
        };
        gate_i g = sluice();
        const gate2_result r = wi_gate2(true, c.eg, 0.0f, c.eg, c.ws, c.ws, g);
        const float d = 0.01f;
        const float cd_up = (q_at(c.eg + d, c.ws) - q_at(c.eg - d, c.ws)) / (2 * d);
        const float cd_dn = (q_at(c.eg, c.ws + d) - q_at(c.eg, c.ws - d)) / (2 * d);
        EXPECT_EQ(r.is_dq_dn_valid, c.dn_valid) << c.what;
        if (c.is_exact) {
            EXPECT_REL(r.dq_up, cd_up, 0.01) << c.what;
            EXPECT_ABS(r.dq_dn, cd_dn, 0.01 * std::fabs(cd_up)) << c.what;
        } else {
            EXPECT_REL(r.dq_up, 1.5f * r.q / 1.5f, 1e-6) << c.what;  // head term only
        }
    }
}

// Gate rating curve: headwaters 100, 105, 110 by openings 1 and 2.
class GateRatingCurve : public GateFlow {
protected:
    void SetUp() override {
        GateFlow::SetUp();
        mod_data::gate_rating_curve_a.allocate(1);
        gate_rating_curve& rc = mod_data::gate_rating_curve_a(1);
        rc.nw = 3;
        rc.ng = 2;
        rc.wsel_a.allocate(3);
        rc.open_a.allocate(2);
        rc.flow_a.allocate(3, 2);
        const float ws[] = {100, 105, 110}, op[] = {1, 2}, q[3][2] = {{0, 0}, {50, 100}, {80, 160}};
        for (int i = 1; i <= 3; ++i) {
            rc.wsel_a(i) = ws[i - 1];
            for (int j = 1; j <= 2; ++j) rc.flow_a(i, j) = q[i - 1][j - 1];
        }
        for (int j = 1; j <= 2; ++j) rc.open_a(j) = op[j - 1];
        g = sluice();
        g.opening = 1.5f;
        g.is_gate_rc = true;
        g.gate_rc_pt = 1;
    }
    gate_rating_curve& rc() { return mod_data::gate_rating_curve_a(1); }
    gate_i g;
};

TEST_F(GateRatingCurve, BilinearFlowAndInverse) {
    const gate_rc_flow f = gate_rc_get_flow(107.0f, g, rc());
    EXPECT_REL(f.q, 93.0f, 1e-6);        // (62 + 124)/2
    EXPECT_REL(f.dq_dhw, 9.0f, 1e-5);    // (120 - 75)/5 at opening 1.5
    EXPECT_REL(f.dq_dopen, 62.0f, 1e-5); // 124 - 62 per ft of opening
    bool valid = true;
    EXPECT_REL(gate_rc_get_wsel(93.0f, g, rc(), valid), 107.0f, 1e-6);
    EXPECT_TRUE(valid);
    EXPECT_REL(gate_rc_get_wsel(10.0f, g, rc(), valid), 100.0f + 10.0f / 75.0f * 5.0f, 1e-6);
    EXPECT_FALSE(valid);  // below the top of the opening (101.5)
}

// Beyond the headwaters: the end row, warnings only past 0.01 and outside warm-up.
TEST_F(GateRatingCurve, TableLimitsAndWarnings) {
    struct Case {
        float hw;
        bool warmup;
        float q;
        bool above;
    };
    const Case cases[] = {{110.005f, false, 120.0f, false}, {110.02f, false, 120.0f, true}, {110.02f, true, 120.0f, false}};
    for (const Case& c : cases) {
        rc().is_above_wsel = false;
        mod_time::is_warmup = c.warmup;
        const gate_rc_flow f = gate_rc_get_flow(c.hw, g, rc());
        EXPECT_REL(f.q, c.q, 1e-6) << c.hw;
        EXPECT_EQ(f.dq_dhw, 0.0f);
        EXPECT_EQ(rc().is_above_wsel, c.above) << c.hw << " " << c.warmup;
    }
    mod_time::is_warmup = false;
    g.opening = 3.0f;  // beyond the table's openings
    gate_rc_get_flow(120.0f, g, rc());
    EXPECT_TRUE(rc().is_above_open);
}

// All groups: total flow for a headwater (closed group skipped, table group scaled by its
// gates), and the headwater for a total flow shared by two open groups of different size.
TEST_F(GateRatingCurve, StructureGroups) {
    Fixed1<gate_i, 20> gates;
    Fixed1<gate_entry, 20> entries;
    gates(1) = sluice();
    gates(2) = sluice();
    gates(2).width = 5.0f;
    gates(3) = sluice();
    gates(3).is_open = false;
    gates(4) = g;  // rating curve, two gates
    float hw = 106.0f, q = 0.0f;
    const gate_set_result r = wi_gate(4, gates, entries, 106.0f, 99.0f, 99.0f, true, hw, q);
    EXPECT_EQ(r.num_computed, 3);
    const float q1 = 2 * gate_q(gates(1), 6.0f), q2 = 2 * gate_q(gates(2), 6.0f), q4 = 2.0f * 84.0f;  // (56 + 112)/2 per gate at headwater 106
    EXPECT_REL(entries(1).q, q1, 2e-6);
    EXPECT_REL(entries(2).q, q2, 2e-6);
    EXPECT_FALSE(entries(3).is_flowing);
    EXPECT_EQ(entries(3).q, 0.0f);
    EXPECT_EQ(entries(3).num_open, 2);
    EXPECT_REL(entries(4).q, q4, 2e-6);
    EXPECT_REL(q, q1 + q2 + entries(4).q, 2e-6);

    // Water-surface mode, groups 1 and 2 only: each passes half; the higher headwater wins.
    Fixed1<gate_entry, 20> e2;
    float hw2 = 0.0f, qt = 600.0f;
    const gate_set_result r2 = wi_gate(2, gates, e2, 106.0f, 99.0f, 99.0f, false, hw2, qt);
    EXPECT_EQ(r2.num_computed, 2);
    EXPECT_FALSE(r2.is_valid);
    EXPECT_FLOAT_EQ(e2(1).q, 300.0f);
    EXPECT_FLOAT_EQ(e2(2).q, 300.0f);
    gate_i a = gates(1), b = gates(2);
    const float h1 = wi_gate2(false, 0, 300.0f, 106.0f, 99.0f, 99.0f, a).hw;
    const float h2 = wi_gate2(false, 0, 300.0f, 106.0f, 99.0f, 99.0f, b).hw;
    EXPECT_GT(h2, h1);
    EXPECT_FLOAT_EQ(hw2, h2);
}

}  // namespace
}  // namespace wep
