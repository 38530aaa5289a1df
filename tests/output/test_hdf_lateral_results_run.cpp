// End to end: the uniform-flow plan with a canal beside it, fed by the plan's fixed-fraction
// diversion (a lateral structure whose weir crest lies far above the water), run through the
// engine; the result file read back through the HDF5 C API. Truth: the result layout of a
// lateral structure along a reach (its group, columns and units) and one "Structure
// Variables" row per written output time of the base block.
#include <gtest/gtest.h>
#include <hdf5.h>

#include <string>
#include <vector>

#include "../run/run_fixture.h"
#include "h5_readback.h"

namespace wep {
namespace {

TEST(LateralResultsOfARun, WeirAlongTheReachGetsOneRowPerOutput) {
    nlohmann::json plan = test::uniform::plan();
    nlohmann::json canal = plan["rivers"][0]["reaches"][0];
    canal["name"] = "Cut";
    canal["initial_flow"] = 100;
    canal["upstream"]["series"] = {{0, 100}, {6, 100}};
    plan["rivers"].push_back({{"name", "Canal"}, {"reaches", {canal}}});
    plan["structures"] = {{{"type", "lateral"},
                           {"name", "Side weir"},
                           {"river", "Channel"},
                           {"reach", "Reach"},
                           {"station", "2750"},
                           // Two crest stretches over three headwater sections: the diversion's
                           // flow is carried by the second stretch.
                           {"weir", {{"coefficient", 2.6}, {"crest", {{0, 140}, {100, 140}, {200, 140}}}}},
                           {"headwater_stations", {0, 100, 200}},
                           {"diversion",
                            {{"tributary", {{"river", "Canal"}, {"reach", "Cut"}, {"station", "5000"}}},
                             {"outlet", {{"river", "Canal"}, {"reach", "Cut"}, {"station", "4500"}}},
                             {"fraction", 0.1}}}}};
    test::TempDir dir;
    planbuilder::PlanFileNames names;
    const test::run_result r = test::run_plan_in(dir, plan, &names);
    ASSERT_EQ(r.status, 0) << test::tail(r.text);
    const test::h5file f(dir.file(names.hdf));
    ASSERT_GE(f.id, 0);
    const std::string ts = "/Results/Unsteady/Output/Output Blocks/Base Output/Unsteady Time Series/";
    const std::string g = ts + "Lateral Structures/Channel Reach 2750";
    ASSERT_TRUE(f.exists(g)) << g;
    const std::vector<hsize_t> time = f.dims(ts + "Time");
    ASSERT_EQ(time.size(), 1u);
    ASSERT_GE(time[0], 2u);
    EXPECT_EQ(f.dims(g + "/Structure Variables"), (std::vector<hsize_t>{time[0], 8}));
    EXPECT_EQ(f.dims(g + "/Weir Variables"), (std::vector<hsize_t>{time[0], 9}));
    const std::vector<std::string> vu = f.attr_strings(g + "/Structure Variables", "Variable_Unit");
    ASSERT_EQ(vu.size(), 16u);
    EXPECT_EQ(rtrim(vu[0]), "Total Flow");
    EXPECT_EQ(rtrim(vu[1]), "cfs");
    EXPECT_EQ(rtrim(vu[14]), "Stage HW DS");
    EXPECT_FALSE(f.exists(ts + "SA 2D Area Conn"));
}

}  // namespace
}  // namespace wep
