// Storage-area connections of the network matrix: flows between two storage areas, a weir
// with gated spillways inside a reach, and direct connections that let a storage area
// follow a reach segment.

#include "network/storage_connections.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/state_reset.h"
#include "core/text.h"
#include "input/consistency_check.h"
#include "network/gate_helpers.h"
#include "network/network_properties.h"
#include "network/network_rows_context.h"
#include "network/network_segment_rows.h"
#include "network/rating_families.h"
#include "network/reach_end_control.h"
#include "network/skyline.h"
#include "network/storage_area.h"
#include "output/connection_report.h"
#include "services/mod_writ.h"
#include "state/mod_data.h"
#include "state/network_unknowns.h"
#include "state/pump_storage.h"
#include "state/reach_records.h"
#include "state/result_generations.h"
#include "state/shared_blocks.h"
#include "state/step_clock.h"
#include "state/topology.h"
#include "state/unsteady_arrays.h"
#include "state/xs_tables.h"
#include "structures/culvert_flow_from_energy.h"
#include "structures/inline_unsteady.h"

namespace wep {

namespace {

// Per connection: whether an iteration of the step took the flow's condition for the
// headwater's critical stage (spway).
std::vector<uint8_t> critical_flow_form_held;

constexpr float not_applicable = -901.0f;  // gate opening of a connection without gates

float zs(const rows_context& cx, int32_t s) { return mod_storage::zsa(s) + cx.theta * mod_storage::dzsa(s); }

// Two-character code of the connection for its state record.
std::string code_of(const ibc_con_rec& c) { return c.con_type.substr(0, std::min<std::size_t>(2, c.con_type.size())); }

// Matrix row of storage area s; a connection to a storage area without a row of its own
// (an area balanced outside the matrix) cannot be assembled.
int32_t store_row(int32_t s) {
    const int32_t r = s >= 1 && s <= mod_ccomp::irowzsa.ubound() ? mod_ccomp::irowzsa(s) : 0;
    if (r < 1) {
        const std::string name = s >= 1 && s <= mod_storage::saname.ubound() ? rtrim(mod_storage::saname(s)) : "";
        mod_writ::error_stop({"Storage area " + std::to_string(s) + " " + name +
                                  " is joined by a connection but has no row in the network equations.",
                              "The computation cannot continue."});
    }
    return r;
}

}  // namespace

void sacon(const rows_context& cx, int32_t s1, int32_t s2, float q, float dq1, float dq2) {
    const float th = cx.theta;
    const int32_t r1 = store_row(s1), r2 = store_row(s2);
    cx.b(r1) -= q;
    skyadd(th * dq1, r1, r1);
    skyadd(th * dq2, r1, r2);
    cx.b(r2) += q;
    skyadd(-th * dq1, r2, r1);
    skyadd(-th * dq2, r2, r2);
}

void sa2sarchy(const rows_context& cx, int32_t ibc, int32_t iteration) {
    using namespace mod_storage;
    const ibc_con_rec& con = varo_ibc::ibc_con(ibc);
    family_check(con.table_pt, [&con] { return "the storage-area connection " + rtrim(con.con_name); });
    fam_rc& f = mod_data::fam_rc_a(con.table_pt);
    ibc_qvx& res = mod_qvx_best::ibc_qvx_a(ibc);

    if (mod_qvx_best::ibc_qvx_best_a(ibc).is_extrapolated && ibc <= mod_misc::is_extrapolated_above_rating_curve_a.ubound())
        mod_misc::is_extrapolated_above_rating_curve_a(ibc) = true;
    res.is_extrapolated = false;

    const int32_t s1 = std::abs(con.elem_up), s2 = std::abs(con.elem_dn);
    const float z1 = zs(cx, s1), z2 = zs(cx, s2);
    const int32_t iq = z1 < z2 ? -1 : 1;
    const float zh = std::max(z1, z2);

    // The higher water surface must lie above its own storage area's bottom.
    bool is_flow = z1 >= z2 ? z1 > z0sa(s1) : z2 > z0sa(s2);
    const int32_t d = f.flow_dir;
    const bool is_against = (d == 1 || d == -1) && d != iq;
    if (is_flow && is_against) is_flow = zh > f.rev_elev;

    float q = 0.0f, dq_dzh = 0.0f, dq_dzt = 0.0f;
    if (is_flow && is_against && con.node_type == node_kind::culvert_connection) {
        const culvert_connection_flow c = cuv_hc_un(con.node_num, z1, z2);
        q = c.q;
        dq_dzh = c.dq_dzh;
        dq_dzt = c.dq_dzt;
    } else if (is_flow) {
        // The family's flow between the two stages; the result record's fields it fills are
        // set again below.
        const rc_flow fl = rchy_q1d(ibc, iteration, z1, z2);
        q = fl.q;
        dq_dzh = fl.dq_dzh;
        dq_dzt = fl.dq_dzt;
    }

    store_qvx& r1 = mod_qvx_best::store_qvx_a(s1);
    store_qvx& r2 = mod_qvx_best::store_qvx_a(s2);
    if (z1 > z2) {
        sacon(cx, s1, s2, q, dq_dzh, dq_dzt);
        r1.flow_out += q;
        r2.flow_in += q;
    } else {
        sacon(cx, s1, s2, -q, -dq_dzt, -dq_dzh);
        r1.flow_in += q;
        r2.flow_out += q;
        q = -q;
    }
    if (iteration == 0)
        connection_at_timen(ibc, con.con_id, code_of(con), -s1, z1, -s2, z2, q, 0.0f, not_applicable);

    res.stage_hw = z1;
    res.stage_tw = z2;
    res.flow = q;
    res.dflow_dstage_hw = dq_dzh;
    res.node_type = con.node_type;
    res.node = con.node_num;
    res.struct_index = con.struct_pt;
    if (res.is_extrapolated) mod_misc::is_extrapolated_above_rating_curve_this_time_step = true;
    if (con.node_type == node_kind::inline_htab && con.struct_pt >= 1 &&
        con.struct_pt <= mod_qvx_best::i_weir_qvx_a.ubound()) {
        i_weir_qvx& w = mod_qvx_best::i_weir_qvx_a(con.struct_pt);
        w.flow_total = q;
        w.stage_hw = z1;
        w.stage_tw = z2;
    }
}

namespace {

// An inline structure's record behind the connection (node types 5, 10 and 11).
bool is_inline_record(const ibc_con_rec& con) {
    const int32_t n = con.node_num;
    if (n < 1 || n > mod_data::node_a.ubound()) return false;
    const node& nd = mod_data::node_a(n);
    return node_kind::is_inline(nd.node_type) && nd.type_pt >= 1 &&
           nd.type_pt <= mod_data::i_weir_i_a.ubound();
}

// What the inline-structure code takes from the network: section properties, the flow of a
// family of rating curves and the share of a storage area's water that connection ibc may draw.
iw_un_env network_env(const step_clock& clock, int32_t iteration, int32_t ibc) {
    iw_un_env env;
    env.clock = &clock;
    env.csarea = [](float z, int32_t ics) {
        const csarea_values v = csarea(z, ics);
        return iw_section_area{v.area, v.topwidth, v.alpha};
    };
    env.frc_flow = [iteration](int32_t ibc, float hw, float tw) {
        const rc_flow f = rchy_q1d(ibc, iteration, hw, tw);
        return opening_flow{f.q, f.dq_dzh, f.dq_dzt};
    };
    env.store_water = [ibc](int32_t s, float q, float z_floor) { return store_water_share(s, ibc, q, z_floor); };
    env.critical = [](int32_t ics, float q, float z_from) {
        const critical_stage_result c = critical_stage_above(mod_data::cvar_xs_a(ics), ics, q, z_from);
        return iw_critical_stage{c.is_found, c.z, c.dz_dq};
    };
    return env;
}

}  // namespace

qspway_result qspway(bool /*is_wsel_known*/, bool is_flow_pos, int32_t iteration, float time, float zh, float qh,
                     int32_t kh, float zt, float qt, int32_t kt, int32_t ibc, const step_clock& clock) {
    const stab_factor_values stab = stab_factors(ibc);
    const ibc_con_rec& con = varo_ibc::ibc_con(ibc);
    // The plan's consistency check refuses these before the run; a connection computed by
    // the structure hydraulics needs the inline-structure record of its node.
    if (!is_inline_record(con))
        mod_writ::error_stop({"The structure of the connection " + connection_name(con) +
                                  " has no inline-structure record (node " + std::to_string(con.node_num) + ").",
                              "The computation cannot continue."});
    wi_un_args a;
    a.ns = con.node_num;
    a.ibc = ibc;
    a.is_flow_pos = is_flow_pos;
    a.time = time;
    a.dt_sec = clock.dt_sec;
    a.iter = iteration;
    a.z_hw = zh;
    a.q_hw = qh;
    a.ics_hw = kh;
    a.z_tw = zt;
    a.q_tw = qt;
    a.ics_tw = kt;
    const wi_un_result u = wi_un(mod_tepo::job_c, a, network_env(clock, iteration, ibc));
    qspway_result r;
    r.gate_opening = u.gate_open;
    r.q = u.q;
    r.q_gate = u.q_gate;
    r.dq_dzh = u.dq_dzh * stab.dsfstab;
    r.dq_dzt = u.dq_dzt * stab.dsfstab;
    r.submergence = 0.0f;
    r.is_use_wsel = u.is_use_wsel;
    r.wsel_k = u.wsel_k;
    r.dwsel_dq = u.dwsel_dq;
    r.is_critical = u.is_critical;
    return r;
}

void saspway(const rows_context& cx, int32_t ibc, int32_t iteration, float time) {
    const ibc_con_rec& con = varo_ibc::ibc_con(ibc);
    const int32_t s1 = std::abs(con.elem_up), s2 = std::abs(con.elem_dn);
    const float z1 = zs(cx, s1), z2 = zs(cx, s2);
    const bool is_pos = z1 > z2;
    const float zh = is_pos ? z1 : z2, zt = is_pos ? z2 : z1;
    const qspway_result w = qspway(true, is_pos, iteration, time, zh, 0.0f, 0, zt, 0.0f, 0, ibc, cx.clock);
    float reported = w.q;
    if (is_pos) {
        sacon(cx, s1, s2, w.q, w.dq_dzh, w.dq_dzt);
    } else {
        sacon(cx, s1, s2, w.q, -w.dq_dzt, -w.dq_dzh);
        reported = -w.q;
    }
    if (iteration == 0)
        connection_at_timen(ibc, con.con_id, code_of(con), -s1, z1, -s2, z2, reported, 0.0f, w.gate_opening);
}

void spway(const rows_context& cx, int32_t ibc, int32_t iteration, float time) {
    const ibc_con_rec& con = varo_ibc::ibc_con(ibc);
    const float th = cx.theta;
    const float g2 = 2.0f * mod_data::gravity;
    const int32_t i = con.elem_up;
    const int32_t k = con.ics_up;
    const int32_t r = cx.irowz(i);
    const float q1 = cx.qe(i), z1 = cx.ze(i), q2 = cx.qe(i + 1), z2 = cx.ze(i + 1);
    const float a1 = csarea(z1, k).area, a2 = csarea(z2, k + 1).area;
    const float h1 = a1 > 0.0f ? (q1 / a1) * (q1 / a1) / g2 : 0.0f;
    const float h2 = a2 > 0.0f ? (q2 / a2) * (q2 / a2) / g2 : 0.0f;
    const bool is_pos = z1 + h1 > z2 + h2;
    const qspway_result w = is_pos ? qspway(true, true, iteration, time, z1, q1, k, z2, q2, k + 1, ibc, cx.clock)
                                   : qspway(true, false, iteration, time, z2, q2, k + 1, z1, q1, k, ibc, cx.clock);
    float reported = w.q;
    const bool is_wi_use_wsel = mod_un_custom::custom(custom_slot::wi_use_wsel);
    if (is_wi_use_wsel || w.is_use_wsel) {
        const float zk = is_wi_use_wsel ? (is_pos ? z1 : z2) : w.wsel_k;
        // A known stage that moves with the headwater section's flow (its critical stage)
        // carries that change in the row.
        float s = is_wi_use_wsel ? 0.0f : w.dwsel_dq;
        float zr = zk, weight = 1.0f;
        if (!is_wi_use_wsel && w.is_critical && is_pos) {
            // The headwater section held at its critical stage: where that stage leaps with the
            // flow over a compound section (the least energy moving from the channel to the
            // floodplain) and the leap lies between the section's stage and the critical stage
            // of its flow, the row takes the flow's condition Q = M(z), M the largest critical
            // flow of the stages up to z, which is continuous; the stage of the flow would send
            // the iterations from one side of the leap to the other.
            // Once an iteration of the step has taken the flow's condition, the later ones keep
            // it wherever the section's critical flow dips below the stage: the critical stage
            // of the flow (the least energy, with the section's velocity coefficient) and the
            // stage of M (without it) lie a few hundredths to tenths apart over a floodplain,
            // and a row that turned from one to the other as the flow crossed the leap would
            // swing the iterations between them.
            if (static_cast<std::size_t>(ibc) >= critical_flow_form_held.size())
                critical_flow_form_held.resize(static_cast<std::size_t>(ibc) + 1, 0);
            uint8_t& is_held = critical_flow_form_held[static_cast<std::size_t>(ibc)];
            if (iteration == 0) is_held = 0;
            critical_stage_result zc;
            zc.is_found = true;
            zc.z = zk;
            zc.dz_dq = s;
            const cvar_xs& t = cx.sections(k);
            const auto is_same = [](const critical_stage_result& a, const critical_stage_result& b) {
                return a.z == b.z && a.dz_dq == b.dz_dq && a.stage_weight == b.stage_weight;
            };
            critical_stage_result c = critical_condition(t, k, q1, z1, zc);
            bool is_flow_form = !is_same(c, zc);
            if (!is_flow_form && is_held) {
                // the condition over the whole of the section below the stage
                critical_stage_result low = zc;
                low.z = t.z_min;
                const critical_stage_result m = critical_condition(t, k, q1, z1, low);
                if (!is_same(m, low)) {
                    c = m;
                    is_flow_form = true;
                }
            }
            if (is_flow_form) is_held = 1;
            zr = c.z;
            s = c.dz_dq;
            weight = c.stage_weight;
        }
        exact_continuity(i);
        skympt(r + 1, -th * s, th * weight, 0.0f, 0.0f);
        cx.b(r + 1) = th * (zr - z1);
    } else {
        skycpt(r, -th, 0.0f, th, 0.0f);
        cx.b(r) = q1 - q2;
        // The derivatives are oriented from headwater to tailwater.
        if (is_pos) {
            skympt(r + 1, th, -th * w.dq_dzh, 0.0f, -th * w.dq_dzt);
        } else {
            skympt(r + 1, 0.0f, th * w.dq_dzt, th, th * w.dq_dzh);
            reported = -w.q;
        }
        cx.b(r + 1) = w.q - q1;
    }
    if (iteration == 0) connection_at_timen(ibc, con.con_id, code_of(con), i, z1, i + 1, z2, reported, 0.0f, w.gate_opening);
}

void sa_direct_con(const rows_context& cx, int32_t ibc) {
    const ibc_con_rec& con = varo_ibc::ibc_con(ibc);
    const int32_t i = con.elem_up;
    const int32_t s = std::abs(con.elem_dn);
    const float u = con.ratio;
    const float zbot = mod_storage::z0sa(s);
    const float zr = 0.5f * (cx.z(i) + cx.z(i + 1));
    const float zsa0 = mod_storage::zsa(s);
    if (zr <= zbot && zsa0 <= zbot) return;
    const int32_t rs = store_row(s);
    const float qin = cx.b(rs);
    float as = 0.0f;
    savol(s, zsa0, as);
    const float dt = cx.clock.dt_sec;
    const float qr = u * ((std::max(zr, zbot) - zsa0) * as / dt - qin);
    const float dd = u * cx.theta * as / dt;
    const int32_t r = cx.irowz(i);
    const float dx = mod_ccomp::dxequiv(i);
    cx.b(r) -= qr / dx;
    skyadd(0.5f * dd / dx, r, r);
    skyadd(0.5f * dd / dx, r, r + 2);
    cx.b(rs) = qin + qr;
    skyadd(-0.5f * dd, rs, r);
    skyadd(-0.5f * dd, rs, r + 2);
}

float subratio(float hw, float tw, float crest) {
    if (crest >= hw || crest >= tw) return 0.0f;
    return (tw - crest) / (hw - crest);
}

}  // namespace wep

namespace wep {
// The module variables of this file go back to their initial values on a state reset.
WEP_KEEP_INITIAL(critical_flow_form_held);
}  // namespace wep
