// End to end: a quasi-unsteady sediment run whose plan asks for a bed-roughness predictor
// over the reach. The predicted roughness replaces the sections' Manning's n in the water
// surfaces the run computes: at the normal-depth end the depth is Manning's normal depth
// at the predicted n (hand-computed for the rectangle), not at the plan's n.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "state/mod_sed.h"
#include "state/mod_sed_loads.h"
#include "state/topology.h"
#include "test_util.h"
#include "tools/network_descriptions.h"
#include "validation/validation_fixture.h"
#include "sed_run_results.h"

namespace wep {
namespace {

using nlohmann::json;

constexpr int num_xs = 6;
constexpr double flow = 50.0, slope = 0.0005, width = 30.0;

// 6 rectangles 30 ft wide (channel n 0.03), 1000 ft apart, slope 0.0005, a normal-depth
// end; one grain class (0.25 to 0.5 mm) in the bed; one increment of 12 hours.
json plan(bool limerinos) {
    json grad = json::array();
    for (int k = 1; k <= 20; ++k) grad.push_back(k < 9 ? 0.0 : 100.0);
    json xs = json::array();
    for (int i = 0; i < num_xs; ++i)
        xs.push_back(json{{"river", "Creek"},
                          {"reach", "Main"},
                          {"station", std::to_string(1000 * (num_xs - i))},
                          {"bottom", {{"max_depth", 3}}},
                          {"base_gradation", grad}});
    json sed{{"transport_function", "Engelund-Hansen"},
             {"cross_sections", xs},
             {"profiles", {{{"duration", 12}, {"increment", 12}}}},
             {"output", {{"log_level", 1}}}};
    if (limerinos)
        sed["bed_roughness"] = json{{"method", "Limerinos"},
                                    {"ranges", {{{"river", "Creek"}, {"reach", "Main"}, {"from_station", "6000"},
                                                 {"to_station", "1000"}}}}};
    json up{{"type", "flow_hydrograph"}, {"series", {{0, flow}, {12, flow}}}};
    namespace nw = test::networks;
    return json{{"rivers", {nw::river("Creek", {nw::reach("Main", 100, num_xs, up, nw::normal_bc(), flow)})}},
                {"simulation", {{"start", "01MAR2001,0000"}, {"end", "01MAR2001,1200"}, {"interval", "1HOUR"}}},
                {"sediment", sed}};
}

// Manning's normal depth of the rectangle at n (bisection).
double normal_depth(double n) {
    const test::validation::Channel ch{width, 0.0, n};
    return ch.normal_depth(flow, slope);
}

struct end_depth {
    double depth = 0, n_predicted = 0;
};

end_depth run(bool limerinos) {
    test::TempDir dir;
    const test::validation::RunResult r = test::validation::run_plan_in(dir, plan(limerinos));
    EXPECT_EQ(r.status, 0) << test::validation::tail_of(r.text);
    std::string file;
    for (const auto& f : std::filesystem::directory_iterator(dir.path()))
        if (f.path().extension() == ".hdf") file = f.path().string();
    const std::vector<float> ws = test::sediment_dataset(file, "Water Surface");
    const std::vector<float> inv = test::sediment_dataset(file, "Invert Elevation");
    end_depth e;
    if (ws.size() < num_xs || inv.size() < num_xs) {
        ADD_FAILURE() << "no water surfaces";
        return e;
    }
    e.depth = ws[ws.size() - 1] - inv[inv.size() - 1];
    const int32_t node = mod_ibc::ics2node(num_xs);
    if (mod_sed::limerinos_a.allocated() && node <= mod_sed::limerinos_a.ubound()) e.n_predicted = mod_sed::limerinos_a(node);
    return e;
}

}  // namespace

TEST(SedBedRoughnessRun, PredictedRoughnessSetsTheNormalDepth) {
    const end_depth plain = run(false);
    EXPECT_NEAR(plain.depth, normal_depth(0.03), 0.01);
    const end_depth pred = run(true);
    ASSERT_GT(pred.n_predicted, 0.0);
    EXPECT_GT(std::fabs(pred.n_predicted - 0.03), 0.005);  // the predictor gives another n
    EXPECT_NEAR(pred.depth, normal_depth(pred.n_predicted), 0.01);
}

}  // namespace wep
