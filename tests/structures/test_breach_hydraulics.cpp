// Breach channel hydraulics and sediment formulas against their defining equations,
// closed forms and values worked out by hand.
#include <cmath>

#include "core/run_stop.h"
#include "structures/breach_hydraulics.h"
#include "test_util.h"

namespace wep {
namespace {

double froude2(const trapz_section& s, double q, double b, double t) {
    const double top = b + 2.0 * s.h / t;
    return q * q * top / (9.81 * s.a * s.a * s.a);
}

// Critical depth satisfies Q^2 T / (g A^3) = 1 within the search tolerance (relative 1e-5 on
// the depth: about 3e-5 on the Froude number squared).
TEST(BreachHydraulics, CriticalDepthSatisfiesFroudeOne) {
    struct c_case {
        float q, b, t, h;  // h: the depth when known by hand (0: check the equation only)
    } cases[] = {
        {10.0f, 5.0f, 1.0e8f, 0.74153f},   // rectangle: (Q^2/(g b^2))^(1/3)
        {10.0f, 5.0f, 1.0f, 0.70595f},     // 45-degree walls
        {0.1f, 5.0f, 1.0e8f, 0.034419f},   // root in the first bracket
        {1.0f, 5.0f, 1.0e8f, 0.15976f},    // one march step
        {-10.0f, 5.0f, 1.0e8f, 0.74153f},  // the sign of Q does not matter
        {250.0f, 2.0f, 0.7f, 0.0f},
        {3.0f, 0.0f, 1.5f, 0.0f},          // triangle
    };
    for (const auto& c : cases) {
        const trapz_section s = critflowtrapz(c.q, c.b, c.t);
        EXPECT_REL(froude2(s, c.q, c.b, c.t), 1.0, 1e-4) << c.q << " " << c.b << " " << c.t;
        if (c.h > 0.0f) {
            EXPECT_REL(s.h, c.h, 2e-5) << c.q;
        }
        EXPECT_REL(s.a, c.b * s.h + s.h * s.h / c.t, 1e-6);
        EXPECT_REL(s.r, s.a / (c.b + 2.0 * s.h / (c.t / std::sqrt(double(c.t) * c.t + 1.0))), 1e-5);
    }
    const trapz_section r = critflowtrapz(10.0f, 5.0f, 1.0e8f);
    EXPECT_REL(r.a, 3.7077, 1e-4);
    EXPECT_REL(r.r, 0.5719, 1e-4);
}

// Normal depth on a steep face satisfies Manning's law with the decimal exponents; a mild
// or flat face gives the critical depth; zero flow gives the dry section without a search.
TEST(BreachHydraulics, FaceDepthIsTheSmallerOfNormalAndCritical) {
    const float q = 10.0f, b = 5.0f, t = 1.0f, n = 0.016f;
    const trapz_section crit = critflowtrapz(q, b, t);
    const float steep = 0.3f;
    const trapz_section s = flowtrapz(q, b, steep, n, t);
    EXPECT_LT(s.h, crit.h);
    const double p = b + 2.0 * s.h / (t / std::sqrt(2.0));
    const double k = std::pow(double(s.a), 1.66667) / std::pow(p, 0.6667) / n;
    EXPECT_REL(k * std::sqrt(steep), q, 1e-4);
    EXPECT_EQ(flowtrapz(-q, b, steep, n, t).h, s.h);
    for (float mild : {1.0e-5f, 0.0f, -0.2f}) EXPECT_EQ(flowtrapz(q, b, mild, n, t).h, crit.h) << mild;
    for (const trapz_section z : {critflowtrapz(0.0f, b, t), flowtrapz(0.0f, b, steep, n, t)}) {
        EXPECT_EQ(z.h, 0.0f);
        EXPECT_EQ(z.a, 0.0f);
        EXPECT_EQ(z.r, 0.0f);
    }
}

TEST(BreachHydraulics, DepthFromTwoLevels) {
    struct l_case {
        float zu, zd, h;
    } cases[] = {{3.0f, 1.0f, 2.0001f}, {3.0f, -1.0f, 2.0001f}, {3.0f, 2.5f, 2.75f}, {-1.0f, 0.0f, 0.0f}, {1.0f, 3.0f, 2.0001f}};
    for (const auto& c : cases) {
        const trapz_section s = flowtrapz1(c.zu, c.zd, 0.0f, 4.0f, 1.0f);
        EXPECT_REL(s.h, c.h, 1e-6) << c.zu << " " << c.zd;
        if (c.h == 0.0f) {
            EXPECT_EQ(s.r, 0.0f);
        }
    }
}

// Side slope: without cohesion the wall stands at the friction angle (Culmann limit);
// with cohesion the values worked out for a 5 m wall; a frictionless soil gets the limit
// of the formula instead of 0/0.
TEST(BreachHydraulics, SideSlope) {
    for (float tp : {0.3f, 0.577350f, 0.7f, 1.2f}) {
        float t = -1.0f;
        sideslope(t, 0.0f, 5.0f, 2.65f, 1000.0f, 0.4f, 0.0f, tp);
        EXPECT_REL(t, tp, 1e-5) << tp;
    }
    struct s_case {
        float c, t;
    } cases[] = {{1000.0f, 0.8399f}, {5000.0f, 1.4864f}, {20000.0f, 19.18f}, {50000.0f, std::tan(1.570795f)},
                 {100000.0f, 1.0e8f}};
    for (const auto& c : cases) {
        float t = 0.0f;
        sideslope(t, 0.0f, 5.0f, 2.65f, 1000.0f, 0.4f, c.c, std::tan(30.0f * 3.14159265f / 180.0f));
        EXPECT_REL(t, c.t, 2e-3) << c.c;
    }
    // tan(phi) -> 0: the slope tends to the frictionless limit and stays finite.
    float t0 = 0.0f, tsmall = 0.0f;
    sideslope(t0, 0.0f, 5.0f, 2.65f, 1000.0f, 0.4f, 1000.0f, 0.0f);
    sideslope(tsmall, 0.0f, 5.0f, 2.65f, 1000.0f, 0.4f, 1000.0f, 2.0e-6f);
    EXPECT_TRUE(std::isfinite(t0));
    EXPECT_REL(t0, tsmall, 1e-4);
    float keep = 0.75f;  // no friction and no cohesion: nothing to compute, the slope stays
    sideslope(keep, 0.0f, 5.0f, 2.65f, 1000.0f, 0.4f, 0.0f, 0.0f);
    EXPECT_EQ(keep, 0.75f);
}

TEST(BreachHydraulics, SedimentFormulas) {
    // Capacity on a breach top worked out by hand.
    const float qt = dlb_sedzhangwu(10.0f, 3.7077f, 0.5719f, 0.74153f, 5.0f, 1.0e8f, 0.0f, 0.016f, 0.001f, 2.65f,
                                    0.1f, 0.35f, 1.0f, 2.0f, 1.0f);
    EXPECT_REL(qt, 0.035902, 2e-4);
    // No flow, no capacity; a huge velocity hits the solid-share cap.
    EXPECT_EQ(dlb_sedzhangwu(0.0f, 3.7f, 0.57f, 0.74f, 5.0f, 1.0e8f, 0.0f, 0.016f, 0.001f, 2.65f, 0.1f, 0.35f, 1.0f,
                             2.0f, 1.0f),
              0.0f);
    EXPECT_REL(dlb_sedzhangwu(500.0f, 1.0f, 0.2f, 0.2f, 5.0f, 1.0f, 0.0f, 0.016f, 0.001f, 2.65f, 0.1f, 0.35f, 1.0f,
                              2.0f, 1.0f),
               500.0 * 0.99 * 0.65, 1e-6);
    // Cohesive rate: kd (tau - tauc) with tau from Manning's law.
    const double tau = 0.016 * 0.016 * 1000.0 * 9.81 * std::pow(10.0 / 3.7077, 2) / std::pow(0.5719, 0.333333);
    EXPECT_REL(dlb_sedcoh(10.0f, 3.7077f, 0.5719f, 0.016f, 1000.0f, 1.0e-5f, 0.15f), 1.0e-5 * (tau - 0.15), 1e-4);
    EXPECT_EQ(dlb_sedcoh(0.0f, 3.7077f, 0.5719f, 0.016f, 1000.0f, 1.0e-5f, 0.15f), 0.0f);
    // Settling velocities.
    struct w_case {
        float d, w;
    } ws[] = {{0.00003f, 0.00057f}, {0.0001f, 0.0060f}, {0.001f, 0.119f}};
    for (const auto& c : ws) EXPECT_REL(settlingvelocity(1.0e-6f, c.d, 2.65f), c.w, 0.02) << c.d;
}

TEST(BreachHydraulics, Longshore) {
    dlb_state m;
    m.waveheight = 1.0f;
    m.waveangle = 10.0f * 3.14159f / 180.0f;
    m.specdlb = 2.65f;
    m.scalelongshore = 1.0f;
    m.longshoresedformula = 1;
    dlb_sediment_longshore(m);
    EXPECT_REL(m.qsedlongshore, 0.022812, 1e-4);
    m.longshoresedformula = 2;
    m.waveperiod = 6.0f;
    m.waveupstr = 1;
    m.slopeup = 0.33f;
    m.diaseddlb = 0.00003f;
    m.scalelongshore = 2.0f;
    dlb_sediment_longshore(m);
    EXPECT_REL(m.qsedlongshore, 2.0 * 0.10415, 1e-4);
    m.waveangle = -0.3f;  // negative sin 2 theta: no real power, no supply
    dlb_sediment_longshore(m);
    EXPECT_EQ(m.qsedlongshore, 0.0f);
    m.waveangle = 0.0f;
    m.longshoresedformula = 1;
    dlb_sediment_longshore(m);
    EXPECT_EQ(m.qsedlongshore, 0.0f);
    m.longshoresedformula = 3;
    test::CaptureOutput out;
    EXPECT_THROW(dlb_sediment_longshore(m), RunStop);
    EXPECT_EQ(out.text().rfind(" Longshore sediment transport formula is not specdlbified correctly\n", 0), 0u);
}

}  // namespace
}  // namespace wep
