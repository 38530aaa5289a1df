// Properties of analytic sections at a water surface: area, perimeter, top width,
// conveyance, velocity coefficients, energy, Froude numbers and dry sections.
#include <cmath>
#include <memory>
#include <cstring>
#include <bit>
#include <limits>
#include <string>
#include <utility>

#include "hydraulics/hydpar.h"
#include "state/mod_data.h"
#include "test_util.h"
#include "xs_fixture.h"

namespace wep {
namespace {

using test::make_result;
using test::make_section;
using test::manning_k;

constexpr double g = 32.174;

// Rectangle 10 ft wide with 10 ft walls (flat ground beyond them), water 2 ft deep; truth: A = b y, P = b + 2y,
// T = b, K by Manning, V = Q/A, EG = WS + V^2/2g, Fr = V/sqrt(g A/T).
TEST(Hydpar, RectangleMatchesClosedForm) {
    auto xs = make_section({{-5, 10}, {0, 10}, {0, 0}, {10, 0}, {10, 10}, {15, 10}}, {{0, 0.03f}}, 0, 10);
    auto o = make_result();
    xs_ctl xc;
    hydpar(2.0f, 100.0f, *xs, xc, *o);
    ASSERT_FALSE(o->is_dry);
    EXPECT_REL(o->hp.area(1), 20.0, 1e-6);
    EXPECT_REL(o->hp.wp(1), 14.0, 1e-6);
    EXPECT_REL(o->hp.tw(1), 10.0, 1e-6);
    EXPECT_REL(o->hp.k(1), manning_k(0.03, 20, 14), 1e-5);
    EXPECT_REL(o->hp.alpha, 1.0, 1e-6);
    EXPECT_REL(o->hp.vel(1), 5.0, 1e-6);
    EXPECT_REL(o->hp.eg, 2.0 + 25.0 / (2 * g), 1e-6);
    EXPECT_REL(o->hp.fr_t, 5.0 / std::sqrt(g * 2.0), 1e-5);
    EXPECT_REL(o->hp.depth, 2.0, 1e-6);
    EXPECT_REL(o->m_static_all, 20.0, 1e-6);  // b y^2 / 2
}

// Trapezoid, bottom 10 ft, side slopes 2H:1V, water y deep; truth: A = (b + z y) y,
// P = b + 2 y sqrt(1 + z^2), T = b + 2 z y, first moment b y^2/2 + z y^3/3.
TEST(Hydpar, TrapezoidAtSeveralDepths) {
    auto xs = make_section({{0, 10}, {20, 0}, {30, 0}, {50, 10}}, {{0, 0.035f}}, 0, 50);
    auto o = make_result();
    for (double y : {0.5, 1.0, 3.7, 9.0}) {
        xs_ctl xc;
        hydpar(static_cast<float>(y), 500.0f, *xs, xc, *o);
        const double a = (10 + 2 * y) * y, p = 10 + 2 * y * std::sqrt(5.0), t = 10 + 4 * y;
        EXPECT_REL(o->hp.area(1), a, 2e-6) << "y=" << y;
        EXPECT_REL(o->hp.wp(1), p, 2e-6) << "y=" << y;
        EXPECT_REL(o->hp.tw(1), t, 2e-6) << "y=" << y;
        EXPECT_REL(o->hp.k(1), manning_k(0.035, a, p), 2e-5) << "y=" << y;
        EXPECT_REL(o->m_static_all, 10 * y * y / 2 + 2 * y * y * y / 3, 2e-5) << "y=" << y;
        EXPECT_REL(o->hp.fr_t, 500.0 / a / std::sqrt(g * a / t), 2e-5) << "y=" << y;
    }
}

// Triangle with 1:1 sides: A = y^2, P = 2 sqrt(2) y, T = 2 y.
TEST(Hydpar, Triangle) {
    auto xs = make_section({{0, 5}, {5, 0}, {10, 5}}, {{0, 0.025f}}, 0, 10);
    auto o = make_result();
    xs_ctl xc;
    hydpar(3.0f, 10.0f, *xs, xc, *o);
    EXPECT_REL(o->hp.area(1), 9.0, 1e-6);
    EXPECT_REL(o->hp.wp(1), 6 * std::sqrt(2.0), 1e-6);
    EXPECT_REL(o->hp.tw(1), 6.0, 1e-6);
    EXPECT_REL(o->hp.k(1), manning_k(0.025, 9, 6 * std::sqrt(2.0)), 1e-5);
}

// Compound section: rectangular channel 20 ft wide and 4 ft deep between banks at 100
// and 120, flat overbanks 100 ft wide each side at elevation 4, n 0.06 / 0.03 / 0.06,
// water at 6. Truth by subsection from rectangles (bank walls belong to the channel),
// flow split by conveyance share, alpha = A^2 sum(K^3/A^2) / K^3.
TEST(Hydpar, CompoundSectionSplitsFlowByConveyance) {
    auto xs = make_section({{-5, 10}, {0, 10}, {0, 4}, {100, 4}, {100, 0}, {120, 0}, {120, 4}, {220, 4}, {220, 10}, {225, 10}},
                           {{0, 0.06f}, {100, 0.03f}, {120, 0.06f}}, 100, 120);
    auto o = make_result();
    xs_ctl xc;
    const double q = 2000;
    hydpar(6.0f, static_cast<float>(q), *xs, xc, *o);
    const double a_ob = 200, p_ob = 100 + 2, a_ch = 120, p_ch = 20 + 8;
    const double k_ob = manning_k(0.06, a_ob, p_ob), k_ch = manning_k(0.03, a_ch, p_ch);
    const double kt = 2 * k_ob + k_ch, at = 2 * a_ob + a_ch;
    EXPECT_REL(o->hp.area(2), a_ob, 1e-6);
    EXPECT_REL(o->hp.area(3), a_ch, 1e-6);
    EXPECT_REL(o->hp.wp(2), p_ob, 1e-6);
    EXPECT_REL(o->hp.wp(3), p_ch, 1e-6);
    EXPECT_REL(o->hp.k(2), k_ob, 1e-5);
    EXPECT_REL(o->hp.k(3), k_ch, 1e-5);
    EXPECT_REL(o->hp.k(1), kt, 1e-5);
    EXPECT_REL(o->hp.q(3), q * k_ch / kt, 1e-5);
    EXPECT_REL(o->hp.q(2) + o->hp.q(3) + o->hp.q(4), q, 1e-5);
    const double alpha = at * at * (2 * std::pow(k_ob, 3) / (a_ob * a_ob) + std::pow(k_ch, 3) / (a_ch * a_ch)) /
                         std::pow(kt, 3);
    EXPECT_REL(o->hp.alpha, alpha, 1e-5);
    EXPECT_REL(o->hp.eg, 6.0 + alpha * std::pow(q / at, 2) / (2 * g), 1e-6);
    // Froude of the channel alone: V_ch / sqrt(g A_ch / T_ch)
    const double v_ch = q * k_ch / kt / a_ch;
    EXPECT_REL(o->hp.fr_m, v_ch / std::sqrt(g * a_ch / 20.0), 1e-5);
}

// Water only in the channel of the compound section: the overbanks are undefined and
// the total flow is the given flow.
TEST(Hydpar, DrySubsectionIsUndefined) {
    auto xs = make_section({{-5, 10}, {0, 10}, {0, 4}, {100, 4}, {100, 0}, {120, 0}, {120, 4}, {220, 4}, {220, 10}, {225, 10}},
                           {{0, 0.06f}, {100, 0.03f}, {120, 0.06f}}, 100, 120);
    auto o = make_result();
    xs_ctl xc;
    hydpar(3.0f, 300.0f, *xs, xc, *o);
    EXPECT_FALSE(is_defined(o->hp.area(2)));
    EXPECT_FALSE(is_defined(o->hp.k(4)));
    EXPECT_FALSE(is_defined(o->hp.q(2)));
    EXPECT_REL(o->hp.q(1), 300.0, 1e-7);
    EXPECT_REL(o->hp.q(3), 300.0, 1e-6);
    EXPECT_REL(o->hp.area(1), 60.0, 1e-6);
}

// At or below the invert the section is dry: Froude numbers 0, the rest undefined.
TEST(Hydpar, DrySection) {
    auto xs = make_section({{0, 5}, {5, 0}, {10, 5}}, {{0, 0.025f}}, 0, 10);
    auto o = make_result();
    for (float ws : {0.0f, -1.0f}) {
        xs_ctl xc;
        hydpar(ws, 10.0f, *xs, xc, *o);
        EXPECT_TRUE(o->is_dry);
        EXPECT_EQ(o->hp.fr_t, 0.0f);
        EXPECT_EQ(o->hp.fr_m, 0.0f);
        EXPECT_FALSE(is_defined(o->hp.area(1)));
        EXPECT_FALSE(is_defined(o->hp.eg));
    }
}

// Given velocity coefficients are returned exactly; a one-set section computed with
// method 3 computes the whole section and leaves method 0.
TEST(Hydpar, GivenAlphaAndMethodOnOneSet) {
    auto xs = make_section({{-5, 10}, {0, 10}, {0, 0}, {10, 0}, {10, 10}, {15, 10}}, {{0, 0.03f}}, 0, 10);
    auto o = make_result();
    xs_ctl xc;
    xc.is_alpha_in = true;
    xc.alpha_in() = 1.37f;
    xc.beta_in() = 1.11f;
    xc.method = 3;
    hydpar(2.0f, 100.0f, *xs, xc, *o);
    EXPECT_EQ(o->hp.alpha, 1.37f);
    EXPECT_EQ(o->hp.beta, 1.11f);
    EXPECT_EQ(xc.method, 0);
    EXPECT_REL(o->hp.area(1), 20.0, 1e-6);
    EXPECT_EQ(xc.regime, 1);
}

// A record reset through its counts (u_xs_o_fresh) after it held other sections (a lidded
// box with a flow distribution, a compound section) computes, value by value, what a fresh
// record computes; its values part, counts and switches read as a fresh record's.
TEST(Hydpar, RecordResetThroughItsCountsComputesAsAFreshOne) {
    auto lid = test::lidded_box();
    auto compound = make_section({{0, 12}, {40, 6}, {50, 0}, {60, 0}, {70, 6}, {110, 12}}, {{0, 0.05f}, {40, 0.03f}, {70, 0.05f}}, 40, 70);
    auto trap = make_section({{0, 10}, {20, 0}, {30, 0}, {50, 10}}, {{0, 0.035f}}, 0, 50);
    auto used = make_result(), fresh = make_result();
    lid->q_dist.num = 4;
    for (int i = 1; i <= 5; ++i) lid->q_dist.sta(i) = 2.5f * static_cast<float>(i - 1);
    xs_ctl with_dist;
    with_dist.is_q_dist = true;
    hydpar(15.0f, 300.0f, *lid, with_dist, *used);
    xs_ctl c0;
    hydpar(9.0f, 2000.0f, *compound, c0, *used);
    ASSERT_GT(used->sl.num, 0);
    u_xs_o_fresh(*used);
    EXPECT_EQ(used->sl.num, 0);
    EXPECT_EQ(used->ksl.num, 0);
    EXPECT_EQ(used->q_dist.num, 0);
    EXPECT_FALSE(used->q_dist.is_computed);
    EXPECT_FALSE(used->sl.is_lid);
    EXPECT_FALSE(used->sl.is_lid_set);
    for (int s = 0; s <= slice_max; ++s) EXPECT_FALSE(used->sl.is_wall_slice[static_cast<std::size_t>(s)]) << s;
    for (int r = 1; r <= 4; ++r) EXPECT_EQ(used->hp.area(r), 0.0f);
    for (float ws : {1.0f, 4.0f, 9.5f}) {
        xs_ctl a, b;
        u_xs_o_fresh(*used);
        *fresh = xs_o{};
        hydpar(ws, 500.0f, *trap, a, *used);
        hydpar(ws, 500.0f, *trap, b, *fresh);
        for (int r = 1; r <= 4; ++r) {
            EXPECT_EQ(used->hp.area(r), fresh->hp.area(r)) << ws;
            EXPECT_EQ(used->hp.wp(r), fresh->hp.wp(r)) << ws;
            EXPECT_EQ(used->hp.k(r), fresh->hp.k(r)) << ws;
            EXPECT_EQ(used->hp.q(r), fresh->hp.q(r)) << ws;
            EXPECT_EQ(used->area_all(r), fresh->area_all(r)) << ws;
            EXPECT_EQ(used->tw(r), fresh->tw(r)) << ws;
            EXPECT_EQ(used->tw_all(r), fresh->tw_all(r)) << ws;
        }
        EXPECT_EQ(used->hp.alpha, fresh->hp.alpha) << ws;
        EXPECT_EQ(used->hp.beta, fresh->hp.beta) << ws;
        EXPECT_EQ(used->hp.eg, fresh->hp.eg) << ws;
        EXPECT_EQ(used->hp.fr_t, fresh->hp.fr_t) << ws;
        EXPECT_EQ(used->m_static, fresh->m_static) << ws;
        EXPECT_EQ(used->is_dry, fresh->is_dry) << ws;
        ASSERT_EQ(used->ksl.num, fresh->ksl.num) << ws;
        ASSERT_EQ(used->sl.num, fresh->sl.num) << ws;
        for (int s = 1; s <= fresh->ksl.num; ++s) EXPECT_EQ(used->ksl.k(s), fresh->ksl.k(s)) << ws;
        for (int s = 1; s <= fresh->sl.num; ++s) EXPECT_EQ(used->sl.area_all(s), fresh->sl.area_all(s)) << ws;
    }
}

// Two calls in a row give identical results, and the working n values are back to the
// reference values (a calibration factor must not accumulate).
TEST(Hydpar, RepeatedCallsAreIdentical) {
    auto xs = make_section({{0, 10}, {20, 0}, {30, 0}, {50, 10}}, {{0, 0.035f}}, 0, 50);
    xs->is_n_cal = true;
    xs->n_fac_cal = 1.2f;
    auto o1 = make_result();
    auto o2 = make_result();
    xs_ctl xc;
    hydpar(4.0f, 500.0f, *xs, xc, *o1);
    hydpar(4.0f, 500.0f, *xs, xc, *o2);
    EXPECT_EQ(o1->hp.k(1), o2->hp.k(1));
    EXPECT_EQ(o1->hp.eg, o2->hp.eg);
    EXPECT_EQ(xs->n_val(1), 0.035f);
    const double a = (10 + 8) * 4, p = 10 + 8 * std::sqrt(5.0);
    EXPECT_REL(o1->hp.k(1), manning_k(0.035 * 1.2, a, p), 2e-5);
}

}  // namespace
}  // namespace wep

namespace wep {
namespace {

// A water surface, flow or ground elevation that is not a finite number is not a
// dry section: the result says so (is_nan, NaN properties), and the next call with
// finite input computes the rectangle again (A = 20 at 2 ft).
TEST(Hydpar, NotANumberIsReportedNotDry) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    auto xs = make_section({{-5, 10}, {0, 10}, {0, 0}, {10, 0}, {10, 10}, {15, 10}}, {{0, 0.03f}}, 0, 10);
    auto o = make_result();
    xs_ctl xc;
    const std::pair<float, float> cases[] = {{nan, 100.0f}, {2.0f, nan}, {inf, 100.0f}, {2.0f, -inf}};
    for (auto [ws, q] : cases) {
        hydpar(ws, q, *xs, xc, *o);
        EXPECT_TRUE(o->is_nan) << ws << " " << q;
        EXPECT_FALSE(o->is_dry) << ws << " " << q;
        EXPECT_TRUE(std::isnan(o->hp.area(1)));
        EXPECT_TRUE(std::isnan(o->hp.eg));
    }
    for (int set : {0, 1}) {
        auto bad = make_section({{-5, 10}, {0, 10}, {0, 0}, {10, 0}, {10, 10}, {15, 10}}, {{0, 0.03f}}, 0, 10);
        (set == 0 ? bad->se : bad->se_set(1)).el(4) = nan;
        hydpar(2.0f, 100.0f, *bad, xc, *o);
        EXPECT_TRUE(o->is_nan) << set;
        EXPECT_FALSE(o->is_dry) << set;
    }
    hydpar(2.0f, 100.0f, *xs, xc, *o);
    EXPECT_FALSE(o->is_nan);
    EXPECT_REL(o->hp.area(1), 20.0, 1e-6);
}

// Two computations of one section: a copy of record a (its ground made not finite first
// when bad_ground), and a result and a control for each of the two.
struct twin_records {
    std::unique_ptr<xs_i> b;
    std::unique_ptr<xs_o> oa, ob;
    xs_ctl xa, xb;
};
twin_records twins_of(xs_i& a, bool bad_ground) {
    if (bad_ground) a.se.el(3) = std::numeric_limits<float>::quiet_NaN();
    return {std::make_unique<xs_i>(a), make_result(), make_result(), {}, {}};
}

// A record that no roughness factor moves computes under hydpar_built as under hydpar: the
// same properties bit for bit, the same section named for the messages, a ground that is
// not finite reported, and its n values at their reference values after.
TEST(Hydpar, BuiltRecordComputesAsHydpar) {
    struct Case {
        float ws, q;
        bool bad_ground;
    };
    const Case cases[] = {{2.0f, 100.0f, false}, {0.3f, 5.0f, false}, {9.5f, 2000.0f, false}, {2.0f, 100.0f, true}};
    mod_data::node_a.allocate(3);
    for (const Case& c : cases) {
        auto a = make_section({{-5, 10}, {0, 10}, {0, 0}, {10, 0}, {10, 10}, {15, 10}}, {{-5, 0.05f}, {0, 0.03f}, {10, 0.05f}},
                              0, 10);
        a->ns = 2;
        auto [b, oa, ob, xa, xb] = twins_of(*a, c.bad_ground);
        ASSERT_TRUE(hyd_keeps_built_section(*a));
        mod_data::hydpar_named_node = 0;
        hydpar(c.ws, c.q, *a, xa, *oa);
        const int32_t named = mod_data::hydpar_named_node;
        mod_data::hydpar_named_node = 0;
        hydpar_built(c.ws, c.q, *b, xb, *ob);
        EXPECT_EQ(mod_data::hydpar_named_node, named) << c.ws;
        EXPECT_EQ(ob->is_nan, oa->is_nan) << c.ws;
        EXPECT_EQ(ob->is_nan, c.bad_ground) << c.ws;
        for (int r = 1; r <= 4; ++r) {
            EXPECT_EQ(std::bit_cast<uint32_t>(ob->hp.area(r)), std::bit_cast<uint32_t>(oa->hp.area(r))) << c.ws << " " << r;
            EXPECT_EQ(std::bit_cast<uint32_t>(ob->hp.k(r)), std::bit_cast<uint32_t>(oa->hp.k(r))) << c.ws << " " << r;
            EXPECT_EQ(std::bit_cast<uint32_t>(ob->hp.vel(r)), std::bit_cast<uint32_t>(oa->hp.vel(r))) << c.ws << " " << r;
        }
        EXPECT_EQ(std::bit_cast<uint32_t>(ob->hp.eg), std::bit_cast<uint32_t>(oa->hp.eg)) << c.ws;
        EXPECT_EQ(std::memcmp(b->n_val.data(), b->n_val_in.data(), sizeof(float) * n_max), 0) << c.ws;
    }
}

namespace {

// The trapezoid (bottom 6 ft, side slopes 2:3) with overbanks and n breaks, with_works adding
// a left levee and an ineffective block on the right.
std::unique_ptr<xs_i> trapezoid_with_overbanks(bool with_works) {
    auto a = make_section({{-50, 6}, {-20, 4}, {0, 3}, {2, 0}, {8, 0}, {10, 3}, {30, 4}, {60, 7}},
                          {{-50, 0.06f}, {0, 0.035f}, {10, 0.07f}}, 0, 10);
    a->ns = 2;
    if (with_works) {
        test::left_levee(*a, -20.0f, 5.0f);
        test::one_ineffective_block(*a, 20.0f, 60.0f, 5.0f);
    }
    return a;
}

}  // namespace

// The area alone of a record that no roughness factor moves is hydpar_built's at a unit
// flow, bit for bit (its total area and velocity), over sections with overbanks, n breaks,
// a levee and an ineffective block, at stages from dry through the channel and the
// overbanks to above the ground's ends; input that is not finite gives NaN, as hydpar. One
// stage is checked by hand: the trapezoid (bottom 6 ft, side slopes 2:3) 2 ft deep holds
// 12 + 2 (4/3) = 44/3 sq ft.
TEST(Hydpar, BuiltAreaIsTheFullComputations) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        int shape;  // 0 plain, 1 with a left levee and an ineffective block on the right
        float ws;
        bool bad_ground;
    };
    const Case cases[] = {{0, -1.0f, false}, {0, 0.0f, false}, {0, 2.0f, false}, {0, 3.0f, false}, {0, 3.7f, false},
                          {0, 6.5f, false},  {0, 9.0f, false}, {1, 2.0f, false}, {1, 3.9f, false}, {1, 4.6f, false},
                          {1, 5.5f, false},  {1, 8.0f, false}, {0, nan, false},  {0, 2.0f, true}};
    mod_data::node_a.allocate(3);
    for (const Case& c : cases) {
        auto a = trapezoid_with_overbanks(c.shape == 1);
        auto [b, oa, ob, xa, xb] = twins_of(*a, c.bad_ground);
        ASSERT_TRUE(hyd_keeps_built_section(*a));
        u_xs_c(xa);
        u_xs_c(xb);
        mod_data::hydpar_named_node = 0;
        hydpar_built(c.ws, 1.0f, *a, xa, *oa);
        const int32_t named = mod_data::hydpar_named_node;
        mod_data::hydpar_named_node = 0;
        float area = 0.0f, vel = 0.0f;
        hydpar_built_area(c.ws, *b, xb, *ob, area, vel);
        SCOPED_TRACE(std::to_string(c.shape) + " at " + std::to_string(c.ws));
        EXPECT_EQ(std::bit_cast<uint32_t>(area), std::bit_cast<uint32_t>(oa->hp.area(1)));
        EXPECT_EQ(std::bit_cast<uint32_t>(vel), std::bit_cast<uint32_t>(oa->hp.vel(1)));
        EXPECT_EQ(ob->is_nan, oa->is_nan);
        EXPECT_EQ(ob->is_dry, oa->is_dry);
        if (!c.bad_ground && std::isfinite(c.ws)) {
            EXPECT_EQ(mod_data::hydpar_named_node, named);
        }
        if (c.shape == 0 && c.ws == 2.0f && !c.bad_ground) {
            EXPECT_REL(area, 44.0 / 3.0, 1e-6);
        }
    }
}


// A section that comes out of its computations unchanged, computed only up to the energy,
// gives hydpar_kept's areas, top widths, conveyance, energy coefficients, velocity head,
// energy and lowest elevation bit for bit, over sections with overbanks, n breaks, a levee
// and an ineffective block, at stages from dry through the channel and the overbanks to
// above the ground's ends; input that is not finite gives NaN, as hydpar_kept. One stage
// is checked by hand: the trapezoid (bottom 6 ft, side slopes 2:3) 2 ft deep holds
// 12 + 2 (4/3) = 44/3 sq ft, one n across it (alpha 1), so 100 cfs there stands at an
// energy of 2 + (100 / A)^2 / 2g.
TEST(Hydpar, KeptEnergyIsTheFullComputations) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        int shape;  // 0 plain, 1 with a left levee and an ineffective block on the right
        float ws, q;
    };
    const Case cases[] = {{0, -1.0f, 100.0f}, {0, 0.0f, 100.0f}, {0, 2.0f, 100.0f}, {0, 3.0f, 1.0f},
                          {0, 3.7f, 800.0f},  {0, 6.5f, 1.0f},   {0, 9.0f, 5000.0f}, {1, 2.0f, 1.0f},
                          {1, 3.9f, 300.0f},  {1, 4.6f, 1.0f},   {1, 5.5f, 2000.0f}, {1, 8.0f, 1.0f},
                          {0, nan, 100.0f},   {0, 2.0f, nan}};
    mod_data::node_a.allocate(3);
    for (const Case& c : cases) {
        auto a = trapezoid_with_overbanks(c.shape == 1);
        auto [b, oa, ob, xa, xb] = twins_of(*a, false);
        ASSERT_TRUE(hyd_keeps_section(*a));
        u_xs_c(xa);
        u_xs_c(xb);
        hydpar_kept(c.ws, c.q, *a, xa, *oa);
        hydpar_kept_energy(c.ws, c.q, *b, xb, *ob);
        SCOPED_TRACE(std::to_string(c.shape) + " at " + std::to_string(c.ws) + ", " + std::to_string(c.q) + " cfs");
        const auto same = [](float x, float y) { return std::bit_cast<uint32_t>(x) == std::bit_cast<uint32_t>(y); };
        for (int r = 1; r <= 4; ++r) {
            EXPECT_TRUE(same(ob->area_all(r), oa->area_all(r))) << r;
            EXPECT_TRUE(same(ob->tw(r), oa->tw(r))) << r;
        }
        EXPECT_TRUE(same(ob->hp.area(1), oa->hp.area(1)));
        EXPECT_TRUE(same(ob->hp.k(1), oa->hp.k(1)));
        EXPECT_TRUE(same(ob->hp.tw(1), oa->hp.tw(1)));
        EXPECT_TRUE(same(ob->hp.alpha, oa->hp.alpha));
        EXPECT_TRUE(same(ob->hp.beta, oa->hp.beta));
        EXPECT_TRUE(same(ob->hp.vel(1), oa->hp.vel(1)));
        EXPECT_TRUE(same(ob->hp.vhead, oa->hp.vhead));
        EXPECT_TRUE(same(ob->hp.eg, oa->hp.eg));
        EXPECT_TRUE(same(ob->el_min, oa->el_min));
        EXPECT_EQ(ob->is_nan, oa->is_nan);
        EXPECT_EQ(ob->is_dry, oa->is_dry);
        EXPECT_EQ(std::memcmp(b->n_val.data(), b->n_val_in.data(), sizeof(float) * n_max), 0);
        if (c.shape == 0 && c.ws == 2.0f && c.q == 100.0f) {
            const double area = 44.0 / 3.0;
            EXPECT_REL(ob->hp.area(1), area, 1e-6);
            EXPECT_REL(ob->hp.eg, 2.0 + std::pow(100.0 / area, 2) / (2 * g), 1e-6);
        }
    }
}

}  // namespace
}  // namespace wep
