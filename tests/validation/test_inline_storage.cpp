// End-to-end validation of an inline structure between two storage areas (a connection
// written as an inline-structure record): its weir and gates move the water of the higher
// pond into the lower one until the two levels meet; a breach of its weir does the same.
//   5. Pond A (50 acres, starting at 103 ft) and pond B (30 acres, starting at 97 ft) joined
//      by a 40 ft weir (crest 101 ft) and a 6 ft sluice gate on a sill at 96 ft held 1 ft
//      open. Both ponds have straight elevation-volume curves (constant areas), so the
//      level they end at is the volume-weighted level, by hand
//          z_end = (50 * 103 + 30 * 97) / 80 = 100.75 ft,
//      below the crest: the gate finishes what the weir starts. Norms: total volume
//      conserved within 0.01% (max over the steps); the two final levels within 0.02 ft of
//      z_end (max norm); the levels never cross by more than 0.01 ft (no overshoot).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "state/inline_structure.h"
#include "state/mod_data.h"
#include "state/network_unknowns.h"
#include "state/pump_storage.h"
#include "state/topology.h"
#include "test_util.h"
#include "validation_fixture.h"

using namespace wep;
using namespace wep::test::validation;
using nlohmann::json;

namespace {

constexpr double area_a = 50.0, area_b = 30.0;  // acres
constexpr double za0 = 103.0, zb0 = 97.0;       // starting levels (ft)
constexpr double bottom = 90.0;                  // lowest point of both curves (ft)

json pond(const char* name, double area, double z0) {
    return json{{"name", name}, {"curve", {{bottom, 0}, {115, area * (115 - bottom)}}}, {"initial_elevation", z0}};
}

json storage_plan(const json& connection) {
    return json{{"units", "us"},
                {"stem", "ponds"},
                {"rivers", side_river(100.0)},
                {"storage_areas", {pond("A", area_a, za0), pond("B", area_b, zb0)}},
                {"structures", {connection}},
                {"simulation",
                 {{"start", "01JAN2001,0000"},
                  {"end", "01JAN2001,2000"},
                  {"interval", "2MIN"},
                  {"tolerance_storage", 0.00001},
                  {"tolerance_wsel", 0.00001},
                  {"max_iterations", 30}}}};
}

json gated_connection() {
    const json gate{{"name", "Sluice"}, {"width", 6.0}, {"height", 6.0},         {"sill", 96.0},
                    {"stations", {20.0}}, {"coefficient", 0.6}, {"initial_opening", 1.0},
                    {"series", {{0, 1.0}, {20, 1.0}}}};
    return json{{"type", "connection"},
                {"name", "A to B"},
                {"from", "A"},
                {"to", "B"},
                {"inline_record", true},
                {"weir", {{"coefficient", 2.6}, {"crest", {{0, 101.0}, {40, 101.0}}}}},
                {"gates", {gate}}};
}

// Nodes of type 10 (inline structures between two storage areas) the run read.
int32_t inline_storage_nodes() {
    int32_t n = 0;
    for (int32_t k = 1; k <= mod_data::node_a.ubound(); ++k) n += mod_data::node_a(k).node_type == 10 ? 1 : 0;
    return n;
}

// Largest relative change of the two ponds' total volume over the (A, B) levels.
double worst_volume_error(const std::vector<std::pair<double, double>>& levels) {
    const double v0 = area_a * (za0 - bottom) + area_b * (zb0 - bottom);  // acre-ft
    double worst = 0.0;
    for (const auto& [za, zb] : levels) worst = std::max(worst, std::fabs(area_a * (za - bottom) + area_b * (zb - bottom) - v0) / v0);
    return worst;
}

}  // namespace

TEST(ValidationInlineStorage, TwoStorageAreasEqualiseThroughAGatedInlineStructure) {
    const int sa = 1, sb = 2;  // storage areas are numbered in the order of the description
    std::vector<std::pair<double, double>> levels;
    test::TempDir dir;
    const RunResult r = run_with_steps(dir, storage_plan(gated_connection()),
                                       [&] { levels.emplace_back(mod_storage::zsa_d_a(sa), mod_storage::zsa_d_a(sb)); });
    ASSERT_EQ(r.status, 0) << tail_of(r.text);
    ASSERT_GT(levels.size(), 500u);

    // The structure is read as an inline structure between the two areas.
    EXPECT_EQ(inline_storage_nodes(), 1);

    double worst_cross = 0.0;
    for (const auto& [za, zb] : levels) worst_cross = std::max(worst_cross, zb - za);
    const double z_end = (area_a * za0 + area_b * zb0) / (area_a + area_b);
    EXPECT_LT(worst_volume_error(levels), 1e-4) << "volume error (relative, max over the steps)";
    EXPECT_LT(worst_cross, 0.01) << "pond B above pond A (ft, max over the steps)";
    EXPECT_ABS(levels.back().first, z_end, 0.02);
    EXPECT_ABS(levels.back().second, z_end, 0.02);
}

// The weir of the connection stands above both ponds (crest 104 ft) until a breach, started
// at hour 1 and fully formed at hour 2, cuts a notch 10 ft wide down to 96 ft (below the
// volume-weighted level z_end = 100.75 ft). The connection is written with the builder's
// default (an inline structure between the ponds). Norms: both levels held within 1e-4 ft
// of their start before the breach starts (max over the steps); total volume conserved
// within 0.01% (max over the steps); the final levels within 0.02 ft of z_end.
TEST(ValidationInlineStorage, BreachOfTheConnectionEqualisesThePonds) {
    const json connection{{"type", "connection"},
                          {"name", "A to B"},
                          {"from", "A"},
                          {"to", "B"},
                          {"weir", {{"coefficient", 2.6}, {"crest", {{0, 104.0}, {40, 104.0}}}}},
                          {"breach",
                           {{"center_station", 20},
                            {"final_width", 10},
                            {"final_bottom", 96},
                            {"form_time", 1},
                            {"trigger", {{"time", 1}}}}}};
    std::vector<std::pair<double, double>> levels;
    double worst_held = 0.0;  // ft, before the breach starts
    test::TempDir dir;
    const RunResult r = run_with_steps(dir, storage_plan(connection), [&] {
        const double za = mod_storage::zsa_d_a(1), zb = mod_storage::zsa_d_a(2);
        levels.emplace_back(za, zb);
        if (mod_ccomp::t <= 1.0f) worst_held = std::max({worst_held, std::fabs(za - za0), std::fabs(zb - zb0)});
    });
    ASSERT_EQ(r.status, 0) << tail_of(r.text);
    ASSERT_GT(levels.size(), 500u);
    EXPECT_EQ(inline_storage_nodes(), 1);

    const double z_end = (area_a * za0 + area_b * zb0) / (area_a + area_b);
    EXPECT_LT(worst_held, 1e-4) << "level change before the breach (ft, max over the steps)";
    EXPECT_LT(worst_volume_error(levels), 1e-4) << "volume error (relative, max over the steps)";
    EXPECT_ABS(levels.back().first, z_end, 0.02);
    EXPECT_ABS(levels.back().second, z_end, 0.02);
}

// The connection's results in the plan HDF5 file, read back through the HDF5 library, with
// a hydrograph output at every 2-minute step: "SA 2D Area Conn"/"A to B" of that block holds
// "Structure Variables"
// with the columns Total Flow, Stage HW, Stage TW, Weir Flow and Total Gate Flow, and the
// gate group "Sluice" its flow and opening. Truths, on every row (the row of the start holds
// the starting state that the initial conditions computed): the stages are the ponds' levels
// at the same time (0.001 ft), the total is the weir flow plus the gate flow (0.1%), the held
// opening is 1 ft, and the flows integrated over time by trapezoids equal the volume pond B
// gained over the run (1%). At the start, by hand: the free weir passes
// 2.6 x 40 x (103 - 101)^1.5 = 294.16 cfs, the free sluice 0.6 x 6 x 1 x sqrt(2g (103 - 96))
// = 76.40 cfs (0.1% each).
TEST(ValidationInlineStorage, ConnectionResultsReadBackFromThePlanFile) {
    json desc = storage_plan(gated_connection());
    desc["simulation"]["hydrograph_output"] = "2MIN";
    std::vector<std::pair<double, double>> levels{{za0, zb0}};
    test::TempDir dir;
    const RunResult r = run_with_steps(dir, desc, [&] { levels.emplace_back(mod_storage::zsa_d_a(1), mod_storage::zsa_d_a(2)); });
    ASSERT_EQ(r.status, 0) << tail_of(r.text);
    const std::string g = "/Results/Unsteady/Output/Output Blocks/QVX Hydrograph Output/Unsteady Time Series/SA 2D Area Conn/A to B";
    std::vector<hsize_t> dims, gdims;
    const std::vector<double> v = h5_dataset(r.hdf_path, g + "/Structure Variables", dims);
    const std::vector<double> gate = h5_dataset(r.hdf_path, g + "/Gate Groups/Sluice", gdims);
    ASSERT_EQ(dims.size(), 2u);
    ASSERT_EQ(dims[1], 5u);
    ASSERT_EQ(gdims.size(), 2u);
    ASSERT_EQ(gdims[0], dims[0]);
    ASSERT_EQ(gdims[1], 2u);
    // One row at the start and one after every step.
    ASSERT_EQ(dims[0], levels.size());
    const std::size_t n = dims[0];
    double worst_stage = 0.0, worst_sum = 0.0, worst_opening = 0.0, volume = 0.0;
    for (std::size_t k = 0; k < n; ++k) {
        const double* row = &v[k * 5];
        worst_stage = std::max({worst_stage, std::fabs(row[1] - levels[k].first), std::fabs(row[2] - levels[k].second)});
        if (k > 0) volume += 0.5 * (row[0] + v[(k - 1) * 5]) * 120.0;
        worst_sum = std::max(worst_sum, std::fabs(row[0] - (row[3] + row[4])) / std::max(1.0, std::fabs(row[0])));
        worst_opening = std::max(worst_opening, std::fabs(gate[k * 2 + 1] - 1.0));
    }
    EXPECT_REL(v[3], 2.6 * 40.0 * std::pow(za0 - 101.0, 1.5), 1e-3) << "weir flow at the start (cfs)";
    EXPECT_REL(v[4], 0.6 * 6.0 * 1.0 * std::sqrt(2.0 * 32.174 * (za0 - 96.0)), 1e-3) << "gate flow at the start (cfs)";
    EXPECT_REL(gate[0], v[4], 1e-6) << "gate group flow at the start (cfs)";
    EXPECT_LT(worst_stage, 1e-3) << "stages against the ponds' levels (ft, max over the rows)";
    EXPECT_LT(worst_sum, 1e-3) << "total flow against weir plus gate flow (relative, max over the rows)";
    EXPECT_LT(worst_opening, 1e-6) << "gate opening (ft)";
    const double gained = area_b * 43560.0 * (levels.back().second - zb0);
    EXPECT_REL(volume, gained, 0.01) << "flow integrated over the run against pond B's gain (ft3)";
}

// Pond A's weir to pond B has its crest at 88 ft, below A's lowest elevation (90 ft): A, starting
// at 91 ft, gives B all its water above 90 ft and then nothing (before, the weir went on drawing
// from A held at its bottom: the two ponds held 55 % more water at the end). B (30 acres) is far
// below. Norms: total volume conserved within 0.01 % (max over the steps); A ends at its lowest
// elevation within 1e-3 ft, B 50 x 1 / 30 ft above its start within 1e-3 ft.
TEST(ValidationInlineStorage, CrestBelowTheHigherPondsBottomTakesAllItsWaterAndNoMore) {
    json connection = gated_connection();
    connection.erase("gates");
    connection["weir"]["crest"] = {{0, 88.0}, {40, 88.0}};
    json plan = storage_plan(connection);
    plan["storage_areas"] = {pond("A", area_a, bottom + 1.0),
                             json{{"name", "B"}, {"curve", {{60.0, 0}, {115, area_b * 55.0}}}, {"initial_elevation", 60.0}}};
    plan["simulation"]["end"] = "01JAN2001,0300";
    std::vector<std::pair<double, double>> levels;
    test::TempDir dir;
    const RunResult r = run_with_steps(dir, plan, [&] { levels.emplace_back(mod_storage::zsa_d_a(1), mod_storage::zsa_d_a(2)); });
    ASSERT_EQ(r.status, 0) << tail_of(r.text);
    ASSERT_GT(levels.size(), 80u);
    EXPECT_EQ(inline_storage_nodes(), 1);
    const double v0 = area_a * 1.0;  // acre-ft: all A holds
    double worst = 0.0;
    for (const auto& [za, zb] : levels) worst = std::max(worst, std::fabs(area_a * (za - bottom) + area_b * (zb - 60.0) - v0) / v0);
    EXPECT_LT(worst, 1e-4) << "volume error (relative, max over the steps)";
    EXPECT_ABS(levels.back().first, bottom, 1e-3);
    EXPECT_ABS(levels.back().second, 60.0 + v0 / area_b, 1e-3);
}
