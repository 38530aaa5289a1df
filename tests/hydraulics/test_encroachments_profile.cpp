// Encroachments in a whole steady profile, on plans from the plan builder read through
// the engine's readers. The base profile is Manning's normal depth of the natural
// compound channel (bisection in double precision), given to the run as its first
// profile. Truth: an equal-conveyance encroachment (method 4) for a rise dws keeps the
// conveyance of the natural section at the base water surface at base + dws, so a
// uniform reach flows at normal depth + dws; the fixed stations of method 1 give the
// normal depth of the narrowed section in closed form.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "steady/steady_test_plans.h"
#include "xs_fixture.h"

using namespace wep;
using namespace wep::steady_test;

namespace {

constexpr double q_total = 3000, s0 = 0.001, dx = 500, inv_us = 100, nob = 0.06, nch = 0.03;
constexpr int nxs = 11;

// Natural compound section with its invert at 0: overbanks 0-100 and 120-220 at 4,
// walls to 14 at both ends.
double conveyance(double y, double x_l, double x_r) {
    const double d = y - 4, wl = 100 - x_l, wr = x_r - 120;
    double k = test::manning_k(nch, 20 * y, 28);
    if (d > 0 && wl > 0) k += test::manning_k(nob, wl * d, wl + d);
    if (d > 0 && wr > 0) k += test::manning_k(nob, wr * d, wr + d);
    return k;
}

double normal_depth(double x_l, double x_r) {
    double lo = 0.01, hi = 13.9;
    for (int i = 0; i < 200; ++i) {
        const double mid = 0.5 * (lo + hi);
        if (conveyance(mid, x_l, x_r) * std::sqrt(s0) < q_total) lo = mid;
        else hi = mid;
    }
    return 0.5 * (lo + hi);
}

// Energy grade above the invert at depth y: velocity head with the coefficient of the
// subsections' conveyances and areas.
double energy(double y, double x_l, double x_r) {
    const double d = y - 4, wl = 100 - x_l, wr = x_r - 120;
    double a[3] = {20 * y, 0, 0}, k[3] = {test::manning_k(nch, 20 * y, 28), 0, 0};
    if (d > 0 && wl > 0) a[1] = wl * d, k[1] = test::manning_k(nob, wl * d, wl + d);
    if (d > 0 && wr > 0) a[2] = wr * d, k[2] = test::manning_k(nob, wr * d, wr + d);
    double at = 0, kt = 0, s3 = 0;
    for (int i = 0; i < 3; ++i) {
        at += a[i], kt += k[i];
        if (a[i] > 0) s3 += k[i] * k[i] * k[i] / (a[i] * a[i]);
    }
    const double alpha = at * at * s3 / (kt * kt * kt), v = q_total / at;
    return y + alpha * v * v / (2 * 32.174);
}

json compound_sections() {
    json xs = json::array();
    for (int i = 0; i < nxs; ++i) {
        const double len = i + 1 < nxs ? dx : 0.0;
        xs.push_back({{"station", std::to_string(static_cast<int>(10000 - dx * i))},
                      {"shape",
                       {{"type", "compound"},
                        {"channel_width", 20},
                        {"channel_depth", 4},
                        {"floodplain_left", 100},
                        {"floodplain_right", 100},
                        {"floodplain_height", 10},
                        {"invert", inv_us - s0 * dx * i}}},
                      {"n", {nob, nch, nob}},
                      {"lengths", {len, len, len}},
                      {"contraction", 0.0},
                      {"expansion", 0.0}});
    }
    return xs;
}

json encroached_plan(int method, double v1, double v2) {
    json p = plan_json(json::array(
        {{{"name", "Creek"},
          {"reaches", json::array({reach_json("Main", q_total, flow_end(q_total), normal_end(s0), compound_sections())})}}}));
    p["encroachments"] = json::array(
        {{{"river", "Creek"}, {"reach", "Main"}, {"station", "10000"}, {"method", method}, {"values", {v1, v2}}}});
    return p;
}

// Runs the plan with the natural normal depth as the base profile of every section.
void run_with_base(const json& plan, const test::TempDir& dir, double y_base) {
    run_plan(plan, dir, [&](job_c&) {
        for (int i = 1; i <= static_cast<int>(mod_data::wsprof.size()); ++i) {
            const double inv = inv_us - s0 * dx * (i - 1);
            mod_data::wsprof(i).wsel_prof1 = static_cast<float>(inv + y_base);
            mod_data::wsprof(i).egl_prof1 = static_cast<float>(inv + energy(y_base, 0, 220));
        }
    });
}

}  // namespace

// Method 4 over the whole reach, rise 1 ft: every section stands at the natural normal
// depth + 1 ft (norm: largest absolute difference, below 0.03 ft: the step tolerance
// 0.01 ft plus the station search's 0.1% of conveyance).
TEST(EncroachedProfile, EqualConveyanceReductionRaisesAUniformReachByTheChange) {
    const double yn = normal_depth(0, 220);
    ASSERT_GT(yn, 5.0);  // water on the overbanks
    test::TempDir dir;
    run_with_base(encroached_plan(4, 1.0, 0.0), dir, yn);
    const std::vector<int32_t> nodes = xs_nodes(reach_named("Creek", "Main"));
    ASSERT_EQ(static_cast<int>(nodes.size()), nxs);
    double worst = 0;
    for (int32_t n : nodes) worst = std::max(worst, std::fabs(ws_at(n) - invert_at(n) - (yn + 1.0)));
    EXPECT_LT(worst, 0.03) << "normal depth " << yn;
}

// Method 1, stations 60 and 150 everywhere: the reach flows at the normal depth of the
// narrowed section (closed form), within 0.02 ft.
TEST(EncroachedProfile, FixedStationsGiveTheNormalDepthOfTheNarrowedSection) {
    const double yn = normal_depth(60, 150);
    test::TempDir dir;
    run_with_base(encroached_plan(1, 60, 150), dir, normal_depth(0, 220));
    double worst = 0;
    for (int32_t n : xs_nodes(reach_named("Creek", "Main")))
        worst = std::max(worst, std::fabs(ws_at(n) - invert_at(n) - yn));
    EXPECT_LT(worst, 0.02) << "normal depth " << yn;
}

// Method 5 with a water-surface target of 1 ft and a loose energy target: from the
// boundary (placed by method 4 for the smaller target) upstream every section reaches
// the water-surface target within the encroachment tolerance (0.01 ft, plus 0.01 ft of
// the standard step) without exceeding the energy target.
TEST(EncroachedProfile, TargetRiseReachesTheWaterSurfaceTarget) {
    const double yn = normal_depth(0, 220);
    test::TempDir dir;
    run_with_base(encroached_plan(5, 1.0, 2.0), dir, yn);
    const double e_base = energy(yn, 0, 220);
    for (int32_t n : xs_nodes(reach_named("Creek", "Main"))) {
        const double y = ws_at(n) - invert_at(n), e = mix_at(n).egl - invert_at(n);
        EXPECT_NEAR(y, yn + 1.0, 0.02) << "node " << n;
        EXPECT_LE(e, e_base + 2.0 + 0.01) << "node " << n;
    }
}

// Method 5 where the energy target governs (rise 0.3 ft of energy, 3 ft of water
// surface, which no scanned trial brackets, so the answer is chosen among the scanned
// trials): no section's energy grade rises above the target by more than the
// encroachment tolerance (closed-form energy of the natural section at the base water
// surface), most of the allowed rise is used (at least two thirds), and the water
// surface stays below its target. The downstream boundary keeps its normal depth,
// placed by method 4 for the smaller target (0.3 ft of water surface), so its energy
// may stand a little above the energy target.
TEST(EncroachedProfile, TargetRiseStopsAtTheEnergyTarget) {
    const double yn = normal_depth(0, 220);
    test::TempDir dir;
    run_with_base(encroached_plan(5, 3.0, 0.3), dir, yn);
    const double e_base = energy(yn, 0, 220);
    const std::vector<int32_t> nodes = xs_nodes(reach_named("Creek", "Main"));
    for (int32_t n : nodes) {
        const double y = ws_at(n) - invert_at(n), e = mix_at(n).egl - invert_at(n);
        if (n == nodes.back()) {
            EXPECT_NEAR(y, yn + 0.3, 0.02);
            continue;
        }
        EXPECT_LE(e, e_base + 0.3 + 0.01) << "node " << n << " depth " << y;
        EXPECT_GE(e, e_base + 0.2) << "node " << n << " depth " << y;
        EXPECT_LE(y, yn + 3.0) << "node " << n;
    }
}

// An encroachment method number that does not exist (7, set in the definitions read
// from the plan) stops the run with the message naming the section and the profile,
// through the failure path (non-zero exit status).
TEST(EncroachedProfile, UnknownMethodStopsTheRun) {
    test::TempDir dir;
    test::CaptureOutput out;
    int status = 0;
    try {
        run_plan_or_stop(encroached_plan(4, 1.0, 0.0), dir, [](job_c&) { mod_data::io_encr_a(1).method_a(1) = 7; });
    } catch (const RunStop& e) {
        status = e.exit_status();
    }
    units::close_all();
    EXPECT_NE(status, 0);
    EXPECT_NE(out.text().find("The encroachment method 7 at river station"), std::string::npos) << out.text();
    EXPECT_NE(out.text().find("is not one of the methods 1 to 5"), std::string::npos) << out.text();
}

// With an undefined base profile methods 3 to 5 have nothing to reduce: the reach keeps
// its natural normal depth (within 0.02 ft) and method 5, which computes its sections
// itself, still computes every one.
TEST(EncroachedProfile, NoBaseProfileLeavesTheNaturalReach) {
    const double yn = normal_depth(0, 220);
    for (int method : {3, 4, 5}) {
        SCOPED_TRACE(method);
        test::TempDir dir;
        run_plan(encroached_plan(method, method == 3 ? 20.0 : 1.0, 1.0), dir, [](job_c&) {
            for (int i = 1; i <= static_cast<int>(mod_data::wsprof.size()); ++i)
                mod_data::wsprof(i).wsel_prof1 = mod_data::wsprof(i).egl_prof1 = undefined;
        });
        for (int32_t n : xs_nodes(reach_named("Creek", "Main")))
            EXPECT_NEAR(ws_at(n) - invert_at(n), yn, 0.02) << "node " << n;
    }
}

namespace {

// Two branches of half the flow join the main reach at junction J; compound sections
// everywhere, method 4 (rise 1 ft) from the first node on.
json junction_plan() {
    const auto reach_of = [&](const std::string& name, double q, const json& up, const json& down, double inv_us,
                              double station_us) {
        json xs = compound_sections();
        for (int i = 0; i < nxs; ++i) {
            xs[i]["station"] = std::to_string(static_cast<int>(station_us - dx * i));
            xs[i]["shape"]["invert"] = inv_us - s0 * dx * i;
        }
        return reach_json(name, q, up, down, xs);
    };
    const double inv_main = inv_us, inv_branch = inv_main + s0 * 100 + s0 * dx * (nxs - 1);
    json p = plan_json(json::array(
        {{{"name", "Left"}, {"reaches", json::array({reach_of("B", q_total / 2, flow_end(q_total / 2), junction_end("J"), inv_branch, 20000)})}},
         {{"name", "Right"}, {"reaches", json::array({reach_of("B", q_total / 2, flow_end(q_total / 2), junction_end("J"), inv_branch, 20000)})}},
         {{"name", "Main"}, {"reaches", json::array({reach_of("M", q_total, junction_end("J"), normal_end(s0), inv_main, 10000)})}}}));
    p["junctions"] = json::array({{{"name", "J"}, {"length", 100}}});
    p["encroachments"] = json::array(
        {{{"river", "Left"}, {"reach", "B"}, {"station", "20000"}, {"method", 4}, {"values", {1.0, 0.0}}}});
    return p;
}

double normal_depth_q(double q) {
    double lo = 0.01, hi = 13.9;
    for (int i = 0; i < 200; ++i) {
        const double mid = 0.5 * (lo + hi);
        if (conveyance(mid, 0, 220) * std::sqrt(s0) < q) lo = mid;
        else hi = mid;
    }
    return 0.5 * (lo + hi);
}

}  // namespace

// Method 4 across a combining junction, by energy and by momentum: the main reach
// stands at its natural normal depth + 1 ft (within 0.03 ft); the branches' upstream
// ends stand at theirs + 1 ft within 0.2 ft (the junction's backwater, with the
// encroached sections' velocity heads, has not died out 5000 ft upstream).
TEST(EncroachedProfile, EncroachedJunctionByEnergyAndMomentum) {
    const double ym = normal_depth_q(q_total), yb = normal_depth_q(q_total / 2);
    for (bool mom : {false, true}) {
        SCOPED_TRACE(mom ? "momentum" : "energy");
        test::TempDir dir;
        run_plan(junction_plan(), dir, [&](job_c&) {
            for (int32_t r = 1; r <= static_cast<int32_t>(mod_data::reach.size()); ++r) {
                const double y = rtrim(mod_data::reach(r).river_name) == "Main" ? ym : yb;
                for (int32_t n : xs_nodes(r)) {
                    wsprof& w = mod_data::wsprof(mod_data::node_a(n).nxs);
                    w.wsel_prof1 = static_cast<float>(invert_at(n) + y);
                    w.egl_prof1 = static_cast<float>(invert_at(n) + energy(y, 0, 220));
                }
            }
            if (mom) {
                junction& jn = mod_data::junction(1);
                jn.is_momentum = true;
                jn.w85 = 1;
                jn.w47 = 0.01f;
                jn.w48 = 0.001f;
            }
        });
        for (int32_t n : xs_nodes(reach_named("Main", "M")))
            EXPECT_NEAR(ws_at(n) - invert_at(n), ym + 1.0, 0.03) << "main node " << n;
        for (const char* river : {"Left", "Right"}) {
            const int32_t n = xs_nodes(reach_named(river, "B")).front();
            EXPECT_NEAR(ws_at(n) - invert_at(n), yb + 1.0, 0.2) << river;
        }
    }
}

// Method 3, 30 percent: the stations remove 30% of the natural conveyance at the base
// water surface, split between the equal overbanks (station by bisection on the
// closed-form conveyance); the reach then flows at the normal depth of the section
// narrowed to those stations (within 0.03 ft: the station search's 0.1% of conveyance
// and the step tolerance).
TEST(EncroachedProfile, PercentReductionGivesTheNormalDepthOfItsStations) {
    const double yn = normal_depth(0, 220);
    const double red_side = 0.3 * conveyance(yn, 0, 220) / 2;
    const double k_ob = conveyance(yn, 0, 220) - conveyance(yn, 100, 220);  // one natural overbank
    double lo = 0, hi = 100;
    for (int i = 0; i < 200; ++i) {
        const double x = 0.5 * (lo + hi);
        const double removed = k_ob - (conveyance(yn, x, 120) - conveyance(yn, 100, 120));
        if (removed < red_side) lo = x;
        else hi = x;
    }
    const double x_l = 0.5 * (lo + hi), x_r = 220 - x_l;
    const double y_enc = normal_depth(x_l, x_r);
    test::TempDir dir;
    run_with_base(encroached_plan(3, 30.0, 0.0), dir, yn);
    double worst = 0;
    for (int32_t n : xs_nodes(reach_named("Creek", "Main")))
        worst = std::max(worst, std::fabs(ws_at(n) - invert_at(n) - y_enc));
    EXPECT_LT(worst, 0.03) << "stations " << x_l << " " << x_r << " depth " << y_enc;
}

// Method 5 below a fixed downstream stage (the boundary keeps the natural normal depth):
// the sections near it cannot reach the 1 ft rise and take the most the scan allows,
// none rises above either target (beyond the 0.01 ft tolerance), and the sections
// upstream reach the water-surface target within 0.01 ft.
TEST(EncroachedProfile, TargetRiseBelowAFixedStageNeverExceedsTheTargets) {
    const double yn = normal_depth(0, 220);
    const double e_base = energy(yn, 0, 220);
    json p = encroached_plan(5, 1.0, 2.0);
    p["rivers"][0]["reaches"][0]["downstream"] = stage_end(inv_us - s0 * dx * (nxs - 1) + yn);
    test::TempDir dir;
    run_with_base(p, dir, yn);
    const std::vector<int32_t> nodes = xs_nodes(reach_named("Creek", "Main"));
    for (int32_t n : nodes) {
        const double dy = ws_at(n) - invert_at(n) - yn, de = mix_at(n).egl - invert_at(n) - e_base;
        EXPECT_LE(dy, 1.0 + 0.01) << "node " << n;
        EXPECT_LE(de, 2.0 + 0.01) << "node " << n;
    }
    EXPECT_NEAR(ws_at(nodes.front()) - invert_at(nodes.front()), yn + 1.0, 0.01);
    EXPECT_NEAR(ws_at(nodes.back()) - invert_at(nodes.back()), yn, 0.01);
}
