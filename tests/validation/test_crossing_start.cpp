// The starting profile of an unsteady run at a culvert crossing, a bridge and a node of two
// culvert openings, each run on the family of rating curves the plan builder computes for it.
//   Reach: 21 rectangular sections 50 ft wide, 400 ft apart, bed slope 0.001, n 0.035,
//   normal depth at the outlet, a constant inflow of 600 cfs for 30 minutes. Crossing: three
//   8 x 6 ft boxes, road 10 ft above the bed; bridge: deck 7 ft above the bed, one 3-ft pier;
//   multiple openings: two 12 x 6 ft boxes, each in its half of the channel.
//   Norms and thresholds:
//     start headwater  |stage at time zero of the section before the crossing - headwater of
//                      the family read back from the table file, interpolated here at the
//                      starting flow and the starting tailwater| < 0.01 ft
//     no warm-up jump  |stage change of that section over the first 1-minute step| < 0.03 ft
//                      (about 0.01 ft here; starting the section without the crossing's
//                      head loss makes it jump by 0.2-0.3 ft)
//     bridge records   the initial-conditions results file holds the bridge's record and its
//                      three sections: the internal section at the downstream face at the
//                      tailwater, the one at the upstream face and the section before the
//                      bridge at the headwater (the run's stages at time zero, 0.001 ft), each
//                      with the starting flow
//     culvert records  the crossing's record (no flow) and the section before it at the
//                      headwater (0.001 ft) with the starting flow
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>

#include "hydraulics/steady_output.h"
#include "hydraulics/steady_test_plans.h"
#include "output/steady_results_decoder.h"
#include "state/reach_records.h"
#include "state/topology.h"
#include "validation/validation_fixture.h"

namespace wep {
namespace {

using nlohmann::json;
using namespace test::validation;

constexpr double width = 50, spacing = 400, slope = 0.001, invert_up = 110, q0 = 600;

double invert_at(double station) { return invert_up - slope * (8000 - station); }

// Node type 2: culvert crossing, 3: bridge, 4: two culvert openings side by side.
json crossing(int type) {
    const double z = invert_at(4200);
    json s{{"name", type == 3 ? "Deck" : "Road"},
           {"river", "Creek"},
           {"reach", "Main"},
           {"station", "4200"},
           {"weir", {{"coefficient", 2.6}, {"crest", {{0, z + 10}, {width, z + 10}}}}}};
    const auto boxes = [z](int barrels, double span, const json& stations) {
        return json{{"name", "Boxes"},        {"shape", "box"},   {"barrels", barrels},
                    {"rise", 6},              {"span", span},     {"length", 60},
                    {"n", 0.013},             {"entrance_loss", 0.5}, {"exit_loss", 1.0},
                    {"inverts", {z + 0.03, z - 0.03}}, {"stations", stations}};
    };
    if (type == 4) {
        s["type"] = "multiple_opening";
        s["openings"] = {{{"type", "culvert"}, {"stagnation", {0, 25, 0, 25}}, {"culverts", {boxes(1, 12, {{12.5, 12.5}})}}},
                         {{"type", "culvert"}, {"stagnation", {25, 50, 25, 50}}, {"culverts", {boxes(1, 12, {{37.5, 37.5}})}}}};
    } else if (type == 2) {
        s["type"] = "culvert";
        s["culverts"] = {boxes(3, 8, {{13, 13}, {25, 25}, {37, 37}})};
    } else {
        s["type"] = "bridge";
        s["low_chord"] = {{0, z + 7}, {width, z + 7}};
        s["bridge_width"] = 30;
        s["piers"] = {{{"centerline", width / 2}, {"widths", {{3, z - 5}, {3, z + 8}}}}};
    }
    return s;
}

json start_plan(int type) {
    const json xs = steady_test::rect_sections(21, spacing, slope, invert_up, width, 0.035, 8000);
    const json inflow{{"type", "flow_hydrograph"}, {"series", {{0, q0}, {1, q0}}}};
    json rivers = json::array({json{
        {"name", "Creek"},
        {"reaches", {steady_test::reach_json("Main", q0, inflow, steady_test::normal_end(slope), xs)}}}});
    json plan = steady_test::plan_json(rivers);
    plan["structures"] = {crossing(type)};
    plan["simulation"] = {{"start", "01JAN2001,0000"},
                          {"end", "01JAN2001,0030"},
                          {"interval", "1MIN"},
                          {"hydrograph_output", "1MIN"},
                          {"detailed_output", "1MIN"}};
    return plan;
}

// Linear interpolation in a rising table (x, y) of n points, extrapolating the end segments.
double interp(const float* x, const float* y, int n, double v) {
    int i = 1;
    while (i < n - 1 && x[i] < v) ++i;
    return y[i - 1] + (y[i] - y[i - 1]) * (v - x[i - 1]) / (x[i] - x[i - 1]);
}

// Headwater of a family for flow q and tailwater tw: the free-flow headwater (at least the
// lowest one + 0.01); inside the submerged curves the higher of it and the headwater
// interpolated between the two curves around tw (a curve that ends below q gives the
// free-flow headwater); never below the tailwater.
double family_headwater(const fam_rc& f, double q, double tw) {
    const double free = std::max<double>(interp(&f.free_flow(1), &f.free_elev(1), f.num_free, q), f.free_elev(1) + 0.01);
    double hw = free;
    const int nc = f.num_curves;
    if (nc >= 2 && tw >= f.curve(1).tw_elev && tw <= f.curve(nc).tw_elev) {
        int k = 2;
        while (k < nc && f.curve(k).tw_elev < tw) ++k;
        const sub_rc& c1 = f.curve(k - 1);
        const sub_rc& c2 = f.curve(k);
        if (q <= c2.flow(c2.num_pt)) {
            const double h1 = q > c1.flow(c1.num_pt) ? free : interp(&c1.flow(1), &c1.hw_elev(1), c1.num_pt, q);
            const double h2 = interp(&c2.flow(1), &c2.hw_elev(1), c2.num_pt, q);
            hw = std::max(free, h1 + (h2 - h1) * (tw - c1.tw_elev) / (c2.tw_elev - c1.tw_elev));
        }
    }
    return std::max(hw, tw);
}

TEST(CrossingStart, UpstreamSectionStartsOnTheFamilyWithoutAWarmUpJump) {
    for (int type : {2, 3, 4}) {
        SCOPED_TRACE(type == 2 ? "culvert crossing" : type == 3 ? "bridge" : "multiple openings");
        test::TempDir dir;
        const RunResult r = run_plan_in(dir, start_plan(type));
        ASSERT_EQ(r.status, 0) << tail_of(r.text);

        int32_t n = 0;
        for (int32_t k = 2; k < static_cast<int32_t>(mod_data::node_a.size()); ++k)
            if (mod_data::node_a(k).node_type == type) n = k;
        ASSERT_GT(n, 0);
        const int32_t ibc = mod_tepo::node2ibc(n);
        ASSERT_GE(ibc, 1);
        const ibc_con_rec& con = varo_ibc::ibc_con(ibc);
        ASSERT_EQ(con.ibc_kind, 5);
        const fam_rc& f = mod_data::fam_rc_a(con.table_pt);
        ASSERT_GE(f.num_free, 2);

        const std::string ts = "/Results/Unsteady/Output/Output Blocks/QVX Profile Output/Unsteady Time Series/Cross Sections/";
        std::vector<hsize_t> zd;
        const std::vector<double> stage = h5_dataset(r.hdf_path, ts + "Water Surface", zd);
        ASSERT_EQ(zd.size(), 2u);
        ASSERT_GE(zd[0], 2u);
        const std::size_t nc = zd[1];
        const std::size_t cu = static_cast<std::size_t>(mod_tepo::node2ics(n - 1) - 1);
        const std::size_t cd = static_cast<std::size_t>(mod_tepo::node2ics(n + 1) - 1);
        ASSERT_LT(cu, nc);
        ASSERT_EQ(cd, cu + 1);

        const double tw = stage[cd], hw = stage[cu];
        const double expected = family_headwater(f, q0, tw);
        // The open reach alone would rise by slope x spacing over these 400 ft.
        EXPECT_GT(expected - tw - slope * spacing, 0.1) << "the crossing loses head at the starting flow";
        EXPECT_NEAR(hw, expected, 0.01) << "tailwater " << tw;
        EXPECT_LT(std::fabs(stage[nc + cu] - hw), 0.03) << "first step at the section before the crossing";
    }
}

// Path of the initial-conditions results file of a run in dir (empty: none).
std::string initial_conditions_file(const test::TempDir& dir) {
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        if (e.path().filename().string().find("IC.O") != std::string::npos) return e.path().string();
    return {};
}

// Stages at time zero of the sections before and after the crossing at node n.
std::pair<double, double> start_stages(const RunResult& r, int32_t n) {
    const std::string ts = "/Results/Unsteady/Output/Output Blocks/QVX Profile Output/Unsteady Time Series/Cross Sections/";
    std::vector<hsize_t> zd;
    const std::vector<double> stage = h5_dataset(r.hdf_path, ts + "Water Surface", zd);
    EXPECT_EQ(zd.size(), 2u);
    return {stage[static_cast<std::size_t>(mod_tepo::node2ics(n - 1) - 1)],
            stage[static_cast<std::size_t>(mod_tepo::node2ics(n + 1) - 1)]};
}

int32_t crossing_node(int type) {
    int32_t n = 0;
    for (int32_t k = 2; k < static_cast<int32_t>(mod_data::node_a.size()); ++k)
        if (mod_data::node_a(k).node_type == type) n = k;
    return n;
}

// A run of start_plan(type) with its initial-conditions results file and its crossing node.
struct start_run {
    test::TempDir dir;
    RunResult r;
    std::string ic;
    int32_t n = 0;
    explicit start_run(int type)
        : r(run_plan_in(dir, start_plan(type))), ic(initial_conditions_file(dir)), n(crossing_node(type)) {
        EXPECT_EQ(r.status, 0) << tail_of(r.text);
        EXPECT_FALSE(ic.empty()) << "no initial-conditions file";
        EXPECT_GT(n, 0);
    }
};

// The bridge of start_plan(3) in the initial-conditions results file of the run: the bridge
// record (node type 3, no method answer) and its three section records (record layout: word
// 1 of a record's third line the water surface, word 5 the flow; its first line the node
// type and the section number), at the bridge's record pointer + 16 and + 4 and at the
// section before it.
TEST(CrossingStart, BridgeRecordsInTheInitialConditionsFile) {
    const start_run run(3);
    if (HasFailure()) return;
    const int32_t n = run.n;
    const auto [hw, tw] = start_stages(run.r, n);
    const test::Decoded d(run.ic);
    const int32_t base = steady_output_hooks::layout.header;
    const node& nb = mod_data::node_a(n);
    const node& nu = mod_data::node_a(n - 1);
    const int32_t p = base + nb.op_pos;
    EXPECT_EQ(d.i(p, 1), 3) << "bridge record";
    struct rec_case {
        const char* what;
        int32_t rec;
        double ws;
    };
    for (const rec_case& c : {rec_case{"downstream face", p + 16, tw}, rec_case{"upstream face", p + 4, hw},
                              rec_case{"section before the bridge", base + nu.op_pos, hw}}) {
        SCOPED_TRACE(c.what);
        EXPECT_NEAR(d.x(c.rec + 2, 1), c.ws, 0.001);
        EXPECT_NEAR(d.x(c.rec + 2, 5), q0, 0.01);
    }
}

// The culvert crossing of start_plan(2) in the initial-conditions results file: the
// crossing's record (node type 2, its three barrels in one group, no flow) at its record
// pointer, and the section before it at the run's starting headwater (0.001 ft) with the
// starting flow.
TEST(CrossingStart, CulvertRecordsInTheInitialConditionsFile) {
    const start_run run(2);
    if (HasFailure()) return;
    const int32_t n = run.n;
    const double hw = start_stages(run.r, n).first;
    const test::Decoded d(run.ic);
    const int32_t base = steady_output_hooks::layout.header;
    const int32_t p = base + mod_data::node_a(n).op_pos, pu = base + mod_data::node_a(n - 1).op_pos;
    EXPECT_EQ(d.i(p, 1), 2) << "crossing record";
    EXPECT_EQ(d.x(p + 2, 1), 1.0f) << "one culvert group";
    EXPECT_EQ(d.x(p + 2, 2), 0.0f) << "no flow";
    EXPECT_NEAR(d.x(pu + 2, 1), hw, 0.001) << "section before the crossing";
    EXPECT_NEAR(d.x(pu + 2, 5), q0, 0.01);
}

}  // namespace
}  // namespace wep
