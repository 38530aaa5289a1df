// End to end: a one-reach quasi-unsteady mobile-bed run with the bank model on one bank of
// one section, written by the plan builder and run by the engine. Under a long flood the
// bank's toe scours and the bank fails; its material enters the sediment balance by class;
// the bank results are read back from the HDF5 result file.
#include <gtest/gtest.h>

#include <hdf5.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "state/mod_sed.h"
#include "state/mod_sed_bank.h"
#include "state/mod_data.h"
#include "test_util.h"
#include "tools/network_descriptions.h"
#include "validation/validation_fixture.h"
#include "sed_run_results.h"

namespace wep {
namespace {

using nlohmann::json;
using test::read_floats;

constexpr int num_xs = 4;
constexpr int bank_xs = 2;     // the section with bank data (second from upstream)
constexpr int bank_class = 9;  // the one grain class of bed and bank (0.25 to 0.5 mm)

// Percent finer by class: 0 below the class, 100 from it on.
json one_class() {
    json r = json::array();
    for (int k = 1; k <= 20; ++k) r.push_back(k < bank_class ? 0.0 : 100.0);
    return r;
}

// What a run varies: its length, the flow, the ground line of the bank section and its
// left bank.
struct BankPlan {
    int hours = 36;                  // length of the run (h), in increments of 12 h
    double flow = 200.0;             // steady flow (cfs)
    json bank_points = nullptr;      // ground line of the bank section (null: the trapezoid)
    json left_layers = nullptr;      // soil layers of the left bank (null: one sand layer)
    json right_layers = nullptr;     // soil layers of the right bank (null: one sand layer)
    double left_toe = 304.0, left_top = 300.0;
    double water_table = 110.0;      // ft
    bool right_stopped = true;       // the right bank has a stop date at the run's start
};

// The trapezoid of section i: a channel 30 ft wide at the bed with banks 12 ft high over
// 4 ft, floodplains from station 0 to 438.
json trapezoid(int i) {
    const double z = 100.0 - 0.5 * i;
    return json{{0, z + 12}, {300, z + 12}, {304, z + 1}, {319, z}, {334, z + 1}, {338, z + 12}, {438, z + 12}};
}

json section(int i, const BankPlan& bp) {
    const bool own = i == bank_xs - 1 && !bp.bank_points.is_null();
    return json{{"station", std::to_string(1000 * (num_xs - i))},
                {"n", {0.04, 0.03, 0.04}},
                {"lengths", i + 1 < num_xs ? json{1000, 1000, 1000} : json{0, 0, 0}},
                {"points", own ? bp.bank_points : trapezoid(i)},
                {"banks", {300, 338}}};
}

json bank_layer() {
    return json{{"unit_weight", 110}, {"friction_angle", 25}, {"suction_angle", 15}, {"cohesion", 5},
                {"critical_shear", 100.0}, {"erodibility", 0.05}, {"gradation", one_class()}};
}

// "ddMMM2001,hhmm" of hour h of the run (it starts on 1 March 2001 at 0000).
std::string run_date(int h) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02dMAR2001,%02d00", 1 + h / 24, h % 24);
    return buf;
}

json plan(const BankPlan& bp = BankPlan()) {
    json xs = json::array(), sed_xs = json::array();
    for (int i = 0; i < num_xs; ++i) {
        xs.push_back(section(i, bp));
        sed_xs.push_back(json{{"river", "Creek"},
                              {"reach", "Main"},
                              {"station", std::to_string(1000 * (num_xs - i))},
                              {"bottom", {{"max_depth", 3}}},
                              {"base_gradation", one_class()}});
    }
    const json left_layers = bp.left_layers.is_null() ? json{bank_layer()} : bp.left_layers;
    const json right_layers = bp.right_layers.is_null() ? json{bank_layer()} : bp.right_layers;
    json right{{"toe", 334}, {"top", 338}, {"layers", right_layers}};
    if (bp.right_stopped) right["stop_date"] = "01MAR2001";  // stopped from the start of the run
    const json banks{
        {"sections",
         {{{"river", "Creek"},
           {"reach", "Main"},
           {"station", std::to_string(1000 * (num_xs - bank_xs + 1))},
           {"water_table", bp.water_table},
           {"left", {{"toe", bp.left_toe}, {"top", bp.left_top}, {"layers", left_layers}}},
           {"right", right}}}}};
    json sed{{"transport_function", "Engelund-Hansen"},
             {"cross_sections", sed_xs},
             {"banks", banks},
             {"output", {{"log_level", 6}}},
             {"profiles", {{{"duration", bp.hours}, {"increment", 12}}}}};
    json up{{"type", "flow_hydrograph"}, {"series", {{0, bp.flow}, {bp.hours, bp.flow}}}};
    json reach{{"name", "Main"},
               {"initial_flow", bp.flow},
               {"cross_sections", xs},
               {"upstream", up},
               {"downstream", {{"type", "normal_depth"}, {"slope", 0.0005}}}};
    return json{{"rivers", {{{"name", "Creek"}, {"reaches", {reach}}}}},
                {"simulation", {{"start", "01MAR2001,0000"}, {"end", run_date(bp.hours)}, {"interval", "1HOUR"}}},
                {"sediment", sed}};
}


std::string result_file(const test::TempDir& dir) {
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        if (e.path().extension() == ".hdf") return e.path().string();
    return {};
}

const std::string xs_group = "/Results/Unsteady/Output/Output Blocks/Sediment/Sediment Time Series/Cross Sections/";

// Row `row` (output time), column `col` (section, 1-based) of a per-section dataset.
float at(const std::vector<float>& v, int row, int col) { return v[static_cast<std::size_t>(row * num_xs + col - 1)]; }

// The ground line of the bank section is one the hydraulics can take: 2 to 750 points,
// finite, stations that never decrease from the section's own first station to its own
// last one, no point given twice.
void expect_sound_line(float first, float last) {
    const auto& line = mod_data::se_data_a(mod_sed::sed_xs_a(bank_xs).nxs).line_a(1);
    ASSERT_GE(line.num, 2);
    EXPECT_LE(line.num, 750);
    EXPECT_EQ(line.sta_a(1), first);
    EXPECT_EQ(line.sta_a(line.num), last);
    for (int p = 1; p <= line.num; ++p) {
        EXPECT_TRUE(std::isfinite(line.sta_a(p)) && std::isfinite(line.el_a(p))) << p;
        if (p == 1) continue;
        EXPECT_GE(line.sta_a(p), line.sta_a(p - 1)) << p;
        EXPECT_FALSE(line.sta_a(p) == line.sta_a(p - 1) && line.el_a(p) == line.el_a(p - 1)) << p;
    }
}

// Whole-run balance of the bank's grain class: what enters plus the bank material equals
// what leaves plus the bed change, within 0.1 % of the bank material. Returns the bank
// material (tons).
double expect_balance() {
    const auto& xs = mod_sed::sed_xs_a;
    const double bank = mod_sed_bank::sed_bank_con.mass_cum_class(bank_class);
    double bed = 0;
    for (int k = 1; k <= num_xs; ++k) bed += xs(k).mass_bed_change_cum_a(bank_class);
    const double in = xs(1).mass_in_cum_a(bank_class), out = xs(num_xs).mass_out_cum_a(bank_class);
    EXPECT_TRUE(std::isfinite(bank) && std::isfinite(bed) && std::isfinite(out));
    EXPECT_ABS(in + bank, out + bed, 1e-3 * std::max(bank, 1.0));
    return bank;
}

// A sand bank (class 9 only, so the toe retreats by the transport capacity of the flow at
// the toe) 12 ft high on a 3:1 face, under 36 h of bank-full flow in three increments.
// Truth: the balance of the whole run, what enters (nothing at the upstream end) plus the
// bank material equals what leaves plus the bed change, within 0.1 % of the bank material;
// the bank material is the failed plus the toe-eroded mass of the results; the results read
// back from the file agree with the section and bank records; the ground line after bank
// change keeps increasing stations, at most 750 points, and falls from the floodplain to
// the toe without the old face left standing in the channel.
TEST(SedRunBank, SandBankRetreatsFailsAndEntersTheBalance) {
    test::TempDir dir;
    const test::validation::RunResult r = test::validation::run_plan_in(dir, plan());
    ASSERT_EQ(r.status, 0) << test::validation::tail_of(r.text);
    const auto& xs = mod_sed::sed_xs_a;
    const sed_bank_xs& b = mod_sed_bank::sed_bank_xs_a(1);
    ASSERT_EQ(b.nxs, xs(bank_xs).nxs);

    // The bank retreated and failed.
    const double toe_ft = b.left.sta_toe / 0.3048, top_ft = b.left.sta_top / 0.3048;
    EXPECT_LT(toe_ft, 304.0 - 5.0);
    EXPECT_LT(top_ft, 300.0 - 5.0);
    EXPECT_LT(b.left.fos, 1.0);

    // Whole-run balance of class 9 with the bank material in it.
    const double bank = mod_sed_bank::sed_bank_con.mass_cum_class(bank_class);  // tons (English run)
    double bed = 0;
    for (int k = 1; k <= num_xs; ++k) bed += xs(k).mass_bed_change_cum_a(bank_class);
    const double in = xs(1).mass_in_cum_a(bank_class), out = xs(num_xs).mass_out_cum_a(bank_class);
    EXPECT_EQ(in, 0.0);
    EXPECT_GT(bank, 100.0);
    EXPECT_GT(out, 1.0);
    EXPECT_ABS(in + bank, out + bed, 1e-3 * bank);
    // No bank material in the other classes, none recorded at the sections without banks.
    for (int c = 1; c <= 20; ++c) {
        if (c != bank_class) {
            EXPECT_EQ(mod_sed_bank::sed_bank_con.mass_cum_class(c), 0.0) << c;
        }
    }
    for (int k = 1; k <= num_xs; ++k) {
        if (k != bank_xs) {
            EXPECT_EQ(xs(k).mass_bank_a(bank_class), 0.0f) << k;
        }
    }

    // The results read back: one row at the start and one per increment.
    const std::string f = result_file(dir);
    ASSERT_FALSE(f.empty());
    auto ds = [&](const std::string& name) {
        std::vector<float> v = read_floats(f, xs_group + name);
        EXPECT_EQ(v.size(), 4u * num_xs) << name;
        v.resize(4u * num_xs, 0.0f);
        return v;
    };
    const std::vector<float> fail = ds("BSTEM L Mass Failure"), fail_cum = ds("BSTEM L Mass Failure Cum"),
                             toe = ds("BSTEM L Toe Mass"), toe_cum = ds("BSTEM L Toe Mass Cum"),
                             fos = ds("BSTEM L Factor of Safety"), toe_sta = ds("BSTEM L Toe Station"),
                             top_sta = ds("BSTEM L Top Station"), toe_el = ds("BSTEM L Toe Elevation"),
                             gw = ds("Ground Water"), fail_r = ds("BSTEM R Mass Failure Cum"),
                             cum9 = ds("BSTEM CumMass " + std::to_string(bank_class)), cum_all = ds("BSTEM CumMass"),
                             long_all = ds("BSTEM Long CumMass"), inc9 = ds("BSTEM Mass " + std::to_string(bank_class));
    double sum_fail = 0, sum_toe = 0, sum_inc = 0;
    for (int row = 1; row <= 3; ++row) {
        SCOPED_TRACE(row);
        sum_fail += at(fail, row, bank_xs);
        sum_toe += at(toe, row, bank_xs);
        sum_inc += at(inc9, row, bank_xs);
        EXPECT_REL(at(fail_cum, row, bank_xs), sum_fail, 1e-5);
        EXPECT_REL(at(toe_cum, row, bank_xs), sum_toe, 1e-5);
        EXPECT_REL(at(cum9, row, bank_xs), sum_inc, 1e-5);
        // the bank retreats at every increment
        EXPECT_LT(at(toe_sta, row, bank_xs), at(toe_sta, row - 1, bank_xs) > 0 ? at(toe_sta, row - 1, bank_xs) : 304.0f);
        EXPECT_GT(at(fail, row, bank_xs), 0.0f);  // a failure at every check
        // the stopped right bank delivers nothing
        EXPECT_EQ(at(fail_r, row, bank_xs), 0.0f);
        // without bank data: nothing of its own; the longitudinal total carried down the reach
        for (int k : {1, 3, 4}) EXPECT_EQ(at(cum_all, row, k), 0.0f) << k;
        EXPECT_EQ(at(long_all, row, 1), 0.0f);
        for (int k : {3, 4}) EXPECT_EQ(at(long_all, row, k), at(long_all, row, bank_xs)) << k;
        EXPECT_REL(at(long_all, row, bank_xs), at(cum_all, row, bank_xs), 1e-6);
    }
    // The bank material of the run by class = failed + toe-eroded amounts = the run total.
    EXPECT_REL(at(cum9, 3, bank_xs), at(fail_cum, 3, bank_xs) + at(toe_cum, 3, bank_xs), 1e-4);
    EXPECT_REL(at(cum9, 3, bank_xs), bank, 1e-5);
    EXPECT_REL(at(cum_all, 3, bank_xs), bank, 1e-5);
    // The last values: the bank record in output units (English: feet), the section record.
    EXPECT_ABS(at(toe_sta, 3, bank_xs), toe_ft, 1e-3);
    EXPECT_ABS(at(top_sta, 3, bank_xs), top_ft, 1e-3);
    EXPECT_ABS(at(toe_el, 3, bank_xs), b.left.el_toe / 0.3048, 1e-3);
    EXPECT_ABS(at(gw, 3, bank_xs), b.el_gw / 0.3048, 1e-3);
    EXPECT_EQ(at(fos, 3, bank_xs), static_cast<float>(b.left.fos));
    const auto& bv = xs(bank_xs).bank_a;
    EXPECT_EQ(bv(1), at(fail, 3, bank_xs));
    EXPECT_EQ(bv(2), at(toe, 3, bank_xs));
    EXPECT_EQ(bv(3), at(fos, 3, bank_xs));
    EXPECT_ABS(bv(7), toe_ft, 1e-3);
    EXPECT_ABS(bv(9), b.left.el_toe / 0.3048, 1e-3);
    EXPECT_ABS(bv(13), b.el_gw / 0.3048, 1e-3);
    EXPECT_EQ(bv(4), 0.0f);
    EXPECT_EQ(xs(bank_xs).mass_bank_a(bank_class), at(inc9, 3, bank_xs));

    // The ground line after bank change.
    const auto& line = mod_data::se_data_a(xs(bank_xs).nxs).line_a(1);
    ASSERT_GE(line.num, 4);
    EXPECT_LE(line.num, 750);
    int low = 1;
    for (int p = 2; p <= line.num; ++p) {
        EXPECT_GE(line.sta_a(p), line.sta_a(p - 1) - 1e-3f) << p;  // a vertical face within round-off
        if (line.el_a(p) < line.el_a(low)) low = p;
    }
    for (int p = 2; p <= low; ++p) EXPECT_LE(line.el_a(p), line.el_a(p - 1) + 1e-4f) << p;
    EXPECT_ABS(line.sta_a(2), top_ft, 0.01);
}

// Four increments (48 h) of the same plan. The fourth increment used to stop in the
// water-surface search ("Too many wet ranges") at the bank section: after the third, the
// bank face stood a round-off channelward of the toe below it, a ground line whose
// stations turned back. Truth: the run completes; the toe retreats in every increment;
// the ground line is sound; the balance of the bank's class holds.
TEST(SedRunBank, FourIncrementsKeepASoundGroundLine) {
    BankPlan bp;
    bp.hours = 48;
    test::TempDir dir;
    const test::validation::RunResult r = test::validation::run_plan_in(dir, plan(bp));
    ASSERT_EQ(r.status, 0) << test::validation::tail_of(r.text);
    const std::vector<float> toe = read_floats(result_file(dir), xs_group + "BSTEM L Toe Station");
    ASSERT_EQ(toe.size(), 5u * num_xs);
    for (int row = 1; row <= 4; ++row) EXPECT_LT(at(toe, row, bank_xs), row > 1 ? at(toe, row - 1, bank_xs) : 304.0f) << row;
    expect_sound_line(0.0f, 438.0f);
    EXPECT_GT(expect_balance(), 100.0);
}

// The bank section with n points: the trapezoid's channel, floodplains sampled densely.
// rough: the floodplain points alternate 0.5 ft up and down, so no thinning removes them.
json dense_section(int n, bool rough) {
    const double z = 99.5;
    json pts = json::array();
    const int fl = (n - 5) / 2, fr = n - 5 - fl;  // points of the left and right floodplain
    for (int k = 0; k < fl; ++k) pts.push_back({300.0 * k / fl, z + 12 + (rough && k % 2 ? 0.5 : 0.0)});
    pts.push_back({300, z + 12});
    pts.push_back({304, z + 1});
    pts.push_back({319, z});
    pts.push_back({334, z + 1});
    pts.push_back({338, z + 12});
    for (int k = 1; k <= fr; ++k) pts.push_back({338.0 + 100.0 * k / fr, z + 12 + (rough && k % 2 ? 0.5 : 0.0)});
    return pts;
}

// Degenerate banks through the sediment run: each ends with a result or a clear stop
// through the failure path, never NaN, a crash or a corrupted ground line.
// - a vertical bank (top and toe at one station), a bank without cohesion, a water table
//   above the bank top, a profile of 700 points whose floodplain no thinning can reduce:
//   results;
// - a profile of 745 points on flat floodplains: the set-up's points on the face do not
//   fit the 750-point lists until the floodplain is thinned (0.02 ft), then a result;
//   the same on rough floodplains: the stop naming the section, the failure ending, a
//   non-zero status, the ground line as it was;
// - a floodplain 1 ft wide, the bank eroded to the section's first station over 96 h:
//   the section keeps its first station (it used to grow landward where the failure
//   plane came out beyond it), and once the toe stands there the bank delivers nothing
//   more (there is no bank left within the section); both banks on such floodplains: the
//   section keeps both ends.
// Truth for a result: finite values, top and toe within the section, a sound ground line
// between the section's own ends, the balance of the bank's class within 0.1 %.
TEST(SedRunBank, DegenerateBanksGiveAResultOrAClearStop) {
    struct Case {
        const char* what;
        BankPlan bp;
        float first = 0.0f;     // the section's first station (ft)
        std::string stop = "";  // the line of the stop, or none for a result
        float last = 438.0f;    // the section's last station (ft)
    };
    std::vector<Case> cases;
    BankPlan vertical;
    vertical.bank_points = json{{0, 111.5}, {300, 111.5}, {300, 100.5}, {319, 99.5}, {334, 100.5}, {338, 111.5}, {438, 111.5}};
    vertical.left_toe = 300;
    cases.push_back({"vertical bank", vertical});
    BankPlan loose;
    json layer = bank_layer();
    layer["cohesion"] = 0;
    loose.left_layers = json{layer};
    cases.push_back({"no cohesion", loose});
    BankPlan wet;
    wet.water_table = 130;
    cases.push_back({"water table above the top", wet});
    BankPlan dense;
    dense.bank_points = dense_section(700, true);
    cases.push_back({"700 points", dense});
    dense.bank_points = dense_section(745, false);
    cases.push_back({"745 points, flat floodplains", dense});
    dense.bank_points = dense_section(745, true);
    cases.push_back({"745 points, rough floodplains", dense, 0.0f,
                     "Bank failure: the bank profile of the cross section at node 2 needs more than 750 points"});
    BankPlan narrow;
    narrow.bank_points = json{{299, 111.5}, {300, 111.5}, {304, 100.5}, {319, 99.5}, {334, 100.5}, {338, 111.5}, {438, 111.5}};
    narrow.hours = 96;
    cases.push_back({"narrow floodplain", narrow, 299.0f});
    narrow.bank_points = json{{299, 111.5}, {300, 111.5}, {304, 100.5}, {319, 99.5}, {334, 100.5}, {338, 111.5}, {339, 111.5}};
    narrow.right_stopped = false;
    narrow.hours = 48;
    cases.push_back({"narrow floodplains, both banks", narrow, 299.0f, "", 339.0f});

    namespace pb = ::wep::planbuilder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        const json desc = plan(c.bp);
        const test::validation::RunResult r =
            test::validation::run_built_plan(dir, pb::build_plan(pb::parse_description(desc), dir.path().string()), true);
        const auto& line = mod_data::se_data_a(mod_sed::sed_xs_a(bank_xs).nxs).line_a(1);
        if (!c.stop.empty()) {
            EXPECT_NE(r.status, 0);
            EXPECT_NE(r.text.find(c.stop), std::string::npos) << test::validation::tail_of(r.text);
            EXPECT_NE(r.text.find("Unsteady flow encountered an error."), std::string::npos);
            const json& pts = c.bp.bank_points;
            ASSERT_EQ(line.num, static_cast<int>(pts.size()));
            for (int p = 1; p <= line.num; ++p) {  // within the fields the geometry file holds
                EXPECT_ABS(line.sta_a(p), pts[static_cast<std::size_t>(p - 1)][0].get<double>(), 0.01) << p;
                EXPECT_ABS(line.el_a(p), pts[static_cast<std::size_t>(p - 1)][1].get<double>(), 0.01) << p;
            }
            continue;
        }
        ASSERT_EQ(r.status, 0) << test::validation::tail_of(r.text);
        const sed_bank_xs& b = mod_sed_bank::sed_bank_xs_a(1);
        EXPECT_TRUE(std::isfinite(b.left.fos) && b.left.fos > 0.0) << b.left.fos;
        for (double v : {b.left.sta_toe, b.left.sta_top}) {
            EXPECT_TRUE(std::isfinite(v));
            EXPECT_GE(v / 0.3048, c.first - 1e-3) << v;
            EXPECT_LE(v / 0.3048, c.last) << v;
        }
        EXPECT_TRUE(std::isfinite(b.left.el_toe) && std::isfinite(b.left.el_top));
        if (!c.bp.right_stopped) {
            EXPECT_TRUE(std::isfinite(b.right.fos) && b.right.fos > 0.0) << b.right.fos;
            for (double v : {-b.right.sta_toe, -b.right.sta_top}) {
                EXPECT_TRUE(std::isfinite(v));
                EXPECT_GE(v / 0.3048, c.first) << v;
                EXPECT_LE(v / 0.3048, c.last + 1e-3) << v;
            }
        }
        expect_sound_line(c.first, c.last);
        EXPECT_GT(expect_balance(), 0.0);
        if (c.first > 0.0f && c.bp.right_stopped) {
            const std::string f = result_file(dir);
            const std::vector<float> toe = read_floats(f, xs_group + "BSTEM L Toe Station"),
                                     mass = read_floats(f, xs_group + "BSTEM Mass " + std::to_string(bank_class));
            const int rows = 1 + c.bp.hours / 12;
            ASSERT_EQ(toe.size(), static_cast<std::size_t>(rows * num_xs));
            ASSERT_EQ(mass.size(), toe.size());
            int reached = rows;  // the first output row with the toe at the section's end
            for (int row = rows - 1; row >= 1; --row)
                if (std::fabs(at(toe, row, bank_xs) - c.first) < 1e-3f) reached = row;
            EXPECT_LE(reached, rows / 2);
            for (int row = reached + 1; row < rows; ++row) EXPECT_EQ(at(mass, row, bank_xs), 0.0f) << row;
        }
    }
}

// A vertical one-layer sand bank 10 ft high (toe 99.5 ft, top 109.5 ft) on the left of a
// rectangular channel (a vertical wall at station 338), the water table at the toe, both
// banks of the same soil; one increment of 12 h. The flow retreats the sand toe and the
// whole face with it (the overhang pass pulls the dry face back over the toe), so the
// failure check judges a vertical face standing at the new toe station.
BankPlan vertical_sand_bank(double cohesion) {
    BankPlan bp;
    bp.hours = 12;
    bp.bank_points = json{{0, 109.5}, {300, 109.5}, {300, 99.5}, {338, 99.5}, {338, 111.5}, {438, 111.5}};
    bp.left_toe = 300;
    bp.left_top = 300;
    bp.water_table = 99.5;
    json layer = bank_layer();
    layer["unit_weight"] = 120;
    layer["friction_angle"] = 30;
    layer["suction_angle"] = 0;
    layer["cohesion"] = cohesion;
    bp.left_layers = json{layer};
    bp.right_layers = json{layer};
    return bp;
}

// The planar-wedge factor of safety of a vertical face (top zt, m) for a plane through the
// base zb on the face at angle b: weight W = g H^2 / (2 tan b), H = zt - zb, cohesion along
// L = H / sin b, the hydrostatic force P = 9807 (h - zb)^2 / 2 of the channel water at
// stage h on the face below it (horizontal), no pore pressure (phi_b 0 above the water
// table): F = (c L + (W cos b + P sin b) tan phi) / (W sin b - P cos b); the least over the
// planes (b by a fine scan) through the failure check's trial bases, 101 elevations evenly
// from 0.5 % above the toe to 0.5 % below the top (a base within 0.1 m of the top is moved
// above it, out of the bank).
double wedge_fos(double zt, double ztoe, double h, double g, double c, double phi) {
    const double lo = 0.995 * ztoe + 0.005 * zt, hi = 0.995 * zt + 0.005 * ztoe, tp = std::tan(phi);
    double best = 1e30;
    for (int i = 0; i <= 100; ++i) {
        const double zb = lo + i * (hi - lo) / 100;
        if (zt - zb <= 0.1) continue;
        const double hb = zt - zb, p = h > zb ? 0.5 * 9807.0 * (h - zb) * (h - zb) : 0.0;
        for (int j = 1; j < 5000; ++j) {
            const double b = j * (0.5 * 3.14159265358979 / 5000);
            const double w = g * hb * hb / (2 * std::tan(b)), len = hb / std::sin(b);
            const double d = w * std::sin(b) - p * std::cos(b);
            if (d > 0) best = std::min(best, (c * len + (w * std::cos(b) + p * std::sin(b)) * tp) / d);
        }
    }
    return best;
}

// The factor of safety of the retreated face is the planar-wedge closed form of that face
// at the increment's stage (it used to take the water's edge of the face before the
// retreat, a ledge of water against the old face, 2 % too high here). Soil in SI as the
// bank input converts it; the unit weight is the bank's bulk unit weight above the water
// table (the input's less 0.063 x the suction at the layer's mid-height, 9807 (w - mid)).
// Truth: the closed form within 0.05 %; c' 105 lb/ft2 fails (0.88), c' 140 stands (1.04).
TEST(SedRunBank, RetreatedFaceHasThePlanarWedgeFactorOfSafety) {
    for (const double cohesion : {105.0, 140.0}) {
        SCOPED_TRACE(cohesion);
        const BankPlan bp = vertical_sand_bank(cohesion);
        test::TempDir dir;
        const test::validation::RunResult r = test::validation::run_plan_in(dir, plan(bp));
        ASSERT_EQ(r.status, 0) << test::validation::tail_of(r.text);
        const sed_bank_xs& b = mod_sed_bank::sed_bank_xs_a(1);
        EXPECT_LT(b.left.sta_toe / 0.3048, 300.0 - 1.0);  // the toe retreated
        const double m = 0.3048, zt = 109.5 * m, ztoe = 99.5 * m, w = bp.water_table * m;
        const double g = 120 * 16.018463134765625 * 9.806650161743164 + 0.063 * 9807.0 * (w - 0.5 * (zt + ztoe));
        const double fs = wedge_fos(zt, ztoe, b.wsel, g, cohesion * 47.88029861450195, 30 * 3.1415927 / 180);
        EXPECT_REL(b.left.fos, fs, 5e-4) << b.left.fos << " closed form " << fs;
        EXPECT_EQ(b.left.fos < 1.0, cohesion < 120.0) << b.left.fos;
        const std::vector<float> fos = read_floats(result_file(dir), xs_group + "BSTEM L Factor of Safety");
        ASSERT_EQ(fos.size(), 2u * num_xs);
        EXPECT_EQ(at(fos, 1, bank_xs), static_cast<float>(b.left.fos));
    }
}

// The bank material that the bed update keeps at the bank section raises its bed: in each
// increment the booked bed change ("Mass Bed Change" of the result file) equals the rise of
// the invert ("Invert Change") over the bed between the retreated toe ("BSTEM L Toe
// Station") and the right wall, times the control volume's length (1000 ft) and the
// class's unit weight; the cumulative account of the section says the same. (The bed
// adjustment used to spread the mass over the widths of the section before its bank
// changed, and to place it under the stage of another section or none.) The ground above
// the stage (the wall top, the floodplain) stays; the whole-run balance of the class closes.
TEST(SedRunBank, BankMaterialRaisesTheBedItIsBookedTo) {
    struct Case {
        double cohesion;
        int hours;
    };
    for (const Case& c : {Case{105.0, 12}, Case{140.0, 12}, Case{105.0, 24}}) {
        SCOPED_TRACE(c.cohesion);
        SCOPED_TRACE(c.hours);
        BankPlan bp = vertical_sand_bank(c.cohesion);
        bp.hours = c.hours;
        test::TempDir dir;
        const test::validation::RunResult r = test::validation::run_plan_in(dir, plan(bp));
        ASSERT_EQ(r.status, 0) << test::validation::tail_of(r.text);
        const auto& sx = mod_sed::sed_xs_a(bank_xs);
        const float uw = mod_sed::unit_weight_tons_a(bank_class);
        const std::string f = result_file(dir);
        const std::vector<float> dz = read_floats(f, xs_group + "Invert Change"),
                                 mass = read_floats(f, xs_group + "Mass Bed Change"),
                                 mass_cum = read_floats(f, xs_group + "Mass Bed Change Cum"),
                                 toe = read_floats(f, xs_group + "BSTEM L Toe Station");
        const int rows = 1 + c.hours / 12;
        for (const std::vector<float>* v : {&dz, &mass, &mass_cum, &toe})
            ASSERT_EQ(v->size(), static_cast<std::size_t>(rows * num_xs));
        for (int row = 1; row < rows; ++row) {
            SCOPED_TRACE(row);
            const double rise = at(dz, row, bank_xs) - at(dz, row - 1, bank_xs);
            EXPECT_GT(rise, 0.3);
            EXPECT_GT(at(mass, row, bank_xs), 1000.0f);
            EXPECT_REL(at(mass, row, bank_xs), rise * (338.0 - at(toe, row, bank_xs)) * 1000.0 * uw, 1e-3);
        }
        EXPECT_ABS(at(dz, rows - 1, bank_xs), sx.bottom - sx.bottom_init, 1e-4);
        EXPECT_REL(at(mass_cum, rows - 1, bank_xs), sx.mass_bed_change_cum_a(bank_class), 1e-5);
        const auto& line = mod_data::se_data_a(sx.nxs).line_a(1);
        ASSERT_GE(line.num, 3);
        EXPECT_EQ(line.sta_a(line.num - 1), 338.0f);
        EXPECT_EQ(line.el_a(line.num - 1), 111.5f);
        EXPECT_EQ(line.el_a(line.num), 111.5f);
        expect_balance();
    }
}

}  // namespace
}  // namespace wep
