// Small hand-made networks for the tests of the reach-end, storage-area and lateral rows:
// the model state of a few reaches, a full (dense) skyline profile so that any row may
// touch any column, simple linear segment rows standing in for the reach rows, and a
// dense double-precision solver with partial pivoting to judge the assembled system.
#pragma once

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "network/boundary_rows.h"
#include "network/storage_area.h"
#include "network/update_unknowns.h"
#include "state/mod_data.h"
#include "state/mod_time.h"
#include "state/network_unknowns.h"
#include "state/pump_storage.h"
#include "state/reach_records.h"
#include "state/result_generations.h"
#include "state/run_options.h"
#include "state/shared_blocks.h"
#include "state/step_clock.h"
#include "state/topology.h"
#include "state/unsteady_arrays.h"
#include "state/unsteady_series.h"
#include "state/xs_tables.h"

namespace netbound_test {

using namespace wep;
namespace cc = wep::mod_ccomp;

// The rows' context of the module records as they stand now (the reach-end rows read no clock).
inline const step_clock no_clock{};
inline rows_context rows_now() { return rows_context_of(no_clock); }

// npts computation points, nr reaches, nj junctions, nsa storage areas. Rows: point n has
// its flow column 2n-1 and stage column 2n; storage area s row 2 npts + s.
inline void toy_network(int npts, int nr, int nj, int nsa) {
    const int nrow = 2 * npts + nsa;
    mod_cbnd::nrow = nrow;
    mod_cbnd::alloc_cbnd(std::max(nr, 1));
    mod_cbnd::nrch = nr;
    mod_cxs::ncs = npts;
    mod_cxs::slgch.allocate_fill(1, std::max(npts, 1), 0.0f);
    mod_cxs::slgv.allocate_fill(1, std::max(npts, 1), 0.0f);
    cc::md_ccomp_init_ncs(npts, npts, nsa);
    cc::md_ccomp_init_nrow(nrow);
    for (int j = 1; j <= nrow; ++j) {
        cc::ileft(j) = j - 1;
        cc::ihigh(j) = j - 1;
        cc::idia(j) = (j - 1) * (j - 1) + j;
        cc::iright(j) = nrow - j;
        cc::icsprw(j) = 1;
    }
    cc::ncidx = 1;
    cc::md_ccomp_init_ncidx();
    cc::icidx(1) = 1;
    cc::ncsp = 0;
    cc::md_ccomp_init_ncsp();
    cc::md_ccomp_init_b(nrow);
    cc::md_ccomp_init_nsky(nrow * nrow);
    cc::sky_clear();
    cc::irowz.allocate(std::max(npts, 1));
    for (int n = 1; n <= npts; ++n) cc::irowz(n) = 2 * n;
    cc::md_ccomp_init_nsa(nsa);
    for (int s = 1; s <= nsa; ++s) cc::irowzsa(s) = 2 * npts + s;
    cc::z_d_a.allocate_fill(1, std::max(npts, 1), 0.0);
    cc::dz.allocate_fill(1, std::max(npts, 1), 0.0f);
    cc::dq.allocate_fill(1, std::max(npts, 1), 0.0f);
    cc::dz_best.allocate_fill(1, std::max(npts, 1), 0.0f);
    cc::dq_best.allocate_fill(1, std::max(npts, 1), 0.0f);
    cc::t = 0.0f;
    cc::dz_max = 0.0f;

    mod_storage::storage_alloc(nsa);
    mod_data::store_a.allocate(std::max(nsa, 0));
    mod_qvx_best::mod_qvx_alloc(npts, 0, 0, 0, nsa, 0);
    for (int s = 1; s <= nsa; ++s) mod_qvx_best::store_qvx_a(s).num_slot = 200;

    mod_data::reach.allocate(std::max(nr, 1));
    mod_data::junction.allocate(std::max(nj, 1));
    mod_un_data::size_un.num_reach = nr;
    mod_un_data::mod_size_un_alloc_reach_un();
    jct_un::jct_un_alloc(nj, nr);

    mod_un_data::q_lat_ics_a.allocate_fill(1, std::max(npts, 1), 0.0f);
    mod_un_data::lat_total = 0;
    mod_un_data::total_un = {};
    mod_data::cvar_xs_a.allocate(std::max(npts, 1));
    for (int n = 1; n <= npts; ++n) mod_data::cvar_xs_a(n).z_min = -1.0e6f;

    c_job_cont.theta = 1.0f;
    c_job_cont.dt_sec = 3600.0f;
    mod_time::d_time_delta = 1.0;
    mod_time::time_delta = 1.0f;
    mod_time::d_time_step_beg = 0.0;
    mod_time::is_warmup = false;
    mod_time::is_ratio_warmup_flow = false;
    mod_misc::no45_usb457 = false;
    mod_misc::is_unstable = false;
    mod_misc::is_rating_xsec = false;
    mod_misc::dz_max_abort = 1.0e6f;
    mod_un_con::is_junction_standard_step = false;
    mod_un_con::is_bco_print = false;
    mod_tepo::job_c.is_unsteady = true;
    mod_data::is_q2d_only = false;
    mod_data::is_q1d = false;
}

inline void set_reach(int r, int first, int last, const std::string& river) {
    mod_cbnd::nodeu(r) = first;
    mod_cbnd::noded(r) = last;
    mod_cbnd::river_name(r) = river;
    mod_cbnd::reach_name(r) = "R" + std::to_string(r);
    mod_data::reach(r).node_first = first;
    mod_data::reach(r).node_last = last;
    mod_data::reach(r).river_name = river;
}

// Stand-in reach rows between points first..last: continuity with storage,
//   dQ(k+1) - dQ(k) + a (dZ(k) + dZ(k+1)) = -(Q(k+1) - Q(k)) - a (dz(k) + dz(k+1)),
// and a linear friction law Z(k) - Z(k+1) = rf Q(k), written as a Newton row
//   dZ(k) - dZ(k+1) - rf dQ(k) = -(Ze(k) - Ze(k+1) - rf Qe(k)).   (theta = 1)
inline void toy_segment_rows(int first, int last, float a, float rf) {
    for (int k = first; k < last; ++k) {
        const int r = cc::irowz(k);
        cc::skyput(-1.0f, r, r - 1);
        cc::skyput(a, r, r);
        cc::skyput(1.0f, r, r + 1);
        cc::skyput(a, r, r + 2);
        const float qk = cc::q(k) + cc::dq(k), qk1 = cc::q(k + 1) + cc::dq(k + 1);
        cc::b(r) = -(qk1 - qk) - a * (cc::dz(k) + cc::dz(k + 1));
        cc::skyput(-rf, r + 1, r - 1);
        cc::skyput(1.0f, r + 1, r);
        cc::skyput(-1.0f, r + 1, r + 2);
        const float zk = cc::z(k) + cc::dz(k), zk1 = cc::z(k + 1) + cc::dz(k + 1);
        cc::b(r + 1) = -(zk - zk1 - rf * qk);
    }
}

// Reach 1 (points 1-2) splits at junction 1 into reaches 2 (3-4, same river) and 3 (5-6),
// with the connection lists the table file gives a split: reach 1 lists both downstream
// starts with sign -1, each downstream reach lists the end of reach 1.
inline void split_junction() {
    set_reach(1, 1, 2, "MAIN");
    set_reach(2, 3, 4, "MAIN");
    set_reach(3, 5, 6, "SIDE");
    junction& jn = mod_data::junction(1);
    jn.num_us = 1;
    jn.reach_us(1) = 1;
    jn.num_ds = 2;
    jn.reach_ds(1) = 2;
    jn.reach_ds(2) = 3;
    mod_data::reach(1).jct_ds = 1;
    mod_data::reach(2).jct_us = 1;
    mod_data::reach(3).jct_us = 1;
    mod_cbnd::nndcon(1) = 2;
    mod_cbnd::ndcon(1, 1) = 3;
    mod_cbnd::qsignd(1, 1) = -1.0f;
    mod_cbnd::ndcon(2, 1) = 5;
    mod_cbnd::qsignd(2, 1) = -1.0f;
    for (int r : {2, 3}) {
        mod_cbnd::nnucon(r) = 1;
        mod_cbnd::nucon(1, r) = 2;
        mod_cbnd::qsignu(1, r) = 1.0f;
        mod_cbnd::iustyp(r) = 2;
    }
}

// Property table of section ics for a rectangular channel 50 ft wide from elevation z0:
// area 50 ft2 and conveyance 1000 cfs per ft of depth, 11 rows 1 ft apart, no overbank,
// no roughness change tables (points 1..npts).
inline void linear_table(int ics, float z0, int npts) {
    mod_cxs::is_xs_tab = false;
    mod_tepo::ics2node.allocate(npts);
    for (int n = 1; n <= npts; ++n) mod_tepo::ics2node(n) = n;
    for (Array1<int32_t>* a : {&mod_cxs::un_mann_tab_flow_geo_pt_a, &mod_cxs::un_mann_tab_flow_plan_pt_a,
                               &mod_cxs::un_mann_tab_seasonal_geo_pt_a, &mod_cxs::un_mann_tab_seasonal_plan_pt_a})
        a->allocate_fill(1, npts, 0);
    cvar_xs& t = mod_data::cvar_xs_a(ics);
    t.np = 11;
    t.alloc_points(11);
    for (int k = 1; k <= 11; ++k) {
        t.area_ch(k) = 50.0f * static_cast<float>(k - 1);
        t.conv_ch(k) = 1000.0f * static_cast<float>(k - 1);
        t.top_width(k) = 50.0f;
        t.alpha(k) = 1.0f;
    }
    t.z_min = z0;
    t.z_start = z0;
    t.dz = 1.0f;
    t.z_pt = 3.4e38f;
    t.z_slot = 1.0e30f;
    t.elv = 1.0e30f;
    t.z_stor = 1.0e30f;
}

// Storage area s with an elevation-volume curve (elevation, acre-ft) in both of its forms
// (the record in acre-feet, the solver's table in ft3), starting at stage z0, type " ",
// no connections; its volume at z0 from the table.
inline void storage_curve(int s, float z0, std::initializer_list<std::pair<float, float>> acre_ft) {
    store& st = mod_data::store_a(s);
    st.is_curve = true;
    st.is_cube_root = false;
    int k = 0;
    for (const auto& [e, v] : acre_ft) {
        ++k;
        st.el_a(k) = e;
        st.vol_a(k) = v;
        mod_storage::zsavol(k, s) = e;
        mod_storage::volsa(k, s) = v * 43560.0f;
    }
    st.num_pt = k;
    mod_storage::nsavol(s) = k;
    st.el_min = st.el_a(1);
    st.wsel = z0;
    mod_storage::surfa(s) = 0.0f;
    mod_storage::z0sa(s) = st.el_a(1);
    mod_storage::zsa(s) = z0;
    mod_storage::zsa_d_a(s) = z0;
    mod_storage::satyp(s) = " ";
    mod_storage::nsac(s) = 0;
    float a = 0.0f;
    mod_storage::vsa(s) = savol(s, z0, a);
    st.vol = mod_storage::vsa(s) / 43560.0f;
}

struct dense_system {
    std::vector<std::vector<double>> a;
    std::vector<double> b;
};

inline dense_system dense_matrix() {
    const int n = mod_cbnd::nrow;
    dense_system d;
    d.a.assign(static_cast<std::size_t>(n), std::vector<double>(static_cast<std::size_t>(n), 0.0));
    d.b.assign(static_cast<std::size_t>(n), 0.0);
    for (int i = 1; i <= n; ++i) {
        for (int j = 1; j <= n; ++j) d.a[i - 1][j - 1] = cc::skyget(i, j);
        d.b[i - 1] = cc::b(i);
    }
    return d;
}

// Gaussian elimination with partial pivoting; false when the matrix is singular (a pivot
// below 1e-9 of the largest element).
inline bool dense_solve(dense_system d, std::vector<double>& x) {
    const std::size_t n = d.b.size();
    double scale = 0.0;
    for (const auto& row : d.a)
        for (double v : row) scale = std::max(scale, std::fabs(v));
    for (std::size_t c = 0; c < n; ++c) {
        std::size_t p = c;
        for (std::size_t r = c + 1; r < n; ++r)
            if (std::fabs(d.a[r][c]) > std::fabs(d.a[p][c])) p = r;
        if (std::fabs(d.a[p][c]) <= 1e-9 * scale) return false;
        std::swap(d.a[p], d.a[c]);
        std::swap(d.b[p], d.b[c]);
        for (std::size_t r = c + 1; r < n; ++r) {
            const double f = d.a[r][c] / d.a[c][c];
            for (std::size_t k = c; k < n; ++k) d.a[r][k] -= f * d.a[c][k];
            d.b[r] -= f * d.b[c];
        }
    }
    x.assign(n, 0.0);
    for (std::size_t i = n; i-- > 0;) {
        double s = d.b[i];
        for (std::size_t k = i + 1; k < n; ++k) s -= d.a[i][k] * x[k];
        x[i] = s / d.a[i][i];
    }
    return true;
}

// Applies a solution as corrections: dq, dz of the points and dzsa of the storage areas.
inline void apply_corrections(const std::vector<double>& x, int npts, int nsa) {
    for (int n = 1; n <= npts; ++n) {
        cc::dq(n) += static_cast<float>(x[static_cast<std::size_t>(2 * n - 2)]);
        cc::dz(n) += static_cast<float>(x[static_cast<std::size_t>(2 * n - 1)]);
    }
    for (int s = 1; s <= nsa; ++s) mod_storage::dzsa(s) += static_cast<float>(x[static_cast<std::size_t>(2 * npts + s - 1)]);
}

}  // namespace netbound_test
