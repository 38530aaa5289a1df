// Courant numbers by the residence-time form: per reach segment the step over the time the
// segment's channel (and whole) volume takes to pass its outflow, and the adaptive time
// step of a run that uses them. Truth: the segment volumes and outflows worked by hand
// from tables whose areas and conveyances grow linearly with depth; for the run, the
// normal depth of a rectangular channel by Manning's equation (uniform flow: the channel
// number is Q dt / (A L)).
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "netbound_fixture.h"
#include "network/courant.h"
#include "run/run_fixture.h"
#include "state/node.h"
#include "state/step_clock.h"
#include "test_util.h"

namespace {

using namespace netbound_test;

// Property table of section ics from elevation 100, rows 1 ft apart: channel area 40 and
// conveyance 800 per ft of depth, overbank (above 100) area 10 and conveyance cv_ob per ft.
void table(int ics, float cv_ob) {
    cvar_xs& t = mod_data::cvar_xs_a(ics);
    t.np = 11;
    t.alloc_points(11);
    for (int k = 1; k <= 11; ++k) {
        const float d = static_cast<float>(k - 1);
        t.area_ch(k) = 40.0f * d;
        t.conv_ch(k) = 800.0f * d;
        t.area_ob(k) = 10.0f * d;
        t.conv_ob(k) = cv_ob * d;
        t.top_width(k) = 50.0f;
        t.alpha(k) = 1.0f;
    }
    t.z_min = t.z_start = t.elv = 100.0f;
    t.dz = 1.0f;
    t.z_pt = 3.4e38f;
    t.z_slot = t.z_stor = 1.0e30f;
}

// One reach of node records 1-4 with node 3 a structure; cross sections 1, 2, 3 at nodes
// 1, 2, 4; channel lengths 600 (node 1), 400 (node 2), 50 (the structure); steps of 0.1 h.
void reach_of_three(float cv_ob1) {
    toy_network(3, 1, 0, 0);
    linear_table(1, 100.0f, 3);
    table(1, cv_ob1);
    table(2, 100.0f);
    table(3, 100.0f);
    mod_un_con::is_courant_residence_time = true;
    mod_time::time_delta = 0.1f;
    mod_data::reach(1).node_first = 1;
    mod_data::reach(1).node_last = 4;
    mod_data::node_a.allocate(4);
    const float len[] = {600.0f, 400.0f, 50.0f, 0.0f};
    for (int n = 1; n <= 4; ++n) {
        mod_data::node_a(n) = node{};
        mod_data::node_a(n).node_type = n == 3 ? 5 : 1;
        mod_data::node_a(n).reach_pt = 1;
        mod_data::node_a(n).len_ch = len[n - 1];
    }
    for (Array1<int32_t>* a : {&mod_cxs::un_mann_tab_flow_geo_pt_a, &mod_cxs::un_mann_tab_flow_plan_pt_a,
                               &mod_cxs::un_mann_tab_seasonal_geo_pt_a, &mod_cxs::un_mann_tab_seasonal_plan_pt_a})
        a->allocate_fill(1, 4, 0);  // roughness tables by node record: none
    mod_tepo::node2ics.allocate_fill(1, 4, 0);
    mod_tepo::node2ics(1) = 1;
    mod_tepo::node2ics(2) = 2;
    mod_tepo::node2ics(4) = 3;
    mod_tepo::ics2node(1) = 1;
    mod_tepo::ics2node(2) = 2;
    mod_tepo::ics2node(3) = 4;
    for (int i = 1; i <= 3; ++i) {
        cc::courant_a(i) = 7.0f;
        cc::courant_channel_a(i) = 7.0f;
    }
}

void set_node(int i, float z, float dz, float q, float dq) {
    cc::z(i) = z;
    cc::dz(i) = dz;
    cc::q(i) = q;
    cc::dq(i) = dq;
}

}  // namespace

// Downstream flow through both segments: the outflow at the segment's lower end, its channel
// share by conveyance there, the channel volume from the mean channel area times the
// channel length of the segment's upper node record (the structure's record in between is
// skipped), the total volume adding the mean overbank area; the reach's last cross
// section keeps its earlier numbers.
TEST(CourantResidenceTime, SegmentsWorkedByHand) {
    reach_of_three(300.0f);  // the upper section's share differs: the lower one's counts
    set_node(1, 105.0f, 0.2f, 500.0f, 20.0f);  // end of step: depth 5.2, flow 520
    set_node(2, 104.5f, 0.1f, 480.0f, 10.0f);  // depth 4.6, flow 490
    set_node(3, 104.0f, 0.0f, 470.0f, 0.0f);   // depth 4.0, flow 470
    courant_calc(step_clock_of_step());
    const double k = 360.0, share = 8.0 / 9.0;
    const double vch1 = 0.5 * (40.0 * 5.2 + 40.0 * 4.6) * 600.0;
    EXPECT_REL(cc::courant_channel_a(1), k * 490.0 * share / vch1, 1e-5);
    const double vt1 = 0.5 * (10.0 * 5.2 + 10.0 * 4.6 + 0.002) + vch1;
    EXPECT_REL(cc::courant_a(1), k * 490.0 / vt1, 1e-5);
    const double vch2 = 0.5 * (40.0 * 4.6 + 40.0 * 4.0) * 400.0;
    EXPECT_REL(cc::courant_channel_a(2), k * 470.0 * share / vch2, 1e-5);
    EXPECT_REL(cc::courant_a(2), k * 470.0 / (0.5 * (10.0 * 4.6 + 10.0 * 4.0 + 0.002) + vch2), 1e-5);
    EXPECT_EQ(cc::courant_a(3), 7.0f);
    EXPECT_EQ(cc::courant_channel_a(3), 7.0f);
}

// Flow reversal: Q2 = -Q1 exactly counts as leaving through the upper end, with the outflow
// -Q1 and the channel share of the upper section; a segment without outflow gets 0.
TEST(CourantResidenceTime, ReversalAndNoOutflow) {
    reach_of_three(300.0f);  // upper section's channel share 800/1100
    set_node(1, 105.0f, 0.0f, -300.0f, 0.0f);
    set_node(2, 105.0f, 0.0f, 300.0f, 0.0f);
    set_node(3, 105.0f, 0.0f, 300.0f, 0.0f);
    courant_calc(step_clock_of_step());
    const double vch = 40.0 * 5.0 * 600.0;
    EXPECT_REL(cc::courant_channel_a(1), 360.0 * 300.0 * (8.0 / 11.0) / vch, 1e-5);
    EXPECT_REL(cc::courant_a(1), 360.0 * 300.0 / (50.0 + 0.001 + vch), 1e-5);

    set_node(1, 105.0f, 0.0f, 100.0f, 0.0f);
    set_node(2, 105.0f, 0.0f, -50.0f, 0.0f);
    courant_calc(step_clock_of_step());
    EXPECT_EQ(cc::courant_channel_a(1), 0.0f);
    EXPECT_EQ(cc::courant_a(1), 0.0f);
}

// A uniform-flow run whose adaptive step takes the residence-time numbers: Q dt/(A L) is
// 2.19 at 5 minutes and 1.10 at 2:30 over 500 ft, so with the limits 1.5 and 0.6 the first
// step is halved once and the step then stays at 2:30.
TEST(CourantResidenceTime, AdaptiveStepOfAUniformFlowRun) {
    namespace u = wep::test::uniform;
    const double a = u::width * u::normal_depth();
    const double c5 = u::flow * 300.0 / (a * u::spacing);
    ASSERT_GT(c5, 1.5);
    ASSERT_LT(c5 / 2.0, 1.5);
    ASSERT_GT(c5 / 2.0, 0.6);
    nlohmann::json plan = u::plan();
    plan["simulation"]["hydrograph_output"] = "1HOUR";
    plan["simulation"]["adaptive"] = {{"max_halving", 2},    {"max_doubling", 1},   {"count_to_double", 3},
                                      {"max_courant", 1.5},  {"min_courant", 0.6},  {"method", "Residence Time"}};
    const wep::test::run_result r = wep::test::run_plan(plan);
    ASSERT_EQ(r.status, 0) << wep::test::tail(r.text);
    EXPECT_TRUE(mod_un_con::is_courant_residence_time);
    EXPECT_NE(r.text.find("01JAN2001 00:05:00       timestep =       02:30            (min:sec)\n"), std::string::npos)
        << r.text.substr(0, 3000);
    EXPECT_EQ(r.text.find("timestep =       01:15"), std::string::npos);
    EXPECT_EQ(r.text.find("timestep =       05:00"), std::string::npos);
    // The segments' channel numbers of the last step: Q dt / (A L) at 2:30.
    for (int i = 1; i < u::sections; ++i) EXPECT_REL(cc::courant_channel_a(i), c5 / 2.0, 0.02) << i;
    u::expect_uniform_flow();
}
