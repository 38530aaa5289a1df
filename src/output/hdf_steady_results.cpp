// Steady profile results for the HDF5 result file: packing of one cross section.
#include "output/hdf_steady_results.h"

#include <limits>

#include "state/mod_data.h"
#include "state/mod_hdf_output.h"
#include "state/topology.h"

namespace wep {

void op_w_xs_hdf_pack(const op_ctl& c, const node& nd, const job_c& jc, const xs_o& o, const crit_o& co,
                      const misc_o& m) {
    namespace ho = mod_hdf_output;
    if (nd.node_type != 1 || !ho::is_use_hdf5) return;
    const int32_t col = nd.nxs;
    const int32_t ns = nd.ns;
    int32_t i = 0;
    if (ns >= 1 && ns <= mod_tepo::node2ics.ubound()) i = mod_tepo::node2ics(ns);
    op_hdf_pack_real(jc, c, i, o, co, m, col);
}

void op_hdf_pack_real(const job_c& jc, const op_ctl& c, int32_t i, const xs_o& o, const crit_o& co, const misc_o& m,
                      int32_t col) {
    namespace ho = mod_hdf_output;
    const float ft = mod_data::si_feet, cfs = mod_data::si_cfs, ar = mod_data::si_area;
    const bool has_col = col >= 1 && col <= ho::hdf_sn_real_a.ubound(2) && ho::hdf_sn_real_a.ubound(1) >= 35;
    if (has_col) {
        ho::hdf_sn_real_a(1, col) = o.hp.wsel * ft;
        ho::hdf_sn_real_a(2, col) = o.hp.q(1) * cfs;
    }
    if (i >= 1 && i <= ho::hdf_sn_real_top_width.ubound()) {
        ho::hdf_sn_real_top_width(i) = o.tw(1) * ft;
        ho::hdf_sn_real_flow_area(i) = o.hp.area(1) * ar;
        ho::hdf_sn_real_total_area(i) = o.area_all(1) * ar;
        ho::hdf_sn_real_conveyance(i) = o.hp.k(1) * cfs;
        if (jc.is_encr && i <= ho::hdf_sn_encr_sta_l_a.ubound()) {
            const float nan = std::numeric_limits<float>::quiet_NaN();
            ho::hdf_sn_encr_sta_l_a(i) = o.is_encr ? o.sta_encr_l : nan;
            ho::hdf_sn_encr_sta_r_a(i) = o.is_encr ? o.sta_encr_r : nan;
        }
    }
    if (!has_col || !(c.is_sub || c.is_sup)) return;
    const auto put = [&](int k, float v, float f) { ho::hdf_sn_real_a(k, col) = v * f; };
    put(1, o.hp.wsel, ft);
    put(2, o.hp.q(1), cfs);
    put(3, o.hp.eg, ft);
    put(4, co.wsel, ft);
    put(5, co.eg, ft);
    put(6, m(16), 1.0f);
    put(7, o.hp.vel(1), ft);
    put(8, o.hp.alpha, 1.0f);
    for (int j = 0; j < 3; ++j) {
        put(9 + j, o.hp.q(2 + j), cfs);
        put(12 + j, o.hp.vel(2 + j), ft);
        put(15 + j, m(52 + j), ft);
        put(18 + j, o.hp.k(2 + j), cfs);
        put(21 + j, o.hp.wp(2 + j), ft);
        put(24 + j, o.hp.n(2 + j), 1.0f);
        put(27 + j, o.hp.area(2 + j), ar);
        put(30 + j, m(22 + j), ar);
        put(33 + j, m(31 + j), ft);
    }
}

}  // namespace wep
