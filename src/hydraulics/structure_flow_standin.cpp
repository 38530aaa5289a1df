/*
 * Computes the flow of one weir connection from given headwater and tailwater stages. The
 * connection record leads through its node to a lateral-structure record, whose crest line and
 * coefficient go to weir_crest_flow. The sense of flow then sets only the sign, and a kind 8
 * connection also adds the flow to the running totals of its two storage areas.
 */
#include "hydraulics/structure_flow_standin.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "core/markers.h"
#include "core/text.h"
#include "hydraulics/weir_crest_flow.h"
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

}  // namespace

structure_flow wi_un_standin(int32_t ibc, bool /*is_wsel_known*/, bool is_flow_pos, float /*time*/, float /*dt_sec*/,
                             int32_t /*iteration*/, float zh, float /*qh*/, int32_t /*kh*/, float zt, float /*qt*/,
                             int32_t /*kt*/) {
    const ibc_con_rec& con = varo_ibc::ibc_con(ibc);
    // A return from this check also means node_num and type_pt are in range, which the unchecked
    // lookups below rely on.
    if (const std::string what = structure_flow_missing(con); !what.empty()) subsystem_not_available(what, connection_name(con));
    const l_weir_i& lw = mod_data::l_weir_i_a(mod_data::node_a(con.node_num).type_pt);
    const weir_i* w = lw.nw >= 1 && lw.nw <= mod_data::weir_i_a.ubound() ? &mod_data::weir_i_a(lw.nw) : nullptr;
    const std::string name = connection_name(con);
    const float coef = w != nullptr ? w->coef : lw.coef_lw;
    // The negated comparison also stops on NaN.
    if (!(coef >= 0.001f) || coef > 3.0e38f)
        mod_writ::error_stop({"Error with Weir.", "The weir does not have a valid weir coefficient", name,
                              "The computation cannot continue."});
    // Zero leaves the submergence factor unchanged, since only exponents above 1 are applied.
    const float stab_exp = w != nullptr ? w->stab_exp : 0.0f;
    const lw_crest& crest = lw.cur.num_pt >= 2 ? lw.cur : lw.crest;
    // An empty crest passes null pointers; the segment loop then never runs and the flow is zero.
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
        // With ends -3 and 5 and a reverse flow of 40, area 5 gains 40 of outflow, area 3 gains 40
        // of inflow, and r.q is -40.
        const int32_t from = is_flow_pos ? s1 : s2, to = is_flow_pos ? s2 : s1;
        if (from >= 1 && from <= mod_qvx_best::store_qvx_a.ubound()) mod_qvx_best::store_qvx_a(from).flow_out += qw;
        if (to >= 1 && to <= mod_qvx_best::store_qvx_a.ubound()) mod_qvx_best::store_qvx_a(to).flow_in += qw;
    }
    return r;
}

}  // namespace wep
