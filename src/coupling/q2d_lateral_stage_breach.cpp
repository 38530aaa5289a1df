// The breach of a lateral structure that gives its 2D tailwater a stage; see
// q2d_lateral_stage_breach.h.
#include "coupling/q2d_lateral_stage_breach.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <string>
#include <vector>

#include "core/markers.h"
#include "core/state_reset.h"
#include "coupling/q2d_internal.h"
#include "coupling/q2d_lateral_stage.h"
#include "coupling/q2d_lw_face_bath.h"
#include "hydraulics/flow_distribution.h"
#include "hydraulics/hyd_records.h"
#include "hydraulics/hydcal.h"
#include "model_services/slices.h"
#include "services/mod_writ.h"
#include "services/table_search.h"
#include "state/gates_breaches.h"
#include "state/lateral_structure.h"
#include "state/mod_data.h"
#include "state/xs_record.h"
#include "structures/breach_lateral.h"
#include "structures/lateral_unsteady.h"

namespace wep {

using solverregion2d::SolverRegion2D;

namespace {

// Work records kept between calls: the weir evaluation at free flow and the section of a
// partly covered segment (large records, made once).
struct breach_scratch {
    std::vector<lw_seg_lines> lines;
    lw_calc c;
    lw_weir_out wo;
    std::vector<float> area_seg;
    xs_i xs;
    xs_ctl xc;
    xs_o o;
};
breach_scratch scratch_rec;
WEP_KEEP_INITIAL(scratch_rec);

levee_breach_con* breach_record(const l_weir_i& rec) {
    const int32_t k = rec.breach.breach_pt;
    if (!rec.is_breach || k < 1 || k > mod_un_data::levee_breach_con_a.ubound()) return nullptr;
    return &mod_un_data::levee_breach_con_a(k);
}

// The share of the flow of the segment sta1 .. sta2 that passes between the opening's edges
// sta_l, sta_r (the opening covers the segment in part): the crest points inside the segment
// as a section of one roughness, bank to bank the segment, split by conveyance at the stage
// ws over the part inside the opening and the parts beside it. 0 when the crest has fewer than
// two points inside the segment or the section holds no water.
float covered_share(const lw_un_rec& u, float sta1, float sta2, float sta_l, float sta_r, float ws) {
    const std::vector<float>& cs = u.su.wcrest_sta;
    const std::vector<float>& ce = u.su.wcrest_el;
    const int ncr = std::clamp(u.su.n_wcrest, 0, static_cast<int32_t>(std::min(cs.size(), ce.size())));
    if (ncr < 2) return 0.0f;
    int n1 = 1, n2 = ncr;
    bool exact = false;
    findct(cs.data(), ncr, sta1, n1, exact);
    findct_r(cs.data(), ncr, sta2, n2, exact);
    if (n2 <= n1) return 0.0f;
    if (n2 - n1 + 1 > se_line_max)
        mod_writ::error_stop({"A breached lateral structure has " + std::to_string(n2 - n1 + 1) +
                                  " crest points along one 2D face; at most " + std::to_string(se_line_max) +
                                  " can be split by conveyance.",
                              "The computation cannot continue."});
    breach_scratch& sc = scratch_rec;
    xs_i& xs = sc.xs;
    u_xs_i(xs);
    xs.num_se = 1;
    xs.se.num = n2 - n1 + 1;
    for (int i = n1; i <= n2; ++i) {
        xs.se.sta(i - n1 + 1) = cs[static_cast<std::size_t>(i - 1)];
        xs.se.el(i - n1 + 1) = ce[static_cast<std::size_t>(i - 1)];
    }
    xs.chst_l = sta1;
    xs.chst_r = sta2;
    xs.num_n = 1;
    xs.n_sta(1) = xs.se.sta(1);
    xs.n_val(1) = 0.01f;
    // The distribution intervals and the one inside the opening.
    int nd = 1;
    if (sta_l > sta1 && sta2 > sta_r) {
        xs.q_dist.num = 3;
        xs.q_dist.sta(1) = sta1;
        xs.q_dist.sta(2) = sta_l;
        xs.q_dist.sta(3) = sta_r;
        xs.q_dist.sta(4) = sta2;
        nd = 2;
    } else {
        xs.q_dist.num = 2;
        xs.q_dist.sta(1) = sta1;
        xs.q_dist.sta(2) = sta_l > sta1 ? sta_l : sta_r;
        xs.q_dist.sta(3) = sta2;
        nd = sta_l > sta1 ? 2 : 1;
    }
    xs.q_dist.is_on = true;
    xs_ctl& xc = sc.xc;
    u_xs_c(xc);
    xc.is_q_dist = true;  // also sliced at the distribution stations
    xc.chst_l = sta1;
    xc.chst_r = sta2;
    xs_o& o = sc.o;
    u_xs_o(o);
    hyd_pr hp;
    hp.fill(undefined);
    constexpr float q_one = 1.0f;
    if (hydcal(ws, q_one, xc, xs.se, xs, o, hp)) return 0.0f;
    if (!(hp.area(1) > 0.0f) || hp.area(1) > defined_limit) return 0.0f;
    hp.q(1) = q_one;
    float n_eq = o.n_comp(1);
    xstlmr(hp.alpha, hp.q, hp.area, hp.wp, hp.k, hp.vel, n_eq, ws, ws);
    q_distrb(hp.q, xs, o, sta1, sta2);
    const float share = o.q_dist.val(nd, 1);
    return share < defined_limit ? share : 0.0f;
}

}  // namespace

q2d_stage_breach_flow q2d_lat_stage_breach_flow(const SolverRegion2D& r, const q2d_area_state& st,
                                                const q2d_lat_link& lat, int32_t n, float sta_l, float sta_r) {
    q2d_stage_breach_flow out;
    lw_un_rec* u = q2d_lat_stage_records(n);
    if (!u) return out;
    const l_weir_i& rec = mod_data::l_weir_i_a(n);
    breach_scratch& sc = scratch_rec;

    // The weir's flow areas at the highest water surface along the structure, the tailwater
    // at the lowest crest.
    float e_max = -3.4028235e38f;
    for (const std::vector<float>* v : {&u->st.c.ws_sta_hw, &u->st.c.ws_sta_tw})
        for (float e : *v)
            if (std::fabs(e) < defined_limit) e_max = std::max(e_max, e);
    lw_stage_free_weir(rec, *u, e_max, sc.lines, sc.c, sc.wo, sc.area_seg);
    const std::size_t ntw = std::min(lat.seg_cell_tw.size(), lat.seg_face_tw.size());
    const std::vector<double> area_tw = q2d_lat_stage_tw_areas(*u, sc.area_seg, ntw);

    const gridbathymetry::GridBathymetry& bath = r.geometry.bath;
    const gridgeometry::GridGeometry& grid = r.geometry.grid;
    double q_breach = 0.0, area_breach = 0.0;
    for (std::size_t t = 0; t < ntw && t + 1 < lat.sta_fp_tw.size(); ++t) {
        const float sta1 = lat.sta_fp_tw[t], sta2 = lat.sta_fp_tw[t + 1];
        if (sta_l >= sta2 || sta1 >= sta_r) continue;  // outside the opening
        const int32_t m = lat.seg_cell_tw[t];
        const double flow = m >= 1 && m <= st.cell_bc_flow_a.size() ? -st.cell_bc_flow_a(m) : 0.0;
        float area = 0.0f;
        for (std::size_t j = 0; j < sc.area_seg.size() && j < u->l.tw_cell.size(); ++j)
            if (u->l.tw_cell[j] == static_cast<int>(t)) area += sc.area_seg[j];
        if (sta1 >= sta_l && sta_r >= sta2) {
            q_breach += flow;
            area_breach += area;
            continue;
        }
        // In part: the share at the segment's stage on its face.
        const int32_t f = lat.seg_face_tw[t];
        if (f < 1 || f > bath.faces.size() || f > grid.facelength.size() || bath.faces(f).npts < 1) continue;
        const float ws = static_cast<float>(q2d_lat_stage_of_area(bath.faces(f), grid.facelength(f), area_tw[t]));
        const float share = covered_share(*u, sta1, sta2, sta_l, sta_r, ws);
        q_breach += static_cast<double>(share) * flow;
        area_breach += static_cast<double>(share * area);
    }
    out.q = static_cast<float>(q_breach);
    out.area = static_cast<float>(area_breach);
    out.vel = out.area > 0.0f ? std::fabs(out.q / out.area) : 0.0f;
    return out;
}

bool q2d_lat_wsel_stage_breach(const SolverRegion2D& r, const q2d_area_state& st, const q2d_lat_link& lat,
                               int32_t n) {
    const lw_un_rec* u = q2d_lat_stage_records(n);
    if (!u) return false;
    const l_weir_i& rec = mod_data::l_weir_i_a(n);
    levee_breach_con* b = breach_record(rec);
    if (!b || !b->is_velocity || lat.seg_cell_tw.size() < 2 || !(std::fabs(u->st.c.q_total) > 0.0f)) return false;
    // No opening marked on the crest: the record keeps its values.
    const lw_breach_window* win = lw_breach_window_of(rec);
    if (!win || !win->is_on) return false;
    const q2d_stage_breach_flow f = q2d_lat_stage_breach_flow(r, st, lat, n, win->sta_l, win->sta_r);
    b->q_breach = f.q;
    b->area_breach = f.area;
    b->vel_now = f.vel;
    return true;
}

void q2d_lat_stage_breach_faces(SolverRegion2D& r, const q2d_lat_link& lat, int32_t n) {
    const lw_un_rec* u = q2d_lat_stage_records(n);
    if (!u) return;
    const l_weir_i& rec = mod_data::l_weir_i_a(n);
    if (!breach_record(rec) || !rec.breach.is_active) return;
    lw_breach_shape shape;
    if (!lw_breach_open_shape(rec.breach, false, shape) && !lw_breach_open_shape(rec.breach, true, shape)) return;
    const std::size_t ncr = static_cast<std::size_t>(std::clamp(
        u->su.n_wcrest, 0, static_cast<int32_t>(std::min(u->su.wcrest_sta.size(), u->su.wcrest_el.size()))));
    if (ncr < 2) return;
    const std::span<const float> cs(u->su.wcrest_sta.data(), ncr), ce(u->su.wcrest_el.data(), ncr);
    std::vector<lw_face_span> spans;
    const std::size_t ntw = std::min(lat.seg_face_tw.size(), lat.seg_cell_in_tw.size());
    for (std::size_t t = 0; t < ntw && t + 1 < lat.sta_fp_tw.size(); ++t)
        spans.push_back({std::max(lat.sta_fp_tw[t], cs.front()), std::min(lat.sta_fp_tw[t + 1], cs.back()),
                         lat.seg_face_tw[t], lat.seg_cell_in_tw[t], 0});
    q2d_lw_face_bath(cs, ce, spans, true, r.geometry.bath, true);
    q2d_forget_face_lookups(r, spans);
}

}  // namespace wep
