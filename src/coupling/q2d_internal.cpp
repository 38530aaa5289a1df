// Structures whose headwater and tailwater both lie in 2D flow areas; see q2d_internal.h.
#include "coupling/q2d_internal.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "core/markers.h"
#include "core/text.h"
#include "coupling/lw_jobinit_q2d.h"
#include "coupling/lw_jobinit_q2d_checks.h"
#include "coupling/q2d_lateral_inside.h"
#include "coupling/q2d_lw_face_bath.h"
#include "coupling/q2d_remote.h"
#include "coupling/q2d_run.h"
#include "coupling/q2d_step_beg.h"
#include "services/mod_writ.h"
#include "solver/q2d_engine_lateral.h"
#include "state/lateral_structure.h"
#include "state/mod_data.h"
#include "state/mod_time.h"
#include "state/node.h"
#include "state/pump_storage.h"
#include "state/result_generations.h"
#include "state/shared_blocks.h"
#include "state/struc_links.h"
#include "state/topology.h"
#include "state/unsteady_arrays.h"
#include "state/unsteady_series.h"
#include "state/gates_breaches.h"
#include "state/network_unknowns.h"
#include "structures/breach_driver.h"
#include "structures/breach_lateral.h"
#include "structures/lateral_culverts.h"
#include "structures/lateral_gates.h"
#include "structures/lateral_outlets.h"
#include "structures/lateral_unsteady.h"
#include "structures/lateral_weir_breach.h"
#include "structures/weir_flow.h"

namespace wep {

using solverregion2d::SolverRegion2D;

namespace {

constexpr int32_t iter_limit = 5;  // recomputations of a structure inside an area per step

std::string num0(int32_t c) { return std::to_string(static_cast<int64_t>(c) - 1); }

[[noreturn]] void refuse(const q2d_internal_link& l, const std::string& what) {
    mod_writ::error_stop({"Error with the 2D connection of a lateral structure", "Structure " + l.location + ": " + what,
                          "The computation cannot continue."});
}

std::string area_name(int32_t nqd) {
    return nqd >= 1 && nqd <= mod_q2d::q2d_area_a.ubound() ? "\"" + rtrim(mod_q2d::q2d_area_a(nqd).name) + "\"" : "";
}

// A real cell of the region: inside the mesh and not a virtual one-face boundary cell.
bool real_cell(const SolverRegion2D& r, int32_t c) {
    const gridgeometry::GridGeometry& g = r.geometry.grid;
    return c >= 1 && c <= g.ncells && gridgeometry::getnumfacesaroundcell(g, c) > 1;
}

// Shares proportional to the lengths (a line of no length shares equally).
std::vector<float> shares_of(const std::vector<double>& len) {
    double sum = 0.0;
    for (double x : len) sum += std::max(x, 0.0);
    std::vector<float> s(len.size(), len.empty() ? 0.0f : 1.0f / static_cast<float>(len.size()));
    if (sum > 0.0)
        for (std::size_t i = 0; i < len.size(); ++i) s[i] = static_cast<float>(std::max(len[i], 0.0) / sum);
    return s;
}

// One end of a barrel from its linked cells and their stations (n cells, n + 1 stations).
q2d_int_cells barrel_end(const q2d_internal_link& l, const SolverRegion2D& r, int32_t nqd, const Array1<int32_t>& cells,
                         const Array1<float>& sta, int32_t num_pt, const std::string& what) {
    q2d_int_cells out;
    const int32_t n = num_pt - 1;
    if (n < 1 || cells.size() < n || sta.size() < num_pt) refuse(l, what + " is linked to no 2D cells");
    std::vector<double> len;
    for (int32_t i = 1; i <= n; ++i) {
        if (!real_cell(r, cells(i)))
            refuse(l, what + ": cell " + num0(cells(i)) + " is not a cell of 2D flow area " + area_name(nqd));
        out.cell.push_back(cells(i));
        len.push_back(static_cast<double>(sta(i + 1)) - sta(i));
    }
    out.share = shares_of(len);
    return out;
}

// The 2D area of a storage-area record, or 0.
int32_t area_of(const solvermultiple2d::SolverMultiple2D& multi, int32_t nst) {
    if (nst < 1 || nst > mod_data::store_a.ubound()) return 0;
    const int32_t nqd = mod_data::store_a(nst).nqd;
    return nqd >= 1 && nqd <= multi.num_regions ? nqd : 0;
}

// The segment description of the structure in its record, as the results read it: every
// station of either side, and the segment of each side that holds each interval.
void record_segments(l_weir_i& rec, const lw_q2d_side& hw, const lw_q2d_side& tw) {
    std::vector<float> sta(hw.sta);
    sta.insert(sta.end(), tw.sta.begin(), tw.sta.end());
    std::sort(sta.begin(), sta.end());
    sta.erase(std::unique(sta.begin(), sta.end()), sta.end());
    const auto ns = static_cast<int32_t>(sta.size());
    rec.num_seg = ns;
    for (Dyn1<int32_t>* a : {&rec.seg_hw_a, &rec.seg_tw_a}) {
        a->allocate(std::max(ns, 1));
        a->fill(0);
    }
    rec.seg_sta_a.allocate(std::max(ns, 1));
    rec.seg_hw_cell_a.allocate(std::max(ns - 1, 1));
    rec.seg_tw_cell_a.allocate(std::max(ns - 1, 1));
    auto seg_of = [](const std::vector<float>& s, float x) {
        int32_t k = 1;
        for (std::size_t i = 0; i + 1 < s.size(); ++i)
            if (s[i] <= x) k = static_cast<int32_t>(i + 1);
        return k;
    };
    for (int32_t i = 1; i <= ns; ++i) {
        rec.seg_sta_a(i) = sta[static_cast<std::size_t>(i - 1)];
        if (i == ns) continue;
        const float mid = 0.5f * (sta[static_cast<std::size_t>(i - 1)] + sta[static_cast<std::size_t>(i)]);
        rec.seg_hw_cell_a(i) = seg_of(hw.sta, mid);
        rec.seg_tw_cell_a(i) = seg_of(tw.sta, mid);
    }
    auto cells = [](lw_side& s, const std::vector<int32_t>& c) {
        s.cell_a.allocate(std::max<int32_t>(static_cast<int32_t>(c.size()), 1));
        s.cell_a.fill(0);
        for (std::size_t i = 0; i < c.size(); ++i) s.cell_a(static_cast<int32_t>(i + 1)) = c[i];
    };
    // (the area's own cell behind each segment: a side line's interior cells, inside one area
    // the listed cells)
    cells(rec.hw, hw.cell_in);
    cells(rec.tw, tw.cell_in);
}

// A side's face points and stations from the structure record.
lw_q2d_side side_of(const lw_side& s, int32_t nst) {
    lw_q2d_side d;
    d.nst = nst;
    for (int32_t i = 1; i <= s.num && i <= s.face_a.ubound() && i <= s.sta_a.ubound(); ++i) {
        d.fp.push_back(s.face_a(i));
        d.sta.push_back(s.sta_a(i));
    }
    return d;
}

// A side line's interior cells, shared by segment length.
q2d_int_cells line_cells(const lw_q2d_side& d) {
    q2d_int_cells c;
    c.cell = d.cell_in;
    std::vector<double> len;
    for (std::size_t i = 0; i < d.cell_in.size(); ++i) len.push_back(static_cast<double>(d.sta[i + 1]) - d.sta[i]);
    c.share = shares_of(len);
    return c;
}

// Adds dq to the flow of cell c in the per-cell flows of one side (cells merged by number).
void add_flow(int32_t c, double dq, std::vector<int32_t>& cells, std::vector<double>& flows) {
    const auto at = std::find(cells.begin(), cells.end(), c);
    if (at == cells.end()) {
        cells.push_back(c);
        flows.push_back(dq);
    } else {
        flows[static_cast<std::size_t>(at - cells.begin())] += dq;
    }
}

// The structure's flows into its result record.
void put_flows(const q2d_internal_link& l, l_weir_qvx& out) {
    out.flow_weir = l.q_weir;
    out.flow_culvert = l.q_culv;
    out.flow_gate2 = l.q_gate;
    out.flow_rating = l.q_lrc;
    out.flow_series = l.q_ts;
    out.flow_total = l.q_weir + l.q_pipe + l.q_culv + l.q_gate + l.q_lrc + l.q_ts;
}

// Adds q times each share to the per-cell flows of one side (cells merged by number); on the
// headwater side cells that are dry take none when another cell of the list is wet.
void spread(const SolverRegion2D& r, const q2d_int_cells& c, double q, bool skip_dry, float ws,
            std::vector<int32_t>& cells, std::vector<double>& flows) {
    if (q == 0.0 || c.cell.empty()) return;
    std::vector<float> share = c.share;
    if (skip_dry) {
        float wet = 0.0f;
        for (std::size_t i = 0; i < c.cell.size(); ++i)
            if (solverregion2d::cellbottom(r, c.cell[i]) >= ws) share[i] = 0.0f;
            else wet += share[i];
        if (wet > 0.0f)
            for (float& s : share) s /= wet;
        else
            share = c.share;
    }
    for (std::size_t i = 0; i < c.cell.size(); ++i) add_flow(c.cell[i], q * share[i], cells, flows);
}

// The side line's interior cell at station x: the segment with sta(k) <= x < sta(k + 1), the
// nearest one beyond either end.
q2d_int_cells station_cells(const lw_q2d_side& d, float x) {
    std::size_t k = 0;
    while (k + 1 < d.cell_in.size() && k + 1 < d.sta.size() && d.sta[k + 1] <= x) ++k;
    q2d_int_cells c;
    if (k < d.cell_in.size()) {
        c.cell.push_back(d.cell_in[k]);
        c.share.push_back(1.0f);
    }
    return c;
}

// The side line's interior cells that an outlet at station x takes: a point outlet (width
// <= 0 or above 1e34) the cell of the segment holding x (sta(k) < x <= sta(k + 1), the ends
// clamped), a wider one the cells its window covers, each by its covered share.
q2d_int_cells outlet_cells(const lw_q2d_side& d, float x, float width) {
    q2d_int_cells c;
    const std::size_t n = std::min(d.sta.size(), d.cell_in.size() + 1);
    if (n < 2) return c;
    const std::span<const float> sta(d.sta.data(), n);
    auto add = [&](int i, float r) {
        c.cell.push_back(d.cell_in[static_cast<std::size_t>(i)]);
        c.share.push_back(r);
    };
    if (width <= 0.0f || width > 1.0e34f) add(lw_outlet_seg(sta, x), 1.0f);
    else lw_outlet_spread(sta, x, width, lw_flags{}, add);
    return c;
}

// One opening of gate group g between end water surfaces ws_us and ws_ds, positive from the
// upstream end; reverse flow passes the opening from the other side. A group with no open
// gate, or a shut opening, passes nothing.
float gate_flow(const gate_i& g, int32_t opening, float ws_us, float ws_ds) {
    if (opening > g.num_open || (g.opening <= 0.0f && !g.is_open_top) || g.is_closed) return 0.0f;
    const bool is_neg = ws_us < ws_ds;
    const float us = is_neg ? ws_ds : ws_us, ds = is_neg ? ws_us : ws_ds;
    if (us - g.invert <= 0.0f || us == ds) return 0.0f;
    gate_i w = g;
    const lw_gate_flow f = lw_gate(us, ds, w);
    if (!(std::fabs(f.q) < 1.0e38f)) return 0.0f;
    return is_neg ? -f.q : f.q;
}

// One barrel of group g between end water surfaces ws_us and ws_ds: its flow, positive from
// the upstream end, and the water surfaces at its two ends (the inlet's on the side the flow
// comes from, the outlet's on the other; the end water surfaces while it passes nothing).
// Reverse flow runs through the barrel with its inverts exchanged.
struct barrel_result {
    float q = 0.0f;
    float end_us = 0.0f, end_ds = 0.0f;
};
barrel_result barrel_flow(const clvrt_i& g, float ws_us, float ws_ds) {
    barrel_result r{0.0f, ws_us, ws_ds};
    const bool is_neg = ws_us < ws_ds;
    clvrt_i w = g;
    w.inv_us_eff = is_neg ? g.inv_ds : g.inv_us;
    w.inv_ds_eff = is_neg ? g.inv_us : g.inv_ds;
    const float us = is_neg ? ws_ds : ws_us, ds = is_neg ? ws_us : ws_ds;
    if (us - std::max(std::max(w.inv_us_eff, w.inv_ds_eff), ds) <= 0.0f) return r;
    const float tol = g.el_tol > 0.0f && g.el_tol < 1.0f ? g.el_tol : 0.01f;
    const lw_clv_flow f = lw_clv(true, tol, w, us, us, ds, ds, 20);
    if (!(std::fabs(f.q) < 1.0e38f)) return r;
    r.q = is_neg ? -f.q : f.q;
    const float ws_in = f.e.c.depth_i + w.inv_us_eff, ws_out = f.e.c.depth_o + w.inv_ds_eff;
    r.end_us = is_neg ? ws_out : ws_in;
    r.end_ds = is_neg ? ws_in : ws_out;
    return r;
}

// The structure's own crest (the profile in use when it has one, else the one read).
void structure_crest(const l_weir_i& rec, std::vector<float>& sta, std::vector<float>& el) {
    sta.clear();
    el.clear();
    const lw_crest& crest = rec.cur.num_pt >= 2 ? rec.cur : rec.crest;
    for (int32_t i = 1; i <= crest.num_pt && i <= crest.sta_a.ubound() && i <= crest.elev_a.ubound(); ++i) {
        sta.push_back(crest.sta_a(i));
        el.push_back(crest.elev_a(i));
    }
}

// The crest (sta, el) lowered by the open opening(s) at centre station sta_cl (entered
// stationing), with the side lines' stations (entered stationing) put in as crest points, and
// the stretch the opening lowers; stations and the stretch in entered stationing.
struct breach_cut {
    std::vector<float> sta, el;
    bool is_span = false;
    float sta_l = 0.0f, sta_r = 0.0f;
};
breach_cut cut_crest(const std::vector<float>& sta, const std::vector<float>& el, float sta_cl,
                     const lw_breach_shape& one, const lw_breach_shape* two, const std::vector<float>& hw_sta,
                     const std::vector<float>& tw_sta) {
    breach_cut out;
    const long n = static_cast<long>(std::min(sta.size(), el.size()));
    if (n < 2) return out;
    const float x0 = sta.front();
    lat_profile base, working;
    base.sta_a.allocate(1, n);
    base.elev_a.allocate(1, n);
    for (long i = 1; i <= n; ++i) {
        base.sta_a(i) = sta[static_cast<std::size_t>(i - 1)];
        base.elev_a(i) = el[static_cast<std::size_t>(i - 1)];
    }
    base.num_pt = base.num_alloc = static_cast<int32_t>(n);
    auto working_sta = [x0](const std::vector<float>& v) {
        std::vector<float> w(v);
        for (float& x : w) x -= x0;
        return w;
    };
    const std::vector<float> hw = working_sta(hw_sta), tw = working_sta(tw_sta);
    const lw_breach_cut cut = lw_breach_crest(base, sta_cl - x0, one, two, hw, tw, working);
    for (int32_t i = 1; i <= working.num_pt; ++i) {
        out.sta.push_back(working.sta_a(i) + x0);
        out.el.push_back(working.elev_a(i));
    }
    out.is_span = cut.is_span;
    out.sta_l = cut.sta1 + x0;
    out.sta_r = cut.sta2 + x0;
    return out;
}

// The part of the crest line (sta, el) from station a to station b: its points in between,
// with a point at each end interpolated where the line has none.
void crest_part(const std::vector<float>& sta, const std::vector<float>& el, float a, float b, std::vector<float>& ps,
                std::vector<float>& pe) {
    ps.clear();
    pe.clear();
    const std::size_t n = std::min(sta.size(), el.size());
    if (n < 2) return;
    auto at = [&](float x) {
        std::size_t k = 0;
        while (k + 2 < n && !(sta[k + 1] >= x)) ++k;
        const float dx = sta[k + 1] - sta[k];
        if (!(dx > 0.0f)) return el[k + 1];
        const float f = std::clamp((x - sta[k]) / dx, 0.0f, 1.0f);
        return el[k] + f * (el[k + 1] - el[k]);
    };
    for (std::size_t i = 0; i < n; ++i)
        if (sta[i] >= a && sta[i] <= b) {
            if (ps.empty() && sta[i] > a) {
                ps.push_back(a);
                pe.push_back(at(a));
            }
            ps.push_back(sta[i]);
            pe.push_back(el[i]);
        }
    if (ps.empty()) {
        ps = {a, b};
        pe = {at(a), at(b)};
    } else if (ps.back() < b) {
        ps.push_back(b);
        pe.push_back(at(b));
    }
}

// The flow area below water surface ws over the crest line (sta, el).
float crest_flow_area(const std::vector<float>& sta, const std::vector<float>& el, float ws) {
    double a = 0.0;
    for (std::size_t k = 0; k + 1 < sta.size() && k + 1 < el.size(); ++k) {
        float x1 = sta[k], x2 = sta[k + 1], y1 = el[k], y2 = el[k + 1];
        if (!(x2 > x1) || ws <= std::min(y1, y2)) continue;
        if (y1 > ws) x1 += (ws - y1) / (y2 - y1) * (x2 - x1), y1 = ws;
        else if (y2 > ws) x2 = x1 + (ws - y1) / (y2 - y1) * (x2 - x1), y2 = ws;
        a += static_cast<double>(x2 - x1) * (ws - 0.5 * (static_cast<double>(y1) + y2));
    }
    return static_cast<float>(a);
}

// Weir flow over the crest in use from the higher water surface hi to the lower lo: over the
// breach's stretch with the breach's coefficient coef_b, elsewhere with the structure's coef;
// the flow and flow area over that stretch.
struct weir_values {
    float q = 0.0f;
    float q_breach = 0.0f, a_breach = 0.0f;
};
weir_values weir_flow(const q2d_internal_link& l, float coef, float coef_b, float hi, float lo, float stab) {
    weir_values v;
    const auto n = static_cast<int32_t>(std::min(l.crest_sta.size(), l.crest_el.size()));
    if (n < 2) return v;
    if (!l.is_window) {
        v.q = weir_line_flow(l.crest_sta.data(), l.crest_el.data(), n, coef, hi, lo, stab);
        return v;
    }
    std::vector<float> ps, pe;
    const float ends[4] = {l.crest_sta.front(), l.win_l, l.win_r, l.crest_sta[static_cast<std::size_t>(n - 1)]};
    for (int part = 0; part < 3; ++part) {
        if (!(ends[part + 1] > ends[part])) continue;
        crest_part(l.crest_sta, l.crest_el, ends[part], ends[part + 1], ps, pe);
        const bool is_breach = part == 1;
        const float q = weir_line_flow(ps.data(), pe.data(), static_cast<int32_t>(ps.size()), is_breach ? coef_b : coef,
                                       hi, lo, stab);
        v.q += q;
        if (is_breach) {
            v.q_breach = q;
            v.a_breach = crest_flow_area(ps, pe, hi);
        }
    }
    return v;
}

// The side line's interior cell at the breach's centre station: that of the first segment
// whose end lies at or beyond it (the last segment's when none does).
int32_t centre_cell(const lw_q2d_side& d, float sta_cl) {
    const std::size_t n = std::min(d.sta.size(), d.cell_in.size() + 1);
    if (n < 2) return 0;
    for (std::size_t k = 1; k < n; ++k)
        if (d.sta[k] >= sta_cl) return d.cell_in[k - 1];
    return d.cell_in[n - 2];
}

// The breach of the structure for the step: what its opening passed in the last evaluation
// (through the pipe while it is one, else over the opening) into the breach record, the
// breach driver at the stages of the cells behind its centre line (time: hours of the run,
// dt: the step in seconds), and the crest in use rebuilt from the structure's crest lowered
// by the open opening(s). A simple start that has not begun reads the flow over its window
// (its starting width at the centre line, the crest's own elevations there) as its velocity:
// it begins once water passed over the window.
// The crest (sta, el) with a point put in, on the line, at every station of `at` inside it
// that it has no point at (entered stationing).
void crest_with_points(std::vector<float>& sta, std::vector<float>& el, const std::vector<float>& at) {
    for (float x : at) {
        const std::size_t n = std::min(sta.size(), el.size());
        if (n < 2 || !(x > sta.front() && x < sta[n - 1])) continue;
        std::size_t k = 1;
        while (k + 1 < n && sta[k] < x) ++k;
        if (sta[k] == x || sta[k - 1] == x) continue;
        const float dx = sta[k] - sta[k - 1];
        const float z = dx > 0.0f ? el[k - 1] + (x - sta[k - 1]) / dx * (el[k] - el[k - 1]) : el[k];
        sta.insert(sta.begin() + static_cast<long>(k), x);
        el.insert(el.begin() + static_cast<long>(k), z);
    }
}

// Lays the crest (sta, el) onto the crest faces of a crest carried by the area's own equations:
// each face gets its table from the crest points inside it, and a cell beside it whose bottom
// lies above the face's new bottom is lowered to it (by at most 0.011 ft, any amount after a
// breach). The area's remembered lookups of those faces and cells are forgotten, so that the
// next lookups read the new tables.
void lay_crest_on_faces(const q2d_internal_link& l, SolverRegion2D& r, const std::vector<float>& sta,
                        const std::vector<float>& el, bool is_breach) {
    q2d_lw_face_bath(sta, el, l.crest_faces, true, r.geometry.bath, is_breach);
    q2d_forget_face_lookups(r, l.crest_faces);
}

void breach_step(q2d_internal_link& l, float time, float dt) {
    l_weir_i& rec = mod_data::l_weir_i_a(l.nlw);
    levee_breach_con& b = mod_un_data::levee_breach_con_a(l.nlb);
    if (rec.breach.is_active || breach_opens_crest(b)) {
        b.q_breach = l.q_breach;
        b.area_breach = l.a_breach;
        b.vel_now = l.a_breach > 0.0f ? l.q_breach / l.a_breach : 0.0f;
    }
    levee_con_l(time, dt, mod_ccomp::z, mod_ccomp::dz, mod_storage::zsa, mod_storage::dzsa, 1.0f, rec, l.nlb);
    std::vector<float> sta, el;
    structure_crest(rec, sta, el);
    lw_breach_shape first, second;
    const bool has_first = rec.breach.is_active && lw_breach_open_shape(rec.breach, false, first);
    const bool has_second = rec.breach.is_active && lw_breach_open_shape(rec.breach, true, second);
    l.is_window = false;
    if (!rec.breach.is_active && breach_opens_crest(b) && sta.size() >= 2) {
        const float half = 0.5f * b.cut_width_init;
        l.win_l = std::max(sta.front(), rec.breach.sta_cl - half);
        l.win_r = std::min(sta.back(), rec.breach.sta_cl + half);
        l.is_window = l.win_r > l.win_l;
    }
    if (!has_first && !has_second) {
        l.crest_sta = std::move(sta);
        l.crest_el = std::move(el);
        return;
    }
    // The secondary opening alone grows in a repaired stretch whose primary bottom is the fill.
    const lw_breach_shape& one = has_first ? first : second;
    // Across faces the crest keeps a point at every face end, so that each face's table holds
    // the crest inside it.
    breach_cut cut = cut_crest(sta, el, rec.breach.sta_cl, one, has_first && has_second ? &second : nullptr, l.side_sta,
                               l.side_sta);
    l.crest_sta = std::move(cut.sta);
    l.crest_el = std::move(cut.el);
    l.is_window = cut.is_span;
    l.win_l = cut.sta_l;
    l.win_r = cut.sta_r;
}

// One side line of a structure between two areas: its area and the boundary faces it takes.
struct side_line {
    std::string location;
    int32_t nqd = 0;
    std::vector<int32_t> faces;
};

// Two side lines cannot take one boundary face of an area.
void check_overlap(const std::vector<side_line>& lines) {
    for (std::size_t k = 0; k < lines.size(); ++k)
        for (std::size_t m = 0; m < k; ++m) {
            if (lines[m].nqd != lines[k].nqd) continue;
            for (int32_t f : lines[k].faces)
                if (std::find(lines[m].faces.begin(), lines[m].faces.end(), f) != lines[m].faces.end())
                    mod_writ::error_stop({"Error with the 2D connection of a lateral structure",
                                          "Structures " + lines[m].location + " and " + lines[k].location +
                                              " overlap: both take face " + num0(f) + " of 2D flow area " +
                                              area_name(lines[k].nqd),
                                          "Two connections cannot share a boundary face.",
                                          "The computation cannot continue."});
        }
}

// The crest against the cells it connects: inside one area both cells of every crest face,
// between two areas the cells behind each side line. The check reads working stations, counted
// from the crest's first point (the record holds the entered ones, which the report shows).
// A structure with a breach has the crest of its fully formed opening checked as well, where
// a finding is a warning.
void check_crest(const lw_q2d_struct& s, bool same, const lw_q2d_areas& areas, lw_q2d_flags& flags,
                 const breach_i* br, const levee_breach_con* b) {
    if (s.crest_sta.empty()) return;
    lw_q2d_struct w = s;
    const float x0 = s.crest_sta.front();
    w.sta_weir_in1 = x0;
    auto to_working = [x0](std::vector<float>& v) {
        for (float& x : v) x -= x0;
    };
    for (std::vector<float>* v : {&w.crest_sta, &w.hw.sta, &w.tw.sta}) to_working(*v);
    auto check = [&](const std::vector<float>& sta, const std::vector<float>& el, bool is_levee) {
        if (same) {
            lw_q2d_check_crest(w, areas, lw_crest_kind::face, sta, el, is_levee, flags);
        } else {
            lw_q2d_check_crest(w, areas, lw_crest_kind::hw, sta, el, is_levee, flags);
            lw_q2d_check_crest(w, areas, lw_crest_kind::tw, sta, el, is_levee, flags);
        }
    };
    check(w.crest_sta, w.crest_el, false);
    if (!br || !b) return;
    const lw_breach_shape final_shape{b->width_max, b->bottom_final, b->slope_l_final, b->slope_r_final};
    breach_cut cut = cut_crest(s.crest_sta, s.crest_el, br->sta_cl, final_shape, nullptr, s.hw.sta, same ? s.hw.sta : s.tw.sta);
    to_working(cut.sta);
    check(cut.sta, cut.el, true);
}

}  // namespace

float q2d_int_side_ws(const Array1<double>& wsel, const q2d_int_cells& c) {
    double ws = 0.0, w = 0.0;
    for (std::size_t i = 0; i < c.cell.size(); ++i) {
        if (c.cell[i] < 1 || c.cell[i] > wsel.size()) continue;
        ws += static_cast<double>(c.share[i]) * wsel(c.cell[i]);
        w += c.share[i];
    }
    return w > 0.0 ? static_cast<float>(ws / w) : undefined;
}

float q2d_int_side_ws(const SolverRegion2D& r, const q2d_int_cells& c) { return q2d_int_side_ws(r.wsel, c); }

void q2d_internal_jobinit(solvermultiple2d::SolverMultiple2D& multi, q2d_links& links) {
    links.internals.clear();
    const int32_t n = std::min<int32_t>(mod_data::total.num_l_weir, mod_data::l_weir_i_a.ubound());
    std::vector<side_line> lines;  // the side lines of the structures between two areas
    lw_q2d_flags flags;
    std::vector<int32_t> store_nqd;
    std::vector<std::string> store_names;
    for (int32_t i = 1; i <= mod_data::store_a.ubound(); ++i) {
        store_nqd.push_back(mod_data::store_a(i).nqd);
        store_names.push_back(mod_data::store_a(i).name);
    }
    const lw_q2d_areas areas{multi, store_nqd, store_names, mod_data::si_feet};
    std::vector<std::pair<int32_t, lw_q2d_openings>> inside_openings;  // structures inside one area
    for (int32_t k = 1; k <= n; ++k) {
        l_weir_i& rec = mod_data::l_weir_i_a(k);
        if (!(rec.is_hw_2d && rec.is_tw_2d)) continue;
        // A structure between two areas is a lateral structure of both (q2d_lateral.h): its
        // evaluation below, its sides with the areas' lateral structures.
        if (!rec.is_same_area && lw_un_rec_if_set_up(k)) continue;
        q2d_internal_link l;
        l.nlw = k;
        l.iter = iter_limit + 1;  // no recomputation before the first step's flows are in place
        const node* nd = rec.nsec >= 1 && rec.nsec <= mod_data::node_a.ubound() ? &mod_data::node_a(rec.nsec) : nullptr;
        l.location = nd ? "\"" + rtrim(nd->node_name) + "\"" : std::to_string(k);
        const int32_t nst_hw = rec.hdr1_item19, nst_tw = rec.nsa;
        l.nqd_hw = area_of(multi, nst_hw);
        l.nqd_tw = area_of(multi, nst_tw);
        for (const auto& [nqd, nst, side] : {std::tuple{l.nqd_hw, nst_hw, "headwater"}, {l.nqd_tw, nst_tw, "tailwater"}})
            if (nqd == 0)
                refuse(l, std::string("its ") + side + " storage area " +
                              (nst >= 1 && nst <= mod_data::store_a.ubound() ? "\"" + rtrim(mod_data::store_a(nst).name) + "\""
                                                                          : std::to_string(nst)) +
                              " is not a 2D flow area of the run");
        SolverRegion2D& r_hw = multi.regions(l.nqd_hw);
        SolverRegion2D& r_tw = multi.regions(l.nqd_tw);
        const bool same = l.nqd_hw == l.nqd_tw;

        // Side lines: on each area's perimeter; inside one area the listed cells.
        lw_q2d_struct s;
        if (nd) {
            s.river = nd->river_name;
            s.reach = nd->reach_name;
            s.rs = nd->rs_text;
            s.conn_name = nd->node_name;
        }
        s.is_sa2d_conn = true;
        lw_q2d_side hw = side_of(rec.hw, nst_hw), tw = side_of(rec.tw, nst_tw);
        const bool has_lines = hw.fp.size() >= 2 && tw.fp.size() >= 2;
        bool mapped = true;
        if (has_lines && !same) {
            mapped = lw_q2d_map_side(s, r_hw.geometry.grid, hw, flags) && lw_q2d_map_side(s, r_tw.geometry.grid, tw, flags);
        } else if (has_lines) {
            for (auto [d, src] : {std::pair{&hw, &rec.hw}, {&tw, &rec.tw}}) {
                d->cell_in.clear();
                for (int32_t i = 1; i + 1 <= static_cast<int32_t>(d->fp.size()) && i <= src->cell_a.ubound(); ++i) {
                    if (!real_cell(r_hw, src->cell_a(i)))
                        refuse(l, "cell " + num0(src->cell_a(i)) + " is not a cell of 2D flow area " + area_name(l.nqd_hw));
                    d->cell_in.push_back(src->cell_a(i));
                }
                d->cell = d->cell_in;
            }
            // The crest faces carry the structure's flow only, unless the 2D equations do (the
            // custom keywords of the switching weir start it on its equation).
            s.hw = hw;
            s.is_internal = true;
            s.is_2d_equation = rec.hdr2_item13;
            s.has_gate = rec.num_gate > 0;
            s.has_culv = rec.is_clv;
            s.has_lrc = rec.is_rc;
            s.has_lts = rec.is_q_ts;
            s.weir_coef = rec.coef_lw;
            s.weir = rec.nw >= 1 && rec.nw <= mod_data::weir_i_a.ubound() ? &mod_data::weir_i_a(rec.nw) : nullptr;
            lw_q2d_entry(s);
            if (mod_un_custom::custom(26)) rec.coef_lw = s.weir_coef;
            lw_q2d_map_crest(s, r_hw.geometry.grid, r_hw.geometry.bath);
            for (int32_t f : s.face_crest)
                if (f == 0) refuse(l, "two face points of its line share no face of 2D flow area " + area_name(l.nqd_hw));
            l.is_inside = true;
            l.hyd.face_crest = s.face_crest;
            for (int32_t o : s.orien_crest) l.hyd.orien_crest.push_back(o < 0 ? -1 : 1);
            l.hyd.is_2d_only = s.is_2d_only;
            l.hyd.is_q2d_weir_custom = s.is_q2d_weir_custom;
            l.hyd.sub_to_weir = s.sub_to_weir;
            l.hyd.sub_to_2d = s.sub_to_2d;
            if (s.is_2d_equation) {
                l.is_2d_equation = true;
                l.side_sta = hw.sta;
                for (std::size_t i = 0; i < s.face_crest.size() && i + 1 < hw.sta.size() && i < hw.cell.size() &&
                                        i < tw.cell.size();
                     ++i) {
                    l.crest_faces.push_back({hw.sta[i], hw.sta[i + 1], s.face_crest[i], hw.cell[i], tw.cell[i]});
                    l.crest_orien.push_back(s.orien_crest[i] < 0 ? -1 : 1);
                }
            }
        }
        if (!mapped) continue;
        const weir_i* w = rec.nw >= 1 && rec.nw <= mod_data::weir_i_a.ubound() ? &mod_data::weir_i_a(rec.nw) : nullptr;
        const float coef = w ? w->coef : rec.coef_lw;
        // Across a crest carried by the 2D equations the weir passes nothing of its own.
        l.has_weir = has_lines && !(same && l.is_2d_equation) && rec.cur.num_pt + rec.crest.num_pt >= 2 && coef > 0.0f &&
                     coef < 1.0e38f;
        if (has_lines) {
            l.weir_hw = line_cells(hw);
            l.weir_tw = line_cells(tw);
            record_segments(rec, hw, tw);
        } else {
            refuse(l, "both sides need a line of at least two face points in their 2D flow areas");
        }
        if (!same) {
            lines.push_back({l.location, l.nqd_hw, hw.face});
            lines.push_back({l.location, l.nqd_tw, tw.face});
        }

        // Culvert barrels: their end cells from the plan's structure links.
        l_w_i* lk = k <= mod_lw::l_w_i_a.ubound() ? &mod_lw::l_w_i_a(k) : nullptr;
        auto group_of = [&](Array1<lw_group> l_w_i::*list, int32_t g) -> lw_group* {
            return lk && g <= (lk->*list).ubound() ? &(lk->*list)(g) : nullptr;
        };
        // A linked end of element j of group grp: its cells (what the remote end spreads over).
        auto linked_end = [&](q2d_int_barrel& br, lw_group* grp, int32_t j, const std::string& what) {
            br.link = grp;
            const lw_conn* c = grp && j <= grp->barrel_a.ubound() ? &grp->barrel_a(j) : nullptr;
            br.is_remote_us = c && c->num_pt_us > 0;
            br.is_remote_ds = c && c->num_pt_ds > 0;
            if (br.is_remote_us)
                br.us = barrel_end(l, r_hw, l.nqd_hw, c->cell_us, c->sta_us, c->num_pt_us, what + ", upstream end");
            if (br.is_remote_ds)
                br.ds = barrel_end(l, r_tw, l.nqd_tw, c->cell_ds, c->sta_ds, c->num_pt_ds, what + ", downstream end");
        };
        // (a structure inside one area takes its openings through its own equations)
        if (rec.is_clv && !l.is_inside) {
            for (int32_t g = 1; g <= std::clamp(rec.num_clv, 0, 10); ++g) {
                const clvrt_i& cg = rec.clvrt(g);
                lw_group* grp = group_of(&l_w_i::c_group_a, g);
                for (int32_t b = 1; b <= std::clamp(cg.num_barrel, 0, 25); ++b) {
                    const std::string what = "culvert group " + rtrim(cg.name) + " barrel " + std::to_string(b);
                    if (!grp || b > grp->barrel_a.ubound()) refuse(l, what + " is linked to no 2D cells");
                    q2d_int_barrel br;
                    br.group = g;
                    br.barrel = b;
                    linked_end(br, grp, b, what);
                    if (!br.is_remote_us) refuse(l, what + ", upstream end is linked to no 2D cells");
                    if (!br.is_remote_ds) refuse(l, what + ", downstream end is linked to no 2D cells");
                    l.barrels.push_back(br);
                }
            }
        }
        // Gate openings: the cells of a linked end, else the side line's cell at the opening.
        for (int32_t g = 1; !l.is_inside && g <= std::clamp(rec.num_gate, 0, 20); ++g) {
            const gate_i& gi = rec.gate(g);
            lw_group* grp = group_of(&l_w_i::g_group_a, g);
            for (int32_t j = 1; j <= std::clamp(gi.num_sta, 0, 25); ++j) {
                q2d_int_barrel br;
                br.kind = q2d_int_kind::gate;
                br.is_gate = true;
                br.group = g;
                br.barrel = j;
                linked_end(br, grp, j, "gate group " + rtrim(gi.name) + " opening " + std::to_string(j));
                if (!br.is_remote_us) br.us = station_cells(hw, gi.sta(j));
                if (!br.is_remote_ds) br.ds = station_cells(tw, gi.sta(j));
                l.barrels.push_back(br);
            }
        }
        // The outlet rating curve and the outlet of the flow series: the cells of a linked end,
        // else the side line's cells at the outlet's station (over its width).
        auto outlet = [&](q2d_int_kind kind, Array1<lw_group> l_w_i::*list, float sta, float width, const char* what) {
            q2d_int_barrel br;
            br.kind = kind;
            br.group = br.barrel = 1;
            linked_end(br, group_of(list, 1), 1, what);
            if (!br.is_remote_us) br.us = outlet_cells(hw, sta, width);
            if (!br.is_remote_ds) br.ds = outlet_cells(tw, sta, width);
            l.barrels.push_back(br);
        };
        if (rec.is_rc && rec.num_rc >= 1 && !l.is_inside)
            outlet(q2d_int_kind::rating_curve, &l_w_i::rc_group_a, rec.rc_sta, rec.rc_width, "the outlet rating curve");
        if (rec.is_q_ts && !l.is_inside)
            outlet(q2d_int_kind::flow_series, &l_w_i::ts_group_a, rec.ts_sta, rec.ts_width, "the outlet of the flow series");

        // The crest against the cells of its sides; every gate opening, barrel and outlet
        // against the cell it draws from or discharges into.
        s.hw = hw;
        s.tw = tw;
        s.is_hw_q2d = s.is_tw_q2d = true;
        structure_crest(rec, s.crest_sta, s.crest_el);
        l.crest_sta = s.crest_sta;
        l.crest_el = s.crest_el;
        // A crest carried by the area's equations: each crest face's table from the crest
        // points inside it.
        if (l.is_2d_equation) {
            std::vector<float> cs = l.crest_sta, ce = l.crest_el;
            crest_with_points(cs, ce, l.side_sta);
            lay_crest_on_faces(l, r_hw, cs, ce, false);
        }
        // The breach: its stages from the cells behind its centre line.
        const int32_t nlb = rec.breach.breach_pt;
        levee_breach_con* b = rec.is_breach && nlb >= 1 && nlb <= mod_un_data::levee_breach_con_a.ubound()
                                  ? &mod_un_data::levee_breach_con_a(nlb) : nullptr;
        if (b) {
            l.nlb = nlb;
            rec.nqd_hw = l.nqd_hw;
            rec.nqd_tw = l.nqd_tw;
            b->hw_weight = 1.0f;
            b->ref_ics = centre_cell(hw, rec.breach.sta_cl);
            b->ref_ics_tw = centre_cell(tw, rec.breach.sta_cl);
            l.pipe_hw = {{b->ref_ics}, {1.0f}};
            l.pipe_tw = {{b->ref_ics_tw}, {1.0f}};
        }
        flags.is_header = true;
        check_crest(s, same, areas, flags, b ? &rec.breach : nullptr, b);
        lw_q2d_openings o;
        lw_q2d_openings_of(rec, lk, 0.0f, rec.rc_sta, o);
        o.is_sa_to_sa = !same;
        o.is_hw_store = true;
        lw_q2d_check_openings(s, o, areas, flags);
        // The inverts the remote ends work from, as the checks set them.
        auto set_inverts = [](lw_group* grp, float el_hw, float el_tw) {
            if (!grp) return;
            grp->el_up = el_hw;
            grp->el_dn = el_tw;
        };
        for (std::size_t g = 0; g < o.gates.size(); ++g)
            set_inverts(group_of(&l_w_i::g_group_a, static_cast<int32_t>(g + 1)), o.gates[g].el_hw, o.gates[g].el_tw);
        for (std::size_t g = 0; g < o.culverts.size(); ++g)
            set_inverts(group_of(&l_w_i::c_group_a, static_cast<int32_t>(g + 1)), o.culverts[g].el_hw, o.culverts[g].el_tw);
        if (o.lrc.is_on) set_inverts(group_of(&l_w_i::rc_group_a, 1), o.lrc.el_hw, o.lrc.el_tw);
        if (o.lts.is_on) set_inverts(group_of(&l_w_i::ts_group_a, 1), o.lts.el_hw, o.lts.el_tw);
        if (l.is_inside) {
            l.hyd.cell_hw = hw.cell;
            l.hyd.cell_tw = tw.cell;
            inside_openings.emplace_back(k, o);
        }
        links.internals.push_back(std::move(l));
    }
    jobinit_lw_stop(flags);
    // The weirs between two areas are lateral structures of both (in the order of the
    // structures: a weir's lines are checked with those of the others).
    for (std::size_t k = 0; k < links.lats.size(); ++k) {
        const q2d_lat_link& lat = links.lats[k];
        const auto num = static_cast<int32_t>(k + 1);
        if (!lat.is_hw_q2d || !lat.is_tw_q2d || lat.is_q2d_internal || num > mod_data::l_weir_i_a.ubound() ||
            !lw_is_weir_between_2d(mod_data::l_weir_i_a(num)) || !lw_un_rec_if_set_up(num))
            continue;
        const node* nd = num <= mod_data::l_weir_i_a.ubound() && mod_data::l_weir_i_a(num).nsec >= 1 &&
                                 mod_data::l_weir_i_a(num).nsec <= mod_data::node_a.ubound()
                             ? &mod_data::node_a(mod_data::l_weir_i_a(num).nsec) : nullptr;
        const std::string where = nd ? "\"" + rtrim(nd->node_name) + "\"" : std::to_string(num);
        lines.push_back({where, lat.nqd_hw, lat.seg_face_hw});
        lines.push_back({where, lat.nqd_tw, lat.seg_face_tw});
    }
    check_overlap(lines);

    // Structures inside one area follow the area's iterations.
    const bool any_inside = std::any_of(links.internals.begin(), links.internals.end(),
                                        [](const q2d_internal_link& l) { return l.is_inside; });
    q2d_engine_hooks::compute1d = nullptr;
    if (any_inside)
        q2d_engine_hooks::compute1d = [&multi, &links](int32_t area, solvercontrol::SolverControl& control,
                                                       gridbathstate::GridBathState& fs,
                                                       hydraulicsetup::HydraulicSetup& setup, const Array1<double>& ws,
                                                       const Array1<double>& zb, int32_t ncells,
                                                       const Array1<double>& vn, int32_t nfaces) {
            q2d_compute1d(multi, links, area, control, fs, setup, ws, zb, ncells, vn, nfaces);
        };

    // The cells become internal-flow cells of their areas.
    for (const q2d_internal_link& l : links.internals) {
        if (links.lats.size() < static_cast<std::size_t>(l.nlw)) links.lats.resize(static_cast<std::size_t>(l.nlw));
        q2d_lat_link& lat = links.lats[static_cast<std::size_t>(l.nlw - 1)];
        lat.is_hw_q2d = lat.is_tw_q2d = true;
        lat.nqd_hw = l.nqd_hw;
        lat.nqd_tw = l.nqd_tw;
        lat.location = l.location;
        lat.outlets.clear();
        lat.outlets.push_back({true, l.weir_hw.cell});
        lat.outlets.push_back({false, l.weir_tw.cell});
        for (const q2d_int_barrel& b : l.barrels) {
            lat.outlets.push_back({true, b.us.cell});
            lat.outlets.push_back({false, b.ds.cell});
        }
    }

    // A structure inside one area is computed by its own equations: its working records take
    // the remote ends of its openings and the working stationing of its crest faces, it is
    // listed with its area, and it starts from the water surfaces of its cells.
    for (auto& [k, o] : inside_openings) {
        q2d_internal_link* l = nullptr;
        for (q2d_internal_link& x : links.internals)
            if (x.nlw == k) l = &x;
        if (!l || static_cast<std::size_t>(k) > mod_lw_un::rec_a.size()) continue;
        lw_un_rec& u = mod_lw_un::rec_a[static_cast<std::size_t>(k - 1)];
        if (!u.is_set_up) refuse(*l, "it has no set-up for the unsteady computation");
        q2d_lat_link& lat = links.lats[static_cast<std::size_t>(k - 1)];
        // The outlets' stations and widths as the plan's structure links give them (read
        // after the structure's set-up).
        const l_weir_i& rec = mod_data::l_weir_i_a(k);
        u.comp = lw_components_of(rec, u.su);
        u.comp.rc.sta = rec.rc_sta - u.su.adj;
        u.comp.ts.sta = rec.ts_sta - u.su.adj;
        q2d_remote_lat_jobinit(multi, k, lat, u, o);
        u.is_2d_domain = l->is_2d_equation;
        u.in.weir_coef = rec.coef_lw;  // (the custom submergence weir's, when it gives one)
        const std::vector<float>& sta = u.su.hw.sta;
        l->hyd.spans.clear();
        for (std::size_t i = 0; i < l->hyd.face_crest.size() && i + 1 < sta.size(); ++i)
            if (l->hyd.face_crest[i] > 0 && i < l->hyd.cell_hw.size() && i < l->hyd.cell_tw.size())
                l->hyd.spans.push_back({sta[i], sta[i + 1], l->hyd.face_crest[i], l->hyd.cell_hw[i], l->hyd.cell_tw[i]});
        // (the ramp-up puts its segment flows into these cells)
        lat.seg_cell_hw = l->hyd.cell_hw;
        lat.seg_cell_tw = l->hyd.cell_tw;
        if (static_cast<std::size_t>(l->nqd_hw) <= links.stores.size()) {
            std::vector<int32_t>& list = links.stores[static_cast<std::size_t>(l->nqd_hw - 1)].hyd_lat;
            if (std::find(list.begin(), list.end(), k) == list.end()) list.push_back(k);
        }
        q2d_lat_inside_jobinit(multi.regions(l->nqd_hw), *l, u);
    }
}

namespace {

// The breach's values in the structure's results: its flow, flow area and velocity and the
// water surfaces at its centre line (the sides'), the opening(s) once it has begun.
void breach_results(const q2d_internal_link& l, const l_weir_i& rec, l_weir_qvx& r) {
    const levee_breach_con& b = mod_un_data::levee_breach_con_a(l.nlb);
    r.is_breach = true;
    r.breach_flag = b.is_piping;
    r.breach_velocity = b.vel_now;
    r.flow_breach = l.q_breach;
    r.breach_flow_area = l.a_breach;
    r.breach_top_elev = r.breach2_top_elev = r.flow_piping = no_value;
    if (rec.breach.is_active && b.is_pipe_flow) {
        r.flow_piping = l.q_pipe;
        (b.is_secondary ? r.breach2_top_elev : r.breach_top_elev) = b.is_secondary ? b.pipe_top2 : b.pipe_top;
    }
    r.wsel_us = l.ws_hw;
    r.wsel_ds = l.ws_tw;
    if (!rec.breach.is_active) r.flow_breach = r.breach_velocity = r.breach_flow_area = no_value;
    // An opening's bottom width and elevation and side slopes, or no values.
    auto opening = [](bool is_on, std::array<float, 4> v, float& width, float& bottom, float& ss_l, float& ss_r) {
        if (!is_on) v.fill(no_value);
        width = v[0];
        bottom = v[1];
        ss_l = v[2];
        ss_r = v[3];
    };
    opening(rec.breach.is_active, {b.width, b.bottom, b.slope_l, b.slope_r}, r.breach_bottom_width, r.breach_bottom_elev,
            r.breach_side_slope_left, r.breach_side_slope_right);
    opening(b.is_secondary, {b.width2, b.bottom2, b.slope_l2, b.slope_r2}, r.breach2_bottom_width, r.breach2_bottom_elev,
            r.breach2_side_slope_left, r.breach2_side_slope_right);
}

// The pipe of a piping breach at the water surfaces of the cells behind its centre line: the
// orifice / weir pipe flow (lev_breach_pipe, with the breach's weir coefficient) from the
// higher to the lower cell, out of the one and into the other; nothing leaves a dry cell.
// The pipe's flow and flow area are the breach's.
void pipe_flow(q2d_internal_link& l, const l_weir_i& rec, const SolverRegion2D& r_hw, const Array1<double>& ws_hw,
               const SolverRegion2D& r_tw, const Array1<double>& ws_tw) {
    const float hw = q2d_int_side_ws(ws_hw, l.pipe_hw), tw = q2d_int_side_ws(ws_tw, l.pipe_tw);
    if (!(hw < defined_limit) || !(tw < defined_limit)) return;
    const bool is_neg = hw < tw;
    const float us = is_neg ? tw : hw, ds = is_neg ? hw : tw;
    const SolverRegion2D& r_us = is_neg ? r_tw : r_hw;
    const q2d_int_cells& c_us = is_neg ? l.pipe_tw : l.pipe_hw;
    if (c_us.cell.empty() || solverregion2d::cellbottom(r_us, c_us.cell.front()) >= us) return;
    weir_i base;
    if (rec.nw >= 1 && rec.nw <= mod_data::weir_i_a.ubound()) base = mod_data::weir_i_a(rec.nw);
    else base.coef = rec.coef_lw;
    weir_i pipe = lw_pipe_weir(base, rec.breach.coef);
    weir_c wc;
    wc.eg_ds = ds;
    wc.ws_ds = ds;
    const lw_pipe_flow f = lev_breach_pipe(us, us, ds, rec.breach, pipe, wc);
    l.q_pipe = is_neg ? -f.q : f.q;
    l.q_breach = l.q_pipe;
    l.a_breach = f.area;
    spread(r_hw, l.pipe_hw, l.q_pipe, false, hw, l.cell_hw, l.q_hw);
    spread(r_tw, l.pipe_tw, l.q_pipe, false, tw, l.cell_tw, l.q_tw);
}

// One structure at the water surfaces ws_hw / ws_tw of its two areas' cells: its flows, their
// shares of the cells and its results.
void evaluate(q2d_internal_link& l, const SolverRegion2D& r_hw, const Array1<double>& ws_hw,
              const SolverRegion2D& r_tw, const Array1<double>& ws_tw) {
    const l_weir_i& rec = mod_data::l_weir_i_a(l.nlw);
    l.cell_hw.clear();
    l.cell_tw.clear();
    l.q_hw.clear();
    l.q_tw.clear();
    l.ws_hw = q2d_int_side_ws(ws_hw, l.weir_hw);
    l.ws_tw = q2d_int_side_ws(ws_tw, l.weir_tw);
    l.q_weir = 0.0f;
    l.q_breach = l.a_breach = 0.0f;
    if (l.has_weir) {
        const weir_i* w = rec.nw >= 1 && rec.nw <= mod_data::weir_i_a.ubound() ? &mod_data::weir_i_a(rec.nw) : nullptr;
        const float coef = w ? w->coef : rec.coef_lw;
        const float stab = w ? w->stab_exp : 0.0f;
        // The breach's coefficient applies over its opening once the opening is cut.
        const float c_b = rec.breach.coef;
        const float coef_b = l.nlb > 0 && rec.breach.is_active && c_b > 0.0f && c_b < defined_limit ? c_b : coef;
        const bool is_pos = l.ws_hw >= l.ws_tw;
        const float hi = is_pos ? l.ws_hw : l.ws_tw, lo = is_pos ? l.ws_tw : l.ws_hw;
        const weir_values v = weir_flow(l, coef, coef_b, hi, lo, stab);
        l.q_weir = is_pos ? v.q : -v.q;
        l.q_breach = is_pos ? v.q_breach : -v.q_breach;
        l.a_breach = v.a_breach;
        spread(r_hw, l.weir_hw, l.q_weir, l.q_weir > 0.0f, l.ws_hw, l.cell_hw, l.q_hw);
        spread(r_tw, l.weir_tw, l.q_weir, l.q_weir < 0.0f, l.ws_tw, l.cell_tw, l.q_tw);
    }
    l.q_pipe = 0.0f;
    if (l.nlb > 0 && rec.breach.is_active && rec.breach.is_piping) pipe_flow(l, rec, r_hw, ws_hw, r_tw, ws_tw);
    l.q_culv = l.q_gate = l.q_lrc = l.q_ts = 0.0f;
    l_weir_qvx& out = mod_qvx_best::l_weir_qvx_a(l.nlw);
    for (int32_t g = 1; g <= 10; ++g)
        for (int32_t j = 1; j <= 3; ++j) out.culvert(j, g) = 0.0f;
    for (int32_t g = 1; g <= 20; ++g)
        for (int32_t j = 1; j <= 6; ++j) out.gate(j, g) = 0.0f;
    const lw_cells_2d cells_hw{std::span<const double>(ws_hw.data(), static_cast<std::size_t>(ws_hw.size())),
                               std::span<const double>(r_hw.geometry.bath.cellminelev.data(),
                                                       static_cast<std::size_t>(r_hw.geometry.bath.cellminelev.size()))};
    const lw_cells_2d cells_tw{std::span<const double>(ws_tw.data(), static_cast<std::size_t>(ws_tw.size())),
                               std::span<const double>(r_tw.geometry.bath.cellminelev.data(),
                                                       static_cast<std::size_t>(r_tw.geometry.bath.cellminelev.size()))};
    for (q2d_int_barrel& b : l.barrels) {
        // End water surfaces: a remote end's cell group, else the side line's cells.
        b.ws_us = b.is_remote_us ? undefined : q2d_int_side_ws(ws_hw, b.us);
        b.ws_ds = b.is_remote_ds ? undefined : q2d_int_side_ws(ws_tw, b.ds);
        if (b.link) lw_q_q2d_group_wsel(*b.link, b.barrel - 1, b.is_remote_us, b.is_remote_ds, cells_hw, cells_tw, b.ws_us, b.ws_ds);
        lw_conn* conn = b.link && (b.is_remote_us || b.is_remote_ds) ? &b.link->barrel_a(b.barrel) : nullptr;
        float end_us = b.ws_us, end_ds = b.ws_ds;  // the water surfaces at the element's two ends
        switch (b.kind) {
            case q2d_int_kind::culvert: {
                const barrel_result f = barrel_flow(rec.clvrt(b.group), b.ws_us, b.ws_ds);
                b.q = f.q;
                end_us = f.end_us;
                end_ds = f.end_ds;
                break;
            }
            case q2d_int_kind::gate:
                b.q = gate_flow(rec.gate(b.group), b.barrel, b.ws_us, b.ws_ds);
                lw_gate_end_wsel(rec.gate(b.group), b.q, b.ws_us < b.ws_ds, b.ws_us, b.ws_ds, end_us, end_ds);
                break;
            case q2d_int_kind::rating_curve: {
                // By the headwater stage at the outlet; a flow of 0 or less passes nothing.
                std::vector<float> stage, flow;
                for (int32_t j = 1; j <= std::clamp(rec.num_rc, 0, 50); ++j) {
                    stage.push_back(rec.rc_elev(j));
                    flow.push_back(rec.rc_q(j));
                }
                const lw_curve_value v = lw_curve_at(stage, flow, b.ws_us);
                b.q = std::max(v.q, 0.0f);
                // The stage beyond the curve is reported at the end of the run.
                if (!mod_time::is_warmup) {
                    l_weir_i& flags = mod_data::l_weir_i_a(l.nlw);
                    if (v.is_below && v.q > 0.0f) flags.is_rc_below = true;
                    if (!v.is_below && v.is_at_top) flags.is_rc_above = true;
                }
                break;
            }
            case q2d_int_kind::flow_series: {
                const bool has = rec.q_ts_pt >= 1 && rec.q_ts_pt <= mod_un_data::hydro_other_a.ubound();
                b.q = has ? mod_un_data::hydro_other_a(rec.q_ts_pt).value : 0.0f;
                // A remote end that gives water but none of whose cells is wet gives nothing.
                if (b.is_remote_us && b.q > 0.0f && b.ws_us == b.link->el_up) b.q = 0.0f;
                else if (b.is_remote_ds && b.q < 0.0f && b.ws_ds == b.link->el_dn) b.q = 0.0f;
                break;
            }
        }
        // Out of the upstream end's cells, into the downstream end's.
        if (conn) {
            conn->wsel_hw = end_us;
            conn->wsel_tw = end_ds;
        }
        if (b.is_remote_us) {
            q2d_remote_spread(*conn, true, b.q, b.link->el_up, r_hw.geometry.bath.cellminelev);
            for (const q2d_remote_share& c : q2d_remote_cells(*conn, true)) add_flow(c.cell, c.q, l.cell_hw, l.q_hw);
        } else {
            spread(r_hw, b.us, b.q, b.q > 0.0f, b.ws_us, l.cell_hw, l.q_hw);
        }
        if (b.is_remote_ds) {
            q2d_remote_spread(*conn, false, b.q, b.link->el_dn, r_tw.geometry.bath.cellminelev);
            for (const q2d_remote_share& c : q2d_remote_cells(*conn, false)) add_flow(c.cell, c.q, l.cell_tw, l.q_tw);
        } else {
            spread(r_tw, b.ds, b.q, b.q < 0.0f, b.ws_ds, l.cell_tw, l.q_tw);
        }
        switch (b.kind) {
            case q2d_int_kind::culvert:
                l.q_culv += b.q;
                out.culvert(1, b.group) += b.q;
                out.culvert(2, b.group) = b.ws_us;
                out.culvert(3, b.group) = b.ws_ds;
                break;
            case q2d_int_kind::gate:
                l.q_gate += b.q;
                out.gate(1, b.group) += b.q;
                out.gate(2, b.group) = rec.gate(b.group).opening;
                out.gate(5, b.group) = b.ws_us;
                out.gate(6, b.group) = b.ws_ds;
                break;
            case q2d_int_kind::rating_curve: l.q_lrc = b.q; break;
            case q2d_int_kind::flow_series: l.q_ts = b.q; break;
        }
    }
    put_flows(l, out);
    out.wsel_hw_first = out.wsel_hw_last = out.wsel_hw_mean = l.ws_hw;
    out.wsel_tw_first = out.wsel_tw_last = out.wsel_tw_mean = l.ws_tw;
    if (l.nlb > 0) breach_results(l, rec, out);
}

// Adds sign x each cell's flow of one side to the internal-flow values of the area.
void add_cells(const SolverRegion2D& r, const hydraulicsetup::ValueView& int_flow, const std::vector<int32_t>& cells,
               const std::vector<double>& q, double sign) {
    for (std::size_t i = 0; i < cells.size() && i < q.size(); ++i)
        q2d_list_add(int_flow, q2d_cell_pos(r, cells[i]), sign * q[i]);
}

// The weirs between two 2D areas (lateral structures of both), each at the water surfaces its
// two sides took from their cells after the last solve of their areas: the structure's own
// evaluation (both sides' water surfaces along the crest, the weir's flow per segment, its
// results), as the network's rows evaluate a structure along a reach. Their segment flows go
// to the boundary cells of both sides at the start of each 2D step of either area.
void eval_between_areas(solvermultiple2d::SolverMultiple2D& multi, const q2d_links& links, float time) {
    for (std::size_t k = 0; k < links.lats.size(); ++k) {
        const q2d_lat_link& lat = links.lats[k];
        if (!lat.is_hw_q2d || !lat.is_tw_q2d || lat.is_q2d_internal || lat.is_q2d_stage) continue;
        const auto n = static_cast<int32_t>(k + 1);
        lw_un_rec* u = lw_un_rec_if_set_up(n);
        if (!u || n > mod_data::l_weir_i_a.ubound() || !lw_is_weir_between_2d(mod_data::l_weir_i_a(n))) continue;
        if (lat.nqd_hw < 1 || lat.nqd_hw > multi.num_regions || lat.nqd_tw < 1 || lat.nqd_tw > multi.num_regions)
            continue;
        l_weir_i& rec = mod_data::l_weir_i_a(n);
        wl_un_args a;
        a.nsec = rec.nsec;
        // (its interior boundary takes its headwater and tailwater values and its flow, as
        // from the network's rows)
        a.ibc = rec.nsec >= mod_tepo::node2ibc.lbound() && rec.nsec <= mod_tepo::node2ibc.ubound()
                    ? mod_tepo::node2ibc(rec.nsec) : 0;
        a.time = time;
        a.dt = c_job_cont.dt_sec;
        wl_un(mod_data::job_c_sav, a, rec, *u, iw_un_env{}, 0.0f);
    }
}

}  // namespace

void q2d_internal_eval(solvermultiple2d::SolverMultiple2D& multi, q2d_links& links, float time) {
    eval_between_areas(multi, links, time);
    // (structures inside one area are evaluated at the start of each step of their area)
    q2d_lat_inside_set_time(time);
    for (q2d_internal_link& l : links.internals) {
        if (l.is_inside) continue;
        if (l.nlb > 0) breach_step(l, time, c_job_cont.dt_sec);
        const SolverRegion2D& r_hw = multi.regions(l.nqd_hw);
        const SolverRegion2D& r_tw = multi.regions(l.nqd_tw);
        evaluate(l, r_hw, r_hw.wsel, r_tw, r_tw.wsel);
        l.iter = 0;
    }
}

void q2d_internal_area_beg(double dt, const SolverRegion2D& r, const q2d_area& a, q2d_area_state& st,
                           const q2d_links& links, const hydraulicsetup::ValueView& int_flow) {
    for (const q2d_internal_link& l : links.internals) {
        if (l.is_inside) continue;  // (put in with the area's lateral structures)
        double out = 0.0;  // net flow out of the area
        if (l.nqd_hw == a.nqd) {
            add_cells(r, int_flow, l.cell_hw, l.q_hw, 1.0);
            for (double q : l.q_hw) out += q;
        }
        if (l.nqd_tw == a.nqd) {
            add_cells(r, int_flow, l.cell_tw, l.q_tw, -1.0);
            for (double q : l.q_tw) out -= q;
        }
        if (l.nqd_hw != a.nqd && l.nqd_tw != a.nqd) continue;
        // A structure inside the area moves water within it.
        if (l.nqd_hw == l.nqd_tw) {
            if (!l.q_tw.empty()) q2d_mark_wet(st);
            continue;
        }
        if (out > 0.0) {
            st.vol_reach_out += out * dt;
        } else if (out < 0.0) {
            st.vol_reach_in += -out * dt;
            q2d_mark_wet(st);
        }
    }
}

void q2d_internal_area_end(SolverRegion2D& r, const q2d_area& a, q2d_area_state& st, q2d_links& links) {
    // Structures inside the area: their water surfaces and face outputs.
    q2d_solve_area_end_inside(r, a, st, links);
    for (q2d_internal_link& l : links.internals) {
        if (l.is_inside) continue;
        const bool is_hw = l.nqd_hw == a.nqd, is_tw = l.nqd_tw == a.nqd;
        if (!is_hw && !is_tw) continue;
        l_weir_qvx& out = mod_qvx_best::l_weir_qvx_a(l.nlw);
        if (is_hw) {
            const float ws = q2d_int_side_ws(r, l.weir_hw);
            out.wsel_hw_first = out.wsel_hw_last = out.wsel_hw_mean = ws;
            if (l.nlb > 0) out.wsel_us = ws;
        }
        if (is_tw) {
            const float ws = q2d_int_side_ws(r, l.weir_tw);
            out.wsel_tw_first = out.wsel_tw_last = out.wsel_tw_mean = ws;
            if (l.nlb > 0) out.wsel_ds = ws;
        }
        // The areas decide these structures, not the network's iterations: the step's results
        // are these (the result writers read the best-iteration record).
        if (l.nlw <= mod_qvx_best::l_weir_qvx_best_a.ubound()) mod_qvx_best::l_weir_qvx_best_a(l.nlw) = out;
    }
}

void q2d_forget_face_lookups(SolverRegion2D& r, std::span<const lw_face_span> faces) {
    auto forget = [](Array1<double>& last, int32_t k) {
        if (k >= 1 && k <= last.size()) last(k) = gridbathstate::start_wsel;
    };
    for (const lw_face_span& f : faces) {
        for (gridbathstate::GridBathState* st : {&r.engine.coeff_dw.facestate, &r.engine.coeff_sv.face_state})
            forget(st->facewsel, f.face);
        for (int32_t c : {f.cell1, f.cell2}) forget(r.cell_bath.cellwsel, c);
    }
}

}  // namespace wep
