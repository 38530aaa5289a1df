// Whole runs with the family and pump-curve input this network meets at its edges:
//   - a family of rating curves whose free-flow table stops below the flows the reach
//     carries: the run goes on, extrapolating, and ends listing the structure under
//     "Error! Extrapolated above/beyond Rating Curve" with the model's error line (a
//     completed run: exit status 0);
//   - a family whose submerged curves do not rise with the tailwater: the run stops with
//     a message naming the structure and a non-zero exit status;
//   - a pump group whose head-flow curve has one point: the reader makes it a two-point
//     curve (same flow, head 10 h + 1) and the station pumps that flow.
// Truth: the tables the test writes and the reader's rule for a one-point curve.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "core/run_stop.h"
#include "planbuilder/description.h"
#include "planbuilder/plan_model.h"
#include "planbuilder/plan_writer.h"
#include "state/pump_storage.h"
#include "state/topology.h"
#include "validation/validation_fixture.h"

namespace wep {
namespace {

using nlohmann::json;
using namespace test::validation;
namespace pb = planbuilder;

// A 50-ft rectangular reach of nine sections 400 ft apart carrying 300 cfs, with a box
// culvert between stations 2000 and 1600, given to the network by its family of curves.
json culvert_plan() {
    const Channel ch{50.0, 0.0, 0.03, manning_us, g_us};
    json reach{{"name", "Main"},
               {"initial_flow", 300},
               {"cross_sections", prismatic_sections(ch, 9, 400.0, 100.0, 0.001, 20.0)},
               {"upstream", {{"type", "flow_hydrograph"}, {"series", {{0, 300}, {2, 300}}}}},
               {"downstream", {{"type", "normal_depth"}, {"slope", 0.001}}}};
    const json box{{"name", "Box"}, {"shape", "box"}, {"barrels", 1}, {"rise", 5}, {"span", 10}, {"length", 50},
                   {"inverts", {98.8, 98.7}}, {"stations", {{25, 25}}}};
    return json{{"units", "us"},
                {"stem", "fam"},
                {"rivers", json::array({json{{"name", "Creek"}, {"reaches", {reach}}}})},
                {"structures",
                 {{{"type", "culvert"}, {"name", "Road"}, {"river", "Creek"}, {"reach", "Main"}, {"station", "1800"},
                   {"weir", {{"coefficient", 2.6}, {"crest", {{0, 108.8}, {50, 108.8}}}}}, {"culverts", {box}}}}},
                {"simulation", {{"start", "01JAN2001,0000"}, {"end", "01JAN2001,0200"}, {"interval", "1MIN"}}}};
}

// Builds the plan, lets edit change the structure's family, writes the table file again
// and runs the plan.
RunResult run_with_family(const test::TempDir& dir, const std::function<void(pb::RatingFamily&)>& edit) {
    const pb::Description d = pb::parse_description(culvert_plan());
    const pb::PlanFileNames files = pb::build_plan(d, dir.path().string());
    pb::PlanModel m = pb::build_model(d);
    EXPECT_EQ(m.families.size(), 1u);
    if (m.families.size() != 1) return {};
    edit(m.families[0]);
    const std::vector<uint8_t> bytes = pb::table_file_bytes(m);
    std::ofstream(dir.file(files.table), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return run_built_plan(dir, files, true);
}

bool has(const std::string& text, const std::string& line) { return text.find(line) != std::string::npos; }

}  // namespace

// The free-flow table ends at 150 cfs (its points above are dropped); the reach carries
// 300 cfs through the culvert.
TEST(FamilyInputRuns, FamilyBelowTheFlowsIsExtrapolatedAndListed) {
    test::TempDir dir;
    const RunResult r = run_with_family(dir, [](pb::RatingFamily& f) {
        std::vector<std::pair<double, double>> kept;
        for (const auto& pt : f.free)
            if (pt.second <= 150.0) kept.push_back(pt);
        ASSERT_GE(kept.size(), 2u);
        ASSERT_LT(kept.size(), f.free.size());
        f.free = kept;
    });
    EXPECT_EQ(r.status, exit_status_finished_with_errors) << tail_of(r.text);  // the window run, with errors
    EXPECT_TRUE(has(r.text, "*****  Error!  Extrapolated above/beyond Rating Curve (Bridge/Culvert/etc.)  *****"))
        << tail_of(r.text);
    EXPECT_TRUE(has(r.text, "    At River   Creek      Reach   Main      R.S.   1800")) << tail_of(r.text);
    EXPECT_TRUE(has(r.text, "   ****   The Model Has One Or More Error(s)   ****")) << tail_of(r.text);
    EXPECT_TRUE(has(r.text, "Finished Unsteady Flow Simulation")) << tail_of(r.text);
    EXPECT_FALSE(std::ifstream(dir.file("fam.ibnew01")).good()) << "rows listed without IB_NEW";
}

// The first two submerged curves exchange their tailwater elevations.
TEST(FamilyInputRuns, FamilyWithFallingTailwatersStopsTheRun) {
    test::TempDir dir;
    const RunResult r = run_with_family(dir, [](pb::RatingFamily& f) {
        ASSERT_GE(f.curves.size(), 2u);
        std::swap(f.curves[0].tw, f.curves[1].tw);
    });
    EXPECT_NE(r.status, 0) << tail_of(r.text);
    EXPECT_TRUE(has(r.text, "The family of rating curves of the structure at river Creek, reach Main, station 1800 "
                            "cannot be used:"))
        << tail_of(r.text);
    EXPECT_TRUE(has(r.text, "the tailwater elevations of its submerged curves do not rise.")) << tail_of(r.text);
    EXPECT_FALSE(has(r.text, "Finished Unsteady Flow Simulation"));
}

// With "IB_NEW" the structure's rows take the flow form and each pair is listed after a
// blank line and "MOM FLOW": the node, the two flows, the four momentum coefficients. The
// flow is forward, so the first coefficient is theta (1) and the third 0; the flows of the
// last iteration are the reach's (300 cfs).
TEST(FamilyInputRuns, FlowFormRowsAreListed) {
    json desc = culvert_plan();
    desc["custom_flags"] = {"IB_NEW"};
    test::TempDir dir;
    const RunResult r = run_plan_in(dir, desc);
    ASSERT_EQ(r.status, 0) << tail_of(r.text);
    std::ifstream in(dir.file("fam.ibnew01"));
    ASSERT_TRUE(in.good()) << "no listing";
    std::string blank, label;
    int pairs = 0;
    double last_q = 0;
    while (std::getline(in, blank) && std::getline(in, label)) {
        EXPECT_EQ(blank, "");
        EXPECT_EQ(label, " MOM FLOW");
        int node = 0;
        double q1 = 0, q2 = 0, c[4] = {};
        in >> node >> q1 >> q2 >> c[0] >> c[1] >> c[2] >> c[3];
        std::string rest;
        std::getline(in, rest);
        ASSERT_TRUE(in.good());
        EXPECT_EQ(node, varo_ibc::ibc_con(1).elem_up);
        EXPECT_GT(q1, 0.0);
        EXPECT_GT(q2, 0.0);
        last_q = q2;
        EXPECT_EQ(c[0], 1.0);
        EXPECT_EQ(c[2], 0.0);
        EXPECT_LT(c[1], 0.0) << "-theta dQ/dZhw: the flow rises with the headwater";
        ++pairs;
    }
    EXPECT_GE(pairs, 120) << "at least one pair per step";
    EXPECT_REL(last_q, 300.0, 0.01) << "the last iteration carries the reach's flow";
}

// A one-acre pond fed by 20 cfs starts at 106.5 ft; its pump (one point: 30 cfs at 2 ft of
// head) starts at 106 ft and stops at 104 ft, without ramps, and takes the water out of
// the model.
TEST(PumpInputRuns, OnePointCurveBecomesAConstantFlowCurve) {
    const json desc{
        {"units", "us"},
        {"stem", "onept"},
        {"rivers", side_river(100.0)},
        {"storage_areas", {{{"name", "Pond"}, {"curve", {{95.0, 0.0}, {115.0, 20.0}}}, {"initial_elevation", 106.5}}}},
        {"lateral_inflows", {{{"storage_area", "Pond"}, {"name", "Inflow"}, {"series", {{0, 20}, {48, 20}}}}}},
        {"structures",
         {{{"type", "pump"},
           {"name", "Station"},
           {"inlet", {{"storage_area", "Pond"}}},
           {"groups", {{{"name", "Main"}, {"curve", {{30.0, 2.0}}}, {"pumps", {{{"name", "P1"}, {"on", 106.0}, {"off", 104.0}}}}}}}}}},
        {"simulation", {{"start", "01JAN2001,0000"}, {"end", "01JAN2001,0600"}, {"interval", "5MIN"}}}};
    int on_steps = 0;
    double worst = 0.0;
    test::TempDir dir;
    const RunResult r = run_with_steps(dir, desc, [&] {
        const pump_state& ps = mod_pump::pump_c_a(1).grp_c(1).pump(1);
        if (!ps.is_on_new || ps.frac_on < 1.0f) return;
        ++on_steps;
        worst = std::max(worst, std::fabs(mod_pump::pump_c_a(1).q - 30.0) / 30.0);
    });
    ASSERT_EQ(r.status, 0) << tail_of(r.text);
    const pump_grp& g = mod_data::pump_i_a(1).grp(1);
    EXPECT_EQ(g.num_pt, 2);
    EXPECT_FLOAT_EQ(g.flow_a(1), 30.0f);
    EXPECT_FLOAT_EQ(g.head_a(1), 2.0f);
    EXPECT_FLOAT_EQ(g.flow_a(2), 30.0f);
    EXPECT_FLOAT_EQ(g.head_a(2), 21.0f);
    EXPECT_GT(on_steps, 5);
    EXPECT_LT(worst, 1e-4) << "pumped flow against the curve's one flow (relative, max over the running steps)";
}

}  // namespace wep
