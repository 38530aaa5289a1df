// Contracted-opening method: expansion loss, optimal and effective flow lengths (values worked
// out from the closed forms), and the fixed point's convergence and stopping rules on maps
// whose behaviour is known.
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "structures/bridge_contracted_flow.h"
#include "test_util.h"

namespace wep {
namespace {

TEST(ContractedFlow, ExpansionLoss) {
    struct C { const char* what; float q, cd, alpha_e, beta_e, a_e, a_b, want; };
    const C cases[] = {
        {"no contraction, equal areas: no loss", 100, 1, 1, 1, 100, 100, 0},
        {"opening half the exit area, C 0.8", 100, 0.8f, 1, 1, 100, 50, 1.0e4f * 2.25f / (1.0e4f * 64.348f)},
        {"negative expression gives 0", 100, 1, 2, 1, 50, 100, 0},
    };
    for (const C& c : cases)
        EXPECT_ABS(b_co_he2(c.q, c.cd, c.alpha_e, c.beta_e, c.a_e, c.a_b, 64.348f), c.want, 1e-7) << c.what;
}

// Optimal length: 0 near equal widths and without an upstream width; symmetric in the width
// ratio about 1; held at the ratio 1.999 from there up.
TEST(ContractedFlow, OptimalFlowLength) {
    struct C { const char* what; float b_us, b_ds, want, rel; };
    const C cases[] = {
        {"equal widths", 100, 100, 0, 0},
        {"within 0.1% of equal", 100, 100.05f, 0, 0},
        {"no upstream width", 0, 50, 0, 0},
        {"half width", 100, 50, 41.920072f, 1e-4f},
        {"one and a half", 100, 150, 41.920072f, 1e-4f},
        {"twice the width and beyond held at 1.999", 100, 250, 56.109930f, 1e-3f},
        {"exactly twice", 100, 200, 56.109930f, 1e-3f},
    };
    for (const C& c : cases) {
        const float l = b_co_l_o(c.b_us, c.b_ds);
        EXPECT_TRUE(std::isfinite(l)) << c.what;
        EXPECT_ABS(l, c.want, c.want * c.rel + 1e-6f) << c.what;
    }
    // Just outside the equal-width band the value is small and sound.
    const float l = b_co_l_o(100, 100.2f);
    EXPECT_TRUE(std::isfinite(l));
    EXPECT_GE(l, 0.0f);
    EXPECT_LT(l, 5.0f);
}

TEST(ContractedFlow, EffectiveFlowLength) {
    std::array<float, 21> a{}, b{};
    for (int k = 0; k <= 20; ++k) a[static_cast<std::size_t>(k)] = 10.0f * static_cast<float>(k);
    // Same strips in both records: every path is the reach length.
    EXPECT_REL(b_co_l_a(a, a, 100.0f), 100.0f, 1e-6);
    // The flow narrows to half: paths bend over the optimal length (41.92) or, with a shorter
    // reach, spread over the whole reach.
    for (int k = 0; k <= 20; ++k) b[static_cast<std::size_t>(k)] = 50.0f + 5.0f * static_cast<float>(k);
    EXPECT_REL(b_co_l_a(a, b, 100.0f), 108.507694f, 1e-5);
    EXPECT_REL(b_co_l_a(a, b, 20.0f), 26.361982f, 1e-5);
}

TEST(ContractedFlow, RelaxationFromTheEighthTrial) {
    const std::array<float, 6> el{90, 90, 90, 91, 91, 89};
    const std::array<float, 6> calc{100, 101, 102, 103, 104, 105};
    std::array<float, 6> trial{96, 96, 96, 96, 96, 96};
    float f = 0.8f;
    co_relax(7, f, calc, trial, el);
    EXPECT_EQ(trial, calc);
    EXPECT_EQ(f, 0.8f);
    trial.fill(96);
    co_relax(8, f, calc, trial, el);
    EXPECT_REL(f, 0.76f, 1e-6);
    for (std::size_t i = 0; i < 6; ++i) EXPECT_ABS(trial[i], 0.76f * calc[i] + 0.24f * 96.0f, 1e-4);
    co_relax(9, f, calc, trial, el);
    EXPECT_REL(f, 0.722f, 1e-6);
}

// Fixed point on maps of known behaviour.
TEST(ContractedFlow, FixedPointConvergesOrStops) {
    const std::array<float, 6> el{90, 90, 90, 90, 90, 90};
    co_limits lim;
    lim.el_min_hc = {112, 112};
    lim.el_max_lc = {110, 110};
    const std::array<float, 6> target{101, 101.2f, 100.8f, 100.5f, 100.1f, 100};
    struct C {
        const char* what;
        int kind;  // 0 contraction towards target, 1 drifting, 2 section 2 rising above the deck
        bool converged;
        int n;
    };
    const C cases[] = {{"contracting map", 0, true, -1}, {"drifting map: trial limit", 1, false, 20},
                       {"deck hit four times in a row", 2, false, 4}};
    for (const C& c : cases) {
        co_iter it;
        it.ws_trial = {100, 100, 100, 100, 100, 100};
        const bool ok = b_co_it(it, 0.01f, el, lim, [&](co_iter& s) {
            for (std::size_t i = 0; i < 6; ++i) {
                if (c.kind == 0) s.ws_calc[i] = target[i] + 0.5f * (s.ws_trial[i] - target[i]);
                if (c.kind == 1) s.ws_calc[i] = s.ws_trial[i] + 0.5f;
                if (c.kind == 2) s.ws_calc[i] = i == 3 ? 110.0f + static_cast<float>(s.n) : 100.0f;
            }
        });
        EXPECT_EQ(ok, c.converged) << c.what;
        if (c.n > 0) {
            EXPECT_EQ(it.n, c.n) << c.what;
        }
        if (c.kind == 0) {
            for (std::size_t i = 0; i < 6; ++i) EXPECT_ABS(it.ws_calc[i], target[i], 0.02) << c.what;
        }
        if (c.kind == 2) {
            EXPECT_LE(it.ws_trial[3], 112.0f) << c.what;
        }
    }
    // A face trial above the lowest high chord is held there.
    co_iter it;
    it.n = 1;
    it.ws_calc = {100, 100, 100, 115, 100, 100};
    it.ws_trial = it.ws_calc;
    b_co_itc(it, 0.01f, el, lim);
    EXPECT_EQ(it.ws_trial[3], 112.0f);
    EXPECT_EQ(it.n_above, 1);
}

}  // namespace
}  // namespace wep
