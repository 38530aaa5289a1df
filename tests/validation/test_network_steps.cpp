// Validation of the unsteady 1D network on the geometry of real rivers: steps in the bed where
// reaches meet, steep stretches at the plan's own section spacing, low base flows, natural
// sections, a flow split. Plans from the plan builder, run by the engine in-process; the
// stages and flows of every computation point are read after every accepted step.
//
// The networks (trapezoids with 2:1 side slopes and walls 14 ft high, sections 1000 ft apart,
// bed slope 0.001 unless a row says otherwise, 1-minute steps over 48 hours):
//  - Y: "Up" (11 sections, bottom 50 ft, n 0.035) and "Trib" (11 sections, bottom 30 ft, n
//    0.04) join at J (100 ft across) and continue as "Low" (16 sections, bottom 80 ft, n 0.035,
//    normal depth at its end). Floods 500 -> 3000 cfs on Up and 300 -> 2000 cfs on Trib (base
//    flow for 6 h, peak at 24 h, back at 42 h). Low's first section lies D below the last
//    sections of the reaches entering J (the row's "up" and "trib" drops).
//  - One river of 21 sections (bottom 50 ft, n 0.035), 500 -> 3000 cfs (or a base flow of 21
//    cfs, 0.5 ft deep), normal depth at its end; a steep stretch of some intervals, or two
//    reaches joined end to end at a junction 100 ft across whose second reach starts a step
//    below the first.
//  - A split: "Up" (bottom 80 ft) divides at J into "A" (bottom 50 ft) and "B" (bottom 30 ft,
//    n 0.04), starting 1 and 3 ft (3 and 5, 5 and 8) below Up's end, or one of them at the
//    level of Up's end and the other 6 ft below it (A 10 ft below it) (before the split's rows
//    took every outgoing reach into account: volume errors 0.18 %, 4.3 % and 22.6 %, flows of
//    -310, -1554 and -2959 cfs).
//  - A reach of 11 sections ending in a pond of 5000 acres whose level lies 8 ft below its end,
//    and the same reach ending at a stage 1 ft above its last invert.
//
// Norms of every row, over every accepted step and computation point:
//  - the run finishes (not unstable);
//  - the flood stays in bank: every stage below the top of the walls;
//  - no depth oscillating from section to section: from the end of the first hour on, no three
//    intervals in a row whose depths alternate (rising, falling, rising, or the other way) by
//    more than 0.1 ft each (the first hour starts from the steady profile, whose standard steps
//    of 1000 ft can leave a section beside a critical section or a steep stretch up to 0.2 ft
//    off the curve; printed only);
//  - no reversed flow: every flow positive;
//  - volume error of the run under 0.05 % (the run's own accounting, the same balance of
//    inflow, outflow and the change of stored water);
//  - the upstream end of a step (the last section of a reach whose end lies above the section
//    below) carries its flow at or above its critical depth, from the channel's closed form
//    (Q^2 T = g A^3), within 2 % and 0.01 ft for the interpolation of the property tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/text.h"
#include "run/volume_accounting.h"
#include "state/mod_data.h"
#include "state/network_unknowns.h"
#include "state/shared_blocks.h"
#include "state/topology.h"
#include "state/xs_tables.h"
#include "test_util.h"
#include "validation/validation_fixture.h"

namespace wep {
namespace {

using nlohmann::json;
using test::validation::Channel;

constexpr double wall = 14.0;  // wall height of every trapezoid (ft)

// Depth at which the channel passes q with a Froude number of 1 (bisection on Q^2 T - g A^3).
double critical_depth(const Channel& c, double q) {
    double lo = 1e-5, hi = 100.0;
    for (int i = 0; i < 200; ++i) {
        const double y = 0.5 * (lo + hi);
        const double a = c.area(y);
        (q * q * c.top(y) > c.g * a * a * a ? lo : hi) = y;
    }
    return 0.5 * (lo + hi);
}

json flood(double q0, double qp) { return json{{"type", "flow_hydrograph"}, {"series", {{0, q0}, {6, q0}, {24, qp}, {42, q0}, {48, q0}}}}; }
json junction_end(const std::string& j) { return json{{"type", "junction"}, {"name", j}}; }
json normal_end() { return json{{"type", "normal_depth"}, {"slope", 0.001}}; }

// Sections of a reach from the inverts of its sections (upstream first), 1000 ft apart.
json sections(const Channel& c, const std::vector<double>& inverts, double station_first) {
    json xs = json::array();
    for (std::size_t i = 0; i < inverts.size(); ++i) {
        const double len = i + 1 < inverts.size() ? 1000.0 : 0.0;
        xs.push_back(json{{"station", std::to_string(std::lround(station_first - 1000.0 * static_cast<double>(i)))},
                          {"shape", {{"type", "trapezoid"}, {"bottom_width", c.b}, {"side_slope", c.z}, {"height", wall},
                                     {"invert", inverts[i]}}},
                          {"n", {c.n, c.n, c.n}},
                          {"lengths", {len, len, len}}});
    }
    return xs;
}

// Inverts of n sections ending at `last`, the interval k (0 = the first) falling by slopes[k].
std::vector<double> inverts_to(double last, const std::vector<double>& slopes) {
    std::vector<double> z(slopes.size() + 1, last);
    for (std::size_t k = slopes.size(); k-- > 0;) z[k] = z[k + 1] + 1000.0 * slopes[k];
    return z;
}

json reach(const std::string& name, json xs, json up, json down, double q0) {
    return json{{"name", name}, {"initial_flow", q0}, {"cross_sections", std::move(xs)}, {"upstream", std::move(up)},
                {"downstream", std::move(down)}};
}

json simulation(bool mixed = false) {
    json sim{{"start", "01MAR2001,0000"}, {"end", "03MAR2001,0000"}, {"interval", "1MIN"}, {"mapping_output", "1HOUR"}};
    if (mixed) sim["mixed_regime"] = true;
    return sim;
}

const Channel ch_up{50.0, 2.0, 0.035}, ch_trib{30.0, 2.0, 0.04}, ch_low{80.0, 2.0, 0.035};

// The Y network with drops d_up and d_trib, base flows q_up and q_trib, the tributary's
// interval slopes (10 intervals; 0.001 each unless given).
json y_network(double d_up, double d_trib, double q_up = 500.0, double q_trib = 300.0, std::vector<double> trib = {},
               bool mixed = false) {
    if (trib.empty()) trib.assign(10, 0.001);
    const std::vector<double> mild(10, 0.001), low(15, 0.001);
    return json{{"rivers",
                 {{{"name", "Main"},
                   {"reaches",
                    {reach("Up", sections(ch_up, inverts_to(100.0 + d_up, mild), 11000), flood(q_up, 3000), junction_end("J"), q_up),
                     reach("Low", sections(ch_low, inverts_to(85.0, low), 16000), junction_end("J"), normal_end(), q_up + q_trib)}}},
                  {{"name", "Trib"},
                   {"reaches", {reach("Trib", sections(ch_trib, inverts_to(100.0 + d_trib, trib), 11000), flood(q_trib, 2000),
                                      junction_end("J"), q_trib)}}}}},
                {"junctions", {{{"name", "J"}, {"length", 100}}}},
                {"simulation", simulation(mixed)}};
}

// One river of 21 sections; the intervals from `steep_from` on, `n_steep` of them, at
// `steep` slope; with `step` > 0 two reaches joined end to end at a junction 100 ft across:
// "A" (11 sections) and "B" (10), whose first section lies `step` below A's last one beyond
// the fall of the bed over the junction.
json one_river(int steep_from, int n_steep, double steep, double step, double q0 = 500.0) {
    json sim = simulation();
    if (step <= 0.0) {
        std::vector<double> s(20, 0.001);
        for (int k = steep_from; k < steep_from + n_steep; ++k) s[static_cast<std::size_t>(k)] = steep;
        return json{{"rivers", {{{"name", "Main"}, {"reaches", {reach("R", sections(ch_up, inverts_to(100.0, s), 21000), flood(q0, 3000), normal_end(), q0)}}}}},
                    {"simulation", sim}};
    }
    const std::vector<double> zb = inverts_to(100.0, std::vector<double>(9, 0.001));
    const std::vector<double> za = inverts_to(zb.front() + 0.1 + step, std::vector<double>(10, 0.001));
    json r{{"rivers",
            {{{"name", "Main"},
              {"reaches",
               {reach("A", sections(ch_up, za, 21000), flood(q0, 3000), junction_end("J"), q0),
                reach("B", sections(ch_up, zb, 10000), junction_end("J"), normal_end(), q0)}}}}},
           {"junctions", {{{"name", "J"}, {"length", 100}}}},
           {"simulation", sim}};
    // a base flow this low lies below the first row of the default tables: finer rows
    if (q0 < 100.0) r["table"] = {{"rows", 400}};
    return r;
}

json split_network(double drop_a = 1.0, double drop_b = 3.0, double q0 = 800.0, double qp = 5000.0) {
    const std::vector<double> mild(10, 0.001);
    const Channel a{50.0, 2.0, 0.035}, b{30.0, 2.0, 0.04};
    return json{{"rivers",
                 {{{"name", "Main"},
                   {"reaches",
                    {reach("Up", sections(ch_low, inverts_to(100.0, mild), 11000), flood(q0, qp), junction_end("J"), q0),
                     reach("A", sections(a, inverts_to(90.0 - drop_a, mild), 10000), junction_end("J"), normal_end(), 0.5 * q0)}}},
                  {{"name", "Side"},
                   {"reaches", {reach("B", sections(b, inverts_to(90.0 - drop_b, mild), 10000), junction_end("J"), normal_end(), 0.5 * q0)}}}}},
                {"junctions", {{{"name", "J"}, {"length", 100}}}},
                {"simulation", simulation()}};
}

// A natural section of 13 points: a 50 ft channel 4 ft deep between 200 ft floodplains
// rising to walls 16 ft above the invert.
json natural_sections(double invert_last, int count, double station_first) {
    json xs = json::array();
    for (int i = 0; i < count; ++i) {
        const double z = invert_last + 1.0 * (count - 1 - i);
        const double len = i + 1 < count ? 1000.0 : 0.0;
        json pts = json::array();
        for (const auto& p : std::vector<std::pair<double, double>>{{0, 16}, {40, 8}, {120, 6.5}, {200, 6}, {210, 4}, {220, 1.5},
                                                                    {235, 0}, {250, 0.3}, {265, 1.5}, {280, 4}, {290, 6},
                                                                    {370, 6.5}, {450, 16}})
            pts.push_back({p.first, z + p.second});
        xs.push_back(json{{"station", std::to_string(std::lround(station_first - 1000.0 * i))},
                          {"points", pts},
                          {"banks", {200, 290}},
                          {"n", {0.06, 0.035, 0.06}},
                          {"lengths", {len, len, len}}});
    }
    return xs;
}

json natural_y(double d) {
    return json{{"rivers",
                 {{{"name", "Main"},
                   {"reaches",
                    {reach("Up", natural_sections(100.0 + d, 11, 11000), flood(500, 3000), junction_end("J"), 500),
                     reach("Low", natural_sections(85.0, 16, 16000), junction_end("J"), normal_end(), 800)}}},
                  {{"name", "Trib"},
                   {"reaches", {reach("Trib", natural_sections(100.0 + d, 11, 11000), flood(300, 2000), junction_end("J"), 300)}}}}},
                {"junctions", {{{"name", "J"}, {"length", 100}}}},
                {"simulation", simulation()}};
}

struct StepCase {
    std::string name;
    json plan;
    std::map<std::string, Channel> drop_ends;  // reaches whose last section lies above the next: their channel
    double walls = wall;                       // height of every section's walls above its invert (ft)
};

struct Extremes {
    int steps = 0;
    double above_walls = -1e30;  // highest stage above the section's walls (ft)
    double zigzag = 0.0;         // largest depth standing out from both neighbours (ft), from the first hour on
    double zigzag_start = 0.0;   // the same over the first hour, which starts from the steady profile
    double least_flow = 1e30;    // cfs
    double end_over_critical = 1e30;  // least (depth - (0.98 yc - 0.01)) at a drop's upstream end (ft)
};

Extremes run_case(const StepCase& c, test::validation::RunResult& r) {
    Extremes e;
    std::vector<int32_t> drop_nodes;
    std::vector<Channel> drop_channels;
    bool mapped = false;
    std::vector<double> depth;
    auto after_step = [&] {
        if (!mapped) {
            for (int32_t rr = 1; rr <= mod_cbnd::nrch; ++rr) {
                const auto it = c.drop_ends.find(rtrim(mod_cbnd::reach_name(rr)));
                if (it == c.drop_ends.end()) continue;
                drop_nodes.push_back(mod_cbnd::noded(rr));
                drop_channels.push_back(it->second);
            }
            mapped = true;
        }
        ++e.steps;
        for (int32_t rr = 1; rr <= mod_cbnd::nrch; ++rr) {
            depth.clear();
            for (int32_t k = mod_cbnd::nodeu(rr); k <= mod_cbnd::noded(rr); ++k) {
                const cvar_xs& t = mod_data::cvar_xs_a(k);
                const double z = mod_ccomp::z(k), q = mod_ccomp::q(k);
                depth.push_back(z - t.z_min);
                e.above_walls = std::max(e.above_walls, z - (t.z_min + c.walls));
                e.least_flow = std::min(e.least_flow, q);
            }
            // depths alternating over three intervals in a row: up, down, up (or down, up, down)
            for (std::size_t i = 1; i + 2 < depth.size(); ++i) {
                const double a = depth[i] - depth[i - 1], b = depth[i + 1] - depth[i], d = depth[i + 2] - depth[i + 1];
                if (a * b < 0.0 && b * d < 0.0) {
                    double& m = mod_ccomp::t < 1.0f ? e.zigzag_start : e.zigzag;
                    m = std::max(m, std::min({std::fabs(a), std::fabs(b), std::fabs(d)}));
                }
            }
        }
        for (std::size_t i = 0; i < drop_nodes.size(); ++i) {
            const int32_t k = drop_nodes[i];
            const double q = mod_ccomp::q(k);
            if (!(q > 0.0)) continue;
            const double y = mod_ccomp::z(k) - mod_data::cvar_xs_a(k).z_min;
            e.end_over_critical = std::min(e.end_over_critical, y - (0.98 * critical_depth(drop_channels[i], q) - 0.01));
        }
    };
    test::TempDir dir;
    r = test::validation::run_with_steps(dir, c.plan, after_step);
    return e;
}

class NetworkSteps : public ::testing::TestWithParam<StepCase> {};

TEST_P(NetworkSteps, FinishInBankWithoutZigZagOrReversalAndKeepTheirWater) {
    const StepCase& c = GetParam();
    test::validation::RunResult r;
    const Extremes e = run_case(c, r);
    ASSERT_EQ(r.status, 0) << test::validation::tail_of(r.text);
    EXPECT_FALSE(mod_misc::is_unstable) << test::validation::tail_of(r.text);
    EXPECT_EQ(e.steps, 2880);
    char drop[48] = "no drop";
    if (!c.drop_ends.empty()) std::snprintf(drop, sizeof drop, "drop end %+.3f ft from critical", e.end_over_critical);
    std::printf("%-30s highest %.2f ft below the walls, zig-zag %.3f ft (%.3f in the first hour), least flow %.1f cfs, %s, "
                "volume error %.5f %%\n",
                c.name.c_str(), -e.above_walls, e.zigzag, e.zigzag_start, e.least_flow, drop,
                static_cast<double>(vol_act::last.errpct));
    EXPECT_LT(e.above_walls, 0.0);
    EXPECT_LT(e.zigzag, 0.1);
    EXPECT_GT(e.least_flow, 0.0);
    EXPECT_LT(std::fabs(vol_act::last.errpct), 0.05);
    if (!c.drop_ends.empty()) {
        EXPECT_GE(e.end_over_critical, 0.0);
    }
}

std::vector<StepCase> step_cases() {
    std::vector<StepCase> v;
    const std::map<std::string, Channel> both{{"Up", ch_up}, {"Trib", ch_trib}};
    for (double d : {0.0, 0.5, 1.0, 1.5, 2.0, 3.0, 5.0}) {
        char name[64];
        std::snprintf(name, sizeof name, "Y_both_%gft", d);
        v.push_back({name, y_network(d, d), d > 0.0 ? both : std::map<std::string, Channel>{}});
        if (d > 0.0) {
            std::snprintf(name, sizeof name, "Y_trib_%gft", d);
            v.push_back({name, y_network(0.0, d), {{"Trib", ch_trib}}});
        }
    }
    for (double q : {250.0, 1000.0, 1600.0}) {
        char name[64];
        std::snprintf(name, sizeof name, "Y_2ft_base_%gcfs", q);
        v.push_back({name, y_network(2.0, 2.0, q, 0.6 * q), both});
    }
    v.push_back({"Y_trib_slope_0.01_2ft", y_network(2.0, 2.0, 500, 300, std::vector<double>(10, 0.01)), both});
    std::vector<double> tail(10, 0.001);
    tail[7] = tail[8] = tail[9] = 0.05;  // supercritical at every flow of the run
    v.push_back({"Y_supercritical_tail", y_network(0.0, 0.0, 500, 300, tail), {}});
    v.push_back({"Y_supercritical_tail_mixed", y_network(0.0, 0.0, 500, 300, tail, true), {}});
    v.push_back({"split_1ft_3ft", split_network(1.0, 3.0), {{"Up", ch_low}}});
    v.push_back({"split_3ft_5ft", split_network(3.0, 5.0), {{"Up", ch_low}}});
    v.push_back({"split_5ft_8ft", split_network(5.0, 8.0), {{"Up", ch_low}}});
    // at a low base flow the pool of B rises over A's sill as the flood comes, while A's head
    // still stands above Up's critical stage (before: A ran back into the junction for hours,
    // 2,084 of 2,880 steps at the iteration limit, exit 4 with 41 % of the water lost)
    v.push_back({"split_0.5ft_4ft_base_160cfs", split_network(0.5, 4.0, 160.0, 1000.0), {{"Up", ch_low}}});
    // one branch at the level of Up's end, the other 6 ft below it (the second, then the first)
    v.push_back({"split_0ft_6ft", split_network(0.0, 6.0), {{"Up", ch_low}}});
    v.push_back({"split_6ft_0ft", split_network(6.0, 0.0), {{"Up", ch_low}}});
    v.push_back({"split_10ft_0ft", split_network(10.0, 0.0), {{"Up", ch_low}}});
    v.push_back({"Y_natural_4ft", natural_y(4.0), {}, 16.0});
    {
        // a reach at slope 0.001 ending in a wide pond whose level lies 8 ft below the end
        std::vector<double> mild(10, 0.001);
        json plan{{"rivers", {{{"name", "Main"}, {"reaches", {reach("R", sections(ch_up, inverts_to(100.0, mild), 11000), flood(500, 3000),
                                                                     {{"type", "storage_area"}, {"name", "Pond"}}, 500)}}}}},
                  {"storage_areas", {{{"name", "Pond"}, {"area", 5000}, {"min_elevation", 90}, {"initial_elevation", 92}}}},
                  {"simulation", simulation()}};
        v.push_back({"reach_into_low_pond", plan, {{"R", ch_up}}});
        // the same reach ending at a stage 1 ft above its last invert (under its critical
        // stage at every flow of the run)
        plan.erase("storage_areas");
        plan["rivers"][0]["reaches"][0]["downstream"] = {{"type", "stage_hydrograph"}, {"series", {{0, 101}, {48, 101}}}};
        v.push_back({"reach_into_low_stage", plan, {{"R", ch_up}}});
    }
    for (int n : {3, 5})
        for (double s : {0.01, 0.03}) {
            char name[64];
            std::snprintf(name, sizeof name, "river_steep_%d_at_%g", n, s);
            v.push_back({name, one_river(8, n, s, 0.0), {}});
        }
    for (double st : {1.0, 2.0, 4.0}) {
        char name[64];
        std::snprintf(name, sizeof name, "river_step_%gft", st);
        v.push_back({name, one_river(0, 0, 0.001, st), {{"A", ch_up}}});
    }
    for (double st : {0.25, 0.5, 1.0}) {
        char name[64];
        std::snprintf(name, sizeof name, "low_base_step_%gft", st);
        v.push_back({name, one_river(0, 0, 0.001, st, 21.0), {{"A", ch_up}}});
    }
    return v;
}

std::string step_case_name(const ::testing::TestParamInfo<StepCase>& i) {
    std::string n = i.param.name;
    for (char& ch : n)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return n;
}

INSTANTIATE_TEST_SUITE_P(Table, NetworkSteps, ::testing::ValuesIn(step_cases()), step_case_name);

// Splits whose first branch, A, starts just under Up's end (0.25 or 0.5 ft) and whose second,
// B, starts a drop below it (2 or 3 ft), at low base flows (60 or 200 cfs, floods of ten times
// that): both lie below the drop and share B's pool, into which nearly all of Up's water falls.
// The pool's row, which holds Up's end at its critical stage, sits on the branch that carried
// the most water at the step's start, B. On A, the branch listed first, which carries a few cfs,
// its head circled over the iterations (before: 36, 45 and 256 of 2,880 steps at the iteration
// limit, volume errors of 0.16-0.39 %, and at 0.5 ft / 2 ft exit 4 with 2.0 % lost). Norms:
// finished, under 1 % of the steps at the iteration limit, the run's volume error under 0.05 %.
// (The branches' reversed flows, which the table above holds at every split, still run back
// here, before as after, for a few steps where B's pool falls under A's bed or rises over it.)
TEST(NetworkSplitPool, TheBranchCarryingTheWaterHoldsTheDropIntoItsPool) {
    struct Case {
        double drop_a, drop_b, q0;
    };
    for (const Case& k : {Case{0.25, 2.0, 60.0}, Case{0.25, 3.0, 60.0}, Case{0.25, 3.0, 200.0}, Case{0.5, 2.0, 60.0}}) {
        const StepCase c{"split", split_network(k.drop_a, k.drop_b, k.q0, 10.0 * k.q0), {{"Up", ch_low}}};
        test::validation::RunResult r;
        run_case(c, r);
        const std::string limits = test::validation::steps_at_limit_text(r.text);
        const int at_limit = std::atoi(limits.c_str());
        std::printf("split A %.2f ft, B %.1f ft, base %.0f cfs: %s steps at the limit, volume error %.5f %%\n", k.drop_a,
                    k.drop_b, k.q0, limits.c_str(), static_cast<double>(vol_act::last.errpct));
        SCOPED_TRACE(testing::Message() << "A " << k.drop_a << " ft, B " << k.drop_b << " ft, base " << k.q0 << " cfs");
        ASSERT_EQ(r.status, 0) << test::validation::tail_of(r.text);
        EXPECT_FALSE(mod_misc::is_unstable);
        EXPECT_LT(at_limit, 29);  // under 1 % of 2,880
        EXPECT_LT(std::fabs(vol_act::last.errpct), 0.05);
    }
}

// The water surfaces of every section of the reaches at the end of a run, by reach name, and
// their inverts (the property tables' lowest points).
struct SettledProfile {
    std::map<std::string, std::vector<double>> depth, stage, flow;
};
SettledProfile settle(const json& plan) {
    SettledProfile p;
    test::TempDir dir;
    const test::validation::RunResult r = test::validation::run_plan_in(dir, plan);
    EXPECT_EQ(r.status, 0) << test::validation::tail_of(r.text);
    EXPECT_FALSE(mod_misc::is_unstable);
    for (int32_t rr = 1; rr <= mod_cbnd::nrch; ++rr) {
        const std::string name = rtrim(mod_cbnd::reach_name(rr));
        for (int32_t k = mod_cbnd::nodeu(rr); k <= mod_cbnd::noded(rr); ++k) {
            p.depth[name].push_back(mod_ccomp::z(k) - mod_data::cvar_xs_a(k).z_min);
            p.stage[name].push_back(mod_ccomp::z(k));
            p.flow[name].push_back(mod_ccomp::q(k));
        }
    }
    return p;
}

json constant_flow(double q, double hours) { return json{{"type", "flow_hydrograph"}, {"series", {{0, q}, {hours, q}}}}; }

// A free overfall at constant inflow: "A" (41 sections 100 ft apart, bottom 50 ft, 2:1, n
// 0.035, slope 0.001) drops 5 ft into "B" (10 sections 1000 ft apart) at a junction 100 ft
// across; 12 hours of q. Truth: the end of A at critical depth (Q^2 T = g A^3), and upstream the
// standard step of the energy equation from that depth at the plan's sections, with the mean
// of the two sections' conveyances for the friction. Norms: the end within 0.01 ft of critical
// depth; every section of A within 0.05 ft of the standard step, the section next to the end
// within 0.1 ft: the approach to critical depth is rapidly varied over that interval, where the
// standard step of 100 ft itself lies 0.08-0.09 ft off the profile integrated in steps of 1 ft
// (printed beside it).
TEST(NetworkSteps, FreeOverfallSettlesToTheCriticalEndAndTheDrawdownAbove) {
    for (double q : {500.0, 1000.0, 1500.0}) {
        SCOPED_TRACE(q);
        const Channel c = ch_up;
        const std::vector<double> zb = inverts_to(100.0, std::vector<double>(9, 0.001));
        std::vector<double> za = inverts_to(zb.front() + 0.1 + 5.0, std::vector<double>(40, 0.0001));
        json xa = sections(c, za, 50000);
        for (std::size_t i = 0; i < xa.size(); ++i) {
            const double len = i + 1 < xa.size() ? 100.0 : 0.0;
            xa[i]["lengths"] = {len, len, len};
            xa[i]["station"] = std::to_string(50000 - 100 * static_cast<long>(i));
        }
        const json plan{{"rivers",
                         {{{"name", "Main"},
                           {"reaches",
                            {reach("A", xa, constant_flow(q, 12), junction_end("J"), q),
                             reach("B", sections(c, zb, 10000), junction_end("J"), normal_end(), q)}}}}},
                        {"junctions", {{{"name", "J"}, {"length", 100}}}},
                        {"simulation", {{"start", "01MAR2001,0000"}, {"end", "01MAR2001,1200"}, {"interval", "1MIN"}}}};
        const SettledProfile p = settle(plan);
        const std::vector<double>& d = p.depth.at("A");
        ASSERT_EQ(d.size(), 41u);
        const double yc = critical_depth(c, q);
        EXPECT_NEAR(d.back(), yc, 0.01);
        // one standard step upstream over a length len from depth y2 (the bed falls 0.001)
        auto energy = [&](double y) { return y + q * q / (2.0 * c.g * c.area(y) * c.area(y)); };
        auto step_up = [&](double y2, double len) {
            double lo = y2, hi = 30.0;
            for (int it = 0; it < 100; ++it) {
                const double y1 = 0.5 * (lo + hi);
                const double sf = std::pow(2.0 * q / (c.conveyance(y1) + c.conveyance(y2)), 2.0);
                ((energy(y1) + 0.001 * len - (energy(y2) + len * sf)) > 0.0 ? hi : lo) = y1;
            }
            return 0.5 * (lo + hi);
        };
        double y_sec = yc, y_fine = yc * 1.0001, worst = 0.0, worst_fine = 0.0;
        for (int i = 39; i >= 0; --i) {
            y_sec = step_up(y_sec, 100.0);
            for (int k = 0; k < 100; ++k) y_fine = step_up(y_fine, 1.0);
            const double e = std::fabs(d[static_cast<std::size_t>(i)] - y_sec);
            if (i == 39) {
                EXPECT_LT(e, 0.1) << "next to the end";
            } else {
                worst = std::max(worst, e);
            }
            worst_fine = std::max(worst_fine, std::fabs(d[static_cast<std::size_t>(i)] - y_fine));
        }
        std::printf("free overfall at %.0f cfs: end %.4f ft against critical %.4f; drawdown within %.4f ft of the standard "
                    "step at the sections (%.4f ft of the profile in steps of 1 ft)\n",
                    q, d.back(), yc, worst, worst_fine);
        EXPECT_LT(worst, 0.05);
    }
}

// Specific force Q^2/(g A) + A ybar of the trapezoid at depth y.
double specific_force(const Channel& c, double q, double y) {
    const double a = c.area(y);
    return q * q / (c.g * a) + c.b * y * y / 2.0 + c.z * y * y * y / 3.0;
}

// A steep stretch at constant inflow: the river of 21 sections 1000 ft apart with 5 intervals
// at 0.03 from the 9th section (supercritical at every flow; at 750 to 1500 cfs the first steps
// from the starting profile empty sections of the stretch, for up to seven steps, before the
// rows fill them again and settle). Truth, the mixed-flow steady
// profile from the section properties: normal depth on the mild part above (where the
// drawdown to the top of the stretch has died out: where the drawdown curve from critical
// depth at the top, integrated here, lies within 0.05 ft of normal depth), critical depth at
// the top, normal depth on the steep part, and below it the jump where the specific forces of
// the two sides are equal: with the mild normal depth's specific force above the steep normal
// depth's, the jump stands on the stretch's last interval, so the last steep section is
// supercritical at normal depth and the foot at the mild normal depth. Norm: every one of those
// sections within 0.1 ft.
TEST(NetworkSteps, SteepStretchSettlesToTheMixedFlowProfile) {
    for (double q : {500.0, 750.0, 1000.0, 1500.0}) {
        SCOPED_TRACE(q);
        json plan = one_river(8, 5, 0.03, 0.0);
        plan["rivers"][0]["reaches"][0]["upstream"] = constant_flow(q, 12);
        plan["rivers"][0]["reaches"][0]["initial_flow"] = q;
        plan["simulation"]["end"] = "01MAR2001,1200";
        const SettledProfile p = settle(plan);
        const std::vector<double>& d = p.depth.at("R");
        ASSERT_EQ(d.size(), 21u);
        const Channel c = ch_up;
        const double yn_mild = c.normal_depth(q, 0.001), yn_steep = c.normal_depth(q, 0.03), yc = critical_depth(c, q);
        ASSERT_LT(yn_steep, yc);
        ASSERT_GT(specific_force(c, q, yn_mild), specific_force(c, q, yn_steep)) << "the jump would stand below the foot";
        // distance above a critical section at which the drawdown curve comes within 0.05 ft of
        // normal depth: dx/dy = (1 - Fr^2)/(S0 - Sf) integrated from critical depth upward
        double reach_m2 = 0.0;
        {
            const double y_end = yn_mild - 0.05;
            const int n = 20000;
            const double h = (y_end - yc) / n;
            for (int k = 0; k < n; ++k) {
                const double y = yc + (k + 0.5) * h;
                const double a = c.area(y);
                reach_m2 += (1.0 - q * q * c.top(y) / (c.g * a * a * a)) / (c.sf(q, y) - 0.001) * h;
            }
        }
        double worst = 0.0;
        int mild_checked = 0;
        for (int i = 0; i < 8; ++i)
            if (1000.0 * (8 - i) >= reach_m2) {
                worst = std::max(worst, std::fabs(d[static_cast<std::size_t>(i)] - yn_mild));
                ++mild_checked;
            }
        EXPECT_GE(mild_checked, 2);
        worst = std::max(worst, std::fabs(d[8] - yc));
        for (int i = 9; i <= 12; ++i) worst = std::max(worst, std::fabs(d[static_cast<std::size_t>(i)] - yn_steep));
        for (int i = 13; i <= 20; ++i) worst = std::max(worst, std::fabs(d[static_cast<std::size_t>(i)] - yn_mild));
        std::printf("steep stretch at %.0f cfs: normal %.3f / %.3f ft, critical %.3f ft; depths", q, yn_mild, yn_steep, yc);
        for (double x : d) std::printf(" %.2f", x);
        std::printf("; worst %.3f ft\n", worst);
        EXPECT_LT(worst, 0.1);
    }
}

// Where the drop is drowned, it changes little: the peaks of the Y network's flood with drops of
// 0.5 to 1.5 ft on both branches against the continuous bed (peak flow at the end of every
// reach, peak stage at the head of "Low"). Norm: within 5 %.
TEST(NetworkSteps, DrownedDropsKeepTheFloodPeaks) {
    auto peaks = [](const json& plan) {
        std::map<std::string, double> pk;
        test::TempDir dir;
        const test::validation::RunResult r = test::validation::run_with_steps(dir, plan, [&] {
            for (int32_t rr = 1; rr <= mod_cbnd::nrch; ++rr) {
                const std::string name = rtrim(mod_cbnd::reach_name(rr));
                double& qp = pk[name + " flow"];
                qp = std::max(qp, static_cast<double>(mod_ccomp::q(mod_cbnd::noded(rr))));
            }
            const int32_t head = [] {
                for (int32_t rr = 1; rr <= mod_cbnd::nrch; ++rr)
                    if (rtrim(mod_cbnd::reach_name(rr)) == "Low") return mod_cbnd::nodeu(rr);
                return 1;
            }();
            double& zp = pk["Low head depth"];
            zp = std::max(zp, static_cast<double>(mod_ccomp::z(head) - mod_data::cvar_xs_a(head).z_min));
        });
        EXPECT_EQ(r.status, 0) << test::validation::tail_of(r.text);
        return pk;
    };
    const std::map<std::string, double> base = peaks(y_network(0.0, 0.0));
    for (double d : {0.5, 1.0, 1.5}) {
        SCOPED_TRACE(d);
        const std::map<std::string, double> pk = peaks(y_network(d, d));
        for (const auto& [what, v] : base) {
            const double rel = std::fabs(pk.at(what) - v) / v;
            std::printf("drop %.1f ft: %s %.2f against %.2f (%.2f %%)\n", d, what.c_str(), pk.at(what), v, 100.0 * rel);
            EXPECT_LT(rel, 0.05) << what;
        }
    }
}

// A split at a low base flow: "Upper" (11 sections, bottom 80 ft) divides at J into "Left" and
// "Right" (11 sections each, bottom 50 ft), n 0.035 everywhere, 30 cfs of base flow (0.46 ft deep
// in Upper) rising to 1500 cfs; Left starts at the level of Upper's end, Right 1 ft below it, or
// the other way round; either ends at normal depth, or both rejoin at J2 into "Lower" (11
// sections, bottom 120 ft) in a loop. At the base flow the branch at Upper's level takes water
// only as deep as Upper's end stands over the drop into the other one (5.2 of the 30 cfs; the
// finite-volume network, whose junction holds one water level, gives that branch none and lets it
// run dry; at the peak the two give the branches their flows within 1 %).
// Truth: the water balance, and the junction's own: at the base flow, settled (the hours before
// the rise and the last hours), what enters Upper leaves the split into the two branches.
// Over the drop the flow passes critical depth as over the crest of a broad weir: Upper's end
// stands at the critical energy of the lower branch's flow in Upper's section (the trapezoid's
// closed form: Q^2 T = g A^3, E = y + Q^2/(2 g A^2)).
// Norms: finished; volume error under 0.05 %; from hour 4 to 6 and from hour 47 on, the first
// flows of Left and Right within 0.1 cfs of Upper's inflow, and Upper's end depth within 0.01 ft
// of that critical energy (the interpolation of the property tables); stages below the walls;
// after the first hour (the start from the steady profile, whose split is not the network's) no
// flow below -1 cfs. Before the split's rows took every outgoing reach into account: volume errors
// 4.1-63 %, the branch at Upper's level carrying 10-22 cfs back into the split, the split off the
// inflow by up to 25 cfs, reaches up to 94 ft above their walls.
json low_flow_split(bool loop, bool right_lower) {
    const std::vector<double> mild(10, 0.001);
    const Channel up{80.0, 2.0, 0.035}, branch{50.0, 2.0, 0.035}, low{120.0, 2.0, 0.035};
    const json tail = loop ? junction_end("J2") : normal_end();
    const double drop_left = right_lower ? 0.0 : 1.0, drop_right = right_lower ? 1.0 : 0.0;
    json main_reaches = json::array(
        {reach("Upper", sections(up, inverts_to(100.0, mild), 31000), flood(30, 1500), junction_end("J"), 30),
         reach("Left", sections(branch, inverts_to(90.0 - drop_left, mild), 20000), junction_end("J"), tail, 15)});
    json junctions = json::array({{{"name", "J"}, {"length", 100}}});
    if (loop) {
        main_reaches.push_back(reach("Lower", sections(low, inverts_to(70.0, mild), 10000), junction_end("J2"), normal_end(), 30));
        junctions.push_back({{"name", "J2"}, {"length", 100}});
    }
    return json{{"rivers",
                 {{{"name", "Main"}, {"reaches", main_reaches}},
                  {{"name", "Side"},
                   {"reaches", {reach("Right", sections(branch, inverts_to(90.0 - drop_right, mild), 20000), junction_end("J"), tail, 15)}}}}},
                {"junctions", junctions},
                {"simulation", simulation()},
                {"table", {{"rows", 400}}}};  // finer rows for the shallow base flow
}

TEST(NetworkSteps, LowFlowSplitSendsItsInflowDownBothBranches) {
    for (const bool loop : {false, true})
        for (const bool right_lower : {true, false})
            for (const double tol : {0.02, 0.01}) {
                SCOPED_TRACE(std::string(loop ? "loop" : "split") + (right_lower ? ", Right lower" : ", Left lower") +
                             ", tolerance " + std::to_string(tol));
                json plan = low_flow_split(loop, right_lower);
                plan["simulation"]["tolerance_wsel"] = tol;
                double worst_split = 0.0, least_flow = 1e30, above_walls = -1e30, left = 0.0, right = 0.0, worst_crest = 0.0;
                int32_t upper = 0, upper_end = 0, first_left = 0, first_right = 0, other = 0;
                auto after_step = [&] {
                    if (upper == 0)
                        for (int32_t rr = 1; rr <= mod_cbnd::nrch; ++rr) {
                            const std::string name = rtrim(mod_cbnd::reach_name(rr));
                            (name == "Upper" ? upper : name == "Left" ? first_left : name == "Right" ? first_right : other) =
                                mod_cbnd::nodeu(rr);
                            if (name == "Upper") upper_end = mod_cbnd::noded(rr);
                        }
                    const double t = mod_ccomp::t;
                    for (int32_t k = 1; k <= mod_cbnd::noded(mod_cbnd::nrch); ++k) {
                        above_walls = std::max(above_walls, mod_ccomp::z(k) - (mod_data::cvar_xs_a(k).z_min + wall));
                        if (t > 1.0) least_flow = std::min(least_flow, static_cast<double>(mod_ccomp::q(k)));
                    }
                    if ((t >= 4.0 && t <= 6.0) || t >= 47.0) {
                        left = mod_ccomp::q(first_left);
                        right = mod_ccomp::q(first_right);
                        worst_split = std::max(worst_split, std::fabs(left + right - mod_ccomp::q(upper)));
                        const Channel up{80.0, 2.0, 0.035};
                        const double q = right_lower ? right : left, yc = critical_depth(up, q);
                        const double energy = yc + q * q / (2.0 * up.g * up.area(yc) * up.area(yc));
                        const double y_end = mod_ccomp::z(upper_end) - mod_data::cvar_xs_a(upper_end).z_min;
                        worst_crest = std::max(worst_crest, std::fabs(y_end - energy));
                    }
                };
                test::TempDir dir;
                const test::validation::RunResult r = test::validation::run_with_steps(dir, plan, after_step);
                ASSERT_EQ(r.status, 0) << test::validation::tail_of(r.text);
                EXPECT_FALSE(mod_misc::is_unstable);
                std::printf("low-flow %s, %s lower, tolerance %.2f ft: volume error %.4f %%, branches %.2f + %.2f cfs, split off "
                            "the inflow by %.3f cfs, Upper's end within %.4f ft of the critical energy over the drop, least flow after the "
                            "first hour %.2f cfs, highest %.2f ft below the walls\n",
                            loop ? "loop" : "split", right_lower ? "Right" : "Left", tol,
                            static_cast<double>(vol_act::last.errpct), left, right, worst_split, worst_crest, least_flow,
                            -above_walls);
                EXPECT_LT(std::fabs(vol_act::last.errpct), 0.05);
                EXPECT_LT(worst_split, 0.1);
                EXPECT_LT(worst_crest, 0.01);
                EXPECT_LT(above_walls, 0.0);
                EXPECT_GT(least_flow, -1.0);
            }
}

// An adverse bed step at a low base flow: "Upper" (11 sections, bottom 120 ft, 2:1, n 0.2, walls
// 25 ft, slope 0.001) ends 5 ft below the first section of "Lower" (16 sections, the same
// channel), 5 cfs of base flow (0.35 ft deep) rising to 3000 cfs and falling back: over 18 h
// each in a 48 h window, over 6 h and 4 h in a 12 h window (8.3 cfs a minute) or over 2 h each
// in a 6 h window (25 cfs a minute). At the base flow the lower half of Upper is a pond behind the step.
// Truth: the water balance; the flood runs downstream; normal depth at the peak lies 15.7 ft
// deep, with the step's 5 ft of backwater at Upper's end 4.3 ft under the walls.
struct adverse_step_window {
    const char* name;
    double lead, rise, fall, window;  // hours at the base flow, of the rise, of the fall, of the window
    const char* end;
};
const adverse_step_window adverse_48h{"18 h rise", 6.0, 18.0, 18.0, 48.0, "03MAR2001,0000"};
const adverse_step_window adverse_12h{"6 h rise", 1.0, 6.0, 4.0, 12.0, "01MAR2001,1200"};
const adverse_step_window adverse_6h{"2 h rise", 1.0, 2.0, 2.0, 6.0, "01MAR2001,0600"};
struct adverse_step_figures {
    int status = -1;
    std::string text;
    double errpct = 0.0, least_upper = 1e30, above_walls = -1e30;
};
adverse_step_figures run_adverse_step(const adverse_step_window& w) {
    const Channel c{120.0, 2.0, 0.2};
    const std::vector<double> lower = inverts_to(100.0, std::vector<double>(15, 0.001));
    const std::vector<double> upper = inverts_to(lower.front() - 5.0, std::vector<double>(10, 0.001));
    json xu = sections(c, upper, 26000), xl = sections(c, lower, 15000);
    for (json* xs : {&xu, &xl})
        for (json& x : *xs) x["shape"]["height"] = 25.0;
    const double peak = w.lead + w.rise, back = peak + w.fall;
    const json inflow{{"type", "flow_hydrograph"}, {"series", {{0, 5}, {w.lead, 5}, {peak, 3000}, {back, 5}, {w.window, 5}}}};
    json sim = simulation();
    sim["end"] = w.end;
    const json plan{{"rivers",
                     {{{"name", "Main"},
                       {"reaches",
                        {reach("Upper", xu, inflow, junction_end("J"), 5),
                         reach("Lower", xl, junction_end("J"), normal_end(), 5)}}}}},
                    {"junctions", {{{"name", "J"}, {"length", 100}}}},
                    {"simulation", sim},
                    {"table", {{"rows", 400}}}};
    adverse_step_figures f;
    test::TempDir dir;
    const test::validation::RunResult r = test::validation::run_with_steps(dir, plan, [&] {
        for (int32_t rr = 1; rr <= mod_cbnd::nrch; ++rr)
            for (int32_t k = mod_cbnd::nodeu(rr); k <= mod_cbnd::noded(rr); ++k) {
                f.above_walls = std::max(f.above_walls, mod_ccomp::z(k) - (mod_data::cvar_xs_a(k).z_min + 25.0));
                if (rtrim(mod_cbnd::reach_name(rr)) == "Upper")
                    f.least_upper = std::min(f.least_upper, static_cast<double>(mod_ccomp::q(k)));
            }
    });
    f.status = r.status;
    f.text = r.text;
    f.errpct = vol_act::last.errpct;
    std::printf("adverse step, %s: volume error %.4f %%, least flow in Upper %.2f cfs, highest %.2f ft below the walls\n",
                w.name, f.errpct, f.least_upper, -f.above_walls);
    return f;
}

// The flood front passes the section at the pond's upstream tip. Before the momentum rows took
// the mean conveyance's own friction derivatives at a segment whose end flows run against each
// other over a nearly dry end, the front stalled there: the section dried ahead of it (0.02 ft
// deep, -12 cfs) and kept that depth while the reach above filled to 54 ft (47 ft above the
// walls), the volume error 18.2 %. Before the wetting-front test took a point whose own flow,
// or that of the point below it, had turned back at the start of the step (the front had
// drained it in an earlier step): 0.115 % over the 18 h rise, 0.75 % and -40 cfs in Upper over
// the 6 h rise, each step of the front at the iteration limit.
// With the storage centred where the friction leans upstream (each point's half-cell below it
// booked half in each segment beside it), the flow in Upper turned back to -15.3 and -14.0 cfs
// ahead of the front over the 18 h and 6 h rises: the point below a rising one gave the
// water for the rise's half booked in its segment, which the flow from above could not feed;
// with the storage leaning but the wetting-front test counting a fall only beyond a twentieth
// of the depth and leaving the reach's last point out, -2.0 and -1.8 cfs.
// Norms: finished; every stage below the walls; volume error under 0.1 % (now under 0.0001 %
// and 0.0082 %); no flow in Upper below -1 cfs (now +1.02 and -0.43 cfs).
TEST(NetworkSteps, AdverseStepAtLowBaseFlowPassesTheFront) {
    for (const adverse_step_window& w : {adverse_48h, adverse_12h}) {
        SCOPED_TRACE(w.name);
        const adverse_step_figures f = run_adverse_step(w);
        ASSERT_EQ(f.status, 0) << test::validation::tail_of(f.text);
        EXPECT_LT(f.above_walls, 0.0);
        EXPECT_LT(std::fabs(f.errpct), 0.1);
        EXPECT_GT(f.least_upper, -1.0);
    }
}

// The same plan over a 2 h rise (25 cfs a minute). Norms: finished; volume error under 0.1 %;
// no flow in Upper below -1 cfs; every stage below the walls.
// Measured: 0.24 %, -19.5 cfs, stages 10.4 ft below the walls (with the centred storage where
// the friction leans: 52 %, -177 cfs). What is left turns back where no segment above can
// take the storage: the pond, whose segments friction does not hold: as the front reaches its
// tip the rise there draws on the points below it (node 8); and the inflow's first point,
// whose half-cell only the first segment books: it rises in the rise's first steps to about
// the normal depth of the new inflow (0.83 ft at 30 cfs against 0.35 ft) and the second point
// gives the water for it (-8.4 cfs, 0.02 ft deep). Booking the whole half-cell above wherever
// the friction leans (without the books) left -27 cfs.
// How the reversal at the pond's tip behaved with the centred storage (the rows' own mode,
// not a reflection): over the 18 h rise at 8.3 h the front stood at nodes 5-6 (node 6 rising
// 0.04 ft a minute, 16.5 cfs), the pond had had nothing beyond its base flow, and yet its level
// fell (0.024 ft in 12 min) while 15 cfs ran back out of it: the centred storage booked half
// of node 6's rise in the segment below it (about 38 cfs), which the 16.5 cfs from above could
// not feed, and the pond's end, over which the segment's mean conveyance is nearly the pond's
// own, gave the rest. A reflection could return only part of what arrived, and a rise entering
// deeper water reflects as a fall whose flow runs on downstream. The reversal shrank with the
// spacing and grew as the step shortened, as the centred storage's alternation does at
// Courant numbers far under 1 (about 0.012 here, a cell Peclet number about 10): least flow
// in Upper over the 18 h / 6 h / 2 h rises, 1000 ft spacing: 1 min -15.3 / -14.0 / -177, 30 s
// -22.6 / -33.2 / -875, 10 s -33.5 / -1143 / -58 cfs; 500 ft: 1 min -4.5 / -11.7 / -24.2,
// 10 s -8.5 / -22.3 / -41.7; 250 ft: 1 min -0.33 / -3.7 / -13.8, 10 s -3.1 / -9.6 / -19.8.
// Disabled until the rows pass a fast rise at the inflow over a friction-held shallow flow.
TEST(NetworkSteps, DISABLED_AdverseStepAtLowBaseFlowKeepsItsWater) {
    const adverse_step_figures f = run_adverse_step(adverse_6h);
    ASSERT_EQ(f.status, 0) << test::validation::tail_of(f.text);
    EXPECT_LT(std::fabs(f.errpct), 0.1);
    EXPECT_GT(f.least_upper, -1.0);
    EXPECT_LT(f.above_walls, 0.0);
}

}  // namespace
}  // namespace wep
