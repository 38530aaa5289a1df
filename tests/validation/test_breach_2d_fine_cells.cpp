// A low-flow reach passing water into a 2D area of 50 ft cells with a normal-depth outlet, over
// an opening below the reach's bed, through a flood and long after it. Three rows:
//   breach  a levee breach whose bottom (104 ft) lies below the bed (105.5 ft at the levee).
//           Once the flood has passed, the opening would draw more than the whole base flow
//           (63.5 cfs of 60): the section below it runs dry and is held at its floor, and the
//           water the floor puts back must not reach the area (it did: 1.55 % of the inflow
//           made, about 8 cfs for as long as the run lasted).
//   notch   no breach: the weir's crest has a notch 100 ft wide at 104 ft, 1.5 ft below the
//           bed. The river cannot be drawn below its bed, nor enter the river below it: the
//           notch passes water over the bed (it did over its own crest: the flow swung between
//           +4,500 and -9,000 cfs every step from the first one and the run made 516 % of its
//           inflow, with exit 0).
//   breach onto higher ground
//           the breach with the area's ground, and its starting water surface, at 106 ft, above
//           the opening and the bed; the area has no volume check. Once the flood has passed, the
//           tailwater values along the crest, which average neighbouring cells, stand above a
//           cell that holds next to nothing, and the network's step draws from it what its
//           neighbour holds; nothing bounded what a cell gave, and the water the reach gave
//           back stayed in the cells it entered: from 29.4 h the flow changed sign every step,
//           grew to thousands of cfs and the run ended unstable at 37 h.
//   Reach: 11 trapezoidal sections (bottom 50 ft, side slopes 2:1, banks 15 ft, n 0.035)
//   1000 ft apart, bed slope 0.001 from 110 ft, 60 cfs rising to 1,500 cfs between 4 and 12 h
//   and back by 24 h; normal depth at the outlet. Levee at station 5500 (top 115 ft, 200 ft
//   long), the breach at 108 ft to 100 ft wide.
//   Area: 2000 x 1000 ft, 50 ft cells, flat ground at 103 ft (106 ft in the last row), n 0.05,
//   a normal-depth line (slope 0.001) along its east side. 60 h in 1-minute steps.
//   Norms and thresholds, each row:
//     volume      |run's volume error| / inflow < 0.1 %; the area's change against the time
//                 integral of the structure's flow within 0.1 %
//     supply      the structure's flow at the end, long after the flood, no more than the
//                 reach's 60 cfs of base flow
//     direction   no step's structure flow of the opposite sign to the last nonzero one while
//                 the reach at the levee stands above every area cell behind the structure
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "coupling/q2d_run.h"
#include "state/mod_time.h"
#include "state/network_unknowns.h"
#include "state/result_generations.h"
#include "state/shared_blocks.h"
#include "structures/lateral_unsteady.h"
#include "test_util.h"
#include "validation_fixture.h"

using namespace wep;
using namespace wep::test::validation;
using nlohmann::json;

namespace {

constexpr double base_flow = 60.0;

// notch_crest below 1e30: no breach, the weir's crest lowered to notch_crest over the middle
// 100 ft of its 200.
// z_area: the area's flat ground and its initial water surface (ft).
json fine_cells_plan(double notch_crest, double z_area) {
    const Channel ch{50.0, 2.0, 0.035, manning_us, g_us};
    const json reach{{"name", "Main"},
                     {"initial_flow", base_flow},
                     {"cross_sections", prismatic_sections(ch, 11, 1000.0, 110.0, 0.001, 15.0)},
                     {"upstream", {{"type", "flow_hydrograph"}, {"series", {{0, 60}, {4, 60}, {12, 1500}, {24, 60}, {100, 60}}}}},
                     {"downstream", {{"type", "normal_depth"}, {"slope", 0.001}}}};
    LeveeBreach lv;
    lv.top = 115.0;
    lv.trigger = 108.0;
    lv.bottom_final = 104.0;
    lv.width_final = 100.0;
    json levee{{"type", "lateral"}, {"name", "Levee"}, {"river", "Creek"}, {"reach", "Main"},
               {"station", "5500"}, {"to", "Floodplain"},
               {"weir", {{"coefficient", 2.6}, {"crest", {{0, lv.top}, {200, lv.top}}}}},
               {"breach", lv.breach(100.0)}, {"tailwater_2d", {{"from", {0, 600}}, {"to", {0, 400}}}}};
    if (notch_crest < 1e30) {
        levee.erase("breach");
        levee["weir"]["crest"] = {{0, lv.top}, {50, lv.top}, {50, notch_crest}, {150, notch_crest}, {150, lv.top}, {200, lv.top}};
    }
    const json area{{"rectangle", {0, 0, 2000, 1000}},
                    {"cell_size", 50},
                    {"terrain", {{"plane", {{"elevation", z_area}, {"slope_x", 0.0}, {"slope_y", 0.0}}}}},
                    {"mannings_n", 0.05},
                    {"samples", 2},
                    {"boundary_lines", json::array({json{{"name", "East"}, {"type", "normal_depth"},
                                                         {"from", {2000, 0}}, {"to", {2000, 1000}}, {"slope", 0.001}}})},
                    {"parameters", {{"ws_tolerance", 0.001}, {"volume_tolerance", 0.001}, {"max_iterations", 40}}}};
    return json{{"units", "us"},
                {"stem", "levee2d"},
                {"rivers", json::array({json{{"name", "Creek"}, {"reaches", {reach}}}})},
                {"structures", json::array({levee})},
                {"storage_areas", json::array({json{{"name", "Floodplain"}, {"initial_elevation", z_area},
                                                    {"area_2d", area}}})},
                {"settings_2d", {{"cores", 1}}},
                {"simulation", {{"start", "01JAN2001,0000"}, {"end", "03JAN2001,1200"}, {"interval", "1MIN"}}}};
}

}  // namespace

TEST(ValidationBreach2dFineCells, LowFlowReachOverAnOpeningBelowItsBedKeepsTheVolume) {
    const struct {
        const char* name;
        double notch_crest;
        double z_area;
    } rows[] = {{"breach", 1e30, 103.0}, {"notch", 104.0, 103.0}, {"breach onto higher ground", 1e30, 106.0}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Areas2D areas;
        double v_q = 0.0, last = 0.0;
        int reversals = 0;
        test::TempDir dir;
        const RunResult r = run_with_steps(dir, fine_cells_plan(row.notch_crest, row.z_area), [&] {
            const double q = mod_qvx_best::l_weir_qvx_a(1).flow_total;
            v_q += q * mod_time::d_time_delta * 3600.0;
            // the highest cell behind the structure
            double z_area = -1e30;
            if (!mod_lw_un::rec_a.empty())
                for (const float z : mod_lw_un::rec_a.front().st.c.ws_cell_tw) z_area = std::max(z_area, static_cast<double>(z));
            const double z_reach = std::min(mod_ccomp::z(5), mod_ccomp::z(6));  // the sections at 6000 and 5000
            if (last * q < 0.0 && z_reach > z_area) ++reversals;
            if (q != 0.0) last = q;
        }, &areas);
        ASSERT_EQ(r.status, 0) << tail_of(r.text);
        const double inflow = cvol_act.tqus + cvol_act.tqlat;
        ASSERT_GT(inflow, 0.0);
        EXPECT_LT(std::fabs(mod_un_data::vol_act_err_d), 1e-3 * inflow) << "error " << mod_un_data::vol_act_err_d;
        const q2d_area_state& st = *q2d_run_state(areas.get(), 1);
        const double area_change = st.vol_end - st.vol_start + st.vol_out - st.vol_in;
        std::printf("%s: volume error %.5f %% of the inflow, the area's change against the structure's flow %+.2e, "
                    "%d reversals, %.2f cfs at the end\n",
                    row.name, 100.0 * mod_un_data::vol_act_err_d / inflow, v_q != 0.0 ? area_change / v_q - 1.0 : 0.0,
                    reversals, last);
        EXPECT_GT(v_q, 1.0e6);
        EXPECT_REL(area_change, v_q, 1e-3);
        EXPECT_EQ(reversals, 0);
        EXPECT_GT(last, 0.0);
        EXPECT_LE(last, base_flow) << "the structure passes more than the reach brings";
    }
}
