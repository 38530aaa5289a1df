// Reach-end rows: downstream stage and flow hydrographs, rating curve, normal depth and
// storage-area ends; upstream storage-area, hydrograph rows and their combination with a
// stage row; stage and flow boundaries that hold their values in a solved system; the
// missing-boundary check. Truth: row entries computed by hand from the boundary
// equations, and a linear conveyance table whose slope is known.
#include <gtest/gtest.h>

#include "core/run_stop.h"
#include "netbound_fixture.h"
#include "network/network_work.h"
#include "run/node_setup.h"
#include "test_util.h"

using namespace netbound_test;

namespace {

void one_reach(int npts, int nsa = 0) {
    toy_network(npts, 1, 0, nsa);
    set_reach(1, 1, npts, "RIVER");
    mod_un_data::total_un.n_hydro = 2;
    mod_un_data::hydro_a.allocate(2);
}

void us_hydro(bool is_stage, float v) {
    hydro& h = mod_un_data::hydro_a(1);
    h.is_stage_now = is_stage;
    h.is_flow_now = !is_stage;
    (is_stage ? h.stage : h.flow) = v;
    reach_un& ru = mod_un_data::reach_un_a(1);
    ru.is_us_bnd = ru.is_us_hydro = true;
    ru.is_us_stage = is_stage;
    ru.is_us_flow = !is_stage;
    ru.hydro_us = 1;
}

void ds_hydro(bool is_stage, float v) {
    hydro& h = mod_un_data::hydro_a(2);
    h.is_stage_now = is_stage;
    h.is_flow_now = !is_stage;
    (is_stage ? h.stage : h.flow) = v;
    reach_un& ru = mod_un_data::reach_un_a(1);
    ru.is_ds_bnd = ru.is_ds_hydro = true;
    ru.hydro_ds = 2;
}

}  // namespace

// Hydrograph rows use coefficient 1 and the step-end values z + dz, q + dq.
TEST(BoundaryRows, HydrographRows) {
    boundary_work w;  // what the reach-end rows keep from one call to the next
    one_reach(2);
    c_job_cont.theta = 0.6f;
    cc::z(2) = 9.0f;
    cc::dz(2) = 0.5f;
    cc::q(2) = 80.0f;
    cc::dq(2) = 5.0f;
    ds_hydro(true, 10.0f);
    dsbnd(rows_now(), w, 4, 1);
    EXPECT_EQ(cc::skyget(4, 4), 1.0f);
    EXPECT_EQ(cc::skyget(4, 3), 0.0f);
    EXPECT_ABS(cc::b(4), 0.5, 1e-6);
    cc::sky_clear();
    ds_hydro(false, 100.0f);
    dsbnd(rows_now(), w, 4, 1);
    EXPECT_EQ(cc::skyget(4, 3), 1.0f);
    EXPECT_ABS(cc::b(4), 15.0, 1e-5);

    cc::sky_clear();
    cc::z(1) = 11.0f;
    cc::q(1) = 70.0f;
    us_hydro(false, 75.0f);
    upbnd(rows_now(), w, 1, 1);
    EXPECT_EQ(cc::skyget(1, 1), 1.0f);
    EXPECT_ABS(cc::b(1), 5.0, 1e-5);
    cc::sky_clear();
    us_hydro(true, 12.0f);
    upbnd(rows_now(), w, 1, 1);
    EXPECT_EQ(cc::skyget(1, 2), 1.0f);
    EXPECT_ABS(cc::b(1), 1.0, 1e-5);
}

// A reach of three points between an upstream flow of 100 and a downstream stage of 10:
// the solved step ends with exactly those values (the boundary rows hold them), in the
// stage-held case with the upstream row combined with the first continuity row.
TEST(BoundaryRows, StageAndFlowBoundariesHoldTheirValues) {
    boundary_work w;  // what the reach-end rows keep from one call to the next
    for (int upstream_stage = 0; upstream_stage < 2; ++upstream_stage) {
        one_reach(3);
        for (int n = 1; n <= 3; ++n) {
            cc::z(n) = 12.0f;
            cc::q(n) = 40.0f;
        }
        if (upstream_stage) us_hydro(true, 13.0f);
        else us_hydro(false, 100.0f);
        ds_hydro(true, 10.0f);
        for (int it = 0; it < 3; ++it) {
            cc::sky_clear();
            upbnd(rows_now(), w, 1, 1);
            toy_segment_rows(1, 3, 20.0f, 0.01f);
            dsbnd(rows_now(), w, 6, 1);
            usb457(rows_now());
            ASSERT_TRUE(cc::sky_solve());
            std::vector<double> x(cc::dd.begin(), cc::dd.end());
            apply_corrections(x, 3, 0);
        }
        EXPECT_ABS(cc::z(3) + cc::dz(3), 10.0, 1e-5);
        if (upstream_stage) {
            EXPECT_ABS(cc::z(1) + cc::dz(1), 13.0, 1e-5);
        }
        else EXPECT_ABS(cc::q(1) + cc::dq(1), 100.0, 1e-3);
        EXPECT_FALSE(mod_misc::no45_usb457 && upstream_stage);
    }
}

// Rating curve (0, 0), (10, 1000) read at the iteration's stage Ze = 5.6: Qr = 560,
// slope 100; row -theta dQ + theta 100 dZ = Qe - 560.
TEST(BoundaryRows, RatingCurveRow) {
    boundary_work w;  // what the reach-end rows keep from one call to the next
    one_reach(2);
    c_job_cont.theta = 0.6f;
    reach_un& ru = mod_un_data::reach_un_a(1);
    ru.is_ds_bnd = ru.is_ds_rating = true;
    mod_un_data::mod_reach_rating_alloc(1, 2);
    ru.rating_stage_a(1) = 0.0f;
    ru.rating_stage_a(2) = 10.0f;
    ru.rating_flow_a(1) = 0.0f;
    ru.rating_flow_a(2) = 1000.0f;
    ru.num_rating = 2;
    cc::z(2) = 5.0f;
    cc::dz(2) = 1.0f;  // Qr is taken at Ze = 5 + 0.6 x 1 = 5.6
    cc::q(2) = 450.0f;
    cc::dq(2) = 10.0f;
    dsbnd(rows_now(), w, 4, 1);
    EXPECT_ABS(cc::skyget(4, 3), -0.6, 1e-7);
    EXPECT_ABS(cc::skyget(4, 4), 60.0, 1e-4);
    EXPECT_ABS(cc::b(4), 456.0 - 560.0, 1e-3);
}

// Normal depth with S = 0.0004 (F = 0.02) on a table whose channel conveyance rises
// 1000 cfs per ft from 0 at elevation 100: at Ze = 104.5, K = 4500, dK/dz = 1000;
// row theta dQ - theta F 1000 dZ = F K - Qe. A negative slope gives a negative F.
TEST(BoundaryRows, NormalDepthRowLinearisesManning) {
    boundary_work w;  // what the reach-end rows keep from one call to the next
    one_reach(2);
    linear_table(2, 100.0f, 2);
    c_job_cont.theta = 1.0f;
    reach_un& ru = mod_un_data::reach_un_a(1);
    ru.is_ds_bnd = ru.is_ds_normal = true;
    for (float s : {0.0004f, -0.0004f}) {
        cc::sky_clear();
        ru.friction_slope = s;
        cc::z(2) = 104.0f;
        cc::dz(2) = 0.5f;
        cc::q(2) = 80.0f;
        cc::dq(2) = 4.0f;
        dsbnd(rows_now(), w, 4, 1);
        const float f = s > 0 ? 0.02f : -0.02f;
        EXPECT_EQ(cc::skyget(4, 3), 1.0f);
        EXPECT_REL(cc::skyget(4, 4), -f * 1000.0f, 1e-4);
        EXPECT_REL(cc::b(4), f * 4500.0f - 84.0f, 1e-4);
    }
}

// A reach ending in a storage area: theta dZ(n) - theta dZs = Zs,theta - Ze(n); its flow is
// booked as inflow (or outflow when negative); a slot beyond the record's slots only
// updates the totals. A reach starting at one, during warm-up with ratio 0.25: the
// residual scaled by 0.75 and its flow booked as outflow.
TEST(BoundaryRows, StorageAreaEnds) {
    boundary_work w;  // what the reach-end rows keep from one call to the next
    one_reach(2, 1);
    c_job_cont.theta = 0.5f;
    reach_un& ru = mod_un_data::reach_un_a(1);
    ru.is_ds_store = true;
    mod_cbnd::ndcon(1, 1) = 1;
    mod_storage::zsa(1) = 20.0f;
    mod_storage::dzsa(1) = 0.4f;
    cc::z(2) = 19.0f;
    cc::dz(2) = 0.2f;
    cc::q(2) = 30.0f;
    cc::dq(2) = -80.0f;
    jct_un::slot_ds_a(1) = 3;
    dsbnd(rows_now(), w, 4, 1);
    const int cs = cc::irowzsa(1);
    EXPECT_EQ(cc::skyget(4, 4), 0.5f);
    EXPECT_EQ(cc::skyget(4, cs), -0.5f);
    EXPECT_ABS(cc::b(4), 20.2 - 19.1, 1e-5);
    store_qvx& res = mod_qvx_best::store_qvx_a(1);
    EXPECT_EQ(res.flow_out, 10.0f);  // Qe = 30 - 40 = -10 leaves the area
    EXPECT_EQ(res.slot_flow(3), -10.0f);
    res.num_slot = 2;
    cc::dq(2) = 0.0f;
    dsbnd(rows_now(), w, 4, 1);
    EXPECT_EQ(res.flow_in, 30.0f);
    EXPECT_EQ(res.slot_flow(3), -10.0f);

    cc::sky_clear();
    res = store_qvx{};
    res.num_slot = 200;
    ru = reach_un{};
    ru.is_us_store = true;
    mod_cbnd::nucon(1, 1) = 1;
    mod_cbnd::iustyp(1) = 7;
    mod_data::reach(1).is_store_us = true;
    cc::z(1) = 19.5f;
    cc::dz(1) = 0.0f;
    cc::q(1) = 12.0f;
    cc::dq(1) = 0.0f;
    jct_un::slot_us_a(1) = 1;
    mod_time::is_ratio_warmup_flow = true;
    mod_time::ratio_warmup_flow = 0.25f;
    upbnd(rows_now(), w, 1, 1);
    EXPECT_EQ(cc::skyget(1, 2), 0.5f);
    EXPECT_EQ(cc::skyget(1, cs), -0.5f);
    EXPECT_ABS(cc::b(1), 0.75 * (20.2 - 19.5), 1e-5);
    EXPECT_EQ(res.flow_out, 12.0f);
    EXPECT_EQ(res.slot_flow(1), 12.0f);
    mod_time::is_ratio_warmup_flow = false;

    // The storage-area row is added to the upstream row (its flow pivot comes from it).
    cc::skyput(7.0f, cs, cs);
    cc::skyput(0.5f, cs, 1);
    cc::b(cs) = 3.0f;
    const float b1 = cc::b(1);
    usb457(rows_now());
    EXPECT_EQ(cc::skyget(1, 1), 0.5f);
    EXPECT_EQ(cc::skyget(1, cs), 6.5f);
    EXPECT_ABS(cc::b(1), b1 + 3.0f, 1e-6);
}

// A reach headed by a storage area that stood below the head's bed (19 ft) at the step's
// start: a head whose flow does not run back out is held shut (theta on its flow, right side
// -Qe), dry (3 mm of water) or wet (0.5 ft); a dry one also has its stage held at the step-end
// floor, bed + 1.1 tolerances, in place of the first segment's momentum row (coefficient 1 on
// its stage, nothing else, right side that floor less z + dz), which a wet head's row keeps;
// with the area above the bed the equal-stage row stands. None of these rows takes the area's
// stage. Truth: the rows written out by hand (theta 0.5, tolerance 0.02 ft).
TEST(BoundaryRows, AStorageAreaBelowTheHeadsBedLetsTheHeadDrain) {
    struct Case {
        const char* what;
        float zsa, z1, q1;
        float c_flow, c_stage, c_store, b;
        bool is_held;  // the first segment's momentum row holds the head's stage
    } cases[] = {
        {"dry head", 18.0f, 19.003f, 0.4f, 0.5f, 0.0f, 0.0f, -0.4f, true},
        {"wet head, flow into the reach", 18.0f, 19.5f, 3.0f, 0.5f, 0.0f, 0.0f, -(3.0f + 0.5f * 2.0f), false},
        {"area above the bed", 19.6f, 19.5f, 3.0f, 0.0f, 0.5f, -0.5f, 19.6f - (19.5f + 0.5f * 0.001f), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        boundary_work w;
        one_reach(2, 1);
        linear_table(1, 19.0f, 2);
        linear_table(2, 18.0f, 2);
        c_job_cont.theta = 0.5f;
        c_iter.tol_ws = 0.02f;
        reach_un& ru = mod_un_data::reach_un_a(1);
        ru.is_us_store = true;
        mod_cbnd::nucon(1, 1) = 1;
        mod_cbnd::iustyp(1) = 7;
        mod_data::reach(1).is_store_us = true;
        mod_storage::zsa(1) = c.zsa;
        mod_storage::dzsa(1) = 0.0f;
        cc::z(1) = c.z1;
        cc::dz(1) = 0.001f;
        cc::q(1) = c.q1;
        cc::dq(1) = c.q1 > 1.0f ? 2.0f : 0.0f;
        upbnd(rows_now(), w, 1, 1);
        const int cs = cc::irowzsa(1);
        EXPECT_EQ(cc::skyget(1, 1), c.c_flow);
        EXPECT_EQ(cc::skyget(1, 2), c.c_stage);
        EXPECT_EQ(cc::skyget(1, cs), c.c_store);
        EXPECT_ABS(cc::b(1), c.b, 1e-5);
        // the first segment's momentum row (row 3) as a segment wrote it, then the dry rows
        for (int col = 1; col <= 4; ++col) cc::skyput(0.25f * col, 3, col);
        cc::b(3) = 5.0f;
        store_head_dry_rows(rows_now());
        for (int col = 1; col <= 4; ++col)
            EXPECT_EQ(cc::skyget(3, col), c.is_held ? (col == 2 ? 1.0f : 0.0f) : 0.25f * col) << "column " << col;
        EXPECT_ABS(cc::b(3), c.is_held ? (19.0 + 1.1 * 0.02) - (19.003 + 0.001) : 5.0, 1e-5);
    }
}

// With no stage-held upstream end the combination decides once: nothing is added and the
// switch stays on for the rest of the run.
TEST(BoundaryRows, CombinationDecidesOnceWhenNoReachNeedsIt) {
    one_reach(2);
    us_hydro(false, 10.0f);
    cc::skyput(2.0f, 2, 2);
    usb457(rows_now());
    EXPECT_TRUE(mod_misc::no45_usb457);
    EXPECT_EQ(cc::skyget(1, 2), 0.0f);
    mod_un_data::reach_un_a(1).is_us_stage = true;
    usb457(rows_now());
    EXPECT_EQ(cc::skyget(1, 2), 0.0f);
}

// An external downstream end without a boundary stops the run before any assembly.
TEST(BoundaryRows, MissingDownstreamBoundaryStops) {
    one_reach(2);
    mod_un_data::reach_un_a(1).is_ds_bnd = true;
    mod_data::node_a.allocate(2);
    EXPECT_THROW(jobinit_hydro(), RunStop);
    mod_un_data::reach_un_a(1).is_ds_normal = true;
    EXPECT_NO_THROW(jobinit_hydro());
}
