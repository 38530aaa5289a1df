// Lateral structures joined to 2D flow areas inside the run; see q2d_lateral.h.
#include "coupling/q2d_lateral.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "coupling/q2d_internal.h"
#include "coupling/q2d_lateral_caps.h"
#include "coupling/q2d_lateral_inside.h"
#include "coupling/q2d_lateral_stage.h"
#include "coupling/q2d_step_beg.h"

#include "core/markers.h"
#include "core/text.h"
#include "input/consistency_check.h"
#include "coupling/lw_jobinit.h"
#include "coupling/lw_jobinit_q2d_checks.h"
#include "coupling/q2d_redo_lw.h"
#include "coupling/q2d_remote.h"
#include "services/mod_writ.h"
#include "services/table_search.h"
#include "state/gates_breaches.h"
#include "state/lateral_structure.h"
#include "state/mod_data.h"
#include "state/node.h"
#include "state/pump_storage.h"
#include "state/q2d_area.h"
#include "state/result_generations.h"
#include "state/struc_links.h"
#include "structures/lateral_outlets.h"
#include "structures/lateral_unsteady.h"

namespace wep {

using solverregion2d::SolverRegion2D;

namespace {

int32_t area_of_store(int32_t nst) {
    return nst >= 1 && nst <= mod_data::store_a.ubound() ? mod_data::store_a(nst).nqd : 0;
}

// The breach record of a structure with a breach.
levee_breach_con* breach_of(const l_weir_i& rec) {
    const int32_t k = rec.breach.breach_pt;
    if (!rec.is_breach || k < 1 || k > mod_un_data::levee_breach_con_a.ubound()) return nullptr;
    return &mod_un_data::levee_breach_con_a(k);
}

void add_once(std::vector<int32_t>& list, int32_t n) {
    if (std::find(list.begin(), list.end(), n) == list.end()) list.push_back(n);
}

// The level down to which water in the cells behind a reach structure's tailwater side can
// run back over it into the reach: the lowest headwater value along the structure, not below
// its lowest opening (a flow back stops where the two sides stand level, or at the opening);
// -3.4e38 (all the cells' water) while the river has no headwater value.
double lat_drain_level(const lw_un_rec& u) {
    float hw = undefined;
    for (float x : u.st.c.ws_sta_hw)
        if (x < defined_limit) hw = std::min(hw, x);
    if (!(hw < defined_limit)) return -undefined;
    const float low = u.st.elmin < defined_limit ? u.st.elmin : -undefined;
    return static_cast<double>(std::max(hw, low));
}


// A cell's water surface in single precision and whether it is dry (bottom at or above it).
struct cell_ws {
    float ws = undefined;
    bool dry = true;
};
cell_ws cell_value(const SolverRegion2D& r, int32_t c) {
    if (c < 1 || c > r.wsel.size()) return {};
    const double w = r.wsel(c);
    return {static_cast<float>(w), solverregion2d::cellbottom(r, c) >= w};
}

// The merged stationing of a structure in its own record, as the segment-form results read
// it: the stations, per station the section node of a reach side, per interval the segment
// of a 2D side.
void record_segments(l_weir_i& rec, const lw_un_rec& u) {
    const lw_setup_out& su = u.su;
    const int32_t ns = su.n_sta();
    rec.num_seg = ns;
    rec.seg_sta_a.allocate(std::max(ns, 1));
    rec.seg_hw_a.allocate(std::max(ns, 1));
    rec.seg_tw_a.allocate(std::max(ns, 1));
    rec.seg_hw_cell_a.allocate(std::max(ns - 1, 1));
    rec.seg_tw_cell_a.allocate(std::max(ns - 1, 1));
    rec.seg_hw_cell_a.fill(0);
    rec.seg_tw_cell_a.fill(0);
    auto at = [](const auto& v, int32_t i) { return static_cast<std::size_t>(i) < v.size() ? v[static_cast<std::size_t>(i)] : 0; };
    for (int32_t i = 0; i < ns; ++i) {
        rec.seg_sta_a(i + 1) = su.sta_new[static_cast<std::size_t>(i)];
        rec.seg_hw_a(i + 1) = at(su.sta_new_hw_node, i);
        rec.seg_tw_a(i + 1) = at(su.sta_new_tw_node, i);
        if (i + 1 < ns) {
            rec.seg_hw_cell_a(i + 1) = at(su.sta_new_hw_int, i);
            rec.seg_tw_cell_a(i + 1) = at(su.sta_new_tw_int, i);
        }
    }
}

// The cell of every segment of a 2D side in the structure's record (the results' segment cells).
void record_cells(lw_side& side, const std::vector<int32_t>& cells) {
    side.cell_a.allocate(std::max<int32_t>(static_cast<int32_t>(cells.size()), 1));
    side.cell_a.fill(0);
    for (std::size_t i = 0; i < cells.size(); ++i) side.cell_a(static_cast<int32_t>(i + 1)) = cells[i];
}

}  // namespace

void q2d_lateral_jobinit(solvermultiple2d::SolverMultiple2D& multi, q2d_links& links) {
    const std::size_t n = mod_lw_un::rec_a.size();
    std::vector<lw_q2d_struct> structs(n);
    std::vector<lw_q2d_job> jobs(n);
    std::vector<lw_q2d_openings> opens(n);
    for (std::size_t k = 0; k < n; ++k) {
        lw_un_rec* u = lw_un_rec_if_set_up(static_cast<int32_t>(k + 1));
        if (!u || static_cast<long>(k + 1) > mod_data::l_weir_i_a.ubound()) continue;
        // A connection between two areas: its culverts, outlet rating curve and flow series
        // as the record holds them now (the plan's structure links, read after the
        // structure's set-up, give the outlets' stations and widths).
        const l_weir_i& r0 = mod_data::l_weir_i_a(static_cast<int32_t>(k + 1));
        if (lw_is_between_2d_areas(r0)) {
            u->comp = lw_components_of(r0, u->su);
            u->comp.rc.sta = r0.rc_sta - u->su.adj;
            u->comp.ts.sta = r0.ts_sta - u->su.adj;
        }
        record_segments(mod_data::l_weir_i_a(static_cast<int32_t>(k + 1)), *u);
        const bool hw_2d = u->in.hw.kind == lw_side_kind::area_2d, tw_2d = u->in.tw.kind == lw_side_kind::area_2d;
        // (a structure inside one area is laid onto its mesh with the other connections
        // between 2D cells, q2d_internal_jobinit)
        if (u->in.is_2d_internal || (!hw_2d && !tw_2d)) continue;
        if (u->in.ns < 1 || u->in.ns > mod_data::node_a.ubound()) continue;
        const l_weir_i& rec = mod_data::l_weir_i_a(static_cast<int32_t>(k + 1));
        lw_q2d_struct& s = structs[k];
        s = lw_q2d_struct_from_setup(u->in, u->su, mod_data::node_a(u->in.ns));
        // The stage form takes the weir's flow back from the area's boundary flows; its gates,
        // culverts, outlet rating curve and flow series pass what the river gives up to them
        // (the rows' flows, q2d_lat_accept_1d) to the cells behind the boundary cells, in every
        // 2D sub-step of the step. Operation rules and a flow split would change the river's
        // share of the structure's flow alone, part of which is the weir's, which the area
        // decides: the river would lose water the area never gets, or the reverse. Openings
        // whose ends lie at 2D cells of their own pass their flows there, as on the flow form
        // (the remote-opening route), beside the stage along the line.
        const std::string where = rtrim(s.river) + " " + rtrim(s.reach) + " " + rtrim(s.rs);
        if (s.is_q2d_stage && (rec.is_rule || rec.is_div_rule()))
            subsystem_not_available("lateral structures that give a 2D area a stage with operation rules or a flow split",
                                    where);
        s.hw.nst = u->in.hw.nst;
        s.tw.nst = u->in.tw.nst;
        s.has_gate = rec.num_gate > 0;
        s.has_culv = rec.is_clv;
        s.has_lrc = rec.is_rc;
        s.has_lts = rec.is_q_ts;
        s.weir_coef = u->in.weir_coef;
        s.weir = rec.nw >= 1 && rec.nw <= mod_data::weir_i_a.ubound() ? &mod_data::weir_i_a(rec.nw) : nullptr;
        jobs[k].s = &s;
        // Every opening is checked against the cell it draws from or discharges into.
        lw_q2d_openings& o = opens[k];
        const int32_t num = static_cast<int32_t>(k + 1);
        lw_q2d_openings_of(rec, num <= mod_lw::l_w_i_a.ubound() ? &mod_lw::l_w_i_a(num) : nullptr, u->su.adj,
                           lw_is_between_2d_areas(rec) ? u->comp.rc.sta : u->su.lrc_sta, o);
        o.is_hw_reach = u->in.hw.kind == lw_side_kind::reach;
        o.is_hw_store = u->in.hw.kind == lw_side_kind::storage_area || hw_2d;
        jobs[k].o = &o;
        // A breach: its fully formed crest is checked against the cells, and the cells at its
        // centre line give the breach its 2D stages.
        if (const levee_breach_con* b = breach_of(rec)) {
            s.is_levee_breach = true;
            s.breach_final = {b->width_max, b->bottom_final, b->slope_l_final, b->slope_r_final};
            // (its centre line as the breach data give it: those are read after the set-up)
            s.sta_breach_cl = rec.breach.sta_cl - u->su.adj;
        }
    }
    const lw_q2d_stores stores = lw_q2d_model_stores();
    jobinit_lw(jobs, lw_q2d_areas{multi, stores.nqd, stores.names, mod_data::si_feet});

    if (links.lats.size() < n) links.lats.resize(n);
    for (std::size_t k = 0; k < n; ++k) {
        if (!jobs[k].s) continue;
        const lw_q2d_struct& s = structs[k];
        q2d_lat_link& l = links.lats[k];
        const int32_t num = static_cast<int32_t>(k + 1);
        l_weir_i& rec = mod_data::l_weir_i_a(num);
        rec.nqd_hw = s.is_hw_q2d || s.is_internal ? area_of_store(s.hw.nst) : 0;
        rec.nqd_tw = s.is_tw_q2d || s.is_internal ? area_of_store(s.tw.nst) : 0;
        if (levee_breach_con* b = breach_of(rec)) {
            if (s.is_hw_q2d) {
                b->ref_ics = opens[k].nloc_hw;
                b->hw_weight = 1.0f;
            }
            if (s.is_tw_q2d) b->ref_ics_tw = opens[k].nloc_tw;
        }
        // (a side on an area boundary: the interior cell behind each segment's boundary cell,
        // the area's own cell the segment takes its water surface from)
        if (s.is_hw_q2d || s.is_internal) record_cells(rec.hw, s.is_internal ? s.hw.cell : s.hw.cell_in);
        if (s.is_tw_q2d || s.is_internal) record_cells(rec.tw, s.is_internal ? s.tw.cell : s.tw.cell_in);
        // (a connection between two areas has no river station: its name)
        l.location = lw_is_between_2d_areas(rec) ? "\"" + rtrim(s.conn_name) + "\""
                                                 : rtrim(s.river) + " " + rtrim(s.reach) + " " + rtrim(s.rs);
        l.is_q2d_internal = s.is_internal;
        l.is_q2d_stage = s.is_q2d_stage;
        auto store_link = [&](int32_t nqd) -> q2d_store_link* {
            return nqd >= 1 && static_cast<std::size_t>(nqd) <= links.stores.size()
                       ? &links.stores[static_cast<std::size_t>(nqd - 1)]
                       : nullptr;
        };
        if (s.is_internal) {
            l.nqd_hw = l.nqd_tw = area_of_store(s.hw.nst);
            l.seg_cell_hw = s.hw.cell;
            l.seg_cell_tw = s.tw.cell;
            if (q2d_store_link* sl = store_link(l.nqd_hw)) add_once(sl->hyd_lat, num);
            continue;
        }
        // A side on the area boundary: its area, boundary cells, faces, interior cells and
        // face-point stations; the structure joins that area's connections.
        auto join_side = [&](const lw_q2d_side& sd, bool& is_q2d, int32_t& nqd, std::vector<int32_t>& cell,
                             std::vector<int32_t>& face, std::vector<int32_t>& cell_in, std::vector<float>& sta) {
            is_q2d = true;
            nqd = area_of_store(sd.nst);
            cell = sd.cell;
            face = sd.face;
            cell_in = sd.cell_in;
            sta = sd.sta;
            q2d_store_link* sl = store_link(nqd);
            if (sl) add_once(sl->lat_con, num);
            return sl;
        };
        if (s.is_hw_q2d)
            join_side(s.hw, l.is_hw_q2d, l.nqd_hw, l.seg_cell_hw, l.seg_face_hw, l.seg_cell_in_hw, l.sta_fp_hw);
        if (s.is_tw_q2d) {
            q2d_store_link* sl =
                join_side(s.tw, l.is_tw_q2d, l.nqd_tw, l.seg_cell_tw, l.seg_face_tw, l.seg_cell_in_tw, l.sta_fp_tw);
            l.cell_tw = s.tw.cell;
            if (s.is_q2d_stage) {
                // The boundary cells take the stage; what the structure's openings would pass
                // goes to the cells behind them, and segments the set-up leaves out take no stage.
                l.cell_tw = s.tw.cell_in;
                const lw_setup_side_out& tw = lw_un_rec_if_set_up(num)->su.tw;
                l.is_seg_skip_tw = tw.any_blocked;
                l.seg_skip_tw.assign(l.seg_cell_tw.size(), false);
                for (std::size_t j = 0; j < l.seg_skip_tw.size() && j < tw.xs_blocked.size(); ++j)
                    l.seg_skip_tw[j] = tw.any_blocked && tw.xs_blocked[j];
            }
            if (sl && s.is_q2d_stage) add_once(sl->lat_stage, num);
        }
        // Culvert ends linked to remote cells of the 2D side.
        if (!s.is_internal) q2d_remote_lat_jobinit(multi, num, l, *lw_un_rec_if_set_up(num), opens[k]);
    }
    // Each side laid onto an area starts from that area's cells, with no flow through it yet.
    for (std::size_t k = 0; k < n && k < links.lats.size(); ++k) {
        const q2d_lat_link& l = links.lats[k];
        lw_un_rec* u = lw_un_rec_if_set_up(static_cast<int32_t>(k + 1));
        if (!jobs[k].s || !u || l.is_q2d_internal) continue;
        auto first_wsel = [&](bool is_hw, int32_t nqd) {
            std::vector<float>& q = is_hw ? u->st.c.hw_cell_q : u->st.c.tw_cell_q;
            std::fill(q.begin(), q.end(), 0.0f);
            if (nqd >= 1 && nqd <= multi.num_regions) q2d_lat_side_wsel(multi.regions(nqd), nullptr, l, is_hw, *u);
        };
        if (l.is_hw_q2d) first_wsel(true, l.nqd_hw);
        if (l.is_tw_q2d) first_wsel(false, l.nqd_tw);
    }
    // Structures inside one 2D area are laid onto its mesh; the side lines of the connections
    // between two areas are checked for overlap.
    q2d_internal_jobinit(multi, links);
}

float q2d_lat_vel_limit(const gridbathface::GridBathFace& t, double face_len, float q_seg, float vel_seg,
                        float ws_seg, float g) {
    const float q_face = std::fabs(q_seg);
    if (q_face == 0.0f || t.npts < 1 || t.elev().size() < t.npts || t.area().size() < t.npts || !(face_len > 0.0))
        return vel_seg;
    const float el_start = static_cast<float>(t.elev(1));
    const float vel = std::fabs(vel_seg);
    const float d = ws_seg - el_start;
    const float fl = static_cast<float>(face_len);
    const float q_l = q_face / fl;
    const float y_c = std::pow(q_l * q_l / g, 1.0f / 3.0f);
    const float vel_c = q_face / (y_c * fl) / 3.0f;
    const float froude = d > 0.0f ? vel / std::sqrt(d * g) : 1.0f;
    if (!(vel > vel_c || froude > 0.7f)) return vel_seg;
    // The level of least energy for this flow through the face's own table, above the table's
    // top by a wall of the face's length.
    const int32_t n = t.npts;
    const float el_top = static_cast<float>(t.elev(n)), area_top = static_cast<float>(t.area(n));
    const float diff_f = el_top - el_start + y_c;
    float eg_max = undefined, vel_cr = vel_c;
    for (int j = 1; j <= 100; ++j) {
        const float el = static_cast<float>(j) * diff_f / 100.0f + el_start;
        double area = 0.0;
        if (t.elev(n) >= static_cast<double>(el)) {
            int k = 1;
            while (k < n && t.elev(k + 1) < static_cast<double>(el)) ++k;
            if (k >= n || t.elev(k) == static_cast<double>(el)) {
                area = t.area(k);
            } else if (t.elev(k + 1) == static_cast<double>(el)) {
                area = t.area(k + 1);
            } else {
                intrpt_d(t.elev(k), t.elev(k + 1), static_cast<double>(el), t.area(k), t.area(k + 1), area);
            }
        } else {
            area = static_cast<double>((el - el_top) * fl + area_top);
        }
        const float vel_z = q_face / static_cast<float>(area);
        if (!(vel_z < 100.0f)) continue;
        const float eg = el + vel_z * vel_z / (g + g);
        if (eg_max >= eg) {
            eg_max = eg;
            vel_cr = vel_z;
        }
    }
    vel_cr = std::max(vel_c, vel_cr);
    if (vel <= vel_cr) return vel_seg;
    return q_seg > 0.0f ? vel_cr : -vel_cr;
}

void q2d_lat_side_wsel(const SolverRegion2D& r, q2d_area_state* st, const q2d_lat_link& lat, bool is_hw, lw_un_rec& u) {
    const std::vector<int32_t>& cells = is_hw ? lat.seg_cell_in_hw : lat.seg_cell_in_tw;
    const std::vector<int32_t>& faces = is_hw ? lat.seg_face_hw : lat.seg_face_tw;
    const std::vector<float>& sta_fp = is_hw ? lat.sta_fp_hw : lat.sta_fp_tw;
    lw_calc& c = u.st.c;
    std::vector<float>& ws_pt = is_hw ? c.hw_xs_head : c.tw_xs_head;
    std::vector<float>& ws_pt2 = is_hw ? c.hw_xs_ws : c.tw_xs_ws;
    std::vector<float>& ws_seg = is_hw ? c.ws_cell_hw : c.ws_cell_tw;
    lw_flags& dry = is_hw ? c.is_hw_bad : c.is_tw_bad;
    const std::vector<float>& q_seg = is_hw ? c.hw_cell_q : c.tw_cell_q;
    const std::vector<float>& area_seg = is_hw ? c.hw_cell_area : c.tw_cell_area;
    std::vector<float>& ws_sta = is_hw ? c.ws_sta_hw : c.ws_sta_tw;
    const std::size_t nseg = cells.size();
    const std::size_t npt = nseg + 1;
    if (nseg == 0 || ws_pt.size() < npt || ws_seg.size() < nseg || dry.size() < nseg || sta_fp.size() < npt) return;

    std::vector<cell_ws> seg(nseg);
    for (std::size_t i = 0; i < nseg; ++i) {
        seg[i] = cell_value(r, cells[i]);
        ws_seg[i] = seg[i].ws;
        dry[i] = seg[i].dry;
    }
    ws_pt[0] = seg[0].ws;
    ws_pt[npt - 1] = seg[nseg - 1].ws;
    for (std::size_t v = 1; v + 1 < npt; ++v) {
        const cell_ws& a = seg[v - 1];
        const cell_ws& b = seg[v];
        ws_pt[v] = a.dry || b.dry ? std::min(a.ws, b.ws) : 0.5f * (a.ws + b.ws);
    }
    for (std::size_t v = 0; v < npt && v < ws_pt2.size(); ++v) ws_pt2[v] = ws_pt[v];

    // Segment velocities, at most that of the least energy through the segment's face, onto
    // the faces the structure flow crosses (a stage-form side keeps the solver's own face
    // velocities).
    const gridbathymetry::GridBathymetry& bath = r.geometry.bath;
    const gridgeometry::GridGeometry& grid = r.geometry.grid;
    for (std::size_t i = 0; i < nseg && i < faces.size() && i < q_seg.size() && i < area_seg.size(); ++i) {
        float vel = area_seg[i] > 0.0f ? q_seg[i] / area_seg[i] : 0.0f;
        const int32_t f = faces[i];
        if (f >= 1 && f <= bath.faces.size() && f <= grid.facelength.size())
            vel = q2d_lat_vel_limit(bath.faces(f), grid.facelength(f), q_seg[i], vel, ws_seg[i], mod_data::gravity);
        if (st && !lat.is_q2d_stage && f >= 1 && f <= st->face_vel_a.size()) st->face_vel_a(f) = vel;
    }

    // The structure's stations between the face points.
    int pos = 1;
    bool exact = false;
    for (std::size_t i = 0; i < ws_sta.size() && i < u.l.sta.size(); ++i) {
        const float x = u.l.sta[i];
        findct(sta_fp.data(), static_cast<int>(npt), x, pos, exact);
        if (exact) {
            ws_sta[i] = ws_pt[static_cast<std::size_t>(pos - 1)];
            continue;
        }
        const auto k = static_cast<std::size_t>(std::clamp(pos, 2, static_cast<int>(npt)) - 1);
        intrpt(sta_fp[k - 1], sta_fp[k], x, ws_pt[k - 1], ws_pt[k], ws_sta[i]);
    }
}

void q2d_solve_area_beg_lat(double dt, SolverRegion2D& r, const q2d_area& a, q2d_area_state& st, q2d_links& links,
                            const q2d_step_lists& v, const step_clock& clock) {
    if (a.nqd < 1 || static_cast<std::size_t>(a.nqd) > links.stores.size()) return;
    const q2d_store_link& store = links.stores[static_cast<std::size_t>(a.nqd - 1)];
    for (int32_t n : store.lat_con) {
        if (n < 1 || static_cast<std::size_t>(n) > links.lats.size()) continue;
        const q2d_lat_link& lat = links.lats[static_cast<std::size_t>(n - 1)];
        lw_un_rec* u = lw_un_rec_if_set_up(n);
        if (lat.is_q2d_internal || !u) continue;
        const lw_calc& c = u->st.c;
        // One side: each segment's flow into the value list of its cell; returns the net flow
        // into the area (positive in).
        auto side = [&](const std::vector<int32_t>& cells, const std::vector<float>& q_seg,
                        const std::vector<float>& area_seg, bool internal) {
            double into = 0.0;
            for (std::size_t k = 0; k < cells.size() && k < q_seg.size(); ++k) {
                const int32_t p = q2d_cell_pos(r, cells[k]);
                const double q = q_seg[k];
                if (internal) {
                    if (q2d_in_list(v.int_flow, p)) v.int_flow(p) += q;
                } else if (lat.is_q2d_vel) {
                    if (q2d_in_list(v.qv_flow, p)) v.qv_flow(p) += q;
                    if (q2d_in_list(v.qv_vel, p))
                        v.qv_vel(p) = k < area_seg.size() && area_seg[k] > 0.0f ? q_seg[k] / area_seg[k] : 0.0f;
                } else if (q2d_in_list(v.ext_flow, p)) {
                    v.ext_flow(p) += q;
                }
                into -= q;
            }
            return into;
        };
        // The sum of all internal-flow values (with absolute values: of their sizes).
        auto int_sum = [&](bool is_abs) {
            double t = 0.0;
            for (int32_t p = 1; p <= v.int_flow.size(); ++p) t += is_abs ? std::fabs(v.int_flow(p)) : v.int_flow(p);
            return t;
        };
        if (lat.is_hw_q2d && lat.nqd_hw == a.nqd) {
            // Water leaving the area over a structure whose tailwater lies outside the model
            // leaves the model; else it goes to the 1D network.
            const bool leaves = u->tw == lw_un_side::outside;
            double x = -side(lat.seg_cell_hw, c.hw_cell_q, c.hw_cell_area, false);
            // Remote ends: their barrels draw from the remote cells instead of the side line.
            if (u->remote.is_remote) {
                q2d_remote_lat_areas(r, true, *u);
                x += q2d_remote_lat_beg(r, n, *u, true, v.int_flow);
                if (!st.is_wet && int_sum(false) > 0.0) q2d_mark_wet(st);
            }
            if (x > 0.0) {
                (leaves ? st.vol_out : st.vol_reach_out) += x * dt;
            } else {
                (leaves ? st.vol_in : st.vol_reach_in) += std::fabs(x * dt);
                if (x < 0.0) q2d_mark_wet(st);
            }
        }
        if (lat.is_tw_q2d && lat.nqd_tw == a.nqd) {
            double x = side(lat.is_q2d_stage ? lat.cell_tw : lat.seg_cell_tw, c.tw_cell_q, c.tw_cell_area,
                            lat.is_q2d_stage);
            // Remote ends: their barrels deliver to the remote cells instead of the side line.
            if (u->remote.is_remote) {
                q2d_remote_lat_areas(r, false, *u);
                x += q2d_remote_lat_beg(r, n, *u, false, v.int_flow);
                if (!st.is_wet && int_sum(true) > 0.0) q2d_mark_wet(st);
            }
            if (x > 0.0) {
                st.vol_reach_in += x * dt;
                q2d_mark_wet(st);
            } else {
                st.vol_reach_out += std::fabs(x * dt);
            }
        }
    }
    // Hydraulic structures inside the area, evaluated now at its cells' water surfaces.
    q2d_solve_area_beg_lat_inside(dt, r, a, q2d_lat_inside_time(), links, v.int_flow, clock);
    // Stage-form structures: the stages of their tailwater cells.
    for (int32_t n : store.lat_stage)
        if (n >= 1 && static_cast<std::size_t>(n) <= links.lats.size())
            q2d_solve_area_beg_lat_stage(r, st, links.lats[static_cast<std::size_t>(n - 1)], n, v);
}

void q2d_lateral_check_cells(solverregion2d::SolverRegion2D& r, const q2d_area& a, const q2d_links& links) {
    if (a.nqd < 1 || static_cast<std::size_t>(a.nqd) > links.stores.size()) return;
    namespace hs = hydraulicsetup;
    const q2d_step_lists v = q2d_step_lists_of(r);
    const q2d_store_link& store = links.stores[static_cast<std::size_t>(a.nqd - 1)];
    enum class kind { flow, internal, stage };
    auto check = [&](const q2d_lat_link& lat, const std::vector<int32_t>& cells, const char* side, kind k) {
        const int8_t code = k == kind::internal ? hs::cell_int_flow
                            : k == kind::stage  ? hs::cell_stage
                            : lat.is_q2d_vel    ? hs::cell_flowvel
                                                : hs::cell_flow;
        const hs::ValueView& list = k == kind::internal ? v.int_flow
                                    : k == kind::stage  ? v.stage
                                    : lat.is_q2d_vel    ? v.qv_flow
                                                        : v.ext_flow;
        for (std::size_t j = 0; j < cells.size(); ++j) {
            if (k == kind::stage && lat.is_seg_skip_tw && j < lat.seg_skip_tw.size() && lat.seg_skip_tw[j]) continue;
            const int32_t c = cells[j];
            const bool ok = c >= 1 && c <= r.setup.cell_type.size() && r.setup.cell_type(c) == code &&
                            q2d_in_list(list, q2d_cell_pos(r, c));
            if (ok) continue;
            mod_writ::error_stop({"Error with the 2D connection of a lateral structure",
                                  "Lateral structure " + lat.location + ", " + side + " side in 2D flow area \"" +
                                      rtrim(a.name) + "\"",
                                  "cell " + std::to_string(static_cast<int64_t>(c) - 1) +
                                      " is not a boundary cell of the kind that takes the structure's flow"});
        }
    };
    for (int32_t n : store.lat_con) {
        if (n < 1 || static_cast<std::size_t>(n) > links.lats.size()) continue;
        const q2d_lat_link& lat = links.lats[static_cast<std::size_t>(n - 1)];
        if (lat.is_q2d_internal) continue;
        if (lat.is_hw_q2d && lat.nqd_hw == a.nqd) check(lat, lat.seg_cell_hw, "headwater", kind::flow);
        if (!lat.is_tw_q2d || lat.nqd_tw != a.nqd) continue;
        if (!lat.is_q2d_stage) {
            check(lat, lat.seg_cell_tw, "tailwater", kind::flow);
            continue;
        }
        // A stage-form tailwater: stages on its boundary cells, openings into the cells behind.
        check(lat, lat.seg_cell_tw, "tailwater", kind::stage);
        check(lat, lat.cell_tw, "tailwater", kind::internal);
    }
}

void q2d_solve_area_end_lat(const SolverRegion2D& r, const q2d_area& a, q2d_area_state& st, const q2d_links& links,
                            int32_t n) {
    if (n < 1 || static_cast<std::size_t>(n) > links.lats.size()) return;
    const q2d_lat_link& lat = links.lats[static_cast<std::size_t>(n - 1)];
    lw_un_rec* u = lw_un_rec_if_set_up(n);
    if (!u || lat.is_q2d_internal) return;
    // The cells the structure reads its remote ends from (the area's arrays may have been
    // made anew since the last step, as at job start).
    if (lat.is_hw_q2d && lat.nqd_hw == a.nqd) q2d_remote_lat_areas(r, true, *u);
    if (lat.is_tw_q2d && lat.nqd_tw == a.nqd) q2d_remote_lat_areas(r, false, *u);
    // With the 1D/2D redo on, the redo check compares against the values the step was solved
    // with and the headwater values of the solve.
    if (lat.is_hw_q2d && lat.nqd_hw == a.nqd) {
        q2d_lat_side_wsel(r, &st, lat, true, *u);
        if (mod_redo::is_redo_any) us_flow_redo_lw_keep(n, *u, false);
    }
    if (lat.is_tw_q2d && lat.nqd_tw == a.nqd) {
        if (mod_redo::is_redo_any) us_flow_redo_lw_keep(n, *u, true);
        q2d_lat_side_wsel(r, &st, lat, false, *u);
    }
    // A connection between a storage area and the area: what the area's cells and those beside
    // them hold bounds what the network's next step draws from them (the area solves after
    // the network, with the connection's flow fixed, and a storage area takes all it is given:
    // a flow back out of cells that a step's inflow raised far above the storage area would
    // otherwise grow from step to step).
    // (shared with the other structures drawing from the same cells)
    if (u->hw == lw_un_side::storage_area || u->tw == lw_un_side::storage_area) {
        q2d_lat_draw_bounds(lat.is_hw_q2d && lat.nqd_hw == a.nqd ? &r : nullptr,
                            lat.is_tw_q2d && lat.nqd_tw == a.nqd ? &r : nullptr, links, lat, n, *u);
        return;
    }
    // A structure from a reach into the area, without the area's volume check: the same bound
    // on what the network's next step draws back out of the cells behind its tailwater side.
    // The tailwater values along the crest average neighbouring cells, so over a cell that
    // holds next to nothing they may stand at the level of the wetter cell beside it, and the
    // segment would draw from the cell as if it held that water; nothing else caps a cell's
    // flow then, and the area's next solve, which starts from the drained cell, keeps the
    // water the reach gives it in the cells it enters: the flow would change sign every step
    // and grow. Only the water above the river's level can run back: an area that a step's
    // inflow entered dry holds it in the few cells it entered, far above the river, and a
    // flow back bounded by all of it took the whole of it back in the next step, the river
    // gave it again in the one after, and so on every other step.
    if (u->hw == lw_un_side::reach && lat.is_tw_q2d && lat.nqd_tw == a.nqd && !a.is_vol_check)
        q2d_lat_draw_bounds(nullptr, &r, links, lat, n, *u, lat_drain_level(*u));
}

void q2d_lat_cell_results(int32_t n) {
    const lw_un_rec* u = lw_un_rec_if_set_up(n);
    if (!u || n > mod_data::l_weir_i_a.ubound()) return;
    const int32_t nlw = mod_data::l_weir_i_a(n).nlw;
    namespace qb = mod_qvx_best;
    for (l_weir_qvx* res : {nlw >= 1 && nlw <= qb::l_weir_qvx_a.ubound() ? &qb::l_weir_qvx_a(nlw) : nullptr,
                            nlw >= 1 && nlw <= qb::l_weir_qvx_best_a.ubound() ? &qb::l_weir_qvx_best_a(nlw) : nullptr}) {
        if (!res) continue;
        const auto put = [](Dyn1<float>& a, const std::vector<float>& v, long n_seg) {
            for (long i = 1; i <= std::min({a.ubound(), n_seg, static_cast<long>(v.size())}); ++i)
                a(i) = v[static_cast<std::size_t>(i - 1)];
        };
        if (u->l.is_hw_2d) put(res->dyn9_a, u->st.c.ws_cell_hw, u->l.hw_n() - 1);
        if (u->l.is_tw_2d) put(res->dyn10_a, u->st.c.ws_cell_tw, u->l.tw_n() - 1);
    }
}

void q2d_icond_area_beg_lat_wsel(const SolverRegion2D& r, const q2d_area& a, q2d_area_state& st,
                                 const q2d_links& links, int32_t n) {
    if (n < 1 || static_cast<std::size_t>(n) > links.lats.size()) return;
    const q2d_lat_link& lat = links.lats[static_cast<std::size_t>(n - 1)];
    lw_un_rec* u = lw_un_rec_if_set_up(n);
    if (!u || lat.is_q2d_internal || lat.is_q2d_stage) return;
    const bool hw_in_area = lat.is_hw_q2d && lat.nqd_hw == a.nqd && u->in.tw.kind == lw_side_kind::storage_area;
    const bool tw_in_area = lat.is_tw_q2d && lat.nqd_tw == a.nqd && u->in.hw.kind == lw_side_kind::storage_area;
    if (hw_in_area || tw_in_area) q2d_remote_lat_areas(r, hw_in_area, *u);
    if (hw_in_area)
        q2d_lat_side_wsel(r, &st, lat, true, *u);
    else if (tw_in_area)
        q2d_lat_side_wsel(r, &st, lat, false, *u);
}

}  // namespace wep
