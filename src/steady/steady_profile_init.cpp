// Per-profile start of the structures for a steady profile. See steady_profile_init.h.
#include "steady/steady_profile_init.h"

#include <algorithm>
#include <memory>
#include <string>

#include "core/markers.h"
#include "core/text.h"
#include "hydraulics/steady_records.h"
#include "services/store_wrappers.h"
#include "state/bridge_culvert_weir.h"
#include "state/inline_structure.h"
#include "state/lateral_state.h"
#include "state/lateral_structure.h"
#include "state/mod_data.h"
#include "state/profile_results.h"
#include "state/pump_storage.h"
#include "steady/profile_records.h"
#include "structures/lateral_steady_node.h"

namespace wep {

namespace {

template <typename A>
bool in(const A& a, int32_t i) {
    return a.size() > 0 && i >= a.lbound() && i <= a.ubound();
}

// Entry of a storage-area connection (node types 9, 10, 11) in the split-flow list; 0 when
// the node's structure has none or the list does not hold it.
int32_t split_entry(const node& nd) {
    int32_t k = 0;
    if (nd.node_type == node_kind::culvert_connection && in(mod_data::cuv_i_a, nd.type_pt))
        k = mod_data::cuv_i_a(nd.type_pt).sc.nsp;
    else if ((nd.node_type == node_kind::inline_connection || nd.node_type == node_kind::inline_htab) &&
             in(mod_data::i_weir_i_a, nd.type_pt))
        k = mod_data::i_weir_i_a(nd.type_pt).nsp;
    return in(mod_spec::spec_a, k) ? k : 0;
}

// Loads the lateral structure of a type-6 node with its start values for the profile
// (the load starts the structure's computation state, which must exist).
void lateral_beg(const node& nd) {
    if (in(mod_data::l_weir_i_a, nd.type_pt) && in(mod_lw::l_weir_c_a, nd.type_pt)) mlat_beg(nd);
}

// An inline structure whose weir can breach starts the profile with the breach range unset.
void inline_start(int32_t i) {
    if (!in(mod_data::i_weir_i_a, i)) return;
    const i_weir_i& rec = mod_data::i_weir_i_a(i);
    if (!rec.is_breach || !in(mod_data::weir_i_a, rec.nw)) return;
    const int32_t c = mod_data::weir_i_a(rec.nw).nwc;
    if (in(mod_data::weir_c_sta_a, c)) mod_data::weir_c_sta_a(c).is_set = false;
}

// A lateral structure starts the profile from its reference crest (a breach of an earlier
// profile cut only the crest in use), is loaded, and its breach range is unset. `work` is
// the record it is loaded into, made at the first structure of the profile.
void lateral_start(const node& nd, std::unique_ptr<l_weir_i>& work) {
    const int32_t i = nd.type_pt;
    if (!in(mod_data::l_weir_i_a, i)) return;
    l_weir_i& rec = mod_data::l_weir_i_a(i);
    // The set-up copies the crest in use into the reference; before that there is nothing
    // to restore from.
    if (rec.ref.sta_a.allocated()) rec.cur = rec.ref;  // reallocated to the reference's shape
    if (in(mod_lw::l_weir_c_a, i)) {
        if (!work) work = std::make_unique<l_weir_i>();
        weir_i weir;
        md_lat_w(i, *work, weir);
    }
    if (rec.is_breach && in(mod_data::l_weir_c_sta_a, rec.nlwc)) mod_data::l_weir_c_sta_a(rec.nlwc).is_set = false;
}

// A pump station starts the profile at its first-guess flow with its run counters cleared;
// its flow bracket carries over from the previous profile.
void pump_start(int32_t k) {
    if (!in(mod_data::pump_i_a, k) || !in(mod_pump::pump_c_a, k)) return;
    const auto& qa = mod_profile::pump_q_out_first_prof_a;
    float q = 0.0f;
    if (qa.size() > 0 && mod_data::npr >= qa.lbound(1) && mod_data::npr <= qa.ubound(1) && k >= qa.lbound(2) &&
        k <= qa.ubound(2)) {
        pump_i p;
        md_pump_i(k, p);
        q = p.q_first;
    }
    pump_c& c = mod_pump::pump_c_a(k);
    c.q = c.q_prev = q;
    c.n_rise = c.n_fall = 0;
}

}  // namespace

void prof_ini_post_date(job_c& jc) {
    if (!jc.is_post_processor || !in(mod_profile::prof_name_a, mod_data::npr)) return;
    const std::string name = fit(mod_profile::prof_name_a(mod_data::npr), 16);
    if (name.compare(0, 3, "Max") == 0) return;  // a profile of maxima keeps the run's date
    int32_t y = 0, m = 0, d = 0, status = 0;
    jov_datymd(name.substr(0, 9), y, m, d, status);
    if (status != 0) return;
    jc.year = y;
    jc.month = m;
    jc.day = d;
    md_job_c(jc);
}

void prof_ini_structures(const job_c& jc) {
    // The lateral structures' flows reach the profile only through the flow split: a run that
    // does not split its flows leaves them alone.
    if (jc.is_lw && jc.is_split_opt) lw_steady_profile_start(jc);
    // Every split-flow structure's flow becomes undefined; the list and the nodes of its
    // entries, set up with the model, stay.
    if (jc.is_conn)
        for (int32_t k = 1; k <= static_cast<int32_t>(mod_spec::spec_a.size()); ++k) mod_spec::spec_a(k).q = undefined;

    const int32_t nn = static_cast<int32_t>(mod_data::node_a.size());
    std::unique_ptr<l_weir_i> lateral_work;
    for (int32_t n = 1; n <= nn; ++n) {
        const int32_t type = mod_data::node_a(n).node_type;
        if (type != node_kind::inline_structure && type != node_kind::lateral_structure &&
            (type < node_kind::culvert_connection || type > node_kind::pump_station))
            continue;
        node nd;
        md_node(n, nd);
        if (type >= node_kind::culvert_connection && type <= node_kind::inline_htab && split_entry(nd) > 0)
            msp_beg(nd);  // the profile's set flow
        if (type == node_kind::inline_structure || type == node_kind::inline_connection) inline_start(nd.type_pt);
        if (type == node_kind::lateral_structure) lateral_start(nd, lateral_work);
        if (type == node_kind::pump_station) pump_start(nd.type_pt);
    }
    // Lateral structures numbered ahead of the first reach.
    const int32_t first = mod_data::reach.size() > 0 ? mod_data::reach(1).node_first : 1;
    for (int32_t n = 1; n < first && n <= nn; ++n) {
        if (mod_data::node_a(n).node_type != node_kind::lateral_structure) continue;
        node nd;
        md_node(n, nd);
        lateral_beg(nd);
    }
}

void prof_ini_lateral() {
    const int32_t nr = static_cast<int32_t>(mod_data::reach.size());
    const int32_t nn = static_cast<int32_t>(mod_data::node_a.size());
    for (int32_t r = 1; r <= nr; ++r) {
        const reach& rc = mod_data::reach(r);
        for (int32_t j = std::max(rc.node_first, 1); j <= rc.node_last && j <= nn; ++j) {
            if (mod_data::node_a(j).node_type != node_kind::lateral_structure) continue;
            node nd;
            md_node(j, nd);
            lateral_beg(nd);
            if (!in(mod_data::l_weir_i_a, nd.type_pt)) continue;
            const l_weir_i& lw = mod_data::l_weir_i_a(nd.type_pt);
            if (!lw.is_tw_reach() || lw.tw_node() < 1) continue;
            // The structure discharges into a reach: the reaches holding its receiving node
            // have their flow changed along them.
            for (int32_t k = 1; k <= nr && k <= static_cast<int32_t>(mod_steady::reach_a.size()); ++k)
                if (mod_data::reach(k).node_first <= lw.tw_node() && lw.tw_node() <= mod_data::reach(k).node_last)
                    mod_steady::reach_a(k).is_q_lat = true;
        }
    }
}

}  // namespace wep
