// Loads and routing of the unsteady sediment run, end to end: plans from the plan builder
// with "run": "unsteady" (most on one reach of 4 sections at 50 cfs with a bed of classes 9
// and 10), run by the engine in-process. What a load brought in is read from the sections'
// cumulative masses in, out and of bed change, or step by step from each section's masses of
// the step after every sediment step (the step's link wrapped). Covered: loads per step,
// load series of the plan file, class series, equilibrium loads, loads on point and uniform
// lateral inflows and outflows, series loads inside a reach, junction splits by the step's
// flows and gradation-controlled diversions, lateral-weir diversions. Truth: each load's own
// table or series summed by hand over the steps, and the flows of the step.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <optional>
#include <nlohmann/json.hpp>
#include <string>
#include <tuple>
#include <vector>

#include "core/text.h"
#include "run/run_ops.h"
#include "state/mod_sed.h"
#include "state/mod_data.h"
#include "state/network_unknowns.h"
#include "state/topology.h"
#include "test_util.h"
#include "tools/network_descriptions.h"
#include "validation/validation_fixture.h"

namespace wep {
namespace {

using nlohmann::json;
using namespace test::networks;

json bed() {
    json r = json::array();
    for (int k = 1; k <= 20; ++k) r.push_back(k < 9 ? 0.0 : (k == 9 ? 50.0 : 100.0));
    return r;
}

// 20 class values: all in class `k`.
json one_class(int k) {
    json r = json::array();
    for (int c = 1; c <= 20; ++c) r.push_back(c == k ? 1.0 : 0.0);
    return r;
}

// Row of a load table: the first values, then the 20 class values.
json row(std::vector<double> head, const json& classes) {
    json r = json::array();
    for (double v : head) r.push_back(v);
    for (const auto& v : classes) r.push_back(v);
    return r;
}

// One reach of 4 sections at 50 cfs, `interval` steps from 01MAR2001 0000 to `end`.
json one_reach_plan(const json& loads, const std::string& interval, const std::string& end) {
    json xs = json::array();
    for (int i = 0; i < 4; ++i)
        xs.push_back(json{{"river", "Creek"},
                          {"reach", "Main"},
                          {"station", std::to_string(1000 * (4 - i))},
                          {"bottom", {{"max_depth", 3}}},
                          {"base_gradation", bed()}});
    const json q{{"type", "flow_hydrograph"}, {"series", {{0, 50}, {48, 50}}}};
    return json{{"rivers", {river("Creek", {test::networks::reach("Main", 100, 4, q, normal_bc(), 50)})}},
                {"simulation", {{"start", "01MAR2001,0000"}, {"end", end}, {"interval", interval}}},
                {"sediment",
                 {{"run", "unsteady"}, {"transport_function", "Engelund-Hansen"}, {"cross_sections", xs}, {"loads", loads}}}};
}

float head_in(int k) { return mod_sed::sed_xs_a(1).mass_in_cum_a(k); }

void run(const json& d) {
    test::TempDir dir;
    const test::validation::RunResult r = test::validation::run_plan_in(dir, d);
    ASSERT_EQ(r.status, 0) << test::validation::tail_of(r.text);
}

// A load given per step ("TS", one value per computation step): step k (from 1) takes value
// p = the whole number of its start time / the step, at least 1: steps 1 and 2 value 1, step k
// value k - 1. 12 steps of 10 min with values 6 j tons/day (j/24 tons a step): in =
// (1 + 1 + 2 + ... + 11) / 24 tons, all in class 9. The step's start time is k - 1 steps in
// single precision, which a truncated division could take for the step before.
TEST(UnsteadyLoads, PerStepLoadTakesTheValueOfTheStepBefore) {
    json values = json::array();
    for (int j = 1; j <= 12; ++j) values.push_back(6.0 * j);
    const json load{{"kind", "TS"},           {"river", "Creek"}, {"reach", "Main"}, {"station", "4000"},
                    {"profile_loads", values}, {"table", {row({1.0}, one_class(9)), row({1000.0}, one_class(9))}}};
    run(one_reach_plan(json::array({load}), "10MIN", "01MAR2001,0200"));
    EXPECT_REL(head_in(9), 67.0 / 24.0, 1e-5);
    EXPECT_EQ(head_in(10), 0.0f);
}

// A load series of the plan file ("Sediment Time Series"): the rate of the interval that holds
// the middle of the step. Intervals of 0.5, 0.5 and 1 h with 1, 3 and 2 tons over 2 h of
// 10-minute steps: each step lies in one interval, in = 6 tons. With a fixed start an hour
// before the simulation, intervals of 1 h with 5, 1 and 3 tons: the first interval is
// dropped, in = 1 + 3 tons.
TEST(UnsteadyLoads, LoadSeriesOfThePlanFileIsReadAtTheMiddleOfTheStep) {
    struct Case {
        json intervals;
        std::optional<std::string> fixed_start;
        double in;
    };
    for (const Case& c : {Case{{{0.5, 1.0}, {0.5, 3.0}, {1.0, 2.0}}, std::nullopt, 6.0},
                          Case{{{1.0, 5.0}, {1.0, 1.0}, {1.0, 3.0}}, "28FEB2001,2300", 4.0}}) {
        SCOPED_TRACE(c.in);
        json series{{"intervals", c.intervals}, {"gradation", {row({1.0}, one_class(10)), row({1000.0}, one_class(10))}}};
        if (c.fixed_start) series["fixed_start"] = *c.fixed_start;
        const json load{{"kind", "TS"},      {"river", "Creek"}, {"reach", "Main"}, {"station", "4000"},
                        {"profile_loads", 0}, {"series", series}, {"table", {row({1.0}, one_class(9))}}};
        run(one_reach_plan(json::array({load}), "10MIN", "01MAR2001,0200"));
        EXPECT_REL(head_in(10), c.in, 1e-5);
        EXPECT_EQ(head_in(9), 0.0f);
    }
}

// Loads by grain class ("QVX_GC") in the unsteady layout: one series per class. A class the
// bed does not hold (11, beside the bed's 9 and 10) is carried like the others: what enters
// leaves or stays in the bed.
TEST(UnsteadyLoads, ClassSeriesLoadIsBookedForEveryClass) {
    const json load{{"kind", "QVX_GC"},
                    {"river", "Creek"},
                    {"reach", "Main"},
                    {"station", "4000"},
                    {"classes",
                     {{{"class", 9}, {"values", {24.0, 24.0, 24.0}}}, {{"class", 11}, {"values", {48.0, 48.0, 48.0}}}}}};
    run(one_reach_plan(json::array({load}), "10MIN", "01MAR2001,0200"));
    EXPECT_REL(head_in(9), 2.0, 1e-5);
    EXPECT_REL(head_in(11), 4.0, 1e-5);
    double out = mod_sed::sed_xs_a(4).mass_out_cum_a(11), bed = 0.0;
    for (int x = 1; x <= 4; ++x) bed += mod_sed::sed_xs_a(x).mass_bed_change_cum_a(11);
    EXPECT_NEAR(out + bed, 4.0, 4e-5);
}

// A class series follows its interval: values 24, 48 and 72 tons/day an hour each ("1HOUR")
// over 3 h of 10-minute steps bring in 1 + 2 + 3 = 6 tons (the value of the hour holding the
// step's middle); at "30MIN" the same values cover 1.5 h and the last holds on: 0.5 + 1 +
// 1.5 + 1.5 x 3 = 7.5 tons. An interval text that is no interval is refused, naming the load.
TEST(UnsteadyLoads, ClassSeriesFollowsItsInterval) {
    for (const auto& [interval, in] : {std::pair<std::string, double>{"1HOUR", 6.0}, {"30MIN", 7.5}}) {
        SCOPED_TRACE(interval);
        const json load{{"kind", "QVX_GC"}, {"river", "Creek"}, {"reach", "Main"}, {"station", "4000"},
                        {"classes", {{{"class", 9}, {"interval", interval}, {"values", {24.0, 48.0, 72.0}}}}}};
        run(one_reach_plan(json::array({load}), "10MIN", "01MAR2001,0300"));
        EXPECT_REL(head_in(9), in, 1e-5);
    }
    const json bad{{"kind", "QVX_GC"}, {"river", "Creek"}, {"reach", "Main"}, {"station", "4000"},
                   {"classes", {{{"class", 9}, {"interval", "SOMETIME"}, {"values", {24.0, 48.0}}}}}};
    test::TempDir dir;
    const test::validation::RunResult r = test::validation::run_built_plan(
        dir, planbuilder::build_plan(planbuilder::parse_description(one_reach_plan(json::array({bad}), "10MIN", "01MAR2001,0300")),
                                     dir.path().string()),
        true);
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.text.find("with the interval \"SOMETIME\", which is not a time interval"), std::string::npos)
        << test::validation::tail_of(r.text);
}

// A flow split in the unsteady run: Up (3 sections, a flood of 100 to 300 cfs) divides at
// junction J into B (river R, 30 ft wide) and C (river S, 15 ft wide), 3 sections each; 600
// tons/day of classes 9 and 10 at Up's head, 12 h of 10-minute steps. Truth: in every step
// the mass entering B's and C's first sections is what Up's last section released times the
// share of each in the flows of the step at their first computational sections. Norm:
// relative 1e-4 per step and class, read after each sediment step. With a gradation-
// controlled diversion at J ("J_GC_Div", a rating of 24 tons/day of class 9 at every flow)
// the tributary C (the river that does not continue Up's) takes 24 tons/day x the step of
// what arrived, at most what arrived, class 9 in its share of what arrived (its gradation
// g = 1 for class 9, 0 for class 10): to C m9 x min(T, M) / M, T = 24 x dt / 24 tons, M the
// mass released by Up; B the rest.
TEST(UnsteadyLoads, JunctionSplitsByTheFlowsOfTheStep) {
    for (bool gc : {false, true}) {
        SCOPED_TRACE(gc);
        const json j{{"type", "junction"}, {"name", "J"}};
        const json flood{{"type", "flow_hydrograph"}, {"series", {{0, 100}, {3, 100}, {6, 300}, {12, 100}}}};
        json up = test::networks::reach("Up", 112, 3, flood, j, 100);
        json b = test::networks::reach("B", 110.5, 3, j, normal_bc(), 65);
        json c = test::networks::reach("C", 110.5, 3, j, normal_bc(), 35);
        for (json& x : c["cross_sections"]) x["shape"]["width"] = 15;
        json xs = json::array();
        for (const auto& [rv, rc] : std::vector<std::pair<std::string, std::string>>{{"R", "Up"}, {"R", "B"}, {"S", "C"}})
            for (int i = 0; i < 3; ++i)
                xs.push_back(json{{"river", rv}, {"reach", rc}, {"station", std::to_string(1000 * (3 - i))},
                                  {"bottom", {{"max_depth", 3}}}, {"base_gradation", bed()}});
        json lo = row({1.0, 600.0}, one_class(9)), hi = row({1000.0, 600.0}, one_class(9));
        lo[11] = hi[11] = 0.5;  // half class 10
        lo[10] = hi[10] = 0.5;
        const json load{{"kind", "RC"}, {"river", "R"}, {"reach", "Up"}, {"station", "3000"}, {"table", {lo, hi}}};
        json loads = json::array({load});
        if (gc)
            loads.push_back(json{{"kind", "J_GC_Div"}, {"junction", "J"},
                                 {"table", {row({1.0, 24.0}, one_class(9)), row({1000.0, 24.0}, one_class(9))}}});
        const json d{{"rivers", {river("R", {up, b}), river("S", {c})}},
                     {"junctions", {{{"name", "J"}}}},
                     {"simulation", {{"start", "01MAR2001,0000"}, {"end", "01MAR2001,1200"}, {"interval", "10MIN"}}},
                     {"sediment", {{"run", "unsteady"}, {"transport_function", "Engelund-Hansen"}, {"cross_sections", xs},
                                   {"loads", loads}}}};
        // Sections and computational sections of the three ends, found at the first step.
        struct Step {
            double released[2], to_b[2], to_c[2], q_b, q_c;
        };
        std::vector<Step> steps;
        run_ops ops;
        const std::function<void(bool)> pass = ops.sed.sed_trans;
        ops.sed.sed_trans = [&](bool is_pre_adv) {
            pass(is_pre_adv);
            int up_last = 0, b_first = 0, c_first = 0;
            for (int x = 1; x <= mod_sed::sed_xs_a.ubound(); ++x) {
                const int n = mod_sed::sed_xs_a(x).node;
                if (n < 1) continue;
                const std::string reach_name = rtrim(mod_data::node_a(n).reach_name);
                if (reach_name == "Up") up_last = std::max(up_last, x);
                if (reach_name == "B" && b_first == 0) b_first = x;
                if (reach_name == "C" && c_first == 0) c_first = x;
            }
            if (up_last == 0 || b_first == 0 || c_first == 0) return;
            const auto q_at = [](int x) {
                return double(mod_ccomp::q(mod_ibc::node2ics(mod_sed::sed_xs_a(x).node)));
            };
            Step s{};
            for (int i = 0; i < 2; ++i) {
                s.released[i] = mod_sed::sed_xs_a(up_last).mass_out_a(9 + i);
                s.to_b[i] = mod_sed::sed_xs_a(b_first).mass_in_a(9 + i);
                s.to_c[i] = mod_sed::sed_xs_a(c_first).mass_in_a(9 + i);
            }
            s.q_b = q_at(b_first);
            s.q_c = q_at(c_first);
            steps.push_back(s);
        };
        test::TempDir dir;
        const test::validation::RunResult r = test::validation::run_plan_in(dir, d, ops);
        ASSERT_EQ(r.status, 0) << test::validation::tail_of(r.text);
        ASSERT_EQ(steps.size(), 72u);
        double share_min = 1.0, share_max = 0.0;
        for (std::size_t n = 0; n < steps.size(); ++n) {
            SCOPED_TRACE(n + 1);
            const Step& s = steps[n];
            const double share = s.q_b / (s.q_b + s.q_c);
            share_min = std::min(share_min, share);
            share_max = std::max(share_max, share);
            const double m = s.released[0] + s.released[1], t = std::min(1.0 / 6.0, m);
            for (int i = 0; i < 2; ++i) {
                ASSERT_GT(s.released[i], 0.0);
                const double to_c = gc ? (i == 0 ? s.released[0] * t / m : 0.0) : (1.0 - share) * s.released[i];
                EXPECT_REL(s.to_b[i], s.released[i] - to_c, 1e-4);
                EXPECT_NEAR(s.to_c[i], to_c, 1e-4 * s.released[i]);
            }
        }
        std::printf("share of B between %.4f and %.4f\n", share_min, share_max);
    }
}

// A lateral weir in the unsteady run: Main/Up (6 sections, 100 cfs) loses water over the weir
// "Spill" between its sections at 4000 and 3000 (a level crest 40 ft long at 112.5 ft) into
// Side/S (4 sections, 50 cfs, from its section at 3000); the weir's class limit 10 diverts
// class 9, not class 10; 300 tons/day (0.6 class 9) at Main's head, 12 h of 10-minute steps.
// Truth: in every step the load leaving the section at 4000 loses the weir's share of the
// river's flow at 4000, the weir's flow of the step (what the network takes out between 4000
// and 3000: Q(4000) - Q(3000)) over Q(4000); Side receives what Main lost. Norms: per step,
// class 9's loss against the share, relative 2 % (the section flows are the step's means, the
// weir's its flow at the step's end), from the seventh step on (the first hour carries the
// change from the starting profile, which takes the weir's flow at 4000 itself, to the time
// steps', which take it in the interval below); class 10 loses nothing (1e-6 of its load);
// over the run, Side receives what Main lost to 1e-5 of it.
TEST(UnsteadyLoads, LateralWeirDivertsItsShareOfTheStep) {
    const json q100{{"type", "flow_hydrograph"}, {"series", {{0, 100}, {12, 100}}}};
    const json q50{{"type", "flow_hydrograph"}, {"series", {{0, 50}, {12, 50}}}};
    const json weir{{"type", "lateral"},
                    {"name", "Spill"},
                    {"river", "Main"},
                    {"reach", "Up"},
                    {"station", "3500"},
                    {"split_flow", true},
                    {"weir", {{"coefficient", 2.6}, {"crest", {{0, 112.5}, {40, 112.5}}}}},
                    {"tailwater", {{"river", "Side"}, {"reach", "S"}, {"station", "3000"}}}};
    json xs = json::array();
    for (const auto& [rv, rc, n] : std::vector<std::tuple<std::string, std::string, int>>{{"Main", "Up", 6}, {"Side", "S", 4}})
        for (int i = 0; i < n; ++i)
            xs.push_back(json{{"river", rv}, {"reach", rc}, {"station", std::to_string(1000 * (n - i))},
                              {"bottom", {{"max_depth", 3}}}, {"base_gradation", bed()}});
    json lo = row({1.0, 300.0}, one_class(9)), hi = row({1000.0, 300.0}, one_class(9));
    lo[10] = hi[10] = 0.6;
    lo[11] = hi[11] = 0.4;
    const json load{{"kind", "RC"}, {"river", "Main"}, {"reach", "Up"}, {"station", "6000"}, {"table", {lo, hi}}};
    const json d{{"rivers",
                  {river("Main", {test::networks::reach("Up", 112, 6, q100, normal_bc(), 100)}),
                   river("Side", {test::networks::reach("S", 100, 4, q50, normal_bc(), 50)})}},
                 {"structures", {weir}},
                 {"simulation", {{"start", "01MAR2001,0000"}, {"end", "01MAR2001,1200"}, {"interval", "10MIN"}}},
                 {"sediment", {{"run", "unsteady"}, {"transport_function", "Engelund-Hansen"}, {"cross_sections", xs},
                               {"loads", {load}}, {"lateral_structures", {{{"structure", "Spill"}, {"class_limit", 10}}}}}}};
    const auto xs_of = [](const std::string& reach, const std::string& station) {
        for (int n = 1; n <= mod_data::node_a.ubound(); ++n) {
            const node& nd = mod_data::node_a(n);
            if (nd.node_type == 1 && rtrim(nd.reach_name) == reach && trim(nd.rs_text) == station) return nd.nxs;
        }
        return 0;
    };
    struct Step {
        double out[2], in_next[2], q_c, q_next;
    };
    std::vector<Step> steps;
    run_ops ops;
    const std::function<void(bool)> pass = ops.sed.sed_trans;
    ops.sed.sed_trans = [&](bool is_pre_adv) {
        pass(is_pre_adv);
        const int c = xs_of("Up", "4000"), next = xs_of("Up", "3000");
        if (c < 1 || next < 1) return;
        Step s{};
        for (int i = 0; i < 2; ++i) {
            s.out[i] = mod_sed::sed_xs_a(c).mass_out_a(9 + i);
            s.in_next[i] = mod_sed::sed_xs_a(next).mass_in_a(9 + i);
        }
        s.q_c = mod_data::node_a(mod_sed::sed_xs_a(c).node).q;
        s.q_next = mod_data::node_a(mod_sed::sed_xs_a(next).node).q;
        steps.push_back(s);
    };
    test::TempDir dir;
    const test::validation::RunResult r = test::validation::run_plan_in(dir, d, ops);
    ASSERT_EQ(r.status, 0) << test::validation::tail_of(r.text);
    ASSERT_EQ(steps.size(), 72u);
    double lost_run = 0.0;
    for (std::size_t n = 0; n < steps.size(); ++n) {
        SCOPED_TRACE(n + 1);
        const Step& s = steps[n];
        const double q_div = s.q_c - s.q_next, share = q_div / s.q_c, lost = s.out[0] - s.in_next[0];
        lost_run += lost;
        EXPECT_LT(std::abs(s.out[1] - s.in_next[1]), 1e-6 * s.out[1]);
        if (n < 6) continue;
        EXPECT_GT(share, 0.05);
        EXPECT_REL(lost, share * s.out[0], 0.02);
    }
    const Step& last = steps.back();
    std::printf("last step: Q %.3f -> %.3f cfs, share %.4f; class 9 leaves %.4f, lost %.4f\n", last.q_c, last.q_next,
                (last.q_c - last.q_next) / last.q_c, last.out[0], last.out[0] - last.in_next[0]);
    const sed_xs &recv = mod_sed::sed_xs_a(xs_of("S", "2000")), &above = mod_sed::sed_xs_a(xs_of("S", "3000"));
    const double received = recv.mass_in_cum_a(9) - above.mass_out_cum_a(9);
    std::printf("Main lost %.4f tons of class 9 over the run, Side received %.4f\n", lost_run, received);
    EXPECT_GT(lost_run, 0.5);
    EXPECT_NEAR(received, lost_run, 1e-5 * lost_run);
}

// A lateral inflow of 20 cfs at station 3000 with a rating-curve load of 240 tons/day of
// class 9 at that section (the load's own node), 2 h of 10-minute steps: a point inflow, and
// one spread uniformly down to 1000 (half of it over each interval). Truth: the load enters
// with the water once per step at the sections that close the inflow's intervals: 240 x 2 /
// 24 = 20 tons at 2000 (point), 10 tons each at 2000 and 1000 (uniform), what enters there
// exceeding what the section above released by that much; nothing enters elsewhere. Norm:
// relative 1e-4.
TEST(UnsteadyLoads, LateralInflowLoadEntersWithItsWater) {
    for (bool uniform : {false, true}) {
        SCOPED_TRACE(uniform);
        const json load{{"kind", "RC"},
                        {"river", "Creek"},
                        {"reach", "Main"},
                        {"station", "3000"},
                        {"table", {row({1.0, 240.0}, one_class(9)), row({1000.0, 240.0}, one_class(9))}}};
        json d = one_reach_plan(json::array({load}), "10MIN", "01MAR2001,0200");
        json inflow{{"river", "Creek"}, {"reach", "Main"}, {"station", "3000"}, {"series", {{0, 20}, {48, 20}}}};
        if (uniform) inflow["to_station"] = "1000";
        d["lateral_inflows"] = {inflow};
        run(d);
        const auto& x = mod_sed::sed_xs_a;
        const double entered[4] = {0.0, 0.0, uniform ? 10.0 : 20.0, uniform ? 10.0 : 0.0};
        EXPECT_EQ(head_in(9), 0.0f);
        for (int i = 2; i <= 4; ++i)
            EXPECT_NEAR(x(i).mass_in_cum_a(9) - x(i - 1).mass_out_cum_a(9), entered[i - 1], 2e-3) << "section " << i;
    }
}

// A load series inside the reach (station 3000, on no inflow hydrograph), the first series of
// the test above (6 tons of class 10 over 2 h), in both sediment runs. Truth: it enters once,
// with the section that closes the interval below its node (2000): In(2000) - Out(3000) = 6
// tons, In(3000) = Out(4000), In(1000) = Out(2000). At the last section of a reach (A's 1000,
// A flowing through junction J into B) the section after lies in another reach: the load
// enters once, at its own section (In - Out of the section above = 6 tons), and B receives
// only what A releases. Norm: 1e-4 of the load.
TEST(UnsteadyLoads, SeriesLoadInsideTheReachEntersOnce) {
    const json series{{"intervals", {{0.5, 1.0}, {0.5, 3.0}, {1.0, 2.0}}},
                      {"gradation", {row({1.0}, one_class(10)), row({1000.0}, one_class(10))}}};
    const auto ts_at = [&](const std::string& reach, const std::string& station) {
        return json{{"kind", "TS"},      {"river", "Creek"}, {"reach", reach}, {"station", station},
                    {"profile_loads", 0}, {"series", series}, {"table", {row({1.0}, one_class(9))}}};
    };
    for (bool unsteady : {true, false}) {
        SCOPED_TRACE(unsteady);
        json d = one_reach_plan(json::array({ts_at("Main", "3000")}), "10MIN", "01MAR2001,0200");
        if (!unsteady) {
            d["sediment"].erase("run");
            d["sediment"]["profiles"] = {{{"duration", 2}, {"increment", 0.5}}};
        }
        run(d);
        const auto& x = mod_sed::sed_xs_a;
        EXPECT_NEAR(x(2).mass_in_cum_a(10), x(1).mass_out_cum_a(10), 6e-4);
        EXPECT_REL(x(3).mass_in_cum_a(10) - x(2).mass_out_cum_a(10), 6.0, 1e-4);
        EXPECT_NEAR(x(4).mass_in_cum_a(10), x(3).mass_out_cum_a(10), 6e-4);
    }
    // Two reaches in a row: A (4 sections) and B (4) through J.
    json d = one_reach_plan(json::array({ts_at("A", "1000")}), "10MIN", "01MAR2001,0200");
    const json q{{"type", "flow_hydrograph"}, {"series", {{0, 50}, {48, 50}}}};
    const json j{{"type", "junction"}, {"name", "J"}};
    d["rivers"] = {river("Creek", {test::networks::reach("A", 102, 4, q, j, 50), test::networks::reach("B", 100, 4, j, normal_bc(), 50)})};
    d["junctions"] = {{{"name", "J"}}};
    json xs = json::array();
    for (const char* rc : {"A", "B"})
        for (int i = 0; i < 4; ++i)
            xs.push_back(json{{"river", "Creek"}, {"reach", rc}, {"station", std::to_string(1000 * (4 - i))},
                              {"bottom", {{"max_depth", 3}}}, {"base_gradation", bed()}});
    d["sediment"]["cross_sections"] = xs;
    run(d);
    const auto& x = mod_sed::sed_xs_a;
    EXPECT_REL(x(4).mass_in_cum_a(10) - x(3).mass_out_cum_a(10), 6.0, 1e-4);
    EXPECT_NEAR(x(5).mass_in_cum_a(10), x(4).mass_out_cum_a(10), 6e-4);
}


// A lateral outflow (a point inflow of -10 cfs at 3000 from 50 cfs) with a rating-curve load
// at 3000 whose second table (method 1) gives 24 tons/day of class 9 at every outflow, 2 h of
// 10-minute steps. Truth: the outflow takes its table's load from the load passing the
// section that closes its interval (2000): per step, class 9 loses min(24 x dt / 24 x m9 / M,
// m9) tons, m9 and M what the section above released of class 9 and in all; class 10 loses
// nothing. Norm: per step, relative 1e-4 of what passed.
TEST(UnsteadyLoads, LateralOutflowTakesItsSecondTableLoad) {
    const json load{{"kind", "RC"},
                    {"river", "Creek"},
                    {"reach", "Main"},
                    {"station", "3000"},
                    {"method", 1},
                    {"table", {row({1.0, 240.0}, one_class(9)), row({1000.0, 240.0}, one_class(9))}},
                    {"second_table", {row({-1.0, 24.0}, one_class(9)), row({-1000.0, 24.0}, one_class(9))}}};
    json d = one_reach_plan(json::array({load}), "10MIN", "01MAR2001,0200");
    d["lateral_inflows"] = {{{"river", "Creek"}, {"reach", "Main"}, {"station", "3000"}, {"series", {{0, -10}, {48, -10}}}}};
    struct Step {
        double passed[2], entered[2];
    };
    std::vector<Step> steps;
    run_ops ops;
    const std::function<void(bool)> pass = ops.sed.sed_trans;
    ops.sed.sed_trans = [&](bool is_pre_adv) {
        pass(is_pre_adv);
        Step s{};
        for (int i = 0; i < 2; ++i) {
            s.passed[i] = mod_sed::sed_xs_a(2).mass_out_a(9 + i);
            s.entered[i] = mod_sed::sed_xs_a(3).mass_in_a(9 + i);
        }
        steps.push_back(s);
    };
    test::TempDir dir;
    const test::validation::RunResult r = test::validation::run_plan_in(dir, d, ops);
    ASSERT_EQ(r.status, 0) << test::validation::tail_of(r.text);
    ASSERT_EQ(steps.size(), 12u);
    double taken = 0.0;
    for (std::size_t n = 0; n < steps.size(); ++n) {
        SCOPED_TRACE(n + 1);
        const Step& s = steps[n];
        const double m = s.passed[0] + s.passed[1], lost = std::min(s.passed[0] / m / 6.0, s.passed[0]);
        ASSERT_GT(s.passed[0], 0.0);
        EXPECT_NEAR(s.entered[0], s.passed[0] - lost, 1e-4 * s.passed[0]);
        EXPECT_NEAR(s.entered[1], s.passed[1], 1e-4 * s.passed[1]);
        taken += lost;
    }
    EXPECT_GT(taken, 0.1);
    EXPECT_EQ(head_in(9), 0.0f);
}

// An equilibrium load ("EQ") at the head in the unsteady run: the head section receives what
// it delivers, step by step. Truth: over the run In = Out at the head and its bed does not
// change, by class (relative 1e-5 of what passed).
TEST(UnsteadyLoads, EquilibriumLoadAtTheHeadKeepsItsBed) {
    const json load{{"kind", "EQ"}, {"river", "Creek"}, {"reach", "Main"}, {"station", "4000"}};
    run(one_reach_plan(json::array({load}), "10MIN", "01MAR2001,0200"));
    const sed_xs& head = mod_sed::sed_xs_a(1);
    for (int k : {9, 10}) {
        SCOPED_TRACE(k);
        EXPECT_GT(head.mass_out_cum_a(k), 0.01f);
        EXPECT_NEAR(head.mass_in_cum_a(k), head.mass_out_cum_a(k), 1e-5 * head.mass_out_cum_a(k));
        EXPECT_NEAR(head.mass_bed_change_cum_a(k), 0.0, 1e-5 * head.mass_out_cum_a(k));
    }
}

}  // namespace
}  // namespace wep
