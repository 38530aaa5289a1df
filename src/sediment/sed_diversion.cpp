// Lateral-structure diversion of sediment and the waiting extra mass.
#include "sediment/sed_diversion.h"

#include <algorithm>

#include "state/mod_data.h"
#include "state/topology.h"

namespace wep {

namespace {

// The node's cross-section index, the index of its per-section map entries (0 none).
int32_t lw_map_index(int32_t node) {
    if (node < 1 || node > mod_data::node_a.ubound()) return 0;
    return mod_data::node_a(node).nxs;
}

// The waiting column of a node in sed_lat_extra_a (0 none).
int32_t lw_waiting_column(int32_t node) {
    const int32_t s = lw_map_index(node);
    const Array1<int32_t>& m = mod_sed::sed_nsec_lat_extra_a;
    if (s < m.lbound() || s > m.ubound()) return 0;
    const int32_t p = m(s);
    return p >= 1 && p <= mod_sed::sed_lat_extra_a.ubound(2) ? p : 0;
}

void lw_park(int32_t node, float share, const Fixed1<float, num_class_max>& d) {
    const int32_t p = lw_waiting_column(node);
    if (p < 1) return;  // a receiving node without a waiting column receives nothing
    for (int k = 1; k <= num_class_max; ++k) mod_sed::sed_lat_extra_a(k, p) += share * d(k);
}

// The node of the computational section after the node's own.
int32_t lw_next_computed_node(int32_t node) {
    if (node < 1 || node > mod_ibc::node2ics.ubound()) return 0;
    const int32_t ics = mod_ibc::node2ics(node) + 1;
    return ics >= 2 && ics <= mod_ibc::ics2node.ubound() ? mod_ibc::ics2node(ics) : 0;
}

// Share of the reach's load that leaves with the diverted flow: 0 without diversion,
// otherwise Qdiv / (Qn + Qdiv) within 0..1 (1 when that sum is not positive).
float lw_diverted_share(float q_div, float q_node) {
    if (!(q_div > 0.0f)) return 0.0f;
    const float q_sum = q_node + q_div;
    return q_sum > 0.0f ? std::clamp(q_div / q_sum, 0.0f, 1.0f) : 1.0f;
}

}  // namespace

void sed_seg_lw(const job_c& /*job*/, const sed_con_rec& /*con*/, const sed_t_ct& ct, sed_t_mass_rec& mass,
                const Array1<sed_lw_exchange>& lw_a, Array1<sed_store>& /*store_a*/) {
    const int32_t c = ct.node;
    const int32_t s_map = lw_map_index(c);
    const Array2<int32_t>& lw_map = mod_sed::sed_nsec_lw_a;
    if (s_map < 1 || s_map > lw_map.ubound(2)) return;
    ::wep::node nd;
    md_node(c, nd);
    // 1. Flow out of the reach over each structure's segments that start at this node.
    Fixed1<float, 2> q_div_a;
    q_div_a.fill(0.0f);
    for (int which = 1; which <= 2; ++which) {
        const int32_t s = lw_map(which, s_map);
        if (s < 1) break;
        if (s < lw_a.lbound() || s > lw_a.ubound()) continue;
        const sed_lw_exchange& e = lw_a(s);
        const int32_t num_seg = std::min<int32_t>(e.num_node_lw - 1, static_cast<int32_t>(e.q_seg_a.ubound()));
        for (int32_t i = 1; i <= num_seg; ++i)
            if (e.node_lw_a(i) == c && e.q_seg_a(i) > 0.0f) q_div_a(which) += e.q_seg_a(i);
    }
    // The node's flow is the river's flow past the structures: the steady profile's flow at the
    // node is taken after the structures' outflow; the time step's flow at the node's section
    // is that before it (the outflow leaves the interval below the section), so in the
    // unsteady sediment mode the structures' outflow comes off it.
    float q_node = nd.q;
    if (mod_sed::is_unsteady_sed) q_node -= q_div_a(1) + q_div_a(2);
    for (int which = 1; which <= 2; ++which) {
        const int32_t s = lw_map(which, s_map);
        if (s < 1) break;
        if (s < lw_a.lbound() || s > lw_a.ubound()) continue;
        const sed_lw_exchange& e = lw_a(s);
        const float q_div = q_div_a(which);
        // 2.-3. The share of every diverted class leaves the load.
        const float frac = lw_diverted_share(q_div, q_node);
        const int32_t v = lw_map(which + 2, s_map);
        const int32_t n = v < 2 ? num_class_max : std::min(v - 1, num_class_max);
        Fixed1<float, num_class_max> d;
        d.fill(0.0f);
        for (int k = 1; k <= n; ++k) {
            d(k) = frac * mass.mass_out_a(k);
            mass.mass_extra_a(k) -= d(k);  // leaves the flow that enters the next section
            mass.mass_out_a(k) -= d(k);
        }
        // 4. Sediment carried into another reach waits there.
        if (!e.is_sed_pass || !(q_div > 0.001f)) continue;
        if (e.is_recv_one) {
            if (e.node_recv_a.ubound() >= 2) lw_park(e.node_recv_a(2), 1.0f, d);
            continue;
        }
        const int32_t num_recv = std::min<int32_t>(
            {e.num_recv, static_cast<int32_t>(e.node_send_a.ubound()), static_cast<int32_t>(e.node_recv_a.ubound()),
             static_cast<int32_t>(e.q_recv_a.ubound())});
        for (int32_t j = 1; j <= num_recv; ++j)
            if (e.node_send_a(j) == c) lw_park(lw_next_computed_node(e.node_recv_a(j)), e.q_recv_a(j) / q_div, d);
    }
}

void sed_seg_mass_extra(const job_c& /*job*/, const sed_con_rec& /*con*/, const sed_t_ct& ct,
                        sed_t_mass_rec& mass) {
    const int32_t c = ct.node;
    const int32_t p = lw_waiting_column(c);
    if (p >= 1) {
        for (int k = 1; k <= num_class_max; ++k) {
            float& w = mod_sed::sed_lat_extra_a(k, p);
            mass.mass_in_a(k) += w;
            mass.mass_extra_a(k) += w;  // joins it
            w = 0.0f;
        }
    }
    const int32_t s = lw_map_index(c);
    Array1<sed_dredge_extra>& de = mod_sed::sed_dredge_extra_a;
    if (s >= de.lbound() && s <= de.ubound() && de(s).is_extra && de(s).mass_a.allocated()) {
        Array1<float>& m = de(s).mass_a;
        for (int k = 1; k <= std::min<int>(num_class_max, static_cast<int>(m.ubound())); ++k) {
            mass.mass_in_a(k) += m(k);
            m(k) = 0.0f;
        }
    }
}

}  // namespace wep
