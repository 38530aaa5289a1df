#include "hydraulics/structure_flow_standin.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "core/markers.h"
#include "core/text.h"
#include "hydraulics/weir_crest_flow.h"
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

[[noreturn]] void not_available(const std::string& what, const std::string& name) {
    mod_writ::error_stop({"The unsteady flow of " + what + " is not available in this version (" + name + ").",
                          "The computation cannot continue."});
}

}  // namespace

structure_flow wi_un_standin(int32_t ibc, bool /*is_wsel_known*/, bool is_flow_pos, float /*time*/, float /*dt_sec*/,
                             int32_t /*iteration*/, float zh, float /*qh*/, int32_t /*kh*/, float zt, float /*qt*/,
                             int32_t /*kt*/) {
    const ibc_con_rec& con = varo_ibc::ibc_con(ibc);
    const std::string name = rtrim(con.con_name).empty()
                                 ? rtrim(con.river_name) + " " + rtrim(con.reach_name) + " " + rtrim(con.river_station)
                                 : rtrim(con.con_name);
    const int32_t n = con.node_num;
    if (n < 1 || n > mod_data::node_a.ubound()) not_available("this interior boundary", name);
    const node& nd = mod_data::node_a(n);
    if (nd.node_type != 6) not_available("inline structures", name);
    const int32_t k = nd.type_pt;
    if (k < 1 || k > mod_data::l_weir_i_a.ubound()) not_available("this interior boundary", name);
    const l_weir_i& lw = mod_data::l_weir_i_a(k);
    if (lw.num_gate > 0) not_available("gates", name);
    if (lw.is_clv) not_available("culverts", name);
    if (lw.is_rc) not_available("outlet rating curves", name);
    if (lw.is_q_ts) not_available("structure flow series", name);
    if (lw.is_breach) not_available("breaches", name);
    if (lw.is_hager) not_available("lateral-weir coefficients", name);
    const weir_i* w = lw.nw >= 1 && lw.nw <= mod_data::weir_i_a.ubound() ? &mod_data::weir_i_a(lw.nw) : nullptr;
    if (w != nullptr && (w->is_ogee || w->is_sharp || w->is_line2 || w->is_table))
        not_available("ogee, sharp-crested, tabulated and simple weirs", name);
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
    not_available("culvert connections between storage areas", "node " + std::to_string(node));
}

}  // namespace wep
