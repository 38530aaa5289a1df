// Groundwater interflow terms and link set-up. See groundwater_rows.h.
#include "network/groundwater_rows.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/markers.h"
#include "steady/steady_groundwater.h"
#include "input/read_un_values.h"
#include "network/network_properties.h"
#include "network/network_rows_context.h"
#include "network/storage_area.h"
#include "services/mod_writ.h"
#include "state/mod_data.h"
#include "state/network_unknowns.h"
#include "state/node.h"
#include "state/pump_storage.h"
#include "state/result_generations.h"
#include "state/shared_blocks.h"
#include "state/topology.h"
#include "state/unsteady_arrays.h"
#include "state/unsteady_series.h"
#include "state/xs_tables.h"

namespace wep {

namespace {

int32_t store_of_node(int32_t node) {
    if (node < 1 || node > mod_data::node_a.ubound()) return 0;
    const ::wep::node& nd = mod_data::node_a(node);
    return nd.node_type == node_kind::storage_area ? nd.type_pt : 0;
}

int32_t ics_of_node(int32_t node) {
    return node >= 1 && node <= mod_tepo::node2ics.ubound() ? mod_tepo::node2ics(node) : 0;
}

// Element e of a per-segment array, or nullptr when e lies outside it.
float* element(Array1<float>& a, int32_t e) {
    return a.allocated() && e >= a.lbound() && e <= a.ubound() ? &a(e) : nullptr;
}

}  // namespace

float gwhead(float a, float t, float z, float g) { return seepage_head(a, t + 0.001f, z, g); }

void groundwater_loss(int32_t link, int32_t ics, const gw_segment& s, float& b) {
    hydro_ground& gl = mod_un_data::hydro_ground_a(link);
    const int32_t e = ics - gl.ics_first;  // the link's first segment is element 1
    // 1. Groundwater stage.
    float g = gl.wsel;
    if (gl.is_wsel_xs) {
        if (const float* v = element(gl.wsel_xs_a, e)) g = *v;
    }
    const float g_given = g;
    // 2. Pilot factor and the bottom of the section.
    float p = 1.0f;
    float bottom = -undefined;
    if (ics >= 1 && ics <= mod_data::cvar_xs_a.ubound()) {
        const cvar_xs& t = mod_data::cvar_xs_a(ics);
        bottom = t.z_min;
        if (t.z_pt < 1.0e38f) {
            bottom = t.z_pt;
            if (t.z_pt >= s.z2 && g < s.z2) {
                const float no_flow = t.z_min + 0.9f * (t.z_pt - t.z_min);
                p = no_flow >= s.z2 ? 0.0f : (s.z2 - no_flow) / (t.z_pt - no_flow);
            }
        }
    }
    // 3. Leakance; the groundwater stage not below the layer's bottom.
    const float k = gl.path_length > 0.0f ? gl.conductivity / 3600.0f / gl.path_length : 0.0f;
    bottom -= gl.path_length;
    g = std::max(g, bottom);
    // 4-6. Channel and overbank exchange, or the given flow.
    const float qc = darcy_exchange(s.dxc, k, gwhead(s.ac1, s.dac1, s.z1, g), s.dac1, gwhead(s.ac2, s.dac2, s.z2, g), s.dac2) * p;
    const float qv = darcy_exchange(s.dxv, k, gwhead(s.av1, s.dav1, s.z1, g), s.dav1, gwhead(s.av2, s.dav2, s.z2, g), s.dav2) * p;
    float q = qc + qv;
    if (gl.is_flow_xs) {
        if (const float* v = element(gl.flow_xs_a, e)) q = *v;
    }
    // 7. A positive flow is a loss from the river.
    b -= q / s.dxe;
    // 8. Results.
    if (link > mod_qvx_best::gw_qvx_a.ubound()) return;
    gw_qvx& r = mod_qvx_best::gw_qvx_a(link);
    if (float* v = element(r.flow_xs_a, e)) *v = q;
    if (float* v = element(r.wsel_ground_xs_a, e)) *v = g_given;
    if (float* v = element(r.coef_xs_a, e))
        *v = 0.5f * (s.dac1 + s.dac2) * s.dxc * k * p + 0.5f * (s.dav1 + s.dav2) * s.dxv * k * p;
    r.stage_river = s.z2;
    r.stage_ground = g;
    if (e == 1) {
        r.reserved1 = s.z1;
        r.stage_flag = g_given;
    }
}

void groundwater_segment_loss(int32_t i, float dxc, float dxv, float dxe, const gw_end& e1, const gw_end& e2, float& b) {
    const int32_t link = mod_un_data::groundwater_ics_pt_a(i);
    if (link < 1 || link > mod_un_data::hydro_ground_a.ubound()) return;
    const float g = mod_un_data::hydro_ground_a(link).wsel;
    gw_segment s;
    s.dxc = dxc;
    s.dxv = dxv;
    s.dxe = dxe;
    // Areas and widths at the groundwater stage where it lies above an end's water surface.
    auto end = [&](int32_t ics, const gw_end& e, float& z, float& ac, float& dac, float& av, float& dav) {
        const cvar_values v = g > e.z ? cvar(mod_cxs::xmile(ics), e.q, g, ics) : e.p;
        z = e.z;
        ac = v.ac;
        dac = v.dac;
        av = v.av;
        dav = v.dav;
    };
    end(i, e1, s.z1, s.ac1, s.dac1, s.av1, s.dav1);
    end(i + 1, e2, s.z2, s.ac2, s.dac2, s.av2, s.dav2);
    groundwater_loss(link, i + 1, s, b);
}

int32_t store_gw_slot(int32_t sa, int32_t link) {
    if (sa < 1 || sa > mod_data::store_a.ubound()) return 0;
    const store& st = mod_data::store_a(sa);
    const int32_t n = std::min<int32_t>(st.num_con, static_cast<int32_t>(std::min(st.con_type_a.size(), st.con_str_a.size())));
    for (int32_t k = 1; k <= n; ++k)
        if (st.con_type_a(k) == -3 && st.con_str_a(k) == link) return k;
    return 0;
}

void store_gw_matrix(const rows_context& cx) {
    using namespace mod_un_data;
    const float th = cx.theta;
    const int32_t n = std::min<int32_t>(ground_total, static_cast<int32_t>(hydro_ground_a.size()));
    for (int32_t link = 1; link <= n; ++link) {
        const hydro_ground& gl = hydro_ground_a(link);
        if (!gl.is_store) continue;
        const int32_t j = store_of_node(gl.store_node);
        if (j < 1 || j > mod_storage::nsa || j > mod_data::store_a.ubound()) continue;
        // 1-3. Exchange at the storage area's theta-level stage.
        const float s = mod_storage::zsa(j) + th * mod_storage::dzsa(j);
        const int32_t slot = store_gw_slot(j, link);
        const float q = store_gw_q(mod_data::store_a(j), s, gl, slot);
        const int32_t r = mod_ccomp::irowzsa(j);
        if (r >= 1) cx.b(r) -= q;
        // The exchanged volume is not booked here: this runs at every Newton iteration, and
        // the run's volume accounting books every link's flow (the fifth value below) once
        // per accepted step from the best iteration.
        // 5. Storage-area result record: the inflow (water from the ground) or outflow total,
        // and the slot flow, positive into the area.
        if (j <= mod_qvx_best::store_qvx_a.ubound()) {
            store_qvx& res = mod_qvx_best::store_qvx_a(j);
            (q <= 0.0f ? res.flow_in : res.flow_out) += std::fabs(q);
            if (mod_tepo::job_c.is_unsteady && slot >= 1 && slot <= res.num_slot && slot <= res.slot_flow.size())
                res.slot_flow(slot) = -q;
        }
        // 6. Link result record.
        if (link <= mod_qvx_best::gw_qvx_a.ubound()) {
            gw_qvx& lr = mod_qvx_best::gw_qvx_a(link);
            lr.reserved1 = s;
            lr.stage_river = s;
            lr.stage_flag = gl.wsel;
            lr.flow_total = q;
        }
    }
}

int32_t hydro_ground_init() {
    using namespace mod_un_data;
    // One entry per computational cross section (at least every section a node maps to).
    int32_t ncs = std::max<int32_t>(size_un.num_ics, 0);
    for (long k = mod_tepo::node2ics.lbound(); k <= mod_tepo::node2ics.ubound(); ++k)
        ncs = std::max(ncs, mod_tepo::node2ics(k));
    mod_groundwater_pt_alloc(ncs);
    for (long k = groundwater_ics_pt_a.lbound(); k <= groundwater_ics_pt_a.ubound(); ++k) groundwater_ics_pt_a(k) = 0;
    int32_t span = 0;
    const int32_t n = std::min<int32_t>(ground_total, static_cast<int32_t>(hydro_ground_a.size()));
    for (int32_t j = 1; j <= n; ++j) {
        hydro_ground& g = hydro_ground_a(j);
        if (g.is_reach) {
            g.gw_index = ++num_gw_xs;
            g.ics_last = ics_of_node(g.node_ds);
            g.ics_first = ics_of_node(g.node_us);
            span = std::max(span, g.ics_last - g.ics_first);
            for (int32_t nd = g.node_us; nd < g.node_ds; ++nd) {
                if (nd < 1 || nd > mod_data::node_a.ubound() ||
                    mod_data::node_a(nd).node_type != node_kind::cross_section)
                    continue;
                const int32_t i = ics_of_node(nd);
                if (i >= groundwater_ics_pt_a.lbound() && i <= groundwater_ics_pt_a.ubound()) groundwater_ics_pt_a(i) = j;
            }
        } else {
            g.gw_index = ++num_gw_sa;
        }
    }
    mod_gw_pt_alloc();
    for (int32_t j = 1; j <= n; ++j) {
        const hydro_ground& g = hydro_ground_a(j);
        if (g.is_reach && g.gw_index >= 1 && g.gw_index <= gw_xs_pt_a.ubound()) gw_xs_pt_a(g.gw_index) = j;
        if (g.is_store && g.gw_index >= 1 && g.gw_index <= gw_sa_pt_a.ubound()) gw_sa_pt_a(g.gw_index) = j;
    }
    return span;
}

}  // namespace wep
