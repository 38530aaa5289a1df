// Validation of quasi-unsteady mobile-bed runs, end to end (plans from the plan builder, run
// by the engine, read back from the model state and the HDF5 results). Each case states its
// independent truth, its norm and its threshold:
//  - per-class mass balance over a whole run on two reaches and a tributary meeting at a
//    junction, two grain classes, rating-curve loads at the heads;
//  - a reach fed at its transport capacity stays at equilibrium; fed with nothing it scours
//    from its upstream end and the scour front moves downstream;
//  - an overload aggrades the head of the reach first; the deposit's volume (ground change
//    times plan area, from the results file) equals the excess load in minus the excess out;
//  - a flow split to two reaches conserves each of two classes over a whole run;
//  - a table of bad section records: refused, stopped with a message, or finite results.
#include <gtest/gtest.h>

#include <hdf5.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <tuple>
#include <vector>

#include "core/text.h"
#include "state/mod_sed.h"
#include "state/mod_data.h"
#include "test_util.h"
#include "tools/network_descriptions.h"
#include "validation/validation_fixture.h"
#include "sed_run_results.h"

namespace wep {
namespace {

using nlohmann::json;
using test::read_floats;
using namespace test::networks;

// Percent finer of a bed of classes 9 (0.25-0.5 mm) and 10 (0.5-1 mm), half each; or of
// class 9 alone.
json gradation(bool two_classes) {
    json r = json::array();
    for (int k = 1; k <= 20; ++k) r.push_back(k < 9 ? 0.0 : (k == 9 && two_classes ? 50.0 : 100.0));
    return r;
}

// A rating-curve load at one section: `load` tons/day at every flow, split over the classes
// by `f9` (class 9) and 1 - f9 (class 10).
json rating_load(const std::string& rv, const std::string& rc, const std::string& station, double load, double f9,
                 bool rising = false) {
    json lo = json::array({1.0, rising ? 0.0 : load}), hi = json::array({1000.0, rising ? 20.0 * load : load});
    for (int k = 1; k <= 20; ++k) {
        const double f = k == 9 ? f9 : (k == 10 ? 1.0 - f9 : 0.0);
        lo.push_back(f);
        hi.push_back(f);
    }
    return json{{"kind", "RC"}, {"river", rv}, {"reach", rc}, {"station", station}, {"table", {lo, hi}}};
}

json sections(const std::vector<std::tuple<std::string, std::string, int>>& reaches, bool two_classes) {
    json xs = json::array();
    for (const auto& [rv, rc, n] : reaches)
        for (int i = 0; i < n; ++i)
            xs.push_back(json{{"river", rv},
                              {"reach", rc},
                              {"station", std::to_string(1000 * (n - i))},
                              {"bottom", {{"max_depth", 3}}},
                              {"base_gradation", gradation(two_classes)}});
    return xs;
}

json steady(double q, double hours) { return json{{"type", "flow_hydrograph"}, {"series", {{0, q}, {hours, q}}}}; }

std::string end_of(double hours) {
    // The runs start on 01MAR2001 at 0000 and last whole days.
    const int days = static_cast<int>(hours / 24.0);  // below 30
    return (days + 1 < 10 ? "0" : "") + std::to_string(days + 1) + "MAR2001,0000";
}

// The sediment sections of a run by reach, in node order (internal sections of structures
// are left out).
std::map<std::string, std::vector<const sed_xs*>> sections_by_reach() {
    std::map<std::string, std::vector<const sed_xs*>> by;
    for (int k = 1; k <= mod_sed::sed_xs_a.ubound(); ++k) {
        const sed_xs& x = mod_sed::sed_xs_a(k);
        if (x.node < 1 || mod_data::node_a(x.node).node_type == 3) continue;
        by[rtrim(mod_data::node_a(x.node).reach_name)].push_back(&x);
    }
    for (auto& [name, v] : by)
        std::sort(v.begin(), v.end(), [](const sed_xs* a, const sed_xs* b) { return a->node < b->node; });
    return by;
}

double in_of(const sed_xs* x, int k) { return x->mass_in_cum_a(k); }
double out_of(const sed_xs* x, int k) { return x->mass_out_cum_a(k); }
double bed_of(const sed_xs* x, int k) { return x->mass_bed_change_cum_a(k); }

// ---- 1. Per-class mass balance over a whole run with a junction ----------------------------
// Main/Up (3 sections) and Trib/T (2) meet at J and continue as Main/Down (3); rating-curve
// loads at both heads (Up: 300 tons/day, rising with flow on T: 5 to 100 tons/day over
// 1..1000 cfs), two classes, 48 h in increments of 12 h. Truth: per class, the loads entering
// at the heads minus the mass leaving at the outlet equals the change of bed mass summed over
// all sections. Norm: |in - out - bed change| / max(in, out) divided by the number of
// section-increments (8 x 4), below 1e-5 (single-precision sums; measured values printed).
// The junction passes on per class what the reaches above it release.
TEST(SedValidation, MassBalancePerClassOverAWholeRunWithAJunction) {
    const double hours = 48.0;
    json sed{{"transport_function", "Engelund-Hansen"},
             {"cross_sections", sections({{"Main", "Up", 3}, {"Main", "Down", 3}, {"Trib", "T", 2}}, true)},
             {"loads", {rating_load("Main", "Up", "3000", 300.0, 0.7), rating_load("Trib", "T", "2000", 5.0, 0.4, true)}},
             {"profiles", {{{"duration", hours}, {"increment", 12}}}}};
    json d{{"rivers",
            {{{"name", "Main"},
              {"reaches", {test::networks::reach("Up", 112, 3, steady(50, hours), junc("J"), 50),
                           test::networks::reach("Down", 110, 3, junc("J"), normal_bc(), 100)}}},
             {{"name", "Trib"}, {"reaches", {test::networks::reach("T", 112, 2, steady(50, hours), junc("J"), 50)}}}}},
           {"junctions", {{{"name", "J"}}}},
           {"simulation", {{"start", "01MAR2001,0000"}, {"end", end_of(hours)}, {"interval", "1HOUR"}}},
           {"sediment", sed}};
    test::TempDir dir;
    const test::validation::RunResult r = test::validation::run_plan_in(dir, d);
    ASSERT_EQ(r.status, 0) << test::validation::tail_of(r.text);
    auto by = sections_by_reach();
    ASSERT_EQ(by["Up"].size(), 3u);
    ASSERT_EQ(by["T"].size(), 2u);
    ASSERT_EQ(by["Down"].size(), 3u);
    const double section_increments = 8.0 * 4.0;
    for (int k : {9, 10}) {
        SCOPED_TRACE(k);
        const double in = in_of(by["Up"].front(), k) + in_of(by["T"].front(), k);
        const double out = out_of(by["Down"].back(), k);
        double bed = 0.0;
        for (const auto& [name, v] : by)
            for (const sed_xs* x : v) bed += bed_of(x, k);
        // The Up load is flat: 300 tons/day x 2 days x its share of the class.
        EXPECT_REL(in_of(by["Up"].front(), k), 600.0 * (k == 9 ? 0.7 : 0.3), 1e-4);
        EXPECT_GT(in_of(by["T"].front(), k), 0.0);
        const double err = std::abs(in - out - bed) / std::max(in, out) / section_increments;
        std::printf("class %d: in %.4f out %.4f bed %.4f  relative error per section-increment %.3g\n", k, in, out, bed,
                    err);
        EXPECT_LT(err, 1e-5);
        // The junction passes on each class.
        const double up_out = out_of(by["Up"].back(), k) + out_of(by["T"].back(), k);
        EXPECT_ABS(in_of(by["Down"].front(), k), up_out, 1e-5 * (1.0 + up_out));
    }
}

// ---- 2. Equilibrium and clear-water scour --------------------------------------------------
constexpr int num_xs = 8;

// One reach of 8 rectangles 30 ft wide, 1000 ft apart, slope 0.0005, 50 cfs at normal depth,
// one class; `load` tons/day of class 9 at the head (none when 0); `hours` in increments of
// `inc` hours.
json one_reach(double load, double hours, double inc) {
    json sed{{"transport_function", "Engelund-Hansen"},
             {"cross_sections", sections({{"Creek", "Main", num_xs}}, false)},
             {"profiles", {{{"duration", hours}, {"increment", inc}}}}};
    sed["loads"] = load > 0.0 ? json::array({rating_load("Creek", "Main", std::to_string(1000 * num_xs), load, 1.0)})
                              : json::array();
    return json{{"rivers", {river("Creek", {test::networks::reach("Main", 100, num_xs, steady(50, hours), normal_bc(), 50)})}},
                {"simulation", {{"start", "01MAR2001,0000"}, {"end", end_of(hours)}, {"interval", "1HOUR"}}},
                {"sediment", sed}};
}


std::string result_file(const test::TempDir& dir) {
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        if (e.path().extension() == ".hdf") return e.path().string();
    return {};
}

const std::string invert_ds =
    "/Results/Unsteady/Output/Output Blocks/Sediment/Sediment Time Series/Cross Sections/Invert Elevation";

// The transport capacity of the reach (tons/day of class 9): the first increment's capacity at
// the head section of a clear-water run, before the bed has changed.
double capacity_of_the_reach() {
    test::TempDir dir;
    const test::validation::RunResult r = test::validation::run_plan_in(dir, one_reach(0.0, 24.0, 24.0));
    EXPECT_EQ(r.status, 0) << test::validation::tail_of(r.text);
    return mod_sed::sed_xs_a(1).mass_capacity_cum_a(9);  // one day
}

// Fed at capacity (the capacity of the clear-water run's first day, uniform along the uniform
// reach), over 4 days in increments of 12 h. Truth: no aggradation, no scour. Norm: the
// largest |ground change| of all sections over the run (invert results), below 1 % of the
// head section's clear-water scour in the same run time, and the whole reach's bed change
// below 1 % of the load.
TEST(SedValidation, ReachFedAtCapacityStaysAtEquilibrium) {
    const double cap = capacity_of_the_reach();
    ASSERT_GT(cap, 1.0);
    const double hours = 96.0;
    test::TempDir dir, clear;
    const test::validation::RunResult r = test::validation::run_plan_in(dir, one_reach(cap, hours, 12.0));
    ASSERT_EQ(r.status, 0) << test::validation::tail_of(r.text);
    double bed = 0.0;
    for (int k = 1; k <= num_xs; ++k) bed += mod_sed::sed_xs_a(k).mass_bed_change_cum_a(9);
    const double in = mod_sed::sed_xs_a(1).mass_in_cum_a(9);
    EXPECT_REL(in, cap * hours / 24.0, 1e-4);
    const std::vector<float> inv = read_floats(result_file(dir), invert_ds);
    ASSERT_EQ(inv.size(), 9u * num_xs);
    double dz_max = 0.0;
    for (int k = 0; k < num_xs; ++k) dz_max = std::max(dz_max, std::abs(double(inv[8 * num_xs + k]) - inv[k]));

    const test::validation::RunResult rc = test::validation::run_plan_in(clear, one_reach(0.0, hours, 12.0));
    ASSERT_EQ(rc.status, 0) << test::validation::tail_of(rc.text);
    const std::vector<float> invc = read_floats(result_file(clear), invert_ds);
    ASSERT_EQ(invc.size(), 9u * num_xs);
    const double scour = double(invc[0]) - invc[8 * num_xs];
    std::printf("capacity %.4f tons/day; at capacity: bed change %.4g tons of %.4f in, max |dz| %.3g ft; "
                "clear water: head scour %.4f ft\n",
                cap, bed, in, dz_max, scour);
    ASSERT_GT(scour, 0.01);
    EXPECT_LT(dz_max, 0.01 * scour);
    EXPECT_LT(std::abs(bed), 0.01 * in);
}

// Clear water, 20 days in increments of 2 days. Truth: the head scours first and the front
// moves downstream. Norm: at every output time the head section has scoured most; the scour
// front (the furthest section whose ground has fallen by more than 1e-3 ft) never moves
// upstream and has passed the head section by the end; the ground of the first three
// sections never rises, the first two have fallen by the end; the bed change per unit
// length (mass account) is most negative at the head and rises over the first four
// sections (further down the drift of the reach at capacity is below 1e-4 tons/ft), and is
// already negative at the third section.
TEST(SedValidation, ClearWaterScourFrontMovesDownstream) {
    const int days = 20, rows = days / 2;
    test::TempDir dir;
    const test::validation::RunResult r = test::validation::run_plan_in(dir, one_reach(0.0, 24.0 * days, 48.0));
    ASSERT_EQ(r.status, 0) << test::validation::tail_of(r.text);
    const std::vector<float> inv = read_floats(result_file(dir), invert_ds);
    ASSERT_EQ(inv.size(), std::size_t(rows + 1) * num_xs);
    const auto dz = [&](int row, int k) { return double(inv[row * num_xs + k]) - inv[k]; };
    int front = -1, first_moved = 0;
    for (int row = 1; row <= rows; ++row) {
        SCOPED_TRACE(row);
        int f = -1;
        for (int k = 0; k < num_xs; ++k) {
            if (dz(row, k) < -1e-3) f = k;
            EXPECT_LE(dz(row, 0), dz(row, k) + 1e-6);  // the head has scoured most
        }
        std::printf("day %2d: dz of the first sections %.4f %.4f %.4f %.4f ft; front at section %d\n", 2 * row,
                    dz(row, 0), dz(row, 1), dz(row, 2), dz(row, 3), f + 1);
        EXPECT_GE(f, front);
        if (f > 0 && first_moved == 0) first_moved = row;
        front = f;
        for (int k = 0; k < 3; ++k) EXPECT_LE(dz(row, k), dz(row - 1, k) + 1e-6);
    }
    // The ground moves once the pending mass of a section is large enough, so the front
    // advances in steps: by the end it has passed the head section.
    EXPECT_GE(front, 1);
    EXPECT_GT(first_moved, 0);
    for (int k = 0; k < 2; ++k) EXPECT_LT(dz(rows, k), -1e-3);
    // The mass account: the scour is deepest at the head and fades downstream; the front of
    // the eroded mass has passed the second section.
    std::printf("bed change by section (tons):");
    for (int k = 1; k <= num_xs; ++k) std::printf(" %.3f", mod_sed::sed_xs_a(k).mass_bed_change_cum_a(9));
    std::printf("\n");
    for (int k = 1; k < 4; ++k)
        EXPECT_LE(mod_sed::sed_xs_a(k).mass_bed_change_cum_a(9) / (k == 1 ? 500.0 : 1000.0),
                  mod_sed::sed_xs_a(k + 1).mass_bed_change_cum_a(9) / (k + 1 == num_xs ? 500.0 : 1000.0) + 1e-6);
    EXPECT_LT(mod_sed::sed_xs_a(3).mass_bed_change_cum_a(9), 0.0f);
}

// ---- 3. Aggradation wave -------------------------------------------------------------------
// 10 times the capacity at the head for 2 days, increments of 12 h. Truth: the head section
// aggrades first (at the first output time it has risen most); the deposit's volume, the sum
// over the sections of ground change (invert results) times plan area (30 ft x half the
// lengths to the neighbours), equals (load excess in - excess out) / unit weight, the
// excess being over the capacity C of the reach: (in - C T) - (out - C T). Norm: relative
// error of the volume below 1 %.
TEST(SedValidation, OverloadAggradesTheHeadFirstAndTheDepositMatchesTheExcess) {
    const double cap = capacity_of_the_reach();
    ASSERT_GT(cap, 1.0);
    const double hours = 48.0, load = 10.0 * cap, days = hours / 24.0;
    test::TempDir dir;
    const test::validation::RunResult r = test::validation::run_plan_in(dir, one_reach(load, hours, 12.0));
    ASSERT_EQ(r.status, 0) << test::validation::tail_of(r.text);
    const std::vector<float> inv = read_floats(result_file(dir), invert_ds);
    ASSERT_EQ(inv.size(), 5u * num_xs);
    for (int k = 1; k < num_xs; ++k) EXPECT_GT(inv[num_xs] - inv[0], inv[num_xs + k] - inv[k]);
    EXPECT_GT(inv[num_xs] - inv[0], 0.0);
    const double in = mod_sed::sed_xs_a(1).mass_in_cum_a(9), out = mod_sed::sed_xs_a(num_xs).mass_out_cum_a(9);
    EXPECT_REL(in, load * days, 1e-4);
    const double excess = (in - cap * days) - (out - cap * days);
    double volume = 0.0;
    for (int k = 0; k < num_xs; ++k) {
        const double half_lengths = (k == 0 || k == num_xs - 1) ? 500.0 : 1000.0;
        volume += (double(inv[4 * num_xs + k]) - inv[k]) * 30.0 * half_lengths;
    }
    const double truth = excess / mod_sed::unit_weight_tons_a(9);
    std::printf("deposit %.3f ft3, excess / unit weight %.3f ft3, relative error %.3g\n", volume, truth,
                std::abs(volume - truth) / truth);
    EXPECT_REL(volume, truth, 0.01);
}

// ---- 4. A flow split to two reaches conserves each class ---------------------------------
// Main/Up (3 sections, 100 cfs) splits at J into Main/Down (3) and Side/S (3), two classes,
// 300 tons/day at the head, 48 h in increments of 12 h. Truth, per class: what Up releases
// enters Down and S together; loads in = out at both outlets + bed change of all sections.
// Norms: the split within 1e-5 of the released mass; the balance as in case 1.
TEST(SedValidation, FlowSplitToTwoReachesConservesEachClass) {
    const double hours = 48.0;
    json sed{{"transport_function", "Engelund-Hansen"},
             {"cross_sections", sections({{"Main", "Up", 3}, {"Main", "Down", 3}, {"Side", "S", 3}}, true)},
             {"loads", {rating_load("Main", "Up", "3000", 300.0, 0.6)}},
             {"profiles", {{{"duration", hours}, {"increment", 12}}}}};
    json d{{"rivers",
            {{{"name", "Main"},
              {"reaches", {test::networks::reach("Up", 112, 3, steady(100, hours), junc("J"), 100),
                           test::networks::reach("Down", 110, 3, junc("J"), normal_bc(), 50)}}},
             {{"name", "Side"}, {"reaches", {test::networks::reach("S", 110, 3, junc("J"), normal_bc(), 50)}}}}},
           {"junctions", {{{"name", "J"}}}},
           {"simulation", {{"start", "01MAR2001,0000"}, {"end", end_of(hours)}, {"interval", "1HOUR"}}},
           {"sediment", sed}};
    test::TempDir dir;
    const test::validation::RunResult r = test::validation::run_plan_in(dir, d);
    ASSERT_EQ(r.status, 0) << test::validation::tail_of(r.text);
    auto by = sections_by_reach();
    ASSERT_EQ(by["Up"].size(), 3u);
    ASSERT_EQ(by["Down"].size(), 3u);
    ASSERT_EQ(by["S"].size(), 3u);
    for (int k : {9, 10}) {
        SCOPED_TRACE(k);
        const double released = out_of(by["Up"].back(), k);
        const double to_down = in_of(by["Down"].front(), k), to_side = in_of(by["S"].front(), k);
        std::printf("class %d: Up releases %.4f, Down receives %.4f, Side %.4f\n", k, released, to_down, to_side);
        EXPECT_GT(to_down, 0.0);
        EXPECT_GT(to_side, 0.0);
        EXPECT_ABS(to_down + to_side, released, 1e-5 * (1.0 + released));
        const double in = in_of(by["Up"].front(), k);
        const double out = out_of(by["Down"].back(), k) + out_of(by["S"].back(), k);
        double bed = 0.0;
        for (const auto& [name, v] : by)
            for (const sed_xs* x : v) bed += bed_of(x, k);
        const double err = std::abs(in - out - bed) / std::max(in, out) / (9.0 * 4.0);
        std::printf("class %d: in %.4f out %.4f bed %.4f  relative error per section-increment %.3g\n", k, in, out, bed,
                    err);
        EXPECT_LT(err, 1e-5);
    }
}

// ---- Bad input: the run stops with a message or goes on with finite results ----------------
// Variants of the clear-water reach (2 days, increments of 12 h) with one bad section record.
// Truth: either the builder refuses the description, or the run ends with a non-zero status
// and message lines, or it completes and every bed mass of every section and every invert
// result is finite (no NaN, no infinity); never a crash.
TEST(SedValidation, BadSectionRecordsStopOrStayFinite) {
    namespace pb = ::wep::planbuilder;
    struct Case {
        const char* what;
        std::function<void(json&)> change;
    };
    const std::vector<Case> cases = {
        {"a section with no bed classes (a blank gradation)",
         [](json& d) {
             json blank = json::array();
             for (int k = 0; k < 20; ++k) blank.push_back(nullptr);
             d["sediment"]["cross_sections"][2]["base_gradation"] = blank;
         }},
        {"a section with no sediment record", [](json& d) { d["sediment"]["cross_sections"].erase(2); }},
        {"a one-section segment",
         [](json& d) {
             json& xs = d["sediment"]["cross_sections"];
             xs = json::array({xs[0]});
         }},
        {"a zero bed area (no depth of movable bed)",
         [](json& d) { d["sediment"]["cross_sections"][2]["bottom"] = {{"max_depth", 0}}; }},
        {"movable limits outside the section",
         [](json& d) { d["sediment"]["cross_sections"][2]["movable_limits"] = {{40, 50}}; }},
        {"movable limits of zero width",
         [](json& d) { d["sediment"]["cross_sections"][2]["movable_limits"] = {{10, 10}}; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        json d = one_reach(0.0, 48.0, 12.0);
        c.change(d);
        test::TempDir dir;
        pb::PlanFileNames files;
        try {
            files = pb::build_plan(pb::parse_description(d), dir.path().string());
        } catch (const std::exception& e) {
            std::printf("%s: the builder refuses it: %s\n", c.what, e.what());
            continue;
        }
        const test::validation::RunResult r = test::validation::run_built_plan(dir, files, true);
        std::printf("%s: status %d\n%s\n", c.what, r.status, test::validation::tail_of(r.text).c_str());
        if (r.status != 0) {
            EXPECT_FALSE(r.text.empty());
            continue;
        }
        for (int k = 1; k <= mod_sed::sed_xs_a.ubound(); ++k)
            for (int j = 1; j <= 21; ++j) {
                EXPECT_TRUE(std::isfinite(mod_sed::sed_xs_a(k).mass_bed_change_cum_a(j))) << k << " " << j;
                EXPECT_TRUE(std::isfinite(mod_sed::sed_xs_a(k).mass_out_cum_a(j))) << k << " " << j;
            }
        for (float z : read_floats(result_file(dir), invert_ds)) EXPECT_TRUE(std::isfinite(z));
    }
}

}  // namespace
}  // namespace wep
