// End-to-end checks of the plan options that shape the starting profile of an unsteady
// run (the steady computation of the initial conditions), read back from the first row of
// the cross-section water surfaces in the plan HDF5 file:
//   - a minor-loss coefficient K at a section adds K times its velocity head to the energy
//     loss there: the energy at the section rises by that head, the sections below it do
//     not change;
//   - a stage series at an interior section is a known water surface of the starting
//     profile: the section starts at the series' first stage.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "test_util.h"
#include "validation_fixture.h"

using namespace wep;
using namespace wep::test::validation;
using nlohmann::json;

namespace {

// A rectangular reach 40 ft wide (n 0.02) of 11 sections 200 ft apart (stations 2000 .. 0,
// invert 100 ft at the top, slope 0.0005) without contraction and expansion losses, a
// steady inflow of 2000 cfs and a downstream stage 8 ft above the last invert.
constexpr double width = 40.0, q = 2000.0, s0 = 0.0005, spacing = 200.0, invert_up = 100.0;
constexpr int count = 11;
double invert(int i) { return invert_up - s0 * spacing * (i - 1); }

json reach_plan(double minor_loss_at_6, const json& interior) {
    const Channel ch{width, 0.0, 0.02, manning_us, g_us};
    json xs = prismatic_sections(ch, count, spacing, invert_up, s0, 30.0);
    for (auto& x : xs) x["contraction"] = x["expansion"] = 0.0;
    if (minor_loss_at_6 > 0.0) xs[5]["minor_loss"] = minor_loss_at_6;
    const double stage = invert(count) + 8.0;
    json reach{{"name", "Reach"},
               {"initial_flow", q},
               {"cross_sections", xs},
               {"upstream", {{"type", "flow_hydrograph"}, {"series", {{0, q}, {1, q}}}}},
               {"downstream", {{"type", "stage_hydrograph"}, {"series", {{0, stage}, {1, stage}}}}}};
    json plan{{"units", "us"},
              {"stem", "start"},
              {"rivers", {{{"name", "Channel"}, {"reaches", {reach}}}}},
              {"simulation", {{"start", "01JAN2001,0000"}, {"end", "01JAN2001,0100"}, {"interval", "2MIN"}}}};
    if (!interior.is_null()) plan["interior_hydrographs"] = interior;
    return plan;
}

// The water surfaces of the starting profile, one per section.
std::vector<double> starting_profile(const json& plan) {
    test::TempDir dir;
    const RunResult r = run_plan_in(dir, plan);
    EXPECT_EQ(r.status, 0) << tail_of(r.text);
    const std::string path =
        "/Results/Unsteady/Output/Output Blocks/QVX Profile Output/Unsteady Time Series/Cross Sections/Water Surface";
    std::vector<double> first = h5_first_last_rows(r.hdf_path, path).first;
    EXPECT_EQ(first.size(), static_cast<std::size_t>(count));
    first.resize(count, 0.0);
    return first;
}

double energy(double ws, int i) {
    const double v = q / (width * (ws - invert(i)));
    return ws + v * v / (2.0 * g_us);
}

}  // namespace

TEST(InitialProfileOptions, MinorLossRaisesTheEnergyByKVelocityHeads) {
    const double k = 0.5;
    const std::vector<double> base = starting_profile(reach_plan(0.0, nullptr));
    const std::vector<double> lossy = starting_profile(reach_plan(k, nullptr));
    // Below the section nothing changes.
    for (int i = 7; i <= count; ++i) EXPECT_NEAR(lossy[i - 1], base[i - 1], 0.002) << "section " << i;
    // At the section the energy gains K V^2/2g at its own velocity (about 0.28 ft here);
    // the friction of the deeper reach above the section lowers it by a few percent.
    const double v6 = q / (width * (lossy[5] - invert(6)));
    const double head = k * v6 * v6 / (2.0 * g_us);
    EXPECT_GT(head, 0.2);
    EXPECT_REL(energy(lossy[5], 6) - energy(base[5], 6), head, 0.05);
    // Above it the rise carries on upstream.
    EXPECT_GT(lossy[0] - base[0], 0.5 * head);
}

TEST(InitialProfileOptions, InteriorStageSeriesFixesTheStartingStage) {
    const std::vector<double> base = starting_profile(reach_plan(0.0, nullptr));
    const double stage = invert(6) + 10.0;  // well above the backwater depth of about 8.4 ft
    ASSERT_GT(stage - base[5], 1.0);
    const json interior = json::array(
        {json{{"river", "Channel"}, {"reach", "Reach"}, {"station", "1000"}, {"kind", "stage"},
              {"series", {{0, stage}, {1, stage}}}}});
    const std::vector<double> held = starting_profile(reach_plan(0.0, interior));
    EXPECT_NEAR(held[5], stage, 0.01);
    // The sections above start from the held stage: higher than without it.
    for (int i = 1; i <= 5; ++i) EXPECT_GT(held[i - 1], base[i - 1] + 1.0) << "section " << i;
}
