// End-to-end validation of a connection from a storage area into a reach: "Pond", a storage
// area with vertical sides (a flat elevation-volume curve), holds water at 105.5 ft and
// receives nothing; it drains over a weir (crest 200 ft long at 104 ft, C 2.6) into "Main"
// (the reach of the lateral-structure plans, here 200 ft wide: 200 cfs, its sections at 2000
// and 1600 the structure's tailwater). The river stays more than 2 ft below the crest (at most
// about 101 ft with the pond's flow), so the weir runs free for the whole run. Built by the plan builder and run through the program's run
// sequence for 3 hours in 2-minute steps; two ponds: 50 acres, drawn down from 1.5 ft to
// 0.23 ft of head (its flow falls from 950 to 65 cfs), and 2000 acres, whose flow falls by a
// tenth.
// Norms (V the volume the pond gave, Q the structure's flow of a step):
//   a. volume: |ΔV_pond + Σ Q dt| <= 1e-3 V (the pond's loss from its own curve at the
//      computed stages against the time integral of the structure's flow); the river gains
//      what the pond loses, |ΔV_river - (V_in - V_out) - V| <= 1e-3 V (the reaches' own volume
//      tables); the run's own volume accounting error below 0.05 % (of its total volume, which
//      counts the pond's loss: 0.02 % measured with the large pond);
//   b. weir: per step with a head above 0.05 ft, |Q - C L H^1.5| <= 1e-3 Q, with H the pond's
//      stage above the crest as the structure's evaluation took it (its result record), which
//      is the pond's stage at the step end within 0.001 ft (the iteration's tolerance 1e-4);
//      the flow's derivative with the pond's stage (what the pond's row takes) within 1e-3 of
//      1.5 C L H^0.5;
//   c. the river's gain (the 2000-acre pond): once the first wave has passed (after the first
//      hour) the flow increase at the reach's downstream end lies within 1% of the structure's
//      flow of the same step (the structure's flow falls by about 35 cfs an hour and reaches
//      the downstream end some 12 minutes later: 0.8% measured);
//   d. results: the structure's "Total Flow" and "Weir Flow" columns of the plan file, the
//      river's "Flow Lateral" rows summed and the negative of the pond's "Flow" equal the flow
//      of the step within 1e-5 of the largest flow; its "Stage HW" is the pond's stage within 0.001 ft, its "Stage TW" the river's,
//      more than 2 ft below the crest.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "planbuilder/description.h"
#include "run/volume_accounting.h"
#include "state/mod_time.h"
#include "state/network_unknowns.h"
#include "state/pump_storage.h"
#include "state/result_generations.h"
#include "state/shared_blocks.h"
#include "state/topology.h"
#include "test_util.h"
#include "validation_fixture.h"

using namespace wep;
using namespace wep::test::validation;
using nlohmann::json;

namespace pond_outlet {

constexpr double weir_c = 2.6, weir_len = 200.0, crest = 104.0;
constexpr double pond_z0 = 105.5, q_river = 200.0;

json pond_plan(double pond_acres) {
    json reach = spill_reach(json{{0, q_river}, {4, q_river}});
    reach["cross_sections"] = prismatic_sections(Channel{200.0, 0.0, 0.03, manning_us, g_us}, 9, 400.0, 100.0, 0.001, 20.0);
    json d{{"units", "us"},
           {"stem", "pondout"},
           {"rivers", json::array({json{{"name", "Creek"}, {"reaches", {reach}}}})},
           {"storage_areas", json::array({json{{"name", "Pond"},
                                               {"curve", {{95.0, 0.0}, {120.0, pond_acres * 25.0}}},
                                               {"initial_elevation", pond_z0}}})},
           {"structures", json::array({json{{"type", "connection"},
                                            {"name", "Outlet"},
                                            {"from", "Pond"},
                                            {"tailwater", {{"river", "Creek"}, {"reach", "Main"}, {"station", "2000"}}},
                                            {"weir", {{"coefficient", weir_c}, {"crest", {{0, crest}, {weir_len, crest}}}}}}})},
           {"simulation",
            {{"start", "01JAN2001,0000"}, {"end", "01JAN2001,0300"}, {"interval", "2MIN"}, {"mapping_output", "2MIN"},
             {"tolerance_storage", 0.0001}, {"tolerance_wsel", 0.0001}, {"max_iterations", 30}}}};
    return d;
}


TEST(ValidationLateralFromStorage, PondDrainsOverAWeirIntoTheRiver) {
    struct Case {
        const char* what;
        double acres;
        bool river_gain;  // check c.
    };
    for (const Case& cs : {Case{"a pond of 50 acres drawn down by 1.3 ft", 50.0, false},
                           Case{"a pond of 2000 acres whose outflow falls by a tenth", 2000.0, true}}) {
    SCOPED_TRACE(cs.what);
    const double pond_acres = cs.acres;
    struct step {
        double t, q, hw, q_ds, z_pond, dq_dz;
    };
    std::vector<step> steps;
    double v_flow = 0.0;  // ft3: the time integral of the structure's flow
    int32_t ds_xs = 0;
    test::TempDir dir;
    const RunResult r = run_with_steps(dir, pond_plan(pond_acres), [&] {
        const l_weir_qvx& x = mod_qvx_best::l_weir_qvx_a(1);
        const double dt = mod_time::d_time_delta * 3600.0;
        v_flow += x.flow_total * dt;
        ds_xs = mod_data::reach(1).node_last > 0 ? mod_tepo::node2ics(mod_data::reach(1).node_last) : 0;
        steps.push_back({mod_time::d_time_step_end, x.flow_total, x.wsel_hw_first, ds_xs > 0 ? mod_ccomp::q(ds_xs) : 0.0,
                         mod_storage::zsa_d_a(1), x.dflow_dstage_hw});
    });
    ASSERT_EQ(r.status, 0) << tail_of(r.text);
    ASSERT_GE(steps.size(), 85u);
    ASSERT_GT(ds_xs, 0);

    // a. volumes
    const double af = sqft_per_acre;
    const double v_pond = pond_acres * af * (pond_z0 - mod_storage::zsa_d_a(1));  // ft3 the pond gave
    ASSERT_GT(v_pond, 1.0e6);
    EXPECT_LT(std::fabs(v_pond - v_flow), 1e-3 * v_pond) << "the pond's loss " << v_pond << " against the flow's " << v_flow;
    const double gain = (river_volume_af() - cvol_act.vol_reach_beg - (cvol_act.tqus - cvol_act.tqds)) * af;
    EXPECT_LT(std::fabs(gain - v_pond), 1e-3 * v_pond) << "the river's gain " << gain << " against the pond's loss " << v_pond;
    EXPECT_LT(vol_act::last.errpct, 0.05) << "the run's volume error (%)";

    // b. the weir equation at the pond's stage; c. the river's gain downstream
    double worst_weir = 0.0, worst_ds = 0.0, q_peak = 0.0, worst_stage = 0.0, worst_dq = 0.0;
    int weir_steps = 0, ds_steps = 0;
    for (const step& s : steps) {
        q_peak = std::max(q_peak, std::fabs(s.q));
        worst_stage = std::max(worst_stage, std::fabs(s.hw - s.z_pond));
        const double h = s.hw - crest;
        if (h > 0.05) {
            const double q_eq = weir_c * weir_len * std::pow(h, 1.5);
            worst_weir = std::max(worst_weir, std::fabs(s.q - q_eq) / q_eq);
            const double dq_eq = 1.5 * weir_c * weir_len * std::sqrt(h);
            worst_dq = std::max(worst_dq, std::fabs(s.dq_dz - dq_eq) / dq_eq);
            ++weir_steps;
        }
        if (cs.river_gain && s.t > 1.0) {
            worst_ds = std::max(worst_ds, std::fabs((s.q_ds - q_river) - s.q) / s.q);
            ++ds_steps;
        }
    }
    ASSERT_GT(q_peak, 500.0);
    EXPECT_GT(weir_steps, 80);
    EXPECT_LT(worst_weir, 1e-3) << "against the free-weir equation";
    EXPECT_LT(worst_dq, 1e-3) << "the flow's derivative with the pond's stage against 1.5 C L H^0.5";
    EXPECT_LT(worst_stage, 1e-3) << "the evaluation's headwater against the pond's stage at the step end (ft)";
    if (cs.river_gain) {
        EXPECT_GE(ds_steps, 55);
        EXPECT_LT(worst_ds, 1e-2) << "the flow increase at the downstream end against the structure's flow";
    }

    // d. the results of the plan file
    const std::string ts = "/Results/Unsteady/Output/Output Blocks/Base Output/Unsteady Time Series/";
    std::vector<hsize_t> dt_d, sv_d, fl_d, sa_d;
    const std::vector<double> time = h5_dataset(r.hdf_path, ts + "Time", dt_d);
    const std::vector<double> sv = h5_dataset(r.hdf_path, ts + "SA 2D Area Conn/Outlet/Structure Variables", sv_d);
    const std::vector<double> fl = h5_dataset(r.hdf_path, ts + "Cross Sections/Flow Lateral", fl_d);
    const std::vector<double> sa = h5_dataset(r.hdf_path, ts + "Storage Areas/Flow", sa_d);
    ASSERT_EQ(sv_d.size(), 2u);
    ASSERT_EQ(fl_d.size(), 2u);
    ASSERT_EQ(sv_d[0], time.size());
    ASSERT_EQ(fl_d[0], time.size());
    ASSERT_EQ(sa_d.size(), 2u);
    ASSERT_EQ(sa_d[0], time.size());
    double worst_rows = 0.0, worst_hw = 0.0, tw_max = -1.0e30;
    int matched = 0;
    std::size_t k = 0;
    for (const step& s : steps) {
        while (k < time.size() && time[k] * 24.0 < s.t - 1e-4) ++k;
        if (k >= time.size() || std::fabs(time[k] * 24.0 - s.t) > 1e-4) continue;
        ++matched;
        double lat = 0.0;
        for (hsize_t j = 0; j < fl_d[1]; ++j) lat += fl[k * fl_d[1] + j];
        // "Total Flow", "Weir Flow", "Stage HW", "Stage TW" lead the row
        const double* row = &sv[k * sv_d[1]];
        worst_rows = std::max({worst_rows, std::fabs(row[0] - s.q), std::fabs(row[1] - s.q), std::fabs(lat - s.q),
                               std::fabs(sa[k * sa_d[1]] + s.q)});
        worst_hw = std::max(worst_hw, std::fabs(row[2] - s.z_pond));
        tw_max = std::max(tw_max, row[3]);
    }
    EXPECT_GE(matched, static_cast<int>(steps.size()) - 1);
    EXPECT_LE(worst_rows, 1e-5 * q_peak) << "largest difference of the result rows (cfs)";
    EXPECT_LT(worst_hw, 1e-3) << "the row's headwater stage against the pond's (ft)";
    EXPECT_GT(tw_max, 99.0);
    EXPECT_LT(tw_max, crest - 2.0) << "the river's stage at the structure stays far below the crest";
    std::printf("storage area into a reach, %s: pond loss %.6e ft3, flow integral %.6e (rel %.2e), river gain %.6e (rel %.2e); "
                "weir equation %.2e, its derivative %.2e over %d steps; downstream gain %.2e over %d steps; result rows %.2e cfs of %.1f; "
                "row stage HW %.1e ft off the pond's, highest stage TW %.2f ft; run error %.5f %%\n",
                cs.what, v_pond, v_flow, (v_flow - v_pond) / v_pond, gain, (gain - v_pond) / v_pond, worst_weir, worst_dq, weir_steps, worst_ds,
                ds_steps, worst_rows, q_peak, worst_hw, tw_max, vol_act::last.errpct);
    }
}

}  // namespace pond_outlet

namespace pond_outlet {

// The finite-volume network lays no sides for such a structure (its flow would leave the pond
// and reach no river): the run stops at the structure's first evaluation, naming it.
TEST(ValidationLateralFromStorage, FiniteVolumeNetworkStopsOnIt) {
    json d = pond_plan(50.0);
    d["simulation"]["plan_hdf"] = {{"methodology", "Finite Volume"}, {"solver_cores", 1}};
    test::TempDir dir;
    namespace pb = ::wep::planbuilder;
    const RunResult r = run_built_plan(dir, pb::build_plan(pb::parse_description(d), dir.path().string()), true);
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.text.find("runs from storage area Pond into a reach: the finite-volume network computes no flow"),
              std::string::npos)
        << tail_of(r.text);
    EXPECT_NE(r.text.find("Unsteady flow encountered an error."), std::string::npos);
}

}  // namespace pond_outlet

namespace pond_outlet {

// The river's flood drowns the weir (crest lowered to 101 ft, the pond starting at 101.2 ft):
// the water first leaves the pond, then the risen river flows back over the crest into it and
// leaves it again as the flood passes: every stage of both sides enters the rows.
// Norms (W = Σ|Q| dt the volume that crossed the crest either way): the river's change, less
// what its ends passed, against the pond's loss within 1e-4 W (the rows move the water from
// one side to the other: 3e-6 measured); |ΔV_pond + Σ Q dt| <= 2e-3 W (Q the structure's
// reported flow, the evaluation of a step's last iteration, which differs from what its rows
// carried by the drowned weir's steep derivatives times the last corrections, within the
// iteration's tolerance: 8e-4 measured); the run's volume accounting error below 0.05 %.
TEST(ValidationLateralFromStorage, RiverFloodDrownsTheWeirAndFillsThePond) {
    constexpr double low_crest = 101.0, z0 = 101.2, acres = 50.0;
    json d = pond_plan(acres);
    d["storage_areas"][0]["initial_elevation"] = z0;
    d["structures"][0]["weir"]["crest"] = {{0, low_crest}, {weir_len, low_crest}};
    d["rivers"][0]["reaches"][0]["upstream"]["series"] = {{0, 200}, {0.5, 200}, {1.5, 4000}, {3, 4000}, {4.5, 200}, {6, 200}};
    d["simulation"]["end"] = "01JAN2001,0600";
    double v_flow = 0.0, w = 0.0, q_min = 0.0, q_max = 0.0, z_max = z0;
    test::TempDir dir;
    const RunResult r = run_with_steps(dir, d, [&] {
        const double q = mod_qvx_best::l_weir_qvx_a(1).flow_total, dt = mod_time::d_time_delta * 3600.0;
        v_flow += q * dt;
        w += std::fabs(q) * dt;
        q_min = std::min(q_min, q);
        q_max = std::max(q_max, q);
        z_max = std::max(z_max, mod_storage::zsa_d_a(1));
    });
    ASSERT_EQ(r.status, 0) << tail_of(r.text);
    EXPECT_GT(q_max, 20.0) << "the pond first drains";
    EXPECT_LT(q_min, -200.0) << "the flood flows back into the pond";
    EXPECT_GT(z_max, z0 + 1.0) << "the pond fills";
    const double af = sqft_per_acre;
    const double v_pond = acres * af * (z0 - mod_storage::zsa_d_a(1));  // ft3 the pond gave (net)
    ASSERT_GT(w, 1.0e6);
    EXPECT_LT(std::fabs(v_pond - v_flow), 2e-3 * w) << "the pond's change " << v_pond << " against the flow's " << v_flow;
    const double gain = (river_volume_af() - cvol_act.vol_reach_beg - (cvol_act.tqus - cvol_act.tqds)) * af;
    EXPECT_LT(std::fabs(gain - v_pond), 1e-4 * w) << "the river's gain " << gain << " against the pond's loss " << v_pond;
    EXPECT_LT(vol_act::last.errpct, 0.05) << "the run's volume error (%)";
    std::printf("storage area into a reach, drowned and reversed: flows %.1f .. %.1f cfs, pond up to %.2f ft; pond change "
                "%.6e ft3, flow integral %.6e, river gain %.6e, of %.6e ft3 crossing (rel %.2e, %.2e); run error %.5f %%\n",
                q_min, q_max, z_max, v_pond, v_flow, gain, w, (v_flow - v_pond) / w, (gain - v_pond) / w,
                vol_act::last.errpct);
}

}  // namespace pond_outlet

namespace pond_outlet {

// The pond's row is coupled elsewhere too: "Trib" (three sections 50 ft wide from 104 ft, 300
// cfs rising to 800 cfs between hours 1 and 2) ends in the pond, so the pond's stage cannot be
// eliminated into the river's rows over the host's profile: the river takes the pond's part
// with the correction the pond's row gives by itself, and what the pond's row gave beyond that
// enters the river in the next step. Norm: the run's volume accounting error below 0.01 % at
// tolerances of 1e-3 ft (0.0013 % measured; 0.013 % at 0.02 ft; the fully coupled rows of a
// wider profile give 0.0001 %), and the pond gives what the structure's flow says within 1e-3
// of the volume that crossed the crest (the pond's loss is its inflow less that flow).
TEST(ValidationLateralFromStorage, PondFedByAReachDrainsIntoTheRiver) {
    json d = pond_plan(50.0);
    json xs = json::array();
    for (int i = 0; i < 3; ++i)
        xs.push_back(json{{"station", std::to_string(1000 - 500 * i)},
                          {"shape", {{"type", "rectangle"}, {"width", 50}, {"height", 20}, {"invert", 104.0 - 0.5 * i}}},
                          {"n", {0.03, 0.03, 0.03}},
                          {"lengths", {i < 2 ? 500 : 0, i < 2 ? 500 : 0, i < 2 ? 500 : 0}}});
    const json trib{{"name", "Trib"},
                    {"initial_flow", 300},
                    {"cross_sections", xs},
                    {"upstream", {{"type", "flow_hydrograph"}, {"series", {{0, 300}, {1, 300}, {2, 800}, {4, 800}}}}},
                    {"downstream", {{"type", "storage_area"}, {"name", "Pond"}}}};
    d["rivers"].push_back(json{{"name", "Brook"}, {"reaches", {trib}}});
    d["simulation"]["tolerance_storage"] = 0.001;
    d["simulation"]["tolerance_wsel"] = 0.001;
    double v_flow = 0.0, v_in = 0.0;
    int32_t trib_end = 0;
    test::TempDir dir;
    const RunResult r = run_with_steps(dir, d, [&] {
        const double dt = mod_time::d_time_delta * 3600.0;
        v_flow += mod_qvx_best::l_weir_qvx_a(1).flow_total * dt;
        trib_end = mod_data::reach(2).node_last > 0 ? mod_tepo::node2ics(mod_data::reach(2).node_last) : 0;
        if (trib_end > 0) v_in += mod_ccomp::q(trib_end) * dt;
    });
    ASSERT_EQ(r.status, 0) << tail_of(r.text);
    ASSERT_GT(trib_end, 0);
    ASSERT_GT(v_flow, 1.0e6);
    const double v_pond = 50.0 * sqft_per_acre * (pond_z0 - mod_storage::zsa_d_a(1));  // ft3 the pond lost
    EXPECT_LT(std::fabs(v_pond - (v_flow - v_in)), 1e-3 * v_flow)
        << "the pond's loss " << v_pond << " against the flow out " << v_flow << " less the inflow " << v_in;
    EXPECT_LT(vol_act::last.errpct, 0.01) << "the run's volume error (%)";
    std::printf("pond fed by a reach into the river: pond loss %.6e ft3, flow out %.6e, inflow %.6e; run error %.5f %%\n",
                v_pond, v_flow, v_in, vol_act::last.errpct);
}

}  // namespace pond_outlet
