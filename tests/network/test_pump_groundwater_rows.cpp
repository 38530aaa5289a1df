// Groundwater exchange terms of the reach rows and storage areas, the groundwater link
// set-up, and the fraction-diversion row. Truth: the head rule, Darcy's law and the diverted
// share worked by hand.
#include <gtest/gtest.h>

#include "core/markers.h"
#include "core/run_stop.h"
#include "network/groundwater_rows.h"
#include "network/network_rows_context.h"
#include "network/pump_rows.h"
#include "network/skyline.h"
#include "skyline_fixture.h"
#include "state/mod_data.h"
#include "state/node.h"
#include "state/network_unknowns.h"
#include "state/result_generations.h"
#include "state/shared_blocks.h"
#include "state/step_clock.h"
#include "state/topology.h"
#include "state/unsteady_arrays.h"
#include "state/unsteady_series.h"
#include "state/xs_tables.h"
#include "test_util.h"

using namespace wep;

// The head is the stage above the ground water, an outflow limited by the hydraulic depth
// A/(T + 0.001); an inflow head (ground water above the river) is not limited.
TEST(GroundwaterRows, HeadLimitedByHydraulicDepthOnlyForOutflow) {
    EXPECT_NEAR(gwhead(100.0f, 50.0f, 110.0f, 109.0f), 1.0f, 1e-6f);           // h = 1 < D = 2
    EXPECT_NEAR(gwhead(100.0f, 50.0f, 110.0f, 100.0f), 100.0f / 50.001f, 1e-5f);  // h = 10 > D
    EXPECT_NEAR(gwhead(100.0f, 50.0f, 110.0f, 120.0f), -10.0f, 1e-6f);
}

// A segment of 1000 ft channel (width 50, area 250: depth 5) at stage 105 over ground water
// at 100, conductivity 36 ft/h through 10 ft: k = 0.001 /s; head min(5, 250/50.001) at both
// ends: Q = 0.5 x 1000 x 0.001 x (h x 50 + h x 50). The loss divided by DXE leaves b; ground
// water below the layer bottom is raised to it; given flows replace the exchange.
TEST(GroundwaterRows, SegmentLossDarcyBottomAndGivenFlows) {
    mod_un_data::hydro_ground_a.allocate(1);
    hydro_ground& g = mod_un_data::hydro_ground_a(1);
    g = hydro_ground{};
    g.conductivity = 36.0f;
    g.path_length = 10.0f;
    g.wsel = 100.0f;
    g.ics_first = 1;
    mod_data::cvar_xs_a.allocate(2);
    for (int i = 1; i <= 2; ++i) {
        mod_data::cvar_xs_a(i) = cvar_xs{};
        mod_data::cvar_xs_a(i).z_min = 100.0f;
        mod_data::cvar_xs_a(i).z_pt = undefined;
    }
    mod_qvx_best::mod_gw_qvx_alloc(1, 1);
    gw_segment s;
    s.dxc = 1000.0f;
    s.dxv = 0.0f;
    s.dxe = 1000.0f;
    s.z1 = s.z2 = 105.0f;
    s.ac1 = s.ac2 = 250.0f;
    s.dac1 = s.dac2 = 50.0f;
    const float h = 250.0f / 50.001f;
    const float q = 0.5f * 1000.0f * 0.001f * (h * 50.0f + h * 50.0f);
    float b = 0.0f;
    groundwater_loss(1, 2, s, b);
    EXPECT_NEAR(b, -q / 1000.0f, 1e-6f);
    EXPECT_NEAR(mod_qvx_best::gw_qvx_a(1).flow_xs_a(1), q, 1e-3f);
    EXPECT_NEAR(mod_qvx_best::gw_qvx_a(1).coef_xs_a(1), 50.0f * 1000.0f * 0.001f, 1e-4f);

    // Ground water at 80, below the layer bottom of 90: raised to 90, head still limited to D.
    g.wsel = 80.0f;
    b = 0.0f;
    groundwater_loss(1, 2, s, b);
    EXPECT_NEAR(b, -q / 1000.0f, 1e-6f);
    EXPECT_EQ(mod_qvx_best::gw_qvx_a(1).stage_ground, 90.0f);

    // Ground water above the river: an unlimited inflow head of -5.
    g.wsel = 110.0f;
    b = 0.0f;
    groundwater_loss(1, 2, s, b);
    EXPECT_NEAR(b, 0.5f * 1000.0f * 0.001f * (5.0f * 100.0f) / 1000.0f, 1e-6f);

    // Flows given per segment replace the exchange, still divided by DXE.
    g.is_flow_xs = true;
    g.flow_xs_a.allocate(1);
    g.flow_xs_a(1) = 7.0f;
    b = 1.0f;
    groundwater_loss(1, 2, s, b);
    EXPECT_NEAR(b, 1.0f - 0.007f, 1e-6f);
    g.is_flow_xs = false;
}

// Diversion: fraction 0.3 of main stem 100 plus tributary 20 is 36; less the tributary's 20,
// 16 cfs leave the main-stem segment and enter the outlet segment. A share already met
// (f (Qm + Qt) <= Qt) adds nothing, not even derivative terms.
TEST(DiversionRows, DivertedShareOnBothContinuityRows) {
    namespace cc = mod_ccomp;
    // Three single-segment stretches: main stem 1-2, tributary 3-4, outlet 5-6; rows 2i-1, 2i.
    const int n = 6;
    cc::q.allocate(n);
    cc::dq.allocate(n);
    cc::dxequiv.allocate(n);
    cc::irowz.allocate(n);
    for (int i = 1; i <= n; ++i) {
        cc::q(i) = 0.0f;
        cc::dq(i) = 0.0f;
        cc::dxequiv(i) = 500.0f;
        cc::irowz(i) = 2 * i;
    }
    cc::q(1) = 100.0f;
    cc::q(3) = 20.0f;
    cc::b.allocate(2 * n);
    for (int r = 1; r <= 2 * n; ++r) cc::b(r) = 0.0f;
    varo_ibc::ibc_con.allocate(1);
    ibc_con_rec& con = varo_ibc::ibc_con(1);
    con.ibc_kind = 18;
    con.elem_up = 1;
    con.elem_aux = 3;
    con.elem_dn = 5;
    con.ratio = 0.3f;
    c_job_cont.theta = 1.0f;
    // The matrix store is not needed when the share is already met.
    cc::q(1) = 40.0f;  // 0.3 x 60 = 18 <= 20
    old_river_div(rows_context_of(step_clock{}), 1);
    EXPECT_EQ(cc::b(cc::irowz(1)), 0.0f);
    EXPECT_EQ(cc::b(cc::irowz(5)), 0.0f);

    // Share not met: a full profile so that every element can be written.
    test::sky_pattern pat(2 * n);
    for (int i = 1; i <= 2 * n; ++i)
        for (int j = 1; j <= 2 * n; ++j) pat.add(i, j);
    const int len = test::build_skyline(pat, 2);
    for (int k = 1; k <= len; ++k) cc::asky(k) = 0.0f;
    cc::irowz.allocate(n);  // the profile builder clears the row maps and b
    for (int i = 1; i <= n; ++i) cc::irowz(i) = 2 * i;
    for (int r = 1; r <= 2 * n; ++r) cc::b(r) = 0.0f;
    cc::q(1) = 100.0f;
    old_river_div(rows_context_of(step_clock{}), 1);
    const float qd = 0.3f * 120.0f - 20.0f;
    EXPECT_NEAR(cc::b(cc::irowz(1)), -qd / 500.0f, 1e-7f);
    EXPECT_NEAR(cc::b(cc::irowz(5)), qd / 500.0f, 1e-7f);
    EXPECT_NEAR(skyget(cc::irowz(1), cc::irowz(1) - 1), 0.3f / 500.0f, 1e-9f);
    EXPECT_NEAR(skyget(cc::irowz(1), cc::irowz(3) - 1), -0.7f / 500.0f, 1e-9f);
    EXPECT_NEAR(skyget(cc::irowz(5), cc::irowz(1) - 1), -0.3f / 500.0f, 1e-9f);
    EXPECT_NEAR(skyget(cc::irowz(5), cc::irowz(3) - 1), 0.7f / 500.0f, 1e-9f);

    // A point outside the network (a damaged table file) stops the run.
    for (int32_t* p : {&con.elem_up, &con.elem_aux, &con.elem_dn}) {
        const int32_t keep = *p;
        for (int32_t bad : {0, n + 1}) {
            *p = bad;
            EXPECT_THROW(old_river_div(rows_context_of(step_clock{}), 1), RunStop);
        }
        *p = keep;
    }
}

// Link set-up: reach links mark the cross sections from their first node up to the one
// before the last (a later link wins in an overlap; a link of one node marks nothing);
// storage-area links and records of neither kind take storage-area numbers, only the former
// enter the reverse list; the result is the largest span.
TEST(GroundwaterRows, LinkSetUpNumbersMarksAndReverseLists) {
    const int nn = 8;
    mod_data::node_a.allocate(nn);
    mod_tepo::alloc_node2ics(nn);
    for (int n = 1; n <= nn; ++n) {
        mod_data::node_a(n) = node{};
        mod_data::node_a(n).node_type = n == 4 ? 2 : 1;  // node 4 is a structure
        mod_tepo::node2ics(n) = n;
    }
    mod_un_data::size_un.num_ics = nn;
    mod_un_data::num_gw_xs = mod_un_data::num_gw_sa = 0;
    mod_un_data::ground_total = 5;
    mod_un_data::hydro_ground_a.allocate(5);
    auto reach_link = [](int j, int n1, int n2) {
        hydro_ground& g = mod_un_data::hydro_ground_a(j);
        g = hydro_ground{};
        g.is_reach = true;
        g.node_us = n1;
        g.node_ds = n2;
    };
    reach_link(1, 1, 5);
    reach_link(2, 3, 7);
    reach_link(3, 8, 8);
    mod_un_data::hydro_ground_a(4) = hydro_ground{};
    mod_un_data::hydro_ground_a(4).is_store = true;
    mod_un_data::hydro_ground_a(5) = hydro_ground{};  // neither kind
    const int32_t span = hydro_ground_init();
    EXPECT_EQ(span, 4);
    const int expect[] = {0, 1, 1, 2, 0, 2, 2, 0, 0};  // by cross section 1..8 (4 is a structure)
    for (int i = 1; i <= nn; ++i) EXPECT_EQ(mod_un_data::groundwater_ics_pt_a(i), expect[i]) << "section " << i;
    EXPECT_EQ(mod_un_data::num_gw_xs, 3);
    EXPECT_EQ(mod_un_data::num_gw_sa, 2);
    EXPECT_EQ(mod_un_data::gw_xs_pt_a(2), 2);
    EXPECT_EQ(mod_un_data::gw_sa_pt_a(1), 4);
    EXPECT_EQ(mod_un_data::gw_sa_pt_a(2), 0);
    EXPECT_EQ(mod_un_data::hydro_ground_a(3).ics_first, 8);
}
