// End to end: a quasi-unsteady sediment run of one reach with one dredging event, written by
// the plan builder and run by the engine, beside the same run without the event. The event
// cuts the third of six rectangles flat to an elevation in the run's one increment; the
// twin run gives the ground the cut starts from. Truth: the closed-form volume of the cut
// (depth x width x the control volume's length), its mass by the unit weight of the one
// class, booked at the section and in the running totals below it in the reach (not above);
// the section's ground change agrees with its bed change (the dredged mass included); the
// reach's mass balance; the ground read back from the HDF5 file; a reintroduced share
// re-enters the flow below.
#include <gtest/gtest.h>

#include <hdf5.h>

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "state/mod_sed.h"
#include "state/mod_sed_loads.h"
#include "state/mod_data.h"
#include "state/mod_hdf_output.h"
#include "state/mod_hdf_sed.h"
#include "state/topology.h"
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
constexpr int cut_xs = 3;          // the dredged section (station 4000, bed at 99 ft)
constexpr double cut_el = 98.0;    // the cut elevation (ft)
constexpr double width = 30.0;     // rectangle width (ft)
constexpr double cv_length = 1000.0;  // half the lengths to both neighbours (ft)

json one_class() {
    json r = json::array();
    for (int k = 1; k <= 20; ++k) r.push_back(k < 9 ? 0.0 : 100.0);
    return r;
}

// Six rectangles 30 ft wide, 1000 ft apart, slope 0.0005, 50 cfs; 300 tons/day of class 9
// enter at the head; increments of 12 h. `dredging`: the plan's events.
json plan(const json& dredging, int increments = 1) {
    const double hours = 12.0 * increments;
    json xs = json::array();
    for (int i = 0; i < num_xs; ++i)
        xs.push_back(json{{"river", "Creek"},
                          {"reach", "Main"},
                          {"station", std::to_string(1000 * (num_xs - i))},
                          {"bottom", {{"max_depth", 3}}},
                          {"base_gradation", one_class()}});
    json lo = json::array({1.0, 300.0}), hi = json::array({1000.0, 300.0});
    for (int k = 1; k <= 20; ++k) {
        lo.push_back(k == 9 ? 1.0 : 0.0);
        hi.push_back(k == 9 ? 1.0 : 0.0);
    }
    json sed{{"transport_function", "Engelund-Hansen"},
             {"cross_sections", xs},
             {"loads", json::array({json{{"kind", "RC"},
                                         {"river", "Creek"},
                                         {"reach", "Main"},
                                         {"station", std::to_string(1000 * num_xs)},
                                         {"table", {lo, hi}}}})},
             {"profiles", {{{"duration", hours}, {"increment", 12}}}},
             {"output", {{"log_level", 3}}}};  // level 3 switches on "Dredged Cum"
    if (!dredging.is_null()) sed["dredging"] = dredging;
    json up{{"type", "flow_hydrograph"}, {"series", {{0, 50.0}, {hours, 50.0}}}};
    return json{{"rivers", {test::networks::river("Creek", {test::networks::reach("Main", 100, num_xs, up, normal_bc(), 50.0)})}},
                {"simulation", {{"start", "01MAR2001,0000"}, {"end", increments == 1 ? "01MAR2001,1200" : "02MAR2001,0000"}, {"interval", "1HOUR"}}},
                {"sediment", sed}};
}

// One event at the run's start cutting section 3 (stations beyond both walls, narrowed to
// the section) flat to cut_el.
json cut_event(const json& reintroduce = json()) {
    json e{{"start", "01MAR2001,0000"},
           {"method", 0},
           {"sections", {{{"river", "Creek"}, {"reach", "Main"}, {"station", "4000"}, {"x", -50}, {"y", 80},
                          {"target", cut_el}}}}};
    if (!reintroduce.is_null()) e["reintroduce"] = reintroduce;
    return json::array({e});
}


// The lowest ground of each section at an output time, from the station-elevation results.
std::vector<float> lowest_ground(const test::TempDir& dir, const std::string& stamp) {
    std::string file;
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        if (e.path().extension() == ".hdf") file = e.path().string();
    const std::vector<float> v = read_floats(
        file, "/Results/Unsteady/Output/Output Blocks/Sediment SE/Sediment Time Series/Cross Section SE/"
              "Station Elevation (" + stamp + ") values");
    std::vector<float> low(num_xs, 1e30f);
    for (std::size_t p = 0; p < v.size() / 2; ++p)
        if (p / 4 < low.size()) low[p / 4] = std::min(low[p / 4], v[2 * p + 1]);
    return low;
}

struct outcome {
    int status = -1;
    std::string text;
    std::vector<float> low0, low1, low2;    // lowest ground at 0 h, 12 h and 24 h (ft)
    std::vector<double> bed, long_cum;      // class 9 per section (tons)
    double in = 0, out = 0, dredge = 0, dredge_cum = 0, dredge_buf = 0, dredge_cum_buf = 0;
    std::vector<float> dredged_cum;  // "Dredged Cum" of the result file, [time][section] (tons)
    // "Mass Bed Change Cum", "Long. Cum Mass Change", "Invert Elevation", "Invert Change" of
    // the result file, [time][section]
    std::vector<float> bed_cum_file, long_cum_file, invert_file, invert_change_file;
    long cut_column = -1;            // the dredged section's column in it
};

outcome run(const json& dredging, int increments = 1) {
    test::TempDir dir;
    const test::validation::RunResult r = test::validation::run_plan_in(dir, plan(dredging, increments));
    outcome o;
    o.status = r.status;
    o.text = test::validation::tail_of(r.text);
    if (o.status != 0) return o;
    const auto& xs = mod_sed::sed_xs_a;
    for (int k = 1; k <= num_xs; ++k) {
        o.bed.push_back(xs(k).mass_bed_change_cum_a(9));
        o.long_cum.push_back(xs(k).long_cum_mass_change_a(9));
    }
    o.in = xs(1).mass_in_cum_a(9);
    o.out = xs(num_xs).mass_out_cum_a(9);
    o.dredge = xs(cut_xs).dredge;
    o.dredge_cum = xs(cut_xs).dredge_cum;
    const int32_t node = xs(cut_xs).node;
    if (node >= 1 && node <= mod_ibc::node2ics.ubound()) {
        const long i = mod_ibc::node2ics(node);
        if (i >= 1 && i <= mod_hdf_output::hdf_sed_dredge_a.ubound()) {
            o.dredge_buf = mod_hdf_output::hdf_sed_dredge_a(i);
            o.dredge_cum_buf = mod_hdf_output::hdf_sed_dredge_cum_a(i);
            o.cut_column = i - 1;
        }
    }
    const std::string group = "/Results/Unsteady/Output/Output Blocks/Sediment/Sediment Time Series/Cross Sections/";
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        if (e.path().extension() == ".hdf") {
            o.dredged_cum = read_floats(e.path().string(), group + "Dredged Cum");
            o.bed_cum_file = read_floats(e.path().string(), group + "Mass Bed Change Cum");
            o.long_cum_file = read_floats(e.path().string(), group + "Long. Cum Mass Change");
            o.invert_file = read_floats(e.path().string(), group + "Invert Elevation");
            o.invert_change_file = read_floats(e.path().string(), group + "Invert Change");
        }
    o.low0 = lowest_ground(dir, "01MAR2001 00:00:00");
    o.low1 = lowest_ground(dir, "01MAR2001 12:00:00");
    if (increments > 1) o.low2 = lowest_ground(dir, "02MAR2001 00:00:00");
    return o;
}

double sum(const std::vector<double>& v) {
    double s = 0;
    for (double x : v) s += x;
    return s;
}

// The cut removes the closed-form volume (twin ground - cut elevation) x 30 ft x 1000 ft,
// booked as class-9 mass at the section and in the running totals of the sections below it
// (within 0.1 % of the dredged mass); the balance in = out + bed change + dredged closes
// within 0.1 % of the inflow; the dredged section's ground (read from the file) is at the
// cut elevation and its fall agrees with its bed change within 0.002 ft; the dredged
// amounts of the increment are in the result buffers, and "Dredged Cum" read back from the
// result file holds the closed-form mass at the section (0 elsewhere and before the cut).
TEST(SedDredgeRun, ElevationCutRemovesTheClosedFormVolume) {
    const outcome twin = run(json());
    ASSERT_EQ(twin.status, 0) << twin.text;
    const outcome cut = run(cut_event());
    ASSERT_EQ(cut.status, 0) << cut.text;
    ASSERT_EQ(cut.low1.size(), static_cast<std::size_t>(num_xs));
    const float uw = mod_sed::unit_weight_tons_a(9);
    const double z_before = twin.low1[cut_xs - 1];  // the ground the cut starts from
    ASSERT_GT(z_before, cut_el + 0.5);
    const double mass = (z_before - cut_el) * width * cv_length * uw;
    EXPECT_REL(cut.dredge_cum, mass, 1e-3);
    EXPECT_REL(cut.dredge, mass, 1e-3);
    // The dredged section's ground is the cut, its fall its bed change over the plan area.
    EXPECT_ABS(cut.low1[cut_xs - 1], cut_el, 1e-4);
    EXPECT_ABS((cut.low1[cut_xs - 1] - cut.low0[cut_xs - 1]) * width * cv_length * uw, cut.bed[cut_xs - 1],
               2e-3 * width * cv_length * uw);
    // Booked at the section, and in the running totals below it only.
    const double tol = 1e-3 * mass;
    EXPECT_ABS(cut.bed[cut_xs - 1], twin.bed[cut_xs - 1] - cut.dredge_cum, tol);
    for (int k = 1; k <= num_xs; ++k) {
        SCOPED_TRACE(k);
        const double booked = k > cut_xs ? cut.dredge_cum : 0.0;
        if (k != cut_xs) {
            EXPECT_ABS(cut.long_cum[k - 1], twin.long_cum[k - 1] - booked, tol);
            EXPECT_ABS(cut.bed[k - 1], twin.bed[k - 1], tol);
        }
    }
    EXPECT_ABS(cut.in, cut.out + sum(cut.bed) + cut.dredge_cum, 1e-3 * cut.in);
    // The results of the increment hold its dredging (tons in US units).
    EXPECT_REL(cut.dredge_buf, cut.dredge, 1e-5);
    EXPECT_REL(cut.dredge_cum_buf, cut.dredge_cum, 1e-5);
    // "Dredged Cum" read back from the result file: rows at 0 h and 12 h, one column per
    // section; nothing before the cut, the closed-form mass at the dredged section after
    // it, nothing elsewhere.
    ASSERT_EQ(cut.dredged_cum.size(), static_cast<std::size_t>(2 * num_xs));
    ASSERT_GE(cut.cut_column, 0);
    for (long c = 0; c < num_xs; ++c) {
        SCOPED_TRACE(c);
        EXPECT_EQ(cut.dredged_cum[static_cast<std::size_t>(c)], 0.0f);
        const float at_12 = cut.dredged_cum[static_cast<std::size_t>(num_xs + c)];
        if (c == cut.cut_column) {
            EXPECT_REL(at_12, mass, 1e-3);
        } else {
            EXPECT_EQ(at_12, 0.0f);
        }
    }
    EXPECT_TRUE(twin.dredged_cum.size() == static_cast<std::size_t>(2 * num_xs));
    for (float v : twin.dredged_cum) EXPECT_EQ(v, 0.0f);
}

// The results written for the increment of a cut show the bed after the cut: the section's
// "Mass Bed Change Cum" is the twin run's less the dredged mass (it used to leave the
// dredged mass out, or book it one increment late), its "Long. Cum Mass Change" takes the
// cut as its record does, and its "Invert Elevation" is the cut
// elevation with "Invert Change" the cut less the initial invert (they used to be written
// before the cut). Truth: the closed-form dredged mass (twin ground - cut) x 30 ft x
// 1000 ft x unit weight within 0.1 %, the cut elevation within 1e-4 ft.
TEST(SedDredgeRun, ResultsOfTheIncrementShowTheCut) {
    const outcome twin = run(json());
    ASSERT_EQ(twin.status, 0) << twin.text;
    const outcome cut = run(cut_event());
    ASSERT_EQ(cut.status, 0) << cut.text;
    ASSERT_GE(cut.cut_column, 0);
    for (const std::vector<float>* v :
         {&twin.bed_cum_file, &cut.bed_cum_file, &cut.long_cum_file, &cut.invert_file, &cut.invert_change_file})
        ASSERT_EQ(v->size(), static_cast<std::size_t>(2 * num_xs));
    const std::size_t at_0 = static_cast<std::size_t>(cut.cut_column), at_12 = at_0 + num_xs;
    const double mass = (twin.low1[cut_xs - 1] - cut_el) * width * cv_length * mod_sed::unit_weight_tons_a(9);
    EXPECT_GT(mass, 100.0);
    EXPECT_ABS(cut.bed_cum_file[at_12], twin.bed_cum_file[at_12] - mass, 1e-3 * mass);
    EXPECT_REL(cut.bed_cum_file[at_12], cut.bed[cut_xs - 1], 1e-5);
    EXPECT_REL(cut.long_cum_file[at_12], cut.long_cum[cut_xs - 1], 1e-5);
    EXPECT_ABS(cut.invert_file[at_12], cut_el, 1e-4);
    EXPECT_ABS(cut.invert_change_file[at_12], cut_el - cut.invert_file[at_0], 1e-4);
}

// A mass target (method 3) at once: the search finds a flat cut whose mass lies within the
// search's elevation tolerance (0.1 ft) of the amount. Truth: |dredged - amount| <= 0.1 ft
// x unit weight x plan area; the section's ground below the twin's by the dredged mass over
// (unit weight x plan area) within 0.1 %.
TEST(SedDredgeRun, MassTargetRemovesItsAmount) {
    json ev = cut_event();
    ev[0]["method"] = 3;
    ev[0]["sections"][0]["target"] = 500.0;  // tons
    const outcome twin = run(json());
    ASSERT_EQ(twin.status, 0) << twin.text;
    const outcome cut = run(ev);
    ASSERT_EQ(cut.status, 0) << cut.text;
    const float uw = mod_sed::unit_weight_tons_a(9);
    const double per_ft = uw * width * cv_length;  // tons per foot of cut
    EXPECT_ABS(cut.dredge_cum, 500.0, mod_sed::sed_dredge_tol * per_ft);
    EXPECT_GT(cut.dredge_cum, 0.5 * 500.0);
    EXPECT_ABS((twin.low1[cut_xs - 1] - cut.low1[cut_xs - 1]) * per_ft, cut.dredge_cum, 1e-3 * cut.dredge_cum);
}

// Two increments. A windowed elevation event over both (0 to 24 h): the cut starts from the
// highest ground between its stations (the wall tops at 108 ft) and falls by half the way
// to the target in each increment, so the first cut (103 ft) removes nothing and the second
// reaches the target at the window's end. An undated event whose trigger elevation (98.5
// ft) the ground already reaches: the bed adjustment of the first increment marks it, the
// second increment dredges to the target. Truth: the ground of the section at 12 h is the
// twin's, at 24 h the target; the dredged mass is the closed-form volume from the twin's
// ground at 24 h to the target within 0.1 %.
TEST(SedDredgeRun, WindowedAndTriggeredEventsActInTheirIncrements) {
    const outcome twin = run(json(), 2);
    ASSERT_EQ(twin.status, 0) << twin.text;
    ASSERT_EQ(twin.low2.size(), static_cast<std::size_t>(num_xs));
    json windowed = cut_event();
    windowed[0]["end"] = "02MAR2001,0000";
    json triggered = cut_event();
    triggered[0].erase("start");
    triggered[0]["sections"][0]["value5"] = cut_el + 0.5;
    const float uw = mod_sed::unit_weight_tons_a(9);
    for (const json& ev : {windowed, triggered}) {
        SCOPED_TRACE(ev.dump());
        const outcome cut = run(ev, 2);
        ASSERT_EQ(cut.status, 0) << cut.text;
        ASSERT_EQ(cut.low2.size(), static_cast<std::size_t>(num_xs));
        EXPECT_ABS(cut.low1[cut_xs - 1], twin.low1[cut_xs - 1], 1e-4);  // nothing cut in the first
        EXPECT_ABS(cut.low2[cut_xs - 1], cut_el, 1e-4);
        EXPECT_REL(cut.dredge_cum, (twin.low2[cut_xs - 1] - cut_el) * width * cv_length * uw, 1e-3);
    }
}

// Half of the dredged mass reintroduced at the last section re-enters the flow there in the
// same increment: the reach exports or keeps it. Truth: in + reintroduced = out + bed change
// + dredged within 0.1 % of the inflow.
TEST(SedDredgeRun, ReintroducedShareReentersBelow) {
    const outcome cut = run(cut_event(json{{"river", "Creek"}, {"reach", "Main"}, {"station", "1000"}, {"percent", 50}}));
    ASSERT_EQ(cut.status, 0) << cut.text;
    ASSERT_GT(cut.dredge_cum, 1.0);
    EXPECT_ABS(cut.in + 0.5 * cut.dredge_cum, cut.out + sum(cut.bed) + cut.dredge_cum, 1e-3 * cut.in);
}

// In the unsteady sediment run the schedule's clock is the start of the current unsteady
// time step: a dated event acts in the sediment step of the hydraulic step that ends at its
// start time, so the bed is cut from that time on. The same plan as above as an unsteady
// sediment run of 10-minute steps over 2 h, the event at 01:00. Truth: "Dredged Cum" and
// "Invert Elevation" of the cut section read back from the result file: nothing dredged in
// the rows before 01:00, the ground at the cut elevation (within 1e-4 ft) and the
// closed-form mass (ground at 00:50 - cut) x 30 ft x 1000 ft x unit weight (within 1 %, the
// bed change of one step) from the 01:00 row on.
TEST(SedDredgeRun, UnsteadyRunCutsAtTheEventsStartTime) {
    json d = plan(json::array({json{{"start", "01MAR2001,0100"},
                                    {"method", 0},
                                    {"sections", {{{"river", "Creek"}, {"reach", "Main"}, {"station", "4000"},
                                                   {"x", -50}, {"y", 80}, {"target", cut_el}}}}}}));
    d["sediment"]["run"] = "unsteady";
    d["sediment"].erase("profiles");
    d["simulation"] = {{"start", "01MAR2001,0000"}, {"end", "01MAR2001,0200"}, {"interval", "10MIN"}};
    d["rivers"][0]["reaches"][0]["upstream"]["series"] = {{0, 50.0}, {2, 50.0}};
    test::TempDir dir;
    const test::validation::RunResult r = test::validation::run_plan_in(dir, d);
    ASSERT_EQ(r.status, 0) << test::validation::tail_of(r.text);
    const int32_t node = mod_sed::sed_xs_a(cut_xs).node;
    ASSERT_TRUE(node >= 1 && node <= mod_ibc::node2ics.ubound());
    const std::size_t col = static_cast<std::size_t>(mod_ibc::node2ics(node) - 1);
    const std::string group = "/Results/Unsteady/Output/Output Blocks/Sediment/Sediment Time Series/Cross Sections/";
    std::vector<float> dredged, invert;
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        if (e.path().extension() == ".hdf") {
            dredged = read_floats(e.path().string(), group + "Dredged Cum");
            invert = read_floats(e.path().string(), group + "Invert Elevation");
        }
    constexpr std::size_t rows = 13;  // 00:00 to 02:00
    ASSERT_EQ(dredged.size(), rows * num_xs);
    ASSERT_EQ(invert.size(), rows * num_xs);
    const auto at = [&](const std::vector<float>& v, std::size_t row) { return v[row * num_xs + col]; };
    const double mass = (at(invert, 5) - cut_el) * width * cv_length * mod_sed::unit_weight_tons_a(9);
    ASSERT_GT(mass, 100.0);
    for (std::size_t row = 0; row < rows; ++row) {
        SCOPED_TRACE(row);
        if (row < 6) {
            EXPECT_EQ(at(dredged, row), 0.0f);
            EXPECT_GT(at(invert, row), cut_el + 0.5);
        } else {
            EXPECT_REL(at(dredged, row), mass, 1e-2);
            if (row == 6) {
                EXPECT_ABS(at(invert, row), cut_el, 1e-4);
            }
        }
    }
}

}  // namespace
}  // namespace wep
