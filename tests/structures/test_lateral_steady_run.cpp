// A lateral weir in the steady profile of the initial conditions, computed through the
// engine's readers and the steady network with its trials.
//
// A rectangular channel (50 ft wide, n 0.035, slope 0.001, 1000 cfs, normal depth below) passes
// a 200-ft lateral weir with a flat crest at 102.5 ft and C = 3.0 whose flow leaves the model
// (free flow). The starting profile takes the structure's flow out of the reach trial by trial.
// Independent check: with the headwater water surface linear along the crest, from w1 at its
// start to w2 at its end (the last trial's values), the weir equation gives
//     Q = C L (h2^2.5 - h1^2.5) / (2.5 (h2 - h1)),   h = w - 102.5,
// and the reach below the structure carries 1000 - Q.
// Norms: the structure's last computed flow within 1 % of Q; the flow it leaves for the next
// trial within its 1 % tolerance of it; the flow below within 1 % of 1000 - Q.
#include <gtest/gtest.h>

#include <cmath>

#include "core/state_reset.h"
#include "steady/steady_test_plans.h"
#include "state/lateral_state.h"
#include "state/xs_tables.h"
#include "structures/lateral_steady_node.h"
#include "test_util.h"

namespace wep {
namespace {

using nlohmann::json;
using namespace steady_test;

// The channel with a lateral structure at 2750 (crest at elevation z, 200 ft long, C = 3.0)
// into the storage area "Pond", its flow split by the starting profile; extra keys added to
// the structure. Runs the initial conditions and returns the structure's steady records.
lw_steady_struct* run_channel(double z, const json& extra) {
    json d = plan_json(json::array({{{"name", "Channel"},
                                     {"reaches", json::array({reach_json("Reach", 1000, flow_end(1000), normal_end(0.001),
                                                                         rect_sections(11, 500, 0.001, 100, 50, 0.035,
                                                                                       5000))})}}}));
    d["storage_areas"] = json::array({json{{"name", "Pond"}, {"area", 500}, {"min_elevation", 80}}});
    json lat{{"type", "lateral"},
             {"name", "Spill"},
             {"river", "Channel"},
             {"reach", "Reach"},
             {"station", "2750"},
             {"to", "Pond"},
             {"split_flow", true},
             {"walk_sections", true},
             {"weir", {{"coefficient", 3.0}, {"crest", {{0, z}, {200, z}}}}}};
    lat.update(extra);
    d["structures"] = json::array({lat});
    reset_model_state();
    connect_lateral_record_start();
    test::TempDir dir;
    run_plan(d, dir);
    return mod_lw_steady::state_a.empty() ? nullptr : mod_lw_steady::state_a[0].get();
}

TEST(LateralSteadyRun, WeirTakesItsFlowOutOfTheReach) {
    lw_steady_struct* s = run_channel(102.5, json::object());
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(s->is_ok);
    const auto& ws = s->c.ws_sta_hw;
    ASSERT_GE(ws.size(), 2u);
    const double l = s->l.sta.back() - s->l.sta.front();
    const double h1 = ws.front() - 102.5, h2 = ws.back() - 102.5;
    ASSERT_GT(h1, 0.05);
    ASSERT_GT(h2, 0.05);
    const double q = std::fabs(h2 - h1) < 1e-6 ? 3.0 * l * std::pow(h1, 1.5)
                                               : 3.0 * l * (std::pow(h2, 2.5) - std::pow(h1, 2.5)) / (2.5 * (h2 - h1));
    const float q_computed = s->c.q_hist[0];  // the last trial's computed flow
    EXPECT_REL(q_computed, q, 0.01) << "w1 " << ws.front() << " w2 " << ws.back();
    EXPECT_REL(s->c.q_total, q_computed, 0.01);  // what the structure takes in the profile
    EXPECT_TRUE(mod_lw::is_lw_finished);
    // The reach below the structure carries what the structure leaves.
    const int32_t below = s->hw_node.back();
    ASSERT_GE(below, 1);
    ASSERT_LE(below, mod_v_q::q_nsec_a.ubound());
    EXPECT_REL(mod_v_q::q_nsec_a(below), 1000.0 - s->c.q_total, 0.001);
    EXPECT_REL(mod_v_q::q_nsec_a(below), 1000.0 - q, 0.01);
}

// The same channel with a structure of other components into the storage area, crest far
// above the water: an outlet rating curve alone (30 cfs per ft above 99 ft at the first
// station), a box culvert (flow against the inlet-control closed form is the culvert layer's
// own test; here the flow the structure reports is the culvert's), and that culvert behind a
// flap gate closed to flow out of the river. Norms: the rating-curve flow within 0.1 % of the
// curve at the last trial's headwater; the flow the structure takes within its 1 % tolerance
// of the last computed one; the reach below carries 1000 less it within 1 cfs; the flap gate
// passes exactly 0.
TEST(LateralSteadyRun, RatingCurveAndCulvertsTakeTheirFlowOutOfTheReach) {
    const json culvert{{"name", "Box"}, {"shape", "box"}, {"rise", 2}, {"span", 3}, {"length", 50},
                       {"inverts", {98, 97.9}}, {"stations", {{100, 100}}}};
    struct Case {
        const char* what;
        json extra;
        double q_min, q_max;
    };
    const Case cases[] = {{"rating curve alone", json{{"rating_curve", {{99, 0}, {110, 330}}}}, 50, 400},
                          {"culvert", json{{"culverts", {culvert}}}, 10, 400},
                          {"culvert behind a flap gate", json{{"culverts", {culvert}}, {"flap_gates", "positive"}}, 0, 0}};
    for (const Case& cs : cases) {
        SCOPED_TRACE(cs.what);
        lw_steady_struct* s = run_channel(112.0, cs.extra);
        ASSERT_NE(s, nullptr);
        ASSERT_TRUE(s->is_ok);
        const double q = s->c.q_hist[0];  // the last trial's computed flow
        EXPECT_GE(q, cs.q_min);
        EXPECT_LE(q, cs.q_max);
        EXPECT_EQ(q, cs.extra.contains("rating_curve") ? s->o.q_lrc : s->o.q_clv);
        if (cs.extra.contains("rating_curve")) {
            EXPECT_REL(q, 30.0 * (s->c.ws_sta_hw.front() - 99.0), 1e-3) << "the curve at the headwater";
        }
        EXPECT_NEAR(s->c.q_total, q, 0.01 * q) << "what the structure takes in the profile";
        EXPECT_TRUE(mod_lw::is_lw_finished);
        const int32_t below = s->hw_node.back();
        ASSERT_GE(below, 1);
        ASSERT_LE(below, mod_v_q::q_nsec_a.ubound());
        EXPECT_NEAR(mod_v_q::q_nsec_a(below), 1000.0 - s->c.q_total, 1.0) << "reach below the structure";
    }
}

}  // namespace
}  // namespace wep
