// Discharge coefficient of a contracted bridge opening. Truth: values worked by hand from the
// design-curve rows and factor formulas as given, and the slope-angle interpolation between
// curves (checked through the curves' own values, whatever the filled entries hold).
#include <gtest/gtest.h>

#include <cmath>

#include "structures/bridge_contracted_coef.h"
#include "test_util.h"

namespace wep {
namespace {

co_calc plain(float m) {
    co_calc c;
    c.m = m;
    c.ecc = 1.0f;  // no eccentricity adjustment
    return c;
}

TEST(ContractedGridpt, GridPointsBilinearAndHeldEnds) {
    const float xi[] = {0, 1}, xj[] = {0, 2};
    const float t[] = {1, 3, 5, 7};  // T(1,1)=1 T(2,1)=3 T(1,2)=5 T(2,2)=7
    struct C { float x, y, want; };
    for (const C& c : {C{0, 0, 1}, C{1, 2, 7}, C{0.5f, 1, 4}, C{0.25f, 0, 1.5f}, C{-3, -3, 1}, C{9, 9, 7}, C{9, 1, 5}})
        EXPECT_ABS(gridpt(2, xi, 2, xj, t, c.x, c.y), c.want, 1e-6) << c.x << "," << c.y;
}

// Table procedure: base coefficient times the factors of the left abutment.
TEST(ContractedTableProcedure, BaseCoefficientTimesFactors) {
    struct C {
        const char* what;
        int type;
        float emss, m, froude, theta, w_b, x_b, ya_b, want;
    };
    const C cases[] = {
        {"type 1, Froude 0.5: factor 1", 1, 0, 0.5f, 0.5f, 0, 0, 0, 0, 0.7f},
        {"type 1, Froude 1.2 or more: 1.252", 1, 0, 0.5f, 2.0f, 0, 0, 0, 0, 0.7f * 1.252f},
        {"type 1, Froude 0: 0.9", 1, 0, 0.5f, 0.0f, 0, 0, 0, 0, 0.63f},
        {"wingwall 20 deg, w/b 0.05, m 0.6: 1.03", 1, 0, 0.6f, 0.5f, 20, 0.05f, 0, 0, 0.69f * 1.03f},
        {"wingwall w/b 0.005: 1.01", 1, 0, 0.6f, 0.5f, 20, 0.005f, 0, 0, 0.69f * 1.01f},
        {"wingwall w/b below 0.0005: none", 1, 0, 0.6f, 0.5f, 20, 0.0001f, 0, 0, 0.69f},
        {"limited to 1", 1, 0, 0.0f, 1.2f, 0, 0, 0, 0, 1.0f},
        {"type 2, slope 1, ya/b 0.1", 2, 1.0f, 0.5f, 0, 0, 0, 0, 0.1f, 0.805f * (0.98f - 0.04f / 3.0f)},
        {"type 2, ya/b 0.15 or more: no depth factor", 2, 2.0f, 0.5f, 0, 0, 0, 0, 0.2f, 0.86f},
        {"type 3, slope 2, x/b 0.1", 3, 2.0f, 0.5f, 0, 0, 0, 0.1f, 0, 0.72f * 1.03f},
        {"type 3, slope 2, x/b 0.25", 3, 2.0f, 0.5f, 0, 0, 0, 0.25f, 0, 0.72f * 1.07f},
        {"type 3, slope 1, x/b 0.12", 3, 1.0f, 0.5f, 0, 0, 0, 0.12f, 0, 0.71f * 1.13f},
        {"type 4, slope 1, wingwall 45, m 0.3", 4, 1.0f, 0.3f, 0, 45, 0, 0, 0, 0.755f * 1.0225f},
        {"type 4, wingwall 30: none", 4, 2.0f, 0.5f, 0, 30, 0, 0, 0, 0.705f},
    };
    for (const C& k : cases) {
        co_in ci;
        ci.type_abut_l = k.type;
        ci.slope_emb_l = k.emss;
        ci.theta_wing = k.theta;
        co_calc c = plain(k.m);
        c.froude = k.froude;
        c.w_b = k.w_b;
        c.x_b_l = k.x_b;
        c.ya_b = k.ya_b;
        b_co_c_w(ci, c);
        EXPECT_REL(c.cd, k.want, 1e-5) << k.what;
        EXPECT_LE(c.cd, 1.0f) << k.what;
    }
}

TEST(ContractedTableProcedure, PierPileAndGuideBankFactors) {
    struct C {
        const char* what;
        bool piers, piles, guide, guide_2;
        float j, l_b, dl_b, guide_a, factor;
    };
    const C cases[] = {
        {"piers j 0.1, m 0.6", true, false, false, false, 0.1f, 0, 0, undefined, 0.957f},
        {"pile bents j 0.1 take the L/b curve unchanged", false, true, false, false, 0.1f, 0.5f, 0, undefined, 0.94f},
        {"pile bents j 0.2 go through the k(0.1) table", false, true, false, false, 0.2f, 0.5f, 0, undefined,
         0.802f + (1.0f - 0.802f) * 0.4f},
        {"no pier area", true, false, false, false, 0.0f, 0, 0, undefined, 1.0f},
        {"guide banks, first kind", false, false, true, false, 0, 0, 0.4f, undefined, 1.25f},
        {"guide banks, first kind with its value", false, false, true, false, 0, 0, 0.4f, 5.0f, 1.25f * 0.96f},
        {"guide banks, second kind", false, false, true, true, 0, 0, 0.4f, undefined, 1.14f},
    };
    for (const C& k : cases) {
        co_in ci;
        ci.type_abut_l = 2;
        ci.slope_emb_l = 1.0f;
        co_calc c = plain(0.6f);
        c.ya_b = 0.2f;
        c.l_b_l = k.l_b;
        b_co_c_w(ci, c);
        const float base = c.cd;
        ci.is_piers = k.piers;
        ci.is_piles = k.piles;
        ci.is_guide = k.guide;
        ci.is_guide_2 = k.guide_2;
        ci.guide_a = k.guide_a;
        c.j = k.j;
        c.dl_b = k.dl_b;
        b_co_c_w(ci, c);
        EXPECT_REL(c.cd / base, k.factor, 1e-5) << k.what;
    }
}

TEST(ContractedAbutmentType, SlopeAngle) {
    EXPECT_ABS(b_co_slope_angle(1.0f), 45.0f, 1e-4);
    EXPECT_ABS(b_co_slope_angle(1.5f), 33.690068f, 1e-4);
    EXPECT_ABS(b_co_slope_angle(2.5f), 21.801409f, 1e-4);
}

// One curve is taken alone; two are interpolated (or extrapolated) in the slope angle,
// with 1.0 for the flat limit at 0 degrees.
TEST(ContractedAbutmentType, CurvesByEmbankmentSlope) {
    co_in ci;
    co_calc c = plain(0.5f);
    c.l_b = 0.3f;
    c.x_b = 0.05f;
    c.ya_b = 0.06f;
    c.froude = 0.4f;
    auto side = [&](int type, float s) { return b_co_side(ci, c, type, s); };
    auto lerp = [](float c1, float a1, float c2, float a2, float s) {
        const float a = 90.0f - 57.29578f * std::atan(s);
        return c1 + (c2 - c1) * (a - a1) / (a2 - a1);
    };
    // Type 2: 45 degrees alone from 0.9 to 1.1, 27 alone from 1.9 to 2.1.
    const float t2_45 = side(2, 1.0f), t2_27 = side(2, 2.0f);
    EXPECT_EQ(side(2, 0.95f), t2_45);
    EXPECT_EQ(side(2, 2.05f), t2_27);
    EXPECT_NE(t2_45, t2_27);
    EXPECT_REL(side(2, 1.5f), lerp(t2_45, 45, t2_27, 27, 1.5f), 1e-5);
    EXPECT_REL(side(2, 2.5f), lerp(t2_27, 27, 1.0f, 0, 2.5f), 1e-5);
    EXPECT_REL(side(2, 0.5f), lerp(side(1, 0.5f), 90, t2_45, 45, 0.5f), 1e-5);
    // Type 3: 34 degrees alone from 1.4 to 1.6.
    const float t3_45 = side(3, 1.0f), t3_34 = side(3, 1.5f);
    EXPECT_EQ(side(3, 1.45f), t3_34);
    EXPECT_REL(side(3, 1.2f), lerp(t3_45, 45, t3_34, 34, 1.2f), 1e-5);
    EXPECT_REL(side(3, 1.7f), lerp(t3_34, 34, side(3, 2.0f), 27, 1.7f), 1e-5);
    // Type 1: its curve alone up to 2.1, then towards 1.0 at 0 degrees.
    const float t1 = side(1, 1.5f);
    EXPECT_EQ(side(1, 0.5f), t1);
    EXPECT_REL(side(1, 2.5f), lerp(t1, 90, 1.0f, 0, 2.5f), 1e-5);
    // Type 4 as type 2 with its own curves.
    EXPECT_REL(side(4, 1.5f), lerp(side(4, 1.0f), 45, side(4, 2.0f), 27, 1.5f), 1e-5);
}

// Curves read at the rows the design data give.
TEST(ContractedAbutmentType, GivenCurveRows) {
    co_in ci;
    ci.phi = 45.0f;  // the skew curve given at 45 degrees is 1 from m = 0.7 on
    co_calc c = plain(1.0f);
    c.l_b = 0.0f;
    c.r_b = 0.04f;
    c.froude = 0.5f;
    const float kf = 0.167f * 0.25f + 0.117f * 0.5f + 0.9f;
    EXPECT_REL(b_co_side(ci, c, 1, 0.0f), 0.672f * kf * 1.08f, 1e-5);
    // Wingwalls: none below 1 or above 89 degrees; at 50 on the line from (60, KW60) to (90, 1).
    c.r_b = 0.0f;
    c.w_b = 0.10f;
    ci.theta_wing = 0.5f;
    const float none = b_co_side(ci, c, 1, 0.0f);
    ci.theta_wing = 90.0f;
    EXPECT_EQ(b_co_side(ci, c, 1, 0.0f), none);
    ci.theta_wing = 50.0f;
    EXPECT_REL(b_co_side(ci, c, 1, 0.0f) / none, 1.29f + (1.0f - 1.29f) * (50.0f - 60.0f) / 30.0f, 1e-5);
    ci.theta_wing = 30.0f;
    EXPECT_REL(b_co_side(ci, c, 1, 0.0f) / none, 1.09f, 1e-5);
    // Spill-through at 27 degrees keeps the non-monotonic value 0.972 at m 0.4, L/b 0.8.
    ci = co_in{};
    c = plain(0.4f);
    c.l_b = 0.8f;
    EXPECT_REL(b_co_side(ci, c, 3, 2.0f), 0.972f, 1e-6);
    // Type 2 at 27 degrees: the depth curve is given in full.
    c = plain(0.3f);
    c.ya_b = 0.05f;
    const float ky = b_co_side(ci, c, 2, 2.0f);
    c.ya_b = 0.20f;
    EXPECT_REL(ky / b_co_side(ci, c, 2, 2.0f), 0.94f, 1e-5);
}

TEST(ContractedAbutmentType, AdjustmentsBesideTheAbutments) {
    struct C {
        const char* what;
        bool piers, piles, guide, guide_2;
        float m, j, l_b, ecc, t, dl_b, dl_bd, guide_a, want;
    };
    const C cases[] = {
        {"none", false, false, false, false, 0.5f, 0, 0, 1.0f, 0, 0, 0, undefined, 1.0f},
        {"pile bents j 0.1: the table value", false, true, false, false, 0.6f, 0.1f, 2.0f, 1, 0, 0, 0, undefined, 0.772f},
        {"pile bents j 0: 1", false, true, false, false, 0.6f, 0.0f, 2.0f, 1, 0, 0, 0, undefined, 1.0f},
        {"piers j 0.15", true, false, false, false, 0.7f, 0.15f, 0, 1, 0, 0, 0, undefined, 0.94f},
        {"eccentricity 0.04", false, false, false, false, 0.5f, 0, 0, 0.04f, 0, 0, 0, undefined, 0.976f},
        {"eccentricity 0.12 or more: 1", false, false, false, false, 0.5f, 0, 0, 0.12f, 0, 0, 0, undefined, 1.0f},
        {"T factor", false, false, false, false, 0.5f, 0, 0, 1, 1.0f, 0, 0, undefined, 1.085f - 1.0f / 6.0f},
        {"guide banks", false, false, true, false, 0.0f, 0, 0, 1, 0, 0.2f, 0, undefined, 1.23f},
        {"guide banks with the first-kind value", false, false, true, false, 0.0f, 0, 0, 1, 0, 0.2f, 0, 10.0f,
         1.23f * (1.0f - 0.05f * 0.5f)},
        {"guide banks, second ratio", false, false, true, false, 1.0f, 0, 0, 1, 0, 0.2f, 0.4f, undefined, 1.07f * 0.85f},
        {"second kind", false, false, true, true, 0.0f, 0, 0, 1, 0, 0.3f, 0, undefined, 1.17f},
    };
    for (const C& k : cases) {
        co_in ci;
        ci.is_piers = k.piers;
        ci.is_piles = k.piles;
        ci.is_guide = k.guide;
        ci.is_guide_2 = k.guide_2;
        ci.guide_a = k.guide_a;
        co_calc c = plain(k.m);
        c.j = k.j;
        c.l_b = k.l_b;
        c.ecc = k.ecc;
        c.t = k.t;
        c.y_3 = 5.0f;
        c.dh = 1.0f;
        c.dl_b = k.dl_b;
        c.dl_bd = k.dl_bd;
        EXPECT_REL(b_co_t0(ci, c), k.want, 1e-5) << k.what;
    }
}

// The two sides: equal shares below a total side conveyance of 1, else weighted by it; C <= 1.
TEST(ContractedAbutmentType, SidesCombinedAndLimited) {
    co_in ci;
    ci.type_abut_l = 1;
    ci.slope_emb_l = 0.0f;
    ci.type_abut_r = 3;
    ci.slope_emb_r = 1.5f;
    co_calc c = plain(0.5f);
    c.l_b_l = 0.2f;
    c.l_b_r = 0.6f;
    co_calc s = c;
    s.l_b = c.l_b_l;
    const float cl = b_co_side(ci, s, 1, 0.0f);
    s.l_b = c.l_b_r;
    const float cr = b_co_side(ci, s, 3, 1.5f);
    ASSERT_NE(cl, cr);
    c.k_l = 0.4f;
    c.k_r = 0.5f;
    b_co_c_t(ci, c);
    EXPECT_REL(c.cd, 0.5f * (cl + cr), 1e-6);
    EXPECT_EQ(c.l_b, c.l_b_r);
    c.k_l = 300.0f;
    c.k_r = 100.0f;
    b_co_c_t(ci, c);
    EXPECT_REL(c.cd, 0.75f * cl + 0.25f * cr, 1e-6);
    // No contraction and a fast approach: the product exceeds 1, C does not.
    co_calc z = plain(0.0f);
    z.froude = 1.2f;
    z.k_l = z.k_r = 10.0f;
    ci.type_abut_r = 1;
    b_co_c_t(ci, z);
    EXPECT_EQ(z.cd, 1.0f);
}

}  // namespace
}  // namespace wep
