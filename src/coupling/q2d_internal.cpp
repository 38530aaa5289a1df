// Structures whose headwater and tailwater both lie in 2D flow areas; see q2d_internal.h.
#include "coupling/q2d_internal.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "core/text.h"
#include "coupling/lw_jobinit_q2d.h"
#include "coupling/lw_jobinit_q2d_checks.h"
#include "coupling/q2d_lateral_caps.h"
#include "coupling/q2d_lateral_inside.h"
#include "coupling/q2d_lw_face_bath.h"
#include "coupling/q2d_remote.h"
#include "coupling/q2d_run.h"
#include "services/mod_writ.h"
#include "solver/q2d_engine_lateral.h"
#include "state/lateral_structure.h"
#include "state/mod_data.h"
#include "state/node.h"
#include "state/shared_blocks.h"
#include "state/step_clock.h"
#include "state/struc_links.h"
#include "state/topology.h"
#include "state/unsteady_arrays.h"
#include "state/gates_breaches.h"
#include "structures/lateral_outlets.h"
#include "structures/lateral_unsteady.h"
#include "structures/lateral_weir_breach.h"

namespace wep {

using solverregion2d::SolverRegion2D;

namespace {

std::string num0(int32_t c) { return std::to_string(static_cast<int64_t>(c) - 1); }

[[noreturn]] void refuse(const q2d_internal_link& l, const std::string& what) {
    mod_writ::error_stop({"Error with the 2D connection of a lateral structure", "Structure " + l.location + ": " + what,
                          "The computation cannot continue."});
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

// The side line's interior cell at the breach's centre station: that of the first segment
// whose end lies at or beyond it (the last segment's when none does).
int32_t centre_cell(const lw_q2d_side& d, float sta_cl) {
    const std::size_t n = std::min(d.sta.size(), d.cell_in.size() + 1);
    if (n < 2) return 0;
    for (std::size_t k = 1; k < n; ++k)
        if (d.sta[k] >= sta_cl) return d.cell_in[k - 1];
    return d.cell_in[n - 2];
}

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
                                              q2d_area_quoted(lines[k].nqd),
                                          "Two connections cannot share a boundary face.",
                                          "The computation cannot continue."});
        }
}

// The crest against both cells of every crest face it lies on. The check reads working
// stations, counted from the crest's first point (the record holds the entered ones, which the
// report shows). A structure with a breach has the crest of its fully formed opening checked
// as well, where a finding is a warning.
void check_crest(const lw_q2d_struct& s, const lw_q2d_areas& areas, lw_q2d_flags& flags, const breach_i* br,
                 const levee_breach_con* b) {
    if (s.crest_sta.empty()) return;
    lw_q2d_struct w = s;
    const float x0 = s.crest_sta.front();
    w.sta_weir_in1 = x0;
    auto to_working = [x0](std::vector<float>& v) {
        for (float& x : v) x -= x0;
    };
    for (std::vector<float>* v : {&w.crest_sta, &w.hw.sta, &w.tw.sta}) to_working(*v);
    lw_q2d_check_crest(w, areas, lw_crest_kind::face, w.crest_sta, w.crest_el, false, flags);
    if (!br || !b) return;
    const lw_breach_shape final_shape{b->width_max, b->bottom_final, b->slope_l_final, b->slope_r_final};
    breach_cut cut = cut_crest(s.crest_sta, s.crest_el, br->sta_cl, final_shape, nullptr, s.hw.sta, s.hw.sta);
    to_working(cut.sta);
    lw_q2d_check_crest(w, areas, lw_crest_kind::face, cut.sta, cut.el, true, flags);
}

// Every gate opening, barrel and outlet of a structure inside one area against the cell it
// draws from or discharges into; the inverts the remote ends work from, as the checks set them.
lw_q2d_openings checked_openings(l_weir_i& rec, int32_t k, const lw_q2d_struct& s, const lw_q2d_areas& areas,
                                 lw_q2d_flags& flags) {
    l_w_i* lk = k <= mod_lw::l_w_i_a.ubound() ? &mod_lw::l_w_i_a(k) : nullptr;
    lw_q2d_openings o;
    lw_q2d_openings_of(rec, lk, 0.0f, rec.rc_sta, o);
    o.is_hw_store = true;
    lw_q2d_check_openings(s, o, areas, flags);
    auto set_inverts = [lk](Array1<lw_group> l_w_i::*list, std::size_t g, float el_hw, float el_tw) {
        const auto n_g = static_cast<int32_t>(g + 1);
        if (!lk || n_g > (lk->*list).ubound()) return;
        (lk->*list)(n_g).el_up = el_hw;
        (lk->*list)(n_g).el_dn = el_tw;
    };
    for (std::size_t g = 0; g < o.gates.size(); ++g) set_inverts(&l_w_i::g_group_a, g, o.gates[g].el_hw, o.gates[g].el_tw);
    for (std::size_t g = 0; g < o.culverts.size(); ++g)
        set_inverts(&l_w_i::c_group_a, g, o.culverts[g].el_hw, o.culverts[g].el_tw);
    if (o.lrc.is_on) set_inverts(&l_w_i::rc_group_a, 0, o.lrc.el_hw, o.lrc.el_tw);
    if (o.lts.is_on) set_inverts(&l_w_i::ts_group_a, 0, o.lts.el_hw, o.lts.el_tw);
    return o;
}

// Two side lines of the connections between two areas (lateral structures of both) cannot
// take one boundary face of an area.
void check_connection_lines(const q2d_links& links) {
    std::vector<side_line> lines;
    for (std::size_t k = 0; k < links.lats.size(); ++k) {
        const q2d_lat_link& lat = links.lats[k];
        const auto num = static_cast<int32_t>(k + 1);
        if (!lat.is_hw_q2d || !lat.is_tw_q2d || lat.is_q2d_internal || num > mod_data::l_weir_i_a.ubound() ||
            !lw_is_between_2d_areas(mod_data::l_weir_i_a(num)) || !lw_un_rec_if_set_up(num))
            continue;
        const node* nd = num <= mod_data::l_weir_i_a.ubound() && mod_data::l_weir_i_a(num).nsec >= 1 &&
                                 mod_data::l_weir_i_a(num).nsec <= mod_data::node_a.ubound()
                             ? &mod_data::node_a(mod_data::l_weir_i_a(num).nsec) : nullptr;
        const std::string where = nd ? "\"" + rtrim(nd->node_name) + "\"" : std::to_string(num);
        lines.push_back({where, lat.nqd_hw, lat.seg_face_hw});
        lines.push_back({where, lat.nqd_tw, lat.seg_face_tw});
    }
    check_overlap(lines);
}

// Structures inside one area follow the area's iterations: every area's region calls up
// into them from each outer iteration.
void follow_area_iterations(solvermultiple2d::SolverMultiple2D& multi, q2d_links& links) {
    compute1d_fn compute1d;
    if (!links.internals.empty())
        compute1d = [&multi, &links](int32_t area, solvercontrol::SolverControl& control,
                                     gridbathstate::GridBathState& fs, hydraulicsetup::HydraulicSetup& setup,
                                     const Array1<double>& ws, const Array1<double>& zb, int32_t ncells,
                                     const Array1<double>& vn, int32_t nfaces) {
            q2d_compute1d(multi, links, area, control, fs, setup, ws, zb, ncells, vn, nfaces);
        };
    for (int32_t i = 1; i <= multi.num_regions; ++i) multi.regions(i).compute1d = compute1d;
}

// The cells of a structure inside one area become internal-flow cells of their area.
void mark_internal_cells(q2d_links& links) {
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
    }
}

// A structure inside one area is computed by its own equations: its working records take
// the remote ends of its openings and the working stationing of its crest faces, it is
// listed with its area, and it starts from the water surfaces of its cells.
void set_up_inside_structures(solvermultiple2d::SolverMultiple2D& multi, q2d_links& links,
                              std::vector<std::pair<int32_t, lw_q2d_openings>>& inside_openings) {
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

}  // namespace

void q2d_internal_jobinit(solvermultiple2d::SolverMultiple2D& multi, q2d_links& links) {
    links.internals.clear();
    const int32_t n = std::min<int32_t>(mod_data::total.num_l_weir, mod_data::l_weir_i_a.ubound());
    lw_q2d_flags flags;
    const lw_q2d_stores stores = lw_q2d_model_stores();
    const lw_q2d_areas areas{multi, stores.nqd, stores.names, mod_data::si_feet};
    std::vector<std::pair<int32_t, lw_q2d_openings>> inside_openings;  // structures inside one area
    for (int32_t k = 1; k <= n; ++k) {
        l_weir_i& rec = mod_data::l_weir_i_a(k);
        if (!(rec.is_hw_2d && rec.is_tw_2d)) continue;
        q2d_internal_link l;
        l.nlw = k;
        const node* nd = rec.nsec >= 1 && rec.nsec <= mod_data::node_a.ubound() ? &mod_data::node_a(rec.nsec) : nullptr;
        l.location = nd ? "\"" + rtrim(nd->node_name) + "\"" : std::to_string(k);
        // A connection between two areas is a lateral structure of both (q2d_lateral.h): its
        // evaluation below (q2d_internal_eval), its sides with the areas' lateral structures.
        if (!rec.is_same_area) {
            if (!lw_un_rec_if_set_up(k)) refuse(l, "it has no set-up for the unsteady computation");
            continue;
        }
        const int32_t nst_hw = rec.hw_store(), nst_tw = rec.nsa;
        l.nqd_hw = area_of(multi, nst_hw);
        l.nqd_tw = area_of(multi, nst_tw);
        for (const auto& [nqd, nst, side] : {std::tuple{l.nqd_hw, nst_hw, "headwater"}, {l.nqd_tw, nst_tw, "tailwater"}})
            if (nqd == 0)
                refuse(l, std::string("its ") + side + " storage area " +
                              (nst >= 1 && nst <= mod_data::store_a.ubound() ? "\"" + rtrim(mod_data::store_a(nst).name) + "\""
                                                                          : std::to_string(nst)) +
                              " is not a 2D flow area of the run");
        if (l.nqd_hw != l.nqd_tw)
            refuse(l, "it lies inside one 2D flow area but its sides name two, " + q2d_area_quoted(l.nqd_hw) +
                          " and " + q2d_area_quoted(l.nqd_tw));
        SolverRegion2D& r = multi.regions(l.nqd_hw);

        // Its two sides: the cells either side of the crest line that the structure lists.
        lw_q2d_struct s;
        if (nd) {
            s.river = nd->river_name;
            s.reach = nd->reach_name;
            s.rs = nd->rs_text;
            s.conn_name = nd->node_name;
        }
        s.is_sa2d_conn = true;
        lw_q2d_side hw = side_of(rec.hw, nst_hw), tw = side_of(rec.tw, nst_tw);
        if (hw.fp.size() < 2 || tw.fp.size() < 2)
            refuse(l, "both sides need a line of at least two face points in their 2D flow areas");
        for (auto [d, src] : {std::pair{&hw, &rec.hw}, {&tw, &rec.tw}}) {
            d->cell_in.clear();
            for (int32_t i = 1; i + 1 <= static_cast<int32_t>(d->fp.size()) && i <= src->cell_a.ubound(); ++i) {
                if (!q2d_real_cell(r, src->cell_a(i)))
                    refuse(l, "cell " + num0(src->cell_a(i)) + " is not a cell of 2D flow area " +
                                  q2d_area_quoted(l.nqd_hw));
                d->cell_in.push_back(src->cell_a(i));
            }
            d->cell = d->cell_in;
        }
        // The crest faces carry the structure's flow only, unless the 2D equations do (the
        // custom keywords of the switching weir start it on its equation).
        s.hw = hw;
        s.is_internal = true;
        s.is_2d_equation = rec.lat_stage_req();
        s.has_gate = rec.num_gate > 0;
        s.has_culv = rec.is_clv;
        s.has_lrc = rec.is_rc;
        s.has_lts = rec.is_q_ts;
        s.weir_coef = rec.coef_lw;
        s.weir = rec.nw >= 1 && rec.nw <= mod_data::weir_i_a.ubound() ? &mod_data::weir_i_a(rec.nw) : nullptr;
        lw_q2d_entry(s);
        if (mod_un_custom::custom(custom_slot::q2d_weir)) rec.coef_lw = s.weir_coef;
        lw_q2d_map_crest(s, r.geometry.grid, r.geometry.bath);
        for (int32_t f : s.face_crest)
            if (f == 0)
                refuse(l, "two face points of its line share no face of 2D flow area " + q2d_area_quoted(l.nqd_hw));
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
        l.weir_hw = line_cells(hw);
        l.weir_tw = line_cells(tw);
        record_segments(rec, hw, tw);

        // The crest against the cells of its faces; every gate opening, barrel and outlet
        // against the cell it draws from or discharges into.
        s.tw = tw;
        s.is_hw_q2d = s.is_tw_q2d = true;
        structure_crest(rec, s.crest_sta, s.crest_el);
        // A crest carried by the area's equations: each crest face's table from the crest
        // points inside it.
        if (l.is_2d_equation) {
            std::vector<float> cs = s.crest_sta, ce = s.crest_el;
            crest_with_points(cs, ce, l.side_sta);
            lay_crest_on_faces(l, r, cs, ce, false);
        }
        // The breach: its stages from the cells at its centre line.
        const int32_t nlb = rec.breach.breach_pt;
        levee_breach_con* b = rec.is_breach && nlb >= 1 && nlb <= mod_un_data::levee_breach_con_a.ubound()
                                  ? &mod_un_data::levee_breach_con_a(nlb) : nullptr;
        if (b) {
            rec.nqd_hw = l.nqd_hw;
            rec.nqd_tw = l.nqd_tw;
            b->hw_weight = 1.0f;
            b->ref_ics = centre_cell(hw, rec.breach.sta_cl);
            b->ref_ics_tw = centre_cell(tw, rec.breach.sta_cl);
        }
        flags.is_header = true;
        check_crest(s, areas, flags, b ? &rec.breach : nullptr, b);
        const lw_q2d_openings o = checked_openings(rec, k, s, areas, flags);
        l.hyd.cell_hw = hw.cell;
        l.hyd.cell_tw = tw.cell;
        inside_openings.emplace_back(k, o);
        links.internals.push_back(std::move(l));
    }
    jobinit_lw_stop(flags);
    check_connection_lines(links);
    follow_area_iterations(multi, links);
    mark_internal_cells(links);
    set_up_inside_structures(multi, links, inside_openings);
}

namespace {

// The connections between two 2D areas (lateral structures of both), each at the water
// surfaces its two sides took from their cells after the last solve of their areas: the
// structure's own evaluation (gate openings and breach of the step, both sides' water surfaces
// along the crest, the flows of its weir, gates, culverts and outlets per segment, its results),
// as the network's rows evaluate a structure along a reach. Their segment flows go to the
// boundary cells of both sides, those of remote ends to their cells, at the start of each 2D
// step of either area.
void eval_between_areas(solvermultiple2d::SolverMultiple2D& multi, const q2d_links& links, const step_clock& clock,
                        float time) {
    for (std::size_t k = 0; k < links.lats.size(); ++k) {
        const q2d_lat_link& lat = links.lats[k];
        if (!lat.is_hw_q2d || !lat.is_tw_q2d || lat.is_q2d_internal || lat.is_q2d_stage) continue;
        const auto n = static_cast<int32_t>(k + 1);
        lw_un_rec* u = lw_un_rec_if_set_up(n);
        if (!u || n > mod_data::l_weir_i_a.ubound() || !lw_is_between_2d_areas(mod_data::l_weir_i_a(n))) continue;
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
        a.dt = clock.dt_sec;
        // What each side's cells and those beside them hold bounds what the step draws from
        // them, from the first step on: the areas solve after this evaluation, each with the
        // other's flow fixed, and a draw beyond their water would come from nowhere.
        q2d_lat_draw_bounds(&multi.regions(lat.nqd_hw), &multi.regions(lat.nqd_tw), links, lat, n, *u);
        iw_un_env env;
        env.clock = &clock;
        wl_un(mod_data::job_c_sav, a, rec, *u, env, 0.0f);
    }
}

}  // namespace

void q2d_internal_eval(solvermultiple2d::SolverMultiple2D& multi, q2d_links& links, const step_clock& clock,
                       float time) {
    eval_between_areas(multi, links, clock, time);
    // (structures inside one area are evaluated at the start of each step of their area)
    q2d_lat_inside_set_time(time);
}

void q2d_internal_area_end(SolverRegion2D& r, const q2d_area& a, q2d_area_state& st, q2d_links& links) {
    // Structures inside the area: their water surfaces and face outputs.
    q2d_solve_area_end_inside(r, a, st, links);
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
