// Pump stations in the steady profile. See steady_pump.h.
#include "steady/steady_pump.h"

#include <algorithm>
#include <cmath>

#include "core/markers.h"
#include "hydraulics/pump_stations.h"
#include "hydraulics/steady_output.h"
#include "steady/steady_split.h"
#include "state/mod_data.h"
#include "state/node.h"
#include "state/pump_storage.h"
#include "state/result_generations.h"
#include "state/topology.h"

namespace wep {

namespace {

// Water surface of profile record k of the current profile (undefined outside the table).
float profile_wsel(int32_t k) {
    if (k < 1 || k > mod_data::wsprof.ubound()) return undefined;
    return mod_data::wsprof(k).wsel;
}

// Stage at a node end: its own record, or weighted with the second record below weight 1.
float node_end_stage(int32_t rec, float w, int32_t rec2) {
    const float z1 = profile_wsel(rec);
    if (w < 1.0f && rec2 > 0) return w * z1 + (1.0f - w) * profile_wsel(rec2);
    return z1;
}

bool storage_ok(int32_t s) { return s >= 1 && s <= mod_data::store_a.ubound(); }

// Stage of a storage-area end; a 2D flow area gives its cell's water surface.
float storage_end_stage(pump_i& p, int32_t s, bool is_in, bool is_out) {
    if (!storage_ok(s)) return undefined;
    const store& st = mod_data::store_a(s);
    if (st.is_q2d) return pump_q2d_wsel(p, is_in, is_out, false);
    return st.wsel;
}

void book_slot(int32_t s, int32_t slot, float q) {
    if (!storage_ok(s)) return;
    store& st = mod_data::store_a(s);
    if (slot >= 1 && slot <= st.con_q_a.ubound()) st.con_q_a(slot) = q;
}

}  // namespace

bool pump(job_c& jc, bool is_last) {
    mod_pump::is_pump_finished = true;
    const int32_t n = std::min<int32_t>(
        mod_pump::num_pump, static_cast<int32_t>(std::min(mod_data::pump_i_a.size(), mod_pump::pump_c_a.size())));
    for (int32_t k = 1; k <= n; ++k) {
        pump_o o;
        pump_i p;  // the station as the current profile gives it: first guess, pumps on
        md_pump_i(k, p);
        pump_q_all(jc, p, mod_pump::pump_c_a(k), o, is_last, mod_pump::is_pump_finished);
    }
    return mod_pump::is_pump_finished;
}

void pump_q_all(job_c& jc, pump_i& p, pump_c& c, pump_o& o, bool is_last, bool& finished) {
    // 1. The flow of the previous pass.
    c.q_prev = c.q;
    // 2-4. Inlet, outlet and trigger stages from the current profile.
    const float zin = p.is_sa_in ? storage_end_stage(p, p.use_in, true, false) : node_end_stage(p.use_in, p.w_in, p.nxs2_in);
    float zout = p.wsel_out_min;
    if (p.loc_out > 0) {
        zout = p.is_sa_out ? storage_end_stage(p, p.use_out, false, true) : node_end_stage(p.use_out, p.w_out, p.nxs2_out);
    }
    if (p.wsel_out_min < 1.0e38f) zout = std::max(zout, p.wsel_out_min);
    float ztrig = 0.0f;
    if (p.is_sa_trig) {
        ztrig = storage_ok(p.use_trig) ? mod_data::store_a(p.use_trig).wsel : undefined;
    } else {
        ztrig = node_end_stage(p.use_trig, p.w_trig, p.nxs2_trig);
    }
    // 5-6.
    float ztw = 0.0f;
    pump_q_t(jc, 0, zin, zout, ztrig, ztw, p, c, o);
    c.q_rule = c.q;
    // 7. Convergence control.
    flag_set flags;  // the station's flags: warning 101 when not settled on the last pass
    if (p.is_q_first_prof) {
        bool is_warn = false;
        pump_q_con(p, c, is_last, mod_split::iter, finished, is_warn);
        if (is_warn) flags.set_warn(101);
    }
    // 8. Storage-area connections of the stations' ends.
    if (p.is_sa_in) book_slot(p.use_in, p.ncon_in, -c.q);
    if (p.loc_out > 0 && p.is_sa_out) book_slot(p.use_out, p.ncon_out, c.q);
    // 9. Results.
    o.q = c.q;
    if (p.node_no >= 1 && p.node_no <= mod_data::node_a.ubound()) {
        node pn;
        md_node(p.node_no, pn);
        pump_output(jc, pn, o, flags);
    }
    const int32_t nd = p.node_no;
    const int32_t ib = nd >= 1 && nd <= mod_ibc::node2ibc.ubound() ? mod_ibc::node2ibc(nd) : 0;
    if (ib >= 1 && ib <= mod_qvx_best::ibc_qvx_a.ubound() && p.np >= 1 && p.np <= mod_qvx_best::pump_qvx_a.ubound())
        pump_qvx_pack(jc, mod_qvx_best::ibc_qvx_a(ib), mod_qvx_best::pump_qvx_a(p.np), p, c, o, ztrig);
}

void pump_q_con(const pump_i& p, pump_c& c, bool is_last, int32_t trial, bool& finished, bool& is_warn) {
    float& q = c.q;
    const float qp = c.q_prev;
    float& lo = c.q_lo;
    float& hi = c.q_hi;
    // 1. Settled within the relative tolerance?
    if (std::fabs(q - qp) > std::fabs(q * p.q_tol_ratio)) {
        finished = false;
        if (is_last) is_warn = true;
    }
    // 2. Rising and falling counts and the bracket.
    const float q0 = q;
    if (q > qp) {
        c.n_fall = 0;
        if (q > lo) ++c.n_rise;
        hi = std::max(hi, qp);
        lo = std::min(lo, q);
    } else {
        c.n_rise = 0;
        if (hi > q) ++c.n_fall;
        lo = std::min(lo, qp);
        hi = std::max(hi, q);
    }
    // 3-4. Target, with damping after repeated moves in one direction.
    float target = 0.0f;
    if (c.n_rise <= 1 && c.n_fall <= 1) {
        target = 0.5f * (lo + hi);
    } else {
        if (trial <= 5 || trial % 3 != 0) q = 0.3f * qp + 0.7f * q0;
        if (c.n_rise >= 4) lo = 0.5f * (q0 + lo);
        if (c.n_fall >= 4) hi = 0.5f * (q0 + hi);
        target = c.n_rise >= 3 ? lo : 0.5f * (lo + hi);
        if (c.n_fall >= 3) target = hi;
    }
    // 5.
    if (q > lo || hi > q) q = target;
}


}  // namespace wep
