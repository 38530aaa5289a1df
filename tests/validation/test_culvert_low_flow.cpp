// A box culvert on a low-flow creek, run unsteady on the family of rating curves the plan
// builder computes (its flows from zero, closer together at the plan's lowest flow).
//   Creek: trapezoid 50 ft at the bottom, side slopes 2:1, banks 15 ft, n 0.035, bed slope
//   0.001, sections 1000 ft apart with two beside the crossing (50 ft either side of it);
//   normal depth at the outlet. Crossing: two 6 x 10 ft boxes 60 ft long (n 0.013,
//   entrance loss 0.5, exit loss 1.0, inlet chart 8 scale 2), their inlet at the bed of the
//   section before them, under a road 12 ft above it.
//   Norms and thresholds:
//     floods      10 cfs of base flow rising to 150 and to 1,500 cfs over 6 h: the run
//                 finishes, |volume error| / inflow volume < 0.1 %, and no flow at any
//                 section and output time below 0 (water moves downstream throughout)
//     headwater   at 10, 150 and 400 cfs held constant for 3 h, the energy of the section
//                 before the crossing (stage plus the velocity head of its trapezoid) within
//                 0.1 ft of the culvert's headwater computed here: the larger of the inlet
//                 control chart equation and the outlet control energy (tailwater at the
//                 section after the crossing, a part-full barrel profile integrated up from
//                 the outlet depth, or a full barrel's losses), plus the friction of the
//                 50 ft between that section and the barrel inlet
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "state/unsteady_arrays.h"
#include "state/shared_blocks.h"
#include "validation/culvert_equations.h"
#include "validation/validation_fixture.h"

namespace wep {
namespace {

using nlohmann::json;
using namespace test::validation;
namespace ce = test::culvert_equations;

constexpr double slope = 0.001, bed0 = 290.0;  // bed elevation at station 0
constexpr double span = 10, rise = 6, len = 60, n_barrel = 0.013, ke = 0.5, kx = 1.0;
const Channel creek{50.0, 2.0, 0.035, manning_us, g_us};
// Stations of the sections, upstream first; the crossing at 4500 between the 6th and 7th.
const double stations[] = {9000, 8000, 7000, 6000, 5000, 4550, 4450, 4000, 3000, 2000, 1000, 0};
constexpr std::size_t before = 5, after = 6;
constexpr double z_inlet = bed0 + slope * 4550, z_outlet = z_inlet - slope * len;

json creek_plan(const json& inflow, double q0, const std::string& end) {
    json xs = json::array();
    for (std::size_t i = 0; i < std::size(stations); ++i) {
        const double l = i + 1 < std::size(stations) ? stations[i] - stations[i + 1] : 0.0;
        xs.push_back(json{{"station", std::to_string(static_cast<long>(stations[i]))},
                          {"shape", {{"type", "trapezoid"}, {"bottom_width", creek.b}, {"side_slope", creek.z},
                                     {"height", 15.0}, {"invert", bed0 + slope * stations[i]}}},
                          {"n", {creek.n, creek.n, creek.n}},
                          {"lengths", {l, l, l}}});
    }
    const json reach{{"name", "Trib"},
                     {"initial_flow", q0},
                     {"cross_sections", xs},
                     {"upstream", inflow},
                     {"downstream", {{"type", "normal_depth"}, {"slope", slope}}}};
    const json box{{"name", "Boxes"}, {"shape", "box"}, {"barrels", 2}, {"rise", rise}, {"span", span},
                   {"length", len}, {"n", n_barrel}, {"entrance_loss", ke}, {"exit_loss", kx},
                   {"chart", 8}, {"scale", 2}, {"inverts", {z_inlet, z_outlet}},
                   {"stations", {{45, 45}, {65, 65}}}};
    return json{{"units", "us"},
                {"stem", "lowcul"},
                {"rivers", json::array({json{{"name", "Creek"}, {"reaches", {reach}}}})},
                {"structures",
                 {{{"type", "culvert"},
                   {"name", "Road"},
                   {"river", "Creek"},
                   {"reach", "Trib"},
                   {"station", "4500"},
                   {"weir", {{"coefficient", 2.6}, {"crest", {{0, z_inlet + 12}, {110, z_inlet + 12}}}}},
                   {"culverts", {box}}}}},
                {"simulation",
                 {{"start", "01JAN2001,0000"}, {"end", end}, {"interval", "1MIN"}, {"hydrograph_output", "10MIN"}}}};
}

const std::string series = "/Results/Unsteady/Output/Output Blocks/Base Output/Unsteady Time Series/Cross Sections/";

// Headwater energy of the two boxes for a flow q with the water surface zt at the section
// after the crossing, from the barrels' geometry: the larger of inlet and outlet control.
double culvert_headwater(double q, double zt) {
    const double qb = q / 2;  // each barrel
    const double a_full = span * rise, d = rise;
    // Inlet control, chart 8 scale 2 (k 0.061, M 0.75, c 0.04, Y 0.8); critical energy of a box.
    const double yc = std::cbrt(qb * qb / (span * span * ce::g_acc));
    const double s = slope * len / std::sqrt(len * len - slope * slope * len * len);
    const double hw_in = z_inlet + ce::chart_headwater(qb / (a_full * std::sqrt(d)), d, s, 1.5 * yc, 0.061, 0.75, 0.04, 0.8);
    // Outlet control: a full barrel when the tailwater stands above its top, else the
    // profile up the barrel from the outlet depth (the tailwater's, at least critical).
    const double a_tw = creek.area(zt - (bed0 + slope * stations[after]));
    const double hv_tw = std::pow(q / a_tw, 2) / (2 * ce::g_acc);
    double hw_out = 0;
    if (zt >= z_outlet + rise) {
        hw_out = zt + hv_tw + ce::full_barrel_head(qb, a_full, a_full / (2 * (span + rise)), len, n_barrel, ke, kx, hv_tw);
    } else {
        const Channel barrel{span, 0.0, n_barrel, manning_us, g_us};
        const double y_o = std::max(zt - z_outlet, yc * 1.0001);
        const double y_i = std::min(barrel.gvf_upstream(qb, slope, y_o, len), rise);
        const double v = qb / (span * y_i);
        hw_out = z_inlet + y_i + (1 + ke) * v * v / (2 * ce::g_acc);
    }
    return std::max(hw_in, hw_out);
}

TEST(CulvertLowFlow, FloodsOnATenCfsCreekFinishConserveAndFlowDownstream) {
    for (const double peak : {150.0, 1500.0}) {
        SCOPED_TRACE(peak);
        const json flood{{"type", "flow_hydrograph"}, {"series", {{0, 10}, {2, 10}, {8, peak}, {14, 10}, {24, 10}}}};
        test::TempDir dir;
        const RunResult r = run_plan_in(dir, creek_plan(flood, 10, "02JAN2001,0000"));
        ASSERT_EQ(r.status, 0) << tail_of(r.text);
        EXPECT_NE(r.text.find("Finished Unsteady Flow Simulation"), std::string::npos);
        const double inflow = cvol_act.tqus + cvol_act.tqlat;
        ASSERT_GT(inflow, 0.0);
        EXPECT_LT(std::fabs(mod_un_data::vol_act_err_d), 1e-3 * inflow)
            << "error " << mod_un_data::vol_act_err_d << " acre-ft of " << inflow;
        std::vector<hsize_t> qd;
        const std::vector<double> flow = h5_dataset(r.hdf_path, series + "Flow", qd);
        ASSERT_EQ(qd.size(), 2u);
        ASSERT_EQ(qd[1], std::size(stations));
        const auto low = std::min_element(flow.begin(), flow.end());
        EXPECT_GE(*low, 0.0) << "at output row " << (low - flow.begin()) / qd[1] << ", section "
                             << (low - flow.begin()) % qd[1];
        EXPECT_GT(*std::max_element(flow.begin(), flow.end()), 0.9 * peak);
        std::printf("flood of %.0f cfs: volume error %.5f %%, least flow %.2f cfs\n", peak,
                    100 * mod_un_data::vol_act_err_d / inflow, *low);
    }
}

TEST(CulvertLowFlow, HeadwaterAtConstantFlowsIsTheCulvertsControl) {
    for (const double q : {10.0, 150.0, 400.0}) {
        SCOPED_TRACE(q);
        // The creek's flows after the 3 h run (10 cfs, a 1,500 cfs flood) give the family its
        // range, as on the creek with its floods.
        const json steady{{"type", "flow_hydrograph"}, {"series", {{0, q}, {3, q}, {3.5, 10}, {4, 1500}}}};
        test::TempDir dir;
        const RunResult r = run_plan_in(dir, creek_plan(steady, q, "01JAN2001,0300"));
        ASSERT_EQ(r.status, 0) << tail_of(r.text);
        const std::vector<double> last = h5_first_last_rows(r.hdf_path, series + "Water Surface").second;
        const std::vector<double> ql = h5_first_last_rows(r.hdf_path, series + "Flow").second;
        ASSERT_EQ(last.size(), std::size(stations));
        ASSERT_EQ(ql.size(), std::size(stations));
        EXPECT_NEAR(ql[before], q, 1e-3 * q);
        const double z_hw = last[before], z_tw = last[after];
        const double a_hw = creek.area(z_hw - (bed0 + slope * stations[before]));
        const double eg = z_hw + std::pow(q / a_hw, 2) / (2 * g_us);
        // friction of the creek over the 50 ft from the section before to the barrel inlet
        const double hf = 50 * creek.sf(q, z_hw - (bed0 + slope * stations[before]));
        const double hw = culvert_headwater(q, z_tw);
        EXPECT_NEAR(eg, hw + hf, 0.1) << "tailwater " << z_tw;
        std::printf("%.0f cfs: headwater energy %.3f ft, culvert control %.3f ft (%+.3f)\n", q, eg, hw + hf,
                    eg - hw - hf);
    }
}

}  // namespace
}  // namespace wep
