// End-to-end run of a reach that ends in a dry 2D area with a rating curve at its last
// section: the area has no wet cell behind the joint and no ramp-up, so it cannot hand the
// reach a stage; the starting profile then takes the stage of the last section's own rating
// curve at the reach's flow, and the run goes on from there. Built by the plan builder
// (reach connection of "area_2d", the section's "rating_curve") and run through the
// program's run sequence.
// Truth, by hand: the curve (96, 0), (97, 100), (98, 300), (99, 600) gives at 200 cfs
// 97 + (200 - 100) / (300 - 100) = 97.5 ft. Norm: the reach's starting stage from the area
// and the starting profile's water surface at the last section equal it within 1e-4 ft.
// Without the rating curve the same plan stops at job start with the reader's message that
// the reach has no starting water surface at the joint.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "hydraulics/steady_records.h"
#include "state/mod_data.h"
#include "state/reach_records.h"
#include "steady/profile_records.h"
#include "test_util.h"
#include "validation_fixture.h"

using namespace wep;
using namespace wep::test::validation;
using nlohmann::json;

namespace {

// Reach "Up": three rectangular sections 50 ft wide (n 0.03), 500 ft apart, inverts 97, 96.5
// and 96 ft, a steady 200 cfs at its head, its end joined to the middle 100 ft of the west
// side of "Basin" (400 x 200 ft of 50 ft cells, ground 96 ft falling 0.001 eastwards) that
// starts dry. `rating` is the last section's rating curve (none when empty).
json dry_basin_plan(const json& rating) {
    json xs = json::array();
    for (int i = 0; i < 3; ++i)
        xs.push_back(json{{"station", std::to_string(1000 - 500 * i)},
                          {"shape", {{"type", "rectangle"}, {"width", 50}, {"height", 20}, {"invert", 97.0 - 0.5 * i}}},
                          {"n", {0.03, 0.03, 0.03}},
                          {"lengths", {i < 2 ? 500 : 0, i < 2 ? 500 : 0, i < 2 ? 500 : 0}}});
    if (!rating.is_null()) xs[2]["rating_curve"] = {{"points", rating}};
    const json up{{"name", "Up"},
                  {"initial_flow", 200.0},
                  {"cross_sections", xs},
                  {"upstream", {{"type", "flow_hydrograph"}, {"series", {{0, 200}, {1, 200}}}}},
                  {"downstream", {{"type", "storage_area"}, {"name", "Basin"}}}};
    const json area{{"rectangle", {0, 0, 400, 200}},
                    {"cell_size", 50},
                    {"terrain", {{"plane", {{"elevation", 96.0}, {"slope_x", -0.001}, {"slope_y", 0.0}}}}},
                    {"mannings_n", 0.04},
                    {"samples", 2},
                    {"parameters", {{"ws_tolerance", 0.001}, {"volume_tolerance", 0.001}, {"max_iterations", 40}}},
                    {"reach_connections",
                     json::array({json{{"reach", "River/Up"}, {"end", "downstream"}, {"from", {0, 150}}, {"to", {0, 50}}}})}};
    return json{{"units", "us"},
                {"stem", "ratedend"},
                {"rivers", json::array({json{{"name", "River"}, {"reaches", {up}}}})},
                {"simulation", {{"start", "01JAN2000,0000"}, {"end", "01JAN2000,0010"}, {"interval", "1MIN"}}},
                {"settings_2d", {{"cores", 1}}},
                {"storage_areas", json::array({json{{"name", "Basin"}, {"area_2d", area}}})}};
}

}  // namespace

TEST(Reach2dRatingStart, ReachEndingInADryAreaStartsAtItsSectionsRatingStage) {
    const json curve = {{96.0, 0.0}, {97.0, 100.0}, {98.0, 300.0}, {99.0, 600.0}};
    const float expected = 97.0f + (200.0f - 100.0f) / (300.0f - 100.0f);  // 97.5 ft
    {
        TempDir dir;
        const RunResult r = run_with_steps(dir, dry_basin_plan(curve), [] {});
        ASSERT_TRUE(test::is_finished(r.status)) << tail_of(r.text);
        EXPECT_NEAR(mod_steady::reach_a(1).ws_ds_2d, expected, 1e-4) << "the reach's starting stage at the joint";
        const int32_t end_up = mod_data::reach(1).node_last;
        ASSERT_GE(end_up, 1);
        EXPECT_NEAR(mod_data::un_bck_log_a(1, end_up), 200.0f, 1e-3) << "starting flow at the last section";
        EXPECT_NEAR(mod_data::un_bck_log_a(2, end_up), expected, 1e-4) << "starting profile at the last section";
        EXPECT_NE(r.text.find("Finished Unsteady Flow Simulation"), std::string::npos) << tail_of(r.text);
    }
    {
        // The same reach without its rating curve has nothing to start from.
        TempDir dir;
        namespace pb = ::wep::planbuilder;
        const RunResult r =
            run_built_plan(dir, pb::build_plan(pb::parse_description(dry_basin_plan(json())), dir.path().string()), true);
        EXPECT_NE(r.status, 0);
        EXPECT_NE(r.text.find("For the 1D computations, there must be a valid starting WSEL at the"), std::string::npos)
            << tail_of(r.text);
    }
}
