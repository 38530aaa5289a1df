// Lateral-weir diversion of sediment in quasi-unsteady mobile-bed runs, end to end (plans from
// the plan builder, run by the engine, read back from the model state). A weir along Main/Up
// takes part of the river's water (its flow taken out of the reach by the steady profile's
// trials); with it leaves the same share of every diverted class of the load leaving the
// section before the weir. Two classes, 9 diverted and 10 above the weir's class limit.
//  - reach to reach: the tailwater is Side/S; what Main loses at the weir enters Side;
//  - tailwater outside the model: what Main loses at the weir leaves the model.
// Each case states its independent truth, its norm and its threshold.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/text.h"
#include "sediment/mod_sed.h"
#include "sediment/mod_sed_loads.h"
#include "state/mod_data.h"
#include "test_util.h"
#include "tools/network_descriptions.h"
#include "validation/validation_fixture.h"

namespace wep {
namespace {

using nlohmann::json;
using namespace test::networks;

constexpr double hours = 48.0, q_main = 100.0, q_side = 50.0;

// Percent finer: classes 9 (0.25-0.5 mm) and 10 (0.5-1 mm), half each.
json gradation() {
    json r = json::array();
    for (int k = 1; k <= 20; ++k) r.push_back(k < 9 ? 0.0 : (k == 9 ? 50.0 : 100.0));
    return r;
}

json sediment_sections(const std::string& rv, const std::string& rc, int n) {
    json xs = json::array();
    for (int i = 0; i < n; ++i)
        xs.push_back(json{{"river", rv},
                          {"reach", rc},
                          {"station", std::to_string(1000 * (n - i))},
                          {"bottom", {{"max_depth", 3}}},
                          {"base_gradation", gradation()}});
    return xs;
}

// 300 tons/day at the head of Main, 60 % class 9 and 40 % class 10, at every flow.
json head_load() {
    json lo = json::array({1.0, 300.0}), hi = json::array({1000.0, 300.0});
    for (int k = 1; k <= 20; ++k) {
        const double f = k == 9 ? 0.6 : (k == 10 ? 0.4 : 0.0);
        lo.push_back(f);
        hi.push_back(f);
    }
    return json{{"kind", "RC"}, {"river", "Main"}, {"reach", "Up"}, {"station", "6000"}, {"table", {lo, hi}}};
}

json steady(double q) { return json{{"type", "flow_hydrograph"}, {"series", {{0, q}, {hours, q}}}}; }

// Main/Up: 6 rectangles 30 ft wide, 1000 ft apart (stations 6000 .. 1000, invert 112 ft at the
// head, slope 0.0005), 100 cfs. Side/S: 4 of them (stations 4000 .. 1000, invert 100 ft), 50
// cfs, its water surface well below the crest. The weir "Spill" stands at Main 3500, between
// the sections at 4000 and 3000: a level crest 40 ft long at 112.5 ft, about half a foot
// under the river's normal-depth surface. With `to_side` its tailwater is Side's section at
// 3000 and the next one. The weir's class limit 10 diverts classes 1..9.
json plan(bool to_side) {
    json weir{{"type", "lateral"},
              {"name", "Spill"},
              {"river", "Main"},
              {"reach", "Up"},
              {"station", "3500"},
              {"split_flow", true},
              {"weir", {{"coefficient", 2.6}, {"crest", {{0, 112.5}, {40, 112.5}}}}}};
    if (to_side) weir["tailwater"] = json{{"river", "Side"}, {"reach", "S"}, {"station", "3000"}};
    json xs = sediment_sections("Main", "Up", 6);
    for (const json& x : sediment_sections("Side", "S", 4)) xs.push_back(x);
    json sed{{"transport_function", "Engelund-Hansen"},
             {"cross_sections", xs},
             {"loads", {head_load()}},
             {"lateral_structures", {{{"structure", "Spill"}, {"class_limit", 10}}}},
             {"profiles", {{{"duration", hours}, {"increment", 12}}}}};
    return json{{"rivers",
                 {river("Main", {test::networks::reach("Up", 112, 6, steady(q_main), normal_bc(), q_main)}),
                  river("Side", {test::networks::reach("S", 100, 4, steady(q_side), normal_bc(), q_side)})}},
                {"structures", {weir}},
                {"simulation", {{"start", "01MAR2001,0000"}, {"end", "03MAR2001,0000"}, {"interval", "1HOUR"}}},
                {"sediment", sed}};
}

// The node of a cross section by reach and station.
int node_of(const std::string& reach, const std::string& station) {
    for (int n = 1; n <= mod_data::node_a.ubound(); ++n) {
        const node& nd = mod_data::node_a(n);
        if (nd.node_type == 1 && rtrim(nd.reach_name) == reach && trim(nd.rs_text) == station) return n;
    }
    return 0;
}
const sed_xs& section(const std::string& reach, const std::string& station) {
    const int n = node_of(reach, station);
    EXPECT_GE(n, 1) << reach << " " << station;
    return mod_sed::sed_xs_a(mod_data::node_a(std::max(n, 1)).nxs);
}

// The sediment sections of every reach.
std::vector<const sed_xs*> all_sections() {
    std::vector<const sed_xs*> v;
    for (int k = 1; k <= mod_sed::sed_xs_a.ubound(); ++k)
        if (mod_sed::sed_xs_a(k).node >= 1) v.push_back(&mod_sed::sed_xs_a(k));
    return v;
}

// Mass of class k still waiting to enter a receiving section.
double waiting(int k) {
    double w = 0.0;
    for (int p = 1; p <= mod_sed::sed_lat_extra_a.ubound(2); ++p) w += mod_sed::sed_lat_extra_a(k, p);
    return w;
}

struct Balance {
    double share = 0.0;                  // diverted share of the river's flow at the weir
    std::map<int, double> out_c, lost;   // load leaving the section before the weir; lost there
};

// Runs the plan and checks what both cases share. Truth:
//  - the share: the weir's flow over the river's flow arriving at it, from the steady flows,
//    1 - Q(section after the weir) / Q(head of Main); the flow is steady and the bed changes
//    little, so it holds over the whole run;
//  - class 9 leaves at the weir's headwater section in that share of the load leaving the
//    section: lost = Out(4000) - In(3000) against share x Out(4000), relative 1 %;
//  - class 10 (above the class limit) is not diverted: lost below 1e-6 of the load.
Balance run_and_check_the_share(const test::TempDir& dir, bool to_side) {
    const test::validation::RunResult r = test::validation::run_plan_in(dir, plan(to_side));
    EXPECT_EQ(r.status, 0) << test::validation::tail_of(r.text);
    Balance b;
    if (r.status != 0) return b;
    const double q_in = mod_data::node_a(node_of("Up", "6000")).q, q_below = mod_data::node_a(node_of("Up", "3000")).q;
    b.share = 1.0 - q_below / q_in;
    std::printf("river %.3f cfs at the head, %.3f below the weir: share %.4f\n", q_in, q_below, b.share);
    EXPECT_NEAR(q_in, q_main, 1e-3);
    EXPECT_GT(b.share, 0.02);
    EXPECT_LT(b.share, 0.5);
    const sed_xs &c = section("Up", "4000"), &below = section("Up", "3000");
    for (int k : {9, 10}) {
        b.out_c[k] = c.mass_out_cum_a(k);
        b.lost[k] = c.mass_out_cum_a(k) - below.mass_in_cum_a(k);
        std::printf("class %d: leaves the section %.4f tons, lost at the weir %.4f (share x load %.4f)\n", k,
                    b.out_c.at(k), b.lost.at(k), b.share * b.out_c.at(k));
        EXPECT_GT(b.out_c.at(k), 1.0);
    }
    EXPECT_REL(b.lost[9], b.share * b.out_c[9], 0.01);
    EXPECT_LT(std::abs(b.lost[10]), 1e-6 * b.out_c[10]);
    return b;
}

// Whole-network balance per class over the run: loads in minus the mass leaving at the outlets
// minus the change of bed mass of every section minus what `removed` takes out (the
// diversion out of the model) minus what still waits to enter a section is zero. Norm: as in
// the other whole-run balances, |error| / load in per section-increment (10 sections x 4
// increments) below 1e-5.
void expect_network_balance(int k, double removed) {
    const double in = section("Up", "6000").mass_in_cum_a(k);
    const double out = section("Up", "1000").mass_out_cum_a(k) + section("S", "1000").mass_out_cum_a(k);
    double bed = 0.0;
    for (const sed_xs* x : all_sections()) bed += x->mass_bed_change_cum_a(k);
    const double err = std::abs(in - out - bed - removed - waiting(k)) / in / (10.0 * 4.0);
    std::printf("class %d: in %.4f out %.4f bed %.4f removed %.4f waiting %.4g: error per section-increment %.3g\n", k,
                in, out, bed, removed, waiting(k), err);
    EXPECT_REL(in, 600.0 * (k == 9 ? 0.6 : 0.4), 1e-4);  // 300 tons/day x 2 days x the class share
    EXPECT_LT(err, 1e-5);
}

// Reach to reach: the weir's tailwater is Side/S at 3000 and 2000. Truth: the water Main
// loses enters Side from its section at 3000 on (Q(S 3000) = 50 cfs + the weir's flow, within
// 1e-3 cfs); what Main loses of the sediment at the weir enters Side at the downstream end of
// the receiving interval (the section at 2000) as extra mass: In(S 2000) - Out(S 3000) (plus
// what may still wait there) equals the mass lost, per class, within 1e-5 of the load leaving
// the section before the weir (single-precision sums of the same amounts); nothing of class
// 10. The whole network balances with nothing removed.
TEST(SedRunDiversion, ReachToReachWeirPassesItsShareOfEachClassToTheOtherReach) {
    test::TempDir dir;
    const Balance b = run_and_check_the_share(dir, true);
    ASSERT_GT(b.share, 0.0);
    EXPECT_NEAR(mod_data::node_a(node_of("S", "4000")).q, q_side, 1e-3);
    EXPECT_NEAR(mod_data::node_a(node_of("S", "3000")).q, q_side + b.share * q_main, 1e-3);
    EXPECT_NEAR(mod_data::node_a(node_of("S", "1000")).q, q_side + b.share * q_main, 1e-3);
    const sed_xs &recv_us = section("S", "3000"), &recv = section("S", "2000");
    for (int k : {9, 10}) {
        SCOPED_TRACE(k);
        const double received = recv.mass_in_cum_a(k) - recv_us.mass_out_cum_a(k) + waiting(k);
        std::printf("class %d: Side receives %.4f of %.4f lost\n", k, received, b.lost.at(k));
        EXPECT_ABS(received, b.lost.at(k), 1e-5 * b.out_c.at(k));
        expect_network_balance(k, 0.0);
    }
    EXPECT_GT(recv.mass_in_cum_a(9) - recv_us.mass_out_cum_a(9), 1.0);
}

// Tailwater outside the model: the same share leaves Main at the weir, and it leaves the
// model, water and sediment. Side keeps its 50 cfs and receives nothing (its sections pass on
// only what comes from above: In(S 2000) = Out(S 3000)); the whole network balances with the
// mass lost at the weir removed.
TEST(SedRunDiversion, WeirOutOfTheModelRemovesItsShareOfEachClass) {
    test::TempDir dir;
    const Balance b = run_and_check_the_share(dir, false);
    ASSERT_GT(b.share, 0.0);
    EXPECT_NEAR(mod_data::node_a(node_of("S", "1000")).q, q_side, 1e-3);
    for (int k : {9, 10}) {
        SCOPED_TRACE(k);
        EXPECT_EQ(waiting(k), 0.0);
        EXPECT_ABS(section("S", "2000").mass_in_cum_a(k), section("S", "3000").mass_out_cum_a(k),
                   1e-6 * (1.0 + section("S", "3000").mass_out_cum_a(k)));
        expect_network_balance(k, b.lost.at(k));
    }
}

}  // namespace
}  // namespace wep
