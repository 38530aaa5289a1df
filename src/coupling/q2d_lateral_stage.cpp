// Lateral structures that give their 2D tailwater a stage; see q2d_lateral_stage.h.
#include "coupling/q2d_lateral_stage.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/markers.h"
#include "coupling/q2d_lateral.h"
#include "coupling/q2d_lateral_stage_breach.h"
#include "services/array_tables.h"
#include "services/mod_writ.h"
#include "state/gates_breaches.h"
#include "state/lateral_structure.h"
#include "state/mod_data.h"
#include "state/mod_time.h"
#include "state/result_generations.h"
#include "state/shared_blocks.h"
#include "state/topology.h"
#include "structures/lateral_unsteady.h"

namespace wep {

using solverregion2d::SolverRegion2D;

lw_un_rec* q2d_lat_stage_records(int32_t n) {
    if (n < 1 || static_cast<std::size_t>(n) > mod_lw_un::rec_a.size() || n > mod_data::l_weir_i_a.ubound())
        return nullptr;
    lw_un_rec& u = mod_lw_un::rec_a[static_cast<std::size_t>(n - 1)];
    return u.is_set_up && u.in.is_lat_stage ? &u : nullptr;
}

namespace {

// The set-up leaves a tailwater segment out when every stretch of the crest before it is
// blocked.
bool is_tw_excluded(const lw_un_rec& u, std::size_t t) {
    const lw_setup_side_out& tw = u.su.tw;
    return tw.any_blocked && t < tw.xs_blocked.size() && tw.xs_blocked[t];
}

// Step times agree to well below a second.
bool is_same_time(double a, double b) { return std::fabs(a - b) < 1.0e-7; }

// The volume the river gave up in the step that began at g.t_beg: none when it took none.
double river_gave(const lw_stage_2d& g, std::size_t j) {
    return is_same_time(g.t_use, g.t_beg) && j < g.vol_use.size() ? g.vol_use[j] : 0.0;
}

// In flight after the step: what was owed when it began, less what the river gave up in it,
// plus what the area took in it.
void set_in_flight(lw_stage_2d& g) {
    const std::size_t n = g.vol_took.size();
    g.vol.resize(n);
    for (std::size_t j = 0; j < n; ++j)
        g.vol[j] = (j < g.vol_owed.size() ? g.vol_owed[j] : 0.0) - river_gave(g, j) + g.vol_took[j];
}

}  // namespace

double q2d_lat_stage_of_area(const gridbathface::GridBathFace& t, double face_len, double area) {
    const int32_t n = std::min<int32_t>(t.npts, static_cast<int32_t>(std::min(t.elev().size(), t.area().size())));
    if (n < 1) return undefined;
    if (area <= 0.0) return t.elev(1);
    if (t.area(n) > area) {
        int pos = 1;
        double z = t.elev(1);
        // the two columns as doubles side by side (a face table may hold 32-bit values);
        // the scratch only grows, so steps allocate nothing once it fits the largest table
        thread_local std::vector<double> xs, ys;
        xs.resize(static_cast<std::size_t>(n));
        ys.resize(static_cast<std::size_t>(n));
        for (int32_t k = 1; k <= n; ++k) {
            xs[static_cast<std::size_t>(k - 1)] = t.area(k);
            ys[static_cast<std::size_t>(k - 1)] = t.elev(k);
        }
        aray_int_d(xs.data(), ys.data(), n, area, pos, z);
        return z;
    }
    // At or above the table's largest area the face is a vertical wall of its length.
    return face_len > 0.0 ? (area - t.area(n)) / face_len + t.elev(n) : t.elev(n);
}

double q2d_lat_stage_warmup(float start, double z, float ratio) {
    return static_cast<double>(ratio) * static_cast<double>(start) + (1.0 - static_cast<double>(ratio)) * z;
}

std::vector<double> q2d_lat_stage_tw_areas(const lw_un_rec& u, const std::vector<float>& area_seg, std::size_t ntw) {
    std::vector<double> a(ntw, 0.0);
    for (std::size_t j = 0; j < area_seg.size(); ++j) {
        const auto t = static_cast<std::size_t>(j < u.l.tw_cell.size() ? u.l.tw_cell[j] : 0);
        if (t < ntw) a[t] += static_cast<double>(area_seg[j]);
    }
    return a;
}

void q2d_lat_stage_solve_beg(const q2d_links& links) {
    const double t0 = mod_time::d_time_step_beg;
    for (std::size_t k = 0; k < links.lats.size(); ++k) {
        if (!links.lats[k].is_q2d_stage) continue;
        lw_un_rec* u = q2d_lat_stage_records(static_cast<int32_t>(k + 1));
        if (!u) continue;
        lw_stage_2d& g = u->stage;
        const std::size_t n = static_cast<std::size_t>(std::max(u->l.n_seg(), 0));
        // A new step starts owing what was in flight after the step before; a step solved
        // again owes the same.
        if (!is_same_time(g.t_beg, t0) || g.vol_owed.size() != n)
            g.vol_owed = is_same_time(g.t_end, t0) && g.vol.size() == n ? g.vol : std::vector<double>(n, 0.0);
        g.vol_took.assign(n, 0.0);
        g.dt_took = 0.0;
        g.t_beg = t0;
        g.t_end = mod_time::d_time_step_end;
        // What the river gave up of the area's take: the weir's flows of the river's last
        // evaluation of the step, less what was in flight.
        g.vol_ahead.assign(n, 0.0);
        const double dt = (g.t_end - g.t_beg) * 3600.0;
        const lw_calc& c = u->st.c;
        if (is_same_time(g.t_use, t0) && lw_stage_take_live(g, t0) && g.vol_use.size() == n)
            for (std::size_t j = 0; j < n && j < c.q_weir_sta.size(); ++j)
                g.vol_ahead[j] = dt * static_cast<double>(c.q_weir_sta[j]) - g.vol_use[j];
        // The step's volume is then all it gave up: solved again, the step gives the same.
        if (g.vol_use.size() == n && is_same_time(g.t_use, t0)) {
            for (std::size_t j = 0; j < n; ++j) g.vol_use[j] += g.vol_ahead[j];
            g.is_assumed = true;
        }
        set_in_flight(g);
    }
}

std::vector<double> q2d_lat_stage_in_flight(int32_t n) {
    const lw_un_rec* u = q2d_lat_stage_records(n);
    if (!u) return {};
    const lw_stage_2d& g = u->stage;
    const std::size_t m = static_cast<std::size_t>(std::max(u->l.n_seg(), 0));
    if (is_same_time(g.t_end, mod_time::d_time_step_beg) && g.vol.size() == m) return g.vol;
    return std::vector<double>(m, 0.0);
}

std::size_t q2d_lat_stage_segments(int32_t n) {
    const lw_un_rec* u = q2d_lat_stage_records(n);
    return u ? static_cast<std::size_t>(std::max(u->l.n_seg(), 0)) : 0;
}

void q2d_lat_stage_set_in_flight(int32_t n, const std::vector<double>& vol) {
    lw_un_rec* u = q2d_lat_stage_records(n);
    if (!u) return;
    lw_stage_2d& g = u->stage;
    g.vol = vol;
    // A restarted run has no warm-up: its first step begins at the start of the window.
    g.t_end = 0.0;
    g.t_beg = g.t_use = g.t_take = -1.0e30;
    g.take_q.clear();
    g.vol_ahead.clear();
    g.vol_owed.clear();
    g.vol_took.clear();
    g.dt_took = 0.0;
    g.vol_use.clear();
}

bool q2d_lat_stage_redo_flows(int32_t n, std::vector<float>& assumed, std::vector<float>& computed) {
    assumed.clear();
    computed.clear();
    const lw_un_rec* u = q2d_lat_stage_records(n);
    if (!u) return false;
    const lw_stage_2d& g = u->stage;
    const double dt = (g.t_end - g.t_beg) * 3600.0;
    if (!is_same_time(g.t_beg, mod_time::d_time_step_beg) || !(dt > 0.0)) return false;
    for (std::size_t j = 0; j < g.vol_took.size(); ++j) {
        assumed.push_back(static_cast<float>(river_gave(g, j) / dt));
        computed.push_back(static_cast<float>(g.vol_took[j] / dt));
    }
    return true;
}

void q2d_lat_stage_redo_assume(int32_t n, const std::vector<float>* relaxed) {
    lw_un_rec* u = q2d_lat_stage_records(n);
    if (!u) return;
    lw_stage_2d& g = u->stage;
    const double dt = (g.t_end - g.t_beg) * 3600.0;
    if (!is_same_time(g.t_beg, mod_time::d_time_step_beg) || !(dt > 0.0)) return;
    const std::size_t m = g.vol_took.size();
    g.vol_use.assign(m, 0.0);
    for (std::size_t j = 0; j < m; ++j)
        g.vol_use[j] = relaxed ? (j < relaxed->size() ? static_cast<double>((*relaxed)[j]) * dt : 0.0) : g.vol_took[j];
    g.t_use = g.t_beg;
    g.is_assumed = true;
    g.vol_ahead.clear();
}

void q2d_solve_area_beg_lat_stage(SolverRegion2D& r, q2d_area_state& st, const q2d_lat_link& lat, int32_t n,
                                  const q2d_step_lists& v) {
    lw_un_rec* u = q2d_lat_stage_records(n);
    if (!u) return;
    const l_weir_i& rec = mod_data::l_weir_i_a(n);
    lw_stage_2d& g = u->stage;
    const std::size_t ntw = lat.seg_cell_tw.size();

    // An open breach has lowered the crest: the tailwater faces carry the crest as it is now.
    q2d_lat_stage_breach_faces(r, lat, n);

    // Headwater values along the structure from the network's solution; their largest. Energies
    // need the sections' properties of the network's evaluation, which comes first in a step.
    if (!u->env.csarea && (!u->is_use_ws || rec.is_hager))
        mod_writ::error_stop({"Lateral structure " + lat.location +
                                  ": its stage onto the 2D area is wanted before the river was solved.",
                              "The computation cannot continue."});
    const std::size_t nseg = static_cast<std::size_t>(std::max(u->l.n_seg(), 0));
    wl_un_get_wsel(c_job_cont.theta, 0.0f, 0.0f, rec, *u, u->env);
    const float e_max = lw_stage_hw_max(u->st.c);
    g.ws_seg.assign(nseg, undefined);
    for (std::size_t j = 0; j < nseg; ++j) g.ws_seg[j] = lw_stage_seg_ws(u->st.c, j);
    // An area with neither equation set to solve (diffusion wave 1, shallow water 2) takes no
    // stage.
    if (r.control.solver_type != equations::diffusion_wave && r.control.solver_type != equations::shallow_water) return;

    // Flow area over the crest of each stationing segment, the tailwater at the lowest crest.
    lw_stage_free_weir(rec, *u, e_max, g.lines, g.c, g.o.weir, g.area_seg);
    g.area_tw = q2d_lat_stage_tw_areas(*u, g.area_seg, ntw);

    const gridbathymetry::GridBathymetry& bath = r.geometry.bath;
    const gridgeometry::GridGeometry& grid = r.geometry.grid;
    auto face_ok = [&](int32_t f) { return f >= 1 && f <= bath.faces.size() && f <= grid.facelength.size(); };
    // The warm-up start stages, once: the water surface of the cell behind each segment, not
    // below its face's bottom.
    if (mod_time::is_ratio_warmup_flow && !g.is_start) {
        g.start.assign(ntw, undefined);
        for (std::size_t t = 0; t < ntw; ++t) {
            const int32_t c = t < lat.seg_cell_in_tw.size() ? lat.seg_cell_in_tw[t] : 0;
            const int32_t f = t < lat.seg_face_tw.size() ? lat.seg_face_tw[t] : 0;
            const float ws = c >= 1 && c <= r.wsel.size() ? static_cast<float>(r.wsel(c)) : -undefined;
            const float bottom =
                face_ok(f) && bath.faces(f).npts >= 1 ? static_cast<float>(bath.faces(f).elev(1)) : -undefined;
            g.start[t] = std::max(ws, bottom);
        }
        g.is_start = true;
    }
    for (std::size_t t = 0; t < ntw && t < lat.seg_face_tw.size(); ++t) {
        if (is_tw_excluded(*u, t)) continue;
        const int32_t f = lat.seg_face_tw[t];
        if (!face_ok(f) || bath.faces(f).npts < 1) continue;
        const double a = g.area_tw[t];
        double z = q2d_lat_stage_of_area(bath.faces(f), grid.facelength(f), a);
        if (a > 0.0) q2d_mark_wet(st);
        if (mod_time::is_ratio_warmup_flow && t < g.start.size())
            z = q2d_lat_stage_warmup(g.start[t], z, mod_time::ratio_warmup_flow);
        q2d_list_set(v.stage, q2d_cell_pos(r, lat.seg_cell_tw[t]), z);
    }
}

void q2d_solve_area_end_lat_stage(double dt, const SolverRegion2D& r, q2d_area_state& st, const q2d_lat_link& lat,
                                  int32_t n) {
    lw_un_rec* u = q2d_lat_stage_records(n);
    if (!u) return;
    lw_stage_2d& g = u->stage;
    const std::size_t nseg = static_cast<std::size_t>(std::max(u->l.n_seg(), 0));
    g.q_seg.assign(nseg, 0.0f);
    if (g.area_seg.size() != nseg) g.area_seg.assign(nseg, 0.0f);
    if (g.vol_took.size() != nseg) {
        g.vol_took.assign(nseg, 0.0);
        g.dt_took = 0.0;
    }

    // Tailwater values from the cells.
    q2d_lat_side_wsel(r, &st, lat, false, *u);
    const l_weir_i& rec = mod_data::l_weir_i_a(n);

    // Each tailwater cell's boundary flow back onto the stationing segments it covers.
    for (std::size_t t = 0; t < lat.seg_cell_tw.size(); ++t) {
        const int32_t m = lat.seg_cell_tw[t];
        const double f = m >= 1 && m <= st.cell_bc_flow_a.size() ? st.cell_bc_flow_a(m) : 0.0;
        if (!(std::fabs(f) > 0.0)) continue;
        (f <= 0.0 ? st.vol_reach_in : st.vol_reach_out) += std::fabs(f * dt);
        double a_sum = 0.0;
        std::size_t first = nseg, count = 0, nearest = 0;
        int gap = -1;
        for (std::size_t j = 0; j < nseg && j < u->l.tw_cell.size(); ++j) {
            const int d = std::abs(u->l.tw_cell[j] - static_cast<int>(t));
            if (gap < 0 || d < gap) {
                gap = d;
                nearest = j;
            }
            if (d != 0) continue;
            if (first == nseg) first = j;
            ++count;
            a_sum += static_cast<double>(g.area_seg[j]);
        }
        if (nseg == 0) continue;
        // A cell that covers no segment gives its flow to the nearest one: the river loses
        // what the area took, wherever it passed.
        if (count == 0) first = nearest;
        if (count <= 1 || !(a_sum > 0.0)) {
            g.q_seg[first] = static_cast<float>(static_cast<double>(g.q_seg[first]) - f);
            continue;
        }
        for (std::size_t j = first; j < nseg && j < u->l.tw_cell.size(); ++j)
            if (u->l.tw_cell[j] == static_cast<int>(t))
                g.q_seg[j] =
                    static_cast<float>(static_cast<double>(g.q_seg[j]) - static_cast<double>(g.area_seg[j]) / a_sum * f);
    }
    for (std::size_t j = 0; j < nseg; ++j) g.vol_took[j] += static_cast<double>(g.q_seg[j]) * dt;
    g.dt_took += dt;
    set_in_flight(g);

    // The structure's flows and results for the step are the area's: what it took over the
    // step so far (all its 2D sub-steps) over their time, one flow for the step.
    g.q_mean.resize(nseg);
    for (std::size_t j = 0; j < nseg; ++j)
        g.q_mean[j] = g.dt_took > 0.0 ? static_cast<float>(g.vol_took[j] / g.dt_took) : g.q_seg[j];
    // The river's next step gives up the area's take as it moves with the river's stage: this
    // solve's mean flow at the stage it was given, changing as the structure's weir changes
    // with the river's stage, the area's stage behind each segment held where this solve ends
    // (the next step's start), scaled by what the area took or gave back against that weir's
    // flow (its own faces, the crest's coefficient). The weir's submergence by the area gives
    // the take its steep change where the two stand nearly level, and nothing flows while
    // both stand under the crest. A segment whose weir passes nothing where the step starts
    // (both under the crest, or level) keeps the share of the last step it had one, else the
    // weir's own flow: one that showed the rows no take while the river rose over the crest
    // within the step left the area to take the whole step's flow, given up the step after,
    // and the river swung over the crest every other step.
    g.take_q = g.q_mean;
    const std::vector<float> shares = g.take_r;  // those of the step before
    g.take_r.assign(nseg, 0.0f);
    g.take_ws.assign(nseg, undefined);
    g.take_tw.assign(nseg, undefined);
    const lw_calc& c = u->st.c;
    for (std::size_t j = 0; j < nseg; ++j) {
        const auto t = static_cast<std::size_t>(j < u->l.tw_cell.size() ? u->l.tw_cell[j] : -1);
        if (t < c.ws_cell_tw.size()) g.take_tw[j] = c.ws_cell_tw[t];
    }
    lw_stage_weir_slope(rec, *u, lw_stage_hw_max(c), g.take_tw);
    // What the area can take more over a step for a rise of the river: its wet plan area filled
    // by that rise, shared among the segments as the flow area over the crest is.
    const double step_s = (g.t_end - g.t_beg) * 3600.0;  // the river's step (s)
    double wet = 0.0, a_sum = 0.0;
    const Array1<double>& cell_area = r.engine.bath_state.cellarea;
    for (long i = cell_area.lbound(); i <= cell_area.ubound(); ++i) wet += cell_area(i);
    for (std::size_t j = 0; j < nseg && j < g.area_seg.size(); ++j) a_sum += static_cast<double>(g.area_seg[j]);
    g.take_fill.assign(nseg, 0.0f);
    g.take_free.assign(nseg, 0.0f);
    for (std::size_t j = 0; j < nseg; ++j) {
        if (j < g.ws_seg.size()) g.take_ws[j] = g.ws_seg[j];
        const bool is_blocked = u->l.is_blocked && j < u->l.blocked.size() && u->l.blocked[j];
        if (is_blocked || !(g.take_ws[j] < defined_limit)) {
            if (!(g.take_ws[j] < defined_limit)) g.take_q[j] = 0.0f;
            continue;
        }
        const float q0 = j < g.it_c.q_weir_sta.size() ? g.it_c.q_weir_sta[j] : 0.0f;
        g.take_free[j] = q0;
        const float before = j < shares.size() ? shares[j] : 0.0f;
        g.take_r[j] = q0 != 0.0f ? std::fabs(g.q_mean[j] / q0) : before > 0.0f ? before : 1.0f;
        const double fill = step_s > 0.0 && a_sum > 0.0 && j < g.area_seg.size()
                                ? wet * static_cast<double>(g.area_seg[j]) / a_sum / step_s
                                : 0.0;
        const float slope = j < g.it_c_up.dqdz_hw_sta.size() ? g.take_r[j] * g.it_c_up.dqdz_hw_sta[j] : 0.0f;
        if (fill > 0.0 && std::fabs(slope) > fill) g.take_fill[j] = static_cast<float>(fill);
    }
    // (not for a structure with a breach: its opening starts and grows by the flow through its
    // window step by step, which a river giving the area's take in the same step moved)
    if (rec.is_breach) g.take_q.clear();
    g.t_take = rec.is_breach ? -1.0e30 : g.t_end;
    lw_stage_take(rec, *u, g.q_mean);
    u->o.weir = g.o.weir;
    // A breach that grows by the velocity through its opening: what passes the opening, also
    // in the structure's results.
    if (q2d_lat_wsel_stage_breach(r, st, lat, n)) {
        const levee_breach_con& b = mod_un_data::levee_breach_con_a(rec.breach.breach_pt);
        u->o.weir.q_brch = b.q_breach;
        u->o.weir.a_brch = b.area_breach;
    }
    const int32_t nlw = rec.nlw;
    const int32_t ibc = nlw >= 1 && nlw <= mod_qvx_best::l_weir_qvx_a.ubound() ? mod_qvx_best::l_weir_qvx_a(nlw).ibc : 0;
    // (its total: what passed the stage and every other component, which pass into the cells
    // behind the boundary cells beside the stage)
    lw_un_results(mod_tepo::job_c, ibc, rec, *u, 0.0f);
    // The step's best results are these: the area has decided the flow.
    if (nlw >= 1 && nlw <= mod_qvx_best::l_weir_qvx_a.ubound() && nlw <= mod_qvx_best::l_weir_qvx_best_a.ubound())
        mod_qvx_best::l_weir_qvx_best_a(nlw) = mod_qvx_best::l_weir_qvx_a(nlw);
}

// One record a stationing segment of each stage-form structure, the structures in their
// order: the area's take the river's next step gives up (a structure's records all name the
// step the take belongs to; one not yet solved or with a breach names none).
step_table q2d_lat_stage_take_table() {
    const auto segment = [](int32_t k, std::size_t& j) -> lw_un_rec* {
        std::size_t left = static_cast<std::size_t>(std::max(k, 1) - 1);
        for (std::size_t i = 0; i < mod_lw_un::rec_a.size(); ++i) {
            lw_un_rec* u = q2d_lat_stage_records(static_cast<int32_t>(i + 1));
            const std::size_t m = u ? static_cast<std::size_t>(std::max(u->l.n_seg(), 0)) : 0;
            if (left < m) {
                j = left;
                return u;
            }
            left -= m;
        }
        return nullptr;
    };
    step_table t;
    t.name = "lateral takes";
    t.count = [] {
        std::size_t m = 0;
        for (std::size_t i = 0; i < mod_lw_un::rec_a.size(); ++i) m += q2d_lat_stage_segments(static_cast<int32_t>(i + 1));
        return static_cast<int32_t>(m);
    };
    t.fields = [segment](int32_t k, std::vector<step_field>& f) {
        std::size_t j = 0;
        lw_un_rec* u = segment(k, j);
        if (!u) return;
        lw_stage_2d& g = u->stage;
        const std::size_t m = static_cast<std::size_t>(std::max(u->l.n_seg(), 0));
        // room for a structure that has no take yet (it names no step, so it stays without one)
        if (g.take_q.size() < m) g.take_q.resize(m, 0.0f);
        if (g.take_r.size() < m) g.take_r.resize(m, 0.0f);
        if (g.take_free.size() < m) g.take_free.resize(m, 0.0f);
        if (g.take_tw.size() < m) g.take_tw.resize(m, undefined);
        if (g.take_fill.size() < m) g.take_fill.resize(m, 0.0f);
        if (g.take_ws.size() < m) g.take_ws.resize(m, undefined);
        constexpr double big = 1.0e9;       // cfs, cfs/ft: beyond any structure's flow
        constexpr double ws_max = 1.0e5;    // ft
        f.push_back(step_time_field("step", g.t_take));
        f.push_back(step_field_of("take", g.take_q[j], -big, big));
        f.push_back(step_field_of("take_share", g.take_r[j], -big, big));
        f.push_back(step_field_of("take_free", g.take_free[j], -big, big));
        f.push_back(step_field_of("take_stage", g.take_ws[j], -ws_max, ws_max, undefined));
        f.push_back(step_field_of("take_area_stage", g.take_tw[j], -ws_max, ws_max, undefined));
        f.push_back(step_field_of("take_fill", g.take_fill[j], 0.0, big));
    };
    t.retired = {{"take_slope", step_field::kind::r4}};
    return t;
}

}  // namespace wep
