// Volume balance of a small network with a split junction and a storage area: reach 1
// takes an upstream inflow and splits into reach 2 (held at a downstream stage) and reach 3
// (ending in a storage area with an elevation-volume curve and a lateral inflow). The
// reach rows are stand-ins whose stored volume is known exactly; the junction, boundary,
// storage-area and lateral rows and the step-end update are the real ones. Truth: the
// inflow minus outflow over the steps equals the change of stored volume (reaches plus
// storage area from its curve), within 1e-4 of the inflow.
#include <gtest/gtest.h>

#include "netbound_fixture.h"
#include "network/lateral_rows.h"
#include "network/network_work.h"
#include "run/node_setup.h"
#include "state/step_clock_fixture.h"
#include "test_util.h"

using namespace netbound_test;

namespace {

constexpr float seg_a = 2000.0f;  // storage term of a stand-in segment row (ft2/s per ft)
constexpr float rf = 0.002f;      // linear friction

double reach_volume(double dt) {
    double v = 0.0;
    for (int r = 1; r <= 3; ++r)
        for (int k = mod_cbnd::nodeu(r); k < mod_cbnd::noded(r); ++k)
            v += seg_a * dt * (static_cast<double>(cc::z(k)) + cc::z(k + 1));
    return v;
}

void build_network() {
    toy_network(6, 3, 1, 1);
    split_junction();
    // Boundaries: inflow 100 cfs at reach 1, stage 10 at the end of reach 2, reach 3 into
    // storage area 1.
    mod_un_data::total_un.n_hydro = 2;
    mod_un_data::hydro_a.allocate(2);
    hydro& hin = mod_un_data::hydro_a(1);
    hin.is_flow_now = true;
    hin.flow = 100.0f;
    hydro& hout = mod_un_data::hydro_a(2);
    hout.is_stage_now = true;
    hout.stage = 10.0f;
    reach_un& r1 = mod_un_data::reach_un_a(1);
    r1.is_us_bnd = r1.is_us_hydro = r1.is_us_flow = true;
    r1.hydro_us = 1;
    reach_un& r2 = mod_un_data::reach_un_a(2);
    r2.is_ds_bnd = r2.is_ds_hydro = r2.is_ds_stage = true;
    r2.hydro_ds = 2;
    reach_un& r3 = mod_un_data::reach_un_a(3);
    r3.is_ds_store = true;
    mod_cbnd::nndcon(3) = 1;
    mod_cbnd::ndcon(1, 3) = 1;
    // Storage area: curve (5, 0), (10, 100), (20, 2000) acre-ft, entered by point 6.
    storage_curve(1, 9.0f, {{5.0f, 0.0f}, {10.0f, 100.0f}, {20.0f, 2000.0f}});
    store& st = mod_data::store_a(1);
    st.sac_a.allocate(1);
    st.sac_a(1) = 6;
    mod_storage::nsac(1) = 1;
    // Lateral inflow of 20 cfs into the storage area (its node 7 is of type 8).
    mod_data::node_a.allocate(7);
    mod_data::node_a(7).node_type = 8;
    mod_data::node_a(7).type_pt = 1;
    mod_un_data::lat_total = 1;
    mod_un_data::size_un.num_lat = 1;
    mod_un_data::mod_size_un_alloc_hydro_lat();
    hydro_lat& l = mod_un_data::hydro_lat_a(1);
    l.is_active = l.is_store = true;
    l.node = 7;
    l.flow = 20.0f;
    for (int n = 1; n <= 6; ++n) {
        cc::z(n) = 10.0f;
        cc::z_d_a(n) = 10.0;
        cc::q(n) = 0.0f;
    }
    jobinit_junction();
}

}  // namespace

TEST(StorageNetwork, VolumeBalanceWithSplitAndStorageArea) {
    network_work net;  // the network's step record
    boundary_work w;  // what the reach-end rows keep from one call to the next
    build_network();
    const double dt = c_job_cont.dt_sec;
    const double v0 = reach_volume(dt) + mod_storage::vsa(1);
    double in = 0.0, out = 0.0;
    for (int step = 1; step <= 12; ++step) {
        cc::t = static_cast<float>(step);
        for (int it = 0; it < 8; ++it) {
            cc::sky_clear();
            store_qvx_zero();
            latq(rows_now());
            for (int r = 1; r <= 3; ++r) {
                const int nf = mod_cbnd::nodeu(r), nl = mod_cbnd::noded(r);
                upbnd(rows_now(), w, cc::irowz(nf) - 1, r);
                toy_segment_rows(nf, nl, seg_a, rf);
                dsbnd(rows_now(), w, cc::irowz(nl), r);
            }
            storar(rows_context_of(test::clock_as_stored()), net.storage);
            usb457(rows_now());
            std::vector<double> x;
            ASSERT_TRUE(dense_solve(dense_matrix(), x));
            apply_corrections(x, 6, 1);
        }
        in += (100.0 + 20.0) * dt;
        out += static_cast<double>(cc::q(4) + cc::dq(4)) * dt;
        // The junction holds: one flow balance and equal stages.
        EXPECT_NEAR(cc::q(2) + cc::dq(2), cc::q(3) + cc::dq(3) + cc::q(5) + cc::dq(5), 1e-2);
        EXPECT_NEAR(cc::z(3) + cc::dz(3), cc::z(2) + cc::dz(2), 1e-4);
        EXPECT_NEAR(cc::z(5) + cc::dz(5), cc::z(2) + cc::dz(2), 1e-4);
        update_unknowns(net.reach_ends, net.storage, test::clock_as_stored());
    }
    const double v1 = reach_volume(dt) + mod_storage::vsa(1);
    EXPECT_GT(mod_storage::zsa(1), 10.0f);  // the storage area filled across the curve's break
    EXPECT_LT(std::fabs((in - out) - (v1 - v0)), 1e-4 * in) << "in " << in << " out " << out << " dV " << v1 - v0;
}
