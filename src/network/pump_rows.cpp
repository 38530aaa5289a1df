// Fraction-diversion and pump-station rows. See pump_rows.h.
#include "network/pump_rows.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/markers.h"
#include "core/text.h"
#include "hydraulics/pump_stations.h"
#include "network/network_rows_context.h"
#include "network/skyline.h"
#include "network/storage_area.h"
#include "services/mod_writ.h"
#include "state/mod_data.h"
#include "state/network_unknowns.h"
#include "state/node.h"
#include "state/pump_storage.h"
#include "state/reach_records.h"
#include "state/result_generations.h"
#include "state/shared_blocks.h"
#include "state/step_clock.h"
#include "state/topology.h"
#include "state/unsteady_arrays.h"
#include "state/unsteady_series.h"

namespace wep {

namespace {

float zsa_theta(const rows_context& cx, int32_t s) { return mod_storage::zsa(s) + cx.theta * mod_storage::dzsa(s); }

// Cross section of a node record, checked against the unknowns.
int32_t section_of(const rows_context& cx, int32_t node_rec) {
    const int32_t i = node_rec >= 1 && node_rec <= mod_tepo::node2ics.ubound() ? mod_tepo::node2ics(node_rec) : 0;
    if (i < 1 || i > cx.z.ubound()) {
        mod_writ::error_stop(std::vector<std::string>{
            "A pump station end at node " + std::to_string(node_rec) + " has no cross section in the network.",
            "The computation cannot continue."});
    }
    return i;
}

// Stage at a node location: weight w on section i, the rest on the next section.
float node_stage(const rows_context& cx, int32_t node_rec, float w) {
    const int32_t i = section_of(cx, node_rec);
    if (w >= 1.0f || i + 1 > cx.z.ubound()) return cx.ze(i);
    return w * cx.ze(i) + (1.0f - w) * cx.ze(i + 1);
}

bool storage_ok(int32_t s) { return s >= 1 && s <= mod_storage::nsa && s <= mod_data::store_a.ubound(); }

// Segment length starting at section i, guarded against a segment that was not assembled.
float seg_length(int32_t i) {
    const float dx = i <= mod_ccomp::dxequiv.ubound() ? mod_ccomp::dxequiv(i) : 0.0f;
    if (!(dx > 0.0f)) {
        mod_writ::error_stop(std::vector<std::string>{
            "The flow of a pump station or diversion enters cross section " + std::to_string(i) +
                ", which starts no reach segment.",
            "The computation cannot continue."});
    }
    return dx;
}

// Explicit flow into (sign +1) or out of (sign -1) section i.
void node_flow(const rows_context& cx, int32_t i, float q) {
    cx.b(cx.irowz(i)) += q / seg_length(i);
    if (i <= mod_un_data::q_lat_ics_a.ubound()) mod_un_data::q_lat_ics_a(i) += q;
}

void storage_flow(const rows_context& cx, int32_t s, float q) {
    const int32_t r = mod_ccomp::irowzsa(s);
    if (r >= 1) cx.b(r) += q;
}

}  // namespace

void old_river_div(const rows_context& cx, int32_t ibc) {
    const ibc_con_rec& con = varo_ibc::ibc_con(ibc);
    const int32_t m = con.elem_up;   // main stem
    const int32_t t = con.elem_aux;  // tributary
    const int32_t o = con.elem_dn;   // outlet
    for (int32_t p : {m, t, o}) {
        if (p < 1 || p > cx.q.ubound() || p > cx.irowz.ubound()) {
            mod_writ::error_stop(std::vector<std::string>{
                "The flow diversion of interior boundary " + std::to_string(ibc) + " names point " +
                    std::to_string(p) + ", which the network does not hold.",
                "The computation cannot continue."});
        }
    }
    const float f = con.ratio;
    const float th = cx.theta;
    // Share of the combined flow the outlet must carry, less what the tributary brings.
    const float s = f * (cx.q(m) + cx.q(t));
    if (!(s > cx.q(t))) return;
    const float qd = s - cx.q(t);
    const float dqm = th * f;
    const float dqt = -th * (1.0f - f);
    const float dxm = seg_length(m);
    const int32_t r = cx.irowz(m);
    cx.b(r) -= qd / dxm;
    skyadd(dqm / dxm, r, cx.irowz(m) - 1);
    skyadd(dqt / dxm, r, cx.irowz(t) - 1);
    const float dxo = seg_length(o);
    const int32_t ro = cx.irowz(o);
    cx.b(ro) += qd / dxo;
    skyadd(-dqm / dxo, ro, cx.irowz(m) - 1);
    skyadd(-dqt / dxo, ro, cx.irowz(t) - 1);
}

void pumpdiv(const rows_context& cx, int32_t ibc, int32_t iteration) {
    const ibc_con_rec& con = varo_ibc::ibc_con(ibc);
    const int32_t k = con.struct_pt;
    if (k < 1 || k > mod_data::pump_i_a.ubound() || k > mod_pump::pump_c_a.ubound()) {
        mod_writ::error_stop(std::vector<std::string>{
            "Interior boundary " + std::to_string(ibc) + " names pump station " + std::to_string(k) +
                ", which the plan does not hold.",
            "The computation cannot continue."});
    }
    pumpdiv2(cx, ibc, iteration, mod_data::pump_i_a(k), mod_pump::pump_c_a(k));
}

void pumpdiv2(const rows_context& cx, int32_t ibc, int32_t iteration, pump_i& p, pump_c& c) {
    // 1. Inlet stage, its dry test and lower limit.
    float zin = 0.0f;
    float z_low = -undefined;
    bool is_dry = false;
    if (p.is_sa_in) {
        if (!storage_ok(p.use_in)) {
            mod_writ::error_stop(std::vector<std::string>{
                "The inlet of pump station " + rtrim(p.name) + " names a storage area the plan does not hold.",
                "The computation cannot continue."});
        }
        const store& st = mod_data::store_a(p.use_in);
        if (st.is_q2d) {
            // a 2D cell: dry when its lowest elevation is not below its water surface
            float cell_min = 0.0f;
            zin = pump_q2d_wsel(p, true, false, false, &cell_min);
            z_low = cell_min;
            is_dry = cell_min >= zin;
        } else {
            zin = zsa_theta(cx, p.use_in);
            z_low = st.el_min;
            is_dry = st.el_min >= mod_storage::zsa(p.use_in);
        }
    } else {
        zin = node_stage(cx, p.loc_in, p.w_in);
    }
    // 2. Outlet stage.
    float zout = p.wsel_out_min;
    if (p.loc_out > 0) {
        if (p.is_sa_out) {
            if (storage_ok(p.use_out) && mod_data::store_a(p.use_out).is_q2d) {
                zout = pump_q2d_wsel(p, false, true, false);
            } else if (storage_ok(p.use_out)) {
                zout = zsa_theta(cx, p.use_out);
            }
        } else {
            zout = node_stage(cx, p.loc_out, p.w_out);
        }
        if (p.wsel_out_min < 1.0e38f) zout = std::max(zout, p.wsel_out_min);
    }
    // 3. Trigger stage.
    float ztrig = zin;
    if (p.is_sa_trig) {
        // A 2D area's storage stage never moves: a trigger there reads the cell of the end
        // that lies in the same area (the station names one cell for its ends).
        if (!storage_ok(p.use_trig)) {
        } else if (p.end_trig.is_q2d) {
            ztrig = pump_q2d_wsel(p, false, false, true);
        } else if (mod_data::store_a(p.use_trig).is_q2d && p.is_sa_in && p.use_in == p.use_trig && p.end_in.is_q2d) {
            ztrig = zin;
        } else if (mod_data::store_a(p.use_trig).is_q2d && p.loc_out > 0 && p.is_sa_out && p.use_out == p.use_trig &&
                   p.end_out.is_q2d) {
            ztrig = pump_q2d_wsel(p, false, true, false);
        } else {
            ztrig = zsa_theta(cx, p.use_trig);
        }
    } else {
        ztrig = node_stage(cx, p.loc_trig, p.w_trig);
    }
    // 4. Station flow.
    pump_o o;
    float ztw = 0.0f;
    pump_q_t(mod_tepo::job_c, iteration, zin, zout, ztrig, ztw, p, c, o);
    if (is_dry) {
        o.q = 0.0f;
        c.q = 0.0f;
    }
    // A storage area gives the station no more than its share of the water it held above its
    // lowest elevation at the step's start (with the structures drawing from it too); the
    // station's flow has no derivatives, so the held flow passes that volume over the step.
    const float dt = cx.clock.dt_sec;
    if (p.is_sa_in && !mod_data::store_a(p.use_in).is_q2d && !mod_data::is_q1d && dt > 0.0f) {
        const float q_max = store_water_share(p.use_in, ibc, o.q) / dt;
        if (o.q > q_max) {
            const float r = q_max / o.q;
            for (int32_t g = 1; g <= o.num_grp && g <= pump_groups_max; ++g) o.grp(g).q *= r;
            o.q *= r;
            c.q *= r;
        }
    }
    o.wsel_in = std::max(o.wsel_in, z_low);
    const float qp = o.q;
    // 5. Right-hand sides only: the pump flow carries no derivative terms.
    // A 2D area takes the station's flow into its cells itself (the 2D step reads the flow).
    if (p.is_sa_in) {
        if (!mod_data::store_a(p.use_in).is_q2d) storage_flow(cx, p.use_in, -qp);
    } else {
        node_flow(cx, section_of(cx, p.loc_in), -qp);
    }
    if (p.loc_out > 0) {
        if (p.is_sa_out) {
            if (storage_ok(p.use_out) && !mod_data::store_a(p.use_out).is_q2d) storage_flow(cx, p.use_out, qp);
        } else {
            node_flow(cx, section_of(cx, p.loc_out), qp);
        }
    }
    // 6. Result records.
    if (ibc >= 1 && ibc <= mod_qvx_best::ibc_qvx_a.ubound() && p.np >= 1 && p.np <= mod_qvx_best::pump_qvx_a.ubound())
        pump_qvx_pack(mod_tepo::job_c, mod_qvx_best::ibc_qvx_a(ibc), mod_qvx_best::pump_qvx_a(p.np), p, c, o, ztrig);
}

void old_river_converge(old_river_rec& rec, int32_t /*iteration*/) {
    if (!rec.is_active) return;
    auto flow = [](int32_t node_rec) {
        const int32_t i = node_rec >= 1 && node_rec <= mod_tepo::node2ics.ubound() ? mod_tepo::node2ics(node_rec) : 0;
        if (i < 1 || i > mod_ccomp::q.ubound()) return 0.0f;
        return mod_ccomp::q(i) + mod_ccomp::dq(i);
    };
    const float q_main_up = flow(rec.node_div_us);
    const float q_main_dn = flow(rec.node_div_ds);
    const float q_div_up = flow(rec.node_out_us);
    const float q_div_dn = flow(rec.node_out_ds);
    const float qa = q_main_up - q_main_dn;
    const float total = q_main_dn + q_div_dn;
    rec.q_div_act = qa;
    rec.q_div_desired = rec.frac * total - q_div_up;
    if (total != 0.0f && qa < 0.01f * total && q_div_dn / total > rec.frac) mod_un_data::did_old_river_converge = true;
}

}  // namespace wep
