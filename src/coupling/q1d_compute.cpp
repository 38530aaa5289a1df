// Structure flows of the finite-volume 1D network inside the outer iterations; see
// q1d_compute.h.
#include "coupling/q1d_compute.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/markers.h"
#include "core/state_reset.h"
#include "coupling/q1d_region.h"
#include "coupling/q1d_solve.h"
#include "network/lateral_structure_rows.h"
#include "network/rating_families.h"
#include "state/gates_breaches.h"
#include "state/lateral_structure.h"
#include "state/network_unknowns.h"
#include "state/node.h"
#include "state/pump_storage.h"
#include "state/result_generations.h"
#include "state/step_clock.h"
#include "state/topology.h"
#include "structures/lateral_pack.h"
#include "structures/lateral_totals.h"
#include "structures/lateral_unsteady.h"

namespace wep {

using hydraulicsetup::ValueView;

namespace {

// The structure's total flow: its headwater section intervals plus what goes to remote cells.
float lat_total_flow(const lw_un_rec& s) {
    const lw_calc& c = s.st.c;
    const std::size_t n = s.su.hw.node.empty() ? 0 : s.su.hw.node.size() - 1;
    float q = 0.0f;
    for (std::size_t k = 0; k < n && k < c.hw_cell_q.size(); ++k) q += c.hw_cell_q[k];
    return q + c.q_remote_us;
}

// Per lateral structure (by its number): the step's first outer iteration found it drawing more
// than its headwater cells can give over the step (cell_supply_limit); held through the step.
std::vector<char> is_supply_held;
WEP_KEEP_INITIAL(is_supply_held);

// What the headwater cells of a structure drawing out of a reach (into a storage area or out
// of the model) can give it over the step: the water they hold at the step's start, spread
// over the step, plus what flows into them through their cross-section faces at the current
// iterate (the step's start at the first outer iteration, the iteration before at the later
// ones), and nothing when that is less. The water they hold is their starting volumes with
// what the step before left them owed, less what they owe: a dry cell whose equation gave
// more than it held owes it, and a draw that left the debt out kept taking it from the cell
// step after step (a culvert under the bed of a drained 12 cfs creek: the debt grew by
// hundreds of cubic feet a step, 1.2 % of the water made). Its flow, computed from the cells' stages, takes no account of how much water stands
// above openings that lie below the bed; a larger draw takes the cells below their bottoms,
// and the floor at the bottoms makes the difference (a culvert under the bed took 86 cfs
// out of a 12 cfs creek). When the draw at the step's first outer iteration exceeds this
// bound, the structure's flows are held to it through the step with no derivatives, so that
// the rows keep their form from one iteration to the next. Returns the ratio to scale the
// structure's flows by (1: none).
float cell_supply_limit(const solverregion1d::SolverRegion1D& r, const l_weir_i& rec, const lw_un_rec& s,
                        double dt_sec, bool is_first, char& is_held) {
    if (is_first) is_held = 0;
    if (s.hw != lw_un_side::reach || !(s.tw == lw_un_side::storage_area || s.tw == lw_un_side::outside)) return 1.0f;
    if (!(dt_sec > 0.0) || (!is_first && !is_held)) return 1.0f;
    const gridgeometry1d::GridGeometry1D& g = r.geometry.gridgeom;
    const solverengine1d::SolverEngine1D& e = r.engine;
    const lw_calc& c = s.st.c;
    const int32_t np = std::min<int32_t>(rec.q1d_num_piece, static_cast<int32_t>(rec.q1d_piece_hw_cell_a.size()));
    std::vector<int32_t> cells;
    double draw = 0.0;
    for (int32_t j = 1; j <= np && static_cast<std::size_t>(j) <= c.q_sta.size(); ++j) {
        const int32_t k = rec.q1d_piece_hw_cell_a(j);
        if (k < 1 || k > e.cellvolold.ubound() || k > g.cellface_us.ubound()) return 1.0f;
        draw += static_cast<double>(c.q_sta[static_cast<std::size_t>(j - 1)]);
        if (std::find(cells.begin(), cells.end(), k) == cells.end()) cells.push_back(k);
    }
    if (!(draw > 0.0) || !(draw < 1.0e38)) return 1.0f;
    const auto in_group = [&](int32_t k) { return std::find(cells.begin(), cells.end(), k) != cells.end(); };
    double held = 0.0, inflow = 0.0;  // ft^3, cfs
    for (int32_t k : cells) {
        held += e.cellvolold(k);
        // (face flows run from the cell upstream of the face to the one downstream of it)
        const int32_t fu = g.cellface_us(k), fd = g.cellface_ds(k);
        if (fu >= 1 && fu <= e.faceflow.ubound() && !in_group(g.facecell_us(fu))) inflow += std::max(e.faceflow(fu), 0.0);
        if (fd >= 1 && fd <= e.faceflow.ubound() && !in_group(g.facecell_ds(fd))) inflow += std::max(-e.faceflow(fd), 0.0);
    }
    const double bound = std::max(held / dt_sec + inflow, 0.0);
    if (is_first) is_held = draw > bound ? 1 : 0;
    if (!is_held) return 1.0f;
    return draw > bound ? static_cast<float>(bound / draw) : 1.0f;
}

void q1d_lateral_pass(const step_clock& clock, job_c& job, solverregion1d::SolverRegion1D& r, double dt_sec) {
    const q1d_face_values v = q1d_side_values_cleared(r.hydraulics);
    const auto n = static_cast<std::size_t>(std::max(job.num_l_weir, 0));
    if (is_supply_held.size() < n) is_supply_held.resize(n, 0);
    // (the step's first outer iteration: no Newton iteration made yet)
    const bool is_first = r.convergence.num_iter == 0;
    for (int32_t nlw = 1; nlw <= job.num_l_weir && nlw <= mod_data::l_weir_i_a.ubound(); ++nlw)
        q1d_compute_lat(clock, dt_sec, job, r, nlw, v.flow, v.dz_up, v.dz_dn, is_first,
                        is_supply_held[static_cast<std::size_t>(nlw - 1)]);
    // Pump stations: the flow and derivatives their computation left, as at the step start.
    q1d_add_pump_sides(v);
}

void q1d_family_pass(solvercontrol::SolverControl& control, solverregion1d::SolverRegion1D& r) {
    const q1d_face_values v = q1d_family_values_cleared(r.hydraulics);
    const ValueView &flow = v.flow, &dz_hw = v.dz_up, &dz_tw = v.dz_dn;
    solvercontrol::initsolvercontrolcheckouterconv(control, true);
    const gridgeometry1d::GridGeometry1D& g = r.geometry.gridgeom;
    const Array1<double>& ws = r.engine.cellwsel;
    for (int32_t ibc = 1; ibc <= mod_ibc::nibc && ibc <= varo_ibc::ibc_con.ubound(); ++ibc) {
        const ibc_con_rec& con = varo_ibc::ibc_con(ibc);
        if (con.ibc_kind != 5 || flow.absent()) continue;
        // The structure's face i1 joins the cell upstream of it to the cell that spans the
        // structure (the from-cell of face i1 + 1).
        const int32_t i1 = con.ics_up;
        if (i1 < 1 || i1 + 1 > g.nxsfaces) continue;
        const auto z1 = static_cast<float>(ws(g.facecell_us(i1)));
        const auto z2 = static_cast<float>(ws(g.facecell_us(i1 + 1)));
        const auto qface = static_cast<float>(r.engine.faceflow(i1));
        mod_ccomp::z(i1) = z1;
        mod_ccomp::z(i1 + 1) = z2;
        mod_ccomp::q(i1) = qface;
        mod_ccomp::dz(i1) = 0.0f;
        mod_ccomp::dz(i1 + 1) = 0.0f;
        // The family's flow runs from the higher to the lower surface (the section slot and
        // the face flow do not enter it).
        const rc_flow f = rchy_q1d(ibc, 1, z1, z2);
        const bool is_reverse = z2 > z1;
        const float qtotal = is_reverse ? -f.q : f.q;
        const float d_up = is_reverse ? -f.dq_dzt : f.dq_dzh;  // by the upstream cell's surface
        const float d_dn = is_reverse ? -f.dq_dzh : f.dq_dzt;  // by the downstream cell's surface
        const int32_t n_pt = varo_ibc::ibc_q1d_fmrc_pt_a(ibc);
        flow(n_pt) = static_cast<double>(qtotal);
        const float q_abs = std::fabs(qtotal);
        if (q_abs > 1.0e-4f) {
            const float err = std::fabs(qtotal - qface) / q_abs;
            if (err > 0.001f) solvercontrol::initsolvercontrolcheckouterconv(control, false);
        }
        dz_hw(n_pt) = static_cast<double>(d_up);
        dz_tw(n_pt) = static_cast<double>(d_dn);
    }
}

}  // namespace

void q1d_store_inflow(const job_c& job, int32_t nst, int32_t nslot, float qtotal) {
    if (qtotal > 1.0e38f) qtotal = 0.0f;
    if (nst < 1 || nst > mod_data::store_a.ubound() || nst > mod_qvx_best::store_qvx_a.ubound() ||
        nst > mod_qvx_best::store_qvx_best_a.ubound())
        return;
    store& st = mod_data::store_a(nst);
    if (nslot >= 1 && st.con_q_a.allocated() && nslot <= st.con_q_a.ubound()) st.con_q_a(nslot) = qtotal;
    store_qvx& best = mod_qvx_best::store_qvx_best_a(nst);
    store_qvx& cur = mod_qvx_best::store_qvx_a(nst);
    if (nslot >= 1 && nslot <= best.num_slot && nslot <= best.slot_flow.size() && job.is_unsteady) {
        best.slot_flow(nslot) = qtotal;
        if (nslot <= cur.slot_flow.size()) cur.slot_flow(nslot) = qtotal;
    }
    best.flow_net = qtotal;
    cur.flow_net = qtotal;
    cur.flow_in = qtotal;
    cur.flow_out = 0.0f;
}

void q1d_compute_lat(const step_clock& clock, double dt_sec, job_c& job, solverregion1d::SolverRegion1D& r, int32_t nlw,
                     const ValueView& ls_flow_values, const ValueView& ls_dz_hw, const ValueView& ls_dz_tw,
                     bool is_first, char& is_held) {
    l_weir_i& rec = mod_data::l_weir_i_a(nlw);
    lw_un_rec* sp = lw_un_rec_if_set_up(nlw);
    if (sp == nullptr) return;
    lw_un_rec& s = *sp;
    const int32_t k_res = rec.nlw;
    const bool has_res = k_res >= 1 && k_res <= mod_qvx_best::l_weir_qvx_a.ubound() &&
                         k_res <= mod_qvx_best::l_weir_qvx_best_a.ubound();

    // 1. The structure at the current model state.
    wl_un_args a;
    a.nsec = rec.nsec;
    a.ibc = has_res ? mod_qvx_best::l_weir_qvx_a(k_res).ibc : 0;
    a.time = 0.0f;
    a.iter = 0;
    a.theta = 1.0f;
    a.dt = static_cast<float>(dt_sec);
    wl_un(job, a, rec, s, network_env(clock), 0.0f);
    // (the evaluation and its result records scaled together: the books take what the sides take)
    const float ratio = cell_supply_limit(r, rec, s, dt_sec, is_first, is_held);
    if (is_held) lw_q_sum_scale(s.l, s.st.c, s.o, ratio);

    // 2. Each piece's flow and derivatives into its own side.
    const lw_calc& c = s.st.c;
    for (int32_t j = 1; j <= rec.q1d_num_piece && !ls_flow_values.absent(); ++j) {
        const int32_t k = rec.q1d_piece_bdry_a(j);
        const auto i = static_cast<std::size_t>(j - 1);
        if (i >= c.q_sta.size()) break;
        ls_flow_values(k) += static_cast<double>(c.q_sta[i]);
        ls_dz_hw(k) += static_cast<double>(c.dqdz_hw_sta[i]);
        ls_dz_tw(k) += static_cast<double>(c.dqdz_tw_sta[i]);
    }
    if (!has_res) return;

    // 3.-5. Result records: the total, the packed evaluation, the total again with the flows
    // of the faces at the first and last headwater sections.
    l_weir_qvx& cur = mod_qvx_best::l_weir_qvx_a(k_res);
    l_weir_qvx& best = mod_qvx_best::l_weir_qvx_best_a(k_res);
    best.flow_total = cur.flow_total = lat_total_flow(s);
    const int32_t nb = rec.breach.breach_pt;
    const levee_breach_con* breach = rec.is_breach && nb >= 1 && nb <= mod_un_data::levee_breach_con_a.ubound()
                                         ? &mod_un_data::levee_breach_con_a(nb)
                                         : nullptr;
    const lw_pack_info info = lw_un_pack_info(rec, s);
    l_weir_qvx_pack(job, cur, info, s.l, s.st.c, s.o, breach, 0.0f, 0.0f, 0.0f, 0.0f, best);
    const float qtotal = lat_total_flow(s);
    for (l_weir_qvx* res : {&best, &cur}) {
        res->flow_total = qtotal;
        if (rec.q1d_hw_face_a.size() > 0) {
            res->flow_hw_us = static_cast<float>(r.engine.faceflow(rec.q1d_hw_face_a(1)));
            res->flow_hw_ds = static_cast<float>(r.engine.faceflow(rec.q1d_hw_face_a(rec.q1d_hw_face_a.ubound())));
        }
    }

    // 6. A storage-area tailwater takes the total as its inflow.
    if (s.tw == lw_un_side::storage_area) q1d_store_inflow(job, info.nst_tw, info.nslot_tw, qtotal);
}

void q1d_compute(solvercontrol::SolverControl& control) {
    solverregion1d::SolverRegion1D& r = mod_q1d::solverregion;
    job_c& job = mod_tepo::job_c;
    // (the step length the region's step was given)
    // The step's clock as the step's solve handed it in the control (the gates' moves and the
    // breaches' growth read it); a call outside a step's solve takes it from the run's clock.
    if (job.num_l_weir > 0)
        q1d_lateral_pass(control.clock ? *control.clock : step_clock_of_step(), job, r, control.dt);
    if (mod_ibc::nibc > 0) q1d_family_pass(control, r);
}

}  // namespace wep
