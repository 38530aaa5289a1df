// The structure-node dispatcher of the steady profile; nodes with one opening.
#include "structures/structure_node_open.h"

#include <algorithm>
#include <memory>

#include "hydraulics/critical_ws.h"
#include "hydraulics/hydpar.h"
#include "hydraulics/steady_energy_ws.h"
#include "hydraulics/steady_hooks.h"
#include "hydraulics/steady_mixed.h"
#include "hydraulics/steady_step.h"
#include "model_services/xs_elev_summary.h"
#include "state/bridge_culvert_weir.h"
#include "state/mod_data.h"
#include "structures/bridge_contracted_coef.h"
#include "structures/bridge_contracted_method.h"
#include "structures/bridge_entry.h"
#include "structures/crossing_call.h"
#include "structures/inline_steady_node.h"
#include "structures/structure_node_culvert.h"
#include "structures/structure_node_multiple.h"
#include "structures/structure_node_output.h"
#include "structures/structure_node_records.h"
#include "structures/structure_node_sections.h"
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
};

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

// The contracted-opening method's records of the bridge at node ns (subcritical profiles
// only). The exit section is the cross section next below section 4, with its water surface
// of the current profile (computed before the bridge). The approach record is the cross
// section next above section 1; with guide banks it is the one above that, and the one next
// above section 1 is the second record; without guide banks section 1 stands for the second
// record. A record that is not a cross section of the bridge's reach is left out, and the
// method then is not computed.
struct co_sections {
    step_recs exit;
    std::array<step_recs, 2> app;
    co_run cr;
};

bool is_reach_section(int32_t n, int32_t reach) {
    if (n < 1 || n > static_cast<int32_t>(mod_data::node_a.size())) return false;
    const node& nd = mod_data::node_a(n);
    return nd.node_type == 1 && nd.nxs >= 1 && nd.reach_pt == reach;
}

std::unique_ptr<co_sections> contracted_records(int32_t ns, const br_in& bi, node_work& w) {
    auto cs = std::make_unique<co_sections>();
    co_run& cr = cs->cr;
    const int32_t reach = mod_data::node_a(ns).reach_pt;
    if (is_reach_section(ns + 2, reach)) {
        load_section(ns + 2, cs->exit);
        cr.exit = cs->exit.xs.get();
        const int32_t nx = cs->exit.nd.nxs;
        Array1<wsprof>& mix = mod_data::wsprof;
        if (mix.allocated() && nx <= mix.ubound()) cr.ws_exit = mix(nx).wsel;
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
        cr.app[1] = w.sec_us.xs.get();
        cr.app_nd[1] = w.sec_us.nd;
        cr.app_step[1] = w.sec_us.ss;
    }
    return cs;
}

// The single bridge opening of node ns: its records and sections from the model state, then
// the bridge computation for the node's flow. Sections 2 and 3 are the bridge's own sections
// (deck as lid, with its piers when it has them), the opening sections the same without
// piers; the top of road (third set of all four) is the ground of the node's internal
// sections. The road sections of the two faces are the bridge sections with the top of
// road as their ground.
crossing_answer bridge_opening(int32_t ns, job_c& jc, const node& nd, const ib_i& ib, node_work& w,
                               const hyd_pr& known, flag_set& flags) {
    // The deck weir is the node's first weir (a node without one has no flow over the deck).
    ib_br key = ib.br_slot(1);
    if (key.nweir <= 0) key.nweir = ib.first_weir;
    br_i br;
    weir_i weir;
    if (key.nweir > 0) md_brdg(key, br, weir);
    else md_br(key.nbr, br);
    br_in bi = br_in_from(br);

    std::array<std::unique_ptr<xs_i>, 2> sec, open, road;
    for (int f = 0; f < 2; ++f) {
        sec[f] = std::make_unique<xs_i>();
        open[f] = std::make_unique<xs_i>();
        md_nxs_i(ns, key.nxs + f, *open[f]);
        if (br.is_pier) {
            int32_t npp = (f == 0 ? br.nxs_pier : br.nxs_pier2);
            md_xs_pi(ns, key.nxs + f, npp, *sec[f]);
        } else {
            *sec[f] = *open[f];
        }
        const se_line& top = (f == 0 ? *w.in_us : *w.in_ds).se_set(1);
        for (xs_i* x : {sec[f].get(), open[f].get()}) {
            x->se_set(3) = top;
            x->num_se = 3;
            se_elmin(*x, -1.0e38f, 1.0e38f, x->elmin);
        }
        road[f] = std::make_unique<xs_i>(*sec[f]);
        road[f]->se = road[f]->se_set(1) = top;
        road[f]->num_se = 1;
        se_elmin(*road[f], -1.0e38f, 1.0e38f, road[f]->elmin);
    }
    // Weir flow over the deck starts at the lowest top of road, or higher where the deck
    // weir asks for a minimum elevation.
    bi.elev_min_weir = std::min(lowest_point(sec[0]->se_set(3)), lowest_point(sec[1]->se_set(3)));
    if (weir.is_el_min_weir) bi.elev_min_weir = std::max(bi.elev_min_weir, weir.el_min_weir);
    bi.n_iter_max = w.sec_ds.ss.num_trials > 0 ? w.sec_ds.ss.num_trials : bi.n_iter_max;

    step_recs self;  // the structure node's own step data
    load_section(ns, self);
    std::array<node, 3> nodes{w.sec_us.nd, self.nd, w.sec_ds.nd};
    auto bc = std::make_unique<br_c>();
    bc->step_in = {w.sec_us.ss, self.ss, self.ss, w.sec_ds.ss};
    bc->nsec = {w.sec_us.nd.nxs, 0, 0, w.sec_ds.nd.nxs};
    auto bo = std::make_unique<br_o>();
    u_br_o(*bo);
    std::array<std::unique_ptr<xs_o>, 3> own;
    for (auto& o : own) o = std::make_unique<xs_o>();
    const std::array<xs_o*, 5> results{w.sec_us.o.get(), own[0].get(), own[1].get(), w.sec_ds.o.get(), own[2].get()};
    std::array<float, 6> weir_c{};
    c_weir_o weir_o{};
    crit_ctl ci = w.sec_ds.cc;
    std::array<crit_o, 4> co{};
    for (crit_o& c : co) u_crit_o(c);
    float q = nd.q;
    crossing_answer a;
    float ws = undefined, eg = undefined;
    std::unique_ptr<co_sections> cs;
    if (bi.is_contracted && jc.is_subcritical) cs = contracted_records(ns, bi, w);
    bridge(q, jc, nodes, bi, *bc, *bo, {w.sec_us.xs.get(), sec[0].get(), sec[1].get(), w.sec_ds.xs.get()},
           {open[0].get(), open[1].get()}, {nullptr, road[0].get(), road[1].get()}, results, weir, weir_c, weir_o,
           ci, co, known, mod_data::wsprof, ws, eg, flags, cs ? &cs->cr : nullptr);
    // The bridge's records of this profile.
    b_out_recs out;
    out.bi = &bi;
    out.bc = bc.get();
    out.bo = bo.get();
    out.xs = {w.sec_us.xs.get(), sec[0].get(), sec[1].get(), w.sec_ds.xs.get()};
    out.o = {results[0], results[1], results[2], results[3]};
    out.nd = nodes;
    out.co = &co;
    out.cc = &ci;
    out.mix = &mod_data::wsprof;
    out.weir = weir_o;
    out.weir_in = &weir;
    out.road = {road[0].get(), road[1].get()};
    out.cr = cs ? &cs->cr : nullptr;
    out.nxs_in = key.nxs;
    ib_out ibo;
    ibo.q_total = nd.q;
    ibo.eg_ds = known.eg;
    ibo.ws_ds = known.wsel;
    i_output_bridge(jc, out, ibo, flags);
    // A bridge that was not computed passes the known energy on.
    a.eg = is_defined(eg) ? eg : known.eg;
    a.wsel = is_defined(eg) ? ws : undefined;
    return a;
}

// Conveyance openings of a multiple-opening node: each opening is three standard steps from
// its share of section 4 through copies of the internal sections and of section 1, all cut to
// the opening's limit stations.
class conveyance_openings : public node_openings {
public:
    conveyance_openings(const job_c& jc, const node& nd, const ib_i& ib, node_work& w)
        : jc_(jc), nd_(nd), ib_(ib), w_(w) {
        for (step_recs& r : rd_) {
            r.ss = w.sec_ds.ss;
            r.ss.chg_kind = 0;
            r.cc = w.sec_ds.cc;
        }
    }

    void energies(ib_c& c, int n_flow) override {
        // Conveyance openings keep their limits; a lone flowing opening spans to its dry
        // neighbours or the section ends.
        place_stagnation(c, n_flow, extent(*w_.sec_us.xs), extent(*w_.sec_ds.xs));
        for (int k = 0; k < c.n_open; ++k) {
            c.cur_open = k;
            if (!c.is_flow[k]) {
                c.eg[k] = undefined;
                continue;
            }
            c.eg[k] = steps(c, k);
        }
    }

    int first_split(ib_c& c, float qt, float e) override {
        // Shares by flow area of the upstream internal section cut to each opening at e.
        c.eg_assumed = e;
        eq_values area{};
        float a_sum = 0.0f;
        int nk = 0;
        for (int k = 0; k < c.n_open; ++k) {
            if (!(e > c.el_low[k]) || c.is_blocked[k]) continue;
            ++nk;
            xs_i& x = *rd_[1].xs;
            *rd_[1].xs = *w_.in_us;
            i_clip(x, c.lim[k].us_l, c.lim[k].us_r);
            xs_ctl xc;
            hydpar(e, 1.0f, x, xc, *scratch_);
            area[k] = is_defined(scratch_->hp.area(1)) ? scratch_->hp.area(1) : 0.0f;
            a_sum += area[k];
        }
        const float q_bk = first_split_share(qt, 0.0f, a_sum, 0.0f, 0, nk, 0);
        for (int k = 0; k < c.n_open; ++k) {
            c.q[k] = (q_bk >= 0.01f && a_sum > 0.0f) ? q_bk * area[k] / a_sum : qt / static_cast<float>(c.n_open);
            c.is_flow[k] = c.q[k] > 0.01f;
        }
        return nk;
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

private:
    static section_conveyance extent(const xs_i& x) {
        section_conveyance e;
        if (x.se.num >= 1) e.sta_first = x.se.sta(1), e.sta_last = x.se.sta(x.se.num);
        return e;
    }
    // Upstream energy of conveyance opening k for its flow.
    float steps(ib_c& c, int k) {
        const float q = c.q[k];
        // Its share of section 4 at the known water surface.
        step_recs& s4 = w_.sec_ds;
        i_clip(*s4.xs, c.st[k].ds_l, c.st[k].ds_r);
        xs_ctl xc;
        hydpar(c.ws_ds, q, *s4.xs, xc, *scratch_);
        ds_block_[k] = scratch_->hp;
        i_clip(*s4.xs, -1.0e38f, 1.0e38f);
        // Three standard steps into the downstream internal section, the upstream one and
        // section 1, each with the opening's length for that step.
        int kk = 0;
        for (int j = 0; j <= k; ++j)
            if (c.type[j] == open_conveyance) ++kk;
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
                kr.ws[3] = c.ws_ds;
            }
        }
        return known.eg;
    }

    const job_c& jc_;
    const node& nd_;
    const ib_i& ib_;
    node_work& w_;
    std::array<step_recs, 3> rd_;
    std::unique_ptr<xs_o> scratch_ = std::make_unique<xs_o>();
    std::array<hyd_pr, ib_openings_max> ds_block_{};
    std::array<k_rd_o, 2> kr_{};
};

bool only_conveyance(const ib_i& ib) {
    if (ib.num_open < 2 || ib.num_open > ib_openings_max) return false;
    for (int k = 1; k <= ib.num_open; ++k)
        if (ib.open_type(k) != open_conveyance) return false;
    return true;
}

// The records of a node of several conveyance openings once it is computed.
void multiple_output(const job_c& jc, const node& nd, const ib_i& ib, const ib_c& c, ib_out& o,
                     const std::array<k_rd_o, 2>& kr, node_work& w, flag_set& flags) {
    i_out_multiple m;
    m.nd = nd;
    m.nd_us = w.sec_us.nd;
    m.nd_ds = w.sec_ds.nd;
    m.ib = &ib;
    m.c = &c;
    m.o = &o;
    m.kr = &kr;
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
    flag_set f = flags;
    i_output_multiple(jc, m, f);
}

}  // namespace

// Multiple openings (conveyance openings only): the common-energy split, then section 1 at
// the node's upstream energy.
ib_c i_open_multiple(int32_t& ns, job_c& jc, const node& nd, hyd_pr& known, hyd_pr& calc, flag_set& flags) {
    auto w = std::make_unique<node_work>();
    ib_i ib;
    md_ib(nd.ib_pt, ib);
    f_reset(flags);
    load_section(ns - 1, w->sec_us);
    load_section(ns + 1, w->sec_ds);
    md_nxs_i(ns, nd.nxs, *w->in_us);
    md_nxs_i(ns, nd.nxs + 1, *w->in_ds);
    ib_c& c = w->c;
    c.n_open = ib.num_open;
    c.q_total = nd.q;
    c.eg_ds = known.eg;
    c.ws_ds = known.wsel;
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
    // Lowest flowing elevation: the higher of the internal sections' lowest flowing ground
    // within the opening's limits.
    for (int k = 0; k < c.n_open; ++k) {
        elmin e_us, e_ds;
        xs_i& a = *w->in_us;
        xs_i& b = *w->in_ds;
        se_elmin(a, c.lim[k].us_l, c.lim[k].us_r, e_us);
        se_elmin(b, c.lim[k].ds_l, c.lim[k].ds_r, e_ds);
        c.el_low[k] = std::max(e_us.w(elpos::el_min_q), e_ds.w(elpos::el_min_q));
    }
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
        const std::array<k_rd_o, 2> none{};
        multiple_output(jc, nd, ib, c, o, none, *w, flags);
        ns += node_step(4, false, false, false);
        return c;
    }
    const bool mixed = jc.is_mixflow;
    jc.is_mixflow = false;
    conveyance_openings ops(jc, nd, ib, *w);
    const mult_result r = i_mult(c, ops, flags);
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
    multiple_output(jc, nd, ib, c, o, ops.results(), *w, flags);
    ns += node_step(4, true, false, false);
    return c;
}

void i_open(int32_t& ns, job_c& jc, const node& nd, hyd_pr& known, hyd_pr& calc, flag_set& flags) {
    auto w = std::make_unique<node_work>();
    ib_i ib;
    md_ib(nd.ib_pt, ib);
    const bool is_sub = jc.is_subcritical;
    const float qt = nd.q;
    f_reset(flags);

    // Set-up: the sections on either side, the internal sections, the known downstream values.
    load_section(ns - 1, w->sec_us);
    load_section(ns + 1, w->sec_ds);
    md_nxs_i(ns, nd.nxs, *w->in_us);
    md_nxs_i(ns, nd.nxs + 1, *w->in_ds);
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

    // A culvert crossing of several barrel types is not computed against the flow direction:
    // critical depth in section 4 carries on.
    if (!is_sub && nd.node_type == open_culvert && barrel_types(ib) > 1) {
        flags.set_warn(23);
        step_recs& s4 = w->sec_ds;
        critws(jc, qt, s4.cc, *s4.xs, s4.co, *s4.o, flags);
        known = calc = s4.o->hp;
        ns += node_step(nd.node_type, is_sub, false, false);
        return;
    }
    hydpar(c.ws_ds, qt, *w->sec_ds.xs, w->sec_ds.xc, *w->o_ds);

    // The crossing's answer.
    crossing_call call{qt, &jc, &nd, &w->sec_us, &w->sec_ds, &known};
    const bool is_culvert = nd.node_type == open_culvert;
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
    ns += node_step(nd.node_type, is_sub, a.is_contracted, false);
}

void intbound(int32_t& ns, int32_t /*step*/, job_c& jc, step_recs& s, hyd_pr& known, hyd_pr& calc) {
    const int32_t type = s.nd.node_type;
    const bool is_single = type == open_culvert || type == open_bridge;
    const int32_t nn = static_cast<int32_t>(mod_data::node_a.size());
    // Inline structures: across a reach between two cross sections, or between two
    // storage areas.
    if (type == 5 && ns > 1 && ns < nn) {
        const node nd = s.nd;
        i_wi(ns, jc, nd, known, calc);
        return;
    }
    if (type == 10 || type == 11) {
        const node nd = s.nd;
        i_si(ns, jc, nd, known, calc);
        return;
    }
    if (type == 9) {
        const node nd = s.nd;
        i_sc(ns, jc, nd);
        return;
    }
    const bool is_steady = jc.is_steady && !jc.is_unsteady && ns > 1 && ns < nn && is_valid_header(s.nd.ib_pt);
    if (is_steady && type == 4 && only_conveyance(mod_data::ib_i_a(s.nd.ib_pt))) {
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
    // Not computed here yet: other multiple openings and
    // the initial conditions of unsteady runs at bridges, culverts and multiple openings; the
    // known section carries over.
}

void connect_structure_nodes() { steady_hooks::intbound = intbound; }

}  // namespace wep
