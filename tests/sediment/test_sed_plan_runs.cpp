// Plans with sediment data run through the program's run sequence: with the sediment run
// not selected the unsteady flow is the same as without the data (every stage bit for
// bit); with it selected the sediment input is read from the plan builder's files, after
// which the run stops at the check of subsystems that are not built yet.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "sediment/mod_sed.h"
#include "sediment/mod_sed_loads.h"
#include "state/network_unknowns.h"
#include "tools/network_descriptions.h"
#include "validation/validation_fixture.h"

namespace wep {
namespace {

using nlohmann::json;
using namespace test::networks;

json sediment_section(bool selected) {
    json pct = json::array();
    for (int k = 1; k <= 20; ++k) pct.push_back(k < 7 ? 0.0 : (k == 7 ? 40.0 : 100.0));
    return json{{"selected", selected},
                {"transport_function", "Laursen (Copeland)"},
                {"sorting_method", "Copeland (Ex7)"},
                {"copeland_option", true},
                {"fall_velocity_method", "Report 12"},
                {"exchange_bed_fraction", 1},
                {"exchange_active_fraction", 1},
                {"output", {{"log_level", 2}, {"timing_code", 2}, {"interval", 3}}},
                {"cross_sections", {{{"river", "Creek"}, {"reach", "Main"}, {"station", "3000"}, {"base_gradation", pct}}}},
                {"profiles", {{{"duration", 24}, {"increment", 6}}}}};
}

json plan(const json* sediment) {
    json d{{"rivers", {test::networks::river("Creek", {test::networks::reach("Main", 100, 5, flow_bc(), normal_bc())})}},
           {"simulation", {{"start", "01MAR2001,0000"}, {"end", "01MAR2001,0300"}, {"interval", "5MIN"}}}};
    if (sediment) d["sediment"] = *sediment;
    return d;
}

std::vector<float> stages() {
    std::vector<float> v;
    for (long k = 1; k <= mod_ccomp::z.ubound(); ++k) v.push_back(mod_ccomp::z(k));
    return v;
}

// Not selected: the same stages bit for bit as the plan without sediment data.
TEST(SedPlanRuns, SedimentDataWithoutSedimentRunChangesNothing) {
    test::TempDir a, b;
    const test::validation::RunResult bare = test::validation::run_plan_in(a, plan(nullptr));
    ASSERT_EQ(bare.status, 0) << bare.text;
    const std::vector<float> z_bare = stages();
    ASSERT_FALSE(z_bare.empty());
    const json sed = sediment_section(false);
    const test::validation::RunResult with = test::validation::run_plan_in(b, plan(&sed));
    ASSERT_EQ(with.status, 0) << with.text;
    EXPECT_EQ(stages(), z_bare);
    EXPECT_FALSE(mod_sed::sed_i_a.allocated());  // the sediment input was not read
}

// Selected: the options are read from the builder's files (truth: the description), and
// the run ends through the failure path at the check of what is not built.
TEST(SedPlanRuns, SelectedSedimentRunReadsTheInputThenStops) {
    namespace pb = planbuilder;
    using namespace mod_sed;
    test::TempDir dir;
    const json sed = sediment_section(true);
    const test::validation::RunResult r = test::validation::run_built_plan(
        dir, pb::build_plan(pb::parse_description(plan(&sed)), dir.path().string()), true);
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.text.find("sediment transport"), std::string::npos) << r.text;
    EXPECT_EQ(r.text.find("An error occurred while reading sediment data"), std::string::npos) << r.text;
    EXPECT_EQ(r.text.find("HDF_ERROR"), std::string::npos) << r.text;
    EXPECT_NE(r.text.find("FONT= RED LARGE"), std::string::npos) << r.text;
    ASSERT_TRUE(sed_i_a.allocated());
    const sed_i& s = sed_i_a(1);
    EXPECT_TRUE(s.is_laursen && s.is_pot_a(3));
    EXPECT_EQ(sed_con.lc_c, 0.01f);
    EXPECT_TRUE(sed_con.is_copeland && sed_con.is_copeland_option);
    EXPECT_EQ(sed_con.exch_bed_frac, 0.5f);
    EXPECT_EQ(s.fall_vel_method, 4);
    EXPECT_EQ(qw_sed_log_level, 2);
    EXPECT_TRUE(sed_con.is_qw_prof);
    EXPECT_EQ(sed_con.qw_step_interval, 3);
    EXPECT_EQ(sed_con.num_exch, 1);
    EXPECT_EQ(s.shape_factor, 0.6f);
    for (int k = 1; k <= 20; ++k) {
        EXPECT_EQ(g_spec_g_a(k), 2.65f);
        EXPECT_EQ(class_size_a(k).upper, sed_class_size_initial()(k).upper) << k;
        EXPECT_EQ(unit_weight_lbs_a(k), k == 1 ? 30.0f : (k <= 5 ? 65.0f : 93.0f)) << k;
    }
    // The first flow profile is named by the start of the window.
    EXPECT_EQ(sed_con.year_start, 2001);
    EXPECT_EQ(sed_con.month_start, 3);
    EXPECT_EQ(sed_con.day_start, 1);
    EXPECT_EQ(sed_con.minute_start, 0);
}

}  // namespace
}  // namespace wep
