// Lateral inflow rows: a uniform inflow spread by overbank lengths (the whole inflow enters),
// a zero-length stretch as a point inflow, inflow into connected and unconnected storage
// areas, precipitation outside warm-up only; the terms of a lateral structure from a storage
// area into a reach, also over a matrix profile that couples neither end to the other. Truth:
// hand-computed shares, totals and row entries; a dense solve of the fully coupled system.
#include <gtest/gtest.h>

#include "netbound_fixture.h"
#include "network/lateral_rows.h"
#include "network/lateral_structure_rows.h"
#include "planbuilder/plan_model.h"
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

// The rows' context of the module records with the structure's implicit weight theta.
rows_context rows_at(float theta) {
    rows_context cx = rows_now();
    cx.theta = theta;
    return cx;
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
    latq(rows_now());
    EXPECT_ABS(cc::b(cc::irowz(1)), 20.0, 1e-4);
    EXPECT_ABS(cc::b(cc::irowz(2)), 40.0, 1e-4);
    EXPECT_ABS(cc::b(cc::irowz(3)), 60.0, 1e-4);
    EXPECT_ABS(cc::b(cc::irowz(4)), 50.0, 1e-4);
    EXPECT_ABS(mod_un_data::q_lat_ics_a(2), 40.0, 1e-4);
    EXPECT_EQ(mod_un_data::qltot, 170.0f);
    EXPECT_EQ(mod_un_data::d_q_reach_hydro_lat, 170.0);
    // The per-node lateral flows are rebuilt on every call.
    latq(rows_now());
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
    latq(rows_now());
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
    latq(rows_now());
    EXPECT_EQ(cc::b(cc::irowzsa(1)), 0.0f);
    mod_time::d_time_step_beg = 0.0;
    latq(rows_now());
    EXPECT_ABS(cc::b(cc::irowzsa(1)), 8.712, 1e-4);
    EXPECT_ABS(mod_qvx_best::store_qvx_a(1).slot_flow(2), 8.712, 1e-4);
    p.flow = -0.1f;  // no negative rain
    cc::sky_clear();
    latq(rows_now());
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
    latq(rows_now());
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
    storage_to_reach_rows(rows_at(0.6f), t, cc::irowzsa(1));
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

namespace {

// The profile of exactly the given positions (and the diagonal), as the host writes one.
void install_profile(std::set<std::pair<int, int>> pos) {
    const int n = mod_cbnd::nrow;
    for (int i = 1; i <= n; ++i) pos.insert({i, i});
    const wep::planbuilder::SkylineProfile p = wep::planbuilder::skyline_from_positions(n, pos);
    for (int k = 1; k <= n; ++k) {
        cc::ileft(k) = p.ileft[static_cast<std::size_t>(k - 1)];
        cc::ihigh(k) = p.ihigh[static_cast<std::size_t>(k - 1)];
        cc::idia(k) = p.idia[static_cast<std::size_t>(k - 1)];
        cc::iright(k) = p.iright[static_cast<std::size_t>(k - 1)];
        cc::icsprw(k) = p.icsprw[static_cast<std::size_t>(k - 1)];
    }
    cc::ncidx = static_cast<int32_t>(p.icidx.size());
    cc::md_ccomp_init_ncidx();
    for (std::size_t k = 0; k < p.icidx.size(); ++k) cc::icidx(static_cast<int32_t>(k + 1)) = p.icidx[k];
    cc::ncsp = static_cast<int32_t>(p.icsp.size());
    cc::md_ccomp_init_ncsp();
    for (std::size_t k = 0; k < p.icsp.size(); ++k) cc::icsp(static_cast<int32_t>(k + 1)) = p.icsp[k];
    cc::md_ccomp_init_nsky(static_cast<int32_t>(p.nsky));
    cc::sky_clear();
    ASSERT_EQ(cc::sky_profile_problem(), "");
}

// Points 1-3 of one reach (rows 1..6) and storage area 1 (row 7): the reach's first flow and
// last stage held, stand-in segment rows, the storage area's row with its volume term and the
// structure's flow qc = 300 cfs out of it with its derivative (theta 0.6), and the structure's
// one tailwater interval into the segment of point 1 (400 ft), linearised in the segment's
// stages (-20 cfs/ft of the tailwater sum) and the storage area's stage (-150 cfs/ft).
const std::vector<lw_reach_inflow> pond_interval{{1, -300.0f, -20.0f, -150.0f}};
constexpr float pond_theta = 0.6f;

void pond_rows(bool coupled) {
    const int rs = cc::irowzsa(1);
    for (int k = 1; k <= 3; ++k) {
        cc::q(k) = 100.0f + 10.0f * static_cast<float>(k);
        cc::z(k) = 10.0f - 0.1f * static_cast<float>(k);
    }
    cc::dxequiv(1) = 400.0f;
    cc::dxequiv(2) = 200.0f;
    toy_segment_rows(1, 3, 5.0f, 0.01f);
    cc::skyput(1.0f, 1, 1);
    cc::b(1) = 0.5f;
    cc::skyput(1.0f, 6, 6);
    cc::b(6) = 0.0f;
    cc::skyput(50.0f + pond_theta * 150.0f, rs, rs);
    cc::b(rs) = 2.0f - 300.0f;
    if (coupled) storage_to_reach_rows(rows_at(pond_theta), pond_interval, rs);
}

}  // namespace

// The host's profile holds the storage area's diagonal alone for a structure from it into a
// reach: the storage area's stage is eliminated into the segment's row (its part through the
// right side, its outflow's dependence on the segment's stages into the segment's stage
// columns) and after the solve its correction is the one its whole row gives. The engine's
// elimination over that profile then gives the solution of the fully coupled system, whose
// rows hold both couplings (a dense double-precision solve), and nothing is owed to the reach.
TEST(LateralRows, StorageAreaIntoAReachWithoutCouplingsSolvesTheCoupledSystem) {
    toy_network(3, 1, 0, 1);
    set_reach(1, 1, 3, "River");
    const int rs = cc::irowzsa(1);
    pond_rows(true);
    std::vector<double> x;
    ASSERT_TRUE(dense_solve(dense_matrix(), x));
    ASSERT_TRUE(storage_reach_coupled(rows_now(), pond_interval, rs));

    // The segments' bands, the two held ends, the storage area's diagonal.
    std::set<std::pair<int, int>> pos{{1, 1}, {6, 6}};
    for (int r : {2, 4})
        for (int i : {r, r + 1})
            for (int c = r - 1; c <= r + 2; ++c) pos.insert({i, c});
    install_profile(pos);
    pond_rows(false);
    EXPECT_FALSE(storage_reach_coupled(rows_now(), pond_interval, rs));
    lateral_rows_work w;
    w.owed_a.resize(1);
    storage_to_reach_uncoupled(rows_at(pond_theta), pond_interval, rs, w.owed_a[0].lin);
    latspw_storage_terms(rows_now(), w);
    EXPECT_TRUE(w.owed_a[0].is_alone);
    ASSERT_TRUE(cc::sky_solve());
    latspw_after_solve(w);
    for (int i = 1; i <= 7; ++i) EXPECT_NEAR(cc::dd(i), x[static_cast<std::size_t>(i - 1)], 1e-4 * (1.0 + std::fabs(x[static_cast<std::size_t>(i - 1)]))) << "unknown " << i;
    latspw_step_end(w, false, c_job_cont.dt_sec);
    ASSERT_EQ(w.owed_a[0].vol.size(), 1u);
    EXPECT_EQ(w.owed_a[0].vol[0], 0.0);
}

// With a reach end's flow also in the storage area's row its stage is not eliminated: the
// segment's row takes the storage area's part with the correction its row gives by itself,
// and what the storage area's row gave beyond that (its solved correction differs) is owed
// to the segment: its volume over the step enters the segment's row in the next step.
TEST(LateralRows, StorageAreaIntoAReachOwesWhatItsRowGaveBeyondTheSegments) {
    toy_network(3, 1, 0, 1);
    set_reach(1, 1, 3, "River");
    const int rs = cc::irowzsa(1);
    std::set<std::pair<int, int>> pos{{1, 1}, {6, 6}, {rs, 5}};
    for (int r : {2, 4})
        for (int i : {r, r + 1})
            for (int c = r - 1; c <= r + 2; ++c) pos.insert({i, c});
    install_profile(pos);
    pond_rows(false);
    cc::skyput(-pond_theta, rs, 5);  // the flow of point 3 enters the storage area
    lateral_rows_work w;
    w.owed_a.resize(1);
    storage_to_reach_uncoupled(rows_at(pond_theta), pond_interval, rs, w.owed_a[0].lin);
    const float b_s = cc::b(rs), d = cc::skyget(rs, rs);
    latspw_storage_terms(rows_now(), w);
    EXPECT_FALSE(w.owed_a[0].is_alone);
    // the segment's right side took the storage area's part at the correction b_s / d
    EXPECT_FLOAT_EQ(w.owed_a[0].lin[0].est, pond_theta * 150.0f * b_s / d);
    ASSERT_TRUE(cc::sky_solve());
    const float dzs = cc::dd(rs), dz1 = cc::dd(2), dz2 = cc::dd(4);
    EXPECT_NE(dzs, b_s / d);
    latspw_step_end(w, false, c_job_cont.dt_sec);
    const reach_owed& o = w.owed_a[0];
    ASSERT_EQ(o.vol.size(), 1u);
    ASSERT_EQ(o.ics.size(), 1u);
    EXPECT_EQ(o.ics[0], 1);
    // given: 300 + 0.6 * 150 * dzs; taken: 300 + 0.6 * 150 * b_s / d + 0.6 * 0.5 * 20 * (dz1 + dz2)
    // (the tailwater sum falls by 20 cfs a foot, what enters the segment rises by as much)
    const double owed = pond_theta * 150.0 * (dzs - b_s / d) - pond_theta * 0.5 * 20.0 * (dz1 + dz2);
    EXPECT_NEAR(o.vol[0], owed * c_job_cont.dt_sec, 1e-4 * std::fabs(owed * c_job_cont.dt_sec) + 1e-3);
    EXPECT_NEAR(latspw_owed_af(w), o.vol[0] / 43560.0, 1e-12);
    // the next step's rows take it as a known inflow of the segment
    cc::sky_clear();
    mod_un_data::q_lat_ics_a(1) = 0.0f;
    reach_owed_rows(rows_context_of(step_clock{.dt_sec = 1800.0f}), o);
    EXPECT_FLOAT_EQ(cc::b(2), static_cast<float>(o.vol[0] / 1800.0) / 400.0f);
    EXPECT_FLOAT_EQ(mod_un_data::q_lat_ics_a(1), static_cast<float>(o.vol[0] / 1800.0));
}
