// End to end: quasi-unsteady sediment runs with one grain class, written by the plan
// builder and run by the engine. In one reach the bed aggrades under an overloaded inflow
// and scours under clear water; over the whole run the mass entering the reach equals the
// mass leaving it plus the change of the bed; results are read back from the HDF5 file and
// the outflow from the store file. One step through a junction (and a bridge) keeps the
// network's mass.
#include <gtest/gtest.h>

#include <hdf5.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <tuple>
#include <vector>

#include "../qvx/store_test_read.h"
#include "core/text.h"
#include "state/mod_sed.h"
#include "state/mod_sed_loads.h"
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

constexpr int num_xs = 6;
constexpr double flow = 50.0;   // cfs, steady
constexpr double hours = 48.0;  // the run: one profile of 48 h in increments of 12 h

// One class (class 9, 0.25 to 0.5 mm): percent finer 0 below it, 100 from it on.
json one_class() {
    json r = json::array();
    for (int k = 1; k <= 20; ++k) r.push_back(k < 9 ? 0.0 : 100.0);
    return r;
}

// The plan: 6 rectangles 30 ft wide, 1000 ft apart, slope 0.0005; the upstream section
// receives `load` tons/day of class 9 at every flow (a rating table flat in the load).
json plan(double load, const std::string& sorting = "") {
    json xs = json::array();
    for (int i = 0; i < num_xs; ++i)
        xs.push_back(json{{"river", "Creek"},
                          {"reach", "Main"},
                          {"station", std::to_string(1000 * (num_xs - i))},
                          {"bottom", {{"max_depth", 3}}},
                          {"base_gradation", one_class()}});
    json row_lo = json::array({1.0, load}), row_hi = json::array({1000.0, load});
    for (int k = 1; k <= 20; ++k) {
        row_lo.push_back(k == 9 ? 1.0 : 0.0);
        row_hi.push_back(k == 9 ? 1.0 : 0.0);
    }
    json loads = json::array({json{{"kind", "RC"},
                                   {"river", "Creek"},
                                   {"reach", "Main"},
                                   {"station", std::to_string(1000 * num_xs)},
                                   {"table", {row_lo, row_hi}}}});
    json sed{{"transport_function", "Engelund-Hansen"},
             {"cross_sections", xs},
             {"loads", loads},
             {"profiles", {{{"duration", hours}, {"increment", 12}}}}};
    if (!sorting.empty()) sed["sorting_method"] = sorting;
    json up{{"type", "flow_hydrograph"}, {"series", {{0, flow}, {48, flow}}}};
    return json{{"rivers", {test::networks::river("Creek", {test::networks::reach("Main", 100, num_xs, up, normal_bc(), flow)})}},
                {"simulation", {{"start", "01MAR2001,0000"}, {"end", "03MAR2001,0000"}, {"interval", "1HOUR"}}},
                {"sediment", sed}};
}


const std::string block = "/Results/Unsteady/Output/Output Blocks/";
const std::string se_group = block + "Sediment SE/Sediment Time Series/Cross Section SE/";
const std::string invert_ds = block + "Sediment/Sediment Time Series/Cross Sections/Invert Elevation";
const std::string time_ds = block + "Sediment/Sediment Time Series/Time";

std::string result_file(const test::TempDir& dir) {
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        if (e.path().extension() == ".hdf") return e.path().string();
    return {};
}

// The lowest ground of each section in a "Station Elevation (stamp) values" dataset (4
// points a section: the rectangle's two walls and its bed).
std::vector<float> lowest_ground(const std::string& file, const std::string& stamp) {
    const std::vector<float> v = read_floats(file, se_group + "Station Elevation (" + stamp + ") values");
    std::vector<float> low(num_xs, 1e30f);
    for (std::size_t p = 0; p < v.size() / 2; ++p) {
        const std::size_t s = p / 4;
        if (s < low.size()) low[s] = std::min(low[s], v[2 * p + 1]);
    }
    return low;
}

struct run_outcome {
    test::validation::RunResult run;
    std::string file;
    double in = 0, out = 0, bed = 0;  // class 9 over the run (tons)
};

run_outcome run_with_load(const test::TempDir& dir, double load, const std::string& sorting = "") {
    run_outcome r;
    r.run = test::validation::run_plan_in(dir, plan(load, sorting));
    r.file = result_file(dir);
    const auto& xs = mod_sed::sed_xs_a;
    r.in = xs(1).mass_in_cum_a(9);
    r.out = xs(num_xs).mass_out_cum_a(9);
    for (int k = 1; k <= num_xs; ++k) r.bed += xs(k).mass_bed_change_cum_a(9);
    return r;
}

// Overloaded inflow: 300 tons/day for 2 days into a bed that carries about 9 tons/day.
// Truth: the load times the duration enters; whole-run balance in = out + bed change
// within 0.1 % of the inflow; each section's ground rises by its bed change over (unit
// weight x plan area), the plan area 30 ft times half the lengths to its neighbours
// (closed form of the rectangle), within 0.002 ft; the results read back from the file.
TEST(SedRunPlan, OverloadedInflowAggradesAndConservesMass) {
    test::TempDir dir;
    const run_outcome r = run_with_load(dir, 300.0);
    ASSERT_EQ(r.run.status, 0) << test::validation::tail_of(r.run.text);
    EXPECT_REL(r.in, 300.0 * hours / 24.0, 1e-4);
    EXPECT_ABS(r.out + r.bed, r.in, 1e-3 * r.in);
    EXPECT_GT(r.bed, 0.5 * r.in);  // most of the overload stays in the reach
    ASSERT_FALSE(r.file.empty());
    // One output time at the start and one per increment: 0, 12, 24, 36, 48 h.
    const std::vector<float> t = read_floats(r.file, time_ds);
    ASSERT_EQ(t.size(), 5u);
    EXPECT_ABS(t.back(), hours / 24.0, 1e-6);
    const std::vector<float> low0 = lowest_ground(r.file, "01MAR2001 00:00:00");
    const std::vector<float> low1 = lowest_ground(r.file, "03MAR2001 00:00:00");
    const std::vector<float> inv = read_floats(r.file, invert_ds);
    ASSERT_EQ(inv.size(), 5u * num_xs);
    const float uw = mod_sed::unit_weight_tons_a(9);
    for (int k = 1; k <= num_xs; ++k) {
        SCOPED_TRACE(k);
        const double half_lengths = (k == 1 || k == num_xs) ? 500.0 : 1000.0;
        const double dz = mod_sed::sed_xs_a(k).mass_bed_change_cum_a(9) / (uw * 30.0 * half_lengths);
        EXPECT_ABS(low0[k - 1], 100.0 - 0.5 * (k - 1), 1e-4);
        EXPECT_ABS(low1[k - 1] - low0[k - 1], dz, 2e-3);
        // The invert results: the start and the end of the run.
        EXPECT_ABS(inv[k - 1], low0[k - 1], 1e-4);
        EXPECT_ABS(inv[4 * num_xs + k - 1], low1[k - 1], 1e-4);
    }
    EXPECT_GT(low1[0] - low0[0], 0.5);  // the head of the reach aggrades
    // The invert rises at every output time at the head of the reach.
    for (int row = 1; row < 5; ++row) EXPECT_GT(inv[row * num_xs], inv[(row - 1) * num_xs]);
}

// The names of the links of an HDF5 group, in name order (empty when the group is not there).
std::vector<std::string> links_of(const std::string& file, const std::string& group) {
    std::vector<std::string> names;
    const hid_t f = H5Fopen(file.c_str(), H5F_ACC_RDONLY, H5P_DEFAULT);
    if (f < 0) return names;
    if (H5Lexists(f, group.c_str(), H5P_DEFAULT) > 0) {
        const hid_t g = H5Gopen2(f, group.c_str(), H5P_DEFAULT);
        H5Literate(
            g, H5_INDEX_NAME, H5_ITER_INC, nullptr,
            [](hid_t, const char* name, const H5L_info_t*, void* out) -> herr_t {
                static_cast<std::vector<std::string>*>(out)->push_back(name);
                return 0;
            },
            &names);
        H5Gclose(g);
    }
    H5Fclose(f);
    return names;
}

// The station-elevation output is a block of its own, "Sediment SE", beside the sediment
// block under "Output Blocks" (truth: the sediment output set-up makes it a copy of the
// sediment block that follows it, and each block holds its sediment groups under its own
// group): the sediment block's "Sediment Time Series" holds the result datasets and no
// station-elevation group, and the "Sediment SE" block's the station-elevation group and
// no result datasets.
TEST(SedRunPlan, StationElevationBlockLiesBesideTheSedimentBlock) {
    test::TempDir dir;
    const run_outcome r = run_with_load(dir, 30.0);
    ASSERT_EQ(r.run.status, 0) << test::validation::tail_of(r.run.text);
    using names = std::vector<std::string>;
    const std::string sed_ts = block + "Sediment/Sediment Time Series";
    const std::string se_ts = block + "Sediment SE/Sediment Time Series";
    EXPECT_EQ(links_of(r.file, block), (names{"Base Output", "Computation Block", "QVX Hydrograph Output",
                                              "QVX Profile Output", "Sediment", "Sediment SE"}));
    EXPECT_EQ(links_of(r.file, sed_ts), (names{"Cross Sections", "Time", "Time Date Stamp", "Time Date Stamp (ms)"}));
    EXPECT_EQ(links_of(r.file, se_ts), (names{"Cross Section SE", "Time", "Time Date Stamp", "Time Date Stamp (ms)"}));
    EXPECT_TRUE(links_of(r.file, block + "Sediment/Sediment SE").empty());
}

// Store output at the last section: the run books the outflow of every increment and
// writes the store file of the run beside its other files at the end.
TEST(SedRunPlan, StoreOutputAtTheOutletIsWritten) {
    test::TempDir dir;
    json d = plan(300.0);
    d["sediment"]["output"] = {{"store_locations", {{{"river", "Creek"}, {"reach", "Main"}, {"station", "1000"}}}}};
    const test::validation::RunResult r = test::validation::run_plan_in(dir, d);
    ASSERT_EQ(r.status, 0) << test::validation::tail_of(r.text);
    EXPECT_TRUE(mod_sed::sed_qvx_out_con.is_qvx_out);
    std::vector<std::string> stores;
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        if (e.path().filename().string().find(".sed.qvx") != std::string::npos) stores.push_back(e.path().string());
    ASSERT_EQ(stores.size(), 1u);
    // The series of class 9 holds the running total of the outflow: its last value is the
    // outlet's outflow over the run (truth: the mass account of the section).
    const auto img = test::storeread::load(stores[0]);
    std::string p9;
    for (const std::string& p : test::storeread::pathnames(img))
        if (p.find("/SED-09-") != std::string::npos) p9 = p;
    ASSERT_FALSE(p9.empty());
    const qvxdecode::series::IrBlock b = qvxdecode::series::ir_block(img, p9);
    ASSERT_TRUE(b.found);
    ASSERT_FALSE(b.points.empty());
    EXPECT_REL(b.points.back().value, mod_sed::sed_xs_a(num_xs).mass_out_cum_a(9), 1e-4);
    EXPECT_EQ(test::storeread::trim(b.units), "tons");
}

// Clear water: nothing enters, the bed at the head of the reach scours and the reach
// exports what it loses. Truth: balance 0 = out + bed change within 0.1 % of the outflow;
// the ground of the first section falls by its bed change over (unit weight x plan area).
TEST(SedRunPlan, ClearWaterScoursAndConservesMass) {
    test::TempDir dir;
    const run_outcome r = run_with_load(dir, 0.0);
    ASSERT_EQ(r.run.status, 0) << test::validation::tail_of(r.run.text);
    EXPECT_EQ(r.in, 0.0);
    EXPECT_GT(r.out, 1.0);
    EXPECT_ABS(r.out + r.bed, 0.0, 1e-3 * r.out);
    const double bed1 = mod_sed::sed_xs_a(1).mass_bed_change_cum_a(9);
    EXPECT_LT(bed1, 0.0);
    const std::vector<float> low0 = lowest_ground(r.file, "01MAR2001 00:00:00");
    const std::vector<float> low1 = lowest_ground(r.file, "03MAR2001 00:00:00");
    const double dz = bed1 / (mod_sed::unit_weight_tons_a(9) * 30.0 * 500.0);
    EXPECT_LT(low1[0], low0[0]);
    EXPECT_ABS(low1[0] - low0[0], dz, 2e-3);
}

// The same reach sorted by the active-layer method, under the overload and in clear water.
// Truth: in = out + bed change within 0.1 % of the larger of in and out (the active layer's
// mass tolerance is far below that); the overload aggrades, clear water scours.
TEST(SedRunPlan, ActiveLayerSortingConservesMass) {
    for (const double load : {300.0, 0.0}) {
        SCOPED_TRACE(load);
        test::TempDir dir;
        const run_outcome r = run_with_load(dir, load, "Active Layer");
        ASSERT_EQ(r.run.status, 0) << test::validation::tail_of(r.run.text);
        ASSERT_TRUE(mod_sed::sed_con.is_active_layer);
        EXPECT_REL(r.in, load * hours / 24.0, 1e-4);
        EXPECT_ABS(r.out + r.bed, r.in, 1e-3 * std::max(r.in, r.out));
        if (load > 0.0) {
            EXPECT_GT(r.bed, 0.5 * r.in);
        }
        else EXPECT_LT(r.bed, 0.0);
    }
}

// A flat rating-table load of class 9 at the first section of a reach.
json head_load(const std::string& river_name, const std::string& reach_name, const std::string& station, double load) {
    json lo = json::array({1.0, load}), hi = json::array({1000.0, load});
    for (int k = 1; k <= 20; ++k) {
        lo.push_back(k == 9 ? 1.0 : 0.0);
        hi.push_back(k == 9 ? 1.0 : 0.0);
    }
    return json{{"kind", "RC"}, {"river", river_name}, {"reach", reach_name}, {"station", station}, {"table", {lo, hi}}};
}

// Two reaches of one river and a tributary meeting at a junction, loads at both heads
// (300 and 100 tons/day), one step of 24 h. The plan lists the tributary after the reach
// below the junction, so its files do too. Truth: the loads times the step enter; they
// leave at the outlet or stay in the bed of the eight sections; what the two reaches above
// the junction pass on is what the reach below it receives (one class, and the total).
void one_step_through_a_junction(bool with_bridge) {
    using test::networks::junc;
    using test::networks::reach;
    json xs = json::array();
    for (const auto& [rv, rc, n] : std::vector<std::tuple<std::string, std::string, int>>{
             {"Main", "Up", 3}, {"Main", "Down", 3}, {"Trib", "T", 2}})
        for (int i = 0; i < n; ++i)
            xs.push_back(json{{"river", rv},
                              {"reach", rc},
                              {"station", std::to_string(1000 * (n - i))},
                              {"bottom", {{"max_depth", 3}}},
                              {"base_gradation", one_class()}});
    json sed{{"transport_function", "Engelund-Hansen"},
             {"cross_sections", xs},
             {"loads", {head_load("Main", "Up", "3000", 300.0), head_load("Trib", "T", "2000", 100.0)}},
             {"profiles", {{{"duration", 24}, {"increment", 24}}}}};
    const auto steady = [](double q) { return json{{"type", "flow_hydrograph"}, {"series", {{0, q}, {48, q}}}}; };
    json d{{"rivers",
            {{{"name", "Main"},
              {"reaches", {reach("Up", 112, 3, steady(50), junc("J"), 50), reach("Down", 110, 3, junc("J"), normal_bc(), 100)}}},
             {{"name", "Trib"}, {"reaches", {reach("T", 112, 2, steady(50), junc("J"), 50)}}}}},
           {"junctions", {{{"name", "J"}}}},
           {"simulation", {{"start", "01MAR2001,0000"}, {"end", "02MAR2001,0000"}, {"interval", "1HOUR"}}},
           {"sediment", sed}};
    if (with_bridge)
        d["structures"] = {{{"type", "bridge"}, {"name", "Road"}, {"river", "Main"}, {"reach", "Down"},
                            {"station", "2500"}, {"weir", {{"coefficient", 2.6}, {"crest", {{0, 118}, {30, 118}}}}},
                            {"low_chord", {{0, 116}, {30, 116}}}, {"bridge_width", 20}}};
    test::TempDir dir;
    const test::validation::RunResult r = test::validation::run_plan_in(dir, d);
    ASSERT_EQ(r.status, 0) << test::validation::tail_of(r.text);
    // The sediment sections by reach, in node order.
    std::map<std::string, std::vector<const sed_xs*>> by_reach;
    int num_internal = 0;
    for (int k = 1; k <= mod_sed::sed_xs_a.ubound(); ++k) {
        const sed_xs& x = mod_sed::sed_xs_a(k);
        if (x.node < 1) continue;
        if (mod_data::node_a(x.node).node_type == 3) {
            // A bridge's internal sections are passed over: the sections beside the bridge
            // carry its length in their control volumes.
            ++num_internal;
            EXPECT_EQ(x.mass_in_cum_a(21), 0.0f);
            EXPECT_EQ(x.mass_bed_change_cum_a(9), 0.0f);
            continue;
        }
        by_reach[rtrim(mod_data::node_a(x.node).reach_name)].push_back(&x);
    }
    ASSERT_EQ(by_reach["Up"].size(), 3u);
    ASSERT_EQ(by_reach["T"].size(), 2u);
    ASSERT_EQ(by_reach["Down"].size(), 3u);
    EXPECT_EQ(num_internal, with_bridge ? 2 : 0);
    for (auto& [name, v] : by_reach)
        std::sort(v.begin(), v.end(), [](const sed_xs* a, const sed_xs* b) { return a->node < b->node; });
    for (int k : {9, 21}) {
        SCOPED_TRACE(k);
        const auto in = [k](const sed_xs* x) { return static_cast<double>(x->mass_in_cum_a(k)); };
        const auto out = [k](const sed_xs* x) { return static_cast<double>(x->mass_out_cum_a(k)); };
        double bed = 0.0;
        for (const auto& [name, v] : by_reach)
            for (const sed_xs* x : v) bed += x->mass_bed_change_cum_a(k);
        if (k == 9) {
            EXPECT_REL(in(by_reach["Up"].front()), 300.0, 1e-4);
            EXPECT_REL(in(by_reach["T"].front()), 100.0, 1e-4);
            // The network: 400 tons entered, the outlet and the beds hold them.
            EXPECT_ABS(out(by_reach["Down"].back()) + bed, 400.0, 0.4);
        }
        // The junction passes on what arrives.
        EXPECT_ABS(in(by_reach["Down"].front()), out(by_reach["Up"].back()) + out(by_reach["T"].back()),
                   1e-4 * (1.0 + in(by_reach["Down"].front())));
        // Along each reach a section receives what the one above releases.
        for (const auto& [name, v] : by_reach)
            for (std::size_t i = 1; i < v.size(); ++i) EXPECT_ABS(in(v[i]), out(v[i - 1]), 1e-4 * (1.0 + in(v[i])));
    }
}

TEST(SedRunPlan, OneStepThroughAJunctionConservesMass) { one_step_through_a_junction(false); }

// The same with a bridge in the reach below the junction: its internal sections take part
// in the chain of sections.
TEST(SedRunPlan, OneStepThroughAJunctionAndABridgeConservesMass) { one_step_through_a_junction(true); }

}  // namespace
}  // namespace wep
