// End-to-end validation of inline structures in unsteady flow. A 50 ft rectangular reach of
// nine sections 400 ft apart (slope 0.001, n 0.03) carries a slow flood; an inline structure
// at station 1800 lies between the sections at 2000 and 1600. After every accepted step the
// flow through the structure (the flow of the section before it, equal to the next by
// continuity) is compared with the structure's own equation evaluated independently at the
// computed stages; the energy upstream is the stage plus the velocity head of the rectangle.
//   1. weir, free flow: the energy head over the 50 ft crest equals (Q/(C L))^(2/3) within
//      1% (max over the steps while the flow passes);
//      weir, submerged (tailwater held above the crest by a stage boundary): Q equals
//      C L H^1.5 s(r), s the broad-crested submergence curve at r = (tailwater - crest)/H,
//      within 1% (max over the steps with a water-surface ratio below 0.95, where the
//      energy blend does not act);
//   2. sluice gate with an opening series: the opening of every step is the series value at
//      the step end (0.001 ft) and the flow the free sluice equation Cd W B sqrt(2g Du),
//      Du = upstream energy - sill, within 1%; the run's volume error stays below 0.01%
//      of the inflow volume;
//      sluice and radial gates drowned by a rising tailwater (stage boundary): the flow
//      follows the gate equations of the regime of submergence (free gate, drowned gate to
//      orifice blend, orifice) within 1% (max over the steps);
//      overflow (open-top) gates lowered by their series pass weir flow over their tops and
//      cut their bays from the crest: the flow is crest weir plus gate-top weir flow within 1%;
//      a gate set by the rule set for a desired total flow passes it within 1% at every
//      step end (the search's own tolerance is 1e-4 at the stages it sees);
//   3. weir and gate together under a flood: the flow equals weir plus free sluice flow at
//      the computed stages within 1%; volume error below 0.01% of the inflow volume;
//      navigation dam under pool control: the pool stays between its limit stages and the
//      dam keeps passing flow; volume error below 0.01%;
//      navigation dam through a flood: under pool control the pool stays within the band
//      the operation gives it, and under hinge-point control every decision's target flow
//      is the operation's rule at the stages and flows it decided on (1e-5); both decide on
//      their schedule;
//   4. breach: once the notch is formed the energy head over its bottom is (Q/(C b))^(2/3)
//      within 1%, for a breach grown over its formation time and for a simple-start breach
//      grown by its velocity rates (which starts only when the weir reports flow over its
//      window).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "gate_equations.h"
#include "state/gates_breaches.h"
#include "structures/nav_dam.h"
#include "state/inline_structure.h"
#include "state/mod_data.h"
#include "state/network_unknowns.h"
#include "state/result_generations.h"
#include "state/shared_blocks.h"
#include "state/topology.h"
#include "test_util.h"
#include "validation_fixture.h"

using namespace wep;
using namespace wep::test::validation;
using nlohmann::json;

namespace {

constexpr double width = 50.0;     // channel and crest width (ft)
constexpr double coef = 3.0;       // weir coefficient
constexpr double bed_2000 = 98.8;  // invert of the section before the structure (ft)
constexpr double bed_1600 = 98.4;  // invert of the section after it (ft)

// Broad-crested submergence curve (ratio of tailwater to headwater head over the crest).
double submergence_factor(double r) {
    static const double ratio[] = {0.76, 0.84, 0.88, 0.90, 0.92, 0.94, 0.96, 0.98, 0.995, 1.0};
    static const double factor[] = {1.0, 0.985, 0.96, 0.93, 0.88, 0.82, 0.72, 0.575, 0.35, 0.0};
    if (r < 0.76) return 1.0;
    if (r >= 1.0) return 0.0;
    int k = 1;
    while (ratio[k] <= r) ++k;
    return factor[k - 1] + (r - ratio[k - 1]) * (factor[k] - factor[k - 1]) / (ratio[k] - ratio[k - 1]);
}

double velocity_head(double q, double stage, double invert) {
    const double v = q / (width * (stage - invert));
    return v * v / (2.0 * g_us);
}

// Free sluice flow Cd W B sqrt(2g Du), Du the energy above the sill, after checking that the
// gate runs in that regime: gate flow alone (no weir over the sill, Du above 1.25 B) and not
// submerged (tailwater less than 0.67 Du above the sill).
double free_sluice_flow(double cd, double w, double b, double du, double z_dn, double sill) {
    EXPECT_GT(du, 1.25 * b) << "weir flow over the sill";
    EXPECT_LT((z_dn - sill) / du, 0.67) << "submerged gate";
    return cd * w * b * std::sqrt(2.0 * g_us * du);
}

// Linear interpolation in a series of (t, v) points, held beyond its ends.
double series_at(const std::vector<std::pair<double, double>>& s, double t) {
    if (t <= s.front().first) return s.front().second;
    for (std::size_t k = 1; k < s.size(); ++k)
        if (t <= s[k].first)
            return s[k - 1].second + (t - s[k - 1].first) * (s[k].second - s[k - 1].second) / (s[k].first - s[k - 1].first);
    return s.back().second;
}

json to_points(const std::vector<std::pair<double, double>>& s) {
    json p = json::array();
    for (const auto& [t, v] : s) p.push_back({t, v});
    return p;
}

json plan_with(const json& structure, const json& inflow, const json& downstream, const std::string& end) {
    const Channel ch{width, 0.0, 0.03, manning_us, g_us};
    json reach{{"name", "Main"},
               {"initial_flow", inflow[0][1]},
               {"cross_sections", prismatic_sections(ch, 9, 400.0, 100.0, 0.001, 20.0)},
               {"upstream", {{"type", "flow_hydrograph"}, {"series", inflow}}},
               {"downstream", downstream}};
    return json{{"units", "us"},
                {"stem", "inline"},
                {"rivers", json::array({json{{"name", "Creek"}, {"reaches", {reach}}}})},
                {"structures", {structure}},
                {"simulation",
                 {{"start", "01JAN2001,0000"},
                  {"end", end},
                  {"interval", "1MIN"},
                  {"tolerance_wsel", 0.002},
                  {"tolerance_storage", 0.002}}}};
}

json weir_structure(double crest, const json& extra = json::object()) {
    json s{{"type", "inline"},
           {"name", "Dam"},
           {"river", "Creek"},
           {"reach", "Main"},
           {"station", "1800"},
           {"weir", {{"coefficient", coef}, {"crest", {{0, crest}, {width, crest}}}}}};
    s.update(extra);
    return s;
}

// Stage and flow at the sections before and after the structure at a step end.
struct sides {
    double z_up = 0.0, z_dn = 0.0, q = 0.0;
};
sides at_structure() {
    int32_t ns = 0;
    for (int32_t k = 1; k <= mod_data::node_a.ubound(); ++k)
        if (mod_data::node_a(k).node_type == 5) ns = k;
    const int32_t i = mod_tepo::node2ics(ns - 1);
    return {mod_ccomp::z(i), mod_ccomp::z(i + 1), mod_ccomp::q(i)};
}

// The run's volume accounting: error below 0.01% of the inflow volume.
void expect_volume_closes(const RunResult& r) {
    const double inflow = h5_attr_float(r.hdf_path, "/Results/Unsteady/Summary", "Vol Accounting US Inflow");
    const double error = h5_attr_float(r.hdf_path, "/Results/Unsteady/Summary", "Vol Accounting Error");
    ASSERT_GT(inflow, 0.0);
    EXPECT_LT(std::fabs(error) / inflow, 1e-4) << "volume error " << error << " acre-ft of " << inflow;
}

}  // namespace

// Case 1, free flow: 150 to 400 cfs over a crest at 102 ft; the tailwater (normal depth) stays
// well below the crest.
TEST(ValidationInlineUnsteady, WeirFreeFlowFollowsTheWeirEquation) {
    const double crest = 102.0;
    const json desc = plan_with(weir_structure(crest), json{{0, 150}, {2, 150}, {6, 400}, {10, 150}, {12, 150}},
                                json{{"type", "normal_depth"}, {"slope", 0.001}}, "01JAN2001,1200");
    double worst = 0.0;
    int checked = 0;
    test::TempDir dir;
    const RunResult r = run_with_steps(dir, desc, [&] {
        if (mod_ccomp::t < 1.0) return;  // the start from a profile that ignores the crest settles first
        const sides s = at_structure();
        ASSERT_LT(s.z_dn, crest - 0.5);
        const double head = s.z_up + velocity_head(s.q, s.z_up, bed_2000) - crest;
        const double expected = std::pow(s.q / (coef * width), 2.0 / 3.0);
        worst = std::max(worst, std::fabs(head - expected) / expected);
        ++checked;
    });
    ASSERT_EQ(r.status, 0) << tail_of(r.text);
    ASSERT_GT(checked, 500);
    EXPECT_LT(worst, 0.01) << "energy head over the crest against (Q/(C L))^(2/3) (relative, max)";
}

// Case 1, submerged: the same crest with the tailwater held at 102.9 to 103.5 ft by a stage
// boundary, so the weir runs drowned.
TEST(ValidationInlineUnsteady, SubmergedWeirFollowsTheSubmergenceCurve) {
    const double crest = 102.0;
    const std::vector<std::pair<double, double>> tail{{0, 102.9}, {6, 103.5}, {10, 102.9}};
    const json desc =
        plan_with(weir_structure(crest), json{{0, 150}, {2, 150}, {6, 300}, {10, 150}},
                  json{{"type", "stage_hydrograph"}, {"series", to_points(tail)}}, "01JAN2001,1000");
    double worst = 0.0;
    int checked = 0;
    test::TempDir dir;
    const RunResult r = run_with_steps(dir, desc, [&] {
        if (mod_ccomp::t < 1.0) return;
        const sides s = at_structure();
        const double h = s.z_up + velocity_head(s.q, s.z_up, bed_2000) - crest;
        const double rw = (s.z_dn - crest) / h;
        if (!(rw > 0.0 && rw < 0.95)) return;
        const double expected = coef * width * h * std::sqrt(h) * submergence_factor(rw);
        worst = std::max(worst, std::fabs(s.q - expected) / expected);
        ++checked;
    });
    ASSERT_EQ(r.status, 0) << tail_of(r.text);
    ASSERT_GT(checked, 300);
    EXPECT_LT(worst, 0.01) << "flow against C L H^1.5 s(r) (relative, max)";
}

// Case 2: a 25 ft sluice gate (sill 99.2 ft, Cd 0.6) under a crest too high to spill,
// opened from 0.8 to 1.0 ft and back by its series while 150 cfs pass.
TEST(ValidationInlineUnsteady, SluiceGateFollowsItsSeriesAndTheGateEquation) {
    const double sill = 99.2, cd = 0.6, gw = 25.0;
    const std::vector<std::pair<double, double>> opening{{0, 0.8}, {2, 0.8}, {4, 1.0}, {6, 1.0}, {8, 0.8}};
    const json gate{{"name", "Sluice"},     {"width", gw},     {"height", 4.0},
                    {"sill", sill},         {"stations", {25.0}}, {"coefficient", cd},
                    {"initial_opening", 0.8}, {"series", to_points(opening)}};
    const json desc = plan_with(weir_structure(106.0, json{{"gates", {gate}}}), json{{0, 150}, {8, 150}},
                                json{{"type", "normal_depth"}, {"slope", 0.001}}, "01JAN2001,0800");
    double worst_open = 0.0, worst_q = 0.0;
    int checked = 0;
    test::TempDir dir;
    const RunResult r = run_with_steps(dir, desc, [&] {
        const i_weir_qvx& rec = mod_qvx_best::i_weir_qvx_a(1);
        const double b = rec.gate(2, 1);
        worst_open = std::max(worst_open, std::fabs(b - series_at(opening, mod_ccomp::t)));
        if (mod_ccomp::t < 1.0) return;
        const sides s = at_structure();
        const double du = s.z_up + velocity_head(s.q, s.z_up, bed_2000) - sill;
        const double expected = free_sluice_flow(cd, gw, b, du, s.z_dn, sill);
        worst_q = std::max(worst_q, std::fabs(s.q - expected) / expected);
        ++checked;
    });
    ASSERT_EQ(r.status, 0) << tail_of(r.text);
    ASSERT_GT(checked, 300);
    EXPECT_LT(worst_open, 0.001) << "opening against the series (ft, max)";
    EXPECT_LT(worst_q, 0.01) << "flow against the sluice equation (relative, max)";
    expect_volume_closes(r);
}

// Case 2, overflow gates: two 8 ft open-top gates (stations 15 and 35 ft, bottom 99.2 ft,
// 6 ft high: top 105.2 ft, weir coefficient 3.1) set in a 50 ft crest at 104 ft, lowered by
// their series from 1 ft to 3.5 ft and back while a flood of 150 to 400 cfs passes. Water
// passes over each gate's top, at 105.2 ft less the opening, as weir flow only, and the
// gates' bays (16 ft) carry no flow over the crest. At every step end after the first hour
// the flow equals, within 1% (max norm), the sum the test evaluates from the run's stages:
// 3.0 (50 - 16) H^1.5 s(r) over the crest plus 2 x 3.1 x 8 h^1.5 over the gate tops, H and
// h the upstream energy (stage plus the velocity head of the rectangle) above each crest;
// the tailwater stays below both crests (free flow). The opening of every step is the
// series value at the step end (0.001 ft); the volume error stays below 0.01% of the
// inflow volume.
TEST(ValidationInlineUnsteady, OverflowGatesPassWeirFlowOverTheirLoweredTops) {
    const double crest = 104.0, gate_bottom = 99.2, height = 6.0, gw = 8.0, cw = 3.1;
    const std::vector<std::pair<double, double>> opening{{0, 1.0}, {1, 1.0}, {7, 3.5}, {10, 3.5}, {12, 2.0}};
    const json gate{{"name", "Flap"},          {"openings", 2},          {"width", gw},
                    {"height", height},        {"sill", gate_bottom},    {"stations", {15.0, 35.0}},
                    {"weir_coefficient", cw},  {"overflow", true},       {"initial_opening", 1.0},
                    {"series", to_points(opening)}};
    const json desc = plan_with(weir_structure(crest, json{{"gates", {gate}}}),
                                json{{0, 150}, {2, 150}, {6, 400}, {10, 150}, {12, 150}},
                                json{{"type", "normal_depth"}, {"slope", 0.001}}, "01JAN2001,1200");
    double worst_open = 0.0, worst_q = 0.0, peak_crest = 0.0, peak_gates = 0.0;
    int checked = 0;
    test::TempDir dir;
    const RunResult r = run_with_steps(dir, desc, [&] {
        const double b = mod_qvx_best::i_weir_qvx_a(1).gate(2, 1);
        worst_open = std::max(worst_open, std::fabs(b - series_at(opening, mod_ccomp::t)));
        if (mod_ccomp::t < 1.0) return;
        const sides s = at_structure();
        const double e = s.z_up + velocity_head(s.q, s.z_up, bed_2000);
        const double top = gate_bottom + height - b;
        ASSERT_LT(s.z_dn, std::min(crest, top)) << "free flow over both crests";
        const double big_h = e - crest, h = e - top;
        const double q_crest =
            big_h > 0.0 ? coef * (width - 2.0 * gw) * big_h * std::sqrt(big_h) * submergence_factor((s.z_dn - crest) / big_h) : 0.0;
        const double q_gates = h > 0.0 ? 2.0 * cw * gw * h * std::sqrt(h) : 0.0;
        const double expected = q_crest + q_gates;
        worst_q = std::max(worst_q, std::fabs(s.q - expected) / expected);
        peak_crest = std::max(peak_crest, q_crest);
        peak_gates = std::max(peak_gates, q_gates);
        ++checked;
    });
    ASSERT_EQ(r.status, 0) << tail_of(r.text);
    ASSERT_GT(checked, 500);
    // The builder's record as the engine read it: both switches on, the top at bottom + height.
    const gate_i& g = mod_data::i_weir_i_a(1).gate(1);
    EXPECT_TRUE(g.is_overflow && g.is_open_top);
    EXPECT_FLOAT_EQ(g.top_elev, static_cast<float>(gate_bottom + height));
    EXPECT_GT(peak_crest, 100.0) << "the flood must spill over the crest beside the gates";
    EXPECT_GT(peak_gates, 250.0) << "the lowered gates must carry most of the peak";
    EXPECT_LT(worst_open, 0.001) << "opening against the series (ft, max)";
    EXPECT_LT(worst_q, 0.01) << "flow against the weir equations over crest and gate tops (relative, max)";
    expect_volume_closes(r);
}

// Case 3: a navigation dam (two 20 ft gates on a sill at 98.8 ft, a crest too high to spill)
// under pool control, its target band 103.8..104.2 ft at the section before it and its limits
// 103 and 105 ft, operated every quarter hour on the flow arriving at the head of the reach,
// while 300 cfs arrive. Starting from the open-channel profile (about 100.9 ft) the dam closes
// until the pool rises into its band and then works the gates around it: over the last twelve
// hours the pool stays between its lower and upper limit (max norm of the excursion below
// 0.01 ft), the gates keep passing flow (at least 50% of the inflow at every step), and the
// volume error stays below 0.01% of the inflow volume.
TEST(ValidationInlineUnsteady, NavigationDamHoldsItsPool) {
    const json gates = json::array({{{"name", "Left"}, {"width", 20.0}, {"height", 6.0}, {"sill", 98.8}, {"stations", {12.5}}},
                                    {{"name", "Right"}, {"width", 20.0}, {"height", 6.0}, {"sill", 98.8}, {"stations", {37.5}}}});
    const json navigation{{"control_points",
                           {{{"river", "Creek"},
                             {"reach", "Main"},
                             {"station", "2000"},
                             {"levels", {107, 106, 105, 104.2, 104, 103.8, 103, 102.5, 102}},
                             {"flows", {5000, 1.5, 1.2, 0.5, 0.8, 10}}}}},
                          {"flow_locations", {{{"river", "Creek"}, {"reach", "Main"}, {"station", "3200"}}}},
                          {"time_of_day", 0},
                          {"interval", 0.25},
                          {"lag", 0.1},
                          {"scheduled", true},
                          {"min_opening", 0},
                          {"max_opening", 6},
                          {"rate_open", 0.5},
                          {"rate_close", 0.5},
                          {"pool", 104}};
    const json desc = plan_with(weir_structure(110.0, json{{"gates", gates}, {"navigation", navigation}}),
                                json{{0, 300}, {24, 300}}, json{{"type", "normal_depth"}, {"slope", 0.001}},
                                "02JAN2001,0000");
    double worst_band = 0.0, least_q = 1e30;
    int checked = 0;
    test::TempDir dir;
    const RunResult r = run_with_steps(dir, desc, [&] {
        const sides s = at_structure();
        if (mod_ccomp::t < 12.0) return;
        worst_band = std::max({worst_band, 103.0 - s.z_up, s.z_up - 105.0, 0.0});
        least_q = std::min(least_q, s.q / 300.0);
        ++checked;
    });
    ASSERT_EQ(r.status, 0) << tail_of(r.text);
    ASSERT_GT(checked, 300);
    EXPECT_LT(worst_band, 0.01) << "pool outside its limits (ft, max over the last twelve hours)";
    EXPECT_GT(least_q, 0.5) << "least flow through the dam (fraction of the inflow)";
    expect_volume_closes(r);
}

// Case 4: a breach opens the crest (104 ft) of a weir passing 300 cfs: triggered at 2 h, it
// cuts a 20 ft wide vertical notch to 99.5 ft within an hour. Once formed the notch alone
// passes the flow (the pool falls below the crest): over the last three hours the energy head
// over the notch bottom equals (Q/(C b))^(2/3), b = 20 ft, within 1% (max norm). Returns the
// run's host text.
std::string expect_notch_passes_the_flow(const json& breach) {
    const json desc = plan_with(weir_structure(104.0, json{{"breach", breach}}), json{{0, 300}, {10, 300}},
                                json{{"type", "normal_depth"}, {"slope", 0.001}}, "01JAN2001,1000");
    double worst = 0.0;
    int checked = 0;
    test::TempDir dir;
    const RunResult r = run_with_steps(dir, desc, [&] {
        if (mod_ccomp::t < 7.0) return;
        const sides s = at_structure();
        const double head = s.z_up + velocity_head(s.q, s.z_up, bed_2000) - 99.5;
        const double expected = std::pow(s.q / (coef * 20.0), 2.0 / 3.0);
        worst = std::max(worst, std::fabs(head - expected) / expected);
        ++checked;
    });
    EXPECT_EQ(r.status, 0) << tail_of(r.text);
    EXPECT_GT(checked, 150);
    EXPECT_LT(worst, 0.01) << "energy head over the notch against (Q/(C b))^(2/3) (relative, max)";
    return r.text;
}

TEST(ValidationInlineUnsteady, BreachedWeirPassesTheFlowThroughItsNotch) {
    const json breach{{"center_station", 25.0}, {"final_width", 20.0}, {"final_bottom", 99.5},
                      {"form_time", 1.0},       {"trigger", {{"time", 2.0}}}};
    expect_notch_passes_the_flow(breach);
}

// The same notch cut by a simple-start breach (velocity rates 10 ft/h down, 40 ft/h wide,
// first cut 1 ft): before it starts it marks its window on the crest, the weir reports flow
// there, so it starts at the trigger and forms the notch well before 7 h.
TEST(ValidationInlineUnsteady, SimpleStartBreachStartsOnTheFlowOverItsWindow) {
    const json breach{{"center_station", 25.0},
                      {"final_width", 20.0},
                      {"final_bottom", 99.5},
                      {"form_time", 1.0},
                      {"trigger", {{"time", 2.0}}},
                      {"method", 1},
                      {"velocity_rates", {{"downcutting", {{0, 10}, {100, 10}}}, {"widening", {{0, 40}, {100, 40}}}}}};
    const std::string text = expect_notch_passes_the_flow(breach);
    EXPECT_NE(text.find("Breach at   Creek Main 1800   at   01JAN2001 02:0"), std::string::npos) << tail_of(text);
}

// A breach whose final bottom lies below the ground (80 ft, 18.8 ft under the invert of the
// section before the dam) is not bad input: the notch is cut to that bottom, the tailwater
// then governs the pool (at the end 300 cfs pass on the upstream energy above the
// tailwater stage), the run ends normally and its volume closes within 0.01%.
TEST(ValidationInlineUnsteady, BreachBelowTheGroundRunsToTheEnd) {
    const json breach{{"center_station", 25.0}, {"final_width", 20.0}, {"final_bottom", 80.0},
                      {"form_time", 1.0},       {"trigger", {{"time", 2.0}}}};
    const json desc = plan_with(weir_structure(104.0, json{{"breach", breach}}), json{{0, 300}, {10, 300}},
                                json{{"type", "normal_depth"}, {"slope", 0.001}}, "01JAN2001,1000");
    sides last;
    test::TempDir dir;
    const RunResult r = run_with_steps(dir, desc, [&] { last = at_structure(); });
    ASSERT_EQ(r.status, 0) << tail_of(r.text);
    EXPECT_NE(r.text.find("Breach at   Creek Main 1800"), std::string::npos);
    // At the end the drowned notch passes the inflow on the energy head above the tailwater.
    EXPECT_NEAR(last.q, 300.0, 1.0);
    EXPECT_GT(last.z_up + velocity_head(last.q, last.z_up, bed_2000), last.z_dn);
    expect_volume_closes(r);
}

// Case 3: a flood (150 to 600 cfs and back) over a structure with a weir and a gate: a 50 ft
// crest at 102.5 ft and a 25 ft sluice gate (sill 99.2 ft, Cd 0.6) held 1 ft open. At every
// step end after the first hour the flow through the structure equals, within 1% (max
// norm), the sum the test evaluates from the run's own stages: weir C L H^1.5 s(r) with H
// the energy head over the crest, plus free sluice flow Cd W B sqrt(2g Du) with Du the
// energy above the sill (the test checks the free regime: tailwater below the crest and
// below 0.67 Du above the sill, Du above 1.25 B). The run's volume error stays below 0.01%
// of the inflow volume.
TEST(ValidationInlineUnsteady, FloodOverWeirAndGateFollowsBothEquations) {
    const double crest = 102.5, sill = 99.2, cd = 0.6, gw = 25.0, b = 1.0;
    const json gate{{"name", "Sluice"},   {"width", gw},          {"height", 4.0},
                    {"sill", sill},       {"stations", {25.0}},   {"coefficient", cd},
                    {"initial_opening", b}, {"series", {{0, b}, {12, b}}}};
    const json desc = plan_with(weir_structure(crest, json{{"gates", {gate}}}),
                                json{{0, 150}, {2, 150}, {6, 600}, {10, 150}, {12, 150}},
                                json{{"type", "normal_depth"}, {"slope", 0.001}}, "01JAN2001,1200");
    double worst = 0.0, peak_weir = 0.0;
    int checked = 0;
    test::TempDir dir;
    const RunResult r = run_with_steps(dir, desc, [&] {
        if (mod_ccomp::t < 1.0) return;
        const sides s = at_structure();
        const double e = s.z_up + velocity_head(s.q, s.z_up, bed_2000);
        ASSERT_LT(s.z_dn, crest);
        const double h = e - crest;
        const double q_weir = h > 0.0 ? coef * width * h * std::sqrt(h) * submergence_factor((s.z_dn - crest) / h) : 0.0;
        const double q_gate = free_sluice_flow(cd, gw, b, e - sill, s.z_dn, sill);
        const double expected = q_weir + q_gate;
        worst = std::max(worst, std::fabs(s.q - expected) / expected);
        peak_weir = std::max(peak_weir, q_weir);
        ++checked;
    });
    ASSERT_EQ(r.status, 0) << tail_of(r.text);
    ASSERT_GT(checked, 500);
    EXPECT_GT(peak_weir, 150.0) << "the flood must spill over the crest";
    EXPECT_LT(worst, 0.01) << "flow against weir plus gate equations (relative, max)";
    expect_volume_closes(r);
}

// Case 2, a gate set for a desired flow: the structure's rule set asks for a total of 250 cfs
// while 300 cfs arrive for an hour and 200 cfs after (the crest, at 110 ft, does not spill):
// the pool rises about 2.5 ft, then falls about 7 ft, and the gate follows it. The gate
// group (25 ft sluice, sill 99.2 ft) is searched to its opening at the first iteration of
// every step, within the group's flow tolerance (1e-4 of the flow), and moved there at its
// rates; the stages then move within the step, so the norm on the step-end flow is 1% of
// the desired flow (max over the steps after the first quarter hour).
TEST(ValidationInlineUnsteady, GateSetForADesiredFlowPassesIt) {
    const double q_desired = 250.0;
    const json gate{{"name", "Sluice"}, {"width", 25.0}, {"height", 6.0}, {"sill", 99.2},
                    {"stations", {25.0}}, {"coefficient", 0.6}, {"initial_opening", 1.0},
                    {"rule", {{"rate_open", 0.5}, {"rate_close", 0.5}}}};
    const json rules = json::array({{{"name", "Desired"},
                                     {"set",
                                      {{"category", "Inline Structures"},
                                       {"variable", "Structure.Total Flow (Desired)"},
                                       {"term", {{"constant", q_desired}}}}}}});
    const json desc = plan_with(weir_structure(110.0, json{{"gates", {gate}}, {"rules", rules}}),
                                json{{0, 300}, {1, 300}, {1.5, 200}, {4, 200}},
                                json{{"type", "normal_depth"}, {"slope", 0.001}}, "01JAN2001,0330");
    double worst = 0.0, open_lo = 1e30, open_hi = 0.0;
    int checked = 0;
    test::TempDir dir;
    const RunResult r = run_with_steps(dir, desc, [&] {
        if (mod_ccomp::t < 0.25) return;
        const sides s = at_structure();
        worst = std::max(worst, std::fabs(s.q - q_desired) / q_desired);
        const double b = mod_qvx_best::i_weir_qvx_a(1).gate(2, 1);
        open_lo = std::min(open_lo, b);
        open_hi = std::max(open_hi, b);
        ++checked;
    });
    ASSERT_EQ(r.status, 0) << tail_of(r.text);
    ASSERT_GT(checked, 150);
    EXPECT_GT(open_hi - open_lo, 0.2) << "the gate follows the pool (ft)";
    EXPECT_LT(worst, 0.01) << "structure flow against the desired flow (relative, max)";
}

// Case 2, drowned gates: 150 cfs pass a 25 ft gate (sill 99.2 ft, opening 1 ft) under a crest
// too high to spill, while the stage boundary raises the tailwater from 99.5 to 104.5 ft and
// lowers it again, so the gate runs free, in the blend from the drowned gate equation to the
// orifice (submergence 0.67 to 0.8) and as an orifice. A sluice gate and a radial gate
// (Cd 0.4, trunnion 3 ft, exponents 0.16, 0.72, 0.62). At every step end after the first hour the
// flow equals the gate equations of gate_equations.h at the run's stages (energies: stage plus
// the velocity head of the rectangle on each side) within 1% (max norm); each regime holds
// for at least an hour of steps. Within 0.01 of the submergence 0.67, where the equations
// jump from the free to the drowned gate head (a few per cent here, by the velocity heads)
// and the solver's stage tolerance straddles the jump, the flow lies between the two sides'
// values (1% margin) instead.
TEST(ValidationInlineUnsteady, SluiceAndRadialGatesFollowTheGateEquationsAsTheTailwaterDrownsThem) {
    namespace ge = test::gate_equations;
    const double sill = 99.2, q_in = 150.0;
    struct gate_case {
        const char* what;
        ge::gate_data g;
    };
    const gate_case cases[] = {{"sluice", {25.0, 1.0, sill, 0.6, 0.8, 0.0, 0.0, 1.0, 0.5}},
                               {"radial", {25.0, 1.0, sill, 0.4, 0.8, 3.0, 0.16, 0.72, 0.62}}};
    const std::vector<std::pair<double, double>> tail{{0, 99.5}, {1.5, 99.5}, {6.5, 104.5}, {8, 104.5}, {12, 99.5}};
    for (const gate_case& c : cases) {
        SCOPED_TRACE(c.what);
        json gate{{"name", "Gate"},
                  {"width", c.g.w},
                  {"height", 4.0},
                  {"sill", sill},
                  {"stations", {25.0}},
                  {"coefficient", c.g.cd},
                  {"orifice_coefficient", c.g.co},
                  {"opening_exponent", c.g.be},
                  {"head_exponent", c.g.he},
                  {"initial_opening", c.g.b},
                  {"series", {{0, c.g.b}, {12, c.g.b}}}};
        if (c.g.trunnion > 0) gate.update({{"trunnion_height", c.g.trunnion}, {"trunnion_exponent", c.g.te}});
        const json desc = plan_with(weir_structure(110.0, json{{"gates", {gate}}}), json{{0, q_in}, {12, q_in}},
                                    json{{"type", "stage_hydrograph"}, {"series", to_points(tail)}}, "01JAN2001,1200");
        double worst = 0.0;
        int in_regime[3] = {0, 0, 0};  // free, blend, orifice
        int at_jump = 0;
        test::TempDir dir;
        const RunResult r = run_with_steps(dir, desc, [&] {
            if (mod_ccomp::t < 1.0) return;
            const sides s = at_structure();
            const double eu = s.z_up + velocity_head(s.q, s.z_up, bed_2000);
            const double ed = s.z_dn + velocity_head(s.q, s.z_dn, bed_1600);
            ASSERT_GT(eu - sill, 1.25 * c.g.b) << "weir flow over the sill";
            const double sub = ge::submergence(c.g, eu, s.z_dn);
            ++in_regime[sub < 0.67 ? 0 : sub <= 0.8 ? 1 : 2];
            if (std::fabs(sub - 0.67) < 0.01) {
                // At the jump the step ends between the two sides' equations.
                const double a = ge::free_gate(c.g, eu - sill), b = ge::pressure_flow(c.g, std::max(sub, 0.67), eu - ed);
                EXPECT_GE(s.q, 0.99 * std::min(a, b));
                EXPECT_LE(s.q, 1.01 * std::max(a, b));
                ++at_jump;
                return;
            }
            const double expected = ge::flow(c.g, eu, ed, s.z_dn);
            worst = std::max(worst, std::fabs(s.q - expected) / expected);
        });
        ASSERT_EQ(r.status, 0) << tail_of(r.text);
        for (int k = 0; k < 3; ++k) EXPECT_GT(in_regime[k], 60) << "steps in regime " << k;
        EXPECT_LT(worst, 0.01) << "flow against the gate equations (relative, max)";
    }
}

namespace {

// The navigation dam of the flood cases: the gates and limit set of NavigationDamHoldsItsPool
// (target band 103.8..104.2 ft, limits 103 and 105 ft, factors 1.2 above and 0.8 below the
// band) with its limit set at the cross section at `station`, the arriving flow taken at the
// head of the reach, decisions every quarter hour from the clock time `hhmm`, and extra
// checks between them spaced 0.1 h when `extra` is set. A flood of 300 to 900 cfs and back
// (rising 4..10 h, falling 10..16 h) arrives over a day.
constexpr double nav_interval = 0.25, nav_look = 0.1;  // h
constexpr double nav_tar_l = 103.8, nav_tar_h = 104.2, nav_min = 103.0, nav_max = 105.0;
json nav_flood_plan(const std::string& station, int hhmm, bool extra) {
    const json gates = json::array({{{"name", "Left"}, {"width", 20.0}, {"height", 6.0}, {"sill", 98.8}, {"stations", {12.5}}},
                                    {{"name", "Right"}, {"width", 20.0}, {"height", 6.0}, {"sill", 98.8}, {"stations", {37.5}}}});
    const json navigation{{"control_points",
                           {{{"river", "Creek"},
                             {"reach", "Main"},
                             {"station", station},
                             {"levels", {107, 106, nav_max, nav_tar_h, 104, nav_tar_l, nav_min, 102.5, 102}},
                             {"flows", {5000, 1.5, 1.2, 0.5, 0.8, 10}}}}},
                          {"flow_locations", {{{"river", "Creek"}, {"reach", "Main"}, {"station", "3200"}}}},
                          {"time_of_day", hhmm},
                          {"interval", nav_interval},
                          {"lag", nav_look},
                          {"scheduled", true},
                          {"extra", extra},
                          {"min_opening", 0},
                          {"max_opening", 6},
                          {"rate_open", 0.5},
                          {"rate_close", 0.5},
                          {"pool", 104}};
    return plan_with(weir_structure(110.0, json{{"gates", gates}, {"navigation", navigation}}),
                     json{{0, 300}, {4, 300}, {10, 900}, {16, 300}, {24, 300}},
                     json{{"type", "normal_depth"}, {"slope", 0.001}}, "02JAN2001,0000");
}

// Watches the dam record after every step and classifies its decisions by the operation's
// schedule. The dam decides at iteration 0 of a step, at the time the step begins:
//   scheduled  the next scheduled time has come (it advances by one interval); the times lie
//              on the interval grid from the clock time hhmm; the decision falls in the step
//              that begins at its time (the next one when the single-precision times of the
//              two differ by rounding only), or right after a run of decision steps that held
//              it back (a move still short of its goal decides first);
//   extra      only with extra checks, not before the check time (a check spacing after the
//              last scheduled time or the last extra check) and not within half a spacing
//              before the next scheduled time;
//   need       the flow search asked for more movement at the end of the step before.
// A decision is seen by the stages and flows it stores (target point and dam).
struct nav_schedule {
    double offset = 0.0;  // first grid time (h)
    bool extra = false;
    nav_dam_op last{};
    bool started = false, last_decided = false;
    double t_check = 0.0;
    int scheduled = 0, extras = 0, needs = 0;
    enum kind { none, at_schedule, at_check, at_need };

    kind observe(double t_end, double dt) {
        using namespace nav_sw;
        const nav_dam_op& nd = mod_un_data::nav_dam_con_a(1);
        kind k = none;
        if (started) {
            const double t_begin = t_end - dt;
            const bool advanced = nd.time_next_set != last.time_next_set;
            const bool stored = advanced || nd.ws_target_last != last.ws_target_last ||
                                nd.q_target_last != last.q_target_last || nd.ws_dam_last != last.ws_dam_last ||
                                nd.q_dam_last != last.q_dam_last;
            const bool need = get(last, need_open) || get(last, need_close);
            const double due = last.time_next_set;
            if (need) {
                EXPECT_FALSE(advanced) << "a move short of its goal decides before the schedule, at " << t_begin;
                if (stored) k = at_need;
            } else if (advanced && due <= t_begin + 1e-5) {
                k = at_schedule;
                EXPECT_NEAR(nd.time_next_set - due, nav_interval, 1e-4);
                EXPECT_NEAR(std::remainder(due - offset, nav_interval), 0.0, 1e-4) << "off the grid: " << due;
                if (!last_decided) {
                    EXPECT_LT(t_begin - dt, due + 1e-5) << "late: due " << due << ", step at " << t_begin;
                }
                t_check = due + nav_look;
            } else if (due < t_begin - 1e-5) {
                ADD_FAILURE() << "scheduled decision at " << due << " missed in the step at " << t_begin;
            } else if (stored) {
                k = at_check;
                EXPECT_TRUE(extra) << "decision between scheduled times at " << t_begin;
                EXPECT_GE(t_begin, t_check - 1e-4) << "extra check before its time";
                EXPECT_LE(t_begin, due - 0.5 * nav_look + 1e-4) << "extra check too close to the next scheduled time";
                t_check = t_begin + nav_look;
            }
        }
        scheduled += k == at_schedule, extras += k == at_check, needs += k == at_need;
        last_decided = k != none;
        last = nd;
        started = true;
        return k;
    }
};

}  // namespace

// Case 4, navigation dam under pool control through a flood (300 to 900 cfs and back). The
// operation decides every quarter hour, and with extra checks whenever the pool leaves, or
// is projected to leave, its limits: the band it gives the pool is the target band
// 103.8..104.2 ft, left only between decisions, inside the limits 103 and 105 ft where the
// operation reacts at once. Norms: after the start the pool at the section before the dam
// stays between 103 and 105 ft at every step (excursion below 0.001 ft, max norm); every
// decision falls on the schedule (nav_schedule); the peak outflow reaches 90% of the peak
// inflow; the volume error stays below 0.01% of the inflow volume.
TEST(ValidationInlineUnsteady, NavigationDamKeepsItsPoolInItsBandThroughAFlood) {
    test::TempDir dir;
    nav_schedule sched;
    sched.extra = true;
    double worst = 0.0, z_lo = 1e30, z_hi = -1e30, q_peak = 0.0;
    int in_band = 0, steps = 0;
    const RunResult r = run_with_steps(dir, nav_flood_plan("2000", 0, true), [&] {
        sched.observe(mod_ccomp::t, c_job_cont.dt_sec / 3600.0);
        const sides s = at_structure();
        worst = std::max({worst, nav_min - s.z_up, s.z_up - nav_max, 0.0});
        z_lo = std::min(z_lo, s.z_up), z_hi = std::max(z_hi, s.z_up);
        q_peak = std::max(q_peak, s.q);
        in_band += s.z_up >= nav_tar_l && s.z_up <= nav_tar_h;
        ++steps;
    });
    ASSERT_EQ(r.status, 0) << tail_of(r.text);
    ASSERT_GT(steps, 1400);
    EXPECT_LT(worst, 0.001) << "pool outside its limits (ft, max); range " << z_lo << " .. " << z_hi;
    EXPECT_EQ(sched.scheduled, 95) << "quarter hours after the first";
    EXPECT_GT(sched.extras, 0) << "the flood must call for extra checks";
    EXPECT_GT(q_peak, 0.9 * 900.0) << "peak outflow (cfs)";
    expect_volume_closes(r);
}

// Case 4, hinge-point control: the same dam holds the stage at the head of the reach (station
// 3200, four nodes above the dam), where it also takes the arriving flow, so the flow at the
// hinge point is the arriving flow. Its decisions are every quarter hour from 00:10. Truth:
// the operation's target flow for a hinge-only dam, evaluated here from the stages and flows
// each decision stores (hinge stage Z and flow Q, dam flow Q_NV) and those of the decision
// before (Z_L, Q_L):
//   Z in the target band 103.8..104.2     (Q + Q_NV) / 2
//   below the band, Z at least 103        0.8 min(Q, Q_NV)
//   above the band, Z at most 105         M = max(Q, Q_NV); 1.2 M when the projection
//                                         2 Z - Z_L lies above the band, else M; at most 1.2 Q_L
// Norms: every decision's target within 1e-5 (relative) of that value; the hinge stage stays
// between 103 and 105 ft at every step (max norm of the excursion below 0.001 ft), so no
// decision needs the outer cases; every decision falls on the schedule (nav_schedule).
TEST(ValidationInlineUnsteady, NavigationDamUnderHingeControlDecidesOnItsSchedule) {
    test::TempDir dir;
    nav_schedule sched;
    sched.offset = 10.0 / 60.0;
    double worst_q = 0.0, worst_band = 0.0, z_lo = 1e30, z_hi = -1e30, pool_lo = 1e30;
    int in_band = 0, below = 0, above = 0;
    const int32_t hinge_ics = 1;  // the section at 3200, the first of the reach
    const RunResult r = run_with_steps(dir, nav_flood_plan("3200", 10, false), [&] {
        const nav_dam_op before = sched.last;
        const nav_schedule::kind k = sched.observe(mod_ccomp::t, c_job_cont.dt_sec / 3600.0);
        const double zh = mod_ccomp::z(hinge_ics);
        worst_band = std::max({worst_band, nav_min - zh, zh - nav_max, 0.0});
        z_lo = std::min(z_lo, zh), z_hi = std::max(z_hi, zh);
        pool_lo = std::min(pool_lo, at_structure().z_up);
        if (k == nav_schedule::none) return;
        const nav_dam_op& nd = mod_un_data::nav_dam_con_a(1);
        const double z = nd.ws_target_last, q = nd.q_target_last, q_nv = nd.q_dam_last;
        double expected = 0.0;
        if (z >= nav_tar_l && z <= nav_tar_h) {
            expected = 0.5 * (q + q_nv);
            ++in_band;
        } else if (z < nav_tar_l) {
            EXPECT_GE(z, nav_min);
            expected = 0.8 * std::min(q, q_nv);
            ++below;
        } else {
            EXPECT_LE(z, nav_max);
            const double m = std::max(q, q_nv), zp = 2.0 * z - before.ws_target_last;
            expected = std::min(zp > nav_tar_h ? 1.2 * m : m, 1.2 * before.q_target_last);
            ++above;
        }
        worst_q = std::max(worst_q, std::fabs(nd.q_set - expected) / expected);
    });
    ASSERT_EQ(r.status, 0) << tail_of(r.text);
    EXPECT_GT(sched.scheduled, 90);
    EXPECT_GT(below, 0);
    EXPECT_GT(above, 0);
    EXPECT_LT(worst_q, 1e-5) << "target flows against the operation's rule (relative, max)";
    EXPECT_LT(worst_band, 0.001) << "hinge stage outside its limits (ft, max)";
    expect_volume_closes(r);
}
