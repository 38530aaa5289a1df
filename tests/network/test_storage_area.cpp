// Storage areas: volume and area of a record (constant area, curve, cube-root curve), the
// table volume of the solver's arrays, the water above the lowest elevation, groundwater exchange, the storage-area row written
// by hand, and level-pool filling by a lateral inflow for a curve and a constant area.
// Truth: hand-computed volumes, areas, Darcy flows and row entries; the level pool's stage
// is the curve's elevation at the inflowed volume Q t.
#include <gtest/gtest.h>

#include "netbound_fixture.h"
#include "network/lateral_rows.h"
#include "network/network_work.h"
#include "state/profile_results.h"
#include "state/step_clock_fixture.h"
#include "test_util.h"

using namespace netbound_test;

namespace {

store curve_store(std::initializer_list<std::pair<float, float>> pts, bool cube_root) {
    store st;
    st.is_curve = true;
    st.is_cube_root = cube_root;
    int k = 0;
    for (const auto& [e, v] : pts) {
        ++k;
        st.el_a(k) = e;
        st.vol_a(k) = v;
    }
    st.num_pt = k;
    st.el_min = st.el_a(1);
    return st;
}

}  // namespace

// Hand values of the record volume and area (acre-ft, acres).
TEST(StorageArea, VolumeAndAreaOfARecord) {
    store c;
    c.area = 10.0f;
    c.el_min = 100.0f;
    c.wsel = 102.0f;
    store_vol_area(c);
    EXPECT_ABS(c.vol, 20.0, 1e-5);
    EXPECT_ABS(c.area, 10.0, 0.0);

    store t = curve_store({{100.0f, 0.0f}, {110.0f, 1000.0f}}, false);
    t.wsel = 105.0f;
    store_vol_area(t);
    EXPECT_ABS(t.vol, 500.0, 1e-3);
    EXPECT_ABS(t.area, 100.0, 1e-4);
    t.wsel = 112.0f;  // above the top: the last segment extended
    store_vol_area(t);
    EXPECT_ABS(t.vol, 1200.0, 1e-3);

    // Cube roots 1 and 2 (volumes 1 and 8): at 110 the volume is 8, the area the slope of
    // v^3, 3 v^2 (2 - 1)/10 = 1.2; at 105 (v = 1.5) the volume 3.375 and area 0.675.
    store r = curve_store({{100.0f, 1.0f}, {110.0f, 2.0f}}, true);
    r.wsel = 110.0f;
    store_vol_area(r);
    EXPECT_ABS(r.vol, 8.0, 1e-5);
    EXPECT_ABS(r.area, 1.2, 1e-6);
    r.wsel = 105.0f;
    store_vol_area(r);
    EXPECT_ABS(r.vol, 3.375, 1e-5);
    EXPECT_ABS(r.area, 0.675, 1e-6);
    // A cube-root curve starting at volume 0: area 0 at the bottom, no 0/0.
    store z = curve_store({{100.0f, 0.0f}, {110.0f, 2.0f}}, true);
    z.wsel = 100.0f;
    store_vol_area(z);
    EXPECT_EQ(z.vol, 0.0f);
    EXPECT_EQ(z.area, 0.0f);
}

// Table volume of the solver's arrays (ft3): below a constant area's bottom 0 with the full
// area; below a curve's first point the first segment extended and clipped at 0.
TEST(StorageArea, SavolConstantAndTable) {
    toy_network(0, 0, 0, 2);
    mod_storage::surfa(1) = 1000.0f;
    mod_storage::z0sa(1) = 50.0f;
    float a = 0.0f;
    EXPECT_ABS(savol(1, 53.0f, a), 3000.0, 1e-3);
    EXPECT_EQ(a, 1000.0f);
    EXPECT_EQ(savol(1, 49.0f, a), 0.0f);
    EXPECT_EQ(a, 1000.0f);
    mod_storage::surfa(2) = 0.0f;
    mod_storage::nsavol(2) = 3;
    const float zt[] = {10.0f, 12.0f, 20.0f}, vt[] = {100.0f, 300.0f, 2700.0f};
    for (int k = 1; k <= 3; ++k) {
        mod_storage::zsavol(k, 2) = zt[k - 1];
        mod_storage::volsa(k, 2) = vt[k - 1];
    }
    EXPECT_ABS(savol(2, 11.0f, a), 200.0, 1e-3);
    EXPECT_ABS(a, 100.0, 1e-4);
    EXPECT_ABS(savol(2, 16.0f, a), 1500.0, 1e-3);
    EXPECT_ABS(a, 300.0, 1e-4);
    EXPECT_ABS(savol(2, 9.5f, a), 50.0, 1e-3);
    EXPECT_EQ(savol(2, 5.0f, a), 0.0f);
    EXPECT_ABS(savol(2, 22.0f, a), 3300.0, 1e-2);
}

// The water a storage area holds above its lowest elevation at its start-of-step stage (ft3),
// all a structure can draw from it over the step: a constant area from its lowest elevation
// (not from the table file's initial stage), a curve between the stage and the lowest
// elevation (which may lie above the curve's first point); nothing at or below the lowest
// elevation, nothing for a 2D area. Truth: hand-computed areas times depths and curve volumes.
TEST(StorageArea, WaterAboveTheLowestElevation) {
    toy_network(0, 0, 0, 3);
    mod_storage::surfa(1) = 1000.0f;
    mod_storage::z0sa(1) = 55.0f;
    mod_data::store_a(1).el_min = 50.0f;
    mod_storage::surfa(2) = 0.0f;
    mod_storage::nsavol(2) = 3;
    const float zt[] = {10.0f, 12.0f, 20.0f}, vt[] = {100.0f, 300.0f, 2700.0f};
    for (int k = 1; k <= 3; ++k) {
        mod_storage::zsavol(k, 2) = zt[k - 1];
        mod_storage::volsa(k, 2) = vt[k - 1];
    }
    mod_data::store_a(2).el_min = 11.0f;
    mod_data::store_a(3).is_q2d = true;
    struct Case {
        int s;
        float z;
        double want;
    } cases[] = {
        {1, 53.0f, 3000.0}, {1, 50.0f, 0.0},    {1, 49.0f, 0.0},
        {2, 16.0f, 1300.0},  // 1500 at 16 ft less 200 at 11 ft
        {2, 11.0f, 0.0},     {2, 10.5f, 0.0},   {3, 60.0f, 0.0},
    };
    for (const Case& c : cases) {
        mod_storage::zsa(c.s) = c.z;
        EXPECT_ABS(store_water(c.s), c.want, 1e-3) << "storage area " << c.s << " at " << c.z;
    }
    EXPECT_EQ(store_water(4), 0.0f);  // no such storage area
}

// The water of a storage area shared by the interior boundaries drawing from it, in proportion
// to their latest draws: 3000 ft3 (1000 ft2, 3 ft above the lowest elevation). Truth: by hand,
// a draw's share is 3000 q / (sum of the draws), all of it while no other draws, none for a
// boundary that draws nothing while others do.
TEST(StorageArea, WaterSharedByItsDraws) {
    toy_network(0, 0, 0, 2);
    mod_storage::surfa(1) = 1000.0f;
    mod_data::store_a(1).el_min = 50.0f;
    mod_storage::zsa(1) = 53.0f;
    struct Step {
        int32_t who;
        float q;
        double want;
    } steps[] = {
        {7, 30.0f, 3000.0},   // alone: all of it
        {9, 10.0f, 750.0},    // 3000 x 10 / 40
        {7, 30.0f, 2250.0},   // 3000 x 30 / 40
        {9, 0.0f, 0.0},       // the other now draws nothing: no share while 7 draws
        {7, 20.0f, 3000.0},   // so 7 is alone again
        {4, 20.0f, 1500.0},   // a third: 3000 x 20 / 40 (9 still draws nothing)
        {9, -5.0f, 0.0},      // a flow into the area is no draw
    };
    for (const Step& st : steps)
        EXPECT_ABS(store_water_share(1, st.who, st.q), st.want, 1e-3) << "boundary " << st.who << " drawing " << st.q;
    // another storage area keeps its own draws
    mod_storage::surfa(2) = 100.0f;
    mod_data::store_a(2).el_min = 0.0f;
    mod_storage::zsa(2) = 2.0f;
    EXPECT_ABS(store_water_share(2, 4, 5.0f), 200.0, 1e-3);
}

// Darcy exchange through a 5 ft layer with conductivity 3600 ft/h (K = 0.2 per second),
// constant area 10 acres, bottom 100: a table of stages and the hand-computed flow.
TEST(StorageArea, GroundwaterExchange) {
    store st;
    st.area = 10.0f;
    st.el_min = 100.0f;
    st.wsel = 104.0f;
    st.con_q_a.allocate(3);
    hydro_ground g;
    g.path_length = 5.0f;
    g.conductivity = 3600.0f;
    struct Case {
        float z, zg, q;
    };
    const Case cases[] = {
        {105.0f, 103.0f, 0.2f * 10.0f * 43560.0f * 2.0f},   // into the ground over the stage difference
        {105.0f, 107.0f, -0.2f * 10.0f * 43560.0f * 2.0f},  // from the ground into the area
        {105.0f, 90.0f, 0.2f * 10.0f * 43560.0f * 10.0f},   // table far below: down to the layer bottom 95
        {99.0f, 98.0f, 0.0f},                               // dry area above a low table
    };
    for (const Case& c : cases) {
        g.wsel = c.zg;
        const float q = store_gw_q(st, c.z, g, 2);
        EXPECT_REL(q, c.q, 1e-6) << c.z << " " << c.zg;
        EXPECT_EQ(st.con_q_a(2), q);
    }
    EXPECT_EQ(st.wsel, 104.0f);  // the caller's record is untouched
}

// The row of a storage area entered by point 1 and left by point 2, theta 0.6, step 3600 s,
// constant area 10 acres (435600 ft2), written by hand:
//   (r, flow col of 1) = -theta, (r, flow col of 2) = +theta, (r, r) = A/dt = 121,
//   b = (q1 + theta dq1) - (q2 + theta dq2) - A dzsa/dt = 56 - 24.2.
TEST(StorageArea, RowByHand) {
    network_work net;  // the network's step record
    toy_network(2, 0, 0, 1);
    c_job_cont.theta = 0.6f;
    store& st = mod_data::store_a(1);
    st.area = 10.0f;
    st.el_min = 20.0f;
    st.sac_a.allocate(2);
    st.sac_a(1) = 1;
    st.sac_a(2) = -2;
    mod_storage::nsac(1) = 2;
    mod_storage::satyp(1) = " ";
    mod_storage::surfa(1) = 435600.0f;
    mod_storage::z0sa(1) = 20.0f;
    mod_storage::zsa(1) = 25.0f;
    mod_storage::dzsa(1) = 0.2f;
    cc::q(1) = 100.0f;
    cc::dq(1) = 10.0f;
    cc::q(2) = 50.0f;
    store_qvx& res = mod_qvx_best::store_qvx_a(1);
    res.flow_in = 7.0f;
    res.flow_out = 3.0f;
    storar(rows_context_of(test::clock_as_stored()), net.storage);
    const int r = cc::irowzsa(1);
    EXPECT_EQ(cc::skyget(r, 1), -0.6f);
    EXPECT_EQ(cc::skyget(r, 3), 0.6f);
    EXPECT_ABS(cc::skyget(r, r), 121.0, 1e-4);
    EXPECT_ABS(cc::b(r), 56.0 - 24.2, 1e-3);
    EXPECT_EQ(res.flow_net, 4.0f);
    EXPECT_ABS(res.stage, 25.12, 1e-5);
    EXPECT_ABS(res.volume, 51.2, 1e-4);
    EXPECT_ABS(mod_storage::sfareal(1), 435600.0, 0.5);

    // No connections and nothing else: the correction takes the stage back to its start.
    st.sac_a.allocate(0);
    mod_storage::nsac(1) = 0;
    cc::sky_clear();
    storar(rows_context_of(test::clock_as_stored()), net.storage);
    std::vector<double> x;
    dense_system d = dense_matrix();
    d.a[0][0] = d.a[1][1] = d.a[2][2] = d.a[3][3] = 1.0;  // the points take no part
    ASSERT_TRUE(dense_solve(d, x));
    EXPECT_ABS(x[4], -0.2, 1e-6);

    // Type "I" is skipped and keeps its old net flow.
    mod_storage::satyp(1) = "I";
    res.flow_net = -5.0f;
    cc::sky_clear();
    storar(rows_context_of(test::clock_as_stored()), net.storage);
    EXPECT_EQ(res.flow_net, -5.0f);
    EXPECT_EQ(cc::skyget(r, r), 0.0f);
}

namespace {

// Level pool: storage area 1 filled by a lateral inflow q for `hours` one-hour steps,
// two Newton iterations a step; returns the final stage. With is_empty_start the step
// record's start volume is 0, else the record is fresh (no start volume yet).
float level_pool(float q, int hours, bool connected, bool is_empty_start = true) {
    network_work net;  // the network's step record
    mod_un_data::lat_total = 1;
    mod_un_data::size_un.num_lat = 1;
    mod_un_data::mod_size_un_alloc_hydro_lat();
    hydro_lat& l = mod_un_data::hydro_lat_a(1);
    l.is_active = true;
    l.is_store = true;
    l.node = 1;
    l.slot = 1;
    l.flow = q;
    mod_data::node_a.allocate(1);
    mod_data::node_a(1).node_type = 8;
    mod_data::node_a(1).type_pt = 1;
    store& st = mod_data::store_a(1);
    st.is_unconnected = !connected;
    if (is_empty_start) store_volume_start(net.storage, 1) = 0.0f;
    for (int h = 1; h <= hours; ++h) {
        cc::t = static_cast<float>(h);
        for (int it = 0; it < 3; ++it) {
            cc::sky_clear();
            store_qvx_zero();
            latq(rows_now());
            storar(rows_context_of(test::clock_as_stored()), net.storage);
            if (connected) {
                std::vector<double> x;
                if (!dense_solve(dense_matrix(), x)) return -1.0f;
                mod_storage::dzsa(1) += static_cast<float>(x[0]);
            }
        }
        update_unknowns(net.reach_ends, net.storage, test::clock_as_stored());
    }
    return mod_storage::zsa(1);
}

}  // namespace

// 1000 cfs for 10 hours is 3.6e7 ft3 = 826.446 acre-ft. Curve (100, 0), (105, 200),
// (110, 800), (120, 3000): stage 110 + 26.446/220 = 110.1202. Constant 100 acres from 100:
// stage 108.2645. Within 0.01 ft, with the storage area in the matrix and without.
TEST(StorageArea, LevelPoolFromLateralInflow) {
    for (bool connected : {true, false}) {
        toy_network(0, 0, 0, 1);
        storage_curve(1, 100.0f, {{100.0f, 0.0f}, {105.0f, 200.0f}, {110.0f, 800.0f}, {120.0f, 3000.0f}});
        EXPECT_ABS(level_pool(1000.0f, 10, connected), 110.0f + 26.446f / 220.0f, 0.01) << connected;
        EXPECT_EQ(mod_qvx_best::store_qvx_a(1).flow_in, 1000.0f);

        toy_network(0, 0, 0, 1);
        storage_curve(1, 100.0f, {{100.0f, 0.0f}, {110.0f, 1000.0f}});
        store& st = mod_data::store_a(1);
        st.is_curve = false;
        st.area = 100.0f;
        st.el_min = 100.0f;
        mod_storage::surfa(1) = 100.0f * 43560.0f;
        EXPECT_ABS(level_pool(1000.0f, 10, connected), 100.0 + 3.6e7 / 4356000.0, 0.01) << connected;
    }
}

// An area outside the matrix balances each step from the start volume of the step record:
// a fresh record has none, so the first step starts from the volume at the initial stage.
// Curve (100, 0), (105, 200), (110, 800) from stage 105 with 1000 cfs for one hour (82.645
// acre-ft): 200 + 82.645 acre-ft is stage 105 + 82.645 / 120 = 105.6887; from a start volume
// of 0 it is stage 100 + 82.645 / 40 = 102.0661. Truth: the curve by hand.
TEST(StorageArea, UnconnectedFirstStepStartsFromTheInitialStageVolume) {
    for (bool is_empty_start : {false, true}) {
        toy_network(0, 0, 0, 1);
        storage_curve(1, 100.0f, {{100.0f, 0.0f}, {105.0f, 200.0f}, {110.0f, 800.0f}});
        mod_storage::zsa(1) = 105.0f;
        mod_storage::zsa_d_a(1) = 105.0;
        const double expected = is_empty_start ? 100.0 + 82.6446 / 40.0 : 105.0 + 82.6446 / 120.0;
        EXPECT_ABS(level_pool(1000.0f, 1, false, is_empty_start), expected, 0.005) << is_empty_start;
    }
}

// Steady results: the profile's stage gives volume and area; slot flows split into inflow
// and outflow and go to the result record's slots; a 2D flow area reports 0 flows and
// -9999 area and volume. Truth: constant area 10 acres from 100 at stage 102 holds 20
// acre-ft; slots +30 and -12 give inflow 30, outflow 12, net 18.
TEST(StorageArea, SteadyResults) {
    toy_network(0, 0, 0, 2);
    mod_data::npr = 1;
    mod_profile::store_wsel_prof_a.allocate(1, 1, 1, 2);
    mod_profile::store_wsel_prof_a(1, 1) = 102.0f;
    mod_profile::store_wsel_prof_a(1, 2) = 50.0f;
    store& st = mod_data::store_a(1);
    st.area = 10.0f;
    st.el_min = 100.0f;
    store_con_reserve(st, 2);
    st.num_con = 2;
    st.con_type_a(1) = -1;
    st.con_q_a(1) = 30.0f;
    st.con_type_a(2) = 12;
    st.con_q_a(2) = -12.0f;
    mod_data::store_a(2).is_q2d = true;
    store_out();
    const store_qvx& r = mod_qvx_best::store_qvx_a(1);
    EXPECT_EQ(r.stage, 102.0f);
    EXPECT_ABS(r.volume, 20.0, 1e-5);
    EXPECT_EQ(r.area, 10.0f);
    EXPECT_EQ(r.flow_in, 30.0f);
    EXPECT_EQ(r.flow_out, 12.0f);
    EXPECT_EQ(r.flow_net, 18.0f);
    EXPECT_EQ(r.slot_flow(2), -12.0f);
    const store_qvx& q2 = mod_qvx_best::store_qvx_a(2);
    EXPECT_EQ(q2.stage, 50.0f);
    EXPECT_EQ(q2.flow_net, 0.0f);
    EXPECT_EQ(q2.area, -9999.0f);
    EXPECT_EQ(q2.volume, -9999.0f);
}

// Jacobian consistency of the storage-area row (theta 1): the diagonal equals the change of
// the right-hand side per unit stage change, -db/d(dzsa), by a central difference inside a
// curve segment and for a constant area; the flow columns equal -db/d(dq).
TEST(StorageArea, RowJacobianMatchesFiniteDifferences) {
    network_work net;  // the network's step record
    for (int curve = 0; curve < 2; ++curve) {
        toy_network(1, 0, 0, 1);
        c_job_cont.theta = 1.0f;
        if (curve) {
            storage_curve(1, 104.0f, {{100.0f, 0.0f}, {105.0f, 200.0f}, {110.0f, 800.0f}});
        } else {
            storage_curve(1, 104.0f, {{100.0f, 0.0f}, {110.0f, 1000.0f}});
            store& st = mod_data::store_a(1);
            st.is_curve = false;
            st.area = 100.0f;
            st.el_min = 100.0f;
            mod_storage::surfa(1) = 100.0f * 43560.0f;
            mod_storage::z0sa(1) = 100.0f;
        }
        store& st = mod_data::store_a(1);
        st.sac_a.allocate(1);
        st.sac_a(1) = 1;
        mod_storage::nsac(1) = 1;
        cc::q(1) = 500.0f;
        const int r = cc::irowzsa(1);
        auto rhs = [&](float dzsa, float dq) {
            mod_storage::dzsa(1) = dzsa;
            cc::dq(1) = dq;
            cc::sky_clear();
            store_qvx_zero();
            storar(rows_context_of(test::clock_as_stored()), net.storage);
            return static_cast<double>(cc::b(r));
        };
        const float h = 0.01f;
        const double d_fd = -(rhs(0.3f + h, 0.0f) - rhs(0.3f - h, 0.0f)) / (2.0 * h);
        rhs(0.3f, 0.0f);
        EXPECT_REL(cc::skyget(r, r), d_fd, 2e-3) << curve;
        const double q_fd = -(rhs(0.3f, 1.0f) - rhs(0.3f, -1.0f)) / 2.0;
        EXPECT_REL(cc::skyget(r, 1), q_fd, 1e-4) << curve;
    }
}
