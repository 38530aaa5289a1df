#include "hydraulics/structure_flow_standin.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "core/markers.h"
#include "core/text.h"
#include "input/consistency_check.h"
#include "services/mod_writ.h"
#include "services/table_search.h"
#include "state/bridge_culvert_weir.h"
#include "state/lateral_structure.h"
#include "state/node.h"
#include "state/result_generations.h"
#include "state/topology.h"

namespace wep {

namespace {

constexpr float not_applicable = -901.0f;  // gate opening of a structure without gates

// Broad-crested submergence table: submergence ratio and flow factor.
constexpr float dhtab[10] = {0.76f, 0.84f, 0.88f, 0.90f, 0.92f, 0.94f, 0.96f, 0.98f, 0.995f, 1.0f};
constexpr float cscftb[10] = {1.0f, 0.985f, 0.96f, 0.93f, 0.88f, 0.82f, 0.72f, 0.575f, 0.35f, 0.0f};

}  // namespace

float weir_submergence_factor(float r) {
    float slope = 0.0f;
    return weir_submergence_factor(r, slope);
}

float weir_submergence_factor(float r, float& slope) {
    slope = 0.0f;
    if (r < 0.76f) return 1.0f;
    if (r >= 1.0f || std::fabs(r - 1.0f) <= 0.0001f) return 0.0f;
    return xint(r, dhtab, cscftb, 10, slope);
}

weir_flow_values weir_crest_flow(const float* sta, const float* elev, int32_t n, float coef, float hw, float tw,
                                 float stab_exp) {
    weir_flow_values out;
    const bool is_exp = stab_exp > 1.0f && stab_exp < 1.0e38f;
    for (int32_t k = 0; k + 1 < n; ++k) {
        float x1 = sta[k], x2 = sta[k + 1];
        float y1 = elev[k], y2 = elev[k + 1];
        if (!(x2 > x1) || hw <= std::min(y1, y2)) continue;
        // The wetted part of the segment: a crest end above the headwater moves to the
        // point where the crest meets the water surface.
        if (y1 > hw) {
            x1 += (hw - y1) / (y2 - y1) * (x2 - x1);
            y1 = hw;
        } else if (y2 > hw) {
            x2 = x1 + (hw - y1) / (y2 - y1) * (x2 - x1);
            y2 = hw;
        }
        const float len = x2 - x1;
        const float z = 0.5f * (y1 + y2);
        const float h = hw - z;
        if (!(h > 0.0f) || !(len > 0.0f)) continue;
        const float r_raw = (tw - z) / h;
        const float r = std::min(std::max(r_raw, 0.0f), 1.0f);
        float ds = 0.0f;
        float s = weir_submergence_factor(r, ds);
        if (r_raw <= 0.0f || r_raw >= 1.0f) ds = 0.0f;
        if (is_exp && s > 0.0f) {
            ds *= stab_exp * std::pow(s, stab_exp - 1.0f);
            s = std::pow(s, stab_exp);
        } else if (is_exp) {
            ds = 0.0f;
        }
        // Q = C L H^1.5 s(r), r = (tw - z)/H; the element's length and crest held fixed.
        const float q0 = coef * len * h * std::sqrt(h);
        out.q += q0 * s;
        out.dq_dhw += q0 * (1.5f * s / h - ds * r_raw / h);
        out.dq_dtw += q0 * ds / h;
    }
    return out;
}

structure_flow wi_un_standin(int32_t ibc, bool /*is_wsel_known*/, bool is_flow_pos, float /*time*/, float /*dt_sec*/,
                             int32_t /*iteration*/, float zh, float /*qh*/, int32_t /*kh*/, float zt, float /*qt*/,
                             int32_t /*kt*/) {
    const ibc_con_rec& con = varo_ibc::ibc_con(ibc);
    if (const std::string what = structure_flow_missing(con); !what.empty()) subsystem_not_available(what, connection_name(con));
    const l_weir_i& lw = mod_data::l_weir_i_a(mod_data::node_a(con.node_num).type_pt);
    const weir_i* w = lw.nw >= 1 && lw.nw <= mod_data::weir_i_a.ubound() ? &mod_data::weir_i_a(lw.nw) : nullptr;
    const std::string name = connection_name(con);
    const float coef = w != nullptr ? w->coef : lw.coef_lw;
    if (!(coef >= 0.001f) || coef > 3.0e38f)
        mod_writ::error_stop({"Error with Weir.", "The weir does not have a valid weir coefficient", name,
                              "The computation cannot continue."});
    const float stab_exp = w != nullptr ? w->stab_exp : 0.0f;
    const lw_crest& crest = lw.cur.num_pt >= 2 ? lw.cur : lw.crest;
    const float* sta = crest.num_pt >= 1 ? &crest.sta_a(1) : nullptr;
    const float* el = crest.num_pt >= 1 ? &crest.elev_a(1) : nullptr;
    const weir_flow_values wf = weir_crest_flow(sta, el, crest.num_pt, coef, zh, zt, stab_exp);
    structure_flow r;
    const float qw = wf.q;
    r.dq_dzh = wf.dq_dhw;
    r.dq_dzt = wf.dq_dtw;
    r.q_weir = is_flow_pos ? qw : -qw;
    r.q = r.q_weir;
    r.q_gate = 0.0f;
    r.gate_opening = not_applicable;

    // Inflow and outflow totals of the storage areas at the two ends.
    if (con.ibc_kind == 8) {
        const int32_t s1 = std::abs(con.elem_up), s2 = std::abs(con.elem_dn);
        const int32_t from = is_flow_pos ? s1 : s2, to = is_flow_pos ? s2 : s1;
        if (from >= 1 && from <= mod_qvx_best::store_qvx_a.ubound()) mod_qvx_best::store_qvx_a(from).flow_out += qw;
        if (to >= 1 && to <= mod_qvx_best::store_qvx_a.ubound()) mod_qvx_best::store_qvx_a(to).flow_in += qw;
    }
    return r;
}

culvert_connection_flow cuv_hc_un_standin(int32_t node, float /*z1*/, float /*z2*/) {
    subsystem_not_available("culvert connections between storage areas", "node " + std::to_string(node));
}

}  // namespace wep
