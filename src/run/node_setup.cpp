// Node, junction, hydrograph, groundwater and storage-connection set-up. See node_setup.h.
#include "run/node_setup.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/text.h"
#include "core/markers.h"
#include "network/boundary_rows.h"
#include "network/storage_area.h"
#include "network/update_unknowns.h"
#include "state/run_nodes.h"
#include "hydraulics/conveyance.h"
#include "state/se_points.h"
#include "services/mod_writ.h"
#include "services/text_utils.h"
#include "state/inline_structure.h"
#include "state/lateral_structure.h"
#include "state/mod_data.h"
#include "state/node.h"
#include "state/pump_storage.h"
#include "state/reach_records.h"
#include "state/result_generations.h"
#include "state/topology.h"
#include "state/unsteady_series.h"
#include "state/xs_record.h"
#include "state/xs_tables.h"

namespace wep {

namespace {

constexpr int32_t slot_capacity = 200;  // connection slots of a storage area's result record

std::string trim_right(const std::string& s) {
    const auto e = s.find_last_not_of(' ');
    return e == std::string::npos ? std::string() : s.substr(0, e + 1);
}

bool storage_ok(int32_t s) { return s >= 1 && s <= mod_data::store_a.ubound(); }

int32_t node_count() {
    const int32_t nr = mod_cbnd::nrch;
    if (nr >= 1 && nr <= mod_data::reach.ubound()) return mod_data::reach(nr).node_last;
    return static_cast<int32_t>(mod_data::node_a.ubound());
}

}  // namespace

void jobinit_store_alloc(int32_t nsto, int32_t n) {
    store& st = mod_data::store_a(nsto);
    if (st.ncon_max >= n) return;
    store_con_reserve(st, n + 25);
}

int32_t store_con_register(int32_t nsto, int32_t kind, int32_t index, int32_t node, bool is_ds,
                           const std::string& name) {
    store& st = mod_data::store_a(nsto);
    st.num_con += 1;
    if (st.num_con > st.ncon_max) jobinit_store_alloc(nsto, st.num_con);
    const int32_t k = st.num_con;
    st.con_type_a(k) = kind;
    st.con_str_a(k) = index;
    st.con_node_a(k) = node;
    st.con_is_ds_a(k) = is_ds;
    std::string nm = name.substr(0, std::min<std::size_t>(name.size(), 16));
    nm.resize(16, ' ');
    st.con_name_a(k) = nm;
    return k;
}

void jobinit_node_loop() {
    // Junction switches of this run's boundary rows.
    jct_un::jct_un_alloc(static_cast<int32_t>(mod_data::junction.ubound()), mod_cbnd::nrch);
    for (int32_t s = 1; s <= mod_storage::nsa && s <= mod_qvx_best::store_qvx_a.ubound(); ++s) {
        mod_qvx_best::store_qvx_a(s).num_slot = slot_capacity;
    }

    const int32_t nn = node_count();
    for (int32_t ns = 1; ns <= nn; ++ns) {
        const node& nd = mod_data::node_a(ns);
        // 1. Result-record links of interior boundaries.
        const int32_t ib = ns <= mod_ibc::node2ibc.ubound() ? mod_ibc::node2ibc(ns) : 0;
        if (ib >= 1 && ib <= mod_qvx_best::ibc_qvx_a.ubound()) {
            ibc_qvx& r = mod_qvx_best::ibc_qvx_a(ib);
            r.node_type = nd.node_type;
            r.node = ns;
            r.struct_index = nd.type_pt;
            const int32_t k = nd.type_pt;
            if ((nd.node_type == node_kind::inline_structure || nd.node_type == node_kind::inline_connection) &&
                k >= 1 && k <= mod_qvx_best::i_weir_qvx_a.ubound())
                mod_qvx_best::i_weir_qvx_a(k).ibc = ib;
            if (nd.node_type == node_kind::lateral_structure && k >= 1 && k <= mod_qvx_best::l_weir_qvx_a.ubound())
                mod_qvx_best::l_weir_qvx_a(k).ibc = ib;
            if (nd.node_type == node_kind::pump_station && k >= 1 && k <= mod_qvx_best::pump_qvx_a.ubound())
                mod_qvx_best::pump_qvx_a(k).ibc = ib;
        }
        // 2. Culvert groups (types 2, 4, 9) are set up with their own subsystem; their
        // storage connections come from there.
        // 3. Storage-area connectors.
        if ((nd.node_type == node_kind::inline_connection || nd.node_type == node_kind::inline_htab) &&
            nd.type_pt >= 1 && nd.type_pt <= mod_data::i_weir_i_a.ubound()) {
            i_weir_i& w = mod_data::i_weir_i_a(nd.type_pt);
            if (w.is_sa_us && storage_ok(w.nsa_us)) {
                w.ncon_us =
                    store_con_register(w.nsa_us, node_kind::inline_connection, nd.type_pt, ns, false, nd.node_name);
            }
            if (w.is_sa_ds && storage_ok(w.nsa_ds)) {
                w.ncon_ds =
                    store_con_register(w.nsa_ds, node_kind::inline_connection, nd.type_pt, ns, true, nd.node_name);
            }
        }
        // 4. Lateral structures with a storage area (or a 2D area, which is a record of the
        // same table) on a side; a hydraulic structure inside one 2D area has none. The
        // structure keeps its headwater and tailwater connection numbers in its two output
        // slots.
        if (nd.node_type == node_kind::lateral_structure && nd.type_pt >= 1 &&
            nd.type_pt <= mod_data::l_weir_i_a.ubound()) {
            l_weir_i& lw = mod_data::l_weir_i_a(nd.type_pt);
            const bool is_in_2d_area = lw.is_same_area && lw.is_hw_2d;
            const std::string name = "LS " + trim_right(nd.rs_text);
            lw.out_slot(1) = 0;
            lw.out_slot(2) = 0;
            if (!is_in_2d_area && lw.is_hw_store() && storage_ok(lw.hw_store()))
                lw.out_slot(1) =
                    store_con_register(lw.hw_store(), node_kind::lateral_structure, nd.type_pt, ns, false, name);
            if (!is_in_2d_area && lw.is_sa && storage_ok(lw.nsa))
                lw.out_slot(2) = store_con_register(lw.nsa, node_kind::lateral_structure, nd.type_pt, ns, true, name);
        }
        // 5. Pump stations: both ends count as downstream sides.
        if (nd.node_type == node_kind::pump_station && nd.type_pt >= 1 && nd.type_pt <= mod_data::pump_i_a.ubound()) {
            pump_i& p = mod_data::pump_i_a(nd.type_pt);
            if (p.is_sa_in && storage_ok(p.use_in))
                p.ncon_in = store_con_register(p.use_in, node_kind::pump_station, nd.type_pt, ns, true, nd.node_name);
            if (p.is_sa_out && storage_ok(p.use_out))
                p.ncon_out = store_con_register(p.use_out, node_kind::pump_station, nd.type_pt, ns, true, nd.node_name);
        }
    }
    mark_family_structures();
}

void mark_family_structures() {
    // A structure on hydraulic tables (connection subtype 11) whose gates, outlet rating
    // curve or flow series add to its family's flow is computed by the inline-structure
    // hydraulics with the family as one of its components; without them the family alone
    // gives its flow.
    for (int32_t ibc = 1; ibc <= mod_ibc::nibc && ibc <= varo_ibc::ibc_con.ubound(); ++ibc) {
        const ibc_con_rec& con = varo_ibc::ibc_con(ibc);
        if (con.node_type != node_kind::inline_htab || con.struct_pt < 1 ||
            con.struct_pt > mod_data::i_weir_i_a.ubound())
            continue;
        i_weir_i& w = mod_data::i_weir_i_a(con.struct_pt);
        if (adds_to_family(w)) w.is_frc = true;
    }
}

void xsinit(const xsinit_set& set, levee& lev, const ineff& inf, ice_i& ice, xsinit_state& xs) {
    if (set.j == 1) {
        xs.is_moved = false;
        xs.is_egcont = true;
    }
    if (set.npt < 1) return;
    const float ls = set.sta[0], rs = set.sta[set.npt - 1];
    // Levees: one outside the set's stations is dropped; the crest copy, the ground at the
    // levee station and whether the crest stands above it.
    if (lev.sta_l < ls || lev.sta_l > rs) lev.is_l = false;
    if (lev.sta_r < ls || lev.sta_r > rs) lev.is_r = false;
    lev.w11 = 0;
    lev.w12 = 0;
    if (lev.is_l) {
        lev.w03 = lev.el_l;
        lev.w04 = seintr(set.sta, set.el, set.npt, lev.sta_l).y;
        lev.w11 = lev.el_l > lev.w04 ? 1 : 0;
    }
    if (lev.is_r) {
        lev.w06 = lev.el_r;
        lev.w08 = seintr(set.sta, set.el, set.npt, lev.sta_r).y;
        lev.w12 = lev.el_r > lev.w08 ? 1 : 0;
    }
    if (lev.is_l || lev.is_r) xs.is_egcont = false;
    if (inf.is_on)
        for (int32_t k = 1; k <= std::min<int32_t>(inf.num, ineff_max); ++k)
            if (!inf.is_perm(k)) xs.is_egcont = false;
    if (ice.is_ice)
        for (int k = 1; k <= 3; ++k) ice.is_thick(k) = ice.thick(k) > 0.0f && ice.thick(k) < 3.0e38f;
    // The run-wide ice switch of the run record is set by the ice reader from the same
    // record (is_ice_2); nothing further here.
    if (set.j > 1) return;
    if (set.num_sets == 1) {
        if (xs.chst_l < ls || xs.chst_l >= rs) {
            xs.chst_l = ls;
            xs.is_moved = true;
        }
        if (xs.chst_r <= ls || xs.chst_r > rs) {
            xs.chst_r = rs;
            xs.is_moved = true;
        }
    }
    const chaninit_result c =
        chaninit(set.sta, set.el, set.npt, set.n_sta, set.num_n, set.conv_setting, xs.chst_l, xs.chst_r);
    xs.is_subdivided = c.has_breaks;
    xs.is_composite = c.is_composite;
}

void jobinit_junction() {
    using mod_data::junction;
    using mod_data::reach;
    mod_data::job_c_sav = mod_tepo::job_c;
    // The upstream-row combination decides afresh for the network of this job.
    mod_misc::no45_usb457 = false;
    if (!jct_un::is_flow_a.allocated() || jct_un::is_flow_a.ubound() < junction.ubound())
        jct_un::jct_un_alloc(static_cast<int32_t>(junction.ubound()), mod_cbnd::nrch);
    // Connection slots of the reach ends in their storage areas, registered just before.
    for (int32_t r = 1; r <= jct_un::slot_us_a.ubound(); ++r) {
        const auto& us = mod_run_nodes::store_con_us_a;
        const auto& ds = mod_run_nodes::store_con_ds_a;
        if (us.allocated() && r <= us.ubound()) jct_un::slot_us_a(r) = us(r);
        if (ds.allocated() && r <= ds.ubound()) jct_un::slot_ds_a(r) = ds(r);
    }
    for (int32_t j = 1; j <= junction.ubound(); ++j) {
        ::wep::junction& jn = junction(j);
        jn.reach_main_us = 0;
        jn.reach_main_ds = 0;
        // The junction's one flow balance goes where the network has a single reach end to
        // carry it: the upstream row of the only downstream reach (a combining junction or a
        // plain link), else the downstream row of the first upstream reach (a split); every
        // other reach end at the junction equates stages. Setting the same pair of switches
        // for every junction would give a split two flow equations and no stage equation.
        const bool is_split = jn.num_ds > 1;
        jct_un::is_combining_a(j) = !is_split;
        jct_un::is_flow_a(j) = is_split;

        mod_data::link_junction_reaches(
            jn, [](const ::wep::reach& a, const ::wep::reach& b) { return a.river_name == b.river_name; });
    }
}

void jobinit_hydro() {
    using namespace mod_un_data;
    const int32_t nn = static_cast<int32_t>(mod_data::node_a.ubound());
    auto ics_of = [&](int32_t node) { return node >= 1 && node <= mod_ibc::node2ics.ubound() ? mod_ibc::node2ics(node) : 0; };
    auto type_of = [&](int32_t node) { return node >= 1 && node <= nn ? mod_data::node_a(node).node_type : 0; };

    for (int32_t i = 1; i <= total_un.n_hydro; ++i) {
        hydro& h = hydro_a(i);
        if (h.node > 0 && !h.is_precip) h.ics = ics_of(h.node);
    }

    for (int32_t i = 1; i <= lat_total; ++i) {
        hydro_lat& l = hydro_lat_a(i);
        if (type_of(l.node) == node_kind::cross_section) l.ics = ics_of(l.node);
        l.is_uniform = l.node_ds > 0;
        if (!l.is_uniform) continue;
        l.ics_ds = ics_of(l.node_ds);
        const int32_t n = l.ics_ds - l.ics + 2;
        if (n < 2 || l.ics < 1) {
            mod_writ::error_stop(std::vector<std::string>{
                "Lateral inflow " + std::to_string(i) + ": the downstream end of a uniform inflow lies upstream of its start."});
        }
        mod_hydro_lat_alloc_length(i, n);
        l.length_a.fill(0.0f);
        l.num_ics_span = n;
        int32_t pos = n;
        for (int32_t j = l.ics_ds; j >= l.ics; --j) {
            const int32_t nj = mod_ibc::ics2node(j);
            const int32_t nj1 = j + 1 <= mod_ibc::ics2node.ubound() ? mod_ibc::ics2node(j + 1) : nj;
            bool skip = false;
            for (int32_t m = nj + 1; m < nj1; ++m) {
                const int32_t t = type_of(m);
                if (t >= node_kind::cross_section && t <= node_kind::inline_structure) skip = true;
            }
            if (skip) continue;
            const node& nd = mod_data::node_a(nj);
            l.length_a(pos) = 0.5f * (nd.len_lob + nd.len_rob);
            --pos;
        }
        float total = 0.0f;
        for (int32_t k = 1; k <= n; ++k) total += l.length_a(k);
        l.length_total = total;
        for (int32_t k = 2; k <= n; ++k)
            l.length_a(k) = total > 0.0f ? l.length_a(k) / total : 1.0f / static_cast<float>(n - 1);
        l.length_a(1) = 0.0f;
    }

    // Every external downstream end needs a boundary: an empty row would freeze its stage.
    for (int32_t r = 1; r <= mod_cbnd::nrch && r <= reach_un_a.ubound(); ++r) {
        const reach_un& ru = reach_un_a(r);
        if (!ru.is_ds_bnd || ru.is_ds_store) continue;
        if (ru.is_ds_hydro || ru.is_ds_normal || ru.is_ds_rating) continue;
        mod_writ::error_stop(std::vector<std::string>{
            "MISSING EXTERNAL BOUNDARY CONDITION",
            "The downstream end of river " + blank_controls(trim_right(mod_cbnd::river_name(r))) + ", reach " +
                blank_controls(trim_right(mod_cbnd::reach_name(r))) + " has no boundary condition."});
    }
}

void jobinit_gw() {
    using namespace mod_un_data;
    for (int32_t i = 1; i <= ground_total; ++i) {
        const hydro_ground& g = hydro_ground_a(i);
        // The exchange divides by the seepage thickness: a link that conducts needs one.
        if ((g.is_store || g.conductivity != 0.0f || g.is_series2) && !(g.path_length > 0.0f)) {
            mod_writ::error_stop(std::vector<std::string>{
                "Groundwater connection " + std::to_string(i) + " has a seepage thickness of " +
                    std::to_string(g.path_length) + "; it must be greater than 0."});
        }
        if (i > mod_qvx_best::gw_qvx_a.ubound()) continue;
        gw_qvx& r = mod_qvx_best::gw_qvx_a(i);
        r.flow_xs_a.fill(0.0f);
        r.coef_xs_a.fill(0.0f);
        r.wsel_ground_xs_a.fill(undefined);
        r.gw = i;
        if (g.is_reach) {
            r.node = g.node_us;
            r.num_xs = g.ics_last - g.ics_first;
            r.is_active = true;
            mod_v_q::is_optimize_gw = true;
            mod_tepo::job_c.is_split_opt = true;
        } else {
            r.is_store = true;
            r.node = g.store_node;
            r.num_xs = 1;
        }
    }
}

}  // namespace wep
