// Supercritical and steep culvert barrels, checked against closed forms of a box barrel
// (momentum Q^2/(g b y) + b y^2/2, conjugate depths of the hydraulic jump, energy with
// Manning friction) and of a wide rectangular downstream channel.
#include <cmath>
#include <string>
#include <vector>

#include "state/mod_data.h"
#include "structures/culvert_depths.h"
#include "structures/culvert_energy.h"
#include "structures/culvert_fixture.h"
#include "structures/culvert_profile.h"
#include "structures/culvert_supercritical.h"
#include "structures/trace_capture.h"
#include "test_util.h"

namespace wep {
namespace {

using test::make_group;

constexpr double g_acc = 32.174;

// Box momentum per unit weight for flow q, span b, depth y.
double box_momentum(double q, double b, double y) { return q * q / (g_acc * b * y) + b * y * y / 2.0; }

// A rectangular channel of width w, bottom el as the downstream section.
c_ds_section rect_section(float w, float el) {
    c_ds_section s;
    s.el_min = el;
    s.at = [w, el](float ws, float q) {
        const double y = ws - el, a = w * y, v = q / a;
        return c_section_state{ws, static_cast<float>(ws + v * v / (2 * g_acc)), static_cast<float>(v * v / (2 * g_acc)),
                               static_cast<float>(q * q / (g_acc * a) + w * y * y / 2)};
    };
    s.critical = [s, w, el](float q) {
        const float yc = static_cast<float>(std::cbrt(q * q / (g_acc * w * w)));
        return s.at(el + yc, q);
    };
    return s;
}

// Momentum test: at the conjugate depths of a jump (Belanger) both momenta are equal, so a
// subcritical depth 1% above the conjugate controls and 1% below does not.
TEST(CulvertSupercritical, MomentumTestAtConjugateDepths) {
    const clvrt_i g = make_group(2, 8.0f, 5.0f);
    clvrt_c c;
    c.q = 150.0f;
    const double y1 = 1.5, v1 = 150.0 / (5.0 * y1), fr = v1 / std::sqrt(g_acc * y1);
    const double y2 = y1 / 2.0 * (std::sqrt(1.0 + 8.0 * fr * fr) - 1.0);
    EXPECT_REL(box_momentum(150, 5, y1), box_momentum(150, 5, y2), 1e-9);
    const struct { double y_sub; bool sub; } cases[] = {{1.01 * y2, true}, {0.99 * y2, false}};
    for (const auto& k : cases) {
        const c_mx_result r = c_mx_chk(static_cast<float>(k.y_sub), static_cast<float>(y1), g, c);
        EXPECT_EQ(r.is_sub, k.sub) << k.y_sub;
        EXPECT_REL(r.m_sub, box_momentum(150, 5, k.y_sub), 1e-4);
        EXPECT_REL(r.m_sup, box_momentum(150, 5, y1), 1e-4);
    }
}

// Vena contracta of a box 3 rises below a submerged inlet: the depth found satisfies
// y + hv + ((Sf(y) + Sf_full)/2 - S) 3D = eg_ic - ke hv_full - inlet invert within 0.01 ft;
// with too little energy for critical depth there is none.
TEST(CulvertSupercritical, VenaContracta) {
    const clvrt_i g = make_group(2, 4.0f, 5.0f, 200.0f, 110.0f, 100.0f);
    auto sf = [](double q, double y) {
        const double a = 5 * y, r = a / (5 + 2 * y), v = q / a;
        return std::pow(0.013 * v, 2) / (2.207955 * std::pow(r, 4.0 / 3.0));
    };
    const struct { float eg_ic; bool found; } cases[] = {{110.0f + 8.0f, true}, {110.0f + 2.0f, false}};
    for (const auto& k : cases) {
        clvrt_c cp;
        cp.q = 200.0f;
        cp.slope = 10.0f / std::sqrt(200.0f * 200.0f - 100.0f);
        cp.eg_ic = k.eg_ic;
        c_crit cr;
        c_flag f;
        c_vena(g, cp, cr, f);
        ASSERT_EQ(cp.has_vena, k.found) << k.eg_ic;
        if (!k.found) continue;
        const double y = cp.depth_vena, hv = std::pow(200.0 / (5 * y), 2) / (2 * g_acc);
        const double hv_full = std::pow(200.0 / 20.0, 2) / (2 * g_acc);
        // The full barrel's wetted perimeter includes its top: R = 20 / 18.
        const double sf_full = std::pow(0.013 * 10.0, 2) / (2.207955 * std::pow(20.0 / 18.0, 4.0 / 3.0));
        const double e_req = y + hv + ((sf(200, y) + sf_full) / 2 - cp.slope) * 12.0;
        EXPECT_ABS(e_req, k.eg_ic - 0.5 * hv_full - 110.0, 0.011);
        EXPECT_LT(y, cr.y_crit);
        EXPECT_EQ(cp.length_vena, 12.0f);
        EXPECT_EQ(cp.depth_i, 4.0f);
    }
}

// Water surface of the downstream channel below a supercritical outlet: a wide channel
// takes the supercritical depth of ws + hv = E_out - kx |hv_out - hv| (within the 0.01 ft
// tolerance); a narrow one whose critical energy exceeds the outlet energy is set to its
// critical water surface with warning 63.
TEST(CulvertSupercritical, DownstreamWaterSurfaceBelowJet) {
    clvrt_i g = make_group(2, 4.0f, 5.0f, 200.0f, 110.0f, 100.0f);
    g.kx = 0.3f;
    clvrt_c cp;
    cp.q = 200.0f;
    cp.depth_o = 3.0f;
    const double hv_o = std::pow(200.0 / 15.0, 2) / (2 * g_acc), e_out = 100.0 + 3.0 + hv_o;
    const struct { float width; bool crit; } cases[] = {{12.0f, false}, {2.0f, true}};
    for (const auto& k : cases) {
        cuv_c x;
        x.q_total = 200.0f;
        c_flag f;
        const c_ds_section ds = rect_section(k.width, 98.0f);
        const c_section_state s = c_dp_s_o(x, g, cp, ds, f);
        const double yc = std::cbrt(200.0 * 200.0 / (g_acc * k.width * k.width));
        EXPECT_EQ(x.is_ds_crit, k.crit);
        EXPECT_EQ(f.super.has_warn(63), k.crit);
        if (k.crit) {
            EXPECT_ABS(s.ws, 98.0 + yc, 1e-3);
            EXPECT_EQ(x.ws_ds, s.ws);
            continue;
        }
        const double y = s.ws - 98.0, hv = std::pow(200.0 / (k.width * y), 2) / (2 * g_acc);
        EXPECT_ABS(s.ws + hv, e_out - 0.3 * std::fabs(hv_o - hv), 0.02);
        EXPECT_LT(y, yc);
    }
}

// Jump location: from the inlet side the supercritical depth replaces the subcritical one
// while its momentum is the larger; the first station where it is not stays subcritical
// and so do all stations below it.
TEST(CulvertSupercritical, JumpLocationByMomentum) {
    const clvrt_i g = make_group(2, 6.0f, 5.0f, 150.0f, 105.0f, 100.0f);
    clvrt_c c, cp;
    c.q = cp.q = 150.0f;
    clvrt_o o;
    for (int k = 1; k <= 16; ++k) {
        o.sta[k - 1] = 10.0f * (k - 1);
        c.depth_sta[k - 1] = 5.0f;                     // subcritical depth
        cp.depth_sta[k - 1] = 1.2f + 0.06f * (16 - k); // supercritical, deepening downstream
    }
    c.depth_i = c.depth_o = 5.0f;
    cuv_c x;
    x.eg_us = 110.0f;
    x.eg_ds = 103.0f;
    x.ws_ds = 102.2f;
    c_h_jump(x, g, c, cp, o);
    int first_sub = 0;
    for (int k = 15; k >= 2; --k) {
        const bool sup_wins = box_momentum(150, 5, cp.depth_sta[k - 1]) > box_momentum(150, 5, 5.0);
        if (!sup_wins) {
            first_sub = k;
            break;
        }
    }
    ASSERT_GT(first_sub, 2);  // the jump lies inside the barrel
    for (int k = 2; k <= 15; ++k) {
        const float want = k > first_sub ? cp.depth_sta[k - 1] : 5.0f;
        EXPECT_EQ(c.depth_sta[k - 1], want) << k;
    }
}

// A 4 x 5 box 100 ft long from inlet invert inv_us to 100 carrying 100 cfs into a 30 ft
// rectangular channel with its bottom at 99.5.
struct barrel_run {
    clvrt_i g;
    clvrt_c c, cp;
    clvrt_o o;
    cuv_c x;
    c_ds_section ds = rect_section(30.0f, 99.5f);
    explicit barrel_run(float inv_us) : g(make_group(2, 4.0f, 5.0f, 100.0f, inv_us, 100.0f)) {
        const float drop = inv_us - 100.0f;
        c.slope = drop / std::sqrt(100.0f * 100.0f - drop * drop);
        x.q_total = 100.0f;
    }
};

// A steep box under inlet control with a low tailwater stays supercritical to its outlet
// (flow type 3, note 25): the outlet depth lies below critical and the energy is the
// inlet-control one. A mild barrel is not given a supercritical profile.
TEST(CulvertSupercritical, SteepBarrelStaysSupercritical) {
    const struct { float inv_us; bool steep; } cases[] = {{106.0f, true}, {100.1f, false}};
    for (const auto& k : cases) {
        barrel_run b(k.inv_us);
        b.x.is_subcrt = true;
        b.x.eg_ds = 100.8f;
        b.x.ws_ds = 100.7f;
        b.x.vh_ds = 0.1f;
        b.x.sf_ds = 10.0f;
        const clvrt_i& g = b.g;
        clvrt_c& c = b.c;
        c_flag f;
        const float eg = c_eg(job_c{}, 100.0f, b.x, g, c, b.cp, b.o, &b.ds, f);
        c_crit cr;
        c_critws(c.q, g, cr, f);
        if (k.steep) {
            EXPECT_EQ(c.flow_type, 3);
            EXPECT_TRUE(c.pk_group.note[24]);
            EXPECT_EQ(c.control_used, 1);
            EXPECT_LT(c.depth_o, cr.y_crit);
            EXPECT_EQ(eg, c.eg_ic);
        } else {
            EXPECT_NE(c.flow_type, 3);
            EXPECT_FALSE(c.pk_group.note[24]);
        }
    }
}

// Entry and exit lines of a group's energy for the profile, above trace level 3: c_eg's
// around the whole computation, with c_eg_in_out's inside them in a subcritical profile only
// (a supercritical profile takes the supercritical route). Nothing at level 3 or below.
TEST(CulvertSupercritical, EntryAndExitTraceByRegime) {
    const std::string pad(8, ' ');
    const std::string eg_in = pad + "**** C_EG ****" + std::string(10, ' ') + "CULVERT ENERGY FOR THE PROFILE";
    const std::string eg_out = pad + "**** EXIT C_EG ****";
    const std::string io_in = pad + "**** C_EG_IN_OUT ****" + std::string(10, ' ') + "CULVERT INLET AND OUTLET CONTROL";
    const std::string io_out = pad + "**** EXIT C_EG_IN_OUT ****";
    for (const bool is_sub : {true, false}) {
        for (const int level : {3, 4}) {
            barrel_run b(106.0f);
            b.x.is_subcrt = is_sub;
            b.x.eg_ds = 100.8f;
            b.x.ws_ds = 100.7f;
            b.x.vh_ds = 0.1f;
            b.x.sf_ds = 10.0f;
            b.x.eg_us = 111.0f;
            b.x.ws_us = 110.5f;
            b.x.el_weir_min = 120.0f;
            job_c jc;
            jc.log_level = level;
            test::TraceUnit tu(jc);
            c_flag f;
            c_eg(jc, 100.0f, b.x, b.g, b.c, b.cp, b.o, &b.ds, f);
            const std::vector<std::string> got = tu.lines();
            const std::string what = std::string(is_sub ? "subcritical" : "supercritical") + " level " +
                                     std::to_string(level);
            if (level <= 3) {
                for (const std::string& l : {eg_in, eg_out, io_in, io_out}) EXPECT_EQ(test::count_line(got, l), 0) << what;
                continue;
            }
            ASSERT_GE(got.size(), 2u) << what;
            EXPECT_EQ(got.front(), eg_in) << what;
            EXPECT_EQ(got.back(), eg_out) << what;
            EXPECT_EQ(test::count_line(got, eg_in), 1) << what;
            EXPECT_EQ(test::count_line(got, io_in), is_sub ? 1 : 0) << what;
            EXPECT_EQ(test::count_line(got, io_out), is_sub ? 1 : 0) << what;
            if (is_sub) {
                EXPECT_EQ(got[1], io_in) << what;
            }
        }
    }
}

// Supercritical profile: the inlet depth takes the upstream energy, eg_us = inlet invert +
// y + (1 + ke) hv(y) within the 0.1 ft convergence of the search; the group record takes
// the supercritical answer and the downstream section its water surface.
TEST(CulvertSupercritical, SupercriticalRouteInletDepth) {
    barrel_run b(106.0f);
    cuv_c& x = b.x;
    const clvrt_c& c = b.c;
    const c_ds_section& ds = b.ds;
    x.is_subcrt = false;
    x.eg_us = 111.0f;
    x.ws_us = 110.5f;
    x.el_weir_min = 120.0f;
    c_flag f;
    EXPECT_EQ(c_eg(job_c{}, 100.0f, x, b.g, b.c, b.cp, b.o, &b.ds, f), 111.0f);
    const double y = c.depth_i, hv = std::pow(100.0 / (5 * y), 2) / (2 * g_acc);
    EXPECT_ABS(106.0 + y + 1.5 * hv, 111.0, 0.1);
    EXPECT_TRUE(x.is_sup_ctl);
    EXPECT_LT(c.depth_o, c.depth_i);  // accelerating down the steep barrel
    EXPECT_ABS(x.ws_ds, ds.current.ws, 0.0);
    EXPECT_LT(x.ws_ds, ds.critical(100.0f).ws + 1e-4f);
}

}  // namespace
}  // namespace wep
