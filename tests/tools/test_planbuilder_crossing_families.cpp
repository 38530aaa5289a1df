// The plan builder's families of culvert crossings and bridges, computed through the engine:
// plans without crossings keep the files of the writers byte for byte, and a plan with a
// crossing leaves the engine as the caller had it (data reset, hooks and output sink kept).
// The agreement of the families with the steady crossing hydraulics is the validation case
// of a flood through a culvert crossing and a bridge.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include <nlohmann/json.hpp>

#include "core/output_sink.h"
#include "model_services/file_set.h"
#include "steady/steady_test_plans.h"
#include "planbuilder/crossing_families.h"
#include "planbuilder/plan_writer.h"
#include "state/mod_data.h"
#include "state/mod_hdf_output.h"
#include "test_util.h"

namespace wep {
namespace {

namespace pb = planbuilder;
using nlohmann::json;

std::string file_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

json reach_plan(bool with_culvert, const std::string& shape = "box", double span = 6) {
    const json xs = steady_test::rect_sections(6, 400, 0.001, 101, 50, 0.03, 2400);
    json plan = steady_test::plan_json(json::array(
        {json{{"name", "Creek"},
              {"reaches", {steady_test::reach_json("Main", 200, steady_test::flow_end(200), steady_test::normal_end(0.001), xs)}}}}));
    if (with_culvert)
        plan["structures"] = {{{"type", "culvert"},
                               {"name", "Road"},
                               {"river", "Creek"},
                               {"reach", "Main"},
                               {"station", "1800"},
                               {"weir", {{"coefficient", 2.6}, {"crest", {{0, 110.0}, {50, 110.0}}}}},
                               {"culverts",
                                {{{"name", "Box"},
                                  {"shape", shape},
                                  {"rise", 4},
                                  {"span", span},
                                  {"length", 50},
                                  {"inverts", {100.4, 100.3}},
                                  {"stations", {{25, 25}}}}}}}};
    return plan;
}

// Without crossings the engine is not called and the files are those of the writers.
TEST(PlanBuilderCrossingFamilies, PlansWithoutCrossingsKeepTheWritersFiles) {
    const pb::Description d = pb::parse_description(reach_plan(false));
    const pb::PlanModel m = pb::build_model(d);
    EXPECT_FALSE(pb::has_crossings(m));
    test::TempDir dir;
    const pb::PlanFileNames f = pb::build_plan(d, dir.path().string());
    EXPECT_EQ(file_text(dir.file(f.geometry)), pb::geometry_file_text(m));
    const std::vector<uint8_t> tab = pb::table_file_bytes(m);
    EXPECT_EQ(file_text(dir.file(f.table)), std::string(tab.begin(), tab.end()));
}

// With a crossing: the family is the engine's (not the formula family of the model), the
// caller's sink hears nothing of the engine, its HDF5 switch stays, the engine's data are
// reset (the run-control record without the session's reading calls), and only the four
// plan files are left in the output directory.
TEST(PlanBuilderCrossingFamilies, CrossingPlanLeavesTheEngineAsTheCallerHadIt) {
    const pb::Description d = pb::parse_description(reach_plan(true));
    const pb::PlanModel m = pb::build_model(d);
    ASSERT_TRUE(pb::has_crossings(m));
    EXPECT_DOUBLE_EQ(pb::crossing_flow_range(m, d.structures[0]), 400.0);  // twice the 200 cfs inflow

    // The HDF5 switch, which the engine session turns on while it reads the plan.
    mod_hdf_output::is_use_hdf5 = false;
    test::CaptureOutput out;
    test::TempDir dir;
    const pb::PlanFileNames f = pb::build_plan(d, dir.path().string());
    EXPECT_EQ(out.text(), "");
    EXPECT_EQ(mod_data::node_a.size(), 0);
    EXPECT_FALSE(mod_hdf_output::is_use_hdf5);
    EXPECT_EQ(mod_tepo::job_c.reading, nullptr);
    EXPECT_EQ(mod_data::job_c_sav.reading, nullptr);

    const std::vector<uint8_t> formula = pb::table_file_bytes(m);
    EXPECT_NE(file_text(dir.file(f.table)), std::string(formula.begin(), formula.end()));
    int entries = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
        (void)e;
        ++entries;
    }
    EXPECT_EQ(entries, 4);
}

// The submerged curves reach past the highest free-flow headwater to the top of the section
// after the crossing (30 ft walls over its 100.2 ft invert): over the road the free-flow
// headwater rises little with the flow, and a flood backed up from below stands higher. Up to
// that headwater the tailwaters lie at depths growing as (j/20)^2, the curves above keep the
// spacing of the last two of them; on every curve the headwater stands above the tailwater
// and rises with the flow, the first flows of the higher curves a few hundredths above it.
TEST(PlanBuilderCrossingFamilies, SubmergedCurvesReachTheTopOfTheSectionAfterTheCrossing) {
    pb::PlanModel m = pb::build_model(pb::parse_description(reach_plan(true)));
    test::TempDir dir;
    pb::crossing_families(m, dir.path().string());
    ASSERT_EQ(m.families.size(), 1u);
    const pb::RatingFamily& f = m.families[0];
    const double z_free = f.free.back().first, z_tw = 100.2, z_sec = z_tw + 30;
    ASSERT_GT(f.curves.size(), 20u);
    EXPECT_LT(z_free, z_sec - 10.0);
    EXPECT_DOUBLE_EQ(f.curves[19].tw, z_free);
    EXPECT_NEAR(f.curves[9].tw, z_tw + (z_free - z_tw) * 0.25, 1.0e-4);
    const double dz = z_free - f.curves[18].tw;
    EXPECT_NEAR(dz, (z_free - z_tw) * (1.0 - 0.9025), 1.0e-4);
    EXPECT_GE(f.curves.back().tw, z_sec - 1.0e-4);
    EXPECT_LT(f.curves.back().tw, z_sec + dz);
    for (std::size_t j = 20; j < f.curves.size(); ++j) {
        SCOPED_TRACE("curve " + std::to_string(j + 1));
        const pb::RatingFamily::Curve& c = f.curves[j];
        EXPECT_NEAR(c.tw - f.curves[j - 1].tw, dz, 1.0e-6);
        ASSERT_GE(c.points.size(), 10u);
        EXPECT_LT(c.points[1].first - c.tw, 0.05);
        for (std::size_t k = 1; k < c.points.size(); ++k) {
            EXPECT_GT(c.points[k].first, c.tw);
            EXPECT_GT(c.points[k].first, c.points[k - 1].first);
            EXPECT_GT(c.points[k].second, c.points[k - 1].second);
        }
    }
}

// A crossing whose hydraulics stop the engine (an arch narrower than its size table) is
// refused with the engine's message naming the structure, and nothing is written.
TEST(PlanBuilderCrossingFamilies, CrossingTheEngineStopsOnIsRefused) {
    test::TempDir dir;
    try {
        pb::build_plan(pb::parse_description(reach_plan(true, "arch", 6)), dir.path().string());
        ADD_FAILURE() << "the plan was built";
    } catch (const std::runtime_error& e) {
        const std::string what = e.what();
        EXPECT_NE(what.find("structure \"Road\""), std::string::npos) << what;
        EXPECT_NE(what.find("less than minimum span"), std::string::npos) << what;
    }
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
    EXPECT_EQ(mod_data::node_a.size(), 0);
}

}  // namespace
}  // namespace wep
