// End-to-end validation of a connection from a 2D flow area into a reach: "Floodplain", a
// closed area of 2000 x 1000 ft in 100 ft cells on flat ground at 103 ft holding water at
// 105.5 ft, drains over a weir (crest 200 ft long at 104 ft, C 2.6) on its west side between
// y = 600 and y = 400 into "Main" (the reach of the lateral-structure plans: 200 cfs, its
// sections at 2000 and 1600 the structure's tailwater). The river stays below the crest, so
// the weir runs free: its flow is the weir equation on the floodplain's own water surfaces
// along the line. Built by the plan builder and run through the program's run sequence.
//   a. one flow per step: what the floodplain gives (its own count of the lateral outflow over
//      the step), what the river receives (its sections' "Flow Lateral") and the structure's
//      reported "Total Flow" are one number at every step;
//   b. that flow is the free-weir equation over each 100 ft segment of the crest at the water
//      surface of the cell behind it (a cell's water surface is also its energy), as the
//      structure's evaluation took it (its result record);
//   c. volume: the river gains what the floodplain loses, and the run's own accounting closes;
//   d. the plan builder refuses what such a connection cannot have (the same connection from
//      a plain storage area is validated in test_lateral_from_storage.cpp).
// Cases of a-c: free flow, and a river that rises over the crest (submerged and reverse flow).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "coupling/q2d_run.h"
#include "planbuilder/description.h"
#include "run/volume_accounting.h"
#include "solver/q2d_region.h"
#include "state/mod_time.h"
#include "state/result_generations.h"
#include "state/shared_blocks.h"
#include "structures/lateral_unsteady.h"
#include "test_util.h"
#include "validation_fixture.h"

using namespace wep;
using namespace wep::test::validation;
using nlohmann::json;

namespace {

constexpr double weir_c = 2.6, crest = 104.0, seg_len = 100.0;

// The plan with the weir's crest at z_crest, the floodplain's ground at `ground` and its water
// at `ws`.
json plan_back(double z_crest = crest, double ground = 103.0, double ws = 105.5) {
    json d = spill_2d_plan(weir_c, 200.0, z_crest, ground, false);
    d["rivers"][0]["reaches"][0] = spill_reach(json{{0, 200}, {10, 200}});
    d["storage_areas"][0]["initial_elevation"] = ws;
    d["structures"] = json::array({json{{"type", "connection"},
                                        {"name", "Back"},
                                        {"from", "Floodplain"},
                                        {"headwater_2d", {{"from", {0, 600}}, {"to", {0, 400}}}},
                                        {"tailwater", {{"river", "Creek"}, {"reach", "Main"}, {"station", "2000"}}},
                                        {"weir", {{"coefficient", weir_c}, {"crest", {{0, z_crest}, {200, z_crest}}}}}}});
    d["simulation"]["end"] = "01JAN2001,0300";
    d["simulation"]["mapping_output"] = d["simulation"]["interval"];
    return d;
}

// Free flow over a level crest of length L with a head varying linearly from h1 to h2, the dry
// part passing nothing.
double free_weir(double h1, double h2, double len) {
    if (h1 <= 0.0 && h2 <= 0.0) return 0.0;
    if (std::fabs(h2 - h1) < 1e-6) return weir_c * len * std::pow(std::max(h1, 0.0), 1.5);
    const double lo = std::max(std::min(h1, h2), 0.0), hi = std::max(h1, h2);
    return weir_c * len * (std::pow(hi, 2.5) - std::pow(lo, 2.5)) / (2.5 * std::fabs(h2 - h1));
}

}  // namespace

// Norms (Q_peak the largest flow; V the floodplain's count of the volume it gave):
//   a. per step max(|Q_total - Q_area|, |ΣQ_lat - Q_area|) <= 1e-5 Q_peak;
//   b. per step with Q > 20 cfs, |Q_total - Σ_k C L_k (z_k - z_crest)^1.5| / Q_weir < 1e-3;
//   c. |ΔV_river - (V_in - V_out) - V| < 1e-4 V (ΔV_river from the reaches' volume tables),
//      |ΔV_2d + V| < 1e-3 V (the floodplain's cell volume tables), run error < 0.01 %.
TEST(ValidationLateral2dToReach, FloodplainDrainsOverTheWeirIntoTheRiver) {
    struct Case {
        const char* what;
        double crest, ground, ws;
        bool free;
    };
    for (const Case& cs : {Case{"free flow", crest, 103.0, 105.5, true},
                           Case{"the river drowns the weir and flows back", 101.0, 99.0, 103.0, false}}) {
    SCOPED_TRACE(cs.what);
    struct step {
        double t, q_area;
        std::vector<float> heads;  // the water surface of the cell behind each segment that the evaluation used
        double tw;                 // the highest tailwater value of the evaluation
    };
    std::vector<step> steps;
    double out_prev = 0.0, in_prev = 0.0;
    Areas2D areas;  // the 2D areas of the case's run
    test::TempDir dir;
    const RunResult r = run_with_steps(dir, plan_back(cs.crest, cs.ground, cs.ws), [&] {
        const q2d_area_state& st = *q2d_run_state(areas.get(), 1);
        const double dt = mod_time::d_time_delta * 3600.0;
        const double v = (st.vol_reach_out - out_prev) - (st.vol_reach_in - in_prev);
        out_prev = st.vol_reach_out;
        in_prev = st.vol_reach_in;
        // the cells' water surfaces of the step's evaluation, from its result record
        const l_weir_qvx& x = mod_qvx_best::l_weir_qvx_a(1);
        std::vector<float> ws;
        for (long j = 1; j <= x.dyn9_a.ubound(); ++j) ws.push_back(x.dyn9_a(j));
        double tw = -1.0e30;
        for (float z : mod_lw_un::rec_a[0].st.c.tw_xs_head) tw = std::max<double>(tw, z);
        steps.push_back({mod_time::d_time_step_end, v / dt, ws, tw});
    }, &areas);
    ASSERT_EQ(r.status, 0) << tail_of(r.text);
    ASSERT_GE(steps.size(), 90u);

    // the rows of the results: "Total Flow" of the connection, the river's lateral inflow
    const std::string ts = "/Results/Unsteady/Output/Output Blocks/Base Output/Unsteady Time Series/";
    std::vector<hsize_t> dt_d, sv_d, fl_d;
    const std::vector<double> time = h5_dataset(r.hdf_path, ts + "Time", dt_d);
    const std::vector<double> sv = h5_dataset(r.hdf_path, ts + "SA 2D Area Conn/Back/Structure Variables", sv_d);
    const std::vector<double> fl = h5_dataset(r.hdf_path, ts + "Cross Sections/Flow Lateral", fl_d);
    ASSERT_EQ(sv_d.size(), 2u);
    ASSERT_EQ(fl_d.size(), 2u);
    ASSERT_EQ(sv_d[0], time.size());
    ASSERT_EQ(fl_d[0], time.size());
    double q_peak = 0.0;
    for (const step& s : steps) q_peak = std::max(q_peak, std::fabs(s.q_area));
    ASSERT_GT(q_peak, 200.0);
    double worst = 0.0, worst_weir = 0.0;
    int matched = 0, weir_steps = 0;
    std::size_t k = 0;
    double tw_max = -1.0e30;
    for (const step& s : steps) {
        tw_max = std::max(tw_max, s.tw);
        while (k < time.size() && time[k] * 24.0 < s.t - 1e-4) ++k;
        if (k >= time.size() || std::fabs(time[k] * 24.0 - s.t) > 1e-4) continue;
        ++matched;
        const double total = sv[k * sv_d[1]];  // "Total Flow" is the first column
        double lat = 0.0;
        for (hsize_t j = 0; j < fl_d[1]; ++j) lat += fl[k * fl_d[1] + j];
        worst = std::max({worst, std::fabs(total - s.q_area), std::fabs(lat - s.q_area)});
        // b. the weir on the structure's own headwater values
        if (cs.free && total > 20.0 && s.heads.size() == 2) {
            double q_eq = 0.0;
            for (const float z : s.heads) q_eq += free_weir(z - crest, z - crest, seg_len);
            worst_weir = std::max(worst_weir, std::fabs(total - q_eq) / q_eq);
            ++weir_steps;
        }
    }
    EXPECT_GE(matched, static_cast<int>(steps.size()) - 1);
    EXPECT_LE(worst, 1e-5 * q_peak) << "largest per-step difference (cfs)";
    if (cs.free) {
        EXPECT_LT(tw_max, cs.crest) << "the river drowned the weir";
        EXPECT_GT(weir_steps, 50);
        EXPECT_LT(worst_weir, 1e-3) << "against the free-weir equation";
    } else {
        EXPECT_GT(tw_max, cs.crest + 0.5) << "the case must drown the weir";
    }

    // c. volume
    const q2d_area_state& st = *q2d_run_state(areas.get(), 1);
    const double af = sqft_per_acre;
    const double v = st.vol_reach_out - st.vol_reach_in;
    ASSERT_GT(v, 1.0e6);
    const double gain = (river_volume_af() - cvol_act.vol_reach_beg - (cvol_act.tqus - cvol_act.tqds)) * af;
    EXPECT_LT(std::fabs(gain - v), 1e-4 * v) << "the river's gain " << gain << " against the floodplain's " << v;
    EXPECT_LT(std::fabs((st.vol_end - st.vol_start) + v), 1e-3 * v) << "the floodplain's loss";
    EXPECT_LT(vol_act::last.errpct, 0.01) << "the run's volume error (%)";
    std::printf("2D area into a reach, %s: per-step gap %.2e cfs of %.1f; weir equation %.2e over %d steps; river gain %.6e "
                "against %.6e ft3 (rel %.2e); run error %.5f %%\n",
                cs.what, worst, q_peak, worst_weir, weir_steps, gain, v, (gain - v) / v, vol_act::last.errpct);
    }
}

// The builder refuses what a connection into a reach cannot have, naming the key.
TEST(ValidationLateral2dToReach, BuilderRefusesWhatAConnectionIntoAReachCannotHave) {
    namespace pb = ::wep::planbuilder;
    struct Case {
        const char* what;
        void (*edit)(json&);
        const char* field;
        const char* reason;
    } cases[] = {
        {"a tailwater storage area as well", [](json& d) { d["structures"][0]["to"] = "Floodplain"; },
         "structures[0].tailwater", "a connection has one tailwater (to or tailwater)"},
        {"a tailwater line", [](json& d) { d["structures"][0]["tailwater_2d"] = {{"from", {0, 600}}, {"to", {0, 400}}}; },
         "structures[0].tailwater_2d", "not with a tailwater reach"},
        {"written as an inline structure", [](json& d) { d["structures"][0]["inline_record"] = true; },
         "structures[0].inline_record", "not with a tailwater reach"},
        {"a storage area as the tailwater place",
         [](json& d) { d["structures"][0]["tailwater"] = {{"storage_area", "Floodplain"}}; }, "structures[0].tailwater",
         "must name a cross section"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        json d = plan_back();
        c.edit(d);
        try {
            pb::parse_description(d);
            ADD_FAILURE() << "accepted";
        } catch (const pb::DescriptionError& e) {
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.field), std::string::npos) << e.what();
        }
    }
}
