// End-to-end validation of a breach in a connection from an area into a reach: a crest 200 ft
// long at 106 ft (C 2.6) between the area and "Main" (the reach of the lateral-structure plans,
// 200 cfs, here 200 ft wide; its sections at 2000 and 1600 the structure's tailwater) holds the
// area's water at 105.5 ft until the breach, centred on the crest and triggered at 105 ft
// (so at the first step), cuts it linearly within half an hour to a trapezoid 40 ft wide at
// 102 ft with side slopes 1:1. The area drains through the opening; the river stays below the
// breach bottom, so the opening runs free. Two areas, each built by the plan builder and run
// through the program's run sequence for 2 hours in 2-minute steps:
//   - "Pond", a storage area of 50 acres with vertical sides;
//   - "Floodplain", a closed 2D flow area of 2000 x 1000 ft in 100 ft cells on flat ground
//     at 103 ft, the structure's line on its west side between y = 600 and y = 400.
// Norms (V the volume the area gave):
//   a. the opening follows the linear growth: bottom, width and side slopes of the breach
//      record and of the structure's breach block within 1e-3 ft at the end of every step;
//   b. volume: the area's loss from its own tables against the river's gain
//      (ΔV_river - (V_in - V_out), the reaches' volume tables) within 1e-3 V; the pond's loss
//      against the time integral of the structure's flow within 1e-3 V; the run's volume
//      accounting error below 0.05 %;
//   c. the pond's formed opening: per step with a head H above 0.3 ft over the breach bottom,
//      the flow is the free weir over the trapezoid, C (b H^1.5 + 0.8 H^2.5) (the bottom width
//      b at H^1.5, each 1:1 side adding 0.4 C H^2.5), within 2e-3, H from the pond's stage as
//      the structure's evaluation took it;
//   d. the area gives a real flow (above 300 cfs at its peak) and its stage falls by more than
//      half a foot.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "coupling/q2d_run.h"
#include "run/volume_accounting.h"
#include "state/gates_breaches.h"
#include "state/lateral_structure.h"
#include "state/mod_data.h"
#include "state/mod_time.h"
#include "state/pump_storage.h"
#include "state/result_generations.h"
#include "state/shared_blocks.h"
#include "state/unsteady_series.h"
#include "test_util.h"
#include "validation_fixture.h"

using namespace wep;
using namespace wep::test::validation;
using nlohmann::json;

namespace area_breach {

constexpr double weir_c = 2.6, top = 106.0, ws0 = 105.5, pond_acres = 50.0;

LeveeBreach breach_geometry(double bottom_el = 102.0, double width_ft = 40.0) {
    LeveeBreach b;
    b.top = top;
    b.trigger = 105.0;
    b.width_final = width_ft;
    b.bottom_final = bottom_el;
    b.slope = 1.0;
    b.form_time = 0.5;
    return b;
}

json breach_plan(bool is_2d, double ground = 103.0, const LeveeBreach& lv = breach_geometry()) {
    json d = spill_2d_plan(weir_c, 200.0, top, ground, false);
    json reach = spill_reach(json{{0, 200}, {4, 200}});
    reach["cross_sections"] = prismatic_sections(Channel{200.0, 0.0, 0.03, manning_us, g_us}, 9, 400.0, 100.0, 0.001, 20.0);
    d["rivers"][0]["reaches"][0] = reach;
    json st{{"type", "connection"},
            {"name", "Gap"},
            {"from", is_2d ? "Floodplain" : "Pond"},
            {"tailwater", {{"river", "Creek"}, {"reach", "Main"}, {"station", "2000"}}},
            {"weir", {{"coefficient", weir_c}, {"crest", {{0, top}, {200, top}}}}},
            {"breach", lv.breach(100.0)}};
    if (is_2d) {
        st["headwater_2d"] = {{"from", {0, 600}}, {"to", {0, 400}}};
        d["storage_areas"][0]["initial_elevation"] = ws0;
    } else {
        d["storage_areas"] = json::array(
            {json{{"name", "Pond"}, {"curve", {{95.0, 0.0}, {120.0, pond_acres * 25.0}}}, {"initial_elevation", ws0}}});
        d.erase("settings_2d");
    }
    d["structures"] = json::array({st});
    d["stem"] = is_2d ? "gap2d" : "gappond";
    d["simulation"]["end"] = "01JAN2001,0200";
    return d;
}

TEST(ValidationLateralAreaBreach, AreaDrainsThroughTheBreachIntoTheRiver) {
    for (const bool is_2d : {false, true}) {
        SCOPED_TRACE(is_2d ? "from a 2D flow area" : "from a storage area");
        const LeveeBreach lv = breach_geometry();
        double worst_open = 0.0, worst_weir = 0.0, v_flow = 0.0, q_peak = 0.0, out_prev = 0.0, in_prev = 0.0, v_2d = 0.0;
        int weir_steps = 0, steps = 0;
        Areas2D areas;
        test::TempDir dir;
        const RunResult r = run_with_steps(
            dir, breach_plan(is_2d),
            [&] {
                const double dt = mod_time::d_time_delta * 3600.0;
                const levee_breach_con& b = mod_un_data::levee_breach_con_a(1);
                const l_weir_i& rec = mod_data::l_weir_i_a(1);
                if (b.time_start < 1.0e30 && rec.breach.is_active)
                    worst_open = std::max(worst_open, lv.opening_error(b, rec.breach, mod_time::d_time_delta));
                const l_weir_qvx& x = mod_qvx_best::l_weir_qvx_a(1);
                v_flow += x.flow_total * dt;
                q_peak = std::max(q_peak, std::fabs(static_cast<double>(x.flow_total)));
                ++steps;
                if (is_2d) {
                    const q2d_area_state& st = *q2d_run_state(areas.get(), 1);
                    v_2d += (st.vol_reach_out - out_prev) - (st.vol_reach_in - in_prev);
                    out_prev = st.vol_reach_out;
                    in_prev = st.vol_reach_in;
                    return;
                }
                // c. the formed opening as a free trapezoidal weir at the pond's stage
                const double h = x.wsel_hw_first - lv.bottom_final;
                if (mod_time::d_time_step_end > b.time_start + lv.form_time + 1e-4 && h > 0.3) {
                    const double q_eq = weir_c * (lv.width_final * std::pow(h, 1.5) + 0.8 * std::pow(h, 2.5));
                    worst_weir = std::max(worst_weir, std::fabs(x.flow_total - q_eq) / q_eq);
                    ++weir_steps;
                }
            },
            &areas);
        ASSERT_EQ(r.status, 0) << tail_of(r.text);
        EXPECT_GE(steps, 59);
        EXPECT_TRUE(mod_un_data::levee_breach_con_a(1).is_breaching);
        EXPECT_LT(worst_open, 1e-3) << "the opening against the linear growth (ft)";
        EXPECT_GT(q_peak, 300.0);

        // b. volumes
        const double af = sqft_per_acre;
        const double gain = (river_volume_af() - cvol_act.vol_reach_beg - (cvol_act.tqus - cvol_act.tqds)) * af;
        double v = 0.0;
        if (is_2d) {
            const q2d_area_state& st = *q2d_run_state(areas.get(), 1);
            v = -(st.vol_end - st.vol_start);
            EXPECT_LT(std::fabs(v_2d - v), 1e-3 * v) << "the floodplain's count of its outflow " << v_2d << " against its loss " << v;
        } else {
            const double drop = ws0 - mod_storage::zsa_d_a(1);
            EXPECT_GT(drop, 0.5) << "the pond's fall (ft)";
            v = pond_acres * af * drop;
            EXPECT_LT(std::fabs(v - v_flow), 1e-3 * v) << "the pond's loss " << v << " against the flow's " << v_flow;
            EXPECT_GT(weir_steps, 30);
            EXPECT_LT(worst_weir, 2e-3) << "the formed opening against the free trapezoidal weir";
        }
        ASSERT_GT(v, 1.0e6);
        EXPECT_LT(std::fabs(gain - v), 1e-3 * v) << "the river's gain " << gain << " against the area's loss " << v;
        EXPECT_LT(vol_act::last.errpct, 0.05) << "the run's volume error (%)";
        std::printf("breach from %s into a reach: opening %.1e ft off the growth; area loss %.6e ft3, river gain %.6e "
                    "(rel %.2e), flow integral %.6e; trapezoid weir %.2e over %d steps; peak %.1f cfs; run error %.5f %%\n",
                    is_2d ? "a 2D area" : "a storage area", worst_open, v, gain, (gain - v) / v, v_flow, worst_weir,
                    weir_steps, q_peak, vol_act::last.errpct);
    }
}

// The same breach, from either area, opened deeper and wider: bottoms above and below the
// floodplain's ground (95 ft, or 103 ft for a bottom below it), widths up to twice the crest.
// The opening then draws more than the 2D area's cells along the line hold within a step.
// Norms (V the volume the area gave): the river's gain against the area's loss within 1e-4 V;
// the run's volume accounting error below 0.01 % (the storage area's stays below 0.0005 %).
TEST(ValidationLateralAreaBreach, DeepWideBreachKeepsTheVolume) {
    struct Case {
        double ground, bottom, width;
    } cases[] = {{95.0, 100.5, 150.0}, {95.0, 96.0, 400.0}, {95.0, 100.5, 400.0}, {103.0, 96.0, 150.0}};
    for (const Case& c : cases)
        for (const bool is_2d : {false, true}) {
            const std::string what = std::string(is_2d ? "2D area" : "storage area") + ", ground " + std::to_string(c.ground) +
                                     ", bottom " + std::to_string(c.bottom) + ", width " + std::to_string(c.width);
            SCOPED_TRACE(what);
            Areas2D areas;
            test::TempDir dir;
            json d = breach_plan(is_2d, c.ground, breach_geometry(c.bottom, c.width));
            if (!is_2d) d["storage_areas"][0]["curve"] = {{c.ground, 0.0}, {120.0, pond_acres * (120.0 - c.ground)}};
            const RunResult r = run_with_steps(dir, d, [] {}, &areas);
            ASSERT_EQ(r.status, 0) << tail_of(r.text);
            const double gain =
                (river_volume_af() - cvol_act.vol_reach_beg - (cvol_act.tqus - cvol_act.tqds)) * sqft_per_acre;
            double v = 0.0;
            if (is_2d) {
                const q2d_area_state& st = *q2d_run_state(areas.get(), 1);
                v = -(st.vol_end - st.vol_start);
            } else {
                v = pond_acres * sqft_per_acre * (ws0 - mod_storage::zsa_d_a(1));
            }
            ASSERT_GT(v, 1.0e6);
            EXPECT_LT(std::fabs(gain - v), 1e-4 * v) << "the river's gain " << gain << " against the area's loss " << v;
            EXPECT_LT(std::fabs(vol_act::last.errpct), 0.01) << "the run's volume error (%)";
            std::printf("%s: area loss %.6e ft3, river gain %.6e (rel %.2e), run error %.5f %%\n", what.c_str(), v, gain,
                        (gain - v) / v, vol_act::last.errpct);
        }
}

}  // namespace area_breach
