// Lateral inflow rows: a uniform inflow spread by overbank lengths (the whole inflow enters),
// a zero-length stretch as a point inflow, inflow into connected and unconnected storage
// areas, precipitation outside warm-up only; the terms of a lateral structure from a storage
// area into a reach. Truth: hand-computed shares, totals and row entries.
#include <gtest/gtest.h>

#include "netbound_fixture.h"
#include "network/lateral_rows.h"
#include "network/lateral_structure_rows.h"
#include "test_util.h"

using namespace netbound_test;

namespace {

hydro_lat& laterals(int n) {
    mod_un_data::lat_total = n;
    mod_un_data::size_un.num_lat = n;
    mod_un_data::mod_size_un_alloc_hydro_lat();
    for (int i = 1; i <= n; ++i) mod_un_data::hydro_lat_a(i).is_active = true;
    return mod_un_data::hydro_lat_a(1);
}

}  // namespace

// 120 cfs over cross sections 1..3 with lengths 100, 200, 300: 20, 40, 60 into their rows;
// a second inflow of 50 over a stretch of no length enters at its first section.
TEST(LateralRows, UniformInflowSplitsByLength) {
    toy_network(4, 1, 0, 0);
    mod_cxs::slgv(1) = 100.0f;
    mod_cxs::slgv(2) = 200.0f;
    mod_cxs::slgv(3) = 300.0f;
    hydro_lat& l = laterals(2);
    l.is_uniform = true;
    l.ics = 1;
    l.ics_ds = 3;
    l.flow = 120.0f;
    hydro_lat& z = mod_un_data::hydro_lat_a(2);
    z.is_uniform = true;
    z.ics = 4;
    z.ics_ds = 4;
    z.flow = 50.0f;
    latq();
    EXPECT_ABS(cc::b(cc::irowz(1)), 20.0, 1e-4);
    EXPECT_ABS(cc::b(cc::irowz(2)), 40.0, 1e-4);
    EXPECT_ABS(cc::b(cc::irowz(3)), 60.0, 1e-4);
    EXPECT_ABS(cc::b(cc::irowz(4)), 50.0, 1e-4);
    EXPECT_ABS(mod_un_data::q_lat_ics_a(2), 40.0, 1e-4);
    EXPECT_EQ(mod_un_data::qltot, 170.0f);
    EXPECT_EQ(mod_un_data::d_q_reach_hydro_lat, 170.0);
    // The per-node lateral flows are rebuilt on every call.
    latq();
    EXPECT_ABS(mod_un_data::q_lat_ics_a(2), 40.0, 1e-4);
}

// Into storage area 1 (in the matrix) and 2 (unconnected): both totals, only the connected
// one's row and slot. Negative inflow counts as outflow.
TEST(LateralRows, StorageInflowAndPrecipitation) {
    toy_network(0, 0, 0, 2);
    mod_data::store_a(2).is_unconnected = true;
    mod_data::node_a.allocate(2);
    for (int k = 1; k <= 2; ++k) {
        mod_data::node_a(k).node_type = 8;
        mod_data::node_a(k).type_pt = k;
    }
    hydro_lat& a = laterals(2);
    a.is_store = true;
    a.node = 1;
    a.slot = 4;
    a.flow = 30.0f;
    hydro_lat& b = mod_un_data::hydro_lat_a(2);
    b.is_store = true;
    b.node = 2;
    b.slot = 1;
    b.flow = -10.0f;
    latq();
    EXPECT_EQ(cc::b(cc::irowzsa(1)), 30.0f);
    EXPECT_EQ(mod_qvx_best::store_qvx_a(1).flow_in, 30.0f);
    EXPECT_EQ(mod_qvx_best::store_qvx_a(1).slot_flow(4), 30.0f);
    EXPECT_EQ(mod_qvx_best::store_qvx_a(2).flow_out, 10.0f);
    EXPECT_EQ(mod_qvx_best::store_qvx_a(2).slot_flow(1), 0.0f);
    EXPECT_EQ(cc::b(cc::irowzsa(2)), 0.0f);
    EXPECT_EQ(mod_un_data::d_q_sa_hydro, 20.0);

    // Precipitation 0.36 ft/h on 2 acres: 0.0001 ft/s x 87120 ft2 = 8.712 cfs.
    mod_un_data::lat_total = 0;
    mod_un_data::total_un.n_hydro = 1;
    mod_un_data::hydro_a.allocate(1);
    hydro& p = mod_un_data::hydro_a(1);
    p.is_precip = true;
    p.node = 1;
    p.slot = 2;
    p.flow = 0.36f;
    mod_data::store_a(1).area = 2.0f;
    cc::sky_clear();
    mod_qvx_best::store_qvx_a(1).flow_in = 0.0f;
    mod_time::d_time_step_beg = -1.0;  // warm-up: nothing
    latq();
    EXPECT_EQ(cc::b(cc::irowzsa(1)), 0.0f);
    mod_time::d_time_step_beg = 0.0;
    latq();
    EXPECT_ABS(cc::b(cc::irowzsa(1)), 8.712, 1e-4);
    EXPECT_ABS(mod_qvx_best::store_qvx_a(1).slot_flow(2), 8.712, 1e-4);
    p.flow = -0.1f;  // no negative rain
    cc::sky_clear();
    latq();
    EXPECT_EQ(cc::b(cc::irowzsa(1)), 0.0f);
}

// A point inflow at the last point of a reach enters the continuity row of the reach's
// last segment: the last point's row is the downstream boundary equation, which would drop
// it. Elsewhere a point inflow enters its own point's row.
TEST(LateralRows, InflowAtTheReachEndIsNotLost) {
    toy_network(3, 1, 0, 0);
    set_reach(1, 1, 3, "RIVER");
    hydro_lat& l = laterals(2);
    l.ics = 3;
    l.flow = 25.0f;
    hydro_lat& m = mod_un_data::hydro_lat_a(2);
    m.ics = 2;
    m.flow = 5.0f;
    latq();
    EXPECT_EQ(cc::b(cc::irowz(2)), 30.0f);
    EXPECT_EQ(cc::b(cc::irowz(3)), 0.0f);
    EXPECT_EQ(mod_un_data::q_lat_ics_a(2), 30.0f);
}

// A structure from storage area 1 into a reach: each tailwater interval's flow enters its
// reach segment (300 cfs into the segment of section 1, 400 ft long; 100 cfs into that of
// section 2, 200 ft), linearised in the segment's stages and the storage area's stage, and
// the storage area's outflow in the segments' stages. Truth: the row forms worked by hand
// with theta 0.6 (the tailwater sums count the flow leaving the reach, so its derivatives
// are those of the negative of the inflow).
TEST(LateralRows, StorageAreaIntoAReachTerms) {
    toy_network(3, 1, 0, 1);
    set_reach(1, 1, 3, "River");
    cc::dxequiv(1) = 400.0f;
    cc::dxequiv(2) = 200.0f;
    const std::vector<lw_reach_inflow> t{{1, -300.0f, -20.0f, -150.0f}, {2, -100.0f, -10.0f, -50.0f}};
    storage_to_reach_rows(t, cc::irowzsa(1), 0.6f);
    const int r1 = cc::irowz(1), r2 = cc::irowz(2), rs = cc::irowzsa(1);
    // segment of section 1: its stages, the storage area's stage, the inflow
    EXPECT_FLOAT_EQ(cc::skyget(r1, r1), 0.6f * 0.5f * -20.0f / 400.0f);
    EXPECT_FLOAT_EQ(cc::skyget(r1, r1 + 2), 0.6f * 0.5f * -20.0f / 400.0f);
    EXPECT_FLOAT_EQ(cc::skyget(r1, rs), 0.6f * -150.0f / 400.0f);
    EXPECT_FLOAT_EQ(cc::b(r1), 300.0f / 400.0f);
    EXPECT_FLOAT_EQ(mod_un_data::q_lat_ics_a(1), 300.0f);
    // segment of section 2
    EXPECT_FLOAT_EQ(cc::skyget(r2, r2), 0.6f * 0.5f * -10.0f / 200.0f);
    EXPECT_FLOAT_EQ(cc::skyget(r2, r2 + 2), 0.6f * 0.5f * -10.0f / 200.0f);
    EXPECT_FLOAT_EQ(cc::skyget(r2, rs), 0.6f * -50.0f / 200.0f);
    EXPECT_FLOAT_EQ(cc::b(r2), 100.0f / 200.0f);
    EXPECT_FLOAT_EQ(mod_un_data::q_lat_ics_a(2), 100.0f);
    // the storage area's outflow with the segments' stages (section 2 bounds both segments);
    // its own diagonal and right side are the structure's total, written beside these terms
    EXPECT_FLOAT_EQ(cc::skyget(rs, r1), 0.6f * 0.5f * 20.0f);
    EXPECT_FLOAT_EQ(cc::skyget(rs, r2), 0.6f * 0.5f * (20.0f + 10.0f));
    EXPECT_FLOAT_EQ(cc::skyget(rs, r2 + 2), 0.6f * 0.5f * 10.0f);
    EXPECT_EQ(cc::skyget(rs, rs), 0.0f);
    EXPECT_EQ(cc::b(rs), 0.0f);
}
