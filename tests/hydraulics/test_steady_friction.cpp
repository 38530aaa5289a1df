// Friction slope by the averaging rules, the subsection friction loss and the Froude
// number. Truths: the formulas worked by hand.
#include <gtest/gtest.h>

#include <cmath>

#include "hydraulics/steady_friction.h"
#include "state/mod_data.h"
#include "test_util.h"

using namespace wep;

// Each rule against its formula; the automatic choice by the two slopes and the regime.
TEST(SteadyFriction, AveragingRulesAndTheAutomaticChoice) {
    const float q1 = 1000, q2 = 1200, k1 = 20000, k2 = 30000;
    const double s1 = std::pow(1000.0 / 20000, 2), s2 = std::pow(1200.0 / 30000, 2);
    struct Case {
        int method;
        bool sub;
        double expect;
        int used;
    };
    const Case cases[] = {{1, true, std::pow(2200.0 / 50000, 2), 1},
                          {2, true, (s1 + s2) / 2, 2},
                          {3, true, std::sqrt(s1 * s2), 3},
                          {4, true, 2 * s1 * s2 / (s1 + s2), 4},
                          {0, true, 2 * s1 * s2 / (s1 + s2), 4},   // S2 < S1, subcritical: harmonic
                          {0, false, std::sqrt(s1 * s2), 3}};      // supercritical: geometric
    for (const Case& c : cases) {
        float sf = -1;
        int used = 0;
        fslope(c.sub, c.method, q1, q2, k1, k2, sf, used);
        EXPECT_REL(sf, c.expect, 1e-5) << "method " << c.method;
        EXPECT_EQ(used, c.used);
    }
    // S2 > S1 takes the average slope
    float sf = 0;
    int used = 0;
    fslope(true, 0, q1, q2, 30000, 20000, sf, used);
    EXPECT_EQ(used, 2);
    // equal slopes: the harmonic mean is that slope
    fslope(true, 0, 500, 500, 10000, 10000, sf, used);
    EXPECT_EQ(used, 4);
    EXPECT_REL(sf, 0.0025, 1e-6);
    // another code computes nothing and leaves the slope as it was
    sf = 0.123f;
    fslope(true, 7, q1, q2, k1, k2, sf, used);
    EXPECT_FLOAT_EQ(sf, 0.123f);
    EXPECT_EQ(used, 7);
}

// Subsection friction loss with flow only in the channel: KT = k/n A R^(2/3)/sqrt(L)
// of the averaged channel, loss = (Q/KT)^2, slope = loss / weighted length.
TEST(SteadyFriction, SubsectionLossOfTheChannelAlone) {
    mod_data::mann_coef = 1.48592f;
    hyd_pr a, b;
    a.fill(undefined);
    b.fill(undefined);
    a.q(1) = a.q(3) = 800;
    b.q(1) = b.q(3) = 800;
    a.area(3) = 200, a.wp(3) = 50, a.n(3) = 0.03f;
    b.area(3) = 220, b.wp(3) = 52, b.n(3) = 0.04f;
    ss_o so;
    so.reach_len(1) = so.reach_len(3) = 400;
    so.reach_len(2) = so.reach_len(4) = 400;
    fslope_jov6(a, b, so);
    const double am = 210, rm = (200.0 / 50 + 220.0 / 52) / 2, nm = 0.035;
    const double kt = 1.48592 / nm * am * std::pow(rm, 2.0 / 3.0) / std::sqrt(400.0);
    EXPECT_REL(so.hf, std::pow(800 / kt, 2), 1e-4);
    EXPECT_REL(so.sf, std::pow(800 / kt, 2) / 400, 1e-4);
}

// Froude number sqrt(Q^2 alpha T / (g A^3)); zero without a positive, defined area.
TEST(SteadyFriction, FroudeNumber) {
    mod_data::gravity = 32.174f;
    EXPECT_REL(froude_e(1000, 1.1f, 50, 250), std::sqrt(1e6 * 1.1 * 50 / (32.174 * std::pow(250.0, 3))), 1e-5);
    EXPECT_EQ(froude_e(1000, 1, 50, 0), 0.0f);
    EXPECT_EQ(froude_e(1000, 1, 50, undefined), 0.0f);
}
