// The structure-node dispatcher of the steady profile; nodes with one opening.
#include "structures/structure_node_open.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/fortran_format.h"
#include "hydraulics/steady_output.h"

#include "hydraulics/conveyance.h"
#include "hydraulics/critical_ws.h"
#include "hydraulics/hydpar.h"
#include "hydraulics/steady_energy_ws.h"
#include "hydraulics/steady_mixed_section.h"
#include "hydraulics/steady_step.h"
#include "model_services/xs_elev_summary.h"
#include "services/mod_writ.h"
#include "services/table_search.h"
#include "state/bridge_culvert_weir.h"
#include "state/mod_data.h"
#include "structures/bridge_contracted_coef.h"
#include "structures/bridge_contracted_method.h"
#include "structures/bridge_entry.h"
#include "structures/crossing_call.h"
#include "structures/culvert_split.h"
#include "structures/inline_steady_node.h"
#include "structures/structure_node_culvert.h"
#include "structures/structure_node_multiple.h"
#include "structures/structure_node_output.h"
#include "structures/structure_node_records.h"
#include "structures/structure_node_sections.h"
#include "structures/structure_node_unsteady_start.h"
#include "structures/structure_node_stagnation.h"
#include "structures/structure_node_setup.h"

namespace wep {

namespace {

// Working records of one node computation (large records on the heap).
struct node_work {
    step_recs sec_us;  // section 1, the cross section before the structure node
    step_recs sec_ds;  // section 4, the cross section after it
    std::unique_ptr<xs_i> in_us = std::make_unique<xs_i>();  // upstream internal section as read
    std::unique_ptr<xs_i> in_ds = std::make_unique<xs_i>();  // downstream internal section as read
    std::unique_ptr<xs_o> o_ds = std::make_unique<xs_o>();   // section 4 at the known water surface
    std::unique_ptr<culvert_node_recs> cuv;                  // a culvert crossing's records
    ib_c c;
    float eg_node = undefined;  // upstream energy of a multiple-opening node (ft)

    // Sections 1 and 4 of node nd (at ns) and its two internal sections as read.
    void load(int32_t ns, const node& nd) {
        load_section(ns - 1, sec_us);
        load_section(ns + 1, sec_ds);
        md_nxs_i(ns, nd.nxs, *in_us);
        md_nxs_i(ns, nd.nxs + 1, *in_ds);
    }
};

// A line of the trace after a blank line.
void trace_after_blank(const job_c& jc, int threshold, const std::string& line) {
    steady_trace(jc, threshold, "");
    steady_trace(jc, threshold, line);
}

// The records of a culvert node once its far section is computed. o_us, o_ds: the answers of
// sections 1 and 4 in this pass; f_ds: the flags of section 4's computation.
void culvert_output(const job_c& jc, const node& nd, node_work& w, const xs_o& o_us, const xs_o& o_ds,
                    int32_t setting, const flag_set& f_us, const flag_set& f_ds, flag_set& flags) {
    i_out_culvert m;
    m.nd = nd;
    m.nd_us = w.sec_us.nd;
    m.nd_ds = w.sec_ds.nd;
    m.xs_us = w.sec_us.xs.get();
    m.xs_ds = w.sec_ds.xs.get();
    m.road = w.in_us.get();
    m.ds_in = w.in_ds.get();
    m.o_us = &o_us;
    m.o_ds = &o_ds;
    m.co_us = &w.sec_us.co;
    m.co_ds = &w.sec_ds.co;
    m.cc = &w.sec_us.cc;
    m.out = &w.cuv->out;
    m.setting = setting;
    m.f_us = f_us;
    m.f_ds = f_ds;
    flag_set f = flags;
    i_output_culvert(jc, m, f);
}

bool is_valid_header(int32_t ib_pt) { return ib_pt >= 1 && ib_pt <= static_cast<int32_t>(mod_data::ib_i_a.size()); }

// Barrel types of the node's first culvert structure.
int barrel_types(const ib_i& ib) {
    cuv_i cuv;
    Fixed1<clvrt_i, 10> clv;
    weir_i weir;
    md_cuv_w(culvert_slot(ib), cuv, clv, weir);
    return cuv.num_clv;
}

// Supercritical pass of a mixed profile: the water surface the profile holds for section 4
// (its subcritical answer); undefined in every other pass or when it holds none.
float held_ws_below(const job_c& jc, const step_recs& s4) {
    if (!jc.is_mixflow || jc.is_subcritical) return undefined;
    const int32_t n = s4.nd.nxs;
    if (n < 1 || n > static_cast<int32_t>(mod_data::wsprof.size())) return undefined;
    return mod_data::wsprof(n).wsel;
}

// The node's known downstream values: those of the known block, in the supercritical pass of
// a mixed profile section 4 at the water surface the profile holds for it. Section 4's
// properties at that water surface for the node's flow go to o_ds and, held, to section 4's
// results.
void known_downstream(const job_c& jc, const hyd_pr& known, float q, step_recs& s4, xs_ctl& xc, xs_o& o_ds,
                      ib_c& c) {
    c.ws_ds = known.wsel;
    c.eg_ds = known.eg;
    const float ws_held = held_ws_below(jc, s4);
    if (is_defined(ws_held)) c.ws_ds = ws_held;
    hydpar(c.ws_ds, q, *s4.xs, xc, o_ds);
    if (is_defined(ws_held)) {
        c.eg_ds = o_ds.hp.eg;
        *s4.o = o_ds;
    }
}

// The mixed-flow records of the sections numbered between sections 1 and 4 of node (its
// internal sections and those of its bridges) are marked not computed for this pass before
// the node is computed: the water surface the pass writes is undefined until the node's
// computation writes it again (the subcritical one and the profile's in a subcritical pass,
// the supercritical one in the supercritical pass of a mixed profile, the profile's in a
// supercritical profile). What an earlier pass or profile left there is not taken for this
// pass's answer; the other pass's answer stays.
void mark_internal_not_computed(const job_c& jc, const step_recs& s1, const step_recs& s4) {
    Array1<wsprof>& mix = mod_data::wsprof;
    if (!mix.allocated()) return;
    const int32_t lo = std::max(std::min(s1.nd.nxs, s4.nd.nxs) + 1, 1);
    const int32_t hi = std::min<int32_t>(std::max(s1.nd.nxs, s4.nd.nxs) - 1, static_cast<int32_t>(mix.ubound()));
    for (int32_t n = lo; n <= hi; ++n) {
        wsprof& m = mix(n);
        if (jc.is_subcritical) {
            m.wsel_sub = m.wsel = undefined;
        } else if (jc.is_mixflow) {
            m.wsel_sup = undefined;
        } else {
            m.wsel = undefined;
        }
    }
}

// The section's block at its water surface for the energy e (found on the profile's branch).
// ws_floor: road threshold of the search (-3.4e38: none).
void section_at_energy(bool is_sub, float e, step_recs& s, hyd_pr& known, hyd_pr& calc, flag_set& flags,
                       float ws_floor = -undefined) {
    const float q = s.nd.q;
    hydpar(e, q, *s.xs, s.xc, *s.o);
    known = s.o->hp;
    wsafib(is_sub, q, e, *s.xs, known, s.cc, is_defined(-ws_floor), ws_floor, s.eb, *s.o, calc, s.co, flags);
    known = calc = s.o->hp;
}


// Lowest point of a station-elevation line (undefined for an empty line).
float lowest_point(const se_line& line) {
    float z = undefined;
    for (int k = 1; k <= line.num; ++k) z = std::min(z, line.el(k));
    return z;
}

// The contracted-opening method's records of the bridge at node ns. The exit section is the
// cross section next below section 4, with its water surface of the current profile (a
// subcritical profile has computed it before the bridge, the supercritical pass of a mixed
// profile in its subcritical pass; a supercritical profile alone has none, and the method is
// then not computed). The approach record is the cross section next above section 1; with
// guide banks it is the one above that, and the one next above section 1 is the second
// record; without guide banks section 1 as the bridge sees it (an opening's share of it in a
// node of several openings) stands for the second record. A record that is not a cross
// section of the bridge's reach is left out, and the method then is not computed.
struct co_sections {
    step_recs exit;
    std::array<step_recs, 2> app;
    co_run cr;
};

bool is_reach_section(int32_t n, int32_t reach) {
    if (n < 1 || n > static_cast<int32_t>(mod_data::node_a.size())) return false;
    const node& nd = mod_data::node_a(n);
    return nd.node_type == node_kind::cross_section && nd.nxs >= 1 && nd.reach_pt == reach;
}

// The exit section's water surface of the current profile (undefined when it has none).
float exit_water_surface(const job_c& jc, const co_sections& cs) {
    if (cs.cr.exit == nullptr) return undefined;
    const int32_t nx = cs.exit.nd.nxs;
    const Array1<wsprof>& mix = mod_data::wsprof;
    if (!mix.allocated() || nx < 1 || nx > mix.ubound()) return undefined;
    const wsprof& m = mix(nx);
    return m.npr_last == jc.npr ? m.wsel : undefined;
}

std::unique_ptr<co_sections> contracted_records(int32_t ns, const br_in& bi, node_work& w, xs_i* s1) {
    auto cs = std::make_unique<co_sections>();
    co_run& cr = cs->cr;
    const int32_t reach = mod_data::node_a(ns).reach_pt;
    if (is_reach_section(ns + 2, reach)) {
        load_section(ns + 2, cs->exit);
        cr.exit = cs->exit.xs.get();
    }
    const bool is_guide = co_in_from(bi.co).is_guide;
    const int32_t n1 = is_guide ? ns - 3 : ns - 2;
    for (int k = 0; k < (is_guide ? 2 : 1); ++k) {
        const int32_t n = n1 + k;
        if (!is_reach_section(n, reach)) continue;
        step_recs& a = cs->app[static_cast<std::size_t>(k)];
        load_section(n, a);
        cr.app[static_cast<std::size_t>(k)] = a.xs.get();
        cr.app_nd[static_cast<std::size_t>(k)] = a.nd;
        cr.app_step[static_cast<std::size_t>(k)] = a.ss;
    }
    if (!is_guide) {
        cr.app[1] = s1;
        cr.app_nd[1] = w.sec_us.nd;
        cr.app_step[1] = w.sec_us.ss;
    }
    return cs;
}

// One bridge computation: the bridge with its deck weir, its sections 2 and 3 (deck as lid,
// with piers when it has them) and the same without piers, the road sections of the two
// faces (the bridge sections with the top of road as ground), the sections 1 and 4 it is
// computed with, and its records of the profile.
struct bridge_run {
    ib_br key;
    br_i br;
    weir_i weir;
    br_in bi;
    std::array<std::unique_ptr<xs_i>, 2> sec, open, road;
    std::unique_ptr<xs_i> s1_own = std::make_unique<xs_i>();  // an opening's share of section 1
    std::unique_ptr<xs_i> s4_own = std::make_unique<xs_i>();  // an opening's share of section 4
    xs_i* s1 = nullptr;  // section 1 as the bridge sees it
    xs_i* s4 = nullptr;  // section 4 as the bridge sees it
    std::array<node, 3> nodes{};
    std::unique_ptr<br_c> bc = std::make_unique<br_c>();
    std::unique_ptr<br_o> bo = std::make_unique<br_o>();
    std::array<xs_o*, 5> res{};  // results of sections 1-4 and a work record
    std::array<std::unique_ptr<xs_o>, 5> res_own;
    weir_c wc{};
    weir_flow_o weir_o{};
    crit_ctl ci;
    std::array<crit_o, 4> co{};
    std::unique_ptr<co_sections> cs;
    bool is_done = false;  // computed in this profile
};

}  // namespace

void load_bridge_records(int32_t ns, const ib_br& key, br_i& br, weir_i& weir, std::array<std::unique_ptr<xs_i>, 2>& sec,
                         std::array<std::unique_ptr<xs_i>, 2>& open) {
    if (key.nweir > 0) md_brdg(key, br, weir);
    else md_br(key.nbr, br);
    for (int f = 0; f < 2; ++f) {
        const std::size_t u = static_cast<std::size_t>(f);
        sec[u] = std::make_unique<xs_i>();
        open[u] = std::make_unique<xs_i>();
        md_nxs_i(ns, key.nxs + f, *open[u]);
        if (br.is_pier) md_xs_pi(ns, key.nxs + f, f == 0 ? br.nxs_pier : br.nxs_pier2, *sec[u]);
        else *sec[u] = *open[u];
    }
}

namespace {

// Loads bridge key of node ns. top_us, top_ds: the top of road of the two faces (the ground
// of the node's internal sections, cut to the opening for a node with several openings).
// lim: the opening's limits on the two faces (nullptr: a single opening); a bridge section
// narrower than its face is widened level to them.
void load_bridge(int32_t ns, const ib_br& key, const se_line& top_us, const se_line& top_ds, const xs_i& in_us,
                 const xs_i& in_ds, const open_stations* lim, bridge_run& r) {
    r.key = key;
    load_bridge_records(ns, key, r.br, r.weir, r.sec, r.open);
    r.bi = br_in_from(r.br);
    for (int f = 0; f < 2; ++f) {
        const std::size_t u = static_cast<std::size_t>(f);
        const se_line& top = f == 0 ? top_us : top_ds;
        float l_lim = -1.0e38f, r_lim = 1.0e38f;
        if (lim) {
            // A bridge section narrower than its face is widened to the face's extent
            // narrowed to the opening; one reaching past the opening is cut to it, so that
            // the opening carries its share through its own part of the section.
            const se_line& g = (f == 0 ? in_us : in_ds).se;
            l_lim = f == 0 ? lim->us_l : lim->ds_l;
            r_lim = f == 0 ? lim->us_r : lim->ds_r;
            for (xs_i* x : {r.sec[u].get(), r.open[u].get()}) {
                if (g.num < 1 || x->se.num < 1) continue;
                float l = g.sta(1), rr = g.sta(g.num);
                if (x->se.sta(1) > l || x->se.sta(x->se.num) < rr) {
                    l = std::max(l, l_lim);
                    rr = std::min(rr, r_lim);
                    i_xs_ch(*x, x->chst_l, x->chst_r, l, rr, true, true);
                }
                if (x->se.sta(1) < l_lim || x->se.sta(x->se.num) > r_lim) i_clip(*x, l_lim, r_lim);
            }
        }
        for (xs_i* x : {r.sec[u].get(), r.open[u].get()}) {
            x->se_set(3) = top;
            x->num_se = 3;
            se_elmin(*x, l_lim, r_lim, x->elmin);
        }
        r.road[u] = std::make_unique<xs_i>(*r.sec[u]);
        r.road[u]->se = r.road[u]->se_set(1) = top;
        r.road[u]->num_se = 1;
        se_elmin(*r.road[u], -1.0e38f, 1.0e38f, r.road[u]->elmin);
    }
    // Weir flow over the deck starts at the lowest top of road, or higher where the deck
    // weir asks for a minimum elevation.
    r.bi.elev_min_weir = std::min(lowest_point(r.sec[0]->se_set(3)), lowest_point(r.sec[1]->se_set(3)));
    if (r.weir.is_el_min_weir) r.bi.elev_min_weir = std::max(r.bi.elev_min_weir, r.weir.el_min_weir);
}

// The bridge computation for flow q against the known block; returns its upstream energy
// (subcritical) or downstream one (supercritical), undefined when it was not computed, and
// its water surface in ws.
// An opening of a node with several openings (is_share) is computed with its share of the
// flow, its contracted-opening method too (the approach and exit sections as they stand).
// is_skip: the bridge's records are set up and nothing is computed (a dry opening).
float run_bridge(int32_t ns, job_c& jc, node_work& w, float q, bool is_share, const hyd_pr& known, bridge_run& r,
                 float& ws, flag_set& flags, bool is_skip = false) {
    r.bi.n_iter_max = w.sec_ds.ss.num_trials > 0 ? w.sec_ds.ss.num_trials : r.bi.n_iter_max;
    step_recs self;  // the structure node's own step data
    load_section(ns, self);
    r.nodes = {w.sec_us.nd, self.nd, w.sec_ds.nd};
    if (is_share) r.nodes[0].q = r.nodes[1].q = r.nodes[2].q = q;
    *r.bc = br_c{};
    r.bc->step_in = {w.sec_us.ss, self.ss, self.ss, w.sec_ds.ss};
    // The bridge's mixed-flow records: sections 1 and 4 and its own two internal sections.
    r.bc->nsec = {w.sec_us.nd.nxs, r.key.nxs, r.key.nxs + 1, w.sec_ds.nd.nxs};
    r.bc->is_skip = is_skip;
    if (jc.is_mixflow && !jc.is_subcritical && !is_share) {
        // Supercritical pass of a mixed profile: the node's known downstream values are
        // those of section 4 at the water surface the profile holds for it; a jump inside
        // the bridge ends on them.
        r.bc->ws_known = w.c.ws_ds;
        r.bc->eg_known = w.c.eg_ds;
    }
    u_br_o(*r.bo);
    for (std::size_t u = 0; u < r.res.size(); ++u) {
        if (r.res[u]) continue;
        r.res_own[u] = std::make_unique<xs_o>();
        r.res[u] = r.res_own[u].get();
    }
    r.wc = {};
    u_weir_o(r.weir_o);
    r.ci = w.sec_ds.cc;
    for (crit_o& c : r.co) u_crit_o(c);
    if (r.bi.is_contracted) {
        if (!r.cs) r.cs = contracted_records(ns, r.bi, w, r.s1);
        r.cs->cr.ws_exit = exit_water_surface(jc, *r.cs);
    }
    float eg = undefined;
    ws = undefined;
    bridge(q, jc, r.nodes, r.bi, *r.bc, *r.bo, {r.s1, r.sec[0].get(), r.sec[1].get(), r.s4},
           {r.open[0].get(), r.open[1].get()}, {nullptr, r.road[0].get(), r.road[1].get()},
           r.res, r.weir, r.wc,
           r.weir_o, r.ci, r.co, known, mod_data::wsprof, ws, eg, flags, r.cs ? &r.cs->cr : nullptr);
    r.is_done = true;
    return eg;
}

// The bridge's records of this profile for its output.
b_out_recs bridge_out(bridge_run& r) {
    b_out_recs out;
    out.bi = &r.bi;
    out.bc = r.bc.get();
    out.bo = r.bo.get();
    out.xs = {r.s1, r.sec[0].get(), r.sec[1].get(), r.s4};
    out.o = {r.res[0], r.res[1], r.res[2], r.res[3]};
    out.nd = r.nodes;
    out.co = &r.co;
    out.cc = &r.ci;
    out.mix = &mod_data::wsprof;
    out.weir = r.weir_o;
    out.road = {r.road[0].get(), r.road[1].get()};
    out.cr = r.cs ? &r.cs->cr : nullptr;
    out.nxs_in = r.key.nxs;
    return out;
}

// The single bridge opening of node ns: its records and sections from the model state, then
// the bridge computation for the node's flow. The top of road (third set of all four
// sections) is the ground of the node's internal sections.
crossing_answer bridge_opening(int32_t ns, job_c& jc, const node& nd, const ib_i& ib, node_work& w,
                               const hyd_pr& known, flag_set& flags) {
    // The deck weir is the node's first weir (a node without one has no flow over the deck).
    ib_br key = ib.br_slot(1);
    if (key.nweir <= 0) key.nweir = ib.first_weir;
    auto r = std::make_unique<bridge_run>();
    load_bridge(ns, key, w.in_us->se_set(1), w.in_ds->se_set(1), *w.in_us, *w.in_ds, nullptr, *r);
    r->s1 = w.sec_us.xs.get();
    r->s4 = w.sec_ds.xs.get();
    r->res[0] = w.sec_us.o.get();
    r->res[3] = w.sec_ds.o.get();
    float ws = undefined;
    const float eg = run_bridge(ns, jc, w, nd.q, false, known, *r, ws, flags);
    b_out_recs out = bridge_out(*r);
    ib_out ibo;
    ibo.q_total = nd.q;
    ibo.eg_ds = w.c.eg_ds;
    ibo.ws_ds = w.c.ws_ds;
    i_output_bridge(jc, out, ibo, flags);
    // A bridge that was not computed passes the known energy on.
    crossing_answer a;
    a.eg = is_defined(eg) ? eg : known.eg;
    a.wsel = is_defined(eg) ? ws : undefined;
    // With the contracted-opening method computed the profile goes on from the approach
    // section at the water surface the method gives it (its own answer when it is the
    // bridge's, else that of the plain standard steps), as the bridge's records hold it.
    if (r->cs && r->bo->is_m3_done && jc.is_subcritical && is_defined(eg)) {
        const co_run& cr = r->cs->cr;
        step_recs& app = r->cs->app[0];
        const float ws_app = r->bo->method_f == 3 ? cr.ws_app_co[0] : cr.ws_app[0];
        if (app.xs && cr.app[0] && is_defined(ws_app)) {
            u_xs_c(app.xc);
            hydpar(ws_app, app.nd.q, *app.xs, app.xc, *app.o);
            mix_prof(app.nd.nxs, ws_app, jc, *app.o, app.co, mod_data::wsprof);
            a.is_contracted = true;
            a.is_extra_approach = co_in_from(r->bi.co).is_guide;
            a.approach = app.o->hp;
        }
    }
    return a;
}

// The barrel types of a node's culvert structure.
std::vector<clvrt_i> culvert_groups(ib_cuv key) {
    if (key.nweir <= 0) key.nweir = mod_data::cuv_i_a(key.ncuv).nweir;
    cuv_i ci;
    Fixed1<clvrt_i, 10> g;
    weir_i w;
    md_cuv_w(key, ci, g, w);
    std::vector<clvrt_i> v;
    for (int j = 1; j <= std::clamp(ci.num_clv, 0, 10); ++j) v.push_back(g(j));
    return v;
}

// What one opening of a multiple-opening node keeps of its last computation for the output.
struct opening_work {
    std::unique_ptr<culvert_node_recs> cuv;  // culvert opening: the crossing's records
    culvert_opening cop;                     // culvert opening: its structure and faces
    std::unique_ptr<bridge_run> br;          // bridge opening: the bridge's records
    std::unique_ptr<xs_o> o_us = std::make_unique<xs_o>();  // its share of section 1
    std::unique_ptr<xs_o> o_ds = std::make_unique<xs_o>();  // its share of section 4
    crit_o co_us{};
    flag_set flags;
};

// The openings of a multiple-opening node. Every opening sees its share of section 4 (cut to
// its downstream stagnation stations) at the known water surface, or at the known energy
// where that share's energy is off; then a conveyance opening is three standard steps through
// copies of the internal sections and of section 1 cut to its limits, a culvert opening the
// culvert computation with section 1 cut to its stagnation stations and the internal sections
// to its limits, a bridge the bridge computation on its shares of sections 1 and 4.
class steady_openings : public node_openings {
public:
    steady_openings(int32_t ns, job_c& jc, const node& nd, const ib_i& ib, node_work& w)
        : ns_(ns), jc_(jc), nd_(nd), ib_(ib), w_(w) {
        for (step_recs& r : rd_) {
            r.ss = w.sec_ds.ss;
            r.ss.chg_kind = 0;
            r.cc = w.sec_ds.cc;
        }
        // Culvert structures and bridges take the node's weirs in opening order.
        int nc = 0, nb = 0, nw = 0;
        for (int k = 0; k < std::min(ib.num_open, ib_openings_max); ++k) {
            opening_work& ow = ops_[static_cast<std::size_t>(k)];
            const int t = ib.open_type(k + 1);
            const open_stations lim{ib.open_val(k + 1, 1), ib.open_val(k + 1, 2), ib.open_val(k + 1, 3),
                                    ib.open_val(k + 1, 4)};
            if (t != open_culvert && t != open_bridge) continue;
            const int32_t nweir = ib.first_weir > 0 ? ib.first_weir + nw : 0;
            ++nw;
            has_crossing_ = true;
            if (t == open_culvert) {
                ow.cop.key = ib.cuv_slot(++nc);
                ow.cop.key.nweir = nweir;
                ow.cop.us_l = lim.us_l, ow.cop.us_r = lim.us_r, ow.cop.ds_l = lim.ds_l, ow.cop.ds_r = lim.ds_r;
                continue;
            }
            ib_br key = ib.br_slot(++nb);
            key.nweir = nweir;
            ow.br = std::make_unique<bridge_run>();
            se_line top_us, top_ds;
            i_w_se(w.in_us->se_set(1), lim.us_l, lim.us_r, top_us);
            i_w_se(w.in_ds->se_set(1), lim.ds_l, lim.ds_r, top_ds);
            load_bridge(ns, key, top_us, top_ds, *w.in_us, *w.in_ds, &lim, *ow.br);
        }
    }

    void energies(ib_c& c, int n_flow) override {
        // A bridge or culvert opening beside another ends where the conveyance of the section,
        // counted from its start, reaches its share; conveyance openings keep their limits; a
        // lone flowing opening spans to its dry neighbours or the section ends.
        section_conveyance us = extent(*w_.sec_us.xs), ds = extent(*w_.sec_ds.xs);
        if (n_flow > 1 && !c.is_st_frozen && has_crossing_) {
            xs_o* od = w_.o_ds.get();
            ds.k_total = od->hp.k(1);
            ds.station_at = [od](float x0, float k) { return k_find(od->ksl, od->sl, x0, k, 1); };
            whole_upstream_section();
            xs_ctl xc;
            hydpar(std::max(c.eg_assumed, c.eg_ds), c.q_total, *w_.sec_us.xs, xc, *us_whole_);
            xs_o* ou = us_whole_.get();
            us.k_total = ou->hp.k(1);
            us.station_at = [ou](float x0, float k) { return k_find(ou->ksl, ou->sl, x0, k, 1); };
        }
        place_stagnation(c, n_flow, us, ds);
        for (int k = 0; k < c.n_open; ++k) {
            c.cur_open = k;
            // An opening with no flow to pass (the depth iteration can mark one flowing with
            // a table flow of 0) is computed as a dry one: a computation for zero flow has
            // no critical depth and no water surface to start from.
            const bool is_dry = !c.is_flow[k] || !(c.q[k] > 0.01f && c.q[k] < 3.0e38f);
            if (!is_dry) share_downstream(c, k);
            // One opening of several traces quieter while the run damps nested traces.
            const int32_t level = jc_.log_level;
            if (jc_.log_level_2 > 0) jc_.log_level -= c.n_open >= 3 ? 2 : (c.n_open == 2 ? 1 : 0);
            if (c.type[k] == open_conveyance) c.eg[k] = is_dry ? dry_steps(c, k) : steps(c, k);
            else if (c.type[k] == open_culvert) c.eg[k] = culvert_energy(c, k, is_dry);
            else c.eg[k] = bridge_energy(c, k, is_dry);
            jc_.log_level = level;
            // A dry opening's computation only sets up its records; its energy is not one.
            if (is_dry) c.eg[k] = undefined;
        }
        whole_upstream_section();
    }

    int first_split(ib_c& c, float qt, float e) override {
        // Culvert openings take what their barrels pass at e; bridges and conveyance openings
        // share the rest by their flow areas at e (bridges: their upstream section with piers).
        c.eg_assumed = e;
        eq_values est{}, area{};
        float q_clv = 0.0f, a_clv = 0.0f, a_bk = 0.0f;
        int nb = 0, nk = 0, nc = 0;
        for (int k = 0; k < c.n_open; ++k) {
            if (c.is_blocked[k]) continue;
            const opening_work& ow = ops_[static_cast<std::size_t>(k)];
            if (c.type[k] == open_culvert) {
                if (!(e > c.el_low[k])) continue;
                ++nc;
                for (const clvrt_i& g : culvert_groups(ow.cop.key)) {
                    if (!(std::max(g.inv_us_eff, g.inv_ds_eff) < e)) continue;
                    clvrt_c gc{};
                    const float drop = g.inv_us_eff - g.inv_ds_eff, rad = g.length * g.length - drop * drop;
                    gc.slope = rad > 0.0f ? drop / std::sqrt(rad) : 0.0f;
                    const c_m_q_values v = c_m_q(e, e >= std::max(g.inv_us_eff, g.inv_ds_eff) + g.rise_eff, g, gc);
                    const float nbar = static_cast<float>(std::max(g.num_barrel_c, 1));
                    est[k] += v.q * nbar;
                    a_clv += v.area * nbar;
                }
                q_clv += est[k];
                continue;
            }
            xs_ctl xc;
            if (c.type[k] == open_bridge) {
                if (!(c.el_low[k] < e)) continue;
                ++nb;
                xc.method = 4;
                hydpar(e, 1.0f, *ow.br->sec[0], xc, *scratch_);
            } else {
                if (!(e > c.el_low[k])) continue;
                ++nk;
                xs_i& x = *rd_[1].xs;
                x = *w_.in_us;
                i_clip(x, c.lim[k].us_l, c.lim[k].us_r);
                hydpar(e, 1.0f, x, xc, *scratch_);
            }
            area[k] = is_defined(scratch_->hp.area(1)) ? std::max(scratch_->hp.area(1), 0.0f) : 0.0f;
            a_bk += area[k];
        }
        const float q_bk = first_split_share(qt, q_clv, a_bk, a_clv, nb, nk, nc);
        for (int k = 0; k < c.n_open; ++k)
            if (c.type[k] != open_culvert) est[k] = a_bk > 0.0f ? q_bk * area[k] / a_bk : 0.0f;
        // The culvert openings take what is left, even when their estimates are within 1 % of
        // it: a split that does not carry the node's flow would be taken as converged at an
        // energy weighted over the wrong total.
        bool failed = false;
        if (q_clv > 0.01f) {
            const float ratio = (qt - q_bk) / q_clv;
            for (int k = 0; k < c.n_open; ++k)
                if (c.type[k] == open_culvert && est[k] > 0.0f) {
                    est[k] *= ratio;
                    if (est[k] < 0.015f) failed = true;
                }
        }
        const bool equal = q_bk + q_clv < 0.01f || failed;
        for (int k = 0; k < c.n_open; ++k) {
            c.q[k] = equal ? qt / static_cast<float>(c.n_open) : est[k];
            c.is_flow[k] = c.q[k] > 0.01f;
        }
        return nb + nc + nk;
    }

    void each_once(ib_c& c) override {
        for (int k = 0; k < c.n_open; ++k) c.is_flow[k] = false;
    }

    share_conveyance conveyance(ib_c& c, int k, float e) override {
        xs_i& x = *w_.sec_us.xs;
        i_clip(x, c.st[k].us_l, c.st[k].us_r);
        xs_ctl xc;
        hydpar(e, c.q[k], x, xc, *scratch_);
        share_conveyance v{scratch_->hp.k(1), ds_block_[k].k(1)};
        whole_upstream_section();
        return v;
    }

    void whole_upstream_section() override { i_clip(*w_.sec_us.xs, -1.0e38f, 1.0e38f); }

    // What the conveyance openings' last computations left for the output.
    const std::array<k_rd_o, 2>& results() const { return kr_; }
    opening_work& opening(int k) { return ops_[static_cast<std::size_t>(k)]; }

private:
    static section_conveyance extent(const xs_i& x) {
        section_conveyance e;
        if (x.se.num >= 1) e.sta_first = x.se.sta(1), e.sta_last = x.se.sta(x.se.num);
        return e;
    }

    // Opening k's share of section 4 (its downstream block).
    void share_downstream(ib_c& c, int k) {
        step_recs& s4 = w_.sec_ds;
        xs_i& x = *s4.xs;
        const float q = c.q[k];
        xs_o& o = *scratch_;
        i_clip(x, c.st[k].ds_l, c.st[k].ds_r);
        xs_ctl xc;
        flag_set f;
        auto at_energy = [&] {
            hydpar(c.eg_ds, q, x, xc, o);
            hyd_pr kn = o.hp, calc;
            wsafib(true, q, c.eg_ds, x, kn, s4.cc, false, 0.0f, s4.eb, o, calc, s4.co, f);
        };
        if (c.is_ds_limited) {
            at_energy();
        } else {
            const float low = x.elmin.w(elpos::el_min);
            bool is_crit = false;
            if (low >= c.ws_ds) {
                critws(q, s4.cc, x, s4.co, o, f);
                is_crit = o.hp.wsel >= c.ws_ds;
            }
            if (!is_crit) {
                hydpar(c.ws_ds, q, x, xc, o);
                if (low >= c.ws_ds || !near(o.hp.eg, c.eg_ds, 3.0f * c.eg_tol)) at_energy();
            }
        }
        ds_block_[k] = o.hp;
        *ops_[static_cast<std::size_t>(k)].o_ds = o;
        i_clip(x, -1.0e38f, 1.0e38f);
    }

    // Number (1-based) of opening k among the node's conveyance openings.
    static int conveyance_number(const ib_c& c, int k) {
        int kk = 0;
        for (int j = 0; j <= k; ++j)
            if (c.type[j] == open_conveyance) ++kk;
        return kk;
    }

    static void conveyance_start_trace(const job_c& jc) {
        trace_after_blank(jc, 1, "    <start CONVEYANCE SECTION routines>");
        trace_after_blank(jc, 2, "        **** I_STDSTP ****          STANDARD STEP FOR CONVEYANCE SECTION");
    }

    // A conveyance opening that carries no flow computes no step: its result record keeps
    // the steps of its last flowing trial, and its four flag sets hold the no-flow note
    // alone. Undefined energy.
    float dry_steps(const ib_c& c, int k) {
        conveyance_start_trace(jc_);
        const int kk = conveyance_number(c, k);
        if (kk >= 1 && kk <= 2) {
            flag_set f;
            f.set_note(42);
            kr_[static_cast<std::size_t>(kk - 1)].flags.fill(f);
        }
        trace_after_blank(jc_, 2, "        **** EXIT I_STDSTP ****");
        return undefined;
    }

    // Upstream energy of conveyance opening k for its flow.
    float steps(ib_c& c, int k) {
        conveyance_start_trace(jc_);
        const float q = c.q[k];
        // Three standard steps into the downstream internal section, the upstream one and
        // section 1, each with the opening's length for that step.
        const int kk = conveyance_number(c, k);
        *rd_[0].xs = *w_.sec_us.xs;
        *rd_[1].xs = *w_.in_us;
        *rd_[2].xs = *w_.in_ds;
        i_clip(*rd_[0].xs, c.lim[k].us_l, c.lim[k].us_r);
        i_clip(*rd_[1].xs, c.lim[k].us_l, c.lim[k].us_r);
        i_clip(*rd_[2].xs, c.lim[k].ds_l, c.lim[k].ds_r);
        hyd_pr known = ds_block_[k], calc;
        for (int j = 3; j >= 1; --j) {
            step_recs& r = rd_[j - 1];
            r.nd = nd_;
            r.nd.q = q;
            const float len = kk >= 1 && kk <= 2 ? ib_.k_len(j, kk) : 0.0f;
            r.nd.len_lob = r.nd.len_ch = r.nd.len_rob = len;
            r.nd.nxs = j == 1 ? w_.sec_us.nd.nxs : r.xs->nxs;
            u_xs_c(r.xc);
            f_reset(r.flags);
            stdstp(jc_, r, known, calc);
            wscheck(jc_, true, r, known, calc);
            known = calc;
            if (kk >= 1 && kk <= 2) {
                k_rd_o& kr = kr_[static_cast<std::size_t>(kk - 1)];
                const std::size_t jx = static_cast<std::size_t>(j - 1);
                kr.so[jx] = r.so;
                kr.ws[jx] = r.o->hp.wsel;
                kr.flags[jx] = r.flags;
                kr.co[jx] = r.co;
                kr.ws[3] = ds_block_[k].wsel;
            }
        }
        trace_after_blank(jc_, 0,
                          " final upstream WSEL and EG for conveyance section is " + fmt::F(known.wsel, 9, 2) + "   " +
                              fmt::F(known.eg, 9, 2));
        trace_after_blank(jc_, 2, "        **** EXIT I_STDSTP ****");
        return known.eg;
    }

    // Upstream energy of culvert opening k for its flow (undefined: not computed). A dry
    // opening goes to the culvert computation with its skip switches on: its records and
    // end values are set up for a crossing without flow, nothing is computed.
    float culvert_energy(ib_c& c, int k, bool is_dry) {
        opening_work& ow = ops_[static_cast<std::size_t>(k)];
        i_clip(*w_.sec_us.xs, c.st[k].us_l, c.st[k].us_r);
        xs_i& in_us = *rd_[1].xs;
        xs_i& in_ds = *rd_[2].xs;
        in_us = *w_.in_us;
        in_ds = *w_.in_ds;
        i_clip(in_us, c.lim[k].us_l, c.lim[k].us_r);
        i_clip(in_ds, c.lim[k].ds_l, c.lim[k].ds_r);
        hyd_pr known = is_dry ? w_.o_ds->hp : ds_block_[k];
        const crossing_call call{c.q[k], &jc_, &nd_, &w_.sec_us, &w_.sec_ds, &known};
        ow.cop.is_flowing = !is_dry;
        ow.cuv = std::make_unique<culvert_node_recs>();
        const crossing_answer a = culvert_node(call, in_us, in_ds, *ow.o_ds, *ow.cuv, &ow.cop);
        *ow.o_us = *w_.sec_us.o;
        ow.co_us = w_.sec_us.co;
        return a.eg;
    }

    // Upstream energy of bridge opening k for its flow (undefined: not computed). A dry
    // opening goes to the bridge with its skip switch on: its records are set up, nothing
    // is computed.
    float bridge_energy(ib_c& c, int k, bool is_dry) {
        opening_work& ow = ops_[static_cast<std::size_t>(k)];
        bridge_run& r = *ow.br;
        *r.s1_own = *w_.sec_us.xs;
        *r.s4_own = *w_.sec_ds.xs;
        i_clip(*r.s1_own, c.st[k].us_l, c.st[k].us_r);
        i_clip(*r.s4_own, c.st[k].ds_l, c.st[k].ds_r);
        r.s1 = r.s1_own.get();
        r.s4 = r.s4_own.get();
        r.res[3] = ow.o_ds.get();
        float ws = undefined;
        f_reset(ow.flags);
        const float eg =
            run_bridge(ns_, jc_, w_, c.q[k], true, is_dry ? w_.o_ds->hp : ds_block_[k], r, ws, ow.flags, is_dry);
        *ow.o_us = *r.res[0];
        return eg;
    }

    int32_t ns_;
    job_c& jc_;
    const node& nd_;
    const ib_i& ib_;
    node_work& w_;
    bool has_crossing_ = false;
    std::array<step_recs, 3> rd_;
    std::unique_ptr<xs_o> scratch_ = std::make_unique<xs_o>();
    std::unique_ptr<xs_o> us_whole_ = std::make_unique<xs_o>();
    std::array<hyd_pr, ib_openings_max> ds_block_{};
    std::array<k_rd_o, 2> kr_{};
    std::array<opening_work, ib_openings_max> ops_;
};

bool is_multiple(const ib_i& ib) {
    if (ib.num_open < 2 || ib.num_open > ib_openings_max) return false;
    for (int k = 1; k <= ib.num_open; ++k) {
        const int t = ib.open_type(k);
        if (t != open_conveyance && t != open_culvert && t != open_bridge) return false;
    }
    return true;
}

// The records of a multiple-opening node once it is computed.
void multiple_output(const job_c& jc, const node& nd, const ib_i& ib, const ib_c& c, ib_out& o,
                     steady_openings& ops, node_work& w, flag_set& flags) {
    i_out_multiple m;
    m.nd = nd;
    m.nd_us = w.sec_us.nd;
    m.nd_ds = w.sec_ds.nd;
    m.ib = &ib;
    m.c = &c;
    m.o = &o;
    m.kr = &ops.results();
    m.xs_us = w.sec_us.xs.get();
    m.xs_ds = w.sec_ds.xs.get();
    m.rd = {w.sec_us.xs.get(), w.in_us.get(), w.in_ds.get()};
    m.o_us = w.sec_us.o.get();
    m.o_ds = w.sec_ds.o.get();
    m.co_us = &w.sec_us.co;
    m.co_ds = &w.sec_ds.co;
    m.cc_ds = &w.sec_ds.cc;
    m.setting = w.sec_us.ss.chg_kind;
    m.len_ch_us = w.sec_us.nd.len_ch;
    m.crossing = [&](int i, op_hdr& op, flag_set& f) {
        const int k = i - 1;
        opening_work& ow = ops.opening(k);
        const bool has_flow = !o.is_no_flow && c.is_flow[k] && is_defined(c.eg[k]);
        if (c.type[k] == open_bridge && ow.br) {
            b_out_recs r = bridge_out(*ow.br);
            b_output(jc, r, has_flow && ow.br->is_done, ib.num_open, i, op, o, f);
            return;
        }
        if (c.type[k] != open_culvert) return;
        if (!ow.cuv) ow.cuv = std::make_unique<culvert_node_recs>();
        // The opening's shares of sections 1 and 4.
        auto us = std::make_unique<xs_i>(*w.sec_us.xs);
        auto ds = std::make_unique<xs_i>(*w.sec_ds.xs);
        if (has_flow) {
            i_clip(*us, c.st[k].us_l, c.st[k].us_r);
            i_clip(*ds, c.st[k].ds_l, c.st[k].ds_r);
        }
        auto o_us = std::make_unique<xs_o>(*ow.o_us);
        auto o_ds = std::make_unique<xs_o>(*ow.o_ds);
        c_out_sections sec;
        sec.us = us.get();
        sec.ds = ds.get();
        sec.road = w.in_us.get();
        sec.ds_in = w.in_ds.get();
        sec.o_us = o_us.get();
        sec.o_ds = o_ds.get();
        sec.ws_ds_profile = c.ws_ds;
        sec.len_us_node = w.sec_us.nd.len_ch;
        sec.nd_us = w.sec_us.nd;
        sec.nd_ds = w.sec_ds.nd;
        crit_ctl cc = w.sec_us.cc;
        i_output_culvert_opening(jc, nd, has_flow, op, sec, cc, ow.cuv->out, f);
    };
    flag_set f = flags;
    i_output_multiple(jc, m, f);
}

// Lowest flowing elevation of a section between two stations (ft); ineffective areas that
// control it raise it by lift.
float lowest_between(xs_i& x, float sta_l, float sta_r) {
    elmin e;
    se_elmin(x, sta_l, sta_r, e);
    return e.w(elpos::el_min_q);
}

// Lowest flowing elevation of every opening: a conveyance opening the higher of the internal
// sections' lowest flowing ground within its limits; a culvert opening the higher of
// section 1's lowest flowing ground between its neighbours' limits and its lowest barrel
// invert; a bridge the lowest flowing ground of its own upstream section.
void lowest_elevations(ib_c& c, const ib_i& ib, node_work& w, int32_t ns) {
    int nc = 0, nb = 0;
    for (int k = 0; k < c.n_open; ++k) {
        const open_stations& lim = c.lim[k];
        if (c.type[k] == open_culvert) {
            const float l = k == 0 ? lim.us_l : c.lim[k - 1].us_r;
            const float r = k == c.n_open - 1 ? lim.us_r : c.lim[k + 1].us_l;
            float inv = undefined;
            for (const clvrt_i& g : culvert_groups(ib.cuv_slot(++nc))) inv = std::min(inv, std::max(g.inv_us, g.inv_ds));
            const float sec = lowest_between(*w.sec_us.xs, l, r);
            c.el_low[k] = is_defined(inv) ? std::max(sec, inv) : sec;
        } else if (c.type[k] == open_bridge) {
            auto x = std::make_unique<xs_i>();
            md_nxs_i(ns, ib.br_slot(++nb).nxs, *x);
            c.el_low[k] = lowest_between(*x, -1.0e38f, 1.0e38f);
        } else {
            c.el_low[k] = std::max(lowest_between(*w.in_us, lim.us_l, lim.us_r),
                                   lowest_between(*w.in_ds, lim.ds_l, lim.ds_r));
        }
    }
    i_clip(*w.sec_us.xs, -1.0e38f, 1.0e38f);
}

// Every barrel of a node's culvert openings lies between its neighbours' limits (the run
// stops otherwise).
void check_barrels(const ib_c& c, const ib_i& ib) {
    int nc = 0;
    for (int k = 0; k < c.n_open; ++k) {
        if (c.type[k] != open_culvert) continue;
        open_stations st;
        if (k > 0) st.us_l = c.lim[k - 1].us_r, st.ds_l = c.lim[k - 1].ds_r;
        if (k < c.n_open - 1) st.us_r = c.lim[k + 1].us_l, st.ds_r = c.lim[k + 1].ds_l;
        std::vector<barrel_stations> b;
        for (const clvrt_i& g : culvert_groups(ib.cuv_slot(++nc)))
            for (int i = 1; i <= std::clamp(g.num_barrel_c, 0, 25); ++i) b.push_back({g.sta_us(i), g.sta_ds(i)});
        check_culvert_barrels(b, st);
    }
}

// Multiple openings: the common-energy split, then section 1 at the node's upstream energy.
void open_multiple(int32_t& ns, job_c& jc, const node& nd, hyd_pr& known, hyd_pr& calc, flag_set& flags,
                   std::unique_ptr<node_work>& w) {
    ib_i ib;
    md_ib(nd.ib_pt, ib);
    f_reset(flags);
    w->load(ns, nd);
    ib_c& c = w->c;
    c.n_open = ib.num_open;
    c.q_total = nd.q;
    c.eg_tol = w->sec_ds.ss.w3;
    c.iter_max = w->sec_ds.ss.num_trials > 0 ? w->sec_ds.ss.num_trials : 20;
    c.q.fill(undefined);
    c.eg.fill(undefined);
    c.el_low.fill(undefined);
    for (int k = 0; k < c.n_open; ++k) {
        c.type[k] = ib.open_type(k + 1);
        c.lim[k] = {ib.open_val(k + 1, 1), ib.open_val(k + 1, 2), ib.open_val(k + 1, 3), ib.open_val(k + 1, 4)};
    }
    const se_line& up = w->in_us->se;
    const se_line& dn = w->in_ds->se;
    if (up.num >= 1 && dn.num >= 1) opening_tables(c, {up.sta(1), up.sta(up.num), dn.sta(1), dn.sta(dn.num)});
    c.st = c.lim;
    lowest_elevations(c, ib, *w, ns);
    check_barrels(c, ib);
    // Section 4 at the known water surface with the whole flow.
    xs_ctl xc4;
    known_downstream(jc, known, nd.q, w->sec_ds, xc4, *w->o_ds, c);
    mark_internal_not_computed(jc, w->sec_us, w->sec_ds);
    steady_openings ops(ns, jc, nd, ib, *w);
    if (!jc.is_subcritical) {
        // Several openings are not computed against the flow: critical depth in section 4.
        flags.set_warn(70);
        step_recs& s4 = w->sec_ds;
        critws(jc, nd.q, s4.cc, *s4.xs, s4.co, *s4.o, flags);
        known = calc = s4.o->hp;
        ib_out o;
        o.is_no_flow = true;
        o.q_total = nd.q;
        o.eg_ds = c.eg_ds;
        o.ws_ds = c.ws_ds;
        o.f_node = flags;
        multiple_output(jc, nd, ib, c, o, ops, *w, flags);
        ns += node_step(node_kind::multiple_opening, false, false, false);
        return;
    }
    const bool mixed = jc.is_mixflow;
    jc.is_mixflow = false;
    const mult_result r = i_mult(jc, c, ops, flags);
    jc.is_mixflow = mixed;
    step_recs& s1 = w->sec_us;
    i_clip(*s1.xs, -1.0e38f, 1.0e38f);
    const known_upstream k = upstream_known(s1.ss.chg_kind, s1.ss.wsel_chg, c.eg_ds, c.ws_ds);
    if (k.is_ws) {
        hydpar(k.value, s1.nd.q, *s1.xs, s1.xc, *s1.o);
        known = calc = s1.o->hp;
    } else {
        section_at_energy(true, k.is_eg ? k.value : r.eg, s1, known, calc, flags);
    }
    mix_prof(s1.nd.nxs, s1.o->hp.wsel, jc, *s1.o, s1.co, mod_data::wsprof);
    ib_out o;
    o.q_total = nd.q;
    o.eg_ds = c.eg_ds;
    o.ws_ds = c.ws_ds;
    o.eg_us = r.eg;
    o.ws_us = s1.o->hp.wsel;
    o.f_node = flags;
    o.f_us = flags;
    multiple_output(jc, nd, ib, c, o, ops, *w, flags);
    w->eg_node = r.eg;
    ns += node_step(node_kind::multiple_opening, true, false, false);
}

void open_single(int32_t& ns, job_c& jc, const node& nd, hyd_pr& known, hyd_pr& calc, flag_set& flags,
                 std::unique_ptr<node_work>& w) {
    ib_i ib;
    md_ib(nd.ib_pt, ib);
    const bool is_sub = jc.is_subcritical;
    const float qt = nd.q;
    f_reset(flags);

    // Set-up: the sections on either side, the internal sections, the known downstream values.
    w->load(ns, nd);
    const int known_type = w->sec_us.ss.chg_kind;
    const float known_value = w->sec_us.ss.wsel_chg;
    ib_c& c = w->c;
    c.n_open = 1;
    c.type[0] = nd.node_type;
    c.q_total = qt;
    c.eg_ds = known.eg;
    c.ws_ds = known.wsel;
    const se_line& up = w->in_us->se;
    const se_line& dn = w->in_ds->se;
    if (up.num >= 1 && dn.num >= 1) opening_tables(c, {up.sta(1), up.sta(up.num), dn.sta(1), dn.sta(dn.num)});

    mark_internal_not_computed(jc, w->sec_us, w->sec_ds);

    // A culvert crossing of several barrel types is not computed against the flow direction:
    // critical depth in section 4 carries on.
    if (!is_sub && nd.node_type == node_kind::culvert && barrel_types(ib) > 1) {
        flags.set_warn(23);
        step_recs& s4 = w->sec_ds;
        critws(jc, qt, s4.cc, *s4.xs, s4.co, *s4.o, flags);
        known = calc = s4.o->hp;
        ns += node_step(nd.node_type, is_sub, false, false);
        return;
    }
    known_downstream(jc, known, qt, w->sec_ds, w->sec_ds.xc, *w->o_ds, c);

    // The crossing's answer.
    crossing_call call{qt, &jc, &nd, &w->sec_us, &w->sec_ds, &known};
    const bool is_culvert = nd.node_type == node_kind::culvert;
    if (is_culvert) w->cuv = std::make_unique<culvert_node_recs>();
    auto o_known = std::make_unique<xs_o>(*w->o_ds);  // the known section (section 1 when supercritical)
    o_known->hp = known;
    const crossing_answer a = is_culvert ? culvert_node(call, *w->in_us, *w->in_ds, *w->o_ds, *w->cuv)
                                         : bridge_opening(ns, jc, nd, ib, *w, known, flags);

    if (!is_sub) {
        // Supercritical: section 4 at the crossing's energy.
        step_recs& s4 = w->sec_ds;
        if (is_defined(a.wsel)) {
            hydpar(a.wsel, s4.nd.q, *s4.xs, s4.xc, *s4.o);
            known = calc = s4.o->hp;
        } else {
            section_at_energy(false, a.eg, s4, known, calc, flags);
        }
        if (is_culvert) culvert_output(jc, nd, *w, *o_known, *s4.o, known_type, flag_set{}, flags, flags);
        ns += node_step(nd.node_type, is_sub, a.is_contracted, false);
        return;
    }
    if (a.is_contracted) {
        // The bridge's contracted-opening method ends at the approach section; section 1
        // keeps the bridge's answer.
        step_recs& s1 = w->sec_us;
        if (is_defined(a.wsel)) {
            hydpar(a.wsel, s1.nd.q, *s1.xs, s1.xc, *s1.o);
            mix_prof(s1.nd.nxs, a.wsel, jc, *s1.o, s1.co, mod_data::wsprof);
        }
        known = calc = a.approach;
        ns += node_step(nd.node_type, is_sub, true, a.is_extra_approach);
        return;
    }
    // Subcritical: section 1 at the known value of the node or at the crossing's answer.
    step_recs& s1 = w->sec_us;
    const known_upstream k = upstream_known(known_type, known_value, c.eg_ds, c.ws_ds);
    if (k.is_ws || (!k.is_eg && is_defined(a.wsel))) {
        hydpar(k.is_ws ? k.value : a.wsel, s1.nd.q, *s1.xs, s1.xc, *s1.o);
        known = calc = s1.o->hp;
    } else {
        section_at_energy(true, k.is_eg ? k.value : a.eg, s1, known, calc, flags, a.ws_floor);
    }
    mix_prof(s1.nd.nxs, s1.o->hp.wsel, jc, *s1.o, s1.co, mod_data::wsprof);
    if (is_culvert) culvert_output(jc, nd, *w, *s1.o, *w->o_ds, known_type, flags, flag_set{}, flags);
    ns += node_step(nd.node_type, is_sub, false, false);
}

// The node's lines of the trace around its computation: the start lines before, the result
// lines (at the level as lowered for a node of several openings) and the exit line after.
template <class Body>
void traced_node(job_c& jc, const node& nd, bool is_multiple, Body body) {
    trace_after_blank(jc, 1, "    <start MULTIPLE OPENING routines>");
    trace_after_blank(jc, 2, "        **** I_OPEN ****          INTERNAL OPENING");
    const int32_t level = jc.log_level;
    if (is_multiple && jc.log_level_2 > 0) jc.log_level = level - 1;
    auto w = std::make_unique<node_work>();
    body(w);
    mod_writ::mwr_descr(std::string(80, ' '));
    if (is_multiple)
        trace_after_blank(jc, 0, "For MULTIPLE OPENING " + std::string(6, ' ') + fmt::A(nd.rs_text, 8) + " the  EG  is " +
                                     fmt::F(w->eg_node, 10, 2));
    const hyd_pr& up = w->sec_us.o->hp;
    trace_after_blank(jc, 0, " For cross section " + fmt::A(w->sec_us.nd.rs_text, 8) + " the WSEL and EG is " +
                                 fmt::F(up.wsel, 10, 2) + fmt::F(up.eg, 10, 2));
    jc.log_level = level;
    trace_after_blank(jc, 2, "        **** EXIT I_OPEN ****");
}

}  // namespace

ib_c i_open_multiple(int32_t& ns, job_c& jc, const node& nd, hyd_pr& known, hyd_pr& calc, flag_set& flags) {
    ib_c c;
    traced_node(jc, nd, true, [&](std::unique_ptr<node_work>& w) {
        open_multiple(ns, jc, nd, known, calc, flags, w);
        c = w->c;
    });
    return c;
}

void i_open(int32_t& ns, job_c& jc, const node& nd, hyd_pr& known, hyd_pr& calc, flag_set& flags) {
    traced_node(jc, nd, false, [&](std::unique_ptr<node_work>& w) { open_single(ns, jc, nd, known, calc, flags, w); });
}

void intbound(int32_t& ns, int32_t /*step*/, job_c& jc, step_recs& s, hyd_pr& known, hyd_pr& calc) {
    const int32_t type = s.nd.node_type;
    const bool is_single = type == node_kind::culvert || type == node_kind::bridge;
    const int32_t nn = static_cast<int32_t>(mod_data::node_a.size());
    // Inline structures: across a reach between two cross sections, or between two
    // storage areas.
    if (type == node_kind::inline_structure && ns > 1 && ns < nn) {
        const node nd = s.nd;
        i_wi(ns, jc, nd, known, calc);
        return;
    }
    if (type == node_kind::inline_connection || type == node_kind::inline_htab) {
        const node nd = s.nd;
        i_si(ns, jc, nd, known, calc);
        return;
    }
    if (type == node_kind::culvert_connection) {
        const node nd = s.nd;
        i_sc(ns, jc, nd);
        return;
    }
    const bool is_steady = jc.is_steady && !jc.is_unsteady && ns > 1 && ns < nn && is_valid_header(s.nd.ib_pt);
    if (is_steady && type == node_kind::multiple_opening && is_multiple(mod_data::ib_i_a(s.nd.ib_pt))) {
        const node nd = s.nd;
        i_open_multiple(ns, jc, nd, known, calc, s.flags);
        return;
    }
    if (is_steady && is_single) {
        const node nd = s.nd;
        // ns comes back on the computed section; the reach walk steps on past it.
        i_open(ns, jc, nd, known, calc, s.flags);
        return;
    }
    // Starting profile of an unsteady run: the section upstream of a crossing takes the
    // headwater of the crossing's family of rating curves. A crossing without one leaves the
    // known section to carry over.
    if (jc.is_unsteady && node_kind::is_ib(type)) crossing_start(ns, jc, known, calc);
}

}  // namespace wep
