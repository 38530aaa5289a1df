// End of reading: counts, list sizes, breaches, storage-area lateral parts, reach names.
#include "input/read_end.h"
#include "input/pump_ends.h"

#include <algorithm>

#include "core/markers.h"
#include "core/run_stop.h"
#include "input/plan_reading.h"
#include "model_services/file_set.h"
#include "services/host_protocol.h"
#include "services/mod_writ.h"
#include "state/bridge_culvert_weir.h"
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

    // 3: earlier results of a plan whose profiles are dates.
    if (job.is_post_processor) read_end_hdf(file_set::names.hdf_in_filename, total.num_l_weir);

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
            if (node_kind::is_inline(nd.node_type) && i >= 1 && i <= i_weir_i_a.ubound()) {
                i_weir_i_a(i).breach = b;
                i_weir_i_a(i).is_breach = true;
                r.is_iw = true;
                r.iw_pt = i;
            } else if (nd.node_type == node_kind::lateral_structure && i >= 1 && i <= l_weir_i_a.ubound()) {
                l_weir_i_a(i).breach = b;
                l_weir_i_a(i).is_breach = true;
                r.is_lw = true;
                r.lw_pt = i;
            }
        }
    }

    // The specified-flow list is sized before the node pass fills its node links (sizing
    // it afterwards would discard them).
    // It holds every connection read, whatever the size record says: an entry beyond the
    // list would leave its structure without its storage-area links.
    mod_spec::msp_init(job.is_conn ? std::max({size.num_sp, total.num_conn, 1}) : 1);
    auto spec_room = [&](int32_t e) { return e >= 1 && e <= mod_spec::spec_a.ubound(); };
    // A connected node: its specified-flow entry, and whether it is a storage area.
    auto link = [&](int32_t ns, int32_t e, bool& is_sa) {
        if (ns < 1 || ns > num_nodes) return 0;
        node& c = node_a(ns);
        c.is_sp_end = true;
        c.sp_pt = e;
        is_sa = c.node_type == node_kind::storage_area;
        return is_sa ? c.type_pt : ns;
    };

    // 6: storage-area lateral parts; lateral-structure set-up; specified-flow links.
    bool ok = true;
    for (int32_t n = 1; n <= job.num_node; ++n) {
        node& nd = node_a(n);
        if (nd.node_type == node_kind::storage_area) {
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
        if (node_a(n).node_type == node_kind::lateral_structure) {
            if (job.reading && job.reading->read_end_lw) job.reading->read_end_lw(job, n);
            // A structure whose tailwater is a reach names that reach's section at its
            // upstream end as its connection node: the flow distribution of a steady
            // profile adds the structure's outflow to the reach from there.
            const int32_t i = node_a(n).type_pt;
            if (i >= 1 && i <= l_weir_i_a.ubound()) {
                const l_weir_i& lw = l_weir_i_a(i);
                if (lw.is_tw_reach() && lw.tw_node() >= 1 && lw.tw_node() <= num_nodes)
                    node_a(lw.tw_node()).is_lw_end = true;
            }
        }
        const node& nd2 = node_a(n);
        if (nd2.node_type == node_kind::culvert_connection && nd2.type_pt >= 1 && nd2.type_pt <= cuv_i_a.ubound()) {
            cuv_i& cv = cuv_i_a(nd2.type_pt);
            const int32_t e = cv.sc.nsp;
            if (e > 0 && spec_room(e)) {
                mod_spec::spec_a(e).node_us = cv.sc.node_us_in;
                mod_spec::spec_a(e).node_ds = cv.sc.node_ds_in;
                cv.sc.node_us = link(cv.sc.node_us_in, e, cv.sc.is_sa_us);
                cv.sc.node_ds = link(cv.sc.node_ds_in, e, cv.sc.is_sa_ds);
            }
        } else if ((nd2.node_type == node_kind::inline_connection || nd2.node_type == node_kind::inline_htab) &&
                   nd2.type_pt >= 1 && nd2.type_pt <= i_weir_i_a.ubound()) {
            i_weir_i& iw = i_weir_i_a(nd2.type_pt);
            const int32_t e = iw.nsp;
            if (e > 0 && spec_room(e)) {
                mod_spec::spec_a(e).node_us = iw.node_us;
                mod_spec::spec_a(e).node_ds = iw.node_ds;
                link(iw.node_us, e, iw.is_sa_us);
                link(iw.node_ds, e, iw.is_sa_ds);
                iw.nsa_us = iw.node_us >= 1 && iw.node_us <= num_nodes ? node_a(iw.node_us).type_pt : 0;
                iw.nsa_ds = iw.node_ds >= 1 && iw.node_ds <= num_nodes ? node_a(iw.node_ds).type_pt : 0;
            }
        }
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
}

}  // namespace wep
