// Interior boundaries of the network matrix: the two rows of the reach segment that spans
// a structure, a connection, a pump, a diversion or a point where a known series is imposed
// are replaced by the boundary's own equations.

#include "network/interior_rows.h"

#include <cstdlib>
#include <string>

#include "core/text.h"
#include "input/consistency_check.h"
#include "network/lateral_structure_rows.h"
#include "network/network_rows_context.h"
#include "network/network_segment_rows.h"
#include "network/pump_rows.h"
#include "network/rating_families.h"
#include "network/skyline.h"
#include "network/storage_connections.h"
#include "state/bridge_culvert_weir.h"
#include "state/inline_structure.h"
#include "state/mod_data.h"
#include "state/network_unknowns.h"
#include "state/result_generations.h"
#include "state/shared_blocks.h"
#include "state/topology.h"
#include "state/ungaged_puls.h"
#include "state/unsteady_series.h"
#include "state/xs_tables.h"

namespace wep {

namespace {

constexpr float not_computed = -901.0f;  // result-record value of a quantity not computed

// Kind 9: the connection's structure record decides the routine (0: no rows). A structure
// on hydraulic tables (subtype 11) runs on its family alone unless the job start marked it
// (is_frc) as one whose gates, outlet curve or flow series add to the family; a marked one
// is computed by the inline-structure hydraulics, with the family as one component.
enum class kind9 { none, family, weir_storage, weir_reach };
// The record's node type picks the table struct_pt points into: i_weir_i_a for an inline_htab
// record, cuv_i_a for the others. An index outside its table gives none, so the boundary gets no
// rows instead of a read past the array.
kind9 kind9_routine(const ibc_con_rec& con) {
    const int32_t k = con.struct_pt;
    if (con.node_type == node_kind::inline_htab) {
        if (k < 1 || k > mod_data::i_weir_i_a.ubound()) return kind9::none;
        const i_weir_i& iw = mod_data::i_weir_i_a(k);
        if (!iw.is_frc) return kind9::family;
        return iw.is_sa_conn ? kind9::weir_storage : kind9::weir_reach;
    }
    if (k < 1 || k > mod_data::cuv_i_a.ubound()) return kind9::none;
    const c_sc& sc = mod_data::cuv_i_a(k).sc;
    // A curve record outside the inline tables counts as a storage-area family only when both its
    // sides are storage areas; with one side on a reach it gets no rows here.
    return sc.is_sa_us && sc.is_sa_ds ? kind9::family : kind9::none;
}

}  // namespace

// Fills rows r and r + 1 of the segment from section i to i + 1. The four coefficients of a row
// stand for flow and stage at i, then flow and stage at i + 1. Each imposed value is written as
// theta * change = theta * (value - estimate), so theta cancels: with theta 0.6, a flow of 120
// against an estimate of 100 gives 0.6 * change = 12, a change of 20. Returns the series' stage
// and flow, with the current estimate in place of the one not imposed.
interior_values insert_kib_ib(const rows_context& cx, const hydro_kib& h, int32_t i) {
    const float th = cx.theta;
    const int32_t r = cx.irowz(i);
    interior_values v{h.stage, h.flow};
    if (!h.is_ungaged) {
        // Flow is tested first, so it wins if both switches are on. With neither on, no row is
        // written and the series' own values are returned.
        if (h.is_flow_now) {
            // The flow is imposed at both ends of the segment.
            v.stage = cx.ze(i);
            // Both rows go to the flows, so neither ties the stage at i to the stage at i + 1; the
            // two water levels are left to the equations on either side.
            skycpt(r, th, 0.0f, 0.0f, 0.0f);
            cx.b(r) = th * (h.flow - cx.qe(i));
            skympt(r + 1, 0.0f, 0.0f, th, 0.0f);
            cx.b(r + 1) = th * (h.flow - cx.qe(i + 1));
        } else if (h.is_stage_now) {
            v.flow = cx.qe(i);
            // Only the stage at i is imposed, in row r + 1. The flow stays an unknown of the
            // solve, which is why the estimate is returned for it.
            exact_continuity(i);
            skympt(r + 1, 0.0f, th, 0.0f, 0.0f);
            cx.b(r + 1) = th * (h.stage - cx.ze(i));
        }
        return v;
    }
    if (!h.is_active || !h.is_unga) return v;  // a gage imposes its series only while switched on
    skycpt(r, 0.0f, th, 0.0f, 0.0f);
    cx.b(r) = th * (h.stage - cx.ze(i));
    // Row r already holds the stage at i. Option 2 puts the same stage at i + 1 and imposes no
    // flow; otherwise the second row imposes the series' flow at i + 1.
    if (mod_un_data::ungaged.is_option2) {
        skympt(r + 1, 0.0f, 0.0f, 0.0f, th);
        cx.b(r + 1) = th * (h.stage - cx.ze(i + 1));
        add_row(r + 1, r + 2);
    } else {
        skympt(r + 1, 0.0f, 0.0f, th, 0.0f);
        cx.b(r + 1) = th * (h.flow - cx.qe(i + 1));
    }
    return v;
}

// Series not marked is_interior_bc are passed over. The returned stage and flow are dropped, so
// this path fills no result record; obs_interior_bc is the path whose values reach one.
void kib_interior_bc(const rows_context& cx) {
    for (int32_t k = 1; k <= mod_un_data::kib_total; ++k) {
        const hydro_kib& h = mod_un_data::hydro_kib_a(k);
        if (!h.is_interior_bc) continue;
        insert_kib_ib(cx, h, mod_tepo::node2ics(h.node));
    }
}

// Uses the same equations as the stage branch of insert_kib_ib, but takes its stage from an
// other-series record and has no switch to test, so the stage is imposed at every call.
interior_values insert_obs_ib(const rows_context& cx, const hydro_other& o, int32_t i) {
    const float th = cx.theta;
    const int32_t r = cx.irowz(i);
    interior_values v{o.value, cx.qe(i)};
    exact_continuity(i);
    skympt(r + 1, 0.0f, th, 0.0f, 0.0f);
    cx.b(r + 1) = th * (o.value - cx.ze(i));
    return v;
}

interior_values obs_interior_bc(const rows_context& cx, int32_t ibc) {
    const ibc_con_rec& con = varo_ibc::ibc_con(ibc);
    const int32_t i = con.elem_up;
    // The current estimates are the fallback: when struct_pt or the series index lies outside its
    // array, no row is written and these values go into the result record.
    interior_values v{cx.ze(i), cx.qe(i)};
    const int32_t k = con.struct_pt;
    if (k < 1 || k > mod_un_data::zqb_a.ubound()) return v;
    const zqb& z = mod_un_data::zqb_a(k);
    if (z.is_observed) {
        if (z.obs >= 1 && z.obs <= mod_un_data::hydro_other_a.ubound()) v = insert_obs_ib(cx, mod_un_data::hydro_other_a(z.obs), i);
    } else if (z.kib >= 1 && z.kib <= mod_un_data::hydro_kib_a.ubound()) {
        v = insert_kib_ib(cx, mod_un_data::hydro_kib_a(z.kib), i);
    }
    return v;
}

// Only the headwater stage and total flow are known here, so the component flows and the tailwater
// stage are marked not computed, while the derivatives and submergence are zeroed.
void i_weir_con_pack_qvx(int32_t ibc, float stage, float flow) {
    const ibc_con_rec& con = varo_ibc::ibc_con(ibc);
    const int32_t iw = con.struct_pt;
    if (iw < 1 || iw > mod_qvx_best::i_weir_qvx_a.ubound() || iw > mod_data::i_weir_i_a.ubound()) return;
    const i_weir_i& rec = mod_data::i_weir_i_a(iw);
    i_weir_qvx& w = mod_qvx_best::i_weir_qvx_a(iw);
    w.ibc = ibc;
    w.stage_hw = stage;
    w.flow_total = flow;
    w.stage_tw = not_computed;
    w.flow_weir = w.flow_culvert = w.flow_rating = w.flow_frc = w.flow_series = w.flow_gate = not_computed;
    w.flow_piping = w.flow_breach = not_computed;
    w.dflow_dstage_hw = w.dflow_dstage_tw = 0.0f;
    w.submergence = 0.0f;
    w.num_gate = rec.num_gate;
    for (int32_t g = 1; g <= 20; ++g) {
        // With 3 gates, columns 1 to 3 get -901 as flow and their own openings, and columns 4 to
        // 20 get zeros, so an absent gate can be told from one whose flow was not computed.
        w.gate(1, g) = g <= rec.num_gate ? not_computed : 0.0f;
        w.gate(2, g) = g <= rec.num_gate ? rec.gate(g).opening : 0.0f;
    }
    for (int32_t c = 1; c <= 10; ++c) w.culvert(1, c) = not_computed;
    w.is_breach = rec.is_breach;
    ibc_qvx& res = mod_qvx_best::ibc_qvx_a(ibc);
    res.node_type = con.node_type;
    res.node = con.node_num;
    res.struct_index = iw;
}

// Does nothing once the run is unstable. A kind with no case below writes no rows.
void intbc(const rows_context& cx, lateral_rows_work& lat, int32_t iteration, float time) {
    if (mod_misc::is_unstable) return;
    for (int32_t ibc = 1; ibc <= mod_ibc::nibc; ++ibc) {
        const ibc_con_rec& con = varo_ibc::ibc_con(ibc);
        ibc_qvx& res = mod_qvx_best::ibc_qvx_a(ibc);
        // Cleared before the 2D test and the dispatch, so that a mark from an earlier pass does
        // not survive; only kind 10 sets it again.
        res.is_observed = false;
        if (is_between_2d_cells(con)) continue;  // computed by the 2D areas
        switch (con.ibc_kind) {
            case 10: {
                const interior_values v = obs_interior_bc(cx, ibc);
                res.stage_hw = v.stage;
                res.flow = v.flow;
                res.is_observed = true;
                if (con.node_type == node_kind::inline_structure || con.node_type == node_kind::inline_connection)
                    i_weir_con_pack_qvx(ibc, v.stage, v.flow);
                break;
            }
            case 2: spway(cx, ibc, iteration, time); break;
            case 3: latspw(cx, lat, ibc, iteration, time); break;
            case 5: rchy(cx, ibc, iteration, con.ics_up, con.elem_up); break;
            case 7: pumpdiv(cx, ibc, iteration); break;
            case 8: saspway(cx, ibc, iteration, time); break;
            case 9:
                switch (kind9_routine(con)) {
                    case kind9::family: sa2sarchy(cx, ibc, iteration); break;
                    case kind9::weir_storage: saspway(cx, ibc, iteration, time); break;
                    // A marked structure that does not connect storage areas takes the same
                    // routine as a kind 2 boundary.
                    case kind9::weir_reach: spway(cx, ibc, iteration, time); break;
                    case kind9::none: break;
                }
                break;
            case 13: sa_direct_con(cx, ibc); break;
            case 18: old_river_div(cx, ibc); break;
            default: break;
        }
    }
}

// Unlike intbc, this has no test for an unstable run and leaves the is_observed marks as they are.
// Kinds 2, 5, 10, 13 and 18 are not run again, so their records keep what the last intbc pass
// left.
void final_intbc(const rows_context& cx, lateral_rows_work& lat, int32_t iteration, float time) {
    for (int32_t ibc = 1; ibc <= mod_ibc::nibc; ++ibc) {
        const ibc_con_rec& con = varo_ibc::ibc_con(ibc);
        if (is_between_2d_cells(con)) continue;
        switch (con.ibc_kind) {
            case 3: latspw(cx, lat, ibc, iteration, time); break;
            case 7: pumpdiv(cx, ibc, iteration); break;
            case 8: saspway(cx, ibc, iteration, time); break;
            case 9:
                // The node type is tested first, so an inline_htab record goes to sa2sarchy
                // whatever its is_frc mark, whereas intbc sends marked ones to saspway or spway.
                if (con.node_type == node_kind::inline_htab || kind9_routine(con) == kind9::family)
                    sa2sarchy(cx, ibc, iteration);
                break;
            default: break;
        }
    }
}

}  // namespace wep
