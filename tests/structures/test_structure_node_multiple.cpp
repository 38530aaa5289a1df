// Common-energy search of multiple openings against fake openings whose energy follows a
// weir law E = el + (q / c)^(2/3); truth: the closed-form common head of the openings.
#include <gtest/gtest.h>

#include <cmath>

#include "structures/structure_node_multiple.h"
#include "test_util.h"

namespace wep {
namespace {

struct weir_openings : node_openings {
    std::array<float, 7> coef{};  // q = coef * head^1.5
    float first_share = 0.7f;     // share of opening 0 in the first guess
    int energy_calls = 0, whole_calls = 0, once_calls = 0;
    float sta_split = 50.0f;      // stagnation station between openings 0 and 1 (section 0..100)

    float energy(const ib_c& c, int k) const { return c.el_low[k] + std::pow(c.q[k] / coef[k], 2.0f / 3.0f); }
    void energies(ib_c& c, int) override {
        ++energy_calls;
        if (!c.is_st_frozen) {
            // Stagnation point by flow share across a section from 0 to 100.
            const float q0 = c.q[0] < 3.0e38f ? c.q[0] : 0.0f, q1 = c.q[1] < 3.0e38f ? c.q[1] : 0.0f;
            if (q0 + q1 > 0.0f) sta_split = 100.0f * q0 / (q0 + q1);
        }
        for (int k = 0; k < c.n_open; ++k)
            c.eg[k] = (c.is_flow[k] && c.q[k] > 0.0f && c.q[k] < 3.0e38f) ? energy(c, k) : undefined;
    }
    int first_split(ib_c& c, float qt, float e) override {
        c.eg_assumed = e;
        int n = 0;
        for (int k = 0; k < c.n_open; ++k) {
            c.q[k] = (k == 0 ? first_share : (1.0f - first_share) / static_cast<float>(c.n_open - 1)) * qt;
            c.is_flow[k] = c.q[k] > 0.01f;
            if (e > c.el_low[k]) ++n;
        }
        return n;
    }
    void each_once(ib_c& c) override {
        ++once_calls;
        for (int k = 0; k < c.n_open; ++k) c.is_flow[k] = false;
    }
    share_conveyance conveyance(ib_c&, int k, float) override {
        const float width = k == 0 ? sta_split : 100.0f - sta_split;
        return {10.0f * width, 20.0f * width};
    }
    void whole_upstream_section() override { ++whole_calls; }
};

ib_c two_openings(float qt) {
    ib_c c;
    c.n_open = 2;
    c.type = {open_bridge, open_bridge};
    c.q.fill(undefined);
    c.eg.fill(undefined);
    c.el_low.fill(undefined);
    c.el_low[0] = c.el_low[1] = 100.0f;
    c.q_total = qt;
    c.eg_ds = 103.0f;
    c.ws_ds = 102.5f;
    c.iter_max = 20;
    return c;
}

// Openings of equal and unequal capacity share one energy: q_k = c_k h^1.5 with
// h = (Q / sum c)^(2/3); a symmetric pair splits evenly.
TEST(StructureNodeMultiple, OpeningsShareOneEnergy) {
    struct Case {
        const char* what;
        float c0, c1;
        bool fixed;
    } cases[] = {
        {"symmetric, stagnation points fixed", 20.0f, 20.0f, true},
        {"symmetric, stagnation points free", 20.0f, 20.0f, false},
        {"unequal capacity", 10.0f, 30.0f, true},
    };
    const float qt = 400.0f;
    for (const Case& k : cases) {
        ib_c c = two_openings(qt);
        c.is_st_fixed = c.is_st_frozen = k.fixed;
        weir_openings ops;
        ops.coef[0] = k.c0, ops.coef[1] = k.c1;
        flag_set flags;
        const mult_result r = i_mult(c, ops, flags);
        const float h = std::pow(qt / (k.c0 + k.c1), 2.0f / 3.0f);
        EXPECT_TRUE(r.is_conv) << k.what;
        EXPECT_FALSE(flags.warn[52]) << k.what;
        EXPECT_ABS(r.eg, 100.0f + h, 0.05) << k.what;
        // Energies within 0.05 ft: flows within about 1.5 x 0.05 / h of their share.
        const float tol = qt * 1.5f * 0.05f / h;
        EXPECT_ABS(c.q[0], k.c0 * std::pow(h, 1.5f), tol) << k.what;
        EXPECT_ABS(c.q[1], k.c1 * std::pow(h, 1.5f), tol) << k.what;
        EXPECT_ABS(c.q[0] + c.q[1], qt, 0.5) << k.what;
        EXPECT_GE(ops.whole_calls, 1) << k.what;
    }
}

// Zero flow: no loss over the known downstream energy, no opening computed.
TEST(StructureNodeMultiple, ZeroFlowReturnsKnownEnergy) {
    ib_c c = two_openings(0.0f);
    c.q[0] = c.q[1] = 0.0f;
    weir_openings ops;
    ops.coef[0] = ops.coef[1] = 20.0f;
    flag_set flags;
    const mult_result r = i_mult(c, ops, flags);
    EXPECT_EQ(r.eg, c.eg_ds);
    EXPECT_EQ(ops.energy_calls, 0);
    EXPECT_EQ(c.q[0], 0.0f);
    EXPECT_FALSE(flags.warn[52]);
}

// Openings computed separately: each once, no search.
TEST(StructureNodeMultiple, SeparateOpeningsComputedOnce) {
    ib_c c = two_openings(400.0f);
    c.is_separate = true;
    weir_openings ops;
    flag_set flags;
    i_mult(c, ops, flags);
    EXPECT_EQ(ops.once_calls, 1);
    EXPECT_EQ(ops.energy_calls, 0);
}

// A search cut short by a tiny trial limit ends on the best split with warning 53.
TEST(StructureNodeMultiple, NoConvergenceKeepsBestSplitAndWarns) {
    ib_c c = two_openings(400.0f);
    c.iter_max = 1;  // at most one trial
    weir_openings ops;
    ops.coef[0] = 5.0f, ops.coef[1] = 50.0f;
    ops.first_share = 0.9f;
    flag_set flags;
    const mult_result r = i_mult(c, ops, flags);
    EXPECT_FALSE(r.is_conv);
    EXPECT_TRUE(flags.warn[52]);
}

// The stagnation check clears done only when the conveyance of a share moves by more than
// 10 % as the stagnation points go to the best split; fixed points never move.
TEST(StructureNodeMultiple, StagnationCheckOnConveyanceChange) {
    struct Case {
        float best_share;  // share of opening 0 in the best split (points start at 50)
        bool fixed;
        bool done_after;
    } cases[] = {
        {0.5f * 1.09f, false, true},   // 9 % wider share: stays done
        {0.5f * 1.11f, false, false},  // 11 % wider: another pass
        {0.5f * 1.5f, true, true},     // fixed points never move
    };
    for (const Case& k : cases) {
        ib_c c = two_openings(400.0f);
        c.is_st_fixed = k.fixed;
        c.is_st_frozen = true;
        weir_openings ops;
        ops.coef[0] = ops.coef[1] = 20.0f;
        eq_values best_q{}, best_eg{};
        best_q.fill(undefined);
        best_eg.fill(undefined);
        best_q[0] = 400.0f * k.best_share, best_q[1] = 400.0f - best_q[0];
        best_eg[0] = best_eg[1] = 105.0f;
        bool done = true;
        i_st_chk(c, ops, 105.0f, best_q, best_eg, done);
        EXPECT_EQ(done, k.done_after) << "share " << k.best_share << " fixed " << k.fixed;
        EXPECT_EQ(c.q[0], best_q[0]);
    }
}

// Share of bridges and conveyance openings in the first guess; truth: the formula by hand.
TEST(StructureNodeMultiple, FirstSplitShare) {
    struct Case {
        float q_clv, a_bk, a_clv;
        int nb, nk, nc;
        float want;
    } cases[] = {
        {150, 30, 70, 1, 0, 1, 100.0f / 3.0f},  // culverts could take it all: the doubled count
        {150, 60, 40, 1, 0, 1, 60},             // the area share is larger
        {20, 30, 70, 1, 0, 1, 80},              // what the culverts leave
        {150, 0, 70, 0, 0, 2, 0},               // culverts only
        {150, 0, 70, 1, 0, 1, 0},               // no flow area: no share
    };
    for (const Case& c : cases)
        EXPECT_ABS(first_split_share(100.0f, c.q_clv, c.a_bk, c.a_clv, c.nb, c.nk, c.nc), c.want, 1e-4)
            << c.q_clv << " " << c.a_bk;
}

}  // namespace
}  // namespace wep
