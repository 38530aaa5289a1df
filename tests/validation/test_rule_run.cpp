// End-to-end validation of operation rules in whole runs (built plans run through the
// program's run sequence):
//   1. an inline sluice gate (25 ft wide, sill 99.2 ft, under a crest too high to spill) on a
//      50 ft rectangular reach carrying a 150-400-150 cfs flood, worked by a rule set that
//      reads the headwater stage once per step: above 102.5 ft it opens the gate by 0.02 ft
//      up to 2.0 ft, below 101.5 ft it closes it by 0.02 ft down to 0.6 ft. Truth: the same
//      rules evaluated in the test on the run's own step-end stages (single precision, as the
//      rules compute); norm: the largest difference between the gate opening of each step
//      and the test's sequence, threshold 1e-5 ft. The rule log of the steps in the
//      detailed-output window is compared line by line with the text the test builds from
//      its own values and the log's fixed columns (exact text).
//   2. look-back statistics in the same run: the mean, highest and lowest headwater stage of
//      the last 0.505 h (30.3 steps), read by the rules once per step, equal the test's own statistics
//      of the stored step-end stages (trapezoids, the oldest value held before the stored
//      history); norm: largest absolute difference over the steps, threshold 2e-4 ft.
//   3. pump-station trigger rules across the new year: a pond fed by 50 cfs and drained by a
//      100 cfs pump (on at 100 ft, off at 99 ft) whose trigger rules cap the station at 0
//      from 31 December 18:02 to 1 January 06:02 (a year-less window) and hold it at 30 cfs
//      or more while the pond stands at or above 103 ft. Truth: the window and the threshold
//      evaluated in the test from the step's calendar time and stage; norm: the station flow
//      of every decided step equals the rules' bound, threshold 1e-3 cfs, and the station is
//      off in the window and back on at the first step after it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <tuple>
#include <vector>

#include "state/mod_data.h"
#include "state/mod_time.h"
#include "state/network_unknowns.h"
#include "state/pump_storage.h"
#include "state/result_generations.h"
#include "state/rules.h"
#include "state/shared_blocks.h"
#include "state/topology.h"
#include "test_util.h"
#include "validation_fixture.h"

using namespace wep;
using namespace wep::test::validation;
using nlohmann::json;

namespace {

json op_term(int op) { return json{{"operation", op}}; }
json constant(double c) { return json{{"constant", c}}; }

// ---- case 1 and 2: the gated inline structure -------------------------------------------

constexpr float z_open = 102.5f, z_close = 101.5f;    // rule thresholds (ft)
constexpr float o_step = 0.02f, o_max = 2.0f, o_min = 0.6f, o_start = 0.8f;
constexpr double window_hours = 0.505;  // look-back window: 30.3 steps, its start between stored times

json headwater_get(const char* name, const char* statistic) {
    json g{{"category", "Cross Sections"},
           {"variable", "WS Elevation"},
           {"at", {{"river", "Creek"}, {"reach", "Main"}, {"station", "2000"}}}};
    if (*statistic) {
        g["statistic"] = statistic;
        g["start_hours"] = window_hours;
        g["end_hours"] = 0.0;
    }
    return json{{"name", name}, {"get", g}};
}

// Operations: 1 headwater, 2-4 its mean, highest and lowest of the last 0.505 hours, 5 the
// opening (a declared variable), 6-11 the open and close branches, 12 the gate set.
json gate_rules() {
    json ops = json::array();
    auto add = [&](json op, int next_true, int next_false) {
        op["next_true"] = next_true;
        op["next_false"] = next_false;
        ops.push_back(op);
    };
    add(headwater_get("Headwater", ""), 2, 2);
    add(headwater_get("Mean stage", "average"), 3, 3);
    add(headwater_get("Highest stage", "max"), 4, 4);
    add(headwater_get("Lowest stage", "min"), 5, 5);
    add({{"name", "Opening"}, {"declare", {{"real", o_start}}}}, 6, 6);
    add({{"name", "High"}, {"logic", {{"terms", {op_term(1), constant(z_open)}}, {"comparisons", {">"}}}}}, 7, 9);
    add({{"name", "Room to open"}, {"logic", {{"terms", {op_term(5), constant(o_max)}}, {"comparisons", {"<"}}}}}, 8, 12);
    add({{"name", "Open"},
         {"math", {{"terms", {op_term(5), constant(o_step)}}, {"operators", {"+"}}, {"put", 5}}}},
        12, 12);
    add({{"name", "Low"}, {"logic", {{"terms", {op_term(1), constant(z_close)}}, {"comparisons", {"<"}}}}}, 10, 12);
    add({{"name", "Room to close"}, {"logic", {{"terms", {op_term(5), constant(o_min)}}, {"comparisons", {">"}}}}},
        11, 12);
    add({{"name", "Close"},
         {"math", {{"terms", {op_term(5), constant(o_step)}}, {"operators", {"-"}}, {"put", 5}}}},
        12, 12);
    add({{"name", "Set opening"},
         {"set", {{"category", "Inline Structures"}, {"variable", "Gate.Opening"}, {"name", "Sluice"}, {"term", op_term(5)}}}},
        12, 12);
    return ops;
}

json gated_plan() {
    const Channel ch{50.0, 0.0, 0.03, manning_us, g_us};
    const json inflow{{0, 150}, {2, 150}, {6, 400}, {10, 150}, {12, 150}};
    json reach{{"name", "Main"},
               {"initial_flow", 150},
               {"cross_sections", prismatic_sections(ch, 9, 400.0, 100.0, 0.001, 20.0)},
               {"upstream", {{"type", "flow_hydrograph"}, {"series", inflow}}},
               {"downstream", {{"type", "normal_depth"}, {"slope", 0.001}}}};
    const json gate{{"name", "Sluice"},  {"width", 25.0},    {"height", 4.0},
                    {"sill", 99.2},      {"stations", {25.0}}, {"coefficient", 0.6},
                    {"initial_opening", o_start}, {"rule", {{"initial_opening", o_start}}}};
    const json dam{{"type", "inline"},
                   {"name", "Dam"},
                   {"river", "Creek"},
                   {"reach", "Main"},
                   {"station", "1800"},
                   {"weir", {{"coefficient", 3.0}, {"crest", {{0, 106.0}, {50.0, 106.0}}}}},
                   {"gates", {gate}},
                   {"rules", gate_rules()}};
    return json{{"units", "us"},
                {"stem", "rulegate"},
                {"rivers", json::array({json{{"name", "Creek"}, {"reaches", {reach}}}})},
                {"structures", {dam}},
                {"simulation",
                 {{"start", "01JAN2001,0000"},
                  {"end", "01JAN2001,1200"},
                  {"interval", "1MIN"},
                  {"detailed_window", {{"start", 2.0}, {"end", 2.05}}},
                  {"tolerance_wsel", 0.002}}}};
}

struct GateStep {
    double t_end;       // step end (h)
    float z_end;        // headwater stage at the step end
    float opening;      // gate opening of the step
    bool is_detail;     // the step lies in the detailed-output window
    float mean, high, low;  // look-back values the rules read at the start of the step
};

// Cross section just upstream of the inline structure.
int32_t headwater_section() {
    for (int32_t k = 1; k <= mod_data::node_a.ubound(); ++k)
        if (mod_data::node_a(k).node_type == 5) return mod_tepo::node2ics(k - 1);
    return 0;
}

struct GateRun {
    RunResult r;
    std::vector<GateStep> steps;
    std::vector<float> z_read;  // headwater the rules read at the start of each step
    std::vector<std::string> bco;
};

GateRun run_gated(const test::TempDir& dir) {
    GateRun g;
    g.r = run_with_steps(dir, gated_plan(), [&] {
        const int32_t i = headwater_section();
        const rule_set& rs = mod_data::rule_set_a(1);
        g.z_read.push_back(rs.rule_a(1).val);
        g.steps.push_back({mod_time::d_time_step_end, mod_ccomp::z(i), mod_qvx_best::i_weir_qvx_a(1).gate(2, 1),
                           c_job_cont.is_detail_step, rs.rule_a(2).val, rs.rule_a(3).val, rs.rule_a(4).val});
    });
    std::ifstream text(dir.file("rulegate.bco01"));
    for (std::string line; std::getline(text, line);) g.bco.push_back(line);
    return g;
}

// The rules' opening sequence from the stages they read (the previous step's end stage).
std::vector<float> rule_openings(const std::vector<GateStep>& steps, float z0) {
    std::vector<float> out;
    float o = o_start;
    for (std::size_t k = 0; k < steps.size(); ++k) {
        const float z = k == 0 ? z0 : steps[k - 1].z_end;
        if (z > z_open) {
            if (o < o_max) o = o + o_step;
        } else if (z < z_close) {
            if (o > o_min) o = o - o_step;
        }
        out.push_back(o);
    }
    return out;
}

}  // namespace

TEST(ValidationRuleRun, InlineGateFollowsStageRules) {
    test::TempDir dir;
    GateRun g = run_gated(dir);
    ASSERT_EQ(g.r.status, 0) << tail_of(g.r.text);
    ASSERT_GT(g.steps.size(), 700u);
    // Every pass reads the headwater at the end of the previous step; the first one reads the
    // starting profile's (150 cfs through 0.8 ft: about 101.6 ft, between the thresholds).
    for (std::size_t k = 1; k < g.steps.size(); ++k)
        ASSERT_EQ(g.z_read[k], g.steps[k - 1].z_end) << "stage read by the rules at step " << k;
    ASSERT_GT(g.z_read[0], z_close);
    ASSERT_LT(g.z_read[0], z_open);
    const std::vector<float> want = rule_openings(g.steps, g.z_read[0]);
    double worst = 0.0;
    int opened = 0, closed = 0;
    for (std::size_t k = 0; k < g.steps.size(); ++k) {
        worst = std::max(worst, std::fabs(static_cast<double>(g.steps[k].opening) - want[k]));
        if (k > 0 && want[k] > want[k - 1]) ++opened;
        if (k > 0 && want[k] < want[k - 1]) ++closed;
    }
    EXPECT_LT(worst, 1e-5) << "gate opening against the rules' sequence (ft, max)";
    EXPECT_GT(opened, 20) << "the flood should open the gate";
    EXPECT_GT(closed, 20) << "the falling limb should close it";
}

// Number text of the rule log for the magnitudes met here: nine characters of fixed point
// with 7 digits after the point below 1, one fewer per decade, the zero before the point
// only where it fits, trailing zeros blanked (the point kept).
std::string number_text(float x) {
    if (x == 0.0f) return "0.0";
    int d = 7;
    for (float lim = 1.0f; d > 0 && std::fabs(x) >= lim; lim *= 10.0f) --d;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.*f", d, static_cast<double>(x));
    std::string s = buf;
    if (s.size() > 9 && s.rfind("-0.", 0) == 0) s.erase(1, 1);  // no room for the leading zero
    while (s.back() == '0') s.pop_back();
    return s;
}

std::string put_at(std::string line, int col, const std::string& text) {
    if (line.size() < static_cast<std::size_t>(col - 1) + text.size()) line.resize(static_cast<std::size_t>(col - 1) + text.size(), ' ');
    line.replace(static_cast<std::size_t>(col - 1), text.size(), text);
    return line;
}

std::string value_line(int op, const std::string& name, float v, bool is_set = false) {
    char code[8];
    std::snprintf(code, sizeof code, "%4d", op);
    std::string l = put_at("", 1, code);
    if (is_set) l = put_at(l, 6, "SET ");
    l = put_at(l, 10, std::string(32 - name.size(), ' ') + name);
    return put_at(put_at(l, 43, "= "), 45, number_text(v));
}

std::string compare_line(int op, bool truth, float a, const char* cmp, float b) {
    char code[8];
    std::snprintf(code, sizeof code, "%4d", op);
    std::string l = put_at("", 1, code);
    l = put_at(l, 10, truth ? "True " : "False");
    const std::string ta = number_text(a);
    l = put_at(l, 17, std::string(9 - ta.size(), ' ') + ta);
    return put_at(put_at(l, 27, cmp), 30, number_text(b));
}

std::string rtrimmed(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

TEST(ValidationRuleRun, RuleLogOfTheDetailedWindow) {
    test::TempDir dir;
    GateRun g = run_gated(dir);
    ASSERT_EQ(g.r.status, 0) << tail_of(g.r.text);
    const std::vector<float> want = rule_openings(g.steps, g.z_read[0]);
    // The expected log of every logged pass, in order.
    std::vector<std::string> expected;
    for (std::size_t k = 1; k < g.steps.size(); ++k) {
        if (!g.steps[k].is_detail) continue;
        const GateStep& s = g.steps[k];
        const float z = g.steps[k - 1].z_end, o_before = want[k - 1], o = want[k];
        std::vector<std::string> ops{value_line(1, "Headwater", z), value_line(2, "Mean stage", s.mean),
                                     value_line(3, "Highest stage", s.high), value_line(4, "Lowest stage", s.low)};
        const bool high = z > z_open, low = z < z_close;
        ops.push_back(compare_line(6, high, z, "> ", z_open));
        if (high) {
            ops.push_back(compare_line(7, o_before < o_max, o_before, "< ", o_max));
            if (o_before < o_max) ops.push_back(value_line(8, "Opening", o));
        } else {
            ops.push_back(compare_line(9, low, z, "< ", z_close));
            if (low) {
                ops.push_back(compare_line(10, o_before > o_min, o_before, "> ", o_min));
                if (o_before > o_min) ops.push_back(value_line(11, "Opening", o));
            }
        }
        ops.push_back(value_line(12, "Gate.Opening Sluice", o, true));  // a set is named by its variable
        expected.push_back(rtrimmed("     Rule Set for Creek Main 1800 Dam"));
        for (std::size_t j = 0; j < ops.size(); ++j) {
            if (j % 4 == 0) expected.push_back("");
            expected.push_back(rtrimmed(ops[j]));
        }
        expected.push_back("");  // the closing record of one blank
    }
    ASSERT_GE(expected.size(), 2u * 9u) << "at least two passes in the window";
    // The log lines in the text output file, from each header to its closing record.
    std::vector<std::string> logged;
    for (std::size_t i = 0; i < g.bco.size(); ++i) {
        if (g.bco[i].rfind("     Rule Set for ", 0) != 0) continue;
        for (std::size_t j = i; j < g.bco.size(); ++j) {
            logged.push_back(rtrimmed(g.bco[j]));
            if (j > i && g.bco[j] == " ") break;
        }
    }
    ASSERT_EQ(logged.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(logged[i], expected[i]) << "log line " << i;
}

// Look-back statistics of the stored step-end stages: the stage as a broken line through the
// stored points, held at the oldest value before them.
struct Window {
    double mean, high, low;
};
Window window_of(const std::vector<GateStep>& steps, std::size_t n, double span) {
    // stored points: step ends 0 .. n-1, newest last
    const double now = steps[n - 1].t_end, t0 = now - span;
    double area = 0.0, high = -1e300, low = 1e300;
    auto take = [&](double v) {
        high = std::max(high, v);
        low = std::min(low, v);
    };
    const double t_oldest = steps[0].t_end;
    if (t0 < t_oldest) {
        area += steps[0].z_end * (t_oldest - t0);
        take(steps[0].z_end);
    }
    for (std::size_t j = n - 1; j >= 1; --j) {
        const double ta = steps[j - 1].t_end, tb = steps[j].t_end;
        const double va = steps[j - 1].z_end, vb = steps[j].z_end;
        take(vb);
        if (ta >= t0) {
            area += 0.5 * (va + vb) * (tb - ta);
            take(va);
            continue;
        }
        const double vs = va + (vb - va) * (t0 - ta) / (tb - ta);
        area += 0.5 * (vs + vb) * (tb - t0);
        take(vs);
        break;
    }
    if (n == 1) take(steps[0].z_end);
    return {n == 1 ? steps[0].z_end : area / span, high, low};
}

TEST(ValidationRuleRun, LookBackStatisticsOfTheHeadwater) {
    test::TempDir dir;
    GateRun g = run_gated(dir);
    ASSERT_EQ(g.r.status, 0) << tail_of(g.r.text);
    double worst = 0.0;
    for (std::size_t k = 2; k < g.steps.size(); ++k) {
        const Window w = window_of(g.steps, k, window_hours);
        const GateStep& s = g.steps[k];
        for (auto [got, want, what] : {std::tuple{s.mean, w.mean, "mean"}, std::tuple{s.high, w.high, "highest"},
                                       std::tuple{s.low, w.low, "lowest"}}) {
            worst = std::max(worst, std::fabs(got - want));
            ASSERT_NEAR(got, want, 2e-4) << what << " at step " << k;
        }
    }
    EXPECT_LT(worst, 2e-4) << "look-back statistics against the stored stages (ft, max)";
}

// ---- case 3: pump trigger rules across the new year ---------------------------------------

namespace {

constexpr double floor_stage = 103.0, floor_flow = 30.0, pump_flow = 100.0;

// Calendar of a simulation time that starts on 30 December 2000 at 12:00: the day (30, 31
// December or 1, 2 January as 30, 31, 32, 33) and the hour of the day.
void calendar(double t, int& day, double& hour) {
    const double since_30dec = 12.0 + t;
    day = 30 + static_cast<int>(std::floor(since_30dec / 24.0));
    hour = since_30dec - 24.0 * std::floor(since_30dec / 24.0);
}

bool in_window(double t_beg) {
    int day = 0;
    double hour = 0.0;
    calendar(t_beg, day, hour);
    const double start = 18.0 + 2.0 / 60.0, end = 6.0 + 2.0 / 60.0;
    return (day == 31 && hour >= start) || (day == 32 && hour <= end);
}

}  // namespace

TEST(ValidationRuleRun, PumpTriggerRulesAcrossTheNewYear) {
    const json station{
        {"type", "pump"},
        {"name", "Station"},
        {"inlet", {{"storage_area", "Pond"}}},
        {"groups",
         {{{"name", "Main"},
           {"curve", {{pump_flow, 0.0}, {pump_flow, 100.0}}},
           {"pumps", {{{"name", "P1"}, {"on", 100.0}, {"off", 99.0}}}}}}},
        {"trigger_rules",
         {{{"max", 0.0}, {"window", {{"start", "31DEC"}, {"start_time", "1802"}, {"end", "01JAN"}, {"end_time", "0602"}}}},
          {{"min", floor_flow}, {"at", {{"storage_area", "Pond"}}}, {"ws_above", floor_stage}}}}};
    const json desc{
        {"units", "us"},
        {"stem", "ptrig"},
        {"rivers", side_river(100.0)},
        {"storage_areas", {{{"name", "Pond"}, {"curve", {{95.0, 0.0}, {115.0, 200.0}}}, {"initial_elevation", 99.5}}}},
        {"lateral_inflows", {{{"storage_area", "Pond"}, {"name", "Inflow"}, {"series", {{0, 50}, {72, 50}}}}}},
        {"structures", {station}},
        {"simulation", {{"start", "30DEC2000,1200"}, {"end", "01JAN2001,1200"}, {"interval", "5MIN"}}}};
    struct Step {
        double t_beg, z_end, q;
    };
    std::vector<Step> steps;
    test::TempDir dir;
    const RunResult r = run_with_steps(dir, desc, [&] {
        steps.push_back({mod_time::d_time_step_beg, mod_qvx_best::store_qvx_best_a(1).stage, mod_pump::pump_c_a(1).q});
    });
    ASSERT_EQ(r.status, 0) << tail_of(r.text);
    ASSERT_EQ(mod_data::rule_pump_con_a.ubound(), 1);
    ASSERT_EQ(mod_data::rule_pump_con_a(1).num_rule, 2);
    {
        // the rules as the engine read them from the built geometry file, field by field
        const rule_pump& cap = mod_data::rule_pump_a(1);
        EXPECT_TRUE(cap.is_q_max && !cap.is_q_min && !cap.is_always && !cap.is_wsel_trig && !cap.is_q_trig);
        EXPECT_EQ(cap.q_max, 0.0f);
        EXPECT_EQ(cap.ramp_max_hr, 0.0f);
        EXPECT_TRUE(cap.is_date_trig && !cap.is_date_year);
        EXPECT_EQ(cap.month_start, 12);
        EXPECT_EQ(cap.day_start, 31);
        EXPECT_EQ(cap.month_end, 1);
        EXPECT_EQ(cap.day_end, 1);
        EXPECT_FLOAT_EQ(cap.hr_start, 18.0f + 2.0f / 60.0f);
        EXPECT_FLOAT_EQ(cap.hr_end, 6.0f + 2.0f / 60.0f);
        const rule_pump& floor = mod_data::rule_pump_a(2);
        EXPECT_TRUE(floor.is_q_min && !floor.is_q_max && !floor.is_date_trig && !floor.is_q_trig);
        EXPECT_EQ(floor.q_min, static_cast<float>(floor_flow));
        EXPECT_TRUE(floor.is_wsel_trig_above && !floor.is_wsel_trig_below);
        EXPECT_EQ(floor.wsel_trig_above, static_cast<float>(floor_stage));
        ASSERT_GE(floor.trig_node_pt, 1);
        EXPECT_EQ(mod_data::node_a(floor.trig_node_pt).node_type, 8);  // the pond's node
    }
    ASSERT_GT(steps.size(), 500u);
    // A step is decided when its stage is clearly on one side of the floor's threshold (the
    // rules test the stage of the iteration, which ends at the step-end stage).
    double worst = 0.0;
    int in_count = 0, floored = 0, undecided = 0;
    std::size_t first_in = 0, last_in = 0;
    for (std::size_t k = 0; k < steps.size(); ++k) {
        const Step& s = steps[k];
        const bool window = in_window(s.t_beg);
        if (window) {
            if (in_count++ == 0) first_in = k;
            last_in = k;
        }
        if (std::fabs(s.z_end - floor_stage) < 0.01) {
            ++undecided;
            continue;
        }
        const bool floor = s.z_end > floor_stage;
        if (window) {
            const double want = floor ? floor_flow : 0.0;  // the floor wins over the cap
            floored += floor ? 1 : 0;
            worst = std::max(worst, std::fabs(s.q - want));
            EXPECT_NEAR(s.q, want, 1e-3) << "step " << k << " at " << s.t_beg << " h, stage " << s.z_end;
        } else if (floor) {
            worst = std::max(worst, std::max(floor_flow - s.q, 0.0));
            EXPECT_GE(s.q, floor_flow - 1e-3) << "step " << k << " at " << s.t_beg << " h";
        } else {
            // the pump's own switching: off or one pump's flow
            EXPECT_TRUE(std::fabs(s.q) < 1e-3 || std::fabs(s.q - pump_flow) < 1e-3) << "step " << k << ": " << s.q;
        }
    }
    EXPECT_LT(worst, 1e-3) << "station flow against the trigger rules' bound (cfs, max)";
    EXPECT_GT(floored, 12) << "the pond should reach the floor's stage inside the window";
    EXPECT_LE(undecided, 2);
    // The window holds the steps that start from 18:05 on 31 December (30 h 5 min after the
    // start) to 06:00 on 1 January (42 h); the station, stopped while the pond rose above the
    // pump's switch-on stage, runs again at the first step after it.
    ASSERT_EQ(in_count, 144);
    EXPECT_NEAR(steps[first_in].t_beg, 30.0 + 5.0 / 60.0, 1e-6);
    EXPECT_NEAR(steps[last_in].t_beg, 42.0, 1e-6);
    ASSERT_LT(last_in + 1, steps.size());
    EXPECT_NEAR(steps[last_in + 1].q, pump_flow, 1e-3);
}
