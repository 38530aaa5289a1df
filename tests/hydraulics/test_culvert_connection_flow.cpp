// Flow of a culvert connection for a known energy, against a stand-in culvert whose
// energy-flow relation is known in closed form: E(Q) = invert + (Q/C)^(2/3).
#include <cmath>

#include "hydraulics/culvert_connection_flow.h"
#include "test_util.h"

namespace wep {
namespace {

// Culvert stand-in: E = 100 + (Q / 50)^(2/3); the weir passes 10 (E - crest)^1.5.
culvert_hooks analytic(int& calls) {
    culvert_hooks h;
    h.culvert = [&calls](float q, sc_conn&) {
        ++calls;
        return 100.0f + std::pow(std::max(q, 0.0f) / 50.0f, 2.0f / 3.0f);
    };
    h.q_fr_e = [](const sc_conn&, float& best, float& big) {
        best = 10.0f;
        big = 40.0f;
    };
    h.c_weir = [](float eg, const sc_conn& c) { return 10.0f * std::pow(eg - c.el_weir, 1.5f); };
    return h;
}

// The search reaches the energy tolerance: E(Q) within 0.02 of the target; the true
// flow is 50 (E - 100)^1.5.
TEST(CulvertConnection, FlowForAKnownEnergy) {
    int calls = 0;
    const culvert_hooks h = analytic(calls);
    sc_conn c;
    c.el_flow_min = 100.0f;
    c.eg_hi = 103.0f;
    c.eg_lo = 101.0f;
    c.el_weir = 110.0f;
    c.is_weir = true;
    bool finished = true;
    sc(c, h, finished);
    const double q_true = 50.0 * std::pow(3.0, 1.5);
    EXPECT_LE(std::fabs(100.0 + std::pow(c.q_clv_sc / 50.0, 2.0 / 3.0) - 103.0), 0.02);
    EXPECT_REL(c.q_sp, q_true, 0.02);
    EXPECT_EQ(c.q_sp, c.q_clv_sc);  // energy below the road weir: culvert flow alone
    EXPECT_TRUE(c.is_sc_final);
    EXPECT_TRUE(finished);
    EXPECT_LE(calls, 2 + 6 + 6 + 20 + 1);
}

// A target above the road-weir crest adds the weir flow for that energy.
TEST(CulvertConnection, RoadWeirFlowIsAdded) {
    int calls = 0;
    const culvert_hooks h = analytic(calls);
    sc_conn c;
    c.el_flow_min = 100.0f;
    c.eg_hi = 103.0f;
    c.el_weir = 102.0f;
    c.is_weir = true;
    bool finished = true;
    sc(c, h, finished);
    EXPECT_REL(c.q_sp - c.q_clv_sc, 10.0, 1e-5);
    EXPECT_FALSE(c.is_sc_clv);
}

// Both energies at or below the lowest flow elevation: no flow, one evaluation, the
// split-flow entry unchanged.
TEST(CulvertConnection, NoFlowBelowTheInverts) {
    int calls = 0;
    const culvert_hooks h = analytic(calls);
    sc_conn c;
    c.el_flow_min = 100.0f;
    c.eg_hi = 100.0f;
    c.eg_lo = 99.0f;
    c.q_sp = 7.0f;
    bool finished = true;
    sc(c, h, finished);
    EXPECT_TRUE(c.is_no_flow);
    EXPECT_TRUE(c.is_blocked);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(c.q_sp, 7.0f);
}

// A target that the six doublings cannot reach keeps the search finite: every trial
// stays finite and the trial limit ends it.
TEST(CulvertConnection, OpenUpperBracketStaysFinite) {
    int calls = 0;
    culvert_hooks h = analytic(calls);
    h.culvert = [&calls](float q, sc_conn&) {
        ++calls;
        return 100.0f + 1.0e-6f * q;  // needs an enormous flow
    };
    sc_conn c;
    c.el_flow_min = 100.0f;
    c.eg_hi = 150.0f;
    bool finished = true;
    sc(c, h, finished);
    EXPECT_TRUE(std::isfinite(c.q_clv_sc));
    EXPECT_LT(c.q_clv_sc, 1.0e30f);
}

// Split-flow test: a flow that differs from the flow in use by the tolerance or more
// clears the finished switch and relaxes the flow in use 70 % towards it (an
// undefined flow in use is first 0).
TEST(CulvertConnection, SplitFlowRelaxation) {
    int calls = 0;
    const culvert_hooks h = analytic(calls);
    sc_conn c;
    c.el_flow_min = 100.0f;
    c.eg_hi = 103.0f;
    c.el_weir = 110.0f;
    c.is_split_opt = true;
    c.q_tol_sp = 0.01f;
    bool finished = true;
    sc(c, h, finished);
    EXPECT_FALSE(finished);
    EXPECT_REL(c.q_sp_use, 0.7 * c.q_sp, 1e-6);
}

// The bracket update: exactly on target counts as too much.
TEST(CulvertConnection, BracketUpdate) {
    float q_max = 100, q_min = 0, v_max = 5, v_min = -5;
    EXPECT_FALSE(sc_mx_mn(3.0f, 3.0f, 50.0f, q_max, q_min, v_max, v_min));
    EXPECT_EQ(q_max, 50.0f);
    EXPECT_EQ(v_max, 3.0f);
    EXPECT_TRUE(sc_mx_mn(3.0f, 2.0f, 20.0f, q_max, q_min, v_max, v_min));
    EXPECT_EQ(q_min, 20.0f);
    EXPECT_EQ(v_min, 2.0f);
}

}  // namespace
}  // namespace wep
