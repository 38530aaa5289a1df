// A flood through a reach with a culvert crossing and a bridge, run unsteady on the families
// of rating curves the plan builder computes from the steady crossing hydraulics, against the
// steady profile of the same geometry computed through the engine's structure-node routine.
//   Reach: 21 rectangular sections 50 ft wide, 400 ft apart, bed slope 0.001, n 0.035; a
//   crossing of three 8 x 6 ft boxes with a road 10 ft above the bed, and a bridge with its
//   deck 7 ft above the bed and one 3-ft pier; normal depth at the outlet. The flood rises
//   slowly (200 to 1000 cfs over 10 hours), so that the reach is close to steady at its peak.
//   Norms and thresholds:
//     volume balance  |volume error of the run| / inflow volume < 0.01 %
//     headwater       at the output time of the largest flow at the section before each
//                     crossing, |stage there - steady water surface there for that flow|
//                     < 0.1 ft
#include <gtest/gtest.h>

#include <cmath>

#include "core/state_reset.h"
#include "steady/steady_test_plans.h"
#include "state/unsteady_arrays.h"
#include "state/mod_data.h"
#include "state/shared_blocks.h"
#include "state/topology.h"
#include "structures/culvert_setup.h"
#include "structures/structure_node_open.h"
#include "validation/validation_fixture.h"

namespace wep {
namespace {

using nlohmann::json;
using namespace test::validation;

constexpr double width = 50, spacing = 400, slope = 0.001, invert_up = 110;

double invert_at(double station) { return invert_up - slope * (8000 - station); }

json crossing_plan(const json& upstream, double q0) {
    const json xs = steady_test::rect_sections(21, spacing, slope, invert_up, width, 0.035, 8000);
    json rivers = json::array({json{
        {"name", "Creek"},
        {"reaches", {steady_test::reach_json("Main", q0, upstream, steady_test::normal_end(slope), xs)}}}});
    json plan = steady_test::plan_json(rivers);
    const double zc = invert_at(6200), zb = invert_at(2200);
    const json box{{"name", "Boxes"},  {"shape", "box"},       {"barrels", 3},          {"rise", 6},
                   {"span", 8},        {"length", 60},         {"n", 0.013},            {"entrance_loss", 0.5},
                   {"exit_loss", 1.0}, {"inverts", {zc + 0.03, zc - 0.03}}, {"stations", {{13, 13}, {25, 25}, {37, 37}}}};
    plan["structures"] = {
        {{"type", "culvert"},
         {"name", "Road"},
         {"river", "Creek"},
         {"reach", "Main"},
         {"station", "6200"},
         {"weir", {{"coefficient", 2.6}, {"crest", {{0, zc + 10}, {width, zc + 10}}}}},
         {"culverts", {box}}},
        {{"type", "bridge"},
         {"name", "Deck"},
         {"river", "Creek"},
         {"reach", "Main"},
         {"station", "2200"},
         {"weir", {{"coefficient", 2.6}, {"crest", {{0, zb + 10}, {width, zb + 10}}}}},
         {"low_chord", {{0, zb + 7}, {width, zb + 7}}},
         {"bridge_width", 30},
         {"piers", {{{"centerline", width / 2}, {"widths", {{3, zb - 5}, {3, zb + 8}}}}}}}};
    return plan;
}

// Crossing nodes of the model read last, in node order.
std::vector<int32_t> crossing_nodes() {
    std::vector<int32_t> v;
    for (int32_t k = 2; k < static_cast<int32_t>(mod_data::node_a.size()); ++k)
        if (mod_data::node_a(k).node_type == 2 || mod_data::node_a(k).node_type == 3) v.push_back(k);
    return v;
}

// Steady water surface of the section before each crossing for a constant flow q, computed
// from the state a fresh process has.
std::vector<double> steady_headwaters(double q) {
    reset_model_state();
    test::TempDir dir;
    {
        steady_test::run_plan(crossing_plan(steady_test::flow_end(q), q), dir, [](job_c& jc) {
            jc.is_unsteady = false;
            jc.is_steady = true;
            c_job_setup();
        });
    }
    std::vector<double> hw;
    for (int32_t n : crossing_nodes()) hw.push_back(steady_test::ws_at(n - 1));
    return hw;
}

TEST(CrossingUnsteady, FloodAgreesWithTheSteadyCrossingsAndKeepsItsVolume) {
    const json flood{{"type", "flow_hydrograph"}, {"series", {{0, 200}, {2, 200}, {12, 1000}, {16, 1000}, {26, 200}, {30, 200}}}};
    json plan = crossing_plan(flood, 200);
    plan["simulation"] = {{"start", "01JAN2001,0000"},
                          {"end", "02JAN2001,0600"},
                          {"interval", "1MIN"},
                          {"hydrograph_output", "10MIN"},
                          {"tolerance_wsel", 0.002},
                          {"tolerance_storage", 0.002}};
    test::TempDir dir;
    const RunResult r = run_plan_in(dir, plan);
    ASSERT_EQ(r.status, 0) << tail_of(r.text);

    const double inflow = cvol_act.tqus + cvol_act.tqlat;
    ASSERT_GT(inflow, 0.0);
    EXPECT_LT(std::fabs(mod_un_data::vol_act_err_d), 1e-4 * inflow)
        << "error " << mod_un_data::vol_act_err_d << " acre-ft of " << inflow << " in";

    const std::vector<int32_t> nodes = crossing_nodes();
    ASSERT_EQ(nodes.size(), 2u);
    std::vector<std::size_t> cols;
    for (int32_t n : nodes) cols.push_back(static_cast<std::size_t>(mod_tepo::node2ics(n - 1) - 1));

    const std::string ts = "/Results/Unsteady/Output/Output Blocks/Base Output/Unsteady Time Series/Cross Sections/";
    std::vector<hsize_t> qd, zd;
    const std::vector<double> flow = h5_dataset(r.hdf_path, ts + "Flow", qd);
    const std::vector<double> stage = h5_dataset(r.hdf_path, ts + "Water Surface", zd);
    ASSERT_EQ(qd.size(), 2u);
    ASSERT_EQ(qd, zd);
    const std::size_t nt = qd[0], nc = qd[1];
    for (std::size_t k = 0; k < cols.size(); ++k) {
        SCOPED_TRACE(k == 0 ? "culvert crossing" : "bridge");
        const std::size_t c = cols[k];
        ASSERT_LT(c, nc);
        std::size_t peak = 0;
        for (std::size_t i = 0; i < nt; ++i)
            if (flow[i * nc + c] > flow[peak * nc + c]) peak = i;
        const double q = flow[peak * nc + c], hw = stage[peak * nc + c];
        ASSERT_GT(q, 900.0);
        const std::vector<double> steady = steady_headwaters(q);
        ASSERT_EQ(steady.size(), 2u);
        EXPECT_NEAR(hw, steady[k], 0.1) << "flow " << q;
    }
}

}  // namespace
}  // namespace wep
