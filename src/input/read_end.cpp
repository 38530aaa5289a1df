// End of reading: counts, list sizes, breaches, storage-area lateral parts, reach names.
#include "input/read_end.h"

#include <algorithm>

#include "core/markers.h"
#include "core/run_stop.h"
#include "input/readin_standin.h"
#include "services/host_protocol.h"
#include "services/mod_writ.h"
#include "state/inline_structure.h"
#include "state/lateral_state.h"
#include "state/lateral_structure.h"
#include "state/profile_results.h"
#include "state/pump_storage.h"
#include "state/result_generations.h"
#include "state/xs_tables.h"

namespace wep {

void read_end(job_c& job, int32_t num_nodes, const total_rec& total) {
    using namespace mod_data;

    // 1: counts.
    job.num_ib = total.num_ib;
    job.num_br = total.num_br;
    job.num_store = total.num_store;
    job.num_node = num_nodes;
    job.num_l_weir = total.num_l_weir;
    job.num_i_weir = total.num_i_weir;

    // 2: lateral-structure lists, at least one entry each.
    const int32_t nlw = job.is_lw ? std::max(size.num_l_weir, 1) : 1;
    mod_lw::mlw_init(nlw);
    mod_qvx_best::l_weir_qvx_a.allocate(nlw);
    mod_qvx_best::l_weir_qvx_best_a.allocate(nlw);
    mod_qvx_best::l_weir_qvx_prev_a.allocate(nlw);

    // 3: earlier results of a plan whose profiles are dates are taken by the
    // lateral-structure set-up (no lateral structures are read by this build).

    // 4: storage-area arrays.
    mod_storage::storage_alloc(job.num_store);

    // 5: levee breaches: values not given become undefined; each breach is attached
    // to the inline or lateral structure at its node.
    if (job.num_levee_breach > 0) {
        mod_profile::levee_breach_prof_normalise();
        for (int32_t j = 1; j <= job.num_levee_breach; ++j) {
            const breach_i& b = levee_breach_a(j);
            levee_breach_prof& r = mod_profile::levee_breach_prof_a(j);
            r.is_iw = false;
            r.is_lw = false;
            const int32_t ns = b.w15;
            if (ns < 1 || ns > num_nodes) continue;
            const node& nd = node_a(ns);
            const int32_t i = nd.type_pt;
            if ((nd.node_type == 5 || nd.node_type == 10 || nd.node_type == 11) && i >= 1 &&
                i <= i_weir_i_a.ubound()) {
                i_weir_i_a(i).breach = b;
                i_weir_i_a(i).is_breach = true;
                r.is_iw = true;
                r.iw_pt = i;
            } else if (nd.node_type == 6 && i >= 1 && i <= l_weir_i_a.ubound()) {
                l_weir_i_a(i).breach = b;
                l_weir_i_a(i).is_breach = true;
                r.is_lw = true;
                r.lw_pt = i;
            }
        }
    }

    // 6: storage-area lateral parts; lateral-structure set-up.
    bool ok = true;
    for (int32_t n = 1; n <= job.num_node; ++n) {
        node& nd = node_a(n);
        if (nd.node_type == 8) {
            const int32_t s = nd.type_pt;
            store& st = store_a(s);
            if (st.num_hyd_lat > 0) {
                md_init_store_hyd_lat(s, st.num_hyd_lat);
                st.num_hyd_lat = 0;
            }
            if (st.num_lat_stage > 0) {
                md_init_store_lat_stage(s, st.num_lat_stage);
                st.num_lat_stage = 0;
            }
        }
        if (node_a(n).node_type == 6) readin_hooks::read_end_lw(job, n);
    }
    if (mod_misc::is_lw_error || !ok) {
        wepappfinished(false, "");
        throw RunStop(1);
    }

    // 8: reach names from the first node of each reach.
    for (int32_t j = 1; j <= job.num_reach; ++j) {
        const int32_t first = mod_data::reach(j).node_first;
        if (first >= 1 && first <= num_nodes) mod_data::reach(j).reach_name = node_a(first).reach_name;
    }

    // 9: ends of the pump stations (storage area or cross section, weights, 2D cells).
    for (int32_t k = 1; k <= total.num_pump; ++k) pump_end_pass(k);

    // 10-13: lists of split flow, inline structures, pump stations, specified flows.
    if (job.is_split_opt) mod_v_q::mvq_init(job.num_node);
    mod_iw::m_i_weir_init(job.is_iw ? total.num_i_weir : 1);
    if (job.is_pump) mod_pump::m_pump_init(size.num_pump);
    mod_spec::msp_init(job.is_conn ? std::max(size.num_sp, 1) : 1);
}

}  // namespace wep
