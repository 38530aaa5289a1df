// End-of-step processing of a 2D area: results, boundary-line flows and volumes; see
// q2d_step_end.h.
#include "coupling/q2d_step_end.h"

#include <algorithm>
#include <cmath>

#include "coupling/q2d_internal.h"
#include "coupling/q2d_lateral.h"
#include "coupling/q2d_lateral_caps.h"
#include "coupling/q2d_lateral_stage.h"
#include "coupling/q2d_reach_end.h"
#include "coupling/q2d_step_books.h"
#include "services/store_wrappers.h"
#include "solver/grid_bath_tables.h"
#include "solver/loop_chunk.h"
#include "state/fv_settings.h"
#include "state/mod_time.h"
#include "state/unsteady_arrays.h"

namespace wep {

using solverregion2d::SolverRegion2D;
namespace hs = hydraulicsetup;

namespace {

// Allocated length of a result array, never beyond n.
template <class A>
long upto(const A& a, long n) {
    return std::min(a.size(), n);
}

// Internal-flow results: the flow into each internal-flow cell of the step.
void internal_flows(SolverRegion2D& r, q2d_area_state& st) {
    if (r.setup.int_flow_cells.size() <= 0) return;
    const hs::ValueView v = hs::gethydraulicsintbdryflowval(r.setup);
    for (long i = 1; i <= upto(st.int_flow_a, v.size()); ++i)
        st.int_flow_a(i) = static_cast<float>(-v(static_cast<int32_t>(i)));
}

// Face velocities of the external flow-hydrograph faces, left in the engine for the next
// step: into the area (negative), the line's flow over the face's flow area at its cell's
// water surface, no faster than the hydrograph's face velocity.
void flow_line_velocities(SolverRegion2D& r, const q2d_area& a, const Array1<hydro>& hydros) {
    if (!a.is_bc_hydro) return;
    gridbathstate::GridBathState& fb = solverregion2d::activefacestate(r, a.is_momentum);
    for (int32_t k = 1; k <= a.num_hydro; ++k) {
        const q2d_bc_flow& l = a.bc_hydro_a(k);
        if (l.is_precip || l.is_internal || l.nh_pt < 1 || l.nh_pt > hydros.size()) continue;
        const hydro& h = hydros(l.nh_pt);
        const long n = std::min({static_cast<long>(l.num), l.val_a.size(), l.face_a.size(), l.cell_a.size()});
        for (long j = 1; j <= n; ++j) {
            const int32_t f = l.face_a(j);
            if (f < 1 || f > r.face_vel.size()) continue;
            const float vmax = j <= h.vel_a.size() ? h.vel_a(j) : 0.0f;
            if (l.val_a(j) <= 0.0f) {
                r.face_vel(f) = 0.0;
                continue;
            }
            gridbathface::updatebathface(r.geometry.bath.faces(f), r.wsel(l.cell_a(j)), r.geometry.grid.facelength(f),
                                         fb.facewsel(f), fb.facearea(f), fb.facehydrad(f), fb.facemann(f));
            const float area = static_cast<float>(fb.facearea(f));
            if (area <= 0.0f) {
                r.face_vel(f) = -vmax;
                continue;
            }
            float v = -(l.val_a(j) / area);
            if (std::fabs(v) > std::fabs(vmax)) v = -vmax;
            r.face_vel(f) = v;
        }
    }
}

// A boundary face's flow of the step (positive out): its velocity over the face's flow
// area in the face state fb of the area's equation set, and the face flow itself when kept.
void boundary_face(const gridbathstate::GridBathState& fb, q2d_area_state& st, int32_t f, double q) {
    if (f < 1 || f > fb.facearea.size()) return;
    const float area = static_cast<float>(fb.facearea(f));
    if (area > 0.0f && f <= st.face_vel_a.size()) st.face_vel_a(f) = static_cast<float>(q / area);
    if (f <= st.face_flow_a.size()) st.face_flow_a(f) = static_cast<float>(q);
}

void count_volume(q2d_area_state& st, double q, double dt) {
    (q <= 0.0 ? st.vol_in : st.vol_out) += std::fabs(q * dt);
}

double bc_flow(const q2d_area_state& st, int32_t cell) {
    return cell >= 1 && cell <= st.cell_bc_flow_a.size() ? st.cell_bc_flow_a(cell) : 0.0;
}
float ws_at(const SolverRegion2D& r, int32_t cell) {
    return cell >= 1 && cell <= r.wsel.size() ? static_cast<float>(r.wsel(cell)) : q2d_unset;
}

void normal_depth_lines(double dt, const SolverRegion2D& r, const gridbathstate::GridBathState& fb, q2d_area& a,
                        q2d_area_state& st) {
    for (int32_t k = 1; k <= a.num_nd; ++k) {
        q2d_bc_nd& l = a.bc_nd_a(k);
        for (int32_t j = 1; j <= l.num; ++j) {
            const int32_t ic = l.cell_a(j);
            const double q = bc_flow(st, ic);
            if (j <= l.val_a.size()) l.val_a(j) = static_cast<float>(q);
            if (j <= l.ws_a.size()) l.ws_a(j) = ws_at(r, ic);
            l.work1 -= q * dt;
            boundary_face(fb, st, l.face_a(j), q);
            count_volume(st, q, dt);
        }
    }
}

void rating_curve_lines(double dt, const SolverRegion2D& r, const gridbathstate::GridBathState& fb, q2d_area& a,
                        q2d_area_state& st) {
    for (int32_t k = 1; k <= a.num_rc; ++k) {
        q2d_bc_rc& l = a.bc_rc_a(k);
        double total = 0.0;
        for (int32_t j = 1; j <= l.num; ++j) {
            const int32_t ic = l.cell_a(j);
            const double q = bc_flow(st, ic);
            if (j <= l.ws_a.size()) l.ws_a(j) = ws_at(r, ic);
            if (j <= l.val_a.size()) l.val_a(j) = static_cast<float>(q);
            boundary_face(fb, st, l.face_a(j), q);
            total += q;
        }
        l.work1 -= total * dt;
        count_volume(st, total, dt);
    }
}

void hydrograph_lines(double dt, const SolverRegion2D& r, const gridbathstate::GridBathState& fb, q2d_area& a,
                      q2d_area_state& st, const Array1<hydro>& hydros) {
    for (int32_t i = 1; i <= hydros.size(); ++i) {
        const hydro& h = hydros(i);
        if (h.area_2d != a.nqd || h.is_precip) continue;
        const long n = std::min<long>(h.num_cell, h.cell_a.size());
        if (h.is_flow) {
            if (h.bc_line < 1 || h.bc_line > a.num_hydro) continue;
            q2d_bc_flow& l = a.bc_hydro_a(h.bc_line);
            for (long j = 1; j <= upto(l.ws_a, n); ++j) l.ws_a(j) = ws_at(r, h.cell_a(j));
        } else if (h.is_stage) {
            if (h.bc_line < 1 || h.bc_line > a.num_stage) continue;
            q2d_bc_stage& l = a.bc_stage_a(h.bc_line);
            for (long j = 1; j <= upto(l.face_a, n); ++j) {
                const double q = bc_flow(st, h.cell_a(j));
                if (j <= l.val_a.size()) l.val_a(j) = static_cast<float>(q);
                boundary_face(fb, st, l.face_a(j), q);
                l.work1 -= q * dt;
                count_volume(st, q, dt);
            }
        }
    }
}

// Net flow into each cell: its source flow and the face flows oriented into it.
void net_cell_flows(SolverRegion2D& r, q2d_area_state& st) {
    if (st.cell_net_flow_a.size() <= 0) return;
    st.cell_net_flow_a.fill(0.0f);
    const gridgeometry::GridGeometry& g = r.geometry.grid;
    if (r.setup.int_flow_cells.size() > 0) {
        const hs::ValueView v = hs::gethydraulicsintbdryflowval(r.setup);
        for (int32_t i = 1; i <= std::min<int32_t>(st.num_int_cell, v.size()); ++i) {
            const int32_t c = r.setup.int_flow_cells(i);
            if (c >= 1 && c <= st.cell_net_flow_a.size()) st.cell_net_flow_a(c) = static_cast<float>(-v(i));
        }
    }
    if (st.face_flow_a.size() <= 0) return;
    for (int32_t c = 1; c <= upto(st.cell_net_flow_a, g.ncells); ++c) {
        const auto faces = gridgeometry::getccwfacesaroundcell(g, c);
        const auto signs = gridgeometry::getccwfaceoriensaroundcell(g, c);
        for (int32_t k = 1; k <= gridgeometry::getnumfacesaroundcell(g, c); ++k)
            st.cell_net_flow_a(c) -= static_cast<float>(signs(k)) * st.face_flow_a(faces(k));
    }
}

// A face point keeps the engine's velocity only when every adjacent face reconstructs the
// same one and every face meeting there carries flow.
void face_point_velocities(const SolverRegion2D& r, q2d_area_state& st, const q2d_engine_step& eng) {
    const gridgeometry::GridGeometry& g = r.geometry.grid;
    if (eng.node_vx8.size() <= 0 || eng.node_vy8.size() <= 0) return;
    const int32_t rows = static_cast<int32_t>(eng.node_vx8.extent(1));
    const long np = std::min({upto(st.node_vx_a, g.nfacepoints), st.node_vy_a.size(), eng.node_vx8.extent(2)});
    const auto still = [&](int32_t f) { return static_cast<float>(r.face_vel(f)) == 0.0f; };
    for (int32_t p = 1; p <= np; ++p) {
        const int32_t m = std::min(gridgeometry::getnumfacesaroundnode(g, p), rows);
        if (m < 1) continue;
        const auto faces = gridgeometry::getccwfacesaroundnode(g, p);
        float vx = static_cast<float>(eng.node_vx8(1, p)), vy = static_cast<float>(eng.node_vy8(1, p));
        if (still(faces(1))) vx = vy = 0.0f;
        st.node_vx_a(p) = vx;
        st.node_vy_a(p) = vy;
        if ((vx == 0.0f && vy == 0.0f) || m < 2) continue;
        for (int32_t k = 2; k <= m; ++k)
            if (!(static_cast<float>(eng.node_vx8(k, p)) == vx) || !(static_cast<float>(eng.node_vy8(k, p)) == vy) ||
                still(faces(k))) {
                st.node_vx_a(p) = 0.0f;
                st.node_vy_a(p) = 0.0f;
            }
    }
}

}  // namespace

void q2d_area_line_results(const SolverRegion2D& r, q2d_area& a, q2d_area_state& st, const Array1<hydro>& hydros) {
    if (mod_un_custom::custom(custom_slot::skip_output)) return;  // "SKIP_OUTPUT"
    // the face state the equation set holds; a step of length 0 moves no volume
    const gridbathstate::GridBathState& fb = solverregion2d::activefacestate(r, a.is_momentum);
    if (a.is_bc_nd && st.is_wet) normal_depth_lines(0.0, r, fb, a, st);
    if (a.is_bc_rc) rating_curve_lines(0.0, r, fb, a, st);
    hydrograph_lines(0.0, r, fb, a, st, hydros);
}

void q2d_solve_area_end(double dt, SolverRegion2D& r, q2d_area& a, q2d_area_state& st, Array1<hydro>& hydros,
                        q2d_links& links, const q2d_run_settings& s, q2d_engine_step& eng) {
    st.dt_sec = static_cast<float>(dt);
    st.is_shear_suppressed = false;  // a step of its own: its shear is computed again
    // the face state the equation set brought up to date in the step's outer iterations
    const gridbathstate::GridBathState& fb = solverregion2d::activefacestate(r, a.is_momentum);
    if (st.is_wet) {
        // what the structures drew beyond a cell's water comes from the cells around it
        q2d_lat_side_deficits(r, a, links);
        internal_flows(r, st);
        if (eng.postprocessvelocities) eng.postprocessvelocities(r);
        if (eng.postprocessbcflow) eng.postprocessbcflow(r, st.cell_bc_flow_a);
        if (a.num_reach_con > 0) q2d_reach_heads_settle(a, st, r, links, dt);
        flow_line_velocities(r, a, hydros);
        // the step's results per cell and face, element by element, in one region: surfaces
        // (each cell's surface tested for a number while the run has not reported an
        // instability, and its running extremes outside warm-up, from the value just
        // written), depths and face velocities side by side; the cells beyond the surfaces
        // written that the test or the extremes cover hold those of earlier steps
        const long nws = upto(st.cell_ws_a, r.wsel.size());
        const long ndepth = upto(st.cell_depth_a, r.wsel.size());
        const long nvel = upto(st.face_vel_a, r.face_vel.size());
        const long nnan = q2d_step_instability_pending() ? upto(st.cell_ws_a, r.geometry.grid.ncells) : 0;
        const long next = mod_time::time_step_end >= 0.0f ? q2d_step_ws_extremes_count(st) : 0;
        const long ntail = std::max(nnan, next);
        const float t_ext = q2d_step_extremes_time();
        long first = nnan + 1, first_tail = nnan + 1;  // the first cell whose surface is not a number
        const auto diagnose = [&st, nnan, next, t_ext](long i, long& first_nan) {
            if (i <= nnan && jov_isnan(st.cell_ws_a(i))) first_nan = std::min(first_nan, i);
            if (i <= next) q2d_step_ws_extremes_cell(st, i, t_ext);
        };
        gridops::TeamShares shares;
#pragma omp parallel reduction(min : first, first_tail)
        {
            shares.deal_each(1, nws, [&](long i) {
                st.cell_ws_a(i) = static_cast<float>(r.wsel(i));
                diagnose(i, first);
            });
            shares.deal_each(nws + 1, ntail, [&](long i) { diagnose(i, first_tail); });
            shares.deal_each(1, ndepth, [&](long i) {
                st.cell_depth_a(i) =
                    static_cast<float>(r.wsel(i) - solverregion2d::cellbottom(r, static_cast<int32_t>(i)));
            });
            shares.deal_each(1, nvel, [&](long j) { st.face_vel_a(j) = static_cast<float>(r.face_vel(j)); });
        }
        if (std::min(first, first_tail) <= nnan) q2d_step_report_instability(a, &r, &links, std::min(first, first_tail));
        if (s.is_laplace && a.is_momentum && st.face_op_a.extent(2) >= 2) {
            const long n = std::min({st.face_op_a.extent(1), eng.lap_u.size(), eng.lap_v.size()});
            gridops::each_by_shares(1, n, [&](long j) {
                st.face_op_a(j, 1) = static_cast<float>(eng.lap_u(j));
                st.face_op_a(j, 2) = static_cast<float>(eng.lap_v(j));
            });
        }
        if ((s.is_adapt_time_step && s.is_courant_residence_time) || s.is_hdf_extra) {
            const long n = std::min({st.face_flow_a.size(), r.face_vel.size(), fb.facearea.size()});
            gridops::each_by_shares(1, n, [&](long j) {
                st.face_flow_a(j) = static_cast<float>(r.face_vel(j) * fb.facearea(j));
            });
        }
        if (s.is_adapt_time_step) q2d_step_courant(dt, r, st, s, eng);
        q2d_step_convergence(r, a, st);
    }
    // lateral structures joined to the area, wet or dry
    if (static_cast<std::size_t>(a.nqd) >= 1 && static_cast<std::size_t>(a.nqd) <= links.stores.size()) {
        const q2d_store_link& store = links.stores[static_cast<std::size_t>(a.nqd - 1)];
        for (int32_t n : store.lat_con) {
            q2d_solve_area_end_lat_caps(dt, r, a, st, links, n);
            const bool stage_form = n >= 1 && static_cast<std::size_t>(n) <= links.lats.size() &&
                                    links.lats[static_cast<std::size_t>(n - 1)].is_q2d_stage;
            if (stage_form)
                q2d_solve_area_end_lat_stage(dt, r, st, links.lats[static_cast<std::size_t>(n - 1)], n);
            else
                q2d_solve_area_end_lat(r, a, st, links, n);
        }
    }
    // structures between 2D cells with a side in the area: their results at the final stages
    q2d_internal_area_end(r, a, st, links);
    if (mod_un_custom::custom(custom_slot::skip_output)) return;  // "SKIP_OUTPUT"
    if (a.is_bc_nd && st.is_wet) normal_depth_lines(dt, r, fb, a, st);
    if (a.is_bc_rc) rating_curve_lines(dt, r, fb, a, st);
    if (a.num_reach_con > 0) q2d_solve_area_end_reach(a, st, r, links, dt);
    hydrograph_lines(dt, r, fb, a, st, hydros);
    if (!st.is_wet) return;
    q2d_step_books_check(a, st, r, links);
    if (s.is_hdf_extra) {
        gridbathstate::copyfacewsel(fb, st.face_ws_a);
        net_cell_flows(r, st);
    }
    if (s.is_node_x_y) face_point_velocities(r, st, eng);
    if (mod_time::time_step_end >= 0.0f) q2d_step_vel_extremes(st);
}

}  // namespace wep
