// Reach-end paths that plans reach but the other row tests do not: the stage a junction
// standard step falls back to when it does not balance, and an upstream stage-and-flow
// series in its stage phase, whose row has no flow pivot until the first node's stage row
// is added to it. Truth: the fallback rule worked by hand for each branch; the boundary
// stage held by a solved three-point reach (skyline elimination without pivoting).
#include <gtest/gtest.h>

#include "netbound_fixture.h"
#include "network/boundary_rows.h"
#include "test_util.h"

using namespace netbound_test;

// Known stage zds = 100, start-of-step difference dzp = 0.4, computed stage 100.6 with a
// tolerance of 0.01: the computed stage within 2 tolerances, the mean of the computed rise
// and dzp within 5, 0.95 dzp beyond; a critical stage wins when its energy lies above the
// known energy plus the head loss (at most 1), and is a floor otherwise.
TEST(JunctionFallback, EachBranchByHand) {
    struct Case {
        const char* what;
        float err;
        bool is_crit;
        float crit_wsel, crit_energy, head_loss;
        float expected;
    };
    const Case cases[] = {
        {"within 2 tolerances", 0.015f, false, 0.0f, 0.0f, 0.3f, 100.6f},
        {"just beyond 2 tolerances", 0.025f, false, 0.0f, 0.0f, 0.3f, 100.0f + 0.5f * (0.6f + 0.4f)},
        {"within 5 tolerances", 0.04f, false, 0.0f, 0.0f, 0.3f, 100.0f + 0.5f * (0.6f + 0.4f)},
        {"beyond 5 tolerances", 0.051f, false, 0.0f, 0.0f, 0.3f, 100.0f + 0.95f * 0.4f},
        {"critical energy above known + loss", 0.015f, true, 99.5f, 101.31f, 0.3f, 99.5f},
        {"critical energy not above known + loss", 0.015f, true, 99.5f, 101.29f, 0.3f, 100.6f},
        {"head loss counts at most 1", 0.015f, true, 99.5f, 102.01f, 5.0f, 99.5f},
        {"critical stage as a floor", 0.06f, true, 100.5f, 100.0f, 0.3f, 100.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        junction_step_result sr;
        sr.wsel = 100.6f;
        sr.err = c.err;
        sr.tol = 0.01f;
        sr.head_loss = c.head_loss;
        sr.is_crit = c.is_crit;
        sr.crit_wsel = c.crit_wsel;
        sr.crit_energy = c.crit_energy;
        sr.known_energy = 101.0f;
        EXPECT_NEAR(junction_fallback(sr, 100.0f, 0.4f), c.expected, 1e-4);
    }
}

// A stage-and-flow series imposing its stage (before its switch time) at the upstream end
// of a three-point reach, a stage of 10 at the downstream end: the upstream row gets the
// first continuity row added (its diagonal is the flow pivot), and the solved step holds
// the series' stage.
TEST(UpstreamStageRows, StageAndFlowSeriesIsCombined) {
    boundary_work w;  // what the reach-end rows keep from one call to the next
    toy_network(3, 1, 0, 0);
    set_reach(1, 1, 3, "RIVER");
    mod_un_data::total_un.n_hydro = 2;
    mod_un_data::hydro_a.allocate(2);
    for (int n = 1; n <= 3; ++n) {
        cc::z(n) = 12.0f;
        cc::q(n) = 40.0f;
    }
    hydro& hu = mod_un_data::hydro_a(1);
    hu.is_stage_now = true;
    hu.stage = 13.0f;
    hydro& hd = mod_un_data::hydro_a(2);
    hd.is_stage_now = true;
    hd.stage = 10.0f;
    reach_un& ru = mod_un_data::reach_un_a(1);
    ru.is_us_bnd = ru.is_us_hydro = true;
    ru.is_us_stage_flow = true;
    ru.is_us_stage = false;
    ru.hydro_us = 1;
    ru.is_ds_bnd = ru.is_ds_hydro = true;
    ru.hydro_ds = 2;
    for (int it = 0; it < 3; ++it) {
        cc::sky_clear();
        upbnd(rows_now(), w, 1, 1);
        toy_segment_rows(1, 3, 20.0f, 0.01f);
        dsbnd(rows_now(), w, 6, 1);
        const float b1 = cc::b(1), b2 = cc::b(2);
        usb457(rows_now());
        EXPECT_EQ(cc::skyget(1, 1), -1.0f);  // the flow entry of the first continuity row
        EXPECT_FLOAT_EQ(cc::b(1), b1 + b2);
        ASSERT_TRUE(cc::sky_solve());
        std::vector<double> x(cc::dd.begin(), cc::dd.end());
        apply_corrections(x, 3, 0);
    }
    EXPECT_ABS(cc::z(1) + cc::dz(1), 13.0, 1e-5);
    EXPECT_ABS(cc::z(3) + cc::dz(3), 10.0, 1e-5);
    EXPECT_FALSE(mod_misc::no45_usb457);
}
