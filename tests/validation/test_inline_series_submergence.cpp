// End-to-end check of the results record of an inline structure whose flow is not computed by
// the weir and gate equations: a stage series at the section before a downstream structure
// holds its pool, and a weir with an open sluice gate upstream runs drowned in that pool. The
// upstream structure reports its own (large) weir and gate submergence and its gate and
// culvert flows; the downstream structure, whose flow comes from the series and whose gate is
// closed, reports no submergence and no gate or culvert flow at every step (it must not carry the values the upstream
// structure left in the shared working record).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "state/inline_structure.h"
#include "state/mod_data.h"
#include "state/result_generations.h"
#include "state/shared_blocks.h"
#include "state/topology.h"
#include "test_util.h"
#include "validation_fixture.h"

using namespace wep;
using namespace wep::test::validation;
using nlohmann::json;

namespace {

// A 50 ft weir with one sluice gate 5 ft wide on a sill at 99.5 ft, held at the given opening,
// and a 2 ft box culvert 20 ft long with its inverts at the given elevation.
json weir_at(const char* name, const char* station, double crest, double opening, double culvert_invert) {
    const json box{{"name", "Box"},
                   {"shape", "box"},
                   {"rise", 2.0},
                   {"span", 2.0},
                   {"length", 20.0},
                   {"inverts", {culvert_invert, culvert_invert}},
                   {"stations", {{10, 10}}}};
    const json gate{{"name", "Sluice"},
                    {"width", 5.0},
                    {"height", 2.0},
                    {"sill", 99.5},
                    {"stations", {25.0}},
                    {"initial_opening", opening},
                    {"series", {{0, opening}, {2, opening}}}};
    return json{{"type", "inline"},
                {"name", name},
                {"river", "Creek"},
                {"reach", "Main"},
                {"station", station},
                {"weir", {{"coefficient", 3.0}, {"crest", {{0, crest}, {50, crest}}}}},
                {"gates", {gate}},
                {"culverts", {box}}};
}

}  // namespace

TEST(ValidationInlineSeriesSubmergence, SeriesStructureReportsNoSubmergence) {
    const Channel ch{50.0, 0.0, 0.03, manning_us, g_us};
    json reach{{"name", "Main"},
               {"initial_flow", 150},
               {"cross_sections", prismatic_sections(ch, 9, 400.0, 100.0, 0.001, 20.0)},
               {"upstream", {{"type", "flow_hydrograph"}, {"series", {{0, 150}, {2, 150}}}}},
               {"downstream", {{"type", "normal_depth"}, {"slope", 0.001}}}};
    // Upper weir (crest 102 ft) between stations 2800 and 2400; the lower structure between
    // 1200 and 800, its headwater held at 103.5 ft by the stage series at 1200.
    const json desc{{"units", "us"},
                    {"stem", "subm"},
                    {"rivers", json::array({json{{"name", "Creek"}, {"reaches", {reach}}}})},
                    {"structures", {weir_at("Upper", "2600", 102.0, 1.0, 99.5), weir_at("Lower", "1000", 101.0, 0.0, 98.0)}},
                    {"interior_hydrographs",
                     {{{"river", "Creek"},
                       {"reach", "Main"},
                       {"station", "1200"},
                       {"kind", "stage"},
                       {"series", {{0, 103.5}, {2, 103.5}}}}}},
                    {"simulation",
                     {{"start", "01JAN2001,0000"},
                      {"end", "01JAN2001,0200"},
                      {"interval", "1MIN"},
                      {"tolerance_wsel", 0.002},
                      {"tolerance_storage", 0.002}}}};
    int k_weir = 0, k_series = 0;
    double weir_subm_max = 0.0, gate_subm_max = 0.0, gate_q_max = 0.0, culvert_q_max = 0.0;
    double series_subm_max = 0.0, series_gate_max = 0.0, series_culvert_max = 0.0;
    int checked = 0;
    test::TempDir dir;
    const RunResult r = run_with_steps(dir, desc, [&] {
        if (k_weir == 0) {
            for (int32_t k = 1; k <= mod_data::i_weir_i_a.ubound(); ++k) {
                if (mod_data::i_weir_i_a(k).is_kib) k_series = k;
                else k_weir = k;
            }
        }
        ASSERT_GE(k_weir, 1);
        ASSERT_GE(k_series, 1);
        const i_weir_qvx& up = mod_qvx_best::i_weir_qvx_a(k_weir);
        const i_weir_qvx& dn = mod_qvx_best::i_weir_qvx_a(k_series);
        weir_subm_max = std::max(weir_subm_max, double(up.submergence));
        gate_subm_max = std::max(gate_subm_max, double(up.gate_submergence(1)));
        gate_q_max = std::max(gate_q_max, double(up.gate(1, 1)));
        culvert_q_max = std::max(culvert_q_max, double(up.culvert(1, 1)));
        series_subm_max = std::max(series_subm_max, std::fabs(double(dn.submergence)));
        series_culvert_max = std::max({series_culvert_max, std::fabs(double(dn.culvert(1, 1))),
                                       std::fabs(double(dn.flow_culvert))});
        series_gate_max = std::max({series_gate_max, std::fabs(double(dn.gate_submergence(1))),
                                    std::fabs(double(dn.gate(1, 1)))});
        ++checked;
    });
    ASSERT_EQ(r.status, 0) << tail_of(r.text);
    ASSERT_GT(checked, 100);
    EXPECT_GT(weir_subm_max, 0.5) << "the upper weir runs drowned in the held pool";
    EXPECT_GT(gate_subm_max, 0.5) << "the upper gate runs drowned in the held pool";
    EXPECT_GT(gate_q_max, 1.0) << "the upper gate passes flow";
    EXPECT_GT(culvert_q_max, 1.0) << "the upper culvert passes flow";
    EXPECT_EQ(series_culvert_max, 0.0) << "culvert flow reported for the structure whose flow the series gives";
    EXPECT_EQ(series_gate_max, 0.0) << "gate flow or submergence reported for the closed gate of the series structure";
    EXPECT_EQ(series_subm_max, 0.0) << "submergence reported for the structure whose flow the series gives";
}
