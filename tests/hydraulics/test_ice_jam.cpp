// Ice jams of the steady profile. Truths: the jam force balance and the jam n law
// evaluated by hand; the equilibrium jam of a wide rectangular channel, where the
// thickness gradient vanishes and the flow under the jam is uniform, solved in the
// test by bisection in double precision (Manning with the ice-blended n, water
// surface lowered by the submerged part of the ice, the ice underside counted in the
// wetted perimeter); the segment rules on small reaches.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <functional>
#include <string>

#include "hydraulics/ice_jam.h"
#include "steady/steady_profile.h"
#include "hydraulics/steady_output.h"
#include "output/steady_results_file.h"
#include "state/xs_tables.h"
#include "steady/steady_test_plans.h"

using namespace wep;
using namespace wep::steady_test;

namespace {

constexpr double g_us = 32.174;
constexpr double kn_us = 1.48592;

// Jam parameters shared by the cases.
struct JamParams {
    double sg = 0.92, phi = 45, por = 0.4, k1 = 0.33, v_max = 5;
};

// n of the jam underside (hydraulic depth h, thickness t).
double jam_n(double h, double t) {
    return t > 1.5 ? 0.069 * std::pow(h, -0.23) * std::pow(t, 0.40) : 0.0593 * std::pow(h, -0.23) * std::pow(t, 0.77);
}
double blend(double n, double ni) { return std::pow((std::pow(n, 1.5) + std::pow(ni, 1.5)) / 2, 2.0 / 3.0); }

// Thickness gradient of the force balance, written out from the balance itself.
// sf_stored < 0: Manning's friction slope of the subsection (exponent 0.67).
double gradient(double a, double p, double q, double b, double nc, double ni, double sw, double t, const JamParams& j,
                double sf_stored = -1) {
    const double deg = 3.141592653589793 / 180;
    const double k0 = std::tan(j.phi * deg), kx = std::pow(std::tan((j.phi / 2 + 45) * deg), 2);
    const double rho = 62.4 * j.sg, gamma_e = 0.5 * rho * g_us * (1 - j.sg) * (1 - j.por);
    const double r = a / p, ri = std::pow(ni / nc, 1.5) * r;
    const double sf = sf_stored >= 0 ? sf_stored : std::pow(q * nc / (kn_us * a * std::pow(r, 0.67)), 2);
    const double tau = 62.4 * g_us * ri * sf;
    return (rho * g_us * sw + tau / t) / (2 * kx * gamma_e) - k0 * j.k1 * t / b;
}

// Uniform flow under a jam of thickness t in a rectangle of width w: the depth under
// the ice y, the jam n and the blended n (fixed point of depth and jam n).
struct UnderIce {
    double y = 0, ni = 0, nc = 0;
};
UnderIce uniform_under_ice(double w, double q, double s0, double nb, double t) {
    UnderIce u{5, 0, 0};
    for (int it = 0; it < 100; ++it) {
        u.ni = jam_n(u.y, t);
        u.nc = blend(nb, u.ni);
        u.y = bisect([&](double y) { return kn_us / u.nc * w * y * std::pow(w * y / (2 * w + 2 * y), 2.0 / 3.0) * std::sqrt(s0) - q; },
                     0.01, 100);
    }
    return u;
}

// The equilibrium jam: the thickness at which the gradient vanishes under uniform flow.
struct Equilibrium {
    double t = 0;
    UnderIce u;
};
// sf_stored < 0: Manning's friction slope in the balance, else that slope.
Equilibrium equilibrium(double w, double q, double s0, double nb, const JamParams& j, double sf_stored = -1) {
    const auto f = [&](double t) {
        const UnderIce u = uniform_under_ice(w, q, s0, nb, t);
        return gradient(w * u.y, 2 * w + 2 * u.y, q, w, u.nc, u.ni, s0, t, j, sf_stored);
    };
    Equilibrium e;
    e.t = bisect(f, 0.05, 30);
    e.u = uniform_under_ice(w, q, s0, nb, e.t);
    return e;
}

// A new run in this process: the run's section count (job initialisation sets it in a
// whole run) and no segment table of an earlier run.
void fresh(job_c& jc) {
    jc.num_xs = mod_data::total.num_xs;
    mod_ice_jam::reset();
    mod_misc::num_ice_allocated = 0;
}
// The same with a standard-step tolerance of 0.001 ft, which makes the jam's thickness
// tolerance 0.01 ft.
void tight(job_c& jc) {
    fresh(jc);
    mod_data::sstep_i_sav.w3 = 0.001f;
}

// The lower half of a long jam against the equilibrium e: the thickness within
// 0.04 ft; the water surface within 0.01 ft, and the ice n within 0.0005, of uniform
// flow under the jam's own computed thickness. Why 0.04 ft: a section's thickness
// iteration accepts once the trapezoidal step moves it by less than ten times the
// tolerance (0.01 ft), which leaves a gradient of up to 0.01 ft over 250 ft, i.e. up to
// 0.015 ft from the equilibrium (the gradient falls by about 0.0026 per ft of
// thickness); the passes stop with up to 0.01 ft of relaxation left; the water-surface
// slope of a profile computed to 0.001 ft adds about 0.005 ft.
void expect_equilibrium_jam(const std::vector<int32_t>& nodes, const Equilibrium& e, double w, double q, double s0,
                            double nb, const JamParams& j) {
    double worst_t = 0, worst_ws = 0, worst_n = 0;
    for (std::size_t i = nodes.size() / 2; i < nodes.size(); ++i) {
        const wsprof& m = mix_at(nodes[i]);
        const UnderIce u = uniform_under_ice(w, q, s0, nb, m.ice_thick[2]);
        worst_t = std::max(worst_t, std::fabs(m.ice_thick[2] - e.t));
        worst_ws = std::max(worst_ws, std::fabs(ws_at(nodes[i]) - (invert_at(nodes[i]) + u.y + j.sg * m.ice_thick[2])));
        worst_n = std::max(worst_n, std::fabs(m.ice_n[2] - u.ni));
    }
    EXPECT_LT(worst_t, 0.04) << "equilibrium thickness " << e.t;
    EXPECT_LT(worst_ws, 0.01) << "equilibrium depth under the ice " << e.u.y;
    EXPECT_LT(worst_n, 0.0005) << "equilibrium ice n " << e.u.ni;
}

json ice_json(double t, double ni, bool jam, const JamParams& j) {
    return {{"thickness", {0, t, 0}}, {"n", {0, ni, 0}}, {"specific_gravity", j.sg}, {"friction_angle", j.phi},
            {"porosity", j.por}, {"k1", j.k1}, {"max_velocity", j.v_max}, {"jam", jam}};
}

// A prismatic rectangular reach at normal depth downstream whose sections all carry a
// jam of geometry thickness t0 and ice n ni0 (sections in `plain` carry no jam).
json jam_reach(int nxs, double dx, double s0, double w, double nb, double q, double t0, double ni0, const JamParams& j,
               const std::function<bool(int)>& is_jam = {}) {
    json xs = rect_sections(nxs, dx, s0, 100, w, nb, 50000);
    for (int i = 0; i < nxs; ++i) xs[i]["ice"] = ice_json(t0, ni0, !is_jam || is_jam(i), j);
    return plan_json(json::array(
        {{{"name", "Cold"}, {"reaches", json::array({reach_json("Jam", q, flow_end(q), normal_end(s0), xs)})}}}));
}

}  // namespace

// The force balance and the n law at single sections, against values evaluated
// term by term (the test's own formulas above).
TEST(IceJam, GradientAndJamNMatchTheBalanceWrittenOut) {
    mod_data::gravity = static_cast<float>(g_us);
    mod_data::mann_coef = static_cast<float>(kn_us);
    struct Case {
        const char* name;
        double a, p, q, b, nc, ni, sw, t;
        JamParams j;
        bool wall;
    };
    const Case cases[] = {
        {"channel jam, 45 degrees", 2000, 420, 5000, 200, 0.045, 0.06, 0.0005, 3.0, {}, true},
        {"thin jam, steeper water surface", 800, 230, 2000, 100, 0.035, 0.03, 0.002, 0.8, {0.9, 40, 0.3, 0.2, 5}, true},
        {"adverse water surface", 1500, 330, 3000, 150, 0.05, 0.07, -0.0002, 2.5, {0.92, 50, 0.45, 0.5, 5}, true},
        {"wall term dropped (top width 0)", 1500, 330, 3000, 0, 0.05, 0.07, 0.0003, 2.5, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ice_force f;
        f.a = static_cast<float>(c.a), f.p = static_cast<float>(c.p), f.q = static_cast<float>(c.q);
        f.b = static_cast<float>(c.b), f.n_c = static_cast<float>(c.nc), f.n_i = static_cast<float>(c.ni);
        f.sg = static_cast<float>(c.j.sg), f.phi = static_cast<float>(c.j.phi), f.por = static_cast<float>(c.j.por);
        f.k1 = static_cast<float>(c.j.k1), f.sw = static_cast<float>(c.sw), f.t = static_cast<float>(c.t);
        f.is_wall = c.wall;
        const double no_wall = std::tan(c.j.phi * 3.141592653589793 / 180) * c.j.k1 * c.t;  // K0 K1 t (B = 1)
        for (double sf : {-1.0, 0.001}) {  // Manning's slope; a slope stored with the results
            double want = gradient(c.a, c.p, c.q, c.b > 0 ? c.b : 1, c.nc, c.ni, c.sw, c.t, c.j, sf);
            if (c.b <= 0) want += no_wall;
            f.sf = sf < 0 ? undefined : static_cast<float>(sf);
            EXPECT_NEAR(ice_gradient(f), want, 1e-4 * std::fabs(want) + 1e-7) << "stored slope " << sf;
        }
    }
    // n law: both branches, and the break at 1.5 ft
    struct NCase {
        double h, t;
    };
    for (const NCase& c : {NCase{10, 3}, NCase{4, 1}, NCase{12, 1.5}, NCase{12, 1.5001}})
        EXPECT_NEAR(ice_jam_n(static_cast<float>(c.h), static_cast<float>(c.t)), jam_n(c.h, c.t), 1e-6) << c.h << " " << c.t;
}

// A long jam on a prismatic rectangular reach (200 ft wide, 5,000 cfs, slope 0.0005,
// bed n 0.03) whose geometry gives 3.5 ft of ice grows downstream to the equilibrium
// of the force balance (checked over the lower half of the jam as stated at
// expect_equilibrium_jam). The jam never thins below its geometry thickness, settles
// before the pass limit, and leaves the head with the geometry's ice.
TEST(IceJam, PrismaticReachReachesTheEquilibriumJam) {
    const double w = 200, q = 5000, s0 = 0.0005, nb = 0.03, dx = 250, t0 = 3.5, ni0 = 0.03;
    const int nxs = 41;
    const JamParams j;
    test::TempDir dir;
    run_plan(jam_reach(nxs, dx, s0, w, nb, q, t0, ni0, j), dir, tight);
    const Equilibrium e = equilibrium(w, q, s0, nb, j);
    const std::vector<int32_t> nodes = xs_nodes(1);
    ASSERT_EQ(static_cast<int>(nodes.size()), nxs);
    EXPECT_GT(mod_ice_jam::ice_reps, 1);
    EXPECT_LE(mod_ice_jam::ice_reps, static_cast<int32_t>(2.5f * static_cast<float>(mod_data::sstep_i_sav.num_trials)));
    EXPECT_TRUE(mod_ice_jam::ice_finished);
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        const wsprof& m = mix_at(nodes[i]);
        EXPECT_EQ(m.is_ice_res, i > 0) << "node " << nodes[i];  // the head keeps the geometry's ice
        EXPECT_GE(m.ice_thick[2], static_cast<float>(t0) - 1e-6f);
        EXPECT_FALSE(m.is_ice_max_reps || m.is_ice_unsettled || m.is_ice_trials || m.is_ice_vel_limit) << "node " << nodes[i];
    }
    expect_equilibrium_jam(nodes, e, w, q, s0, nb, j);
    // the jam thickens downstream from its head
    EXPECT_LT(mix_at(nodes[1]).ice_thick[2], mix_at(nodes[nxs / 2]).ice_thick[2]);
}

// The same reach from 1 ft of ice at the tight tolerance does not settle in time: the
// chain ends after pass 2.5 x 20 + 1 = 51, every section carrying exactly one of the
// two end flags (unsettled at the last check, or settled when the pass limit ended
// the chain), both kinds present; the settled lower jam is at the equilibrium.
TEST(IceJam, PassLimitEndsAnUnsettledJamWithItsFlags) {
    const double w = 200, q = 5000, s0 = 0.0005, nb = 0.03, dx = 250;
    const JamParams j;
    test::TempDir dir;
    run_plan(jam_reach(41, dx, s0, w, nb, q, 1.0, 0.03, j), dir, tight);
    const int32_t limit = static_cast<int32_t>(2.5f * static_cast<float>(mod_data::sstep_i_sav.num_trials));
    ASSERT_EQ(limit, 50);
    EXPECT_EQ(mod_ice_jam::ice_reps, limit + 1);
    EXPECT_TRUE(mod_ice_jam::ice_finished);
    int settled = 0, open = 0;
    for (int32_t n : xs_nodes(1)) {
        const wsprof& m = mix_at(n);
        EXPECT_NE(m.is_ice_max_reps, m.is_ice_unsettled) << "node " << n;
        settled += m.is_ice_max_reps;
        open += m.is_ice_unsettled;
        const bool over = m.ice_dws > 0.006f || m.ice_dthick > 0.01f;  // 6 and 10 times the tolerance
        EXPECT_EQ(m.is_ice_unsettled, over) << "node " << n;
    }
    EXPECT_GT(settled, 0);
    EXPECT_GT(open, 0);
    const Equilibrium e = equilibrium(w, q, s0, nb, j);
    EXPECT_NEAR(mix_at(xs_nodes(1).back()).ice_thick[2], e.t, 0.04);
}

// Switches of a jam on a short reach (11 sections, 100 ft wide, 1,500 cfs), 0.5 ft of
// geometry ice at n 0.03:
//  - a largest velocity of 0 holds every section at its least thickness, flagged as
//    thinned by the velocity limit (which gives the least thickness back directly, so
//    the least-thickness flag stays clear);
//  - a kept ice n stays the geometry's n whatever the thickness (which still grows);
//  - a jam over the whole section carries the channel thickness and n into the
//    total and overbank entries.
TEST(IceJam, VelocityLimitFixedNAndWholeSectionSwitches) {
    struct Case {
        const char* name;
        double v_max;
        bool fixed_n, whole;
    };
    const Case cases[] = {{"no velocity passes", 0, false, false},
                          {"ice n kept", 5, true, false},
                          {"jam over the whole section", 5, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JamParams j;
        j.v_max = c.v_max;
        json d = jam_reach(11, 250, 0.0005, 100, 0.03, 1500, 0.5, 0.03, j);
        for (json& x : d["rivers"][0]["reaches"][0]["cross_sections"]) {
            x["ice"]["fixed_n"] = c.fixed_n;
            x["ice"]["whole_section"] = c.whole;
        }
        test::TempDir dir;
        run_plan(d, dir, fresh);
        const std::vector<int32_t> nodes = xs_nodes(1);
        {  // the description's ice reached the model through the geometry reader
            const ice_i& ic = mod_data::ice_i_a(mod_data::node_a(nodes[3]).nxs);
            EXPECT_FLOAT_EQ(ic.thick(2), 0.5f);
            EXPECT_FLOAT_EQ(ic.val(7), 0.03f);
            EXPECT_FLOAT_EQ(ic.sg, 0.92f);
            EXPECT_FLOAT_EQ(ic.jam_word(13), static_cast<float>(c.v_max));
            EXPECT_EQ(ic.jam_word(17) != 0, c.fixed_n);
            EXPECT_NE(ic.jam_word(18), 0.0f);
            EXPECT_EQ(ic.jam_word(19) != 0, c.whole);
            EXPECT_TRUE(ic.is_ice && ic.is_thick(2) && !ic.is_thick(1) && !ic.is_thick(3));
        }
        for (std::size_t i = 1; i < nodes.size(); ++i) {
            const wsprof& m = mix_at(nodes[i]);
            SCOPED_TRACE("node " + std::to_string(nodes[i]));
            ASSERT_TRUE(m.is_ice_res);
            if (c.v_max == 0) {
                EXPECT_FLOAT_EQ(m.ice_thick[2], 0.5f);
                EXPECT_TRUE(m.is_ice_vel_limit);
            } else {
                EXPECT_FALSE(m.is_ice_vel_limit);
            }
            // otherwise the n law at the depth under the ice (the profile's last pass moves
            // the water surface a little after the n was set)
            const double h = ws_at(nodes[i]) - j.sg * m.ice_thick[2] - invert_at(nodes[i]);
            if (c.fixed_n) {
                EXPECT_FLOAT_EQ(m.ice_n[2], 0.03f);
            } else {
                EXPECT_NEAR(m.ice_n[2], jam_n(h, m.ice_thick[2]), 0.001);
            }
            for (int k : {0, 1, 3}) {
                if (c.whole) {
                    EXPECT_FLOAT_EQ(m.ice_thick[k], m.ice_thick[2]);
                    EXPECT_FLOAT_EQ(m.ice_n[k], m.ice_n[2]);
                } else {
                    EXPECT_FLOAT_EQ(m.ice_thick[k], 0.0f);  // no ice outside the channel
                }
            }
        }
        if (c.v_max > 0) {
            EXPECT_GT(mix_at(nodes.back()).ice_thick[2], 1.0f);
        }
    }
}

namespace {

// River Main: reach Upper (all sections in a jam) into junction J, reach Lower out of
// it (a jam over four sections from section lower_first, a lone jam section at its
// last); river Trib: reach Side into J with a jam over its last three sections.
json junction_plan(int lower_first = 0) {
    const double s0 = 0.0005, dx = 250, lj = 20, q = 1000;
    const JamParams j;
    const double inv_j = 100 - 8 * dx * s0 - lj * s0;
    const auto with_ice = [&](json xs, const std::function<bool(int)>& jam) {
        for (int i = 0; i < static_cast<int>(xs.size()); ++i) xs[i]["ice"] = ice_json(1.0, 0.03, jam(i), j);
        return xs;
    };
    json d = plan_json(json::array(
        {{{"name", "Main"},
          {"reaches", json::array({reach_json("Upper", q, flow_end(q), junction_end("J"),
                                              with_ice(rect_sections(9, dx, s0, 100, 60, 0.03, 9000), [](int) { return true; })),
                                   reach_json("Lower", 2 * q, junction_end("J"), normal_end(s0),
                                              with_ice(rect_sections(9, dx, s0, inv_j, 100, 0.03, 5000),
                                                       [&](int i) { return (i >= lower_first && i < lower_first + 4) || i == 8; }))})}},
         {{"name", "Trib"},
          {"reaches", json::array({reach_json("Side", q, flow_end(q), junction_end("J"),
                                              with_ice(rect_sections(9, dx, s0, 100, 60, 0.03, 3000),
                                                       [](int i) { return i >= 6; }))})}}}));
    d["junctions"] = json::array({{{"name", "J"}, {"length", lj}}});
    return d;
}

int32_t row_starting_at(int32_t ns) {
    for (int32_t s = 1; s <= mod_ice_jam::num_rows; ++s)
        if (mod_ice_jam::nsec_ice_a(s).ns_first == ns) return s;
    return 0;
}

}  // namespace

// Segments across a junction: the jam of Upper continues into Lower (the continuing
// reach of the same river, whose first section starts a jam) and the two form one
// chain; the jam of the tributary ends at the junction; the lone jam section at
// Lower's last section forms no segment although it is counted as a jam. The
// continued segment is computed with its chain: its sections get jam results, and
// across the junction (no reach length) the thickness carries over from Upper's last
// section within the thickness tolerance of the passes.
TEST(IceJam, SegmentsLinkOnlyAlongTheRiverAcrossAJunction) {
    test::TempDir dir;
    run_plan(junction_plan(), dir, fresh);
    const std::vector<int32_t> up = xs_nodes(reach_named("Main", "Upper"));
    const std::vector<int32_t> low = xs_nodes(reach_named("Main", "Lower"));
    const std::vector<int32_t> side = xs_nodes(reach_named("Trib", "Side"));
    ASSERT_EQ(up.size(), 9u);
    ASSERT_EQ(low.size(), 9u);
    ASSERT_EQ(side.size(), 9u);
    EXPECT_EQ(mod_ice_jam::num_ice, 4);
    ASSERT_EQ(mod_ice_jam::num_rows, 3);
    const int32_t s_up = row_starting_at(up.front()), s_low = row_starting_at(low.front()), s_side = row_starting_at(side[6]);
    ASSERT_GT(s_up, 0);
    ASSERT_GT(s_low, 0);
    ASSERT_GT(s_side, 0);
    const auto& t = mod_ice_jam::nsec_ice_a;
    EXPECT_EQ(t(s_up).ns_last, up.back());
    EXPECT_EQ(t(s_up).seg_next, s_low);
    EXPECT_EQ(t(s_up).seg_prev, 0);
    EXPECT_EQ(t(s_low).ns_last, low[3]);
    EXPECT_EQ(t(s_low).seg_next, 0);
    EXPECT_EQ(t(s_low).seg_prev, s_up);
    EXPECT_EQ(t(s_side).ns_last, side.back());
    EXPECT_EQ(t(s_side).seg_next, 0);
    EXPECT_EQ(t(s_side).seg_prev, 0);
    EXPECT_TRUE(mod_ice_jam::ice_finished);
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(mix_at(low[static_cast<std::size_t>(i)]).is_ice_res) << "Lower section " << i;
    EXPECT_FALSE(mix_at(low.back()).is_ice_res);
    EXPECT_FALSE(mix_at(side[6]).is_ice_res);  // head of its own chain
    EXPECT_TRUE(mix_at(side.back()).is_ice_res);
    EXPECT_NEAR(mix_at(low.front()).ice_thick[2], mix_at(up.back()).ice_thick[2], 0.2);
}

// A jam of Lower that starts at its second section does not continue the jam of
// Upper: Upper's jam ends at the junction and Lower's jam heads its own chain.
TEST(IceJam, AJamBelowAJunctionContinuesOnlyFromItsFirstSection) {
    test::TempDir dir;
    run_plan(junction_plan(1), dir, fresh);
    const std::vector<int32_t> up = xs_nodes(reach_named("Main", "Upper"));
    const std::vector<int32_t> low = xs_nodes(reach_named("Main", "Lower"));
    ASSERT_EQ(mod_ice_jam::num_rows, 3);
    const int32_t s_up = row_starting_at(up.front()), s_low = row_starting_at(low[1]);
    ASSERT_GT(s_up, 0);
    ASSERT_GT(s_low, 0);
    EXPECT_EQ(mod_ice_jam::nsec_ice_a(s_up).seg_next, 0);
    EXPECT_EQ(mod_ice_jam::nsec_ice_a(s_low).seg_prev, 0);
    EXPECT_EQ(mod_ice_jam::nsec_ice_a(s_low).ns_last, low[4]);
    EXPECT_FALSE(mix_at(low[1]).is_ice_res);  // a head keeps the geometry's ice
    EXPECT_TRUE(mix_at(low[4]).is_ice_res);
}

// Jam parameters with which the force balance does not exist stop the run before the
// first pass with a message naming the section and the value.
TEST(IceJam, ImpossibleJamParametersStopTheRun) {
    struct Case {
        const char* name, *key;
        double value;
        const char* what;
    };
    const Case cases[] = {{"ice as heavy as water", "specific_gravity", 1.0, "specific gravity"},
                          {"porosity of 1", "porosity", 1.0, "porosity"},
                          {"friction angle of 90 degrees", "friction_angle", 90.0, "friction angle"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        json d = jam_reach(5, 250, 0.0005, 100, 0.03, 1500, 0.5, 0.03, JamParams{});
        d["rivers"][0]["reaches"][0]["cross_sections"][2]["ice"][c.key] = c.value;
        test::TempDir dir;
        test::CaptureOutput out;
        bool stopped = false;
        try {
            run_plan_or_stop(d, dir, fresh);
        } catch (const RunStop& e) {
            stopped = true;
            EXPECT_NE(e.exit_status(), 0);
        }
        units::close_all();
        EXPECT_TRUE(stopped);
        EXPECT_NE(out.text().find("Ice jam data that cannot be computed at river station Cold Jam 49500"), std::string::npos)
            << out.text();
        EXPECT_NE(out.text().find(std::string("The ") + c.what + " of the jammed ice is"), std::string::npos) << out.text();
    }
}

// An ice line of the geometry that cannot be read ends the run with the reader's
// message and a non-zero status.
TEST(IceJam, UnreadableIceLineStopsTheRun) {
    const json d = jam_reach(3, 250, 0.0005, 100, 0.03, 1500, 0.5, 0.03, JamParams{});
    test::TempDir dir;
    test::CaptureOutput out;
    int status = 0;
    try {
        run_plan_or_stop(d, dir, fresh, [&](const planbuilder::PlanFileNames& names) {
            const std::string path = dir.file(names.geometry);
            std::ifstream in(path);
            std::string text{std::istreambuf_iterator<char>(in), {}};
            in.close();
            const std::size_t at = text.find("    0.92     45.");  // the jam line of the first section
            ASSERT_NE(at, std::string::npos);
            text.replace(at, 8, "    0.9x");
            std::ofstream(path) << text;
        });
    } catch (const RunStop& e) {
        status = e.exit_status();
    }
    units::close_all();
    EXPECT_NE(status, 0);
    EXPECT_NE(out.text().find("An error occurred while reading the ice information at a cross section"), std::string::npos)
        << out.text();
}

// A whole run that writes the steady results file: the jam's force balance takes the
// friction slope stored with the results (uniform flow: the bed slope) and reaches the
// equilibrium computed with that slope (tolerances as above); three sections of plain
// ice upstream of the jam keep their geometry cover through every pass.
TEST(IceJam, WithTheResultsFileTheStoredSlopeDrivesTheJam) {
    const double w = 200, q = 5000, s0 = 0.0005, nb = 0.03, dx = 250, t0 = 3.5;
    const JamParams j;
    json d = jam_reach(41, dx, s0, w, nb, q, t0, 0.03, j, [](int i) { return i >= 3; });
    for (int i = 0; i < 3; ++i) d["rivers"][0]["reaches"][0]["cross_sections"][i]["ice"]["thickness"] = {0, 1.0, 0};
    test::TempDir dir;
    const std::string path = dir.file("steady.O01");
    run_plan(d, dir, [&](job_c& jc) {
        tight(jc);
        units::open(srf_unit, path, UnitForm::direct, OpenStatus::replace, 64);
        jc.writers = &steady_results_writers();
        op_head_of_run(jc);
    });
    const std::vector<int32_t> nodes = xs_nodes(1);
    for (int i = 0; i < 3; ++i) {
        const wsprof& m = mix_at(nodes[static_cast<std::size_t>(i)]);
        EXPECT_FLOAT_EQ(m.ice_thick[2], 1.0f) << "plain ice section " << i;
        EXPECT_GT(ws_at(nodes[static_cast<std::size_t>(i)]) - invert_at(nodes[static_cast<std::size_t>(i)]), 10.0);
        EXPECT_LT(ws_at(nodes[static_cast<std::size_t>(i)]) - invert_at(nodes[static_cast<std::size_t>(i)]), 20.0);
    }
    expect_equilibrium_jam(nodes, equilibrium(w, q, s0, nb, j, s0), w, q, s0, nb, j);
}

// Sections 5,000 ft apart: the trapezoidal step is so long that the damped thickness
// iteration overshoots further at every evaluation, so each section below the head
// ends its iteration at the 26th evaluation and says so; the thickness stays a number
// between the least thickness and the depth of the section.
TEST(IceJam, LongIntervalsEndTheThicknessIterationAtItsLimit) {
    const JamParams j;
    test::TempDir dir;
    run_plan(jam_reach(6, 5000, 0.0005, 200, 0.03, 5000, 1.0, 0.03, j), dir, fresh);
    const std::vector<int32_t> nodes = xs_nodes(1);
    for (std::size_t i = 1; i < nodes.size(); ++i) {
        const wsprof& m = mix_at(nodes[i]);
        SCOPED_TRACE("node " + std::to_string(nodes[i]));
        EXPECT_TRUE(m.is_ice_trials);
        EXPECT_TRUE(std::isfinite(m.ice_thick[2]));
        EXPECT_GE(m.ice_thick[2], 1.0f);
        EXPECT_LT(m.ice_thick[2], ws_at(nodes[i]) - invert_at(nodes[i]));
    }
}

// A second profile over the same model starts again from the geometry's ice (the
// profile start clears the jam results) with the segment table of the first, runs at
// least two passes again and reaches the same jam.
TEST(IceJam, ASecondProfileStartsAgainFromTheGeometryIce) {
    const JamParams j;
    test::TempDir dir;
    job_c jc = run_plan(jam_reach(11, 250, 0.0005, 100, 0.03, 1500, 0.5, 0.03, j), dir, fresh);
    const std::vector<int32_t> nodes = xs_nodes(1);
    std::vector<float> first;
    for (int32_t n : nodes) first.push_back(mix_at(n).ice_thick[2]);
    const Array1<ice_seg> table = mod_ice_jam::nsec_ice_a;
    prof_ini(jc, steady_calls{});
    for (int32_t n : nodes) EXPECT_FALSE(mod_data::wsprof_ice(mod_data::node_a(n).nxs).is_ice_res);
    network(jc);
    EXPECT_GE(mod_ice_jam::ice_reps, 2);
    ASSERT_EQ(mod_ice_jam::num_rows, 1);
    EXPECT_EQ(mod_ice_jam::nsec_ice_a(1).ns_first, table(1).ns_first);
    EXPECT_EQ(mod_ice_jam::nsec_ice_a(1).ns_last, table(1).ns_last);
    for (std::size_t i = 0; i < nodes.size(); ++i) EXPECT_NEAR(mix_at(nodes[i]).ice_thick[2], first[i], 1e-4) << i;
}
