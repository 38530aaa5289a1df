// Hydraulic structures inside one 2D flow area; see q2d_lateral_inside.h.
#include "coupling/q2d_lateral_inside.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/fortran_format.h"
#include "core/markers.h"
#include "core/state_reset.h"
#include "coupling/q2d_internal.h"
#include "coupling/q2d_lw_face_bath.h"
#include "coupling/q2d_remote.h"
#include "coupling/q2d_step_beg.h"
#include "services/mod_writ.h"
#include "services/sim_time_text.h"
#include "services/store_wrappers.h"
#include "services/table_search.h"
#include "state/fv_settings.h"
#include "state/gates_breaches.h"
#include "state/mod_data.h"
#include "state/mod_time.h"
#include "state/result_generations.h"
#include "state/run_options.h"
#include "state/step_clock.h"
#include "state/struc_links.h"
#include "state/unsteady_arrays.h"
#include "structures/breach_lateral.h"
#include "structures/lateral_unsteady.h"

namespace wep {

using solverregion2d::SolverRegion2D;
namespace hs = hydraulicsetup;

namespace {

bool is_undefined(float v) { return std::isnan(v) || v > 1.0e38f; }

// The position of a cell in the value list of its boundary kind (0: none).
int32_t list_pos(const hs::HydraulicSetup& s, int32_t cell) {
    return cell >= 1 && cell <= s.cell_pos.ubound() ? s.cell_pos(cell) : 0;
}

void list_add(const hs::ValueView& v, int32_t pos, double dv) {
    if (pos >= 1 && pos <= v.size()) v(pos) += dv;
}

// The remote-end records of structure n (its plan links), or null.
l_w_i* links_of(int32_t n) { return n >= 1 && n <= mod_lw::l_w_i_a.ubound() ? &mod_lw::l_w_i_a(n) : nullptr; }

lw_conn* conn_of(Array1<lw_group>& groups, int32_t g, int32_t e) {
    if (g < 1 || g > groups.ubound()) return nullptr;
    lw_group& grp = groups(g);
    return e >= 1 && e <= grp.barrel_a.ubound() ? &grp.barrel_a(e) : nullptr;
}

// Every remote-end record of the structure's elements with remote ends, in the order culvert
// barrels, gate openings, outlet of the flow series (with_ts), outlet rating curve:
// f(record, group, element, is_rating_curve).
template <class F>
void each_remote(const l_weir_i& rec, lw_un_rec& u, bool with_ts, F f) {
    l_w_i* lk = links_of(rec.nlw);
    if (!lk) return;
    for (std::size_t g = 0; g < u.comp.clv.size(); ++g) {
        if (!u.comp.clv[g].is_cell_group) continue;
        const int32_t gn = static_cast<int32_t>(g + 1);
        const int32_t nb = gn <= 10 ? std::clamp(rec.clvrt(gn).num_barrel, 0, 25) : 0;
        for (int32_t b = 1; b <= nb; ++b)
            if (lw_conn* c = conn_of(lk->c_group_a, gn, b)) f(*c);
    }
    for (std::size_t g = 0; g < u.gates.size(); ++g) {
        if (!u.gates[g].is_cell_group) continue;
        const int32_t gn = static_cast<int32_t>(g + 1);
        const int32_t no = gn <= gate_groups_max ? std::clamp(rec.gate(gn).num_sta, 0, 25) : 0;
        for (int32_t j = 1; j <= no; ++j)
            if (lw_conn* c = conn_of(lk->g_group_a, gn, j)) f(*c);
    }
    if (with_ts && u.comp.ts.is_group)
        if (lw_conn* c = conn_of(lk->ts_group_a, 1, 1)) f(*c);
    if (u.comp.rc.is_group)
        if (lw_conn* c = conn_of(lk->rc_group_a, 1, 1)) f(*c);
}

// The cell flows of one end (entries 1 .. n_pt - 1) into its previous copy.
void copy_end(Array1<float>& prev, const Array1<float>& cur, int32_t n_pt) {
    const int32_t m = n_pt - 1;
    if (m < 1 || cur.ubound() < m) return;
    if (prev.ubound() < m) prev.allocate(m);
    for (int32_t i = 1; i <= m; ++i) prev(i) = cur(i);
}

void relax_end(Array1<float>& cur, const Array1<float>& prev, int32_t n_pt, float ratio, float ratio_pr) {
    const int32_t m = n_pt - 1;
    if (m < 1 || cur.ubound() < m || prev.ubound() < m) return;
    for (int32_t i = 1; i <= m; ++i) cur(i) = ratio * prev(i) + ratio_pr * cur(i);
}

void relax_vec(std::vector<float>& cur, const std::vector<float>& prev, float ratio, float ratio_pr) {
    for (std::size_t i = 0; i < cur.size() && i < prev.size(); ++i) cur[i] = ratio * prev[i] + ratio_pr * cur[i];
}

float sum_of(const std::vector<float>& v, std::size_t n) {
    float s = 0.0f;
    for (std::size_t i = 0; i < n && i < v.size(); ++i) s += v[i];
    return s;
}

}  // namespace

// ---------------------------------------------------------------------------
// Previous values and relaxation

void q2d_compute1d_hyd_lat_prev(q2d_hyd_lat& h, const l_weir_i& rec, lw_un_rec& u) {
    const lw_calc& c = u.st.c;
    h.q_seg_hw_prev = c.hw_cell_q;
    h.q_seg_tw_prev = c.tw_cell_q;
    if (!u.is_2d_domain) {
        h.is_vel_crest_prev = !u.st.vel_crest.empty();
        if (h.is_vel_crest_prev) h.vel_crest_prev = u.st.vel_crest;
        else h.vel_crest_prev.clear();
    }
    each_remote(rec, u, true, [](lw_conn& e) {
        copy_end(e.q_us_prev, e.q_us, e.num_pt_us);
        copy_end(e.q_ds_prev, e.q_ds, e.num_pt_ds);
    });
}

void q2d_compute1d_hyd_lat_ratio(const q2d_hyd_lat& h, const l_weir_i& rec, lw_un_rec& u, float q_remote_prev,
                                 float q_lrc_prev, float /*q_ts_prev*/, float ratio) {
    const float ratio_pr = 1.0f - ratio;
    lw_calc& c = u.st.c;
    relax_vec(c.hw_cell_q, h.q_seg_hw_prev, ratio, ratio_pr);
    if (!u.is_2d_domain) relax_vec(u.st.vel_crest, h.vel_crest_prev, ratio, ratio_pr);
    c.q_remote_us = ratio * q_remote_prev + ratio_pr * c.q_remote_us;
    c.q_lrc_total = ratio * q_lrc_prev + ratio_pr * c.q_lrc_total;
    relax_vec(c.tw_cell_q, h.q_seg_tw_prev, ratio, ratio_pr);
    // The cell flows of the remote ends: culvert barrels, gate openings and the outlet rating
    // curve (the flow series' are not relaxed).
    each_remote(rec, u, false, [&](lw_conn& e) {
        relax_end(e.q_us, e.q_us_prev, e.num_pt_us, ratio, ratio_pr);
        relax_end(e.q_ds, e.q_ds_prev, e.num_pt_ds, ratio, ratio_pr);
    });
}

void q2d_compute1d_hyd_lat_ratio_qvx(float& val_best, float val_prev, float ratio_pr, float ratio, bool is_inter_zero) {
    if (is_inter_zero) {
        if (is_undefined(val_best)) val_best = 0.0f;
        if (is_undefined(val_prev)) val_prev = 0.0f;
    }
    const bool best_ok = !is_undefined(val_best), prev_ok = !is_undefined(val_prev);
    if (best_ok && prev_ok) {
        val_best = ratio_pr * val_best + ratio * val_prev;
    } else if (!prev_ok) {
        // unchanged
    } else {
        val_best = val_prev;
    }
}

// ---------------------------------------------------------------------------
// Water surfaces along both sides

void q2d_lat_wsel_sub_inside(const gridbathstate::GridBathState& fs, const Array1<double>& ws, const Array1<double>& zb,
                             const Array1<double>& vn, bool is_output, const q2d_hyd_lat& h, const l_weir_i& rec,
                             lw_un_rec& u, q2d_area_state* st) {
    lw_calc& c = u.st.c;
    const std::size_t nseg = std::min(h.cell_hw.size(), h.cell_tw.size());
    const std::size_t n = nseg + 1;  // points of each side
    if (nseg == 0 || c.hw_xs_head.size() < n || c.tw_xs_head.size() < n || c.ws_cell_hw.size() < nseg ||
        c.ws_cell_tw.size() < nseg || c.is_hw_bad.size() < nseg || c.is_tw_bad.size() < nseg)
        return;
    auto wsel = [&](int32_t cell) { return cell >= 1 && cell <= ws.ubound() ? static_cast<float>(ws(cell)) : undefined; };
    auto dry = [&](int32_t cell) {
        return !(cell >= 1 && cell <= ws.ubound() && cell <= zb.ubound()) || zb(cell) >= ws(cell);
    };
    const bool is_2d = u.is_2d_domain;
    auto store_hw = [&](std::size_t v, float w) {
        c.hw_xs_head[v] = w;
        if (v < c.hw_xs_ws.size()) c.hw_xs_ws[v] = w;
        if (v < u.st.hw_eg.size()) u.st.hw_eg[v] = w;
    };
    auto store_tw = [&](std::size_t v, float w) {
        c.tw_xs_head[v] = w;
        if (v < c.tw_xs_ws.size()) c.tw_xs_ws[v] = w;
    };
    // 1. Output mode, crest on the structure's equations: the crest faces' flows, and the first
    // face's velocity.
    const std::vector<float>& vel_crest = u.st.vel_crest;
    auto face_of = [&](std::size_t i) { return i < h.face_crest.size() ? h.face_crest[i] : 0; };
    auto orien_of = [&](std::size_t i) { return static_cast<float>(i < h.orien_crest.size() ? h.orien_crest[i] : 1); };
    auto in_faces = [](const Array1<float>& a, int32_t f) { return f >= 1 && f <= a.ubound(); };
    if (is_output && !is_2d && st) {
        if (st->face_flow_a.allocated())
            for (std::size_t i = 0; i < nseg; ++i) {
                const int32_t f = face_of(i);
                if (in_faces(st->face_flow_a, f) && i < c.hw_cell_q.size()) st->face_flow_a(f) = orien_of(i) * c.hw_cell_q[i];
            }
        const int32_t f1 = face_of(0);
        if (in_faces(st->face_vel_a, f1) && !vel_crest.empty()) st->face_vel_a(f1) = orien_of(0) * vel_crest[0];
    }
    // 2-3. The end points and the first and last segments of both sides.
    for (int side = 0; side < 2; ++side) {
        const std::vector<int32_t>& cells = side == 0 ? h.cell_hw : h.cell_tw;
        std::vector<float>& ws_seg = side == 0 ? c.ws_cell_hw : c.ws_cell_tw;
        lw_flags& is_dry = side == 0 ? c.is_hw_bad : c.is_tw_bad;
        const float w1 = wsel(cells[0]), wn = wsel(cells[nseg - 1]);
        is_dry[0] = dry(cells[0]);
        ws_seg[0] = w1;
        is_dry[nseg - 1] = dry(cells[nseg - 1]);
        ws_seg[nseg - 1] = wn;
        if (side == 0) {
            store_hw(0, w1);
            store_hw(n - 1, wn);
        } else {
            store_tw(0, w1);
            store_tw(n - 1, wn);
        }
    }
    // 4-5. The inner points, and the crest faces' outputs.
    float q_w = 0.0f, q_breach = 0.0f, area_breach = 0.0f;
    const lw_breach_window* win = lw_breach_window_of(rec);
    const bool has_win = win && win->is_on;
    const std::vector<float>& sta_fp = u.su.hw.sta;
    auto crest_face_flow = [&](std::size_t i) {
        const int32_t f = face_of(i);
        if (f < 1 || f > vn.ubound() || f > fs.facearea.ubound()) return;
        const float vel = static_cast<float>(static_cast<double>(orien_of(i)) * vn(f));
        if (!(std::fabs(vel) > 0.0f)) return;
        const float q_face = static_cast<float>(static_cast<double>(vel) * fs.facearea(f));
        if (i < c.q_sta.size()) {
            c.q_sta[i] += q_face;
            c.q_sta_hw[i] += q_face;
            c.q_sta_tw[i] -= q_face;
            c.q_weir_sta[i] += q_face;
        }
        q_w += q_face;
        if (has_win && i + 1 < sta_fp.size() && win->sta_r >= sta_fp[i] && sta_fp[i + 1] >= win->sta_l) {
            q_breach += q_face;
            area_breach = static_cast<float>(static_cast<double>(area_breach) + fs.facearea(f));
        }
    };
    for (std::size_t v = 1; v + 1 < n; ++v) {
        for (int side = 0; side < 2; ++side) {
            const std::vector<int32_t>& cells = side == 0 ? h.cell_hw : h.cell_tw;
            std::vector<float>& ws_seg = side == 0 ? c.ws_cell_hw : c.ws_cell_tw;
            lw_flags& is_dry = side == 0 ? c.is_hw_bad : c.is_tw_bad;
            const int32_t c1 = cells[v - 1], c2 = cells[v];
            const bool d1 = dry(c1), d2 = dry(c2);
            is_dry[v - 1] = d1;
            is_dry[v] = d2;
            const float w1 = wsel(c1), w2 = wsel(c2);
            ws_seg[v] = w2;
            const float w = d1 || d2 ? std::min(w1, w2) : 0.5f * (w1 + w2);
            if (side == 0) store_hw(v, w);
            else store_tw(v, w);
        }
        if (is_output && !is_2d && st) {
            const int32_t f = face_of(v);
            if (in_faces(st->face_vel_a, f) && v < vel_crest.size()) st->face_vel_a(f) = orien_of(v) * vel_crest[v];
            if (st->face_ws_a.allocated() && in_faces(st->face_ws_a, f))
                st->face_ws_a(f) = std::max(c.hw_xs_head[v], c.tw_xs_head[v]);
        }
        if (is_output && is_2d) crest_face_flow(v);
    }
    // 6. The crest faces' flow into the structure's results.
    if (is_output && is_2d) {
        crest_face_flow(0);
        const int32_t nlw = rec.nlw;
        if (nlw >= 1 && nlw <= mod_qvx_best::l_weir_qvx_best_a.ubound()) {
            l_weir_qvx& best = mod_qvx_best::l_weir_qvx_best_a(nlw);
            best.flow_total = best.flow_total + q_w;
            best.flow_weir = q_w;
            best.conn2d_weir_flow = q_w;
            for (std::size_t i = 0; i < nseg && static_cast<long>(i + 1) <= best.dyn6_a.ubound(); ++i)
                best.dyn6_a(static_cast<int32_t>(i + 1)) = i < c.q_sta_hw.size() ? c.q_sta_hw[i] : 0.0f;
            if (rec.is_breach && rec.breach.is_active && !rec.breach.is_piping) {
                best.breach_flow_area = area_breach;
                best.flow_breach = best.flow_breach + q_breach;
                if (area_breach > 0.0f) best.breach_velocity = q_breach / area_breach;
            }
        }
        // The breach driver reads what passed the opening (or the window of a simple start)
        // at its next update.
        if (has_win) {
            u.o.weir.q_brch = q_breach;
            u.o.weir.a_brch = area_breach;
        }
    }
    // 7. The station values of such a structure are its points.
    for (std::size_t v = 0; v < c.ws_sta_hw.size() && v < n; ++v) c.ws_sta_hw[v] = c.hw_xs_head[v];
    for (std::size_t v = 0; v < c.ws_sta_tw.size() && v < n; ++v) c.ws_sta_tw[v] = c.tw_xs_head[v];
}

// ---------------------------------------------------------------------------
// Remote ends

namespace {

// Visits the selected ends of every element with remote ends of structure n, in the order
// culvert barrels, gate openings (while an evaluation gave gate flow), outlet of the flow
// series, outlet rating curve, each barrel's upstream end before its downstream end:
// f(group, record, flow, is_us, is_outlet).
template <class F>
void each_remote_end(int32_t n, const lw_un_rec& u, bool is_hw, bool is_tw, F f) {
    l_w_i* lk = links_of(n);
    if (!lk || !u.remote.is_remote) return;
    const lw_calc& c = u.st.c;
    auto element = [&](Array1<lw_group>& groups, int32_t g, int32_t e, float q, bool rem_us, bool rem_ds, bool is_outlet) {
        if (g < 1 || g > groups.ubound()) return;
        lw_group& grp = groups(g);
        if (e < 1 || e > grp.barrel_a.ubound()) return;
        if (is_hw && rem_us) f(grp, grp.barrel_a(e), q, true, is_outlet);
        if (is_tw && rem_ds) f(grp, grp.barrel_a(e), q, false, is_outlet);
    };
    for (std::size_t g = 0; g < u.comp.clv.size() && g < c.clv_grp_q.size(); ++g) {
        const lw_clv_group& cg = u.comp.clv[g];
        if (!cg.is_cell_group) continue;
        for (std::size_t b = 0; b < c.clv_grp_q[g].size(); ++b)
            element(lk->c_group_a, static_cast<int32_t>(g + 1), static_cast<int32_t>(b + 1), c.clv_grp_q[g][b],
                    cg.is_remote_us, cg.is_remote_ds, false);
    }
    if (c.is_gate_flow)
        for (std::size_t g = 0; g < u.gates.size() && g < c.gate_grp_q.size(); ++g) {
            const lw_gate_group& gg = u.gates[g];
            if (!gg.is_cell_group) continue;
            for (std::size_t j = 0; j < c.gate_grp_q[g].size(); ++j)
                element(lk->g_group_a, static_cast<int32_t>(g + 1), static_cast<int32_t>(j + 1), c.gate_grp_q[g][j],
                        gg.is_remote_us, gg.is_remote_ds, false);
        }
    const l_weir_i* rec = n <= mod_data::l_weir_i_a.ubound() ? &mod_data::l_weir_i_a(n) : nullptr;
    if (rec && rec->is_q_ts && u.comp.ts.is_group)
        element(lk->ts_group_a, 1, 1, u.o.q_ts, u.comp.ts.is_remote_us, u.comp.ts.is_remote_ds, true);
    if (rec && rec->is_rc && u.comp.rc.is_group)
        element(lk->rc_group_a, 1, 1, std::max(u.o.q_lrc < 1.0e38f ? u.o.q_lrc : 0.0f, 0.0f), u.comp.rc.is_remote_us,
                u.comp.rc.is_remote_ds, true);
}

}  // namespace

double q2d_solve_area_beg_lat_remote(const Array1<double>& zb, const hs::HydraulicSetup& setup, int32_t n, lw_un_rec& u,
                                     bool is_hw, bool is_tw, bool is_flow_bc, const hs::ValueView& v) {
    double sum = 0.0;
    each_remote_end(n, u, is_hw, is_tw, [&](lw_group& grp, lw_conn& conn, float q, bool is_us, bool is_outlet) {
        // an outlet's level at a remote end is its cell group's
        if (is_outlet) (is_us ? conn.wsel_hw : conn.wsel_tw) = is_us ? conn.wsel_us : conn.wsel_ds;
        q2d_remote_spread(conn, is_us, q, is_us ? grp.el_up : grp.el_dn, zb);
        for (const q2d_remote_share& s : q2d_remote_cells(conn, is_us)) {
            if (is_flow_bc) list_add(v, list_pos(setup, s.cell), is_us ? s.q : -static_cast<double>(s.q));
            if (is_us) sum += s.q;
        }
    });
    return sum;
}

void q2d_solve_area_beg_lat_remote_flow(const hs::HydraulicSetup& setup, int32_t n, const lw_un_rec& u, bool is_hw,
                                        bool is_tw, const hs::ValueView& v) {
    each_remote_end(n, u, is_hw, is_tw, [&](lw_group&, lw_conn& conn, float, bool is_us, bool) {
        for (const q2d_remote_share& s : q2d_remote_cells(conn, is_us))
            list_add(v, list_pos(setup, s.cell), is_us ? s.q : -static_cast<double>(s.q));
    });
}

// ---------------------------------------------------------------------------
// Inside the area's outer iterations

bool q2d_hyd_lat_is_iterate(float q_calc, float q_assume, float q_tol, float q_min_tol) {
    if (!(std::fabs(q_calc) > q_min_tol || std::fabs(q_assume) > q_min_tol)) return false;
    const float q_max = std::max(std::fabs(q_calc), std::fabs(q_assume));
    const float err = std::fabs(q_calc - q_assume);
    return err > q_tol * q_max && err > q_min_tol;
}

float q2d_hyd_lat_ratio(int32_t iter_outer, float q_calc_weir, float& q_calc_prev) {
    if (iter_outer == 1 || std::fabs(q_calc_weir) < 1.0f) {
        q_calc_prev = q_calc_weir;
        return 0.7f;
    }
    const float q_prev_calc = q_calc_prev;
    q_calc_prev = q_calc_weir;
    float ratio = iter_outer >= 10 ? 0.85f : 0.7f;
    if (std::fabs(q_prev_calc - q_calc_weir) < 0.001f) {
        if (iter_outer % 2 == 0) ratio = 0.5f;
        if (iter_outer % 3 == 0) ratio = 0.6f;
    }
    return ratio;
}

q2d_weir_values q2d_weir_lookup(float sub) {
    namespace cs = custom_slot;
    const auto r = [](int k) { return mod_un_custom::r_custom(k); };
    // the "Q2D_WEIR" table: three submergences with their weir coefficients and stability exponents
    const float s1 = r(cs::q2d_weir_sub_1), s2 = r(cs::q2d_weir_sub_2), s3 = r(cs::q2d_weir_sub_3);
    const float c1 = r(cs::q2d_weir_coef_1), c2 = r(cs::q2d_weir_coef_2), c3 = r(cs::q2d_weir_coef_3);
    const float e1 = r(cs::q2d_weir_exp_1), e2 = r(cs::q2d_weir_exp_2), e3 = r(cs::q2d_weir_exp_3);
    q2d_weir_values v;
    if (s1 >= sub) {
        v = {c1, e1, false};
    } else if (sub >= s3) {
        v = {c3, e3, false};
    } else {
        const bool low = s2 > sub;
        v.is_interp = true;
        intrpt(low ? s1 : s2, low ? s2 : s3, sub, low ? c1 : c2, low ? c2 : c3, v.coef);
        intrpt(low ? s1 : s2, low ? s2 : s3, sub, low ? e1 : e2, low ? e2 : e3, v.second);
    }
    return v;
}

bool q2d_weir_mode(bool mode_in, float sub, float sub_to_weir, float sub_to_2d, bool is_calibr) {
    if (is_calibr) return true;
    if (mode_in) return !(sub_to_weir >= sub);
    return sub >= sub_to_2d;
}

std::string q2d_weir_mode_line(int32_t year, int32_t month, int32_t day, double hour, bool is_2d, float sub_shown) {
    std::string date(9, ' '), hms(8, ' ');
    int32_t nchar = 0, ierr = 0;
    jov_ymddat(year, month, day, 104, date, nchar, ierr);
    hours_to_ch_h_m_s(hour, hms);
    date.resize(9, ' ');
    hms.resize(8, ' ');
    return date + " " + hms + (is_2d ? "  2D" : "  1D") + "  " + fmt::F(sub_shown, 12, 3) + "    ";
}

namespace {

// The structure's segment flows into the internal-flow values of its cells, and the remote
// ends' kept shares.
void distribute(const q2d_internal_link& l, const lw_un_rec& u, const hs::HydraulicSetup& setup, const hs::ValueView& v) {
    const q2d_hyd_lat& h = l.hyd;
    const lw_calc& c = u.st.c;
    for (std::size_t k = 0; k < h.cell_hw.size() && k < c.hw_cell_q.size(); ++k)
        list_add(v, list_pos(setup, h.cell_hw[k]), static_cast<double>(c.hw_cell_q[k]));
    for (std::size_t k = 0; k < h.cell_tw.size() && k < c.tw_cell_q.size(); ++k)
        list_add(v, list_pos(setup, h.cell_tw[k]), static_cast<double>(c.tw_cell_q[k]));
    if (u.remote.is_remote) q2d_solve_area_beg_lat_remote_flow(setup, l.nlw, u, true, true, v);
}

// The crest's segment flows at an outer iteration, bounded by the flow that would bring the
// two sides level by the step's end. The iterate was solved with the previous flows q_prev and
// left the headwater cells (plan area A_h, area-weighted mean surface w_h) and the tailwater
// cells (A_t, w_t); passing q instead moves the two surfaces together by
// (q - q_prev) dt (1/A_h + 1/A_t), so q_eq = q_prev + (w_h - w_t) / (dt (1/A_h + 1/A_t))
// levels them. A weir passes water from the higher side to the lower one only while that side
// stays higher: its flow lies between 0 and q_eq, and both sides' segment flows are scaled
// into that range. At a converged iterate q_eq lies beyond the flow itself, so the bound
// holds only the iterations of long steps, where the crest's flow at one iterate would
// otherwise empty its headwater cells and overshoot, from overshooting.
void bound_by_equalising_flow(const q2d_hyd_lat& h, const l_weir_i& rec, lw_un_rec& u, const Array1<double>& ws,
                              const Array1<double>& inv_area, double dt_sec) {
    lw_calc& c = u.st.c;
    // only a crest whose segments pass its weir's (and breach's) flow alone: a flow series or
    // a rating curve gives its flow whatever the two sides stand at, and gates and culverts
    // add flows of their own to the segments
    if (!(dt_sec > 0.0) || rec.is_q_ts || rec.is_rc || rec.num_gate > 0 || rec.is_clv) return;
    auto side = [&](const std::vector<int32_t>& cells, double& area, double& wsel) {
        std::vector<int32_t> seen;
        double a = 0.0, aw = 0.0;
        for (int32_t cell : cells) {
            if (cell < 1 || cell > ws.ubound() || cell > inv_area.ubound() || !(inv_area(cell) > 0.0)) return false;
            if (std::find(seen.begin(), seen.end(), cell) != seen.end()) continue;
            seen.push_back(cell);
            const double ac = 1.0 / inv_area(cell);
            a += ac;
            aw += ac * ws(cell);
        }
        if (!(a > 0.0)) return false;
        area = a;
        wsel = aw / a;
        return true;
    };
    double a_hw = 0.0, w_hw = 0.0, a_tw = 0.0, w_tw = 0.0;
    const std::size_t nh = std::min(h.cell_hw.size(), c.hw_cell_q.size());
    const std::size_t nt = std::min(h.cell_tw.size(), c.tw_cell_q.size());
    if (nh == 0 || nt == 0 || h.q_seg_hw_prev.size() < nh) return;
    if (!side(std::vector<int32_t>(h.cell_hw.begin(), h.cell_hw.begin() + static_cast<std::ptrdiff_t>(nh)), a_hw, w_hw) ||
        !side(std::vector<int32_t>(h.cell_tw.begin(), h.cell_tw.begin() + static_cast<std::ptrdiff_t>(nt)), a_tw, w_tw))
        return;
    double q = 0.0, q_prev = 0.0;
    for (std::size_t k = 0; k < nh; ++k) q += c.hw_cell_q[k], q_prev += h.q_seg_hw_prev[k];
    if (q == 0.0) return;
    const double q_eq = q_prev + (w_hw - w_tw) / (dt_sec * (1.0 / a_hw + 1.0 / a_tw));
    double s = 1.0;
    if (q * q_eq <= 0.0)
        s = 0.0;
    else if (std::fabs(q) > std::fabs(q_eq))
        s = q_eq / q;
    if (s >= 1.0) return;
    for (std::size_t k = 0; k < nh; ++k) c.hw_cell_q[k] = static_cast<float>(s * c.hw_cell_q[k]);
    for (std::size_t k = 0; k < nt; ++k) c.tw_cell_q[k] = static_cast<float>(s * c.tw_cell_q[k]);
    // the flows the results report, those of the segments (remote ends keep theirs)
    auto scale = [s](float& x) {
        if (std::isfinite(x) && std::fabs(x) < defined_limit) x = static_cast<float>(s * x);
    };
    for (float* x : {&u.o.q_weir, &u.o.q_pipe, &u.o.q_brch}) scale(*x);
}

// The evaluation arguments of the 2D callers.
wl_un_args args_2d(const l_weir_i& rec, float time, double dt_sec) {
    wl_un_args a;
    a.nsec = rec.nsec;
    a.ibc = 0;
    a.time = time;
    a.iter = 0;
    a.theta = 1.0f;
    a.dt = static_cast<float>(dt_sec);
    return a;
}

// The evaluation environment of the 2D callers: the step's clock alone.
iw_un_env env_2d(const step_clock& clock) {
    iw_un_env env;
    env.clock = &clock;
    return env;
}

// The structure's weir record (its own weir number), or null.
weir_i* weir_of(const l_weir_i& rec) {
    return rec.nw >= 1 && rec.nw <= mod_data::weir_i_a.ubound() ? &mod_data::weir_i_a(rec.nw) : nullptr;
}

// The two result records of structure n, or null.
l_weir_qvx* current_of(int32_t n) {
    return n >= 1 && n <= mod_qvx_best::l_weir_qvx_a.ubound() ? &mod_qvx_best::l_weir_qvx_a(n) : nullptr;
}
l_weir_qvx* best_of(int32_t n) {
    return n >= 1 && n <= mod_qvx_best::l_weir_qvx_best_a.ubound() ? &mod_qvx_best::l_weir_qvx_best_a(n) : nullptr;
}

}  // namespace

bool q2d_compute1d_hyd_lat(const step_clock& clock, double dt_sec, q2d_internal_link& l, lw_un_rec& u,
                           const gridbathstate::GridBathState& fs, const hs::HydraulicSetup& setup,
                           const Array1<double>& ws, const Array1<double>& zb, const Array1<double>& vn,
                           const Array1<double>& inv_area, const hs::ValueView& v, int32_t iter_outer) {
    q2d_hyd_lat& h = l.hyd;
    const int32_t nlw = l.nlw;
    if (nlw < 1 || nlw > mod_data::l_weir_i_a.ubound()) return false;
    l_weir_i& rec = mod_data::l_weir_i_a(nlw);
    bool is_iterate = false;
    // 2. The current flows become the previous ones.
    q2d_compute1d_hyd_lat_prev(h, rec, u);
    lw_calc& c = u.st.c;
    const float q_remote_prev = c.q_remote_us, q_lrc_prev = c.q_lrc_total, q_ts_prev = u.o.q_ts;
    // 3. A crest the 2D equations carry alone adds nothing.
    h.is_changing = false;
    if (h.is_2d_only) return false;
    if (iter_outer != 0) {
        // 5. Water surfaces along both sides from the iterate.
        q2d_lat_wsel_sub_inside(fs, ws, zb, vn, false, h, rec, u, nullptr);
        if (u.remote.is_remote) q2d_remote_lat_cells(ws, zb, true, u), q2d_remote_lat_cells(ws, zb, false, u);
        // 6-7. The structure's flows; its best results as they stood.
        const wl_un_args a = args_2d(rec, 0.0f, dt_sec);
        const iw_un_env env = env_2d(clock);
        l_weir_qvx prev_qvx;
        if (l_weir_qvx* b = best_of(nlw)) prev_qvx = *b;
        wl_un(mod_data::job_c_sav, a, rec, u, env, 0.0f);
        // 8. The custom submergence weir.
        if (h.is_q2d_weir_custom) {
            const bool is_2d_sav = u.is_2d_domain;
            // the coefficients at the submergence of this evaluation (the weir record's first
            // value only where they are interpolated); only "Q2D_WEIR" gives their table,
            // "WEIR_SIMPLE" alone leaves the structure its own
            weir_i* w = weir_of(rec);
            float second = w ? w->stab_exp : 0.0f;
            if (mod_un_custom::custom(custom_slot::q2d_weir)) {
                const q2d_weir_values wv = q2d_weir_lookup(u.o.weir.w_sub);
                rec.coef_lw = u.in.weir_coef = wv.coef;
                if (w && wv.is_interp) w->coef = wv.coef;
                second = wv.second;
                if (w) w->stab_exp = second;
            }
            u.is_2d_domain = false;
            wl_un(mod_data::job_c_sav, a, rec, u, env, 0.0f);
            if (l_weir_qvx* b = best_of(nlw)) {
                b->conn2d_submergence = u.o.weir.w_sub;
                b->conn2d_flow = u.o.weir.q_weir;
                b->conn2d_coef = u.in.weir_coef;
                b->conn2d_stab_exp = second;
            }
            if (is_2d_sav) {
                u.is_2d_domain = true;
                wl_un(mod_data::job_c_sav, a, rec, u, env, 0.0f);
            }
        }
        // 8b. The crest's segment flows bounded by the water the iterate leaves to move.
        bound_by_equalising_flow(h, rec, u, ws, inv_area, dt_sec);
        // 9. The remote ends spread anew (kept in their records, not yet in the values).
        if (u.remote.is_remote) q2d_solve_area_beg_lat_remote(zb, setup, nlw, u, true, true, false, v);
        // 10. Does the flow still change? The headwater side and the remote ends.
        const std::size_t num = c.hw_cell_q.size();
        const float q_calc_weir = sum_of(c.hw_cell_q, num);
        const float q_assume_weir = sum_of(h.q_seg_hw_prev, num);
        is_iterate = q2d_hyd_lat_is_iterate(q_calc_weir + c.q_remote_us, q_assume_weir + q_remote_prev,
                                            mod_redo::redo_1d_2d_q_tol, mod_redo::redo_1d_2d_q_min_tol);
        h.is_changing = is_iterate;
        // 11. The weight of the previous iteration's values.
        const float ratio = q2d_hyd_lat_ratio(iter_outer, q_calc_weir, h.q_calc_prev);
        // 12-13. Relaxation.
        q2d_compute1d_hyd_lat_ratio(h, rec, u, q_remote_prev, q_lrc_prev, q_ts_prev, ratio);
        u.o.q_lrc = c.q_lrc_total;
        const float ratio_pr = 1.0f - ratio;
        // 14-16. The result records.
        auto totals = [&]() {
            const float q_total = sum_of(c.hw_cell_q, num) + c.q_remote_us;
            for (l_weir_qvx* x : {current_of(nlw), best_of(nlw)})
                if (x) {
                    x->flow_total = q_total;
                    x->flow_rating = c.q_lrc_total;
                    x->flow_series = u.o.q_ts;
                }
        };
        totals();
        lw_un_results(mod_data::job_c_sav, 0, rec, u, 0.0f);
        totals();
        // 17. Relaxation of the best results against those before the recomputation.
        if (l_weir_qvx* b = best_of(nlw)) {
            l_weir_qvx* cur = current_of(nlw);
            const l_weir_qvx& p = prev_qvx;
            auto relax = [&](float& val, float prev, bool is_zero) {
                q2d_compute1d_hyd_lat_ratio_qvx(val, prev, ratio_pr, ratio, is_zero);
            };
            relax(b->flow_weir, p.flow_weir, true);
            relax(b->weir_top_width, p.weir_top_width, true);
            relax(b->weir_depth_max, p.weir_depth_max, true);
            relax(b->weir_flow_area, p.weir_flow_area, true);
            relax(b->weir_sta_us, p.weir_sta_us, false);
            relax(b->weir_sta_ds, p.weir_sta_ds, false);
            relax(b->weir_coef, p.weir_coef, false);
            relax(b->weir_submergence, p.weir_submergence, false);
            if (rec.is_clv && rec.num_clv > 0) {
                relax(b->flow_culvert, p.flow_culvert, true);
                if (cur) cur->flow_culvert = b->flow_culvert;
                for (int32_t g = 1; g <= std::min(rec.num_clv, 10); ++g) relax(b->culvert(1, g), p.culvert(1, g), true);
                if (cur) cur->culvert = b->culvert;
            }
            if (rec.num_gate > 0) {
                relax(b->flow_gate2, p.flow_gate2, true);
                if (cur) cur->flow_gate2 = b->flow_gate2;
                for (int32_t g = 1; g <= std::min(rec.num_gate, gate_groups_max); ++g) {
                    relax(b->gate(1, g), p.gate(1, g), true);
                    relax(b->gate(3, g), p.gate(3, g), true);
                    relax(b->gate(4, g), p.gate(4, g), false);
                }
                if (cur) cur->gate = b->gate;
            }
            if (rec.is_breach) {
                relax(b->breach_bottom_width, p.breach_bottom_width, true);
                relax(b->breach2_bottom_width, p.breach2_bottom_width, true);
                relax(b->flow_piping, p.flow_piping, true);
                relax(b->flow_breach, p.flow_breach, true);
                relax(b->breach_velocity, p.breach_velocity, true);
                relax(b->breach_flow_area, p.breach_flow_area, true);
                for (auto [v1, v2] : {std::pair{&l_weir_qvx::breach_top_elev, &l_weir_qvx::breach2_top_elev},
                                      {&l_weir_qvx::breach_bottom_elev, &l_weir_qvx::breach2_bottom_elev},
                                      {&l_weir_qvx::breach_side_slope_left, &l_weir_qvx::breach2_side_slope_left},
                                      {&l_weir_qvx::breach_side_slope_right, &l_weir_qvx::breach2_side_slope_right}}) {
                    relax(b->*v1, p.*v1, false);
                    relax(b->*v2, p.*v2, false);
                }
                relax(b->wsel_us, p.wsel_us, false);
                relax(b->wsel_ds, p.wsel_ds, false);
            }
        }
    }
    // 18-20. Distribution.
    distribute(l, u, setup, v);
    return is_iterate;
}

// ---------------------------------------------------------------------------
// The call-back of an area's outer iterations

namespace {

// One structure as a call-back left it.
struct kept_structure {
    int32_t nlw = 0;
    lw_un_state st;
    lw_out o;
    l_weir_qvx cur, best;
    std::vector<Array1<float>> shares;      // the cell flows of its remote ends (upstream, downstream, ...)
};
// What one call-back of a solve saw and left: the iterate's water surfaces at the cells of
// the area's structures when it began, the internal-flow values and the structures after it.
struct kept_call {
    std::vector<double> ws_in;
    std::vector<double> v;
    std::vector<kept_structure> s;
};

// What the call-back keeps of each area between its calls.
struct area_calls {
    int32_t iter_outer = 0;                 // call-backs in the current step
    double t_beg = q2d_unset, t_end = q2d_unset;  // the step they count
    bool is_base_due = true;                // the next call-back takes the start-of-step values anew
    std::vector<double> base;               // the internal-flow values of the step's start without
                                            // the parts the call-back puts in anew
    std::vector<int32_t> cells;             // the cells of the area's structures
    std::vector<kept_call> kept;            // per call-back of the current solve (n_kept of them)
    std::size_t n_kept = 0;
};
std::vector<area_calls> calls_a;  // per area (area k: element k - 1)

area_calls& calls_of(int32_t area) {
    if (static_cast<std::size_t>(area) > calls_a.size()) calls_a.resize(static_cast<std::size_t>(area));
    return calls_a[static_cast<std::size_t>(area - 1)];
}

bool differs(double a, double b) { return !(a == b); }

// The structure inside area `area` with number n, or null.
q2d_internal_link* inside_link(q2d_links& links, int32_t n) {
    for (q2d_internal_link& l : links.internals)
        if (l.nlw == n && l.is_inside) return &l;
    return nullptr;
}

// The remote ends of the area's other connections (kind 6, not inside the area) that the
// call-back spreads anew: calls f(n, u, is_hw, is_tw) as the call-back makes them.
template <class F>
void other_remote_ends(q2d_links& links, int32_t area, F f) {
    if (area < 1 || static_cast<std::size_t>(area) > links.stores.size()) return;
    for (int32_t n : links.stores[static_cast<std::size_t>(area - 1)].lat_con) {
        if (n < 1 || static_cast<std::size_t>(n) > links.lats.size()) continue;
        const q2d_lat_link& lat = links.lats[static_cast<std::size_t>(n - 1)];
        lw_un_rec* u = lw_un_rec_if_set_up(n);
        if (lat.is_q2d_internal || !u || !u->remote.is_remote) continue;
        bool is_hw = false;
        if (lat.is_hw_q2d && lat.nqd_hw == area) {
            is_hw = true;
            f(n, *u, is_hw, false);
        }
        // (the headwater ends of a structure with both sides in the area are spread once)
        if (lat.is_tw_q2d && lat.nqd_tw == area && !lat.is_q2d_stage) f(n, *u, false, true);
        (void)is_hw;
    }
}

// The next record of the solve's call-backs, with the iterate's water surfaces at the cells of
// the area's structures.
kept_call& next_kept(area_calls& cb, const std::vector<int32_t>&, q2d_links&, const Array1<double>& ws) {
    if (cb.kept.size() <= cb.n_kept) cb.kept.resize(cb.n_kept + 1);
    kept_call& k = cb.kept[cb.n_kept++];
    k.ws_in.resize(cb.cells.size());
    for (std::size_t i = 0; i < cb.cells.size(); ++i) {
        const int32_t c = cb.cells[i];
        k.ws_in[i] = c >= 1 && c <= ws.ubound() ? ws(c) : 0.0;
    }
    return k;
}

// The internal-flow values and the structures as this call-back leaves them.
void keep_after(kept_call& k, const std::vector<int32_t>& inside, q2d_links& links, const hs::ValueView& v) {
    k.v.resize(static_cast<std::size_t>(v.size()));
    for (int32_t i = 1; i <= v.size(); ++i) k.v[static_cast<std::size_t>(i - 1)] = v(i);
    k.s.resize(inside.size());
    for (std::size_t j = 0; j < inside.size(); ++j) {
        const int32_t n = inside[j];
        kept_structure& ks = k.s[j];
        ks.nlw = 0;
        lw_un_rec* u = lw_un_rec_if_set_up(n);
        if (!u || !inside_link(links, n) || n > mod_data::l_weir_i_a.ubound()) continue;
        ks.nlw = n;
        ks.st = u->st;
        ks.o = u->o;
        if (const l_weir_qvx* c = current_of(n)) ks.cur = *c;
        if (const l_weir_qvx* b = best_of(n)) ks.best = *b;
        std::size_t m = 0;
        each_remote(mod_data::l_weir_i_a(n), *u, true, [&](lw_conn& e) {
            if (ks.shares.size() < m + 2) ks.shares.resize(m + 2);
            ks.shares[m++] = e.q_us;
            ks.shares[m++] = e.q_ds;
        });
    }
}

// Puts back the structures and internal-flow values of call-back k.
void restore_kept(const kept_call& k, const hs::ValueView& v) {
    for (int32_t i = 1; i <= v.size() && static_cast<std::size_t>(i) <= k.v.size(); ++i) v(i) = k.v[static_cast<std::size_t>(i - 1)];
    for (const kept_structure& ks : k.s) {
        lw_un_rec* u = lw_un_rec_if_set_up(ks.nlw);
        if (!u || ks.nlw < 1) continue;
        u->st = ks.st;
        u->o = ks.o;
        if (l_weir_qvx* c = current_of(ks.nlw)) *c = ks.cur;
        if (l_weir_qvx* b = best_of(ks.nlw)) *b = ks.best;
        std::size_t m = 0;
        each_remote(mod_data::l_weir_i_a(ks.nlw), *u, true, [&](lw_conn& e) {
            if (m + 1 < ks.shares.size()) {
                e.q_us = ks.shares[m];
                e.q_ds = ks.shares[m + 1];
            }
            m += 2;
        });
    }
}

}  // namespace

void q2d_compute1d(solvermultiple2d::SolverMultiple2D& multi, q2d_links& links, int32_t area,
                   solvercontrol::SolverControl& control, gridbathstate::GridBathState& fs, hs::HydraulicSetup& setup,
                   const Array1<double>& ws, const Array1<double>& zb, int32_t /*ncells*/, const Array1<double>& vn,
                   int32_t /*nfaces*/) {
    if (area < 1 || area > multi.num_regions || area > mod_q2d::q2d_area_a.ubound()) return;
    mod_q2d::is_q2d_compute1d = true;
    area_calls& cb = calls_of(area);
    // 2. A new step (or a step solved again with other times) counts from 0.
    if (differs(cb.t_beg, mod_time::d_time_step_beg) || differs(cb.t_end, mod_time::d_time_step_end)) {
        cb.t_beg = mod_time::d_time_step_beg;
        cb.t_end = mod_time::d_time_step_end;
        cb.iter_outer = 0;
    }
    const std::vector<int32_t>* inside =
        static_cast<std::size_t>(area) <= links.stores.size() ? &links.stores[static_cast<std::size_t>(area - 1)].hyd_lat
                                                               : nullptr;
    // 3. Without structures inside the area nothing else is done.
    if (inside && !inside->empty()) {
        const q2d_area& a = mod_q2d::q2d_area_a(area);
        const double dt_sec = control.dt;
        // The step's clock as the area's solve handed it in the control (the gates' moves and the
        // breaches' growth read it); the initial-conditions warm-up hands none and takes it from
        // the run's clock.
        const step_clock clock = control.clock ? *control.clock : step_clock_of_step();
        const hs::ValueView v = hs::gethydraulicsintbdryflowval(setup);
        solvercontrol::initsolvercontrolcheckouterconv(control, true);
        // 4-6. The values go back to those of the step's start without the structures inside
        // the area and the remote ends of its other connections (precipitation, flow series,
        // pumps and the other structures' cells keep what the step gave them).
        if (cb.is_base_due || cb.base.size() != static_cast<std::size_t>(v.size())) {
            cb.base.assign(static_cast<std::size_t>(v.size()), 0.0);
            for (int32_t i = 1; i <= v.size(); ++i) cb.base[static_cast<std::size_t>(i - 1)] = v(i);
            for (const q2d_internal_link& l : links.internals) {
                if (!l.is_inside || l.nqd_hw != area || l.hyd.is_2d_only) continue;
                if (const lw_un_rec* u = lw_un_rec_if_set_up(l.nlw)) {
                    // what the structure's distribution put in, taken out again
                    std::vector<double> put(cb.base.size(), 0.0);
                    const hs::ValueView pv{put.data(), static_cast<int32_t>(put.size()), 1};
                    distribute(l, *u, setup, pv);
                    for (std::size_t i = 0; i < put.size(); ++i) cb.base[i] -= put[i];
                }
            }
            other_remote_ends(links, area, [&](int32_t n, lw_un_rec& u, bool is_hw, bool is_tw) {
                std::vector<double> put(cb.base.size(), 0.0);
                const hs::ValueView pv{put.data(), static_cast<int32_t>(put.size()), 1};
                q2d_solve_area_beg_lat_remote_flow(setup, n, u, is_hw, is_tw, pv);
                for (std::size_t i = 0; i < put.size(); ++i) cb.base[i] -= put[i];
            });
            cb.is_base_due = false;
            cb.n_kept = 0;
            cb.cells.clear();
            for (int32_t n : *inside)
                if (const q2d_internal_link* l = inside_link(links, n))
                    for (const std::vector<int32_t>* c : {&l->hyd.cell_hw, &l->hyd.cell_tw})
                        cb.cells.insert(cb.cells.end(), c->begin(), c->end());
        }
        for (int32_t i = 1; i <= v.size(); ++i) v(i) = cb.base[static_cast<std::size_t>(i - 1)];
        kept_call& kc = next_kept(cb, *inside, links, ws);
        // 7. The structures inside the area.
        for (int32_t n : *inside) {
            q2d_internal_link* l = inside_link(links, n);
            lw_un_rec* u = lw_un_rec_if_set_up(n);
            if (!l || !u) continue;
            const bool is_iterate =
                q2d_compute1d_hyd_lat(clock, dt_sec, *l, *u, fs, setup, ws, zb, vn,
                                      multi.regions(area).geometry.grid.cellinvarea, v, cb.iter_outer);
            if (is_iterate && cb.iter_outer < a.max_iter) solvercontrol::initsolvercontrolcheckouterconv(control, false);
        }
        // 8. The remote ends of the area's other connections.
        other_remote_ends(links, area, [&](int32_t n, lw_un_rec& u, bool is_hw, bool is_tw) {
            q2d_solve_area_beg_lat_remote(multi.regions(area).geometry.bath.cellminelev, setup, n, u, is_hw,
                                          is_tw, true, v);
        });
        keep_after(kc, *inside, links, v);
    }
    // 9.
    ++cb.iter_outer;
    mod_q2d::is_q2d_compute1d = false;
}

int32_t q2d_compute1d_calls(int32_t area) {
    if (area < 1 || static_cast<std::size_t>(area) > calls_a.size()) return 0;
    return calls_a[static_cast<std::size_t>(area - 1)].iter_outer;
}

// ---------------------------------------------------------------------------
// Start and end of a 2D step

namespace {

void send_line(const std::string& text) {
    mod_writ::line_a(1) = text;
    mod_writ::mwr_l_all(1);
}

// Lays the structure's working crest onto its crest faces (is_breach: cells beside them
// lowered to any new face bottom) and makes the area forget its lookups of those faces.
void lay_faces(SolverRegion2D& r, const q2d_hyd_lat& h, const lw_un_rec& u, bool is_breach) {
    if (h.spans.empty()) return;
    // Faces carried by the area's equations get tables from the crest; closed ones keep theirs.
    const bool build_tables = u.is_2d_domain;
    const std::size_t n = static_cast<std::size_t>(std::clamp(u.su.n_wcrest, 0, static_cast<int32_t>(u.su.wcrest_sta.size())));
    const std::span<const float> sta(u.su.wcrest_sta.data(), n), el(u.su.wcrest_el.data(), std::min(n, u.su.wcrest_el.size()));
    q2d_lw_face_bath(sta, el, h.spans, build_tables, r.geometry.bath, is_breach);
    q2d_forget_face_lookups(r, h.spans);
}

// Closes the crest faces: a one-point table at the undefined elevation, carried by no water.
void close_faces(SolverRegion2D& r, const q2d_hyd_lat& h) {
    gridbathymetry::GridBathymetry& b = r.geometry.bath;
    const double closed = static_cast<double>(undefined);
    for (int32_t f : h.face_crest) {
        if (f < 1 || f > b.faces.ubound()) continue;
        gridbathface::GridBathFace& t = b.faces(f);
        t.npts = 1;
        t.ilast = 1;
        if (t.elev().ubound() >= 1) t.elev(1) = closed;
        if (f <= b.faceminelev.ubound()) b.faceminelev(f) = closed;
    }
    q2d_forget_face_lookups(r, h.spans);
}

float time_solve_now = 0.0f;  // the solve time of the current 2D step (h)

}  // namespace

const gridbathstate::GridBathState& q2d_inside_face_state(const SolverRegion2D& r, const q2d_area& a) {
    return solverregion2d::activefacestate(r, a.is_momentum);
}

void q2d_solve_area_beg_lat_q(double dt, SolverRegion2D& r, float time, q2d_internal_link& l, lw_un_rec& u,
                              const step_clock& clock) {
    q2d_hyd_lat& h = l.hyd;
    const int32_t nlw = l.nlw;
    if (nlw < 1 || nlw > mod_data::l_weir_i_a.ubound()) return;
    l_weir_i& rec = mod_data::l_weir_i_a(nlw);
    namespace uc = mod_un_custom;
    // 1-2. The evaluation; a switching weir starts in its equation's mode.
    const wl_un_args a = args_2d(rec, time, dt);
    const iw_un_env env = env_2d(clock);
    const bool mode_in = u.is_2d_domain;
    weir_i* w = weir_of(rec);
    const bool is_switch = h.is_q2d_weir_custom;
    if (is_switch) {
        u.is_2d_domain = false;
        if (uc::custom(custom_slot::q2d_weir)) {
            rec.coef_lw = u.in.weir_coef = uc::r_custom(custom_slot::q2d_weir_coef_1);
            if (w) w->coef = uc::r_custom(custom_slot::q2d_weir_coef_1);
        }
    }
    // The remote ends read the cells' water surfaces of the step's start.
    if (u.remote.is_remote) {
        q2d_remote_lat_areas(r, true, u);
        q2d_remote_lat_areas(r, false, u);
    }
    // 3.
    wl_un(mod_data::job_c_sav, a, rec, u, env, 0.0f);
    if (is_switch) {
        // 5-6. The coefficient from the submergence (only the keyword "Q2D_WEIR" gives the
        // table of three submergences with their coefficients), then the evaluation again.
        if (uc::custom(custom_slot::q2d_weir)) {
            const q2d_weir_values wv = q2d_weir_lookup(u.o.weir.w_sub);
            rec.coef_lw = u.in.weir_coef = wv.coef;
            if (w) {
                if (wv.is_interp) w->coef = wv.coef;
                w->stab_exp = wv.second;
            }
            wl_un(mod_data::job_c_sav, a, rec, u, env, 0.0f);
        }
        // 7-8. The mode for the coming solve.
        const float sub = u.o.weir.w_sub;
        const float shown = sub > 9.9999997e37f ? 0.0f : sub;
        const bool mode =
            q2d_weir_mode(mode_in, sub, h.sub_to_weir, h.sub_to_2d, uc::custom(custom_slot::q2d_weir_calibrate));
        u.is_2d_domain = mode;
        // 9. A change of mode.
        if (mode != mode_in) {
            send_line("FONT= GREEN");
            send_line(q2d_weir_mode_line(mod_time::year_end, mod_time::month_end, mod_time::day_of_month_end,
                                         mod_time::d_hour_of_day_end, mode, shown));
            if (mode) lay_faces(r, h, u, false);  // (u is in the faces' mode now)
            else close_faces(r, h);
            send_line("FONT= BLACK");
        }
        // 10. The switching values into the results; in the faces' mode the structure's own
        // flows are cleared.
        for (l_weir_qvx* x : {current_of(nlw), best_of(nlw)})
            if (x) {
                x->conn2d_flow = u.o.weir.q_weir;
                x->conn2d_weir_flow = 0.0f;
                x->conn2d_submergence = shown;
                x->conn2d_coef = u.in.weir_coef;
                x->conn2d_stab_exp = w ? w->stab_exp : 0.0f;
            }
        if (mode) {
            lw_calc& c = u.st.c;
            c.clear_segments();
            for (std::vector<float>* x : {&c.hw_cell_q, &c.tw_cell_q, &c.hw_cell_area, &c.tw_cell_area})
                std::fill(x->begin(), x->end(), 0.0f);
            c.q_total = 0.0f;
            c.q_remote_us = c.q_remote_ds = 0.0f;
            if (l_weir_qvx* b = best_of(nlw)) b->flow_total = b->flow_hw_us = b->flow_hw_ds = b->flow_weir = b->flow_gate2 = 0.0f;
        }
    }
    // 11. A breach under way lays the crest faces again.
    const int32_t nb = rec.breach.breach_pt;
    const bool has_b = rec.is_breach && nb >= 1 && nb <= mod_un_data::levee_breach_con_a.ubound();
    const bool under_way = has_b && mod_un_data::levee_breach_con_a(nb).is_breaching;
    const bool finished = has_b && mod_un_data::levee_breach_con_a(nb).is_full;
    if ((under_way && !finished) || h.is_rebuild_pending) {
        lay_faces(r, h, u, true);
        if (u.is_2d_domain) h.is_rebuild_pending = under_way;
    }
}

void q2d_solve_area_beg_lat_inside(double dt, SolverRegion2D& r, const q2d_area& a, float time, q2d_links& links,
                                   const hs::ValueView& v, const step_clock& clock) {
    if (a.nqd < 1 || static_cast<std::size_t>(a.nqd) > links.stores.size()) return;
    calls_of(a.nqd).is_base_due = true;
    for (int32_t n : links.stores[static_cast<std::size_t>(a.nqd - 1)].hyd_lat) {
        q2d_internal_link* l = inside_link(links, n);
        lw_un_rec* u = lw_un_rec_if_set_up(n);
        if (!l || !u) continue;
        q2d_solve_area_beg_lat_q(dt, r, time, *l, *u, clock);
        const lw_calc& c = u->st.c;
        for (std::size_t k = 0; k < l->hyd.cell_hw.size() && k < c.hw_cell_q.size(); ++k)
            list_add(v, list_pos(r.setup, l->hyd.cell_hw[k]), static_cast<double>(c.hw_cell_q[k]));
        for (std::size_t k = 0; k < l->hyd.cell_tw.size() && k < c.tw_cell_q.size(); ++k)
            list_add(v, list_pos(r.setup, l->hyd.cell_tw[k]), static_cast<double>(c.tw_cell_q[k]));
        if (u->remote.is_remote)
            q2d_solve_area_beg_lat_remote(r.geometry.bath.cellminelev, r.setup, n, *u, true, true, true, v);
    }
}

void q2d_solve_area_end_inside(SolverRegion2D& r, const q2d_area& a, q2d_area_state& st, q2d_links& links) {
    if (a.nqd < 1 || static_cast<std::size_t>(a.nqd) > links.stores.size()) return;
    // A solve that ended on an iterate a later call-back saw (an earlier outer iterate put back
    // as the best, or a last call-back after which the inner iterations needed no solve): the
    // structures' flows and the internal-flow values are those that iterate was solved with
    // (the call-back before the one that saw it), so that the water the area moved is the
    // water the structures report.
    area_calls& cb = calls_of(a.nqd);
    if (cb.n_kept >= 2) {
        for (std::size_t k = cb.n_kept - 1; k >= 1; --k) {
            const kept_call& kc = cb.kept[k];
            bool same = kc.ws_in.size() == cb.cells.size();
            for (std::size_t i = 0; same && i < cb.cells.size(); ++i)
                same = cb.cells[i] >= 1 && cb.cells[i] <= r.wsel.ubound() && r.wsel(cb.cells[i]) == kc.ws_in[i];
            if (same) {
                restore_kept(cb.kept[k - 1], hs::gethydraulicsintbdryflowval(r.setup));
                break;
            }
        }
    }
    cb.n_kept = 0;
    q2d_lat_inside_refresh(r, a, &st, links);
}

void q2d_lat_inside_refresh(SolverRegion2D& r, const q2d_area& a, q2d_area_state* st, q2d_links& links) {
    if (a.nqd < 1 || static_cast<std::size_t>(a.nqd) > links.stores.size()) return;
    const gridbathstate::GridBathState& fs = q2d_inside_face_state(r, a);
    for (int32_t n : links.stores[static_cast<std::size_t>(a.nqd - 1)].hyd_lat) {
        q2d_internal_link* l = inside_link(links, n);
        lw_un_rec* u = lw_un_rec_if_set_up(n);
        if (!l || !u || n > mod_data::l_weir_i_a.ubound()) continue;
        q2d_lat_wsel_sub_inside(fs, r.wsel, r.geometry.bath.cellminelev, r.face_vel, true, l->hyd, mod_data::l_weir_i_a(n),
                                *u, st);
    }
}

lw_un_rec* q2d_icond_area_beg_lat_inside(q2d_links& links, int32_t n, SolverRegion2D& r, double dt,
                                         const step_clock& clock) {
    q2d_internal_link* l = inside_link(links, n);
    lw_un_rec* u = lw_un_rec_if_set_up(n);
    if (!l || !u) return nullptr;
    calls_of(l->nqd_hw).is_base_due = true;
    // before the simulation: a negative time, no breach growth
    q2d_solve_area_beg_lat_q(dt, r, -9999.0f, *l, *u, clock);
    return u;
}

void q2d_lat_inside_jobinit(SolverRegion2D& r, q2d_internal_link& l, lw_un_rec& u) {
    if (l.nlw < 1 || l.nlw > mod_data::l_weir_i_a.ubound()) return;
    lw_calc& c = u.st.c;
    std::fill(c.hw_cell_q.begin(), c.hw_cell_q.end(), 0.0f);
    std::fill(c.tw_cell_q.begin(), c.tw_cell_q.end(), 0.0f);
    q2d_lat_wsel_sub_inside(solverregion2d::activefacestate(r), r.wsel, r.geometry.bath.cellminelev, r.face_vel, false, l.hyd,
                            mod_data::l_weir_i_a(l.nlw), u, nullptr);
}

void q2d_lat_inside_set_time(float time) { time_solve_now = time; }
float q2d_lat_inside_time() { return time_solve_now; }

}  // namespace wep

namespace wep {
namespace {
WEP_KEEP_INITIAL(calls_a, time_solve_now);
}  // namespace
}  // namespace wep
