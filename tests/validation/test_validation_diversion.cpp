// End-to-end validation of a fixed-fraction diversion.
//
// A main river carries a hydrograph past a lateral structure that is the plan's diversion;
// a canal with a small inflow of its own (the tributary) receives, in the segment below its
// second section, the fraction f of the main-stem flow plus the canal's inflow, less the
// canal's inflow. Independent solution: once the flows have settled, mass balance of the
// two reaches gives
//     canal flow below the outlet      = f (Qmain + Qcanal)
//     main flow below the structure    = Qmain - (f (Qmain + Qcanal) - Qcanal)
// Norm: relative error of both flows, at the end of a steady hold of each inflow, below 0.5%;
// total outflow of the two reaches against the total inflow below 0.5%.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "state/network_unknowns.h"
#include "state/topology.h"
#include "validation_fixture.h"

namespace wep {
namespace {

using nlohmann::json;
using namespace test::validation;

constexpr double fraction = 0.3;
constexpr double q_canal = 20.0;  // cfs entering the canal at its upstream end

json diversion_plan() {
    const Channel main_ch{50.0, 0.0, 0.03, manning_us, g_us};
    const Channel canal_ch{30.0, 0.0, 0.03, manning_us, g_us};
    json main_reach{{"name", "Upper"},
                    {"initial_flow", 400},
                    {"cross_sections", prismatic_sections(main_ch, 9, 400.0, 100.0, 0.001, 20.0)},
                    {"upstream", {{"type", "flow_hydrograph"}, {"series", {{0, 400}, {2, 400}, {3, 600}, {6, 600}}}}},
                    {"downstream", {{"type", "normal_depth"}, {"slope", 0.001}}}};
    json canal_reach{{"name", "Cut"},
                     {"initial_flow", q_canal},
                     {"cross_sections", prismatic_sections(canal_ch, 7, 400.0, 98.0, 0.001, 15.0)},
                     {"upstream", {{"type", "flow_hydrograph"}, {"series", {{0, q_canal}, {6, q_canal}}}}},
                     {"downstream", {{"type", "normal_depth"}, {"slope", 0.001}}}};
    // Far above the water: the weir itself passes nothing. The diversion's flow is carried by
    // the structure's second stretch, so the crest has two stretches over three headwater
    // sections (the one before the structure and the two after it).
    const json crest{{0, 112}, {100, 112}, {200, 112}};
    return json{{"units", "us"},
                {"stem", "div"},
                {"rivers",
                 {json{{"name", "Main"}, {"reaches", {main_reach}}}, json{{"name", "Canal"}, {"reaches", {canal_reach}}}}},
                {"structures",
                 {{{"type", "lateral"},
                   {"name", "Diversion"},
                   {"river", "Main"},
                   {"reach", "Upper"},
                   {"station", "1800"},
                   {"weir", {{"coefficient", 2.6}, {"crest", crest}}},
                   {"headwater_stations", {0, 100, 200}},
                   {"diversion",
                    {{"tributary", {{"river", "Canal"}, {"reach", "Cut"}, {"station", "2400"}}},
                     {"outlet", {{"river", "Canal"}, {"reach", "Cut"}, {"station", "2000"}}},
                     {"fraction", fraction}}}}}},
                {"simulation", {{"start", "01JAN2001,0000"}, {"end", "01JAN2001,0600"}, {"interval", "1MIN"}}}};
}

struct Snapshot {
    double q_main = 0, q_main_below = 0, q_trib = 0, q_canal_below = 0, q_out_main = 0, q_out_canal = 0;
};

}  // namespace

// Case 6 (diversion): the canal carries its fraction of the combined flow and the main river
// what is left, at the end of a two-hour hold of 400 cfs and of a three-hour hold of 600 cfs.
TEST(ValidationDiversion, DiversionTakesItsFractionOfTheFlow) {
    std::vector<std::pair<double, Snapshot>> at{{2.0, {}}, {6.0, {}}};
    int found = 0;
    test::TempDir dir;
    const RunResult r = run_with_steps(dir, diversion_plan(), [&] {
        for (auto& [t, s] : at) {
            if (std::fabs(mod_ccomp::t - t) > 1e-4) continue;
            const ibc_con_rec* div = nullptr;
            for (int32_t k = 1; k <= mod_ibc::nibc; ++k)
                if (varo_ibc::ibc_con(k).ibc_kind == 18) div = &varo_ibc::ibc_con(k);
            ASSERT_NE(div, nullptr) << "no diversion among the interior boundaries";
            const int m = div->elem_up, trib = div->elem_aux, o = div->elem_dn;
            s.q_main = mod_ccomp::q(m);
            s.q_main_below = mod_ccomp::q(m + 1);
            s.q_trib = mod_ccomp::q(trib);
            s.q_canal_below = mod_ccomp::q(o + 1);
            s.q_out_main = mod_ccomp::q(mod_cbnd::noded(1));
            s.q_out_canal = mod_ccomp::q(mod_cbnd::noded(2));
            ++found;
        }
    });
    ASSERT_EQ(r.status, 0) << tail_of(r.text);
    ASSERT_EQ(found, 2) << "the run did not end steps at the hold ends";
    for (const auto& [t, s] : at) {
        SCOPED_TRACE("t = " + std::to_string(t) + " h");
        const double q_in = t < 3.0 ? 400.0 : 600.0;
        EXPECT_REL(s.q_main, q_in, 0.005);
        EXPECT_REL(s.q_trib, q_canal, 0.005);
        const double canal = fraction * (s.q_main + s.q_trib);
        EXPECT_REL(s.q_canal_below, canal, 0.005) << "canal flow against f (Qmain + Qcanal)";
        EXPECT_REL(s.q_main_below, s.q_main - (canal - s.q_trib), 0.005) << "main flow below the diversion";
        EXPECT_REL(s.q_out_main + s.q_out_canal, q_in + q_canal, 0.005) << "outflow against inflow";
    }
}

}  // namespace wep
