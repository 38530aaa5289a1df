// End-to-end validation of connections whose flow leaves the model: a lateral-structure record
// with a storage area or a 2D flow area as its headwater and no tailwater side. The weir (crest
// 200 ft long at 104 ft, C 2.6) runs free into nothing: the outside level is the lowest crest.
// Built by the plan builder (a connection with `from` alone) and run through the program's run
// sequence for 3 hours in 2-minute steps; the reach "Main" (200 cfs) only carries the plan.
//   Pond: "Pond", a storage area of 50 acres with vertical sides, drawn down from 105.5 ft
//   (1.5 ft of head, some 950 cfs) toward the crest.
//   Norms (V the volume the pond gave from its own curve, Q the structure's flow of a step):
//     a. |ΔV_pond + Σ Q dt| <= 1e-3 V (1.4e-4 measured; the iteration tolerances are 1e-5 ft
//        because the pond's row takes the flow plus the stability factor times its derivative
//        times the last correction, which the reported flow of the step leaves out);
//     b. per step with a head above 0.05 ft, |Q - C L H^1.5| <= 1e-3 Q, H the pond's stage at
//        the step end above the crest; the flow's derivative with the pond's stage within 1e-3
//        of 1.5 C L H^0.5 (what the pond's row takes);
//     c. the run's volume accounting books the flow as leaving: its error below 0.05 %; the
//        river's volume change is what its ends passed within 1e-4 V (no water reaches it);
//     d. results: the structure's "Total Flow" and the negative of the pond's "Flow" (its
//        connection slot) equal Q within 1e-5 of the largest flow, "Stage HW" the pond's stage
//        within 0.001 ft, "Stage TW" the lowest crest (the outside level) within 0.001 ft.
//   2D area: "Basin", a closed area of 2000 x 1000 ft in 100 ft cells on flat ground at 103 ft
//   holding water at 105.5 ft, drains over the weir on its west side between y = 600 and
//   y = 400 (two 100 ft segments, each on the cell behind it).
//   Norms (V = Σ Q dt):
//     a. the area's own count of its boundary outflow within 1e-5 V of V, its volume loss
//        (cell volume tables) within 1e-3 V of V;
//     b. per step with Q > 20 cfs, |Q - Σ_k C L_k (z_k - z_crest)^1.5| <= 1e-3 Q, z_k the
//        water surface of the cell behind segment k as the evaluation took it;
//     c. the run's volume accounting error below 0.05 % (the flow counted once as leaving:
//        0.00000 % measured; counted twice it was 35 %).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "coupling/q2d_run.h"
#include "planbuilder/description.h"
#include "run/volume_accounting.h"
#include "state/mod_time.h"
#include "state/pump_storage.h"
#include "state/q2d_area_state.h"
#include "state/result_generations.h"
#include "state/shared_blocks.h"
#include "test_util.h"
#include "validation_fixture.h"

using namespace wep;
using namespace wep::test::validation;
using nlohmann::json;

namespace out_of_model {

constexpr double weir_c = 2.6, weir_len = 200.0, crest = 104.0, z0 = 105.5;

json outlet() {
    return json{{"type", "connection"},
                {"name", "Outlet"},
                {"weir", {{"coefficient", weir_c}, {"crest", {{0, crest}, {weir_len, crest}}}}}};
}

json pond_plan(double acres) {
    json o = outlet();
    o["from"] = "Pond";
    json d{{"units", "us"},
           {"stem", "pondgone"},
           {"rivers", json::array({json{{"name", "Creek"}, {"reaches", {spill_reach(json{{0, 200}, {4, 200}})}}}})},
           {"storage_areas", json::array({json{{"name", "Pond"},
                                               {"curve", {{95.0, 0.0}, {120.0, acres * 25.0}}},
                                               {"initial_elevation", z0}}})},
           {"structures", json::array({o})},
           {"simulation",
            {{"start", "01JAN2001,0000"}, {"end", "01JAN2001,0300"}, {"interval", "2MIN"}, {"mapping_output", "2MIN"},
             {"tolerance_storage", 0.00001}, {"tolerance_wsel", 0.00001}, {"max_iterations", 30}}}};
    return d;
}

json basin_plan() {
    json d = spill_2d_plan(weir_c, weir_len, crest, 103.0, false);
    d["stem"] = "basingone";
    d["rivers"][0]["reaches"][0] = spill_reach(json{{0, 200}, {4, 200}});
    d["storage_areas"][0]["name"] = "Basin";
    d["storage_areas"][0]["initial_elevation"] = z0;
    json o = outlet();
    o["from"] = "Basin";
    o["headwater_2d"] = {{"from", {0, 600}}, {"to", {0, 400}}};
    d["structures"] = json::array({o});
    d["simulation"]["end"] = "01JAN2001,0300";
    d["simulation"]["mapping_output"] = d["simulation"]["interval"];
    return d;
}

const std::string ts = "/Results/Unsteady/Output/Output Blocks/Base Output/Unsteady Time Series/";

TEST(ValidationLateralOutOfModel, PondDrainsOverAWeirOutOfTheModel) {
    constexpr double acres = 50.0;
    struct step {
        double t, q, hw, z_pond, dq_dz;
    };
    std::vector<step> steps;
    double v_flow = 0.0;  // ft3: the time integral of the structure's flow
    test::TempDir dir;
    const RunResult r = run_with_steps(dir, pond_plan(acres), [&] {
        const l_weir_qvx& x = mod_qvx_best::l_weir_qvx_a(1);
        v_flow += x.flow_total * mod_time::d_time_delta * 3600.0;
        steps.push_back({mod_time::d_time_step_end, x.flow_total, x.wsel_hw_first, mod_storage::zsa_d_a(1), x.dflow_dstage_hw});
    });
    ASSERT_EQ(r.status, 0) << tail_of(r.text);
    ASSERT_GE(steps.size(), 85u);

    // a. the pond's loss against the flow's integral; c. the river and the run's accounting
    const double af = sqft_per_acre;
    const double v_pond = acres * af * (z0 - mod_storage::zsa_d_a(1));
    ASSERT_GT(v_pond, 1.0e6);
    EXPECT_LT(std::fabs(v_pond - v_flow), 1e-3 * v_pond) << "the pond's loss " << v_pond << " against the flow's " << v_flow;
    const double gain = (river_volume_af() - cvol_act.vol_reach_beg - (cvol_act.tqus - cvol_act.tqds)) * af;
    EXPECT_LT(std::fabs(gain), 1e-4 * v_pond) << "the river's gain " << gain;
    EXPECT_LT(vol_act::last.errpct, 0.05) << "the run's volume error (%)";

    // b. the free weir at the pond's stage
    double worst_weir = 0.0, worst_dq = 0.0, q_peak = 0.0;
    int weir_steps = 0;
    for (const step& s : steps) {
        q_peak = std::max(q_peak, std::fabs(s.q));
        const double h = s.z_pond - crest;
        if (h <= 0.05) continue;
        const double q_eq = weir_c * weir_len * std::pow(h, 1.5);
        worst_weir = std::max(worst_weir, std::fabs(s.q - q_eq) / q_eq);
        const double dq_eq = 1.5 * weir_c * weir_len * std::sqrt(h);
        worst_dq = std::max(worst_dq, std::fabs(s.dq_dz - dq_eq) / dq_eq);
        ++weir_steps;
    }
    ASSERT_GT(q_peak, 500.0);
    EXPECT_GT(weir_steps, 80);
    EXPECT_LT(worst_weir, 1e-3) << "against the free-weir equation at the pond's stage";
    EXPECT_LT(worst_dq, 1e-3) << "the flow's derivative against 1.5 C L H^0.5";

    // d. the results of the plan file
    std::vector<hsize_t> dt_d, sv_d, sa_d;
    const std::vector<double> time = h5_dataset(r.hdf_path, ts + "Time", dt_d);
    const std::vector<double> sv = h5_dataset(r.hdf_path, ts + "SA 2D Area Conn/Outlet/Structure Variables", sv_d);
    const std::vector<double> sa = h5_dataset(r.hdf_path, ts + "Storage Areas/Flow", sa_d);
    ASSERT_EQ(sv_d.size(), 2u);
    ASSERT_EQ(sa_d.size(), 2u);
    ASSERT_EQ(sv_d[0], time.size());
    ASSERT_EQ(sa_d[0], time.size());
    double worst_rows = 0.0, worst_hw = 0.0, worst_tw = 0.0;
    int matched = 0;
    std::size_t k = 0;
    for (const step& s : steps) {
        while (k < time.size() && time[k] * 24.0 < s.t - 1e-4) ++k;
        if (k >= time.size() || std::fabs(time[k] * 24.0 - s.t) > 1e-4) continue;
        ++matched;
        const double* row = &sv[k * sv_d[1]];  // "Total Flow", "Weir Flow", "Stage HW", "Stage TW"
        worst_rows = std::max({worst_rows, std::fabs(row[0] - s.q), std::fabs(sa[k * sa_d[1]] + s.q)});
        worst_hw = std::max(worst_hw, std::fabs(row[2] - s.z_pond));
        worst_tw = std::max(worst_tw, std::fabs(row[3] - crest));
    }
    EXPECT_GE(matched, static_cast<int>(steps.size()) - 1);
    EXPECT_LE(worst_rows, 1e-5 * q_peak) << "largest difference of the result rows (cfs)";
    EXPECT_LT(worst_hw, 1e-3) << "the row's headwater stage against the pond's (ft)";
    EXPECT_LT(worst_tw, 1e-3) << "the row's tailwater stage against the lowest crest (ft)";
    std::printf("storage area out of the model: pond loss %.6e ft3, flow integral %.6e (rel %.2e); weir equation %.2e, "
                "derivative %.2e over %d steps; result rows %.2e cfs of %.1f; run error %.5f %%\n",
                v_pond, v_flow, (v_flow - v_pond) / v_pond, worst_weir, worst_dq, weir_steps, worst_rows, q_peak,
                vol_act::last.errpct);
}

TEST(ValidationLateralOutOfModel, TwoDAreaDrainsOverAWeirOutOfTheModel) {
    double v_flow = 0.0, worst_weir = 0.0, q_peak = 0.0;
    int weir_steps = 0;
    Areas2D areas;
    test::TempDir dir;
    const RunResult r = run_with_steps(dir, basin_plan(), [&] {
        const l_weir_qvx& x = mod_qvx_best::l_weir_qvx_a(1);
        v_flow += x.flow_total * mod_time::d_time_delta * 3600.0;
        q_peak = std::max(q_peak, std::fabs(static_cast<double>(x.flow_total)));
        if (x.flow_total > 20.0f && x.dyn9_a.ubound() == 2) {
            double q_eq = 0.0;
            for (long j = 1; j <= 2; ++j) q_eq += weir_c * 100.0 * std::pow(std::max(x.dyn9_a(j) - crest, 0.0), 1.5);
            worst_weir = std::max(worst_weir, std::fabs(x.flow_total - q_eq) / q_eq);
            ++weir_steps;
        }
    }, &areas);
    ASSERT_EQ(r.status, 0) << tail_of(r.text);
    ASSERT_GT(q_peak, 200.0);
    EXPECT_GT(weir_steps, 50);
    EXPECT_LT(worst_weir, 1e-3) << "against the free-weir equation at the cells' water surfaces";

    const q2d_area_state& st = *q2d_run_state(areas.get(), 1);
    ASSERT_GT(v_flow, 1.0e6);
    EXPECT_LT(std::fabs(st.vol_out - v_flow), 1e-5 * v_flow) << "the area's boundary outflow " << st.vol_out;
    EXPECT_LT(st.vol_reach_out + st.vol_reach_in, 1e-6 * v_flow) << "nothing goes to the network";
    EXPECT_LT(std::fabs((st.vol_end - st.vol_start) + v_flow), 1e-3 * v_flow) << "the area's loss";
    EXPECT_LT(vol_act::last.errpct, 0.05) << "the run's volume error (%)";
    std::printf("2D area out of the model: flow integral %.6e ft3, area outflow %.6e, area loss %.6e; weir equation %.2e "
                "over %d steps; run error %.5f %%\n",
                v_flow, st.vol_out, st.vol_start - st.vol_end, worst_weir, weir_steps, vol_act::last.errpct);
}

// The builder refuses what a connection whose flow leaves the model cannot have, naming the key.
TEST(ValidationLateralOutOfModel, BuilderRefusesWhatSuchAConnectionCannotHave) {
    namespace pb = ::wep::planbuilder;
    struct Case {
        const char* what;
        bool basin;  // the 2D plan (else the pond's)
        void (*edit)(json&);
        const char* field;
        const char* reason;
    } cases[] = {
        {"written as an inline structure", false, [](json& d) { d["structures"][0]["inline_record"] = true; },
         "structures[0].inline_record", "not with a connection whose flow leaves the model"},
        {"a culvert record", false, [](json& d) { d["structures"][0]["culvert_record"] = true; },
         "structures[0].culvert_record", "not with a connection whose flow leaves the model"},
        {"a tailwater line", true,
         [](json& d) { d["structures"][0]["tailwater_2d"] = {{"from", {0, 600}}, {"to", {0, 400}}}; },
         "structures[0].tailwater_2d", "not with a connection whose flow leaves the model"},
        {"a 2D headwater without its line", true, [](json& d) { d["structures"][0].erase("headwater_2d"); },
         "structures[0].headwater_2d", "needs the line of its 2D end"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        json d = c.basin ? basin_plan() : pond_plan(50.0);
        c.edit(d);
        try {
            // (the 2D lines are placed when the plan is built)
            test::TempDir dir;
            pb::build_plan(pb::parse_description(d), dir.path().string());
            ADD_FAILURE() << "accepted";
        } catch (const pb::DescriptionError& e) {
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.field), std::string::npos) << e.what();
        }
    }
}

// The finite-volume network lays sides only for structures along a reach: the pond's structure
// would report its weir flow while the pond keeps its water (a volume error of some 400 %), so
// the run stops on it, naming it. (From a 2D area the area itself passes the flow out.)
TEST(ValidationLateralOutOfModel, FiniteVolumeNetworkStopsOnAPondOutlet) {
    json d = pond_plan(50.0);
    d["simulation"]["plan_hdf"] = {{"methodology", "Finite Volume"}, {"solver_cores", 1}};
    test::TempDir dir;
    namespace pb = ::wep::planbuilder;
    const RunResult r = run_built_plan(dir, pb::build_plan(pb::parse_description(d), dir.path().string()), true);
    EXPECT_NE(r.status, 0) << tail_of(r.text);
    EXPECT_NE(r.text.find("runs from storage area Pond out of the model: the finite-volume network computes no flow"),
              std::string::npos)
        << tail_of(r.text);
    EXPECT_NE(r.text.find("Unsteady flow encountered an error."), std::string::npos);
}

}  // namespace out_of_model
