// A levee breach from a low-flow reach into a 2D area of 50 ft cells with a normal-depth
// outlet. Once the flood has passed, the opening, which stands on the reach's bed, would draw
// more than the whole base flow (63.5 cfs of 60): the section below it runs dry and is held at
// its floor, and the water the floor puts back must not reach the area (it did: 1.55 % of the
// inflow made, about 8 cfs for as long as the run lasted). The area's own books close (its
// volume change equals the structure's flow into it).
//   Reach: 11 trapezoidal sections (bottom 50 ft, side slopes 2:1, banks 15 ft, n 0.035)
//   1000 ft apart, bed slope 0.001 from 110 ft, 60 cfs rising to 1,500 cfs between 4 and 12 h
//   and back by 24 h; normal depth at the outlet. Levee at station 5500 (top 115 ft, 200 ft
//   long) breached at 108 ft to 100 ft wide, its bottom at 104 ft (below the bed, so on it).
//   Area: 2000 x 1000 ft, 50 ft cells, flat ground at 103 ft, n 0.05, a normal-depth line
//   (slope 0.001) along its east side. 60 h in 1-minute steps.
//   Norms and thresholds:
//     volume      |run's volume error| / inflow < 0.1 %; the area's change against the time
//                 integral of the structure's flow within 0.1 %
//     supply      the breach's flow at the end, long after the flood, no more than the reach's
//                 60 cfs of base flow
//     direction   no step's breach flow of the opposite sign to the last nonzero one while the
//                 reach at the levee stands above the area's cell behind its centre line
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "coupling/q2d_run.h"
#include "state/gates_breaches.h"
#include "state/mod_time.h"
#include "state/network_unknowns.h"
#include "state/result_generations.h"
#include "state/shared_blocks.h"
#include "test_util.h"
#include "validation_fixture.h"

using namespace wep;
using namespace wep::test::validation;
using nlohmann::json;

namespace {

json fine_cells_plan() {
    const Channel ch{50.0, 2.0, 0.035, manning_us, g_us};
    const json reach{{"name", "Main"},
                     {"initial_flow", 60},
                     {"cross_sections", prismatic_sections(ch, 11, 1000.0, 110.0, 0.001, 15.0)},
                     {"upstream", {{"type", "flow_hydrograph"}, {"series", {{0, 60}, {4, 60}, {12, 1500}, {24, 60}, {100, 60}}}}},
                     {"downstream", {{"type", "normal_depth"}, {"slope", 0.001}}}};
    LeveeBreach lv;
    lv.top = 115.0;
    lv.trigger = 108.0;
    lv.bottom_final = 104.0;
    lv.width_final = 100.0;
    const json levee{{"type", "lateral"}, {"name", "Levee"}, {"river", "Creek"}, {"reach", "Main"},
                     {"station", "5500"}, {"to", "Floodplain"},
                     {"weir", {{"coefficient", 2.6}, {"crest", {{0, lv.top}, {200, lv.top}}}}},
                     {"breach", lv.breach(100.0)}, {"tailwater_2d", {{"from", {0, 600}}, {"to", {0, 400}}}}};
    const json area{{"rectangle", {0, 0, 2000, 1000}},
                    {"cell_size", 50},
                    {"terrain", {{"plane", {{"elevation", 103.0}, {"slope_x", 0.0}, {"slope_y", 0.0}}}}},
                    {"mannings_n", 0.05},
                    {"samples", 2},
                    {"boundary_lines", json::array({json{{"name", "East"}, {"type", "normal_depth"},
                                                         {"from", {2000, 0}}, {"to", {2000, 1000}}, {"slope", 0.001}}})},
                    {"parameters", {{"ws_tolerance", 0.001}, {"volume_tolerance", 0.001}, {"max_iterations", 40}}}};
    return json{{"units", "us"},
                {"stem", "levee2d"},
                {"rivers", json::array({json{{"name", "Creek"}, {"reaches", {reach}}}})},
                {"structures", json::array({levee})},
                {"storage_areas", json::array({json{{"name", "Floodplain"}, {"initial_elevation", 103.0},
                                                    {"area_2d", area}}})},
                {"settings_2d", {{"cores", 1}}},
                {"simulation", {{"start", "01JAN2001,0000"}, {"end", "03JAN2001,1200"}, {"interval", "1MIN"}}}};
}

}  // namespace

TEST(ValidationBreach2dFineCells, BreachFromALowFlowReachKeepsTheVolume) {
    Areas2D areas;
    double v_q = 0.0, last = 0.0;
    int reversals = 0;
    test::TempDir dir;
    const RunResult r = run_with_steps(dir, fine_cells_plan(), [&] {
        const double q = mod_qvx_best::l_weir_qvx_a(1).flow_total;
        v_q += q * mod_time::d_time_delta * 3600.0;
        const q2d_area_state* st = q2d_run_state(areas.get(), 1);
        const int32_t c = mod_un_data::levee_breach_con_a(1).ref_ics_tw;
        const double z_area = st && c >= 1 && c <= st->cell_ws_a.size() ? st->cell_ws_a(c) : 0.0;
        const double z_reach = std::min(mod_ccomp::z(5), mod_ccomp::z(6));  // the sections at 6000 and 5000
        if (last * q < 0.0 && z_reach > z_area) ++reversals;
        if (q != 0.0) last = q;
    }, &areas);
    ASSERT_EQ(r.status, 0) << tail_of(r.text);
    const double inflow = cvol_act.tqus + cvol_act.tqlat;
    ASSERT_GT(inflow, 0.0);
    EXPECT_LT(std::fabs(mod_un_data::vol_act_err_d), 1e-3 * inflow) << "error " << mod_un_data::vol_act_err_d;
    const q2d_area_state& st = *q2d_run_state(areas.get(), 1);
    ASSERT_GT(v_q, 1.0e6);
    EXPECT_REL(st.vol_end - st.vol_start + st.vol_out - st.vol_in, v_q, 1e-3);
    EXPECT_EQ(reversals, 0);
    EXPECT_LE(last, 60.0) << "the breach passes more than the reach brings";
}
