// Reach ends joined to 2D flow areas on the 2D side. See the header.
#include "coupling/q2d_reach_end.h"

#include <algorithm>
#include <cmath>
#include <vector>
#include <cstddef>

#include "core/markers.h"
#include "coupling/q2d_lateral_caps.h"
#include "coupling/q2d_line_flow.h"
#include "state/mod_data.h"
#include "state/reach_2d_link.h"
#include "state/reach_records.h"

namespace wep {

using solverregion2d::SolverRegion2D;

namespace {

void end_of(const reach_2d_link& l, q2d_reach_end& e) {
    e.is_2d = l.is_linked;
    e.nqd = l.nqd;
    e.link_cell = l.cell_ext_a;
    e.link_face = l.face_a;
}

// The starting flow the run data give a reach: its flow of the first steady profile at its
// first node (the last matching entry wins). Unset above 1e38 when no entry gives a
// positive, defined flow there.
float run_data_start_flow(int32_t node_first) {
    float q = q2d_unset;
    if (node_first < 1 || mod_data::q_num_a.size() < 1 || !mod_data::q_a.allocated() || !mod_data::q_node_a.allocated())
        return q;
    if (mod_data::q_a.extent(2) < 1 || mod_data::q_node_a.extent(2) < 1) return q;
    const long nq = std::min<long>({static_cast<long>(mod_data::q_num_a(1)), static_cast<long>(mod_data::q_a.extent(1)),
                                    static_cast<long>(mod_data::q_node_a.extent(1))});
    for (int32_t e = 1; e <= nq; ++e) {
        const float v = mod_data::q_a(e, 1);
        if (mod_data::q_node_a(e, 1) == node_first && std::isfinite(v) && v > 0.0f && v < defined_limit) q = v;
    }
    return q;
}

// The growth of the area's outflow into the reach leaving it through end e (ft^2/s per ft
// the end's stage falls), and the stage the area held the end's virtual cells at, from the
// area's state: the outflow q_2d over the faces grows as the root of the head between the
// cells inside and the virtual cells (a head under 0.05 ft counts as 0.05 ft).
void head_growth(reach_2d_link& e, const q2d_reach_end& re, const SolverRegion2D& r) {
    e.k_out = 0.0f;
    e.wsel_held = reach_2d_unset;
    double zh = 0.0, zi = 0.0;
    int32_t nh = 0, ni = 0;
    for (int32_t c : re.link_cell)
        if (c >= 1 && c <= r.wsel.size()) zh += r.wsel(c), ++nh;
    for (int32_t c : e.cell_in_a)
        if (c >= 1 && c <= r.wsel.size()) zi += r.wsel(c), ++ni;
    if (nh < 1 || ni < 1 || !(e.q_2d < defined_limit)) return;
    const double head = std::max(std::fabs(zi / ni - zh / nh), 0.05);
    e.wsel_held = static_cast<float>(zh / nh);
    e.k_out = static_cast<float>(std::fabs(static_cast<double>(e.q_2d)) / (2.0 * head));
}

// The flows out of the area through the faces of the reach heads its step settles, bounded by
// the water the area held when its solve began and took in since (books_vol_beg and the books
// of q2d_step_books): a solve that drained its cells under their bottoms through a head (the
// raise to the bottoms then made that water up) passed more than the area held, and the
// settling gave it all back (a 0.4 ft basin at theta 0.6: 4,339 cfs out over a 5-minute step
// where the basin held 890 cfs of it, 23.7 acre-ft made). Beyond that bound each head's
// outflow is scaled down alike.
void heads_outflow_bound(const q2d_area& a, q2d_area_state& st, const q2d_links& links, double dt) {
    if (!(st.books_vol_beg < 1.0e30) || !(dt > 0.0)) return;
    std::vector<int32_t> cells;
    double out = 0.0;
    for (int32_t i = 1; i <= std::min<long>(a.num_reach_con, a.reach_con_a.size()); ++i) {
        const int32_t nr = a.reach_con_a(i);
        const reach_2d_links* l = reach_2d_of(nr);
        if (!l || nr < 1 || static_cast<std::size_t>(nr) > links.reaches.size()) continue;
        const q2d_reach_end& re = links.reaches[static_cast<std::size_t>(nr - 1)].us;
        if (!(re.is_2d && re.nqd == a.nqd && l->us.q_taken < defined_limit)) continue;
        for (int32_t c : re.link_cell)
            if (c >= 1 && c <= st.cell_bc_flow_a.size() && st.cell_bc_flow_a(c) > 0.0) {
                cells.push_back(c);
                out += st.cell_bc_flow_a(c);
            }
    }
    const double held = st.books_vol_beg + (st.vol_in + st.vol_reach_in - st.books_in_beg);
    if (!(out * dt > held) || cells.empty()) return;
    const double share = held > 0.0 ? held / (out * dt) : 0.0;
    for (int32_t c : cells) st.cell_bc_flow_a(c) *= share;
}

}  // namespace

void q2d_reach_heads_settle(const q2d_area& a, q2d_area_state& st, SolverRegion2D& r, const q2d_links& links,
                            double dt) {
    heads_outflow_bound(a, st, links, dt);
    for (int32_t i = 1; i <= std::min<long>(a.num_reach_con, a.reach_con_a.size()); ++i) {
        const int32_t nr = a.reach_con_a(i);
        reach_2d_links* l = reach_2d_of(nr);
        if (!l || nr < 1 || static_cast<std::size_t>(nr) > links.reaches.size()) continue;
        const q2d_reach_end& re = links.reaches[static_cast<std::size_t>(nr - 1)].us;
        reach_2d_link& e = l->us;
        e.q_left = 0.0;
        e.is_settled = re.is_2d && re.nqd == a.nqd && e.q_taken < defined_limit;
        if (!e.is_settled) continue;
        // the water the area gave through the end's faces that the reach did not take (or
        // took beyond it) goes back into (comes out of) the cells inside each face, in
        // proportion to the face's flow, and the rings of cells around them until they cover
        // 4 k_out dt and the plan area it would raise by 0.01 ft: the rise it makes there grows
        // the next step's outflow (by about k_out a foot the cells inside rise) by at most a
        // quarter of the flow put back, where in the cells inside alone, over a shallow head,
        // it would swing the outflow more each step
        const std::size_t n = std::min(re.link_cell.size(), e.cell_in_a.size());
        const auto flow_of = [&](std::size_t k) {
            const int32_t c = re.link_cell[k];
            return c >= 1 && c <= st.cell_bc_flow_a.size() ? st.cell_bc_flow_a(c) : 0.0;
        };
        double f = 0.0, w = 0.0, left = 0.0;
        for (std::size_t k = 0; k < n; ++k) f += flow_of(k), w += std::fabs(flow_of(k));
        const double dv = (f - static_cast<double>(e.q_taken)) * dt;
        const double spread = std::max(4.0 * static_cast<double>(e.k_out) * dt, std::fabs(dv) / 0.01);
        for (std::size_t k = 0; k < n; ++k) {
            const double share = w > 0.0 ? std::fabs(flow_of(k)) / w : 1.0 / static_cast<double>(n);
            left += q2d_cell_change_volume(r, e.cell_in_a[k], dv * share, spread * share, links.draw_work);
        }
        e.q_left = dt > 0.0 ? left / dt : 0.0;
    }
}

void q2d_reach_heads_growth(const q2d_area& a, const SolverRegion2D& r, const q2d_links& links) {
    for (int32_t i = 1; i <= std::min<long>(a.num_reach_con, a.reach_con_a.size()); ++i) {
        const int32_t nr = a.reach_con_a(i);
        reach_2d_links* l = reach_2d_of(nr);
        if (!l || nr < 1 || static_cast<std::size_t>(nr) > links.reaches.size()) continue;
        const q2d_reach_end& re = links.reaches[static_cast<std::size_t>(nr - 1)].us;
        if (re.is_2d && re.nqd == a.nqd) head_growth(l->us, re, r);
    }
}

void q2d_reach_links_from_model(q2d_links& links) {
    const long n = static_cast<long>(mod_reach2d::link_a.size());
    if (static_cast<long>(links.reaches.size()) < n) links.reaches.resize(static_cast<std::size_t>(n));
    for (long nr = 1; nr <= n; ++nr) {
        const reach_2d_links& l = mod_reach2d::link_a(nr);
        if (!l.us.is_linked && !l.ds.is_linked) continue;
        q2d_reach_link& rl = links.reaches[static_cast<std::size_t>(nr - 1)];
        if (l.us.is_linked) end_of(l.us, rl.us);
        if (l.ds.is_linked) {
            end_of(l.ds, rl.ds);
            rl.ds_sta = l.ds.fpoint_sta_a;
        }
        if (nr <= mod_data::reach.ubound()) {
            rl.node_us = mod_data::reach(nr).node_first;
            rl.node_ds = mod_data::reach(nr).node_last;
        }
        // A reach leaving an area starts from the flow the run data give it: that is its
        // user starting flow and the flow its upstream end holds until the area's first step.
        if (l.us.is_linked && !rl.is_q_ic_user) {
            const float q = run_data_start_flow(rl.node_us);
            if (is_defined(q)) {
                rl.is_q_ic_user = true;
                rl.q_ic_user = q;
                if (!is_defined(rl.us.q_bc)) rl.us.q_bc = q;
            }
        }
    }
}

void q2d_reach_start_flows_to_model(const q2d_links& links) {
    const long n = std::min(static_cast<long>(mod_reach2d::link_a.size()), static_cast<long>(links.reaches.size()));
    for (long nr = 1; nr <= n; ++nr) {
        reach_2d_link& us = mod_reach2d::link_a(nr).us;
        const float q = links.reaches[static_cast<std::size_t>(nr - 1)].us.q_bc;
        if (us.is_linked && is_defined(q)) us.q_bc = q;
    }
}

void q2d_solve_area_end_reach(q2d_area& a, q2d_area_state& st, SolverRegion2D& r, q2d_links& links, double dt) {
    for (int32_t i = 1; i <= std::min<long>(a.num_reach_con, a.reach_con_a.size()); ++i) {
        const int32_t nr = a.reach_con_a(i);
        reach_2d_links* l = reach_2d_of(nr);
        if (!l || static_cast<std::size_t>(nr) > links.reaches.size()) continue;
        const q2d_reach_link& rl = links.reaches[static_cast<std::size_t>(nr - 1)];
        // upstream end: the area's outflow through the end's virtual cells
        if (rl.us.is_2d && rl.us.nqd == a.nqd) {
            double f = 0.0;
            for (int32_t c : rl.us.link_cell)
                if (c >= 1 && c <= st.cell_bc_flow_a.size()) f += st.cell_bc_flow_a(c);
            l->us.q_2d = static_cast<float>(f);
            // settled within the step, the area gave what the reach took (less what no cell
            // held when the reach took more)
            if (l->us.is_settled) f = static_cast<double>(l->us.q_taken) - l->us.q_left;
            l->us.is_settled = false;
            head_growth(l->us, rl.us, r);
            if (f > 0.0)
                st.vol_reach_out += std::fabs(f * dt);
            else
                st.vol_reach_in += std::fabs(f * dt);
        }
        // downstream end: conveyance-weighted water surface of the cells inside its faces
        if (rl.ds.is_2d && rl.ds.nqd == a.nqd) {
            const reach_2d_link& d = l->ds;
            const double el_ref = d.el_min;
            double k_total = 0.0, kd = 0.0;
            for (std::size_t k = 0; k < rl.ds.link_face.size() && k < d.cell_in_a.size(); ++k) {
                const int32_t m = d.cell_in_a[k];
                const int32_t f = rl.ds.link_face[k];
                if (f >= 1 && f <= st.face_vel_a.size() && k < rl.ds_vel_slice.size())
                    st.face_vel_a(f) = -rl.ds_vel_slice[k];
                if (m < 1 || m > r.wsel.size()) continue;
                double area = 0.0;
                const double kf = q2d_solve_area_beg_flow_k2(r.wsel(m), m, f, r, true, area);
                if (kf > 0.0) {
                    k_total += kf;
                    kd += kf * (r.wsel(m) - el_ref);
                }
            }
            l->ds.wsel_2d = static_cast<float>(k_total > 0.0 ? kd / k_total + el_ref : el_ref);
        }
    }
}

}  // namespace wep
